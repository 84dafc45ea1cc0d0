// exitsequence_test.cpp - tests of the exit sequence: the refusals (a busy batch run, a running update download,
// the engine's veto, a cancelled save question), a quit that asks nothing, what a completed sequence stores, and the
// link-check wait's questions after 5 and 60 seconds and its end after 600, on a clock the test drives.
#include "app/exitsequence.h"

#include "batch/batchwiztargetclass.h"
#include "batch/tbatchwizardform.h"
#include "core/char16.h"
#include "document/browsercopy.h"
#include "editor/teditoroptionsform.h"
#include "editor/tkxtipform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/accesscontrolw_editor.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/fakebrowser.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

/// What the engine's stand-in entries report and record.
struct FakeEngine {
    std::int32_t threads = 0;           ///< link-check threads (16002)
    std::uint64_t threadsStopAt = 0;    ///< the fake time from which no thread runs (0: never)
    std::int32_t closeAnswer = 0;       ///< answer to configuration operation 256
    std::vector<std::uint32_t> flagsSet;  ///< masks set in flag word 26000, in order
    int closeQueries = 0;
    std::uint64_t now = 1000000;        ///< the test's clock, in milliseconds
};
FakeEngine fake;

std::int32_t fakeInteger3(std::int32_t id) {
    if (id != 16002) return -1;
    return fake.threadsStopAt != 0 && fake.now >= fake.threadsStopAt ? 0 : fake.threads;
}
std::int32_t fakeSetFlag2(std::int32_t id, std::uint32_t mask, std::int32_t on) {
    if (id == 26000 && on) fake.flagsSet.push_back(mask);
    return 0;
}
std::int32_t fakeConfiguration(std::intptr_t, std::int32_t, std::int32_t operation) {
    if (operation != 256) return -1;
    ++fake.closeQueries;
    return fake.closeAnswer;
}

/// A browser that tells when it is deleted.
class WatchedBrowser : public FakeBrowser {
public:
    explicit WatchedBrowser(std::function<void()> gone) : gone_(std::move(gone)) {}
    ~WatchedBrowser() override { gone_(); }
    WatchedBrowser(const WatchedBrowser&) = delete;
    WatchedBrowser& operator=(const WatchedBrowser&) = delete;

private:
    std::function<void()> gone_;
};

/// The main window on the test engine, with the engine's link checking, its close question and its flag word
/// answered by FakeEngine, and the sequence's clock on the test's time.
class ExitSequenceTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        fake = FakeEngine{};
        EngineEntryPoints& entries = engineEntryPoints();
        entries.ZOLGetInteger3EZ = fakeInteger3;
        entries.ZOLSetFlag2 = fakeSetFlag2;
        entries.ZOLHTMLConfiguration = fakeConfiguration;
        // A configuration of its own, so the sequence does not load the stored one (whose file tests lack).
        state().configurationHandle = entries.ZOLGetNewHandle(1);
        ASSERT_GE(state().configurationHandle, 0);
        exitSequenceClock() = {[] { return fake.now; }, [](int ms) { fake.now += static_cast<std::uint64_t>(ms); }};
    }
    void TearDown() override {
        wizard_.reset();
        exitSequenceClock() = {};
        DocumentWindowTest::TearDown();
    }
    void quit() { state().runFlags.fetch_or(volatileclass::kRunQuit); }
    TBatchWizardForm& busyWizard() {
        wizard_ = std::make_unique<TBatchWizardForm>();
        wizard_->state = TBatchWizardForm::kStateBusy;
        return *wizard_;
    }
    /// A reply that notes the fake time at which its dialog was shown.
    ModalReply timedReply(int result) {
        ModalReply reply;
        reply.result = result;
        reply.fill = [this](QDialog&) { askedAt.push_back(fake.now); };
        return reply;
    }
    /// A text value below the settings key; none when the key or the value is missing.
    std::optional<std::u16string> registryText(const char16_t* key, const char16_t* name) {
        KXRegistryExW registry(false);
        const std::u16string path = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey + u"\\" + key;
        if (!registry.keyExists(path.c_str())) return std::nullopt;
        registry.openKey(path.c_str(), /*canCreate=*/false);
        if (!registry.valueExists(name)) return std::nullopt;
        StrStoreW value(u"");
        registry.readString(name, value, 0);
        return value.toU16String();
    }
    /// An integer value below the settings key; -1 when missing.
    std::int32_t registryInteger(const char16_t* key, const char16_t* name) {
        KXRegistryExW registry(false);
        const std::u16string path = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey + u"\\" + key;
        std::int32_t value = -1;
        if (registry.keyExists(path.c_str()) && registry.openKey(path.c_str(), /*canCreate=*/false))
            registry.readInteger(name, value, 0);
        return value;
    }
    std::u16string statusText() { return fromQString(form().ui->StatusTextStatusBarLabel->text()); }

    std::unique_ptr<TBatchWizardForm> wizard_;
    std::vector<std::uint64_t> askedAt;
};

}  // namespace

TEST_F(ExitSequenceTest, LinkCheckWaitAsksAfterFiveAndSixtySecondsAndGivesUpAfterTenMinutes) {
    struct Case {
        std::vector<int> answers;      ///< to the force questions, in order
        std::uint64_t threadsStopAt;   ///< ms after the start; 0: the threads never stop
        std::vector<std::uint64_t> asked;  ///< ms after the start at which the questions came
        bool forced;
        std::uint64_t endsAt;          ///< ms after the start at which the wait ended
    };
    const Case cases[] = {
        {{kIdNo, kIdNo}, 0, {5500, 60500}, false, 600500},
        {{kIdYes}, 0, {5500}, true, 5500},
        {{kIdNo, kIdYes}, 0, {5500, 60500}, true, 60500},
        {{}, 3000, {}, false, 3000},
        {{kIdNo}, 20000, {5500}, false, 20000},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ModalReplyScript replies;
        askedAt.clear();
        fake.flagsSet.clear();
        fake.threads = 2;
        const std::uint64_t start = fake.now;
        fake.threadsStopAt = c.threadsStopAt ? start + c.threadsStopAt : 0;
        for (const int answer : c.answers) replies.reply(timedReply(answer));
        EXPECT_EQ(waitForLinkCheckThreads(), static_cast<int>(c.asked.size()));
        std::vector<std::uint64_t> asked;
        for (const std::uint64_t at : askedAt) asked.push_back(at - start);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(fake.now - start, c.endsAt);
        EXPECT_EQ(fake.flagsSet, c.forced ? std::vector<std::uint32_t>{64} : std::vector<std::uint32_t>{});
        for (const ModalDialogRecord& shown : replies.shown()) {
            EXPECT_EQ(shown.caption, u"Zolvane: Force Shutdown?");
            EXPECT_EQ(shown.instruction, u"Do you want to force a shutdown?");
            EXPECT_EQ(shown.footer,
                      u"In most cases, it should be OK to force a shutdown while link checker threads are still active.");
        }
    }
    // No thread running: no wait, no status text.
    fake.threads = 0;
    const std::uint64_t before = fake.now;
    EXPECT_EQ(waitForLinkCheckThreads(), 0);
    EXPECT_EQ(fake.now, before);
}

TEST_F(ExitSequenceTest, ABusyBatchRunKeepsTheProgramOpenAndAQuitWaitsForIt) {
    TBatchWizardForm& wizard = busyWizard();
    script.reply(kIdOk);
    EXPECT_FALSE(runExitSequence());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Ruzoz Adurod is Processing.");
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(state().closing, 0);
    EXPECT_TRUE(fake.flagsSet.empty());  // link checking goes on

    quit();
    EXPECT_FALSE(runExitSequence());
    EXPECT_EQ(script.shown().size(), 1u);  // no dialog for a quit
    EXPECT_EQ(statusText(), u"Quit signal received--waiting for Ruzoz Adurod to finish before exiting...");

    wizard.state = 0;  // the run ended: the next attempt closes
    EXPECT_TRUE(runExitSequence());
    EXPECT_EQ(state().closing, 1);
    EXPECT_EQ(BatchWizardForm, nullptr);  // stored and deleted
    wizard_.release();
}

TEST_F(ExitSequenceTest, CancellingASaveQuestionKeepsEveryDocumentAndAQuitAsksNothing) {
    const std::string path = file("a.htm", "a");
    open(path);
    modify(document(0));
    script.reply(kIdCancel);
    EXPECT_FALSE(runExitSequence());
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Save Changes?");
    EXPECT_EQ(documents().inarray, 1u);
    EXPECT_EQ(state().closing, 0);
    EXPECT_EQ(fake.closeQueries, 1);
    EXPECT_EQ(fake.flagsSet, std::vector<std::uint32_t>{1});  // link checking was told to stop all the same

    // A quit: no question, nothing saved, the engine not asked, every document deleted.
    quit();
    EXPECT_TRUE(runExitSequence());
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(fake.closeQueries, 1);
    EXPECT_EQ(contentOf(path), "a");
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_EQ(statusText(), u"Quit signal received--exiting--unsaved changes will be lost.");
    EXPECT_FALSE(form().isEnabled());
}

// Don't Save at the batch window's close answers for its list at every exit attempt, and the closed window is not
// brought back; a list changed after the close is asked about once more, over the main window.
TEST_F(ExitSequenceTest, DontSaveAtTheBatchWindowsCloseHoldsUntilTheListChanges) {
    constexpr int kDontSave = 101;
    constexpr const char16_t* kListQuestion = u"Zolvane: Save Ruzoz Adurod Target List?";
    wizard_ = std::make_unique<TBatchWizardForm>(&form());
    TBatchWizardForm& wizard = *wizard_;
    wizard.state |= TBatchWizardForm::kStateNoAutoAddTargets;
    addTargetToList(nullptr, TBatchWizardForm::targetList(), u"/site/a.htm", BatchWizTargetClass::kCreateFile);
    wizard.show();
    script.reply(kDontSave);
    EXPECT_TRUE(wizard.close());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, kListQuestion);

    // An exit that a document's question stops, then one after the list changed while the window was closed.
    open(file("a.htm", "a"));
    modify(document(0));
    script.reply(kIdCancel);
    EXPECT_FALSE(runExitSequence());
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Save Changes?");
    EXPECT_FALSE(wizard.isVisible());

    addTargetToList(nullptr, TBatchWizardForm::targetList(), u"/site/b.htm", BatchWizTargetClass::kCreateFile);
    ModalReply overMainWindow;
    overMainWindow.result = kDontSave;
    overMainWindow.fill = [this, &wizard](QDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &form());
        EXPECT_FALSE(wizard.isVisible());
    };
    script.reply(std::move(overMainWindow));
    script.reply(kDontSave);  // the document
    EXPECT_TRUE(runExitSequence());
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[2].caption, kListQuestion);
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Save Changes?");
    EXPECT_EQ(BatchWizardForm, nullptr);  // stored and deleted
    wizard_.release();
}

TEST_F(ExitSequenceTest, TheEngineCanKeepTheProgramOpen) {
    fake.closeAnswer = 1;
    EXPECT_FALSE(runExitSequence());
    EXPECT_EQ(fake.closeQueries, 1);
    EXPECT_EQ(state().closing, 0);
    EXPECT_TRUE(form().isEnabled());
    fake.closeAnswer = 0;
    EXPECT_TRUE(runExitSequence());
}

TEST_F(ExitSequenceTest, ARunningUpdateDownloadIsCancelledOnlyWhenTheUserAgrees) {
    const std::string partial = utf16ToUtf8(state().tempFolder.view()) + "/setup-partial.bin";
    std::ofstream(partial) << "part";
    auto& pending = prg->updateCheck->pendingUpdate;
    pending = std::make_unique<AccessControlW_Editor::AutoUpdateClass>();
    pending->localFile.setString(u16(partial).c_str());
    pending->flags = 1;
    QPointer<QObject> client = new QObject;
    pending->client = client;

    script.reply(kIdNo);
    EXPECT_FALSE(runExitSequence());
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Exit?");
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_TRUE(client);

    script.reply(kIdYes);
    EXPECT_TRUE(runExitSequence());
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_FALSE(client);
    EXPECT_EQ(prg->updateCheck->pendingUpdate, nullptr);
}

TEST_F(ExitSequenceTest, ACompletedSequenceStoresTheListsAndSettings) {
    prg->interfaceSettings->recentFiles.addStringEx2(StrStoreW(u"/site/recent.htm"), nullptr, 0);
    prg->interfaceSettings->Flags40 |= 0x4000;  // maximised at the last exit; not now
    form().resize(640, 480);
    form().show();
    new TEditorOptionsForm(&form());
    prg->interfaceSettings->EditorOptionsFormPosition.setString(u"");
    fake.threads = 1;
    fake.threadsStopAt = fake.now + 1200;  // the link check stops while the sequence waits
    EXPECT_TRUE(runExitSequence());
    EXPECT_EQ(EditorOptionsForm, nullptr);  // deleted, its placement stored first
    EXPECT_FALSE(prg->interfaceSettings->EditorOptionsFormPosition.isEmpty());
    EXPECT_EQ(fake.flagsSet, std::vector<std::uint32_t>{1});
    EXPECT_EQ(state().closing, 1);
    EXPECT_EQ(form().windowTitle(), "Zolvane - Exiting...");
    EXPECT_FALSE(form().isEnabled());
    EXPECT_EQ(registryText(u"Editor\\Reopen", u"String0"), u"/site/recent.htm");
    EXPECT_EQ(prg->interfaceSettings->Flags40 & 0x4000, 0u);
    EXPECT_EQ(prg->interfaceSettings->MainFormWidth, 640);
    EXPECT_EQ(prg->interfaceSettings->MainFormHeight, 480);
    EXPECT_EQ(registryInteger(u"Editor\\Interface", u"MainFormWidth"), 640);  // the settings were written
}

// What was typed into a scratch pad is on its disk before anything is torn down (the tips window, a cancelled update
// download, the options window, the browser, the batch window): a teardown that fails can lose none of it.
TEST_F(ExitSequenceTest, TheScratchPadsAreSavedBeforeAnythingIsTornDown) {
    prgconfigclass& config = *prg->editorConfig;
    config.Flags40 |= prgconfigclass::kFlags40ScratchPads;
    const std::string pad = folder_ + "/pad1.txt";
    config.ScratchPad1FileV160 = StrStoreW(u16(pad).c_str());
    config.ScratchPad2FileV160 = StrStoreW(u16(folder_ + "/pad2.txt").c_str());
    state().runFlags.fetch_or(volatileclass::kRunScratchPadsLoaded);
    form().LMDScratchPad1EditDoc->insertText(0, u"typed");

    std::vector<std::pair<std::string, std::string>> seen;   // each teardown, with the pad's file as it found it
    const auto watch = [&](QObject* object, const std::string& what) {
        QObject::connect(object, &QObject::destroyed,
                         [&seen, &pad, this, what] { seen.emplace_back(what, contentOf(pad)); });
    };
    startupTipsForm() = new TKXTipForm(nullptr);
    watch(startupTipsForm(), "tips window");
    auto& pending = prg->updateCheck->pendingUpdate;
    pending = std::make_unique<AccessControlW_Editor::AutoUpdateClass>();
    pending->localFile.setString(u16(folder_ + "/setup-partial.bin").c_str());
    pending->flags = 1;
    pending->client = new QObject;
    watch(pending->client, "update download");
    script.reply(kIdYes);   // cancel it
    watch(new TEditorOptionsForm(&form()), "options window");
    form().BrowserPane.WebBrowser =
        std::make_unique<WatchedBrowser>([&seen, &pad, this] { seen.emplace_back("browser", contentOf(pad)); });
    wizard_ = std::make_unique<TBatchWizardForm>();
    watch(wizard_.get(), "batch window");

    EXPECT_TRUE(runExitSequence());
    wizard_.release();   // deleted by the sequence
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"tips window", "typed"}, {"update download", "typed"}, {"options window", "typed"},
        {"browser", "typed"}, {"batch window", "typed"}};
    EXPECT_EQ(seen, expected);
}

// The browser's source copy and this run's preview folder go with the program; the temporary folder stays.
TEST_F(ExitSequenceTest, ACompletedSequenceRemovesTheProgramsTemporaryFiles) {
    const std::filesystem::path source(utf16ToUtf8(state().browserSourcePath.view()));
    ASSERT_FALSE(source.empty());
    std::ofstream(source) << "<p>source</p>";
    std::ofstream(source.string() + ".part") << "<p>cut short</p>";
    const std::filesystem::path previews(utf16ToUtf8(browserCopyFolder()));
    ASSERT_FALSE(previews.empty());
    std::ofstream(previews / "~zol_wb_page.html") << "<p>copy</p>";
    ASSERT_TRUE(std::filesystem::exists(source));
    EXPECT_TRUE(runExitSequence());
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_FALSE(std::filesystem::exists(source.string() + ".part"));
    EXPECT_FALSE(std::filesystem::exists(previews));
    EXPECT_TRUE(std::filesystem::is_directory(source.parent_path()));
}

TEST_F(ExitSequenceTest, WithoutAnEngineLibraryTheWindowClosesAtOnceAndNothingIsStored) {
    form_.reset();
    program_.reset();
    start();
    ASSERT_EQ(state().engineLibrary, nullptr);
    prg->interfaceSettings->recentFiles.addStringEx2(StrStoreW(u"/site/recent.htm"), nullptr, 0);
    EXPECT_TRUE(runExitSequence());
    EXPECT_EQ(state().closing, 0);
    EXPECT_FALSE(registryText(u"Editor\\Reopen", u"String0").has_value());
    EXPECT_TRUE(fake.flagsSet.empty());
}
