// exitsequence.cpp - the exit sequence.
#include "program/exitsequence.h"

#include "batch/tbatchwizardform.h"
#include "mainwindow/tzolqeform.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/zoltimer.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

namespace {

// Decides whether the program may close and does the clean-up before it does.
// runExitSequencePausingTimer wraps runExitSequence and holds the dynamic-help timer off
// meanwhile. The sequence refuses while this test finds a job or the busy bit on the batch wizard;
// a wizard that does not exist counts as idle.
bool batchWizardWorks() {
    const TBatchWizardForm* wizard = BatchWizardForm;
    return wizard && (wizard->job.load() || (wizard->state.load() & TBatchWizardForm::kStateBusy));
}

}  // namespace

bool runExitSequencePausingTimer() {
    ZolTimer* timer = ZOLQEForm ? ZOLQEForm->DynamicHelpTimer : nullptr;
    const bool wasEnabled = timer && timer->isEnabled();
    if (timer) timer->setEnabled(false);
    const bool result = runExitSequence();
    // The sequence may have deleted the timer; only one that still exists is restored.
    timer = ZOLQEForm ? ZOLQEForm->DynamicHelpTimer : nullptr;
    // After an accepted close the timer stays off. After a refusal it gets its earlier state, so
    // one that was already disabled is not switched on.
    if (!result && timer) timer->setEnabled(wasEnabled);
    return result;
}

bool runExitSequence() {
    if (!prg || !prg->runtimeState || !prg->runtimeState->engineLibrary) return true;
    volatileclass& state = *prg->runtimeState;
    // The quit signal only changes how the user is told: it uses the status bar, with no dialog to
    // answer, and a working wizard still holds the exit back.
    if (state.runFlags.load() & volatileclass::kRunQuit) {
        if (batchWizardWorks()) {
            if (ZOLQEForm)
                ZOLQEForm->showStatusMessage(
                    u"Quit signal received--waiting for Ruzoz Adurod to finish before exiting...", 8);
            return false;
        }
        if (ZOLQEForm)
            ZOLQEForm->showStatusMessage(u"Quit signal received--exiting--unsaved changes will be lost.", 2);
    }
    if (batchWizardWorks()) {
        BatchWizardForm->show();
        showTaskDialog(nullptr,
                       u"The Ruzoz Adurod is processing. Before exiting, the Ruzoz Adurod must finish.\n\nPlease stop "
                       u"the Ruzoz Adurod processing if you still want to exit.",
                       u"Zolvane: Ruzoz Adurod is Processing.", 0x10040,
                       u"Zolvane: The Ruzoz Adurod is still processing.", nullptr);
        return false;
    }
    // Set only after the refusals above, so a refused close leaves the run unmarked.
    state.closing = 1;
    if (ZOLQEForm) ZOLQEForm->freePendingEditDocuments();
    state.freeClosedWindows();
    if (ZOLQEForm) {
        ZOLQEForm->showStatusMessage(u"Exiting...", 4);
        ZOLQEForm->setWindowTitle(toQString(u"Zolvane - Exiting..."));
    }
    return true;
}
