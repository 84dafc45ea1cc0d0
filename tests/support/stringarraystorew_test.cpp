// stringarraystorew_test.cpp - tests of the string list.
#include "support/stringarraystorew.h"

#include "support/kxregistryexw.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the entries in list order, empty ones included, so tests can compare a whole list with a
// V. The numbers attached to entries are not part of it; those are checked with getNumber or with
// ==.
std::vector<std::u16string> texts(const StringArrayStoreW& list) {
    std::vector<std::u16string> out;
    list.copyToStringArray(out);
    return out;
}

// New entries go to the front by default and empty texts are refused, so both flags are needed for
// the list to match the order and content of the braces. No flag for removing or rejecting equals
// is set, so fill can also build lists with duplicates.
void fill(StringArrayStoreW& list, std::initializer_list<const char16_t*> items) {
    for (const char16_t* t : items) list.addStringEx2(t, nullptr, StringArrayStoreW::kAppend | StringArrayStoreW::kAcceptEmpty);
}

using V = std::vector<std::u16string>;

}  // namespace

TEST(StringArrayStoreW, AddFlags) {
    struct Case {
        const char* name;
        std::initializer_list<const char16_t*> before;
        const char16_t* text;
        std::uint32_t flags;
        V after;
        bool result;
        int index;
    };
    // Bit 0x02 removes equal entries, 0x04 makes the comparison case-sensitive, 0x08 compares up
    // to the parenthesis and 0x10 keeps the old entry's text. In the last row z is appended to {q,
    // Z} at index 2, then Z at index 1 is removed, so the reported index must drop to 1. When
    // nothing is added the index is -1, even where 0x100 turns the refusal into a true result.
    const Case cases[] = {
        {"remove equal ignoring case", {u"b", u"A"}, u"a", 0x03, {u"a", u"b"}, true, 0},
        {"remove equal case-sensitive", {u"b", u"A"}, u"a", 0x07, {u"a", u"b", u"A"}, true, 0},
        {"compare to parenthesis", {u"x (1)", u"y"}, u"x (2)", 0x0A, {u"x (2)", u"y"}, true, 0},
        {"take over text", {u"x (1)", u"y"}, u"x (2)", 0x1A, {u"x (1)", u"y"}, true, 0},
        {"append", {u"a"}, u"b", 0x20, {u"a", u"b"}, true, 1},
        {"only if absent", {u"a", u"B"}, u"b", 0x80, {u"a", u"B"}, false, -1},
        {"only if absent, case-sensitive", {u"a", u"B"}, u"b", 0x84, {u"b", u"a", u"B"}, true, 0},
        {"empty refused", {u"a"}, u"", 0, {u"a"}, false, -1},
        {"empty refused as success", {u"a"}, u"", 0x100, {u"a"}, true, -1},
        {"empty accepted", {u"a"}, u"", 0x220, {u"a", u""}, true, 1},
        {"trim", {}, u"  t  ", 0x400, {u"t"}, true, 0},
        {"removed entry before the new one moves it", {u"q", u"Z"}, u"z", 0x22, {u"q", u"z"}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StringArrayStoreW list;
        fill(list, c.before);
        std::int32_t index = 99;
        EXPECT_EQ(list.addStringEx2(c.text, &index, c.flags), c.result);
        EXPECT_EQ(texts(list), c.after);
        EXPECT_EQ(index, c.index);
    }
    StringArrayStoreW list;
    // The cast selects the overload that takes untyped text and a number for its kind. Null text
    // is refused with false, whereas the unknown kind 3 throws even though its text is valid.
    EXPECT_FALSE(list.addStringEx2(static_cast<const void*>(nullptr), 1, nullptr, 0));
    EXPECT_THROW(list.addStringEx2(u"x", 3, nullptr, 0), Exception);
    const StrStoreW s(u"str");
    EXPECT_TRUE(list.addStringEx2(s, nullptr, 0));
    // Three characters and the terminating null make 4, so the copy reserves no room to grow.
    EXPECT_EQ(list.getString(0)->capacity, 4u);  // an exact-size copy
}

TEST(StringArrayStoreW, MaximumCount) {
    StringArrayStoreW top;
    top.maxCount = 15;
    // Each number goes to the front, so the list reads 14 down to 0 and "0" is the entry at the
    // end. The limit cuts from the end, which is why it is the one to go when "new" arrives.
    for (int i = 0; i < 15; ++i) top.addStringEx2(StrStoreW(std::int32_t{i}), nullptr, 0);
    std::int32_t index = 99;
    EXPECT_TRUE(top.addStringEx2(u"new", &index, 0));
    EXPECT_EQ(top.count(), 15u);
    EXPECT_EQ(texts(top).front(), u"new");
    EXPECT_EQ(texts(top).back(), u"1");  // "0" was last and is gone
    EXPECT_EQ(index, 0);

    // Appending puts the text at position 16, exactly where the cut for maxCount 15 falls. The
    // call still returns true, so a caller that needs to know whether the entry stayed has to look
    // at the index.
    EXPECT_TRUE(top.addStringEx2(u"appended", &index, 0x20));
    EXPECT_EQ(top.count(), 15u);
    EXPECT_EQ(top.isInArray(u"appended", 0), 0);
    EXPECT_EQ(index, -1);  // the cut took the new entry

    // The added bit 0x40 suppresses the cut and the list grows to 16. Code that uses the list can
    // therefore not rely on count() staying within maxCount.
    EXPECT_TRUE(top.addStringEx2(u"kept", &index, 0x60));
    EXPECT_EQ(top.count(), 16u);
    EXPECT_EQ(index, 15);
}

TEST(StringArrayStoreW, SplitAndJoin) {
    struct Case {
        const char16_t* text;
        char16_t separator;
        int flags;
        V pieces;
    };
    // Flags 1 and 2 both drop empty pieces here. Flag 4 trims the pieces but does not drop them,
    // so "a, b ," still ends with an empty one. Flag 8 splits at whitespace and makes no use of
    // the separator, and 2 is added to lose the gaps between double blanks. Empty text without
    // flags is one empty piece, not an empty list.
    const Case cases[] = {
        {u"a,,b", u',', 0, {u"a", u"", u"b"}},
        {u"a,,b", u',', 1, {u"a", u"b"}},
        {u"a,,b", u',', 2, {u"a", u"b"}},
        {u"a, b ,", u',', 4, {u"a", u"b", u""}},
        {u" one\ttwo  three ", 0, 8 | 2, {u"one", u"two", u"three"}},
        {u"", u',', 0, {u""}},
    };
    for (const auto& c : cases) {
        StringArrayStoreW list;
        list.splitString(c.text, c.separator, c.flags);
        // The message shows the length of the input, 4 for "a,,b", because a char16_t text cannot
        // be streamed into it directly as narrow text.
        EXPECT_EQ(texts(list), c.pieces) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
    }
    StringArrayStoreW list;
    fill(list, {u"keep"});
    // Flag 0x10 empties the list first, so "keep" is gone. Without it new pieces are added at the
    // end, as splitWords shows below.
    list.splitString(u"x;y", u';', 0x10);
    EXPECT_EQ(texts(list), (V{u"x", u"y"}));
    StrStoreW joined;
    list.joinStrings(joined, u'|');
    EXPECT_EQ(joined.toU16String(), u"x|y");
    // A separator of 0 means none: the texts are joined directly and no null character is placed
    // between them.
    list.joinStrings(joined, 0);
    EXPECT_EQ(joined.toU16String(), u"xy");
    list.splitWords(u"  w1 \n w2");
    EXPECT_EQ(texts(list), (V{u"x", u"y", u"w1", u"w2"}));
}

TEST(StringArrayStoreW, ListText) {
    struct Case {
        std::initializer_list<const char16_t*> items;
        int flags;
        const char16_t* text;
    };
    // Two items are joined by the word alone, three or more also get a comma before it. The row
    // with flag 1 writes "or" and the one with flag 2 leaves out the first item. With 0x20 there
    // is no joining word, and the item with a blank stays bare while the single word is quoted. An
    // empty list must clear the "old" text.
    const Case cases[] = {
        {{u"a"}, 4, u"\"a\""},
        {{u"a", u"b"}, 4, u"\"a\" and \"b\""},
        {{u"a", u"b", u"c"}, 4, u"\"a\", \"b\", and \"c\""},
        {{u"a", u"b", u"c"}, 0x10 | 1, u"a, b, or c"},
        {{u"a", u"b", u"c"}, 4 | 0x10 | 2, u"\"b\" and \"c\""},
        {{u"a b", u"c"}, 0x20, u"a b, \"c\""},
        {{}, 4, u""},
    };
    for (const auto& c : cases) {
        StringArrayStoreW list;
        fill(list, c.items);
        StrStoreW out(u"old");
        list.getListText(out, c.flags);
        EXPECT_EQ(out.toU16String(), c.text);
    }
    StringArrayStoreW list;
    fill(list, {u"x"});
    StrStoreW out(u"Items: ");
    // Flag 8 keeps what the output already holds and adds the list text behind it, so a caller can
    // build a sentence in one buffer.
    list.getListText(out, 8 | 1);
    EXPECT_EQ(out.toU16String(), u"Items: x");
}

TEST(StringArrayStoreW, SearchNumbersAndCompare) {
    StringArrayStoreW list;
    fill(list, {u"Alpha", u"beta", u"*.htm", u"ALPHA"});
    // Without flag 4 the answer is 1 or 0; with it, the index or -1. The two must not be mixed up,
    // since 0 means "absent" in one form and "first entry" in the other. Flag 1 respects case, and
    // flag 2 looks for an entry inside the given text, so "the beta test" finds beta at index 1.
    EXPECT_EQ(list.isInArray(u"alpha", 0), 1);
    EXPECT_EQ(list.isInArray(u"alpha", 1), 0);
    EXPECT_EQ(list.isInArray(u"BETA", 4), 1);
    EXPECT_EQ(list.isInArray(u"zeta", 4), -1);
    EXPECT_EQ(list.isInArray(nullptr, 4), -1);
    EXPECT_EQ(list.isInArray(u"the beta test", 2 | 4), 1);
    EXPECT_EQ(list.countStringNoCase(u"alpha"), 2);
    EXPECT_NE(list.findString(u"beta"), nullptr);
    EXPECT_EQ(list.findString(u"Beta"), nullptr);
    std::int32_t index = -1;
    // Here the entries are the patterns and the argument is the plain name: *.htm at index 2
    // matches page.htm.
    EXPECT_TRUE(list.findMatchingPattern(StrStoreW(u"page.htm"), &index));
    EXPECT_EQ(index, 2);

    EXPECT_EQ(list.getNumber(0, 0), -1);
    // Writing slot 2 of an entry without numbers grows its array and fills the gap with -1, giving
    // [-1, -1, 7]. Since getNumber also answers -1 for a slot that does not exist, the filler
    // cannot be told from a missing number that way.
    list.setNumber(0, 2, 7);
    EXPECT_EQ(list.getNumber(0, 0), -1);
    EXPECT_EQ(list.getNumber(0, 2), 7);
    list.setNumber(99, 0, 1);  // a missing entry is ignored
    EXPECT_EQ(list.getNumber(99, 0), -1);

    StringArrayStoreW copy;
    copy.copyFrom(list, &cloneStringArrayStoreObject, 0);
    EXPECT_TRUE(copy == list);
    // If the copy shared its number array with the original, this write would change both and they
    // would still compare equal. The inequality proves that the numbers were copied too.
    copy.setNumber(0, 2, 8);
    EXPECT_FALSE(copy == list);
    StringArrayStoreW other;
    fill(other, {u"Alpha", u"beta", u"*.htm", u"ALPHA"});
    other.setNumber(1, 0, -1);
    // Entry 0 of this list now holds three numbers of -1 while entry 0 of the other holds none.
    // getNumber answers -1 for both, but == compares the stored counts as well.
    list.setNumber(0, 2, -1);
    EXPECT_FALSE(other == list);  // [-1] against [-1,-1,-1]: counts differ

    // Passing false ignores case, and the first occurrence stays: ALPHA at the end goes, Alpha at
    // the front remains. The return value is the number of entries removed.
    EXPECT_EQ(list.removeDuplicates(false), 1);
    EXPECT_EQ(texts(list), (V{u"Alpha", u"beta", u"*.htm"}));
}

TEST(StringArrayStoreW, CopyingToAndFromArrays) {
    StringArrayStoreW list;
    list.maxCount = 2;
    // The limit counts elements looked at, not entries kept. The empty second element uses up a
    // place and is then skipped, so "b" is not reached. With maxCount -1 there is no limit, but
    // empty elements are still left out.
    list.setFromStringArray({u"a", u"", u"b", u"c"});
    EXPECT_EQ(texts(list), (V{u"a"}));  // looks at no more than two elements
    list.maxCount = -1;
    list.setFromStringArray({u"a", u"", u"b"});
    EXPECT_EQ(texts(list), (V{u"a", u"b"}));
    std::vector<std::u16string> strings{u"old"};
    list.copyToStrings(strings, 0);
    EXPECT_EQ(strings, (V{u"old", u"a", u"b"}));
    // Flag 1 clears the target first; with 0 the texts are added behind what it holds.
    list.copyToStrings(strings, 1);
    EXPECT_EQ(strings, (V{u"a", u"b"}));
    StringArrayStoreW more;
    fill(more, {u"c", u""});
    list.appendArray(more);
    EXPECT_EQ(texts(list), (V{u"a", u"b", u"c"}));
    fill(list, {u"  padded "});
    list.trimAll();
    EXPECT_EQ(texts(list).back(), u"padded");
}

// ---- registry persistence ----

namespace {

constexpr const char16_t* kListKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Reopen";

// Reads through a store of its own, so the tests see the raw value and not what the list makes of
// it. A missing key and a missing value give different marker texts, because ASSERT macros cannot
// be used in a function that returns a value.
std::u16string storedValue(const char16_t* name) {
    RegistryStore store(RegistryRoot::CurrentUser);
    if (!store.openKeyReadOnly(kListKey)) return u"(no key)";
    return store.valueExists(name) ? store.readString(name) : u"(missing)";
}

}  // namespace

class StringArrayRegistryTest : public RegistryTest {};

TEST_F(StringArrayRegistryTest, SaveAndLoadWithNumbers) {
    KXRegistryExW registry(/*fallback=*/false);
    StringArrayStoreW list;
    fill(list, {u"t", u"plain", u"u"});
    list.setNumber(0, 0, 3);
    list.setNumber(0, 1, -1);
    list.setNumber(1, 1, -1);  // all -1: stored as plain text
    list.Version = 159900;
    // A count of -2 stands for the whole list. An entry with numbers is stored as "::", how many
    // there are, the numbers, "::" and the text: 3 and -1 on "t" give ::2,3,-1::t.
    ASSERT_TRUE(list.saveToRegistry(&registry, RegistryRoot::CurrentUser, kListKey, -2, 0));
    EXPECT_EQ(storedValue(u"String0"), u"::2,3,-1::t");
    EXPECT_EQ(storedValue(u"String1"), u"plain");
    // After the save this entry must have no number array. It comes back from plain text without
    // numbers, and as == compares counts, the equality check below would otherwise fail.
    EXPECT_EQ(list[1]->numbers, nullptr);

    StringArrayStoreW back;
    ASSERT_TRUE(back.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kListKey, -2, 0));
    EXPECT_TRUE(back == list);
    EXPECT_EQ(back.getNumber(0, 0), 3);
    EXPECT_EQ(back.Version, 159900);
    EXPECT_EQ(back.FormatVersion, 1);

    // Saving with a larger count deletes the stale values.
    StringArrayStoreW three;
    fill(three, {u"a", u"b", u"c"});
    ASSERT_TRUE(three.saveToRegistry(&registry, RegistryRoot::CurrentUser, kListKey, 15, 0));
    EXPECT_EQ(storedValue(u"String2"), u"c");
    EXPECT_EQ(storedValue(u"String3"), u"(missing)");
    EXPECT_EQ(storedValue(u"String14"), u"(missing)");
}

TEST_F(StringArrayRegistryTest, StoredTextsAndCounts) {
    KXRegistryExW registry(/*fallback=*/false);
    {
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.openKey(kListKey, true));
        // The prefix announces two numbers but holds one, so the numbers are dropped and the text
        // behind the second "::" is kept.
        store.writeString(u"String0", u"::2,5::x");                       // malformed: text x, no numbers
        store.writeString(u"String1", u"");                               // skipped, later entries move up
        store.writeString(u"String2", std::u16string(3000, u'w'));        // long values are read whole
        store.writeString(u"String3", u"::2000000000,1::huge count");     // a corrupt count is refused
        store.writeInteger(u"NumberOfStrings", 2'000'000'000);            // bounded, not trusted
        store.writeInteger(u"Version", 7);
    }
    StringArrayStoreW list;
    ASSERT_TRUE(list.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kListKey, -2, 0));
    // Four values are stored and the empty one is skipped, which leaves 3. The indexes below are
    // shifted accordingly: String2 is entry 1 and String3 is entry 2.
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.getString(0)->toU16String(), u"x");
    EXPECT_EQ(list.getNumber(0, 0), -1);
    EXPECT_EQ(list.getString(1)->length, 3000u);
    EXPECT_EQ(list.getString(2)->toU16String(), u"huge count");
    EXPECT_EQ(list.Version, 7);

    // -1 without a maximum reads no strings, but the versions still.
    StringArrayStoreW none;
    // A count of -1 means "use maxCount", and with no maximum set that comes to zero strings. It
    // is still a successful load.
    ASSERT_TRUE(none.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kListKey, -1, 0));
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.Version, 7);

    // A maximum cuts what a given count loaded.
    StringArrayStoreW two;
    two.maxCount = 1;
    ASSERT_TRUE(two.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kListKey, 4, 0));
    EXPECT_EQ(two.count(), 1u);
    EXPECT_FALSE(two.loadFromRegistry(nullptr, RegistryRoot::CurrentUser, kListKey, 4, 0));
}

TEST_F(StringArrayRegistryTest, ScrambledTextsAndTheDefaultUser) {
    KXRegistryExW registry(/*fallback=*/true);
    StringArrayStoreW secrets;
    fill(secrets, {u"password one"});
    secrets.setNumber(0, 0, 4);
    ASSERT_TRUE(secrets.saveToRegistry(&registry, RegistryRoot::CurrentUser, kListKey, 1, 4));
    // A missing value would pass this check too, as its marker text lacks the word as well. The
    // load that follows proves that the text and its number 4 were really stored and can be read
    // back.
    EXPECT_EQ(storedValue(u"String0").find(u"password"), std::u16string::npos);
    StringArrayStoreW back;
    ASSERT_TRUE(back.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kListKey, 1, 4));
    EXPECT_TRUE(back == secrets);

    // A list only the default user has is read through the fall-back.
    {
        RegistryStore defaults(RegistryRoot::Users);
        // The key exists under .DEFAULT and not for the current user, so the load works only
        // because the registry object was made with the fall-back on. No NumberOfStrings is
        // written here, hence the explicit count of 1.
        ASSERT_TRUE(defaults.openKey(u".DEFAULT\\Software\\Brackenfold\\Zolvane v4\\Editor\\ReopenFolders", true));
        defaults.writeString(u"String0", u"/srv/www");
    }
    StringArrayStoreW folders;
    ASSERT_TRUE(folders.loadFromRegistry(&registry, RegistryRoot::CurrentUser,
                                         u"Software\\Brackenfold\\Zolvane v4\\Editor\\ReopenFolders", 1, 0));
    ASSERT_EQ(folders.count(), 1u);
    EXPECT_EQ(folders.getString(0)->toU16String(), u"/srv/www");
}

TEST_F(StringArrayRegistryTest, TextsThatLookLikePrefixesOrAreEmptySurviveARoundTrip) {
    KXRegistryExW registry(/*fallback=*/false);
    for (int flags : {0, 4}) {
        SCOPED_TRACE(flags);
        StringArrayStoreW list;
        // "::1,5::abc" has exactly the form of an entry abc with the single number 5. Saving has
        // to store such texts so that loading does not strip them, and getNumber(0, 0) must stay
        // -1 for "::1". The number on "pw" makes sure that real prefixes still work beside them.
        fill(list, {u"::1", u"::ffff:10.0.0.1", u"::1,5::abc", u"", u"pw"});
        list.setNumber(4, 0, 9);
        ASSERT_TRUE(list.saveToRegistry(&registry, RegistryRoot::CurrentUser, kListKey, -2, flags));
        StringArrayStoreW back;
        ASSERT_TRUE(back.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kListKey, -2, flags));
        if (flags == 0) {
            // An empty plain value is skipped on loading, so later entries move up.
            EXPECT_EQ(texts(back), (V{u"::1", u"::ffff:10.0.0.1", u"::1,5::abc", u"pw"}));
            // With the empty entry gone, "pw" moves from index 4 to 3 and its number 9 moves with
            // it.
            EXPECT_EQ(back.getNumber(3, 0), 9);
        } else {
            // With flag 4 the empty entry comes back as well, so no index shifts and the whole
            // lists can be compared.
            EXPECT_TRUE(back == list);
        }
        EXPECT_EQ(back.getNumber(0, 0), -1);
    }
}
