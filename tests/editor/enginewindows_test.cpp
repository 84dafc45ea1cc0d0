// enginewindows_test.cpp - tests of opening the engine's windows and the drag-and-drop tool dialog over the right
// owner.
#include "editor/enginewindows.h"

#include "batch/tbatchwizardform.h"
#include "editor/tdragdropform.h"
#include "mainwindow/tzolqeform.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

class EngineWindowsTest : public ScriptedDialogTest {
protected:
    // The entry points are global, so a fake left in them would be called by later tests.
    void TearDown() override { engineEntryPoints() = EngineEntryPoints{}; }
};

// The fakes are plain functions that can capture nothing, so they leave what they were given in
// these variables and take their answers from them. The -1 marks a value not yet seen.
std::intptr_t ownerSeen = -1;
std::int32_t pageSeen = -1;
std::int32_t editorResult = 0;
std::int32_t fakeConfigurationEditor(std::intptr_t owner, std::int32_t, std::int32_t page) {
    ownerSeen = owner;
    pageSeen = page;
    return editorResult;
}
std::int32_t modalCountSeen = -1;
std::int32_t optionsAnswer = 0;
std::int32_t fakeValidatorOptions(std::intptr_t owner, std::int32_t, std::int32_t page) {
    ownerSeen = owner;
    pageSeen = page;
    // Read during the call, the only time the options window counts as open. -1 means that there
    // is no main window.
    modalCountSeen = ZOLQEForm ? ZOLQEForm->*&TZOLQEFormTestAccess::ModalDepth : -1;
    return optionsAnswer;
}

}  // namespace

TEST_F(EngineWindowsTest, OwnerChoicesNameTheirWindowsOrNone) {
    EXPECT_EQ(engineDialogOwner(kOwnerMainWindow), nullptr);
    EXPECT_EQ(engineDialogOwner(kOwnerBatchWizard), nullptr);
    EXPECT_EQ(engineDialogOwner(kOwnerDragDropWindow), nullptr);
    // Constructing a form is enough to make it the owner for its choice; before that, each choice
    // gave null.
    TZOLQEForm main;
    TBatchWizardForm wizard;
    TDragDropForm dropWindow;
    EXPECT_EQ(engineDialogOwner(kOwnerMainWindow), &main);
    // A number that names no choice falls back to the main window.
    EXPECT_EQ(engineDialogOwner(7), &main);
    EXPECT_EQ(engineDialogOwner(kOwnerBatchWizard), &wizard);
    EXPECT_EQ(engineDialogOwner(kOwnerDragDropWindow), &dropWindow);
}

TEST_F(EngineWindowsTest, TheConfigurationEditorGetsItsOwnerAndAFailureIsReported) {
    engineEntryPoints().ZOLOpenConfigurationEditor = &fakeConfigurationEditor;
    TBatchWizardForm wizard;
    editorResult = 0;
    EXPECT_EQ(openConfigurationEditor(nullptr, 3, kOwnerBatchWizard), 0);
    EXPECT_EQ(ownerSeen, engineWindowHandle(&wizard));
    EXPECT_EQ(pageSeen, 3);
    EXPECT_TRUE(script.shown().empty());

    editorResult = -2;
    // Queued before the call, because the error box opens inside it and waits for its answer.
    script.reply(kIdOk);
    EXPECT_EQ(openConfigurationEditor(nullptr, 0, kOwnerDragDropWindow), -2);
    EXPECT_EQ(ownerSeen, 0);  // no drag-and-drop window: no owner
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Error Opening Configuration Editor");
}

TEST_F(EngineWindowsTest, TheOptionsWindowCountsAsAModalWindowWhileOpen) {
    engineEntryPoints().ZOLOpenValidatorOptions = &fakeValidatorOptions;
    TZOLQEFormTestAccess main;
    // Only 1 counts as success; 0 and -1 both give false. The modal count has to return to 0 after
    // each of them.
    for (const std::int32_t answer : {1, 0, -1}) {
        SCOPED_TRACE(answer);
        optionsAnswer = answer;
        EXPECT_EQ(openValidatorOptions(&main, 64), answer == 1);
        EXPECT_EQ(modalCountSeen, 1);
        EXPECT_EQ(main.ModalDepth, 0);
        EXPECT_EQ(ownerSeen, engineWindowHandle(&main));
        EXPECT_EQ(pageSeen, 64);
    }
    engineEntryPoints().ZOLOpenValidatorOptions = nullptr;
    EXPECT_FALSE(openValidatorOptions(&main, 0));  // no engine: nothing opens
}

TEST_F(EngineWindowsTest, TheDragDropToolDialogIsShownOverItsOwnerAndFreed) {
    TBatchWizardForm wizard;
    QWidget* parentSeen = nullptr;
    ModalReply reply;
    reply.result = QDialog::Accepted;
    // The parent is read while the dialog is open, as the dialog is freed before the call returns.
    reply.fill = [&](QDialog& dialog) { parentSeen = dialog.parentWidget(); };
    script.reply(reply);
    EXPECT_EQ(showDragDropToolDialog(nullptr, kOwnerBatchWizard), QDialog::Accepted);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().caption, u"Drag and Drop Default Tool Select");
    EXPECT_EQ(parentSeen, &wizard);
    // The wizard would keep a dialog that was only closed as its child, so an empty list shows
    // that it was deleted.
    EXPECT_TRUE(wizard.findChildren<QDialog*>().isEmpty());

    // There is no main window here, so the dialog opens without an owner and still passes its
    // result back.
    script.reply(QDialog::Rejected);
    EXPECT_EQ(showDragDropToolDialog(nullptr, kOwnerMainWindow), QDialog::Rejected);
}
