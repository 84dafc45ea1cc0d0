// tbatchwizardform_test.cpp - the batch wizard window: caption and status texts, pages and their help, the
// enabling rules, drops, minimising during a run, closing with a loaded list, and screenshots.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/batchwiztargetclass.h"
#include "core/exception.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using T = BatchWizTargetClass;

// Drives a real TBatchWizardForm inside a started program. SetUp builds the window once the
// program runs, and the tests then change the shared target list, the state flags or the batch
// settings directly and read the outcome back from captions, status texts, commands and rows. Much
// of the window's behaviour appears when UpdateControls runs, so the tests call it by hand where
// the idle update would. Dialogs are answered by a ModalReplyScript, which has to exist before the
// call that opens the dialog.
class BatchWizardFormTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        window = std::make_unique<TBatchWizardForm>();
        window->resize(700, 560);
    }
    void TearDown() override {
        // The window goes before the program because its destruction still needs program state:
        // the toolbar places are written to the program's registry at that moment.
        window.reset();
        ProgramTest::TearDown();
    }

    BatchTargetList& list() { return *TBatchWizardForm::targetList(); }
    // Adds one target straight to the list, bypassing the window's commands. The check is
    // non-fatal, so a refused add is reported but the test carries on, and the returned pointer
    // may then be null.
    T* add(const char16_t* text, std::uint16_t type) {
        T* added = nullptr;
        EXPECT_EQ(addTargetToList(nullptr, &list(), text, type, &added), kAddAdded);
        return added;
    }
    bool enabled(const char* name) { return window->command(name)->isEnabled(); }

    // Held by pointer so that a test can destroy the window midway and look at what remains, or
    // build a second one.
    std::unique_ptr<TBatchWizardForm> window;
};

TEST_F(BatchWizardFormTest, CaptionAndStatusTexts) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zolvane Ruzoz Adurod"));
    // The line break in the name has to come out as a space while the ampersand stays single:
    // "a&b\nc.lst" is shown as "a&b c.lst".
    prg->batchSettings->currentListFile.setString(u"/lists/a&b\nc.lst");
    window->UpdateCaption(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zolvane Ruzoz Adurod - /lists/a&b c.lst"));
    // The list file is still set here, so it is the argument 2 that drops the name from the
    // caption.
    window->UpdateCaption(2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zolvane Ruzoz Adurod"));

    StrStoreW tool;
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusTool), prg->batchSettings->getJobTypeName(tool).view());

    struct CountCase {
        int targets;
        const char16_t* status;
        const char* tab;
    };
    const CountCase counts[] = {{0, u"0 targets.", "Target List (0)"},
                                {1, u"1 target.", "Target List (1)"},
                                {3, u"3 targets.", "Target List (3)"}};
    // Counts across the cases, since the list is never emptied between them: the case with 1 adds
    // p0, and the case with 3 adds p1 and p2. The cases must therefore stay in ascending order.
    int made = 0;
    for (const CountCase& c : counts) {
        SCOPED_TRACE(c.targets);
        for (; made < c.targets; ++made) {
            const std::u16string path = u"/site/p" + fromQString(QString::number(made)) + u".htm";
            add(path.c_str(), T::kCreateFile);
        }
        window->UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
        EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), c.status);
        EXPECT_EQ(window->findChild<ReportListView*>(QStringLiteral("TargetListView"))->count(), c.targets);
    }

    // Status text is a single line, so the break becomes a space. The call with 0 that follows
    // must leave this text standing.
    window->UpdateStatusBar(u"line one\nline two", 2);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"line one line two");
    window->UpdateStatusBar(u"ignored", 0);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"line one line two");
}

TEST_F(BatchWizardFormTest, HelpTopicsFollowThePage) {
    // Indexed by page number, so the order here must match the order of the window's pages.
    const char16_t* topics[] = {u"wizard_target_list_tab.htm", u"wizard_target_list_options_tab.htm",
                                u"wizard_exclusions_tab.htm", u"wizard_advanced_tab.htm", u"wizard_main.htm"};
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(window->selectPage(page));
        EXPECT_EQ(std::u16string(window->helpTopic()), topics[page]);
    }
    // Emitting aboutToShow runs the menu's preparation without popping it up. The loop above ended
    // on page 4, where the short caption applies; on the exclusions page the caption has to name
    // the targets.
    window->command("TargetMenu")->menu()->aboutToShow();
    EXPECT_EQ(window->command("TargetSelectAll")->text(), QStringLiteral("&Select All"));
    window->selectPage(TBatchWizardForm::kPageExclusions);
    window->command("TargetMenu")->menu()->aboutToShow();
    EXPECT_EQ(window->command("TargetSelectAll")->text(), QStringLiteral("&Select All Targets"));
}

TEST_F(BatchWizardFormTest, FirstIdleOffersTheAddTargetChooserOnce) {
    ModalReplyScript script;
    // A single reply is queued for two updates: the first opens the chooser and uses it up, the
    // second must not ask again.
    script.reply(kIdCancel);
    window->show();
    window->UpdateControls();
    window->UpdateControls();
    EXPECT_EQ(window->addTargetChooserShown, 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Ruzoz Adurod");

    // Not with automatic offers suppressed, and not for a list that has targets.
    window.reset();
    // The old window is destroyed first because the form is also reachable through a global
    // pointer and a static target list; a plain reassignment would construct the new window while
    // the old one still existed.
    window = std::make_unique<TBatchWizardForm>();
    window->state |= TBatchWizardForm::kStateNoAutoAddTargets;
    window->show();
    window->UpdateControls();
    EXPECT_EQ(window->addTargetChooserShown, 0);
}

TEST_F(BatchWizardFormTest, ARunHoldsThePageAndDisablesTheEditingCommands) {
    // The target is added before the first idle update, so that update finds a filled list and has
    // no reason to offer the chooser, for which no reply is scripted.
    add(u"/site/a.htm", T::kCreateFile);
    window->show();
    window->UpdateControls();
    EXPECT_TRUE(enabled("FileStartProcessing"));
    EXPECT_FALSE(enabled("FileStopProcessing"));
    EXPECT_TRUE(enabled("FileSave"));  // the add left the list modified
    EXPECT_EQ(window->command("PlayBtn")->text(), QStringLiteral("Start"));

    // No job is running: the busy flag and SetProcessingState together imitate the start of a run
    // as far as the window can tell.
    window->state |= TBatchWizardForm::kStateBusy;
    window->SetProcessingState(true);
    window->UpdateControls();
    EXPECT_EQ(window->activePage(), TBatchWizardForm::kPageBatchProgress);
    EXPECT_FALSE(window->selectPage(TBatchWizardForm::kPageTargetList));
    for (const char* name : {"FileExit", "TargetMenu", "OptionsMenu", "FileNew", "FileOpen", "FileSave",
                             "TargetAddBtn", "OptionsWizard"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(enabled(name));
    }
    EXPECT_TRUE(enabled("FileStopProcessing"));
    EXPECT_EQ(window->command("PlayBtn")->text(), QStringLiteral("Pause"));
    // With this bit set on top of the running state, the same button changes from Pause to Resume.
    window->processing |= 0x08;
    window->UpdateControls();
    EXPECT_EQ(window->command("PlayBtn")->text(), QStringLiteral("Resume"));
    {
        ModalReplyScript notice;  // why the window stays
        notice.reply(kIdOk);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(notice.shown().size(), 1u);
    }
    EXPECT_TRUE(window->isVisible());
    // A drop during the run is refused as a whole, and the return value counts the targets added.
    EXPECT_EQ(window->dropFiles({QStringLiteral("/site/b.htm")}), 0);

    // The run ends: the idle update sees it and gives the commands back.
    window->processing = 0;
    window->state &= ~TBatchWizardForm::kStateBusy;
    // SetProcessingState(false) is not called, so the return to the idle state rests on this
    // update alone.
    window->UpdateControls();
    EXPECT_TRUE(enabled("FileExit"));
    EXPECT_TRUE(enabled("TargetMenu"));
    EXPECT_TRUE(window->selectPage(TBatchWizardForm::kPageTargetList));
    ModalReplyScript script;
    script.reply(101);  // the unsaved list: Don't Save
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(BatchWizardFormTest, DroppedFilesBecomeTargets) {
    TempFolder folder;
    const QString base = QString::fromStdString(folder.path().string());
    // Builds a path of exactly 300 characters: the base, 1 for the slash, the filler and 4 for
    // ".htm". With a base of 20 the filler is 300 - 20 - 5 = 275, and 20 + 1 + 275 + 4 = 300. The
    // base must be shorter than 295 characters for this to hold.
    const QString longName = base + QLatin1Char('/') + QString(300 - base.size() - 5, QLatin1Char('x')) +
                             QStringLiteral(".htm");
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/sub")));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the window reads it. The upper-case extension shows that a list file is recognised
    // whatever its case.
    std::ofstream(folder.file("Batch.LST")) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<zolbatchwizardtargetlist version=\"8\"/>\n";

    struct DropCase {
        QStringList paths;
        int targets;         // in the list afterwards
        const char16_t* openedList;  // opened as the target list; null: none
    };
    // The cases build on each other. A list file dropped alone is opened and, being empty, leaves
    // 0 targets; dropped together with another file it is an ordinary target, giving 2; the folder
    // and the long path bring the total to 4.
    const DropCase drops[] = {
        {{base + QStringLiteral("/Batch.LST")}, 0, u"Batch.LST"},
        {{base + QStringLiteral("/batch.lst"), base + QStringLiteral("/a.htm")}, 2, nullptr},
        {{base + QStringLiteral("/sub"), longName}, 4, nullptr},
    };
    for (const DropCase& drop : drops) {
        SCOPED_TRACE(drop.paths.join(QLatin1Char(' ')).toStdString());
        StrStoreW& listFile = prg->batchSettings->currentListFile;
        // Cleared before each drop, otherwise the name left by the first case would make the later
        // ones look as if they had opened a list.
        listFile.setString(u"");
        window->dropFiles(drop.paths);
        EXPECT_EQ(static_cast<int>(list().inarray), drop.targets);
        if (drop.openedList) EXPECT_TRUE(listFile.view().ends_with(drop.openedList));
        else EXPECT_TRUE(listFile.isEmpty());
    }
    // The folder is a folder target; the long path arrives whole.
    bool folderFound = false;
    bool longFound = false;
    for (T* target : list()) {
        if (target->text.view() == fromQString(base + QStringLiteral("/sub"))) folderFound = target->flags & T::kFolder;
        if (target->text.view() == fromQString(longName)) longFound = true;
    }
    EXPECT_TRUE(folderFound);
    EXPECT_TRUE(longFound);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"4 targets.");

    // Through the event: only local files count.
    QMimeData data;
    // One web address and one local file: the address is skipped, so the count goes from 4 to 5.
    data.setUrls(
        {QUrl(QStringLiteral("https://example.org/x.htm")), QUrl::fromLocalFile(base + QStringLiteral("/c.htm"))});
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler: the application passes drops on only during a real drag.
    static_cast<QObject*>(window.get())->event(&event);
    EXPECT_EQ(list().inarray, 5u);
}

TEST_F(BatchWizardFormTest, ManyDroppedFilesSortOnce) {
    QStringList paths;
    // The names arrive in descending order, the reverse of what the view must show. Padding to
    // five digits makes text order equal number order, so f00000 belongs in the first row and
    // f09999 in the last.
    for (int i = 9999; i >= 0; --i) paths.push_back(QStringLiteral("/nowhere/f%1.htm").arg(i, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(window->dropFiles(paths), 10000);
    ReportListView* view = window->targetListWidget();
    ASSERT_EQ(view->count(), 10000);
    EXPECT_EQ(view->itemText(0, 0), QStringLiteral("f00000.htm"));
    EXPECT_EQ(view->itemText(9999, 0), QStringLiteral("f09999.htm"));
}

TEST_F(BatchWizardFormTest, MinimisingDuringARunMinimisesEveryWindow) {
    QWidget other;
    other.show();
    window->show();
    window->showMinimized();
    EXPECT_FALSE(other.isMinimized());
    // Restored so that the next showMinimized is a real change of state, this time with a run in
    // progress.
    window->showNormal();

    int dummy = 0;
    window->job = reinterpret_cast<BatchWizardJobClass*>(&dummy);  // never dereferenced by the window
    window->state |= TBatchWizardForm::kStateBusy;
    window->showMinimized();
    EXPECT_TRUE(other.isMinimized());
    // The pointer refers to a local variable that ends with this test, while the window lives
    // until TearDown, so it must be cleared here.
    window->job = nullptr;
    window->state &= ~TBatchWizardForm::kStateBusy;
}

// The close button during a run: the window stays and says why, as the main window does; after the run it closes.
TEST_F(BatchWizardFormTest, ClosingDuringARunIsRefusedWithANotice) {
    window->show();
    window->state |= TBatchWizardForm::kStateBusy;
    ModalReplyScript script;
    script.reply(kIdOk);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Ruzoz Adurod is Processing.");
    EXPECT_EQ(script.shown()[0].instruction, u"Zolvane: The Ruzoz Adurod is still processing.");
    EXPECT_NE(script.shown()[0].text.find(u"Please stop the Ruzoz Adurod processing"), std::u16string::npos);

    window->state &= ~TBatchWizardForm::kStateBusy;
    // Nothing was added to the list, so there are no unsaved changes to ask about and the number
    // of dialogs stays at 1.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(BatchWizardFormTest, ClosingWithALoadedListLeavesNoRowBehind) {
    for (int i = 0; i < 50; ++i) {
        const std::u16string path = u"/site/" + fromQString(QString::number(i)) + u".htm";
        add(path.c_str(), T::kCreateFile);
    }
    // The rows go before the view; the list goes with the window (AddressSanitizer watches the rest).
    window.reset();
    // Both globals must be null once the window is gone, so that code outside it cannot reach a
    // destroyed view or form.
    EXPECT_EQ(targetListView(), nullptr);
    EXPECT_EQ(BatchWizardForm, nullptr);
}

TEST_F(BatchWizardFormTest, TheToolbarKeepsItsPlaceUnderItsOwnKeyAcrossARestart) {
    QToolBar* toolbar = window->findChild<QToolBar*>(QStringLiteral("BatchWizardToolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(window->toolBarArea(toolbar), Qt::TopToolBarArea);  // the first start: under the menu bar
    EXPECT_FALSE(toolbar->isAreaAllowed(Qt::BottomToolBarArea));
    window->addToolBar(Qt::RightToolBarArea, toolbar);
    window.reset();  // the places are stored as the window goes

    KXRegistryExW& registry = *prg->globalConfig.registry;
    registry.setRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.keyExists(TBatchWizardForm::kToolbarPositionsKey));
    ASSERT_TRUE(registry.openKey(TBatchWizardForm::kToolbarPositionsKey, false));
    EXPECT_NE(registry.registry().readString(kDockLayoutValue).find(u"BatchWizardToolbar\tright"),
              std::u16string::npos);
    // This is the program's own registry object rather than a separate one, so the key opened for
    // the check is closed before the next window is built.
    registry.close();

    window = std::make_unique<TBatchWizardForm>();
    // The earlier pointer died with the first window, so the toolbar is looked up again. Its area
    // is checked without showing the window, which means the constructor has already restored the
    // place.
    toolbar = window->findChild<QToolBar*>(QStringLiteral("BatchWizardToolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(window->toolBarArea(toolbar), Qt::RightToolBarArea);
}

TEST_F(BatchWizardFormTest, Screenshots) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    add(u"https://example.org/", T::kCreateUrl);
    add(u"https://example.org/docs/guide.htm", T::kCreateUrl);
    add(u"/home/user/site", T::kCreateFolder);
    T* done = add(u"/home/user/site/index.html", T::kCreateFile);
    // The ampersand and the tags are part of the file name; the picture shows whether the list
    // draws them literally.
    add(u"/home/user/site/a&b <b>bold</b>.htm", T::kCreateFile);
    done->errors = 2;
    done->warnings = 5;
    done->misspellings = 0;
    // The counts were written straight into the target, so its row has to be refreshed before the
    // picture can show them.
    window->refreshTargetRow(*done);
    window->state |= TBatchWizardForm::kStateNoAutoAddTargets;
    window->show();
    window->UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
    for (const char16_t* line : {u"Processing target 1 of 5: https://example.org/",
                                 u"Downloaded 12,345 bytes.", u"2 errors, 5 warnings in index.html"})
        window->AddProgressText(line, 1);
    const char* names[] = {"batchwizard-targetlist.png", "batchwizard-listoptions.png", "batchwizard-exclusions.png",
                           "batchwizard-advanced.png", "batchwizard-progress.png"};
    for (int page = 0; page < 5; ++page) {
        window->selectPage(page);
        // Gives the newly selected page time to lay itself out and paint before it is grabbed.
        waitForEvents(30);
        const QString path = shots.filePath(QLatin1String(names[page]));
        ASSERT_TRUE(window->grab().save(path));
        std::printf("batch window screenshot: %s\n", path.toUtf8().constData());
    }
    EXPECT_NE(window->progressText().find(u"2 errors, 5 warnings in index.html"), std::u16string::npos);
}

}  // namespace
