// tzolqeform_tags.cpp - TZOLQEForm: the one routine that puts generated text at the caret (tags around the
// selection, single tags, entities, declarations, colours, dates), the Tags menu, and Repeat Last (F4).
//
// Every insertion runs through the named commands of the edit view (type text, new line, tab, backspace), inside
// one compound edit, so the user undoes it in one step; positions are UTF-16 offsets of the view's document.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/fileinfoclass.h"
#include "editor/tkxtipform.h"
#include "platform/base/charclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QColorDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <optional>
#include <string>

namespace {

/// Flags that follow the document: kInsertKeepCase in XHTML documents, else none.
constexpr int kXhtmlKeepsCase = -1;

/// An item of the Tags menu with fixed texts. The XHTML texts (when given) replace the others in XHTML documents.
struct TagItem {
    QAction* TZOLQEFormUi::*item;
    QMenu* TZOLQEFormUi::*menu;
    const char* caption;
    QKeyCombination key;
    const char16_t* start;
    const char16_t* end;
    int flags;
    const char16_t* xhtmlStart = nullptr;
    const char16_t* xhtmlEnd = nullptr;
    int xhtmlFlags = 0;
};

using Ui = TZOLQEFormUi;
constexpr QKeyCombination kNoKey{};
constexpr int kX = kXhtmlKeepsCase;
constexpr int kLine = TZOLQEForm::kInsertNewLineAfter;
constexpr int kLineKeep = TZOLQEForm::kInsertNewLineAfter | TZOLQEForm::kInsertKeepCase;
constexpr int kKeep = TZOLQEForm::kInsertKeepCase;

constexpr QKeyCombination alt(Qt::Key key) { return Qt::ALT | key; }
constexpr QKeyCombination shiftAlt(Qt::Key key) { return Qt::SHIFT | Qt::ALT | key; }

// In menu order; Bold and Italic have their Ctrl+B and Ctrl+I from updateMenus, which gives them to strong and
// em instead when the option asks for it.
const TagItem kTagItems[] = {
    {&Ui::TagsStartTag, &Ui::TagsMenu, "&Start Tag <>", alt(Qt::Key_Comma), u"<", u">", 0},
    {&Ui::TagsEndTag, &Ui::TagsMenu, "E&nd Tag </>", alt(Qt::Key_Period), u"</", u">", 0},
    {&Ui::TagsBold, &Ui::TagsMenu, "&Bold", kNoKey, u"<b>", u"</b>", kX},
    {&Ui::TagsItalic, &Ui::TagsMenu, "&Italic", kNoKey, u"<i>", u"</i>", kX},
    {&Ui::TagsUnderline, &Ui::TagsMenu, "&Underline", Qt::CTRL | Qt::Key_U, u"<u>", u"</u>", kX},
    {&Ui::TagsA, &Ui::TagsMenu, "&a", Qt::SHIFT | Qt::CTRL | Qt::Key_A, u"<a href=\"", u"\"></a>", kX},
    {&Ui::TagsBlockquote, &Ui::TagsMenu, "blockquote", alt(Qt::Key_Q), u"<blockquote>", u"</blockquote>", kX},
    {&Ui::TagsBreak, &Ui::TagsMenu, "br", alt(Qt::Key_B), u"<br>", u"", 0, u"<br />", u"", kKeep},
    {&Ui::TagsBreakAndNewline, &Ui::TagsMenu, "br+Ne&wline", Qt::CTRL | Qt::Key_Return, u"<br>", u"", kLine,
     u"<br />", u"", kLineKeep},
    {&Ui::TagsCenter, &Ui::TagsMenu, "center", alt(Qt::Key_C), u"<center>", u"</center>", kX},
    {&Ui::TagsComment, &Ui::TagsMenu, "<!-- -->", alt(Qt::Key_M), u"<!-- ", u" -->", 0},
    {&Ui::TagsHorizontalRule, &Ui::TagsMenu, "hr", alt(Qt::Key_R), u"<hr>", u"", 0, u"<hr />", u"", kKeep},
    {&Ui::TagsParagraph, &Ui::TagsMenu, "p", alt(Qt::Key_P), u"<p>", u"</p>", kX},
    {&Ui::TagsHeadingsH1, &Ui::TagsHeadings, "h&1", shiftAlt(Qt::Key_1), u"<h1>", u"</h1>", kX},
    {&Ui::TagsHeadingsH2, &Ui::TagsHeadings, "h&2", shiftAlt(Qt::Key_2), u"<h2>", u"</h2>", kX},
    {&Ui::TagsHeadingsH3, &Ui::TagsHeadings, "h&3", shiftAlt(Qt::Key_3), u"<h3>", u"</h3>", kX},
    {&Ui::TagsHeadingsH4, &Ui::TagsHeadings, "h&4", shiftAlt(Qt::Key_4), u"<h4>", u"</h4>", kX},
    {&Ui::TagsHeadingsH5, &Ui::TagsHeadings, "h&5", shiftAlt(Qt::Key_5), u"<h5>", u"</h5>", kX},
    {&Ui::TagsHeadingsH6, &Ui::TagsHeadings, "h&6", shiftAlt(Qt::Key_6), u"<h6>", u"</h6>", kX},
    {&Ui::TagsListsOL, &Ui::TagsLists, "&ol", Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_O, u"<ol>", u"</ol>", kX},
    {&Ui::TagsListsUL, &Ui::TagsLists, "&ul", Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_U, u"<ul>", u"</ul>", kX},
    {&Ui::TagsListsLI, &Ui::TagsLists, "&li", Qt::SHIFT | Qt::CTRL | Qt::Key_L, u"<li>", u"</li>", kX},
    {&Ui::TagsListsDD, &Ui::TagsLists, "&dd", kNoKey, u"<dd>", u"</dd>", kX},
    {&Ui::TagsListsDT, &Ui::TagsLists, "d&t", kNoKey, u"<dt>", u"</dt>", kX},
    {&Ui::TagsListsMENU, &Ui::TagsLists, "&menu", kNoKey, u"<menu>", u"</menu>", kX},
    {&Ui::TagsTablesTABLE, &Ui::TagsTables, "&table", kNoKey, u"<table>", u"</table>", kX},
    {&Ui::TagsTablesTR, &Ui::TagsTables, "t&r", kNoKey, u"<tr>", u"</tr>", kX},
    {&Ui::TagsTablesTH, &Ui::TagsTables, "t&h", kNoKey, u"<th>", u"</th>", kX},
    {&Ui::TagsTablesTD, &Ui::TagsTables, "t&d", kNoKey, u"<td>", u"</td>", kX},
    {&Ui::TagsTablesCAPTION, &Ui::TagsTables, "&caption", kNoKey, u"<caption>", u"</caption>", kX},
    {&Ui::TagsTablesTHEAD, &Ui::TagsTables, "th&ead", kNoKey, u"<thead>", u"</thead>", kX},
    {&Ui::TagsTablesTBODY, &Ui::TagsTables, "t&body", kNoKey, u"<tbody>", u"</tbody>", kX},
    {&Ui::TagsTablesTFOOT, &Ui::TagsTables, "t&foot", kNoKey, u"<tfoot>", u"</tfoot>", kX},
    {&Ui::TagsFormsFORM, &Ui::TagsForms, "&form", kNoKey, u"<form action=\"", u"\"></form>", kX},
    {&Ui::TagsFormsINPUT, &Ui::TagsForms, "&input", kNoKey, u"<input type=\"", u"\"></input>", kX},
    {&Ui::TagsFormsOPTION, &Ui::TagsForms, "option", kNoKey, u"<option>", u"</option>", kX},
    {&Ui::TagsFormsSELECT, &Ui::TagsForms, "&select", kNoKey, u"<select>", u"</select>", kX},
    {&Ui::TagsFormsTEXTAREA, &Ui::TagsForms, "&textarea", kNoKey, u"<textarea>", u"</textarea>", kX},
    {&Ui::TagsFramesFRAMESET, &Ui::TagsFrames, "&frameset", kNoKey, u"<frameset>", u"</frameset>", kX},
    {&Ui::TagsFramesIFRAME, &Ui::TagsFrames, "&iframe", kNoKey, u"<iframe>", u"</iframe>", kX},
    {&Ui::TagsFramesFRAME, &Ui::TagsFrames, "f&rame", kNoKey, u"<frame src=\"", u"\">", 0, u"<frame src=\"",
     u"\" />", kKeep},
    {&Ui::TagsFramesNOFRAMES, &Ui::TagsFrames, "&noframes", alt(Qt::Key_N), u"<noframes>", u"</noframes>", kX},
    {&Ui::TagsMediaAPPLET, &Ui::TagsMedia, "&applet", kNoKey, u"<applet>", u"</applet>", kX},
    {&Ui::TagsMediaEMBED, &Ui::TagsMedia, "&embed", kNoKey, u"<embed>", u"</embed>", kX},
    {&Ui::TagsMediaIMG, &Ui::TagsMedia, "&img", kNoKey, u"<img src=\"", u"\" alt=\"\">", 0, u"<img src=\"",
     u"\" alt=\"\" />", kKeep},
    {&Ui::TagsMediaOBJECT, &Ui::TagsMedia, "&object", kNoKey, u"<object>", u"</object>", kX},
    {&Ui::TagsTextACRONYM, &Ui::TagsText, "&acronym", kNoKey, u"<acronym>", u"</acronym>", kX},
    {&Ui::TagsTextCITE, &Ui::TagsText, "&cite", kNoKey, u"<cite>", u"</cite>", kX},
    {&Ui::TagsTextCODE, &Ui::TagsText, "c&ode", kNoKey, u"<code>", u"</code>", kX},
    {&Ui::TagsTextDEL, &Ui::TagsText, "&del", kNoKey, u"<del>", u"</del>", kX},
    {&Ui::TagsTextDFN, &Ui::TagsText, "df&n", kNoKey, u"<dfn>", u"</dfn>", kX},
    {&Ui::TagsTextEM, &Ui::TagsText, "&em", kNoKey, u"<em>", u"</em>", kX},
    {&Ui::TagsTextINS, &Ui::TagsText, "&ins", kNoKey, u"<ins>", u"</ins>", kX},
    {&Ui::TagsTextKBD, &Ui::TagsText, "&kbd", kNoKey, u"<kbd>", u"</kbd>", kX},
    {&Ui::TagsTextQ, &Ui::TagsText, "&q", kNoKey, u"<q>", u"</q>", kX},
    {&Ui::TagsTextS, &Ui::TagsText, "&s", kNoKey, u"<s>", u"</s>", kX},
    {&Ui::TagsTextSAMP, &Ui::TagsText, "samp", kNoKey, u"<samp>", u"</samp>", kX},
    {&Ui::TagsTextSMALL, &Ui::TagsText, "s&mall", kNoKey, u"<small>", u"</small>", kX},
    {&Ui::TagsTextSTRIKE, &Ui::TagsText, "strike", kNoKey, u"<strike>", u"</strike>", kX},
    {&Ui::TagsTextSTRONG, &Ui::TagsText, "st&rong", kNoKey, u"<strong>", u"</strong>", kX},
    {&Ui::TagsTextSUB, &Ui::TagsText, "s&ub", kNoKey, u"<sub>", u"</sub>", kX},
    {&Ui::TagsTextSUP, &Ui::TagsText, "su&p", kNoKey, u"<sup>", u"</sup>", kX},
    {&Ui::TagsTextTT, &Ui::TagsText, "&tt", kNoKey, u"<tt>", u"</tt>", kX},
    {&Ui::TagsTextVAR, &Ui::TagsText, "&var", kNoKey, u"<var>", u"</var>", kX},
    {&Ui::TagsTextFONT, &Ui::TagsText, "&font", kNoKey, u"<font ", u"></font>", kX},
    {&Ui::TagsMetaDescription, &Ui::TagsMeta, "&Description", kNoKey, u"<meta name=\"description\" content=\"",
     u"\">", kLine, u"<meta name=\"description\" content=\"", u"\" />", kLineKeep},
    {&Ui::TagsMetaKeywords, &Ui::TagsMeta, "&Keywords", kNoKey, u"<meta name=\"keywords\" content=\"", u"\">", kLine,
     u"<meta name=\"keywords\" content=\"", u"\" />", kLineKeep},
    {&Ui::TagsMetaAuthor, &Ui::TagsMeta, "&Author", kNoKey, u"<meta name=\"author\" content=\"", u"\">", kLine,
     u"<meta name=\"author\" content=\"", u"\" />", kLineKeep},
    {&Ui::TagsMetaCopyright, &Ui::TagsMeta, "&Copyright", kNoKey, u"<meta name=\"copyright\" content=\"", u"\">",
     kLine, u"<meta name=\"copyright\" content=\"", u"\" />", kLineKeep},
    {&Ui::TagsMetaRSACiRating, &Ui::TagsMeta, "&RSACi Rating", kNoKey, u"<meta http-equiv=\"PICS-Label\" content='",
     u"'>", kLine, u"<meta http-equiv=\"PICS-Label\" content='", u"' />", kLineKeep},
    {&Ui::TagsMetaCSS1, &Ui::TagsMeta, "CSS1", kNoKey,
     u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">", u"", kLine,
     u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />", u"", kLineKeep},
    {&Ui::TagsMetaCSS2, &Ui::TagsMeta, "CSS2", kNoKey,
     u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css2\">", u"", kLine,
     u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css2\" />", u"", kLineKeep},
    {&Ui::TagsEntitiesSpace, &Ui::TagsEntities, "&Non-breaking Space", shiftAlt(Qt::Key_N), u"&nbsp;", u"", kKeep},
    {&Ui::TagsEntitiesDoubleQuote, &Ui::TagsEntities, "&Double Quote", shiftAlt(Qt::Key_Apostrophe), u"&quot;", u"",
     kKeep},
    {&Ui::TagsEntitiesLessThan, &Ui::TagsEntities, "&Less Than", shiftAlt(Qt::Key_Comma), u"&lt;", u"", kKeep},
    {&Ui::TagsEntitiesGreaterThan, &Ui::TagsEntities, "&Greater Than", shiftAlt(Qt::Key_Period), u"&gt;", u"", kKeep},
    {&Ui::TagsEntitiesAmpersand, &Ui::TagsEntities, "&Ampersand", shiftAlt(Qt::Key_7), u"&amp;", u"", kKeep},
    {&Ui::TagsEntitiesCopyright, &Ui::TagsEntities, "&Copyright", shiftAlt(Qt::Key_C), u"&copy;", u"", kKeep},
    {&Ui::TagsEntitiesTrademark, &Ui::TagsEntities, "&Trademark", shiftAlt(Qt::Key_T), u"&#8482;", u"", kKeep},
};

// The identifiers as the standards publish them.
#define ZOL_XML_UTF8 u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
#define ZOL_XHTML_NAMESPACE u"http://www.w3.org/1999/xhtml"

/// A Declarations item: its texts, each inserted on a line of its own (at most three).
struct DeclarationItem {
    QAction* TZOLQEFormUi::*item;
    const char* caption;
    std::array<const char16_t*, 3> texts;
};

const DeclarationItem kDeclarations[] = {
    {&Ui::TagsHTML5, "HTML5", {u"<!DOCTYPE html>"}},
    {&Ui::TagsHTML401Strict,
     "HTML 4.01 &Strict",
     {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"}},
    {&Ui::TagsHTML401Transitional,
     "HTML 4.01 &Transitional",
     {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"}},
    {&Ui::TagsHTML401Frameset,
     "HTML 4.01 &Frameset",
     {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">"}},
    {&Ui::TagsXHTML10Strict,
     "XHTML 1.0 Strict",
     {ZOL_XML_UTF8,
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
      u"<html xmlns=\"" ZOL_XHTML_NAMESPACE u"\" xml:lang=\"en\" lang=\"en\">"}},
    {&Ui::TagsXHTML10Transitional,
     "XHTML 1.0 Transitional",
     {ZOL_XML_UTF8,
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
      u"<html xmlns=\"" ZOL_XHTML_NAMESPACE u"\" xml:lang=\"en\" lang=\"en\">"}},
    {&Ui::TagsXHTML10Frameset,
     "XHTML 1.0 Frameset",
     {ZOL_XML_UTF8,
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
      u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">",
      u"<html xmlns=\"" ZOL_XHTML_NAMESPACE u"\" xml:lang=\"en\" lang=\"en\">"}},
    {&Ui::TagsXHTMLBasic10,
     "XHTML Basic 1.0 Declaration",
     {u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
      u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">"}},
    {&Ui::TagsXHTMLBasic11,
     "XHTML Basic 1.1 Declaration",
     {u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.1//EN\" "
      u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic11.dtd\">"}},
    {&Ui::XHTML111,
     "XHTML 1.1",
     {ZOL_XML_UTF8,
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">",
      u"<html xmlns=\"" ZOL_XHTML_NAMESPACE u"\" xml:lang=\"en\">"}},
    {&Ui::TagsXMLDeclaration, "X&ML 1.0 Declaration", {u"<?xml version=\"1.0\"?>"}},
    {&Ui::TagsXMLUTF8Declaration, "&XML 1.0 Declaration (UTF-8)", {ZOL_XML_UTF8}},
    {&Ui::TagsWMLPrologue,
     "&WML 1.2 Prologue",
     {u"<?xml version=\"1.0\"?>",
      u"<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.2//EN\" \"http://www.wapforum.org/DTD/wml12.dtd\">"}},
};

#undef ZOL_XML_UTF8
#undef ZOL_XHTML_NAMESPACE

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;
constexpr char16_t kTab = 9;
constexpr char16_t kBs = 8;

/// Text typed at a view's caret, gathered so that a run of pieces goes in as one insertion: it is written before
/// any command runs. A new line without auto-indent is the document's line break itself, so it is gathered too.
///
/// With gatherIndentedLines, so are new lines with an auto-indent that keeps the indentation (see
/// EditView::newLineKeepsIndentation): the indentation the command would give each line is worked out here, in one
/// pass, and many lines go in as one insertion instead of a command each, which costs time for every line. Only
/// text, CR and new lines may be typed then (no tab or backspace command).
class TypedText {
public:
    TypedText(EditView& view, bool gatherIndentedLines)
        : view_(view), plainNewLine_(!view.autoIndent()),
          gathering_(gatherIndentedLines && view.newLineKeepsIndentation() && view.editDocument()) {
        if (gathering_) startGathering();
    }
    TypedText(const TypedText&) = delete;
    TypedText& operator=(const TypedText&) = delete;

    void type(std::u16string_view text) {
        pending_.append(text);
        if (gathering_) followLine(text);
    }
    void newLine() {
        if (plainNewLine_) {
            pending_.append(view_.lineBreak());
            return;
        }
        if (gathering_) {
            gatheredNewLine();
            return;
        }
        flush();
        view_.newLine();
    }
    void tab() {
        assert(!gathering_ && "no tab command while new lines are gathered");
        flush();
        view_.tab();
    }
    void backspace() {
        assert(!gathering_ && "no backspace command while new lines are gathered");
        flush();
        view_.backspaceOrUnindent();
    }
    /// Writes what was gathered; call it before reading the caret.
    void flush() {
        if (gathering_) {
            flushGathered();
            return;
        }
        view_.typeText(pending_);
        pending_.clear();
    }
    /// Types text with CR as the new-line command (an LF after it skipped), TAB as tab, BS as backspace.
    void typePieces(std::u16string_view text) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c != kCr && c != kTab && c != kBs) continue;
            type(text.substr(from, i - from));
            if (c == kCr) {
                newLine();
                if (i + 1 < text.size() && text[i + 1] == kLf) ++i;
            } else if (c == kTab) {
                tab();
            } else {
                backspace();
            }
            from = i + 1;
        }
        type(text.substr(from));
    }

private:
    /// What the indentation rule reads of the line the caret is on: the text in front of the caret.
    struct LineSoFar {
        bool empty = true;
        bool allBlank = true;
        long indentation = 0;   ///< column of the leading blanks
    };

    EditView& view_;
    const bool plainNewLine_;
    const bool gathering_;
    std::u16string pending_;
    // Gathering: where the text goes, the blanks that start the text behind the caret (the command writes the
    // indentation over them) as they were and as they are now, the caret's line, and the indentation of the
    // nearest line above it with any text (unknown until needed: read from the document).
    std::int32_t start_ = 0;
    std::u16string trailingBlanksBefore_;
    std::u16string trailingBlanks_;
    LineSoFar line_;
    std::int32_t firstLine_ = 0;
    std::optional<long> indentationAbove_;

    static bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

    void startGathering() {
        EditDocument& document = *view_.editDocument();
        start_ = view_.caretOffset();
        firstLine_ = document.lineFromOffset(start_);
        const std::int32_t lineStart = document.lineStart(firstLine_);
        const std::int32_t lineEnd = lineStart + document.lineLength(firstLine_);
        // The blanks behind the caret, read in pieces: the line may be long.
        for (std::int32_t at = start_; at < lineEnd;) {
            const std::u16string piece = document.textRange(at, std::min<std::int32_t>(lineEnd - at, 256));
            const auto blanks = static_cast<std::size_t>(
                std::find_if_not(piece.begin(), piece.end(), isBlank) - piece.begin());
            trailingBlanksBefore_.append(piece, 0, blanks);
            if (blanks < piece.size()) break;
            at += static_cast<std::int32_t>(piece.size());
        }
        trailingBlanks_ = trailingBlanksBefore_;
        // The text in front of the caret, as far as the rule reads it.
        for (std::int32_t at = lineStart; at < start_;) {
            const std::u16string piece = document.textRange(at, std::min<std::int32_t>(start_ - at, 256));
            followLine(piece);
            if (!line_.allBlank) break;
            at += static_cast<std::int32_t>(piece.size());
        }
        if (start_ > lineStart) line_.empty = false;
    }

    /// Text typed on the caret's line; a CR or LF in it (typed as text, not as the command) starts a line with no
    /// indentation of its own.
    void followLine(std::u16string_view text) {
        const long tab = std::max(1, view_.tabWidth());
        for (const char16_t c : text) {
            if (c == kCr || c == kLf) {
                endLine();
                continue;
            }
            line_.empty = false;
            if (!line_.allBlank) continue;
            if (c == u' ') ++line_.indentation;
            else if (c == u'\t') line_.indentation = (line_.indentation / tab + 1) * tab;
            else line_.allBlank = false;
        }
    }

    void endLine() {
        if (!line_.empty) indentationAbove_ = line_.indentation;
        line_ = LineSoFar{};
    }

    long indentationOfNearestLineAbove() {
        if (indentationAbove_) return *indentationAbove_;
        // No line with text since the caret's: the nearest one above it in the document.
        long column = 0;
        const EditDocument& document = *view_.editDocument();
        for (std::int32_t line = firstLine_ - 1; line >= 0; --line) {
            if (document.lineLength(line) > 0) {
                column = view_.indentation(line);
                break;
            }
        }
        indentationAbove_ = column;
        return column;
    }

    /// The new-line command's result, as the editor makes it: a line break at the caret; the new line holds the
    /// text behind the caret, and its leading blanks become the indentation of the nearest line above with text
    /// when that differs in column; the caret moves on by as many units as the blanks grew, else stays at the
    /// line's start.
    void gatheredNewLine() {
        pending_.append(view_.lineBreak());
        endLine();
        const long column = indentationOfNearestLineAbove();
        long blanksColumn = 0;
        const long tab = std::max(1, view_.tabWidth());
        for (const char16_t c : trailingBlanks_)
            blanksColumn = c == u'\t' ? (blanksColumn / tab + 1) * tab : blanksColumn + 1;
        if (column <= 0 || column == blanksColumn) return;
        const std::u16string indentation = view_.indentationText(column);
        const std::size_t caret =
            indentation.size() > trailingBlanks_.size() ? indentation.size() - trailingBlanks_.size() : 0;
        type(std::u16string_view(indentation).substr(0, caret));
        trailingBlanks_ = indentation.substr(caret);
    }

    void flushGathered() {
        if (pending_.empty() && trailingBlanks_ == trailingBlanksBefore_) return;
        EditDocument& document = *view_.editDocument();
        const std::int32_t caret = start_ + static_cast<std::int32_t>(pending_.size());
        if (trailingBlanks_ == trailingBlanksBefore_) {
            view_.typeText(pending_);
        } else {
            // One replacement: the gathered text and the blanks behind it in place of the blanks that were there.
            document.deleteText(start_, static_cast<std::int32_t>(trailingBlanksBefore_.size()));
            document.insertText(start_, pending_ + trailingBlanks_);
        }
        view_.setCaretOffset(caret, /*cancelSelection=*/true);
        start_ = caret;
        trailingBlanksBefore_ = trailingBlanks_;
        pending_.clear();
    }
};

std::u16string upperCased(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = charToUpper(c);
    return out;
}

}  // namespace

// ---- the insert routine ----

std::u16string TZOLQEForm::getSelectedText() const {
    EditView* view = ui->ActiveEditView;
    return view ? view->selectionText() : std::u16string();
}

bool TZOLQEForm::insertTextAtCaret(std::u16string_view start, std::u16string_view end, std::uint8_t flags,
                                   const LineTexts* lineTexts) {
    std::u16string startText(start);
    std::u16string endText(end);
    const prgconfigclass* config = prg ? prg->editorConfig : nullptr;
    if (!(flags & kInsertKeepCase) && config && (config->Flags40 & prgconfigclass::kFlags40InsertHtmlUppercase)) {
        startText = upperCased(startText);
        endText = upperCased(endText);
    }
    EditView* view = ui->ActiveEditView;
    EditDocument* document = view ? view->editDocument() : nullptr;
    if (!view || !document) return false;
    if (document->isReadOnly() || view->isReadOnly()) {
        showMessageDialog(this, u"Document is read only. Cannot insert text.", u"Zolvane: Read Only",
                          kMessageError, u"Can't insert text.", nullptr);
        return false;
    }
    const bool lineMode = lineTexts && lineTexts->lineMode();

    InsertionSettingsScope settings(*view);
    UndoGroup undo(*document);
    view->makePlainSelection();
    if (endText.empty() && view->hasSelection() && !lineMode) view->removeSelectedText();

    std::u16string selected = view->selectionText();
    bool caretAtEnd = false;
    if (!selected.empty()) {
        std::int32_t selStart = std::min(view->anchorOffset(), view->caretOffset());
        std::int32_t selEnd = std::max(view->anchorOffset(), view->caretOffset());
        caretAtEnd = view->caretOffset() > selStart;
        const auto contains = [](const std::u16string& text, char16_t c) {
            return text.find(c) != std::u16string::npos;
        };
        // A final line break stays outside tags that end with one of their own.
        if (contains(endText, kCr) && selected.size() >= 2 && selected[selected.size() - 2] == kCr &&
            selected.back() == kLf) {
            selEnd -= 2;
        }
        // Tags that start with a line break begin at the text, not at its indentation.
        if (contains(startText, kCr)) {
            std::size_t blanks = 0;
            while (blanks < selected.size() && isSpaceChar(selected[blanks])) ++blanks;
            selStart = std::min(selEnd, selStart + static_cast<std::int32_t>(blanks));
        }
        if (caretAtEnd) view->setSelectionOffsets(selStart, selEnd);
        else view->setSelectionOffsets(selEnd, selStart);
        selected = view->selectionText();
    }

    const bool wrapping = (!selected.empty() && !endText.empty()) || lineMode;
    if (wrapping) view->removeSelectedText();
    // The space rule applies only when nothing is wrapped.
    insertTextPieces(*view, *document, wrapping ? static_cast<std::uint8_t>(flags & ~kInsertSpaceBefore) : flags,
                     startText);
    const std::int32_t afterStart = view->caretOffset();
    std::int32_t afterSelection = afterStart;
    bool lineModeUsed = false;
    if (wrapping) {
        insertSelectionText(*view, selected, lineTexts, lineModeUsed);
        afterSelection = view->caretOffset();
    }
    insertTextPieces(*view, *document, 0, endText);
    // The closing commands run at the caret after the start text with nothing selected, so they can never replace
    // the wrapped text; what they insert or delete there moves the wrapped text along.
    const std::int32_t countBefore = document->charCount();
    view->setCaretOffset(afterStart, /*cancelSelection=*/true);
    if (flags & kInsertNewLineAfter) view->newLine();
    if (flags & kInsertBackspaceAfter) view->backspaceOrUnindent();
    if (wrapping) {
        const std::int32_t shift = document->charCount() - countBefore;
        const std::int32_t from = afterStart + shift;
        const std::int32_t to = afterSelection + shift;
        if (lineModeUsed) view->setCaretOffset(caretAtEnd ? to : from, /*cancelSelection=*/true);
        else if (caretAtEnd) view->setSelectionOffsets(from, to);
        else view->setSelectionOffsets(to, from);
    }
    view->scrollCaretIntoView();
    return true;
}

void TZOLQEForm::insertTextPieces(EditView& view, EditDocument& document, std::uint8_t flags,
                                  std::u16string_view text) {
    std::u16string spaced;
    if ((flags & kInsertSpaceBefore) && !text.empty()) {
        const std::int32_t caret = view.caretOffset();
        const std::int32_t lineStart = document.lineStart(document.lineFromOffset(caret));
        const bool pastLineEnd = view.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) > 0;
        if (caret > lineStart || pastLineEnd) {
            const std::u16string before = document.textRange(caret - 1, 1);
            if (pastLineEnd || before.empty() || !isSpaceChar(before[0])) {
                spaced.reserve(text.size() + 1);
                spaced.push_back(u' ');
                spaced.append(text);
                text = spaced;
            }
        }
    }
    TypedText typed(view, /*gatherIndentedLines=*/false);
    typed.typePieces(text);
    typed.flush();
}

void TZOLQEForm::insertSelectionText(EditView& view, std::u16string_view selected, const LineTexts* lineTexts,
                                     bool& lineModeUsed) {
    lineModeUsed = false;
    EditDocument* document = view.editDocument();
    if (!document) return;
    if (!lineTexts || !lineTexts->lineMode() || selected.empty()) {
        view.typeText(selected);
        return;
    }
    std::u16string text;
    text.reserve(selected.size());
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (selected[i] == kCr && i + 1 < selected.size() && selected[i + 1] == kLf) continue;
        text.push_back(selected[i]);
    }
    const bool endedWithLf = !text.empty() && text.back() == kLf;
    if (endedWithLf) text.pop_back();
    // Every line is followed by a new line but the last, and the last too when the text ended with a line break:
    // the selection's final break is kept whether its last line is empty or not. The lines go in as one insertion
    // unless a line text holds a tab or backspace command (the commands then run one by one).
    const auto hasCommand = [](const std::u16string& texts) {
        return texts.find_first_of(u"\t\b") != std::u16string::npos;
    };
    const bool gather = !wrapLinesByCommands && !hasCommand(lineTexts->prepend) && !hasCommand(lineTexts->append);
    TypedText typed(view, gather);
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find(kLf, from);
        const bool last = lf == std::u16string::npos;
        const std::u16string_view line =
            std::u16string_view(text).substr(from, last ? std::u16string::npos : lf - from);
        if (!line.empty()) {
            typed.typePieces(lineTexts->prepend);
            typed.type(line);
            typed.typePieces(lineTexts->append);
        }
        if (!last || endedWithLf) typed.newLine();
        if (last) break;
        from = lf + 1;
    }
    typed.flush();
    lineModeUsed = true;
}

// ---- the menu routine and Repeat Last ----

void TZOLQEForm::InsertTagItem(QObject* sender, std::u16string_view start, std::u16string_view end,
                               std::uint8_t flags) {
    insertTextAtCaret(start, end, flags, nullptr);
    recordRepeatLast(sender, kRepeatMenuItem);
}

void TZOLQEForm::recordRepeatLast(QObject* sender, std::int32_t kind) {
    // An end tag completed while typing passes the edit view: that is no command to repeat.
    if (!sender || sender == ui->LMDEdit1 || sender == ui->LMDEdit2) return;
    if (sender == repeatLastItem) showRepeatTip();
    repeatLastKind = kind;
    repeatLastItem = sender;
}

void TZOLQEForm::TagsRepeatLastClick() {
    if (repeatLastKind >= kRepeatInserterItem && repeatLastItem) {
        if (prg && prg->interfaceSettings) prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipRepeatLast;
        // Menu items and inserter items alike are actions: triggering one runs its handler, which records it
        // again.
        if (auto* item = qobject_cast<QAction*>(repeatLastItem.data())) item->trigger();
        return;
    }
    showStatusMessage(u"The repeat last text insertion command is not currently available.",
                      kStatusNotice | kStatusBeep);
}

void TZOLQEForm::showRepeatTip() {
    if (RepeatTipShown || !prg || !prg->interfaceSettings) return;
    RepeatTipShown = showTip(nullptr,
            u"Did you know? You could have used F4.\n\nUse F4 to repeat the last text insertion, text selection, or "
            u"text sort command.",
            &prg->interfaceSettings->TipFlags, interfaceclass::kTipRepeatLast, 0) == 1;
}

void TZOLQEForm::TagsColorClick() {
    if (!ui->tagColorDialog) {
        ui->tagColorDialog = new QColorDialog(this);
        ui->tagColorDialog->setOption(QColorDialog::DontUseNativeDialog);
        ui->tagColorDialog->setWindowTitle(QStringLiteral("Insert Color"));
    }
    if (ModalReplyLayer::exec(*ui->tagColorDialog, ModalKind::ColourDialog) != QDialog::Accepted) return;
    const QColor color = ui->tagColorDialog->currentColor();
    char text[8];
    std::snprintf(text, sizeof text, "#%.2x%.2x%.2x", static_cast<unsigned>(color.red()),
                  static_cast<unsigned>(color.green()), static_cast<unsigned>(color.blue()));
    const std::u16string value(text, text + 7);
    InsertTagItem(ui->TagsColor, value, u"", 0);
}

bool TZOLQEForm::currentDocumentResultFlag(int kind) {
    if (kind != 1) return false;
    fileinfoclass* document = getCurrentFileInfo();
    return document && (document->getInfo(1) & 0x1) != 0;
}

void TZOLQEForm::TagsItemClick(QObject* sender) {
    for (const TagItem& entry : kTagItems) {
        if (ui.get()->*entry.item != sender) continue;
        const bool xhtml = currentDocumentResultFlag(1);
        const bool ownForm = xhtml && entry.xhtmlStart;
        const int flags = ownForm ? entry.xhtmlFlags : entry.flags;
        const std::uint8_t bits =
            flags == kXhtmlKeepsCase ? (xhtml ? kInsertKeepCase : 0) : static_cast<std::uint8_t>(flags);
        InsertTagItem(sender, ownForm ? entry.xhtmlStart : entry.start, ownForm ? entry.xhtmlEnd : entry.end, bits);
        return;
    }
}

void TZOLQEForm::TagsDeclarationClick(QObject* sender) {
    for (const DeclarationItem& entry : kDeclarations) {
        if (ui.get()->*entry.item != sender) continue;
        EditView* view = ui->ActiveEditView;
        EditDocument* document = view ? view->editDocument() : nullptr;
        if (document) {
            // One choice, one undo step; a refusal (read-only) is shown once.
            UndoGroup undo(*document);
            for (const char16_t* text : entry.texts)
                if (text && !insertTextAtCaret(text, u"", kInsertNewLineAfter | kInsertKeepCase)) break;
        }
        recordRepeatLast(sender, kRepeatMenuItem);
        return;
    }
}

// ---- the menu ----

void TZOLQEForm::buildTagsMenu() {
    ui->TagsMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("T&ags"));
    ui->EditorPopupInsert = ui->EditorPopupMenu->addMenu(QStringLiteral("&Insert"));
    // The popup's Insert shows the Tags menu's own items, whatever was added to it since.
    connect(ui->EditorPopupInsert, &QMenu::aboutToShow, this, [this] {
        ui->EditorPopupInsert->clear();
        ui->EditorPopupInsert->addActions(ui->TagsMenu->actions());
    });
    ui->TagsColor = ui->TagsMenu->addAction(QStringLiteral("Insert &Color"));
    ui->TagsColor->setShortcut(alt(Qt::Key_I));
    connect(ui->TagsColor, &QAction::triggered, this, [this] { TagsColorClick(); });
    buildDateTimeMenu();
    ui->TagsRepeatLast = ui->TagsMenu->addAction(QStringLiteral("Repeat Last"));
    ui->TagsRepeatLast->setShortcut(Qt::Key_F4);
    connect(ui->TagsRepeatLast, &QAction::triggered, this, [this] { TagsRepeatLastClick(); });
    // Shift+F4 repeats too; the window holds it, so it works without showing in a menu.
    ui->SpTBXItem10 = new QAction(QStringLiteral("Hidden Repeat Last for Shift Support"), this);
    ui->SpTBXItem10->setShortcut(Qt::SHIFT | Qt::Key_F4);
    addAction(ui->SpTBXItem10);
    connect(ui->SpTBXItem10, &QAction::triggered, this, [this] { TagsRepeatLastClick(); });
    ui->TagsMenu->addSeparator();

    const auto submenu = [this](QMenu* TZOLQEFormUi::*menu, const char* caption) {
        ui.get()->*menu = new QMenu(QString::fromLatin1(caption), ui->TagsMenu);
    };
    submenu(&Ui::TagsHeadings, "&Headings");
    submenu(&Ui::TagsLists, "&Lists");
    submenu(&Ui::TagsTables, "Ta&bles");
    submenu(&Ui::TagsForms, "&Forms");
    submenu(&Ui::TagsFrames, "Fra&mes");
    submenu(&Ui::TagsMedia, "M&edia");
    submenu(&Ui::TagsText, "&Text Formatting");
    submenu(&Ui::TagsMeta, "Me&ta");
    submenu(&Ui::TagsEntities, "En&tities");
    submenu(&Ui::TagsDeclarations, "&Declarations");
    QMenu* TZOLQEFormUi::*placed = &Ui::TagsMenu;
    for (const TagItem& entry : kTagItems) {
        QMenu* menu = ui.get()->*entry.menu;
        // Each submenu goes into the Tags menu where its first item comes in the table.
        if (entry.menu != placed) {
            placed = entry.menu;
            ui->TagsMenu->addMenu(menu);
        }
        QAction* item = menu->addAction(QString::fromLatin1(entry.caption));
        if (entry.key != kNoKey) item->setShortcut(entry.key);
        connect(item, &QAction::triggered, this, [this, item] { TagsItemClick(item); });
        ui.get()->*entry.item = item;
    }
    ui->TagsMenu->addMenu(ui->TagsDeclarations);
    for (const DeclarationItem& entry : kDeclarations) {
        QAction* item = ui->TagsDeclarations->addAction(QString::fromLatin1(entry.caption));
        connect(item, &QAction::triggered, this, [this, item] { TagsDeclarationClick(item); });
        ui.get()->*entry.item = item;
    }
}

namespace {

/// Whether the window's shortcuts reach item: it belongs to window itself, or to a menu that the window's menu bar
/// leads to through visible, enabled menu items. A submenu can have several items that open it (the editor
/// popup's links to the Edit menu's submenus); the last one set takes over the submenu's own menuAction, so every
/// item of the window that opens the menu counts, not only that one.
bool shortcutReaches(const QAction* item, const QWidget* window, int depth = 0) {
    if (depth > 16) return false;  // menus are never nested this deep; a cycle of links ends here
    for (const QObject* owner : item->associatedObjects()) {
        if (owner == window) return true;
        if (const auto* menu = qobject_cast<const QMenu*>(owner)) {
            for (const QAction* opener : window->findChildren<QAction*>())
                if (opener->menu() == menu && opener->isVisible() && opener->isEnabled() &&
                    shortcutReaches(opener, window, depth + 1))
                    return true;
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(owner)) {
            if (bar->window() == window) return true;
        }
    }
    return false;
}

}  // namespace

bool TZOLQEForm::runKeyCommand(QKeyCombination key) {
    if (Destroying) return false;
    const QKeySequence sequence(key);
    for (QAction* item : findChildren<QAction*>()) {
        if (!item->isEnabled() || !item->isVisible() || !item->shortcuts().contains(sequence) ||
            !shortcutReaches(item, this))
            continue;
        item->trigger();
        return true;
    }
    return false;
}

bool TZOLQEForm::claimsKey(QKeyCombination key) const {
    const QKeySequence sequence(key);
    const QList<QAction*> items = findChildren<QAction*>();
    return std::any_of(items.begin(), items.end(), [&sequence](const QAction* item) {
        return item->isEnabled() && item->shortcuts().contains(sequence);
    });
}
