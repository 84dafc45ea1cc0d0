// commandqueue.h - the command queue's view of the batch wizard: while the wizard works, commands wait in its
// own queue.
#pragma once

/// True when the batch wizard window exists and holds a running job, or its busy bit is set, or its own
/// command queue is not empty; false without a wizard window. May be called from any thread.
/// TODO(command dispatcher): bringFormForward and showBatchWizard come with the dispatcher.
bool batchWizardIsBusy();

/// Runs the queued commands on the main thread, first to last, until the queue is empty or a command stops the
/// run. Nothing without a program object, while the batch wizard is busy or while another thread holds the
/// dispatcher lock. Returns the number of commands run. "-Quit" sets run flags 0x40 and 0x8 and stops; "-PAUSE"
/// stops; empty texts are dropped.
/// TODO(command dispatcher): the other command words stay queued, in order, until the dispatcher's table runs
/// them.
int processCommandQueue();
