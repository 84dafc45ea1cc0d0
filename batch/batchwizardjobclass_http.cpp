// batchwizardjobclass_http.cpp - the HTTP downloads of a batch job's URL targets: the download rounds, the
// request pool's limit and time-outs, the request handlers of the targets, and the credentials and cookies each
// request carries.
//
// Each job has its own pool of request slots (httpPool): two jobs at once never reuse or delete each other's
// clients, which belong to the control thread that made them.
//
// Everything here runs on the job's control thread: the clients are made there (throttleHttpRequests) and their
// events are delivered whenever that thread pumps them (dispatchThreadMessages and the job clock's pump), so the
// handlers run inside the waits of this file and of the pass loop. httpInFlight is atomic because the window and
// the work thread read it. The handlers catch what they raise at the client's signal (the transfer's event
// delivery is not unwound through) and log it as the platform's message dispatch would have reported it.
#include "batch/batchwizardjobclass.h"
#include "batch/batchreporttext_p.h"

#include "batch/kxhttparrayclass.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "engine/include/zolengine_ids.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/httpclient.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "support/pathreference.h"
#include "web/httpclientsetup.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <vector>

namespace {

using T = BatchWizTargetClass;
using J = BatchWizardJobClass;

// The client's tag holds the address of the slot that owns it. This is how an event handler, which
// is given only the client, finds the request's state.
KXHttpArrayClass* slotOf(const HttpClient* client) {
    return client ? reinterpret_cast<KXHttpArrayClass*>(client->tag()) : nullptr;
}

/// address with the password of its user information shown as "***", so progress lines and reports never
/// carry it.
std::u16string maskedAddress(std::u16string_view address) {
    std::u16string out(address);
    const std::size_t scheme = out.find(u"://");
    if (scheme == std::u16string::npos) return out;
    const std::size_t hostStart = scheme + 3;
    // The search is limited to the part before the first "/", "?" or "#", so an "@" inside a path
    // or query is not taken for the end of user information.
    const std::size_t hostEnd = std::min(out.find_first_of(u"/?#", hostStart), out.size());
    // The last "@" is used, so a password that itself contains "@" is masked whole.
    const std::size_t at = out.rfind(u'@', hostEnd == 0 ? 0 : hostEnd - 1);
    if (at == std::u16string::npos || at < hostStart) return out;
    const std::size_t colon = out.find(u':', hostStart);
    if (colon == std::u16string::npos || colon > at) return out;
    out.replace(colon + 1, at - colon - 1, u"***");
    return out;
}

void appendMasked(StrStoreW& line, std::u16string_view address) { line.append(maskedAddress(address).c_str()); }

/// "%.1f" of seconds, whatever the locale.
void appendTenths(StrStoreW& line, double seconds) {
    // std::to_chars writes no terminating null, hence the length computed from its end pointer.
    // For example 12.34 gives "12.3".
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 1);
    line.appendA(digits, static_cast<int>(written.ptr - digits));
}

/// Logs "<id><class>: <message>" at level 1 as an error handed over at once.
void logException(J& job, const char16_t* id, const Exception& e) {
    StrStoreW line(id);
    line.appendExceptionText(e);
    job.addProgressLine(1, line.c_str(), J::kLinePlain | J::kLineError | J::kLineFlush);
}

/// Runs a target's handler for a client event. What it raises cannot unwind through the transfer's event
/// delivery: it is written to the job's log instead (as an error handed over at once).
template <class F>
void runHandler(T* target, F&& handler) {
    try {
        handler();
    } catch (const Exception& e) {
        if (!target || !target->job) return;
        StrStoreW line(e.message().c_str());
        target->job->addProgressLine(1, line.c_str(), J::kLinePlain | J::kLineError | J::kLineFlush);
    }
}

// Compared as prefixes in HttpCliRequestDone(), so a type followed by parameters such as ";
// charset=utf-8" still matches.
const char16_t* const kScriptTypes[] = {u"application/javascript", u"application/ecmascript",
                                        u"application/x-javascript", u"text/ecmascript",
                                        u"text/javascript", u"text/jscript", u""};

}  // namespace

// ---- the download round ----

void BatchWizardJobClass::initiateHTTPDownloads() {
    // One round starts a request for every URL target not yet marked kDownloadStarted. The byte
    // limit and a pause end it early and set kJobDownloadsLeft. A failed request that may be
    // retried sets the same flag and clears its target's mark, so that a later round picks the
    // target up again.
    try {
        // The count may be reset only when no request of an earlier round is still running, since
        // the done event of such a request would take it below zero.
        httpInFlight.store(0);
        downloadedBytes = 0;
        jobFlags.fetch_and(~kJobDownloadsLeft);
        if (!tempTargets) return;
        std::uint32_t started = 0;
        // One argument object serves all targets of the round, so the fields that belong to a
        // single request are reset for each of them.
        initiateHTTPDownloads_ArgsClass a;
        a.targets = tempTargets.get();
        a.lineFlags = kLinePlain;
        const std::uint32_t count = tempTargets->extent();
        for (std::uint32_t i = 0; i < count; ++i) {
            T* target = (*tempTargets)[i];
            if (!target || (target->flags & T::kDownloadStarted) || !(target->flags & T::kUrl)) continue;
            // Delivering waiting events here lets finished requests add their bytes to
            // downloadedBytes before the limit is tested.
            dispatchThreadMessages();
            // Only the bodies of completed requests are counted, so the total can pass the limit
            // by whatever is still in flight. The target at hand is not marked yet and therefore
            // stays for a later round.
            if (downloadedBytes > downloadByteLimit) {
                StrStoreW line(u"Download limit of ");
                appendNumber(line, static_cast<std::int64_t>(downloadByteLimit));
                line.append(u" bytes reached. Remaining HTTP downloads will be completed later.");
                addProgressLine(1, line.c_str(), kLinePlain);
                jobFlags.fetch_or(kJobDownloadsLeft);
                break;
            }
            if (processingFlags->load() & kProcessingPause) {
                jobFlags.fetch_or(kJobDownloadsLeft);
                break;
            }
            if (abortRequested()) {
                addProgressLine(1, nullptr, kLineAbort);
                break;
            }
            // Set before the request is started, since starting can deliver events and wait for a
            // long time. Only handleHttpResult() takes it back, for a retry.
            target->flags |= T::kDownloadStarted;
            fileinfoextraclass* request = target->request.get();
            if (!request) {
                addProgressLine(1, u"Error 2011032406: fiecptr is NULL", kLinePlain | kLineError);
                continue;
            }
            // Clears what an earlier try of the same target left behind.
            request->resetResponse();
            request->requestUrl.setStringWithoutFragment(request->url.c_str());
            a.target = target;
            a.request = request;
            a.slot = nullptr;
            a.client = nullptr;
            if (startsWithNoCase(request->requestUrl.view(), u"https")) {
                reportNoEncryption(a);
                // The target has already been logged and marked as failed; the round goes on with
                // the next one.
                if (a.skip) continue;
            }
            if (request->receiveStream) {
                // A buffer kept from an earlier try is emptied, or the new body would follow the
                // old one.
                request->receiveStream->clear();
            } else {
                request->receiveStream = std::make_unique<std::vector<std::uint8_t>>();
            }
            startHttpRequest(a);
            if (a.skip) continue;
            // No client means that the wait for a free slot was ended by a stop, or that the job
            // has no pool. The whole round ends here, without its closing line.
            if (!a.client) return;
            try {
                if (a.method == kMethodGet) {
                    a.client->getASync();
                } else if (a.method == kMethodPost) {
                    a.client->postASync();
                } else {
                    // Thrown inside the inner try, so it is handled like any other request that
                    // could not be started.
                    throw Exception(u"BatchWizardJobClass::initiateHTTPDownloads(): invalid method");
                }
            } catch (const Exception& e) {
                StrStoreW line(u"2015041300: ");
                line.appendExceptionText(e);
                line.append(u"; StatusCode: ");
                appendNumber(line, a.client->statusCode());
                line.append(u", ReasonPhrase: \"");
                line.append(a.client->reasonPhrase().c_str());
                line.append(u"\". This target will not be processed.");
                addProgressLine(1, line.c_str(), kLinePlain | kLineError);
                // A request that fails to start is not retried: the target leaves the processing
                // for good.
                target->flags &= ~T::kProcess;
                target->flags2 |= T::kProcessingFailed;
                // Without this the slot would go on looking busy and take up one of the places.
                if (a.slot) a.slot->markFinished();
                continue;
            }
            // Counted only once the start has succeeded; HttpCliRequestDone() takes the one off
            // again.
            httpInFlight.fetch_add(1);
            ++started;
            if (started == 1) addProgressLine(1, u"Initiating HTTP downloads for URL targets...", kLinePlain);
            StrStoreW line(u"Requested");
            // httpTries counts the failures so far, so after one failure the line says "Try #2".
            if (target->httpTries > 0) {
                line.append(u" (Try #");
                appendNumber(line, target->httpTries + 1);
                line.append(u")");
            }
            // The verbosity Maximum, read live as the level filter reads it.
            if (messageLevelEnabled(3)) {
                if (!a.client->username().empty()) {
                    line.append(u" (with username \"");
                    line.append(a.client->username().c_str());
                    line.append(u"\")");
                } else {
                    line.append(u" (with no username/password)");
                }
            }
            line.append(u": \"");
            // The address is taken from the client, so the line shows it as requested, with blanks
            // already encoded and any password masked.
            appendMasked(line, a.client->url());
            line.append(u"\".");
            line.append(a.extraText);
            addProgressLine(1, line.c_str(), a.lineFlags);
        }
        if (started > 0) {
            StrStoreW line(u"Initiated a total of ");
            appendNumber(line, started);
            line.append(u" URL ");
            line.append(pluralString(u"download", started));
            line.append(u".");
            addProgressLine(1, line.c_str(), kLinePlain);
        }
    } catch (const Exception& e) {
        logException(*this, u"2012112801: ", e);
        throw;
    }
}

HttpClient* BatchWizardJobClass::throttleHttpRequests(std::uint32_t most) {
    // Returns the client of a new slot among the first most places, waiting while all of them are
    // busy. Null means no pool or a stop request.
    PointerArrayManagerT<KXHttpArrayClass>* pool = httpPool.get();
    if (!pool) return nullptr;
    KXHttpArrayClass* slot = nullptr;
    bool limitLineWritten = false;
    while (!slot) {
        dispatchThreadMessages();
        const std::uint64_t now = clock->ticks();
        for (std::uint32_t i = 0; i < most; ++i) {
            // The work thread sums the slots' bytes under the same lock (downloadBytesInFlight).
            std::lock_guard lock(httpPoolLock);
            // A place beyond the pool's present end counts as free; storing the new slot there
            // makes the pool grow.
            KXHttpArrayClass* held = i < pool->extent() ? (*pool)[i] : nullptr;
            if (held && !held->reusable(now)) continue;
            // A reusable slot is replaced, not recycled, so no state and no connected handler of
            // its former request carries over. The unique_ptr owns the new slot until the pool has
            // taken it, so a failed store does not leak it.
            auto fresh = std::make_unique<KXHttpArrayClass>();
            if (!pool->replacePointer(fresh.get(), i, /*grow=*/true, 0)) {
                throw Exception(u"BatchWizardJobClass::throttleHttpRequests(): the slot cannot be stored");
            }
            slot = fresh.release();
            break;
        }
        if (slot) break;
        // The line is written once per call, however many scans the wait takes.
        if (!limitLineWritten) {
            limitLineWritten = true;
            if (messageLevelEnabled(2)) {
                StrStoreW line(u"Maximum concurrent HTTP request limit reached (");
                appendNumber(line, most);
                line.append(u"). Waiting for one or more previous requests to complete...");
                addProgressLine(2, line.c_str(), kLinePlain);
            }
        }
        // At least one bounded wait per scan, so that slots finished while their clients wind down never make
        // this loop spin; a stop ends the wait and the round (the caller starts nothing then).
        std::uint64_t lastCheck = clock->ticks();
        do {
            clock->pump(500);
            dispatchThreadMessages();
            // Time-outs are looked for about once a second during the wait. Otherwise requests
            // that never answer could hold all the places and keep this loop waiting.
            if (clock->ticks() - lastCheck >= 1000) {
                checkHttpTimeouts(1);
                lastCheck = clock->ticks();
            }
            if (abortRequested()) return nullptr;
        } while (httpInFlight.load() >= static_cast<std::int32_t>(most));
    }
    // The slot is marked as started before the optional wait below, so it is already taken while
    // events are delivered there.
    slot->markStarted(clock->ticks());
    const batchwizclass* own = settings();
    const std::int32_t wait = own ? own->preRequestWait : 0;
    if (wait > 0) {
        if (messageLevelEnabled(3)) {
            StrStoreW line(u"Waiting ");
            appendNumber(line, wait);
            line.append(u" milliseconds before next URL request...");
            addProgressLine(3, line.c_str(), kLinePlain);
        }
        const std::uint64_t until = clock->ticks() + static_cast<std::uint64_t>(wait);
        std::uint64_t lastCheck = clock->ticks();
        // The wait is cut into slices of at most 500 ms so that events, time-outs and a stop are
        // still noticed. A wait of 1200 ms is pumped as about 500, 500 and 200. A stop cuts it
        // short, but the client is still returned.
        for (std::uint64_t now = clock->ticks(); now < until && !abortRequested(); now = clock->ticks()) {
            clock->pump(static_cast<std::uint32_t>(std::min<std::uint64_t>(500, until - now)));
            dispatchThreadMessages();
            if (clock->ticks() - lastCheck >= 1000) {
                checkHttpTimeouts(1);
                lastCheck = clock->ticks();
            }
        }
    }
    return slot->client.get();
}

// Bit 1 of flags aborts the requests that have passed the time-out, bit 2 aborts all running ones.
void BatchWizardJobClass::checkHttpTimeouts(std::uint32_t flags) {
    PointerArrayManagerT<KXHttpArrayClass>* pool = httpPool.get();
    if (!pool) return;
    // Clients are only collected under the lock and aborted after it is released, so handlers run
    // by an abort do not find it held by this function.
    std::vector<HttpClient*> toAbort;
    {
        std::lock_guard lock(httpPoolLock);
        const batchwizclass* own = settings();
        // Uses the same limit as startHttpRequest(): 10 without settings, and at least 1 even when
        // the setting is 0 or negative.
        const std::uint32_t most = static_cast<std::uint32_t>(std::max(1, own ? own->maxHttpRequests : 10));
        const double timeout = own ? own->urlTimeout : 60;
        const std::uint64_t now = clock->ticks();
        const std::uint32_t end = std::min(most, pool->extent());
        for (std::uint32_t i = 0; i < end; ++i) {
            KXHttpArrayClass* slot = (*pool)[i];
            if (!slot || !slot->client || (slot->state & KXHttpArrayClass::kNotStarted)) continue;
            // A finished slot whose client is not idle yet still counts as running, but only until
            // kStaleSeconds have passed.
            const bool running = !(slot->state & KXHttpArrayClass::kFinished) ||
                                 (!slot->clientIdle() &&
                                  slot->getElapsedSeconds(now) <= KXHttpArrayClass::kStaleSeconds);
            if (!running) continue;
            // The kTimedOut test makes sure that a request is aborted for its time-out only once,
            // though this check is repeated.
            if ((flags & 1) && !(slot->state & KXHttpArrayClass::kTimedOut)) {
                const double seconds = slot->getElapsedSeconds(now);
                if (seconds > timeout) {
                    // Set before the abort, because the done handler reads it to tell a time-out
                    // from other aborts. The seconds are kept for the message written there.
                    slot->state |= KXHttpArrayClass::kTimedOut;
                    slot->elapsedAtTimeout = static_cast<float>(seconds);
                    toAbort.push_back(slot->client.get());
                }
            }
            if (flags & 2) {
                slot->markAborted();
                toAbort.push_back(slot->client.get());
            }
        }
    }
    for (HttpClient* client : toAbort) client->abort();
    // Delivers the events of the aborted requests now, so that their slots can be finished without
    // waiting for the next pump.
    if (!toAbort.empty()) dispatchThreadMessages();
}

// Gets a free client, sets it up for a.request and connects the target's handlers; the caller then
// sends it by a.method. On return a null a.client means that nothing may be started. Errors are
// logged here and thrown on in wrapped form.
void BatchWizardJobClass::startHttpRequest(initiateHTTPDownloads_ArgsClass& a) {
    a.skip = 0;
    a.client = nullptr;
    a.slot = nullptr;
    HttpClient* client = nullptr;
    try {
        const batchwizclass* own = settings();
        // This call can take long: it waits for a free place and for the configured pause between
        // requests.
        client = throttleHttpRequests(static_cast<std::uint32_t>(std::max(1, own ? own->maxHttpRequests : 10)));
    } catch (const Exception& e) {
        logException(*this, u"2012111901: ", e);
        throwWrapped(u"2012111901", e);
    }
    if (!client) return;
    KXHttpArrayClass* slot = slotOf(client);
    try {
        client->setSslContext(getSslContext());
        a.slot = slot;
        a.client = client;
        if (!a.request) throw Exception(u"2012113005: a.fiecptr is NULL");
        if (!a.request->receiveStream) a.request->receiveStream = std::make_unique<std::vector<std::uint8_t>>();
        // The stream writes into the request's own buffer, so that buffer must stay in place as
        // long as the client may receive. The slot owns the stream; the client gets only a pointer
        // to it.
        slot->receiveStream = std::make_unique<MemoryStream>(*a.request->receiveStream);
        client->setRcvdStream(slot->receiveStream.get());
        // Both belong to this request's line only: a blank in one address must not mark the next ones.
        a.extraText.setString(u"");
        a.lineFlags = kLinePlain;
        // Only blanks are encoded: "/a b.htm" is sent as "/a%20b.htm", and other characters are
        // left alone. The request record keeps the original address, as the change is made on a
        // copy.
        if (a.request->requestUrl.containsChar(u' ')) {
            StrStoreW encoded(a.request->requestUrl);
            encoded.replaceAll(u" ", u"%20");
            client->setUrl(encoded.toU16String());
            a.lineFlags |= kLineImportant;
            a.extraText.setString(u" IMPORTANT: Encoded one or more space characters as %20 (URLs cannot contain "
                                  u"spaces).");
        } else {
            client->setUrl(a.request->requestUrl.toU16String());
        }
        client->setAgent(a.request->agent ? a.request->agent->toU16String() : std::u16string());
        if (!a.request->referrer.isEmpty()) client->setReference(a.request->referrer.toU16String());
        // Must run before the test below, since it sets or clears kSendCredentials for this
        // address.
        applyHttpAuth(a.request, a.target);
        if (a.request->flags & fileinfoextraclass::kSendCredentials) {
            const KXAuthStore* pair = a.request->credentials.get();
            client->setUsername(pair ? pair->username.toU16String() : std::u16string());
            client->setPassword(pair ? pair->password.toU16String() : std::u16string());
        }
        setProxyFromConfig(client, runConfiguration());
        // A page is held in memory whole, once per request in flight: a response larger than a checked page
        // may be fails its target instead.
        HttpLimits limits = client->limits();
        const batchwizclass* own = settings();
        limits.maxResponseBytes = own ? own->maxDownloadBytes : batchwizclass::kDefaultMaxDownloadBytes;
        client->setLimits(limits);
        // Asks the server to close the connection after the response. Each request gets a new
        // client, so an open connection would not be used again here.
        client->setConnection(u"close");
        client->setRequestVer((a.request->flags & fileinfoextraclass::kHttp10) ? u"1.0" : u"1.1");
        // The presence of post data alone decides the method, which initiateHTTPDownloads() reads
        // to choose the call that sends the request.
        if (a.request->postData) {
            a.method = kMethodPost;
            setHttpPostData(client, a.request->postData.get());
        } else {
            a.method = kMethodGet;
        }
    } catch (const Exception& e) {
        logException(*this, u"2012113006: ", e);
        throwWrapped(u"2012113006", e);
    }
    try {
        // The handlers capture plain pointers, so the target must outlive the request. With the
        // client as context object, the connections end when the client is deleted. Each handler
        // goes through runHandler(), which keeps exceptions out of the event delivery.
        T* target = a.target;
        if (!target) throw Exception(u"2005092102: bwtptr is NULL");
        if (!slot) throw Exception(u"2011041100: kxptr is NULL");
        QObject::connect(client, &HttpClient::cookieReceived, client, [target, client](const std::u16string& value) {
            runHandler(target, [&] { target->httpCookieReceived(client, value); });
        });
        QObject::connect(client, &HttpClient::locationChange, client,
                         [target, client] { runHandler(target, [&] { target->httpRedirect(client); }); });
        QObject::connect(client, &HttpClient::requestDone, client,
                         [target, client](int type, std::uint16_t error) {
                             runHandler(target, [&] { target->HttpCliRequestDone(client, type, error); });
                         });
        QObject::connect(client, &HttpClient::headerData, client, [target, client] {
            runHandler(target, [&] {
                // Tested at each event because httpHeaderEnd() may have moved the request record
                // into the slot in the meantime.
                if (target->request) target->request->onHeaderData(client);
            });
        });
        QObject::connect(client, &HttpClient::headerEnd, client,
                         [target, client] { runHandler(target, [&] { target->httpHeaderEnd(client); }); });
        QObject::connect(client, &HttpClient::requestHeaderBegin, client,
                         [target, client] { runHandler(target, [&] { target->httpRequestHeaderBegin(client); }); });
        // Sets the cookies for the first address. The requestHeaderBegin handler connected above
        // calls it again, so the cookies are renewed for the address of a redirect.
        cookieSending(client, target);
        // HttpCliRequestDone() treats a slot without an owner as an error, so this has to be set
        // before the request is sent.
        slot->owner = target;
        static std::once_flag firstRequest;
        // Done once per process, not per job or request. The returned value is ignored and the
        // entry point may be absent.
        std::call_once(firstRequest, [] {
            if (auto get = engineEntryPoints().ZOLGetInteger3EZ) (void)get(ZOLENGINE_TLS_USABLE);
        });
        // The pause grows with the failures: none before the first try, one second before the
        // second, two before the third.
        if (target->httpTries > 0) clock->sleep(static_cast<std::uint32_t>(target->httpTries) * 1000u);
    } catch (const Exception& e) {
        logException(*this, u"2012111901: ", e);
        throwWrapped(u"2012111901", e);
    }
}

// Checks whether HTTPS can be used at all. If not, only this target is given up, and a.skip tells
// the round to go on with the next.
void BatchWizardJobClass::reportNoEncryption(initiateHTTPDownloads_ArgsClass& a) {
    try {
        a.skip = 0;
        if (isHttpsAvailable()) return;
        StrStoreW line(u"Cannot open \"");
        if (a.request) appendMasked(line, a.request->requestUrl.view());
        line.append(u"\" because the required encryption libraries do not appear to be available. See the "
                    u"documentation for how to obtain the required libraries needed for HTTPS support.");
        addProgressLine(1, line.c_str(), kLinePlain | kLineError);
        a.skip = 1;
        if (a.target) {
            a.target->flags &= ~T::kProcess;
            a.target->flags2 |= T::kProcessingFailed;
        }
    } catch (const Exception& e) {
        logException(*this, u"2012111902: ", e);
        throw;
    }
}

// Sums the bytes received so far by the requests still running; a job without a pool gives 0.
std::uint64_t BatchWizardJobClass::downloadBytesInFlight() {
    PointerArrayManagerT<KXHttpArrayClass>* pool = httpPool.get();
    if (!pool) return 0;
    std::uint64_t bytes = 0;
    std::lock_guard lock(httpPoolLock);
    for (std::uint32_t i = 0; i < pool->extent(); ++i) {
        const KXHttpArrayClass* slot = (*pool)[i];
        // Finished slots must be left out. Their body has been handed over and may be freed with
        // the target's request, while the slot's stream still refers to it. Completed bodies are
        // counted in downloadedBytes instead.
        if (slot && slot->receiveStream && !(slot->state & KXHttpArrayClass::kFinished))
            bytes += slot->receiveStream->size();
    }
    return bytes;
}

// Deletes all slots together with their clients, so no client pointer obtained earlier may be used
// afterwards.
void BatchWizardJobClass::releaseHttpClients() noexcept {
    PointerArrayManagerT<KXHttpArrayClass>* pool = httpPool.get();
    if (!pool) return;
    try {
        std::lock_guard lock(httpPoolLock);
        pool->deleteAllItems();
    } catch (...) {
        // A slot's destructor does not throw; nothing is left to release then.
    }
    // Deleted clients deliver no more done events, so the requests they still had running have to
    // be taken off the count here.
    httpInFlight.store(0);
}

// ---- credentials and cookies ----

void BatchWizardJobClass::applyHttpAuth(fileinfoextraclass* request, const BatchWizTargetClass* target) {
    // The lookup uses the target's own text, not the request's address.
    const KXAuthStoreWithPath* found = target ? findAuthStoreForURL(target->text) : nullptr;
    if (!found) {
        // Clearing the flag keeps a pair stored for an earlier request from being sent when no
        // entry matches any more.
        if (request) request->flags &= ~fileinfoextraclass::kSendCredentials;
        return;
    }
    if (!request) return;
    if (!request->credentials) request->credentials = std::make_unique<KXAuthStore>();
    KXAuthStore& pair = *request->credentials;
    // The pair is rewritten only where it differs, which spares the copies when a request is tried
    // again.
    if (pair.username.view() != found->username.view()) pair.username = found->username;
    if (pair.password.view() != found->password.view()) pair.password = found->password;
    request->flags |= fileinfoextraclass::kSendCredentials;
}

// Sets the cookies for the next hop: the engine offers those stored for its address, and the
// script hook may change or refuse them.
void BatchWizardJobClass::cookieSending(HttpClient* client, BatchWizTargetClass* target) {
    try {
        if (!slotOf(client)) throw Exception(u"2012122003");
        // The hop about to be sent: the request's address, or a redirect's.
        const std::u16string hop = client->hopUrl();
        const EngineEntryPoints& engine = engineEntryPoints();
        ZOLCookieObject* offered = engine.ZOLGetCookies ? engine.ZOLGetCookies(hop.c_str()) : nullptr;
        if (!offered) {
            // The header is cleared explicitly, because cookies set for an earlier hop would
            // otherwise go to this address too.
            client->setCookie(u"");
            return;
        }
        // The text has to be copied before the engine's object is freed in the next step. Only the
        // copy is given to the hook.
        StrStoreW cookies(offered->cookieHeader ? offered->cookieHeader : u"");
        if (engine.ZOLFreeObject) engine.ZOLFreeObject(offered);
        // On a refusal an empty header is set, for the same reason as when the engine offers
        // nothing.
        const bool send = hookCookieSending(target, hop, cookies);
        client->setCookie(send ? cookies.toU16String() : std::u16string());
    } catch (const Exception& e) {
        logException(*this, u"2012112802: ", e);
        throwWrapped(u"2012112802", e);
    }
}

// ---- the handlers of a target's request ----

void BatchWizTargetClass::HttpCliRequestDone(HttpClient* sender, int, std::uint16_t errorCode) {
    // Handles the end of a request, whether it succeeded, failed or was aborted. A good response
    // goes to the ready queue, a failure to handleHttpResult(), and a request given up for its
    // media type only frees its slot.
    if (!sender) return;
    try {
        KXHttpArrayClass* slot = slotOf(sender);
        if (!slot) throw Exception(u"2005092101 kxptr is NULL");
        const std::uint64_t now = job ? job->clock->ticks() : 0;
        // A second done event for the same request is ignored; handling it would lower
        // httpInFlight twice.
        if (slot->state & KXHttpArrayClass::kDoneHandled) return;
        // An event that comes after the slot was finished some other way, with its client idle or
        // the slot stale, is ignored as well.
        if ((slot->state & KXHttpArrayClass::kFinished) &&
            (slot->clientIdle() || slot->getElapsedSeconds(now) > KXHttpArrayClass::kStaleSeconds))
            return;
        slot->state |= KXHttpArrayClass::kDoneHandled;
        if (!slot->owner || !job) throw Exception(u"BatchWizTargetClass::HttpCliRequestDone(): bwtptr is NULL");
        job->httpInFlight.fetch_sub(1);
        // Detaches the body from the client before it is handed over, so nothing can be written to
        // it any more.
        sender->setRcvdStream(nullptr);
        const int status = sender->statusCode();
        // Tested before the error code, since the abort made by checkHttpTimeouts() would
        // otherwise be reported as an ordinary error.
        if (slot->state & KXHttpArrayClass::kTimedOut) {
            StrStoreW message(u"A timeout occurred (in ");
            appendTenths(message, slot->elapsedAtTimeout);
            message.append(u"s) for the request \"");
            appendMasked(message, sender->url());
            message.append(u"\".");
            handleHttpResult(sender, message, errorCode);
        } else if (errorCode == 0 && status < 400 && status != 301) {
            // Success means no transfer error and a status below 400, except a 301 that is still
            // the final status: that one is treated as an error. The bytes added here feed the
            // limit tested in initiateHTTPDownloads().
            if (request && request->receiveStream) job->downloadedBytes += request->receiveStream->size();
            if (job->messageLevelEnabled(2)) {
                StrStoreW line(u"Completed request for \"");
                appendMasked(line, sender->url());
                line.append(u"\". Status: ");
                appendNumber(line, status);
                line.append(u", Reason: ");
                line.append(sender->reasonPhrase().c_str());
                line.append(u".");
                job->addProgressLine(2, line.c_str(), J::kLinePlain);
            }
            // The type chooses how the engine treats the document. The tests are prefix matches,
            // so "text/css; charset=utf-8" is a style sheet. A type matching none of them leaves
            // the flags as they are.
            const std::u16string& type = sender->contentType();
            if (startsWithNoCase(type, u"text/html")) {
                // An HTML document: the engine's default mode.
            } else if (startsWithNoCase(type, u"text/css")) {
                flags2 |= kStyleSheet;
            } else if (startsWithAnyNoCase(type.c_str(), kScriptTypes)) {
                flags2 |= kScript;
            } else if (startsWithNoCase(type, u"text/plain")) {
                StrStoreW extension;
                getFileExtension(extension, sender->url().c_str(), kExtStopAtSeparator);
                if (startsWithNoCase(extension.view(), u"css")) flags2 |= kStyleSheet;
            }
            // The client is done with the body: the engine work thread may take the target (and free its
            // request) from here on.
            slot->markFinished();
            if (job->checkTargetReady(this)) job->addToReadyQueue(this, /*checkFull=*/false);
            // Returns at once because the target may already belong to the work thread; the code
            // below is for the other outcomes.
            return;
        } else if (!(flags2 & kGivenUpForMediaType)) {
            // A request that httpHeaderEnd() aborted for its media type does not get here, so the
            // deliberate abort is neither logged as an error nor retried.
            StrStoreW message(u"An error occurred for the request \"");
            appendMasked(message, sender->url());
            message.append(u"\".");
            handleHttpResult(sender, message, errorCode);
        }
        // Comes after handleHttpResult(), which still reads the slot's state and the client's
        // status. From here the place can be given to another request.
        slot->markFinished();
    } catch (const Exception& e) {
        throwWrapped(u"2012113008", e);
    }
}

// Completes message with the details of the failure and decides whether the target is tried again
// or given up.
void BatchWizTargetClass::handleHttpResult(HttpClient* client, StrStoreW& message, std::uint16_t errorCode) {
    try {
        KXHttpArrayClass* slot = slotOf(client);
        if (!slot) throw Exception(u"2012122001");
        if (!job) throw Exception(u"BatchWizTargetClass::handleHttpResult(): no job");
        // The count stops at 255 instead of going further, and it is raised before the retry test
        // below.
        if (httpTries < 255) ++httpTries;
        const bool timedOut = (slot->state & KXHttpArrayClass::kTimedOut) != 0;
        StrStoreW reason(client->reasonPhrase().c_str());
        // The client knows only that it was aborted; the text is changed to name the time-out as
        // the cause.
        if (timedOut) reason.replaceString(u"Connection aborted on request", u"Connection aborted due to timeout",
                                           /*caseSensitive=*/false, /*firstOnly=*/false);
        const int status = client->statusCode();
        message.append(u" Failed Count: ");
        appendNumber(message, httpTries);
        message.append(u", Error: ");
        appendNumber(message, errorCode);
        message.append(u", Status: ");
        appendNumber(message, status);
        message.append(u", Reason: ");
        message.append(reason);
        message.append(u".");
        // Only failures that may pass are retried: two connection errors, status 500 and
        // time-outs. As httpTries already includes this failure, a maxHttpTries of 3 allows
        // retries after the first and second failure and gives up at the third.
        const bool retry = httpTries < job->maxHttpTries &&
                           (errorCode == kHttpErrorAddressInUse || errorCode == kHttpErrorConnectionAborted ||
                            status == 500 || reason.findText(u"Connection timed out", 4) >= 0 || timedOut);
        if (retry) {
            message.append(u" Will retry up to ");
            appendNumber(message, job->maxHttpTries);
            message.append(u" times.");
            appendParentInfo(message);
            job->addProgressLine(1, message.c_str(), J::kLinePlain | J::kLineError | J::kLineNeverImportant);
            // Both steps are needed: the job flag tells that downloads are left, and clearing the
            // mark lets the next round select this target.
            job->jobFlags.fetch_or(J::kJobDownloadsLeft);
            flags &= ~kDownloadStarted;
        } else {
            message.append(u" This target will not be processed (tried ");
            appendNumber(message, httpTries);
            message.append(pluralString(u" time", httpTries));
            message.append(u").");
            appendParentInfo(message);
            job->addProgressLine(1, message.c_str(), J::kLinePlain | J::kLineError);
            flags &= ~kProcess;
            flags2 |= kProcessingFailed;
        }
    } catch (const Exception& e) {
        throwWrapped(u"2012113007", e);
    }
}

// Runs at each redirect and logs it; the client itself goes on with the request.
void BatchWizTargetClass::httpRedirect(HttpClient* sender) {
    if (!sender || !request) return;
    try {
        KXHttpArrayClass* slot = slotOf(sender);
        if (!slot) throw Exception(u"2012121900");
        request->onRedirect(sender);
        StrStoreW message(u"The request for \"");
        // In a chain from A to B to C the first line names A as redirected to B, and the second
        // names B, marked as a previous redirect, as redirected to C.
        if (slot->redirectLocation && !slot->redirectLocation->isEmpty()) {
            appendMasked(message, slot->redirectLocation->view());
            message.append(u"\" (a previous redirect)");
        } else {
            appendMasked(message, sender->url());
            message.append(u"\"");
        }
        message.append(u" was redirected to \"");
        appendMasked(message, sender->location());
        message.append(u"\".");
        if (!slot->redirectLocation) slot->redirectLocation = std::make_unique<StrStoreW>();
        // Stored only after the message is built, as it is the starting point for the next
        // redirect's line.
        slot->redirectLocation->setString(sender->location().c_str());
        flags |= kWasRedirected;
        appendParentInfo(message);
        if (!job) return;
        const batchwizclass* own = job->settings();
        // The option changes only how the line is logged; the target is still processed.
        const bool asError = own && (own->optionFlags2 & batchwizclass::kOption2RedirectIsError);
        job->addProgressLine(1, message.c_str(),
                             asError ? J::kLinePlain | J::kLineError
                                     : J::kLinePlain | J::kLineImportant | J::kLineWarning);
    } catch (const Exception& e) {
        throwWrapped(u"2012120758", e);
    }
}

// Checks the media type as soon as the headers are complete, so a document that cannot be followed
// is dropped without loading all of its body.
void BatchWizTargetClass::httpHeaderEnd(HttpClient* sender) {
    if (!sender) return;
    if (request) request->onHeaderEnd(sender);
    KXHttpArrayClass* slot = slotOf(sender);
    if (!slot) throw Exception(u"2005092101 kxptr is NULL");
    if (!(flags2 & kCheckMediaType) || !job) return;
    // The headers of a redirect that the client follows say nothing about the document at its end: only the
    // final response's media type is checked.
    const int status = sender->statusCode();
    // A 3xx response without a location cannot be followed and is therefore checked like a final
    // one.
    if (status >= 300 && status < 400 && !sender->location().empty()) return;
    StrStoreW media(request && request->mediaType ? request->mediaType->c_str() : u"");
    const batchwizclass* own = job->settings();
    // The target's own list takes precedence over the job's setting. Without either list the type
    // is refused.
    const StrStoreW* list = mimeTypes ? mimeTypes : own ? &own->followMimeTypes : nullptr;
    if (list && media.findInCommaList(list->c_str(), 1) >= 0) {
        flags2 |= kMediaTypeAccepted;
        return;
    }
    if (job->messageLevelEnabled(3)) {
        StrStoreW line(u"Cannot follow Internet media type (MIME type) \"");
        line.append(media);
        line.append(u"\" so aborting request for \"");
        appendMasked(line, text.view());
        line.append(u"\".");
        job->addProgressLine(3, line.c_str(), J::kLinePlain);
    }
    flags2 |= kMediaTypeRefused;
    // The count and the release of the target's data must happen once only, even if this handler
    // runs again for the same target.
    if (!(flags2 & kGivenUpForMediaType)) {
        flags |= kPassDone;
        flags2 |= kGivenUpForMediaType | kMediaTypeRefused;
        job->mediaRefusedCount.fetch_add(1);
        reportLines.reset();
        links.reset();
        // The client still holds the record's body as its receive stream until its request-done event: the
        // slot keeps the record until then.
        slot->releasedRequest = std::move(request);
    }
    // The abort comes last because its done event may arrive at once: HttpCliRequestDone() must
    // then find kGivenUpForMediaType set and the request already moved to the slot.
    sender->abort();
}

// Offers a received cookie to the script hook and then stores it in the engine, from where
// cookieSending() gets the cookies of later requests.
void BatchWizTargetClass::httpCookieReceived(HttpClient* sender, const std::u16string& cookie) {
    if (!sender) return;
    try {
        if (!slotOf(sender)) throw Exception(u"2012122001");
        // The cookie belongs to the hop that set it, which after a redirect is not the request's address.
        StrStoreW address(sender->hopUrl().c_str());
        // Address and value are local copies because the hook may rewrite both, and what it leaves
        // in them is what gets stored.
        StrStoreW value(cookie.c_str());
        // A refusal drops the cookie. Without a job there is no hook to ask, and the cookie is
        // stored as received.
        if (job && !job->hookCookieReceived(this, address, value)) return;
        if (auto store = engineEntryPoints().ZOLSetCookie) store(value.c_str(), address.c_str());
    } catch (const Exception& e) {
        throwWrapped(u"2012122002", e);
    }
}

// Runs when a request header is about to be built, and sets the cookies that match the hop being
// sent.
void BatchWizTargetClass::httpRequestHeaderBegin(HttpClient* sender) {
    if (!sender) return;
    try {
        if (!slotOf(sender)) throw Exception(u"kxptr is NULL");
        if (job) job->cookieSending(sender, this);
    } catch (const Exception& e) {
        throwWrapped(u"2012122000", e);
    }
}
