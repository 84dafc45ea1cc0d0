// tbatchwizardform_targets.cpp - TBatchWizardForm: the Target List page's commands: add files, a folder or a
// URL, delete, properties, the Process, I and N flags of the selection and of every target, opening targets in
// the editor, select all, double-click and keys, and the column widths.
//
// Selected rows are walked in view order. Deleting and adding many targets happen inside one update of the view,
// so rows are removed or added in one pass and the list is sorted once.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/twizardpropertiesform.h"
#include "core/char16.h"
#include "core/exception.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoextraclass.h"
#include "editor/controlhelpers.h"
#include "editor/parserclass.h"
#include "editor/tkxtipform.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/widgethelpers.h"
#include "program/batchwizclass.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "web/httpclientsetup.h"
#include "web/topenfromwebform.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using T = BatchWizTargetClass;

// Null until the program object exists, so callers test the result and fall back to a default of
// their own: the home folder, the properties dialog, restored column widths.
batchwizclass* batchSettings() { return prg ? prg->batchSettings : nullptr; }

/// The rows of the view's selection, in view order.
std::vector<int> selectedRows(const ReportListView& view) {
    std::vector<int> rows;
    // The selection model lists rows in no promised order, so they are sorted. Callers rely on it:
    // front() is the topmost selected row, which GetSelectedTarget returns and TargetDeleteClick
    // uses to place the new selection.
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

/// A folder to start a dialog in: folder when it still exists, else the home folder.
QString startFolder(const StrStoreW* folder) {
    // A null pointer, an empty path, a path that has vanished and a path that names a file all end
    // at the home folder, so a dialog is not started in a place that cannot be listed.
    const QString path = folder ? toQString(folder->view()) : QString();
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

/// The comma-separated extensions of a file type as filter patterns: "htm,html" becomes "htm;*.html".
std::u16string extensionPatterns(std::int32_t fileType) {
    // With no program object or runtime state the lookup gets a null table. A null text simply
    // ends the loop at once and gives an empty string.
    FileTypeList* types = prg && prg->runtimeState ? prg->runtimeState->fileTypes.get() : nullptr;
    const char16_t* text = getFileTypeText(types, 1, fileType, 0);
    std::u16string patterns;
    for (const char16_t* c = text; c && *c; ++c) {
        // The first extension gets no "*." of its own, so the caller must write it in front: "*."
        // plus the result for "htm,html" makes "*.htm;*.html".
        if (*c == u',')
            patterns += u";*.";
        else
            patterns += *c;
    }
    return patterns;
}

/// The list's Enter and Delete-character keys go to the window's handler; the rest to the list.
class TargetKeyFilter : public QObject {
public:
    // The view is passed as parent, so the filter is destroyed together with the list it watches.
    // The window is held by reference and has to outlive the filter.
    TargetKeyFilter(QObject* parent, TBatchWizardForm& window) : QObject(parent), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true ends the event here. Passed on, the same key press would also reach
            // the list and its own handling of Enter.
            window_.TargetListViewKeyPress(u'\r');
            return true;
        }
        // The text test catches a key press that produces the character 0x7F. The second test
        // catches Ctrl+Backspace even where its key event carries a different text or none.
        const bool deleteCharacter = key->text() == QString(QChar(0x7F)) ||
                                     (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier));
        if (deleteCharacter) {
            window_.TargetListViewKeyPress(u'\x7f');
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TBatchWizardForm& window_;
};

constexpr const char16_t* kHttpsTip =
    u"HTTPS is supported in the Ruzoz Adurod with the required encryption libraries but the libraries do not "
    u"appear to be available. See the documentation for how to obtain the required libraries needed for HTTPS "
    u"support.";

}  // namespace

// ---- wiring ------------------------------------------------------------------------------------------------------

void TBatchWizardForm::connectTargetCommands() {
    // An action that command() does not find is skipped without a message, so a name that does not
    // match the menu's leaves that command unconnected rather than failing here.
    const auto on = [this](const char* name, auto handler) {
        if (QAction* action = command(name)) connect(action, &QAction::triggered, this, handler);
    };
    // The handler runs long after this function has returned, so it keeps its own copy of the
    // bits. The helper "on" is captured by reference, which is enough because it is called only
    // during the wiring.
    const auto apply = [this, &on](const char* name, std::uint16_t bits) {
        on(name, [this, bits] { ApplyToSelectedTargets(sender(), bits); });
    };
    apply("SetProcesstoYes1", kApplyProcessYes);
    apply("SetProcesstoNo1", kApplyProcessNo);
    apply("SetIFlagIncludeSubdirectories1", kApplySetSubfolders);
    apply("ClearIFlagDontIncludeSubdirs1", kApplyClearSubfolders);
    apply("SetNFlagNeverValidateTarget1", kApplySetNeverValidate);
    apply("ClearNFlag1", kApplyClearNeverValidate);
    apply("OpeninEditorFileandURLTargets1", kApplyOpenInEditor);
    apply("WizardPopupOpenInEditor", kApplyOpenInEditor);
    on("TargetSelectionDelete", [this] { TargetDeleteClick(); });
    on("TargetDelete", [this] { TargetDeleteClick(); });
    on("TargetAddFile", [this] { TargetAddFileClick(); });
    on("TargetAddFolder", [this] { TargetAddFolderClick(); });
    on("TargetAddURL", [this] { TargetAddURLClick(); });
    // The numbers are SetAllProcessFlags' commands: 1 sets the Process flag, 2 clears it, and
    // other values are ignored there.
    on("AllTargetsProcessYes1", [this] { SetAllProcessFlags(1); });
    on("AllTargetsProcessNo1", [this] { SetAllProcessFlags(2); });
    // The sender is passed on because one handler serves two menus, and TargetSelectAllClick looks
    // at the action's parent to choose between the progress text and the target rows.
    on("TargetSelectAll", [this] { TargetSelectAllClick(sender()); });
    on("TargetProperties", [this] { WizardPopupPropertiesClick(); });
    on("OptionsAutoSize", [this] { StoreColumnWidths(sender(), kWidthsFit); });
    connect(ui->TargetListView, &QAbstractItemView::doubleClicked, this, [this] { TargetListViewDblClick(); });
    ui->TargetListView->installEventFilter(new TargetKeyFilter(ui->TargetListView, *this));
    // The design widths, to give back to columns a list load leaves without width.
    StoreColumnWidths(nullptr, kWidthsRemember);
}

// ---- the selection -----------------------------------------------------------------------------------------------

bool TBatchWizardForm::ApplyToSelectedTargets(QObject* /*sender*/, std::uint16_t command) {
    // The command is a set of bits. The apply bits can be combined and act on the selected rows in
    // turn; the two ask bits turn the call into a question that changes nothing and returns at the
    // first row that answers it. The result has a meaning for questions only: after applying, it
    // is false whatever was changed.
    const std::vector<int> chosen = selectedRows(*ui->TargetListView);
    if (chosen.empty()) return false;
    MainWindowServices* editor = mainWindowServices();
    // Done once before the rows are walked, so files and pages opened by this command do not land
    // in a window that is still minimized.
    if ((command & kApplyOpenInEditor) && editor && editor->widget()->isMinimized())
        setFormWindowState(editor->widget(), 0);
    const bool question = command & (kAskAnyTarget | kAskFileOrUrl);
    bool processChanged = false;
    bool flagsChanged = false;
    // Returns true only when the bit really flips. With three rows selected and two already marked
    // for processing, one cell is redrawn and the list counts as changed once; with all three
    // marked, nothing is redrawn and the list stays unmodified. The atomic or/and touches the one
    // bit and leaves the others as they are at that moment.
    const auto change = [this](T& target, std::uint32_t bit, bool set, std::uint16_t cell) {
        const bool isSet = target.flags.load() & bit;
        if (isSet == set) return false;
        if (set)
            target.flags.fetch_or(bit);
        else
            target.flags.fetch_and(~bit);
        updateListItem(target, cell);
        return true;
    };
    for (const int row : chosen) {
        T* target = ui->rows->targetAt(row);
        // For a question, a row without a target counts as a yes. For a command it ends the walk,
        // but changes already made to earlier rows are still marked and sorted below the loop.
        if (!target) {
            if (question) return true;
            break;
        }
        if (command & kAskAnyTarget) return true;
        if (command & kAskFileOrUrl) {
            // One file or URL in the selection is enough for a yes. A selection of folders only
            // runs through the loop and ends at the false below.
            if (target->flags.load() & (T::kFile | T::kUrl)) return true;
            continue;
        }
        if (command & kApplySetNeverValidate) flagsChanged |= change(*target, T::kNeverValidate, true, kRowFlagsCell);
        if (command & kApplyClearNeverValidate)
            flagsChanged |= change(*target, T::kNeverValidate, false, kRowFlagsCell);
        if ((command & kApplyOpenInEditor) && editor) {
            const std::uint32_t type = target->flags.load();
            if (type & T::kFile) {
                AddNewFileTabParmClass request(target->text.c_str(), 0);
                request.tabControl = editor->getCurrentTabControl();
                editor->AddNewFileTab(request);
            } else if ((type & T::kUrl) && target->request) {
                // The target keeps ownership of its request: get() lends the pointer, and the copy
                // flag goes with it. The plain request further down is given away with release()
                // and has no such flag.
                editor->startOpenFromWeb(target->request.get(), kOpenUrlFileName,
                                         1 | MainWindowServices::kWebFetchCopy);
            } else if (type & T::kUrl) {
                // A URL target read without a request record is fetched with a plain request for its address.
                auto request = std::make_unique<fileinfoextraclass>();
                request->url = target->text;
                // After release() nothing here deletes the record any more; the call has to take
                // it over. Until then the unique_ptr frees it if setting the address throws.
                editor->startOpenFromWeb(request.release(), kOpenUrlFileName, 1);
            }
        }
        if (command & kApplyProcessYes) processChanged |= change(*target, T::kProcess, true, kRowProcCell);
        if (command & kApplyProcessNo) processChanged |= change(*target, T::kProcess, false, kRowProcCell);
        if (target->flags.load() & T::kFolder) {
            if (command & kApplySetSubfolders) flagsChanged |= change(*target, T::kSubfolders, true, kRowFlagsCell);
            if (command & kApplyClearSubfolders)
                flagsChanged |= change(*target, T::kSubfolders, false, kRowFlagsCell);
        }
    }
    // Sorting waits until the loop is done, because it moves rows and the collected row numbers
    // would then point at other targets. It is also skipped when the changed column is not part of
    // the sort key: after a change of N flags in a list sorted by the Process column alone, the
    // order still holds.
    if (processChanged || flagsChanged) {
        markTargetListModified(targetList());
        const std::uint32_t key = ui->rows->sortKey();
        const bool shown = (processChanged && (key & TargetListRows::kSortProc)) ||
                           (flagsChanged && (key & TargetListRows::kSortFlags));
        if (shown) sortTargetList(-1, 0);
    }
    return false;
}

// Works on the target list itself, not on rows or the selection. Targets that already have the
// wanted state are passed over: with five targets of which three are marked, command 2 updates
// three cells, marks the list modified once and sorts at most once. If nothing changes, the list
// is not marked.
void TBatchWizardForm::SetAllProcessFlags(std::uint8_t command) {
    BatchTargetList* list = targetList();
    if (!list || (command != 1 && command != 2)) return;
    bool changed = false;
    for (std::uint32_t i = 0; i < list->inarray; ++i) {
        T* target = (*list)[i];
        if (!target) continue;
        const bool isSet = target->flags.load() & T::kProcess;
        if (command == 1 && !isSet)
            target->flags.fetch_or(T::kProcess);
        else if (command == 2 && isSet)
            target->flags.fetch_and(~T::kProcess);
        else
            continue;
        changed = true;
        updateListItem(*target, kRowProcCell);
    }
    if (!changed) return;
    markTargetListModified(list);
    if (ui->rows->sortKey() & TargetListRows::kSortProc) sortTargetList(-1, 0);
}

// Gives the topmost selected target, or null when nothing is selected or bit 1 of the flags is
// missing. The pointer is lent: TargetDeleteClick deletes targets, so it must not be kept beyond
// the current command.
BatchWizTargetClass* TBatchWizardForm::GetSelectedTarget(QObject* /*sender*/, std::uint32_t flags) {
    if (!(flags & 1)) return nullptr;
    const std::vector<int> chosen = selectedRows(*ui->TargetListView);
    return chosen.empty() ? nullptr : ui->rows->targetAt(chosen.front());
}

// ---- properties --------------------------------------------------------------------------------------------------

std::int32_t TBatchWizardForm::EditTargetProperties(QObject* /*sender*/, BatchWizTargetClass* target,
                                                   std::uint32_t flags) {
    // Returns 0 when the target is accepted, with or without changes, 1 when there is no target or
    // the user backs out, and -2 when the dialog cannot be created for lack of memory. A caller
    // adding a new target can thus tell a refusal from a failure.
    if (!target) return 1;
    std::uint32_t show = 0;
    // Both bits must be set for the question to appear. A new target without the ask bit goes
    // straight to the dialog, and an existing one is edited without being asked about.
    if ((flags & (kEditNewTarget | kEditAskToFollow)) == (kEditNewTarget | kEditAskToFollow)) {
        const int answer = showTaskDialog(
            this, u"If you want to spider or crawl this target, then we'll automatically enable the 'Follow links' "
                  u"option for you.",
            u"Zolvane: Edit Properties?", kMbButtonsYesNoCancel | kMbIconQuestion | kMbSetForeground,
            u"Do you want to spider (crawl) this target?", nullptr);
        // Closing the question counts as Cancel and gives the same result as cancelling the dialog
        // itself.
        if (answer != kIdYes && answer != kIdNo) return 1;
        // No: the target is taken as it is, without the properties the question offered to open.
        if (answer == kIdNo) return 0;
        show |= TWizardPropertiesForm::kShowCheckFollowLinks;
    }
    if (flags & kEditNewTarget) show |= TWizardPropertiesForm::kShowFollowLinksPage;
    TWizardPropertiesForm* dialog = nullptr;
    try {
        dialog = &wizardPropertiesForm(this);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    // The dialog is shared and lives on after this call, so it borrows the target only while it is
    // open. The target is set before execute(), which refuses to run without one, and cleared
    // afterwards so that no pointer to a target that may be deleted later stays behind.
    dialog->target = target;
    dialog->showFlags = show;
    const bool ok = dialog->execute();
    dialog->target = nullptr;
    if (!ok) return 1;
    if (!dialog->propertiesChanged) return 0;
    // A changed target of the list moves to its sorted place. A new target is not in the list yet: its caller
    // inserts it, so it is not inserted here (twice in the list, it would be deleted twice).
    BatchTargetList* list = targetList();
    // The target is looked up by findTargetIndex rather than by the sorted search: the dialog may
    // just have edited the values the order is built on, so the old position need not agree with
    // the comparison any more.
    const std::int32_t at = list ? findTargetIndex(*list, target) : -1;
    if (at >= 0 && removeTargetAt(*list, static_cast<std::uint32_t>(at))) {
        markTargetListModified(list);
        if (list->addPointer(target, &compareTargetsCallback) >= 0) markTargetListModified(list);
        updateListItem(*target, kRowRefresh | kRowResort);
    }
    markTargetListModified(list);
    return 0;
}

// With several rows selected, the topmost one is edited. Flags of 0 mean an existing target, so
// the question about following links is not asked.
void TBatchWizardForm::WizardPopupPropertiesClick() {
    if (BatchWizTargetClass* target = GetSelectedTarget(nullptr, 1)) {
        EditTargetProperties(nullptr, target, 0);
        return;
    }
    showTaskDialog(this, u"There are no selected targets. Please select a target before trying to view its properties.",
                   u"Zolvane: No Selected Targets", kMbIconInformation | kMbSetForeground, u"Please select a target.",
                   nullptr);
}

// ---- double-click, keys, select all ------------------------------------------------------------------------------

void TBatchWizardForm::TargetListViewDblClick() {
    // Without settings the properties dialog is opened, the same as when the option is off.
    const batchwizclass* settings = batchSettings();
    if (settings && (settings->optionFlags & batchwizclass::kOptionDoubleClickOpens))
        ApplyToSelectedTargets(nullptr, kApplyOpenInEditor);
    else
        WizardPopupPropertiesClick();
}

// Called by the list's key filter with the two characters it picks out. Enter goes through the
// double-click handler, so the option that decides between editor and properties holds for both.
void TBatchWizardForm::TargetListViewKeyPress(char16_t key) {
    if (key == u'\r') TargetListViewDblClick();
    if (key == u'\x7f') TargetDeleteClick();
}

void TBatchWizardForm::TargetSelectAllClick(QObject* sender) {
    // Either the progress page is in front or the action came from the progress popup menu; in
    // both cases the progress text is selected. Otherwise the target page is shown before its rows
    // are selected. A null sender leaves the decision to the active page.
    const bool fromProgressMenu =
        sender && ui->BatchProgressPopupMenu && sender->parent() == ui->BatchProgressPopupMenu;
    if (activePage() == kPageBatchProgress || fromProgressMenu) {
        ui->BatchProgressEdit->selectAll(true);
        return;
    }
    ShowPage(1);
    ui->TargetListView->selectAll();
}

// ---- delete ------------------------------------------------------------------------------------------------------

bool TBatchWizardForm::removeTarget(BatchTargetList& list, BatchWizTargetClass* target,
                                    int (*comparator)(const BatchWizTargetClass*, const BatchWizTargetClass*)) {
    // True means the target is not in the list any more and may be deleted, which includes the
    // case that it never was in it. False means the search or the removal failed, and the caller
    // must keep the target alive because the list may still point to it. A null comparator goes
    // straight to the search for this very target.
    std::int32_t at = -1;
    if (comparator) {
        at = list.findSorted(target, comparator);
        // "Not found" is a good result here. Other negative values are failures that say nothing
        // about whether the target is still listed, hence the false.
        if (at == kFindTargetNone) return true;
        if (at < 0) return false;
        // The sorted search finds an equal target, which need not be this one: a loaded list may hold two equal
        // targets. Taking the other out would leave this one in the list after it is deleted.
        if (list[static_cast<std::uint32_t>(at)] != target) at = findTargetIndex(list, target);
    } else {
        at = findTargetIndex(list, target);
    }
    if (at < 0) return true;
    return removeTargetAt(list, static_cast<std::uint32_t>(at));
}

void TBatchWizardForm::TargetDeleteClick() {
    if (activePage() != kPageTargetList) return;
    const std::vector<int> chosen = selectedRows(*ui->TargetListView);
    if (chosen.empty()) {
        showTaskDialog(this, u"You must first select the targets to delete.",
                       u"Zolvane: First Select Targets to Delete", kMbIconError | kMbSetForeground,
                       u"Please select targets to delete.", nullptr);
        return;
    }
    KXTDInfo info(this);
    info.addButton(u"&Delete");
    info.addButton(u"Do&n't Delete");
    info.flags |= KXTDInfo::kCancel | KXTDInfo::kNoOk;
    info.setFooterWarning(u"This operation cannot be undone.", 0);
    const std::u16string n = utf8ToUtf16(std::to_string(chosen.size()));
    int answer = 0;
    if (chosen.size() == 1) {
        answer = showTaskDialog(this, u"Are you sure that you want to delete the selected target?",
                                u"Zolvane: Delete Selected Target?", kMbIconQuestion | kMbSetForeground,
                                u"Delete selected target?", &info);
    } else {
        const std::u16string text =
            u"Are you sure that you want to delete the " + n + u" selected targets? This operation cannot be undone.";
        const std::u16string caption = u"Zolvane: Delete " + n + u" Selected Targets?";
        const std::u16string instruction = u"Delete the " + n + u" selected targets?";
        answer = showTaskDialog(this, text.c_str(), caption.c_str(), kMbIconQuestion | kMbSetForeground,
                                instruction.c_str(), &info);
    }
    // Added buttons are answered from 100 upward in the order they were added, as in
    // TargetAddBtnClick: 100 is Delete and 101 is Don't Delete. Cancel and closing the box give
    // other values and leave the list alone too.
    if (answer != 100) return;
    BatchTargetList* list = targetList();
    if (!list) return;
    const int first = chosen.front();
    {
        // Rows deleted inside the update are only marked, so the rows collected above stay valid.
        const TargetListRowUpdate update(*this);
        for (const int row : chosen) {
            T* target = ui->rows->targetAt(row);
            if (!target) return;
            markTargetListModified(list);
            if (removeTarget(*list, target, &compareTargetsCallback)) delete target;  // its row goes with it
        }
    }
    // Read after the block above has closed the update, since the marked rows are gone only then.
    // Inside the block the count would still include them.
    const int count = ui->TargetListView->count();
    // Selects what moved up into the first deleted place, or the last row. Deleting rows 2, 4 and
    // 5 of eight leaves five, and min(2, 4) selects the former row 3; deleting rows 6 and 7 leaves
    // six, and min(6, 5) selects the last.
    if (count > 0) ui->TargetListView->setSelectedIndex(std::min(first, count - 1));
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
}

// ---- add ---------------------------------------------------------------------------------------------------------

std::u16string TBatchWizardForm::addFilesFilter() {
    // Captions and patterns alternate, separated by "|". Each pattern text ends in "*." because
    // extensionPatterns leaves that prefix off its first extension.
    return u"All Files (*.*)|*.*|CSS Documents (*.css)|*." + extensionPatterns(11) +
           u"|HTML Parsed Documents (*.htm,*.html,*.asp,*.php,more)|*." + extensionPatterns(1) +
           u"|JavaScript Documents (*.js)|*." + extensionPatterns(13);
}

void TBatchWizardForm::TargetAddFileClick() {
    batchwizclass* settings = batchSettings();
    // The main window's open dialog when there is one, its mode and texts given back afterwards.
    std::unique_ptr<QFileDialog> own;
    MainWindowServices* editor = mainWindowServices();
    QFileDialog* dialog = editor ? editor->sharedOpenDialog() : nullptr;
    if (!dialog) {
        own = std::make_unique<QFileDialog>(this);
        own->setOption(QFileDialog::DontUseNativeDialog);
        own->setAcceptMode(QFileDialog::AcceptOpen);
        dialog = own.get();
    }
    // The dialog may belong to the main window, so what is changed below is saved first and put
    // back after the run. A further setting changed here needs its own pair of lines.
    const QFileDialog::FileMode mode = dialog->fileMode();
    const QString title = dialog->windowTitle();
    const QString suffix = dialog->defaultSuffix();
    const QStringList filters = dialog->nameFilters();
    const QString filter = dialog->selectedNameFilter();
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setDefaultSuffix(QString());
    setFileDialogFilter(dialog, addFilesFilter().c_str(), 3);
    dialog->setWindowTitle(QStringLiteral("Select File Targets to Add"));
    dialog->setDirectory(startFolder(settings ? &settings->lastAddFilesDirectory : nullptr));
    dialog->selectFile(QString());
    const bool chosen = ModalReplyLayer::exec(*dialog, ModalKind::FileDialog) == QDialog::Accepted;
    // The choice is copied before the old mode and filters go back in, since changing those on the
    // dialog can change its selection.
    const QStringList files = chosen ? dialog->selectedFiles() : QStringList();
    dialog->setFileMode(mode);
    dialog->setWindowTitle(title);
    dialog->setDefaultSuffix(suffix);
    // The list of filters has to be back before the selected one, which is picked from that list.
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filter);
    if (!files.isEmpty()) {
        if (settings) {
            // The folder is taken from the first chosen file by cutting off its last path segment,
            // and it is where the next run of this command starts.
            StrStoreW folder(fromQString(files.front()).c_str());
            folder.removeLastPathSegment(StrStoreW::kPathModeSlash);
            settings->lastAddFilesDirectory = folder;
        }
        addFileTargets(files);
    }
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
}

// Returns how many targets were added. A negative result of the adding becomes 0, and so do a
// missing list and an empty choice.
int TBatchWizardForm::addFileTargets(const QStringList& files) {
    BatchTargetList* list = targetList();
    if (!list || files.isEmpty()) return 0;
    const WaitCursor busy;
    std::vector<std::u16string> texts;
    texts.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files) texts.push_back(fromQString(file));
    std::int32_t added = 0;
    {
        // The rows are added inside one update with sorting switched off, and the sort follows
        // once the block has closed it. Sorting per file would reorder the list again for every
        // file chosen.
        const TargetListRowUpdate update(*this);
        added = addTargetsToList(nullptr, list, texts, T::kCreateFile | kAddDuplicateMessage | kAddNoResort);
    }
    sortTargetList(-1, 0);
    return std::max(added, 0);
}

void TBatchWizardForm::TargetAddFolderClick() {
    batchwizclass* settings = batchSettings();
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowTitle(QStringLiteral("Select Folder Target to Add"));
    dialog.setDirectory(startFolder(settings ? &settings->lastAddDirectory : nullptr));
    if (ModalReplyLayer::exec(dialog, ModalKind::FileDialog) == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        // An accepted dialog can still return no path; the empty string then skips both the
        // remembered folder and the adding.
        const std::u16string folder = chosen.isEmpty() ? std::u16string() : fromQString(chosen.front());
        if (!folder.empty()) {
            if (settings) settings->lastAddDirectory.setString(folder.c_str());
            addTargetToList(nullptr, targetList(), folder.c_str(),
                            T::kCreateFolder | kAddSubfoldersByOption | kAddDuplicateMessage);
        }
    }
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
}

void TBatchWizardForm::TargetAddURLClick() {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    std::unique_ptr<TOpenFromWebForm> form;
    {
        // While the dialog is made, dialogs made on its behalf belong to this window.
        if (state) state->dialogOwner = this;
        // The guard clears the owner on the way out of the block, also when creating the form
        // throws. Left set, later dialogs would keep being attached to this window.
        const auto reset = qScopeGuard([state] {
            if (state) state->dialogOwner = nullptr;
        });
        try {
            form = std::make_unique<TOpenFromWebForm>(this);
        } catch (const std::bad_alloc&) {
            throw Exception(u"TBatchWizardForm::TargetAddURLClick(): can't create form");
        }
    }
    form->dialogMode = TOpenFromWebForm::kModeTarget;
    if (ModalReplyLayer::exec(*form, ModalKind::Form) == QDialog::Accepted) {
        // No request means there is nothing to add, and the command then ends with just the status
        // text.
        if (std::unique_ptr<fileinfoextraclass> request = form->CreateRequest()) {
            // The tip does not stop the command: the target is added even if HTTPS cannot be used
            // at present. The address has to be read here, because the request is moved into the
            // list call below and is empty afterwards.
            const bool https = startsWithNoCase(request->url.view(), u"https");
            if (https && !isHttpsAvailable() && prg && prg->interfaceSettings)
                showTip(this, kHttpsTip, &prg->interfaceSettings->TipFlags, interfaceclass::kTipBatchHttps, 0);
            addTargetToList(nullptr, targetList(), std::move(request),
                            T::kCreateFromRequest | kAddDuplicateMessage | kAddShowProperties);
        }
    }
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
}

void TBatchWizardForm::TargetAddBtnClick() {
    ++addTargetChooserShown;
    KXTDInfo info(this);
    info.flags |= KXTDInfo::kCommandLinks | KXTDInfo::kCancel | KXTDInfo::kNoOk;
    // The order of the links fixes the answers: the first gives 100, the fifth 104. A link
    // inserted in the middle shifts the later ones, and the cases below must move with it.
    for (const char16_t* link : {u"Add &file target(s)", u"Add fol&der target", u"Add &URL target (http or https)",
                                 u"&Open an existing target list file", u"Open Ruzoz Adurod &Help"})
        info.addButton(link);
    switch (showTaskDialog(this, nullptr, u"Zolvane: Ruzoz Adurod", kMbIconQuestion, u"What would you like to do?",
                           &info)) {
    case 100: TargetAddFileClick(); break;
    case 101: TargetAddFolderClick(); break;
    case 102: TargetAddURLClick(); break;
    case 103: FileOpenClick(); break;
    case 104: HelpWizardClick(); break;
    default: break;
    }
}

// ---- column widths -----------------------------------------------------------------------------------------------

void TBatchWizardForm::StoreColumnWidths(QObject* /*sender*/, std::uint32_t flags) {
    ReportListView& view = *ui->TargetListView;
    const int columns = view.columnCount();
    // Remembering replaces the stored widths with the current ones, zeros included, and can be
    // combined with the other flags. On its own it ends at the test for fit or restore below.
    if (flags & kWidthsRemember) {
        columnWidths.assign(static_cast<std::size_t>(columns), 0);
        for (int c = 0; c < columns; ++c) columnWidths[static_cast<std::size_t>(c)] = view.columnWidth(c);
    }
    if (flags & kWidthsBySetting) {
        // The setting replaces the whole flag word, so from here on exactly one of fit and restore
        // is set.
        const batchwizclass* settings = batchSettings();
        flags = settings && (settings->optionFlags & batchwizclass::kOptionAutoSizeColumns) ? kWidthsFit
                                                                                           : kWidthsRestore;
    }
    if (!(flags & (kWidthsFit | kWidthsRestore))) return;
    // Columns that were not there when the widths were stored get 0, which stands for "no width
    // known" and is not restored.
    columnWidths.resize(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        int& remembered = columnWidths[static_cast<std::size_t>(c)];
        const int width = view.columnWidth(c);
        // A collapsed column must not overwrite its last good width. With 120 remembered and a
        // present width of 0, the 120 stays and is given back; a column now 90 wide is remembered
        // as 90 and left alone. Fitting also records the present width before it changes it.
        if (width > 0) remembered = width;
        if (flags & kWidthsFit)
            view.resizeColumnToContents(c);
        else if (width <= 0 && remembered > 0)
            view.setColumnWidth(c, remembered);
    }
}
