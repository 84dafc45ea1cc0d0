// linemarkset_test.cpp - tests of the named, kinded line marks of an edit document.
#include "platform/edit/linemarkset.h"

#include "platform/edit/editdocument.h"

#include <gtest/gtest.h>

#include <string>

TEST(LineMarkSet, FindsMarksByNameAndKindsByLineAndRefusesBadAdds) {
    EditDocument document;
    document.setText(u"a\nb\nc\nd");
    LineMarkSet& marks = document.lineMarks();
    EXPECT_TRUE(marks.add(u"one", 1, 3));
    EXPECT_TRUE(marks.add(u"two", 3, 1));
    EXPECT_FALSE(marks.add(u"one", 2, 1));   // name taken
    EXPECT_FALSE(marks.add(u"far", 4, 1));   // past the last line
    EXPECT_FALSE(marks.add(u"neg", -1, 1));
    EXPECT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks.line(u"one"), 1);
    EXPECT_EQ(marks.line(u"none"), LineMarkSet::kNoLine);
    EXPECT_EQ(marks.kindAt(1), 3);
    EXPECT_EQ(marks.kindAt(3), 1);
    // 0 stands for no mark, on an unmarked line as well as past the end of the text.
    EXPECT_EQ(marks.kindAt(0), 0);
    EXPECT_EQ(marks.kindAt(99), 0);
    EXPECT_TRUE(marks.remove(u"one"));
    EXPECT_FALSE(marks.remove(u"one"));
    EXPECT_EQ(marks.kindAt(1), 0);
    marks.clear();
    EXPECT_EQ(marks.size(), 0u);
    EXPECT_EQ(marks.kindAt(3), 0);
}

TEST(LineMarkSet, MarksFollowLinesInsertedAndDeletedAbove) {
    EditDocument document;
    document.setText(u"a\nb\nc");
    LineMarkSet& marks = document.lineMarks();
    ASSERT_TRUE(marks.add(u"c", 2, 5));
    document.insertText(0, u"new\nnew\n");
    EXPECT_EQ(marks.line(u"c"), 4);
    EXPECT_EQ(marks.kindAt(4), 5);
    EXPECT_EQ(marks.kindAt(2), 0);
    document.deleteText(0, 4);   // one line less
    EXPECT_EQ(marks.line(u"c"), 3);
    EXPECT_EQ(marks.kindAt(3), 5);
}

TEST(LineMarkSet, KindsBeyondTheLimitAreRefusedUntilOneGoes) {
    EditDocument document;
    document.setText(u"0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    LineMarkSet& marks = document.lineMarks();
    for (int kind = 0; kind < LineMarkSet::kMaxKinds; ++kind)
        ASSERT_TRUE(marks.add(u"k" + std::u16string(1, static_cast<char16_t>(u'0' + kind)), kind, 100 + kind));
    EXPECT_TRUE(marks.add(u"same kind", 9, 100));   // a kind in use takes no new marker
    EXPECT_FALSE(marks.add(u"ninth", 8, 200));
    // "k3" alone carries kind 103, so its removal frees a place for 200; removing "k0" would leave
    // kind 100 in use by "same kind".
    ASSERT_TRUE(marks.remove(u"k3"));
    EXPECT_TRUE(marks.add(u"ninth", 8, 200));
    EXPECT_EQ(marks.kindAt(8), 200);
    EXPECT_EQ(marks.kindAt(3), 0);
    EXPECT_EQ(marks.kindAt(9), 100);
}
