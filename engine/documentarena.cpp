// documentarena.cpp - the per-document allocator of libtidy: size-class free lists over large chunks.
#include "engine/documentarena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {
namespace {

DocumentArena& arenaOf(TidyAllocator* self) { return *static_cast<DocumentArena*>(self); }

void* TIDY_CALL tidyAllocate(TidyAllocator* self, size_t bytes) { return arenaOf(self).allocate(bytes); }
void* TIDY_CALL tidyReallocate(TidyAllocator* self, void* block, size_t bytes) {
    return arenaOf(self).reallocate(block, bytes);
}
void TIDY_CALL tidyRelease(TidyAllocator* self, void* block) { arenaOf(self).release(block); }
void TIDY_CALL tidyPanic(TidyAllocator*, ctmbstr) {
    // libtidy cannot go on without the memory and has no way back to its caller; its own allocator ends the
    // process here as well.
    std::abort();
}

constexpr TidyAllocatorVtbl kTable = {tidyAllocate, tidyReallocate, tidyRelease, tidyPanic};

/// The chunks a thread keeps between checks; freed when the thread ends.
class KeptChunks {
public:
    KeptChunks() = default;
    KeptChunks(const KeptChunks&) = delete;
    KeptChunks& operator=(const KeptChunks&) = delete;
    ~KeptChunks() {
        for (std::size_t i = 0; i < count_; ++i) std::free(chunks_[i]);
    }
    void* take() noexcept { return count_ > 0 ? chunks_[--count_] : nullptr; }
    bool keep(void* chunk) noexcept {
        if (count_ == kCapacity) return false;
        chunks_[count_++] = chunk;
        return true;
    }

private:
    static constexpr std::size_t kCapacity = 64;
    void* chunks_[kCapacity] = {};
    std::size_t count_ = 0;
};

KeptChunks& keptChunks() {
    thread_local KeptChunks kept;
    return kept;
}

}  // namespace

DocumentArena::DocumentArena() noexcept : TidyAllocator{&kTable} {}

DocumentArena::~DocumentArena() {
    KeptChunks& kept = keptChunks();
    for (void* chunk : chunks_) {
        if (!kept.keep(chunk)) std::free(chunk);
    }
    while (large_.next != &large_) {
        LargeHeader* block = large_.next;
        large_.next = block->next;
        std::free(block);
    }
}

void* DocumentArena::allocate(std::size_t bytes) noexcept {
    if (bytes <= kLargestSmall) {
        const std::size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / kGranule;
        return allocateSmall(sizeClass);
    }
    return allocateLarge(bytes);
}

void* DocumentArena::allocateSmall(std::size_t sizeClass) noexcept {
    if (FreeBlock* block = free_[sizeClass]) {
        free_[sizeClass] = block->next;
        return block;
    }
    const std::size_t size = smallSize(sizeClass);
    const std::size_t need = sizeof(Header) + size;
    if (static_cast<std::size_t>(end_ - cursor_) < need) {
        // The rest of the old chunk is left unused: at most the largest small block.
        void* chunk = nullptr;
        // Room for the chunk's entry first, so that keeping it cannot fail once it is taken; the list grows by
        // doubling (growing it by one entry at a time copied it for every chunk and left a trail of freed blocks).
        if (chunks_.size() == chunks_.capacity()) {
            try {
                chunks_.reserve(std::max<std::size_t>(64, 2 * chunks_.capacity()));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        chunk = keptChunks().take();
        if (!chunk) chunk = std::malloc(kChunk);
        if (!chunk) return nullptr;
        chunks_.push_back(chunk);
        systemBytes_ += kChunk;
        cursor_ = static_cast<char*>(chunk);
        end_ = cursor_ + kChunk;
    }
    auto* header = reinterpret_cast<Header*>(cursor_);
    header->sizeClass = sizeClass;
    cursor_ += need;
    return header + 1;
}

void* DocumentArena::allocateLarge(std::size_t bytes) noexcept {
    constexpr std::size_t kOverhead = sizeof(LargeHeader) + sizeof(Header);
    if (bytes > SIZE_MAX - kOverhead) return nullptr;
    auto* links = static_cast<LargeHeader*>(std::malloc(kOverhead + bytes));
    if (!links) return nullptr;
    links->prev = &large_;
    links->next = large_.next;
    links->size = bytes;
    large_.next->prev = links;
    large_.next = links;
    auto* header = reinterpret_cast<Header*>(links + 1);
    header->sizeClass = kLarge;
    systemBytes_ += kOverhead + bytes;
    return header + 1;
}

void DocumentArena::releaseLarge(Header* header) noexcept {
    auto* links = reinterpret_cast<LargeHeader*>(header) - 1;
    links->prev->next = links->next;
    links->next->prev = links->prev;
    systemBytes_ -= sizeof(LargeHeader) + sizeof(Header) + links->size;
    std::free(links);
}

void* DocumentArena::reallocate(void* block, std::size_t bytes) noexcept {
    if (!block) return allocate(bytes);
    Header* header = static_cast<Header*>(block) - 1;
    if (header->sizeClass != kLarge && bytes <= smallSize(header->sizeClass)) return block;
    if (header->sizeClass == kLarge && bytes > kLargestSmall) {
        constexpr std::size_t kOverhead = sizeof(LargeHeader) + sizeof(Header);
        if (bytes > SIZE_MAX - kOverhead) return nullptr;
        auto* links = reinterpret_cast<LargeHeader*>(header) - 1;
        LargeHeader* const prev = links->prev;
        LargeHeader* const next = links->next;
        const std::size_t oldSize = links->size;
        auto* moved = static_cast<LargeHeader*>(std::realloc(links, kOverhead + bytes));
        if (!moved) return nullptr;  // the old block stays linked where it was
        prev->next = moved;
        next->prev = moved;
        moved->size = bytes;
        header = reinterpret_cast<Header*>(moved + 1);
        systemBytes_ += bytes;
        systemBytes_ -= oldSize;
        return header + 1;
    }
    void* fresh = allocate(bytes);
    if (!fresh) return nullptr;
    const std::size_t size = header->sizeClass == kLarge ? (reinterpret_cast<LargeHeader*>(header) - 1)->size
                                                         : smallSize(header->sizeClass);
    std::memcpy(fresh, block, std::min(size, bytes));
    release(block);
    return fresh;
}

void DocumentArena::release(void* block) noexcept {
    if (!block) return;
    Header* header = static_cast<Header*>(block) - 1;
    if (header->sizeClass == kLarge) {
        releaseLarge(header);
        return;
    }
    auto* freeBlock = static_cast<FreeBlock*>(block);
    freeBlock->next = free_[header->sizeClass];
    free_[header->sizeClass] = freeBlock;
}

}  // namespace engine
