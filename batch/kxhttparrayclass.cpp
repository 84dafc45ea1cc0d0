// kxhttparrayclass.cpp - KXHttpArrayClass, one request slot of the batch engine's HTTP pool.
#include "batch/kxhttparrayclass.h"

#include "document/fileinfoextraclass.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"

// Tracks one HTTP transfer through flag bits in state: markStarted stamps the start time once,
// markFinished releases what the transfer wrote into, and reusable combines the finished bit with
// an idle client or old age. The client's tag is the slot's own address, so a slot has to stay
// where it was made.
KXHttpArrayClass::KXHttpArrayClass() : client(std::make_unique<HttpClient>()) {
    client->setTag(reinterpret_cast<std::intptr_t>(this));
}

KXHttpArrayClass::~KXHttpArrayClass() {
    client.reset();
    redirectLocation.reset();
}

void KXHttpArrayClass::markStarted(std::uint64_t now) noexcept {
    if (!(state & kNotStarted)) return;
    state &= ~kNotStarted;
    startTime = now;
}

void KXHttpArrayClass::markFinished() noexcept {
    // The client lets go of the stream before the stream is freed, so it is not left with a
    // dangling pointer.
    if (client) client->setRcvdStream(nullptr);
    receiveStream.reset();
    releasedRequest.reset();
    state |= kFinished;
}

double KXHttpArrayClass::getElapsedSeconds(std::uint64_t now) const noexcept {
    return static_cast<double>(static_cast<std::int64_t>(now - startTime)) / 1000.0;
}

bool KXHttpArrayClass::clientIdle() const noexcept { return !client || client->state() == kHttpReady; }

bool KXHttpArrayClass::reusable(std::uint64_t now) const noexcept {
    return (state & kFinished) && (clientIdle() || getElapsedSeconds(now) > kStaleSeconds);
}
