// modalreply_test.cpp - tests of the modal-reply layer: scripted replies, records and unscripted dialogs.
#include "platform/ui/modalreply.h"

#include "tests/testsupport/guitest.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

// Runs dialogs through ModalReplyLayer with queued replies in place of a user, so that exec() and
// show() return without a window appearing. A ModalReplyScript takes effect while it is in scope:
// each dialog uses up its next reply and leaves a record in shown(). When no reply is left, or no
// script exists, the unscripted handler gets the record and the dialog counts as not accepted.
// Replies therefore have to be queued before the dialog runs.
TEST(ModalReplyLayer, RepliesAnswerInOrderWithoutShowingAndEveryDialogIsRecorded) {
    ModalReplyScript script;
    ModalReply fillIn;
    fillIn.result = QDialog::Accepted;
    // Runs during exec(), so the line edit only has to exist by then and not when the reply is
    // queued.
    fillIn.fill = [](QDialog& dialog) { dialog.findChild<QLineEdit*>()->setText(QStringLiteral("typed")); };
    script.reply(std::move(fillIn));
    script.reply(QDialog::Rejected);
    EXPECT_EQ(script.remaining(), 2u);

    QDialog form;
    form.setWindowTitle(QStringLiteral("Zolvane: Go To Line"));
    auto* edit = new QLineEdit(&form);
    EXPECT_EQ(ModalReplyLayer::exec(form, ModalKind::Form), QDialog::Accepted);
    EXPECT_EQ(edit->text(), QStringLiteral("typed"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ModalReplyLayer::exec(form, ModalKind::Form), QDialog::Rejected);
    // The reply is stored in the dialog too, so code that reads result() after exec() sees the
    // same answer.
    EXPECT_EQ(form.result(), QDialog::Rejected);

    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::Form);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Go To Line");
    EXPECT_EQ(script.remaining(), 0u);
}

TEST(ModalReplyLayer, UnscriptedDialogIsReportedAndAnsweredWithNoButton) {
    std::vector<std::u16string> reported;
    // The handler captures a local vector by reference, so the previous one must be put back
    // before the test returns.
    const auto previous =
        ModalReplyLayer::setUnscriptedHandler([&](const ModalDialogRecord& r) { reported.push_back(r.caption); });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Unexpected"));
    {
        ModalReplyScript script;  // a script that ran out of replies
        // Running out of replies still records the dialog in the script, besides reporting it. The
        // 0 equals QDialog::Rejected.
        EXPECT_EQ(ModalReplyLayer::exec(dialog, ModalKind::Form), 0);
        EXPECT_EQ(script.shown().size(), 1u);
    }
    EXPECT_EQ(ModalReplyLayer::exec(dialog, ModalKind::Form), 0);  // no script at all
    ModalReplyLayer::setUnscriptedHandler(previous);
    EXPECT_EQ(reported, (std::vector<std::u16string>{u"Unexpected", u"Unexpected"}));
}

TEST(ModalReplyLayer, AnInnerScriptStandsInForTheOuterUntilItEnds) {
    ModalReplyScript outer;
    outer.reply(1);
    QDialog dialog;
    {
        ModalReplyScript inner;
        inner.reply(2);
        // Takes the inner reply 2 and leaves the outer 1 queued. The outer script does not record
        // this dialog either, which is why it has one record at the end.
        EXPECT_EQ(ModalReplyLayer::exec(dialog, ModalKind::Form), 2);
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    EXPECT_EQ(ModalReplyLayer::exec(dialog, ModalKind::Form), 1);
    EXPECT_EQ(outer.shown().size(), 1u);
}

namespace {

/// A dialog of a kind the layer has never heard of, with a field of its own that scripted replies set.
class PickerDialog : public QDialog, public ScriptedReplyTarget {
public:
    void applyReply(const ModalReply& reply) override {
        // An absent inputText leaves the field as it was, so the second reply below does not reset
        // the path picked by the first.
        if (reply.inputText) picked = *reply.inputText;
    }
    std::u16string picked = u"nothing";
};

}  // namespace

TEST(ModalReplyLayer, AnyDialogWithScriptedFieldsTakesTheReplyBeforeItsFill) {
    ModalReplyScript script;
    ModalReply answer;
    answer.result = QDialog::Accepted;
    answer.inputText = u"/tmp/picked.htm";
    std::u16string seenByFill;
    // The cast holds because exec() passes on the very dialog it was given, here a PickerDialog.
    // Reading picked at this point shows that applyReply() ran before the fill.
    answer.fill = [&](QDialog& dialog) { seenByFill = static_cast<PickerDialog&>(dialog).picked; };
    script.reply(std::move(answer));
    script.reply(QDialog::Rejected);  // a reply without the field leaves it alone

    PickerDialog picker;
    EXPECT_EQ(ModalReplyLayer::exec(picker, ModalKind::FileDialog), QDialog::Accepted);
    EXPECT_EQ(picker.picked, u"/tmp/picked.htm");
    EXPECT_EQ(seenByFill, u"/tmp/picked.htm");
    EXPECT_EQ(ModalReplyLayer::exec(picker, ModalKind::FileDialog), QDialog::Rejected);
    EXPECT_EQ(picker.picked, u"/tmp/picked.htm");
}

TEST(ModalReplyLayer, AProgressWindowIsAnsweredByScriptWithoutShowingOrWaiting) {
    std::vector<std::u16string> reported;
    const auto previous =
        ModalReplyLayer::setUnscriptedHandler([&](const ModalDialogRecord& r) { reported.push_back(r.caption); });
    QDialog window;
    // The caption is set in the record because show() is given the record directly; the window
    // itself has no title.
    ModalDialogRecord record;
    record.kind = ModalKind::Progress;
    record.caption = u"Working";
    {
        ModalReplyScript script;
        script.reply(QDialog::Accepted);   // the work goes on
        script.reply(QDialog::Rejected);   // Cancel
        EXPECT_TRUE(ModalReplyLayer::show(window, record));
        EXPECT_FALSE(ModalReplyLayer::show(window, record));
        EXPECT_FALSE(ModalReplyLayer::show(window, record));   // none left: reported, and the work ends
        EXPECT_EQ(script.shown().size(), 3u);
    }
    EXPECT_FALSE(window.isVisible());
    ModalReplyLayer::setUnscriptedHandler(previous);
    // Three calls were made but one was reported: the two answered by the script never reach the
    // handler.
    EXPECT_EQ(reported, std::vector<std::u16string>{u"Working"});
}
