// tzolqeform_idle.cpp - TZOLQEForm: the idle handler with its start-up stages and command enabling, the welcome
// dialog, the last open documents, the main timer, the close query and refreshing title and settings.
//
// The idle handler runs once per real wake of the event loop (ZolApplication posts it), so everything here is
// cheap: flag and pointer tests, a queue size, a line count, and blankness answered from a cache kept per text
// revision. The one scan of a document's lines (the long-line notice) runs only when the document's own cached
// answer was reset.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "batch/tbatchwizardform.h"
#include "core/textsearch.h"
#include "document/addnewfiletabparmclass.h"
#include "document/backgroundcheck.h"
#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/inserterclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/commandenabling.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zoltimer.h"
#include "program/applicationhooks.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/tsplashform.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <random>

namespace {

// Open flags of a reopened document: no type checks, no check, no preview, not selected, not a recent file,
// one of several.
constexpr std::uint32_t kReopenFlags = 0x10748;
// AddNewFileTab's "Cancel Opening &All".
constexpr std::int32_t kOpenCancelAll = 5;
// The help topic of the welcome dialog's documentation link.
// The status options "error, with a beep".
constexpr std::uint32_t kStatusErrorBeep = MainWindowServices::kStatusError | MainWindowServices::kStatusBeep;
constexpr const char16_t* kPressF6Caption = u"Zolvane: Press F6 to Validate";
constexpr const char16_t* kPressF6Instruction =
    u"Don't forget, after the document is opened, just press F6 to validate it.";

/// The run-time state while the program runs normally; null while it is closing (no program object, no run-time
/// state, its closing flag, or the application terminating).
volatileclass* runningState() {
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return nullptr;
    const ZolApplication* app = ZolApplication::instance();
    if (app && app->isTerminating()) return nullptr;
    return prg->runtimeState;
}

/// Remembers a close of form that arrived during a guarded wait; it runs once the wait is over, once however many
/// closes arrived meanwhile, and not at all when the program has begun closing by then (the quit flag's close).
void closeAfterNestedWaits(TZOLQEForm* form) {
    static QPointer<TZOLQEForm> pending;
    if (pending == form) return;
    pending = form;
    runAfterNestedWaits(form, [form] {
        pending = nullptr;
        if (prg && prg->runtimeState && prg->runtimeState->closing) return;
        form->close();
    });
}

std::uint32_t queuedCommands(volatileclass& state) {
    std::lock_guard<std::mutex> lock(state.commandQueueLock);
    return state.commandQueue.count();
}

std::uint32_t defaultIdleRandom(std::uint32_t limit) {
    static std::minstd_rand generator{std::random_device{}()};
    return limit == 0 ? 0 : static_cast<std::uint32_t>(generator() % limit);
}

/// The most entries of the last-open list that reopen at start-up.
constexpr std::int32_t kLastOpenFilesMax = 20;

/// Bit of refreshTitleAndSettings: do nothing.
constexpr std::uint32_t kRefreshNothing = 0x2;

}  // namespace

void enable(QAction* item, bool on) {
    if (item && item->isEnabled() != on) item->setEnabled(on);
}

void enable(QMenu* menu, bool on) {
    if (menu) enable(menu->menuAction(), on);
}

void TZOLQEForm::ApplicationEvents1Idle() {
    // The events after an undo or redo step have run (the views laid the changed text out and painted it): the
    // window answers again.
    EditStepBusy.reset();
    // Inside a guarded wait the quit, the start-up stages and the queue could free what the waiting code uses;
    // the next idle call after the wait does them.
    if (NestedWaitGuard::active()) return;
    volatileclass* state = runningState();
    if (!state) return;
    // The editor documents retired inside their own events (a closed tab, the structure of a fresh check) go here,
    // outside them, on every call: a closed 30 MB document should not wait for a random draw.
    freePendingEditDocuments();
    const std::uint32_t flags = state->runFlags.load();
    if (flags & volatileclass::kRunQuit) {
        close();
        return;
    }
    if (!state->startupFinished) {
        if (flags & volatileclass::kRunQueueOnceThenQuit) {
            runQueuedCommands();
            close();
            return;
        }
        FinishStartup();
        state = runningState();
        if (!state) return;
    }
    if (IdleStages.IdleCount < kIdleCountLimit) {
        ++IdleStages.IdleCount;
        if (IdleStages.IdleCount == 2) postShowStartup();
        if (IdleStages.IdleCount == 3) startWelcomeTimer();
        if (IdleStages.IdleCount == 10) showSystemNotices();
        state = runningState();
        if (!state) return;
    }
    // Start-up tips held for another start-up window show once that has gone.
    if (IdleStages.StartupTipsHeld && !holdStartupTips()) {
        releaseStartupTips();
        state = runningState();
        if (!state) return;
    }
    // A check whose markers ran out only noted its message: shown here, once no check runs, so that the modal
    // message never holds a check's result back.
    if (!backgroundCheckRunning() && !QApplication::activeModalWidget()) fileinfoclass::showDueMarkerNotice();
    // The state item follows the current document's editor whatever changed it (a check that gives the text
    // back editable, a change made through another view, a queued command); its tag writes only a real change, so
    // it is cheap on every call, and the next idle call may be far off when no real event comes.
    const auto followCurrentDocument = [this] {
        if (getCurrentFileInfo()) updateStatusBar(kStatusBarFromCurrentDocument, false, false);
    };
    const std::uint32_t queued = queuedCommands(*state);
    if (queued != 0) {
        runQueuedCommands();
        state = runningState();
        if (!state) return;
        // The commands' states are brought up to date on a later call: a burst of commands is not slowed here.
        if (queuedCommands(*state) < queued) {
            followCurrentDocument();
            return;
        }
    }
    followCurrentDocument();
    updateCommandStates();
    scheduleLiveSpelling();
    if (!IdleStages.idleRandom) IdleStages.idleRandom = defaultIdleRandom;
    if (IdleStages.idleRandom(100) == 0) {
        freeFinishedQuickUpdateClient();
        freePendingEditDocuments();
        if (volatileclass* running = runningState()) running->freeClosedWindows();
        (void)IdleStages.idleRandom(10);
    }
    if (BatchWizardForm) BatchWizardForm->UpdateControls();
}

bool TZOLQEForm::isDocumentBlankCached(const EditDocument* document) {
    // One entry is enough: the idle handler asks about the working view's document and the current one, which
    // are the same document nearly always; a revision is never handed out twice, even across documents.
    static thread_local std::uint64_t cachedRevision = 0;
    static thread_local bool cachedBlank = true;
    static thread_local std::uint64_t otherRevision = 0;
    static thread_local bool otherBlank = true;
    if (!document) return true;
    const std::uint64_t revision = document->textRevision();
    if (revision == cachedRevision) return cachedBlank;
    if (revision == otherRevision) return otherBlank;
    otherRevision = cachedRevision;
    otherBlank = cachedBlank;
    cachedRevision = revision;
    cachedBlank = fileinfoclass::isDocumentBlank(document);
    return cachedBlank;
}

void TZOLQEForm::updateCommandStates() {
    volatileclass* state = runningState();
    if (!state) return;
    // The window's active control: the child that has the focus, or last had it while another window is active.
    QWidget* focused = focusWidget();
    if (!focused) return;
    auto* focusedView = qobject_cast<EditView*>(focused);
    EditView* view = focusedView ? focusedView : ui->ActiveEditView;
    if (!view) return;
    fileinfoclass* document = getCurrentFileInfo();
    EditDocument* viewDocument = view->editDocument();

    CommandEnablingFacts facts;
    facts.editFocused = focusedView != nullptr;
    facts.selection = view->hasSelectedText();
    facts.writable = viewDocument && !viewDocument->isReadOnly();
    facts.notBlank = !isDocumentBlankCached(viewDocument);
    facts.current = view == ui->ActiveEditView;
    facts.hasDocument = document != nullptr;
    facts.documentNotBlank = document && !isDocumentBlankCached(document->editDocument);
    facts.documentCanReload = document && document->canReload();
    facts.documentEditable = document && document->isEditable();
    facts.allSaved = fileinfoclass::allDocumentsSaved(documentArray());
    facts.shiftDown = isShiftDown();
    facts.clipboardHasText = ClipboardHasText;
    facts.pasteNoticeCount = PasteNoticeCount;
    facts.spellCheckable = canSpellCheckView(nullptr, kSpellChosenView);
    if (facts.current) {
        facts.canUndo = view->isUndoAvailable() || (document && document->undoCopy);
        facts.canRedo = view->isRedoAvailable() || (document && document->redoCopy);
    } else if (EditView* writable = view;
               getWritableEditView(view, writable, kWritableKeepFocus | kWritableQuiet) && writable) {
        facts.canUndo = writable->isUndoAvailable();
        facts.canRedo = writable->isRedoAvailable();
    }
    facts.browserExists = browserExists();
    facts.browserBusy = facts.browserExists && browserBusy();
    const CommandEnabling on = computeCommandEnabling(facts);

    for (QAction* print :
         {ui->FilePrint, ui->FilePrintBtn, ui->FilePrintSubmenuBtn, ui->FilePrintPreview, ui->TBItem10})
        enable(print, on.print);
    for (QAction* spelling : {ui->ToolsSpellCheck, ui->SpellCheckBigBtn, ui->SpellCheckBtnItem, ui->SpellCheckSmallBtn})
        enable(spelling, on.spellCheck);
    if (on.browserStop) enable(ui->WBStopBtn, *on.browserStop);
    enable(ui->SearchFind, on.find);
    enable(ui->SearchFindBtn, on.find);
    enable(ui->SearchFindAgain, on.find);
    enable(ui->SearchFindMatchingTag, on.find);
    enable(ui->SearchReplace, on.replace);
    enable(ui->SearchReplaceBtn, on.replace);
    enable(ui->EditPaste, on.paste);
    enable(ui->EditPasteBtn, on.paste);
    enable(ui->EditCut, on.cut);
    enable(ui->EditCutBtn, on.cut);
    enable(ui->EditCopy, on.copy);
    enable(ui->EditCopyBtn, on.copy);
    enable(ui->EditorPopupCut, on.popupCut);
    enable(ui->EditorPopupCopy, on.popupCopy);
    enable(ui->EditorPopupSelection, on.popupCopy);
    enable(ui->UnindentBtn, on.writableItems);
    enable(ui->IndentBtn, on.writableItems);
    enable(ui->EditSelectAll, on.selectAll);
    enable(ui->EditUndo, on.undo);
    enable(ui->EditUndoBtn, on.undo);
    enable(ui->EditRedo, on.redo);
    enable(ui->EditRedoBtn, on.redo);
    enable(ui->FileSaveAll, on.saveAll);
    enable(ui->FileSaveAllBtn, on.saveAll);
    enable(ui->TagsMenu, on.writableItems);
    enable(ui->ValidateBigBtn, on.validate);
    enable(ui->TidyBtn, on.validate);
    enable(ui->ValidateMenuItems[0], on.validate);
    if (on.viewExternal) {
        enable(ui->ViewExternalViewer, *on.viewExternal);
        enable(ui->ViewExternalBtn, *on.viewExternal);
    }
    if (on.reload) enable(ui->FileReload, *on.reload);
    if (on.save) {
        enable(ui->FileSave, *on.save);
        enable(ui->FileSaveBtn, *on.save);
    }
    updateLinkCheckItems();

    updateMenus(kMenusWindowPlacement);
    // The background link check: checkLinks itself makes it run once per validation (it marks the results
    // outdated) and only when there are links to check.
    if (const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
        options && (options->Flags2V45 & interfaceclass::kFlags2V45AutoLinkCheck))
        checkLinks(nullptr, kCheckLinksStayOnTab | kCheckLinksAutomatic);

    if (document) {
        const std::int32_t lines = document->editDocument ? document->editDocument->lineCount() : 0;
        if (lines != document->refreshedLineCount && ui->ResultsPageControl && ui->MessagesSheet &&
            ui->ResultsPageControl->activePage() == ui->MessagesSheet) {
            document->refreshedLineCount = lines;
            ResultsListRefreshClick();
        }
    }
    // Only compares bits and shows or hides built toolbars, unless a visible inserter has none yet.
    if (prg && prg->runtimeState) loadInserters(prg->runtimeState->inserters.get(), kLoadInsertersFollowBits);
    if (document && getCurrentFileInfo() == document) showLongLineNotice(*document);
}

void TZOLQEForm::showLongLineNotice(fileinfoclass& document) {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !(settings->TipFlags & interfaceclass::kTipLongLines)) return;
    // One window at a time: while a tip is open (minimised too), the welcome dialog or another modal window is on
    // screen the notice waits, and the document's lines are not scanned yet, so a later idle call shows it.
    if (openTip() || IdleStages.WelcomeOpen || QApplication::activeModalWidget()) return;
    bool scanned = false;
    std::uint32_t longest = 0;
    std::uint32_t line = 0;
    if (!document.hasLinesTooLongToParse(scanned, longest, line) || !scanned) return;
    StrStoreW name;
    document.getQuotedName(name, 1);
    StrStoreW text(u"*** IMPORTANT! ***\n\nThe current document (");
    text.append(name);
    text.append(u") contains line lengths that exceed the maximum line length that the syntax highlighter parses.\n\n"
                u"This may result in problems with syntax highlighting and spell checking with lines that exceed the "
                u"maximum parse length.\n\nThe current setting is ");
    text.append(StrStoreW(settings->EditorMaxLineLengthToParse));
    text.append(u" characters and this document contains at least one line (line #");
    text.append(StrStoreW(line));
    text.append(u") that is ");
    text.append(StrStoreW(longest));
    text.append(u" characters.\n\nAny text on a line after the limit will appear as black text and will not be syntax "
                u"highlighted.\n\nTo increase or change the maximum line length to parse, please see the "
                u"'Editor->Other Editor' options page in the Editor Options.\n\nNOTE: This limit exists to increase "
                u"editor performance.");
    showTip(nullptr, text.c_str(), &settings->TipFlags, interfaceclass::kTipLongLines, 0);
}

bool TZOLQEForm::getWritableEditView(QWidget* control, EditView*& view, std::uint32_t flags) {
    auto* editView = qobject_cast<EditView*>(control);
    if (!editView) return false;
    view = editView;
    return resolveWritableEditView(view, flags);
}

bool TZOLQEForm::resolveWritableEditView(EditView*& view, std::uint32_t flags) {
    if (!view) return false;
    if (view->isReadOnly() && view != ui->ActiveEditView && ui->ActiveEditView) {
        view = ui->ActiveEditView;
        if (!(flags & kWritableKeepFocus)) focusControlWhenActive(view);
    }
    EditDocument* document = view->editDocument();
    if (!view->isReadOnly() && (!document || !document->isReadOnly())) return true;
    if (!(flags & kWritableQuiet))
        showStatusMessage(u"Cannot do this with a read-only document or view.", kStatusErrorBeep);
    return false;
}

void TZOLQEForm::FinishStartup() {
    volatileclass* state = runningState();
    if (!state) return;
    state->startupFinished = 1;  // first: a failing step below must not make a later call run this again
    showDragDropWindow();
    showStartupStatus(u"Finishing up...", 0);  // the splash's last text, before the status bar takes them
    addHelpMenuBarItems();
    showDynamicHelp();
    createVisibleShellPanes();
    if (prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40OpenLast)) reopenLastDocuments();
    UpdateTabControls();
    setMenuHints();
    applyDynamicHelpSetting();
    loadFindReplaceHistory();
    focusControlWhenActive(ui->LMDEdit1);
    if (fileinfoclass* document = getCurrentFileInfo()) {
        const bool unmodified = !document->isModified();
        const bool readOnly = document->editDocument && document->editDocument->isReadOnly();
        updateStatusBar(kStatusBarCaret | kStatusBarFromArguments | kStatusBarInsOvr, unmodified, readOnly);
        updateTitle(nullptr, nullptr);
    }
    if (ui->FiveMinuteTimer) {
        ui->FiveMinuteTimer->onTimer = [this] { FiveMinuteTimerTimer(); };
        ui->FiveMinuteTimer->setEnabled(true);
    }
    closeSplash();
    const interfaceclass* settings = prg->interfaceSettings;
    if (isWebBrowserShown() && settings && (settings->Flags2V45 & interfaceclass::kFlags2V45BrowserPreviewMode) &&
        ui->WebBrowserPanelSPX && ui->MainPageControl) {
        if (ui->WebBrowserPanelSPX->site() == ui->RightDockSite && ui->VertPreviewSheet)
            ui->MainPageControl->setActivePage(ui->VertPreviewSheet);
        else if (ui->WebBrowserPanelSPX->site() == ui->BottomDockSite && ui->HorzPreviewSheet)
            ui->MainPageControl->setActivePage(ui->HorzPreviewSheet);
    }
}

void TZOLQEForm::addHelpMenuBarItems() {
    volatileclass* state = runningState();
    if (!state || !ui->EditorMainMenuSPX) return;
    // Menu bar items have no width of their own here: the captions set their size.
    if (!state->dynamicHelpMenuItem) {
        ui->EditorMainMenuSPX->addSeparator();
        QAction* item = ui->EditorMainMenuSPX->addAction(QStringLiteral("Dynamic Help"));
        item->setStatusTip(QStringLiteral("Go to online help page."));
        item->setShortcut(QKeySequence(Qt::Key_F1));
        connect(item, &QAction::triggered, this, [this] {
            if (!Destroying) openDynamicHelpPage();
        });
        state->dynamicHelpMenuItem = item;
    }
    if (!state->askQuestionMenuItem) {
        ui->EditorMainMenuSPX->addSeparator();
        QAction* item = ui->EditorMainMenuSPX->addAction(QStringLiteral("Ask Question"));
        item->setStatusTip(QStringLiteral("Opens a web page to ask a question or give feedback."));
        connect(item, &QAction::triggered, this, [this] {
            if (!Destroying) openAskQuestionPage();
        });
        // The hand shows while the pointer rests on the item, as on a link.
        connect(ui->EditorMainMenuSPX, &QMenuBar::hovered, this, [this, item](QAction* hovered) {
            if (!Destroying && ui->EditorMainMenuSPX)
                ui->EditorMainMenuSPX->setCursor(hovered == item ? Qt::PointingHandCursor : Qt::ArrowCursor);
        });
        state->askQuestionMenuItem = item;
    }
}

std::int32_t TZOLQEForm::reopenLastDocuments() {
    if (!prg || !prg->globalConfig.registry) return 0;
    KXRegistryExW* registry = prg->globalConfig.registry.get();
    // The count comes from "NumberOfStrings" (values past it may be left from a longer list), at most 20: a
    // corrupt or huge count reads no more than that.
    std::int32_t count = 0;
    registry->closeAndUseFallback(false);
    registry->setRootKey(RegistryRoot::CurrentUser);
    if (registry->openKey(kLastOpenFilesKey, /*canCreate=*/false) && registry->registry().hasOpenKey())
        registry->readInteger(u"NumberOfStrings", count, 0);
    registry->closeKey();
    count = std::clamp(count, 0, kLastOpenFilesMax);
    StringArrayStoreW list;
    if (count > 0) list.loadFromRegistry(registry, RegistryRoot::CurrentUser, kLastOpenFilesKey, count, 0);
    const auto n = static_cast<std::int32_t>(list.count());
    if (n > 0) {
        StrStoreW status(u"Reopening ");
        status.append(StrStoreW(n));
        status.append(u" last opened ");
        status.append(pluralString(u"document", n));
        status.append(u"...");
        showStatusMessage(status.c_str(), kStatusResult);
    }
    for (std::uint32_t i = 0; i < list.count(); ++i) {
        const StrStoreW* path = list.getString(i);
        if (!path || path->isEmpty()) continue;
        AddNewFileTabParmClass request(path->c_str(), kReopenFlags);
        request.tabControl = ui->LMDTabControl1;
        request.codePage = list.getNumber(i, 0);  // -1 (detect) without a number
        if (AddNewFileTab(request) == kOpenCancelAll) break;
        if (programClosing()) return n;
    }
    if (tabinfoclass::Strips* strips = tabStrips()) {
        for (std::uint32_t i = 0; i < strips->extent(); ++i) {
            tabinfoclass* strip = strips->getPointer(i);
            if (strip && strip->tabControl && strip->tabControl->tabs()->count() > 0)
                selectTabWithIndex(strip->tabControl, 0, nullptr, kSelectNoPreview);
        }
    }
    // Coloured as each "Opened ..." was, so it replaces the last of them: that one names a page the selection of
    // the first tab has just left. An error or notice of the reopening stays.
    if (n > 0) showStatusMessage(u"Done reopening documents.", kStatusResult);
    updateMenus(kMenusEditorFont | kMenusEditorFontAllViews);
    return n;
}

std::int32_t TZOLQEForm::saveLastOpenFiles(std::uint32_t flags) {
    if (!prg || !prg->editorConfig || !(prg->editorConfig->Flags40 & prgconfigclass::kFlags40OpenLast)) return 0;
    auto list = std::make_unique<StringArrayStoreW>();
    if (ui->LMDTabControl1) {
        TabStrip* tabs = ui->LMDTabControl1->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            const fileinfoclass* document = fileinfoclass::documentOfTab(ui->LMDTabControl1, i);
            if (!document || !document->hasFile || document->path.isEmpty()) continue;
            std::int32_t index = -1;
            const std::uint32_t add = StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive |
                                      StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut;
            if (list->addStringEx2(document->path, &index, add) && index >= 0 && document->saveCodePage > 0)
                list->setNumber(static_cast<std::uint32_t>(index), 0, document->saveCodePage);
        }
    }
    if (!LastOpenDocuments) {
        LastOpenDocuments = std::make_unique<StringArrayStoreW>();
    } else if (*list == *LastOpenDocuments) {
        return 0;  // unchanged since the last write
    }
    bool written = true;
    if (KXRegistryExW* registry = prg->globalConfig.registry.get()) {
        // The writer drops numbers that carry nothing from its list: it writes a copy, and the list is kept.
        StringArrayStoreW stored;
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            std::int32_t index = -1;
            stored.addStringEx2(*list->getString(i), &index, StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut);
            if (index >= 0 && list->getNumber(i, 0) > 0)
                stored.setNumber(static_cast<std::uint32_t>(index), 0, list->getNumber(i, 0));
        }
        written = stored.saveToRegistry(registry, RegistryRoot::CurrentUser, kLastOpenFilesKey, /*count=*/-2,
                                        1 | static_cast<int>(flags & 2));
    }
    LastOpenDocuments = std::move(list);
    return written ? 0 : -1;
}

void TZOLQEForm::postShowStartup() {
    volatileclass* state = runningState();
    if (!state) return;
    if (state->configurationHandle < 0) {
        showStatusMessage(u"Loading configuration...", 0);
        const int handle = state->loadDLLConfig();
        if (!runningState()) return;
        // The progress text ends with its outcome instead of staying until the next text.
        if (handle >= 0) showStatusMessage(u"Configuration loaded.", 0);
        else showStatusMessage(u"The checking engine's configuration could not be loaded.", kStatusError);
    }
    updateMenus(kMenusValidate);
    const interfaceclass* settings = prg->interfaceSettings;
    const std::uint32_t flags = state->runFlags.load();
    if (settings && (settings->Flags40 & interfaceclass::kFlags40WebBrowser) && !(flags & volatileclass::kRunQuiet)) {
        showStatusMessage(u"Navigating to location with web browser...", 0);
        NavigateBrowser(u"", kNavByMode);
    }
    if (flags & volatileclass::kRunMinimised) showMinimized();
}

void TZOLQEForm::startWelcomeTimer() {
    volatileclass* state = runningState();
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!state || !settings) return;
    // The system's small file icons come from the desktop theme per file (QFileIconProvider), so there is no
    // shared image list to fetch here.
    if (state->runFlags.load() & volatileclass::kRunFirstAfterInstall)
        settings->Flags5 |= interfaceclass::kFlags5WelcomeAtStartup;
    if (!(settings->Flags5 & interfaceclass::kFlags5WelcomeAtStartup) && !isShiftDown()) {
        releaseStartupTips();
        return;
    }
    if (!ui->WelcomeTimer) {
        ui->WelcomeTimer = new ZolTimer(this, 100);
        ZolTimer* timer = ui->WelcomeTimer;
        ui->WelcomeTimer->onTimer = [this, timer] {
            if (!Destroying) welcomeTimerTick(timer);
        };
    }
    ui->WelcomeTimer->setInterval(100);
    ui->WelcomeTimer->setEnabled(true);
}

void TZOLQEForm::welcomeTimerTick(ZolTimer* sender) {
    volatileclass* state = runningState();
    if (!state || !sender) return;
    QWidget* focused = focusWidget();
    // A tip is answered first, even when the window system left the focus in the editor; a minimised one too: the
    // dialog would come up at once with the focus and take the keys the user types into the page.
    if (state->startupFinished && isFocusInside(this) && focused && !openTip() &&
        (focused == ui->LMDEdit1 || focused == ui->LMDEdit2)) {
        sender->setEnabled(false);
        showWelcomeDialog();
        return;
    }
    // Not yet where the user works (another window in front, a dialog, the results): try again in 10 s. Behind a
    // tip, soon after the tip has closed: the start-up windows follow one another.
    sender->setInterval(10000);
    sender->setEnabled(true);
    if (TKXTipForm* tip = openTip())
        connect(
            tip, &QDialog::finished, sender,
            [sender] {
                if (sender->isEnabled()) sender->setInterval(100);
            },
            Qt::SingleShotConnection);
}

void TZOLQEForm::showWelcomeDialog() {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || programClosing()) return;
    KXTDInfo info(this);
    info.flags |= KXTDInfo::kCommandLinks | KXTDInfo::kCancel | KXTDInfo::kNoOk;
    for (const char16_t* caption : {u"&Continue using Zolvane", u"View &Getting Started Documentation",
                                    u"Validate a &URL", u"Validate a &local document",
                                    u"Validate a &website with the Ruzoz Adurod"})
        info.addButton(caption);
    info.verificationText = std::make_unique<StrStoreW>(u"&Show this at startup");
    if (settings->Flags5 & interfaceclass::kFlags5WelcomeAtStartup) info.flags |= KXTDInfo::kVerificationChecked;
    // One window at a time: an open tips window would cover the modal dialog and take no clicks while it runs.
    const QPointer<TKXTipForm> tips = startupTipsForm();
    const bool tipsHidden = tips && tips->isVisible();
    if (tipsHidden) tips->hide();
    IdleStages.WelcomeOpen = true;
    const int answer =
        showTaskDialog(this, nullptr, u"Zolvane: Welcome!", kMbIconQuestion, u"What would you like to do?", &info);
    IdleStages.WelcomeOpen = false;
    if (programClosing() || !prg->interfaceSettings) return;
    if (tipsHidden && tips) tips->showAndFocus();
    releaseStartupTips();
    settings = prg->interfaceSettings;
    if (info.flags & KXTDInfo::kVerificationChecked)
        settings->Flags5 |= interfaceclass::kFlags5WelcomeAtStartup;
    else
        settings->Flags5 &= ~interfaceclass::kFlags5WelcomeAtStartup;
    switch (answer) {
    case 101:
        HelpGettingStartedClick();
        break;
    case 102: {
        KXTDInfo how(this);
        how.flags |= KXTDInfo::kCommandLinks;
        how.addButton(u"Use the integrated &web browser");
        how.addButton(u"Use 'File->Open from the We&b'");
        how.setFooterInformation(u"The integrated web browser allows you to browse a website manually while checking "
                                 u"the source of each visited page.",
                                 0);
        const int way = showTaskDialog(this, nullptr, u"Zolvane: Validate a URL", kMbIconQuestion,
                                       u"How would you like to validate the URL?", &how);
        if (programClosing()) return;
        if (way == 100) {
            showTaskDialog(this,
                           u"The integrated web browser, when in browse mode instead of preview mode, lets you browse "
                           u"a website manually (page by page) while the source is checked.",
                           u"Zolvane: Switching to Browser Tab", kMbIconInformation,
                           u"The program will now switch to the 'Browser' tab to use the integrated web browser.",
                           nullptr);
            if (ui->MainPageControl && ui->BrowserSheet) ui->MainPageControl->setActivePage(ui->BrowserSheet);
        } else if (way == 101) {
            showTaskDialog(this, nullptr, kPressF6Caption, kMbIconInformation, kPressF6Instruction, nullptr);
            if (!programClosing()) FileOpenFromTheWebClick();
        }
        break;
    }
    case 103:
        showTaskDialog(this, nullptr, kPressF6Caption, kMbIconInformation, kPressF6Instruction, nullptr);
        if (!programClosing()) FileOpenClick(nullptr);
        break;
    case 104:
        ToolsBatchWizardClick();
        break;
    default:
        break;  // Continue and Cancel
    }
}

bool TZOLQEForm::holdStartupTips() {
    volatileclass* state = runningState();
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!state || !settings) return false;
    const bool timerWaits = ui->WelcomeTimer && ui->WelcomeTimer->isEnabled();
    const bool stageToCome = IdleStages.IdleCount < 3 && ((state->runFlags.load() & volatileclass::kRunFirstAfterInstall) ||
                                               (settings->Flags5 & interfaceclass::kFlags5WelcomeAtStartup));
    const TKXTipForm* note = openOneTimeTip();
    const bool noteShows = note && note->isVisible();
    if (!IdleStages.WelcomeOpen && !timerWaits && !stageToCome && !noteShows) return false;
    IdleStages.StartupTipsHeld = true;
    return true;
}

void TZOLQEForm::releaseStartupTips() {
    if (!IdleStages.StartupTipsHeld || programClosing()) return;
    IdleStages.StartupTipsHeld = false;
    if (showTipsWindowHook) showTipsWindowHook(0);
}

void TZOLQEForm::showSystemNotices() {
    if (!runningState()) return;
    interfaceclass* settings = prg->interfaceSettings;
    const OsVersionInfo& os = prg->globalConfig.osVersion;
    // This platform reports no Windows version (the numbers are 0), so these never show here.
    if (settings && os.majorVersion == 5) {
        if (os.minorVersion == 0)
            showTip(nullptr,
                    u"*** Windows 2000 Notice ***\n\nThis program has not been designed or tested for Windows 2000. "
                    u"While this program may still run, you may encounter compatibility & display issues.",
                    &settings->TipFlags, interfaceclass::kTipWindows2000, 0);
        else
            showTip(nullptr,
                    u"*** Windows XP Notice ***\n\nThis program has not been designed or tested for Windows XP. "
                    u"While this program may still run, you may encounter compatibility & display issues.",
                    &settings->TipFlags, interfaceclass::kTipRepeatLast, 0);
    }
    if (runningState()) QuickUpdateCheck(0);
}

void TZOLQEForm::HelpStartupTipsClick() {
    if (showTipsWindowHook) showTipsWindowHook(0x1);  // forced
}

void TZOLQEForm::Timer1Timer() {
    if (NestedWaitGuard::active()) return;  // a later tick closes
    volatileclass* state = runningState();
    if (!state) return;
    if (state->runFlags.load() & volatileclass::kRunQuit) close();
}

bool TZOLQEForm::FormCloseQuery() { return mayCloseMainWindow(); }

void TZOLQEForm::closeEvent(QCloseEvent* event) {
    // A close during a guarded wait (the window manager's, or the quit) would free the documents the wait is for.
    if (NestedWaitGuard::active()) {
        event->ignore();
        // A check running on the worker thread is given up, so its wait ends and the close follows at once.
        cancelBackgroundCheck();
        closeAfterNestedWaits(this);
        return;
    }
    if (FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

int TZOLQEForm::refreshTitleAndSettings(std::uint32_t flags) {
    if (flags & kRefreshNothing) return 1;
    updateTitle(nullptr, nullptr);
    applySettings(0);
    return 1;
}
