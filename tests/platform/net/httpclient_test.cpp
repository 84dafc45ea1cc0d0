// httpclient_test.cpp - HttpClient against the loopback server: what goes on the wire, the events of a
// response, redirects, cookies, abort, transport failures and TLS.
#include "platform/net/httpclient.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/core/sslcontext.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string u16(const std::string& text) { return utf8ToUtf16(text); }

/// Records every event of a client as one line, in order.
struct Transcript {
    std::vector<std::string> events;
    bool done = false;
    int doneType = -1;
    int errorCode = -1;

    explicit Transcript(HttpClient& client) {
        QObject::connect(&client, &HttpClient::headerData, [this, &client] {
            events.push_back("header " + utf16ToUtf8(client.lastResponse()));
        });
        QObject::connect(&client, &HttpClient::headerEnd, [this] { events.push_back("end"); });
        QObject::connect(&client, &HttpClient::cookieReceived,
                         [this](const std::u16string& value) { events.push_back("cookie " + utf16ToUtf8(value)); });
        QObject::connect(&client, &HttpClient::locationChange, [this, &client] {
            events.push_back("location " + utf16ToUtf8(client.location()));
        });
        QObject::connect(&client, &HttpClient::requestHeaderBegin, [this] { events.push_back("begin"); });
        QObject::connect(&client, &HttpClient::sslHandshakeDone,
                         [this](std::uint16_t code) { events.push_back("tls " + std::to_string(code)); });
        QObject::connect(&client, &HttpClient::requestDone, [this](int type, std::uint16_t code) {
            done = true;
            doneType = type;
            errorCode = code;
        });
    }
    bool wait(int timeoutMs = 10000) { return waitUntil([this] { return done; }, timeoutMs); }
};

/// A client of the test thread that sends what the editor's fetches send: HTTP/1.1 and "Connection: close".
void prepare(HttpClient& client, const std::string& url) {
    client.setUrl(u16(url));
    client.setConnection(u"close");
    client.setRequestVer(u"1.1");
}

std::string certificateFile() { return std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-cert.pem"; }
std::string keyFile() { return std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-key.pem"; }

}  // namespace

TEST(HttpClient, SendsExactlyTheRequestLineAndTheHeadersAskedFor) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/p", {});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    struct Case {
        const char16_t* version;
        const char16_t* agent;
        const char16_t* language;
        const char16_t* cookie;
        std::string expected;
    };
    const Case cases[] = {
        {u"1.1", u"", u"", u"", "GET /p?q=1 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
        {u"1.0", u"", u"", u"", "GET /p?q=1 HTTP/1.0\r\n" + host + "Connection: close\r\n\r\n"},
        {u"1.1", u"Agent/1.0 (x)", u"de-DE", u"a=1; b=2",
         "GET /p?q=1 HTTP/1.1\r\n" + host +
             "User-Agent: Agent/1.0 (x)\r\nAccept-Language: de-DE\r\nCookie: a=1; b=2\r\nConnection: close\r\n\r\n"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        HttpClient client;
        prepare(client, server.url("/p?q=1"));
        client.setRequestVer(cases[i].version);
        client.setAgent(cases[i].agent);
        client.setAcceptLanguage(cases[i].language);
        client.setCookie(cases[i].cookie);
        Transcript transcript(client);
        std::string commands;  // the command events give the request header as sent, line by line
        QObject::connect(&client, &HttpClient::command,
                         [&commands](const std::u16string& line) { commands += utf16ToUtf8(line) + "\r\n"; });
        client.getASync();
        ASSERT_TRUE(transcript.wait());
        EXPECT_EQ(transcript.errorCode, kHttpErrorNone);
        ASSERT_EQ(server.requests().size(), i + 1);
        EXPECT_EQ(server.requests()[i], cases[i].expected);
        // The command events show the same lines, the cookie's value masked.
        std::string shown = cases[i].expected;
        const std::size_t cookie = shown.find("Cookie: ");
        if (cookie != std::string::npos) shown.replace(cookie + 8, shown.find('\r', cookie) - cookie - 8, "[masked]");
        EXPECT_EQ(commands + "\r\n", shown);
    }
}

TEST(HttpClient, GoesThroughTheProxyItIsGivenWithItsCredentials) {
    LoopbackServer proxy;  // a plain proxy receives the whole address in the request line
    ASSERT_TRUE(proxy.ok());
    HttpClient client;
    prepare(client, "http://site.invalid/page?q=1");
    client.setProxy(u"127.0.0.1");
    client.setProxyPort(u16(std::to_string(proxy.port())));
    client.setProxyUsername(u"puser");
    client.setProxyPassword(u"psecret");
    Transcript transcript(client);
    client.getASync();
    ASSERT_TRUE(transcript.wait());
    EXPECT_EQ(client.statusCode(), 404);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0],
              "GET http://site.invalid/page?q=1 HTTP/1.1\r\nHost: site.invalid\r\n"
              "Proxy-Authorization: Basic cHVzZXI6cHNlY3JldA==\r\nConnection: close\r\n\r\n");
}

TEST(HttpClient, PostSendsItsBodyWithTheFormTypeOnly) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/form", {});
    for (const std::string& body : {std::string("a=1&b=%20"), std::string()}) {
        SCOPED_TRACE(body);
        HttpClient client;
        prepare(client, server.url("/form"));
        client.setContentTypePost(u"application/x-www-form-urlencoded");
        auto stream = std::make_unique<MemoryStream>();
        stream->write(body.data(), body.size());
        client.setSendStream(std::move(stream));
        Transcript transcript(client);
        client.postASync();
        ASSERT_TRUE(transcript.wait());
        EXPECT_EQ(transcript.doneType, kHttpPost);
        EXPECT_EQ(server.requests().back(),
                  "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                      "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
}

TEST(HttpClient, ReportsEachHeaderLineInOrderThenTheEndAndTheCookies) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.status = 201;
    page.reason = "Made It";
    page.headers = {"Content-Type: text/html; charset=utf-8"};
    page.cookies = {"a=1; Path=/", "b=2"};
    page.body = "<p>hello, world</p>";
    server.route("/page", page);
    page.chunked = true;
    server.route("/chunked", page);
    for (const char* path : {"/page", "/chunked"}) {
        SCOPED_TRACE(path);
        HttpClient client;
        prepare(client, server.url(path));
        MemoryStream body;
        client.setRcvdStream(&body);
        Transcript transcript(client);
        client.getASync();
        EXPECT_EQ(client.state(), kHttpBusy);
        ASSERT_TRUE(transcript.wait());
        const std::string length = std::string(path) == "/page" ? "header Content-Length: 19" : "header Transfer-Encoding: chunked";
        const std::vector<std::string> expected = {"begin",
                                                   "header HTTP/1.1 201 Made It",
                                                   "header Content-Type: text/html; charset=utf-8",
                                                   "header Set-Cookie: a=1; Path=/",
                                                   "cookie a=1; Path=/",
                                                   "header Set-Cookie: b=2",
                                                   "cookie b=2",
                                                   length,
                                                   "header Connection: close",
                                                   "end"};
        EXPECT_EQ(transcript.events, expected);
        EXPECT_EQ(transcript.errorCode, kHttpErrorNone);
        EXPECT_EQ(client.state(), kHttpReady);
        EXPECT_EQ(client.statusCode(), 201);
        EXPECT_EQ(client.reasonPhrase(), u"Made It");
        EXPECT_EQ(client.contentType(), u"text/html; charset=utf-8");
        EXPECT_EQ(client.contentLength(), std::string(path) == "/page" ? 19 : -1);
        EXPECT_EQ(body.text(), page.body);
    }
}

TEST(HttpClient, FollowsRedirectsHopByHopWithEachHopsCookie) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute moved;
    moved.status = 302;
    moved.reason = "Found";
    moved.location = "/final";
    moved.body = "redirect body";
    server.route("/start", moved);
    LoopbackRoute final;
    final.body = "final body";
    server.route("/final", final);

    HttpClient client;
    prepare(client, server.url("/start"));
    client.setCookie(u"hop=1");
    MemoryStream body;
    client.setRcvdStream(&body);
    Transcript transcript(client);
    QObject::connect(&client, &HttpClient::locationChange, [&client] { client.setCookie(u"hop=2"); });
    client.getASync();
    ASSERT_TRUE(transcript.wait());
    const std::string finalUrl = server.url("/final");
    const std::vector<std::string> expected = {"begin", "header HTTP/1.1 302 Found", "header Location: /final",
                                               "header Content-Length: 13", "header Connection: close", "end",
                                               "location " + finalUrl, "begin", "header HTTP/1.1 200 OK",
                                               "header Content-Length: 10", "header Connection: close", "end"};
    EXPECT_EQ(transcript.events, expected);
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_EQ(client.location(), u16(finalUrl));
    EXPECT_EQ(body.text(), "final body");  // the redirect's own body is never written
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("GET /start HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("Cookie: hop=1\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("GET /final HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("Cookie: hop=2\r\n"), std::string::npos);
}

TEST(HttpClient, PostBecomesGetAfter301To303AndStaysPostAfter307) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/target", {});
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        LoopbackRoute moved;
        moved.status = status;
        moved.reason = "Moved";
        moved.location = server.url("/target");
        server.route("/post", moved);
        const std::size_t before = server.requests().size();
        HttpClient client;
        prepare(client, server.url("/post"));
        client.setContentTypePost(u"text/plain");
        auto stream = std::make_unique<MemoryStream>();
        stream->write("x=1", 3);
        client.setSendStream(std::move(stream));
        Transcript transcript(client);
        client.postASync();
        ASSERT_TRUE(transcript.wait());
        EXPECT_EQ(transcript.errorCode, kHttpErrorNone);
        EXPECT_EQ(transcript.doneType, kHttpPost);
        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), before + 2);
        const std::string& second = requests.back();
        if (status <= 303) {
            EXPECT_EQ(second.rfind("GET /target HTTP/1.1\r\n", 0), 0u) << second;
            EXPECT_EQ(second.find("Content-"), std::string::npos) << second;
        } else {
            EXPECT_EQ(second.rfind("POST /target HTTP/1.1\r\n", 0), 0u) << second;
            EXPECT_NE(second.find("\r\n\r\nx=1"), std::string::npos) << second;
        }
    }
}

TEST(HttpClient, SendsCredentialsOnlyToTheFirstRequestsOrigin) {
    LoopbackServer first;
    LoopbackServer other;
    ASSERT_TRUE(first.ok() && other.ok());
    LoopbackRoute same;
    same.status = 302;
    same.location = "/away";
    first.route("/login", same);
    LoopbackRoute away;
    away.status = 302;
    away.location = other.url("/elsewhere");  // another port is another origin
    first.route("/away", away);
    other.route("/elsewhere", {});

    HttpClient client;
    prepare(client, first.url("/login"));
    client.setUsername(u"user");
    client.setPassword(u"secret");
    Transcript transcript(client);
    client.getASync();
    ASSERT_TRUE(transcript.wait());
    EXPECT_EQ(transcript.errorCode, kHttpErrorNone);
    const std::string basic = "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n";
    const std::vector<std::string> sameOrigin = first.requests();
    ASSERT_EQ(sameOrigin.size(), 2u);
    EXPECT_NE(sameOrigin[0].find(basic), std::string::npos);
    EXPECT_NE(sameOrigin[1].find(basic), std::string::npos);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].find("Authorization"), std::string::npos) << other.requests()[0];
}

TEST(HttpClient, StopsAfterTheMostRedirects) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute loop;
    loop.status = 302;
    loop.location = "/loop";
    server.route("/loop", loop);
    HttpClient client;
    prepare(client, server.url("/loop"));
    Transcript transcript(client);
    client.getASync();
    ASSERT_TRUE(transcript.wait());
    EXPECT_EQ(transcript.errorCode, kHttpErrorTooManyRedirects);
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(HttpClient::kMaxRedirects + 1));
}

TEST(HttpClient, AbortReportsRequestDoneLaterNeverInsideTheCall) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute hang;
    hang.neverAnswer = true;
    server.route("/hang", hang);
    HttpClient client;
    prepare(client, server.url("/hang"));
    Transcript transcript(client);
    client.getASync();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    client.abort();
    EXPECT_FALSE(transcript.done);
    client.abort();  // a second abort changes nothing
    ASSERT_TRUE(transcript.wait());
    EXPECT_EQ(transcript.errorCode, kHttpErrorAborted);
    EXPECT_EQ(client.reasonPhrase(), kReasonAborted);
    EXPECT_EQ(client.state(), kHttpReady);
    // Aborting before the transfer started drops it too; the client can be used again afterwards.
    server.route("/ok", {});
    client.setUrl(u16(server.url("/ok")));
    Transcript again(client);
    client.getASync();
    client.abort();
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.errorCode, kHttpErrorAborted);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, MapsTransportFailuresToTheCodesTheCallersRetryOn) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute cut;
    cut.body = std::string(4000, 'x');
    cut.closeMidBody = true;
    server.route("/cut", cut);
    struct Case {
        std::string url;
        std::uint16_t error;
        int status;
    };
    std::string refusedUrl;
    {
        LoopbackServer gone;
        refusedUrl = gone.url("/");
    }
    const Case cases[] = {
        {server.url("/cut"), kHttpErrorConnectionAborted, 200},
        {refusedUrl, kHttpErrorConnectionRefused, kHttpStatusNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpClient client;
        prepare(client, c.url);
        Transcript transcript(client);
        client.getASync();
        ASSERT_TRUE(transcript.wait());
        EXPECT_EQ(transcript.errorCode, c.error);
        EXPECT_EQ(client.statusCode(), c.status);
        EXPECT_FALSE(client.reasonPhrase().empty());
    }
    HttpClient client;
    client.setUrl(u"ftp://127.0.0.1/");
    EXPECT_THROW(client.getASync(), Exception);
    EXPECT_EQ(client.state(), kHttpReady);
}

TEST(HttpClient, TheStallRuleEndsASilentServersTransferOnTheQtLoop) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    HttpClient client;
    prepare(client, server.url("/silent"));
    HttpLimits limits;
    limits.stallWindowMs = 200;
    client.setLimits(limits);
    Transcript transcript(client);
    client.getASync();
    ASSERT_TRUE(transcript.wait());
    EXPECT_EQ(transcript.errorCode, kHttpErrorTimedOut);
    EXPECT_EQ(client.reasonPhrase(), kReasonStalled);
    EXPECT_EQ(client.statusCode(), kHttpStatusNone);
}

TEST(HttpClient, TlsIsAcceptedOnlyForATrustedCertificateOfTheRightHost) {
    LoopbackServer server(certificateFile(), keyFile());
    ASSERT_TRUE(server.ok());
    server.route("/secure", {});
    SslContext trusting;
    ASSERT_TRUE(trusting.addTrustedCaFileForTests(certificateFile()));
    SslContext plain;

    {
        HttpClient client;
        prepare(client, server.url("/secure"));
        client.setSslContext(&trusting);
        Transcript transcript(client);
        client.getASync();
        ASSERT_TRUE(transcript.wait());
        EXPECT_EQ(transcript.errorCode, kHttpErrorNone);
        ASSERT_FALSE(transcript.events.empty());
        EXPECT_EQ(transcript.events[1], "tls 0");
        EXPECT_EQ(client.statusCode(), 200);
        EXPECT_EQ(server.requests().size(), 1u);
    }
    // Without the authority, and for a host name the certificate does not name, the transfer fails as a
    // failed handshake and no request reaches the server.
    struct Case {
        SslContext* context;
        std::string url;
    };
    const Case refused[] = {
        {&plain, server.url("/secure")},
        {nullptr, server.url("/secure")},
        {&trusting, "https://localhost:" + std::to_string(server.port()) + "/secure"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.url);
        HttpClient client;
        prepare(client, c.url);
        client.setSslContext(c.context);
        Transcript transcript(client);
        client.getASync();
        ASSERT_TRUE(transcript.wait());
        EXPECT_EQ(transcript.errorCode, kHttpErrorSslHandshake);
        EXPECT_EQ(client.statusCode(), kHttpStatusNone);
        EXPECT_EQ(client.reasonPhrase(), kReasonSslHandshake);
        EXPECT_FALSE(client.sslHandshakeRespMsg().empty());
        ASSERT_FALSE(transcript.events.empty());
        EXPECT_EQ(transcript.events.back(), "tls " + std::to_string(kHttpErrorSslHandshake));
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, RunsOnAThreadWithoutAQtLoopThatPumpsIt) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.body = "from a worker";
    server.route("/worker", page);
    std::string body;
    int error = -1;
    bool done = false;
    std::thread worker([&] {
        HttpClient client;
        prepare(client, server.url("/worker"));
        MemoryStream stream;
        client.setRcvdStream(&stream);
        QObject::connect(&client, &HttpClient::requestDone, [&](int, std::uint16_t code) {
            error = code;
            done = true;
        });
        client.getASync();
        for (int i = 0; i < 200 && !done; ++i) pumpHttpClients(50);
        body = stream.text();
    });
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(error, kHttpErrorNone);
    EXPECT_EQ(body, "from a worker");
}
