// tzolqeform_templates_test.cpp - File > New and the New from Template menu: the menu built from the template
// folders, its separators and "More" submenu, refresh, and the documents its items open.
#include "tests/mainwindow/documentwindowtest.h"

#include "document/filetypes.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QMenu>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Gives the tests two template folders on disk, one for the user's own templates and one for the
// shared ones, and points the program's runtime state at both before a test opens the menu.
class TemplatesTest : public DocumentWindowTest {
protected:
    // The base set-up has to run first, because folder_ and prg are used right after it. The
    // folders exist before their paths are stored, so a test that adds no template looks at real
    // folders and not at missing ones.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        user_ = folder_ + "/user";
        all_ = folder_ + "/all";
        std::filesystem::create_directories(user_);
        std::filesystem::create_directories(all_);
        prg->runtimeState->userTemplatesFolder.setString(u16(user_).c_str());
        prg->runtimeState->templatesFolder.setString(u16(all_).c_str());
    }
    // Creates the folder when it is missing, so a nested one such as all_ + "/More" needs no step
    // of its own. The stream is a temporary: the file is written and closed when the statement
    // ends, before the menu reads the folder.
    void put(const std::string& folder, const std::string& name, const std::string& text = "t") {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + name) << text;
    }
    /// The menu's items as captions, "-" for a separator and "<More>" for the submenu.
    static std::vector<std::string> captions(const QMenu* menu) {
        std::vector<std::string> out;
        for (const QAction* item : menu->actions()) {
            if (item->isSeparator()) out.push_back("-");
            else if (item->menu()) out.push_back("<" + item->text().toStdString() + ">");
            else out.push_back(item->text().toStdString());
        }
        return out;
    }
    QMenu* menu() { return form().ui->FileNewFromTemplate; }
    // Searches by the item's data, which holds the template's name as it is on disk, because the
    // caption doubles an ampersand: "b & c" is captioned "b && c". Gives null when nothing
    // matches, so callers check before they use the result.
    QAction* item(const QMenu* in, const QString& rawName) {
        for (QAction* action : in->actions())
            if (!action->isSeparator() && action->data().toString() == rawName) return action;
        return nullptr;
    }
    std::string user_, all_;
};

TEST_F(TemplatesTest, WithoutTemplatesTheMenuHoldsTheFixedItems) {
    form().FileNewFromTemplatePopup();
    EXPECT_EQ(captions(menu()), (std::vector<std::string>{"Blank Document", "-", "Refresh", "Quick Help"}));
    // No user folder (no data folder) lists nothing either.
    prg->runtimeState->userTemplatesFolder.setString(u"");
    // An empty folder name and a folder that does not exist both give an empty list.
    EXPECT_TRUE(TZOLQEFormTestAccess::listTemplateNames(u"").empty());
    EXPECT_TRUE(TZOLQEFormTestAccess::listTemplateNames(u16(folder_ + "/missing")).empty());
}

TEST_F(TemplatesTest, FoldersBuildSortedItemsSeparatorsAndMoreOnce) {
    put(user_, "zeta.txt");
    put(user_, "b & c.txt");
    put(user_, "Alpha.TXT");
    put(user_, "m-.txt");
    put(user_, "notes.md");
    // A directory is not a template even when its name ends in .txt, and notes.md drops out for
    // its extension. Alpha.TXT does count, so the extension's case does not matter.
    std::filesystem::create_directories(user_ + "/folder.txt");
    put(all_, "Ünïcode.txt");
    put(all_, "HTML 5.txt");
    put(all_ + "/More", "x[1].txt");

    form().FileNewFromTemplatePopup();
    // The user folder sorts to Alpha, b & c, m-, zeta; the name ending in "-" becomes a separator
    // and not an item, which is the one between "b && c" and "zeta". A separator then closes that
    // group, the shared folder's group and the submenu.
    EXPECT_EQ(captions(menu()),
              (std::vector<std::string>{"Blank Document", "-", "Alpha", "b && c", "-", "zeta", "-", "HTML 5",
                                        "Ünïcode", "-", "<More>", "-", "Refresh", "Quick Help"}));
    QAction* escaped = item(menu(), QStringLiteral("b & c"));
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(escaped->statusTip(), QStringLiteral("New document using \"b & c.txt\" as a template."));
    QMenu* more = menu()->findChild<QMenu*>(QStringLiteral("FileNewFromTemplateMore"));
    ASSERT_NE(more, nullptr);
    // The brackets in the file name are taken literally, and the submenu's list closes with a
    // separator as the groups in the main menu do.
    EXPECT_EQ(captions(more), (std::vector<std::string>{"x[1]", "-"}));

    // Built once: a new file shows only after Refresh.
    put(user_, "new.txt");
    form().FileNewFromTemplatePopup();
    EXPECT_EQ(item(menu(), QStringLiteral("new")), nullptr);
    form().templateRefreshClick();
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(), QStringLiteral("New document templates refreshed."));
    // The menu is opened again before the look-up, so the check holds for the path a user takes:
    // Refresh first, then the menu.
    form().FileNewFromTemplatePopup();
    EXPECT_NE(item(menu(), QStringLiteral("new")), nullptr);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(TemplatesTest, ItemsOpenUntitledUnmodifiedDocumentsOfTheirType) {
    put(user_, "a & b.txt", "<p>user</p>");
    put(all_, "PHP.txt", "<?php ?>");
    put(all_, "JavaScript.txt", "var a;");
    put(all_, "robots.txt", "User-agent: *");
    put(all_ + "/More", "HTML 4 JavaScript.txt", "<p>more</p>");
    form().FileNewFromTemplatePopup();
    QMenu* more = menu()->findChild<QMenu*>(QStringLiteral("FileNewFromTemplateMore"));
    ASSERT_NE(more, nullptr);

    // One template to open: the menu that holds it, its name, the file type expected and the text
    // expected. A type of 0 means that the type is not checked.
    struct Case {
        QMenu* in;
        const char* name;
        std::int32_t type;
        const char16_t* text;
    };
    const Case cases[] = {{menu(), "a & b", 0, u"<p>user</p>"},
                          {menu(), "PHP", 33, u"<?php ?>"},
                          {menu(), "JavaScript", kFileTypeJavaScript, u"var a;"},
                          {menu(), "robots", kFileTypeRobotsTxt, u"User-agent: *"},
                          // An older HTML word keeps the JavaScript name from forcing the script type.
                          {more, "HTML 4 JavaScript", 0, u"<p>more</p>"}};
    // The length is kept to compare after the loop: opening five templates must not add an entry
    // to the recent files.
    const std::size_t recent = prg->interfaceSettings->recentFiles.extent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = item(c.in, QString::fromUtf8(c.name));
        ASSERT_NE(action, nullptr);
        const std::uint32_t before = documents().inarray;
        ASSERT_EQ(form().templateItemClick(action), 0);
        ASSERT_EQ(documents().inarray, before + 1);
        // A new document is appended, so it is the last entry of the array, and it must also have
        // become the current one.
        fileinfoclass* d = document(documents().inarray - 1);
        EXPECT_EQ(form().getCurrentFileInfo(), d);
        EXPECT_EQ(d->editDocument->text(), c.text);
        // The document takes the template's text but not its path, so it counts as a new one that
        // has never been saved.
        EXPECT_FALSE(d->hasFile);
        EXPECT_TRUE(d->path.isEmpty());
        EXPECT_FALSE(d->editDocument->isModified());
        EXPECT_FALSE(d->isChecked());
        if (c.type != 0) {
            EXPECT_EQ(d->detectedFileType, c.type);
        }
    }
    EXPECT_EQ(prg->interfaceSettings->recentFiles.extent(), recent);
    // The menu itself is passed here and not one of its items, which is answered with -1 and opens
    // nothing.
    EXPECT_EQ(form().templateItemClick(menu()), -1);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(TemplatesTest, NewOpensABlankDocumentAndHelpNamesTheFolders) {
    form().FileNewClick();
    fileinfoclass* d = form().getCurrentFileInfo();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->path.isEmpty());
    EXPECT_TRUE(d->editDocument->text().empty());

    // The reply is queued before the click, because the help dialog asks for it while the click is
    // still running.
    script.reply(1);
    form().templateHelpClick();
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& help = script.shown()[0];
    EXPECT_EQ(help.caption, u"Zolvane: New Document Template Help");
    EXPECT_EQ(help.instruction, u"Information about adding and editing templates.");
    EXPECT_NE(help.text.find(u"stored in the \"" + u16(user_) + u"\" folder."), std::u16string::npos);
    EXPECT_NE(help.footer.find(u"Refresh menu option"), std::u16string::npos);
}

TEST_F(TemplatesTest, AThousandTemplatesMakeAThousandItems) {
    // The names run from t1000 to t1999, all with four digits, so sorting them as text gives the
    // same order as sorting them by number.
    for (int i = 0; i < 1000; ++i) put(all_, "t" + std::to_string(1000 + i) + ".txt");
    form().FileNewFromTemplatePopup();
    // Blank Document, separator, the items, their separator, Refresh, Quick Help.
    EXPECT_EQ(menu()->actions().size(), 1000 + 5);
    // Index 2 is the first template, after Blank Document and the separator, and the lowest name
    // has to stand there.
    EXPECT_EQ(menu()->actions()[2]->text(), QStringLiteral("t1000"));
}

}  // namespace
