// kxalloc.cpp - allocation seam with per-thread failure injection.
#include "core/kxalloc.h"

#include <cstdlib>
#include <new>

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

bool kxCarveAllowed() noexcept { return !injectFailure(); }

void kxFailAllocationAfter(std::uint32_t n) noexcept { failCountdown = n; }

std::uint64_t kxAllocationCount() noexcept { return allocations; }
