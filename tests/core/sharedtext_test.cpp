// sharedtext_test.cpp - tests of SharedText and SharedTextPool: equal texts share one copy, copies outlive the
// pool and a replaced text leaves its copies as they were.
#include "core/sharedtext.h"

#include <gtest/gtest.h>

#include <string>

TEST(SharedTextPool, EqualTextsShareOneCopyAndEmptyOnesNone) {
    SharedText first;
    SharedText again;
    SharedText other;
    SharedText empty;
    SharedText null;
    {
        SharedTextPool pool;
        first = pool.get(u"<p> is not closed");
        again = pool.get(std::u16string(u"<p> is not closed").c_str());
        other = pool.get(u"<P> is not closed");
        empty = pool.get(u"");
        null = pool.get(nullptr);
    }
    // The pool is gone; its texts live on in the copies.
    EXPECT_EQ(first.view(), u"<p> is not closed");
    EXPECT_TRUE(first.sharesWith(again));
    EXPECT_FALSE(first.sharesWith(other));  // texts are told apart by case
    EXPECT_EQ(other.length(), 17u);
    for (const SharedText* none : {&empty, &null}) {
        EXPECT_TRUE(none->isEmpty());
        EXPECT_EQ(std::u16string(none->c_str()), u"");
        EXPECT_EQ(none->length(), 0u);
    }
}

TEST(SharedText, SetStringReplacesTheTextAndLeavesCopiesAlone) {
    SharedText text(u"first");
    const SharedText copy = text;
    text.setString(u"second");
    EXPECT_EQ(text.toU16String(), u"second");
    EXPECT_EQ(copy.toU16String(), u"first");
    text.setString(nullptr);
    EXPECT_TRUE(text.isEmpty());
}
