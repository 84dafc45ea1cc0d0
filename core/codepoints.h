// codepoints.h - validity of characters, byte-order swapping and the space probe of the text-file reader.
#pragma once

#include <cstddef>
#include <cstdint>

class StrStoreW;

/// Swaps the two bytes of each of count 16-bit units in place; null or 0 does nothing.
void swapByteOrder16(char16_t* text, std::size_t count) noexcept;

/// True when U+0020 occurs among the first min(count, 1,024) units; *index (when given) receives that unit's
/// index, or the index where the search stopped. A null text gives false and index 0.
bool hasSpaceInFirst1024Chars(const char16_t* text, std::size_t count, std::size_t* index) noexcept;

/// Whether a file may be read in the code page: every page is accepted.
bool checkFileForCodePage(const char16_t* fileName, int codePage) noexcept;

/// Prepares the table that answers the code points below U+0800 by one lookup. Start-up calls it once; the
/// table is also built on first use, so calling it is never required for correct answers.
void initCharacterTables() noexcept;

/// True when the code point lies in one of the assigned ranges (Unicode 7.0, without non-characters,
/// private-use planes and controls other than tab, line feed and carriage return).
bool isAssignedCodePoint(std::uint32_t codePoint) noexcept;

/// Replaces each invalid unit of the string by "?" in place: unassigned code points, non-characters
/// (U+FDD0..U+FDEF, U+FFFE, U+FFFF), the excluded controls and unpaired surrogates. *count (when given)
/// receives the number replaced.
void replaceInvalidCharacters(StrStoreW& text, int* count);
