// openfromweb_test.cpp - open from web against the loopback server: bad servers end the wait with a failure and a
// bounded download, and a close that arrives during the wait runs after it, with the document alive.
#include "web/openfromweb.h"

#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "mainwindow/tzolqeform.h"
#include "platform/net/core/httptransfer.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/commandqueue.h"
#include "program/volatileclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tempfolder.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// The limits of the fetches for the time of a test: a stall window and a size cap small enough that no test
/// waits out the defaults.
class ShortFetchLimits {
public:
    ShortFetchLimits() {
        HttpLimits limits;
        limits.stallWindowMs = 200;
        limits.stallBytesPerSecond = 1000;
        limits.maxResponseBytes = kCap;
        setOpenFromWebLimitsForTests(&limits);
    }
    ~ShortFetchLimits() { setOpenFromWebLimitsForTests(nullptr); }
    ShortFetchLimits(const ShortFetchLimits&) = delete;
    ShortFetchLimits& operator=(const ShortFetchLimits&) = delete;

    static constexpr std::uint64_t kCap = 64 * 1024;
};

std::vector<std::u16string> queuedCommands(volatileclass& state) {
    std::vector<std::u16string> texts;
    state.commandQueue.copyToStringArray(texts);
    return texts;
}

}  // namespace

TEST(OpenFromWeb, BadServersEndTheWaitWithAFailureAndABoundedDownload) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    const ShortFetchLimits limits;
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::filesystem::path download = folder.file("download.txt");
    for (const char* path : {"/endless", "/trickle", "/silent"}) {
        SCOPED_TRACE(path);
        fileinfoextraclass request;
        request.url.setString(utf8ToUtf16(server.url(path)).c_str());
        request.transferMode = fileinfoextraclass::kTransferToFile;
        request.localPath.setString(utf8ToUtf16(download.string()).c_str());
        EXPECT_EQ(openFromWeb(&request), -2);
        EXPECT_EQ(request.result, -2);
        EXPECT_LE(std::filesystem::file_size(download), ShortFetchLimits::kCap);
    }
}

/// A main window with the real engine and a document of the web that reloads itself from a server.
class OpenFromWebWindowTest : public DocumentWindowTest {};

TEST_F(OpenFromWebWindowTest, ACloseDuringTheWaitRunsAfterItAndTheDocumentLives) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute silent;  // ended by the stall rule, so the wait lasts while the handlers below run in it
    silent.neverAnswer = true;
    server.route("/page.html", silent);
    const ShortFetchLimits limits;
    fileinfoclass* waiting = nullptr;
    ASSERT_EQ(open({}, 0, &waiting), 0);
    ASSERT_NE(waiting, nullptr);
    auto* request = new fileinfoextraclass();
    request->url.setString(utf8ToUtf16(server.url("/page.html")).c_str());
    waiting->setWebRequest(request, 2);
    form().ApplicationEvents1Idle();  // the first start-up stage, so that idle calls go on to the queue
    ASSERT_EQ(state().startupFinished, 1);

    // Inside the wait: a queued quit, the quit flag with the idle handler and the timer, and a close as the
    // window manager sends it. Each would free the waiting document; all hold back.
    bool ranInWait = false;
    bool closeRefused = false;
    int commandsRun = -1;
    QTimer::singleShot(0, &form(), [&] {
        ranInWait = true;
        state().addCommand(u"-Quit", 0);
        commandsRun = processCommandQueue();
        state().runFlags.fetch_or(volatileclass::kRunQuit);
        form().ApplicationEvents1Idle();
        form().Timer1Timer();
        closeRefused = !form().close();
    });
    EXPECT_EQ(waiting->reloadFromWeb(), -2);
    EXPECT_TRUE(ranInWait);
    EXPECT_EQ(commandsRun, 0);
    EXPECT_TRUE(closeRefused);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0), waiting);
    EXPECT_EQ(waiting->webRequest->result, -2);
    const std::vector<std::u16string> queued = queuedCommands(state());
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), u"-Quit");
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(state().closing, 0);

    // The remembered close runs after the wait.
    EXPECT_TRUE(waitUntil([&] { return !form().isVisible(); }));
    EXPECT_EQ(state().closing, 1);
    EXPECT_EQ(documents().inarray, 0u);
}

TEST_F(OpenFromWebWindowTest, AnAddressOpensThroughADownloadOfItsOwnThatIsGoneAfterwards) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<p>from the web</p>\n";
    server.route("/page.htm", page);
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.route("/missing.htm", missing);
    const ShortFetchLimits limits;
    // A file of the old fixed name stays as it was: each download has a name of its own.
    const std::filesystem::path folder(utf16ToUtf8(state().tempFolder.view()));
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
    const std::filesystem::path fixed = folder / "ZOLAddNewHTTP.txt";
    std::ofstream(fixed) << "someone else's";
    const auto downloads = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().filename().string().rfind("ZOLAddNewHTTP-", 0) == 0;
        return count;
    };

    const std::u16string address = utf8ToUtf16(server.url("/page.htm"));
    AddNewFileTabParmClass byPath(address.c_str(), AddNewFileTabParmClass::kFetchHttpPaths);
    EXPECT_EQ(form().AddNewFileTab(byPath), 0);
    ASSERT_EQ(documents().inarray, 1u);
    fileinfoclass* opened = document(0);
    EXPECT_EQ(opened->editDocument->lineText(0), u"<p>from the web</p>");
    EXPECT_FALSE(opened->hasFile);
    EXPECT_FALSE(opened->isModified());
    ASSERT_NE(opened->webRequest, nullptr);
    EXPECT_EQ(opened->webRequest->url.view(), address);
    EXPECT_EQ(opened->getFileType(), 1);
    EXPECT_EQ(state().pendingWebRequest, nullptr);
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(contentOf(fixed.string()), "someone else's");

    // A request handed over is freed on a failed fetch (the leak check sees it), and nothing opens.
    AddNewFileTabParmClass handed(nullptr, AddNewFileTabParmClass::kOpenWebRequest);
    handed.webRequest = std::make_unique<fileinfoextraclass>();
    handed.webRequest->url.setString(utf8ToUtf16(server.url("/missing.htm")).c_str());
    EXPECT_EQ(form().AddNewFileTab(handed), -9);
    EXPECT_EQ(handed.webRequest, nullptr);
    EXPECT_EQ(documents().inarray, 1u);
    EXPECT_EQ(downloads(), 0);
    // A declined question frees it too.
    AddNewFileTabParmClass declined(nullptr, AddNewFileTabParmClass::kOpenWebRequest);
    declined.webRequest = std::make_unique<fileinfoextraclass>();
    declined.webRequest->url.setString(utf8ToUtf16(server.url("/~zol_page.htm")).c_str());
    script.reply(kIdNo);
    EXPECT_EQ(form().AddNewFileTab(declined), 4);
    EXPECT_EQ(declined.webRequest, nullptr);
}

TEST_F(OpenFromWebWindowTest, EachOpenFromTheWebHasAFileOfItsOwnAndOpensAnUnmodifiedWritableCopy) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<p>one</p>\n";
    server.route("/one.htm", page);
    page.body = "<p>two</p>\n";
    server.route("/two.htm", page);
    const ShortFetchLimits limits;
    // A file of the old fixed name is left as it was.
    const std::filesystem::path folder(utf16ToUtf8(state().tempFolder.view()));
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
    const std::filesystem::path fixed = folder / "ZOLOpenFromWeb.txt";
    std::ofstream(fixed) << "someone else's";

    for (const char* path : {"/one.htm", "/two.htm"}) {
        auto* request = new fileinfoextraclass();
        request->url.setString(utf8ToUtf16(server.url(path)).c_str());
        EXPECT_EQ(form().startOpenFromWeb(request, u"ZOLOpenFromWeb.txt", 1), 0);
    }
    ASSERT_EQ(documents().inarray, 2u);
    EXPECT_EQ(document(0)->editDocument->lineText(0), u"<p>one</p>");
    EXPECT_EQ(document(1)->editDocument->lineText(0), u"<p>two</p>");
    ASSERT_NE(document(0)->webRequest, nullptr);
    ASSERT_NE(document(1)->webRequest, nullptr);
    const std::u16string first(document(0)->webRequest->localPath.view());
    const std::u16string second(document(1)->webRequest->localPath.view());
    EXPECT_NE(first, second);
    EXPECT_NE(first, utf8ToUtf16(fixed.string()));
    for (fileinfoclass* opened : {document(0), document(1)}) {
        EXPECT_FALSE(opened->hasFile);
        EXPECT_FALSE(opened->isModified());
        EXPECT_FALSE(opened->editDocument->isReadOnly());
        EXPECT_FALSE(std::filesystem::exists(utf16ToUtf8(opened->webRequest->localPath.view())));
    }
    EXPECT_EQ(contentOf(fixed.string()), "someone else's");
    EXPECT_EQ(state().pendingWebRequest, nullptr);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(OpenFromWebWindowTest, StartOpenFromWebRefusalsAndTheEmptyDocumentNotice) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute empty;
    server.route("/empty.htm", empty);
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.route("/missing.htm", missing);
    const ShortFetchLimits limits;

    EXPECT_EQ(form().startOpenFromWeb(nullptr, u"ZOLOpenFromWeb.txt", 1), -1);
    // A failed fetch frees the request (the leak check sees it) and leaves no file behind.
    auto* failing = new fileinfoextraclass();
    failing->url.setString(utf8ToUtf16(server.url("/missing.htm")).c_str());
    EXPECT_EQ(form().startOpenFromWeb(failing, u"ZOLOpenFromWeb.txt", 1), -2);
    const std::filesystem::path folder(utf16ToUtf8(state().tempFolder.view()));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind("ZOLOpenFromWeb-", 0), 0u) << entry.path();

    // With the copy flag the caller keeps its request; an empty answer opens nothing and says so.
    fileinfoextraclass kept;
    kept.url.setString(utf8ToUtf16(server.url("/empty.htm")).c_str());
    script.reply(kIdOk);
    EXPECT_EQ(form().startOpenFromWeb(&kept, u"ZOLOpenFromWeb.txt", 1 | TZOLQEForm::kWebFetchCopy), 0);
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_TRUE(kept.localPath.isEmpty());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Document Empty");
    EXPECT_EQ(script.shown()[0].instruction, u"Document is empty.");
    EXPECT_EQ(fromQString(form().StatusTextStatusBarLabel->text()), u"Document is empty.");

    // A cancelled transfer says nothing.
    auto cancelled = std::make_unique<fileinfoextraclass>();
    cancelled->state = fileinfoextraclass::kStateOpenInNewTab | fileinfoextraclass::kStateCancelled;
    EXPECT_EQ(form().openFromWebDone(std::move(cancelled), nullptr), 1);
    EXPECT_EQ(script.shown().size(), 1u);
}
