// strstorewcarver.h - short strings carved out of shared blocks, for the many lines of a large text file.
//
// A string made by newWithInlineText costs a heap block of its own; millions of short lines pay the allocator's
// overhead and time for each. A carver instead lays such strings one after another into blocks of 1 MiB, each
// with its text right behind it, exactly as StrStoreW::newWithInlineText lays out one string in one block.
// Every string operation therefore treats a carved string like any other (its text moves to a block of its
// own the first time it must grow), and it is deleted with delete like any other.
//
// The blocks come from one range of addresses reserved once per process (reserved, not committed: a page
// costs memory only once it is written). StrStoreW::operator delete recognises a carved string by its address
// and drops its block's count of live strings instead of freeing it. A block whose last string is deleted
// after its carver has moved on is reused; the first 64 such blocks keep their pages for that, as the heap
// keeps freed memory, and the others give their pages back to the system. Strings may outlive their
// carver and be deleted on any thread; one carver is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string_view>

class StrStoreW;

class StrStoreWCarver {
public:
    /// Texts from this length on are not carved: they go to StrStoreW::newWithInlineText.
    static constexpr std::size_t kMaxCarvedUnits = 1024;
    /// Size and alignment of a block.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    /// Holds no block until the first string is carved.
    StrStoreWCarver() noexcept = default;
    /// Lets go of the block being carved; the strings carved from it live on.
    ~StrStoreWCarver();
    StrStoreWCarver(const StrStoreWCarver&) = delete;
    StrStoreWCarver& operator=(const StrStoreWCarver&) = delete;

    /// A new string holding a copy of text (zero units included), capacity length + 1, as
    /// StrStoreW::newWithInlineText makes it; the caller owns it and deletes it with delete. A text shorter
    /// than kMaxCarvedUnits is carved from the carver's block (a fresh block when it is full); a longer one,
    /// and any text when no block can be had (the range could not be reserved or is used up), comes from
    /// StrStoreW::newWithInlineText. A carve counts as one allocation of the seam (kxCarveAllowed). Raises
    /// EOutOfMemoryError "StrStoreW::newWithInlineText()" when refused.
    StrStoreW* newWithInlineText(std::u16string_view text);

    /// True when object lies in the blocks' range (a carved string, live or deleted).
    static bool isCarved(const void* object) noexcept;
    /// Gives back the pages of the released blocks kept for reuse (up to 64 MiB), as malloc_trim does for the
    /// heap; they cost no memory until carved again.
    static void releaseSpareBlocks() noexcept;
    /// For StrStoreW::operator delete: true when object was carved, and then its block's count of live
    /// strings has been dropped (the block released when that was the last hold); false for any other
    /// address, which the caller frees as usual.
    static bool releaseIfCarved(void* object) noexcept;

private:
    bool takeFreshBlock() noexcept;
    void letGoOfBlock() noexcept;

    char* block_ = nullptr;  ///< the block being carved, held once by the carver; null before the first
    char* next_ = nullptr;   ///< where the next string goes
    char* end_ = nullptr;    ///< end of the block
};
