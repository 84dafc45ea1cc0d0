// tbatchwizardform.cpp - TBatchWizardForm, the batch wizard window.
#include "batch/tbatchwizardform.h"

#include "batch/batchwiztargetclass.h"
#include "editor/controlhelpers.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

TBatchWizardForm* BatchWizardForm = nullptr;

TBatchWizardForm::TBatchWizardForm(QWidget* owner) : QMainWindow(owner) {
    BatchWizardForm = this;
    setBatchWindowServices(this);
    if (prg && prg->runtimeState && !prg->runtimeState->batchTargets) {
        prg->runtimeState->batchTargets = std::make_unique<PointerArrayManagerExT<BatchWizTargetClass>>();
    }
}

TBatchWizardForm::~TBatchWizardForm() {
    if (prg && prg->runtimeState) prg->runtimeState->batchTargets.reset();
    if (BatchWizardForm == this) BatchWizardForm = nullptr;
    if (batchWindowServices() == this) setBatchWindowServices(nullptr);
}

void TBatchWizardForm::CallUpdateWindowState() {}

bool TBatchWizardForm::isBusy() {
    if (job.load() || (state.load() & kStateBusy)) return true;
    std::lock_guard<std::mutex> lock(commandQueueLock);
    return commandQueue.count() != 0;
}

void TBatchWizardForm::queueCommands(StringArrayStoreW& waiting, const char16_t* text, std::uint32_t listFlags) {
    std::lock_guard<std::mutex> lock(commandQueueLock);
    if (waiting.count() != 0) {
        commandQueue.appendArray(waiting);
        waiting.clear();
    }
    commandQueue.addStringEx2(text, nullptr, listFlags);
}

std::int32_t TBatchWizardForm::OpenTargetListFile(QObject* sender, const char16_t* file, std::uint32_t flags) {
    (void)sender;
    if (job.load()) return -3;
    if (!(flags & kOpenGivenFile) || !file || !*file) return -1;
    TargetListFile.setString(file);
    return 0;
}

void TBatchWizardForm::FileStartProcessingClick(QObject* sender) { (void)sender; }

void TBatchWizardForm::OptionsWizardClick(QObject* sender) { (void)sender; }

void TBatchWizardForm::RestoreWindow(std::uint32_t flags) {
    CallUpdateWindowState();
    if ((flags & 1) && isMinimized()) setFormWindowState(this, 0);
}

void TBatchWizardForm::UpdateStatusBar(const char16_t* text, std::uint32_t flags) {
    if ((flags & 1) && prg && prg->batchSettings) {
        StrStoreW name;
        StatusBarTexts[0] = prg->batchSettings->getJobTypeName(name).view();
    }
    if (flags & 2) StatusBarTexts[2] = text ? text : u"";
}
std::int32_t TBatchWizardForm::QuerySaveTargetList() { return 0; }

void TBatchWizardForm::FileExitClick(QObject* /*sender*/) { hide(); }
