// editview.h - an edit view: a QScintilla editor showing an EditDocument, spoken to in UTF-16 offsets.
//
// Any number of views may show one document; they share its Scintilla document, so an edit in one is seen by
// all. A view without a document of ours shows a private empty one. Per-view state (caret, selection, scroll,
// wrap, lexer, hooks) lives here; text, markers, line classes and undo belong to the document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <Qsci/qsciscintilla.h>

class EditDocument;
class QsciLexer;

class EditView : public QsciScintilla {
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
    /// Gives the view the lexer of its document's active syntax scheme (none for an empty name).
    void applySyntaxScheme();

    // ---- caret and selection (UTF-16 offsets into the document) ----
    std::int32_t caretOffset() const;
    /// Puts the caret at offset; with cancelSelection the anchor goes with it.
    void setCaretOffset(std::int32_t offset, bool cancelSelection);
    std::int32_t anchorOffset() const;
    void setSelectionOffsets(std::int32_t anchor, std::int32_t caret);
    void scrollCaretIntoView();
    /// Makes the line of offset visible (unfolds it).
    void ensureOffsetVisible(std::int32_t offset);

    // ---- screen lines ----
    /// The screen (display) line of offset, counting wrapped sub-lines and folded lines.
    std::int32_t screenLineOfOffset(std::int32_t offset) const;
    std::int32_t topScreenLine() const;
    /// Scrolls so that screen line is at the top; false for a negative line.
    bool setTopScreenLine(std::int32_t line);
    std::int32_t screenLinesOnScreen() const;

    void setWrapToWindow(bool wrap);
    bool wrapsToWindow() const;

    // ---- hooks ----
    /// Called before a key command runs; true means it was handled and the editor does not run it.
    std::function<bool(EditView&, int key, Qt::KeyboardModifiers modifiers, const QString& text)> beforeCommand;
    /// Called after a key command ran (not for one that beforeCommand handled).
    std::function<void(EditView&, int key, Qt::KeyboardModifiers modifiers, const QString& text)> afterCommand;
    /// Called after each paint of the text area; the line-attribute handlers (flashes) hang here.
    std::function<void(EditView&)> linesPainted;

    /// What the view was set up for (the editor helpers' roles) and the glyphs chosen for special characters.
    int role = 0;
    std::u16string tabTailGlyph, tabHeadGlyph, spaceGlyph;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EditDocument* document_ = nullptr;
    std::unique_ptr<QsciLexer> lexer_;
};
