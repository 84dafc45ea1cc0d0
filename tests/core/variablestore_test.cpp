// variablestore_test.cpp - tests of the typed value: conversions, copies, arrays, keys, sets and text forms.
#include "core/variablestore.h"

#include "core/errorstorew.h"
#include "core/exception.h"
#include "core/kxalloc.h"
#include "core/kxprogramstore.h"
#include "tests/testsupport/valuetest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using VS = VariableStore;

std::u16string textOf(const VS& v) { return v.text ? v.text->toU16String() : u"<none>"; }
std::u16string debugText(const VS& v) {
    StrStoreW out;
    VS::appendValueDebugText(out, v);
    return out.toU16String();
}
// An array of the given strings in slots 0, 1, 2 ...
void makeStrings(VS& v, std::initializer_list<const char16_t*> items) {
    // The type must be set first, because the loop reads data.array. Storing an element raises
    // nextIndex, so for {a, b} the first pass reads 0 and fills slot 0, and the second reads 1 and
    // fills slot 1.
    v.setType(VS::kTypeArray);
    for (const char16_t* s : items) setString(*v.getArrayElement(v.data.array->nextIndex), s);
}

TEST(VariableStore, ReadingAsInteger) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::uint8_t type;
        const char16_t* text;
        double d;
        std::int32_t expected;
    };
    // Text is read past leading blanks and an optional sign up to the first character that is no
    // digit, then held to the 32-bit range. Doubles behave differently: they lose their fraction
    // towards zero, are clamped to 64 bits and then cut to the low 32. So 2147483648.0, which is
    // 2^31, comes out as the smallest int, while the text 99999999999 stops at the largest. Arrays
    // and locations read as 0.
    const Case kCases[] = {
        {VS::kTypeString, u" 42abc", 0, 42},
        {VS::kTypeString, u"letters", 0, 0},
        {VS::kTypeString, u"99999999999", 0, 2147483647},
        {VS::kTypeString, u"\t-99999999999", 0, -2147483647 - 1},
        {VS::kTypeString, u"+17", 0, 17},
        {VS::kTypeDouble, nullptr, -2.9, -2},
        {VS::kTypeDouble, nullptr, 4294967301.0, 5},          // low 32 bits of 2^32 + 5
        {VS::kTypeDouble, nullptr, 2147483648.0, -2147483647 - 1},
        {VS::kTypeDouble, nullptr, nan, 0},
        {VS::kTypeDouble, nullptr, inf, -1},                   // clamped to INT64_MAX, low bits all ones
        {VS::kTypeDouble, nullptr, 1e300, -1},
        {VS::kTypeDouble, nullptr, -inf, 0},                   // clamped to INT64_MIN, low bits zero
        {VS::kTypeArray, nullptr, 0, 0},
        {VS::kTypeLocation, nullptr, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = kCases[i];
        VS v;
        if (c.type == VS::kTypeString) setString(v, c.text);
        else if (c.type == VS::kTypeDouble) setDouble(v, c.d);
        else v.setType(c.type);
        // getIntValue must come before convertToInt, since the conversion replaces the type. Both
        // have to give the same number, so one expected column serves for the two.
        EXPECT_EQ(v.getIntValue(), c.expected);
        v.convertToInt();
        EXPECT_EQ(v.type, VS::kTypeInt);
        EXPECT_EQ(v.data.i, c.expected);
    }
}

TEST(VariableStore, ReadingAsDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char16_t* text;
        double expected;
    };
    // The longest valid number at the start counts. An exponent without digits is dropped, so 1e
    // and 1e+ read as 1. Too large a number becomes infinity and too small a one becomes 0. Unlike
    // strtod, the word inf is no number here, and 0x10 stops at the x and gives 0.
    const Case kCases[] = {
        {u"2.5e3", 2500.0}, {u" -1.5x", -1.5}, {u".5", 0.5},  {u"1e", 1.0},   {u"1e+", 1.0},
        {u"abc", 0.0},      {u"-", 0.0},       {u"1e400", inf}, {u"1e-400", 0.0}, {u"inf", 0.0},
        {u"0x10", 0.0},     {u"12.5.3", 12.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        VS v;
        setString(v, c.text);
        v.convertToDouble();
        EXPECT_EQ(v.type, VS::kTypeDouble);
        EXPECT_EQ(v.data.d, c.expected);
    }
    VS seven;
    setInt(seven, 7);
    seven.convertToDouble();
    EXPECT_EQ(seven.data.d, 7.0);
}

// Decimal texts are converted by a faster routine than the C library's; on random numbers (long mantissas,
// exponents beyond the double range, subnormals) the result must be the C library's, bit for bit.
TEST(VariableStore, ReadingAsDoubleRoundsAsTheCLibrary) {
    // strtod_l takes the locale as an argument, so the expected value uses a point as the decimal
    // sign whatever locale the process runs under.
    const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(cLocale, static_cast<locale_t>(nullptr));
    // The fixed seed gives the same 5000 numbers on each run, so a failure can be repeated.
    std::mt19937 random(11);
    // A count of 0 gives an empty string. Numbers without integer digits, without fraction digits
    // or with no digits at all therefore turn up too, and they must match strtod_l like the rest.
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
        return d;
    };
    for (int round = 0; round < 5000; ++round) {
        std::string number = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
        // One round in ten may have up to 89 integer digits, far more than a double can hold,
        // which puts the rounding of long mantissas to the test. The other rounds have at most 19.
        number += digits(static_cast<int>(random() % (round % 10 == 0 ? 90 : 20)));
        if (random() % 2) number += "." + digits(static_cast<int>(random() % 25));
        if (random() % 2) {
            number += random() % 2 ? "e" : "E";
            if (random() % 2) number += random() % 2 ? "-" : "+";
            // Exponents run from 0 to 699 with either sign, so they pass both ends of the double
            // range, near 1e308 and 1e-324.
            number += std::to_string(random() % 700);
        }
        SCOPED_TRACE(number);
        const double expected = strtod_l(number.c_str(), nullptr, cLocale);
        VS v;
        setString(v, std::u16string(number.begin(), number.end()).c_str());
        const double got = v.getDoubleValue();
        // The bytes are compared rather than the values, because == would take -0.0 and 0.0 for
        // the same result.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " " << expected;
    }
    freelocale(cLocale);
}

TEST(VariableStore, TextForms) {
    VS v;
    setInt(v, -5);
    EXPECT_EQ(v.getNumberString()->toU16String(), u"-5");
    EXPECT_EQ(v.type, VS::kTypeInt);   // the text is only a cache
    v.convertToString();
    EXPECT_EQ(v.type, VS::kTypeString);
    EXPECT_EQ(textOf(v), u"-5");

    // A double is written in fixed-point form with six decimals, so 1.5 becomes 1.500000. The
    // display forms tested in DisplayForms round to two decimals instead.
    setDouble(v, 1.5);
    EXPECT_EQ(v.getString().toU16String(), u"1.500000");
    setDouble(v, 1e20);   // long fixed-point texts are kept whole
    EXPECT_EQ(v.getString().toU16String(), u"100000000000000000000.000000");
    EXPECT_EQ(v.type, VS::kTypeDouble);

    makeStrings(v, {u"a"});
    // An array has no number text, and the null result says so. Converting it to a string still
    // succeeds, but gives an empty text and drops the elements.
    EXPECT_EQ(v.getNumberString(), nullptr);
    v.convertToString();
    EXPECT_EQ(v.type, VS::kTypeString);
    EXPECT_EQ(textOf(v), u"");

    // A type change keeps the old text until a text form is asked for.
    setString(v, u"old");
    setInt(v, 3);
    EXPECT_EQ(textOf(v), u"old");
    EXPECT_EQ(v.getString().toU16String(), u"3");
}

// What counts as empty depends on the type. A string is empty by its length alone, so the text 0
// is not empty although the integer 0 is. An array is empty while it has no slots.
TEST(VariableStore, IsEmpty) {
    VS v;
    EXPECT_TRUE(v.isEmpty());
    setString(v, u"");
    EXPECT_TRUE(v.isEmpty());
    setString(v, u"0");
    EXPECT_FALSE(v.isEmpty());
    setInt(v, 0);
    EXPECT_TRUE(v.isEmpty());
    setDouble(v, 0.0);
    EXPECT_TRUE(v.isEmpty());
    setDouble(v, -0.5);
    EXPECT_FALSE(v.isEmpty());
    v.setType(VS::kTypeArray);
    EXPECT_TRUE(v.isEmpty());
    // Asking for the element is enough to make slot 0. The array then counts as filled, even
    // though the new element has no type yet.
    v.getArrayElement(0);
    EXPECT_FALSE(v.isEmpty());
    for (std::uint8_t t : {VS::kTypeLocation, VS::kTypeSetCase, VS::kTypeProgram, VS::kTypeNodePtr}) {
        v.setType(t);
        EXPECT_FALSE(v.isEmpty()) << int(t);
    }
}

TEST(VariableStore, IsEqualBySameType) {
    VS a, b;
    EXPECT_TRUE(a.isEqual(b));
    setString(a, u"abc");
    setString(b, u"abc");
    EXPECT_TRUE(a.isEqual(b));
    setString(b, u"abC");
    EXPECT_FALSE(a.isEqual(b));
    // Doubles are compared by value and not by their bits: a NaN equals nothing, not even another
    // NaN, while 0.0 and -0.0 are equal.
    setDouble(a, std::nan(""));
    setDouble(b, std::nan(""));
    EXPECT_FALSE(a.isEqual(b));
    setDouble(a, 0.0);
    setDouble(b, -0.0);
    EXPECT_TRUE(a.isEqual(b));

    // Node pointers that differ only above the low 32 bits are different pointers.
    int x = 0;
    a.setType(VS::kTypeNodePtr);
    b.setType(VS::kTypeNodePtr);
    a.data.nodePtr = &x;
    // Flipping bit 40 gives an address whose low 32 bits are those of &x, so a comparison cut to
    // 32 bits would wrongly call the two equal. The made-up pointer is only compared and must
    // never be followed.
    b.data.nodePtr = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&x) ^ (std::uintptr_t{1} << 40));
    EXPECT_FALSE(a.isEqual(b));
    b.data.nodePtr = &x;
    EXPECT_TRUE(a.isEqual(b));

    a.setType(VS::kTypeLocation);
    b.setType(VS::kTypeLocation);
    // Locations are compared by content: two fresh ones are equal although each value has its own,
    // and changing one column is enough to part them.
    EXPECT_TRUE(a.isEqual(b));
    b.data.location->column = 4;
    EXPECT_FALSE(a.isEqual(b));

    a.setType(VS::kTypeArray);
    // Arrays are never looked into for equality. Even the same object compared with itself gives
    // false, so callers cannot use isEqual to recognise an array.
    EXPECT_FALSE(a.isEqual(a));
}

TEST(VariableStore, Divide) {
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The type decides which field load reads: number for an int or a double, text for a string.
    // The other field is only a filler.
    struct Operand {
        std::uint8_t type;
        double number;
        const char16_t* text;
    };
    auto load = [](VS& v, const Operand& o) {
        if (o.type == VS::kTypeInt) setInt(v, static_cast<std::int32_t>(o.number));
        else if (o.type == VS::kTypeDouble) setDouble(v, o.number);
        else setString(v, o.text);
    };
    struct Case {
        Operand dividend, divisor;
        std::uint8_t type;
        double result;
        int error;
    };
    // A double on either side makes the division a double one, so 7 / 2.0 is 3.5. Otherwise both
    // sides are read as integers and the quotient is cut towards zero, so -7 / 2 is -3, and the
    // texts 7.9 and 2.5 give 7 / 2 = 3. The two kinds of division report a zero divisor under
    // different ids, and the text x is such a divisor because it reads as 0. The smallest int
    // divided by -1 has no 32-bit quotient and stays as it is.
    const Case kCases[] = {
        {{VS::kTypeInt, 7, nullptr}, {VS::kTypeInt, 2, nullptr}, VS::kTypeInt, 3, 0},
        {{VS::kTypeInt, -7, nullptr}, {VS::kTypeInt, 2, nullptr}, VS::kTypeInt, -3, 0},
        {{VS::kTypeInt, 7, nullptr}, {VS::kTypeDouble, 2, nullptr}, VS::kTypeDouble, 3.5, 0},
        {{VS::kTypeInt, 7, nullptr}, {VS::kTypeString, 0, u"2"}, VS::kTypeInt, 3, 0},
        {{VS::kTypeString, 0, u"7.9"}, {VS::kTypeString, 0, u"2.5"}, VS::kTypeInt, 3, 0},   // both read as ints
        {{VS::kTypeInt, 7, nullptr}, {VS::kTypeInt, 0, nullptr}, VS::kTypeInt, 7, 2012051803},
        {{VS::kTypeInt, 7, nullptr}, {VS::kTypeString, 0, u"x"}, VS::kTypeInt, 7, 2012051803},
        {{VS::kTypeDouble, 1, nullptr}, {VS::kTypeInt, 0, nullptr}, VS::kTypeDouble, 1, 2013020400},
        {{VS::kTypeDouble, 1, nullptr}, {VS::kTypeDouble, -0.0, nullptr}, VS::kTypeDouble, 1, 2013020400},
        {{VS::kTypeInt, kMin, nullptr}, {VS::kTypeInt, -1, nullptr}, VS::kTypeInt, kMin, 0},   // would trap
        {{VS::kTypeInt, kMin, nullptr}, {VS::kTypeInt, 1, nullptr}, VS::kTypeInt, kMin, 0},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = kCases[i];
        VS a, b;
        load(a, c.dividend);
        load(b, c.divisor);
        // The type is noted before the division, since a failed one must leave the dividend as it
        // was.
        const std::uint8_t before = a.type;
        ErrorStoreW errors;
        a.divide(b, &errors);
        EXPECT_EQ(errors.id, c.error);
        if (c.error) {
            EXPECT_EQ(errors.getErrorText().toU16String(), std::u16string(u"") +
                                                               (c.error == 2012051803 ? u"2012051803" : u"2013020400") +
                                                               u": division by 0 (zero)");
            EXPECT_EQ(a.type, before);   // unchanged
            continue;
        }
        // This check ends the test on a wrong type, because the lines after it read the data field
        // that belongs to the expected type.
        ASSERT_EQ(a.type, c.type);
        if (c.type == VS::kTypeInt) EXPECT_EQ(a.data.i, static_cast<std::int32_t>(c.result));
        else EXPECT_EQ(a.data.d, c.result);
    }
    VS a, zero;
    setInt(a, 7);
    setInt(zero, 0);
    // The error holder is optional. With a null one the zero divisor still leaves the dividend
    // alone, but nothing tells the caller.
    a.divide(zero, nullptr);   // silently without a holder
    EXPECT_EQ(a.data.i, 7);
}

TEST(VariableStore, AssignmentCopiesDeeply) {
    VS source;
    source.setType(VS::kTypeArray);
    // The key k takes slot 0 of the empty array. Storing at slot 3 then raises nextIndex to 4 and
    // leaves slots 1 and 2 without values, which is why the debug text shows two gaps.
    const std::int32_t k = source.data.array->getKeyIndex(u"k");
    setString(*source.getArrayElement(k), u"keyed");
    makeStrings(*source.getArrayElement(3), {u"inner"});

    VS copy;
    // The target starts as an integer, so the assignment also has to change its type.
    setInt(copy, 9);
    copy = source;
    ASSERT_EQ(copy.type, VS::kTypeArray);
    EXPECT_EQ(copy.data.array->nextIndex, 4);
    std::int32_t slot = -1;
    ASSERT_TRUE(copy.data.array->findKey(u"k", 0, slot));
    EXPECT_EQ(slot, k);
    // One change is made at the top level and one in the nested array. If the copy shared either
    // level with its source, the source's debug text below would change as well.
    setString(*copy.getArrayElement(k), u"changed");
    setString(*copy.getArrayElement(3)->getArrayElement(0), u"changed");
    EXPECT_EQ(debugText(source), u"array(\"keyed\", , , array(\"inner\"))");
    EXPECT_EQ(debugText(copy), u"array(\"changed\", , , array(\"changed\"))");

    // Sets are copied string by string: the copy survives its source.
    auto set = std::make_unique<VS>();
    set->setType(VS::kTypeSetNoCase);
    // The set holds pointers to strings and not the strings themselves. A copy that took over only
    // the pointers would be left with freed strings once the source is destroyed.
    set->data.setNoCase->insert(new StrStoreW(u"Alpha"));
    VS setCopy;
    setCopy = *set;
    set.reset();
    EXPECT_TRUE(setCopy.setContains(u"ALPHA"));
    VS sameType;
    sameType.setType(VS::kTypeSetNoCase);
    sameType.data.setNoCase->insert(new StrStoreW(u"other"));
    // Source and target already have the same set type here. The old members must still go:
    // assigning replaces the content and does not merge it.
    sameType = setCopy;
    EXPECT_TRUE(sameType.setContains(u"alpha"));
    EXPECT_FALSE(sameType.setContains(u"other"));

    // Type 0 keeps its text; a string copies into the existing text.
    VS none, str;
    setString(str, u"before");
    str = none;
    EXPECT_EQ(str.type, VS::kTypeNone);
    EXPECT_EQ(textOf(str), u"before");
}

TEST(VariableStore, AssignmentFromOwnElement) {
    VS v;
    makeStrings(v, {u"first", u"second"});
    v = *v.getArrayElement(1);   // the old array, which holds the source, goes only after the copy
    EXPECT_EQ(v.type, VS::kTypeString);
    EXPECT_EQ(textOf(v), u"second");

    VS nested;
    // Asking an untyped value for an element turns it into an array, so nested becomes an array
    // whose slot 0 holds another array.
    makeStrings(*nested.getArrayElement(0), {u"x"});
    nested = *nested.getArrayElement(0);
    EXPECT_EQ(debugText(nested), u"array(\"x\")");

    VS moved;
    makeStrings(*moved.getArrayElement(0), {u"y"});
    // The source lives inside the array that the move replaces. Its payload has to be taken out
    // before that array is freed, or it would be freed along with it.
    moved.moveFrom(*moved.getArrayElement(0));
    EXPECT_EQ(debugText(moved), u"array(\"y\")");
}

// An array nested far deeper than the machine stack could recurse (a few thousand levels under the
// sanitizers) is copied, trimmed, written and freed all the same. Slot 0 holds a chain of arrays by slot, slot
// 1 one of arrays by key, so the object form nests too.
TEST(VariableStore, DeeplyNestedArraysNeedNoStack) {
    constexpr int kDepth = 30000;
    VS zero, key;
    setInt(zero, 0);
    setString(key, u"k");
    // The root is on the heap so that the test can free it early, at reset, and then read the copy
    // on its own.
    auto root = std::make_unique<VS>();
    VS* level = root.get();
    // Each step makes the current value an array and goes down to its new element. The first step
    // is from the root to its slot 0, so the value in that slot holds kDepth - 1 nested arrays,
    // one fewer than the value in slot 1, which is fetched before its loop begins.
    for (int i = 0; i < kDepth; ++i) level = level->getOrAddElement(zero);
    setString(*level, u" x ");
    level = root->getArrayElement(1);
    for (int i = 0; i < kDepth; ++i) level = level->getOrAddElement(key);
    setInt(*level, 7);

    VS copy;
    copy = *root;
    // Only the root is trimmed, after the copy was made. The root's innermost text becomes x while
    // the copy keeps its blanks, as the debug text further down expects.
    root->trimArrayStrings(VS::kTrimWhiteSpace);
    const VS* found = root.get();
    // The walk is a loop for the same reason as the code under test: recursion at this depth could
    // run out of stack. It stops at a null, so a broken chain fails the next check and is not
    // followed.
    for (int i = 0; i < kDepth && found; ++i) found = found->findElement(zero);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(textOf(*found), u"x");
    root.reset();   // the copy does not depend on what it was copied from

    StrStoreW json;
    copy.getArrayElement(1)->toJson(json, /*append=*/false);
    std::u16string expected;
    for (int i = 0; i < kDepth; ++i) expected += u"{\"k\":";
    expected += u"7" + std::u16string(kDepth, u'}');
    // The texts are compared as one truth value, so a failure does not print them. This one has
    // 30000 * 5 + 1 + 30000 = 180001 characters.
    EXPECT_TRUE(json.view() == expected);

    StrStoreW debug;
    VS::appendValueDebugText(debug, *copy.getArrayElement(0));
    expected.clear();
    // Counting starts at 1 because the value in slot 0 is itself the first of only kDepth - 1
    // arrays.
    for (int i = 1; i < kDepth; ++i) expected += u"array(";
    expected += u"\" x \"" + std::u16string(kDepth - 1, u')');
    EXPECT_TRUE(debug.view() == expected);
}

TEST(VariableStore, MoveFrom) {
    VS source, target;
    setInt(source, 12);
    target.moveFrom(source);
    EXPECT_EQ(target.type, VS::kTypeInt);
    EXPECT_EQ(target.data.i, 12);
    EXPECT_EQ(source.type, VS::kTypeInt);   // numbers are copied
    EXPECT_EQ(source.data.i, 12);

    setString(source, u"text");
    // The address is kept to show that the text object itself changes hands. A copy would have the
    // same characters at another address.
    const StrStoreW* handed = source.text.get();
    target.moveFrom(source);
    EXPECT_EQ(target.type, VS::kTypeString);
    EXPECT_EQ(target.text.get(), handed);
    // Once its text or array is handed over, the source has no type, so the payload has one owner
    // and is not freed twice.
    EXPECT_EQ(source.type, VS::kTypeNone);
    EXPECT_EQ(source.text, nullptr);

    makeStrings(source, {u"a"});
    VS::ArrayData* payload = source.data.array;
    target.moveFrom(source);
    EXPECT_EQ(target.type, VS::kTypeArray);
    EXPECT_EQ(target.data.array, payload);
    EXPECT_EQ(source.type, VS::kTypeNone);
}

TEST(VariableStore, UnknownTypeCodes) {
    VS odd, target;
    // setType accepts a code it does not know, so the mistake shows only when the value is copied
    // or moved. The copy's message names the code, while the move's does not.
    odd.setType(50);
    try {
        target = odd;
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"VariableStore::operator=(): not updated for new type 50?");
    }
    try {
        target.moveFrom(odd);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"VariableStore::moveFrom(): not updated for new type?");
    }
    odd.setType(150);
    EXPECT_THROW(odd.destruct_DATATYPE_100(), Exception);
    // The type field is reset by hand, without setType, so that the value does not enter its
    // destructor with the code 150.
    odd.type = VS::kTypeNone;
}

TEST(VariableStore, ProgramHandleIsShared) {
    VS a;
    a.newProgramStore();
    ASSERT_EQ(a.type, VS::kTypeProgram);
    // The weak pointer watches the program store without being an owner, so the counts below are
    // those of the values alone: 2 while b lives, 1 after its scope ends, and none once a becomes
    // an integer.
    const std::weak_ptr<const KXProgramStore> watch = *a.data.program;
    EXPECT_EQ((*a.data.program)->ownership, KXProgramStore::kOwnsErrors);
    {
        VS b;
        b = a;
        EXPECT_EQ(b.data.program->get(), a.data.program->get());
        EXPECT_EQ(watch.use_count(), 2);
    }
    EXPECT_EQ(watch.use_count(), 1);
    setInt(a, 1);
    EXPECT_TRUE(watch.expired());
}

TEST(VariableStore, ArrayElementsBySlot) {
    VS v;
    setString(v, u"was text");
    VS* five = v.getArrayElement(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(v.type, VS::kTypeArray);
    EXPECT_EQ(v.data.array->nextIndex, 6);
    // Slots skipped on the way to 5 hold null pointers and not untyped values. Code that walks the
    // slots has to expect null.
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(v.data.array->values->getPointer(i), nullptr);
    EXPECT_EQ(v.getArrayElement(5), five);
    setString(*five, u"x");
    EXPECT_EQ(debugText(v), u"array(, , , , , \"x\")");
    v.getArrayElement(2);
    EXPECT_EQ(v.data.array->nextIndex, 6);   // never lowered
    EXPECT_EQ(v.getArrayElement(-1), nullptr);
    // A slot at the largest int would need a nextIndex one higher, which does not fit in 32 signed
    // bits, so it is refused with null, like a negative slot.
    EXPECT_EQ(v.getArrayElement(std::numeric_limits<std::int32_t>::max()), nullptr);
}

TEST(VariableStore, AllocationFailures) {
    VS v;
    makeStrings(v, {u"a"});
    {
        KXAllocFailure fail(1);
        // Growing the array fails before anything is changed: the count and the stored text are
        // checked after the braces, where allocations work again.
        EXPECT_THROW(v.getArrayElement(100000), Exception);
    }
    EXPECT_EQ(v.data.array->nextIndex, 1);
    EXPECT_EQ(debugText(v), u"array(\"a\")");

    // Both strings are made before the failure is set up, so the allocation that fails belongs to
    // the split. Unlike the failed growth above, this one costs the value its old array.
    StrStoreW text(u"p,q,r"), comma(u",");
    {
        KXAllocFailure fail(3);
        EXPECT_THROW(v.splitToArray(text, comma), EOutOfMemoryError);
    }
    EXPECT_EQ(v.type, VS::kTypeNone);   // reset before the pieces are made
}

TEST(VariableStore, Keys) {
    VS v;
    v.setType(VS::kTypeArray);
    VS::ArrayData& a = *v.data.array;
    v.getArrayElement(1);
    // Keys and plain slots share one numbering. With slot 1 in use nextIndex is 2, so a gets slot
    // 2 and A, a different key, gets slot 3. Asking for a again returns 2 and adds nothing.
    const std::int32_t first = a.getKeyIndex(u"a");
    EXPECT_EQ(first, 2);   // the next slot, after the slots already stored
    EXPECT_EQ(a.getKeyIndex(u"a"), first);
    EXPECT_EQ(a.getKeyIndex(u"A"), 3);
    EXPECT_EQ(a.getKeyIndex(u"ab", 1), first);   // the given length cuts the text
    EXPECT_EQ(a.nextIndex, 4);
    EXPECT_EQ(a.keys->inarray, 2u);
    EXPECT_EQ((*a.keys)[1]->values[0], 3);
    // A new key has its value at once, still without a type, so the caller can store into the slot
    // directly.
    ASSERT_NE(a.values->getPointer(3), nullptr);
    EXPECT_EQ(a.values->getPointer(3)->type, VS::kTypeNone);

    std::int32_t slot = -1;
    EXPECT_TRUE(a.findKeyStr(StrStoreW(u"A"), slot));
    EXPECT_EQ(slot, 3);
    EXPECT_FALSE(a.findKey(u"b", 0, slot));
    // Looking up a null key only finds nothing, whereas getKeyIndex throws on one, since it would
    // have to create it.
    EXPECT_FALSE(a.findKey(nullptr, 0, slot));
    VS::ArrayData plain;
    EXPECT_FALSE(plain.findKey(u"a", 0, slot));
    EXPECT_EQ(plain.getKeyIndexStr(StrStoreW(u"")), 0);   // an empty key is a key like any other
    try {
        a.getKeyIndex(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2012052500");
    }
}

TEST(VariableStore, FindInArray) {
    VS v;
    // The slots end up as 0 Apple, 1 the text 3.000000, 2 missing, 3 the integer, 4 the double, 5
    // an empty array and 6 the text 3.
    makeStrings(v, {u"Apple", u"3.000000"});
    setInt(*v.getArrayElement(3), 3);
    setDouble(*v.getArrayElement(4), 3.0);
    v.getArrayElement(5)->setType(VS::kTypeArray);
    setString(*v.getArrayElement(6), u"3");
    struct Case {
        const char16_t* text;
        std::uint32_t start;
        bool caseSensitive;
        std::int32_t expected;
    };
    // Elements are compared by their whole text form, so 3 skips slot 1 and finds the integer in
    // slot 3, and 3.000000 from slot 2 on finds the double in slot 4. The empty text matches
    // neither the missing slot nor the nested array. A start at or past the end finds nothing.
    const Case kCases[] = {
        {u"3", 0, true, 3},        {u"3.000000", 0, true, 1}, {u"3.000000", 2, true, 4}, {u"3", 4, true, 6},
        {u"apple", 0, true, -1},   {u"apple", 0, false, 0},   {u"Appl", 0, false, -1},   {u"3", 7, true, -1},
        {u"3", 1000, true, -1},    {u"", 0, true, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)) + " from " + std::to_string(c.start));
        EXPECT_EQ(v.findInArray(c.text, c.start, c.caseSensitive), c.expected);
        EXPECT_EQ(v.findStrInArray(StrStoreW(c.text), c.start, c.caseSensitive), c.expected);
    }
    EXPECT_EQ(v.findInArray(nullptr, 0, true), -1);
    VS empty, notArray;
    empty.setType(VS::kTypeArray);
    setString(notArray, u"3");
    EXPECT_EQ(empty.findInArray(u"3", 0, true), -1);
    EXPECT_EQ(notArray.findInArray(u"3", 0, true), -1);
}

TEST(VariableStore, TrimArrayStrings) {
    VS v;
    makeStrings(v, {u" \u00A0a \t", u"\u00A0b\n"});
    makeStrings(*v.getArrayElement(2), {u"  c  "});
    VS copy;
    // The copy is taken before the first trim, so both modes start from the same texts. They
    // differ in the no-break space, which kTrimHtmlSpace leaves in place and kTrimWhiteSpace
    // removes. Both go down into nested arrays.
    copy = v;
    v.trimArrayStrings(VS::kTrimHtmlSpace);
    EXPECT_EQ(debugText(v), u"array(\"\u00A0a\", \"\u00A0b\", array(\"c\"))");
    copy.trimArrayStrings(VS::kTrimWhiteSpace);
    EXPECT_EQ(debugText(copy), u"array(\"a\", \"b\", array(\"c\"))");
    copy.trimArrayStrings(3);   // other modes do nothing
}

TEST(VariableStore, SplitToArray) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        const char16_t* expected;
    };
    // There is one piece more than there are separators, so a trailing separator gives an empty
    // last piece and an empty text gives one empty piece. A longer separator must match whole,
    // which leaves the single colon in b:c. An empty separator gives an array with no pieces at
    // all.
    const Case kCases[] = {
        {u"a,,b", u",", u"array(\"a\", \"\", \"b\")"},
        {u"a,", u",", u"array(\"a\", \"\")"},
        {u"", u",", u"array(\"\")"},
        {u"abc", u",", u"array(\"abc\")"},
        {u"a::b:c::", u"::", u"array(\"a\", \"b:c\", \"\")"},
        {u"a,b", u"", u"array()"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        VS v;
        setInt(v, 4);
        v.splitToArray(StrStoreW(c.text), StrStoreW(c.separator));
        EXPECT_EQ(debugText(v), c.expected);
    }
    VS v;   // the text may be an element of the array being replaced
    makeStrings(v, {u"x;y"});
    v.splitToArray(*v.getArrayElement(0)->text, StrStoreW(u";"));
    EXPECT_EQ(debugText(v), u"array(\"x\", \"y\")");
}

TEST(VariableStore, ArrayListText) {
    struct Case {
        std::initializer_list<const char16_t*> items;
        std::uint8_t flags;
        const char16_t* expected;
    };
    // Two items are joined by the word alone, and from three on a comma stands before it as well.
    // When both words are asked for, kListAnd wins. A skipped first item is not counted: three
    // strings with the first skipped are joined like two.
    const Case kCases[] = {
        {{u"a", u"b", u"c"}, 0, u"\"a\", \"b\", \"c\""},
        {{u"a", u"b", u"c"}, VS::kListAnd, u"\"a\", \"b\", and \"c\""},
        {{u"a", u"b"}, VS::kListOr, u"\"a\" or \"b\""},
        {{u"a", u"b"}, VS::kListOr | VS::kListAnd | VS::kListNoQuotes, u"a and b"},
        {{u"a"}, VS::kListAnd, u"\"a\""},
        {{u"skip", u"a", u"b"}, VS::kListSkipFirst | VS::kListAnd | VS::kListNoQuotes, u"a and b"},
        {{u"skip", u"a"}, VS::kListSkipFirst | VS::kListAnd | VS::kListNoQuotes, u"a"},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        VS v;
        makeStrings(v, kCases[i].items);
        StrStoreW out(u"old");
        v.getArrayListText(out, kCases[i].flags);
        EXPECT_EQ(out.toU16String(), kCases[i].expected);
    }
    VS v;   // non-strings and missing slots are skipped, but counted
    makeStrings(v, {u"a"});
    // The array has four slots: a, an integer, a gap and d. Only the two strings are written, but
    // the count of four puts a comma before the word, where a list of two would have none.
    setInt(*v.getArrayElement(1), 5);
    setString(*v.getArrayElement(3), u"d");
    StrStoreW out(u"list: ");
    v.getArrayListText(out, VS::kListAnd | VS::kListAppend);
    EXPECT_EQ(out.toU16String(), u"list: \"a\", and \"d\"");
    VS notArray;
    // A value that is no array gives an empty list, and without kListAppend the old text of out is
    // cleared all the same.
    notArray.getArrayListText(out, 0);
    EXPECT_EQ(out.toU16String(), u"");
}

TEST(VariableStore, SetContains) {
    VS v;
    v.setType(VS::kTypeSetCase);
    v.data.setCase->insert(new StrStoreW(u"Beta"));
    v.data.setCase->insert(new StrStoreW(u"alpha"));
    EXPECT_TRUE(v.setContains(u"Beta"));
    EXPECT_FALSE(v.setContains(u"beta"));
    EXPECT_FALSE(v.setContains(nullptr));

    VS n;
    n.setType(VS::kTypeSetNoCase);
    EXPECT_TRUE(n.data.setNoCase->insert(new StrStoreW(u"\u00C9t\u00E9")).second);
    // A refused string does not pass to the set, so the unique_ptr keeps it and frees it.
    // Releasing it before the insert would leak it whenever the set already has an equal string.
    auto duplicate = std::make_unique<StrStoreW>(u"\u00E9T\u00C9");
    EXPECT_FALSE(n.data.setNoCase->insert(duplicate.get()).second);   // equal but for case: one string
    EXPECT_TRUE(n.setContains(u"\u00C9T\u00C9"));
    EXPECT_FALSE(n.setContains(u"\u00C9t"));

    VS array;
    makeStrings(array, {u"Beta"});
    EXPECT_FALSE(array.setContains(u"Beta"));
}

TEST(VariableStore, SetInsertAddsOnceUnderTheSetsComparison) {
    VS c;
    c.setType(VS::kTypeSetCase);
    EXPECT_TRUE(c.setInsert(u"Beta"));
    EXPECT_FALSE(c.setInsert(u"Beta"));
    EXPECT_TRUE(c.setInsert(u"beta"));
    EXPECT_TRUE(c.setInsert(u""));
    // The members are Beta, beta and the empty string, which is a member like any other.
    EXPECT_EQ(c.data.setCase->size(), 3u);

    VS n;
    n.setType(VS::kTypeSetNoCase);
    EXPECT_TRUE(n.setInsert(u"\u00C9t\u00E9"));
    EXPECT_FALSE(n.setInsert(u"\u00E9T\u00C9"));
    EXPECT_EQ(n.data.setNoCase->size(), 1u);
    EXPECT_TRUE(n.setContains(u"\u00C9T\u00C9"));

    VS array;
    makeStrings(array, {u"Beta"});
    // Only sets take strings. Unlike getOrAddElement, setInsert does not change the type of a
    // value that does not fit; it returns false and leaves the value alone.
    EXPECT_FALSE(array.setInsert(u"x"));
    EXPECT_EQ(array.data.array->nextIndex, 1);
    VS none;
    EXPECT_FALSE(none.setInsert(u"x"));
    EXPECT_EQ(none.type, VS::kTypeNone);

    // Out of memory: the set is as it was.
    {
        const KXAllocFailure failure(1);
        EXPECT_THROW(c.setInsert(u"new"), EOutOfMemoryError);
    }
    EXPECT_EQ(c.data.setCase->size(), 3u);
    EXPECT_FALSE(c.setContains(u"new"));
}

TEST(VariableStore, DisplayForms) {
    VS v;
    StrStoreW out;
    auto shown = [&] {
        // appendValueText adds to what is there, so the text is emptied before each use.
        out.setString(nullptr);
        v.appendValueText(out);
        return out.toU16String();
    };
    EXPECT_EQ(shown(), u"(undefined)");
    setString(v, u"it's");
    EXPECT_EQ(shown(), u"'it's'");
    setInt(v, -12);
    EXPECT_EQ(shown(), u"-12");
    setDouble(v, 2.346);
    EXPECT_EQ(shown(), u"2.35");
    // Both forms round doubles to two decimals, but they part on other types: a node pointer has a
    // display form and an empty debug text, and a location shows its line and column only in the
    // debug text.
    EXPECT_EQ(debugText(v), u"2.35");
    v.setType(VS::kTypeNodePtr);
    EXPECT_EQ(shown(), u"(nodeptr)");
    EXPECT_EQ(debugText(v), u"");
    v.setType(VS::kTypeArray);
    EXPECT_EQ(shown(), u"(array)");
    v.setType(VS::kTypeSetCase);
    EXPECT_EQ(shown(), u"(undefined)");
    v.setType(VS::kTypeLocation);
    EXPECT_EQ(shown(), u"(location)");
    v.data.location->line = 4;
    v.data.location->column = 17;
    EXPECT_EQ(debugText(v), u"4:17");

    makeStrings(v, {u"t\tq\"b\\n\n"});
    setDouble(*v.getArrayElement(1), 0.5);
    v.getArrayElement(2)->setType(VS::kTypeLocation);
    // The debug text escapes tabs, quotes, backslashes and line ends, unlike the display form,
    // which left the quote in it's as it was. A location that was never set has line and column
    // -1.
    EXPECT_EQ(debugText(v), u"array(\"t\\tq\\\"b\\\\n\\n\", 0.50, -1:-1)");
}

TEST(VariableStore, ElementsByIndexValue) {
    VS index;
    VS v;
    setString(v, u"dropped");
    setInt(index, 2);
    VS* two = v.getOrAddElement(index);   // a string becomes an array first
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(v.type, VS::kTypeArray);
    EXPECT_EQ(v.data.array->nextIndex, 3);
    EXPECT_EQ(v.getOrAddElement(index), two);
    EXPECT_EQ(v.findElement(index), two);
    setString(index, u"key");
    EXPECT_EQ(v.findElement(index), nullptr);   // finding makes nothing
    VS* keyed = v.getOrAddElement(index);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(v.data.array->nextIndex, 4);      // a new key takes the next slot
    EXPECT_EQ(v.findElement(index), keyed);
    setString(index, u"KEY");
    EXPECT_EQ(v.findElement(index), nullptr);   // keys are case-sensitive
    // Negative, too large and other index types select nothing and change nothing.
    setInt(index, -1);
    EXPECT_EQ(v.getOrAddElement(index), nullptr);
    EXPECT_EQ(v.findElement(index), nullptr);
    // The slots in use are 0 to 3, so 4 is the first one past the end. getOrAddElement would make
    // it, but finding must not.
    setInt(index, 4);
    EXPECT_EQ(v.findElement(index), nullptr);
    // A double is not taken as an index even when it is a whole number, so callers have to convert
    // it first.
    setDouble(index, 1.0);
    EXPECT_EQ(v.getOrAddElement(index), nullptr);
    EXPECT_EQ(v.data.array->nextIndex, 4);
    VS scalar;
    setInt(scalar, 5);
    setInt(index, 0);
    EXPECT_EQ(scalar.findElement(index), nullptr);
    EXPECT_EQ(scalar.type, VS::kTypeInt);
}

TEST(VariableStore, IncrementWrapsAndConvertsFirst) {
    struct IncCase {
        const char16_t* text;   // null: start as the integer below
        std::int32_t start;
        std::int32_t delta;
        std::int32_t result;
    };
    // The sum wraps at both ends of the 32-bit range and does not stop there. Text is read as an
    // integer first, so 41x with a leading blank gives 41 + 1 = 42, and the empty text counts as
    // 0.
    constexpr IncCase kCases[] = {
        {nullptr, 1, 1, 2},
        {nullptr, std::numeric_limits<std::int32_t>::max(), 1, std::numeric_limits<std::int32_t>::min()},
        {nullptr, std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max()},
        {u" 41x", 0, 1, 42},
        {u"", 0, -1, -1},
    };
    for (const IncCase& c : kCases) {
        VS v;
        if (c.text) setString(v, c.text);
        else setInt(v, c.start);
        EXPECT_EQ(v.incrementBy(c.delta), c.result);
        EXPECT_EQ(v.type, VS::kTypeInt);
        EXPECT_EQ(v.data.i, c.result);
    }
    VS none;
    EXPECT_EQ(none.incrementBy(1), 1);
    VS array;
    makeStrings(array, {u"a"});
    // An array counts as 0 and is replaced by the result, so its elements are lost. Only the
    // double below is refused, and it keeps its type.
    EXPECT_EQ(array.incrementBy(-1), -1);
    VS d;
    setDouble(d, 1.5);
    try {
        d.incrementBy(1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2012051701");
    }
    EXPECT_EQ(d.type, VS::kTypeDouble);
}

}  // namespace
