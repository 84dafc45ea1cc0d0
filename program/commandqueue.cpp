// commandqueue.cpp - the command queue's view of the batch wizard.
#include "program/commandqueue.h"

#include "batch/tbatchwizardform.h"

bool batchWizardIsBusy() {
    TBatchWizardForm* wizard = BatchWizardForm;
    if (!wizard) return false;
    if (wizard->job.load() || (wizard->state.load() & TBatchWizardForm::kStateBusy)) return true;
    std::lock_guard<std::mutex> lock(wizard->commandQueueLock);
    return wizard->commandQueue.count() != 0;
}
