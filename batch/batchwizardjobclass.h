// batchwizardjobclass.h - BatchWizardJobClass, one batch run: its record, its five locks, its progress log
// and the user-function hooks it calls.
//
// Threads: the control thread runs the job, the engine work thread joins during the main phase, and the main
// thread takes the buffered progress lines. Flags and counters that several threads touch are atomics; the
// queues and the log are guarded by the five locks (progressLock always innermost, followLock before
// userFunctionLock, queueLock never held while another is taken). No lock is held while a thread waits for the
// main thread (the synchronise call), so main-thread code may take any of them. The job reads its own copy of the
// settings (BatchJobSettings), taken on the main thread when it begins; only the verbosity is read live. The job
// reaches the window only through its BatchJobHost, and it is deleted on the main thread (destroy), so no window
// timer handler runs while its locks go away; a window being torn down refuses that hand-over and stops its own
// handlers first, and the job is then deleted on its control thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "batch/batchjobclock.h"
#include "batch/batchwiztargetclass.h"
#include "batch/linkrecordindex.h"
#include "batch/opendocumentcopy.h"
#include "core/errorstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "document/batchlinkjob.h"
#include "document/credentialsprefix.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoextraclass.h"
#include "platform/ui/zolthread.h"
#include "script/interpreterw.h"
#include "script/scripthost.h"
#include "support/filestorew.h"
#include "support/stringarraystorew.h"

class BatchJobHost;
class BatchJobSettings;
class EditorLinkStore_Main;
class FileTypeMemo;
class HttpClient;
class KXHttpArrayClass;
class fileinfoclass;
class batchwizclass;
class batchwizclass2;

/// Credentials that count for the addresses below a prefix. The prefix is parsed once; an address is covered
/// when its scheme, host and port equal the prefix's and its path lies below the prefix's folder.
class KXAuthStoreWithPath : public KXAuthStore {
public:
    CredentialsPrefix prefix;
};

/// One buffered progress line.
class ProgressCacheClass {
public:
    StrStoreW text;
    std::int32_t level = 0;
    std::int32_t flags = 0;
};

class ProgressHandOver;

class BatchWizardJobClass : public ScriptHost, public BatchLinkJob {
    /// Clears the host's running-job slot once the job is gone. As the first member it is destroyed after every
    /// other one: a window being torn down waits for the slot, and the job's targets, interpreter and link store
    /// must be gone before the window may go.
    class RunningSlotRelease {
    public:
        RunningSlotRelease(BatchJobHost& host, BatchWizardJobClass* job) noexcept : host_(host), job_(job) {}
        ~RunningSlotRelease();
        RunningSlotRelease(const RunningSlotRelease&) = delete;
        RunningSlotRelease& operator=(const RunningSlotRelease&) = delete;

    private:
        BatchJobHost& host_;
        BatchWizardJobClass* job_;
    };
    RunningSlotRelease slotRelease_;

public:
    // ---- processingFlags bits (the window's control word) ----
    static constexpr std::uint32_t kProcessingAbort = 0x01;
    static constexpr std::uint32_t kProcessingFailedStart = 0x02;
    static constexpr std::uint32_t kProcessingResultsWritten = 0x04;
    static constexpr std::uint32_t kProcessingPause = 0x08;
    static constexpr std::uint32_t kProcessingLinkCheck = 0x10;

    // ---- jobFlags bits ----
    static constexpr std::uint32_t kJobLinksSubmitted = 0x01;
    static constexpr std::uint32_t kJobDownloadsLeft = 0x02;
    static constexpr std::uint32_t kJobMainPhase = 0x04;
    static constexpr std::uint32_t kJobStopRequested = 0x08;
    static constexpr std::uint32_t kJobQueueEmpty = 0x10;
    static constexpr std::uint32_t kJobWorkParked = 0x20;
    static constexpr std::uint32_t kJobWritingReport = 0x40;

    // ---- runFlags bits ----
    static constexpr std::uint32_t kRunExternalCss = 0x01;      ///< the report links the copied style sheet
    static constexpr std::uint32_t kRunAllCaseBlind = 0x02;     ///< "cistrings" was "*"
    static constexpr std::uint32_t kRunNoCaseBlindList = 0x04;  ///< "cistrings" was empty
    static constexpr std::uint32_t kRunAbortLineWritten = 0x10;

    // ---- page codes of the report ----
    static constexpr std::int32_t kPageDuplicateDescriptions = -5;
    static constexpr std::int32_t kPageDuplicateTitles = -4;
    static constexpr std::int32_t kPageImportantMessages = -3;
    static constexpr std::int32_t kPageMasterLinks = -2;
    static constexpr std::int32_t kPageSingle = -1;
    static constexpr std::int32_t kPageSummary = 0;
    // Flags of reports_GetFilename.
    static constexpr std::uint32_t kReportNameOnly = 0x1;
    static constexpr std::uint32_t kReportWildcard = 0x2;
    static constexpr std::uint32_t kReportAnchor = 0x4;
    /// Mark of a link record that goes to the link checker (its flag word).
    static constexpr std::uint32_t kLinkMarkedForCheck = 0x10;

    // ---- progress line flags ----
    static constexpr std::int32_t kLinePlain = 0x0001;
    static constexpr std::int32_t kLineError = 0x0002;
    static constexpr std::int32_t kLineAbort = 0x0004;
    static constexpr std::int32_t kLineReplace = 0x0008;
    static constexpr std::int32_t kLineNotLogged = 0x0020;
    static constexpr std::int32_t kLineNeverImportant = 0x0040;
    static constexpr std::int32_t kLineFlush = 0x0080;
    static constexpr std::int32_t kLineStatusBar = 0x0100;
    static constexpr std::int32_t kLineNoScroll = 0x0200;
    static constexpr std::int32_t kLineImportant = 0x0400;
    static constexpr std::int32_t kLineUser = 0x0800;
    static constexpr std::int32_t kLineWarning = 0x1000;
    /// Buffered lines that trigger a hand-over to the window.
    static constexpr std::int32_t kHandOverLines = 30;

    // ---- modes of the progress requests (OverallRequest and ProgressStatusRequest) ----
    // The first of the four position bits decides the bar's new position; without one the bar stays.
    static constexpr std::uint32_t kBarZero = 0x01;
    static constexpr std::uint32_t kBarAdd = 0x02;            ///< the value added to the position
    static constexpr std::uint32_t kBarSet = 0x04;            ///< the value as the position
    static constexpr std::uint32_t kBarFull = 0x08;
    static constexpr std::uint32_t kBarOnly = 0x10;           ///< the bar alone: the caption stays
    static constexpr std::uint32_t kBarCounts = 0x20;         ///< the caption's percentage with "[done<>total]"
    static constexpr std::uint32_t kBarNoOverallText = 0x40;  ///< the caption without the overall percentage
    static constexpr std::uint32_t kBarReportPages = 0x80;    ///< the caption counts report pages: value of done
    // ---- codes of the status request (StatusRequest); the first one set decides ----
    static constexpr std::uint32_t kStatusTargetCount = 0x01;  ///< the list's count in its tab and the status text
    static constexpr std::uint32_t kStatusProcessing = 0x02;
    static constexpr std::uint32_t kStatusComplete = 0x04;     ///< the bar full, "Processing complete."
    static constexpr std::uint32_t kStatusListSaved = 0x08;
    static constexpr std::uint32_t kStatusAborting = 0x10;

    // ---- hook slots of hookIndexes ----
    static constexpr int kHookCookieReceived = 0;
    static constexpr int kHookCookieSending = 1;
    static constexpr int kHookLinkReportAdding = 2;
    static constexpr int kHookTargetCanAdd = 3;
    static constexpr int kHookLinkCanLinkCheck = 4;
    static constexpr int kHookTargetExpandFolder = 5;
    static constexpr int kHookTargetProcessed = 7;
    static constexpr std::int32_t kHookNotLookedUp = -2;
    static constexpr std::int32_t kHookUndefined = -1;
    /// Flags of callUserFunction.
    static constexpr std::uint32_t kCallKeepTarget = 0x01;  ///< hookTarget is left as it is
    static constexpr std::uint32_t kCallLogLine = 0x10;     ///< "Executing user function <name>()..." first

    /// Page title and meta description of a target, for the duplicate reports.
    class PageVariableClass {
    public:
        std::unique_ptr<StrStoreW> title;        ///< null: the document has no title element
        std::unique_ptr<StrStoreW> description;  ///< null: the document has no meta description
        BatchWizTargetClass* target = nullptr;  ///< borrowed
    };
    /// Entries of the master link report, gathered while the link tables are written: one line per distinct bad
    /// (warning) link and document, its status text, address, document and occurrences joined by CR LF.
    class MLRDataClass {
    public:
        FileStoreW badEntries;
        FileStoreW warningEntries;
        std::uint32_t badTotal = 0;      ///< bad link occurrences of the targets whose table was written
        std::uint32_t warningTotal = 0;
        /// Hashes of the entries' texts, so that a new entry is compared with the lines only on a hash match.
        std::unordered_set<std::size_t> badHashes, warningHashes;
    };

    // ---- run description ----
    std::int32_t jobType = 1;
    std::uint32_t runMode = 0;
    /// The job's copies of the settings' option words; their bits are named in batchwizclass.
    std::uint32_t optionFlags = 0;
    std::uint32_t optionFlags2 = 0;
    std::uint32_t maxTargets = 0;
    std::int32_t subtypeIndex = -1;
    std::int32_t sourceSpread = 150;
    std::unique_ptr<BatchTargetList> tempTargets;
    std::unique_ptr<BatchTargetList> followedTargets;   ///< guarded by followLock
    BatchTargetList* sourceTargets = nullptr;           ///< borrowed; null in a run over open documents
    StringArrayStoreW excludeStrings, ciStrings, excludeLinkStrings, checkOnlyLinkStrings, processOnlyStrings;

    // ---- run state ----
    std::atomic<std::uint32_t> jobFlags{0};
    std::atomic<std::uint8_t> anotherPass{1};
    std::atomic<std::uint8_t> addingStopped{0};
    std::atomic<std::uint32_t> runFlags{0};
    std::uint64_t startTicks = 0;
    std::uint64_t endTicks = 0;
    std::uint64_t linkCheckerStartTicks = 0;
    std::int32_t configHandle = -1;
    float mainPhaseSpan = 80.0f;
    /// The editor's engine configuration, loaded on the main thread before the job's threads start (the job
    /// never loads it lazily from a second thread); -1 when there is none.
    std::int32_t editorConfigHandle = -1;
    /// The waits of the job's threads; borrowed, the real clock unless a test puts in its own.
    BatchJobClock* clock = &BatchJobClock::system();

    // ---- counters (the reports read them) ----
    std::atomic<std::int32_t> targetsDone{0}, documentsProcessed{0}, reportedTargets{0};
    std::atomic<std::int32_t> cleanTargets{0}, errorTotal{0}, targetsWithErrors{0}, warningTotal{0};
    std::atomic<std::int32_t> targetsWithWarnings{0}, badLinkTotal{0}, targetsWithBadLinks{0};
    std::atomic<std::int32_t> importantErrorCount{0};   ///< changed under importantLock; atomic for readers
    std::atomic<std::int32_t> httpInFlight{0};
    std::atomic<std::uint32_t> mediaRefusedCount{0};

    // ---- threads, locks and hand-over ----
    ZolThread* controlThread = nullptr;                 ///< borrowed; null: no hand-over to the window
    std::atomic<ZolThread*> workThread{nullptr};        ///< cleared by the work thread as its last act
    /// Wakes the thread waiting for the other (a target queued, room in the queue, the work thread ended); the
    /// work thread holds a share, so its last notify outlives the job.
    std::shared_ptr<BatchJobSignal> signal = std::make_shared<BatchJobSignal>();
    std::atomic<std::uint32_t>* processingFlags;        ///< the window's control word (never null)
    CriticalSection progressLock, followLock, queueLock, userFunctionLock, importantLock;
    /// The job's own HTTP request slots, guarded by httpPoolLock. Each job has its own, so two jobs at once
    /// never reuse or delete each other's clients; the control thread makes the slots and deletes them before
    /// the job ends (releaseHttpClients), as a client belongs to the thread that made it.
    std::unique_ptr<PointerArrayManagerT<KXHttpArrayClass>> httpPool;
    CriticalSection httpPoolLock;
    /// The buffered lines, guarded by progressLock: the first pendingLineCount entries; the entries after them
    /// are kept for reuse (the buffer never shrinks).
    std::vector<ProgressCacheClass> pendingLines;
    std::atomic<std::int32_t> pendingLineCount{0};
    struct OverallRequest {
        std::uint8_t pending = 0;
        std::uint32_t mode = 0;
        std::int32_t value = 0;
    } overallPending;                                   ///< guarded by progressLock
    struct StatusRequest {
        std::uint8_t pending = 0;
        std::int32_t code = 0;
    } statusPending;                                    ///< guarded by progressLock
    struct ProgressStatusRequest {
        std::uint8_t pending = 0;
        std::int32_t value = 0, done = 0, total = 0;
        std::uint32_t mode = 0;
    } progressStatusPending;                            ///< guarded by progressLock
    StrStoreW controlLine, workLine;
    /// Targets waiting for the work thread, guarded by queueLock and borrowed from tempTargets. A sparse array:
    /// a target goes into the first empty (null) slot or is appended, and is taken out by emptying its slot, so
    /// the size is the most entries it held at once (its slot count).
    std::vector<BatchWizTargetClass*> readyQueue;
    std::atomic<std::int32_t> readyCount{0};
    std::atomic<std::uint64_t> queuedBytes{0};

    // ---- user functions ----
    InterpreterW interpreter;                           ///< use under userFunctionLock
    std::atomic<std::uint8_t> functionsLoaded{0};
    std::int32_t hookIndexes[8];                        ///< under userFunctionLock
    ErrorStoreW hookErrors;
    BatchWizTargetClass* hookTarget = nullptr;          ///< read by the script's host functions
    VariableStore hookResult;

    // ---- reports and links ----
    StrStoreW reportBaseName, reportFileTitle, reportCssPath, targetListName, targetListNameHtml;
    StringArrayStoreW importantMessages;                ///< guarded by importantLock
    PointerArrayManagerT<PageVariableClass> pageVariables;
    std::unique_ptr<MLRDataClass> masterLinkData;
    /// Credentials of the run in the order they were registered; null until the first one.
    std::unique_ptr<PointerArrayManagerT<KXAuthStoreWithPath>> credentials;
    std::int32_t currentReportPage = kPageSingle;
    std::int32_t reportPageCount = 1;
    // The page being written (control thread only, during the report phase).
    std::int32_t reportTargetsCounted = 0;              ///< the targets this run processed (report begin)
    std::uint64_t reportStartTicks = 0;
    StrStoreW currentReportFile;                        ///< full path of the page file; empty: nothing written
    /// Report writes that failed or were refused since reports_Begin: the end line then says the report is
    /// incomplete.
    std::int32_t reportWriteFailures = 0;
    /// A write failed in a way every further write would repeat (a full disk, a read-only folder): the report phase
    /// writes and compiles nothing more. Reset by reports_Begin.
    bool reportWritingStopped = false;
    StrStoreW reportTitlePrefix, reportPageTitle, reportPageLinks, reportFooterLinks;
    std::uint8_t reportHeadWritten = 0;
    std::uint8_t reportExternalCss = 0;                 ///< runFlags kRunExternalCss, taken when a head starts
    FileStoreW reportFooterLines;
    std::unique_ptr<StrStoreW> reportScriptsBlock;      ///< the script tags, made once per job
    std::int32_t dupTitleGroups = -1, dupDescGroups = -1;   ///< -1 until their page was compiled
    /// Opens the finished report (its path as the one argument); empty: the desktop's program through
    /// shellOpen. Tests put a recorder here so that no browser starts.
    std::function<void(const std::u16string&)> reportOpener;

    /// The job of a window (host): sets the defaults, creates both target lists, makes the interpreter with
    /// the job as its host and the editor configuration's destructive-functions permission and creates "_JOB".
    /// settings (the program's batch settings when null; defaults without either) is where the job copies its
    /// settings from: made on the main thread, the job takes its copy at once (captureSettings), else at job
    /// begin. host and settings must outlive the job.
    explicit BatchWizardJobClass(BatchJobHost& host, const batchwizclass* settings = nullptr);
    /// Clears the window's running-job slot when it holds this job, then frees what the job owns and the
    /// engine configuration handle. Run it on the main thread (destroy).
    ~BatchWizardJobClass() override;
    BatchWizardJobClass(const BatchWizardJobClass&) = delete;
    BatchWizardJobClass& operator=(const BatchWizardJobClass&) = delete;

    /// Deletes job on the main thread while the caller waits, handing the host the report file it named first,
    /// or deletes it at once when the main loop no longer runs.
    static void destroy(BatchWizardJobClass* job) noexcept;

    BatchJobHost& host() const noexcept { return host_; }
    /// Sets jobFlags bit 0x08 and empties the ready queue (readyCount and queuedBytes 0).
    void stopProcessing();
    /// Appends an empty page record for target and returns it (owned by pageVariables).
    PageVariableClass* addPageVariable(BatchWizTargetClass* target);

    // ---- progress log ----
    /// Writes one line (null text: nothing, unless it is the abort line, flag 0x0004) from any thread of the
    /// job: level filter, the "% complete" replace rule, buffering and the hand-over at 30 lines or flag 0x80.
    void addProgressLine(std::int32_t level, const char16_t* text, std::int32_t flags);
    /// When lines are buffered and the job has a control thread, hands them over on the main thread
    /// (handOverProgress) while the caller waits. The caller holds none of the job's locks.
    void flushProgressLines();
    /// Main thread: takes the buffered lines and the pending requests out of the job under progressLock, then,
    /// without the lock, gives them to the host's ShowJobProgress. The window's progress timer calls it too.
    void handOverProgress();
    /// Repeats the important messages at the end of the log; importantLock is held only while they are copied.
    void repeatImportantMessages();

    // ---- the job's settings ----
    /// The job's copy of the batch settings; null: defaults (no settings given and no program settings).
    const batchwizclass* settings() const noexcept;
    /// The job's copy of the open target list's options; null when no list was open.
    const batchwizclass2* listOptions() const noexcept;
    /// Takes a new copy of the settings and the current list options on the main thread (through the control
    /// thread's synchronise when called from another thread) and copies jobType and sourceSpread from it.
    /// jobBegin calls it first unless a copy was handed over (handOverSettings). Raises what the synchronise
    /// call raises.
    void captureSettings();
    /// Gives the job the copy its starter made on the main thread; jobBegin takes it instead of calling back to
    /// the main thread for one. Null: jobBegin captures as before.
    void handOverSettings(std::unique_ptr<BatchJobSettings> copy) noexcept;
    /// The report file this job named (jobBegin, reports_Open); null while it named none. destroy hands it to
    /// the host on the main thread, which keeps it as the settings' last report file.
    const StrStoreW* lastReportFile() const noexcept { return lastReportFile_.get(); }

    // ---- user functions ----
    /// Runs a user function under userFunctionLock; false when no functions are loaded or the call failed
    /// (the error line is then written).
    bool callUserFunction(const char16_t* name, std::int32_t index, BatchWizTargetClass* target,
                          std::uint32_t flags);
    /// The same without the lock; the caller holds userFunctionLock.
    bool callUserFunctionAux(const char16_t* name, std::int32_t index, BatchWizTargetClass* target,
                             std::uint32_t flags);
    /// "An error occurred in the <name>() user function: <error>" at level 1 with flags 2; errors null means
    /// hookErrors.
    void reportUserFunctionError(const char16_t* name, const ErrorStoreW* errors = nullptr);
    /// The definition index of the hook in slot, looked up once per job; -1 when it is not defined or no
    /// program is loaded. Caller holds userFunctionLock.
    std::int32_t hookIndex(int slot, const char16_t* name);
    /// Sets a hook variable (a global of the interpreter) to an integer or a text; caller holds
    /// userFunctionLock.
    void setHookInteger(const char16_t* name, std::int32_t value);
    void setHookText(const char16_t* name, std::u16string_view text);
    /// Reads a hook's answer variable: missing or without value gives yes (1); an integer its value, a real its
    /// value truncated toward zero, a text the decimal number it starts with (0 when none), any other type 0.
    /// Caller holds userFunctionLock.
    std::int32_t readHookAnswer(const char16_t* name);
    /// The text of a hook variable (empty when missing); caller holds userFunctionLock.
    void readHookText(const char16_t* name, StrStoreW& out);

    /// "onTargetCanAdd": decision is the rule-based answer; returns whether the target is added.
    bool hookTargetCanAdd(std::u16string_view targetText, bool decision);
    /// "onTargetExpandFolder": folder in, the folder to expand out (empty when the script removed the answer).
    void hookTargetExpandFolder(BatchWizTargetClass* target, StrStoreW& folder);
    /// "onCookieSending": cookies is the header the engine gives and is replaced by the script's answer; false
    /// when no cookies are to be sent.
    bool hookCookieSending(BatchWizTargetClass* target, std::u16string_view url, StrStoreW& cookies);
    /// "onCookieReceived": true when the cookie is to be stored; cookie and url are replaced by the answers.
    bool hookCookieReceived(BatchWizTargetClass* target, StrStoreW& url, StrStoreW& cookie);
    /// "onLinkCanLinkCheck": decision is the rule-based answer; userVariables receives "olclc" when the link is
    /// checked and "olclc" is an array (may be null).
    bool hookLinkCanLinkCheck(std::u16string_view link, bool decision, VariableStore* userVariables);
    /// "onTargetProcessed".
    void hookTargetProcessed(BatchWizTargetClass* target);
    /// Texts of a link report row for "onLinkReportAdding"; a null text is not set.
    struct LinkReportRow {
        std::u16string_view link;
        const char16_t* comment = nullptr;
        const char16_t* linkType = nullptr;
        const char16_t* statusString = nullptr;
    };
    /// "onLinkReportAdding": whether the row is written.
    bool hookLinkReportAdding(BatchWizTargetClass* target, const LinkReportRow& row);
    /// "onBeforeReportOpen": open is the settings' answer; returns whether the report is opened.
    bool hookBeforeReportOpen(bool open);
    /// A hook without variables (onFunctionsLoad, onReportFooterLoaded, onBeforeMainStart,
    /// onFinishedMainProcessing with the log line; onProcessingComplete without).
    void hookPlain(const char16_t* name, bool logLine);

    // ---- "_JOB" ----
    /// Sets "_JOB"/key to text (the element becomes a string).
    void setJobVariable(std::u16string_view key, std::u16string_view text);
    /// out = the text of "_JOB"/key; false (out emptied) when there is no such element.
    bool getJobVariable(std::u16string_view key, StrStoreW& out);
    /// Sets "_JOB"/array/key to text ("_JOB"/array becomes an array first).
    void setArrayString(std::u16string_view array, std::u16string_view key, std::u16string_view text);
    /// Sets "_JOB"/"linkcheck" to value.
    void setLinkCheck(std::int32_t value);
    /// linkCheckReading of "_JOB"/"linkcheck" when it was last set through the job (0 while it has no value).
    /// Lock-free, for the window and the report names.
    std::int32_t linkCheckValue() const noexcept { return linkCheckCopy_.load(std::memory_order_acquire); }

    /// out = the text of "_JOB"/array/key; false (out emptied) when there is no such element.
    bool getArrayString(std::u16string_view array, std::u16string_view key, StrStoreW& out);

    // ---- job begin: report file and matching lists ----
    /// Opens name for appending without truncating it (made when missing) and closes it again; a link at name
    /// is not followed and only a regular file passes. True with the "Report file is" lines; false with the
    /// abort line and processingFlags 0x01 | 0x02.
    bool checkReportFileWritable(const StrStoreW& name);
    /// The report file of this run: the one chosen in the options; in a run over the target list, the list's
    /// own when it names one inside the folder of the chosen one. A list's name outside that folder is replaced
    /// by its file-name part inside it (or by the chosen file), with a warning line. The job has settings.
    StrStoreW chooseReportFile(bool documentsRun);
    /// "_JOB"/"report"/"filename", "filenameext" and (with functions loaded) "folder"; reportBaseName is name
    /// without its extension, reportFileTitle the base name without its folder.
    void setReportFilename(const StrStoreW& name);
    /// With which 1, deletes the pages of an older report of name in its folder: the root page, numbered
    /// pages and the four suffixed pages with the report's extension. Refused (and logged) when the report's
    /// base name is empty, since the pattern would then take every page-like file of the folder.
    void deleteOldReportFiles(const StrStoreW& name, int which);
    /// Fills one of the five matching lists from its ";" separated text: 1 exclude, 2 case-blind targets,
    /// 3 exclude links, 4 check-only links, 5 process-only; other values do nothing.
    void setStringList(int which, const char16_t* text);

    /// The first phase of a run: start lines and "_JOB" dates, settings copied, the report file checked and
    /// named (old pages deleted on request), user functions loaded, the style sheet and footer prepared, the
    /// matching lists filled and the temporary list made. documents (may be null) are the copies of the open
    /// documents a run processes instead of the window list; their targets take them over. A report file that
    /// cannot be written or functions that do not load abort the run (processingFlags 0x01 | 0x02); the
    /// functions are loaded after a report file failure as well, so that the end-of-job hook still runs. Exceptions are logged and raised again.
    void jobBegin(OpenDocumentCopies* documents, std::uint32_t mode);
    /// The footer file's text (dates put in) into "_JOB"/"report"/"footer", then "onReportFooterLoaded".
    void reports_LoadFooter();

    // ---- admission ----
    /// Whether a followed link or a folder's file becomes a target: process-only and exclude lists, then
    /// the "onTargetCanAdd" hook.
    bool canAddTarget(std::u16string_view text);
    /// Whether link goes to the link checker (check-only and exclude link lists, then "onLinkCanLinkCheck");
    /// a link that does gets kLinkMarkedForCheck.
    bool canLinkCheck(EditorLinkStore_Main& link) override;
    /// Sets addingStopped and writes the limit line once.
    void reportTargetLimit();

    // ---- credentials ----
    /// Registers the user name and password of target's request (empty when it has none) for its prefix.
    void addTargetCredentials(const BatchWizTargetClass& target);
    /// Registers username and password below the prefix of target's text unless credentials are registered
    /// for that prefix already (the first wins). Nothing is registered when the prefix cannot be computed: an
    /// empty prefix would send the credentials everywhere.
    void addAuthStore(const StrStoreW& username, const StrStoreW& password, const BatchWizTargetClass& target);
    /// The first registered credentials whose prefix covers address; null when none does.
    KXAuthStoreWithPath* findAuthStoreForURL(const StrStoreW& address) const;

    // ---- report pages ----
    /// Gives target the next page number unless it has one (0 without the multiple-page option).
    void reports_AssignPage(BatchWizTargetClass& target);
    /// reportPageCount from reportedTargets and the pages' size, the summary page included.
    void reports_CountPages();
    /// The file name, wildcard (kReportWildcard) or single-page anchor (kReportAnchor) of page; the base name
    /// without folder with kReportNameOnly. Returns out; empty for the master link page when that report is
    /// not made.
    StrStoreW& reports_GetFilename(StrStoreW& out, std::int32_t page, bool withExtension, std::uint32_t flags);

    // ---- the report phase ----
    /// Page buffers are written out once they hold more lines than this.
    static constexpr std::uint32_t kReportSliceLines = 1000;

    /// The report phase after the main processing: pages compiled and written, the time line, the report
    /// opened. Write failures are logged and the phase goes on.
    void reports_Create();
    /// Starts the phase: counters, the start line and time, pages for link-only targets, the page count.
    void reports_Begin();
    /// Compiles the page named by currentReportPage and writes it (nothing for a numbered page without a
    /// reportable target). Raises Exception when the job has no temporary list.
    void reports_Compile2();
    /// The duplicate meta descriptions and duplicate page titles pages (each by its option).
    void reports_CompileDuplicates();
    /// The numbered pages, then the summary page, with the percentage lines.
    void reports_CompilePages();
    /// The important messages and master link report pages (each by its option).
    void reports_CompileExtraPages();
    /// Compiles one page of its own into its file; a failure is logged as a line (identifier and the exception's
    /// text, or failure when the exception has none) and the run goes on.
    void reports_CompileExtraPage(std::int32_t page, const char16_t* identifier, const char16_t* failure);
    /// Whether a processed target gets a section.
    bool reports_IsReportable(const BatchWizTargetClass& target);
    /// Writes (mode 0: creates, UTF-8 with a byte-order mark) or appends (mode 1) lines to currentReportFile.
    /// Mode 0 first asks mayReplaceWithReportPage; a refused page empties currentReportFile and the lines.
    void writeReport(FileStoreW* lines, int mode);
    /// The same for name: nothing for a null buffer or an empty name; the buffer is emptied after a write and
    /// keeps its lines when the file cannot be opened. A link or a pipe at name is refused, never followed or
    /// waited for. A failure gives the error line with the system's reason (level 1, flags 2) and counts in
    /// reportWriteFailures. A failure that every further write would meet (no space, a read-only file system or
    /// folder, a file-size limit) says so on that same line and sets reportWritingStopped; from then on nothing
    /// is written and the lines handed in are dropped.
    void writeReportFile(const StrStoreW& name, FileStoreW* lines, int mode);
    /// Whether a page may be written over name: true when nothing (or an empty file, or something the write
    /// will refuse) is there, or a report page (isReportPageFile); for any other file the host is asked
    /// (confirmReportOverwrite). A refusal is logged as an error and counts in reportWriteFailures.
    bool mayReplaceWithReportPage(const StrStoreW& name);
    /// Whether path (UTF-8) is a regular file that begins as every page this program writes begins (after an
    /// optional byte-order mark: the doctype and the "Created by Zolvane" comment). A link is not followed, a
    /// pipe never waited for: they, and files that cannot be read, give false.
    static bool isReportPageFile(const std::string& path);
    /// The href of a report page's or style sheet's file name (name, without folder): percent-encoded as one path
    /// segment, so a "#", "?" or "%" in the name stays part of it, then HTML-escaped for the attribute. A name
    /// that is only an anchor ("#top") stays as it is. Sets out.
    static void reportHref(StrStoreW& out, const StrStoreW& name);
    /// Runs "onBeforeReportOpen" and opens the report or writes why it is not opened. An incomplete report (a
    /// write failed or was refused) is never opened.
    void reports_Open();
    /// The page buffer, the job's own (made when missing).
    FileStoreW& reportBuffer();

    // ---- the page frame ----
    /// Starts the current page once: title texts, head, page links and grand totals; the file is created.
    void reports_CompilePage();
    /// out = the head text of the current page.
    void reports_WriteHeader(StrStoreW& out);
    /// out = the page links bar of a multiple-page report for page (empty without the option).
    void reports_WritePageLinks(StrStoreW& out, std::int32_t page);
    /// Adds the navigation line after a section to lines (null: nothing); flags 1 and 2 add the master link
    /// report and important messages links.
    void reports_WriteNavigation(FileStoreW* lines, std::uint32_t flags);
    /// Builds the page end in reportFooterLines and appends it to the page buffer, also after a failure.
    void reports_WriteFooter();
    /// The script tags of the page end, made on first use.
    const StrStoreW& reports_WriteScripts();
    /// out = "_JOB"/array/name as text (integers and reals in their text form); false (out empty) when the
    /// element is missing or of another kind.
    bool getUserVariable(std::u16string_view array, std::u16string_view name, StrStoreW& out);
    /// Appends "_JOB"/name as text to out; nothing when it is missing.
    void appendUserVariable(std::u16string_view name, StrStoreW& out);

    // ---- report parts that the page compiler places ----
    /// Appends the summary to the page buffer.
    void reports_CompileSummary();
    /// out = the grand totals table of page (empty when the page has none).
    void reports_CompileGrandTotals(StrStoreW& out, std::int32_t page);
    /// Appends the important messages to the page buffer.
    void reports_CompileImportantMessages_HTML();
    /// Appends the duplicates report of mode (1 page titles, 2 meta descriptions) to the page buffer.
    void reports_CompileDup_Work(int mode);
    /// Appends the master link report to the page buffer.
    void reports_CompileMasterLinkReport_HTML();

    // ---- summary, grand totals and duplicates ----
    /// runFlags: removeDuplicatePageVariables has run in this job.
    static constexpr std::uint32_t kRunDuplicatesRemoved = 0x100;
    /// The number of important messages, after the pending progress lines were handed to the window.
    std::int32_t importantMessageCount();
    /// Whether the run's engine configuration has the spell check look for repeated words (false on an
    /// engine error).
    bool spellCheckFindsRepeatedWords();
    /// Once per job (kRunDuplicatesRemoved): keeps one page record per effective target address, the first
    /// in list order; the list ends sorted by that address.
    void removeDuplicatePageVariables();
    /// Adds the item of the group of count records from first (indexes of pageVariables, sorted by the mode's
    /// text) to lines. Raises Exception for a mode other than 1 (titles) and 2 (descriptions).
    void reports_CompileDup_Aux(int mode, FileStoreW& lines, std::uint32_t first, std::uint32_t count);
    /// Orders of page records: effective target addresses with case; titles or descriptions ignoring case,
    /// a record without the text after every record with one. Negative, 0 or positive.
    static int comparePageVariablesByTarget(const PageVariableClass* a, const PageVariableClass* b);
    static int comparePageVariablesByTitle(const PageVariableClass* a, const PageVariableClass* b);
    static int comparePageVariablesByDescription(const PageVariableClass* a, const PageVariableClass* b);

    // ---- the engine work thread and its queue ----
    /// Tool numbers of jobType (1 Validate, 7 Link check, 8 Spell check; 2 to 6 and 9 to 11 the text tools).
    static constexpr std::int32_t kToolValidate = 1;
    static constexpr std::int32_t kToolLinkCheck = 7;
    static constexpr std::int32_t kToolSpellCheck = 8;
    /// Back-pressure limits of the ready queue.
    static constexpr std::uint64_t kQueueByteLimit = 25000000;
    static constexpr std::int32_t kQueueCountLimit = 300;
    static constexpr std::int32_t kQueueCountResume = 275;
    /// Slots of the ready queue above which the pass loop waits a second before its next pass.
    static constexpr std::size_t kQueueSlotsBusy = 20;
    /// Longest the pass loop waits for the work thread's next step when it has nothing to hand over or download.
    static constexpr std::uint32_t kProgressWaitMs = 250;

    /// Whether jobType is Validate, Link check or Spell check (the tools that make reports).
    bool isCheckingTool() const noexcept;
    /// The engine configuration of the run: configHandle when 0 or more, else editorConfigHandle.
    std::int32_t runConfiguration() const noexcept { return configHandle >= 0 ? configHandle : editorConfigHandle; }
    /// Whether the run is aborted, stopped or has lost its work thread (the common way out of the waits).
    bool workEnded() const noexcept;
    /// Delivers the control thread's waiting HTTP events (nothing while no request is in flight).
    void dispatchThreadMessages();

    /// Queues target for the work thread under queueLock (clears kJobQueueEmpty, sets the target's queued bit,
    /// counts it and the size of its downloaded content); then, when checkFull, takeBreakIfQueueFull.
    void addToReadyQueue(BatchWizTargetClass* target, bool checkFull);
    /// Back-pressure: parks the caller while more than 25,000,000 downloaded bytes wait in the queue or are
    /// still arriving (downloadBytesInFlight), or while more than 300 targets wait (until 275), and sleeps 3 s
    /// above 200 and 1 s above 100 waiting targets. Nothing once the work has ended. Control thread.
    void takeBreakIfQueueFull();
    /// The body bytes the running downloads of the pool hold so far. Control thread (the pool's clients belong
    /// to it).
    std::uint64_t downloadBytesInFlight();
    /// The first waiting target for the work thread, or null once the queue is empty and the run is aborted,
    /// stopped or without work thread; parks while paused. Sets kJobQueueEmpty each time it finds no target.
    BatchWizTargetClass* takeReadyTarget();
    /// The work thread's pause: writes how much waits in the queue, sets kJobWorkParked while the pause bit is
    /// set. Raises Exception "2011032401: readyforDLL_q_count mismatch" when readyCount lost count.
    void reportQueuePause();
    /// The memory test: false while the system has memory to spare; true after two failed tests (with the
    /// "Memory is low" line between them).
    bool minimizeMemory();
    /// The memory test's margin: bytes of available memory per byte of the test block (276, 532 or 1,044 bytes
    /// by the size of the run).
    static constexpr std::uint64_t kMemoryMarginScale = 65536;
    /// The kernel's figure of available memory in bytes (MemAvailable); the largest value when unknown.
    static std::uint64_t systemMemoryAvailable();
    /// What the memory test reads; tests put in their own figure.
    std::uint64_t (*memoryAvailable)() = &systemMemoryAvailable;
    /// Stops adding targets (with its line, once) and stops processing.
    void handleLowMemory();
    /// Reports the exception being handled (call it only from inside a catch handler) that ended a target or a
    /// thread's work: an EOutOfMemoryError or a std::bad_alloc takes the low-memory path (handleLowMemory) and
    /// writes "<lowMemoryId><class>: <message>", any other exception "<otherId><class>: <message>"; each at
    /// level 1 with flags 0x83. Raises nothing.
    void reportCaughtException(const char16_t* lowMemoryId, const char16_t* otherId) noexcept;
    /// Stops processing when the work thread still runs and waits until it has ended. Raises nothing.
    void endWorkThread() noexcept;
    /// Makes the engine work thread (freeing itself) and starts it; workThread holds it until it ends.
    void startDllWorkThread();
    // ---- folder expansion and link following (batchwizardjobclass_follow.cpp) ----
    /// Results of addFLLinks.
    static constexpr std::int32_t kFollowNoLinks = -1;   ///< the target has no link list
    static constexpr std::int32_t kFollowDone = 0;       ///< the links were looked at (perhaps none added)
    static constexpr std::int32_t kFollowStopped = 1;    ///< the job adds no more targets
    /// Out flag of normalizeFollowLink: the new target's media type is checked when its response arrives.
    static constexpr std::int32_t kFollowCheckMediaType = 0x1;
    /// Out flag of normalizeFollowLink: a URL target's link is not followed because nothing here can fetch it
    /// (neither http: nor https:; a local file, ftp:, ...).
    static constexpr std::int32_t kFollowUnfetchable = 0x2;
    /// One entry of a folder being expanded, as the folder listing gave it.
    struct FolderEntry {
        /// The name as text (valid UTF-8 on disk), followed by a zero in the listing that holds it.
        std::u16string_view name;
        bool folder = false;   ///< a folder, or a link to one
    };
    /// The parameters of a folder expansion.
    class EDAParmsClass {
    public:
        BatchTargetList* targets = nullptr;            ///< borrowed; receives the new targets (tempTargets)
        BatchWizTargetClass* folderTarget = nullptr;   ///< borrowed; the folder target being expanded
        StrStoreW folderPath;                          ///< the folder's path followed by "/"
        StrStoreW fullPath;                            ///< folderPath and entry's name: one buffer for all
        FileTypeMemo* fileTypes = nullptr;             ///< borrowed; the types of the entries' names
        FolderEntry entry;                             ///< the entry being looked at
        std::uint32_t added = 0;                       ///< file targets added by the whole expansion
        std::uint32_t excluded = 0;                    ///< entries that were files and were not added
        /// (device, inode) of the folders listed so far: a folder reached again through a link is not listed
        /// twice, so a folder linked into itself ends.
        std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
        /// The real path (links resolved) of the folder chosen in the list that each expanded folder target
        /// descends from: a link inside it that leads out of that folder is skipped.
        std::map<const BatchWizTargetClass*, std::string> roots;
        std::string root;                              ///< roots' entry of folderTarget
    };
    /// Replaces every folder target of tempTargets that is to be processed by the HTML and CSS files it holds
    /// and, with I, by folder targets for its subfolders, which later passes expand; the folder itself loses
    /// its process bit. A symbolic link whose target is outside the folder chosen in the list (or leads nowhere)
    /// is skipped with a line. Ends early on abort and at maxTargets (with the limit line), for every tool.
    /// Control thread, before the work thread exists.
    void expandFolderTargets();
    /// Adds a file target or a folder target for parms.entry of the folder parms.folderPath, or counts the
    /// entry as excluded, with the level-2 lines.
    void expandFolder(EDAParmsClass& parms);
    /// Whether the symbolic link (the entry name of folder) leads to a place below root (a real path); when not,
    /// or when it leads nowhere, the level-1 line that skips it.
    bool linkStaysInside(const std::filesystem::path& link, const std::string& root, std::u16string_view name,
                         const StrStoreW& folder);
    /// Adds the links of target worth following as new targets of followedTargets (under followLock), with the
    /// depth one less than the target's. kFollowNoLinks, kFollowStopped or kFollowDone. Virtual so that a run
    /// can be watched where the two threads meet. An Exception inside is shown in an error box on the main
    /// thread and raised again.
    virtual std::int32_t addFLLinks(BatchWizTargetClass& target);
    /// Whether target follows link: the type, the limit-to text, the exclusion lists and "onTargetCanAdd", the
    /// kind of address (a file target follows local paths only; a URL target never a local path or a "file:"
    /// address) and the extension and media-type lists. outFlags gets kFollowCheckMediaType. False for a null
    /// link or one without address.
    static bool normalizeFollowLink(BatchWizTargetClass& target, const EditorLinkStore_Main* link,
                                    std::int32_t& outFlags);
    /// Whether a target's text is compared without case when looking for an equal target ("cistrings").
    bool isCaseInsensitiveTarget(const BatchWizTargetClass& target) const;
    /// The job's copies of the settings' option words; maxTargets takes the settings' when it is still 0.
    void setOptionFlags(std::uint32_t word, std::uint32_t word2);

    // ---- the control thread's phases ----
    /// Second phase: hook "onBeforeMainStart", the engine options file, the first downloads, folder expansion
    /// and the wait for downloads (overall progress 3, 10, 15 %). Exceptions are logged and raised again.
    void jobPreStart(std::uint32_t mode);
    /// Main phase: the passes over the temporary list with the work thread until no target and no followed
    /// target is left, the end lines and the link-check phase. Exceptions are logged and raised again.
    void jobMainProcessing();
    /// Start of the main phase: results reset, "_JOB"/"linkcheck" settled and the engine told about it.
    void beginPass();
    /// Whether target can go to the work thread now; targets not to be processed (and folders) are marked
    /// done on the way.
    bool checkTargetReady(BatchWizTargetClass* target);
    /// Moves the followed targets into tempTargets (up to the target limit) and sets anotherPass. Virtual, like
    /// addFLLinks, so that a run can be watched where the two threads meet.
    virtual void addFollowedTargets();
    /// Whether a followed target waits to be moved (under followLock).
    bool followedTargetsWaiting();
    /// Parks the control thread until the work thread takes a target, follows links, finds the queue empty or
    /// ends, at most kProgressWaitMs.
    void waitForWorkThreadProgress();
    /// Last phase: reports, results back to the window list, the end lines and the engine's link-check flag.
    void process_Finalize(std::uint32_t mode);
    /// Parks the control thread while the pause bit is set, with its line.
    void waitWhilePaused();
    /// Waits, pumping the control thread's HTTP clients, until no download is in flight; then the back-pressure
    /// check (also on the way out of an exception).
    void waitForHttpDownloads();
    /// Sets Process to No for the window's processed targets without errors, warnings or bad links (their rows
    /// refreshed and the view sorted on the main thread). Raises Exception for a null entry.
    void setProcessFlag();
    /// Queues "_JOB"/"openineditor"'s file names as commands that open them in the editor. A name holding a
    /// double quote is refused (it would end the quoted command early); a name starting with "-" gets "./" in
    /// front so it never reads as a command-line switch.
    void openTargetsInEditor();
    /// The one reading of "_JOB"/"linkcheck" (null: the element is missing): an integer as it is, a real at its
    /// nearest integer (halves away from zero), a text by its leading decimal number the same way; missing, a
    /// text without digits and any other type read 0. Link checking is on when the reading is not 0.
    static std::int32_t linkCheckReading(const VariableStore* element);
    /// Whether linkCheckReading of "_JOB"/"linkcheck" is not 0.
    bool linkCheckOn();

    // ---- HTTP downloads of URL targets (batchwizardjobclass_http.cpp) ----
    /// Once the requests completed in a round brought more bytes than this, the round starts no further one.
    std::uint64_t downloadByteLimit = 1000000;
    /// Body bytes of the requests completed since the current round began (control thread).
    std::uint64_t downloadedBytes = 0;
    /// Tries allowed for one URL target.
    std::uint8_t maxHttpTries = 3;
    /// Request methods of a round's argument record.
    static constexpr std::uint32_t kMethodGet = 0;
    static constexpr std::uint32_t kMethodPost = 1;
    /// The state of one download round while it starts a request.
    struct initiateHTTPDownloads_ArgsClass {
        BatchTargetList* targets = nullptr;         ///< borrowed: tempTargets
        KXHttpArrayClass* slot = nullptr;           ///< borrowed: the pool's slot of the current request
        BatchWizTargetClass* target = nullptr;      ///< borrowed
        std::uint8_t skip = 0;                      ///< the current target is not downloaded in this round
        fileinfoextraclass* request = nullptr;      ///< borrowed: the target's request record
        std::uint32_t method = kMethodGet;
        std::int32_t lineFlags = kLinePlain;        ///< flags of the "Requested" line
        StrStoreW extraText;                        ///< appended to the "Requested" line
        HttpClient* client = nullptr;               ///< borrowed: the slot's client
    };
    /// A download round: starts a request for every URL target of tempTargets not downloaded yet, within the
    /// pool's limit, the round's byte limit, a pause and an abort. Raises what a start raises, logged first.
    void initiateHTTPDownloads();
    /// A free slot of the first most indexes of the pool, waiting (with the limit line and time-out scans) while
    /// none is free, then the pre-request wait; its client, or null without a pool. Control thread only.
    HttpClient* throttleHttpRequests(std::uint32_t most);
    /// Flag 1: marks and aborts the requests over the URL timeout; flag 2: aborts every running request.
    void checkHttpTimeouts(std::uint32_t flags);
    /// Prepares the client of a new slot for the round's current target (address, agent, referrer,
    /// credentials, proxy, method, handlers, cookies) and sets the argument record's client and slot; the
    /// client stays null without a pool. Raises Exception for a missing record, target or slot.
    void startHttpRequest(initiateHTTPDownloads_ArgsClass& a);
    /// Sets the skip flag (with the error line, and the target given up) when https cannot be requested.
    void reportNoEncryption(initiateHTTPDownloads_ArgsClass& a);
    /// Gives request the credentials registered for target's address (and the send bit), or clears the bit.
    void applyHttpAuth(fileinfoextraclass* request, const BatchWizTargetClass* target);
    /// Sets the client's Cookie to what the engine's store (and "onCookieSending") gives for the slot's hop
    /// address. Raises Exception "2012122003" when the client has no slot.
    void cookieSending(HttpClient* client, BatchWizTargetClass* target);
    /// Deletes the pool's slots with their clients; the job's control thread calls it before it ends, since
    /// the clients belong to that thread.
    void releaseHttpClients() noexcept;

    // ---- link checking and link reports (batchwizardjobclass_links.cpp, batchwizardjobclass_linkreports.cpp) ----
    /// Flags of the link-check job the job starts (startLinkCheckJob): a batch run, without the default mode.
    static constexpr std::uint32_t kLinkCheckJobFlags = 0x31;
    /// The checker is started again by a later target only this long after its last start (ms).
    static constexpr std::uint64_t kLinkCheckerRestartMs = 60000;
    /// runFlags bit: the link checker was started at least once.
    static constexpr std::uint32_t kRunLinkCheckerStarted = 0x40;
    /// Master link report entries written to the page file at a time.
    static constexpr std::uint32_t kMLRBatchSize = 200;

    /// The pool of the link records' shared texts (made with the first target's links; lives as long as any
    /// record), then the job's shared records, one per distinct link: in the order they came while targets are
    /// merged, sorted by EditorLinkStore_Main::compare once orderLinkStore has run. Filled by the work thread,
    /// read by the control thread once the work thread has ended.
    std::unique_ptr<EditorLinkStoreSupport> linkStringPool;
    std::unique_ptr<EditorLinkPool> linkStore;
    /// The current target list's option word taken at job begin (0xFFFF without list options).
    std::uint32_t listOptionFlags = 0xFFFF;

    /// Builds target's link list from its engine result with the job's text pool. Relative links start from the
    /// page's address (the open document's name, else the request's final address, its address, or the text),
    /// or from the page's base element made absolute against that address. Work thread.
    void readTargetLinks(BatchWizTargetClass& target);
    /// Replaces the link records of target by the job's shared ones (the store made when missing): an equal
    /// record already shared takes the place of the target's own, which is deleted; a new one moves to the end
    /// of the store. The entries own no record afterwards. A failed allocation raises EOutOfMemoryError (or the
    /// store's growth exception) and leaves the target owning its records and the store as it was.
    void mergeTargetLinks(BatchWizTargetClass& target);
    /// Sorts linkStore by EditorLinkStore_Main::compare when records came in since it was last in order;
    /// nothing without a store.
    void orderLinkStore();
    /// Starts the engine's link checker on the main thread (through controlThread's synchronise; nothing
    /// without one). Unless forced, a checker started before is started again only 60 s after its last start.
    void startLinkChecker(bool force);
    /// The link-check phase: waits (bounded pumps) for the checker with its progress line, or asks it to abort;
    /// then the statuses go into the shared records and the targets' bad and warning counts into the totals.
    void runLinkChecker();
    /// findAuthStoreForURL for the link hand-over.
    const KXAuthStore* linkCredentials(const StrStoreW& address) const override;
    std::uint32_t jobListOptionFlags() const override { return listOptionFlags; }
    /// Appends the master link report's entries of list (1 bad, 2 warning) to the page file in batches of 200,
    /// sorted first when write is 1.
    void reports_WriteMLRList(int list, int write);

    // ---- ScriptHost ----
    bool messageLevelEnabled(int level) const override;
    void addProgressLine(const StrStoreW& line, int level, std::uint32_t flags) override;
    bool currentTargetDisplayName(StrStoreW& out) const override;
    bool currentTargetEffectiveAddress(StrStoreW& out) const override;
    std::int32_t resultHandle() const override;
    std::int32_t jobHandle() const override { return configHandle; }
    bool abortRequested() const override;

private:
    /// Makes copy the job's settings and copies jobType and sourceSpread from it.
    void adoptSettings(std::unique_ptr<BatchJobSettings> copy);
    /// "_JOB", made when missing (a script may have removed it); caller holds userFunctionLock.
    VariableStore& jobArray();
    /// Copies "_JOB"/"linkcheck" into linkCheckCopy_; caller holds userFunctionLock.
    void refreshLinkCheckCopy();
    /// Buffers one line; caller holds progressLock. True when the buffer is to be handed over now.
    bool addProgressLineLocked(std::int32_t level, const char16_t* text, std::int32_t flags);

    /// Loads the ";" separated functions files; an error aborts the run.
    void loadUserFunctions(const StrStoreW& files);
    /// Copies the external style sheet beside the report (or uses it in place) and sets kRunExternalCss. The job
    /// has settings.
    void prepareReportCss();
    /// Indexes every record of linkStore afresh (a store the merge did not fill record by record).
    void indexLinkStore();

    BatchJobHost& host_;
    /// Names a report file for the window's "last report" (the copy's setLastReportFile, and lastReportFile_).
    void setLastReportFile(const StrStoreW& name);

    const batchwizclass* liveSettings_;                  ///< borrowed: what captureSettings copies
    std::unique_ptr<BatchJobSettings> settings_;         ///< the job's copy; null until the first capture
    std::unique_ptr<BatchJobSettings> handedSettings_;   ///< made at start, taken by jobBegin
    std::unique_ptr<StrStoreW> lastReportFile_;          ///< the report file named; null: none
    std::unique_ptr<FileStoreW> reportBuffer_;           ///< the page buffer
    /// Entries of an earlier hand-over, kept for reuse (guarded by progressLock).
    std::vector<ProgressCacheClass> spareLines_;
    /// The targets of each numbered page in list order, while reports_CompilePages runs (empty otherwise).
    std::vector<std::vector<BatchWizTargetClass*>> reportPageTargets_;
    std::atomic<std::int32_t> linkCheckCopy_{0};
    /// linkStore's records by their hash, so that a merge finds a shared record without a search of the store.
    LinkRecordIndex linkIndex_;
    /// linkStore is sorted (cleared when the merge appends a record, set by orderLinkStore).
    bool linkStoreOrdered_ = true;
};

/// One hand-over of a job's progress to the window: the buffered lines in their order and the pending requests,
/// taken out of the job under its progressLock, so the window reads them without the lock.
class ProgressHandOver {
public:
    std::vector<ProgressCacheClass> lines;   ///< the first lineCount entries are the lines
    std::int32_t lineCount = 0;
    BatchWizardJobClass::OverallRequest overall;
    BatchWizardJobClass::StatusRequest status;
    BatchWizardJobClass::ProgressStatusRequest progressStatus;
};

/// Fills job's temporary list with copies of the targets of list that this run processes: Process set, URLs
/// only for the Validate, Link check and Spell check tools, no N-flagged target for Validate. Each copy belongs
/// to job, hangs below its source (parent) and registers its request's credentials. Nothing without a list.
void copyTargets(BatchWizardJobClass* job, const BatchTargetList* list);
/// Adds the run's results to the window list: its processed targets are reset first, then every temporary
/// target hands its counts to its parent, pass after pass until nothing moves. Raises Exception when either
/// list is null; job (may be null) takes the timing and error lines.
void updateArrayFromArray(BatchWizardJobClass* job, BatchTargetList* temporary, BatchTargetList* window);
/// Makes a target of job for every copy of an open document (which the target takes over), its text the
/// document's final address, appended to the temporary list in the documents' order.
void copyDocuments(BatchWizardJobClass* job, OpenDocumentCopies& documents);
/// After a target was processed: its texts shrink to their lengths, its link records are compacted and its link
/// array shrinks (unless sparse); the engine is told to compact the job (5009) and the result (6021), unless the
/// result goes back to an open document (the target has a document), which keeps it whole. Returns the engine's
/// answer for the result (0 for one kept whole), or the (negative) result handle.
std::int32_t compactTarget(BatchWizTargetClass& target);
/// Compacts every link record of links, then shrinks the array to its count unless it is sparse.
void shrinkRecordArray(EditorLinkList& links);
