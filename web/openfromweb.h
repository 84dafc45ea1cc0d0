// openfromweb.h - fetching a document's web request over HTTP(S) into a local file for the editor, with a progress
// window that logs the exchange.
//
// The fetch's client handles its own events, logs the exchange and records what the response reported in the
// request. Everything runs on the main thread: the client is the main thread's HTTP client, driven by its event
// loop, and every event arrives from that loop.
#pragma once

#include <cstdint>
#include <memory>

class HttpClient;
class fileinfoextraclass;
struct HttpLimits;

/// Results of openFromWeb (also in request->result).
inline constexpr int kOpenFromWebFailed = -1;       ///< refused, failed or not started
inline constexpr int kOpenFromWebNoHttps = -3;      ///< an https address while https is unavailable
inline constexpr int kOpenFromWebBusy = -4;         ///< the request's previous transfer still runs
inline constexpr int kOpenFromWebNoWindow = -5;     ///< the progress window could not be made

/// Starts the fetch of request->url (without its fragment; a POST when it has POST data) into the file
/// request->localPath, with a progress window owned by the main window, the request's agent, language,
/// credentials (with kSendCredentials), cookies of the engine's store (unless kNoCookies) and the proxy of the
/// engine's configuration. The caller sets the completion in request->state first: kStateOpenInNewTab or
/// kStateOpenWithParameters return 0 at once (startWebFetch hands the ended request to the completion; a caller
/// of this function watches kStateEnded); kStateModalWait waits, with the main windows disabled and a NestedWaitGuard open, until the
/// request is done, and returns its result. Returns 0 (success or still running), kOpenFromWebFailed (a status
/// of 400 or more, or 301, a transfer error, a cancel, or a transfer that could not start: the failure dialog
/// has then been shown), kOpenFromWebNoHttps, kOpenFromWebBusy or kOpenFromWebNoWindow; the same value goes to
/// request->result, except kOpenFromWebBusy, which leaves the running fetch's result alone. A null request gives kOpenFromWebFailed. The wait ends on every path: the transfer's
/// connect time-out, stall rule, total time limit (the interface setting OpenFromWebTimeLimit) and size cap end a
/// server that hangs or trickles, and Cancel ends it at once.
int openFromWeb(fileinfoextraclass* request);

/// The binary-media test after a successful transfer: nothing when the request was refused already. When the
/// engine calls the response's media type binary, sets kStateRefusedBinary and shows "Sorry, can't open ..." over
/// the progress window (or through the main window without one).
void refuseBinaryMedia(fileinfoextraclass* request, HttpClient* client);

/// The last step of every fetch: takes the content type, media type and charset from the client, closes the local
/// file, shows the status in the status bar, hands a fetch without a modal wait to the completion and sets
/// kStateEnded. Returns request->result; kOpenFromWebFailed for a request without a client.
int finishRequest(fileinfoextraclass* request);

/// Starts a fetch without a modal wait (request->state kStateOpenInNewTab or kStateOpenWithParameters, whose
/// request carries its AddNewFileTab record in tabParameters, owned along with it) that owns its request until it
/// ends: then the request goes to the registered completion (setOpenFromWebDone), or is freed
/// without one. Returns openFromWeb's result; below 0 the request has been freed already (the record stays
/// the caller's).
int startWebFetch(std::unique_ptr<fileinfoextraclass> request);
/// Frees the requests of the fetches startWebFetch still runs, without their completion (their clients go without
/// events), with the record a kStateOpenWithParameters request carries in tabParameters, and deletes their local
/// files. The main window's teardown calls it, before its windows go.
void dropWebFetches() noexcept;

/// The completion of a fetch of startWebFetch: called once the request has ended, with the request, whose client
/// is already on its way out. Null: none.
using OpenFromWebDone = void (*)(std::unique_ptr<fileinfoextraclass> request);
void setOpenFromWebDone(OpenFromWebDone done) noexcept;

/// For tests: the limits of the next fetches (null: the client's defaults again).
void setOpenFromWebLimitsForTests(const HttpLimits* limits);
