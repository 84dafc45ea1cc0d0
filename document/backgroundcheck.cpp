// backgroundcheck.cpp - one check's engine run on a worker thread while the main thread's events go on.
//
// The run's state is shared by the two threads and lives as long as either holds it. The worker, once the engine
// answers, either hands the result over (and wakes the wait through a queued quit of its event loop) or, when the
// wait was given up meanwhile, frees the job and the result itself. The wait clears the loop's pointer under the
// same lock before the loop goes, so the worker never posts to a destroyed loop. Abandoned workers are kept and
// joined at the program's end: none may still be inside the engine while the process tears it down.
#include "document/backgroundcheck.h"

#include "core/exception.h"
#include "platform/base/tickcount.h"
#include "platform/ui/eventwaits.h"
#include "program/enginebinding.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using RunJobFunction = decltype(EngineEntryPoints::ZOLRunJob);
using FreeHandleFunction = decltype(EngineEntryPoints::ZOLFreeHandle);

/// What the worker and the wait share.
struct SharedRun {
    std::mutex lock;
    std::int32_t result = -1;  ///< the engine's answer, once finished
    bool finished = false;
    bool abandoned = false;         ///< the wait gave up: the worker frees the job and the result
    std::atomic<bool> stop{false};  ///< abandoned, seen by the worker's preparation without the lock
    QEventLoop* waiter = nullptr;   ///< the wait's loop, woken when the run ends; null once the wait is over
    std::atomic<bool> exited{false};  ///< the worker has nothing left to do
};

/// The engine calls the worker makes, taken on the main thread when the run starts: tests and the binding may
/// change the entry table while an abandoned worker still runs.
struct EngineCalls {
    RunJobFunction run = nullptr;
    FreeHandleFunction free = nullptr;
};

void freeHandles(const EngineCalls& calls, std::int32_t result, std::int32_t job) noexcept {
    if (!calls.free) return;
    if (result >= 0) calls.free(result, 0);
    calls.free(job, 0);
}

/// The worker's whole life. Nothing escapes: the engine's exports throw nothing, and a failure of ours counts as
/// a failed run.
void work(const std::shared_ptr<SharedRun>& shared, EngineCalls calls, std::intptr_t owner, std::int32_t configuration,
          std::int32_t job, BackgroundCheckPrepare prepare) noexcept {
    std::int32_t result = -1;
    try {
        result = calls.run(owner, configuration, job, 0);
    } catch (...) {
        result = -1;
    }
    try {
        if (result >= 0 && prepare && !shared->stop.load()) prepare(result, shared->stop);
        prepare = nullptr;  // what it holds goes here, on the worker, when the wait no longer wants it
    } catch (...) {
        prepare = nullptr;  // a failed preparation leaves the reading to the main thread
    }
    bool abandoned = false;
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        abandoned = shared->abandoned;
        if (!abandoned) {
            shared->result = result;
            shared->finished = true;
            // Posting holds no wait for the main thread; the lock only keeps the loop alive meanwhile.
            if (shared->waiter) QMetaObject::invokeMethod(shared->waiter, "quit", Qt::QueuedConnection);
        }
    }
    if (abandoned) freeHandles(calls, result, job);
    shared->exited.store(true, std::memory_order_release);
}

/// The abandoned workers, joined at the program's end.
class AbandonedWorkers {
public:
    AbandonedWorkers() = default;
    ~AbandonedWorkers() { joinAll(); }
    AbandonedWorkers(const AbandonedWorkers&) = delete;
    AbandonedWorkers& operator=(const AbandonedWorkers&) = delete;

    /// Keeps a worker; those that have ended meanwhile are joined (at once: they have returned or are returning).
    void adopt(std::thread thread, std::shared_ptr<SharedRun> shared) {
        std::vector<Worker> ended;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            for (auto it = workers_.begin(); it != workers_.end();) {
                if (it->shared->exited.load(std::memory_order_acquire)) {
                    ended.push_back(std::move(*it));
                    it = workers_.erase(it);
                } else {
                    ++it;
                }
            }
            workers_.push_back({std::move(thread), std::move(shared)});
        }
        for (Worker& worker : ended) worker.thread.join();
    }

    void joinAll() {
        std::vector<Worker> all;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            all.swap(workers_);
        }
        for (Worker& worker : all)
            if (worker.thread.joinable()) worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<SharedRun> shared;
    };
    std::mutex lock_;
    std::vector<Worker> workers_;
};

AbandonedWorkers& abandonedWorkers() {
    static AbandonedWorkers workers;
    return workers;
}

std::atomic<BackgroundCheckClock> checkClock{nullptr};

std::uint64_t now() noexcept {
    const BackgroundCheckClock clock = checkClock.load();
    return clock ? clock() : getTickCount64();
}

/// The run being waited for (main thread only).
struct RunningCheck {
    QEventLoop* loop = nullptr;
    std::uint64_t start = 0;
    bool cancelled = false;
};
RunningCheck* runningCheck = nullptr;
/// Hand-overs of a finished run under way (main thread only).
int handOvers = 0;
/// The check being prepared (main thread only).
CheckPreparation* preparing = nullptr;

/// Ends a wait on every way out of it, an exception from the nested loop included: the worker either hands its
/// answer over (and is joined) or is abandoned with the job.
class RunWait {
public:
    RunWait(std::shared_ptr<SharedRun> shared, std::thread thread, EngineCalls calls, std::int32_t job)
        : shared_(std::move(shared)), thread_(std::move(thread)), calls_(calls), job_(job) {}
    ~RunWait() { finish(); }
    RunWait(const RunWait&) = delete;
    RunWait& operator=(const RunWait&) = delete;

    bool finishedAlready() {
        const std::lock_guard<std::mutex> guard(shared_->lock);
        return shared_->finished;
    }

    /// The run's answer; a cancelled run answers kBackgroundCheckCancelled, even when the engine was done.
    std::int32_t finish(bool cancelled = true) {
        if (!thread_.joinable()) return answer_;
        bool finished = false;
        std::int32_t result = -1;
        {
            const std::lock_guard<std::mutex> guard(shared_->lock);
            shared_->waiter = nullptr;
            finished = shared_->finished;
            result = shared_->result;
            if (!finished) {
                shared_->abandoned = true;
                shared_->stop.store(true);
            }
        }
        if (finished) {
            thread_.join();
            if (!cancelled) return answer_ = result;
            freeHandles(calls_, result, job_);
        } else {
            abandonedWorkers().adopt(std::move(thread_), shared_);
        }
        return answer_ = kBackgroundCheckCancelled;
    }

private:
    std::shared_ptr<SharedRun> shared_;
    std::thread thread_;
    EngineCalls calls_;
    std::int32_t job_;
    std::int32_t answer_ = kBackgroundCheckCancelled;
};

}  // namespace

std::int32_t runCheckInBackground(std::intptr_t owner, std::int32_t configuration, std::int32_t job,
                                  BackgroundCheckPrepare prepare) {
    const EngineEntryPoints& engine = engineEntryPoints();
    if (runningCheck || handOvers > 0 || preparing || !engine.ZOLRunJob) return -1;
    const EngineCalls calls{engine.ZOLRunJob, engine.ZOLFreeHandle};
    auto shared = std::make_shared<SharedRun>();
    QEventLoop loop;
    shared->waiter = &loop;
    std::thread thread;
    try {
        thread = std::thread(work, shared, calls, owner, configuration, job, std::move(prepare));
    } catch (const std::system_error&) {
        throw Exception(u"runCheckInBackground(): the check's thread could not be made");
    }
    RunWait wait(std::move(shared), std::move(thread), calls, job);
    RunningCheck current{&loop, now(), false};
    runningCheck = &current;
    struct Clear {
        ~Clear() { runningCheck = nullptr; }
    } clear;
    {
        const NestedWaitGuard guard;
        // Ends with the worker's quit, a cancel, or the application's exit (which quits every loop: a cancel).
        if (!wait.finishedAlready()) loop.exec();
    }
    const bool cancelled = current.cancelled || !wait.finishedAlready();
    return wait.finish(cancelled);
}

bool backgroundCheckRunning() noexcept { return runningCheck != nullptr || handOvers > 0 || preparing != nullptr; }

CheckHandOver::CheckHandOver() noexcept { ++handOvers; }
CheckHandOver::~CheckHandOver() { --handOvers; }

CheckPreparation::CheckPreparation() noexcept {
    assert(!preparing && "one check prepared at a time");
    preparing = this;
}

CheckPreparation::~CheckPreparation() {
    if (preparing == this) preparing = nullptr;
}

void runOffMainThread(std::function<void()> work) {
    if (!work) return;
    auto shared = std::make_shared<SharedRun>();
    // Held by both until the thread has it: a thread that cannot be made leaves the work here.
    auto task = std::make_shared<std::function<void()>>(std::move(work));
    std::thread thread;
    try {
        thread = std::thread([shared, task]() mutable noexcept {
            (*task)();
            task.reset();  // what the work held goes on this thread too
            shared->exited.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        (*task)();  // no thread to be had: the work is done here
        return;
    }
    task.reset();
    abandonedWorkers().adopt(std::move(thread), std::move(shared));
}

void cancelBackgroundCheck() noexcept {
    if (preparing) preparing->cancelled_ = true;
    if (!runningCheck) return;
    runningCheck->cancelled = true;
    runningCheck->loop->quit();
}

std::uint64_t backgroundCheckElapsedMs() noexcept {
    if (!runningCheck) return 0;
    const std::uint64_t at = now();
    return at > runningCheck->start ? at - runningCheck->start : 0;
}

void setBackgroundCheckClock(BackgroundCheckClock clock) noexcept { checkClock.store(clock); }

void waitForAbandonedChecks() { abandonedWorkers().joinAll(); }
