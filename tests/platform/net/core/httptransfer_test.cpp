// httptransfer_test.cpp - HttpTransfer without Qt, pumped on the test thread against the loopback server: bad
// servers end with a clear error in bounded time and memory, the cookie stays with its origin, and logs never show
// credentials or cookies.
#include "platform/net/core/httptransfer.h"

#include "core/char16.h"
#include "platform/base/tickcount.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/core/httpmulti.h"
#include "tests/testsupport/loopbackserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

/// A transfer that records its events as lines.
class RecordingTransfer : public HttpTransfer {
public:
    explicit RecordingTransfer(HttpMulti& multi) : HttpTransfer(multi) {
        setConnection(u"close");
        setRequestVer(u"1.1");
    }
    std::vector<std::string> events;
    bool done = false;
    int errorCode = -1;
    bool commands = false;
    /// Called for each Set-Cookie value, as a cookie store would take it.
    std::function<void(const std::string&)> cookieHandler;
    /// Called at each redirect.
    std::function<void()> locationHandler;

    /// Pumps the multi until the request is done; false when timeoutMs passed first.
    bool run(HttpMulti& multi, int timeoutMs = 10000) {
        const std::uint64_t start = getTickCount64();
        while (!done) {
            if (getTickCount64() - start >= static_cast<std::uint64_t>(timeoutMs)) return false;
            multi.pump(20);
        }
        return true;
    }

protected:
    bool wantsCommands() const override { return commands; }
    void onCommand(std::string_view line) override { events.push_back("command " + std::string(line)); }
    void onCookie(std::string_view value) override {
        if (cookieHandler) cookieHandler(std::string(value));
    }
    void onLocationChange() override {
        if (locationHandler) locationHandler();
    }
    void onRequestDone(HttpRequestType, std::uint16_t code) override {
        done = true;
        errorCode = code;
    }
};

std::u16string u16(const std::string& text) { return utf8ToUtf16(text); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(HttpTransfer, BadServersEndWithAClearErrorInBoundedTimeAndMemory) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    LoopbackRoute announced;
    announced.body = std::string(100 * 1024, 'a');
    server.route("/announced", announced);

    // Short limits, so no case waits out the defaults; each case lets only its own limit decide.
    HttpLimits wide;
    wide.connectTimeoutMs = 5000;
    wide.stallWindowMs = 5000;
    wide.maxResponseBytes = 64 * 1024;
    HttpLimits stall = wide;
    stall.stallWindowMs = 200;
    stall.stallBytesPerSecond = 1000;
    HttpLimits connect = wide;
    connect.connectTimeoutMs = 200;
    // A handshake that outlasts the stall window: until the connection stands only the connect time-out counts.
    HttpLimits slowHandshake = stall;
    slowHandshake.connectTimeoutMs = 600;
    struct Case {
        const char* label;
        std::string url;
        HttpLimits limits;
        std::uint16_t error;
        std::u16string reason;
    };
    const Case cases[] = {
        {"never answers", server.url("/silent"), stall, kHttpErrorTimedOut, kReasonStalled},
        {"trickles", server.url("/trickle"), stall, kHttpErrorTimedOut, kReasonStalled},
        // A plain server never completes a TLS handshake: the connect time-out ends it.
        {"never connects", "https://127.0.0.1:" + std::to_string(server.port()) + "/silent", connect,
         kHttpErrorTimedOut, u"Connection timed out"},
        {"handshakes longer than the stall window", "https://127.0.0.1:" + std::to_string(server.port()) + "/silent",
         slowHandshake, kHttpErrorTimedOut, u"Connection timed out"},
        {"never ends its body", server.url("/endless"), wide, kHttpErrorTooLarge, kReasonTooLarge},
        {"announces too much", server.url("/announced"), wide, kHttpErrorTooLarge, kReasonTooLarge},
        {"redirects forever", server.url("/loop"), wide, kHttpErrorTooManyRedirects, u"Too many redirections"},
        {"sends a 1 MiB header line", server.url("/long-header"), wide, kHttpErrorTooLarge, kReasonHeaderTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HttpMulti multi;
        RecordingTransfer transfer(multi);
        transfer.setUrl(u16(c.url));
        transfer.setLimits(c.limits);
        MemoryStream body;
        transfer.setRcvdStream(&body);
        transfer.getASync();
        ASSERT_TRUE(transfer.run(multi));
        EXPECT_EQ(transfer.errorCode, c.error);
        EXPECT_EQ(transfer.reasonPhrase(), c.reason);
        EXPECT_EQ(transfer.state(), kHttpReady);
        EXPECT_LE(body.size(), c.limits.maxResponseBytes);
    }
}

TEST(HttpTransfer, TheCookieGoesOnlyToTheOriginItWasSetFor) {
    LoopbackServer home;
    LoopbackServer other;  // another port is another origin
    ASSERT_TRUE(home.ok() && other.ok());
    LoopbackRoute away;
    away.status = 302;
    away.cookies = {"sid=home"};
    away.location = other.url("/landing");
    home.route("/start", away);
    other.route("/landing", {});

    // The caller's cookie and the one the first host set stay home; a cookie set for the new hop goes there.
    for (const bool setForNextHop : {false, true}) {
        SCOPED_TRACE(setForNextHop);
        HttpMulti multi;
        RecordingTransfer transfer(multi);
        transfer.setUrl(u16(home.url("/start")));
        transfer.setCookie(u"pre=1");
        transfer.cookieHandler = [&](const std::string& value) { transfer.setCookie(u16(value)); };
        if (setForNextHop) transfer.locationHandler = [&] { transfer.setCookie(u"there=1"); };
        transfer.getASync();
        ASSERT_TRUE(transfer.run(multi));
        EXPECT_EQ(transfer.errorCode, kHttpErrorNone);
        EXPECT_EQ(transfer.statusCode(), 200);
        ASSERT_FALSE(home.requests().empty());
        EXPECT_TRUE(contains(home.requests().back(), "\r\nCookie: pre=1\r\n")) << home.requests().back();
        ASSERT_FALSE(other.requests().empty());
        const std::string landing = other.requests().back();
        if (setForNextHop) {
            EXPECT_TRUE(contains(landing, "\r\nCookie: there=1\r\n")) << landing;
        } else {
            EXPECT_FALSE(contains(landing, "Cookie")) << landing;
        }
    }
}

TEST(HttpTransfer, CommandEventsMaskCredentialsAndCookiesThatTheWireCarries) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/private", {});
    HttpMulti multi;
    RecordingTransfer transfer(multi);
    transfer.commands = true;
    transfer.setUrl(u16(server.url("/private")));
    transfer.setUsername(u"user");
    transfer.setPassword(u"secret");
    transfer.setCookie(u"sid=42");
    transfer.getASync();
    ASSERT_TRUE(transfer.run(multi));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string wire = server.requests()[0];
    EXPECT_TRUE(contains(wire, "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n")) << wire;
    EXPECT_TRUE(contains(wire, "\r\nCookie: sid=42\r\n")) << wire;
    const std::vector<std::string> expected = {
        "command GET /private HTTP/1.1",
        "command Host: 127.0.0.1:" + std::to_string(server.port()),
        "command Authorization: Basic [masked]",
        "command Cookie: [masked]",
        "command Connection: close",
    };
    EXPECT_EQ(transfer.events, expected);
}

namespace {

TEST(HttpTransfer, HeadFollowsRedirectsWithHeadAndReadsNoBody) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute moved;
    moved.status = 301;
    moved.location = "/page";
    server.route("/moved", moved);
    LoopbackRoute page;
    page.body = std::string(5000, 'p');
    server.route("/page", page);
    HttpMulti multi;
    RecordingTransfer transfer(multi);
    MemoryStream body;
    transfer.setRcvdStream(&body);
    transfer.setUrl(u16(server.url("/moved")));
    transfer.headASync();
    ASSERT_TRUE(transfer.run(multi));
    EXPECT_EQ(transfer.errorCode, kHttpErrorNone);
    EXPECT_EQ(transfer.statusCode(), 200);
    EXPECT_EQ(transfer.contentLength(), 5000);
    EXPECT_EQ(body.size(), 0u);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("HEAD /moved ")) << requests[0];
    EXPECT_TRUE(requests[1].starts_with("HEAD /page ")) << requests[1];
}

TEST(HttpTransfer, TheCancelFlagEndsARunningHopAtLibcurlsNextProgressCheck) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    HttpMulti multi;
    RecordingTransfer transfer(multi);
    std::atomic<bool> cancel{false};
    transfer.setCancelFlag(&cancel);
    transfer.setUrl(u16(server.url("/silent")));
    transfer.getASync();
    while (server.requests().empty()) multi.pump(10);  // a request that never comes is caught by ctest's time-out
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(transfer.done);
    // Another thread sets the flag and wakes the multi, which would otherwise wait out the whole pump.
    std::thread stopper([&] {
        cancel = true;
        multi.wakeup();
    });
    stopper.join();
    // libcurl asks its progress check at least once a second, also of a transfer that receives nothing: the
    // transfer ends by the flag, long before any of its time-outs (which would say "timed out").
    ASSERT_TRUE(transfer.run(multi));
    EXPECT_NE(transfer.errorCode, kHttpErrorNone);
    EXPECT_EQ(transfer.reasonPhrase().find(u"timed out"), std::u16string::npos);
}

}  // namespace
