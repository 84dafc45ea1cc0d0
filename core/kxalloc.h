// kxalloc.h - the one allocation seam of the system's own containers.
//
// StrStoreW, PointerArrayManagerT and IntStoreW get their blocks here, so a test can make a chosen allocation
// fail and check the out-of-memory paths. The failure plan is per thread, so tests on other threads are not hit.
//
// The seam also meters work on a thread: while a KxMeter is installed there, the memory the seam hands out
// and takes back on that thread is counted against the meter's limit, and the meter asks now and then
// whether the work is to stop. Work that must not grow without bound or run on after a stop request (a
// script run) installs one, so that even a single long operation deep inside core ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

/// malloc/realloc/free through the seam. They return null on failure (real or injected) and never throw.
void* kxMalloc(std::size_t bytes) noexcept;
void* kxRealloc(void* block, std::size_t bytes) noexcept;
void kxFree(void* block) noexcept;
/// ::operator new(bytes, std::nothrow) through the seam, for a block freed with ::operator delete (an object
/// that holds more than its type, such as a string with its text behind it). Null on failure.
void* kxNewBlock(std::size_t bytes) noexcept;

/// Asks the system to back the whole 2 MiB stretches of bytes from block with huge pages, when there are
/// 32 MiB or more: a block that large is mapped for itself by the allocator, and its first writes then fault
/// once every 2 MiB instead of every 4 KiB. Only advice; smaller blocks are left alone.
void kxAdviseHugePages(void* block, std::size_t bytes) noexcept;

/// Counts a piece carved out of a block already held (a string of StrStoreWCarver) as one allocation of the
/// seam: false when the failure plan refuses it, so the callers' out-of-memory paths stay testable.
bool kxCarveAllowed() noexcept;

/// Frees a block from kxMalloc or kxRealloc (null: nothing); the deleter of KxBlock.
struct KxFreeDeleter {
    void operator()(void* block) const noexcept { kxFree(block); }
};

/// The one owner of a block from kxMalloc holding elements of T: kxFree on every return and throw, unless
/// release() hands the block over (to a string's buffer, or to a caller who frees it with kxFree). A
/// std::unique_ptr, so get(), reset(), release(), indexing and the test for null work as usual.
template <class T>
using KxBlock = std::unique_ptr<T[], KxFreeDeleter>;

/// The memory budget and the stop request of one piece of work on one thread (a script run), kept by the seam
/// while the meter is installed on that thread (KxMeterScope).
///
/// The seam's allocations there (kxMalloc, kxRealloc, kxNewBlock, kxNewObject, the blocks of the carvers)
/// count their usable size into added() and its frees count theirs back, so added() is what the work holds
/// beyond what there was when counting started (less when it freed older memory). An allocation that would
/// take added() beyond the limit fails as a real failure does (null; std::bad_alloc from kxNewObject) and the
/// meter records kOverLimit; smaller ones that fit are still granted. Every kPollEvery allocations, and at
/// every allocation of kPollBytes or more, the meter asks its stop function; once that answers true every
/// allocation fails and the meter records kStopped. Either way the owner tells the meter's refusal from a real
/// lack of memory by refusal(), and acknowledges it to wind the work down: from then on until restart() the
/// meter refuses nothing and asks nothing, but still counts. The failure plan of the tests comes first and is
/// not changed by a meter.
class KxMeter {
public:
    enum class Refusal : std::uint8_t { kNone, kOverLimit, kStopped };
    /// Answers true when the work is to stop; context is what setStopFunction was given.
    using StopFunction = bool (*)(void* context);
    static constexpr std::uint32_t kPollEvery = 1024;
    static constexpr std::size_t kPollBytes = std::size_t{1} << 20;

    /// Counting from zero under limit bytes; no stop function.
    explicit KxMeter(std::int64_t limit) noexcept : limit_(limit) {}
    KxMeter(const KxMeter&) = delete;
    KxMeter& operator=(const KxMeter&) = delete;

    std::int64_t limit() const noexcept { return limit_; }
    void setLimit(std::int64_t bytes) noexcept { limit_ = bytes; }
    /// f (null: none) is asked with context whether to stop.
    void setStopFunction(StopFunction f, void* context) noexcept {
        stop_ = f;
        context_ = context;
    }
    /// Net bytes counted since the last restart.
    std::int64_t added() const noexcept { return added_; }
    /// Why the meter refused last since the last restart (a stop wins over the limit); kNone when it has not.
    Refusal refusal() const noexcept { return refusal_; }
    bool acknowledged() const noexcept { return acknowledged_; }
    /// Counting starts again from zero; the refusal and its acknowledgement are forgotten.
    void restart() noexcept;
    /// The owner has seen the refusal: until restart() nothing is refused and nothing asked.
    void acknowledge() noexcept { acknowledged_ = true; }

    /// For the seam: whether bytes more may be had now (asking the stop function when it is time). A refusal is
    /// recorded; nothing is counted.
    bool admit(std::size_t bytes) noexcept;
    /// For the seam: counts bytes taken (positive) or given back (negative).
    void count(std::int64_t bytes) noexcept { added_ += bytes; }

private:
    std::int64_t limit_;
    std::int64_t added_ = 0;
    StopFunction stop_ = nullptr;
    void* context_ = nullptr;
    std::uint32_t untilPoll_ = kPollEvery;
    Refusal refusal_ = Refusal::kNone;
    bool acknowledged_ = false;
    bool asking_ = false;   // the stop function runs: allocations it makes do not ask again
};

/// Installs a meter on this thread for the scope's life; the meter installed before (or none) is back at its
/// end. Scopes nest.
class KxMeterScope {
public:
    explicit KxMeterScope(KxMeter& meter) noexcept;
    ~KxMeterScope();
    KxMeterScope(const KxMeterScope&) = delete;
    KxMeterScope& operator=(const KxMeterScope&) = delete;

private:
    KxMeter* previous_;
};

/// The meter installed on this thread, or null.
KxMeter* kxCurrentMeter() noexcept;

/// ::operator new(bytes) counted by the meter on this thread (the failure plan does not apply): the
/// class-specific operator new of the typed values and strings. Raises std::bad_alloc when memory or the meter
/// refuses. Free with kxDeleteObject.
void* kxNewObject(std::size_t bytes);
/// ::operator delete(block) counted back by the meter on this thread; also for blocks from kxNewBlock.
void kxDeleteObject(void* block) noexcept;

/// For work that grows memory the seam does not hand out (standard containers, a library's own heap): true
/// when the meter on this thread, if any, would grant bytes more now (asking its stop function when it is
/// time, and recording a refusal as an allocation does). Counts nothing; true without a meter.
bool kxMeterAllows(std::size_t bytes) noexcept;
/// For pools that keep blocks of their own: a block of bytes is taken from the pool (false, nothing counted,
/// when the meter refuses it) or given back to it, counted by the meter on this thread.
bool kxMeterTake(std::size_t bytes) noexcept;
void kxMeterGive(std::size_t bytes) noexcept;
/// As kxMeterTake / kxMeterGive for a block from kxMalloc kept in a pool instead of being freed, by its
/// usable size.
bool kxMeterTakeBlock(void* block) noexcept;
void kxMeterGiveBlock(void* block) noexcept;

/// Test seam: the n-th allocation from now on this thread fails (1 = the next one); 0 switches failure off.
void kxFailAllocationAfter(std::uint32_t n) noexcept;
/// Number of allocations and reallocations made through the seam on this thread (a benchmark counter).
std::uint64_t kxAllocationCount() noexcept;

/// Scope guard for tests: the n-th allocation inside the scope fails; leaving the scope switches failure off.
class KXAllocFailure {
public:
    explicit KXAllocFailure(std::uint32_t n) noexcept { kxFailAllocationAfter(n); }
    ~KXAllocFailure() { kxFailAllocationAfter(0); }
    KXAllocFailure(const KXAllocFailure&) = delete;
    KXAllocFailure& operator=(const KXAllocFailure&) = delete;
};
