// selectedtext.h - the text tools' part on an edit view: taking the selected text whole, putting a tool's result in
// its place as one undo step, and sorting the selected lines.
//
// Main thread only. Offsets are UTF-16 offsets into the view's document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class EditView;

/// The selection made plain first (a column selection becomes its main range, an end between CR and LF moves
/// behind the LF, so no line break is cut in two), then its text; empty without a selection or a document.
std::u16string plainSelectedText(EditView& view);

/// Whether the selection ends where its line ends: before a line break or at the end of the document.
bool selectionEndsLine(const EditView& view);

/// The selection of view replaced by text as one undo step; the new text is selected, with the caret at the end
/// where it was. False, and nothing changed, when the document or the view is read-only or there is no document.
/// Raises EOutOfMemoryError, before anything changed, when the document cannot hold that much text.
bool replaceSelectedText(EditView& view, std::u16string_view text);

/// Sorts the selected lines of view (kSortCaseSensitive and kSortDescending of core/selectiontools.h; stable)
/// and shows "<n> line(s) sorted." in the status bar, also when the order stays. Nothing without a view or a
/// selection; a read-only document is refused with a red status note.
void sortSelectedLines(EditView* view, std::uint32_t flags);

/// The refusal the text tools show in the status bar for a read-only document.
inline constexpr const char16_t* kSelectionReadOnlyText = u"Can't change a read only document.";
