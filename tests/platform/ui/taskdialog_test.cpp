// taskdialog_test.cpp - tests of the task-dialog window: buttons and results, Return and keypad Enter, the widths
// of its texts, the expand control, the verification box, input fields and the footer.
#include "platform/ui/taskdialog.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Matches on the dynamic property that carries a button's id, so captions play no part. A button
// without that property reads as 0, so this lookup suits nonzero ids only. The dialog owns the
// button returned; null means that no button has the id.
QPushButton* buttonWithId(const TaskDialog& dialog, int id) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->property("taskDialogButton").toInt() == id) return b;
    }
    return nullptr;
}

// Compares the whole raw text, markup included, so a rich-text footer is found by its source and
// not by what is displayed. Labels that are hidden are found too, which the expand test relies on.
QLabel* labelWithText(const TaskDialog& dialog, const QString& text) {
    for (QLabel* l : dialog.findChildren<QLabel*>()) {
        if (l->text() == text) return l;
    }
    return nullptr;
}

// The shared starting point: two custom buttons, one standard button and a default that is a
// custom one. The content holds tags and an ampersand on purpose, so that any reading of it as
// markup would show. Tests change single fields of the returned copy.
TaskDialogModel questionModel() {
    TaskDialogModel model;
    model.caption = u"Zolvane: Reload Document?";
    model.instruction = u"Reload document?";
    model.content = u"<b>not bold</b> & plain";
    model.icon = kMbIconQuestion;
    model.customButtons = {{100, u"&Reload"}, {101, u"Do&n't Reload"}};
    model.standardButtons = {{kIdCancel, u"Cancel"}};
    model.defaultButton = 100;
    model.allowCancel = true;
    return model;
}

/// Shows dialog, presses key where the keyboard focus is (the dialog when nothing has it), and returns the result
/// the dialog closed with; -1 while it is still open.
int pressKey(QDialog& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The marker shows whether a result was set at all: a dialog that got hidden without one still
    // gives -1, which none of the expected ids equals.
    dialog.setResult(-1);
    EXPECT_TRUE(showActive(dialog));
    // Sending to the focused child follows the route of real typing: a key the child ignores is
    // passed up to its parents until the dialog gets it. sendEvent delivers at once, so the result
    // can be read without running an event loop.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
    return dialog.isVisible() ? -1 : dialog.result();
}

/// Return and keypad Enter, each pressed in a dialog of its own.
struct EnterKey {
    int key;
    Qt::KeyboardModifiers modifiers;
};
// Qt gives the two keys different codes, and the keypad one also carries a modifier. A handler
// that looks for Key_Return alone, or insists on no modifiers, would pass the first entry and miss
// the second.
constexpr EnterKey kEnterKeys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};

}  // namespace

TEST(TaskDialog, ReturnAndKeypadEnterPressTheDefaultButton) {
    struct Case {
        const char* label;
        std::vector<ModalButton> custom;
        std::vector<ModalButton> standard;
        int defaultButton;
        int expected;
    };
    // A defaultButton of -1 names no button. The order that decides "first" is custom buttons,
    // then standard ones: with 100 and Cancel given and no default, 100 answers. In the last case
    // 105 matches neither OK nor Cancel, so the choice falls back to OK.
    const Case cases[] = {
        {"a notice: OK alone", {}, {{kIdOk, u"OK"}}, -1, kIdOk},
        {"a question without a default: the first button", {}, {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}}, -1, kIdYes},
        {"custom buttons come first", {{100, u"&Reload"}}, {{kIdCancel, u"Cancel"}}, -1, 100},
        {"the given default", {}, {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}}, kIdNo, kIdNo},
        {"a default no button has: the first", {}, {{kIdOk, u"OK"}, {kIdCancel, u"Cancel"}}, 105, kIdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TaskDialogModel model;
        model.caption = u"Zolvane: Tip";
        model.content = u"Some text";
        model.customButtons = c.custom;
        model.standardButtons = c.standard;
        model.defaultButton = c.defaultButton;
        // The record holds the default after the fallback, not the number in the model: for 105 it
        // must say kIdOk. The dialog need not be shown for that.
        EXPECT_EQ(TaskDialog(model).record().defaultButton, c.expected);
        for (const EnterKey& k : kEnterKeys) {
            // A press closes the dialog, so each key gets a new one built from the same model.
            TaskDialog dialog(model);
            EXPECT_EQ(pressKey(dialog, k.key, k.modifiers), c.expected) << "key " << k.key;
        }
    }

    // Return in an input field answers too; a message box answers with its default button.
    TaskDialogModel input;
    // No default is set in this model; OK is expected because it is the first button listed.
    input.inputKind = kInputEdit;
    input.standardButtons = {{kIdOk, u"OK"}, {kIdCancel, u"Cancel"}};
    for (const EnterKey& k : kEnterKeys) {
        TaskDialog asking(input);
        EXPECT_EQ(pressKey(asking, k.key, k.modifiers), kIdOk) << "key " << k.key;
        MessageBoxDialog box(nullptr, u"Go on?", u"Zolvane: Question", 0x103);
        EXPECT_EQ(pressKey(box, k.key, k.modifiers), kIdNo) << "key " << k.key;
    }
}

TEST(TaskDialog, TextsAreAsWideAsAPathNeedsAndProseStillWraps) {
    const QString path = QStringLiteral("/home/user/site/public_html/articles/spring.html");
    const QString sentence = QStringLiteral("Cannot open \"") + path + QStringLiteral("\": it does not exist.");
    const QString prose = QStringLiteral("Please note that this mode may reduce the number of messages. ").repeated(6);
    const QString overlong = QStringLiteral("Cannot open \"") + QStringLiteral("/folder").repeated(60) +
                             QStringLiteral("/x.html\": it does not exist.");
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const bool asInstruction : {false, true}) {
        SCOPED_TRACE(asInstruction ? "instruction" : "content");
        // Builds, shows and measures one dialog per text. The check runs inside because label and
        // dialog die when the lambda returns. A failed ASSERT leaves only this lambda, so the
        // remaining texts are still tried.
        const auto shown = [&](const QString& text, const auto& check) {
            TaskDialogModel model;
            model.caption = u"Zolvane: Open Failed";
            (asInstruction ? model.instruction : model.content) = fromQString(text);
            model.icon = kMbIconError;
            model.standardButtons = {{kIdOk, u"OK"}};
            TaskDialog dialog(model);
            dialog.show();
            // The label gets its final width from the layout, so events must run before anything
            // is measured.
            waitForEvents(20);
            // The lookup needs an exact match, so it also proves that wrapping is not done by
            // inserting characters into the text.
            QLabel* label = labelWithText(dialog, text);
            ASSERT_NE(label, nullptr);
            check(*label, dialog);
        };
        // A short text stays on one line; so does the path and everything before it on its line.
        shown(QStringLiteral("Saved."), [](QLabel& label, QDialog&) {
            EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(label.text()));
        });
        shown(sentence, [&](QLabel& label, QDialog&) {
            // Only the part up to the end of the path must fit on one line; the words after the
            // closing quote may wrap.
            EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(QStringLiteral("Cannot open \"") + path));
        });
        // Prose wraps at about half the screen; a path no screen holds breaks rather than widen the dialog past it.
        shown(prose, [&](QLabel& label, QDialog&) { EXPECT_LE(label.width(), screenWidth / 2 + 8); });
        // The path is 60 times 7 characters without a space, so word wrapping alone could not
        // break it. The dialog's width is checked here, since the window is what must stay on the
        // screen.
        shown(overlong, [&](QLabel&, QDialog& dialog) { EXPECT_LE(dialog.width(), screenWidth); });
    }
}

TEST(TaskDialog, ButtonsCloseWithTheirIdAndEscGivesCancelOnlyWhenAllowed) {
    TaskDialog dialog(questionModel());
    QPushButton* reload = buttonWithId(dialog, 100);
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->isDefault());
    EXPECT_FALSE(qobject_cast<QCommandLinkButton*>(reload));
    // click() runs the button's handler before it returns, so the result is there at once although
    // the dialog was never shown.
    buttonWithId(dialog, 101)->click();
    EXPECT_EQ(dialog.result(), 101);
    // reject() stands in for Esc. It replaces the 101 left by the click, so the next check cannot
    // pass on the old value.
    dialog.reject();
    EXPECT_EQ(dialog.result(), kIdCancel);

    TaskDialogModel closed = questionModel();
    closed.allowCancel = false;
    closed.commandLinks = true;
    TaskDialog locked(closed);
    // A command link is a QPushButton too, so the lookup by id works for both styles and only the
    // cast tells them apart.
    EXPECT_TRUE(qobject_cast<QCommandLinkButton*>(buttonWithId(locked, 100)));
    // With cancelling forbidden, reject() must change nothing, and the marker makes that visible.
    // The model still has its Cancel button, so it is allowCancel that decides.
    locked.setResult(-1);
    locked.reject();
    EXPECT_EQ(locked.result(), -1);

    const ModalDialogRecord r = dialog.record();
    EXPECT_EQ(r.kind, ModalKind::TaskDialog);
    EXPECT_EQ(r.buttons, (std::vector<ModalButton>{{100, u"&Reload"}, {101, u"Do&n't Reload"}, {kIdCancel, u"Cancel"}}));
    EXPECT_EQ(r.instruction, u"Reload document?");
    EXPECT_EQ(r.defaultButton, 100);
}

TEST(TaskDialog, TextsArePlainAndOnlyTheFooterIsMarkup) {
    TaskDialogModel model = questionModel();
    model.footer = u"Please <a href=\"https://example.com/?a=1&amp;b=2\">contact us</a>.";
    model.footerIcon = kFooterIconInformation;
    TaskDialog dialog(model);
    QLabel* content = labelWithText(dialog, QStringLiteral("<b>not bold</b> & plain"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->textFormat(), Qt::PlainText);
    QLabel* footer = labelWithText(dialog, toQString(model.footer));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->textFormat(), Qt::RichText);
    EXPECT_TRUE(footer->textInteractionFlags() & Qt::LinksAccessibleByMouse);

    // Turning links off keeps the footer's text unchanged, so the same lookup finds it; only the
    // mouse flag goes.
    model.linksLive = false;
    TaskDialog inert(model);
    EXPECT_FALSE(labelWithText(inert, toQString(model.footer))->textInteractionFlags() & Qt::LinksAccessibleByMouse);
}

TEST(TaskDialog, ExpandControlVerificationBoxAndMarquee) {
    TaskDialogModel model = questionModel();
    model.expandedText = u"Details";
    model.verificationText = u"Do not ask again";
    model.verificationChecked = true;
    model.marquee = true;
    TaskDialog dialog(model);
    QLabel* details = labelWithText(dialog, QStringLiteral("Details"));
    ASSERT_NE(details, nullptr);
    // The dialog is never shown, so isVisible() would be false for each child. isVisibleTo asks
    // whether the label would appear if the dialog did.
    EXPECT_FALSE(details->isVisibleTo(&dialog));
    QPushButton* more = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("More...")) more = b;
    }
    ASSERT_NE(more, nullptr);
    more->click();
    EXPECT_TRUE(dialog.isExpanded());
    EXPECT_TRUE(details->isVisibleTo(&dialog));
    EXPECT_EQ(more->text(), QStringLiteral("Less..."));

    EXPECT_TRUE(dialog.verificationChecked());
    std::vector<bool> heard;
    // The handler is set after construction, so the initial checked state is not heard. The one
    // change made from code must be reported exactly once.
    dialog.setVerificationHandler([&](bool checked) { heard.push_back(checked); });
    dialog.setVerificationChecked(false);
    EXPECT_EQ(heard, std::vector<bool>{false});

    QProgressBar* bar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // QProgressBar turns into a busy indicator when its minimum and maximum are both 0.
    EXPECT_EQ(bar->maximum(), 0);  // endless
}

TEST(TaskDialog, InputFieldsByKindKeepTheirText) {
    struct Case {
        int kind;
        const char* widgetClass;
        std::u16string text;
    };
    // Dates go in and out as year-month-day and times with seconds; 29 February 2024 is a real
    // leap day, so a date field can hold it.
    const Case cases[] = {
        {kInputEdit, "QLineEdit", u"name"},
        {kInputMemo, "QPlainTextEdit", u"line 1\nline 2"},
        {kInputEditableCombo, "QComboBox", u"typed"},
        {kInputComboList, "QComboBox", u"chosen"},
        {kInputDate, "QDateEdit", u"2024-02-29"},
        {kInputCustom, "QLineEdit", u"custom"},
        {kInputTime, "QTimeEdit", u"13:45:00"},
        {kInputPassword, "QLineEdit", u"secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TaskDialogModel model;
        model.inputKind = c.kind;
        model.inputText = c.text;
        model.standardButtons = {{kIdOk, u"OK"}};
        TaskDialog dialog(model);
        // Having an input kind is what makes the record an InputDialog instead of a TaskDialog.
        EXPECT_EQ(dialog.record().kind, ModalKind::InputDialog);
        bool found = false;
        for (QWidget* w : dialog.findChildren<QWidget*>()) found = found || w->inherits(c.widgetClass);
        EXPECT_TRUE(found);
        EXPECT_EQ(dialog.inputText(), c.text);
        ModalReply reply;
        // Date and time fields hold only what parses as such, so they need replies in their own
        // format. The other kinds take "other", even the combo list, for which the model gives no
        // items.
        reply.inputText = c.kind == kInputDate ? u"2001-01-02" : (c.kind == kInputTime ? u"08:00:00" : u"other");
        dialog.applyReply(reply);
        EXPECT_EQ(dialog.inputText(), *reply.inputText);
    }
    TaskDialogModel password;
    password.inputKind = kInputPassword;
    TaskDialog masked(password);
    EXPECT_EQ(masked.findChild<QLineEdit*>()->echoMode(), QLineEdit::Password);
}
