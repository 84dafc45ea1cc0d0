// batchreporttext.cpp - small text pieces every batch report page is built from.
#include "batch/batchreporttext_p.h"

#include "core/char16.h"
#include "core/codepoints.h"

void appendEscaped(StrStoreW& out, const StrStoreW& text, bool keepQuotes) {
    if (text.isEmpty()) return;
    StrStoreW piece;
    StrStoreW::escapeHtml(piece, text, nullptr, keepQuotes ? StrStoreW::kHtmlKeepQuotes : 0);
    replaceInvalidCharacters(piece, nullptr);
    out.append(piece);
}

void appendEscaped(StrStoreW& out, std::u16string_view text, bool keepQuotes) {
    if (text.empty()) return;
    appendEscaped(out, StrStoreW(text), keepQuotes);
}

void appendNumber(StrStoreW& out, std::int64_t value) {
    char16_t digits[kDecimalUnitsMax];
    const char16_t* end = writeDecimal(digits, value);
    out.append(digits, static_cast<int>(end - digits));
}

void moveLines(FileStoreW& target, FileStoreW& source) {
    target.updateArrayLength(target.inarray + source.inarray);  // may throw: nothing has moved yet
    for (StrStoreW* line : source) target.push(line);
    // The lines belong to target now: empty source without deleting them.
    source.owns = 0;
    source.clear();
    source.owns = 1;
}
