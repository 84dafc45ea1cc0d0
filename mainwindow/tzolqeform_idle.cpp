// tzolqeform_idle.cpp - TZOLQEForm: the idle handler, the main timer, the close query and refreshing title and settings.
#include "mainwindow/tzolqeform.h"

#include "platform/ui/eventwaits.h"
#include "platform/ui/zolapplication.h"
#include "program/commandqueue.h"
#include "program/exitsequence.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/tsplashform.h"
#include "program/volatileclass.h"

#include <QCloseEvent>
#include <QPointer>

namespace {

/// The run-time state while the program runs normally; null while it is closing (no program object, no run-time
/// state, its closing flag, or the application terminating).
volatileclass* runningState() {
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return nullptr;
    const ZolApplication* app = ZolApplication::instance();
    if (app && app->isTerminating()) return nullptr;
    return prg->runtimeState;
}

/// Remembers a close of form that arrived during a guarded wait; it runs once the wait is over, once however many
/// closes arrived meanwhile, and not at all when the program has begun closing by then (the quit flag's close).
void closeAfterNestedWaits(TZOLQEForm* form) {
    static QPointer<TZOLQEForm> pending;
    if (pending == form) return;
    pending = form;
    runAfterNestedWaits(form, [form] {
        pending = nullptr;
        if (prg && prg->runtimeState && prg->runtimeState->closing) return;
        form->close();
    });
}

}  // namespace

void TZOLQEForm::ApplicationEvents1Idle() {
    // Inside a guarded wait the quit, the start-up stages and the queue could free what the waiting code uses;
    // the next idle call after the wait does them.
    if (NestedWaitGuard::active()) return;
    volatileclass* state = runningState();
    if (!state) return;
    // The editor documents retired inside their own events (a closed tab, the structure of a fresh check) go here,
    // outside them; while closing, the exit sequence frees them instead.
    freePendingEditDocuments();
    const std::uint32_t flags = state->runFlags.load();
    if (flags & volatileclass::kRunQuit) {
        close();
        return;
    }
    if (!state->startupFinished) {
        if (flags & volatileclass::kRunQueueOnceThenQuit) {
            processCommandQueue();
            close();
            return;
        }
        FinishStartup();
        return;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(state->commandQueueLock);
        queued = state->commandQueue.count() != 0;
    }
    if (queued) processCommandQueue();
    // TODO(idle handler): enabling the commands, refreshing the inserter menus, the later start-up stages and
    // freeing retired windows come with the staged start-up.
}

void TZOLQEForm::FinishStartup() {
    volatileclass* state = runningState();
    if (!state) return;
    showStartupStatus(u"Finishing up...", 0);  // the splash's last text, before the status bar takes them
    state->startupFinished = 1;
    closeSplash();
    // TODO(idle handler): reopening the last documents, the menu hints and the five-minute timer come with the
    // staged start-up.
}

void TZOLQEForm::Timer1Timer() {
    if (NestedWaitGuard::active()) return;  // a later tick closes
    volatileclass* state = runningState();
    if (!state) return;
    if (state->runFlags.load() & volatileclass::kRunQuit) close();
}

bool TZOLQEForm::FormCloseQuery() { return runExitSequencePausingTimer(); }

void TZOLQEForm::closeEvent(QCloseEvent* event) {
    // A close during a guarded wait (the window manager's, or the quit) would free the documents the wait is for.
    if (NestedWaitGuard::active()) {
        event->ignore();
        closeAfterNestedWaits(this);
        return;
    }
    if (FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

int TZOLQEForm::refreshTitleAndSettings(std::uint32_t flags) {
    if (flags & kRefreshNothing) return 1;
    updateTitle(nullptr, nullptr);
    applySettings(0);
    return 1;
}
