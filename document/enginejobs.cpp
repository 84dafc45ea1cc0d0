// enginejobs.cpp - engine jobs on documents: checks, processing tools, jobs on bare editor documents, downloaded
// bytes into a job, and the validating status.
#include "document/enginejobs.h"

#include "core/char16.h"
#include "core/charsets.h"
#include "core/codepoints.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "document/backgroundcheck.h"
#include "document/checkresults.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "document/tabinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/codepage.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/net/core/bytestream.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/windowcontrol.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/resultswindowservices.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"

#include <QLabel>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {


/// getName bits: the display name, the name a check reports under, a tool's path.
constexpr std::uint32_t kDisplayName = fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress;
constexpr std::uint32_t kCheckName = fileinfoclass::kNameNoModifiedMark | fileinfoclass::kNameFinalAddress |
                                     fileinfoclass::kNameWebAddress | fileinfoclass::kNamePath;
constexpr std::uint32_t kToolPath = fileinfoclass::kNameNoUntitled | fileinfoclass::kNamePath;

/// copyFrom options of a tool's new document, which starts without a result and outside the array.
constexpr std::uint32_t kCopyKeepingPosition = 7;
constexpr std::uint32_t kCopyMovingPosition = 15;
/// UpdateForFileInfoChange code of a tool's new document: the array slot and the tabs, no selection.
constexpr std::uint32_t kSwapForTool =
    tabinfoclass::kReplaceInArray | tabinfoclass::kRefreshTabs | tabinfoclass::kNoSelect;

constexpr char16_t kReplacementChar = 0xFFFD;

const EngineEntryPoints& engine() { return engineEntryPoints(); }

/// The owner window of a run: the given one, else the main window.
std::intptr_t ownerHandle(QWidget* owner) {
    return engineWindowHandle(owner ? owner : mainWindowWidget());
}

volatileclass* runtimeState() { return prg ? prg->runtimeState : nullptr; }
toolsclass* toolSettings() { return prg ? prg->toolSettings : nullptr; }

void showStatus(const char16_t* text, std::uint32_t options) {
    if (MainWindowServices* window = mainWindowServices()) window->showStatusMessage(text, options);
}

/// The hourglass while a job runs, over the main window's status-bar label; restored when it goes.
class BusyStatusLabel {
public:
    BusyStatusLabel()
        : control_(WindowControl::kSaveScreenCursor,
                   mainWindowServices() ? mainWindowServices()->statusTextItem() : nullptr) {
        control_.setScreenCursor(kCursorHourGlass);
    }

private:
    WindowControl control_;
};

bool isTidy(std::int32_t toolKind) {
    return toolKind == ZOLENGINE_JOBKIND_TIDY || toolKind == ZOLENGINE_JOBKIND_TIDY_QUIETLY;
}

/// Frees a job handle on every way out of a scope.
class JobGuard {
public:
    explicit JobGuard(std::int32_t job) noexcept : job_(job) {}
    ~JobGuard() { free(); }
    JobGuard(const JobGuard&) = delete;
    JobGuard& operator=(const JobGuard&) = delete;
    std::int32_t get() const noexcept { return job_; }
    /// Frees the handle now (once).
    void free() { checkedFreeHandleAndReset(&job_, 0); }
    /// Lets go of the handle without freeing it (another owner frees it).
    void release() noexcept { job_ = -1; }

private:
    std::int32_t job_;
};

/// The job kind a check of document runs: by file type, or link extraction for kValidateLinksOnly.
std::int32_t checkKindOf(fileinfoclass* document, std::int32_t configuration) {
    if (configuration == kValidateLinksOnly) return ZOLENGINE_JOBKIND_EXTRACT_LINKS;
    if (!document) return ZOLENGINE_JOBKIND_CHECK_HTML;
    switch (document->resolveFileType(fileinfoclass::kResolveWhenUnset | fileinfoclass::kResolveWhenAutomatic)) {
    case kFileTypeCss: return ZOLENGINE_JOBKIND_CHECK_CSS;
    case kFileTypeJavaScript: return ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT;
    case kFileTypeRobotsTxt: return ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT;
    default: return ZOLENGINE_JOBKIND_CHECK_HTML;
    }
}

/// Sets the job flags of a check in their order; false at the first refusal.
bool setCheckFlags(std::int32_t job, std::uint32_t options) {
    if ((options & kValidateResultsShown) &&
        checkedSetFlag(job, ZOLENGINE_JOB_FLAGS2, ZOLENGINE_JOBFLAG2_RESULTS_SHOWN, 1) < 0)
        return false;
    if ((options & kValidateInSeries) &&
        checkedSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_SINGLE_CHECK, 0) < 0)
        return false;
    if (checkedSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_GATHER_DOCUMENT_DATA, 1) < 0) return false;
    if (checkedSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_EDITOR_DOCUMENT, 1) < 0) return false;
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (settings && (settings->Flags3 & interfaceclass::kFlags3BeginnerMode) &&
        checkedSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_BEGINNER_MODE, 1) < 0)
        return false;
    return true;
}

/// Names the tool input file as the job's file and switches the job to reading it; false at the first refusal.
bool setFileMode(std::int32_t job) {
    const volatileclass* state = runtimeState();
    const char16_t* file = state ? state->toolInputFile.c_str() : u"";
    constexpr std::uint32_t kFileMode =
        ZOLENGINE_JOBFLAG_READ_NAMED_FILE | ZOLENGINE_JOBFLAG_TOOL_INPUT_FILE | ZOLENGINE_JOBFLAG_NOT_FOR_EDITOR;
    return checkedSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, file) >= 0 &&
           checkedSetFlag(job, ZOLENGINE_JOB_FLAGS, kFileMode, 1) >= 0;
}

/// Lines of a check's text handed to the job between two looks at the clock.
constexpr std::int32_t kTextLinesPerStep = 2048;

/// The text of a check: a document's lines, or its file in file mode; false at the first refusal. With between,
/// the lines go in steps with between called after each: its false stops the sending (false answered).
bool setCheckText(std::int32_t job, fileinfoclass* document, bool fileMode,
                  const std::function<bool()>& between = {}) {
    if (fileMode) return setFileMode(job);
    if (!sendDocumentToEngine(document->editDocument, job, document, kTextLinesPerStep, between)) return false;
    if (checkedSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1) < 0) return false;
    StrStoreW name;
    document->getName(name, kCheckName);
    if (name.isEmpty()) name.setString(u"Not Available");
    return checkedSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, name.c_str()) >= 0;
}

/// The remembered top line and caret of the view that shows a document a tool replaces, with the view's
/// painting held until restore (or the end of the scope, whatever happens between).
class ViewPositionHold {
public:
    explicit ViewPositionHold(EditView* view) : view_(view) {
        if (!view_) return;
        topLine_ = view_->topScreenLine();
        caret_ = view_->caretOffset();
        view_->setUpdatesEnabled(false);
    }
    ~ViewPositionHold() {
        if (view_) view_->setUpdatesEnabled(true);
    }
    ViewPositionHold(const ViewPositionHold&) = delete;
    ViewPositionHold& operator=(const ViewPositionHold&) = delete;

    /// Puts the view back at the remembered place (it now shows the new document) and lets it paint.
    void restore() {
        if (!view_) return;
        view_->setCaretOffset(caret_, /*cancelSelection=*/true);
        view_->setTopScreenLine(topLine_);
        view_->setUpdatesEnabled(true);
        view_ = nullptr;
    }

private:
    EditView* view_;
    std::int32_t topLine_ = 0;
    std::int32_t caret_ = 0;
};

/// Replaces old by a new document object holding the tool's result text, as one undoable major change: old
/// becomes the undo copy of the new one, which takes its array slot and tabs. Null (nothing changed) when old is
/// not in a document array.
fileinfoclass* replaceByToolResult(fileinfoclass& old, std::int32_t result, std::int32_t toolKind,
                                   const StrStoreW& toolName) {
    fileinfoclass::DocumentArray* documents = old.owner;
    // The swap below must find old in its array; a document outside one has no tab to swap.
    if (!documents || documents->indexOf(&old) < 0) return nullptr;
    // The tools that change text in place keep the view where it was.
    const bool keepPosition = toolKind == ZOLENGINE_JOBKIND_LOWER_CASE || toolKind == ZOLENGINE_JOBKIND_UPPER_CASE ||
                              toolKind == ZOLENGINE_JOBKIND_TEMPLATE || toolKind == ZOLENGINE_JOBKIND_QUOTE;
    MainWindowServices* window = mainWindowServices();
    EditView* view = window ? window->activeEditView() : nullptr;
    if (!keepPosition || !view || !old.editDocument || view->editDocument() != old.editDocument) view = nullptr;
    ViewPositionHold hold(view);

    auto fresh = std::make_unique<fileinfoclass>(documents);
    fresh->copyFrom(&old, keepPosition ? kCopyKeepingPosition : kCopyMovingPosition);
    fresh->setTextFromEngine(result, fileinfoclass::kEngineTextModified);
    fileinfoclass* created = fresh.release();  // old goes to it next; the array takes it below
    created->setUndoCopy(&old, toolName.c_str());
    created->setSaved(false);
    if (isTidy(toolKind)) created->flags |= fileinfoclass::kDetectEncodingAgain;

    volatileclass* state = runtimeState();
    tabinfoclass::UpdateForFileInfoChange(state ? state->tabStrips.get() : nullptr, created, &old, documents,
                                          kSwapForTool);
    created->applyScheme();
    old.updateOpenedListItem(fileinfoclass::kOpenedListRemove);
    if (window) window->selectTab(window->getCurrentTabControl(), created, nullptr, 0);
    hold.restore();
    return created;
}

/// The status text after a tool run.
void showToolOutcome(int answer, bool changed, std::int32_t toolKind, std::int32_t result, const StrStoreW& toolName) {
    std::u16string text;
    if (answer < 0) {
        text = toolName.toU16String() + u" processing encountered an error.";
        showStatus(text.c_str(), MainWindowServices::kStatusError);
        return;
    }
    if (!changed) {
        text = toolName.toU16String() + u" did not change anything.";
    } else if (toolKind == ZOLENGINE_JOBKIND_QUOTE) {
        const auto countOf = engine().ZOLGetInteger2EZ;
        const std::int32_t count = countOf ? countOf(result, ZOLENGINE_RESULT_QUOTE_COUNT, 0) : -1;
        text = decimalText(count) + u" attribute " + (count == 1 ? u"value" : u"values") + u" quoted or changed.";
    } else {
        text = toolName.toU16String() + u" processing completed successfully.";
    }
    showStatus(text.c_str(), MainWindowServices::kStatusResult);
}

/// Decodes UTF-16 bytes (little-endian, or big-endian with bigEndian) into text. An odd last byte is half a unit: it
/// becomes U+FFFD, as the file reader makes it, and is never read as part of a unit.
void decodeUtf16(StrStoreW& text, std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned first = bytes[i];
        const unsigned second = bytes[i + 1];
        units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8)));
    }
    if (bytes.size() % 2 != 0) units.push_back(kReplacementChar);
    text.setStringAndStringLength(units.c_str(), static_cast<int>(units.size()));
}

/// Whether a space occurs among the first units of bytes read as UTF-16 little-endian.
bool hasSpaceAsUtf16LE(std::span<const std::uint8_t> bytes) {
    std::u16string units;
    const std::size_t count = std::min<std::size_t>(bytes.size() / 2, 1024);
    units.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        units.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return hasSpaceInFirst1024Chars(units.c_str(), units.size(), nullptr);
}

/// The code page a charset the bytes declare names (mode: the sniffer's mode), or -1. The sniffer reads a
/// zero-terminated text, which downloaded bytes are not: it reads a terminated copy.
int declaredCodePage(std::span<const std::uint8_t> bytes, std::int32_t mode) {
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back(0);
    text.push_back(0);
    return detectCharsetOfBuffer(text.data(), mode);
}

/// Whether the document held is still one of the open documents (not another one opened at its address).
bool isOpenDocument(const DocumentRef& document) {
    return document.openIn(prg && prg->runtimeState ? prg->runtimeState->documents.get() : nullptr) != nullptr;
}

/// Whether document is still open with edit as its editor document: one closed meanwhile may have taken its
/// editor document with it, and a reloaded one may have another.
bool stillEdits(const DocumentRef& document, const EditDocument* edit) {
    return edit && isOpenDocument(document) && document.address()->editDocument == edit;
}

/// The document's editor read-only while its check runs on the worker thread, so the results keep matching its
/// text. The flag is given back only to a document still open with the same editor document: one closed
/// meanwhile may have taken its editor document with it.
class ReadOnlyWhileChecked {
public:
    explicit ReadOnlyWhileChecked(fileinfoclass* document)
        : document_(document), edit_(document ? document->editDocument : nullptr) {
        if (!edit_ || edit_->isReadOnly()) {
            edit_ = nullptr;
            return;
        }
        edit_->setReadOnly(true);
    }
    ~ReadOnlyWhileChecked() {
        if (stillEdits(document_, edit_)) edit_->setReadOnly(false);
    }
    ReadOnlyWhileChecked(const ReadOnlyWhileChecked&) = delete;
    ReadOnlyWhileChecked& operator=(const ReadOnlyWhileChecked&) = delete;

private:
    DocumentRef document_;
    EditDocument* edit_;
};

std::atomic<HandOverClock> handOverClock{nullptr};
std::atomic<std::uint64_t> handOverBudget{ReportListView::kSliceBudgetMs};

std::uint64_t handOverNow() noexcept {
    const HandOverClock clock = handOverClock.load();
    return clock ? clock() : getTickCount64();
}
std::uint64_t handOverBudgetMs() noexcept { return handOverBudget.load(); }

/// What the worker reads of a document's result, taken before the run: the document's own state stays on the main
/// thread. A document with a web request has its links read later on the main thread, where its request lives.
CheckResultsSource resultsSourceOf(fileinfoclass* document) {
    CheckResultsSource source;
    source.owner = document;
    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    source.mainOptions = options ? options->Flags2V45 : 0;
    source.readLinks = document && !document->webRequest;
    if (document && document->isBrowserSource()) {
        source.browserSource = true;
        source.browserAddress = document->webAddress;
    } else if (document && document->hasFile) {
        source.fallbackBase = document->path;
    }
    return source;
}

/// Messages and links from which a bundle counts as large: its freeing gives the allocator's free pages back.
constexpr std::uint32_t kLargeResultItems = 10000;

void trimAllocator() noexcept { ::malloc_trim(0); }

std::atomic<MemoryTrim> memoryTrim{&trimAllocator};
std::atomic<std::uint32_t> largeResultItems{kLargeResultItems};

bool isLargeResult(const CheckResults& results) {
    const std::uint32_t items = results.messages.inarray + (results.links ? results.links->extent() : 0);
    return items >= largeResultItems.load(std::memory_order_relaxed);
}

/// Gives the allocator's free pages back on a thread of its own (a trim of a large heap takes a while). A trim
/// that cannot start (no thread, no memory to hand it over) is skipped: it is never worth a stall of the main
/// thread, and the hand-over's end calls this from a destructor, which must not throw.
void trimOffMainThread() noexcept { startOffMainThread(memoryTrim.load()); }

/// Frees a bundle of results (and the engine handle it carries) on a thread of its own: the main thread has
/// no more use for it, and freeing hundreds of thousands of messages and links takes a while. After a large
/// bundle the allocator gives its free pages back to the system: the bundle was made on the check's worker
/// thread, in that thread's arena, and the engine's run left its own freed memory there too. glibc keeps freed
/// memory for reuse, and the worker threads of later checks do not always get the same arena: without the trim
/// the process held about one more result's worth for each arena the checks went through.
///
/// Never raises (a hand-over's clean-up calls it from destructors): without the memory to hand the bundle over,
/// it is freed here, and the trim is left out.
void freeOffMainThread(std::shared_ptr<CheckResults> results) noexcept {
    if (!results) return;
    const auto freeHandle = engine().ZOLFreeHandle;
    const bool large = isLargeResult(*results);
    const MemoryTrim trim = memoryTrim.load();
    std::function<void()> work;
    try {
        work = [results, freeHandle]() mutable {
            if (results->handle >= 0 && freeHandle) freeHandle(results->handle, 0);
            results.reset();  // the last holder frees here, on this thread
        };
    } catch (const std::bad_alloc&) {
        if (results->handle >= 0 && freeHandle) freeHandle(results->handle, 0);
        return;  // the bundle goes with results, here
    }
    results.reset();  // the work holds it now
    runOffMainThread(std::move(work), large ? trim : nullptr);
}

/// A check's run on the worker thread, reported as checkedRunJob reports one; a cancelled run's job is the
/// worker's from here. The worker reads the result into read before it hands the result over.
std::int32_t runInBackground(fileinfoclass* document, std::int32_t configuration, JobGuard& job,
                             const std::shared_ptr<CheckResults>& read) {
    const CheckResultsSource source = resultsSourceOf(document);
    BackgroundCheckPrepare prepare;
    if (document) {
        prepare = [read, source](std::int32_t result, const std::atomic<bool>& stop) {
            readCheckResults(result, source, *read, &stop);
        };
    }
    const std::int32_t result =
        runCheckInBackground(ownerHandle(nullptr), configuration, job.get(), std::move(prepare));
    if (result == kBackgroundCheckCancelled) {
        job.release();
        return result;
    }
    return checkedRunResult(result, job.get());
}

/// The main thread's side of a background check's hand-over, in slices: when a slice's time is up, the events
/// waiting run (under a NestedWaitGuard: no command, idle call or window close meanwhile). The document may be
/// closed by those events, or the program start closing: then the hand-over stops.
class HandOverSlices {
public:
    explicit HandOverSlices(fileinfoclass* document) : document_(document), start_(handOverNow()) {}

    /// True to go on: at once while the slice has time, else after the events ran and the document is still open.
    bool next() {
        if (handOverNow() - start_ < handOverBudgetMs()) return true;
        {
            const NestedWaitGuard guard;
            pumpMessages();
        }
        start_ = handOverNow();
        const volatileclass* state = runtimeState();
        return isOpenDocument(document_) && !(state && state->closing);
    }

private:
    DocumentRef document_;
    std::uint64_t start_;
};

/// The views of a document keep their caret-line frame from the moment the old result's line colours go until the
/// new result's are on (see EditDocument::holdCaretLineFrames): a re-check then changes the frame at most once.
/// A document closed, or given another text store, meanwhile is left alone.
class CaretLineFramesHeld {
public:
    explicit CaretLineFramesHeld(fileinfoclass& document) : document_(&document), held_(document.editDocument) {
        if (held_) held_->holdCaretLineFrames();
    }
    ~CaretLineFramesHeld() { release(); }
    CaretLineFramesHeld(const CaretLineFramesHeld&) = delete;
    CaretLineFramesHeld& operator=(const CaretLineFramesHeld&) = delete;

    void release() {
        if (stillEdits(document_, held_)) held_->releaseCaretLineFrames();
        held_ = nullptr;
    }

private:
    DocumentRef document_;
    EditDocument* held_;
};

/// Lines marked, and messages given their markers, between two looks at the clock.
constexpr std::size_t kLinesPerStep = 2048;
constexpr std::uint32_t kMessagesPerStep = 2048;
/// Units of the structure text appended between two looks at the clock.
constexpr std::size_t kStructureUnitsPerStep = 1 << 16;

/// Takes a finished background check's result into document: the old results go to be freed elsewhere, what the
/// worker read is adopted, then the message markers, the line colours and the structure document follow in
/// slices. False when the document was closed (or the program began closing) between slices: nothing of it may be
/// touched then (a result not adopted yet is freed with what the worker read).
bool handOverResult(fileinfoclass* document, std::int32_t result, std::shared_ptr<CheckResults> read) {
    HandOverSlices slices(document);
    CaretLineFramesHeld frames(*document);
    auto old = std::make_shared<CheckResults>();
    document->detachResults(*old);
    // The old result's trim runs while the new one is still being taken in (its markers, colours and structure
    // allocate meanwhile), and misses what the hand-over frees: once it ends, whichever way, the allocator's free
    // pages are given back once more.
    struct TrimAtEnd {
        bool wanted;
        ~TrimAtEnd() {
            if (wanted) trimOffMainThread();
        }
    } trimAtEnd{isLargeResult(*old)};
    freeOffMainThread(std::move(old));
    if (!slices.next()) {
        read->handle = result;  // never adopted: it goes with the bundle
        freeOffMainThread(std::move(read));
        return false;
    }
    document->adoptResults(result, *read);
    std::u16string structure = std::move(read->structureText);
    const bool structureRead = read->structureRead;
    freeOffMainThread(std::move(read));  // what was not adopted
    for (fileinfoclass::MarkerPlacing markers;;) {
        const bool more = document->placeMessageMarkers(markers, kMessagesPerStep);
        if (!slices.next()) return false;
        if (!more) break;
    }

    const std::vector<std::uint8_t> classes = document->messageLineClasses();
    for (std::size_t line = 0; line < classes.size();) {
        const std::size_t end = std::min(classes.size(), line + kLinesPerStep);
        document->setLineClasses(classes, line, end);
        line = end;
        if (!slices.next()) return false;
    }
    frames.release();
    if (!classes.empty()) {
        for (EditView* view : document->editDocument->views())
            if (view && view->viewport()) view->viewport()->update();
    }
    const auto between = [&slices] { return slices.next(); };
    return !structureRead || document->setStructureText(structure, kStructureUnitsPerStep, between);
}

}  // namespace

void setMemoryTrim(MemoryTrim trim, std::uint32_t largeItems) noexcept {
    memoryTrim.store(trim ? trim : &trimAllocator);
    largeResultItems.store(largeItems ? largeItems : kLargeResultItems);
}

void setHandOverTiming(HandOverClock clock, std::uint64_t budgetMs) noexcept {
    handOverClock.store(clock);
    handOverBudget.store(budgetMs);
}

bool checkLogFileExists(const char16_t* path) {
    struct stat info {};
    if (path && *path && ::stat(utf16ToUtf8(path).c_str(), &info) == 0) return true;
    if (MainWindowServices* window = mainWindowServices()) {
        window->showMessageDialog(nullptr, u"There is currently no log file on disk.",
                                  u"Zolvane: No Log File On Disk", MainWindowServices::kMessageInformation,
                                  u"No log file.", nullptr);
    }
    return false;
}

int validateDocument(fileinfoclass* document, std::int32_t configuration, std::uint32_t options) {
    const bool fileMode = (options & kValidateFileMode) != 0;
    const bool quiet = (options & kValidateQuiet) != 0;
    const bool background = (options & kValidateInBackground) != 0;
    if (!fileMode && !document) return kJobNoDocument;
    if (background && backgroundCheckRunning()) return kJobBusy;
    // The document as it was asked for: events run during the check, and a document opened meanwhile can take the
    // address of this one if it is closed.
    const DocumentRef asked(document);
    volatileclass* state = runtimeState();
    if (!quiet) {
        StrStoreW name;
        if (fileMode) {
            if (state) name = state->toolInputFile;
        } else {
            document->getName(name, kDisplayName);
        }
        const std::u16string text = u"Validating " + name.toU16String() + u"...";
        showStatus(text.c_str(), MainWindowServices::kStatusResult);
    }
    BusyStatusLabel busy;
    // The old results stay until a new result replaces them: a check that fails leaves them as they were.
    const std::int32_t newJob = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    if (newJob < 0) return kJobNoHandle;
    JobGuard job(newJob);
    if (document) document->setJobOptions(job.get());

    if (checkedSetInteger(job.get(), ZOLENGINE_JOB_KIND, checkKindOf(document, configuration)) < 0)
        return kJobKindRefused;
    // Held before the document's validation type is read: loading the configuration on first use is what finds
    // the "errors and warnings only" type that beginner mode checks with, and the first check of a run needs it.
    const std::int32_t configurationHandle = heldConfigurationHandle();
    if (configuration == kValidateOwnConfiguration && document) {
        const std::int32_t own = document->getInfo(4);
        if (own >= 0) configuration = own;
    }
    if (configuration >= 0) {
        if (checkedSetInteger(job.get(), ZOLENGINE_JOB_VALIDATION_TYPE, configuration) < 0) return kJobKindRefused;
        if (document) document->setInteger(configuration, 4);
    }
    if (!setCheckFlags(job.get(), options)) return kJobParameterRefused;
    std::optional<ReadOnlyWhileChecked> readOnly;
    if (background) readOnly.emplace(document);  // from the sending of the text through the hand-over's slices
    bool cancelled = false;
    if (background && document && !fileMode) {
        // The lines go to the job in slices with events between: meanwhile the document may be closed, the check
        // stopped or the program closed (the job is then freed by its guard).
        const CheckPreparation preparing;
        HandOverSlices slices(document);
        const bool sent = setCheckText(job.get(), document, fileMode,
                                       [&] { return slices.next() && !preparing.cancelled(); });
        if (!isOpenDocument(asked)) return kJobNoDocument;
        cancelled = preparing.cancelled() || (state && state->closing);
        if (!sent && !cancelled) return kJobParameterRefused;
    } else if (!setCheckText(job.get(), document, fileMode)) {
        return kJobParameterRefused;
    }
    if ((options & kValidateManyDocuments) &&
        checkedSetFlag(job.get(), ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_MANY_DOCUMENTS, 1) < 0)
        return kJobParameterRefused;

    // What the worker reads from the result; whatever is left of it at the end is freed off the main thread.
    std::shared_ptr<CheckResults> read = background ? std::make_shared<CheckResults>() : nullptr;
    struct FreeLeftOver {
        std::shared_ptr<CheckResults>& read;
        ~FreeLeftOver() { freeOffMainThread(std::move(read)); }
    } freeLeftOver{read};
    const std::int32_t result = cancelled    ? kBackgroundCheckCancelled
                                : background ? runInBackground(document, configurationHandle, job, read)
                                             : checkedRunJob(ownerHandle(nullptr), configurationHandle, job.get(), 0);
    // The run can reach code that closes the document (events, the engine's callbacks): the pointer is only
    // compared from here until it is found among the open documents again.
    if (document && !isOpenDocument(asked)) {
        if (result >= 0) checkedFreeHandle(result, 0);
        return kJobNoDocument;
    }
    if (result == kBackgroundCheckCancelled) {
        // The old results describe a text the user asked to check again: they go with the cancelled check.
        if (document) {
            auto old = std::make_shared<CheckResults>();
            document->detachResults(*old);
            freeOffMainThread(std::move(old));
            document->clearResults(fileinfoclass::kClearRefreshWindow);
        }
        if (!quiet) showStatus(u"Validation cancelled.", MainWindowServices::kStatusError);
        return kJobCancelled;
    }
    if (result < 0) {
        if (!quiet) showStatus(u"Validation failed.", MainWindowServices::kStatusError);
        return kJobRunFailed;
    }
    if (toolsclass* tools = toolSettings()) {
        if (fileMode) {
            if (state) tools->LastValidateToolFile = state->toolInputFile;
        } else if (document->hasFile) {
            tools->LastValidateToolFile = document->path;
        }
    }
    job.free();
    if (fileMode) {
        checkedFreeHandle(result, 0);
    } else if (background) {
        const CheckHandOver handOver;  // no other check starts while events run between the slices
        if (!handOverResult(document, result, std::move(read))) return kJobNoDocument;
    } else {
        // What was imported from the old result goes with it, before the new result is read in.
        document->freeResults();
        document->setResultHandle(result, 0);
    }
    MainWindowServices* window = mainWindowServices();
    if (!(options & (kValidateQuiet | kValidateNoCounts)) && window) window->showResultCounts();
    // A background check's hand-over applied the scheme when it adopted the result, and coloured the lines after.
    if (document && !background) document->applyScheme();
    return kJobDone;
}

int runToolOnDocument(QWidget* owner, std::int32_t toolKind, std::uint32_t options) {
    const bool quiet = (options & kToolQuiet) != 0;
    const bool fileMode = (options & kToolFileMode) != 0;
    StrStoreW toolName;
    if (engine().ZOLGetString6W) toolName.setString(engine().ZOLGetString6W(ZOLENGINE_TOOL_NAMES, toolKind));
    if (!quiet) showStatus(u"Processing...", 0);
    MainWindowServices* window = mainWindowServices();
    fileinfoclass* document = window ? window->getCurrentFileInfo() : nullptr;
    if (!document) return kJobNoCurrentDocument;
    if (isTidy(toolKind) && !fileMode && !document->canRunTools()) {
        const auto display = engine().ZOLDisplayMessage;
        const std::int32_t answer = display ? display(0, ZOLENGINE_CONFIRM_TIDY, 0) : 0;
        if (answer != 1) {
            if (!quiet) showStatus(u"Processing not done.", MainWindowServices::kStatusError);
            return kJobDeclined;
        }
    }

    BusyStatusLabel busy;
    const std::int32_t newJob = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    if (newJob < 0) return kJobNoHandle;
    JobGuard job(newJob);
    if (checkedSetInteger(job.get(), ZOLENGINE_JOB_KIND, toolKind) < 0) return kJobKindRefused;
    document->setJobOptions(job.get());
    if (fileMode) {
        // The job reads the chosen file: naming the current document here would make it read that instead.
        if (!setFileMode(job.get())) return kJobParameterRefused;
    } else {
        sendDocumentToEngine(document->editDocument, job.get(), document);
        StrStoreW name;
        if (document->hasFile) {
            document->getName(name, kToolPath);
            if (checkedSetStringW(job.get(), ZOLENGINE_JOB_DOCUMENT_NAME, name.c_str()) < 0)
                return kJobParameterRefused;
        } else if (!document->getName(name, fileinfoclass::kNameWebAddress).isEmpty()) {
            if (checkedSetStringW(job.get(), ZOLENGINE_JOB_DOCUMENT_ADDRESS, name.c_str()) < 0)
                return kJobParameterRefused;
        }
    }

    const std::int32_t result = checkedRunJob(ownerHandle(owner), heldConfigurationHandle(), job.get(), 0);
    if (result < 0) {
        if (!quiet) showStatus(u"Processing not done.", MainWindowServices::kStatusError);
        return kJobRunFailed;
    }
    if (toolKind == ZOLENGINE_JOBKIND_CONVERT && fileMode) {
        toolsclass* tools = toolSettings();
        if (tools && runtimeState()) tools->LastToolFile = runtimeState()->toolInputFile;
    }
    const bool unchanged = checkedGetFlag(result, ZOLENGINE_RESULT_TOOL_FLAGS, ZOLENGINE_TOOL_UNCHANGED) > 0;
    fileinfoclass* created = nullptr;
    if ((options & kToolReplaceText) && !unchanged &&
        checkedGetFlag(result, ZOLENGINE_RESULT_TOOL_FLAGS, ZOLENGINE_TOOL_NO_TEXT) <= 0)
        created = replaceByToolResult(*document, result, toolKind, toolName);

    int answer = kJobDone;
    if (checkedGetFlag(result, ZOLENGINE_RESULT_RUN_FLAGS, ZOLENGINE_RUN_TOOL_FAILED) > 0) answer = kJobNoDocument;
    const bool changed = answer >= 0 && !unchanged;
    if (changed && created) created->clearResults(fileinfoclass::kClearDropResult | fileinfoclass::kClearRefreshWindow);
    if (!quiet) showToolOutcome(answer, changed, toolKind, result, toolName);
    job.free();
    checkedFreeHandle(result, 0);
    return answer;
}

int runJobOnDocument(QWidget* owner, EditDocument* document, const StrStoreW* path, std::int32_t jobKind) {
    const std::int32_t newJob = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    if (newJob < 0) return kJobNoHandle;
    JobGuard job(newJob);
    if (checkedSetInteger(job.get(), ZOLENGINE_JOB_KIND, jobKind) < 0) return kJobKindRefused;
    sendDocumentToEngine(document, job.get(), nullptr);
    if (path) checkedSetStringW(job.get(), ZOLENGINE_JOB_DOCUMENT_NAME, path->c_str());
    const std::int32_t result = checkedRunJob(ownerHandle(owner), heldConfigurationHandle(), job.get(), 0);
    if (result < 0) return kJobRunFailed;
    loadDocumentFromEngine(document, nullptr, result);
    const bool failed = checkedGetFlag(result, ZOLENGINE_RESULT_RUN_FLAGS, ZOLENGINE_RUN_TOOL_FAILED) > 0;
    const int answer = failed ? kJobNoDocument : kJobDone;
    job.free();
    checkedFreeHandle(result, 0);
    return answer;
}

bool loadDocumentFromEngine(EditDocument* document, fileinfoclass* owner, std::int32_t result) {
    if (!document) return false;
    const EngineEntryPoints& e = engine();
    document->setText(u"");
    const std::int32_t count = e.ZOLGetIntegerEZ ? e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_TEXT_LINE_COUNT) : -1;
    if (count < 0) return false;
    const std::int32_t codePage = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_CODE_PAGE);
    if (codePage >= 0) {
        const bool bom = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_HAS_BOM) != 0;
        if (owner) {
            owner->setCodePage(codePage, true);
            owner->hasBom = owner->saveHasBom = bom ? 1 : 0;
        } else {
            document->setCodePage(codePage);
        }
        document->setWriteBom(bom ? 1 : 0);
    }
    // The lines are joined first and set once: one insertion is far cheaper than one per line.
    std::u16string text;
    bool complete = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t* line = e.ZOLGetString2W ? e.ZOLGetString2W(result, ZOLENGINE_RESULT_TEXT_LINES, i) : nullptr;
        if (!line) {
            complete = false;
            break;
        }
        if (i > 0) text += u'\n';
        text += line;
    }
    {
        UndoGroup group(*document);
        document->setText(text);
    }
    document->clearUndo();
    return complete;
}

void sendStreamToEngine(const MemoryStream* stream, std::int32_t job, const char16_t* charset, std::int32_t fileType) {
    if (!stream) return;
    sendStreamToEngine(std::span<const std::uint8_t>(stream->bytes()), job, charset, fileType);
}

void sendStreamToEngine(std::span<const std::uint8_t> bytes, std::int32_t job, const char16_t* charset,
                        std::int32_t fileType) {
    const EngineEntryPoints& e = engine();
    if (job < 0 || !e.ZOLSetInteger || !e.ZOLSetFlag || !e.ZOLSetStringW) return;
    e.ZOLSetInteger(job, ZOLENGINE_JOB_INPUT_MODE, ZOLENGINE_INPUT_LINES);
    e.ZOLSetInteger(job, ZOLENGINE_JOB_FRESH_INPUT, 0);

    const auto startsWith = [&bytes](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    std::size_t skip = 0;
    int markPage = -1;
    std::uint32_t markKind = ZOLENGINE_BOM_NONE;
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        skip = 3;
        markPage = kCodePageUtf8;
        markKind = ZOLENGINE_BOM_UTF8;
    } else if (startsWith({0xFF, 0xFE})) {
        skip = 2;
        markPage = kCodePageUtf16LE;
        markKind = ZOLENGINE_BOM_UTF16LE;
    } else if (startsWith({0xFE, 0xFF})) {
        skip = 2;
        markPage = kCodePageUtf16BE;
        markKind = ZOLENGINE_BOM_UTF16BE;
    }
    e.ZOLSetFlag(job, ZOLENGINE_JOB_BOM_FLAGS, markKind, 1);
    const std::span<const std::uint8_t> body = bytes.subspan(skip);

    int codePage = -1;
    if (!charset || !*charset) {
        codePage = markPage >= 0 ? markPage : declaredCodePage(bytes, fileType);
    } else if (char16CompareNoCase(charset, u"utf-16") == 0) {
        if (markPage == kCodePageUtf16LE || markPage == kCodePageUtf16BE) codePage = markPage;
        else codePage = hasSpaceAsUtf16LE(body) ? kCodePageUtf16LE : kCodePageUtf16BE;
    } else if (char16CompareNoCase(charset, u"utf-8") == 0) {
        codePage = kCodePageUtf8;
    } else {
        codePage = getCodePageFromCharset(charset);
        if (codePage < 0) codePage = markPage;
    }

    StrStoreExW text;
    const auto* first = reinterpret_cast<const char*>(body.data());
    const auto count = static_cast<std::int64_t>(body.size());
    if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
        decodeUtf16(text, body, /*bigEndian=*/codePage == kCodePageUtf16BE);
    } else {
        text.setStringFromCodePage(first, count, codePage < 0 ? kCodePageAnsi : codePage, 0);
    }
    if (codePage >= 0) setJobCodePage(job, codePage);

    StrStoreW line;
    std::uint32_t breakKind = 0;
    while (text.getNextLine(line, breakKind) != 0) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
}

int revalidateLastDocument() {
    toolsclass* tools = toolSettings();
    volatileclass* state = runtimeState();
    if (tools && state && !tools->LastValidateToolFile.isEmpty()) {
        state->toolInputFile = tools->LastValidateToolFile;
        validateDocument(nullptr, 0, kValidateFileMode);
        return 0;
    }
    if (MainWindowServices* window = mainWindowServices()) {
        window->showMessageDialog(nullptr,
                                  u"There is no previous document to validate. Please validate a document first.",
                                  u"Zolvane: No Previous Document", MainWindowServices::kMessageInformation,
                                  u"Validate a document first.", nullptr);
    }
    return 1;
}

void showValidatingStatus(QWidget* control, std::uint32_t options) {
    QWidget* target = control;
    if (options & kValidatingInMessagesPanel) {
        ResultsWindowServices* results = resultsWindowServices();
        target = results ? results->notValidatedPanel() : nullptr;
    }
    if (!target) return;
    const QString text =
        (options & kValidatingFailed) ? QStringLiteral("A problem occurred.") : QStringLiteral("Validating...");
    if (auto* panel = qobject_cast<Panel*>(target)) {
        panel->setCaption(text);
    } else if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setText(text);
    } else {
        return;
    }
    target->repaint();
}
