// showbatchwizard.cpp - showing the batch wizard window, made on first use.
#include "batch/showbatchwizard.h"

#include "batch/tbatchwizardform.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

// Shows the one batch wizard window, reading BatchWizardForm again after a creation because the
// form itself sets that pointer. The no-auto-add bit goes in before the window is restored or
// shown. The last list is reopened at the end, and only for a new window, so an existing one keeps
// the list it holds.
void showBatchWizard(QObject* sender, std::uint32_t flags) {
    const bool created = !BatchWizardForm;
    if (created) new TBatchWizardForm(mainWindowWidget());  // owned by the main window; BatchWizardForm points at it
    TBatchWizardForm* wizard = BatchWizardForm;
    if (!wizard) return;
    if (flags & (kWizardGivenFile | kWizardNoAutoAdd)) wizard->state.fetch_or(TBatchWizardForm::kStateNoAutoAddTargets);
    wizard->RestoreWindow(1);
    const bool minimisedStart =
        prg && prg->runtimeState && (prg->runtimeState->runFlags.load() & volatileclass::kRunMinimised);
    if (created && minimisedStart) {
        wizard->showMinimized();
    } else {
        wizard->show();
    }
    if (created && !(flags & kWizardGivenFile))
        wizard->OpenTargetListFile(sender, nullptr, TBatchWizardForm::kOpenLastList);
}
