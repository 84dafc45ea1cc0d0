// symbolvaluestorew.h - the script interpreter's variables by name: sorted buckets behind a cache of recent hits.
//
// Entries live in 26 buckets by the first letter of their name (either case; every other first character,
// the empty name included, goes with z), each sorted in code-unit order. A direct-mapped cache of 2,048 slots,
// chosen by the Jenkins hash of the name's UTF-16 units, remembers the entry last found or added through each
// slot. The cache never owns entries; a slot is always computed from the name itself, so an entry can only sit
// in its own name's slot, and removing an entry clears that slot when it points there.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/pointerarraymanagert.h"
#include "core/variablestore.h"

class SymbolValueStoreW {
public:
    static constexpr int kBucketCount = 26;
    static constexpr std::uint32_t kCacheSlots = 2048;

    PointerArrayManagerT<VariableStoreWithName> buckets[kBucketCount];   ///< owning, sorted by name
    VariableStoreWithName* cache[kCacheSlots] = {};                       ///< borrowed; may be null

    SymbolValueStoreW() = default;
    SymbolValueStoreW(const SymbolValueStoreW&) = delete;
    SymbolValueStoreW& operator=(const SymbolValueStoreW&) = delete;

    /// The entry named name (compared up to its terminating zero), or null; null for a null name. length is
    /// the name's length or 0; the cache slot is taken from the name itself whatever length says. An
    /// Exception inside is raised again wrapped as "2012051604: <class>: <message>".
    VariableStoreWithName* findValue(const char16_t* name, int length = 0);
    /// The entry named by the string's text and length, or null. Wrapped as "2011041209: ...".
    VariableStoreWithName* findValueStr(const StrStoreW& name);
    /// The entry named name, created as a value of type 0 without text when missing; null when it could not
    /// be inserted. A null name raises Exception "2012051808", wrapped like every Exception inside as
    /// "2011041209: <class>: <message>".
    VariableStoreWithName* addValue(const char16_t* name, int length = 0);
    /// As addValue for the string's text and length (the entry's name is a copy of it).
    VariableStoreWithName* addValueStr(const StrStoreW& name);
    /// The bucket of the name and, when an entry has that name, its index in the bucket. False for a null
    /// or absent name. Wrapped as "2011041205: ...".
    bool findIndex(const char16_t* name, int& bucket, int& index) const;
    /// Deletes the entry named name; true also when there is none. Wrapped as "2011041218: ...".
    bool removeValue(const char16_t* name);

    /// The bucket of a name by its first character.
    static int bucketOf(std::u16string_view name) noexcept;
    /// The cache slot of a name.
    static std::uint32_t cacheSlotOf(std::u16string_view name) noexcept;

private:
    VariableStoreWithName* lookup(std::u16string_view name, bool create);
};
