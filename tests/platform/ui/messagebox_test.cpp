// messagebox_test.cpp - tests of the message box: buttons and results by type, Esc, and boxes asked for on
// another thread.
#include "platform/ui/messagebox.h"

#include "platform/ui/zolapplication.h"

#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::vector<int> ids(const ModalDialogRecord& r) {
    std::vector<int> out;
    for (const ModalButton& b : r.buttons) out.push_back(b.id);
    return out;
}

}  // namespace

TEST(MessageBoxDialog, ButtonsDefaultAndEscapeFollowTheType) {
    struct Case {
        std::uint32_t type;
        std::vector<int> buttons;
        int defaultButton;
        int escape;  // result of Esc; -1: ignored
    };
    const Case cases[] = {
        {0x00, {kIdOk}, kIdOk, kIdOk},
        {0x01, {kIdOk, kIdCancel}, kIdOk, kIdCancel},
        {0x02, {kIdAbort, kIdRetry, kIdIgnore}, kIdAbort, -1},
        {0x103, {kIdYes, kIdNo, kIdCancel}, kIdNo, kIdCancel},
        {0x04, {kIdYes, kIdNo}, kIdYes, -1},
        {0x05, {kIdRetry, kIdCancel}, kIdRetry, kIdCancel},
        {0x206, {kIdCancel, kIdTryAgain, kIdContinue}, kIdContinue, kIdCancel},
        {0x907, {kIdOk}, kIdOk, kIdOk},  // unknown buttons and default: OK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MessageBoxDialog box(nullptr, u"text", u"caption", c.type | kMbIconQuestion);
        EXPECT_EQ(ids(box.record()), c.buttons);
        EXPECT_EQ(box.record().defaultButton, c.defaultButton);
        EXPECT_EQ(box.record().icon, 0x20);
        box.setResult(-1);
        box.reject();
        EXPECT_EQ(box.result(), c.escape);
        EXPECT_EQ(dismissedMessageBoxResult(c.type), c.escape == -1 ? kIdNone : c.escape);
    }
}

TEST_F(ScriptedDialogTest, BoxAskedForOnAnotherThreadIsShownOnTheMainThread) {
    script.reply(kIdNo);
    std::atomic<int> answer = -1;
    std::thread worker([&] { answer = showMessageBox(nullptr, u"Go on?", u"Zolvane: Question", 4); });
    waitForEnd([&] { return answer.load() != -1; });
    worker.join();
    EXPECT_EQ(answer.load(), kIdNo);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"Go on?");
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Question");
}

// A thread whose owner is stopping it (its hand-over gate closed) gets no box: its question is answered as a
// dismissed box would answer, whether the gate closed before it asked or while its question waited. The script
// has no reply, so a box that showed would fail the test.
TEST_F(ScriptedDialogTest, BoxAskedForByAThreadBeingStoppedIsAnsweredAsDismissed) {
    struct Case {
        std::uint32_t type;
        int answer;
        bool closeWhileWaiting;
    };
    const Case cases[] = {
        {kMbButtonsOk, kIdOk, false},
        {kMbButtonsYesNoCancel, kIdCancel, false},
        {kMbButtonsYesNo, kIdNone, false},  // no way to dismiss it: nobody chose
        {kMbButtonsYesNo, kIdNone, true},
        {kMbButtonsOkCancel, kIdCancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HandOverGate gate;
        if (!c.closeWhileWaiting) gate.close();
        std::atomic<int> answer = -1;
        std::thread worker([&] {
            const HandOverGateScope scope(gate);
            answer = showMessageBox(nullptr, u"Replace the file?", u"Zolvane: Question", c.type);
        });
        if (c.closeWhileWaiting) {
            // No event runs meanwhile: the question stays queued until the gate closes.
            while (handedOverCallsWaiting() == 0) std::this_thread::yield();
            gate.close();
        }
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
        pumpMessages();  // a dropped question's event, if any, shows nothing either
    }
    EXPECT_TRUE(script.shown().empty());
}
