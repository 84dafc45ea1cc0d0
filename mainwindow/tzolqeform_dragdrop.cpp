// tzolqeform_dragdrop.cpp - TZOLQEForm: the drag-and-drop window and what it reaches of the main window.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/enginejobs.h"
#include "editor/tdragdropform.h"
#include "platform/ui/statuslabel.h"

#include <functional>
#include <memory>

/// The main window's side of the drop window: the engine jobs on the dropped file, the Drag and Drop menu's
/// commands and the window's caption and status line.
class MainWindowDropHost : public DragDropHost {
public:
    /// batchWizard: the window's own batch wizard command, which it keeps to itself.
    MainWindowDropHost(TZOLQEForm& window, std::function<void()> batchWizard)
        : window_(window), batchWizard_(std::move(batchWizard)) {}

    int runToolOnDroppedFile(QWidget* owner, std::int32_t toolKind) override {
        return runToolOnDocument(owner, toolKind, kToolFileMode);
    }
    int validateDroppedFile() override { return validateDocument(nullptr, 0, kValidateFileMode); }
    void revalidateLastDocument() override { ::revalidateLastDocument(); }
    void hideDropWindow() override { window_.HideDragDropWindowClick(); }
    void useToolOnDroppedFiles() override { window_.DragDropUseToolClick(); }
    void useValidatorOnDroppedFiles() override { window_.DragDropUseValidatorClick(); }
    void showBatchWizard() override { batchWizard_(); }
    QString mainCaption() override { return window_.windowTitle(); }
    void setMainCaption(const QString& caption) override { window_.setWindowTitle(caption); }
    void showDropProgress(const QString& text) override {
        window_.setWindowTitle(text);
        if (StatusLabel* status = window_.ui->StatusTextStatusBarLabel) status->setCaption(text);
    }
    void dropProcessed() override { window_.checkFileTimeChange(0, nullptr); }

private:
    TZOLQEForm& window_;
    std::function<void()> batchWizard_;
};

QWidget* TZOLQEForm::createDragDropWindow() {
    return new TDragDropForm(this, std::make_unique<MainWindowDropHost>(*this, [this] { ToolsBatchWizardClick(); }));
}
