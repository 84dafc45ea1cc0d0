// tzolqeform_shellpanes_test.cpp - tests of the shell panes: made on first show with their stored folder, filter
// and columns, never made twice; the filter boxes; F5; New Folder only in the focused list; the double-click that
// opens files; what the exit sequence stores; and a picture of both panes docked.
#include "tests/mainwindow/documentwindowtest.h"

#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/shellviews.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

// Drives the real main window through its shell pane handlers against a small site folder that is
// rebuilt for each test. A test writes settings first, marks start-up as finished and then calls a
// View handler, because stored values are read when a pane is made. From there it compares the
// list, tree, filter boxes, status label and settings with what the handler should have left.
// Folder contents arrive from the file system model asynchronously, so tests wait before they read
// rows. Dialogs are answered by replies queued before the call that opens them.
class ShellPanesTest : public DocumentWindowTest {
protected:
    // The base set-up comes first, since it provides the form, the settings and the temporary
    // folder used here. The window is shown and made active because later checks ask which widget
    // has the focus, and a widget in an inactive window never reports it.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Each status text is shown: the clock moves past a coloured text's hold at every look.
        form().StatusLine.statusTicks = [ticks = std::uint64_t{0}]() mutable { return ticks += 10000; };
        // Both panes start hidden, so the first View click in a test shows a pane rather than
        // hiding it. The flags must be cleared before applySettings reads them.
        settings().Flags4 &= ~(interfaceclass::kFlags4Shell1 | interfaceclass::kFlags4Shell2);
        form().applySettings(0);
        form().show();
        form().activateWindow();
        QApplication::setActiveWindow(&form());
        std::filesystem::create_directories(folder_ + "/site/css");
        file("site/index.htm", "<p>home</p>\n");
        file("site/about.html", "<p>about</p>\n");
        file("site/style.css", "p {}\n");
        file("site/notes.txt", "notes\n");
        file("site/css/base.css", "body {}\n");
        site = QString::fromStdString(folder_ + "/site");
    }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    // Looks up an entry by its beginning, in the first pane's box. The index serves for the second
    // box too, as both hold the same entries. It is -1 when nothing matches.
    int filterIndex(const QString& start) {
        const QComboBox* box = form().ui->ShellListFileFilterCombo;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(start)) return i;
        return -1;
    }
    // The spy is set up before the rows are counted, so a load that finishes in between is not
    // missed. Rows already present count as loaded; otherwise it waits up to ten seconds for the
    // signal and returns false when none comes.
    static bool loaded(ShellList* list) {
        QSignalSpy spy(list, &ShellList::folderLoaded);
        return list->rowCountShown() > 0 || spy.wait(10000);
    }
    // Reads the names below the list's root index, so it gives what the filter lets through.
    // Sorting makes the result independent of the column the list is sorted by.
    static QStringList names(const ShellList* list) {
        QStringList shown;
        for (int row = 0; row < list->rowCountShown(); ++row)
            shown.append(list->fileModel()->fileName(list->fileModel()->index(row, 0, list->rootIndex())));
        shown.sort();
        return shown;
    }

    // Answers modal dialogs in the order the replies were queued and records each one, so shown()
    // also proves that no dialog appeared.
    ModalReplyScript script;
    QString site;
};

TEST_F(ShellPanesTest, APaneIsMadeOnFirstShowWithItsStoredFolderFilterAndColumnsAndOnlyOnce) {
    // Before start-up has finished the commands do nothing.
    form().ViewShell2Click();
    EXPECT_FALSE(settings().Flags4 & interfaceclass::kFlags4Shell2);
    // From here on the View handlers take effect; the click above was ignored and left the flag
    // clear.
    prg->runtimeState->startupFinished = 1;
    form().createVisibleShellPanes();
    EXPECT_TRUE(!form().shellList(1) && !form().shellList(2));  // hidden panes are not made

    // Folder, filter and columns have to be stored before the first show, as making the pane is
    // what reads them.
    settings().SelectedFolder2.setString(u16(folder_ + "/site").c_str());
    settings().ShellListFileFilter2 = 1;
    IntStoreW columns(7, 0);
    // The first entry comes back as section 1 in descending order for -2, and the entry at index 3
    // is the width of column 0, here 211.
    const int stored[] = {-2, -1, -1, 211, 60, 70, 130};  // sort by the second column, descending; widths
    for (std::uint32_t i = 0; i < 7; ++i) columns[i] = stored[i];
    settings().ShellList2ColumnWidths.setIntList(columns);
    form().ViewShell2Click();
    ASSERT_NE(form().shellList(2), nullptr);
    EXPECT_EQ(form().shellList(1), nullptr);
    EXPECT_EQ(status(), "Done creating shell objects for 'Shell 2' window...");
    ShellList* list = form().shellList(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->folder(), site);
    EXPECT_EQ(list->columnWidth(0), 211);
    EXPECT_EQ(list->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Both boxes were filled once, with the stored entries as written.
    EXPECT_EQ(form().ui->ShellListFileFilterCombo->count(), form().ui->ShellListFileFilterCombo2->count());
    EXPECT_EQ(form().ui->ShellListFileFilterCombo2->currentIndex(), 1);
    // The entry mixes a comma with the semicolons; finding it in that form shows the text was
    // loaded without being tidied.
    EXPECT_NE(filterIndex(QStringLiteral("Perl Files (*.perl;*.pl;*.pls,*.plx;")), -1);

    // Hidden and shown again: the same controls.
    const ShellList* first = list;
    // The same handler toggles: this click hides the pane and the next one shows it. The pointer
    // comparison proves that the list survived and was not made again.
    form().ViewShell2Click();
    EXPECT_TRUE(form().ui->Shell2DockablePanelSPX->isHidden());
    form().ViewShell2Click();
    EXPECT_EQ(form().shellList(2), first);

    // The pane's own close button and toggle item go through the same handler and keep the setting in step.
    form().ui->Shell2DockablePanelSPX->close();
    // Closing through the title bar must clear the flag as well, or the next View click would work
    // from a wrong state.
    EXPECT_FALSE(settings().Flags4 & interfaceclass::kFlags4Shell2);
    form().ui->Shell2DockablePanelSPX->toggleViewAction()->trigger();  // shown again through its own item
    EXPECT_TRUE(settings().Flags4 & interfaceclass::kFlags4Shell2);
    EXPECT_EQ(form().shellList(2), first);
}

TEST_F(ShellPanesTest, TheStartUpTextGoesOnceThePaneIsMadeEvenWhileItsColourHoldsTheStatusLine) {
    prg->runtimeState->startupFinished = 1;
    // A stopped clock: the coloured start-up text keeps the plain texts that follow out.
    form().StatusLine.statusTicks = [] { return std::uint64_t{10000}; };
    TZOLQEFormTestAccess::resetStatusGate();
    form().ViewShell2Click();
    ASSERT_NE(form().shellList(2), nullptr);
    // With the clock stopped the hold never runs out, so a plain text cannot replace this one. It
    // has to be removed explicitly when the pane is done.
    EXPECT_NE(status(), QStringLiteral("Creating and initializing shell..."));
}

TEST_F(ShellPanesTest, AFolderThatIsGoneIsPassedOverSilently) {
    prg->runtimeState->startupFinished = 1;
    settings().SelectedFolder.setString(u16(folder_ + "/gone").c_str());
    // Far beyond the last entry of the box; the pane falls back to index 0 instead of leaving the
    // box without a choice.
    settings().ShellListFileFilter = 9999;
    form().ViewShell1Click();
    ASSERT_NE(form().shellList(1), nullptr);
    EXPECT_TRUE(script.shown().empty());
    // With the stored folder missing, the tree selects the home folder, and no message is shown
    // for it.
    EXPECT_EQ(form().getShell1Tree(1)->selectedPath(), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(form().getShell1Tree(0), nullptr);
    EXPECT_EQ(form().ui->ShellListFileFilterCombo->currentIndex(), 0);
}

TEST_F(ShellPanesTest, AChosenFilterSetsTheListsPatternsAndItsIndex) {
    prg->runtimeState->startupFinished = 1;
    settings().SelectedFolder.setString(u16(folder_ + "/site").c_str());
    form().ViewShell1Click();
    ShellList* list = form().shellList(1);
    ASSERT_NE(list, nullptr);
    QComboBox* box = form().ui->ShellListFileFilterCombo;
    const struct {
        const char* entry;
        const char* mask;
    } cases[] = {
        {"All Files (*.*)", "*.*"},
        {"CSS Files (*.css)", "*.css"},
        {"No parenthesis", "*.css"},      // left as it was
        {"Unclosed (*.htm", "*.css"},     // left as it was
        {"Spaced ( *.a;*.b )  ", "*.a;*.b "},  // the filter itself trims each pattern
    };
    // The order of the cases matters. The two malformed entries expect "*.css" because that is the
    // mask the CSS case left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        int index = box->findText(QString::fromUtf8(c.entry));
        if (index < 0) {
            // Entries the box lacks are appended. "Spaced" is the last case and is added last, so
            // the stored index ends up as count() - 1. Its mask loses the blank after the
            // parenthesis but keeps the one before the closing parenthesis, giving "*.a;*.b ".
            box->addItem(QString::fromUtf8(c.entry));
            index = box->count() - 1;
        }
        box->setCurrentIndex(index);
        form().ShellListFileFilterComboChange(box);
        EXPECT_EQ(list->fileMask(), QString::fromUtf8(c.mask));
    }
    EXPECT_EQ(settings().ShellListFileFilter, box->count() - 1);
    // Another sender, or the box of a pane not made yet, changes nothing.
    form().ShellListFileFilterComboChange(form().ui->ViewShell1);
    form().ShellListFileFilterComboChange(form().ui->ShellListFileFilterCombo2);
    EXPECT_EQ(list->fileMask(), QStringLiteral("*.a;*.b "));

    box->setCurrentIndex(box->findText(QStringLiteral("CSS Files (*.css)")));
    form().ShellListFileFilterComboChange(box);
    ASSERT_TRUE(loaded(list));
    // The folder "css" stays although it does not match the mask, because the filter applies to
    // files and not to folders.
    EXPECT_EQ(names(list), (QStringList{"css", "style.css"}));
}

TEST_F(ShellPanesTest, TheTreesFolderGoesToTheStatusBarFromATreeOnly) {
    prg->runtimeState->startupFinished = 1;
    form().ViewShell1Click();
    ShellTree* tree = form().getShell1Tree(1);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->setSelectedPath(site));
    EXPECT_EQ(status(), site);
    // A known text is put in place first, so a handler that wrongly reacted to the list or to null
    // would visibly overwrite it.
    form().showStatusMessage(u"unchanged", 0);
    form().ShellTreeChange(form().shellList(1));
    form().ShellTreeChange(nullptr);
    EXPECT_EQ(status(), "unchanged");
}

TEST_F(ShellPanesTest, F5RereadsBothPanesAndNewFolderTakesTheFocusedListOnly) {
    form().ViewRefreshShellWindowsClick();  // nothing made yet, nothing to do
    prg->runtimeState->startupFinished = 1;
    settings().SelectedFolder.setString(u16(folder_ + "/site").c_str());
    settings().SelectedFolder2.setString(u16(folder_ + "/site/css").c_str());
    form().ViewShell1Click();
    form().ViewShell2Click();
    ShellList* one = form().shellList(1);
    ShellList* two = form().shellList(2);
    ASSERT_TRUE(one && two);
    // Both lists finish their first reading before the new files are written, so the late names
    // cannot come from that reading.
    ASSERT_TRUE(loaded(one));
    ASSERT_TRUE(loaded(two));
    file("site/late.htm", "");
    file("site/css/late.css", "");
    form().ViewRefreshShellWindowsClick();
    // The model rereads in the background, so the name is polled for instead of being checked
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(names(one).contains(QStringLiteral("late.htm")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(names(two).contains(QStringLiteral("late.css")), 10000);

    // Neither list has the focus: nothing is made.
    form().ui->LMDEdit1->setFocus();
    form().ShellListNewFolderClick();
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/New Folder")));
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/css/New Folder")));
    two->setFocus();
    ASSERT_TRUE(two->hasFocus());
    form().ShellListNewFolderClick();
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/New Folder")));
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/css/New Folder")).isDir());
    // The new folder is left in rename mode, ready for the user to type its name.
    EXPECT_TRUE(two->isEditingName());
}

TEST_F(ShellPanesTest, ADoubleClickOpensTheSelectedFilesAndRefusesAPipeWithTheOpenError) {
    prg->runtimeState->startupFinished = 1;
    // The pipe has the same extension as the documents, so only its file type can make the open
    // fail.
    ASSERT_EQ(::mkfifo((folder_ + "/site/pipe.htm").c_str(), 0600), 0);
    settings().SelectedFolder.setString(u16(folder_ + "/site").c_str());
    form().ViewShell1Click();
    ShellList* list = form().shellList(1);
    ASSERT_TRUE(loaded(list));
    // Clears the old selection and then adds whole rows one by one. An ASSERT in here leaves only
    // the lambda, not the test.
    auto select = [&](const QStringList& rows) {
        list->clearSelection();
        for (const QString& name : rows) {
            const QModelIndex row = list->indexOfName(name);
            ASSERT_TRUE(row.isValid()) << name.toStdString();
            list->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };
    // Two files and a folder: the two files open, hence the count of 2, and the folder is skipped.
    select({"index.htm", "about.html", "css"});
    bool handled = false;
    form().ShellListDblClickOpen(list, handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(documents().inarray, 2u);
    EXPECT_EQ(list->folder(), site);  // the folder beside the files is not entered

    // A folder alone is the list's to open.
    select({"css"});
    // Reset because the previous call set it to true; a stale value would hide whether the handler
    // left it alone.
    handled = false;
    form().ShellListDblClickOpen(list, handled);
    EXPECT_FALSE(handled);

    select({"pipe.htm"});
    script.reply(kIdCancel);
    form().ShellListDblClickOpen(list, handled);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_NE(script.shown()[0].text.find(u"it is not a regular file."), std::u16string::npos);
    EXPECT_EQ(documents().inarray, 2u);
}

TEST_F(ShellPanesTest, TheExitStoresFoldersAndColumnsAndTheDialogsStartInTheShell1Folder) {
    prg->runtimeState->startupFinished = 1;
    settings().SelectedFolder.setString(u16(folder_).c_str());
    form().ViewShell1Click();
    // The tree moves away from the stored parent folder, so the value saved below must come from
    // the tree and not from the old setting.
    ASSERT_TRUE(form().getShell1Tree(1)->setSelectedPath(site));
    form().shellList(1)->setColumnWidth(0, 222);
    form().saveShellFolders(settings());
    form().saveShellListColumns(settings());
    EXPECT_EQ(settings().SelectedFolder.view(), u16(folder_ + "/site"));
    EXPECT_EQ(settings().SelectedFolder2.view(), u"/");  // its pane was never made
    IntStoreW columns;
    // Guards the read of columns[3] below, which needs at least four entries.
    ASSERT_GT(settings().ShellList1ColumnWidths.getIntList(columns), 4);
    EXPECT_EQ(columns[3], 222);

    settings().LastOpenFileFolder.setString(u"");
    QString shown;
    // The callback reads the start folder while the dialog is up, and the rejection ends it
    // without opening a file.
    script.reply({QDialog::Rejected, {}, {}, [&](QDialog& d) {
                      shown = static_cast<QFileDialog&>(d).directory().absolutePath();
                  }});
    std::int32_t codePage = -1;
    form().openFileDialog(nullptr, nullptr, nullptr, &codePage, 0);
    EXPECT_EQ(shown, site);
}

TEST_F(ShellPanesTest, BothPanesDockedWithAFolderAndAFilterPicture) {
    prg->runtimeState->startupFinished = 1;
    std::filesystem::create_directories(folder_ + "/site/images");
    file("site/contact.htm", "");
    // A line break in a file name is legal on this file system; it puts such a name in the
    // picture.
    file("site/odd\nname.htm", "");
    settings().SelectedFolder.setString(u16(folder_ + "/site").c_str());
    settings().SelectedFolder2.setString(u16(folder_ + "/site").c_str());
    form().resize(1200, 950);
    form().ViewShell1Click();
    form().ViewShell2Click();
    QComboBox* box = form().ui->ShellListFileFilterCombo;
    box->setCurrentIndex(filterIndex(QStringLiteral("HTML Files")));
    form().ShellListFileFilterComboChange(box);
    QComboBox* box2 = form().ui->ShellListFileFilterCombo2;
    // The index is looked up in the first box and used in the second, which works because their
    // entries are in the same order.
    box2->setCurrentIndex(filterIndex(QStringLiteral("CSS Files")));
    form().ShellListFileFilterComboChange(box2);
    ASSERT_TRUE(loaded(form().shellList(1)));
    ASSERT_TRUE(loaded(form().shellList(2)));
    QTRY_VERIFY_WITH_TIMEOUT(names(form().shellList(1)).contains(QStringLiteral("index.htm")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(names(form().shellList(2)).contains(QStringLiteral("style.css")), 10000);
    EXPECT_FALSE(names(form().shellList(1)).contains(QStringLiteral("style.css")));
    waitForEvents(100);
    // The selected folder is in view in both trees.
    for (ShellTree* tree : {form().getShell1Tree(1), form().ui->ShellTree2Panel->findChild<ShellTree*>()}) {
        ASSERT_NE(tree, nullptr);
        // The tree may scroll only after its folders have loaded, so the check is repeated until
        // the current row overlaps the visible area.
        QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())), 10000);
    }
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    // Creates the screenshot folder itself, with missing parents, and succeeds when it already
    // exists.
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    const QString path = shots.filePath(QStringLiteral("shell-panes.png"));
    ASSERT_TRUE(form().grab().save(path));
    std::printf("saving screenshot: %s\n", path.toUtf8().constData());
}

}  // namespace
