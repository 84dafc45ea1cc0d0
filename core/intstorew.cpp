// intstorew.cpp - growable array of 32-bit integers.
#include "core/intstorew.h"

#include "core/exception.h"
#include "core/kxalloc.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// Keeps integers in one owned block that comes from the kxalloc functions. fillTo, assignment and
// kxrealloc_exact_aux all resize through reallocExact, which changes the fields only once the new
// block is there. The copy constructor allocates for itself and reports failure with a different
// exception class.
constexpr std::uint64_t kMaxEntries = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void throwReallocFailed() { throw Exception(u"IntStoreW::kxrealloc_exact_aux(): can't allocate memory"); }

}  // namespace

IntStoreW::IntStoreW(int n, int fill) {
    if (n > 0) fillTo(static_cast<std::uint32_t>(n), fill);
}

IntStoreW::IntStoreW(const IntStoreW& source) {
    if (source.count == 0) return;
    items = static_cast<std::int32_t*>(kxMalloc(static_cast<std::size_t>(source.count) * sizeof(std::int32_t)));
    if (!items) throw EOutOfMemoryError(u"IntStoreW::IntStoreW(const IntStoreW &)");
    std::memcpy(items, source.items, static_cast<std::size_t>(source.count) * sizeof(std::int32_t));
    count = source.count;
    capacity = source.count;
}

IntStoreW::~IntStoreW() { kxFree(items); }

IntStoreW& IntStoreW::operator=(const IntStoreW& source) {
    if (&source == this) return *this;
    // Grow first: a failure must leave count within the block we still have.
    if (capacity < source.capacity) reallocExact(source.capacity);
    count = source.count;
    // An empty source may have a null items, which must not reach memcpy.
    if (count) std::memcpy(items, source.items, static_cast<std::size_t>(count) * sizeof(std::int32_t));
    return *this;
}

std::int32_t& IntStoreW::operator[](std::uint32_t index) {
    if (index >= count) throw Exception(u"int &IntStoreW::operator[]: bad index");
    return items[index];
}

std::int32_t IntStoreW::operator[](std::uint32_t index) const {
    if (index >= count) throw Exception(u"int &IntStoreW::operator[]: bad index");
    return items[index];
}

std::uint32_t IntStoreW::fillTo(std::uint32_t n, int value) {
    // From an empty array, n = 5 gives capacity 8, so three more entries fit without reallocating.
    // The sum is made in 64 bits so that an n near the 32-bit maximum is refused by reallocExact
    // instead of wrapping to a tiny block.
    if (capacity < n) reallocExact(static_cast<std::uint64_t>(n) + 3);
    if (count < n) {
        std::fill(items + count, items + n, value);
        count = n;
    }
    return count;
}

bool IntStoreW::operator==(const IntStoreW& other) const noexcept {
    if (&other == this) return true;
    if (count != other.count) return false;
    return count == 0 || std::memcmp(items, other.items, static_cast<std::size_t>(count) * sizeof(std::int32_t)) == 0;
}

bool IntStoreW::allEqual() const noexcept {
    // Also keeps items[0] from being read through a null block. A single entry counts as all
    // equal.
    if (count == 0) return false;
    return std::all_of(items + 1, items + count, [first = items[0]](std::int32_t v) { return v == first; });
}

void IntStoreW::kxrealloc_exact_aux(int n) {
    if (n < 0) throwReallocFailed();
    reallocExact(static_cast<std::uint64_t>(n));
}

void IntStoreW::reallocExact(std::uint64_t n) {
    // Zero needs its own branch: kxRealloc asks for one byte when given 0, which would leave a
    // block while capacity is 0.
    if (n == 0) {
        kxFree(items);
        items = nullptr;
        capacity = 0;
        count = 0;
        return;
    }
    if (n > kMaxEntries) throwReallocFailed();
    // The result is held apart until checked, because a failed reallocation leaves the old block
    // valid and still owned by items.
    auto* block = static_cast<std::int32_t*>(kxRealloc(items, static_cast<std::size_t>(n) * sizeof(std::int32_t)));
    if (!block) throwReallocFailed();
    items = block;
    capacity = static_cast<std::uint32_t>(n);
    // Shrinking drops the tail: with count 10 and n = 4, count becomes 4.
    count = std::min(count, capacity);
}
