// entities.h - HTML and XML character references: the named tables, one reference, and the basic five.
//
// Names are compared case-sensitively. Three tables exist: the five XML names (quot, amp, apos, lt, gt); the
// HTML 4 table (the 252 entity references of HTML 4.01 and apos); and the HTML5 names that HTML 4.01 does
// not define. A name is looked up in the HTML 4 table first, so lang and rang keep their HTML 4 characters.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

/// Flags of unescapeBasicEntities.
inline constexpr flags_t kUnescapeAmp = 0x01;        ///< "&amp;" becomes "&" (replaced first)
inline constexpr flags_t kUnescapeLt = 0x02;         ///< "&lt;" becomes "<"
inline constexpr flags_t kUnescapeGt = 0x04;         ///< "&gt;" becomes ">"
inline constexpr flags_t kUnescapeQuot = 0x08;       ///< "&quot;" becomes a double quote
inline constexpr flags_t kUnescapeNewString = 0x10;  ///< the slot receives a new exact-size string

/// Copies source (null: the empty text) into the string of a slot, then replaces the references the flags
/// name, in the order amp, lt, gt, quot, each in one left-to-right pass over the whole text; so "&amp;lt;"
/// with kUnescapeAmp | kUnescapeLt ends as "<". With kUnescapeNewString *slot receives a new string (from
/// new, owned by the caller from then on; a string the slot held before is not freed); otherwise the string
/// *slot points to is set. Returns the string in the slot; null, and nothing done, when slot is null or,
/// without kUnescapeNewString, *slot is null. Raises EOutOfMemoryError.
StrStoreW* unescapeBasicEntities(StrStoreW** slot, const char16_t* source, flags_t flags);

/// Flag of decodeEntityAt: try only the five XML names (numeric references are decoded either way).
inline constexpr flags_t kEntityXmlNamesOnly = 0x01;

/// Decodes the one character reference at text, which starts right after an "&". "#" and decimal digits, or
/// "#x" / "#X" and hexadecimal digits, followed by ";" give that number when it is 1 to 65535 (a long run of
/// digits is read without overflow). Otherwise a name followed by ";": with kEntityXmlNamesOnly one of the
/// five XML names, else lookupEntityName of the text up to the first ";". Returns the character, and the
/// characters up to and including the ";" in *length (may be null); 0 and *length 0 when there is no such
/// reference (a null text, no ";", a value out of range, an unknown name, or an HTML5 name that stands for
/// two code points or one above U+FFFF).
char16_t decodeEntityAt(const char16_t* text, int* length, flags_t flags) noexcept;

/// Looks a zero-terminated name up, case-sensitively, in the HTML 4 table and then in the HTML5 table, where
/// only names of one code point not above U+FFFF count. True with the character in *character (may be null);
/// false, and *character left alone, otherwise (a null name too).
bool lookupEntityName(const char16_t* name, char16_t* character) noexcept;
