// twizoptform_test.cpp - the batch options dialog: the limits of OK with their notices, the tool list and its
// explanation, the pages and header, the multiple-page controls, Cancel against the browse buttons, and
// screenshots of two pages.
#include "batch/twizoptform.h"

#include "batch/tbatchwizardform.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "program/interfaceclass.h"
#include "tests/batch/batchjobtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <string>

namespace {

// Fixture for the batch options dialog. Most tests follow one path: fillFromSettings() loads the
// controls from prg->batchSettings, the test edits a control, storeOptions() writes back, and the
// settings are read. Because the settings outlive a single fill, a value stored by one step is the
// starting point of the next.
class OptionsDialog : public BatchEngineTest {
protected:
    void SetUp() override {
        BatchEngineTest::SetUp();
        window = std::make_unique<TBatchWizardForm>();
        window->resize(700, 560);
        form = std::make_unique<TWizOptForm>(window.get());
        form->resize(760, 460);
    }
    // The form goes before the window it was created with. A Qt parent deletes the children it
    // still has, so in the other order `form` could be left pointing to an object already deleted.
    void TearDown() override {
        form.reset();
        window.reset();
        BatchEngineTest::TearDown();
    }
    // The three finders look a control up by its object name and type, and return null when there
    // is no match, so a renamed control makes the tests here fail.
    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    QCheckBox* box(const char* name) { return form->findChild<QCheckBox*>(QLatin1String(name)); }
    QComboBox* combo(const char* name) { return form->findChild<QComboBox*>(QLatin1String(name)); }

    std::unique_ptr<TBatchWizardForm> window;
    std::unique_ptr<TWizOptForm> form;
};

// Numbers out of range are moved to the nearest bound, and text that is not a number leaves the
// setting alone. The bounds belong to the field: -5 in the source spread gives 10, but -1 in the
// navigation spread gives 0.
TEST_F(OptionsDialog, OkClampsTheNumbersAndKeepsFieldsThatAreNoNumber) {
    const struct {
        const char* field;
        const char* text;
        std::int32_t expected;
        // A pointer to member lets one table name a different setting in each row.
        std::int32_t batchwizclass::*setting;
    } cases[] = {
        {"URLTimeout", "5000", 1000, &batchwizclass::urlTimeout},
        {"URLTimeout", "0", 1, &batchwizclass::urlTimeout},
        {"URLTimeout", "", 60, &batchwizclass::urlTimeout},  // not a number: unchanged
        {"MaximumHTTPRequests", "0", 1, &batchwizclass::maxHttpRequests},
        {"MaximumHTTPRequests", "250", 100, &batchwizclass::maxHttpRequests},
        {"PreRequestWait", "2000000", 1000000, &batchwizclass::preRequestWait},
        {"PreRequestWait", "-3", 0, &batchwizclass::preRequestWait},
        {"SourceSpreadEdit", "-5", 10, &batchwizclass::reportSourceSpread},
        {"NavSpreadEdit", "-1", 0, &batchwizclass::reportNavSpread},
        {"ReportsPerPageEdit", "0", 1, &batchwizclass::reportsPerPage},
        {"ReportsPerPageEdit", "x7", 10, &batchwizclass::reportsPerPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // Refilling puts the current settings into all the fields, so only the one field typed
        // below can make a difference.
        form->fillFromSettings();
        // setText puts the text in whole, past the filter on typed keys, so "x7" really reaches
        // storeOptions() and is refused there. When typed, the same text becomes "7", as the next
        // test shows.
        edit(c.field)->setText(QString::fromUtf8(c.text));
        form->storeOptions();
        EXPECT_EQ(prg->batchSettings->*c.setting, c.expected);
        // Two rows expect an unchanged value, so what earlier rows stored is put back. Without
        // this the empty timeout would find the 1 left by "0" instead of 60, and "x7" would find 1
        // instead of 10.
        prg->batchSettings->urlTimeout = 60;
        prg->batchSettings->reportsPerPage = 10;
    }
}

TEST_F(OptionsDialog, NumberFieldsRefuseWhatIsNoNumberAsItIsTyped) {
    // Keys are refused one by one and the rest goes on, so "1.5" loses only its point and becomes
    // "15". A minus is accepted only at the front: "-3" stays whole, but "4-" keeps just the 4.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"12", "12"}, {"-3", "-3"}, {"x7", "7"}, {"1.5", "15"}, {"4-", "4"}, {" 9", "9"}};
    for (const char* field : {"MaximumTargetsEdit", "MaximumHTTPRequests", "URLTimeout", "PreRequestWait",
                              "SourceSpreadEdit", "NavSpreadEdit", "ReportsPerPageEdit"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(field) + " " + c.typed);
            QLineEdit* shown = edit(field);
            ASSERT_NE(shown, nullptr);
            shown->setEnabled(true);  // the page's other options may leave a field off; typing is what is tested
            shown->clear();
            // Sends single key events as a user would, which is what brings the field's filter
            // into play.
            QTest::keyClicks(shown, QString::fromUtf8(c.typed));
            EXPECT_EQ(shown->text(), QString::fromUtf8(c.kept));
        }
    }
    // The extensions field is text.
    edit("DefaultLinkFollowExtensionsEdit")->clear();
    QTest::keyClicks(edit("DefaultLinkFollowExtensionsEdit"), QStringLiteral("htm,html"));
    EXPECT_EQ(edit("DefaultLinkFollowExtensionsEdit")->text(), QStringLiteral("htm,html"));
}

TEST_F(OptionsDialog, MaximumTargetsNoticesOnlyWhenOverTheLimitOrNewlyAboveAThousand) {
    ModalReplyScript script;
    form->fillFromSettings();
    // Zero is raised to 1 without a notice, so no reply is queued. The stored 1 is also what makes
    // the next value a step from below a thousand to above it.
    edit("MaximumTargetsEdit")->setText(QStringLiteral("0"));
    form->storeOptions();
    EXPECT_EQ(prg->batchSettings->maxTargets, 1u);
    EXPECT_TRUE(script.shown().empty());

    // Two replies, because 20000 raises two boxes in turn: first the one about the limit, then the
    // one about more than 1000 targets.
    script.reply(kIdOk);
    script.reply(kIdOk);
    form->fillFromSettings();
    edit("MaximumTargetsEdit")->setText(QStringLiteral("20000"));
    form->storeOptions();
    EXPECT_EQ(prg->batchSettings->maxTargets, 9999u);
    // Stops the test if a box is missing, since the lines below index into the list.
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].instruction, u"Maximum targets is over the limit.");
    EXPECT_EQ(script.shown()[0].text, u"The maximum targets was over the limit of 9999. It has been changed to "
                                      u"9999.\n\nSee the documentation for a way to change this limit.");
    EXPECT_EQ(script.shown()[1].instruction, u"The maximum number of targets is greater than 1000.");

    // The setting is now 9999, so storing 9999 is neither over the limit nor newly above a
    // thousand. No reply is queued, and the count must stay at two.
    form->fillFromSettings();
    edit("MaximumTargetsEdit")->setText(QStringLiteral("9999"));
    form->storeOptions();
    EXPECT_EQ(script.shown().size(), 2u) << "the same value again: no notice";
}

TEST_F(OptionsDialog, ToolListSubtypeAndExplanation) {
    prg->batchSettings->jobType = 8;
    // A stored subtype that is not in the list must not leave the box empty: it falls back to
    // "Full", and storeOptions() then writes that in place of the unknown name.
    prg->batchSettings->jobSubtype.setString(u"No such type");
    form->fillFromSettings();
    EXPECT_EQ(combo("ToolComboBox")->currentText(), QStringLiteral("Spell check"));
    EXPECT_FALSE(combo("ToolSubtypeComboBox")->isEnabled());
    // rfind with position 0 can match only at the very start, so a result of 0 means the
    // explanation begins with this text.
    EXPECT_EQ(form->explanationText().rfind(u"NOTE: When using the \"Spell check\" tool", 0), 0u);
    EXPECT_EQ(combo("ToolSubtypeComboBox")->currentText(), QStringLiteral("Full"));
    EXPECT_GT(combo("ToolSubtypeComboBox")->count(), 1) << "the engine's validation types follow Full";

    // Choosing a tool in the box is enough: the subtype box and the explanation follow at once,
    // without a new fill. The subtype can be chosen for the Validator but not for the spell check.
    combo("ToolComboBox")->setCurrentText(QStringLiteral("Validator"));
    EXPECT_TRUE(combo("ToolSubtypeComboBox")->isEnabled());
    EXPECT_EQ(form->explanationText().rfind(u"When using the \"Validator\" tool", 0), 0u);
    combo("ToolComboBox")->setCurrentText(QStringLiteral("HTML Tidy (no dialog)"));
    EXPECT_EQ(form->explanationText().rfind(u"Select a tool to use", 0), 0u);
    form->storeOptions();
    EXPECT_EQ(prg->batchSettings->jobType, 11u);
    EXPECT_EQ(prg->batchSettings->jobSubtype.view(), u"Full");
    // toolCode needs no dialog, and a name it does not know gives 1.
    EXPECT_EQ(TWizOptForm::toolCode(u"convert FILE format"), 5u);
    EXPECT_EQ(TWizOptForm::toolCode(u"anything"), 1u);
}

TEST_F(OptionsDialog, PagesHeaderHelpAndTheToolLabelOpensTheToolPage) {
    form->fillFromSettings();
    EXPECT_EQ(form->currentPage(), TWizOptForm::kPageLimits);
    EXPECT_EQ(form->headerText(), u"Limits");
    ASSERT_TRUE(form->selectNode(u"Report Options > Link Report"));
    EXPECT_EQ(form->headerText(), u"Report Options > Link Report");
    EXPECT_EQ(std::u16string(form->helpTopic()), u"wizard_options_link_report_node.htm");
    // A parent node can be selected but has no page of its own, so the blank page appears and the
    // header asks for a choice instead of naming the node.
    ASSERT_TRUE(form->selectNode(u"Report Options"));
    EXPECT_EQ(form->currentPage(), TWizOptForm::kPageBlank);
    EXPECT_EQ(form->headerText(), u"Please select an options page");
    form->fillFromSettings();  // no request: the node of the last showing stays
    EXPECT_EQ(form->currentPage(), TWizOptForm::kPageBlank);

    // From the status bar's Tool label the window's dialog opens on the Tool to Use page.
    ModalReplyScript script;
    ModalReply cancel;
    cancel.result = QDialog::Rejected;
    TWizOptForm* shown = nullptr;
    // The cast gives null if some other dialog opens, and the assertion after the click catches
    // that.
    cancel.fill = [&](QDialog& dialog) { shown = dynamic_cast<TWizOptForm*>(&dialog); };
    script.reply(cancel);
    // The control passed in is what tells the handler which page is wanted.
    window->OptionsWizardClick(window->findChild<QToolButton*>(QStringLiteral("BatchWizardStatusBarToolLabel")));
    ASSERT_NE(shown, nullptr);
    // The form is read after its modal run has ended, so this relies on the dialog living on in
    // the window and not being destroyed when it closes.
    EXPECT_EQ(shown->currentPage(), TWizOptForm::kPageTool);
}

TEST_F(OptionsDialog, CheckBoxesMultiPageTipAndCancelAgainstBrowse) {
    // Set before the report box is clicked, since no reply is queued for those clicks.
    prg->interfaceSettings->TipFlags |= 0x1000000;
    form->fillFromSettings();
    ModalReplyScript script;
    box("IncludeContentTypeColumnCheckBox")->click();
    // The click changes the form's working copy, while the program's settings keep the old bit
    // until the options are stored. Flipping the old bit gives the expected one, so the check
    // holds whichever way the option starts.
    EXPECT_EQ(form->settings.optionFlags2 & 0x10000u, (prg->batchSettings->optionFlags2 & 0x10000u) ^ 0x10000u);
    auto* multi = box("MultipleHTMLPageReport");
    // The two clicks below depend on this start: the first turns the option off and disables its
    // number fields, the second turns them on again.
    ASSERT_TRUE(multi->isChecked());
    multi->click();
    EXPECT_FALSE(edit("NavSpreadEdit")->isEnabled());
    EXPECT_FALSE(edit("ReportsPerPageEdit")->isEnabled());
    multi->click();
    EXPECT_TRUE(edit("ReportsPerPageEdit")->isEnabled());

    // A CSS file chosen through its button stays after Cancel; one typed in does not.
    TempFolder folder{"zolwizopt"};
    const std::u16string css = utf8ToUtf16(folder.file("look.css").string());
    ModalReply choose;
    choose.result = QDialog::Accepted;
    // The cast relies on the browse button opening a QFileDialog.
    choose.fill = [&](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(toQString(css)); };
    script.reply(choose);
    form->BrowseCssFileClick();
    edit("HTMLReportFooterFilenameEdit")->setText(QStringLiteral("/typed/footer.html"));
    // Cancel drops what was only typed, so the footer name never reaches the settings.
    form->reject();
    EXPECT_EQ(prg->batchSettings->defaultCssFile.view(), css);
    EXPECT_TRUE(prg->batchSettings->defaultFooterFile.isEmpty());
}

TEST_F(OptionsDialog, Screenshots) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    form->fillFromSettings();
    form->show();
    for (const auto& [node, file] : {std::pair{u"Limits", "batchoptions-limits.png"},
                                     std::pair{u"Tool to Use", "batchoptions-tool.png"}}) {
        ASSERT_TRUE(form->selectNode(node));
        // Gives the page time to be painted before the picture is taken.
        waitForEvents(30);
        const QString path = shots.filePath(QLatin1String(file));
        ASSERT_TRUE(form->grab().save(path));
        std::printf("batch options screenshot: %s\n", path.toUtf8().constData());
    }
}

}  // namespace
