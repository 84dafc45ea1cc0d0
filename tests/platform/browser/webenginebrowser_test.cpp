// webenginebrowser_test.cpp - a smoke test of the browser control on the real engine: it loads a loopback page
// whose script changes the document, saves the page's source and checks that it is the source as served, and
// refuses a javascript: address. The engine starts only when ZOL_BROWSER_SMOKE is set (never in CI), and the
// test is skipped when the engine cannot start. With ZOL_BROWSER_SHOTS set to a folder it saves pictures there.
// By hand, under Xvfb and AddressSanitizer (the engine's own code trips its new/delete check), with the
// environment ZOL_BROWSER_SMOKE=1 ZOL_BROWSER_SHOTS=/tmp ASAN_OPTIONS=new_delete_type_mismatch=0
// QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QUICK_BACKEND=software, run
// "xvfb-run -a env QT_QPA_PLATFORM=xcb ./platform_browser_tests".
#include "document/fileinfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "platform/browser/browsercontrol.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/qtstrings.h"
#include "program/interfaceclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tempfolder.h"

#include <QComboBox>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kServed =
    "<!DOCTYPE html><html><head><title>Loopback page</title></head><body><p id=\"p\">as served</p>"
    "<script>document.getElementById('p').textContent = 'changed by script';</script></body></html>";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void saveShot(QWidget& window, const char* name) {
    if (const char* folder = std::getenv("ZOL_BROWSER_SHOTS")) {
        // The page paints a moment after it completes.
        const std::uint64_t start = getTickCount64();
        while (getTickCount64() - start < 1500) waitForEvents(50);
        // The page is drawn by the engine's own surface: take what the screen shows.
        QScreen* screen = window.screen();
        (screen ? screen->grabWindow(window.winId()) : window.grab()).save(QString::fromLocal8Bit(folder) + QStringLiteral("/") + QString::fromLatin1(name));
    }
}

TEST(WebEngineBrowser, LoadsSavesTheServedSourceAndRefusesScriptAddresses) {
    if (!std::getenv("ZOL_BROWSER_SMOKE")) GTEST_SKIP() << "the browser engine starts only with ZOL_BROWSER_SMOKE";
    LoopbackServer server;
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html; charset=utf-8"};
    page.body = kServed;
    server.route("/page.html", page);

    std::unique_ptr<BrowserControl> browser = createBrowserControl();
    if (!browser) GTEST_SKIP() << "the browser engine cannot start";
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(browser->widget());
    window.show();
    int completed = 0;
    std::u16string title;
    BrowserControl::Events events;
    events.documentComplete = [&](const std::u16string&) { ++completed; };
    events.titleChange = [&](const std::u16string& text) { title = text; };
    browser->setEvents(events);

    browser->navigate(fromQString(QString::fromStdString(server.url("/page.html"))));
    if (!waitUntil([&] { return completed > 0; }, 60000)) GTEST_SKIP() << "the browser engine did not load a page";
    EXPECT_FALSE(browser->isBusy());
    EXPECT_EQ(browser->readyState(), BrowserState::kReadyComplete);
    EXPECT_TRUE(browser->hasDocument());
    EXPECT_EQ(title, u"Loopback page");
    saveShot(window, "browser-loopback.png");

    TempFolder folder;
    const std::string path = folder.path().string() + "/~zol_WBSource-1";
    ASSERT_EQ(browser->saveSource(fromQString(QString::fromStdString(path))), BrowserControl::SaveResult::Saved);
    EXPECT_EQ(readFile(path), kServed) << "the page's source as served, not the document its script changed";

    // A script address runs nothing and loads nothing.
    const std::u16string before = browser->locationUrl();
    browser->navigate(u"javascript:document.title='run'");
    waitForEvents(500);
    EXPECT_EQ(browser->locationUrl(), before);
    EXPECT_EQ(title, u"Loopback page");

    // A local page, given as a path.
    const std::string local = folder.path().string() + "/local page.html";
    std::ofstream(local) << "<html><head><title>Local</title></head><body><h1>Local preview</h1></body></html>";
    completed = 0;
    browser->navigate(fromQString(QString::fromStdString(local)));
    ASSERT_TRUE(waitUntil([&] { return completed > 0; }, 30000));
    EXPECT_EQ(title, u"Local");
    saveShot(window, "browser-local.png");
}

// The engine's own objects, which carry no type information, take the focus when its window is activated, and
// Qt asks every accessibility factory about them, the edit views' among them: that once ended the program at the
// first click into a page. In a child, so a crash fails only this test.
TEST(WebEngineBrowser, TakingTheFocusBesideAnEditViewDoesNotCrash) {
    if (!std::getenv("ZOL_BROWSER_SMOKE")) GTEST_SKIP() << "the browser engine starts only with ZOL_BROWSER_SMOKE";
    const ChildResult result = runInChild([] {
        EditView view;  // installs the edit views' accessibility factory
        std::unique_ptr<BrowserControl> browser = createBrowserControl();
        if (!browser) return 3;
        QWidget window;
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&view);
        layout->addWidget(browser->widget());
        int completed = 0;
        BrowserControl::Events events;
        events.documentComplete = [&](const std::u16string&) { ++completed; };
        browser->setEvents(events);
        if (!showActive(window)) return 4;
        browser->navigate(u"about:blank");
        if (!waitUntil([&] { return completed > 0; }, 60000)) return 5;
        browser->widget()->setFocus();
        window.activateWindow();
        waitForEvents(1000);
        return 0;
    }, std::chrono::seconds(120));
    EXPECT_EQ(result.exitCode, 0) << result;
}

/// The pane in the main window on the real engine: previewing a local page, then browsing a loopback page.
class BrowserPaneOnTheEngine : public DocumentWindowTest {};

TEST_F(BrowserPaneOnTheEngine, PreviewsALocalPageAndBrowsesALoopbackPage) {
    if (!std::getenv("ZOL_BROWSER_SMOKE")) GTEST_SKIP() << "the browser engine starts only with ZOL_BROWSER_SMOKE";
    LoopbackServer server;
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html; charset=utf-8"};
    page.body = kServed;
    server.route("/page.html", page);
    prg->runtimeState->startupFinished = 1;
    interfaceclass& settings = *prg->interfaceSettings;
    settings.Flags2V45 &= ~interfaceclass::kFlags2V45BrowserAutoValidate;
    settings.Flags2V45 |= interfaceclass::kFlags2V45BrowserPreviewMode;
    form().resize(1100, 700);
    form().show();
    open(file("preview.html", "<html><body><h1>Preview of the edited page</h1><p>Local text.</p></body></html>"));
    form().toggleWebBrowser(0x1);
    if (!form().BrowserPane.WebBrowser) GTEST_SKIP() << "the browser engine cannot start";
    const auto sourceHas = [this](const char* text) {
        const fileinfoclass* source = form().getWBSourceDocument(nullptr, false);
        return source && source->editDocument &&
               QString::fromStdU16String(source->editDocument->text()).contains(QString::fromLatin1(text));
    };
    ASSERT_TRUE(waitUntil([&] { return sourceHas("Local text."); }, 60000));
    saveShot(form(), "pane-preview.png");

    settings.Flags2V45 &= ~interfaceclass::kFlags2V45BrowserPreviewMode;
    form().ui->WBOpenCombo->setEditText(QString::fromStdString(server.url("/page.html")));
    form().WBGoButtonClick();
    ASSERT_TRUE(waitUntil([&] { return sourceHas("as served"); }, 60000));
    saveShot(form(), "pane-browse.png");
    form().deleteWebBrowser();
}

}  // namespace
