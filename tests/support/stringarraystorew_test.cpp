// stringarraystorew_test.cpp - tests of the string list.
#include "support/stringarraystorew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> texts(const StringArrayStoreW& list) {
    std::vector<std::u16string> out;
    list.copyToStringArray(out);
    return out;
}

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
    EXPECT_FALSE(list.addStringEx2(static_cast<const void*>(nullptr), 1, nullptr, 0));
    EXPECT_THROW(list.addStringEx2(u"x", 3, nullptr, 0), Exception);
    const StrStoreW s(u"str");
    EXPECT_TRUE(list.addStringEx2(s, nullptr, 0));
    EXPECT_EQ(list.getString(0)->capacity, 4u);  // an exact-size copy
}

TEST(StringArrayStoreW, MaximumCount) {
    StringArrayStoreW top;
    top.maxCount = 15;
    for (int i = 0; i < 15; ++i) top.addStringEx2(StrStoreW(std::int32_t{i}), nullptr, 0);
    std::int32_t index = 99;
    EXPECT_TRUE(top.addStringEx2(u"new", &index, 0));
    EXPECT_EQ(top.count(), 15u);
    EXPECT_EQ(texts(top).front(), u"new");
    EXPECT_EQ(texts(top).back(), u"1");  // "0" was last and is gone
    EXPECT_EQ(index, 0);

    EXPECT_TRUE(top.addStringEx2(u"appended", &index, 0x20));
    EXPECT_EQ(top.count(), 15u);
    EXPECT_EQ(top.isInArray(u"appended", 0), 0);
    EXPECT_EQ(index, -1);  // the cut took the new entry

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
        EXPECT_EQ(texts(list), c.pieces) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
    }
    StringArrayStoreW list;
    fill(list, {u"keep"});
    list.splitString(u"x;y", u';', 0x10);
    EXPECT_EQ(texts(list), (V{u"x", u"y"}));
    StrStoreW joined;
    list.joinStrings(joined, u'|');
    EXPECT_EQ(joined.toU16String(), u"x|y");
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
    list.getListText(out, 8 | 1);
    EXPECT_EQ(out.toU16String(), u"Items: x");
}

TEST(StringArrayStoreW, SearchNumbersAndCompare) {
    StringArrayStoreW list;
    fill(list, {u"Alpha", u"beta", u"*.htm", u"ALPHA"});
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
    EXPECT_TRUE(list.findMatchingPattern(StrStoreW(u"page.htm"), &index));
    EXPECT_EQ(index, 2);

    EXPECT_EQ(list.getNumber(0, 0), -1);
    list.setNumber(0, 2, 7);
    EXPECT_EQ(list.getNumber(0, 0), -1);
    EXPECT_EQ(list.getNumber(0, 2), 7);
    list.setNumber(99, 0, 1);  // a missing entry is ignored
    EXPECT_EQ(list.getNumber(99, 0), -1);

    StringArrayStoreW copy;
    copy.copyFrom(list, &cloneStringArrayStoreObject, 0);
    EXPECT_TRUE(copy == list);
    copy.setNumber(0, 2, 8);
    EXPECT_FALSE(copy == list);
    StringArrayStoreW other;
    fill(other, {u"Alpha", u"beta", u"*.htm", u"ALPHA"});
    other.setNumber(1, 0, -1);
    list.setNumber(0, 2, -1);
    EXPECT_FALSE(other == list);  // [-1] against [-1,-1,-1]: counts differ

    EXPECT_EQ(list.removeDuplicates(false), 1);
    EXPECT_EQ(texts(list), (V{u"Alpha", u"beta", u"*.htm"}));
}

TEST(StringArrayStoreW, CopyingToAndFromArrays) {
    StringArrayStoreW list;
    list.maxCount = 2;
    list.setFromStringArray({u"a", u"", u"b", u"c"});
    EXPECT_EQ(texts(list), (V{u"a"}));  // looks at no more than two elements
    list.maxCount = -1;
    list.setFromStringArray({u"a", u"", u"b"});
    EXPECT_EQ(texts(list), (V{u"a", u"b"}));
    std::vector<std::u16string> strings{u"old"};
    list.copyToStrings(strings, 0);
    EXPECT_EQ(strings, (V{u"old", u"a", u"b"}));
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
