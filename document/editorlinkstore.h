// editorlinkstore.h - the links of a checked document or batch target: link records, their occurrences in the
// document, the tables in which the records keep their repeated texts once, and the calls that import links
// from an engine result, hand them to the engine's link checker, start its link-check job and read the statuses
// back.
//
// A record's interned texts (user agent, link type, status text, expected media type) point into the tables of
// its support, which only grow and outlive every record that points into them. The engine's link checker works
// on its own threads; these calls only read its answers, on the thread that refreshes (the main thread for
// documents, the batch threads for jobs), and take no lock.
#pragma once

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "support/stringarraystorew.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class BatchLinkJob;
class EditDocument;
class QWidget;
class VariableStore;
class fileinfoclass;
class fileinfoextraclass;

/// The four text tables of a document's (or a batch job's) link records.
class EditorLinkStoreSupport {
public:
    StringArrayStoreW userAgents;
    StringArrayStoreW linkTypes;
    StringArrayStoreW statusTexts;
    StringArrayStoreW mediaTypes;

    /// The entry of table whose text equals text (case-sensitive), added at the end when there is none. The
    /// text stays where it is for the table's life: tables only grow.
    static const StrStoreW* intern(StringArrayStoreW& table, std::u16string_view text);
};

/// One link: its own text is the absolute address the engine computed ("(NA)" for a link without one,
/// "[error computing path] (<link>)" when it could not be computed).
class EditorLinkStore_Main : public StrStoreW {
public:
    /// Values of status; -1 counts as not checked, 0 is counted nowhere.
    static constexpr std::int8_t kNotChecked = 1;
    static constexpr std::int8_t kGood = 2;
    static constexpr std::int8_t kBad = 3;
    static constexpr std::int8_t kWarning = 4;

    /// Bits of flags.
    static constexpr std::uint32_t kSubmitted = 0x1;      ///< handed to the link checker (or never to be)
    static constexpr std::uint32_t kCredentials = 0x2;    ///< userName and password are sent with the link
    static constexpr std::uint32_t kStyleSheet = 0x4;
    static constexpr std::uint32_t kScript = 0x8;
    static constexpr std::uint32_t kNoAbsolute = 0x20;    ///< the absolute address could not be computed
    static constexpr std::uint32_t kStatusFinal = 0x40;   ///< no refresh from the link checker
    static constexpr std::uint32_t kImage = 0x80;
    static constexpr std::uint32_t kAudio = 0x100;
    static constexpr std::uint32_t kVideo = 0x200;
    /// The editor's link checker answered since the record was last handed to it, and the answer was read: a
    /// refresh does not read it again. Handing the record over again clears it.
    static constexpr std::uint32_t kAnswerRead = 0x400;
    static constexpr std::uint32_t kKindBits = kStyleSheet | kScript | kImage | kAudio | kVideo;

    std::unique_ptr<StrStoreW> userName;        ///< only for links under the request's credentials prefix
    std::unique_ptr<StrStoreW> password;
    std::unique_ptr<StrStoreW> linkText;        ///< as written (or the address inside a script link)
    std::unique_ptr<StrStoreW> checkInfo;       ///< link-checker text, media-type complaint or path advice
    std::unique_ptr<StrStoreW> contentType;     ///< what the link checker received
    std::unique_ptr<StrStoreW> acceptLanguage;  ///< copy of the web request's
    std::unique_ptr<StrStoreW> comment;         ///< the engine's comment on the link
    const StrStoreW* expectedMediaType = nullptr;  ///< in support->mediaTypes
    const StrStoreW* userAgent = nullptr;          ///< in support->userAgents
    const StrStoreW* statusText = nullptr;         ///< in support->statusTexts
    const StrStoreW* linkType = nullptr;           ///< in support->linkTypes
    EditorLinkStoreSupport* support = nullptr;     ///< borrowed
    /// The absolute address with %-escapes decoded: this record itself when equal, else ownedDisplayUrl.
    const StrStoreW* displayUrl = nullptr;
    std::unique_ptr<StrStoreW> localPath;       ///< the path of a "file:" address, when it converts
    std::unique_ptr<VariableStore> userVariables;  ///< values of the batch engine's user functions
    std::int32_t bytes = 0;
    std::int32_t responseTime = -1;  ///< milliseconds; -1 unknown
    std::uint32_t flags = 0;
    std::int8_t status = kNotChecked;
    bool isLocal = false;  ///< checked by the engine during the check (a local file); the status is final

    /// An empty record of support (may be null).
    explicit EditorLinkStore_Main(EditorLinkStoreSupport* support = nullptr);
    ~EditorLinkStore_Main();
    EditorLinkStore_Main(const EditorLinkStore_Main&) = delete;
    EditorLinkStore_Main& operator=(const EditorLinkStore_Main&) = delete;

    /// The text user variable "useragent" when the user variables hold one, else userAgent; null when neither.
    const StrStoreW* getUserAgent() const;
    /// out = checkInfo, "; " and comment when both are non-empty, else whichever is non-empty (else empty).
    void getComment(StrStoreW& out) const;
    /// displayUrl = this record's own text when text equals it, else an owned copy of text; localPath becomes
    /// the converted path when displayUrl starts with "file:" (ignoring case) and converts, else null.
    void setDisplayUrl(std::u16string_view text);
    /// Moves values (emptied) into the record's user variables, made when missing; null deletes them.
    void setUserVariables(VariableStore* values);
    /// Shrinks every owned text to exactly its length + 1 (the user variables' own text too).
    void compact();
    /// The order of a batch job's shared records: own text, linkText, linkType (when the pointers differ),
    /// displayUrl, userAgent (when the pointers differ), acceptLanguage, then userName and password when either
    /// record has kCredentials; case-sensitive code units, a missing text as empty; last isLocal (a - b).
    static std::int32_t compare(const EditorLinkStore_Main* a, const EditorLinkStore_Main* b);
    /// A hash of the texts compare() always looks at (own text, linkText, isLocal): records it calls equal hash
    /// alike.
    static std::size_t hash(const EditorLinkStore_Main* link) noexcept;
    /// Reads the link checker's answers for this address (bytes, status, status text, checker text, content
    /// type, response time), then the media-type check. Local records and kStatusFinal and kAnswerRead ones are
    /// left alone.
    /// With a job whose target list disables the media-type check, that check is skipped.
    void refreshStatus(const BatchLinkJob* job);
    /// For a record still waiting for the editor's link checker (not checked, neither local nor kStatusFinal):
    /// reads the status alone and, once the checker answered, the rest as refreshStatus(nullptr) does, and marks
    /// the record kAnswerRead. True when it read an answer; a record not waiting is left alone (false).
    bool refreshWhenAnswered();
    /// True for a record refreshWhenAnswered would ask about; asksStatus also for one refreshStatus would read.
    bool waitsForAnswer() const noexcept { return !isLocal && !(flags & kStatusFinal) && status == kNotChecked; }
    bool asksStatus() const noexcept { return !isLocal && !(flags & (kStatusFinal | kAnswerRead)); }
    /// refreshWhenAnswered and refreshStatus(nullptr) with the status already read for many records at once
    /// (ZOLGetLinkStatuses): statusValue as the engine gave it.
    bool takeWhenAnswered(std::int32_t statusValue);
    void takeStatus(std::int32_t statusValue);
    /// Compares the content type a server returned with the expected media type, then with the link's kind; the
    /// first rule that fails sets checkInfo to its text, statusText to "Check media type" and status to kBad.
    /// True when every rule passed.
    bool checkMediaType(std::u16string_view contentType);

private:
    /// refreshStatus's reads and media-type check once the status is known (statusValue, as the engine gave it).
    void readAnswer(std::int32_t statusValue, const BatchLinkJob* job);

    std::unique_ptr<StrStoreW> ownedDisplayUrl_;
};

/// One occurrence of a link in a document.
class EditorLinkStore_Loc {
public:
    EditorLinkStore_Main* link = nullptr;  ///< owned while ownsLink
    std::int32_t line = 0;                 ///< 1-based; 0 unknown
    std::int32_t character = 0;            ///< 1-based; 0 unknown
    bool ownsLink = true;

    EditorLinkStore_Loc() = default;
    ~EditorLinkStore_Loc();
    EditorLinkStore_Loc(const EditorLinkStore_Loc&) = delete;
    EditorLinkStore_Loc& operator=(const EditorLinkStore_Loc&) = delete;
};

/// A document's (or batch target's) occurrences, owning, in document order.
using EditorLinkList = PointerArrayManagerExT<EditorLinkStore_Loc>;
/// A batch job's shared records, owning, sorted by EditorLinkStore_Main::compare.
using EditorLinkPool = PointerArrayManagerExT<EditorLinkStore_Main>;

/// The import of an engine result's links and the counters of a link list.
class EditorLinkStore {
public:
    /// Entries of a link list's numbers (six, made with the list).
    static constexpr std::uint32_t kStateEntry = 0;         ///< 0 not imported, 1 imported
    static constexpr std::uint32_t kGoodEntry = 1;
    static constexpr std::uint32_t kBadEntry = 2;
    static constexpr std::uint32_t kNotCheckedEntry = 3;
    static constexpr std::uint32_t kCountsCurrentEntry = 4;  ///< 1 after a recount, 0 after an import
    static constexpr std::uint32_t kWarningEntry = 5;
    static constexpr std::uint32_t kEntryCount = 6;

    /// Results of setString.
    static constexpr std::int32_t kImported = 0;
    static constexpr std::int32_t kNoResult = 1;
    static constexpr std::int32_t kAlreadyImported = 2;

    /// Imports the links of result into *links, made with its counters when missing (and *support when
    /// missing). Exactly one of links and pool is given; both raise Exception "2012112900: only one array
    /// allowed" (pool is the batch job's form; it is not filled here). request (may be null) gives user agent,
    /// accept-language and credentials; count (may be null) receives the engine's number of links; base
    /// (may be null) is the document's base address, handed to the engine. kNoResult for a negative handle
    /// (an existing list is emptied and marked imported), kAlreadyImported when the list is marked imported,
    /// else kImported. Credentials go only to links whose scheme, host and port equal those of the request's
    /// prefix (its folder, or its site root with the interface option) and whose path lies below it.
    static std::int32_t setString(std::int32_t result, std::unique_ptr<EditorLinkList>* links,
                                  std::unique_ptr<EditorLinkPool>* pool,
                                  std::unique_ptr<EditorLinkStoreSupport>* support,
                                  const fileinfoextraclass* request, std::uint32_t* count, const char16_t* base);
    /// Replaces *store by a new empty one with its six counters at 0, and makes *support when missing (an
    /// existing support stays: other records may point into it).
    static void reset(std::unique_ptr<EditorLinkPool>& store, std::unique_ptr<EditorLinkStoreSupport>& support);

    /// The counter entry of a list, or -1 when the list or its counters are missing.
    static std::int32_t counter(const EditorLinkList* links, std::uint32_t entry);
    /// Sets a counter entry (below kEntryCount), making the six counters when missing; nothing without a list.
    static void setCounter(EditorLinkList* links, std::uint32_t entry, std::int32_t value);
};

/// Hands the records of links that were not yet handed over (and are not local) to the engine's link checker, as
/// claims of requester (a document's linkRequester; 0: claims nobody withdraws). Without a job the editor
/// configuration's 4016 is set to 0 first; a failed call is reported by the checked wrappers (or, with a
/// requester, answers a negative id) and skips the link. Nothing for a null or empty list.
void submitLinksForChecking(EditorLinkList* links, BatchLinkJob* job, std::int32_t requester = 0);

/// Results of startLinkCheckJob.
inline constexpr std::int32_t kLinkCheckStarted = 0;
inline constexpr std::int32_t kLinkCheckRunning = 2;
inline constexpr std::int32_t kLinkCheckNoHandle = -1;
inline constexpr std::int32_t kLinkCheckKindRefused = -2;
inline constexpr std::int32_t kLinkCheckRunFailed = -3;
/// Flags of startLinkCheckJob: the run's mode bits (ZOLENGINE_LINKRUN_*, ZOLENGINE_LINKRUN_DEFAULT unless taken
/// off) and the job flags the batch engine chooses.
inline constexpr std::uint32_t kLinkCheckFullRun = 0x2;        ///< mode bit ZOLENGINE_LINKRUN_FULL on
inline constexpr std::uint32_t kLinkCheckExtraRun = 0x4;       ///< mode bit ZOLENGINE_LINKRUN_EXTRA on
inline constexpr std::uint32_t kLinkCheckBatchLinkFlag = 0x8;  ///< job flag ZOLENGINE_JOBFLAG_BATCH_LINK_CHECK
inline constexpr std::uint32_t kLinkCheckNoDefaultRun = 0x10;  ///< mode bit ZOLENGINE_LINKRUN_DEFAULT off
inline constexpr std::uint32_t kLinkCheckBatchRun = 0x20;      ///< job flag ZOLENGINE_JOBFLAG_BATCH_RUN
/// Starts the engine's link checking of what was submitted, over window (null: no owner), with the flags above. A
/// job that runs stays with the engine's link checking; one refused before is freed. kLinkCheckRunning when a
/// check already runs (nothing is made). Main thread.
std::int32_t startLinkCheckJob(QWidget* window, std::uint32_t flags);

/// Copies every line of document into job (8002, an empty line as an empty text), after starting a fresh job
/// input (5003); with owner (may be null) the line-break code goes first (5011). Nothing is checked; a null
/// editor document sends no line.
void sendDocumentToEngine(const EditDocument* document, std::int32_t job, const fileinfoclass* owner);
/// As above, calling between after every linesPerStep lines but the last ones: when it answers false (the document
/// may be gone meanwhile) the sending stops there and false is answered, with document no more touched. True
/// once every line is sent.
bool sendDocumentToEngine(const EditDocument* document, std::int32_t job, const fileinfoclass* owner,
                          std::int32_t linesPerStep, const std::function<bool()>& between);
