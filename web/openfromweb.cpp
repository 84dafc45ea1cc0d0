// openfromweb.cpp - fetching a document's web request over HTTP(S) while the user waits.
#include "web/openfromweb.h"

#include "core/char16.h"
#include "core/exception.h"
#include "document/fileinfoextraclass.h"
#include "editor/controlhelpers.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "platform/ui/eventwaits.h"
#include "web/httpclientsetup.h"

#include <memory>
#include <optional>

namespace {

/// One step of the wait for the fetch, in milliseconds.
constexpr int kWaitStepMs = 100;

std::optional<HttpLimits>& testLimits() {
    static std::optional<HttpLimits> limits;
    return limits;
}

int finish(fileinfoextraclass& request, int result) {
    request.result = result;
    return result;
}

/// The main windows disabled for the time of a wait, so that the user cannot start another command meanwhile.
class MainWindowsDisabled {
public:
    MainWindowsDisabled() { enableMainWindows(false); }
    ~MainWindowsDisabled() { enableMainWindows(true); }
    MainWindowsDisabled(const MainWindowsDisabled&) = delete;
    MainWindowsDisabled& operator=(const MainWindowsDisabled&) = delete;
};

}  // namespace

void setOpenFromWebLimitsForTests(const HttpLimits* limits) {
    if (limits) {
        testLimits() = *limits;
    } else {
        testLimits().reset();
    }
}

int openFromWeb(fileinfoextraclass* request) {
    if (!request) return -1;
    if (request->url.isEmpty()) return finish(*request, -1);
    if (checkHttpsSupport(*request) < 0) return finish(*request, -3);
    request->resetResponse();

    HttpClient client;
    client.setUrl(request->requestUrl.isEmpty() ? request->url.toU16String() : request->requestUrl.toU16String());
    client.setSslContext(getSslContext());
    if (testLimits()) client.setLimits(*testLimits());
    if (request->agent) client.setAgent(request->agent->toU16String());
    client.setAcceptLanguage(request->acceptLanguage.toU16String());
    client.setReference(request->referrer.toU16String());
    if (request->flags & fileinfoextraclass::kHttp10) client.setRequestVer(u"1.0");
    if (request->credentials && (request->flags & fileinfoextraclass::kSendCredentials)) {
        client.setUsername(request->credentials->username.toU16String());
        client.setPassword(request->credentials->password.toU16String());
    }
    FileStream file;
    MemoryStream memory;
    if (request->transferMode == fileinfoextraclass::kTransferToFile) {
        if (request->localPath.isEmpty() || !file.open(utf16ToUtf8(request->localPath.view())))
            return finish(*request, -1);
        client.setRcvdStream(&file);
    } else {
        client.setRcvdStream(&memory);
    }
    if (request->postData) setHttpPostData(&client, request->postData.get());

    std::uint16_t errorCode = 0;
    bool done = false;
    QObject::connect(&client, &HttpClient::requestDone, [&](int, std::uint16_t code) {
        errorCode = code;
        done = true;
    });
    QObject::connect(&client, &HttpClient::locationChange, [&] {
        request->flags |= fileinfoextraclass::kRedirected;
        request->location.setString(client.location().c_str());
    });
    try {
        if (request->postData) client.postASync();
        else client.getASync();
    } catch (const Exception&) {
        return finish(*request, -1);
    }
    {
        // The caller (a document reloading itself) waits for the file: the queue, the idle handler, the main
        // window's timer and a close must not free it meanwhile, so they hold back until the wait is over. The
        // client's connect time-out, stall rule and size cap end every fetch.
        const NestedWaitGuard guard;
        const MainWindowsDisabled disabled;
        while (!done) waitForEvents(kWaitStepMs);
    }

    request->contentType.setString(client.contentType().c_str());
    request->charset.getCharsetFromContentType(request->contentType.c_str());
    const int status = client.statusCode();
    return finish(*request, errorCode == 0 && status >= 200 && status < 300 ? 0 : -2);
}
