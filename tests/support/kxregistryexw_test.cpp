// kxregistryexw_test.cpp - registry access with the default user's values as fall-back, and the plain calls.
#include "support/kxregistryexw.h"

#include "core/char16.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

namespace {

// Both paths name the same editor key seen from two roots: kKey is opened under the current user,
// kDefaultKey under RegistryRoot::Users. Tests fill one side or the other to decide where a value
// must come from. After the ".DEFAULT\\" prefix the two must stay identical, or the seeded
// fall-back values would no longer be found.
constexpr const char16_t* kKey = u"Software\\Brackenfold\\Zolvane v4\\Editor";
constexpr const char16_t* kDefaultKey = u".DEFAULT\\Software\\Brackenfold\\Zolvane v4\\Editor";

// ---- the fall-back ----

TEST_F(RegistryTest, MissingValueComesFromTheDefaultUserAndIsWrittenBackWithFlag1) {
    // Only the default user's key gets a value. The current user's key is created empty, so the
    // first read has to go to the fall-back.
    RegistryStore fallback(RegistryRoot::Users);
    ASSERT_TRUE(fallback.openKey(kDefaultKey, true));
    fallback.writeInteger(u"TabWidth", 5);
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));

    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    EXPECT_EQ(reg.flags(), KXRegistryExW::kFallbackOn | KXRegistryExW::kFallbackKeyOpen);
    // The caller's default, 4, differs from the stored 5, so the result shows which of the two was
    // used.
    std::int32_t value = 4;
    EXPECT_TRUE(reg.readInteger(u"TabWidth", value, 0));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(current.valueExists(u"TabWidth"));  // without flag 1 nothing is written

    value = 4;
    // The lower-case name finds the value stored as "TabWidth", and the copy written back is found
    // under that spelling too: value names ignore case.
    EXPECT_TRUE(reg.readInteger(u"tabwidth", value, KXRegistryExW::kWriteBack));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(current.readInteger(u"TabWidth"), 5);

    // The write-back above left a 5 under the current user, so the 9 stored here is not seen.
    // Write-back freezes the value at the time of the first such read.
    fallback.writeInteger(u"TabWidth", 9);  // from now on the current user's value wins
    EXPECT_TRUE(reg.readInteger(u"TabWidth", value, KXRegistryExW::kWriteBack));
    EXPECT_EQ(value, 5);
}

TEST_F(RegistryTest, ReadBoolAlwaysWritesTheDefaultBack) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    // readBool takes no flags. The value is missing on both sides, so the default true comes back
    // and is stored as the integer 1.
    bool value = true;
    EXPECT_TRUE(reg.readBool(u"FirstRun", value));
    EXPECT_TRUE(value);
    EXPECT_EQ(current.readInteger(u"FirstRun"), 1);
    // Before each conversion the variable holds the opposite result: true before the text "0",
    // then false before the number 7. A read that merely kept the default would fail here.
    current.writeString(u"Text", u"0");
    EXPECT_TRUE(reg.readBool(u"Text", value));
    EXPECT_FALSE(value);
    current.writeInteger(u"Number", 7);
    EXPECT_TRUE(reg.readBool(u"Number", value));
    EXPECT_TRUE(value);
}

TEST_F(RegistryTest, BackslashOrNotReachesTheSameFallbackKey) {
    RegistryStore fallback(RegistryRoot::Users);
    ASSERT_TRUE(fallback.openKey(kDefaultKey, true));
    fallback.writeString(u"Name", u"from default");
    // Each path gets a fresh object with no open key, so the form without a backslash starts at
    // the root as well. Both forms must lead to the fall-back path without a leading backslash.
    for (const std::u16string& path : {std::u16string(kKey), u"\\" + std::u16string(kKey)}) {
        KXRegistryExW reg(true);
        ASSERT_TRUE(reg.openKey(path.c_str(), false));
        EXPECT_EQ(reg.fallback()->registry().currentPath(), kDefaultKey);
        StrStoreW value(u"default");
        EXPECT_TRUE(reg.readString(u"Name", value, 0));
        EXPECT_EQ(value.view(), u"from default");
    }
}

TEST_F(RegistryTest, NoFallbackWhenOffOrUnderAnotherRoot) {
    RegistryStore fallback(RegistryRoot::Users);
    ASSERT_TRUE(fallback.openKey(kDefaultKey, true));
    fallback.writeInteger(u"Width", 5);
    // The key has to exist under LocalMachine too. Otherwise a missing key, and not the different
    // root, could explain why no fall-back key is open.
    ASSERT_TRUE(RegistryStore(RegistryRoot::LocalMachine).openKey(kKey, true));

    KXRegistryExW off(false);
    KXRegistryExW machine(true);
    machine.setRootKey(RegistryRoot::LocalMachine);
    for (KXRegistryExW* reg : {&off, &machine}) {
        ASSERT_TRUE(reg->openKey(kKey, false));
        EXPECT_EQ(reg->flags() & KXRegistryExW::kFallbackKeyOpen, 0u);
        std::int32_t value = 4;
        // The default user holds 5 for this name, yet the caller's 4 stays. The read still returns
        // true, so true does not mean that a stored value was found.
        EXPECT_TRUE(reg->readInteger(u"Width", value, 0));
        EXPECT_EQ(value, 4);
    }
    EXPECT_EQ(off.fallback(), nullptr);
}

// Turning the fall-back off frees its wrapper; reads must not look for it any more.
TEST_F(RegistryTest, SwitchingTheFallbackClearsItsOpenKey) {
    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    // Both flags must go together: with kFallbackKeyOpen left set, the next read would turn to an
    // object that no longer exists.
    reg.setFallback(false);
    EXPECT_EQ(reg.flags(), 0u);
    std::int32_t value = 3;
    EXPECT_TRUE(reg.readInteger(u"x", value, 0));
    EXPECT_EQ(value, 3);
    // The fall-back is back on, but its key-open flag stays clear because no key has been opened
    // since.
    reg.closeAndUseFallback(true);
    EXPECT_EQ(reg.flags(), KXRegistryExW::kFallbackOn);
    ASSERT_NE(reg.fallback(), nullptr);
    EXPECT_EQ(reg.fallback()->rootKey(), RegistryRoot::Users);
    // The fall-back has no fall-back of its own, so a lookup goes at most one level further.
    EXPECT_EQ(reg.fallback()->fallback(), nullptr);
    EXPECT_TRUE(reg.close());
}

// ---- conversions ----

TEST_F(RegistryTest, NumbersFromStringValues) {
    struct Case {
        const char16_t* stored;
        std::int32_t expected;  // 99 is the caller's default: the text is refused
    };
    // The whole text must be a number with at most one sign. 2147483647 is the largest 32-bit
    // value, and one more is refused instead of wrapping to a negative number. A leading blank,
    // trailing letters and full-width digits are refused too.
    const Case cases[] = {{u"12", 12},         {u"-3", -3},  {u"+7", 7},           {u"2147483647", 2147483647},
                          {u"2147483648", 99}, {u"abc", 99}, {u"12abc", 99},       {u" 12", 99},
                          {u"", 99},           {u"+-1", 99}, {u"\uFF11\uFF12", 99}};
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    KXRegistryExW reg(false);
    ASSERT_TRUE(reg.openKey(kKey, false));
    for (const Case& c : cases) {
        // The text is cut to one byte per character, which is enough for a label in failure
        // messages.
        SCOPED_TRACE(std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
        current.writeString(u"n", c.stored);
        std::int32_t value = 99;
        // A refused text still gives true; only the unchanged 99 shows that it was not used.
        EXPECT_TRUE(reg.readInteger(u"n", value, KXRegistryExW::kWriteBack));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(current.readString(u"n"), c.stored);  // a value that exists is never written back
    }
}

TEST_F(RegistryTest, WideAndUnsignedReads) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    // The same -1 is stored in two forms because they widen differently. The number is kept as 32
    // bits, 0xFFFFFFFF, and reads as 4294967295 in 64 bits, while the text is parsed and stays -1.
    current.writeInteger(u"dword", -1);
    current.writeString(u"text", u"-1");
    KXRegistryExW reg(false);
    ASSERT_TRUE(reg.openKey(kKey, false));

    std::int64_t wide = 0;
    EXPECT_TRUE(reg.readInt64(u"dword", wide, 0));
    EXPECT_EQ(wide, 0xFFFFFFFFll);  // a number's high word is 0
    EXPECT_TRUE(reg.readInt64(u"text", wide, 0));
    EXPECT_EQ(wide, -1);  // a text's number is sign-extended
    std::uint32_t u = 0;
    EXPECT_TRUE(reg.readUnsigned(u"text", u, 0));
    EXPECT_EQ(u, 0xFFFFFFFFu);

    // This default needs 33 bits. The caller keeps all of it, but the write-back stores the low
    // 32, so 0x123456789 becomes 0x23456789 and a later read would return the smaller number.
    wide = 0x1'2345'6789ll;
    EXPECT_TRUE(reg.readInt64(u"missing", wide, KXRegistryExW::kWriteBack));
    EXPECT_EQ(wide, 0x1'2345'6789ll);
    EXPECT_EQ(current.readInteger(u"missing"), 0x2345'6789);  // written back as 32 bits
    // The top bit is set, so the registry holds this as a negative integer. The cast below shows
    // that the bit pattern survives the trip.
    u = 0xF000'0001u;
    EXPECT_TRUE(reg.readUnsigned(u"flags", u, KXRegistryExW::kWriteBack));
    EXPECT_EQ(u, 0xF000'0001u);
    EXPECT_EQ(static_cast<std::uint32_t>(current.readInteger(u"flags")), 0xF000'0001u);
}

TEST_F(RegistryTest, WrongTypeKeepsTheDefaultAndWritesNothing) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    // The blob has four bytes, the size of an integer, so it is the type and not the length that
    // makes the integer read refuse it.
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    current.writeBinary(u"blob", bytes, sizeof bytes);
    current.writeInteger(u"number", 3);
    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    std::int32_t n = 8;
    EXPECT_TRUE(reg.readInteger(u"blob", n, KXRegistryExW::kWriteBack));
    EXPECT_EQ(n, 8);
    StrStoreW s(u"keep");
    // A number is not turned into text. Write-back is asked for but replaces only missing values,
    // so the stored 3 stays.
    EXPECT_TRUE(reg.readString(u"number", s, KXRegistryExW::kWriteBack));
    EXPECT_EQ(s.view(), u"keep");
    EXPECT_EQ(current.readBinary(u"blob").size(), 4u);
    EXPECT_EQ(current.readInteger(u"number"), 3);
}

// ---- strings ----

TEST_F(RegistryTest, StringWriteBackRules) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    StrStoreW empty(u"");
    // kNoEmptyWriteBack holds back empty defaults only: "a" is not created here, "b" is created
    // empty without the flag, and "c" with its text is written despite it.
    EXPECT_TRUE(reg.readString(u"a", empty, KXRegistryExW::kWriteBack | KXRegistryExW::kNoEmptyWriteBack));
    EXPECT_FALSE(current.valueExists(u"a"));
    EXPECT_TRUE(reg.readString(u"b", empty, KXRegistryExW::kWriteBack));
    EXPECT_EQ(current.readString(u"b"), u"");
    StrStoreW text(u"html");
    EXPECT_TRUE(reg.readString(u"c", text, KXRegistryExW::kWriteBack | KXRegistryExW::kNoEmptyWriteBack));
    EXPECT_EQ(current.readString(u"c"), u"html");
    EXPECT_TRUE(reg.readString(u"d", text, 0));
    EXPECT_FALSE(current.valueExists(u"d"));
}

TEST_F(RegistryTest, LongValuesAreReadWhole) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    const std::u16string longText(5000, u'x');
    // The empty name stands for the key's default value, the same one the null name reads below.
    current.writeString(u"", longText);
    KXRegistryExW reg(false);
    ASSERT_TRUE(reg.openKey(kKey, false));
    StrStoreW value;
    EXPECT_TRUE(reg.readString(nullptr, value, 0));  // null is the default value's name
    EXPECT_EQ(value.view(), longText);
}

TEST_F(RegistryTest, ReadStringToBufferCopiesAtMostSizeMinusOne) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    current.writeString(u"s", u"abcdef");
    KXRegistryExW reg(false);
    ASSERT_TRUE(reg.openKey(kKey, false));
    // The buffer starts without a terminator. Size 4 leaves room for three characters and the
    // terminator at index 3, so the z at index 4 shows that nothing was written past the given
    // size.
    char16_t buffer[6] = {u'z', u'z', u'z', u'z', u'z', u'z'};
    EXPECT_TRUE(reg.readStringToBuffer(u"s", buffer, 4, 0));
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(buffer[4], u'z');

    char16_t unterminated[3] = {u'd', u'e', u'f'};  // the default is taken from at most size - 1 characters
    EXPECT_TRUE(reg.readStringToBuffer(u"missing", unterminated, 3, KXRegistryExW::kWriteBack));
    EXPECT_EQ(std::u16string(unterminated), u"de");
    EXPECT_EQ(current.readString(u"missing"), u"de");
    // A null buffer or a size of 0 leaves no room even for a terminator; the call still returns
    // true.
    EXPECT_TRUE(reg.readStringToBuffer(u"s", nullptr, 4, 0));
    EXPECT_TRUE(reg.readStringToBuffer(u"s", buffer, 0, 0));
}

TEST_F(RegistryTest, ScrambledStringsAreStoredScrambledAndCopiedAsStored) {
    RegistryStore current;
    ASSERT_TRUE(current.openKey(kKey, true));
    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    EXPECT_TRUE(reg.writeString(u"Password", StrStoreW(u"secret"), KXRegistryExW::kScrambled));
    const std::u16string stored = current.readString(u"Password");
    // The stored text must not contain the plain one. Reading with the same flag turns it back.
    EXPECT_EQ(stored.find(u"secret"), std::u16string::npos);
    StrStoreW plain;
    EXPECT_TRUE(reg.readString(u"Password", plain, KXRegistryExW::kScrambled));
    EXPECT_EQ(plain.view(), u"secret");

    RegistryStore fallback(RegistryRoot::Users);  // a scrambled value of the default user is copied in its stored form
    ASSERT_TRUE(fallback.openKey(kDefaultKey, true));
    // The stored form from the write above is reused, so the fall-back holds a text that can be
    // unscrambled.
    fallback.writeString(u"Seeded", stored);
    reg.closeKey();  // a path without a backslash would start at the open key
    ASSERT_TRUE(reg.openKey(kKey, false));
    // Cleared so that the "secret" of the earlier read cannot pass for the result of this one.
    plain.setString(u"");
    EXPECT_TRUE(reg.readString(u"Seeded", plain, KXRegistryExW::kScrambled | KXRegistryExW::kWriteBack));
    EXPECT_EQ(plain.view(), u"secret");
    // Equality with the stored form shows that the write-back copied the text as it was and did
    // not scramble it a second time.
    EXPECT_EQ(current.readString(u"Seeded"), stored);

    EXPECT_TRUE(reg.writeText(u"Text", u"plain", 0));
    EXPECT_EQ(current.readString(u"Text"), u"plain");
}

// ---- keys, writes, deletions ----

TEST_F(RegistryTest, OpeningAMissingKeyGivesTrueAndNothingToReadOrWrite) {
    RegistryStore fallback(RegistryRoot::Users);
    ASSERT_TRUE(fallback.openKey(kDefaultKey, true));
    fallback.writeInteger(u"Width", 5);
    KXRegistryExW reg(true);
    EXPECT_TRUE(reg.openKey(kKey, false));  // missing under the current user
    // openKey returned true although the key is missing, so a caller who needs to know must ask
    // hasOpenKey.
    EXPECT_FALSE(reg.registry().hasOpenKey());
    // valueExists looks at the current user only; the Width of the default user does not count.
    EXPECT_FALSE(reg.valueExists(u"Width"));
    std::int32_t value = 1;
    // The result and the value are independent here: the fall-back delivered 5, but there is no
    // open key to write it to, so the call returns false.
    EXPECT_FALSE(reg.readInteger(u"Width", value, KXRegistryExW::kWriteBack));  // the write-back failed
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(reg.writeInteger(u"x", 1));
    EXPECT_FALSE(reg.keyExists(u"\\Software\\Brackenfold\\Zolvane v4"));
}

TEST_F(RegistryTest, WritesDeletionsAndRename) {
    KXRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    EXPECT_TRUE(reg.writeBool(u"b", true));
    EXPECT_TRUE(reg.writeInteger(u"i", -2));
    EXPECT_TRUE(reg.writeStringValue(u"s", u"text"));
    EXPECT_TRUE(reg.valueExists(u"B"));
    EXPECT_EQ(reg.registry().readInteger(u"b"), 1);
    EXPECT_EQ(reg.fallback()->registry().valueNames().size(), 0u);  // writes never reach the fall-back

    reg.renameValue(u"s", u"renamed");
    EXPECT_FALSE(reg.valueExists(u"s"));
    EXPECT_TRUE(reg.deleteValue(u"renamed"));
    EXPECT_TRUE(reg.deleteValue(u"renamed"));  // already gone: still true
    EXPECT_TRUE(reg.keyExists(u"\\Software\\Brackenfold"));
    // deleteKey takes the whole branch, including the editor key below it. The plain
    // deleteRegistryKey refuses a key that has subkeys.
    EXPECT_TRUE(reg.deleteKey(u"\\Software\\Brackenfold"));
    EXPECT_FALSE(reg.keyExists(u"\\Software\\Brackenfold"));
    EXPECT_TRUE(reg.deleteKey(u"\\Software\\Brackenfold"));
}

TEST_F(RegistryTest, JoinPath) {
    StrStoreW path(u"Software");
    // The added part brings its own backslash, and the result has just one. Without kJoinAppend
    // the second path replaces the first.
    KXRegistryExW::joinPath(path, StrStoreW(u"\\Editor"), KXRegistryExW::kJoinAppend);
    EXPECT_EQ(path.view(), u"Software\\Editor");
    KXRegistryExW::joinPath(path, StrStoreW(u"Other"), 0);
    EXPECT_EQ(path.view(), u"Other");
}

// A key with subkeys is never "empty": deleting it would take their settings with it.
TEST_F(RegistryTest, DeleteKeyIfEmptyNeedsNoValuesAndNoSubkeys) {
    RegistryStore store;
    for (const char16_t* path : {u"\\K\\Empty", u"\\K\\Values", u"\\K\\Parent\\Child"})
        ASSERT_TRUE(store.openKey(path, true));
    ASSERT_TRUE(store.openKey(u"\\K\\Values", false));
    // A default value, stored under the empty name, is enough to make a key count as not empty.
    store.writeString(u"", u"default value");
    ASSERT_TRUE(store.openKey(u"\\K\\Parent\\Child", false));
    store.writeInteger(u"setting", 1);

    KXRegistryExW reg(true);
    for (const char16_t* path : {u"K\\Empty", u"K\\Values", u"K\\Parent", u"K\\Missing"}) reg.deleteKeyIfEmpty(path);
    // The store still has K\Parent\Child open, and paths without a leading backslash would start
    // there. Closing it makes the checks below start at the root.
    store.closeKey();
    EXPECT_FALSE(store.keyExists(u"K\\Empty"));
    EXPECT_TRUE(store.keyExists(u"K\\Values"));
    EXPECT_TRUE(store.keyExists(u"K\\Parent\\Child"));
    // deleteKeyIfEmpty leaves no key open behind it, so later relative paths still start at the
    // root.
    EXPECT_FALSE(reg.registry().hasOpenKey());
}

TEST_F(RegistryTest, StoreFailuresGiveResultsNotExceptions) {
    {
        // Opening with "wb" replaces the database by plain text, so the calls below meet a file
        // that SQLite cannot read.
        std::FILE* f = std::fopen(dbPath_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this file is not a database and never was one, it only fills a page", f);
        std::fclose(f);
    }
    RegistryStore::reopenDatabase();
    KXRegistryExW reg(true);
    EXPECT_FALSE(reg.openKey(kKey, true));
    // Without the create flag a failing store looks like a missing key: openKey gives true and
    // reads return the caller's default.
    EXPECT_TRUE(reg.openKey(kKey, false));
    std::int32_t n = 4;
    EXPECT_TRUE(reg.readInteger(u"x", n, 0));
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(reg.writeInteger(u"x", 1));
    EXPECT_FALSE(reg.keyExists(kKey));
    EXPECT_FALSE(reg.deleteKey(kKey));
    EXPECT_FALSE(reg.deleteValue(u"x"));
    EXPECT_THROW(reg.renameValue(u"a", u"b"), ERegistryException);  // the one call that lets the error pass
    EXPECT_FALSE(writeRegistryString(u"v", u"t", RegistryRoot::CurrentUser, kKey));
    EXPECT_FALSE(deleteRegistryKey(RegistryRoot::CurrentUser, kKey));
    EXPECT_EQ(readRegistryValue(u"v", u"t", RegistryRoot::CurrentUser, kKey, true, 0), nullptr);
    // The defaults were silent; the first failure waits for the program to show it.
    const std::u16string failure = RegistryStore::takeFirstFailure();
    EXPECT_NE(failure.find(utf8ToUtf16(dbPath_)), std::u16string::npos);
    // Taking the failure also clears it, so it is shown just once.
    EXPECT_EQ(RegistryStore::takeFirstFailure(), u"");
}

// ---- the plain calls ----

TEST_F(RegistryTest, DeleteRegistryKey) {
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"\\Classes\\verb\\command", true));
    store.writeString(u"", u"zolvane %1");
    EXPECT_TRUE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Classes\\Missing"));
    // Subkeys block the deletion but values do not: command holds a default value and still goes
    // below. A branch therefore has to be deleted from the innermost key upwards.
    EXPECT_FALSE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Classes\\verb"));  // has a subkey
    EXPECT_TRUE(store.keyExists(u"\\Classes\\verb\\command"));
    EXPECT_TRUE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Classes\\verb\\command"));
    EXPECT_TRUE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Classes\\verb"));
    EXPECT_FALSE(store.keyExists(u"\\Classes\\verb"));
    EXPECT_FALSE(deleteRegistryKey(RegistryRoot::CurrentUser, u""));  // a root
}

TEST_F(RegistryTest, PlainStringWriteAndRead) {
    // A null text creates the key and writes no value, and the result is false although the key
    // now exists.
    EXPECT_FALSE(writeRegistryString(u"v", nullptr, RegistryRoot::CurrentUser, u"Plain"));  // key only
    EXPECT_TRUE(RegistryStore().keyExists(u"Plain"));
    EXPECT_TRUE(writeRegistryString(u"", u"default", RegistryRoot::CurrentUser, u"Plain"));

    // The string goes in as the default and comes out as the result, so it is set again before a
    // read that needs another default.
    StrStoreW s(u"fallback");
    EXPECT_TRUE(readRegistryString(u"", s, false, RegistryRoot::CurrentUser, u"Plain"));
    EXPECT_EQ(s.view(), u"default");
    s.setString(u"made");
    // With false for the create argument a missing value gives false, and the default stays in the
    // string.
    EXPECT_FALSE(readRegistryString(u"new", s, false, RegistryRoot::CurrentUser, u"Plain"));
    EXPECT_EQ(s.view(), u"made");
    EXPECT_TRUE(readRegistryString(u"new", s, true, RegistryRoot::CurrentUser, u"Plain\\Sub"));  // created
    EXPECT_EQ(s.view(), u"made");
    s.setString(u"late");  // the key exists, the value does not: it is written and read back from the root
    EXPECT_TRUE(readRegistryString(u"added", s, true, RegistryRoot::CurrentUser, u"Plain"));
    EXPECT_EQ(s.view(), u"late");
    RegistryStore plain;
    ASSERT_TRUE(plain.openKey(u"Plain", false));
    EXPECT_EQ(plain.readString(u"added"), u"late");
    EXPECT_EQ(readRegistryValue(u"other", u"x", RegistryRoot::CurrentUser, u"Plain", true, 1), nullptr);
    EXPECT_FALSE(RegistryStore().keyExists(u"Plain\\Other"));
}

TEST_F(RegistryTest, PlainReadIsAlwaysTerminated) {
    ASSERT_TRUE(writeRegistryString(u"v", u"placeholder", RegistryRoot::CurrentUser, u"Raw"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &db), SQLITE_OK);
        const char16_t text[] = {u'a', u'b', u'c'};  // stored without a terminator, odd byte count
        sqlite3_stmt* stmt = nullptr;
        // The statement has no WHERE and rewrites every row of the table, so the value written
        // above is certain to be hit.
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE vals SET data = ?1", -1, &stmt, nullptr), SQLITE_OK);
        // The length is 5 bytes: a and b whole, then the low byte of c. The reader has to supply
        // the missing high byte as 0 and add a terminator. SQLITE_TRANSIENT makes SQLite take its
        // own copy of the bytes.
        sqlite3_bind_blob(stmt, 1, text, sizeof text - 1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        // The statement has to be finalized first, because sqlite3_close refuses to close a
        // connection with open statements.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // With a null default and nothing to be created, text can only come from the stored bytes.
    const auto data = readRegistryValue(u"v", nullptr, RegistryRoot::CurrentUser, u"Raw", false, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(data.get()), u"abc");  // the odd byte is the low byte of a last character
    StrStoreW s;
    EXPECT_TRUE(readRegistryString(u"v", s, false, RegistryRoot::CurrentUser, u"Raw"));
    EXPECT_EQ(s.length, 3u);
}

}  // namespace
