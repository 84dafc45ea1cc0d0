// kxalloc.cpp - allocation seam with per-thread failure injection and metering.
//
// A meter counts blocks by their usable size, which the allocator reports for a block whatever the thread or
// the moment: a block freed is counted back exactly as it was counted when it was handed out, and one handed
// out before the meter was installed counts back as memory the work gave up.
#include "core/kxalloc.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>
#include <sys/mman.h>

namespace {
// The seam's state of one thread, in one object: the library is position-independent, so each thread-local
// variable costs a look-up of its address, and an allocation then looks up this one once.
struct SeamState {
    std::uint32_t failCountdown = 0;
    std::uint64_t allocations = 0;
    KxMeter* meter = nullptr;
};
thread_local SeamState seam;

bool injectFailure(SeamState& s) noexcept {
    ++s.allocations;
    if (s.failCountdown == 0) return false;
    return --s.failCountdown == 0;
}

std::int64_t usableBytes(void* block) noexcept {
    return block ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
}

// A fresh block for the meter m (may be null): granted, allocated by allocate and counted.
template <class Allocate>
void* meteredBlock(KxMeter* m, std::size_t bytes, Allocate&& allocate) noexcept {
    if (m && !m->admit(bytes)) return nullptr;
    void* block = allocate();
    if (m) m->count(usableBytes(block));
    return block;
}
}  // namespace

void KxMeter::restart() noexcept {
    added_ = 0;
    untilPoll_ = kPollEvery;
    refusal_ = Refusal::kNone;
    acknowledged_ = false;
}

bool KxMeter::admit(std::size_t bytes) noexcept {
    if (acknowledged_) return true;
    if (refusal_ == Refusal::kStopped) return false;
    const bool due = --untilPoll_ == 0 || bytes >= kPollBytes;
    if (untilPoll_ == 0) untilPoll_ = kPollEvery;
    if (due && stop_ && !asking_) {
        asking_ = true;
        const bool stop = stop_(context_);
        asking_ = false;
        if (stop) {
            refusal_ = Refusal::kStopped;
            return false;
        }
    }
    if (added_ > limit_ || bytes > static_cast<std::uint64_t>(limit_ - added_)) {
        refusal_ = Refusal::kOverLimit;
        return false;
    }
    return true;
}

KxMeterScope::KxMeterScope(KxMeter& installed) noexcept : previous_(seam.meter) { seam.meter = &installed; }

KxMeterScope::~KxMeterScope() { seam.meter = previous_; }

KxMeter* kxCurrentMeter() noexcept { return seam.meter; }

void* kxMalloc(std::size_t bytes) noexcept {
    SeamState& s = seam;
    if (injectFailure(s)) return nullptr;
    return meteredBlock(s.meter, bytes, [&] { return std::malloc(bytes == 0 ? 1 : bytes); });
}

void* kxRealloc(void* block, std::size_t bytes) noexcept {
    SeamState& s = seam;
    if (injectFailure(s)) return nullptr;
    KxMeter* const m = s.meter;
    if (!m) return std::realloc(block, bytes == 0 ? 1 : bytes);
    const std::int64_t before = usableBytes(block);
    const std::size_t more = bytes > static_cast<std::size_t>(before) ? bytes - static_cast<std::size_t>(before) : 0;
    if (!m->admit(more)) return nullptr;
    void* const moved = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (moved) m->count(usableBytes(moved) - before);
    return moved;
}

void kxFree(void* block) noexcept {
    if (KxMeter* const m = seam.meter) m->count(-usableBytes(block));
    std::free(block);
}

void* kxNewBlock(std::size_t bytes) noexcept {
    SeamState& s = seam;
    if (injectFailure(s)) return nullptr;
    return meteredBlock(s.meter, bytes, [&] { return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow); });
}

void* kxNewObject(std::size_t bytes) {
    KxMeter* const m = seam.meter;
    if (!m) return ::operator new(bytes);
    void* block = meteredBlock(m, bytes, [&] { return ::operator new(bytes, std::nothrow); });
    if (!block) throw std::bad_alloc();
    return block;
}

void kxDeleteObject(void* block) noexcept {
    if (KxMeter* const m = seam.meter) m->count(-usableBytes(block));
    ::operator delete(block);
}

bool kxMeterAllows(std::size_t bytes) noexcept {
    KxMeter* const m = seam.meter;
    return !m || m->admit(bytes);
}

bool kxMeterTake(std::size_t bytes) noexcept {
    KxMeter* const m = seam.meter;
    if (!m) return true;
    if (!m->admit(bytes)) return false;
    m->count(static_cast<std::int64_t>(bytes));
    return true;
}

void kxMeterGive(std::size_t bytes) noexcept {
    if (KxMeter* const m = seam.meter) m->count(-static_cast<std::int64_t>(bytes));
}

bool kxMeterTakeBlock(void* block) noexcept { return kxMeterTake(static_cast<std::size_t>(usableBytes(block))); }

void kxMeterGiveBlock(void* block) noexcept { kxMeterGive(static_cast<std::size_t>(usableBytes(block))); }

void kxAdviseHugePages(void* block, std::size_t bytes) noexcept {
    // The allocator's largest threshold for mapping a block on its own; below it a block may lie in the heap,
    // whose neighbours the advice must not change.
    constexpr std::size_t kLeastBytes = std::size_t{32} << 20;
    constexpr std::uintptr_t kHugeBytes = std::uintptr_t{2} << 20;
    if (!block || bytes < kLeastBytes) return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (at + kHugeBytes - 1) & ~(kHugeBytes - 1);
    const std::uintptr_t end = (at + bytes) & ~(kHugeBytes - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

bool kxCarveAllowed() noexcept {
    SeamState& s = seam;
    return !injectFailure(s) && (!s.meter || s.meter->admit(0));
}

void kxFailAllocationAfter(std::uint32_t n) noexcept { seam.failCountdown = n; }

std::uint64_t kxAllocationCount() noexcept { return seam.allocations; }
