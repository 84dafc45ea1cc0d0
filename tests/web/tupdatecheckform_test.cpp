// tupdatecheckform_test.cpp - the progress window on its own: the log, the done state, when it closes itself,
// Close into the retire list, Cancel and the system close button, and keeping on top.
#include "web/tupdatecheckform.h"

#include "document/fileinfoextraclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/programtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

// Drives TUpdateCheckForm directly, without a transfer: the tests call addLine, setDone,
// endRequest and the button handlers themselves and read the widgets back. The fixture starts the
// program first, because the close-when-done and keep-on-top choices live in Flags4 of the
// program's interface settings, which the form both reads and writes. A form that closes is hidden
// and entered in its retire list instead of being destroyed, so a test that creates one on the
// heap also deletes it.
class ProgressWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
    // Dereferences prg without a check, so it may be called only after SetUp has run.
    interfaceclass& settings() { return *prg->interfaceSettings; }
    // Holds plain pointers: the tests delete the windows themselves, so the list must not own
    // them.
    PointerArrayManagerT<TUpdateCheckForm> retired{/*owns=*/false};
};

TEST_F(ProgressWindowTest, TheLogTakesLinesUntilDoneAndDoneComesOnce) {
    TUpdateCheckForm window;
    window.show();
    EXPECT_TRUE(window.CancelBtn->isEnabled());
    EXPECT_FALSE(window.CloseBtn->isEnabled());
    EXPECT_TRUE(window.ProgressEdit->isReadOnly());
    EXPECT_TRUE(window.ProgressEdit->gutterBars().lineNumbers);
    window.addLine(u"Header> <b>HTTP</b>");
    window.addLine(u"");
    window.addLine(QStringLiteral("second"));
    // Markup stays literal text, an empty line keeps its place, and no line break follows the last
    // line.
    EXPECT_EQ(window.ProgressEditDocument().text(), u"Header> <b>HTTP</b>\n\nsecond");
    EXPECT_EQ(window.ProgressEdit->caretOffset(), window.ProgressEditDocument().charCount());
    // A QProgressBar whose range is 0 to 0 shows a busy indicator instead of a percentage.
    EXPECT_EQ(window.AdvProgressBar1->maximum(), 0);  // running

    window.MainLabel->setText(QStringLiteral("Opening \"x\"..."));
    window.setDone();
    // The repeated call must not append a second " DONE" to the label.
    window.setDone();
    EXPECT_EQ(window.MainLabel->text(), QStringLiteral("Opening \"x\"... DONE"));
    EXPECT_TRUE(window.ProgressEditDocument().isReadOnly());
    EXPECT_FALSE(window.CancelBtn->isEnabled());
    EXPECT_TRUE(window.CloseBtn->isEnabled());
    EXPECT_EQ(window.AdvProgressBar1->value(), 100);
    window.addLine(u"late");  // the fetch's last lines still arrive after done
    // Line numbers count from 0: the three earlier lines are 0 to 2, so setDone itself has added
    // nothing to the log.
    EXPECT_EQ(window.ProgressEditDocument().lineText(3), u"late");
    EXPECT_TRUE(window.ProgressEditDocument().isReadOnly());
}

TEST_F(ProgressWindowTest, EndRequestClosesOnlyWhenAskedAndNeverAfterAFailure) {
    struct Case {
        bool closeWhenDone;
        bool modal;
        int result;
        bool closes;
    };
    // The third row is a failure that keeps the window open although closing was asked for; the
    // fourth is a modal success that closes it although the setting is off.
    const Case cases[] = {
        {false, false, 0, false}, {true, false, 0, true}, {true, false, -1, false},
        {false, true, 0, true},   {false, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closeWhenDone << c.modal << c.result);
        if (c.closeWhenDone) {
            settings().Flags4 |= interfaceclass::kFlags4CloseWhenDone;
        } else {
            // The settings outlive each pass of the loop, so the bit set by an earlier case has to
            // be cleared.
            settings().Flags4 &= ~interfaceclass::kFlags4CloseWhenDone;
        }
        fileinfoextraclass request;
        request.state = c.modal ? fileinfoextraclass::kStateModalWait : fileinfoextraclass::kStateOpenInNewTab;
        request.result = c.result;
        auto* window = new TUpdateCheckForm;
        window->request = &request;
        window->retireList = &retired;
        window->show();
        // A modal fetch hides both check boxes.
        EXPECT_EQ(window->AutoCloseCheckBox->isVisible(), !c.modal);
        EXPECT_EQ(window->AutoCloseCheckBox->isChecked(), c.closeWhenDone);
        window->endRequest();
        EXPECT_TRUE(window->done);
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(retired.inarray, c.closes ? 1u : 0u);
        // The request is a local of this pass and the window is about to be deleted, so the link
        // and the list entry are dropped first and no dangling pointer remains.
        window->request = nullptr;
        retired.truncate(0);
        delete window;
    }
}

TEST_F(ProgressWindowTest, CloseRetiresOnceAndTheSystemButtonCancelsDuringTheTransfer) {
    auto* window = new TUpdateCheckForm;
    window->retireList = &retired;
    window->show();
    // During the transfer the title-bar button and Escape act as Cancel: the window stays.
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->CancelBtn->isEnabled());
    // Cancel has been used up, but Close stays disabled until setDone reports the end.
    EXPECT_FALSE(window->CloseBtn->isEnabled());
    window->setDone();
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The window is already closed and retired here; a second Close must not enter it in the list
    // again.
    window->CloseBtnClick();
    EXPECT_EQ(retired.inarray, 1u);
    EXPECT_EQ(retired.getPointer(0), window);
    delete window;
}

TEST_F(ProgressWindowTest, TheCheckBoxesWriteTheSettingAndKeepTheWindowOnTop) {
    // Gives both bits a known start whatever the settings held: closing when done is off, keeping
    // on top is on.
    settings().Flags4 &= ~(interfaceclass::kFlags4CloseWhenDone | interfaceclass::kFlags4KeepOnTop);
    settings().Flags4 |= interfaceclass::kFlags4KeepOnTop;
    TUpdateCheckForm window;
    // Checked before show(), so the constructor itself must have taken the value from the
    // settings.
    EXPECT_TRUE(window.keepOnTop);
    window.show();
    EXPECT_TRUE(window.KeepOnTopCheckBox->isChecked());
    window.AutoCloseCheckBox->click();
    EXPECT_TRUE(settings().Flags4 & interfaceclass::kFlags4CloseWhenDone);
    window.KeepOnTopCheckBox->click();
    EXPECT_FALSE(window.keepOnTop);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    window.KeepOnTopCheckBox->click();
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a visible widget when its window flags change, so the form has to show itself again
    // after each toggle.
    EXPECT_TRUE(window.isVisible());
}
