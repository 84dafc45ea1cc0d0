// pointerarraymanagert_test.cpp - tests of the owned-pointer arrays.
#include "core/pointerarraymanagert.h"

#include "core/exception.h"
#include "core/kxalloc.h"
#include "tests/testsupport/exceptiontest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An element that counts live instances, so every test can check that nothing leaked or died twice, and
// that can be told to throw from its destructor.
struct Item {
    // Both constructors raise live by one, and the copy constructor takes over value only: a clone
    // starts with throwOnDelete false even when its source is set to throw.
    explicit Item(int v) : value(v) { ++live; }
    Item(const Item& other) : value(other.value) { ++live; }
    // Destructors are noexcept unless declared otherwise, and a throw from such a one would end
    // the program, hence noexcept(false). live is lowered before the throw, so an item that throws
    // while being deleted is still counted as gone.
    virtual ~Item() noexcept(false) {
        --live;
        if (throwOnDelete) throw Exception(u"boom");
    }
    int value;
    bool throwOnDelete = false;
    static inline int live = 0;
};

struct DerivedItem : Item {
    explicit DerivedItem(int v) : Item(v) {}
    ~DerivedItem() override { ++derivedDeleted; }
    static inline int derivedDeleted = 0;
};

using Array = PointerArrayManagerT<Item>;
constexpr int kEmpty = -999;   // slot value shown for an empty slot

// Searches pass the key first and the stored item second. Subtracting two comparisons yields -1, 0
// or 1 without the overflow that subtracting the values could cause; key 2 against item 5 gives 0
// - 1 = -1.
int byValue(const Item* key, const Item* item) { return (key->value > item->value) - (key->value < item->value); }
// Sorting hands over the addresses of two slots rather than the items, so this wrapper reads both
// slots before comparing.
int slotsByValue(Item* const* a, Item* const* b) { return byValue(*a, *b); }
Item* cloneItem(const Item* item) { return new Item(*item); }

void pushValues(Array& a, std::initializer_list<int> values) {
    for (int v : values) a.push(new Item(v));
}

// The values of slots 0 to n - 1 (the extent by default).
std::vector<int> slotValues(const Array& a, std::uint32_t n) {
    // n may go beyond inarray up to the allocated slots, which lets a test see that vacated slots
    // were nulled. A null slot shows as kEmpty, so kEmpty must stay a value that no test stores.
    std::vector<int> out;
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(a[i] ? a[i]->value : kEmpty);
    return out;
}
std::vector<int> slotValues(const Array& a) { return slotValues(a, a.extent()); }

// The number of slots that growth tried to allocate is appended to this text, so the failing cases
// check the growth formula as well.
const std::u16string kGrowFailure =
    u"PointerArrayManagerT<T>::updateArrayLength(): failed to allocate memory, expandto: ";

class PointerArrayTest : public ::testing::Test {
protected:
    // The counters are static and outlive a single test, so they are reset here. TearDown runs
    // after the locals of the test body are gone, which is why the arrays must have freed their
    // items by then.
    void SetUp() override {
        Item::live = 0;
        DerivedItem::derivedDeleted = 0;
    }
    void TearDown() override { EXPECT_EQ(Item::live, 0) << "items leaked or deleted twice"; }
};

TEST_F(PointerArrayTest, NewArrayAndGrowthSeries) {
    Array a;
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.allocated, 0u);
    EXPECT_EQ(a.sparse, 0);
    EXPECT_EQ(a.owns, 1);
    EXPECT_EQ(a.inarray, 0u);

    std::vector<std::uint32_t> sizes;
    // A full array asks for allocated + 10 slots, and growth gives (request + 10) * 1.5 rounded
    // down: 30 becomes (40 + 10) * 1.5 = 75, then (85 + 10) * 1.5 = 142. The 1472nd push is the
    // one that goes from 1471 to 2236.
    for (int i = 0; i < 1472; ++i) {
        ASSERT_EQ(a.push(new Item(i)), i);
        if (sizes.empty() || sizes.back() != a.allocated) {
            sizes.push_back(a.allocated);
            // Growth must null the slots it adds, since the search for free slots and the clearing
            // of sparse arrays look at slots beyond inarray.
            for (std::uint32_t s = a.inarray; s < a.allocated; ++s) ASSERT_EQ(a[s], nullptr) << "new slot " << s;
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{30, 75, 142, 243, 394, 621, 961, 1471, 2236}));
    EXPECT_EQ(a[1471]->value, 1471);
    EXPECT_EQ(a.push(nullptr), 1472) << "a null item is stored too";
}

TEST_F(PointerArrayTest, UpdateArrayLengthSizes) {
    struct Case { std::uint32_t expandto; std::uint32_t allocated; };
    constexpr Case kCases[] = {{0, 0}, {1, 16}, {10, 30}, {11, 31}, {85, 142}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expandto);
        Array a;
        a.updateArrayLength(c.expandto);
        EXPECT_EQ(a.allocated, c.allocated);
    }
    Array a;
    a.updateArrayLength(10);
    void** block = a.items;
    a.updateArrayLength(30);
    a.updateArrayLength(5);
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.allocated, 30u);
}

TEST_F(PointerArrayTest, GrowthBeyondSlotLimitRaisesAndKeepsArray) {
    Array a;
    pushValues(a, {1, 2, 3});
    void** block = a.items;
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

    // (2^32 - 1 + 10) * 1.5 and (2^32 + 10) * 1.5 would wrap in 32 bits and grow to a tiny block.
    EXPECT_EQ(messageOf([&] { a.updateArrayLength(kMax); }),
              u"20120817124: EOutOfMemoryError: " + kGrowFailure + u"6442450957");
    // The unique_ptr keeps the item because a failing store does not take ownership. setPointer
    // and replacePointer need index + 1 slots, one more than the direct call above: (2^32 + 10) *
    // 1.5 = 6442450959. Their messages also carry a second prefix from their own guard.
    auto item = std::make_unique<Item>(9);
    EXPECT_EQ(messageOf([&] { a.setPointer(item.get(), kMax, /*grow=*/true, Array::kKeepDense); }),
              u"2012082000: Exception: 20120817124: EOutOfMemoryError: " + kGrowFailure + u"6442450959");
    EXPECT_EQ(messageOf([&] { a.replacePointer(item.get(), kMax, /*grow=*/true, Array::kKeepDense); }),
              u"20120817129: Exception: 20120817124: EOutOfMemoryError: " + kGrowFailure + u"6442450959");
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.allocated, 30u);
    EXPECT_EQ(slotValues(a), (std::vector<int>{1, 2, 3}));
}

TEST_F(PointerArrayTest, FailedGrowthLeavesArrayAsItWas) {
    Array a;
    for (int i = 0; i < 30; ++i) a.push(new Item(i));
    void** block = a.items;
    const std::vector<int> before = slotValues(a);

    auto item = std::make_unique<Item>(100);
    {
        // The three calls grow in two ways: push and addPointer ask for allocated + 10 and fail at
        // 75, whereas insertAt asks for room for one more item, (31 + 10) * 1.5 = 61.
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf([&] { a.push(item.get()); }), u"20120817124: EOutOfMemoryError: " + kGrowFailure + u"75");
    }
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf([&] { a.insertAt(item.get(), 0); }),
                  u"20120817124: EOutOfMemoryError: " + kGrowFailure + u"61");
    }
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf([&] { a.addPointer(item.get(), byValue); }),
                  u"20120817124: EOutOfMemoryError: " + kGrowFailure + u"75");
    }
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.allocated, 30u);
    EXPECT_EQ(a.inarray, 30u);
    EXPECT_EQ(slotValues(a), before);

    // The failed calls left item with us; the array takes it once growth works.
    EXPECT_EQ(a.push(item.release()), 30);
    EXPECT_EQ(a.allocated, 75u);
}

TEST_F(PointerArrayTest, ShrinkArrayLength) {
    Array a;
    pushValues(a, {1, 2, 3, 4, 5});
    EXPECT_TRUE(a.shrinkArrayLength());
    EXPECT_EQ(a.allocated, 5u);
    EXPECT_EQ(slotValues(a), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(a.shrinkArrayLength()) << "already exact";

    // The broken state is set up by hand through the public field. It has to be put back to 5,
    // because later calls rely on inarray not exceeding allocated.
    a.inarray = 6;
    EXPECT_EQ(messageOf([&] { a.shrinkArrayLength(); }),
              u"PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
    a.inarray = 5;

    a.push(new Item(6));
    void** block = a.items;
    {
        // The array was exactly full at 5, so the push grew it to (15 + 10) * 1.5 = 37. A failed
        // shrink keeps that larger block, which is still valid.
        KXAllocFailure fail(1);
        try {
            a.shrinkArrayLength();
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(std::u16string(e.className()), u"EOutOfMemoryError");
            EXPECT_EQ(e.message(), u"PointerArrayManagerT<T>::shrinkArrayLength()");
        }
    }
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.allocated, 37u);
    EXPECT_EQ(a.inarray, 6u);

    a.deleteAllItems();
    EXPECT_TRUE(a.shrinkArrayLength());
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.allocated, 0u);

    Array sparse;
    // A sparse array can hold items beyond inarray, so cutting the block down to inarray could
    // drop them; the call returns false and keeps all 16 slots.
    sparse.setPointer(new Item(1), 0, /*grow=*/true, 0);
    EXPECT_FALSE(sparse.shrinkArrayLength());
    EXPECT_EQ(sparse.allocated, 16u);
}

TEST_F(PointerArrayTest, FindInsertPositionCases) {
    struct Case { std::vector<int> items; int key; std::int32_t position; };
    // The position is a lower bound: the first slot whose item is not less than the key, or the
    // count when all items are less. Key 25 in 10 to 50 gives 2, the slot of 30.
    const Case kCases[] = {
        {{}, 5, 0},
        {{10}, 5, 0}, {{10}, 10, 0}, {{10}, 15, 1},
        {{10, 20}, 5, 0}, {{10, 20}, 15, 1}, {{10, 20}, 20, 1}, {{10, 20}, 25, 2},
        {{10, 20, 30, 40, 50}, 5, 0}, {{10, 20, 30, 40, 50}, 25, 2}, {{10, 20, 30, 40, 50}, 45, 4},
        {{10, 20, 30, 40, 50}, 50, 4}, {{10, 20, 30, 40, 50}, 55, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.items) + " key " + std::to_string(c.key));
        Array a;
        for (int v : c.items) a.push(new Item(v));
        const Item key(c.key);
        EXPECT_EQ(a.findInsertPosition(&key, byValue), c.position);
    }
    Array a;
    pushValues(a, {1, 2});
    EXPECT_EQ(a.findInsertPosition(nullptr, byValue), -1);
}

TEST_F(PointerArrayTest, FindInsertPositionKeepsOrderForEverySize) {
    // Odd values 1, 3, ..., so every even key falls between two items and every odd key meets one.
    for (int n = 0; n <= 70; ++n) {
        Array a;
        for (int i = 0; i < n; ++i) a.push(new Item(2 * i + 1));
        // Keys run to 2n + 1, past the largest item 2n - 1, so the answer n is covered too. With n
        // = 3 the items are 1, 3, 5; key 4 gives 2 and key 6 gives 3, one past the end.
        for (int k = 0; k <= 2 * n + 1; ++k) {
            const Item key(k);
            const std::int32_t at = a.findInsertPosition(&key, byValue);
            const std::int32_t expected = k / 2;   // lower bound among the odd values
            ASSERT_EQ(at, expected) << "n " << n << " key " << k;
            const bool present = k % 2 == 1 && k < 2 * n;
            ASSERT_EQ(a.findSorted(&key, byValue), present ? expected : Array::kNotFound) << "n " << n << " key " << k;
        }
    }
}

TEST_F(PointerArrayTest, FindSortedWithKeyOfAnotherType) {
    Array a;
    EXPECT_EQ(a.findSorted(nullptr, byValue), Array::kNotFound);
    const Item probe(3);
    EXPECT_EQ(a.findSorted(&probe, byValue), Array::kNotFound) << "empty array";
    pushValues(a, {2, 4, 6, 8});

    int calls = 0;
    // The key may be of a type other than Item, because the comparator alone interprets it; a
    // plain int finds an item without building one.
    auto intWithItem = [&calls](const int* key, const Item* item) {
        ++calls;
        return (*key > item->value) - (*key < item->value);
    };
    const int six = 6;
    const int five = 5;
    EXPECT_EQ(a.findSorted(&six, intWithItem), 2);
    EXPECT_EQ(a.findSorted(&five, intWithItem), Array::kNotFound);
    EXPECT_EQ(a.findInsertPosition(&five, intWithItem), 2);
    EXPECT_GT(calls, 0);
}

TEST_F(PointerArrayTest, AddPointerKeepsOrder) {
    Array a;
    std::vector<int> values(40);
    std::iota(values.begin(), values.end(), 0);
    // A fixed seed keeps the insertion order repeatable. Forty items also cross the growth from 30
    // to 75 slots, so shifting and growing are tested together.
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    for (int v : values) ASSERT_GE(a.addPointer(new Item(v), byValue), 0);
    std::vector<int> sorted(40);
    std::iota(sorted.begin(), sorted.end(), 0);
    EXPECT_EQ(slotValues(a), sorted);
    EXPECT_EQ(a.allocated, 75u);

    // A duplicate goes in front of the equal item the search meets.
    Array b;
    pushValues(b, {1, 2, 3});
    Item* first = b[1];
    Item* again = new Item(2);
    EXPECT_EQ(b.addPointer(again, [](const Item* k, const Item* i) { return byValue(k, i); }), 1);
    EXPECT_EQ(b[1], again);
    EXPECT_EQ(b[2], first);

    EXPECT_EQ(b.addPointer(nullptr, byValue), -1);
    EXPECT_EQ(b.inarray, 4u);
    EXPECT_EQ(b.addPointer(nullptr), 4) << "without a comparator a null is appended";
    EXPECT_EQ(b.inarray, 5u);
    EXPECT_EQ(b[4], nullptr);
}

struct ThrowCase {
    const char* name;
    void (*raise)();
    std::u16string className;
};

TEST_F(PointerArrayTest, ComparatorExceptionsAreWrappedOncePerGuard) {
    const ThrowCase kCases[] = {
        {"Exception", [] { throw Exception(u"bad compare"); }, u"Exception"},
        {"EConvertError", [] { throw EConvertError(u"bad compare"); }, u"EConvertError"},
    };
    for (const ThrowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Array a;
        pushValues(a, {1, 2, 3});
        auto failing = [&c](const Item*, const Item*) -> int {
            c.raise();
            return 0;
        };
        const Item key(2);
        // A guard catches the Exception, puts its own number and the class name in front and
        // throws again as a plain Exception. findSorted adds a second prefix around
        // findInsertPosition, and there the class reads Exception even if the comparator threw
        // EConvertError. addPointer adds none of its own.
        const std::u16string inner = u"20120817123: " + c.className + u": bad compare";
        EXPECT_EQ(messageOf([&] { a.findInsertPosition(&key, failing); }), inner);
        EXPECT_EQ(messageOf([&] { a.findSorted(&key, failing); }), u"20120817128: Exception: " + inner);
        EXPECT_EQ(messageOf([&] { a.remove(a[1], failing); }), u"20120817128: Exception: " + inner);
        auto item = std::make_unique<Item>(5);
        EXPECT_EQ(messageOf([&] { a.addPointer(item.get(), failing); }), inner);
        EXPECT_EQ(slotValues(a), (std::vector<int>{1, 2, 3}));
    }

    Array a;
    pushValues(a, {1});
    const Item key(1);
    EXPECT_THROW(a.findSorted(&key, [](const Item*, const Item*) -> int { throw std::runtime_error("other"); }),
                 std::runtime_error);
}

TEST_F(PointerArrayTest, RemoveAtDetachAtAndRemove) {
    Array a;
    pushValues(a, {1, 2, 3, 4, 5});
    EXPECT_FALSE(a.removeAt(5)) << "index equal to inarray";
    EXPECT_EQ(Item::live, 5);

    EXPECT_TRUE(a.removeAt(1));
    EXPECT_EQ(Item::live, 4);
    EXPECT_EQ(slotValues(a, 5), (std::vector<int>{1, 3, 4, 5, kEmpty}));

    // detachAt drops the slot without deleting the item, so the pointer is taken into the
    // unique_ptr beforehand; afterwards the array no longer knows it.
    std::unique_ptr<Item> detached(a[0]);
    EXPECT_TRUE(a.detachAt(0));
    EXPECT_EQ(Item::live, 4) << "detachAt hands the item over";
    EXPECT_EQ(slotValues(a, 4), (std::vector<int>{3, 4, 5, kEmpty}));
    EXPECT_FALSE(a.detachAt(3));

    EXPECT_TRUE(a.remove(a[1]));   // identity search
    EXPECT_EQ(slotValues(a), (std::vector<int>{3, 5}));
    const Item five(5);
    EXPECT_TRUE(a.remove(&five, byValue)) << "found by value, removes the stored item";
    EXPECT_EQ(slotValues(a), (std::vector<int>{3}));
    // The detached pointer is not in the array, so remove must report success without deleting it;
    // otherwise the unique_ptr would delete it a second time.
    EXPECT_TRUE(a.remove(detached.get())) << "absent items count as removed";
    EXPECT_TRUE(a.remove(&five, byValue));
    EXPECT_EQ(a.inarray, 1u);
}

TEST_F(PointerArrayTest, Truncate) {
    Array a;
    pushValues(a, {1, 2, 3, 4, 5});
    EXPECT_EQ(a.truncate(5), 0);
    EXPECT_EQ(a.truncate(9), 0);
    EXPECT_EQ(a.truncate(2), 3);
    EXPECT_EQ(slotValues(a, 5), (std::vector<int>{1, 2, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(Item::live, 2);

    // A sparse extent reaches beyond inarray, where removeAt fails.
    Array sparse;
    sparse.setPointer(new Item(1), 5, /*grow=*/true, 0);
    // truncate works through removeAt, which refuses an index at or beyond inarray, so the result
    // is -1 and slot 5 keeps its item.
    EXPECT_EQ(sparse.truncate(0), -1);
    EXPECT_EQ(sparse.getPointer(5)->value, 1);
}

TEST_F(PointerArrayTest, ThrowingDestructorsAreWrappedAndNeverDeleteTwice) {
    Array a;
    pushValues(a, {1, 2, 3, 4});
    // The item leaves its slot before its destructor runs, so the array already reads 1, 3, 4 when
    // the exception arrives and will not delete that item again.
    a[1]->throwOnDelete = true;
    EXPECT_EQ(messageOf([&] { a.removeAt(1); }), u"20120817127: Exception: boom");
    EXPECT_EQ(slotValues(a), (std::vector<int>{1, 3, 4}));

    // truncate works from the last slot down: item 4 throws first, and 1 and 3 stay. The message
    // shows both guards, that of removeAt inside that of truncate.
    a[2]->throwOnDelete = true;
    EXPECT_EQ(messageOf([&] { a.truncate(0); }), u"20120817122: Exception: 20120817127: Exception: boom");
    EXPECT_EQ(slotValues(a), (std::vector<int>{1, 3}));

    a[0]->throwOnDelete = true;
    EXPECT_EQ(messageOf([&] { a.deleteAllItems(); }), u"20120817121: Exception: boom");
    EXPECT_EQ(slotValues(a), (std::vector<int>{kEmpty, 3})) << "the handled slot is empty, the rest kept";

    a[1]->throwOnDelete = true;
    auto replacement = std::make_unique<Item>(7);
    EXPECT_EQ(messageOf([&] { a.replacePointer(replacement.get(), 1, /*grow=*/false, Array::kKeepDense); }),
              u"20120817129: Exception: boom");
    EXPECT_EQ(a[1], nullptr) << "the new item is not stored and stays the caller's";

    a.setPointer(new Item(8), 0, /*grow=*/false, Array::kKeepDense);
    a[0]->throwOnDelete = true;
    // copyFrom clears its target first, so the old item throws inside deleteAllItems before the
    // copy is made; hence the two prefixes.
    Array source;
    pushValues(source, {1});
    EXPECT_EQ(messageOf([&] { a.copyFrom(source, cloneItem, 0); }),
              u"20120817126: Exception: 20120817121: Exception: boom");
}

TEST_F(PointerArrayTest, SetAndReplacePointer) {
    Array a;
    auto item = std::make_unique<Item>(1);
    EXPECT_FALSE(a.setPointer(item.get(), 0, /*grow=*/false, Array::kKeepDense));
    EXPECT_EQ(a.sparse, 0);
    EXPECT_FALSE(a.setPointer(item.get(), 0, /*grow=*/false, 0));
    EXPECT_EQ(a.sparse, 1) << "marked sparse although nothing was stored";

    EXPECT_TRUE(a.setPointer(item.get(), 4, /*grow=*/true, 0));
    EXPECT_EQ(a.allocated, 22u);   // (4 + 1 + 10) * 1.5
    EXPECT_EQ(a.inarray, 0u);
    // Until the store succeeded the unique_ptr was the only owner; now the array has the item.
    // setPointer then overwrites slot 4 without deleting, so the test must delete the old item
    // itself.
    Item* first = item.release();

    Item* second = new Item(2);
    EXPECT_TRUE(a.setPointer(second, 4, /*grow=*/false, 0));
    EXPECT_EQ(Item::live, 2) << "setPointer leaves the old item to the caller";
    delete first;

    EXPECT_TRUE(a.replacePointer(new Item(3), 4, /*grow=*/false, 0));
    EXPECT_EQ(Item::live, 1) << "replacePointer deletes the old item";
    // Old and new pointer are the same here; deleting the old one would leave a dangling pointer
    // in the slot.
    EXPECT_TRUE(a.replacePointer(a[4], 4, /*grow=*/false, 0));
    EXPECT_EQ(a[4]->value, 3) << "replacing an item by itself keeps it";

    Array dense;
    pushValues(dense, {1, 2});
    EXPECT_TRUE(dense.replacePointer(nullptr, 0, /*grow=*/false, Array::kKeepDense));
    EXPECT_EQ(dense.sparse, 0);
    EXPECT_EQ(dense[0], nullptr);
    EXPECT_EQ(Item::live, 2);
}

TEST_F(PointerArrayTest, SparseSlotsAndCompaction) {
    Array a;
    EXPECT_EQ(a.addPointerEx(new Item(0)), 0) << "dense: push";
    EXPECT_EQ(a.findFreeSlot(0), 0);

    a.setPointer(new Item(2), 2, /*grow=*/false, 0);
    EXPECT_EQ(a.sparse, 1);
    EXPECT_EQ(a.findFreeSlot(Array::kFirstFreeSlot), 1);
    EXPECT_EQ(a.addPointerEx(new Item(1)), 1);
    for (std::uint32_t i = 3; i < 30; ++i) a.setPointer(new Item(static_cast<int>(i)), i, /*grow=*/false, 0);
    EXPECT_EQ(a.findFreeSlot(Array::kFirstFreeSlot), -1);
    EXPECT_EQ(a.addPointerEx(new Item(30)), 30);
    EXPECT_EQ(a.allocated, 61u) << "(allocated + 11) * 1.5";
    EXPECT_EQ(a.findFreeSlot(Array::kFirstFreeSlot), 31);

    std::vector<int> walked;
    // The loop body dereferences each item, so iterating must not hand out the null slots 31 to
    // 60.
    for (Item* item : a) walked.push_back(item->value);
    std::vector<int> expected(31);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(walked, expected);

    a.replacePointer(nullptr, 5, /*grow=*/false, 0);
    a.replacePointer(nullptr, 6, /*grow=*/false, 0);
    a.setPointer(new Item(50), 50, /*grow=*/false, 0);
    EXPECT_EQ(a.findFreeSlot(0), 0) << "flags 0 looks at slots below inarray (1) only";

    // Of 31 items two were deleted and one was added at slot 50, which leaves 30. Compaction keeps
    // their order and closes the gaps: slot 5 takes 7, and 50 moves to slot 29. Flags 0 leaves the
    // array marked sparse; kMakeDense also sets inarray to 30.
    EXPECT_EQ(a.compact(0), 30);
    EXPECT_EQ(a.sparse, 1);
    EXPECT_EQ(a[4]->value, 4);
    EXPECT_EQ(a[5]->value, 7);
    EXPECT_EQ(a[29]->value, 50);
    EXPECT_EQ(a[30], nullptr);
    EXPECT_EQ(a.compact(Array::kMakeDense), 30);
    EXPECT_EQ(a.sparse, 0);
    EXPECT_EQ(a.inarray, 30u);

    Array b;
    b.setPointer(new Item(1), 3, /*grow=*/true, 0);
    b.setPointer(new Item(2), 15, /*grow=*/false, 0);
    void** block = b.items;
    b.deleteAllItems();
    EXPECT_EQ(Item::live, 30) << "every allocated slot of a sparse array is cleared";
    EXPECT_EQ(b.sparse, 0);
    EXPECT_EQ(b.inarray, 0u);
    EXPECT_EQ(b.items, block);
    EXPECT_EQ(b.allocated, 21u);
    EXPECT_EQ(b.getPointer(15), nullptr);
    EXPECT_EQ(b.getPointer(21), nullptr);
}

TEST_F(PointerArrayTest, Sort) {
    Array a;
    std::vector<int> values(500);
    // The remainder by 113 repeats each value four or five times among the 500, so sorting meets
    // many equal items.
    for (int i = 0; i < 500; ++i) values[i] = (i * 7919) % 113;
    for (int v : values) a.push(new Item(v));
    a.sort(slotsByValue);
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(slotValues(a), sorted);

    a.sort([](Item* const* x, Item* const* y) { return byValue(*y, *x); });
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(slotValues(a), sorted);

    // An exception passes unwrapped and the array still holds each item exactly once.
    int calls = 0;
    EXPECT_EQ(messageOf([&] {
                  a.sort([&calls](Item* const* x, Item* const* y) {
                      // Throwing at the 100th comparison stops the sort midway, when a method that
                      // holds an item outside the slots could lose or double it.
                      if (++calls == 100) throw Exception(u"bad compare");
                      return slotsByValue(x, y);
                  });
              }),
              u"bad compare");
    std::vector<Item*> slots;
    for (std::uint32_t i = 0; i < a.inarray; ++i) slots.push_back(a[i]);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end());
    EXPECT_EQ(std::count(slots.begin(), slots.end(), nullptr), 0);
    EXPECT_EQ(slots.size(), 500u);
}

TEST_F(PointerArrayTest, CopyFromWithAndWithoutClone) {
    Array source;
    pushValues(source, {1, 2, 3, 4});

    Array deep;
    pushValues(deep, {9});
    // With a clone function the target owns its items, since each is a new object. Without one
    // both arrays share the pointers, and owns has to drop to 0 or the items would be deleted
    // twice.
    deep.copyFrom(source, cloneItem, 0);
    EXPECT_EQ(slotValues(deep), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(deep.owns, 1);
    EXPECT_NE(deep[0], source[0]);
    EXPECT_EQ(Item::live, 8) << "the old item was deleted";

    Array shared;
    shared.copyFrom(source, nullptr, 0);
    EXPECT_EQ(shared[0], source[0]);
    EXPECT_EQ(shared.owns, 0) << "a copy without clones never owns the source's items";

    Array cut;
    // The last argument limits how many slots are copied; 0 stands for the whole extent.
    cut.copyFrom(source, cloneItem, 2);
    EXPECT_EQ(cut.inarray, 2u);
    EXPECT_EQ(cut.allocated, 18u);   // (2 + 10) * 1.5
    EXPECT_EQ(slotValues(cut, 3), (std::vector<int>{1, 2, kEmpty}));

    Array sparse;
    sparse.setPointer(new Item(5), 5, /*grow=*/true, 0);
    sparse.setPointer(new Item(1), 1, /*grow=*/false, 0);
    Array sparseCopy;
    sparseCopy.copyFrom(sparse, cloneItem, 7);
    EXPECT_EQ(sparseCopy.sparse, 1);
    std::vector<int> expected(25, kEmpty);   // (7 + 10) * 1.5 slots, all copied or null
    expected[1] = 1;
    expected[5] = 5;
    EXPECT_EQ(slotValues(sparseCopy), expected);

    deep.copyFrom(deep, cloneItem, 0);
    EXPECT_EQ(slotValues(deep), (std::vector<int>{1, 2, 3, 4})) << "copying onto itself changes nothing";
}

TEST_F(PointerArrayTest, CopyFromFailures) {
    Array source;
    pushValues(source, {1, 2, 3, 4, 5});

    Array target;
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf([&] { target.copyFrom(source, cloneItem, 0); }),
                  u"20120817126: Exception: 20120817124: EOutOfMemoryError: " + kGrowFailure + u"22");
    }
    EXPECT_EQ(target.inarray, 0u);

    auto cloneFailingAtThree = [](const Item* item) -> Item* {
        if (item->value == 3) throw Exception(u"clone failed");
        return new Item(*item);
    };
    // inarray is already 5 when the third clone fails, and the slots not yet filled are null, so
    // the two clones made can be deleted later and the rest passed over.
    EXPECT_EQ(messageOf([&] { target.copyFrom(source, cloneFailingAtThree, 0); }),
              u"20120817126: Exception: clone failed");
    EXPECT_EQ(slotValues(target), (std::vector<int>{1, 2, kEmpty, kEmpty, kEmpty})) << "clones made so far are owned";
}

TEST_F(PointerArrayTest, NonOwningArrayAndVirtualDestructors) {
    auto a = std::make_unique<Item>(1);
    auto b = std::make_unique<Item>(2);
    {
        // The unique_ptrs own both items throughout; removing, replacing, clearing and destroying
        // the array must leave them alive, or they would be deleted twice.
        Array borrowed(/*owning=*/false);
        borrowed.push(a.get());
        borrowed.push(b.get());
        EXPECT_TRUE(borrowed.removeAt(0));
        borrowed.replacePointer(a.get(), 0, /*grow=*/false, 0);
        borrowed.deleteAllItems();
        borrowed.push(b.get());
    }
    EXPECT_EQ(Item::live, 2);

    {
        Array owning;
        owning.push(new DerivedItem(3));
        owning.push(new DerivedItem(4));
        // One item dies through removeAt and the other through the array's destructor, so both
        // paths have to reach the derived destructor through an Item pointer.
        owning.removeAt(0);
    }
    EXPECT_EQ(DerivedItem::derivedDeleted, 2);
}

TEST_F(PointerArrayTest, ExtendedArrayOwnsItsNumbers) {
    PointerArrayManagerExT<Item> a;
    EXPECT_EQ(a.clean, 1);
    EXPECT_EQ(a.numbers, nullptr);
    a.push(new Item(1));
    a.numbers = new IntStoreW(3, 7);
    // Clearing the extended array also frees the numbers and nulls the pointer, so they are not
    // freed again later and a new IntStoreW can be assigned.
    a.deleteAllItems();
    EXPECT_EQ(a.numbers, nullptr);
    EXPECT_EQ(a.inarray, 0u);
    EXPECT_EQ(Item::live, 0);

    a.numbers = new IntStoreW(1, 1);   // freed by the destructor (the leak checker watches)
    a.push(new Item(2));
}

}  // namespace
