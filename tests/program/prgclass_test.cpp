// prgclass_test.cpp - tests of the program object and its run-time state: building and freeing the members,
// the temporary folder and its warning, the state without the application layer, the end-tag list and the
// command queue.
#include "program/prgclass.h"

#include "batch/tbatchwizardform.h"
#include "document/fileinfoextraclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/folders.h"
#include "platform/net/httpclient.h"
#include "mainwindow/tzolqeform.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/messagebox.h"
#include "program/accesscontrolw_editor.h"
#include "program/applicationhooks.h"
#include "program/batchwindowservices.h"
#include "program/batchwizclass.h"
#include "program/etcclass.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"

#include <QObject>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::u16string entryText(const StringArrayStoreW& list, std::uint32_t i) {
    const StrStoreW* s = list.getString(i);
    return s ? s->toU16String() : u"<none>";
}

/// The program fixture with a temporary folder named with a trailing "/", which the program must cope with.
class PrgClassTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        tmp_.reset();
        tmp_.emplace("TMPDIR", (folder_ + "/tmp/").c_str());
    }
    /// Makes the program object, whose temporary folder cannot be used: the one warning it shows, answered.
    ModalDialogRecord makeProgramWarningOfTheTemporaryFolder() {
        ModalReplyScript script;
        script.reply(kIdOk);
        program_ = std::make_unique<prgclass>(prg);
        EXPECT_EQ(script.shown().size(), 1u);
        if (script.shown().empty()) return {};
        EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Temporary Folder Cannot Be Used");
        return script.shown()[0];
    }
};

}  // namespace

TEST_F(PrgClassTest, BuildsEveryMemberAndFreesThemWithoutAMainWindow) {
    ASSERT_EQ(prg, nullptr);
    program_ = std::make_unique<prgclass>(prg);
    ASSERT_EQ(prg, program_.get());
    EXPECT_NE(prg->interfaceSettings, nullptr);
    EXPECT_NE(prg->editorConfig, nullptr);
    EXPECT_NE(prg->toolSettings, nullptr);
    EXPECT_NE(prg->batchSettings, nullptr);
    ASSERT_NE(prg->updateCheck, nullptr);
    EXPECT_EQ(prg->updateCheck->configVersion.toU16String(), u"NA");
    ASSERT_NE(prg->globalConfig.registry, nullptr);

    volatileclass& s = state();
    EXPECT_EQ(s.runFlags.load(), volatileclass::kRunBuildingMainWindow);
    EXPECT_EQ(s.configurationHandle, -1);
    EXPECT_EQ(s.fullScreenState, -1);
    EXPECT_EQ(s.engineLibrary, nullptr);
    EXPECT_EQ(s.primaryLibraryName.toU16String(), u"zolvaneV160.so");
    EXPECT_EQ(s.fallbackLibraryName.toU16String(), u"zolvane.so");
    EXPECT_EQ(s.batchHandOver->owns, 0);
    EXPECT_EQ(s.batchTargets, nullptr);
    EXPECT_EQ(s.lineFlashes, nullptr);
    EXPECT_EQ(prg->toolSettings->DefaultDragAndDropTool, 1);
    EXPECT_EQ(prg->toolSettings->Flags40, 0x3FFF0001u);

    program_.reset();
    EXPECT_EQ(prg, nullptr);
}

// A web request still waiting for its document tab when the run ends is freed with the run-time state; the
// leak checker would report it otherwise, and its HTTP client tells when it goes.
TEST_F(PrgClassTest, AWebRequestStillPendingAtExitIsFreed) {
    program_ = std::make_unique<prgclass>(prg);
    auto request = std::make_unique<fileinfoextraclass>();
    request->url.setString(u"https://example.org/page.html");
    request->client = std::make_unique<HttpClient>();
    bool clientFreed = false;
    QObject::connect(request->client.get(), &QObject::destroyed, [&] { clientFreed = true; });
    state().pendingWebRequest = std::move(request);
    program_.reset();
    EXPECT_TRUE(clientFreed);
}

TEST_F(PrgClassTest, TemporaryFolderIsPrivateAndTheBrowserSourceLivesInIt) {
    program_ = std::make_unique<prgclass>(prg);
    const std::u16string temp = state().tempFolder.toU16String();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.find(utf8ToUtf16(folder_ + "/tmp/zolvane-")), 0u);
    EXPECT_NE(temp.back(), u'/');
    // One name per process: another instance of the user has its own source, which this one's exit leaves.
    EXPECT_EQ(state().browserSourcePath.toU16String(),
              temp + u"/~zol_WBSource-" + utf8ToUtf16(std::to_string(::getpid())));
}

TEST_F(PrgClassTest, TheTemporaryFolderWarningFitsEveryReasonTheFolderCannotBeUsed) {
    const std::string folder = folder_ + "/tmp/zolvane-" + std::to_string(::getuid());
    const struct {
        const char* what;
        std::function<void()> make;
        const char16_t* reason;
    } cases[] = {
        {"open to others",
         [&] {
             std::filesystem::create_directories(folder);
             std::filesystem::permissions(folder, std::filesystem::perms(0755));
         },
         u"is open to other users"},
        {"a link",
         [&] {
             std::filesystem::create_directories(folder_ + "/elsewhere");
             std::filesystem::create_directory_symlink(folder_ + "/elsewhere", folder);
         },
         u"is not a folder: a link or a file stands at its name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        c.make();
        const ModalDialogRecord shown = makeProgramWarningOfTheTemporaryFolder();
        EXPECT_EQ(shown.instruction, u"The temporary folder \"" + utf8ToUtf16(folder) + u"\" cannot be used.");
        EXPECT_NE(shown.text.find(c.reason), std::u16string::npos);
        program_.reset();
        std::filesystem::remove_all(folder);
    }
}

TEST_F(PrgClassTest, MissingTemporaryFolderIsReportedOnceAndLeavesNoBrowserSourcePath) {
    tmp_.reset();
    tmp_.emplace("TMPDIR", "/proc/no-such-folder");
    const ModalDialogRecord shown = makeProgramWarningOfTheTemporaryFolder();
    EXPECT_EQ(shown.instruction.rfind(u"The temporary folder \"/proc/no-such-folder/zolvane-", 0), 0u);
    EXPECT_TRUE(shown.instruction.ends_with(u"\" cannot be used."));
    // The text says why first, in the same sentence as everything else that needs the folder.
    std::u16string problem;
    EXPECT_EQ(privateTempFolder(problem), u"");
    ASSERT_FALSE(problem.empty());
    EXPECT_EQ(shown.text, problem + u"\n\nThis may cause miscellaneous problems and should be fixed.");
    EXPECT_EQ(shown.icon, 0x10);
    EXPECT_TRUE(state().tempFolder.isEmpty());
    EXPECT_TRUE(state().browserSourcePath.isEmpty());
}

// Without the application layer the state has only what program/ makes itself; freeing it needs none of the
// higher folders' lists.
TEST_F(PrgClassTest, WithoutTheApplicationLayerTheStateHasNoListsOfTheHigherFolders) {
    setApplicationHooks(nullptr);
    program_ = std::make_unique<prgclass>(prg);
    volatileclass& s = state();
    EXPECT_EQ(s.documents, nullptr);
    EXPECT_EQ(s.tabStrips, nullptr);
    EXPECT_EQ(s.inserters, nullptr);
    EXPECT_EQ(s.fileTypes, nullptr);
    EXPECT_EQ(s.batchHandOver, nullptr);
    EXPECT_EQ(s.retiredWindows, nullptr);
    EXPECT_NE(s.endTagNames, nullptr);
    EXPECT_FALSE(s.tempFolder.isEmpty());
    s.freeClosedWindows();
    s.deleteAllDocuments();
    s.addCommand(u"page.html", 0);
    EXPECT_EQ(s.commandQueue.count(), 1u);
    program_.reset();
    EXPECT_EQ(prg, nullptr);
}

TEST(EndTagCompletion, ListsTheNamesAndFindsThemIgnoringCase) {
    PointerArrayManagerT<etcclass> list;
    list.push(new etcclass(u"stale"));
    loadEndTagCompletionElements(list);
    ASSERT_EQ(list.inarray, 111u);
    EXPECT_EQ(list[0]->name.toU16String(), u"a");
    EXPECT_EQ(list[110]->name.toU16String(), u"xmp");
    const etcclass* div = findEndTagCompletionElement(list, u"DIV");
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->name.toU16String(), u"div");
    EXPECT_EQ(findEndTagCompletionElement(list, u"di"), nullptr);       // only the start of "dir" and "div"
    EXPECT_EQ(findEndTagCompletionElement(list, u"stale"), nullptr);    // the list was emptied first
    EXPECT_EQ(findEndTagCompletionElement(list, nullptr), nullptr);
}

TEST_F(PrgClassTest, CommandsGoToTheFrontOrEndAndOnceKeepsOneAtTheEnd) {
    program_ = std::make_unique<prgclass>(prg);
    volatileclass& s = state();
    s.addCommand(u"-ShowStartupTips", volatileclass::kCommandOnce);
    s.addCommand(u"-CheckForFileTimeChange", volatileclass::kCommandOnce);
    s.addCommand(u"-checkforfiletimechange", volatileclass::kCommandOnce);
    s.addCommand(u"page.html", volatileclass::kCommandFront);
    s.addCommand(nullptr, 0);
    ASSERT_EQ(s.commandQueue.count(), 3u);
    EXPECT_EQ(entryText(s.commandQueue, 0), u"page.html");
    EXPECT_EQ(entryText(s.commandQueue, 1), u"-ShowStartupTips");
    EXPECT_EQ(entryText(s.commandQueue, 2), u"-checkforfiletimechange");
}

TEST_F(PrgClassTest, RequestQuitReplacesTheQueueAndShowsTheQuitStatus) {
    program_ = std::make_unique<prgclass>(prg);
    state().primaryLibraryName.setString(u"" ZOL_TEST_ENGINE_LIBRARY);  // the window loads the engine
    TZOLQEForm form;
    state().addCommand(u"a.html", 0);
    state().requestQuit();
    ASSERT_EQ(state().commandQueue.count(), 1u);
    EXPECT_EQ(entryText(state().commandQueue, 0), u"-Quit");
    EXPECT_TRUE(state().runFlags.load() & volatileclass::kRunQueueOnceThenQuit);
    EXPECT_EQ(form.ui->StatusTextStatusBarLabel->text(), QStringLiteral("Quit signal received."));
}

TEST_F(PrgClassTest, WhileTheWizardIsBusyCommandsWaitInItsQueue) {
    program_ = std::make_unique<prgclass>(prg);
    EXPECT_FALSE(batchWizardIsBusy());
    TBatchWizardForm wizard;
    EXPECT_NE(state().batchTargets, nullptr);  // made by the wizard
    EXPECT_FALSE(batchWizardIsBusy());
    state().addCommand(u"first.html", 0);

    wizard.state |= TBatchWizardForm::kStateBusy;
    EXPECT_TRUE(batchWizardIsBusy());
    // The job's thread opens its documents at the end of a run while the main thread queues too.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) state().addCommand(u"done.html", 0);
    });
    for (int i = 0; i < 50; ++i) state().addCommand(u"-CheckForFileTimeChange", volatileclass::kCommandOnce);
    worker.join();

    EXPECT_EQ(state().commandQueue.count(), 0u);
    std::lock_guard<std::mutex> lock(wizard.commandQueueLock);
    EXPECT_EQ(wizard.commandQueue.count(), 52u);
    EXPECT_EQ(entryText(wizard.commandQueue, 0), u"first.html");
    wizard.state &= ~TBatchWizardForm::kStateBusy;
}

TEST_F(PrgClassTest, TheWizardsOwnQueueKeepsItBusy) {
    program_ = std::make_unique<prgclass>(prg);
    TBatchWizardForm wizard;
    wizard.commandQueue.addStringEx2(u"x.html", nullptr, StringArrayStoreW::kAppend);
    EXPECT_TRUE(batchWizardIsBusy());
    wizard.commandQueue.clear();
    EXPECT_FALSE(batchWizardIsBusy());
}
