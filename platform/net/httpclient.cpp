// httpclient.cpp - HttpClient, the Qt face of the core's HTTP transfer: each event of the transfer becomes a signal.
#include "platform/net/httpclient.h"

#include "core/char16.h"
#include "platform/net/netloop_p.h"

#include <QMetaMethod>

// Binds the transfer for good to the multi of the constructing thread, making that thread's
// NetLoop if need be; moving the QObject to another thread later would not move the transfer.
HttpClient::HttpClient(QObject* parent) : QObject(parent), HttpTransfer(NetLoop::forThisThread().multi()) {}

HttpClient::~HttpClient() = default;

void HttpClient::onRequestHeaderBegin() { emit requestHeaderBegin(); }

// Asked of the live connections, so libcurl's costly header reporting is wanted only while
// something is connected to command.
bool HttpClient::wantsCommands() const { return isSignalConnected(QMetaMethod::fromSignal(&HttpClient::command)); }

void HttpClient::onCommand(std::string_view line) { emit command(utf8ToUtf16(line)); }

void HttpClient::onHeaderData() { emit headerData(); }

void HttpClient::onCookie(std::string_view value) { emit cookieReceived(utf8ToUtf16(value)); }

void HttpClient::onHeaderEnd() { emit headerEnd(); }

void HttpClient::onLocationChange() { emit locationChange(); }

void HttpClient::onSslHandshakeDone(std::uint16_t errorCode) { emit sslHandshakeDone(errorCode); }

void HttpClient::onRequestDone(HttpRequestType type, std::uint16_t errorCode) { emit requestDone(type, errorCode); }

// May return well before maxWaitMs: on a Qt-driven thread one processEvents round ends after the
// first events, so a caller waiting for a result must loop on its own condition.
void pumpHttpClients(int maxWaitMs) { NetLoop::forThisThread().pump(maxWaitMs); }
