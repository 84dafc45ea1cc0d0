// batchwizardjobclass_work.cpp - the job's side of the engine work thread: the ready queue with its
// back-pressure rule, the work thread's pause, the memory test and the real clock of the job's waits.
//
// queueLock guards readyQueue, queuedBytes and the queued bit of the targets in it, and it is never held while
// another lock is taken: lines are written after leaving it. readyCount changes inside the lock and is read
// without it by the back-pressure rule.
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobclock.h"
#include "batch/batchjobhost.h"
#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "platform/base/tickcount.h"
#include "platform/net/httpclient.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <typeinfo>

// ---- the real clock ----

void BatchJobClock::sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint64_t BatchJobClock::ticks() { return getTickCount64(); }

void BatchJobClock::pump(std::uint32_t ms) { pumpHttpClients(static_cast<int>(ms)); }

bool BatchJobClock::waitFor(BatchJobSignal&, std::uint32_t ms, const std::function<bool()>& done) {
    if (done()) return true;
    sleep(ms);
    return done();
}

BatchJobClock& BatchJobClock::system() {
    class SystemClock final : public BatchJobClock {
    public:
        bool waitFor(BatchJobSignal& signal, std::uint32_t ms, const std::function<bool()>& done) override {
            return signal.waitFor(ms, done);
        }
    };
    static SystemClock clock;
    return clock;
}

namespace {

/// Size of the downloaded content of target (0 without request or stream).
std::uint64_t contentSize(const BatchWizTargetClass& target) {
    if (!target.request || !target.request->receiveStream) return 0;
    return target.request->receiveStream->size();
}

}  // namespace

bool BatchWizardJobClass::isCheckingTool() const noexcept {
    return jobType == kToolValidate || jobType == kToolLinkCheck || jobType == kToolSpellCheck;
}

bool BatchWizardJobClass::workEnded() const noexcept {
    return abortRequested() || (jobFlags.load() & kJobStopRequested) || workThread.load() == nullptr;
}

void BatchWizardJobClass::dispatchThreadMessages() {
    if (httpInFlight.load() > 0) clock->pump(0);
}

// ---- the ready queue ----

void BatchWizardJobClass::addToReadyQueue(BatchWizTargetClass* target, bool checkFull) {
    if (!target) return;
    {
        std::lock_guard lock(queueLock);
        jobFlags.fetch_and(~kJobQueueEmpty);
        target->flags2 |= BatchWizTargetClass::kQueued;
        auto slot = std::find(readyQueue.begin(), readyQueue.end(), nullptr);
        if (slot != readyQueue.end()) {
            *slot = target;
        } else {
            readyQueue.push_back(target);
        }
        readyCount.fetch_add(1);
        queuedBytes.fetch_add(contentSize(*target));
    }
    signal->notify();  // a work thread waiting for a target
    if (checkFull) takeBreakIfQueueFull();
}

void BatchWizardJobClass::takeBreakIfQueueFull() {
    if (workEnded()) return;
    // Bodies still arriving are held in memory as much as those in the queue: both count.
    auto waitingBytes = [this] { return queuedBytes.load() + downloadBytesInFlight(); };
    if (const std::uint64_t bytes = waitingBytes(); bytes > kQueueByteLimit) {
        StrStoreW line(u"Taking a break because over 25,000,000 bytes (");
        line.append(decimalText(bytes).c_str());
        line.append(u") to work on in the job queue.");
        addProgressLine(2, line.c_str(), kLinePlain | kLineFlush);
        while (waitingBytes() > kQueueByteLimit && (readyCount.load() >= 1 || httpInFlight.load() > 0) &&
               !workEnded()) {
            clock->sleep(500);
            dispatchThreadMessages();
        }
    } else if (readyCount.load() > kQueueCountLimit) {
        StrStoreW line(u"Taking a break because over 300 jobs (");
        line.append(decimalText(readyCount.load()).c_str());
        line.append(u") to work on in the job queue.");
        addProgressLine(2, line.c_str(), kLinePlain | kLineFlush);
        const auto resumed = [this] { return readyCount.load() <= kQueueCountResume || workEnded(); };
        while (!resumed()) {
            clock->waitFor(*signal, 500, resumed);
            dispatchThreadMessages();
        }
    } else if (const std::int32_t waiting = readyCount.load(); waiting > 100) {
        // A pause for the work thread to catch up: over by the time it has taken the queue down to the mark.
        const std::int32_t mark = waiting > 200 ? 200 : 100;
        clock->waitFor(*signal, waiting > 200 ? 3000 : 1000,
                       [this, mark] { return readyCount.load() <= mark || workEnded(); });
    }
}

BatchWizTargetClass* BatchWizardJobClass::takeReadyTarget() {
    auto paused = [this] { return (processingFlags->load() & kProcessingPause) != 0; };
    if (paused()) reportQueuePause();
    for (;;) {
        {
            std::lock_guard lock(queueLock);
            auto slot = std::find_if(readyQueue.begin(), readyQueue.end(), [](auto* t) { return t != nullptr; });
            if (slot != readyQueue.end()) {
                BatchWizTargetClass* target = *slot;
                *slot = nullptr;
                readyCount.fetch_sub(1);
                queuedBytes.fetch_sub(contentSize(*target));
                signal->notify();  // a control thread waiting for room in the queue
                return target;
            }
            jobFlags.fetch_or(kJobQueueEmpty);
        }
        signal->notify();  // a control thread waiting for the queue to run dry
        if (workEnded()) return nullptr;
        clock->waitFor(*signal, 250, [this, &paused] { return readyCount.load() > 0 || workEnded() || paused(); });
        if (paused()) reportQueuePause();
    }
}

void BatchWizardJobClass::reportQueuePause() {
    std::int32_t waiting = 0;
    std::uint64_t bytes = 0;
    {
        std::lock_guard lock(queueLock);
        for (const BatchWizTargetClass* target : readyQueue) waiting += target ? 1 : 0;
        bytes = queuedBytes.load();
        jobFlags.fetch_and(~kJobQueueEmpty);
        if (waiting != readyCount.load()) throw Exception(u"2011032401: readyforDLL_q_count mismatch");
    }
    const std::int32_t count = readyCount.load();
    workLine.setString(u"DLL work thread paused with ");
    workLine.append(decimalText(count).c_str());
    workLine.append(pluralString(u" job", count));
    workLine.append(u" (with ");
    workLine.append(decimalText(static_cast<std::uint32_t>(bytes)).c_str());
    workLine.append(u" bytes) waiting in the work queue.");
    addProgressLine(1, workLine.c_str(), kLinePlain | kLineFlush);
    jobFlags.fetch_or(kJobWorkParked);
    // A stop ends the pause too: the control thread that stops the run waits for this thread to end.
    while ((processingFlags->load() & kProcessingPause) && !(jobFlags.load() & kJobStopRequested)) clock->sleep(500);
    jobFlags.fetch_and(~kJobWorkParked);
}

// ---- memory ----

namespace {

/// The kernel's MemAvailable figure in bytes; the largest value when it cannot be read (no test then).
std::uint64_t readMemAvailable() {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return UINT64_MAX;
    char line[256];
    std::uint64_t available = UINT64_MAX;
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            available = static_cast<std::uint64_t>(kib) * 1024u;
            break;
        }
    }
    std::fclose(file);
    return available;
}

}  // namespace

std::uint64_t BatchWizardJobClass::systemMemoryAvailable() { return readMemAvailable(); }

bool BatchWizardJobClass::minimizeMemory() {
    // A small allocation always succeeds under overcommit, so the test asks the kernel how much memory is
    // still available, against a margin that grows with the block the test would have tried.
    std::uint64_t block = 276;
    if (isCheckingTool()) {
        std::uint32_t count = 0;
        {
            // The control thread inserts followed targets under followLock while the work thread tests here.
            std::lock_guard lock(followLock);
            count = tempTargets ? tempTargets->inarray : 0;
        }
        if (count >= 5000) {
            block = 1044;
        } else if (count >= 2000) {
            block = 532;
        }
    }
    const std::uint64_t margin = block * kMemoryMarginScale;
    auto testFails = [&] { return (memoryAvailable ? memoryAvailable() : readMemAvailable()) < margin; };
    if (!testFails()) return false;
    addProgressLine(1,
                    u"Memory is low. Attempting to minimize memory usage. Please make sure that the system's "
                    u"virtual memory and pagefile settings are appropriate.",
                    kLinePlain | kLineError);
    return testFails();
}

void BatchWizardJobClass::handleLowMemory() {
    if (!addingStopped.exchange(1)) {
        addProgressLine(1,
                        u"Memory is too low. Assuming that the maximum number of targets has been reached; no more "
                        u"targets will be processed. Please make sure that the system's virtual memory and pagefile "
                        u"settings are appropriate.",
                        kLinePlain | kLineError);
    }
    stopProcessing();
}

namespace {

/// "<class>: <message>" of the exception being handled: the system's class name, or the standard library's
/// type name.
StrStoreW caughtExceptionText() {
    try {
        throw;
    } catch (const Exception& e) {
        StrStoreW text;
        text.appendExceptionText(e);
        return text;
    } catch (const std::exception& e) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                    &std::free);
        StrStoreW text(utf8ToUtf16(status == 0 && name ? name.get() : typeid(e).name()).c_str());
        text.append(u": ");
        text.append(utf8ToUtf16(e.what()).c_str());
        return text;
    } catch (...) {
        return StrStoreW(u"unknown exception");
    }
}

bool caughtMemoryFailure() {
    try {
        throw;
    } catch (const EOutOfMemoryError&) {
        return true;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void BatchWizardJobClass::reportCaughtException(const char16_t* lowMemoryId, const char16_t* otherId) noexcept {
    try {
        const bool memory = caughtMemoryFailure();
        if (memory) handleLowMemory();
        StrStoreW line(memory ? lowMemoryId : otherId);
        line.append(caughtExceptionText());
        addProgressLine(1, line.c_str(), kLinePlain | kLineError | kLineFlush);
    } catch (...) {
        // Nothing more can be told: with no memory left even the line may fail. The run has been stopped when
        // memory ran out.
        jobFlags.fetch_or(kJobStopRequested);
    }
}

void BatchWizardJobClass::endWorkThread() noexcept {
    if (!workThread.load()) return;
    try {
        stopProcessing();
    } catch (...) {
        jobFlags.fetch_or(kJobStopRequested);
    }
    const auto ended = [this] { return workThread.load() == nullptr; };
    while (!ended()) {
        try {
            clock->waitFor(*signal, 500, ended);
        } catch (...) {
            std::this_thread::yield();
        }
    }
}
