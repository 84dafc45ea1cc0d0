// documentarena.h - the allocator of one libtidy document: an arena freed as a whole when the check ends.
//
// libtidy allocates and frees a great many small blocks (nodes, attributes, short strings), and deep inline
// nesting makes it allocate and free them again for every level; the system allocator made such pages several
// times slower than they need be. Small blocks come from large chunks and go back to a free list of their size
// class, so a long parse reuses its memory; large blocks (the lexer's buffer, big texts) are the system
// allocator's, kept on a list. Everything still held when the arena goes is freed with it: libtidy 5.6 loses a few
// blocks on some malformed documents (an unterminated XML declaration, for one), and a long-running editor or
// batch would otherwise grow with every such check.
//
// One document, one thread: the arena has no lock.
#pragma once

#include <tidy/tidy.h>

#include <cstddef>
#include <vector>

namespace engine {

class DocumentArena : public TidyAllocator {
public:
    DocumentArena() noexcept;
    ~DocumentArena();
    DocumentArena(const DocumentArena&) = delete;
    DocumentArena& operator=(const DocumentArena&) = delete;

    /// A block of at least bytes, aligned as malloc aligns; null when memory runs out.
    void* allocate(std::size_t bytes) noexcept;
    /// The block resized, its contents kept up to the smaller size; null (the old block kept) when memory runs out.
    void* reallocate(void* block, std::size_t bytes) noexcept;
    /// Returns a block for reuse; null is ignored.
    void release(void* block) noexcept;

    /// Bytes taken from the system for chunks and large blocks, now.
    std::size_t systemBytes() const noexcept { return systemBytes_; }

private:
    // Every block is preceded by its size class (kLarge for a large block) and its usable size. A large block
    // also has its list links in front of that.
    struct alignas(alignof(std::max_align_t)) Header {
        std::size_t sizeClass;
        std::size_t size;
    };
    struct alignas(alignof(std::max_align_t)) LargeHeader {
        LargeHeader* prev;
        LargeHeader* next;
    };
    struct FreeBlock {
        FreeBlock* next;
    };

    static constexpr std::size_t kGranule = alignof(std::max_align_t);
    static constexpr std::size_t kLargestSmall = 2048;
    static constexpr std::size_t kClasses = kLargestSmall / kGranule;
    static constexpr std::size_t kLarge = kClasses;
    // Chunks are all of one size, and a thread keeps up to 64 of them from one check to the next: fresh memory
    // for every page cost more in page faults than the whole allocation.
    static constexpr std::size_t kChunk = std::size_t{64} * 1024;

    void* allocateSmall(std::size_t sizeClass) noexcept;
    void* allocateLarge(std::size_t bytes) noexcept;
    void releaseLarge(Header* header) noexcept;

    FreeBlock* free_[kClasses] = {};
    std::vector<void*> chunks_;
    char* cursor_ = nullptr;  // the unused rest of the newest chunk
    char* end_ = nullptr;
    LargeHeader large_{&large_, &large_};
    std::size_t systemBytes_ = 0;
};

}  // namespace engine
