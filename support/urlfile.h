// urlfile.h - links to texts that may be file paths, for the HTML of reports.
#pragma once

#include "core/strstorew.h"

/// Whether a report may hyperlink text: an address with no scheme (relative), a drive letter, or the scheme http,
/// https, ftp or file (ignoring case, read after decoding character references and without the blanks, tabs
/// and line breaks a browser drops). Any other scheme ("javascript:", "data:" ...) is refused.
bool isLinkableAddress(const StrStoreW& text);

/// Without append, target is emptied first. Without link, or when isLinkableAddress refuses the text, the
/// text is appended unchanged (plain text: callers pass HTML-safe text). Otherwise an anchor is appended:
/// "<a href=\"", the address, "\">", the text, "</a>". The address of a drive path (a letter, ":" and a
/// backslash at its start, isDrivePath) is its file URL (StrStoreW::makeFileUrl) with every space as "%20"; any
/// other text is its own address. Nothing is HTML-escaped. text may be target. Raises EOutOfMemoryError.
void makeLinkHtml(const StrStoreW& text, StrStoreW& target, bool link, bool append);
