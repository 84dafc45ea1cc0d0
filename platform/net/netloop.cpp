// netloop.cpp - NetLoop, the HTTP multi of a thread and what drives it from a Qt event loop.
#include "platform/net/netloop_p.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>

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
    if (!QAbstractEventDispatcher::instance()) return;
    host_ = new QObject();
    timer_ = new QTimer(host_);
    timer_->setSingleShot(true);
    // A coarse timer may fire early, which would only cost the multi another round.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, host_, [this] { multi_.timerExpired(); });
    multi_.setDriver(this);
}

NetLoop::~NetLoop() {
    // The clients are gone, so no transfer is left; without the driver the multi's clean-up calls nothing here,
    // and the notifiers go with their parent.
    multi_.setDriver(nullptr);
    delete host_;
}

void NetLoop::pump(int maxWaitMs) {
    if (!host_) {
        multi_.pump(maxWaitMs);
        return;
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    // The wake timer ends the wait when nothing else arrives in time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxWaitMs < 0 ? 0 : maxWaitMs);
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void NetLoop::startTimer(long ms) {
    if (ms < 0) {
        timer_->stop();
    } else {
        timer_->start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
    }
}

void NetLoop::scheduleDrain() {
    QMetaObject::invokeMethod(host_, [this] { multi_.drainPosted(); }, Qt::QueuedConnection);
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
                         multi_.socketReady(static_cast<curl_socket_t>(descriptor), events);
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
