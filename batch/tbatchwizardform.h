// tbatchwizardform.h - TBatchWizardForm, the batch wizard window: the target list, its option pages, the
// progress of a run, and the commands over them.
//
// While a job runs, commands for the main thread's queue are parked in the wizard's own queue and handed back
// when processing ends. The job's thread adds to that queue too, so it is guarded by commandQueueLock; the
// running job, the state word and the processing word are atomic because the job's threads read and write them.
// Everything else lives on the main thread; the job's calls that touch rows arrive through the synchronise call.
#pragma once

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batchjobhost.h"
#include "batch/batchwiztargetclass.h"
#include "batch/targetlistview.h"
#include "core/strstorew.h"
#include "platform/ui/zoltimer.h"
#include "program/batchwindowservices.h"
#include "support/stringarraystorew.h"

class HandOverGate;
class BatchJobClock;
class BatchWizardJobClass;
class EditDocument;
class EditView;
class fileinfoclass;
class QAction;
class QLineEdit;
class QMimeData;
class ReportListView;
class TargetListRows;

/// The batch wizard's window: its target list, the job's progress and its menus.
class TBatchWizardForm : public QMainWindow,
                         public BatchWindowServices,
                         public TargetListView,
                         public BatchJobHost {
    Q_OBJECT

public:
    /// Bits of state (the window's running word) beside BatchJobHost's kStateBusy and kStateAutoScroll.
    static constexpr std::uint32_t kStateReopening = 0x04;         ///< the list of the last exit is being reopened
    static constexpr std::uint32_t kStateNoAutoAddTargets = 0x20;  ///< no Add Target chooser by itself

    /// Pages, in order.
    static constexpr int kPageTargetList = 0;
    static constexpr int kPageTargetListOptions = 1;
    static constexpr int kPageExclusions = 2;
    static constexpr int kPageAdvanced = 3;
    static constexpr int kPageBatchProgress = 4;

    /// The registry key (from the root, HKEY_CURRENT_USER) that keeps the toolbar's place between runs.
    static constexpr const char16_t* kToolbarPositionsKey = u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\BatchWizard";

    /// Status bar items.
    static constexpr int kStatusTool = 0;
    static constexpr int kStatusText = 2;

    /// The running job, not owned here; null when none.
    std::atomic<BatchWizardJobClass*> job{nullptr};
    std::atomic<std::uint32_t> state{kStateAutoScroll};
    /// The job's control word (BatchWizardJobClass::kProcessing...).
    std::atomic<std::uint32_t> processing{0};
    /// Commands waiting for the end of processing; use under commandQueueLock.
    StringArrayStoreW commandQueue;
    std::mutex commandQueueLock;

    /// Makes the window the one batch wizard (BatchWizardForm, batchWindowServices, targetListView); makes the
    /// run-time state's target list when there is none.
    explicit TBatchWizardForm(QWidget* owner = nullptr);
    /// Removes the rows first, so that no target refers to the view, then deletes the target list.
    ~TBatchWizardForm() override;

    // ---- BatchWindowServices ----
    /// Qt keeps a window's state current at all times, so there is nothing to bring up to date.
    void CallUpdateWindowState() override;
    QWidget* widget() override { return this; }
    /// A running job, the busy bit or a command waiting in the window's own queue.
    bool isBusy() override;
    void queueCommands(StringArrayStoreW& waiting, const char16_t* text, std::uint32_t listFlags) override;
    /// Also run by the destructor, so that no thread of the job outlives the window or the program's settings.
    /// Aborts the job, stops the progress timer, closes the job's hand-over gate (its calls to the main thread are
    /// refused from here: no progress line, no dialog, a worker's question answered as dismissed; the job is then
    /// deleted on its own thread, and nothing here reaches it) and waits for its end under a NestedWaitGuard,
    /// delivering events, up to kJobEndLimitMs of tickCount. An aborted job ends within its current step (HTTP
    /// requests are aborted, not waited out); one still running at the limit ends with the process (see
    /// endProcessUnderRunningJob), since its threads still use this window and the documents.
    void endRunningJob() noexcept override;
    /// How long endRunningJob waits for an aborted job, in milliseconds.
    static constexpr std::uint64_t kJobEndLimitMs = 60000;

    // ---- TargetListView (main thread) ----
    /// Shows the Target List page first unless kRowNoPageChange.
    void updateListItem(BatchWizTargetClass& target, std::uint16_t flags) override;
    void beginUpdate() override;
    void endUpdate() override;
    std::int32_t getIconIndex(const BatchWizTargetClass& target) override;

    // ---- BatchJobHost ----
    std::atomic<std::uint32_t>& processingFlags() override { return processing; }
    std::atomic<std::uint32_t>& runningFlags() override { return state; }
    std::atomic<BatchWizardJobClass*>& runningJob() override { return job; }
    /// Carries out the hand-over's requests (in the main phase the percentage computed from the job's counts),
    /// then adds its lines to the log in one compound edit and trims the log. Nothing unless a job runs.
    void ShowJobProgress(BatchWizardJobClass& job, ProgressHandOver& progress) override;
    /// Each target of the run that is an open document with a result hands that result to the document, which
    /// becomes its one owner (the target's handle becomes -1). The result lists every message again (6022), so
    /// the page shows what a check of it shows.
    void ApplyTargetResultsToDocuments(BatchWizardJobClass& job) override;
    std::intptr_t windowHandle() override;
    void refreshTargetRow(BatchWizTargetClass& target) override;
    void sortTargetList() override;

    // ---- the rows ----
    /// Sorts the view; with flag 1 a click on column first changes the key. -1 for flag 1 without a column.
    std::int32_t sortTargetList(int column, std::uint8_t flags);
    /// Refreshes the rows of list (TargetListRows::kRefreshAll or kRefreshResults).
    void updateTargetListItems(BatchTargetList* list, std::uint8_t flags);
    /// The Target List view and its rows.
    ReportListView* targetListWidget() const;
    TargetListRows& rows() const;
    /// The window's target list (the run-time state's); null without one.
    static BatchTargetList* targetList();

    // ---- caption, status and pages ----
    /// Flag 2: the caption without the list's name.
    void UpdateCaption(std::uint32_t flags);
    /// Flag 1 shows the job type's name in item 0; otherwise flag 2 shows text (null: none) in item 2.
    void UpdateStatusBar(const char16_t* text, std::uint32_t flags);
    void SetStatusBarText(const char16_t* text);
    /// The first flag set decides (BatchWizardJobClass::kStatus...): the list's count in the Target List tab and
    /// the status text, processing, processing complete (the bar full, the caption kept), list saved, aborting.
    void UpdateStatusText(std::uint32_t flags);
    /// What a status bar item shows (kStatusTool, kStatusText); empty for other items.
    std::u16string statusBarText(int item) const;
    /// 1 the Target List page with the focus in the list; 2 the Batch Progress page.
    void ShowPage(int which);
    int activePage() const;
    /// Selects a page as the user would; false when refused (a job runs).
    bool selectPage(int index);
    /// Flag 1 stands for 2, 4 and 8; 2 the progress view's wrapping; 8 the toolbar.
    void ApplyViewSettings(std::uint32_t flags);
    /// The idle update of the commands (also after each page change).
    void UpdateControls();
    /// Enables or disables the editing commands and the main window for a run; at the end of a run also drops
    /// the progress timer, refreshes the Results cells when the job wrote them and hands the held commands back
    /// to the program's queue in the order they came.
    void SetProcessingState(bool running);
    /// The progress view takes the editors' font and colours again (applyEditorFontAndColors flags).
    void applyEditorFont(std::uint32_t flags);
    /// The progress view's text.
    std::u16string progressText() const;

    /// The window's command of that object name; null when there is none. For the enabling rules and tests.
    QAction* command(const char* name) const;
    /// The help topic of the active page.
    const char16_t* helpTopic() const;
    /// The help topic of the active page through the engine's help (F1, Help, the toolbar's Help Contents).
    void HelpWizardClick();
    /// The Add Target chooser (the toolbar's Add Target, and the first idle update of an empty list): a task
    /// dialog whose command links run Add File(s), Add Folder, Add URL, Open List or the help.
    void TargetAddBtnClick();
    int addTargetChooserShown = 0;

    // ---- the Target List page and its commands (tbatchwizardform_targets.cpp) ----
    /// Commands and questions of ApplyToSelectedTargets.
    static constexpr std::uint16_t kApplyProcessYes = 0x0001;
    static constexpr std::uint16_t kApplyProcessNo = 0x0002;
    static constexpr std::uint16_t kApplySetSubfolders = 0x0004;    ///< folder targets only
    static constexpr std::uint16_t kApplyClearSubfolders = 0x0008;  ///< folder targets only
    static constexpr std::uint16_t kApplyOpenInEditor = 0x0010;     ///< file and URL targets
    static constexpr std::uint16_t kApplySetNeverValidate = 0x0020;
    static constexpr std::uint16_t kApplyClearNeverValidate = 0x0040;
    static constexpr std::uint16_t kAskFileOrUrl = 0x0080;          ///< is a selected target a file or URL?
    static constexpr std::uint16_t kAskAnyTarget = 0x0100;          ///< does a selected row carry a target?
    /// The file a URL target opened in the editor is fetched into (with a unique suffix).
    static constexpr const char16_t* kOpenUrlFileName = u"ZOLBatchWizardOpenURL.txt";
    /// Applies command to the selected targets in view order, or answers a question about them; false without
    /// a selected row. A changed flag marks the list modified and re-sorts when the sort key's column shows it.
    bool ApplyToSelectedTargets(QObject* sender, std::uint16_t command);
    /// 1 sets and 2 clears the Process flag of every target.
    void SetAllProcessFlags(std::uint8_t command);
    /// With flag 1 the target of the first selected row; else (or without one) null.
    BatchWizTargetClass* GetSelectedTarget(QObject* sender, std::uint32_t flags);
    /// Flags of EditTargetProperties.
    static constexpr std::uint32_t kEditNewTarget = 0x1;       ///< open on the Follow Links page
    static constexpr std::uint32_t kEditAskToFollow = 0x2;     ///< with kEditNewTarget: ask first about crawling
    /// The properties dialog for target: 1 cancelled, 0 otherwise, -2 when the dialog cannot be made. A changed
    /// target of the list moves to its sorted place. With kEditAskToFollow the answer No takes the target as it
    /// is (0) without opening the dialog.
    std::int32_t EditTargetProperties(QObject* sender, BatchWizTargetClass* target, std::uint32_t flags);
    /// Flags of StoreColumnWidths.
    static constexpr std::uint32_t kWidthsFit = 0x1;       ///< remember, then size each column to its contents
    static constexpr std::uint32_t kWidthsBySetting = 0x2; ///< kWidthsFit or kWidthsRestore by the settings
    static constexpr std::uint32_t kWidthsRemember = 0x4;  ///< remember every column's current width
    static constexpr std::uint32_t kWidthsRestore = 0x8;   ///< remember, then give hidden columns their width
    void StoreColumnWidths(QObject* sender, std::uint32_t flags);
    /// The remembered width of each Target List column, in pixels.
    std::vector<int> columnWidths;
    /// Takes target out of list (found by comparator's sorted search, or by pointer without one); true when the
    /// caller may delete it (taken out, or not in the list).
    static bool removeTarget(BatchTargetList& list, BatchWizTargetClass* target,
                             int (*comparator)(const BatchWizTargetClass*, const BatchWizTargetClass*));
    /// Double-click and Enter: open the selected targets in the editor when the option says so, else Properties.
    void TargetListViewDblClick();
    /// Enter acts as a double-click; the Delete character (Ctrl+Backspace) deletes.
    void TargetListViewKeyPress(char16_t key);
    /// Select All: the progress text on the Batch Progress page (or from its pop-up), else every target row.
    void TargetSelectAllClick(QObject* sender);
    /// Delete: asks, then deletes the selected targets and selects the row at the first one's place.
    void TargetDeleteClick();
    /// Add File(s): the main window's shared open dialog, several files, each added as a file target.
    void TargetAddFileClick();
    /// Adds each file as a file target (a duplicate says so) in one update of the view, sorted once; the number
    /// added.
    int addFileTargets(const QStringList& files);
    /// Add Folder: the folder dialog; the folder added as a folder target.
    void TargetAddFolderClick();
    /// Add URL: the open-from-web dialog in target mode; its request added as a URL target.
    void TargetAddURLClick();
    /// Properties: the selected target's properties, or a notice that none is selected.
    void WizardPopupPropertiesClick();
    /// The filter of Add File(s), from the file types' extension lists.
    static std::u16string addFilesFilter();

    // ---- drops ----
    /// A drop of local files: one ".lst" file opens as the target list; otherwise every path is added as a file
    /// or folder target in one update of the view and the list is sorted once. Returns the paths used.
    int dropFiles(const QStringList& paths);

    // ---- the target list file commands ----
    /// Flags of OpenTargetListFile.
    static constexpr std::uint32_t kOpenAsk = 0x1;        ///< ask for the file with the open dialog
    static constexpr std::uint32_t kOpenLastList = 0x2;   ///< reopen the batch settings' last list (once a run)
    static constexpr std::uint32_t kOpenGivenFile = 0x4;  ///< load the file given
    /// Results of OpenTargetListFile.
    static constexpr std::int32_t kOpenDone = 0;          ///< also after a cancelled dialog or a failed asked load
    static constexpr std::int32_t kOpenNothing = 1;       ///< nothing to reopen, no file given, or the user kept
                                                          ///< the unsaved list
    static constexpr std::int32_t kOpenFailed = -1;       ///< the given file could not be loaded
    static constexpr std::int32_t kOpenReopenedBefore = -2;
    static constexpr std::int32_t kOpenJobRuns = -3;
    /// Loads a target list into the window (kOpen flags, kOpen results). A failed load of a given file leaves an
    /// empty list without a name. The caption, status texts and option pages follow whenever a load was tried.
    std::int32_t OpenTargetListFile(QObject* sender, const char16_t* file, std::uint32_t flags);
    /// Asks to save an unsaved target list and saves it: 0 the caller may go on (saved, not to be saved, or
    /// nothing unsaved), 1 it must abandon its action (Cancel, or the save did not succeed).
    std::int32_t QuerySaveTargetList();
    /// New List and Close List: after the save question, an empty list with new empty options and no name.
    void FileNewClick();
    void FileCloseClick() { FileNewClick(); }
    void FileOpenClick() { OpenTargetListFile(nullptr, nullptr, kOpenAsk); }
    /// Save List (asks for a name only when the list has none) and Save List As (always asks): 0 when saved,
    /// else saveTargetList's result. A save puts the file first in the recent lists.
    int FileSaveClick();
    int FileSaveAsClick();
    /// Rebuilds the Recent Lists submenu from the batch settings' recentLists (at most 15 items, then
    /// "Clear Recent List"); true when it finished.
    bool UpdateReopenMenu();
    /// Opens the recent list at index; nothing when that entry is gone.
    void RecentListClick(int index);
    void ClearRecentLists();
    /// Opens the last report, else the list's or default report file, with the desktop's program; says so when
    /// neither exists.
    void FileReopenLastReportClick();
    /// What Reopen Last Report opens a file with (one argument, no shell); tests replace it.
    std::function<bool(const std::u16string& file)> openReportFile;

    // ---- running a job ----
    /// Mode bit of StartProcessing: the run checks the given open documents instead of the target list.
    static constexpr std::uint32_t kModeDocuments = 0x01;
    static constexpr int kProgressTimerMs = 750;
    /// Kinds of the progress log's line marks: error lines and warning lines.
    static constexpr int kProgressErrorKind = 1;
    static constexpr int kProgressWarningKind = 3;
    /// The line colour class drawn for every mark kind other than 1 and 2.
    static constexpr int kProgressOtherClass = 3;
    /// Starts a run when none runs; resumes a paused run; pauses a running one.
    void FileStartProcessingClick(QObject* sender);
    /// Starts a run (kModeDocuments: over documents, which must be given and open; the run takes what it needs of
    /// them here and holds them no longer, and a result goes back to a document only while it is still open). A
    /// start from one of the window's
    /// start commands asks for confirmation while that is turned on or Shift is held; false answers leave
    /// everything as it was.
    void StartProcessing(QObject* sender, const std::vector<fileinfoclass*>* documents, std::uint32_t mode);
    /// Pause (refused during link checking) and Stop (asks first; aborts and ends a pause in one write).
    void FilePauseProcessingClick(QObject* sender);
    void FileStopProcessingClick(QObject* sender);
    /// The 750 ms tick of a run: hands the job's buffered lines to the window.
    void ProgressTimerTimer();
    /// The run's timer; null when no run has one.
    ZolTimer* progressTimer() const;
    /// Appends (or, with 0x08, replaces the last "% complete" line with) a log line; the job's line flags.
    void AddProgressText(const char16_t* text, std::int32_t flags);
    /// The text written for a line: "No message." for none, "User: " before a user function's line.
    std::u16string PrepareMessageText(const char16_t* text, std::int32_t flags);
    /// Progress bar and caption of a run (flags: BatchWizardJobClass::kBar...).
    void ShowProgressStatus(std::int32_t value, std::int32_t done, std::int32_t total, std::uint32_t flags);
    void ShowOverallProgress(std::int32_t value, std::uint32_t flags);
    /// The progress bar's position.
    int progressPosition() const;
    /// Colours the visible log lines after their marks (the view's line-attributes handler).
    static void GetProgressLineAttributes(EditView& view);
    /// The line colour class drawn for a mark kind (0 none).
    static int progressLineClass(int kind);
    /// The tick count in milliseconds; tests put in their own.
    std::function<std::uint64_t()> tickCount;
    /// What endRunningJob does when a job has not ended within kJobEndLimitMs: says so on the standard error and
    /// ends the process at once (its threads would use a freed window). Tests put in their own.
    std::function<void()> endProcessUnderRunningJob;
    /// The clock the run's job waits on; null: the real one. Tests put in their own (no start-up pause then).
    BatchJobClock* jobClock = nullptr;
    std::int32_t lastLinksChecked = 0, lastLinksTotal = 0;
    std::uint64_t lastLinkPollTick = 0;
    /// Opens the batch options dialog (made on first use; raises Exception "TBatchWizardForm::OptionsWizardClick():
    /// can't create form" when it cannot be made), on its Tool to Use page when sender is the status bar's Tool
    /// label; brings it forward when it is already open. The status bar shows the tool afterwards.
    void OptionsWizardClick(QObject* sender);
    /// Updates the window state and restores the wizard when it is minimised (flags 1).
    void RestoreWindow(std::uint32_t flags);
    /// The menu item "E&xit": the wizard is hidden (sender may be null).
    void FileExitClick(QObject* sender);

    // ---- the target list option pages ----
    /// Flags of UpdateTargetListOptions.
    static constexpr std::uint32_t kListOptionsNew = 0x1;   ///< new empty list options first
    static constexpr std::uint32_t kListOptionsRead = 0x2;  ///< read the pages into the list options
    /// Moves the option values between the pages and the current list options: kListOptionsRead stores the
    /// edits (a changed string clears the list's saved flag); otherwise the pages show the list options.
    void UpdateTargetListOptions(std::uint32_t flags);
    /// Edits edit's text in the window's list editor (mode, title or null); OK with a different text replaces it
    /// and clears the list's saved flag.
    void EditStringList(QLineEdit* edit, std::int32_t mode, const char16_t* title);
    /// The browse buttons of the report, CSS and footer files, the user-function files and the VEO file.
    void BrowseHTMLReportFilenameSpeedBtnClick();
    void BrowseHTMLReportCSSFilenameSpeedBtnClick();
    void BrowseHTMLFooterFilenameSpeedBtnClick();
    void BrowseFunctionsFilenameSpeedBtnClick();
    void BrowseVEOFilenameSpeedBtnClick();
    /// "All": asks, then sets the case-insensitive strings to "*".
    void CIAllButtonClick();
    void DisableLinkMediaTypeCheckingClick();
    /// Lays the two File Options panels side by side, each half of the group less a gap.
    void TargetListOptionsResize();
    /// The width of each File Options panel for a group width and a gap already scaled.
    static int fileOptionsPanelWidth(int groupWidth, int gap) { return (groupWidth - gap) / 2; }
    /// The option page control of that object name; null when there is none.
    QLineEdit* optionEdit(const char* name) const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Ui;
    /// Asks the running job to stop: the abort bit (ending a pause), an empty ready queue and, while links are
    /// being checked, the engine's stop flag.
    void abortRun();
    void buildMenus();
    void buildToolbar();
    /// Gives the toolbar its stored place (loaded when the window is made) and stores it (when it is destroyed).
    void loadToolbarPositions();
    void saveToolbarPositions();
    void buildPages();
    void buildOptionPages();
    /// Runs a file dialog for an option file; the chosen files, empty when cancelled.
    QStringList browseOptionFile(const char16_t* filter, const char16_t* start, std::uint32_t startFlags,
                                 const char* suffix, const char* title, bool several);
    /// Puts file first in the recent lists and rebuilds the submenu.
    void rememberRecentList(const StrStoreW& file);
    /// Save List and Save List As with saveTargetList's flags.
    int saveListFile(std::uint8_t flags);
    void buildStatusBar();
    void buildPopups();
    /// Wires the target commands, the list's double-click and keys (tbatchwizardform_targets.cpp).
    void connectTargetCommands();
    void onPageChanged();
    void onTargetMenuAboutToShow();
    void onHeaderClicked(int column);
    /// The window's target list count, running, paused, modified and selection states.
    bool jobRunning() const;
    /// Whether sender is File > Start Processing, the toolbar's Play button or the pop-up's Start Processing.
    bool isStartCommand(QObject* sender) const;
    /// The confirmation loop; false when the user cancelled.
    bool confirmStart(QObject* sender);
    /// The confirmation dialog's text for the current settings.
    std::u16string confirmationText() const;
    void scrollProgressToEnd();
    /// Above 11,000 lines, deletes the first 1,000 and says so.
    void trimProgressLog(EditDocument& document);
    static void defineProgressLineClasses(EditDocument& document);
    void setProgressPosition(std::int32_t position);
    /// The end-of-run part of SetProcessingState.
    void finishRun();

    std::unique_ptr<Ui> ui;
    std::unique_ptr<ZolTimer> progressTimer_;
    /// The hand-over gate above the running job's threads; endRunningJob closes it, so that a window being torn
    /// down is handed no more calls (no progress line, no dialog) by the job.
    std::shared_ptr<HandOverGate> jobGate_;
    /// endRunningJob has closed the job's gate: the job may be deleted on its own thread, and nothing here may
    /// reach it any more.
    bool jobGateClosed_ = false;
    StrStoreW captionText, userMessageText;
    /// The log was emptied for a run: its first line takes the empty line.
    bool progressLogEmpty_ = false;
    std::uint8_t wasRunning = 0;
    std::uint8_t firstIdleDone = 0;
};

/// The batch wizard window; null while it does not exist.
extern TBatchWizardForm* BatchWizardForm;
