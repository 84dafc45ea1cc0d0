// kxalloc.h - the one allocation seam of the system's own containers.
//
// StrStoreW, PointerArrayManagerT and IntStoreW get their blocks here, so a test can make a chosen allocation
// fail and check the out-of-memory paths. The failure plan is per thread, so tests on other threads are not hit.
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
