// tidydocument.h - a libtidy document with an allocator of its own, freed with everything it still holds.
//
// Both libtidy users of the engine (the HTML check, Pretty Print and Fix) take a fresh document per run: libtidy
// carries state from one document to the next otherwise.
#pragma once

#include <tidy/tidy.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace engine {

/// The allocator of one libtidy document. It keeps every block it hands out on a list and frees what is still
/// there when it goes: libtidy 5.6 loses a few blocks on some malformed documents (an unterminated XML
/// declaration, for one), and a long-running editor or batch would otherwise grow with every such check.
class DocumentAllocator : public TidyAllocator {
public:
    DocumentAllocator() noexcept { vtbl = &kTable; }
    ~DocumentAllocator() {
        while (head_.next != &head_) {
            Header* block = head_.next;
            unlink(block);
            std::free(block);
        }
    }
    DocumentAllocator(const DocumentAllocator&) = delete;
    DocumentAllocator& operator=(const DocumentAllocator&) = delete;

private:
    // Keeps the blocks malloc's alignment: the header is as large as that alignment.
    struct alignas(alignof(std::max_align_t)) Header {
        Header* prev;
        Header* next;
    };

    static DocumentAllocator& of(TidyAllocator* self) { return *static_cast<DocumentAllocator*>(self); }
    void link(Header* block) noexcept {
        block->prev = &head_;
        block->next = head_.next;
        head_.next->prev = block;
        head_.next = block;
    }
    static void unlink(Header* block) noexcept {
        block->prev->next = block->next;
        block->next->prev = block->prev;
    }

    static void* TIDY_CALL allocate(TidyAllocator* self, size_t bytes) {
        if (bytes > SIZE_MAX - sizeof(Header)) return nullptr;
        auto* block = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
        if (!block) return nullptr;
        of(self).link(block);
        return block + 1;
    }
    static void* TIDY_CALL reallocate(TidyAllocator* self, void* memory, size_t bytes) {
        if (!memory) return allocate(self, bytes);
        if (bytes > SIZE_MAX - sizeof(Header)) return nullptr;
        Header* old = static_cast<Header*>(memory) - 1;
        unlink(old);
        auto* block = static_cast<Header*>(std::realloc(old, sizeof(Header) + bytes));
        of(self).link(block ? block : old);  // a failed realloc leaves the old block in place
        return block ? block + 1 : nullptr;
    }
    static void TIDY_CALL release(TidyAllocator*, void* memory) {
        if (!memory) return;
        Header* block = static_cast<Header*>(memory) - 1;
        unlink(block);
        std::free(block);
    }
    static void TIDY_CALL panic(TidyAllocator*, ctmbstr) {
        // libtidy cannot go on without the memory and has no way back to its caller; its own allocator ends the
        // process here as well.
        std::abort();
    }

    static constexpr TidyAllocatorVtbl kTable = {allocate, reallocate, release, panic};
    Header head_{&head_, &head_};
};

struct TidyDocDeleter {
    void operator()(TidyDoc doc) const noexcept { tidyRelease(doc); }
};
using TidyDocPtr = std::unique_ptr<std::remove_pointer_t<TidyDoc>, TidyDocDeleter>;

}  // namespace engine
