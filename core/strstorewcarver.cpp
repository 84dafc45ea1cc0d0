// strstorewcarver.cpp - short strings carved out of shared blocks, for the many lines of a large text file.
//
// Each block starts with a header: the number of holds on it (one for each live string carved from it, one
// for the carver while it carves there). The block is released by whoever drops the last hold, on whatever
// thread, and listed in the pool; the lists lie outside the blocks, since writing to a block that gave its
// pages back takes a page (a huge one) again. Up to 32 released blocks keep their pages for reuse; the
// others give them back (MADV_DONTNEED) and cost no memory until written again.
//
// A block is one huge page of the system (2 MiB, aligned to it), so the range is advised to be backed by
// huge pages: filling the blocks of a large file then costs one page fault a block instead of one for every
// 4 KiB, and giving a block's pages back frees its huge page whole, so the block is one page again when reused.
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
// Addresses reserved for blocks: 32,768 blocks of 2 MiB, or as many as the process may reserve down to 512
// (a limit on its address space, a tool running it). Reserving them costs no memory; beyond them strings come
// from the heap.
constexpr std::size_t kMostRangeBytes = std::size_t{1} << 36;
constexpr std::size_t kLeastRangeBytes = std::size_t{1} << 30;

constexpr std::size_t kMostBlocks = kMostRangeBytes / kBlockBytes;

struct BlockHeader {
    std::atomic<std::uint32_t> holds;
};
// String objects follow the header and keep the alignment of a pointer; their sizes keep it too.
constexpr std::size_t kHeaderBytes = (sizeof(BlockHeader) + alignof(StrStoreW) - 1) & ~(alignof(StrStoreW) - 1);
static_assert(sizeof(StrStoreW) % alignof(StrStoreW) == 0);

// Start and size of the reserved range, 0 until it is reserved; the size is stored before the start is
// published. Read without the lock by every delete of a string.
constinit std::atomic<std::uintptr_t> rangeStart{0};
constinit std::atomic<std::size_t> rangeBytes{0};

// Released blocks that keep their pages, as the heap keeps freed memory: a file loaded again, or one loaded
// after another was closed, reuses them without a fresh page fault. Beyond them a released block gives its
// pages back at once.
constexpr std::size_t kMostWarmBlocks = 32;

// The pool, changed only under its lock. Released blocks are reused last released first, those that kept
// their pages before the others. The arrays cost memory only for the entries written.
struct Pool {
    bool reserveTried = false;
    char* start = nullptr;  // start of the range
    char* fresh = nullptr;  // the next block never used yet
    char* limit = nullptr;  // end of the range
    std::size_t warmCount = 0;
    std::size_t coolCount = 0;
    char* warm[kMostWarmBlocks];       // released blocks that keep their pages
    std::uint32_t cool[kMostBlocks];   // released blocks without pages, by index in the range
};

// Gives a released block's pages back and lists it as such.
void coolBlock(Pool& p, char* block) noexcept {
    madvise(block, kBlockBytes, MADV_DONTNEED);
    p.cool[p.coolCount++] = static_cast<std::uint32_t>((block - p.start) / kBlockBytes);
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
        p.start = reinterpret_cast<char*>(start);
        p.fresh = p.start;
        p.limit = p.fresh + bytes;
        // Only advice: without huge pages the blocks work the same, a fault every 4 KiB.
        madvise(p.fresh, bytes, MADV_HUGEPAGE);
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
    if (p.warmCount > 0) {
        block = p.warm[--p.warmCount];
        ASAN_UNPOISON_MEMORY_REGION(block, kBlockBytes);
    } else if (p.coolCount > 0) {
        block = p.start + std::size_t{p.cool[--p.coolCount]} * kBlockBytes;
        ASAN_UNPOISON_MEMORY_REGION(block, kBlockBytes);
    } else if (p.fresh && p.fresh != p.limit) {
        if (mprotect(p.fresh, kBlockBytes, PROT_READ | PROT_WRITE) != 0) return nullptr;
        block = p.fresh;
        p.fresh += kBlockBytes;
    } else {
        return nullptr;
    }
    auto* header = new (block) BlockHeader;
    header->holds.store(1, std::memory_order_relaxed);
    return block;
}

// Drops one hold on the block; the last one lists it as released, warm or with its pages given back.
void dropHold(char* block) noexcept {
    auto* header = reinterpret_cast<BlockHeader*>(block);
    if (header->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    kxMeterGive(kBlockBytes);
    const std::lock_guard<std::mutex> guard(poolLock());
    Pool& p = pool();
    if (p.warmCount < kMostWarmBlocks) {
        p.warm[p.warmCount++] = block;
    } else {
        coolBlock(p, block);
    }
    // The strings' memory may not be touched again until the block is taken anew.
    ASAN_POISON_MEMORY_REGION(block + kHeaderBytes, kBlockBytes - kHeaderBytes);
}

}  // namespace

StrStoreWCarver::~StrStoreWCarver() { letGoOfBlock(); }

void StrStoreWCarver::releaseSpareBlocks() noexcept {
    const std::lock_guard<std::mutex> guard(poolLock());
    Pool& p = pool();
    // In their order, so the last released is still reused first.
    for (std::size_t i = 0; i < p.warmCount; ++i) coolBlock(p, p.warm[i]);
    p.warmCount = 0;
}

void StrStoreWCarver::letGoOfBlock() noexcept {
    if (!block_) return;
    char* const block = block_;
    block_ = next_ = texts_ = nullptr;
    dropHold(block);
}

bool StrStoreWCarver::takeFreshBlock() noexcept {
    letGoOfBlock();
    // A block counts as the metered work's memory from the start; dropHold counts it back.
    if (!kxMeterTake(kBlockBytes)) return false;
    char* const block = takeBlock();
    if (!block) {
        kxMeterGive(kBlockBytes);
        return false;
    }
    block_ = block;
    next_ = block + kHeaderBytes;
    texts_ = block + kBlockBytes;
    return true;
}

StrStoreW* StrStoreWCarver::newWithInlineText(std::u16string_view text) {
    if (text.size() >= kMaxCarvedUnits) return StrStoreW::newWithInlineText(text);
    // Objects keep their alignment by their size and texts theirs by being whole units from the block's
    // end, so nothing pads them.
    const std::size_t textBytes = (text.size() + 1) * sizeof(char16_t);
    if (static_cast<std::size_t>(texts_ - next_) < sizeof(StrStoreW) + textBytes && !takeFreshBlock()) {
        return StrStoreW::newWithInlineText(text);
    }
    if (!kxCarveAllowed()) throw EOutOfMemoryError(u"StrStoreW::newWithInlineText()");
    reinterpret_cast<BlockHeader*>(block_)->holds.fetch_add(1, std::memory_order_relaxed);
    texts_ -= textBytes;
    StrStoreW* const s = StrStoreW::placeWithTextAt(next_, reinterpret_cast<char16_t*>(texts_), text);
    next_ += sizeof(StrStoreW);
    return s;
}

bool StrStoreWCarver::isCarved(const void* address) noexcept {
    const std::uintptr_t start = rangeStart.load(std::memory_order_acquire);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return start != 0 && at >= start && at - start < rangeBytes.load(std::memory_order_relaxed);
}

bool StrStoreWCarver::releaseIfCarved(void* object) noexcept {
    if (!isCarved(object)) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    ASAN_POISON_MEMORY_REGION(object, sizeof(StrStoreW));
    dropHold(reinterpret_cast<char*>(at & ~(kBlockBytes - 1)));
    return true;
}
