// kxnodeclassw_p.h - the packed records behind the nodes of a tree read from a file.
//
// A tag is one block: its KXNodeStuff_Tag, then a PackedAttributes header, two lengths an entry (name, value),
// then the texts of every entry, each followed by a zero. A tag made in code has the header with no entries.
// The record stays "live" until the entries are built from it (unpackAttributes); from then on the entries
// are the tag's attributes and the record is only dead room in the block.
//
// A multi-line text whose pieces hold no "&" and no line break is one PackedLines block: the pieces joined by
// LF. Its FileStoreW is built from the pieces by the same calls the reader would have made. The short runs
// of spaces, tabs and line breaks between tags need no block: two bits a unit in the node's payload word.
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
    std::uint32_t textBytes = 0;          ///< bytes of the texts behind the lengths
    std::uint8_t live = 0;                ///< 1 while the entries exist only here
    std::uint8_t declaresNamespaces = 0;  ///< building the entries declares "xmlns" names (read, not copied)
    std::uint8_t narrow = 0;              ///< 1: the texts after the tag name take one byte a unit

    const std::uint32_t* lengths() const noexcept { return reinterpret_cast<const std::uint32_t*>(this + 1); }
    /// The tag name (count > 0), always two bytes a unit, followed by a zero and the other texts.
    const char16_t* texts() const noexcept { return reinterpret_cast<const char16_t*>(lengths() + 2 * count); }
    /// Bytes of the whole record.
    std::size_t bytes() const noexcept { return bytesFor(count, textBytes); }
    static std::size_t bytesFor(std::uint32_t count, std::size_t textBytes) noexcept {
        return sizeof(PackedAttributes) + 2 * std::size_t{count} * sizeof(std::uint32_t) + textBytes;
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

/// Calls f(const PackedEntry&) for each entry in order until it returns false. The views of a narrow
/// record's texts are widened copies that live until f returns.
template <class F>
void forEachPacked(const PackedAttributes& record, F f) {
    const std::uint32_t* lengths = record.lengths();
    if (record.count == 0) return;
    const char16_t* name = record.texts();
    if (!f(PackedEntry{{name, lengths[0]}, {}, lengths[1] != kPackedNoValue})) return;
    std::u16string wideName, wideValue;
    auto take = [&](const char*& at, std::uint32_t n, std::u16string& wide) -> std::u16string_view {
        if (record.narrow) {
            wide.resize(n);
            for (std::uint32_t k = 0; k < n; ++k) wide[k] = static_cast<unsigned char>(at[k]);
            at += n + 1;
            return wide;
        }
        const std::u16string_view view(reinterpret_cast<const char16_t*>(at), n);
        at += (std::size_t{n} + 1) * sizeof(char16_t);
        return view;
    };
    // Entry 0 has no value: the reader never gives the tag name one.
    const char* at = reinterpret_cast<const char*>(name + lengths[0] + 1);
    for (std::uint32_t i = 1; i < record.count; ++i) {
        PackedEntry e{take(at, lengths[2 * i], wideName), {}, lengths[2 * i + 1] != kPackedNoValue};
        if (e.hasValue) e.value = take(at, lengths[2 * i + 1], wideValue);
        if (!f(e)) return;
    }
}

inline PackedAttributes& recordOf(KXNodeClassW::KXNodeStuff_Tag& tag) noexcept {
    return *reinterpret_cast<PackedAttributes*>(&tag + 1);
}
inline const PackedAttributes& recordOf(const KXNodeClassW::KXNodeStuff_Tag& tag) noexcept {
    return *reinterpret_cast<const PackedAttributes*>(&tag + 1);
}

/// The pieces of a packed multi-line text, joined by LF.
struct LinesView {
    std::u16string_view joined;
    std::uint32_t pieces = 0;   ///< 0 for a text without lines
    bool lastOpen = false;      ///< the last piece was added open

    /// Calls f(std::u16string_view piece, bool last) for each piece.
    template <class F>
    void forEachPiece(F f) const {
        std::size_t from = 0;
        for (std::uint32_t i = 0; i < pieces; ++i) {
            const std::size_t end = i + 1 == pieces ? joined.size() : joined.find(u'\n', from);
            f(joined.substr(from, end - from), i + 1 == pieces);
            from = end + 1;
        }
    }
};

// The payload word of a text held in it: kind 2 in bits 0 and 1, kInlineLines, kInlineOpen for the last
// piece added open, then two bits a unit from bit 4 on (1 space, 2 tab, 3 LF between pieces, 0 past the end).
// Blocks start at multiples of 16, so a block's word never has bit 2 set.
inline constexpr std::uintptr_t kInlineLines = 4;
inline constexpr std::uintptr_t kInlineOpen = 8;
inline constexpr std::size_t kInlineUnits = (sizeof(std::uintptr_t) * 8 - 4) / 2;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);

/// The word for at least one piece joined as given, or 0 when they do not fit in it.
inline std::uintptr_t inlineLinesWord(std::u16string_view joined, bool lastOpen) noexcept {
    if (joined.size() > kInlineUnits) return 0;
    std::uintptr_t word = 2 | kInlineLines | (lastOpen ? kInlineOpen : 0);
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const char16_t c = joined[i];
        const std::uintptr_t code = c == u' ' ? 1 : c == u'\t' ? 2 : c == u'\n' ? 3 : 0;
        if (code == 0) return 0;
        word |= code << (4 + 2 * i);
    }
    return word;
}

/// The view of a word made by inlineLinesWord; buffer holds the joined text.
inline LinesView inlineLinesView(std::uintptr_t word, std::u16string& buffer) {
    buffer.clear();
    std::uint32_t pieces = 1;
    for (std::uintptr_t units = word >> 4; units != 0; units >>= 2) {
        const char16_t c = (units & 3) == 1 ? u' ' : (units & 3) == 2 ? u'\t' : u'\n';
        if (c == u'\n') ++pieces;
        buffer.push_back(c);
    }
    return LinesView{buffer, pieces, (word & kInlineOpen) != 0};
}

struct PackedLines {
    std::uint32_t units = 0;      ///< units of the pieces joined by LF
    std::uint32_t pieces = 0;     ///< 0 for a text without lines
    std::uint8_t lastOpen = 0;    ///< 1: the last piece was added open

    const char16_t* text() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
    LinesView view() const noexcept { return LinesView{{text(), units}, pieces, lastOpen != 0}; }
};

}  // namespace kxnode
