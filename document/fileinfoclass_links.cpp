// fileinfoclass_links.cpp - fileinfoclass: the import of the links of a document's result, their status refresh from
// the engine's link checker and the counts of good, bad, warning and unchecked links.
#include "document/fileinfoclass.h"

#include "core/exception.h"
#include "document/fileinfoextraclass.h"
#include "program/enginebinding.h"

namespace {

// Tally of a single pass over a list. It starts at zero and storeCounts assigns its fields, so a
// recount replaces the former numbers instead of adding to them.
struct LinkCounts {
    std::int32_t good = 0;
    std::int32_t bad = 0;
    std::int32_t notChecked = 0;
    std::int32_t warning = 0;

    void add(const EditorLinkStore_Main& link) {
        switch (link.status) {
        case EditorLinkStore_Main::kGood: ++good; break;
        case EditorLinkStore_Main::kBad: ++bad; break;
        case EditorLinkStore_Main::kNotChecked:
        case -1: ++notChecked; break;
        case EditorLinkStore_Main::kWarning: ++warning; break;
        default: break;  // 0 and unknown values are counted nowhere
        }
    }
};

// A force flag outranks everything except a null list. Without one, the numbers must hold at least
// kEntryCount entries before two of them are read: state 1 with counts-current 0 gives true, state
// 1 with counts-current 1 gives false.
template <class List>
bool recountDue(List* links, std::uint32_t flags) {
    if (!links) return false;
    if (flags & (fileinfoclass::kLinksForce | fileinfoclass::kLinksForceToo)) return true;
    if (!links->numbers || links->numbers->count < EditorLinkStore::kEntryCount) return false;
    return (*links->numbers)[EditorLinkStore::kStateEntry] == 1 &&
           (*links->numbers)[EditorLinkStore::kCountsCurrentEntry] != 1;
}

template <class List>
void storeCounts(List& links, const LinkCounts& counts) {
    // Only a forced recount arrives here without numbers, because recountDue otherwise turns such
    // a list away.
    if (!links.numbers) links.numbers = new IntStoreW(static_cast<int>(EditorLinkStore::kEntryCount), 0);
    IntStoreW& numbers = *links.numbers;
    numbers.fillTo(EditorLinkStore::kEntryCount, 0);
    numbers[EditorLinkStore::kGoodEntry] = counts.good;
    numbers[EditorLinkStore::kBadEntry] = counts.bad;
    numbers[EditorLinkStore::kNotCheckedEntry] = counts.notChecked;
    numbers[EditorLinkStore::kWarningEntry] = counts.warning;
    // Makes later unforced calls return early in recountDue for as long as this entry stays 1.
    numbers[EditorLinkStore::kCountsCurrentEntry] = 1;
}

/// Every slot of the list's extent holds an occurrence with a record; raises the texts of `where` otherwise.
EditorLinkStore_Main& recordAt(const EditorLinkList& links, std::uint32_t i, const char16_t* where) {
    const EditorLinkStore_Loc* occurrence = links.getPointer(i);
    if (!occurrence) throw Exception(std::u16string(where) + u": linklocptr is NULL");
    if (!occurrence->link) throw Exception(std::u16string(where) + u": linkptr is NULL");
    return *occurrence->link;
}

}  // namespace

std::int32_t fileinfoclass::importLinks() {
    const char16_t* base = baseAddress();
    const StrStoreW kept(base ? base : u"");  // baseAddress may point into stringResult
    // A missing and an empty base address both reach setString as null.
    return EditorLinkStore::setString(resultHandle, &links, nullptr, &linkSupport, webRequest, &linkCount,
                                      kept.isEmpty() ? nullptr : kept.c_str());
}

// Counts occurrences, not distinct records: two entries pointing to the same record add two.
// Statuses are refreshed in a full pass before the counting starts, so the tally sees the new
// values.
void fileinfoclass::updateLinkArray(EditorLinkList* list, std::uint32_t flags) {
    if (!recountDue(list, flags)) return;
    if (!(flags & kLinksCountOnly)) updateLinkArrayFromDLL(list);
    LinkCounts counts;
    for (std::uint32_t i = 0; i < list->extent(); ++i)
        counts.add(recordAt(*list, i, u"fileinfoclass::updateLinkArray()"));
    // Reached only after a complete pass; if recordAt throws, the list keeps its former counts.
    storeCounts(*list, counts);
}

// The pool holds the records themselves, so one loop refreshes and counts each of them, handing
// job to the refresh where the list overload passes null.
void fileinfoclass::updateLinkArray(EditorLinkPool* pool, BatchLinkJob* job, std::uint32_t flags) {
    if (!recountDue(pool, flags)) return;
    LinkCounts counts;
    for (std::uint32_t i = 0; i < pool->extent(); ++i) {
        EditorLinkStore_Main* link = pool->getPointer(i);
        // Records before the gap may already be refreshed by now, while the stored counts are
        // still the old ones.
        if (!link) throw Exception(u"fileinfoclass::updateLinkArray(): linkptr is NULL");
        if (!(flags & kLinksCountOnly)) link->refreshStatus(job);
        counts.add(*link);
    }
    storeCounts(*pool, counts);
}

// Writes no counts itself; updateLinkArray tallies afterwards.
void fileinfoclass::updateLinkArrayFromDLL(EditorLinkList* list) {
    if (!list) return;
    for (std::uint32_t i = 0; i < list->extent(); ++i)
        recordAt(*list, i, u"fileinfoclass::updateLinkArrayFromDLL()").refreshStatus(nullptr);
}

// Clears just the kSubmitted bit, and local links keep theirs. Empty slots are skipped here,
// whereas the counting passes raise an exception for them.
void fileinfoclass::resetLinkCheckMarks() {
    if (!links) return;
    for (EditorLinkStore_Loc* place : *links)
        if (place && place->link && !place->link->isLocal) place->link->flags &= ~EditorLinkStore_Main::kSubmitted;
}

void fileinfoclass::resetLinkCheckMarks(DocumentArray* documents) {
    if (!documents) return;
    for (fileinfoclass* document : *documents)
        if (document) document->resetLinkCheckMarks();
}
