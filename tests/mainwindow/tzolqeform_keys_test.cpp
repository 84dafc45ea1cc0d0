// tzolqeform_keys_test.cpp - the main window's keyed commands as a table: each shows its key in its menu, is
// enabled as the current document allows, and its key reaches its command from the editor, the results list and
// the document tab strip alike.
#include "mainwindow/tzolqeform.h"

#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

class KeysTest;

/// One keyed command: its item, its key, whether the idle handler leaves it enabled without a document and with
/// one, and how the test sees its command ran (set-up first when it needs one, and an undo for toggles).
struct KeyRow {
    const char* name;
    std::function<QAction*(TZOLQEFormUi&)> item;
    QKeyCombination key;
    bool enabledWithoutDocument;
    bool enabledWithDocument;
    std::function<void(KeysTest&)> arrange;
    std::function<bool(KeysTest&)> ran;
    std::function<void(KeysTest&)> undo;
};

class KeysTest : public DocumentWindowTest {
protected:
    static std::vector<KeyRow> rows();

    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~interfaceclass::kFlags3BeginnerMode;
        prg->interfaceSettings->Flags4 &= ~interfaceclass::kFlags4ValidateAllMessage;
        form().buildValidateMenu();
        form().ExternalOpener = [this](const std::u16string& target) {
            opened.push_back(target);
            return true;
        };
        // The results window shows, so its lists can take the focus.
        if (!(windowFlags() & interfaceclass::kFlags40ResultsShown)) form().ViewResultsClick();
        form().resize(1000, 700);
        ASSERT_TRUE(showActive(form()));
    }
    /// Two unchanged documents with files, the first current and nothing checked.
    void twoDocuments() {
        while (documents().inarray > 0)
            tabinfoclass::DeleteTab(strips(), document(0), &documents(), tabinfoclass::kDeleteDocument);
        a = b = nullptr;
        ASSERT_EQ(open(file("a.htm", "<p>a</p>\n"), 0, &a), 0);
        ASSERT_EQ(open(file("b.htm", "<p>b</p>\n"), 0, &b), 0);
        ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, a, nullptr, 0), 0);
        ASSERT_EQ(form().getCurrentFileInfo(), a);
    }
    bool isOpen(const fileinfoclass* d) { return d && documents().indexOf(d) >= 0; }
    std::uint32_t& windowFlags() { return prg->interfaceSettings->Flags40; }

    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
    std::vector<std::u16string> opened;  ///< what the external viewer was asked to open
    std::uint32_t keptFlags = 0;         ///< the window flags before a toggle
    int keptPage = 0;                    ///< the results page before a key
};

std::vector<KeyRow> KeysTest::rows() {
    const auto dialogShown = [](const char* caption) {
        return [caption](KeysTest& test) {
            const auto& shown = test.script.shown();
            return !shown.empty() && QString::fromStdU16String(shown.back().caption).contains(caption);
        };
    };
    const auto cancelNextDialog = [](KeysTest& test) { test.script.reply(0); };
    const auto flips = [](std::uint32_t bit) {
        return [bit](KeysTest& test) {
            KeysTest& t = test;
            return (t.windowFlags() & bit) != (t.keptFlags & bit);
        };
    };
    const auto keepFlags = [](KeysTest& test) {
        KeysTest& t = test;
        t.keptFlags = t.windowFlags();
    };
    return {
        {"New", [](TZOLQEFormUi& ui) { return ui.FileNew; }, Qt::CTRL | Qt::Key_N, true, true, {},
         [](KeysTest& test) { return test.documents().inarray == 3; }, {}},
        {"Open", [](TZOLQEFormUi& ui) { return ui.FileOpen; }, Qt::CTRL | Qt::Key_O, true, true, cancelNextDialog,
         dialogShown("Open"), {}},
        {"Open from the Web", [](TZOLQEFormUi& ui) { return ui.FileOpenFromTheWeb; }, Qt::SHIFT | Qt::CTRL | Qt::Key_O,
         true, true, cancelNextDialog, [](KeysTest& test) { return !test.script.shown().empty(); }, {}},
        {"Save", [](TZOLQEFormUi& ui) { return ui.FileSave; }, Qt::CTRL | Qt::Key_S, true, true,
         [](KeysTest& test) { test.modify(test.a); },
         [](KeysTest& test) {
             KeysTest& t = test;
             return !t.a->isModified() && t.contentOf(t.folder_ + "/a.htm").starts_with("x<p>a</p>");
         },
         {}},
        {"Save As", [](TZOLQEFormUi& ui) { return ui.FileSaveAs; }, Qt::SHIFT | Qt::CTRL | Qt::Key_S, true, true,
         cancelNextDialog, dialogShown("Save"), {}},
        {"Reload", [](TZOLQEFormUi& ui) { return ui.FileReload; }, Qt::SHIFT | Qt::CTRL | Qt::Key_R, true, true,
         [](KeysTest& test) { test.file("a.htm", "<p>changed</p>\n"); },
         [](KeysTest& test) {
             KeysTest& t = test;
             // Read as it is now: no question about a change on disk, during the reload or after it.
             return t.isOpen(t.a) && t.a->editDocument->text() == u"<p>changed</p>\n" && t.a->checkFileChanged(0) == 0;
         },
         {}},
        {"Close", [](TZOLQEFormUi& ui) { return ui.FileClose; }, Qt::CTRL | Qt::Key_W, true, true, {},
         [](KeysTest& test) { return !test.isOpen(test.a) && test.isOpen(test.b); },
         {}},
        {"Close All", [](TZOLQEFormUi& ui) { return ui.FileCloseAll; }, Qt::SHIFT | Qt::CTRL | Qt::Key_W, true, true,
         {}, [](KeysTest& test) { return !test.isOpen(test.a) && !test.isOpen(test.b); },
         {}},
        {"Close Complete", [](TZOLQEFormUi& ui) { return ui.FileCloseComplete; }, Qt::ALT | Qt::Key_W, true, true, {},
         [](KeysTest& test) {
             return test.form().ui->StatusTextStatusBarLabel->text().contains("closed.");
         },
         {}},
        {"Results", [](TZOLQEFormUi& ui) { return ui.ViewResults; }, QKeyCombination(Qt::Key_F9), true, true, keepFlags,
         flips(interfaceclass::kFlags40ResultsShown), [](KeysTest& test) { test.form().ui->ViewResults->trigger(); }},
        {"Full Screen", [](TZOLQEFormUi& ui) { return ui.ViewFullScreen; }, QKeyCombination(Qt::Key_F11), true, true,
         keepFlags, flips(interfaceclass::kFlags40FullScreen),
         [](KeysTest& test) { test.form().ui->ViewFullScreen->trigger(); }},
        {"Split View", [](TZOLQEFormUi& ui) { return ui.ViewSplitView; }, QKeyCombination(Qt::Key_F10), true, true,
         keepFlags, flips(interfaceclass::kFlags40SplitView),
         [](KeysTest& test) { test.form().ui->ViewSplitView->trigger(); }},
        {"External Viewer", [](TZOLQEFormUi& ui) { return ui.ViewExternalViewer; }, Qt::ALT | Qt::Key_F8, false, true,
         {}, [](KeysTest& test) { return test.opened.size() == 1; },
         [](KeysTest& test) { test.opened.clear(); }},
        {"Next Document", [](TZOLQEFormUi& ui) { return ui.ViewNextDocument; }, Qt::CTRL | Qt::Key_Tab, true, true, {},
         [](KeysTest& test) { return test.form().getCurrentFileInfo() == test.b; }, {}},
        {"Previous Document", [](TZOLQEFormUi& ui) { return ui.ViewPreviousDocument; },
         Qt::SHIFT | Qt::CTRL | Qt::Key_Tab, true, true, {},
         [](KeysTest& test) { return test.form().getCurrentFileInfo() == test.b; }, {}},
        // Without a check the message keys check the document first.
        {"Next Message", [](TZOLQEFormUi& ui) { return ui.ViewNextMessage; }, Qt::ALT | Qt::Key_Down, true, true, {},
         [](KeysTest& test) { return test.a->isChecked(); }, {}},
        {"Previous Message", [](TZOLQEFormUi& ui) { return ui.ViewPreviousMessage; }, Qt::ALT | Qt::Key_Up, true, true,
         {}, [](KeysTest& test) { return test.a->isChecked(); }, {}},
        {"Next Results Tab", [](TZOLQEFormUi& ui) { return ui.ViewNextResultsPage; }, Qt::ALT | Qt::Key_Right, true,
         true, {},
         [](KeysTest& test) { return test.form().ui->ResultsPageControl->activePageIndex() == test.keptPage + 1; },
         {}},
        {"Previous Results Tab", [](TZOLQEFormUi& ui) { return ui.ViewPreviousResultsPage; }, Qt::ALT | Qt::Key_Left,
         true, true, {},
         [](KeysTest& test) { return test.form().ui->ResultsPageControl->activePageIndex() != test.keptPage; },
         {}},
        {"Editor Options", [](TZOLQEFormUi& ui) { return ui.OptionsEditorOptions; }, Qt::CTRL | Qt::Key_F3, true, true,
         cancelNextDialog, dialogShown("Editor Options"), {}},
        {"Validate", [](TZOLQEFormUi& ui) { return ui.ValidateMenuItems[0]; }, QKeyCombination(Qt::Key_F6), false, true,
         {}, [](KeysTest& test) { return test.a->isChecked() && !test.b->isChecked(); }, {}},
        {"Validate All", [](TZOLQEFormUi& ui) { return ui.ValidateMenuItems[1]; }, Qt::ALT | Qt::Key_F6, true, true, {},
         [](KeysTest& test) { return test.a->isChecked() && test.b->isChecked(); }, {}},
    };
}

/// The menu of the menu bar (or a submenu of one) that holds item; null when none does.
QMenu* menuHolding(QMenuBar& bar, const QAction* item) {
    std::vector<QMenu*> menus;
    for (QAction* top : bar.actions())
        if (top->menu()) menus.push_back(top->menu());
    for (std::size_t i = 0; i < menus.size(); ++i) {
        for (QAction* entry : menus[i]->actions()) {
            if (entry == item) return menus[i];
            if (entry->menu()) menus.push_back(entry->menu());
        }
    }
    return nullptr;
}

}  // namespace

TEST_F(KeysTest, EveryKeyedCommandShowsItsKeyInItsMenuAndIsEnabledAsTheDocumentAllows) {
    const std::vector<KeyRow> table = rows();
    // Validate's menu hangs off its toolbar button; the rest are in the menu bar.
    form().ui->EditorMainMenuSPX->addMenu(form().ui->ValidateBigBtn->menu());
    for (const bool withDocument : {false, true}) {
        if (withDocument) twoDocuments();
        form().ui->LMDEdit1->setFocus();
        form().updateCommandStates();
        for (const KeyRow& row : table) {
            SCOPED_TRACE(std::string(row.name) + (withDocument ? " with a document" : " without a document"));
            QAction* item = row.item(*form().ui);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->shortcut(), QKeySequence(row.key));
            EXPECT_NE(menuHolding(*form().ui->EditorMainMenuSPX, item), nullptr);
            EXPECT_TRUE(item->isVisible());
            EXPECT_EQ(item->isEnabled(), withDocument ? row.enabledWithDocument : row.enabledWithoutDocument);
        }
    }
    // How the File menu looks: each keyed item with its key at the right.
    QMenu* fileMenu = menuHolding(*form().ui->EditorMainMenuSPX, form().ui->FileSave);
    ASSERT_NE(fileMenu, nullptr);
    fileMenu->adjustSize();
    const QDir folder(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER));
    EXPECT_TRUE(fileMenu->grab().save(folder.filePath("file-menu.png")));
}

TEST_F(KeysTest, EveryKeyReachesItsCommandFromTheEditorTheResultsAndTheTabStrip) {
    const std::vector<KeyRow> table = rows();
    // The results lists show once the current document is checked: the results place checks it first.
    const struct {
        const char* name;
        QWidget* widget;
        bool checkFirst;
    } places[] = {{"editor", form().ui->LMDEdit1, false},
                  {"results", form().ui->ResultsListView, true},
                  {"tab strip", form().ui->LMDTabControl1->tabs(), false}};
    for (const auto& place : places) {
        for (const KeyRow& row : table) {
            SCOPED_TRACE(std::string(row.name) + " from the " + place.name);
            twoDocuments();
            ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
            if (place.checkFirst) form().ToolsValidateClick();
            keptPage = form().ui->ResultsPageControl->activePageIndex();
            // Full screen and back shows the window anew, and the offscreen platform then activates nothing.
            QApplication::setActiveWindow(&form());
            ASSERT_TRUE(showActive(form()));
            place.widget->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), place.widget);
            // After the activation, whose file-time check would ask about a file changed meanwhile.
            if (row.arrange) row.arrange(*this);
            QSignalSpy triggered(row.item(*form().ui), &QAction::triggered);
            QTest::keyClick(place.widget, row.key.key(), row.key.keyboardModifiers());
            EXPECT_EQ(triggered.count(), 1);
            EXPECT_TRUE(row.ran(*this));
            EXPECT_EQ(script.remaining(), 0u);
            if (row.undo) row.undo(*this);
        }
    }
}
