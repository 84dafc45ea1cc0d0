// cookiestore.h - the engine's cookie store: what servers set, kept for the run and handed back for requests.
//
// A subset of RFC 6265: Domain (domain matching, host-only cookies without it, no domain that is an IP address,
// and none that is a public suffix, a name without a dot among them, unless it is the host itself), Path (the
// default path and path matching), Expires and Max-Age (Max-Age wins; an expired cookie deletes the one it
// replaces), Secure (sent over https only and accepted only from https). The editor's web requests, the batch
// downloads and the link checker's own requests all read from and write into the one store; one mutex guards it.
// Times are whole seconds since 1970, given by the caller so tests need no clock.
#pragma once

#include "engine/include/zolengine_abi.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CookieStore {
public:
    /// Longest name plus value taken (RFC 6265 asks for at least 4096 bytes); longer cookies are refused.
    static constexpr std::size_t kMaxCookieBytes = 4096;
    /// Most cookies kept for one domain and in all; the least recently set give way.
    static constexpr std::size_t kMaxPerDomain = 50;
    static constexpr std::size_t kMaxCookies = 3000;

    /// The store the exports and the link checker share; never destroyed (link-check workers may use it while the
    /// process exits).
    static CookieStore& instance();

    /// Takes one Set-Cookie value (without "Set-Cookie:") received from url (UTF-8). True when it was stored or,
    /// being expired, deleted the cookie it names; false when refused: no http or https url, no name=value pair,
    /// too long, a Domain the host does not match, a Domain that is a public suffix other than the host itself
    /// (which makes the cookie host-only), Secure from plain http.
    bool set(std::string_view setCookie, std::string_view url, std::int64_t now);
    /// The Cookie header text for a request to url: "a=1; b=2", longer paths first, then older first. Empty when
    /// no cookie matches or url is not an http or https address.
    std::string header(std::string_view url, std::int64_t now);
    /// Forgets every cookie.
    void clear();
    /// Cookies kept, expired ones included until the next look-up drops them.
    std::size_t size();

    /// The seconds since 1970 that an RFC 6265 cookie date (Expires) stands for; -1 when it is not a date.
    static std::int64_t parseCookieDate(std::string_view text);
    /// Now, in seconds since 1970.
    static std::int64_t now();

private:
    struct Cookie {
        std::string name, value, domain, path;
        bool hostOnly = true;
        bool secure = false;
        std::int64_t expires = -1;  ///< -1: a session cookie
        std::uint64_t created = 0;  ///< order of setting, for the header's order and eviction
    };
    void dropExpiredLocked(std::int64_t now);
    void evictLocked(const std::string& domain);

    std::mutex mutex_;
    std::vector<Cookie> cookies_;
    std::uint64_t serial_ = 0;
};

/// Whether domain (lower case, without a leading dot) is a public suffix such as "com", "co.uk" or "github.io",
/// under which unrelated sites register their names: by the system's public suffix list (read once, through
/// libpsl), or by the small built-in list when the system has none. A name with no dot counts as one.
bool isPublicSuffix(std::string_view domain);
/// The same by the small built-in list alone: the best-known suffixes of several labels.
bool isBuiltInPublicSuffix(std::string_view domain);

/// A cookie object for ZOLGetCookies holding header (UTF-16), owned by the engine until freeCookieObject.
ZOLCookieObject* newCookieObject(std::u16string header);
/// Frees an object newCookieObject made: true; false (and nothing freed) for null or any other pointer.
bool freeCookieObject(void* object);

}  // namespace engine
