// commandqueue.h - the command queue's view of the batch wizard: while the wizard works, commands wait in its
// own queue.
#pragma once

/// True when the batch wizard window exists and holds a running job, or its busy bit is set, or its own
/// command queue is not empty; false without a wizard window. May be called from any thread.
/// TODO(command dispatcher): processCommandQueue, bringFormForward and showBatchWizard come with the
/// dispatcher.
bool batchWizardIsBusy();
