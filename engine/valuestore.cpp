// valuestore.cpp - the values set on one engine handle.
#include "engine/valuestore.h"

#include <limits>

namespace engine {
namespace {

// Uses find, so reading an unknown key adds no entry, as operator[] would. The value is returned
// as a copy that later changes to the map don't affect.
template <class Map, class Key>
auto lookup(const Map& map, const Key& key) -> std::optional<typename Map::mapped_type> {
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace

// An empty answer means the word was never set, which differs from a stored 0.
std::optional<std::uint32_t> ValueStore::flagWord(std::int32_t id) const { return lookup(flags_, id); }

// Replaces the whole word; a caller that changes one bit has to read the word and combine it
// first.
void ValueStore::setFlagWord(std::int32_t id, std::uint32_t word) { flags_[id] = word; }

std::optional<bool> ValueStore::numberedFlag(std::int32_t id, std::int32_t number) const {
    return lookup(numberedFlags_, std::pair(id, number));
}

void ValueStore::setNumberedFlag(std::int32_t id, std::int32_t number, bool on) {
    numberedFlags_[std::pair(id, number)] = on;
}

// Keys sort by identifier, then number, so the entries of one id lie together. With (4,9), (5,-1),
// (5,3) and (6,0) stored, id 5 yields -1 and then 3.
std::vector<std::pair<std::int32_t, bool>> ValueStore::numberedFlags(std::int32_t id) const {
    std::vector<std::pair<std::int32_t, bool>> flags;
    // upper_bound stops after the key it is given, so an entry with the largest number itself is
    // still included.
    const auto end = numberedFlags_.upper_bound(std::pair(id, std::numeric_limits<std::int32_t>::max()));
    for (auto it = numberedFlags_.lower_bound(std::pair(id, std::numeric_limits<std::int32_t>::min())); it != end;
         ++it) {
        flags.emplace_back(it->first.second, it->second);
    }
    return flags;
}

// Erases the same range that numberedFlags walks; with nothing set for id the range is empty and
// nothing happens.
void ValueStore::clearNumberedFlags(std::int32_t id) {
    numberedFlags_.erase(numberedFlags_.lower_bound(std::pair(id, std::numeric_limits<std::int32_t>::min())),
                         numberedFlags_.upper_bound(std::pair(id, std::numeric_limits<std::int32_t>::max())));
}

std::optional<std::int32_t> ValueStore::integer(std::int32_t id) const { return lookup(integers_, id); }

void ValueStore::setInteger(std::int32_t id, std::int32_t value) { integers_[id] = value; }

// The pointer leads into the map: setText on the same id changes the text behind it, and eraseText
// leaves it dangling. Changes to other ids don't move it.
const std::u16string* ValueStore::text(std::int32_t id) const {
    const auto it = texts_.find(id);
    return it == texts_.end() ? nullptr : &it->second;
}

// Storing an empty text still counts as set, so text() then answers a pointer, not null.
void ValueStore::setText(std::int32_t id, std::u16string_view text) { texts_[id].assign(text); }

void ValueStore::eraseText(std::int32_t id) { texts_.erase(id); }

std::optional<std::int32_t> ValueStore::indexedInteger(std::int32_t id, std::int32_t index) const {
    return lookup(indexedIntegers_, std::pair(id, index));
}

void ValueStore::setIndexedInteger(std::int32_t id, std::int32_t index, std::int32_t value) {
    indexedIntegers_[std::pair(id, index)] = value;
}

// Takes the range from the smallest to the largest index, negative ones included, as numberedFlags
// does.
std::vector<std::pair<std::int32_t, std::int32_t>> ValueStore::indexedIntegers(std::int32_t id) const {
    std::vector<std::pair<std::int32_t, std::int32_t>> values;
    const auto end = indexedIntegers_.upper_bound(std::pair(id, std::numeric_limits<std::int32_t>::max()));
    for (auto it = indexedIntegers_.lower_bound(std::pair(id, std::numeric_limits<std::int32_t>::min())); it != end;
         ++it) {
        values.emplace_back(it->first.second, it->second);
    }
    return values;
}

void ValueStore::clearIndexedIntegers(std::int32_t id) {
    indexedIntegers_.erase(indexedIntegers_.lower_bound(std::pair(id, std::numeric_limits<std::int32_t>::min())),
                           indexedIntegers_.upper_bound(std::pair(id, std::numeric_limits<std::int32_t>::max())));
}

// Names have no largest value to bound the range with, so the walk stops where the identifier
// changes. They sort by code unit, "B" before "a", and are copied into the result.
std::vector<std::pair<std::u16string, std::int32_t>> ValueStore::namedIntegers(std::int32_t id) const {
    std::vector<std::pair<std::u16string, std::int32_t>> values;
    for (auto it = namedIntegers_.lower_bound(std::pair<std::int32_t, std::u16string_view>(id, u""));
         it != namedIntegers_.end() && it->first.first == id; ++it) {
        values.emplace_back(it->first.second, it->second);
    }
    return values;
}

void ValueStore::clearNamedIntegers(std::int32_t id) {
    auto it = namedIntegers_.lower_bound(std::pair<std::int32_t, std::u16string_view>(id, u""));
    // The end is found first and the range erased in one call, so no iterator is advanced after
    // its entry is gone.
    auto end = it;
    while (end != namedIntegers_.end() && end->first.first == id) ++end;
    namedIntegers_.erase(it, end);
}

// Names match exactly, so "Size" and "size" are separate entries.
std::optional<std::int32_t> ValueStore::namedInteger(std::int32_t id, std::u16string_view name) const {
    const auto it = namedIntegers_.find(std::pair<std::int32_t, std::u16string_view>(id, name));
    if (it == namedIntegers_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// An existing entry is updated in place, since emplace would leave its old value standing. The
// name is copied into a string only when it is new for id.
void ValueStore::setNamedInteger(std::int32_t id, std::u16string_view name, std::int32_t value) {
    const auto it = namedIntegers_.find(std::pair<std::int32_t, std::u16string_view>(id, name));
    if (it != namedIntegers_.end()) {
        it->second = value;
        return;
    }
    namedIntegers_.emplace(std::pair(id, std::u16string(name)), value);
}

}  // namespace engine
