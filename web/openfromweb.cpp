// openfromweb.cpp - fetching a document's web request over HTTP(S) while the user waits.
#include "web/openfromweb.h"

#include "core/char16.h"
#include "core/exception.h"
#include "document/fileinfoextraclass.h"
#include "platform/net/bytestream.h"
#include "platform/net/httpclient.h"
#include "web/httpclientsetup.h"

#include <QEventLoop>

#include <memory>

namespace {

int finish(fileinfoextraclass& request, int result) {
    request.result = result;
    return result;
}

}  // namespace

int openFromWeb(fileinfoextraclass* request) {
    if (!request) return -1;
    if (request->url.isEmpty()) return finish(*request, -1);
    if (checkHttpsSupport(*request) < 0) return finish(*request, -3);
    request->resetResponse();

    HttpClient client;
    client.setUrl(request->requestUrl.isEmpty() ? request->url.toU16String() : request->requestUrl.toU16String());
    client.setSslContext(getSslContext());
    if (request->agent) client.setAgent(request->agent->toU16String());
    client.setAcceptLanguage(request->acceptLanguage.toU16String());
    client.setReference(request->referrer.toU16String());
    if (request->flags & fileinfoextraclass::kHttp10) client.setRequestVer(u"1.0");
    if (request->credentials && (request->flags & fileinfoextraclass::kSendCredentials)) {
        client.setUsername(request->credentials->userName.toU16String());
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

    QEventLoop loop;
    std::uint16_t errorCode = 0;
    QObject::connect(&client, &HttpClient::requestDone, &loop, [&](int, std::uint16_t code) {
        errorCode = code;
        loop.quit();
    });
    QObject::connect(&client, &HttpClient::locationChange, &loop, [&] {
        request->flags |= fileinfoextraclass::kRedirected;
        request->location.setString(client.location().c_str());
    });
    try {
        if (request->postData) client.postASync();
        else client.getASync();
    } catch (const Exception&) {
        return finish(*request, -1);
    }
    loop.exec();

    request->contentType.setString(client.contentType().c_str());
    request->charset.getCharsetFromContentType(request->contentType.c_str());
    const int status = client.statusCode();
    return finish(*request, errorCode == 0 && status >= 200 && status < 300 ? 0 : -2);
}
