// editview.cpp - an edit view on a shared EditDocument; offsets converted through the document.
#include "platform/edit/editview.h"

#include "core/char16.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editmarkers_p.h"
#include "platform/edit/editruler.h"
#include "platform/edit/lazystyling.h"
#include "platform/edit/schemelexers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPointer>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// The editor component's keyword lists, numbered 0 to 8; setting a lexer fills each one.
constexpr int kKeywordSets = 9;

// The changes the views hear of: marks (the caret line's look) and fold levels (the editor component's fold bar).
// Not insertions and deletions: the editor component answers each report of one by counting the characters from
// the start of the text to the change, so every edit far down a long text would cost time in proportion to the
// text. Nothing here needs them: the document keeps its own bookkeeping, and the line-number bar follows the line
// count at each update. (The mask is matched against every bit of a report, the how-performed bits too, so it
// names only kinds.) While assistive technology listens, the views hear them too: their reports are what tells it
// of changes to the text.
constexpr unsigned long kViewModEventMask =
    QsciScintillaBase::SC_MOD_CHANGEMARKER | QsciScintillaBase::SC_MOD_CHANGEFOLD;

constexpr unsigned long kListenedViewModEventMask =
    kViewModEventMask | QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT;

// The editor component's own accessibility interface counts the characters from the start of the text to the
// caret on every caret move: a scan of the whole text before the caret, so each step through a long document
// costs more the further down it goes. Qt makes that interface for every editor that is shown or focused, even
// when no assistive technology listens. Until one does, edit views get a plain widget interface; when one
// starts, those are dropped, so the next query makes the editor component's full interface.
class EditViewAccessibility final : public QAccessible::ActivationObserver {
public:
    static void install() {
        // Lives for the run: Qt keeps the factory and the observer to the end.
        static EditViewAccessibility* const installed = new EditViewAccessibility;
        (void)installed;
    }

    /// The notice mask a view takes now.
    static unsigned long viewModEventMask() {
        return listening() || QAccessible::isActive() ? kListenedViewModEventMask : kViewModEventMask;
    }

    void accessibilityActiveChanged(bool active) override {
        listening() = active;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<EditView*>(widget))
                view->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, viewModEventMask());
        if (!active) return;
        std::vector<QPointer<QObject>> views;
        views.swap(plainViews());
        for (const QPointer<QObject>& view : views) {
            if (!view) continue;
            if (QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(view.data()))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
        }
    }

private:
    EditViewAccessibility() {
        QAccessible::installFactory(&plainInterface);
        QAccessible::installActivationObserver(this);
    }

    // Set from the activation notice too: not every platform answers isActive() for it.
    static bool& listening() {
        static bool active = false;
        return active;
    }

    static std::vector<QPointer<QObject>>& plainViews() {
        static std::vector<QPointer<QObject>> views;
        return views;
    }

    // Factories installed later are asked first; null leaves the object to the editor component's factory.
    static QAccessibleInterface* plainInterface(const QString&, QObject* object) {
        auto* view = qobject_cast<EditView*>(object);
        if (!view || listening() || QAccessible::isActive()) return nullptr;
        auto& views = plainViews();
        views.erase(std::remove(views.begin(), views.end(), nullptr), views.end());
        views.emplace_back(view);
        return new QAccessibleWidget(view, QAccessible::EditableText);
    }
};

}  // namespace

char32_t parseGlyphCode(std::u16string_view glyph) noexcept {
    if (glyph.size() < 2 || glyph[0] != u'#') return 0;
    glyph.remove_prefix(1);
    unsigned base = 10;
    if (glyph[0] == u'$') {
        base = 16;
        glyph.remove_prefix(1);
    }
    if (glyph.empty() || glyph.size() > 8) return 0;
    std::uint32_t code = 0;
    for (char16_t c : glyph) {
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return 0;
        code = code * base + digit;
        if (code > 0x10FFFF) return 0;
    }
    return code;
}

EditView::EditView(QWidget* parent) : QsciScintilla(parent) {
    EditViewAccessibility::install();
    setUtf8(true);
    SendScintilla(SCI_SETMODEVENTMASK, EditViewAccessibility::viewModEventMask());
    // Notes below lines are not used; shown, a wrapping view lays out every inserted line at once to fit them.
    SendScintilla(SCI_ANNOTATIONSETVISIBLE, static_cast<unsigned long>(ANNOTATION_HIDDEN));
    SendScintilla(SCI_MARKERDEFINE, static_cast<unsigned long>(kBookmarkMarker), static_cast<long>(SC_MARK_BOOKMARK));
    SendScintilla(SCI_MARKERSETFORE, static_cast<unsigned long>(kBookmarkMarker), QColor(0x00, 0x00, 0x80));
    SendScintilla(SCI_MARKERSETBACK, static_cast<unsigned long>(kBookmarkMarker), QColor(0x80, 0xA0, 0xFF));
    SendScintilla(SCI_MARKERDEFINE, static_cast<unsigned long>(kNamedBookmarkMarker),
                  static_cast<long>(SC_MARK_BOOKMARK));
    SendScintilla(SCI_MARKERSETFORE, static_cast<unsigned long>(kNamedBookmarkMarker), QColor(0x00, 0x60, 0x00));
    SendScintilla(SCI_MARKERSETBACK, static_cast<unsigned long>(kNamedBookmarkMarker), QColor(0x80, 0xE0, 0x80));
    setGutterBars(GutterBars{});
    connect(this, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers) {
        if (margin == kBookmarkMargin) toggleBookmark(line);
    });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        fitLineNumberWidth();
        followLineColors();
        // Scrolled, zoomed or the gutter widened: the rulers follow the text.
        if (horizontalRuler_) horizontalRuler_->update();
        if (verticalRuler_) verticalRuler_->update();
        if (statusChanged) statusChanged(*this);
    });
    // Marks come and go on any view of the document (and on its worker): the caret's line may gain or lose one.
    // Only a change on that line (or on many lines at once, given as line -1) can: a result marks thousands of
    // lines one by one, and each would otherwise look over the caret line's marks in every view.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int line, int, int, int, int) {
                if (!(type & SC_MOD_CHANGEMARKER)) return;
                if (line < 0 || line == SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)))
                    followLineColors();
            });
}

EditView::~EditView() {
    // The editor's own destructor still runs; nothing it signals may reach this half-destroyed view.
    disconnect(this, nullptr, this, nullptr);
    if (document_) document_->detach(this);
    setLexer(nullptr);
}

void EditView::setEditDocument(EditDocument* document) {
    if (document == document_) return;
    // A wrapping view lays out every line of a document it is handed and again when its lexer's styles are
    // set: minutes for a large file. Unwrapped meanwhile, it wraps afterwards as it does after any change:
    // the shown lines when painting, the rest when idle.
    const long wrap = SendScintilla(SCI_GETWRAPMODE);
    if (wrap != SC_WRAP_NONE) SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_NONE));
    if (document_) document_->detach(this);
    document_ = nullptr;
    if (document) {
        setDocument(document->worker_->document());
        document_ = document;
        document->attach(this);
        // New lines typed here take the document's line break.
        const std::u16string& lineBreak = document->saveLineBreak();
        if (!lineBreak.empty())
            SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(lineBreak == u"\r\n" ? SC_EOL_CRLF
                                                                       : lineBreak == u"\r" ? SC_EOL_CR
                                                                                            : SC_EOL_LF));
    } else {
        setDocument(QsciDocument());
    }
    setUtf8(true);
    attaching_ = true;
    applySyntaxScheme();
    attaching_ = false;
    updateLineNumberWidth();
    if (wrap != SC_WRAP_NONE && !holdWrapWhileHidden())
        SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(wrap));
}

void EditView::detachEditDocument() { setEditDocument(nullptr); }

void EditView::applySyntaxScheme() {
    const std::u16string name = document_ && syntaxHighlighting_ ? document_->activeSyntaxScheme() : std::u16string();
    std::unique_ptr<QsciLexer> lexer = createLexerForScheme(name);
    settingLexer_ = true;
    if (lexer && attaching_ && document_ && !document_->lexed_) setLexerKeepingStyles(*lexer);
    else setLexer(lexer.get());
    settingLexer_ = false;
    if (lexer && document_) document_->lexed_ = true;
    lexer_ = std::move(lexer);
    applyWordSeparators();
    applyTextLook();
    // Setting a lexer cleared the document's styles and folds, so every line shows already; unfolding again
    // would style the whole document first.
    applyFolding(/*unfold=*/!lexer_);
}

void EditView::setLexerKeepingStyles(QsciLexer& lexer) {
    // Setting a lexer first resets every style byte and fold level of the document shown: tens of milliseconds
    // for a large one, and nothing to reset when no lexer ever styled it. So the view's styles are set up with an
    // empty document shown, and the document's own share of the set-up is repeated once it is back: the lexer,
    // its keyword lists and its properties, as setting the lexer sends them. Only for a document just handed
    // over: showing another document loses the view's caret, selection and scroll position.
    const QsciDocument shown = document();
    setDocument(QsciDocument());
    setLexer(&lexer);
    setDocument(shown);
    if (lexer.lexer()) SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, lexer.lexer());
    else SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(lexer.lexerId()));
    SendScintilla(SCI_SETPROPERTY, "fold", "1");
    SendScintilla(SCI_SETPROPERTY, "fold.html", "1");
    for (int set = 0; set < kKeywordSets; ++set) {
        const char* words = lexer.keywords(set + 1);
        SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(set), words ? words : "");
    }
    lexer.refreshProperties();
}

void EditView::setSyntaxHighlighting(bool on) {
    if (on == syntaxHighlighting_) return;
    syntaxHighlighting_ = on;
    applySyntaxScheme();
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

void EditView::scrollCaretIntoView() {
    SendScintilla(SCI_SCROLLCARET);
    // A wrapping view wraps lines when it shows them: the scroll counted each line not wrapped yet as one screen
    // line, so once the paint has wrapped the lines above the caret it may lie below the window.
    caretToShow_ = wrapsToWindow();
}

bool EditView::caretShown() const {
    const auto caret = static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS));
    const long y = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(caret));
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long height = SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line));
    return y >= 0 && y + height <= viewport()->height();
}

bool EditView::hasSelection() const { return SendScintilla(SCI_GETCURRENTPOS) != SendScintilla(SCI_GETANCHOR); }

std::u16string EditView::selectionText() const {
    if (!document_) return {};
    const std::int32_t caret = caretOffset();
    const std::int32_t anchor = anchorOffset();
    const std::int32_t start = std::min(caret, anchor);
    return document_->textRange(start, std::max(caret, anchor) - start);
}

void EditView::makePlainSelection() {
    long anchor = SendScintilla(SCI_GETANCHOR);
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    const auto charAt = [this](long position) {
        return SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position));
    };
    const auto outsideLineBreak = [&](long position) {
        return position > 0 && charAt(position - 1) == '\r' && charAt(position) == '\n' ? position + 1 : position;
    };
    anchor = outsideLineBreak(anchor);
    caret = outsideLineBreak(caret);
    // SCI_SETSEL leaves column mode and drops the other selections.
    SendScintilla(SCI_SETSELECTIONMODE, static_cast<unsigned long>(SC_SEL_STREAM));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

// ---- editor commands at the caret ----

void EditView::runCommand(EditCommand command, std::u16string_view argument) {
    if (beforeCommand) beforeCommand(*this, command);
    executeCommand(command, argument);
    if (afterCommand) afterCommand(*this, command, argument);
}

void EditView::executeCommand(EditCommand command, std::u16string_view argument) {
    switch (command) {
    case EditCommand::NewLine: {
        const auto caret = static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS));
        const long lineBefore = SendScintilla(SCI_LINEFROMPOSITION, caret);
        SendScintilla(SCI_NEWLINE);
        if (!viewSettings_.keepTrailingBlanks && !isReadOnly()) trimTrailingBlanks(lineBefore);
        fitLineNumberWidth();
        return;
    }
    case EditCommand::Tab:
    case EditCommand::TabOrIndent: SendScintilla(SCI_TAB); return;
    case EditCommand::BackspaceOrUnindent: SendScintilla(SCI_DELETEBACK); return;
    case EditCommand::Indent: indentLines(1, /*smart=*/false); return;
    case EditCommand::Unindent: indentLines(-1, /*smart=*/false); return;
    case EditCommand::IndentToPrevious: indentLines(1, /*smart=*/true); return;
    case EditCommand::UnindentToPrevious: indentLines(-1, /*smart=*/true); return;
    case EditCommand::TypedChar:
    case EditCommand::TypeText: {
        if (argument.empty()) return;
        const QByteArray bytes =
            QString::fromUtf16(argument.data(), static_cast<qsizetype>(argument.size())).toUtf8();
        // SCI_ADDTEXT inserts at the caret and moves it behind the text; it neither overtypes nor stops at a NUL.
        SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
        fitLineNumberWidth();
        return;
    }
    case EditCommand::Other: return;
    }
}

std::u16string_view EditView::lineBreak() const {
    switch (SendScintilla(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF: return u"\r\n";
    case SC_EOL_CR: return u"\r";
    default: return u"\n";
    }
}

bool EditView::newLineKeepsIndentation() const {
    // The editor component's own rule: without a lexer, or with one whose style keeps the indentation, a new line
    // copies the indentation of the nearest line above with any text on it.
    return autoIndent() && (!lexer() || (lexer()->autoIndentStyle() & AiMaintain));
}

std::u16string EditView::indentationText(long column) const {
    std::u16string text;
    if (column <= 0) return text;
    const long tab = std::max(1, tabWidth());
    if (indentationsUseTabs()) {
        text.assign(static_cast<std::size_t>(column / tab), u'\t');
        column %= tab;
    }
    text.append(static_cast<std::size_t>(column), u' ');
    return text;
}

InsertionSettingsScope::InsertionSettingsScope(EditView& view)
    : view_(view), keepBlanks_(view.viewSettings().keepTrailingBlanks), backspaceUnindents_(view.backspaceUnindents()) {
    view_.setKeepTrailingBlanks(true);
    view_.setBackspaceUnindents(true);
}

InsertionSettingsScope::~InsertionSettingsScope() {
    view_.setKeepTrailingBlanks(keepBlanks_);
    view_.setBackspaceUnindents(backspaceUnindents_);
}

void EditView::ensureOffsetVisible(std::int32_t offset) {
    if (!document_) return;
    const auto line = static_cast<unsigned long>(document_->lineFromOffset(offset));
    // Only a folded line needs the editor's call: a wrapping view also wraps (and styles) every line up to the
    // one asked for before it looks at the folds, seconds for a jump far down a large page.
    if (SendScintilla(SCI_GETLINEVISIBLE, line)) return;
    SendScintilla(SCI_ENSUREVISIBLE, line);
}

std::pair<std::int32_t, std::int32_t> EditView::visibleDocumentLines() const {
    const long firstDisplay = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN);
    const long first = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstDisplay));
    const long last = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstDisplay + onScreen));
    const long lastLine = std::max(0L, SendScintilla(SCI_GETLINECOUNT) - 1);
    return {static_cast<std::int32_t>(std::min(first, lastLine)), static_cast<std::int32_t>(std::min(last, lastLine))};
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

bool EditView::wrapsToWindow() const { return wrapWanted_ != WrapNone; }

void EditView::setWrapMode(WrapMode mode) {
    wrapWanted_ = mode;
    if (!wrapHeld_ && !holdWrapWhileHidden()) applyWrapMode(mode);
}

bool EditView::holdWrapWhileHidden() {
    if (wrapHeld_) return true;
    // A view that is not in a shown window (one being built, or on its own) keeps its wrapping: nothing lays it
    // out until it is shown, and what it answers about its screen lines stays as it was given.
    if (wrapWanted_ == WrapNone || isVisible() || !window()->isVisible()) return false;
    wrapHeld_ = true;
    if (SendScintilla(SCI_GETWRAPMODE) != SC_WRAP_NONE) applyWrapMode(WrapNone);
    return true;
}

void EditView::showEvent(QShowEvent* event) {
    QsciScintilla::showEvent(event);
    if (!wrapHeld_) return;
    wrapHeld_ = false;
    applyWrapMode(wrapWanted_);
}

void EditView::hideEvent(QHideEvent* event) {
    QsciScintilla::hideEvent(event);
    holdWrapWhileHidden();
}

void EditView::applyWrapMode(WrapMode mode) {
    QsciScintilla::setWrapMode(mode);
    // The editor class keeps the layout of every line of a wrapping view: some kilobytes a line, hundreds of
    // megabytes for a large page once its background wrapping has passed over it, and every styling step walks
    // the whole cache to mark it stale. Wrapping needs the layout of the line being wrapped only; the shown lines'
    // layouts are what painting and scrolling reuse.
    if (mode != WrapNone) SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
}

// ---- role settings ----

void EditView::setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

bool EditView::tabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }

void EditView::setHorizontalScrollBarShown(bool shown) {
    SendScintilla(SCI_SETHSCROLLBAR, static_cast<unsigned long>(shown));
    setHorizontalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool EditView::horizontalScrollBarShown() const { return SendScintilla(SCI_GETHSCROLLBAR) != 0; }

void EditView::setPreciseScrollBars(bool precise) {
    preciseScrollBars_ = precise;
    // Tracking starts from a narrow range and widens it to every line drawn; without it the range is fixed.
    SendScintilla(SCI_SETSCROLLWIDTH, precise ? 1UL : 2000UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, static_cast<unsigned long>(precise));
}

void EditView::copyKeyBindingsFrom(EditView& source) {
    if (&source == this) return;
    QList<QsciCommand*>& from = source.standardCommands()->commands();
    QList<QsciCommand*>& to = standardCommands()->commands();
    const qsizetype count = std::min(from.size(), to.size());
    // Unbind everything first: binding one command to a key another still holds would lose that key later,
    // when the other command unbinds its old keys.
    for (qsizetype i = 0; i < count; ++i) {
        to[i]->setKey(0);
        to[i]->setAlternateKey(0);
    }
    for (qsizetype i = 0; i < count; ++i) {
        to[i]->setKey(from[i]->key());
        to[i]->setAlternateKey(from[i]->alternateKey());
    }
}

// ---- look ----

void EditView::setTextFontAndColors(const QFont& font, const QColor& text, const QColor& background) {
    look_ = TextLook{font, text, background};
    applyTextLook();
    updateLineNumberWidth();
}

// A new lexer brings its own fonts and colours (and none resets the styles), so the look is given again.
void EditView::applyTextLook() {
    if (lineNumberColor_) setMarginsForegroundColor(*lineNumberColor_);
    if (!look_) return;
    if (QsciLexer* lexer = this->lexer()) {
        lexer->setDefaultFont(look_->font);
        lexer->setFont(look_->font);
        lexer->setDefaultColor(look_->text);
        lexer->setColor(look_->text, lexer->defaultStyle());
        lexer->setDefaultPaper(look_->background);
        lexer->setPaper(look_->background);
    } else {
        setFont(look_->font);
        setColor(look_->text);
        setPaper(look_->background);
    }
    setMarginsFont(look_->font);
}

void EditView::setGutterBars(const GutterBars& bars) {
    gutterBars_ = bars;
    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginMarkerMask(kLineNumberMargin, 0);
    setMarginType(kBookmarkMargin, SymbolMargin);
    setMarginMarkerMask(kBookmarkMargin, (1 << kBookmarkMarker) | (1 << kNamedBookmarkMarker));
    setMarginSensitivity(kBookmarkMargin, true);
    setMarginWidth(kBookmarkMargin, bars.bookmarks ? 16 : 0);
    for (int margin = kFoldMargin + 1; margin < kScintillaMargins; ++margin) setMarginWidth(margin, 0);
    applyFolding();
    updateLineNumberWidth();
}

void EditView::applyFolding(bool unfold) {
    setFolding(gutterBars_.fold ? BoxedTreeFoldStyle : NoFoldStyle, kFoldMargin);
    if (foldLineColor_) setFoldBarLineColor(*foldLineColor_);   // the fold style's markers came with defaults
    // The lexers fold only when asked to; without the bar every line is unfolded so nothing stays hidden.
    SendScintilla(SCI_SETPROPERTY, "fold", gutterBars_.fold ? "1" : "0");
    // A document just handed over has nothing folded in this view (and unfolding would style all of it).
    if (!gutterBars_.fold && unfold && !attaching_)
        SendScintilla(SCI_FOLDALL, static_cast<unsigned long>(SC_FOLDACTION_EXPAND));
}

std::int32_t EditView::lineCountShown() const { return static_cast<std::int32_t>(SendScintilla(SCI_GETLINECOUNT)); }

void EditView::fitLineNumberWidth() {
    if (std::to_string(std::max(lineCountShown(), 99)).size() != lineNumberDigits_) updateLineNumberWidth();
}

void EditView::updateLineNumberWidth() {
    lineNumberDigits_ = std::to_string(std::max(lineCountShown(), 99)).size();
    if (!gutterBars_.lineNumbers) {
        setMarginWidth(kLineNumberMargin, 0);
        return;
    }
    const std::string digits(lineNumberDigits_, '9');
    const long textWidth = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER), digits.c_str());
    setMarginWidth(kLineNumberMargin, static_cast<int>(textWidth) + gutterBars_.lineNumberPaddingLeft +
                                          gutterBars_.lineNumberPaddingRight);
}

void EditView::setLineNumberColor(const QColor& color) {
    lineNumberColor_ = color;
    setMarginsForegroundColor(color);
}

void EditView::setFoldBarLineColor(const QColor& color) {
    foldLineColor_ = color;
    for (int marker = static_cast<int>(SC_MARKNUM_FOLDEREND); marker <= static_cast<int>(SC_MARKNUM_FOLDEROPEN); ++marker)
        SendScintilla(SCI_MARKERSETBACK, static_cast<unsigned long>(marker), color);
}

void EditView::setSpecialSymbolsShown(bool shown) {
    setWhitespaceVisibility(shown ? WsVisible : WsInvisible);
    setEolVisibility(shown);
}

bool EditView::specialSymbolsShown() const { return whitespaceVisibility() != WsInvisible && eolVisibility(); }

void EditView::setWrapSymbolShown(bool shown) {
    SendScintilla(SCI_SETWRAPVISUALFLAGS, static_cast<unsigned long>(shown ? SC_WRAPVISUALFLAG_END : SC_WRAPVISUALFLAG_NONE));
}

bool EditView::wrapSymbolShown() const { return SendScintilla(SCI_GETWRAPVISUALFLAGS) != SC_WRAPVISUALFLAG_NONE; }

void EditView::setSpecialCharGlyphs(std::u16string_view tabTail, std::u16string_view tabHead, std::u16string_view space) {
    tabTailGlyph = tabTail;
    tabHeadGlyph = tabHead;
    spaceGlyph = space;
    // The editor draws its own marks: every glyph pair of the font table is a line ending in an arrowhead,
    // which is the long arrow; of the space glyphs the bullet operator is the heavier dot.
    SendScintilla(SCI_SETTABDRAWMODE, static_cast<unsigned long>(SCTD_LONGARROW));
    SendScintilla(SCI_SETWHITESPACESIZE, parseGlyphCode(space) == 0xB7 ? 1UL : 2UL);
}

// ---- bookmarks ----

bool EditView::toggleBookmark(std::int32_t line) {
    if (line < 0 || line >= lineCountShown()) return false;
    const auto at = static_cast<unsigned long>(line);
    if (hasBookmark(line)) SendScintilla(SCI_MARKERDELETE, at, static_cast<long>(kBookmarkMarker));
    else SendScintilla(SCI_MARKERADD, at, static_cast<long>(kBookmarkMarker));
    return true;
}

bool EditView::hasBookmark(std::int32_t line) const {
    if (line < 0 || line >= lineCountShown()) return false;
    return (SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line)) & (1L << kBookmarkMarker)) != 0;
}

std::int32_t EditView::nextBookmark(std::int32_t line) const {
    const long mask = 1L << kBookmarkMarker;
    long found = SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(std::max(line + 1, 0)), mask);
    if (found < 0) found = SendScintilla(SCI_MARKERNEXT, 0UL, mask);
    return static_cast<std::int32_t>(found);
}

std::int32_t EditView::previousBookmark(std::int32_t line) const {
    const long mask = 1L << kBookmarkMarker;
    const std::int32_t last = lineCountShown() - 1;
    long found = line > 0 ? SendScintilla(SCI_MARKERPREVIOUS, static_cast<unsigned long>(std::min(line - 1, last)), mask) : -1;
    if (found < 0) found = SendScintilla(SCI_MARKERPREVIOUS, static_cast<unsigned long>(last), mask);
    return static_cast<std::int32_t>(found);
}

bool EditView::goToNextBookmark() {
    const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
    const std::int32_t line = nextBookmark(static_cast<std::int32_t>(caretLine));
    if (line < 0) return false;
    SendScintilla(SCI_GOTOLINE, static_cast<unsigned long>(line));
    return true;
}

bool EditView::goToPreviousBookmark() {
    const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
    const std::int32_t line = previousBookmark(static_cast<std::int32_t>(caretLine));
    if (line < 0) return false;
    SendScintilla(SCI_GOTOLINE, static_cast<unsigned long>(line));
    return true;
}

void EditView::clearBookmarks() { SendScintilla(SCI_MARKERDELETEALL, static_cast<unsigned long>(kBookmarkMarker)); }

// ---- undo ----

void EditView::undo() {
    if (!document_) {
        QsciScintilla::undo();
        return;
    }
    if (!isReadOnly()) document_->undoOrRedo(SCI_UNDO, *this);
}

void EditView::redo() {
    if (!document_) {
        QsciScintilla::redo();
        return;
    }
    if (!isReadOnly()) document_->undoOrRedo(SCI_REDO, *this);
}

// ---- events ----

void EditView::focusInEvent(QFocusEvent* event) {
    QsciScintilla::focusInEvent(event);
    if (entered) entered(*this);
}

void EditView::contextMenuEvent(QContextMenuEvent* event) {
    if (!popupMenu) {
        QsciScintilla::contextMenuEvent(event);
        return;
    }
    notePopupComponent(this);
    popupMenu->popup(event->globalPos());
    event->accept();
}

bool EditView::focusNextPrevChild(bool next) {
    // The editor claims Tab for indenting; a view that does not take Tab keys lets the widget chain have it.
    if (!takesTabKeys_) return QWidget::focusNextPrevChild(next);
    return QsciScintilla::focusNextPrevChild(next);
}

bool EditView::event(QEvent* event) {
    // The editor claims every key it has a command for before shortcuts are looked at; a key that a menu item
    // of the window owns goes to that item instead.
    if (event->type() == QEvent::ShortcutOverride && windowClaimsKey) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && windowClaimsKey(key->keyCombination())) {
            event->ignore();
            return false;
        }
    }
    return QsciScintilla::event(event);
}

namespace {

/// The key as the command set binds it: Qt's own key code for Shift+Tab is bound as Tab with Shift.
int boundKeyCode(const QKeyEvent& event) {
    const int plainKey = event.key() == Qt::Key_Backtab ? Qt::Key_Tab : event.key();
    return plainKey | static_cast<int>(event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                            Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

int EditView::boundCommandOfKey(const QKeyEvent& event) const {
    const QsciCommand* bound = standardCommands()->boundTo(boundKeyCode(event));
    return bound ? static_cast<int>(bound->command()) : 0;
}

bool EditView::editorBindsKey(const QKeyEvent& event) const {
    return standardCommands()->boundTo(boundKeyCode(event)) != nullptr;
}

int EditView::digitRowKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    // X numbers the keys of the digit row 10 ("1") to 19 ("0") on every PC keyboard, whatever the layout.
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode >= 10 && scanCode <= 18) return Qt::Key_1 + static_cast<int>(scanCode - 10);
    if (scanCode == 19) return Qt::Key_0;
    if (scanCode != 0) return 0;
    constexpr std::u16string_view kShiftedDigits = u")!@#$%^&*(";  // Shift+0 .. Shift+9
    const QString text = event.text();
    const std::size_t at = text.size() == 1 ? kShiftedDigits.find(text.at(0).unicode()) : std::u16string_view::npos;
    return at == std::u16string_view::npos ? 0 : Qt::Key_0 + static_cast<int>(at);
}

std::optional<EditCommand> EditView::commandOfKey(const QKeyEvent& event) const {
    if (QsciCommand* bound = standardCommands()->boundTo(boundKeyCode(event))) {
        switch (bound->command()) {
        case QsciCommand::Newline: return EditCommand::NewLine;
        // Backspace unindents only where the view says so (the program's insertions); otherwise the key is a
        // plain backspace, a command of its own.
        case QsciCommand::DeleteBack:
            return backspaceUnindents() ? EditCommand::BackspaceOrUnindent : EditCommand::Other;
        // Shift+Tab is the Tab command with Shift held; the editor runs it as a back-tab.
        case QsciCommand::Tab:
        case QsciCommand::Backtab: return EditCommand::Tab;
        default: return EditCommand::Other;
        }
    }
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F) return EditCommand::TypedChar;
    // A modifier alone or an unbound key without text runs no command: the Shift pressed for a character must not
    // end a run of typed characters.
    return std::nullopt;
}

void EditView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // In a dialog, Escape is the dialog's Cancel, as on every other control; the editor would take it (its cancel
    // command) and the dialog would never close. An open completion list or call tip still closes first.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && !isListActive() && !isCallTipActive() &&
        qobject_cast<QDialog*>(window())) {
        event->ignore();
        return;
    }
    // F3 repeats the view's last plain search; without one the key goes on to the editor.
    if (key == Qt::Key_F3 && modifiers == Qt::NoModifier && !lastSearchText_.empty()) {
        findNextPlain();
        event->accept();
        return;
    }
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !editorBindsKey(*event)) {
        // A chord the editor has no command for is the window's or nobody's: its character is never typed.
        bool ran = windowRunsKey && windowRunsKey(event->keyCombination());
        if (!ran && windowRunsKey) {
            const int digit = digitRowKey(*event);
            if (digit != 0 && digit != key)
                ran = windowRunsKey(QKeyCombination(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(digit)));
        }
        // Ctrl+Alt with a character is how some keyboards deliver AltGr: that character is typed.
        const QString text = event->text();
        const bool altGr = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier) && !text.isEmpty() &&
                           text.at(0).isPrint();
        if (ran || !altGr) {
            event->accept();
            return;
        }
    }
    const std::optional<EditCommand> keyCommand = commandOfKey(*event);
    if (!keyCommand) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    EditCommand command = *keyCommand;
    if (beforeCommand) beforeCommand(*this, command);
    const std::u16string argument = command == EditCommand::TypedChar ? event->text().toStdU16String()
                                                                      : std::u16string();
    if (command != *keyCommand) {
        executeCommand(command, argument);
        event->accept();
    } else if (const int bound = boundCommandOfKey(*event); bound == QsciCommand::Undo || bound == QsciCommand::Redo) {
        bound == QsciCommand::Undo ? undo() : redo();
        event->accept();
    } else {
        const long lineBefore =
            SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
        QsciScintilla::keyPressEvent(event);
        fitLineNumberWidth();
        if (!viewSettings_.keepTrailingBlanks && command == EditCommand::NewLine && !isReadOnly())
            trimTrailingBlanks(lineBefore);
    }
    if (afterCommand) afterCommand(*this, command, argument);
}

bool EditView::findPlainForward(std::u16string_view text, std::int32_t offset) {
    if (text.empty() || !document_) return false;
    lastSearchText_.assign(text);
    const std::u16string all = document_->text();
    const std::size_t from = static_cast<std::size_t>(std::max<std::int32_t>(offset, 0));
    if (from > all.size()) return false;
    // A match must not split a surrogate pair: the editor's positions fall between characters only.
    const auto splitsPair = [&all](std::size_t i) {
        return i > 0 && isSurrogatePairAt(all, i - 1);
    };
    std::size_t at = all.find(text, from);
    while (at != std::u16string::npos && (splitsPair(at) || splitsPair(at + text.size())))
        at = all.find(text, at + 1);
    if (at == std::u16string::npos) return false;
    const auto start = static_cast<std::int32_t>(at);
    setSelectionOffsets(start, start + static_cast<std::int32_t>(text.size()));
    scrollCaretIntoView();
    return true;
}

bool EditView::findNextPlain() {
    if (lastSearchText_.empty()) return false;
    // The text is copied: findPlainForward assigns the last search from its argument.
    const std::u16string text = lastSearchText_;
    return findPlainForward(text, std::max(caretOffset(), anchorOffset()));
}

void EditView::trimTrailingBlanks(long line) {
    const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
    if (caretLine == line) return;  // no new line was made
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    long blank = end;
    // Blanks are single bytes in UTF-8, so stepping back byte by byte stays on character starts.
    while (blank > start) {
        const long c = SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(blank - 1));
        if (c != ' ' && c != '\t') break;
        --blank;
    }
    if (blank == end) return;
    SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(blank), end - blank);
}

void EditView::setViewSettings(const EditViewSettings& settings) {
    viewSettings_ = settings;
    const long column = std::max(1, settings.rightMarginColumn);
    SendScintilla(SCI_SETEDGECOLUMN, static_cast<unsigned long>(column));
    SendScintilla(SCI_SETEDGEMODE, static_cast<unsigned long>(settings.rightMarginLine ? EDGE_LINE : EDGE_NONE));
    setWrapMode(settings.wrap == EditWrap::None ? WrapNone : WrapWord);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS,
                  static_cast<unsigned long>(settings.cursorBoundToChars ? SCVS_NONE
                                                                         : SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE));
    setIndentationsUseTabs(settings.useTabs);
    setAutoIndent(settings.autoIndent);
    setCaretLineVisible(settings.highlightCaretLine);
    fitCaretLineToLineColors();
    applyRulerWrap();
    applyRulers();
}

void EditView::applyRulers() {
    const auto fit = [this](EditRuler*& ruler, bool wanted, Qt::Orientation orientation) {
        if (wanted && !ruler) {
            ruler = new EditRuler(*this, orientation);
            ruler->show();
        } else if (!wanted && ruler) {
            delete ruler;
            ruler = nullptr;
        }
    };
    fit(horizontalRuler_, viewSettings_.horizontalRuler, Qt::Horizontal);
    fit(verticalRuler_, viewSettings_.verticalRuler, Qt::Vertical);
    const int left = verticalRuler_ ? verticalRuler_->thickness() : 0;
    const int top = horizontalRuler_ ? horizontalRuler_->thickness() : 0;
    const QMargins margins(left, top, 0, 0);
    if (viewportMargins() != margins) setViewportMargins(margins);
    layoutRulers();
}

void EditView::layoutRulers() {
    const QRect text = viewport()->geometry();
    const int left = verticalRuler_ ? verticalRuler_->thickness() : 0;
    if (horizontalRuler_) {
        // Across the line ruler's corner too, so the two strips meet.
        horizontalRuler_->setGeometry(text.left() - left, text.top() - horizontalRuler_->thickness(),
                                      text.width() + left, horizontalRuler_->thickness());
        horizontalRuler_->update();
    }
    if (verticalRuler_) {
        verticalRuler_->setGeometry(text.left() - left, text.top(), left, text.height());
        verticalRuler_->update();
    }
}

void EditView::fitCaretLineToLineColors() {
    // The editor paints its caret-line band in place of any marker background, so a line coloured white on dark
    // red would keep its white text on the pale band and vanish. On a line with a background of its own the
    // caret line is drawn as a frame around it instead, which leaves the line's colours alone.
    long frame = 0;
    if (viewSettings_.highlightCaretLine) {
        const auto caret = static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS));
        const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
        const auto marks = static_cast<std::uint32_t>(SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line)));
        for (int marker = 0; marker < 32 && frame == 0; ++marker)
            if ((marks >> marker & 1u) &&
                SendScintilla(SCI_MARKERSYMBOLDEFINED, static_cast<unsigned long>(marker)) == SC_MARK_BACKGROUND)
                frame = kCaretLineFrameWidth;
    }
    if (SendScintilla(SCI_GETCARETLINEFRAME) != frame)
        SendScintilla(SCI_SETCARETLINEFRAME, static_cast<unsigned long>(frame));
}

void EditView::followLineColors() {
    if (caretLineFitDue_ || (document_ && document_->caretLineFramesHeld())) {
        caretLineFitDue_ = true;
        return;
    }
    fitCaretLineToLineColors();
}

int EditView::rulerWrapMargin() const {
    return viewSettings_.wrap == EditWrap::Ruler ? static_cast<int>(SendScintilla(SCI_GETMARGINRIGHT)) : 0;
}

void EditView::applyRulerWrap() {
    int margin = 1;  // the editor's own right margin
    if (viewSettings_.wrap == EditWrap::Ruler) {
        // The text area is the viewport less the gutter and the left text margin; the wrap width is what the
        // right margin leaves of it. A window narrower than the ruler wraps at its edge.
        long gutter = 0;
        for (unsigned long index = 0; index < 5; ++index) gutter += SendScintilla(SCI_GETMARGINWIDTHN, index);
        const long leftMargin = SendScintilla(SCI_GETMARGINLEFT);
        const long room = static_cast<long>(viewport()->width()) - gutter - leftMargin;
        const long charWidth = std::max(1L, SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), "n"));
        const long wanted = std::max(1, viewSettings_.rightMarginColumn) * charWidth;
        margin = static_cast<int>(std::max(1L, room - wanted));
    }
    if (SendScintilla(SCI_GETMARGINRIGHT) != margin) SendScintilla(SCI_SETMARGINRIGHT, 0UL, static_cast<long>(margin));
}

void EditView::resizeEvent(QResizeEvent* event) {
    QsciScintilla::resizeEvent(event);
    if (viewSettings_.wrap == EditWrap::Ruler) applyRulerWrap();
    if (horizontalRuler_ || verticalRuler_) layoutRulers();
}

void EditView::dragEnterEvent(QDragEnterEvent* event) {
    if (fileDrop && event->mimeData() && fileDrop(*this, *event->mimeData(), /*drop=*/false)) {
        event->acceptProposedAction();
        return;
    }
    if (!viewSettings_.dragDropEditing) {
        event->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void EditView::dragMoveEvent(QDragMoveEvent* event) {
    if (fileDrop && event->mimeData() && fileDrop(*this, *event->mimeData(), /*drop=*/false)) {
        event->acceptProposedAction();
        return;
    }
    if (!viewSettings_.dragDropEditing) {
        event->ignore();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void EditView::dropEvent(QDropEvent* event) {
    if (fileDrop && event->mimeData() && fileDrop(*this, *event->mimeData(), /*drop=*/true)) {
        event->acceptProposedAction();
        return;
    }
    if (!viewSettings_.dragDropEditing) {
        event->ignore();
        return;
    }
    QsciScintilla::dropEvent(event);
}

void EditView::recolor(int start, int end) {
    // Setting a lexer restyles the whole document at once, seconds for a large one. When a document is handed
    // over or its scheme changes, the styling only restarts: the editor styles the lines it shows on demand, as
    // after any edit, and the text above them in slices.
    if (attaching_ || settingLexer_) {
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(std::max(start, 0)), 0L);
        return;
    }
    QsciScintilla::recolor(start, end);
}

void EditView::styleShownLines() {
    if (!document_) return;
    // The editor wraps (and so styles) from a few lines above the top to a screen of document lines below it.
    constexpr long kWrappedAbove = 6;
    const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN);
    const long first = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top));
    const long last = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top + onScreen));
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const long fromLine = std::max(0L, first - kWrappedAbove);
    const long toLine = std::max(last, first + onScreen + 1) + 1;
    const long from = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(fromLine));
    const long to = toLine >= lines ? SendScintilla(SCI_GETLENGTH)
                                    : SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(toLine));
    document_->styling_->styleShown(from, to);
}

void EditView::paintEvent(QPaintEvent* event) {
    styleShownLines();
    QsciScintilla::paintEvent(event);
    if (caretToShow_) {
        caretToShow_ = false;
        if (!caretShown()) {
            // The lines around the caret are wrapped now: the scroll comes out right, and the window is painted again.
            SendScintilla(SCI_SCROLLCARET);
            styleShownLines();
            QPaintEvent whole(viewport()->rect());
            QsciScintilla::paintEvent(&whole);
        }
    }
    if (linesPainted) linesPainted(*this);
    // The lines shown have their colours now: a fit held while they were replaced is made to them.
    if (caretLineFitDue_ && !(document_ && document_->caretLineFramesHeld())) {
        caretLineFitDue_ = false;
        fitCaretLineToLineColors();
    }
}

std::int32_t EditView::documentLineOfScreenLine(std::int32_t screenLine) const {
    return static_cast<std::int32_t>(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(std::max(0, screenLine))));
}
