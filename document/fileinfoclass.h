// fileinfoclass.h - fileinfoclass, one open document: its names, encoding, editor document, result handle,
// line markers and the whole copies kept for undoing and redoing the last major change.
//
// Every tab of both document tab strips shows one fileinfoclass of the shared document array; the tab's tag
// and the editor document's tag both point back to it. Main thread only.
#pragma once

#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "document/documentref.h"
#include "document/msginfoclass.h"
#include "document/editorlinkstore.h"
#include "document/resultrow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BatchLinkJob;
struct CheckResults;
class EditDocument;
class FileStoreW;
class QFileDialog;
class QObject;
class TabControl;
class fileinfoextraclass;
enum class ResultsPage;

/// One open document of the shared document array.
class fileinfoclass {
public:
    using DocumentArray = PointerArrayManagerT<fileinfoclass>;

    /// Bits of flags.
    static constexpr std::uint32_t kStartupPlaceholder = 0x1;
    static constexpr std::uint32_t kBrowserSource = 0x2;
    static constexpr std::uint32_t kDetachedBrowserSource = 0x8;
    static constexpr std::uint32_t kDetectEncodingAgain = 0x10;
    static constexpr std::uint32_t kFreshResults = 0x20;
    /// The text holds U+FFFD in place of bytes of its file that could not be decoded: a save of the document
    /// asks before it writes those characters over the bytes. Set and cleared by each load (loadDocumentFile),
    /// cleared by a save of the document itself.
    static constexpr std::uint32_t kReplacedBytes = 0x40;
    static constexpr std::uint32_t kEncodingFromFile = 0x80;
    /// The last load read the file in a code page its caller named (Open with Encoding) rather than one found in
    /// the file: a reload without a save encoding reads it in that page again. Set and cleared by each load.
    static constexpr std::uint32_t kEncodingGiven = 0x100;

    /// Bits of getName.
    static constexpr std::uint32_t kNameFileName = 0x1;
    static constexpr std::uint32_t kNamePath = 0x2;
    static constexpr std::uint32_t kNameWebAddress = 0x8;
    static constexpr std::uint32_t kNameCaption = 0x10;
    static constexpr std::uint32_t kNameFinalAddress = 0x20;
    static constexpr std::uint32_t kNamePreviewFile = 0x40;
    static constexpr std::uint32_t kNameExtension = 0x80;
    static constexpr std::uint32_t kNameNoModifiedMark = 0x100;
    static constexpr std::uint32_t kNamePathOrAddress = 0x200;
    static constexpr std::uint32_t kNameNoUntitled = 0x400;
    static constexpr std::uint32_t kNameFolder = 0x800;

    /// The platform's button-face colour (0x00BBGGRR), the tab colour of a plain document.
    static constexpr std::uint32_t kButtonFaceColor = 0xF0F0F0;
    /// The tab colour of a browser-source document (light blue).
    static constexpr std::uint32_t kBrowserSourceColor = 0xFFE5CC;
    /// Tab colours by result: errors, warnings, checked clean.
    static constexpr std::uint32_t kErrorTabColor = 0xA6A6FF;
    static constexpr std::uint32_t kWarningTabColor = 0xA6FFFF;
    static constexpr std::uint32_t kCheckedTabColor = 0xA6FFA6;

    StrStoreW webAddress;
    StrStoreW stringResult;
    StrStoreW saveCopyName;
    std::int32_t codePage = -1;
    std::uint8_t hasBom = 0;
    std::uint8_t hasFile = 0;
    /// The text; its tag is this document. Null when none could be made. Handed to the main window's retired
    /// documents when replaced or when this document dies, never deleted here directly.
    EditDocument* editDocument = nullptr;
    /// The document-structure text of the last result; owned like editDocument.
    EditDocument* structureDocument = nullptr;
    std::int32_t lineListLine = -1;
    std::int32_t fileType = 0;
    std::uint32_t textFlags = 0;
    std::uint32_t flags = 0;
    /// The array whose slot holds this document; null for a copy that is not in the tabs. Borrowed.
    DocumentArray* owner = nullptr;
    std::int32_t detectedFileType = 0;
    std::int32_t messageSortKey = 0;
    std::int32_t tagCountSortKey = 3;
    std::int32_t linkSortKey = 33;
    /// The document as it was before the last major change, and before the last undo of one; owned.
    fileinfoclass* undoCopy = nullptr;
    fileinfoclass* redoCopy = nullptr;
    StrStoreW majorChangeName;
    std::int32_t refreshedLineCount = -1;
    std::uint32_t resultFlags = 0;
    std::int32_t saveCodePage = -1;
    std::uint8_t saveHasBom = 0;
    std::uint32_t bomKind = 0;
    StrStoreW lastError;
    /// After a save that found the disk full (kSaveDocumentDiskFull) and could not put the file written in place
    /// back: the safety copy that holds the file's old contents; else empty.
    std::u16string keptSafetyCopy;
    /// The charset name the file last read declares when the program cannot read that charset (the file was
    /// read as if it declared none), else empty. Set by each load (loadDocumentFile).
    std::u16string unreadCharset;
    /// The temporary copy written for the browser; deleted with the document.
    StrStoreW browserCopyName;
    std::uint32_t linkCount = 0;
    /// The engine result of the document's last check (0 or more); -1 while it has none.
    std::int32_t resultHandle = -1;
    /// The web request the document came from; owned, null when none.
    fileinfoextraclass* webRequest = nullptr;
    std::uint64_t fileTime = 0;
    std::uint8_t fileTimeKnown = 0;
    std::uint32_t fileSize = 0;
    /// Which save or reload the editor document's save point stands for: a new number at each setSaved(true),
    /// taken over by copyFrom. A copy set aside for undo whose number differs from the document's was set aside
    /// before the file was last written or read.
    std::uint64_t fileVersion = 0;
    std::int32_t configIndex = -1;
    std::uint8_t resultsOutdated = 1;
    /// The saved state last shown in the tab and the open-documents row: -1 unknown, 0 modified, 1 saved.
    std::int32_t lastSavedState = -1;
    std::int32_t saveFilterIndex = 0;
    StrStoreW path;
    std::int32_t hasLongLines = -1;
    std::uint32_t tabColor = kButtonFaceColor;

    /// A document of owner (may be null) with a new editor document set up with the main window's schemes and
    /// change handler; without an editor document (none could be made) the text operations do nothing.
    explicit fileinfoclass(DocumentArray* owner = nullptr);
    /// Removes the document's open-documents row, deletes the undo and redo copies, drops the result, retires
    /// the editor and structure documents and deletes the browser copy file (failures ignored).
    virtual ~fileinfoclass();
    fileinfoclass(const fileinfoclass&) = delete;
    fileinfoclass& operator=(const fileinfoclass&) = delete;

    /// Unique among the documents of the run and never reused: a document held across events is known again by it
    /// (see DocumentRef), since a document opened meanwhile can take a closed one's address.
    std::uint64_t serial() const noexcept { return serial_; }
    /// The number the link checker knows this document's submissions by (above 0, from the serial): closing the
    /// document takes back exactly its own claims on the links still waiting, of every round.
    std::int32_t linkRequester() const noexcept { return static_cast<std::int32_t>(serial_ % 0x7FFFFFFF) + 1; }

    /// Takes over another document's state (a processing tool's new object for the changed text). Options: 2
    /// start without a result, 4 no owner array. -2 without a source, else 0.
    int copyFrom(fileinfoclass* source, std::uint32_t options);
    /// Keeps old (owned from here on) as the undo copy of the last major change, named name (null: this
    /// document's own change name moves to it). At most three undo copies stay in the chain.
    void setUndoCopy(fileinfoclass* old, const char16_t* name);
    /// Keeps replaced (owned from here on) as the redo copy.
    void setRedoCopy(fileinfoclass* replaced);
    /// For an undo or redo copy coming back in replaced's place: takes over the file the page is now (name, file
    /// time and size, fileVersion) and is saved when its text was the file's when it was set aside and that file
    /// has been neither written nor read since, else modified; then updateModifiedState.
    void takeFileStateOf(const fileinfoclass& replaced);
    /// Deletes the undo and redo copies of every document of documents (null: nothing).
    static void deleteLastMajorChangeCopies(DocumentArray* documents);
    /// Hands document to the main window's retired editor documents (deleted at once without a window) and
    /// nulls the pointer.
    static void retireEditDocument(EditDocument*& document);

    /// Each of these clears out first and returns it. See the kName... bits; bits apply in the order folder,
    /// path-or-address (0x200 replaces all bits by 2 | 8), extension, preview file, file name, path, web
    /// address, caption, each text replacing the earlier ones. The file name is cut at "/" only: ":" is a
    /// legal file-name character here.
    StrStoreW& getName(StrStoreW& out, std::uint32_t bits) const;
    /// Empty unless option 1: the quoted caption and "[address]" for a web-only document, else the quoted
    /// file name.
    StrStoreW& getQuotedName(StrStoreW& out, std::uint32_t options) const;
    /// The web request's address when not empty, else path.
    const StrStoreW& getLocation() const;
    /// The request's final address, else its address, else path.
    const StrStoreW& getFinalLocation() const;

    /// Whether the document stands for a file of its own: hasFile with an absolute path. A bare name (an
    /// exported report's tab) names no file; read or written, it would land in the process's working folder.
    bool hasOwnFile() const noexcept;
    /// Browser source, an own file (hasOwnFile) or a web address; never a detached browser source.
    bool canReload() const;
    bool isEditable() const;
    bool canRunTools() const;
    bool isValidatable() const;
    bool hasText() const;
    bool isWebOnly() const;
    bool isBrowserSource() const noexcept { return (flags & kBrowserSource) != 0; }
    /// Whether the editor document reports modified (false without one).
    bool isModified() const;
    /// True without a document or when every line is empty or white space.
    static bool isDocumentBlank(const EditDocument* document);
    /// 1 when one of the first two lines starts with "<!doctype" and holds "xhtml" (both ignoring case).
    static int isXhtmlDocument(const EditDocument* document);
    /// True when documents is given and none has a modified editor document; a null array is not saved.
    static bool allDocumentsSaved(const DocumentArray* documents);
    /// The interface setting EditorMaxLineLengthToParse when there are no settings.
    static constexpr std::uint32_t kDefaultMaxLineLengthToParse = 2000;
    /// Whether a line of the text is longer (in UTF-16 units) than the interface setting
    /// EditorMaxLineLengthToParse. The first call scans the lines and keeps the answer in hasLongLines: then
    /// scanned is true, longestLength and longestLine (1-based) name the first of the longest lines (0 and 0
    /// without an editor document, which counts as no long lines). Every later call answers from hasLongLines,
    /// with scanned false and both numbers 0.
    bool hasLinesTooLongToParse(bool& scanned, std::uint32_t& longestLength, std::uint32_t& longestLine);

    /// The tab colour: by result when the interface option to colour tabs by result is on, else tabColor.
    std::uint32_t getTabColor() const;
    /// Whether the document has a result handle.
    bool isChecked() const noexcept { return resultHandle >= 0; }
    /// Adopts a result handle: nothing for a negative one; option 2 keeps an existing result. A new handle
    /// drops the old result, clears resultsOutdated and sets kFreshResults.
    void setResultHandle(std::int32_t handle, std::uint32_t options);
    /// Option 1: resultsOutdated = value != 0. Returns 0.
    int setResultsOutdated(int value, std::uint32_t options);
    /// Options of clearResults.
    static constexpr std::uint32_t kClearDropResult = 0x1;
    static constexpr std::uint32_t kClearRefreshWindow = 0x2;
    static constexpr std::uint32_t kClearKeepHandle = 0x8;
    static constexpr std::uint32_t kClearUnlessOtherShown = 0x10;
    /// kClearDropResult drops the result (kClearKeepHandle keeps the engine handle alive): the results lists and
    /// trees showing this document are emptied (the message pane then shows "---"), the line classes cleared and
    /// the structure document retired. kClearRefreshWindow then refreshes the results window (with its option 4),
    /// unless kClearUnlessOtherShown is given and the Main list showed another document; its result is returned.
    /// Else 0.
    int clearResults(std::uint32_t options);
    /// Drops the result as clearResults option 1 does and frees what was imported from it as well (the messages
    /// with their markers, the links), which clearResults keeps until the next import. Called when a new
    /// check's result replaces the old one, so the new results take the old ones' memory instead of adding to it.
    void freeResults();
    /// As freeResults, but the old result handle, messages, categories and links are moved into out (handle,
    /// messages, categories, links, linkSupport) instead of being freed here: a big result can be freed on
    /// another thread. The views showing them are emptied first; nothing left here points into out.
    void detachResults(CheckResults& out);
    /// Adopts a new result handle as setResultHandle does, with what read holds from it (readCheckResults): the
    /// messages and categories (when read), and the links with their text tables (when read); what was not read
    /// is imported from the handle later as before. The message markers and the line colours are left to the
    /// caller (placeMessageMarkers, messageLineClasses, setLineClasses). read's taken parts are left empty.
    void adoptResults(std::int32_t handle, CheckResults& read);

    /// The 1-based line of the message marker k, -1 when there is none; option 1 removes it.
    static int getMarkLine(EditDocument* document, int k, std::uint32_t options);
    /// Marks a line's class (1 error, 2 warning, 3 message); false on failure.
    bool setLineClass(std::int32_t line, int lineClass);
    /// The class of the line, 0 when none.
    int getLineClass(std::int32_t line) const;
    /// Empties the line classes; option 1 also clears the editors' highlight where they show this document.
    void clearLineClasses(std::uint32_t options);

    /// Takes request (the caller's pointer becomes null) in place of the current one. Option 1 copies its
    /// address into webAddress.
    void setWebRequest(fileinfoextraclass*& request, std::uint32_t options);
    /// Option 1 sets webAddress from a browser address ("res:" clears it, a file URL becomes its local path,
    /// anything else stays as given). Option 2 sets the web request's address, making a request when none.
    void setWebBrowserLocation(const char16_t* address, std::uint32_t options);
    /// Switches the browser-source state (flag 2), with its tab colour and the editor's read-only flag.
    void setWebBrowserSource(bool on);

    /// null: the control's current index; else the index of the document's tab, -1 when none.
    static int tabIndexOfDocument(const TabControl* control, const fileinfoclass* document);
    /// The document of a tab (-1: the current tab); null for a null or empty control or an index outside.
    static fileinfoclass* documentOfTab(const TabControl* control, int index);
    /// With option 1 the first document of documents whose editor document is document; null otherwise.
    static fileinfoclass* findDocumentByEditDocument(const DocumentArray* documents, const EditDocument* document,
                                                     std::uint32_t options);


    /// Refreshes this document's tabs when it belongs to a document array (bit 2 passed on to the strips);
    /// returns the strips' answer as UpdateTab's, else this document.
    fileinfoclass* updateTab(std::uint32_t flags);
    /// Bits of updateOpenedListItem and of the main window's open-documents rows.
    static constexpr std::uint32_t kOpenedListAdd = 0x1;
    static constexpr std::uint32_t kOpenedListRemove = 0x2;
    static constexpr std::uint32_t kOpenedListRefresh = 0x4;
    static constexpr std::uint32_t kOpenedListSort = 0x8;
    /// Rows of the main window's open-documents list: kOpenedListAdd adds one; kOpenedListRemove removes every row
    /// of the document; kOpenedListRefresh refreshes its rows (adding one when it has none); kOpenedListSort sorts
    /// the list. Bits in that order, in one update.
    void updateOpenedListItem(std::uint32_t flags);
    /// Marks the editor document saved (or modified), then updateModifiedState. Saved gives a new fileVersion.
    void setSaved(bool saved);
    /// Saved: no editor document or not modified. Refreshes tab and row only when that differs from the state
    /// last shown; returns saved.
    bool updateModifiedState();
    /// Takes the save code page and mark as the current ones when only the save code page is known.
    void adoptSaveEncoding();
    /// A text of the document; later options override earlier ones: 1 the errors and warnings as
    /// "%02de,%02dw" when checked; with a web request 4 its user name, 8 its password (empty without
    /// credentials), 0x10 its address; 0x20 the base address (see baseAddress). Null when no option produced
    /// a text, unless option 2 (then the empty text). Points into stringResult or the web request.
    const char16_t* getString(std::uint32_t options);
    /// The address relative links resolve against: webAddress for a browser-source document; else the result's
    /// first "basehref" element with its character references decoded; else the request's final address (when
    /// redirected) or its address; else path for a document with a file; null when there is none.
    const char16_t* baseAddress();
    /// The engine's error (1) or warning (2) count of the result; -1 when not checked or unknown.
    std::int32_t resultCount(int which) const;

    // ---- the charset the text declares (fileinfoclass_charset.cpp) ----
    /// A charset declaration in the text: where its name stands, what it names and how it is declared.
    struct CharsetDeclarationInText {
        std::int32_t offset = 0;  ///< of the name, in UTF-16 units from the start of the text
        std::int32_t length = 0;  ///< of the name, in UTF-16 units
        std::u16string name;
        std::int32_t codePage = -1;  ///< what the name reads as (getCodePageFromCharset), -1 when nothing
        int kind = 0;                ///< a kDeclaredIn... value of findCharsetDeclaration
    };
    /// The charset the start of the text declares, found by the rules a load applies to a file's start (an XML
    /// declaration's encoding, a style sheet's "@charset" or a meta element's charset, sniffed for the document's
    /// file type as detectDeclaredCodePage does), known to the program or not; nothing without an editor document
    /// or a declaration.
    std::optional<CharsetDeclarationInText> declaredCharset() const;
    /// Rewrites the charset name the text declares (declaredCharset) to the name written for codePage
    /// (getCharsetFromCodePage; the ANSI page as Windows-1252), as one undo step. False, the text unchanged,
    /// when nothing is declared or the code page has no name.
    bool declareCharset(std::int32_t codePage);
    /// After a load that found a charset declared that the program cannot read (unreadCharset): the sentence
    /// that says so, naming it and the encoding the text was read in instead, and how to choose another; it
    /// starts with a space, to follow a status text. Empty otherwise.
    std::u16string unreadCharsetNotice() const;

    // ---- encoding, loading, saving and reloading (fileinfoclass_io.cpp) ----
    /// Option 1 sets the current code page and mark (codePage, hasBom); otherwise the save ones (saveCodePage,
    /// saveHasBom). Returns this document.
    fileinfoclass& setEncoding(std::int32_t value, bool bom, std::uint32_t options);
    /// The code page the text declares in its first 2048 UTF-8 bytes (XML declaration, "@charset" or meta
    /// element, sniffed for the document's file type). False when the encoding came from a file
    /// (kEncodingFromFile), when saveCodePage is set, or when nothing is declared.
    bool detectDeclaredCodePage(std::int32_t& out) const;
    /// When detectDeclaredCodePage finds a code page: stores it in out (when given) and applies it with
    /// setCodePage (no force).
    void applyDeclaredCodePage(std::int32_t* out);
    /// The code page a plain save (save()) writes the text in, and in *bom (may be null) whether with a mark:
    /// saveCodePage and saveHasBom when a save encoding is set; else the declared one (detectDeclaredCodePage),
    /// without a mark; else, for a text read from its file, the editor document's own page and mark (a mark only
    /// in UTF-8 and UTF-16), the ANSI page named as Windows-1252; else UTF-8 without a mark (a new text has no page
    /// of its own yet).
    std::int32_t plainSaveCodePage(bool* bom) const;
    /// Option 4 names codePage, otherwise saveCodePage, by the editor's list of encodings: the name, or with
    /// option 1 " [name]"; option 8 then appends "." in every case. Unless option 2 out is emptied first; a
    /// code page the list lacks adds no name. Returns out.
    StrStoreW& getEncodingName(StrStoreW& out, std::uint32_t options) const;
    /// Loads path again: with the encoding detected afresh once after kDetectEncodingAgain, else in
    /// saveCodePage, else (kEncodingGiven) in the page the text was read in. The editor document's code page and
    /// mark become the current and save ones, the document is marked saved and the file time taken. Browser
    /// source drops its results. 0, or -1 with lastError set.
    int reload(const StrStoreW& path);
    /// With a file: reload(path), 1 or -1. A web-only document downloads its address again into the private
    /// temporary folder and reloads from there: 2, or -2 when the download or the reload failed. 0 for
    /// anything else. The results are dropped unless the result is negative.
    int reloadFromWeb();
    /// saveDocument(this, path, saveCodePage, saveHasBom, 0); then the save encoding becomes the current one
    /// when only the save one is known.
    int save();
    /// Remembers the file's last-write time and size (fileTimeKnown), read by one stat (the file is never
    /// opened, so an unreadable file is watched too). A name that is no regular file clears them and shows
    /// "fileinfoclass::setFileTime() failed" in the status bar.
    void setFileTime(const StrStoreW& file);
    /// Whether path changed on disk since its time was taken: 0 no (also without a file), 1 time or size
    /// differ, -1 cannot tell, 2 the file is gone. With option 1 a gone file clears the remembered time, marks
    /// the document modified and gives 2 once; then 0.
    int checkFileChanged(std::uint32_t options);
    /// Gives a save dialog the interface settings' file filters and preselects saveFilterIndex, or the
    /// index for the document's file type and path when that is 0. Nothing for null.
    void setSaveDialogFilter(QFileDialog* dialog) const;
    /// Whether the first deciding line of the text starts with an at-rule of a style sheet ("@charset",
    /// "@font-face", "@import", "@media", "@namespace", "@page", "@phonetic-alphabet"); a line starting with
    /// "function" or any other text decides false, blank lines decide nothing.
    bool startsWithCssAtRule() const;
    /// Without force acts only while codePage is -1 and the editor document uses its default (code page 0): then
    /// the editor document's code page and codePage become value, and saveCodePage too when force is given or
    /// saveCodePage is -1.
    void setCodePage(std::int32_t value, bool force);
    /// False without an editor document; true when its code page is 1200, 1201, 12000, 12001, 65000 or 65001.
    bool hasUnicodeCodePage() const;
    /// Passes the save code page, whether it is a Unicode one, the byte-order-mark kind and the web request's
    /// HTTP facts to job (setDocumentJobOptions). Nothing for a negative job.
    void setJobOptions(std::int32_t job) const;
    /// Options of setTextFromEngine.
    static constexpr std::uint32_t kEngineTextModified = 0x1;  ///< mark the document modified
    static constexpr std::uint32_t kEngineTextStructure = 0x2; ///< build the structure text once per result
    static constexpr std::uint32_t kEngineTextKeep = 0x4;      ///< leave the editor text as it is
    /// Puts the result's text into the editor document (in the save encoding when one is set) and, with
    /// kEngineTextStructure, builds the structure document from the result's structure lines.
    void setTextFromEngine(std::int32_t result, std::uint32_t options);
    /// Builds the structure document of the current result from text (its structure lines, as setTextFromEngine
    /// reads them) in pieces of about pieceUnits, calling between after each piece but the last: when it answers
    /// false (this document may be gone meanwhile) the unfinished document is dropped and false is answered
    /// without touching this document. True once the structure document is in place.
    bool setStructureText(std::u16string_view text, std::size_t pieceUnits, const std::function<bool()>& between);

    // ---- results window (fileinfoclass_results.cpp) ----
    /// Images of the results lists, trees and tabs.
    static constexpr int kImageError = 0;
    static constexpr int kImageWarning = 1;
    static constexpr int kImageMessage = 2;
    static constexpr int kImageComment = 3;  ///< also a good link
    static constexpr int kImageNothing = 4;  ///< clean: checked, nothing to report
    static constexpr int kImageNone = -1;    ///< a tab of a document not checked yet: no result icon
    /// Flag bits of the fill operations.
    static constexpr std::uint32_t kFillRefreshLines = 0x1;  ///< bring the message lines up to date first
    static constexpr std::uint32_t kFillForce = 0x2;         ///< refill a view that already shows the document
    static constexpr std::uint32_t kFillErrorsOnly = 0x100;
    static constexpr std::uint32_t kFillWarningsOnly = 0x200;
    /// messageRows: the message rows hold no texts (a list's text source makes them with messageColumnText).
    static constexpr std::uint32_t kFillTextsOnDemand = 0x400;

    /// Fills the message list of page (Messages, Errors or Warnings) with messageRows(flags), sorted by the
    /// document's message sort. The list is refilled only when forced, when it shows another document or when
    /// the editor's line count changed since. 0 filled, 1 no result (the panel is shown), 2 already current, -1
    /// no list or no editor document.
    std::int32_t fillMessageList(ResultsPage page, std::uint32_t flags);
    /// Fills the Line list with lineRows of the current view's caret line and shows the first message's text
    /// (or the placeholder's) in the Message Window. Results as fillMessageList.
    std::int32_t fillLineList(std::uint32_t flags);
    /// The rows of a message list from the imported messages, in their order: those in the Main tab, or with
    /// kFillErrorsOnly (kFillWarningsOnly) the errors (warnings) only; each the message's type name, line text
    /// and text, its image and the message. None listed: one "Message" row with kImageComment and no message,
    /// "No errors or warnings were found." ("No errors were found.", "No warnings were found.").
    std::vector<ResultRow> messageRows(std::uint32_t flags);
    /// The text of a message row's column: 0 the type name, 1 the line text, 2 the text; empty for others.
    static std::u16string messageColumnText(const msginfoclass& message, int column);
    /// The rows of the Line list for line (1-based) from the imported messages: the line's messages with their
    /// prefixed texts (getPrefixedText); none: one "Message" row with the line, kImageMessage, no message and
    /// "No messages for this line.".
    std::vector<ResultRow> lineRows(std::int32_t line);
    /// The rows of the Links list: of the first linkCount imported links those with a link text (with onlyBad
    /// only the bad and warning ones), each its number (1-based position), link text, address,
    /// status ("[error]" without one), type ("[error]"), bytes ("-" for 0), content type and comment, the
    /// status's image and the link's place. Looks at most links from link next (0-based) on and moves next past
    /// them. Throws Exception when a place or its link is missing.
    std::vector<ResultRow> linkRows(bool onlyBad, std::uint32_t& next, std::uint32_t most);
    /// The rows of the Structure tab's element counts from the result: per element its name, uses, start tags,
    /// end tags and the end tags as a percentage of the start tags with two decimals ("-" without start tags).
    std::vector<ResultRow> tagCountRows() const;
    /// Fills the Grouped (0), Accessibility (1) or Styles (2) tree: a node per category with its messages
    /// below, each node headed by the icon of its most severe message. -7 for another kind; else as
    /// fillMessageList.
    std::int32_t fillMessageTree(int kind, std::uint32_t flags);
    /// Sets the results tabs' images and the Errors and Warnings captions from the message counts.
    void updateResultsTabs();
    /// Fills the Links list with linkRows (only the bad and warning ones above 500 links when the interface
    /// option says so), sorted by the document's link sort, then shows the link summary. The rows come in the
    /// list's slices (ReportListView::fillInSlices): the first at once, the rest from the event loop; the sort
    /// and the summary follow the last. Flag 2 refills a list that already shows this document, or is being
    /// filled with it. The work of the call (and with workSince, a reading of the list's sliceTicks, the caller's
    /// work since then) counts against the first slice's budget. 0 filled (or filling), 1 no result, 2 already
    /// current, -1 no list, -3 the links could not be imported.
    std::int32_t updateLinksResults(std::uint32_t flags, std::optional<std::uint64_t> workSince = std::nullopt);
    /// Reads the answers of the links still waiting for the link checker and keeps the counts current; while the
    /// Links list shows this document and is not being filled, brings the rows of the links answered up to date
    /// in place (status, bytes, content type, comment, image), keeping the rows, their order and the selection.
    /// Links answered before are not read again (the round's end refills the list).
    void refreshLinkRows();
    /// At the end of a link-check round: reads the answers not read yet, those of the links handed over again
    /// while they showed an older answer too, and recounts; then the tab image and the Links list come from the
    /// records as they are (updateLinksResults, refilled). The reads count against the budget of the list's first
    /// slice, which shares their turn of the event loop.
    void refreshLinksAtRoundEnd();
    /// Bit 1: the status bar reads "B bad links, W warning links, G good links, N links not checked, T total
    /// links." once the links are imported.
    void showLinkSummary(std::uint32_t flags);
    /// Whether the last check refused the page unchecked: nothing but the refusal was gathered (no links, outline,
    /// element counts or other messages), so its empty views say that instead of showing a clean page.
    bool resultNotGathered() const noexcept;
    /// Bits of updateLinksTabIcon.
    static constexpr std::uint32_t kLinksIconSet = 0x1;
    /// kLinksIconSet sets the Links tab's image from the link counts kept with the links.
    void updateLinksTabIcon(std::uint32_t flags);
    /// After a check, while the editor page shows: goes to the first error or warning of the active Errors or
    /// Warnings tab, else of the first of Main, Grouped, Styles and Accessibility that has one (a hidden tab is
    /// passed), through the main window's next-message step with flags added; clears kFreshResults.
    void selectResultsPage(QObject* sender, std::uint32_t flags);
    /// Bits of updateResultsWindow beyond the fill flags.
    static constexpr std::uint32_t kResultsFillLinks = 0x8;    ///< fill the Links list even on another tab
    static constexpr std::uint32_t kResultsShowCounts = 0x10;  ///< then the counts in the status bar
    static constexpr std::uint32_t kResultsRefreshLinks = 0x20;
    static constexpr std::uint32_t kResultsLinksCurrent = 0x40;  ///< submitAndCountLinks was called just before
    static constexpr std::uint32_t kResultsLineOnly = 0x80;    ///< only the Line tab, when it is active
    /// Marks the refresh after a check (and after results were dropped); no step here reads it.
    static constexpr std::uint32_t kResultsAfterCheck = 0x4;
    /// The bits a refresh of the results view passes on (TZOLQEForm::refreshResultsView's mode).
    static constexpr std::uint32_t kResultsRefreshBits =
        kFillRefreshLines | kFillForce | kResultsAfterCheck | kResultsRefreshLinks;
    /// Refreshes the results window for this document: imports what is missing, fills the views of the active
    /// tab (and the structure dock, and the Links list when asked), the link summary or the result counts, and
    /// sets every tab's image and caption. 3 while the program closes; else the first fill's failure or 0.
    std::int32_t updateResultsWindow(std::uint32_t flags);
    /// The links' part of updateResultsWindow: imports the links when they are missing, hands them to the link
    /// checker and recounts their statuses (refreshed from the checker first with kResultsRefreshLinks in flags).
    /// The refresh after a check calls it in a turn of the event loop of its own and then passes
    /// kResultsLinksCurrent to updateResultsWindow.
    void submitAndCountLinks(std::uint32_t flags);
    /// Without a result: the results window hides the view of page (ending its list's update in progress), shows
    /// its not-validated panel in its place and empties the Message Window. With a result: the view shows. Structure stands for the Structure tab's splitter.
    void showValidatePanel(ResultsPage page);
    /// Fills the Structure tab's element counts with tagCountRows and shows the structure text (the window's
    /// prompt document without a result). Flag 2 refills a list that already shows this document.
    /// 0 filled, 1 no result (the panel is shown), 2 already current, -1 no list.
    std::int32_t fillStructure(std::uint32_t flags);
    // ---- file type, scheme and results sorting (fileinfoclass_filetype.cpp) ----
    /// Options of resolveFileType.
    static constexpr std::uint32_t kResolveWhenUnset = 0x1;      ///< choose the scheme first when fileType is 0
    static constexpr std::uint32_t kResolveWhenAutomatic = 0x2;  ///< ... or when fileType is 7
    /// Chooses fileType from the web media type, the file name or the content, and makes its colour and syntax
    /// schemes and word separators the editor document's. A scheme that cannot be made active is reported once
    /// per run (error task dialog) and leaves the document without highlighting. Nothing without an editor
    /// document.
    void applyScheme();
    /// getFileType, after applyScheme when the option asks for it (see kResolve...).
    int resolveFileType(std::uint32_t options);
    /// fileType; for 7 (automatic) detectedFileType instead when that is not 0.
    int getFileType() const;
    /// From the first 25 lines: 1 for a doctype or html tag on any of them, 11 for a style sheet, 13 for a
    /// script starting with a function, else -1 (also without an editor document).
    int detectFileTypeByContent() const;
    /// The description of getFileType's record; without a record "JSON" for 38, else "Unknown". The text
    /// belongs to the record or is static.
    const char16_t* getFileTypeName() const;
    /// Sorts the list of page (the Main, Errors, Warnings or Line list) by messageSortKey when its bit 4 is set;
    /// with option 1 a click on column first changes the key (sortKeyAfterClick) and sets bit 4. With option 1
    /// and no column (kNoSortColumn), or when the results window has no such list, nothing happens and column
    /// is returned; else 0.
    int sortMessagesColumn(ResultsPage page, int column, std::uint32_t options);
    /// Sorts the Links list by linkSortKey, with option 1 after a click on column changed it (a column past the
    /// eighth leaves it). -1 with option 1 and no column, or without the list; else 0.
    int sortLinksColumn(int column, std::uint32_t options);
    /// The same for the element counts list and tagCountSortKey.
    int sortTagCountColumn(int column, std::uint32_t options);

    /// The number in this document's preview file name: unique among the documents alive, stable for its life.
    std::uint32_t previewNumber() const noexcept { return previewNumber_; }

    // ---- messages of the last check, their line markers and line colours (fileinfoclass_messages.cpp) ----

    /// Entries of the message counts (messages.numbers): 0 the result's message count; then per type (error,
    /// warning, message, comment) the messages in Main (1-4), grouped (5-8), styles (9-12) and accessibility
    /// (13-16); the sums of those four groups (17-20); all errors (21) and all warnings (22).
    static constexpr std::uint32_t kCountMessages = 0;
    static constexpr std::uint32_t kCountMain = 1;
    static constexpr std::uint32_t kCountGrouped = 5;
    static constexpr std::uint32_t kCountStyles = 9;
    static constexpr std::uint32_t kCountAccessibility = 13;
    static constexpr std::uint32_t kCountMainTotal = 17;
    static constexpr std::uint32_t kCountAllErrors = 21;
    static constexpr std::uint32_t kCountAllWarnings = 22;
    static constexpr std::uint32_t kCountEntries = 23;
    /// Bits of importResults.
    static constexpr std::uint32_t kImportLinks = 0x1;
    static constexpr std::uint32_t kImportSubmitLinks = 0x2;
    static constexpr std::uint32_t kImportMessages = 0x8;
    static constexpr std::uint32_t kImportLinksWhenMissing = 0x10;
    static constexpr std::uint32_t kImportRefreshLinks = 0x20;
    static constexpr std::uint32_t kImportXhtmlTest = 0x40;
    /// Results of the message import.
    static constexpr int kImportCurrent = 3;
    static constexpr int kImportNoResult = 4;
    /// Result of setLineMarkers without a message marker set.
    static constexpr int kNoMarkerSet = -8;
    /// At most this many + 1 message markers per import (mark0 to mark10000).
    static constexpr std::int32_t kMaxMarkerIndex = 10000;
    /// Bits of applyToAllDocuments.
    static constexpr std::uint32_t kApplyMaxLineLength = 0x1;
    static constexpr std::uint32_t kApplyLineColors = 0x2;

    /// The messages of the last check with their counts in numbers; clean while they reflect resultHandle.
    PointerArrayManagerExT<msginfoclass> messages;
    /// One entry per category (compared ignoring case), sorted ignoring case: the text as first met; extra line
    /// 0 the bold tree label; numbers[3] the tree mask of its messages, numbers[1] and [2] the most severe image
    /// on its node in the Accessibility and Styles trees, values[0] that for the Grouped tree.
    PointerArrayManagerT<StrStoreExW> categories;
    /// The message last shown with gotoMessage; borrowed from messages.
    msginfoclass* currentMessage = nullptr;

    /// Imports from the result handle, lazily (see the kImport... bits, handled in the order 1, 2, 8, 0x40).
    /// Messages (8): 3 when the list is current, 4 without a result handle (the list is then empty and clean),
    /// -1 when a message could not be made (what was read stays, the counts and markers are made); else 0.
    int importResults(std::uint32_t flags);
    /// Bit 1: lineText = line in decimal when above 0, else empty. -1 for a null message, else 0.
    int setMessageLineText(msginfoclass* message, std::uint32_t flags);
    /// Remakes the message markers "mark"N (at most kMaxMarkerIndex + 1; lines beyond the end go to the last
    /// line with character -1; characters beyond the line's end stop at it), then the line colours. The first
    /// placing of the run that runs out of markers leaves the message about it due (showDueMarkerNotice).
    /// kNoMarkerSet without an editor document, else 0.
    int setLineMarkers();
    /// Shows the due message "Zolvane: Maximum Number of Bookmarks Exceeded" ("Too many bookmarks.") through
    /// the main window, once per run: the placing only notes it, so that the modal message never holds a check
    /// whose markers ran out. The window shows it when no check runs. True when it was shown; false when none
    /// was due or there is no main window (it is no longer due then either).
    static bool showDueMarkerNotice();
    /// Rebuilds the line colour classes from the messages (an error beats a warning beats a message; comments
    /// never colour) under the editor options; 3 while the message list is not clean, else 0.
    int applyMessageLineColors();
    /// Places the message markers as setLineMarkers does, without the line colours; kNoMarkerSet without an
    /// editor document, else 0.
    int placeMessageMarkers();
    /// Where a placing of the message markers in steps stands.
    struct MarkerPlacing {
        std::uint32_t message = 0;  ///< the slot of the next message
        std::int32_t next = 0;      ///< the number of the next marker
    };
    /// Places the markers of the messages in up to most slots from where placing stands, as placeMessageMarkers
    /// does (the first step removes the old markers); true while messages are left. False without an editor
    /// document.
    bool placeMessageMarkers(MarkerPlacing& placing, std::uint32_t most);
    /// The line colour class of every line (0: none) as applyMessageLineColors sets them; empty when there is
    /// nothing to colour (colouring off, the messages not clean, no editor document).
    std::vector<std::uint8_t> messageLineClasses() const;
    /// Marks the lines from .. end - 1 (at most the size of classes) with their classes from messageLineClasses.
    void setLineClasses(const std::vector<std::uint8_t>& classes, std::size_t from, std::size_t end);
    /// Takes the messages' lines from their markers after edits, tells the engine the changed ones and colours
    /// the lines again when any changed. Nothing without a result handle.
    void refreshMessageLines();
    /// Applies a changed option to every document of documents (null: nothing): flags 0 chooses the syntax
    /// schemes and the line break again, kApplyMaxLineLength sets the longest line to parse, kApplyLineColors recolours the lines
    /// and refreshes the main window's menus.
    static void applyToAllDocuments(DocumentArray* documents, std::uint32_t flags);
    /// Flag bit 1: the document's longest line to parse becomes the interface setting; otherwise nothing.
    static void applyMaxLineLengthToParse(EditDocument* document, std::uint32_t flags);
    /// The line break of the editor configuration's save format (CR LF, LF or CR) becomes document's (null:
    /// nothing): what a save writes and what its views make for a new line.
    static void applyLineBreak(EditDocument* document);

    /// Shows a message's place in the main window's current editor view and its text in the message pane;
    /// option 1 stops after the pane and the editor page. Nothing for null.
    void gotoMessage(msginfoclass* message, std::uint32_t options);
    /// Writes the message's text and "---" into the message pane (with the option to show all messages of
    /// its line, the others of that line and "<n> message(s) for line <L>"). Nothing for null.
    void showMessageDetails(msginfoclass* message);
    /// Replaces the message pane's text by text and a last line "---"; an empty or null text empties the pane.
    /// Without option 1 the pane's painting is held during the change.
    static void showResultsMessageText(const char16_t* text, std::uint32_t options);
    /// Deletes every message with the counts, and the categories; the message markers go with them.
    void deleteMessages();
    // ---- counts of the last check (fileinfoclass_counts.cpp) ----
    // Codes of getInteger.
    static constexpr std::uint32_t kGetErrors = 1;  ///< errors
    static constexpr std::uint32_t kGetWarnings = 2;  ///< warnings
    static constexpr std::uint32_t kGetLinks = 4;  ///< links of the result (getLinkCount)
    static constexpr std::uint32_t kGetMessages = 8;  ///< messages
    static constexpr std::uint32_t kGetMainMessages = 9;  ///< Main messages
    static constexpr std::uint32_t kGetGroupedMessages = 10;  ///< grouped messages
    static constexpr std::uint32_t kGetAccessibilityMessages = 11;  ///< accessibility messages
    static constexpr std::uint32_t kGetStyleMessages = 12;  ///< style messages
    /// As kGetMessages, with the "no messages" notice below 1.
    static constexpr std::uint32_t kGetMessagesNoticed = 24;
    static constexpr std::uint32_t kGetGoodLinks = 32;  ///< good links (imported first)
    static constexpr std::uint32_t kGetBadLinks = 64;  ///< bad links (imported first)
    static constexpr std::uint32_t kGetNotCheckedLinks = 128;  ///< links not checked (imported first)
    static constexpr std::uint32_t kGetComments = 256;  ///< comments
    static constexpr std::uint32_t kGetOutdated = 512;  ///< resultsOutdated
    static constexpr std::uint32_t kGetWarningLinks = 1024;  ///< warning links (imported first)
    static constexpr std::uint32_t kGetTypeMessages = 2048;  ///< messages of type message
    static constexpr std::uint32_t kGetErrorsAndWarnings = 4096;  ///< errors plus warnings
    /// Main errors plus warnings without importing (0 when not checked).
    static constexpr std::uint32_t kGetMainErrorsAndWarnings = 8192;
    static constexpr std::uint32_t kGetGroupedProblems = 0x4000;  ///< grouped errors plus warnings
    static constexpr std::uint32_t kGetInitialSortKey = 0x8000;  ///< the initial message sort key
    static constexpr std::uint32_t kGetStyleProblems = 0x10000;  ///< style errors plus warnings
    static constexpr std::uint32_t kGetAccessibilityProblems = 0x20000;  ///< accessibility errors plus warnings
    /// A number about the check by getwhat, one of the kGet codes. -1 when not checked or missing; any other
    /// code shows an error dialog and gives -1.
    std::int32_t getInteger(std::uint32_t getwhat);
    /// The number of links of a result with option 4 (0 for a negative handle or no "links" array); -1
    /// without option 4.
    static std::int32_t getLinkCount(std::int32_t handle, std::uint32_t options);
    /// 1 textFlags after the XHTML test, 2 the editor's line count, 3 1 when checked, 4 getConfigIndex; else -1.
    std::int32_t getInfo(int kind);
    /// configIndex when set; else the "errors and warnings only" configuration when the interface option
    /// asks for it and it exists; else configIndex (-1).
    std::int32_t getConfigIndex() const;
    /// Kind 4 stores configIndex = value when it differs from getInfo(4); other kinds do nothing. 0.
    int setInteger(std::int32_t value, int kind);
    /// Where a line of the structure text points: option 1 the document line, 2 the character (both 1-based);
    /// -1 when not checked or for other options.
    std::int32_t getMessageInteger(std::int32_t index, std::uint32_t options) const;

    // ---- links of the last check (fileinfoclass_links.cpp) ----
    /// The occurrences of the links of the result, imported lazily once per result; null until the first import.
    std::unique_ptr<EditorLinkList> links;
    /// The text tables of the link records, made with the links.
    std::unique_ptr<EditorLinkStoreSupport> linkSupport;

    /// Bits of updateLinkArray.
    static constexpr std::uint32_t kLinksForce = 0x2;
    /// Callers pass 5 as well as 3 to force a recount.
    static constexpr std::uint32_t kLinksForceToo = 0x4;
    static constexpr std::uint32_t kLinksCountOnly = 0x8;
    /// Imports the links of the result (EditorLinkStore::setString with the web request, linkCount and the
    /// document's base address); its result: 0 imported, 1 no result handle, 2 already imported.
    std::int32_t importLinks();
    /// Recounts the list's statuses into counters 1, 2, 3 and 5 and sets counter 4. Forced by kLinksForce (or
    /// kLinksForceToo), else only when the list is imported and its counts are not current; unless
    /// kLinksCountOnly every record is refreshed from the link checker first. Nothing for a null list. Raises
    /// Exception "fileinfoclass::updateLinkArray(): linklocptr is NULL" (or "linkptr is NULL") for an empty
    /// slot or an occurrence without a record.
    static void updateLinkArray(EditorLinkList* links, std::uint32_t flags);
    /// The same over a batch job's shared records; the refresh passes the job on.
    static void updateLinkArray(EditorLinkPool* links, BatchLinkJob* job, std::uint32_t flags);
    /// Lets every link that was handed to the link checker (local ones excepted) be handed over again.
    void resetLinkCheckMarks();
    /// resetLinkCheckMarks for every document of documents (null: nothing).
    static void resetLinkCheckMarks(DocumentArray* documents);
    /// Refreshes every record of the list from the link checker. Raises Exception
    /// "fileinfoclass::updateLinkArrayFromDLL(): linklocptr is NULL" (or "linkptr is NULL").
    static void updateLinkArrayFromDLL(EditorLinkList* links);

    // ---- exports of messages and links (fileinfoclass_export.cpp) ----
    /// Options of the exports.
    static constexpr std::uint32_t kExportLinks = 0x1;            ///< exportLinks acts only with this bit
    static constexpr std::uint32_t kExportBadLinksOnly = 0x2;     ///< links: only those with status kBad
    static constexpr std::uint32_t kExportXml = 0x2;              ///< messages: the engine's XML lines
    static constexpr std::uint32_t kExportSelectedMessage = 0x8;  ///< messages: currentMessage only
    static constexpr std::uint32_t kExportCsv = 0x20;
    static constexpr std::uint32_t kExportToDocument = 0x40;      ///< the caller's mark for a new document tab
    /// Nothing without target or without kExportLinks. Imports the links first, then appends to target, in one
    /// compound edit whose undo history is cleared afterwards: with kExportCsv the CSV export (exportLinksCsv),
    /// else the text export (a heading naming the document by its path, or a web-only document by its address,
    /// "Absolute URLs:" with each link's address, "Links as used in the
    /// document:" with each link's text, an empty line for a link without one). kExportBadLinksOnly skips the
    /// links whose status is not kBad.
    void exportLinks(EditDocument* target, std::uint32_t options);
    /// Appends the header "Order,Link,Absolute URL,Status,Type,Bytes,Content-Type,Comment" and one row per link
    /// of the list (kExportBadLinksOnly: bad ones only): the 1-based position in the list, the quoted link text,
    /// address, status text and type, the byte count, the quoted content type and comment. Every double quote
    /// inside a quoted field is doubled. Nothing without target.
    void exportLinksCsv(EditDocument* target, std::uint32_t options);
    /// buildMessageExport; when it succeeds the lines replace target's text, or without target they are joined
    /// with CR LF and put on the clipboard. Nothing when it fails.
    void exportMessages(EditDocument* target, std::uint32_t options);
    /// Replaces lines by an export of the messages: kExportXml the engine's XML lines, else kExportCsv its CSV
    /// lines (both false without a result); else the text export after importing the messages: with
    /// kExportSelectedMessage only currentMessage's line (false when it is not one of the messages), else a
    /// heading naming the document as exportLinks does and every message's numbered line, each followed by an
    /// empty line. True when lines were made.
    bool buildMessageExport(FileStoreW& lines, std::uint32_t options);
    /// out = the message's line: with index 0 or more "index + 1. " first; the type name, " in line L" and
    /// " at character C" for a line and character above 0, ": ", the group prefix and the text; then "\n\n"
    /// (with an index) or "\n" (index -1). A null message empties out.
    static void formatMessage(const msginfoclass* message, StrStoreW& out, std::int32_t index);
    /// Whether message is one of this document's messages (false for null).
    bool hasMessage(const msginfoclass* message) const;

private:
    /// The engine's count id of the result; -1 when not checked.
    std::int32_t engineCount(std::int32_t id) const;
    /// A message counter, after the messages import when import; -1 when not checked or missing.
    std::int32_t messageCounter(std::uint32_t entry, bool import);

    std::uint32_t previewNumber_;
    std::uint64_t serial_;
};

/// Passes what a document tells a check of it to job: its save code page, whether that is a Unicode page, its
/// byte-order-mark kind (0: none is passed) and its web reply's charset, content type and header lines (reply may
/// be null). Nothing for a negative job. For an open document and for a copy taken of one alike.
void setDocumentJobOptions(std::int32_t job, std::int32_t codePage, bool unicodeCodePage, std::uint32_t bomKind,
                           const fileinfoextraclass* reply);

/// Result of saveDocument when the user chose not to write replacement characters over the file's bytes.
inline constexpr int kSaveDocumentCancelled = -4;
/// Result of saveDocument when the disk is full (EDiskFullError): nothing was saved; the file is as it was unless
/// the document's keptSafetyCopy names the copy holding its old contents.
inline constexpr int kSaveDocumentDiskFull = -5;
/// Options of saveDocument.
inline constexpr std::uint32_t kSaveDocumentCopy = 0x2;     ///< write a copy to the path
inline constexpr std::uint32_t kSaveBrowserCopy = 0x4;      ///< write the copy the browser preview shows

/// Reads path into editDocument (document may be null): in codePage when it is 0 or more, else in the
/// detected one (a mark or a declared charset), else in UTF-8 when the file's bytes are well-formed UTF-8 with
/// a character beyond ASCII, else 0; the editor document writes a mark on save only when the file began with
/// one, the byte-order-mark kind goes to the document's bomKind and kEncodingFromFile is set, kEncodingGiven
/// when codePage is 0 or more. A charset the file declares that the program cannot read goes to the
/// document's unreadCharset. A request of 1200 or 1201 for a document whose web
/// reply said "utf-16" only lets the file decide the byte order. The current editor view keeps its top line and
/// caret. When bytes could not be decoded and became U+FFFD the user is told, and the document gets
/// kReplacedBytes (cleared by a load without). 0; -1 with the reason in the document's lastError; -2 without an
/// editor document; -3 when the file does not exist.
int loadDocumentFile(fileinfoclass* document, const StrStoreW& path, EditDocument* editDocument,
                     std::int32_t codePage);
/// Test seam: a function loadDocumentFile calls with the path once it has chosen the file's page, before the
/// text is decoded; null for none. A test rewrites the file there to see which bytes are decoded.
using DocumentLoadProbe = void (*)(const StrStoreW& path);
void setDocumentLoadProbe(DocumentLoadProbe probe) noexcept;
/// Saves document (lastError emptied first), every write through a temporary copy renamed into place, with
/// the line break of the editor configuration. A codePage of -1 takes the charset the text declares.
/// Options 0: the document itself to path (codePage < 0 keeps the editor document's own encoding); marked
/// saved, browser-source mode ended, kReplacedBytes cleared and the file time taken only when the write
/// succeeded; a failure appends its reason to lastError. While the document has kReplacedBytes and its text
/// holds U+FFFD, the user is asked first whether to write those characters in place of the bytes read; any
/// answer but Yes gives kSaveDocumentCancelled with nothing written. kSaveDocumentCopy: a copy to path. kSaveBrowserCopy: the browser copy to path,
/// or when path is null or empty beside the preview file (getName kNamePreviewFile) as "~zol_wb_" + its
/// name, numbered "~zol_wb1_", "~zol_wb2_" ... while a name is taken; the previous browser copy is deleted
/// first. Copies are written in codePage, or UTF-8 with a mark when it is negative; a failed copy shows the
/// "Can't save." error (saying that the disk is full when it is). 0; 1 when the previous browser copy cannot be
/// deleted; -1 a failed write; kSaveDocumentDiskFull a write of the document itself that found the disk full; -2
/// no editor document; -3 no path; kSaveDocumentCancelled.
int saveDocument(fileinfoclass* document, const StrStoreW* path, std::int32_t codePage, bool bom,
                 std::uint32_t options);
/// The engine's line-break code of the break saveDocument writes (the editor's save format): LF 2, CR 1,
/// anything else (CR LF) 3.
std::int32_t engineLineBreakCode();

/// Appends the icon prefix of a message-tree node for the results image imageIndex: at 96 dots per inch an
/// image of the tree's image list ("<img src=\"idx:N\"> "), at any other resolution a coloured square (indexes
/// 0 to 4 only). Negative indexes add nothing.
void getMessageIconHtml(StrStoreW& out, int imageIndex, int dotsPerInch);
/// getMessageIconHtml at the screen's resolution.
void getMessageIconHtml(StrStoreW& out, int imageIndex);

/// Kinds of getResultLines.
inline constexpr int kResultLinesXml = 1;
inline constexpr int kResultLinesCsv = 2;
/// Replaces lines by the lines of an engine result's message export: kResultLinesXml the XML lines,
/// kResultLinesCsv the CSV lines, one line per text the engine gives; another kind leaves lines empty. -2 for a
/// negative handle (with or without lines), -1 without lines; else 0.
int getResultLines(FileStoreW* lines, std::int32_t handle, int kind);
