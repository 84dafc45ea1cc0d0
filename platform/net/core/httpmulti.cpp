// httpmulti.cpp - HttpMulti, one libcurl multi handle and the HTTP transfers it drives.
//
// A drive step delivers the events of many transfers in a row, from lists it took out of the multi first. An
// event handler that throws must not cost the other transfers their events: each delivery goes on to the end of
// its list and through the rest of the step (the timer is re-armed too), and only then is the first exception
// raised again. A later one in the same step is dropped: the step reports one failure, and the events matter more.
#include "platform/net/core/httpmulti.h"

#include "core/exception.h"
#include "platform/base/tickcount.h"
#include "platform/net/core/httptransfer.h"
#include "platform/net/core/tlslibrary.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace {

/// Runs step; an exception it raises is kept in first (unless one is kept already) instead of leaving.
template <class Step>
void keepFirstException(std::exception_ptr& first, Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        if (!first) first = std::current_exception();
    }
}

void raiseKept(const std::exception_ptr& first) {
    if (first) std::rethrow_exception(first);
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before libcurl starts OpenSSL with its exit clean-up: a worker may still be in a request at the exit.
        if (!initTlsLibrary() || curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw Exception(u"HttpMulti: libcurl could not be initialised");
        }
    });
}

}  // namespace

HttpMulti::HttpMulti() {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw Exception(u"HttpMulti: libcurl made no multi handle");
}

HttpMulti::~HttpMulti() {
    // The transfers are gone, so no handle is left; the socket callbacks of the clean-up only reach the driver.
    curl_multi_cleanup(multi_);
}

void HttpMulti::setDriver(HttpMultiDriver* driver) {
    driver_ = driver;
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, driver ? &HttpMulti::onSocketChange : nullptr);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, driver ? this : nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, driver ? &HttpMulti::onTimerChange : nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, driver ? this : nullptr);
}

HttpMulti::Ref HttpMulti::refOf(HttpTransfer* transfer) { return {transfer->life_, transfer}; }

bool HttpMulti::add(HttpTransfer* transfer, CURL* easy) {
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return false;
    active_.push_back(transfer);
    rearm();
    return true;
}

void HttpMulti::remove(HttpTransfer* transfer, CURL* easy) {
    curl_multi_remove_handle(multi_, easy);
    std::erase(active_, transfer);
}

void HttpMulti::post(HttpTransfer* transfer, std::function<void()> call) {
    posted_.push_back({refOf(transfer), std::move(call)});
    if (!driver_ || drainScheduled_) return;
    drainScheduled_ = true;
    driver_->scheduleDrain();
}

void HttpMulti::markPending(HttpTransfer* transfer) { pending_.push_back(refOf(transfer)); }

void HttpMulti::pump(int maxWaitMs) {
    if (driver_) return;
    std::exception_ptr first;
    if (maxWaitMs < 0 || !posted_.empty()) maxWaitMs = 0;
    // The wait ends in time for the next stall check; libcurl shortens it further for its own time-outs.
    const std::uint64_t now = httpClockNow();
    for (const HttpTransfer* transfer : active_) {
        const std::uint64_t due = transfer->stallCheckAt();
        if (due == 0) continue;
        const std::uint64_t left = due > now ? due - now : 0;
        if (left < static_cast<std::uint64_t>(maxWaitMs)) maxWaitMs = static_cast<int>(left);
    }
    curl_multi_poll(multi_, nullptr, 0, maxWaitMs, nullptr);
    int running = 0;
    curl_multi_perform(multi_, &running);
    afterDrive(first);
    checkStalls(first);
    drainPosted(first);
    raiseKept(first);
}

void HttpMulti::wakeup() noexcept { curl_multi_wakeup(multi_); }

void HttpMulti::socketReady(curl_socket_t socket, int events) {
    std::exception_ptr first;
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    afterDrive(first);
    // Data that keeps arriving does not hold off the time rules: a transfer past its total time ends here, not
    // only when the timer fires.
    checkStalls(first);
    rearm();
    raiseKept(first);
}

void HttpMulti::timerExpired() {
    std::exception_ptr first;
    armedAt_ = kNever;
    if (curlDueAt_ != kNever && curlDueAt_ <= getTickCount64()) {
        curlDueAt_ = kNever;
        int running = 0;
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
        afterDrive(first);
    }
    checkStalls(first);
    rearm();
    raiseKept(first);
}

void HttpMulti::drainPosted() {
    std::exception_ptr first;
    drainPosted(first);
    raiseKept(first);
}

void HttpMulti::drainPosted(std::exception_ptr& first) {
    drainScheduled_ = false;
    std::deque<Posted> calls;
    calls.swap(posted_);
    for (Posted& posted : calls) {
        if (posted.transfer.get()) keepFirstException(first, posted.call);
    }
    keepFirstException(first, [this] { rearm(); });
}

int HttpMulti::onSocketChange(CURL*, curl_socket_t socket, int what, void* multi, void*) {
    static_cast<HttpMulti*>(multi)->driver_->watchSocket(socket, what);
    return 0;
}

int HttpMulti::onTimerChange(CURLM*, long timeoutMs, void* self) {
    // Only noted here: libcurl must not be called back from inside its own timer callback.
    auto* multi = static_cast<HttpMulti*>(self);
    multi->curlDueAt_ = timeoutMs < 0 ? kNever : getTickCount64() + static_cast<std::uint64_t>(timeoutMs);
    multi->rearm();
    return 0;
}

void HttpMulti::afterDrive(std::exception_ptr& first) {
    struct Done {
        Ref transfer;
        std::uint64_t serial;
        CURLcode result;
    };
    // Finished transfers are read before any handler runs: a handler may free a transfer, and with it the key.
    std::vector<Done> done;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* key = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &key);
        if (!key) continue;
        const auto* hop = static_cast<const HttpHopKey*>(key);
        done.push_back({refOf(hop->transfer), hop->serial, message->data.result});
    }
    std::vector<Ref> pending;
    pending.swap(pending_);
    for (const Ref& ref : pending) {
        if (HttpTransfer* transfer = ref.get()) keepFirstException(first, [transfer] { transfer->deliverPending(); });
    }
    for (const Done& finished : done) {
        if (HttpTransfer* transfer = finished.transfer.get()) {
            keepFirstException(first, [&] { transfer->hopEnded(finished.serial, finished.result); });
        }
    }
}

void HttpMulti::checkStalls(std::exception_ptr& first) {
    if (active_.empty()) return;
    const std::uint64_t now = httpClockNow();
    // Collected first: a failed transfer's handler may start, end or free other transfers.
    std::vector<Ref> due;
    for (HttpTransfer* transfer : active_) {
        const std::uint64_t at = transfer->stallCheckAt();
        if (at != 0 && at <= now) due.push_back(refOf(transfer));
    }
    for (const Ref& ref : due) {
        if (HttpTransfer* transfer = ref.get()) keepFirstException(first, [&] { transfer->checkStall(now); });
    }
}

void HttpMulti::rearm() {
    if (!driver_) return;
    // libcurl's time is the real tick count, the transfers' time rules go by the HTTP clock: each due time is
    // turned into the real time at which it comes.
    std::uint64_t wake = curlDueAt_;
    const std::uint64_t realNow = getTickCount64();
    const std::uint64_t clockNow = httpClockNow();
    for (const HttpTransfer* transfer : active_) {
        const std::uint64_t at = transfer->stallCheckAt();
        if (at != 0) wake = std::min(wake, realNow + (at > clockNow ? at - clockNow : 0));
    }
    // Asked again only when the time changes: most drive steps leave it as it was.
    if (wake == armedAt_) return;
    armedAt_ = wake;
    if (wake == kNever) {
        driver_->startTimer(-1);
        return;
    }
    driver_->startTimer(wake > realNow ? static_cast<long>(wake - realNow) : 0L);
}
