// editview_test.cpp - tests of EditView's role settings, gutter bars, bookmarks and special characters.
#include "platform/edit/editview.h"

#include "platform/edit/editdocument.h"
#include "platform/edit/schemelexers.h"
#include "tests/platform/edit/notypeinfowidget.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/guitest.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

long marginWidth(const EditView& view, int margin) {
    return view.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(margin));
}

// The view's document's lexer property as text ("" when not set).
std::string property(const QsciScintilla& view, const char* name) {
    char value[16] = {};
    if (view.SendScintilla(QsciScintillaBase::SCI_GETPROPERTY, name, nullptr) >= static_cast<long>(sizeof value))
        return "?";
    view.SendScintilla(QsciScintillaBase::SCI_GETPROPERTY, name, value);
    return value;
}

void pressKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
}

}  // namespace

TEST(EditView, TabMovesTheFocusOnlyWhenTheViewDoesNotTakeTabKeys) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new EditView;
    auto* next = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(next);
    EditDocument document;
    view->setEditDocument(&document);
    ASSERT_TRUE(showActive(window));

    view->setTakesTabKeys(false);
    view->setFocus();
    pressKey(*view, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(window.focusWidget(), next);
    EXPECT_EQ(document.text(), u"");

    view->setTakesTabKeys(true);
    view->setFocus();
    pressKey(*view, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(window.focusWidget(), view);
    EXPECT_EQ(document.text(), u"\t");
}

// In a dialog Escape is the dialog's Cancel, as on its other controls, once an open completion list has closed
// on the first; in a main window the editor keeps the key.
TEST(EditView, EscapeInADialogIsTheDialogsCancel) {
    EditDocument document;
    document.setText(u"one two");
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new EditView;
    layout->addWidget(view);
    view->setEditDocument(&document);
    ASSERT_TRUE(showActive(dialog));
    view->setFocus();
    dialog.setResult(QDialog::Accepted);
    view->showUserList(1, {QStringLiteral("alpha"), QStringLiteral("beta")});
    ASSERT_TRUE(view->isListActive());
    pressKey(*view, Qt::Key_Escape);
    EXPECT_FALSE(view->isListActive());
    EXPECT_TRUE(dialog.isVisible());
    pressKey(*view, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(document.text(), u"one two");

    QWidget window;
    auto* inWindow = new EditView(&window);
    inWindow->setEditDocument(&document);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(inWindow, &escape);
    EXPECT_TRUE(escape.isAccepted());
}

TEST(EditView, EnterHookAndPopupMenu) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* view = new EditView;
    layout->addWidget(other);
    layout->addWidget(view);
    ASSERT_TRUE(showActive(window));
    int entered = 0;
    view->entered = [&](EditView&) { ++entered; };
    other->setFocus();
    view->setFocus();
    EXPECT_TRUE(waitUntil([&] { return entered == 1; }));

    int changes = 0;
    view->statusChanged = [&](EditView&) { ++changes; };
    view->insert(QStringLiteral("text"));
    EXPECT_TRUE(waitUntil([&] { return changes > 0; }));

    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    view->popupMenu = &menu;
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(EditView, BookmarksToggleWrapAroundAndFollowEdits) {
    EditDocument document;
    document.setText(u"0\n1\n2\n3\n4\n5");
    EditView view;
    view.setEditDocument(&document);
    EXPECT_EQ(view.nextBookmark(0), -1);
    EXPECT_EQ(view.previousBookmark(0), -1);
    EXPECT_FALSE(view.goToNextBookmark());
    EXPECT_FALSE(view.toggleBookmark(6));
    EXPECT_FALSE(view.toggleBookmark(-1));
    ASSERT_TRUE(view.toggleBookmark(1));
    ASSERT_TRUE(view.toggleBookmark(4));
    struct Case { std::int32_t from, next, previous; };
    constexpr Case kCases[] = {{0, 1, 4}, {1, 4, 4}, {2, 4, 1}, {4, 1, 1}, {5, 1, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(view.nextBookmark(c.from), c.next);
        EXPECT_EQ(view.previousBookmark(c.from), c.previous);
    }
    view.setCaretOffset(document.lineStart(2), /*cancelSelection=*/true);
    EXPECT_TRUE(view.goToNextBookmark());
    EXPECT_EQ(view.caretOffset(), document.lineStart(4));
    EXPECT_TRUE(view.goToPreviousBookmark());
    EXPECT_EQ(view.caretOffset(), document.lineStart(1));

    document.insertText(0, u"new\n");
    EXPECT_TRUE(view.hasBookmark(2));
    EXPECT_TRUE(view.hasBookmark(5));
    EXPECT_FALSE(view.hasBookmark(1));
    ASSERT_TRUE(view.toggleBookmark(2));
    EXPECT_FALSE(view.hasBookmark(2));
    view.clearBookmarks();
    EXPECT_EQ(view.nextBookmark(0), -1);
    // A click in the bookmark bar toggles the line's bookmark; one in the line numbers does not.
    const int lineThree = static_cast<int>(document.bytePosition(document.lineStart(3)));
    emit view.SCN_MARGINCLICK(lineThree, 0, /*margin=*/0);
    EXPECT_FALSE(view.hasBookmark(3));
    emit view.SCN_MARGINCLICK(lineThree, 0, /*margin=*/1);
    EXPECT_TRUE(view.hasBookmark(3));
}

TEST(EditView, GutterBarsShowOnlyWhatIsAskedAndPadTheLineNumbers) {
    EditDocument document;
    document.setText(u"a\nb");
    document.setActiveSyntaxScheme(u"HTML");
    EditView view;
    view.setEditDocument(&document);
    for (int margin = 0; margin < 5; ++margin) EXPECT_EQ(marginWidth(view, margin), 0) << margin;

    view.setGutterBars({.lineNumbers = true, .fold = true, .bookmarks = true, .lineNumberPaddingLeft = 4});
    const long narrow = marginWidth(view, 0);
    EXPECT_GT(narrow, 4);
    EXPECT_GT(marginWidth(view, 1), 0);
    EXPECT_GT(marginWidth(view, 2), 0);
    EXPECT_EQ(marginWidth(view, 3), 0);
    EXPECT_EQ(property(view, "fold"), "1");

    view.setGutterBars({.lineNumbers = true, .lineNumberPaddingLeft = 7});
    EXPECT_EQ(marginWidth(view, 0), narrow + 3);
    document.setText(std::u16string(2000, u'\n'));   // four digits now
    EXPECT_GT(marginWidth(view, 0), narrow + 3);
    EXPECT_EQ(marginWidth(view, 1), 0);
    EXPECT_EQ(marginWidth(view, 2), 0);
    EXPECT_EQ(property(view, "fold"), "0");
}

TEST(EditView, HighlightingOffKeepsPlainTextAcrossDocumentsAndSchemes) {
    EditDocument html;
    html.setActiveSyntaxScheme(u"HTML");
    EditView view;
    view.setEditDocument(&html);
    EXPECT_NE(view.lexer(), nullptr);
    view.setSyntaxHighlighting(false);
    EXPECT_EQ(view.lexer(), nullptr);
    html.setActiveSyntaxScheme(u"CSS");
    EXPECT_EQ(view.lexer(), nullptr);
    view.detachEditDocument();
    view.setEditDocument(&html);
    EXPECT_EQ(view.lexer(), nullptr);
    view.setSyntaxHighlighting(true);
    EXPECT_NE(view.lexer(), nullptr);
}

TEST(EditView, FontColoursAndLineNumberColourOutliveALexerChange) {
    EditDocument document;
    EditView view;
    view.setEditDocument(&document);
    QFont font(QStringLiteral("Monospace"));
    font.setPointSize(15);
    view.setTextFontAndColors(font, QColor(0, 0, 0x80), QColor(0xFF, 0xFF, 0xF0));
    view.setLineNumberColor(QColor(0xFF, 0, 0));
    document.setActiveSyntaxScheme(u"HTML");
    ASSERT_NE(view.lexer(), nullptr);
    for (unsigned long style : {0UL, static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT)}) {
        SCOPED_TRACE(style);
        EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, style), 15);
        EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style), 0xF0FFFF);   // 0x00BBGGRR
    }
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER)),
              0x0000FF);
}

TEST(EditView, GlyphNotationAndTheMarksChosenFromIt) {
    struct Case { const char16_t* glyph; char32_t code; };
    constexpr Case kCases[] = {{u"#9472", 0x2500}, {u"#$BB", 0xBB}, {u"#$b7", 0xB7}, {u"#8729", 0x2219},
                               {u"", 0},           {u"#", 0},        {u"#$", 0},      {u"9472", 0},
                               {u"#12a", 0},       {u"#$1FFFFFF", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.glyph));
        EXPECT_EQ(parseGlyphCode(c.glyph), c.code);
    }
    EditView view;
    view.setSpecialCharGlyphs(u"#$BB", u"#$BB", u"#$B7");
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETWHITESPACESIZE), 1);
    view.setSpecialCharGlyphs(u"#9472", u"#9658", u"#8729");
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETWHITESPACESIZE), 2);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETTABDRAWMODE), QsciScintillaBase::SCTD_LONGARROW);
    EXPECT_EQ(view.spaceGlyph, u"#8729");
    view.setSpecialSymbolsShown(true);
    view.setWrapSymbolShown(true);
    EXPECT_TRUE(view.specialSymbolsShown());
    EXPECT_TRUE(view.wrapSymbolShown());
    view.setSpecialSymbolsShown(false);
    EXPECT_FALSE(view.specialSymbolsShown());
    EXPECT_FALSE(view.eolVisibility());
}

TEST(EditView, CopiedKeyBindingsSurviveKeysSwappedBetweenCommands) {
    EditView source;
    QsciCommand* deleteLine = source.standardCommands()->find(QsciCommand::LineDelete);
    QsciCommand* transpose = source.standardCommands()->find(QsciCommand::LineTranspose);
    const int deleteKey = deleteLine->key();
    const int transposeKey = transpose->key();
    ASSERT_NE(deleteKey, 0);
    ASSERT_NE(transposeKey, 0);
    deleteLine->setKey(0);
    transpose->setKey(deleteKey);
    deleteLine->setKey(transposeKey);

    EditDocument document;
    document.setText(u"a\nb\nc");
    EditView target;
    target.setEditDocument(&document);
    target.copyKeyBindingsFrom(source);
    EXPECT_EQ(target.standardCommands()->find(QsciCommand::LineDelete)->key(), transposeKey);
    EXPECT_EQ(target.standardCommands()->find(QsciCommand::LineTranspose)->key(), deleteKey);
    // Both keys still reach the editor after the swap: the old transpose key deletes, the other transposes.
    target.setCaretOffset(document.lineStart(1), /*cancelSelection=*/true);
    pressKey(target, transposeKey & ~Qt::KeyboardModifierMask,
             Qt::KeyboardModifiers(transposeKey & Qt::KeyboardModifierMask));
    EXPECT_EQ(document.text(), u"a\nc");
    pressKey(target, deleteKey & ~Qt::KeyboardModifierMask, Qt::KeyboardModifiers(deleteKey & Qt::KeyboardModifierMask));
    EXPECT_EQ(document.text(), u"c\na");
}

TEST(EditView, ScrollBarSettings) {
    EditView view;
    view.setHorizontalScrollBarShown(false);
    EXPECT_FALSE(view.horizontalScrollBarShown());
    view.setHorizontalScrollBarShown(true);
    EXPECT_TRUE(view.horizontalScrollBarShown());
    view.setPreciseScrollBars(true);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 1);
    view.setPreciseScrollBars(false);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 0);
    view.setTabStop(true);
    EXPECT_TRUE(view.tabStop());
    view.setTabStop(false);
    EXPECT_FALSE(view.tabStop());
}

TEST(EditView, ViewSettingsReachTheEditor) {
    EditDocument document;
    document.setText(u"a");
    EditView view;
    view.setEditDocument(&document);
    EditViewSettings settings;
    settings.rightMarginLine = true;
    settings.rightMarginColumn = 0;  // below 1 counts as 1
    settings.wrap = EditWrap::Window;
    settings.cursorBoundToChars = false;
    settings.useTabs = true;
    settings.autoIndent = true;
    settings.highlightCaretLine = true;
    view.setViewSettings(settings);
    EXPECT_EQ(view.viewSettings(), settings);
    EXPECT_EQ(view.edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(view.edgeColumn(), 1);
    EXPECT_TRUE(view.wrapsToWindow());
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETVIRTUALSPACEOPTIONS) & QsciScintillaBase::SCVS_USERACCESSIBLE,
              QsciScintillaBase::SCVS_USERACCESSIBLE);
    EXPECT_TRUE(view.indentationsUseTabs());
    EXPECT_TRUE(view.autoIndent());
    EXPECT_EQ(view.rulerWrapMargin(), 0);
    view.setViewSettings(EditViewSettings{});
    EXPECT_EQ(view.edgeMode(), QsciScintilla::EdgeNone);
    EXPECT_FALSE(view.wrapsToWindow());
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETVIRTUALSPACEOPTIONS), QsciScintillaBase::SCVS_NONE);
}

TEST(EditView, WrappingAtTheRulerLeavesRoomForItsColumnsAndFollowsResizes) {
    EditDocument document;
    document.setText(std::u16string(300, u'x'));
    EditView view;
    view.setEditDocument(&document);
    view.resize(900, 300);
    view.show();
    waitForEvents(10);
    EditViewSettings settings;
    settings.wrap = EditWrap::Ruler;
    settings.rightMarginColumn = 20;
    view.setViewSettings(settings);
    const int margin = view.rulerWrapMargin();
    EXPECT_GT(margin, 0);
    view.resize(600, 300);
    waitForEvents(10);
    EXPECT_EQ(view.rulerWrapMargin(), margin - 300);  // the text area shrank, the wrap width did not
    // 300 characters at 20 a line: 15 screen lines.
    EXPECT_NEAR(view.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL), 15, 1);
    // A window narrower than the ruler wraps at its edge.
    view.resize(100, 300);
    waitForEvents(10);
    EXPECT_EQ(view.rulerWrapMargin(), 1);
}

TEST(EditView, EnterDropsTheLinesTrailingBlanksOnlyWhenTheyAreNotKept) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        EditDocument document;
        document.setText(u"abc \t ");
        EditView view;
        view.setEditDocument(&document);
        EditViewSettings settings;
        settings.keepTrailingBlanks = keep;
        view.setViewSettings(settings);
        view.setCaretOffset(6, /*cancelSelection=*/true);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(&view, &enter);
        const std::u16string text = document.text();
        ASSERT_NE(text.find_first_of(u"\r\n"), std::u16string::npos);
        EXPECT_EQ(text.substr(0, text.find_first_of(u"\r\n")), keep ? u"abc \t " : u"abc");
    }
}

TEST(EditView, AWrappingViewLaysOutAHandedDocumentLazilyAndStillWrapsIt) {
    // Laying out every line on attaching took minutes for a large file; the lines are wrapped when shown.
    std::u16string text;
    for (int line = 0; line < 2000; ++line) text += u"<p>" + std::u16string(40, u'w') + u' ' + std::u16string(40, u'x') + u"</p>\n";
    EditDocument document;
    document.setActiveSyntaxScheme(u"HTML");
    document.setText(text);
    EditView view;
    view.resize(300, 200);
    view.show();
    EditViewSettings settings;
    settings.wrap = EditWrap::Window;
    view.setViewSettings(settings);
    view.setEditDocument(&document);
    EXPECT_TRUE(view.wrapsToWindow());
    const unsigned long last = 1999;
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, last), 1);
    view.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLE, last);  // as scrolling there does
    const long wrapped = view.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, last);
    EXPECT_GT(wrapped, 1);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL), wrapped);
}

TEST(EditView, AHandedDocumentIsStyledWhereItIsShownNotWholeAtOnce) {
    std::u16string text;
    for (int line = 0; line < 5000; ++line) text += u"<p class=\"a\">text</p>\n";
    EditDocument document;
    document.setActiveSyntaxScheme(u"HTML");
    document.setText(text);
    EditView view;
    view.resize(400, 200);
    view.setEditDocument(&document);
    ASSERT_NE(view.lexer(), nullptr);
    const long length = view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    EXPECT_LT(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length / 2);
    (void)view.grab();   // painting styles the shown lines
    const long styled = view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    EXPECT_GT(styled, 0);
    EXPECT_LT(styled, length / 2);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), 1);   // the tag
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(length - 5)), 1);
}

TEST(EditView, AChangedSchemeIsStyledWhereItIsShownNotWholeAtOnce) {
    std::u16string text;
    for (int line = 0; line < 5000; ++line) text += u"<p class=\"a\">text</p>\n";
    EditDocument document;
    document.setText(text);
    EditView view;
    view.resize(400, 200);
    view.setEditDocument(&document);
    (void)view.grab();
    ASSERT_EQ(view.lexer(), nullptr);
    document.setActiveSyntaxScheme(u"HTML");   // an untitled page typed by its content
    ASSERT_NE(view.lexer(), nullptr);
    const long length = view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    EXPECT_LT(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length / 2);
    (void)view.grab();
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), 1);   // the tag
    EXPECT_LT(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length / 2);
    // Another scheme on a fully styled page restarts its styling too: no old lexer's styles are kept.
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    document.setActiveSyntaxScheme(u"CSS");
    EXPECT_LT(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length / 2);
}

// Without the fold bar nothing may stay hidden once the scheme changes, whether the new one has a lexer or not.
TEST(EditView, ASchemeChangeWithoutTheFoldBarShowsEveryLine) {
    for (const char16_t* scheme : {u"CSS", u""}) {
        SCOPED_TRACE(QString::fromStdU16String(scheme).toStdString());
        EditDocument document;
        document.setActiveSyntaxScheme(u"HTML");
        document.setText(u"<div>\n<p>a</p>\n<p>b</p>\n</div>\n");
        EditView view;
        view.setGutterBars({.lineNumbers = true});
        view.setEditDocument(&document);
        view.SendScintilla(QsciScintillaBase::SCI_HIDELINES, 1UL, 2L);
        ASSERT_FALSE(view.SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 1UL));
        document.setActiveSyntaxScheme(scheme);
        for (unsigned long line = 0; line < 4; ++line)
            EXPECT_TRUE(view.SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, line)) << line;
    }
}

// The editor component's accessibility interface scans the text from its start on every caret move; without
// assistive technology a shown, focused view gets a plain interface instead, and the full one once one listens.
TEST(EditView, AccessibilityInterfaceIsPlainUntilAssistiveTechnologyListens) {
    ASSERT_FALSE(QAccessible::isActive());
    EditView view;
    view.setText(QStringLiteral("<p>one</p>\n<p>two</p>\n"));
    view.show();
    view.setFocus();
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->textInterface(), nullptr);
    EXPECT_EQ(plain->role(), QAccessible::EditableText);

    // Reports of insertions and deletions, which cost a scan of the text each, reach a view only while it listens.
    const auto hearsInsertions = [&view] {
        return (view.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK) & QsciScintillaBase::SC_MOD_INSERTTEXT) != 0;
    };
    EXPECT_FALSE(hearsInsertions());
    QAccessible::setActive(true);
    QAccessibleInterface* full = QAccessible::queryAccessibleInterface(&view);
    EXPECT_TRUE(hearsInsertions());
    QAccessible::setActive(false);
    EXPECT_FALSE(hearsInsertions());
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full->textInterface(), nullptr);
}

// The views' accessibility factory is asked about every object that takes the focus, the web engine's among
// them, whose classes carry no type information: it answers only for edit views, and finding them must not crash
// on such an object (it did, at the first click into a web page). In a child, so a crash fails only this test.
TEST(EditView, AccessibilityFactoryAnswersOnlyForEditViewsAndSurvivesObjectsWithoutTypeInformation) {
    ASSERT_FALSE(QAccessible::isActive());
    EditView view;  // installs the factory
    const ChildResult result = runInChild([] {
        bool answeredAsAnEditor = true;
        withWidgetWithoutTypeInformation([&](QObject& opaque) {
            QAccessibleInterface* opaqueInterface = QAccessible::queryAccessibleInterface(&opaque);
            answeredAsAnEditor = !opaqueInterface || opaqueInterface->role() == QAccessible::EditableText;
        });
        if (answeredAsAnEditor) return 2;
        QsciScintilla plainEditor;  // the editor component's own class keeps the component's interface
        QAccessibleInterface* editorInterface = QAccessible::queryAccessibleInterface(&plainEditor);
        if (!editorInterface || !editorInterface->textInterface()) return 3;
        return 0;
    });
    EXPECT_EQ(result.exitCode, 0) << result;
}

TEST(EditView, PlainSearchGoesForwardWithoutWrapAndNeverSplitsASurrogatePair) {
    EditDocument document;
    EditView view;
    view.setEditDocument(&document);
    document.setText(u"ab \U0001F600 ab\nAB ab");
    const struct {
        const char16_t* text;
        std::int32_t from;
        std::int32_t found;  ///< the match's start, -1 none
    } cases[] = {{u"ab", 0, 0},      {u"ab", 1, 6},   {u"AB", 0, 9},  {u"ab", 13, -1},  // case-sensitive, no wrap
                 {u"\xDE00", 0, -1},  // the low half of the pair alone is no match
                 {u"\U0001F600", 0, 3}, {u"", 0, -1},   {u"ab", 99, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)) + " from " + std::to_string(c.from));
        view.setSelectionOffsets(0, 0);
        EXPECT_EQ(view.findPlainForward(c.text, c.from), c.found >= 0);
        EXPECT_EQ(view.anchorOffset(), std::max(c.found, 0));
    }
    ASSERT_TRUE(view.findPlainForward(u"ab", 0));
    EXPECT_TRUE(view.findNextPlain());  // from the caret: the second "ab"
    EXPECT_EQ(view.anchorOffset(), 6);
    EXPECT_EQ(view.lastSearchText(), u"ab");
    view.detachEditDocument();
}

namespace {

// WCAG's luminance of an sRGB colour.
double luminance(QRgb pixel) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The contrast of the text of a line in a picture: the line's most frequent colour is its background, the
// pixel farthest from it in luminance is the text.
double lineTextContrast(const QImage& image, const QRect& line) {
    std::map<QRgb, int> counts;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    double best = 1;
    for (const auto& [pixel, count] : counts) {
        const double a = luminance(pixel), b = luminance(background);
        best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    return best;
}

}  // namespace

// Coloured lines (white text on dark red as an error line, white on green as the flash after a jump) keep their
// colours with the caret on them: the caret line's pale band would otherwise replace the background and leave
// white text on it.
TEST(EditView, ACaretOnAColouredLineLeavesItsTextReadable) {
    EditDocument document;
    document.setText(u"<p>first line</p>\n<p>marked line with an error</p>\n<p>line jumped to</p>\n");
    ASSERT_TRUE(document.defineLineClass(1, 0x000080, 0xFFFFFF));
    ASSERT_TRUE(document.setLineClass(1, 1));
    document.setFlashLines({2}, 0x008000, 0xFFFFFF);
    QWidget window;
    window.resize(420, 120);
    EditView view(&window);
    view.setGeometry(0, 0, 420, 120);
    view.setEditDocument(&document);
    view.setCaretLineBackgroundColor(QColor(0xFC, 0xFF, 0xCE));
    EditViewSettings settings;
    settings.highlightCaretLine = true;
    view.setViewSettings(settings);
    ASSERT_TRUE(showActive(window));
    view.setFocus();
    const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    const auto height = static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 1UL));
    // The text of a line from its third character on, clear of the caret at the line's start (ASCII text: byte
    // positions are offsets).
    const auto textOf = [&view, &document, height](std::int32_t line) {
        const auto x = [&view](std::int32_t offset) {
            const auto position = static_cast<long>(offset);
            return static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
        };
        const int left = x(document.lineStart(line) + 2);
        return QRect(left, line * height, x(document.lineStart(line) + document.lineLength(line)) - left, height);
    };
    struct Step { std::int32_t caretLine; const char* shot; };
    for (const Step& step : {Step{0, "caret-above-error-line.png"}, Step{1, "caret-on-error-line.png"},
                             Step{2, "caret-on-flashed-line.png"}}) {
        SCOPED_TRACE(step.shot);
        view.setCaretOffset(document.lineStart(step.caretLine), /*cancelSelection=*/true);
        waitForEvents(50);
        const QImage image = view.viewport()->grab().toImage();
        ASSERT_TRUE(image.save(shots.filePath(QString::fromLatin1(step.shot))));
        for (std::int32_t line : {1, 2}) {
            const double contrast = lineTextContrast(image, textOf(line));
            std::printf("%s: text contrast of line %d: %.1f:1\n", step.shot, line, contrast);
            EXPECT_GE(contrast, 4.5) << line;
        }
        if (step.caretLine == 0) {  // an ordinary line still shows the caret line's band
            EXPECT_EQ(image.pixel(300, height / 2) & 0xFFFFFFu, 0xFCFFCEu);
        }
    }
}

namespace {

/// A view that highlights its caret line, on a document of four lines with line class 1 defined, the caret on
/// line 1.
struct CaretLineView {
    EditDocument document;
    EditView view;
    CaretLineView() {
        document.setText(u"one\ntwo\nthree\nfour\n");
        EXPECT_TRUE(document.defineLineClass(1, 0x000080, 0xFFFFFF));
        view.setEditDocument(&document);
        EditViewSettings settings;
        settings.highlightCaretLine = true;
        view.setViewSettings(settings);
        view.setCaretOffset(document.lineStart(1), /*cancelSelection=*/true);
    }
    /// Whether the caret line is drawn as a frame (else as a band).
    bool framed() const { return view.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEFRAME) != 0; }
};

}  // namespace

// The caret line's frame follows the marks on the caret's own line, whether they are placed one line at a time
// elsewhere (as a result's colours are), on the caret's line, or taken from every line at once.
TEST(EditView, CaretLineFrameFollowsMarksOnTheCaretsLineOnly) {
    CaretLineView shown;
    EditDocument& document = shown.document;
    EditView& view = shown.view;
    const auto framed = [&shown] { return shown.framed(); };
    ASSERT_FALSE(framed());
    for (std::int32_t line : {0, 2, 3}) ASSERT_TRUE(document.setLineClass(line, 1));
    EXPECT_FALSE(framed()) << "marks on other lines";
    ASSERT_TRUE(document.setLineClass(1, 1));
    EXPECT_TRUE(framed()) << "a mark on the caret's line";
    ASSERT_TRUE(document.setLineClass(1, 0));
    EXPECT_FALSE(framed()) << "that mark taken away";
    ASSERT_TRUE(document.setLineClass(1, 1));
    ASSERT_TRUE(framed());
    view.SendScintilla(QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(-1));
    EXPECT_FALSE(framed()) << "every mark taken away at once";
}

// Line colours taken away and put back while the document holds the frames (a check's result replacing the one
// before) leave the caret line's frame as it was: each change of it has the editor lay out every line again, which
// on a long line takes seconds. After the hold the frame fits the colours the lines have when next painted.
TEST(EditView, AHeldCaretLineFrameStaysWhileTheLineColoursAreReplaced) {
    CaretLineView shown;
    EditDocument& document = shown.document;
    EditView& view = shown.view;
    view.resize(400, 200);
    view.show();
    const auto framed = [&shown] { return shown.framed(); };
    ASSERT_TRUE(document.setLineClass(1, 1));
    ASSERT_TRUE(framed());

    document.holdCaretLineFrames();
    ASSERT_TRUE(document.setLineClass(1, 0));
    EXPECT_TRUE(framed()) << "the caret line's colour taken away";
    view.grab();
    EXPECT_TRUE(framed()) << "painted meanwhile";
    ASSERT_TRUE(document.setLineClass(1, 1));
    document.releaseCaretLineFrames();
    view.grab();
    EXPECT_TRUE(framed()) << "the colour back";

    // Colours that do not come back: the frame goes when the lines are painted without them.
    document.holdCaretLineFrames();
    ASSERT_TRUE(document.setLineClass(1, 0));
    document.releaseCaretLineFrames();
    view.grab();
    EXPECT_FALSE(framed());
    ASSERT_TRUE(document.setLineClass(1, 1));
    EXPECT_TRUE(framed()) << "no hold: the frame follows at once again";
}

namespace {

// A page whose last lines lie inside a comment opened near its top: their true style depends on text far above.
std::u16string commentedPage(int lines) {
    std::u16string text;
    for (int line = 0; line < lines; ++line) {
        if (line == 100) text += u"<!-- open\n";
        if (line == lines - 50) text += u"close -->\n";
        text += u"<p class=\"a\">" + std::u16string(30, u'w') + u' ' + std::u16string(30, u'x') + u"</p>\n";
    }
    return text;
}

// The style byte of every character the view's editor counts as styled.
std::string styles(QsciScintilla& view) {
    const long length = view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    std::string styled(static_cast<std::size_t>(length) * 2 + 2, '\0');
    view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0L, length, styled.data());
    std::string result;
    for (long i = 0; i < length; ++i) result += styled[static_cast<std::size_t>(i) * 2 + 1];
    return result;
}

// Where two style runs first differ (npos: nowhere), so a failure names a place instead of printing megabytes.
// b may run on past a.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return left == a.end() ? std::string::npos : static_cast<std::size_t>(left - a.begin());
}

// The styles the whole text gets when styled from its start in one go.
std::string stylesStyledInOrder(std::u16string_view text) {
    EditDocument document;
    document.setActiveSyntaxScheme(u"HTML");
    document.setText(text);
    EditView view;
    view.setEditDocument(&document);
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    return styles(view);
}

struct WrappingView {
    EditDocument document;
    EditView view;
    explicit WrappingView(std::u16string_view text, EditWrap wrap = EditWrap::Window) {
        document.setActiveSyntaxScheme(u"HTML");
        document.setText(text);
        view.resize(300, 200);
        view.show();
        EditViewSettings settings;
        settings.wrap = wrap;
        view.setViewSettings(settings);
        view.setEditDocument(&document);
        (void)view.grab();
    }
    void jumpTo(std::int32_t offset) {
        view.ensureOffsetVisible(offset);
        view.setCaretOffset(offset, /*cancelSelection=*/true);
        view.scrollCaretIntoView();
        (void)view.grab();
    }
    // Runs the slices the event loop would, with a bound so a slice that never ends fails instead of hanging.
    int styleTheRest() {
        int slices = 0;
        while (document.styleNextSlice() && slices < 10000) ++slices;
        return slices;
    }
    // Screen lines the line takes as the view has wrapped it so far (1 before it is wrapped).
    long screenLines(std::int32_t line) {
        return view.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line + 1)) -
               view.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
    }
    long styleAtLine(std::int32_t line) {
        return view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                  static_cast<unsigned long>(document.bytePosition(document.lineStart(line))));
    }
};

}  // namespace

// A document no lexer styled yet gets its lexer without its styles being reset first: it must come out as the
// editor component's own set-up of the same lexer leaves it, keyword lists and properties included.
TEST(EditView, AHandedDocumentGetsTheSameLexerSetUpAsTheEditorComponentGivesIt) {
    struct Case { const char16_t* scheme; const char16_t* text; };
    const Case cases[] = {
        {u"HTML", u"<div class=\"a\">\n<p>text <b>bold</b> <blink>x</blink></p>\n"
                  u"<script>var a = 1;</script>\n</div>\n"},
        {u"JavaScript", u"function f(a) {\n  if (a) return 1; // note\n  var s = 'x';\n}\n"},
        {u"SQL", u"select a, b\nfrom t\nwhere a = 'x' -- note\n"},
        {u"Python", u"def f(a):\n    return a  # note\nclass C:\n    pass\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.scheme).toStdString());
        EditDocument document;
        document.setActiveSyntaxScheme(c.scheme);
        document.setText(c.text);
        EditView view;
        view.setGutterBars({.fold = true});   // the lexers fold only with the bar, as the reference does
        view.setEditDocument(&document);
        ASSERT_NE(view.lexer(), nullptr);

        QsciScintilla reference;
        reference.setUtf8(true);
        reference.setText(QString::fromStdU16String(c.text));
        const std::unique_ptr<QsciLexer> lexer = createLexerForScheme(c.scheme);
        reference.setLexer(lexer.get());

        ASSERT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH),
                  reference.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETLEXER),
                  reference.SendScintilla(QsciScintillaBase::SCI_GETLEXER));
        char names[4096] = {};
        ASSERT_LT(reference.SendScintilla(QsciScintillaBase::SCI_PROPERTYNAMES, 0UL, static_cast<char*>(nullptr)),
                  long{sizeof names});
        reference.SendScintilla(QsciScintillaBase::SCI_PROPERTYNAMES, 0UL, names);
        for (const QString& name : QString::fromLatin1(names).split(u'\n', Qt::SkipEmptyParts)) {
            const std::string key = name.toStdString();
            EXPECT_EQ(property(view, key.c_str()), property(reference, key.c_str())) << key;
        }
        view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        reference.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        EXPECT_EQ(styles(view), styles(reference));
        for (unsigned long line = 0; line < 5; ++line)
            EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line),
                      reference.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line)) << line;
    }
}

TEST(EditView, AJumpFarDownStylesAndWrapsTheShownLinesFirstAndTheTextAboveThemLater) {
    const std::u16string text = commentedPage(20000);
    WrappingView shown(text);
    const std::int32_t target = shown.document.lineStart(19990) + 3;
    shown.jumpTo(target);
    EXPECT_EQ(shown.view.caretOffset(), target);
    const auto [first, last] = shown.view.visibleDocumentLines();
    EXPECT_LE(first, 19990);
    EXPECT_GE(last, 19990);
    // The shown lines are styled and wrapped; the middle of the page is neither yet.
    EXPECT_NE(shown.styleAtLine(19990), 0);
    EXPECT_GT(shown.screenLines(19990), 1);
    EXPECT_EQ(shown.styleAtLine(10000), 0);
    EXPECT_EQ(shown.screenLines(10000), 1);
    EXPECT_TRUE(shown.document.stylingPending());

    // The slices give every line, the ones styled ahead included, the styles of styling in order.
    EXPECT_GT(shown.styleTheRest(), 0);
    EXPECT_FALSE(shown.document.stylingPending());
    EXPECT_EQ(firstDifference(styles(shown.view), stylesStyledInOrder(text)), std::string::npos);
    EXPECT_GE(shown.view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED),
              shown.document.bytePosition(shown.document.lineStart(19991)));
}

TEST(EditView, LazyStylingStaysRightThroughEditsJumpsBackAndAWrapToggle) {
    std::u16string text = commentedPage(20000);
    WrappingView shown(text);
    shown.jumpTo(shown.document.lineStart(19980));
    ASSERT_TRUE(shown.document.stylingPending());
    // Back into the middle: not styled yet, though the editor counts it as styled.
    shown.jumpTo(shown.document.lineStart(12000));
    EXPECT_NE(shown.styleAtLine(12000), 0);
    // Wrap off and on again midway, and an edit in the text not styled yet.
    EditViewSettings settings = shown.view.viewSettings();
    settings.wrap = EditWrap::None;
    shown.view.setViewSettings(settings);
    (void)shown.view.grab();
    shown.document.styleNextSlice();
    const std::u16string inserted = u"<b>new</b>\n";
    const std::int32_t at = shown.document.lineStart(5000);
    shown.document.insertText(at, inserted);
    text.insert(static_cast<std::size_t>(at), inserted);
    settings.wrap = EditWrap::Window;
    shown.view.setViewSettings(settings);
    shown.jumpTo(shown.document.lineStart(15000));
    EXPECT_GT(shown.screenLines(15000), 1);
    shown.styleTheRest();
    EXPECT_FALSE(shown.document.stylingPending());
    EXPECT_EQ(firstDifference(styles(shown.view), stylesStyledInOrder(text)), std::string::npos);
}

namespace {

// Every occurrence of from in text, replaced by to: the pieces of a Replace All.
std::vector<TextReplacement> replacementsOf(std::u16string_view text, std::u16string_view from,
                                           std::u16string_view to) {
    std::vector<TextReplacement> pieces;
    for (std::size_t at = text.find(from); at != std::u16string_view::npos; at = text.find(from, at + from.size()))
        pieces.push_back({static_cast<std::int32_t>(at), static_cast<std::int32_t>(from.size()), std::u16string(to)});
    return pieces;
}

}  // namespace

// A text without a final line break ends inside its last line, and so does the editor's mark once the whole text is
// styled: the gap closes there all the same, and the slices' timer stops. Many lines or one, the gap made by showing
// the end first or by a Replace All (alone, or undone on a page that was one line).
TEST(EditView, LazyStylingEndsAtTheEndOfATextWithoutAFinalLineBreak) {
    std::u16string lines = commentedPage(8000);
    lines.pop_back();
    std::u16string oneLine;
    for (int tag = 0; tag < 40000; ++tag) oneLine += u"<b class=\"a\">x</b>";
    enum class Step { ShowEnd, ReplaceAll, ReplaceAllUndone };
    struct Case {
        const char* what;
        const std::u16string& text;
        Step step;
        const char16_t* find;   // the Replace All, which breaks lines
        const char16_t* replacement;
    };
    const Case cases[] = {
        {"many lines, the end shown", lines, Step::ShowEnd, u"", u""},
        {"many lines, a Replace All", lines, Step::ReplaceAll, u"w x", u"w\nx"},
        {"one line, a Replace All", oneLine, Step::ReplaceAll, u"><", u">\n<"},
        {"one line, a Replace All undone", oneLine, Step::ReplaceAllUndone, u"><", u">\n<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not wrapped: laying out a wrapped line of most of a megabyte would be most of the test's time.
        WrappingView shown(c.text, EditWrap::None);
        std::u16string text = c.text;
        if (c.step != Step::ShowEnd) {
            // As Replace All leaves it: the page made of many lines, the caret after the last replacement.
            ASSERT_TRUE(shown.document.replaceRanges(replacementsOf(text, c.find, c.replacement)));
            ASSERT_NE(shown.document.text(), text);
            text = shown.document.text();
        }
        shown.jumpTo(shown.document.charCount());
        ASSERT_TRUE(shown.document.stylingPending());
        if (c.step == Step::ReplaceAllUndone) {
            shown.document.undo();
            text = c.text;
            ASSERT_EQ(shown.document.text(), text);
            (void)shown.view.grab();
        }
        // The timer's slices, as the event loop runs them, with a bound so a gap that never closes fails.
        for (int turn = 0; turn < 500 && shown.document.stylingPending(); ++turn) QCoreApplication::processEvents();
        EXPECT_FALSE(shown.document.stylingPending());
        EXPECT_FALSE(shown.document.styleNextSlice());
        EXPECT_EQ(firstDifference(styles(shown.view), stylesStyledInOrder(text)), std::string::npos);
    }
}

TEST(EditView, AWrappingViewKeepsOnlyTheShownLinesLaidOutAndTheWrapsOfLinesScrolledAway) {
    // The editor class keeps a layout for every line of a wrapping view: hundreds of megabytes for a large page,
    // and a walk over all of them at each styling step.
    WrappingView shown(commentedPage(2000));
    EXPECT_EQ(shown.view.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE), QsciScintillaBase::SC_CACHE_PAGE);
    const long wrappedTop = shown.screenLines(5);
    EXPECT_GT(wrappedTop, 1);
    shown.jumpTo(shown.document.lineStart(1500));
    EXPECT_GT(shown.screenLines(1500), 1);
    EXPECT_EQ(shown.screenLines(5), wrappedTop);
    shown.view.setWrapToWindow(false);
    shown.view.setWrapToWindow(true);
    EXPECT_EQ(shown.view.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE), QsciScintillaBase::SC_CACHE_PAGE);
    shown.jumpTo(shown.document.lineStart(5));
    EXPECT_EQ(shown.screenLines(5), wrappedTop);
}

TEST(EditView, LinesInsertedIntoAWrappingViewAreWrappedWhenShownNotWhenInserted) {
    // The editor component laid out every inserted line at once to fit its notes below it (a feature unused
    // here): an export of 10,000 lines into a new tab took a second.
    WrappingView shown(u"<p>top</p>\n");
    std::u16string lines;
    for (int line = 0; line < 3000; ++line)
        lines += u"<p>" + std::u16string(60, u'w') + u" " + std::u16string(60, u'x') + u"</p>\n";
    shown.document.insertText(shown.document.charCount(), lines);
    EXPECT_EQ(shown.screenLines(1500), 1);
    shown.jumpTo(shown.document.lineStart(1500));
    EXPECT_GT(shown.screenLines(1500), 1);
}

// A wrapping view hidden in a shown window (the split pane closed) does not wrap while hidden: the editor
// component wraps every changed line of a view in the background, shown or not, and each wrap lays the whole line
// out, seconds on a one-line page. Shown again, it wraps as it was told, settings changed meanwhile included.
TEST(EditView, AWrappingViewHiddenInAShownWindowWrapsOnlyOnceShown) {
    std::u16string line;
    for (int word = 0; word < 400; ++word) line += u"<b>word</b> ";
    EditDocument document;
    document.setActiveSyntaxScheme(u"HTML");
    document.setText(line);
    QWidget window;
    window.resize(400, 300);
    auto* pane = new QWidget(&window);
    pane->resize(400, 300);
    auto* view = new EditView(pane);
    view->resize(400, 300);
    EditViewSettings settings;
    settings.wrap = EditWrap::Window;
    view->setViewSettings(settings);
    view->setEditDocument(&document);
    pane->hide();
    window.show();
    const auto editorWraps = [view] {
        return view->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE) != QsciScintillaBase::SC_WRAP_NONE;
    };
    const auto screenLines = [view] { return view->SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL); };

    // Never shown: the first change of the text holds it.
    document.insertText(0, u"a ");
    QCoreApplication::processEvents();  // the editor's background work
    EXPECT_FALSE(editorWraps());
    EXPECT_TRUE(view->wrapHeldWhileHidden());
    EXPECT_TRUE(view->wrapsToWindow());
    EXPECT_EQ(screenLines(), 1);

    pane->show();
    EXPECT_TRUE(editorWraps());
    EXPECT_FALSE(view->wrapHeldWhileHidden());
    view->grab();
    EXPECT_GT(screenLines(), 1) << "the shown line wrapped";

    // Hidden after it was shown: held from the hiding on; a setting made meanwhile is what it takes up.
    pane->hide();
    EXPECT_FALSE(editorWraps());
    document.insertText(0, u"b ");
    EXPECT_FALSE(editorWraps());
    settings.wrap = EditWrap::None;
    view->setViewSettings(settings);
    EXPECT_FALSE(view->wrapsToWindow());
    pane->show();
    EXPECT_FALSE(editorWraps());

    // A view in no shown window (on its own, or one being built) keeps its wrapping through changes.
    EditView alone;
    settings.wrap = EditWrap::Window;
    alone.setViewSettings(settings);
    alone.setEditDocument(&document);
    document.insertText(0, u"c ");
    EXPECT_NE(alone.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), QsciScintillaBase::SC_WRAP_NONE);
    EXPECT_FALSE(alone.wrapHeldWhileHidden());
}

// The digit key of the key row pressed, whatever character Shift and the layout made of it: from the scan code of
// the digit row, or, for a key a program made (no scan code), from a US layout's shifted digits.
TEST(EditView, DigitRowKeyFindsTheDigitUnderAShiftedCharacter) {
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier;
    const struct {
        Qt::Key key;
        quint32 scanCode;
        const char* text;
        int digit;
    } cases[] = {
        {Qt::Key_5, 0, "5", Qt::Key_5},
        {Qt::Key_Percent, 14, "%", Qt::Key_5},         // US layout, the row's fifth key
        {Qt::Key_QuoteDbl, 11, "\"", Qt::Key_2},       // a German layout's Shift+2
        {Qt::Key_Equal, 19, "=", Qt::Key_0},           // its Shift+0
        {Qt::Key_ParenRight, 0, ")", Qt::Key_0},       // no scan code: the US layout
        {Qt::Key_Percent, 24, "%", 0},                 // a scan code off the digit row
        {Qt::Key_A, 0, "A", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QKeyEvent event(QEvent::KeyPress, c.key, chord, c.scanCode, 0, 0, QString::fromLatin1(c.text));
        EXPECT_EQ(EditView::digitRowKey(event), c.digit);
    }
}
