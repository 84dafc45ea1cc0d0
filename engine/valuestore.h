// valuestore.h - the values set on one engine handle, by shape: flag words, numbered flags, integers, texts, and
// integers keyed by an index or by a name.
//
// No locking here: the owning object guards its store, and readers copy a text out while they hold its lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// What a read of a flag word answers: the whole word for mask 0, else 1 when a bit of mask is set and 0 when not.
inline std::int32_t flagAnswer(std::uint32_t word, std::uint32_t mask) noexcept {
    if (mask == 0) {
        return static_cast<std::int32_t>(word);
    }
    return (word & mask) != 0 ? 1 : 0;
}

class ValueStore {
public:
    std::optional<std::uint32_t> flagWord(std::int32_t id) const;
    void setFlagWord(std::int32_t id, std::uint32_t word);

    std::optional<bool> numberedFlag(std::int32_t id, std::int32_t number) const;
    void setNumberedFlag(std::int32_t id, std::int32_t number, bool on);
    /// Every number set on the numbered flags of id with its state, in rising order of number.
    std::vector<std::pair<std::int32_t, bool>> numberedFlags(std::int32_t id) const;
    /// Forgets every number set on the numbered flags of id.
    void clearNumberedFlags(std::int32_t id);

    std::optional<std::int32_t> integer(std::int32_t id) const;
    void setInteger(std::int32_t id, std::int32_t value);

    /// The stored text, or null when the identifier was never set.
    const std::u16string* text(std::int32_t id) const;
    void setText(std::int32_t id, std::u16string_view text);
    /// Forgets the text of id: it reads as never set again.
    void eraseText(std::int32_t id);

    std::optional<std::int32_t> indexedInteger(std::int32_t id, std::int32_t index) const;
    void setIndexedInteger(std::int32_t id, std::int32_t index, std::int32_t value);

    /// Every index set on id with its value, in rising order of index.
    std::vector<std::pair<std::int32_t, std::int32_t>> indexedIntegers(std::int32_t id) const;
    /// Forgets every index set on id.
    void clearIndexedIntegers(std::int32_t id);

    std::optional<std::int32_t> namedInteger(std::int32_t id, std::u16string_view name) const;
    void setNamedInteger(std::int32_t id, std::u16string_view name, std::int32_t value);
    /// Every name set on id with its value, in order of name.
    std::vector<std::pair<std::u16string, std::int32_t>> namedIntegers(std::int32_t id) const;
    /// Forgets every name set on id.
    void clearNamedIntegers(std::int32_t id);

private:
    using NamedKey = std::pair<std::int32_t, std::u16string>;
    // Orders keys by identifier, then name, and lets a lookup use a name view without copying it.
    struct NamedKeyLess {
        using is_transparent = void;
        using KeyView = std::pair<std::int32_t, std::u16string_view>;
        static KeyView view(const NamedKey& key) { return {key.first, key.second}; }
        static KeyView view(KeyView key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a) < view(b);
        }
    };

    std::map<std::int32_t, std::uint32_t> flags_;
    std::map<std::pair<std::int32_t, std::int32_t>, bool> numberedFlags_;
    std::map<std::int32_t, std::int32_t> integers_;
    std::map<std::int32_t, std::u16string> texts_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> indexedIntegers_;
    std::map<NamedKey, std::int32_t, NamedKeyLess> namedIntegers_;
};

}  // namespace engine
