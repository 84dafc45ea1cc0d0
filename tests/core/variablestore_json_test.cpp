// variablestore_json_test.cpp - tests of the typed value's JSON writer and reader.
#include "core/variablestore.h"

#include "core/char16.h"
#include "core/escapes.h"
#include "core/exception.h"
#include "core/kxalloc.h"

#include "tests/testsupport/valuetest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using VS = VariableStore;

std::u16string json(const VS& v) {
    StrStoreW out(u"old");
    v.toJson(out, /*append=*/false);
    return out.toU16String();
}
// Reads text and writes the result again; "fail" when the read fails.
std::u16string reread(const std::u16string& text) {
    VS v;
    if (!v.fromJson(text.c_str())) return u"fail";
    return json(v);
}

TEST(VariableStoreJson, WritesValues) {
    VS v;
    EXPECT_EQ(json(v), u"null");
    v.setType(VS::kTypeArray);
    setInt(*v.getArrayElement(0), 1);
    setString(*v.getArrayElement(1), u"a");
    v.getArrayElement(2);
    EXPECT_EQ(json(v), u"[1,\"a\",null]");
    v.getArrayElement(4);   // a missing slot is null too
    EXPECT_EQ(json(v), u"[1,\"a\",null,null,null]");

    // With a key list only the keyed elements are written, in key order.
    VS keyed;
    keyed.setType(VS::kTypeArray);
    setInt(*keyed.getArrayElement(0), 1);
    setInt(*keyed.getArrayElement(1), 2);
    ASSERT_EQ(keyed.data.array->keys, nullptr);
    keyed.data.array->keys = std::make_unique<PointerArrayManagerT<StrStoreExW>>();
    EXPECT_EQ(json(keyed), u"{}");
    auto key = std::make_unique<StrStoreExW>();
    key->setString(u"k");
    key->values[0] = 0;
    keyed.data.array->keys->push(key.release());
    EXPECT_EQ(json(keyed), u"{\"k\":1}");
    const std::int32_t z = keyed.data.array->getKeyIndex(u"z\"");
    setDouble(*keyed.getArrayElement(z), 0.5);
    EXPECT_EQ(json(keyed), u"{\"k\":1,\"z\\\"\":0.5}");

    struct Case {
        double d;
        const char16_t* expected;
    };
    const Case kDoubles[] = {
        {3.0, u"3"},
        {0.1, u"0.1"},
        {-2.5, u"-2.5"},
        {1e20, u"1e+20"},
        {1.0 / 3.0, u"0.333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), u"null"},
        {std::numeric_limits<double>::infinity(), u"null"},
        {-std::numeric_limits<double>::infinity(), u"null"},
    };
    for (const Case& c : kDoubles) {
        SCOPED_TRACE(c.d);
        setDouble(v, c.d);
        EXPECT_EQ(json(v), c.expected);
    }
    setInt(v, -2147483647 - 1);
    EXPECT_EQ(json(v), u"-2147483648");
    for (std::uint8_t t : {VS::kTypeNodePtr, VS::kTypeSetCase, VS::kTypeSetNoCase, VS::kTypeLocation,
                           VS::kTypeProgram}) {
        v.setType(t);
        EXPECT_EQ(json(v), u"null") << int(t);
    }

    StrStoreW out(u"[");
    setInt(v, 7);
    v.toJson(out, /*append=*/true);
    EXPECT_EQ(out.toU16String(), u"[7");
}

TEST(VariableStoreJson, WritesStringsItsReaderAccepts) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case kCases[] = {
        {u"a/b\nc", u"\"a\\/b\\nc\""},
        {u"q\"\\\t\r\b\f", u"\"q\\\"\\\\\\t\\r\\b\\f\""},
        {u"\x01\x1f", u"\"\\u0001\\u001f\""},
        {u"\u007f\u0085\u009f\u00a0", u"\"\\u007f\\u0085\\u009f\u00a0\""},
        {std::u16string(u"a\0b", 3), u"\"a\\u0000b\""},
        {u"\U0001F600", u"\"\U0001F600\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        VS v;
        v.resetToString().setStringAndStringLength(c.text.c_str(), static_cast<int>(c.text.size()));
        const std::u16string written = json(v);
        EXPECT_EQ(written, c.expected);
        VS back;
        ASSERT_TRUE(back.fromJson(written.c_str()));
        ASSERT_EQ(back.type, VS::kTypeString);
        std::u16string expected = c.text;
        std::erase(expected, u'\0');   // a \u0000 escape reads as nothing
        EXPECT_EQ(back.text->toU16String(), expected);
    }
}

// The writer fills its buffer itself; these compare it with the string operations it stands for, on every
// code unit (a text longer than the writer's pieces) and on doubles of random bit patterns.
TEST(VariableStoreJson, WriterAgreesWithTheStringOperations) {
    std::u16string every(0x10000, u' ');
    for (std::size_t c = 0; c < every.size(); ++c) every[c] = static_cast<char16_t>(c);
    StrStoreW escaped;
    escaped.setStringAndStringLength(every.c_str(), static_cast<int>(every.size()));
    escaped.addEscapes(0);
    std::u16string expected = u"\"";
    for (const char16_t c : escaped.view()) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            const char16_t hex[] = {lowerHexDigit(c >> 4), lowerHexDigit(c), 0};
            expected += u"\\u00" + std::u16string(hex);
        } else {
            expected += c;
        }
    }
    expected += u'"';
    VS v;
    v.resetToString().setStringAndStringLength(every.c_str(), static_cast<int>(every.size()));
    EXPECT_EQ(json(v), expected);

    std::uint64_t bits = 0x243F6A8885A308D3ull;
    StrStoreW formatted;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (i % 4 == 1) d = static_cast<double>(static_cast<std::int64_t>(bits) >> (bits % 60));  // integral values
        if (i % 4 == 2) d = std::ldexp(static_cast<double>(bits >> 40), -static_cast<int>(bits % 64));  // exponent of
                                                                                                      // two digits
        if (!std::isfinite(d)) continue;
        setDouble(v, d);
        formatted.setFormatted(d, u"%.15g");
        ASSERT_EQ(json(v), formatted.toU16String()) << i;
    }
}

TEST(VariableStoreJson, ReadsValues) {
    struct Case {
        const char16_t* text;
        const char16_t* rewritten;   // the value written again, or "fail"
    };
    const Case kCases[] = {
        {u"[1,2,]", u"[1,2]"},
        {u" [ ] ", u"[]"},
        {u"[,1]", u"fail"},
        {u"[1 2]", u"fail"},
        {u"[1,", u"fail"},
        {u"{\"a\":1,\"a\":2}", u"{\"a\":2}"},
        {u"{\"a\":1,\"b\":{\"c\":[true,false,null]},}", u"{\"a\":1,\"b\":{\"c\":[1,0,null]}}"},
        {u"{}", u"[]"},   // an object without members has no key list
        {u"{\"a\" 1}", u"fail"},
        {u"{1:2}", u"fail"},
        {u"{\"a\":}", u"fail"},
        {u"99999999999", u"2147483647"},
        {u"-99999999999", u"-2147483648"},
        {u"-5", u"-5"},
        {u"007", u"7"},
        {u"1.0", u"1"},
        {u"1e2", u"100"},
        {u"1-2", u"1"},
        {u"-", u"0"},
        {u"1e400", u"null"},
        {u"+1", u"fail"},
        {u".5", u"fail"},
        {u"true", u"1"},
        {u"false", u"0"},
        {u"null", u"null"},
        {u"nul", u"fail"},
        {u"tru", u"fail"},
        {u"\"a\tb\"", u"fail"},
        {u"\"\\u00e9\\/\"", u"\"\u00e9\\/\""},
        {u"\"open", u"fail"},
        {u"", u"fail"},
        {u"  ", u"fail"},
        {u"x", u"fail"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(reread(c.text), c.rewritten);
    }
    VS v;
    ASSERT_TRUE(v.fromJson(u"1.0"));
    EXPECT_EQ(v.type, VS::kTypeDouble);
    EXPECT_EQ(v.data.d, 1.0);
    ASSERT_TRUE(v.fromJson(u"1e2"));
    EXPECT_EQ(v.type, VS::kTypeDouble);
    EXPECT_EQ(v.data.d, 100.0);
    ASSERT_TRUE(v.fromJson(u"null"));
    EXPECT_EQ(v.type, VS::kTypeNone);
    EXPECT_FALSE(v.fromJson(nullptr));
}

TEST(VariableStoreJson, EndAndPartialResult) {
    const char16_t* text = u" 42 x";
    const char16_t* end = nullptr;
    VS v;
    ASSERT_TRUE(v.fromJson(text, &end));
    EXPECT_EQ(end, text + 3);
    EXPECT_EQ(v.data.i, 42);

    const char16_t* untouched = text;
    EXPECT_FALSE(v.fromJson(u"[1,\"two\",x]", &untouched));
    EXPECT_EQ(untouched, text);   // set only on success
    ASSERT_EQ(v.type, VS::kTypeArray);
    StrStoreW out;
    VS::appendValueDebugText(out, v);
    EXPECT_EQ(out.toU16String(), u"array(1, \"two\", )");   // what was read before the failure stays
}

TEST(VariableStoreJson, ManyMembersKeepTheirSlots) {
    // Large objects find repeated names through an index: the result must equal the plain key search's.
    std::u16string text = u"{", expected = u"{";
    for (int i = 0; i < 100; ++i) {
        const std::u16string name = u"\"m" + std::u16string(StrStoreW(static_cast<std::int32_t>(i)).view()) + u"\"";
        text += name + u":" + (i == 3 || i == 70 ? u"0," : u"1,");
        expected += name + u":" + (i == 3 ? u"\"again\"" : i == 70 ? u"2" : u"1") + (i < 99 ? u"," : u"}");
    }
    text += u"\"m3\":\"again\",\"m70\":2}";
    VS v;
    ASSERT_TRUE(v.fromJson(text.c_str()));
    EXPECT_EQ(json(v), expected);
    EXPECT_EQ(v.data.array->nextIndex, 100);
    std::int32_t slot = -1;
    ASSERT_TRUE(v.data.array->findKey(u"m70", 0, slot));
    EXPECT_EQ(slot, 70);
}

// The reader decodes strings and member names itself; on random strings of escapes, raw controls and plain
// text it must agree with the string reader: the same result, text, end and partial text.
TEST(VariableStoreJson, StringsReadAsTheStringReaderReadsThem) {
    const std::u16string kPieces[] = {u"a",      u"\u00e9",   u"\U0001F600", u"\\n",    u"\\\"",   u"\\/",   u"\\u0041",
                                      u"\\u0000", u"\\u12g4", u"\\u00",       u"\\q",    u"\\",     u"\x01", u"\u0085",
                                      u"\u009f", u"\u007f",   u" ",            u"\\\\"};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text = u"\"";
        const int pieces = static_cast<int>(random() % 8);
        for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
        if (random() % 4 != 0) text += u"\"";
        SCOPED_TRACE(::testing::PrintToString(text));

        StrStoreW expected;
        const char16_t* expectedEnd = nullptr;
        const bool expectedOk = readJsonString(&expected, text.c_str(), &expectedEnd, nullptr) != 0;
        VS v;
        const char16_t* end = nullptr;
        EXPECT_EQ(v.fromJson(text.c_str(), &end), expectedOk);
        ASSERT_EQ(v.type, VS::kTypeString);
        EXPECT_EQ(v.text->toU16String(), expected.toU16String());
        if (!expectedOk) continue;
        EXPECT_EQ(end, expectedEnd);

        // The same text as a member name, when it is one string whole.
        if (expectedEnd != text.c_str() + text.size()) continue;
        const std::u16string member = u"{" + text + u":1}";
        VS object;
        ASSERT_TRUE(object.fromJson(member.c_str()));
        std::int32_t slot = -1;
        EXPECT_EQ(object.data.array->findKeyStr(expected, slot), !expected.isEmpty());
    }
}

// Records read together share what they can behind the scenes (key objects, blocks); each must still behave
// as a value of its own when it is changed, copied, moved out or outlives the rest.
TEST(VariableStoreJson, ValuesReadTogetherStayApart) {
    VS v;
    ASSERT_TRUE(v.fromJson(u"[{\"a\":1,\"b\":2},{\"a\":3,\"b\":4},{\"b\":5,\"a\":6},[7]]"));
    VS copy, moved, name;
    copy = *v.getArrayElement(1);
    moved.moveFrom(*v.getArrayElement(2));
    setString(name, u"c");
    setInt(*v.getArrayElement(0)->getOrAddElement(name), 8);
    EXPECT_EQ(json(v), u"[{\"a\":1,\"b\":2,\"c\":8},{\"a\":3,\"b\":4},null,[7]]");

    v.setType(VS::kTypeNone);
    EXPECT_EQ(json(copy), u"{\"a\":3,\"b\":4}");
    EXPECT_EQ(json(moved), u"{\"b\":5,\"a\":6}");
    setInt(*copy.getOrAddElement(name), 9);
    EXPECT_EQ(json(copy), u"{\"a\":3,\"b\":4,\"c\":9}");
    std::int32_t slot = -1;
    ASSERT_TRUE(moved.data.array->findKey(u"a", 0, slot));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(moved.findElement(name), nullptr);
}

// Whichever allocation fails, the read either ends with the whole value or raises EOutOfMemoryError, and
// leaves a value that can still be written and freed.
TEST(VariableStoreJson, ReadingSurvivesFailedAllocations) {
    const std::u16string text = u"[{\"a\":\"x\",\"b\":[1,2.5,{\"c\":null}]},{\"a\":\"y\",\"d\":true},\"s\\n\",[]]";
    VS whole;
    ASSERT_TRUE(whole.fromJson(text.c_str()));
    const std::u16string expected = json(whole);
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        VS v;
        bool ok = false;
        try {
            const KXAllocFailure failure(n);
            ok = v.fromJson(text.c_str());
        } catch (const Exception&) {
            json(v);
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(json(v), expected);
        break;
    }
}

TEST(VariableStoreJson, EmptyMemberNameIsDropped) {
    VS v;
    ASSERT_TRUE(v.fromJson(u"{\"\":[1,{\"x\":2}],\"b\":3,\"\":4}"));
    EXPECT_EQ(json(v), u"{\"b\":3}");
    EXPECT_EQ(v.data.array->nextIndex, 1);
    EXPECT_FALSE(v.fromJson(u"{\"\":[1,}"));   // its value is still read, and its errors count
}

TEST(VariableStoreJson, NestingIsLimited) {
    auto nested = [](int depth) { return std::u16string(depth, u'[') + std::u16string(depth, u']'); };
    VS v;
    EXPECT_TRUE(v.fromJson(nested(VS::kMaxJsonDepth).c_str()));
    EXPECT_FALSE(v.fromJson(nested(VS::kMaxJsonDepth + 1).c_str()));
    EXPECT_FALSE(v.fromJson(std::u16string(1'000'000, u'[').c_str()));
    auto members = [](int depth, const char16_t* name) {
        std::u16string text;
        for (int i = 0; i < depth; ++i) text += u"{\"" + std::u16string(name) + u"\":";
        return text + u"1" + std::u16string(depth, u'}');
    };
    EXPECT_TRUE(v.fromJson(members(VS::kMaxJsonDepth, u"a").c_str()));
    EXPECT_FALSE(v.fromJson(members(VS::kMaxJsonDepth + 1, u"a").c_str()));
    // Members without a name are read all the same, and nest like any other.
    EXPECT_TRUE(v.fromJson(members(VS::kMaxJsonDepth, u"").c_str()));
    EXPECT_FALSE(v.fromJson(members(VS::kMaxJsonDepth + 1, u"").c_str()));
}

TEST(VariableStoreJson, OwnTextAsInputOrOutput) {
    VS v;
    setString(v, u"  \"inner\" tail");
    const char16_t* end = nullptr;
    ASSERT_TRUE(v.fromJson(v.text->c_str(), &end));
    EXPECT_EQ(v.text->toU16String(), u"inner");
    EXPECT_NE(end, nullptr);

    setString(v, u"a\"b");
    v.toJson(*v.text, /*append=*/false);
    EXPECT_EQ(v.text->toU16String(), u"\"a\\\"b\"");
    v.toJson(*v.text, /*append=*/true);
    EXPECT_EQ(v.text->toU16String(), u"\"a\\\"b\"\"\\\"a\\\\\\\"b\\\"\"");
}

}  // namespace
