// tzolqeform_reload_test.cpp - Reload, Reload All and the changed-on-disk check of the main window: the answers of
// the check, gone, replaced and odd files, the walk over every document, and the activation that queues the check.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/char16.h"
#include "document/fileinfoextraclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ReloadTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
    }
    /// Sets the file's last-write time to seconds since 1970 (nanoseconds too).
    static void setTime(const std::string& path, long seconds, long nanoseconds = 0) {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    /// Opens name with text, its time at one second past a fixed base.
    fileinfoclass* opened(const std::string& name, const std::string& text) {
        const std::string path = file(name, text);
        setTime(path, 1'700'000'000);
        fileinfoclass* d = nullptr;
        EXPECT_EQ(open(path, 0, &d), 0);
        return d;
    }
    /// Rewrites the document's file with text at a later time.
    void changeOnDisk(fileinfoclass* d, const std::string& text) {
        const std::string path = utf16ToUtf8(d->path.view());
        std::ofstream(path) << text;
        setTime(path, 1'700'000'100);
    }
    std::u16string text(const fileinfoclass* d) { return d->editDocument->text(); }
    void setAction(std::int32_t action) { prg->editorConfig->DocChangeAction = action; }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    static std::vector<std::u16string> captions(const ModalDialogRecord& record) {
        std::vector<std::u16string> out;
        for (const ModalButton& button : record.buttons) out.push_back(button.caption);
        return out;
    }
};

TEST_F(ReloadTest, CheckAnswersTable) {
    struct Case {
        const char* name;
        std::int32_t action;      // DocChangeAction
        std::uint32_t wordIn;
        std::uint32_t flags;
        int answer;               // -1: no question expected
        std::int32_t result;
        std::uint32_t wordOut;
        bool reloaded;
        bool timeAccepted;        // the same change is not reported again
    };
    const Case cases[] = {
        {"yes", 1, 0, 0, 100, 2, 0x8, true, true},
        {"no", 1, 0, 0, 101, 0, 0, false, true},
        {"cancel", 1, 0, 0x10, 2, 0, 0x4, false, false},
        {"reload without asking", 2, 0, 0, -1, 2, 0x8, true, true},
        {"keep without asking", 3, 0, 0, -1, 0, 0, false, true},
        {"unknown action keeps", 7, 0, 0, -1, 0, 0, false, true},
        {"word asks to reload", 3, 0x1, 0, -1, 2, 0x9, true, true},
        {"word asks to keep", 2, 0x2, 0, -1, 0, 0x2, false, true},
        {"detect only", 1, 0, 0x1, -1, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalReplyScript local;
        fileinfoclass* d = opened(std::string(c.name) + ".htm", "old");
        ASSERT_NE(d, nullptr);
        setAction(c.action);
        EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 0) << "unchanged";
        changeOnDisk(d, "new text");
        if (c.answer >= 0) local.reply(c.answer);
        std::uint32_t word = c.wordIn;
        EXPECT_EQ(form().checkFileTimeChange(c.flags, &word), c.result);
        EXPECT_EQ(word, c.wordOut);
        EXPECT_EQ(local.shown().size(), c.answer >= 0 ? 1u : 0u);
        EXPECT_EQ(text(d), c.reloaded ? u"new text" : u"old");
        EXPECT_EQ(d->checkFileChanged(0), c.timeAccepted ? 0 : 1);
    }
}

// "Yes" to the reload, then "Don't Reload" to losing the changes: the text stays and the same change on disk is
// not asked about again; a later change is.
TEST_F(ReloadTest, KeepingTheChangesEndsTheQuestionUntilTheFileChangesAgain) {
    fileinfoclass* d = opened("a.htm", "disk");
    modify(d);
    changeOnDisk(d, "changed on disk");
    script.reply(100);  // Reload? Yes
    script.reply(101);  // Lose changes and reload? Don't Reload
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 2);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].text, u"Lose changes and reload \"a.htm\"?");
    EXPECT_EQ(text(d), u"xdisk");
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 0);
    EXPECT_EQ(script.shown().size(), 2u);

    std::ofstream(utf16ToUtf8(d->path.view())) << "changed again";
    setTime(utf16ToUtf8(d->path.view()), 1'700'000'200);
    script.reply(101);  // Reload? No
    form().checkFileTimeChange(0, nullptr);
    EXPECT_EQ(script.shown().size(), 3u);
}

TEST_F(ReloadTest, QuestionOffersTheButtonsTheFlagsAsk) {
    fileinfoclass* d = opened("a.htm", "old");
    changeOnDisk(d, "new");
    script.reply(101);
    form().checkFileTimeChange(MainWindowServices::kFileTimeOfferReloadAll |
                                   MainWindowServices::kFileTimeOfferReloadAllNoPrompts,
                               nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& asked = script.shown()[0];
    EXPECT_EQ(asked.caption, u"Zolvane: Reload Document?");
    EXPECT_EQ(asked.instruction, u"Reload document?");
    EXPECT_EQ(asked.text, u"Document \"a.htm\" has changed on disk. Reload?");
    EXPECT_EQ(captions(asked), (std::vector<std::u16string>{u"&Yes", u"&No", u"Reload &All",
                                                            u"Reload All (No &Prompts)"}));

    // Looking at every document: Cancel instead of "Reload &All".
    prg->interfaceSettings->Flags5 |= 0x8000;
    changeOnDisk(d, "newer text");
    script.reply(101);
    form().checkFileTimeChange(0x64, nullptr);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(captions(script.shown()[1]),
              (std::vector<std::u16string>{u"&Yes", u"&No", u"Reload All (No &Prompts)", u"Cancel"}));
}

TEST_F(ReloadTest, GoneFileWarnsOnceAndLeavesTheTextModified) {
    fileinfoclass* d = opened("a.htm", "kept");
    std::filesystem::remove(utf16ToUtf8(d->path.view()));
    script.reply(1);
    // Detect-only callers get the warning too.
    EXPECT_EQ(form().checkFileTimeChange(TZOLQEFormTestAccess::kFileTimeDetectOnly, nullptr), 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Warning");
    EXPECT_EQ(script.shown()[0].instruction, u"Warning! Document gone.");
    EXPECT_EQ(script.shown()[0].text.rfind(u"Warning! Document \"a.htm\" appears to no longer exist.", 0), 0u);
    EXPECT_TRUE(d->isModified());
    EXPECT_EQ(text(d), u"kept");
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 0);
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(ReloadTest, OddReplacementsAndClockSteps) {
    // A folder in the file's place cannot tell: nothing asked, nothing lost.
    fileinfoclass* folder = opened("folder.htm", "text");
    const std::string folderPath = utf16ToUtf8(folder->path.view());
    std::filesystem::remove(folderPath);
    std::filesystem::create_directory(folderPath);
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 0);
    EXPECT_EQ(text(folder), u"text");

    // A pipe in the file's place is never opened (an open would block without a writer; here one is held so
    // that the old way of looking would have read it as a changed file).
    fileinfoclass* pipe = opened("pipe.htm", "text");
    const std::string pipePath = utf16ToUtf8(pipe->path.view());
    std::filesystem::remove(pipePath);
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
    const int held = ::open(pipePath.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    EXPECT_EQ(pipe->checkFileChanged(0), -1);
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 0);
    ::close(held);

    // A clock stepped back still differs; an atomic replacement with a new time is a change.
    setAction(2);
    fileinfoclass* back = opened("back.htm", "one");
    const std::string backPath = utf16ToUtf8(back->path.view());
    std::ofstream(backPath) << "two";
    setTime(backPath, 1'600'000'000);
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 2);
    EXPECT_EQ(text(back), u"two");
    const std::string fresh = file("fresh.tmp", "three");
    setTime(fresh, 1'700'000'000, 5);
    std::filesystem::rename(fresh, backPath);
    EXPECT_EQ(form().checkFileTimeChange(0, nullptr), 2);
    EXPECT_EQ(text(back), u"three");
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(ReloadTest, EveryDocumentWalkAsksInTheChangedTabAndComesBack) {
    prg->interfaceSettings->Flags5 |= 0x8000;
    fileinfoclass* a = opened("a.htm", "a");
    fileinfoclass* b = opened("b.htm", "b");
    fileinfoclass* c = opened("c.htm", "c");
    ASSERT_TRUE(a && b && c);
    form().selectTab(nullptr, c, nullptr, 0);
    changeOnDisk(a, "a2");
    changeOnDisk(b, "b2");
    std::vector<fileinfoclass*> currentWhenAsked;
    ModalReply yes;
    yes.result = 100;
    yes.fill = [&](QDialog&) { currentWhenAsked.push_back(form().getCurrentFileInfo()); };
    script.reply(yes);
    script.reply(yes);
    EXPECT_EQ(form().checkFileTimeChange(0x64, nullptr), 2);
    // a asked in its own tab, then b through Reload All's selection; the current tab is c again.
    EXPECT_EQ(currentWhenAsked, (std::vector<fileinfoclass*>{a, b}));
    EXPECT_EQ(text(a), u"a2");
    EXPECT_EQ(text(b), u"b2");
    EXPECT_EQ(form().getCurrentFileInfo(), c);
}

TEST_F(ReloadTest, GoneFileInTheWalkIsWarnedEvenWhenAnotherChanged) {
    prg->interfaceSettings->Flags5 |= 0x8000;
    fileinfoclass* a = opened("a.htm", "a");
    fileinfoclass* b = opened("b.htm", "b");
    std::filesystem::remove(utf16ToUtf8(a->path.view()));
    changeOnDisk(b, "b2");
    script.reply(1);
    EXPECT_EQ(form().checkFileTimeChange(0x64, nullptr), 0);
    ASSERT_GE(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction, u"Warning! Document gone.");
    // b's change is asked about at the next check.
    script.reply(100);
    EXPECT_EQ(form().checkFileTimeChange(0x64, nullptr), 2);
    EXPECT_EQ(text(b), u"b2");
}

TEST_F(ReloadTest, ReloadAllFromATabClickAsksForEveryChangedDocument) {
    fileinfoclass* a = opened("a.htm", "a");
    fileinfoclass* b = opened("b.htm", "b");
    fileinfoclass* c = opened("c.htm", "c");
    ASSERT_TRUE(a && b && c);
    form().selectTab(nullptr, a, nullptr, 0);
    for (fileinfoclass* d : {a, b, c}) changeOnDisk(d, "new");
    script.reply(102);  // "Reload &All" at b
    script.reply(100);  // a
    script.reply(100);  // c
    tabs(1).selectTab(1);  // the user's click on b's tab
    EXPECT_EQ(script.shown().size(), 3u);
    for (fileinfoclass* d : {a, b, c}) EXPECT_EQ(text(d), u"new");
    // The two asked here and b, which the tab's own question reloaded.
    EXPECT_EQ(status(), QStringLiteral("3 documents reloaded."));
    EXPECT_EQ(form().getCurrentFileInfo(), b);
}

TEST_F(ReloadTest, ReloadAllStopsAtACancelAndCounts) {
    fileinfoclass* a = opened("a.htm", "a");
    fileinfoclass* b = opened("b.htm", "b");
    fileinfoclass* c = opened("c.htm", "c");
    ASSERT_EQ(open(), 0);  // a new document without a file is skipped
    modify(b);
    script.reply(2);  // Cancel at b's "lose changes" question
    form().FileReloadAllClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(captions(script.shown()[0]), (std::vector<std::u16string>{u"&Reload", u"Do&n't Reload", u"Cancel"}));
    EXPECT_EQ(status(), QStringLiteral("1 document reloaded. Operation canceled by user."));
    EXPECT_TRUE(b->isModified());
    (void)a;
    (void)c;

    script.reply(101);  // "Do&n't Reload" at b
    form().FileReloadAllClick();
    EXPECT_EQ(status(), QStringLiteral("2 documents reloaded."));
    EXPECT_TRUE(b->isModified());
}

TEST_F(ReloadTest, ReloadDocumentBranches) {
    fileinfoclass* untitled = nullptr;
    ASSERT_EQ(open({}, 0, &untitled), 0);
    script.reply(1);
    EXPECT_EQ(form().reloadDocument(untitled, 0), TZOLQEFormTestAccess::kReloadCannot);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Can't Reload");
    EXPECT_EQ(form().reloadDocument(nullptr, 0), TZOLQEFormTestAccess::kReloadNoDocument);

    // A modified document asks without Cancel from the check, and keeps its text when told not to reload.
    fileinfoclass* d = opened("a.htm", "disk");
    modify(d);
    script.reply(101);
    EXPECT_EQ(form().reloadDocument(d, 0), TZOLQEFormTestAccess::kReloadDeclined);
    const ModalDialogRecord& asked = script.shown().back();
    EXPECT_EQ(captions(asked), (std::vector<std::u16string>{u"&Reload", u"Do&n't Reload"}));
    EXPECT_EQ(asked.text, u"Lose changes and reload \"a.htm\"?");
    EXPECT_EQ(asked.footer, u"The changes will be lost if the document is reloaded.");
    EXPECT_EQ(text(d), u"xdisk");
    script.reply(100);
    EXPECT_EQ(form().reloadDocument(d, 0), TZOLQEFormTestAccess::kReloadDone);
    EXPECT_EQ(text(d), u"disk");
    EXPECT_TRUE(status().startsWith(QStringLiteral("Reloaded \"a.htm\""))) << status().toStdString();

    // A file gone since: the error names the likely cause and the text stays.
    std::filesystem::remove(utf16ToUtf8(d->path.view()));
    script.reply(1);  // the fetch's own failure message
    script.reply(1);  // the reload's error
    EXPECT_EQ(form().reloadDocument(d, 0), TZOLQEFormTestAccess::kReloadDone);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Error");
    EXPECT_EQ(script.shown().back().text,
              u"Error reloading \"a.htm\". The document may have been renamed, deleted, or moved.");
    EXPECT_EQ(text(d), u"disk");
}

TEST_F(ReloadTest, FailedWebReloadIsReportedAsSuch) {
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open({}, 0, &d), 0);
    d->editDocument->setText(u"page");
    d->editDocument->setSavePoint();
    auto request = std::make_unique<fileinfoextraclass>();
    // Nothing listens on port 1 of the loopback address: the fetch fails at once.
    request->url.setString(u"http://127.0.0.1:1/page.html");
    fileinfoextraclass* handed = request.release();
    d->setWebRequest(handed, 1);
    ASSERT_TRUE(d->canReload());
    script.reply(1);  // the fetch's own failure message
    script.reply(1);  // the reload's error
    EXPECT_EQ(form().reloadDocument(d, 0), TZOLQEFormTestAccess::kReloadDone);
    ASSERT_FALSE(script.shown().empty());
    const std::u16string& said = script.shown().back().text;
    ASSERT_GE(said.size(), 31u);
    EXPECT_EQ(said.substr(said.size() - 31), u" Could not reload from the web.") << utf16ToUtf8(said);
    EXPECT_FALSE(status().startsWith(QStringLiteral("Reloaded")));
    EXPECT_EQ(text(d), u"page");
}

TEST_F(ReloadTest, ShowingTheWindowMaximisesItByTheOptionAndPromptsOnTheMainPage) {
    form().show();
    prg->interfaceSettings->Flags40 |= 0x4000;
    form().FormShow();
    EXPECT_TRUE(form().windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);
    EXPECT_FALSE(form().ui->ResultsListView->isVisibleTo(form().ui->MessagesSheet));
    EXPECT_EQ(form().ui->MessagesPanel->parentWidget(), form().ui->MessagesSheet);
    EXPECT_TRUE(form().ui->MessagesPanel->isVisibleTo(form().ui->MessagesSheet));
    form().hide();
}

TEST_F(ReloadTest, ActivationQueuesOneCheck) {
    const std::size_t before = prg->runtimeState->commandQueue.count();
    form().FormActivate();
    form().FormActivate();
    EXPECT_EQ(prg->runtimeState->commandQueue.count(), before + 1);
}

}  // namespace
