// tzolqeform_documents_test.cpp - tests of the main window's open documents: both document tab strips kept in
// step with the document array, selection after a tab goes, the saved state shown in tab and row, the
// open-documents list, opening files that are gone or odd, the last open files, and no typing where no document
// is open.
#include "mainwindow/tzolqeform.h"

#include "core/char16.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/parserclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/zoltimer.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/stringarraystorew.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class DocumentTabsTest : public DocumentWindowTest {
protected:
    int rowsOf(const fileinfoclass* d) {
        int rows = 0;
        for (int row = 0; row < form().ui->OpenedListView->count(); ++row)
            rows += form().ui->OpenedListView->item(row).data == d;
        return rows;
    }
};

}  // namespace

TEST_F(DocumentTabsTest, BothStripsFollowTheArrayAndTheFirstTabIsSelected) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(open(), 0);
    ASSERT_EQ(documents().inarray, 3u);
    for (int pane : {1, 2}) {
        ASSERT_EQ(tabs(pane).count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tabDocument(pane, i), document(static_cast<std::uint32_t>(i)));
        EXPECT_EQ(tabs(pane).tabText(0), "[Untitled]");
        EXPECT_EQ(tabs(pane).tabImage(0), -1);
    }
    // The strip without a selection took its first tab; the main strip then selected each new document.
    EXPECT_EQ(tabs(2).currentIndex(), 0);
    EXPECT_EQ(form().getCurrentFileInfo(), document(2));
    EXPECT_EQ(form().ui->LMDEdit1->editDocument(), document(2)->editDocument);
    EXPECT_EQ(form().ui->OpenedListView->count(), 3);
}

TEST_F(DocumentTabsTest, ADraggedTabReordersTheArrayTheOtherStripAndTheOpenedList) {
    std::vector<fileinfoclass*> opened;
    for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm"}) {
        fileinfoclass* d = nullptr;
        ASSERT_EQ(open(file(name, name), 0, &d), 0);
        opened.push_back(d);
    }
    form().resize(800, 600);
    ASSERT_TRUE(showActive(form()));
    const auto expectOrder = [&](const std::vector<fileinfoclass*>& order) {
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(document(i), order[i]);
            EXPECT_EQ(tabDocument(1, static_cast<int>(i)), order[i]);
            EXPECT_EQ(tabDocument(2, static_cast<int>(i)), order[i]);
            EXPECT_EQ(rowsOf(order[i]), 1);  // the list keeps its own sort order, one row a document
            EXPECT_EQ(fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl2, order[i]), static_cast<int>(i));
        }
    };

    // The user drags the first tab past the third with the mouse.
    TabStrip& strip = tabs(1);
    ASSERT_TRUE(strip.isMovable());
    const QPoint from = strip.tabRect(0).center();
    const QPoint to = strip.tabRect(2).center() + QPoint(strip.tabRect(2).width() / 4, 0);
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&strip, from + (to - from) * step / 10);
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(waitUntil([&] { return document(0) == opened[1]; }));  // once the drag passed the third tab
    expectOrder({opened[1], opened[2], opened[0], opened[3]});
    // The press chose the dragged tab: its document shows, at its new place.
    EXPECT_EQ(form().getCurrentFileInfo(), opened[0]);
    EXPECT_EQ(tabs(1).currentIndex(), 2);
    EXPECT_EQ(form().ui->LMDEdit1->editDocument(), opened[0]->editDocument);

    // A move in the second strip, to the end, is followed by the first strip too.
    tabs(2).moveTab(0, 3);
    expectOrder({opened[2], opened[0], opened[3], opened[1]});
    EXPECT_EQ(form().getCurrentFileInfo(), opened[0]);
    EXPECT_EQ(tabs(1).currentIndex(), 1);

    // A document opened now goes after them all.
    fileinfoclass* e = nullptr;
    ASSERT_EQ(open(file("e.htm", "e"), 0, &e), 0);
    expectOrder({opened[2], opened[0], opened[3], opened[1], e});
}

TEST_F(DocumentTabsTest, ATabDraggedOnTheRunningWindowStaysWhereItWasDropped) {
    // As on a desktop: start-up has finished, and between the mouse's small steps the window's idle handler,
    // timers and queued calls run (past the start-up's welcome and notices, which are tested elsewhere).
    prg->runtimeState->startupFinished = 1;
    form().IdleStages.IdleCount = TZOLQEFormTestAccess::kIdleCountLimit;
    std::vector<fileinfoclass*> opened;
    for (const char* name : {"a.htm", "b.htm", "c.htm"}) {
        fileinfoclass* d = nullptr;
        ASSERT_EQ(open(file(name, name), 0, &d), 0);
        opened.push_back(d);
    }
    form().resize(800, 600);
    ASSERT_TRUE(showActive(form()));
    const auto settle = [&] {
        waitForEvents(5);
        form().ApplicationEvents1Idle();
    };
    settle();
    TabStrip& strip = tabs(1);
    const QPoint from = strip.tabRect(2).center();
    const QPoint to = strip.tabRect(0).center() - QPoint(strip.tabRect(0).width() / 4, 0);
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, from);
    settle();
    for (QPoint at = from; at.x() > to.x();) {
        at.rx() = std::max(to.x(), at.x() - 3);
        QTest::mouseMove(&strip, at);
        settle();
    }
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return document(0) == opened[2];
    }));
    for (int i = 0; i < 20; ++i) settle();  // the drop's animation ends, idle runs on
    const std::vector<fileinfoclass*> order{opened[2], opened[0], opened[1]};
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(document(i), order[i]);
        EXPECT_EQ(tabDocument(1, static_cast<int>(i)), order[i]);
        EXPECT_EQ(tabDocument(2, static_cast<int>(i)), order[i]);
    }
    EXPECT_EQ(strip.currentIndex(), 0);
    EXPECT_EQ(form().getCurrentFileInfo(), opened[2]);
}

TEST_F(DocumentTabsTest, DeletingATabSelectsTheNeighbourAsDesigned) {
    for (int i = 0; i < 3; ++i) open();
    fileinfoclass* a = document(0);
    fileinfoclass* b = document(1);
    fileinfoclass* c = document(2);

    tabs(1).selectTab(2);
    tabinfoclass::DeleteTab(strips(), c, &documents(), tabinfoclass::kDeleteDocument);
    EXPECT_EQ(tabs(1).currentIndex(), 1);  // the selected last of three: the new last
    EXPECT_EQ(form().getCurrentFileInfo(), b);
    EXPECT_EQ(documents().indexOf(c), -1);
    EXPECT_EQ(form().ui->OpenedListView->count(), 2);

    tabinfoclass::DeleteTab(strips(), a, &documents(), 0);  // before the selected one: b stays selected
    EXPECT_EQ(form().getCurrentFileInfo(), b);
    EXPECT_EQ(tabs(1).currentIndex(), 0);
    EXPECT_EQ(documents().indexOf(a), 0);  // still in the array without flag 1
    EXPECT_EQ(form().TabSelection.TabSwitchingEnabled, 1);
    EXPECT_EQ(form().TabSelection.FocusEditorOnTabChange, 1);

    form().TabSelection.TabSwitchingEnabled = 0;
    EXPECT_EQ(form().selectTab(form().ui->LMDTabControl1, b, nullptr, 0), 6);
    form().TabSelection.TabSwitchingEnabled = 1;
    // a has no tab any more: the strip's selected document stays.
    EXPECT_EQ(form().selectTab(form().ui->LMDTabControl1, a, nullptr, 0), 0);
    EXPECT_EQ(form().getCurrentFileInfo(), b);

    tabinfoclass::DeleteTab(strips(), b, &documents(), tabinfoclass::kDeleteDocument);
    EXPECT_EQ(tabs(1).count(), 0);
    EXPECT_EQ(tabs(1).currentIndex(), -1);
    EXPECT_EQ(form().getCurrentFileInfo(), nullptr);
    EXPECT_THROW(tabinfoclass::DeleteTab(strips(), nullptr, &documents(), 0), Exception);
}

TEST_F(DocumentTabsTest, AClosedTabsEditorGoesAtTheNextIdleCall) {
    // Every editor document keeps a hidden worker editor; a retired one waits for the next idle call, no longer.
    const auto editors = [] {
        int count = 0;
        for (const QWidget* widget : QApplication::allWidgets()) count += widget->inherits("QsciScintilla") ? 1 : 0;
        return count;
    };
    state().startupFinished = 1;  // the idle call below only frees what was retired
    const int before = editors();
    fileinfoclass* closed = nullptr;
    ASSERT_EQ(open({}, 0, &closed), 0);
    ASSERT_NE(closed, nullptr);
    EXPECT_GT(editors(), before);
    tabinfoclass::DeleteTab(strips(), closed, &documents(), tabinfoclass::kDeleteDocument);
    EXPECT_GT(editors(), before);  // retired inside the close, still alive
    form().ApplicationEvents1Idle();
    EXPECT_EQ(editors(), before);
    EXPECT_EQ(form().RetiredObjects->inarray, 0u);
}

TEST_F(DocumentTabsTest, UpdateResultsAndSwaps) {
    open();
    fileinfoclass* old = document(0);
    EXPECT_EQ(tabinfoclass::UpdateTab(strips(), nullptr, &documents(), 1), 1);
    EXPECT_EQ(tabinfoclass::UpdateTab(strips(), nullptr, &documents(), 0), -4);
    EXPECT_EQ(tabinfoclass::UpdateTab(nullptr, old, &documents(), 0), -2);
    EXPECT_EQ(tabinfoclass::AddNewTabNew(strips(), &documents(), nullptr), -2);

    auto replacement = std::make_unique<fileinfoclass>(&documents());
    replacement->path.setString(u"/x/new & improved.htm");
    replacement->hasFile = 1;
    EXPECT_EQ(tabinfoclass::UpdateForFileInfoChange(strips(), replacement.get(), old, &documents(), 1 | 2 | 4), 0);
    fileinfoclass* now = replacement.get();
    EXPECT_EQ(document(0), now);
    EXPECT_EQ(tabDocument(1, 0), now);
    EXPECT_EQ(tabDocument(2, 0), now);
    EXPECT_EQ(tabs(1).tabText(0), "new && improved.htm");  // "&" is no mnemonic
    EXPECT_EQ(tabs(1).tabHint(0), "/x/new & improved.htm");
    EXPECT_EQ(form().ui->OpenedListView->item(0).data, now);
    replacement.release();  // the array owns it now
    delete old;             // the old object was not deleted by the swap
    fileinfoclass stranger;
    EXPECT_THROW(tabinfoclass::UpdateForFileInfoChange(strips(), now, &stranger, &documents(), 1), Exception);
}

TEST_F(DocumentTabsTest, EditingTheCurrentDocumentMarksTabRowAndDropsThePlaceholder) {
    open();
    fileinfoclass* current = document(0);
    current->flags |= fileinfoclass::kStartupPlaceholder;
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    current->editDocument->insertText(0, u"<p>");
    EXPECT_EQ(tabs(1).tabText(0), "[Untitled]**");
    EXPECT_EQ(tabs(1).tabImage(0), tabinfoclass::kModifiedImage);
    EXPECT_EQ(tabs(2).tabImage(0), tabinfoclass::kModifiedImage);
    EXPECT_EQ(form().ui->OpenedListView->item(0).caption, "[Untitled]**");
    EXPECT_EQ(current->flags & fileinfoclass::kStartupPlaceholder, 0u);
    EXPECT_EQ(current->lastSavedState, 0);
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "CHANGED");

    current->setSaved(true);
    EXPECT_EQ(tabs(1).tabText(0), "[Untitled]");
    EXPECT_EQ(tabs(1).tabImage(0), -1);
    EXPECT_EQ(current->lastSavedState, 1);
    // The same state again refreshes nothing: a caption changed behind its back stays.
    tabs(1).setTabText(0, "stale");
    current->setSaved(true);
    EXPECT_EQ(tabs(1).tabText(0), "stale");
}

TEST_F(DocumentTabsTest, OpenedListRowsFollowTheirDocuments) {
    open();
    fileinfoclass* d = document(0);
    form().updateOpenedListRows(d, 1);  // a duplicate row
    EXPECT_EQ(rowsOf(d), 2);
    form().updateOpenedListRows(d, 2);  // removes all of them
    EXPECT_EQ(rowsOf(d), 0);
    form().updateOpenedListRows(d, 4);  // refreshing a document without a row adds one
    EXPECT_EQ(rowsOf(d), 1);
    EXPECT_EQ(form().ui->OpenedListView->item(0).subItems.value(2), "[Untitled]");

    form().ui->OpenedListView->clear();
    form().ui->OpenDockablePanelSPX->hide();
    form().refillOpenedList(0);
    EXPECT_EQ(form().ui->OpenedListView->count(), 0);
    form().refillOpenedList(1);
    EXPECT_EQ(form().ui->OpenedListView->count(), 1);
}

TEST_F(DocumentTabsTest, OddNamesOpen) {
    const std::string odd = file("a b \"q\" #1 %20 \u00e9t\u00e9:x.htm", "<p>text</p>\n");
    ASSERT_EQ(open(odd), 0);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0)->path.toU16String(), u16(odd));
    EXPECT_TRUE(document(0)->hasFile);
    EXPECT_FALSE(document(0)->isModified());
    EXPECT_EQ(tabs(1).tabText(0), QString::fromStdString("a b \"q\" #1 %20 \u00e9t\u00e9:x.htm"));

}

TEST_F(DocumentTabsTest, AFailedOpenSaysWhyInOneSentenceInADialogWideEnoughForThePath) {
    std::filesystem::create_directories(folder_ + "/folder.htm");
    ASSERT_EQ(::mkfifo((folder_ + "/pipe.htm").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder_ + "/gone.htm", "it does not exist"},
        {folder_ + "/folder.htm", "it is a folder"},
        {folder_ + "/pipe.htm", "it is not a regular file"},
        {folder_ + "/gone/inner.htm", "it does not exist"},
        {folder_ + "/site/articles/spring-issue.html", "it does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::u16string text = u"An error occurred trying to open \"" + u16(c.path) + u"\"";
        ModalReply reply;
        reply.result = kIdCancel;
        bool pathWhole = false;
        reply.fill = [&](QDialog& dialog) {
            dialog.show();
            waitForEvents(50);
            // The path and what comes before it fit on one line of the label: the path is never broken.
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (!label->text().startsWith(QString::fromStdU16String(text))) continue;
                pathWhole = label->width() >= label->fontMetrics().horizontalAdvance(QString::fromStdU16String(text));
            }
            const QString shot = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("openfailed.png");
            ASSERT_TRUE(dialog.grab().save(shot));
        };
        script.reply(std::move(reply));
        EXPECT_EQ(open(c.path), -6);
        EXPECT_EQ(documents().inarray, 0u);
        ASSERT_FALSE(script.shown().empty());
        const ModalDialogRecord& shown = script.shown().back();
        EXPECT_EQ(shown.caption, u"Zolvane: Error Opening File");
        EXPECT_EQ(shown.instruction, u"Can't open document.");
        // The path once, the reason, an error icon; the footer's guesses only for a file that is not there.
        EXPECT_EQ(shown.text, text + u": " + u16(c.reason) + u".");
        EXPECT_EQ(shown.icon, 0x10);
        EXPECT_EQ(shown.footer.empty(), std::string_view(c.reason) != "it does not exist") << utf16ToUtf8(shown.footer);
        EXPECT_TRUE(pathWhole);
    }
}

// A file the user may not read. Root reads every file, so where it can it opens as another user, in a child.
TEST_F(DocumentTabsTest, AFileTheUserMayNotReadIsRefusedWithPermissionDenied) {
    const std::string path = file("closed.htm", "<p>secret</p>\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    const bool asOther = otherUserCanLookIn(folder_);
    if (::geteuid() == 0 && !asOther) GTEST_SKIP() << "needs another user: root reads every file";
    const auto openAndCheck = [&] {
        script.reply(kIdOk);
        EXPECT_EQ(open(path), -6);
        EXPECT_EQ(documents().inarray, 0u);
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().instruction, u"Can't open document.");
        EXPECT_EQ(script.shown().back().text, u"An error occurred trying to open \"" + u16(path) + u"\": permission denied.");
        EXPECT_EQ(script.shown().back().icon, 0x10);
        EXPECT_TRUE(script.shown().back().footer.empty()) << utf16ToUtf8(script.shown().back().footer);
    };
    if (asOther) {
        const ChildResult result = runInChild([&] {
            if (!becomeOtherUser()) return 90;
            openAndCheck();
            return ::testing::Test::HasFailure() ? 1 : 0;  // the child printed what failed
        });
        EXPECT_EQ(result.exitCode, 0) << result;
    } else {
        openAndCheck();
    }
}

TEST(OpenFailedText, OneSentenceNamesThePathAndTheReason) {
    const struct {
        int error;
        const char16_t* text;
    } cases[] = {
        {ENOENT, u"Cannot open \"/w/a b.htm\": it does not exist."},
        {ENOTDIR, u"Cannot open \"/w/a b.htm\": it does not exist."},
        {EISDIR, u"Cannot open \"/w/a b.htm\": it is a folder."},
        {EACCES, u"Cannot open \"/w/a b.htm\": permission denied."},
        {EPERM, u"Cannot open \"/w/a b.htm\": permission denied."},
        {TZOLQEFormTestAccess::kOpenErrorNotRegularFile, u"Cannot open \"/w/a b.htm\": it is not a regular file."},
        {TZOLQEFormTestAccess::kOpenErrorUnreadable, u"Cannot open \"/w/a b.htm\": it cannot be read."},
        {EIO, u"Cannot open \"/w/a b.htm\": input/output error."},
    };
    for (const auto& c : cases) EXPECT_EQ(TZOLQEFormTestAccess::openFailedText(u"/w/a b.htm", c.error), c.text) << c.error;
}

TEST_F(DocumentTabsTest, LastOpenFilesKeepThePathsOfDocumentsWithFiles) {
    const std::string first = file("one.htm", "1");
    open(first);
    open();
    EXPECT_EQ(form().saveLastOpenFiles(0), 0);
    ASSERT_NE(form().LastOpenDocuments, nullptr);
    ASSERT_EQ(form().LastOpenDocuments->count(), 1u);
    EXPECT_EQ(form().LastOpenDocuments->getString(0)->toU16String(), u16(first));

    StringArrayStoreW stored;
    ASSERT_TRUE(stored.loadFromRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                        TZOLQEFormTestAccess::kLastOpenFilesKey, -2, 0));
    ASSERT_EQ(stored.count(), 1u);
    EXPECT_EQ(stored.getString(0)->toU16String(), u16(first));
}

TEST_F(DocumentTabsTest, AThousandDocumentsOpenAndCloseWhole) {
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(open(), 0);
    EXPECT_EQ(tabs(1).count(), 1000);
    EXPECT_EQ(tabs(2).count(), 1000);
    EXPECT_EQ(form().ui->OpenedListView->count(), 1000);
    EXPECT_EQ(form().CloseALLFiles(0x0B), 0);
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_EQ(tabs(1).count(), 0);
    EXPECT_EQ(form().ui->OpenedListView->count(), 0);
}

TEST_F(DocumentTabsTest, DocumentsOpenedInARunOnTheShownWindowKeepTheirOrderCurrentTabAndRows) {
    // Opened one after another with no event between them, as File > Open of many files does: the strips lay
    // their tabs out once the event loop runs again, and nothing else waits for that.
    form().resize(800, 600);
    ASSERT_TRUE(showActive(form()));
    std::vector<fileinfoclass*> opened;
    for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm"}) {
        fileinfoclass* d = nullptr;
        ASSERT_EQ(open(file(name, name), 0, &d), 0);
        opened.push_back(d);
    }
    const auto expectOpened = [&] {
        for (int pane : {1, 2}) {
            SCOPED_TRACE(pane);
            ASSERT_EQ(tabs(pane).count(), 4);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(tabDocument(pane, i), opened[static_cast<std::size_t>(i)]);
        }
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(document(i), opened[i]);
        EXPECT_EQ(tabs(1).currentIndex(), 3);
        EXPECT_EQ(form().getCurrentFileInfo(), opened[3]);
        EXPECT_EQ(form().ui->LMDEdit1->editDocument(), opened[3]->editDocument);
        for (fileinfoclass* d : opened) EXPECT_EQ(rowsOf(d), 1);
    };
    expectOpened();
    // Once the event loop ran the strip is in view again, with room for its tabs.
    ASSERT_TRUE(waitUntil([&] { return tabs(1).isVisible() && tabs(1).height() >= tabs(1).tabRect(3).height(); }));
    expectOpened();
    // Each tab where the layout put it, all in view.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(tabs(1).rect().intersects(tabs(1).tabRect(i)));
        EXPECT_EQ(tabs(1).tabAt(tabs(1).tabRect(i).center()), i);
    }
    EXPECT_EQ(form().CloseALLFiles(0x0B), 0);
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_EQ(tabs(1).count(), 0);
    EXPECT_EQ(form().ui->OpenedListView->count(), 0);
    EXPECT_TRUE(tabs(1).isVisible());
}

TEST_F(DocumentTabsTest, OpeningRequestsCopyTextSelectionAndTheOpenDocument) {
    const std::string page = file("page.htm", "<p>page</p>\n");
    fileinfoclass* first = nullptr;
    ASSERT_EQ(open(page, 0, &first), 0);
    ASSERT_EQ(first, document(0));
    EXPECT_EQ(first->codePage, -1);

    // The same path again selects the open document; another letter case is another file here.
    open();
    ASSERT_EQ(form().getCurrentFileInfo(), document(1));
    EXPECT_EQ(open(page), 0);
    EXPECT_EQ(documents().inarray, 2u);
    EXPECT_EQ(form().getCurrentFileInfo(), first);
    const std::string upper = file("PAGE.htm", "<p>other</p>\n");
    EXPECT_EQ(open(upper), 0);
    EXPECT_EQ(documents().inarray, 3u);

    // A copy reads the file into an untitled document, modified unless asked otherwise; kNoSelect keeps the
    // current document.
    const std::string templ = file("template.txt", "<p>page</p>\n");
    fileinfoclass* copy = nullptr;
    ASSERT_EQ(open(templ, AddNewFileTabParmClass::kCopy | AddNewFileTabParmClass::kCopySaved |
                             AddNewFileTabParmClass::kNoSelect, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->hasFile);
    EXPECT_TRUE(copy->path.view().empty());
    EXPECT_FALSE(copy->isModified());
    EXPECT_EQ(copy->editDocument->lineText(0), u"<p>page</p>");
    EXPECT_NE(form().getCurrentFileInfo(), copy);
    fileinfoclass* changed = nullptr;
    ASSERT_EQ(open(templ, AddNewFileTabParmClass::kCopy, &changed), 0);
    EXPECT_TRUE(changed->isModified());
    EXPECT_EQ(changed->lastSavedState, 0);

    // A new document takes the record's text; the record owns it and its path copy.
    AddNewFileTabParmClass request;
    request.initialText = std::make_unique<StrStoreW>(u"template text");
    request.flags = AddNewFileTabParmClass::kTreatAsHtml;
    fileinfoclass* fresh = nullptr;
    request.outDocument = &fresh;
    ASSERT_EQ(form().AddNewFileTab(request), 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->editDocument->lineText(0), u"template text");
    EXPECT_EQ(fresh->getFileType(), 1);
    EXPECT_FALSE(fresh->isModified());

    script.reply(kIdCancel);
    fileinfoclass* failed = first;
    EXPECT_EQ(open(folder_ + "/missing.htm", 0, &failed), -6);
    EXPECT_EQ(failed, nullptr);  // never left pointing at a deleted document
}

TEST_F(DocumentTabsTest, AnUntouchedPlaceholderGivesWayAndAnEditedOneStays) {
    ASSERT_EQ(open({}, AddNewFileTabParmClass::kPlaceholder), 0);
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);
    const std::string page = file("a.htm", "a");
    ASSERT_EQ(open(page), 0);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0)->path.toU16String(), u16(page));
    EXPECT_EQ(tabs(1).count(), 1);

    form().CloseALLFiles(0x0B);
    ASSERT_EQ(open({}, AddNewFileTabParmClass::kPlaceholder), 0);
    document(0)->editDocument->insertText(0, u"typed");
    ASSERT_EQ(open(page), 0);
    EXPECT_EQ(documents().inarray, 2u);
    EXPECT_EQ(document(0)->flags & fileinfoclass::kStartupPlaceholder, 0u);
}

TEST_F(DocumentTabsTest, CloseAllAsksAboutModifiedDocumentsAndLosesNothing) {
    const std::string pathA = file("a.htm", "a");
    const std::string pathB = file("b.htm", "b");
    open(pathA);
    open(pathB);
    open();  // untouched: never asked about
    modify(document(0));
    modify(document(1));

    // Ask only: one question per modified document, from the last; nothing closes.
    script.reply(TZOLQEFormTestAccess::kDontSaveAnswer);
    script.reply(TZOLQEFormTestAccess::kDontSaveAnswer);
    EXPECT_EQ(form().CloseALLFiles(0x18), 0);
    ASSERT_EQ(script.shown().size(), 2u);
    const ModalDialogRecord& asked = script.shown()[0];
    EXPECT_EQ(asked.caption, u"Zolvane: Save Changes?");
    EXPECT_EQ(asked.instruction, u"Save changes to \"b.htm\"?");
    std::vector<std::u16string> captions;
    for (const ModalButton& button : asked.buttons) captions.push_back(button.caption);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"&Save", u"Do&n't Save", u"Save &All", u"Cancel"}));
    EXPECT_EQ(documents().inarray, 3u);

    // Cancel (or a dialog nobody answered) stops at once with everything open.
    script.reply(kIdCancel);
    EXPECT_EQ(form().CloseALLFiles(0x18), 1);
    EXPECT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(form().CloseALLFiles(0x1A), 0);  // asks nothing
    EXPECT_EQ(script.shown().size(), 3u);

    // "Save &All" saves this and every later modified document without asking, then closes all.
    script.reply(TZOLQEFormTestAccess::kSaveAllAnswer);
    EXPECT_EQ(form().CloseALLFiles(0), 0);
    EXPECT_EQ(script.shown().size(), 4u);
    ASSERT_EQ(documents().inarray, 1u);  // the placeholder of the empty strips
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);
    EXPECT_EQ(contentOf(pathA), "xa");
    EXPECT_EQ(contentOf(pathB), "xb");
}

TEST_F(DocumentTabsTest, SavingOnCloseKeepsTheMarkAndAsksBeforeReplacingBytes) {
    const std::string marked = file("marked.htm", "\xEF\xBB\xBF" "a");
    const std::string broken = file("broken.htm", "\xEF\xBB\xBF" "b\xFF");
    open(marked);
    script.reply(kIdOk);  // told that broken.htm holds bytes that could not be read
    open(broken);
    ASSERT_EQ(script.shown().size(), 1u);
    modify(document(0));
    modify(document(1));

    // Saving broken.htm asks first: No keeps it and everything open.
    script.reply(TZOLQEFormTestAccess::kSaveAnswer);
    script.reply(kIdNo);
    EXPECT_EQ(form().CloseALLFiles(0), 1);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_NE(script.shown()[2].text.find(u"replacement characters"), std::u16string::npos);
    EXPECT_EQ(contentOf(broken), "\xEF\xBB\xBF" "b\xFF");
    EXPECT_EQ(documents().inarray, 2u);

    script.reply(TZOLQEFormTestAccess::kSaveAllAnswer);
    script.reply(kIdYes);
    EXPECT_EQ(form().CloseALLFiles(0), 0);
    EXPECT_EQ(documents().inarray, 1u);  // the placeholder
    EXPECT_EQ(contentOf(broken), "\xEF\xBB\xBF" "xb\xEF\xBF\xBD");
    EXPECT_EQ(contentOf(marked), "\xEF\xBB\xBF" "xa");
}

TEST_F(DocumentTabsTest, CloseAllKeepsAnUntitledDocumentWhoseSaveAsIsCancelled) {
    open();
    modify(document(0));
    script.reply(TZOLQEFormTestAccess::kSaveAnswer);
    script.reply(QDialog::Rejected);  // the Save As dialog
    EXPECT_EQ(form().CloseALLFiles(0), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].kind, ModalKind::FileDialog);
    EXPECT_EQ(documents().inarray, 1u);
    EXPECT_EQ(form().CloseALLFiles(0x0B), 0);
    EXPECT_EQ(documents().inarray, 0u);
}

TEST_F(DocumentTabsTest, NothingCanBeTypedWhereNoDocumentIsOpen) {
    const auto type = [](EditView* view) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view, &press);
    };
    // Before the untitled document of start-up lands, the views show the master document: keys go nowhere.
    for (EditView* view : {form().ui->LMDEdit1, form().ui->LMDEdit2}) {
        ASSERT_EQ(view->editDocument(), form().MasterEditDocument.get());
        type(view);
    }
    EXPECT_EQ(form().MasterEditDocument->text(), u"");

    ASSERT_EQ(open(), 0);
    ASSERT_EQ(form().ui->LMDEdit1->editDocument(), document(0)->editDocument);
    type(form().ui->LMDEdit1);
    EXPECT_EQ(document(0)->editDocument->text(), u"a");

    // Nor once the last document has closed and the views are back on the master document.
    EXPECT_EQ(form().CloseALLFiles(0x0B), 0);
    form().freePendingEditDocuments();
    ASSERT_EQ(form().ui->LMDEdit1->editDocument(), form().MasterEditDocument.get());
    type(form().ui->LMDEdit1);
    EXPECT_EQ(form().MasterEditDocument->text(), u"");
}

TEST_F(DocumentTabsTest, OpenedRowsShowTheSystemIconOfTheirFileType) {
    open();
    open(file("notes.txt", "n"));
    open(file("one.htm", "1"));
    open(file("two.htm", "2"));
    auto imageOf = [this](int row) { return form().ui->OpenedListView->item(row).imageIndex; };
    ASSERT_EQ(form().ui->OpenedListView->count(), 4);
    EXPECT_GE(imageOf(0), 0);
    EXPECT_EQ(imageOf(0), imageOf(1));  // untitled shows the text-file icon
    EXPECT_EQ(imageOf(2), imageOf(3));  // one image per file type
    EXPECT_LE(form().ui->SystemImageList->count(), 2);
}

TEST_F(DocumentTabsTest, ListsShowTheParserAndSortByTheClickedColumn) {
    ASSERT_EQ(addDefaultFileTypes(prg->runtimeState->fileTypes.get()), 0);
    prg->editorConfig->Flags40 &= ~0x200000u;  // no highlighting: the window has no scheme files to load
    ASSERT_EQ(open(file("b.css", "p { }\n")), 0);
    ASSERT_EQ(open(file("a.htm", "<p>\n")), 0);
    ReportListView& opened = *form().ui->OpenedListView;
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.item(0).caption, "a.htm");  // by name to start with
    EXPECT_EQ(opened.item(0).subItems.value(0), "HTML");
    EXPECT_EQ(opened.item(1).subItems.value(0), "CSS");
    emit opened.header()->sectionClicked(1);
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, 5);
    EXPECT_EQ(opened.item(0).subItems.value(0), "CSS");
    emit opened.header()->sectionClicked(1);
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, 4);
    EXPECT_EQ(opened.item(0).subItems.value(0), "HTML");

    fileinfoclass* current = form().getCurrentFileInfo();
    ASSERT_NE(current, nullptr);
    ReportListView& links = *form().ui->LinksListView;
    for (const char* bytes : {"10", "300", "-"})
        links.addItem(
            ReportListItem{QStringLiteral("1"), {"", "", "", "", QString::fromLatin1(bytes)}, -1, false, nullptr});
    emit links.header()->sectionClicked(5);
    EXPECT_EQ(current->linkSortKey, 0x80);
    EXPECT_EQ(links.itemText(0, 5), "300");
    emit form().ui->ResultsErrorsListView->header()->sectionClicked(1);
    EXPECT_EQ(current->messageSortKey, 0xD);
    emit form().ui->TagCountListView->header()->sectionClicked(1);
    EXPECT_EQ(current->tagCountSortKey, 0x20);
}

TEST_F(DocumentTabsTest, TheChangedItemFollowsTheDocumentThatJustOpened) {
    ASSERT_EQ(open(file("page.html", "<p>text</p>\n")), 0);
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "UNCHANGED");
    EXPECT_EQ(form().windowTitle(), toQString(u"Zolvane v16.03 - " + u16(folder_ + "/page.html")));
    modify(form().getCurrentFileInfo());
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "CHANGED");
    EXPECT_TRUE(form().windowTitle().endsWith("page.html**"));
    ASSERT_EQ(open(), 0);  // a new document: unchanged again
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "UNCHANGED");
    EXPECT_EQ(form().windowTitle(), "Zolvane v16.03 - [Untitled]");

    // The item catches up on the next idle call with what the editor says, whatever it showed before: an editor
    // given back editable after a check, a change the item missed.
    state().startupFinished = 1;
    form().IdleStages.IdleCount = TZOLQEFormTestAccess::kIdleCountLimit;  // past the start-up stages
    EditDocument& edit = *form().getCurrentFileInfo()->editDocument;
    edit.setReadOnly(true);
    form().updateStatusBar(TZOLQEFormTestAccess::kStatusBarFromArguments, true, true);
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "READ ONLY");
    edit.setReadOnly(false);
    form().ApplicationEvents1Idle();
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "UNCHANGED");
    modify(form().getCurrentFileInfo());
    form().updateStatusBar(TZOLQEFormTestAccess::kStatusBarUnchanged, true, false);
    form().ApplicationEvents1Idle();
    EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(), "CHANGED");
    EXPECT_TRUE(form().windowTitle().endsWith("**"));
}

TEST_F(DocumentTabsTest, ShowingTheResultsWindowKeepsTheSchemeAndTheMarkedLines) {
    // Message lines coloured only while the results window shows; the window starts hidden.
    state().startupFinished = 1;
    ASSERT_EQ(open(file("a.html", "<p>one\n<p>two\n")), 0);
    fileinfoclass* page = document(0);
    prg->editorConfig->Flags40 |= prgconfigclass::kFlags40LineColourOptions;
    prg->interfaceSettings->Flags5 |= interfaceclass::kFlags5LineColoursWithResultsOnly;
    prg->interfaceSettings->Flags40 &= ~interfaceclass::kFlags40ResultsShown;
    form().updateLineColoursFlag();
    ASSERT_FALSE(form().ShowLineColours);
    // Marks and a scheme that applying the scheme again would replace (the page has no check to mark from).
    page->setLineClass(0, 1);
    page->editDocument->setActiveSyntaxScheme(u"");

    // Shown and hidden: the lines take their colours and lose them, and nothing is worked out again.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        form().ViewResultsClick();
        EXPECT_EQ(form().ShowLineColours, shown);
        EXPECT_EQ(page->getLineClass(0), 1);
        EXPECT_EQ(page->editDocument->activeSyntaxScheme(), u"");
    }
    // The two hide commands take the colours away as the View item does, and leave the marks alone too.
    for (void (TZOLQEFormTestAccess::*hide)() :
         {&TZOLQEFormTestAccess::HideResultsWindowClick, &TZOLQEFormTestAccess::ResultsPopupHideResultsWindowClick}) {
        form().ViewResultsClick();
        ASSERT_TRUE(form().ShowLineColours);
        (form().*hide)();
        EXPECT_FALSE(form().ShowLineColours);
        EXPECT_EQ(page->getLineClass(0), 1);
        EXPECT_EQ(page->editDocument->activeSyntaxScheme(), u"");
    }
    // A changed colour option marks the lines again: without a check, none.
    prg->editorConfig->Flags40 &= ~prgconfigclass::kFlags40ColorErrorLines;
    form().updateLineColoursFlag();
    EXPECT_EQ(page->getLineClass(0), 0);
}

TEST_F(DocumentTabsTest, DestroyingTheWindowWithDocumentsOpenIsClean) {
    form().resize(800, 600);
    form().show();
    ASSERT_EQ(open(file("a.html", "<p>one\n<p>two\n")), 0);
    ASSERT_EQ(open(file("b.html", "<b>x</b>\n")), 0);
    fileinfoclass* first = document(0);
    first->setLineClass(0, 1);
    prg->editorConfig->Flags40 |= 0x20000000;
    prg->interfaceSettings->Flags5 = 0;
    form().updateLineColoursFlag();
    flashLine(form().ui->LMDEdit1, 0, 0x00FF00);
    // Each view shows a document: the split pane the first, the main strip the second.
    form().ui->LMDEdit2->setEditDocument(first->editDocument);
    form().ui->LMDStructureEdit->setEditDocument(first->editDocument);
    waitForEvents(20);
    // The window goes with its documents, the run-time state and the engine; its views and strips, which Qt
    // deletes after them, are looked at when the first child goes (the main timer, made first): a paint, a
    // keystroke or a tab change arriving then must reach nothing of the window.
    struct Late {
        bool viewCallbacks = false;
        bool viewDocuments = false;
        bool stripsLoud = false;
        bool timerRunning = false;
    } late;
    // The controls outlive the window object by then: they are taken now.
    const std::vector<EditView*> views = {form().ui->LMDEdit1, form().ui->LMDEdit2, form().ui->LMDStructureEdit};
    const std::vector<TabStrip*> strips = {form().ui->LMDTabControl1->tabs(), form().ui->LMDTabControl2->tabs()};
    ZolTimer* fiveMinutes = form().ui->FiveMinuteTimer;
    fiveMinutes->setEnabled(true);
    QObject::connect(form().ui->Timer1, &QObject::destroyed, [&] {
        for (EditView* view : views) {
            late.viewCallbacks = late.viewCallbacks || view->linesPainted || view->statusChanged || view->entered;
            late.viewDocuments = late.viewDocuments || view->editDocument();
        }
        for (TabStrip* strip : strips) late.stripsLoud = late.stripsLoud || !strip->signalsBlocked();
        late.timerRunning = fiveMinutes->isEnabled();
    });
    form_.reset();
    EXPECT_FALSE(late.viewCallbacks);
    EXPECT_FALSE(late.viewDocuments);
    EXPECT_FALSE(late.stripsLoud);
    EXPECT_FALSE(late.timerRunning);
    EXPECT_EQ(ZOLQEForm, nullptr);
}
