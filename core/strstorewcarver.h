// strstorewcarver.h - short strings carved out of shared blocks, for the many lines of a large text file.
//
// A string made by newWithInlineText costs a heap block of its own; millions of short lines pay the allocator's
// overhead and time for each. A carver instead packs such strings into blocks of 2 MiB: the string objects one
// after another from the block's start, their texts one below another from its end, with no padding between
// them. A carved string's text is held with it, as the text of one made by StrStoreW::newWithInlineText is:
// every string operation treats it like any other (its text moves to a block of its own the first time it
// must grow), and it is deleted with delete like any other.
//
// The blocks come from one range of addresses reserved once per process (reserved, not committed: a page
// costs memory only once it is written), backed by huge pages where the system grants them: a block is then
// one page, faulted in once instead of 512 times. StrStoreW::operator delete recognises a carved string by
// its address and drops its block's count of live strings instead of freeing it. A block whose last string
// is deleted after its carver has moved on is reused; the first 32 such blocks keep their pages for that, as
// the heap keeps freed memory, and the others give their pages back to the system. Strings may outlive their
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
    static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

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

    /// True when the address lies in the blocks' range: a carved string (live or deleted) or its text.
    static bool isCarved(const void* address) noexcept;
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
    char* next_ = nullptr;   ///< where the next string object goes
    char* texts_ = nullptr;  ///< start of the texts carved so far; the next one ends here
};
