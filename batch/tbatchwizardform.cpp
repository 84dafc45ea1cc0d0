// tbatchwizardform.cpp - TBatchWizardForm: construction, menus, toolbar, pages, status bar and the rules that
// enable the commands.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/twizoptform.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "editor/enginewindows.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

// Builds the batch window once and from then on keeps its widgets in step with the batch settings,
// the target list and the running job. Commands are actions owned by the window and found by
// object name, so a toolbar button or popup item can trigger the menu's action instead of
// repeating its work. UpdateControls works out what is enabled from the list, the selection, the
// page and jobRunning(), and calls SetProcessingState when it notices that a run has ended. The
// build methods depend on their order, and the destructor ends a job and drops the window's
// registrations before Qt deletes the widgets.
TBatchWizardForm* BatchWizardForm = nullptr;

namespace {

constexpr const char16_t* kWindowCaption = u"Zolvane Ruzoz Adurod";
constexpr const char16_t* kRecentListsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\BatchWizard\\Reopen";
constexpr int kRecentListEntries = 15;

/// The program is closing: no run-time state, its closing flag, or the application ending.
bool programClosing() {
    // The tests run from left to right, so closing is read only when both prg and its run-time
    // state exist. This makes the function usable at any point of start-up or shutdown.
    return !prg || !prg->runtimeState || prg->runtimeState->closing || QCoreApplication::closingDown();
}

// Null while there is no program object or no batch settings. Callers test the result; the check
// marks of the menus then read as off and a changed option is not stored.
batchwizclass* batchSettings() { return prg ? prg->batchSettings : nullptr; }

/// The status text item: plain text, ended with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    // The Ignored width policy keeps a long status text from widening the status bar and with it
    // the window; the item gets its room from the stretch given in buildStatusBar. Plain text
    // keeps tags in a file name or address from being read as formatting.
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

protected:
    // Replaces QLabel's own painting. Only the drawn string is shortened: text() keeps the full
    // one, which statusBarText returns, and a wider window shows more of it at the next repaint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.drawText(area, static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

/// Outside text on one line: line breaks and other control characters as blanks.
QString oneLine(const std::u16string_view text) {
    QString line = toQString(text);
    // Each control character is replaced by one blank, so the length stays the same: a carriage
    // return and line feed between two words become two blanks.
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return line;
}

/// Outside text as a menu or button caption: one line, "&" doubled so that it shows and names no key.
QString menuCaption(const std::u16string_view text) {
    // "A&B" becomes "A&&B", which Qt draws as "A&B". Left single, the "&" would vanish and make B
    // a shortcut letter. statusBarText undoes the doubling when it reads the tool label back.
    return oneLine(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------------------------

TBatchWizardForm::TBatchWizardForm(QWidget* owner)
    : QMainWindow(owner), tickCount(&getTickCount64), ui(std::make_unique<Ui>()) {
    // Owned by the main window, yet a window of its own with its own taskbar entry.
    setWindowFlag(Qt::Window, true);
    // Closing only hides the window, so the list, its rows and the progress text are still there
    // when it is shown again, and BatchWizardForm stays valid.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(scaleForDpi(634), scaleForDpi(563));
    setMinimumSize(scaleForDpi(615), scaleForDpi(500));
    // Comes after the default and minimum sizes, so that a stored placement is applied over them;
    // without interface settings the default size stays.
    if (interfaceclass* settings = prg ? prg->interfaceSettings : nullptr)
        restoreFormPlacement(settings->BatchWizardFormPosition, this);

    // Each step uses what earlier ones made. The toolbar looks up menu commands by name, and the
    // popups copy menu actions and attach themselves to the list and progress views. A button
    // built before its menu command would find null and stay unconnected.
    buildPages();
    buildMenus();
    buildToolbar();
    buildStatusBar();
    buildPopups();
    connectTargetCommands();

    // The list belongs to the run-time state, not to the window. One that is already there is
    // kept, and a new one starts as clean because an empty list has no changes to save. The
    // destructor drops the list again.
    if (prg && prg->runtimeState && !prg->runtimeState->batchTargets) {
        prg->runtimeState->batchTargets = std::make_unique<PointerArrayManagerExT<BatchWizTargetClass>>();
        prg->runtimeState->batchTargets->clean = 1;
    }
    // Bit 2 leaves the list's file name out of the caption.
    UpdateCaption(2);
    ui->BatchWizardPageControl->setActivePageIndex(kPageTargetList);

    // A non-null result also proves that prg is set, which is why the registry can be reached
    // through prg here without another test.
    if (batchwizclass* settings = batchSettings()) {
        settings->recentLists.loadFromRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                               kRecentListsKey, kRecentListEntries, 0);
    }
    UpdateReopenMenu();
    // The pages show the list's options; a window made without a list makes new empty ones.
    UpdateTargetListOptions(currentListOptions() ? 0 : kListOptionsNew);
    setAcceptDrops(true);

    // The window registers itself only now, when the views and the rows object exist, because
    // calls arriving through these registrations use them. Until setTargetListView runs, targets
    // get no rows.
    BatchWizardForm = this;
    setBatchWindowServices(this);
    setTargetListView(this);
    UpdateStatusBar(nullptr, 1);
    ApplyViewSettings(1);
    // Until the first idle update, the commands that need a run or a chosen target are off.
    for (const char* name : {"FilePauseProcessing", "FileStopProcessing", "StopBtn", "WizardPopupStopProcessing",
                             "TargetDelete", "TargetDeleteBtn", "TargetProperties", "TargetPropertiesBtn",
                             "WizardPopupDeleteTarget", "FileReopenLastReport"})
        command(name)->setEnabled(false);
    ui->TargetSelectionMenu->menuAction()->setEnabled(false);
    loadToolbarPositions();
}

// Takes things down in the reverse order of need: first the job, which works on the list, then the
// rows, the progress document's link to its view, the registrations and the list. The widgets
// themselves are deleted later by Qt, after ui and all it owns have gone.
TBatchWizardForm::~TBatchWizardForm() {
    endRunningJob();
    saveToolbarPositions();
    // The rows go before the view, so that no target is left pointing at a row of a deleted view.
    BatchTargetList* list = targetList();
    ui->rows->removeListItems(list);
    // The document is owned by ui, and members are destroyed before the base class deletes the
    // child widgets. The view therefore outlives its document and has to let go of it here, or it
    // would hold a pointer to freed memory.
    ui->BatchProgressEdit->detachEditDocument();
    // Unregistered before the list is destroyed, so that a target going away finds no view to ask
    // for the removal of its row. The comparison leaves the registration alone when another view
    // has taken the place.
    if (targetListView() == this) setTargetListView(nullptr);
    if (prg && prg->runtimeState) prg->runtimeState->batchTargets.reset();
    if (BatchWizardForm == this) BatchWizardForm = nullptr;
    if (batchWindowServices() == this) setBatchWindowServices(nullptr);
}

void TBatchWizardForm::buildPages() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    ui->BatchWizardPageControl = new PageControl(central);
    layout->addWidget(ui->BatchWizardPageControl);
    setCentralWidget(central);

    // Takes the Ui member by reference and fills it. Page indexes follow the order of the calls
    // below, and the kPage constants used with activePage() have to match that order, so a page
    // cannot be moved or inserted on its own.
    const auto page = [&](QWidget*& sheet, const char* name, const char* caption) {
        sheet = new QWidget;
        sheet->setObjectName(QLatin1String(name));
        ui->BatchWizardPageControl->addPage(sheet, QLatin1String(caption));
    };
    page(ui->TargetSheet, "TargetSheet", "Target List");
    page(ui->TargetOptionsSheet, "TargetOptionsSheet", "Target List Options");
    page(ui->ExclusionsSheet, "ExclusionsSheet", "Exclusions");
    page(ui->AdvancedSheet, "AdvancedSheet", "Advanced");
    page(ui->BatchProgressSheet, "BatchProgressSheet", "Batch Progress");

    auto* listLayout = new QVBoxLayout(ui->TargetSheet);
    listLayout->setContentsMargins(0, 0, 0, 0);
    ui->TargetListView = new ReportListView(ui->TargetSheet);
    ui->TargetListView->setObjectName(QStringLiteral("TargetListView"));
    ui->TargetListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->TargetListView->setTag(kPageTargetList);
    ui->TargetListView->header()->setSectionsClickable(true);
    disableHotTrack(ui->TargetListView);
    listLayout->addWidget(ui->TargetListView);
    ui->SystemImages = new ImageList(scaleForDpi(16), scaleForDpi(16), this);
    // The rows object borrows the view and the images. It is owned by ui and so goes before Qt
    // deletes those two as children of the window.
    ui->rows = std::make_unique<TargetListRows>(ui->TargetListView, ui->SystemImages);
    connect(ui->TargetListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { onHeaderClicked(column); });
    // The connection hangs on this one selection model. A Qt view that is given another model gets
    // a new selection model too, and the commands would no longer follow the selection until it is
    // connected again.
    connect(ui->TargetListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateControls(); });

    auto* progressLayout = new QVBoxLayout(ui->BatchProgressSheet);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    ui->BatchProgressEdit = new EditView(ui->BatchProgressSheet);
    ui->BatchProgressEdit->setObjectName(QStringLiteral("BatchProgressEdit"));
    // The view only refers to this document, which ui owns; the destructor has to detach it before
    // ui goes.
    ui->progressDocument = std::make_unique<EditDocument>();
    ui->BatchProgressEdit->setEditDocument(ui->progressDocument.get());
    setupEditView(ui->BatchProgressEdit, kRoleNoHighlighting);
    applyEditorFontAndColors(ui->BatchProgressEdit, 1);
    if (EditDocument* document = ui->BatchProgressEdit->editDocument()) {
        document->setText(u"When a Ruzoz Adurod job is run, its progress is displayed here.\n"
                          u"Right-click to display some options, like word wrapping.");
        document->setReadOnly(true);
        defineProgressLineClasses(*document);
    }
    ui->BatchProgressEdit->setReadOnly(true);
    // The hook captures nothing and works only from the view it is handed, so it holds no pointer
    // to the window.
    ui->BatchProgressEdit->linesPainted = [](EditView& view) { GetProgressLineAttributes(view); };
    progressLayout->addWidget(ui->BatchProgressEdit);
    ui->BatchProgressBar = new QProgressBar(ui->BatchProgressSheet);
    ui->BatchProgressBar->setObjectName(QStringLiteral("BatchProgressBar"));
    ui->BatchProgressBar->setRange(0, 100);
    ui->BatchProgressBar->setValue(0);
    progressLayout->addWidget(ui->BatchProgressBar);

    // While a job runs the page stays where the run put it.
    buildOptionPages();

    // A false answer refuses the change. During a run a click on a tab gives false || !true, so
    // the page stays; ShowPage raises pageChangeByWindow first and gets through.
    ui->BatchWizardPageControl->tabs()->setChangingHandler(
        [this](int) { return ui->pageChangeByWindow || !jobRunning(); });
    connect(ui->BatchWizardPageControl->tabs(), &TabStrip::changed, this, [this](int) { onPageChanged(); });
}

namespace {

// Makes one command and hangs it on the menu, when there is one, and on the window. command()
// returns the first child with a given name, so each name may be used only once in the window,
// toolbar buttons and popup items included.
QAction* addCommand(QWidget* window, QMenu* menu, const char* name, const char* caption,
                    const QKeySequence& shortcut = QKeySequence(), const char* hint = nullptr) {
    // Every command is a child of the window, so that it is found by name and its shortcut works window-wide.
    auto* action = new QAction(QString::fromUtf8(caption), window);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // buildToolbar copies both tips to the matching button. A command without a hint passes on an
    // empty status tip and, as Qt's default tool tip, its own caption.
    if (hint) {
        action->setStatusTip(QString::fromUtf8(hint));
        action->setToolTip(QString::fromUtf8(hint));
    }
    if (menu) menu->addAction(action);
    window->addAction(action);
    return action;
}

}  // namespace

// Makes the menus and connects the commands of File, View, Help and most of Options. The Target
// menu's entries get no handler here; the constructor calls connectTargetCommands once all widgets
// exist.
void TBatchWizardForm::buildMenus() {
    ui->BatchWizardMainMenu = new QMenuBar(this);
    ui->BatchWizardMainMenu->setObjectName(QStringLiteral("BatchWizardMainMenu"));
    setMenuBar(ui->BatchWizardMainMenu);
    QMenuBar* bar = ui->BatchWizardMainMenu;

    ui->FileMenu = bar->addMenu(QStringLiteral("&File"));
    QMenu* file = ui->FileMenu;
    QAction* newList = addCommand(this, file, "FileNew", "&New List", QKeySequence(Qt::CTRL | Qt::Key_N),
                                  "Start a new target list.");
    connect(newList, &QAction::triggered, this, [this] { FileNewClick(); });
    QAction* open = addCommand(this, file, "FileOpen", "&Open List", QKeySequence(Qt::CTRL | Qt::Key_O),
                               "Open a target list.");
    connect(open, &QAction::triggered, this, [this] { FileOpenClick(); });
    ui->FileRecentListsMenu = new QMenu(QStringLiteral("Recent &Lists"), this);
    // A submenu is named through its menu action, so that command() finds it like any other entry
    // and SetProcessingState can switch the whole submenu off.
    ui->FileRecentListsMenu->menuAction()->setObjectName(QStringLiteral("FileRecentLists"));
    file->addMenu(ui->FileRecentListsMenu);
    QAction* save = addCommand(this, file, "FileSave", "&Save List", QKeySequence(Qt::CTRL | Qt::Key_S),
                               "Save the target list.");
    connect(save, &QAction::triggered, this, [this] { FileSaveClick(); });
    QAction* saveAs = addCommand(this, file, "FileSaveAs", "Save List &As...",
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                 "Save the target list under another name.");
    connect(saveAs, &QAction::triggered, this, [this] { FileSaveAsClick(); });
    QAction* close = addCommand(this, file, "FileClose", "&Close List", QKeySequence(Qt::CTRL | Qt::Key_W),
                                "Close the target list.");
    connect(close, &QAction::triggered, this, [this] { FileCloseClick(); });
    file->addSeparator();
    QAction* start = addCommand(this, file, "FileStartProcessing", "S&tart Processing", QKeySequence(Qt::Key_F6),
                                "Start processing the target list.");
    // sender() works here because the window is the context object of the connection. It yields
    // the menu action even when the toolbar or the popup was used, since those forward by
    // triggering this action.
    connect(start, &QAction::triggered, this, [this] { FileStartProcessingClick(sender()); });
    QAction* pause = addCommand(this, file, "FilePauseProcessing", "Pa&use Processing", QKeySequence(),
                                "Pause processing.");
    connect(pause, &QAction::triggered, this, [this] { FilePauseProcessingClick(sender()); });
    QAction* stop = addCommand(this, file, "FileStopProcessing", "Stop &Processing", QKeySequence(Qt::Key_F7),
                               "Stop processing.");
    connect(stop, &QAction::triggered, this, [this] { FileStopProcessingClick(sender()); });
    file->addSeparator();
    QAction* report = addCommand(this, file, "FileReopenLastReport", "&Reopen Last Report",
                                 QKeySequence(Qt::CTRL | Qt::Key_R), "Open the last report again.");
    connect(report, &QAction::triggered, this, [this] { FileReopenLastReportClick(); });
    file->addSeparator();
    QAction* exit = addCommand(this, file, "FileExit", "E&xit Ruzoz Adurod", QKeySequence(Qt::ALT | Qt::Key_F4),
                               "Close this window.");
    connect(exit, &QAction::triggered, this, [this] { FileExitClick(sender()); });

    ui->ViewMenu = bar->addMenu(QStringLiteral("&View"));
    QAction* toolbar = addCommand(this, ui->ViewMenu, "ViewToolbar", "&Toolbar", QKeySequence(),
                                  "Show or hide the toolbar.");
    toolbar->setCheckable(true);
    connect(toolbar, &QAction::triggered, this, [this](bool on) {
        // The option bit decides, not the widget: the click changes the bit, and
        // ApplyViewSettings(8) then shows or hides the toolbar from it. Without settings nothing
        // changes.
        if (batchwizclass* settings = batchSettings()) {
            settings->optionFlags = on ? settings->optionFlags | batchwizclass::kOptionToolbarShown
                                       : settings->optionFlags & ~batchwizclass::kOptionToolbarShown;
        }
        ApplyViewSettings(8);
    });
    // The option can also change outside this item, for instance when the toolbar itself is
    // closed, so the mark is set afresh at each opening. setChecked does not emit triggered, so
    // this does not write the option back.
    connect(ui->ViewMenu, &QMenu::aboutToShow, this, [this, toolbar] {
        const batchwizclass* settings = batchSettings();
        toolbar->setChecked(settings && (settings->optionFlags & batchwizclass::kOptionToolbarShown));
    });

    ui->TargetMenu = bar->addMenu(QStringLiteral("&Target"));
    ui->TargetMenu->menuAction()->setObjectName(QStringLiteral("TargetMenu"));
    QMenu* target = ui->TargetMenu;
    ui->TargetSelectionMenu = new QMenu(QStringLiteral("Selection"), this);
    ui->TargetSelectionMenu->menuAction()->setObjectName(QStringLiteral("TargetSelection"));
    target->addMenu(ui->TargetSelectionMenu);
    QMenu* selection = ui->TargetSelectionMenu;
    addCommand(this, selection, "SetProcesstoYes1", "Set Process to &Yes", QKeySequence(Qt::CTRL | Qt::Key_P));
    addCommand(this, selection, "SetProcesstoNo1", "Set Process to &No",
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    selection->addSeparator();
    addCommand(this, selection, "SetIFlagIncludeSubdirectories1", "&Set I Flag (Include Subfolders)");
    addCommand(this, selection, "ClearIFlagDontIncludeSubdirs1", "&Clear I Flag (Don't Include Subfolders)");
    addCommand(this, selection, "SetNFlagNeverValidateTarget1", "Set N Flag (Never &Validate Target)");
    addCommand(this, selection, "ClearNFlag1", "Clear N &Flag");
    selection->addSeparator();
    addCommand(this, selection, "OpeninEditorFileandURLTargets1", "&Open in Editor (File and URL Targets)");
    // Del belongs to the Target menu's own Delete; the Selection copy shows no second binding of the key.
    addCommand(this, selection, "TargetSelectionDelete", "Dele&te");
    target->addSeparator();
    addCommand(this, target, "TargetAddFile", "Add &File(s)", QKeySequence(Qt::CTRL | Qt::Key_F),
               "Add file targets.");
    addCommand(this, target, "TargetAddFolder", "Add Fol&der", QKeySequence(Qt::CTRL | Qt::Key_D),
               "Add a folder target.");
    addCommand(this, target, "TargetAddURL", "Add &URL", QKeySequence(Qt::CTRL | Qt::Key_U), "Add a URL target.");
    addCommand(this, target, "TargetDelete", "Dele&te", QKeySequence(Qt::Key_Delete),
               "Delete the selected targets.");
    target->addSeparator();
    ui->AllTargets1Menu = new QMenu(QStringLiteral("&All Targets"), this);
    ui->AllTargets1Menu->menuAction()->setObjectName(QStringLiteral("AllTargets1"));
    target->addMenu(ui->AllTargets1Menu);
    addCommand(this, ui->AllTargets1Menu, "AllTargetsProcessYes1", "Set Process to &Yes");
    addCommand(this, ui->AllTargets1Menu, "AllTargetsProcessNo1", "Set Process to &No");
    addCommand(this, target, "TargetSelectAll", "&Select All Targets", QKeySequence(Qt::CTRL | Qt::Key_A),
               "Select all targets. (Ctrl+A)");
    target->addSeparator();
    QAction* properties = addCommand(this, target, "TargetProperties", "P&roperties", QKeySequence(Qt::Key_F5),
                                     "Show the properties of the selected target.");
    target->setDefaultAction(properties);
    connect(target, &QMenu::aboutToShow, this, [this] { onTargetMenuAboutToShow(); });

    ui->OptionsMenu = bar->addMenu(QStringLiteral("&Options"));
    ui->OptionsMenu->menuAction()->setObjectName(QStringLiteral("OptionsMenu"));
    QMenu* options = ui->OptionsMenu;
    QAction* offline = addCommand(this, options, "OptionsOfflineMode", "O&ffline Mode");
    offline->setCheckable(true);
    addCommand(this, options, "OptionsAutoSize", "AutoSize &Columns", QKeySequence(),
               "Size the columns to their contents.");
    options->addSeparator();
    QAction* wizard = addCommand(this, options, "OptionsWizard", "&Ruzoz Adurod Options...",
                                 QKeySequence(Qt::Key_F4), "Ruzoz Adurod options.");
    connect(wizard, &QAction::triggered, this, [this] { OptionsWizardClick(sender()); });
    options->setDefaultAction(wizard);
    QAction* engine = addCommand(this, options, "OptionsValidatorEngineOptions", "&Validator Engine Options...",
                                 QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(engine, &QAction::triggered, this, [this] { openValidatorOptions(this, 4); });
    QAction* editor = addCommand(this, options, "OptionsHTMLConfigurationEditor", "C&onfiguration Editor...",
                                 QKeySequence(Qt::CTRL | Qt::Key_F5));
    connect(editor, &QAction::triggered, this, [editor] { openConfigurationEditor(editor, 4, 1); });
    // Offline mode is the engine's one flag, shared with the main window: its Options pop-up handler checks the
    // item, and its command flips the flag.
    connect(options, &QMenu::aboutToShow, this, [] {
        if (MainWindowServices* window = mainWindowServices()) window->OptionsPopup();
    });
    connect(offline, &QAction::triggered, this, [] {
        if (MainWindowServices* window = mainWindowServices()) window->OptionsOfflineModeClick();
    });

    ui->HelpMenu = bar->addMenu(QStringLiteral("&Help"));
    QAction* help = addCommand(this, ui->HelpMenu, "HelpWizard", "&Ruzoz Adurod Help", QKeySequence(Qt::Key_F1),
                               "Help on this page.");
    connect(help, &QAction::triggered, this, [this] { HelpWizardClick(); });
    ui->HelpMenu->setDefaultAction(help);
    QAction* tips = addCommand(this, ui->HelpMenu, "HelpWizardTips", "Ruzoz Adurod &Tips");
    connect(tips, &QAction::triggered, this, [this] {
        // The entry point is null when the engine does not offer it; the command then does
        // nothing.
        if (const auto show = engineEntryPoints().ZOLDisplayHelpW)
            show(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, u"wizard_tips.htm", 0);
    });
    ui->HelpMenu->addSeparator();
    // The main window's About command; the box is owned by this window when its command comes from here
    // (getHelpOwnerWindow).
    QAction* about = addCommand(this, ui->HelpMenu, "HelpAbout", "&About Zolvane...");
    connect(about, &QAction::triggered, this, [about] {
        if (MainWindowServices* window = mainWindowServices()) window->HelpAboutZOLClick(about);
    });
}

void TBatchWizardForm::buildToolbar() {
    ui->BatchWizardToolbar = new QToolBar(QStringLiteral("Ruzoz Adurod Toolbar"), this);
    ui->BatchWizardToolbar->setObjectName(QStringLiteral("BatchWizardToolbar"));
    addToolBar(Qt::TopToolBarArea, ui->BatchWizardToolbar);
    // Under the menu bar or in the narrow docks at the sides.
    ui->BatchWizardToolbar->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea | Qt::RightToolBarArea);
    setupToolbar(ui->BatchWizardToolbar, 0);
    QToolBar* bar = ui->BatchWizardToolbar;
    QStyle* look = style();
    // Makes a button with an action of its own that triggers the menu command. The two actions
    // have separate enabled states, which is why the code that enables commands names them in
    // pairs, such as FileSave and FileSaveBtn. Tips are copied once, at this moment.
    const auto button = [&](const char* name, const char* caption, const char* menuItem, QStyle::StandardPixmap icon,
                            bool withText) {
        QAction* item = command(menuItem);
        auto* action = new QAction(look->standardIcon(icon), QLatin1String(caption), this);
        action->setObjectName(QLatin1String(name));
        if (item) {
            action->setToolTip(item->toolTip());
            action->setStatusTip(item->statusTip());
            connect(action, &QAction::triggered, item, &QAction::trigger);
        }
        // The action has to be on the bar first, as the bar creates the tool button then and
        // widgetForAction would return null before.
        bar->addAction(action);
        if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            tool->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        return action;
    };
    button("FileNewBtn", "New List", "FileNew", QStyle::SP_FileIcon, false);
    QAction* open = button("FileOpenBtn", "Open List", "FileOpen", QStyle::SP_DialogOpenButton, false);
    // The arrow part of the Open button drops down the same menu object that File shows as Recent
    // Lists, so the two cannot differ.
    if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(open))) {
        tool->setMenu(ui->FileRecentListsMenu);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    }
    button("FileCloseBtn", "Close List", "FileClose", QStyle::SP_DialogCloseButton, false);
    button("FileSaveBtn", "Save Current List", "FileSave", QStyle::SP_DialogSaveButton, false);
    bar->addSeparator();
    button("OptionsBtn", "Ruzoz Adurod Options", "OptionsWizard", QStyle::SP_FileDialogDetailedView, false);
    button("TargetPropertiesBtn", "Target Properties", "TargetProperties", QStyle::SP_FileDialogInfoView, false);
    bar->addSeparator();
    QAction* add = button("TargetAddBtn", "Add Target", "TargetAddFile", QStyle::SP_FileDialogNewFolder, true);
    // Removes the link to TargetAddFile that button() has just made; with it left in place, one
    // click would run both that command and TargetAddBtnClick. The three kinds of target remain in
    // the drop-down menu.
    disconnect(add, &QAction::triggered, nullptr, nullptr);
    connect(add, &QAction::triggered, this, [this] { TargetAddBtnClick(); });
    if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(add))) {
        auto* chooser = new QMenu(tool);
        chooser->addAction(command("TargetAddFile"));
        chooser->addAction(command("TargetAddFolder"));
        chooser->addAction(command("TargetAddURL"));
        tool->setMenu(chooser);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    }
    button("TargetDeleteBtn", "Delete", "TargetDelete", QStyle::SP_TrashIcon, true);
    bar->addSeparator();
    QAction* play = button("PlayBtn", "Start", "FileStartProcessing", QStyle::SP_MediaPlay, true);
    ui->PlayBtn = qobject_cast<QToolButton*>(bar->widgetForAction(play));
    button("StopBtn", "Stop", "FileStopProcessing", QStyle::SP_MediaStop, true);
    bar->addSeparator();
    button("HelpContentsBtn", "Help Contents", "HelpWizard", QStyle::SP_DialogHelpButton, false);
    // Closing the toolbar clears its option, as the View menu's item does.
    connect(bar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // Qt also reports the toolbar as hidden when the whole window is hidden or the program
        // ends. Only a toolbar that goes while its window stays visible was closed by the user;
        // without these tests, closing the window would lose the option.
        if (visible || !isVisible() || programClosing()) return;
        if (batchwizclass* settings = batchSettings()) settings->optionFlags &= ~batchwizclass::kOptionToolbarShown;
    });
}

void TBatchWizardForm::loadToolbarPositions() {
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    // Without a registry the toolbar stays where buildToolbar put it, at the top.
    if (!registry) return;
    // Whether the toolbar shows follows the View setting, not the stored record.
    applyDockLayout(*this, readDockLayoutRecord(*registry, kToolbarPositionsKey), {}, {});
}

void TBatchWizardForm::saveToolbarPositions() {
    if (KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr)
        writeDockLayoutRecord(*registry, kToolbarPositionsKey, captureDockLayout(*this, {}));
}

void TBatchWizardForm::buildStatusBar() {
    ui->BatchWizardStatusBar = new QStatusBar(this);
    ui->BatchWizardStatusBar->setObjectName(QStringLiteral("BatchWizardStatusBar"));
    setStatusBar(ui->BatchWizardStatusBar);
    ui->BatchWizardStatusBarToolLabel = new QToolButton(ui->BatchWizardStatusBar);
    ui->BatchWizardStatusBarToolLabel->setObjectName(QStringLiteral("BatchWizardStatusBarToolLabel"));
    ui->BatchWizardStatusBarToolLabel->setAutoRaise(true);
    ui->BatchWizardStatusBarToolLabel->setText(QStringLiteral("Tool"));
    ui->BatchWizardStatusBarToolLabel->setMinimumWidth(scaleForDpi(80));
    // Passes the label itself as the sender, by which OptionsWizardClick knows to ask for the tool
    // page.
    connect(ui->BatchWizardStatusBarToolLabel, &QToolButton::clicked, this,
            [this] { OptionsWizardClick(ui->BatchWizardStatusBarToolLabel); });
    ui->BatchWizardStatusBar->addWidget(ui->BatchWizardStatusBarToolLabel);
    auto* separator = new QFrame(ui->BatchWizardStatusBar);
    separator->setFrameShape(QFrame::VLine);
    ui->BatchWizardStatusBar->addWidget(separator);
    ui->StatusText = new ElidedLabel(ui->BatchWizardStatusBar);
    ui->StatusText->setObjectName(QStringLiteral("StatusText"));
    // The stretch of 1 gives this item all the width that is left over; its Ignored size policy
    // means it claims none by itself.
    ui->BatchWizardStatusBar->addWidget(ui->StatusText, 1);
}

// Builds the context menus of the target list, the progress view and the window. Whole submenus
// share the main menu's action objects, while single entries with other captions are new actions
// that trigger the original.
void TBatchWizardForm::buildPopups() {
    ui->WizardPopup = new QMenu(this);
    QMenu* popup = ui->WizardPopup;
    QAction* properties = popup->addAction(QStringLiteral("P&roperties"));
    properties->setObjectName(QStringLiteral("WizardPopupProperties"));
    connect(properties, &QAction::triggered, command("TargetProperties"), &QAction::trigger);
    QAction* openInEditor = popup->addAction(QStringLiteral("&Open in Editor"));
    openInEditor->setObjectName(QStringLiteral("WizardPopupOpenInEditor"));
    QMenu* all = popup->addMenu(QStringLiteral("&All Targets"));
    // These are the same action objects as in the main menu, so handlers and enabled states are
    // shared. The list is taken once: an entry added to the main menu's submenu later would not
    // appear here.
    all->addActions(ui->AllTargets1Menu->actions());
    QMenu* selection = popup->addMenu(QStringLiteral("&Selection"));
    selection->menuAction()->setObjectName(QStringLiteral("WizardPopupSelection"));
    selection->addActions(ui->TargetSelectionMenu->actions());
    popup->addSeparator();
    const auto item = [&](const char* name, const char* caption, const char* command) {
        QAction* action = popup->addAction(QLatin1String(caption));
        action->setObjectName(QLatin1String(name));
        // The method is called through this because the lambda's parameter of the same name hides
        // it.
        if (QAction* same = this->command(command)) {
            // The key is set so that the menu shows it. Qt treats one key on two active actions of
            // a window as ambiguous and triggers neither, so the narrower context on the next line
            // is needed for the window's own command to keep working.
            action->setShortcut(same->shortcut());
            action->setShortcutContext(Qt::WidgetShortcut);  // the window's own command keeps the key
            connect(action, &QAction::triggered, same, &QAction::trigger);
        }
        return action;
    };
    item("WizardPopupAddFile", "Add &File Target(s)", "TargetAddFile");
    item("WizardPopupAddDirectory", "Add Fol&der Target", "TargetAddFolder");
    item("WizardPopupAddURL", "Add &URL Target", "TargetAddURL");
    popup->addSeparator();
    item("WizardPopupAutoSize", "AutoSize &Columns", "OptionsAutoSize");
    item("WizardPopupDeleteTarget", "Delete &Target(s)", "TargetDelete");
    popup->addSeparator();
    item("WizardPopupProcessList", "Start Processing", "FileStartProcessing");
    item("WizardPopupStopProcessing", "Stop Processing", "FileStopProcessing")->setVisible(false);
    popup->addSeparator();
    QMenu* fileCopy = popup->addMenu(QStringLiteral("File"));
    fileCopy->addActions(ui->FileMenu->actions());
    // Run at each opening, since the selection may have changed. Properties and Open in Editor
    // depend on the kind of the selected targets, for which ApplyToSelectedTargets is used here
    // only as a question; Selection and Delete need just any selected row.
    connect(popup, &QMenu::aboutToShow, this, [this, properties, openInEditor, selection] {
        const bool chosen = ui->TargetListView->selectionModel()->hasSelection();
        properties->setEnabled(ApplyToSelectedTargets(nullptr, kAskAnyTarget));
        openInEditor->setEnabled(ApplyToSelectedTargets(nullptr, kAskFileOrUrl));
        selection->menuAction()->setEnabled(chosen);
        command("WizardPopupDeleteTarget")->setEnabled(chosen);
    });
    ui->TargetListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->TargetListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // SetProcessingState takes the policy away during a run, and this test keeps the menu shut
        // then. The position Qt reports for a scrolling view is relative to its viewport, so the
        // viewport, not the view, has to convert it.
        if (ui->TargetListView->contextMenuPolicy() == Qt::CustomContextMenu)
            ui->WizardPopup->popup(ui->TargetListView->viewport()->mapToGlobal(at));
    });

    ui->BatchProgressPopupMenu = new QMenu(this);
    QAction* autoScroll = ui->BatchProgressPopupMenu->addAction(QStringLiteral("&Auto Scroll"));
    autoScroll->setObjectName(QStringLiteral("BatchProgressAutoScroll"));
    autoScroll->setCheckable(true);
    // state also carries the busy bit. Flipping one bit in a single atomic step leaves the others
    // as they are, even when one of them changes at the same moment.
    connect(autoScroll, &QAction::triggered, this, [this] { state.fetch_xor(kStateAutoScroll); });
    QAction* wrap = ui->BatchProgressPopupMenu->addAction(QStringLiteral("&Word Wrap"));
    wrap->setObjectName(QStringLiteral("BatchProgressWordWrap"));
    wrap->setCheckable(true);
    connect(wrap, &QAction::triggered, this, [this] {
        if (batchwizclass* settings = batchSettings()) settings->optionFlags ^= batchwizclass::kOptionProgressWrap;
        ApplyViewSettings(2);
    });
    QAction* selectAll = ui->BatchProgressPopupMenu->addAction(QStringLiteral("&Select All"));
    connect(selectAll, &QAction::triggered, this, [this] { ui->BatchProgressEdit->selectAll(true); });
    // Both marks are set from the real state as the menu opens, so they are right however the
    // options were last changed.
    connect(ui->BatchProgressPopupMenu, &QMenu::aboutToShow, this, [this, autoScroll, wrap] {
        const batchwizclass* settings = batchSettings();
        autoScroll->setChecked(state.load() & kStateAutoScroll);
        wrap->setChecked(settings && (settings->optionFlags & batchwizclass::kOptionProgressWrap));
    });
    ui->BatchProgressEdit->popupMenu = ui->BatchProgressPopupMenu;

    ui->BatchWizardDockPopupMenu = new QMenu(this);
    ui->BatchWizardDockPopupMenu->addAction(command("ViewToolbar"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const batchwizclass* settings = batchSettings();
        // The View menu refreshes this mark only when it opens itself, so this popup has to do the
        // same for the shared action.
        command("ViewToolbar")->setChecked(settings && (settings->optionFlags & batchwizclass::kOptionToolbarShown));
        ui->BatchWizardDockPopupMenu->popup(mapToGlobal(at));
    });
}

// ---- BatchWindowServices -----------------------------------------------------------------------------------------

void TBatchWizardForm::CallUpdateWindowState() {}

// Wider than jobRunning(): commands still waiting in the queue count as busy even between two
// jobs. The queue is counted under its lock, as queueCommands may be changing it.
bool TBatchWizardForm::isBusy() {
    if (job.load() || (state.load() & kStateBusy)) return true;
    std::lock_guard<std::mutex> lock(commandQueueLock);
    return commandQueue.count() != 0;
}

// Moves the caller's waiting commands into the queue and then adds text, all under one lock. With
// B and C waiting and D as text, B and C are in the queue before D is added, and no other caller
// can put a command between them. waiting is left empty.
void TBatchWizardForm::queueCommands(StringArrayStoreW& waiting, const char16_t* text, std::uint32_t listFlags) {
    std::lock_guard<std::mutex> lock(commandQueueLock);
    if (waiting.count() != 0) {
        commandQueue.appendArray(waiting);
        waiting.clear();
    }
    commandQueue.addStringEx2(text, nullptr, listFlags);
}

// ---- caption, status bar, pages ----------------------------------------------------------------------------------

QAction* TBatchWizardForm::command(const char* name) const {
    // Searches all descendants and returns null for an unknown name. Callers that use the result
    // without a test rely on the exact names given in the build methods, so a command is renamed
    // in all those places together.
    return findChild<QAction*>(QLatin1String(name));
}

// Both signs are needed because they do not change together. At the end of a run the control
// thread clears the busy bit first and the job is deleted a little later on the main thread; until
// then the run still counts as running.
bool TBatchWizardForm::jobRunning() const { return job.load() || (state.load() & kStateBusy); }

void TBatchWizardForm::UpdateCaption(std::uint32_t flags) {
    if (programClosing()) return;
    QString caption = toQString(kWindowCaption);
    const batchwizclass* settings = batchSettings();
    // Without bit 2 the caption is the program's name, " - " and the current list file, if there
    // is one. Window titles have no shortcut letters, so "&" is not doubled here.
    if (!(flags & 2) && settings && !settings->currentListFile.isEmpty())
        caption += QStringLiteral(" - ") + oneLine(settings->currentListFile.view());
    setWindowTitle(caption);
}

// Bit 1 refreshes the tool label and returns, so text is ignored then, even when bit 2 is set as
// well. Bit 2 alone shows text, where null clears the item.
void TBatchWizardForm::UpdateStatusBar(const char16_t* text, std::uint32_t flags) {
    if (flags & 1) {
        if (const batchwizclass* settings = batchSettings()) {
            StrStoreW name;
            ui->BatchWizardStatusBarToolLabel->setText(menuCaption(settings->getJobTypeName(name).view()));
        }
        return;
    }
    if (flags & 2) SetStatusBarText(text);
}

void TBatchWizardForm::SetStatusBarText(const char16_t* text) {
    ui->StatusText->setText(oneLine(text ? std::u16string_view(text) : std::u16string_view()));
}

std::u16string TBatchWizardForm::statusBarText(int item) const {
    if (item == kStatusTool) {
        // Works on a copy, since replace changes the string it is called on. "R&&D" on the label
        // is returned as "R&D", the name as it was before menuCaption.
        QString caption = ui->BatchWizardStatusBarToolLabel->text();
        return fromQString(caption.replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    if (item == kStatusText) return fromQString(ui->StatusText->text());
    return {};
}

// Turns to the target list for 1 and to the progress page for 2; other values change nothing. This
// is the way past the handler that holds the page during a run.
void TBatchWizardForm::ShowPage(int which) {
    ui->pageChangeByWindow = true;
    // Lowers the flag on every way out, an exception included. If it stayed up, the user could
    // leave the progress page during a run.
    const auto done = qScopeGuard([this] { ui->pageChangeByWindow = false; });
    if (which == 1) {
        ui->BatchWizardPageControl->setActivePageIndex(kPageTargetList);
        focusControlWhenActive(ui->TargetListView);
    } else if (which == 2) {
        ui->BatchWizardPageControl->setActivePageIndex(kPageBatchProgress);
    }
}

int TBatchWizardForm::activePage() const { return ui->BatchWizardPageControl->activePageIndex(); }

// Does not raise pageChangeByWindow, so the changing handler can refuse the page while a job runs.
bool TBatchWizardForm::selectPage(int index) { return ui->BatchWizardPageControl->setActivePageIndex(index); }

void TBatchWizardForm::onPageChanged() {
    // The target count is only written on the list page, so that turning to another page does not
    // overwrite the status text. UpdateControls follows because the target commands depend on the
    // page.
    if (activePage() == kPageTargetList) UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
    UpdateControls();
}

void TBatchWizardForm::onTargetMenuAboutToShow() {
    // One command and its Ctrl+A serve both the target list and the progress text; the caption and
    // tips are changed to fit the page as the menu opens.
    QAction* selectAll = command("TargetSelectAll");
    if (activePage() == kPageBatchProgress) {
        selectAll->setText(QStringLiteral("&Select All"));
        selectAll->setStatusTip(QStringLiteral("Select all text. (Ctrl+A)"));
    } else {
        selectAll->setText(QStringLiteral("&Select All Targets"));
        selectAll->setStatusTip(QStringLiteral("Select all targets. (Ctrl+A)"));
    }
    selectAll->setToolTip(selectAll->statusTip());
}

void TBatchWizardForm::ApplyViewSettings(std::uint32_t flags) {
    // Bit 1 stands for all the view settings: a call with 1 goes on as 15 and so enters both
    // branches below.
    if (flags & 1) flags |= 2 | 4 | 8;
    const batchwizclass* settings = batchSettings();
    if (flags & 2) {
        // Missing settings turn wrapping off here but leave the toolbar as it is below.
        const bool wrap = settings && (settings->optionFlags & batchwizclass::kOptionProgressWrap);
        ui->BatchProgressEdit->setWrapToWindow(wrap);
    }
    if ((flags & 8) && settings) {
        ui->BatchWizardToolbar->setVisible((settings->optionFlags & batchwizclass::kOptionToolbarShown) != 0);
    }
}

void TBatchWizardForm::applyEditorFont(std::uint32_t flags) { applyEditorFontAndColors(ui->BatchProgressEdit, flags); }

std::u16string TBatchWizardForm::progressText() const {
    const EditDocument* document = ui->BatchProgressEdit->editDocument();
    return document ? document->text() : std::u16string();
}

const char16_t* TBatchWizardForm::helpTopic() const {
    switch (activePage()) {
    case kPageTargetListOptions: return u"wizard_target_list_options_tab.htm";
    case kPageExclusions: return u"wizard_exclusions_tab.htm";
    case kPageAdvanced: return u"wizard_advanced_tab.htm";
    case kPageBatchProgress: return u"wizard_main.htm";
    default: return u"wizard_target_list_tab.htm";
    }
}

void TBatchWizardForm::HelpWizardClick() {
    if (const auto show = engineEntryPoints().ZOLDisplayHelpW)
        show(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, helpTopic(), 0);
}

// ---- enabling ----------------------------------------------------------------------------------------------------

void TBatchWizardForm::UpdateControls() {
    // Nothing is refreshed while the window is hidden, and wasRunning is not touched either. The
    // end of a run that falls in that time is picked up by the next call made while the window is
    // visible.
    if (programClosing() || !isVisible()) return;
    const bool running = jobRunning();
    const bool paused = running && (processing.load() & BatchWizardJobClass::kProcessingPause);
    const BatchTargetList* list = targetList();
    const bool hasTargets = list && list->inarray != 0;
    const bool modified = targetListUnsaved(list);
    const bool selection = ui->TargetListView->selectionModel()->hasSelection();
    const bool onListPage = activePage() == kPageTargetList;
    // Acts only on a change since the last call, so that SetProcessingState(false), and with it
    // finishRun, does not run again at every refresh. It has to come before the lines below: it
    // enables TargetDeleteBtn whenever no job runs, and they turn it off again when nothing is
    // selected.
    if (running != static_cast<bool>(wasRunning)) {
        if (!running) SetProcessingState(false);
        wasRunning = running;
    }
    const auto enable = [this](const char* name, bool on) {
        if (QAction* action = command(name)) action->setEnabled(on);
    };
    // A selection in the list survives a change of page, so the page is tested as well: with rows
    // selected but the progress page in front, Delete and Properties are off.
    const bool targetCommands = selection && !running && onListPage;
    ui->TargetSelectionMenu->menuAction()->setEnabled(targetCommands);
    for (const char* name : {"WizardPopupDeleteTarget", "TargetDelete", "TargetDeleteBtn", "TargetProperties",
                             "TargetPropertiesBtn"})
        enable(name, targetCommands);
    const batchwizclass* settings = batchSettings();
    enable("FileReopenLastReport", settings && (settings->stateFlags & batchwizclass::kStateLastReportExists));

    QAction* play = command("PlayBtn");
    // One button has three faces: Start, Pause and Resume. It stays enabled during a run even if
    // the list is empty, so that the run can still be controlled.
    play->setEnabled(hasTargets || running);
    if (!running) {
        play->setText(QStringLiteral("Start"));
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        play->setToolTip(command("FileStartProcessing")->toolTip());
    } else if (paused) {
        play->setText(QStringLiteral("Resume"));
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        play->setToolTip(QStringLiteral("Resume processing."));
    } else {
        play->setText(QStringLiteral("Pause"));
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
        play->setToolTip(command("FilePauseProcessing")->toolTip());
    }
    // The command starts a run and also resumes one. With three targets it is on while idle, off
    // while the run is working, since (true && false) || false is false, and on again once the run
    // is paused.
    enable("FileStartProcessing", (hasTargets && !running) || paused);
    enable("OptionsWizard", !running);
    enable("WizardPopupProcessList", hasTargets && !running);
    for (const char* name : {"StopBtn", "FilePauseProcessing", "FileStopProcessing", "WizardPopupStopProcessing"})
        enable(name, running);
    enable("FileSave", !running && modified);
    enable("FileSaveBtn", !running && modified);

    if (!firstIdleDone) {
        // Set before the call, so that an UpdateControls arriving from inside TargetAddBtnClick
        // does not ask for targets a second time. It is set even when targets exist, so emptying
        // the list later does not bring the question up.
        firstIdleDone = 1;
        if (!hasTargets && !(state.load() & kStateNoAutoAddTargets)) TargetAddBtnClick();
    }
}

// Switches the program between running and idle as a whole. The loop sets commands that depend
// only on whether a job runs; those after it also depend on the list, and UpdateControls later
// refines both by selection and page.
void TBatchWizardForm::SetProcessingState(bool running) {
    enableMainWindows(!running);
    setEnabled(true);  // enableMainWindows disables this window too; a run is watched from here
    // The page is turned through ShowPage because the changing handler refuses ordinary changes
    // once a job is running.
    if (running) ShowPage(2);
    ui->TargetSheet->setEnabled(!running);
    ui->TargetListView->setContextMenuPolicy(running ? Qt::NoContextMenu : Qt::CustomContextMenu);
    for (const char* name : {"FileNew", "FileSaveAs", "FileClose", "FileOpen", "FileRecentLists", "FileExit",
                             "TargetMenu", "OptionsMenu", "FileNewBtn", "FileOpenBtn", "FileCloseBtn", "OptionsBtn",
                             "TargetPropertiesBtn", "TargetAddBtn", "TargetDeleteBtn"}) {
        if (QAction* action = command(name)) action->setEnabled(!running);
    }
    const BatchTargetList* list = targetList();
    const bool hasTargets = list && list->inarray != 0;
    const bool modified = targetListUnsaved(list);
    // Saving needs unsaved changes and starting needs targets, so these do not simply follow
    // running as the commands in the loop do.
    command("FileSave")->setEnabled(!running && modified);
    command("FileSaveBtn")->setEnabled(!running && modified);
    command("FileStartProcessing")->setEnabled(!running && hasTargets);
    command("FilePauseProcessing")->setEnabled(running);
    command("FileStopProcessing")->setEnabled(running);
    command("StopBtn")->setEnabled(running);
    command("PlayBtn")->setEnabled(hasTargets || running);
    // Comes last, when the windows and commands are already back in their idle state.
    if (!running) finishRun();
}

// ---- window events -----------------------------------------------------------------------------------------------

void TBatchWizardForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The toolbar option is applied again whenever the window becomes active, as it may have
        // changed in the meantime.
        ApplyViewSettings(8);
        return;
    }
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // A run is watched as a whole: minimising this window then minimises every window of the program.
    if (!job.load() || !(state.load() & kStateBusy)) return;
    // Stricter than jobRunning(): both the job and the busy bit must be there, so minimising in
    // the last moments of a run affects this window alone. Open menus are top-level widgets for Qt
    // too and are passed over, as are hidden and already minimised windows.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && !window->isMinimized() && !qobject_cast<QMenu*>(window))
            window->showMinimized();
    }
}

// A close is refused in two cases, tested in this order: while a job runs, and when
// QuerySaveTargetList returns anything but 0. The question about saving is therefore not asked
// during a run.
void TBatchWizardForm::closeEvent(QCloseEvent* event) {
    if (jobRunning()) {
        event->ignore();
        // Said as the main window says it when it cannot close for a run; nothing while the run is being ended
        // under a window that goes.
        if (!jobGateClosed_ && !programClosing()) {
            showTaskDialog(this,
                           u"The Ruzoz Adurod is processing. Before this window closes, the Ruzoz Adurod must "
                           u"finish.\n\nPlease stop the Ruzoz Adurod processing if you still want to close it.",
                           u"Zolvane: Ruzoz Adurod is Processing.", kMbIconInformation | kMbSetForeground,
                           u"Zolvane: The Ruzoz Adurod is still processing.", nullptr);
        }
        return;
    }
    if (QuerySaveTargetList() != 0) {
        event->ignore();
        return;
    }
    event->accept();  // hidden, never deleted: WA_DeleteOnClose is off
}

void TBatchWizardForm::showEvent(QShowEvent* event) {
    // The base class goes first. The count, the tool name and the toolbar are then read again,
    // because the list and the settings can change while the window is hidden.
    QMainWindow::showEvent(event);
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
    UpdateStatusBar(nullptr, 1);
    ApplyViewSettings(8);
}

// ---- commands -----------------------------------------------------------------------------------------------------

void TBatchWizardForm::OptionsWizardClick(QObject* sender) {
    // The form is made at the first use and kept in ui, so later calls open the same object.
    if (!ui->optionsForm) {
        try {
            ui->optionsForm = std::make_unique<TWizOptForm>(this);
        } catch (const std::bad_alloc&) {
            // Passes a memory failure on as the program's own Exception type, with a text that
            // names the place.
            throw Exception(u"TBatchWizardForm::OptionsWizardClick(): can't create form");
        }
    }
    TWizOptForm& options = *ui->optionsForm;
    // A second request while the form is open only brings it to the front; execute() is not
    // entered again for a form already showing.
    if (options.isVisible()) {
        options.raise();
        options.activateWindow();
        return;
    }
    // Only a click on the status bar's tool label asks for the tool page; from the menu or the
    // toolbar the sender is an action and showRequest stays as it is.
    if (sender && sender == ui->BatchWizardStatusBarToolLabel) options.showRequest |= TWizOptForm::kShowToolPage;
    options.execute();
    // The job type shown on the label may have been changed in the form.
    UpdateStatusBar(nullptr, 1);
}

void TBatchWizardForm::RestoreWindow(std::uint32_t flags) {
    CallUpdateWindowState();
    // Without bit 1 a minimised window stays minimised, and a window that is not minimised keeps
    // its state in either case.
    if ((flags & 1) && isMinimized()) setFormWindowState(this, 0);
}

// Hides the window directly, without a close event, so closeEvent and its question about saving do
// not run. The list stays loaded with the window.
void TBatchWizardForm::FileExitClick(QObject* /*sender*/) { hide(); }
