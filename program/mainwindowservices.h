// mainwindowservices.h - MainWindowServices, the calls through which the folders below the main window reach it:
// its status bar and message dialogs, the current document and the document tabs, the open-documents list, the
// commands the command queue runs there, and the results window (ResultsWindowServices).
//
// The main window (TZOLQEForm) implements it and registers itself here from its constructor to its destructor;
// its controls stay private to mainwindow/. Main thread only, but for mainWindowServices() itself, which any
// thread may read (to post a call to the main thread).
#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>

class AddNewFileTabParmClass;
class EditDocument;
class EditView;
class KXTDInfo;
class QFileDialog;
class QFont;
class QObject;
class QWidget;
class ReportListView;
class ResultsWindowServices;
class ShellList;
class ShellTree;
class TabControl;
class fileinfoclass;
class fileinfoextraclass;
class msginfoclass;

class MainWindowServices {
public:
    /// Request bits of the window's menu refresh (updateMenus; the edit layer sends them through its
    /// refreshMenus hook), in the order their steps run (kMenusAll stands for kMenusAllMask).
    static constexpr std::uint32_t kMenusAll = 0x1;
    static constexpr std::uint32_t kMenusValidate = 0x20;
    static constexpr std::uint32_t kMenusNewDocument = 0x2000;
    static constexpr std::uint32_t kMenusOpenDocumentsCaption = 0x10;
    static constexpr std::uint32_t kMenusWrapRuler = 0x2;
    static constexpr std::uint32_t kMenusDocumentOptions = 0x4;
    static constexpr std::uint32_t kMenusEditorFont = 0x8;
    static constexpr std::uint32_t kMenusEditorFontAllViews = 0x4000;  ///< modifies kMenusEditorFont: mode 3
    static constexpr std::uint32_t kMenusLineColours = 0x80;
    static constexpr std::uint32_t kMenusBrowserPane = 0x100;
    static constexpr std::uint32_t kMenusWindowPlacement = 0x800;
    static constexpr std::uint32_t kMenusToolbarIcons = 0x8000;  ///< the toolbars' image size (large icons)
    static constexpr std::uint32_t kMenusResultsTabs = 0x10000;
    static constexpr std::uint32_t kMenusBoldItalicKeys = 0x40000;
    static constexpr std::uint32_t kMenusOptionalMenus = 0x80000;
    static constexpr std::uint32_t kMenusDocumentTabs = 0x100000;
    static constexpr std::uint32_t kMenusResultsFont = 0x200000;
    static constexpr std::uint32_t kMenusToolbarLock = 0x400000;
    static constexpr std::uint32_t kMenusLinksColumns = 0x800000;
    static constexpr std::uint32_t kMenusLiveSpelling = 0x1000000;
    static constexpr std::uint32_t kMenusRepaintEditors = 0x4000000;
    static constexpr std::uint32_t kMenusToolbarsUnlocked = 0x8000000;  ///< modifies kMenusToolbarLock: no lock
    static constexpr std::uint32_t kMenusClipboard = 0x10000000;

    /// Kind bits of showMessageDialog.
    static constexpr std::uint32_t kMessageError = 0x1;
    static constexpr std::uint32_t kMessageInformation = 0x2;
    static constexpr std::uint32_t kMessageQuestion = 0x4;
    static constexpr std::uint32_t kMessageWarning = 0x8;
    static constexpr std::uint32_t kMessageNoStatus = 0x100;
    static constexpr std::uint32_t kMessageNoDialog = 0x200;
    static constexpr std::uint32_t kMessageReturnButton = 0x400;

    /// Options of showStatusMessage.
    static constexpr std::uint32_t kStatusReset = 0x1;
    static constexpr std::uint32_t kStatusError = 0x2;        ///< red
    static constexpr std::uint32_t kStatusResult = 0x4;       ///< green
    static constexpr std::uint32_t kStatusNotice = 0x8;       ///< navy
    static constexpr std::uint32_t kStatusBeep = 0x10;
    static constexpr std::uint32_t kStatusRemoveTags = 0x20;  ///< the text's markup is dropped
    static constexpr std::uint32_t kStatusUpdateNotice = 0x40;  ///< kept as the last update notification
    static constexpr std::uint32_t kStatusUpdatePopup = 0x80;   ///< with 0x40: also a pop-up, once in 20 days
    static constexpr std::uint32_t kStatusCaption = 0x100;    ///< the window title shows the text too

    /// Bits of checkFileTimeChange.
    static constexpr std::uint32_t kFileTimeOfferReloadAll = 0x4;
    static constexpr std::uint32_t kFileTimeOfferReloadAllNoPrompts = 0x20;
    static constexpr std::uint32_t kFileTimeEveryDocument = 0x40;  ///< with the option on; with Cancel offered

    /// Bits of showNoticeByCode.
    static constexpr std::uint32_t kNoticeNoMessages = 0x1;
    static constexpr std::uint32_t kNoticeNotImplemented = 0x2;
    static constexpr std::uint32_t kNoticeTidyMissing = 0x10;

    /// Bits of documentModifiedChange's changes.
    static constexpr std::uint32_t kChangeModifiedState = 0x1;

    /// Bit of startOpenFromWeb: fetch a copy; the caller keeps request.
    static constexpr std::uint32_t kWebFetchCopy = 0x2;

    /// Bits of NextResultMessage.
    static constexpr std::uint32_t kNextFromCommand = 0x1;
    static constexpr std::uint32_t kNextErrorsAndWarnings = 0x2;  ///< stop only at errors and warnings
    static constexpr std::uint32_t kNextMainTab = 0x4;            ///< move to the tab first when visible
    static constexpr std::uint32_t kNextGroupedTab = 0x8;
    static constexpr std::uint32_t kNextStylesTab = 0x10;
    static constexpr std::uint32_t kNextAccessibilityTab = 0x20;
    static constexpr std::uint32_t kNextKeepFocus = 0x40;
    /// Bits of jumpToSelectedMessage.
    static constexpr std::uint32_t kJumpGroupedTree = 0x1;
    static constexpr std::uint32_t kJumpActiveTab = 0x2;
    static constexpr std::uint32_t kJumpStylesTree = 0x4;
    static constexpr std::uint32_t kJumpNoCaretMove = 0x8;
    static constexpr std::uint32_t kJumpLookForSelected = 0x10;  ///< no message given: take the selected one
    static constexpr std::uint32_t kJumpAccessibilityTree = 0x20;
    static constexpr std::uint32_t kJumpLineListWins = 0x40;

    /// The main window itself: the owner of dialogs and of the engine's windows.
    virtual QWidget* widget() = 0;
    /// The results window's part of the services; never null.
    virtual ResultsWindowServices* resultsWindow() = 0;

    // ---- status bar and messages ----
    /// Shows a message dialog (kind bits kMessage...) and, unless kMessageNoStatus, the text in the status bar;
    /// returns the answer of a question, or with kMessageReturnButton, else 0.
    virtual int showMessageDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t kind,
                                  const char16_t* instruction, KXTDInfo* info) = 0;
    /// Shows the notices the bits name (kNotice...).
    virtual void showNoticeByCode(std::uint32_t bits) = 0;
    /// Shows a status text (null: none); options kStatus... and the colour bits. Returns 1 when shown (or
    /// cleared, or there was nothing to show), 2 when a coloured text shown less than 2 seconds ago kept it out.
    virtual int showStatusMessage(const char16_t* text, std::uint32_t options) = 0;
    /// The status bar's text item, over which the hourglass shows while a job runs; null when none.
    virtual QWidget* statusTextItem() = 0;
    /// Writes the current document's result counts (or its link summary) to the status bar.
    virtual void showResultCounts() = 0;
    /// The results window's font (its page control's), which the results views take one point larger.
    virtual QFont resultsFont() const = 0;

    // ---- documents and tabs ----
    /// The document of the current tab of the current tab strip; null when none.
    virtual fileinfoclass* getCurrentFileInfo() const = 0;
    /// The tab strip that holds the active edit view; the main strip when none is active.
    virtual TabControl* getCurrentTabControl() const = 0;
    /// The edit view every editing, search and validation command acts on; null when none.
    virtual EditView* activeEditView() const = 0;
    /// Makes document the selected one of control (null: the current strip) with the tab-selection flags;
    /// inOut (optional) is shared with the changed-on-disk check. 0 done, 1 changed on disk, 2 already
    /// selected, 3 closing, 4 no tabs, 5 another selection runs, 6 tab switching is off; negative: failures.
    virtual std::int32_t selectTab(TabControl* control, fileinfoclass* document, std::uint32_t* inOut,
                                   std::uint32_t flags) = 0;
    /// selectTab for the tab at index (past the end: the last; negative: the current one) of control.
    virtual std::int32_t selectTabWithIndex(TabControl* control, int index, std::uint32_t* inOut,
                                            std::uint32_t flags) = 0;
    /// While 0, selectTab and selectTabWithIndex return at once (a strip deleting tabs switches it off).
    virtual std::uint8_t tabSwitchingEnabled() const = 0;
    virtual void setTabSwitchingEnabled(std::uint8_t enabled) = 0;
    /// While 0, selecting a tab leaves the focus where it is.
    virtual std::uint8_t focusEditorOnTabChange() const = 0;
    virtual void setFocusEditorOnTabChange(std::uint8_t focus) = 0;
    /// Whether the main page control shows the editors (alone or beside a preview); false without it.
    virtual bool editorPageShown() const = 0;
    /// Unless editorPageShown, goes back to the editor page last shown (the editors when none was).
    virtual void showEditorPage() = 0;
    /// The editor document the document views start on, whose schemes new documents copy; null when none.
    virtual EditDocument* masterEditDocument() = 0;
    /// Hands an editor document over for deletion at the next idle call (null: nothing); the window owns it.
    virtual void retireEditDocument(EditDocument* document) = 0;
    /// The change handler of every document's editor document (changes kChange...).
    virtual void documentModifiedChange(EditDocument* document, std::uint32_t changes) = 0;

    // ---- the open-documents list ----
    /// The open-documents rows of document: bit 1 adds one, 2 removes every one, 4 refreshes them, 8 sorts.
    virtual void updateOpenedListRows(fileinfoclass* document, std::uint32_t flags) = 0;
    /// Rows of oldDocument get newDocument; bit 1 also refreshes them.
    virtual void replaceOpenedListDocument(fileinfoclass* oldDocument, fileinfoclass* newDocument,
                                           std::uint32_t flags) = 0;
    /// The open-documents list, which the document model sorts; null when none.
    virtual ReportListView* openedList() = 0;

    // ---- modal windows ----
    /// Raises (1) or lowers (-1) the count of open modal windows (printing, the engine's options window), while
    /// which the browser preview does not refresh itself.
    virtual void addOpenModalWindows(int change) = 0;

    // ---- what the command queue runs in the window ----
    /// Opens the document a request describes into a new tab, or selects it when it is open already; 0 done,
    /// else the codes of TZOLQEForm::AddNewFileTab.
    virtual std::int32_t AddNewFileTab(AddNewFileTabParmClass& request) = 0;
    /// Fetches request (owned from here unless kWebFetchCopy) into a new file of its own in the private temporary
    /// folder, named after fileName ("name.ext" becomes "name-XXXXXX.ext"), to open as a new document when the
    /// fetch ends. -1 no request, -2 the fetch could not be made (the request is freed), else 0.
    virtual std::int32_t startOpenFromWeb(fileinfoextraclass* request, const char16_t* fileName,
                                          std::uint32_t flags) = 0;
    /// The window's open dialog, shared with the other windows (made on first use). A caller that changes its
    /// mode or options gives them back afterwards.
    virtual QFileDialog* sharedOpenDialog() = 0;
    /// The engine's configuration editor over the main window.
    virtual void OptionsHTMLConfigurationEditorClick(QObject* sender) = 0;
    /// The editor options dialog at its first page.
    virtual void OptionsEditorOptionsClick(QObject* sender) = 0;
    /// The about box, owned by the window of sender's item (getHelpOwnerWindow); its update-check answer runs the
    /// update check.
    virtual void HelpAboutZOLClick(QObject* sender) = 0;
    /// The editor options dialog at page (1: File Types).
    virtual void showEditorOptions(QObject* sender, int page) = 0;
    /// A mouse press on a document tab strip: the middle button closes the document of the tab at index (-1:
    /// beside the tabs, nothing).
    virtual void RzTabControl1MouseDown(TabControl* sender, Qt::MouseButton button, int index) = 0;
    /// Checks the open documents for changes on disk; 0 when there was nothing to do.
    virtual std::int32_t checkFileTimeChange(std::uint32_t flags, std::uint32_t* inOut) = 0;
    /// Starts the full update check (flags 0, 0x40, 0x43, 0x60).
    virtual void StartUpdateCheck(QObject* sender, std::uint32_t flags) = 0;
    /// Maximises the docked browser panel within its dock.
    virtual void maximizeWebBrowserPanel() = 0;
    /// Deletes the browser control (the exit sequence, before the window goes).
    virtual void deleteWebBrowser() = 0;
    /// Enables Check Links or Stop Checking Links from the current document and the running link checks.
    virtual void updateLinkCheckItems() = 0;
    /// Whether a "-LinkCheckMessage" notice shows its text: not for a round stopped because the document it
    /// checked was closed, nor for a round other than the last one started. roundEnds: the notice ends the round
    /// (101); round: the round's number the notice carries, 0 when it carries none (taken as the last round's).
    virtual bool linkCheckNoticeWanted(bool roundEnds, std::int32_t round) = 0;
    /// The Options menu's check marks from the settings and the engine; the batch wizard window's Offline Mode
    /// item too. The batch wizard window's Options menu runs it when it opens.
    virtual void OptionsPopup() = 0;
    /// Flips the engine's offline mode, shared by the main window and the batch wizard window.
    virtual void OptionsOfflineModeClick() = 0;

    // ---- moving between messages ----
    /// Selects the next message of the active results tab (flags kNext...) and jumps to it.
    virtual void NextResultMessage(QObject* sender, std::uint32_t flags) = 0;
    /// Shows message (flags kJump...); nothing for null.
    virtual void jumpToSelectedMessage(msginfoclass* message, std::uint32_t flags) = 0;
    /// A document's messages are freed (a new check, or the results dropped): the window lets go of any it
    /// remembers.
    virtual void messagesReplaced() = 0;

    // ---- shell panes ----
    /// Gives a shell list the window's double-click opening and its pop-up menu; nothing for null.
    virtual void attachShellListEvents(ShellList* list) = 0;
    /// Gives a shell tree the window's change handler; nothing for null.
    virtual void attachShellTreeEvents(ShellTree* tree) = 0;

protected:
    MainWindowServices() = default;
    ~MainWindowServices() = default;
    MainWindowServices(const MainWindowServices&) = delete;
    MainWindowServices& operator=(const MainWindowServices&) = delete;
};

/// The main window; null before it is built and after it is destroyed.
MainWindowServices* mainWindowServices() noexcept;
/// The main window's constructor registers it, its destructor clears it (null).
void setMainWindowServices(MainWindowServices* window) noexcept;
/// The main window as a widget (the owner of dialogs); null without one.
QWidget* mainWindowWidget() noexcept;
/// The results window of the main window; null without one.
ResultsWindowServices* resultsWindowServices() noexcept;

/// Raises the main window's count of open modal windows (addOpenModalWindows) for a scope and lowers it again on
/// every way out, exceptions included. Nothing without a main window.
class ModalCountGuard {
public:
    ModalCountGuard() : window_(mainWindowServices()) {
        if (window_) window_->addOpenModalWindows(1);
    }
    ~ModalCountGuard() {
        // The main window outlives every modal call made from it; the check only keeps a late exit safe.
        if (window_ && window_ == mainWindowServices()) window_->addOpenModalWindows(-1);
    }
    ModalCountGuard(const ModalCountGuard&) = delete;
    ModalCountGuard& operator=(const ModalCountGuard&) = delete;

private:
    MainWindowServices* window_;
};
