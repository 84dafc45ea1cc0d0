// strstoreexw_test.cpp - tests of the located string: locations, the line reader, copies and integer lists.
#include "core/strstoreexw.h"

#include "core/kxalloc.h"
#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The view need not end in a zero, so a temporary string supplies one, and the explicit length
// keeps zero characters inside the text. The temporary is gone after this statement, so the text
// has to be held by the string itself by then.
StrStoreExW located(std::u16string_view text, SpecificLocationW own) {
    StrStoreExW s;
    s.setStringAndStringLength(std::u16string(text).c_str(), static_cast<int>(text.size()));
    s.setLocation(own);
    return s;
}

// The result starts as 7, 7, 7, so a field that getLocation() leaves unwritten shows up in the
// comparison. The test without a location depends on this: it expects a default record, not the
// sevens.
SpecificLocationW lookup(StrStoreExW& s, int index, int mode = StrStoreExW::kLocationEntryExtent) {
    SpecificLocationW out{7, 7, 7};
    s.getLocation(out, index, mode);
    return out;
}

}  // namespace

// The three numbers of a location are extent, line and column. A lookup adds the distance from the
// entry it starts at to the column: with column 10 at the start, index 7 gives 17 and index 255
// gives 265, while line and extent stay as they are.
TEST(StrStoreExW, LocationAdvancesTheColumnFromTheNearestEntry) {
    StrStoreExW s = located(std::u16string(400, u'x'), {3, 5, 10});
    EXPECT_EQ(lookup(s, 0), (SpecificLocationW{3, 5, 10}));
    EXPECT_EQ(lookup(s, 7), (SpecificLocationW{3, 5, 17}));
    EXPECT_EQ(lookup(s, 255), (SpecificLocationW{3, 5, 265}));
    EXPECT_EQ(s.getCharLocation(255), nullptr) << "255 from the entry is near enough";

    // Further than 255 from its entry the result is recorded, and later lookups start from it.
    EXPECT_EQ(lookup(s, 300), (SpecificLocationW{3, 5, 310}));
    ASSERT_NE(s.getCharLocation(300), nullptr);
    EXPECT_EQ(s.getCharLocation(300)->column, 310);
    s.setLocation({3, 5, 1000});  // moving the own location no longer changes lookups at or past 300
    // The entry recorded at 300 holds column 310, so index 310 gives 310 + 10 = 320 and not 1000 +
    // 310.
    EXPECT_EQ(lookup(s, 310).column, 320);
    // Index 299 lies before that entry and still counts from the own location: 1000 + 299 = 1299.
    EXPECT_EQ(lookup(s, 299).column, 1299);

    // A column of -1 means unknown and must stay -1; adding the index would turn it into a
    // plausible but false 6.
    StrStoreExW unknownColumn = located(u"abcdefgh", {3, 5, -1});
    EXPECT_EQ(lookup(unknownColumn, 7), (SpecificLocationW{3, 5, -1}));
}

TEST(StrStoreExW, LocationIndexIsCheckedOnlyWhenThereIsALocation) {
    StrStoreExW s = located(u"abc", {1, 2, 3});
    EXPECT_EQ(lookup(s, 3).column, 6) << "the length itself is allowed";
    // The text has three characters, so 4 is the first index past the allowed end and -1 the first
    // one before the start.
    for (int bad : {4, -1}) {
        try {
            lookup(s, bad);
            // ADD_FAILURE() does not leave the test, so the second index is still tried when the
            // first raises nothing.
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(textOf(e.className()), u"Exception");
            EXPECT_EQ(e.message(), u"20110411116: Exception: 9806043: StrStoreExW::getLocation(): (index<0) || "
                                   u"(index>=getLength()), string is abc, index is " +
                                       std::u16string(bad == 4 ? u"4" : u"-1"));
        }
    }
    StrStoreExW plain;
    plain.setString(u"abc");
    EXPECT_EQ(lookup(plain, 1000), SpecificLocationW{}) << "no location at all: unset, no error";
}

// In this mode the extent is measured from the index to the end of the visible text on that line
// and replaces the stored 9. Four characters with two trailing spaces therefore give 2; the empty
// text has nothing to measure and keeps 9.
TEST(StrStoreExW, RestOfLineExtentStopsBeforeTrailingSpaceAndTheNextLine) {
    StrStoreExW twoLetters = located(u"ab  ", {9, 1, 1});
    EXPECT_EQ(lookup(twoLetters, 0, StrStoreExW::kLocationRestOfLine).extent, 2);
    StrStoreExW one = located(u"a", {9, 1, 1});
    EXPECT_EQ(lookup(one, 0, StrStoreExW::kLocationRestOfLine).extent, 1);
    StrStoreExW empty = located(u"", {9, 1, 1});
    EXPECT_EQ(lookup(empty, 0, StrStoreExW::kLocationRestOfLine).extent, 9);

    // "abc" on line 1, "def" on line 2 recorded at its first character.
    StrStoreExW lines = located(u"abc\ndef", {9, 1, 1});
    // Index 4 is the "d": three letters and the line feed come before it.
    lines.setCharLocation(4, {3, 2, 1});
    EXPECT_EQ(lookup(lines, 0, StrStoreExW::kLocationRestOfLine), (SpecificLocationW{3, 1, 1}));
    EXPECT_EQ(lookup(lines, 1, StrStoreExW::kLocationRestOfLine).extent, 2);
    EXPECT_EQ(lookup(lines, 4, StrStoreExW::kLocationRestOfLine), (SpecificLocationW{3, 2, 1}));
    // One past the recorded entry, the column moves from 1 to 2 and the remaining extent shrinks
    // from 3 to 2.
    EXPECT_EQ(lookup(lines, 5, StrStoreExW::kLocationRestOfLine), (SpecificLocationW{2, 2, 2}));
}

// Each call takes up reading where the last one stopped, at values[kReadPosition]. It returns 1
// with a line and 0 at the end, where it also empties the line, so a caller must not expect the
// last line to survive the final call.
TEST(StrStoreExW, GetNextLineReportsEachBreakKind) {
    StrStoreExW s;
    s.setString(u"a\r\nb\rc");
    StrStoreW line(u"old");
    std::uint32_t kind = 99;
    ASSERT_EQ(s.getNextLine(line, kind), 1);
    EXPECT_EQ(line.toU16String(), u"a");
    EXPECT_EQ(kind, StrStoreExW::kBreakCRLF);
    ASSERT_EQ(s.getNextLine(line, kind), 1);
    EXPECT_EQ(line.toU16String(), u"b");
    EXPECT_EQ(kind, StrStoreExW::kBreakCR);
    ASSERT_EQ(s.getNextLine(line, kind), 1);
    EXPECT_EQ(line.toU16String(), u"c");
    EXPECT_EQ(kind, StrStoreExW::kBreakCR) << "a last line without a break leaves the kind";
    EXPECT_EQ(s.getNextLine(line, kind), 0);
    EXPECT_TRUE(line.isEmpty());

    // LF CR is two breaks; a line that starts with a zero character is copied whole.
    const std::u16string zeros(u"\n\r\0x\n", 5);
    // The length is given because the text holds a zero character, which would otherwise end it
    // after two units.
    s.setStringAndStringLength(zeros.c_str(), static_cast<int>(zeros.size()));
    s.values[StrStoreExW::kReadPosition] = 0;
    std::u16string got;
    while (s.getNextLine(line, kind)) got += line.toU16String() + u"|";
    // The LF and the CR each end an empty line, then the zero and "x" form the third. The count of
    // 5 is needed because the expected literal holds the zero too.
    EXPECT_EQ(got, std::u16string(u"||\0x|", 5));
}

// The comma at index 3 lies between single quotes and is skipped, so the first hit is at 6. The
// next call goes on behind it and finds nothing more. The caller owns the quote state and passes
// it back for the next piece of text.
TEST(StrStoreExW, FindCharOutsideQuotesResumesAcrossTexts) {
    StrStoreExW s;
    s.setString(u"a'b,c',d");
    int state = 0;
    EXPECT_EQ(s.findCharOutsideQuotes(u',', state), 6);
    EXPECT_EQ(s.findCharOutsideQuotes(u',', state), -1);

    s.setString(u"x\"a,");
    s.values[StrStoreExW::kReadPosition] = 0;
    EXPECT_EQ(s.findCharOutsideQuotes(u',', state), -1);
    EXPECT_EQ(state, StrStoreExW::kInDoubleQuotes) << "an unclosed run carries over";
    s.setString(u"b\",c");
    s.values[StrStoreExW::kReadPosition] = 0;
    // The quote opened in the earlier text closes at index 1, so the comma at 2 counts. With a
    // fresh state, that quote would open a run and hide the comma.
    EXPECT_EQ(s.findCharOutsideQuotes(u',', state), 2);
    EXPECT_EQ(state, 0);
}

TEST(StrStoreExW, IntListsReadOnlyTheExactForm) {
    struct Case {
        const char16_t* text;
        int result;
        std::vector<int> values;
    };
    // The form is a leading 1, the number of values, then the values, with a comma after each
    // number. "1,2,10,-3," thus announces two values, 10 and -3, and the result is their number.
    const Case cases[] = {
        {u"1,2,10,-3,", 2, {10, -3}},
        {u"1,0,", 0, {}},
        {u"1,2,10,", StrStoreExW::kBadIntList, {}},       // a value missing
        {u"2,1,5,", StrStoreExW::kBadIntList, {}},        // wrong first number
        {u"1,1,5,6,", StrStoreExW::kBadIntList, {}},      // text after the last value
        {u"1,1,5", StrStoreExW::kBadIntList, {}},         // no comma after it
        {u"1,2000000000,", StrStoreExW::kBadIntList, {}}, // a count the text cannot hold: refused, nothing allocated
        {u"1,-1,", StrStoreExW::kBadIntList, {}},
        {u"", StrStoreExW::kBadIntList, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        StrStoreExW s;
        s.setString(c.text);
        // The list starts with three elements, so the refused texts also show that a failed read
        // leaves it empty and not with old values.
        IntStoreW list(3, 9);
        EXPECT_EQ(s.getIntList(list), c.result);
        // This has to stop the test on a mismatch, as the loop below indexes the expected values
        // by the list's count.
        ASSERT_EQ(list.count, c.values.size());
        for (std::uint32_t i = 0; i < list.count; ++i) EXPECT_EQ(list[i], c.values[i]);
    }
}

TEST(StrStoreExW, SetIntListWritesTheFormAndDropsLocations) {
    StrStoreExW s = located(u"old", {1, 1, 1});
    s.setCharLocation(2, {1, 1, 3});
    IntStoreW list;
    // Filling to one more than the current count appends a single value. The largest int and a
    // negative number check the written digits and signs.
    for (int v : {4, -40, 2147483647}) list.fillTo(list.count + 1, v);
    s.setIntList(list);
    EXPECT_EQ(s.toU16String(), u"1,3,4,-40,2147483647,");
    // Locations describe positions in the old text, so they must go when the list's text replaces
    // it.
    EXPECT_EQ(s.location, nullptr);
    EXPECT_FALSE(s.hasCharLocations());
    IntStoreW back;
    EXPECT_EQ(s.getIntList(back), 3);
    EXPECT_TRUE(back == list);
}

TEST(StrStoreExW, CopiesAreDeepAndPacked) {
    StrStoreExW source = located(u"abc", {3, 4, 5});
    source.values[0] = 11;
    source.values[3] = 2;
    source.numbers = std::make_unique<IntStoreW>(2, 8);
    source.setCharLocation(2, {1, 4, 7});
    source.setCharLocation(3, {1, 4, 8});  // the terminator's entry is kept
    source.setCharLocation(9, {1, 9, 9});  // beyond the text: dropped
    // Slots 0 and 1 stay empty, so in a packed copy this line moves to slot 0. Slot numbers are
    // therefore not stable across copies.
    source.setExtraString(2, u"two");
    source.children = std::make_unique<PointerArrayManagerT<StrStoreExW>>();
    source.children->setPointer(new StrStoreExW(located(u"child", {1, 1, 1})), 1, /*grow=*/true, 0);
    source.spareLocation = std::make_unique<SpecificLocationW>();

    // The same checks run for both copy constructors and for assignment. They compare addresses as
    // well as contents, since a shared location record would pass a comparison of values alone.
    auto check = [&](const StrStoreExW& copy) {
        EXPECT_EQ(copy.toU16String(), u"abc");
        EXPECT_EQ(copy.values[0], 11);
        EXPECT_EQ(copy.values[3], 2);
        ASSERT_NE(copy.location, nullptr);
        EXPECT_NE(copy.location.get(), source.location.get());
        EXPECT_EQ(*copy.location, (SpecificLocationW{3, 4, 5}));
        EXPECT_EQ(copy.spareLocation, nullptr);
        ASSERT_NE(copy.numbers, nullptr);
        EXPECT_TRUE(*copy.numbers == *source.numbers);
        EXPECT_NE(copy.getCharLocation(3), nullptr);
        EXPECT_EQ(copy.getCharLocation(9), nullptr);
        ASSERT_EQ(copy.extraLines->inarray, 1u) << "empty slots do not survive the copy";
        EXPECT_EQ(textOf(copy.getExtraString(0)), u"two");
        ASSERT_EQ(copy.children->inarray, 1u);
        EXPECT_EQ((*copy.children)[0]->toU16String(), u"child");
        EXPECT_NE((*copy.children)[0]->location, nullptr);
    };
    check(StrStoreExW(source));
    check(StrStoreExW(source, kStrExactSize));
    StrStoreExW assigned;
    assigned = source;
    check(assigned);
}

TEST(StrStoreExW, AssignmentKeepsLocationRecordsForReuse) {
    StrStoreExW target = located(u"t", {1, 1, 1});
    // The address identifies the record: equal contents could not tell reuse from a new
    // allocation.
    const SpecificLocationW* record = target.location.get();
    StrStoreExW withoutLocation;
    target = withoutLocation;
    EXPECT_EQ(target.location, nullptr);
    EXPECT_EQ(target.spareLocation.get(), record) << "the own record becomes the spare";
    target = located(u"s", {2, 2, 2});
    EXPECT_EQ(target.location.get(), record) << "the spare is used again";
    EXPECT_EQ(*target.location, (SpecificLocationW{2, 2, 2}));
    StrStoreExW& alias = target;
    // Self-assignment must keep the text; an assignment that released its own contents before
    // copying would lose it.
    target = alias;
    EXPECT_EQ(target.toU16String(), u"s");
}

TEST(StrStoreExW, FailedAssignmentLeavesTheTargetAsItWas) {
    StrStoreExW source = located(u"source text", {1, 1, 1});
    source.setExtraString(0, u"extra");
    StrStoreExW target = located(u"target", {5, 5, 5});
    target.values[1] = 42;
    {
        // The failure is limited to this block, so the checks after it run with working
        // allocation.
        KXAllocFailure fail(1);
        EXPECT_THROW(target = source, EOutOfMemoryError);
    }
    EXPECT_EQ(target.toU16String(), u"target");
    EXPECT_EQ(target.values[1], 42);
    EXPECT_EQ(*target.location, (SpecificLocationW{5, 5, 5}));
    // The source has an extra line and the target had none, so a null list shows that no half-made
    // copy was left behind.
    EXPECT_EQ(target.extraLines, nullptr);
}

TEST(StrStoreExW, ClearKeepsTheLocationAsSpare) {
    StrStoreExW s = located(u"abc", {1, 1, 1});
    const SpecificLocationW* record = s.location.get();
    s.values[0] = s.values[3] = 5;
    s.setCharLocation(1, {1, 1, 2});
    s.numbers = std::make_unique<IntStoreW>(3, 1);
    s.setExtraString(0, u"x");
    s.clear();
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.values[0], 0);
    EXPECT_EQ(s.values[3], 0);
    EXPECT_EQ(s.location, nullptr);
    EXPECT_EQ(s.spareLocation.get(), record);
    EXPECT_FALSE(s.hasCharLocations());
    EXPECT_EQ(s.numbers->count, 3u) << "only a full clear empties the numbers";
    EXPECT_EQ(textOf(s.getExtraString(0)), u"x");

    s.clear(/*all=*/true);
    EXPECT_EQ(s.numbers->count, 0u);
    ASSERT_NE(s.extraLines, nullptr) << "the lists stay";
    // After the full clear the list object remains but its slot is empty, so callers must test the
    // line itself and not just the list.
    EXPECT_EQ(s.getExtraString(0), nullptr);
}

TEST(StrStoreExW, ExtraStringsAreAddressedBySlot) {
    StrStoreExW s;
    EXPECT_EQ(s.getExtraString(0), nullptr);
    s.setExtraString(3, u"three");
    s.setExtraString(3, u"again");  // the earlier line is freed (the sanitizer build checks)
    s.setExtraString(-1, u"ignored");
    EXPECT_EQ(textOf(s.getExtraString(3)), u"again");
    EXPECT_EQ(s.getExtraString(0), nullptr);
    EXPECT_EQ(s.getExtraString(400), nullptr);
    s.setExtraString(0, nullptr);
    // A null text stores an empty line, which differs from a slot that was never set: that one
    // gives a null pointer.
    EXPECT_EQ(textOf(s.getExtraString(0)), u"");
}
