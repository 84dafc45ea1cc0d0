// editview.h - an edit view: a QScintilla editor showing an EditDocument, spoken to in UTF-16 offsets.
//
// Any number of views may show one document; they share its Scintilla document, so an edit in one is seen by
// all. A view without a document of ours shows a private empty one. Per-view state (caret, selection, scroll,
// wrap, lexer, hooks) lives here; text, markers, line classes and undo belong to the document.
//
// Margins: 0 line numbers, 1 bookmarks, 2 the fold bar; the others stay hidden. Bookmarks are Scintilla
// markers, so they live in the shared document and follow its edits.
//
// In a dialog the view leaves Escape to the dialog (its Cancel) unless a completion list or call tip is open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <Qsci/qsciscintilla.h>

class EditDocument;
class QMenu;
class QMimeData;
class QKeyEvent;
class QsciLexer;

/// The gutter bars a view shows. The paddings (pixels) widen the line-number bar; the editor right-aligns
/// the numbers, so the room of both paddings ends up to the left of them.
struct GutterBars {
    bool lineNumbers = false;
    bool fold = false;
    bool bookmarks = false;
    int lineNumberPaddingLeft = 0;
    int lineNumberPaddingRight = 0;
};

/// Glyph notation of a character code: "#" and a decimal code or "#$" and a hexadecimal one ("#9472",
/// "#$BB"). Returns the code, or 0 for text in neither form or a code outside Unicode.
char32_t parseGlyphCode(std::u16string_view glyph) noexcept;

/// How a view wraps long lines: not at all, at the window's edge, or at the right-margin column.
enum class EditWrap { None, Window, Ruler };

/// The behaviour settings of a view that the window's options switch (the look of the text and the gutter
/// are set elsewhere).
struct EditViewSettings {
    bool rightMarginLine = false;     ///< a vertical line at rightMarginColumn
    int rightMarginColumn = 80;       ///< in characters; below 1 counts as 1
    EditWrap wrap = EditWrap::None;
    bool dragDropEditing = true;      ///< off: text dragged onto the view is refused
    bool cursorBoundToChars = true;   ///< off: the caret may stand past a line's end (virtual space)
    bool useTabs = false;             ///< indenting inserts tab characters
    bool autoIndent = false;          ///< a new line takes the indentation of the one before
    bool highlightCaretLine = false;
    bool keepTrailingBlanks = true;   ///< off: Enter removes the blanks at the end of the line it leaves
    bool horizontalRuler = false;     ///< a column ruler above the text
    bool verticalRuler = false;       ///< a line ruler left of the gutter
    bool operator==(const EditViewSettings&) const = default;
};

class EditRuler;
class EditView;

/// The editor commands that a view's command hooks see, and that the before-command hook may change. Keys
/// bound to none of these pass as Other.
enum class EditCommand {
    Other,
    TypedChar,             ///< a character typed at the caret (the argument: its text)
    BackspaceOrUnindent,
    Tab,                   ///< the Tab key (Shift+Tab too: the hook tells them apart by the Shift key)
    TabOrIndent,
    Indent,                ///< the selected lines by one indentation width
    Unindent,
    IndentToPrevious,      ///< the selected lines to the next indentation column of the lines above
    UnindentToPrevious,
    NewLine,
    TypeText,              ///< text typed by the program (the argument: the text)
};

/// Switches keep-blanks and backspace-unindents on for its scope, so that generated text and the commands run
/// for it are not changed by those options; the view's own settings come back on every way out.
class InsertionSettingsScope {
public:
    explicit InsertionSettingsScope(EditView& view);
    ~InsertionSettingsScope();
    InsertionSettingsScope(const InsertionSettingsScope&) = delete;
    InsertionSettingsScope& operator=(const InsertionSettingsScope&) = delete;

private:
    EditView& view_;
    bool keepBlanks_;
    bool backspaceUnindents_;
};

/// Code handed a QObject it did not make (focus widgets, event filters, accessibility factories) finds an edit
/// view with qobject_cast, never dynamic_cast: some of Qt's own objects (the web engine's) carry no type
/// information, and a dynamic_cast on one of them crashes.
class EditView : public QsciScintilla {
    Q_OBJECT

public:
    explicit EditView(QWidget* parent = nullptr);
    ~EditView() override;
    EditView(const EditView&) = delete;
    EditView& operator=(const EditView&) = delete;

    /// Shows document (null: a private empty document). The document must outlive the view or detach it.
    void setEditDocument(EditDocument* document);
    EditDocument* editDocument() const noexcept { return document_; }
    /// Stops showing the document (it is going away); the view shows a private empty document.
    void detachEditDocument();
    /// Gives the view the lexer of its document's active syntax scheme (none for an empty name, or when
    /// highlighting is off).
    void applySyntaxScheme();
    /// setLexer for a document just handed over that no lexer styled yet, without resetting its styles.
    void setLexerKeepingStyles(QsciLexer& lexer);
    /// Off: the view shows plain text whatever its document's syntax scheme, now and after document changes.
    void setSyntaxHighlighting(bool on);
    bool syntaxHighlighting() const noexcept { return syntaxHighlighting_; }

    // ---- caret and selection (UTF-16 offsets into the document) ----
    std::int32_t caretOffset() const;
    /// Puts the caret at offset; with cancelSelection the anchor goes with it.
    void setCaretOffset(std::int32_t offset, bool cancelSelection);
    std::int32_t anchorOffset() const;
    void setSelectionOffsets(std::int32_t anchor, std::int32_t caret);
    void scrollCaretIntoView();
    /// Whether anchor and caret differ (a column selection counts by its main range).
    bool hasSelection() const;
    /// The text between anchor and caret, in document order; reads only that range. Empty without a document.
    std::u16string selectionText() const;
    /// A column or multiple selection becomes the plain selection of its main range (anchor and caret kept), and
    /// a selection end between a CR and its LF moves behind the LF, so the selection names whole characters and
    /// line breaks and what is deleted is exactly what selectionText read.
    void makePlainSelection();

    // ---- editor commands at the caret ----
    /// Runs command through the command hooks: beforeCommand may change it, then it runs, then afterCommand sees
    /// what ran. argument: the text of TypedChar and TypeText.
    void runCommand(EditCommand command, std::u16string_view argument = {});
    /// The new-line command: a line break at the caret, indented by auto-indent when it is on; with keep-blanks
    /// off the blanks at the end of the line it leaves go, as with the Enter key.
    void newLine() { runCommand(EditCommand::NewLine); }
    /// The tab command: indents the selected lines, else a tab (or spaces) at the caret.
    void tab() { runCommand(EditCommand::Tab); }
    /// Backspace; with backspace-unindents on and the caret in a line's indentation, one indentation step.
    void backspaceOrUnindent() { runCommand(EditCommand::BackspaceOrUnindent); }
    /// Inserts text at the caret in insert mode whatever the overtype mode and puts the caret behind it; a
    /// selection is not replaced (callers delete it first).
    void typeText(std::u16string_view text) { runCommand(EditCommand::TypeText, text); }
    /// The line break the new-line command inserts (the document's line-end mode): CR LF, CR or LF.
    std::u16string_view lineBreak() const;
    /// Whether the new-line command gives the new line the indentation column of the nearest line above it that is
    /// not empty (blanks count as text), written over the blanks that start the text it carries down: auto-indent
    /// on, with no syntax scheme or one that keeps the indentation. False for a scheme with block rules of its own.
    bool newLineKeepsIndentation() const;
    /// The blanks the editor writes for an indentation of column: tabs first when indenting uses tabs, then spaces.
    std::u16string indentationText(long column) const;
    /// Keep-blanks alone, leaving the other behaviour settings as they are.
    void setKeepTrailingBlanks(bool keep) noexcept { viewSettings_.keepTrailingBlanks = keep; }
    /// The first and last document lines shown in the window (folded and wrapped lines counted as shown).
    std::pair<std::int32_t, std::int32_t> visibleDocumentLines() const;
    /// Makes the line of offset visible (unfolds it).
    void ensureOffsetVisible(std::int32_t offset);

    // ---- screen lines ----
    /// The screen (display) line of offset, counting wrapped sub-lines and folded lines.
    std::int32_t screenLineOfOffset(std::int32_t offset) const;
    std::int32_t topScreenLine() const;
    /// Scrolls so that screen line is at the top; false for a negative line.
    bool setTopScreenLine(std::int32_t line);
    std::int32_t screenLinesOnScreen() const;
    /// The document line shown on screen line (folded and wrapped lines counted); the last line past the end.
    std::int32_t documentLineOfScreenLine(std::int32_t screenLine) const;

    void setWrapToWindow(bool wrap);
    /// Whether the view wraps, or takes its wrapping up again when shown (see wrapHeldWhileHidden).
    bool wrapsToWindow() const;
    /// The editor's wrap mode; a wrapping view keeps the layouts of the shown lines only (see the .cpp).
    void setWrapMode(WrapMode mode) override;
    /// True while a wrapping view hidden in a shown window (a split pane closed) does not wrap: the editor
    /// component wraps each changed line of every view, shown or not, in the background, which lays out the whole
    /// line, seconds for a long one. Held from the first change of its text or its own hiding on, until it is
    /// shown: it wraps then, the shown lines at once and the rest in the background.
    bool wrapHeldWhileHidden() const noexcept { return wrapHeld_; }
    /// Takes every behaviour setting at once. Wrapping at the ruler is wrapping to the window with a right
    /// text margin that leaves rightMarginColumn average characters of room; it follows each resize.
    void setViewSettings(const EditViewSettings& settings);
    const EditViewSettings& viewSettings() const noexcept { return viewSettings_; }
    /// The right text margin in pixels that wrapping at the ruler keeps now (0 for the other wrap modes).
    int rulerWrapMargin() const;
    /// The column ruler above the text and the line ruler beside it; null while the settings have them off.
    EditRuler* horizontalRuler() const noexcept { return horizontalRuler_; }
    EditRuler* verticalRuler() const noexcept { return verticalRuler_; }

    // ---- role settings ----
    /// Off: Tab and Shift+Tab move the focus to the next or previous control instead of reaching the text.
    void setTakesTabKeys(bool takes) noexcept { takesTabKeys_ = takes; }
    bool takesTabKeys() const noexcept { return takesTabKeys_; }
    /// On: Tab focus reaches the view (strong focus); off: clicks only.
    void setTabStop(bool on);
    bool tabStop() const;
    /// Off: no horizontal scroll bar (wrapped views scroll vertically only).
    void setHorizontalScrollBarShown(bool shown);
    bool horizontalScrollBarShown() const;
    /// On: the horizontal scroll range follows the widest line shown; off: a fixed range, so long documents
    /// are not measured.
    void setPreciseScrollBars(bool precise);
    bool preciseScrollBars() const noexcept { return preciseScrollBars_; }
    /// The menu shown on a right click (borrowed; null or gone: the editor's own menu).
    QPointer<QMenu> popupMenu;
    /// Makes this view's key bindings those of source (every command's key and alternate key).
    void copyKeyBindingsFrom(EditView& source);

    // ---- look ----
    /// Font, text colour and background of the text; kept across lexer changes (a lexer's styles take them,
    /// syntax colours other than the default stay the lexer's).
    void setTextFontAndColors(const QFont& font, const QColor& text, const QColor& background);
    /// The text font last given by setTextFontAndColors; the widget's own font before that.
    QFont textFont() const { return look_ ? look_->font : font(); }
    /// Shows the gutter bars; the line-number bar is as wide as the numbers of the last line plus the paddings.
    void setGutterBars(const GutterBars& bars);
    const GutterBars& gutterBars() const noexcept { return gutterBars_; }
    /// Colour of the line numbers; kept across lexer changes.
    void setLineNumberColor(const QColor& color);
    /// Colour of the fold bar's tree lines and boxes; kept across lexer changes.
    void setFoldBarLineColor(const QColor& color);
    /// Whitespace marks for tabs and spaces and the marks of line ends, shown or hidden together.
    void setSpecialSymbolsShown(bool shown);
    bool specialSymbolsShown() const;
    /// The mark at the end of a wrapped line's sub-lines.
    void setWrapSymbolShown(bool shown);
    bool wrapSymbolShown() const;
    /// Chooses how tabs and spaces are marked from glyphs in the glyph notation (parseGlyphCode): a tab is
    /// an arrow to its tab stop whatever its glyphs; a space is a dot, larger for a bullet than for a middle
    /// dot. The glyph texts are kept as given.
    void setSpecialCharGlyphs(std::u16string_view tabTail, std::u16string_view tabHead, std::u16string_view space);

    // ---- bookmarks (document lines) ----
    /// Sets or clears the bookmark of line; false for a line outside the document.
    bool toggleBookmark(std::int32_t line);
    bool hasBookmark(std::int32_t line) const;
    /// The next bookmarked line after line (wrapping to the top), -1 when there is none.
    std::int32_t nextBookmark(std::int32_t line) const;
    /// The previous bookmarked line before line (wrapping to the bottom), -1 when there is none.
    std::int32_t previousBookmark(std::int32_t line) const;
    /// Moves the caret to the start of the next or previous bookmarked line from the caret's; false for none.
    bool goToNextBookmark();
    bool goToPreviousBookmark();
    void clearBookmarks();

    // ---- undo ----
    /// The editor's undo and redo, through the document (menus, toolbars and the keys bound to them alike), so
    /// its markers follow and a large step costs time in proportion to the text; the caret goes to the change.
    /// Nothing happens to a read-only document.
    void undo() override;
    void redo() override;

    // ---- editing commands (one undo step each) ----
    /// The selected text; empty without a selection.
    std::u16string selectedText16() const;
    /// Replaces the selection with text, or inserts it at the caret without a selection; the caret ends after it.
    void replaceSelection(std::u16string_view text);
    /// The lines the selection covers (a selection ending at the start of a line leaves that line out), or the
    /// caret's line without one: first and last document lines.
    std::pair<std::int32_t, std::int32_t> selectedLines() const;
    /// Shifts the selected lines by one indentation width: right for direction 1, left for -1 (blank lines and
    /// lines already at the margin stay). smart: to the next indentation column of the nearest non-blank line
    /// above the first selected line, in the direction given, when there is one on the way; else one width.
    void indentLines(int direction, bool smart);
    void deleteLine();
    void deleteToLineEnd();
    /// The word deletions stop at the document's word separators (as the word moves and double-click do).
    void deleteWordLeft();
    void deleteWordRight();
    /// Inserts a copy of the selected lines (the caret's line without a selection) above them, so they stand
    /// twice in a row; a last line without a line break gets the document's break between the copies.
    void duplicateLines();
    /// The word characters from the document's word separators (the lexer's own without separators).
    void applyWordSeparators();
    /// The view whose popup menu opened last; null when none did or it has gone.
    static EditView* popupComponent();

    // ---- folding (document lines; the fold levels come from the lexer, so only with the fold bar) ----
    /// The fold header that holds line, -1 when none does.
    std::int32_t foldParent(std::int32_t line) const;
    /// Folds (or unfolds) the fold headers inside parent's fold (the whole document for -1); topOnly: only the
    /// outermost headers of that range.
    void foldAllIn(std::int32_t parent, bool fold, bool topOnly);
    /// Folds the fold of header line; false when line is no fold header.
    bool foldHeaderLine(std::int32_t line);
    /// Whether line is a fold header that is folded.
    bool isFolded(std::int32_t line) const;

    // ---- plain search ----
    /// Looks for text (case-sensitive, no pattern, no whole-word rule) forward from offset (UTF-16) without
    /// wrapping; a match is selected (caret at its end) and scrolled into view, and text becomes the view's last
    /// search. False for an empty text or no match (the selection stays).
    bool findPlainForward(std::u16string_view text, std::int32_t offset);
    /// Looks for the last search's text again from the caret (F3); false without a last search or a match.
    bool findNextPlain();
    /// The text of the view's last search; empty before the first.
    const std::u16string& lastSearchText() const noexcept { return lastSearchText_; }

    // ---- hooks ----
    /// Called before a command runs, from a key or from runCommand; it may change the command (a changed key
    /// command runs as the new command instead of the key).
    std::function<void(EditView&, EditCommand& command)> beforeCommand;
    /// Called after a command ran, with the command that ran and its argument.
    std::function<void(EditView&, EditCommand command, std::u16string_view argument)> afterCommand;
    /// Called after each paint of the text area; the line-attribute handlers (flashes) hang here.
    std::function<void(EditView&)> linesPainted;
    /// Called when the view receives the focus.
    std::function<void(EditView&)> entered;
    /// Asked while something is dragged over the view (drop false) and when it is dropped (drop true): true
    /// takes the drop away from the editor (dropped files); false lets the editor handle it (dropped text).
    std::function<bool(EditView&, const QMimeData& data, bool drop)> fileDrop;
    /// Called when the caret, the selection, the text or the scroll position changed.
    std::function<void(EditView&)> statusChanged;
    /// Asked for each key with Ctrl or Alt before the editor claims it: true leaves the key to the window's
    /// shortcut (a menu item's key), even when the editor has a command of its own on it.
    std::function<bool(QKeyCombination key)> windowClaimsKey;
    /// Offered a key with Ctrl, Alt or Meta that reached the view although the editor has no command for it (the
    /// window's shortcut did not take it: Ctrl+Shift+digit arrives as the shifted character on most layouts):
    /// true when the window ran a command for it. Such a key never types its character, taken or not.
    std::function<bool(QKeyCombination key)> windowRunsKey;

    /// The digit key (Qt::Key_0 .. Qt::Key_9) of the key row the pressed key sits on, whatever character the
    /// layout and Shift made of it; 0 for any other key. Read from the key's scan code on the digit row, or,
    /// for a key without one (made by a program), from the shifted digits of a US layout.
    static int digitRowKey(const QKeyEvent& event);

    /// What the view was set up for (the editor helpers' roles) and the glyphs chosen for special characters.
    int role = 0;
    std::u16string tabTailGlyph, tabHeadGlyph, spaceGlyph;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void recolor(int start = 0, int end = -1) override;

private:
    friend class EditDocument;
    static void notePopupComponent(EditView* view);
    EditViewSettings viewSettings_;
    std::u16string lastSearchText_;
    void applyRulerWrap();
    /// Makes or removes the rulers by the settings and gives them room in the frame.
    void applyRulers();
    /// Puts the rulers beside the viewport and repaints them.
    void layoutRulers();
    EditRuler* horizontalRuler_ = nullptr;
    EditRuler* verticalRuler_ = nullptr;
    /// Has the lines the next paint shows (and wraps) styled before the text above them, when that is not styled.
    void styleShownLines();
    /// Whether the caret's line lies wholly inside the window.
    bool caretShown() const;
    bool caretToShow_ = false;   ///< a wrapping view scrolled to the caret: the next paint checks it is shown
    WrapMode wrapWanted_ = WrapNone;   ///< the wrap mode given, which the editor has unless it is held
    bool wrapHeld_ = false;
    /// Holds the wrapping (see wrapHeldWhileHidden) when the view wraps and is hidden in a shown window; true when
    /// it is held.
    bool holdWrapWhileHidden();
    /// Gives the editor mode, with the layout cache a wrapping view keeps.
    void applyWrapMode(WrapMode mode);
    /// The hooks' command of a key press: a key bound to an editor command maps by that command, an unbound key
    /// with printable text is a typed character; nothing for a key that runs no command.
    std::optional<EditCommand> commandOfKey(const QKeyEvent& event) const;
    /// Whether the editor's key bindings hold a command for the key as pressed.
    bool editorBindsKey(const QKeyEvent& event) const;
    /// The editor command (QsciCommand::Command) bound to the key as pressed, 0 for none.
    int boundCommandOfKey(const QKeyEvent& event) const;
    /// Runs command itself (the command's own behaviour, without the hooks).
    void executeCommand(EditCommand command, std::u16string_view argument);
    /// Draws the caret line as a band, or as a frame while the caret's line has a background colour of its own
    /// (a line class, a flash), so that line's text keeps its contrast.
    void fitCaretLineToLineColors();
    /// Fits the caret line now, or at the end of the next paint while the document holds the frames or a fit is
    /// due there already: the lines shown take their colours when painted, so a fit before then would see lines
    /// whose colours are being replaced, and each change of the frame has the editor lay out every line again.
    void followLineColors();
    bool caretLineFitDue_ = false;
    static constexpr long kCaretLineFrameWidth = 2;   // pixels
    void trimTrailingBlanks(long line);
    EditDocument* document_ = nullptr;
    std::unique_ptr<QsciLexer> lexer_;
    bool takesTabKeys_ = true;
    bool syntaxHighlighting_ = true;
    bool preciseScrollBars_ = false;
    bool attaching_ = false;   // a document is being handed to the view: styling waits for the painting
    bool settingLexer_ = false;   // the lexer is being set: styling waits for the painting
    GutterBars gutterBars_;
    struct TextLook { QFont font; QColor text; QColor background; };
    std::optional<TextLook> look_;
    std::optional<QColor> lineNumberColor_;
    std::optional<QColor> foldLineColor_;

    void applyTextLook();
    /// unfold: without the fold bar, shows every folded line again.
    void applyFolding(bool unfold = true);
    void updateLineNumberWidth();
    /// updateLineNumberWidth when the line count has another number of digits than the bar was made for.
    void fitLineNumberWidth();
    std::size_t lineNumberDigits_ = 0;
    std::int32_t lineCountShown() const;
};
