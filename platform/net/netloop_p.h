// netloop_p.h - NetLoop, the HTTP multi of a thread and, on a thread with a Qt event loop, what drives it there.
//
// Every HTTP client belongs to the thread that made it and shares that thread's multi (platform/net/core). On a
// thread with a Qt event loop (the main thread, a QThread) the loop drives the multi: a socket notifier per socket
// libcurl watches and one timer for libcurl's time-outs and the stall checks, so transfers go on whenever the
// thread delivers events. A thread without a Qt event loop (a plain worker thread) drives its transfers itself by
// calling pumpHttpClients in its waits.
#pragma once

#include "platform/net/core/httpmulti.h"

#include <memory>
#include <unordered_map>
#include <vector>

class QObject;
class QSocketNotifier;
class QTimer;

class NetLoop final : private HttpMultiDriver {
public:
    /// The calling thread's loop, made on first use. Its kind is fixed then: Qt-driven when the thread has a Qt
    /// event dispatcher at that moment, pumped otherwise. It lives until the thread ends; the loop of the thread
    /// that runs the Qt application goes when the application object does. Clients must go before it.
    static NetLoop& forThisThread();
    ~NetLoop() override;
    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;

    HttpMulti& multi() noexcept { return multi_; }
    /// Waits up to maxWaitMs for network activity, drives the transfers and delivers the events and queued
    /// calls that are due. On a thread with a Qt event loop this runs that loop for the time instead.
    void pump(int maxWaitMs);
    /// True when the thread's Qt event loop drives the transfers.
    bool qtDriven() const noexcept { return host_ != nullptr; }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;   // children of host_, re-used from socket to socket
        QSocketNotifier* write = nullptr;
    };

    NetLoop();
    static void destroyMainThreadLoop();
    void watchSocket(curl_socket_t socket, int what) override;
    void startTimer(long ms) override;
    void scheduleDrain() override;
    void retireNotifier(QSocketNotifier*& notifier, std::vector<QSocketNotifier*>& idle);
    QSocketNotifier* notifierFor(curl_socket_t socket, bool write);

    QObject* host_ = nullptr;  ///< owned; parent of the timer and the notifiers; null without a Qt loop
    QTimer* timer_ = nullptr;
    std::unordered_map<curl_socket_t, Watch> watches_;
    std::vector<QSocketNotifier*> idleReaders_;  ///< switched off, kept for the next socket
    std::vector<QSocketNotifier*> idleWriters_;
    HttpMulti multi_;  ///< last: made after the host, cleaned up before it
};
