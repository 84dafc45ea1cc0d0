// cookiestore.cpp - the engine's cookie store (a subset of RFC 6265).
#include "engine/cookiestore.h"

#include "core/char16.h"

#include <libpsl.h>

#include <algorithm>
#include <cstddef>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>
#include <set>

namespace engine {
namespace {

// Parses Set-Cookie values, keeps the resulting cookies in one process-wide store, and builds the
// Cookie header text for a request address. CookieStore::set checks a cookie against its address,
// suffix rules and size limit before it takes the lock, then replaces, expires or evicts under it;
// CookieStore::header drops expired cookies, filters by host, path and scheme, and sorts what is
// left. Both take the time from their caller, in seconds since 1970. The cookie objects at the end
// are separate: heap blocks that carry a header text to a caller and are tracked in a locked set
// of their own until freed.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

/// What a cookie needs of a request address.
struct RequestUrl {
    bool valid = false;
    bool secure = false;
    std::string host;  ///< lower case, without brackets or port
    std::string path;  ///< "/" when empty; without query or fragment
};

RequestUrl splitUrl(std::string_view url) {
    RequestUrl result;
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return result;
    const std::string scheme = asciiLowered(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return result;
    result.secure = scheme == "https";
    std::string_view rest = url.substr(colon + 3);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // The authority was cut at the first "/", "?" or "#" beforehand, so an "@" in the path or
    // query is not mistaken for the end of the user name. The last "@" counts, which keeps one
    // inside the user part out of the host.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 host holds colons itself, so it is taken up to its bracket instead of up to the
    // first colon: "[::1]:8080" gives "::1".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return result;
        result.host = asciiLowered(authority.substr(1, close - 1));
    } else {
        result.host = asciiLowered(authority.substr(0, authority.find(':')));
    }
    if (result.host.empty()) return result;
    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    result.path = path.empty() || path.front() != '/' ? std::string("/") : std::string(path);
    result.valid = true;
    return result;
}

bool isIpAddress(std::string_view host) {
    // Ports and brackets are already gone from a host made by splitUrl, so a colon left in it can
    // only belong to an IPv6 address.
    if (host.find(':') != std::string_view::npos) return true;  // IPv6
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

/// RFC 6265 5.1.3.
bool domainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.' &&
           !isIpAddress(host);
}

/// RFC 6265 5.1.4: the directory of the request path.
std::string defaultPath(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    const std::size_t slash = requestPath.rfind('/');
    // "/a/b" gives "/a" and "/a/" gives "/a" too; a single slash at the front, as in "/a", gives
    // "/" rather than an empty path, which pathMatches could not take.
    return slash == 0 ? std::string("/") : std::string(requestPath.substr(0, slash));
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath == cookiePath) return true;
    if (!requestPath.starts_with(cookiePath)) return false;
    // Here the request path is strictly longer than the cookie path, so the index is in range.
    // "/docs" matches "/docs/x" but not "/docsets". The cookie path must not be empty; set()
    // ensures this, since it stores either a path starting with "/" or the default one.
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

/// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day falls at the end of a year and month lengths follow
    // one formula. For 1970-01-01 this gives y = 1969, era 4, year of era 369, day of year 306 and
    // day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Digits, letters and ":" are not delimiters, so "08:49:37" stays one token, while "-" is one, so
// "06-Nov-94" falls into three.
bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

/// Leading digits of token (between min and max of them); -1 when there are too few or too many.
int leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits, std::size_t* used = nullptr) {
    std::size_t n = 0;
    while (n < token.size() && token[n] >= '0' && token[n] <= '9') ++n;
    // The upper limit is what tells a day from a year: "1994" has four digits and is refused when
    // at most two are allowed. It also keeps the value far inside the range of int. On failure,
    // used is left untouched.
    if (n < minDigits || n > maxDigits) return -1;
    int value = 0;
    std::from_chars(token.data(), token.data() + n, value);
    if (used) *used = n;
    return value;
}

// Takes three fields of one or two digits with colons between them and ignores what follows the
// seconds. The outputs may be partly written when it fails, so they count only after a true
// answer; ranges are checked by parseCookieDate.
bool parseTime(std::string_view token, int& h, int& m, int& s) {
    int* parts[3] = {&h, &m, &s};
    for (int i = 0; i < 3; ++i) {
        std::size_t used = 0;
        const int value = leadingNumber(token, 1, 2, &used);
        if (value < 0) return false;
        *parts[i] = value;
        token.remove_prefix(used);
        if (i < 2) {
            if (token.empty() || token.front() != ':') return false;
            token.remove_prefix(1);
        }
    }
    return true;
}

/// The suffixes of several labels that most sites live under, for a system without a public suffix list. Names
/// of one label are public suffixes anyway.
constexpr std::string_view kBuiltInSuffixes[] = {
    "ac.jp",        "ac.uk",           "appspot.com",    "azurewebsites.net", "blogspot.com",  "cloudfront.net",
    "co.in",        "co.jp",           "co.nz",          "co.uk",             "co.za",         "com.au",
    "com.br",       "com.cn",          "com.mx",         "com.tr",            "com.tw",        "edu.au",
    "github.io",    "gitlab.io",       "go.jp",          "gov.au",            "gov.uk",        "herokuapp.com",
    "ltd.uk",       "me.uk",           "ne.jp",          "net.au",            "netlify.app",   "or.jp",
    "org.au",       "org.uk",          "pages.dev",      "plc.uk",            "vercel.app",
};

/// The system's list: the newer of libpsl's compiled-in data and the installed list file. Null when there is
/// neither. Read once and never freed, since link-check threads may look up suffixes until the process ends.
const psl_ctx_t* systemSuffixes() {
    static const psl_ctx_t* const suffixes = psl_latest(nullptr);
    return suffixes;
}

}  // namespace

bool isBuiltInPublicSuffix(std::string_view domain) {
    if (domain.find('.') == std::string_view::npos) return true;
    // The comparison is exact, so the domain must come in lower case and without a leading dot, as
    // set() prepares it.
    return std::find(std::begin(kBuiltInSuffixes), std::end(kBuiltInSuffixes), domain) != std::end(kBuiltInSuffixes);
}

bool isPublicSuffix(std::string_view domain) {
    const psl_ctx_t* suffixes = systemSuffixes();
    if (!suffixes) return isBuiltInPublicSuffix(domain);
    // The view need not end in a null character, hence the copy for the C interface. PSL_TYPE_ANY
    // takes in the privately registered suffixes of the list as well as those of the registries.
    return psl_is_public_suffix2(suffixes, std::string(domain).c_str(), PSL_TYPE_ANY) != 0;
}

CookieStore& CookieStore::instance() {
    // Never destroyed, as the link checker and the handle table are not: a link-check worker that a forced
    // shut-down left running reads and writes the store at each hop of its request, which may be after the exit
    // handlers have run. The pointer keeps the store reachable, so it is no leak.
    static CookieStore* const store = new CookieStore();
    return *store;
}

std::int64_t CookieStore::now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Answers seconds since 1970, or -1 when a part is missing or out of range. Each token fills the
// first part still open that it fits, tried as time, day, month, year; others, such as weekday and
// zone, are passed over. "Sun, 06 Nov 1994 08:49:37 GMT" gives 784111777.
std::int64_t CookieStore::parseCookieDate(std::string_view text) {
    bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        const std::string_view token = text.substr(start, i - start);
        // Happens only when delimiters end the text; the loop then stops by itself.
        if (token.empty()) continue;
        if (!haveTime && parseTime(token, hour, minute, second)) {
            haveTime = true;
        } else if (!haveDay && leadingNumber(token, 1, 2) >= 0) {
            day = leadingNumber(token, 1, 2);
            haveDay = true;
        } else if (!haveMonth && token.size() >= 3 &&
                   std::find_if(std::begin(kMonths), std::end(kMonths), [&](std::string_view m) {
                       return asciiEqualNoCase(token.substr(0, 3), m);
                   }) != std::end(kMonths)) {
            for (int k = 0; k < 12; ++k) {
                if (asciiEqualNoCase(token.substr(0, 3), kMonths[k])) month = k + 1;
            }
            haveMonth = true;
        } else if (!haveYear && leadingNumber(token, 2, 4) >= 0) {
            year = leadingNumber(token, 2, 4);
            haveYear = true;
        }
    }
    if (!haveTime || !haveDay || !haveMonth || !haveYear) return -1;
    // Two-digit years are placed in 1970 to 2069: 94 becomes 1994 and 37 becomes 2037. Three-digit
    // years stay as they are and fail the 1601 limit below.
    if (year >= 70 && year <= 99) year += 1900;
    if (year >= 0 && year <= 69) year += 2000;
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return -1;
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           minute * 60 + second;
}

// True means the cookie was accepted, which includes one that has already expired and so only
// deletes its stored namesake. False means it was refused, and then the store is unchanged,
// because every check comes before the first change to cookies_.
bool CookieStore::set(std::string_view setCookie, std::string_view url, std::int64_t now) {
    const RequestUrl request = splitUrl(url);
    if (!request.valid) return false;
    const std::size_t semicolon = setCookie.find(';');
    const std::string_view pair = setCookie.substr(0, semicolon);
    // Only the first "=" separates, so "a=b=c" has the value "b=c". A pair without any "=" is
    // refused.
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    Cookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    if (cookie.name.empty() || cookie.name.size() + cookie.value.size() > kMaxCookieBytes) return false;
    // Control characters would end or split the header line the cookie goes back in.
    for (const char c : cookie.name + cookie.value) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // values would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }

    std::string domain;
    std::string path;
    bool haveMaxAge = false;
    std::int64_t maxAgeExpiry = 0;
    std::int64_t expiresAt = -1;
    std::string_view attributes = semicolon == std::string_view::npos ? std::string_view() : setCookie.substr(semicolon + 1);
    while (!attributes.empty()) {
        const std::size_t end = attributes.find(';');
        const std::string_view attribute = attributes.substr(0, end);
        attributes = end == std::string_view::npos ? std::string_view() : attributes.substr(end + 1);
        const std::size_t eq = attribute.find('=');
        const std::string_view key = trimmed(attribute.substr(0, eq));
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(eq + 1));
        if (asciiEqualNoCase(key, "domain")) {
            std::string_view d = value;
            if (!d.empty() && d.front() == '.') d.remove_prefix(1);
            domain = asciiLowered(d);
        } else if (asciiEqualNoCase(key, "path")) {
            if (!value.empty() && value.front() == '/') path = value;
        } else if (asciiEqualNoCase(key, "secure")) {
            cookie.secure = true;
        } else if (asciiEqualNoCase(key, "max-age")) {
            std::int64_t seconds = 0;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole value must be a number that fits; otherwise the attribute is ignored, and
            // an Expires attribute can still decide.
            if (value.empty() || parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) continue;
            haveMaxAge = true;
            const std::int64_t far = std::numeric_limits<std::int64_t>::max() / 2;
            // Zero or a negative age becomes expiry 0, which lies in the past. The comparison with
            // far - now comes before the addition, so a huge age is capped instead of overflowing.
            // With now at 1000, an age of 3600 gives 4600.
            maxAgeExpiry = seconds <= 0 ? 0 : (seconds > far - now ? far : now + seconds);
        } else if (asciiEqualNoCase(key, "expires")) {
            const std::int64_t at = parseCookieDate(value);
            if (at >= 0) expiresAt = at;
        }
    }
    // Max-Age wins over Expires whichever came first in the text, which is why both are collected
    // before either is applied.
    if (haveMaxAge) {
        cookie.expires = maxAgeExpiry;
    } else if (expiresAt >= 0) {
        cookie.expires = expiresAt;
    }

    if (domain.empty()) {
        cookie.domain = request.host;
        cookie.hostOnly = true;
    } else {
        if (!domainMatches(request.host, domain)) return false;
        // A public suffix ("com", "co.uk", "github.io") would reach every site registered below it. A host that
        // is one itself may still set a cookie for itself alone.
        if (domain != request.host && isPublicSuffix(domain)) return false;
        cookie.domain = domain;
        cookie.hostOnly = domain == request.host;
    }
    if (cookie.secure && !request.secure) return false;
    cookie.path = path.empty() ? defaultPath(request.path) : path;

    std::lock_guard lock(mutex_);
    // Name, domain and path together identify a cookie. The old one is removed before the expiry
    // test, since a server deletes a cookie by sending it again with a past expiry.
    std::erase_if(cookies_, [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    const bool expired = cookie.expires >= 0 && cookie.expires <= now;
    if (expired) return true;
    // The serial, not the clock, orders cookies, so two set within the same second still have a
    // definite older one for eviction and for the header.
    cookie.created = ++serial_;
    evictLocked(cookie.domain);
    cookies_.push_back(std::move(cookie));
    return true;
}

// Makes room for one cookie about to be added, so it must run before the push_back and with mutex_
// held. Reaching a limit is therefore enough to evict. The domain's own oldest goes first; that
// may already bring the total below kMaxCookies, and then no other domain loses a cookie.
void CookieStore::evictLocked(const std::string& domain) {
    const auto oldest = [this](auto predicate) {
        auto found = cookies_.end();
        for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
            if (predicate(*it) && (found == cookies_.end() || it->created < found->created)) found = it;
        }
        if (found != cookies_.end()) cookies_.erase(found);
    };
    const auto inDomain = [&domain](const Cookie& c) { return c.domain == domain; };
    if (static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), inDomain)) >= kMaxPerDomain) {
        oldest(inDomain);
    }
    if (cookies_.size() >= kMaxCookies) oldest([](const Cookie&) { return true; });
}

// Uses the same test as set(): a negative expiry never runs out, and a cookie whose expiry equals
// now is already gone. The caller holds mutex_.
void CookieStore::dropExpiredLocked(std::int64_t now) {
    std::erase_if(cookies_, [now](const Cookie& c) { return c.expires >= 0 && c.expires <= now; });
}

// Gives only the value, such as "a=1; b=2", without the header's name; it is empty when the
// address is not usable or nothing matches.
std::string CookieStore::header(std::string_view url, std::int64_t now) {
    const RequestUrl request = splitUrl(url);
    if (!request.valid) return {};
    std::lock_guard lock(mutex_);
    dropExpiredLocked(now);
    // These pointers go straight into cookies_, so the lock must be held and the container left
    // unchanged until the text is built.
    std::vector<const Cookie*> matching;
    for (const Cookie& c : cookies_) {
        const bool domainOk = c.hostOnly ? request.host == c.domain : domainMatches(request.host, c.domain);
        if (domainOk && pathMatches(request.path, c.path) && (!c.secure || request.secure)) matching.push_back(&c);
    }
    std::sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
        // Longer paths come first, so the more specific of two cookies with the same name is read
        // first by servers that take the first; the older one leads among equal lengths.
        if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
        return a->created < b->created;
    });
    std::string text;
    for (const Cookie* c : matching) {
        if (!text.empty()) text += "; ";
        text += c->name;
        text += '=';
        text += c->value;
    }
    return text;
}

void CookieStore::clear() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

std::size_t CookieStore::size() {
    std::lock_guard lock(mutex_);
    return cookies_.size();
}

namespace {

/// The object handed out, with the text its header field points into.
struct CookieObjectBlock {
    ZOLCookieObject object{};
    std::u16string text;
};

/// The objects handed out and not yet freed, so a foreign or twice-freed pointer is refused.
struct CookieObjects {
    std::mutex mutex;
    std::set<const void*> live;
};

CookieObjects& cookieObjects() {
    static CookieObjects objects;
    return objects;
}

}  // namespace

ZOLCookieObject* newCookieObject(std::u16string header) {
    auto block = std::make_unique<CookieObjectBlock>();
    block->text = std::move(header);
    block->object.kind = 1;
    // The pointer is taken only after the text has reached its final place in the heap block,
    // since moving a string can change where its characters lie. It stays valid until
    // freeCookieObject deletes the block.
    block->object.cookieHeader = block->text.c_str();
    // The object is the block's first member: its address is the block's.
    static_assert(offsetof(CookieObjectBlock, object) == 0);
    CookieObjects& objects = cookieObjects();
    std::lock_guard lock(objects.mutex);
    objects.live.insert(block.get());
    // Ownership is released only after the insertion, so the block is still freed if the insertion
    // throws.
    return &block.release()->object;
}

bool freeCookieObject(void* object) {
    if (!object) return false;
    CookieObjects& objects = cookieObjects();
    {
        std::lock_guard lock(objects.mutex);
        // The pointer is only compared, not read, before it is found in the set. Erasing it under
        // the lock also means that of two threads freeing the same object just one goes on to the
        // delete.
        if (objects.live.erase(object) == 0) return false;
    }
    delete static_cast<CookieObjectBlock*>(object);
    return true;
}

}  // namespace engine
