// tbatchwizardform.cpp - TBatchWizardForm, the batch wizard window.
#include "batch/tbatchwizardform.h"

TBatchWizardForm* BatchWizardForm = nullptr;

TBatchWizardForm::TBatchWizardForm(QWidget* owner) : QMainWindow(owner) { BatchWizardForm = this; }

TBatchWizardForm::~TBatchWizardForm() {
    if (BatchWizardForm == this) BatchWizardForm = nullptr;
}

void TBatchWizardForm::CallUpdateWindowState() {}
