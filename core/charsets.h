// charsets.h - the table between charset names and code pages.
//
// 28 rows, searched in order, so a code page with several names answers its first: 1201 gives "utf-16",
// 932 "shift-jis", 12001 "utf-32". There are no rows for windows-1254, windows-1255 and windows-1256.
#pragma once

/// The code page of the first row whose name equals name ignoring case (char16CompareNoCase); -1 when no
/// row does or name is null.
int getCodePageFromCharset(const char16_t* name) noexcept;

/// The name of the first row with that code page (a static text), or null when no row has it.
const char16_t* getCharsetFromCodePage(int codePage) noexcept;
