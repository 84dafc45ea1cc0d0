// linemarkset.cpp - named, kinded line marks kept as Scintilla markers.
#include "platform/edit/linemarkset.h"

#include "platform/edit/editmarkers_p.h"

#include <Qsci/qsciscintilla.h>

// Ties each name to one Scintilla marker handle and shares a small table of marker numbers among
// the kinds in use. Adding takes a slot for the kind, counts the use and keeps the handle;
// removing deletes by handle and gives the use back, so a slot's count equals the marks that hold
// it. No line number is stored: lookups ask the editor where the handle is now.
static_assert(LineMarkSet::kMaxKinds == kLineMarkKindSlots, "one marker number per kind slot");

namespace {

constexpr int markerOf(int slot) { return kLineMarkMarkerBase + slot; }

}  // namespace

bool LineMarkSet::add(std::u16string_view name, std::int32_t line, int kind) {
    if (line < 0 || line >= editor_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)) return false;
    // The name is entered first (one hash, whether taken or not) and taken out again on any failure after.
    auto [entry, added] = marks_.try_emplace(std::u16string(name), Mark{-1, -1});
    if (!added) return false;
    const int slot = slotFor(kind);
    if (slot < 0) {
        marks_.erase(entry);
        return false;
    }
    // slotFor only writes the kind into a free slot; this count is what makes the slot taken, and
    // what release gives back if the marker cannot be placed.
    ++slots_[slot].uses;
    const long handle = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line),
                                              static_cast<long>(markerOf(slot)));
    if (handle < 0) {
        release(slot);
        marks_.erase(entry);
        return false;
    }
    entry->second = Mark{static_cast<int>(handle), slot};
    return true;
}

bool LineMarkSet::remove(std::u16string_view name) {
    auto found = marks_.find(name);
    if (found == marks_.end()) return false;
    editor_.SendScintilla(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(found->second.handle));
    release(found->second.slot);
    marks_.erase(found);
    return true;
}

bool LineMarkSet::contains(std::u16string_view name) const { return marks_.find(name) != marks_.end(); }

std::int32_t LineMarkSet::line(std::u16string_view name) const {
    auto found = marks_.find(name);
    if (found == marks_.end()) return kNoLine;
    const long at = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE,
                                          static_cast<unsigned long>(found->second.handle));
    return at < 0 ? kNoLine : static_cast<std::int32_t>(at);
}

int LineMarkSet::kindAt(std::int32_t line) const {
    if (line < 0 || marks_.empty()) return 0;
    const auto present = static_cast<unsigned long>(
        editor_.SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line)));
    // The lowest slot wins: with the kinds of slots 1 and 3 both on the line, slot 1's kind is
    // returned. Other marker numbers on the line are ignored.
    for (int slot = 0; slot < kMaxKinds; ++slot)
        if (slots_[slot].uses && (present & (1UL << markerOf(slot)))) return slots_[slot].kind;
    return 0;
}

void LineMarkSet::clear() {
    for (int slot = 0; slot < kMaxKinds; ++slot) {
        if (slots_[slot].uses)
            editor_.SendScintilla(QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(markerOf(slot)));
        slots_[slot] = Slot{};
    }
    marks_.clear();
}

int LineMarkSet::slotFor(int kind) {
    int free = -1;
    // A free slot does not end the scan, since the kind may sit further on: with slot 0 free and
    // kind 5 in slot 2, the result is 2, so one kind never takes two slots.
    for (int slot = 0; slot < kMaxKinds; ++slot) {
        if (slots_[slot].uses && slots_[slot].kind == kind) return slot;
        if (!slots_[slot].uses && free < 0) free = slot;
    }
    if (free >= 0) slots_[free].kind = kind;
    return free;
}

void LineMarkSet::release(int slot) noexcept {
    if (slots_[slot].uses && --slots_[slot].uses == 0) slots_[slot].kind = 0;
}
