// editorfunctions.h - the editor view helpers every editor pane goes through: caret moves with the focus-line
// flash, caret and line reading, copying a document to and from lines, saving a document, view set-up.
//
// Offsets and columns count UTF-16 units; lines are 0-based document lines. Every helper accepts a null view or
// document and then does nothing, returning the failure value given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <Qt>

#include "core/strstorew.h"
#include "platform/edit/editencodings.h"

class EditDocument;
class EditView;
enum class EditCommand;
class FileStoreW;
class LineMarkSet;
class QMenu;
class QString;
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
inline constexpr int kRoleUpdateLog = 0x20;       ///< common settings only
inline constexpr int kRoleOptionsPreview = 0x40;  ///< common settings only

/// Groups of applyViewOptions.
inline constexpr int kViewOptionsAll = 0;
inline constexpr int kViewOptionsGutter = 1;
inline constexpr int kViewOptionsSymbols = 2;
inline constexpr int kViewOptionsTabs = 3;

/// Documents up to this many characters get precise scroll bars from setViewDocument.
inline constexpr std::int32_t kPreciseScrollBarLimit = 200000;

/// Flags of goToLine, goToOffset and setupEditDocument.
inline constexpr std::uint32_t kGoFlash = 1;
inline constexpr std::uint32_t kGoNoScroll = 2;       ///< goToLine
inline constexpr std::uint32_t kGoNoFocus = 4;        ///< goToLine
inline constexpr std::uint32_t kSetupToolResult = 1;
inline constexpr std::uint32_t kSetupChangeHandler = 0x40;


/// What the main window lends the views that setupEditView and setViewDocument handle. setupEditView copies
/// the members into the view, so they are filled before the views are set up. Members left empty leave the
/// views without them (no popup menu: the editor's own; no line-attributes handler: the flash list is
/// painted). Main thread only.
/// The main window fills its popup menus, its getFlashLineColors and getLineColors handlers, its updateMenus, the
/// scratch-pad documents, LMDEdit1, its EditEnter, LMDEditStatusChanged and command handlers and the typing-aid
/// reset.
struct EditViewWindowHooks {
    QPointer<QMenu> genericPopup;   ///< results, message and scratch-pad views
    QPointer<QMenu> editorPopup;    ///< the document editors
    std::function<void(EditView&)> editEnter;
    std::function<void(EditView&)> editStatusChanged;
    std::function<void(EditView&, EditCommand& command)> beforeCommand;
    std::function<void(EditView&, EditCommand command, std::u16string_view argument)> afterCommand;
    /// Line attributes of the results views (flash lines only).
    std::function<void(EditView&)> flashLineColors;
    /// Line attributes of the document editors (flash lines and message lines).
    std::function<void(EditView&)> lineColors;
    /// Refreshes the main window's menus with the given MainWindowServices::kMenus bits (kMenusDocumentOptions
    /// after a refused tab width).
    std::function<void(std::uint32_t bits)> refreshMenus;
    /// A view shows another document: the typing aids and the dynamic help start afresh.
    std::function<void(EditView&)> documentShown;
    /// The scratch-pad documents by role (kRoleScratchPad1, kRoleScratchPad2); null for none.
    std::function<EditDocument*(int role)> scratchPadDocument;
    /// The first document editor, whose key bindings every other view takes.
    QPointer<EditView> firstDocumentEditor;
};
EditViewWindowHooks& editViewWindowHooks();

/// The main window's master document, whose scheme collections every document copies; null without a main
/// window.
EditDocument* masterEditDocument() noexcept;

/// Sets a view up for its role (kRole...; the first of bits 1, 2, 4 or 8, 0x10 and role 0 that matches):
/// read-only, Tab keys, tab stop, wrap, scroll bars, highlighting, popup menu and handlers from
/// editViewWindowHooks(); then, with an editor configuration, tab and indent widths, font and colours, no
/// code completion, precise scroll bars and the first document editor's key bindings.
void setupEditView(EditView* view, int role);
/// Copies the master document's schemes, sets the parse limit; kSetupToolResult also makes "default" and
/// the HTML type's syntax scheme active; kSetupChangeHandler installs the main window's documentModifiedChange.
void setupEditDocument(EditDocument* document, std::uint32_t flags);
/// Shows document in view, inside one update of the view; precise scroll bars for documents of at most
/// kPreciseScrollBarLimit characters. Either null: nothing. Then the documentShown hook runs.
void setViewDocument(EditView* view, EditDocument* document);
/// Applies a group of view options (kViewOptions...): gutter bars, special symbols, tab and indent widths
/// (a refused width resets the stored ones to 4 and 1); all three for kViewOptionsAll. No view or no
/// program object: nothing.
void applyViewOptions(EditView* view, int group);
/// Editor font and colours from the settings (flags bit 1), or the results font (bit 4).
void applyEditorFontAndColors(EditView* view, std::uint32_t flags);
/// Chooses the glyphs of tab tail, tab head and space for a font (names compared ignoring case).
void setSpecialCharGlyphs(EditView* view, std::u16string_view fontName);

/// The kind of the mark markers hold for line; 0 for none or null markers.
int getLineMarkKind(const LineMarkSet* markers, std::int32_t line);
/// Marks line with kind under the name "line<line>", replacing a mark of that name. Failures are swallowed.
void setNamedLineMark(LineMarkSet* markers, std::int32_t line, int kind);

/// Fills the editor's list of encodings; once per run (later calls keep the list).
void loadEditorEncodings();
/// The editor's encodings; empty before loadEditorEncodings.
const std::vector<EditEncoding>& editorEncodings();
/// Empties the editor's list of encodings (the main window's teardown).
void clearEditorEncodings();
/// The editor's encoding of a code page; null when the list lacks it.
const EditEncoding* findEditorEncoding(int codePage);
/// The name the editor gives codePage (findEditorEncoding), else "code page <number>".
std::u16string editorEncodingName(int codePage);

/// Saves a document through a temporary copy renamed over the file. codePage < 0 uses the document's own
/// encoding. bomKind (may be null) receives the engine's byte-order-mark kind with writeBom (ZOLENGINE_BOM_UTF8 for
/// 65001, ZOLENGINE_BOM_UTF16BE for 1201, ZOLENGINE_BOM_UTF16LE for 1200), else 0.
/// writtenText (may be null): the UTF-8 text written in place of the document's own (EditDocument::saveToFile).
/// Throws Exception "KXSaveToFile(): source is NULL" for a null document and Exception on a failed save
/// (the old file then stays whole).
void KXSaveToFile(EditDocument* document, const StrStoreW& fileName, int codePage, bool writeBom, int* bomKind,
                  const std::string* writtenText = nullptr);
/// Replaces lines by the document's lines (flags 1: at most 25).
void documentToLines(EditDocument* document, FileStoreW& lines, std::uint32_t flags);
/// Replaces the document's text by the lines joined with LF, set once in one compound edit.
void linesToDocument(EditDocument* document, FileStoreW& lines);
/// Re-sets a backwards selection from the smaller to the larger offset, the caret kept where it was.
void normalizeSelection(EditView* view);
bool canUndo(QWidget* control);
bool canRedo(QWidget* control);
/// The editor's undo on control when it is an edit view, or the hook set by setUndoHook instead. May throw what
/// the undo throws (a failed allocation).
void undoIfEditView(QWidget* control);
/// Replaces what undoIfEditView does by hook (an empty hook restores the editor's own undo); tests make an undo
/// fail with it.
void setUndoHook(std::function<void(QWidget*)> hook);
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
/// False for no view, no document, offset < 0 or > charCount. The caret lands without a selection: a jump never
/// selects the text it passed.
bool goToOffset(EditView* view, std::int32_t offset, std::uint32_t flags);
/// Scrolls so the screen line is at the top; false for no view or a negative line.
bool setTopLine(EditView* view, std::int32_t line);
/// Flashes the line of offset in colour, whatever the focus-line option; false for no view or flash list.
bool flashLine(EditView* view, std::int32_t offset, std::uint32_t colour);
/// Gives the control the focus unless the program is closing or the main window is being built.
void focusControlWhenActive(QWidget* control);
/// Saves each modified scratch pad (editViewWindowHooks().scratchPadDocument) to its file in UTF-8 without a
/// byte-order mark, whatever encoding the pad was read in, when the scratch-pad option is on and the pads were
/// loaded in this run. A pad that fails to save is left modified and the other is still saved.
void saveScratchPads();
/// Reads a scratch pad's file into document by the rule saveScratchPads writes it by: UTF-8 (a byte-order mark, when
/// the file begins with one, decides), or the ANSI page when the bytes are not well-formed UTF-8 (a pad written in
/// that page before). A charset the text declares counts for nothing: a pad holding a pasted page is still the
/// program's own file. True when read; false (no document, no name, an unreadable file) leaves the text as it was.
bool loadScratchPad(EditDocument* document, const StrStoreW& file);
