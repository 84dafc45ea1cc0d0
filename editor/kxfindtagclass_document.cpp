// kxfindtagclass_document.cpp - the matching-tag scanner's reader of an edit document.
#include "editor/kxfindtagclass.h"

#include "platform/edit/editdocument.h"

#include <algorithm>

EditDocumentTagScanText::EditDocumentTagScanText(const EditDocument& document)
    : document_(document), length_(document.charCount()) {}

std::int32_t EditDocumentTagScanText::read(std::int32_t from, std::int32_t count, std::u16string& out) const {
    // Whole lines: the range's edges are line starts (or the text's end), which never split a surrogate pair, as
    // an offset inside a long line might.
    const std::int32_t last = std::min(length_, from + std::max(count, 1)) - 1;
    const std::int32_t firstLine = document_.lineFromOffset(from);
    const std::int32_t lastLine = document_.lineFromOffset(last);
    const std::int32_t start = document_.lineStart(firstLine);
    const std::int32_t next = lastLine + 1 < document_.lineCount() ? document_.lineStart(lastLine + 1) : length_;
    out = document_.textRange(start, next - start);
    return start;
}
