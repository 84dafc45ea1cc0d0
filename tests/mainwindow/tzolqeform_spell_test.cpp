// tzolqeform_spell_test.cpp - spell check in the main window: F7 with scripted answers to the spelling dialog,
// the refusals of blank and read-only documents, the focused scratch pad, the selection check, Spell Check All
// over three documents with its cancel question, the options kept around a check, and live spelling's
// squiggles (with pictures of the dialog and of an editor for a look).
#include "tests/mainwindow/documentwindowtest.h"

#include "editor/editorfunctions.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/spellcheckdialog.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/zoltimer.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/statuslabel.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/spelldictionaries.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SpellWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(words.ok());
        writeTestDictionaries(words.path());
        // The window's checker, on the tests' own dictionary and word file.
        auto checker = std::make_shared<SpellChecker>(testDictionaryFolders(words.path()));
        SpellChecker::Configuration configuration;
        configuration.mainDictionaries = {u"tiny"};
        configuration.userWordFile = utf8ToUtf16(words.file("user.txt").string());
        checker->setConfiguration(configuration);
        form().useSpellChecker(checker);
        prg->runtimeState->startupFinished = 1;
        form().resize(800, 600);
        form().show();
        form().activateWindow();
        QApplication::setActiveWindow(&form());
    }
    static ModalReply answer(SpellAction action, const char16_t* replacement = nullptr) {
        ModalReply reply;
        reply.result = SpellCheckDialog::resultFor(action);
        if (replacement) {
            reply.fill = [replacement](QDialog& dialog) {
                dialog.findChild<QLineEdit*>(QString::fromLatin1(SpellCheckDialog::kChangeToName))
                    ->setText(toQString(replacement));
            };
        }
        return reply;
    }
    void saveShot(const QImage& image, const char* name) {
        const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
        ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
        const QString path = shots.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path));
        std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    }
    SpellChecker& checker() { return *form().AddictSpell; }

    TempFolder words;
};

}  // namespace

TEST_F(SpellWindowTest, F7AnswersIgnoreChangeAddAndCancel) {
    fileinfoclass* d = openWith(u"<p>helo wurld</p> xyzzy qux hello");
    checker().setSpellOptions(SpellChecker::kSpellTwoCapitalsAreErrors | SpellChecker::kSpellSkipMarkup);
    ModalReply change = answer(SpellAction::Change, u"hello");
    change.fill = [fill = change.fill, this](QDialog& dialog) {
        fill(dialog);
        dialog.resize(560, 300);
        dialog.show();
        saveShot(dialog.grab().toImage(), "spelling-dialog.png");
    };
    script.reply(change);
    script.reply(answer(SpellAction::Ignore));
    script.reply(answer(SpellAction::Add));
    script.reply(answer(SpellAction::Cancel));
    script.reply(kIdOk);  // the end message
    EXPECT_EQ(form().KXSpellCheckInForm(nullptr, TZOLQEFormTestAccess::kSpellOneEditor), TZOLQEFormTestAccess::kSpellDone);
    EXPECT_EQ(d->editDocument->text(), u"<p>hello wurld</p> xyzzy qux hello");
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[0].instruction, u"helo");
    EXPECT_EQ(script.shown()[3].instruction, u"qux");
    EXPECT_EQ(script.shown()[4].text, u"The spell check was canceled.\n\n4 words checked.");
    EXPECT_TRUE(checker().isUserWord(u"xyzzy"));
    // The two-leading-capitals option is the user's again after the check.
    EXPECT_EQ(checker().spellOptions(), SpellChecker::kSpellTwoCapitalsAreErrors | SpellChecker::kSpellSkipMarkup);
}

TEST_F(SpellWindowTest, UncheckableEditorsAreRefused) {
    struct Case {
        const char16_t* text;
        bool readOnly;
        const char16_t* instruction;
    };
    const Case cases[] = {
        {u"\n  \n\t\n", false, u"Can't spell check an empty document."},
        {u"helo", true, u"Can't spell check a read only document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.instruction));
        fileinfoclass* d = openWith(c.text);
        d->editDocument->setReadOnly(c.readOnly);
        const std::size_t before = script.shown().size();
        script.reply(kIdOk);
        form().ToolsSpellCheckClick();
        ASSERT_EQ(script.shown().size(), before + 1);
        EXPECT_EQ(script.shown().back().caption, u"Zolvane: Cannot Spell Check");
        EXPECT_EQ(script.shown().back().instruction, c.instruction);
    }
    // Without a dictionary the check says so rather than flagging every word.
    fileinfoclass* d = openWith(u"hello");
    SpellChecker::Configuration none = checker().configuration();
    none.mainDictionaries = {u"absent"};
    checker().setConfiguration(none);
    script.reply(kIdOk);
    form().ToolsSpellCheckClick();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Cannot Spell Check");
    EXPECT_EQ(d->editDocument->text(), u"hello");
}

TEST_F(SpellWindowTest, FocusedScratchPadAndSelectionAreWhatIsChecked) {
    fileinfoclass* d = openWith(u"helo wurld");
    EditView* pad = form().ui->LMDScratchPad1Edit;
    ASSERT_NE(pad, nullptr);
    pad->editDocument()->setText(u"qux");
    pad->setFocus();
    EXPECT_EQ(form().getSpellTargetView(TZOLQEFormTestAccess::kSpellFocusedView), pad);
    script.reply(answer(SpellAction::Ignore));
    script.reply(kIdOk);
    form().ToolsSpellCheckClick();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].instruction, u"qux");

    // The popup's check covers the selection only.
    form().ui->LMDEdit1->setFocus();
    form().ui->LMDEdit1->setSelectionOffsets(5, 10);
    script.reply(answer(SpellAction::ChangeAll, u"world"));
    script.reply(kIdOk);
    form().EditorPopupSpellCheckClick();
    EXPECT_EQ(d->editDocument->text(), u"helo world");
    EXPECT_EQ(script.shown().back().text, u"The spell check is complete.\n\n1 word checked.");
}

TEST_F(SpellWindowTest, SpellCheckAllOverThreeDocuments) {
    openWith(u"helo");
    openWith(u"wurld");
    openWith(u"qux");
    // The end message comes only after the third.
    script.reply(answer(SpellAction::Change, u"hello"));
    script.reply(answer(SpellAction::Change, u"world"));
    script.reply(answer(SpellAction::Ignore));
    script.reply(kIdOk);
    form().ToolsSpellCheckAllClick();
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(document(0)->editDocument->text(), u"hello");
    EXPECT_EQ(document(1)->editDocument->text(), u"world");
    EXPECT_EQ(script.shown()[3].text, u"The spell check is complete.\n\n1 word checked.");

    // Cancelling the first asks about the rest; No goes on, Yes stops.
    document(0)->editDocument->setText(u"helo");
    document(1)->editDocument->setText(u"wurld");
    script.reply(answer(SpellAction::Cancel));
    script.reply(kIdNo);
    script.reply(answer(SpellAction::Cancel));
    script.reply(kIdYes);
    form().ToolsSpellCheckAllClick();
    ASSERT_EQ(script.shown().size(), 8u);
    EXPECT_EQ(script.shown()[5].caption, u"Zolvane: Cancel Remaining Spell Checks?");
    EXPECT_EQ(script.shown()[5].instruction, u"Cancel spell checks?");
    EXPECT_EQ(script.shown()[6].instruction, u"wurld");
    EXPECT_EQ(script.shown()[7].caption, u"Zolvane: Cancel Remaining Spell Checks?");
}

TEST_F(SpellWindowTest, LiveSpellingUnderlinesTheVisibleLines) {
    fileinfoclass* d = openWith(u"hello wurld\n<b>helo</b> world\n");
    interfaceclass& settings = *prg->interfaceSettings;
    settings.Flags3 &= ~interfaceclass::kFlags3LiveSpelling;
    form().OptionsLiveSpellClick();
    EXPECT_TRUE(settings.Flags3 & interfaceclass::kFlags3LiveSpelling);
    EXPECT_TRUE(form().ui->OptionsLiveSpell->isChecked());
    EXPECT_TRUE(checker().spellOptions() & SpellChecker::kSpellLiveSpelling);
    EditDocument& text = *d->editDocument;
    EXPECT_TRUE(text.hasSpellingError(6));
    EXPECT_FALSE(text.hasSpellingError(0));
    EXPECT_TRUE(text.hasSpellingError(15));   // "helo" inside the tags
    EXPECT_FALSE(text.hasSpellingError(13));  // the tag itself is markup

    // An edit is picked up after the pause, not at once.
    text.insertText(6, u"world ");
    form().scheduleLiveSpelling();
    EXPECT_TRUE(form().ui->LiveSpellTimer->isEnabled());
    form().ui->LiveSpellTimer->fire();
    EXPECT_FALSE(text.hasSpellingError(6));
    EXPECT_TRUE(text.hasSpellingError(12));
    QApplication::processEvents();
    saveShot(form().ui->LMDEdit1->grab().toImage(), "live-spelling.png");

    // A word added by the set-up's announcement clears its squiggles.
    ASSERT_TRUE(checker().addUserWord(u"wurld"));
    checker().announceConfigurationChanged();
    QApplication::processEvents();
    form().refreshLiveSpelling();
    EXPECT_FALSE(text.hasSpellingError(12));
    EXPECT_TRUE(text.hasSpellingError(21));

    form().OptionsLiveSpellClick();
    EXPECT_FALSE(text.hasSpellingError(21));
    EXPECT_FALSE(checker().spellOptions() & SpellChecker::kSpellLiveSpelling);
}

// Live spelling checks text content only: not script, style, entity names or a tag's attributes on a line of
// their own, also when the view is scrolled so that its first line starts inside a tag or a script.
TEST_F(SpellWindowTest, LiveSpellingChecksOnlyTextContent) {
    std::u16string page = u"<p title=\"hello\n"          // line 0: a tag spanning lines
                          u" wurld\">hello &nbsp; wurld</p>\n"
                          u"<script type=\"text/javascript\">\n";
    for (int i = 0; i < 60; ++i) page += u"var helo = documentz.getElementById(\"x\");\n";  // lines 3 to 62
    page += u"</script><style>\nbody { colr: red; }\n</style> colour wurld\n";
    fileinfoclass* d = openWith(page);
    EditDocument& text = *d->editDocument;
    interfaceclass& settings = *prg->interfaceSettings;
    settings.Flags3 &= ~interfaceclass::kFlags3LiveSpelling;
    form().OptionsLiveSpellClick();
    ASSERT_TRUE(settings.Flags3 & interfaceclass::kFlags3LiveSpelling);
    const std::int32_t line1 = text.lineStart(1);
    EXPECT_FALSE(text.hasSpellingError(line1 + 1));   // "wurld" inside the tag
    EXPECT_FALSE(text.hasSpellingError(line1 + 15));  // "nbsp"
    EXPECT_TRUE(text.hasSpellingError(line1 + 21));   // "wurld" as text
    EXPECT_FALSE(text.hasSpellingError(text.lineStart(3) + 4));  // "helo" in the script
    // Scrolled into the script, the shown lines still start inside it.
    EditView& view = *form().ui->LMDEdit1;
    view.resize(400, 200);
    setTopLine(&view, 30);
    form().refreshLiveSpelling();
    const std::int32_t last = text.lineCount() - 2;
    ASSERT_LE(view.visibleDocumentLines().first, 40);
    EXPECT_FALSE(text.hasSpellingError(text.lineStart(35) + 4));   // "helo"
    EXPECT_FALSE(text.hasSpellingError(text.lineStart(35) + 11));  // "documentz"
    setTopLine(&view, last - 2);
    form().refreshLiveSpelling();
    EXPECT_FALSE(text.hasSpellingError(text.lineStart(last - 1) + 8));  // "colr" in the style
    EXPECT_TRUE(text.hasSpellingError(text.lineStart(last) + 16));      // "wurld" after the style
    EXPECT_FALSE(text.hasSpellingError(text.lineStart(last) + 9));      // "colour"
}

TEST_F(SpellWindowTest, SpellingOptionsKeepLiveSpellingAndTheFlagEqual) {
    interfaceclass& settings = *prg->interfaceSettings;
    settings.Flags3 |= interfaceclass::kFlags3LiveSpelling;
    // The set-up dialog turns live spelling off.
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("liveSpellingBox"))->setChecked(false);
    };
    script.reply(reply);
    form().OptionsSpellCheckerClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_FALSE(settings.Flags3 & interfaceclass::kFlags3LiveSpelling);
    EXPECT_FALSE(form().ui->OptionsLiveSpell->isChecked());

    // While a spell check holds the checker the engine answers at once that it is busy: the window says so and
    // opens no dialog (an unscripted one fails the test).
    const ValueGuard busy(engineEntryPoints().ZOLSpellCheckW,
                          +[](std::int32_t) -> std::int32_t { return ZOLENGINE_SPELLING_BUSY; });
    TZOLQEFormTestAccess::resetStatusGate();
    form().OptionsSpellCheckerClick();
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(), QString::fromStdU16String(TZOLQEFormTestAccess::kSpellCheckerBusyText));
}
