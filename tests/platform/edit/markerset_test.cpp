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
