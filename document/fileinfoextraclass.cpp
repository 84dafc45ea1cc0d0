// fileinfoextraclass.cpp - fileinfoextraclass, the HTTP request of a web document or a batch URL target.
#include "document/fileinfoextraclass.h"

#include <QObject>

fileinfoextraclass::fileinfoextraclass()
    : url(u""), acceptLanguage(u""), referrer(u""), localPath(u""), requestUrl(u""), location(u""), charset(u""),
      sslResponseMessage(u""), contentType(u"") {}

fileinfoextraclass::~fileinfoextraclass() = default;
