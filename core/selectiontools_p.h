// selectiontools_p.h - the character tests the selection tools share, with ASCII answered without the tables.
//
// Most selections are mostly ASCII, and a table lookup costs two dependent loads a unit; the ASCII answers here
// are the tables' own (a test compares every ASCII unit).
#pragma once

#include "core/char16.h"
#include "platform/base/charclass.h"

/// isSpaceChar: in ASCII tab, LF, VT, FF, CR and space.
inline bool isSpaceUnit(char16_t c) noexcept { return c < 0x80 ? c == u' ' || (c >= 9 && c <= 13) : isSpaceChar(c); }
/// isCharAlpha: in ASCII the letters.
inline bool isLetterUnit(char16_t c) noexcept { return c < 0x80 ? isAsciiLetter(c) : isCharAlpha(c); }
