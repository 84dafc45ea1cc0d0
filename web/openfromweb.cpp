// openfromweb.cpp - fetching a document's web request over HTTP(S) into a local file for the editor, with a progress
// window that logs the exchange, and the fetch's client with its event handlers.
//
// A fetch: openFromWeb sets up a client of the main thread (an OpenFromWebClient, owned by the request), links a
// progress window to the request and starts the transfer. The client's events reach its handlers from the main
// loop; they log the exchange, record what the response reported in the request, and the request-done handler
// shows a failure, runs finishRequest (which hands a fetch without a modal wait to the registered completion) and
// ends the progress window. A modal fetch runs a local event loop until then.
#include "web/openfromweb.h"

#include "core/char16.h"
#include "core/exception.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoextraclass.h"
#include "editor/controlhelpers.h"
#include "engine/include/zolengine_ids.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/httpclient.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/windowcontrol.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "web/httpclientsetup.h"
#include "web/tupdatecheckform.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>

#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t kFailedCaption[] = u"Zolvane: Open From The Web Failed";
constexpr char16_t kNoReason[] = u"[no reason given]";

std::optional<HttpLimits>& testLimits() {
    static std::optional<HttpLimits> limits;
    return limits;
}

OpenFromWebDone& completion() {
    static OpenFromWebDone done = nullptr;
    return done;
}

/// The requests of the fetches startWebFetch runs, owned until they end. Main thread only.
std::vector<std::unique_ptr<fileinfoextraclass>>& fetchesInFlight() {
    static std::vector<std::unique_ptr<fileinfoextraclass>> fetches;
    return fetches;
}

/// Takes request out of the fetches in flight: its owner, or null when it is not one of them.
std::unique_ptr<fileinfoextraclass> takeFetch(fileinfoextraclass* request) {
    auto& fetches = fetchesInFlight();
    for (auto it = fetches.begin(); it != fetches.end(); ++it) {
        if (it->get() != request) continue;
        std::unique_ptr<fileinfoextraclass> owned = std::move(*it);
        fetches.erase(it);
        return owned;
    }
    return nullptr;
}

std::u16string reasonOf(const HttpClient& client) {
    return client.reasonPhrase().empty() ? std::u16string(kNoReason) : client.reasonPhrase();
}

void logLine(fileinfoextraclass& request, std::u16string_view text) {
    if (request.progressWindow) request.progressWindow->addLine(std::u16string(text).c_str());
}

void showStatus(std::u16string_view text, std::uint32_t options) {
    if (MainWindowServices* window = mainWindowServices())
        window->showStatusMessage(std::u16string(text).c_str(), options);
}

/// A dialog over the progress window, or through the main window's message routine without one.
void showRequestDialog(fileinfoextraclass& request, const char16_t* caption, const std::u16string& instruction,
                       KXTDInfo& info) {
    if (request.progressWindow) {
        showTaskDialog(request.progressWindow, u"", caption, kMbIconError, instruction.c_str(), &info);
    } else if (MainWindowServices* window = mainWindowServices()) {
        window->showMessageDialog(nullptr, u"", caption, MainWindowServices::kMessageError, instruction.c_str(),
                                  &info);
    } else {
        showTaskDialog(nullptr, u"", caption, kMbIconError, instruction.c_str(), &info);
    }
}

/// The Cookie text the engine's store has for url; empty without an engine or a cookie.
std::u16string cookiesFor(const std::u16string& url) {
    const EngineEntryPoints& engine = engineEntryPoints();
    if (!engine.ZOLGetCookies) return {};
    ZOLCookieObject* record = engine.ZOLGetCookies(url.c_str());
    if (!record) return {};
    std::u16string text = record->cookieHeader ? record->cookieHeader : u"";
    if (engine.ZOLFreeObject) engine.ZOLFreeObject(record);
    return text;
}

/// The engine's editor configuration handle, loaded on first use; -1 without an engine.
int editorConfigurationHandle() {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state) return -1;
    if (state->configurationHandle < 0 && state->engineAccepted) return state->loadDLLConfig();
    return state->configurationHandle;
}

/// The total time a fetch may take, in milliseconds: the interface setting, or its default without settings.
std::uint64_t fetchTimeLimitMs() {
    const std::int32_t seconds = prg && prg->interfaceSettings ? prg->interfaceSettings->OpenFromWebTimeLimit
                                                               : interfaceclass::kDefaultOpenFromWebTimeLimit;
    return static_cast<std::uint64_t>(seconds < 1 ? interfaceclass::kDefaultOpenFromWebTimeLimit : seconds) * 1000;
}

/// A request header line for the log: the value of a line that carries credentials is never shown.
std::u16string commandForLog(const std::u16string& line) {
    for (std::u16string_view name : {std::u16string_view(u"authorization"), std::u16string_view(u"proxy-authorization")}) {
        if (line.size() > name.size() && line[name.size()] == u':' &&
            asciiEqualNoCase(std::u16string_view(line).substr(0, name.size()), name))
            return line.substr(0, name.size() + 1) + u" ***";
    }
    return line;
}

/// The failure message of a status (-1 for a cancel, kHttpStatusNone for a transfer that failed before any status
/// line: the reason alone) and its footer for a failed handshake, 404 and 410.
std::u16string failureMessage(int status, const std::u16string& reason) {
    if (status == -1) return reason;
    std::u16string message = u"Failed: " + httpStatusText(status, reason);
    if (status != 401 && status != 403 && status != 404 && status != 410)
        message += u"; You may want to check your network connection and proxy settings.";
    return message;
}

std::u16string failureFooter(int status, const std::u16string& reason, const StrStoreW& sslMessage) {
    if (status == kHttpStatusNone && asciiEqualNoCase(reason, kReasonSslHandshake))
        return u"More info: " + std::u16string(sslMessage.view());
    if (status != 404 && status != 410) return {};
    if (status == 404)
        return u"Check the URL to make sure it is correct. An HTTP 404 response code means that the client (in this "
               u"case Zolvane) was able to make a request to the server but the server was not able to find what "
               u"was requested or was configured to not fulfill the request and could not reveal the reason why.";
    return u"An HTTP 410 response code means that the client (in this case Zolvane) was able to make a request to "
           u"the server but the requested resource was taken away and is not coming back (it's permanently gone).";
}

/// The main windows disabled for a modal wait; the progress window, a window of the main window's, stays usable
/// for Cancel.
class MainWindowsDisabled {
public:
    explicit MainWindowsDisabled(QWidget* progress) {
        enableMainWindows(false);
        if (progress) progress->setEnabled(true);
    }
    ~MainWindowsDisabled() { enableMainWindows(true); }
    MainWindowsDisabled(const MainWindowsDisabled&) = delete;
    MainWindowsDisabled& operator=(const MainWindowsDisabled&) = delete;
};

/// The client of an open-from-web fetch: it owns the local file it receives into and handles its own events for
/// its request, which owns the client (fileinfoextraclass::client). The request outlives the events the client
/// handles: it goes with its client, or in the completion of the request-done event, the client's last.
class OpenFromWebClient final : public HttpClient {
public:
    explicit OpenFromWebClient(fileinfoextraclass& request);

    FileStream file;  ///< the local file the body goes to

private:
    /// A response header line: logged as "Header> ", then recorded (fileinfoextraclass::onHeaderData).
    void handleHeaderData();
    /// A redirect: recorded (fileinfoextraclass::onRedirect), logged, and the cookies of the new address unless
    /// kNoCookies.
    void handleLocationChange();
    /// One request header line as sent: logged as "Command> " with any credential value shown as "***".
    void handleCommand(const std::u16string& line);
    /// A received cookie: logged, and stored in the engine's cookie store unless kNoCookies.
    void handleCookie(const std::u16string& cookie);
    /// The TLS handshake: sslResponseMessage and two progress lines.
    void handleSslHandshakeDone(std::uint16_t errorCode);
    /// The end of the transfer: success or the failure dialog, then finishRequest and the progress window's end.
    void handleRequestDone(std::uint16_t errorCode);

    fileinfoextraclass& request_;
};

/// The failure of a transfer that did not start: the progress window ends, the message box, kOpenFromWebFailed.
/// The request ends here too, since no request-done event will come.
void failToStart(fileinfoextraclass& request, const std::u16string& reason) {
    request.result = kOpenFromWebFailed;
    if (TUpdateCheckForm* window = request.progressWindow) {
        window->modalWait = (request.state & fileinfoextraclass::kStateModalWait) != 0;
        window->requestResult = request.result;
        window->request = nullptr;
        request.progressWindow = nullptr;
        window->endRequest();
    }
    const std::u16string text = u"Failed: " + (reason.empty() ? std::u16string(kNoReason) : reason);
    showStatus(text, MainWindowServices::kStatusError);  // in place of the "Opening ..." text
    showTaskDialog(mainWindowWidget(), text.c_str(), kFailedCaption, kMbIconError, u"Failed.", nullptr);
    request.state |= fileinfoextraclass::kStateEnded;
}

}  // namespace

void setOpenFromWebLimitsForTests(const HttpLimits* limits) {
    if (limits) {
        testLimits() = *limits;
    } else {
        testLimits().reset();
    }
}

void setOpenFromWebDone(OpenFromWebDone done) noexcept { completion() = done; }

int startWebFetch(std::unique_ptr<fileinfoextraclass> request) {
    if (!request) return kOpenFromWebFailed;
    fileinfoextraclass* fetch = request.get();
    fetchesInFlight().push_back(std::move(request));
    const int result = openFromWeb(fetch);
    // A fetch that did not start has ended already (or never began): it is not in flight.
    if (result < 0 || (fetch->state & fileinfoextraclass::kStateEnded)) takeFetch(fetch);
    return result;
}

void dropWebFetches() noexcept {
    auto fetches = std::move(fetchesInFlight());
    fetchesInFlight().clear();
    for (auto& fetch : fetches) {
        if (fetch->progressWindow) fetch->progressWindow->request = nullptr;
        fetch->progressWindow = nullptr;
        // The record a fetch of AddNewFileTab carries, and the files nobody will open now.
        if (fetch->state & fileinfoextraclass::kStateOpenWithParameters) {
            std::unique_ptr<AddNewFileTabParmClass> record(fetch->tabParameters);
            if (record && record->path) ::unlink(utf16ToUtf8(record->path).c_str());
        }
        fetch->tabParameters = nullptr;
        fetch->client.reset();
        ::unlink(utf16ToUtf8(fetch->localPath.view()).c_str());
    }
}

int openFromWeb(fileinfoextraclass* request) {
    if (!request) return kOpenFromWebFailed;
    // The running fetch keeps its result: the refusal changes nothing of the request.
    if (request->client && request->client->state() != kHttpReady) return kOpenFromWebBusy;
    if (checkHttpsSupport(*request) < 0) return request->result = kOpenFromWebNoHttps;
    QWidget* mainWindow = mainWindowWidget();
    WindowControl busy(WindowControl::kSaveScreenCursor, mainWindow);
    busy.setScreenCursor(kCursorHourGlass);

    request->result = 0;
    request->resetResponse();
    request->requestUrl.setStringWithoutFragment(request->url.c_str());
    request->state &= ~(fileinfoextraclass::kStateEnded | fileinfoextraclass::kStateCancelled |
                        fileinfoextraclass::kStateRefusedBinary);
    const std::u16string opening = u"Opening \"" + std::u16string(request->requestUrl.view()) + u"\"...";
    showStatus(opening, MainWindowServices::kStatusResult);

    auto* window = new (std::nothrow) TUpdateCheckForm(mainWindow);
    if (!window) return request->result = kOpenFromWebNoWindow;
    // A window still linked to an earlier fetch of this request lets go of it.
    if (request->progressWindow) request->progressWindow->request = nullptr;
    request->progressWindow = window;
    window->request = request;
    window->MainLabel->setText(toQString(opening));
    window->setWindowTitle(QStringLiteral("Zolvane: Open Progress - ") + toQString(request->requestUrl.view()));
    if (prg && prg->runtimeState) window->retireList = prg->runtimeState->retiredWindows.get();
    window->show();

    if (request->client) {
        request->client->setSendStream(nullptr);
        request->client->setRcvdStream(nullptr);
        request->client.reset();
    }
    auto owned = std::make_unique<OpenFromWebClient>(*request);
    OpenFromWebClient* client = owned.get();
    request->client = std::move(owned);
    client->setSslContext(getSslContext());
    client->setUrl(request->requestUrl.toU16String());
    // The stall rule ends a server that stops; a body that arrives a byte or two a second passes it and ends at
    // the total time limit instead.
    HttpLimits limits = testLimits() ? *testLimits() : client->limits();
    limits.totalTimeMs = fetchTimeLimitMs();
    client->setLimits(limits);
    setProxyFromConfig(client, editorConfigurationHandle());
    client->setAgent(request->agent ? request->agent->toU16String() : std::u16string());
    client->setAcceptLanguage(request->acceptLanguage.toU16String());
    client->setConnection(u"close");
    client->setRequestVer((request->flags & fileinfoextraclass::kHttp10) ? u"1.0" : u"1.1");
    if (!(request->flags & fileinfoextraclass::kNoCookies)) client->setCookie(cookiesFor(client->url()));
    if (request->flags & fileinfoextraclass::kSendCredentials) {
        client->setUsername(request->credentials ? request->credentials->username.toU16String() : std::u16string());
        client->setPassword(request->credentials ? request->credentials->password.toU16String() : std::u16string());
    }
    if (client->proxy().empty()) {
        logLine(*request, u"Proxy> No proxy being used");
    } else {
        logLine(*request, u"Proxy> Using proxy '" + client->proxy() + u":" + client->proxyPort() + u"'");
    }
    request->headerLines.reset();

    bool started = false;
    std::u16string startFailure;
    if (!client->file.open(utf16ToUtf8(request->localPath.view()))) {
        startFailure = u"Cannot create the file \"" + std::u16string(request->localPath.view()) + u"\": " +
                       utf8ToUtf16(std::strerror(client->file.error()));
    } else {
        client->setRcvdStream(&client->file);
        try {
            if (request->postData) {
                setHttpPostData(client, request->postData.get());
                client->postASync();
            } else {
                client->getASync();
            }
            started = true;
        } catch (const Exception&) {
            startFailure = client->reasonPhrase();
        }
    }
    if (!started) {
        // No request-done event will come: the fetch ends here, and a modal caller does not wait.
        failToStart(*request, startFailure);
        return request->result;
    }

    if (request->state & fileinfoextraclass::kStateModalWait) {
        // The caller uses the file itself: the queue, the idle handler, the main window's timer and a close must
        // not free what it holds meanwhile, so they hold back until the wait is over. The client's connect
        // time-out, stall rule, total time limit and size cap end every transfer; Cancel ends it at once.
        const NestedWaitGuard guard;
        const MainWindowsDisabled disabled(window);
        QEventLoop loop;
        QObject::connect(client, &HttpClient::requestDone, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        while (!(request->state & fileinfoextraclass::kStateEnded)) loop.exec();
    }
    return request->result;
}

void refuseBinaryMedia(fileinfoextraclass* request, HttpClient* client) {
    if (!request || !client || (request->state & fileinfoextraclass::kStateRefusedBinary)) return;
    const std::u16string& contentType = client->contentType();
    const std::u16string mediaType = contentType.substr(0, contentType.find(u';'));
    const auto isBinary = engineEntryPoints().ZOLGetInteger5EZW;
    if (!isBinary || isBinary(ZOLENGINE_IS_BINARY_TYPE, mediaType.c_str()) == 0) return;
    request->state |= fileinfoextraclass::kStateRefusedBinary;
    KXTDInfo info(request->progressWindow);
    info.setFooterInformation(u"This appears to be a media type that contains binary content. Such media types "
                              u"should not be edited or viewed in a text editor.",
                              0);
    showRequestDialog(*request, u"Zolvane: Open From The Web",
                      u"Sorry, can't open \"" + mediaType + u"\" documents in the editor.", info);
}

int finishRequest(fileinfoextraclass* request) {
    if (!request) return kOpenFromWebFailed;
    auto* client = dynamic_cast<OpenFromWebClient*>(request->client.get());
    if (!client) return request->result = kOpenFromWebFailed;
    request->onHeaderEnd(client);
    client->setRcvdStream(nullptr);
    client->file.close();

    // The status line ends the "Opening ..." text with the outcome; a failure is never shown as a result.
    if (request->state & fileinfoextraclass::kStateCancelled) {
        showStatus(u"Opening \"" + std::u16string(request->requestUrl.view()) + u"\" was cancelled.",
                   MainWindowServices::kStatusNotice);
    } else {
        const int status = client->statusCode();
        std::u16string text;
        if (status != kHttpStatusNone) text = u"Status: " + utf8ToUtf16(std::to_string(status));
        if (!client->reasonPhrase().empty()) text += (text.empty() ? u"Reason: " : u", Reason: ") + client->reasonPhrase();
        if (!request->charset.isEmpty()) text += u", Charset: " + std::u16string(request->charset.view());
        const bool failed = request->result < 0 || status <= 0 || (status >= 400 && status <= 599);
        showStatus(text, failed ? MainWindowServices::kStatusError : MainWindowServices::kStatusResult);
    }

    const int result = request->result;
    request->state |= fileinfoextraclass::kStateEnded;
    if (!(request->state & fileinfoextraclass::kStateModalWait)) {
        // The completion may free the request, and with it this client, whose event is still being delivered:
        // the client goes once the event is over.
        if (request->progressWindow) request->progressWindow->request = nullptr;
        request->progressWindow = nullptr;
        request->client.release()->deleteLater();
        if (std::unique_ptr<fileinfoextraclass> owned = takeFetch(request)) {
            if (OpenFromWebDone done = completion()) done(std::move(owned));
        }
        return result;
    }
    if (request->progressWindow) request->progressWindow->request = nullptr;
    request->progressWindow = nullptr;
    return result;
}

// ---- the client's handlers -------------------------------------------------------------------------------------

OpenFromWebClient::OpenFromWebClient(fileinfoextraclass& request) : request_(request) {
    connect(this, &HttpClient::locationChange, this, [this] { handleLocationChange(); });
    connect(this, &HttpClient::requestDone, this,
            [this](int, std::uint16_t errorCode) { handleRequestDone(errorCode); });
    connect(this, &HttpClient::headerData, this, [this] { handleHeaderData(); });
    connect(this, &HttpClient::command, this, [this](const std::u16string& line) { handleCommand(line); });
    connect(this, &HttpClient::cookieReceived, this, [this](const std::u16string& cookie) { handleCookie(cookie); });
    connect(this, &HttpClient::sslHandshakeDone, this,
            [this](std::uint16_t errorCode) { handleSslHandshakeDone(errorCode); });
}

void OpenFromWebClient::handleHeaderData() {
    logLine(request_, u"Header> " + lastResponse());
    request_.onHeaderData(this);
}

void OpenFromWebClient::handleLocationChange() {
    request_.onRedirect(this);
    logLine(request_, u"Location> Changing to: " + std::u16string(request_.location.view()));
    if (!(request_.flags & fileinfoextraclass::kNoCookies)) setCookie(cookiesFor(location()));
}

void OpenFromWebClient::handleCommand(const std::u16string& line) {
    logLine(request_, u"Command> " + commandForLog(line));
}

void OpenFromWebClient::handleCookie(const std::u16string& cookie) {
    logLine(request_, u"Cookie> " + cookie);
    if (request_.flags & fileinfoextraclass::kNoCookies) {
        logLine(request_, u"Note> Cookie not stored because cookies are not enabled.");
        return;
    }
    // The cookie belongs to the hop that sent it, which after a redirect is not the first address.
    if (auto setCookie = engineEntryPoints().ZOLSetCookie) setCookie(cookie.c_str(), hopUrl().c_str());
}

void OpenFromWebClient::handleSslHandshakeDone(std::uint16_t errorCode) {
    request_.sslResponseMessage.setString(sslHandshakeRespMsg().c_str());
    logLine(request_, u"SslHandshakeErrCode> " + utf8ToUtf16(std::to_string(errorCode)) + u" (0 if no error)");
    logLine(request_, u"SslHandshakeRespMsg> " + std::u16string(request_.sslResponseMessage.view()));
}

void OpenFromWebClient::handleRequestDone(std::uint16_t errorCode) {
    fileinfoextraclass& request = request_;
    logLine(request, u"");
    logLine(request, u"-- Request Done --");
    const int status = (request.state & fileinfoextraclass::kStateCancelled) ? -1 : statusCode();
    if (status >= 0) logLine(request, u"StatusCode   = " + utf8ToUtf16(std::to_string(status)));
    logLine(request, u"ReasonPhrase = " + reasonPhrase());
    const bool succeeded = errorCode == 0 && status >= 0 && status < 400 && status != 301;
    request.state &= ~fileinfoextraclass::kStateRefusedBinary;
    if (succeeded) {
        refuseBinaryMedia(&request, this);
    } else if (status == -1) {
        // A cancel the user asked for is no error: the progress window's log and the status line say it.
        request.result = kOpenFromWebFailed;
        if (request.progressWindow) request.progressWindow->setDone();
    } else {
        request.result = kOpenFromWebFailed;
        if (request.progressWindow) request.progressWindow->setDone();
        const std::u16string reason = reasonOf(*this);
        KXTDInfo info(request.progressWindow);
        const std::u16string footer = failureFooter(status, reason, request.sslResponseMessage);
        if (!footer.empty()) info.setFooterInformation(footer.c_str(), 0);
        showRequestDialog(request, kFailedCaption, failureMessage(status, reason), info);
    }
    // The completion that finishRequest calls may free the request, and with it this client (which then goes once
    // this event is over): the window keeps what it needs of the request, and finishRequest cuts the links.
    QPointer<TUpdateCheckForm> window = request.progressWindow;
    if (window) {
        window->setDone();
        window->modalWait = (request.state & fileinfoextraclass::kStateModalWait) != 0;
        window->requestResult = request.result;
    }
    finishRequest(&request);
    if (window) window->endRequest();
}
