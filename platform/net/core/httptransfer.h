// httptransfer.h - HttpTransfer, one HTTP(S) request on libcurl with the rules every web transfer of the program
// keeps, without Qt and without an event loop of its own: the editor's client (platform/net/httpclient.h) stands
// on it, and the engine, which has no Qt, can too.
//
// The caller sets the request properties, starts a GET or POST and receives the events through the virtual
// members; the transfer runs in the HttpMulti it was made with and every event arrives from a drive step of that
// multi, never from inside a call of the caller. What goes on the wire is exactly what the properties say: the
// request line in HTTP/1.0 or 1.1, Host, and only the headers the caller asked for (an empty agent sends no
// User-Agent, an empty language no Accept-Language; there is no Accept or Expect). The rules:
// - Redirects are followed by the transfer itself, one request per hop, with the events of each hop; at most
//   kMaxRedirects.
// - Credentials go only to the origin of the first request; the Cookie property only to the origin it was set
//   for (see setCookie), never on to a redirect's other host.
// - TLS always verifies the peer and its host name (TLS 1.2 or later); a refused certificate fails the transfer
//   as a failed handshake.
// - Limits (HttpLimits): a connect time-out, a stall rule, an optional total time and a maximum response size end
//   a transfer that would otherwise hang or grow without end.
// - The values of Authorization, Proxy-Authorization and Cookie lines are masked in the command events, so logs
//   never show them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ByteStream;
class HttpMulti;
class MemoryStream;
class SslContext;

/// The request type a request-done event reports.
enum HttpRequestType : int { kHttpGet = 0, kHttpPost = 1, kHttpHead = 2 };

/// state(): ready when no transfer runs and no request-done event is still to come.
enum HttpClientState : int { kHttpReady = 0, kHttpBusy = 1 };

/// The time-outs and caps of a transfer. The defaults are safe for every caller; tests shorten them.
struct HttpLimits {
    /// Longest wait for a connection, name look-up and TLS handshake included, in milliseconds.
    int connectTimeoutMs = 30000;
    /// The stall rule: a hop fails when, over a window of stallWindowMs, fewer than stallBytesPerSecond bytes a
    /// second moved on average (received or sent); a window without a single byte always fails it. The first
    /// window opens when the connection stands: the handshakes are the connect time-out's.
    int stallWindowMs = 60000;
    std::uint32_t stallBytesPerSecond = 1;
    /// Most bytes of one response, header and body together (an announced larger Content-Length fails at once).
    std::uint64_t maxResponseBytes = std::uint64_t{256} * 1024 * 1024;
    /// Longest time the whole request may take, from its start over every hop to the last body byte, in
    /// milliseconds; 0: no limit. A server that keeps a transfer alive just above the stall rule meets it; the
    /// request then fails as timed out (kReasonTotalTime).
    std::uint64_t totalTimeMs = 0;
};

/// The millisecond clock of the transfers' own time rules (the stall windows and the total time); null gives
/// getTickCount64 again. Process-wide; tests move time on with it instead of waiting. libcurl's connect time-out
/// keeps the real clock.
using HttpClock = std::uint64_t (*)() noexcept;
void setHttpClock(HttpClock clock) noexcept;
/// Now by that clock.
std::uint64_t httpClockNow() noexcept;

class HttpTransfer {
public:
    /// Most redirects followed for one request; the next one fails it with kHttpErrorTooManyRedirects.
    static constexpr int kMaxRedirects = 10;

    /// A transfer of multi (borrowed; it must outlive the transfer), on multi's thread.
    explicit HttpTransfer(HttpMulti& multi);
    /// A running transfer is dropped without a request-done event.
    virtual ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Request properties: read when a request starts, and again at each redirect hop (so a handler of
    // onLocationChange or onRequestHeaderBegin can change the cookie of the next hop).
    const std::u16string& url() const noexcept { return url_; }
    void setUrl(std::u16string value);
    /// The address of the hop being reported (absolute, as sent): in onCommand, onHeaderData, onCookie,
    /// onHeaderEnd and onSslHandshakeDone the hop whose request or response it is, so after a redirect a
    /// Set-Cookie belongs to hopUrl(), not to url(); from onLocationChange and onRequestHeaderBegin on the next
    /// hop, about to be sent; in onRequestDone and after it the last hop. url() until a request starts.
    std::u16string hopUrl() const;
    /// User-Agent; empty sends none.
    void setAgent(std::u16string value) { agent_ = std::move(value); }
    const std::u16string& agent() const noexcept { return agent_; }
    /// Accept-Language; empty sends none.
    void setAcceptLanguage(std::u16string value) { acceptLanguage_ = std::move(value); }
    /// Connection header; empty sends none (the callers always set "close").
    void setConnection(std::u16string value) { connection_ = std::move(value); }
    /// "1.0" gives HTTP/1.0 requests; anything else HTTP/1.1.
    void setRequestVer(std::u16string_view version) { http10_ = version == u"1.0"; }
    bool isHttp10() const noexcept { return http10_; }
    /// Credentials for server authentication (Basic), sent only to the first request's origin. An empty user
    /// name sends none.
    void setUsername(std::u16string value) { username_ = std::move(value); }
    const std::u16string& username() const noexcept { return username_; }
    void setPassword(std::u16string value) { password_ = std::move(value); }
    /// The Cookie header text; empty sends none. It goes only to one origin: set before a request starts, the
    /// origin of url(); set while a request runs (in an event handler), the origin of the hop being reported or,
    /// from onLocationChange and onRequestHeaderBegin on, of the next hop. A hop to any other origin sends none.
    void setCookie(std::u16string value);
    const std::u16string& cookie() const noexcept { return cookie_; }
    /// Referer; empty sends none.
    void setReference(std::u16string value) { reference_ = std::move(value); }
    /// Proxy host; empty: a direct connection (the environment's proxy variables are never used here).
    void setProxy(std::u16string value) { proxy_ = std::move(value); }
    const std::u16string& proxy() const noexcept { return proxy_; }
    void setProxyPort(std::u16string value) { proxyPort_ = std::move(value); }
    const std::u16string& proxyPort() const noexcept { return proxyPort_; }
    void setProxyUsername(std::u16string value) { proxyUsername_ = std::move(value); }
    const std::u16string& proxyUsername() const noexcept { return proxyUsername_; }
    void setProxyPassword(std::u16string value) { proxyPassword_ = std::move(value); }
    const std::u16string& proxyPassword() const noexcept { return proxyPassword_; }
    /// Content-Type of a POST; empty sends none.
    void setContentTypePost(std::u16string value) { contentTypePost_ = std::move(value); }
    const std::u16string& contentTypePost() const noexcept { return contentTypePost_; }
    /// The shared TLS settings (borrowed); null uses the system's authorities alone.
    void setSslContext(SslContext* context) noexcept { sslContext_ = context; }
    SslContext* sslContext() const noexcept { return sslContext_; }
    /// Where the final response's body goes (borrowed; null drops it). Bodies of followed redirects are
    /// never written.
    void setRcvdStream(ByteStream* stream) noexcept { rcvdStream_ = stream; }
    ByteStream* rcvdStream() const noexcept { return rcvdStream_; }
    /// The body of a POST, owned by the transfer; null sends an empty body.
    void setSendStream(std::unique_ptr<MemoryStream> stream);
    MemoryStream* sendStream() const noexcept { return sendStream_.get(); }
    /// A number or pointer of the caller's, read back in its handlers.
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }
    std::intptr_t tag() const noexcept { return tag_; }
    /// The time-outs and caps of the next hops.
    void setLimits(const HttpLimits& limits) noexcept { limits_ = limits; }
    /// A flag of another thread's (borrowed; null: none): while it is set, libcurl's progress check ends the
    /// running hop, which then fails. libcurl makes that check while data moves and at least once a second
    /// otherwise; a caller that needs the end sooner wakes the multi (HttpMulti::wakeup) and calls abort().
    void setCancelFlag(const std::atomic<bool>* flag) noexcept { cancelFlag_ = flag; }
    const HttpLimits& limits() const noexcept { return limits_; }

    // Response properties of the response being reported (the final one once the request is done).
    /// Status code of the status line; kHttpStatusNone before one arrived, and after a failure before any.
    int statusCode() const noexcept { return statusCode_; }
    /// Reason phrase of the status line, or the failure's reason (httperrors.h).
    const std::u16string& reasonPhrase() const noexcept { return reasonPhrase_; }
    const std::u16string& contentType() const noexcept { return contentType_; }
    /// Announced Content-Length; -1 when none.
    std::int64_t contentLength() const noexcept { return contentLength_; }
    /// The latest Location received, made absolute against the address of its hop.
    const std::u16string& location() const noexcept { return location_; }
    /// The header line being reported (without its line end).
    const std::u16string& lastResponse() const noexcept { return lastResponse_; }
    /// The TLS library's message on a failed handshake; empty otherwise.
    const std::u16string& sslHandshakeRespMsg() const noexcept { return sslHandshakeRespMsg_; }
    HttpClientState state() const noexcept { return state_; }

    /// Starts a GET of url() and returns at once; the events follow from the multi's drive steps. Raises
    /// Exception when the transfer is busy or url() is not an http or https address (reasonPhrase then says why).
    void getASync();
    /// Starts a POST with the send stream's bytes; as getASync otherwise.
    void postASync();
    /// Starts a HEAD of url(); as getASync otherwise. Redirects are followed with HEAD requests.
    void headASync();
    /// Ends the running transfer; a request-done event with kHttpErrorAborted follows later from the multi,
    /// never inside this call. Nothing when the transfer is ready or its request-done event is already due.
    void abort();

protected:
    // The events, each called from a drive step of the multi. A handler may change the request properties,
    // abort, start the next request or destroy the transfer.
    /// A request header is about to be built: the first request's and each hop's.
    virtual void onRequestHeaderBegin() {}
    /// True when onCommand is wanted (libcurl then reports the request header as sent, at some cost).
    virtual bool wantsCommands() const { return false; }
    /// One line of a request header as sent (UTF-8), with credentials and cookies masked.
    virtual void onCommand(std::string_view line) { (void)line; }
    /// One header line of a response, status line first (lastResponse, statusCode, reasonPhrase, contentType,
    /// contentLength, location are current).
    virtual void onHeaderData() {}
    /// The value of one Set-Cookie line (UTF-8), after its onHeaderData; the hop that set it is hopUrl().
    virtual void onCookie(std::string_view value) { (void)value; }
    /// The end of a response's header lines.
    virtual void onHeaderEnd() {}
    /// A redirect is followed: location() is the next hop's address.
    virtual void onLocationChange() {}
    /// The TLS handshake of an https hop is over; errorCode 0 when it worked.
    virtual void onSslHandshakeDone(std::uint16_t errorCode) { (void)errorCode; }
    /// The request is over; errorCode is an HttpErrorCode (0: a response arrived, whatever its status).
    virtual void onRequestDone(HttpRequestType type, std::uint16_t errorCode) {
        (void)type;
        (void)errorCode;
    }

private:
    friend class HttpMulti;
    friend struct HttpTransferCallbacks;
    struct Hop;
    struct Recorded {
        enum Kind : std::uint8_t { Handshake, Command, Header, HeaderEnd } kind;
        std::string line;
    };

    void startRequest(HttpRequestType type);
    void startHop();
    void endHop();
    /// Ends the request: the request-done event runs now when fromDrive (a drive step called us, no caller's
    /// call is running), else it is posted to the multi (abort).
    void finish(std::uint16_t errorCode, bool fromDrive);
    /// finish from a drive step with a failure and its reason.
    void fail(std::uint16_t errorCode, std::u16string reason);
    void record(Recorded::Kind kind, std::string line);
    void applyHeaderLine(const std::string& line);
    /// Called by the multi after libcurl returned: delivers the recorded events in order.
    void deliverPending();
    /// deliverPending's loop, for the request hop serial while the transfer (alive) exists.
    void deliverRecorded(const std::weak_ptr<const char>& alive, std::uint64_t serial);
    /// Called by the multi when the transfer of hop serial ended with libcurl's result.
    void hopEnded(std::uint64_t serial, int result);
    /// When the multi next checks the current hop's time rules (httpClockNow time): the end of its stall window
    /// or of the request's total time, whichever comes first; 0 without a hop.
    std::uint64_t stallCheckAt() const noexcept;
    /// Called by the multi at or after stallCheckAt (and whenever else it likes): fails the request when its
    /// total time has passed, or the hop when too few bytes moved in a window that has ended, else opens the
    /// next window once the current one has ended.
    void checkStall(std::uint64_t now);

    std::u16string url_, agent_, acceptLanguage_, connection_, username_, password_, cookie_, reference_;
    std::u16string proxy_, proxyPort_, proxyUsername_, proxyPassword_, contentTypePost_;
    bool http10_ = false;
    SslContext* sslContext_ = nullptr;
    ByteStream* rcvdStream_ = nullptr;
    std::unique_ptr<MemoryStream> sendStream_;
    std::intptr_t tag_ = 0;
    HttpLimits limits_;
    const std::atomic<bool>* cancelFlag_ = nullptr;

    int statusCode_ = 0;
    std::u16string reasonPhrase_, contentType_, location_, lastResponse_, sslHandshakeRespMsg_;
    std::int64_t contentLength_ = -1;
    HttpClientState state_ = kHttpReady;

    HttpMulti& multi_;
    /// Expires with the transfer, so work queued for it is dropped once it is gone.
    std::shared_ptr<const char> life_;
    void* easy_ = nullptr;            ///< the libcurl transfer handle (CURL*), owned; made by the first hop
    std::unique_ptr<Hop> hop_;
    std::uint64_t serial_ = 0;        ///< changes with each hop and abort, so stale work is recognised
    bool donePending_ = false;
    HttpRequestType requestType_ = kHttpGet;
    HttpRequestType method_ = kHttpGet;  ///< of the current hop: a POST becomes a GET after 301, 302, 303
    int redirects_ = 0;
    std::uint64_t requestStartedAt_ = 0;  ///< httpClockNow time at which the request started
    std::string origin_;              ///< scheme://host:port of the first request
    std::string cookieOrigin_;        ///< the origin the Cookie property is for
    std::string hopUrl_;              ///< UTF-8 address of the current hop; empty until a request starts
    std::vector<char> body_;
    std::deque<Recorded> recorded_;
};
