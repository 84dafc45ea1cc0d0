// tzolqeform_browser_test.cpp - the browser pane against the synchronous fake control: making the control,
// previewing the current document, browsing, the "WB Source" document, the automatic refresh and its refusals,
// the refusal to close, and the key routing.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/char16.h"
#include "document/browsercopy.h"
#include "platform/base/fileurl.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/fakebrowser.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QComboBox>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

std::u16string fileUrl(const std::string& path) {
    std::u16string url;
    fileUrlFromPath(url, u16(path));
    return url;
}

class BrowserPaneTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Each browser made serves the pages the test put in pendingPages before it was made.
        previousFactory_ = setBrowserControlFactory([this] {
            auto control = std::make_unique<FakeBrowser>();
            browser = control.get();
            browser->pages = pendingPages;
            return control;
        });
        prg->runtimeState->startupFinished = 1;
        settings().Flags2V45 &= ~interfaceclass::kFlags2V45BrowserAutoValidate;
        form().BrowserPane.applicationIsActive = [] { return true; };
        form().BrowserPane.browserTickCount = [this] { return now; };
    }
    void TearDown() override {
        form().deleteWebBrowser();
        setBrowserControlFactory(previousFactory_);
        DocumentWindowTest::TearDown();
    }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    void setPreviewMode(bool on) {
        if (on) settings().Flags2V45 |= interfaceclass::kFlags2V45BrowserPreviewMode;
        else settings().Flags2V45 &= ~interfaceclass::kFlags2V45BrowserPreviewMode;
    }
    /// Opens an HTML document and switches the pane on in preview mode; the fake serves the preview copy.
    fileinfoclass* previewDocument(const std::string& name, const std::string& text) {
        fileinfoclass* opened = nullptr;
        open(file(name, text), 0, &opened);
        setPreviewMode(true);
        copyPath = utf16ToUtf8(browserCopyFolder()) + "/~zol_wb_" + name;
        pendingPages[fileUrl(copyPath)] = text;
        form().toggleWebBrowser(0x1);
        return opened;
    }
    std::string sourceText() {
        const fileinfoclass* source = form().getWBSourceDocument(nullptr, false);
        return source && source->editDocument ? QString::fromStdU16String(source->editDocument->text()).toStdString()
                                              : std::string("<none>");
    }

    FakeBrowser* browser = nullptr;
    std::uint64_t now = 100000;
    std::string copyPath;
    std::map<std::u16string, std::string> pendingPages;

private:
    BrowserControlFactory previousFactory_;
};

TEST_F(BrowserPaneTest, ControlThatCannotBeMadeLeavesThePaneOffWithTheMessage) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        setBrowserControlFactory([throws]() -> std::unique_ptr<BrowserControl> {
            if (throws) throw std::runtime_error("no engine");
            return nullptr;
        });
        script.reply(1);
        EXPECT_EQ(form().toggleWebBrowser(0x1), 0);
        EXPECT_EQ(form().BrowserPane.WebBrowser, nullptr);
        EXPECT_FALSE(settings().Flags40 & interfaceclass::kFlags40WebBrowser);
        EXPECT_TRUE(form().ui->WebBrowserPanelSPX->isHidden());
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().caption, u"Zolvane: Can't Create Web Browser Object");
        EXPECT_EQ(script.shown().back().text,
                  u"Could not create browser object. This feature requires Microsoft Internet Explorer v4.0 or "
                  u"greater.");
    }
}

TEST_F(BrowserPaneTest, AsRootTheEngineStartsWithoutItsSandboxAndThePaneSaysSoOnce) {
    const char* before = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    const std::string kept = before ? before : "";
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    EXPECT_FALSE(prepareBrowserEngineStart(1000));
    EXPECT_EQ(std::getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
    EXPECT_EQ(takeBrowserStartNotice(), u"");

    EXPECT_TRUE(prepareBrowserEngineStart(0));
    ASSERT_NE(std::getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
    EXPECT_STREQ(std::getenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
    const auto statusText = [this] { return fromQString(form().ui->StatusTextStatusBarLabel->text()); };
    form().toggleWebBrowser(0x1 | 0x2);
    ASSERT_NE(form().BrowserPane.WebBrowser, nullptr);
    EXPECT_EQ(statusText(), kBrowserNoSandboxNotice);
    form().showStatusMessage(u"(cleared)", TZOLQEFormTestAccess::kStatusNotice);
    form().toggleWebBrowser(0x1);
    form().deleteWebBrowser();
    form().toggleWebBrowser(0x1 | 0x2);  // a second control in the same run
    ASSERT_NE(form().BrowserPane.WebBrowser, nullptr);
    EXPECT_EQ(statusText(), u"(cleared)");
    if (before) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", kept.c_str(), 1);
    else ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

TEST_F(BrowserPaneTest, PreviewShowsTheCurrentDocumentsCopyAndFillsTheSourceDocument) {
    // The fake exists only once the pane is switched on: serve the page from the first navigation on.
    fileinfoclass* doc = previewDocument("page.html", "<p>one</p>");
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->navigations.size(), 1u);
    EXPECT_EQ(browser->navigations[0], u16(copyPath));
    // UTF-8 with a mark, in the private preview folder, its relative links resolving beside the document.
    EXPECT_EQ(contentOf(copyPath), "\xEF\xBB\xBF" + baseElementFor(u16(folder_)) + "<p>one</p>");
    EXPECT_EQ(form().browserPreviewDocument(), doc);
    EXPECT_TRUE(form().BrowserPane.BrowserNavigated);
    EXPECT_EQ(sourceText(), "<p>one</p>");
    const fileinfoclass* source = form().getWBSourceDocument(nullptr, false);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(std::u16string(source->webAddress.view()), u16(copyPath));  // the file URL turned back into the path
    EXPECT_EQ(form().getCurrentFileInfo(), doc) << "the source document opens without taking the selection";

    // Refresh with the copy unchanged and shown: written again, not navigated, reloaded, and the source document
    // reloaded even for the same address.
    browser->pages[fileUrl(copyPath)] = "<p>served again</p>";
    form().WBRefreshBtnClick();
    EXPECT_EQ(browser->navigations.size(), 1u);
    EXPECT_EQ(browser->refreshes, 1);
    EXPECT_EQ(sourceText(), "<p>served again</p>");

    // Closed, the document is no longer the one the preview shows (a new one may take its address).
    form().CloseFileTab(nullptr, doc, 0);
    EXPECT_EQ(form().browserPreviewDocument(), nullptr);
}

// A page closed while the browser still loads its copy: the current document's copy replaces the load at once, and
// the closed page's late completion is neither shown as the source nor saved (its copy is gone: the save would
// fail and turn the status line red). Closing the last page leaves a blank page, not the closed one.
TEST_F(BrowserPaneTest, AClosedPagesLateLoadGivesWayToTheCurrentDocument) {
    // The big page's tab before the other's, so that closing it makes the other current.
    fileinfoclass* big = nullptr;
    fileinfoclass* other = nullptr;
    open(file("big.html", "<p>big</p>"), 0, &big);
    open(file("other.html", "<p>other</p>"), 0, &other);
    ASSERT_GE(form().selectTab(nullptr, big, nullptr, 0), 0);
    const std::string folder = utf16ToUtf8(browserCopyFolder());
    copyPath = folder + "/~zol_wb_big.html";
    const std::string otherCopy = folder + "/~zol_wb_other.html";
    pendingPages[fileUrl(copyPath)] = "<p>big</p>";
    pendingPages[fileUrl(otherCopy)] = "<p>other</p>";
    setPreviewMode(true);
    form().toggleWebBrowser(0x1);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(form().getCurrentFileInfo(), big);
    ASSERT_EQ(sourceText(), "<p>big</p>");

    // The big page's copy is still loading when the page is closed.
    browser->holdLoads = true;
    browser->busy = true;
    const std::u16string bigCopy = fileUrl(copyPath);
    const int saves = browser->saves;
    form().closeTabAt(form().ui->LMDTabControl1, form().ui->LMDTabControl1->tabs()->currentIndex(),
                      TZOLQEFormTestAccess::kCloseTabNoSave);
    ASSERT_EQ(form().getCurrentFileInfo(), other);
    ASSERT_FALSE(browser->navigations.empty());
    EXPECT_EQ(browser->navigations.back(), u16(otherCopy)) << "the current document's copy replaces the load";
    EXPECT_EQ(form().browserPreviewDocument(), other);

    // The closed page's load completes late.
    browser->finish(bigCopy);
    EXPECT_EQ(form().KXWBDocumentComplete(TZOLQEFormTestAccess::kCompleteFromEvent, u""),
              TZOLQEFormTestAccess::kCompleteStalePreview);
    EXPECT_EQ(browser->saves, saves);
    EXPECT_EQ(sourceText(), "<p>big</p>") << "the source document keeps what it had";
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text().indexOf(QStringLiteral("Failed to save")), -1);
    browser->finish(fileUrl(otherCopy));
    EXPECT_EQ(sourceText(), "<p>other</p>");

    // The last page closed: the untitled page has nothing to preview, and the browser no longer shows a copy.
    browser->holdLoads = false;
    form().closeTabAt(form().ui->LMDTabControl1, form().ui->LMDTabControl1->tabs()->currentIndex(),
                      TZOLQEFormTestAccess::kCloseTabNoSave);
    EXPECT_EQ(form().browserPreviewDocument(), nullptr);
    EXPECT_EQ(browser->location, kBlankPageAddress);
    const int savesBefore = browser->saves;
    EXPECT_EQ(form().KXWBDocumentComplete(TZOLQEFormTestAccess::kCompleteFromEvent, u""),
              TZOLQEFormTestAccess::kCompleteStalePreview);
    EXPECT_EQ(browser->saves, savesBefore);
    EXPECT_EQ(sourceText(), "<p>other</p>");
}

// The waits before a preview's navigation run events: a document closed by them is not shown after all.
TEST_F(BrowserPaneTest, APreviewWhoseDocumentClosesDuringTheWaitIsDropped) {
    // The closing page's tab before the kept one's, so that closing it makes the kept one current.
    fileinfoclass* closing = nullptr;
    fileinfoclass* kept = nullptr;
    open(file("closing.html", "<p>closing</p>"), 0, &closing);
    open(file("kept.html", "<p>kept</p>"), 0, &kept);
    ASSERT_GE(form().selectTab(nullptr, closing, nullptr, 0), 0);
    copyPath = utf16ToUtf8(browserCopyFolder()) + "/~zol_wb_closing.html";
    pendingPages[fileUrl(copyPath)] = "<p>closing</p>";
    setPreviewMode(true);
    form().toggleWebBrowser(0x1);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(form().getCurrentFileInfo(), closing);
    const std::u16string closingCopy = u16(copyPath);
    const std::size_t navigations = browser->navigations.size();
    const DocumentRef closed(closing);
    QMetaObject::invokeMethod(
        &form(),
        [this, closing] {
            TabControl* strip = form().ui->LMDTabControl1;
            form().closeTabAt(strip, fileinfoclass::tabIndexOfDocument(strip, closing),
                              TZOLQEFormTestAccess::kCloseTabNoSave);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(form().NavigateBrowser(u"", TZOLQEFormTestAccess::kNavPreviewCopy),
              TZOLQEFormTestAccess::kNavDocumentGone);
    EXPECT_FALSE(form().isOpenDocument(closed));
    EXPECT_EQ(form().getCurrentFileInfo(), kept);
    for (std::size_t i = navigations; i < browser->navigations.size(); ++i)
        EXPECT_NE(browser->navigations[i], closingCopy) << "navigated to the closed page's copy";
    EXPECT_EQ(browser->navigations.back(), u16(utf16ToUtf8(browserCopyFolder()) + "/~zol_wb_kept.html"));
}

TEST_F(BrowserPaneTest, SavingTheShownDocumentRefreshesThePreviewOnlyWithTheOption) {
    fileinfoclass* doc = previewDocument("saved.html", "<p>a</p>");
    ASSERT_NE(browser, nullptr);
    modify(doc);
    EXPECT_EQ(form().saveFileTab(nullptr, doc, nullptr, 0), 0);
    EXPECT_EQ(contentOf(copyPath), "\xEF\xBB\xBFx<p>a</p>");
    EXPECT_EQ(browser->refreshes, 1);

    settings().Flags2V45 &= ~interfaceclass::kFlags2V45BrowserRefreshOnSave;
    modify(doc);
    EXPECT_EQ(form().saveFileTab(nullptr, doc, nullptr, 0), 0);
    EXPECT_EQ(browser->refreshes, 1);
    EXPECT_EQ(contentOf(copyPath), "\xEF\xBB\xBFx<p>a</p>");
    ASSERT_NE(form().BrowserPane.BrowserRefreshTimer, nullptr);
    EXPECT_TRUE(form().BrowserPane.BrowserRefreshTimer->isEnabled()) << "the save gives the timer back its state";
}

TEST_F(BrowserPaneTest, BrowsingKeepsHistoryAndReloadsTheSourceOncePerAddress) {
    setPreviewMode(false);
    form().toggleWebBrowser(0x3);
    ASSERT_NE(browser, nullptr);
    browser->pages[u"https://example.invalid/a"] = "<p>served</p>";
    form().ui->WBOpenCombo->setEditText(QStringLiteral("https://example.invalid/a"));
    form().WBGoButtonClick();
    ASSERT_FALSE(browser->navigations.empty());
    EXPECT_EQ(browser->navigations.back(), u"https://example.invalid/a");
    EXPECT_EQ(sourceText(), "<p>served</p>");
    EXPECT_EQ(std::u16string(settings().browserList.getString(0)->view()), u"https://example.invalid/a");
    EXPECT_EQ(form().ui->WBOpenCombo->itemText(0), QStringLiteral("https://example.invalid/a"));

    // The same address completing again leaves the source document alone.
    browser->pages[u"https://example.invalid/a"] = "<p>changed</p>";
    browser->finish(u"https://example.invalid/a");
    EXPECT_EQ(sourceText(), "<p>served</p>");

    // Edited, the source document survives as a document of its own that keeps the page's address.
    fileinfoclass* edited = form().getWBSourceDocument(nullptr, false);
    ASSERT_NE(edited, nullptr);
    edited->setWebBrowserSource(false);
    modify(edited);
    edited->setWebBrowserSource(true);
    browser->pages[u"https://example.invalid/b"] = "<p>b</p>";
    browser->finish(u"https://example.invalid/b");
    EXPECT_FALSE(edited->isBrowserSource());
    EXPECT_NE(edited->flags & fileinfoclass::kDetachedBrowserSource, 0u);
    EXPECT_EQ(QString::fromStdU16String(edited->editDocument->text()).toStdString(), "x<p>served</p>");
    EXPECT_NE(form().getWBSourceDocument(nullptr, false), edited);
    EXPECT_EQ(sourceText(), "<p>b</p>");
}

TEST_F(BrowserPaneTest, PagesWithoutSourceAndFailedSavesLeaveTheSourceDocumentAlone) {
    setPreviewMode(false);
    form().toggleWebBrowser(0x3);
    ASSERT_NE(browser, nullptr);
    // A missing file, a refused address: the page completes without a document.
    browser->finish(u"file:///no/such/file.html");
    EXPECT_EQ(form().KXWBDocumentComplete(TZOLQEFormTestAccess::kCompleteFromEvent, u""), TZOLQEFormTestAccess::kCompleteNoDocument);
    browser->pages[u"https://example.invalid/x"] = "<p>x</p>";
    browser->location = u"https://example.invalid/x";
    browser->saveResult = BrowserControl::SaveResult::CannotSave;
    EXPECT_EQ(form().KXWBDocumentComplete(TZOLQEFormTestAccess::kCompleteFromEvent, u""), TZOLQEFormTestAccess::kCompleteCannotSave);
    browser->saveResult = BrowserControl::SaveResult::WriteFailed;
    EXPECT_EQ(form().KXWBDocumentComplete(TZOLQEFormTestAccess::kCompleteFromEvent, u""), TZOLQEFormTestAccess::kCompleteDone);
    EXPECT_EQ(sourceText(), "");
    browser->location.clear();
    EXPECT_EQ(form().KXWBDocumentComplete(TZOLQEFormTestAccess::kCompleteFromEvent, u""), TZOLQEFormTestAccess::kCompleteNoAddress);
}

TEST_F(BrowserPaneTest, AddressesThePaneShows) {
    struct Case {
        const char16_t* address;
        bool shown;
    };
    constexpr Case kCases[] = {
        {u"/srv/site/index.html", true},      // a listed extension
        {u"/srv/site/index.html.en", true},   // past a language suffix
        {u"/srv/site/setup.exe", false},      // a local file of another kind
        {u"/srv/site/", true},                // a folder
        {u"https://example.invalid/setup.exe", true},
        {u"data:text/html,<p>x</p>", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(QString::fromStdU16String(c.address).toStdString());
        EXPECT_EQ(form().canPreviewInBrowser(nullptr, c.address, TZOLQEFormTestAccess::kPreviewAddress), c.shown);
    }
    setPreviewMode(false);
    form().toggleWebBrowser(0x3);
    ASSERT_NE(browser, nullptr);
    const std::size_t before = browser->navigations.size();
    EXPECT_EQ(form().NavigateBrowser(u"/srv/site/setup.exe", 0), TZOLQEFormTestAccess::kNavDone);
    EXPECT_EQ(form().NavigateBrowser(u"", 0), TZOLQEFormTestAccess::kNavNoAddress);
    EXPECT_EQ(browser->navigations.size(), before);
}

TEST_F(BrowserPaneTest, AutomaticRefreshRunsOnlyWhenEverythingAllowsIt) {
    previewDocument("auto.html", "<p>auto</p>");
    ASSERT_NE(browser, nullptr);
    settings().Flags2V45 |= interfaceclass::kFlags2V45BrowserAutoRefresh;
    bool active = true;
    form().BrowserPane.applicationIsActive = [&active] { return active; };

    struct Refusal {
        const char* what;
        std::function<void()> set;
        std::function<void()> reset;
    };
    const std::vector<Refusal> refusals = {
        {"modal window", [&] { form().ModalDepth = 1; }, [&] { form().ModalDepth = 0; }},
        {"skip once", [&] { prg->runtimeState->runFlags |= volatileclass::kRunSkipPreviewRefresh; }, [] {}},
        {"option off", [&] { settings().Flags2V45 &= ~interfaceclass::kFlags2V45BrowserAutoRefresh; },
         [&] { settings().Flags2V45 |= interfaceclass::kFlags2V45BrowserAutoRefresh; }},
        {"browse mode", [&] { setPreviewMode(false); }, [&] { setPreviewMode(true); }},
        {"in the background", [&] { active = false; }, [&] { active = true; }},
        {"busy", [&] { browser->busy = true; }, [&] { browser->busy = false; }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        r.set();
        EXPECT_FALSE(form().autoRefreshPreview(false));
        r.reset();
    }
    EXPECT_FALSE(prg->runtimeState->runFlags & volatileclass::kRunSkipPreviewRefresh) << "skipped once only";

    const int refreshes = browser->refreshes;
    EXPECT_TRUE(form().autoRefreshPreview(false));
    EXPECT_EQ(browser->refreshes, refreshes + 1);
    now += 999;
    EXPECT_FALSE(form().autoRefreshPreview(true)) << "within a second of the last";
    now += 1;
    form().BrowserPane.BrowserRefreshTimer->fire();
    EXPECT_EQ(browser->refreshes, refreshes + 2);

    // The source document current: nothing to preview.
    now += 5000;
    ASSERT_EQ(form().showWBSourceTab(0), 0);
    EXPECT_FALSE(form().autoRefreshPreview(true));
}

TEST_F(BrowserPaneTest, PageMayNotCloseTheBrowserWhileTheProgramRuns) {
    setPreviewMode(false);
    form().toggleWebBrowser(0x3);
    ASSERT_NE(browser, nullptr);
    script.reply(1);
    EXPECT_FALSE(browser->pageAsksToClose());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Trying To Close Browser");
    EXPECT_EQ(script.shown()[0].instruction, u"Browser is not allowed to close.");
    EXPECT_NE(form().BrowserPane.WebBrowser, nullptr);
}

TEST_F(BrowserPaneTest, BackAndForwardStepDocumentsInPreviewAndHistoryWhenBrowsing) {
    open(file("one.html", "1"));
    open(file("two.html", "2"));
    setPreviewMode(false);
    form().toggleWebBrowser(0x3);
    ASSERT_NE(browser, nullptr);
    form().WBBackBtnClick();
    form().WBForwardBtnClick();
    EXPECT_EQ(browser->backs, 1);
    EXPECT_EQ(browser->forwards, 1);

    setPreviewMode(true);
    const fileinfoclass* before = form().getCurrentFileInfo();
    form().WBBackBtnClick();
    EXPECT_NE(form().getCurrentFileInfo(), before);
    EXPECT_EQ(browser->backs, 1);
}

TEST(BrowserKeys, ProgramKeysAndPageKeys) {
    for (const int key :
         {int(Qt::Key_Backspace), int(Qt::Key_Tab), int(Qt::Key_F1), int(Qt::Key_F8), int(Qt::Key_F12)})
        EXPECT_TRUE(browserKeyGoesToProgram(key)) << key;
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Left), int(Qt::Key_Down),
                          int(Qt::Key_A), int(Qt::Key_F13), int(Qt::Key_Escape)})
        EXPECT_FALSE(browserKeyGoesToProgram(key)) << key;
}

}  // namespace
