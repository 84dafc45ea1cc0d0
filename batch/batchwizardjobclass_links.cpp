// batchwizardjobclass_links.cpp - link checking during a batch job: a target's links read from its result, its
// records merged into the job's shared store, the engine's link checker started, then waited for after the main
// phase, and its results read back into the records, the targets and the job's counters.
//
// Threads: the engine work thread reads and merges a target's links and starts the checker; the control thread
// waits for it after the work thread has ended, so the shared store has one thread at a time. The checker itself
// runs on the engine's threads and is only polled (bounded pumps of the control thread).
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "batch/opendocumentcopy.h"
#include "core/char16.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwindowservices.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "support/kxurl.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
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

/// The order of two texts by their UTF-16 code units, as std::u16string_view::compare gives it (-1, 0, 1); the
/// equal start that link addresses share is passed over four units at a time.
int compareUnits(std::u16string_view a, std::u16string_view b) noexcept {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) break;
    }
    for (; i < common; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

/// "%.2f" of seconds, locale-free.
std::u16string secondsText(double seconds) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 2).ptr;
    return utf8ToUtf16(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

/// The address a target's relative links start from: the document's name when it is open in the editor, else
/// the final address of its request (after redirects), its requested address, or its text.
StrStoreW pageAddress(const BatchWizTargetClass& target) {
    StrStoreW page(u"");
    if (target.document) page = target.document->pageAddress();
    if (!page.isEmpty()) return page;
    const fileinfoextraclass* request = target.request.get();
    if (request && (request->flags & fileinfoextraclass::kRedirected) && !request->location.isEmpty())
        return request->location;
    if (request && !request->url.isEmpty()) return request->url;
    return target.text;
}

/// A base element's address made absolute against its page (a local path as its file URL), as a browser
/// does: "../" on /site/sub/page.html is file:///site/. The element as written when it does not parse against
/// the page, so that the engine says why no link can be made absolute.
StrStoreW resolvedBase(const char16_t* element, const StrStoreW& page) {
    StrStoreW pageUrl;
    KXURL pageParsed;
    const bool havePage = pathToFileUrl(pageUrl, page.c_str()) && pageParsed.parse(pageUrl.c_str(), nullptr);
    // A page address that parsed is a base, whatever it noted on the way (a base with a note counts as none).
    if (havePage) pageParsed.error.reset();
    KXURL base;
    if (!base.parse(element, havePage ? &pageParsed : nullptr)) return StrStoreW(element);
    StrStoreW resolved;
    base.serialize(resolved, 0);
    return resolved;
}

}  // namespace

// ---- the links of a target ----

void BatchWizardJobClass::readTargetLinks(BatchWizTargetClass& target) {
    const EngineEntryPoints& e = engine();
    const std::int32_t result = target.resultHandle;
    StrStoreW base = pageAddress(target);
    const std::int32_t baseHref = e.ZOLGetInteger4EZW ? e.ZOLGetInteger4EZW(result, ZOLENGINE_RESULT_ARRAY_BY_NAME,
                                                                              u"basehref")
                                                      : -1;
    // The engine names the array for every page; a page without a base element leaves it empty, and then the
    // page's own address is the base, as for open documents.
    const char16_t* element =
        baseHref >= 0 && e.ZOLGetString4W ? e.ZOLGetString4W(result, ZOLENGINE_RESULT_ARRAY_TEXT, baseHref, 0)
                                          : nullptr;
    if (element && *element) base = resolvedBase(element, base);
    EditorLinkStore::setString(result, &target.links, nullptr, &linkStringPool, target.request.get(), nullptr,
                               base.isEmpty() ? nullptr : base.c_str());
}

void BatchWizardJobClass::mergeTargetLinks(BatchWizTargetClass& target) {
    if (!target.links) return;
    if (!linkStore) EditorLinkStore::reset(linkStore, linkStringPool);
    EditorLinkPool& store = *linkStore;
    if (linkIndex_.size() != store.inarray) indexLinkStore();

    // First look every entry up without changing anything, so that a failed allocation leaves the target
    // owning its records. Each lookup is one hash and, on a match, one comparison: a run's cost grows with its
    // links, not with the links times the records already shared.
    struct Pending {
        EditorLinkStore_Loc* entry;
        std::size_t hash;
        EditorLinkStore_Main* shared;
    };
    std::vector<Pending> pending;
    pending.reserve(target.links->inarray);
    std::uint32_t fresh = 0;
    for (EditorLinkStore_Loc* entry : *target.links) {
        if (!entry || !entry->link || !entry->ownsLink) continue;  // no record, or merged already
        const std::size_t hash = EditorLinkStore_Main::hash(entry->link);
        EditorLinkStore_Main* shared = linkIndex_.find(entry->link, hash);
        if (!shared) ++fresh;
        pending.push_back({entry, hash, shared});
    }
    if (std::uint64_t{store.inarray} + fresh > UINT32_MAX)
        throw EOutOfMemoryError(u"BatchWizardJobClass::mergeTargetLinks(): too many links, records: " +
                                decimalText(store.inarray));
    linkIndex_.reserve(fresh);                        // may throw: nothing changed
    store.updateArrayLength(store.inarray + fresh);  // likewise

    // From here nothing throws: the store takes the new records over in the order they come, and an entry of a
    // known link gets the shared record in place of its own. orderLinkStore sorts the store when it is read.
    for (const Pending& p : pending) {
        EditorLinkStore_Main* own = p.entry->link;
        // A link met twice on this page is new for its first entry only.
        EditorLinkStore_Main* shared = p.shared ? p.shared : linkIndex_.find(own, p.hash);
        if (shared) {
            if (own != shared) delete own;
            p.entry->link = shared;
            continue;
        }
        linkIndex_.insert(own, p.hash);
        store.items[store.inarray++] = own;
        store.clean = 0;
        linkStoreOrdered_ = false;
    }
    for (EditorLinkStore_Loc* entry : *target.links)
        if (entry) entry->ownsLink = false;
}

void BatchWizardJobClass::orderLinkStore() {
    if (!linkStore || linkStoreOrdered_) return;
    // Sorted by EditorLinkStore_Main::compare, which orders by the address text first. The texts are compared
    // from a list of their own, so that most comparisons read the two texts and not the records; only records
    // of one address are compared whole. The records are distinct (the merge keeps one of each), so the order
    // is the one compare defines, whatever the sort.
    struct Key {
        std::u16string_view text;
        EditorLinkStore_Main* link;
    };
    EditorLinkPool& store = *linkStore;
    const std::uint32_t count = store.extent();
    std::vector<Key> keys;
    keys.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        EditorLinkStore_Main* link = store[i];
        keys.push_back({link->view(), link});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (const int order = compareUnits(a.text, b.text)) return order < 0;
        return EditorLinkStore_Main::compare(a.link, b.link) < 0;
    });
    for (std::uint32_t i = 0; i < count; ++i) store.items[i] = keys[i].link;
    linkStoreOrdered_ = true;
}

void BatchWizardJobClass::indexLinkStore() {
    linkStoreOrdered_ = false;
    linkIndex_.clear();
    linkIndex_.reserve(linkStore->inarray);
    for (EditorLinkStore_Main* link : *linkStore) linkIndex_.insert(link, EditorLinkStore_Main::hash(link));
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
        if ((optionFlags & batchwizclass::kOptionShowProgress) && e.ZOLSetInteger)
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
                    progressStatusPending.mode = kBarNoOverallText;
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

    orderLinkStore();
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
