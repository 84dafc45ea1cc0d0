// tbatchwizardform_targets_test.cpp - the Target List page's commands: the flags of the selection and of every
// target, delete, add files, a folder and a URL, properties, double-click, opening targets in the editor (a URL
// from the loopback server), the column widths, and a screenshot of the page.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/batchwiztargetclass.h"
#include "batch/twizardpropertiesform.h"
#include "batch/twizardpropertiesform_p.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "program/batchwizclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tempfolder.h"
#include "web/topenfromwebform.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using T = BatchWizTargetClass;
using W = TBatchWizardForm;

/// A main window with the test engine (URL and file targets open in it) and the batch window.
class TargetCommandsTest : public DocumentWindowTest {
protected:
    // The base class sets up first because the batch window is built on the main window and
    // program state it provides. The final ASSERT makes setup fail when the temporary folder could
    // not be made, and Google Test then skips the test body but still runs TearDown.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window = std::make_unique<W>();
        window->state |= W::kStateNoAutoAddTargets;
        window->resize(700, 560);
        ASSERT_TRUE(files.ok());
    }
    // Reverse order of SetUp: the batch window goes while the main window and the program state
    // are still there.
    void TearDown() override {
        window.reset();
        DocumentWindowTest::TearDown();
    }

    // The list is reached through a static function of the form, so the tests and the window work
    // on the same object, and a change made here directly is seen by the window's commands.
    BatchTargetList& list() { return *W::targetList(); }
    ReportListView& view() { return *window->targetListWidget(); }
    // Adds through the same function that refuses duplicates, so a text already in the list fails
    // the test here. The returned pointer is borrowed: the list keeps the target, and the pointer
    // dangles once the target is deleted.
    T* add(const std::u16string& text, std::uint16_t type) {
        T* added = nullptr;
        EXPECT_EQ(addTargetToList(nullptr, &list(), text.c_str(), type, &added), kAddAdded);
        return added;
    }
    /// The row of a target in the view.
    int rowOf(const T* target) {
        // The search is by address, not by text. Rows move whenever the list is sorted again, so
        // callers ask anew after each change instead of keeping a row number.
        for (int row = 0; row < view().count(); ++row)
            if (window->rows().targetAt(row) == target) return row;
        // No row shows this target.
        return -1;
    }
    // Replaces the selection. Targets are turned into rows at the moment of the call, so a test
    // may name them in any order whatever the current sorting is.
    void select(std::initializer_list<const T*> targets) {
        view().clearSelection();
        for (const T* target : targets)
            view().selectionModel()->select(view().model()->index(rowOf(target), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Gives the texts in the order of the list's own array, which need not be the order of the
    // rows in the view.
    std::vector<std::u16string> texts() {
        std::vector<std::u16string> all;
        for (std::uint32_t i = 0; i < list().inarray; ++i) all.push_back(list()[i]->text.toU16String());
        return all;
    }
    // The content names the file, so a test can tell from the first line of an opened document
    // which file it came from. The temporary stream is closed at the end of its statement, so the
    // file is complete on return.
    std::string makeFile(const char* name) {
        const std::string path = (files.path() / name).string();
        std::ofstream(path) << "<p>" << name << "</p>\n";
        return path;
    }
    // Builds the scripted answer to a file dialog: the fill step makes the choice in the dialog,
    // and the result then accepts it. With several paths they must share one folder, because only
    // the folder of the first is used.
    static ModalReply choose(std::vector<std::string> paths) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        // The paths are captured by copy since the dialog opens long after this function has
        // returned. The cast relies on the reply being queued for a QFileDialog.
        reply.fill = [paths](QDialog& shown) {
            auto& dialog = static_cast<QFileDialog&>(shown);
            if (paths.size() == 1) {
                dialog.selectFile(QString::fromStdString(paths.front()));
                return;
            }
            // Several files are given the way a user types them into the name field, each in
            // quotes: a.htm and b.css become "a.htm" "b.css", with the trailing space trimmed.
            QString names;
            for (const std::string& p : paths)
                names += QStringLiteral("\"%1\" ").arg(QFileInfo(QString::fromStdString(p)).fileName());
            // The quoted names carry no folder, so the dialog has to be in the right one before
            // they are selected.
            dialog.setDirectory(QFileInfo(QString::fromStdString(paths.front())).absolutePath());
            dialog.selectFile(names.trimmed());
        };
        return reply;
    }

    // Declared before the window, so it is destroyed after it and the files outlast whatever still
    // uses them.
    TempFolder files{"zoltargets"};
    std::unique_ptr<W> window;
};

// One target of each kind shows which flags apply where. The kAsk commands change nothing and just
// answer whether the selection holds a suitable target; the others set or clear flags and refresh
// the row texts.
TEST_F(TargetCommandsTest, FlagsOfTheSelectionChangeOnlyWhatTheyApplyToAndResortByTheirColumn) {
    T* file = add(u"/site/a.htm", T::kCreateFile);
    T* folder = add(u"/site/sub", T::kCreateFolder);
    T* url = add(u"https://example.org/", T::kCreateUrl);
    // Marked as saved by hand, since a later check expects a real flag change to turn this back to
    // 0.
    list().clean = 1;
    EXPECT_FALSE(window->ApplyToSelectedTargets(nullptr, W::kAskAnyTarget));  // nothing selected
    select({file, folder});
    EXPECT_TRUE(window->ApplyToSelectedTargets(nullptr, W::kAskAnyTarget));
    // One fitting target is enough: the file makes the answer true although the folder beside it
    // does not fit. The folder alone, below, gives false.
    EXPECT_TRUE(window->ApplyToSelectedTargets(nullptr, W::kAskFileOrUrl));
    select({folder});
    EXPECT_FALSE(window->ApplyToSelectedTargets(nullptr, W::kAskFileOrUrl));

    // I changes only the folder; N and Process change every selected target.
    select({file, folder});
    // The commands are triggered through their actions, so the link from the menu entry to the
    // handler is tested along with the handler.
    window->command("SetIFlagIncludeSubdirectories1")->trigger();
    EXPECT_FALSE(file->flags & T::kSubfolders);
    EXPECT_TRUE(folder->flags & T::kSubfolders);
    EXPECT_EQ(view().itemText(rowOf(folder), TargetListRows::kColumnFlags), QStringLiteral("DI"));
    EXPECT_EQ(list().clean, 0);
    list().clean = 1;
    window->command("SetIFlagIncludeSubdirectories1")->trigger();  // already set: the list stays saved
    EXPECT_EQ(list().clean, 1);
    window->command("SetNFlagNeverValidateTarget1")->trigger();
    EXPECT_TRUE((file->flags & T::kNeverValidate) && (folder->flags & T::kNeverValidate));
    // The URL was not selected, so a command for the selection must leave it alone.
    EXPECT_FALSE(url->flags & T::kNeverValidate);
    window->command("SetProcesstoNo1")->trigger();
    EXPECT_FALSE(file->flags & T::kProcess);
    EXPECT_EQ(view().itemText(rowOf(file), TargetListRows::kColumnProc), QStringLiteral("No"));
    window->command("ClearNFlag1")->trigger();
    window->command("ClearIFlagDontIncludeSubdirs1")->trigger();
    // The flags of both targets are joined first, so a single bit left on either one fails the
    // check.
    EXPECT_FALSE((file->flags | folder->flags) & (T::kNeverValidate | T::kSubfolders));

    // Sorted by Flags, N on the first of two files ("F" becomes "FN") moves it after the other; sorted by Full
    // Target it stays.
    T* other = add(u"/site/b.htm", T::kCreateFile);
    struct SortCase {
        std::uint32_t key;
        bool resorts;
    };
    // The row has to move under the first key, where the changed flag is part of the sorting, and
    // has to stay under the second, where it is not.
    for (const SortCase c : {SortCase{0x9, true}, SortCase{0x21, false}}) {
        SCOPED_TRACE(c.key);
        // Writing the key does not move any rows by itself; the sort call after it applies the new
        // order before the rows are read.
        window->rows().sortKey() = c.key;
        window->sortTargetList(-1, 0);
        // Which file comes first depends on the sorting just applied, so it is looked up. N has to
        // go on the upper one, because on the lower one it would not change the order.
        T* first = rowOf(file) < rowOf(other) ? file : other;
        select({first});
        const int before = rowOf(first);
        window->ApplyToSelectedTargets(nullptr, W::kApplySetNeverValidate);
        EXPECT_EQ(rowOf(first) != before, c.resorts);
        // Takes N off again so that both files enter the next case with equal flags.
        window->ApplyToSelectedTargets(nullptr, W::kApplyClearNeverValidate);
    }

    // At this point a single file is selected, yet all four targets must change: these commands do
    // not look at the selection.
    window->command("AllTargetsProcessNo1")->trigger();
    for (const T* t : {file, folder, url, other}) EXPECT_FALSE(t->flags & T::kProcess);
    window->command("AllTargetsProcessYes1")->trigger();
    for (const T* t : {file, folder, url, other}) EXPECT_TRUE(t->flags & T::kProcess);
    // None of the flag commands may have opened a message or a dialog.
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(TargetCommandsTest, DeleteAsksFirstAndSelectsTheRowAtTheFirstDeletedPlace) {
    window->show();
    // Without a selection it says so and deletes nothing.
    add(u"/site/only.htm", T::kCreateFile);
    view().clearSelection();
    // Replies are queued before the click, because the dialog is modal and the click does not
    // return until it has been answered.
    script.reply(kIdOk);
    window->TargetDeleteClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: First Select Targets to Delete");
    EXPECT_EQ(script.shown()[0].text, u"You must first select the targets to delete.");
    EXPECT_EQ(list().inarray, 1u);
    // One row: the singular texts; "Don't Delete" keeps it.
    select({list()[0]});
    script.reply(101);
    window->TargetDeleteClick();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].instruction, u"Delete selected target?");
    EXPECT_EQ(script.shown()[1].footer, u"This operation cannot be undone.");
    EXPECT_EQ(list().inarray, 1u);
    // 100 is the button that deletes, against 101 above that keeps. Removing the last target must
    // also work and leave an empty list.
    script.reply(100);
    window->TargetDeleteClick();
    EXPECT_EQ(list().inarray, 0u);

    // The rows to delete out of ten, and the row that must be selected afterwards.
    struct DeleteCase {
        std::vector<int> rows;
        int selectedAfter;
    };
    // Deleting rows 7 to 9 leaves rows 0 to 6, so place 7 no longer exists and the last row, 6, is
    // selected. Deleting 2 and 3 moves the old row 4 up to place 2, which is selected.
    const DeleteCase cases[] = {{{7, 8, 9}, 6}, {{2, 3}, 2}};
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.selectedAfter);
        // Each case starts from an empty list. Otherwise the names left over from the case before
        // would be refused as duplicates.
        clearTargetList(&list(), window.get());
        // With a single digit in each name, alphabetical and numerical order agree.
        for (int i = 0; i < 10; ++i) add(u"/site/p" + utf8ToUtf16(std::to_string(i)) + u".htm", T::kCreateFile);
        view().clearSelection();
        for (const int row : c.rows)
            view().selectionModel()->select(view().model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Earlier dialogs stay in the record, so each case counts from where it began.
        const std::size_t shown = script.shown().size();
        script.reply(100);
        window->command("TargetDelete")->trigger();
        ASSERT_EQ(script.shown().size(), shown + 1);
        const std::u16string n = utf8ToUtf16(std::to_string(c.rows.size()));
        EXPECT_EQ(script.shown().back().caption, u"Zolvane: Delete " + n + u" Selected Targets?");
        EXPECT_EQ(list().inarray, 10u - c.rows.size());
        EXPECT_EQ(view().count(), static_cast<int>(list().inarray));
        EXPECT_EQ(view().selectedIndex(), c.selectedAfter);
        // Exactly one row is selected, so nothing of the old multiple selection may survive the
        // deletion.
        EXPECT_EQ(view().selectionModel()->selectedRows().size(), 1);
    }
}

TEST_F(TargetCommandsTest, RemoveTargetTakesOutThePointerGivenAmongEqualTargets) {
    // A loaded list may hold equal targets; the sorted search may meet the other one first.
    auto first = std::unique_ptr<T>(T::createTarget(nullptr, u"/site/same.htm", nullptr, T::kCreateFile));
    auto second = std::unique_ptr<T>(T::createTarget(nullptr, u"/site/same.htm", nullptr, T::kCreateFile));
    // The plain pointers are taken before the ownership moves into the list; afterwards the
    // unique_ptrs are empty.
    T* a = first.get();
    T* b = second.get();
    ASSERT_TRUE(insertTarget(nullptr, list(), std::move(first)));
    ASSERT_TRUE(insertTarget(nullptr, list(), std::move(second)));
    // The first round is the hard one: both equal targets are present, and the one asked for must
    // go while its twin stays.
    for (T* gone : {a, b}) {
        ASSERT_TRUE(W::removeTarget(list(), gone, &compareTargetsCallback));
        // In the first round the equal twin is still listed, so -1 shows that this search goes by
        // address and not by text.
        EXPECT_EQ(findTargetIndex(list(), gone), -1);
        // Removing hands the target back without deleting it, so the caller has to free it.
        delete gone;
    }
    EXPECT_EQ(list().inarray, 0u);
    // A target that is not in the list may be deleted.
    auto stranger = T::createTarget(nullptr, u"/site/x.htm", nullptr, T::kCreateFile | T::kCreateNoCompanion);
    // True here means that the caller may delete the target, not that something was taken out. The
    // answer is the same with and without a compare function.
    EXPECT_TRUE(W::removeTarget(list(), stranger.get(), &compareTargetsCallback));
    EXPECT_TRUE(W::removeTarget(list(), stranger.get(), nullptr));
}

TEST_F(TargetCommandsTest, AddFilesThroughTheSharedOpenDialogAndTenThousandAtOnce) {
    const std::string a = makeFile("a.htm");
    const std::string b = makeFile("b.css");
    // One of the two files chosen below is listed beforehand, so a single run covers both an
    // accepted and a refused file.
    add(utf8ToUtf16(b), T::kCreateFile);
    script.reply(choose({a, b}));
    script.reply(kIdOk);  // b is there already
    window->command("TargetAddFile")->trigger();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Select File Targets to Add");
    EXPECT_EQ(script.shown()[1].instruction, u"Target already exists.");
    // The file that was listed from the start plus a.htm; the refusal of b.css did not stop the
    // other from being added.
    EXPECT_EQ(list().inarray, 2u);
    EXPECT_EQ(prg->batchSettings->lastAddFilesDirectory.toU16String(), utf8ToUtf16(files.path().string()));
    // The main window's dialog gets its own mode back.
    EXPECT_NE(form().sharedOpenDialog()->windowTitle(), QStringLiteral("Select File Targets to Add"));
    // Cancel adds nothing.
    script.reply(QDialog::Rejected);
    window->TargetAddFileClick();
    EXPECT_EQ(list().inarray, 2u);

    // Ten thousand files in one update: every one a row, sorted once. As when they are added one by one, the first
    // of two equal names (letter case aside) is kept, and the later one and a listed one are refused in order.
    QStringList many;
    // The names run backwards, from f09999 down to f00000, so the rows can end up in order only by
    // sorting. The zero padding to five digits makes text order equal number order.
    for (int i = 0; i < 10000; ++i)
        many.push_back(QStringLiteral("/many/f%1.htm").arg(9999 - i, 5, 10, QLatin1Char('0')));
    // Placed at index 5000, well before the lower case f00001 near the end, so the upper case
    // spelling comes first and is the one kept.
    many.insert(5000, QStringLiteral("/MANY/f00001.htm"));
    many.push_back(QString::fromStdString(a));
    // One reply for each refusal: the second spelling of f00001 and the file a.htm, which the
    // dialog added earlier.
    script.reply(kIdOk);
    script.reply(kIdOk);
    // 10000 generated names plus the two extra ones, less the two refused. With the two targets
    // already listed that makes 10002.
    EXPECT_EQ(window->addFileTargets(many), 10000);
    EXPECT_EQ(list().inarray, 10002u);
    EXPECT_EQ(view().count(), 10002);
    // Strictly smaller, not just smaller or equal, proves both the order and that no equal pair
    // got in. ASSERT stops at the first failure instead of reporting thousands.
    for (std::uint32_t i = 1; i < list().inarray; ++i)
        ASSERT_LT(compareTargetsCallback(list()[i - 1], list()[i]), 0);
    for (int row = 1; row < view().count(); ++row)
        ASSERT_LT(compareTargetsCallback(window->rows().targetAt(row - 1), window->rows().targetAt(row)), 0);
    // Two dialogs from the first add, one cancelled dialog, and the two refusals.
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[3].text, u"Can't add the target \"/many/f00001.htm\" because it already exists.");
    EXPECT_EQ(script.shown()[4].text, u"Can't add the target \"" + utf8ToUtf16(a) + u"\" because it already exists.");
    const std::vector<std::u16string> added = texts();
    // The search is exact about letter case, so it finds the spelling that was kept.
    EXPECT_NE(std::find(added.begin(), added.end(), u"/MANY/f00001.htm"), added.end());
}

TEST_F(TargetCommandsTest, AddFolderWithTheSubfolderOptionAndAFolderThatVanishes) {
    const std::filesystem::path sub = files.path() / "sub";
    std::filesystem::create_directories(sub);
    prg->batchSettings->optionFlags |= batchwizclass::kOptionFolderSubfolders;
    // A folder that does not exist, to see where the dialog starts when the remembered one cannot
    // be used.
    prg->batchSettings->lastAddDirectory.setString(u"/no/such/folder");
    ModalReply pick = choose({sub.string()});
    // The original step is copied out before it is replaced, because the new one calls it. Without
    // the copy it would call itself.
    const auto fill = pick.fill;
    QString started;
    pick.fill = [&, fill](QDialog& shown) {
        // Read before the choice is made, since choosing a folder may change the directory of the
        // dialog.
        started = static_cast<QFileDialog&>(shown).directory().absolutePath();
        fill(shown);
        std::filesystem::remove(sub);  // gone before it is added
    };
    script.reply(std::move(pick));
    window->command("TargetAddFolder")->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Select Folder Target to Add");
    EXPECT_EQ(started, QDir::homePath());  // the remembered folder is gone
    ASSERT_EQ(list().inarray, 1u);
    // The path is no longer on disk, so its kind cannot be looked up there. It must still be added
    // as a folder, and the option adds the subfolder flag.
    EXPECT_EQ(list()[0]->flags & (T::kFolder | T::kSubfolders), T::kFolder | T::kSubfolders);
    EXPECT_EQ(prg->batchSettings->lastAddDirectory.toU16String(), utf8ToUtf16(sub.string()));
    script.reply(QDialog::Rejected);
    window->TargetAddFolderClick();
    EXPECT_EQ(list().inarray, 1u);
}

TEST_F(TargetCommandsTest, AddUrlAsksAboutCrawlingThenShowsThePropertiesAndCancelLeavesItOut) {
    // Builds the answer to the address form. It also checks that the form was opened for a target
    // and belongs to the batch window.
    const auto urlReply = [](const char* address) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        reply.fill = [address](QDialog& shown) {
            auto& form = static_cast<TOpenFromWebForm&>(shown);
            EXPECT_TRUE(form.dialogMode & TOpenFromWebForm::kModeTarget);
            EXPECT_EQ(form.parentWidget(), BatchWizardForm);
            form.URLCombo->setEditText(QString::fromUtf8(address));
            form.accept();  // OK: the address is checked and completed
        };
        return reply;
    };
    // Cancel at the crawling question: nothing is added.
    script.reply(urlReply("example.org/one.htm"));
    script.reply(kIdCancel);
    window->command("TargetAddURL")->trigger();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Edit Properties?");
    EXPECT_EQ(list().inarray, 0u);
    // The owner for dialogs must be reset on the cancelled path too, or later dialogs would still
    // refer to it.
    EXPECT_EQ(prg->runtimeState->dialogOwner, nullptr);
    // Yes: the properties open on Follow Links with the box ticked; OK adds the target.
    script.reply(urlReply("example.org/one.htm"));
    script.reply(kIdYes);
    ModalReply properties;
    properties.result = QDialog::Accepted;
    properties.fill = [](QDialog& shown) {
        auto& dialog = static_cast<TWizardPropertiesForm&>(shown);
        EXPECT_EQ(dialog.activePage(), TWizardPropertiesForm::kPageFollowLinks);
        // Stores what the page shows, without changing it, so the target gets the properties it
        // was opened with.
        dialog.storeProperties();
    };
    script.reply(std::move(properties));
    window->TargetAddURLClick();
    ASSERT_EQ(list().inarray, 1u);
    EXPECT_EQ(list()[0]->text.toU16String(), u"http://example.org/one.htm");
    EXPECT_TRUE(list()[0]->flags & T::kUrl);
    ASSERT_NE(list()[0]->request, nullptr);
    // No reply is left over, which proves that the form, the question and the properties dialog
    // all appeared.
    EXPECT_EQ(script.remaining(), 0u);
    // No: the target is added as it is, and no properties dialog opens (an unscripted one fails the test).
    const std::size_t shown = script.shown().size();
    script.reply(urlReply("example.org/two.htm"));
    script.reply(kIdNo);
    window->TargetAddURLClick();
    // Two more dialogs: the address form and the question.
    EXPECT_EQ(script.shown().size(), shown + 2);
    ASSERT_EQ(list().inarray, 2u);
    // The list is sorted, so the new target is found by its text and not by its position.
    for (std::uint32_t i = 0; i < list().inarray; ++i) {
        if (list()[i]->text.toU16String() == u"http://example.org/two.htm") {
            EXPECT_FALSE(list()[i]->flags & T::kFollowLinks);
        }
    }
}

// The same properties dialog is reached from the menu command, from the Enter key and by a direct
// call, each with its own outcome.
TEST_F(TargetCommandsTest, PropertiesDoubleClickAndEnter) {
    T* file = add(u"/site/a.htm", T::kCreateFile);
    script.reply(kIdOk);
    window->WizardPopupPropertiesClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: No Selected Targets");

    // A renamed target moves to its sorted place and the list is modified.
    add(u"/site/m.htm", T::kCreateFile);
    select({file});
    list().clean = 1;
    ModalReply rename;
    rename.result = QDialog::Accepted;
    rename.fill = [](QDialog& shown) {
        auto& dialog = static_cast<TWizardPropertiesForm&>(shown);
        dialog.controls().TargetEdit->setText(QStringLiteral("/site/z.htm"));
        dialog.storeProperties();
    };
    script.reply(std::move(rename));
    prg->batchSettings->optionFlags &= ~batchwizclass::kOptionDoubleClickOpens;
    window->TargetListViewKeyPress(u'\r');  // Enter: Properties while double-click does not open
    // Renaming a.htm to z.htm puts it behind m.htm, so the array is in the new order and not just
    // the rows.
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"/site/m.htm", u"/site/z.htm"}));
    EXPECT_EQ(list().clean, 0);
    // The row is found by the old pointer, so the target was changed in place and not replaced by
    // a new one.
    EXPECT_EQ(view().itemText(rowOf(file), TargetListRows::kColumnFullTarget), QStringLiteral("/site/z.htm"));
    script.reply(QDialog::Rejected);
    // The call returns 1 although the dialog was cancelled.
    EXPECT_EQ(window->EditTargetProperties(nullptr, file, 0), 1);
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(TargetCommandsTest, OpenInEditorOpensFilesAndFetchesUrlsButNotFolders) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<p>from the web</p>\n";
    server.route("/page.htm", page);
    const std::string local = makeFile("local.htm");
    T* file = add(utf8ToUtf16(local), T::kCreateFile);
    T* folder = add(utf8ToUtf16(files.path().string()), T::kCreateFolder);
    // The URL target is built from a ready request instead of a text. The request is moved into
    // the call, so it is reached through the target from then on.
    auto request = std::make_unique<fileinfoextraclass>();
    request->url.setString(utf8ToUtf16(server.url("/page.htm")).c_str());
    T* url = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, &list(), std::move(request), T::kCreateFromRequest, &url), kAddAdded);

    // With a folder alone nothing opens, and no message is shown either, as the last check
    // confirms.
    select({folder});
    window->ApplyToSelectedTargets(nullptr, W::kApplyOpenInEditor);
    EXPECT_EQ(documents().inarray, 0u);
    // Double-click opens with the option on.
    prg->batchSettings->optionFlags |= batchwizclass::kOptionDoubleClickOpens;
    select({file, url, folder});
    window->TargetListViewDblClick();
    // The page arrives from the server later, so the test has to wait. Three targets are selected
    // but two documents are expected, because the folder is skipped.
    ASSERT_TRUE(waitUntil([&] { return documents().inarray == 2; }));
    std::vector<std::u16string> lines = {document(0)->editDocument->lineText(0),
                                         document(1)->editDocument->lineText(0)};
    // Either document may come first, depending on when the download finishes, so the lines are
    // compared in sorted order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"<p>from the web</p>", u"<p>local.htm</p>"}));
    // The URL target keeps its request; the download went to a file of its own, removed once opened.
    ASSERT_NE(url->request, nullptr);
    // Had the target's own request been used for the download, its local path would now be filled
    // in.
    EXPECT_TRUE(url->request->localPath.isEmpty());
    // The document that came from the web is known by its request; the local file has none.
    const fileinfoclass* fetched = document(0)->webRequest ? document(0) : document(1);
    ASSERT_NE(fetched->webRequest, nullptr);
    const std::string download =
        std::filesystem::path(utf16ToUtf8(fetched->webRequest->localPath.view())).filename().string();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the prefix.
    EXPECT_EQ(download.rfind("ZOLBatchWizardOpenURL-", 0), 0u) << download;
    EXPECT_TRUE(download.ends_with(".txt")) << download;
    const std::filesystem::path temp(utf16ToUtf8(state().tempFolder.view()));
    // The document still remembers the name of its download, but no file with that prefix may be
    // left in the temporary folder.
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        EXPECT_NE(entry.path().filename().string().rfind("ZOLBatchWizardOpenURL", 0), 0u) << entry.path();
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(TargetCommandsTest, AddTargetChooserAndColumnWidths) {
    script.reply(kIdCancel);
    window->TargetAddBtnClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction, u"What would you like to do?");
    ASSERT_EQ(script.shown()[0].buttons.size(), 6u);
    EXPECT_EQ(script.shown()[0].buttons[2].caption, u"Add &URL target (http or https)");
    // 101 picks the folder entry of the chooser. The second reply cancels the folder dialog which
    // that opens, so the list stays empty.
    script.reply(101);
    script.reply(QDialog::Rejected);
    window->TargetAddBtnClick();
    EXPECT_EQ(script.shown().back().caption, u"Select Folder Target to Add");

    window->show();
    add(u"/site/a_file_name_much_wider_than_the_target_column_is_at_first.htm", T::kCreateFile);
    // A column dragged to nothing: restoring must bring back the stored width, which has to be
    // more than 0.
    view().setColumnWidth(TargetListRows::kColumnProc, 0);
    window->StoreColumnWidths(nullptr, W::kWidthsRestore);
    EXPECT_EQ(view().columnWidth(TargetListRows::kColumnProc), window->columnWidths[TargetListRows::kColumnProc]);
    EXPECT_GT(view().columnWidth(TargetListRows::kColumnProc), 0);
    // Taken after the restore, so it is also the stored width of this column. The last check
    // relies on that.
    const int before = view().columnWidth(TargetListRows::kColumnTarget);
    window->command("OptionsAutoSize")->trigger();
    EXPECT_GT(view().columnWidth(TargetListRows::kColumnTarget), before);
    // Fitting the columns widens the view but leaves the stored widths alone, so a later restore
    // can return to them.
    EXPECT_EQ(window->columnWidths[TargetListRows::kColumnTarget], before);
}

TEST_F(TargetCommandsTest, ScreenshotAfterAddingFilesAFolderAndAUrl) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    // The three files lie in one folder, as the helper needs for a choice of several.
    script.reply(choose({makeFile("index.htm"), makeFile("style.css"), makeFile("about.htm")}));
    window->TargetAddFileClick();
    // The folder that holds the three files is added as one target of its own; its files are not
    // added again.
    script.reply(choose({files.path().string()}));
    window->TargetAddFolderClick();
    ModalReply url;
    url.result = QDialog::Accepted;
    url.fill = [](QDialog& shown) {
        static_cast<TOpenFromWebForm&>(shown).URLCombo->setEditText(QStringLiteral("https://example.org/docs/"));
    };
    script.reply(std::move(url));
    script.reply(kIdNo);
    script.reply(QDialog::Accepted);
    window->TargetAddURLClick();
    // Three files, one folder and one URL.
    EXPECT_EQ(list().inarray, 5u);
    window->show();
    // The columns are fitted once the targets are in the list, so their full texts decide the
    // widths in the picture.
    window->StoreColumnWidths(nullptr, W::kWidthsFit);
    window->UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
    // Lets pending layout and paint events run, so the picture shows the finished window.
    waitForEvents(30);
    const QString path = shots.filePath(QStringLiteral("batchwizard-targets-added.png"));
    ASSERT_TRUE(window->grab().save(path));
    std::printf("target list screenshot: %s\n", path.toUtf8().constData());
}

}  // namespace
