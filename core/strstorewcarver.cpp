// strstorewcarver.cpp - short strings carved out of shared blocks, for the many lines of a large text file.
//
// Each block starts with a header: the number of holds on it (one for each live string carved from it, one
// for the carver while it carves there) and the link of the pool's free list. The block is released by
// whoever drops the last hold, on whatever thread. Released blocks give their pages back (MADV_DONTNEED),
// so a reused block starts zeroed and costs no memory until written again.
#include "core/strstorewcarver.h"

#include "core/kxalloc.h"
#include "core/strstorew.h"

#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>

// Under AddressSanitizer the leak checker must look into the blocks: a string whose text moved to a heap block
// is the only holder of that block's address.
#if defined(__SANITIZE_ADDRESS__)
#define ZOL_SCAN_BLOCKS_FOR_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOL_SCAN_BLOCKS_FOR_LEAKS 1
#endif
#endif

namespace {

constexpr std::size_t kBlockBytes = StrStoreWCarver::kBlockBytes;
// Addresses reserved for blocks: 65,536 blocks of 1 MiB. Reserving them costs no memory; beyond them strings
// come from the heap.
constexpr std::size_t kRangeBytes = std::size_t{1} << 36;

struct BlockHeader {
    std::atomic<std::uint32_t> holds;
    BlockHeader* nextFree;
};
// Strings follow the header and keep the alignment of a pointer.
constexpr std::size_t kHeaderBytes = (sizeof(BlockHeader) + alignof(StrStoreW) - 1) & ~(alignof(StrStoreW) - 1);

// Start of the reserved range, 0 until it is reserved. Read without the lock by every delete of a string.
constinit std::atomic<std::uintptr_t> rangeStart{0};

// The pool, changed only under its lock.
struct Pool {
    bool reserveTried = false;
    char* fresh = nullptr;  // the next block never used yet
    char* limit = nullptr;  // end of the range
    BlockHeader* freeList = nullptr;
};

std::mutex& poolLock() {
    static std::mutex lock;
    return lock;
}

Pool& pool() {
    static Pool instance;
    return instance;
}

// Reserves the range, aligned to a block so that a string's block is found by rounding its address down.
void reserveRange(Pool& p) noexcept {
    p.reserveTried = true;
    void* reserved = mmap(nullptr, kRangeBytes + kBlockBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                          -1, 0);
    if (reserved == MAP_FAILED) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(reserved) + kBlockBytes - 1) & ~(kBlockBytes - 1);
    p.fresh = reinterpret_cast<char*>(start);
    p.limit = p.fresh + kRangeBytes;
#ifdef ZOL_SCAN_BLOCKS_FOR_LEAKS
    __lsan_register_root_region(p.fresh, kRangeBytes);  // only its readable pages are scanned
#endif
    rangeStart.store(start, std::memory_order_release);
}

// A block with one hold (the carver's), or null when none can be had.
char* takeBlock() noexcept {
    const std::lock_guard<std::mutex> guard(poolLock());
    Pool& p = pool();
    if (!p.reserveTried) reserveRange(p);
    char* block = nullptr;
    if (p.freeList) {
        block = reinterpret_cast<char*>(p.freeList);
        ASAN_UNPOISON_MEMORY_REGION(block, kBlockBytes);
        p.freeList = p.freeList->nextFree;
    } else if (p.fresh && p.fresh != p.limit) {
        if (mprotect(p.fresh, kBlockBytes, PROT_READ | PROT_WRITE) != 0) return nullptr;
        block = p.fresh;
        p.fresh += kBlockBytes;
    } else {
        return nullptr;
    }
    auto* header = new (block) BlockHeader;
    header->holds.store(1, std::memory_order_relaxed);
    header->nextFree = nullptr;
    return block;
}

// Drops one hold on the block; the last one gives its pages back and puts it on the free list.
void dropHold(char* block) noexcept {
    auto* header = reinterpret_cast<BlockHeader*>(block);
    if (header->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    madvise(block, kBlockBytes, MADV_DONTNEED);
    const std::lock_guard<std::mutex> guard(poolLock());
    Pool& p = pool();
    header->nextFree = p.freeList;
    p.freeList = header;
    // The strings' memory may not be touched again until the block is taken anew.
    ASAN_POISON_MEMORY_REGION(block + kHeaderBytes, kBlockBytes - kHeaderBytes);
}

}  // namespace

StrStoreWCarver::~StrStoreWCarver() { letGoOfBlock(); }

void StrStoreWCarver::letGoOfBlock() noexcept {
    if (!block_) return;
    char* const block = block_;
    block_ = next_ = end_ = nullptr;
    dropHold(block);
}

bool StrStoreWCarver::takeFreshBlock() noexcept {
    letGoOfBlock();
    char* const block = takeBlock();
    if (!block) return false;
    block_ = block;
    next_ = block + kHeaderBytes;
    end_ = block + kBlockBytes;
    return true;
}

StrStoreW* StrStoreWCarver::newWithInlineText(std::u16string_view text) {
    if (text.size() >= kMaxCarvedUnits) return StrStoreW::newWithInlineText(text);
    const std::size_t bytes =
        (sizeof(StrStoreW) + (text.size() + 1) * sizeof(char16_t) + alignof(StrStoreW) - 1) & ~(alignof(StrStoreW) - 1);
    if (static_cast<std::size_t>(end_ - next_) < bytes && !takeFreshBlock()) {
        return StrStoreW::newWithInlineText(text);
    }
    if (!kxCarveAllowed()) throw EOutOfMemoryError(u"StrStoreW::newWithInlineText()");
    reinterpret_cast<BlockHeader*>(block_)->holds.fetch_add(1, std::memory_order_relaxed);
    StrStoreW* const s = StrStoreW::placeWithInlineText(next_, text);
    next_ += bytes;
    return s;
}

bool StrStoreWCarver::isCarved(const void* object) noexcept {
    const std::uintptr_t start = rangeStart.load(std::memory_order_acquire);
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    return start != 0 && at >= start && at - start < kRangeBytes;
}

bool StrStoreWCarver::releaseIfCarved(void* object) noexcept {
    if (!isCarved(object)) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    ASAN_POISON_MEMORY_REGION(object, sizeof(StrStoreW));
    dropHold(reinterpret_cast<char*>(at & ~(kBlockBytes - 1)));
    return true;
}
