// markerset_test.cpp - tests of NamedMarkerSet: lookup by name, shifts on insertion and deletion, not valid.
#include "platform/edit/markerset.h"

#include <gtest/gtest.h>

TEST(NamedMarkerSet, FollowsInsertionsAndDeletions) {
    NamedMarkerSet set;
    ASSERT_TRUE(set.set(u"a", 2));
    ASSERT_TRUE(set.set(u"b", 5));
    ASSERT_TRUE(set.set(u"c", 9));
    set.textInserted(5, 3);  // text put in front of b's character pushes it along
    EXPECT_EQ(set.offset(u"a"), 2);
    EXPECT_EQ(set.offset(u"b"), 8);
    EXPECT_EQ(set.offset(u"c"), 12);
    set.textDeleted(7, 2);   // b's character goes
    EXPECT_EQ(set.offset(u"a"), 2);
    EXPECT_EQ(set.offset(u"b"), NamedMarkerSet::kNotValid);
    EXPECT_TRUE(set.contains(u"b"));
    EXPECT_EQ(set.offset(u"c"), 10);
    set.textDeleted(0, 2);   // up to, not including, a
    EXPECT_EQ(set.offset(u"a"), 0);
    EXPECT_EQ(set.offset(u"c"), 8);
}

TEST(NamedMarkerSet, MovesRemovesAndRefusesNegative) {
    NamedMarkerSet set;
    EXPECT_FALSE(set.set(u"x", -1));
    set.set(u"x", 4);
    set.set(u"y", 1);
    set.set(u"x", 0);  // moving keeps the order right
    set.textInserted(1, 1);
    EXPECT_EQ(set.offset(u"x"), 0);
    EXPECT_EQ(set.offset(u"y"), 2);
    EXPECT_TRUE(set.remove(u"x"));
    EXPECT_FALSE(set.remove(u"x"));
    EXPECT_EQ(set.offset(u"x"), NamedMarkerSet::kNotValid);
    set.set(u"z", 7);  // reuses the freed id
    EXPECT_EQ(set.offset(u"z"), 7);
    EXPECT_EQ(set.offset(u"y"), 2);
    EXPECT_EQ(set.size(), 2u);
}

// A batch of changes moves the markers as the same changes made one by one from the last to the first do: markers
// inside a removed range go, a marker at a range's end lands behind the new text, one at an empty range's offset is
// pushed along.
TEST(NamedMarkerSet, ABatchOfChangesMovesMarkersAsTheChangesOneByOne) {
    using Change = NamedMarkerSet::TextChange;
    const std::vector<std::vector<Change>> batches = {
        {{2, 3, 1}},
        {{0, 1, 4}, {4, 0, 2}, {5, 2, 0}, {12, 3, 3}},
        {{3, 0, 1}, {3, 2, 5}, {9, 1, 1}},
        {{20, 0, 3}},
        {},
    };
    for (std::size_t b = 0; b < batches.size(); ++b) {
        SCOPED_TRACE(b);
        NamedMarkerSet batch;
        NamedMarkerSet single;
        for (std::int32_t at = 0; at <= 16; ++at)
            for (NamedMarkerSet* set : {&batch, &single}) {
                const std::u16string name(1, static_cast<char16_t>(u'a' + at));
                set->set(name, at);
                set->set(name + u"2", at);   // two markers at one place keep their order
            }
        batch.textChanged(batches[b]);
        for (auto change = batches[b].rbegin(); change != batches[b].rend(); ++change) {
            single.textDeleted(change->offset, change->removed);
            single.textInserted(change->offset, change->inserted);
        }
        const auto expectSame = [&] {
            for (std::int32_t at = 0; at <= 16; ++at)
                for (const char16_t* suffix : {u"", u"2"}) {
                    const std::u16string name = std::u16string(1, static_cast<char16_t>(u'a' + at)) + suffix;
                    EXPECT_EQ(batch.offset(name), single.offset(name)) << at;
                }
        };
        expectSame();
        // Undone, as an undo makes them: from the first to the last, each at its offset once the ones before it
        // are undone.
        batch.textChanged(batches[b], /*undone=*/true);
        for (const Change& change : batches[b]) {
            single.textDeleted(change.offset, change.inserted);
            single.textInserted(change.offset, change.removed);
        }
        expectSame();
        // The set stays usable: a marker set afterwards is found and later ones still move.
        batch.set(u"new", 1);
        single.set(u"new", 1);
        batch.textInserted(0, 1);
        single.textInserted(0, 1);
        EXPECT_EQ(batch.offset(u"new"), 2);
        EXPECT_EQ(batch.offset(u"q"), single.offset(u"q"));
    }
}
