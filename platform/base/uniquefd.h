// uniquefd.h - owner of one POSIX file descriptor, closed on every return and throw.
#pragma once

#include <cerrno>

#include <unistd.h>

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    /// Hands the descriptor over; this guard no longer closes it.
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    /// Closes the descriptor held (errors ignored) and takes fd.
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    /// Closes now; 0, or the errno value of close (the descriptor is gone either way).
    int close() noexcept {
        if (fd_ < 0) return 0;
        const int result = ::close(release());
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};
