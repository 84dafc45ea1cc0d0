// tbatchwizardform.cpp - TBatchWizardForm, the batch wizard window.
#include "batch/tbatchwizardform.h"

#include "batch/batchwiztargetclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

TBatchWizardForm* BatchWizardForm = nullptr;

TBatchWizardForm::TBatchWizardForm(QWidget* owner) : QMainWindow(owner) {
    BatchWizardForm = this;
    if (prg && prg->runtimeState && !prg->runtimeState->batchTargets) {
        prg->runtimeState->batchTargets = std::make_unique<PointerArrayManagerExT<BatchWizTargetClass>>();
    }
}

TBatchWizardForm::~TBatchWizardForm() {
    if (prg && prg->runtimeState) prg->runtimeState->batchTargets.reset();
    if (BatchWizardForm == this) BatchWizardForm = nullptr;
}

void TBatchWizardForm::CallUpdateWindowState() {}

std::int32_t TBatchWizardForm::QuerySaveTargetList() { return 0; }

void TBatchWizardForm::FileExitClick(QObject* /*sender*/) { hide(); }
