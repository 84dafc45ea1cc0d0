// tzolqeform_validate.cpp - the validate commands: F6 on the current document, a check of a given document, the
// beginner-mode note, and the results window's refresh after a check.
#include "mainwindow/tzolqeform.h"

#include "core/exception.h"
#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/tkxtipform.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/ui/panel.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QKeySequence>

namespace {

constexpr std::uint32_t kFlags3BeginnerMode = 0x800;
constexpr std::uint32_t kFlags40ResultsShown = 0x400;
constexpr std::uint32_t kFlags2V45JumpToFirstError = 0x2000000;

/// validateDocument's options of a check from the validate commands, and of one among more documents.
constexpr std::uint32_t kJobFlagsNormal = kValidateResultsShown;
constexpr std::uint32_t kJobFlagsMore = kValidateResultsShown | kValidateInSeries;

/// Checks started in this run.
int validationCount = 0;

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

}  // namespace

void TZOLQEForm::ToolsValidateClick() {
    if (!prg || !prg->runtimeState || !prg->runtimeState->startupFinished) return;
    noteBeginnerMode();
    ValidateIt(nullptr, nullptr, kValidateCurrent, -1);
}

void TZOLQEForm::noteBeginnerMode() {
    if (programClosing()) return;
    ++validationCount;
    interfaceclass* options = settings();
    if (validationCount != 3 || !options || !(options->Flags3 & kFlags3BeginnerMode)) return;
    showTip(nullptr, kBeginnerModeTip, &options->TipFlags, interfaceclass::kTipBeginnerMode, 0);
}

int TZOLQEForm::ValidateIt(QObject* sender, fileinfoclass* document, std::uint32_t flags, std::int32_t type) {
    if (programClosing()) return -2;
    std::uint32_t jobFlags = (flags & kValidateMoreOptions) ? kJobFlagsMore : kJobFlagsNormal;
    // TODO(reload commands): job flag 0x80 while a reload of all documents runs with more than 20 open.

    if (flags & kValidateCurrent) {
        fileinfoclass* current = getCurrentFileInfo();
        if (!current || fileinfoclass::isDocumentBlank(current->editDocument)) {
            if (openDocumentCount() <= 1) {
                const int answer = showMessageDialog(
                    this,
                    u"The current document is empty and cannot be validated. Would you like to open a document to "
                    u"validate now?",
                    u"Zolvane: Open Document Now?", kMessageQuestion, u"Open a document now?", nullptr);
                if (answer == 6) {
                    // TODO(open commands): File > Open runs here.
                }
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
        if (validateDocument(current, type, jobFlags) < 0) {
            showValidatingStatus(nullptr, kValidatingInMessagesPanel | kValidatingFailed);
        } else {
            interfaceclass* options = settings();
            if (options && !(options->Flags40 & kFlags40ResultsShown)) ViewResultsClick();
            refreshResultsView(current, 4, flags & kValidateKeepFocus);
            keepResultsPageWithMessages(*current);
        }
    }

    if (flags & kValidateGiven) {
        if (!document) throw Exception(u"TZOLQEForm::ValidateIt(): ficptr is NULL");
        if (document != getCurrentFileInfo() || (flags & kValidateEvenIfCurrent)) {
            validateDocument(document, type, jobFlags | kValidateNoCounts);
        } else {
            ValidateIt(sender, nullptr, (flags & kValidateKeepFocus) ? kValidateCurrent | kValidateKeepFocus
                                                                     : kValidateCurrent,
                       -1);
        }
    }
    return 0;
}

void TZOLQEForm::keepResultsPageWithMessages(fileinfoclass& document) {
    if (!ResultsPageControl) return;
    const QWidget* active = ResultsPageControl->activePage();
    const bool empty = (active == StylesSheet && document.getInteger(12) < 1) ||
                       (active == AccessibilitySheet && document.getInteger(11) < 1) ||
                       (active == GroupedSheet && document.getInteger(10) < 1);
    if (empty) ResultsPageControl->setActivePage(MessagesSheet);
}

void TZOLQEForm::refreshResultsView(fileinfoclass* document, std::uint32_t mode, std::uint32_t jump) {
    if (programClosing()) return;
    if (!ResultsPanel || ResultsPanel->isHidden()) return;
    if (!document) document = getCurrentFileInfo();
    if (!document) return;
    updateResultsOf(*document, mode & 0x27);
    const interfaceclass* options = settings();
    if (options && (options->Flags2V45 & kFlags2V45JumpToFirstError) &&
        (document->flags & fileinfoclass::kFreshResults))
        document->selectResultsPage(nullptr, jump);
}

void TZOLQEForm::ViewResultsClick() {
    // TODO(view commands): the settings' layout is applied and the results window takes the focus.
    if (interfaceclass* options = settings()) options->Flags40 |= kFlags40ResultsShown;
    showResultsPanel(1, 0);
    updateMenus(kMenusLineColours);
}

void TZOLQEForm::buildValidateMenu() {
    if (OnceFlags & kOnceValidateItemsBuilt) return;
    OnceFlags |= kOnceValidateItemsBuilt;
    auto* validateCurrent = new QAction(QStringLiteral("Validate &Current Document"), this);
    validateCurrent->setShortcut(QKeySequence(Qt::Key_F6));
    validateCurrent->setStatusTip(QStringLiteral("Validate (check syntax) current document."));
    connect(validateCurrent, &QAction::triggered, this, [this] { ToolsValidateClick(); });
    addAction(validateCurrent);
    ValidateMenuItems[0] = validateCurrent;
    // TODO(validate commands): Validate All, the batch wizard items, the TopStyle item, the results-message
    // switch and the engine options submenu, and the validation-type items.
}
