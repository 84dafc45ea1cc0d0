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
// Blocks are aligned for pointers and integers, all that libtidy's structures hold, rather than for every type as
// malloc aligns: a page makes millions of nodes and short strings, and a header and size steps of 8 bytes rather
// than 16 save nearly a fifth of libtidy's memory on a large page.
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

    /// Alignment of every block.
    static constexpr std::size_t kAlignment = alignof(void*);

    /// A block of at least bytes, aligned to kAlignment; null when memory runs out.
    void* allocate(std::size_t bytes) noexcept;
    /// The block resized, its contents kept up to the smaller size; null (the old block kept) when memory runs out.
    void* reallocate(void* block, std::size_t bytes) noexcept;
    /// Returns a block for reuse; null is ignored.
    void release(void* block) noexcept;

    /// Bytes taken from the system for chunks and large blocks, now.
    std::size_t systemBytes() const noexcept { return systemBytes_; }

private:
    // Every block is preceded by its size class (kLarge for a large block), which gives a small block's usable
    // size. A large block also has its list links and its size in front of that.
    struct Header {
        std::size_t sizeClass;
    };
    struct LargeHeader {
        LargeHeader* prev;
        LargeHeader* next;
        std::size_t size;
    };
    static_assert(sizeof(Header) % kAlignment == 0 && sizeof(LargeHeader) % kAlignment == 0);
    struct FreeBlock {
        FreeBlock* next;
    };

    static constexpr std::size_t kGranule = kAlignment;
    static constexpr std::size_t kLargestSmall = 2048;
    static constexpr std::size_t kClasses = kLargestSmall / kGranule;
    static constexpr std::size_t kLarge = kClasses;
    // Chunks are all of one size, and a thread keeps up to 64 of them from one check to the next: fresh memory
    // for every page cost more in page faults than the whole allocation.
    static constexpr std::size_t kChunk = std::size_t{64} * 1024;

    static constexpr std::size_t smallSize(std::size_t sizeClass) noexcept { return (sizeClass + 1) * kGranule; }
    void* allocateSmall(std::size_t sizeClass) noexcept;
    void* allocateLarge(std::size_t bytes) noexcept;
    void releaseLarge(Header* header) noexcept;

    FreeBlock* free_[kClasses] = {};
    std::vector<void*> chunks_;
    char* cursor_ = nullptr;  // the unused rest of the newest chunk
    char* end_ = nullptr;
    LargeHeader large_{&large_, &large_, 0};
    std::size_t systemBytes_ = 0;
};

}  // namespace engine
