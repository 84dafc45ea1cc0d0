// editdocument.h - the edit document: a text that exists and is edited without any view, shared by the views
// that show it.
//
// Each document owns a hidden worker editor; its Scintilla document is what the views attach to, so edits made
// through any view or through the document itself are one text. Every offset and column this class takes or
// gives counts UTF-16 code units; Scintilla's UTF-8 byte positions are converted in one place (bytePosition,
// utf16Offset), helped by Scintilla's UTF-16 line index. Loading and saving decode and encode through our own
// converters (FileStoreW), not Scintilla's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/strstorew.h"
#include "platform/edit/batchundolog.h"
#include "platform/edit/linemarkset.h"
#include "platform/edit/markerset.h"
#include "platform/edit/namedbookmarks.h"

class EditView;
class LazyStyling;
class QsciScintilla;

/// One piece of a batch replacement: count UTF-16 units at offset give way to text.
struct TextReplacement {
    std::int32_t offset = 0;
    std::int32_t count = 0;
    std::u16string text;
};

/// A named scheme of a document's scheme collections: the name ("default", a file type's key) and the file
/// it was read from. A syntax scheme stands for a lexer, chosen by its name.
struct EditScheme {
    std::u16string name;
    std::u16string path;
};

/// Raised by EditDocument::saveToFile when the disk, or the user's quota on it, is full (ENOSPC, EDQUOT): nothing
/// was saved. The file is as it was, unless it was written in place and its old bytes could not be written back:
/// keptCopy() then names the safety copy that holds them. The message is the store's error, as for any other
/// failed save.
class EDiskFullError : public Exception {
public:
    explicit EDiskFullError(std::u16string message, std::u16string keptCopy = {})
        : Exception(std::move(message)), keptCopy_(std::move(keptCopy)) {}
    const char16_t* className() const noexcept override { return u"EDiskFullError"; }
    /// The safety copy holding the file's old contents, when the file could not be put back; else empty.
    const std::u16string& keptCopy() const noexcept { return keptCopy_; }

private:
    std::u16string keptCopy_;
};

class EditDocument {
public:
    static constexpr std::int32_t kNotValid = NamedMarkerSet::kNotValid;
    /// Colour classes of lines: 0 is none; 1 to kMaxLineClass can be defined.
    static constexpr int kMaxLineClass = 8;
    /// Result of loadFromFile on failure (the store's error text in lastError()).
    static constexpr int kLoadFailed = -1000000000;

    EditDocument();
    ~EditDocument();
    EditDocument(const EditDocument&) = delete;
    EditDocument& operator=(const EditDocument&) = delete;

    // ---- text (UTF-16 units) ----
    std::int32_t charCount() const;
    /// Lines, at least 1 (an empty document has one empty line).
    std::int32_t lineCount() const;
    /// Offset at which line starts; kNotValid for a line outside 0 .. lineCount() - 1.
    std::int32_t lineStart(std::int32_t line) const;
    /// Units of line without its break; kNotValid outside.
    std::int32_t lineLength(std::int32_t line) const;
    /// The line holding offset (clamped to the text).
    std::int32_t lineFromOffset(std::int32_t offset) const;
    std::u16string text() const;
    /// Text of line without its break; empty outside.
    std::u16string lineText(std::int32_t line) const;
    /// The count units from offset (both clamped to the text); reads only that range.
    std::u16string textRange(std::int32_t offset, std::int32_t count) const;
    /// Replaces the whole text as one compound edit with one set-text call.
    void setText(std::u16string_view text);
    /// Inserts at offset (clamped to 0 .. charCount()).
    void insertText(std::int32_t offset, std::u16string_view text);
    /// Deletes count units from offset (clamped to the text).
    void deleteText(std::int32_t offset, std::int32_t count);
    /// Replaces each range of replacements (in text order, not overlapping, offsets into the text as it is now) by
    /// its text, as one compound edit. Each range is written on its own, so the text between them keeps its lines
    /// and what sits on them (line marks and classes, bookmarks, text colours), and undo brings each range back in
    /// its place; markers inside a replaced range become not valid, the others follow. Undo and redo of the step
    /// (through the document or any view) take time in proportion to the text, whatever the number of ranges and
    /// line breaks. Ranges outside the text or out of order are refused with false before anything is written;
    /// memory running out (EOutOfMemoryError or std::bad_alloc) also leaves the text unchanged.
    bool replaceRanges(const std::vector<TextReplacement>& replacements);
    /// Between these, edits send the editors no change notices (each costs time in proportion to the text, as
    /// the editor component counts characters for them); the document keeps its own bookkeeping. For many small
    /// edits in a row (indenting every selected line). Not nested.
    void beginQuietEdits();
    void endQuietEdits();
    /// Shifts the indentation of the lines first to last (clamped to the text) by delta columns, not below column
    /// 0, as one compound edit: each line's leading blanks are written again, tabs first when indenting uses tabs
    /// (the shared tab settings of the views); empty lines stay. Marks on the lines stay where they are.
    void shiftIndentation(std::int32_t first, std::int32_t last, long delta);
    /// A number that changes with every insertion or deletion of text and differs between documents (one
    /// process-wide sequence), so a computed answer about the text can be kept until the next edit.
    std::uint64_t textRevision() const noexcept { return textRevision_; }

    // ---- files ----
    /// Reads a file through our decoders: codePage -1 detects (mark, Unicode test, ANSI), else that page
    /// unless a mark says otherwise. Replaces the text in one compound edit, clears undo and sets the save
    /// point; sets codePage() and writeBom(). Returns 1, or kLoadFailed with the reason in lastError() and the
    /// text unchanged.
    int loadFromFile(const StrStoreW& name, int codePage);
    /// As loadFromFile, in the code page that choosePage gives for the file's bytes once they are read (see
    /// loadWholeFileChoosingPage) and with FileStoreW's kLoad... flags: the file is read once, and the page is
    /// chosen from the very bytes that are decoded.
    int loadFromFile(const StrStoreW& name, const std::function<int(const char* bytes, std::int64_t size)>& choosePage,
                     int flags);
    /// True when the last load turned bytes it could not decode into U+FFFD: saving writes those characters,
    /// not the bytes.
    bool loadReplacedBytes() const noexcept { return loadReplacedBytes_; }
    /// Writes the text (line breaks as saveLineBreak says) in codePage (negative: the document's own) with a mark when
    /// bom is not 0 and the page is UTF-8 or UTF-16, through a temporary copy renamed over the file. text (may be
    /// null): UTF-8 written in place of the document's text, which stays as it is (a save that writes what the
    /// page refuses as "?" already). Throws Exception with the store's error text on failure (EDiskFullError when
    /// the disk is full); the old file is then left whole.
    void saveToFile(const StrStoreW& name, int codePage, int bom, const std::string* text = nullptr);
    int codePage() const noexcept { return codePage_; }
    void setCodePage(int codePage) noexcept { codePage_ = codePage; }
    int writeBom() const noexcept { return writeBom_; }
    void setWriteBom(int bom) noexcept { writeBom_ = bom; }
    /// The document's line break: saveToFile writes it in place of every CR LF, CR or LF of the text (the text
    /// itself is not changed), and every view showing the document makes it for a new line, so lines typed now
    /// match what a save writes. Empty keeps the breaks as they are on save and leaves the views' break alone.
    void setSaveLineBreak(std::u16string_view lineBreak);
    const std::u16string& saveLineBreak() const noexcept { return saveLineBreak_; }
    const std::u16string& lastError() const noexcept { return lastError_; }

    // ---- undo, save point, read-only ----
    void beginCompoundEdit();
    void endCompoundEdit();
    void clearUndo();
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    /// Called when an undo or redo step (of the document or of a view) begins to replay a batch replacement, a
    /// step that takes time in proportion to the text (seconds on a large page), so that its owner can show that
    /// it is busy; the document itself shows nothing.
    std::function<void(EditDocument&)> onBatchReplay;
    /// The batch replacements (replaceRanges) whose steps can still be undone or redone: a record is kept for each.
    std::size_t batchRecordCount() const noexcept { return batchLog_.size(); }
    /// Marks the text saved: it is unmodified until the next edit.
    void setSavePoint();
    /// Marks the text modified without an edit (a copy that was never saved); the next save point clears it.
    void setModified();
    bool isModified() const;
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    /// Called with the new state whenever the modified state changes.
    std::function<void(EditDocument&, bool modified)> onModifiedChange;

    std::intptr_t tag = 0;

    // ---- named markers ----
    /// Sets (or moves) a marker to offset; false for an offset outside 0 .. charCount().
    bool setMarker(std::u16string_view name, std::int32_t offset);
    /// The marker's offset as edits moved it; kNotValid when there is none or its character was deleted.
    std::int32_t markerOffset(std::u16string_view name) const;
    bool removeMarker(std::u16string_view name);
    void clearMarkers();
    std::size_t markerCount() const;

    // ---- line marks ----
    /// Named marks on lines with a kind, following the edits; the views do not draw them.
    LineMarkSet& lineMarks() noexcept { return *lineMarks_; }
    const LineMarkSet& lineMarks() const noexcept { return *lineMarks_; }

    // ---- numbered bookmarks ----
    NamedBookmarks& bookmarks() noexcept { return *bookmarks_; }
    const NamedBookmarks& bookmarks() const noexcept { return *bookmarks_; }

    // ---- line colour classes ----
    /// Defines class (1 .. kMaxLineClass) as a background and a text colour (0x00BBGGRR); false outside.
    bool defineLineClass(int lineClass, std::uint32_t background, std::uint32_t textColor);
    /// The background and text colour class is defined with; nothing for an undefined class or one outside.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> lineClassColors(int lineClass) const;
    /// Paints line in class (0 removes it); false for a line or class outside.
    bool setLineClass(std::int32_t line, int lineClass);
    /// The class of line, 0 for none.
    int lineClass(std::int32_t line) const;
    /// The text colour (0x00BBGGRR) a line class gives the character at offset; nothing where no class colours it.
    std::optional<std::uint32_t> lineClassTextColorAt(std::int32_t offset) const;
    /// Paints lines with a flash: a background and text colour of their own (one background for all
    /// flashes of the document). The set replaces the previous one; unchanged lines are not touched.
    void setFlashLines(const std::vector<std::int32_t>& lines, std::uint32_t background, std::uint32_t textColor);

    // ---- highlight range (not the selection) ----
    void setHighlightRange(std::int32_t offset, std::int32_t count);
    void clearHighlightRange() { setHighlightRange(0, 0); }
    std::int32_t highlightOffset() const;
    std::int32_t highlightLength() const;

    // ---- spelling squiggles ----
    /// Underlines the misspellings of line with a red squiggle: ranges are (UTF-16 offset within the line,
    /// length); the rest of the line loses its squiggles. Lines outside the document are left alone.
    void setSpellingErrors(std::int32_t line, const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges);
    /// Whether the squiggle covers offset (UTF-16, into the document).
    bool hasSpellingError(std::int32_t offset) const;
    /// Takes every squiggle away.
    void clearSpellingErrors();

    // ---- updates ----
    /// Holds painting of every view showing the document, and their scroll bars' signals, until the matching
    /// endUpdate. Nested.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const noexcept { return updateDepth_ > 0; }
    /// Holds the caret-line frame of every view showing the document as it is (see the view's
    /// fitCaretLineToLineColors) until the matching releaseCaretLineFrames; each view fits it once after, when it
    /// next paints its lines in their colours. For line colours taken away and put back, as a check's result that
    /// replaces the one before does: every change of the frame has the editor wrap and lay out all lines again,
    /// seconds on a long line. Nested.
    void holdCaretLineFrames() noexcept { ++caretLineFrameHolds_; }
    void releaseCaretLineFrames();
    bool caretLineFramesHeld() const noexcept { return caretLineFrameHolds_ > 0; }

    // ---- schemes ----
    std::vector<EditScheme> colorSchemes;
    std::vector<EditScheme> syntaxSchemes;
    /// The active schemes by name (empty: none); the syntax scheme picks the views' lexer.
    void setActiveColorScheme(std::u16string_view name) { activeColorScheme_ = name; }
    const std::u16string& activeColorScheme() const noexcept { return activeColorScheme_; }
    void setActiveSyntaxScheme(std::u16string_view name);
    const std::u16string& activeSyntaxScheme() const noexcept { return activeSyntaxScheme_; }
    std::int32_t maxLineLengthToParse = 2000;
    /// Lines a view shows are styled before the text above them when that text is not styled yet (a jump far
    /// down a large page); the text in between is styled in short slices from the event loop. Whether such text
    /// is left, and the next slice of it (false once none is left); finishStyling styles all of it now.
    bool stylingPending() const;
    bool styleNextSlice();
    void finishStyling();
    /// The characters that end a word in the document's file type (its record's delimiters): the views' word
    /// moves, double-click selection and word deletions stop at them. Empty: the lexer's own word characters.
    void setWordSeparators(std::u16string_view separators);
    const std::u16string& wordSeparators() const noexcept { return wordSeparators_; }

    // ---- the one conversion between Scintilla's byte positions and UTF-16 offsets ----
    std::int64_t bytePosition(std::int32_t offset) const;
    std::int32_t utf16Offset(std::int64_t bytePosition) const;

    /// The views showing the document, in the order they attached.
    const std::vector<EditView*>& views() const noexcept { return views_; }

private:
    friend class EditView;

    std::unique_ptr<QsciScintilla> worker_;
    std::unique_ptr<LineMarkSet> lineMarks_;   ///< on worker_, so declared after it
    std::unique_ptr<NamedBookmarks> bookmarks_;  ///< on worker_ too
    std::unique_ptr<LazyStyling> styling_;         ///< on worker_ too
    std::vector<EditView*> views_;
    // The markers and the highlight range follow the edits as the worker reports them, one insertion late (see
    // pendingInsertion_): every read settles that insertion first, hence mutable.
    mutable NamedMarkerSet markers_;
    std::vector<std::int32_t> flashLines_;
    std::u16string lastError_;
    std::u16string saveLineBreak_;
    bool forcedModified_ = false;  ///< modified by setModified, whatever the editor's save point says
    bool lexed_ = false;  ///< a view set a lexer on the document: its styles and fold levels may be in use
    std::u16string activeColorScheme_;
    std::u16string wordSeparators_;
    std::u16string activeSyntaxScheme_;
    struct LineClass { std::uint32_t background = 0; std::uint32_t text = 0; bool defined = false; };
    LineClass classes_[kMaxLineClass + 1];
    LineClass flashColors_;
    mutable std::int32_t highlightOffset_ = 0;
    mutable std::int32_t highlightLength_ = 0;
    /// The last insertion the worker reported, in bytes, not yet applied to the markers: the report comes before
    /// the text is in, so its UTF-16 length is counted at the next report or read, while the text is unchanged.
    struct PendingInsertion { std::int64_t position = 0; std::int64_t length = 0; };
    mutable PendingInsertion pendingInsertion_;
    int codePage_ = 65001;
    int writeBom_ = 0;
    bool loadReplacedBytes_ = false;
    int updateDepth_ = 0;
    int caretLineFrameHolds_ = 0;
    struct HeldScrollBar;
    std::vector<HeldScrollBar> heldScrollBars_;   ///< the views' scroll bars while updating
    bool quiet_ = false;
    std::vector<long> quietMasks_;  ///< the views' notice masks while quiet
    std::uint64_t textRevision_ = 0;

    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    void onModified(int position, int type, int length, int token);
    void settlePendingInsertion() const;
    /// Whether edits move anything the document keeps in UTF-16 offsets (markers, the highlight range).
    bool tracksOffsets() const noexcept { return markers_.size() > 0 || highlightLength_ > 0; }
    /// Undo or redo (message) performed by editor: the worker, or a view (which then places its caret as the
    /// editor component does). The view's read-only state holds; the document's own undo lifts it.
    void undoOrRedo(unsigned int message, QsciScintilla& editor);

    // A batch of replaceRanges is recorded in batchLog_. Undone or redone, the first of its pair of container actions
    // silences the reports (each would count UTF-16 units from its line's start, on a one-line page the whole page)
    // and, where the batch adds or removes line breaks, releases the editor component's UTF-16 line index (rebuilt
    // from each edit's line start at every such edit); the second builds the index once, restores the reports and
    // moves the markers once by the batch's changes, inverted for an undo.
    BatchUndoLog batchLog_;
    long replayMask_ = 0;   ///< the worker's notice mask before the replay
    std::vector<long> replayViewMasks_;
    /// A container action met while undoing (undoing) or redoing.
    void batchTokenReplayed(int token, bool undoing);
    void beginBatchReplay();
    void endBatchReplay();
    /// A step was added to the undo list where it may not have been reported (the worker's reports off): when it cut
    /// off the redo list, the records of the batches undone go.
    void forgetBatchesPastRedo();
    /// Silences (saving their masks in masks) and restores the views' notices of changes.
    void muteViews(std::vector<long>& masks);
    void unmuteViews(std::vector<long>& masks);
    /// Moves markers and the highlight range for units inserted or deleted at offset.
    void textInserted(std::int32_t offset, std::int32_t units) const;
    void textDeleted(std::int32_t offset, std::int32_t units) const;
    /// The highlight range's share of textInserted and textDeleted.
    void highlightInserted(std::int32_t offset, std::int32_t units) const;
    void highlightDeleted(std::int32_t offset, std::int32_t units) const;
    /// Tells the views that the count of lines may have changed (their line-number bars).
    void linesMayHaveChanged();
    /// Before the text changes: a wrapping view hidden in a shown window stops wrapping until it is shown (see
    /// EditView::wrapHeldWhileHidden), so that it does not lay the changed lines out in the background.
    void holdHiddenViewsWrap();
    void setUtf8Text(const char* bytes, std::size_t length);
    void attach(EditView* view);
    void detach(EditView* view) noexcept;
    /// Gives a Scintilla editor (the worker or a view) the marker and indicator styles of this document.
    void applyStyles(QsciScintilla& editor) const;
    void fillTextColor(int indicator, std::int32_t line, std::uint32_t color, bool on);
    /// Whether indicator gives the whole text of line color (on) or nothing (off).
    bool textColorFilled(int indicator, std::int32_t line, std::uint32_t color, bool on) const;
};

/// Holds a compound edit open for its scope, so every return and throw ends it.
class UndoGroup {
public:
    explicit UndoGroup(EditDocument& document) : document_(document) { document_.beginCompoundEdit(); }
    ~UndoGroup() { document_.endCompoundEdit(); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    EditDocument& document_;
};
