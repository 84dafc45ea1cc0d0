// batchreporttext_p.h - small text pieces every batch report page is built from: escaped texts, numbers and
// moved line lists.
#pragma once

#include "core/strstorew.h"
#include "support/filestorew.h"

#include <cstdint>
#include <string_view>

/// Appends text escaped for HTML (double quotes kept, or escaped too when keepQuotes is false) and cleaned of
/// characters a page cannot hold. An empty text appends nothing.
void appendEscaped(StrStoreW& out, const StrStoreW& text, bool keepQuotes = true);
/// appendEscaped for a text that is not held in a string.
void appendEscaped(StrStoreW& out, std::u16string_view text, bool keepQuotes = true);
/// Appends value in decimal (a leading "-" when negative), the same in every locale.
void appendNumber(StrStoreW& out, std::int64_t value);
/// Moves the lines of source to the end of target and leaves source empty: a large run's lists are not copied
/// again on their way to the page. Raises EOutOfMemoryError before anything moves when target cannot grow.
void moveLines(FileStoreW& target, FileStoreW& source);
