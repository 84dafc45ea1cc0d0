// nametable.cpp - the case-ignoring hashed name table.
#include "engine/nametable.h"

#include "core/char16.h"

#include <algorithm>

namespace engine {
namespace {

// Must fold case exactly as hashOf does, or equal names could start probing at different slots and
// be missed.
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

}  // namespace

NameTable::NameTable(std::span<const NameEntry> entries) : entries_(entries) {
    // The capacity stays a power of two so that a mask can replace the modulo: 20 entries give 64
    // slots and the mask 63.
    std::size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;  // at most half full: short probe runs
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    // Has to come before the loop below, whose find refuses names longer than longest_.
    for (const NameEntry& entry : entries) longest_ = std::max(longest_, entry.name.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Looks in the part built so far, so the first of two equal names wins.
        if (find(entries[i].name)) continue;
        std::size_t slot = hashOf(entries[i].name) & mask_;
        while (slots_[slot] != 0) slot = (slot + 1) & mask_;
        slots_[slot] = static_cast<std::int32_t>(i + 1);
    }
}

// FNV-1a over the lower-case units.
std::uint32_t NameTable::hashOf(std::u16string_view name) noexcept {
    std::uint32_t hash = 2166136261u;
    for (const char16_t c : name) {
        hash = (hash ^ char16ToLower(c)) * 16777619u;
    }
    return hash;
}

const NameEntry* NameTable::find(std::u16string_view name) const noexcept {
    if (name.empty() || name.size() > longest_) return nullptr;
    // Probing ends at a free slot, and one always exists because at most half are taken.
    for (std::size_t slot = hashOf(name) & mask_; slots_[slot] != 0; slot = (slot + 1) & mask_) {
        const NameEntry& entry = entries_[static_cast<std::size_t>(slots_[slot] - 1)];
        if (equalsIgnoringCase(entry.name, name)) return &entry;
    }
    return nullptr;
}

}  // namespace engine
