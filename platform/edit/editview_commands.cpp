// editview_commands.cpp - EditView: the editing commands of the window's Edit menu (clipboard-free parts),
// the word characters from the document's separators, and folding.
//
// Each command that changes text runs inside one UndoGroup, so one Undo reverses it whole.
#include "platform/edit/editview.h"

#include "platform/edit/editdocument.h"

#include <QPointer>
#include <Qsci/qscilexer.h>

#include <algorithm>
#include <string>

namespace {

QPointer<EditView>& lastPopupView() {
    static QPointer<EditView> view;
    return view;
}

bool isBlankLine(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

void EditView::notePopupComponent(EditView* view) { lastPopupView() = view; }

EditView* EditView::popupComponent() { return lastPopupView().data(); }

std::u16string EditView::selectedText16() const {
    if (!document_ || !hasSelectedText()) return {};
    const std::int32_t a = std::min(caretOffset(), anchorOffset());
    const std::int32_t b = std::max(caretOffset(), anchorOffset());
    return document_->text().substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

void EditView::replaceSelection(std::u16string_view text) {
    if (!document_) return;
    UndoGroup group(*document_);
    const std::int32_t a = std::min(caretOffset(), anchorOffset());
    const std::int32_t b = std::max(caretOffset(), anchorOffset());
    if (b > a) document_->deleteText(a, b - a);
    document_->insertText(a, text);
    setCaretOffset(a + static_cast<std::int32_t>(text.size()), /*cancelSelection=*/true);
    scrollCaretIntoView();
}

std::pair<std::int32_t, std::int32_t> EditView::selectedLines() const {
    if (!document_) return {0, 0};
    const std::int32_t a = std::min(caretOffset(), anchorOffset());
    const std::int32_t b = std::max(caretOffset(), anchorOffset());
    const std::int32_t first = document_->lineFromOffset(a);
    std::int32_t last = document_->lineFromOffset(b);
    if (last > first && document_->lineStart(last) == b) --last;
    return {first, last};
}

void EditView::indentLines(int direction, bool smart) {
    if (!document_ || document_->isReadOnly() || direction == 0) return;
    const auto [first, last] = selectedLines();
    const long width = std::max<long>(1, indentationWidth() > 0 ? indentationWidth() : tabWidth());
    const long firstIndent = indentation(first);
    long step = width;
    if (smart) {
        // The nearest non-blank line above sets the column to go to when it lies in the direction of travel.
        for (std::int32_t line = first - 1; line >= 0; --line) {
            if (isBlankLine(document_->lineText(line))) continue;
            const long column = indentation(line);
            if (direction > 0 && column > firstIndent) step = column - firstIndent;
            if (direction < 0 && column < firstIndent) step = firstIndent - column;
            break;
        }
    }
    const long delta = direction > 0 ? step : -step;
    const bool hadSelection = hasSelectedText();
    // Through the document, line by line, so the marks on the lines stay where they are.
    document_->shiftIndentation(first, last, delta);
    if (hadSelection) {
        const std::int32_t lastEnd = document_->lineStart(last) + document_->lineLength(last);
        setSelectionOffsets(document_->lineStart(first), lastEnd);
    }
}

void EditView::deleteLine() {
    if (document_ && !document_->isReadOnly()) SendScintilla(SCI_LINEDELETE);
}

void EditView::deleteToLineEnd() {
    if (document_ && !document_->isReadOnly()) SendScintilla(SCI_DELLINERIGHT);
}

void EditView::deleteWordLeft() {
    if (document_ && !document_->isReadOnly()) SendScintilla(SCI_DELWORDLEFT);
}

void EditView::deleteWordRight() {
    if (document_ && !document_->isReadOnly()) SendScintilla(SCI_DELWORDRIGHT);
}

void EditView::duplicateLines() {
    if (!document_ || document_->isReadOnly()) return;
    const auto [first, last] = selectedLines();
    const std::int32_t start = document_->lineStart(first);
    const std::int32_t end = document_->lineStart(last) + document_->lineLength(last);
    std::u16string block = document_->text().substr(static_cast<std::size_t>(start),
                                                     static_cast<std::size_t>(end - start));
    // The copy goes above the lines with a break of its own: the line's own break, else the document's.
    std::u16string lineBreak;
    if (last + 1 < document_->lineCount()) {
        const std::int32_t next = document_->lineStart(last + 1);
        lineBreak = document_->text().substr(static_cast<std::size_t>(end), static_cast<std::size_t>(next - end));
    } else {
        const long mode = SendScintilla(SCI_GETEOLMODE);
        lineBreak = mode == SC_EOL_CRLF ? u"\r\n" : mode == SC_EOL_CR ? u"\r" : u"\n";
    }
    block += lineBreak;
    const std::int32_t caret = caretOffset();
    const std::int32_t anchor = anchorOffset();
    UndoGroup group(*document_);
    document_->insertText(start, block);
    // The caret and selection stay on the lower copy, where they were in the text.
    const auto shift = static_cast<std::int32_t>(block.size());
    setSelectionOffsets(anchor + shift, caret + shift);
}

void EditView::applyWordSeparators() {
    // Word characters are bytes to the editor. Scintilla's own default (letters, digits, "_" and every byte of a
    // multi-byte UTF-8 sequence) must be given in full: an empty set would make every character punctuation.
    const std::u16string separators = document_ ? document_->wordSeparators() : std::u16string();
    if (separators.empty() && lexer_ && lexer_->wordCharacters()) {
        SendScintilla(SCI_SETWORDCHARS, 0UL, lexer_->wordCharacters());
        return;
    }
    auto isDefaultWordChar = [](int c) {
        return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    // With separators: every printable character that is no separator (a separator beyond ASCII cannot be told
    // apart from a letter's bytes).
    std::string chars;
    for (int c = 0x21; c < 0x100; ++c) {
        if (c == 0x7F) continue;
        const bool word = separators.empty()
                              ? isDefaultWordChar(c)
                              : c >= 0x80 || separators.find(static_cast<char16_t>(c)) == std::u16string::npos;
        if (word) chars.push_back(static_cast<char>(c));
    }
    SendScintilla(SCI_SETWORDCHARS, 0UL, chars.c_str());
}

std::int32_t EditView::foldParent(std::int32_t line) const {
    if (line < 0 || line >= lines()) return -1;
    SendScintilla(SCI_COLOURISE, 0UL, static_cast<long>(SendScintilla(SCI_POSITIONFROMLINE, line + 1UL)));
    return static_cast<std::int32_t>(SendScintilla(SCI_GETFOLDPARENT, static_cast<unsigned long>(line)));
}

void EditView::foldAllIn(std::int32_t parent, bool fold, bool topOnly) {
    const std::int32_t count = lines();
    std::int32_t first = 0;
    std::int32_t last = count - 1;
    // The lexer sets fold levels as it styles: the text must be styled first.
    SendScintilla(SCI_COLOURISE, 0UL, -1L);
    if (parent >= 0 && parent < count) {
        first = parent + 1;
        last = static_cast<std::int32_t>(SendScintilla(SCI_GETLASTCHILD, static_cast<unsigned long>(parent), -1L));
    }
    if (first > last) return;
    const long baseLevel = [&] {
        long lowest = SC_FOLDLEVELNUMBERMASK;
        for (std::int32_t line = first; line <= last; ++line) {
            const long level = SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
            if (level & SC_FOLDLEVELHEADERFLAG) lowest = std::min(lowest, level & SC_FOLDLEVELNUMBERMASK);
        }
        return lowest;
    }();
    const unsigned long action = fold ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND;
    if (topOnly) {
        // The outermost folds do not overlap: each command walks its own lines once.
        for (std::int32_t line = first; line <= last; ++line) {
            const long level = SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
            if ((level & SC_FOLDLEVELHEADERFLAG) && (level & SC_FOLDLEVELNUMBERMASK) == baseLevel)
                SendScintilla(SCI_FOLDLINE, static_cast<unsigned long>(line), static_cast<long>(action));
        }
        return;
    }
    // Every header: the fold command on each would walk every line of its fold, and nested folds hold the same
    // lines again and again (a page of unclosed tags nests each line in the one before). The result is the same
    // when the lines are shown or hidden once: every header takes the new state, and the lines of the outermost
    // folds are hidden, or the whole range shown.
    if (!fold) SendScintilla(SCI_SHOWLINES, static_cast<unsigned long>(first), static_cast<long>(last));
    std::int32_t hiddenTo = -1;
    for (std::int32_t line = first; line <= last; ++line) {
        const long level = SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
        if (!(level & SC_FOLDLEVELHEADERFLAG)) continue;
        if (!fold || line <= hiddenTo) {
            SendScintilla(SCI_SETFOLDEXPANDED, static_cast<unsigned long>(line), static_cast<long>(!fold));
            continue;
        }
        SendScintilla(SCI_FOLDLINE, static_cast<unsigned long>(line), static_cast<long>(action));
        hiddenTo = static_cast<std::int32_t>(SendScintilla(SCI_GETLASTCHILD, static_cast<unsigned long>(line), -1L));
    }
}

bool EditView::foldHeaderLine(std::int32_t line) {
    if (line < 0 || line >= lines()) return false;
    const long level = SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
    if (!(level & SC_FOLDLEVELHEADERFLAG)) return false;
    SendScintilla(SCI_FOLDLINE, static_cast<unsigned long>(line), static_cast<long>(SC_FOLDACTION_CONTRACT));
    return true;
}

bool EditView::isFolded(std::int32_t line) const {
    if (line < 0 || line >= lines()) return false;
    const long level = SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
    return (level & SC_FOLDLEVELHEADERFLAG) && !SendScintilla(SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line));
}
