// tzolqeform_screenshots_test.cpp - pictures of the reload question, the save question of a close with its
// changed-on-disk warning, and the New from Template menu with its "More" submenu, for a look.
#include "tests/mainwindow/documentwindowtest.h"

#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "tests/testsupport/menushot.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMenu>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

class DocumentCommandShots : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    }
    /// Answers the next dialog with result after saving its picture as name.
    void shoot(const char* name, int result) {
        ModalReply reply;
        reply.result = result;
        reply.fill = [this, name](QDialog& dialog) {
            dialog.resize(dialog.sizeHint().expandedTo(QSize(560, 180)));
            // Drawn without running the event loop: its idle calls would run the queued changed-on-disk check.
            dialog.show();
            save(dialog.grab().toImage(), name);
        };
        script.reply(std::move(reply));
    }
    void save(const QImage& image, const char* name) {
        const QString path = shots.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path));
        std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    }
    const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
};

TEST_F(DocumentCommandShots, ReloadQuestionSaveQuestionAndTemplateMenu) {
    const std::string path = file("index.htm", "<p>old</p>\n");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    std::ofstream(path) << "<p>changed elsewhere</p>\n";
    shoot("reload-question.png", 101);
    form().checkFileTimeChange(0x24, nullptr);

    modify(d);
    std::ofstream(path) << "<p>changed elsewhere again</p>\n";
    shoot("close-save-question.png", kIdCancel);
    EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x8001), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    d->setFileTime(d->path);  // the change is known: the idle calls of the menu's pop-up ask nothing

    const std::string user = folder_ + "/user", all = folder_ + "/all";
    for (const std::string& name : {user + "/My Page.txt", user + "/Notes & Links.txt", all + "/HTML 5.txt",
                                    all + "/HTML 4.01 Strict.txt", all + "/CSS-.txt", all + "/PHP.txt",
                                    all + "/More/robots.txt", all + "/More/JavaScript.txt"}) {
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        std::ofstream(name) << "t";
    }
    prg->runtimeState->userTemplatesFolder.setString(u16(user).c_str());
    prg->runtimeState->templatesFolder.setString(u16(all).c_str());
    QMenu* menu = form().ui->FileNewFromTemplate;
    form().FileNewFromTemplatePopup();
    QMenu* more = menu->findChild<QMenu*>(QStringLiteral("FileNewFromTemplateMore"));
    ASSERT_NE(more, nullptr);
    save(grabMenuWithSubmenu(*menu, *more), "new-from-template-menu.png");
}

}  // namespace
