// fileinfoextraclass.cpp - fileinfoextraclass, the HTTP request of a web document or a batch URL target.
#include "document/fileinfoextraclass.h"

#include "core/charsets.h"

#include <QObject>

fileinfoextraclass::fileinfoextraclass()
    : url(u""), acceptLanguage(u""), referrer(u""), localPath(u""), requestUrl(u""), location(u""), charset(u""),
      sslResponseMessage(u""), contentType(u"") {}

fileinfoextraclass::~fileinfoextraclass() = default;

std::int32_t fileinfoextraclass::getCodePage(std::int32_t defaultCodePage) const {
    if (charset.length == 0) return defaultCodePage;
    const int codePage = getCodePageFromCharset(charset.c_str());
    return codePage >= 0 ? codePage : defaultCodePage;
}

void fileinfoextraclass::resetResponse() {
    flags &= ~kRedirected;
    location.setString(u"");
    contentType.setString(u"");
    charset.setString(u"");
    mediaType = nullptr;
}
