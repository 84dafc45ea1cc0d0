// loopbackserver.cpp - a scripted HTTP and HTTPS server on 127.0.0.1 for the tests of the HTTP client.
#include "tests/testsupport/loopbackserver.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Milliseconds on the steady clock, so the deadlines computed from it do not shift when the
// system's wall clock is set. Only differences between two readings mean anything.
std::uint64_t nowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

/// The Content-Length of a request head; 0 when it has none.
std::size_t contentLengthOf(const std::string& head) {
    // Header names are matched without regard to case in a lower-cased copy. The copy has the same
    // length as head, so a position found in it also fits the original.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line break ties the match to the start of a header line, so "x-content-length:"
    // does not count.
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // 17 is the length of the searched text, line break included. strtoull skips the blank after
    // the colon and stops at the first character that is not a digit; a value without digits gives
    // 0.
    return static_cast<std::size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
}

/// The path of a request line's target, without any query.
std::string pathOf(const std::string& request) {
    const std::size_t first = request.find(' ');
    if (first == std::string::npos) return {};
    const std::size_t second = request.find(' ', first + 1);
    // For "GET /a?x=1 HTTP/1.1" the blanks are at 3 and 10, so the target is the 6 characters
    // "/a?x=1", and cutting at the "?" leaves "/a".
    std::string target = request.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const std::size_t query = target.find('?');
    return query == std::string::npos ? target : target.substr(0, query);
}

// Lower-case hexadecimal without leading zeros, built from the last digit forward: 26 gives "a",
// then "1a". The loop body runs once even for 0, which gives "0" rather than an empty text.
std::string hexText(std::size_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value);
    return text;
}

}  // namespace

LoopbackServer::LoopbackServer() { start(); }

// The context is stored and the server started only once both files have loaded. After a failure
// listenFd_ stays -1, so ok() is false and no thread runs.
LoopbackServer::LoopbackServer(const std::string& certificateFile, const std::string& keyFile) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return;
    if (SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        ERR_clear_error();
        return;
    }
    sslCtx_ = ctx;
    start();
}

// The context goes last: connection threads create their SSL objects from it, and stop() returns
// only after joining them.
LoopbackServer::~LoopbackServer() {
    stop();
    if (sslCtx_) SSL_CTX_free(static_cast<SSL_CTX*>(sslCtx_));
}

// Sets up the wake pipe, then the listening socket, then the accepting thread, because that thread
// polls both descriptors from its first pass. On an early return listenFd_ keeps its -1, and
// stop() still closes the pipe.
void LoopbackServer::start() {
    // A client that hangs up while the server writes must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    if (pipe2(wakePipe_, O_CLOEXEC) != 0) return;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return;
    }
    port_ = ntohs(address.sin_port);
    listenFd_ = fd;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

std::string LoopbackServer::url(const std::string& path) const {
    return std::string(sslCtx_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::route(const std::string& path, LoopbackRoute route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

void LoopbackServer::setRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counts recorded requests, so with recording switched off the count does not grow and the wait
// can run to its timeout.
bool LoopbackServer::waitForRequests(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void LoopbackServer::releaseHeldAnswers() {
    {
        std::lock_guard lock(mutex_);
        // The flag is not set back, so a held route asked for later is answered without waiting.
        answersReleased_ = true;
    }
    // Wakes all waiters, since waitForRequests and waitForRelease share this condition variable
    // with different conditions.
    received_.notify_all();
}

bool LoopbackServer::waitForRelease() {
    std::unique_lock lock(mutex_);
    // When the lifetime runs out with neither flag set, the result is still true and the answer
    // goes out.
    received_.wait_for(lock, std::chrono::milliseconds(kLifetimeMs), [&] { return stopping_ || answersReleased_; });
    return !stopping_;
}

void LoopbackServer::stop() {
    // Only the first call does the work; the destructor's call after an explicit stop() returns
    // here.
    if (stopping_.exchange(true)) return;
    {
        // stopping_ is set outside the mutex. Without taking it here, a waiter could test its
        // condition just before the change and go to sleep just after the notify, missing the
        // wake-up.
        std::lock_guard lock(mutex_);  // a held answer sees the stop
    }
    received_.notify_all();
    if (wakePipe_[1] >= 0) {
        // Nobody reads this byte, so the pipe stays readable and each later poll on it returns at
        // once, in every thread.
        const char wake = 1;
        (void)!write(wakePipe_[1], &wake, 1);
    }
    // The accepting thread must end first: it adds to and erases from workers_ without a lock, so
    // the list may be walked only after this join.
    if (acceptThread_.joinable()) acceptThread_.join();
    for (Worker& worker : workers_) worker.thread.join();
    workers_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    for (int& fd : wakePipe_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void LoopbackServer::acceptLoop() {
    const std::uint64_t end = nowMs() + kLifetimeMs;
    while (!stopping_ && nowMs() < end) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // The 100 ms limit makes the loop look at its lifetime again even when no client comes. A
        // wake-up also goes back to the loop condition, where stopping_ is already set.
        if (poll(fds, 2, 100) <= 0 || fds[1].revents) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // Finished connection threads are joined as new ones start, so a long run keeps only a few.
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.done->load()) return false;
            worker.thread.join();
            return true;
        });
        // Shared by the thread and its Worker entry, so the flag stays valid while entries move
        // within the vector. It is set as the thread's last step, which keeps the join above
        // short.
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, fd, done] {
                                serve(fd);
                                done->store(true);
                            }),
                            done});
    }
}

bool LoopbackServer::waitReadable(int fd, int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    return poll(fds, 2, timeoutMs) > 0 && !fds[1].revents && !stopping_;
}

bool LoopbackServer::sleepUnlessStopped(int milliseconds) {
    // Polling the wake pipe serves as a sleep that stop() can cut short.
    pollfd wake{wakePipe_[0], POLLIN, 0};
    poll(&wake, 1, milliseconds);
    return !stopping_;
}

// Runs one connection on its own thread: handshake if TLS, read one request, record it, answer,
// close. A failed handshake returns early and is not counted in answered_, so connections() can
// exceed answered().
void LoopbackServer::serve(int fd) {
    timeval timeout{kIoTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    SSL* ssl = nullptr;
    if (sslCtx_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(sslCtx_));
        if (!ssl || SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
            // A client that refuses the certificate ends here.
            if (ssl) SSL_free(ssl);
            ERR_clear_error();
            close(fd);
            return;
        }
    }
    std::string request;
    std::size_t headEnd = std::string::npos;
    const std::uint64_t deadline = nowMs() + kIoTimeoutMs;
    char buffer[8192];
    while (nowMs() < deadline) {
        // Complete means head, the 4 bytes of the blank line and the announced body: with headEnd
        // 60 and a Content-Length of 5, that is 69 bytes.
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + contentLengthOf(request.substr(0, headEnd))) {
            break;
        }
        // TLS may hold decrypted bytes already, which poll cannot see.
        if (!(ssl && SSL_pending(ssl) > 0) && !waitReadable(fd, 100)) {
            if (stopping_) break;
            continue;
        }
        const int n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : static_cast<int>(read(fd, buffer, sizeof buffer));
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) headEnd = request.find("\r\n\r\n");
    }
    // A request whose head never ended is neither recorded nor answered. One whose body fell short
    // by the deadline is handled with the bytes that came.
    if (headEnd != std::string::npos) {
        {
            std::lock_guard lock(mutex_);
            if (recording_) requests_.push_back(request);
        }
        received_.notify_all();
        answer(fd, ssl, request);
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    close(fd);
    // Counted after the close, so a test that sees the number rise knows the connection is gone.
    answered_.fetch_add(1);
}

void LoopbackServer::answer(int fd, void* ssl, const std::string& request) {
    LoopbackRoute route;
    {
        std::lock_guard lock(mutex_);
        const auto found = routes_.find(pathOf(request));
        if (found != routes_.end()) {
            // Copied under the lock, so the waits and writes below run without it and a later
            // route() call does not change an answer under way.
            route = found->second;
        } else {
            route.status = 404;
            route.reason = "Not Found";
            route.body = "not found";
        }
    }
    if (route.neverAnswer) {
        // Holds the connection until the server stops or its lifetime ends.
        const std::uint64_t end = nowMs() + kLifetimeMs;
        while (!stopping_ && nowMs() < end) {
            char byte;
            // MSG_PEEK leaves data in place; a result of 0 means the client closed its end.
            if (waitReadable(fd, 100) && recv(fd, &byte, 1, MSG_PEEK) == 0) return;  // the client went away
        }
        return;
    }
    if (route.headStatus != 0 && request.starts_with("HEAD ")) {
        route.status = route.headStatus;
        route.reason = "Refused";
        route.location.clear();
    }
    if (route.held && !waitForRelease()) return;
    if (route.delayMs > 0 && !sleepUnlessStopped(route.delayMs)) return;
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + route.reason + "\r\n";
    for (const std::string& line : route.headers) head += line + "\r\n";
    for (const std::string& cookie : route.cookies) head += "Set-Cookie: " + cookie + "\r\n";
    if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
    // Without a length, the end of an endless body could be marked only by closing the connection.
    if (!route.endlessBody) {
        head += route.chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (route.endlessBody) {
        // Ends when a write fails: the client hung up, or stopped reading for longer than kIoTimeoutMs.
        const std::string block(64 * 1024, 'x');
        if (!sendAll(fd, ssl, head)) return;
        while (!stopping_ && sendAll(fd, ssl, block)) {
        }
        return;
    }
    if (route.trickleMs > 0 || route.holdAfterBytes >= 0) {
        if (!sendAll(fd, ssl, head)) return;
        // Without a hold this is the body's size, which sent does not reach inside the loop, so no
        // wait happens.
        const std::size_t heldAt = route.holdAfterBytes >= 0 ? static_cast<std::size_t>(route.holdAfterBytes)
                                                             : route.body.size();
        std::size_t sent = 0;
        while (sent < route.body.size()) {
            // With 25 body bytes and a hold after 10, bytes 0 to 9 go out, the release is awaited
            // here, and the other 15 follow.
            if (sent == heldAt && !waitForRelease()) return;
            // One byte at a time when trickling, else up to the hold and then the rest.
            const std::size_t end = route.trickleMs > 0 ? sent + 1 : (sent < heldAt ? heldAt : route.body.size());
            if (route.trickleMs > 0 && !sleepUnlessStopped(route.trickleMs)) return;
            if (!sendAll(fd, ssl, route.body.substr(sent, end - sent))) return;
            sent = end;
        }
        return;
    }
    if (route.closeMidBody) {
        // The head still announces the full size: of 1000 bytes, 500 arrive before the close.
        sendAll(fd, ssl, head + route.body.substr(0, route.body.size() / 2));
        return;
    }
    if (!route.chunked) {
        sendAll(fd, ssl, head + route.body);
        return;
    }
    if (!sendAll(fd, ssl, head)) return;
    // A body of 16 bytes goes out as chunks of 7, 7 and 2.
    for (std::size_t at = 0; at < route.body.size(); at += 7) {
        const std::string piece = route.body.substr(at, 7);
        if (!sendAll(fd, ssl, hexText(piece.size()) + "\r\n" + piece + "\r\n")) return;
    }
    // The zero-sized chunk ends the body; for an empty body it is the only one sent.
    sendAll(fd, ssl, "0\r\n\r\n");
}

// Repeats partial writes until all data is out. False means the client is gone or the send timeout
// passed, and callers then give up the answer.
bool LoopbackServer::sendAll(int fd, void* ssl, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const int n = ssl ? SSL_write(static_cast<SSL*>(ssl), data.data() + done, static_cast<int>(data.size() - done))
                          : static_cast<int>(send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void addBadServerRoutes(LoopbackServer& server) {
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    LoopbackRoute trickle;
    trickle.body = std::string(1000, 't');
    // The whole body takes at least 20 seconds, though bytes keep arriving all the while.
    trickle.trickleMs = 20;
    server.route("/trickle", trickle);
    LoopbackRoute endless;
    endless.endlessBody = true;
    server.route("/endless", endless);
    LoopbackRoute cut;
    cut.body = std::string(1000, 'c');
    cut.closeMidBody = true;
    server.route("/cut", cut);
    LoopbackRoute loop;
    loop.status = 302;
    loop.reason = "Found";
    // Each request gets the same redirect, so the chain ends only when the client stops following.
    loop.location = "/loop";
    server.route("/loop", loop);
    LoopbackRoute longHeader;
    longHeader.headers = {"X-Long: " + std::string(1024 * 1024, 'h')};
    server.route("/long-header", longHeader);
    LoopbackRoute badHeader;
    badHeader.headers = {"This line has no colon"};
    badHeader.body = "ok";
    server.route("/bad-header", badHeader);
    LoopbackRoute foreignCookie;
    foreignCookie.cookies = {"foreign=1; Domain=example.com; Path=/"};
    foreignCookie.body = "ok";
    server.route("/foreign-cookie", foreignCookie);
    LoopbackRoute hugeCookie;
    hugeCookie.cookies = {"huge=" + std::string(100 * 1000, 'v') + "; Path=/"};
    hugeCookie.body = "ok";
    server.route("/huge-cookie", hugeCookie);
}
