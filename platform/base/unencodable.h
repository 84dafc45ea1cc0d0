// unencodable.h - which characters of a text a code page cannot hold, so a save can tell before it writes "?".
//
// Defined with the converters in codepage.cpp: what is found is exactly what kxWideToMultiByte writes as "?".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

/// Whether every character can be written in codePage: true for UTF-8, UTF-7, UTF-16 and UTF-32.
bool kxPageHoldsEveryCharacter(int codePage) noexcept;

/// The UTF-16 offset of the first character of text that kxWideToMultiByte would write in codePage as "?", the
/// character the page cannot hold; a surrogate pair is one character, found at its first unit (a lone surrogate
/// is a character no page holds but the Unicode ones). npos when the page holds all of text, when it holds every
/// character (kxPageHoldsEveryCharacter), and for a page the converters do not know (nothing is written in it).
std::size_t kxFirstUnencodable(int codePage, std::u16string_view text);

/// The UTF-16 offsets of every character of text that codePage cannot hold, in text order, as kxFirstUnencodable
/// finds the first; empty where it finds none.
std::vector<std::size_t> kxUnencodableOffsets(int codePage, std::u16string_view text);

/// The UTF-16 units of the character at offset of text: 2 for a surrogate pair, 1 for any other unit (a lone
/// surrogate too), 0 at or past the end.
std::size_t kxCharacterUnits(std::u16string_view text, std::size_t offset) noexcept;
