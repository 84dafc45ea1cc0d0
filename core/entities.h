// entities.h - HTML and XML character references: the named tables, one reference, the references of a text,
// and the basic five.
//
// Names are compared case-sensitively. Three tables exist: the five XML names (quot, amp, apos, lt, gt); the
// HTML 4 table (the 252 entity references of HTML 4.01 and apos); and the HTML5 names that HTML 4.01 does
// not define. A name is looked up in the HTML 4 table first, so lang and rang keep their HTML 4 characters.
#pragma once

#include <cstddef>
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

/// Characters decodeEntityTo may read, from its text on, whatever the reference's length.
inline constexpr std::size_t kEntityWindow = 16;

/// decodeEntityAt for a text whose first ";" is known to be text[semicolon], kEntityWindow characters from
/// text on being readable: the character, the reference being semicolon + 1 characters long, or 0 when there
/// is no reference. A name that short is read a word at a time, so a reference costs a few dozen
/// instructions where reading its name a character at a time costs some hundred.
char16_t decodeEntityTo(const char16_t* text, std::size_t semicolon, flags_t flags) noexcept;

/// True when c may follow the "&" of a reference: "#", or a letter or digit (beyond ASCII by the character
/// tables).
bool startsEntityReference(char16_t c) noexcept;

/// What decodeReferences did.
struct ReferenceCounts {
    int decoded = 0;     ///< references replaced by their characters
    int unresolved = 0;  ///< references neither decoded nor accepted by the callback
};

/// The decoding of StrStoreW::decodeEntities (which see for the callback and the flags) from text[first] on,
/// where text[length] is the terminator and text[first] is the first "&" followed by what starts a
/// reference: writes the text from there on, its references decoded, to out[first] on, and returns the
/// index after the last character written (no terminator is written). out is text itself or a block of at
/// least length + 1 characters. The writing never runs ahead of the reading (every reference is at least three
/// characters and decodes to one), so in place what is still to be read, and what the callback is shown, is
/// never overwritten.
std::size_t decodeReferences(const char16_t* text, std::size_t length, std::size_t first, char16_t* out,
                             StrStoreW::EntityCallback callback, void* userValue, flags_t flags,
                             ReferenceCounts& counts);

/// Looks a zero-terminated name up, case-sensitively, in the HTML 4 table and then in the HTML5 table, where
/// only names of one code point not above U+FFFF count. True with the character in *character (may be null);
/// false, and *character left alone, otherwise (a null name too).
bool lookupEntityName(const char16_t* name, char16_t* character) noexcept;
