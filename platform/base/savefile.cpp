// savefile.cpp - a file opened for saving, so that a save that fails part-way never damages what was there.
#include "platform/base/savefile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTemporaryPrefix[] = "~zol_";
constexpr int kNameTries = 100;
// The stream's buffer: large writes of many short lines then reach the kernel in few calls.
constexpr std::size_t kStreamBuffer = 64 * 1024;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string randomSuffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kChars[pick(device)];
    return suffix;
}

}  // namespace

SaveFile::~SaveFile() { discard(); }

int SaveFile::open(const std::string& path, bool append) {
    discard();
    const int error = append ? openAppend(path) : openReplace(path);
    if (error != 0) discard();
    return error;
}

int SaveFile::openReplace(const std::string& path) {
    target_ = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Replace the file the link names and keep the link; a dangling link is replaced itself.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (exists && !S_ISREG(existing.st_mode)) {
        mode_ = Mode::InPlace;
        UniqueFd fd(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!fd.valid()) return errno;
        return attachStream(fd.release(), "wb");
    }

    const std::string folder = folderOf(target_);
    UniqueFd fd;
    for (int attempt = 0; attempt < kNameTries && !fd.valid(); ++attempt) {
        temporary_ = folder + "/" + kTemporaryPrefix + randomSuffix();
        // Mode 0666 less the umask, as any new file; an existing target's bits are copied below.
        fd.reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.valid() && errno != EEXIST) {
            const int error = errno;
            temporary_.clear();
            return error;
        }
    }
    if (!fd.valid()) {
        temporary_.clear();
        return EEXIST;
    }
    mode_ = Mode::Replace;
    // Best effort: a file system without permission bits refuses, and the save goes on.
    if (exists) (void)::fchmod(fd.get(), existing.st_mode & 07777);
    return attachStream(fd.release(), "wb");
}

int SaveFile::openAppend(const std::string& path) {
    target_ = path;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT) {
        fd.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        created_ = fd.valid();
    }
    if (!fd.valid()) return errno;
    struct stat existing {};
    if (::fstat(fd.get(), &existing) != 0) return errno;
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    oldSize_ = existing.st_size;
    mode_ = S_ISREG(existing.st_mode) ? Mode::Append : Mode::InPlace;
    if (mode_ == Mode::Append) {
        keep_.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        if (!keep_.valid()) return errno;
    }
    return attachStream(fd.release(), "ab");
}

int SaveFile::attachStream(int fd, const char* streamMode) {
    stream_ = ::fdopen(fd, streamMode);
    if (!stream_) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
    return 0;
}

int SaveFile::closeStream() noexcept {
    if (!stream_) return 0;
    const int result = std::fclose(stream_);
    stream_ = nullptr;
    return result == 0 ? 0 : errno;
}

int SaveFile::commit() {
    if (mode_ == Mode::Closed || !stream_) return EBADF;
    int error = 0;
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno ? errno : EIO;
    // Data on disk before the rename, so a crash cannot leave an empty file under the target's name. Pipes
    // and devices cannot be synced.
    if (error == 0 && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    const int closeError = closeStream();
    if (error == 0) error = closeError;
    if (error == 0 && mode_ == Mode::Replace && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        discard();
        return error;
    }
    mode_ = Mode::Closed;
    temporary_.clear();
    keep_.reset();
    return 0;
}

void SaveFile::discard() noexcept {
    closeStream();
    switch (mode_) {
    case Mode::Replace:
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        break;
    case Mode::Append:
        if (created_) {
            ::unlink(target_.c_str());
        } else if (keep_.valid()) {
            (void)::ftruncate(keep_.get(), static_cast<off_t>(oldSize_));
        }
        break;
    case Mode::InPlace:
    case Mode::Closed:
        break;
    }
    keep_.reset();
    temporary_.clear();
    created_ = false;
    mode_ = Mode::Closed;
}
