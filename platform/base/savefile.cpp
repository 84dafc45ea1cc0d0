// savefile.cpp - a file opened for saving, so that a save that fails part-way never damages what was there.
#include "platform/base/savefile.h"

#include "core/char16.h"
#include "platform/base/folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kTemporaryPrefix[] = "~zol_";
// Between the target's name and the random part of a temporary copy's name.
constexpr char kCopySeparator = '~';
constexpr std::size_t kRandomLength = 6;
constexpr int kNameTries = 100;
// The stream's buffer: large writes of many short lines then reach the kernel in few calls.
constexpr std::size_t kStreamBuffer = 64 * 1024;
// Bytes moved at a time between a file and its safety copy.
constexpr std::size_t kCopyChunk = 16 * 1024;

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
    std::string suffix(kRandomLength, 'x');
    for (char& c : suffix) c = kChars[pick(device)];
    return suffix;
}

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a temporary copy of target is named after: "~zol_" + target's file name + "~", or empty when a name
// that long with the random part would not fit in a file name.
std::string copyNameStart(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string_view file = slash == std::string::npos ? std::string_view(target)
                                                             : std::string_view(target).substr(slash + 1);
    std::string start = std::string(kTemporaryPrefix).append(file) + kCopySeparator;
    if (file.empty() || start.size() + kRandomLength > NAME_MAX) return {};
    return start;
}

// Creates a new file in folder with mode (less the umask): nameStart + six random characters, or "~zol_" + six
// random characters for an empty nameStart or where the folder's file system takes no name that long. The file is
// locked (lockNewCopy) for as long as fd or a duplicate of it is open. Returns 0 with fd and name set, or the
// errno value.
int createUniqueFile(const std::string& folder, std::string nameStart, mode_t mode, UniqueFd& fd,
                     std::string& name) {
    if (nameStart.empty()) nameStart = kTemporaryPrefix;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string candidate = folder + "/" + nameStart + randomSuffix();
        fd.reset(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.valid() && !lockNewCopy(fd.get())) {
            // The sweep that holds the lock removes the file; another name is tried.
            fd.reset();
            continue;
        }
        if (fd.valid()) {
            name = std::move(candidate);
            return 0;
        }
        if (errno == ENAMETOOLONG && nameStart != kTemporaryPrefix) {
            nameStart = kTemporaryPrefix;
            continue;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Links followed at most in one walk of a path, the kernel's own limit for one lookup.
constexpr int kMaxLinks = 40;

// name in folder, a path of the walk below: "" stands for the current folder.
std::string nameIn(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    // Appended piece by piece: GCC 12 at -O3 takes "/" + string for an overlapping copy (-Wrestrict).
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    if (folder != "/") path.append(folder);
    path.push_back('/');
    path.append(name);
    return path;
}

// The folder above folder, a path of the walk below, which holds no link: so its own text says which it is.
std::string folderAbove(const std::string& folder) {
    if (folder == "/") return folder;
    if (folder.empty() || folder == ".." || folder.ends_with("/..")) return nameIn(folder, "..");
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// Puts the parts of text on parts so that its first part is at the back; empty parts go, and a text that ends with
// "/" ends with the part "." (what it names must be a folder).
void pushParts(std::string_view text, std::vector<std::string>& parts) {
    if (text.ends_with('/')) parts.emplace_back(".");
    for (std::size_t end = text.size(); end > 0;) {
        const auto slash = text.rfind('/', end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (start < end) parts.emplace_back(text.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        end = slash;
    }
}

// Opens part, in the folder open as folderFd, without following a link at it. A part in the middle of the path is
// asked for as a folder first: only a lookup that wants a folder (O_DIRECTORY) mounts an automount point that is not
// mounted yet (autofs, x-systemd.automount); a bare O_PATH lookup stops at the empty mount point, and a save into a
// folder below it would fail. O_NOFOLLOW still keeps a link at the part from being followed: the kernel answers
// ENOTDIR for it, and the part is then opened as itself so that the link can be judged. No test can mount here; the
// check by hand: an x-systemd.automount entry in /etc/fstab (or an autofs map), unmounted
// (`systemctl stop <unit>.mount`), then a save to a file in a folder below the mount point succeeds and mounts it.
UniqueFd openPart(int folderFd, const std::string& part, bool last) {
    if (!last) {
        UniqueFd folder(::openat(folderFd, part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid() || errno != ENOTDIR) return folder;
    }
    return UniqueFd(::openat(folderFd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Walks path one part at a time from its first folder, each looked at through the descriptor of the folder that
// holds it and never through a link (O_PATH | O_NOFOLLOW), so the link judged is the link read. Every symbolic link
// met, in the middle of the path as at its end and in the text of the links followed, is judged by
// maySaveThroughLink against the folder it stands in before it is followed. Returns 0 with target set to the path,
// free of links, of the file the walk ends at; where the last part's chain of links ends at a name that is missing or
// cannot be looked up, target is path's own last part (a dangling link is replaced itself). Returns EACCES with
// refused set to a link that may not be followed; ELOOP for a link at the end when followLast is false; or the
// errno value of a folder of the path that cannot be looked up or read.
int resolveLinks(const std::string& path, bool followLast, std::string& target, std::string& refused) {
    if (path.empty()) return ENOENT;
    std::vector<std::string> parts;  // still to walk, the next at the back
    pushParts(path, parts);
    if (parts.empty()) parts.emplace_back(".");
    std::string folder = path.starts_with('/') ? "/" : "";
    UniqueFd folderFd(::open(folder.empty() ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) return errno;
    std::string ownLast;  // path's own last part, free of links, once the walk is there
    for (int followed = 0;;) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        const bool last = parts.empty();
        if (last && ownLast.empty()) ownLast = nameIn(folder, part);
        if (part == "." || part == "..") {
            if (part == "..") {
                UniqueFd above(::openat(folderFd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!above.valid()) return errno;
                folderFd = std::move(above);
                folder = folderAbove(folder);
            }
            if (!last) continue;
            target = folder.empty() ? "." : folder;
            return 0;
        }
        // One descriptor for the look and the read, so the text read is that of the link judged.
        UniqueFd at = openPart(folderFd.get(), part, last);
        struct stat info {};
        if (!at.valid() || ::fstat(at.get(), &info) != 0) {
            if (ownLast.empty()) return errno;
            target = ownLast;
            return 0;
        }
        const std::string name = nameIn(folder, part);
        if (!S_ISLNK(info.st_mode)) {
            if (last) {
                target = name;
                return 0;
            }
            if (!S_ISDIR(info.st_mode)) return ENOTDIR;
            folderFd = std::move(at);
            folder = name;
            continue;
        }
        if (last && !followLast) return ELOOP;
        if (followed++ == kMaxLinks) {
            if (ownLast.empty()) return ELOOP;
            target = ownLast;
            return 0;
        }
        struct stat holder {};
        if (::fstat(folderFd.get(), &holder) != 0) return errno;
        if (!maySaveThroughLink(info.st_uid, holder.st_uid, holder.st_mode, ::geteuid())) {
            refused = name;
            return EACCES;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(at.get(), "", text.data(), text.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == text.size()) return ENAMETOOLONG;
        text.resize(static_cast<std::size_t>(length));
        if (text.starts_with('/')) {
            folderFd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folderFd.valid()) return errno;
            folder.assign(1, '/');
        }
        pushParts(text, parts);
        // An empty link names nothing; the walk goes on as for a missing name.
        if (parts.empty()) {
            if (ownLast.empty()) return ENOENT;
            target = ownLast;
            return 0;
        }
    }
}

// The folder refuses new files while a file in it may still be writable.
bool folderRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Refuses what is not a regular file, then makes a descriptor opened with O_NONBLOCK block again (the flag
// only kept the open from waiting for a pipe's reader). Returns 0, EISDIR, kNotRegularFile or the errno value.
int requireRegularFile(int fd, struct stat& info) {
    if (::fstat(fd, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return SaveFile::kNotRegularFile;
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

// Gives a new copy the target's owner, group and permission bits. False when the owner or group cannot be
// had; the copy's bits are then unchanged.
bool takeOwnerAndMode(int fd, const struct stat& target) {
    struct stat copy {};
    if (::fstat(fd, &copy) != 0) return false;
    const auto uid = copy.st_uid == target.st_uid ? static_cast<uid_t>(-1) : target.st_uid;
    const auto gid = copy.st_gid == target.st_gid ? static_cast<gid_t>(-1) : target.st_gid;
    if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::fchown(fd, uid, gid) != 0) return false;
    // After fchown, which clears the set-user and set-group bits. Best effort: a file system without
    // permission bits refuses, and the save goes on.
    (void)::fchmod(fd, target.st_mode & 07777);
    return true;
}

// Carries the extended attributes of target (its access control list among them) over to the copy that will
// replace it. Security labels are left to the policy that labels the new file. False when one cannot be read
// or set: the save then writes in place, which keeps them all.
bool takeExtendedAttributes(int fd, const std::string& target) {
    ssize_t size = ::llistxattr(target.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them has none to carry
    std::string names(static_cast<std::size_t>(size), '\0');
    if (size > 0) size = ::llistxattr(target.c_str(), names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        if (std::string_view(name).starts_with("security.")) continue;
        ssize_t length = ::lgetxattr(target.c_str(), name, nullptr, 0);
        if (length < 0) return false;
        value.resize(static_cast<std::size_t>(length));
        length = ::lgetxattr(target.c_str(), name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return false;
    }
    return true;
}

// Copies the bytes of one descriptor from its start to the start of another, up to the end of the first.
// Returns 0 with copied set, or the errno value.
int copyToEnd(int from, int to, std::int64_t& copied) noexcept {
    char chunk[kCopyChunk];
    copied = 0;
    for (;;) {
        const ssize_t got = ::pread(from, chunk, sizeof chunk, static_cast<off_t>(copied));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, chunk + done, static_cast<std::size_t>(got - done),
                                         static_cast<off_t>(copied + done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return errno;
            done += put;
        }
        copied += got;
    }
}

// Removes the copy name in folderFd, found as info, unless a save is still writing it: that save holds the copy's
// lock (createUniqueFile), so only a copy whose lock can be had is removed, and it is removed while the lock is held.
// A copy that cannot be opened, locked or told apart from what the name now holds stays.
bool removeUnlessWritten(int folderFd, const char* name, const struct stat& info) {
    // O_NONBLOCK: a pipe put at the name meanwhile must not hold the sweep.
    UniqueFd copy(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The copy of a write-only file has that file's mode (0200) from its start: it opens for writing only, which
    // changes nothing in it.
    if (!copy.valid() && errno == EACCES)
        copy.reset(::openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!copy.valid()) return false;
    struct stat opened {};
    if (::fstat(copy.get(), &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) return false;
    if (::flock(copy.get(), LOCK_EX | LOCK_NB) != 0) return false;
    struct stat now {};
    if (::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != info.st_dev ||
        now.st_ino != info.st_ino)
        return false;
    return ::unlinkat(folderFd, name, 0) == 0;
}

int& plannedCommitFailure() noexcept {
    thread_local int error = 0;
    return error;
}

int& plannedRestoreFailure() noexcept {
    thread_local int error = 0;
    return error;
}

}  // namespace

SaveFile::~SaveFile() { discard(); }

void SaveFile::failNextCommit(int error) noexcept { plannedCommitFailure() = error; }

void SaveFile::failNextRestore(int error) noexcept { plannedRestoreFailure() = error; }

bool maySaveThroughLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user) noexcept {
    if (linkOwner == user || linkOwner == folderOwner) return true;
    // Where no one else may write, no one else put the link there.
    return (folderMode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SaveFile::mayPassOnRetry(int error) noexcept {
    switch (error) {
    case EAGAIN:   // a lock or a resource held for a moment
    case EBUSY:
    case EINTR:
    case ETXTBSY:  // a program file being run
    case EMFILE:   // descriptors and memory run out and come back
    case ENFILE:
    case ENOMEM:
    case EEXIST:   // every temporary name tried was taken
        return true;
    default:
        return false;
    }
}

int SaveFile::open(const std::string& path, bool append, unsigned options) {
    discard();
    keptSafetyCopy_.clear();
    refusedLink_.clear();
    followLinks_ = (options & kNoFollow) == 0;
    sync_ = (options & kNoSync) == 0;
    const int error = append ? openAppend(path) : openReplace(path);
    if (error != 0) discard();
    return error;
}

int SaveFile::openReplace(const std::string& path) {
    // Replace the file a link names and keep the link; a dangling link is replaced itself.
    if (const int error = resolveLinks(path, followLinks_, target_, refusedLink_); error != 0) return error;
    const std::string folder = folderOf(target_);
    UniqueFd fd;
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) != 0) {
        if (errno != ENOENT) return errno;
        // A new file: its copy gets the mode the file will have, 0666 less the umask; there is no narrower
        // mode to keep.
        const int error = createUniqueFile(folder, copyNameStart(target_), 0666, fd, temporary_);
        if (error != 0) return error;
        mode_ = Mode::Replace;
        return attachReplacingCopy(fd);
    }
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    if (!S_ISREG(existing.st_mode)) return kNotRegularFile;
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (existing.st_nlink > 1) return openOverwrite();

    const int error = createUniqueFile(folder, copyNameStart(target_), 0600, fd, temporary_);
    if (folderRefuses(error)) return openOverwrite();
    if (error != 0) return error;
    mode_ = Mode::Replace;
    if (!takeOwnerAndMode(fd.get(), existing) || !takeExtendedAttributes(fd.get(), target_)) {
        fd.reset();
        ::unlink(temporary_.c_str());
        temporary_.clear();
        mode_ = Mode::Closed;
        return openOverwrite();
    }
    return attachReplacingCopy(fd);
}

int SaveFile::attachReplacingCopy(UniqueFd& fd) {
    // The copy's lock lives as long as one descriptor of it is open: the stream is closed before the rename, so a
    // duplicate keeps the lock until the copy has its final name (or is gone).
    lock_.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!lock_.valid()) return errno;
    return attachStream(fd.release(), "wb");
}

int SaveFile::openOverwrite() {
    // O_NONBLOCK: a regular file was there when looked at; should a pipe stand there now, the open must not
    // wait for its reader. O_NOFOLLOW: the links at the name were judged and followed already; one put there since
    // is refused (ELOOP).
    UniqueFd fd(::open(target_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return errno;
    struct stat existing {};
    int error = requireRegularFile(fd.get(), existing);
    if (error != 0) return error;

    // A safety copy is not named after the target: it may be the one whole copy of the old bytes, and a later
    // save of the target removes only the copies named after it.
    error = createUniqueFile(folderOf(target_), {}, 0600, safety_, temporary_);
    if (folderRefuses(error)) {
        const std::string privateFolder = utf16ToUtf8(privateTempFolder());
        if (!privateFolder.empty()) error = createUniqueFile(privateFolder, {}, 0600, safety_, temporary_);
    }
    if (error != 0) return error;
    // From here a failure removes the safety copy; the target is written back only once the copy is whole.
    mode_ = Mode::Overwrite;
    std::int64_t copied = 0;
    error = copyToEnd(fd.get(), safety_.get(), copied);
    // The old bytes are on disk before the file is overwritten.
    if (error == 0 && ::fsync(safety_.get()) != 0) error = errno;
    if (error != 0) return error;
    oldSize_ = copied;
    keep_.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!keep_.valid()) return errno;
    // The stream writes from the start (pread left the offset there); commit cuts what is left of the old.
    return attachStream(fd.release(), "wb");
}

int SaveFile::openAppend(const std::string& path) {
    if (const int error = resolveLinks(path, followLinks_, target_, refusedLink_); error != 0) return error;
    // The links were followed above: the name is opened as it is, and a link there (dangling, or put there since)
    // is refused (ELOOP).
    struct stat existing {};
    const int found = ::lstat(target_.c_str(), &existing);
    if (found == 0 && S_ISLNK(existing.st_mode)) return ELOOP;
    if (found == 0 && !S_ISREG(existing.st_mode)) {
        return S_ISDIR(existing.st_mode) ? EISDIR : kNotRegularFile;
    }
    UniqueFd fd(::open(target_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() && errno == ENOENT) {
        fd.reset(::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        created_ = fd.valid();
    }
    if (!fd.valid()) return errno;
    const int error = requireRegularFile(fd.get(), existing);
    if (error != 0) return error;
    oldSize_ = existing.st_size;
    mode_ = Mode::Append;
    keep_.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!keep_.valid()) return errno;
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
    if (error == 0) error = std::exchange(plannedCommitFailure(), 0);
    if (error == 0 && mode_ == Mode::Overwrite) {
        // The new text may be shorter than the old one: what is left of the old goes.
        const off_t end = ::ftello(stream_);
        if (end < 0 || ::ftruncate(::fileno(stream_), end) != 0) error = errno;
    }
    // Data on disk before the rename, so a crash cannot leave an empty file under the target's name. EINVAL
    // and EROFS: the file system cannot sync.
    if (error == 0 && sync_ && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    const int closeError = closeStream();
    if (error == 0) error = closeError;
    if (error == 0 && mode_ == Mode::Replace && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        discard();
        return error;
    }
    if (mode_ == Mode::Overwrite) ::unlink(temporary_.c_str());
    mode_ = Mode::Closed;
    temporary_.clear();
    safety_.reset();
    keep_.reset();
    lock_.reset();
    return 0;
}

int SaveFile::restoreOldBytes() noexcept {
    if (const int planned = std::exchange(plannedRestoreFailure(), 0); planned != 0) return planned;
    std::int64_t copied = 0;
    int error = copyToEnd(safety_.get(), keep_.get(), copied);
    if (error == 0 && copied != oldSize_) error = EIO;
    if (error == 0 && ::ftruncate(keep_.get(), static_cast<off_t>(oldSize_)) != 0) error = errno;
    if (error == 0 && ::fsync(keep_.get()) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    return error;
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
    case Mode::Overwrite:
        // Before keep_ is set the target was not touched. Where the old bytes cannot be written back, the
        // safety copy stays: it is their one whole copy.
        if (!keep_.valid() || restoreOldBytes() == 0) {
            ::unlink(temporary_.c_str());
        } else {
            keptSafetyCopy_ = temporary_;
        }
        break;
    case Mode::Closed:
        break;
    }
    keep_.reset();
    safety_.reset();
    lock_.reset();
    temporary_.clear();
    created_ = false;
    mode_ = Mode::Closed;
}

bool lockNewCopy(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

std::u16string diskFullReason(const DiskFullWords& words, std::u16string_view keptCopy) {
    if (keptCopy.empty()) {
        return joinText({u"the disk is full.\n\n", words.notDone,
                         u", and the file on disk was left as it was. Free some space on the disk, then ", words.again,
                         u" again."});
    }
    // The file was written in place and could not be put back: its old contents are only in the safety copy.
    return joinText({u"the disk is full.\n\n", words.notDone,
                     u", and the file on disk could not be put back as it was; its old contents are kept in \"",
                     keptCopy, u"\". Free some space on the disk, then ", words.again,
                     u" again; keep that copy until ", words.doneWhen, u"."});
}

int removeStaleSaveCopies(const std::string& path) {
    std::string target;
    std::string refused;
    if (resolveLinks(path, /*followLast=*/true, target, refused) != 0) return 0;
    const std::string start = copyNameStart(target);
    if (start.empty()) return 0;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folderOf(target).c_str()), &::closedir);
    if (!folder) return 0;
    const int folderFd = ::dirfd(folder.get());
    const uid_t user = ::geteuid();
    int removed = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() != start.size() + kRandomLength || !name.starts_with(start)) continue;
        const std::string_view random = name.substr(start.size());
        if (!std::all_of(random.begin(), random.end(), isAsciiLetterOrDigit)) continue;
        // The entry itself, never what a link there names; unlinkat without AT_REMOVEDIR removes no folder.
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != user) continue;
        if (removeUnlessWritten(folderFd, entry->d_name, info)) ++removed;
    }
    return removed;
}

int createFileOnce(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return errno;
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (const int closeError = fd.close(); closeError != 0 && error == 0) error = closeError;
    if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) error = errno;
    ::unlink(temporary.c_str());
    return error;
}
