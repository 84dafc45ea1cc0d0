// tzolqeform_externaltools_test.cpp - tests of the main window's outside programs: an inserter item's program
// started with its argument vector, the outside editor with its save question, and the Tools and View > Menus items.
#include "editor/ticlass.h"
#include "platform/base/programstart.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "tests/mainwindow/documentwindowtest.h"

#include <QAction>
#include <QMenu>

#include <sys/stat.h>

namespace {

// Runs the commands with a spawner that starts nothing and notes the argument vectors instead. The
// tests can therefore pass any text as an argument and look at exactly what a program would have
// received.
class ExternalToolsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        setProgramSpawner([this](const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string&) {
            started.push_back(arguments);
            // The program goes in front of its own arguments, which already begin with its name. A
            // start of the tool with a page is therefore noted as tool, tool, page.
            started.back().insert(started.back().begin(), program);
            // Zero tells the caller that the program was started.
            return 0;
        });
        // A real file with the execute bit set, so a lookup of the program on disk can succeed.
        tool = file("tool", "#!/bin/sh\n");
        chmod(tool.c_str(), 0755);
    }
    void TearDown() override {
        // The spawner's lambda points to this fixture, so it has to be taken out before the
        // fixture is gone.
        setProgramSpawner({});
        DocumentWindowTest::TearDown();
    }
    static std::unique_ptr<ticlass> itemFor(const std::string& program, const char16_t* parameters) {
        auto item = std::make_unique<ticlass>();
        item->extra = std::make_unique<tiextraclass>();
        item->extra->shellExecute = std::make_unique<StrStoreW>(u16(program).c_str());
        item->extra->shellParams = std::make_unique<StrStoreW>(parameters);
        return item;
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }

    ModalReplyScript script;
    std::vector<std::vector<std::string>> started;
    std::string tool;
};

TEST_F(ExternalToolsTest, AnInserterProgramGetsThePathAndSelectionAsWholeArguments) {
    const std::string page = file("my page.htm", "<p>\"; rm -rf ~\n</p>");
    ASSERT_GE(open(page), 0);
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    // The opening tag fills offsets 0 to 2 and the selected text is 11 characters long, so it runs
    // from 3 up to, but not including, 14.
    form().ui->LMDEdit1->setSelectionOffsets(3, 14);  // "; rm -rf ~
    form().RunUserTool(*itemFor(tool, u"-o \"%1\" %2"));
    ASSERT_EQ(started.size(), 1u);
    // The space in the page's name and the quote and semicolon in the selection split nothing: %1
    // and %2 each arrive as one argument. The selection is put behind the page's folder.
    EXPECT_EQ(started[0], (std::vector<std::string>{tool, tool, "-o", page, folder_ + "/\"; rm -rf ~"}));

    // A template error runs nothing; a program that is not there is named.
    form().RunUserTool(*itemFor(tool, u"%%1 %1 %"));
    EXPECT_EQ(started.size(), 2u);
    // The count does not move, so the spawner was not even asked to start a program whose file
    // does not exist.
    form().RunUserTool(*itemFor(folder_ + "/missing", u"%1"));
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(status(), QString::fromStdString("ShellExecute() failed with return value of 2. Does \"" + folder_ +
                                               "/missing\" exist?"));
}

TEST_F(ExternalToolsTest, WithoutADocumentTheTemplateErrorIsTold) {
    // With no document open there is no path to put in for %1, so the command stops before the
    // spawner.
    form().RunUserTool(*itemFor(tool, u"%1"));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(status(), QStringLiteral("shellexecute failed; reason: used %1 but no current document"));
}

TEST_F(ExternalToolsTest, TheOutsideEditorIsLookedUpAndAnUnsavedDocumentIsOfferedForSaving) {
    openWith(u"<p>new</p>");
    // Answers the dialog saying that the editor was not found; no path for it has been stored yet.
    script.reply(1);
    form().EditWithUltraEditClick(nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: UltraEdit/UEStudio Not Found");

    // Opening the menu repeats the lookup, and as it still fails the item and its separator are
    // hidden.
    form().Tools1Popup();
    EXPECT_FALSE(form().ui->EditWithUltraEdit->isVisible());
    EXPECT_FALSE(form().ui->ToolsUltraEditSep->isVisible());

    {
        // The store lives in a block of its own, so it is gone before the command below reads the
        // path.
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.openKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\Options", true));
        store.writeString(u"UltraEditPath", u16(tool));
    }
    script.reply(101);  // Don't Save: the untitled document is not handed over
    form().EditWithUltraEditClick(nullptr);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].instruction, u"Save document now?");
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Save Document Now?");
    EXPECT_TRUE(started.empty());

    // A document that has a file and no changes raises no question, so this time the editor is
    // started at once.
    const std::string page = file("saved.htm", "<p>x</p>");
    ASSERT_GE(open(page), 0);
    form().EditWithUltraEditClick(nullptr);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{tool, tool, page}));
}

TEST_F(ExternalToolsTest, ViewMenusDragAndDropShowsAndHidesTheMenu) {
    // This is the masked bit and not a truth value, so below it is compared with 0 to get the
    // visibility expected after the flip.
    const std::uint32_t before = prg->interfaceSettings->Flags4 & interfaceclass::kFlags4DragAndDropMenu;
    ASSERT_TRUE(form().ui->ViewMenusDragAndDrop);
    form().ui->ViewMenusDragAndDrop->trigger();
    EXPECT_NE(prg->interfaceSettings->Flags4 & interfaceclass::kFlags4DragAndDropMenu, before);
    EXPECT_EQ(form().ui->DragAndDropMenu->menuAction()->isVisible(), before == 0);
}

}  // namespace
