// httptransfer.cpp - HttpTransfer, one HTTP(S) request on libcurl with the rules every web transfer keeps.
//
// Each hop is one libcurl easy transfer with redirects, cookies and authentication of libcurl's own switched
// off; the transfer decides them. libcurl's callbacks run inside the multi's libcurl call and only record lines
// and count bytes; the multi hands the lines to deliverPending once libcurl has returned, and then reports
// finished hops. The stall rule and the total time are kept here and not by libcurl, whose low-speed check counts
// whole seconds and whose time-out is per hop.
#include "platform/net/core/httptransfer.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/tickcount.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/core/httpmulti.h"
#include "platform/net/core/sslcontext.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

std::atomic<HttpClock>& httpClock() {
    static std::atomic<HttpClock> clock{nullptr};
    return clock;
}

/// Frees a libcurl URL handle.
struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
    std::string result(text);
    curl_free(text);
    return result;
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

/// The absolute form of reference, relative to base (empty base: reference must be absolute); empty when that
/// is not an http or https address.
std::string resolveWebUrl(const std::string& base, const std::string& reference) {
    UrlHandle url(curl_url());
    if (!url) return {};
    if (!base.empty() && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return {};
    if (!isWebScheme(urlPart(url.get(), CURLUPART_SCHEME))) return {};
    return urlPart(url.get(), CURLUPART_URL);
}

/// "scheme://host:port" of an absolute address, host in lower case and the port always given.
std::string originOf(const std::string& address) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return {};
    std::string host = urlPart(url.get(), CURLUPART_HOST);
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return urlPart(url.get(), CURLUPART_SCHEME) + "://" + host + ":" +
           urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

/// The value of header line when its name is name (lower case); false otherwise.
bool headerValue(std::string_view line, std::string_view name, std::string_view& value) {
    if (line.size() <= name.size() || line[name.size()] != ':' || !startsWithNoCase(line, name)) return false;
    value = trimmed(line.substr(name.size() + 1));
    return true;
}

bool isStatusLine(std::string_view line) { return line.starts_with("HTTP/"); }

/// The status code of a status line; 0 when it has none.
int statusOf(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    int code = 0;
    const char* first = line.data() + space + 1;
    const char* last = line.data() + line.size();
    if (std::from_chars(first, last, code).ec != std::errc()) return 0;
    return code;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// A header field value from a property: line breaks would start a header of their own, so they become blanks.
std::string headerText(std::u16string_view value) {
    std::string text = utf16ToUtf8(value);
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

/// A request header line as the command events show it: the values of the lines that carry credentials or
/// cookies are replaced by a mask; an authorization keeps its scheme, which tells what was sent.
std::string maskedCommandLine(std::string_view line) {
    static constexpr std::string_view kMask = "[masked]";
    std::string_view value;
    for (const std::string_view name : {"authorization", "proxy-authorization"}) {
        if (!headerValue(line, name, value)) continue;
        const std::size_t blank = value.find(' ');
        std::string masked(line.substr(0, name.size() + 1));
        masked += ' ';
        if (blank != std::string_view::npos) masked.append(value.substr(0, blank + 1));
        return masked.append(kMask);
    }
    if (headerValue(line, "cookie", value)) return std::string(line.substr(0, 7)) + " " + std::string(kMask);
    return std::string(line);
}

SslContext& defaultSslContext() {
    static SslContext context;
    return context;
}

/// libcurl's progress check: a non-zero answer ends the hop with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

CURLcode onSslContext(CURL*, void* sslCtx, void* context) {
    return static_cast<const SslContext*>(context)->prepare(sslCtx) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

/// True for libcurl's refusal of a header line longer than it takes (at 100 KiB): "Out of memory" before 8.6,
/// its own code from then on.
bool isOverlongHeaderResult(int result) {
#if LIBCURL_VERSION_NUM >= 0x080600
    if (result == CURLE_TOO_LARGE) return true;
#endif
    return result == CURLE_OUT_OF_MEMORY;
}

}  // namespace

/// libcurl's callbacks of a hop, with the exact types libcurl calls them with.
struct HttpTransferCallbacks {
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* hopData);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* hopData);
    static int onDebug(CURL* easy, curl_infotype type, char* data, std::size_t size, void* hopData);
};

/// One request hop: a libcurl transfer and what its callbacks found out.
struct HttpTransfer::Hop {
    HttpHopKey key;
    CURL* easy = nullptr;         ///< the transfer's handle, borrowed
    curl_slist* headers = nullptr;
    bool https = false;
    bool handshakeReported = false;
    int status = 0;               ///< of the latest status line
    std::string locationHeader;   ///< Location of the latest response, as received
    std::int64_t announcedLength = -1;  ///< Content-Length of the latest response
    bool headerComplete = false;  ///< the final response's header has ended
    bool redirecting = false;     ///< the final response is a redirect the transfer follows: its body is dropped
    bool tooManyRedirects = false;
    bool badRedirect = false;
    bool tooLarge = false;        ///< the response passed limits.maxResponseBytes
    std::string next;             ///< the address of the next hop
    std::uint64_t responseBytes = 0;  ///< header and body bytes of the current response
    std::uint64_t receivedBytes = 0;  ///< every byte received in this hop
    std::uint64_t windowStart = 0;    ///< tick count at which the current stall window opened
    std::uint64_t windowBytes = 0;    ///< bytes moved when it opened
    char errorText[CURL_ERROR_SIZE] = {};

    ~Hop() { curl_slist_free_all(headers); }
};

void setHttpClock(HttpClock clock) noexcept { httpClock().store(clock); }

std::uint64_t httpClockNow() noexcept {
    const HttpClock clock = httpClock().load();
    return clock ? clock() : getTickCount64();
}

HttpTransfer::HttpTransfer(HttpMulti& multi) : multi_(multi), life_(std::make_shared<const char>('\0')) {}

HttpTransfer::~HttpTransfer() {
    endHop();
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

void HttpTransfer::setUrl(std::u16string value) {
    url_ = std::move(value);
    // The last request's hops say nothing about the next one.
    if (state_ == kHttpReady) hopUrl_.clear();
}

std::u16string HttpTransfer::hopUrl() const { return hopUrl_.empty() ? url_ : utf8ToUtf16(hopUrl_); }

void HttpTransfer::setSendStream(std::unique_ptr<MemoryStream> stream) { sendStream_ = std::move(stream); }

void HttpTransfer::setCookie(std::u16string value) {
    cookie_ = std::move(value);
    // Set inside a running request, the cookie is meant for the hop at hand; before a request, startRequest
    // gives it the first request's origin.
    if (state_ == kHttpBusy) cookieOrigin_ = originOf(hopUrl_);
}

void HttpTransfer::getASync() { startRequest(kHttpGet); }

void HttpTransfer::postASync() { startRequest(kHttpPost); }

void HttpTransfer::headASync() { startRequest(kHttpHead); }

void HttpTransfer::startRequest(HttpRequestType type) {
    if (state_ != kHttpReady) throw Exception(u"HttpTransfer: the transfer is busy with another request");
    const std::string address = resolveWebUrl({}, utf16ToUtf8(url_));
    if (address.empty()) {
        reasonPhrase_ = u"Not an http or https address";
        throw Exception(u"HttpTransfer: not an http or https address: " + url_);
    }
    statusCode_ = 0;
    reasonPhrase_.clear();
    contentType_.clear();
    contentLength_ = -1;
    location_.clear();
    lastResponse_.clear();
    sslHandshakeRespMsg_.clear();
    recorded_.clear();
    requestType_ = method_ = type;
    redirects_ = 0;
    requestStartedAt_ = httpClockNow();
    origin_ = originOf(address);
    cookieOrigin_ = origin_;
    hopUrl_ = address;
    body_.clear();
    if (type == kHttpPost && sendStream_) body_.assign(sendStream_->bytes().begin(), sendStream_->bytes().end());
    state_ = kHttpBusy;
    // The first hop starts from the multi, so its onRequestHeaderBegin does not run inside this call.
    const std::uint64_t serial = ++serial_;
    multi_.post(this, [this, serial] {
        if (serial == serial_) startHop();
    });
}

void HttpTransfer::startHop() {
    const std::weak_ptr<const char> alive = life_;
    const std::uint64_t before = serial_;
    onRequestHeaderBegin();
    if (alive.expired() || before != serial_) return;

    statusCode_ = 0;
    reasonPhrase_.clear();
    contentType_.clear();
    contentLength_ = -1;
    lastResponse_.clear();

    auto hop = std::make_unique<Hop>();
    hop->key = {this, ++serial_};
    // One libcurl handle serves every request of the transfer: reset, it keeps its buffers, so a request costs
    // no large allocations.
    if (easy_) {
        curl_easy_reset(static_cast<CURL*>(easy_));
    } else {
        easy_ = curl_easy_init();
        if (!easy_) return fail(kHttpErrorOther, u"Out of memory");
    }
    hop->easy = static_cast<CURL*>(easy_);
    hop->https = startsWithNoCase(hopUrl_, "https:");
    CURL* easy = hop->easy;
    const auto header = [&hop](const std::string& line) {
        if (curl_slist* list = curl_slist_append(hop->headers, line.c_str())) hop->headers = list;
    };
    // libcurl's own Accept and Expect are removed: only what the properties ask for is sent.
    header("Accept:");
    header("Expect:");
    if (!agent_.empty()) header("User-Agent: " + headerText(agent_));
    if (!acceptLanguage_.empty()) header("Accept-Language: " + headerText(acceptLanguage_));
    if (!reference_.empty()) header("Referer: " + headerText(reference_));
    // The cookie goes to the origin it was set for and to no other hop.
    if (!cookie_.empty() && originOf(hopUrl_) == cookieOrigin_) header("Cookie: " + headerText(cookie_));
    if (!connection_.empty()) header("Connection: " + headerText(connection_));
    // Through a proxy libcurl would add Proxy-Connection of its own.
    if (!proxy_.empty()) header("Proxy-Connection:");
    if (method_ == kHttpPost) {
        header(contentTypePost_.empty() ? std::string("Content-Type:") : "Content-Type: " + headerText(contentTypePost_));
    }

    curl_easy_setopt(easy, CURLOPT_URL, hopUrl_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The transfer follows redirects itself and checks each address; libcurl is held to the same two schemes.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, http10_ ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &hop->key);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, hop->errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransferCallbacks::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, hop.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransferCallbacks::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, hop.get());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, hop->headers);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, sslContext_ ? sslContext_ : &defaultSslContext());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(limits_.connectTimeoutMs, 1)));
    // An empty proxy also keeps libcurl from reading the proxy variables of the environment.
    std::string proxy;
    if (!proxy_.empty()) {
        proxy = headerText(proxy_);
        if (proxy.find(':') != std::string::npos && proxy.front() != '[') proxy = "[" + proxy + "]";
        if (!proxyPort_.empty()) proxy += ":" + headerText(proxyPort_);
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && !proxyUsername_.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, utf16ToUtf8(proxyUsername_).c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, utf16ToUtf8(proxyPassword_).c_str());
    }
    // Credentials go to the origin they were given for, never to the target of a redirect elsewhere.
    if (!username_.empty() && originOf(hopUrl_) == origin_) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, utf16ToUtf8(username_).c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, utf16ToUtf8(password_).c_str());
    }
    if (method_ == kHttpPost) {
        static const char kEmpty[] = "";
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.empty() ? kEmpty : body_.data());
    } else if (method_ == kHttpHead) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (cancelFlag_) {
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancelFlag_));
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }
    if (wantsCommands()) {
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &HttpTransferCallbacks::onDebug);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, hop.get());
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    }
    hop->windowStart = httpClockNow();
    Hop* started = hop.get();
    hop_ = std::move(hop);
    if (!multi_.add(this, started->easy)) {
        hop_.reset();
        return fail(kHttpErrorOther, u"The transfer could not be started");
    }
}

void HttpTransfer::endHop() {
    if (!hop_) return;
    multi_.remove(this, hop_->easy);
    hop_.reset();
}

void HttpTransfer::fail(std::uint16_t errorCode, std::u16string reason) {
    reasonPhrase_ = std::move(reason);
    finish(errorCode, /*fromDrive=*/true);
}

void HttpTransfer::finish(std::uint16_t errorCode, bool fromDrive) {
    recorded_.clear();
    const HttpRequestType type = requestType_;
    if (fromDrive) {
        // Already in a drive step, after libcurl returned and with no caller's call running: delivered at once,
        // which saves the event loop a round per request.
        state_ = kHttpReady;
        onRequestDone(type, errorCode);
        return;
    }
    donePending_ = true;
    multi_.post(this, [this, type, errorCode] {
        donePending_ = false;
        state_ = kHttpReady;
        onRequestDone(type, errorCode);
    });
}

void HttpTransfer::abort() {
    if (state_ == kHttpReady || donePending_) return;
    ++serial_;  // a first hop still waiting to start, or events still recorded, are dropped
    endHop();
    reasonPhrase_ = kReasonAborted;
    finish(kHttpErrorAborted, /*fromDrive=*/false);
}

void HttpTransfer::record(Recorded::Kind kind, std::string line) {
    if (recorded_.empty()) multi_.markPending(this);
    recorded_.push_back({kind, std::move(line)});
}

void HttpTransfer::deliverPending() {
    const std::weak_ptr<const char> alive = life_;
    const std::uint64_t serial = serial_;
    try {
        deliverRecorded(alive, serial);
    } catch (...) {
        // A handler that threw leaves the events after its own for the next drive step (record() marks the
        // transfer only when it had none waiting).
        if (!alive.expired() && serial == serial_ && !recorded_.empty()) multi_.markPending(this);
        throw;
    }
}

void HttpTransfer::deliverRecorded(const std::weak_ptr<const char>& alive, std::uint64_t serial) {
    // Taken one at a time from the front, so a handler that drives the multi again keeps the order.
    while (!recorded_.empty()) {
        Recorded event = std::move(recorded_.front());
        recorded_.pop_front();
        switch (event.kind) {
        case Recorded::Handshake:
            onSslHandshakeDone(kHttpErrorNone);
            break;
        case Recorded::Command:
            onCommand(event.line);
            break;
        case Recorded::Header: {
            applyHeaderLine(event.line);
            onHeaderData();
            std::string_view value;
            if (!alive.expired() && serial == serial_ && headerValue(event.line, "set-cookie", value)) onCookie(value);
            break;
        }
        case Recorded::HeaderEnd:
            onHeaderEnd();
            break;
        }
        if (alive.expired() || serial != serial_) return;
    }
}

void HttpTransfer::applyHeaderLine(const std::string& line) {
    lastResponse_ = utf8ToUtf16(line);
    if (isStatusLine(line)) {
        statusCode_ = statusOf(line);
        // "HTTP/1.1 200 OK": the reason is what follows the code and one blank.
        const std::size_t space = line.find(' ');
        const std::size_t reason = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
        reasonPhrase_ = reason == std::string::npos ? std::u16string() : utf8ToUtf16(trimmed(line.substr(reason + 1)));
        contentType_.clear();
        contentLength_ = -1;
        return;
    }
    std::string_view value;
    if (headerValue(line, "content-type", value)) {
        contentType_ = utf8ToUtf16(value);
    } else if (headerValue(line, "content-length", value)) {
        std::int64_t length = -1;
        if (std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc() && length >= 0) {
            contentLength_ = length;
        }
    } else if (headerValue(line, "location", value)) {
        const std::string absolute = resolveWebUrl(hopUrl_, std::string(value));
        location_ = utf8ToUtf16(absolute.empty() ? value : std::string_view(absolute));
    }
}

void HttpTransfer::hopEnded(std::uint64_t serial, int result) {
    if (!hop_ || serial != hop_->key.serial) return;
    long osErrno = 0;
    curl_easy_getinfo(hop_->easy, CURLINFO_OS_ERRNO, &osErrno);
    const bool redirect = result == CURLE_OK && hop_->redirecting;
    const bool tooMany = hop_->tooManyRedirects;
    const bool badRedirect = hop_->badRedirect;
    const bool tooLarge = hop_->tooLarge;
    const bool headerComplete = hop_->headerComplete;
    const int status = hop_->status;
    const std::string next = hop_->next;
    const std::string tlsText = hop_->errorText;
    endHop();

    if (redirect) {
        ++redirects_;
        location_ = utf8ToUtf16(next);
        hopUrl_ = next;
        if (method_ == kHttpPost && (status == 301 || status == 302 || status == 303)) {
            method_ = kHttpGet;
            body_.clear();
        }
        const std::weak_ptr<const char> alive = life_;
        const std::uint64_t before = serial_;
        onLocationChange();
        if (alive.expired() || before != serial_) return;
        startHop();
        return;
    }
    if (tooLarge) return fail(kHttpErrorTooLarge, kReasonTooLarge);
    if (result != CURLE_OK) {
        if (!headerComplete && isOverlongHeaderResult(result)) return fail(kHttpErrorTooLarge, kReasonHeaderTooLong);
        HttpFailure failure = mapTransferError(result, osErrno);
        if (failure.tls) {
            sslHandshakeRespMsg_ = utf8ToUtf16(tlsText);
            const std::weak_ptr<const char> alive = life_;
            const std::uint64_t before = serial_;
            onSslHandshakeDone(failure.errorCode);
            if (alive.expired() || before != serial_) return;
        }
        return fail(failure.errorCode, std::move(failure.reason));
    }
    if (tooMany) return fail(kHttpErrorTooManyRedirects, u"Too many redirections");
    if (badRedirect) return fail(kHttpErrorBadRedirect, u"Redirection to an unsupported address");
    finish(kHttpErrorNone, /*fromDrive=*/true);
}

std::uint64_t HttpTransfer::stallCheckAt() const noexcept {
    if (!hop_) return 0;
    const std::uint64_t windowEnd = hop_->windowStart + static_cast<std::uint64_t>(std::max(limits_.stallWindowMs, 1));
    if (limits_.totalTimeMs == 0) return windowEnd;
    return std::min(windowEnd, requestStartedAt_ + limits_.totalTimeMs);
}

void HttpTransfer::checkStall(std::uint64_t now) {
    if (!hop_) return;
    if (limits_.totalTimeMs != 0 && now >= requestStartedAt_ + limits_.totalTimeMs) {
        ++serial_;  // whatever the hop recorded is dropped with it
        endHop();
        return fail(kHttpErrorTimedOut, kReasonTotalTime);
    }
    if (now < hop_->windowStart + static_cast<std::uint64_t>(std::max(limits_.stallWindowMs, 1))) return;
    curl_off_t sent = 0;
    curl_easy_getinfo(hop_->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    const std::uint64_t moved = hop_->receivedBytes + static_cast<std::uint64_t>(std::max<curl_off_t>(sent, 0));
    // Until the connection stands (TCP and TLS handshakes done) the connect time-out is the only limit: a slow
    // handshake moves no bytes we count and is no stall. The window opens once the transfer can begin.
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(hop_->easy, CURLINFO_PRETRANSFER_TIME_T, &connectedAfter);
    if (connectedAfter <= 0 && moved == 0) {
        hop_->windowStart = now;
        return;
    }
    const std::uint64_t elapsed = now - hop_->windowStart;
    const std::uint64_t wanted = std::max<std::uint64_t>(1, limits_.stallBytesPerSecond * elapsed / 1000);
    if (moved - hop_->windowBytes < wanted) {
        ++serial_;  // whatever the hop recorded is dropped with it
        endHop();
        return fail(kHttpErrorTimedOut, kReasonStalled);
    }
    hop_->windowStart = now;
    hop_->windowBytes = moved;
}

std::size_t HttpTransferCallbacks::onHeader(char* data, std::size_t size, std::size_t count, void* hopData) {
    using Recorded = HttpTransfer::Recorded;
    auto* hop = static_cast<HttpTransfer::Hop*>(hopData);
    HttpTransfer* transfer = hop->key.transfer;
    const std::size_t bytes = size * count;
    hop->receivedBytes += bytes;
    hop->responseBytes += bytes;
    if (hop->responseBytes > transfer->limits_.maxResponseBytes) {
        hop->tooLarge = true;
        return 0;  // ends the transfer
    }
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (hop->https && !hop->handshakeReported) {
        hop->handshakeReported = true;
        transfer->record(Recorded::Handshake, {});
    }
    if (isStatusLine(line)) {
        hop->status = statusOf(line);
        hop->locationHeader.clear();
        hop->announcedLength = -1;
        transfer->record(Recorded::Header, std::string(line));
        return bytes;
    }
    if (!line.empty()) {
        std::string_view value;
        if (headerValue(line, "location", value)) {
            hop->locationHeader = value;
        } else if (headerValue(line, "content-length", value)) {
            std::int64_t length = -1;
            if (std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc()) {
                hop->announcedLength = length;
            }
        }
        transfer->record(Recorded::Header, std::string(line));
        return bytes;
    }
    // The empty line ends a response's header. An interim 1xx response is followed by the real one, whose bytes
    // count afresh.
    if (hop->status >= 100 && hop->status < 200) {
        hop->responseBytes = 0;
        return bytes;
    }
    hop->headerComplete = true;
    if (isRedirectStatus(hop->status) && !hop->locationHeader.empty()) {
        hop->next = resolveWebUrl(transfer->hopUrl_, hop->locationHeader);
        if (hop->next.empty()) {
            hop->badRedirect = true;
        } else if (transfer->redirects_ >= HttpTransfer::kMaxRedirects) {
            hop->tooManyRedirects = true;
        } else {
            hop->redirecting = true;
        }
    }
    // A body announced larger than the cap is refused before any of it arrives.
    if (hop->announcedLength > 0 &&
        static_cast<std::uint64_t>(hop->announcedLength) > transfer->limits_.maxResponseBytes - hop->responseBytes) {
        hop->tooLarge = true;
        return 0;
    }
    transfer->record(Recorded::HeaderEnd, {});
    return bytes;
}

std::size_t HttpTransferCallbacks::onBody(char* data, std::size_t size, std::size_t count, void* hopData) {
    auto* hop = static_cast<HttpTransfer::Hop*>(hopData);
    const std::size_t bytes = size * count;
    HttpTransfer* transfer = hop->key.transfer;
    hop->receivedBytes += bytes;
    hop->responseBytes += bytes;
    if (hop->responseBytes > transfer->limits_.maxResponseBytes) {
        hop->tooLarge = true;
        return 0;  // ends the transfer; nothing of this block is written
    }
    ByteStream* stream = transfer->rcvdStream_;
    if (hop->redirecting || hop->tooManyRedirects || hop->badRedirect || !stream) return bytes;
    return stream->write(data, bytes) ? bytes : 0;
}

int HttpTransferCallbacks::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* hopData) {
    if (type != CURLINFO_HEADER_OUT) return 0;
    auto* hop = static_cast<HttpTransfer::Hop*>(hopData);
    std::string_view block(data, size);
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) hop->key.transfer->record(HttpTransfer::Recorded::Command, maskedCommandLine(line));
    }
    return 0;
}
