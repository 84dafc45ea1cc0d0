// tbatchwizardform_files_test.cpp - the batch window's list file commands (the save question, New, Save, the
// recent lists, opening, Reopen Last Report) and its option pages (the saved flag, reading and showing, the
// edit and browse buttons, "All", the panel layout).
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwiztargetclass.h"
#include "batch/targetlistfile.h"
#include "core/char16.h"
#include "document/fileinfoextraclass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using T = BatchWizTargetClass;

// Each test runs against a started program and its own window. The target list, the list options
// and the settings belong to the program, so a test changes them directly and then reads what the
// window made of them. Dialogs never wait for a person: a test queues the answers in script before
// the call that asks, and afterwards compares shown() and remaining() with what it expected.
class BatchListCommands : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        window = std::make_unique<TBatchWizardForm>();
        window->state |= TBatchWizardForm::kStateNoAutoAddTargets;
    }
    void TearDown() override {
        // The window goes first, while the program state it works on still exists; the list
        // options are dropped next and the program last.
        window.reset();
        setCurrentListOptions(nullptr);
        ProgramTest::TearDown();
    }
    BatchTargetList& list() { return *TBatchWizardForm::targetList(); }
    batchwizclass& settings() { return *prg->batchSettings; }
    std::u16string path(const char* name) const { return utf8ToUtf16(folder_ + "/" + name); }
    /// A saved list file with one file target and an exclusion string.
    std::u16string writeList(const char* name) {
        // A local list, so that writing the file leaves the window's own list as it was.
        BatchTargetList saved;
        addTargetToList(nullptr, &saved, u"/site/a.htm", T::kCreateFile);
        auto options = std::make_unique<batchwizclass2>();
        options->excludeStrings.setString(u"*/private/*");
        // A save takes the exclusion string from the current options, not from the list, so they
        // are installed just for the save. Afterwards there are no current options at all, and
        // what a test later sees in them came from opening the file.
        setCurrentListOptions(std::move(options));
        EXPECT_EQ(saveTargetListNodes(saved, StrStoreW(path(name).c_str())), 0);
        setCurrentListOptions(nullptr);
        return path(name);
    }
    // Accepts a file dialog with the given file selected. The cast is unchecked, so the reply must
    // be queued where the next dialog is a QFileDialog; the path is captured by value because fill
    // runs after this function has returned.
    static ModalReply choose(const std::u16string& file) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        reply.fill = [file](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(toQString(file)); };
        return reply;
    }
    /// Types one character into edit, as the user would.
    static void type(QLineEdit* edit) {
        // A key event makes QLineEdit emit textEdited, which setText does not; the tests use that
        // difference to tell a user's change from the program's. It is sent straight to the edit,
        // so the focus does not matter.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(edit, &press);
    }
    QLineEdit* edit(const char* name) { return window->optionEdit(name); }

    // Constructed with the fixture, so it is already there when SetUp makes the window, and it
    // outlives the window.
    ModalReplyScript script;
    std::unique_ptr<TBatchWizardForm> window;
};

// Result 1 means that the caller must stop, 0 that it may go on. The rows share one unsaved
// target, so the row that empties the list has to come last.
TEST_F(BatchListCommands, SaveQuestionAnswers) {
    EXPECT_EQ(window->QuerySaveTargetList(), 0);  // nothing unsaved: no question
    EXPECT_TRUE(script.shown().empty());
    addTargetToList(nullptr, &list(), u"/site/a.htm", T::kCreateFile);
    struct Answer {
        std::vector<int> replies;  ///< the question, then the file dialog when there is one
        int result;
        bool listKept;             ///< the list and its changes stay after New List
    };
    // Don't Save answers New List's question too: the list has not changed since.
    const Answer answers[] = {{{2}, 1, true}, {{100, 0}, 1, true}, {{101}, 0, false}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.replies.front());
        for (int reply : a.replies) script.reply(reply);
        // Marks where this row's dialogs begin in shown(), which keeps growing over the rows.
        const std::size_t before = script.shown().size();
        EXPECT_EQ(window->QuerySaveTargetList(), a.result);
        EXPECT_EQ(script.shown()[before].caption, u"Zolvane: Save Ruzoz Adurod Target List?");
        EXPECT_EQ(script.shown()[before].footer, u"Changes will be lost if not saved.");
        // After a result of 1 the question is still open, so New List asks it again and needs the
        // same answers once more. After Don't Save it asks nothing, and a second set of replies
        // would be left over.
        if (a.result != 0)
            for (int reply : a.replies) script.reply(reply);
        window->FileNewClick();
        EXPECT_EQ(list().inarray, a.listKept ? 1u : 0u);
        EXPECT_EQ(list().clean, a.listKept ? 0 : 1);
    }
    // All seven replies were used: two for the first row, four for the second and one for the
    // third.
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_TRUE(settings().currentListFile.isEmpty());
    // New List leaves an options object in place, with empty texts, rather than none.
    ASSERT_NE(currentListOptions(), nullptr);
    EXPECT_TRUE(currentListOptions()->excludeStrings.isEmpty());
}

// Don't Save answers for the list as it is, still unsaved: the question comes back only after the next change.
TEST_F(BatchListCommands, DontSaveHoldsUntilTheListChangesAgain) {
    window->show();
    addTargetToList(nullptr, &list(), u"/site/a.htm", T::kCreateFile);
    script.reply(101);
    EXPECT_EQ(window->QuerySaveTargetList(), 0);
    // One reply is queued for two calls; the single dialog counted below shows that the second
    // call did not ask.
    EXPECT_EQ(window->QuerySaveTargetList(), 0);
    EXPECT_EQ(script.shown().size(), 1u);
    window->UpdateControls();
    EXPECT_TRUE(window->command("FileSave")->isEnabled()) << "the changes are still unsaved";

    addTargetToList(nullptr, &list(), u"/site/b.htm", T::kCreateFile);
    // The second target renews the question, and cancelling it gives 1 again.
    script.reply(kIdCancel);
    EXPECT_EQ(window->QuerySaveTargetList(), 1);
    EXPECT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(BatchListCommands, SaveKeepsOneRecentEntryAndCredentialsPrivate) {
    const std::u16string file = path("list.lst");
    // Two entries that differ from the saved file's path only in letter case. Saving must fold
    // them into its own entry, so the count goes from 2 to 1 and the spelling chosen in the dialog
    // stays.
    settings().recentLists.addStringEx2(path("LIST.LST").c_str(), nullptr, 0);
    settings().recentLists.addStringEx2(path("List.lst").c_str(), nullptr, 0);
    T* url = nullptr;
    addTargetToList(nullptr, &list(), u"https://example.org/", T::kCreateUrl, &url);
    url->setString(u"ann", T::kStringUserName);
    url->setString(u"secret", T::kStringPassword);
    url->setValue(nullptr, 1, T::kValueCredentialsFlag);
    ::umask(022);
    script.reply(choose(file));
    EXPECT_EQ(window->FileSaveAsClick(), 0);
    EXPECT_EQ(settings().recentLists.count(), 1u);
    EXPECT_EQ(settings().recentLists.getString(0)->view(), file);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Target list saved.");
    EXPECT_TRUE(window->windowTitle().endsWith(toQString(file)));
    struct stat info {};
    ASSERT_EQ(::stat(utf16ToUtf8(file).c_str(), &info), 0);
    // With the umask of 022 set above, an ordinary new file would get 0666 & ~022 = 0644. Reading
    // 0600 therefore shows that the save itself narrows the mode of a file with credentials.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Save List writes the named file again without asking.
    list()[0]->setValue(&list(), static_cast<std::int32_t>(list()[0]->flags.load() ^ T::kProcess), T::kValueFlags);
    // The flag flipped above is the change to save. The dialog count stays at the one from Save As
    // because the list now has a name.
    EXPECT_EQ(window->FileSaveClick(), 0);
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(list().clean, 1);
}

TEST_F(BatchListCommands, RecentListsMenu) {
    window->UpdateReopenMenu();
    // The pointer is kept for the whole test, so the updates must refill this menu and not replace
    // it.
    QMenu* menu = window->command("FileRecentLists")->menu();
    EXPECT_TRUE(menu->actions().isEmpty());
    for (int i = 0; i < 20; ++i) {
        const std::string name = "list" + std::to_string(i) + ".lst";
        settings().recentLists.addStringEx2(path(name.c_str()).c_str(), nullptr, 0);
    }
    EXPECT_TRUE(window->UpdateReopenMenu());
    // Of the 20 lists added 15 are shown, at 0 to 14, followed by the separator at 15 and the
    // clear command at 16. The list added last comes first.
    ASSERT_EQ(menu->actions().size(), 15 + 2);
    EXPECT_TRUE(menu->actions()[15]->isSeparator());
    EXPECT_EQ(menu->actions()[16]->text(), QStringLiteral("Clear Recent List"));
    EXPECT_EQ(menu->actions()[0]->statusTip(), QStringLiteral("Open \"") + toQString(path("list19.lst")) + "\".");
    // The command empties the very menu it sits in, separator and itself included, without another
    // UpdateReopenMenu.
    menu->actions()[16]->trigger();
    EXPECT_EQ(settings().recentLists.count(), 0u);
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"List cleared.");
}

TEST_F(BatchListCommands, OpeningLoadsShowsAndFailsCleanly) {
    const std::u16string file = writeList("one.lst");
    EXPECT_EQ(window->OpenTargetListFile(nullptr, file.c_str(), TBatchWizardForm::kOpenGivenFile),
              TBatchWizardForm::kOpenDone);
    EXPECT_EQ(list().inarray, 1u);
    EXPECT_EQ(settings().currentListFile.view(), file);
    EXPECT_EQ(settings().recentLists.getString(0)->view(), file);
    // The pages show the loaded options without marking the list modified.
    EXPECT_EQ(edit("ExcludeStringsEdit")->text(), QStringLiteral("*/private/*"));
    EXPECT_EQ(list().clean, 1);
    EXPECT_TRUE(window->windowTitle().endsWith(toQString(file)));

    // The recent entry's file vanished: an empty unnamed list, -1, the entry stays.
    std::remove(utf16ToUtf8(file).c_str());
    script.reply(1);
    // The click returns no code, so the failure is read from the list, the name and the caption;
    // the direct call below gets the code for the same missing file.
    window->RecentListClick(0);
    EXPECT_EQ(list().inarray, 0u);
    EXPECT_TRUE(settings().currentListFile.isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zolvane Ruzoz Adurod"));
    EXPECT_EQ(settings().recentLists.getString(0)->view(), file);
    script.reply(1);
    EXPECT_EQ(window->OpenTargetListFile(nullptr, file.c_str(), TBatchWizardForm::kOpenGivenFile),
              TBatchWizardForm::kOpenFailed);
    window->RecentListClick(7);  // no such entry: nothing happens
    // An empty path is turned away without a message: no reply is queued for it or for the click
    // before.
    EXPECT_EQ(window->OpenTargetListFile(nullptr, u"", TBatchWizardForm::kOpenGivenFile),
              TBatchWizardForm::kOpenNothing);

    // The list of the last exit is reopened once a run.
    settings().lastOpenListFile.setString(writeList("last.lst").c_str());
    // No path is given here; the name comes from lastOpenListFile.
    EXPECT_EQ(window->OpenTargetListFile(nullptr, nullptr, TBatchWizardForm::kOpenLastList),
              TBatchWizardForm::kOpenDone);
    EXPECT_EQ(settings().currentListFile.view(), path("last.lst"));
    EXPECT_EQ(window->OpenTargetListFile(nullptr, nullptr, TBatchWizardForm::kOpenLastList),
              TBatchWizardForm::kOpenReopenedBefore);
    // The bit is set by hand with no job behind it, and is cleared again below so that the window
    // is not torn down as busy. The file is already deleted, so getting kOpenJobRuns rather than
    // kOpenFailed shows that the busy check comes before the file is touched.
    window->state |= TBatchWizardForm::kStateBusy;
    EXPECT_EQ(window->OpenTargetListFile(nullptr, file.c_str(), TBatchWizardForm::kOpenGivenFile),
              TBatchWizardForm::kOpenJobRuns);
    window->state &= ~TBatchWizardForm::kStateBusy;
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(BatchListCommands, ReopenLastReportFallsBackToTheDefaultReport) {
    std::vector<std::u16string> opened;
    // The hook stands in for opening the report and holds a reference to a local, so it must not
    // be called once the test body has ended.
    window->openReportFile = [&opened](const std::u16string& file) {
        opened.push_back(file);
        return true;
    };
    const std::u16string report = path("report.htm");
    std::ofstream(utf16ToUtf8(report)) << "<p>report</p>";
    settings().defaultReportFile.setString(report.c_str());
    // The last report names a file that was never written, which is what sends the command to the
    // default report.
    settings().lastReportFile.setString(path("deleted.htm").c_str());
    window->FileReopenLastReportClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], report);

    settings().defaultReportFile.setString(path("none.htm").c_str());
    script.reply(1);
    window->FileReopenLastReportClick();
    // The hook is not called for a missing file; the user gets the message instead.
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Report File Does Not Exist");
    EXPECT_EQ(script.shown()[0].text, u"Can't open the report file \"" + path("none.htm") + u"\".");
    // Even the failed attempt leaves the default's path as the last report, with the bit for its
    // existence off.
    EXPECT_EQ(settings().lastReportFile.view(), path("none.htm"));
    EXPECT_EQ(settings().stateFlags & batchwizclass::kStateLastReportExists, 0u);
}

TEST_F(BatchListCommands, OptionPagesAndTheSavedFlag) {
    ASSERT_NE(currentListOptions(), nullptr);
    // The flag is set by hand before each step, so that a 0 afterwards can only come from that
    // step.
    list().clean = 1;
    // Text set by the program does not count; typing does.
    edit("ExcludeStringsEdit")->setText(QStringLiteral("*.bak"));
    EXPECT_EQ(list().clean, 1);
    type(edit("ExcludeStringsEdit"));
    EXPECT_EQ(list().clean, 0);

    // Reading pages that match the options leaves the flag; a changed string clears it.
    list().clean = 1;
    // Without the read flag the options are put on the pages, which makes the two agree; the read
    // that follows goes the other way and finds no difference.
    window->UpdateTargetListOptions(0);
    window->UpdateTargetListOptions(TBatchWizardForm::kListOptionsRead);
    EXPECT_EQ(list().clean, 1);
    // Setting these texts leaves the flag alone, so the 0 below comes from the read, which
    // compares the pages with the options.
    edit("ExcludeLinkStringsEdit")->setText(QStringLiteral("*/logout"));
    edit("FunctionsFilenameEdit")->setText(QStringLiteral("/cfg/a.cfg"));
    window->UpdateTargetListOptions(TBatchWizardForm::kListOptionsRead);
    EXPECT_EQ(list().clean, 0);
    EXPECT_EQ(currentListOptions()->excludeLinkStrings.view(), u"*/logout");
    EXPECT_EQ(currentListOptions()->functionsFiles.view(), u"/cfg/a.cfg");

    // "All": Yes on a field that already reads "*" changes nothing.
    struct AllCase {
        const char* before;
        int answer;
        bool modified;
        const char* after;
    };
    const AllCase cases[] = {{"*", 6, false, "*"}, {"www.", 7, false, "www."}, {"www.", 6, true, "*"}};
    for (const AllCase& c : cases) {
        SCOPED_TRACE(c.before);
        list().clean = 1;
        edit("CITargetStringsEdit")->setText(QString::fromUtf8(c.before));
        script.reply(c.answer);
        window->CIAllButtonClick();
        EXPECT_EQ(list().clean == 0, c.modified);
        EXPECT_EQ(edit("CITargetStringsEdit")->text(), QString::fromUtf8(c.after));
    }
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Set Field to \"*\"?");

    // The check box lives in the options at once.
    list().clean = 1;
    window->findChild<QCheckBox*>(QStringLiteral("DisableLinkMediaTypeChecking"))->click();
    EXPECT_NE(currentListOptions()->listOptionFlags & batchwizclass2::kListNoMediaTypeCheck, 0u);
    EXPECT_EQ(list().clean, 0);
}

TEST_F(BatchListCommands, HostileOptionTextsSurviveASaveAndALoad) {
    std::u16string runs;
    // Each round adds 5 characters, which makes 100000 in all, as long as the first text but
    // nearly all separators.
    for (int i = 0; i < 20000; ++i) runs += u";;,,x";
    const std::u16string texts[] = {std::u16string(100000, u'a'), runs, u"one\ttwo \"three\" <four> & five",
                                    u"caf\u00E9 \U0001F600"};
    const std::u16string file = path("hostile.lst");
    // With a name already set, Save needs no file dialog, and this test queues no replies.
    settings().currentListFile.setString(file.c_str());
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(text.size());
        // QLineEdit cuts text at its maxLength, 32767 by default, so the texts of 100000
        // characters come through whole only if the form has raised that limit.
        edit("ExcludeStringsEdit")->setText(toQString(text));
        type(edit("ExcludeLinkStringsEdit"));  // unsaved, so that Save writes
        ASSERT_EQ(window->FileSaveClick(), 0);
        // Emptied so that the text compared below can only come from the file. clear() does not
        // count as typing, so the list stays saved and opening it asks nothing.
        edit("ExcludeStringsEdit")->clear();
        ASSERT_EQ(window->OpenTargetListFile(nullptr, file.c_str(), TBatchWizardForm::kOpenGivenFile),
                  TBatchWizardForm::kOpenDone);
        EXPECT_EQ(fromQString(edit("ExcludeStringsEdit")->text()), text);
    }
}

TEST_F(BatchListCommands, EditAndBrowseButtons) {
    ModalReply lines;
    lines.result = QDialog::Accepted;
    // The second line has blanks around it; they are trimmed before the lines are joined with ";".
    lines.fill = [](QDialog& dialog) { static_cast<TKXListEditorForm&>(dialog).setMemoText(u"/js/a.js\n /js/b.js "); };
    script.reply(std::move(lines));
    list().clean = 1;
    window->findChild<QToolButton*>(QStringLiteral("HTMLReportScriptsEditButton"))->click();
    EXPECT_EQ(script.shown().back().caption, u"Enter full path of scripts, one per line");
    EXPECT_EQ(edit("HTMLReportScriptsEdit")->text(), QStringLiteral("/js/a.js;/js/b.js"));
    // Text accepted in the list editor counts as the user's change, although the program puts it
    // into the field.
    EXPECT_EQ(list().clean, 0);

    // Two user-function files are joined in order with ";" and nothing after the last.
    for (const char* name : {"a.cfg", "b.cfg"}) std::ofstream(folder_ + "/" + name) << "x";
    ModalReply two;
    two.result = QDialog::Accepted;
    const QString folder = QString::fromStdString(folder_);
    two.fill = [folder](QDialog& dialog) {
        // Several files are chosen by typing their quoted names, which are relative, so the folder
        // has to be set first.
        auto& files = static_cast<QFileDialog&>(dialog);
        files.setDirectory(folder);
        files.selectFile(QStringLiteral("\"a.cfg\" \"b.cfg\""));
    };
    script.reply(std::move(two));
    window->BrowseFunctionsFilenameSpeedBtnClick();
    EXPECT_EQ(script.shown().back().caption, u"Specify Ruzoz Adurod Functions Files");
    EXPECT_EQ(edit("FunctionsFilenameEdit")->text(), folder + QStringLiteral("/a.cfg;") + folder + "/b.cfg");
    // The browse button stores the files in the options at once, without a separate read of the
    // pages.
    EXPECT_EQ(currentListOptions()->functionsFiles.view(), fromQString(edit("FunctionsFilenameEdit")->text()));
    // A cancelled dialog leaves the field as it was, here empty.
    script.reply(QDialog::Rejected);
    window->BrowseVEOFilenameSpeedBtnClick();
    EXPECT_TRUE(edit("VEOFilenameEdit")->text().isEmpty());

    // The width is worked out from the numbers alone, without a window laid out: (597 - 7) / 2 =
    // 295.
    EXPECT_EQ(TBatchWizardForm::fileOptionsPanelWidth(597, 7), 295);
    EXPECT_EQ(script.remaining(), 0u);
}

}  // namespace
