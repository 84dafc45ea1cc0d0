// batchwindowservices.h - BatchWindowServices, the calls through which the folders below the batch wizard window
// reach it: the window itself (an owner of dialogs, disabled with the main window) and its recorded state.
//
// The batch wizard window (TBatchWizardForm) implements it and registers itself here from its constructor to its
// destructor. Main thread only, but for batchWindowServices() itself, which any thread may read.
#pragma once

class QWidget;

class BatchWindowServices {
public:
    /// The batch wizard window itself.
    virtual QWidget* widget() = 0;
    /// Makes the recorded window state (normal, minimised, maximised) match the real window, before its
    /// placement is stored.
    virtual void CallUpdateWindowState() = 0;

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
