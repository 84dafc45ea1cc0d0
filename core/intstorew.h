// intstorew.h - growable array of 32-bit integers embedded in lists, located strings and counters.
//
// The block is always sized exactly by the operation that reallocates it (fillTo adds 3 spare entries);
// count <= capacity holds at all times, and items is null exactly when capacity is 0.
#pragma once

#include <cstdint>

class IntStoreW {
public:
    std::int32_t* items = nullptr;   ///< the integers, owned; null while capacity is 0
    std::uint32_t count = 0;         ///< integers in use
    std::uint32_t capacity = 0;      ///< integers the block holds

    /// Empty; when count is positive, fillTo(count, fill). Throws as fillTo.
    explicit IntStoreW(int count = 0, int fill = 0);
    /// An exact copy with capacity == count (an empty source gives no block). Throws EOutOfMemoryError
    /// "IntStoreW::IntStoreW(const IntStoreW &)" when the block cannot be had.
    IntStoreW(const IntStoreW& source);
    ~IntStoreW();

    /// Nothing for self-assignment; otherwise reallocates exactly to the source's capacity when this one is
    /// smaller, then takes over the source's count and integers. On failure (Exception from
    /// kxrealloc_exact_aux) this array is left as it was.
    IntStoreW& operator=(const IntStoreW& source);

    /// The integer at index. Throws a plain Exception "int &IntStoreW::operator[]: bad index" when index is
    /// not below count; readers that may hit a missing entry check count first.
    std::int32_t& operator[](std::uint32_t index);
    std::int32_t operator[](std::uint32_t index) const;

    /// Grows to at least n integers: when capacity is below n the block becomes exactly n + 3 entries; the
    /// entries from count to n - 1 get value and count becomes n. n not above count changes nothing.
    /// Returns the resulting count. Throws as kxrealloc_exact_aux; the array is then unchanged.
    std::uint32_t fillTo(std::uint32_t n, int value);

    /// True for the same object; otherwise equal counts and equal integers in order (capacity not compared).
    bool operator==(const IntStoreW& other) const noexcept;
    /// False for an empty array; true when every integer equals the first.
    bool allEqual() const noexcept;

    /// Reallocates the block to exactly n entries and sets capacity to n; 0 frees the block. count is
    /// lowered to n when it was larger, so it never counts entries the block no longer holds. Throws a plain
    /// Exception "IntStoreW::kxrealloc_exact_aux(): can't allocate memory" (array unchanged) when the block
    /// cannot be had or n is negative.
    void kxrealloc_exact_aux(int n);

private:
    void reallocExact(std::uint64_t n);
};
