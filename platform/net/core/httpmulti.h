// httpmulti.h - HttpMulti, one libcurl multi handle and the HTTP transfers it drives, with or without an event
// loop.
//
// The transfers of a multi belong to the thread that made it. libcurl's callbacks only record what arrived; the
// transfers' events run after libcurl has returned, from a drive step of the multi, so an event handler may
// abort, restart or delete its transfer. A thread without an event loop drives the multi by calling pump() in its
// waits. An event loop installs an HttpMultiDriver instead: it watches the sockets and the one timer the multi
// asks for, and calls socketReady, timerExpired and drainPosted when they fire.
//
// The multi also runs each transfer's stall check: at the end of every stall window it asks the transfer whether
// enough bytes moved, so a server that sends nothing, or next to nothing, fails the transfer even when no socket
// event ever arrives.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class HttpTransfer;

/// What CURLOPT_PRIVATE of every transfer handle points at: the transfer and the number of its request hop.
struct HttpHopKey {
    HttpTransfer* transfer = nullptr;
    std::uint64_t serial = 0;
};

/// How an event loop drives a multi. Every call comes from the multi's thread.
class HttpMultiDriver {
public:
    virtual ~HttpMultiDriver() = default;
    /// Watches socket for what (CURL_POLL_IN, CURL_POLL_OUT or CURL_POLL_INOUT) and calls socketReady when it is
    /// ready; CURL_POLL_REMOVE stops watching it. May be called from inside socketReady.
    virtual void watchSocket(curl_socket_t socket, int what) = 0;
    /// Calls timerExpired once after ms milliseconds, replacing the previous request; -1 stops the timer.
    virtual void startTimer(long ms) = 0;
    /// Calls drainPosted soon from the loop, never inside the current call.
    virtual void scheduleDrain() = 0;
};

class HttpMulti {
public:
    /// A multi driven by pump(). Raises Exception when libcurl cannot be set up.
    HttpMulti();
    /// Every transfer must have gone before.
    ~HttpMulti();
    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    /// Hands the multi to an event loop (borrowed; it must outlive the multi's transfers). Only before the first
    /// transfer starts.
    void setDriver(HttpMultiDriver* driver);
    bool driven() const noexcept { return driver_ != nullptr; }

    /// Waits up to maxWaitMs for network activity, drives the transfers and delivers their due events and posted
    /// calls. For a multi without a driver; a driven one returns at once. An event handler's exception is raised
    /// here once every other due event of the step was delivered (so are those of socketReady, timerExpired and
    /// drainPosted).
    void pump(int maxWaitMs);
    /// Ends a pump's wait at once. The one member any thread may call, while the multi exists.
    void wakeup() noexcept;

    // Called by an event loop's driver.
    /// socket is ready for events (CURL_CSELECT_IN, CURL_CSELECT_OUT).
    void socketReady(curl_socket_t socket, int events);
    /// The timer asked for by startTimer has run out.
    void timerExpired();
    /// Runs the calls posted so far.
    void drainPosted();

    // Called by the transfers.
    /// Starts the hop transfer easy of transfer; false when libcurl refuses it.
    bool add(HttpTransfer* transfer, CURL* easy);
    /// Stops the hop transfer easy; never from inside a libcurl callback.
    void remove(HttpTransfer* transfer, CURL* easy);
    /// Runs call later from a drive step, unless transfer has been destroyed by then.
    void post(HttpTransfer* transfer, std::function<void()> call);
    /// Notes that transfer recorded events to deliver once the current libcurl call has returned.
    void markPending(HttpTransfer* transfer);

private:
    /// A transfer that may be destroyed before its turn comes.
    struct Ref {
        std::weak_ptr<const char> life;
        HttpTransfer* transfer = nullptr;
        HttpTransfer* get() const noexcept { return life.expired() ? nullptr : transfer; }
    };
    struct Posted {
        Ref transfer;
        std::function<void()> call;
    };
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    static Ref refOf(HttpTransfer* transfer);
    static int onSocketChange(CURL* easy, curl_socket_t socket, int what, void* multi, void* socketData);
    static int onTimerChange(CURLM* multi, long timeoutMs, void* self);
    // The steps of a drive: each delivers all it has and keeps the first exception of a handler in first.
    void afterDrive(std::exception_ptr& first);
    void checkStalls(std::exception_ptr& first);
    void drainPosted(std::exception_ptr& first);
    void rearm();

    CURLM* multi_ = nullptr;
    HttpMultiDriver* driver_ = nullptr;
    std::vector<HttpTransfer*> active_;  ///< transfers with a hop in the multi
    std::vector<Ref> pending_;
    std::deque<Posted> posted_;
    bool drainScheduled_ = false;
    std::uint64_t curlDueAt_ = kNever;   ///< when libcurl's own timer runs out (tick count)
    std::uint64_t armedAt_ = kNever;     ///< when the driver's timer was last asked to fire
};
