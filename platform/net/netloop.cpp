// netloop.cpp - NetLoop, the one libcurl multi handle of a thread and what drives it.
#include "platform/net/netloop_p.h"

#include "core/exception.h"
#include "platform/net/httpclient.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw Exception(u"NetLoop: libcurl could not be initialised");
        }
    });
}

struct Done {
    QPointer<HttpClient> client;
    std::uint64_t serial;
    CURLcode result;
};

}  // namespace

namespace {
thread_local std::unique_ptr<NetLoop> threadLoop;
}  // namespace

NetLoop& NetLoop::forThisThread() {
    if (!threadLoop) {
        threadLoop.reset(new NetLoop());
        // The application thread's notifiers and timer must go while the application object still exists.
        const QCoreApplication* app = QCoreApplication::instance();
        if (threadLoop->host_ && app && app->thread() == QThread::currentThread()) {
            qAddPostRoutine(&NetLoop::destroyMainThreadLoop);
        }
    }
    return *threadLoop;
}

void NetLoop::destroyMainThreadLoop() { threadLoop.reset(); }

NetLoop::NetLoop() {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw Exception(u"NetLoop: libcurl made no multi handle");
    if (QAbstractEventDispatcher::instance()) {
        host_ = new QObject();
        timer_ = new QTimer(host_);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, host_, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &NetLoop::onSocketChange);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &NetLoop::onTimerChange);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }
}

NetLoop::~NetLoop() {
    // The clients are gone, so no transfer is left; the socket callbacks of the clean-up only retire
    // notifiers, which go with their parent.
    curl_multi_cleanup(multi_);
    delete host_;
}

bool NetLoop::add(CURL* easy) { return curl_multi_add_handle(multi_, easy) == CURLM_OK; }

void NetLoop::remove(CURL* easy) { curl_multi_remove_handle(multi_, easy); }

void NetLoop::post(HttpClient* client, std::function<void()> call) {
    posted_.push_back({QPointer<HttpClient>(client), std::move(call)});
    if (!host_ || drainScheduled_) return;
    drainScheduled_ = true;
    QMetaObject::invokeMethod(host_, [this] { drain(); }, Qt::QueuedConnection);
}

void NetLoop::markPending(HttpClient* client) { pending_.emplace_back(client); }

void NetLoop::pump(int maxWaitMs) {
    if (maxWaitMs < 0 || !posted_.empty()) maxWaitMs = 0;
    if (host_) {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher) return;
        // The wake timer ends the wait when nothing else arrives in time.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(maxWaitMs);
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return;
    }
    curl_multi_poll(multi_, nullptr, 0, maxWaitMs, nullptr);
    int running = 0;
    curl_multi_perform(multi_, &running);
    afterDrive();
    drain();
}

int NetLoop::onSocketChange(CURL*, curl_socket_t socket, int what, void* loop, void*) {
    static_cast<NetLoop*>(loop)->watchSocket(socket, what);
    return 0;
}

int NetLoop::onTimerChange(CURLM*, long timeoutMs, void* loop) {
    QTimer* timer = static_cast<NetLoop*>(loop)->timer_;
    if (timeoutMs < 0) {
        timer->stop();
    } else {
        timer->start(static_cast<int>(timeoutMs));
    }
    return 0;
}

void NetLoop::watchSocket(curl_socket_t socket, int what) {
    Watch& watch = watches_[socket];
    if (what == CURL_POLL_REMOVE) {
        retireNotifier(watch.read, idleReaders_);
        retireNotifier(watch.write, idleWriters_);
        watches_.erase(socket);
        return;
    }
    const auto want = [&](QSocketNotifier*& notifier, bool write, bool wanted) {
        if (!wanted) {
            if (notifier) notifier->setEnabled(false);
            return;
        }
        if (!notifier) notifier = notifierFor(socket, write);
        notifier->setEnabled(true);
    };
    want(watch.read, /*write=*/false, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    want(watch.write, /*write=*/true, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

QSocketNotifier* NetLoop::notifierFor(curl_socket_t socket, bool write) {
    // Every request opens a socket of its own, so notifiers are kept and moved to the next socket rather than
    // made and deleted each time.
    std::vector<QSocketNotifier*>& idle = write ? idleWriters_ : idleReaders_;
    if (!idle.empty()) {
        QSocketNotifier* notifier = idle.back();
        idle.pop_back();
        notifier->setSocket(socket);
        return notifier;
    }
    auto* notifier = new QSocketNotifier(socket, write ? QSocketNotifier::Write : QSocketNotifier::Read, host_);
    const int events = write ? CURL_CSELECT_OUT : CURL_CSELECT_IN;
    QObject::connect(notifier, &QSocketNotifier::activated, host_,
                     [this, events](QSocketDescriptor descriptor) {
                         socketAction(static_cast<curl_socket_t>(descriptor), events);
                     });
    return notifier;
}

void NetLoop::retireNotifier(QSocketNotifier*& notifier, std::vector<QSocketNotifier*>& idle) {
    if (!notifier) return;
    // This can run inside the notifier's own signal: it is only switched off here, never deleted.
    notifier->setEnabled(false);
    idle.push_back(notifier);
    notifier = nullptr;
}

void NetLoop::socketAction(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    afterDrive();
}

void NetLoop::afterDrive() {
    // Finished transfers are read before any handler runs: a handler may free a transfer, and with it the key.
    std::vector<Done> done;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* key = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &key);
        if (!key) continue;
        const auto* hop = static_cast<const HttpHopKey*>(key);
        done.push_back({QPointer<HttpClient>(hop->client), hop->serial, message->data.result});
    }
    std::vector<QPointer<HttpClient>> pending;
    pending.swap(pending_);
    for (const QPointer<HttpClient>& client : pending) {
        if (client) client->deliverPending();
    }
    for (const Done& finished : done) {
        if (finished.client) finished.client->hopEnded(finished.serial, finished.result);
    }
}

void NetLoop::drain() {
    drainScheduled_ = false;
    std::deque<Posted> calls;
    calls.swap(posted_);
    for (Posted& posted : calls) {
        if (posted.client) posted.call();
    }
}
