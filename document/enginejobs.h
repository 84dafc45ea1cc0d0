// enginejobs.h - one engine job on an open document: a check, a processing tool, or a job on a bare editor
// document; handing text to a job and taking a result text back; checking the last checked file again.
//
// Main thread only, except sendStreamToEngine, which the batch engine's worker threads call as well. Every
// operation frees the job handle it made before it returns; a result handle is freed unless a document adopts it.
// A failed engine call is reported by its checked wrapper (one dialog per failed call); the operations add no
// dialog of their own.
#pragma once

#include <cstdint>
#include <span>

class EditDocument;
class MemoryStream;
class QWidget;
class StrStoreW;
class fileinfoclass;

/// Results of the document operations.
constexpr int kJobDone = 0;
constexpr int kJobDeclined = 1;          ///< a tool run declined at the engine's confirmation
constexpr int kJobNoHandle = -1;         ///< no job handle
constexpr int kJobKindRefused = -2;      ///< the job kind or configuration index was refused
constexpr int kJobRunFailed = -3;        ///< the run failed
constexpr int kJobNoCurrentDocument = -5;
constexpr int kJobParameterRefused = -6; ///< another job parameter was refused
constexpr int kJobNoDocument = -7;       ///< no document to check, or the run asked for its text to be dropped
constexpr int kJobCancelled = -8;        ///< a check on the worker thread was cancelled
constexpr int kJobBusy = -9;             ///< a check on the worker thread runs already: nothing was done

/// Configuration indexes of validateDocument beyond the engine's own numbers.
constexpr std::int32_t kValidateOwnConfiguration = -1;  ///< the document's own configuration
constexpr std::int32_t kValidateLinksOnly = -2;          ///< a run of job kind 8 (link extraction)

/// Options of validateDocument.
constexpr std::uint32_t kValidateQuiet = 0x2;        ///< no status texts
constexpr std::uint32_t kValidateFileMode = 0x4;     ///< check the run-time state's tool input file
constexpr std::uint32_t kValidateNoCounts = 0x8;     ///< no result counts in the status bar
constexpr std::uint32_t kValidateInSeries = 0x20;       ///< ZOLENGINE_JOBFLAG_SINGLE_CHECK off
constexpr std::uint32_t kValidateResultsShown = 0x40;   ///< ZOLENGINE_JOBFLAG2_RESULTS_SHOWN on
constexpr std::uint32_t kValidateManyDocuments = 0x80;  ///< ZOLENGINE_JOBFLAG_MANY_DOCUMENTS on
constexpr std::uint32_t kValidateInBackground = 0x100;  ///< run on a worker thread while events go on

/// Options of runToolOnDocument.
constexpr std::uint32_t kToolReplaceText = 0x1;  ///< put the result text into the document
constexpr std::uint32_t kToolQuiet = 0x2;        ///< no status texts
constexpr std::uint32_t kToolFileMode = 0x4;     ///< work on the run-time state's tool input file

/// Options of showValidatingStatus.
constexpr std::uint32_t kValidatingInMessagesPanel = 0x1;  ///< the results window's messages panel
constexpr std::uint32_t kValidatingFailed = 0x2;           ///< the failure text

/// True when the file at path exists. Otherwise the information dialog "Zolvane: No Log File On Disk" ("No log
/// file.", "There is currently no log file on disk.") is shown through the main window (nothing without one)
/// and the result is false. A null or empty path does not exist.
bool checkLogFileExists(const char16_t* path);

/// Checks a document with the engine and keeps the result in it. Without kValidateFileMode the document's editor
/// text is checked (null document: kJobNoDocument); with it the file named by the run-time state's tool input
/// file (document may be null). configuration: an engine configuration (validation type) number, recorded in the
/// document; kValidateOwnConfiguration for the document's own (none set: the engine's default);
/// kValidateLinksOnly runs job kind 8 whatever the file type (else kind 6, 10 for style sheets, 14 for scripts,
/// 20 for file type 39). A check that fails leaves the document's previous results as they were. A successful
/// check remembers the checked file (the tool input file, or the path of a document with a file) as the last
/// validated file; the document frees its old results with what was imported from them
/// (fileinfoclass::freeResults) and adopts the new result (in file mode the result is freed) and, unless
/// kValidateQuiet or kValidateNoCounts, the status bar shows the counts. With kValidateInBackground the engine
/// runs on a worker thread (runCheckInBackground) while the window goes on, and the document's editor is
/// read-only meanwhile; a cancelled run frees the document's previous results as well (status "Validation
/// cancelled." unless quiet), and while one runs another background check does nothing. Results: kJobDone,
/// kJobNoHandle, kJobKindRefused, kJobRunFailed (status "Validation failed." unless quiet), kJobParameterRefused,
/// kJobNoDocument (also when the document was closed during the run), kJobCancelled, kJobBusy.
int validateDocument(fileinfoclass* document, std::int32_t configuration, std::uint32_t options);

/// A background check's result is taken into its document in slices once the worker has read it: the old results
/// are handed to a thread of their own to be freed, the new messages and links adopted, then the line colours and
/// the structure document are made, and whenever a slice has used up its time the events waiting run (no command,
/// idle call or window close among them) before the next. The document stays read-only, and a document closed
/// meanwhile is left alone. The clock (milliseconds; null: the system's tick count) and the budget of a slice are
/// set here for tests.
using HandOverClock = std::uint64_t (*)() noexcept;
void setHandOverTiming(HandOverClock clock, std::uint64_t budgetMs) noexcept;

/// After a large result is freed (messages and links together at least largeItems), and again when the hand-over
/// that replaced it ends, the allocator's free pages are given back (trim, on a thread of its own). Set here for
/// tests; null and 0 restore malloc_trim and 10,000.
using MemoryTrim = void (*)() noexcept;
void setMemoryTrim(MemoryTrim trim, std::uint32_t largeItems) noexcept;

/// Runs processing tool toolKind (engine tool number) on the main window's current document, or with
/// kToolFileMode on the file named by the tool input file (a current document is still needed). Tidy kinds 12
/// and 13 on a document type the tools do not run on first ask the engine to confirm. With kToolReplaceText a
/// result that changed the text replaces the document by a new document object as one undoable major change
/// (the old one becomes its undo copy, the tab shows the new one). A conversion (kind 5) in file mode remembers
/// the tool input file as the last converted file. Unless kToolQuiet the status bar tells the outcome.
/// owner: the engine's owner window (null: the main window). Results: kJobDone, kJobDeclined, kJobNoHandle,
/// kJobKindRefused, kJobRunFailed, kJobNoCurrentDocument, kJobParameterRefused, and kJobNoDocument when the
/// engine reports that the tool failed (result flag 3001 bit 2).
int runToolOnDocument(QWidget* owner, std::int32_t toolKind, std::uint32_t options);

/// Runs job kind jobKind on a bare editor document (the document save's path mapping): the document's lines go
/// in, path (when given) names it, and the result text replaces the lines. 0, or kJobNoHandle, kJobKindRefused,
/// kJobRunFailed, kJobNoDocument (result flag 3001 bit 2).
int runJobOnDocument(QWidget* owner, EditDocument* document, const StrStoreW* path, std::int32_t jobKind);

/// Replaces the lines of document by the result text of result (lines 12000, count 6002) in one compound edit
/// and clears its undo history. A code page of the result (6023, 0 or more) goes to owner (setCodePage with
/// force) when given, else to the editor document, and its byte-order mark (6024) with it. False without a
/// document, for a negative count or when a line is missing (the lines read so far stay).
bool loadDocumentFromEngine(EditDocument* document, fileinfoclass* owner, std::int32_t result);

/// Hands a downloaded document to job as lines (the batch engine's hand-over): input mode 2 and a fresh input,
/// the byte-order mark (EF BB BF, FF FE, FE FF; else job flag 2003 bit 8) skipped and its kind set in 2003, the
/// code page from charset (the reply's charset name; null or empty: none), else from the mark, else declared in
/// the bytes (sniffed with fileType as the sniffer's mode), passed on with setJobCodePage; then the decoded text
/// line by line (8002), split at CR, LF and CR LF. Without a code page the bytes are ANSI text. UTF-16 of an odd
/// length decodes its last, lone byte as U+FFFD, as the file reader does. Nothing for a null stream or a negative
/// job. The engine calls are not checked (no dialog: the worker threads call this).
void sendStreamToEngine(const MemoryStream* stream, std::int32_t job, const char16_t* charset, std::int32_t fileType);
/// The same for bytes held elsewhere.
void sendStreamToEngine(std::span<const std::uint8_t> bytes, std::int32_t job, const char16_t* charset,
                        std::int32_t fileType);

/// Checks the last validated file on disk again (never an open document's editor text): the file becomes the
/// tool input file and validateDocument (no document, configuration 0, kValidateFileMode) runs; 0. Without a
/// last validated file the information dialog "Zolvane: No Previous Document" is shown and the result is 1.
int revalidateLastDocument();

/// Shows "Validating..." (with kValidatingFailed "A problem occurred.") in control, or with
/// kValidatingInMessagesPanel in the results window's messages panel whatever control is, and repaints it at
/// once. control may be a Panel (its caption) or a QLabel (its text); nothing for null or another widget.
void showValidatingStatus(QWidget* control, std::uint32_t options);
