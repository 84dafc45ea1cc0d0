// nametable.h - a fixed table of names with one-line descriptions, looked up ignoring case in constant time.
//
// The index is built once, on first use (a function-local static, so the build is thread-safe), and never
// changes afterwards: lookups take no lock. Names compare by char16ToLower, unit by unit; a lookup allocates
// nothing, and a name longer than the longest in the table is refused before it is hashed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct NameEntry {
    std::u16string_view name;
    std::u16string_view description;  ///< one line; may be empty
};

class NameTable {
public:
    /// Indexes entries, which must outlive the table (they are static data). A name listed twice keeps its first
    /// entry.
    explicit NameTable(std::span<const NameEntry> entries);

    /// The entry for name, ignoring case, or null.
    const NameEntry* find(std::u16string_view name) const noexcept;
    bool contains(std::u16string_view name) const noexcept { return find(name) != nullptr; }
    std::span<const NameEntry> entries() const noexcept { return entries_; }

private:
    static std::uint32_t hashOf(std::u16string_view name) noexcept;

    std::span<const NameEntry> entries_;
    std::vector<std::int32_t> slots_;  // open addressing: entry index + 1, 0 free
    std::size_t mask_ = 0;
    std::size_t longest_ = 0;
};

}  // namespace engine
