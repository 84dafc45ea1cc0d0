// taskdialogs_test.cpp - tests of showTaskDialog: the dialog built for the arguments, the description after
// showing, the message-box fall-back and dialogs asked for on another thread.
#include "program/taskdialogs.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/zolapplication.h"
#include "program/kxtdinfo.h"
#include "tests/testsupport/guitest.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Checks task dialogs in two stages. The model tests call buildTaskDialogModel() and compare
// buttons, default, icon and texts without showing anything. The others go through
// showTaskDialog() or its message-box fall-back, where a script gives the user's replies; a reply
// is queued before the dialog it answers, and the records of what was shown are read back in
// order. A KXTDInfo carries flags, texts and custom buttons in and the typed text and tick out, so
// showing the same object twice makes the second dialog depend on the first. The last tests ask
// from a worker thread.
std::vector<int> ids(const std::vector<ModalButton>& buttons) {
    std::vector<int> out;
    for (const ModalButton& b : buttons) out.push_back(b.id);
    return out;
}

}  // namespace

TEST(TaskDialogModel, StandardButtonsByTypeAndWhenEscMayClose) {
    struct Case {
        std::uint32_t type;
        std::vector<int> buttons;
        bool allowCancel;
    };
    // The low bits choose the button set, and the 0x10000 added below must not disturb that: 4
    // becomes 0x10004 and still gives Yes and No. Esc may close even the OK and Yes/No sets, which
    // have no Cancel button.
    const Case cases[] = {
        {0, {kIdOk}, true},
        {1, {kIdOk, kIdCancel}, true},
        {2, {kIdRetry, kIdCancel}, true},
        {3, {kIdYes, kIdNo, kIdCancel}, true},
        {4, {kIdYes, kIdNo}, true},
        {5, {kIdRetry, kIdCancel}, true},
        {6, {kIdRetry, kIdCancel}, true},
        {7, {kIdOk}, true},  // no standard buttons and no custom ones: OK after all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TaskDialogModel model = buildTaskDialogModel(u"text", u"caption", c.type | 0x10000, nullptr, nullptr);
        EXPECT_EQ(ids(model.standardButtons), c.buttons);
        EXPECT_EQ(model.allowCancel, c.allowCancel);
        EXPECT_EQ(model.defaultButton, -1);
    }
    // The custom button keeps the dialog from being left without buttons, so OK is not put back as
    // it is for type 7 above.
    KXTDInfo noOk;
    noOk.flags |= KXTDInfo::kNoOk;
    noOk.addButton(u"Go");
    const TaskDialogModel locked = buildTaskDialogModel(nullptr, u"c", 0, nullptr, &noOk);
    EXPECT_TRUE(locked.standardButtons.empty());
    EXPECT_FALSE(locked.allowCancel);  // only a custom button: Esc does nothing
}

TEST(TaskDialogModel, SaveAndReloadSetsWithCancelUnless0x400) {
    KXTDInfo reload;
    reload.flags |= KXTDInfo::kReloadButtons;
    // The low bits of 0x10030 are 0, which alone would give OK; the reload set puts Cancel in its
    // place and makes its own first button, 100, the default.
    TaskDialogModel model = buildTaskDialogModel(u"t", u"Zolvane: Reload Document?", 0x10030, u"Reload?", &reload);
    EXPECT_EQ(model.customButtons,
              (std::vector<ModalButton>{{100, u"&Reload"}, {101, u"Do&n't Reload"}}));
    EXPECT_EQ(ids(model.standardButtons), std::vector<int>{kIdCancel});
    EXPECT_EQ(model.defaultButton, 100);
    EXPECT_EQ(model.icon, kMbIconWarning);
    // kLinks was not set by this test: a new description starts with it.
    EXPECT_EQ(reload.flags, KXTDInfo::kLinks | KXTDInfo::kReloadButtons);  // the description is not changed

    // Without Cancel no OK comes back either, since the set's own buttons remain. kReloadAll adds
    // a third one, numbered 102.
    reload.flags |= KXTDInfo::kNoCancel | KXTDInfo::kReloadAll;
    model = buildTaskDialogModel(u"t", u"c", 0x10030, nullptr, &reload);
    EXPECT_EQ(ids(model.customButtons), (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(model.customButtons[2].caption, u"Reload &All");
    EXPECT_TRUE(model.standardButtons.empty());

    KXTDInfo save;
    save.flags |= KXTDInfo::kSaveButtons | KXTDInfo::kCommandLinks;
    // A button added by the caller follows the set and takes the next number, 102 here. Without a
    // set the numbering starts at 100 for the caller's own buttons.
    save.addButton(u"Save &All");
    model = buildTaskDialogModel(u"t", u"c", 0x20, nullptr, &save);
    EXPECT_EQ(model.customButtons,
              (std::vector<ModalButton>{{100, u"&Save"}, {101, u"Do&n't Save"}, {102, u"Save &All"}}));
    EXPECT_EQ(model.defaultButton, 100);  // default 0: the first custom button
    EXPECT_TRUE(model.commandLinks);
    save.defaultButton = 102;
    EXPECT_EQ(buildTaskDialogModel(u"t", u"c", 0x20, nullptr, &save).defaultButton, 102);
}

// The description's instruction wins over the argument, and the argument over the caption. An
// empty argument counts as none given, and a null text becomes empty content.
TEST(TaskDialogModel, InstructionFallsBackToTheCaption) {
    EXPECT_EQ(buildTaskDialogModel(u"t", u"Zolvane: Title", 0, nullptr, nullptr).instruction, u"Zolvane: Title");
    EXPECT_EQ(buildTaskDialogModel(u"t", u"Zolvane: Title", 0, u"", nullptr).instruction, u"Zolvane: Title");
    EXPECT_EQ(buildTaskDialogModel(u"t", u"c", 0, u"Given", nullptr).instruction, u"Given");
    KXTDInfo info;
    info.mainInstruction.setString(u"Described");
    EXPECT_EQ(buildTaskDialogModel(u"t", u"c", 0, u"Given", &info).instruction, u"Described");
    EXPECT_EQ(buildTaskDialogModel(nullptr, u"c", 0, nullptr, nullptr).content, u"");
}

TEST_F(ScriptedDialogTest, OneTimeTextsAndTheVerificationBoxAfterShowing) {
    KXTDInfo info;
    info.setFooterInformation(u"Shown once.", KXTDInfo::kTextOnce);
    info.setExpandedText(u"Details once.", KXTDInfo::kTextOnce);
    info.mainInstruction.setString(u"Once");
    info.flags |= KXTDInfo::kInstructionOnce;
    info.verificationText = std::make_unique<StrStoreW>(u"Don't ask again");
    ModalReply tick;
    tick.result = kIdYes;
    tick.verificationChecked = true;
    // Both replies are queued before the first dialog. Only the first says anything about the box,
    // so the second showing tests what the description remembers.
    script.reply(tick);
    script.reply(kIdNo);

    EXPECT_EQ(showTaskDialog(nullptr, u"Text", u"Zolvane: Question", 0x24, u"Ask?", &info), kIdYes);
    EXPECT_TRUE(info.flags & KXTDInfo::kVerificationChecked);
    EXPECT_EQ(info.verificationState & 1, 1);
    // The one-time texts are emptied in the caller's own object after showing. The second call
    // therefore finds no footer, and its instruction falls back to the argument "Ask?".
    EXPECT_TRUE(info.footerText->isEmpty());
    EXPECT_FALSE(info.flags & KXTDInfo::kFooterOnce);  // cleared with the footer
    EXPECT_TRUE(info.expandedText->isEmpty());
    EXPECT_TRUE(info.mainInstruction.isEmpty());

    EXPECT_EQ(showTaskDialog(nullptr, u"Text", u"Zolvane: Question", 0x24, u"Ask?", &info), kIdNo);
    ASSERT_EQ(script.shown().size(), 2u);
    const ModalDialogRecord& first = script.shown()[0];
    EXPECT_EQ(first.footer, u"Shown once.");
    EXPECT_EQ(first.footerIcon, 4);
    EXPECT_EQ(first.instruction, u"Once");
    EXPECT_EQ(first.verificationText, u"Don't ask again");
    EXPECT_FALSE(first.verificationChecked);
    const ModalDialogRecord& second = script.shown()[1];
    EXPECT_EQ(second.footer, u"");  // the footer was shown once
    EXPECT_EQ(second.instruction, u"Ask?");
    EXPECT_TRUE(second.verificationChecked);  // the box starts as it was left
    EXPECT_TRUE(info.flags & KXTDInfo::kVerificationChecked);  // an unticked reply was not given: kept
}

TEST_F(ScriptedDialogTest, InputDialogCancelledStillCopiesTheInputText) {
    KXTDInfo info;
    // This kind alone turns the call into an input dialog, which leaves out the Save set and the
    // verification text asked for below; type 1 still gives OK and Cancel.
    info.kind = kInputEdit;
    info.flags |= KXTDInfo::kSaveButtons;  // no Save set on an input dialog
    info.verificationText = std::make_unique<StrStoreW>(u"ignored");
    ModalReply cancel;
    cancel.result = kIdCancel;
    cancel.inputText = u"typed";
    script.reply(cancel);
    EXPECT_EQ(showTaskDialog(nullptr, u"Name:", u"Zolvane: Input", 1, nullptr, &info), kIdCancel);
    // The test never makes inputText, so the call must create it. It is filled even on Cancel, so
    // a caller has to look at the result before using the text.
    ASSERT_NE(info.inputText, nullptr);
    EXPECT_EQ(info.inputText->toU16String(), u"typed");
    const ModalDialogRecord& r = script.shown().at(0);
    EXPECT_EQ(r.kind, ModalKind::InputDialog);
    EXPECT_EQ(r.inputKind, kInputEdit);
    EXPECT_EQ(ids(r.buttons), (std::vector<int>{kIdOk, kIdCancel}));
    EXPECT_EQ(r.verificationText, u"");
}

TEST_F(ScriptedDialogTest, MessageBoxFallBackAppendsTheFooterAsPlainText) {
    struct Case {
        int icon;
        const char16_t* footer;
        const char16_t* text;
    };
    // The icon number chooses the word before the footer: 1 gives "WARNING!", 3 gives "ERROR!" and
    // 4 gives none. A markup footer loses its tags and the link's address, keeping only the
    // readable words.
    const Case cases[] = {
        {1, u"Careful & slow", u"Body\n\nWARNING! Careful & slow"},
        {3, u"Broken", u"Body\n\nERROR! Broken"},
        {4, u"See <a href=\"https://x/?a&amp;b\">the form</a>.", u"Body\n\nSee the form."},
    };
    for (const Case& c : cases) {
        KXTDInfo info;
        info.setFooterInformation(c.footer, c.icon == 4 ? KXTDInfo::kTextIsMarkup : 0);
        // Set after the footer call, so the case's icon counts whatever that call leaves there.
        info.footerIcon = c.icon;
        script.reply(kIdOk);
        EXPECT_EQ(showTaskDialogFallback(nullptr, u"Body", u"Zolvane: Error", 0x10010, &info), kIdOk);
        EXPECT_EQ(script.shown().back().text, c.text);
        EXPECT_EQ(script.shown().back().kind, ModalKind::MessageBox);
        EXPECT_EQ(script.shown().back().instruction, u"");
    }
}

TEST_F(ScriptedDialogTest, DialogAskedForOnAnotherThreadIsShownOnTheMainThread) {
    QWidget owner;
    KXTDInfo info;
    info.addButton(u"&Retry Later");
    script.reply(100);
    // -1 means no answer yet; the expected answer is 100, the number of the only custom button.
    std::atomic<int> answer = -1;
    std::thread batch([&] { answer = showTaskDialog(&owner, u"Target failed.", u"Zolvane: Batch", 0, nullptr, &info); });
    // The main thread has to show the dialog, so it waits for the answer before joining. Joining
    // first would block it while the worker waits for the dialog, and neither could go on.
    waitForEnd([&] { return answer.load() != -1; });
    batch.join();
    EXPECT_EQ(answer.load(), 100);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"Target failed.");
}

// A thread whose owner is stopping it (its hand-over gate closed) gets no dialog: its question is answered as Esc
// would answer it, or not at all where Esc cannot close it. The script has no reply, so a dialog would fail.
TEST_F(ScriptedDialogTest, DialogAskedForByAThreadBeingStoppedIsAnsweredAsDismissed) {
    struct Case {
        std::uint32_t type;
        bool onlyACustomButton;
        int answer;
    };
    // Yes/No and OK have no Cancel button but can be closed with Esc, so they answer kIdCancel.
    // The last two cases share the OK type; the lone custom button makes the difference and gives
    // kIdNone.
    const Case cases[] = {
        {kMbButtonsYesNo | kMbIconWarning, false, kIdCancel},  // the report's Replace File question: kept
        {kMbButtonsOk | kMbIconError, false, kIdCancel},
        {kMbButtonsOk, true, kIdNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KXTDInfo info;
        if (c.onlyACustomButton) {
            info.flags |= KXTDInfo::kNoOk;
            info.addButton(u"Go");
        }
        HandOverGate gate;
        // Closed before the thread starts, so the result does not depend on timing. As no dialog
        // is needed from the main thread, it can join at once.
        gate.close();
        std::atomic<int> answer = -1;
        std::thread worker([&] {
            // Made inside the worker, because the gate must apply to the thread that asks, and it
            // lasts until the answer is stored.
            const HandOverGateScope scope(gate);
            answer = showTaskDialog(nullptr, u"Replace the file?", u"Zolvane: Replace File", c.type, nullptr, &info);
        });
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
    }
    EXPECT_TRUE(script.shown().empty());
}
