// tzolqeform.h - TZOLQEForm, the main window: documents, validation, commands and panes.
//
// The window's controls are held through ui (TZOLQEFormUi, declared in mainwindow/tzolqeform_ui_p.h, private to
// mainwindow/, its tests and benchmarks); every control pointer there starts null, and a window whose
// construction stopped early holds nulls. Controls are children of the window and die with it; the editor
// documents are owned by the window and die before the views that show them have detached.
// Other folders reach the window through the services it implements; the public part is what app/ calls and
// those services. The rest is private, for tests through TZOLQEFormTestAccess only. Main thread only.
#pragma once

#include "core/intstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "document/documentref.h"
#include "document/linkcheckrounds.h"
#include "editor/inserterhost.h"
#include "platform/base/datetimeformat.h"
#include "platform/edit/editsearch.h"
#include "program/mainwindowservices.h"
#include "platform/ui/clipboard.h"
#include "program/resultswindowservices.h"
#include "web/updatecheck.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DockablePanel;
class DockSite;
struct DockRoom;
class EditDocument;
class EditView;
enum class EditCommand;
struct EditViewSettings;
class HtmlTreeView;
class ImageList;
class interfaceclass;
class AddNewFileTabParmClass;
struct ProgramInfoRecord;
class BrowserControl;
class KXTDInfo;
class PageControl;
class ShellList;
class ShellTree;
class Panel;
class QAbstractItemView;
class QAction;
class QActionGroup;
class QComboBox;
class QDialog;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QMimeData;
class QStatusBar;
class QToolBar;
class ResultsViewEvents;
class QToolButton;
class ReportListView;
class LiveSpelling;
class SpellCheckSession;
class SpellChecker;
class Splitter;
class StatusLabel;
class StringArrayStoreW;
class StrStoreExW;
struct SelectionToolResult;
class TabControl;
class TFileEncodingDlg;
struct TZOLQEFormUi;
class WindowControl;
class tabinfoclass;
class ZolTimer;
class fileinfoclass;
class fileinfoextraclass;
class ticlass;
class msginfoclass;

/// The kind bits of showMessageDialog, the options of showStatusMessage and the bits of showNoticeByCode,
/// documentModifiedChange, NextResultMessage and jumpToSelectedMessage are MainWindowServices'.
class TZOLQEForm : public QMainWindow, public MainWindowServices, public ResultsWindowServices, public InserterHost {
    Q_OBJECT

public:
    /// Builds the window and makes it the one main window (ZOLQEForm). With a program object it applies the
    /// settings, queues the start-up commands and loads the engine library; when the load fails the window
    /// stays hidden (the loader told the user and queued the quit). Throws Exception kEngineMissingText when
    /// the library is still missing after a load that did not fail. Without a program object only the
    /// controls are built.
    explicit TZOLQEForm(QWidget* owner = nullptr);
    /// Frees the program object's members (batch settings, run-time state, interface settings, editor
    /// configuration, tool settings), each pointer cleared, then the window's own state.
    ~TZOLQEForm() override;
    /// The window's controls (mainwindow/tzolqeform_ui_p.h); made first by the constructor, never null while the
    /// window lives, and the last member to go, after the destructor's body.
    std::unique_ptr<TZOLQEFormUi> ui;

    // The start-up (app/runzolvane.cpp).
    /// FileEncodingDialog, made now when it does not exist yet, else centred on the window again.
    TFileEncodingDlg* fileEncodingDialog();
    /// Asked before the start-up tips show on their own: true while the welcome dialog is still to come (a first
    /// run or the welcome option before idle stage 3, its timer waiting for the editor) or open, or while a
    /// one-time tip is on screen: the start-up windows show one at a time. The tips are then held and shown
    /// through showTipsWindowHook once nothing holds them any more (the idle handler looks).
    bool holdStartupTips();
    /// Sets the start-up tips window of the application layer (flags of showTipsWindow); empty: none.
    void setShowTipsWindowHook(std::function<void(std::uint32_t flags)> hook) { showTipsWindowHook = std::move(hook); }
    /// Unless kRefreshNothing: updateTitle for the current document, then applySettings(0). Returns 1.
    int refreshTitleAndSettings(std::uint32_t flags);
    /// Opens dropped names one after the other: a folder is counted but skipped; the caption and the status
    /// text show "[i<>n] " and the name's last part while each opens; the title is restored at the end.
    /// Nothing while the program closes.
    void onDropFiles(const std::vector<std::u16string>& names);

    // The exit sequence (app/exitsequence.cpp).
    /// Bits of CloseALLFiles.
    static constexpr std::uint32_t kCloseNoQuestions = 0x2;
    static constexpr std::uint32_t kCloseNoPlaceholder = 0x8;
    static constexpr std::uint32_t kCloseAskOnly = 0x10;
    /// Closes every document through the first strip (kClose... flags; kCloseNoPlaceholder leaves the strips
    /// empty): 0 done; 1 cancelled or a save failed (the remaining documents stay open); 2 closing.
    std::int32_t CloseALLFiles(std::uint32_t flags);
    /// Bits of saveFindReplaceHistory.
    static constexpr std::uint32_t kHistoryFind = 0x1;
    static constexpr std::uint32_t kHistoryReplace = 0x2;
    /// Writes the find (kHistoryFind) and replace (kHistoryReplace) histories to the registry, at most
    /// kHistorySaved entries each; nothing before loadFindReplaceHistory has read them.
    void saveFindReplaceHistory(std::uint32_t which);
    /// The four option bytes of searchOptions, as they are now, become the first four values of SearchDlgOptions
    /// (the list the exit sequence stores).
    void writeSearchDialogOptions();
    /// The integer list of the setting EditorSearchDlgOptions, as writeSearchDialogOptions left it.
    const IntStoreW& searchDialogOptions() const noexcept { return FindReplace.SearchDlgOptions; }
    /// Writes the paths of the open documents that have a file to the last-open-files list in the registry
    /// and keeps them in LastOpenDocuments. Returns 0, or -1 when the list could not be written.
    std::int32_t saveLastOpenFiles(std::uint32_t flags);
    /// When start-up has finished, the application is not terminating, the window is visible, the run-time
    /// state's full-screen state is not 1 and the window is neither minimised nor maximised: its left, top, width
    /// and height become the run-time state's normal placement, marked valid. Otherwise nothing.
    void saveWindowPlacement();
    /// Stores which optional Links list columns are visible as their setting bits: a column the user dragged to
    /// no width or that is hidden counts as off. Status has no bit.
    void saveLinksColumns();
    /// Stores the results panel's height while it is shown and the structure and scratch pad splitters' positions.
    void saveSplitPositions(interfaceclass& settings) const;
    /// Stores the lists' sort and column widths in the interface settings (exit sequence).
    void saveShellListColumns(interfaceclass& settings) const;
    /// Stores the trees' selected folders in the interface settings (exit sequence).
    void saveShellFolders(interfaceclass& settings) const;
    /// The edit views' font; none before the first edit view exists.
    std::optional<QFont> editorFont() const;
    /// Stops the dynamic help for good: its timer is deleted, so no help request starts while the window closes.
    void stopDynamicHelp();
    /// Pauses the dynamic help's timer; answers whether it was running.
    bool pauseDynamicHelp();
    /// Sets the dynamic help's timer running again if `wasRunning`, unless it was stopped for good meanwhile.
    void resumeDynamicHelp(bool wasRunning);
    /// Takes the main menu out of use while the program exits.
    void disableMainMenu();
    /// Deletes the retired editor documents, first detaching them from the document and structure views.
    void freePendingEditDocuments();
    /// Frees both checks' clients and the time-out timer (exit sequence).
    void freeUpdateCheckClients();

    // MainWindowServices (program/mainwindowservices.h).
    /// The exit sequence's step: the control goes before the window.
    void deleteWebBrowser() override;
    /// Shows a message through showTaskDialog with the caption "Zolvane" when the caption is empty. Kind bits:
    /// kMessageQuestion a Yes/No question (the question icon, the warning icon with kMessageWarning) whose answer
    /// is returned; otherwise OK with the information (kMessageInformation) or error (kMessageError) icon, the
    /// warning icon's bits added for kMessageWarning, and the answer returned only with kMessageReturnButton
    /// (else 0); kMessageNoDialog shows no dialog. Unless kMessageNoStatus, the text (the instruction when the text
    /// is empty) also goes to the status bar, as an error for kMessageError.
    int showMessageDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t kind,
                          const char16_t* instruction, KXTDInfo* info) override;
    /// One information dialog per bit: no messages (kNoticeNoMessages), a feature not yet available
    /// (kNoticeNotImplemented), HTML Tidy missing from the engine (kNoticeTidyMissing).
    void showNoticeByCode(std::uint32_t bits) override;
    /// Shows a status text (null: none) in the status bar, on one line (empty lines dropped, line breaks as
    /// spaces), in plain text; kStatusReset empties it. A plain text does not replace a coloured one, nor a
    /// green or navy one a red one, within 2 seconds (1 shown, 2 kept out); red always shows. With
    /// kStatusUpdateNotice the text is kept as the last update notification (kStatusUpdatePopup: shown in a
    /// dialog too, unless the same text was kept within the last 20 days).
    int showStatusMessage(const char16_t* text, std::uint32_t options) override;
    /// Writes the current document's counts of errors, warnings, messages and comments to the status bar (its
    /// link summary while the Links page shows); resets the status text without a checked document. Nothing
    /// while a command holds the status line (CommandStatusHold).
    void showResultCounts() override;
    /// Hands an editor document over for deletion at the next idle call (null: nothing).
    void retireEditDocument(EditDocument* document) override;
    /// The document of the current tab of the current tab strip; null when none.
    fileinfoclass* getCurrentFileInfo() const override;
    /// The tab strip that holds the active edit view; the main strip when none is active.
    TabControl* getCurrentTabControl() const override;
    /// selectTabWork inside the SelectTabDepth guard: 6 while TabSwitchingEnabled is 0, 5 while another
    /// selection runs (unless kSelectNested), else selectTabWork's result.
    std::int32_t selectTab(TabControl* control, fileinfoclass* document, std::uint32_t* inOut,
                           std::uint32_t flags) override;
    /// Selects the document of the tab at index of control (null: the current strip): 6 switched off, 4 no
    /// tabs, a missing-parameter code without a strip; an index past the end is the last tab, a negative one
    /// the strip's current tab (or 0). Else selectTab's result.
    std::int32_t selectTabWithIndex(TabControl* control, int index, std::uint32_t* inOut,
                                    std::uint32_t flags) override;
    /// Opens the document a request describes into a new tab of every strip and selects it in its strip (null:
    /// the current one), or selects it when a document with that path is open already. Asks before opening a
    /// temporary file of the program, a batch target list or a file of unknown type, refuses binary types,
    /// fetches web addresses (kFetchHttpPaths, kOpenWebRequest), loads with a "&Try Again" dialog, adds the
    /// file to the recent list and validates it when asked. Results: 0 opened, selected or fetched; 1 refused
    /// or declined; 3 closing, or handed to the batch window; 4 a temporary file declined; 5 "Cancel Opening
    /// &All"; -1 no document array; -2 not stored; -3 selecting failed; -6 not loaded; -7 no strip record; -8
    /// no strip; -9 the download failed; -11 no tab. A web request handed over is freed on every path.
    std::int32_t AddNewFileTab(AddNewFileTabParmClass& request) override;
    /// The fetch completes through openFromWebDone.
    std::int32_t startOpenFromWeb(fileinfoextraclass* request, const char16_t* fileName,
                                  std::uint32_t flags) override;
    QFileDialog* sharedOpenDialog() override;
    /// The change handler of every document's editor document: for the active view's document and a change
    /// of its modified state, refreshes the status item, tab, row and title, and drops the placeholder flag
    /// once the document is modified.
    void documentModifiedChange(EditDocument* document, std::uint32_t changes) override;
    /// Selects the next message of the active results tab (a list or a tree), after moving to the tab the first
    /// tab bit names; with kNextErrorsAndWarnings only errors and warnings; wraps to the first; the selection
    /// then jumps to the message. Without messages the "no messages" notice. Unless kNextKeepFocus the current
    /// edit view takes the focus.
    /// An unchecked current document is checked instead (ValidateIt).
    void NextResultMessage(QObject* sender, std::uint32_t flags) override;
    /// Shows message (its document's place and text); kJumpNoCaretMove makes it current without moving the
    /// caret. Nothing for null.
    void jumpToSelectedMessage(msginfoclass* message, std::uint32_t flags) override;
    /// The last message jumped to is forgotten: a document's messages were freed, and a new message may get a
    /// freed one's address.
    void messagesReplaced() override;
    /// The open-documents rows of document, with the bits of fileinfoclass::updateOpenedListItem: one added,
    /// every one removed, refreshed (a row added when it has none), the list sorted; in that order, in one update.
    void updateOpenedListRows(fileinfoclass* document, std::uint32_t flags) override;
    /// Rows of oldDocument get newDocument; bit 1 also refreshes them.
    void replaceOpenedListDocument(fileinfoclass* oldDocument, fileinfoclass* newDocument,
                                   std::uint32_t flags) override;
    /// Enables Check Links (both items) when no link check runs and the current document has links, and Stop
    /// Checking Links (both) while one runs.
    void updateLinkCheckItems() override;
    /// False for the notices of the round checkLinks started when closing its document stopped it; a round-end
    /// notice also forgets the round.
    bool linkCheckNoticeWanted(bool roundEnds, std::int32_t round) override;
    /// The engine's about box; its answer 1 runs the update check.
    void HelpAboutZOLClick(QObject* sender) override;
    /// Checks the Options menu's items from their settings and Offline Mode, in this window and in the batch
    /// wizard window, from the engine.
    void OptionsPopup() override;
    /// Flips the engine's offline flag; going online with the background link check on checks the links again.
    void OptionsOfflineModeClick() override;
    /// After start-up has finished: the engine's configuration editor over the main window.
    void OptionsHTMLConfigurationEditorClick(QObject* sender) override;
    /// The editor options dialog (showEditorOptions at page 0).
    void OptionsEditorOptionsClick(QObject* sender) override;
    /// After start-up: the editor options dialog (made on first use, then kept; only brought forward while it
    /// shows) on a page: 1 the File Types page, 2 the Results Window page. OK writes the settings and applies them
    /// to the documents and the window (tzolqeform_editoroptions.cpp).
    void showEditorOptions(QObject* sender, int page) override;
    /// Looks at the current document (with kFileTimeEveryDocument and the focus option, at every open one up
    /// to the first changed or gone) and, when its file changed on disk, asks to reload it or follows the
    /// editor's DocChangeAction; a gone file is warned about once. Results: 0 nothing to do (also after "No", a
    /// gone file or a failed reload), 1 changed (kFileTimeDetectOnly), 2 reloaded, 3 closing.
    std::int32_t checkFileTimeChange(std::uint32_t flags, std::uint32_t* inOut) override;
    /// Starts the full update check (flags 0, 0x40, 0x43, 0x60, 0x8000 quiet; see tzolqeform_updatecheck.cpp).
    void StartUpdateCheck(QObject* sender, std::uint32_t flags) override;
    /// Makes the docked browser pane the whole of its dock across, as far as the dock's other panels allow
    /// (tzolqeform_browserdocks.cpp); nothing while it floats, is hidden or sits in a page of its own.
    void maximizeWebBrowserPanel() override;
    QFont resultsFont() const override;
    void attachShellListEvents(ShellList* list) override;
    void attachShellTreeEvents(ShellTree* tree) override;
    void RzTabControl1MouseDown(TabControl* sender, Qt::MouseButton button, int index) override;
    QWidget* widget() override { return this; }
    ResultsWindowServices* resultsWindow() override { return this; }
    QWidget* statusTextItem() override;
    EditView* activeEditView() const override;
    std::uint8_t tabSwitchingEnabled() const override { return TabSelection.TabSwitchingEnabled; }
    void setTabSwitchingEnabled(std::uint8_t enabled) override { TabSelection.TabSwitchingEnabled = enabled; }
    std::uint8_t focusEditorOnTabChange() const override { return TabSelection.FocusEditorOnTabChange; }
    void setFocusEditorOnTabChange(std::uint8_t focus) override { TabSelection.FocusEditorOnTabChange = focus; }
    bool editorPageShown() const override;
    void showEditorPage() override;
    EditDocument* masterEditDocument() override { return MasterEditDocument.get(); }
    ReportListView* openedList() override;
    void addOpenModalWindows(int change) override { ModalDepth += change; }

    // ResultsWindowServices (program/resultswindowservices.h).
    /// The Enter, click, double-click and key events of a results list or tree, connected once per view.
    void attachResultsViewEvents(QAbstractItemView* view) override;
    ResultsPage activeResultsPage() const override;
    bool isResultsPageVisible(ResultsPage page) const override;
    void setResultsTab(ResultsPage page, int image, const QString* caption) override;
    ReportListView* resultsList(ResultsPage page) const override;
    void addResultRow(ResultsPage page, const std::u16string& caption, const std::vector<std::u16string>& columns,
                      int image, void* data) override;
    HtmlTreeView* resultsTree(ResultsPage page) const override;
    Panel* notValidatedPanel() const override;
    void showResultsView(ResultsPage page, bool checked) override;
    bool sortResultsList(ResultsPage page, std::int32_t key) override;
    EditDocument* resultsMessageDocument() const override { return LMDResultsMessageEditDoc.get(); }
    EditView* structureView(int which) const override;
    EditDocument* structurePrompt() const override { return StructureDocument.get(); }
    Splitter* structureSplitter() const override;
    bool structurePanelVisible() const override;
    void resetLinkLabels() override;

    // InserterHost (editor/inserterhost.h).
    /// The view toggle buttons take their checked and enabled states from the settings.
    void updateToolbarButtons() override;
    /// Stores the toolbar and panel places under the Interface key (tzolqeform_inserters.cpp).
    void saveToolbarLayout(std::uint32_t flags) override;
    QMainWindow* inserterWindow() override { return this; }
    /// Edits, reloads or hides (InserterHost::k... bits) the inserter of kind id; 0.
    std::int32_t inserterCommand(std::int32_t id, std::uint32_t what) override;
    /// An inserter item: inserts its snippet, runs its program, or acts on its inserter. Items of hidden toolbars
    /// do nothing.
    void InserterItemClick(QAction* item) override;
    /// The label of the item's toolbar shows the item's hint while it is highlighted, else the caption.
    void showInserterItemHint(QAction* item, bool entering) override;
    /// The close button of an inserter toolbar: the inserter hides.
    void InserterToolbarClose(QObject* sender) override;
    /// Restores the toolbar and panel places from the Interface key; names no longer there are passed over.
    void loadToolbarLayout(std::uint32_t flags) override;
    QIcon inserterImage(std::int32_t code) override;

    // Shared with the file-local tables and helpers of the window's own sources (mainwindow/).
    /// Engine flags a toggle of the engine options submenu switches.
    struct EngineToggle {
        std::int32_t id;
        std::uint32_t mask;
    };
    /// The date and time items of the Tags menu.
    enum class DateTimeItem { Date, Time, DateTime, TimeDate, Date2, Date3, DateTime2, DateTime3 };
    /// Reasons of openFailedText besides errno values: a pipe, a device or a socket; a file that opens but could
    /// not be read or decoded.
    static constexpr int kOpenErrorNotRegularFile = -1;
    static constexpr int kOpenErrorUnreadable = 0;
    /// Bits of insertTextAtCaret and InsertTagItem.
    static constexpr std::uint8_t kInsertNewLineAfter = 0x01;    ///< the new-line command after the insertion
    static constexpr std::uint8_t kInsertKeepCase = 0x02;        ///< never upper-cased by the option
    static constexpr std::uint8_t kInsertBackspaceAfter = 0x04;  ///< the backspace-or-unindent command after it
    static constexpr std::uint8_t kInsertSpaceBefore = 0x80;     ///< a space first after a character that is no blank

protected:
    // The shell panes, the update check and the batch wizard; virtual so that tests can count these calls or
    // answer for them.
    /// True when the shell tree of pane 1 or 2 exists.
    virtual bool hasShellTree(int pane) const;
    /// The shell tree of pane 1 or 2 selects the parent of its folder; nothing without the tree.
    virtual void shellTreeUp(int pane);
    /// The quick update check of start-up: asks the maker's server once in QuickUpdateCheckDays days (unless
    /// started quietly or switched off), then sets the update reminder from the engine's day number.
    virtual void QuickUpdateCheck(std::uint32_t flags);
    /// False while the open-from-web window is visible.
    virtual bool CanAutoCheckForUpdates() const;
    /// After start-up: shows the batch wizard window, making it first when it does not exist yet.
    virtual void ToolsBatchWizardClick();

    // Steps of applySettings and updateMenus; each is virtual so that tests can see that it runs.
    /// Rebuilds the validation-type items at the head of the Validate menu from the engine's list: a radio group
    /// with "Full", the engine's named types (their names escaped as captions, the type in the item's data) and
    /// the link check when the engine offers it; the current document's type is checked.
    virtual void updateValidationTypeItems();
    /// Builds the New from Template submenu once (until Refresh): "Blank Document", the current user's templates,
    /// the all-users templates, the all-users "More" templates in a submenu, "Refresh" and "Quick Help".
    virtual void buildNewDocumentMenu();
    /// Live spelling on or off by Flags3 0x80: the checker's option follows the flag, and the squiggles are
    /// drawn again (on) or taken away (off).
    virtual void updateLiveSpelling();
    /// The browser pane follows the settings (kApplyViews: without navigating).
    virtual void updateWebBrowser(std::uint32_t flags);
    /// The shell panes' trees and lists that exist refresh themselves on changes in the file system or not.
    virtual void setShellPanesDynamicRefresh(bool on);
    /// Makes the drag-and-drop tool window (owned by the main window, reaching it through a DragDropHost); null
    /// when it cannot be made.
    virtual QWidget* createDragDropWindow();
    /// Switches the browser off (beginner mode).
    virtual void switchWebBrowserOff();
    void closeEvent(QCloseEvent* event) override;
    /// Drops of local files onto the window open them (onDropFiles); other drops are refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The tests' and benchmarks' way to the private members (tests/testsupport/tzolqeformtestaccess.h).
    friend struct TZOLQEFormTestAccess;

    /// Find and replace (tzolqeform_search.cpp).
    struct FindReplaceState {
        /// The integer list of the setting EditorSearchDlgOptions.
        IntStoreW SearchDlgOptions;
        /// The find dialog's record, shared by Find, Replace and Replace in All Open Documents; its option bytes are
        /// restored from EditorSearchDlgOptions, its histories from the registry.
        TLMDEditSearchDlgOptions searchOptions;
        /// The summary of the last Replace in All Open Documents; empty before the first.
        StrStoreW lastReplaceAllResults;
        /// The status text the last find or replace left (a failure or a cancel); empty when it left none.
        std::u16string lastSearchStatus;
    } FindReplace;
    /// The start-up tips window of the application layer (flags of showTipsWindow); empty: none.
    std::function<void(std::uint32_t flags)> showTipsWindowHook;
    /// Bits of applySettings.
    static constexpr std::uint32_t kApplyKeepPlacement = 0x1;  ///< the window placement is not recorded first
    static constexpr std::uint32_t kApplyLayout = 0x2;         ///< every menu refreshed at the end (updateMenus 1)
    static constexpr std::uint32_t kApplyEditViewsOnly = 0x4;  ///< the edit views and the toggle buttons only
    static constexpr std::uint32_t kApplyViews = 0x8;          ///< passed to the browser pane: it does not navigate
    static constexpr std::uint32_t kApplyKeepScheme = 0x10;    ///< the current document's scheme is not applied again
    /// The shared editor document both document views start on; the document model copies its schemes.
    std::unique_ptr<EditDocument> MasterEditDocument;
    std::unique_ptr<EditDocument> LMDScratchPad1EditDoc;
    std::unique_ptr<EditDocument> LMDScratchPad2EditDoc;
    std::unique_ptr<EditDocument> LMDResultsMessageEditDoc;
    /// The count of open modal windows (printing, print preview, the engine's options window); the browser
    /// preview does not refresh itself while it is not zero.
    std::int32_t ModalDepth = 0;

    // ---- the browser pane (tzolqeform_browser.cpp) ----
    /// The browser pane (tzolqeform_browser.cpp, _browserdocks.cpp, _mainpages.cpp).
    struct BrowserPaneState {
        /// The browser control; null until first needed and again when making it failed. Its widget lives in the
        /// pane's panel.
        std::unique_ptr<BrowserControl> WebBrowser;
        /// The browser was told to navigate at least once; gates Refresh and the automatic refresh.
        bool BrowserNavigated = false;
        /// The automatic preview refresh, every kBrowserRefreshIntervalMs; made with the control.
        std::unique_ptr<ZolTimer> BrowserRefreshTimer;
        /// Tick (milliseconds) of the last automatic refresh, valid once AutoRefreshTickSet.
        std::uint64_t LastAutoRefreshTick = 0;
        bool AutoRefreshTickSet = false;
        /// The document whose preview the browser shows (the pane's tag); empty for none. Read it through
        /// browserPreviewDocument: a closed document is no longer the one shown.
        DocumentRef BrowserPreviewDocument;
        /// The address last loaded into the browser-source document.
        std::u16string LastBrowserSourceUrl;
        /// The tick source of the automatic refresh (tests set their own clock).
        std::function<std::uint64_t()> browserTickCount;
        /// Whether the application is the active one, for the automatic refresh (tests decide it).
        std::function<bool()> applicationIsActive;
        bool BrowserTipQueued = false;  ///< the integrated-browser tip was queued in this run
        bool MainPageChangeRunning = false;
    } BrowserPane;
    static constexpr int kBrowserRefreshIntervalMs = 10000;
    /// NavigateBrowser's flags and results.
    static constexpr std::uint32_t kNavNoSwitchOn = 0x1;
    static constexpr std::uint32_t kNavSetAddressBox = 0x2;
    static constexpr std::uint32_t kNavRestartTimer = 0x4;
    static constexpr std::uint32_t kNavPreviewCopy = 0x8;
    static constexpr std::uint32_t kNavFromAddressBox = 0x10;
    static constexpr std::uint32_t kNavByMode = 0x40;
    static constexpr std::uint32_t kNavNoStop = 0x80;
    static constexpr std::uint32_t kNavSkipShown = 0x100;
    static constexpr int kNavDone = 0;
    static constexpr int kNavNoText = 1;
    static constexpr int kNavNoAddress = -1;
    static constexpr int kNavBrowserGone = 2;
    static constexpr int kNavSkipped = 3;
    /// The document to preview was closed, or another became current, while the browser was waited for.
    static constexpr int kNavDocumentGone = 4;
    /// canPreviewInBrowser's flags.
    static constexpr std::uint32_t kPreviewDocument = 0x1;
    static constexpr std::uint32_t kPreviewAddress = 0x2;
    static constexpr std::uint32_t kPreviewNeedsText = 0x4;
    /// KXWBDocumentComplete's flags and results.
    static constexpr std::uint32_t kCompleteFromEvent = 0x1;
    static constexpr std::uint32_t kCompleteFromRefresh = 0x2;
    static constexpr int kCompleteClosing = 4;
    static constexpr int kCompleteBrowserOff = 3;
    static constexpr int kCompleteBusy = 2;
    static constexpr int kCompleteNotComplete = 1;
    static constexpr int kCompleteDone = 0;
    static constexpr int kCompleteNoSourceDocument = -2;
    static constexpr int kCompleteNoAddress = -3;
    static constexpr int kCompleteNoDocument = -4;
    static constexpr int kCompleteCannotSave = 5;
    /// The page is a blank page or the preview copy of a document no longer shown: nothing of it is kept.
    static constexpr int kCompleteStalePreview = 6;
    /// showWBSourceTab's flags.
    static constexpr std::uint32_t kSourceTabUnlessCurrent = 0x1;
    static constexpr std::uint32_t kSourceTabFindOnly = 0x2;
    static constexpr std::uint32_t kSourceTabKeepPage = 0x40;
    /// The document the preview shows while it is open, else null.
    fileinfoclass* browserPreviewDocument() const;
    /// Whether address is a blank page or the preview copy of a document other than the one the preview shows
    /// (a closed document's copy, loaded late).
    bool isStalePreviewAddress(const std::u16string& address) const;
    /// After a close: when the browser shows or loads the copy of a document no longer open (and no other
    /// document's preview took its place), a blank page replaces it.
    void dropClosedPreview();
    /// The browser control and its state; virtual so that tests can stand in for them.
    virtual bool browserExists() const { return BrowserPane.WebBrowser != nullptr; }
    virtual bool browserBusy() const;
    /// The show bit is set and the pane is visible.
    virtual bool isWebBrowserShown() const;
    /// Back and Forward: documents in preview mode, the browser's history otherwise.
    virtual void WBBackBtnClick();
    virtual void WBForwardBtnClick();
    /// Makes the control when there is none; false (with the error box) when it cannot be made.
    bool createWebBrowser();
    /// Shows or hides the pane by the show bit; kNoNavigateOnShow: showing does not navigate.
    static constexpr std::uint32_t kNoNavigateOnShow = 0x8;
    void showWebBrowserPanel(std::uint32_t flags);
    /// 2 while closing, else 0; bit 1 flips the show bit, then the pane follows it (bit 2: without navigating).
    int toggleWebBrowser(std::uint32_t flags);
    /// F8: in and out of the browser pane.
    void ViewWebBrowserClick();
    /// The navigation entry point (kNav... flags and results).
    int NavigateBrowser(const std::u16string& address, std::uint32_t flags);
    bool canPreviewInBrowser(const fileinfoclass* document, const std::u16string& address,
                             std::uint32_t flags) const;
    /// Reloads the page; keepFocus: the focus stays where it was.
    void refreshWebBrowser(bool keepFocus);
    /// The document-complete step (kComplete... flags and results).
    int KXWBDocumentComplete(std::uint32_t flags, const std::u16string& address);
    /// The browser-source document (the first with the browser-source state) and its index; find only or
    /// find-or-create. Null when none is found or made.
    fileinfoclass* getWBSourceDocument(int* index, bool create);
    int showWBSourceTab(std::uint32_t flags);
    /// One automatic-refresh decision; byCommand: even with the automatic refresh off.
    bool autoRefreshPreview(bool byCommand);
    void WBAutoRefreshTimer();
    void WBRefreshBtnClick();
    void WBStopButtonClick();
    void WBGoButtonClick();
    void ViewWBSourceBtnClick();
    /// Events of the control.
    void WBCommandStateChange(int command, bool enabled);
    void WBStatusTextChange(const std::u16string& text);
    void WBTitleChange(const std::u16string& title);
    void WBDocumentComplete(const std::u16string& address);
    /// The page asks to close the control: refused with a message unless the program is closing.
    bool WBWindowClosing();

    // ---- the browser's options menu, path mapping and docking (tzolqeform_browserdocks.cpp) ----
    /// The places the quick-dock commands put the browser pane.
    enum class QuickDock { Bottom, Left, Right, Tab, Undock };
    /// The pane's docked size for a quick dock at a side of the window: Left and Right 45 % of the client width,
    /// Bottom half of the client height less the results window's height (each rounded); kept within 1 and the
    /// room it is taken from. 0 for Tab and Undock and for a window without room.
    static int quickDockSize(QuickDock where, int clientWidth, int clientHeight, int resultsHeight);
    /// The options menu's check marks from the settings.
    void WBOptionsPopup();
    void WBOptionsAutoRefreshClick();
    void WBOptionsAutoValidateClick();
    void WBOptionsHideWhenInactiveClick();
    void WBOptionsSilentModeClick();
    void WBOptionsStatusBarClick();
    /// After start-up, with a complete page: opens the browser's find dialog over the pane.
    void WBOptionsFindClick();
    /// Prints a complete page; otherwise (or when printing fails) says so in the status bar.
    void WBOptionsPrintClick();
    /// Empties the address history, in the registry too.
    void WBOptionsClearHistoryClick();
    void WBHelpBtnClick();
    void WBOptionsQuickHelpClick();
    void WBOptionsPathMappingSubmenuPopup();
    void WBOptionsPathMappingEnableClick();
    void WBOptionsPathMappingInternalLinksClick();
    void WBOptionsPathMappingNavUrlClick();
    void WBOptionsPathMappingOptionsClick();
    void WBOptionsQuickDockSubmenuPopup();
    /// Docks the pane at where (sized, made the whole of its dock, and once more from the command queue), in
    /// the page of its mode (Tab), or lets it float on the screen.
    void quickDockWebBrowser(QuickDock where);
    void WBOptionsQuickDockBottomClick() { quickDockWebBrowser(QuickDock::Bottom); }
    void WBOptionsQuickDockLeftClick() { quickDockWebBrowser(QuickDock::Left); }
    void WBOptionsQuickDockRightClick() { quickDockWebBrowser(QuickDock::Right); }
    void WBOptionsQuickDockTabClick() { quickDockWebBrowser(QuickDock::Tab); }
    void WBOptionsQuickDockUndockClick() { quickDockWebBrowser(QuickDock::Undock); }
    /// The pane was closed by the user (its show bit follows) or moved (the menus follow).
    void WebBrowserPanelSPXVisibleChanged();
    void WebBrowserPanelSPXDockChanged();
    /// The address bar was resized: the address box takes its width less 2 pixels, at least 50 (both at 96 dpi).
    void WBAddressBarPanelResize();

    // ---- the main page control and the preview pages (tzolqeform_mainpages.cpp) ----
    /// Before the main page changes to newIndex: refused while another change runs; else the pane moves into
    /// the Preview or Browser page's dock when one of them is chosen.
    bool MainPageControlChanging(int newIndex);
    /// After the main page changed: the editors, the pane and the browser's mode follow the page.
    void MainPageControlChange();
    /// Switches the browser off when it is on; true when it did or the program is closing.
    bool hideWebBrowser();
    /// Flags of ensureWebBrowserShown.
    static constexpr std::uint32_t kEnsurePreviewMode = 0x1;
    static constexpr std::uint32_t kEnsureStatusText = 0x2;
    /// Switches the browser on when it is off (kEnsure... flags); true when it did or the program is closing.
    bool ensureWebBrowserShown(std::uint32_t flags);
    /// The options menu's two modes: the page of the mode when the pane sits in the other's page, else the bit.
    void WBOptionsPreviewClick();
    void WBOptionsBrowseClick();
    /// A main page change is running (its handlers may wait on the browser, so events run inside).
    bool mainPageChangeRunning() const noexcept { return BrowserPane.MainPageChangeRunning; }
    /// The options menu, its submenus and the Preview and Browser pages' docks.
    void buildBrowserOptions();
    /// Moves the editors' panel onto page.
    void moveEditorsTo(QWidget* page);
    /// The address history from the registry into the address box (the maker's home page when empty).
    void loadBrowserHistory();
    void fillBrowserAddressBox();
    void queueBrowserTip();
    std::u16string mappedPreviewAddress(const std::u16string& path);
    /// The status text for a page that did not finish within the wait's bound; kCompleteBusy.
    int reportUnfinishedPage();
    /// After a save of the document the preview shows: the preview copy again, and a reload when unchanged.
    void refreshPreviewAfterSave(fileinfoclass* document, std::int32_t result, std::uint32_t flags);
    /// The document the structure views show while nothing was checked.
    std::unique_ptr<EditDocument> StructureDocument;
    /// Whether document editors colour the lines that hold errors, warnings or messages.
    bool ShowLineColours = false;
    /// The line colour options (prgconfigclass::kFlags40LineColourOptions) the documents' message lines were last
    /// marked with by updateLineColoursFlag or since the window was made.
    std::uint32_t LineColourOptions = 0;
    /// The window's geometry (saveGeometry) before full screen, given back when full screen ends.
    QByteArray GeometryBeforeFullScreen;
    /// The last application hint.
    StrStoreW LastHint;
    /// The status text a shown hint covers, given back when the hint ends (the pointer leaves the item, the
    /// menu closes) unless another text replaced the hint meanwhile.
    struct CoveredStatus {
        bool covering = false;
        QString hint;   ///< the hint as the status line shows it
        QString text;
        QColor color;
    } StatusUnderHint;
    /// Editor documents whose deletion waits for the next idle call, outside their own events.
    /// Owning; made by the constructor.
    std::unique_ptr<PointerArrayManagerT<EditDocument>> RetiredObjects;
    /// The paths of the open documents as last written to the registry; null until written.
    std::unique_ptr<StringArrayStoreW> LastOpenDocuments;
    /// The one encoding of a Shift + Save All: its code page and whether the signature is written.
    struct SaveAllLock {
        std::int32_t codePage = 0;
        bool signature = false;
    };
    /// One encoding for every document of a save-all; null when none.
    std::unique_ptr<SaveAllLock> SaveAllCodePageLock;
    std::unique_ptr<StrStoreW> TopStylePath;
    std::unique_ptr<StrStoreW> UltraEditPath;
    /// The spell checker of the editor and of the engine's spelling callbacks, with its configuration from the
    /// registry. Shared with the callbacks, which a batch thread may be running while the window goes.
    std::shared_ptr<SpellChecker> AddictSpell;
    /// Set first thing by the destructor; every handler, callback and slot of the window tests it.
    bool Destroying = false;
    /// The clipboard monitor's membership (platform/ui/clipboard.h).
    ClipboardClass ClipboardChain;
    /// The registry keys of the histories.
    static constexpr const char16_t* kSearchStringsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\SearchStrings";
    static constexpr const char16_t* kReplaceStringsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\ReplaceStrings";
    /// Entries each history keeps in the registry.
    static constexpr std::int32_t kHistorySaved = 100;

    // ---- find and replace (the Search menu) ----
    /// Find: the find dialog over the focused edit view; not found is reported, the arguments go to the other
    /// pane's view.
    void SearchFindClick();
    /// Replace: the replace dialog over the writable view; reports the count ("n replacements made.").
    void SearchReplaceClick();
    /// F3 (reverse false) and Shift+F3 (reverse true: the direction flips first, and a new search starts).
    void SearchFindAgainClick(bool reverse);
    /// Replace in All Open Documents: the dialog on the first document, the same replacement in the others, a
    /// status line per document and the summary in lastReplaceAllResults.
    void SearchReplaceAllOpenClick();
    void ViewLastReplaceAllOpenResultsClick();
    void SearchReplaceIInAllOptionsPopup();
    void SearchDisplayContinueMessageClick();
    void SearchExcludeWBSourceClick();
    /// Asks for each history in turn and clears (and saves) the ones confirmed.
    void ClearFindReplaceHistoryClick();
    /// With flag 1: "Search string '...' not found" in a message box and the status bar.
    void showNotFound(EditView* view, int flag);
    /// Gives the other pane's view this view's search arguments and state when they differ.
    void copySearchToOtherView(EditView* view);
    /// The status line of a find or replace that ended: the earlier one's text goes, and text (empty: none)
    /// shows with options in its place.
    void showSearchStatus(const std::u16string& text, std::uint32_t options);
    /// The spell checker's place: its dictionary folders (the user's own first, the program's when it is another
    /// folder, then the system's), the main dictionaries and the user's word file.
    struct SpellSetup {
        std::vector<std::u16string> folders;
        std::vector<std::u16string> dictionaries;
        std::u16string userWordFile;
    };
    /// The set-up for the user's data folder, the program folder and the login name (the word file's name;
    /// "userwords" without one). The two "Dictionary" folders count as one when they differ in case only.
    static SpellSetup spellCheckerSetup(std::u16string_view userDataFolder, std::u16string_view programFolder,
                                        std::u16string_view login);
    /// The installed (Hunspell) dictionary standing for one of kSpellDictionaryNames; empty for none.
    static std::u16string debianDictionaryName(std::u16string_view name);
    /// SearchDlgOptions from the stored integer list; with more than three values the first four become the
    /// bytes of searchOptions. Text that is no list leaves them alone.
    void readSearchDialogOptions(const StrStoreExW& stored);
    /// Brings menus, toolbars, views and panels into line with the settings that the request bits name
    /// (kMenus...), each step in the order of the constants; kMenusAll is expanded first. Returns 2 and does
    /// nothing while the program is closing, else 0. A font that cannot be applied ends only its own step.
    int updateMenus(std::uint32_t bits);
    /// ShowLineColours from the options (Options Flags40 0x20000000, not while closing, and not while the
    /// results window is hidden when Interface Flags5 0x10000 asks for that). Changed line colour options mark
    /// every document's message lines again; a change of ShowLineColours alone repaints the document editors.
    void updateLineColoursFlag();
    /// The document editors' paint callback: the view's flashing lines, then the colours of its message lines
    /// on screen (error white on dark red, warning black on yellow, other messages white on navy) while
    /// ShowLineColours is on. Exceptions are swallowed.
    void getLineColors(EditView& view);
    /// The results views' paint callback: their flashing lines only. Exceptions are swallowed.
    void getFlashLineColors(EditView& view);
    /// Runs once per change of the clipboard while ClipboardChain is joined: with the option on and another
    /// program in front, a copied HTML document (isClipboardHtmlDocument) opens in a new tab as text.
    void ClipboardMonitor();
    /// On screens of 144 dpi or more the results lists take their large images (20 and 24 pixels), above 167 dpi
    /// the editor icons too (32 pixels).
    void takeLargeImagesForDpi(int dpi);
    /// The program's icon: the desktop theme's "zolvane" (installed with the program), else the same drawn here.
    static QIcon programIcon();
    /// File > Exit: closes the window, which runs the close query.
    void FileExitClick();

    // ---- editing commands (tzolqeform_editing.cpp) ----
    /// Cut, Copy and Paste act on the focused control: an edit view, or a combo box's or single-line box's text.
    /// The clipboard is tried 11 times 100 ms apart, then an "Error" message tells of it and nothing changes.
    /// Paste looks at the clipboard first for the first kPasteNoticeLimit pastes of the run and shows the
    /// empty-clipboard tip when it holds no text. Nothing before start-up has finished (Paste: nor while the
    /// window is not the active one).
    void EditCutClick();
    void EditCopyClick();
    void EditPasteClick();
    /// The focused edit view or combo box selects all its text.
    void EditSelectAllClick();
    /// ActiveEditView's selected lines (the caret's line without a selection) move one indentation width, or
    /// to the line above's next column with the smart-indent option (interfaceclass::kFlags4SmartIndent).
    void IndentBtnClick();
    void UnindentBtnClick();
    /// ActiveEditView: delete the line, to the line's end, the word to the left or right (stopping at the
    /// document's word separators); Duplicate Line puts a copy of the caret's line (the selected lines) above it.
    void EditDeleteLineClick();
    void EditDeleteToEndOfLineClick();
    void EditDeleteWordToLeftClick();
    void EditDeleteWordToRightClick();
    void EditDuplicateLineClick();
    /// The engine's help on the selection tools.
    void EditorPopupHelpClick();
    /// The Edit menu opens: the major-change items of the current document, then (with a focused control) Fold
    /// for a document that is not blank and Selection for a selection in ActiveEditView.
    void Edit1Popup();
    /// The document editors' popup opens: its items' states from ActiveEditView and the current document.
    void EditorPopupMenuPopup();
    /// The results and scratch-pad views' popup opens: its items' states from the view it was opened on.
    void GenericEditViewPopupPopup();
    /// The view on which the generic popup last opened; null when none or it has gone.
    EditView* getPopupEditView() const;

    // ---- undo and the last major change (tzolqeform_undo.cpp) ----
    /// Undo in the focused edit view (made writable first); with nothing left there, offers the current
    /// document's last major change. A failing undo is reported in the status bar. A combo box undoes its text.
    void EditUndoClick();
    /// Redo likewise, with the redo copy.
    void EditRedoClick();
    /// Puts the current document's undo (redo) copy in its place in the document array, the tabs and the open
    /// documents list; the replaced document becomes the copy's redo (undo) copy. Asks first when the
    /// document has changes; internal failures are reported and leave the document as it was.
    void EditUndoLastMajorChangeClick();
    void EditRedoLastMajorChangeClick();
    /// The major-change items' states and captions for document (null: disabled, generic captions).
    void updateMajorChangeItems(const fileinfoclass* document);

    // ---- go to line, bookmarks and folding (tzolqeform_navigation.cpp) ----
    /// The Go To Line dialog for ActiveEditView; an empty document is told so instead.
    void EditGoToLineClick();
    /// What the dialog's OK does with its two boxes: moves the caret with a flash and reports a bad box.
    void goToLineBoxes(std::u16string_view lineText, std::u16string_view charText);
    /// Bookmark digit (0 to 9) of ActiveEditView's document to the caret, an older one removed with a status
    /// note; goToBookmark moves the caret to it (nothing without one).
    void setBookmark(int digit);
    void goToBookmark(int digit);
    /// The bookmark submenus open: toggle items checked, go-to items enabled, where the document has the mark.
    void EditToggleBookmarkPopup();
    void EditGotoBookmarkPopup();
    /// Folds of ActiveEditView: all (top-only) in the document, the caret's enclosing fold (a beep without
    /// one), and all (top-only) inside the caret's enclosing fold (the sender tells which of the four).
    void EditFoldFoldAllTopFoldsClick();
    void EditFoldUnfoldAllTopFoldsClick();
    void EditFoldFoldAllClick();
    void EditFoldUnfoldAllClick();
    void EditFoldFoldCurrentTopClick();
    void EditFoldFoldTopsHereClick(QAction* sender);
    /// The View menu's fold bar, bookmark bar and wrap symbol: flip the setting, apply it to the edit views.
    void ViewFoldBarClick();
    void ViewBookmarkGutterClick();
    void ViewWrapBookmarkClick();

    // Tab selection and the status bar's colours.
    /// Tab selection (tzolqeform_documents.cpp).
    struct TabSelectionState {
        /// While 0, selectTab and selectTabWithIndex return at once (a strip deleting tabs switches it off).
        std::uint8_t TabSwitchingEnabled = 1;
        /// While 0, selecting a tab leaves the focus where it is.
        std::uint8_t FocusEditorOnTabChange = 1;
        /// Bits set while a tab change runs; 0x1: a change the user asked for (from a tab or the Opened list).
        std::uint32_t TabChangeFlags = 0;
    } TabSelection;
    /// selectTab calls in progress (one counter for the process).
    static inline std::int32_t SelectTabDepth = 0;
    /// The status line (tzolqeform_status.cpp).
    struct StatusLineState {
        /// When a coloured status text was last shown (statusTickCount, ms): plainer texts wait 2 seconds after it.
        std::uint64_t LastColouredStatusTime = 0;
        /// The clock of the status gate (milliseconds) and the update notice's day number; empty: the system's.
        std::function<std::uint64_t()> statusTicks;
        std::function<std::int32_t()> statusToday;
        /// Which state text the changed item shows: 0x1 "READ ONLY", 0x2 "CHANGED", 0x4 "UNCHANGED", 0 none.
        std::uint32_t StatusBarStateTag = 0;
        /// Above 0 while a command that switches tabs itself runs: its own notices ("... canceled.") outlive the
        /// switches, which would otherwise show the counts of each document passed (or empty the line).
        int CommandStatusHold = 0;
    } StatusLine;
    /// Empties the status text when it still shows text (a "... in progress" text whose work has ended), whatever
    /// the status gate holds; any other text stays.
    void clearStatusText(const char16_t* text);
    /// The status text's one line: tags removed with removeTags, "\n\n" folded, each "\n" a space.
    static std::u16string statusLineText(const char16_t* text, bool removeTags);
    /// Opens the process-wide status gate and forgets the last status text's flags (a fresh run's state).
    static void resetStatusGate();
    /// The title for strip (null: the current one) and its current document: "Zolvane v16.03", " - " and the
    /// document's path or address, "**" when modified, " - [READ-ONLY]" when read-only; "[shutting down]"
    /// while closing. Null when document is given and is not the strip's current one. Kept in WindowTitleText.
    const StrStoreW* makeWindowTitle(TabControl* strip, fileinfoclass* document);
    /// The window caption becomes makeWindowTitle's text; nothing when that is null.
    void updateTitle(TabControl* strip, fileinfoclass* document);
    /// Options of updateStatusBar: what the status bar's changed item (DocModifiedStatusBarLabel) shows.
    static constexpr std::uint32_t kStatusBarChanged = 0x1;
    static constexpr std::uint32_t kStatusBarUnchanged = 0x2;
    static constexpr std::uint32_t kStatusBarFromArguments = 0x4;
    static constexpr std::uint32_t kStatusBarInsOvr = 0x8;   ///< item 2: "OVR" or "INS" from the active view
    static constexpr std::uint32_t kStatusBarCaret = 0x10;   ///< item 0: updateCaretPosition
    static constexpr std::uint32_t kStatusBarReadOnly = 0x20;
    static constexpr std::uint32_t kStatusBarFromCurrentDocument = 0x40;
    static constexpr std::uint32_t kStatusBarEmpty = 0x80;
    /// Updates the status bar's items, the bits handled in the order 0x1, 0x2, 0x20, 0x4, 0x8, 0x10, 0x40, 0x80: the
    /// changed item shows "CHANGED", "UNCHANGED" or "READ ONLY" (0x4: from notModified and readOnly, read-only
    /// first; 0x40: from the current document, emptied without one) or is emptied (0x80). A state text is
    /// written only when it is not already shown. Nothing before start-up has finished or while closing.
    void updateStatusBar(std::uint32_t flags, bool notModified, bool readOnly);
    /// "n error(s), n warning(s), n message(s), n comment(s)" for the counts.
    static std::u16string resultCountsText(std::int32_t errors, std::int32_t warnings, std::int32_t messages,
                                           std::int32_t comments);
    /// The 2,000 ms timer: closes the window once the quit flag is set.
    void Timer1Timer();
    /// Whether the window may close: the exit sequence's answer.
    bool FormCloseQuery();
    /// The idle handler: frees the retired editor documents; closes on the quit flag; finishes start-up on the
    /// first call and runs the later start-up stages at the 2nd, 3rd and 10th; runs the queued commands and, unless
    /// they shrank the queue, brings the commands' enabled states up to date (updateCommandStates), then about
    /// once in a hundred calls frees the retired windows. Nothing inside a guarded wait or while closing.
    void ApplicationEvents1Idle();
    /// The application's hint handler.
    void AppHint();

    // ---- idle stages, timers, clipboard monitor and window messages (tzolqeform_idle.cpp, _hints.cpp,
    // _timers.cpp, _clipboard.cpp) ----
    /// The idle handler's stages and the start-up's welcome (tzolqeform_idle.cpp, _timers.cpp).
    struct IdleState {
        /// Idle calls so far, counted up to kIdleCountLimit; the window lives for the run, so this counts the run's.
        std::uint32_t IdleCount = 0;
        /// Five-minute ticks handled since start-up finished; never reset.
        std::uint32_t FiveMinuteTickCount = 0;
        /// The idle handler's pseudo-random draw: a number below limit (tests replace it).
        std::function<std::uint32_t(std::uint32_t limit)> idleRandom;
        /// The start-up tips wait for the welcome dialog or a one-time tip (holdStartupTips).
        bool StartupTipsHeld = false;
        /// The welcome dialog is open.
        bool WelcomeOpen = false;
        /// Whether another program is in front (the application is not the active one); tests replace it.
        std::function<bool()> foregroundIsOther;
    } IdleStages;
    static constexpr std::uint32_t kIdleCountLimit = 50;

    // ---- update checks (tzolqeform_updatecheck.cpp) ----
    /// The quick and the full update check (tzolqeform_updatecheck.cpp).
    struct UpdateCheckState {
        UpdateCheckSlot QuickUpdateSlot;     ///< the quick check's client and reply
        UpdateCheckSlot UpdateCheckSlot1;    ///< the full check's client and reply
        std::unique_ptr<ZolTimer> UpdateCheckTimer;  ///< the full check's time-out; null while none runs
        bool UpdateCheckRunning = false;     ///< a full check runs
        int UpdateCheckTimeoutMs = kUpdateCheckTimeoutMs;
        /// Today's day number; tests set their own day.
        std::function<std::int32_t()> updateCheckToday;
    } UpdateChecks;
    /// The quick check's request-done event.
    void onQuickUpdateReply(std::uint16_t errorCode);
    /// Acts on a quick reply: beep, notice, the free-update bit, the last date, and the quiet full check.
    void ParseUpdateReply(const QuickUpdateReply& reply);
    /// The full check's request-done event.
    void UpdateCheckDone(std::uint16_t errorCode);
    /// The full check's time-out: frees its client and says that the server could not be reached.
    void onUpdateCheckTimeout();
    /// Frees the quick check's client once its request is over (idle handler).
    void freeFinishedQuickUpdateClient();
    /// Idle stage 3: the system image list and, on a first run, with the welcome option or Shift, the welcome
    /// timer (100 ms, then every 10 s until the focus is in a document editor and no tip is on screen).
    void startWelcomeTimer();
    void welcomeTimerTick(ZolTimer* sender);
    /// The welcome task dialog and what its command links lead to; its check box sets the welcome option. A
    /// start-up tips window that is open hides while it shows, so the modal dialog is the one window on top.
    void showWelcomeDialog();
    /// Idle stage 10: the notices for old operating systems (never on this platform: the version numbers are
    /// 0), then the automatic quick update check.
    void showSystemNotices();
    /// Reopens the documents of the last-open list (at most kLastOpenFilesMax) as FinishStartup does; returns
    /// how many entries the list held.
    std::int32_t reopenLastDocuments();
    /// The enabling table over the focused editor and the current document, the line-count refresh of the
    /// results and the long-line notice: the idle handler's steps 6 to 12. Nothing without a working view.
    void updateCommandStates();
    /// Whether view may be edited: false when control is no edit view; see resolveWritableEditView.
    bool getWritableEditView(QWidget* control, EditView*& view, std::uint32_t flags);
    /// Bits of getWritableEditView and resolveWritableEditView: leave the focus where it is; say nothing (the
    /// idle handler asks at every wake, and a refusal there is no user's command).
    static constexpr std::uint32_t kWritableKeepFocus = 0x1;
    static constexpr std::uint32_t kWritableQuiet = 0x100;
    /// A read-only view that is not the active one gives way to the active one (focused unless
    /// kWritableKeepFocus); true when the view and its document may be edited, else false with a status
    /// error. False for null.
    bool resolveWritableEditView(EditView*& view, std::uint32_t flags);
    /// Shows the start-up tips held for the welcome dialog, if any.
    void releaseStartupTips();
    /// The five-minute timer: the recent lists, the last-open list, the scratch pads, the batch wizard's
    /// recent lists and every second tick the search history are saved; at the 12th tick the due automatic
    /// update check is queued.
    void FiveMinuteTimerTimer();
    /// Whether a clipboard text is an HTML document the monitor opens: after leading white space a "<", and
    /// "<!DOCTYPE html" anywhere, ignoring case.
    static bool isClipboardHtmlDocument(std::u16string_view text);
    /// The mouse's back (1) and forward (2) buttons: what they do for the focus and the panes.
    enum class MouseStep { None, PreviousDocument, NextDocument, NextMessage, PreviousMessage, Shell1Up, Shell2Up,
                           BrowserBack, BrowserForward };
    struct MouseStepFacts {
        bool focusInEditorsOrResults = false;
        bool focusInShell1 = false;
        bool focusInShell2 = false;
        bool shell1Tree = false;
        bool shell2Tree = false;
        bool browserOn = false;  ///< the browser exists and its pane is switched on
    };
    static MouseStep mouseStepFor(int button, bool ctrl, const MouseStepFacts& facts);
    /// The application's look at a mouse press before delivery: true when a back or forward button acted.
    bool AppMessage(int button, bool ctrl);
    /// Steps the browser back (0) or forward (1) after the current event (a queued call); others do nothing.
    void postBrowserNavigate(int direction);
    void browserNavigateMessage(int direction);
    /// Applies the settings to the window (flags kApply...); nothing while the window is not ready for them.
    void applySettings(std::uint32_t flags);
    /// Bits of selectTab, selectTabWithIndex and selectTabWork (the tab-selection flags).
    static constexpr std::uint32_t kSelectIfNotSelected = 0x2;  ///< an already selected tab: editor page only, 2
    static constexpr std::uint32_t kSelectNoPreview = 0x4;
    static constexpr std::uint32_t kSelectFromStrip = 0x40;     ///< no page switch, no focus move
    static constexpr std::uint32_t kSelectQuiet = 0x1000;
    static constexpr std::uint32_t kSelectStripChanged = 0x2000;
    static constexpr std::uint32_t kSelectHideTab = 0x4000;
    static constexpr std::uint32_t kSelectNested = 0x8000;
    static constexpr std::uint32_t kSelectCountAsChange = 0x10000;
    static constexpr std::uint32_t kSelectViaFirstTab = 0x20000;
    /// Answers of the save question.
    static constexpr int kSaveAnswer = 100;
    static constexpr int kDontSaveAnswer = 101;
    static constexpr int kSaveAllAnswer = 102;
    /// The registry key of the last open documents.
    static constexpr const char16_t* kLastOpenFilesKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\LastOpenFiles";
    /// Next and previous document: the following (first after the last) or preceding (last before the first)
    /// tab, hidden ones included; the browser's Forward and Back buttons as sender select without page or focus.
    void ViewNextDocumentClick(QObject* sender);
    void ViewPreviousDocumentClick(QObject* sender);
    /// First and last visible document of the current strip.
    void FirstTabBtnClick();
    void LastTabBtnClick();
    /// The document's path (or web address) to the clipboard: "Path copied." or, without one, an error.
    void copyDocumentPath(fileinfoclass* document);
    /// Opens the folder of the document's local file in the desktop's file manager; errors for no path and for
    /// anything but a local absolute path.
    void openDocumentLocation(fileinfoclass* document);
    void FileCopyPathToClipboardClick();
    void FileOpenFileLocationClick();
    /// The first document of the shared array whose path equals path (exactly: file names are case-sensitive
    /// here); null while closing or for an empty path. strip (optional) receives the active view's strip.
    fileinfoclass* findOpenDocument(const char16_t* path, TabControl** strip) const;
    /// A finished fetch. With a local file that is not empty: a request to open in a new tab (state
    /// kStateOpenInNewTab) becomes the pending one and a writable, unmodified copy of the file opens quietly
    /// (unless a stop bit 0x10, 0x20 or 0x40 is set); a request of AddNewFileTab (record given) becomes the
    /// pending one and the record opens its file. The local file is deleted. An empty or missing file, unless
    /// cancelled, shows "Document is empty.". Returns AddNewFileTab's result, 1 when nothing opened.
    std::int32_t openFromWebDone(std::unique_ptr<fileinfoextraclass> request,
                                 std::unique_ptr<AddNewFileTabParmClass> record);
    /// Marks the document (null: the current one) saved or modified when it is not already, refreshing its tab,
    /// row and, for the current one, the status bar. Throws Exception "TZOLQEForm::setFileSaved(): file is
    /// NULL" (setFileChanged: "...setFileChanged()...") when there is no document.
    void setFileSaved(fileinfoclass* document);
    void setFileChanged(fileinfoclass* document);
    /// Bits of saveFileTab's flag word.
    static constexpr std::uint32_t kSaveAskName = 0x1;          ///< Save As
    static constexpr std::uint32_t kSaveSkipUnmodified = 0x2;   ///< Save All: a saved document with a file stays
    static constexpr std::uint32_t kSaveNoDiskQuestion = 0x4;   ///< no "changed on disk" question
    static constexpr std::uint32_t kSaveSkipReadOnly = 0x8;     ///< Save All: a read-only document stays
    static constexpr std::uint32_t kSaveCopy = 0x10;            ///< Save Copy/Backup: ask a name, write a copy
    static constexpr std::uint32_t kSaveCopyWrite = 0x20;       ///< write the copy to saveCopyName
    static constexpr std::uint32_t kSaveAskEncoding = 0x40;     ///< Save with Encoding
    static constexpr std::uint32_t kSaveAfterName = 0x80;       ///< the write that follows a Save As name
    static constexpr std::uint32_t kSaveAllOneEncoding = 0x100; ///< Shift + Save All
    /// Saves document (null: the current one) of strip (null: the current one) as the flags say; folder (or
    /// null) is where Save As starts. A document whose path is not absolute has no file here and goes to Save
    /// As with its name proposed. Results: 0 saved or nothing to do; 1 cancelled; -1 no document; -2 the tab
    /// could not be refreshed; -3 no strip; -4 no strip record; -5 closing; -6 writing failed; -7 no tab.
    std::int32_t saveFileTab(TabControl* strip, fileinfoclass* document, const char16_t* folder,
                             std::uint32_t flags);
    /// saveFileTab for the document at index of strip (null: the current strip; a negative index: its current
    /// tab) with folder and flags; without a strip or a document there, saveFileTab takes the current ones.
    std::int32_t saveTabAt(TabControl* strip, int index, const char16_t* folder, std::uint32_t flags);
    /// The Save, Save As, Save Copy/Backup and Save All commands (the first three after start-up has finished).
    /// FileSaveClick serves Save, the Save button and the editor popup's Save (sender null or any of them), Save
    /// with Encoding (0x40) and the open-documents list's Save (the document of the selected row, if any).
    void FileSaveClick(QAction* sender = nullptr);
    void FileSaveAsClick();
    void FileSaveCopyClick();
    void FileSaveAllClick();
    /// Save All over every strip, stopping at the first cancelled or failed document; the current tab stays.
    /// With Shift held it asks first and then saves every document in the one encoding chosen for the first.
    void SaveALLFiles();
    /// Refreshes the document's tab: 0; -3 the strip has no record; -2 the tab could not be updated.
    std::int32_t UpdateTab(TabControl* control, fileinfoclass* document);

    // ---- recent files and folders (tzolqeform_recent.cpp) ----
    /// Adds path at the top of the recent files (with codePage above 0) and its folder at the top of the
    /// recent folders, removing equal entries (paths compare exactly), at most 15 each; rebuilds the recent
    /// files menu. Nothing for an empty path.
    void addRecentFile(const char16_t* path, std::int32_t codePage);
    /// Rebuild the folder submenus from the recent folders, sorted ignoring case, at most kRecentFilesMax, with
    /// the clear item after a separator when one folder or more shows. Run when the submenu opens.
    void buildRecentFoldersOpenMenu();
    void buildRecentFoldersSaveMenu();
    /// A recent file item: opens its entry with its code page, offering "&Remove from List" on failure; with
    /// Shift held the open dialog with the file-encoding dialog starts on the entry and its code page.
    void recentFileClick(QAction* item);
    /// A recent folder item: the open dialog in the item's folder, or Save As of the current document there.
    void recentFolderOpenClick(QAction* item);
    void recentFolderSaveAsClick(QAction* item);
    /// Ask (Yes/No), then empty the recent files list (and rebuild its menu) or the recent folders list.
    void clearRecentFilesClick();
    void clearRecentFoldersClick();

    // ---- open commands and dropped files (tzolqeform_open.cpp) ----
    /// Bits of openFileDialog.
    static constexpr std::uint32_t kOpenWithEncoding = 0x1;    ///< show the file-encoding dialog
    static constexpr std::uint32_t kOpenFromRecentList = 0x4;  ///< the file comes from the recent files list
    /// The open dialog (multiple files), after start-up has finished: folder (or null) becomes the last open
    /// folder, as does the folder part of fileName (or null), which is preselected. With kOpenWithEncoding, the
    /// sender FileOpenWithEncoding or Shift held, the file-encoding dialog follows with *codePage (in/out; -1
    /// detect). Each chosen file gets the default extension when it has none and no such file exists; a missing
    /// file is created after a Yes. Every file opens through AddNewFileTab, only the last selected and
    /// previewed. Returns the number of files chosen, 0 when cancelled or before start-up has finished.
    std::int32_t openFileDialog(QObject* sender, const char16_t* folder, const char16_t* fileName,
                                std::int32_t* codePage, std::uint32_t flags);
    /// Open File of the editor popup: the selected text up to its first line break, resolved against the
    /// current document's file when it has one, opens through AddNewFileTab.
    void EditorPopupOpenFileClick();
    /// The local files of a drop, in order, each with its whole name; other addresses are left out.
    static std::vector<std::u16string> droppedFileNames(const QMimeData* data);
    /// Open from the Web: after start-up has finished, the dialog in its open mode; on OK its request is
    /// fetched through startOpenFromWeb.
    void FileOpenFromTheWebClick();
    /// The one sentence a failed open shows: "Cannot open \"<path>\": " and the reason, then ".". The reason is
    /// "it does not exist" (ENOENT, ENOTDIR), "it is a folder" (EISDIR), "permission denied" (EACCES, EPERM),
    /// "it is not a regular file", "it cannot be read", or the system's text for another errno value.
    static std::u16string openFailedText(std::u16string_view path, int error);
    /// The reason part of openFailedText, in lower case.
    static std::u16string openFailureReason(int error);

    // ---- message navigation (tzolqeform_messages.cpp) ----
    /// Next Message (Alt+Down): once start-up has finished, NextResultMessage with kNextFromCommand.
    void ViewNextMessageClick(QObject* sender);
    /// Previous Message (Alt+Up): once start-up has finished, the message before the selected one of the active
    /// tab's list or tree (the last one from the first or from none; Line, Links, Structure and Scratch go to
    /// Main first); group headings are passed only from a selected node. Never filtered by type; the current
    /// edit view takes the focus. An unchecked current document is checked instead (ToolsValidateClick).
    void ViewPreviousMessageClick(QObject* sender);
    /// Next and Previous Results Window Tab (Alt+Right, Alt+Left): once start-up has finished, the next (or
    /// previous) visible results tab, wrapping; a hidden results window is shown instead (ViewResultsClick).
    void ViewNextResultsPageClick(QObject* sender);
    void ViewPreviousResultsPageClick(QObject* sender);
    /// The message of the active results tab: a list's selected (or focused) item's, a tree's selected node's
    /// when it is not a group heading; null for the other tabs and when nothing is chosen.
    msginfoclass* getSelectedMessage() const;
    /// Shows message in document (gotoMessage with flag) unless the same message was shown less than 750 ms
    /// ago (JumpRepeatTimer runs and its tag is message, compared as a number only). Nothing without a
    /// document or for null.
    void jumpToMessage(fileinfoclass* document, msginfoclass* message, std::uint32_t flag);
    /// The repeat timer's tick: the timer (the sender) stops.
    void jumpRepeatTimerTimer(QObject* sender);
    /// The results window's option toggles: Flags2V45 0x200 (a single click focuses the editor), 0x2000 (a
    /// jump selects the message's text), 0x2000000 (jump to the first error or warning after a check) and
    /// Flags5 0x2000 (the Message Window shows every message of the line). Each takes effect at its next use.
    void ResultsWindowMsgSingleClickBtnClick();
    void ResultsWindowSelectBtnClick();
    void ResultsPopupOptionsJumpToFirstClick();
    void ResultsPopupOptionsMsgWindowShowsAllClick();
    /// Hide Results Window: once start-up has finished, the results window goes (setResultsWindowShown) and the
    /// edit view takes the focus.
    void HideResultsWindowClick();
    /// Bits of ExportResults.
    static constexpr std::uint32_t kExportLinksToTab = 0x1;
    static constexpr std::uint32_t kExportMessagesToClipboard = 0x2;
    static constexpr std::uint32_t kExportXml = 0x4;
    static constexpr std::uint32_t kExportSelectedOnly = 0x8;
    static constexpr std::uint32_t kExportBadLinksOnly = 0x10;
    static constexpr std::uint32_t kExportCsv = 0x20;
    static constexpr std::uint32_t kExportMessagesToTab = 0x40;
    /// Takes the current document's results out (nothing without one): kExportLinksToTab the links (only the bad
    /// ones with kExportBadLinksOnly, CSV with kExportCsv) into a new untitled tab; the messages (as text, CSV or
    /// XML) to the clipboard, only the selected one with kExportSelectedOnly, or with kExportMessagesToTab into
    /// a new tab named "messageexport.txt" (.csv, .xml), a bare name that still counts as no file, followed by
    /// Save As. The focus goes back to the editor unless kExportSelectedOnly.
    void ExportResults(QObject* sender, std::uint32_t flags);

    // ---- the results popup and its message options (tzolqeform_resultspopup.cpp) ----
    /// The popup's opening: items brought up to date, the link items of an earlier opening removed (by their
    /// own mark, never by caption) and, on the Links tab with a selected link whose text is neither empty nor
    /// in square brackets, "Open Link in &Editor", "Open Link in &Browser" and "Copy Li&nk to Clipboard" put
    /// at the top, their data the link's row; on any other tab "&Message Options" for the selected message.
    void ResultsPopupMenuPopup();
    /// The opening of "&Message Options": the flag items of the selected message's program flags (the first
    /// flag's on top), the Disable items and the Change item that match the engine configuration.
    void ResultsPopupMessageOptionsPopup();
    /// The addresses of the Links list's selected rows (character references and %XX escapes decoded) to the
    /// clipboard, one a line; without any, "Couldn't copy any links." in the status bar.
    void ResultsPopupCopyLinkToClipboardClick();

    // ---- validate commands (tzolqeform_validate.cpp) ----
    /// Bits of ValidateIt.
    static constexpr std::uint32_t kValidateCurrent = 0x1;
    static constexpr std::uint32_t kValidateGiven = 0x2;
    static constexpr std::uint32_t kValidateMoreOptions = 0x4;  ///< with kValidateCurrent: job flags 96, not 64
    static constexpr std::uint32_t kValidateEvenIfCurrent = 0x8;
    static constexpr std::uint32_t kValidateKeepFocus = 0x40;   ///< passed on to the results refresh
    /// The F6 command: after start-up has finished, noteBeginnerMode and a check of the current document.
    void ToolsValidateClick();
    /// A click on the messages panel's "validate the document (F6 or click here)" prompt: ToolsValidateClick.
    void MessagesPanelClick();
    /// Checks the current document (kValidateCurrent) or document (kValidateGiven) with validation type type
    /// (-1 the document's own). The current document's check runs on a worker thread while the window goes on
    /// (Stop or Escape cancels it); while one runs, every check asked for here does nothing. -2 while the program
    /// closes, 1 when the current document is blank (the user is asked to open one, or told to choose another),
    /// else 0. Raises Exception for kValidateGiven without a document.
    int ValidateIt(QObject* sender, fileinfoclass* document, std::uint32_t flags, std::int32_t type);
    /// Stop (the status bar's button, Escape): cancels the check running on the worker thread; nothing when none
    /// runs.
    void StopValidationClick();
    /// The status text of the check running on the worker thread, with the seconds it has run: "Validating
    /// <name>... <seconds> s". The running check's timer calls it every second; nothing when none runs.
    void showCheckElapsed();
    /// While the results window shows: refreshes it for document (null: the current one) with the mode's
    /// bits of fileinfoclass::kResultsRefreshBits, then goes to the first error or warning of fresh results when
    /// the option asks for it.
    void refreshResultsView(fileinfoclass* document, std::uint32_t mode, std::uint32_t jump);
    /// refreshResultsView after F6 (mode fileinfoclass::kResultsAfterCheck), with the waiting events run between
    /// the refresh and the jump, which each take a while on a big result; false when document was closed meanwhile.
    bool refreshAfterCheck(fileinfoclass& document, std::uint32_t jump);
    /// Results (F9): once start-up has finished, flips the results window's setting (setResultsWindowShown,
    /// refreshing the results views for the current document).
    void ViewResultsClick();
    /// Bits of setResultsWindowShown.
    static constexpr std::uint32_t kResultsWindowRefresh = 0x1;  ///< the current document's results shown at once
    /// Shows or hides the results window (Interface Flags40 0x400): the settings applied without the scheme, with
    /// kResultsWindowRefresh the views refreshed for the current document, then the editors' line colours brought
    /// in line (they may show only while the window does). The View item and both hide commands go through here.
    void setResultsWindowShown(bool shown, std::uint32_t flags);
    /// Shows the hidden results window after a check of document, once start-up has finished: without filling it
    /// (the check's refresh follows in turns of its own), but with every view that holds another document's rows
    /// emptied.
    void showResultsWindowForCheck(const fileinfoclass& document);
    /// Adds the fixed items of the Validate menu, once per run.
    void buildValidateMenu();
    /// The Validate button's drop-down opening: after start-up, the validation-type items are made again for the
    /// current document.
    void ValidateBigBtnPopup();
    /// The "Validate All" commands: ValidateAll with no flags.
    void ToolsValidateAllClick();
    /// Whether document is one of the open documents: for a pointer taken now (a list row's), never for one held
    /// across events, where a document opened meanwhile can have taken a closed one's address.
    bool isOpenDocument(const fileinfoclass* document) const;
    /// Whether the document held is still open (not another one opened at its address meanwhile).
    bool isOpenDocument(const DocumentRef& document) const;
    /// The change event of the results page control: the scratch pads loaded on the Scratch tab's first visit,
    /// the current document's results filled again for the tab now shown (with the counts in the status bar),
    /// the focus to the editor with Single Click Focus, and the tip on the third visit of the Links tab. Nothing
    /// while the window is being built.
    void ResultsPageControlChange();
    /// "Hide Results Window": the window hidden (setResultsWindowShown, with the refresh).
    void ResultsPopupHideResultsWindowClick();
    /// "Clear Results": the current document's results dropped and the lists showing it emptied; focus to the
    /// editor.
    void ResultsListClearClick();
    /// "Refresh View": after start-up, every view refreshed for the current document; focus to the editor.
    void ResultsListRefreshClick();
    /// Entering a message list clears the Main list's selection, so that choosing its row again jumps again.
    void ResultsListViewEnter();
    /// Modes of jumpFromResultsView.
    static constexpr int kJumpFromClick = 1;
    static constexpr int kJumpFromDoubleClick = 2;
    /// A click or double-click on a results list or tree (after start-up, not while closing): a tree jumps to
    /// its selected message node (lists jump through their selection); then the focus goes to the editor on a
    /// double-click, and on a click with Single Click Focus.
    void jumpFromResultsView(QAbstractItemView* view, int mode);
    /// With bit 1 or while the Open Documents panel shows: rebuilds the list from the document array.
    void refillOpenedList(std::uint32_t flags);

    // ---- link check and the Links list (tzolqeform_links.cpp) ----
    /// Open Link in Editor and Open Link in Browser of the results popup: the sender is the popup's QAction,
    /// whose data() holds the selected link's row in LinksListView (a row outside, or no such action: the
    /// list's selected row). Nothing without a link there.
    void openLinkInEditor(QObject* sender);
    void openLinkInBrowser(QObject* sender);
    /// Bits of checkLinks.
    static constexpr std::uint32_t kCheckLinksByUser = 0x1;
    static constexpr std::uint32_t kCheckLinksStayOnTab = 0x2;       ///< no switch to the Links tab
    static constexpr std::uint32_t kCheckLinksAutomatic = 0x4;       ///< after a check or an offline-mode change
    static constexpr std::uint32_t kCheckLinksShowTabFirst = 0x8;
    static constexpr std::uint32_t kCheckLinksEvenIfOutdated = 0x10;
    /// Results of checkLinks.
    static constexpr int kCheckLinksClosing = -1;
    static constexpr int kCheckLinksDone = 0;
    static constexpr int kCheckLinksOutdated = 2;  ///< an automatic check of results marked outdated
    static constexpr int kCheckLinksNothing = 3;   ///< an automatic check with no link to check
    /// Starts the engine's check of the current document's links (kCheckLinks... bits): a link-check job whose
    /// first lines name the message window and the progress message; progress comes back as
    /// "-LinkCheckMessage N" commands. A check already running only updates the items.
    int checkLinks(QObject* sender, std::uint32_t flags);
    /// Stop Checking Links: the Links tab shown, the engine told to stop, the listed document marked outdated.
    void LinksStopBtnClick();
    void ResultsPopupResetLinkCacheClick();
    void LinksNetworkOptionsBtnClick();
    void LinksHelpBtnClick();
    /// Searches ActiveEditView for the selected link's text: the first match, then (double-clicking the same
    /// link again) the next one.
    void LinksListViewDblClick();
    void ViewLinkInfoPanelClick();
    /// Show Columns opens: the column widths stored as bits first, then each item checked by its bit.
    void LinksColumnsPopup();
    /// A column item: flips the column's bit (column 0-2 or 4-7) and refreshes the columns.
    void LinksColumnsClick(int column);
    void LinksColumnsAllClick();
    void LinksColumnsDefaultClick();
    void ResultsPopupShowOnlyBadLinksClick();
    void ResultsPopupLinksPopup();
    /// Opens a link's target outside the program (the desktop's opener: one argument, no shell); true when
    /// started. Tests replace it.
    std::function<bool(const std::u16string& target)> ExternalOpener;

    // ---- help, web links, logging, configuration and drag and drop (tzolqeform_help.cpp) ----
    /// Builds the Help menu (at the end of the menu bar), the Options menu's Logging and Configuration Editor
    /// items, View Validation Log and the Drag and Drop menu's items.
    void buildHelpItems();
    /// Help topics of the documentation folder, through the engine (35002) over the main window.
    void HelpContentsClick();
    void HelpGettingStartedClick();
    void ToolsHelpClick();
    /// The maker's online help and the online edition's home page; without the maker's host, a status note.
    void HelpOnlineClick();
    void HelpPellucineItemClick();
    /// Help > Check for Updates: the full update check.
    void HelpCheckVersionClick(QObject* sender);
    /// The Dynamic Help item: the help page of the recognised word, or a status note without one.
    virtual void openDynamicHelpPage();
    /// The Ask Question item: the maker's question form with the program's version.
    virtual void openAskQuestionPage();
    /// Opens the maker's page (a MakerPage value): false, with a status note, while no host is set.
    bool openMakerPage(int page);
    /// Opens a public standards page.
    void openPublicPage(const char16_t* address);
    /// The status note of a maker's page that cannot open for want of a host.
    static constexpr const char16_t* kNoMakerHostText =
        u"No web site is set for the maker's pages, so the page was not opened.";
    /// The status text while an update check the user asked for runs.
    static constexpr const char16_t* kCheckingForUpdatesText = u"Checking for updates...";
    /// The notice of Spelling Options while a spell check holds the spelling checker.
    static constexpr const char16_t* kSpellCheckerBusyText =
        u"The spelling checker is busy with a spell check. Try Spelling Options again when it has finished.";
    /// The notice of a refused close of the Message Window in beginner mode.
    static constexpr const char16_t* kMessageWindowStaysText =
        u"The Message Window cannot be closed in beginner mode (Options->Beginner Mode).";
    /// The update check's failure text while no update host is set.
    static constexpr const char16_t* kNoUpdateHostText =
        u"No update host is set. Update checks need an update host in the settings, which is empty by default.";
    /// Options > Logging: flips the engine's logging flag.
    void OptionsLoggingEnableClick();
    /// Options > Logging > View Log: the log file in a new tab when it is a file that exists.
    void OptionsLoggingViewClick();
    /// Options > Logging > Delete Log: asks, closes the log's tab when it is open, and deletes the engine's log.
    void OptionsLoggingDeleteClick();
    /// The Logging submenu's check mark from the engine's flag.
    void OptionsLoggingPopup();
    /// Configuration commands of the engine (load, save, save as, clean, reset).
    void SettingsHTMLConfigLoad1Click();
    void SettingsHTMLConfigSave1Click();
    void SettingsHTMLConfigSaveAs1Click();
    void SettingsHTMLConfigClean1Click();
    void SettingsHTMLConfigReset1Click();
    /// The Drag and Drop menu.
    void DragDropViewDragDropWindowClick();
    void HideDragDropWindowClick();
    void DragDropUseToolClick();
    void DragDropUseValidatorClick();
    void DragDropOptionsClick(QObject* sender);
    void DragAndDropMenuPopup();
    /// Help > Copy Program Info to Clipboard: the program-information block on the clipboard, then a note.
    void CopyProgramInfoToClipboardClick();
    /// The program-information block of this run.
    std::u16string programInformation();
    /// Fills the system part of the program information; tests put a fake system here.
    std::function<void(ProgramInfoRecord&)> SystemInformationReader;

    // ---- engine options, beginner mode and Pretty Print (tzolqeform_engineoptions.cpp) ----
    /// The Options menu's engine options submenu (shared with the Validate menu), Offline Mode, Beginner Mode,
    /// Syntax Highlighting and Word Wrap; the Tools menu's and the toolbar's Pretty Print items.
    void buildEngineOptionItems();
    void buildTidyItems();
    /// Checks each toggle of the engine options submenu by the engine's flag.
    void OptionsValidatorEngineOptionsPopup();
    /// Writes a toggle's new check state to the engine.
    void engineToggleClick(QAction* item, EngineToggle toggle);
    /// Flips beginner mode; turning it on shows a hidden Message Window.
    void OptionsBeginnerModeClick();
    /// Opens the engine's configuration file named by the engine string id in a new tab; nothing when the engine
    /// names none. The message-ID file comes with a one-time tip first.
    void editEngineConfigurationFile(std::int32_t stringId);
    /// Runs one of the engine's configuration operations over the main window; after an import the "errors and
    /// warnings only" configuration is looked up again. A refusal is told in the status bar.
    void runEngineConfigurationOperation(std::int32_t operation);
    /// Pretty Print/Fix on the current document: quietly (tool 13) with withDialog false, else with the dialog.
    void ToolsTidyClick(bool withDialog);
    void TidyHelpBtnClick();
    /// False (after an information box) while beginner mode keeps the visible Message Window open.
    bool canCloseMessageWindow();
    /// The profile menus: rebuilt when the engine's profile names differ from TidyProfileNames, then the current
    /// profile checked.
    void ToolsTidyProfilesSubmenuPopup();
    /// Checks, in both profile menus, the item of the engine's current profile.
    void updateTidyProfileChecks();
    /// Makes the profile of the item's index (its data) the engine's current one.
    void selectTidyProfile(QAction* item);
    /// Asks the engine to read its profiles again; the next popup rebuilds the menus.
    void reloadTidyProfiles();
    /// The profile names as last listed (entry k is profile k); made on first use and dropped by a reload, so
    /// that the next popup builds the menus whatever the engine lists.
    std::unique_ptr<StringArrayStoreW> TidyProfileNames;
    /// The data of the separator and "Reload Profiles" put into the toolbar button's menu.
    static constexpr int kTidyButtonItemTag = 2010021804;

    // ---- batch wizard commands (tzolqeform_batchcommands.cpp) ----
    /// Tools > "&Ruzoz Adurod", the editor popup's "Validate with Wi&zard" and the Validate menu's two batch items.
    void buildBatchWizardItems();
    /// Bits of validateWithBatchWizard.
    static constexpr std::uint32_t kWizardCurrentDocument = 0x1;
    static constexpr std::uint32_t kWizardAllDocuments = 0x2;
    /// After start-up: hands the current document, or every open checkable document, that is not blank to the
    /// batch wizard and starts its run over them; says why when there is none.
    void validateWithBatchWizard(QObject* sender, std::uint32_t flags);
    /// The beginner-mode note of the "Full" type was shown in this run.
    static inline bool BeginnerFullNoteShown = false;

    // ---- reload and the changed-on-disk check (tzolqeform_reload.cpp) ----
    /// Bits of checkFileTimeChange besides MainWindowServices' kFileTime... bits.
    static constexpr std::uint32_t kFileTimeDetectOnly = 0x1;        ///< report a change with 1; ask nothing
    static constexpr std::uint32_t kFileTimeOfferReloadAllToo = 0x2;  ///< as kFileTimeOfferReloadAll
    static constexpr std::uint32_t kFileTimeOfferCancel = 0x10;
    /// Results of reloadDocument.
    static constexpr std::int32_t kReloadDone = 0;  ///< reloaded, or the reload failed and said so
    static constexpr std::int32_t kReloadNoDocument = 1;
    static constexpr std::int32_t kReloadCannot = 2;
    static constexpr std::int32_t kReloadDeclined = 3;
    static constexpr std::int32_t kReloadCancelled = 4;
    static constexpr std::int32_t kReloadBrowserRefreshed = 5;
    /// Loads document again from its file or web address; a modified one asks first ("&Reload", "Do&n't
    /// Reload", Cancel with kReloadOfferCancel). A checked document is checked again when the option asks.
    std::int32_t reloadDocument(fileinfoclass* document, std::uint32_t flags);
    /// The size check of opening and reloading path: a file above the OpenFileSizeLimit setting goes on only after
    /// a question, one too large for the editor to hold not at all (a message says so). 0 go on, 1 refused or
    /// declined; a path that is no regular file goes on, for the loader to report. Every open (dialog, command
    /// line, drops, shell panes, recent files) and every reload from disk passes it.
    std::int32_t checkFileSizeBeforeOpening(const char16_t* path);
    /// File > Reload (after start-up has finished) and File > Reload All.
    void FileReloadClick();
    void FileReloadAllClick();
    /// The window's show handler: maximised by the option, the results window on its Main page with the prompt.
    void FormShow();
    /// The window's activation: the inserter toolbars follow their bits and the check is queued once.
    void FormActivate();

    // ---- window layout and view toggles (tzolqeform_settings.cpp) ----
    /// The results window's height from the stored one: at least kResultsPanelMinHeight, at most
    /// kResultsPanelMaxShare of the panel's height (truncated) when the stored one exceeds that.
    static int correctedResultsHeight(int stored, int panelHeight);
    /// Shows (1) or hides (0) the results window, or keeps its state (-1); only a change is done unless
    /// kResultsPanelForce. Hiding stores its height in HorzSplit1Position. Showing it after start-up queues its
    /// tip. Nothing while closing.
    void showResultsPanel(int show, std::uint32_t flags);
    /// The drag-and-drop tool window follows Flags40 0x1000: made on first need (createDragDropWindow), shown at
    /// its stored place (negative coordinates as 0) without taking the focus, or hidden with its place stored.
    void showDragDropWindow();
    /// Browser preview mode gives Back and Forward the hints of the document steps and enables them.
    void updateWBNavigationHints();
    /// Opens the current document with the desktop's program for it, saving it first (asked, or automatic by
    /// the editor option); a saved file without an extension is refused with a notice.
    void ViewExternalBtnClick();
    /// View menu toggles: each flips its setting and applies the settings.
    void ViewGutterClick();
    void ViewLineNumbersClick();
    void ViewRightMarginClick();
    void ViewToolbarsMainClick();
    void ViewStatusBarClick();
    void HideStatusBarClick();
    /// The results trees' item height at 96 dpi: 18, 1 more for "Segoe UI", 2 less at 192 dpi or more, 2 more
    /// with the larger results font.
    static int resultsItemHeight(bool segoeUi, int dpi, bool larger);

    // Steps of applySettings and updateMenus; each is virtual so that tests can see that it runs.
    /// Shows or hides the results tabs by their settings; when the active tab is hidden, Main becomes active.
    virtual void updateResultsTabs();

    // ---- closing documents (tzolqeform_close.cpp) ----
    /// Bits of closeTabAt and CloseFileTab.
    static constexpr std::uint32_t kCloseTabOfferCancel = 0x1;
    static constexpr std::uint32_t kCloseTabNoSave = 0x2;            ///< a modified document closes unsaved
    static constexpr std::uint32_t kCloseTabNoStatus = 0x4;          ///< no "Closed" status message
    static constexpr std::uint32_t kCloseTabAllMode = 0x10;          ///< part of closing all: no reselection
    static constexpr std::uint32_t kCloseTabNoPreview = 0x20;
    static constexpr std::uint32_t kCloseTabNoPlaceholder = 0x40;
    static constexpr std::uint32_t kCloseTabQuiet = 0x1000;
    static constexpr std::uint32_t kCloseTabNoPageSwitch = 0x2000;
    static constexpr std::uint32_t kCloseTabSaveWithoutAsking = 0x4000;
    static constexpr std::uint32_t kCloseTabOfferSaveAll = 0x8000;
    static constexpr std::uint32_t kCloseTabAskOnly = 0x10000;       ///< ask (and save), do not close
    /// File > Close: after start-up has finished, the active view's document (Cancel offered).
    void FileCloseClick();
    /// CloseFileTab with the document of strip's tab at index (null strip: the current one; a negative index:
    /// the strip's current tab).
    std::int32_t closeTabAt(TabControl* strip, int index, std::uint32_t flags);
    /// Closes document (kCloseTab... flags): a modified one asks to be saved first, then its tab goes from every
    /// strip, the tab in its place is selected and an empty strip gets a placeholder. 0 closed (or asked); 1
    /// cancelled or the save cancelled; 2 closing; 3 "Save &All" chosen; -2 no document; -3 the save failed; -7
    /// no tab; a missing-parameter code without a strip.
    std::int32_t CloseFileTab(TabControl* strip, fileinfoclass* document, std::uint32_t flags);
    /// File > Close All: after start-up has finished, CloseALLFiles(0).
    void FileCloseAllClick();
    /// File > Close Complete: closes every checked document without errors and warnings and reports the counts.
    void FileCloseCompleteClick();

    // ---- new documents and templates (tzolqeform_templates.cpp) ----
    /// File > New: a new empty "[Untitled]" document, selected and focused.
    void FileNewClick();
    /// The opening of New from Template: the menus refreshed with kMenusNewDocument.
    void FileNewFromTemplatePopup();
    /// The names of folder's files ending in ".txt" (any case), without that ending, sorted ignoring case;
    /// folders are skipped. Empty for an empty or unreadable folder.
    static std::vector<std::u16string> listTemplateNames(const std::u16string& folder);
    /// A template item: its one-time HTML tip, then a new untitled, unmodified document with the template's text
    /// and the type its name suggests. AddNewFileTab's result; -1 when sender is no menu item.
    std::int32_t templateItemClick(QObject* sender);
    /// Rebuilds the template menu at its next opening and says so in the status bar.
    void templateRefreshClick();
    /// The template help dialog.
    void templateHelpClick();

    // ---- what the exit sequence stores (tzolqeform_layout.cpp) ----
    /// Reads the find and replace histories from the registry (no count limit) and marks them read.
    void loadFindReplaceHistory();

    // Shell panes (tzolqeform_shellpanes.cpp).
    /// Alt+F9 and the Shell 1 button; the Shell 2 item: after start-up, flip the pane's bit of Flags4 and apply.
    void ViewShell1Click();
    void ViewShell2Click();
    /// F5 and the lists' Refresh: each pane with a tree re-reads its list and then its tree.
    void ViewRefreshShellWindowsClick();
    /// The lists' New Folder: in the list of a visible pane that has the keyboard focus.
    void ShellListNewFolderClick();
    /// A double-click in a list opens its selected files through AddNewFileTab; folders are left to the list.
    void ShellListDblClickOpen(ShellList* list, bool& handled);
    /// A shell tree's selection changed: its folder goes to the status bar.
    void ShellTreeChange(QObject* sender);
    /// A filter box's entry chosen: its patterns become its list's filter and its index the pane's filter index.
    void ShellListFileFilterComboChange(QObject* sender);
    void Shell1DockablePanelSPXVisibleChanged();
    void Shell2DockablePanelSPXVisibleChanged();
    /// Creates the controls of each shell pane that is shown (at the end of start-up and when a pane is shown).
    void createVisibleShellPanes();
    void createShell1Pane();
    void createShell2Pane();
    /// The Shell 1 tree with flags bit 1 (null when it does not exist), else null.
    ShellTree* getShell1Tree(std::uint32_t flags) const;
    ShellList* shellList(int pane) const;
    /// Fills both filter boxes from the file filter list once per run; without flag 1 the list is read again
    /// from the registry first.
    void loadShellFileFilters(std::uint32_t flags);

    // ---- docks, toolbars, panels, view menus and small handlers (tzolqeform_docks.cpp) ----
    /// The View menu's submenus and toggles, the toolbars' images and extra buttons, the Open Documents popup,
    /// the dock rules, the panels' and toolbars' close events, the splitters and the small click handlers.
    void buildDockItems();
    /// View toggles: each flips its setting and applies it.
    void ViewSymbolsButtonClick();
    void ViewHorzRulerClick();
    void ViewVertRulerClick();
    /// Gutter Bars > All: the bookmark gutter, the fold bar and the line numbers on.
    void ViewAllGutterBarsClick();
    /// After start-up: wrap at the right margin; switching it on switches word wrap on too and says so.
    void OptionsWrapAtMarginClick();
    void ViewEditorMainTabsClick();
    void ViewMultiLineTabsClick();
    void LineHighlightButtonClick();
    void ViewToolbarsEditorClick();
    void ViewToolbarsFileClick();
    void ViewToolbarsAllClick();
    void ViewToolbarsNoneClick();
    void ViewToolbarsLargeIconsClick();
    void ViewToolbarsLockToolbarsClick();
    void ViewMenusTagClick();
    void ViewMenusDragAndDropClick();
    /// A results-tab item of View > Windows > Results Window Tabs: flips bit of word.
    void viewResultsPageClick(std::uint32_t interfaceclass::*word, std::uint32_t bit);
    void ViewResultsPagesWarningsClick();
    /// All Tabs: every optional results tab but Warnings.
    void ViewResultsTabsAllClick();
    /// After start-up: the Message Window, unless beginner mode keeps it open.
    void ViewMessageClick();
    /// After start-up: the Document Structure and Open Documents panels.
    void ViewStructureClick();
    void ViewOpenDocumentsClick();
    void OptionsConfigurationShowAdvancedClick();
    /// The check marks and enabled states of the View menu and its submenus when they open.
    void MainViewSubmenuPopup();
    void ViewEditorSubmenuPopup();
    void ViewMenusPopup();
    void ViewWindowsPopup();
    void ViewWindowsResultsWindowTabsPopup();
    void ViewToolbarsPopup();
    void OptionsHTMLConfigurationEditorPopup();
    /// The user closed or showed a panel or a toolbar: its setting follows, then the settings are applied.
    void dockShownChanged(QWidget* component, bool visible);
    /// The Message Window's minimise button works unless the panel sits in the results window's right dock.
    void updateMessageWindowMinimize();
    /// The room the dock rules take their sizes from.
    DockRoom dockRoom() const;
    /// The program became active or inactive: a floating browser panel with the hide-when-inactive option hides
    /// and shows again.
    void browserPanelFollowsActivation(bool active);
    /// The popup of a panel's title: the docks its rules allow (the one it sits in checked) and Float. Qt drags
    /// a panel only within one host, so this is how it reaches the results window's sides.
    void DockPopupPopup(DockablePanel* panel);
    /// The dock rules for a stored place: whether panel may sit at site.
    bool panelMayDockAt(const DockablePanel& panel, const DockSite& site) const;
    /// A panel the user docked at area of the main window gets that dock's default size.
    void panelDocked(DockablePanel* panel, Qt::DockWidgetArea area);
    /// The results splitter moved: the results window keeps at least 150 pixels and at most 85 % of the room.
    void EditorResultsSplitterMoved();
    /// The results window's height after a move to height in room (both in pixels, 150 not scaled).
    static int movedResultsHeight(int height, int room);
    /// After start-up: a splitter's position goes to its setting in percent.
    void splitterPositionChanged(Splitter* splitter);
    void ViewRefreshMainWindowClick();
    void RevalidateLastDocument1Click();
    /// The results popup's More Options: the editor options at the Results Window page.
    void SpTBXItem9Click();
    void OpenedAutoSizeClick();
    /// A click in a structure view: the editor goes to the entry's place and both lines flash.
    void StructureEdit2MouseUp(EditView* sender, Qt::KeyboardModifiers modifiers);
    /// A click on the status bar's caret position (Go to Line) or INS/OVR (switches the mode).
    void EditorStatusBarLabelClick(QObject* sender);
    /// An edit view's caret, selection or mode changed: the status bar's position and INS/OVR follow.
    void LMDEditStatusChanged(EditView& view);
    /// The Open Documents popup: its items enabled by the selected row.
    void OpenDocsPopupPopup();
    void OpenedCloseClick();
    void OpenedCopyPathClick();
    void OpenedRefreshClick();
    /// A click on a row of the Open Documents list selects its document.
    void OpenedListViewClick(int row);
    /// The document of the list's selected row; null without one or when it is no longer open.
    fileinfoclass* openedListDocument() const;

    // ---- text inserters and the toolbar layout (tzolqeform_inserters.cpp) ----
    /// Bit of loadToolbarLayout and saveToolbarLayout: the toolbars are not locked again afterwards.
    static constexpr std::uint32_t kLayoutKeepUnlocked = 0x01;
    /// The registry key of the layout record (values: platform/ui/docklayout.h).
    static constexpr const char16_t* kToolbarLayoutKey = u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\Interface";
    /// Runs an inserter item's program: its parameter template expanded (expandToolParameters) with the current
    /// document's location and the active editor's selection, then the program opened through the desktop with
    /// that argument vector. A template error or a failed start is told in the status bar only.
    void RunUserTool(const ticlass& item);
    /// View > Inserters: the items take their checks from the bits.
    void ViewInsertersPopup();
    /// View > Inserters > a kind, All or None: sets (on), clears (off) or toggles (neither) bits, and the toolbars
    /// follow at once.
    void viewInsertersClick(std::uint32_t bits, bool on, bool off);
    /// The View > Inserters and Options > Inserters items.
    void buildInserterItems();
    /// The dockable panels the layout record keeps, each named by its control's name (the record's key).
    std::vector<DockablePanel*> layoutPanels();
    /// The layout was read once: only then is it stored (a start-up that stopped early keeps the stored one).
    bool ToolbarLayoutLoaded = false;
    /// The toolbars of the window when the layout was last applied: one not among them is new to the session.
    std::vector<QPointer<QToolBar>> PlacedToolbars;

    // ---- tag insertion and Repeat Last (tzolqeform_tags.cpp) ----
    /// The texts each selected line gets in line mode (inserter items only); line mode is on when either is set.
    struct LineTexts {
        std::u16string prepend;
        std::u16string append;
        bool lineMode() const noexcept { return !prepend.empty() || !append.empty(); }
    };
    /// Kinds of repeatLastKind.
    static constexpr std::int32_t kRepeatNothing = -1;
    static constexpr std::int32_t kRepeatInserterItem = 0;
    static constexpr std::int32_t kRepeatMenuItem = 1;
    /// What F4 repeats: kRepeatNothing at first, then the kind of the last repeatable command.
    std::int32_t repeatLastKind = kRepeatNothing;
    /// The item that ran last; null at first (and when that item has gone).
    QPointer<QObject> repeatLastItem;
    /// Whether the F4 tip showed in this run (the window lives for the run).
    bool RepeatTipShown = false;
    /// Puts start, the selection (wrapped when there is an end text or line mode) and end at the caret of
    /// ActiveEditView as one undo step (kInsert... flags). Without a view nothing happens; a read-only document
    /// shows the read-only error. With a wrapped selection the former selection is selected again with the caret
    /// at the same end; else the caret stands between start and end. False when nothing was inserted.
    bool insertTextAtCaret(std::u16string_view start, std::u16string_view end, std::uint8_t flags,
                           const LineTexts* lineTexts = nullptr);
    /// Inserts text at view's caret: CR runs the new-line command (an LF after it is skipped), TAB the tab
    /// command, BS the backspace-or-unindent command. Only kInsertSpaceBefore of flags is read.
    void insertTextPieces(EditView& view, EditDocument& document, std::uint8_t flags, std::u16string_view text);
    /// Inserts the removed selection again: as one piece, or in line mode line by line between the line texts
    /// (then lineModeUsed is set, and the text is not selected again).
    void insertSelectionText(EditView& view, std::u16string_view selected, const LineTexts* lineTexts,
                             bool& lineModeUsed);
    /// Tests: wraps the lines of insertSelectionText with the editor's new-line command for each line, the reference
    /// for the one insertion it makes otherwise.
    bool wrapLinesByCommands = false;
    /// The selected text of ActiveEditView; empty without one.
    std::u16string getSelectedText() const;
    /// insertTextAtCaret without line texts, then the sender recorded for Repeat Last (not null and not one of
    /// the document views; the same item twice in a row offers the F4 tip).
    void InsertTagItem(QObject* sender, std::u16string_view start, std::u16string_view end, std::uint8_t flags);
    /// Records sender for Repeat Last as InsertTagItem does.
    void recordRepeatLast(QObject* sender, std::int32_t kind);
    /// Repeat Last (F4, and Shift+F4 through SpTBXItem10): runs the recorded item again, else a navy status note.
    void TagsRepeatLastClick();
    /// Insert Color: the colour dialog; a chosen colour goes in as "#rrggbb".
    void TagsColorClick();
    /// The F4 tip, at most once per run and while its tip bit is set.
    void showRepeatTip();
    /// The items of the Tags menu with fixed texts: the sender's item inserts its texts, in XHTML documents its
    /// XHTML form. Nothing for another sender.
    void TagsItemClick(QObject* sender);
    /// The Declarations items: each text on a line of its own, one undo step for the choice.
    void TagsDeclarationClick(QObject* sender);
    /// True when kind is 1 and the current document's XHTML test holds (bit 0x1 of getInfo(1)).
    bool currentDocumentResultFlag(int kind);
    /// Whether an enabled item of the window has key as its shortcut: the document views leave such keys to it.
    bool claimsKey(QKeyCombination key) const;
    /// Runs the enabled item of the window whose shortcut is key, where the window's shortcuts reach it (the
    /// window's own items and those of menus the menu bar leads to through visible, enabled submenus); false
    /// when there is none. For keys that reach a document view without the shortcut having fired.
    bool runKeyCommand(QKeyCombination key);

    // ---- matching tags, end tags and the editor command hooks (tzolqeform_matchingtags.cpp) ----
    /// Search > Find Matching Tag (Ctrl+M), Tags > Insert Auto End Tag (Ctrl+.) and the hidden Shift+Enter item.
    void buildMatchingTagItems();
    /// Find Matching Tag: in the focused edit view, from the tag at or before the caret to its partner; the
    /// caret goes to the partner's name with the focus-line flash. Every outcome is a status message.
    void SearchFindMatchingTagClick();
    /// Insert Auto End Tag: AutoInsertEndTag for the menu item.
    void TagsInsertAutoEndTagClick();
    /// AutoInsertEndTag's mode bit: the user has just typed "</", so only the name and ">" go in.
    static constexpr std::uint32_t kAutoEndTagTyped = 0x01;
    /// Inserts the end tag of the innermost element still open before ActiveEditView's caret (the focused
    /// control must be an edit view) through InsertTagItem with sender; a caret inside a tag, or no open
    /// element that may end, is a red status message instead.
    void AutoInsertEndTag(QObject* sender, std::uint32_t mode);
    /// The document views' before-command hook: with a selection, the tab and indent commands indent the lines
    /// (unindent with Shift), to the lines above's columns with the smart-indent option.
    void LMDEdit1BeforeCommand(EditView& view, EditCommand& command);
    /// The document views' after-command hook: the typed "</" and ">" completions and typedChars.
    void LMDEdit1AfterCommand(EditView& view, EditCommand command, std::u16string_view argument);
    /// Typing the ">" of a start tag whose element is in the end-tag completion list types its end tag after the
    /// caret (the caret stays).
    void autoTypeEndTag(EditView& view);
    /// The hidden Shift+Enter item: the new-line command on ActiveEditView.
    void EditHiddenShiftPlusEnterClick();
    /// The characters typed in a row since the last other editor command (shared by both document views).
    StrStoreW typedChars;

    // ---- dynamic help (tzolqeform_dynamichelp.cpp) ----
    /// Kinds of HelpWordKind.
    static constexpr std::int32_t kHelpNone = -1;
    static constexpr std::int32_t kHelpCssProperty = 1;
    static constexpr std::int32_t kHelpElement = 2;
    static constexpr std::int32_t kHelpOtherColonName = 4;
    static constexpr std::int32_t kHelpFunction = 5;
    /// recognizeHelpWordAt's flags: a ";" lies between the caret and the position; a ">" does.
    static constexpr std::uint32_t kHelpPastSemicolon = 0x1;
    static constexpr std::uint32_t kHelpPastTagEnd = 0x2;
    /// The dynamic help (tzolqeform_dynamichelp.cpp).
    struct DynamicHelpState {
        /// The word last recognised at the caret (empty: none) and its kind.
        StrStoreW HelpWord;
        std::int32_t HelpWordKind = kHelpNone;
        /// The caret at the last tick (-1: none yet) and a copy of its line.
        std::int32_t HelpCaretColumn = -1;
        std::int32_t HelpCaretLine = -1;
        StrStoreW HelpLineText;
    } DynamicHelp;
    /// View > Menus with its Dynamic Help item.
    void buildDynamicHelpItem();

    // ---- external tools (tzolqeform_externaltools.cpp) ----
    /// The Tools menu's outside-editor items and Tools Options, View > Menus > Drag and Drop.
    void buildExternalToolItems();
    /// Makes sure document is saved before an outside program opens its file: saved at once by the editor option,
    /// else asked ("&Save" saves). reason follows "must be saved" in the question.
    void askSaveBeforeTool(QObject* sender, fileinfoclass* document, const char16_t* reason);
    /// Look the outside editors up in the registry store when their paths are still empty; true when found.
    bool findTopStyle();
    bool findUltraEdit();
    /// Validate > Validate Style Sheet with TopStyle, and Tools > Edit with UEStudio/UltraEdit.
    void ValidateStyleSheetwithTopStyle1Click(QObject* sender);
    void EditWithUltraEditClick(QObject* sender);
    /// The Tools menu's enabling, and hiding the outside editor's item once when it is not found.
    void Tools1Popup();
    /// Tools > Tools Options: the engine's options window on its tools page.
    void ToolsToolsOptionsClick();
    /// View > Menus > Dynamic Help: flips the option, then applyDynamicHelpSetting.
    void ViewMenusDynamicHelpClick();
    /// The item's visibility, and the timer on (made on first need) or off with the word forgotten.
    void applyDynamicHelpSetting();
    /// The Dynamic Help item is visible exactly while the option is on (nothing before the item exists).
    void updateDynamicHelpItemVisibility();
    /// Once a second: the word around a moved caret of ActiveEditView, then showDynamicHelp.
    void dynamicHelpTimerTick();
    /// Sets HelpWord and HelpWordKind when the character at position of line starts a word the engine knows:
    /// a name before "(" or ":" (unless kHelpPastSemicolon), an element after "<" (unless kHelpPastTagEnd).
    bool recognizeHelpWordAt(std::u16string_view line, std::int32_t position, std::uint32_t flags);
    /// The status text and the item's caption for HelpWord, from the engine's descriptions (plain text).
    void showDynamicHelp();

    // ---- text tools of the Selection menu and quick engine tools (tzolqeform_texttools.cpp) ----
    /// The character and line tools of the editor popup's Selection submenu.
    enum class TextTool {
        Lowercase, Uppercase, InvertCase, Capitalize, Entities, NonAsciiReferences, AllReferences, ReferencesToChars,
        RemoveTags, JoinLines, ExtraBlankLines, AllBlankLines, DoubleLineBreaks, DuplicateLines, WhiteSpaceAtLineEnds,
        WhiteSpaceChars
    };
    /// One tool on the selection of ActiveEditView. Nothing without a view or a selection; otherwise sender is
    /// recorded for Repeat Last, the tool runs on the whole selection and, when it changed the text, the result
    /// replaces the selection as one undo step and stays selected. The tool's message goes to the status bar in
    /// green. A read-only document keeps its text and gets a red note instead.
    void runTextTool(QObject* sender, TextTool tool);
    /// The status text of tool for result; changed: the result differs from the selection.
    static std::u16string textToolMessage(TextTool tool, const SelectionToolResult& result, bool changed);
    void EditorPopupLowercaseClick(QObject* sender);
    void EditorPopupUppercaseClick(QObject* sender);
    void EditorPopupInvertCaseClick(QObject* sender);
    void EditorPopupCapitalizeClick(QObject* sender);
    void EditorPopupConvertToEntitiesClick(QObject* sender);
    /// The two reference items share this handler: ConvertNonASCIIToReferences converts the units from 128 up,
    /// any other sender every unit.
    void ConvertToReferencesClick(QObject* sender);
    void EditorPopupChangeReferencesToCharsClick(QObject* sender);
    void EditorPopupRemoveTagsClick(QObject* sender);
    void EditorPopupRemoveLineBreaksClick(QObject* sender);
    void EditorPopupRemoveExtraBlankLinesClick(QObject* sender);
    void EditorPopupRemoveAllBlankLinesClick(QObject* sender);
    void EditorPopupRemoveEveryOtherLineBreakClick(QObject* sender);
    void EditorPopupRemoveDuplicateLinesClick(QObject* sender);
    void EditorPopupWhitespaceAtLineEndsClick(QObject* sender);
    void EditorPopupWhitespaceCharsClick(QObject* sender);
    /// The sort items: recorded for Repeat Last, then sortSelectedLines on ActiveEditView.
    void EditPopupSortLinesCaseAscendingClick(QObject* sender);
    void EditPopupSortLinesCaseDescendingClick(QObject* sender);
    void EditPopupSortLinesNoCaseAscendingClick(QObject* sender);
    void EditPopupSortLinesNoCaseDescendingClick(QObject* sender);
    /// Every selected line of ActiveEditView wrapped in tagName's start and end tags, or with kEncloseAtLineEnd
    /// (core/selectiontools.h) followed by "<tagName>", "<tagName />" in an XHTML document; one undo step, and
    /// "<n> out of <total> line(s) enclosed." (" affected." at line ends) in the status bar. Nothing without a
    /// view or a selection.
    void EncloseSelectedLines(std::u16string_view tagName, std::uint32_t flags);
    void EditorPopupEncloseInLIClick(QObject* sender);
    void EditorPopupEncloseInPClick(QObject* sender);
    /// Recorded for Repeat Last, then asks for the element name (the last one entered is offered): OK encloses
    /// the lines in it as entered, anything else shows "Canceled.".
    void EditorPopupEncloseInCustomElementClick(QObject* sender);
    /// Not recorded for Repeat Last.
    void EditorPopupEndInBRClick();
    /// The custom element name entered last in this run.
    std::u16string LastCustomElementName;
    /// The quick tools: runToolOnDocument with the engine tool and kToolReplaceText, then the title refreshed.
    void ToolsLowercaseClick();
    void ToolsUppercaseClick();
    void ToolsStripClick();
    void ToolsTemplateClick();
    void ToolsQuoteClick();
    /// After start-up: the open dialog for one file ("Select File to Convert", starting at the last converted
    /// file); OK makes it the tool input file, keeps the filter index and runs the conversion tool in file mode.
    void ToolsConvertClick();
    void runQuickTool(std::int32_t toolKind);
    /// The items above in the Selection submenu and the Tools menu.
    void buildTextToolItems();

    // ---- date and time insertion (tzolqeform_datetime.cpp) ----
    /// The texts the date and time items insert now, by item; the pictures of the engine's options for the
    /// first four.
    std::u16string dateTimeText(DateTimeItem item, const SystemTime& now);
    /// The clock of the date and time items; empty: the system's local time.
    std::function<SystemTime()> dateTimeClock;
    /// The submenu's opening: each item's caption shows what it would insert now.
    void TagsInsertTimeDateSubmenuPopup();
    /// A date or time item: its text inserted, keeping its case, and recorded for Repeat Last.
    void TagsDateTimeClick(QObject* sender, DateTimeItem item);
    /// Customize: the formats tip, then the engine's options at its tools page.
    void TagsDateTimeSetFormatClick();

    // ---- printing (tzolqeform_printing.cpp) ----
    /// Print (Ctrl+P), after start-up: the view the generic popup opened on when sender is its Print item, else
    /// the focused edit view (none: nothing). The print job is set, the pages prepared, the print dialog run (it
    /// prints when confirmed) and the pages finalised, with ModalDepth one higher meanwhile. A failure shows the
    /// printing error; an Exception other than the missing default printer is raised again after it.
    void FilePrintClick(QObject* sender);
    /// Print Preview, after start-up, for the focused edit view: as Print with the preview dialog in place of the
    /// print dialog, its place restored on show and stored on close.
    void FilePrintPreviewClick();
    /// The print options submenu opens: its three items checked from PrintFlags.
    void FilePrintOptionsSubmenuPopup();
    /// Each toggles its bit of PrintFlags; the next print uses it.
    void FilePrintHiddenTextClick();
    void FilePrintLineNumbersClick();
    void FilePrintSpecialCharsClick();
    /// The printer's page set-up and printer set-up dialogs, after start-up.
    void FilePageSetupClick();
    void FilePrinterSetupClick();
    /// Prepares the printer's title and the print task's options for view (null: nothing). GetPrinter's
    /// exceptions pass.
    void setPrintJob(EditView* view);
    /// The job title for view (printJobTitle): its document's name, a scratch pad, the message or structure view
    /// of the current document, else none.
    std::u16string printTitleOf(const EditView* view) const;
    /// With the option that colours the lines holding messages on, repaints the document editors that show
    /// document (both when it is null).
    void invalidateEditViews(const EditDocument* document);
    /// The preview dialog while it is open (tests reach its pages through it); null otherwise.
    QDialog* printPreviewDialog() const noexcept { return PrintPreviewDialog; }

    // ---- the services the folders below reach the window through (tzolqeform_services.cpp) ----
    /// The link information panel shows while its option is on and a link of the Links list is selected.
    void showLinkInfoPanel();

    // Editing, undo and navigation helpers.
    void cutOrCopy(bool cut);
    bool runClipboardCommand(const std::function<bool()>& attempt);
    void indentActiveView(int direction);
    void genericPopupCommand(void (TZOLQEForm::*command)());
    void editorPopupReload();
    void editorPopupClose();
    void buildEditItems(QMenu& editMenu);
    /// The File menu's printing items (put before before), the print options submenu, the toolbars' print
    /// buttons and the generic popup's Print item.
    void buildPrintItems(QMenu& fileMenu, QAction* before);
    QDialog* PrintPreviewDialog = nullptr;  ///< the preview dialog while it is open
    void reportUndoFailure(std::u16string_view message);
    void swapMajorChangeCopy(bool redo);
    /// Undoes (redoes) the last step in view; a step that replays a batch replacement shows the window busy
    /// (showEditStepBusy).
    void runEditStep(EditView* view, bool redo);
    /// The hourglass from now until the next idle call: a batch's step takes seconds on a large page, and the
    /// views' layout and painting of the changed text, which the events after the step do, as long again.
    void showEditStepBusy();
    /// The hourglass of an undo or redo step while it shows; null otherwise. Ended by the next idle call, when the
    /// events after the step have run and the window answers again.
    std::unique_ptr<WindowControl> EditStepBusy;
    void updateBookmarkItems(QMenu* submenu, bool toggle);
    enum class FoldScope { Document, Here };
    void foldActiveView(FoldScope scope, bool fold, bool topOnly);
    void toggleViewBit(std::uint32_t interfaceclass::*word, std::uint32_t bit);
    void updateViewToggleChecks();
    void buildNavigationItems(QMenu& editMenu);
    void buildSearchItems();
    /// A window item with caption and key, added to owner (when given), whose click runs handler unless the window
    /// is being destroyed.
    QAction* addCommandItem(QWidget* owner, const char* caption, const QKeySequence& key,
                            std::function<void()> handler);
    /// When the window is fully shown: the focused edit view, else (the focus on a results list or any other control)
    /// the current document's editor, ActiveEditView; null otherwise (the Search commands then do nothing).
    EditView* searchTargetView();
    /// Runs the find dialog over view with the window's record.
    int runSearchDialog(EditView* view, bool replace, std::u16string* error);
    /// The results views' event filter (tzolqeform_results.cpp) calls the key handler.
    friend class ResultsViewEvents;
    /// The mouse's back and forward buttons (tzolqeform_clipboard.cpp), the drop window's side of the window
    /// (tzolqeform_dragdrop.cpp) and the Message Window's close guard (tzolqeform_engineoptions.cpp).
    friend class MouseButtonFilter;
    friend class MainWindowDropHost;
    friend class MessageWindowCloseGuard;
    /// The program is closing once the window is being destroyed (mainwindowstate_p.h).
    friend bool programClosing();
    /// A checkable item of menu calling handler; the View menu's checks follow each click (tzolqeform_docks.cpp).
    static QAction* toggleItem(TZOLQEForm& form, QMenu* menu, const char* caption, std::function<void()> handler);
    /// Switches program flag n off (on with enable) after asking; an already switched flag is only reported. Then
    /// offers a check of the document, and the focus goes to the editor (tzolqeform_resultspopup.cpp).
    static void switchProgramFlag(TZOLQEForm& form, int n, bool enable);
    /// Bits of OnceFlags.
    static constexpr std::uint32_t kOnceHistoryLoaded = 0x1;
    static constexpr std::uint32_t kOnceLookedForUltraEdit = 0x4;
    static constexpr std::uint32_t kOnceValidateItemsBuilt = 0x8;
    /// The link text last searched from the links list, for LMDEdit1 and LMDEdit2.
    std::array<std::u16string, 2> LinkInfoTexts;
    /// Bits set once per run (kOnce...).
    std::uint32_t OnceFlags = 0;
    /// The display name of the document whose check runs on the worker thread; empty when none runs.
    std::u16string RunningCheckName;
    /// That document: once it is closed the status line no longer speaks of its check.
    DocumentRef RunningCheckDocument;
    /// Empties the status line when it still shows the running check's "Validating" text.
    void clearCheckStatus();
    /// Stops what runs for document, which is about to close: its check on the worker thread is given up with its
    /// "Validating" text (the worker frees the late result), and its link check (stopLinkCheckOf). Every path that
    /// closes a document calls it just before the document goes.
    void stopDocumentChecks(const fileinfoclass& document);
    /// The link-check part of stopDocumentChecks (LinkCheckRounds::stopFor).
    void stopLinkCheckOf(const fileinfoclass& document);
    /// The rounds checkLinks starts: the last one's page, number and stop.
    LinkCheckRounds LinkRounds;
    /// Shows the running check's Stop and starts its elapsed seconds; endCheckDisplay hides them again.
    void beginCheckDisplay(const fileinfoclass& document);
    void endCheckDisplay();
    /// Checks document on the worker thread with its Stop and elapsed seconds shown (validateDocument's answer). The
    /// window's events go on meanwhile, so document may be closed when it returns.
    int validateWithStop(fileinfoclass& document, std::int32_t type, std::uint32_t jobFlags);
    /// Set by Stop while Validate All runs, so the documents after the stopped one are not checked.
    bool ValidateAllStopped = false;

    // Small state of the tab changes, the title, Reload All, the paste notice and the Main pages.
    /// The title makeWindowTitle made last; it returns this string.
    StrStoreW WindowTitleText;
    /// 1 while Reload All runs.
    std::uint8_t ReloadAllRunning = 0;
    /// How often the paste notice has shown in this run.
    std::int32_t PasteNoticeCount = 0;
    /// The Main page control's index as last reported (the page being left while a change runs); -1 before any.
    std::int32_t LastMainPageIndex = -1;
    /// Item 0: the active view's caret as "line: column" (1-based), empty without a view showing a document;
    /// then the Line results page follows the caret line while it shows.
    void updateCaretPosition();
    /// The first start-up stage: start-up is finished from here on (set first, so it runs once); then the help
    /// items of the menu bar, the documents open at the last exit, the hints, the five-minute timer, no splash.
    void FinishStartup();

    // ---- idle stages, timers, clipboard monitor and window messages (tzolqeform_idle.cpp, _hints.cpp,
    // _timers.cpp, _clipboard.cpp) ----
    /// Idle stage 2: the engine configuration, the Validate menu, the browser's first page, a minimised start.
    void postShowStartup();
    /// Whether document is blank, kept per text revision so an idle call never rescans an unchanged text.
    bool isDocumentBlankCached(const EditDocument* document);
    /// Shows the long-line notice for document when its long-line scan ran in this call and found a line over
    /// the limit, while the notice's tip bit is set.
    void showLongLineNotice(fileinfoclass& document);
    /// Sets the hints of the menu items and toolbar buttons from the hint table; items not built are skipped.
    void setMenuHints();
    /// The menu bar's Dynamic Help and Ask Question items, made once per run.
    void addHelpMenuBarItems();
    /// Help > Startup Tips: the tips window forced and activated, through showTipsWindowHook.
    void HelpStartupTipsClick();
    /// The recent files and folders lists to the registry (15 values each, numbers kept, keys left open).
    void saveRecentLists();
    /// Whether the clipboard holds text: kept by QClipboard::dataChanged.
    bool ClipboardHasText = false;
    /// Keeps ClipboardHasText current and installs the mouse-button filter; called by the constructor.
    void connectClipboardAndMouse();
    /// Entries of the recent files and folders lists.
    static constexpr std::uint32_t kRecentFilesMax = 15;
    /// Makes document the selected one of control (null: the current strip): its editor shown in the strip's
    /// view, its tab visible and current (kSelect... flags), and when the tab changed on the current strip the
    /// status items, title, results window and counts follow it; then the changed-on-disk check, whose 1 is the
    /// result. 0 done, 2 already selected (kSelectIfNotSelected), 3 closing, 4 no tabs, 6 switched off;
    /// negative codes are reported: -2 no document, -3 no strip record, -4 no document array.
    std::int32_t selectTabWork(TabControl* control, fileinfoclass* document, std::uint32_t* inOut,
                               std::uint32_t flags);
    /// The change event of both document strips: selects the strip's new tab as a user's change.
    void TabControlChange(TabControl* control);
    /// A tab the user dragged in control from index from to index to: the document array, the other strip and
    /// the open-documents list take the new order.
    void documentTabMoved(TabControl* control, int from, int to);
    /// Shows document's editor document in the strip's edit view; nothing unless both are given.
    void attachDocumentToView(tabinfoclass* strip, fileinfoclass* document);
    /// The first visible tab among 0 to count-2, else count-1 (0 for none); the last visible among count-1 down
    /// to 1, else 0.
    int firstVisibleTabIndex(const TabControl* control) const;
    int lastVisibleTabIndex(const TabControl* control) const;
    /// First/last document buttons enabled when the strip's tab can move that way (null: the current strip).
    void updateFirstLastTabButtons(TabControl* control);
    /// Next (step 1) or previous (-1) document of the current strip, wrapping around.
    void stepDocument(int step, bool fromBrowserButton);
    /// Puts a placeholder "[Untitled]" document into every strip without a tab. 0; 1 while closing; -1 without
    /// strips; an AddNewFileTab failure as it came.
    std::int32_t UpdateTabControls();
    /// The File menu's pop-up: "Open File Location" only for a current document with a local path.
    void MainFileSubmenuPopup();
    /// The file-type questions of AddNewFileTab for path: 0 go on, 1 refused or declined, 3 handed over.
    std::int32_t checkFileTypeBeforeOpening(AddNewFileTabParmClass& request, const char16_t* path, bool& listFile);
    /// Loads path into document until it succeeds or the user gives up in the error dialog: 0, 5 for "Cancel
    /// Opening &All" (status then holds its text), -6 otherwise; "&Remove from List" removes the recent entry.
    std::int32_t loadWithRetry(fileinfoclass& document, const StrStoreW& path, std::uint32_t openFlags,
                               std::u16string& status);
    /// Fetches the request's address (a new request for request.path when none is given) into a file of its
    /// own in the private temporary folder and opens it through openFromWebDone. -9 when it cannot be fetched.
    std::int32_t openWebDocument(AddNewFileTabParmClass& request, std::unique_ptr<fileinfoextraclass> webRequest);
    /// Saves every document of strip with (flags & kSaveAllOneEncoding) | kSaveSkipUnmodified |
    /// kSaveSkipReadOnly: 0 all handled, 1 one cancelled, -3 one failed, -4 closing, -1 no record, -2 no array.
    std::int32_t saveAllTabFiles(TabControl* strip, std::uint32_t flags);
    /// The edit views' focus handler: the entered view becomes ActiveEditView and its strip's tab current.
    void EditEnter(QWidget* control);

    // ---- recent files and folders (tzolqeform_recent.cpp) ----
    /// Removes path from the recent files list and rebuilds the menu.
    void removeRecentFile(const char16_t* path);
    /// Reads both lists from the registry (kRecentFilesMax entries each; empty or unreadable values are
    /// skipped) and builds the recent files menu.
    void loadRecentLists();
    /// Rebuilds the recent files items of the File menu and the Open button's menu from list, with the clear
    /// item after a separator when one entry or more shows. 1, 0 without menus.
    int buildRecentFilesMenu(const StringArrayStoreW& list);
    /// Deletes every item of submenu, from the last; the folder each item names goes with it.
    void clearFolderMenuItems(QMenu* submenu);

    // ---- open commands and dropped files (tzolqeform_open.cpp) ----
    /// File > Open, Open with Encoding and the toolbar's Open: openFileDialog with no folder, no name, code page
    /// -1 and no flags.
    void FileOpenClick(QObject* sender);
    /// The completion of the main window's fetches (registered with setOpenFromWebDone): a fetch of
    /// AddNewFileTab hands its record (tabParameters) along; both go to openFromWebDone. Without a main window
    /// the local files are deleted and the request freed.
    static void webFetchDone(std::unique_ptr<fileinfoextraclass> request);

    // ---- the results popup and its message options (tzolqeform_resultspopup.cpp) ----
    /// The fixed items of the results popup, the opening handlers of it and of its submenus, and the popup
    /// on the results lists' and trees' right click. Once, before "&Other Options" is added.
    void buildResultsPopup();
    /// Opens ResultsPopupMenu for a right click at at (view coordinates) in view.
    void showResultsPopup(QAbstractItemView* view, const QPoint& at);
    /// Adds, at the top of "&Message Options", the Enable or Disable item of program flag n (nothing for n <= 0)
    /// with its "What Does this Flag do?" subitem.
    void addProgramFlagItem(int n);
    /// Removes separators from menu as flags say (kRemoveTopSeparators: those at the top, up to the first item
    /// that is no separator).
    static void removeLeadingSeparators(QMenu* menu, std::uint32_t flags);
    /// The flag items' commands: the sender's data() is the flag number. Each asks first (an already switched
    /// flag only says so), then offers to check the document again; the focus goes to the editor.
    void disableProgramFlag(QObject* sender);
    void enableProgramFlag(QObject* sender);
    /// "What Does this Flag do?": the engine's explanation of the flag in the sender's data(); nothing for null.
    void explainProgramFlag(QObject* sender);
    /// The five Change items: sets the type override of the message ID in the sender's data().
    void ResultsPopupChangeToErrorClick(QObject* sender);
    /// The Disable items: messages with the ID (or exact text) of the message in the sender's data() are
    /// disabled, or enabled again when they are disabled. Nothing when that message is gone.
    void ResultsPopupDisableMessageUsingIDClick(QObject* sender);
    void ResultsPopupDisableMessageUsingExactMatchClick(QObject* sender);
    /// The engine's options window at its Flags page (Styles page from the Styles tab) or Message ID page.
    void ResultsPopupFlagOptionsClick();
    void ResultsPopupMessageIDOptionsClick();
    /// The engine's quick help on message options.
    void ResultsPopupQuickHelpClick();
    /// "&Other Options" shows the states of its options.
    void ResultsPopupOptionsPopup();

    // ---- validate commands (tzolqeform_validate.cpp) ----
    /// Counts the checks of this run and shows the beginner-mode tip at the third.
    void noteBeginnerMode();
    /// Checks every open document in tab order (the current one through ValidateIt), selects the document that
    /// was current at the start again, and shows the summary of the counts when the option asks for it.
    void ValidateAll(QObject* sender, std::uint32_t flags);
    /// Flips the option that shows the Validate All summary.
    void toggleValidateAllMessage();
    /// A validation-type item's command (after start-up): checks the current document with the type; "Full" in
    /// beginner mode first notes once a run that beginner mode is on, and the link-check type (-2) also starts
    /// the link check on the Links tab.
    void validateTypeItemClick(std::int32_t type);
    /// The tab strip that holds document (the current strip when none does).
    TabControl* tabControlOf(const fileinfoclass* document) const;
    /// The toolbar's Validate menu, made on first use.
    QMenu* validateMenu();
    /// Appends an item of the Validate menu to menu (owned by the main toolbar) and to the window's shortcuts.
    QAction* addValidateItem(QMenu& menu, const QString& caption, const QKeySequence& shortcut, const QString& hint);
    /// Sets the scratch-pad run flag; with the editor option, sets the pads up and loads their files; in any
    /// case gives both pads the longest line to parse.
    void loadScratchPads();
    /// The focus to ActiveEditView, unless the program closes or the window is minimised.
    void focusEditorUnlessMinimised();
    /// The close button of a results tab: hides the results window while it shows; the tab stays.
    void ResultsPageControlClose();
    /// Ctrl+C in a results list or tree copies the selected message as text; true when the key was used.
    bool ResultsViewKeyPress(QAbstractItemView* view, const QKeyEvent& key);
    /// Copies the current document's selected message (its last jumped-to one) to the clipboard as text.
    void copySelectedMessage();
    /// The message lists' events and the results tabs' close buttons.
    void connectResultsWindowEvents();
    /// The Main tab shows the prompt to check the document in its list's place.
    void showMessagesPrompt();
    /// Visits of the Links tab in this run (the window lives for the run).
    int LinksTabVisits = 0;
    /// Appends a row for document; fileinfoclass::kOpenedListSort sorts the list.
    void addOpenedListItem(fileinfoclass* document, std::uint32_t flags);
    /// Sets the icon of row from document's file (or a text file's for a document without one).
    void setOpenedListIcon(fileinfoclass* document, int row);

    // ---- link check and the Links list (tzolqeform_links.cpp) ----
    /// Check Links: with changed link options every document's links are handed over again; then checkLinks.
    void LinksPlayBtnClick();
    /// A row of LinksListView became current: the link information panel, the comment in the message window
    /// and the link summary in the status bar.
    void LinksListViewSelectItem(int row);
    /// The Links toolbar, the results popup's Links submenu and the link information panel's popup.
    void buildLinkItems();

    // ---- reload and the changed-on-disk check (tzolqeform_reload.cpp) ----
    /// After start-up has finished: selects and reloads every open document that can be reloaded, in array
    /// order, until one is cancelled, goes back to the current document and reports the count in the status bar.
    /// ReloadAllRunning is set meanwhile.
    void reloadAllDocuments(QObject* sender, std::uint32_t flags);
    /// The application's activation: FormActivate when the main window is the active one.
    void ApplicationActivate();

    // ---- window layout and view toggles (tzolqeform_settings.cpp) ----
    /// The second document pane shows with split view (Flags40 0x8000), stacked under the first (Qt::Vertical)
    /// with Flags40 0x400000, else beside it; hiding it gives LMDEdit1 the focus.
    void updateSplitView();
    /// The Document Structure and Open Documents panels follow Flags3 0x2000000 and 0x8000000; one that appears
    /// is made at least 100 pixels (at 96 dpi) wide and high and the results views are refreshed.
    void updateStructurePanel();
    void updateOpenDocumentsPanel();
    /// Beginner mode hides and disables the Web Browser items (switching the browser off); else they show.
    void updateWebBrowserItems();
    /// The Web Browser item and button are checked while the browser shows (only while its page shows when it is
    /// docked on the Browser or Preview page).
    void updateWebBrowserButtons();
    /// The View menu's results, full-screen, split and highlighting toggles and the external viewer (after
    /// start-up has finished where they must wait for it); each flips its setting and applies the settings.
    void ViewFullScreenClick();
    void ViewSplitViewClick();
    void ViewHorzSplitBtnClick();
    void OptionsSyntaxHighlightingClick();
    /// The Wrap button and the Word Wrap item (after start-up): flip word wrap (Flags40 0x2) and rewrap both edit
    /// views, at the right margin when Flags40 0x200000 says so.
    void OptionsWordWrapClick();
    /// The edit view settings from the interface words and the editor configuration (right margin).
    EditViewSettings editViewSettings() const;

    // ---- closing documents (tzolqeform_close.cpp) ----
    /// Closes every tab of strip from the last with "Save &All" offered (kCloseAllTabs... flags): 0 all handled,
    /// 1 cancelled, -3 a close failed, 2 closing; -1 no strip record, -2 no document array.
    std::int32_t CloseAllTabFiles(TabControl* strip, std::uint32_t flags);

    // ---- new documents and templates (tzolqeform_templates.cpp) ----
    /// The File menu's New, Reload and Close items (New and New from Template first, the others at its end),
    /// and the application's activation handler.
    void buildDocumentItems(QMenu& fileMenu);
    /// One item per name of kind (kTemplate...), a name ending in "-" as a separator; a separator follows a
    /// list that was not empty.
    void addTemplateMenuItems(QMenu* submenu, const std::vector<std::u16string>& names, int kind);
    /// The destructor's first steps: timers stopped, views detached from their documents and callbacks, and
    /// the strips, page controls, lists and trees silenced.
    void quietenForTeardown();
    void configureSpellChecker();

    // ---- spell check ----
    /// Makes checker the window's and the engine's spell checker and listens to its configuration changes.
    void useSpellChecker(std::shared_ptr<SpellChecker> checker);
    /// Mode bits of KXSpellCheckInForm.
    static constexpr std::uint32_t kSpellOneEditor = 0x1;
    static constexpr std::uint32_t kSpellAllDocuments = 0x2;
    static constexpr std::uint32_t kSpellNoEndMessage = 0x4;
    static constexpr std::uint32_t kSpellSelection = 0x8;
    /// Results of KXSpellCheckInForm.
    static constexpr int kSpellDone = 0;
    static constexpr int kSpellClosing = 2;
    static constexpr int kSpellNoStrip = -3;
    static constexpr int kSpellNoEditor = -4;
    /// Flags of getSpellTargetView and canSpellCheckView.
    static constexpr std::uint32_t kSpellFocusedView = 0x1;  ///< the focused view may stand in; test the state
    static constexpr std::uint32_t kSpellChosenView = 0x2;   ///< canSpellCheckView: the view getSpellTargetView picks
    /// State bits of canSpellCheckView.
    static constexpr std::uint32_t kSpellStateBlank = 0x1;
    static constexpr std::uint32_t kSpellStateReadOnly = 0x2;
    /// Milliseconds live spelling waits after the last edit or scroll.
    static constexpr int kLiveSpellingDelay = 250;
    /// Spell checks by mode (kSpell... bits): every document of the current strip, one editor, or its
    /// selection; modally, with the spelling dialog. The two-leading-capitals option is off for the call.
    int KXSpellCheckInForm(QObject* sender, std::uint32_t mode);
    /// With kSpellFocusedView: the focused edit view when it is another than ActiveEditView and writable (a
    /// scratch pad, the message view), else ActiveEditView. Without it null.
    EditView* getSpellTargetView(std::uint32_t flags);
    /// Whether view (with kSpellChosenView: getSpellTargetView's) can be checked; state gets kSpellState... bits.
    /// With kSpellFocusedView true only for a view with a document and no state bit.
    bool canSpellCheckView(EditView* view, std::uint32_t flags, std::uint32_t* state = nullptr);
    void ToolsSpellCheckClick();
    void ToolsSpellCheckAllClick();
    void EditorPopupSpellCheckClick();
    /// The spelling options through the engine (its 31000 reaches the checker's set-up dialog); Flags3 0x80 and
    /// the checker's live-spelling option are kept equal around it.
    void OptionsSpellCheckerClick();
    void OptionsLiveSpellClick();
    /// A check ended: the configuration and the user's words are stored.
    void AddictSpellCompleteCheck();
    /// The check's language strings: the end-of-check text says whether the check was cancelled.
    void spellCheckGetString(int id, bool cancelled, std::u16string& text);
    /// Ends the running check (if any) at its next word, as a cancel does.
    void stopSpellCheck();
    bool spellCheckRunning() const noexcept { return SpellCheck.RunningSpellCheck != nullptr; }
    /// The checker announced a new configuration: live spelling and the menus follow it.
    void spellingConfigurationChanged();
    /// The live-spelling timer: the squiggles of the visible lines of ActiveEditView.
    void refreshLiveSpelling();
    /// Restarts the live-spelling timer when the active view's text or scroll position changed since the last
    /// refresh (called when idle).
    void scheduleLiveSpelling();
    void buildSpellItems();
    int spellCheckAllDocuments(QObject* sender, std::uint32_t mode);
    bool liveSpellingOn() const;
    /// The running spell check and live spelling (tzolqeform_spell.cpp).
    struct SpellCheckState {
        /// The running check, borrowed for stopSpellCheck; null when none runs.
        SpellCheckSession* RunningSpellCheck = nullptr;
        bool SpellCheckCancelled = false;
        std::unique_ptr<LiveSpelling> LiveSpeller;
        /// What the last live-spelling refresh saw: the view, its document, the text revision, the first line.
        struct LiveSpellingView {
            const EditView* view = nullptr;
            const EditDocument* document = nullptr;
            std::uint64_t revision = 0;
            std::int32_t firstLine = -1;
            std::int32_t lastLine = -1;
            bool operator==(const LiveSpellingView&) const = default;
        } LiveSpellingSeen;
        /// Where the markup stood (a SpellTextScanner::State) at the start of a line the last refresh checked, for
        /// that document and text revision: scrolling on from there reads only the lines in between again.
        struct LiveSpellingStart {
            const EditDocument* document = nullptr;
            std::uint64_t revision = 0;
            std::int32_t line = -1;
            int state = 0;
        } LiveSpellingStartSeen;
    } SpellCheck;
    bool lineColoursWanted() const;
    /// The editor options' bits of prgconfigclass::kFlags40LineColourOptions (0 without an editor configuration).
    static std::uint32_t lineColourOptions();
    void colourMessageLines(EditView& view, EditDocument& document);
    std::uint64_t statusTickCount() const;
    std::int32_t statusDayNumber() const;
    /// Keeps text as the last update notification (kStatusUpdatePopup: after the dialog, when it is new or
    /// older than 20 days); returns options without kStatusBeep when the dialog sounded it.
    std::uint32_t noteUpdateNotification(const char16_t* text, std::uint32_t options);
    /// The results page that sheet is; None for another widget or null.
    ResultsPage resultsPageOf(const QWidget* sheet) const;
    /// The sheet of page; null for None or a missing sheet.
    QWidget* resultsSheet(ResultsPage page) const;
    void buildMenusAndToolbars();
    /// The open items of the File menu, the toolbar's Open button and the editor popup's Open File.
    void buildOpenItems(QMenu& fileMenu);
    /// The two recent folder submenus: the open one in the File menu and first in the Open button's menu.
    void buildRecentFolderMenus(QMenu& fileMenu);
    /// The Open button's drop-down, the editor popup's Open File, and the document editors handing dropped
    /// files to onDropFiles (dropped text stays theirs).
    void connectOpenCommands();
    /// Save with Encoding in the File menu, the Save and Save All buttons of the File toolbar, the editor popup's
    /// Save and the open-documents list's Save.
    void buildSaveItems();
    /// The View menu's toggles, the view toggle buttons, and the Tags and Drag and Drop menus.
    void buildViewItems();
    /// The Tags menu with its submenus and keys, the editor popup's Insert submenu, and Shift+F4.
    void buildTagsMenu();
    /// The Insert Time/Date submenu of the Tags menu.
    void buildDateTimeMenu();
    void buildStatusBar();
    /// The running check's Stop (a status-bar button and Escape) and its elapsed-seconds timer
    /// (tzolqeform_validate.cpp).
    void buildCheckStop();
    void buildEditorArea();
    void buildResultsWindow();
    void buildDockablePanels();
    /// The shell items of the View menu, the lists' pop-up menu and the panes' handlers.
    void buildShellItems();
    /// The panes, their boxes, trees and lists call nothing of the window any more (teardown).
    void quietenShellPanes();
    void createShellPane(QPointer<ShellTree>& treeSlot, QPointer<ShellList>& listSlot, int pane,
                         const char16_t* paneName, const StrStoreW& folder);
    /// The shell panes' trees and lists (tzolqeform_shellpanes.cpp).
    struct ShellPaneState {
        QPointer<ShellTree> ShellTree1;
        QPointer<ShellTree> ShellTree2;
        QPointer<ShellList> ShellList1;
        QPointer<ShellList> ShellList2;
        bool ShellFileFiltersLoaded = false;  ///< the filter boxes were filled in this run
    } ShellPanes;
    void buildTimersAndImages();
    void buildDocumentStrips();
    /// Column clicks of the Main, Errors, Warnings, Links, element-count and open-documents lists sort them.
    void connectSortColumnClicks();
    /// The results lists, page control and trees take the window's image lists.
    void setupResultsImageLists();
    void installEditViewHooks();
    void constructFromSettings();
    bool loadEngine();
    /// Closes the placeholder document of a strip that now holds two tabs, unless it was edited (its flag is
    /// then dropped). openFlags: the opening request's flags.
    void closeUntouchedPlaceholder(TabControl* control, std::uint32_t openFlags);
    /// After a check: leaves the Styles, Accessibility or Grouped page for Main when it has nothing to show.
    void keepResultsPageWithMessages(fileinfoclass& document);
    /// Asks whether to save document before it closes, with "Save &All" and Cancel as closeFlags offer them
    /// (kCloseTabOfferSaveAll, kCloseTabOfferCancel) and the changed-on-disk warning; returns the answer
    /// (kSaveAnswer, kDontSaveAnswer, kSaveAllAnswer, else cancelled).
    int askSaveChanges(fileinfoclass& document, std::uint32_t closeFlags, bool changedOnDisk);
    /// The name question of saveFileTab (Save As, Save Copy/Backup) and the write under the chosen name.
    std::int32_t saveAsName(TabControl* strip, fileinfoclass& document, const char16_t* folder,
                            std::uint32_t flags);
    /// Selecting a message in a results list or tree jumps to it.
    void connectMessageSelection();
    /// Makes sheet the active results tab (its change event refreshes the results window).
    void showResultsTab(QWidget* sheet);
    /// Refreshes the results window for document (updateResultsWindow with flags), first building the structure
    /// text of a checked document's result, once per result, for the structure views to show.
    void updateResultsOf(fileinfoclass& document, std::uint32_t flags);
    void nextMessageInList(ReportListView* list, std::uint32_t flags);
    void nextMessageInTree(HtmlTreeView* tree, std::uint32_t flags);
    void previousMessageInList(ReportListView* list);
    void previousMessageInTree(HtmlTreeView* tree);
    /// The list of a list tab (Main, Errors, Warnings), the tree of a tree tab (Grouped, Styles,
    /// Accessibility); null for the other tabs.
    ReportListView* messageListOf(const QWidget* sheet) const;
    HtmlTreeView* messageTreeOf(const QWidget* sheet) const;
    /// The next (or previous) visible results tab, wrapping around.
    void cycleResultsPage(bool forward);
    /// The View menu's results items and the results popup's Other Options.
    void buildResultsNavigationItems();
};

/// Whether character occurs in text before its terminating zero; false for null text.
bool containsWChar(const char16_t* text, char16_t character);

/// The main window; null before it is created and after it is destroyed. The folders below mainwindow/ reach it
/// through mainWindowServices() instead.
extern TZOLQEForm* ZOLQEForm;
