// netloop_p.h - NetLoop, the one libcurl multi handle of a thread and what drives it.
//
// Every HTTP client belongs to the thread that made it and shares that thread's loop. On a thread with a Qt
// event loop (the main thread, a QThread) the loop drives libcurl from that event loop: a socket notifier per
// socket libcurl watches and one timer for libcurl's time-outs, so transfers go on whenever the thread delivers
// events. A thread without a Qt event loop (a plain worker thread) drives its transfers itself by calling
// pumpHttpClients in its waits. Either way libcurl's callbacks only record what arrived; the clients' events
// run after libcurl returns, from the loop, so a handler may abort, restart or delete its client.
#pragma once

#include <curl/curl.h>

#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class HttpClient;
class QObject;
class QSocketNotifier;
class QTimer;

/// What CURLOPT_PRIVATE of every transfer points at: the client and the number of its request hop.
struct HttpHopKey {
    HttpClient* client = nullptr;
    std::uint64_t serial = 0;
};

class NetLoop {
public:
    /// The calling thread's loop, made on first use. Its kind is fixed then: Qt-driven when the thread has a Qt
    /// event dispatcher at that moment, pumped otherwise. It lives until the thread ends; the loop of the thread
    /// that runs the Qt application goes when the application object does. Clients must go before it.
    static NetLoop& forThisThread();
    ~NetLoop();
    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;

    /// Starts the transfer easy (its CURLOPT_PRIVATE an HttpHopKey); false when libcurl refuses it.
    bool add(CURL* easy);
    /// Stops the transfer easy; never called from inside a libcurl callback.
    void remove(CURL* easy);
    /// Runs call later from the loop, on this thread, unless client has been destroyed by then.
    void post(HttpClient* client, std::function<void()> call);
    /// Notes that client recorded events to deliver once the current libcurl call has returned.
    void markPending(HttpClient* client);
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
    struct Posted {
        QPointer<HttpClient> client;
        std::function<void()> call;
    };

    NetLoop();
    static void destroyMainThreadLoop();
    static int onSocketChange(CURL* easy, curl_socket_t socket, int what, void* loop, void* socketData);
    static int onTimerChange(CURLM* multi, long timeoutMs, void* loop);
    void watchSocket(curl_socket_t socket, int what);
    void retireNotifier(QSocketNotifier*& notifier, std::vector<QSocketNotifier*>& idle);
    QSocketNotifier* notifierFor(curl_socket_t socket, bool write);
    void socketAction(curl_socket_t socket, int events);
    void afterDrive();
    void drain();

    CURLM* multi_ = nullptr;
    QObject* host_ = nullptr;  ///< owned; parent of the timer and the notifiers; null without a Qt loop
    QTimer* timer_ = nullptr;
    std::unordered_map<curl_socket_t, Watch> watches_;
    std::vector<QSocketNotifier*> idleReaders_;  ///< switched off, kept for the next socket
    std::vector<QSocketNotifier*> idleWriters_;
    std::vector<QPointer<HttpClient>> pending_;
    std::deque<Posted> posted_;
    bool drainScheduled_ = false;
};
