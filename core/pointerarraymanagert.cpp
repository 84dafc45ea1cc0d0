// pointerarraymanagert.cpp - the untyped part of the pointer arrays: growth, limits, bisection, error texts.
#include "core/pointerarraymanagert.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/kxalloc.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Guard identifiers of the operations; the wrapped message starts with them.
constexpr std::u16string_view kGuardDeleteAll = u"20120817121";
constexpr std::u16string_view kGuardTruncate = u"20120817122";
constexpr std::u16string_view kGuardCompare = u"20120817123";
constexpr std::u16string_view kGuardGrow = u"20120817124";
constexpr std::u16string_view kGuardCopy = u"20120817126";
constexpr std::u16string_view kGuardRemove = u"20120817127";
constexpr std::u16string_view kGuardFindSorted = u"20120817128";
constexpr std::u16string_view kGuardReplace = u"20120817129";
constexpr std::u16string_view kGuardSet = u"2012082000";
constexpr std::u16string_view kGuardDetach = u"2012082200";

// Slot numbers are 32-bit, and the block's size in bytes must fit in size_t.
constexpr std::uint64_t kMaxSlots = std::min<std::uint64_t>(std::numeric_limits<std::uint32_t>::max(),
                                                            std::numeric_limits<std::size_t>::max() / sizeof(void*));

}  // namespace

PointerArrayBase::PointerArrayBase(DeleteFn deleteItem, bool owning) noexcept
    : owns(owning ? 1 : 0), deleteItem_(deleteItem) {}

PointerArrayBase::~PointerArrayBase() {
    if (owns) deleteAllItems();
    kxFree(items);
}

void PointerArrayBase::updateArrayLength(std::uint32_t expandto) { growTo(expandto); }

// Takes a 64-bit target so that callers can ask for index + 1 or inarray + 10 without wrapping; anything
// beyond kMaxSlots fails like a refused allocation instead of growing to a wrapped, too small size.
void PointerArrayBase::growTo(std::uint64_t expandto) {
    if (allocated >= expandto) return;
    growBlock((expandto + 10) * 3 / 2);   // (expandto + 10) * 1.5, truncated
}

void PointerArrayBase::reserveExactly(std::uint32_t slots) {
    if (allocated < slots) growBlock(slots);
}

void PointerArrayBase::growBlock(std::uint64_t wanted) {
    guardWith(kGuardGrow, [&] {
        void** block = nullptr;
        if (wanted <= kMaxSlots) {
            block = static_cast<void**>(kxRealloc(items, static_cast<std::size_t>(wanted) * sizeof(void*)));
        }
        if (!block) {
            throw EOutOfMemoryError(
                u"PointerArrayManagerT<T>::updateArrayLength(): failed to allocate memory, expandto: " +
                decimalText(wanted));
        }
        kxAdviseHugePages(block + allocated, static_cast<std::size_t>(wanted - allocated) * sizeof(void*));
        std::fill(block + allocated, block + wanted, nullptr);
        items = block;
        allocated = static_cast<std::uint32_t>(wanted);
    });
}

bool PointerArrayBase::shrinkArrayLength() {
    if (sparse || allocated == inarray) return false;
    if (allocated < inarray) throw Exception(u"PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
    if (inarray == 0) {
        kxFree(items);
        items = nullptr;
        allocated = 0;
        return true;
    }
    auto* block = static_cast<void**>(kxRealloc(items, static_cast<std::size_t>(inarray) * sizeof(void*)));
    if (!block) throw EOutOfMemoryError(u"PointerArrayManagerT<T>::shrinkArrayLength()");
    items = block;
    allocated = inarray;
    return true;
}

std::int32_t PointerArrayBase::pushItem(void* item) {
    if (inarray >= allocated) growTo(std::uint64_t{inarray} + 10);
    items[inarray] = item;
    return static_cast<std::int32_t>(inarray++);
}

std::int32_t PointerArrayBase::insertItem(void* item, std::uint32_t index) {
    assert(index <= inarray && "insertAt beyond the dense end");
    growTo(std::uint64_t{inarray} + 1);
    std::memmove(items + index + 1, items + index, static_cast<std::size_t>(inarray - index) * sizeof(void*));
    items[index] = item;
    ++inarray;
    return static_cast<std::int32_t>(index);
}

std::int32_t PointerArrayBase::addSorted(void* item, CompareFn compare, void* context) {
    if (inarray >= allocated) growTo(std::uint64_t{inarray} + 10);
    const std::int32_t at = findInsertPositionOf(item, compare, context);
    if (at < 0) return -1;
    return insertItem(item, static_cast<std::uint32_t>(at));
}

std::int32_t PointerArrayBase::addItemEx(void* item) {
    if (!sparse) return pushItem(item);
    const std::int32_t free = findFreeSlot(kFirstFreeSlot);
    const std::uint32_t at = free >= 0 ? static_cast<std::uint32_t>(free) : allocated;
    replaceItem(item, at, /*grow=*/true, /*flags=*/0);
    return static_cast<std::int32_t>(at);
}

bool PointerArrayBase::storeItem(void* item, std::uint32_t index, bool grow, std::uint32_t flags) {
    if (!(flags & kKeepDense)) sparse = 1;
    if (index >= allocated) {
        if (!grow) return false;
        guardWith(kGuardSet, [&] { growTo(std::uint64_t{index} + 1); });
    }
    items[index] = item;
    return true;
}

bool PointerArrayBase::replaceItem(void* item, std::uint32_t index, bool grow, std::uint32_t flags) {
    if (!(flags & kKeepDense)) sparse = 1;
    if (index >= allocated && !grow) return false;
    guardWith(kGuardReplace, [&] {
        growTo(std::uint64_t{index} + 1);
        void* old = items[index];
        if (!owns || !old || old == item) return;
        // Empty the slot before deleting, so a throwing destructor never leaves a deleted item behind; the new
        // item is then not stored and stays the caller's.
        items[index] = nullptr;
        deleteItem_(old);
    });
    items[index] = item;
    return true;
}

std::int32_t PointerArrayBase::indexOfItem(const void* item) const noexcept {
    const std::uint32_t end = extent();
    for (std::uint32_t i = 0; i < end; ++i) {
        if (items[i] == item) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t PointerArrayBase::findInsertPositionOf(const void* key, CompareFn compare, void* context) const {
    bool equal = false;
    return bisect(key, compare, context, &equal);
}

// hi starts at inarray, not inarray - 1, and the search stops at the first equal item it meets or when the next
// midpoint would repeat; sorted inserts depend on exactly these positions (a duplicate goes in front of the
// equal item met). equal reports that the result's item compared equal.
std::int32_t PointerArrayBase::bisect(const void* key, CompareFn compare, void* context, bool* equal) const {
    *equal = false;
    if (!key) return -1;
    if (inarray == 0) return 0;
    const std::int64_t last = std::int64_t{inarray} - 1;
    std::int64_t lo = 0;
    std::int64_t hi = inarray;
    std::int64_t mid = (lo + hi) / 2;
    for (;;) {
        assert(mid >= 0 && mid <= last && "bisection left the dense range");
        const int order = guardWith(kGuardCompare, [&] { return compare(context, key, items[mid]); });
        if (order == 0) {
            *equal = true;
            return static_cast<std::int32_t>(mid);
        }
        std::int64_t next;
        if (order < 0) {
            if (mid == 0) return 0;
            hi = mid - 1;
            next = (lo + hi) / 2;
            if (next == mid) return static_cast<std::int32_t>(mid);
        } else {
            if (mid == last) return static_cast<std::int32_t>(inarray);
            lo = mid + 1;
            next = (lo + hi) / 2;
            if (next == mid) return static_cast<std::int32_t>(lo);
        }
        mid = next;
    }
}

std::int32_t PointerArrayBase::findSortedOf(const void* key, CompareFn compare, void* context) const {
    return guardWith(kGuardFindSorted, [&]() -> std::int32_t {
        bool equal = false;
        const std::int32_t at = bisect(key, compare, context, &equal);
        if (equal) return at;
        if (at < 0 || static_cast<std::uint32_t>(at) >= inarray) return kNotFound;
        return compare(context, key, items[at]) == 0 ? at : kNotFound;
    });
}

void PointerArrayBase::closeGap(std::uint32_t index) noexcept {
    std::memmove(items + index, items + index + 1, static_cast<std::size_t>(inarray - index - 1) * sizeof(void*));
    --inarray;
    items[inarray] = nullptr;
}

// The slot is closed before the item is deleted, so a throwing destructor leaves a consistent array.
bool PointerArrayBase::removeAt(std::uint32_t index) {
    if (index >= inarray) return false;
    guardWith(kGuardRemove, [&] {
        void* item = items[index];
        closeGap(index);
        if (owns && item) deleteItem_(item);
    });
    return true;
}

bool PointerArrayBase::detachAt(std::uint32_t index) {
    if (index >= inarray) return false;
    guardWith(kGuardDetach, [&] { closeGap(index); });
    return true;
}

bool PointerArrayBase::removeItem(const void* item, CompareFn compare, void* context) {
    const std::int32_t at = compare ? findSortedOf(item, compare, context) : indexOfItem(item);
    if (at < 0) return true;
    return removeAt(static_cast<std::uint32_t>(at));
}

std::int32_t PointerArrayBase::truncate(std::uint32_t from) {
    const std::uint32_t end = extent();
    if (from >= end) return 0;
    std::int32_t removed = 0;
    for (std::uint32_t i = end; i-- > from;) {
        if (!guardWith(kGuardTruncate, [&] { return removeAt(i); })) return -1;
        ++removed;
    }
    return removed;
}

void PointerArrayBase::deleteAllItems() {
    if (items) {
        guardWith(kGuardDeleteAll, [&] {
            const std::uint32_t end = extent();
            for (std::uint32_t i = 0; i < end; ++i) {
                void* item = items[i];
                items[i] = nullptr;
                if (owns && item) deleteItem_(item);
            }
        });
    }
    sparse = 0;
    inarray = 0;
}

std::int32_t PointerArrayBase::findFreeSlot(std::uint32_t flags) const noexcept {
    if (flags & kFirstFreeSlot) {
        const std::uint32_t end = extent();
        for (std::uint32_t i = 0; i < end; ++i) {
            if (!items[i]) return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    for (std::uint32_t i = 0; i < inarray; ++i) {
        if (!items[i]) return 1;
    }
    return 0;
}

void PointerArrayBase::swapSlots(PointerArrayBase& other) noexcept {
    assert(deleteItem_ == other.deleteItem_ && owns == other.owns && "arrays of another kind");
    std::swap(items, other.items);
    std::swap(allocated, other.allocated);
    std::swap(sparse, other.sparse);
    std::swap(inarray, other.inarray);
}

std::int32_t PointerArrayBase::compact(std::uint32_t flags) noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < allocated; ++i) {
        if (items[i]) items[kept++] = items[i];
    }
    if (items) std::fill(items + kept, items + allocated, nullptr);
    if (flags & kMakeDense) {
        sparse = 0;
        inarray = kept;
    }
    return static_cast<std::int32_t>(kept);
}

// std::sort needs a comparator that does not throw: an exception in the middle of its moves could leave a
// slot duplicated and another lost, and an owning array would then delete an item twice. So the first
// exception is kept, every later comparison answers "not less" (which only shortens std::sort's loops, so
// the slots stay a permutation), and the exception is raised again once std::sort is done.
void PointerArrayBase::sortItems(SlotCompareFn compare, void* context) {
    const std::uint32_t end = extent();
    if (end < 2) return;
    std::exception_ptr failure;
    bool failed = false;
    std::sort(items, items + end, [&](void* a, void* b) {
        if (failed) return false;
        try {
            return compare(context, a, b) < 0;
        } catch (...) {
            failure = std::current_exception();
            failed = true;
            return false;
        }
    });
    if (failed) std::rethrow_exception(failure);
}

void PointerArrayBase::copyItemsFrom(const PointerArrayBase& source, CloneFn clone, void* context,
                                     std::uint32_t limit) {
    if (&source == this) return;
    guardWith(kGuardCopy, [&] {
        deleteAllItems();
        std::uint32_t n = source.extent();
        if (limit != 0 && limit < n) n = limit;
        growTo(n);
        if (items) std::fill(items, items + allocated, nullptr);
        // A copy that shares the source's items must never delete them.
        owns = clone ? source.owns : 0;
        sparse = source.sparse;
        // inarray never counts slots beyond the copied range (a dense source cut by limit).
        inarray = std::min(source.inarray, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            void* item = source.items[i];
            if (item) items[i] = clone ? clone(context, item) : item;
        }
    });
}
