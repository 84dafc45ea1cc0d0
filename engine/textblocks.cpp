// textblocks.cpp - zero-terminated texts in blocks that never move.
#include "engine/textblocks.h"

#include <algorithm>

namespace engine {

const char16_t* TextBlocks::add(std::u16string_view text) {
    if (text.empty()) return u"";
    const std::size_t units = text.size() + 1;
    char16_t* at = nullptr;
    if (units > kBlockUnits / 4) {
        // A long text gets a block of its own, kept before the block being filled so that its rest stays in use.
        blocks_.reserve(blocks_.size() + 1);
        auto own = std::make_unique_for_overwrite<char16_t[]>(units);
        at = own.get();
        blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
    } else {
        if (capacity_ - used_ < units) {
            blocks_.reserve(blocks_.size() + 1);
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kBlockUnits));
            used_ = 0;
            capacity_ = kBlockUnits;
        }
        at = blocks_.back().get() + used_;
        used_ += units;
    }
    std::copy(text.begin(), text.end(), at);
    at[text.size()] = u'\0';
    return at;
}

}  // namespace engine
