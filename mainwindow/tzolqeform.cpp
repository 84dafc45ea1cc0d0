// tzolqeform.cpp - TZOLQEForm, the main window: its controls, construction and teardown.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/editoricons.h"

#include "batch/batchwiztargetclass.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "document/msginfoclass.h"
#include "document/tabinfoclass.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "editor/flashlineclass.h"
#include "editor/inserterclass.h"
#include "editor/parserclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/base/folders.h"
#include "platform/browser/browsercontrol.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/livespelling.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/accesskeys.h"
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
#include "program/batchwindowservices.h"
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
#include "web/topenfromwebform.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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

// Builds the main window, ties it to the run's state and the engine, colours message lines in the
// editors, and takes everything apart again. The constructor publishes the window in globals,
// creates the controls, gives the views their documents, applies the settings and loads the
// engine. The destructor stops callbacks and parts the views from their documents before it
// deletes the state those callbacks use. Documents no longer needed go through retireEditDocument
// to RetiredObjects, and freePendingEditDocuments deletes them after moving the views off them.
TZOLQEForm* ZOLQEForm = nullptr;

namespace {


/// The colours of message lines by the document's line class (0x00BBGGRR): error, warning, other message.
struct MessageLineColors {
    // Equals the mark kind that colourMessageLines reads from the document's line marks; class 0
    // is left free to mean "no colours".
    int lineClass;
    std::uint32_t background;
    std::uint32_t text;
};
// Red sits in the low byte, so 0x000080 is a dark red, 0x00FFFF a yellow and 0x800000 a dark blue.
// A class added here also needs the range test at the end of colourMessageLines widened, since
// that test turns kinds outside 1 to 3 into 0.
constexpr MessageLineColors kMessageLineColors[] = {
    {1, 0x000080, 0xFFFFFF}, {2, 0x00FFFF, 0x000000}, {3, 0x800000, 0xFFFFFF}};

/// The user's login name: the password database's entry, else $LOGNAME or $USER; empty when none says.
std::u16string loginName() {
    std::string name;
    // Holds the strings that entry points to, so the name has to be copied out while this buffer
    // still lives.
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. An
    // error, such as a buffer too small, falls through to the environment as well.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    for (const char* variable : {"LOGNAME", "USER"}) {
        // Tested at the top of each round, so a LOGNAME that is set but empty still lets USER have
        // its turn.
        if (!name.empty()) break;
        if (const char* value = std::getenv(variable)) name = value;
    }
    return fromQString(QString::fromLocal8Bit(name.c_str()));
}

/// Whether two folder names differ, by length or ignoring case.
bool foldersDiffer(std::u16string_view a, std::u16string_view b) {
    // "/a/Dictionary" and "/A/dictionary" count as the same folder. Comparing the lengths first
    // settles most unequal pairs without converting either text.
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
    // A null child gives an empty page that can be filled later, as the preview and browser sheets
    // are. The layout makes the child part of the sheet, which then owns it.
    if (child) layout->addWidget(child);
    return sheet;
}

// Makes a list without a parent; the caller has to put it into a layout, splitter or panel that
// takes it over. The order of the pairs fixes the column numbers that other code uses.
ReportListView* reportList(std::initializer_list<std::pair<const char*, int>> columns) {
    auto* list = new ReportListView;
    for (const auto& [caption, width] : columns) list->addColumn(QString::fromLatin1(caption), width);
    return list;
}

/// A message list: rows without texts (a check's messages) have them made from their message when shown.
ReportListView* messageList() {
    ReportListView* list = reportList({{"Type", 100}, {"Line", 40}, {"Message", 600}});
    // The cast is unchecked: a row that relies on this source must carry a msginfoclass in its
    // data, and that message has to live as long as the row can be painted.
    list->setTextSource([](const ReportListItem& item, int column) {
        return toQString(fileinfoclass::messageColumnText(*static_cast<const msginfoclass*>(item.data), column));
    });
    return list;
}

/// The message images in the order of the results code, each named from the desktop's icon theme, with the
/// colour and mark the program draws when the theme has none.
constexpr int kMessageImageCount = 5;
struct MessageImage {
    const char* themeName;
    QRgb color;
    const char* mark;
};
// The row number is the kind that messageImage and drawnMessageImage index with, without a range
// check. The loop in buildTimersAndImages adds the rows in this order, so moving a row changes
// which picture a stored image number shows.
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
    // Inset by half a pixel so the antialiased rim is not cut off at the picture's edge.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont font = painter.font();
    font.setBold(true);
    // Three quarters of the badge: 12 pixels at size 16, 18 at 24. The floor of 6 matters for
    // sizes below 8, where the fraction would fall lower.
    font.setPixelSize(std::max(6, size * 3 / 4));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(kMessageImages[kind].mark));
    return image;
}

// Prefers the desktop's picture and falls back to the drawn badge in two cases: the theme does not
// know the name, or it knows the name but yields no picture at this size.
QPixmap messageImage(int kind, int size) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(kMessageImages[kind].themeName));
    if (!themed.isNull()) {
        const QPixmap image = themed.pixmap(size, size);
        if (!image.isNull()) return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return drawnMessageImage(kind, size);
}

/// The text of the constructor's failure when the engine library is still missing after a load that did
/// not report one.
constexpr const char16_t* kEngineMissingText = u"Cannot continue - cannot load required DLL - please try reinstalling";

/// The dictionaries the window asks for, in order; each maps to an installed dictionary or to none.
constexpr const char16_t* kSpellDictionaryNames[] = {u"american.adm", u"FHTMLAdd.adm", u"VorlAdd.adm",
                                                     u"VorlEnglish.adm", u"autocorrect.adu"};

/// Bits of updateMenus the constructor passes.
constexpr std::uint32_t kMenusAtConstruction = TZOLQEForm::kMenusToolbarsUnlocked | TZOLQEForm::kMenusToolbarLock;

}  // namespace

// Without a run-time state the controls, views and documents are still built, but the settings are
// not applied, the engine is not loaded and show() is not called here. A failure leaves by
// exception, from any step up to loadEngine.
TZOLQEForm::TZOLQEForm(QWidget* owner) : QMainWindow(owner), ui(std::make_unique<TZOLQEFormUi>()) {
    // Published before anything is built, so code called during the construction can already reach
    // the window. Its members may still be null at that time.
    ZOLQEForm = this;
    setMainWindowServices(this);
    setInserterHost(this);
    setOpenFromWebDone(&TZOLQEForm::webFetchDone);  // without a main window it only cleans up
    // A raise leaves no window behind (the destructor does not run): nothing global may still name it.
    struct Unpublish {
        TZOLQEForm* form;
        bool built = false;
        ~Unpublish() {
            // Set as the constructor's last statement, so any exception before that point runs the
            // clean-up below.
            if (built) return;
            if (ZolApplication* app = ZolApplication::instance()) {
                app->setIdleHandler({});
                app->setHintHandler({});
            }
            // Each global is cleared just when it still names this window, so one that something
            // else has taken over meanwhile is left alone.
            if (ZOLQEForm == form) ZOLQEForm = nullptr;
            if (mainWindowServices() == form) setMainWindowServices(nullptr);
            if (inserterHost() == form) setInserterHost(nullptr);
        }
    } unpublish{this};
    // Made before any document exists because retireEditDocument pushes into it without a null
    // test. It owns what it holds: its documents are deleted with it.
    RetiredObjects = std::make_unique<PointerArrayManagerT<EditDocument>>(/*owning=*/true);
    // Documents mark their message lines with the options of the time; none is open yet.
    LineColourOptions = lineColourOptions();
    setObjectName(QStringLiteral("ZOLQEForm"));
    setWindowTitle(QStringLiteral("Zolvane"));
    // The program's icon on every window it opens (the installed theme icon, else the same one drawn).
    if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(programIcon());
    setWindowIcon(QGuiApplication::windowIcon());
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    // The hourglass shows for the whole construction and goes with the guard.
    WindowControl busy(WindowControl::kSaveScreenCursor, this);
    busy.setScreenCursor(kCursorHourGlass);
    // Raised for the building phase and lowered again after constructFromSettings, before the
    // engine is loaded.
    if (state) state->runFlags.fetch_or(volatileclass::kRunBuildingMainWindow);
    // The splash (when start-up showed one) follows the construction.
    showStartupStatus(u"Entering main form constructor...", 0);
    showStartupStatus(u"Initializing editors and other controls...", 0);

    // The order follows from what the steps share. buildResultsWindow puts the MainPageControl
    // made by buildEditorArea into its splitter, buildViewItems adds to menus and toolbars made
    // earlier in buildMenusAndToolbars, and buildDockablePanels hands out the SystemImageList made
    // by buildTimersAndImages. A moved call would pass on a null pointer.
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
    buildBrowserOptions();
    connectSortColumnClicks();

    StructureDocument = std::make_unique<EditDocument>();
    StructureDocument->setText(kStructurePrompt);
    // Created just when missing, so flashes already recorded for the run are kept. getLineColors
    // does no colouring at all without this list.
    if (state && !state->lineFlashes) state->lineFlashes = std::make_unique<PointerArrayManagerT<FlashLineClass>>();

    for (DockablePanel* panel : {ui->OpenDockablePanelSPX, ui->MessagePanelSPX, ui->Shell1DockablePanelSPX,
                                 ui->Shell2DockablePanelSPX, ui->StructureDockablePanelSPX, ui->WebBrowserPanelSPX})
        scaleDockablePanelTitleBar(panel);
    for (ReportListView* list :
         {ui->ResultsListView, ui->ResultsLineListView, ui->LinksListView, ui->TagCountListView, ui->OpenedListView})
        disableHotTrack(list);

    // Has to come after the menus and editors exist, since it copies their pointers, and before
    // the first setupEditView below.
    installEditViewHooks();
    // The document views start on the master document, whose schemes every document copies.
    MasterEditDocument = std::make_unique<EditDocument>();
    // The views show it only while they have no document (before the first one lands, after the last one
    // closed): text typed there would belong to no document, so no check would see it and no close would ask
    // about it.
    MasterEditDocument->setReadOnly(true);
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2}) {
        // The document is set before setupEditView, so the set-up finds a view that already shows
        // something.
        view->setEditDocument(MasterEditDocument.get());
        setupEditView(view, kRoleDocumentEditor);
        // These two callbacks give the window first say over keys typed in an editor: one tells
        // whether a key belongs to a window command, the other runs it. Claims are refused once
        // the teardown has begun.
        view->windowClaimsKey = [this](QKeyCombination key) { return !Destroying && claimsKey(key); };
        view->windowRunsKey = [this](QKeyCombination key) { return runKeyCommand(key); };
        if (ui->EditHiddenShiftPlusEnter) view->addAction(ui->EditHiddenShiftPlusEnter);
    }
    connectOpenCommands();
    buildSaveItems();
    // The results page and the dockable panel show the same document, so a text set once appears
    // in both.
    ui->LMDStructureEdit->setEditDocument(StructureDocument.get());
    ui->LMDStructureEdit2->setEditDocument(StructureDocument.get());
    setupEditView(ui->LMDStructureEdit, kRoleResultsView);
    setupEditView(ui->LMDStructureEdit2, kRoleResultsView);
    LMDResultsMessageEditDoc = std::make_unique<EditDocument>();
    ui->LMDResultsMessageEdit->setEditDocument(LMDResultsMessageEditDoc.get());
    setupEditView(ui->LMDResultsMessageEdit, kRoleMessageView);
    // Each scratch pad has a document of its own. The scratchPadDocument hook reads these members
    // when it is called, so it returns null until this point and the documents afterwards.
    LMDScratchPad1EditDoc = std::make_unique<EditDocument>();
    LMDScratchPad2EditDoc = std::make_unique<EditDocument>();
    ui->LMDScratchPad1Edit->setEditDocument(LMDScratchPad1EditDoc.get());
    ui->LMDScratchPad2Edit->setEditDocument(LMDScratchPad2EditDoc.get());
    setupEditView(ui->LMDScratchPad1Edit, kRoleScratchPad1);
    setupEditView(ui->LMDScratchPad2Edit, kRoleScratchPad2);
    // The first editor counts as active before the user has entered a view, which makes
    // getCurrentTabControl answer the first strip.
    ui->ActiveEditView = ui->LMDEdit1;

    if (ZolApplication* app = ZolApplication::instance()) {
        // Both handlers hold a bare pointer to this window, which is why the destructor, and
        // Unpublish after a failure, replace them with empty ones.
        app->setHintHandler([this] { AppHint(); });
        app->setIdleHandler([this] { ApplicationEvents1Idle(); });
    }
    connectClipboardAndMouse();

    setupDocumentTabs(ui->LMDTabControl1, kTabsConstruct);
    setupDocumentTabs(ui->LMDTabControl2, kTabsConstruct);
    setupPageControl(ui->ResultsPageControl, kPagesResults);
    ui->ResultsPageControl->tabs()->setChangeHandler([this](int) { ResultsPageControlChange(); });
    setupPageControl(ui->MainPageControl, kPagesMain);
    // Must run before setupResultsImageLists: the trees get copies of the message images there, in
    // the size the list has at that moment. Copies made earlier would stay at 16 pixels on a dense
    // screen.
    takeLargeImagesForDpi(getScreenDpi());
    setupResultsImageLists();
    setupResultsTreeView(nullptr, kTreeAllResults, 0);
    for (QToolBar* toolbar : {ui->MainToolbarSPX, ui->FileToolbarSPX, ui->EditorToolbarSPX}) setupToolbar(toolbar, 0);

    if (state) constructFromSettings();
    if (state) state->runFlags.fetch_and(~volatileclass::kRunBuildingMainWindow);
    if (state) loadEngine();  // false: hidden, the queued quit ends the run
    // Also reached when loadEngine returned false: the window is then complete but hidden and
    // stays published until its destructor runs.
    unpublish.built = true;
}

// Second half of the construction, for a run that has a state. prg and its runtimeState must not
// be null, while the interface settings may be, so each use of them is tested. The master document
// must exist already because loadSchemes writes into it.
void TZOLQEForm::constructFromSettings() {
    volatileclass& state = *prg->runtimeState;
    interfaceclass* settings = prg->interfaceSettings;
    if (settings) {
        // Splitter positions are stored as percentages and therefore need no dpi conversion,
        // unlike the pane size set further down.
        ui->LMDEditsSplitter->setPercent(settings->EditorSplitPositionV16);
        ui->StructureSplitter->setPercent(settings->StructureSplitPositionV16);
        ui->ScratchSplitter->setPercent(settings->ScratchPadSplitPositionV16);
        ui->Shell1Splitter->setPercent(settings->HorzSplit2PositionV16);
        ui->Shell2Splitter->setPercent(settings->HorzSplit2Position2V16);
        // Copies, because setFormBoundsOnScreen takes pointers: whatever it changes to fit the
        // window on a screen does not reach the stored settings.
        int left = settings->MainFormLeft;
        int top = settings->MainFormTop;
        int width = settings->MainFormWidth;
        int height = settings->MainFormHeight;
        setFormBoundsOnScreen(this, &left, &top, &width, &height);
        // The stored height is in pixels at 96 dpi and is converted to the pixels of this screen.
        ui->EditorResultsSplitter->setLastPaneSize(scaleForDpi(settings->HorzSplit1Position));
    }
    // Hidden whatever the settings say; the search panel does not open with the window.
    ui->SearchPanelMain->hide();

    // Each document strip gets its record, kept in the control's tag and owned by the run-time state's list.
    buildDocumentStrips();

    // Comes before buildSpellItems, so the spell menu is built when a checker is already in place.
    configureSpellChecker();
    buildSpellItems();
    buildTextToolItems();
    buildHelpItems();
    buildEngineOptionItems();
    buildBatchWizardItems();
    buildExternalToolItems();

    // The list belongs to the run-time state and is made when missing; loading then fills that
    // same object.
    if (!state.endTagNames) state.endTagNames = std::make_unique<PointerArrayManagerT<etcclass>>();
    loadEndTagCompletionElements(*state.endTagNames);

    showStartupStatus(u"Initializing syntax parsers...", 0);
    // The file types once per run; every document copies the schemes from the master document.
    if (!state.fileTypes) state.fileTypes = std::make_unique<FileTypeList>();
    // The defaults go into an empty list and nowhere else, so a list already filled in this run
    // gets no second set of the same types.
    if (state.fileTypes->inarray == 0) addDefaultFileTypes(state.fileTypes.get());
    loadSchemes(state.fileTypes.get(), MasterEditDocument.get());

    showStartupStatus(u"Initializing other properties...", 0);
    // A stored text with fewer than four numbers leaves the search options as they are (see
    // readSearchDialogOptions).
    if (settings) readSearchDialogOptions(settings->EditorSearchDlgOptions);
    updateMenus(kMenusAtConstruction);
    buildInserterItems();
    buildDockItems();
    // The visible inserters' toolbars at their default places, then every toolbar and panel at its stored one.
    loadInserters(state.inserters.get(), kLoadInsertersFollowBits | kLoadInsertersNoLayout);
    // Runs after the inserter toolbars and the dock items exist, since a stored place can be given
    // just to a toolbar that is already there.
    loadToolbarLayout(kLayoutKeepUnlocked);

    showStartupStatus(u"Updating menus...", 0);
    loadRecentLists();
    if (settings && (settings->Flags40 & interfaceclass::kFlags40Maximised)) setFormWindowState(this, 2);
    // Raised once menus, inserters, layout and recent lists are in place, and before applySettings
    // and the timer start, so both already run with a window marked ready.
    state.mainWindowReady = 1;
    applySettings(kApplyLayout | kApplyViews);
    // The same 2000 ms the timer was created with; its ticks start here, at the end of the set-up.
    ui->Timer1->setInterval(2000);
    ui->Timer1->setEnabled(true);
    // Full screen is not entered here. It is queued as a one-time command, to be carried out once
    // the window is up.
    if (settings && (settings->Flags40 & interfaceclass::kFlags40FullScreen))
        state.addCommand(u"-IFACETIPFLAGFULLSCREEN", volatileclass::kCommandOnce);
    state.addCommand(u"-ShowStartupTips", volatileclass::kCommandOnce);
    // Alt+letter reaches one item per menu level: the menu bar's and every menu's, also as its items change.
    makeAccessKeysUnique(ui->EditorMainMenuSPX->actions());
    // findChildren searches the whole tree below the window, submenus and popup menus included. It
    // sees what exists now, so this stays the last step; a menu made later has to be passed to
    // keepAccessKeysUnique by its creator.
    for (QMenu* menu : findChildren<QMenu*>()) keepAccessKeysUnique(menu);
}

// Has three outcomes: true with the window shown, false with the window left hidden when the load
// reported a failure, or an Exception when no library is there although no failure was reported.
// Needs prg and its run-time state.
bool TZOLQEForm::loadEngine() {
    volatileclass& state = *prg->runtimeState;
    // A library loaded earlier in the run is used again; just the window handle is passed anew.
    if (!state.engineLibrary) {
        int result = volatileclass::kLoadException;
        try {
            result = state.loadDLL(this, 0);
        } catch (const std::exception&) {
            // Zero is not negative, so an exception from the load does not end in the quiet return
            // below. The missing library then raises kEngineMissingText instead.
            result = 0;  // the library is looked for below
        }
        if (result < 0) return false;
    }
    if (!state.engineLibrary) throw Exception(kEngineMissingText);
    // The entry point is tested because it may be null; the engine then goes without the window
    // handle and the window is shown all the same.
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
void TZOLQEForm::installEditViewHooks() {
    // A reference to the one shared set of hooks: the assignments below change what the editor
    // helpers see. A copy would leave the shared set empty.
    EditViewWindowHooks& hooks = editViewWindowHooks();
    hooks.editStatusChanged = [this](EditView& view) {
        if (!Destroying) LMDEditStatusChanged(view);
    };
    // Needs no Destroying test here, unlike the others: getLineColors and getFlashLineColors make
    // that test themselves, inside their try blocks.
    hooks.lineColors = [this](EditView& view) { getLineColors(view); };
    hooks.flashLineColors = [this](EditView& view) { getFlashLineColors(view); };
    hooks.editEnter = [this](EditView& view) {
        if (!Destroying) EditEnter(&view);
    };
    hooks.beforeCommand = [this](EditView& view, EditCommand& command) {
        if (!Destroying) LMDEdit1BeforeCommand(view, command);
    };
    hooks.afterCommand = [this](EditView& view, EditCommand command, std::u16string_view argument) {
        if (!Destroying) LMDEdit1AfterCommand(view, command, argument);
    };
    hooks.documentShown = [this](EditView&) {
        if (Destroying) return;
        // Typing aids and dynamic help start afresh on another document: the word of the last one is forgotten
        // and the item's caption no longer names it.
        typedChars.removeLastChars(static_cast<int>(typedChars.length));
        // Minus one names no column or line, so the remembered place cannot pass for the caret's
        // place in the new document.
        DynamicHelp.HelpCaretColumn = DynamicHelp.HelpCaretLine = -1;
        DynamicHelp.HelpWord.setString(u"");
        DynamicHelp.HelpWordKind = kHelpNone;
        showDynamicHelp();
    };
    // Plain pointers, not owned by the hooks. They must be set by now, which is why the
    // constructor builds menus and editors first.
    hooks.genericPopup = ui->GenericEditViewPopup;
    hooks.editorPopup = ui->EditorPopupMenu;
    hooks.firstDocumentEditor = ui->LMDEdit1;
    hooks.refreshMenus = [this](std::uint32_t bits) {
        if (!Destroying) updateMenus(bits);
    };
    // Maps a view's role to its scratch-pad document; other roles give null, which the caller must
    // expect.
    hooks.scratchPadDocument = [this](int role) -> EditDocument* {
        if (role == kRoleScratchPad1) return LMDScratchPad1EditDoc.get();
        if (role == kRoleScratchPad2) return LMDScratchPad2EditDoc.get();
        return nullptr;
    };
}

// Works from the outside in: first whatever could still call the window (job, browser, fetches,
// handlers, hooks, timers), then the views' hold on their documents, then the settings and state,
// and last the shared lists and the globals. prg itself is not deleted, just the objects it points
// to.
TZOLQEForm::~TZOLQEForm() {
    // Qt deletes the child widgets after this body and the members: from here no slot, timer, view callback or
    // paint may reach the documents, the run-time state or the engine, which go first.
    // A batch job may be checking open documents: it ends before anything goes.
    if (BatchWindowServices* batch = batchWindowServices()) batch->endRunningJob();
    // Raised after the batch job has ended, so the job can finish against a normal window. From
    // here the guarded callbacks, such as those made by addCommandItem, return without doing
    // anything.
    Destroying = true;
    // The browser control's events reach this window; it goes first.
    deleteWebBrowser();
    // Fetches still running end here without their completion, before their progress windows go.
    dropWebFetches();
    if (ZolApplication* app = ZolApplication::instance()) {
        app->setIdleHandler({});
        app->setHintHandler({});
    }
    // Emptied before quietenForTeardown, so that taking the documents out of the views does not
    // come back here through a hook.
    editViewWindowHooks() = EditViewWindowHooks{};
    quietenForTeardown();
    quietenShellPanes();
    // The checker is handed around by shared pointer and may outlive the window, so its callback
    // into the window is cut. The engine side is reset just if it still uses this same checker.
    if (AddictSpell) AddictSpell->setConfigurationChangedHandler({});
    if (AddictSpell && engineSpellChecker() == AddictSpell) setEngineSpellChecker(nullptr);
    clearEditorEncodings();
    clearFolderMenuItems(ui->FileOpenFromRecentFolder);
    clearFolderMenuItems(ui->FileSaveAsToRecentFolder);
    // The views themselves live on until Qt deletes the children; nothing should take one for
    // active any more.
    ui->ActiveEditView = nullptr;
    // Tearing down the pages must not reach the results code.
    if (ui->ResultsPageControl) {
        ui->ResultsPageControl->tabs()->setChangeHandler({});
        ui->ResultsPageControl->tabs()->setChangingHandler({});
    }
    LastOpenDocuments.reset();
    TopStylePath.reset();
    UltraEditPath.reset();
    SaveAllCodePageLock.reset();

    // An open one-time tip marks its bit in the interface settings when it closes: it goes before they do.
    delete openOneTimeTip();
    // The pointers are set to null right after each delete, so code that runs during the later
    // deletions finds null and not freed memory. Once the run-time state is gone, programClosing()
    // answers true as well.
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
    clearOpenFromWebHistories();
    ClipboardChain.leaveChain();
    // Runs after the state is deleted, so documents retired while it went away are freed too. The
    // views were parted from their documents earlier, which means no view is switched over at this
    // point.
    freePendingEditDocuments();
    // The window may no longer be the published one, so each global is compared before it is
    // cleared.
    if (ZOLQEForm == this) ZOLQEForm = nullptr;
    if (mainWindowServices() == this) setMainWindowServices(nullptr);
    if (inserterHost() == this) setInserterHost(nullptr);
}

// Returns the installed theme icon, or else an icon drawn in six sizes so the desktop can pick a
// sharp one. Uses no window state.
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
        // The shapes below are given on a 64 by 64 grid and scaled to the picture. At size 16 the
        // factor is 0.25, so the page's left edge at 10 lands at 2.5 and the 6-unit pen draws 1.5
        // pixels wide.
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
        // Fills the triangle between the cut corner and the page, which reads as the fold. Its
        // points repeat the page's corners at (42, 4) and (54, 16), so both shapes have to change
        // together.
        painter.drawPolygon(QPolygonF({QPointF(42, 4), QPointF(54, 16), QPointF(42, 16)}));
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(19, 22), QPointF(40, 22), QPointF(19, 46), QPointF(40, 46)}));
        painter.setPen(QPen(QColor(0x3C, 0xC0, 0x50), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick is drawn last, over the page, and reaches x = 58, past the page's right edge at
        // 54.
        painter.drawPolyline(QPolygonF({QPointF(38, 50), QPointF(44, 56), QPointF(58, 40)}));
        // Ended before the pixmap is handed to the icon: Qt does not want a pixmap copied while a
        // painter is still active on it.
        painter.end();
        icon.addPixmap(image);
    }
    return icon;
}

// Makes the timers and image lists the later build steps rely on. They are parented to the window,
// so Qt deletes them with it.
void TZOLQEForm::buildTimersAndImages() {
    ui->Timer1 = new ZolTimer(this, 2000);
    ui->Timer1->onTimer = [this] { Timer1Timer(); };
    // 300000 ms are five minutes. No onTimer handler is set here, unlike for Timer1.
    ui->FiveMinuteTimer = new ZolTimer(this, 300000);
    // Saving, navigating and jumping never run inside a guarded wait (a long search, a fetch): a tick then comes
    // once the wait is over.
    ui->FiveMinuteTimer->setHeldDuringWaits(true);
    ui->SystemImageList = new ImageList(16, 16, this);
    ui->ResultsWindowTabImages = new ImageList(16, 16, this);
    ui->ResultsWindowMessageImages = new ImageList(16, 16, this);
    ui->V11EditorIcons = new ImageList(16, 16, this);
    // The larger lists are sources: takeLargeImagesForDpi copies them into the 16-pixel lists on
    // dense screens, so the views keep using the same list objects at any resolution.
    ui->ResultsWindowTabImages20x20 = new ImageList(20, 20, this);
    ui->ResultsWindowMessageImages24x24 = new ImageList(24, 24, this);
    ui->V11EditorIcons32x32 = new ImageList(32, 32, this);
    // Drawn separately for each size, so the 32-pixel pictures are not enlarged 16-pixel ones.
    fillEditorIcons(*ui->V11EditorIcons);
    fillEditorIcons(*ui->V11EditorIcons32x32);
    // The results code takes the images by index: error, warning, message, comment, other (Main and Links).
    for (ImageList* list : {ui->ResultsWindowMessageImages, ui->ResultsWindowMessageImages24x24,
                            ui->ResultsWindowTabImages, ui->ResultsWindowTabImages20x20})
        for (int kind = 0; kind < kMessageImageCount; ++kind) list->add(messageImage(kind, list->width()));
}

// The order of the calls is the order of the items on screen, and it also decides what later
// helpers can use: they add to the menus, popup menus and toolbars created here. Moving a call can
// both rearrange a menu and hand a helper a null pointer.
void TZOLQEForm::buildMenusAndToolbars() {
    // The menu bar sits inside a widget of its own, set as the window's menu widget, so the row
    // can hold more than the bar.
    ui->EditorMenuBarDock = new QWidget(this);
    auto* menuDockLayout = new QVBoxLayout(ui->EditorMenuBarDock);
    menuDockLayout->setContentsMargins(0, 0, 0, 0);
    menuDockLayout->setSpacing(0);
    ui->EditorMainMenuSPX = new QMenuBar(ui->EditorMenuBarDock);
    menuDockLayout->addWidget(ui->EditorMainMenuSPX);
    setMenuWidget(ui->EditorMenuBarDock);

    QMenu* fileMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&File"));
    buildOpenItems(*fileMenu);
    ui->FileRecentFiles = fileMenu->addMenu(QStringLiteral("Open Recent &File"));
    ui->FileOpenBtnMenu = new QMenu(this);
    buildRecentFolderMenus(*fileMenu);
    ui->FileOpenBtnMenu->addSeparator();
    ui->FileSave = fileMenu->addAction(QStringLiteral("&Save"));
    ui->FileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ui->FileSave->setStatusTip(QStringLiteral("Save only the current document. (Ctrl+S)"));
    connect(ui->FileSave, &QAction::triggered, this, [this] { FileSaveClick(ui->FileSave); });
    ui->FileSaveAs = fileMenu->addAction(QStringLiteral("Save &As..."));
    ui->FileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ui->FileSaveAs->setStatusTip(QStringLiteral("Save the current document to a new filename. (Shift+Ctrl+S)"));
    connect(ui->FileSaveAs, &QAction::triggered, this, [this] { FileSaveAsClick(); });
    // The submenu must already have been made by one of the helpers called above.
    fileMenu->addMenu(ui->FileSaveAsToRecentFolder);
    ui->FileSaveCopy = fileMenu->addAction(QStringLiteral("Save Cop&y/Backup..."));
    ui->FileSaveCopy->setStatusTip(QStringLiteral("Save a copy of the current document to a new filename."));
    connect(ui->FileSaveCopy, &QAction::triggered, this, [this] { FileSaveCopyClick(); });
    ui->FileSaveAll = fileMenu->addAction(QStringLiteral("Sa&ve All"));
    ui->FileSaveAll->setStatusTip(QStringLiteral("Save all open documents that have changed."));
    connect(ui->FileSaveAll, &QAction::triggered, this, [this] { FileSaveAllClick(); });
    ui->FileCopyPathToClipboard = fileMenu->addAction(QStringLiteral("Copy File Path to Clipboard"));
    connect(ui->FileCopyPathToClipboard, &QAction::triggered, this, [this] { FileCopyPathToClipboardClick(); });
    ui->FileOpenFileLocation = fileMenu->addAction(QStringLiteral("Open File Location"));
    connect(ui->FileOpenFileLocation, &QAction::triggered, this, [this] { FileOpenFileLocationClick(); });
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { MainFileSubmenuPopup(); });
    // Remembered as the place for the print items. buildPrintItems is called at the end of this
    // method, when the File menu is otherwise complete, and needs this separator to know where
    // they belong.
    QAction* printItemsPlace = fileMenu->addSeparator();
    buildDocumentItems(*fileMenu);
    fileMenu->addSeparator();
    QAction* exitItem = fileMenu->addAction(QStringLiteral("E&xit"));
    connect(exitItem, &QAction::triggered, this, [this] { FileExitClick(); });
    QMenu* editMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&Edit"));
    ui->EditToggleBookmark = editMenu->addMenu(QStringLiteral("Toggle &Bookmark"));
    ui->EditGotoBookmark = editMenu->addMenu(QStringLiteral("&Goto Bookmark"));
    ui->TamselSubmenu = new QMenu(this);
    // Starts hidden and disabled, and stays so until other code both shows and enables it.
    ui->TamselSubmenu->menuAction()->setVisible(false);
    ui->TamselSubmenu->setEnabled(false);
    // Goes through the addresses of the members, so the loop fills the members themselves. These
    // popup menus have to exist before buildViewItems and installEditViewHooks use some of them.
    for (QMenu** menu : {&ui->EditorPopupMenu, &ui->ResultsPopupMenu, &ui->ResultsTabsPopup, &ui->GenericEditViewPopup,
                         &ui->OpenDocsPopup, &ui->DockPopup, &ui->StatusBarPopupMenu, &ui->LinkInfoPanelPopupMenu})
        *menu = new QMenu(this);
    // Ten bookmarks: Ctrl+Shift+digit sets one, Ctrl+digit goes to it (buildNavigationItems connects them).
    for (int i = 0; i <= 9; ++i) {
        const QString caption = QStringLiteral("Bookmark &") + QString::number(i);
        QAction* set = ui->EditToggleBookmark->addAction(caption);
        // The bookmark number travels in the action's data, so a handler can read it there and
        // need not take it from the caption or the key.
        set->setData(i);
        // Qt numbers the digit keys in sequence, so Qt::Key_0 + 3 is Qt::Key_3 and bookmark 3 gets
        // Ctrl+Shift+3 here and Ctrl+3 below.
        set->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | static_cast<Qt::Key>(Qt::Key_0 + i)));
        QAction* go = ui->EditGotoBookmark->addAction(caption);
        go->setData(i);
        go->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + i)));
    }

    ui->MainToolbarSPX = new QToolBar(QStringLiteral("Main Toolbar"), this);
    ui->FileToolbarSPX = new QToolBar(QStringLiteral("File Toolbar"), this);
    ui->EditorToolbarSPX = new QToolBar(QStringLiteral("Editor Toolbar"), this);
    for (QToolBar* toolbar : {ui->MainToolbarSPX, ui->FileToolbarSPX, ui->EditorToolbarSPX}) {
        // The title doubles as the object name, so changing a title also changes the name by which
        // code can look the toolbar up.
        toolbar->setObjectName(toolbar->windowTitle());
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    addToolBar(Qt::TopToolBarArea, ui->FileToolbarSPX);
    ui->FileToolbarSPX->addAction(ui->FileOpenBtn);
    addToolBar(Qt::TopToolBarArea, ui->MainToolbarSPX);
    // Ends the first row: the file and main toolbars share it, and the editor toolbar starts a new
    // one.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, ui->EditorToolbarSPX);
    ui->EditorToolbarDock = ui->EditorToolbarSPX;  // the editor toolbar's row of the top area
    buildViewItems();
    buildEditItems(*editMenu);
    buildNavigationItems(*editMenu);
    buildSearchItems();
    buildMatchingTagItems();
    buildDynamicHelpItem();
    buildResultsNavigationItems();
    ui->ValidateBigBtn = ui->MainToolbarSPX->addAction(QStringLiteral("Validate"));
    ui->ValidateBigBtn->setToolTip(QStringLiteral("Validate Document/Check Syntax (F6)"));
    connect(ui->ValidateBigBtn, &QAction::triggered, this, [this] { ToolsValidateClick(); });
    // The button checks; its arrow drops the Validate menu down.
    connect(validateMenu(), &QMenu::aboutToShow, this, [this] { ValidateBigBtnPopup(); });
    // The toolbar makes the button for the action, so it has to be asked for. If there is none,
    // the cast gives null and the popup mode is left alone.
    if (auto* button = qobject_cast<QToolButton*>(ui->MainToolbarSPX->widgetForAction(ui->ValidateBigBtn)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    buildPrintItems(*fileMenu, printItemsPlace);
    updateMenus(kMenusValidate);
}

// Makes a window-owned action with a shortcut and a guarded handler. With a null owner the action
// is attached to no widget, and Qt does not fire its shortcut until the caller adds it to one.
QAction* TZOLQEForm::addCommandItem(QWidget* owner, const char* caption, const QKeySequence& key,
                                    std::function<void()> handler) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setShortcut(key);
    if (owner) owner->addAction(action);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        // Tested at the time of the click, so an action triggered during the teardown does not
        // reach a handler that expects live state.
        if (!Destroying) handler();
    });
    return action;
}

void TZOLQEForm::buildViewItems() {
    // Makes an item that starts unchecked; its state is set elsewhere from the settings. The
    // handlers are connected to triggered, which Qt emits for a user's click but not for
    // setChecked(), so showing a setting in the check mark does not run the command.
    auto checkable = [this](QWidget* owner, const char* caption, const char* hint) {
        auto* item = new QAction(QString::fromLatin1(caption), this);
        item->setCheckable(true);
        if (hint) item->setToolTip(QString::fromLatin1(hint));
        if (owner) owner->addAction(item);
        return item;
    };
    ui->ViewMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&View"));
    ui->ViewGutter = checkable(ui->ViewMenu, "&Gutter", nullptr);
    ui->ViewLineNumbers = checkable(ui->ViewMenu, "&Line Numbers", nullptr);
    ui->ViewRightMargin = checkable(ui->ViewMenu, "&Right Margin Line", nullptr);
    ui->ViewWordWrap = checkable(ui->ViewMenu, "&Word Wrap", nullptr);
    QMenu* toolbars = ui->ViewMenu->addMenu(QStringLiteral("&Toolbars"));
    ui->ViewToolbarsMain = checkable(toolbars, "&Main", nullptr);
    ui->ViewStatusBar = checkable(ui->ViewMenu, "Status &Bar", nullptr);
    ui->ViewMenu->addSeparator();
    ui->ViewFullScreen = checkable(ui->ViewMenu, "&Full Screen", "Toggle full screen mode. (F11)");
    ui->ViewFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    ui->ViewSplitView = checkable(ui->ViewMenu, "&Split View", "Toggle split view mode. (F10)");
    ui->ViewSplitView->setShortcut(QKeySequence(Qt::Key_F10));
    ui->ViewHorzSplit =
        checkable(ui->ViewMenu, "H&orizontal Split View", "Toggle horizontal or vertical split when in split view.");
    // Made here with the other view toggles; the Options menu takes it when it is built.
    ui->OptionsSyntaxHighlighting =
        checkable(ui->ViewMenu, "&Syntax Highlighting", "Toggles syntax highlighting for all file types.");
    ui->ViewExternalViewer = ui->ViewMenu->addAction(QStringLiteral("View with Browser/Extern&al Viewer"));
    ui->ViewExternalViewer->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F8));
    ui->ViewExternalViewer->setToolTip(QStringLiteral(
        "View the current document with an external program or browser (as determined by OS). (Alt+F8)"));
    connect(ui->ViewFullScreen, &QAction::triggered, this, [this] { ViewFullScreenClick(); });
    connect(ui->ViewSplitView, &QAction::triggered, this, [this] { ViewSplitViewClick(); });
    connect(ui->ViewHorzSplit, &QAction::triggered, this, [this] { ViewHorzSplitBtnClick(); });
    connect(ui->OptionsSyntaxHighlighting, &QAction::triggered, this, [this] { OptionsSyntaxHighlightingClick(); });
    connect(ui->ViewExternalViewer, &QAction::triggered, this, [this] { ViewExternalBtnClick(); });
    ui->ViewNextDocument = ui->ViewMenu->addAction(QStringLiteral("Ne&xt Document"));
    ui->ViewNextDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    // Passes null where a sender could be named, as does the item for the previous document.
    connect(ui->ViewNextDocument, &QAction::triggered, this, [this] { ViewNextDocumentClick(nullptr); });
    ui->ViewPreviousDocument = ui->ViewMenu->addAction(QStringLiteral("&Previous Document"));
    ui->ViewPreviousDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    connect(ui->ViewPreviousDocument, &QAction::triggered, this, [this] { ViewPreviousDocumentClick(nullptr); });
    ui->FirstTabBtn = ui->ViewMenu->addAction(QStringLiteral("Fi&rst Document"));
    connect(ui->FirstTabBtn, &QAction::triggered, this, [this] { FirstTabBtnClick(); });
    ui->LastTabBtn = ui->ViewMenu->addAction(QStringLiteral("&Last Document"));
    connect(ui->LastTabBtn, &QAction::triggered, this, [this] { LastTabBtnClick(); });
    ui->ViewWebBrowserSep = ui->ViewMenu->addSeparator();
    ui->ViewWebBrowser = checkable(ui->ViewMenu, "&Web Browser", nullptr);
    ui->HideStatusBar = ui->StatusBarPopupMenu->addAction(QStringLiteral("&Hide Status Bar"));
    // These items and their toolbar buttons further down call the same methods, so a toggle
    // behaves the same from either place.
    connect(ui->ViewGutter, &QAction::triggered, this, [this] { ViewGutterClick(); });
    connect(ui->ViewLineNumbers, &QAction::triggered, this, [this] { ViewLineNumbersClick(); });
    connect(ui->ViewRightMargin, &QAction::triggered, this, [this] { ViewRightMarginClick(); });
    connect(ui->ViewWordWrap, &QAction::triggered, this, [this] { OptionsWordWrapClick(); });
    connect(ui->ViewToolbarsMain, &QAction::triggered, this, [this] { ViewToolbarsMainClick(); });
    connect(ui->ViewStatusBar, &QAction::triggered, this, [this] { ViewStatusBarClick(); });
    connect(ui->HideStatusBar, &QAction::triggered, this, [this] { HideStatusBarClick(); });

    // The view toggle buttons of the editor toolbar (buildDockItems gives the symbols, highlight and shell buttons
    // their handlers).
    ui->ViewGutterBtn = checkable(ui->EditorToolbarSPX, "Gutter", "Show/Hide Gutter");
    ui->ViewLineNumbersBtn = checkable(ui->EditorToolbarSPX, "Line Numbers", "Show/Hide Line Numbers");
    ui->ViewSymbolsBtn = checkable(ui->EditorToolbarSPX, "Symbols", "Show/Hide Special Symbols");
    ui->OptionsWordWrapBtn = checkable(ui->EditorToolbarSPX, "Wrap", "Word Wrap");
    ui->LineHighlightButton = checkable(ui->EditorToolbarSPX, "Highlight", "Highlight Lines with Messages");
    ui->ViewSplitViewBtn = checkable(ui->EditorToolbarSPX, "Split", "Toggle split view mode. (F10)");
    ui->ViewHorzSplitBtn =
        checkable(ui->EditorToolbarSPX, "Stacked", "Toggle Horizontal or Vertical Split for Split View");
    ui->ViewFullScreenBtn = checkable(ui->EditorToolbarSPX, "Full Screen", "Toggle full screen mode. (F11)");
    ui->ViewShell1Btn = checkable(ui->EditorToolbarSPX, "Shell 1", "Show/Hide Shell 1 Window (Alt+F9)");
    // Not checkable, unlike its neighbours: it starts a viewer and has no state to show.
    ui->ViewExternalBtn = ui->EditorToolbarSPX->addAction(QStringLiteral("External"));
    ui->ViewExternalBtn->setToolTip(QStringLiteral("View with Browser/External Viewer (Alt+F8)"));
    connect(ui->ViewExternalBtn, &QAction::triggered, this, [this] { ViewExternalBtnClick(); });
    ui->ViewBrowserSep = ui->EditorToolbarSPX->addSeparator();
    ui->ViewBrowserBtn = checkable(ui->EditorToolbarSPX, "Browser", "Show/Hide Web Browser");
    connect(ui->ViewGutterBtn, &QAction::triggered, this, [this] { ViewGutterClick(); });
    connect(ui->ViewLineNumbersBtn, &QAction::triggered, this, [this] { ViewLineNumbersClick(); });
    connect(ui->OptionsWordWrapBtn, &QAction::triggered, this, [this] { OptionsWordWrapClick(); });
    connect(ui->ViewSplitViewBtn, &QAction::triggered, this, [this] { ViewSplitViewClick(); });
    connect(ui->ViewHorzSplitBtn, &QAction::triggered, this, [this] { ViewHorzSplitBtnClick(); });
    connect(ui->ViewFullScreenBtn, &QAction::triggered, this, [this] { ViewFullScreenClick(); });
    // Until then a click changes no setting, so the button goes back to the state of its setting.
    for (QAction* button : {ui->ViewSymbolsBtn, ui->LineHighlightButton})
        connect(button, &QAction::triggered, this, [this] { updateToolbarButtons(); });
    ui->ViewWebBrowser->setShortcut(QKeySequence(Qt::Key_F8));
    ui->ViewBrowserBtn->setToolTip(QStringLiteral("Show/Hide Web Browser (F8)"));
    // Qt has already flipped the clicked item when this runs, but not its twin.
    // updateToolbarButtons follows the command to bring the check marks back in line.
    for (QAction* item : {ui->ViewBrowserBtn, ui->ViewWebBrowser})
        connect(item, &QAction::triggered, this, [this] {
            ViewWebBrowserClick();
            updateToolbarButtons();
        });

    buildTagsMenu();
    // Its items come with the Help menu (buildHelpItems).
    ui->DragAndDropMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&Drag and Drop"));
}

// The text label takes the free width through its stretch of 1. The three labels added as
// permanent widgets stay at the right, where Qt does not cover them with temporary messages.
void TZOLQEForm::buildStatusBar() {
    ui->TBXStatusBar = new QStatusBar(this);
    setStatusBar(ui->TBXStatusBar);
    ui->StatusTextStatusBarLabel = new StatusLabel(QString(), ui->TBXStatusBar);
    ui->DocLocationStatusBarLabel = new StatusLabel(QStringLiteral("1: 1"), ui->TBXStatusBar);
    ui->EditorStatusBarInsOvrLabel = new StatusLabel(QStringLiteral("INS"), ui->TBXStatusBar);
    ui->DocModifiedStatusBarLabel = new StatusLabel(QStringLiteral("CHANGED"), ui->TBXStatusBar);
    ui->TBXStatusBar->addWidget(ui->StatusTextStatusBarLabel, 1);
    // Called between the two groups, so what it adds to the bar comes after the status text and
    // before the permanent labels.
    buildCheckStop();
    for (StatusLabel* label :
         {ui->DocLocationStatusBarLabel, ui->EditorStatusBarInsOvrLabel, ui->DocModifiedStatusBarLabel})
        ui->TBXStatusBar->addPermanentWidget(label);
}

// Nests the editors: page control, editor sheet, panel, splitter, then for each side a tab control
// with a panel and its edit view. The page control is made without a parent; buildResultsWindow
// takes it into its splitter.
void TZOLQEForm::buildEditorArea() {
    ui->MainPageControl = new PageControl;
    ui->LMDEditorsSheet = new QWidget;
    auto* editorsLayout = new QVBoxLayout(ui->LMDEditorsSheet);
    editorsLayout->setContentsMargins(0, 0, 0, 0);
    ui->BothLMDEditsPanel = new Panel;
    editorsLayout->addWidget(ui->BothLMDEditsPanel);
    // Added above the splitter and without a stretch, so it takes its own height and the editors
    // get the rest.
    ui->SearchPanelMain = new Panel(nullptr, Qt::Horizontal);
    ui->BothLMDEditsPanel->addChild(ui->SearchPanelMain);
    ui->LMDEditsSplitter = new Splitter(Qt::Horizontal);
    ui->BothLMDEditsPanel->addChild(ui->LMDEditsSplitter, 1);
    ui->LMDTabControl1 = new TabControl;
    ui->LMDTabControl2 = new TabControl;
    ui->TabControl1Panel = new Panel;
    ui->TabControl2Panel = new Panel;
    ui->LMDEdit1 = new EditView;
    ui->LMDEdit2 = new EditView;
    ui->TabControl1Panel->addChild(ui->LMDEdit1, 1);
    ui->TabControl2Panel->addChild(ui->LMDEdit2, 1);
    ui->LMDTabControl1->setClientWidget(ui->TabControl1Panel);
    ui->LMDTabControl2->setClientWidget(ui->TabControl2Panel);
    ui->LMDEditsSplitter->addWidget(ui->LMDTabControl1);
    ui->LMDEditsSplitter->addWidget(ui->LMDTabControl2);
    ui->LMDTabControl2->hide();  // until the settings ask for split view

    ui->MainPageControl->addPage(ui->LMDEditorsSheet, QStringLiteral("Editor"));
    // Four empty pages, made now so that their places in the page control are fixed before they
    // have content.
    ui->PreviewSheet = sheetWith(nullptr);
    ui->BrowserSheet = sheetWith(nullptr);
    ui->VertPreviewSheet = sheetWith(nullptr);
    ui->HorzPreviewSheet = sheetWith(nullptr);
    ui->MainPageControl->addPage(ui->PreviewSheet, QStringLiteral("Preview"));
    ui->MainPageControl->addPage(ui->BrowserSheet, QStringLiteral("Browser"));
    ui->MainPageControl->addPage(ui->VertPreviewSheet, QStringLiteral("Vertical Split"));
    ui->MainPageControl->addPage(ui->HorzPreviewSheet, QStringLiteral("Horizontal Split"));
    ui->MainPageControl->setTabsAtBottom(true);
}

// Builds the lower half of the window and joins it to the editors. MainPageControl must exist
// already, as it becomes the upper pane of the splitter made here.
void TZOLQEForm::buildResultsWindow() {
    ui->EditorAndResultsPanel = new Panel;
    setCentralWidget(ui->EditorAndResultsPanel);
    ui->EditorResultsSplitter = new Splitter(Qt::Vertical);
    ui->EditorAndResultsPanel->addChild(ui->EditorResultsSplitter, 1);
    ui->ResultsPanel = new Panel;
    ui->ResultsPanel->setMinimumHeight(scaleForDpi(150));
    ui->EditorResultsSplitter->addWidget(ui->MainPageControl);
    ui->EditorResultsSplitter->addWidget(ui->ResultsPanel);
    // Gives the upper pane the extra height when the window grows, so the results keep theirs.
    ui->EditorResultsSplitter->setStretchFactor(0, 1);
    ui->EditorResultsSplitter->setLastPaneSize(scaleForDpi(150));

    ui->ResultsPageControl = new PageControl;
    ui->ResultsPanel->addChild(ui->ResultsPageControl, 1);

    ui->ResultsListView = messageList();
    ui->MessagesPanel = new Panel;
    ui->MessagesSheet = sheetWith(ui->ResultsListView);
    // The prompt panel shares the sheet with the list and sits below it; it stays hidden until a
    // prompt is shown.
    ui->MessagesSheet->layout()->addWidget(ui->MessagesPanel);
    ui->MessagesPanel->hide();
    // Its prompt offers "F6 or click here".
    ui->MessagesPanel->setCursor(Qt::PointingHandCursor);
    connect(ui->MessagesPanel, &Panel::clicked, this, [this] { MessagesPanelClick(); });
    ui->ResultsErrorsListView = messageList();
    ui->ResultsWarningsListView = messageList();
    ui->ResultsLineListView = messageList();
    ui->ErrorsSheet = sheetWith(ui->ResultsErrorsListView);
    ui->WarningsSheet = sheetWith(ui->ResultsWarningsListView);
    ui->LineSheet = sheetWith(ui->ResultsLineListView);
    ui->ResultsTreeViewNew = new HtmlTreeView;
    ui->AccessibilityTreeView = new HtmlTreeView;
    ui->StyleMessagesTreeView = new HtmlTreeView;
    ui->GroupedSheet = sheetWith(ui->ResultsTreeViewNew);
    ui->AccessibilitySheet = sheetWith(ui->AccessibilityTreeView);
    ui->StylesSheet = sheetWith(ui->StyleMessagesTreeView);

    // The positions are the column numbers in kLinksColumns: Order is 0, Status is 3 and Comment
    // is 7. The widths repeat that table too, so a column added or moved here has to be changed
    // there as well.
    ui->LinksListView = reportList({{"Order", 50}, {"Link", 150}, {"Absolute URL", 200}, {"Status", 150}, {"Type", 100},
                                {"Bytes", 60}, {"Content-Type", 150}, {"Comment", 600}});
    ui->LinksPanel = new Panel;
    ui->LinksPanel->hide();  // until a link is selected (showLinkInfoPanel)
    ui->LinkLabel = new QLabel;
    ui->AbsoluteLabel = new QLabel;
    for (QLabel* label : {ui->LinkLabel, ui->AbsoluteLabel}) {
        // Link texts come from the checked document. With Qt's automatic format, a text that looks
        // like markup would be rendered, not shown as written.
        label->setTextFormat(Qt::PlainText);
        ui->LinksPanel->addChild(label);
    }
    ui->ResultsLinksToolbar = new QToolBar;
    ui->LinksSheet = sheetWith(ui->ResultsLinksToolbar);
    ui->LinksSheet->layout()->addWidget(ui->LinksListView);
    ui->LinksSheet->layout()->addWidget(ui->LinksPanel);

    ui->StructureSplitter = new Splitter(Qt::Horizontal);
    ui->TagCountListView = reportList({{"Element", 65}, {"Used", 45}, {"Start", 45}, {"End", 40}, {"Percent", 60}});
    ui->TagCountListView->setMinimumWidth(scaleForDpi(50));
    ui->LMDStructureEdit = new EditView;
    ui->StructureSplitter->addWidget(ui->TagCountListView);
    ui->StructureSplitter->addWidget(ui->LMDStructureEdit);
    ui->StructureSheet = sheetWith(ui->StructureSplitter);

    ui->ScratchSplitter = new Splitter(Qt::Horizontal);
    ui->LMDScratchPad1Edit = new EditView;
    ui->LMDScratchPad2Edit = new EditView;
    ui->LMDScratchPad1Edit->setMinimumWidth(scaleForDpi(50));
    ui->ScratchSplitter->addWidget(ui->LMDScratchPad1Edit);
    ui->ScratchSplitter->addWidget(ui->LMDScratchPad2Edit);
    ui->ScratchSheet = sheetWith(ui->ScratchSplitter);

    // The row order is the tab order. Code that needs a page's position can ask indexOf for the
    // sheet, as setupResultsImageLists does, and so does not depend on this order.
    const std::pair<QWidget*, const char*> sheets[] = {
        {ui->MessagesSheet, "Main"},       {ui->ErrorsSheet, "Errors"}, {ui->WarningsSheet, "Warnings"},
        {ui->LineSheet, "Line"},           {ui->GroupedSheet, "Grouped"}, {ui->AccessibilitySheet, "Accessibility"},
        {ui->StylesSheet, "Styles"},       {ui->LinksSheet, "Links"},   {ui->StructureSheet, "Structure"},
        {ui->ScratchSheet, "Scratch"}};
    for (const auto& [sheet, caption] : sheets) ui->ResultsPageControl->addPage(sheet, QString::fromLatin1(caption));

    ui->LinksListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A message list's line column is at least 42 pixels at 96 dpi.
    for (ReportListView* list : {ui->ResultsListView, ui->ResultsLineListView})
        if (list->columnCount() > 1 && list->columnWidth(1) < scaleForDpi(42)) list->setColumnWidthAt96(1, 42);
    // and as wide as its largest line number: a number cut to "200..." would name no line at all.
    for (ReportListView* list :
         {ui->ResultsListView, ui->ResultsErrorsListView, ui->ResultsWarningsListView, ui->ResultsLineListView})
        list->fitColumnToContents(1);
}

// Makes each dockable panel, fills it and puts it on a default side: messages at the bottom,
// shells and open documents left, structure and browser right.
void TZOLQEForm::buildDockablePanels() {
    setDockNestingEnabled(true);
    ui->LeftDockSite = new DockSite(QStringLiteral("Left"), this, Qt::LeftDockWidgetArea);
    ui->RightDockSite = new DockSite(QStringLiteral("Right"), this, Qt::RightDockWidgetArea);
    ui->BottomDockSite = new DockSite(QStringLiteral("Bottom"), this, Qt::BottomDockWidgetArea);

    ui->MessagePanelSPX = new DockablePanel(QStringLiteral("Message Window"), this);
    ui->LMDResultsMessageEdit = new EditView;
    ui->MessagePanelSPX->setWidget(ui->LMDResultsMessageEdit);
    ui->MessagePanelSPX->moveToSite(ui->BottomDockSite);

    // The pointers are taken by reference, so the lambda fills the ui members named in each call.
    // Both shells get the same build: a tree above a list, with the filter box inside the list's
    // panel.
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
        panel->moveToSite(ui->LeftDockSite);
    };
    shellPane(QStringLiteral("Shell 1"), ui->Shell1DockablePanelSPX, ui->Shell1Splitter, ui->ShellTree1Panel,
              ui->ShellList1Panel, ui->ShellListFileFilterCombo);
    shellPane(QStringLiteral("Shell 2"), ui->Shell2DockablePanelSPX, ui->Shell2Splitter, ui->ShellTree2Panel,
              ui->ShellList2Panel, ui->ShellListFileFilterCombo2);
    // Follows both calls because it works on the panes they have just made.
    buildShellItems();

    ui->OpenDockablePanelSPX = new DockablePanel(QStringLiteral("Open Documents"), this);
    ui->OpenedListView = reportList({{"Name", 130}, {"Parser", 60}, {"Results", 60}, {"Full Name", 500}});
    ui->OpenedListView->setSmallImages(ui->SystemImageList);
    ui->OpenDockablePanelSPX->setWidget(ui->OpenedListView);
    ui->OpenDockablePanelSPX->moveToSite(ui->LeftDockSite);

    ui->StructureDockablePanelSPX = new DockablePanel(QStringLiteral("Document Structure"), this);
    ui->LMDStructureEdit2 = new EditView;
    ui->StructureDockablePanelSPX->setWidget(ui->LMDStructureEdit2);
    ui->StructureDockablePanelSPX->moveToSite(ui->RightDockSite);

    ui->WebBrowserPanelSPX = new DockablePanel(QStringLiteral("Web Browser Window"), this);
    auto* browser = new Panel;
    ui->WBToolbar = new QToolBar;
    ui->WBOpenCombo = new QComboBox;
    ui->WBOpenCombo->setEditable(true);
    // Removes the completer Qt gives an editable box, so a typed address is not extended by
    // itself.
    ui->WBOpenCombo->setCompleter(nullptr);
    ui->WBGoButton = new QToolButton;
    ui->WBGoButton->setText(QStringLiteral("Go"));
    ui->WBBackBtn = ui->WBToolbar->addAction(QStringLiteral("Back"));
    ui->WBForwardBtn = ui->WBToolbar->addAction(QStringLiteral("Forward"));
    ui->WBStopBtn = ui->WBToolbar->addAction(QStringLiteral("Stop"));
    ui->WBRefreshBtn = ui->WBToolbar->addAction(QStringLiteral("Refresh"));
    // The address bar takes the toolbar's free width; its resize handler sizes the address box inside it.
    ui->WBAddressBarPanel = new Panel(nullptr, Qt::Horizontal);
    ui->WBAddressBarPanel->setObjectName(QStringLiteral("WBAddressBarPanel"));
    ui->WBAddressBarPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Given a parent but added to no layout, so nothing but the resize handler places the box
    // inside the bar.
    ui->WBOpenCombo->setParent(ui->WBAddressBarPanel);
    // Without a layout the panel does not know how tall the box is, so the minimum height is taken
    // from the box's size hint; the width is 52 pixels at 96 dpi.
    ui->WBAddressBarPanel->setMinimumSize(scaleForDpi(52), ui->WBOpenCombo->sizeHint().height());
    connect(ui->WBAddressBarPanel, &Panel::resized, this, [this] { WBAddressBarPanelResize(); });
    ui->WBToolbar->addWidget(ui->WBAddressBarPanel);
    ui->WBToolbar->addWidget(ui->WBGoButton);
    ui->ViewWBSourceBtn = ui->WBToolbar->addAction(QStringLiteral("WB Source"));
    ui->ViewWBSourceBtn->setToolTip(QStringLiteral("Goto Web Browser Source Tab in Editor"));
    ui->WBStatusBar = new QStatusBar;
    ui->WBMainPanel = new Panel;
    browser->addChild(ui->WBToolbar);
    browser->addChild(ui->WBMainPanel, 1);
    browser->addChild(ui->WBStatusBar);
    connect(ui->WBBackBtn, &QAction::triggered, this, [this] { WBBackBtnClick(); });
    connect(ui->WBForwardBtn, &QAction::triggered, this, [this] { WBForwardBtnClick(); });
    connect(ui->WBStopBtn, &QAction::triggered, this, [this] { WBStopButtonClick(); });
    connect(ui->WBRefreshBtn, &QAction::triggered, this, [this] { WBRefreshBtnClick(); });
    connect(ui->WBGoButton, &QToolButton::clicked, this, [this] { WBGoButtonClick(); });
    connect(ui->ViewWBSourceBtn, &QAction::triggered, this, [this] { ViewWBSourceBtnClick(); });
    // Enter in the address box goes as Go does; the box keeps its own history (filled from the settings).
    ui->WBOpenCombo->setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() is not null because setEditable(true) was called above; for a box that is not
    // editable Qt returns null.
    connect(ui->WBOpenCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { WBGoButtonClick(); });
    ui->WebBrowserPanelSPX->setWidget(browser);
    ui->WebBrowserPanelSPX->moveToSite(ui->RightDockSite);
    // These are the default places; loadToolbarLayout moves each panel to its stored one, and the settings say
    // which show.
}

// Two thresholds: 96 dpi changes nothing, 144 enlarges the results images, and 168 or more
// enlarges the editor icons too. The pictures are copied into the existing lists, so pointers to
// those lists stay valid.
void TZOLQEForm::takeLargeImagesForDpi(int dpi) {
    if (dpi > 167 && ui->V11EditorIcons && ui->V11EditorIcons32x32)
        ui->V11EditorIcons->assign(*ui->V11EditorIcons32x32);
    if (dpi < 144) return;
    if (ui->ResultsWindowTabImages && ui->ResultsWindowTabImages20x20)
        ui->ResultsWindowTabImages->assign(*ui->ResultsWindowTabImages20x20);
    if (ui->ResultsWindowMessageImages && ui->ResultsWindowMessageImages24x24)
        ui->ResultsWindowMessageImages->assign(*ui->ResultsWindowMessageImages24x24);
}

void TZOLQEForm::setupResultsImageLists() {
    // The five lists share one image list, so a later change of it reaches them together.
    for (ReportListView* list : {ui->ResultsListView, ui->LinksListView, ui->ResultsLineListView,
                                 ui->ResultsErrorsListView, ui->ResultsWarningsListView})
        if (list) list->setSmallImages(ui->ResultsWindowMessageImages);
    if (ui->ResultsPageControl) {
        TabStrip* tabs = ui->ResultsPageControl->tabs();
        tabs->setImages(ui->ResultsWindowTabImages);
        // Nothing is checked yet: no result icon.
        for (QWidget* sheet : {ui->MessagesSheet, ui->LinksSheet}) {
            // indexOf gives a negative number for a sheet that is not in the page control; such a
            // sheet is skipped.
            const int index = ui->ResultsPageControl->indexOf(sheet);
            if (index >= 0) tabs->setTabImage(index, fileinfoclass::kImageNone);
        }
    }
    // Each tree draws its markup images from its own list, a copy of the message images.
    for (HtmlTreeView* tree : {ui->ResultsTreeViewNew, ui->StyleMessagesTreeView, ui->AccessibilityTreeView}) {
        if (!tree || !ui->ResultsWindowMessageImages) continue;
        // Takes the current size of the message images, which may already be the enlarged one. The
        // window owns the copy.
        auto* images =
            new ImageList(ui->ResultsWindowMessageImages->width(), ui->ResultsWindowMessageImages->height(), this);
        images->assign(*ui->ResultsWindowMessageImages);
        tree->setImages(images);
    }
}

// Answers the second strip just while the second editor is active. A null active view, or one such
// as a scratch pad, gives the first strip.
TabControl* TZOLQEForm::getCurrentTabControl() const {
    if (ui->ActiveEditView && ui->ActiveEditView == ui->LMDEdit2 && ui->LMDTabControl2) return ui->LMDTabControl2;
    return ui->LMDTabControl1;
}

// Takes over the document and puts off its deletion until freePendingEditDocuments, because a view
// may still show it. Null is ignored; the caller must not delete the document afterwards.
void TZOLQEForm::retireEditDocument(EditDocument* document) {
    if (!document) return;
    // Holds the document while push runs: if push throws, the document is deleted and not leaked.
    // After a successful push RetiredObjects is the owner, so the hold is released.
    std::unique_ptr<EditDocument> owned(document);
    RetiredObjects->push(document);
    owned.release();
}

// Deletes the retired documents, after switching views that still show one to a document the
// window keeps: the editors to the master document, the structure views to StructureDocument. Does
// nothing when the list was never made.
void TZOLQEForm::freePendingEditDocuments() {
    if (!RetiredObjects) return;
    // Walks the allocated slots, some of which can be null, and skips those.
    for (std::uint32_t i = 0; i < RetiredObjects->allocated; ++i) {
        EditDocument* document = RetiredObjects->getPointer(i);
        if (!document) continue;
        for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2})
            if (view && view->editDocument() == document) view->setEditDocument(MasterEditDocument.get());
        // A document's structure text is retired with its results.
        for (EditView* view : {ui->LMDStructureEdit, ui->LMDStructureEdit2})
            if (view && view->editDocument() == document) view->setEditDocument(StructureDocument.get());
    }
    // Comes after the whole walk, when no view of the two groups points to a retired document any
    // more.
    RetiredObjects->deleteAllItems();
}

// Cuts the ways in which child widgets could call the window while it goes down. Pointers are
// tested because a window can be torn down without some of these controls or timers having been
// made.
void TZOLQEForm::quietenForTeardown() {
    for (ZolTimer* timer :
         {ui->Timer1, ui->FiveMinuteTimer, ui->JumpRepeatTimer, ui->DynamicHelpTimer, ui->LiveSpellTimer})
        if (timer) timer->setEnabled(false);
    // The views leave their documents now, while both still exist, and call nothing of the window any more.
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2, ui->LMDStructureEdit, ui->LMDStructureEdit2,
                           ui->LMDResultsMessageEdit, ui->LMDScratchPad1Edit, ui->LMDScratchPad2Edit}) {
        if (!view) continue;
        // The callbacks go before the document does, since taking the document away can itself
        // change the view's status and would otherwise call back.
        view->linesPainted = {};
        view->entered = {};
        view->statusChanged = {};
        view->beforeCommand = {};
        view->afterCommand = {};
        view->blockSignals(true);
        view->setEditDocument(nullptr);
    }
    // blockSignals silences Qt signals. The handlers set with setChangeHandler are plain functions
    // it does not cover, so they are cleared one by one below.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->LMDTabControl1, ui->LMDTabControl2, ui->ResultsPageControl, ui->MainPageControl, ui->ResultsListView,
             ui->ResultsErrorsListView, ui->ResultsWarningsListView, ui->ResultsLineListView, ui->LinksListView,
             ui->TagCountListView, ui->OpenedListView, ui->ResultsTreeViewNew, ui->AccessibilityTreeView,
             ui->StyleMessagesTreeView})
        if (widget) widget->blockSignals(true);
    for (TabControl* strip : {ui->LMDTabControl1, ui->LMDTabControl2})
        if (strip) {
            strip->tabs()->blockSignals(true);
            strip->tabs()->setChangeHandler({});
        }
    // The browser pane reports its hiding while the window's children go.
    if (ui->WebBrowserPanelSPX) ui->WebBrowserPanelSPX->disconnect(this);
    if (ui->MainPageControl) {
        ui->MainPageControl->tabs()->setChangingHandler({});
        ui->MainPageControl->tabs()->setChangeHandler({});
    }
}

// Works out folders, dictionaries and word file from its arguments and the system's dictionary
// folders, and creates nothing on disk. The folders are listed with the user's own first, then the
// program's, then the system's.
TZOLQEForm::SpellSetup TZOLQEForm::spellCheckerSetup(std::u16string_view userDataFolder,
                                                     std::u16string_view programFolder, std::u16string_view login) {
    SpellSetup setup;
    const std::u16string own = std::u16string(userDataFolder) + u"/Dictionary";
    const std::u16string shipped = std::u16string(programFolder) + u"/Dictionary";
    setup.folders.push_back(own);
    // When both names mean the same folder it is listed once, so its dictionaries are not offered
    // twice.
    if (foldersDiffer(own, shipped)) setup.folders.push_back(shipped);
    for (const std::u16string& system : SpellChecker::defaultDictionaryFolders()) setup.folders.push_back(system);
    // Names without a counterpart are dropped. Of the five in kSpellDictionaryNames just the first
    // is mapped, so the result is a single entry, "en_US".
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

// Chooses the folders, loads what the user has stored, fills in first-run values when nothing
// differs from the defaults, and hands the checker over to useSpellChecker.
void TZOLQEForm::configureSpellChecker() {
    const std::u16string data = userDataFolder();
    const std::u16string own = data.empty() ? std::u16string() : data + u"/Brackenfold/Zolvane";
    const std::u16string program =
        prg ? std::u16string(prg->globalConfig.programFolder.view()) : std::u16string(programFolder());
    const SpellSetup setup = spellCheckerSetup(own, program, loginName());
    auto checker = std::make_shared<SpellChecker>(setup.folders);
    // The configuration lives in the user's registry store ("Spelling" below the program's settings key); a
    // run that stored none starts on the mapped dictionaries and the user's own word file.
    checker->loadConfiguration();
    // Equality with the default configuration stands for "nothing stored", so it is tested after
    // loadConfiguration.
    if (checker->configuration() == SpellChecker::defaultConfiguration()) {
        SpellChecker::Configuration configuration = checker->configuration();
        configuration.mainDictionaries = setup.dictionaries;
        // Without a data folder the word file's path would start at "/Dictionary", so the default
        // is kept in that case.
        if (!own.empty()) configuration.userWordFile = setup.userWordFile;
        checker->setConfiguration(configuration);
    }
    useSpellChecker(std::move(checker));
}

// Reads four numbers in the order direction, start, replace-all bounds, options. The old list is
// dropped first, so no number of an earlier text survives. Each value is cut to eight bits: 257
// would become 1.
void TZOLQEForm::readSearchDialogOptions(const StrStoreExW& stored) {
    FindReplace.SearchDlgOptions = IntStoreW();
    stored.getIntList(FindReplace.SearchDlgOptions);
    // With three numbers or fewer, searchOptions keeps its present values; a partly filled set is
    // not used.
    if (FindReplace.SearchDlgOptions.count <= 3) return;
    FindReplace.searchOptions.Direction = static_cast<std::uint8_t>(FindReplace.SearchDlgOptions[0]);
    FindReplace.searchOptions.Start = static_cast<std::uint8_t>(FindReplace.SearchDlgOptions[1]);
    FindReplace.searchOptions.ReplaceAllBounds = static_cast<std::uint8_t>(FindReplace.SearchDlgOptions[2]);
    FindReplace.searchOptions.Options = static_cast<std::uint8_t>(FindReplace.SearchDlgOptions[3]);
}

// The reverse of readSearchDialogOptions, so the positions must match. It updates the number list
// in FindReplace and leaves storing it to the caller.
void TZOLQEForm::writeSearchDialogOptions() {
    // Makes sure four entries exist before they are assigned by index, as the list may be empty
    // after a short or missing setting.
    FindReplace.SearchDlgOptions.fillTo(4, 0);
    FindReplace.SearchDlgOptions[0] = FindReplace.searchOptions.Direction;
    FindReplace.SearchDlgOptions[1] = FindReplace.searchOptions.Start;
    FindReplace.SearchDlgOptions[2] = FindReplace.searchOptions.ReplaceAllBounds;
    FindReplace.SearchDlgOptions[3] = FindReplace.searchOptions.Options;
}

// The highlight option must be on. If the user also asked for colours with results only, the
// results window must be showing: with that flag set and the results hidden the answer is false.
// Without interface settings the highlight option decides alone.
bool TZOLQEForm::lineColoursWanted() const {
    if (programClosing() || !prg->editorConfig) return false;
    if (!(prg->editorConfig->Flags40 & prgconfigclass::kFlags40HighlightMessageLines)) return false;
    const interfaceclass* settings = prg->interfaceSettings;
    return !(settings && (settings->Flags5 & interfaceclass::kFlags5LineColoursWithResultsOnly) &&
             !(settings->Flags40 & interfaceclass::kFlags40ResultsShown));
}

// Picks the option bits that decide how documents mark their lines; 0 without an editor
// configuration. updateLineColoursFlag compares this value with the remembered one to find a
// change.
std::uint32_t TZOLQEForm::lineColourOptions() {
    return prg && prg->editorConfig ? prg->editorConfig->Flags40 & prgconfigclass::kFlags40LineColourOptions : 0;
}

// Call after a change of the settings or of the results window's visibility. It tells two cases
// apart: changed options mean marking the lines of the open documents again, while a mere on or
// off needs just a repaint.
void TZOLQEForm::updateLineColoursFlag() {
    const bool wanted = lineColoursWanted();
    const std::uint32_t options = lineColourOptions();
    // Nothing changed, so neither the costly marking nor a repaint is started.
    if (wanted == ShowLineColours && options == LineColourOptions) return;
    ShowLineColours = wanted;
    if (programClosing()) return;
    if (options != LineColourOptions) {
        LineColourOptions = options;
        fileinfoclass::applyToAllDocuments(prg->runtimeState->documents.get(), fileinfoclass::kApplyLineColors);
        return;
    }
    // The marked lines stay as they are (showing the results window, say): the editors paint them in their
    // colours or without, which a repaint does; marking every line of a big page again would block the window.
    updateMenus(kMenusRepaintEditors);
    if (ui->LMDStructureEdit) ui->LMDStructureEdit->viewport()->update();
}

// Runs when an editor paints. Flashing lines are handled first, then the message colours; without
// a flash list or a document neither is done.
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

// The shorter form of getLineColors: it paints flashes but sets no message colours. Exceptions are
// swallowed here too, so that none escapes into the painting code.
void TZOLQEForm::getFlashLineColors(EditView& view) {
    try {
        if (Destroying || programClosing()) return;
        FlashLineList* flashes = prg->runtimeState->lineFlashes.get();
        if (flashes && view.editDocument()) paintFlashLines(*flashes, view);
    } catch (...) {
    }
}

void TZOLQEForm::colourMessageLines(EditView& view, EditDocument& document) {
    // As this runs on painting, a class is defined again just when its colours differ from the
    // table. Defining it each time could ask for another repaint and so keep the editor painting.
    if (ShowLineColours)
        for (const MessageLineColors& colors : kMessageLineColors)
            if (document.lineClassColors(colors.lineClass) !=
                std::make_optional(std::make_pair(colors.background, colors.text)))
                document.defineLineClass(colors.lineClass, colors.background, colors.text);
    // The document keeps each message line's kind in its line marks, which draw nothing; the lines on screen
    // take the colours of their kinds (a line keeps its class while it stays the same, so no repaint follows).
    const std::int32_t top = view.topScreenLine();
    const std::int32_t first = view.documentLineOfScreenLine(top);
    // Screen lines are turned into document lines because wrapping can spread one document line
    // over several. The end is capped at the last line: in a document of 10 lines it is at most 9,
    // and with no lines it is -1, so the loop does not run.
    const std::int32_t last = std::min(view.documentLineOfScreenLine(top + std::max(1, view.screenLinesOnScreen())),
                                       document.lineCount() - 1);
    const LineMarkSet& marks = document.lineMarks();
    for (std::int32_t line = first; line <= last; ++line) {
        // With colours switched off the kind counts as 0, which clears the classes of the visible
        // lines. Lines off screen are cleared when they are scrolled into view and painted.
        const int kind = ShowLineColours ? marks.kindAt(line) : 0;
        document.setLineClass(line, kind >= 1 && kind <= 3 ? kind : 0);
    }
}

// Goes through close(), so the window's close handling can still ask about unsaved work or refuse.
void TZOLQEForm::FileExitClick() { close(); }
