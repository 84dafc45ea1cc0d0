// loopbackserver.h - a scripted HTTP and HTTPS server on 127.0.0.1 for the tests of the HTTP client.
//
// It listens on a port the system picks, on the loopback address only, and answers each connection on a
// thread of its own with the route scripted for the request's path (a 404 without one), then closes the
// connection. Every request is recorded raw, head and body. Every wait is bounded: reads and writes time out
// after a few seconds, and the server stops accepting once its lifetime has passed, so a test that goes wrong
// cannot hang on it. The destructor stops it and joins its threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// What the server answers for one path.
struct LoopbackRoute {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;   ///< whole lines without the line end: "Content-Type: text/html"
    std::vector<std::string> cookies;   ///< one Set-Cookie line each
    std::string location;               ///< a Location line when not empty
    std::string body;
    bool chunked = false;               ///< the body in chunks of up to 7 bytes, without Content-Length
    int delayMs = 0;                    ///< waits this long before answering
    /// Answers only once the test calls releaseHeldAnswers, so that a test can have several answers come
    /// together however slowly its requests arrive; bounded by the server's lifetime.
    bool held = false;
    bool neverAnswer = false;           ///< reads the request and keeps the connection open without answering
    bool closeMidBody = false;          ///< announces the whole body, sends its first half and closes
    bool endlessBody = false;           ///< no length, then body bytes without end until the client goes
    int trickleMs = 0;                  ///< sends the body one byte at a time, this many milliseconds apart
    /// When not negative, sends this many body bytes, then the rest only once the test calls releaseHeldAnswers
    /// (bounded by the server's lifetime), so that a test sees a transfer midway however loaded the machine is.
    int holdAfterBytes = -1;
    int headStatus = 0;                 ///< when not 0, a HEAD request gets this status (and no Location)
};

class LoopbackServer;

/// The routes of the bad servers every client meets, on server:
///   "/silent"         reads the request and never answers
///   "/trickle"        1000 body bytes, one every 20 ms
///   "/endless"        a body without end
///   "/cut"            announces 1000 body bytes, sends half and closes
///   "/loop"           a 302 redirect to itself
///   "/long-header"    a header line of 1 MiB
///   "/bad-header"     a header line without a colon
///   "/foreign-cookie" sets a cookie for another site's domain
///   "/huge-cookie"    sets a cookie with a 100 KB value
void addBadServerRoutes(LoopbackServer& server);

class LoopbackServer {
public:
    /// Plain HTTP.
    LoopbackServer();
    /// HTTPS with the PEM certificate and key files.
    LoopbackServer(const std::string& certificateFile, const std::string& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// False when the server could not start (no socket, no certificate).
    bool ok() const noexcept { return listenFd_ >= 0; }
    int port() const noexcept { return port_; }
    /// "http://127.0.0.1:<port>" + path (https for a TLS server).
    std::string url(const std::string& path) const;
    /// Answers requests for path (the request target up to any "?") with route.
    void route(const std::string& path, LoopbackRoute route);
    /// The requests received so far, each head and body as they came.
    std::vector<std::string> requests() const;
    /// Waits up to timeoutMs until at least count requests were received; true when they were.
    bool waitForRequests(std::size_t count, int timeoutMs) const;
    /// Connections accepted so far (a refused TLS handshake makes one without a request).
    std::size_t connections() const noexcept { return connections_.load(); }
    /// Connections served to their end: the answer sent (or given up) and the connection closed.
    std::size_t answered() const noexcept { return answered_.load(); }
    /// Keeps (the default) or stops keeping the requests; a benchmark's long run keeps none.
    void setRecording(bool on);
    /// Lets the answers of held routes go, those waiting and those to come.
    void releaseHeldAnswers();
    /// Stops accepting, ends the connections still open and joins every thread.
    void stop();
    /// The longest a server runs; after that it accepts nothing more.
    static constexpr int kLifetimeMs = 300000;
    /// The longest one read or write of a connection waits.
    static constexpr int kIoTimeoutMs = 5000;

private:
    void start();
    void acceptLoop();
    void serve(int fd);
    void answer(int fd, void* ssl, const std::string& request);
    bool sendAll(int fd, void* ssl, const std::string& data);
    bool waitReadable(int fd, int timeoutMs);
    bool sleepUnlessStopped(int milliseconds);
    /// Waits until releaseHeldAnswers is called; false when the server stops first.
    bool waitForRelease();

    void* sslCtx_ = nullptr;  ///< SSL_CTX*, owned; null for plain HTTP
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};  ///< written by stop() to wake every wait
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connections_{0};
    std::atomic<std::size_t> answered_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    std::map<std::string, LoopbackRoute> routes_;
    std::vector<std::string> requests_;
    bool recording_ = true;
    bool answersReleased_ = false;  ///< under mutex_
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;  ///< touched by the accepting thread and, once that has ended, by stop()
};
