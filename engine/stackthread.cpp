// stackthread.cpp - a joined POSIX thread with its stack size set; std::thread has no way to set one.
#include "engine/stackthread.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>

#include <pthread.h>
#include <unistd.h>

namespace engine {
namespace {

std::atomic<bool> refusedForTests{false};

/// What the thread gets: the work, and the exception it ended with.
struct Call {
    const std::function<void()>* work = nullptr;
    std::exception_ptr failure;
};

void* runCall(void* argument) {
    auto* call = static_cast<Call*>(argument);
    // Nothing may escape a thread's entry: it would end the program.
    try {
        (*call->work)();
    } catch (...) {
        call->failure = std::current_exception();
    }
    return nullptr;
}

/// Thread attributes, destroyed on every return.
class ThreadAttributes {
public:
    ThreadAttributes() : valid_(pthread_attr_init(&attributes_) == 0) {}
    ~ThreadAttributes() {
        if (valid_) pthread_attr_destroy(&attributes_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    /// Sets the stack size; false when the attributes or the size are refused.
    bool setStackSize(std::size_t bytes) { return valid_ && pthread_attr_setstacksize(&attributes_, bytes) == 0; }
    const pthread_attr_t* get() const { return &attributes_; }

private:
    pthread_attr_t attributes_{};
    bool valid_;
};

std::size_t roundedStackSize(std::size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pageBytes = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const long least = sysconf(_SC_THREAD_STACK_MIN);
    bytes = std::max(bytes, least > 0 ? static_cast<std::size_t>(least) : std::size_t{16384});
    if (bytes > std::numeric_limits<std::size_t>::max() - pageBytes) return 0;  // refused by the attributes
    return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

}  // namespace

bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) {
    if (refusedForTests.load()) return false;
    ThreadAttributes attributes;
    if (!attributes.setStackSize(roundedStackSize(stackBytes))) return false;
    Call call;
    call.work = &work;
    pthread_t thread;
    if (pthread_create(&thread, attributes.get(), runCall, &call) != 0) return false;
    // A joinable thread that was started can always be joined; its end is what makes its writes ours.
    pthread_join(thread, nullptr);
    if (call.failure) std::rethrow_exception(call.failure);
    return true;
}

void refuseStackThreadsForTests(bool refuse) noexcept { refusedForTests.store(refuse); }

}  // namespace engine
