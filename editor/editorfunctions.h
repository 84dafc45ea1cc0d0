// editorfunctions.h - the editor view helpers every editor pane goes through: caret moves with the focus-line
// flash, caret and line reading, copying a document to and from lines, saving a document, view set-up.
//
// Offsets and columns count UTF-16 units; lines are 0-based document lines. Every helper accepts a null view or
// document and then does nothing, returning the failure value given.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/strstorew.h"

class EditDocument;
class EditView;
class FileStoreW;
class QWidget;

/// A caret place: column (offset minus its line's start) and line, both 0-based.
struct CaretPosition {
    std::int32_t column = 0;
    std::int32_t line = 0;
};

/// Roles of setupEditView.
inline constexpr int kRoleDocumentEditor = 0;
inline constexpr int kRoleResultsView = 1;
inline constexpr int kRoleMessageView = 2;
inline constexpr int kRoleScratchPad1 = 4;
inline constexpr int kRoleScratchPad2 = 8;
inline constexpr int kRoleNoHighlighting = 0x10;

/// Flags of goToLine, goToOffset and setupEditDocument.
inline constexpr std::uint32_t kGoFlash = 1;
inline constexpr std::uint32_t kGoNoScroll = 2;       ///< goToLine
inline constexpr std::uint32_t kGoNoFocus = 4;        ///< goToLine
inline constexpr std::uint32_t kGoCancelSelection = 2;///< goToOffset
inline constexpr std::uint32_t kSetupToolResult = 1;
inline constexpr std::uint32_t kSetupChangeHandler = 0x40;

/// Bit of interfaceclass::Flags4: flash the line the caret moves to.
inline constexpr std::uint32_t kFlags4FocusLine = 0x400000;

/// The main window's master document, whose scheme collections every document copies; null without a main
/// window.
EditDocument* masterEditDocument() noexcept;

/// Sets a view up for its role (kRole...): read-only, wrap, highlighting, tab and indent widths, colours.
void setupEditView(EditView* view, int role);
/// Copies the master document's schemes, sets the parse limit; kSetupToolResult also makes "default" and
/// the HTML type's syntax scheme active. (kSetupChangeHandler: the main window's handler comes with it.)
void setupEditDocument(EditDocument* document, std::uint32_t flags);
/// Shows document in view, inside one update of the view. Either null: nothing.
void setViewDocument(EditView* view, EditDocument* document);
/// Tab width and indent width from the settings; a refused value resets them to 4 and 1.
void applyViewOptions(EditView* view, int group);
/// Editor font and colours from the settings (flags bit 1), or the results font (bit 4).
void applyEditorFontAndColors(EditView* view, std::uint32_t flags);
/// Chooses the glyphs of tab tail, tab head and space for a font (names compared ignoring case).
void setSpecialCharGlyphs(EditView* view, std::u16string_view fontName);

/// Saves a document through a temporary copy renamed over the file. codePage < 0 uses the document's own
/// encoding. bomKind (may be null) receives 1 for 65001, 2 for 1201, 4 for 1200 with writeBom, else 0.
/// Throws Exception "KXSaveToFile(): source is NULL" for a null document and Exception on a failed save
/// (the old file then stays whole).
void KXSaveToFile(EditDocument* document, const StrStoreW& fileName, int codePage, bool writeBom, int* bomKind);
/// Replaces lines by the document's lines (flags 1: at most 25).
void documentToLines(EditDocument* document, FileStoreW& lines, std::uint32_t flags);
/// Replaces the document's text by the lines joined with LF, set once in one compound edit.
void linesToDocument(EditDocument* document, FileStoreW& lines);
/// Re-sets a backwards selection from the smaller to the larger offset, the caret kept where it was.
void normalizeSelection(EditView* view);
bool canUndo(QWidget* control);
bool canRedo(QWidget* control);
void undoIfEditView(QWidget* control);
void redoIfEditView(QWidget* control);

/// {0, 0} for no view.
CaretPosition getCaretPosition(EditView* view);
/// -1 for no view.
std::int32_t getCaretLine(EditView* view);
/// -1 for no document or a line outside 0 .. lineCount - 1.
std::int32_t getLineStartOffset(EditDocument* document, std::int32_t line);
/// line < 0: the caret's line; column cut to the line's length; a line outside does nothing.
void goToLine(EditView* view, std::int32_t line, std::int32_t column, std::uint32_t flags);
/// Note the order: column before line. False for no view or an exception.
bool goToLineColumn(EditView* view, std::int32_t column, std::int32_t line, std::uint32_t flags);
/// False for no view, no document, offset < 0 or > charCount.
bool goToOffset(EditView* view, std::int32_t offset, std::uint32_t flags);
/// Scrolls so the screen line is at the top; false for no view or a negative line.
bool setTopLine(EditView* view, std::int32_t line);
/// Flashes the line of offset in colour, whatever the focus-line option; false for no view or flash list.
bool flashLine(EditView* view, std::int32_t offset, std::uint32_t colour);
/// Gives the control the focus unless the program is closing or the main window is being built.
void focusControlWhenActive(QWidget* control);
