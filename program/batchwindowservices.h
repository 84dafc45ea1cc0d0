// batchwindowservices.h - BatchWindowServices, the calls through which the folders below the batch wizard window
// reach it: the window itself (an owner of dialogs, disabled with the main window), its recorded state, and its
// own command queue, where the main thread's commands wait while it works.
//
// The batch wizard window (TBatchWizardForm) implements it and registers itself here from its constructor to its
// destructor. Main thread only, but for batchWindowServices(), isBusy, queueCommands and batchWizardIsBusy, which
// any thread may call (a batch job's thread queues commands).
#pragma once

#include <cstdint>

class QWidget;
class StringArrayStoreW;

class BatchWindowServices {
public:
    /// The batch wizard window itself.
    virtual QWidget* widget() = 0;
    /// Makes the recorded window state (normal, minimised, maximised) match the real window, before its
    /// placement is stored.
    virtual void CallUpdateWindowState() = 0;
    /// True when the window holds a running job, or its busy bit is set, or its own command queue is not empty.
    /// Any thread.
    virtual bool isBusy() = 0;
    /// Under the window's queue lock, appends waiting (which is emptied) to the end of the window's own command
    /// queue, then adds text with the list flags of StringArrayStoreW::addStringEx2. Any thread.
    virtual void queueCommands(StringArrayStoreW& waiting, const char16_t* text, std::uint32_t listFlags) = 0;
    /// Aborts a running job and waits, for a bounded time, for its end; the job's calls to the main thread are
    /// refused meanwhile (no dialog shows). At once without one. The main window calls it before it frees the
    /// documents a job may be checking.
    virtual void endRunningJob() noexcept = 0;

protected:
    BatchWindowServices() = default;
    ~BatchWindowServices() = default;
    BatchWindowServices(const BatchWindowServices&) = delete;
    BatchWindowServices& operator=(const BatchWindowServices&) = delete;
};

/// The batch wizard window; null while it does not exist.
BatchWindowServices* batchWindowServices() noexcept;
/// The batch wizard window's constructor registers it, its destructor clears it (null).
void setBatchWindowServices(BatchWindowServices* window) noexcept;
/// The batch wizard window as a widget; null without one.
QWidget* batchWindowWidget() noexcept;
/// True when the batch wizard window exists and is busy (BatchWindowServices::isBusy); false without one. May be
/// called from any thread.
bool batchWizardIsBusy();
