// kxprogramstore_test.cpp - the program store: ownership, cursor, function list, sharing.
#include "core/kxprogramstore.h"

#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

namespace {

// Equality with kOwnsErrors means no other ownership bit is set, and peekToken() on a store
// without tokens gives null.
TEST(KXProgramStore, NewStoreOwnsOnlyAnEmptyErrorHolder) {
    const KXProgramStore store;
    EXPECT_EQ(store.ownership, KXProgramStore::kOwnsErrors);
    ASSERT_NE(store.errors, nullptr);
    EXPECT_FALSE(store.errors->hasError);
    EXPECT_EQ(store.tokens, nullptr);
    EXPECT_EQ(store.peekToken(), nullptr);
}

TEST(KXProgramStore, CursorWalksAndStopsAtTheEnd) {
    auto program = tokenized(u"a b");
    EXPECT_EQ(program->nextToken()->view(), u"a");
    EXPECT_EQ(program->peekToken()->view(), u"b");
    EXPECT_EQ(program->nextToken()->view(), u"b");
    EXPECT_FALSE(program->errors->hasError);
    // Reading past the end returns null, fills the error holder and leaves the cursor at the
    // count, 2. The hasError check has to come before this read, since the read sets the flag.
    EXPECT_EQ(program->nextToken(), nullptr);
    EXPECT_EQ(program->cursor, 2u);
    EXPECT_EQ(errorTextOf(*program), u"2011062800: no more program tokens");

    try {
        program->nextTokenOrThrow();
        FAIL() << "no exception";
    } catch (const KXPrgStore_NoMoreTokens_Exception& e) {
        EXPECT_EQ(e.message(), u"2011062800: no more program tokens");
        EXPECT_EQ(std::u16string(e.className()), u"KXPrgStore_NoMoreTokens_Exception");
    }

    program->setCursor(3);   // beyond the count: ignored
    EXPECT_EQ(program->cursor, 2u);
    program->setCursor(0);
    // At 0 there is nothing to step back over, so the cursor stays on the first token.
    program->stepBack();
    EXPECT_EQ(program->cursor, 0u);
}

TEST(KXProgramStore, ThrowingReadWithoutHolderCarriesItsCode) {
    KXProgramStore store;
    // The ownership bit goes first, then the holder itself: a bit left set would claim an object
    // that is already deleted. With errors null, the exception has to bring its own message, which
    // is then the bare code.
    store.ownership = 0;
    delete store.errors;
    store.errors = nullptr;
    try {
        store.nextTokenOrThrow();
        FAIL() << "no exception";
    } catch (const KXPrgStore_NoMoreTokens_Exception& e) {
        EXPECT_EQ(e.message(), u"2013101802");
    }
}

TEST(KXProgramStore, FindsFunctionsInSourceOrder) {
    const auto program = tokenized(u"function a() { } function B() { } $f = function() { }; function a() { }");
    ASSERT_EQ(errorTextOf(*program), u"");
    ASSERT_TRUE(program->functions);
    ASSERT_EQ(program->functions->inarray, 4u);
    const struct {
        const char16_t* name;
        std::int32_t start;
        // An index into the function list, not a token position; start is the list index where the
        // search begins.
        std::int32_t found;
    } cases[] = {{u"a", 0, 0}, {u"a", 1, 3}, {u"a", 4, -1}, {u"a", 99, -1}, {u"a", -1, -1},
                 {u"A", 0, -1}, {u"B", 0, 1}, {u"(", 0, 2},  {u"", 0, -1},  {u"ab", 0, -1}};
    // The list holds a, B, the nameless function and the second a. From 1 the search passes the
    // first a and finds index 3; from 4, the count, it finds nothing. Names match whole and by
    // case, so A and ab fail, and the nameless function is found under the "(" that follows its
    // keyword.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start);
        EXPECT_EQ(program->findFunction(StrStoreW(c.name), c.start), c.found);
    }
    // The body starts after the name: the "(" of "a()".
    const std::int32_t bodyStart = (*program->functions)[3]->values[KXProgramStore::kBodyStart];
    EXPECT_EQ(program->tokenAt(static_cast<std::uint32_t>(bodyStart))->code, 34);
    EXPECT_EQ(program->tokenAt(static_cast<std::uint32_t>(bodyStart - 1))->view(), u"a");
    EXPECT_EQ(KXProgramStore().findFunction(StrStoreW(u"a"), 0), -1);
}

TEST(KXProgramStore, SharingBorrowsWithoutOwning) {
    const auto owner = tokenized(u"function a() { }");
    {
        KXProgramStore share;
        // A cursor other than 0 lets the later check show that shareFrom() rewinds it.
        share.cursor = 3;
        share.shareFrom(*owner);
        EXPECT_EQ(share.ownership, KXProgramStore::kOwnsErrors);
        EXPECT_EQ(share.tokens, owner->tokens);
        EXPECT_EQ(share.tokenCount, owner->tokenCount);
        EXPECT_EQ(share.functions, owner->functions);
        EXPECT_EQ(share.source, owner->source);
        EXPECT_NE(share.errors, owner->errors);
        EXPECT_EQ(share.cursor, 0u);
        EXPECT_EQ(share.findFunction(StrStoreW(u"a"), 0), 0);
        // Sharing again frees nothing borrowed (the sanitizer would report a double free).
        share.shareFrom(*owner);
    }
    // The borrower is destroyed by now, so reading the owner's token shows that the array outlived
    // it.
    EXPECT_EQ(owner->tokenAt(0)->view(), u"function");
}

}  // namespace
