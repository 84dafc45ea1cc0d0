// textblocks.h - TextBlocks, zero-terminated UTF-16 texts stored one after another in blocks that never move.
//
// A large page has hundreds of thousands of links: as strings of their own each cost a string object and a heap
// block with the allocator's overhead. Stored here, a text costs its units and its terminator, and the address
// handed out stays valid as long as the store lives, moves of the store included (its blocks do not move).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class TextBlocks {
public:
    TextBlocks() = default;
    TextBlocks(TextBlocks&&) noexcept = default;
    TextBlocks& operator=(TextBlocks&&) noexcept = default;
    // A copy would hold texts at other addresses than the ones handed out from this store.
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    /// A zero-terminated copy of text, valid while the store lives; the empty text is a static "" and takes
    /// nothing. Throws std::bad_alloc when memory runs out (the store is unchanged then).
    const char16_t* add(std::u16string_view text);

private:
    static constexpr std::size_t kBlockUnits = 32 * 1024;

    std::vector<std::unique_ptr<char16_t[]>> blocks_;  // the last one is the block being filled
    std::size_t used_ = 0;                             // units used in the last block
    std::size_t capacity_ = 0;                         // units of the last block
};

}  // namespace engine
