// webrequestfetch.h - the fetch of a document's web request, through which the document model reaches the web
// access: web/ provides it (openFromWeb) and the start-up registers it. Main thread only.
#pragma once

class fileinfoextraclass;

/// Fetches the request's address while the user waits; 0 when a 2xx response arrived, else negative (in
/// request->result too). The contract is openFromWeb's (web/openfromweb.h).
using WebRequestFetch = int (*)(fileinfoextraclass* request);

/// Registers the fetch; null takes it away.
void setWebRequestFetch(WebRequestFetch fetch) noexcept;

/// Runs the registered fetch. Without one: -1, in request->result too (nothing for a null request).
int fetchWebRequest(fileinfoextraclass* request);
