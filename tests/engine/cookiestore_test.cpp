// cookiestore_test.cpp - the engine's cookie store on its own, with the time given: domain and path matching,
// host-only cookies, expiry, Secure, the size limit, the header's order and cookie dates.
#include "engine/cookiestore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::CookieStore;

constexpr std::int64_t kNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

struct MatchCase {
    const char* setCookie;
    const char* from;
    const char* to;
    const char* header;  // what a request to "to" carries afterwards
};

// Each row in a fresh store.
constexpr MatchCase kMatch[] = {
    // host-only without Domain: the host itself, not its subdomains
    {"a=1", "http://www.example.com/", "http://www.example.com/x", "a=1"},
    {"a=1", "http://www.example.com/", "http://sub.www.example.com/", ""},
    // Domain: the domain and every host below it, whoever set it
    {"a=1; Domain=example.com", "http://www.example.com/", "http://other.example.com/", "a=1"},
    {"a=1; Domain=.example.com", "http://www.example.com/", "http://example.com/", "a=1"},
    // a foreign domain, a bare top-level name and a domain below the host are refused
    {"a=1; Domain=example.org", "http://www.example.com/", "http://www.example.org/", ""},
    {"a=1; Domain=com", "http://www.example.com/", "http://other.com/", ""},
    {"a=1; Domain=sub.www.example.com", "http://www.example.com/", "http://sub.www.example.com/", ""},
    // a public suffix reaches every site registered below it: refused, but for a host that is one itself, which
    // gets a cookie for itself alone; a name registered below a suffix is an ordinary domain
    {"a=1; Domain=co.uk", "http://www.example.co.uk/", "http://other.co.uk/", ""},
    {"a=1; Domain=.github.io", "https://me.github.io/", "https://you.github.io/", ""},
    {"a=1; Domain=github.io", "https://github.io/", "https://github.io/", "a=1"},
    {"a=1; Domain=github.io", "https://github.io/", "https://me.github.io/", ""},
    {"a=1; Domain=example.co.uk", "http://www.example.co.uk/", "http://shop.example.co.uk/", "a=1"},
    // an IP address matches only itself
    {"a=1; Domain=0.0.1", "http://127.0.0.1/", "http://127.0.0.1/", ""},
    {"a=1", "http://127.0.0.1:8080/", "http://127.0.0.1:9090/", "a=1"},
    // the default path is the request's directory; paths match on segment boundaries
    {"a=1", "http://h.example/docs/page.html", "http://h.example/docs/other", "a=1"},
    {"a=1", "http://h.example/docs/page.html", "http://h.example/", ""},
    {"a=1; Path=/docs", "http://h.example/", "http://h.example/docsx", ""},
    {"a=1; Path=/docs", "http://h.example/", "http://h.example/docs/x?q=1", "a=1"},
    // Secure: only over https, and only from https
    {"a=1; Secure", "https://h.example/", "http://h.example/", ""},
    {"a=1; Secure", "https://h.example/", "https://h.example/", "a=1"},
    {"a=1; Secure", "http://h.example/", "https://h.example/", ""},
    // expiry: Max-Age wins over Expires; a past date stores nothing
    {"a=1; Max-Age=60", "http://h.example/", "http://h.example/", "a=1"},
    {"a=1; Max-Age=0", "http://h.example/", "http://h.example/", ""},
    {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT", "http://h.example/", "http://h.example/", ""},
    {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Max-Age=60", "http://h.example/", "http://h.example/", "a=1"},
    {"a=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "http://h.example/", "http://h.example/", "a=1"},
    // no pair, no name, control characters, other schemes
    {"novalue", "http://h.example/", "http://h.example/", ""},
    {"=1", "http://h.example/", "http://h.example/", ""},
    {"a=1\r\nX: y", "http://h.example/", "http://h.example/", ""},
    {"a=1", "file:///etc/passwd", "file:///etc/passwd", ""},
    {"a=1", "ftp://h.example/", "http://h.example/", ""},
};

TEST(CookieStore, MatchesDomainsPathsExpiryAndSecureAsRfc6265Says) {
    for (std::size_t i = 0; i < std::size(kMatch); ++i) {
        SCOPED_TRACE(kMatch[i].setCookie);
        CookieStore store;
        store.set(kMatch[i].setCookie, kMatch[i].from, kNow);
        EXPECT_EQ(store.header(kMatch[i].to, kNow), kMatch[i].header) << "row " << i;
    }
}

TEST(CookieStore, PublicSuffixesComeFromTheSystemListOrTheBuiltInOne) {
    // The built-in list stands in when the system has none: it must agree with the system's list on the names
    // it holds, and a name with one label is a suffix by either.
    const struct {
        const char* domain;
        bool suffix;
    } cases[] = {{"com", true},         {"co.uk", true},        {"github.io", true},   {"blogspot.com", true},
                 {"com.au", true},      {"example.com", false}, {"example.co.uk", false}, {"me.github.io", false},
                 {"uk.com.example", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        EXPECT_EQ(engine::isPublicSuffix(c.domain), c.suffix);
        EXPECT_EQ(engine::isBuiltInPublicSuffix(c.domain), c.suffix);
    }
    // Only the system's list knows the long tail.
    EXPECT_TRUE(engine::isPublicSuffix("pvt.k12.ma.us"));
}

TEST(CookieStore, ExpiresWithTimeReplacesAndDeletes) {
    CookieStore store;
    EXPECT_TRUE(store.set("a=1; Max-Age=10", "http://h.example/", kNow));
    EXPECT_EQ(store.header("http://h.example/", kNow + 9), "a=1");
    EXPECT_EQ(store.header("http://h.example/", kNow + 10), "");
    EXPECT_EQ(store.size(), 0u);

    // The same name, domain and path replaces; an expired one deletes.
    EXPECT_TRUE(store.set("b=1", "http://h.example/", kNow));
    EXPECT_TRUE(store.set("b=2", "http://h.example/", kNow));
    EXPECT_EQ(store.header("http://h.example/", kNow), "b=2");
    EXPECT_TRUE(store.set("b=x; Max-Age=-1", "http://h.example/", kNow));
    EXPECT_EQ(store.header("http://h.example/", kNow), "");
}

TEST(CookieStore, OrdersLongerPathsFirstAndRefusesOversizedCookies) {
    CookieStore store;
    EXPECT_TRUE(store.set("short=1; Path=/", "http://h.example/", kNow));
    EXPECT_TRUE(store.set("long=2; Path=/a/b", "http://h.example/", kNow));
    EXPECT_TRUE(store.set("older=3; Path=/", "http://h.example/", kNow));
    EXPECT_EQ(store.header("http://h.example/a/b/c", kNow), "long=2; short=1; older=3");

    const std::string atLimit = "n=" + std::string(CookieStore::kMaxCookieBytes - 1, 'v');
    const std::string overLimit = "n=" + std::string(CookieStore::kMaxCookieBytes, 'v');
    EXPECT_TRUE(store.set(atLimit, "http://big.example/", kNow));
    EXPECT_FALSE(store.set(overLimit, "http://big.example/", kNow));
    EXPECT_FALSE(store.set("n=" + std::string(100 * 1024, 'v'), "http://big.example/", kNow));
    EXPECT_EQ(store.header("http://big.example/", kNow), atLimit);
}

TEST(CookieStore, KeepsAtMostItsLimitsDroppingTheOldest) {
    CookieStore store;
    for (std::size_t i = 0; i <= CookieStore::kMaxPerDomain; ++i) {
        store.set("c" + std::to_string(i) + "=1", "http://h.example/", kNow);
    }
    EXPECT_EQ(store.size(), CookieStore::kMaxPerDomain);
    EXPECT_EQ(store.header("http://h.example/", kNow).find("c0=1"), std::string::npos);
    store.clear();
    EXPECT_EQ(store.size(), 0u);
}

TEST(CookieStore, ReadsCookieDates) {
    struct DateCase {
        const char* text;
        std::int64_t seconds;
    };
    constexpr DateCase kDates[] = {
        {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
        {"Wednesday, 09-Jun-21 10:18:14 GMT", 1623233894},  // two-digit year
        {"Sun Nov  6 08:49:37 1994", 784111777},            // asctime form
        {"01 Jan 1970 00:00:00", 0},
        {"Thu, 01 Jan 2070 00:00:00 GMT", 3155760000},
        {"not a date", -1},
        {"Wed, 32 Jun 2021 10:18:14 GMT", -1},  // no such day
        {"Wed, 09 Jun 2021 25:18:14 GMT", -1},  // no such hour
        {"Wed, 09 Jun 1500 10:18:14 GMT", -1},  // before 1601
        {"", -1},
    };
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CookieStore::parseCookieDate(c.text), c.seconds);
    }
}

}  // namespace
