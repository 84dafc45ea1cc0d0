// tzolqeform_editoroptions.cpp - TZOLQEForm: the editor options dialog, made once and shown on a page, and what
// OK brings to the window.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/fileinfoclass.h"
#include "editor/teditoroptionsform.h"
#include "platform/edit/editview.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "program/applicationhooks.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "web/topenfromwebform.h"

void TZOLQEForm::showEditorOptions(QObject* sender, int page) {
    (void)sender;
    if (!prg || !prg->runtimeState || !prg->runtimeState->startupFinished || !prg->interfaceSettings) return;
    if (!EditorOptionsForm) {
        // A child of the window, so it has no taskbar entry; the exit sequence deletes it first.
        auto* form = new TEditorOptionsForm(this);
        form->deleteStoredPasswords = [](QWidget* owner) {
            deleteOpenFromWebCredentials(owner, kCredentialsPasswords, 0);
        };
    }
    TEditorOptionsForm* form = EditorOptionsForm;
    if (form->isVisible()) {
        form->raise();
        form->activateWindow();
        return;
    }
    keepFormOnScreen(form);
    if (page == TEditorOptionsForm::kRequestFileTypes || page == TEditorOptionsForm::kRequestResultsWindow)
        form->pageRequest = page;

    const auto liveSpelling = [] { return prg->interfaceSettings->Flags3 & interfaceclass::kFlags3LiveSpelling; };
    const std::uint32_t liveBefore = liveSpelling();
    if (form->execute() != QDialog::Accepted) {
        // The Live Spelling box acts at once, whatever button closed the dialog.
        if (prg && prg->interfaceSettings && liveSpelling() != liveBefore) updateMenus(kMenusLiveSpelling);
        return;
    }
    if (!prg || !prg->runtimeState) return;
    {
        WindowControl busy(WindowControl::kSaveScreenCursor, this);
        busy.setScreenCursor(kCursorHourGlass);
        saveEditorSettings();
    }
    for (EditView* pad : {ui->LMDScratchPad1Edit, ui->LMDScratchPad2Edit})
        if (pad) fileinfoclass::applyMaxLineLengthToParse(pad->editDocument(), 1);
    fileinfoclass::applyToAllDocuments(prg->runtimeState->documents.get(), 0);
    applySettings(kApplyLayout | kApplyKeepScheme);
    ResultsListRefreshClick();
}
