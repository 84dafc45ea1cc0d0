// tzolqeform_editing_test.cpp - the Edit menu's commands in the main window: the clipboard with a locked fake, the
// empty-paste tip (closed with Enter or Escape), a combo box's clipboard, the line commands, the idle states, undo and
// redo of a major change between two documents, the hourglass of a batch replacement's undo and redo until the window
// answers again, Go To Line's messages, numbered bookmarks on a real document and folding.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/exception.h"
#include "document/tabinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/tkxtipform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/windowcontrol.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class EditingTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        fake_.read = [this] {
            ++reads_;
            return locked_ ? ClipboardRead{ClipboardRead::Locked, {}} : clip_;
        };
        fake_.write = [this](std::u16string_view text) {
            ++writes_;
            if (locked_) return false;
            clip_ = {ClipboardRead::Text, std::u16string(text)};
            return true;
        };
        fake_.wait = [this](int ms) { waits_.push_back(ms); };
        system_ = clipboard::setBackend(fake_);
        form().show();
        form().activateWindow();
        QApplication::setActiveWindow(&form());
    }
    void TearDown() override {
        clipboard::setBackend(system_);
        delete openOneTimeTip();
        DocumentWindowTest::TearDown();
    }
    /// A new document holding text, shown in the first editor with the focus there.
    EditView& editorWith(const std::u16string& text) {
        openWith(text);
        return *form().ui->LMDEdit1;
    }
    /// A tool's change of before: a new document takes its slot and tab, keeps it as its undo copy named caption,
    /// and is selected.
    fileinfoclass* swapInToolResult(fileinfoclass* before, const char16_t* caption) {
        auto after = std::make_unique<fileinfoclass>(&documents());
        after->editDocument->setText(u"after the tool");
        const std::int32_t index = documents().indexOf(before);
        EXPECT_GE(index, 0);
        EXPECT_TRUE(documents().setPointer(after.get(), static_cast<std::uint32_t>(index), false, 1));
        after->setUndoCopy(before, caption);
        EXPECT_GE(tabinfoclass::UpdateForFileInfoChange(strips(), after.get(), before, &documents(), 2), 0);
        fileinfoclass* tool = after.release();
        form().selectTab(nullptr, tool, nullptr, 0);
        return tool;
    }
    ClipboardBackend fake_, system_;
    ClipboardRead clip_;
    bool locked_ = false;
    int reads_ = 0, writes_ = 0;
    std::vector<int> waits_;
};

TEST_F(EditingTest, CutAndCopyRetryALockedClipboardElevenTimesThenReport) {
    EditView& view = editorWith(u"alpha beta");
    view.setSelectionOffsets(0, 5);
    form().EditCopyClick();
    EXPECT_EQ(clip_.text, u"alpha");

    locked_ = true;
    writes_ = 0;
    script.reply(kIdOk);
    form().EditCutClick();
    EXPECT_EQ(writes_, 11);
    EXPECT_EQ(waits_, std::vector<int>(10, 100));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Error");
    EXPECT_EQ(script.shown()[0].instruction, u"There's a problem with the clipboard.");
    EXPECT_EQ(view.editDocument()->text(), u"alpha beta");  // nothing cut when the copy failed

    // Locked for a while only: the cut succeeds and removes the text.
    int left = 3;
    fake_.write = [&](std::u16string_view text) {
        if (left-- > 0) return false;
        clip_ = {ClipboardRead::Text, std::u16string(text)};
        return true;
    };
    clipboard::setBackend(fake_);
    form().EditCutClick();
    EXPECT_EQ(clip_.text, u"alpha");
    EXPECT_EQ(view.editDocument()->text(), u" beta");
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(EditingTest, PasteShowsTheEmptyClipboardTipForTheFirstThreePastesOnly) {
    EditView& view = editorWith(u"x");
    prg->interfaceSettings->TipFlags |= interfaceclass::kTipEmptyPaste;
    clip_ = {ClipboardRead::NoText, {}};
    int tips = 0;
    for (int i = 0; i < 5; ++i) {
        prg->interfaceSettings->TipFlags |= interfaceclass::kTipEmptyPaste;  // shown while the bit stays set
        form().EditPasteClick();
        if (openOneTimeTip()) ++tips;
        delete openOneTimeTip();
    }
    EXPECT_EQ(tips, 3);
    EXPECT_EQ(view.editDocument()->text(), u"x");

    // Text and binary-looking data of 10 MB paste whole, replacing the selection, as one undo step.
    std::u16string big(10 * 1024 * 1024, u'a');
    for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char16_t>(i % 32);  // control chars
    clip_ = {ClipboardRead::Text, big};
    QApplication::setActiveWindow(&form());  // the tips took the activation
    view.setFocus();
    view.selectAll(true);
    form().EditPasteClick();
    EXPECT_EQ(view.editDocument()->charCount(), static_cast<std::int32_t>(big.size()));
    view.editDocument()->undo();
    EXPECT_EQ(view.editDocument()->text(), u"x");

    // A read-only document takes nothing.
    clip_ = {ClipboardRead::Text, u"new"};
    view.editDocument()->setReadOnly(true);
    form().EditPasteClick();
    EXPECT_EQ(view.editDocument()->text(), u"x");
}

// The empty-clipboard tip is a window the user closes: it takes the focus, and Enter or Escape closes it without
// reaching the document behind it.
TEST_F(EditingTest, TheTipTakesTheFocusAndEnterOrEscapeClosesIt) {
    EditView& view = editorWith(u"x");
    clip_ = {ClipboardRead::NoText, {}};
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Escape");
        prg->interfaceSettings->TipFlags |= interfaceclass::kTipEmptyPaste;
        ASSERT_TRUE(showActive(form()));
        view.setFocus();
        form().EditPasteClick();
        TKXTipForm* tip = openOneTimeTip();
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(waitUntil([tip] { return QApplication::activeWindow() == tip; }));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->window(), tip);
        QTest::keyClick(focused, key);
        EXPECT_FALSE(tip->isVisible());
        EXPECT_EQ(view.editDocument()->text(), u"x");
        delete openOneTimeTip();
    }
}

// Lines typed into a document take its line break (the save format's) from the moment it is opened, again after a
// reload and when the setting changes, not only once a save writes the file.
TEST_F(EditingTest, TypedLinesTakeTheDocumentsLineBreak) {
    prg->editorConfig->SaveFileFormat = 1;  // CR LF
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(file("crlf.htm", "<p>a</p>\r\n<p>b</p>\r\n"), 0, &d), 0);
    EditView& view = *form().ui->LMDEdit1;
    form().ui->ActiveEditView = &view;
    ASSERT_TRUE(showActive(form()));
    view.setFocus();
    view.setCaretOffset(8, true);  // the end of the first line
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(d->editDocument->text(), u"<p>a</p>\r\n\r\n<p>b</p>\r\n");
    // LF from now on: the open document follows the changed setting.
    prg->editorConfig->SaveFileFormat = 2;
    fileinfoclass::applyToAllDocuments(&documents(), 0);
    view.setCaretOffset(0, true);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(d->editDocument->text(), u"\n<p>a</p>\r\n\r\n<p>b</p>\r\n");
    // Reloaded, the file's CR LF text takes the setting's break again (CR here).
    prg->editorConfig->SaveFileFormat = 3;
    ASSERT_GE(d->reload(d->path), 0);
    EXPECT_EQ(d->editDocument->text(), u"<p>a</p>\r\n<p>b</p>\r\n");
    view.setCaretOffset(0, true);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(d->editDocument->text(), u"\r<p>a</p>\r\n<p>b</p>\r\n");
}

TEST_F(EditingTest, AComboBoxsClipboardCommandsActOnItsText) {
    auto* combo = new QComboBox(&form());
    combo->setEditable(true);
    combo->lineEdit()->setText(QStringLiteral("https://example.invalid/"));
    combo->show();
    combo->setFocus();
    combo->lineEdit()->selectAll();
    form().EditCopyClick();
    EXPECT_EQ(clip_.text, u"https://example.invalid/");
    clip_ = {ClipboardRead::Text, u"two\nlines"};
    form().EditPasteClick();
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("two"));
    form().EditUndoClick();
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("https://example.invalid/"));
}

TEST_F(EditingTest, LineCommandsAndTheirKeys) {
    prg->editorConfig->SaveFileFormat = 2;  // LF: the lines below are written with "\n"
    EditView& view = editorWith(u"<p>\n  one two\nlast");
    EditDocument& text = *view.editDocument();
    // Duplicate Line on the last line without a break: the line stands twice.
    view.setCaretOffset(text.lineStart(2), true);
    form().EditDuplicateLineClick();
    EXPECT_EQ(text.text(), u"<p>\n  one two\nlast\nlast");
    // Shift+Tab with a selection unindents the selected lines.
    view.setSelectionOffsets(0, text.lineStart(2));
    form().IndentBtnClick();
    EXPECT_NE(text.lineText(0), u"<p>");
    form().UnindentBtnClick();
    form().UnindentBtnClick();
    EXPECT_EQ(text.lineText(1), u"one two");
    // The menu items carry the keys their captions and hints name.
    struct Key { QAction* item; QKeySequence keys; };
    const Key keys[] = {
        {form().ui->EditDuplicateLine, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {form().ui->EditDeleteLine, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y)},
        {form().ui->EditGoToLine, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {form().ui->EditUndo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {form().ui->EditRedoHidden, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {form().ui->SpTBXItem8, QKeySequence(Qt::SHIFT | Qt::Key_Backtab)},
        {form().ui->EditCopy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {form().ui->EditPaste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {form().ui->EditSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {form().ui->EditDeleteWordToLeft, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
    };
    // Two items of the window with one key would both be dead: each key of these commands has one item.
    const QList<QAction*> all = form().findChildren<QAction*>();
    for (const Key& key : keys) {
        ASSERT_NE(key.item, nullptr);
        EXPECT_EQ(key.item->shortcut(), key.keys) << key.item->text().toStdString();
        const auto holders =
            std::count_if(all.begin(), all.end(), [&](QAction* a) { return a->shortcut() == key.keys; });
        EXPECT_EQ(holders, 1) << key.keys.toString().toStdString();
    }
    form().EditDeleteLineClick();
    EXPECT_EQ(text.lineCount(), 3);
}

TEST_F(EditingTest, UndoOfAMajorChangeSwapsTheCopyBackAndRedoReturns) {
    fileinfoclass* other = nullptr;
    open({}, 0, &other);
    other->editDocument->setText(u"other");
    fileinfoclass* before = nullptr;
    open({}, 0, &before);
    before->editDocument->setText(u"before the tool");
    before->editDocument->setSavePoint();
    // A tool's change: a new document takes the slot and keeps the old one as its undo copy.
    const std::int32_t index = documents().indexOf(before);
    fileinfoclass* tool = swapInToolResult(before, u"Tidy & Fix");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(form().getCurrentFileInfo(), tool);

    form().Edit1Popup();
    EXPECT_TRUE(form().ui->EditUndoLastMajorChange->isEnabled());
    EXPECT_EQ(form().ui->EditUndoLastMajorChange->text(), QStringLiteral("Undo Tidy && Fix"));
    EXPECT_FALSE(form().ui->EditRedoLastMajorChange->isEnabled());

    // Nothing in the editor to undo: the question names the change; a modified document asks again.
    tool->editDocument->clearUndo();
    tool->editDocument->setModified();
    form().ui->LMDEdit1->setFocus();
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    script.reply(kIdYes);
    script.reply(kIdYes);
    form().EditUndoClick();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].text, u"Are you sure you want to undo \"Tidy & Fix\"?");
    EXPECT_EQ(script.shown()[1].instruction, u"Undo and lose changes?");
    EXPECT_EQ(form().getCurrentFileInfo(), before);
    EXPECT_EQ(documents().getPointer(static_cast<std::uint32_t>(index)), before);
    EXPECT_EQ(before->redoCopy, tool);
    EXPECT_EQ(before->owner, &documents());
    EXPECT_EQ(tool->owner, nullptr);
    EXPECT_EQ(form().ui->LMDEdit1->editDocument(), before->editDocument);
    EXPECT_FALSE(before->editDocument->isModified());  // back as it was set aside, at its save point
    EXPECT_EQ(other->editDocument->text(), u"other");

    form().Edit1Popup();
    EXPECT_EQ(form().ui->EditRedoLastMajorChange->text(), QStringLiteral("Redo Tidy && Fix"));
    before->editDocument->setModified();
    script.reply(kIdNo);
    form().EditRedoLastMajorChangeClick();  // the copy is modified since: asks first
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].instruction, u"Redo and lose changes?");
    EXPECT_EQ(form().getCurrentFileInfo(), before);
    script.reply(kIdYes);
    form().EditRedoLastMajorChangeClick();
    EXPECT_EQ(form().getCurrentFileInfo(), tool);
    EXPECT_EQ(tool->undoCopy, before);
    EXPECT_EQ(before->majorChangeName.toU16String(), u"Tidy & Fix");
}

// Whatever the editor's undo throws is reported in the status bar and goes no further; the text stays.
TEST_F(EditingTest, AFailingUndoIsReportedAndNeverEscapes) {
    EditView& view = editorWith(u"text");
    view.editDocument()->insertText(0, u"x");
    struct Case {
        std::function<void()> raise;
        QString status;
    };
    const Case cases[] = {
        {[] { throw Exception(u"EditView::undo(): out of memory"); }, "Undo failed: EditView::undo(): out of memory"},
        {[] { throw std::runtime_error("bad state"); }, "Undo failed: bad state"},
        {[] { throw 7; }, "Undo failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        setUndoHook([&c](QWidget*) { c.raise(); });
        EXPECT_NO_THROW(form().EditUndoClick());
        EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(), c.status);
        EXPECT_EQ(view.editDocument()->text(), u"xtext");
    }
    setUndoHook({});
    form().EditUndoClick();
    EXPECT_EQ(view.editDocument()->text(), u"text");
    EXPECT_TRUE(script.shown().empty());
}

// The document is closed while the question about losing its changes is open: its copies went with it, so
// answering Yes swaps nothing in (no copy of a freed document comes back).
TEST_F(EditingTest, ADocumentClosedWhileTheUndoQuestionIsOpenIsNotSwapped) {
    fileinfoclass* other = nullptr;
    open({}, 0, &other);
    other->editDocument->setText(u"other");
    fileinfoclass* before = nullptr;
    open({}, 0, &before);
    before->editDocument->setText(u"before the tool");
    fileinfoclass* tool = swapInToolResult(before, u"Tidy");
    ASSERT_FALSE(HasFailure());
    tool->editDocument->clearUndo();
    tool->editDocument->setModified();
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    form().ui->LMDEdit1->setFocus();

    script.reply(kIdYes);   // undo "Tidy"?
    ModalReply closeMeanwhile;
    closeMeanwhile.result = kIdYes;   // lose the changes? Yes, but the document is gone by then
    closeMeanwhile.fill = [&](QDialog&) {
        EXPECT_EQ(form().CloseFileTab(form().ui->LMDTabControl1, tool,
                                      TZOLQEFormTestAccess::kCloseTabNoSave | TZOLQEFormTestAccess::kCloseTabNoStatus), 0);
    };
    script.reply(std::move(closeMeanwhile));
    form().EditUndoClick();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].instruction, u"Undo and lose changes?");
    EXPECT_LT(documents().indexOf(tool), 0);
    EXPECT_NE(form().getCurrentFileInfo(), nullptr);
    EXPECT_EQ(other->editDocument->text(), u"other");
    EXPECT_EQ(documents().inarray, 1u);
}

// Undo and Redo of a batch replacement (Replace All) keep the window busy over the whole step: the hourglass shows
// from the replay on, over the views' layout and painting of the changed text that the events after the step do
// (seconds on a large one-line page), and goes at the next idle call, when the window answers again. A plain edit's
// step shows none.
TEST_F(EditingTest, ABatchStepKeepsTheHourglassUntilTheWindowAnswersAgain) {
    EditView& view = editorWith(u"<p>a<br>b<br>c</p>");
    EditDocument& document = *view.editDocument();
    document.clearUndo();
    ASSERT_TRUE(document.replaceRanges({{4, 4, u"<br />"}, {9, 4, u"<br />"}}));
    std::vector<bool> paintedBusy;
    const std::function<void(EditView&)> painted = view.linesPainted;
    view.linesPainted = [&](EditView& shown) {
        paintedBusy.push_back(screenCursor() == kCursorHourGlass);
        if (painted) painted(shown);
    };
    struct Step {
        const char* name;
        std::function<void()> run;
        const char16_t* text;
    };
    const Step steps[] = {{"undo", [this] { form().EditUndoClick(); }, u"<p>a<br>b<br>c</p>"},
                          {"redo", [this] { form().EditRedoClick(); }, u"<p>a<br />b<br />c</p>"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        paintedBusy.clear();
        step.run();
        EXPECT_EQ(document.text(), step.text);
        EXPECT_EQ(screenCursor(), kCursorHourGlass) << "the hourglass ended with the step";
        QCoreApplication::processEvents();  // the views lay the changed text out and paint it
        EXPECT_FALSE(paintedBusy.empty());
        EXPECT_EQ(std::count(paintedBusy.begin(), paintedBusy.end(), false), 0);
        TZOLQEFormTestAccess::runIdle(form());
        EXPECT_EQ(screenCursor(), kCursorDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    view.linesPainted = painted;

    document.insertText(0, u"x");
    form().EditUndoClick();
    EXPECT_EQ(document.text(), u"<p>a<br />b<br />c</p>");
    EXPECT_EQ(screenCursor(), kCursorDefault);
}

TEST_F(EditingTest, UndoWithNothingLeftAndNoCopyAsksNothing) {
    editorWith(u"text");
    form().ui->LMDEdit1->editDocument()->clearUndo();
    form().EditUndoClick();
    form().EditRedoClick();
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(EditingTest, GoToLineBoxesMoveTheCaretOrReportTheParts) {
    EditView& view = editorWith(u"first\nsecond line\nthird");
    struct Case {
        const char16_t* line;
        const char16_t* position;
        std::int32_t caret;           // expected caret afterwards
        const char16_t* caption;      // the message, or null
    };
    const Case cases[] = {
        {u"2", u"", 6, nullptr},
        {u"3", u"3", 20, nullptr},
        {u"2", u"99", 17, nullptr},  // past the line's end: its end
        {u"abc", u"", 17, u"Zolvane: Invalid Line Number"},
        {u"-1", u"", 17, u"Zolvane: Invalid Line Number"},
        {u"4", u"", 17, u"Zolvane: Invalid Line Number"},
        {u"12345678901234567890", u"", 17, u"Zolvane: Invalid Line Number"},
        {u"", u"0", 17, u"Zolvane: Invalid Character Position"},
        {u"", u"+", 17, u"Zolvane: Invalid Character Position"},
        {u"x", u"2", 7, u"Zolvane: Invalid Line Number"},  // the caret's line, still reported
        {u"", u"", 7, nullptr},
    };
    view.setCaretOffset(17, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString() + "/" + QString::fromUtf16(c.position).toStdString());
        const std::size_t shown = script.shown().size();
        if (c.caption) script.reply(kIdOk);
        form().goToLineBoxes(c.line, c.position);
        EXPECT_EQ(view.caretOffset(), c.caret);
        if (c.caption) {
            ASSERT_EQ(script.shown().size(), shown + 1);
            EXPECT_EQ(script.shown().back().caption, c.caption);
        } else {
            EXPECT_EQ(script.shown().size(), shown);
        }
    }
    // The dialog: its label names the range; Cancel moves nothing.
    script.reply(ModalReply{QDialog::Rejected, {}, {}, [](QDialog& dialog) {
                                auto* label = dialog.findChild<QLabel*>();
                                ASSERT_NE(label, nullptr);
                                EXPECT_EQ(label->text(), QStringLiteral("Go to &line (1-3):"));
                            }});
    form().EditGoToLineClick();
    EXPECT_EQ(view.caretOffset(), 7);
}

TEST_F(EditingTest, NumberedBookmarksFollowEditsOnARealDocument) {
    fileinfoclass* d = nullptr;
    open(file("marks.htm", "<html>\n<body>\n<p>one</p>\n<p>two</p>\n</body>\n</html>\n"), 0, &d);
    ASSERT_NE(d, nullptr);
    EditView& view = *form().ui->ActiveEditView;
    EditDocument& text = *d->editDocument;
    view.setCaretOffset(text.lineStart(2) + 3, true);
    form().setBookmark(1);
    view.setCaretOffset(text.lineStart(3), true);
    form().setBookmark(2);
    EXPECT_NE(form().ui->StatusTextStatusBarLabel->text(), QStringLiteral("Deleted old bookmark."));
    // Lines inserted above move them; setting one again replaces the old one.
    text.insertText(0, u"<!-- a -->\n<!-- b -->\n");
    form().goToBookmark(1);
    EXPECT_EQ(view.caretOffset(), text.lineStart(4) + 3);
    view.setCaretOffset(text.lineStart(0), true);
    TZOLQEFormTestAccess::resetStatusGate();  // the opening's coloured status text would keep a plain one out
    form().setBookmark(2);
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(), QStringLiteral("Deleted old bookmark."));
    EXPECT_EQ(text.bookmarks().line(2), 0);
    // A deleted line hands its bookmark on to the line that takes its place.
    text.deleteText(text.lineStart(4), text.lineStart(5) - text.lineStart(4));
    form().goToBookmark(1);
    EXPECT_EQ(text.lineFromOffset(view.caretOffset()), 4);
    // Missing marks move nothing; the submenus show which exist.
    const std::int32_t caret = view.caretOffset();
    form().goToBookmark(7);
    EXPECT_EQ(view.caretOffset(), caret);
    form().EditGotoBookmarkPopup();
    form().EditToggleBookmarkPopup();
    for (QAction* item : form().ui->EditGotoBookmark->actions())
        EXPECT_EQ(item->isEnabled(), item->data().toInt() == 1 || item->data().toInt() == 2);
    for (QAction* item : form().ui->EditToggleBookmark->actions())
        EXPECT_EQ(item->isChecked(), item->data().toInt() == 1 || item->data().toInt() == 2);
}

TEST_F(EditingTest, FoldCommandsAndTheBarToggles) {
    prg->interfaceSettings->Flags4 |= interfaceclass::kFlags4FoldBar;
    form().applySettings(TZOLQEFormTestAccess::kApplyEditViewsOnly);
    fileinfoclass* d = nullptr;
    open(file("fold.htm", "<html>\n<body>\n<div>\n<p>\none\n</p>\n</div>\n</body>\n</html>\n"), 0, &d);
    ASSERT_NE(d, nullptr);
    EditView& view = *form().ui->ActiveEditView;
    form().EditFoldFoldAllClick();
    EXPECT_TRUE(view.isFolded(0));
    EXPECT_TRUE(view.isFolded(2));
    form().EditFoldUnfoldAllClick();
    EXPECT_FALSE(view.isFolded(0));
    form().EditFoldFoldAllTopFoldsClick();
    EXPECT_TRUE(view.isFolded(0));
    EXPECT_FALSE(view.isFolded(2));
    form().EditFoldUnfoldAllTopFoldsClick();
    EXPECT_FALSE(view.isFolded(0));
    // Fold Current Top folds the caret's enclosing fold; outside any fold it beeps.
    int beeps = 0;
    setBeepHook([&] { ++beeps; });
    view.setCaretOffset(d->editDocument->lineStart(4), true);
    form().EditFoldFoldCurrentTopClick();
    EXPECT_TRUE(view.isFolded(3));
    form().EditFoldUnfoldAllClick();
    view.setCaretOffset(d->editDocument->lineStart(9), true);
    form().EditFoldFoldCurrentTopClick();
    EXPECT_EQ(beeps, 1);
    setBeepHook({});
    // Fold All Here: only inside the caret's enclosing fold.
    view.setCaretOffset(d->editDocument->lineStart(2), true);
    form().EditFoldFoldTopsHereClick(form().ui->EditFoldFoldAllHere);
    EXPECT_TRUE(view.isFolded(2));
    EXPECT_FALSE(view.isFolded(0));
    // The toggles flip their bits.
    const std::uint32_t flags4 = prg->interfaceSettings->Flags4;
    form().ViewBookmarkGutterClick();
    EXPECT_EQ(prg->interfaceSettings->Flags4, flags4 ^ interfaceclass::kFlags4BookmarkBar);
    EXPECT_EQ(form().ui->ViewBookmarkGutter->isChecked(),
              (prg->interfaceSettings->Flags4 & interfaceclass::kFlags4BookmarkBar) != 0);
    const std::uint32_t flags3 = prg->interfaceSettings->Flags3;
    form().ViewWrapBookmarkClick();
    EXPECT_EQ(prg->interfaceSettings->Flags3, flags3 ^ interfaceclass::kFlags3WrapSymbol);
}

TEST_F(EditingTest, PopupsEnableByTheDocument) {
    EditView& view = editorWith(u"   \n\t");
    form().EditorPopupMenuPopup();
    EXPECT_FALSE(form().ui->EditorPopupSelectAll->isEnabled());
    EXPECT_FALSE(form().ui->EditorPopupToggleBookmarkLink->isEnabled());
    EXPECT_FALSE(form().ui->EditorPopupFoldLink->isEnabled());
    view.editDocument()->setText(u"<p>");
    form().EditorPopupMenuPopup();
    EXPECT_TRUE(form().ui->EditorPopupSelectAll->isEnabled());
    EXPECT_TRUE(form().ui->EditorPopupGotoBookmarkLink->isEnabled());
}

}  // namespace
