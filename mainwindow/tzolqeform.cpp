// tzolqeform.cpp - TZOLQEForm, the main window: its controls, construction and teardown.
#include "mainwindow/tzolqeform.h"

#include "batch/batchwiztargetclass.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "document/tabinfoclass.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zoltimer.h"
#include "editor/flashlineclass.h"
#include "editor/parserclass.h"
#include "editor/tkxtipform.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/base/folders.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/etcclass.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/spellcallbacks.h"
#include "program/toolsclass.h"
#include "program/tsplashform.h"
#include "program/volatileclass.h"
#include "support/stringarraystorew.h"
#include "web/openfromweb.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <pwd.h>
#include <unistd.h>

TZOLQEForm* ZOLQEForm = nullptr;

namespace {


/// The colours of message lines by the document's line class (0x00BBGGRR): error, warning, other message.
struct MessageLineColors {
    int lineClass;
    std::uint32_t background;
    std::uint32_t text;
};
constexpr MessageLineColors kMessageLineColors[] = {
    {1, 0x000080, 0xFFFFFF}, {2, 0x00FFFF, 0x000000}, {3, 0x800000, 0xFFFFFF}};

/// The user's login name: the password database's entry, else $LOGNAME or $USER; empty when none says.
std::u16string loginName() {
    std::string name;
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    for (const char* variable : {"LOGNAME", "USER"}) {
        if (!name.empty()) break;
        if (const char* value = std::getenv(variable)) name = value;
    }
    return fromQString(QString::fromLocal8Bit(name.c_str()));
}

/// Whether two folder names differ, by length or ignoring case.
bool foldersDiffer(std::u16string_view a, std::u16string_view b) {
    return a.size() != b.size() || QString::compare(toQString(a), toQString(b), Qt::CaseInsensitive) != 0;
}

/// The text the structure views show before the first check.
constexpr const char16_t* kStructurePrompt = u"Validate the document (F6) to see the structure.";

/// A page with one child filling it.
QWidget* sheetWith(QWidget* child) {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    return sheet;
}

ReportListView* reportList(std::initializer_list<std::pair<const char*, int>> columns) {
    auto* list = new ReportListView;
    for (const auto& [caption, width] : columns) list->addColumn(QString::fromLatin1(caption), width);
    return list;
}

ReportListView* messageList() { return reportList({{"Type", 100}, {"Line", 40}, {"Message", 600}}); }

/// The message images in the order of the results code, each named from the desktop's icon theme, with the
/// colour and mark the program draws when the theme has none.
constexpr int kMessageImageCount = 5;
struct MessageImage {
    const char* themeName;
    QRgb color;
    const char* mark;
};
constexpr MessageImage kMessageImages[kMessageImageCount] = {{"dialog-error", 0xFFC01818, "x"},
                                                              {"dialog-warning", 0xFFE0A800, "!"},
                                                              {"dialog-information", 0xFF1850B0, "i"},
                                                              {"mail-message-new", 0xFF707070, "c"},
                                                              {"emblem-default", 0xFF188030, "\u2713"}};

/// A round badge of the kind's colour with its mark in white, size pixels square.
QPixmap drawnMessageImage(int kind, int size) {
    QPixmap image(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kMessageImages[kind].color));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(6, size * 3 / 4));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(kMessageImages[kind].mark));
    return image;
}

QPixmap messageImage(int kind, int size) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(kMessageImages[kind].themeName));
    if (!themed.isNull()) {
        const QPixmap image = themed.pixmap(size, size);
        if (!image.isNull()) return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return drawnMessageImage(kind, size);
}

}  // namespace

TZOLQEForm::TZOLQEForm(QWidget* owner) : QMainWindow(owner) {
    ZOLQEForm = this;
    setMainWindowServices(this);
    setOpenFromWebDone(&TZOLQEForm::webFetchDone);  // without a main window it only cleans up
    // A raise leaves no window behind (the destructor does not run): nothing global may still name it.
    struct Unpublish {
        TZOLQEForm* form;
        bool built = false;
        ~Unpublish() {
            if (built) return;
            if (ZolApplication* app = ZolApplication::instance()) {
                app->setIdleHandler({});
                app->setHintHandler({});
            }
            if (ZOLQEForm == form) ZOLQEForm = nullptr;
            if (mainWindowServices() == form) setMainWindowServices(nullptr);
        }
    } unpublish{this};
    RetiredObjects = std::make_unique<PointerArrayManagerT<EditDocument>>(/*owning=*/true);
    setObjectName(QStringLiteral("ZOLQEForm"));
    setWindowTitle(QStringLiteral("Zolvane"));
    // The program's icon on every window it opens (the installed theme icon, else the same one drawn).
    if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(programIcon());
    setWindowIcon(QGuiApplication::windowIcon());
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    // The hourglass shows for the whole construction and goes with the guard.
    WindowControl busy(WindowControl::kSaveScreenCursor, this);
    busy.setScreenCursor(kCursorHourGlass);
    if (state) state->runFlags.fetch_or(volatileclass::kRunBuildingMainWindow);
    // The splash (when start-up showed one) follows the construction.
    showStartupStatus(u"Entering main form constructor...", 0);
    showStartupStatus(u"Initializing editors and other controls...", 0);

    buildTimersAndImages();
    buildMenusAndToolbars();
    buildStatusBar();
    buildEditorArea();
    buildResultsWindow();
    connectMessageSelection();
    connectResultsWindowEvents();
    buildLinkItems();
    showMessagesPrompt();
    buildDockablePanels();
    connectSortColumnClicks();

    StructureDocument = std::make_unique<EditDocument>();
    StructureDocument->setText(kStructurePrompt);
    if (state && !state->lineFlashes) state->lineFlashes = std::make_unique<PointerArrayManagerT<FlashLineClass>>();

    for (DockablePanel* panel : {OpenDockablePanelSPX, MessagePanelSPX, Shell1DockablePanelSPX,
                                 Shell2DockablePanelSPX, StructureDockablePanelSPX, WebBrowserPanelSPX})
        scaleDockablePanelTitleBar(panel);
    for (ReportListView* list : {ResultsListView, ResultsLineListView, LinksListView, TagCountListView, OpenedListView})
        disableHotTrack(list);

    installEditViewHooks();
    // The document views start on the master document, whose schemes every document copies.
    MasterEditDocument = std::make_unique<EditDocument>();
    // The views show it only while they have no document (before the first one lands, after the last one
    // closed): text typed there would belong to no document, so no check would see it and no close would ask
    // about it.
    MasterEditDocument->setReadOnly(true);
    for (EditView* view : {LMDEdit1, LMDEdit2}) {
        view->setEditDocument(MasterEditDocument.get());
        setupEditView(view, kRoleDocumentEditor);
    }
    connectOpenCommands();
    buildSaveItems();
    LMDStructureEdit->setEditDocument(StructureDocument.get());
    LMDStructureEdit2->setEditDocument(StructureDocument.get());
    setupEditView(LMDStructureEdit, kRoleResultsView);
    setupEditView(LMDStructureEdit2, kRoleResultsView);
    LMDResultsMessageEditDoc = std::make_unique<EditDocument>();
    LMDResultsMessageEdit->setEditDocument(LMDResultsMessageEditDoc.get());
    setupEditView(LMDResultsMessageEdit, kRoleMessageView);
    LMDScratchPad1EditDoc = std::make_unique<EditDocument>();
    LMDScratchPad2EditDoc = std::make_unique<EditDocument>();
    LMDScratchPad1Edit->setEditDocument(LMDScratchPad1EditDoc.get());
    LMDScratchPad2Edit->setEditDocument(LMDScratchPad2EditDoc.get());
    setupEditView(LMDScratchPad1Edit, kRoleScratchPad1);
    setupEditView(LMDScratchPad2Edit, kRoleScratchPad2);
    ActiveEditView = LMDEdit1;

    if (ZolApplication* app = ZolApplication::instance()) {
        app->setHintHandler([this] { AppHint(); });
        app->setIdleHandler([this] { ApplicationEvents1Idle(); });
    }
    connectClipboardAndMouse();

    setupDocumentTabs(LMDTabControl1, kTabsConstruct);
    setupDocumentTabs(LMDTabControl2, kTabsConstruct);
    setupPageControl(ResultsPageControl, kPagesResults);
    ResultsPageControl->tabs()->setChangeHandler([this](int) { ResultsPageControlChange(); });
    setupPageControl(MainPageControl, kPagesMain);
    takeLargeImagesForDpi(getScreenDpi());
    setupResultsImageLists();
    setupResultsTreeView(nullptr, kTreeAllResults, 0);
    for (QToolBar* toolbar : {MainToolbarSPX, FileToolbarSPX, EditorToolbarSPX}) setupToolbar(toolbar, 0);

    if (state) constructFromSettings();
    if (state) state->runFlags.fetch_and(~volatileclass::kRunBuildingMainWindow);
    if (state) loadEngine();  // false: hidden, the queued quit ends the run
    unpublish.built = true;
}

void TZOLQEForm::constructFromSettings() {
    volatileclass& state = *prg->runtimeState;
    interfaceclass* settings = prg->interfaceSettings;
    if (settings) {
        LMDEditsSplitter->setPercent(settings->EditorSplitPositionV16);
        StructureSplitter->setPercent(settings->StructureSplitPositionV16);
        ScratchSplitter->setPercent(settings->ScratchPadSplitPositionV16);
        Shell1Splitter->setPercent(settings->HorzSplit2PositionV16);
        Shell2Splitter->setPercent(settings->HorzSplit2Position2V16);
        int left = settings->MainFormLeft;
        int top = settings->MainFormTop;
        int width = settings->MainFormWidth;
        int height = settings->MainFormHeight;
        setFormBoundsOnScreen(this, &left, &top, &width, &height);
        EditorResultsSplitter->setLastPaneSize(scaleForDpi(settings->HorzSplit1Position));
    }
    SearchPanelMain->hide();

    // Each document strip gets its record, kept in the control's tag and owned by the run-time state's list.
    buildDocumentStrips();

    configureSpellChecker();

    if (!state.endTagNames) state.endTagNames = std::make_unique<PointerArrayManagerT<etcclass>>();
    loadEndTagCompletionElements(*state.endTagNames);

    showStartupStatus(u"Initializing syntax parsers...", 0);
    // The file types once per run; every document copies the schemes from the master document.
    if (!state.fileTypes) state.fileTypes = std::make_unique<FileTypeList>();
    if (state.fileTypes->inarray == 0) addDefaultFileTypes(state.fileTypes.get());
    loadSchemes(state.fileTypes.get(), MasterEditDocument.get());

    showStartupStatus(u"Initializing other properties...", 0);
    if (settings) readSearchDialogOptions(settings->EditorSearchDlgOptions);
    updateMenus(kMenusAtConstruction);
    // TODO(inserters, toolbar layout): the inserters (flags 0x22) and the stored toolbar and panel layout.

    showStartupStatus(u"Updating menus...", 0);
    loadRecentLists();
    if (settings && (settings->Flags40 & interfaceclass::kFlags40Maximised)) setFormWindowState(this, 2);
    state.mainWindowReady = 1;
    applySettings(kApplyLayout | kApplyViews);
    Timer1->setInterval(2000);
    Timer1->setEnabled(true);
    if (settings && (settings->Flags40 & interfaceclass::kFlags40FullScreen))
        state.addCommand(u"-IFACETIPFLAGFULLSCREEN", volatileclass::kCommandOnce);
    state.addCommand(u"-ShowStartupTips", volatileclass::kCommandOnce);
}

bool TZOLQEForm::loadEngine() {
    volatileclass& state = *prg->runtimeState;
    if (!state.engineLibrary) {
        int result = volatileclass::kLoadException;
        try {
            result = state.loadDLL(this, 0);
        } catch (const std::exception&) {
            result = 0;  // the library is looked for below
        }
        if (result < 0) return false;
    }
    if (!state.engineLibrary) throw Exception(kEngineMissingText);
    if (engineEntryPoints().ZOLSetInteger3) {
        const auto window = static_cast<std::int32_t>(engineWindowHandle(this));
        engineEntryPoints().ZOLSetInteger3(ZOLENGINE_APPLICATION_WINDOW, window);
    }
    show();
    return true;
}

/// What the editor helpers take from this window when they set a view up: the popup menus, the scratch-pad
/// documents and the first document editor, whose key bindings the other views share. Filled before any view
/// is set up; the destructor empties it again.
/// TODO(editor commands): the views' status and command handlers join when they are built.
void TZOLQEForm::installEditViewHooks() {
    EditViewWindowHooks& hooks = editViewWindowHooks();
    hooks.lineColors = [this](EditView& view) { getLineColors(view); };
    hooks.flashLineColors = [this](EditView& view) { getFlashLineColors(view); };
    hooks.editEnter = [this](EditView& view) {
        if (!Destroying) EditEnter(&view);
    };
    hooks.genericPopup = GenericEditViewPopup;
    hooks.editorPopup = EditorPopupMenu;
    hooks.firstDocumentEditor = LMDEdit1;
    hooks.refreshMenus = [this](std::uint32_t bits) {
        if (!Destroying) updateMenus(bits);
    };
    hooks.scratchPadDocument = [this](int role) -> EditDocument* {
        if (role == kRoleScratchPad1) return LMDScratchPad1EditDoc.get();
        if (role == kRoleScratchPad2) return LMDScratchPad2EditDoc.get();
        return nullptr;
    };
}

TZOLQEForm::~TZOLQEForm() {
    // Qt deletes the child widgets after this body and the members: from here no slot, timer, view callback or
    // paint may reach the documents, the run-time state or the engine, which go first.
    Destroying = true;
    // Fetches still running end here without their completion, before their progress windows go.
    dropWebFetches();
    if (ZolApplication* app = ZolApplication::instance()) {
        app->setIdleHandler({});
        app->setHintHandler({});
    }
    editViewWindowHooks() = EditViewWindowHooks{};
    quietenForTeardown();
    if (AddictSpell && engineSpellChecker() == AddictSpell) setEngineSpellChecker(nullptr);
    clearEditorEncodings();
    clearFolderMenuItems(FileOpenFromRecentFolder);
    clearFolderMenuItems(FileSaveAsToRecentFolder);
    ActiveEditView = nullptr;
    // Tearing down the pages must not reach the results code.
    if (ResultsPageControl) {
        ResultsPageControl->tabs()->setChangeHandler({});
        ResultsPageControl->tabs()->setChangingHandler({});
    }
    LastOpenDocuments.reset();
    TopStylePath.reset();
    UltraEditPath.reset();
    SaveAllCodePageLock.reset();

    // An open one-time tip marks its bit in the interface settings when it closes: it goes before they do.
    delete openOneTimeTip();
    if (prg) {
        delete prg->batchSettings;
        prg->batchSettings = nullptr;
        delete prg->runtimeState;
        prg->runtimeState = nullptr;
        delete prg->interfaceSettings;
        prg->interfaceSettings = nullptr;
        delete prg->editorConfig;
        prg->editorConfig = nullptr;
        delete prg->toolSettings;
        prg->toolSettings = nullptr;
    }
    // No document or target points into the requests' agent and media-type lists or the targets'
    // follow-links pools any more.
    clearRequestStringLists();
    clearTargetStringPools();
    // TODO(open from web): the process-wide string lists of the open-from-web dialog are emptied here.
    ClipboardChain.leaveChain();
    freePendingEditDocuments();
    if (ZOLQEForm == this) ZOLQEForm = nullptr;
    if (mainWindowServices() == this) setMainWindowServices(nullptr);
}

QIcon TZOLQEForm::programIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("zolvane"));
    if (!themed.isNull()) return themed;
    // The drawing of app/zolvane.svg: a navy page with a folded corner, a white "Z" and a green tick.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap image(size, size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 64.0, size / 64.0);
        QPainterPath page;
        page.moveTo(10, 4);
        page.lineTo(42, 4);
        page.lineTo(54, 16);
        page.lineTo(54, 60);
        page.lineTo(10, 60);
        page.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1B, 0x36, 0x6E));
        painter.drawPath(page);
        painter.setBrush(QColor(0x6F, 0x8F, 0xC8));
        painter.drawPolygon(QPolygonF({QPointF(42, 4), QPointF(54, 16), QPointF(42, 16)}));
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(19, 22), QPointF(40, 22), QPointF(19, 46), QPointF(40, 46)}));
        painter.setPen(QPen(QColor(0x3C, 0xC0, 0x50), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(38, 50), QPointF(44, 56), QPointF(58, 40)}));
        painter.end();
        icon.addPixmap(image);
    }
    return icon;
}

void TZOLQEForm::buildTimersAndImages() {
    Timer1 = new ZolTimer(this, 2000);
    Timer1->onTimer = [this] { Timer1Timer(); };
    FiveMinuteTimer = new ZolTimer(this, 300000);
    SystemImageList = new ImageList(16, 16, this);
    ResultsWindowTabImages = new ImageList(16, 16, this);
    ResultsWindowMessageImages = new ImageList(16, 16, this);
    V11EditorIcons = new ImageList(16, 16, this);
    ResultsWindowTabImages20x20 = new ImageList(20, 20, this);
    ResultsWindowMessageImages24x24 = new ImageList(24, 24, this);
    V11EditorIcons32x32 = new ImageList(32, 32, this);
    // The results code takes the images by index: error, warning, message, comment, other (Main and Links).
    for (ImageList* list : {ResultsWindowMessageImages, ResultsWindowMessageImages24x24, ResultsWindowTabImages,
                            ResultsWindowTabImages20x20})
        for (int kind = 0; kind < kMessageImageCount; ++kind) list->add(messageImage(kind, list->width()));
}

void TZOLQEForm::buildMenusAndToolbars() {
    EditorMenuBarDock = new QWidget(this);
    auto* menuDockLayout = new QVBoxLayout(EditorMenuBarDock);
    menuDockLayout->setContentsMargins(0, 0, 0, 0);
    menuDockLayout->setSpacing(0);
    EditorMainMenuSPX = new QMenuBar(EditorMenuBarDock);
    menuDockLayout->addWidget(EditorMainMenuSPX);
    setMenuWidget(EditorMenuBarDock);

    QMenu* fileMenu = EditorMainMenuSPX->addMenu(QStringLiteral("&File"));
    buildOpenItems(*fileMenu);
    FileRecentFiles = fileMenu->addMenu(QStringLiteral("Open Recent &File"));
    FileOpenBtnMenu = new QMenu(this);
    buildRecentFolderMenus(*fileMenu);
    FileOpenBtnMenu->addSeparator();
    FileSave = fileMenu->addAction(QStringLiteral("&Save"));
    FileSave->setStatusTip(QStringLiteral("Save only the current document. (Ctrl+S)"));
    connect(FileSave, &QAction::triggered, this, [this] { FileSaveClick(FileSave); });
    FileSaveAs = fileMenu->addAction(QStringLiteral("Save &As..."));
    FileSaveAs->setStatusTip(QStringLiteral("Save the current document to a new filename. (Shift+Ctrl+S)"));
    connect(FileSaveAs, &QAction::triggered, this, [this] { FileSaveAsClick(); });
    fileMenu->addMenu(FileSaveAsToRecentFolder);
    FileSaveCopy = fileMenu->addAction(QStringLiteral("Save Cop&y/Backup..."));
    FileSaveCopy->setStatusTip(QStringLiteral("Save a copy of the current document to a new filename."));
    connect(FileSaveCopy, &QAction::triggered, this, [this] { FileSaveCopyClick(); });
    FileSaveAll = fileMenu->addAction(QStringLiteral("Sa&ve All"));
    FileSaveAll->setStatusTip(QStringLiteral("Save all open documents that have changed."));
    connect(FileSaveAll, &QAction::triggered, this, [this] { FileSaveAllClick(); });
    FileCopyPathToClipboard = fileMenu->addAction(QStringLiteral("Copy File Path to Clipboard"));
    connect(FileCopyPathToClipboard, &QAction::triggered, this, [this] { FileCopyPathToClipboardClick(); });
    FileOpenFileLocation = fileMenu->addAction(QStringLiteral("Open File Location"));
    connect(FileOpenFileLocation, &QAction::triggered, this, [this] { FileOpenFileLocationClick(); });
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { MainFileSubmenuPopup(); });
    buildDocumentItems(*fileMenu);
    fileMenu->addSeparator();
    QAction* exitItem = fileMenu->addAction(QStringLiteral("E&xit"));
    connect(exitItem, &QAction::triggered, this, [this] { FileExitClick(); });
    QMenu* editMenu = EditorMainMenuSPX->addMenu(QStringLiteral("&Edit"));
    EditToggleBookmark = editMenu->addMenu(QStringLiteral("&Toggle Bookmark"));
    EditGotoBookmark = editMenu->addMenu(QStringLiteral("&Go to Bookmark"));
    TamselSubmenu = new QMenu(this);
    TamselSubmenu->menuAction()->setVisible(false);
    TamselSubmenu->setEnabled(false);
    for (QMenu** menu : {&EditorPopupMenu, &ResultsPopupMenu, &ResultsTabsPopup, &GenericEditViewPopup,
                         &OpenDocsPopup, &DockPopup, &StatusBarPopupMenu, &LinkInfoPanelPopupMenu})
        *menu = new QMenu(this);
    // Ten bookmarks: Ctrl+Shift+digit sets one, Ctrl+digit goes to it.
    // TODO(bookmarks): the set and go-to handlers come with bookmarks and folding.
    for (int i = 0; i <= 9; ++i) {
        const QString caption = QStringLiteral("Bookmark &") + QString::number(i);
        QAction* set = EditToggleBookmark->addAction(caption);
        set->setData(i);
        set->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | static_cast<Qt::Key>(Qt::Key_0 + i)));
        QAction* go = EditGotoBookmark->addAction(caption);
        go->setData(i);
        go->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + i)));
    }

    MainToolbarSPX = new QToolBar(QStringLiteral("Main Toolbar"), this);
    FileToolbarSPX = new QToolBar(QStringLiteral("File Toolbar"), this);
    EditorToolbarSPX = new QToolBar(QStringLiteral("Editor Toolbar"), this);
    for (QToolBar* toolbar : {MainToolbarSPX, FileToolbarSPX, EditorToolbarSPX}) {
        toolbar->setObjectName(toolbar->windowTitle());
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    addToolBar(Qt::TopToolBarArea, FileToolbarSPX);
    FileToolbarSPX->addAction(FileOpenBtn);
    addToolBar(Qt::TopToolBarArea, MainToolbarSPX);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, EditorToolbarSPX);
    EditorToolbarDock = EditorToolbarSPX;  // the editor toolbar's row of the top area
    buildViewItems();
    buildResultsNavigationItems();
    ValidateBigBtn = MainToolbarSPX->addAction(QStringLiteral("Validate"));
    ValidateBigBtn->setToolTip(QStringLiteral("Validate Document/Check Syntax (F6)"));
    connect(ValidateBigBtn, &QAction::triggered, this, [this] { ToolsValidateClick(); });
    updateMenus(kMenusValidate);
}

void TZOLQEForm::buildViewItems() {
    auto checkable = [this](QWidget* owner, const char* caption, const char* hint) {
        auto* item = new QAction(QString::fromLatin1(caption), this);
        item->setCheckable(true);
        if (hint) item->setToolTip(QString::fromLatin1(hint));
        if (owner) owner->addAction(item);
        return item;
    };
    ViewMenu = EditorMainMenuSPX->addMenu(QStringLiteral("&View"));
    ViewGutter = checkable(ViewMenu, "&Gutter", nullptr);
    ViewLineNumbers = checkable(ViewMenu, "&Line Numbers", nullptr);
    ViewRightMargin = checkable(ViewMenu, "&Right Margin Line", nullptr);
    QMenu* toolbars = ViewMenu->addMenu(QStringLiteral("&Toolbars"));
    ViewToolbarsMain = checkable(toolbars, "&Main", nullptr);
    ViewStatusBar = checkable(ViewMenu, "Status &Bar", nullptr);
    ViewMenu->addSeparator();
    ViewFullScreen = checkable(ViewMenu, "&Full Screen", "Toggle full screen mode. (F11)");
    ViewFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    ViewSplitView = checkable(ViewMenu, "&Split View", "Toggle split view mode. (F10)");
    ViewSplitView->setShortcut(QKeySequence(Qt::Key_F10));
    ViewHorzSplit = checkable(ViewMenu, "H&orizontal Split View", "Toggle horizontal or vertical split when in split view.");
    // TODO(options menu): the item moves to the Options menu when that menu is built.
    OptionsSyntaxHighlighting = checkable(ViewMenu, "&Syntax Highlighting", "Toggles syntax highlighting for all file types.");
    ViewExternalViewer = ViewMenu->addAction(QStringLiteral("View with Browser/Extern&al Viewer"));
    ViewExternalViewer->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F8));
    ViewExternalViewer->setToolTip(QStringLiteral(
        "View the current document with an external program or browser (as determined by OS). (Alt+F8)"));
    connect(ViewFullScreen, &QAction::triggered, this, [this] { ViewFullScreenClick(); });
    connect(ViewSplitView, &QAction::triggered, this, [this] { ViewSplitViewClick(); });
    connect(ViewHorzSplit, &QAction::triggered, this, [this] { ViewHorzSplitBtnClick(); });
    connect(OptionsSyntaxHighlighting, &QAction::triggered, this, [this] { OptionsSyntaxHighlightingClick(); });
    connect(ViewExternalViewer, &QAction::triggered, this, [this] { ViewExternalBtnClick(); });
    ViewNextDocument = ViewMenu->addAction(QStringLiteral("Ne&xt Document"));
    ViewNextDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(ViewNextDocument, &QAction::triggered, this, [this] { ViewNextDocumentClick(nullptr); });
    ViewPreviousDocument = ViewMenu->addAction(QStringLiteral("&Previous Document"));
    ViewPreviousDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    connect(ViewPreviousDocument, &QAction::triggered, this, [this] { ViewPreviousDocumentClick(nullptr); });
    FirstTabBtn = ViewMenu->addAction(QStringLiteral("Fi&rst Document"));
    connect(FirstTabBtn, &QAction::triggered, this, [this] { FirstTabBtnClick(); });
    LastTabBtn = ViewMenu->addAction(QStringLiteral("&Last Document"));
    connect(LastTabBtn, &QAction::triggered, this, [this] { LastTabBtnClick(); });
    ViewWebBrowserSep = ViewMenu->addSeparator();
    ViewWebBrowser = checkable(ViewMenu, "&Web Browser", nullptr);
    HideStatusBar = StatusBarPopupMenu->addAction(QStringLiteral("&Hide Status Bar"));
    connect(ViewGutter, &QAction::triggered, this, [this] { ViewGutterClick(); });
    connect(ViewLineNumbers, &QAction::triggered, this, [this] { ViewLineNumbersClick(); });
    connect(ViewRightMargin, &QAction::triggered, this, [this] { ViewRightMarginClick(); });
    connect(ViewToolbarsMain, &QAction::triggered, this, [this] { ViewToolbarsMainClick(); });
    connect(ViewStatusBar, &QAction::triggered, this, [this] { ViewStatusBarClick(); });
    connect(HideStatusBar, &QAction::triggered, this, [this] { HideStatusBarClick(); });

    // The view toggle buttons of the editor toolbar. TODO(docks and panes): the handlers of the symbols, wrap,
    // highlight, shell and browser buttons come with the editor toggles, docks and panes.
    ViewGutterBtn = checkable(EditorToolbarSPX, "Gutter", "Show/Hide Gutter");
    ViewLineNumbersBtn = checkable(EditorToolbarSPX, "Line Numbers", "Show/Hide Line Numbers");
    ViewSymbolsBtn = checkable(EditorToolbarSPX, "Symbols", "Show/Hide Special Symbols");
    OptionsWordWrapBtn = checkable(EditorToolbarSPX, "Wrap", "Word Wrap");
    LineHighlightButton = checkable(EditorToolbarSPX, "Highlight", "Highlight Lines with Messages");
    ViewSplitViewBtn = checkable(EditorToolbarSPX, "Split", "Toggle split view mode. (F10)");
    ViewHorzSplitBtn = checkable(EditorToolbarSPX, "Stacked", "Toggle Horizontal or Vertical Split for Split View");
    ViewFullScreenBtn = checkable(EditorToolbarSPX, "Full Screen", "Toggle full screen mode. (F11)");
    ViewShell1Btn = checkable(EditorToolbarSPX, "Shell 1", "Show/Hide Shell 1 Window (Alt+F9)");
    ViewExternalBtn = EditorToolbarSPX->addAction(QStringLiteral("External"));
    ViewExternalBtn->setToolTip(QStringLiteral("View with Browser/External Viewer (Alt+F8)"));
    connect(ViewExternalBtn, &QAction::triggered, this, [this] { ViewExternalBtnClick(); });
    ViewBrowserSep = EditorToolbarSPX->addSeparator();
    ViewBrowserBtn = checkable(EditorToolbarSPX, "Browser", "Show/Hide Web Browser");
    connect(ViewGutterBtn, &QAction::triggered, this, [this] { ViewGutterClick(); });
    connect(ViewLineNumbersBtn, &QAction::triggered, this, [this] { ViewLineNumbersClick(); });
    // Until then a click changes no setting, so the button goes back to the state of its setting.
    connect(ViewSplitViewBtn, &QAction::triggered, this, [this] { ViewSplitViewClick(); });
    connect(ViewHorzSplitBtn, &QAction::triggered, this, [this] { ViewHorzSplitBtnClick(); });
    connect(ViewFullScreenBtn, &QAction::triggered, this, [this] { ViewFullScreenClick(); });
    for (QAction* button : {ViewSymbolsBtn, OptionsWordWrapBtn, LineHighlightButton, ViewShell1Btn, ViewBrowserBtn,
                            ViewWebBrowser})
        connect(button, &QAction::triggered, this, [this] { updateToolbarButtons(); });

    // The Tags menu's bold and italic items, whose Ctrl+B and Ctrl+I updateMenus assigns.
    // TODO(tag insertion): the rest of the menu and the items' insertions come with tag insertion.
    TagsMenu = EditorMainMenuSPX->addMenu(QStringLiteral("T&ags"));
    TagsBold = TagsMenu->addAction(QStringLiteral("&Bold"));
    TagsItalic = TagsMenu->addAction(QStringLiteral("&Italic"));
    QMenu* text = TagsMenu->addMenu(QStringLiteral("&Text"));
    TagsTextSTRONG = text->addAction(QStringLiteral("&STRONG"));
    TagsTextEM = text->addAction(QStringLiteral("&EM"));
    // TODO(drag and drop): the Drag and Drop menu's items come with the drag-and-drop windows.
    DragAndDropMenu = EditorMainMenuSPX->addMenu(QStringLiteral("&Drag and Drop"));
}

void TZOLQEForm::buildStatusBar() {
    TBXStatusBar = new QStatusBar(this);
    setStatusBar(TBXStatusBar);
    StatusTextStatusBarLabel = new StatusLabel(QString(), TBXStatusBar);
    DocLocationStatusBarLabel = new StatusLabel(QStringLiteral("1: 1"), TBXStatusBar);
    EditorStatusBarInsOvrLabel = new StatusLabel(QStringLiteral("INS"), TBXStatusBar);
    DocModifiedStatusBarLabel = new StatusLabel(QStringLiteral("CHANGED"), TBXStatusBar);
    TBXStatusBar->addWidget(StatusTextStatusBarLabel, 1);
    for (StatusLabel* label : {DocLocationStatusBarLabel, EditorStatusBarInsOvrLabel, DocModifiedStatusBarLabel})
        TBXStatusBar->addPermanentWidget(label);
}

void TZOLQEForm::buildEditorArea() {
    MainPageControl = new PageControl;
    LMDEditorsSheet = new QWidget;
    auto* editorsLayout = new QVBoxLayout(LMDEditorsSheet);
    editorsLayout->setContentsMargins(0, 0, 0, 0);
    BothLMDEditsPanel = new Panel;
    editorsLayout->addWidget(BothLMDEditsPanel);
    SearchPanelMain = new Panel(nullptr, Qt::Horizontal);
    BothLMDEditsPanel->addChild(SearchPanelMain);
    LMDEditsSplitter = new Splitter(Qt::Horizontal);
    BothLMDEditsPanel->addChild(LMDEditsSplitter, 1);
    LMDTabControl1 = new TabControl;
    LMDTabControl2 = new TabControl;
    TabControl1Panel = new Panel;
    TabControl2Panel = new Panel;
    LMDEdit1 = new EditView;
    LMDEdit2 = new EditView;
    TabControl1Panel->addChild(LMDEdit1, 1);
    TabControl2Panel->addChild(LMDEdit2, 1);
    LMDTabControl1->setClientWidget(TabControl1Panel);
    LMDTabControl2->setClientWidget(TabControl2Panel);
    LMDEditsSplitter->addWidget(LMDTabControl1);
    LMDEditsSplitter->addWidget(LMDTabControl2);
    LMDTabControl2->hide();  // until the settings ask for split view

    MainPageControl->addPage(LMDEditorsSheet, QStringLiteral("Editor"));
    PreviewSheet = sheetWith(nullptr);
    BrowserSheet = sheetWith(nullptr);
    VertPreviewSheet = sheetWith(nullptr);
    HorzPreviewSheet = sheetWith(nullptr);
    MainPageControl->addPage(PreviewSheet, QStringLiteral("Preview"));
    MainPageControl->addPage(BrowserSheet, QStringLiteral("Browser"));
    MainPageControl->addPage(VertPreviewSheet, QStringLiteral("Vertical Split"));
    MainPageControl->addPage(HorzPreviewSheet, QStringLiteral("Horizontal Split"));
    MainPageControl->setTabsAtBottom(true);
}

void TZOLQEForm::buildResultsWindow() {
    EditorAndResultsPanel = new Panel;
    setCentralWidget(EditorAndResultsPanel);
    EditorResultsSplitter = new Splitter(Qt::Vertical);
    EditorAndResultsPanel->addChild(EditorResultsSplitter, 1);
    ResultsPanel = new Panel;
    ResultsPanel->setMinimumHeight(scaleForDpi(150));
    EditorResultsSplitter->addWidget(MainPageControl);
    EditorResultsSplitter->addWidget(ResultsPanel);
    EditorResultsSplitter->setStretchFactor(0, 1);
    EditorResultsSplitter->setLastPaneSize(scaleForDpi(150));

    ResultsPageControl = new PageControl;
    ResultsPanel->addChild(ResultsPageControl, 1);

    ResultsListView = messageList();
    MessagesPanel = new Panel;
    MessagesSheet = sheetWith(ResultsListView);
    MessagesSheet->layout()->addWidget(MessagesPanel);
    MessagesPanel->hide();
    ResultsErrorsListView = messageList();
    ResultsWarningsListView = messageList();
    ResultsLineListView = messageList();
    ErrorsSheet = sheetWith(ResultsErrorsListView);
    WarningsSheet = sheetWith(ResultsWarningsListView);
    LineSheet = sheetWith(ResultsLineListView);
    ResultsTreeViewNew = new HtmlTreeView;
    AccessibilityTreeView = new HtmlTreeView;
    StyleMessagesTreeView = new HtmlTreeView;
    GroupedSheet = sheetWith(ResultsTreeViewNew);
    AccessibilitySheet = sheetWith(AccessibilityTreeView);
    StylesSheet = sheetWith(StyleMessagesTreeView);

    LinksListView = reportList({{"Order", 50}, {"Link", 150}, {"Absolute URL", 200}, {"Status", 150}, {"Type", 100},
                                {"Bytes", 60}, {"Content-Type", 150}, {"Comment", 600}});
    LinksPanel = new Panel;
    LinkLabel = new QLabel;
    AbsoluteLabel = new QLabel;
    for (QLabel* label : {LinkLabel, AbsoluteLabel}) {
        label->setTextFormat(Qt::PlainText);
        LinksPanel->addChild(label);
    }
    ResultsLinksToolbar = new QToolBar;
    LinksSheet = sheetWith(ResultsLinksToolbar);
    LinksSheet->layout()->addWidget(LinksListView);
    LinksSheet->layout()->addWidget(LinksPanel);

    StructureSplitter = new Splitter(Qt::Horizontal);
    TagCountListView = reportList({{"Element", 65}, {"Used", 45}, {"Start", 45}, {"End", 40}, {"Percent", 60}});
    TagCountListView->setMinimumWidth(scaleForDpi(50));
    LMDStructureEdit = new EditView;
    StructureSplitter->addWidget(TagCountListView);
    StructureSplitter->addWidget(LMDStructureEdit);
    StructureSheet = sheetWith(StructureSplitter);

    ScratchSplitter = new Splitter(Qt::Horizontal);
    LMDScratchPad1Edit = new EditView;
    LMDScratchPad2Edit = new EditView;
    LMDScratchPad1Edit->setMinimumWidth(scaleForDpi(50));
    ScratchSplitter->addWidget(LMDScratchPad1Edit);
    ScratchSplitter->addWidget(LMDScratchPad2Edit);
    ScratchSheet = sheetWith(ScratchSplitter);

    const std::pair<QWidget*, const char*> sheets[] = {
        {MessagesSheet, "Main"},       {ErrorsSheet, "Errors"}, {WarningsSheet, "Warnings"},
        {LineSheet, "Line"},           {GroupedSheet, "Grouped"}, {AccessibilitySheet, "Accessibility"},
        {StylesSheet, "Styles"},       {LinksSheet, "Links"},   {StructureSheet, "Structure"},
        {ScratchSheet, "Scratch"}};
    for (const auto& [sheet, caption] : sheets) ResultsPageControl->addPage(sheet, QString::fromLatin1(caption));

    LinksListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A message list's line column is at least 42 pixels at 96 dpi.
    for (ReportListView* list : {ResultsListView, ResultsLineListView})
        if (list->columnCount() > 1 && list->columnWidth(1) < scaleForDpi(42)) list->setColumnWidthAt96(1, 42);
    // and as wide as its largest line number: a number cut to "200..." would name no line at all.
    for (ReportListView* list : {ResultsListView, ResultsErrorsListView, ResultsWarningsListView, ResultsLineListView})
        list->fitColumnToContents(1);
}

void TZOLQEForm::buildDockablePanels() {
    setDockNestingEnabled(true);
    LeftDockSite = new DockSite(QStringLiteral("Left"), this, Qt::LeftDockWidgetArea);
    RightDockSite = new DockSite(QStringLiteral("Right"), this, Qt::RightDockWidgetArea);
    BottomDockSite = new DockSite(QStringLiteral("Bottom"), this, Qt::BottomDockWidgetArea);

    MessagePanelSPX = new DockablePanel(QStringLiteral("Message Window"), this);
    LMDResultsMessageEdit = new EditView;
    MessagePanelSPX->setWidget(LMDResultsMessageEdit);
    MessagePanelSPX->moveToSite(BottomDockSite);

    auto shellPane = [this](const QString& caption, DockablePanel*& panel, Splitter*& splitter, Panel*& tree,
                            Panel*& list, QComboBox*& filter) {
        panel = new DockablePanel(caption, this);
        splitter = new Splitter(Qt::Vertical);
        tree = new Panel;
        list = new Panel;
        filter = new QComboBox;
        list->addChild(filter);
        splitter->addWidget(tree);
        splitter->addWidget(list);
        panel->setWidget(splitter);
        panel->moveToSite(LeftDockSite);
    };
    shellPane(QStringLiteral("Shell 1"), Shell1DockablePanelSPX, Shell1Splitter, ShellTree1Panel, ShellList1Panel,
              ShellListFileFilterCombo);
    shellPane(QStringLiteral("Shell 2"), Shell2DockablePanelSPX, Shell2Splitter, ShellTree2Panel, ShellList2Panel,
              ShellListFileFilterCombo2);

    OpenDockablePanelSPX = new DockablePanel(QStringLiteral("Open Documents"), this);
    OpenedListView = reportList({{"Name", 130}, {"Parser", 60}, {"Results", 60}, {"Full Name", 500}});
    OpenedListView->setSmallImages(SystemImageList);
    OpenDockablePanelSPX->setWidget(OpenedListView);
    OpenDockablePanelSPX->moveToSite(LeftDockSite);

    StructureDockablePanelSPX = new DockablePanel(QStringLiteral("Document Structure"), this);
    LMDStructureEdit2 = new EditView;
    StructureDockablePanelSPX->setWidget(LMDStructureEdit2);
    StructureDockablePanelSPX->moveToSite(RightDockSite);

    WebBrowserPanelSPX = new DockablePanel(QStringLiteral("Web Browser Window"), this);
    auto* browser = new Panel;
    WBToolbar = new QToolBar;
    WBOpenCombo = new QComboBox;
    WBOpenCombo->setEditable(true);
    WBOpenCombo->setCompleter(nullptr);
    WBGoButton = new QToolButton;
    WBGoButton->setText(QStringLiteral("Go"));
    // TODO(browser pane): their handlers come with the browser preview.
    WBBackBtn = WBToolbar->addAction(QStringLiteral("Back"));
    WBForwardBtn = WBToolbar->addAction(QStringLiteral("Forward"));
    WBToolbar->addWidget(WBOpenCombo);
    WBToolbar->addWidget(WBGoButton);
    WBStatusBar = new QStatusBar;
    browser->addChild(WBToolbar);
    browser->addChild(new QWidget, 1);
    browser->addChild(WBStatusBar);
    WebBrowserPanelSPX->setWidget(browser);
    WebBrowserPanelSPX->moveToSite(RightDockSite);
    // TODO(docks): which panels show, and where, comes from the stored layout.
}

void TZOLQEForm::takeLargeImagesForDpi(int dpi) {
    if (dpi > 167 && V11EditorIcons && V11EditorIcons32x32) V11EditorIcons->assign(*V11EditorIcons32x32);
    if (dpi < 144) return;
    if (ResultsWindowTabImages && ResultsWindowTabImages20x20) ResultsWindowTabImages->assign(*ResultsWindowTabImages20x20);
    if (ResultsWindowMessageImages && ResultsWindowMessageImages24x24)
        ResultsWindowMessageImages->assign(*ResultsWindowMessageImages24x24);
}

void TZOLQEForm::setupResultsImageLists() {
    for (ReportListView* list :
         {ResultsListView, LinksListView, ResultsLineListView, ResultsErrorsListView, ResultsWarningsListView})
        if (list) list->setSmallImages(ResultsWindowMessageImages);
    if (ResultsPageControl) {
        TabStrip* tabs = ResultsPageControl->tabs();
        tabs->setImages(ResultsWindowTabImages);
        for (QWidget* sheet : {MessagesSheet, LinksSheet}) {
            const int index = ResultsPageControl->indexOf(sheet);
            if (index >= 0) tabs->setTabImage(index, 4);
        }
    }
    // Each tree draws its markup images from its own list, a copy of the message images.
    for (HtmlTreeView* tree : {ResultsTreeViewNew, StyleMessagesTreeView, AccessibilityTreeView}) {
        if (!tree || !ResultsWindowMessageImages) continue;
        auto* images = new ImageList(ResultsWindowMessageImages->width(), ResultsWindowMessageImages->height(), this);
        images->assign(*ResultsWindowMessageImages);
        tree->setImages(images);
    }
}

TabControl* TZOLQEForm::getCurrentTabControl() const {
    if (ActiveEditView && ActiveEditView == LMDEdit2 && LMDTabControl2) return LMDTabControl2;
    return LMDTabControl1;
}

void TZOLQEForm::retireEditDocument(EditDocument* document) {
    if (!document) return;
    std::unique_ptr<EditDocument> owned(document);
    RetiredObjects->push(document);
    owned.release();
}

void TZOLQEForm::freePendingEditDocuments() {
    if (!RetiredObjects) return;
    for (std::uint32_t i = 0; i < RetiredObjects->allocated; ++i) {
        EditDocument* document = RetiredObjects->getPointer(i);
        if (!document) continue;
        for (EditView* view : {LMDEdit1, LMDEdit2})
            if (view && view->editDocument() == document) view->setEditDocument(MasterEditDocument.get());
        // A document's structure text is retired with its results.
        for (EditView* view : {LMDStructureEdit, LMDStructureEdit2})
            if (view && view->editDocument() == document) view->setEditDocument(StructureDocument.get());
    }
    RetiredObjects->deleteAllItems();
}

void TZOLQEForm::quietenForTeardown() {
    for (ZolTimer* timer : {Timer1, FiveMinuteTimer, JumpRepeatTimer, DynamicHelpTimer})
        if (timer) timer->setEnabled(false);
    // The views leave their documents now, while both still exist, and call nothing of the window any more.
    for (EditView* view : {LMDEdit1, LMDEdit2, LMDStructureEdit, LMDStructureEdit2, LMDResultsMessageEdit,
                           LMDScratchPad1Edit, LMDScratchPad2Edit}) {
        if (!view) continue;
        view->linesPainted = {};
        view->entered = {};
        view->statusChanged = {};
        view->beforeCommand = {};
        view->afterCommand = {};
        view->blockSignals(true);
        view->setEditDocument(nullptr);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{
             LMDTabControl1, LMDTabControl2, ResultsPageControl, MainPageControl, ResultsListView,
             ResultsErrorsListView, ResultsWarningsListView, ResultsLineListView, LinksListView, TagCountListView,
             OpenedListView, ResultsTreeViewNew, AccessibilityTreeView, StyleMessagesTreeView})
        if (widget) widget->blockSignals(true);
    for (TabControl* strip : {LMDTabControl1, LMDTabControl2})
        if (strip) {
            strip->tabs()->blockSignals(true);
            strip->tabs()->setChangeHandler({});
        }
    if (MainPageControl) MainPageControl->tabs()->setChangeHandler({});
}

TZOLQEForm::SpellSetup TZOLQEForm::spellCheckerSetup(std::u16string_view userDataFolder,
                                                     std::u16string_view programFolder, std::u16string_view login) {
    SpellSetup setup;
    const std::u16string own = std::u16string(userDataFolder) + u"/Dictionary";
    const std::u16string shipped = std::u16string(programFolder) + u"/Dictionary";
    setup.folders.push_back(own);
    if (foldersDiffer(own, shipped)) setup.folders.push_back(shipped);
    for (const std::u16string& system : SpellChecker::defaultDictionaryFolders()) setup.folders.push_back(system);
    for (const char16_t* name : kSpellDictionaryNames)
        if (const std::u16string mapped = debianDictionaryName(name); !mapped.empty())
            setup.dictionaries.push_back(mapped);
    // The configuration's name was the user's name; here it names the user's word file.
    setup.userWordFile = own + u"/" + (login.empty() ? std::u16string(u"userwords") : std::u16string(login)) + u".txt";
    return setup;
}

std::u16string TZOLQEForm::debianDictionaryName(std::u16string_view name) {
    // The American English list is Debian's en_US; the HTML, German-site and auto-correct add-on lists have no
    // Debian counterpart and are left out.
    if (QString::compare(toQString(name), QStringLiteral("american.adm"), Qt::CaseInsensitive) == 0) return u"en_US";
    return {};
}

void TZOLQEForm::configureSpellChecker() {
    const std::u16string data = userDataFolder();
    const std::u16string own = data.empty() ? std::u16string() : data + u"/Brackenfold/Zolvane";
    const std::u16string program =
        prg ? std::u16string(prg->globalConfig.programFolder.view()) : std::u16string(programFolder());
    const SpellSetup setup = spellCheckerSetup(own, program, loginName());
    AddictSpell = std::make_shared<SpellChecker>(setup.folders);
    // The configuration lives in the user's registry store ("Spelling" below the program's settings key); a
    // run that stored none starts on the mapped dictionaries and the user's own word file.
    AddictSpell->loadConfiguration();
    if (AddictSpell->configuration() == SpellChecker::defaultConfiguration()) {
        SpellChecker::Configuration configuration = AddictSpell->configuration();
        configuration.mainDictionaries = setup.dictionaries;
        if (!own.empty()) configuration.userWordFile = setup.userWordFile;
        AddictSpell->setConfiguration(configuration);
    }
    setEngineSpellChecker(AddictSpell);
}

void TZOLQEForm::readSearchDialogOptions(const StrStoreExW& stored) {
    SearchDlgOptions = IntStoreW();
    stored.getIntList(SearchDlgOptions);
    if (SearchDlgOptions.count <= 3) return;
    searchOptions.Direction = static_cast<std::uint8_t>(SearchDlgOptions[0]);
    searchOptions.Start = static_cast<std::uint8_t>(SearchDlgOptions[1]);
    searchOptions.ReplaceAllBounds = static_cast<std::uint8_t>(SearchDlgOptions[2]);
    searchOptions.Options = static_cast<std::uint8_t>(SearchDlgOptions[3]);
}

bool TZOLQEForm::lineColoursWanted() const {
    if (programClosing() || !prg->editorConfig) return false;
    if (!(prg->editorConfig->Flags40 & prgconfigclass::kFlags40HighlightMessageLines)) return false;
    const interfaceclass* settings = prg->interfaceSettings;
    return !(settings && (settings->Flags5 & interfaceclass::kFlags5LineColoursWithResultsOnly) &&
             !(settings->Flags40 & interfaceclass::kFlags40ResultsShown));
}

void TZOLQEForm::updateLineColoursFlag() {
    const bool wanted = lineColoursWanted();
    if (wanted == ShowLineColours) return;
    ShowLineColours = wanted;
    if (!programClosing()) fileinfoclass::applyToAllDocuments(prg->runtimeState->documents.get(),
                                                              fileinfoclass::kApplyLineColors);
}

void TZOLQEForm::getLineColors(EditView& view) {
    // A paint callback: whatever goes wrong leaves the lines in their normal colours.
    try {
        if (Destroying || programClosing()) return;
        FlashLineList* flashes = prg->runtimeState->lineFlashes.get();
        EditDocument* document = view.editDocument();
        if (!flashes || !document) return;
        paintFlashLines(*flashes, view);
        colourMessageLines(view, *document);
    } catch (...) {
    }
}

void TZOLQEForm::getFlashLineColors(EditView& view) {
    try {
        if (Destroying || programClosing()) return;
        FlashLineList* flashes = prg->runtimeState->lineFlashes.get();
        if (flashes && view.editDocument()) paintFlashLines(*flashes, view);
    } catch (...) {
    }
}

void TZOLQEForm::colourMessageLines(EditView& view, EditDocument& document) {
    if (ShowLineColours)
        for (const MessageLineColors& colors : kMessageLineColors)
            if (document.lineClassColors(colors.lineClass) != std::make_optional(std::make_pair(colors.background, colors.text)))
                document.defineLineClass(colors.lineClass, colors.background, colors.text);
    // The document keeps each message line's kind in its line marks, which draw nothing; the lines on screen
    // take the colours of their kinds (a line keeps its class while it stays the same, so no repaint follows).
    const std::int32_t top = view.topScreenLine();
    const std::int32_t first = view.documentLineOfScreenLine(top);
    const std::int32_t last = std::min(view.documentLineOfScreenLine(top + std::max(1, view.screenLinesOnScreen())),
                                       document.lineCount() - 1);
    const LineMarkSet& marks = document.lineMarks();
    for (std::int32_t line = first; line <= last; ++line) {
        const int kind = ShowLineColours ? marks.kindAt(line) : 0;
        document.setLineClass(line, kind >= 1 && kind <= 3 ? kind : 0);
    }
}

void TZOLQEForm::ClipboardClass::updateChain(TZOLQEForm& form) {
    const bool watch = prg && prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40WatchClipboard);
    if (watch && !(flags & kJoined)) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return;
        // One notification per change of the clipboard, on the main thread; nothing to pass on to others.
        connection = QObject::connect(clipboard, &QClipboard::dataChanged, &form, [&form] {
            if (!form.Destroying) form.ClipboardMonitor();
        });
        flags |= kJoined;
    } else if (!watch) {
        leaveChain();
    }
}

void TZOLQEForm::ClipboardClass::leaveChain() {
    if (flags & kJoined) QObject::disconnect(connection);
    flags &= ~kJoined;
}

void TZOLQEForm::FileExitClick() { close(); }
