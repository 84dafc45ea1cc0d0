// selectedtext.cpp - the text tools' part on an edit view: the selection taken whole and replaced as one undo step.
#include "editor/selectedtext.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/selectiontools.h"
#include "core/textsearch.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "program/mainwindowservices.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Reads, tests and replaces the selection of an edit view for tools that work on whole text.
// sortSelectedLines shows the usual path: plainSelectedText first normalizes the selection and
// copies it, the tool works on the copy, and replaceSelectedText writes the result over the
// selection still standing in the view. The selection must therefore not move between the first
// and the last step.
std::u16string plainSelectedText(EditView& view) {
    if (!view.editDocument() || !view.hasSelection()) return {};
    view.makePlainSelection();
    return view.selectionText();
}

bool selectionEndsLine(const EditView& view) {
    const EditDocument* document = view.editDocument();
    if (!document) return true;
    // The caret may stand before or after the anchor, so the larger offset is the end.
    const std::int32_t end = std::max(view.anchorOffset(), view.caretOffset());
    const std::int32_t line = document->lineFromOffset(end);
    // With a line start of 10 and a length of 5, an end of 15 or more counts as the line's end,
    // and 14 does not.
    return end >= document->lineStart(line) + document->lineLength(line);
}

bool replaceSelectedText(EditView& view, std::u16string_view text) {
    EditDocument* document = view.editDocument();
    if (!document || document->isReadOnly() || view.isReadOnly()) return false;
    const std::int32_t anchor = view.anchorOffset();
    const std::int32_t caret = view.caretOffset();
    const std::int32_t start = std::min(anchor, caret);
    // Counted in 64 bits so the sum below cannot overflow: 100 characters with 20 to 50 selected
    // keep 70.
    const std::int64_t kept = std::int64_t{document->charCount()} - (std::max(anchor, caret) - start);
    // Offsets are 32-bit: a result that would take the document past them is refused before anything changes.
    if (kept + static_cast<std::int64_t>(text.size()) > std::numeric_limits<std::int32_t>::max())
        throw EOutOfMemoryError(joinText({u"replaceSelectedText(): the document cannot hold ",
                                          decimalText(text.size()), u" more characters"}));
    // The cast cannot overflow, because start is at most kept and the check above has bounded kept
    // plus the new length.
    const auto end = static_cast<std::int32_t>(start + static_cast<std::int64_t>(text.size()));
    UndoGroup undo(*document);
    view.replaceSelection(text);
    // Anchor and caret are put back in their old order, so extending the selection goes on in the
    // same direction.
    if (caret >= anchor) view.setSelectionOffsets(start, end);
    else view.setSelectionOffsets(end, start);
    return true;
}

void sortSelectedLines(EditView* view, std::uint32_t flags) {
    if (!view) return;
    const std::u16string selected = plainSelectedText(*view);
    if (selected.empty()) return;
    const SelectionToolResult sorted = guardAllocation(
        [&] { return joinText({u"sortSelectedLines(): can't allocate memory, characters: ",
                               decimalText(selected.size())}); },
        [&] { return sortLinesText(selected, flags, lineBreakOf(selected, view->lineBreak())); });
    MainWindowServices* window = mainWindowServices();
    // Unchanged text skips the replacement, so no undo step arises, and a read-only document whose
    // lines are already in order gets the success message.
    if (sorted.text != selected && !replaceSelectedText(*view, sorted.text)) {
        if (window) window->showStatusMessage(kSelectionReadOnlyText,
                                              MainWindowServices::kStatusError | MainWindowServices::kStatusBeep);
        return;
    }
    // The order may have stayed: the lines were sorted all the same, and say so.
    const StrStoreW message = pluralString(u" line", static_cast<std::int64_t>(sorted.lines));
    if (window)
        window->showStatusMessage(joinText({decimalText(sorted.lines), message.view(), u" sorted."}).c_str(),
                                  MainWindowServices::kStatusResult);
}
