// backgroundcheck.cpp - one check's engine run on a worker thread while the main thread's events go on.
//
// The run's state is shared by the two threads and lives as long as either holds it. The worker, once the engine
// answers, either hands the result over (and wakes the wait through a queued quit of its event loop) or, when the
// wait was given up meanwhile, frees the job and the result itself. The wait clears the loop's pointer under the
// same lock before the loop goes, so the worker never posts to a destroyed loop. Abandoned workers are kept and
// joined at the program's end: none may still be inside the engine while the process tears it down.
#include "document/backgroundcheck.h"

#include "core/exception.h"
#include "core/kxalloc.h"
#include "platform/base/tickcount.h"
#include "platform/ui/eventwaits.h"
#include "program/enginebinding.h"

#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using RunJobFunction = decltype(EngineEntryPoints::ZOLRunJob);
using FreeHandleFunction = decltype(EngineEntryPoints::ZOLFreeHandle);

/// Blocks from the allocation seam (kxNewBlock) for the standard library's containers and shared states: the
/// failure plan of the tests reaches them. std::bad_alloc when the seam refuses.
template <class T>
struct SeamAllocator {
    using value_type = T;
    SeamAllocator() = default;
    template <class U>
    SeamAllocator(const SeamAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        void* block = kxNewBlock(count * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }
    template <class U>
    bool operator==(const SeamAllocator<U>&) const noexcept {
        return true;
    }
};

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

/// The abandoned workers, joined at the program's end. A worker's place is reserved before its thread is made
/// (reserve), so that keeping it (adopt) allocates nothing and cannot fail once the thread runs: a joinable thread
/// that is dropped ends the program.
class AbandonedWorkers {
public:
    AbandonedWorkers() = default;
    ~AbandonedWorkers() { joinAll(); }
    AbandonedWorkers(const AbandonedWorkers&) = delete;
    AbandonedWorkers& operator=(const AbandonedWorkers&) = delete;

    /// Makes room for one more worker ahead of its thread; false when there is no memory for it. Each true is
    /// followed by one adopt or one unreserve.
    bool reserve() noexcept {
        const std::lock_guard<std::mutex> guard(lock_);
        const std::size_t wanted = workers_.size() + reserved_ + 1;
        if (wanted > workers_.capacity()) {
            try {
                workers_.reserve(std::max<std::size_t>(wanted, 2 * workers_.capacity()));
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        ++reserved_;
        return true;
    }
    /// Gives a reserved place back unused (the thread could not be made).
    void unreserve() noexcept {
        const std::lock_guard<std::mutex> guard(lock_);
        assert(reserved_ > 0 && "a place was reserved");
        --reserved_;
    }

    /// Keeps a worker in a reserved place; those that have ended meanwhile are joined (at once: they have
    /// returned or are returning) and give their places up.
    void adopt(std::thread thread, std::shared_ptr<SharedRun> shared) noexcept {
        const std::lock_guard<std::mutex> guard(lock_);
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.shared->exited.load(std::memory_order_acquire)) return false;
            worker.thread.join();
            return true;
        });
        assert(reserved_ > 0 && workers_.size() < workers_.capacity() && "a place was reserved");
        --reserved_;
        workers_.push_back({std::move(thread), std::move(shared)});
    }

    /// Joins every worker kept, one at a time outside the lock; the vector keeps its room for the places reserved.
    void joinAll() {
        for (;;) {
            Worker worker;
            {
                const std::lock_guard<std::mutex> guard(lock_);
                if (workers_.empty()) return;
                worker = std::move(workers_.back());
                workers_.pop_back();
            }
            if (worker.thread.joinable()) worker.thread.join();
        }
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<SharedRun> shared;
    };
    std::mutex lock_;
    std::vector<Worker> workers_;
    std::size_t reserved_ = 0;  ///< places kept free in workers_ for threads being made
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

/// The failure the next check's thread meets instead of being made (main thread only); null: none.
std::exception_ptr& checkThreadFailure() {
    static std::exception_ptr failure;
    return failure;
}

/// Whether a thread could not be made for want of memory: no memory for its state, or the system's EAGAIN (its
/// limits on memory, address space or threads) or ENOMEM.
bool lacksMemory(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return true;
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    return system && (system->code() == std::errc::resource_unavailable_try_again ||
                      system->code() == std::errc::not_enough_memory);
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
            abandonedWorkers().unreserve();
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
    // The place an abandoned run is kept in, had before the thread: a wait given up cannot fail to keep it.
    if (!abandonedWorkers().reserve())
        throw EOutOfMemoryError(u"runCheckInBackground(): no room to keep the check's thread");
    std::thread thread;
    try {
        if (std::exception_ptr failure = std::exchange(checkThreadFailure(), nullptr)) std::rethrow_exception(failure);
        thread = std::thread(work, shared, calls, owner, configuration, job, std::move(prepare));
    } catch (const std::exception& error) {
        abandonedWorkers().unreserve();
        if (lacksMemory(error))
            throw EOutOfMemoryError(u"runCheckInBackground(): the check's thread could not be made for want of memory");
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

namespace {

/// Starts work on a thread of its own, then (when given) after it there; false, with work left to the caller
/// untouched, when that cannot be done.
bool handOff(std::function<void()>& work, void (*then)() noexcept = nullptr) noexcept {
    if (!work) return true;
    // The hand-off's state comes through the allocation seam, so a test can make it fail. Until the thread has
    // the work, a failure gives it back to the caller untouched.
    std::shared_ptr<SharedRun> shared;
    std::shared_ptr<std::function<void()>> task;
    try {
        shared = std::allocate_shared<SharedRun>(SeamAllocator<SharedRun>());
        task = std::allocate_shared<std::function<void()>>(SeamAllocator<std::function<void()>>(), std::move(work));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!abandonedWorkers().reserve()) {
        work = std::move(*task);
        return false;
    }
    std::thread thread;
    try {
        thread = std::thread([shared, task, then]() mutable noexcept {
            (*task)();
            task.reset();  // what the work held goes on this thread too
            if (then) then();
            shared->exited.store(true, std::memory_order_release);
        });
    } catch (const std::exception&) {  // no thread (std::system_error), or no memory for its state
        abandonedWorkers().unreserve();
        work = std::move(*task);
        return false;
    }
    task.reset();
    abandonedWorkers().adopt(std::move(thread), std::move(shared));
    return true;
}

}  // namespace

void runOffMainThread(std::function<void()> work, void (*thenOffMainThread)() noexcept) noexcept {
    if (!handOff(work, thenOffMainThread)) work();  // no thread to be had: the work is done here, without the rest
}

bool startOffMainThread(void (*work)() noexcept) noexcept {
    if (!work) return true;
    // A function pointer is kept in the function object itself: making it allocates nothing.
    std::function<void()> call = work;
    return handOff(call);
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

void failNextCheckThreadForTests(std::exception_ptr failure) noexcept { checkThreadFailure() = std::move(failure); }

void waitForAbandonedChecks() { abandonedWorkers().joinAll(); }
