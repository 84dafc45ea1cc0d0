// bytestream.cpp - the byte streams an HTTP client receives a body into: in memory or into a file.
#include "platform/net/core/bytestream.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <unistd.h>

// Stores received bytes either at the end of a vector or through a file descriptor. The two ways
// to open a file differ only in flags and mode and share openWith(), which resets the size and the
// error; writing and clearing then need an open descriptor and return false without one.
bool MemoryStream::write(const void* data, std::size_t count) {
    // Leaves before data is used, so a null pointer does no harm with a count of 0.
    if (count == 0) return true;
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bytes_->insert(bytes_->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return false;  // insert at the end leaves the vector as it was
    }
    return true;
}

bool MemoryStream::clear() {
    bytes_->clear();
    return true;
}

bool FileStream::open(const std::string& path) { return openWith(path, O_CREAT | O_TRUNC | O_NOFOLLOW, 0600); }

bool FileStream::create(const std::string& path, int mode) {
    return openWith(path, O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<mode_t>(mode));
}

bool FileStream::openWith(const std::string& path, int flags, mode_t mode) {
    fd_.reset();
    size_ = 0;
    error_ = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, mode);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    fd_.reset(fd);
    return true;
}

bool FileStream::write(const void* data, std::size_t count) {
    if (fd_.get() < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // One call may take only part of the data: if 600 of 1000 bytes go out, the next round offers
    // the 400 from offset 600. After EINTR the same round is repeated with done unchanged.
    while (done < count) {
        const ssize_t n = ::write(fd_.get(), bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error_ == 0) error_ = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += count;
    return true;
}

bool FileStream::clear() {
    if (fd_.get() < 0) return false;
    // Truncating does not move the file offset. Without the seek, the next write would land at the
    // old position, behind a gap of zero bytes.
    if (::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0) {
        if (error_ == 0) error_ = errno;
        return false;
    }
    size_ = 0;
    return true;
}
