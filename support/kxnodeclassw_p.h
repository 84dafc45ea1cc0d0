// kxnodeclassw_p.h - the packed records behind the nodes of a tree read from a file.
//
// A tag is one block: its KXNodeStuff_Tag, then a PackedAttributes header, two lengths an entry (name, value),
// then the texts of every entry, each followed by a zero. A tag made in code has the header with no entries.
// The record stays "live" until the entries are built from it (unpackAttributes); from then on the entries
// are the tag's attributes and the record is only dead room in the block.
//
// A multi-line text whose pieces hold no "&" and no line break is one PackedLines block: the pieces joined by
// LF. Its FileStoreW is built from the pieces by the same calls the reader would have made.
#pragma once

#include "support/kxnodeclassw.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kxnode {

/// Value length of an entry without a value (the tag name, attributes set without one).
inline constexpr std::uint32_t kPackedNoValue = 0xFFFFFFFFu;

struct PackedAttributes {
    std::uint32_t count = 0;              ///< entries, the tag name first
    std::uint8_t live = 0;                ///< 1 while the entries exist only here
    std::uint8_t declaresNamespaces = 0;  ///< building the entries declares "xmlns" names (read, not copied)

    const std::uint32_t* lengths() const noexcept { return reinterpret_cast<const std::uint32_t*>(this + 1); }
    const char16_t* texts() const noexcept { return reinterpret_cast<const char16_t*>(lengths() + 2 * count); }
    /// Bytes of the header, lengths and texts units (zeros included).
    static std::size_t bytesFor(std::uint32_t count, std::size_t textUnits) noexcept {
        return sizeof(PackedAttributes) + 2 * std::size_t{count} * sizeof(std::uint32_t) +
               textUnits * sizeof(char16_t);
    }
};
static_assert(sizeof(PackedAttributes) % alignof(std::uint32_t) == 0);
static_assert(sizeof(KXNodeClassW::KXNodeStuff_Tag) % alignof(PackedAttributes) == 0);

/// One entry of a packed record; value is empty when hasValue is false.
struct PackedEntry {
    std::u16string_view name;
    std::u16string_view value;
    bool hasValue;
};

/// Calls f(const PackedEntry&) for each entry in order until it returns false.
template <class F>
void forEachPacked(const PackedAttributes& record, F f) {
    const std::uint32_t* lengths = record.lengths();
    const char16_t* text = record.texts();
    for (std::uint32_t i = 0; i < record.count; ++i) {
        PackedEntry e{{text, lengths[2 * i]}, {}, lengths[2 * i + 1] != kPackedNoValue};
        text += e.name.size() + 1;
        if (e.hasValue) {
            e.value = {text, lengths[2 * i + 1]};
            text += e.value.size() + 1;
        }
        if (!f(e)) return;
    }
}

/// Units of the texts of a record, their zeros included.
inline std::size_t textUnits(const PackedAttributes& record) noexcept {
    std::size_t units = 0;
    const std::uint32_t* lengths = record.lengths();
    for (std::uint32_t i = 0; i < record.count; ++i) {
        units += std::size_t{lengths[2 * i]} + 1;
        if (lengths[2 * i + 1] != kPackedNoValue) units += std::size_t{lengths[2 * i + 1]} + 1;
    }
    return units;
}

inline PackedAttributes& recordOf(KXNodeClassW::KXNodeStuff_Tag& tag) noexcept {
    return *reinterpret_cast<PackedAttributes*>(&tag + 1);
}
inline const PackedAttributes& recordOf(const KXNodeClassW::KXNodeStuff_Tag& tag) noexcept {
    return *reinterpret_cast<const PackedAttributes*>(&tag + 1);
}

struct PackedLines {
    std::uint32_t units = 0;      ///< units of the pieces joined by LF
    std::uint32_t pieces = 0;     ///< 0 for a text without lines
    std::uint8_t lastOpen = 0;    ///< 1: the last piece was added open

    const char16_t* text() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
    /// Calls f(std::u16string_view piece, bool last) for each piece.
    template <class F>
    void forEachPiece(F f) const {
        const std::u16string_view all(text(), units);
        std::size_t from = 0;
        for (std::uint32_t i = 0; i < pieces; ++i) {
            const std::size_t end = i + 1 == pieces ? all.size() : all.find(u'\n', from);
            f(all.substr(from, end - from), i + 1 == pieces);
            from = end + 1;
        }
    }
};

}  // namespace kxnode
