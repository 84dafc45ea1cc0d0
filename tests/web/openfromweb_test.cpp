// openfromweb_test.cpp - open from web against the loopback server, with the main window and the real engine: the
// logged exchange, redirects with cookies, credentials, TLS, the failure messages, cancelling, binary media, bad
// servers, a transfer that cannot start, the completion of a fetch without a modal wait, and a close that arrives
// during a modal wait.
#include "web/openfromweb.h"

#include "app/commandqueue.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "mainwindow/tzolqeform.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/core/httptransfer.h"
#include "platform/net/core/sslcontext.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "program/volatileclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/movedhttpclock.h"
#include "tests/testsupport/tempfolder.h"
#include "web/httpclientsetup.h"
#include "web/topenfromwebform.h"
#include "web/tupdatecheckform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// The limits of the fetches for the time of a test: a size cap small enough that no test waits out the default,
/// and a stall window that a loaded machine's slow answer fits in. Tests that wait for the stall rule shorten the
/// window. The rate stops the bad servers' trickle (50 bytes a second).
class ShortFetchLimits {
public:
    explicit ShortFetchLimits(int stallWindowMs = 5000) {
        HttpLimits limits;
        limits.connectTimeoutMs = 30000;  // no test waits for it: a loaded machine may be slow to shake hands
        limits.stallWindowMs = stallWindowMs;
        limits.stallBytesPerSecond = 100;
        limits.maxResponseBytes = kCap;
        setOpenFromWebLimitsForTests(&limits);
    }
    ~ShortFetchLimits() { setOpenFromWebLimitsForTests(nullptr); }
    ShortFetchLimits(const ShortFetchLimits&) = delete;
    ShortFetchLimits& operator=(const ShortFetchLimits&) = delete;

    static constexpr std::uint64_t kCap = 64 * 1024;
};

std::string certificateFile() { return std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-cert.pem"; }
std::string keyFile() { return std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-key.pem"; }

std::vector<std::u16string> queuedCommands(volatileclass& state) {
    std::vector<std::u16string> texts;
    state.commandQueue.copyToStringArray(texts);
    return texts;
}

std::vector<std::u16string> logOf(const TUpdateCheckForm& window) {
    std::vector<std::u16string> lines;
    const EditDocument& log = window.ProgressEditDocument();
    for (std::int32_t i = 0; i < log.lineCount(); ++i) lines.push_back(log.lineText(i));
    return lines;
}

bool hasLine(const std::vector<std::u16string>& lines, std::u16string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasLineStarting(const std::vector<std::u16string>& lines, std::u16string_view start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& l) { return l.starts_with(start); });
}

}  // namespace

/// A main window with the real engine (its cookie store and media types), and requests fetched into a private
/// folder.
class OpenFromWebTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(folder.ok());
    }
    void TearDown() override {
        setOpenFromWebDone(nullptr);
        DocumentWindowTest::TearDown();
    }

    /// A request for path of the server, into the file "download.txt", with the given completion bits.
    std::unique_ptr<fileinfoextraclass> request(const std::string& path, std::int32_t state,
                                                const LoopbackServer* from = nullptr) {
        auto made = std::make_unique<fileinfoextraclass>();
        made->url.setString(utf8ToUtf16((from ? *from : server).url(path)).c_str());
        made->localPath.setString(utf8ToUtf16(download().string()).c_str());
        made->transferMode = fileinfoextraclass::kTransferToFile;
        made->state = state;
        return made;
    }
    std::filesystem::path download() { return folder.file("download.txt"); }
    StatusLabel& statusLabel() { return *static_cast<StatusLabel*>(form().statusTextItem()); }
    QString statusText() { return statusLabel().text(); }
    interfaceclass& interfaceSettings() { return *prg->interfaceSettings; }
    /// The progress window the last fetch retired (a window closes into the retire list).
    TUpdateCheckForm* lastRetired() {
        auto& list = *state().retiredWindows;
        return list.inarray ? list.getPointer(list.inarray - 1) : nullptr;
    }
    /// The progress window that the last fetch left open.
    TUpdateCheckForm* lastOpenWindow() {
        const auto windows = form().findChildren<TUpdateCheckForm*>();
        TUpdateCheckForm* found = nullptr;
        for (TUpdateCheckForm* window : windows) {
            if (window->isVisible()) found = window;
        }
        return found;
    }
    std::string lastRequestTo(const std::string& path) {
        std::string found;
        for (const std::string& r : server.requests()) {
            if (r.find(" " + path + " HTTP/") != std::string::npos) found = r;
        }
        return found;
    }

    LoopbackServer server;
    TempFolder folder;
    const ShortFetchLimits limits;
};

TEST_F(OpenFromWebTest, AModalFetchLogsTheExchangeFillsTheRequestAndClosesItsWindow) {
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html; charset=iso-8859-2", "X-Note: <b>plain</b>"};
    page.body = "<p>page</p>\n";
    server.route("/page.html", page);
    auto fetch = request("/page.html#part", fileinfoextraclass::kStateModalWait);
    fetch->acceptLanguage.setString(u"de");

    EXPECT_EQ(openFromWeb(fetch.get()), 0);
    EXPECT_EQ(fetch->result, 0);
    EXPECT_TRUE(fetch->state & fileinfoextraclass::kStateEnded);
    EXPECT_EQ(fetch->requestUrl.view(), utf8ToUtf16(server.url("/page.html")));
    EXPECT_EQ(fetch->contentType.view(), u"text/html; charset=iso-8859-2");
    ASSERT_NE(fetch->mediaType, nullptr);
    EXPECT_EQ(fetch->mediaType->view(), u"text/html");
    EXPECT_EQ(fetch->charset.view(), u"iso-8859-2");
    ASSERT_NE(fetch->headerLines, nullptr);
    ASSERT_GE(fetch->headerLines->getLineCount(), 2u);
    EXPECT_EQ(std::u16string(fetch->headerLines->getLine(0)), u"HTTP/1.1 200 OK");
    EXPECT_EQ(contentOf(download().string()), "<p>page</p>\n");
    const std::string sent = lastRequestTo("/page.html");
    EXPECT_NE(sent.find("Accept-Language: de\r\n"), std::string::npos);
    EXPECT_NE(sent.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(fetch->progressWindow, nullptr);
    EXPECT_TRUE(form().isEnabled());

    // A modal fetch closes its window after success, even with "close when done" off; the window waits in the
    // retire list with its log.
    TUpdateCheckForm* window = lastRetired();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->done);
    EXPECT_EQ(window->request, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromStdString("Zolvane: Open Progress - " + server.url("/page.html")));
    EXPECT_EQ(window->MainLabel->text(), QString::fromStdString("Opening \"" + server.url("/page.html") + "\"... DONE"));
    EXPECT_EQ(window->MainLabel->textFormat(), Qt::PlainText);
    const std::vector<std::u16string> log = logOf(*window);
    EXPECT_EQ(log.front(), u"Proxy> No proxy being used");
    EXPECT_TRUE(hasLine(log, u"Command> GET /page.html HTTP/1.1"));
    EXPECT_TRUE(hasLine(log, u"Header> HTTP/1.1 200 OK"));
    EXPECT_TRUE(hasLine(log, u"Header> X-Note: <b>plain</b>"));
    EXPECT_TRUE(hasLine(log, u"-- Request Done --"));
    EXPECT_TRUE(hasLine(log, u"StatusCode   = 200"));
    EXPECT_EQ(log.back(), u"ReasonPhrase = OK");
    EXPECT_TRUE(window->ProgressEditDocument().isReadOnly());
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(OpenFromWebTest, ARedirectKeepsOnlyTheLastResponseAndCarriesTheCookieItSet) {
    LoopbackRoute login;
    login.status = 302;
    login.reason = "Found";
    login.location = "/home";
    login.cookies = {"sid=42; Path=/"};
    login.body = "moved";
    server.route("/login", login);
    LoopbackRoute home;
    home.headers = {"Content-Type: text/html"};
    home.body = "home";
    server.route("/home", home);

    auto fetch = request("/login", fileinfoextraclass::kStateModalWait);
    ASSERT_EQ(openFromWeb(fetch.get()), 0);
    EXPECT_TRUE(fetch->flags & fileinfoextraclass::kRedirected);
    EXPECT_EQ(fetch->location.view(), utf8ToUtf16(server.url("/home")));
    EXPECT_EQ(contentOf(download().string()), "home");
    ASSERT_NE(fetch->headerLines, nullptr);
    EXPECT_EQ(std::u16string(fetch->headerLines->getLine(0)), u"HTTP/1.1 200 OK");
    for (std::uint32_t i = 0; i < fetch->headerLines->getLineCount(); ++i)
        EXPECT_EQ(std::u16string(fetch->headerLines->getLine(i)).find(u"Set-Cookie"), std::u16string::npos);
    EXPECT_NE(lastRequestTo("/home").find("Cookie: sid=42\r\n"), std::string::npos);
    std::vector<std::u16string> log = logOf(*lastRetired());
    EXPECT_TRUE(hasLine(log, u"Cookie> sid=42; Path=/"));
    EXPECT_TRUE(hasLine(log, u"Location> Changing to: " + utf8ToUtf16(server.url("/home"))));
    // The next request to the site sends the stored cookie from its first hop on.
    auto again = request("/home", fileinfoextraclass::kStateModalWait);
    ASSERT_EQ(openFromWeb(again.get()), 0);
    EXPECT_NE(lastRequestTo("/home").find("Cookie: sid=42\r\n"), std::string::npos);

    // With cookies off, none is sent and none stored.
    LoopbackRoute other = login;
    other.location = "/home2";
    other.cookies = {"other=1; Path=/"};
    server.route("/login2", other);
    server.route("/home2", home);
    auto without = request("/login2", fileinfoextraclass::kStateModalWait);
    without->flags |= fileinfoextraclass::kNoCookies;
    ASSERT_EQ(openFromWeb(without.get()), 0);
    EXPECT_EQ(lastRequestTo("/login2").find("Cookie:"), std::string::npos);
    EXPECT_EQ(lastRequestTo("/home2").find("Cookie:"), std::string::npos);
    log = logOf(*lastRetired());
    EXPECT_TRUE(hasLine(log, u"Note> Cookie not stored because cookies are not enabled."));
    auto later = request("/home2", fileinfoextraclass::kStateModalWait);
    ASSERT_EQ(openFromWeb(later.get()), 0);
    EXPECT_EQ(lastRequestTo("/home2").find("other=1"), std::string::npos);
}

TEST_F(OpenFromWebTest, ACookieIsStoredForTheHopThatSetItNotForTheFirstAddress) {
    // A (https) redirects to B (another port, plain http), which sets a host-only and a Secure cookie. Filed
    // under A, B's cookie would go to A and a plain-http hop could plant a Secure cookie for A.
    LoopbackServer secure(certificateFile(), keyFile());
    ASSERT_TRUE(secure.ok());
    ASSERT_TRUE(getSslContext()->addTrustedCaFileForTests(certificateFile()));
    LoopbackRoute away;
    away.status = 302;
    away.reason = "Found";
    away.location = server.url("/b/page");
    secure.route("/a", away);
    LoopbackRoute landing;
    landing.cookies = {"hoponly=b", "hopsecure=b; Secure"};
    landing.body = "b";
    server.route("/b/page", landing);

    auto fetch = request("/a", fileinfoextraclass::kStateModalWait, &secure);
    ASSERT_EQ(openFromWeb(fetch.get()), 0);
    ASSERT_EQ(contentOf(download().string()), "b");
    auto againA = request("/a", fileinfoextraclass::kStateModalWait, &secure);
    ASSERT_EQ(openFromWeb(againA.get()), 0);
    auto againB = request("/b/page", fileinfoextraclass::kStateModalWait);
    ASSERT_EQ(openFromWeb(againB.get()), 0);

    const std::vector<std::string> toA = secure.requests();
    ASSERT_EQ(toA.size(), 2u);
    for (const std::string& sent : toA) EXPECT_EQ(sent.find("hop"), std::string::npos) << sent;
    const std::string toB = lastRequestTo("/b/page");
    EXPECT_NE(toB.find("hoponly=b"), std::string::npos) << toB;
    EXPECT_EQ(toB.find("hopsecure"), std::string::npos) << toB;
}

TEST_F(OpenFromWebTest, CredentialsAreSentButNeverLogged) {
    server.route("/private", {});
    auto fetch = request("/private", fileinfoextraclass::kStateModalWait);
    fetch->credentials = std::make_unique<KXAuthStore>();
    fetch->credentials->username.setString(u"ann");
    fetch->credentials->password.setString(u"s3cret-pw");
    fetch->flags |= fileinfoextraclass::kSendCredentials;
    ASSERT_EQ(openFromWeb(fetch.get()), 0);
    EXPECT_NE(lastRequestTo("/private").find("Authorization: Basic YW5uOnMzY3JldC1wdw==\r\n"), std::string::npos);
    const std::vector<std::u16string> log = logOf(*lastRetired());
    EXPECT_TRUE(hasLine(log, u"Command> Authorization: ***"));
    for (const std::u16string& line : log) {
        EXPECT_EQ(line.find(u"s3cret"), std::u16string::npos);
        EXPECT_EQ(line.find(u"YW5uOnMzY3JldC1wdw"), std::u16string::npos);
    }
    // A POST without data sends an empty form body.
    auto post = request("/private", fileinfoextraclass::kStateModalWait);
    post->postData = std::make_unique<StrStoreW>(u"");
    ASSERT_EQ(openFromWeb(post.get()), 0);
    const std::string sent = lastRequestTo("/private");
    EXPECT_EQ(sent.rfind("POST ", 0), 0u);
    EXPECT_NE(sent.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
}

TEST_F(OpenFromWebTest, FailedStatusesShowTheirMessagesAndLeaveTheWindowOpen) {
    struct Case {
        int status;
        const char* reason;
        const char16_t* instruction;
        const char16_t* footerStart;
    };
    const Case cases[] = {
        {404, "Not Found", u"Failed: 404 Not Found", u"Check the URL to make sure it is correct."},
        {410, "Gone", u"Failed: 410 Gone", u"An HTTP 410 response code"},
        {401, "Unauthorized", u"Failed: 401 Unauthorized", nullptr},
        {500, "", u"Failed: 500 [no reason given]; You may want to check your network connection and proxy settings.",
         nullptr},
        {301, "Moved Permanently",
         u"Failed: 301 Moved Permanently; You may want to check your network connection and proxy settings.", nullptr},
    };
    interfaceSettings().Flags4 |= interfaceclass::kFlags4CloseWhenDone;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LoopbackRoute route;
        route.status = c.status;
        route.reason = c.reason;
        route.body = "error page";
        server.route("/failing", route);
        const std::size_t before = script.shown().size();
        script.reply(kIdOk);
        auto fetch = request("/failing", fileinfoextraclass::kStateModalWait);
        EXPECT_EQ(openFromWeb(fetch.get()), kOpenFromWebFailed);
        EXPECT_EQ(fetch->result, kOpenFromWebFailed);
        ASSERT_EQ(script.shown().size(), before + 1);
        const ModalDialogRecord& shown = script.shown().back();
        EXPECT_EQ(shown.caption, u"Zolvane: Open From The Web Failed");
        EXPECT_EQ(shown.instruction, c.instruction);
        EXPECT_EQ(shown.icon, 0x10);
        if (c.footerStart) {
            EXPECT_TRUE(shown.footer.starts_with(c.footerStart)) << utf16ToUtf8(shown.footer);
        } else {
            EXPECT_TRUE(shown.footer.empty());
        }
        // The body received is kept for the caller; the window stays open in its done state, with its log.
        EXPECT_EQ(contentOf(download().string()), "error page");
        TUpdateCheckForm* window = lastOpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->done);
        EXPECT_TRUE(window->CloseBtn->isEnabled());
        EXPECT_FALSE(window->CancelBtn->isEnabled());
        EXPECT_TRUE(hasLine(logOf(*window), u"StatusCode   = " + utf8ToUtf16(std::to_string(c.status))));
        EXPECT_TRUE(form().isEnabled());
        window->CloseBtnClick();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(lastRetired(), window);
    }
}

TEST_F(OpenFromWebTest, CancelOrClosingTheWindowEndsATransferWithItsReasonAlone) {
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    LoopbackRoute trickle;  // cancelled while its body arrives
    trickle.body.assign(200, 'x');
    trickle.trickleMs = 2;
    trickle.holdAfterBytes = 100;  // the rest never comes: the cancel meets the body midway however late it runs
    server.route("/trickle", trickle);
    struct Case {
        bool byButton;
        const char* path;
        int afterMs;
    };
    for (const Case c : {Case{true, "/silent", 0}, Case{false, "/silent", 0}, Case{true, "/trickle", 150}}) {
        const bool byButton = c.byButton;
        SCOPED_TRACE(c.path);
        SCOPED_TRACE(byButton);
        auto fetch = request(c.path, fileinfoextraclass::kStateModalWait);
        bool closedDuringTransfer = false;
        QTimer::singleShot(c.afterMs, &form(), [&] {
            TUpdateCheckForm* window = fetch->progressWindow;
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isEnabled());  // usable while the main window is disabled
            EXPECT_FALSE(form().isEnabled());
            if (byButton) {
                window->CancelBtn->click();
            } else {
                window->close();
                closedDuringTransfer = !window->isVisible();
            }
            EXPECT_FALSE(window->CancelBtn->isEnabled());
            EXPECT_FALSE(window->CloseBtn->isEnabled());
        });
        const std::size_t before = script.shown().size();
        EXPECT_EQ(openFromWeb(fetch.get()), kOpenFromWebFailed);
        EXPECT_FALSE(closedDuringTransfer);
        EXPECT_TRUE(fetch->state & fileinfoextraclass::kStateCancelled);
        // A cancel the user asked for is no error: no error box, and the status line says it in a notice colour.
        EXPECT_EQ(script.shown().size(), before);
        EXPECT_EQ(statusText(), QString::fromStdString("Opening \"" + server.url(c.path) + "\" was cancelled."));
        EXPECT_EQ(statusLabel().captionColor(), colorFromRef(0x800000));
        EXPECT_TRUE(form().isEnabled());
        TUpdateCheckForm* window = lastOpenWindow();
        ASSERT_NE(window, nullptr);
        const std::vector<std::u16string> log = logOf(*window);
        EXPECT_FALSE(hasLineStarting(log, u"StatusCode"));
        EXPECT_TRUE(hasLine(log, u"ReasonPhrase = " + std::u16string(kReasonAborted)));
        window->CloseBtnClick();
    }
}

TEST_F(OpenFromWebTest, BinaryMediaIsFetchedButRefused) {
    LoopbackRoute image;
    image.headers = {"Content-Type: image/png; name=x"};
    image.body = "\x89PNG";
    server.route("/x.png", image);
    script.reply(kIdOk);
    auto fetch = request("/x.png", fileinfoextraclass::kStateModalWait);
    EXPECT_EQ(openFromWeb(fetch.get()), 0);
    EXPECT_TRUE(fetch->state & fileinfoextraclass::kStateRefusedBinary);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Open From The Web");
    EXPECT_EQ(script.shown()[0].instruction, u"Sorry, can't open \"image/png\" documents in the editor.");
    EXPECT_TRUE(script.shown()[0].footer.starts_with(u"This appears to be a media type that contains binary"));
    EXPECT_EQ(contentOf(download().string()), "\x89PNG");
}

TEST_F(OpenFromWebTest, BadServersEndTheWaitWithAFailureAndABoundedDownload) {
    const ShortFetchLimits quickStall(1000);
    addBadServerRoutes(server);
    LoopbackRoute manyHeaders;
    for (int i = 0; i < 1000; ++i) manyHeaders.headers.push_back("X-Many-" + std::to_string(i) + ": v");
    manyHeaders.body = "many";
    server.route("/many-headers", manyHeaders);
    LoopbackRoute huge;
    huge.body.assign(ShortFetchLimits::kCap * 2, 'x');
    server.route("/huge", huge);
    LoopbackRoute invalid;
    invalid.headers = {"Content-Type: text/html; charset=utf-8"};
    invalid.body = "bad \xC3\x28 bytes \xFF";
    server.route("/invalid-utf8", invalid);
    LoopbackRoute otherScheme;
    otherScheme.status = 302;
    otherScheme.location = "ftp://127.0.0.1/file";
    server.route("/to-ftp", otherScheme);

    for (const char* path : {"/endless", "/trickle", "/silent", "/cut", "/loop", "/long-header", "/huge", "/to-ftp"}) {
        SCOPED_TRACE(path);
        script.reply(kIdOk);
        auto fetch = request(path, fileinfoextraclass::kStateModalWait);
        EXPECT_EQ(openFromWeb(fetch.get()), kOpenFromWebFailed);
        EXPECT_TRUE(fetch->state & fileinfoextraclass::kStateEnded);
        EXPECT_LE(std::filesystem::file_size(download()), ShortFetchLimits::kCap);
        const std::u16string& instruction = script.shown().back().instruction;
        EXPECT_TRUE(instruction.starts_with(u"Failed: "));
        // The status line ends the "Opening ..." text with the failure, in red; a transfer that ended before any
        // status line has no status to show, only its reason.
        if (std::string_view(path) == "/silent") {
            EXPECT_EQ(instruction, u"Failed: " + std::u16string(kReasonStalled) +
                                       u"; You may want to check your network connection and proxy settings.");
            EXPECT_EQ(statusText(), QStringLiteral("Reason: ") + QString::fromStdU16String(kReasonStalled));
        } else {
            EXPECT_TRUE(statusText().startsWith(QStringLiteral("Status: ")) ||
                        statusText().startsWith(QStringLiteral("Reason: "))) << statusText().toStdString();
        }
        EXPECT_EQ(statusLabel().captionColor(), colorFromRef(0x0000FF)) << statusText().toStdString();
        if (TUpdateCheckForm* window = lastOpenWindow()) window->CloseBtnClick();
    }
    // A thousand header lines and invalid UTF-8 are a normal answer.
    for (const char* path : {"/many-headers", "/invalid-utf8"}) {
        SCOPED_TRACE(path);
        auto fetch = request(path, fileinfoextraclass::kStateModalWait);
        EXPECT_EQ(openFromWeb(fetch.get()), 0);
    }
    EXPECT_EQ(contentOf(download().string()), "bad \xC3\x28 bytes \xFF");
    EXPECT_EQ(script.remaining(), 0u);
}

// A body that arrives at 200 bytes a second passes the stall rule: the fetch's total time limit (the setting, 10
// minutes by default) ends it with a failure. The clock is moved on once the body flows.
TEST_F(OpenFromWebTest, AFetchThatTricklesEndsAtItsTotalTimeLimit) {
    LoopbackRoute slow;
    slow.body.assign(20000, 'x');
    slow.trickleMs = 5;
    server.route("/slow", slow);
    const MovedHttpClock clock;
    for (const std::int32_t limitSeconds : {0, 30}) {  // 0: never stored, the default
        SCOPED_TRACE(limitSeconds);
        if (limitSeconds > 0) interfaceSettings().OpenFromWebTimeLimit = limitSeconds;
        const std::uint64_t limitMs = (limitSeconds > 0 ? limitSeconds : 600) * std::uint64_t{1000};
        auto fetch = request("/slow", fileinfoextraclass::kStateModalWait);
        QTimer mover;
        QObject::connect(&mover, &QTimer::timeout, &form(), [&] {
            if (!std::filesystem::exists(download()) || std::filesystem::file_size(download()) < 10) return;
            mover.stop();
            MovedHttpClock::moveOn(limitMs + 1000);
        });
        mover.start(20);
        script.reply(kIdOk);
        EXPECT_EQ(openFromWeb(fetch.get()), kOpenFromWebFailed);
        EXPECT_FALSE(mover.isActive()) << "ended before the clock moved";
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().instruction.find(u"Failed: 200 " + std::u16string(kReasonTotalTime)), 0u)
            << utf16ToUtf8(script.shown().back().instruction);
        EXPECT_LT(std::filesystem::file_size(download()), slow.body.size());
        if (TUpdateCheckForm* window = lastOpenWindow()) window->CloseBtnClick();
    }
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(OpenFromWebTest, ATransferThatCannotStartEndsTheModalWaitWithTheFailedMessage) {
    server.route("/page.html", {});
    auto fetch = request("/page.html", fileinfoextraclass::kStateModalWait);
    fetch->localPath.setString(utf8ToUtf16(folder.file("missing-folder/download.txt").string()).c_str());
    script.reply(kIdOk);
    EXPECT_EQ(openFromWeb(fetch.get()), kOpenFromWebFailed);
    EXPECT_TRUE(fetch->state & fileinfoextraclass::kStateEnded);
    EXPECT_TRUE(form().isEnabled());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Open From The Web Failed");
    EXPECT_EQ(script.shown()[0].instruction, u"Failed.");
    EXPECT_TRUE(script.shown()[0].text.starts_with(u"Failed: Cannot create the file")) << utf16ToUtf8(script.shown()[0].text);
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Failed: Cannot create the file")))
        << statusText().toStdString();
    EXPECT_EQ(statusLabel().captionColor(), colorFromRef(0x0000FF));
    TUpdateCheckForm* window = lastOpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->done);
    EXPECT_EQ(server.requests().size(), 0u);

    // A link in the local file's place is not followed.
    const std::filesystem::path target = folder.file("elsewhere.txt");
    std::ofstream(target) << "untouched";
    std::filesystem::create_symlink(target, download());
    auto linked = request("/page.html", fileinfoextraclass::kStateModalWait);
    script.reply(kIdOk);
    EXPECT_EQ(openFromWeb(linked.get()), kOpenFromWebFailed);
    EXPECT_EQ(contentOf(target.string()), "untouched");
}

TEST_F(OpenFromWebTest, TlsIsFetchedWithTheSharedContextAndAFailedHandshakeSaysWhy) {
    LoopbackServer secure(certificateFile(), keyFile());
    ASSERT_TRUE(secure.ok());
    LoopbackRoute page;
    page.body = "secure";
    secure.route("/s.html", page);

    // The run's context does not trust the test certificate yet: the handshake fails before any status, so the
    // message gives the reason alone (no made-up status number).
    script.reply(kIdOk);
    auto refused = request("/s.html", fileinfoextraclass::kStateModalWait, &secure);
    EXPECT_EQ(openFromWeb(refused.get()), kOpenFromWebFailed);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction,
              u"Failed: SSL handshake failed; You may want to check your network connection and proxy settings.");
    EXPECT_TRUE(script.shown()[0].footer.starts_with(u"More info: ")) << utf16ToUtf8(script.shown()[0].footer);
    EXPECT_FALSE(refused->sslResponseMessage.isEmpty());
    lastOpenWindow()->CloseBtnClick();

    ASSERT_TRUE(getSslContext()->addTrustedCaFileForTests(certificateFile()));
    auto fetch = request("/s.html", fileinfoextraclass::kStateModalWait, &secure);
    ASSERT_EQ(openFromWeb(fetch.get()), 0);
    EXPECT_EQ(contentOf(download().string()), "secure");
    const std::vector<std::u16string> log = logOf(*lastRetired());
    EXPECT_TRUE(hasLine(log, u"SslHandshakeErrCode> 0 (0 if no error)"));
    EXPECT_TRUE(hasLine(log, u"SslHandshakeRespMsg> "));
}

TEST_F(OpenFromWebTest, AFetchWithoutAModalWaitEndsInTheCompletion) {
    LoopbackRoute page;
    page.body = "later";
    page.delayMs = 50;
    server.route("/p", page);
    static std::unique_ptr<fileinfoextraclass> completed;
    setOpenFromWebDone([](std::unique_ptr<fileinfoextraclass> done) { completed = std::move(done); });
    for (const bool closeWhenDone : {false, true}) {
        SCOPED_TRACE(closeWhenDone);
        completed.reset();
        if (closeWhenDone) {
            interfaceSettings().Flags4 |= interfaceclass::kFlags4CloseWhenDone;
        } else {
            interfaceSettings().Flags4 &= ~interfaceclass::kFlags4CloseWhenDone;
        }
        auto owned = request("/p", fileinfoextraclass::kStateOpenInNewTab);
        fileinfoextraclass* fetch = owned.get();
        EXPECT_EQ(startWebFetch(std::move(owned)), 0);
        EXPECT_FALSE(fetch->state & fileinfoextraclass::kStateEnded);
        TUpdateCheckForm* window = fetch->progressWindow;
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->AutoCloseCheckBox->isVisible());
        EXPECT_EQ(window->AutoCloseCheckBox->isChecked(), closeWhenDone);
        // Another fetch of the same request while it runs is refused, and the running one keeps its result.
        EXPECT_EQ(openFromWeb(fetch), kOpenFromWebBusy);
        ASSERT_TRUE(waitUntil([&] { return completed != nullptr; }));
        EXPECT_EQ(completed.get(), fetch);
        EXPECT_EQ(completed->result, 0);
        EXPECT_TRUE(completed->state & fileinfoextraclass::kStateEnded);
        EXPECT_EQ(contentOf(download().string()), "later");
        EXPECT_EQ(window->isVisible(), !closeWhenDone);
        EXPECT_TRUE(window->done);
        if (!closeWhenDone) window->CloseBtnClick();
    }
    completed.reset();

    // A fetch still running when the main window goes is dropped with it, without its completion.
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    EXPECT_EQ(startWebFetch(request("/silent", fileinfoextraclass::kStateOpenInNewTab)), 0);
    // One of AddNewFileTab too, whose record goes with it (the leak check sees it) and whose file is deleted.
    const std::u16string address = utf8ToUtf16(server.url("/silent"));
    AddNewFileTabParmClass byPath(address.c_str(), AddNewFileTabParmClass::kFetchHttpPaths);
    EXPECT_EQ(form().AddNewFileTab(byPath), 0);
    const std::filesystem::path temp(utf16ToUtf8(state().tempFolder.view()));
    form_.reset();
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        EXPECT_NE(entry.path().filename().string().rfind("ZOLAddNewHTTP-", 0), 0u) << entry.path();
    EXPECT_EQ(completed, nullptr);
}

TEST_F(OpenFromWebTest, ACloseDuringTheWaitRunsAfterItAndTheDocumentLives) {
    const ShortFetchLimits quickStall(1000);
    LoopbackRoute silent;  // ended by the stall rule, so the wait lasts while the handlers below run in it
    silent.neverAnswer = true;
    server.route("/page.html", silent);
    fileinfoclass* waiting = nullptr;
    ASSERT_EQ(open({}, 0, &waiting), 0);
    ASSERT_NE(waiting, nullptr);
    auto* webRequest = new fileinfoextraclass();
    webRequest->url.setString(utf8ToUtf16(server.url("/page.html")).c_str());
    waiting->setWebRequest(webRequest, 2);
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
    script.reply(kIdOk);  // the stalled transfer's failure
    EXPECT_EQ(waiting->reloadFromWeb(), -2);
    EXPECT_TRUE(ranInWait);
    EXPECT_EQ(commandsRun, 0);
    EXPECT_TRUE(closeRefused);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0), waiting);
    EXPECT_EQ(waiting->webRequest->result, kOpenFromWebFailed);
    const std::vector<std::u16string> queued = queuedCommands(state());
    ASSERT_FALSE(queued.empty());
    // The window's return to the foreground may queue its changed-on-disk check after the quit.
    EXPECT_NE(std::find(queued.begin(), queued.end(), u"-Quit"), queued.end());
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(state().closing, 0);

    // The remembered close runs after the wait.
    EXPECT_TRUE(waitUntil([&] { return !form().isVisible(); }));
    EXPECT_EQ(state().closing, 1);
    EXPECT_EQ(documents().inarray, 0u);
}

TEST_F(OpenFromWebTest, FileOpenFromTheWebFetchesWhatTheDialogAsksFor) {
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<p>asked for</p>\n";
    server.route("/asked.htm", page);
    // Typed without the scheme and with blanks around it.
    const QString typed = QStringLiteral("  ") + QString::fromStdString(server.url("/asked.htm")).mid(7);
    script.reply({QDialog::Accepted, {}, {}, [&](QDialog& dialog) {
                      auto& window = static_cast<TOpenFromWebForm&>(dialog);
                      window.URLCombo->setEditText(typed);
                      window.LangCombo->setEditText(QStringLiteral("en-gb"));
                      window.accept();
                  }});
    state().startupFinished = 1;
    form().FileOpenFromTheWebClick();
    ASSERT_TRUE(waitUntil([&] { return documents().inarray == 1; }));
    EXPECT_EQ(document(0)->editDocument->lineText(0), u"<p>asked for</p>");
    ASSERT_NE(document(0)->webRequest, nullptr);
    EXPECT_EQ(document(0)->webRequest->url.view(), utf8ToUtf16(server.url("/asked.htm")));
    EXPECT_NE(lastRequestTo("/asked.htm").find("Accept-Language: en-gb"), std::string::npos);
    clearOpenFromWebHistories();
}

TEST_F(OpenFromWebTest, AnAddressOpensThroughADownloadOfItsOwnThatIsGoneAfterwards) {
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<p>from the web</p>\n";
    server.route("/page.htm", page);
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "<p>no such page</p>\n";
    server.route("/missing.htm", missing);
    LoopbackRoute image;
    image.headers = {"Content-Type: image/gif"};
    image.body = "GIF89a";
    server.route("/image.htm", image);
    // A file of the old fixed name stays as it was: each download has a name of its own.
    const std::filesystem::path temp(utf16ToUtf8(state().tempFolder.view()));
    ASSERT_FALSE(temp.empty());
    std::filesystem::create_directories(temp);
    const std::filesystem::path fixed = temp / "ZOLAddNewHTTP.txt";
    std::ofstream(fixed) << "someone else's";
    const auto downloads = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            count += entry.path().filename().string().rfind("ZOLAddNewHTTP-", 0) == 0;
        return count;
    };

    // The fetch returns at once; the document opens when the transfer ends.
    const std::u16string address = utf8ToUtf16(server.url("/page.htm"));
    AddNewFileTabParmClass byPath(address.c_str(), AddNewFileTabParmClass::kFetchHttpPaths);
    EXPECT_EQ(form().AddNewFileTab(byPath), 0);
    ASSERT_TRUE(waitUntil([&] { return documents().inarray == 1; }));
    fileinfoclass* opened = document(0);
    EXPECT_EQ(opened->editDocument->lineText(0), u"<p>from the web</p>");
    EXPECT_FALSE(opened->hasFile);
    EXPECT_FALSE(opened->isModified());
    ASSERT_NE(opened->webRequest, nullptr);
    EXPECT_EQ(opened->webRequest->url.view(), address);
    EXPECT_EQ(opened->webRequest->progressWindow, nullptr);
    EXPECT_EQ(opened->getFileType(), 1);
    ASSERT_NE(opened->webRequest->headerLines, nullptr);
    EXPECT_EQ(opened->webRequest->headerLines->getLineCount(), 4u);  // status, type, length, connection
    EXPECT_EQ(state().pendingWebRequest, nullptr);
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(contentOf(fixed.string()), "someone else's");
    EXPECT_TRUE(script.shown().empty());

    // A failed fetch shows its message; the error page it received still opens.
    AddNewFileTabParmClass handed(nullptr, AddNewFileTabParmClass::kOpenWebRequest);
    handed.webRequest = std::make_unique<fileinfoextraclass>();
    handed.webRequest->url.setString(utf8ToUtf16(server.url("/missing.htm")).c_str());
    script.reply(kIdOk);
    EXPECT_EQ(form().AddNewFileTab(handed), 0);
    EXPECT_EQ(handed.webRequest, nullptr);
    ASSERT_TRUE(waitUntil([&] { return documents().inarray == 2; }));
    EXPECT_EQ(script.shown().back().instruction, u"Failed: 404 Not Found");
    EXPECT_EQ(document(1)->editDocument->lineText(0), u"<p>no such page</p>");
    EXPECT_EQ(downloads(), 0);
    // Binary media is refused after its transfer and does not open.
    const std::u16string imageAddress = utf8ToUtf16(server.url("/image.htm"));
    AddNewFileTabParmClass binary(imageAddress.c_str(), AddNewFileTabParmClass::kFetchHttpPaths);
    script.reply(kIdOk);
    EXPECT_EQ(form().AddNewFileTab(binary), 0);
    ASSERT_TRUE(waitUntil([&] { return script.shown().size() == 2; }));
    EXPECT_EQ(script.shown().back().instruction, u"Sorry, can't open \"image/gif\" documents in the editor.");
    ASSERT_TRUE(waitUntil([&] { return downloads() == 0; }));
    EXPECT_EQ(documents().inarray, 2u);
    // A fetch that cannot start frees the request and its file at once.
    AddNewFileTabParmClass unreachable(nullptr, AddNewFileTabParmClass::kOpenWebRequest);
    unreachable.webRequest = std::make_unique<fileinfoextraclass>();
    unreachable.webRequest->url.setString(u"gopher://127.0.0.1/x");
    script.reply(kIdOk);
    EXPECT_EQ(form().AddNewFileTab(unreachable), -9);
    EXPECT_EQ(script.shown().back().instruction, u"Failed.");
    EXPECT_EQ(downloads(), 0);
    // A declined question frees it too.
    AddNewFileTabParmClass declined(nullptr, AddNewFileTabParmClass::kOpenWebRequest);
    declined.webRequest = std::make_unique<fileinfoextraclass>();
    declined.webRequest->url.setString(utf8ToUtf16(server.url("/~zol_page.htm")).c_str());
    script.reply(kIdNo);
    EXPECT_EQ(form().AddNewFileTab(declined), 4);
    EXPECT_EQ(declined.webRequest, nullptr);
}

TEST_F(OpenFromWebTest, ScreenshotsShowTheProgressWindowDuringAndAfterAFetchAndAFailure) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    LoopbackRoute slow;
    slow.status = 404;
    slow.reason = "Not Found";
    slow.headers = {"Content-Type: text/html; charset=utf-8", "Server: loopback"};
    slow.cookies = {"visit=1; Path=/"};
    slow.body = std::string(30, 'x');
    slow.trickleMs = 10;
    slow.holdAfterBytes = 10;  // the rest once the picture during the transfer is taken
    server.route("/slow/missing.htm", slow);
    form().show();
    auto fetch = request("/slow/missing.htm", fileinfoextraclass::kStateModalWait);
    const QString during = shots.filePath(QStringLiteral("openfromweb-progress-during.png"));
    bool grabbed = false;
    QTimer::singleShot(150, &form(), [&] {
        TUpdateCheckForm* window = fetch->progressWindow;
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->done);
        grabbed = window->grab().save(during);
        server.releaseHeldAnswers();
    });
    ModalReply ok;
    ok.result = kIdOk;
    ok.fill = [&](QDialog& dialog) {
        dialog.show();
        waitForEvents(50);
        EXPECT_TRUE(dialog.grab().save(shots.filePath(QStringLiteral("openfromweb-failure.png"))));
    };
    script.reply(std::move(ok));
    EXPECT_EQ(openFromWeb(fetch.get()), kOpenFromWebFailed);
    EXPECT_TRUE(grabbed);
    TUpdateCheckForm* window = lastOpenWindow();
    ASSERT_NE(window, nullptr);
    waitForEvents(50);
    const QString after = shots.filePath(QStringLiteral("openfromweb-progress-after.png"));
    ASSERT_TRUE(window->grab().save(after));
    std::printf("open from web screenshots: %s, %s\n", during.toUtf8().constData(), after.toUtf8().constData());
    window->CloseBtnClick();
}

TEST_F(OpenFromWebTest, EachOpenFromTheWebHasAFileOfItsOwnAndOpensAnUnmodifiedWritableCopy) {
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<p>one</p>\n";
    server.route("/one.htm", page);
    page.body = "<p>two</p>\n";
    server.route("/two.htm", page);
    // A file of the old fixed name is left as it was.
    const std::filesystem::path temp(utf16ToUtf8(state().tempFolder.view()));
    ASSERT_FALSE(temp.empty());
    std::filesystem::create_directories(temp);
    const std::filesystem::path fixed = temp / "ZOLOpenFromWeb.txt";
    std::ofstream(fixed) << "someone else's";

    // Both fetches run at once, each into a file of its own, and each opens when it ends.
    for (const char* path : {"/one.htm", "/two.htm"}) {
        auto* webRequest = new fileinfoextraclass();
        webRequest->url.setString(utf8ToUtf16(server.url(path)).c_str());
        EXPECT_EQ(form().startOpenFromWeb(webRequest, u"ZOLOpenFromWeb.txt", 1), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return documents().inarray == 2; }));
    std::vector<std::u16string> texts = {document(0)->editDocument->lineText(0), document(1)->editDocument->lineText(0)};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"<p>one</p>", u"<p>two</p>"}));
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

TEST_F(OpenFromWebTest, StartOpenFromWebRefusalsFailuresAndTheEmptyDocumentNotice) {
    LoopbackRoute empty;
    server.route("/empty.htm", empty);
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.route("/missing.htm", missing);
    const std::filesystem::path temp(utf16ToUtf8(state().tempFolder.view()));
    const auto leftOver = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            count += entry.path().filename().string().rfind("ZOLOpenFromWeb-", 0) == 0;
        return count;
    };

    EXPECT_EQ(form().startOpenFromWeb(nullptr, u"ZOLOpenFromWeb.txt", 1), -1);
    // A fetch that cannot start frees the request (the leak check sees it) and leaves no file behind.
    auto* unstartable = new fileinfoextraclass();
    unstartable->url.setString(u"gopher://127.0.0.1/x");
    script.reply(kIdOk);
    EXPECT_EQ(form().startOpenFromWeb(unstartable, u"ZOLOpenFromWeb.txt", 1), -2);
    EXPECT_EQ(leftOver(), 0);
    // A failed fetch shows its message; its empty answer then gives the empty-document notice.
    auto* failing = new fileinfoextraclass();
    failing->url.setString(utf8ToUtf16(server.url("/missing.htm")).c_str());
    script.reply(kIdOk);
    script.reply(kIdOk);
    EXPECT_EQ(form().startOpenFromWeb(failing, u"ZOLOpenFromWeb.txt", 1), 0);
    ASSERT_TRUE(waitUntil([&] { return script.shown().size() == 3; }));
    EXPECT_EQ(script.shown()[1].instruction, u"Failed: 404 Not Found");
    EXPECT_EQ(script.shown()[2].instruction, u"Document is empty.");
    EXPECT_EQ(leftOver(), 0);
    EXPECT_EQ(documents().inarray, 0u);

    // With the copy flag the caller keeps its request; an empty answer opens nothing and says so.
    fileinfoextraclass kept;
    kept.url.setString(utf8ToUtf16(server.url("/empty.htm")).c_str());
    script.reply(kIdOk);
    EXPECT_EQ(form().startOpenFromWeb(&kept, u"ZOLOpenFromWeb.txt", 1 | TZOLQEForm::kWebFetchCopy), 0);
    ASSERT_TRUE(waitUntil([&] { return script.shown().size() == 4; }));
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_TRUE(kept.localPath.isEmpty());
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Document Empty");
    EXPECT_EQ(script.shown()[3].instruction, u"Document is empty.");

    // A cancelled transfer says nothing.
    auto cancelled = std::make_unique<fileinfoextraclass>();
    cancelled->state = fileinfoextraclass::kStateOpenInNewTab | fileinfoextraclass::kStateCancelled;
    EXPECT_EQ(form().openFromWebDone(std::move(cancelled), nullptr), 1);
    EXPECT_EQ(script.shown().size(), 4u);
}
