// tkxlisteditorform_test.cpp - the list editor: value and lines both ways in list and POST-data mode, the
// callers' helpers with OK and Cancel, Clear, hostile values, and a screenshot in POST-data mode.
#include "editor/tkxlisteditorform.h"

#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Exercises the list editor at three levels: the pure functions that turn a separated value into
// lines and back, the helpers that open the dialog over a field or a stored string, and the form
// itself. Each RoundTrip row goes through listEditorLines() and its output into listEditorValue(),
// so result differs from value wherever the trip normalises, as "a;;b; c" becoming "a;b;c". Tests
// that answer a dialog queue the scripted reply before the call that opens it.
struct RoundTrip {
    std::int32_t mode;
    char16_t separator;
    const char16_t* value;   ///< given to the editor
    const char16_t* lines;   ///< shown, joined by "\n"
    const char16_t* result;  ///< OK on the unchanged lines
};

// The split comes before the decoding: in "q=a+b%26c&x" only the bare & parts two entries, and %26
// becomes an & inside the first line. A blank goes back as %20 even if it came as +. A decoded
// newline is shown as a backslash and an n, since a real one would split the entry.
const RoundTrip kRoundTrips[] = {
    {kListEditorList, u';', u"a;;b; c", u"a\nb\n c", u"a;b;c"},
    {kListEditorList, u',', u"text/html,,application/xhtml+xml", u"text/html\napplication/xhtml+xml",
     u"text/html,application/xhtml+xml"},
    {kListEditorList, u';', u";;;", u"", u""},
    {kListEditorList, u';', u"", u"", u""},
    {kListEditorPostData, u'&', u"q=a+b%26c&x", u"q=a b&c\nx", u"q=a%20b%26c&x"},
    {kListEditorPostData, u'&', u"name=&=", u"name=\n=", u"name=&="},
    {kListEditorPostData, u'&', u"t=l%C3%A4uft%0Aweiter", u"t=l\u00E4uft\\nweiter", u"t=l%C3%A4uft%0Aweiter"},
    // A broken escape stays as text and is encoded as text on the way back.
    {kListEditorPostData, u'&', u"a=%zz%4&b=1=2", u"a=%zz%4\nb=1=2", u"a=%25zz%254&b=1%3D2"},
};

TEST(ListEditor, ValueAndLinesRoundTrip) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(utf16ToUtf8(c.value));
        const std::u16string lines = listEditorLines(c.value, c.mode, c.separator);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(listEditorValue(lines, c.mode, c.separator), c.result);
    }
}

TEST(ListEditor, LinesAreTrimmedAndBlankLinesDropped) {
    EXPECT_EQ(listEditorValue(u"  a  \r\n\r\n \t \rb\n", kListEditorList, u';'), u"a;b");
    // Only the ends of a line are trimmed; the blanks around = belong to name and value and are
    // encoded.
    EXPECT_EQ(listEditorValue(u" q = a b \n   \n", kListEditorPostData, u'&'), u"q%20=%20a%20b");
    EXPECT_EQ(listEditorValue(u"tab\\there", kListEditorPostData, u'&'), u"tab%09here");
}

TEST(ListEditor, HostileValuesKeepTheirEntries) {
    const std::u16string big(100000, u'x');
    EXPECT_EQ(listEditorValue(listEditorLines(big, kListEditorList, u';'), kListEditorList, u';'), big);
    std::u16string runs;
    for (int i = 0; i < 10000; ++i) runs += u";;,;a";
    const std::u16string joined = listEditorValue(listEditorLines(runs, kListEditorList, u';'), kListEditorList, u';');
    EXPECT_EQ(joined.size(), 20000u * 2 - 1);  // "," and "a" by turns, a separator between each two
    // A newline inside an entry makes two entries; a lone surrogate passes through the pure functions.
    EXPECT_EQ(listEditorValue(listEditorLines(u"a\nb;c", kListEditorList, u';'), kListEditorList, u';'), u"a;b;c");
    // The hex escape ends at y because y is no hex digit; a letter from a to f there would be read
    // into it.
    const std::u16string lone = u"x\xD800y";
    EXPECT_EQ(listEditorValue(listEditorLines(lone, kListEditorList, u';'), kListEditorList, u';'), lone);
    std::u16string pairs;
    // %2 lacks a digit, so its % is text and is encoded as %25: "k=v%2" of 5 characters becomes 7,
    // and with the separator 8 per entry, less one after the last.
    for (int i = 0; i < 10000; ++i) pairs += u"k=v%2&";
    const std::u16string post = listEditorValue(listEditorLines(pairs, kListEditorPostData, u'&'), kListEditorPostData,
                                                u'&');
    EXPECT_EQ(post.size(), 10000u * 8 - 1);  // "k=v%252" each
}

class ListEditorDialog : public ScriptedDialogTest {
protected:
    /// OK after replacing the memo's text with typed (null: unchanged).
    void replyOk(const char16_t* typed) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        if (typed) {
            // The lambda owns a copy, so the fill does not depend on the caller's pointer when it
            // runs.
            const std::u16string text(typed);
            reply.fill = [text](QDialog& dialog) { static_cast<TKXListEditorForm&>(dialog).setMemoText(text); };
        }
        script.reply(std::move(reply));
    }
    // Passed to the helpers, which put the form here; it outlives the closed dialog, so the tests
    // can read its text and title afterwards.
    std::unique_ptr<TKXListEditorForm> holder;
};

TEST_F(ListEditorDialog, EditListInControlWritesBackOnlyOnOk) {
    QLineEdit edit(QStringLiteral("text/html,,image/png"));
    script.reply(QDialog::Rejected);
    EXPECT_FALSE(editListInControl(nullptr, holder, &edit, u','));
    EXPECT_EQ(edit.text(), QStringLiteral("text/html,,image/png"));
    EXPECT_EQ(holder->memoText(), u"text/html\nimage/png");
    EXPECT_EQ(holder->windowTitle(), QStringLiteral("Enter one string per line"));

    replyOk(u"text/html\n  image/svg+xml  \n");
    EXPECT_TRUE(editListInControl(nullptr, holder, &edit, u','));
    EXPECT_EQ(edit.text(), QStringLiteral("text/html,image/svg+xml"));
    // The field already holds the normalised list, so OK on the unchanged lines gives the same
    // text and the answer is false: true means changed, not merely accepted.
    replyOk(nullptr);
    EXPECT_FALSE(editListInControl(nullptr, holder, &edit, u','));
}

TEST_F(ListEditorDialog, EditPostDataTreatsNoneAsEmpty) {
    StrStoreW post(u"(none)");
    replyOk(nullptr);
    EXPECT_FALSE(editPostData(nullptr, holder, post));  // "(none)" opens empty and comes back as "(none)"
    EXPECT_EQ(holder->memoText(), u"");
    EXPECT_EQ(holder->windowTitle(), QStringLiteral("Enter one name=value per line; do not URL encode"));
    replyOk(u"q=a b");
    EXPECT_TRUE(editPostData(nullptr, holder, post));
    EXPECT_EQ(post.view(), u"q=a%20b");
    // Blanks alone trim to no entries, and the empty value is stored as "(none)"; that differs
    // from "q=a%20b", so the answer is true.
    replyOk(u"   ");
    EXPECT_TRUE(editPostData(nullptr, holder, post));
    EXPECT_EQ(post.view(), u"(none)");
    script.reply(QDialog::Rejected);
    EXPECT_FALSE(editPostData(nullptr, holder, post));
    EXPECT_EQ(post.view(), u"(none)");
}

TEST_F(ListEditorDialog, ClearAsksAndHelpFollowsTheMode) {
    TKXListEditorForm form(nullptr);
    form.setMemoText(u"a\nb");
    script.reply(7);
    form.ClearButtonClick();
    EXPECT_EQ(form.memoText(), u"a\nb");
    script.reply(6);
    form.ClearButtonClick();
    EXPECT_EQ(form.memoText(), u"");
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Clear?");

    form.separator = u',';
    script.reply(1);
    form.HelpBtnClick();
    EXPECT_NE(script.shown().back().text.find(u"separated with a ',' character"), std::u16string::npos);
    // SetMode() replaces the separator too, so the ',' set above is lost; a separator of one's own
    // has to be set after the mode.
    form.SetMode(kListEditorPostData);
    EXPECT_EQ(form.separator, u'&');
    script.reply(1);
    form.HelpBtnClick();
    EXPECT_EQ(script.shown().back().instruction, u"Enter one name=value per line.");
    EXPECT_NE(script.shown().back().text.find(u"\\\\n - newline"), std::u16string::npos);
    form.Reset();
    EXPECT_EQ(form.mode(), kListEditorList);
    EXPECT_EQ(form.separator, u';');
}

// Escape in the list closes the dialog as Cancel does; the editor's own use of the key (its cancel command) once
// kept it open.
TEST_F(ListEditorDialog, EscapeInTheListClosesTheDialogAsCancelDoes) {
    TKXListEditorForm dialog(nullptr);
    dialog.inputText.setString(u"a;b");
    dialog.FormShow();
    ASSERT_TRUE(showActive(dialog));
    auto* memo = dialog.findChild<QWidget*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    // A new QDialog's result is already Rejected (0), so it is set to Accepted first; otherwise
    // the check below would pass without the key rejecting anything.
    dialog.setResult(QDialog::Accepted);
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.memoText(), u"a\nb");
}

TEST(ListEditorScreenshot, PostDataMode) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    TKXListEditorForm form(nullptr);
    form.SetMode(kListEditorPostData);
    form.inputText.setString(u"user=J%C3%BCrgen+M&comment=line+one%0Aline+two&empty=&flag");
    // Mode and value have to be in place by now, because FormShow() fills the memo from them.
    form.FormShow();
    form.show();
    waitForEvents(30);
    const QString path = shots.filePath(QStringLiteral("listeditor-postdata.png"));
    // Only the saving is checked; the picture is not compared with anything.
    ASSERT_TRUE(form.grab().save(path));
    std::printf("list editor screenshot: %s\n", path.toUtf8().constData());
}

}  // namespace
