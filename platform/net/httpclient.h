// httpclient.h - HttpClient, the asynchronous HTTP(S) client through which every web transfer of the editor and
// the batch engine goes.
//
// It is the Qt face of the core's HttpTransfer (platform/net/core/httptransfer.h), which holds the request and
// response properties and every rule of the transfer: the wire format, redirects hop by hop, credentials and the
// cookie only for their origin, TLS always verified, the connect time-out, the stall rule and the size cap. The
// client adds the thread it belongs to and Qt signals for the events. The transfer runs on the thread that made
// the client (see netloop_p.h: a thread with a Qt event loop needs nothing more, a thread without one calls
// pumpHttpClients in its waits), and every signal is emitted on that thread, never from inside a call of the
// caller (getASync, abort).
#pragma once

#include "platform/net/core/httptransfer.h"

#include <QObject>

#include <cstdint>
#include <string>

class HttpClient : public QObject, public HttpTransfer {
    Q_OBJECT

public:
    /// A client of the calling thread. Raises Exception when libcurl cannot be set up.
    explicit HttpClient(QObject* parent = nullptr);
    /// A running transfer is dropped without a request-done event.
    ~HttpClient() override;

signals:
    /// One header line of a response, status line first (lastResponse, statusCode, reasonPhrase, contentType,
    /// contentLength, location are current).
    void headerData();
    /// The end of a response's header lines.
    void headerEnd();
    /// One line of a request header as sent, with credentials and cookies masked.
    void command(const std::u16string& line);
    /// The value of one Set-Cookie line, after its headerData event. It was set by the hop hopUrl() names, which
    /// after a redirect is not url(): a cookie store files it under hopUrl().
    void cookieReceived(const std::u16string& value);
    /// A redirect is followed: location() is the next hop's address.
    void locationChange();
    /// A request header is about to be built: the first request's and each hop's.
    void requestHeaderBegin();
    /// The request is over; errorCode is an HttpErrorCode (0: a response arrived, whatever its status). It
    /// always comes from the thread's loop, never from inside a call of the caller (getASync, abort).
    void requestDone(int requestType, std::uint16_t errorCode);
    /// The TLS handshake of an https hop is over; errorCode 0 when it worked.
    void sslHandshakeDone(std::uint16_t errorCode);

private:
    void onRequestHeaderBegin() override;
    bool wantsCommands() const override;
    void onCommand(std::string_view line) override;
    void onHeaderData() override;
    void onCookie(std::string_view value) override;
    void onHeaderEnd() override;
    void onLocationChange() override;
    void onSslHandshakeDone(std::uint16_t errorCode) override;
    void onRequestDone(HttpRequestType type, std::uint16_t errorCode) override;
};

/// Drives the calling thread's HTTP clients for up to maxWaitMs and delivers their due events. A thread without
/// a Qt event loop calls it in its waits; on a thread with one it runs that loop for the time.
void pumpHttpClients(int maxWaitMs);
