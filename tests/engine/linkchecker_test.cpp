// linkchecker_test.cpp - the engine's link checker and cookie store through the C interface, against loopback
// servers only (plain and TLS, proxies off): statuses, bad servers, cookies, credentials, TLS, the cache, stop
// and shut-down, and the progress notices. Short limits are set as options, so no case waits out a default
// time-out. The tests' build of the library is used: it can trust the TLS server's test certificate.
#include "tests/engine/engineloader.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tempfolder.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::intptr_t kWindow = 4242;
constexpr std::int32_t kMessage = 32769;

const EngineLibrary& checkerLibrary() {
    static const EngineLibrary library(ZOL_TEST_ENGINE_SCRIPTED);
    return library;
}

/// The progress notices the engine posted, as the binding's callback receives them.
struct Notices {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::u16string> commands;
    std::vector<std::intptr_t> windows;
    std::vector<std::int32_t> messages;
};

Notices& notices() {
    static Notices n;
    return n;
}

void onWindowMessage(std::intptr_t window, std::int32_t message, const char16_t* command) {
    Notices& n = notices();
    std::lock_guard lock(n.mutex);
    n.commands.emplace_back(command);
    n.windows.push_back(window);
    n.messages.push_back(message);
    n.arrived.notify_all();
}

std::u16string u16(const std::string& text) { return utf8ToUtf16(text); }
std::string text(const char16_t* value) { return value ? utf16ToUtf8(value) : std::string("(null)"); }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class LinkChecker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(checkerLibrary().status(), EngineLibrary::kLoaded);
        // Whatever an earlier test left queued is dropped, its results and cookies forgotten.
        e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
        ASSERT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
        e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0);
        e.ZOLSetCookie(nullptr, u"*");
        e.ZOLSetPointer(ZOLENGINE_WINDOW_MESSAGE_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&onWindowMessage));
        {
            std::lock_guard lock(notices().mutex);
            notices().commands.clear();
            notices().windows.clear();
            notices().messages.clear();
        }
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GT(configuration, 0);
        // Limits no loopback answer misses on a loaded machine (a TLS handshake under the sanitizers took over 2 s
        // there); the tests of the limits themselves set short ones of their own.
        e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT, 30000);
        e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 30000);
    }
    // Frees every handle, which also stops the checker and joins its ended workers, so no test leaves threads
    // behind it (ThreadSanitizer reports ended threads that nobody joined).
    void TearDown() override { e.ZOLFreeHandle(0, ZOLENGINE_FREE_ALL); }

    /// Submits address with the per-link texts the editor sends; answers the link id.
    std::int32_t submit(const std::u16string& address, const std::u16string& user = u"",
                        const std::u16string& password = u"", const std::u16string& agent = u"ZolTest/1",
                        const std::u16string& language = u"") {
        return submitFor(0, address, user, password, agent, language);
    }
    /// The same as a claim of requester (a page; 0: as 17009, nobody's).
    std::int32_t submitFor(std::int32_t requester, const std::u16string& address, const std::u16string& user = u"",
                           const std::u16string& password = u"", const std::u16string& agent = u"ZolTest/1",
                           const std::u16string& language = u"") {
        const std::int32_t id = requester > 0
                                    ? e.ZOLSetString7W(ZOLENGINE_SUBMIT_REQUESTED_LINK, requester, address.c_str())
                                    : e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, address.c_str());
        e.ZOLSetString7W(ZOLENGINE_LINK_USER_AGENT, id, agent.c_str());
        e.ZOLSetString7W(ZOLENGINE_LINK_ACCEPT_LANGUAGE, id, language.c_str());
        e.ZOLSetString7W(ZOLENGINE_LINK_USER_NAME, id, user.c_str());
        if (!user.empty()) e.ZOLSetString7W(ZOLENGINE_LINK_PASSWORD, id, password.c_str());
        e.ZOLSetFlag6(ZOLENGINE_LINK_FLAGS, id, ZOLENGINE_LINKFLAG_CLEARED_ON_SUBMIT, 0);
        return id;
    }

    /// Runs a kind-7 job as the editor does (window and message in its first two lines); answers its handle.
    std::int32_t startRound(std::int32_t mode = ZOLENGINE_LINKRUN_DEFAULT, std::int32_t message = kMessage) {
        {
            std::lock_guard lock(notices().mutex);
            notices().commands.clear();
            notices().windows.clear();
            notices().messages.clear();
        }
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK), 0);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u16(std::to_string(kWindow)).c_str());
        e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u16(std::to_string(message)).c_str());
        EXPECT_EQ(e.ZOLRunJob(0, configuration, job, mode), 0);
        return job;
    }

    /// Waits up to timeoutMs for the round's final notice; true when it came.
    bool waitForRoundEnd(int timeoutMs) {
        Notices& n = notices();
        std::unique_lock lock(n.mutex);
        return n.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&n] {
            return !n.commands.empty() && n.commands.back() == u"-LinkCheckMessage 101";
        });
    }

    bool runRound(std::int32_t mode = ZOLENGINE_LINKRUN_DEFAULT) {
        startRound(mode);
        const bool ended = waitForRoundEnd(20000);
        EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
        return ended;
    }

    std::int32_t status(const std::u16string& address) { return e.ZOLGetInteger5EZW(ZOLENGINE_LINK_STATUS, address.c_str()); }
    std::string statusText(const std::u16string& address) {
        return text(e.ZOLGetString5W(ZOLENGINE_LINK_STATUS_TEXT, address.c_str()));
    }
    std::string checkInfo(const std::u16string& address) {
        return text(e.ZOLGetString5W(ZOLENGINE_LINK_CHECK_INFO, address.c_str()));
    }

    const EngineExports& e = checkerLibrary().exports();
    std::int32_t configuration = -1;
};

TEST_F(LinkChecker, LinksGetTheStatusOfTheirAnswer) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute ok;
    ok.headers = {"Content-Type: text/html; charset=utf-8"};
    ok.body = "0123456789";
    server.route("/ok", ok);
    LoopbackRoute headRefused;
    headRefused.headStatus = 405;
    headRefused.body = "abc";
    headRefused.chunked = true;  // no length: the GET's body is counted
    server.route("/head-refused", headRefused);
    LoopbackRoute moved;
    moved.status = 301;
    moved.reason = "Moved Permanently";
    moved.location = "/ok";
    server.route("/moved", moved);
    LoopbackRoute found;
    found.status = 302;
    found.reason = "Found";
    found.location = "/ok";
    server.route("/found", found);
    LoopbackRoute toFile;
    toFile.status = 302;
    toFile.location = "file:///etc/passwd";
    server.route("/to-file", toFile);
    LoopbackRoute failing;
    failing.status = 500;
    failing.reason = "Internal Server Error";
    server.route("/failing", failing);
    addBadServerRoutes(server);

    struct Case {
        std::u16string address;
        std::int32_t status;
        const char* statusText;  // its beginning
        const char* checkInfo;   // a part of it; "" for none
        std::int32_t bytes;      // -2: any
    };
    const std::u16string longAddress = u16(server.url("/")) + std::u16string(100 * 1024, u'a');
    const Case cases[] = {
        {u16(server.url("/ok")), ZOLENGINE_LINK_GOOD, "200 OK", "(null)", 10},
        {u16(server.url("/missing")), ZOLENGINE_LINK_BAD, "404 Not Found", "404", -2},
        {u16(server.url("/head-refused")), ZOLENGINE_LINK_GOOD, "200 OK", "(null)", 3},
        {u16(server.url("/moved")), ZOLENGINE_LINK_WARNING, "200 OK", "permanently redirected to ", -2},
        {u16(server.url("/found")), ZOLENGINE_LINK_GOOD, "200 OK", "(null)", 10},
        {u16(server.url("/failing")), ZOLENGINE_LINK_BAD, "500 Internal Server Error", "500", -2},
        {u16(server.url("/loop")), ZOLENGINE_LINK_BAD, "Too many redirections", "Too many", -2},
        {u16(server.url("/to-file")), ZOLENGINE_LINK_BAD, "Redirection to an unsupported address", "unsupported", -2},
        // addresses that are never requested
        {u"mailto:someone@example.com", ZOLENGINE_LINK_NOT_CHECKED, "[not checked]", "\"mailto\"", -1},
        {u"file:///etc/passwd", ZOLENGINE_LINK_NOT_CHECKED, "[not checked]", "\"file\"", -1},
        {u"relative/page.html", ZOLENGINE_LINK_BAD, "Not an absolute address", "no scheme", -1},
        {longAddress, ZOLENGINE_LINK_BAD, "Address too long", "8192", -1},
    };
    for (const Case& c : cases) submit(c.address);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK), static_cast<std::int32_t>(std::size(cases)));
    const std::int32_t job = startRound();
    ASSERT_TRUE(waitForRoundEnd(20000));

    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.address.substr(0, 80)));
        EXPECT_EQ(status(c.address), c.status);
        EXPECT_TRUE(statusText(c.address).starts_with(c.statusText)) << statusText(c.address);
        if (std::string(c.checkInfo) == "(null)") {
            EXPECT_EQ(checkInfo(c.address), "(null)");
        } else {
            EXPECT_TRUE(contains(checkInfo(c.address), c.checkInfo)) << checkInfo(c.address);
        }
        if (c.bytes != -2) {
            EXPECT_EQ(e.ZOLGetInteger5EZW(ZOLENGINE_LINK_BYTES, c.address.c_str()), c.bytes);
        }
    }
    // Many statuses in one call are the one-at-a-time answers, a never submitted address's among them.
    std::vector<const char16_t*> addresses{u"http://127.0.0.1:1/never-submitted"};
    for (const Case& c : cases) addresses.push_back(c.address.c_str());
    std::vector<std::int32_t> many(addresses.size(), -7);
    ASSERT_EQ(e.ZOLGetLinkStatuses(addresses.data(), static_cast<std::int32_t>(addresses.size()), many.data()), 0);
    for (std::size_t i = 0; i < addresses.size(); ++i) EXPECT_EQ(many[i], status(addresses[i])) << i;
    EXPECT_TRUE(contains(checkInfo(u16(server.url("/moved"))), server.url("/ok")));
    EXPECT_EQ(text(e.ZOLGetString5W(ZOLENGINE_LINK_CONTENT_TYPE, u16(server.url("/ok")).c_str())),
              "text/html; charset=utf-8");
    EXPECT_GE(e.ZOLGetInteger5EZW(ZOLENGINE_LINK_RESPONSE_TIME, u16(server.url("/ok")).c_str()), 0);
    // Unknown addresses are not checked and have no texts.
    EXPECT_EQ(status(u"http://127.0.0.1:1/never-submitted"), ZOLENGINE_LINK_NOT_CHECKED);
    EXPECT_EQ(e.ZOLGetString5W(ZOLENGINE_LINK_STATUS_TEXT, u"http://127.0.0.1:1/never-submitted"), nullptr);

    // HEAD first; GET only where HEAD was refused; nothing for the addresses that are not requested.
    std::size_t heads = 0, gets = 0;
    for (const std::string& request : server.requests()) {
        if (request.starts_with("HEAD /head-refused")) ++heads;
        if (request.starts_with("GET /head-refused")) ++gets;
        EXPECT_FALSE(request.starts_with("GET /ok")) << request.substr(0, 40);
    }
    EXPECT_EQ(heads, 1u);
    EXPECT_EQ(gets, 1u);

    // The counters, the adopted job and the notices.
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_CHECKED), static_cast<std::int32_t>(std::size(cases)));
    EXPECT_EQ(e.ZOLFreeHandle(job, 0), -1) << "the round frees the job it adopted";
    std::lock_guard lock(notices().mutex);
    int last = -1;
    for (std::size_t i = 0; i < notices().commands.size(); ++i) {
        EXPECT_EQ(notices().windows[i], kWindow);
        EXPECT_EQ(notices().messages[i], kMessage);
        const std::string command = utf16ToUtf8(notices().commands[i]);
        ASSERT_TRUE(command.starts_with("-LinkCheckMessage ")) << command;
        const int percent = std::stoi(command.substr(18));
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_EQ(last, 101);
}

TEST_F(LinkChecker, BadServersGetTheirStatusInBoundedTime) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    // The links that may end timed out are on hosts of their own: a host that timed out is not asked again.
    LoopbackServer silentHost, longHeaderHost;
    ASSERT_TRUE(silentHost.ok());
    ASSERT_TRUE(longHeaderHost.ok());
    addBadServerRoutes(silentHost);
    addBadServerRoutes(longHeaderHost);
    LoopbackRoute endlessGet;  // HEAD refused, so the endless body is fetched: counted up to the cap and dropped
    endlessGet.endlessBody = true;
    endlessGet.headStatus = 501;
    server.route("/endless-get", endlessGet);
    // Short enough that the silent server is given up soon, long enough for a 1 MiB header under the sanitizers.
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 1000);
    struct Case {
        const LoopbackServer* host;
        const char* path;
        std::int32_t status;
        const char* statusText;
    };
    const Case kCases[] = {
        // HEAD and then GET, each after the stall limit
        {&silentHost, "/silent", ZOLENGINE_LINK_BAD, "Connection timed out"},
        {&server, "/trickle", ZOLENGINE_LINK_GOOD, "200 OK"},
        {&server, "/endless", ZOLENGINE_LINK_GOOD, "200 OK"},
        {&server, "/endless-get", ZOLENGINE_LINK_GOOD, "200 OK"},
        {&server, "/cut", ZOLENGINE_LINK_GOOD, "200 OK"},  // HEAD reads no body, so the cut goes unseen
        {&server, "/loop", ZOLENGINE_LINK_BAD, "Too many redirections"},
        // Refused at libcurl's 100 KiB line limit; on a slow machine the stall rule may end it first (the core
        // counts a header's bytes only once its line is complete).
        {&longHeaderHost, "/long-header", ZOLENGINE_LINK_BAD, nullptr},
        {&server, "/bad-header", ZOLENGINE_LINK_BAD, "Invalid server reply"},
        {&server, "/foreign-cookie", ZOLENGINE_LINK_GOOD, "200 OK"},
        {&server, "/huge-cookie", ZOLENGINE_LINK_GOOD, "200 OK"},
    };
    for (const Case& c : kCases) submit(u16(c.host->url(c.path)));
    const auto start = Clock::now();
    startRound();
    ASSERT_TRUE(waitForRoundEnd(20000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const std::u16string address = u16(c.host->url(c.path));
        EXPECT_EQ(status(address), c.status);
        if (c.statusText) {
            EXPECT_TRUE(statusText(address).starts_with(c.statusText)) << statusText(address);
        }
    }
    EXPECT_GT(e.ZOLGetInteger5EZW(ZOLENGINE_LINK_BYTES, u16(server.url("/endless-get")).c_str()), 1024 * 1024);
    // Neither the foreign nor the oversized cookie was kept.
    EXPECT_EQ(e.ZOLGetCookies(u16(server.url("/")).c_str()), nullptr);
    EXPECT_EQ(e.ZOLGetCookies(u"http://www.example.com/"), nullptr);
}

TEST_F(LinkChecker, CookiesRoundTripThroughTheStoreAndTheChecker) {
    // The exports: store, read, free, clear.
    EXPECT_EQ(e.ZOLSetCookie(u"a=1; Path=/", u"http://h.example/docs/"), 0);
    EXPECT_EQ(e.ZOLSetCookie(u"b=2; Domain=elsewhere.example", u"http://h.example/"), -1);
    EXPECT_EQ(e.ZOLSetCookie(u"c=3", nullptr), -1);
    EXPECT_EQ(e.ZOLSetCookie(nullptr, u"http://h.example/"), -1);
    ZOLCookieObject* cookie = e.ZOLGetCookies(u"http://h.example/any");
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(cookie->kind, 1);
    EXPECT_EQ(text(cookie->cookieHeader), "a=1");
    EXPECT_EQ(e.ZOLGetCookies(u"http://other.example/"), nullptr);
    EXPECT_EQ(e.ZOLFreeObject(cookie), 0);
    int notOurs = 0;
    EXPECT_EQ(e.ZOLFreeObject(&notOurs), -1);
    EXPECT_EQ(e.ZOLSetCookie(nullptr, u"*"), 0);
    EXPECT_EQ(e.ZOLGetCookies(u"http://h.example/any"), nullptr);

    // The checker's requests store what a server sets and send it back to that server, and only to it.
    LoopbackServer server;
    LoopbackServer other;
    ASSERT_TRUE(server.ok() && other.ok());
    LoopbackRoute setter;
    setter.cookies = {"sid=abc; Path=/", "old=1; Max-Age=0"};
    server.route("/set", setter);
    server.route("/echo", LoopbackRoute());
    other.route("/echo", LoopbackRoute());
    submit(u16(server.url("/set")));
    ASSERT_TRUE(runRound());
    ASSERT_EQ(e.ZOLSetCookie(u"pre=0", u16(server.url("/")).c_str()), 0);  // from the editor's own request
    submit(u16(server.url("/echo")));
    submit(u16(other.url("/echo")));
    ASSERT_TRUE(runRound());
    std::string echo;
    for (const std::string& request : server.requests()) {
        if (request.starts_with("HEAD /echo")) echo = request;
    }
    EXPECT_TRUE(contains(echo, "\r\nCookie: sid=abc; pre=0\r\n")) << echo;
    // Cookies ignore ports: the other server on 127.0.0.1 gets them too, as a browser would send them.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_TRUE(contains(other.requests()[0], "Cookie: sid=abc")) << other.requests()[0];
    cookie = e.ZOLGetCookies(u16(server.url("/page")).c_str());
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(text(cookie->cookieHeader), "sid=abc; pre=0");
    EXPECT_EQ(e.ZOLFreeObject(cookie), 0);
    EXPECT_EQ(e.ZOLFreeObject(cookie), -1) << "freed twice";
}

TEST_F(LinkChecker, CredentialsAgentAndLanguageGoOnlyToTheLinksOrigin) {
    LoopbackServer server;
    LoopbackServer other;  // another port: another origin
    ASSERT_TRUE(server.ok() && other.ok());
    LoopbackRoute away;
    away.status = 302;
    away.location = other.url("/landing");
    server.route("/private", away);
    LoopbackRoute denied;
    denied.status = 401;
    denied.reason = "Unauthorized";
    other.route("/landing", denied);
    const std::u16string address = u16(server.url("/private"));
    submit(address, u"alice", u"s3cret-pw", u"ZolTest/2", u"de-CH");
    ASSERT_TRUE(runRound());

    ASSERT_EQ(server.requests().size(), 1u);
    const std::string first = server.requests()[0];
    EXPECT_TRUE(contains(first, "\r\nAuthorization: Basic ")) << first;
    EXPECT_TRUE(contains(first, "\r\nUser-Agent: ZolTest/2\r\n")) << first;
    EXPECT_TRUE(contains(first, "\r\nAccept-Language: de-CH\r\n")) << first;
    ASSERT_FALSE(other.requests().empty());
    for (const std::string& request : other.requests()) {
        EXPECT_FALSE(contains(request, "Authorization")) << request;
    }
    EXPECT_EQ(status(address), ZOLENGINE_LINK_BAD);
    EXPECT_FALSE(contains(statusText(address) + checkInfo(address), "s3cret")) << checkInfo(address);
    EXPECT_FALSE(contains(statusText(address) + checkInfo(address), "alice")) << checkInfo(address);
}

TEST_F(LinkChecker, TlsIsAlwaysVerifiedAndAFailureIsNeverRetriedWithoutChecks) {
    const std::string certificate = std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-cert.pem";
    LoopbackServer server(certificate, std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-key.pem");
    ASSERT_TRUE(server.ok());
    server.route("/secure", LoopbackRoute());
    const std::u16string address = u16(server.url("/secure"));

    // Without the test authority the certificate is refused: a bad link with libcurl's reason, one attempt.
    submit(address);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(address), ZOLENGINE_LINK_BAD);
    EXPECT_EQ(statusText(address), "SSL handshake failed");
    EXPECT_GT(checkInfo(address).size(), std::string("Error: SSL handshake failed: ").size()) << checkInfo(address);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(server.connections(), 1u);

    // Trusting the test authority (the tests' build only), the same server is good.
    using TrustFunction = std::int32_t (*)(const char*);
    void* library = dlopen(ZOL_TEST_ENGINE_SCRIPTED, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto trust = reinterpret_cast<TrustFunction>(dlsym(library, "ZOLTestTrustCaFile"));
    dlclose(library);
    ASSERT_NE(trust, nullptr);
    ASSERT_EQ(trust(certificate.c_str()), 0);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0), 0);
    submit(address);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(address), ZOLENGINE_LINK_GOOD);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_TLS_USABLE), 1);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_HTTPS_AVAILABLE), 1);
}

/// The clock of the engine's HTTP time rules while it lives: the steady clock, moved on by moveOn.
class MovedHttpClock {
public:
    MovedHttpClock() { set(&now); }
    ~MovedHttpClock() { set(nullptr); }
    MovedHttpClock(const MovedHttpClock&) = delete;
    MovedHttpClock& operator=(const MovedHttpClock&) = delete;
    static void moveOn(std::chrono::milliseconds by) { offsetMs().fetch_add(static_cast<std::uint64_t>(by.count())); }

private:
    using Clock = std::uint64_t (*)() noexcept;
    static std::atomic<std::uint64_t>& offsetMs() {
        static std::atomic<std::uint64_t> offset{0};
        return offset;
    }
    static std::uint64_t now() noexcept {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) +
               offsetMs().load();
    }
    static void set(Clock clock) {
        void* library = dlopen(ZOL_TEST_ENGINE_SCRIPTED, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        const auto setClock = reinterpret_cast<std::int32_t (*)(Clock)>(dlsym(library, "ZOLTestSetHttpClock"));
        dlclose(library);
        ASSERT_NE(setClock, nullptr);
        setClock(clock);
    }
};

// A server that keeps the connection without answering stays clear of a long stall rule; the link's time limit
// (30 s by default) ends its check, HEAD and GET together, while the other links go on. The clock is moved on.
TEST_F(LinkChecker, EachLinkHasATotalTimeLimit) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    server.route("/page", LoopbackRoute());
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 600000);
    const MovedHttpClock clock;
    const std::u16string silent = u16(server.url("/silent")), page = u16(server.url("/page"));
    submit(silent);
    submit(page);
    startRound();
    ASSERT_TRUE(server.waitForRequests(2, 10000));
    MovedHttpClock::moveOn(std::chrono::seconds(31));
    ASSERT_TRUE(waitForRoundEnd(10000));
    EXPECT_EQ(status(page), ZOLENGINE_LINK_GOOD);
    EXPECT_EQ(status(silent), ZOLENGINE_LINK_BAD);
    EXPECT_EQ(statusText(silent), "Connection timed out: the transfer took too long");
    EXPECT_TRUE(contains(checkInfo(silent), "30 s")) << checkInfo(silent);
    std::size_t asked = 0;
    for (const std::string& request : server.requests()) asked += contains(request, " /silent ") ? 1 : 0;
    EXPECT_EQ(asked, 1u) << "no GET after a HEAD that used up the time";
}

// A host that could not be connected to is not asked again in the same round: a dead host would otherwise cost
// the connect time-out once per link (twice, with the GET after the HEAD). The next round asks it again.
TEST_F(LinkChecker, AHostThatFailedToConnectIsNotAskedAgainInTheRound) {
    // A port that nothing listens on: bound, read and closed again.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    const std::string dead = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/page", LoopbackRoute());

    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 1);  // in the order submitted
    const std::u16string first = u16(dead + "/a"), second = u16(dead + "/b"), page = u16(server.url("/page"));
    for (const std::u16string& link : {first, second, page}) submit(link);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(first), ZOLENGINE_LINK_BAD);
    EXPECT_EQ(statusText(first), "Connection refused");
    EXPECT_FALSE(contains(checkInfo(first), "not requested again"));
    EXPECT_EQ(status(second), ZOLENGINE_LINK_BAD);
    EXPECT_EQ(statusText(second), "Connection refused");
    EXPECT_TRUE(contains(checkInfo(second), "not requested again")) << checkInfo(second);
    EXPECT_EQ(status(page), ZOLENGINE_LINK_GOOD) << "another port is another host";

    const std::u16string later = u16(dead + "/c");
    submit(later);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(later), ZOLENGINE_LINK_BAD);
    EXPECT_FALSE(contains(checkInfo(later), "not requested again")) << checkInfo(later);
}

// A host that takes the connection and then stays silent is remembered like one that refused: its other links get
// the same failure at once instead of the whole time limit each.
TEST_F(LinkChecker, AHostThatTimedOutIsNotAskedAgainInTheRound) {
    LoopbackServer silentHost, other;
    ASSERT_TRUE(silentHost.ok());
    ASSERT_TRUE(other.ok());
    addBadServerRoutes(silentHost);
    other.route("/page", LoopbackRoute());
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 1);  // in the order submitted
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 600000);
    const MovedHttpClock clock;
    const std::u16string silent = u16(silentHost.url("/silent")), trickle = u16(silentHost.url("/trickle"));
    const std::u16string again = u16(silentHost.url("/silent?again")), page = u16(other.url("/page"));
    for (const std::u16string& link : {silent, trickle, again, page}) submit(link);
    startRound();
    ASSERT_TRUE(silentHost.waitForRequests(1, 10000));
    MovedHttpClock::moveOn(std::chrono::seconds(31));
    ASSERT_TRUE(waitForRoundEnd(10000));
    const std::string reason = "Connection timed out: the transfer took too long";
    EXPECT_EQ(statusText(silent), reason);
    EXPECT_FALSE(contains(checkInfo(silent), "not requested again"));
    for (const std::u16string& link : {trickle, again}) {
        SCOPED_TRACE(utf16ToUtf8(link));
        EXPECT_EQ(status(link), ZOLENGINE_LINK_BAD);
        EXPECT_EQ(statusText(link), reason);
        EXPECT_TRUE(contains(checkInfo(link), "did not answer in time earlier in this check")) << checkInfo(link);
    }
    EXPECT_EQ(silentHost.requests().size(), 1u) << "the silent host was asked once";
    EXPECT_EQ(status(page), ZOLENGINE_LINK_GOOD) << "another host is asked as usual";
}

TEST_F(LinkChecker, ResultsAreCachedByAddressUntilTheReset) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/page", LoopbackRoute());
    const std::u16string address = u16(server.url("/page"));
    submit(address);
    submit(address);  // queued once
    ASSERT_TRUE(runRound());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(status(address), ZOLENGINE_LINK_GOOD);

    submit(address);
    ASSERT_TRUE(runRound(ZOLENGINE_LINKRUN_DEFAULT | ZOLENGINE_LINKRUN_FULL));
    EXPECT_EQ(server.requests().size(), 1u) << "answered from the cache";

    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0), 0);
    EXPECT_EQ(status(address), ZOLENGINE_LINK_NOT_CHECKED);
    submit(address);
    ASSERT_TRUE(runRound(0));
    EXPECT_EQ(server.requests().size(), 2u);

    // 16031 counts the links checked since it was set to 0.
    EXPECT_GE(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_CHECKED_SINCE_MARK), 2);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_LINKS_CHECKED_SINCE_MARK, 0), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_CHECKED_SINCE_MARK), 0);
}

TEST_F(LinkChecker, ChangedLinkOptionsAreFlaggedAndDropTheCache) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/page", LoopbackRoute());
    const std::u16string address = u16(server.url("/page"));
    submit(address);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(e.ZOLGetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED), 0);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 4000);
    EXPECT_EQ(e.ZOLGetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED), 1);
    EXPECT_EQ(e.ZOLGetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_EDITOR_STARTED), 0) << "only the asked bit";
    EXPECT_EQ(e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED, 0), 0);
    EXPECT_EQ(e.ZOLGetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED), 0);
    // The result was found under the old options: the next round asks again.
    submit(address);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(LinkChecker, AManifestServedAsAnotherTypeWarnsUnlessTheBatchListTurnsTheCheckOff) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute manifest;
    manifest.headers = {"Content-Type: text/cache-manifest; charset=utf-8"};
    server.route("/good.appcache", manifest);
    LoopbackRoute plain;
    plain.headers = {"Content-Type: text/plain"};
    server.route("/plain.appcache", plain);
    const std::u16string good = u16(server.url("/good.appcache"));
    const std::u16string wrong = u16(server.url("/plain.appcache"));
    const std::u16string page = u16(server.url("/plain.appcache?as-a-page"));
    const auto submitTyped = [&](const std::u16string& address, const char16_t* type) {
        e.ZOLSetString7W(ZOLENGINE_LINK_TYPE_TEXT, submit(address), type);
    };
    submitTyped(good, u"html manifest");
    submitTyped(wrong, u"HTML Manifest");
    submitTyped(page, u"a href");
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_BATCH_OPTIONS, ZOLENGINE_BATCH_LINK_ROUND_STARTED), 0);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(good), ZOLENGINE_LINK_GOOD);
    EXPECT_EQ(status(wrong), ZOLENGINE_LINK_WARNING);
    EXPECT_TRUE(contains(checkInfo(wrong), "served as \"text/plain\"")) << checkInfo(wrong);
    EXPECT_EQ(status(page), ZOLENGINE_LINK_GOOD);
    // A round marks its configuration (1041 bit 1) until the batch clears the bit.
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_BATCH_OPTIONS, ZOLENGINE_BATCH_LINK_ROUND_STARTED), 1);

    // The batch list's option turns the check off for rounds under that configuration.
    ASSERT_EQ(e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_BATCH_OPTIONS, ZOLENGINE_BATCH_NO_MEDIA_TYPE_CHECK, 1), 0);
    e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED, 0);
    e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0);
    submitTyped(wrong, u"html manifest");
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(wrong), ZOLENGINE_LINK_GOOD);
}

TEST_F(LinkChecker, OfflineModeRequestsNothing) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_NETWORK_OPTIONS, ZOLENGINE_NETWORK_OFFLINE, 1), 0);
    const std::u16string address = u16(server.url("/page"));
    submit(address);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(address), ZOLENGINE_LINK_NOT_CHECKED);
    EXPECT_TRUE(contains(checkInfo(address), "Offline"));
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(LinkChecker, AnEmptyRoundEndsAtOnce) {
    const std::int32_t job = startRound();
    ASSERT_TRUE(waitForRoundEnd(5000));
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    EXPECT_EQ(e.ZOLFreeHandle(job, 0), -1);
}

TEST_F(LinkChecker, StopEndsEveryTransferWithinASecond) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 60000);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 8);
    std::vector<std::u16string> addresses;
    for (int i = 0; i < 20; ++i) addresses.push_back(u16(server.url("/silent?n=" + std::to_string(i))));
    for (const std::u16string& address : addresses) submit(address);
    startRound();
    ASSERT_TRUE(server.waitForRequests(8, 10000));
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 8);

    const auto stopAt = Clock::now();
    EXPECT_EQ(e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1), 0);
    ASSERT_TRUE(waitForRoundEnd(1000));
    EXPECT_LT(Clock::now() - stopAt, std::chrono::seconds(1));
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    EXPECT_EQ(e.ZOLGetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING), 0) << "a request, not a state";
    // Stopped links stay unchecked and are checked by a later round.
    for (const std::u16string& address : addresses) EXPECT_EQ(status(address), ZOLENGINE_LINK_NOT_CHECKED);
}

TEST_F(LinkChecker, FreeingEveryHandleStopsAndJoinsTheWorkersInBoundedTime) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 60000);
    for (int i = 0; i < 6; ++i) submit(u16(server.url("/silent?n=" + std::to_string(i))));
    startRound();
    ASSERT_TRUE(server.waitForRequests(4, 10000));
    const auto freeAt = Clock::now();
    EXPECT_EQ(e.ZOLFreeHandle(0, ZOLENGINE_FREE_ALL), 0);
    EXPECT_LT(Clock::now() - freeAt, std::chrono::seconds(1));
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    configuration = -1;  // freed with every other handle
}

/// Where a round's last worker waits, the thread count already 0, until the test lets its end notice go. Only
/// the first round that ends is held. Never destroyed: a worker may still be on its way out of it when a failed
/// test ends.
struct RoundEndGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

RoundEndGate& roundEndGate() {
    static RoundEndGate* const gate = new RoundEndGate();
    return *gate;
}

void holdRoundEnd(void* context) {
    RoundEndGate& gate = *static_cast<RoundEndGate*>(context);
    std::unique_lock lock(gate.mutex);
    if (gate.held) return;
    gate.held = true;
    gate.changed.notify_all();
    gate.changed.wait_for(lock, std::chrono::seconds(30), [&gate] { return gate.released; });
}

using RoundEndHookSetter = std::int32_t (*)(void (*)(void*), void*);

/// One of the scripted library's hook setters, by name.
RoundEndHookSetter hookSetter(const char* name) {
    void* library = dlopen(ZOL_TEST_ENGINE_SCRIPTED, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    return library ? reinterpret_cast<RoundEndHookSetter>(dlsym(library, name)) : nullptr;
}

/// Holds the first worker that hooks into gate until the test releases it (and removes the hook on the way out).
struct HeldHook {
    RoundEndHookSetter setHook;
    RoundEndGate& gate;
    HeldHook(RoundEndHookSetter setter, RoundEndGate& held) : setHook(setter), gate(held) {
        {
            std::lock_guard lock(gate.mutex);
            gate.held = gate.released = false;
        }
        setHook(&holdRoundEnd, &gate);
    }
    ~HeldHook() {
        gate.release();
        setHook(nullptr, nullptr);
    }
    bool waitUntilHeld() {
        std::unique_lock lock(gate.mutex);
        return gate.changed.wait_for(lock, std::chrono::seconds(20), [this] { return gate.held; });
    }
};

// The last worker of a round is done with the queue (the thread count reads 0) before the round's end notice
// leaves, so a check started in between begins the next round. The held end notice still carries its own round's
// message number, and the next round's notices carry theirs, in their own order.
TEST_F(LinkChecker, ARoundsEndNoticeHeldWhileTheNextRoundBeginsKeepsItsOwnMessage) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/first", LoopbackRoute());
    server.route("/second", LoopbackRoute());
    const RoundEndHookSetter setHook = hookSetter("ZOLTestSetLinkRoundEndHook");
    ASSERT_NE(setHook, nullptr);
    HeldHook hook(setHook, roundEndGate());
    RoundEndGate& gate = hook.gate;
    constexpr std::int32_t kFirstRound = 7, kSecondRound = 8;

    submit(u16(server.url("/first")));
    startRound(ZOLENGINE_LINKRUN_DEFAULT, kFirstRound);
    ASSERT_TRUE(hook.waitUntilHeld());
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    submit(u16(server.url("/second")));
    startRound(ZOLENGINE_LINKRUN_DEFAULT, kSecondRound);  // the notices so far are dropped: the first round's 100
    ASSERT_TRUE(waitForRoundEnd(20000));
    gate.release();
    Notices& n = notices();
    std::unique_lock lock(n.mutex);
    ASSERT_TRUE(n.arrived.wait_for(lock, std::chrono::seconds(20), [&n] { return n.commands.size() >= 3; }));
    EXPECT_EQ(n.commands, (std::vector<std::u16string>{u"-LinkCheckMessage 100", u"-LinkCheckMessage 101",
                                                        u"-LinkCheckMessage 101"}));
    EXPECT_EQ(n.messages, (std::vector<std::int32_t>{kSecondRound, kSecondRound, kFirstRound}));
    EXPECT_EQ(n.windows, (std::vector<std::intptr_t>{kWindow, kWindow, kWindow}));
}

// A page's check starting just as the last worker of the running round finds the queue empty: its links are
// queued while that worker is still on its way out, and a worker must still take them, in this round or a new one.
TEST_F(LinkChecker, LinksSubmittedAsTheLastWorkerFindsTheQueueEmptyAreChecked) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/first", LoopbackRoute());
    server.route("/second", LoopbackRoute());
    const RoundEndHookSetter setHook = hookSetter("ZOLTestSetLinkQueueEmptyHook");
    ASSERT_NE(setHook, nullptr);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 1);  // no room for a worker beside the last one
    HeldHook hook(setHook, roundEndGate());
    constexpr std::int32_t kFirstRound = 11, kSecondRound = 12;

    const std::u16string first = u16(server.url("/first")), second = u16(server.url("/second"));
    submit(first);
    startRound(ZOLENGINE_LINKRUN_DEFAULT, kFirstRound);
    ASSERT_TRUE(hook.waitUntilHeld());
    submit(second);
    startRound(ZOLENGINE_LINKRUN_DEFAULT, kSecondRound);
    hook.gate.release();

    // Every worker ends (the held one, and any the second start began) and the link has its answer.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) > 0 && Clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    EXPECT_EQ(status(first), ZOLENGINE_LINK_GOOD);
    EXPECT_EQ(status(second), ZOLENGINE_LINK_GOOD);
}

// A page closed while its links wait in the queue takes back its own claims, from every round it was checked in:
// a link no other page claims leaves the queue unchecked, also from a round that runs; one another page claims
// too, and one a worker already took, are checked. Nothing else in the queue is touched.
TEST_F(LinkChecker, WithdrawingAPagesClaimsTakesBackExactlyItsWaitingLinks) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute held;
    held.held = true;
    server.route("/taken", held);
    for (const char* path : {"/closed", "/again", "/shared", "/kept", "/anyone"}) server.route(path, LoopbackRoute());
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 1);  // the queue waits behind the held answer
    const auto at = [&server](const char* path) { return u16(server.url(path)); };
    constexpr std::int32_t kClosing = 5, kOther = 6, kNever = 7;
    submitFor(kClosing, at("/taken"));
    startRound();
    ASSERT_TRUE(server.waitForRequests(1, 20000));
    for (const char* path : {"/closed", "/again", "/shared"}) submitFor(kClosing, at(path));
    submitFor(kClosing, at("/again"));  // checked again before its first round's links were taken
    for (const char* path : {"/shared", "/kept"}) submitFor(kOther, at(path));
    submit(at("/anyone"));  // nobody's: never withdrawn
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK), 6);

    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_WITHDRAW_LINKS, 0), -1);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_WITHDRAW_LINKS, kNever), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK), 6);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_WITHDRAW_LINKS, kClosing), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK), 4);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_WITHDRAW_LINKS, kClosing), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK), 4);
    server.releaseHeldAnswers();
    ASSERT_TRUE(waitForRoundEnd(20000));
    for (const char* path : {"/taken", "/shared", "/kept", "/anyone"}) EXPECT_EQ(status(at(path)), ZOLENGINE_LINK_GOOD) << path;
    for (const char* path : {"/closed", "/again"}) EXPECT_EQ(status(at(path)), ZOLENGINE_LINK_NOT_CHECKED) << path;
    for (const std::string& request : server.requests()) {
        EXPECT_FALSE(contains(request, "/closed") || contains(request, "/again")) << request;
    }

    // Withdrawn, it is checked when a page asks for it again.
    submitFor(kClosing, at("/closed"));
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(at("/closed")), ZOLENGINE_LINK_GOOD);
}

// A page's claim ends when a worker takes its link. After the cache is reset another page asks for the same
// address: the first page's closing leaves that request alone.
TEST_F(LinkChecker, AClosingPageLeavesAnotherPagesLaterRequestForTheSameAddress) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/page", LoopbackRoute());
    const std::u16string address = u16(server.url("/page"));
    constexpr std::int32_t kClosing = 5, kOther = 6;
    submitFor(kClosing, address);
    ASSERT_TRUE(runRound());
    ASSERT_EQ(status(address), ZOLENGINE_LINK_GOOD);
    ASSERT_EQ(e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0), 0);
    submitFor(kOther, address);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_WITHDRAW_LINKS, kClosing), 0);
    ASSERT_TRUE(runRound());
    EXPECT_EQ(status(address), ZOLENGINE_LINK_GOOD);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(LinkChecker, MediaTypeClassesForBinaryAndJson) {
    struct Case {
        const char16_t* type;
        std::int32_t binary;
        std::int32_t json;
    };
    constexpr Case kCases[] = {
        {u"image/png", 1, 0},        {u"image/svg+xml", 0, 0},         {u"application/pdf", 1, 0},
        {u"application/zip", 1, 0},  {u"Application/JSON; charset=utf-8", 0, 1},
        {u"application/ld+json", 0, 1}, {u"text/html", 0, 0},         {u"application/xhtml+xml", 0, 0},
        {u"application/javascript", 0, 0}, {u"font/woff2", 1, 0},     {u"video/mp4", 1, 0},
        {u"", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.type));
        EXPECT_EQ(e.ZOLGetInteger5EZW(ZOLENGINE_IS_BINARY_TYPE, c.type), c.binary);
        EXPECT_EQ(e.ZOLGetInteger5EZW(ZOLENGINE_IS_JSON_TYPE, c.type), c.json);
    }
}

/// In the child of the exit test: the worker's progress notice waits here until an exit handler releases it.
struct ExitGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool noticeWaiting = false;
    bool released = false;
    std::size_t threadsBefore = 0;
};

ExitGate& exitGate() {
    static ExitGate* const gate = new ExitGate();  // used by the exit handlers: never destroyed
    return *gate;
}

void waitingWindowMessage(std::intptr_t, std::int32_t, const char16_t*) {
    ExitGate& gate = exitGate();
    std::unique_lock lock(gate.mutex);
    gate.noticeWaiting = true;
    gate.changed.notify_all();
    gate.changed.wait(lock, [&gate] { return gate.released; });
}

std::size_t threadCount() {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return count;
}

/// The first exit handler to run: lets the worker go on and waits until its thread has ended, as a worker left
/// running by a forced shut-down ends while the program exits. The wait reads the thread count only, so nothing
/// orders the worker's last use of the handle table before the exit handlers that run next.
void releaseWorkerAtExit() {
    ExitGate& gate = exitGate();
    {
        std::lock_guard lock(gate.mutex);
        gate.released = true;
    }
    gate.changed.notify_all();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (threadCount() > gate.threadsBefore && Clock::now() < deadline) std::this_thread::yield();
}

/// The last exit handler of the child's own: the ones left belong to the test process the child was forked from
/// (GoogleTest's watchdog cannot end in a child). _exit lets ThreadSanitizer turn a race it saw into the exit code.
void endChildAtExit() { _exit(threadCount() > exitGate().threadsBefore ? 15 : 0); }

// A link-check worker still running when the program exits removes its round's job from the handle table while
// the exit handlers run: the table must not be destroyed by them. A fresh copy of the library makes its table
// between the child's two exit handlers, so the table's own one (if it had one) runs after the worker ended,
// unordered with its last use of the table, which ThreadSanitizer reports.
TEST(LinkCheckerAtExit, AWorkerEndingWhileTheProgramExitsFindsTheHandleTable) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::filesystem::path copy = folder.file("zolengine-copy.so");
    ASSERT_TRUE(std::filesystem::copy_file(ZOL_TEST_ENGINE_LIBRARY, copy));

    const ChildResult child = runInChild([&]() -> int {
        if (std::atexit(endChildAtExit) != 0) return 10;
        static const EngineLibrary* const library = new EngineLibrary(copy.string());  // never unloaded
        if (library->status() != EngineLibrary::kLoaded) return 11;
        const EngineExports& e = library->exports();
        e.ZOLSetPointer(ZOLENGINE_WINDOW_MESSAGE_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&waitingWindowMessage));
        const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        if (configuration <= 0) return 12;
        if (std::atexit(releaseWorkerAtExit) != 0) return 10;
        // Offline, the link gets its status without a request, and the worker gives its progress notice at once.
        e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_NETWORK_OPTIONS, ZOLENGINE_NETWORK_OFFLINE, 1);
        e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, u"http://127.0.0.1:9/page");
        exitGate().threadsBefore = threadCount();
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u16(std::to_string(kWindow)).c_str());
        e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u16(std::to_string(kMessage)).c_str());
        if (e.ZOLRunJob(0, configuration, job, ZOLENGINE_LINKRUN_DEFAULT) != 0) return 13;
        {
            ExitGate& gate = exitGate();
            std::unique_lock lock(gate.mutex);
            const bool waiting =
                gate.changed.wait_for(lock, std::chrono::seconds(20), [&gate] { return gate.noticeWaiting; });
            if (!waiting) return 14;
        }
        std::exit(0);
    });
    EXPECT_EQ(child.exitCode, 0) << child;
}

/// In the child of the cookie test: the server whose held redirect the worker waits for, and the address the
/// worker checks. Both are used by the exit handlers, so neither is ever destroyed.
struct HopAtExit {
    LoopbackServer* server = nullptr;
    std::u16string address;
    const EngineExports* engine = nullptr;
};

HopAtExit& hopAtExit() {
    static HopAtExit* const hop = new HopAtExit();
    return *hop;
}

/// The child's first exit handler to run after the engine's own: the redirect, with a cookie, goes to the worker,
/// which then writes the cookie into the store and reads it again for the next hop; the handler waits until the
/// worker has the link's result.
void releaseHopAtExit() {
    HopAtExit& hop = hopAtExit();
    hop.server->releaseHeldAnswers();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (hop.engine->ZOLGetInteger5EZW(ZOLENGINE_LINK_STATUS, hop.address.c_str()) == ZOLENGINE_LINK_NOT_CHECKED &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/// The child's last exit handler: 0 when the worker got its result in time. _exit leaves out what GoogleTest and
/// the watchdog would do at the exit of a process stopped in the middle of a test.
void endHopChildAtExit() {
    HopAtExit& hop = hopAtExit();
    const bool checked = hop.engine &&
                         hop.engine->ZOLGetInteger5EZW(ZOLENGINE_LINK_STATUS, hop.address.c_str()) == ZOLENGINE_LINK_GOOD;
    std::fflush(nullptr);
    _exit(checked ? 0 : 16);
}

// Run by the test below in a new process of this executable. The exit handlers are registered before the engine
// makes anything, so whatever the engine destroys at the exit is gone before the worker's redirect arrives.
TEST(LinkCheckerAtExitChild, DISABLED_AWorkerHeldBeforeARedirectHopWhileTheProgramExits) {
    ASSERT_EQ(std::atexit(endHopChildAtExit), 0);
    ASSERT_EQ(std::atexit(releaseHopAtExit), 0);
    static const EngineLibrary* const library = new EngineLibrary(ZOL_TEST_ENGINE_LIBRARY);  // never unloaded
    ASSERT_EQ(library->status(), EngineLibrary::kLoaded);
    const EngineExports& e = library->exports();
    HopAtExit& hop = hopAtExit();
    hop.server = new LoopbackServer();
    ASSERT_TRUE(hop.server->ok());
    LoopbackRoute redirect;
    redirect.status = 302;
    redirect.reason = "Found";
    redirect.location = hop.server->url("/next");
    redirect.cookies = {"late=1; Path=/"};
    redirect.held = true;
    hop.server->route("/hop", redirect);
    hop.server->route("/next", LoopbackRoute());
    hop.address = u16(hop.server->url("/hop"));
    // A cookie the store holds before the exit, so that the store has memory of its own to lose.
    ASSERT_EQ(e.ZOLSetCookie(u"early=1; Path=/", u16(hop.server->url("/")).c_str()), 0);
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_GT(configuration, 0);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT, 30000);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 30000);
    e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, hop.address.c_str());
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    ASSERT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK), 0);
    ASSERT_EQ(e.ZOLRunJob(0, configuration, job, ZOLENGINE_LINKRUN_DEFAULT), 0);
    ASSERT_TRUE(hop.server->waitForRequests(1, 20000));
    hop.engine = &e;
    // The program exits with the worker still in its request, as one a forced shut-down could not end in time.
    std::exit(0);
}

/// Runs the disabled test child (a name of the LinkCheckerAtExitChild suite) in a new process of this executable
/// (a fork of the threaded test program must not start threads), its private folders below folder; answers how
/// it ended.
ChildResult runChildTest(const std::string& child, const TempFolder& folder) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("TMPDIR=") && !text.starts_with("TSAN_OPTIONS=")) environment.emplace_back(*entry);
    }
    environment.push_back("TMPDIR=" + folder.path().string());
    // The child exits on purpose with threads still running (the worker, the server's connection): under
    // ThreadSanitizer that is no leak to report.
    const char* tsanOptions = std::getenv("TSAN_OPTIONS");
    environment.push_back(std::string("TSAN_OPTIONS=") + (tsanOptions ? tsanOptions : "") + ":report_thread_leaks=0");
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    const std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=LinkCheckerAtExitChild." + child;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* const arguments[] = {const_cast<char*>(self.c_str()), filter.data(), disabled.data(), nullptr};
    ChildProcess process([&] {
        ::execve(self.c_str(), arguments, environmentPointers.data());
        return 97;
    });
    return process.wait(std::chrono::seconds(120));
}

// A link-check worker left running while the program exits goes on with its request: at a redirect it writes the
// cookie the hop set into the cookie store and reads the store for the next hop. The store must outlive the exit
// handlers, or the worker locks a destroyed mutex and walks freed memory (which the sanitizers report).
TEST(LinkCheckerAtExit, AWorkerHeldBeforeARedirectHopFindsTheCookieStore) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const ChildResult result = runChildTest("DISABLED_AWorkerHeldBeforeARedirectHopWhileTheProgramExits", folder);
    EXPECT_EQ(result.exitCode, 0) << result;
}

// Run by the test below in a new process of this executable. The engine starts its HTTP layer (and so OpenSSL)
// first, in an offline round, as in the program, which starts OpenSSL before anything else; then the worker's
// TLS request waits for its answer while the program exits, and the answer comes after the exit handlers that
// were registered after the child's own have run.
TEST(LinkCheckerAtExitChild, DISABLED_AWorkerInATlsRequestWhileTheProgramExits) {
    ASSERT_EQ(std::atexit(endHopChildAtExit), 0);
    ASSERT_EQ(std::atexit(releaseHopAtExit), 0);
    static const EngineLibrary* const library = new EngineLibrary(ZOL_TEST_ENGINE_SCRIPTED);  // never unloaded
    ASSERT_EQ(library->status(), EngineLibrary::kLoaded);
    const EngineExports& e = library->exports();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_GT(configuration, 0);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT, 30000);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 30000);
    const auto runRound = [&e, configuration] {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        return e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK) == 0 &&
               e.ZOLRunJob(0, configuration, job, ZOLENGINE_LINKRUN_DEFAULT) == 0;
    };
    e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_NETWORK_OPTIONS, ZOLENGINE_NETWORK_OFFLINE, 1);
    const std::u16string offline = u"http://127.0.0.1:9/offline";
    e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, offline.c_str());
    ASSERT_TRUE(runRound());
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while ((e.ZOLGetInteger5EZW(ZOLENGINE_LINK_STATUS, offline.c_str()) == ZOLENGINE_LINK_NOT_CHECKED ||
            e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) > 0) &&
           Clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_NETWORK_OPTIONS, ZOLENGINE_NETWORK_OFFLINE, 0);

    const std::string certificate = std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-cert.pem";
    using TrustFunction = std::int32_t (*)(const char*);
    void* loaded = dlopen(ZOL_TEST_ENGINE_SCRIPTED, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    const auto trust = reinterpret_cast<TrustFunction>(dlsym(loaded, "ZOLTestTrustCaFile"));
    dlclose(loaded);
    ASSERT_NE(trust, nullptr);
    ASSERT_EQ(trust(certificate.c_str()), 0);
    HopAtExit& hop = hopAtExit();
    hop.server = new LoopbackServer(certificate, std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-key.pem");
    ASSERT_TRUE(hop.server->ok());
    LoopbackRoute held;
    held.held = true;
    hop.server->route("/secure", held);
    hop.address = u16(hop.server->url("/secure"));
    e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, hop.address.c_str());
    ASSERT_TRUE(runRound());
    ASSERT_TRUE(hop.server->waitForRequests(1, 20000));
    hop.engine = &e;
    // The program exits with the worker still in its request, as one a forced shut-down could not end in time.
    std::exit(0);
}

// A link-check worker left running while the program exits may be in a TLS request: OpenSSL's state must outlive
// the exit handlers, or the worker (reading its answer, closing its connection) walks what OpenSSL's clean-up freed.
TEST(LinkCheckerAtExit, AWorkerInATlsRequestFindsOpenSslsState) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const ChildResult result = runChildTest("DISABLED_AWorkerInATlsRequestWhileTheProgramExits", folder);
    EXPECT_EQ(result.exitCode, 0) << result;
}

}  // namespace
