// inserterclass_test.cpp - the text inserters' configuration files: attributes read into items (defaults, escapes,
// flags, repeated and unknown attributes), files that are missing, empty, not XML, of another root or huge, the
// menus built from the items (drop-downs, nested submenus, separators, containers that take an item), the default
// files written on first use and never over a user's file, and the default paths.
#include "editor/inserterclass.h"

#include "core/exception.h"
#include "editor/inserterhost.h"
#include "editor/ticlass.h"
#include "platform/ui/modalreply.h"
#include "program/interfaceclass.h"
#include "platform/ui/menubartoolbar.h"
#include "program/prgclass.h"
#include "tests/testsupport/programtest.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string narrow(const StrStoreW* text) {
    if (!text) return "(null)";
    std::string out;
    for (char16_t c : text->view()) {
        if (c == 8) out += "<BS>";
        else if (c == 9) out += "<TAB>";
        else if (c == 13) out += "<CR>";
        else out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string document(const std::string& tags) {
    return "<?xml version=\"1.0\"?>\n<zoltaginserterconfiguration>\n" + tags + "\n</zoltaginserterconfiguration>\n";
}

/// The items of a configuration holding tags; the load must succeed.
std::unique_ptr<inserterclass> loaded(const std::string& tags) {
    auto inserter = std::make_unique<inserterclass>();
    ErrorStoreW errors;
    EXPECT_EQ(loadInserterBytes(*inserter, document(tags), errors), inserterclass::kLoaded);
    return inserter;
}

std::string captionOf(const QAction* action) { return action->text().toStdString(); }

/// The entries of menu, which gets them when it is about to show.
QList<QAction*> entriesOf(QMenu* menu) {
    emit menu->aboutToShow();
    return menu->actions();
}

/// The tree of a toolbar's menus as text: "menu[entry,sub[entry],-]".
std::string treeOf(const QList<QAction*>& actions) {
    std::string out;
    for (const QAction* action : actions) {
        if (!out.empty()) out += ",";
        if (action->isSeparator()) out += "-";
        else out += captionOf(action);
        if (action->menu()) out += "[" + treeOf(entriesOf(action->menu())) + "]";
    }
    return out;
}

}  // namespace

TEST(InserterFileTest, AttributesBecomeItemsWithTheirDefaults) {
    struct Case {
        const char* tag;
        const char* caption;
        const char* hint;
        const char* insertText;
        std::uint32_t flags;
        std::int32_t image;
        std::int32_t command;
    };
    const Case cases[] = {
        // The caption comes from the insert text, the hint from the caption without the marker.
        {R"(<tag inserttext="&lt;b&gt;|&lt;/b&gt;" />)", "<b>|</b>", "<b></b>", "<b>|</b>", 0, 0, 0},
        {R"(<tag caption="Bold" hint="Makes it bold" inserttext="x" />)", "Bold", "Makes it bold", "x", 0, 0, 0},
        // Escapes: "\n" stays as two characters; "\r", "\t", "\b" and "\\" decode; a backslash at the end stays.
        {R"(<tag inserttext="a\nb\r\t|\r\b\\c\" />)", "a\\nb|\\c\\", "a\\nb\\c\\",
         "a\\nb<CR><TAB>|<CR><BS>\\c\\", 0, 0, 0},
        // Flags: 0x10 implies 0x02; unknown bits are kept; 4 makes a separator whatever the caption.
        {R"(<tag caption="A" flags="16" inserttext="a" />)", "A", "A", "a", 0x12, 0, 0},
        {R"(<tag caption="A" flags="65536" />)", "A", "A", "(null)", 0x10000, 0, 0},
        {R"(<tag caption="Not shown" flags="4" />)", "-", "(null)", "(null)", 4, 0, 0},
        // Numbers follow the C rule: blanks and a sign, digits up to the first other character, else 0.
        {R"(<tag caption="A" flags=" +3x" image="abc" />)", "A", "A", "(null)", 3, 0, 0},
        // Reload items take the reload image unless the file gives one; the last of a repeated attribute wins.
        {R"(<tag caption="R" command="2" />)", "R", "R", "(null)", 0, 3, 2},
        {R"(<tag caption="R" command="2" image="41" />)", "R", "R", "(null)", 0, 41, 2},
        {R"(<tag caption="one" caption="two" unknown="x" />)", "two", "two", "(null)", 0, 0, 0},
        // References are decoded in every value; the default caption loses TAB, CR and BS.
        {R"(<tag inserttext="&amp;amp;\t&#65;" />)", "&amp;A", "&amp;A", "&amp;<TAB>A", 0, 0, 0},
        {R"(<tag shellexecute="tool" />)", "tool", "tool", "(null)", 0, 0, 0},
        {R"(<tag />)", "", "", "(null)", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto inserter = loaded(c.tag);
        ASSERT_EQ(inserter->items->inarray, 1u);
        const ticlass& item = *(*inserter->items)[0];
        EXPECT_EQ(narrow(item.caption.get()), c.caption);
        EXPECT_EQ(narrow(item.hint.get()), c.hint);
        EXPECT_EQ(narrow(item.insertText.get()), c.insertText);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.image, c.image);
        EXPECT_EQ(item.command, c.command);
    }
}

TEST(InserterFileTest, ExtraPartShiftTextAndDisplayHint) {
    const auto inserter = loaded(
        R"(<tag caption="L" inserttext="|" prependeachline="\t&lt;li&gt;" appendeachline="x\" />)"
        R"(<tag caption="S" shiftprependtext="" inserttext="s" />)"
        R"(<tag caption="T" shiftprependtext="&amp;" hint="a &amp; b" shellexecute="prog" shellparams="%1" )"
        R"(shellflags="1" />)");
    ASSERT_EQ(inserter->items->inarray, 3u);
    ticlass& lines = *(*inserter->items)[0];
    ASSERT_TRUE(lines.extra);
    EXPECT_EQ(narrow(&lines.extra->prependEachLine), "<TAB><li>");
    EXPECT_EQ(narrow(&lines.extra->appendEachLine), "x\\");
    EXPECT_FALSE(lines.extra->shellExecute);
    EXPECT_FALSE((*inserter->items)[1]->shiftPrependText);  // empty is none
    EXPECT_FALSE((*inserter->items)[1]->extra);
    ticlass& tool = *(*inserter->items)[2];
    EXPECT_EQ(narrow(tool.shiftPrependText.get()), "&");
    EXPECT_EQ(narrow(tool.shellCommand()), "prog");
    EXPECT_EQ(narrow(tool.extra->shellParams.get()), "%1");
    EXPECT_EQ(tool.extra->shellFlags, tiextraclass::kShellCheckFiles);
    EXPECT_EQ(narrow(tool.getDisplayHint()), "a && b");
    EXPECT_EQ(inserterItemHint(tool, true), u"a & b (SHIFT prepends \"&\")");
    EXPECT_EQ(inserterItemHint(tool, false), u"a & b");
    // Without "&" the display hint is the hint itself.
    EXPECT_EQ(lines.getDisplayHint(), lines.hint.get());
}

TEST(InserterFileTest, BadFilesGiveTheirResultAndKeepOrEmptyTheItems) {
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::int32_t error;
        std::uint32_t itemsAfter;  ///< from one item loaded before
    };
    const Case cases[] = {
        {"empty", "", inserterclass::kLoadNoRoot, inserterclass::kErrNoRoot, 0},
        {"plain text", "hello, world\n", inserterclass::kLoadNoRoot, inserterclass::kErrNoRoot, 0},
        {"other root", "<config><tag caption=\"a\"/></config>", inserterclass::kLoadNoRoot,
         inserterclass::kErrNoRoot, 0},
        {"broken XML", "<zoltaginserterconfiguration><tag caption=\"a\"></zoltaginserterconfiguration>",
         inserterclass::kLoadUnreadable, -1, 1},
        {"unclosed comment", "<!-- <zoltaginserterconfiguration>", inserterclass::kLoadUnreadable, -1, 1},
        {"control bytes", "\x01\x02\x03", inserterclass::kLoadNoRoot, inserterclass::kErrNoRoot, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inserter = loaded(R"(<tag caption="before" />)");
        ErrorStoreW errors;
        EXPECT_EQ(loadInserterBytes(*inserter, c.bytes, errors), c.result);
        EXPECT_TRUE(errors.hasError);
        if (c.error != -1) {
            EXPECT_EQ(errors.id, c.error);
            EXPECT_EQ(errors.getErrorText().toU16String(),
                      u"2004120701: can't find \"zoltaginserterconfiguration\" tag");
        }
        EXPECT_EQ(inserter->items->inarray, c.itemsAfter);
    }
    // A missing file keeps the items too, with the reader's error.
    auto inserter = loaded(R"(<tag caption="before" />)");
    inserter->configFile.setString(u"/nonexistent/folder/cfg.txt");
    ErrorStoreW errors;
    EXPECT_EQ(loadInserterFile(*inserter, errors), inserterclass::kLoadUnreadable);
    EXPECT_TRUE(errors.hasError);
    EXPECT_EQ(inserter->items->inarray, 1u);
}

TEST(InserterFileTest, HugeFilesCaptionsAndDeepPathsLoadAndBuild) {
    std::string tags;
    for (int i = 0; i < 10000; ++i) tags += "<tag menu=\"M" + std::to_string(i % 7) + "\" inserttext=\"x" +
                                            std::to_string(i) + "\" />\n";
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += (i ? "->" : "") + std::string("L") + std::to_string(i);
    tags += "<tag menu=\"Deep\" submenu=\"" + deep + "\" caption=\"bottom\" />";
    // A caption of 1 MB with markup and "&": kept whole in the item, cut and escaped in the menu.
    std::string huge = "&amp;&lt;b&gt;";
    huge.append(1 << 20, 'c');
    tags += "<tag menu=\"Big\" caption=\"" + huge + "\" />";
    const auto inserter = loaded(tags);
    ASSERT_EQ(inserter->items->inarray, 10002u);
    EXPECT_EQ((*inserter->items)[10001]->caption->length, (1u << 20) + 4);

    MenuBarToolBar toolbar(QStringLiteral("T"));
    ticlass::ConstructMenu2(&toolbar, inserter->items.get(), nullptr);
    const QList<QAction*> top = toolbar.menus()->actions();
    ASSERT_EQ(top.size(), 9);
    EXPECT_TRUE(top[0]->menu()->actions().isEmpty());  // filled when it first opens
    EXPECT_EQ(entriesOf(top[0]->menu()).size(), 1429);  // 10000 items over seven menus, the first gets one more
    EXPECT_EQ(entriesOf(top[0]->menu()).size(), 1429);  // once
    QMenu* level = top[7]->menu();
    int depth = 0;
    while (entriesOf(level).size() == 1 && level->actions()[0]->menu()) {
        level = level->actions()[0]->menu();
        ++depth;
    }
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(captionOf(level->actions()[0]), "bottom");
    const QAction* bigEntry = entriesOf(top[8]->menu())[0];
    const std::string big = captionOf(bigEntry);
    EXPECT_TRUE(big.starts_with("&&<b>ccc"));
    EXPECT_LT(big.size(), 200u);
    EXPECT_EQ(inserterItemOf(bigEntry), (*inserter->items)[10001]);
}

TEST(InserterFileTest, MenusFollowMenuAndSubmenuPaths) {
    const auto inserter = loaded(
        R"(<tag menu="A" caption="1" />)"
        R"(<tag menu="A" submenu="S->T" caption="2" />)"
        R"(<tag menu="a" submenu="S->T" caption="3" />)"   // same menu ignoring case, same path: the same submenu
        R"(<tag menu="B" caption="4" />)"
        R"(<tag menu="A" submenu="S->T" caption="5" />)"   // found again by caption after another menu
        R"(<tag menu="A" submenu="->S" flags="4" />)"      // "->S" is "S"
        R"(<tag menu="A" submenu="S" hint="S's hint" image="7" />)"  // no caption: the submenu takes the item
        R"(<tag menu="A" caption="Q &amp; A" shiftprependtext="x" />)");
    MenuBarToolBar toolbar(QStringLiteral("T"));
    ticlass::ConstructMenu2(&toolbar, inserter->items.get(), nullptr);
    EXPECT_EQ(treeOf(toolbar.menus()->actions()), "A[1,S[T[2,3,5],-],\u2022 Q && A],B[4]");
    // Captions are escaped for the menu; the item keeps its text.
    QMenu* a = toolbar.menus()->actions()[0]->menu();
    QAction* s = entriesOf(a)[1];
    EXPECT_EQ(inserterItemOf(s), (*inserter->items)[6]);
    EXPECT_EQ(inserterItemOf(a->actions()[2]), (*inserter->items)[7]);
    // Building again replaces the entries.
    ticlass::ConstructMenu2(&toolbar, inserter->items.get(), nullptr);
    EXPECT_EQ(toolbar.menus()->actions().size(), 2);
    // Misuse raises.
    EXPECT_THROW(ticlass::ConstructMenu2(&toolbar, nullptr, nullptr), Exception);
    EXPECT_THROW(ticlass::ConstructMenu2(nullptr, inserter->items.get(), nullptr), Exception);
}

class InserterDefaultsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        dataFolder = folder_ + "/userdata";
        prg->globalConfig.dataFolder.setString(u16(dataFolder).c_str());
    }
    static std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }
    std::string dataFolder;
};

TEST_F(InserterDefaultsTest, EmptyOrBackslashPathsBecomeTheDefaultFileInTheDataFolder) {
    PointerArrayManagerT<inserterclass> inserters;
    const struct {
        std::int32_t kind;
        const char16_t* given;
        std::u16string expected;
    } cases[] = {
        {inserterclass::kHtml, u"", u16(dataFolder) + u"/taginsertercfg.txt"},
        {inserterclass::kCss, u"\\", u16(dataFolder) + u"/cssinsertercfg.txt"},
        {inserterclass::kPhp, u"/my/own.xml", u"/my/own.xml"},
    };
    for (const auto& c : cases) {
        auto inserter = std::make_unique<inserterclass>();
        inserter->kind = c.kind;
        inserter->configFile.setString(c.given);
        inserters.push(inserter.release());
    }
    loadInserters(&inserters, kLoadInsertersDefaultFiles);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(inserters[i]->configFile.toU16String(), cases[i].expected);
}

TEST_F(InserterDefaultsTest, DefaultFilesAreWrittenOnFirstUseAndNeverOverAUsersFile) {
    for (const std::int32_t kind : {inserterclass::kHtml, inserterclass::kCss, inserterclass::kUser,
                                    inserterclass::kJavaScript, inserterclass::kPhp}) {
        SCOPED_TRACE(kind);
        inserterclass inserter;
        inserter.kind = kind;
        PointerArrayManagerT<inserterclass> list(false);
        list.push(&inserter);
        loadInserters(&list, kLoadInsertersDefaultFiles);
        ASSERT_TRUE(installDefaultInserterFile(inserter));
        ErrorStoreW errors;
        ASSERT_EQ(loadInserterFile(inserter, errors), inserterclass::kLoaded);
        EXPECT_GT(inserter.items->inarray, 3u);
        // Every default has the commands that edit, reload and hide its inserter.
        const ticlass& last = *(*inserter.items)[inserter.items->inarray - 1];
        EXPECT_EQ(last.flags, ticlass::kHidesInserter);
    }
    // A user's file stays as it is; another path is never written.
    const std::string userFile = dataFolder + "/taginsertercfg.txt";
    std::ofstream(userFile) << "mine";
    inserterclass inserter;
    inserter.kind = inserterclass::kHtml;
    inserter.configFile.setString(u16(userFile).c_str());
    EXPECT_TRUE(installDefaultInserterFile(inserter));
    std::ifstream in(userFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
    inserter.configFile.setString(u16(dataFolder + "/elsewhere.txt").c_str());
    EXPECT_FALSE(installDefaultInserterFile(inserter));
    EXPECT_FALSE(std::filesystem::exists(dataFolder + "/elsewhere.txt"));
    // No temporary copies are left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dataFolder)) ++files;
    EXPECT_EQ(files, 5u);
}

namespace {

/// A window that cannot be had: building a toolbar raises.
class FailingHost : public InserterHost {
public:
    QMainWindow* inserterWindow() override { throw Exception(u"inserterclass::Update2(): 2010011800: can't create toolbar"); }
    std::int32_t inserterCommand(std::int32_t, std::uint32_t) override { return 0; }
    void InserterItemClick(QAction*) override {}
    void InserterToolbarClose(QObject*) override {}
    void showInserterItemHint(QAction*, bool) override {}
    void loadToolbarLayout(std::uint32_t) override {}
    void saveToolbarLayout(std::uint32_t) override {}
    void updateToolbarButtons() override {}
    QIcon inserterImage(std::int32_t) override { return {}; }
};

}  // namespace

TEST_F(InserterDefaultsTest, WhatBuildingRaisesReachesTheApplicationsHandlerOnce) {
    FailingHost host;
    setInserterHost(&host);
    PointerArrayManagerT<inserterclass> inserters;
    for (const std::int32_t kind : {inserterclass::kHtml, inserterclass::kCss}) {
        auto inserter = std::make_unique<inserterclass>();
        inserter->kind = kind;
        inserters.push(inserter.release());
    }
    prg->interfaceSettings->TextInserterFlags = inserterclass::kHtml | inserterclass::kCss;
    ModalReplyScript script;
    script.reply(0);
    script.reply(0);
    loadInserters(&inserters, kLoadInsertersFollowBits);
    loadInserters(&inserters, kLoadInsertersFollowBits);  // nothing more: the bits are cleared
    setInserterHost(nullptr);
    ASSERT_EQ(script.shown().size(), 2u);  // one for each inserter, and the second was still tried
    EXPECT_NE(script.shown()[0].text.find(u"2010011800: can't create toolbar"), std::u16string::npos);
    EXPECT_EQ(prg->interfaceSettings->TextInserterFlags & inserterclass::kAllInserters, 0u);
}
