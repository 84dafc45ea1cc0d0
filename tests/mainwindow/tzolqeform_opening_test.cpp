// tzolqeform_opening_test.cpp - tests of opening documents into tabs and moving between them: the questions and
// refusals before a file opens, the retry dialog, the recent files list, the selection of tabs with its guards,
// the results window following the shown document, and the path commands.
#include "mainwindow/tzolqeform.h"

#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "support/stringarraystorew.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/scriptedengine.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QMenu>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The helpers read the form's and the program's state afresh on each call and cache nothing, so a
// test can call them again after each step and see what that step changed.
class OpeningTest : public DocumentWindowTest {
protected:
    // Copies the queued command texts into a vector, so a comparison covers their number and order
    // as well as their wording.
    std::vector<std::u16string> queued() {
        std::vector<std::u16string> texts;
        prg->runtimeState->commandQueue.copyToStringArray(texts);
        return texts;
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    // Returns the store itself, not a copy. Index 0 is the newest entry.
    StringArrayStoreW& recent() { return prg->interfaceSettings->recentFiles; }
    // Keeps the captions in button order, so comparing two lists also checks which button comes
    // first.
    static std::vector<std::u16string> captions(const ModalDialogRecord& shown) {
        std::vector<std::u16string> texts;
        for (const ModalButton& button : shown.buttons) texts.push_back(button.caption);
        return texts;
    }
};

}  // namespace

TEST_F(OpeningTest, QuestionsAndRefusalsBeforeAFileOpens) {
    // The last row of the table writes its file into this folder, so it has to be there before the
    // loop runs.
    std::filesystem::create_directories(folder_ + "/Temporary Internet Files");
    // The rows run in order against one form, and documents opened by earlier rows stay open. That
    // is why the loop compares counts before and after instead of totals.
    const struct {
        const char* name;
        std::uint32_t flags;
        // One reply for each dialog the row expects, in the order shown. An empty list goes with
        // rows that must open without asking anything.
        std::vector<int> replies;
        bool ticked;                    // the verification box of the last reply
        // In these rows 0 means opened, 1 not opened in the editor, 3 handed over through the
        // queued command, and 4 declined at the first question.
        std::int32_t result;
        std::vector<std::u16string> dialogs;  // captions, in order
        // Null in the rows that show no dialog, where there is no last record to read.
        const char16_t* lastInstruction;
        // Null means the queue must still be empty after the open.
        const char16_t* queuedCommand;  // with the path for "-b0x"
        int opened;
    } cases[] = {
        {"page~ZOL_1.htm", 0, {kIdNo}, false, 4, {u"Zolvane: Open this Document?"}, u"Open this file anyway?", nullptr, 0},
        {"page~zol_2.htm", 0, {kIdYes}, false, 0, {u"Zolvane: Open this Document?"}, u"Open this file anyway?", nullptr, 1},
        {"targets.lst", 0, {kIdYes}, false, 3, {u"Zolvane: Open in Ruzoz Adurod?"}, u"Open this file in the Ruzoz Adurod?", u"-b0x", 0},
        {"targets.lst", 0, {kIdNo, kIdNo}, false, 1, {u"Zolvane: Open in Ruzoz Adurod?", u"Zolvane: Open in Editor?"}, u"Open in editor?", nullptr, 0},
        {"picture.PNG", 0, {kIdOk}, false, 1, {u"Zolvane: Cannot Open in Editor"}, u"Cannot open files of type \"PNG\" in the editor.", nullptr, 0},
        {"picture.png", AddNewFileTabParmClass::kSkipTypeChecks, {}, false, 0, {}, nullptr, nullptr, 1},
        {"data.xyz", 0, {kIdNo}, false, 1, {u"Zolvane: Open in Editor?"}, u"Open in editor?", nullptr, 0},
        {"data.xyz", 0, {kIdYes}, true, 0, {u"Zolvane: Open in Editor?"}, u"Open in editor?", u"-EditorOptionsOpenFileTypesPage", 1},
        {"README", 0, {kIdNo}, false, 1, {u"Zolvane: Open in Editor?"}, u"Open in editor?", nullptr, 0},
        {"Temporary Internet Files/page[1]", 0, {}, false, 0, {}, nullptr, nullptr, 1},
    };
    for (const auto& c : cases) {
        // Two names occur twice in the table, with different replies, so a failure under such a
        // name has to be told apart by the values it prints.
        SCOPED_TRACE(c.name);
        // A new script for each row, so that shown() holds only the dialogs of this row.
        ModalReplyScript replies;
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            ModalReply reply;
            reply.result = c.replies[i];
            // Only the final reply carries the tick. For the ticked "data.xyz" row there is one
            // reply, so i is 0 and 0 + 1 equals the size.
            if (i + 1 == c.replies.size() && c.ticked) reply.verificationChecked = true;
            replies.reply(std::move(reply));
        }
        // The accepted "targets.lst" row leaves a command behind. Without this, the next row,
        // which expects an empty queue, would fail on it.
        prg->runtimeState->commandQueue.clear();
        const std::string path = file(c.name, "<p>text</p>\n");
        const std::uint32_t before = documents().inarray;
        EXPECT_EQ(open(path, c.flags), c.result);
        EXPECT_EQ(documents().inarray - before, static_cast<std::uint32_t>(c.opened));
        // Stops the test on a mismatch, because the lines below index shown() by the expected
        // count and read its last record.
        ASSERT_EQ(replies.shown().size(), c.dialogs.size());
        for (std::size_t i = 0; i < c.dialogs.size(); ++i) EXPECT_EQ(replies.shown()[i].caption, c.dialogs[i]);
        if (c.lastInstruction) {
            EXPECT_EQ(replies.shown().back().instruction, c.lastInstruction);
        }
        const std::vector<std::u16string> commands = queued();
        if (!c.queuedCommand) {
            EXPECT_TRUE(commands.empty());
        } else if (std::u16string(c.queuedCommand) == u"-b0x") {
            // The command is followed by a space and the full path in double quotes, so a path
            // with spaces stays one argument.
            EXPECT_EQ(commands, std::vector<std::u16string>{u"-b0x \"" + u16(path) + u"\""});
        } else {
            EXPECT_EQ(commands, std::vector<std::u16string>{c.queuedCommand});
        }
    }
    // The cache rule opened its page as HTML.
    EXPECT_EQ(documents().getPointer(documents().inarray - 1)->getFileType(), 1);
}

TEST_F(OpeningTest, TheUnknownTypeQuestionAfterAListKeepsOnlyItsLastSentence) {
    const std::string list = file("targets.lst", "one\n");
    const std::string other = file("notes.xyz", "one\n");
    // Three replies for two files: the list asks twice, first about handing it over and then about
    // the editor, and "notes.xyz" asks once.
    script.reply(kIdNo);
    script.reply(kIdNo);
    script.reply(kIdNo);
    open(list);
    open(other);
    // Record 0 is the question about handing the list over, 1 the editor question for the same
    // list, and 2 the editor question for "notes.xyz".
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[1].text, u"Would you like to open this file in the editor anyway?");
    EXPECT_TRUE(script.shown()[1].footer.empty());
    EXPECT_EQ(script.shown()[1].verificationText, u"Open 'File Types' options page");
    // With no earlier question for this file, the text names the path and the reason first, and
    // the footer points to the options page.
    EXPECT_EQ(script.shown()[2].text, u"The file \"" + u16(other) +
                                          u"\" does not have a recognizable file type.\n\nWould you like to open "
                                          u"this file in the editor anyway?");
    EXPECT_NE(script.shown()[2].footer.find(u"'File Types' page"), std::u16string::npos);
}

TEST_F(OpeningTest, AnOpenFileIsSelectedWithAMessageAndQuietlyWithoutOne) {
    const std::string page = file("page one.htm", "<p>page</p>\n");
    fileinfoclass* first = nullptr;
    ASSERT_EQ(open(page, 0, &first), 0);
    EXPECT_TRUE(status().startsWith("Opened \"page one.htm\""));
    // Opens an untitled document so that the page is no longer the current one. Otherwise the
    // selection check below would pass even if opening the page again selected nothing.
    open();
    ASSERT_NE(form().getCurrentFileInfo(), first);
    EXPECT_EQ(open(page), 0);
    // The page and the untitled document. A third entry would mean that the page was loaded twice.
    EXPECT_EQ(documents().inarray, 2u);
    EXPECT_EQ(form().getCurrentFileInfo(), first);
    EXPECT_TRUE(status().startsWith("Already opened: \"page one.htm\"")) << status().toStdString();
    EXPECT_TRUE(status().endsWith("."));
    // Puts a known text in the status bar, so that the quiet open can be seen to leave it alone.
    form().showStatusMessage(u"before", TZOLQEFormTestAccess::kStatusError);
    EXPECT_EQ(open(page, AddNewFileTabParmClass::kQuiet), 0);
    EXPECT_EQ(status(), "before");
}

TEST_F(OpeningTest, TheRetryDialogTriesAgainRemovesFromTheListOrCancelsAll) {
    // Only the name is built here. The file does not exist yet, so the first load fails and brings
    // up the dialog.
    const std::string gone = folder_ + "/later & gone.htm";
    const auto lastShown = [this] { return script.shown().back(); };

    // "&Try Again" loads once more: the file is there by then.
    ModalReply again;
    // The replies number the buttons from 100 in the order shown, so the meaning of 101 depends on
    // the dialog: it removes the entry in the recent list case and cancels everything in the case
    // of several files.
    again.result = 100;
    // Runs while the dialog is up, so the file is in place before the reply makes the form load
    // again.
    again.fill = [&](QDialog&) { file("later & gone.htm", "<p>back</p>\n"); };
    script.reply(std::move(again));
    fileinfoclass* opened = nullptr;
    EXPECT_EQ(open(gone, 0, &opened), 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(lastShown().caption, u"Zolvane: Error Opening File");
    EXPECT_EQ(lastShown().instruction, u"Can't open document.");
    EXPECT_EQ(captions(lastShown()), (std::vector<std::u16string>{u"&Try Again", u"Cancel"}));
    EXPECT_EQ(recent().getString(0)->view(), u16(gone));
    // Deletes the file on disk only. Its document stays open and is the one counted at the end of
    // the test.
    std::filesystem::remove(gone);

    // From the recent list the entry can go; the menu follows.
    const std::u16string missing = u16(folder_ + "/missing.htm");
    form().addRecentFile(missing.c_str(), 0);
    // Two entries, the reopened file and the missing one, plus two further actions that the menu
    // holds besides the entries. After the removal the same sum is 1 + 2.
    ASSERT_EQ(form().ui->FileRecentFiles->actions().size(), 2 + 2);
    script.reply(101);
    // Removing the entry still ends the open as a failure, with the same -6 that cancelling this
    // one file gives below.
    EXPECT_EQ(open(folder_ + "/missing.htm", AddNewFileTabParmClass::kFromRecentList), -6);
    EXPECT_EQ(lastShown().instruction, u"Can't open document from the recent files list.");
    EXPECT_EQ(captions(lastShown()), (std::vector<std::u16string>{u"&Try Again", u"&Remove from List", u"Cancel"}));
    EXPECT_EQ(recent().isInArray(missing.c_str(), 1), 0);
    EXPECT_EQ(form().ui->FileRecentFiles->actions().size(), 1 + 2);

    // One of several: "Cancel Opening &All" gives 5 and says so; "&Cancel Opening This" gives -6.
    script.reply(101);
    EXPECT_EQ(open(folder_ + "/missing.htm", AddNewFileTabParmClass::kOneOfSeveral), 5);
    EXPECT_EQ(captions(lastShown()),
              (std::vector<std::u16string>{u"&Try Again", u"Cancel Opening &All", u"&Cancel Opening This"}));
    EXPECT_EQ(status(), "Canceled opening all documents.");
    script.reply(102);
    EXPECT_EQ(open(folder_ + "/missing.htm", AddNewFileTabParmClass::kOneOfSeveral), -6);
    // Of all the attempts only the first, successful retry added a document.
    EXPECT_EQ(documents().inarray, 1u);
}

TEST_F(OpeningTest, RecentFilesKeepOneEntryPerPathTheNewestFirstAndFifteenAtMost) {
    const std::string page = file("a&b.htm", "<p>a</p>\n");
    AddNewFileTabParmClass request(u16(page).c_str(), 0);
    const std::u16string name = u16(page);
    // The temporary string given to the constructor ends with that statement. This one lives until
    // the end of the test, so a path taken from it stays valid during the call.
    request.path = name.c_str();
    request.codePage = 1252;
    ASSERT_EQ(form().AddNewFileTab(request), 0);
    // The code page of the request is kept as a number beside the path, and a later click on the
    // item can use it.
    EXPECT_EQ(recent().getNumber(0, 0), 1252);
    EXPECT_EQ(prg->interfaceSettings->recentFolders.getString(0)->view(), u16(folder_));
    // The caption escapes "&"; the item names its entry by index.
    const QList<QAction*> items = form().ui->FileRecentFiles->actions();
    ASSERT_GE(items.size(), 1);
    // Qt takes a single "&" in an action's text as the mark of a shortcut letter, so "a&b.htm" has
    // to appear as "a&&b.htm" to be shown as it is.
    EXPECT_EQ(items[0]->text(), toQString(name).replace("&", "&&"));
    EXPECT_EQ(items[0]->data().toInt(), 0);

    // With the page from above this makes 17 different paths. The newest 15 are f1 to f15, so the
    // page and f0 drop out.
    for (int i = 0; i < 16; ++i) form().addRecentFile(u16(folder_ + "/f" + std::to_string(i) + ".htm").c_str(), 0);
    // f3 is still in the list, so adding it again moves it to the front and the count stays at 15.
    form().addRecentFile(u16(folder_ + "/f3.htm").c_str(), 0);
    EXPECT_EQ(recent().inarray, 15u);
    EXPECT_EQ(recent().getString(0)->view(), u16(folder_ + "/f3.htm"));
    EXPECT_EQ(recent().isInArray(u16(folder_ + "/f3.htm").c_str(), 0), 1);
    EXPECT_EQ(recent().isInArray(name.c_str(), 0), 0);  // pushed out
    // All the paths lie in the same folder, which is remembered once however many files come from
    // it.
    EXPECT_EQ(prg->interfaceSettings->recentFolders.inarray, 1u);
    EXPECT_EQ(form().ui->FileRecentFiles->actions().size(), 15 + 2);

    // A recent item reopens its file with its code page.
    form().addRecentFile(name.c_str(), 1252);
    form().recentFileClick(form().ui->FileRecentFiles->actions()[0]);
    EXPECT_EQ(form().getCurrentFileInfo()->path.view(), name);
}

TEST_F(OpeningTest, NextPreviousFirstAndLastWrapAndSkipAsDesigned) {
    prg->runtimeState->startupFinished = 1;
    // The document opened last is the current one, so the first step forward already has to wrap.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(open(), 0);
    form().ViewNextDocumentClick(nullptr);
    EXPECT_EQ(form().getCurrentFileInfo(), document(0));  // after the last: the first
    form().ViewPreviousDocumentClick(nullptr);
    EXPECT_EQ(form().getCurrentFileInfo(), document(2));  // before the first: the last
    // Hides the tab but leaves its document open, so the buttons and the commands can be told
    // apart: the button skips it, the command does not.
    tabs(1).setTabVisible(0, false);
    form().FirstTabBtnClick();
    EXPECT_EQ(form().getCurrentFileInfo(), document(1));  // the first visible
    // The first visible tab is selected, so the button has nowhere to go, although a hidden tab
    // lies before it. Document 2 still follows, so the other button stays enabled.
    EXPECT_FALSE(form().ui->FirstTabBtn->isEnabled());
    EXPECT_TRUE(form().ui->LastTabBtn->isEnabled());
    form().ViewPreviousDocumentClick(nullptr);
    EXPECT_EQ(form().getCurrentFileInfo(), document(0));  // hidden tabs are reached, and shown
    EXPECT_TRUE(tabs(1).isTabVisible(0));
    form().LastTabBtnClick();
    EXPECT_EQ(form().getCurrentFileInfo(), document(2));
    EXPECT_FALSE(form().ui->LastTabBtn->isEnabled());
}

TEST_F(OpeningTest, SelectionGuardsAndResults) {
    for (int i = 0; i < 2; ++i) ASSERT_EQ(open(), 0);
    TabControl* strip = form().ui->LMDTabControl1;
    // Document 1 was opened last and is already selected. With this flag the call changes nothing
    // and reports 2.
    EXPECT_EQ(form().selectTab(strip, document(1), nullptr, TZOLQEFormTestAccess::kSelectIfNotSelected), 2);
    // A selection from inside another one is refused unless it says it may nest.
    int nested = -100;
    // The strip calls this while the outer selection is still under way, which makes the inner
    // call a nested one. The result is kept for checking after the outer call returns.
    tabs(1).setChangeHandler([&](int) { nested = form().selectTab(strip, document(1), nullptr, 0); });
    EXPECT_EQ(form().selectTab(strip, document(0), nullptr, 0), 0);
    EXPECT_EQ(nested, 5);
    // The refused inner call does not disturb the outer selection, which still ends on document 0.
    EXPECT_EQ(form().getCurrentFileInfo(), document(0));
    tabs(1).setChangeHandler([&](int) { nested = form().selectTab(strip, document(1), nullptr, TZOLQEFormTestAccess::kSelectNested); });
    EXPECT_EQ(form().selectTab(strip, document(1), nullptr, 0), 0);
    EXPECT_EQ(nested, 0);
    // Removes the handler before the later selections, which would otherwise run its nested call
    // again.
    tabs(1).setChangeHandler({});
    // The depth has to return to zero after the refused as well as the permitted nesting, since it
    // is shared by later selections.
    EXPECT_EQ(TZOLQEFormTestAccess::SelectTabDepth, 0);
    EXPECT_EQ(form().selectTabWithIndex(strip, 99, nullptr, 0), 0);  // past the end: the last
    EXPECT_EQ(form().getCurrentFileInfo(), document(1));
    // Selecting no document at all brings up a message, so a reply has to be waiting before the
    // call.
    script.reply(kIdOk);
    EXPECT_EQ(form().selectTab(strip, nullptr, nullptr, 0), -2);
}

TEST_F(OpeningTest, SwitchingTabsShowsTheResultsAndCountsOfTheShownDocument) {
    const scriptedengine::ScriptFunction give = scriptedengine::bind();
    // The next steps call through this pointer, so the test cannot go on without it.
    ASSERT_NE(give, nullptr);
    form().showResultsPanel(1, 0);
    fileinfoclass* checked = nullptr;
    fileinfoclass* unchecked = nullptr;
    ASSERT_EQ(open({}, 0, &checked), 0);
    checked->editDocument->setText(u"<p>one\n<p>two\n");
    const std::u16string messages = scriptedengine::message(2, 1, 1, 1, 0, 11, u"", u"a warning") +
                                    scriptedengine::message(2, 2, 1, 1, 0, 12, u"", u"another warning");
    // The result is set directly on the document, so the list and the counts are refreshed by hand
    // here. The tab changes further down have to do both on their own.
    checked->setResultHandle(give(messages.c_str()), 0);
    form().refreshResultsView(checked, 0, 0);
    form().showResultCounts();
    ASSERT_EQ(form().ui->ResultsListView->count(), 2);
    ASSERT_EQ(status(), "0 errors, 2 warnings, 0 messages, 0 comments");

    ASSERT_EQ(open({}, 0, &unchecked), 0);
    EXPECT_EQ(form().getCurrentFileInfo(), unchecked);
    EXPECT_EQ(form().ui->ResultsListView->count(), 0);
    EXPECT_FALSE(form().ui->MessagesPanel->isHidden());  // "not checked yet"
    // The counts of the checked document must not stay in the status bar while another document is
    // shown.
    EXPECT_TRUE(status().isEmpty()) << status().toStdString();

    // Goes through the tab strip and not through the form's selectTab, so it tests that the form
    // follows a change that starts in the strip.
    tabs(1).selectTab(0);  // a user's click
    EXPECT_EQ(form().getCurrentFileInfo(), checked);
    EXPECT_EQ(form().ui->ResultsListView->count(), 2);
    EXPECT_EQ(status(), "0 errors, 2 warnings, 0 messages, 0 comments");
    tabs(1).selectTab(1);
    EXPECT_EQ(form().ui->ResultsListView->count(), 0);
    EXPECT_TRUE(status().isEmpty()) << status().toStdString();
}

TEST_F(OpeningTest, PathCommandsCopyOrOpenOnlyWhatExists) {
    const std::string page = file("page.htm", "<p>page</p>\n");
    fileinfoclass* local = nullptr;
    fileinfoclass* untitled = nullptr;
    ASSERT_EQ(open(page, 0, &local), 0);
    ASSERT_EQ(open({}, 0, &untitled), 0);
    // The untitled document is the current one at this point, so this also shows that the command
    // uses the document passed to it.
    form().copyDocumentPath(local);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(page));
    EXPECT_EQ(status(), "Path copied.");
    form().copyDocumentPath(untitled);
    EXPECT_EQ(status(), "Path NOT copied. Is a full path available?");
    form().openDocumentLocation(untitled);
    EXPECT_EQ(status(), "Can't get the path. Is a full path available?");
    fileinfoextraclass* request = new fileinfoextraclass;
    // Gives the untitled document a web address. Copying then has something to copy, while opening
    // the location still has no local file to go to.
    request->url.setString(u"https://example.invalid/page.htm");
    untitled->setWebRequest(request, 1);
    form().copyDocumentPath(untitled);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.invalid/page.htm");
    form().openDocumentLocation(untitled);
    EXPECT_EQ(status(), "Not a local file.");
    // Only the stored path is changed; no such file is needed. A path that begins with a server
    // name is refused like a web address.
    local->path.setString(u"//server/share/page.htm");
    form().openDocumentLocation(local);
    EXPECT_EQ(status(), "Not a local file.");
}

TEST_F(OpeningTest, ScreenshotsShowBothStripsAModifiedTabAndARefusal) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    // Creates the folder with any missing parents and also succeeds if it is there already, so
    // repeated runs work.
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    form().resize(1100, 700);
    // The flags have to be set before applySettings, which lays out the window from them.
    prg->interfaceSettings->Flags40 |= 0x8000;  // split view, side by side
    prg->interfaceSettings->Flags40 &= ~0x400000u;
    form().applySettings(0);
    for (const char* name : {"index.htm", "about us.htm", "style.css", "notes & ideas.txt"})
        ASSERT_EQ(open(file(name, std::string("<p>") + name + "</p>\n")), 0);
    fileinfoclass* edited = document(1);
    form().selectTab(form().ui->LMDTabControl1, edited, nullptr, 0);
    modify(edited);
    // Each strip keeps its own selection over the same four documents: the first shows document 1,
    // the second document 2.
    form().selectTab(form().ui->LMDTabControl2, document(2), nullptr, 0);
    form().show();
    // Lets the pending layout and paint events run before the window is grabbed.
    waitForEvents(50);
    EXPECT_EQ(tabs(1).count(), 4);
    EXPECT_EQ(tabs(2).count(), 4);
    EXPECT_EQ(tabs(2).currentIndex(), 2);
    const QString window = shots.filePath(QStringLiteral("documenttabs-split.png"));
    ASSERT_TRUE(form().grab().toImage().save(window));
    std::printf("document tabs screenshot: %s\n", window.toUtf8().constData());

    ModalReply ok;
    ok.result = kIdOk;
    ok.fill = [&](QDialog& dialog) {
        dialog.show();
        waitForEvents(50);
        // A failed ASSERT here leaves only this function, not the test, so the dialog still gets
        // its reply and closes.
        ASSERT_TRUE(dialog.grab().save(shots.filePath(QStringLiteral("documenttabs-refusal.png"))));
    };
    script.reply(std::move(ok));
    EXPECT_EQ(open(file("photo.PNG", "png")), 1);
}

TEST_F(OpeningTest, APathLongerThan255CharactersOpensAndIsRemembered) {
    std::string name;
    // Six folders of 50 letters and a slash make 306 characters, over the limit of 255 on their
    // own, while each single folder name stays short enough for the file system.
    for (int i = 0; i < 6; ++i) name += std::string(50, static_cast<char>('a' + i)) + "/";
    std::filesystem::create_directories(folder_ + "/" + name);
    // The "%41" has to survive as it stands. If the path were decoded like a web address it would
    // turn into "A", and the comparisons below would fail.
    const std::string path = file(name + "page ~ & %41.htm", "<p>deep</p>\n");
    ASSERT_GT(path.size(), 255u);
    fileinfoclass* opened = nullptr;
    ASSERT_EQ(open(path, 0, &opened), 0);
    EXPECT_EQ(opened->path.view(), u16(path));
    EXPECT_EQ(recent().getString(0)->view(), u16(path));
    EXPECT_EQ(open(path), 0);  // already open: selected, not opened twice
    EXPECT_EQ(documents().inarray, 1u);
}
