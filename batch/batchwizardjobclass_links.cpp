// batchwizardjobclass_links.cpp - link checking during a batch job: a target's links read from its result, its
// records merged into the job's shared store, the engine's link checker started, then waited for after the main
// phase, and its results read back into the records, the targets and the job's counters.
//
// Threads: the engine work thread reads and merges a target's links and starts the checker; the control thread
// waits for it after the work thread has ended, so the shared store has one thread at a time. The checker itself
// runs on the engine's threads and is only polled (bounded pumps of the control thread).
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwindowservices.h"
#include "program/enginebinding.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <vector>

namespace {

const EngineEntryPoints& engine() { return engineEntryPoints(); }

/// The checker's global integer (16001, 16012), or -1 without an engine or on failure.
std::int32_t checkerValue(std::int32_t id) {
    std::int32_t value = -1;
    if (!engine().ZOLGetInteger3 || engine().ZOLGetInteger3(id, &value) < 0) return -1;
    return value;
}

/// Whether the engine's link checker runs (16002 above 0).
bool checkerRuns() { return engine().ZOLGetInteger3EZ && engine().ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) > 0; }

/// "Link checking 50.0% complete [10<>20]...".
StrStoreW progressText(float percent, std::int32_t checked, std::int32_t total) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 1).ptr;
    StrStoreW line(u"Link checking ");
    line.append(utf8ToUtf16(std::string_view(digits, static_cast<std::size_t>(end - digits))).c_str());
    line.append(u"% complete [");
    line.append(decimalText(checked).c_str());
    line.append(u"<>");
    line.append(decimalText(total).c_str());
    line.append(u"]...");
    return line;
}

/// "%.2f" of seconds, locale-free.
std::u16string secondsText(double seconds) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 2).ptr;
    return utf8ToUtf16(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

// ---- the links of a target ----

void BatchWizardJobClass::readTargetLinks(BatchWizTargetClass& target) {
    const EngineEntryPoints& e = engine();
    const std::int32_t result = target.resultHandle;
    StrStoreW base(u"");
    if (target.document) {
        target.document->getName(base, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress |
                                           fileinfoclass::kNameFinalAddress);
    }
    const std::int32_t baseHref = e.ZOLGetInteger4EZW ? e.ZOLGetInteger4EZW(result, ZOLENGINE_RESULT_ARRAY_BY_NAME,
                                                                              u"basehref")
                                                      : -1;
    // The engine names the array for every page; a page without a base element leaves it empty, and then the
    // page's own address is the base, as for open documents.
    const char16_t* element =
        baseHref >= 0 && e.ZOLGetString4W ? e.ZOLGetString4W(result, ZOLENGINE_RESULT_ARRAY_TEXT, baseHref, 0)
                                          : nullptr;
    if (element && *element) {
        base.setString(element);
    } else if (base.isEmpty()) {
        const fileinfoextraclass* request = target.request.get();
        if (request && (request->flags & fileinfoextraclass::kRedirected) && !request->location.isEmpty()) {
            base = request->location;
        } else if (request && !request->url.isEmpty()) {
            base = request->url;
        } else {
            base = target.text;
        }
    }
    EditorLinkStore::setString(result, &target.links, nullptr, &linkStringPool, target.request.get(), nullptr,
                               base.isEmpty() ? nullptr : base.c_str());
}

void BatchWizardJobClass::mergeTargetLinks(BatchWizTargetClass& target) {
    if (!target.links) return;
    if (!linkStore) EditorLinkStore::reset(linkStore, linkStringPool);
    EditorLinkPool& store = *linkStore;
    EditorLinkList& links = *target.links;
    const auto compare = &EditorLinkStore_Main::compare;

    // First find every entry's place without changing anything, so that a failed allocation leaves the target
    // owning its records. An entry whose link is already shared gets the shared record; the others are sorted,
    // so that equal links of this target find each other and all of them join the store in one merge (a page
    // with many links costs n log n, not a shifting insert per link).
    struct Pending {
        EditorLinkStore_Loc* entry;
        EditorLinkStore_Main* shared;
    };
    std::vector<Pending> known;
    std::vector<EditorLinkStore_Loc*> fresh;
    for (EditorLinkStore_Loc* entry : links) {
        if (!entry || !entry->link) continue;
        if (!entry->ownsLink) continue;  // merged already
        const std::int32_t at = store.inarray ? store.findSorted(entry->link, compare) : EditorLinkPool::kNotFound;
        if (at >= 0)
            known.push_back({entry, store[static_cast<std::uint32_t>(at)]});
        else
            fresh.push_back(entry);
    }
    std::stable_sort(fresh.begin(), fresh.end(), [](const EditorLinkStore_Loc* a, const EditorLinkStore_Loc* b) {
        return EditorLinkStore_Main::compare(a->link, b->link) < 0;
    });
    std::vector<EditorLinkStore_Main*> added;
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (i == 0 || EditorLinkStore_Main::compare(fresh[i - 1]->link, fresh[i]->link) != 0)
            added.push_back(fresh[i]->link);
    const std::uint32_t oldCount = store.inarray;
    store.updateArrayLength(oldCount + static_cast<std::uint32_t>(added.size()));  // may throw: nothing moved

    // From here nothing throws: the store takes the records over.
    for (const Pending& p : known) {
        if (p.entry->link != p.shared) delete p.entry->link;
        p.entry->link = p.shared;
    }
    EditorLinkStore_Main* kept = nullptr;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EditorLinkStore_Loc* entry = fresh[i];
        if (kept && EditorLinkStore_Main::compare(kept, entry->link) == 0) {
            delete entry->link;
            entry->link = kept;
        } else {
            kept = entry->link;
        }
    }
    // Merge from the back into the grown block: both runs are sorted, and an added record is new to the store.
    std::int64_t i = static_cast<std::int64_t>(oldCount) - 1;
    std::int64_t j = static_cast<std::int64_t>(added.size()) - 1;
    for (std::int64_t w = i + j + 1; j >= 0; --w) {
        if (i >= 0 && EditorLinkStore_Main::compare(store[static_cast<std::uint32_t>(i)], added[j]) > 0)
            store.items[w] = store.items[i--];
        else
            store.items[w] = added[j--];
    }
    store.inarray = oldCount + static_cast<std::uint32_t>(added.size());
    if (!added.empty()) store.clean = 0;
    for (EditorLinkStore_Loc* entry : links)
        if (entry) entry->ownsLink = false;
}

const KXAuthStore* BatchWizardJobClass::linkCredentials(const StrStoreW& address) const {
    return findAuthStoreForURL(address);
}

// ---- the checker ----

void BatchWizardJobClass::startLinkChecker(bool force) {
    if (!force && (runFlags.load() & kRunLinkCheckerStarted) &&
        clock->ticks() - linkCheckerStartTicks < kLinkCheckerRestartMs)
        return;
    addProgressLine(3, u"Starting (or restarting) the link checker...", kLinePlain | kLineFlush);
    linkCheckerStartTicks = clock->ticks();
    runFlags.fetch_or(kRunLinkCheckerStarted);
    // The engine's link-check job is made on the main thread, whichever thread of the job asks.
    if (controlThread) controlThread->Synchronize([this] { host().startLinkChecker(*this); });
}

void BatchJobHost::startLinkChecker(BatchWizardJobClass&) {
    startLinkCheckJob(batchWindowWidget(), BatchWizardJobClass::kLinkCheckJobFlags);
}

void BatchWizardJobClass::runLinkChecker() {
    if (!tempTargets) return;
    const EngineEntryPoints& e = engine();
    const std::uint64_t start = clock->ticks();
    if (abortRequested()) {
        if (checkerRuns()) {
            if (e.ZOLSetFlag2) e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
            addProgressLine(1, u"Waiting for the link checker to abort...", kLinePlain);
        }
    } else {
        addProgressLine(1, u"Waiting for the link checker to finish (this could take awhile)...", kLinePlain);
        if (e.ZOLSetInteger3) e.ZOLSetInteger3(ZOLENGINE_LINKS_CHECKED_SINCE_MARK, 0);
        if (!checkerRuns()) startLinkChecker(/*force=*/true);
    }
    processingFlags->fetch_or(kProcessingLinkCheck);

    if (checkerRuns()) {
        if ((optionFlags & kOptionLinkCheckerFollows) && e.ZOLSetInteger)
            e.ZOLSetInteger(runConfiguration(), ZOLENGINE_OPTION_BATCH_FOLLOWS_LINK_CHECKER, 10);
        float lastPercent = -1.0f;
        std::uint64_t lastReport = clock->ticks();
        // Each round is one bounded pump; the wait ends when the checker ends or the run is aborted (the
        // window's Stop), never on its own: a slow site only makes it longer, with its progress line.
        while (checkerRuns() && !abortRequested()) {
            clock->pump(300);
            dispatchThreadMessages();
            const std::uint64_t now = clock->ticks();
            if (now - lastReport < 600) continue;
            lastReport = now;
            const std::int32_t total = checkerValue(ZOLENGINE_LINKS_TO_CHECK);
            const std::int32_t checked = checkerValue(ZOLENGINE_LINKS_CHECKED);
            if (total < 1 || checked < 0) continue;
            const float percent = static_cast<float>(checked) / static_cast<float>(total) * 100.0f;
            if (percent == lastPercent) continue;
            lastPercent = percent;
            {
                std::unique_lock lock(progressLock, std::try_to_lock);
                if (lock.owns_lock()) {
                    progressStatusPending.pending = 1;
                    progressStatusPending.value = static_cast<std::int32_t>(percent);
                    progressStatusPending.done = -1;
                    progressStatusPending.total = -1;
                    progressStatusPending.mode = 64;
                }
            }
            addProgressLine(1, progressText(percent, checked, total).c_str(), kLinePlain | kLineReplace | 0x10);
        }
        if (abortRequested()) {
            // A Stop during the wait stops the checker too: its threads would otherwise go on requesting links
            // for a run that has ended. The counts stay unread, and the link-check bit stays set until the next
            // job clears the word.
            if (checkerRuns() && e.ZOLSetFlag2) e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
            addProgressLine(1, nullptr, kLineAbort);
            return;
        }
    }

    if (linkStore) fileinfoclass::updateLinkArray(linkStore.get(), this, 18);
    for (BatchWizTargetClass* target : *tempTargets) {
        if (!target || !target->links) continue;
        fileinfoclass::updateLinkArray(target->links.get(), fileinfoclass::kLinksCountOnly);
        target->badLinks = std::max(EditorLinkStore::counter(target->links.get(), EditorLinkStore::kBadEntry), 0);
        target->linkWarnings =
            std::max(EditorLinkStore::counter(target->links.get(), EditorLinkStore::kWarningEntry), 0);
        if (target->badLinks > 0) {
            badLinkTotal.fetch_add(target->badLinks);
            targetsWithBadLinks.fetch_add(1);
        }
    }
    if (!abortRequested()) {
        const double seconds = static_cast<double>(clock->ticks() - start) / 1000.0;
        StrStoreW line(u"Finished link checking in ");
        line.append(secondsText(seconds).c_str());
        line.append(u" seconds.");
        addProgressLine(1, line.c_str(), kLinePlain);
    }
    processingFlags->fetch_and(~kProcessingLinkCheck);
}
