// intstorew_test.cpp - tests of the growable integer array.
#include "core/intstorew.h"

#include "core/exception.h"
#include "core/kxalloc.h"
#include "tests/testsupport/exceptiontest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks a growable array of 32-bit integers by its calls and by its public fields: items, count
// and capacity are read directly, so the tests pin down contents as well as block size. Growth by
// fillTo reserves three entries beyond the requested count, while copying, assignment and
// kxrealloc_exact_aux take an exact size. Several failure cases arm a KXAllocFailure around one
// call and then check that the array kept its earlier state. The helper here copies the first
// count entries into a vector, which leaves spare capacity out of the comparison.
std::vector<int> valuesOf(const IntStoreW& s) { return std::vector<int>(s.items, s.items + s.count); }

// Assignment and fillTo expect this same text, because both grow through kxrealloc_exact_aux; the
// copy constructor raises a different class and message.
const std::u16string kReallocFailure = u"Exception: IntStoreW::kxrealloc_exact_aux(): can't allocate memory";

TEST(IntStoreW, ConstructionAndFillTo) {
    IntStoreW none(0, 4);
    EXPECT_EQ(none.items, nullptr);
    EXPECT_EQ(none.capacity, 0u);

    IntStoreW s;
    EXPECT_EQ(s.fillTo(5, 7), 5u);
    EXPECT_EQ(s.capacity, 8u);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{7, 7, 7, 7, 7}));

    EXPECT_EQ(s.fillTo(3, 1), 5u) << "n not above count changes nothing";
    EXPECT_EQ(s.fillTo(5, 1), 5u);
    // Count is 5 and capacity 8 here, so filling to 8 must write in place. Going on to 9 no longer
    // fits and gives 9 + 3 = 12 entries.
    const std::int32_t* block = s.items;
    EXPECT_EQ(s.fillTo(8, 2), 8u);
    EXPECT_EQ(s.items, block) << "fits the 3 spare entries";
    EXPECT_EQ(valuesOf(s), (std::vector<int>{7, 7, 7, 7, 7, 2, 2, 2}));
    s.fillTo(9, 3);
    EXPECT_EQ(s.capacity, 12u);

    IntStoreW filled(3, -1);
    EXPECT_EQ(filled.count, 3u);
    EXPECT_EQ(filled.capacity, 6u);
    EXPECT_EQ(valuesOf(filled), (std::vector<int>{-1, -1, -1}));
}

TEST(IntStoreW, IndexChecksCount) {
    IntStoreW s(2, 0);
    s[1] = 42;
    EXPECT_EQ(s.items[1], 42);
    const IntStoreW& view = s;
    EXPECT_EQ(view[1], 42);
    const std::u16string bad = u"Exception: int &IntStoreW::operator[]: bad index";
    // Count is 2 while capacity is 2 + 3 = 5, so index 2 lies inside the block and must still be
    // refused: the check goes by count.
    EXPECT_EQ(classAndMessageOf([&] { s[2]; }), bad) << "spare capacity is not readable";
    EXPECT_EQ(classAndMessageOf([&] { view[std::numeric_limits<std::uint32_t>::max()]; }), bad);
    EXPECT_EQ(classAndMessageOf([] { IntStoreW empty; empty[0]; }), bad);
}

TEST(IntStoreW, CopyConstruction) {
    IntStoreW source(4, 9);
    IntStoreW copy(source);
    // The source has 4 + 3 = 7 entries, but the copy is sized by count alone, without spare room.
    EXPECT_EQ(copy.capacity, 4u);
    EXPECT_EQ(valuesOf(copy), valuesOf(source));
    EXPECT_NE(copy.items, source.items);

    IntStoreW empty;
    IntStoreW emptyCopy(empty);
    EXPECT_EQ(emptyCopy.items, nullptr);

    KXAllocFailure fail(1);
    EXPECT_EQ(classAndMessageOf([&] { IntStoreW failed(source); }),
              u"EOutOfMemoryError: IntStoreW::IntStoreW(const IntStoreW &)");
}

TEST(IntStoreW, Assignment) {
    IntStoreW source(5, 1);
    source[4] = 6;
    IntStoreW small(1, 0);
    // The target has room for 1 + 3 = 4 entries and needs 5, so this assignment reallocates. The
    // larger array below already has 23, which is why its block and capacity stay.
    small = source;
    EXPECT_EQ(small.capacity, 8u) << "reallocated exactly to the source's capacity";
    EXPECT_EQ(valuesOf(small), (std::vector<int>{1, 1, 1, 1, 6}));

    IntStoreW large(20, 3);
    const std::int32_t* block = large.items;
    large = source;
    EXPECT_EQ(large.items, block);
    EXPECT_EQ(large.capacity, 23u);
    EXPECT_EQ(valuesOf(large), valuesOf(source));

    IntStoreW& self = large;
    large = self;
    EXPECT_EQ(valuesOf(large), valuesOf(source));

    IntStoreW target(1, 8);
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(classAndMessageOf([&] { target = source; }), kReallocFailure);
    }
    EXPECT_EQ(valuesOf(target), (std::vector<int>{8})) << "a failed assignment leaves the array as it was";
    EXPECT_EQ(target.capacity, 4u);
}

TEST(IntStoreW, EqualityAndAllEqual) {
    struct Case { std::vector<int> a; std::vector<int> b; bool equal; };
    const Case kCases[] = {
        {{}, {}, true}, {{1}, {1}, true}, {{1, 2}, {1, 2}, true},
        {{1, 2}, {1, 3}, false}, {{1}, {1, 1}, false}, {{}, {0}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
        IntStoreW a, b;
        // Each call raises count by exactly one, so fillTo acts as an append: {1, 2} is built as
        // fillTo(1, 1), then fillTo(2, 2).
        for (std::size_t i = 0; i < c.a.size(); ++i) a.fillTo(static_cast<std::uint32_t>(i + 1), c.a[i]);
        b.kxrealloc_exact_aux(10);   // capacity plays no part
        for (std::size_t i = 0; i < c.b.size(); ++i) b.fillTo(static_cast<std::uint32_t>(i + 1), c.b[i]);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_TRUE(a == a);
    }

    EXPECT_FALSE(IntStoreW().allEqual());
    EXPECT_TRUE(IntStoreW(1, 5).allEqual());
    IntStoreW s(3, 2);
    EXPECT_TRUE(s.allEqual());
    s[2] = 3;
    EXPECT_FALSE(s.allEqual());
}

TEST(IntStoreW, ExactReallocation) {
    IntStoreW s(3, 4);
    s.kxrealloc_exact_aux(10);
    EXPECT_EQ(s.capacity, 10u);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{4, 4, 4}));

    const std::int32_t* block = s.items;
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(classAndMessageOf([&] { s.kxrealloc_exact_aux(20); }), kReallocFailure);
    }
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(classAndMessageOf([&] { s.fillTo(20, 1); }), kReallocFailure);
    }
    EXPECT_EQ(s.items, block);
    EXPECT_EQ(s.capacity, 10u);
    EXPECT_EQ(s.count, 3u);

    // Sizes are checked before allocating: n + 3 beyond 32 bits and negative sizes fail.
    EXPECT_EQ(classAndMessageOf([&] { s.fillTo(std::numeric_limits<std::uint32_t>::max(), 0); }), kReallocFailure);
    EXPECT_EQ(classAndMessageOf([&] { s.kxrealloc_exact_aux(-1); }), kReallocFailure);
    EXPECT_EQ(s.capacity, 10u);

    // Shrinking below count has to cut count too, from 3 to 2 here; otherwise index 2 would pass
    // the check and read beyond the block.
    s.kxrealloc_exact_aux(2);
    EXPECT_EQ(s.count, 2u) << "count never exceeds the block";
    EXPECT_EQ(classAndMessageOf([&] { s[2]; }), u"Exception: int &IntStoreW::operator[]: bad index");
    s.kxrealloc_exact_aux(0);
    EXPECT_EQ(s.items, nullptr);
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_EQ(s.count, 0u);
}

}  // namespace
