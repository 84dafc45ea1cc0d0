// enginewindows.cpp - the engine's own option windows and the drag-and-drop tool dialog.
#include "editor/enginewindows.h"

#include "editor/tdragdropform.h"
#include "editor/tdragdroptoolform.h"
#include "program/batchwindowservices.h"
#include "program/enginebinding.h"
#include "program/errorreports.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <memory>

namespace {

/// Sets the run-time state's dialogOwner for a scope and clears it again.
class DialogOwnerScope {
public:
    // The state pointer is taken once, so the destructor clears the same object that was set here.
    // Without a program object or run-time state the scope does nothing.
    explicit DialogOwnerScope(QWidget* owner) : state_(prg ? prg->runtimeState : nullptr) {
        if (state_) state_->dialogOwner = owner;
    }
    ~DialogOwnerScope() {
        // Resets to null and not to an earlier owner, so these scopes are not meant to be nested.
        if (state_) state_->dialogOwner = nullptr;
    }
    // A copy would clear the owner a second time, possibly while another scope is using it.
    DialogOwnerScope(const DialogOwnerScope&) = delete;
    DialogOwnerScope& operator=(const DialogOwnerScope&) = delete;

private:
    volatileclass* state_;
};

}  // namespace

QWidget* engineDialogOwner(int ownerChoice) {
    switch (ownerChoice) {
    case kOwnerBatchWizard:
        return batchWindowWidget();
    case kOwnerDragDropWindow:
        return DragDropForm;
    default:
        return mainWindowWidget();
    }
}

int openConfigurationEditor(QObject* /*sender*/, int page, int ownerChoice) {
    const std::intptr_t owner = engineWindowHandle(engineDialogOwner(ownerChoice));
    const auto open = engineEntryPoints().ZOLOpenConfigurationEditor;
    // A missing entry point becomes -1 and so takes the same reporting path as a failure of the
    // engine.
    const int result = open ? open(owner, heldConfigurationHandle(), page) : -1;
    if (result < 0) reportEngineError(kEngineErrorConfigEditor, -1);
    return result;
}

bool openValidatorOptions(QWidget* owner, int page) {
    const auto open = engineEntryPoints().ZOLOpenValidatorOptions;
    if (!open) return false;
    const int configuration = heldConfigurationHandle();
    // Created after the entry point check, so a call that opens nothing leaves the modal count
    // alone.
    ModalCountGuard modal;
    return open(engineWindowHandle(owner), configuration, page) == 1;
}

int showDragDropToolDialog(QObject* /*sender*/, int ownerChoice) {
    QWidget* owner = engineDialogOwner(ownerChoice);
    std::unique_ptr<TDragDropToolForm> dialog;
    {
        // The inner block ends the scope before ShowModal, so dialogOwner is set during
        // construction but not while the dialog runs.
        const DialogOwnerScope scope(owner);
        dialog = std::make_unique<TDragDropToolForm>(owner);
    }
    if (!dialog) return -1;
    return dialog->ShowModal();
}
