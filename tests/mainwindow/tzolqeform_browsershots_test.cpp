// tzolqeform_browsershots_test.cpp - pictures of the browser pane docked right and below the editors, floating,
// beside the editors on the vertical split page, and of its options menu with the path-mapping submenu, for a
// look; the docked sizes are checked as well.
#include "tests/mainwindow/documentwindowtest.h"

#include "document/browsercopy.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/fakebrowser.h"
#include "tests/testsupport/menushot.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

class BrowserShots : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
        previousFactory_ = setBrowserControlFactory([this] {
            auto control = std::make_unique<FakeBrowser>();
            browser = control.get();
            // The fake's page: a coloured label, so the pane's place shows in the pictures.
            auto* layout = new QVBoxLayout(browser->widget());
            auto* page = new QLabel(QStringLiteral("(the page)"));
            page->setAlignment(Qt::AlignCenter);
            page->setStyleSheet(QStringLiteral("background: #dde8ff"));
            layout->addWidget(page);
            // A local page shows its file as rich text, a stand-in for the page the engine would draw.
            browser->onNavigate = [page](const std::u16string& address) {
                QFile file(toQString(address));
                if (!file.open(QIODevice::ReadOnly)) return;
                page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                page->setTextFormat(Qt::RichText);
                page->setText(QString::fromUtf8(file.readAll()));
            };
            return control;
        });
        prg->runtimeState->startupFinished = 1;
        interfaceclass& settings = *prg->interfaceSettings;
        settings.Flags2V45 &= ~interfaceclass::kFlags2V45BrowserAutoValidate;
        settings.Flags2V45 |= interfaceclass::kFlags2V45BrowserPreviewMode;
        form().BrowserPane.applicationIsActive = [] { return true; };
        fileinfoclass* doc = nullptr;
        ASSERT_EQ(open(file("page.html", "<html>\n<body>\n<p>one</p>\n</body>\n</html>\n"), 0, &doc), 0);
        form().resize(1000, 700);
        form().show();
        waitForEvents(50);
    }
    void TearDown() override {
        form().deleteWebBrowser();
        setBrowserControlFactory(previousFactory_);
        DocumentWindowTest::TearDown();
    }
    void save(const QImage& image, const char* name) {
        const QString path = shots.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path));
        std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    }
    /// The window once the queued maximise has run and the layout has settled.
    void settle() {
        waitForEvents(50);
        form().maximizeWebBrowserPanel();
        waitForEvents(50);
    }
    DockablePanel& pane() { return *form().ui->WebBrowserPanelSPX; }

    FakeBrowser* browser = nullptr;
    const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};

private:
    BrowserControlFactory previousFactory_;
};

TEST_F(BrowserShots, DockedRightBelowFloatingSplitAndTheOptionsMenu) {
    form().toggleWebBrowser(0x1);
    form().WBOptionsQuickDockRightClick();
    settle();
    const int clientWidth = form().rect().width();
    // 45 % of the client width, give or take the dock's separator and the other panels' least sizes.
    EXPECT_NEAR(pane().width(), clientWidth * 45 / 100, clientWidth / 20);
    save(form().grab().toImage(), "browser-docked-right.png");

    form().WBOptionsQuickDockBottomClick();
    settle();
    EXPECT_GT(pane().height(), 100);
    save(form().grab().toImage(), "browser-docked-bottom.png");

    form().WBOptionsQuickDockUndockClick();
    pane().resize(600, 400);
    settle();
    EXPECT_TRUE(pane().isFloatingPanel());
    EXPECT_FALSE(form().ui->WBStatusBar->isHidden()) << "the floating pane shows its own status bar";
    save(pane().grab().toImage(), "browser-floating.png");

    ASSERT_TRUE(form().ui->MainPageControl->setActivePage(form().ui->VertPreviewSheet));
    settle();
    EXPECT_EQ(pane().site(), form().ui->RightDockSite);
    save(form().grab().toImage(), "browser-vertical-split.png");

    save(grabMenuWithSubmenu(*form().ui->WBOptions, *form().ui->WBOptionsPathMappingSubmenu),
         "browser-options-path-mapping.png");
}

TEST_F(BrowserShots, ThePreviewPageShowsTheCopyAndTheStatusSaysHowTheEngineRuns) {
    prepareBrowserEngineStart(0);  // as the program starts as root
    form().ViewWebBrowserClick();  // on beside the editors, previewing the document
    ASSERT_TRUE(browser);
    ASSERT_TRUE(form().ui->MainPageControl->setActivePage(form().ui->PreviewSheet));
    ASSERT_TRUE(form().ui->MainPageControl->setActivePage(form().ui->LMDEditorsSheet));
    form().ViewWebBrowserClick();  // F8: the Preview page that holds the pane
    settle();
    EXPECT_EQ(form().ui->MainPageControl->activePage(), form().ui->PreviewSheet);
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text().toStdU16String(), kBrowserNoSandboxNotice);
    ASSERT_FALSE(browser->navigations.empty());
    const QString copy = toQString(browser->navigations.back());
    EXPECT_TRUE(copy.startsWith(toQString(browserCopyFolder()))) << copy.toStdString();
    save(form().grab().toImage(), "browser-preview-page.png");
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

}  // namespace
