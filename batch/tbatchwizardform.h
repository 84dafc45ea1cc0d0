// tbatchwizardform.h - TBatchWizardForm, the batch wizard window.
#pragma once

#include <QMainWindow>

/// Least form: the window exists so that the window helpers can recognise it; its target list, jobs, menus and
/// reports come with the batch wizard.
class TBatchWizardForm : public QMainWindow {
    Q_OBJECT

public:
    /// Makes the window the one batch wizard (BatchWizardForm).
    explicit TBatchWizardForm(QWidget* owner = nullptr);
    ~TBatchWizardForm() override;

    /// Makes the recorded window state (normal, minimised, maximised) match the real window. Qt keeps a
    /// window's state current at all times, so there is nothing to bring up to date.
    void CallUpdateWindowState();
};

/// The batch wizard window; null while it does not exist.
extern TBatchWizardForm* BatchWizardForm;
