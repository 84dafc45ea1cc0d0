// tzolqeform_editoroptions_test.cpp - the main window's editor options command: made once after start-up, the page
// asked for, OK writes the settings and forgets the stored passwords, Cancel keeps the Live Spelling menu true.
#include "documentwindowtest.h"

#include "editor/teditoroptionsform.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "support/kxregistryexw.h"
#include "web/topenfromwebform.h"

#include <QAction>
#include <QLineEdit>

namespace {

// The helpers share the one registry object that the program configuration owns. Its root key is
// state that stays on that object, so each helper sets the root again before it opens or queries a
// key.
class EditorOptionsCommand : public DocumentWindowTest {
protected:
    KXRegistryExW& registry() { return *prg->globalConfig.registry; }
    // A failed ASSERT here returns from this helper only; the calling test records the failure but
    // carries on.
    void store(const char16_t* key, const char16_t* value) {
        registry().setRootKey(RegistryRoot::CurrentUser);
        ASSERT_TRUE(registry().openKey(key, true));
        ASSERT_TRUE(registry().writeStringValue(u"String0", value));
        registry().close();
    }
    bool exists(const char16_t* key) {
        registry().setRootKey(RegistryRoot::CurrentUser);
        return registry().keyExists(key);
    }
    std::int32_t storedRightMargin() {
        registry().setRootKey(RegistryRoot::CurrentUser);
        // -1 is left standing when the key cannot be opened, so a missing key cannot pass for a
        // stored margin such as 100.
        std::int32_t value = -1;
        if (registry().openKey(u"Software\\Brackenfold\\Zolvane v4\\Editor\\Interface", false))
            registry().readInteger(u"RightMargin", value, 0);
        registry().close();
        return value;
    }
};

TEST_F(EditorOptionsCommand, OpensOnTheAskedPageAndOkWritesTheSettingsAndForgetsThePasswords) {
    form().showEditorOptions(nullptr, 1);  // before start-up has finished: nothing
    EXPECT_EQ(EditorOptionsForm, nullptr);
    prg->runtimeState->startupFinished = 1;
    // Both keys exist before the dialog runs, so the checks afterwards can tell removal of the
    // passwords alone from removal of both.
    store(kOpenFromWebPasswordsKey, u"secret");
    store(kOpenFromWebUsernamesKey, u"me");

    ModalReplyScript script;
    ModalReply ok;
    ok.result = QDialog::Accepted;
    // Runs while the dialog is open, before its result takes effect. Page number 1 has to arrive
    // as the "Files > File Types" band.
    ok.fill = [](QDialog& dialog) {
        auto& options = static_cast<TEditorOptionsForm&>(dialog);
        EXPECT_EQ(options.bandText(), u"Files > File Types");
        options.findChild<QLineEdit*>(QStringLiteral("RightMarginEdit"))->setText(QStringLiteral("100"));
    };
    // Queued before the command, because the modal call takes its answer from the script.
    script.reply(std::move(ok));
    form().showEditorOptions(nullptr, 1);
    ASSERT_NE(EditorOptionsForm, nullptr);
    EXPECT_EQ(EditorOptionsForm->parent(), &form());
    // The margin is checked twice: in the live configuration and as written to the registry.
    EXPECT_EQ(prg->editorConfig->RightMargin, 100);
    EXPECT_EQ(storedRightMargin(), 100);
    EXPECT_FALSE(exists(kOpenFromWebPasswordsKey));
    EXPECT_TRUE(exists(kOpenFromWebUsernamesKey));

    // The same dialog again, on the Results Window page; Live Spelling acts even on Cancel, and the menu follows.
    TEditorOptionsForm* first = EditorOptionsForm;
    // The bit must start set, or the check that it was cleared would pass with nothing done.
    ASSERT_TRUE(prg->interfaceSettings->Flags3 & interfaceclass::kFlags3LiveSpelling);
    ModalReply cancel;
    cancel.result = QDialog::Rejected;
    cancel.fill = [](QDialog& dialog) {
        auto& options = static_cast<TEditorOptionsForm&>(dialog);
        EXPECT_EQ(options.bandText(), u"Results Window");
        options.clickCheckBox("LiveSpellingCheckBox", false);
        options.findChild<QLineEdit*>(QStringLiteral("RightMarginEdit"))->setText(QStringLiteral("60"));
    };
    script.reply(std::move(cancel));
    form().showEditorOptions(nullptr, 2);
    EXPECT_EQ(EditorOptionsForm, first);
    // The 60 typed before Cancel is dropped and the margin stays 100, while the spelling bit
    // changed in the same dialog stays cleared.
    EXPECT_EQ(prg->editorConfig->RightMargin, 100);
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & interfaceclass::kFlags3LiveSpelling);
    ASSERT_NE(form().ui->OptionsLiveSpell, nullptr);
    EXPECT_FALSE(form().ui->OptionsLiveSpell->isChecked());
}

}  // namespace
