// mainwindowservices.cpp - the registration of the main window's services.
#include "program/mainwindowservices.h"

#include <atomic>

namespace {

// Read from other threads too (a command queued on a batch thread posts its status to the main thread).
constinit std::atomic<MainWindowServices*> registered{nullptr};

}  // namespace

MainWindowServices* mainWindowServices() noexcept { return registered.load(); }

void setMainWindowServices(MainWindowServices* window) noexcept { registered.store(window); }

QWidget* mainWindowWidget() noexcept {
    MainWindowServices* window = registered.load();
    return window ? window->widget() : nullptr;
}

ResultsWindowServices* resultsWindowServices() noexcept {
    MainWindowServices* window = registered.load();
    return window ? window->resultsWindow() : nullptr;
}
