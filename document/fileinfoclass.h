// fileinfoclass.h - fileinfoclass, one open document: its names, encoding, editor document, result handle,
// line markers and the whole copies kept for undoing and redoing the last major change.
//
// Every tab of both document tab strips shows one fileinfoclass of the shared document array; the tab's tag
// and the editor document's tag both point back to it. Main thread only.
#pragma once

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "document/editorlinkstore.h"

#include <cstdint>
#include <memory>

class BatchWizardJobClass;
class EditDocument;
class ReportListView;
class TabControl;
class fileinfoextraclass;

/// One open document of the shared document array.
/// TODO(document model): messages, categories, links and their counters, the code-dependent getInteger and
/// getString values, scheme choice and message navigation come with the messages and links.
class fileinfoclass {
public:
    using DocumentArray = PointerArrayManagerT<fileinfoclass>;

    /// Bits of flags.
    static constexpr std::uint32_t kStartupPlaceholder = 0x1;
    static constexpr std::uint32_t kBrowserSource = 0x2;
    static constexpr std::uint32_t kDetachedBrowserSource = 0x8;
    static constexpr std::uint32_t kDetectEncodingAgain = 0x10;
    static constexpr std::uint32_t kFreshResults = 0x20;
    static constexpr std::uint32_t kEncodingFromFile = 0x80;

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
    /// The results window's lists showing this document's results; borrowed.
    ReportListView* mainList = nullptr;
    /// The document-structure text of the last result; owned like editDocument.
    EditDocument* structureDocument = nullptr;
    ReportListView* tagCountList = nullptr;
    ReportListView* linksList = nullptr;
    ReportListView* lineList = nullptr;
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

    /// Takes over another document's state (a processing tool's new object for the changed text). Options: 2
    /// start without a result, 4 no owner array. -2 without a source, else 0.
    int copyFrom(fileinfoclass* source, std::uint32_t options);
    /// Keeps old (owned from here on) as the undo copy of the last major change, named name (null: this
    /// document's own change name moves to it). At most three undo copies stay in the chain.
    void setUndoCopy(fileinfoclass* old, const char16_t* name);
    /// Keeps replaced (owned from here on) as the redo copy.
    void setRedoCopy(fileinfoclass* replaced);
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

    /// The tab colour: by result when the interface option to colour tabs by result is on, else tabColor.
    std::uint32_t getTabColor() const;
    /// Whether the document has a result handle.
    bool isChecked() const noexcept { return resultHandle >= 0; }
    /// Adopts a result handle: nothing for a negative one; option 2 keeps an existing result. A new handle
    /// drops the old result, clears resultsOutdated and sets kFreshResults.
    void setResultHandle(std::int32_t handle, std::uint32_t options);
    /// Option 1: resultsOutdated = value != 0. Returns 0.
    int setResultsOutdated(int value, std::uint32_t options);
    /// Option 1 drops the result (option 8 keeps the engine handle alive), clears the line classes and
    /// retires the structure document. Returns 0.
    int clearResults(std::uint32_t options);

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

    /// Shows the numbers of bad, warning, good and not-checked links and their total in the main window's status
    /// bar. TODO(document model): the counts come with the document's links; until then nothing is shown.
    void showLinkSummary(std::uint32_t flags);

    /// Refreshes this document's tabs when it belongs to a document array (bit 2 passed on to the strips);
    /// returns the strips' answer as UpdateTab's, else this document.
    fileinfoclass* updateTab(std::uint32_t flags);
    /// Rows of the main window's open-documents list: bit 1 adds one; 2 removes every row of the document; 4
    /// refreshes its rows (adding one when it has none); 8 sorts the list. Bits in that order, in one update.
    void updateOpenedListItem(std::uint32_t flags);
    /// Marks the editor document saved (or modified), then updateModifiedState.
    void setSaved(bool saved);
    /// Saved: no editor document or not modified. Refreshes tab and row only when that differs from the state
    /// last shown; returns saved.
    bool updateModifiedState();
    /// Takes the save code page and mark as the current ones when only the save code page is known.
    void adoptSaveEncoding();
    /// The errors and warnings as "%02de,%02dw" (option 1) when checked; null when no option produced a text,
    /// unless option 2 (then the empty text). Points into stringResult.
    /// TODO(web access): options 4, 8, 0x10 and 0x20 (request credentials, address and base address).
    const char16_t* getString(std::uint32_t options);
    /// The engine's error (1) or warning (2) count of the result; -1 when not checked or unknown.
    std::int32_t resultCount(int which) const;

    /// The number in this document's preview file name: unique among the documents alive, stable for its life.
    std::uint32_t previewNumber() const noexcept { return previewNumber_; }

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
    static void updateLinkArray(EditorLinkPool* links, BatchWizardJobClass* job, std::uint32_t flags);
    /// Refreshes every record of the list from the link checker. Raises Exception
    /// "fileinfoclass::updateLinkArrayFromDLL(): linklocptr is NULL" (or "linkptr is NULL").
    static void updateLinkArrayFromDLL(EditorLinkList* links);

private:
    std::uint32_t previewNumber_;
};
