// textblocks_test.cpp - texts stored in blocks that never move: each keeps its place and content however many
// follow, long ones included, and through a move of the store.
#include "engine/textblocks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using engine::TextBlocks;

TEST(TextBlocks, TextsKeepTheirPlaceAndContentAsTheStoreGrowsAndMoves) {
    TextBlocks store;
    EXPECT_EQ(*store.add(u""), u'\0');
    std::vector<std::pair<const char16_t*, std::u16string>> stored;
    // Short texts over many blocks, with texts longer than a block among them (first of all, too).
    for (int i = 0; i < 20000; ++i) {
        std::u16string text = i % 5000 == 0 ? std::u16string(40000 + i, u'x') : u"link" + std::u16string(i % 37, u'a');
        text += static_cast<char16_t>(u'0' + i % 10);
        stored.emplace_back(store.add(text), std::move(text));
    }
    TextBlocks moved = std::move(store);
    stored.emplace_back(moved.add(u"after the move \U0001F600"), u"after the move \U0001F600");
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(std::u16string(stored[i].first), stored[i].second);  // zero-terminated where it was put
    }
}

}  // namespace
