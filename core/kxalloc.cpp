// kxalloc.cpp - allocation seam with per-thread failure injection.
#include "core/kxalloc.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {
thread_local std::uint32_t failCountdown = 0;
thread_local std::uint64_t allocations = 0;

bool injectFailure() noexcept {
    ++allocations;
    if (failCountdown == 0) return false;
    return --failCountdown == 0;
}
}  // namespace

void* kxMalloc(std::size_t bytes) noexcept {
    if (injectFailure()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* kxRealloc(void* block, std::size_t bytes) noexcept {
    if (injectFailure()) return nullptr;
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void kxFree(void* block) noexcept { std::free(block); }

void* kxNewBlock(std::size_t bytes) noexcept {
    if (injectFailure()) return nullptr;
    return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
}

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

bool kxCarveAllowed() noexcept { return !injectFailure(); }

void kxFailAllocationAfter(std::uint32_t n) noexcept { failCountdown = n; }

std::uint64_t kxAllocationCount() noexcept { return allocations; }
