// httpclientsetup_test.cpp - the set-up every HTTP client shares: proxy, agents, POST body, paths and the
// HTTPS test.
#include "web/httpclientsetup.h"

#include "core/char16.h"
#include "document/fileinfoextraclass.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/processguards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The answer for id 4003, which each proxy case sets before it calls the set-up.
std::int32_t fakeProxyBits = 0;
int fakeHttpsAnswer = 1;
// Counts the questions for id 16011, so a test can tell a cached answer from a new one.
int httpsQuestions = 0;

// Any id but 4003 gets -1, and the first argument plays no part.
std::int32_t fakeGetInteger(std::int32_t, std::int32_t id) { return id == 4003 ? fakeProxyBits : -1; }

const char16_t* fakeGetString(std::int32_t, std::int32_t id) {
    switch (id) {
    case 7002: return u"engine-proxy";
    case 7003: return u"3128";
    case 7006: return u"proxy-user";
    case 7007: return u"proxy-secret";
    default: return nullptr;
    }
}

// Only id 16011 is counted; another id gets -1 and leaves the count alone.
std::int32_t fakeGetInteger3(std::int32_t id) {
    if (id != 16011) return -1;
    ++httpsQuestions;
    return fakeHttpsAnswer;
}

/// The engine entries the set-up reads, answered by the fakes above, with the environment's proxy variables
/// under the test's control.
class HttpClientSetupTest : public ScriptedDialogTest {
protected:
    ValueGuard<decltype(EngineEntryPoints::ZOLGetIntegerEZ)> integers{engineEntryPoints().ZOLGetIntegerEZ,
                                                                       &fakeGetInteger};
    ValueGuard<decltype(EngineEntryPoints::ZOLGetStringW)> strings{engineEntryPoints().ZOLGetStringW, &fakeGetString};
    // The test bodies call setenv directly and clean up nothing themselves, so each variable they
    // set needs its guard here. The variables start without a value, which the direct-connection
    // test relies on in its first check.
    EnvGuard http{"http_proxy", nullptr};
    EnvGuard https{"https_proxy", nullptr};
    EnvGuard httpsUpper{"HTTPS_PROXY", nullptr};
    EnvGuard ftp{"ftp_proxy", nullptr};
    EnvGuard ftpUpper{"FTP_PROXY", nullptr};
    EnvGuard noProxy{"no_proxy", nullptr};
    EnvGuard noProxyUpper{"NO_PROXY", nullptr};
};

// Joins server, port, user name and password with bars, so an empty part still shows:
// "plain.example|8080||" has no credentials and "|||" is no proxy at all.
std::string proxyOf(const HttpClient& client) {
    return utf16ToUtf8(client.proxy()) + "|" + utf16ToUtf8(client.proxyPort()) + "|" +
           utf16ToUtf8(client.proxyUsername()) + "|" + utf16ToUtf8(client.proxyPassword());
}

}  // namespace

TEST_F(HttpClientSetupTest, ProxyComesFromTheConfigurationOrTheEnvironment) {
    // The credentials and the closing slash are there to be dropped: the expected result for this
    // variable is "plain.example|8080||".
    setenv("http_proxy", "http://user:pw@plain.example:8080/", 1);
    setenv("https_proxy", "secure.example:8443", 1);
    setenv("no_proxy", "localhost, .inside.example", 1);
    struct Case {
        std::int32_t bits;
        int handle;
        const char16_t* url;
        const char* proxy;
    };
    // Bit 0x1 takes the engine's strings whatever the scheme, as the gopher row shows; bit 0x4
    // takes the environment. The ftp row gets no proxy because ftp_proxy is not set here, and
    // handle -1 gets none even with bit 0x1.
    const Case cases[] = {
        {0x1, 0, u"http://a.example/", "engine-proxy|3128|proxy-user|proxy-secret"},
        {0x1, 0, u"gopher://a.example/", "engine-proxy|3128|proxy-user|proxy-secret"},
        {0x4, 0, u"http://a.example/", "plain.example|8080||"},
        {0x4, 0, u"https://a.example/", "secure.example|8443||"},
        {0x5, 0, u"https://a.example/", "secure.example|8443||"},  // the system's settings win
        {0x4, 0, u"ftp://a.example/", "|||"},
        {0x4, 0, u"https://www.inside.example/", "|||"},
        {0x4, 0, u"http://localhost:8000/", "|||"},
        {0x0, 0, u"http://a.example/", "|||"},
        {0x1, -1, u"http://a.example/", "|||"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        fakeProxyBits = cases[i].bits;
        HttpClient client;
        client.setUrl(cases[i].url);
        // Without these old values the rows that expect "|||" would pass even if the set-up did
        // nothing.
        client.setProxy(u"old");  // always emptied first
        client.setProxyUsername(u"old");
        setProxyFromConfig(&client, cases[i].handle);
        EXPECT_EQ(proxyOf(client), cases[i].proxy);
    }
    // A null client must simply be accepted; there is no result to check.
    setProxyFromConfig(nullptr, 0);
}

TEST_F(HttpClientSetupTest, NoProxyStarAndUnsetVariablesGiveADirectConnection) {
    EXPECT_EQ(systemProxyServer(u"http://a.example/"), u"");
    // The upper-case name counts here because https_proxy has no value.
    setenv("HTTPS_PROXY", "upper.example:1", 1);
    setenv("ftp_proxy", "files.example:21", 1);
    // The list names every scheme that has a variable, not just the one of the address: ftp
    // appears for an https address, and http is missing because http_proxy is unset.
    EXPECT_EQ(systemProxyServer(u"https://a.example/"), u"https=upper.example:1;ftp=files.example:21");
    setenv("NO_PROXY", "*", 1);
    EXPECT_EQ(systemProxyServer(u"https://a.example/"), u"");
}

TEST(HttpClientSetup, DefaultAgentsNameTheProductAndTheMakersSiteWhenOneIsSet) {
    // The old text shows that flags without kDefaultAgent empty the string instead of leaving it.
    StrStoreW agent(u"previous");
    EXPECT_EQ(std::u16string(getDefaultAgent(agent, 0).c_str()), u"");
    EXPECT_EQ(std::u16string(getDefaultAgent(agent, kDefaultAgentWithoutVersion).c_str()), u"");
    EXPECT_EQ(std::u16string(getDefaultAgent(agent, kDefaultAgent).c_str()), u"Zolvane/16.03");
    EXPECT_EQ(std::u16string(getDefaultAgent(agent, kDefaultAgent | kDefaultAgentWithoutVersion).c_str()), u"Zolvane");
    // Holds to the end of the test, so the checks without a site have to come before it.
    const MakerHostGuard host(u"maker.example");
    EXPECT_EQ(std::u16string(getDefaultAgent(agent, kDefaultAgent).c_str()), u"Zolvane/16.03 (https://maker.example/)");
    EXPECT_EQ(std::u16string(getDefaultAgent(agent, kDefaultAgent | kDefaultAgentWithoutVersion).c_str()),
              u"Zolvane (https://maker.example/)");
}

TEST(HttpClientSetup, PostDataIsTheAnsiTextWithTheFormType) {
    HttpClient client;
    // One character of each kind: U+00FC becomes the byte FC, U+20AC the byte 80, and U+4E2D,
    // which the ANSI code page lacks, a question mark. The separators & and = pass unchanged.
    const StrStoreW text(u"name=J\u00FCrgen&price=5\u20AC&x=\u4E2D");
    setHttpPostData(&client, &text);
    ASSERT_NE(client.sendStream(), nullptr);
    EXPECT_EQ(client.sendStream()->text(), "name=J\xFCrgen&price=5\x80&x=?");
    EXPECT_EQ(client.contentTypePost(), u"application/x-www-form-urlencoded");
    // Empty text still gives a stream, of 0 bytes, while a null text below leaves the client with
    // none.
    const StrStoreW empty(u"");
    setHttpPostData(&client, &empty);
    ASSERT_NE(client.sendStream(), nullptr);
    EXPECT_EQ(client.sendStream()->size(), 0u);
    setHttpPostData(&client, nullptr);
    EXPECT_EQ(client.sendStream(), nullptr);
}

TEST(HttpClientSetup, ExpandFilePathMakesLocalPathsAbsoluteAndLeavesAddresses) {
    const std::string current = std::filesystem::current_path().string();
    struct Case {
        const char16_t* path;
        std::u16string expected;
    };
    // The scheme is recognised in either case, "sub/.." is folded away though the test makes no
    // such folder, and an empty path stays empty instead of becoming the current folder.
    const Case cases[] = {
        {u"https://a.example/x", u"https://a.example/x"},
        {u"HTTP://a.example/x", u"HTTP://a.example/x"},
        {u"page.htm", utf8ToUtf16(current + "/page.htm")},
        {u"sub/../page.htm", utf8ToUtf16(current + "/page.htm")},
        {u"/already/absolute.htm", u"/already/absolute.htm"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.path));
        StrStoreW path(c.path);
        expandFilePath(path);
        EXPECT_EQ(std::u16string(path.c_str()), c.expected);
    }
}

TEST_F(HttpClientSetupTest, HttpsWithoutTheLibrariesIsRefusedWithItsMessage) {
    ValueGuard<decltype(EngineEntryPoints::ZOLGetInteger3EZ)> entry(engineEntryPoints().ZOLGetInteger3EZ,
                                                                   &fakeGetInteger3);
    // An answer cached by an earlier test would keep the fake from being asked.
    resetHttpsAvailableForTests();
    fakeHttpsAnswer = 0;
    httpsQuestions = 0;
    fileinfoextraclass request;
    request.url.setString(u"http://a.example/");
    EXPECT_EQ(checkHttpsSupport(request), 0);
    request.url.setString(u"HTTPS://a.example/");
    // The reply must be queued before the call that shows the message.
    script.reply(kIdOk);
    EXPECT_EQ(checkHttpsSupport(request), -3);
    // Stops the test here if no message was shown, since the next line reads the first record.
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& shown = script.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: Open From The Web Failed");
    EXPECT_EQ(shown.instruction, u"Can't open HTTPS links.");
    EXPECT_EQ(shown.text, u"HTTPS is supported with the required encryption libraries but the libraries do not appear "
                          u"to be available.");
    EXPECT_NE(shown.footer.find(u"Reinstalling this application may restore the needed libraries."),
              std::u16string::npos);
    // The answer is asked once and cached.
    fakeHttpsAnswer = 1;
    // The refusal repeats its message, so it needs a second reply. The fake would now say 1, yet
    // the result stays -3 and the count stays 1.
    script.reply(kIdOk);
    EXPECT_EQ(checkHttpsSupport(request), -3);
    EXPECT_EQ(httpsQuestions, 1);
    // Only after the reset is the new answer 1 seen, and the same address passes.
    resetHttpsAvailableForTests();
    EXPECT_EQ(checkHttpsSupport(request), 0);
    // Leaves no answer of the fake in the cache for later tests.
    resetHttpsAvailableForTests();
}
