// linkrecordindex.cpp - the batch job's hash index of its shared link records (linear probing).
#include "batch/linkrecordindex.h"

#include "core/char16.h"
#include "core/exception.h"
#include "document/editorlinkstore.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

// Keeps record pointers beside their hashes in a power-of-two table and settles collisions by
// stepping to the next slot, wrapping with a mask. reserve has to run before insert, which neither
// grows the table nor looks for an equal record; find serves to rule one out first. Single records
// are never taken out, so a probe may stop at the first empty slot.
EditorLinkStore_Main* LinkRecordIndex::find(const EditorLinkStore_Main* link, std::size_t hash) const noexcept {
    if (capacity_ == 0) return nullptr;
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = hash & mask; slots_[i].link; i = (i + 1) & mask)
        if (slots_[i].hash == hash && EditorLinkStore_Main::compare(link, slots_[i].link) == 0) return slots_[i].link;
    return nullptr;
}

void LinkRecordIndex::reserve(std::size_t more) {
    // Twice the records, in 64 bits, checked before anything is allocated.
    constexpr std::uint64_t kMaxSlots = std::uint64_t{1} << 40;
    // more is capped so that the doubling cannot overflow. With 10 records and more = 7, needed is
    // 34 and the table gets 64 slots.
    const std::uint64_t needed = 2 * (std::uint64_t{size_} + std::min<std::uint64_t>(more, kMaxSlots));
    if (needed <= capacity_) return;
    const std::uint64_t wanted = std::bit_ceil(std::max<std::uint64_t>(needed, 16));
    KxBlock<Slot> grown(wanted <= kMaxSlots ? static_cast<Slot*>(kxMalloc(wanted * sizeof(Slot))) : nullptr);
    if (!grown) {
        throw EOutOfMemoryError(u"LinkRecordIndex::reserve(): failed to allocate memory, slots: " +
                                decimalText(wanted));
    }
    std::fill(grown.get(), grown.get() + wanted, Slot{0, nullptr});
    // The records move into the new table beside the old one, which it then replaces.
    const std::size_t mask = wanted - 1;
    for (std::size_t old = 0; old < capacity_; ++old) {
        if (!slots_[old].link) continue;
        // A record's home slot depends on the table size, so the stored hash is masked anew. No
        // compare is needed, as the records are already distinct.
        std::size_t i = slots_[old].hash & mask;
        while (grown[i].link) i = (i + 1) & mask;
        grown[i] = slots_[old];
    }
    slots_ = std::move(grown);
    capacity_ = wanted;
}

void LinkRecordIndex::insert(EditorLinkStore_Main* link, std::size_t hash) noexcept {
    assert(link && 2 * (size_ + 1) <= capacity_ && "insert without reserved room");
    const std::size_t mask = capacity_ - 1;
    std::size_t i = hash & mask;
    while (slots_[i].link) i = (i + 1) & mask;
    slots_[i] = {hash, link};
    ++size_;
}

void LinkRecordIndex::clear() noexcept {
    std::fill(slots_.get(), slots_.get() + capacity_, Slot{0, nullptr});
    size_ = 0;
}
