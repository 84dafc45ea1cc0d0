// tbatchwizardform.h - TBatchWizardForm, the batch wizard window.
//
// While a job runs, commands for the main thread's queue are parked in the wizard's own queue and handed back
// when processing ends. The job's thread adds to that queue too, so it is guarded by commandQueueLock; the
// running job and the state byte are atomic because the job's thread reads them.
#pragma once

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "support/stringarraystorew.h"

class BatchWizardJobClass;

/// Least form: the window exists with its running job, state byte and command queue so that the window
/// helpers and the command queue can see it. TODO(batch wizard): the target list, jobs, menus, reports and
/// SetProcessingState (which hands the queue back) come with the batch wizard.
class TBatchWizardForm : public QMainWindow {
    Q_OBJECT

public:
    /// Bits of state.
    static constexpr std::uint8_t kStateBusy = 0x01;
    static constexpr std::uint8_t kStateNoAutoAddTargets = 0x20;  ///< no add-target dialog by itself

    /// The running job, not owned here; null when none.
    std::atomic<BatchWizardJobClass*> job{nullptr};
    std::atomic<std::uint8_t> state{0};
    /// Commands waiting for the end of processing; use under commandQueueLock.
    StringArrayStoreW commandQueue;
    std::mutex commandQueueLock;

    /// Makes the window the one batch wizard (BatchWizardForm).
    explicit TBatchWizardForm(QWidget* owner = nullptr);
    ~TBatchWizardForm() override;

    /// Makes the recorded window state (normal, minimised, maximised) match the real window. Qt keeps a
    /// window's state current at all times, so there is nothing to bring up to date.
    void CallUpdateWindowState();
    /// Asks to save a modified target list and saves it: 0 the caller may go on, 1 it must abandon its action (the
    /// user cancelled or the save failed). Least form: 0, as there is no target list to save yet.
    /// TODO(batch wizard): the target list's question and save come with the wizard's list commands.
    std::int32_t QuerySaveTargetList();
    /// The menu item "E&xit": the wizard is hidden (sender may be null).
    void FileExitClick(QObject* sender);
};

/// The batch wizard window; null while it does not exist.
extern TBatchWizardForm* BatchWizardForm;
