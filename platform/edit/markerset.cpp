// markerset.cpp - named markers at UTF-16 offsets of a text that follow its edits.
#include "platform/edit/markerset.h"

#include <algorithm>

bool NamedMarkerSet::set(std::u16string_view name, std::int32_t offset) {
    if (offset < 0) return false;
    // One hash of the name, whether it is new or known: whole results set thousands of markers at a time.
    auto [entry, added] = ids_.try_emplace(std::u16string(name), kNoSlot);
    std::uint32_t id;
    if (added) {
        try {
            if (!freeIds_.empty()) {
                id = freeIds_.back();
                freeIds_.pop_back();
            } else {
                id = static_cast<std::uint32_t>(slotOfId_.size());
                slotOfId_.push_back(kNoSlot);
            }
        } catch (...) {
            ids_.erase(entry);
            throw;
        }
        entry->second = id;
    } else {
        id = entry->second;
        if (slotOfId_[id] != kNoSlot) eraseSlots(slotOfId_[id], slotOfId_[id] + 1);
    }
    insertSlot(id, offset);
    return true;
}

std::int32_t NamedMarkerSet::offset(std::u16string_view name) const {
    auto found = ids_.find(name);
    if (found == ids_.end()) return kNotValid;
    const std::uint32_t slot = slotOfId_[found->second];
    return slot == kNoSlot ? kNotValid : offsets_[slot];
}

bool NamedMarkerSet::contains(std::u16string_view name) const { return ids_.find(name) != ids_.end(); }

bool NamedMarkerSet::remove(std::u16string_view name) {
    auto found = ids_.find(name);
    if (found == ids_.end()) return false;
    const std::uint32_t id = found->second;
    if (slotOfId_[id] != kNoSlot) eraseSlots(slotOfId_[id], slotOfId_[id] + 1);
    ids_.erase(found);
    freeIds_.push_back(id);
    return true;
}

void NamedMarkerSet::clear() {
    ids_.clear();
    slotOfId_.clear();
    freeIds_.clear();
    offsets_.clear();
    idOfSlot_.clear();
}

void NamedMarkerSet::textInserted(std::int32_t offset, std::int32_t count) {
    if (count <= 0 || offsets_.empty()) return;
    const auto first = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
    for (auto it = first; it != offsets_.end(); ++it) *it += count;
}

void NamedMarkerSet::textDeleted(std::int32_t offset, std::int32_t count) {
    if (count <= 0 || offsets_.empty()) return;
    const auto begin = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
    const auto end = std::lower_bound(begin, offsets_.end(), offset + count);
    for (auto it = end; it != offsets_.end(); ++it) *it -= count;
    if (begin != end) {
        for (auto it = begin; it != end; ++it) slotOfId_[idOfSlot_[it - offsets_.begin()]] = kNoSlot;
        eraseSlots(begin - offsets_.begin(), end - offsets_.begin());
    }
}

void NamedMarkerSet::textChanged(const std::vector<TextChange>& changes, bool undone) {
    if (changes.empty() || offsets_.empty()) return;
    // Every marker moves by what the changes wholly before it added or took; one inside a removed range goes. The
    // order of the markers that stay holds, so the vectors are compacted in place. Undone, change next lies where
    // the changes before it (moved) put it, and takes back what it inserted.
    std::size_t kept = 0;
    std::size_t next = 0;   // the first change not wholly before the marker
    std::int64_t shift = 0;
    std::int64_t moved = 0;
    const auto offsetOf = [&](const TextChange& change) { return change.offset + (undone ? moved : 0); };
    const auto removedBy = [undone](const TextChange& change) { return undone ? change.inserted : change.removed; };
    const auto insertedBy = [undone](const TextChange& change) { return undone ? change.removed : change.inserted; };
    for (std::size_t slot = 0; slot < offsets_.size(); ++slot) {
        const std::int32_t at = offsets_[slot];
        while (next < changes.size() && offsetOf(changes[next]) + removedBy(changes[next]) <= at &&
               (removedBy(changes[next]) > 0 || offsetOf(changes[next]) <= at)) {
            shift += insertedBy(changes[next]) - removedBy(changes[next]);
            moved += changes[next].inserted - changes[next].removed;
            ++next;
        }
        const std::uint32_t id = idOfSlot_[slot];
        if (next < changes.size() && offsetOf(changes[next]) <= at) {
            slotOfId_[id] = kNoSlot;   // inside a removed range
            continue;
        }
        offsets_[kept] = static_cast<std::int32_t>(at + shift);
        idOfSlot_[kept] = id;
        slotOfId_[id] = static_cast<std::uint32_t>(kept);
        ++kept;
    }
    offsets_.resize(kept);
    idOfSlot_.resize(kept);
}

void NamedMarkerSet::insertSlot(std::uint32_t id, std::int32_t offset) {
    const std::size_t slot = std::upper_bound(offsets_.begin(), offsets_.end(), offset) - offsets_.begin();
    offsets_.insert(offsets_.begin() + slot, offset);
    try {
        idOfSlot_.insert(idOfSlot_.begin() + slot, id);
    } catch (...) {
        offsets_.erase(offsets_.begin() + slot);
        throw;
    }
    renumberFrom(slot);
}

void NamedMarkerSet::eraseSlots(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) slotOfId_[idOfSlot_[i]] = kNoSlot;
    offsets_.erase(offsets_.begin() + first, offsets_.begin() + last);
    idOfSlot_.erase(idOfSlot_.begin() + first, idOfSlot_.begin() + last);
    renumberFrom(first);
}

void NamedMarkerSet::renumberFrom(std::size_t first) noexcept {
    for (std::size_t i = first; i < idOfSlot_.size(); ++i) slotOfId_[idOfSlot_[i]] = static_cast<std::uint32_t>(i);
}
