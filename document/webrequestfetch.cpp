// webrequestfetch.cpp - the registered fetch of a document's web request.
#include "document/webrequestfetch.h"

#include "document/fileinfoextraclass.h"

namespace {

WebRequestFetch& registered() noexcept {
    static WebRequestFetch fetch = nullptr;
    return fetch;
}

}  // namespace

void setWebRequestFetch(WebRequestFetch fetch) noexcept { registered() = fetch; }

int fetchWebRequest(fileinfoextraclass* request) {
    if (const WebRequestFetch fetch = registered()) return fetch(request);
    if (request) request->result = -1;
    return -1;
}
