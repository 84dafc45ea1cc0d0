// batchwindowservices.cpp - the registration of the batch wizard window's services.
#include "program/batchwindowservices.h"

#include <atomic>

namespace {

// Read from other threads too (a batch job's thread asks whether the wizard is busy).
constinit std::atomic<BatchWindowServices*> registered{nullptr};

}  // namespace

BatchWindowServices* batchWindowServices() noexcept { return registered.load(); }

void setBatchWindowServices(BatchWindowServices* window) noexcept { registered.store(window); }

QWidget* batchWindowWidget() noexcept {
    BatchWindowServices* window = registered.load();
    return window ? window->widget() : nullptr;
}

bool batchWizardIsBusy() {
    BatchWindowServices* window = registered.load();
    return window && window->isBusy();
}
