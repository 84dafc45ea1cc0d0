// strstorewcarver.cpp - short strings carved out of shared blocks, for the many lines of a large text file.
//
// Each block starts with a header: the number of holds on it (one for each live string carved from it, one
// for the carver while it carves there) and the link of the pool's free list. The block is released by
// whoever drops the last hold, on whatever thread. Up to 64 released blocks keep their pages for reuse; the
// others give them back (MADV_DONTNEED) and cost no memory until written again.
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
// Addresses reserved for blocks: 65,536 blocks of 1 MiB, or as many as the process may reserve down to 1,024
// (a limit on its address space, a tool running it). Reserving them costs no memory; beyond them strings come
// from the heap.
constexpr std::size_t kMostRangeBytes = std::size_t{1} << 36;
constexpr std::size_t kLeastRangeBytes = std::size_t{1} << 30;

struct BlockHeader {
    std::atomic<std::uint32_t> holds;
    std::uint32_t warm;  // 1 on the free list while the block keeps its pages
    BlockHeader* nextFree;
};
// Strings follow the header and keep the alignment of a pointer.
constexpr std::size_t kHeaderBytes = (sizeof(BlockHeader) + alignof(StrStoreW) - 1) & ~(alignof(StrStoreW) - 1);

// Start and size of the reserved range, 0 until it is reserved; the size is stored before the start is
// published. Read without the lock by every delete of a string.
constinit std::atomic<std::uintptr_t> rangeStart{0};
constinit std::atomic<std::size_t> rangeBytes{0};

// The pool, changed only under its lock.
struct Pool {
    bool reserveTried = false;
    char* fresh = nullptr;  // the next block never used yet
    char* limit = nullptr;  // end of the range
    BlockHeader* freeList = nullptr;
    std::size_t warmBlocks = 0;  // blocks on the free list that keep their pages
};

// Released blocks that keep their pages, as the heap keeps freed memory: a file loaded again, or one loaded
// after another was closed, reuses them without a fresh page fault for every 4 KiB. Beyond them a released
// block gives its pages back at once.
constexpr std::size_t kMostWarmBlocks = 64;

// Gives a free block's pages back; its header then reads zero, so its link is written again.
void coolBlock(BlockHeader* header) noexcept {
    BlockHeader* const next = header->nextFree;
    madvise(header, kBlockBytes, MADV_DONTNEED);
    header->nextFree = next;
}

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
    for (std::size_t bytes = kMostRangeBytes; bytes >= kLeastRangeBytes; bytes /= 2) {
        void* reserved = mmap(nullptr, bytes + kBlockBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                              -1, 0);
        if (reserved == MAP_FAILED) continue;
        const auto start = (reinterpret_cast<std::uintptr_t>(reserved) + kBlockBytes - 1) & ~(kBlockBytes - 1);
        p.fresh = reinterpret_cast<char*>(start);
        p.limit = p.fresh + bytes;
#ifdef ZOL_SCAN_BLOCKS_FOR_LEAKS
        __lsan_register_root_region(p.fresh, bytes);  // only its readable pages are scanned
#endif
        rangeBytes.store(bytes, std::memory_order_relaxed);
        rangeStart.store(start, std::memory_order_release);
        return;
    }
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
        p.warmBlocks -= p.freeList->warm;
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
    header->warm = 0;
    header->nextFree = nullptr;
    return block;
}

// Drops one hold on the block; the last one puts it on the free list, warm or with its pages given back.
void dropHold(char* block) noexcept {
    auto* header = reinterpret_cast<BlockHeader*>(block);
    if (header->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const std::lock_guard<std::mutex> guard(poolLock());
    Pool& p = pool();
    header->nextFree = p.freeList;
    p.freeList = header;
    if (p.warmBlocks < kMostWarmBlocks) {
        header->warm = 1;
        ++p.warmBlocks;
    } else {
        coolBlock(header);
    }
    // The strings' memory may not be touched again until the block is taken anew.
    ASAN_POISON_MEMORY_REGION(block + kHeaderBytes, kBlockBytes - kHeaderBytes);
}

}  // namespace

StrStoreWCarver::~StrStoreWCarver() { letGoOfBlock(); }

void StrStoreWCarver::releaseSpareBlocks() noexcept {
    const std::lock_guard<std::mutex> guard(poolLock());
    Pool& p = pool();
    for (BlockHeader* header = p.freeList; header && p.warmBlocks > 0; header = header->nextFree) {
        if (!header->warm) continue;
        coolBlock(header);
        --p.warmBlocks;
    }
}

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
    return start != 0 && at >= start && at - start < rangeBytes.load(std::memory_order_relaxed);
}

bool StrStoreWCarver::releaseIfCarved(void* object) noexcept {
    if (!isCarved(object)) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    ASAN_POISON_MEMORY_REGION(object, sizeof(StrStoreW));
    dropHold(reinterpret_cast<char*>(at & ~(kBlockBytes - 1)));
    return true;
}
