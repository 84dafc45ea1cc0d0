// tdragdropform.cpp - TDragDropForm, the small window for files dropped from the desktop.
#include "editor/tdragdropform.h"

#include "core/char16.h"
#include "editor/enginewindows.h"
#include "editor/tdragdroptoolform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/tickcount.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWindow>

// Runs a small always-on-top window that takes dropped files and hands them, one at a time, to a
// tool, the validator or both. A drop is filtered to local files in dropEvent and queued, and
// DropFiles then works through the names by calling the host. The flag processing_ keeps a second
// drop out while one is running. Because dialogs and pauses let events run in the middle of that
// work, the window may be destroyed meanwhile, which is why DropFiles watches itself through a
// QPointer. The popup menu changes the same settings that DropFiles reads through dropActions.
TDragDropForm* DragDropForm = nullptr;

namespace {

constexpr int kPauseBetweenFilesMs = 1500;
// Used for the icon and for the window itself, so the window is exactly as large as its picture.
constexpr int kIconSize = 32;


// These values index items_, so they must follow the order of the add calls in buildPopupMenu.
// Separators are not stored there and take no number.
enum PopupItem {
    kRevalidate,
    kHide,
    kUseTool,
    kUseValidator,
    kOptions,
    kEngineOptions,
    kConfigurationEditor,
    kBatchWizard,
    kPopupItems
};

/// The events go on while the time passes, under a guard that holds back commands, idle calls and closes.
void waitBetweenFiles(int milliseconds) {
    // The guard must live as long as the loop, since events are handled during the whole wait.
    const NestedWaitGuard guard;
    const std::uint64_t start = getTickCount64();
    while (true) {
        // The remaining time is worked out anew after each wake-up: if an event ends the wait
        // after 400 of 1500 ms, the next wait is for 1100 ms. The comparison comes before the
        // subtraction, so the unsigned difference cannot wrap.
        const std::uint64_t passed = getTickCount64() - start;
        if (passed >= static_cast<std::uint64_t>(milliseconds)) return;
        waitForEvents(static_cast<int>(static_cast<std::uint64_t>(milliseconds) - passed));
    }
}

/// The last part of a path, for the progress line.
std::u16string lastPart(const std::u16string& name) {
    // Without a slash the whole name is returned; with one at the very end the result is empty.
    const std::size_t slash = name.rfind(u'/');
    return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

std::uint32_t dropActions() {
    // Without a configuration neither action is set, and DropFiles then asks the user to choose
    // one.
    if (!prg || !prg->editorConfig) return 0;
    return prg->editorConfig->Flags40 & (prgconfigclass::kFlags40DropValidates | prgconfigclass::kFlags40DropUsesTool);
}

/// Whether the engine wants no pause between dropped files (its configuration loaded first when needed).
bool noPauseBetweenFiles() {
    const auto getFlag = engineEntryPoints().ZOLGetFlag;
    // The two failure cases differ: without the engine function there is no pause, but with a
    // negative configuration handle the result is false and the pause takes place.
    if (!getFlag) return true;
    const int configuration = heldConfigurationHandle();
    return configuration >= 0 && getFlag(configuration, ZOLENGINE_OPTION_DROP_WINDOW_OPTIONS, ZOLENGINE_DROP_NO_PAUSE);
}

}  // namespace

TDragDropForm::TDragDropForm(QWidget* owner, std::unique_ptr<DragDropHost> host)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      pauseBetweenFiles(waitBetweenFiles), host_(std::move(host)) {
    setWindowTitle(QStringLiteral("Zolvane Drag and Drop Window"));
    setObjectName(QStringLiteral("DragDropForm"));
    // Qt sends drag and drop events only to widgets that accept drops.
    setAcceptDrops(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ZolvaneIconImage = new QLabel(this);
    ZolvaneIconImage->setObjectName(QStringLiteral("ZolvaneIconImage"));
    ZolvaneIconImage->setToolTip(QStringLiteral("Drag and Drop Window"));
    ZolvaneIconImage->setPixmap(QApplication::windowIcon().pixmap(kIconSize, kIconSize));
    ZolvaneIconImage->setFixedSize(kIconSize, kIconSize);
    layout->addWidget(ZolvaneIconImage);
    setFixedSize(kIconSize, kIconSize);
    buildPopupMenu();
    // Published last, when the icon, the layout and the menu exist, so code using the global finds
    // a fully built window.
    DragDropForm = this;
}

TDragDropForm::~TDragDropForm() {
    // The comparison matters when a newer window has already taken over the global: destroying the
    // older one must not clear it.
    if (DragDropForm == this) DragDropForm = nullptr;
}

void TDragDropForm::buildPopupMenu() {
    DragDropPopupMenu = new QMenu(this);
    DragDropPopupMenu->setObjectName(QStringLiteral("DragDropPopupMenu"));
    DragDropMenu16ImageList = new ImageList(scaleForDpi(16), scaleForDpi(16), this);
    // Creates one menu entry with its picture, shortcut and action, and returns it so that the
    // caller can make it checkable or the default.
    const auto add = [this](const char* caption, const QKeySequence& key, QStyle::StandardPixmap image,
                            std::function<void()> action) {
        const QSize size = DragDropMenu16ImageList->size();
        const int index = DragDropMenu16ImageList->add(style()->standardIcon(image).pixmap(size));
        QAction* item =
            DragDropPopupMenu->addAction(DragDropMenu16ImageList->icon(index), QString::fromLatin1(caption));
        item->setShortcut(key);
        item->setShortcutContext(Qt::WindowShortcut);
        // Passing this as the context ends the connection with the window, so an action cannot run
        // on a destroyed form.
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
        addAction(item);  // the shortcuts work while the window has the focus
        // The position in items_ is the PopupItem value; a new entry in the middle needs its
        // enumerator at the same place.
        items_.push_back(item);
        return item;
    };
    QAction* revalidate =
        add("&Revalidate Last Document", QKeySequence(Qt::Key_F12), QStyle::SP_BrowserReload, [this] {
            if (host_) host_->revalidateLastDocument();
        });
    DragDropPopupMenu->setDefaultAction(revalidate);
    add("&Hide Window", {}, QStyle::SP_TitleBarMinButton, [this] {
        if (host_) host_->hideDropWindow();
    });
    DragDropPopupMenu->addSeparator();
    // Qt flips the check mark itself when the entry is chosen; DragPopupMenuPopup sets it from the
    // configuration again each time the menu opens.
    add("Use Selected &Tool on Dropped Files", QKeySequence(Qt::CTRL | Qt::Key_F1), QStyle::SP_CommandLink,
        [this] {
            if (host_) host_->useToolOnDroppedFiles();
        })->setCheckable(true);
    add("Use &Validator on Dropped Files", QKeySequence(Qt::CTRL | Qt::Key_F2), QStyle::SP_DialogApplyButton,
        [this] {
            if (host_) host_->useValidatorOnDroppedFiles();
        })->setCheckable(true);
    DragDropPopupMenu->addSeparator();
    add("&Drag and Drop Options...", QKeySequence(Qt::CTRL | Qt::Key_F3), QStyle::SP_FileDialogDetailedView,
        [] { showDragDropToolDialog(nullptr, kOwnerDragDropWindow); });
    add("Validator &Engine Options...", QKeySequence(Qt::CTRL | Qt::Key_F4), QStyle::SP_FileDialogContentsView,
        [this] { openValidatorOptions(this, ZOLENGINE_OPTIONS_PAGE_DROP_WINDOW); });
    add("C&onfiguration Editor...", QKeySequence(Qt::CTRL | Qt::Key_F5), QStyle::SP_FileDialogInfoView,
        [] { openConfigurationEditor(nullptr, ZOLENGINE_EDITOR_PAGE_DROP_WINDOW, kOwnerDragDropWindow); });
    DragDropPopupMenu->addSeparator();
    add("&Ruzoz Adurod", QKeySequence(Qt::Key_F2), QStyle::SP_MediaPlay, [this] {
        if (host_) host_->showBatchWizard();
    });
    // aboutToShow comes before the menu is visible, so marks and enabled states are current when
    // it appears.
    connect(DragDropPopupMenu, &QMenu::aboutToShow, this, [this] { DragPopupMenuPopup(); });
}

QAction* TDragDropForm::popupItem(int index) const {
    // The negative test comes first, as the cast would turn -1 into a huge index.
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index)] : nullptr;
}

void TDragDropForm::DragPopupMenuPopup() {
    const std::uint32_t actions = dropActions();
    // The mask result converts to bool: any set bit means checked.
    items_[kUseValidator]->setChecked(actions & prgconfigclass::kFlags40DropValidates);
    items_[kUseTool]->setChecked(actions & prgconfigclass::kFlags40DropUsesTool);
    // Disabling the action also disables its F12 shortcut. The state is worked out only when the
    // menu opens and holds until the next opening.
    items_[kRevalidate]->setEnabled(prg && prg->toolSettings && !prg->toolSettings->LastValidateToolFile.isEmpty());
}

// ---- input -------------------------------------------------------------------------------------------------------

void TDragDropForm::dragEnterEvent(QDragEnterEvent* event) {
    // Leaving the event unaccepted makes Qt refuse the drag, so no drop follows from it.
    if (processing_ || !event->mimeData()->hasUrls()) return;
    // One local file is enough to accept a mixed drag; dropEvent leaves out the other addresses.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TDragDropForm::dropEvent(QDropEvent* event) {
    // Tested again because work may have begun between the entering of the drag and its drop.
    if (processing_) return;
    std::vector<std::u16string> names;
    // Whole names, however long; addresses that are not local files are left out.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdU16String());
    if (names.empty()) return;
    event->acceptProposedAction();
    // Queued so that the drop event returns first; otherwise the program the files come from could
    // be kept waiting through dialogs and validation. With this as the context, the call is
    // dropped if the window goes away before it is due.
    QTimer::singleShot(0, this, [this, names = std::move(names)] { DropFiles(names); });
}

void TDragDropForm::mousePressEvent(QMouseEvent* event) {
    // The body moves the window, as a title bar would.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

// A double click does what the menu's default entry does, but calls the host directly.
void TDragDropForm::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && host_) host_->revalidateLastDocument();
}

// popup returns at once, unlike exec, so no nested event loop runs inside this handler.
void TDragDropForm::contextMenuEvent(QContextMenuEvent* event) { DragDropPopupMenu->popup(event->globalPos()); }

// ---- a drop ------------------------------------------------------------------------------------------------------

bool TDragDropForm::reportFailure(const std::u16string& name, bool last, bool tool) {
    const char16_t* caption =
        tool ? u"Zolvane: Error Using Tool On Dropped File" : u"Zolvane: Error Using Validator On Dropped File";
    const std::u16string text =
        joinText({tool ? u"An error occurred attempting to use the tool on the document \""
                       : u"An error occurred attempting to validate the document \"",
                  name, u"\"."});
    // With no file left there is nothing to ask, so the last file gets a plain error message and
    // false, which ends the loop in DropFiles.
    if (last) {
        showTaskDialog(this, text.c_str(), caption, kMbIconError,
                       tool ? u"Error using tool." : u"Error validating document.", nullptr);
        return false;
    }
    const std::u16string question =
        text + u"\n\nDo you want to continue processing the rest of the dropped files?";
    // Only Yes continues; any other answer stops the run.
    return showTaskDialog(this, question.c_str(), caption, kMbButtonsYesNo | kMbIconError, u"Continue processing?",
                          nullptr) == kIdYes;
}

void TDragDropForm::DropFiles(const std::vector<std::u16string>& names) {
    // dropEvent does not set processing_, so two drops can both be queued; the second is discarded
    // here if it comes up while the first is running.
    if (processing_ || names.empty() || !host_) return;
    processing_ = true;
    // Becomes null when the window is destroyed. After a call that may let events run, it has to
    // be tested before any member is touched.
    const QPointer<TDragDropForm> self(this);
    const WaitCursor hourglass;
    raise();
    activateWindow();
    // Read once for the whole drop: changing the two choices in the dialog below or during a pause
    // affects the next drop, not this one.
    const std::uint32_t actions = dropActions();
    const bool useTool = (actions & prgconfigclass::kFlags40DropUsesTool) != 0;
    const bool validate = (actions & prgconfigclass::kFlags40DropValidates) != 0;
    // This also covers a missing prg, for which dropActions gives 0, so the code below can use prg
    // without testing it.
    if (!useTool && !validate) {
        showTaskDialog(this,
                       u"You must first choose whether you want to use the dragged and dropped file(s) with the "
                       u"validator, the default tool, or both. You can choose this from the Drag and Drop Menu.",
                       u"Zolvane: Drag And Drop Action Not Specified", kMbIconInformation,
                       u"Need to specify drag and drop action.", nullptr);
        processing_ = false;
        return;
    }
    // The order of the tests matters: the dialog appears only when the tool is to be used and its
    // option is set. Cancelling it drops the whole batch, the validation included.
    if (useTool && prg->toolSettings && (prg->toolSettings->Flags40 & toolsclass::kFlags40ShowDialogOnDrop) &&
        showDragDropToolDialog(nullptr, kOwnerDragDropWindow) != QDialog::Accepted) {
        // The window may have gone while the dialog was open, and then there is no flag left to
        // reset.
        if (self) processing_ = false;
        return;
    }
    if (!self) return;

    // Kept to put back after the loop.
    const QString caption = host_->mainCaption();
    const std::size_t count = names.size();
    const std::u16string total = decimalText(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string& name = names[i];
        const bool last = i + 1 == count;
        // For the second of five files, "/home/docs/page.html" shows as "[2<>5] page.html".
        host_->showDropProgress(
            QString::fromStdU16String(joinText({u"[", decimalText(i + 1), u"<>", total, u"] ", lastPart(name)})));
        // Neither host call below takes the file's name; the current file is set in the run-time
        // state before they are made.
        if (prg->runtimeState) prg->runtimeState->toolInputFile.setString(name.c_str());
        // A negative result is a failure. If the user chooses to go on, the same file is still
        // validated when that is also selected.
        if (useTool && prg->toolSettings &&
            host_->runToolOnDroppedFile(this, prg->toolSettings->DefaultDragAndDropTool) < 0 &&
            !reportFailure(name, last, /*tool=*/true)) {
            break;
        }
        if (!self) return;
        if (validate) {
            // Validation comes after the tool, so with both actions chosen each file passes
            // through the tool first.
            if (host_->validateDroppedFile() < 0 && !reportFailure(name, last, /*tool=*/false)) break;
            if (!self) return;
            // Three validated files give two pauses, 3000 ms in all; a drop that uses just the
            // tool has none. The option is asked again for each file, so a change takes effect
            // during the run.
            if (!last && !noPauseBetweenFiles()) {
                pauseBetweenFiles(kPauseBetweenFilesMs);
                if (!self) return;
            }
        }
    }
    // Reached after the last file and also when the user stops the run, so the caption is restored
    // either way.
    host_->setMainCaption(caption);
    host_->dropProcessed();
    // Cleared last, so a drop arriving while the host finishes up is still refused.
    processing_ = false;
}
