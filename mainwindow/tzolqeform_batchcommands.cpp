// tzolqeform_batchcommands.cpp - the commands that hand open documents to the batch wizard window, and the
// Validate menu's validation-type items.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "batch/showbatchwizard.h"
#include "batch/tbatchwizardform.h"
#include "document/fileinfoclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QMenu>

#include <memory>
#include <vector>

namespace {

constexpr const char16_t* kBeginnerFullNote =
    u"Please note that \"beginner mode\" is currently enabled and \"Full\" has been selected.\n\nBy disabling "
    u"\"beginner mode\", the default validation mode will be \"Full\" instead of \"Errors and warnings only\".\n\n"
    u"To toggle \"beginner mode\", please choose 'Options->Beginner Mode'. See the 'Getting Started' documentation "
    u"(Help->Getting Started) for more information.";

constexpr const char16_t* kNoCheckableText =
    u"Normally, checkable documents are determined by the file extension and must not be empty.\n\nYou may need to "
    u"save a document with an appropriate extension or use the 'File Types' options page in the Editor Options to "
    u"specify additional file extensions so that a document is recognized as a checkable document.";

/// The validation type of the "Full" item and of the link-check-only item.
constexpr std::int32_t kTypeFull = 0;
constexpr std::int32_t kTypeLinkCheckOnly = -2;

// A null document counts as having no text, so the result of getCurrentFileInfo() can be passed in
// without a check of its own.
bool hasText(const fileinfoclass* document) {
    return document && !fileinfoclass::isDocumentBlank(document->editDocument);
}

}  // namespace

void TZOLQEForm::buildBatchWizardItems() {
    ui->ToolsBatchWizard = addCommandItem(ui->ToolsMenu, "&Ruzoz Adurod", QKeySequence(Qt::Key_F2),
                                          [this] { ToolsBatchWizardClick(); });
    ui->ToolsBatchWizard->setStatusTip(QStringLiteral("View or open the Ruzoz Adurod... (F2)"));
    // The member is assigned after the lambda is made, so the lambda captures this and reads the
    // member when the item is chosen.
    ui->EditorPopupValidateWithWizard = addCommandItem(ui->EditorPopupMenu, "Validate with Wi&zard", {}, [this] {
        validateWithBatchWizard(ui->EditorPopupValidateWithWizard, kWizardCurrentDocument);
    });
    // The menu's entries must be in place before this runs: a null entry is skipped without a
    // message and would stay unconnected. Entry 2 hands over the current document and entry 3 the
    // open documents, each with its own action as the sender.
    if (QAction* current = ui->ValidateMenuItems[2])
        connect(current, &QAction::triggered, this, [this, current] {
            if (!Destroying) validateWithBatchWizard(current, kWizardCurrentDocument);
        });
    if (QAction* all = ui->ValidateMenuItems[3])
        connect(all, &QAction::triggered, this, [this, all] {
            if (!Destroying) validateWithBatchWizard(all, kWizardAllDocuments);
        });
}

void TZOLQEForm::ToolsBatchWizardClick() {
    if (Destroying || !startupFinished()) return;
    showBatchWizard(nullptr, 0);
}

// Fills the shared hand-over list, opens the wizard on it and starts the run; with nothing to hand
// over it explains why instead. When both flags are given the current document wins, since the
// flags are tested in turn.
void TZOLQEForm::validateWithBatchWizard(QObject* sender, std::uint32_t flags) {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (Destroying || !state || !startupFinished()) return;
    if (!state->batchHandOver) state->batchHandOver = std::make_unique<PointerArrayManagerT<fileinfoclass>>(false);
    PointerArrayManagerT<fileinfoclass>& list = *state->batchHandOver;
    // The list outlives the call and is used again, so leftovers of the previous command must go
    // first or they would be handed over once more.
    list.deleteAllItems();
    if (flags & kWizardCurrentDocument) {
        if (fileinfoclass* current = getCurrentFileInfo(); hasText(current)) list.push(current);
    } else if (flags & kWizardAllDocuments) {
        // Unlike the current document above, which needs only text, a document here must also be
        // validatable. With three open documents, one blank and one not validatable, one is handed
        // over.
        if (fileinfoclass::DocumentArray* documents = documentArray())
            for (std::uint32_t i = 0; i < documents->inarray; ++i)
                if (fileinfoclass* document = documents->getPointer(i);
                    document && document->isValidatable() && hasText(document))
                    list.push(document);
    }

    if (list.inarray > 0) {
        // The window is opened first because BatchWizardForm is read right after; if that is still
        // null, no run starts and the results view is refreshed all the same.
        showBatchWizard(sender, kWizardGivenFile);
        if (TBatchWizardForm* wizard = BatchWizardForm) {
            std::vector<fileinfoclass*> documents;
            documents.reserve(list.inarray);
            for (std::uint32_t i = 0; i < list.inarray; ++i) documents.push_back(list.getPointer(i));
            wizard->StartProcessing(sender, &documents, TBatchWizardForm::kModeDocuments);
        }
        refreshResultsView(nullptr, fileinfoclass::kResultsAfterCheck, 0);
        return;
    }

    KXTDInfo info(this);
    info.addButton(u"Ruzoz Adurod &Help");
    info.verificationText = std::make_unique<StrStoreW>(u"Open 'File Types' options page");
    const int answer = showTaskDialog(this, kNoCheckableText, u"Zolvane: No Checkable Document Types",
                                      kMbIconInformation | kMbSetForeground, u"No checkable documents", &info);
    if (answer == 100)
        if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
            help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, u"wizard_main.htm", 0);
    // The check box counts whichever button closed the dialog. The page is requested as a command
    // rather than opened here.
    if (info.flags & KXTDInfo::kVerificationChecked) state->addCommand(u"-EditorOptionsOpenFileTypesPage", 0);
}

void TZOLQEForm::validateTypeItemClick(std::int32_t type) {
    if (Destroying || !startupFinished()) return;
    interfaceclass* settings = prg->interfaceSettings;
    if (settings && (settings->Flags3 & interfaceclass::kFlags3BeginnerMode) && type == kTypeFull &&
        !BeginnerFullNoteShown) {
        // Set before the tip is shown, so that a second click arriving while it is up does not
        // show it again.
        BeginnerFullNoteShown = true;
        showTip(nullptr, kBeginnerFullNote, &settings->TipFlags, interfaceclass::kTipBeginnerFull, 0);
    }
    ValidateIt(nullptr, nullptr, kValidateCurrent, type);
    // Type -2 runs both steps, the validation and then the link check; type 0 stops after
    // ValidateIt.
    if (type == kTypeLinkCheckOnly) checkLinks(nullptr, kCheckLinksByUser | kCheckLinksShowTabFirst);
}
