// bytestream.h - the byte streams an HTTP client receives a body into: in memory or into a file.
#pragma once

#include "platform/base/uniquefd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

/// Where received bytes go. Bytes are only ever appended; clear() starts over at size 0.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    /// Appends count bytes; false when they cannot be stored (nothing is then appended).
    virtual bool write(const void* data, std::size_t count) = 0;
    /// Bytes held.
    virtual std::uint64_t size() const noexcept = 0;
    /// Empties the stream; false when that fails.
    virtual bool clear() = 0;
};

/// Bytes in memory: in a vector of its own, or in one the caller lends (a request record's body).
class MemoryStream final : public ByteStream {
public:
    MemoryStream() noexcept : bytes_(&own_) {}
    /// Appends to target, which must outlive the stream.
    explicit MemoryStream(std::vector<std::uint8_t>& target) noexcept : bytes_(&target) {}
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    bool write(const void* data, std::size_t count) override;
    std::uint64_t size() const noexcept override { return bytes_->size(); }
    bool clear() override;
    const std::vector<std::uint8_t>& bytes() const noexcept { return *bytes_; }
    /// The bytes as one string (for texts such as an update reply).
    std::string text() const { return std::string(bytes_->begin(), bytes_->end()); }

private:
    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>* bytes_;
};

/// A file created or truncated for writing; closed when the stream goes.
class FileStream final : public ByteStream {
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    /// Creates or truncates path for writing, never through a symbolic link (ELOOP), a new file readable by the
    /// user alone (mode 0600 less the umask). False with error() set to the errno when it cannot; a file already
    /// open is closed first.
    bool open(const std::string& path);
    /// Creates path as a new file with mode (less the umask): fails with EEXIST when anything, a symbolic link
    /// too, is already there, so the file written is always one of the caller's own.
    bool create(const std::string& path, int mode);
    /// Closes the file; writes fail from then on. Nothing when none is open.
    void close() noexcept { fd_.reset(); }
    bool write(const void* data, std::size_t count) override;
    std::uint64_t size() const noexcept override { return size_; }
    bool clear() override;
    /// The errno of the first failure, 0 when none.
    int error() const noexcept { return error_; }
    bool isOpen() const noexcept { return fd_.get() >= 0; }

private:
    bool openWith(const std::string& path, int flags, mode_t mode);

    UniqueFd fd_;
    std::uint64_t size_ = 0;
    int error_ = 0;
};
