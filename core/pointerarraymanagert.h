// pointerarraymanagert.h - the system's general container: a growable array of pointers that may own its items.
//
// A dense array keeps its items in slots 0 to inarray - 1, and every slot from inarray on is null. A sparse
// array addresses items by slot number, may have empty (null) slots and does not maintain inarray. The extent
// (allocated when sparse, inarray otherwise) is what clearing, identity search, the free-slot search, sorting,
// truncation and copying walk. An owning array deletes its items when it removes, replaces (replacePointer),
// clears or is destroyed; everyone else only borrows them.
//
// PointerArrayBase does the work on an untyped block of void* slots and is compiled once; the templates add
// typed access, the deletion of T (so element types with virtual destructors are deleted through them) and
// adapters for the callers' comparators and clone functions.
//
// Guarded operations re-raise an Exception that arises inside them (an item's destructor, a comparator, a
// clone function, the growth) as a plain Exception "<id>: <class>: <message>"; the ids are listed in the .cpp.
// Guards nest, the outer id first. Other exception types pass unchanged.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "core/intstorew.h"

class PointerArrayBase {
public:
    /// findSorted: no item compares equal to the key.
    static constexpr std::int32_t kNotFound = -1000000001;
    /// setPointer / replacePointer flag: leave the sparse flag as it is.
    static constexpr std::uint32_t kKeepDense = 1;
    /// findFreeSlot flag: return the first empty slot of the extent instead of a yes/no answer.
    static constexpr std::uint32_t kFirstFreeSlot = 1;
    /// compact flag: make the array dense with inarray set to the number of items.
    static constexpr std::uint32_t kMakeDense = 1;

    void** items = nullptr;        ///< the slot block; null while allocated is 0; a null slot is empty
    std::uint32_t allocated = 0;   ///< slots in the block
    std::uint8_t sparse = 0;       ///< 1: slots addressed by number, holes allowed, inarray not maintained
    std::uint8_t owns = 1;         ///< 1: the array deletes its items
    std::uint32_t inarray = 0;     ///< items of a dense array (slots 0 to inarray - 1)

    PointerArrayBase(const PointerArrayBase&) = delete;
    PointerArrayBase& operator=(const PointerArrayBase&) = delete;

    /// allocated when sparse, inarray otherwise.
    std::uint32_t extent() const noexcept { return sparse ? allocated : inarray; }

    /// Grows the block to (expandto + 10) * 1.5 slots (truncated) when allocated is below expandto; never
    /// shrinks. New slots are null. When the block cannot be had (or would exceed 2^32 - 1 slots) the array is
    /// left as it was and a plain Exception "20120817124: EOutOfMemoryError:
    /// PointerArrayManagerT<T>::updateArrayLength(): failed to allocate memory, expandto: <new size>" raised.
    void updateArrayLength(std::uint32_t expandto);
    /// Grows the block to exactly slots when allocated is below it, for an array whose size is known ahead;
    /// never shrinks. New slots are null. Fails as updateArrayLength, naming slots as the new size.
    void reserveExactly(std::uint32_t slots);
    /// Dense arrays only: reallocates the block to exactly inarray slots and returns true; false when sparse
    /// or when allocated already equals inarray. Throws Exception "PointerArrayManagerT<T>::shrinkArrayLength():
    /// allocated<inarray" when allocated is below inarray, and EOutOfMemoryError
    /// "PointerArrayManagerT<T>::shrinkArrayLength()" (array unchanged) when the reallocation fails.
    bool shrinkArrayLength();

    /// Removes the slot at index (below inarray, else false and nothing changes), moving the following slots
    /// down; the item is deleted when owns is set. Guard 20120817127.
    bool removeAt(std::uint32_t index);
    /// As removeAt without deleting the item: the caller takes it over. Guard 2012082200.
    bool detachAt(std::uint32_t index);
    /// Removes the slots from the end of the extent down to from with removeAt, last first. Returns the number
    /// removed, 0 when from is not below the extent, -1 as soon as one removeAt fails (a sparse extent beyond
    /// inarray). Guard 20120817122 around each removeAt.
    std::int32_t truncate(std::uint32_t from);
    /// Deletes (when owning) and nulls every item of the extent, then makes the array dense and empty; the
    /// block stays. Guard 20120817121: when an item's destructor throws, the slots already handled are null,
    /// the rest keep their items and the counters are unchanged.
    void deleteAllItems();

    /// With kFirstFreeSlot: the first empty slot of the extent, or -1. With flags 0: 1 when one of the slots
    /// 0 to inarray - 1 is empty, else 0.
    std::int32_t findFreeSlot(std::uint32_t flags) const noexcept;
    /// Moves the items of all allocated slots to the front in their order and nulls the rest. With kMakeDense
    /// the array becomes dense with inarray set to the number of items. Returns the number of items.
    std::int32_t compact(std::uint32_t flags) noexcept;
    /// Exchanges the slots (block, counts and the sparse flag) with other, an array of the same item type and
    /// ownership: each takes over the other's items without touching them.
    void swapSlots(PointerArrayBase& other) noexcept;

protected:
    using DeleteFn = void (*)(void* item);
    using CompareFn = int (*)(void* context, const void* key, const void* item);
    using SlotCompareFn = int (*)(void* context, void* a, void* b);
    using CloneFn = void* (*)(void* context, const void* item);

    PointerArrayBase(DeleteFn deleteItem, bool owning) noexcept;
    /// Deletes the items when owning and frees the block. An item's destructor must not throw here.
    ~PointerArrayBase();

    std::int32_t pushItem(void* item);
    std::int32_t insertItem(void* item, std::uint32_t index);
    std::int32_t addSorted(void* item, CompareFn compare, void* context);
    std::int32_t addItemEx(void* item);
    bool storeItem(void* item, std::uint32_t index, bool grow, std::uint32_t flags);
    bool replaceItem(void* item, std::uint32_t index, bool grow, std::uint32_t flags);
    std::int32_t indexOfItem(const void* item) const noexcept;
    std::int32_t findInsertPositionOf(const void* key, CompareFn compare, void* context) const;
    std::int32_t findSortedOf(const void* key, CompareFn compare, void* context) const;
    bool removeItem(const void* item, CompareFn compare, void* context);
    void sortItems(SlotCompareFn compare, void* context);
    void copyItemsFrom(const PointerArrayBase& source, CloneFn clone, void* context, std::uint32_t limit);

private:
    void growTo(std::uint64_t expandto);
    void growBlock(std::uint64_t wanted);
    void closeGap(std::uint32_t index) noexcept;
    std::int32_t bisect(const void* key, CompareFn compare, void* context, bool* equal) const;

    DeleteFn deleteItem_;
};

/// A comparator of a key with an item: negative, zero or positive as the key sorts before, equal to or after
/// the item.
template <class Cmp, class K, class T>
concept PointerArrayKeyComparator = std::is_invocable_r_v<int, Cmp&, const K*, const T*>;

/// A comparator of two slots for sort, given their addresses.
template <class Cmp, class T>
concept PointerArraySlotComparator = std::is_invocable_r_v<int, Cmp&, T* const*, T* const*>;

template <class T>
class PointerArrayManagerT : public PointerArrayBase {
public:
    using Compare = int (*)(const T* key, const T* item);
    using SlotCompare = int (*)(T* const* a, T* const* b);
    /// Makes an independent copy of an item, owned by the caller.
    using Clone = T* (*)(const T* item);

    /// An empty array with no block; owning unless the items belong to someone else.
    explicit PointerArrayManagerT(bool owning = true) noexcept : PointerArrayBase(&deleteItem, owning) {}

    /// The item in a slot below allocated (null for an empty slot).
    T* operator[](std::uint32_t index) const noexcept {
        assert(index < allocated && "slot beyond the block");
        return static_cast<T*>(items[index]);
    }
    /// The item in a slot, or null when the index is not below allocated.
    T* getPointer(std::uint32_t index) const noexcept {
        return index < allocated ? static_cast<T*>(items[index]) : nullptr;
    }

    /// Appends at slot inarray (null too) and returns the slot; throws as updateArrayLength.
    std::int32_t push(T* item) { return pushItem(item); }
    /// Without a comparator, push. With one, inserts the item where findInsertPosition puts it (in front of an
    /// equal item the search meets) and returns the slot; -1 for a null item, which is not stored.
    std::int32_t addPointer(T* item, Compare compare = nullptr) {
        if (!compare) return pushItem(item);
        return addSorted(item, &callCompare<T, Compare>, &compare);
    }
    template <class Cmp>
        requires PointerArrayKeyComparator<Cmp, T, T>
    std::int32_t addPointer(T* item, Cmp compare) {
        return addSorted(item, &callCompare<T, Cmp>, &compare);
    }
    /// Inserts at index (0 to inarray), moving the following slots up; returns the index.
    std::int32_t insertAt(T* item, std::uint32_t index) { return insertItem(item, index); }
    /// Dense: push. Sparse: stores in the first empty slot, or at slot allocated when there is none, through
    /// replacePointer with growth; returns the slot.
    std::int32_t addPointerEx(T* item) { return addItemEx(item); }

    /// Stores the item at a slot; the item that was there is not deleted and inarray is not changed. Unless
    /// flags has kKeepDense the array is marked sparse first, also when the call then fails. An index at or
    /// above allocated gives false without grow, else the array grows to index + 1. Guard 2012082000.
    bool setPointer(T* item, std::uint32_t index, bool grow, std::uint32_t flags) {
        return storeItem(item, index, grow, flags);
    }
    /// As setPointer, but an owning array first deletes the item that was in the slot (unless it is the item
    /// stored). When that deletion throws, the slot is left empty and the new item is not stored. Guard
    /// 20120817129.
    bool replacePointer(T* item, std::uint32_t index, bool grow, std::uint32_t flags) {
        return replaceItem(item, index, grow, flags);
    }

    /// The first slot of the extent that holds exactly this pointer, or -1.
    std::int32_t indexOf(const T* item) const noexcept { return indexOfItem(item); }
    /// Bisection over slots 0 to inarray - 1, kept sorted by the same comparator: the slot of an equal item it
    /// meets, else the slot at which the key is to be inserted. -1 for a null key, 0 for an empty array.
    /// Guard 20120817123 around each comparator call.
    std::int32_t findInsertPosition(const T* key, Compare compare) const {
        return findInsertPositionOf(key, &callCompare<T, Compare>, &compare);
    }
    template <class K, class Cmp>
        requires PointerArrayKeyComparator<Cmp, K, T>
    std::int32_t findInsertPosition(const K* key, Cmp compare) const {
        return findInsertPositionOf(key, &callCompare<K, Cmp>, &compare);
    }
    /// The slot of an item that compares equal to the key, or kNotFound. Guard 20120817128.
    std::int32_t findSorted(const T* key, Compare compare) const {
        return findSortedOf(key, &callCompare<T, Compare>, &compare);
    }
    template <class K, class Cmp>
        requires PointerArrayKeyComparator<Cmp, K, T>
    std::int32_t findSorted(const K* key, Cmp compare) const {
        return findSortedOf(key, &callCompare<K, Cmp>, &compare);
    }

    /// Finds the item (findSorted with a comparator, indexOf without) and removes it with removeAt; true also
    /// when the item is not there.
    bool remove(const T* item, Compare compare = nullptr) {
        if (!compare) return removeItem(item, nullptr, nullptr);
        return removeItem(item, &callCompare<T, Compare>, &compare);
    }
    template <class Cmp>
        requires PointerArrayKeyComparator<Cmp, T, T>
    bool remove(const T* item, Cmp compare) {
        return removeItem(item, &callCompare<T, Cmp>, &compare);
    }

    /// Sorts the slots of the extent; the comparator gets the addresses of two slots. Equal items end in no
    /// defined order. An exception from the comparator passes unchanged and leaves the same items in some
    /// order.
    void sort(SlotCompare compare) {
        assert(compare && "sort needs a comparator");
        sortItems(&callSlotCompare<SlotCompare>, &compare);
    }
    template <class Cmp>
        requires PointerArraySlotComparator<Cmp, T>
    void sort(Cmp compare) {
        sortItems(&callSlotCompare<Cmp>, &compare);
    }

    /// Clears this array (deleteAllItems), then copies the source's extent, or only its first limit slots
    /// when limit is not 0 and smaller: with a clone function each non-null item is cloned and owns is taken
    /// from the source; without one the pointers are shared and this array does not own them (owns = 0).
    /// sparse is taken from the source, inarray too (at most the number of slots copied). The array grows to
    /// the slots copied and every other slot is null. Copying an array onto itself does nothing. Guard
    /// 20120817126 around clearing, growth and cloning.
    void copyFrom(const PointerArrayManagerT& source, Clone clone, std::uint32_t limit) {
        if (!clone) return copyItemsFrom(source, nullptr, nullptr, limit);
        copyItemsFrom(source, &callClone, &clone, limit);
    }

    /// Walks the items of the extent in slot order, skipping empty slots. Changing the array during the walk
    /// invalidates the iterator.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;   // yields T* by value
        using iterator_concept = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        iterator() = default;
        iterator(void* const* slot, void* const* end) noexcept : slot_(slot), end_(end) { skipEmpty(); }
        T* operator*() const noexcept { return static_cast<T*>(*slot_); }
        iterator& operator++() noexcept {
            ++slot_;
            skipEmpty();
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const noexcept { return slot_ == other.slot_; }

    private:
        void skipEmpty() noexcept {
            while (slot_ != end_ && !*slot_) ++slot_;
        }
        void* const* slot_ = nullptr;
        void* const* end_ = nullptr;
    };
    iterator begin() const noexcept { return iterator(items, items + extent()); }
    iterator end() const noexcept { return iterator(items + extent(), items + extent()); }

private:
    static void deleteItem(void* item) { delete static_cast<T*>(item); }

    template <class K, class Cmp>
    static int callCompare(void* context, const void* key, const void* item) {
        return (*static_cast<Cmp*>(context))(static_cast<const K*>(key), static_cast<const T*>(item));
    }
    template <class Cmp>
    static int callSlotCompare(void* context, void* a, void* b) {
        T* const first = static_cast<T*>(a);
        T* const second = static_cast<T*>(b);
        return (*static_cast<Cmp*>(context))(&first, &second);
    }
    static void* callClone(void* context, const void* item) {
        return (*static_cast<Clone*>(context))(static_cast<const T*>(item));
    }
};

/// A pointer array with a little bookkeeping of its owner: a state flag and an owned integer array.
template <class T>
class PointerArrayManagerExT : public PointerArrayManagerT<T> {
public:
    std::uint8_t clean = 1;          ///< cleared by the owner when the content changes, set when complete or saved
    IntStoreW* numbers = nullptr;    ///< integers describing the list, created by the owner on first use; owned

    explicit PointerArrayManagerExT(bool owning = true) noexcept : PointerArrayManagerT<T>(owning) {}
    ~PointerArrayManagerExT() { delete numbers; }

    /// swapSlots, with the state flag and the integers.
    void swapContents(PointerArrayManagerExT& other) noexcept {
        this->swapSlots(other);
        std::swap(clean, other.clean);
        std::swap(numbers, other.numbers);
    }

    /// As the base's deleteAllItems, and deletes numbers (set to null).
    void deleteAllItems() {
        PointerArrayManagerT<T>::deleteAllItems();
        delete numbers;
        numbers = nullptr;
    }
};
