// variablestore_p.h - number reading and writing, shared keys and carved values: the typed value's own helpers.
#pragma once

#include "core/variablestore.h"

#include <cstddef>
#include <cstdint>

class StrStoreW;
class StrStoreExW;

/// A decimal number at text as the C library's wide string-to-double conversion reads one: white space
/// (isSpaceChar), an optional sign, digits with an optional "." fraction and an optional exponent. No number
/// gives 0.0; a number beyond the double range gives an infinity or 0. Independent of the process locale.
double readDecimalDouble(const char16_t* text);

/// Appends the decimal text of value.
void appendDecimal(StrStoreW& out, std::int32_t value);

/// One more hold on a key of a shared key list (counted in its values[1]).
void holdSharedKey(StrStoreExW& key) noexcept;
/// Drops holds on a shared key; the last one deletes it.
void releaseSharedKey(StrStoreExW* key, std::int32_t holds = 1) noexcept;

/// Lays values and array payloads side by side in blocks of kBlockBytes, so the many small objects of a JSON
/// read cost one allocation for thousands of them instead of one each.
///
/// Each block counts its holds: one for every live object carved from it, and while the carver carves there
/// one large hold of the carver's that it turns into the count of objects carved when it lets go; whoever
/// drops the last hold frees the block, on whatever thread. An object remembers its
/// place in the block (carvedSlot_), so its delete finds the block without a search. The objects are deleted
/// with delete like any other. One carver is used by one thread at a time.
class ValueCarver {
public:
    /// Just under 64 KiB: freeing a heap block of 64 KiB or more makes the allocator merge all its small free
    /// blocks at once, which a large document would pay for every block it lets go.
    static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024 - 256;

    ValueCarver() noexcept = default;
    /// Lets go of the block being carved; the objects carved from it live on.
    ~ValueCarver();
    ValueCarver(const ValueCarver&) = delete;
    ValueCarver& operator=(const ValueCarver&) = delete;

    /// A new value of type 0, owned by the caller. Raises EOutOfMemoryError "ValueCarver::carve()" when no
    /// block can be had (or the allocation seam refuses the carve).
    VariableStore* newValue();
    /// A new empty array payload owned by the caller, with an empty owning slot list in the same block. With
    /// keySlots above 0 it also gets an empty key list there that does not own its keys, with a slot block of
    /// exactly keySlots slots there too when that is small, else none (the caller gives it one). Fails as
    /// newValue.
    VariableStore::ArrayData* newArrayData(std::size_t keySlots);

    /// For the deletes of the carved types: drops the hold of the object at object, whose carvedSlot_ was slot.
    static void release(void* object, std::uint16_t slot) noexcept;
    /// The block an object with carvedSlot_ slot was carved from.
    static char* blockOf(void* object, std::uint16_t slot) noexcept {
        return static_cast<char*>(object) - std::size_t{slot - 1u} * kGrain;
    }
    /// Drops holds objects of one block.
    static void releaseHolds(char* block, std::uint32_t holds) noexcept;

private:
    static constexpr std::size_t kGrain = 8;   ///< objects start on 8-byte boundaries; a slot counts these

    void* carve(std::size_t bytes, std::uint16_t& slot);
    void letGoOfBlock() noexcept;

    char* block_ = nullptr;   ///< the block being carved, held once by the carver
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::uint32_t carved_ = 0;   ///< objects carved from the block so far
};
