// editview.cpp - an edit view on a shared EditDocument; offsets converted through the document.
#include "platform/edit/editview.h"

#include "platform/edit/editdocument.h"
#include "platform/edit/schemelexers.h"

#include <QKeyEvent>
#include <Qsci/qscilexer.h>

#include <algorithm>

EditView::EditView(QWidget* parent) : QsciScintilla(parent) { setUtf8(true); }

EditView::~EditView() {
    if (document_) document_->detach(this);
    setLexer(nullptr);
}

void EditView::setEditDocument(EditDocument* document) {
    if (document == document_) return;
    if (document_) document_->detach(this);
    document_ = nullptr;
    if (document) {
        setDocument(document->worker_->document());
        document_ = document;
        document->attach(this);
    } else {
        setDocument(QsciDocument());
    }
    setUtf8(true);
    applySyntaxScheme();
}

void EditView::detachEditDocument() { setEditDocument(nullptr); }

void EditView::applySyntaxScheme() {
    const std::u16string name = document_ ? document_->activeSyntaxScheme() : std::u16string();
    std::unique_ptr<QsciLexer> lexer = createLexerForScheme(name);
    setLexer(lexer.get());
    lexer_ = std::move(lexer);
}

std::int32_t EditView::caretOffset() const {
    if (!document_) return 0;
    return document_->utf16Offset(SendScintilla(SCI_GETCURRENTPOS));
}

std::int32_t EditView::anchorOffset() const {
    if (!document_) return 0;
    return document_->utf16Offset(SendScintilla(SCI_GETANCHOR));
}

void EditView::setCaretOffset(std::int32_t offset, bool cancelSelection) {
    if (!document_) return;
    const auto at = static_cast<unsigned long>(document_->bytePosition(offset));
    if (cancelSelection) SendScintilla(SCI_SETEMPTYSELECTION, at);
    else SendScintilla(SCI_SETCURRENTPOS, at);
}

void EditView::setSelectionOffsets(std::int32_t anchor, std::int32_t caret) {
    if (!document_) return;
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(document_->bytePosition(anchor)),
                  static_cast<long>(document_->bytePosition(caret)));
}

void EditView::scrollCaretIntoView() { SendScintilla(SCI_SCROLLCARET); }

void EditView::ensureOffsetVisible(std::int32_t offset) {
    if (!document_) return;
    SendScintilla(SCI_ENSUREVISIBLE, static_cast<unsigned long>(document_->lineFromOffset(offset)));
}

std::int32_t EditView::screenLineOfOffset(std::int32_t offset) const {
    if (!document_) return 0;
    const auto byte = static_cast<unsigned long>(document_->bytePosition(offset));
    const auto line = static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, byte));
    const long first = SendScintilla(SCI_VISIBLEFROMDOCLINE, line);
    // Wrapped lines: the sub-line of the position within its document line.
    const long lineTop = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, SendScintilla(SCI_POSITIONFROMLINE, line));
    const long y = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(byte));
    const long height = std::max<long>(1, SendScintilla(SCI_TEXTHEIGHT, line));
    return static_cast<std::int32_t>(first + std::max<long>(0, (y - lineTop) / height));
}

std::int32_t EditView::topScreenLine() const { return static_cast<std::int32_t>(SendScintilla(SCI_GETFIRSTVISIBLELINE)); }

bool EditView::setTopScreenLine(std::int32_t line) {
    if (line < 0) return false;
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
    return true;
}

std::int32_t EditView::screenLinesOnScreen() const { return static_cast<std::int32_t>(SendScintilla(SCI_LINESONSCREEN)); }

void EditView::setWrapToWindow(bool wrap) { setWrapMode(wrap ? WrapWord : WrapNone); }

bool EditView::wrapsToWindow() const { return wrapMode() != WrapNone; }

void EditView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QString text = event->text();
    if (beforeCommand && beforeCommand(*this, key, modifiers, text)) {
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    if (afterCommand) afterCommand(*this, key, modifiers, text);
}

void EditView::paintEvent(QPaintEvent* event) {
    QsciScintilla::paintEvent(event);
    if (linesPainted) linesPainted(*this);
}
