// zolthread.cpp - the platform thread on std::thread, with the synchronise call of the application object.
#include "platform/ui/zolthread.h"

#include "core/exception.h"
#include "platform/ui/zolapplication.h"

#include <system_error>

ZolThread::ZolThread() = default;

ZolThread::~ZolThread() {
    // A thread that frees itself has detached its handle before it deletes itself; any other is waited for, so
    // a subclass's members are never freed under a running Execute (the subclass should wait in its own
    // destructor, as its part is gone by the time this one runs).
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        closeGateBeforeMainThreadWaits();
        thread_.join();
    } else if (thread_.joinable()) {
        thread_.detach();
    }
}

void ZolThread::closeGateBeforeMainThreadWaits() noexcept {
    // The main thread runs no handed-over calls while it is blocked in a join: a call of this thread (or of one
    // it waits for) would wait for it forever, and the main thread for the thread.
    if (gate_ && isMainThread()) gate_->close();
}

void ZolThread::Start() {
    std::lock_guard lock(startLock_);
    if (started_) return;
    // Made here, on the starting thread, so that it lies under the starter's own gate.
    if (!gate_) gate_ = std::make_unique<HandOverGate>();
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        throw Exception(std::u16string(u"ZolThread::Start(): the thread could not be created: ") +
                        std::u16string(e.what(), e.what() + std::char_traits<char>::length(e.what())));
    }
    started_ = true;
}

void ZolThread::WaitFor() {
    std::unique_lock lock(startLock_);
    if (!started_ || !thread_.joinable()) return;
    std::thread waited = std::move(thread_);
    lock.unlock();
    closeGateBeforeMainThreadWaits();
    waited.join();
}

void ZolThread::Synchronize(const std::function<void()>& call) { synchronizeWithMainThread(call); }

void ZolThread::run() {
    // Start holds the lock until thread_ is set, so the handle is complete before this thread may detach it.
    { std::lock_guard lock(startLock_); }
    {
        const HandOverGateScope handOvers(*gate_);
        try {
            Execute();
        } catch (...) {
            fatalException_ = std::current_exception();
        }
    }
    if (!freeOnTerminate_.load()) {
        finished_.store(true, std::memory_order_release);
        return;
    }
    {
        std::lock_guard lock(startLock_);
        thread_.detach();
    }
    finished_.store(true, std::memory_order_release);
    delete this;
}
