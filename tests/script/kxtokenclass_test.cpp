// kxtokenclass_test.cpp - a script token: its initial state and its deep copy.
#include "script/kxtokenclass.h"

#include <gtest/gtest.h>

namespace {

TEST(KXTokenClass, NewTokenIsZeroButCodeOne) {
    const KXTokenClass token;
    EXPECT_EQ(token.code, 1);
    EXPECT_EQ(token.view(), u"");
    // The OR is 0 only if each of the four fields is 0.
    EXPECT_EQ(token.opFlags | token.lexFlags | token.firstChar | token.firstCharAny, 0u);
    EXPECT_FALSE(token.hasInt || token.isCall);
    EXPECT_EQ(token.sourcePos | token.value, 0);
    EXPECT_FALSE(token.attached);
    EXPECT_FALSE(token.aux);
}

TEST(KXTokenClass, CopyIsDeep) {
    KXTokenClass token(u"==");
    token.code = 21;
    token.opFlags = 0x34;
    token.sourcePos = 7;
    token.attached = std::make_unique<KXTokenClass>(u"abc");
    token.attached->lexFlags = KXTokenClass::kLexString;
    token.auxData().number = 2.5;
    // Two elements, both 9, to be compared with the copy after the original's first one becomes 1.
    token.aux->intList = std::make_unique<IntStoreW>(2, 9);

    // The copy is taken before the original's text, attached token and integer list change. Had it
    // shared any of these, the checks below would see "!=", "changed" or 1 in place of "==", "abc"
    // and 9.
    const KXTokenClass copy(token);
    token.setString(u"!=");
    token.attached->setString(u"changed");
    (*token.aux->intList)[0] = 1;

    EXPECT_EQ(copy.view(), u"==");
    EXPECT_EQ(copy.code, 21);
    EXPECT_EQ(copy.opFlags, 0x34u);
    EXPECT_EQ(copy.sourcePos, 7);
    ASSERT_TRUE(copy.attached);
    EXPECT_EQ(copy.attached->view(), u"abc");
    EXPECT_TRUE(copy.attached->isStringLiteral());
    ASSERT_TRUE(copy.aux && copy.aux->intList);
    EXPECT_EQ(copy.aux->number, 2.5);
    EXPECT_EQ((*copy.aux->intList)[0], 9);
    EXPECT_EQ(copy.aux->intList->count, 2u);
}

}  // namespace
