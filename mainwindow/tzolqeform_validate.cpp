// tzolqeform_validate.cpp - the validate commands: F6 on the current document, a check of a given document, the
// beginner-mode note, and the results window's refresh after a check.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "core/char16.h"
#include "core/exception.h"
#include "document/backgroundcheck.h"
#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/tkxtipform.h"
#include "mainwindow/editoricons.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include "core/textsearch.h"
#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"
#include "platform/ui/messagebox.h"
#include "program/kxtdinfo.h"
#include "program/taskdialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QKeySequence>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <utility>

namespace {


/// validateDocument's options of a check from the validate commands, and of one among more documents.
constexpr std::uint32_t kJobFlagsNormal = kValidateResultsShown;
constexpr std::uint32_t kJobFlagsMore = kValidateResultsShown | kValidateInSeries;
/// Validate All's options for the documents that are not current: no counts, quiet, and with its bit 0x2 job flag
/// 0x80 too.
constexpr std::uint32_t kJobFlagsOther = 40;
constexpr std::uint32_t kJobFlagsOtherMore = 168;
/// selectTab's flag of Validate All for a document whose file changed on disk.
constexpr std::uint32_t kSelectDiskChanged = 0x40000;


/// Checks started in this run.
int validationCount = 0;

/// How often a running check's status tells its elapsed seconds.
constexpr int kCheckElapsedTickMs = 1000;

constexpr const char16_t* kBeginnerModeTip =
    u"Please note that \"beginner mode\" is enabled. This mode may reduce the number of validator messages to show "
    u"only the more important messages (like errors and warnings) and may make other changes so that this program "
    u"is easier to use (but less powerful).\n\nTo toggle this mode, please choose 'Options->Beginner Mode'. See the "
    u"'Getting Started' documentation (Help->Getting Started) for more information.";

interfaceclass* settings() { return prg ? prg->interfaceSettings : nullptr; }

int openDocumentCount() {
    const fileinfoclass::DocumentArray* documents =
        prg && prg->runtimeState ? prg->runtimeState->documents.get() : nullptr;
    int count = 0;
    for (std::uint32_t i = 0; documents && i < documents->extent(); ++i)
        if (documents->getPointer(i)) ++count;
    return count;
}

/// Bits of ValidateAll.
constexpr std::uint32_t kValidateAllNoSummary = 0x1;
constexpr std::uint32_t kValidateAllMoreOptions = 0x2;  ///< job flag 0x80 for the other documents

}  // namespace

void TZOLQEForm::ToolsValidateClick() {
    if (!prg || !prg->runtimeState || !prg->runtimeState->startupFinished) return;
    noteBeginnerMode();
    ValidateIt(nullptr, nullptr, kValidateCurrent, -1);
}

void TZOLQEForm::MessagesPanelClick() { ToolsValidateClick(); }

void TZOLQEForm::noteBeginnerMode() {
    if (programClosing()) return;
    ++validationCount;
    interfaceclass* options = settings();
    if (validationCount != 3 || !options || !(options->Flags3 & interfaceclass::kFlags3BeginnerMode)) return;
    showTip(nullptr, kBeginnerModeTip, &options->TipFlags, interfaceclass::kTipBeginnerMode, 0);
}

int TZOLQEForm::ValidateIt(QObject* sender, fileinfoclass* document, std::uint32_t flags, std::int32_t type) {
    if (programClosing()) return -2;
    if (backgroundCheckRunning()) return 0;  // one check at a time: a second F6 meanwhile does nothing
    std::uint32_t jobFlags = (flags & kValidateMoreOptions) ? kJobFlagsMore : kJobFlagsNormal;
    // A reload of many documents checks each one as one of many.
    if (ReloadAllRunning && openDocumentCount() > 20) jobFlags |= kValidateManyDocuments;

    if (flags & kValidateCurrent) {
        fileinfoclass* current = getCurrentFileInfo();
        if (!current || fileinfoclass::isDocumentBlank(current->editDocument)) {
            if (openDocumentCount() <= 1) {
                const int answer = showMessageDialog(
                    this,
                    u"The current document is empty and cannot be validated. Would you like to open a document to "
                    u"validate now?",
                    u"Zolvane: Open Document Now?", kMessageQuestion, u"Open a document now?", nullptr);
                if (answer == kIdYes) FileOpenClick(ui->FileOpen);
            } else {
                showMessageDialog(this,
                                  u"Please select a different document, open a document, or create a new document "
                                  u"and try again.",
                                  u"Zolvane: Empty Document", kMessageInformation,
                                  u"The current document is empty and cannot be validated.", nullptr);
            }
            return 1;
        }
        if (current->fileType == kFileTypeAutomatic) current->applyScheme();
        showValidatingStatus(nullptr, kValidatingInMessagesPanel);
        const DocumentRef checkedDocument(current);
        const int checked = validateWithStop(*current, type, jobFlags);
        // Closed while it was checked (the window goes on meanwhile), or cancelled: its results are cleared.
        if (!isOpenDocument(checkedDocument) || checked == kJobCancelled) return 0;
        if (checked < 0) {
            showValidatingStatus(nullptr, kValidatingInMessagesPanel | kValidatingFailed);
        } else {
            interfaceclass* options = settings();
            if (options && !(options->Flags40 & interfaceclass::kFlags40ResultsShown))
                showResultsWindowForCheck(*current);
            if (!refreshAfterCheck(*current, flags & kValidateKeepFocus)) return 0;
            keepResultsPageWithMessages(*current);
        }
        // The structure text of the check before was retired when this one began: freed now, not at the next
        // idle call, so that checks run back to back (a script, a queue of commands) hold one structure each.
        if (!NestedWaitGuard::active()) freePendingEditDocuments();
    }

    if (flags & kValidateGiven) {
        if (!document) throw Exception(u"TZOLQEForm::ValidateIt(): ficptr is NULL");
        if (document != getCurrentFileInfo() || (flags & kValidateEvenIfCurrent)) {
            validateWithStop(*document, type, jobFlags | kValidateNoCounts);
        } else {
            ValidateIt(sender, nullptr, (flags & kValidateKeepFocus) ? kValidateCurrent | kValidateKeepFocus
                                                                     : kValidateCurrent,
                       -1);
        }
    }
    return 0;
}

int TZOLQEForm::validateWithStop(fileinfoclass& document, std::int32_t type, std::uint32_t jobFlags) {
    beginCheckDisplay(document);
    struct EndDisplay {
        TZOLQEForm& form;
        ~EndDisplay() { form.endCheckDisplay(); }
    } endDisplay{*this};
    return validateDocument(&document, type, jobFlags | kValidateInBackground);
}

void TZOLQEForm::keepResultsPageWithMessages(fileinfoclass& document) {
    if (!ui->ResultsPageControl) return;
    const QWidget* active = ui->ResultsPageControl->activePage();
    const auto none = [&document](std::uint32_t code) { return document.getInteger(code) < 1; };
    const bool empty = (active == ui->StylesSheet && none(fileinfoclass::kGetStyleMessages)) ||
                       (active == ui->AccessibilitySheet && none(fileinfoclass::kGetAccessibilityMessages)) ||
                       (active == ui->GroupedSheet && none(fileinfoclass::kGetGroupedMessages));
    if (empty) ui->ResultsPageControl->setActivePage(ui->MessagesSheet);
}

void TZOLQEForm::refreshResultsView(fileinfoclass* document, std::uint32_t mode, std::uint32_t jump) {
    if (programClosing()) return;
    if (!ui->ResultsPanel || ui->ResultsPanel->isHidden()) return;
    if (!document) document = getCurrentFileInfo();
    if (!document) return;
    updateResultsOf(*document, mode & fileinfoclass::kResultsRefreshBits);
    const interfaceclass* options = settings();
    if (options && (options->Flags2V45 & interfaceclass::kFlags2V45JumpToFirstError) &&
        (document->flags & fileinfoclass::kFreshResults))
        document->selectResultsPage(nullptr, jump);
}

bool TZOLQEForm::refreshAfterCheck(fileinfoclass& document, std::uint32_t jump) {
    // The check's hand-over, the refresh and the jump each take a while on a big result: the events waiting run
    // between them (no command, idle call, window close or other check among them), and the document may be gone
    // after.
    const CheckHandOver handOver;
    const DocumentRef checkedDocument(&document);
    const auto letEventsRun = [this, &checkedDocument] {
        {
            const NestedWaitGuard guard;
            pumpMessages();
        }
        return !programClosing() && isOpenDocument(checkedDocument);
    };
    // Hidden results have nothing to show; another document chosen meanwhile shows its own.
    const auto shownElsewhere = [this, &document] {
        return programClosing() || !ui->ResultsPanel || ui->ResultsPanel->isHidden() ||
               getCurrentFileInfo() != &document;
    };
    if (!letEventsRun()) return false;
    if (shownElsewhere()) return true;
    // The links go to the link checker and are counted in a turn of their own, before the lists are filled.
    document.submitAndCountLinks(0);
    if (!letEventsRun()) return false;
    if (shownElsewhere()) return true;
    updateResultsOf(document, fileinfoclass::kResultsAfterCheck | fileinfoclass::kResultsLinksCurrent);
    const interfaceclass* options = settings();
    if (!options || !(options->Flags2V45 & interfaceclass::kFlags2V45JumpToFirstError) ||
        !(document.flags & fileinfoclass::kFreshResults))
        return true;
    if (!letEventsRun()) return false;
    // Another document chosen meanwhile shows its own results: there is nothing of this one to jump to.
    if (getCurrentFileInfo() == &document) document.selectResultsPage(nullptr, jump);
    return true;
}

void TZOLQEForm::ViewResultsClick() {
    if (!prg || !prg->runtimeState || !prg->runtimeState->startupFinished) return;
    const interfaceclass* options = settings();
    if (!options) return;
    setResultsWindowShown(!(options->Flags40 & interfaceclass::kFlags40ResultsShown), kResultsWindowRefresh);
}

void TZOLQEForm::ToolsValidateAllClick() { ValidateAll(nullptr, 0); }

void TZOLQEForm::toggleValidateAllMessage() {
    interfaceclass* options = settings();
    if (!options) return;
    options->Flags4 ^= interfaceclass::kFlags4ValidateAllMessage;
    if (ui->ValidateMenuItems[4])
        ui->ValidateMenuItems[4]->setChecked(options->Flags4 & interfaceclass::kFlags4ValidateAllMessage);
}

void TZOLQEForm::ValidateAll(QObject* sender, std::uint32_t flags) {
    if (backgroundCheckRunning()) return;
    noteBeginnerMode();
    interfaceclass* options = settings();
    const bool summary =
        options && (options->Flags4 & interfaceclass::kFlags4ValidateAllMessage) && !(flags & kValidateAllNoSummary);
    const std::uint32_t otherJobFlags = (flags & kValidateAllMoreOptions) ? kJobFlagsOtherMore : kJobFlagsOther;
    fileinfoclass* const first = getCurrentFileInfo();
    fileinfoclass* current = first;

    // The documents in tab order. The list is taken first: a check can run code that closes a tab, so each entry is
    // looked up again before it is used.
    std::vector<DocumentRef> documents;
    for (TabControl* strip : {ui->LMDTabControl1, ui->LMDTabControl2}) {
        if (!strip) continue;
        for (int i = 0; i < strip->tabs()->count(); ++i)
            if (fileinfoclass* document = fileinfoclass::documentOfTab(strip, i);
                document && std::none_of(documents.begin(), documents.end(),
                                         [document](const DocumentRef& d) { return d.address() == document; }))
                documents.emplace_back(document);  // the split pane's strip shows the same documents
    }
    const DocumentRef firstHeld(first);
    std::int64_t validated = 0, notValidatable = 0, withErrors = 0, withWarnings = 0, errors = 0, warnings = 0;
    ValidateAllStopped = false;
    for (const DocumentRef& held : documents) {
        if (programClosing()) return;
        if (ValidateAllStopped) break;
        fileinfoclass* document = held.openIn(documentArray());
        if (!document) continue;
        if (!document->isValidatable()) {
            ++notValidatable;
            continue;
        }
        if (document != current && document->checkFileChanged(0) != 0) {
            selectTab(tabControlOf(document), document, nullptr, kSelectDiskChanged);
            current = getCurrentFileInfo();
            if (!isOpenDocument(held)) continue;
        }
        repaint();
        if (document == current)
            ValidateIt(sender, nullptr, kValidateCurrent | kValidateMoreOptions, -1);
        else
            validateWithStop(*document, -1, otherJobFlags);
        if (ValidateAllStopped) break;  // the stopped document's results went with its check
        if (!summary || !isOpenDocument(held)) continue;
        ++validated;
        const std::int32_t documentErrors = document->getInteger(fileinfoclass::kGetErrors);
        const std::int32_t documentWarnings = document->getInteger(fileinfoclass::kGetWarnings);
        if (documentErrors > 0) {
            errors += documentErrors;
            ++withErrors;
        }
        if (documentWarnings > 0) {
            warnings += documentWarnings;
            ++withWarnings;
        }
    }
    if (current != first && isOpenDocument(firstHeld)) selectTab(tabControlOf(first), first, nullptr, 0);
    const bool stopped = std::exchange(ValidateAllStopped, false);
    if (engineEntryPoints().ZOLSetInteger3) engineEntryPoints().ZOLSetInteger3(ZOLENGINE_VALIDATE_ALL_ENDED, 1);
    showResultCounts();
    if (!summary || stopped) return;

    const auto line = [](std::int64_t count, const char16_t* word) {
        return std::u16string(QString::number(count).toStdU16String()) + u' ' +
               std::u16string(pluralString(word, count).view());
    };
    const std::u16string text = line(validated, u"document") + u" validated\n" + line(notValidatable, u"document") +
                                u" can't be validated\n" + line(withErrors, u"document") + u" with errors\n" +
                                line(withWarnings, u"document") + u" with warnings\n" +
                                QString::number(errors).toStdU16String() + u" total errors\n" +
                                QString::number(warnings).toStdU16String() + u" total warnings";
    KXTDInfo info(this);
    info.verificationText = std::make_unique<StrStoreW>(u"Show these results");
    info.flags |= KXTDInfo::kVerificationChecked;
    showTaskDialog(this, text.c_str(), u"Zolvane: Validate All Results", kMbIconInformation,
                   u"The 'validate all' results are...", &info);
    if (!(info.flags & KXTDInfo::kVerificationChecked) && options) {
        options->Flags4 &= ~interfaceclass::kFlags4ValidateAllMessage;
        if (ui->ValidateMenuItems[4]) ui->ValidateMenuItems[4]->setChecked(false);
    }
}

void TZOLQEForm::buildCheckStop() {
    if (!ui->TBXStatusBar) return;
    // Enabled only while a check runs, so Escape is nobody else's the rest of the time.
    ui->StopValidation = new QAction(QStringLiteral("Stop"), this);
    ui->StopValidation->setShortcut(QKeySequence(Qt::Key_Escape));
    ui->StopValidation->setToolTip(QStringLiteral("Stop validating (Esc)"));
    ui->StopValidation->setEnabled(false);
    addAction(ui->StopValidation);
    connect(ui->StopValidation, &QAction::triggered, this, [this] { StopValidationClick(); });
    ui->StopValidationButton = new QToolButton(ui->TBXStatusBar);
    ui->StopValidationButton->setDefaultAction(ui->StopValidation);
    ui->StopValidationButton->hide();
    ui->TBXStatusBar->addWidget(ui->StopValidationButton);
    ui->CheckElapsedTimer = new QTimer(this);
    ui->CheckElapsedTimer->setInterval(kCheckElapsedTickMs);
    connect(ui->CheckElapsedTimer, &QTimer::timeout, this, [this] { showCheckElapsed(); });
}

void TZOLQEForm::beginCheckDisplay(const fileinfoclass& document) {
    StrStoreW name;
    document.getName(name, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress);
    RunningCheckName = name.toU16String();
    RunningCheckDocument = DocumentRef(const_cast<fileinfoclass*>(&document));
    if (ui->StopValidation) ui->StopValidation->setEnabled(true);
    if (ui->StopValidationButton) ui->StopValidationButton->show();
    if (ui->CheckElapsedTimer) ui->CheckElapsedTimer->start();
}

void TZOLQEForm::endCheckDisplay() {
    clearCheckStatus();
    RunningCheckName.clear();
    RunningCheckDocument = DocumentRef();
    if (ui->CheckElapsedTimer) ui->CheckElapsedTimer->stop();
    if (ui->StopValidationButton) ui->StopValidationButton->hide();
    if (ui->StopValidation) ui->StopValidation->setEnabled(false);
}

void TZOLQEForm::StopValidationClick() {
    if (!backgroundCheckRunning()) return;
    ValidateAllStopped = true;  // read only by a Validate All that is running
    cancelBackgroundCheck();
}

void TZOLQEForm::showCheckElapsed() {
    if (!backgroundCheckRunning()) return;
    if (!isOpenDocument(RunningCheckDocument)) {
        // The page was closed while its check goes on: its close is what the status line says, not the seconds
        // of a check whose results nobody will see.
        if (ui->CheckElapsedTimer) ui->CheckElapsedTimer->stop();
        clearCheckStatus();
        return;
    }
    const std::uint64_t seconds = backgroundCheckElapsedMs() / 1000;
    const std::u16string text = u"Validating " + RunningCheckName + u"... " + decimalText(seconds) + u" s";
    showStatusMessage(text.c_str(), kStatusResult);
}

void TZOLQEForm::stopDocumentChecks(const fileinfoclass& document) {
    if (backgroundCheckRunning() && RunningCheckDocument.openIn(documentArray()) == &document) {
        // Nobody will see the results: the wait ends as Stop ends it (no other document of a Validate All is
        // skipped for it), and the status line no longer speaks of the check.
        if (ui->CheckElapsedTimer) ui->CheckElapsedTimer->stop();
        clearCheckStatus();
        cancelBackgroundCheck();
    }
    stopLinkCheckOf(document);
}

void TZOLQEForm::clearCheckStatus() {
    StatusLabel* label = ui->StatusTextStatusBarLabel;
    if (!label || RunningCheckName.empty()) return;
    // The check's own texts: "Validating <name>..." when it began and the same with its seconds since.
    const QString running = toQString(u"Validating " + RunningCheckName + u"...");
    if (!label->text().startsWith(running)) return;
    // The text is this check's and stale: the gate that keeps a fresh coloured text up does not hold it.
    resetStatusGate();
    showStatusMessage(nullptr, kStatusReset);
}

bool TZOLQEForm::isOpenDocument(const fileinfoclass* document) const {
    const fileinfoclass::DocumentArray* documents = documentArray();
    return document && documents && documents->indexOf(document) >= 0;
}

bool TZOLQEForm::isOpenDocument(const DocumentRef& document) const {
    return document.openIn(documentArray()) != nullptr;
}

TabControl* TZOLQEForm::tabControlOf(const fileinfoclass* document) const {
    for (TabControl* strip : {ui->LMDTabControl1, ui->LMDTabControl2})
        if (strip && fileinfoclass::tabIndexOfDocument(strip, document) >= 0) return strip;
    return getCurrentTabControl();
}

QAction* TZOLQEForm::addValidateItem(QMenu& menu, const QString& caption, const QKeySequence& shortcut,
                                     const QString& hint) {
    auto* item = new QAction(caption, ui->MainToolbarSPX ? static_cast<QObject*>(ui->MainToolbarSPX) : this);
    if (!shortcut.isEmpty()) item->setShortcut(shortcut);
    item->setStatusTip(hint);
    item->setToolTip(hint);
    menu.addAction(item);
    addAction(item);  // the shortcuts work wherever the focus is in the window
    return item;
}

void TZOLQEForm::buildValidateMenu() {
    if ((OnceFlags & kOnceValidateItemsBuilt) || !ui->ValidateBigBtn) return;
    OnceFlags |= kOnceValidateItemsBuilt;
    QMenu* menu = validateMenu();
    menu->addSeparator();
    QAction* validateCurrent =
        addValidateItem(*menu, QStringLiteral("Validate &Current Document"), QKeySequence(Qt::Key_F6),
                        QStringLiteral("Validate (check syntax) current document."));
    connect(validateCurrent, &QAction::triggered, this, [this] { ToolsValidateClick(); });
    // The item is grey without a document to check, but F6 still answers: the check says why it checks nothing.
    keepShortcutWhenDisabled(this, validateCurrent, [this] { ToolsValidateClick(); });
    ui->ValidateMenuItems[0] = validateCurrent;
    QAction* validateAll =
        addValidateItem(*menu, QStringLiteral("Validate &All Open Documents"), QKeySequence(Qt::ALT | Qt::Key_F6),
                        QStringLiteral("Validate (check syntax) all open documents."));
    connect(validateAll, &QAction::triggered, this, [this] { ToolsValidateAllClick(); });
    ui->ValidateMenuItems[1] = validateAll;
    // The two batch wizard items get their commands with the batch wizard's items (buildBatchWizardItems).
    ui->ValidateMenuItems[2] = addValidateItem(
        *menu, QStringLiteral("Validate with Batch &Wizard"), QKeySequence(Qt::SHIFT | Qt::Key_F2),
        QStringLiteral("Validate (check syntax) the current document using the Ruzoz Adurod. (Shift+F2)"));
    if (ui->V11EditorIcons) ui->ValidateMenuItems[2]->setIcon(ui->V11EditorIcons->icon(EditorIcon::kBatchWizard));
    ui->ValidateMenuItems[3] = addValidateItem(
        *menu, QStringLiteral("Validate All with Batch Wi&zard"), QKeySequence(Qt::ALT | Qt::Key_F2),
        QStringLiteral("Validate (check syntax) all open documents using the Ruzoz Adurod."));
    if (findTopStyle()) {
        menu->addSeparator();
        QAction* topStyle =
            addValidateItem(*menu, QStringLiteral("Validate Style Sheet with TopStyle"), QKeySequence(),
                            QStringLiteral("Validate (check syntax) the current style sheet using TopStyle Pro "
                                           "(requires TopStyle Pro)."));
        if (ui->V11EditorIcons) topStyle->setIcon(ui->V11EditorIcons->icon(EditorIcon::kTopStyle));
        connect(topStyle, &QAction::triggered, this,
                [this, topStyle] { ValidateStyleSheetwithTopStyle1Click(topStyle); });
        ui->ValidateStyleSheetwithTopStyle1 = topStyle;
    }
    menu->addSeparator();
    QAction* message = addValidateItem(
        *menu, QStringLiteral("Display 'Validate All' Results Message"), QKeySequence(),
        QStringLiteral("Displays a message dialog with the results of a 'validate all' operation."));
    message->setCheckable(true);
    connect(message, &QAction::triggered, this, [this] { toggleValidateAllMessage(); });
    ui->ValidateMenuItems[4] = message;
    if (const interfaceclass* options = settings())
        message->setChecked(options->Flags4 & interfaceclass::kFlags4ValidateAllMessage);
    // The validator engine options submenu follows, shared with the Options menu (buildEngineOptionItems).
}

void TZOLQEForm::ValidateBigBtnPopup() {
    if (startupFinished() && !programClosing()) updateMenus(kMenusValidate);
}

QMenu* TZOLQEForm::validateMenu() {
    if (!ui->ValidateBigBtn->menu()) ui->ValidateBigBtn->setMenu(new QMenu(this));
    return ui->ValidateBigBtn->menu();
}


void TZOLQEForm::updateValidationTypeItems() {
    if (!ui->ValidateBigBtn) return;
    QMenu* menu = validateMenu();
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        if (item->isSeparator()) break;
        menu->removeAction(item);
        delete item;
    }
    delete ui->ValidationTypeGroup;
    ui->ValidationTypeGroup = new QActionGroup(this);
    QAction* before = nullptr;
    for (QAction* item : menu->actions())
        if (item->isSeparator()) {
            before = item;
            break;
        }
    const fileinfoclass* current = getCurrentFileInfo();
    const std::int32_t type = current ? current->getConfigIndex() : -1;
    const auto add = [&](const QString& caption, std::int32_t tag, const QKeySequence& shortcut, const QString& hint) {
        auto* item = new QAction(caption, ui->ValidationTypeGroup);
        item->setCheckable(true);
        item->setData(tag);
        if (!shortcut.isEmpty()) item->setShortcut(shortcut);
        if (!hint.isEmpty()) item->setStatusTip(hint);
        item->setChecked(tag == type || (tag == 0 && type == -1));
        menu->insertAction(before, item);
        addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { validateTypeItemClick(item->data().toInt()); });
        return item;
    };
    add(QStringLiteral("Full"), 0, QKeySequence(Qt::ALT | Qt::Key_1),
        QStringLiteral("Validate showing all validation messages (normal validation)."));

    volatileclass* state = prg ? prg->runtimeState : nullptr;
    std::int32_t configuration = state ? state->configurationHandle : -1;
    if (configuration < 0 && state && state->engineLibrary) {
        try {
            configuration = state->loadDLLConfig();
        } catch (const Exception&) {
            configuration = -1;
        }
    }
    const EngineEntryPoints& engine = engineEntryPoints();
    if (configuration >= 0 && engine.ZOLGetIntegerEZ && engine.ZOLGetString2W) {
        const std::int32_t count = engine.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT);
        const bool javaScriptLint =
            engine.ZOLGetFlag && engine.ZOLGetFlag(configuration, ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS,
                                                   ZOLENGINE_JAVASCRIPT_LINT_ON) != 0;
        for (std::int32_t i = 1; i < count; ++i) {
            const char16_t* name = engine.ZOLGetString2W(configuration, ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES, i);
            if (!name || !*name) continue;
            QString caption = QString::fromUtf16(name);
            if (!javaScriptLint && caption == QStringLiteral("JavaScript Lint messages only")) continue;
            // The engine's names are plain text: an "&" must not become an access key.
            caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QKeySequence shortcut;
            if (i < 9) shortcut = QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i));
            else if (i == 9) shortcut = QKeySequence(Qt::ALT | Qt::Key_0);
            add(caption, i, shortcut, QString());
        }
        if (engine.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_HAS_LINK_CHECK_TYPE) & 1) {
            QAction* linkCheck =
                add(QStringLiteral("&Link check only"), -2, QKeySequence(Qt::ALT | Qt::Key_L), QString());
            if (ui->V11EditorIcons) linkCheck->setIcon(ui->V11EditorIcons->icon(EditorIcon::kLinkCheck));
        }
    }
    if (ui->ValidateMenuItems[4])
        if (const interfaceclass* options = settings())
            ui->ValidateMenuItems[4]->setChecked(options->Flags4 & interfaceclass::kFlags4ValidateAllMessage);
}
