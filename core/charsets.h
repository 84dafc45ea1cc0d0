// charsets.h - the table between charset names and code pages.
//
// Searched in order, so a code page with several names answers its first: 1201 gives "utf-16", 932 "shift-jis",
// 12001 "utf-32", 51932 "euc-jp". Every encoding the editor offers is found by each label browsers read for it
// ("latin1", "gb2312", "ks_c_5601-1987", ...).
#pragma once

/// The code page of the first row whose name equals name ignoring case (char16CompareNoCase); -1 when no
/// row does or name is null.
int getCodePageFromCharset(const char16_t* name) noexcept;

/// The name of the first row with that code page (a static text), or null when no row has it.
const char16_t* getCharsetFromCodePage(int codePage) noexcept;
