// escapes.h - backslash escapes, JSON string literals, percent escapes, and addresses inside script links.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

/// The character a backslash escape letter stands for: double quote, apostrophe and backslash for
/// themselves, a bell (7), b backspace (8), f form feed (12), n line feed (10), r carriage return (13),
/// t tab (9). 0 for any other letter.
char16_t getEscapedChar(char16_t letter) noexcept;
/// The letter written after a backslash for c (backslash, b, f, n, r, t, and the double quote and "/" unless
/// withBell, which writes the bell as a instead), or 0 when c is written as it is.
char16_t escapeLetterFor(char16_t c, bool withBell) noexcept;
/// The escapes inside single quotes: the apostrophe and the backslash stand for themselves; 0 for others.
char16_t getEscapedCharSingleQuoted(char16_t letter) noexcept;

/// The character a JSON escape other than \u stands for (the letter after the backslash); 0 for others.
char16_t jsonEscapedChar(char16_t letter) noexcept;

/// Status bits of readJsonString.
inline constexpr int kJsonStatusBadText = 0x1;    ///< a control character or the end of the text came first
inline constexpr int kJsonStatusBadEscape = 0x2;  ///< a "\u" without four hexadecimal digits (or, without a
                                                  ///< target, a backslash before an unknown letter)

/// Reads one JSON string literal at text. The target (may be null) is emptied, *end set to null and *status
/// to 0 (either may be null). White space (isSpaceChar) is skipped and a double quote must follow. Characters
/// are copied until the closing quote, which gives 1 and *end just after it. Escapes: \" \/ \\ \b \f \n \r
/// \t, and \u with four hexadecimal digits (the value 0 adds nothing; digits after the four are ordinary
/// text). A control character (U+0000-U+001F, U+007F-U+009F) or the end gives 0, kJsonStatusBadText and *end
/// at it; a bad \u gives 0, kJsonStatusBadEscape and *end at the backslash. A backslash before another letter
/// is copied with a target (reading goes on at the letter) and fails as a bad \u without one. A null text or
/// no opening quote gives 0. The text must not lie in the target's buffer. Raises EOutOfMemoryError.
int readJsonString(StrStoreW* target, const char16_t* text, const char16_t** end, int* status);

/// One escape of a URL's text at position: "+" gives a space and *length 0; "%" and two hexadecimal digits
/// (either case) give that byte and *length 2. Anything else, "%00" and a null position give 0 and *length 0.
/// length may be null.
int decodePercentEscape(const char16_t* position, int* length) noexcept;

/// Flags of getUrlFromScriptLink.
inline constexpr flags_t kScriptLinkOpenWindow = 0x1;  ///< "javascript" (ignoring case) containing "openwindow"
inline constexpr flags_t kScriptLinkLinkPage = 0x2;    ///< "linkpage" (ignoring case), when not 0x1

/// Takes the address out of a script link. Leading white space is skipped; with kScriptLinkOpenWindow the
/// text must begin with "javascript" and contain "openwindow", else with kScriptLinkLinkPage it must begin
/// with "linkpage" (all ignoring case; without either flag no word is needed). After that word the first "("
/// is found, then the first apostrophe or double quote after it, and the target becomes the text up to the
/// next equal quote (empty for adjacent quotes). Returns &target; null when the text (or a null text) has no
/// such form or the quote is not closed, and the target is then empty. Raises EOutOfMemoryError.
StrStoreW* getUrlFromScriptLink(const char16_t* text, StrStoreW& target, flags_t flags);
