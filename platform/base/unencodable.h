// unencodable.h - which characters of a text a code page does not keep, so a save can tell before it writes.
//
// Defined with the converters in codepage.cpp: a character is lost when the bytes kxWideToMultiByte writes for it
// do not read back as it with kxMultiByteToWide. That covers what a page refuses (written as "?"), what its
// converter writes as another character (Shift-JIS writes "\" for the yen sign) and what it drops (the tag
// characters).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

/// Whether every well-formed character can be written in codePage: true for UTF-8, UTF-7, UTF-16 and UTF-32.
/// A lone surrogate is no character: UTF-8 and UTF-7 lose it too (kxVisitLostCharacters).
bool kxPageHoldsEveryCharacter(int codePage) noexcept;

/// Characters of a text that a code page does not keep: one character, or a character with the marks after it
/// that the page's reader joined to it.
struct KxLostCharacter {
    std::size_t offset;             ///< its UTF-16 offset in the text
    std::size_t units;              ///< its UTF-16 units: 2 for a surrogate pair, more for characters read together
    std::u16string_view readBack;   ///< what its written bytes read back as: "?" when refused, empty when dropped
};

/// Calls visit for each character of text whose bytes, as kxWideToMultiByte writes them in codePage, do not read
/// back as that character, in text order, for as long as visit answers true; the view in what visit gets lives
/// for that call only. A page whose reader composes as it reads (1255, 1258) may join a letter and the marks after
/// it into one character: those are judged together, and visited as one when what they read back as together is
/// not what each reads back as alone (1258 writes "o" with acute and then a tilde as bytes it reads back as one
/// letter with tilde and acute). So the text the bytes of the whole text read back as is the text with each
/// visited piece replaced by its readBack. A readBack may be the same text in canonical terms (1258 writes U+0340
/// as U+0300, and "a" and U+0301 read back as U+00E1); this layer has no Unicode normalisation, so the caller
/// judges that. A surrogate pair is one character; a lone surrogate is lost ("?", or U+FFFD in UTF-8), on every
/// page. Nothing else is visited for a page that holds every character (kxPageHoldsEveryCharacter), and nothing for
/// a page the converters do not know. Linear in the text: each distinct character, and each distinct run read
/// together, is converted once.
void kxVisitLostCharacters(int codePage, std::u16string_view text,
                           const std::function<bool(const KxLostCharacter&)>& visit);

/// The UTF-16 units of the character at offset of text: 2 for a surrogate pair, 1 for any other unit (a lone
/// surrogate too), 0 at or past the end.
std::size_t kxCharacterUnits(std::u16string_view text, std::size_t offset) noexcept;
