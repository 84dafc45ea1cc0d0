// batchwiztargetclass.h - BatchWizTargetClass, one target of a batch run (a file, a folder or a URL), its
// list-view companion, the target lists and the operations on them shared by the batch window and a job.
//
// Ownership: a target owns its report lines, link list, companion, request, error store, normalised-text cache
// and the copy of its open document; it borrows its job and parent. The four follow-links strings point into
// process-wide pools (below) and are never owned. A target list (BatchTargetList) owns its targets; its `clean`
// byte is the list's saved flag.
//
// Threads: nothing here locks a target or a list. The window list and its targets belong to the main thread;
// a job's temporary list to the job's threads. Only the pools are shared across threads, and they lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/targetlistview.h"
#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoextraclass.h"

class BatchWizTargetClass;
class BatchWizardJobClass;
class ErrorStoreW;
class FileStoreW;
class HttpClient;
class KXNodeClassW;
class OpenDocumentCopy;

/// A target list: owns its targets, `clean` is its saved flag (1 after a load or save, 0 after any change).
using BatchTargetList = PointerArrayManagerExT<BatchWizTargetClass>;

/// Values of a target list's `clean` byte.
inline constexpr std::uint8_t kTargetListChanged = 0;
inline constexpr std::uint8_t kTargetListSaved = 1;
/// Changed, and the user answered the save question with Don't Save: still unsaved, but not asked about again
/// until the next change (which sets kTargetListChanged).
inline constexpr std::uint8_t kTargetListSaveDeclined = 2;

/// Whether list holds changes that are not saved, whether or not the user declined to save them; null: false.
inline bool targetListUnsaved(const BatchTargetList* list) noexcept {
    return list && list->clean != kTargetListSaved;
}

/// The four follow-links string pools. Each follows the rule of the request string lists: a text is found by
/// exact comparison or appended, entries stay until clearTargetStringPools, find and append take the pool's
/// lock (a job's threads add to them while the window reads).
RequestStringList& limitToStrings();
RequestStringList& followExtensionStrings();
RequestStringList& noFollowExtensionStrings();
RequestStringList& followMimeTypeStrings();
/// Empties the four pools; the main window's teardown calls it when no target is left.
void clearTargetStringPools() noexcept;

/// The list-view companion of a target of the window list: its row and the row's cached icon, and the node the
/// target was read from, so that attributes this version does not read are written back.
class batchwiztargetextraclass {
public:
    /// The target's row in the view (an index the view keeps current as rows move); -1: none.
    std::int32_t listRow = -1;
    TargetListView* listView = nullptr;        ///< borrowed; null: no view
    BatchWizTargetClass* owner = nullptr;      ///< borrowed back pointer
    std::unique_ptr<KXNodeClassW> storedNode;  ///< deep copy of the "target" element read; null: none
    std::int32_t iconIndex = -1;
    std::uint8_t iconIndexValid = 0;

    /// No row, no view, no stored node, icon not computed.
    explicit batchwiztargetextraclass(BatchWizTargetClass* owner);
    /// Asks the view to delete the row when there is one, unless the program is shutting down.
    ~batchwiztargetextraclass();
    batchwiztargetextraclass(const batchwiztargetextraclass&) = delete;
    batchwiztargetextraclass& operator=(const batchwiztargetextraclass&) = delete;

    /// The cached icon index, asked of the view the first time (a neutral 0 without a view).
    std::int32_t getIconIndex();
    /// Asks the view to delete the row, when there is one and the program is not shutting down.
    void dropRow();
    /// Forgets the cached icon (the target's text changed).
    void invalidateIcon() noexcept { iconIndexValid = 0; }
};

class BatchWizTargetClass {
public:
    // Bits of flags; the letters are those of the Flags column.
    static constexpr std::uint32_t kFile = 0x1;                 ///< F
    static constexpr std::uint32_t kFolder = 0x2;               ///< D
    static constexpr std::uint32_t kUrl = 0x4;                  ///< U
    static constexpr std::uint32_t kSubfolders = 0x8;           ///< I
    static constexpr std::uint32_t kProcess = 0x10;             ///< "Proc" Yes
    static constexpr std::uint32_t kPassDone = 0x20;            ///< handed on or skipped in this pass of a run
    static constexpr std::uint32_t kNeverValidate = 0x40;       ///< N
    static constexpr std::uint32_t kFollowLinks = 0x80;         ///< L
    static constexpr std::uint32_t kDownloadStarted = 0x100;
    static constexpr std::uint32_t kWasRedirected = 0x400;
    static constexpr std::uint32_t kSkipUnderscoreFolders = 0x400000;
    static constexpr std::uint32_t kTypeBits = kFile | kFolder | kUrl;
    /// A new target: Process, the underscore rule and the meaningless bits 0x800000 to 0x20000000.
    static constexpr std::uint32_t kNewTargetFlags = 0x3FC00010;

    // Bits of flags2, set during a run.
    static constexpr std::uint32_t kStyleSheet = 0x1;
    static constexpr std::uint32_t kScript = 0x2;
    static constexpr std::uint32_t kDeletingTempFile = 0x8;
    static constexpr std::uint32_t kHeadingWritten = 0x10;
    static constexpr std::uint32_t kQueued = 0x20;
    static constexpr std::uint32_t kCheckMediaType = 0x40;
    static constexpr std::uint32_t kMediaTypeRefused = 0x80;
    static constexpr std::uint32_t kMediaTypeAccepted = 0x100;
    static constexpr std::uint32_t kGivenUpForMediaType = 0x200;
    static constexpr std::uint32_t kProcessingFailed = 0x400;

    // Flags of createTarget: the first matching source rule decides.
    static constexpr std::uint16_t kCreateFileOrFolder = 0x2;  ///< text; D when an existing folder, else F
    static constexpr std::uint16_t kCreateFromRequest = 0x4;   ///< a request record taken over; U
    static constexpr std::uint16_t kCreateFile = 0x8;
    static constexpr std::uint16_t kCreateFolder = 0x10;
    static constexpr std::uint16_t kCreateUrl = 0x20;
    static constexpr std::uint16_t kCreateWithSubfolders = 0x40;  ///< with kCreateFolder: I too
    static constexpr std::uint16_t kCreateFromLink = 0x80;     ///< a followed link of parent
    static constexpr std::uint16_t kCreateNoCompanion = 0x100;

    // Flags of clone and copy.
    static constexpr std::uint8_t kCopyEnabled = 0x1;      ///< copy: without it nothing is copied
    static constexpr std::uint8_t kCopySettings = 0x2;     ///< copy: copySettings with 2 afterwards
    static constexpr std::uint8_t kCopyFollowFlag = 0x4;   ///< copy: the source's L added
    static constexpr std::uint8_t kCloneNoCompanion = 0x10;
    static constexpr std::uint8_t kCloneNormalizeUrl = 0x20;
    // Flags of copySettings.
    static constexpr std::uint8_t kSettingsLimits = 0x2;   ///< daysLimit, depthLimit, the four pool pointers
    static constexpr std::uint8_t kSettingsFlags = 0x4;    ///< the source's L and I

    // What of setValue.
    static constexpr std::uint8_t kValueFlags = 1;
    static constexpr std::uint8_t kValueCredentialsFlag = 2;
    static constexpr std::uint8_t kValueDepthLimit = 4;
    // What of setString.
    static constexpr std::uint8_t kStringText = 0x1;
    static constexpr std::uint8_t kStringAgent = 0x2;
    static constexpr std::uint8_t kStringUserName = 0x4;
    static constexpr std::uint8_t kStringPassword = 0x8;
    static constexpr std::uint8_t kStringLimitTo = 0x10;
    static constexpr std::uint8_t kStringDebug = 0x20;        ///< raises "2012091001"
    static constexpr std::uint8_t kStringError = 0x40;
    static constexpr std::uint8_t kStringAcceptLanguage = 0x80;
    // Error identifier that setString with kStringError records.
    static constexpr std::int32_t kErrorTargetFailed = 2008052802;

    // Bits of getStringAux; the first matching one in the order of the table in the .cpp decides.
    static constexpr std::uint16_t kAuxShortName = 0x1;
    static constexpr std::uint16_t kAuxProcess = 0x2;
    static constexpr std::uint16_t kAuxFlagLetters = 0x4;
    static constexpr std::uint16_t kAuxResults = 0x8;
    static constexpr std::uint16_t kAuxDisplayName = 0x10;
    static constexpr std::uint16_t kAuxNormalized = 0x20;
    static constexpr std::uint16_t kAuxDisplayName2 = 0x40;
    static constexpr std::uint16_t kAuxAgent = 0x80;
    static constexpr std::uint16_t kAuxUserName = 0x100;
    static constexpr std::uint16_t kAuxPassword = 0x200;
    static constexpr std::uint16_t kAuxNoEffect = 0x400;
    static constexpr std::uint16_t kAuxLimitTo = 0x800;
    static constexpr std::uint16_t kAuxDebugRaise = 0x1000;
    static constexpr std::uint16_t kAuxDebugLine = 0x2000;
    static constexpr std::uint16_t kAuxAcceptLanguage = 0x4000;

    // Questions of getStatus; the first bit set in the order below decides.
    static constexpr std::uint16_t kStatusIcon = 0x1;            ///< the row's icon index
    static constexpr std::uint16_t kStatusHasErrors = 0x2;       ///< 1 with errors, else 0
    static constexpr std::uint16_t kStatusHasWarnings = 0x4;     ///< 1 with warnings, else 0
    static constexpr std::uint16_t kStatusNoMessages = 0x8;      ///< 1 without errors and warnings, else 0
    static constexpr std::uint16_t kStatusUnanswered = 0x10;     ///< always -1
    static constexpr std::uint16_t kStatusHasBadLinks = 0x20;    ///< 1 with bad links, else 0
    static constexpr std::uint16_t kStatusAllClean = 0x40;       ///< 1 without errors, warnings and bad links
    static constexpr std::uint16_t kStatusUsesCredentials = 0x80;  ///< 1 when the request sends credentials
    static constexpr std::uint16_t kStatusDepthLimit = 0x100;    ///< depthLimit

    // Flags of resetResults.
    static constexpr std::uint8_t kResetCounts = 0x1;
    static constexpr std::uint8_t kResetAll = 0x2;
    static constexpr std::uint8_t kResetProcessOn = 0x4;
    static constexpr std::uint8_t kResetPassDone = 0x8;

    // Results of loadFromNode.
    static constexpr std::int32_t kNodeRead = 0;
    static constexpr std::int32_t kNodeBadRequest = -6;

    StrStoreW text;          ///< a file path, a folder path or a URL
    StrStoreW reportAnchor;  ///< "p" + a number unique for the program's life
    BatchWizardJobClass* job = nullptr;       ///< borrowed; null in the window list
    BatchWizTargetClass* parent = nullptr;    ///< borrowed; the window target of a copy, the page of a link
    std::unique_ptr<FileStoreW> reportLines;  ///< the target's report section while it is written
    std::unique_ptr<EditorLinkList> links;    ///< links found, with the link list's six counters
    std::unique_ptr<batchwiztargetextraclass> extra;  ///< null for targets that never get a row
    std::unique_ptr<fileinfoextraclass> request;      ///< URL targets only
    std::unique_ptr<ErrorStoreW> errorStore;          ///< made on first use
    std::unique_ptr<StrStoreW> normalizedText;        ///< cache of getNormalizedTarget
    /// In a run over open documents, what the run took of the document it processes instead; null otherwise.
    std::unique_ptr<OpenDocumentCopy> document;
    const StrStoreW* limitTo = nullptr;             ///< entry of limitToStrings; null or empty: no limit
    const StrStoreW* followExtensions = nullptr;    ///< entry of followExtensionStrings; null: the default
    const StrStoreW* noFollowExtensions = nullptr;  ///< entry of noFollowExtensionStrings; null: the default
    const StrStoreW* mimeTypes = nullptr;           ///< entry of followMimeTypeStrings; null: the default
    std::int32_t errors = -1;        ///< -1: not processed
    std::int32_t warnings = -1;      ///< -1: not processed
    std::int32_t badLinks = 0;
    std::int32_t linkWarnings = 0;
    std::int32_t reportPage = -1;    ///< -1 none, 0 a single-page report
    std::int32_t misspellings = -1;
    std::int32_t repeatedWords = -1;
    std::int32_t depthLimit = -1;    ///< -1 none, 0 links of this target are not followed
    /// Atomic: during a run the control thread tests a target's done and queued bits while the work thread sets
    /// other bits of the same words.
    std::atomic<std::uint32_t> flags{kNewTargetFlags};
    std::atomic<std::uint32_t> flags2{0};
    std::int32_t resultHandle = -1;
    std::int32_t jobHandle = -1;
    double daysLimit = 0;            ///< process only when changed within this many days; 0: no limit
    /// The file a folder expansion accepted for this target (device and inode, links followed), so a tool that
    /// rewrites it can check that the file it opens is that one; unset for targets not made by an expansion.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool set = false;
    } expandedFile;

    explicit BatchWizTargetClass(BatchWizardJobClass* job = nullptr);
    /// With initialText as its text (null: empty).
    BatchWizTargetClass(BatchWizardJobClass* job, const char16_t* initialText);
    /// Deletes the companion (its row goes), report lines, links and request (its downloaded temporary file
    /// first), and frees the engine handles that are not negative.
    ~BatchWizTargetClass();
    BatchWizTargetClass(const BatchWizTargetClass&) = delete;
    BatchWizTargetClass& operator=(const BatchWizTargetClass&) = delete;

    /// A new target of job from text (kCreateFileOrFolder, kCreateFile, kCreateFolder, kCreateUrl,
    /// kCreateFromLink); null for a null text and for kCreateFromLink without parent. A followed "http:" or
    /// "https:" link gets a request with the parent request's agent, accept-language and HTTP flags and the
    /// parent's address (after redirects) as its referrer; none when the parent has no request. Unless
    /// kCreateNoCompanion it gets a companion attached to the Target List view. Raises EOutOfMemoryError
    /// "Exception 2011050402" when the companion cannot be made.
    static std::unique_ptr<BatchWizTargetClass> createTarget(BatchWizardJobClass* job, const char16_t* text,
                                                             BatchWizTargetClass* parent, std::uint16_t flags);
    /// A new URL target that takes over request (kCreateFromRequest); null for a null request.
    static std::unique_ptr<BatchWizTargetClass> createTarget(BatchWizardJobClass* job,
                                                             std::unique_ptr<fileinfoextraclass> request,
                                                             std::uint16_t flags);

    /// A copy in the same job: counts, limits, flags, the pool pointers, a deep copy of the request and the
    /// text; parent is this target. Unless kCloneNoCompanion a companion with this one's cached icon (no row,
    /// no view); kCloneNormalizeUrl normalises a URL target's text.
    std::unique_ptr<BatchWizTargetClass> clone(std::uint8_t cloneFlags) const;
    /// Null without kCopyEnabled; else clone, then kCopySettings and kCopyFollowFlag as named.
    std::unique_ptr<BatchWizTargetClass> copy(std::uint8_t copyFlags) const;
    void copySettings(const BatchWizTargetClass& source, std::uint8_t settingsFlags);

    void resetResults(std::uint8_t resetFlags);
    /// The answer to question (kStatus...); -1 for a question without a bit of those.
    std::int32_t getStatus(std::uint16_t question);

    /// Sets flags, the request's credentials flag or depthLimit; a change of flags or depthLimit clears list's
    /// saved flag (list may be null).
    void setValue(BatchTargetList* list, std::int32_t value, std::uint8_t what);
    /// Sets the text, agent, user name, password, limit-to text, error or accept-language (kString...).
    void setString(const char16_t* value, std::uint8_t what);
    /// Sets or clears bit in flags; returns whether it was set before. Setting kFollowLinks with option 1 and
    /// no limit gives limitTo the target's base path.
    bool changeFlag(std::uint32_t bit, bool on, std::uint8_t options);
    /// out = the base address for following links from from (null: the target's own text); out is returned.
    StrStoreW& getBasePath(StrStoreW& out, const char16_t* from) const;

    StrStoreW& getDisplayName(StrStoreW& out) const;
    /// The request's final address when it is not empty, else text.
    const StrStoreW& getEffectiveTarget() const;
    StrStoreW& getNormalizedTarget(StrStoreW& out);
    StrStoreW& getFlagLetters(StrStoreW& out) const;
    /// An Exception inside is logged in the job's progress (level 1, flags 0x83, "2011032407 in getStringAux():
    /// jobconfig: ptr:<job address or NULL>. <class>: <message>" and a request to report it through the
    /// maker's support form) and raised again.
    StrStoreW& getStringAux(StrStoreW& out, std::uint16_t what);
    /// Appends " The parent target is \"<name>\"." (without the blank for an empty message); nothing without
    /// a parent.
    void appendParentInfo(StrStoreW& message) const;

    /// 1 URL, 2 folder, 3 file, 0 untyped.
    std::int32_t getTypeOrder() const noexcept;
    /// Type order, then for files and folders the normalised texts and the texts without case, for URLs the
    /// texts with case (without case under option bit 1) and then the request settings.
    static std::int32_t compareTargets(BatchWizTargetClass& a, BatchWizTargetClass& b, std::uint8_t options);

    /// Reads the attributes of a "target" element and its "fiec" child; kNodeBadRequest when a "fiec" child
    /// gives no request. Keeps a deep copy of the element in the companion (made when missing).
    std::int32_t loadFromNode(const KXNodeClassW& element);
    /// As loadFromNode, keeping element itself as the stored node instead of a copy (the list reader hands over
    /// the elements of a tree it discards).
    std::int32_t loadFromOwnedNode(std::unique_ptr<KXNodeClassW> element);
    /// Adds a "target" child to parent: the stored copy when there is one, then the request and the attributes.
    void saveToNode(KXNodeClassW& parentElement) const;
    /// Writes the request into node's "fiec" child (removing every one without a request) and sets or removes
    /// the attributes of a "target" element on node.
    void updateNode(KXNodeClassW& node) const;

    /// The companion, made when missing.
    batchwiztargetextraclass& companion();
    /// Adds the target's link table to its report lines (the report writer calls it for every reportable
    /// target while link checking is on): nothing unless "linkcheck" is on and the target has a link list with
    /// bad links (or the job's always-a-link-report option). Raises Exception without a job.
    void ProcessLinkReport();
    /// One distinct link of the target for the master link report: its record (borrowed) and occurrences.
    class MLRInfoClass {
    public:
        const EditorLinkStore_Main* link = nullptr;
        std::uint32_t occurrences = 0;
    };
    /// Appends the link table (header, the rows the options, rules and "onLinkReportAdding" keep, the summary)
    /// to reportLines; nothing when no row was written and the always-a-link-report option is off.
    void writeLinkReportTable();
    /// Gathers the target's bad and warning links into the job's master link report entries (with the
    /// master link report option and its data); an entry equal to one already there is not added again.
    void addMLRInfo();

    // ---- engine runs of a batch job (work thread) ----
    /// Results of go_Validate and runToolJob.
    static constexpr std::int32_t kRunNoJobHandle = -1;
    static constexpr std::int32_t kRunOptionRefused = -2;
    static constexpr std::int32_t kRunFailed = -3;
    static constexpr std::int32_t kRunContentRefused = -6;
    static constexpr std::int32_t kRunToolFailed = -7;
    static constexpr std::int32_t kRunEmptyFileName = -8;
    static constexpr std::int32_t kRunNoRequest = -9;
    static constexpr std::int32_t kRunNoContent = -10;
    static constexpr std::int32_t kRunNoJob = -11;
    /// Out flag of runToolJob: the tool changed nothing.
    static constexpr std::uint32_t kToolUnchanged = 0x1;

    /// Runs target through the engine as job's tool asks, with its progress lines and counters; the result is
    /// not used. Exceptions of the run are logged, never raised.
    static std::int32_t ProcessJob(BatchWizardJobClass* job, BatchWizTargetClass* target);
    /// A validation, link-extraction or spell-check run of the target: 0, or kRunNoJob, kRunEmptyFileName,
    /// kRunNoRequest, kRunNoContent, kRunNoJobHandle, kRunOptionRefused, kRunContentRefused or kRunFailed (the
    /// engine's error text then in errorStore). Failures leave the target's handles freed and kProcessingFailed.
    static std::int32_t go_Validate(BatchWizTargetClass* target);
    /// A text-tool run with the engine's tool number: 0, kRunNoJobHandle, kRunOptionRefused (tool refused),
    /// kRunContentRefused, kRunFailed or kRunToolFailed; outFlags (may be null) gets kToolUnchanged. A target of a
    /// folder expansion is opened once and the tool works on that open file; when it is no longer the file the
    /// expansion accepted (expandedFile), an error line says so and the result is kRunContentRefused.
    static std::int32_t runToolJob(BatchWizTargetClass* target, std::int32_t tool, std::uint32_t* outFlags);
    /// Reads and releases the engine results of a run on the engine work thread: the hook "onTargetProcessed",
    /// the counts, the page title and meta description records, the level-3 line and the report section
    /// (heading and message table), then the handles and the downloaded request. Raises Exception without
    /// handles or job; any Exception sets kProcessingFailed, is logged and raised again.
    void processValResults();
    /// Starts the report section with the heading and gives the target a report page; does nothing once the
    /// heading is written (kHeadingWritten). An Exception is logged and raised again.
    void report_Prepare();

    // ---- the HTTP download of a URL target (control thread; batchwiztargetclass_http.cpp) ----
    /// Failed tries of the target's download (0: never tried).
    std::uint8_t httpTries = 0;
    /// The request is over: success queues the target for the engine, failure logs and retries or gives up.
    void HttpCliRequestDone(HttpClient* sender, int requestType, std::uint16_t errorCode);
    /// Completes message with the failure's figures and logs it; retries (another round) or gives the target up.
    void handleHttpResult(HttpClient* client, StrStoreW& message, std::uint16_t errorCode);
    /// A redirect the client follows: noted in the request record and the slot, and logged.
    void httpRedirect(HttpClient* sender);
    /// The response's headers are in: the request record takes its media types, and a followed link whose
    /// media type is not to be followed is given up and its request aborted.
    void httpHeaderEnd(HttpClient* sender);
    /// A Set-Cookie value of the response: stored for the slot's hop address (through "onCookieReceived").
    void httpCookieReceived(HttpClient* sender, const std::u16string& cookie);
    /// A request header is about to be built: the hop address follows the redirect, and its cookies are chosen.
    void httpRequestHeaderBegin(HttpClient* sender);

private:
    // Sorts by what compareTargets reads, the cached normalised text included.
    friend void insertTargets(BatchTargetList& list, std::vector<std::unique_ptr<BatchWizTargetClass>> targets);

    /// Appends the message table of count engine messages to reportLines (the option words of the job's settings).
    void appendMessageTable(std::int32_t count, std::uint32_t settingsFlags, std::uint32_t settingsFlags2);
    StrStoreW& getStringAuxUnguarded(StrStoreW& out, std::uint16_t what);
    /// The normalised text, built into the cache when it is missing or empty.
    const StrStoreW& normalizedRef();
    /// Reads the attributes and request of the stored node.
    std::int32_t readStoredNode();
    void setPoolString(const StrStoreW*& slot, RequestStringList& pool, const char16_t* value);
};

/// compareTargets with options 0: URLs compared with case. The order target lists are kept in, for their sorted
/// searches and insertions.
int compareTargetsCallback(const BatchWizTargetClass* a, const BatchWizTargetClass* b);
/// compareTargets with options 1: the texts of URLs compared without case too (files and folders always are).
/// Despite its name it is the looser of the two: the follow code searches with compareTargetsCallback first
/// and with this one only for targets whose case does not matter.
int compareTargetsExact(const BatchWizTargetClass* a, const BatchWizTargetClass* b);

/// Results of findTargetUnsorted beyond an index.
inline constexpr std::int32_t kFindTargetNone = -1000000001;        ///< no entry is equal
inline constexpr std::int32_t kFindTargetNoArgument = -1000000000;  ///< a null target or comparator
/// The index of the first entry of list (in order, empty slots skipped) that comparator finds equal to target,
/// for a list not kept sorted by that comparator. kFindTargetNone when none is (a null list included),
/// kFindTargetNoArgument for a null target or comparator.
std::int32_t findTargetUnsorted(const BatchTargetList* list, const BatchWizTargetClass* target,
                                int (*comparator)(const BatchWizTargetClass*, const BatchWizTargetClass*));

/// Inserts target where compareTargets puts it (duplicates allowed) and clears the list's saved flag; the list
/// owns the target afterwards. Returns true.
bool insertTarget(BatchWizardJobClass* job, BatchTargetList& list, std::unique_ptr<BatchWizTargetClass> target);
/// insertTarget for each target in turn (null ones skipped), with the same result, duplicates' order included,
/// in one sort instead of moving half the list for each target that does not order after the last one. When
/// memory runs out (EOutOfMemoryError from the list, std::bad_alloc) the list is unchanged and the targets freed.
void insertTargets(BatchTargetList& list, std::vector<std::unique_ptr<BatchWizTargetClass>> targets);

// Flags of addTargetToList beyond the type flags of createTarget.
inline constexpr std::uint16_t kAddNoResort = 0x1;
inline constexpr std::uint16_t kAddReturnTarget = 0x80;
inline constexpr std::uint16_t kAddNoRow = 0x100;
inline constexpr std::uint16_t kAddSubfoldersByOption = 0x200;
inline constexpr std::uint16_t kAddDuplicateMessage = 0x400;
inline constexpr std::uint16_t kAddShowProperties = 0x800;
// Results of addTargetToList.
inline constexpr std::int32_t kAddAdded = 0;
inline constexpr std::int32_t kAddDuplicate = 1;
inline constexpr std::int32_t kAddCancelled = 2;
inline constexpr std::int32_t kAddNoList = -1;
inline constexpr std::int32_t kAddNoSource = -2;
inline constexpr std::int32_t kAddCreateFailed = -3;

/// Makes a target from text and adds it unless an equal one (compareTargets) is there. Returns kAddNoList,
/// kAddNoSource, kAddCreateFailed, kAddAdded, kAddDuplicate or kAddCancelled (the properties dialog of
/// kAddShowProperties was cancelled). added (may be null) receives the target added, null when none was; with
/// kAddReturnTarget that pointer is the answer callers read. The option bits 0x400000 (subfolders, with
/// kAddSubfoldersByOption) and 0x400 (follow links) are applied to a new target: the job's copy of the settings
/// for a job's target, the program's settings otherwise.
std::int32_t addTargetToList(BatchWizardJobClass* job, BatchTargetList* list, const char16_t* text,
                             std::uint16_t addFlags, BatchWizTargetClass** added = nullptr);
/// The same with a request record taken over (kCreateFromRequest); kAddNoSource for a null request.
std::int32_t addTargetToList(BatchWizardJobClass* job, BatchTargetList* list,
                             std::unique_ptr<fileinfoextraclass> request, std::uint16_t addFlags,
                             BatchWizTargetClass** added = nullptr);
/// addTargetToList for each text in turn (kAddNoResort assumed, kAddShowProperties and kAddReturnTarget not
/// taken), in one pass over the list: the targets not refused are merged in at once, their rows made in list
/// order, and with kAddDuplicateMessage each refused text is reported in the order of texts. Returns the number
/// added, kAddNoList or kAddCreateFailed (no type flag). A text for which no target can be made is skipped.
std::int32_t addTargetsToList(BatchWizardJobClass* job, BatchTargetList* list,
                              const std::vector<std::u16string>& texts, std::uint16_t addFlags);
/// addTargetsToList for targets made already, each of its own type (null entries skipped): kAddNoList or the
/// number added; the targets not added are freed.
std::int32_t addMadeTargetsToList(BatchTargetList* list, std::vector<std::unique_ptr<BatchWizTargetClass>> made,
                                  std::uint16_t addFlags);
/// The index of the target pointer, or -1.
std::int32_t findTargetIndex(const BatchTargetList& list, const BatchWizTargetClass* target);
/// Takes the target at index out of the list without deleting it; false when index is not below the count.
/// The saved flag is unchanged.
bool removeTargetAt(BatchTargetList& list, std::uint32_t index);
/// Deletes every target of the list (their rows go), inside the view's begin and end of update.
void clearTargetList(BatchTargetList* list, TargetListView* view);
/// Clears the list's saved flag; nothing for null.
void markTargetListModified(BatchTargetList* list) noexcept;
