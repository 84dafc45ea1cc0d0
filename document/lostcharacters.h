// lostcharacters.h - the characters of a text that a save in a code page loses: the one rule that the question
// before a save, the write after Save Anyway and the page's repair share, found in one scan of the text.
#pragma once

#include "platform/edit/editdocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The characters of a text that a save in a code page loses: those whose written bytes read back as something
/// else (kxVisitLostCharacters) that is not the same text in canonical terms (1258 writes U+0340 as U+0300, and
/// "a" with U+0301 as U+00E1, which loses nothing). A lone surrogate is lost on every page. Each distinct character,
/// and each distinct run that the page's reader joins, is judged once.
class LostCharacters {
public:
    /// A lost piece of the text: one character, or a character with the marks after it that the page's reader
    /// joins to it.
    struct Piece {
        std::size_t offset;       ///< its UTF-16 offset in the text
        std::uint32_t units;      ///< its UTF-16 units
        std::uint32_t readBack;   ///< which of readBack's texts it reads back as
    };

    /// Nothing lost.
    LostCharacters() = default;
    /// Scans text for what a save in codePage loses, in text order. Nothing for a page the converters do not know.
    LostCharacters(int codePage, std::u16string_view text);

    bool empty() const noexcept { return pieces_.empty(); }
    const std::vector<Piece>& pieces() const noexcept { return pieces_; }
    /// What piece's written bytes read back as: "?" when the page refuses it, empty when it is dropped.
    std::u16string_view readBack(const Piece& piece) const { return readBacks_[piece.readBack]; }

    /// The replacements that make the scanned text what the file reads back as: each run of pieces side by side
    /// becomes their read-backs, in text order (EditDocument::replaceRanges).
    std::vector<TextReplacement> replacements() const;
    /// text, the text scanned, in UTF-8 with every piece the page refuses made "?": the page writes it as the same
    /// bytes as text, without stopping at each refused character.
    std::string writtenText(std::u16string_view text) const;

private:
    std::vector<Piece> pieces_;
    std::vector<std::u16string> readBacks_;
};
