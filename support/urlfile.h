// urlfile.h - links to texts that may be file paths, for the HTML of reports.
#pragma once

#include "core/strstorew.h"

/// Without append, target is emptied first. Without link the text is appended unchanged. With link an anchor
/// is appended: "<a href=\"", the address, "\">", the text, "</a>". The address of a drive path (a letter,
/// ":" and a backslash at its start, isDrivePath) is its file URL (StrStoreW::makeFileUrl) with every space
/// as "%20"; any other text is its own address. Nothing is HTML-escaped. text may be target. Raises
/// EOutOfMemoryError.
void makeLinkHtml(const StrStoreW& text, StrStoreW& target, bool link, bool append);
