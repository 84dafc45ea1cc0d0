// kxproxystoreclass_test.cpp - picking the proxy host and port of a proxy list for an address.
#include "web/kxproxystoreclass.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ProxyCase {
    const char16_t* list;
    const char16_t* url;
    const char16_t* host;  ///< null: nothing usable
    int port;
};

constexpr ProxyCase kProxyCases[] = {
    // One host and port serves every scheme, even one outside http, https and ftp.
    {u"proxy:8080", u"http://a.example/", u"proxy", 8080},
    {u"proxy:8080", u"https://a.example/", u"proxy", 8080},
    {u"proxy:8080", u"ftp://a.example/", u"proxy", 8080},
    {u"proxy:8080", u"gopher://a.example/", u"proxy", 8080},
    // Per-scheme entries pick the address's own scheme, without case.
    {u"http=web:80;https=secure:443", u"https://a.example/", u"secure", 443},
    {u"http=web:80;https=secure:443", u"http://a.example/", u"web", 80},
    {u"HTTP=web:80;https=secure:443", u"HTTP://a.example/", u"web", 80},
    {u"http=web:80", u"", u"web", 80},
    // Without an entry for the scheme, the first entry without "=" serves.
    {u"ftp=files:21; other:3128 ;last:1", u"http://a.example/", u"other", 3128},
    {u"ftp=files:21", u"http://a.example/", nullptr, -1},
    // A per-scheme list gives other schemes nothing.
    {u"http=web:80;plain:81", u"gopher://a.example/", nullptr, -1},
    // A host without a port is not used; an empty host gives nothing.
    {u"proxy", u"http://a.example/", nullptr, -1},
    {u":8080", u"http://a.example/", nullptr, -1},
    {u"", u"http://a.example/", nullptr, -1},
    {nullptr, nullptr, nullptr, -1},
};

}  // namespace

TEST(KXProxyStoreClass, PicksTheEntryForTheAddress) {
    for (std::size_t i = 0; i < std::size(kProxyCases); ++i) {
        SCOPED_TRACE(i);
        const ProxyCase& c = kProxyCases[i];
        KXProxyStoreClass proxy;
        proxy.parse(c.list, c.url);
        EXPECT_EQ(proxy.usable(), c.host != nullptr);
        if (c.host) {
            EXPECT_EQ(std::u16string(proxy.host->c_str()), c.host);
            EXPECT_EQ(proxy.port, c.port);
        }
    }
}
