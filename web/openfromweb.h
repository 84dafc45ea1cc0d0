// openfromweb.h - fetching a document's web request over HTTP(S) while the user waits.
#pragma once

class fileinfoextraclass;
struct HttpLimits;

/// Fetches the request's address (a POST when it has POST data) and waits for the answer. The wait runs the event
/// loop with the main windows disabled and a NestedWaitGuard open, so queued commands, the idle handler, the main
/// window's timer and a close hold back until it is over; the client's connect time-out, stall rule and size cap
/// bound it. With transfer mode kTransferToFile the body is written to the request's localPath. The response's
/// content type, charset and redirect target go into the request. Returns 0 and sets request->result to 0
/// when a response with a 2xx status arrived; otherwise a negative value, also in request->result (-1 for a
/// null request, no address or a target that cannot be written, -3 for an https address without TLS).
/// TODO(web access): the progress window with Cancel, the stored credentials, cookies, the proxy of the
/// configuration and the failure dialogs.
int openFromWeb(fileinfoextraclass* request);

/// For tests: the limits of the next fetches (null: the client's defaults again).
void setOpenFromWebLimitsForTests(const HttpLimits* limits);
