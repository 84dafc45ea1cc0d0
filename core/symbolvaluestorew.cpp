// symbolvaluestorew.cpp - the script interpreter's variables by name: sorted buckets behind a cache of recent hits.
#include "core/symbolvaluestorew.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/jenkinshash.h"

#include <memory>

namespace {

// Orders by UTF-16 code units, the key on the left, so names differing only in case are separate
// variables. lookup and findIndex must both search with this order, or entries inserted by one are
// missed by the other.
int compareName(const std::u16string_view* key, const VariableStoreWithName* entry) noexcept {
    return key->compare(entry->name.view());
}

std::u16string_view nameView(const char16_t* name) noexcept { return std::u16string_view(name, char16Length(name)); }

}  // namespace

// Both cases of a letter share a bucket: "Total" and "total" go to bucket 19, as two entries.
// Empty names and those starting with anything but A-Z or a-z share the last bucket.
int SymbolValueStoreW::bucketOf(std::u16string_view name) noexcept {
    if (name.empty()) return kBucketCount - 1;
    const char16_t c = name.front();
    if (c >= u'a' && c <= u'z') return c - u'a';
    if (c >= u'A' && c <= u'Z') return c - u'A';
    return kBucketCount - 1;
}

std::uint32_t SymbolValueStoreW::cacheSlotOf(std::u16string_view name) noexcept {
    // The hash takes a length in bytes, hence the multiplication. The mask reaches every slot only
    // if kCacheSlots is a power of two.
    return jenkinsHash(name.data(), name.size() * sizeof(char16_t), 0) & (kCacheSlots - 1);
}

VariableStoreWithName* SymbolValueStoreW::lookup(std::u16string_view name, bool create) {
    const std::uint32_t slot = cacheSlotOf(name);
    // Different names can hash to one slot, so a hit counts only once the full name matches;
    // otherwise the bucket decides and the slot is overwritten.
    if (VariableStoreWithName* cached = cache[slot]; cached && cached->name.view() == name) return cached;

    PointerArrayManagerT<VariableStoreWithName>& bucket = buckets[bucketOf(name)];
    const std::int32_t at = bucket.findInsertPosition(&name, &compareName);
    // The position found may be the end of the bucket or hold a different name, so both are
    // checked before it counts as a match.
    if (at >= 0 && static_cast<std::uint32_t>(at) < bucket.inarray && bucket[at]->name.view() == name) {
        cache[slot] = bucket[at];
        return cache[slot];
    }
    if (!create) return nullptr;

    auto entry = std::make_unique<VariableStoreWithName>(name);
    // Until the insertion succeeds the unique_ptr still owns the entry, so a refused one is freed
    // here and null returned; only then does release() leave it to the bucket.
    if (bucket.insertAt(entry.get(), static_cast<std::uint32_t>(at < 0 ? 0 : at)) < 0) return nullptr;
    cache[slot] = entry.release();
    return cache[slot];
}

VariableStoreWithName* SymbolValueStoreW::findValue(const char16_t* name, int /*length*/) {
    return guardWith(u"2012051604", [&]() -> VariableStoreWithName* {
        if (!name) return nullptr;
        return lookup(nameView(name), /*create=*/false);
    });
}

VariableStoreWithName* SymbolValueStoreW::findValueStr(const StrStoreW& name) {
    return guardWith(u"2011041209", [&] { return lookup(name.view(), /*create=*/false); });
}

VariableStoreWithName* SymbolValueStoreW::addValue(const char16_t* name, int /*length*/) {
    return guardWith(u"2011041209", [&] {
        // Unlike findValue, which answers null for a null name, adding one is an error.
        if (!name) throw Exception(u"2012051808");
        return lookup(nameView(name), /*create=*/true);
    });
}

VariableStoreWithName* SymbolValueStoreW::addValueStr(const StrStoreW& name) {
    return guardWith(u"2011041209", [&] { return lookup(name.view(), /*create=*/true); });
}

bool SymbolValueStoreW::findIndex(const char16_t* name, int& bucket, int& index) const {
    return guardWith(u"2011041205", [&] {
        if (!name) return false;
        const std::u16string_view key = nameView(name);
        bucket = bucketOf(key);
        // bucket is already set when the search fails; index is written only on success.
        const std::int32_t at = buckets[bucket].findSorted(&key, &compareName);
        if (at == PointerArrayBase::kNotFound) return false;
        index = at;
        return true;
    });
}

bool SymbolValueStoreW::removeValue(const char16_t* name) {
    return guardWith(u"2011041218", [&] {
        int bucket = 0;
        int index = 0;
        // A name that is absent or null counts as removed.
        if (!findIndex(name, bucket, index)) return true;
        VariableStoreWithName* entry = buckets[bucket][static_cast<std::uint32_t>(index)];
        // The cache is consulted before the bucket, so a slot left pointing at this entry would
        // still return it after removal. A slot taken over by another name stays.
        VariableStoreWithName*& slot = cache[cacheSlotOf(entry->name.view())];
        if (slot == entry) slot = nullptr;
        return buckets[bucket].removeAt(static_cast<std::uint32_t>(index));
    });
}
