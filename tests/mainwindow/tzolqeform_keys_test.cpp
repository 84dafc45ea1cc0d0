// tzolqeform_keys_test.cpp - the main window's keyed commands as a table: each shows its key in its menu, is
// enabled as the current document allows, and its key reaches its command from the editor, the results list and
// the document tab strip alike; every key of the whole menu tree acts from a focused editor as its item does and
// never types; the bookmark keys and the hidden Shift+Enter item.
#include "mainwindow/tzolqeform.h"

#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "editor/tkxlisteditorform.h"
#include "editor/tkxtipform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/accesskeys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <Qsci/qscicommandset.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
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

namespace {

/// Every item of the menu bar's tree and of the window's own (hidden) items that has a key, each once.
std::vector<QAction*> keyedItems(TZOLQEFormTestAccess& window) {
    std::vector<QAction*> items;
    const auto take = [&items](QAction* item) {
        if (!item->shortcuts().isEmpty() && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    };
    std::vector<QMenu*> menus;
    for (QAction* top : window.ui->EditorMainMenuSPX->actions())
        if (top->menu()) menus.push_back(top->menu());
    for (std::size_t i = 0; i < menus.size(); ++i) {
        for (QAction* entry : menus[i]->actions()) {
            if (QMenu* submenu = entry->menu()) {
                if (std::find(menus.begin(), menus.end(), submenu) == menus.end()) menus.push_back(submenu);
                continue;
            }
            take(entry);
        }
    }
    for (QAction* item : window.actions()) take(item);
    for (QAction* item : window.ui->LMDEdit1->actions()) take(item);
    return items;
}

/// What a command left: the current document's text and caret, and how many documents are open.
struct Outcome {
    std::u16string text;
    std::int32_t caret = -1;
    std::int64_t documents = 0;
    bool operator==(const Outcome&) const = default;
};

class EditorKeysTest : public KeysTest {
protected:
    static constexpr const char16_t* kText = u"<p>one two</p>\n<p>three</p>\n";
    static constexpr std::int32_t kCaret = 19;  // inside "three"

    /// One document with a file, the caret inside its second line, the first editor focused.
    void arrange() {
        while (documents().inarray > 0)
            tabinfoclass::DeleteTab(strips(), document(0), &documents(), tabinfoclass::kDeleteDocument);
        a = nullptr;
        ASSERT_EQ(open(file("a.htm", "<p>one two</p>\n<p>three</p>\n"), 0, &a), 0);
        EditView* view = form().ui->LMDEdit1;
        form().ui->ActiveEditView = view;
        view->setCaretOffset(kCaret, /*cancelSelection=*/true);
        QApplication::setActiveWindow(&form());
        ASSERT_TRUE(showActive(form()));
        view->setFocus();
        form().updateCommandStates();
    }
    Outcome outcome() {
        Outcome seen;
        seen.documents = documents().inarray;
        if (fileinfoclass* current = form().getCurrentFileInfo(); current && current->editDocument)
            seen.text = current->editDocument->text();
        if (form().ui->ActiveEditView) seen.caret = form().ui->ActiveEditView->caretOffset();
        return seen;
    }
    /// Closes the windows a command left open (one would hold the activation, or keep the window disabled).
    void closeOtherWindows() {
        ModalReplyScript notices;  // a batch window still running says why it stays
        for (int i = 0; i < 4; ++i) notices.reply(kIdOk);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &form() && window->isVisible() && !qobject_cast<QDockWidget*>(window)) window->close();
        form().setEnabled(true);
    }
};

}  // namespace

// Each keyed item of the whole menu tree: its key, pressed in a focused document view, runs the item (or, for a
// key the editor itself binds without Ctrl or Alt, the editor's same command) and leaves the document as choosing
// the item from its menu does; a key never also types its character.
TEST_F(EditorKeysTest, EveryMenuKeyActsFromAFocusedEditorAsItsItemDoes) {
    form().ui->EditorMainMenuSPX->addMenu(form().ui->ValidateBigBtn->menu());
    // The optional menus are shown so that their keys are tried too (a hidden menu's keys do nothing).
    prg->interfaceSettings->Flags4 |= interfaceclass::kFlags4DragAndDropMenu | interfaceclass::kFlags4TagsMenu;
    form().updateMenus(TZOLQEFormTestAccess::kMenusOptionalMenus);
    // The date and time items insert the clock's time: one fixed time for the menu and the key alike.
    form().dateTimeClock = [] { return SystemTime{.year = 2026, .month = 12, .day = 16, .hour = 8, .minute = 13}; };
    arrange();
    const std::vector<QAction*> items = keyedItems(form());
    int tried = 0;
    for (QAction* item : items) {
        for (const QKeySequence& sequence : item->shortcuts()) {
            const QKeyCombination key = sequence[0];
            SCOPED_TRACE(item->text().toStdString() + " " + sequence.toString().toStdString());
            arrange();
            if (!item->isEnabled() || !item->isVisible()) continue;
            Outcome byMenu;
            {
                ModalReplyScript answers;
                for (int i = 0; i < 6; ++i) answers.reply(0);
                item->trigger();
                byMenu = outcome();
            }
            closeOtherWindows();
            arrange();
            Outcome byKey;
            QSignalSpy triggered(item, &QAction::triggered);
            const bool editorsOwn = !(key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                                    form().ui->LMDEdit1->standardCommands()->boundTo(key.toCombined());
            {
                ModalReplyScript answers;
                for (int i = 0; i < 6; ++i) answers.reply(0);
                QTest::keyClick(form().ui->LMDEdit1, key.key(), key.keyboardModifiers());
                byKey = outcome();
            }
            closeOtherWindows();
            EXPECT_EQ(triggered.count(), editorsOwn ? 0 : 1);
            EXPECT_EQ(byKey, byMenu) << "by key: " << utf16ToUtf8(byKey.text) << " by menu: "
                                     << utf16ToUtf8(byMenu.text);
            ++tried;
        }
    }
    EXPECT_GT(tried, 40);
}

// The bookmark keys from the editor: Ctrl+Shift+digit sets the mark (also when the layout turns the digit into
// its shifted character), Ctrl+digit goes to it, also after the go-to submenu was shown without marks; neither
// key types anything.
// The tip's key guard sits in the shortcut dispatch of the whole application: while a tip shows, a menu key
// pressed in a focused document editor neither runs its command nor types, and the tip comes forward; once the
// tip is gone the same key runs its command from the editor again, and still types nothing.
TEST_F(EditorKeysTest, AMenuKeyWaitsWhileATipShowsAndActsFromTheEditorOnceItIsGone) {
    arrange();
    EditView* view = form().ui->LMDEdit1;
    std::uint32_t flags = 0x80;
    ASSERT_EQ(showTip(nullptr, u"A tip.", &flags, 0x80, kShowTipAlways), 1);
    TKXTipForm* tip = openOneTimeTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(tipOnScreen(), tip);
    a->editDocument->bookmarks().clear();
    view->setFocus();
    view->setCaretOffset(kCaret, true);
    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(a->editDocument->bookmarks().contains(1)) << "the command waits for the tip";
    EXPECT_EQ(a->editDocument->text(), kText);
    EXPECT_TRUE(waitUntil([tip] { return tip->isAncestorOf(QApplication::focusWidget()); }))
        << "the tip came forward with the focus";

    tip->close();
    ASSERT_EQ(tipOnScreen(), nullptr);
    delete tip;  // it records its flag in the word above when it goes
    // The activation goes back to the main window as the window system passes it on.
    ASSERT_TRUE(waitUntil([view] {
        view->setFocus();
        return QApplication::focusWidget() == view;
    }));
    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(a->editDocument->bookmarks().line(1), 1);
    EXPECT_EQ(a->editDocument->text(), kText);
}

// A minimised tip is not on screen and holds no keys: "abc", Enter and "xyz" typed into the focused page reach it.
TEST_F(EditorKeysTest, TypingReachesThePageWhileTheTipIsMinimised) {
    arrange();
    EditView* view = form().ui->LMDEdit1;
    std::uint32_t flags = 0x80;
    ASSERT_EQ(showTip(nullptr, u"Lines too long to colour.", &flags, 0x80, kShowTipAlways), 1);
    TKXTipForm* tip = openOneTimeTip();
    ASSERT_NE(tip, nullptr);
    tip->showMinimized();
    ASSERT_TRUE(waitUntil([view] {
        view->setFocus();
        return QApplication::focusWidget() == view;
    }));
    view->setCaretOffset(kCaret, /*cancelSelection=*/true);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClicks(focused, QStringLiteral("abc"));
    QTest::keyClick(focused, Qt::Key_Return);
    QTest::keyClicks(focused, QStringLiteral("xyz"));
    const std::u16string before = kText;
    EXPECT_EQ(a->editDocument->text(), before.substr(0, kCaret) + u"abc\nxyz" + before.substr(kCaret));
    EXPECT_TRUE(tip->isMinimized());
    tip->close();
    delete tip;
}

// While the modeless Tips window is open, a modal dialog's editor (the batch window's list editor) takes what is
// typed into it: the tip's guard holds only the documents' editors, and never keys meant for a modal window.
TEST_F(EditorKeysTest, AModalDialogsEditorTakesItsKeysWhileTheTipsWindowIsOpen) {
    arrange();
    auto tips = std::make_unique<TKXTipForm>(nullptr);
    tips->tips = startupTips();
    tips->SetupTips();
    startupTipsForm() = tips.get();
    tips->showAndFocus();
    ASSERT_EQ(tipOnScreen(), tips.get());
    TKXListEditorForm lists(&form());
    lists.setWindowModality(Qt::ApplicationModal);
    lists.FormShow();
    lists.show();
    QApplication::setActiveWindow(&lists);
    ASSERT_TRUE(waitUntil([&lists] {
        lists.activateWindow();
        return qobject_cast<EditView*>(QApplication::focusWidget()) && lists.isAncestorOf(QApplication::focusWidget());
    }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    EXPECT_EQ(lists.memoText(), u"abc");
    EXPECT_EQ(a->editDocument->text(), kText);
    lists.close();
    tips->close();
    tips.reset();
}

TEST_F(EditorKeysTest, BookmarkKeysSetAndVisitMarksAndNeverType) {
    arrange();
    EditView* view = form().ui->LMDEdit1;
    // The submenu shown while no mark exists disables its items; closing it gives the keys back.
    emit form().ui->EditGotoBookmark->aboutToShow();
    emit form().ui->EditGotoBookmark->aboutToHide();
    const struct {
        const char* name;
        Qt::Key key;
        int digit;
    } sets[] = {{"Ctrl+Shift+1", Qt::Key_1, 1}, {"Ctrl+Shift+! (a US layout's Shift+1)", Qt::Key_Exclam, 1},
                {"Ctrl+Shift+% (Shift+5)", Qt::Key_Percent, 5}, {"Ctrl+Shift+) (Shift+0)", Qt::Key_ParenRight, 0}};
    for (const auto& row : sets) {
        SCOPED_TRACE(row.name);
        a->editDocument->bookmarks().clear();
        view->setCaretOffset(kCaret, true);
        QTest::keyClick(view, row.key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(a->editDocument->bookmarks().line(row.digit), 1);
        EXPECT_EQ(a->editDocument->text(), kText);
        // Ctrl+digit from elsewhere in the text comes back to it.
        view->setCaretOffset(0, true);
        QTest::keyClick(view, static_cast<Qt::Key>(Qt::Key_0 + row.digit), Qt::ControlModifier);
        EXPECT_EQ(view->caretOffset(), kCaret);
        EXPECT_FALSE(view->hasSelection());  // the jump selects nothing that a key typed next would replace
        EXPECT_EQ(a->editDocument->text(), kText);
    }
    // A digit without a mark goes nowhere and types nothing; nor does any Ctrl chord nobody claims, even over a
    // selection.
    view->setSelectionOffsets(0, 10);
    QTest::keyClick(view, Qt::Key_7, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Semicolon, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(a->editDocument->text(), kText);
}

// Shift+Enter is a new line in a document view, and in a line edit of the window stays that box's own key.
TEST_F(EditorKeysTest, HiddenShiftEnterActsOnlyInADocumentView) {
    arrange();
    QSignalSpy triggered(form().ui->EditHiddenShiftPlusEnter, &QAction::triggered);
    auto* box = new QLineEdit(&form());
    box->show();
    box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), box);
    QSignalSpy entered(box, &QLineEdit::returnPressed);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(a->editDocument->text(), kText);
    // The item itself does nothing unless the view has the focus.
    form().ui->EditHiddenShiftPlusEnter->trigger();
    EXPECT_EQ(a->editDocument->text(), kText);
    form().ui->LMDEdit1->setFocus();
    QTest::keyClick(form().ui->LMDEdit1, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(a->editDocument->text().size(), std::u16string(kText).size() + 1);  // LF, the document's break
    delete box;
}

namespace {

/// The captions of one menu level that share an access key, as "key: caption, caption"; empty when none do.
std::vector<std::string> sharedAccessKeys(const QList<QAction*>& level) {
    std::map<QChar, QStringList> byKey;
    for (const QAction* item : level) {
        if (item->isSeparator() || !item->isVisible()) continue;
        const QString caption = item->text().section(QLatin1Char('\t'), 0, 0);
        if (const QChar key = accessKeyOf(caption); !key.isNull()) byKey[key] << caption;
    }
    std::vector<std::string> shared;
    for (const auto& [key, captions] : byKey)
        if (captions.size() > 1) shared.push_back(QString(key).toStdString() + ": " + captions.join(", ").toStdString());
    return shared;
}

}  // namespace

// Within each level of the menu bar and of every menu and popup of the window, no two items share an access
// key: Alt+letter reaches exactly one item.
TEST_F(KeysTest, EachMenuLevelHasItsAccessKeysOnce) {
    twoDocuments();
    EXPECT_EQ(sharedAccessKeys(form().ui->EditorMainMenuSPX->actions()), std::vector<std::string>{});
    for (QMenu* menu : form().findChildren<QMenu*>()) {
        SCOPED_TRACE(menu->title().toStdString() + " (" + menu->objectName().toStdString() + ")");
        emit menu->aboutToShow();  // as it opens: menus fill and enable their items then
        EXPECT_EQ(sharedAccessKeys(menu->actions()), std::vector<std::string>{});
    }
}
