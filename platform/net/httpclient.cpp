// httpclient.cpp - HttpClient, the asynchronous HTTP(S) client through which every web transfer goes.
//
// Each hop is one libcurl easy transfer with redirects, cookies and authentication of libcurl's own switched
// off; the client decides them. libcurl's callbacks run inside the loop's libcurl call and only record lines;
// the loop hands them to deliverPending once libcurl has returned, and then reports finished hops.
#include "platform/net/httpclient.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/net/bytestream.h"
#include "platform/net/httperrors.h"
#include "platform/net/netloop_p.h"
#include "platform/net/sslcontext.h"

#include <QMetaMethod>
#include <QPointer>

#include <curl/curl.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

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

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

/// The value of header line when its name is name (lower case); nullopt-like empty view and false otherwise.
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

SslContext& defaultSslContext() {
    static SslContext context;
    return context;
}

CURLcode onSslContext(CURL*, void* sslCtx, void* context) {
    return static_cast<const SslContext*>(context)->prepare(sslCtx) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

}  // namespace

/// libcurl's callbacks of a hop, with the exact types libcurl calls them with.
struct HttpClientCallbacks {
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* hopData);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* hopData);
    static int onDebug(CURL* easy, curl_infotype type, char* data, std::size_t size, void* hopData);
};

/// One request hop: a libcurl transfer and what its callbacks found out.
struct HttpClient::Hop {
    HttpHopKey key;
    CURL* easy = nullptr;         ///< the client's transfer handle, borrowed
    curl_slist* headers = nullptr;
    bool https = false;
    bool handshakeReported = false;
    int status = 0;               ///< of the latest status line
    std::string locationHeader;   ///< Location of the latest response, as received
    bool redirecting = false;     ///< the final response is a redirect the client follows: its body is dropped
    bool tooManyRedirects = false;
    bool badRedirect = false;
    std::string next;             ///< the address of the next hop
    char errorText[CURL_ERROR_SIZE] = {};

    ~Hop() { curl_slist_free_all(headers); }
};

HttpClient::HttpClient(QObject* parent) : QObject(parent), loop_(NetLoop::forThisThread()) {}

HttpClient::~HttpClient() {
    endHop();
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

void HttpClient::setSendStream(std::unique_ptr<MemoryStream> stream) { sendStream_ = std::move(stream); }

void HttpClient::getASync() { startRequest(kHttpGet); }

void HttpClient::postASync() { startRequest(kHttpPost); }

void HttpClient::startRequest(HttpRequestType type) {
    if (state_ != kHttpReady) throw Exception(u"HttpClient: the client is busy with another request");
    const std::string address = resolveWebUrl({}, utf16ToUtf8(url_));
    if (address.empty()) {
        reasonPhrase_ = u"Not an http or https address";
        throw Exception(u"HttpClient: not an http or https address: " + url_);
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
    origin_ = originOf(address);
    hopUrl_ = address;
    body_.clear();
    if (type == kHttpPost && sendStream_) body_.assign(sendStream_->bytes().begin(), sendStream_->bytes().end());
    state_ = kHttpBusy;
    // The first hop starts from the loop, so its requestHeaderBegin event does not run inside this call.
    const std::uint64_t serial = ++serial_;
    loop_.post(this, [this, serial] {
        if (serial == serial_) startHop();
    });
}

void HttpClient::startHop() {
    const QPointer<HttpClient> self(this);
    const std::uint64_t before = serial_;
    emit requestHeaderBegin();
    if (!self || before != serial_) return;

    statusCode_ = 0;
    reasonPhrase_.clear();
    contentType_.clear();
    contentLength_ = -1;
    lastResponse_.clear();

    auto hop = std::make_unique<Hop>();
    hop->key = {this, ++serial_};
    // One transfer handle serves every request of the client: reset, it keeps its buffers, so a request costs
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
    if (!cookie_.empty()) header("Cookie: " + headerText(cookie_));
    if (!connection_.empty()) header("Connection: " + headerText(connection_));
    // Through a proxy libcurl would add Proxy-Connection of its own.
    if (!proxy_.empty()) header("Proxy-Connection:");
    if (method_ == kHttpPost) {
        header(contentTypePost_.empty() ? std::string("Content-Type:") : "Content-Type: " + headerText(contentTypePost_));
    }

    curl_easy_setopt(easy, CURLOPT_URL, hopUrl_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, http10_ ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &hop->key);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, hop->errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpClientCallbacks::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, hop.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClientCallbacks::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, hop.get());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, hop->headers);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, sslContext_ ? sslContext_ : &defaultSslContext());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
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
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&HttpClient::command))) {
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &HttpClientCallbacks::onDebug);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, hop.get());
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    }
    if (!loop_.add(easy)) return fail(kHttpErrorOther, u"The transfer could not be started");
    hop_ = std::move(hop);
}

void HttpClient::endHop() {
    if (!hop_) return;
    loop_.remove(hop_->easy);
    hop_.reset();
}

void HttpClient::fail(std::uint16_t errorCode, std::u16string reason) {
    if (statusCode_ == 0) statusCode_ = 404;
    reasonPhrase_ = std::move(reason);
    finish(errorCode, /*fromLoop=*/true);
}

void HttpClient::finish(std::uint16_t errorCode, bool fromLoop) {
    recorded_.clear();
    const HttpRequestType type = requestType_;
    if (fromLoop) {
        // Already on the loop, after libcurl returned and with no caller's call running: delivered at once,
        // which saves the thread's event loop a round per request.
        state_ = kHttpReady;
        emit requestDone(type, errorCode);
        return;
    }
    donePending_ = true;
    loop_.post(this, [this, type, errorCode] {
        donePending_ = false;
        state_ = kHttpReady;
        emit requestDone(type, errorCode);
    });
}

void HttpClient::abort() {
    if (state_ == kHttpReady || donePending_) return;
    ++serial_;  // a first hop still waiting to start, or events still recorded, are dropped
    endHop();
    reasonPhrase_ = kReasonAborted;
    finish(kHttpErrorAborted, /*fromLoop=*/false);
}

void HttpClient::record(Recorded::Kind kind, std::string line) {
    if (recorded_.empty()) loop_.markPending(this);
    recorded_.push_back({kind, std::move(line)});
}

void HttpClient::deliverPending() {
    const QPointer<HttpClient> self(this);
    const std::uint64_t serial = serial_;
    // Taken one at a time from the front, so a handler that pumps the loop again keeps the order.
    while (!recorded_.empty()) {
        Recorded event = std::move(recorded_.front());
        recorded_.pop_front();
        switch (event.kind) {
        case Recorded::Handshake:
            emit sslHandshakeDone(kHttpErrorNone);
            break;
        case Recorded::Command:
            emit command(utf8ToUtf16(event.line));
            break;
        case Recorded::Header: {
            applyHeaderLine(event.line);
            emit headerData();
            std::string_view value;
            if (self && serial == serial_ && headerValue(event.line, "set-cookie", value)) {
                emit cookieReceived(utf8ToUtf16(value));
            }
            break;
        }
        case Recorded::HeaderEnd:
            emit headerEnd();
            break;
        }
        if (!self || serial != serial_) return;
    }
}

void HttpClient::applyHeaderLine(const std::string& line) {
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

void HttpClient::hopEnded(std::uint64_t serial, int result) {
    if (!hop_ || serial != hop_->key.serial) return;
    long osErrno = 0;
    curl_easy_getinfo(hop_->easy, CURLINFO_OS_ERRNO, &osErrno);
    const bool redirect = result == CURLE_OK && hop_->redirecting;
    const bool tooMany = hop_->tooManyRedirects;
    const bool badRedirect = hop_->badRedirect;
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
        const QPointer<HttpClient> self(this);
        const std::uint64_t before = serial_;
        emit locationChange();
        if (!self || before != serial_) return;
        startHop();
        return;
    }
    if (result != CURLE_OK) {
        HttpFailure failure = mapTransferError(result, osErrno);
        if (failure.tls) {
            sslHandshakeRespMsg_ = utf8ToUtf16(tlsText);
            const QPointer<HttpClient> self(this);
            const std::uint64_t before = serial_;
            emit sslHandshakeDone(failure.errorCode);
            if (!self || before != serial_) return;
        }
        return fail(failure.errorCode, std::move(failure.reason));
    }
    if (tooMany) return fail(kHttpErrorTooManyRedirects, u"Too many redirections");
    if (badRedirect) return fail(kHttpErrorBadRedirect, u"Redirection to an unsupported address");
    finish(kHttpErrorNone, /*fromLoop=*/true);
}

std::size_t HttpClientCallbacks::onHeader(char* data, std::size_t size, std::size_t count, void* hopData) {
    using Recorded = HttpClient::Recorded;
    auto* hop = static_cast<HttpClient::Hop*>(hopData);
    HttpClient* client = hop->key.client;
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (hop->https && !hop->handshakeReported) {
        hop->handshakeReported = true;
        client->record(Recorded::Handshake, {});
    }
    if (isStatusLine(line)) {
        hop->status = statusOf(line);
        hop->locationHeader.clear();
        client->record(Recorded::Header, std::string(line));
        return bytes;
    }
    if (!line.empty()) {
        std::string_view value;
        if (headerValue(line, "location", value)) hop->locationHeader = value;
        client->record(Recorded::Header, std::string(line));
        return bytes;
    }
    // The empty line ends a response's header. An interim 1xx response is followed by the real one.
    if (hop->status >= 100 && hop->status < 200) return bytes;
    if (isRedirectStatus(hop->status) && !hop->locationHeader.empty()) {
        hop->next = resolveWebUrl(client->hopUrl_, hop->locationHeader);
        if (hop->next.empty()) {
            hop->badRedirect = true;
        } else if (client->redirects_ >= HttpClient::kMaxRedirects) {
            hop->tooManyRedirects = true;
        } else {
            hop->redirecting = true;
        }
    }
    client->record(Recorded::HeaderEnd, {});
    return bytes;
}

std::size_t HttpClientCallbacks::onBody(char* data, std::size_t size, std::size_t count, void* hopData) {
    auto* hop = static_cast<HttpClient::Hop*>(hopData);
    const std::size_t bytes = size * count;
    ByteStream* stream = hop->key.client->rcvdStream_;
    if (hop->redirecting || hop->tooManyRedirects || hop->badRedirect || !stream) return bytes;
    return stream->write(data, bytes) ? bytes : 0;
}

int HttpClientCallbacks::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* hopData) {
    if (type != CURLINFO_HEADER_OUT) return 0;
    auto* hop = static_cast<HttpClient::Hop*>(hopData);
    std::string_view block(data, size);
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) hop->key.client->record(HttpClient::Recorded::Command, std::string(line));
    }
    return 0;
}

void pumpHttpClients(int maxWaitMs) { NetLoop::forThisThread().pump(maxWaitMs); }
