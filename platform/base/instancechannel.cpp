// instancechannel.cpp - per-user local sockets between running instances.
//
// A receiver becomes reachable only once it listens: it binds a private temporary name, listens, and then, holding
// the caption's claim, renames that socket to the caption's name, replacing whatever a gone receiver left there. So
// a sender never meets a half-made socket. The folder lock orders the few steps that decide a name: a claim is
// taken under it, a claim let go removes its lock file under it, a receiver that ends removes its socket under it,
// and a sender that met a stale socket looks at the caption's lock and removes the socket under it. A caption's lock
// is taken only under the folder lock, so a failed attempt always means a live holder, never a sender looking.
//
// Every name a receiver binds fits a socket address before anyone claims a caption: a channel folder too long
// for the longest of them (the temporary name) is not used at all, so a claim never belongs to a receiver that
// cannot listen.
#include "platform/base/instancechannel.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/tickcount.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <time.h>

namespace {

/// The mark every command begins with ("ZOL2"), before its length. Receivers of earlier builds know only "ZOL1"
/// (whose commands they act on without an answer): they close a connection with this mark after its header,
/// unread and unanswered, which the sender tells from a receiver that answers.
constexpr std::uint32_t kCommandMark = 0x324C4F5A;
constexpr std::size_t kHeaderBytes = 2 * sizeof(std::uint32_t);
/// The byte a receiver answers a whole command with.
constexpr unsigned char kAcknowledgement = 0x06;
/// How long a sender waits for a full listen queue to take its connection before giving up.
constexpr int kConnectTimeoutSeconds = 10;
constexpr std::size_t kSocketPathMax = sizeof(sockaddr_un{}.sun_path) - 1;
/// The hex digits of a receiver's temporary name: the process id, then the receiver's address.
constexpr int kTemporaryPidDigits = 8;
constexpr int kTemporaryAddressDigits = 16;
/// The hex digits of a caption's hashed name, which stands for a readable name too long for a socket address.
constexpr int kHashDigits = 16;
/// The longest name, "/" included, that the channel binds in its folder: a receiver's temporary name ("/." and
/// its hex digits). A caption's own name is shorter or replaced by its hashed form ("/h" and its digits).
constexpr std::size_t kLongestSocketName = 2 + kTemporaryPidDigits + kTemporaryAddressDigits;
static_assert(2 + kHashDigits <= kLongestSocketName, "a folder that fits the longest name fits the hashed one");

std::u16string quoted(const std::string& path) { return u"\"" + utf8ToUtf16(path) + u"\""; }

/// Why folder cannot hold the channel, for the user: too long for the socket names made in it, or not a private
/// folder of this user (made when missing). Empty when it can.
std::u16string channelFolderProblem(const std::string& folder) {
    if (folder.size() + kLongestSocketName > kSocketPathMax) {
        return u"The folder of the instances' sockets " + quoted(folder) + u" is too long a path (" +
               decimalText(folder.size()) + u" bytes) for the names of its sockets, which allow " +
               decimalText(kSocketPathMax - kLongestSocketName) + u" bytes at most.";
    }
    return privateFolderProblem(folder, u"The folder of the instances' sockets");
}

bool fitsSocketAddress(const std::string& path) { return !path.empty() && path.size() <= kSocketPathMax; }

bool makeAddress(const std::string& path, sockaddr_un& address) {
    if (!fitsSocketAddress(path)) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

UniqueFd newSocket(int extraType) {
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | extraType, 0));
}

/// Connects to the socket file at path. Returns the connection, or an invalid one with errno set.
UniqueFd connectTo(const std::string& path) {
    sockaddr_un address {};
    if (!makeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return {};
    }
    UniqueFd fd = newSocket(0);
    if (!fd.valid()) return {};
    // The time-out bounds a full listen queue; the command's writes have a stall bound of their own.
    const timeval timeout{kConnectTimeoutSeconds, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int result;
    do {
        result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return {};
    return fd;
}

std::string lockPathOf(const std::string& socketPath) { return socketPath + ".lock"; }

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

/// The channel folder's lock (an exclusive flock on the folder itself), held while a name in it is decided.
class FolderLock {
public:
    /// Waits up to waitMs for the lock; its holders keep it for a few file operations only.
    explicit FolderLock(const std::string& folder, int waitMs = InstanceClaim::kFolderWaitMs)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)) {
        if (!fd_.valid()) return;
        for (int waited = 0;; ++waited) {
            if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            busy_ = errno == EWOULDBLOCK;
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) return;
            const timespec oneMillisecond{0, 1000000};
            nanosleep(&oneMillisecond, nullptr);
        }
    }
    bool locked() const noexcept { return locked_; }
    /// Not locked because another holder kept the lock for the whole wait.
    bool busy() const noexcept { return !locked_ && busy_; }

private:
    UniqueFd fd_;  // closing it lets go of the lock
    bool locked_ = false;
    bool busy_ = false;
};

/// Opens (making it when missing) the lock file at path, under the folder lock. Anything else standing at its
/// name (a link, a folder, a pipe, a socket) is removed first: the channel folder is this user's alone, and a
/// caption whose lock file cannot be had could never be claimed. Invalid with errno set when that fails.
UniqueFd openLockFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if ((S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0) return {};
    }
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!lock.valid()) return {};
    if (fstat(lock.get(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;  // something came to stand there between the removal and the open
        return {};
    }
    return lock;
}

/// Removes the socket file at path, which refused a connection, when no receiver holds its caption's lock; then
/// its lock file is left over from a gone receiver too and goes as well. Leaves everything when it cannot tell.
void removeIfStale(const std::string& path) {
    const FolderLock folderLock(folderOf(path));
    if (!folderLock.locked()) return;
    const std::string lockPath = lockPathOf(path);
    UniqueFd owner(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!owner.valid() && errno != ENOENT) return;
    if (owner.valid() && ::flock(owner.get(), LOCK_EX | LOCK_NB) != 0) return;  // a live receiver's
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    if (owner.valid()) ::unlink(lockPath.c_str());
}

/// Connects to path; a socket file there that refuses the connection is removed when it is stale.
UniqueFd connectOrRemoveStale(const std::string& path) {
    UniqueFd fd = connectTo(path);
    if (!fd.valid() && errno == ECONNREFUSED) {
        removeIfStale(path);
        errno = ECONNREFUSED;
    }
    return fd;
}

std::uint64_t captionHash(std::string_view bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

void appendHex(std::string& out, std::uint64_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

/// Waits up to ms for events on fd. False when nothing came in time; true when they came, or the connection
/// ended or failed (the next call on it tells).
bool waitFor(int fd, short events, int ms) {
    pollfd watched{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

/// The failure a send call's errno stands for: the receiver closed its end, or something else failed.
InstanceSendFailure failureOf(int error) {
    return error == EPIPE || error == ECONNRESET ? InstanceSendFailure::Refused : InstanceSendFailure::Failed;
}

/// Writes size bytes, waiting up to stallMs each time the receiver takes nothing. None when all went.
InstanceSendFailure writeAll(int fd, const unsigned char* data, std::size_t size, int stallMs) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return failureOf(errno);
            if (!waitFor(fd, POLLOUT, stallMs)) return InstanceSendFailure::NoAnswer;
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return InstanceSendFailure::None;
}

/// Waits up to stallMs for the receiver's acknowledgement of a whole command. None when it came.
InstanceSendFailure awaitAcknowledgement(int fd, int stallMs) {
    for (;;) {
        unsigned char answer = 0;
        const ssize_t got = ::recv(fd, &answer, 1, MSG_DONTWAIT);
        if (got == 1) return answer == kAcknowledgement ? InstanceSendFailure::None : InstanceSendFailure::Refused;
        if (got == 0) return InstanceSendFailure::Refused;  // closed unanswered
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return failureOf(errno);
        if (!waitFor(fd, POLLIN, stallMs)) return InstanceSendFailure::NoAnswer;
    }
}

/// The process holding an flock on the file at path, from the kernel's lock table; 0 when none is found there
/// (no lock, or a holder this process cannot see).
pid_t flockHolder(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    pid_t holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
        char kind[16];
        char mode[16];
        long pid = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*d: %15s %*s %15s %ld %x:%x:%llu", kind, mode, &pid, &major, &minor, &inode) != 6)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || pid <= 0) continue;
        if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino)
            holder = static_cast<pid_t>(pid);
    }
    std::fclose(locks);
    return holder;
}

/// The name a receiver binds before it is placed under its caption's name: unique to the receiver, and no
/// longer than kLongestSocketName.
std::string temporaryNameIn(const std::string& folder, const void* receiver) {
    std::string name = folder + "/.";
    appendHex(name, static_cast<std::uint64_t>(getpid()), kTemporaryPidDigits);
    appendHex(name, reinterpret_cast<std::uintptr_t>(receiver), kTemporaryAddressDigits);
    return name;
}

}  // namespace

std::string instanceChannelFolder() {
    std::u16string ignored;
    return instanceChannelFolder(ignored);
}

std::string instanceChannelFolder(std::u16string& problem) {
    problem.clear();
    // A runtime folder that cannot hold the channel (missing, another user's, too long a path) is passed over as
    // an unset one is: a start that used no channel would run beside the instance unseen.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folder += "/zolvane-instances";
        if (channelFolderProblem(folder).empty()) return folder;
    }
    const std::u16string temp = privateTempFolder(problem);
    if (temp.empty()) return {};
    const std::string folder = utf16ToUtf8(temp) + "/instances";
    problem = channelFolderProblem(folder);
    return problem.empty() ? folder : std::string();
}

std::string instanceSocketPath(std::u16string_view caption) {
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    const std::string bytes = utf16ToUtf8(caption);
    // "c" names hold the caption readably; names starting with "." are the receivers' temporary names.
    std::string name = "c";
    for (const unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            appendHex(name, c, 2);
        }
    }
    std::string path = joinText({folder, "/", name});
    if (fitsSocketAddress(path)) return path;
    std::string hashed("h");
    appendHex(hashed, captionHash(bytes), kHashDigits);
    return joinText({folder, "/", hashed});  // it fits: the folder was checked for the longest name
}

bool instancePeerIsUser(int fd, uid_t uid) noexcept {
    if (fd < 0) return false;
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
    return credentials.uid == uid;
}

bool instanceProcessStopped(pid_t pid) noexcept {
    if (pid <= 0) return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (!file) return false;
    char stat[512];
    const std::size_t got = std::fread(stat, 1, sizeof stat - 1, file);
    std::fclose(file);
    stat[got] = '\0';
    // "pid (name) S ...": the name may hold anything, ")" too, so the state follows the last ")".
    const char* close = std::strrchr(stat, ')');
    return close && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

InstanceConnection::InstanceConnection(UniqueFd fd) noexcept : fd_(std::move(fd)) {
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (fd_.valid() && getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
        size == sizeof credentials) {
        receiverPid_ = credentials.pid;
    }
}

InstanceConnection InstanceConnection::find(const char16_t* caption) {
    if (caption) {
        const std::string path = instanceSocketPath(caption);
        if (path.empty()) return {};
        return InstanceConnection(connectOrRemoveStale(path));
    }
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        UniqueFd fd = connectOrRemoveStale(path);
        if (fd.valid()) return InstanceConnection(std::move(fd));
    }
    return {};
}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
    if (this == &other) return *this;
    release();
    lock_ = std::move(other.lock_);
    caption_ = std::exchange(other.caption_, {});
    socketPath_ = std::exchange(other.socketPath_, {});
    return *this;
}

int InstanceClaim::take(std::u16string_view caption, int folderWaitMs) {
    release();
    const std::string path = instanceSocketPath(caption);
    if (path.empty()) return kNoFolder;
    const FolderLock folderLock(folderOf(path), folderWaitMs);
    if (folderLock.busy()) return kBusy;
    if (!folderLock.locked()) return kSocketError;
    UniqueFd lock = openLockFile(lockPathOf(path));
    if (!lock.valid()) return kSocketError;
    // A lock file whose holder has ended is unlocked: the kernel let go of it with the process.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? kInUse : kSocketError;
    lock_ = std::move(lock);
    caption_ = caption;
    socketPath_ = path;
    return kClaimed;
}

void InstanceClaim::release() noexcept {
    if (!lock_.valid()) return;
    {
        // The lock file goes only under the folder lock, where nobody is between opening it and locking it;
        // without the folder lock it stays, and the next claim locks it as it is.
        const FolderLock folderLock(folderOf(socketPath_));
        const std::string lockPath = lockPathOf(socketPath_);
        struct stat held {};
        struct stat st {};
        if (folderLock.locked() && fstat(lock_.get(), &held) == 0 && lstat(lockPath.c_str(), &st) == 0 &&
            st.st_ino == held.st_ino) {
            ::unlink(lockPath.c_str());
        }
    }
    lock_.reset();  // after the folder lock: a new holder may take the caption from here on
    caption_.clear();
    socketPath_.clear();
}

namespace {

/// Why a claim could not be taken (take's result), for the user.
std::u16string channelProblem(int taken, std::u16string_view caption) {
    const int error = errno;
    std::u16string problem;
    const std::string folder = instanceChannelFolder(problem);
    if (taken == InstanceClaim::kNoFolder || folder.empty()) return problem;
    return u"The lock file of the instances " + quoted(lockPathOf(instanceSocketPath(caption))) +
           u" cannot be used: " + utf8ToUtf16(std::strerror(error)) + u".";
}

}  // namespace

InstanceStart startInstance(const char16_t* wanted, std::u16string_view caption, const InstanceStartWait& wait) {
    const auto now = [&wait] { return wait.clock ? wait.clock() : getTickCount64(); };
    const std::uint64_t deadline = now() + static_cast<std::uint64_t>(std::max(wait.boundMs, 0));
    InstanceStart start;
    for (;;) {
        start.running = InstanceConnection::find(wanted);
        if (start.running.valid()) {
            start.role = InstanceStart::Role::Running;
            return start;
        }
        // The folder's lock is not waited for here but looked for again, within this wait's bound and on its clock.
        const int taken = start.claim.take(caption, /*folderWaitMs=*/0);
        if (taken == InstanceClaim::kClaimed) {
            start.role = InstanceStart::Role::First;
            return start;
        }
        // Only a live holder or a busy folder refuses the claim; with no usable channel there is nothing to wait
        // for either.
        if (taken != InstanceClaim::kInUse && taken != InstanceClaim::kBusy) {
            start.role = InstanceStart::Role::First;
            start.problem = channelProblem(taken, caption);
            return start;
        }
        // The holder is starting: its receiver comes once its window exists, or it ends and frees the claim.
        if (now() >= deadline) {
            // Which lock kept this start out, and whether its holder can still let go of it (a stopped process
            // cannot until it is continued).
            const std::string socketPath = instanceSocketPath(caption);
            start.role = taken == InstanceClaim::kBusy ? InstanceStart::Role::FolderLocked : InstanceStart::Role::NotReady;
            start.lockedPath = taken == InstanceClaim::kBusy ? folderOf(socketPath) : lockPathOf(socketPath);
            start.holder = flockHolder(start.lockedPath);
            start.holderStopped = instanceProcessStopped(start.holder);
            return start;
        }
        if (wait.pause) {
            wait.pause(kInstanceStartLookMs);
        } else {
            const timespec look{0, kInstanceStartLookMs * 1000000L};
            nanosleep(&look, nullptr);
        }
    }
}

bool InstanceConnection::send(std::u16string_view text, int stallMs, InstanceSendFailure* failure) {
    InstanceSendFailure ignored;
    InstanceSendFailure& why = failure ? *failure : ignored;
    UniqueFd fd = std::move(fd_);
    if (!fd.valid() || text.size() > kInstanceCommandMaxUnits) {
        why = InstanceSendFailure::NoConnection;
        return false;
    }
    const std::uint32_t header[2] = {kCommandMark, static_cast<std::uint32_t>(text.size())};
    why = writeAll(fd.get(), reinterpret_cast<const unsigned char*>(header), sizeof header, stallMs);
    if (why == InstanceSendFailure::None) {
        why = writeAll(fd.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size() * sizeof(char16_t),
                       stallMs);
    }
    // Closing without the answer (fd's end) makes the receiver drop the command, however much of it it has.
    if (why == InstanceSendFailure::None) why = awaitAcknowledgement(fd.get(), stallMs);
    if (why == InstanceSendFailure::NoAnswer && instanceProcessStopped(receiverPid_)) why = InstanceSendFailure::Stopped;
    return why == InstanceSendFailure::None;
}

bool postInstanceCommand(const char16_t* caption, std::u16string_view text) {
    InstanceConnection connection = InstanceConnection::find(caption);
    return connection.send(text);
}

/// One accepted connection: the bytes read so far and, once the header is in, the text's length.
struct InstanceChannelReceiver::Connection {
    UniqueFd fd;
    std::string bytes;
    std::size_t expectedBytes = 0;  ///< header and text; 0 until the header is read
    std::uint64_t deadline = 0;     ///< on the receiver's clock: closed unfinished from then on
};

InstanceChannelReceiver::InstanceChannelReceiver(CommandHandler handler, uid_t allowedUid, Clock clock)
    : handler_(std::move(handler)), allowedUid_(allowedUid), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return getTickCount64(); };
}

InstanceChannelReceiver::~InstanceChannelReceiver() {
    connections_.clear();
    if (path_.empty()) return;
    const FolderLock folderLock(folderOf(path_));
    if (!folderLock.locked()) return;  // the socket stays, and the next holder of the claim replaces it
    // Only our own file: an outside hand may have put another there.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
}  // claim_ lets go of the caption after the folder lock is let go, removing its lock file

int InstanceChannelReceiver::listen(std::u16string_view caption) {
    if (listen_.valid()) return kInUse;
    InstanceClaim claim;
    const int claimed = claim.take(caption);
    if (claimed != InstanceClaim::kClaimed) return claimed;
    return listen(claim);
}

int InstanceChannelReceiver::listen(InstanceClaim& claim) {
    if (listen_.valid() || !claim.held()) return kInUse;
    // Whatever ends this call but success lets go of the claim, keeping errno: a claim without a receiver would
    // have every later start wait for one.
    struct ReleaseUnlessListening {
        InstanceClaim& claim;
        ~ReleaseUnlessListening() {
            const int savedErrno = errno;
            claim.release();
            errno = savedErrno;
        }
    } releaseUnlessListening{claim};
    const std::string& path = claim.socketPath();
    const std::string temporary = temporaryNameIn(folderOf(path), this);
    sockaddr_un address {};
    if (!makeAddress(temporary, address)) return kNoFolder;

    UniqueFd fd = newSocket(SOCK_NONBLOCK);
    if (!fd.valid()) return kSocketError;
    ::unlink(temporary.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return kSocketError;
    // The claim keeps every other receiver and every stale-socket removal away from the name: whatever stands
    // there belongs to nobody and is replaced. The rename replaces a file of any kind but not a folder, which goes
    // first with all it holds (the channel folder is this user's alone, and nothing in it is followed).
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const bool placed = ::listen(fd.get(), SOMAXCONN) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0 &&
                        lstat(path.c_str(), &st) == 0;
    const int savedErrno = errno;
    ::unlink(temporary.c_str());  // still there unless the rename moved it
    if (!placed) {
        errno = savedErrno;
        return kSocketError;
    }
    inode_ = st.st_ino;
    listen_ = std::move(fd);
    path_ = path;
    claim_ = std::move(claim);
    return kListening;
}

std::vector<int> InstanceChannelReceiver::acceptConnections() {
    std::vector<int> accepted;
    if (!listen_.valid() || acceptPaused()) return accepted;
    while (connections_.size() < kInstanceMaxConnections) {
        UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory: the connection stays queued and the socket readable, so trying again
            // at once would only spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK) pauseAccepting();
            break;
        }
        acceptPauseMs_ = 0;
        // Refused at the socket: another user's process never has a byte read.
        if (!instancePeerIsUser(fd.get(), allowedUid_)) continue;
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(fd);
        connection->deadline = clock_() + kInstanceCommandTimeoutMs;
        accepted.push_back(connection->fd.get());
        connections_.push_back(std::move(connection));
    }
    return accepted;
}

void InstanceChannelReceiver::pauseAccepting() {
    acceptPauseMs_ =
        acceptPauseMs_ == 0 ? kInstanceAcceptPauseMs : std::min(2 * acceptPauseMs_, kInstanceAcceptPauseMaxMs);
    acceptPausedUntil_ = clock_() + static_cast<std::uint64_t>(acceptPauseMs_);
}

bool InstanceChannelReceiver::acceptPaused() const {
    return connections_.size() >= kInstanceMaxConnections || clock_() < acceptPausedUntil_;
}

int InstanceChannelReceiver::msUntilTimeout() const {
    const std::uint64_t now = clock_();
    std::uint64_t next = acceptPausedUntil_ > now ? acceptPausedUntil_ : UINT64_MAX;
    for (const auto& connection : connections_) next = std::min(next, connection->deadline);
    if (next == UINT64_MAX) return -1;
    return next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, INT32_MAX));
}

std::vector<int> InstanceChannelReceiver::handleTimeouts() {
    std::vector<int> closed;
    const std::uint64_t now = clock_();
    std::erase_if(connections_, [&](const std::unique_ptr<Connection>& connection) {
        if (connection->deadline > now) return false;
        closed.push_back(connection->fd.get());
        return true;
    });
    return closed;
}

bool InstanceChannelReceiver::readConnection(int fd) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [fd](const std::unique_ptr<Connection>& c) { return c->fd.get() == fd; });
    if (it == connections_.end()) return true;
    std::u16string text;
    bool whole = false;
    bool finished = false;
    // A command too large for the memory left is dropped with its connection, unanswered: the sender learns it
    // was not taken, and the receiver goes on serving the others.
    try {
        whole = readInto(**it, text, finished);
    } catch (const std::bad_alloc&) {
        finished = true;
    }
    if (!whole) {
        if (finished) connections_.erase(it);
        return finished;
    }
    // The sender counts the command as delivered only with this answer. One that gave up meanwhile has closed its
    // end (the answer fails) and told its user the command was not carried out: dropped.
    ssize_t answered;
    do {
        answered = ::send(fd, &kAcknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (answered < 0 && errno == EINTR);
    connections_.erase(it);
    if (answered != 1) return true;
    ++delivered_;
    if (handler_) handler_(std::move(text));
    return true;
}

bool InstanceChannelReceiver::readInto(Connection& connection, std::u16string& text, bool& finished) {
    char buffer[16384];
    for (;;) {
        const std::size_t wanted = connection.expectedBytes ? connection.expectedBytes - connection.bytes.size()
                                                            : kHeaderBytes - connection.bytes.size();
        const ssize_t got = ::recv(connection.fd.get(), buffer, std::min(wanted, sizeof buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (got <= 0) {
            finished = true;  // ended (or failed) before the command was whole: dropped
            return false;
        }
        connection.bytes.append(buffer, static_cast<std::size_t>(got));
        if (!connection.expectedBytes && connection.bytes.size() == kHeaderBytes) {
            std::uint32_t header[2];
            std::memcpy(header, connection.bytes.data(), sizeof header);
            // Another build's mark (or too long a text): closed unread and unanswered, so its sender knows.
            if (header[0] != kCommandMark || header[1] > kInstanceCommandMaxUnits) {
                finished = true;
                return false;
            }
            connection.expectedBytes = kHeaderBytes + std::size_t{header[1]} * sizeof(char16_t);
        }
        if (connection.expectedBytes && connection.bytes.size() == connection.expectedBytes) {
            text.resize((connection.expectedBytes - kHeaderBytes) / sizeof(char16_t));
            std::memcpy(text.data(), connection.bytes.data() + kHeaderBytes, text.size() * sizeof(char16_t));
            return true;
        }
    }
}

int InstanceChannelReceiver::processEvents(int timeoutMs) {
    const int before = delivered_;
    pollOnce(timeoutMs, -1);
    return delivered_ - before;
}

void InstanceChannelReceiver::serve(int stopFd) {
    while (listen_.valid() && pollOnce(-1, stopFd)) {
    }
}

bool InstanceChannelReceiver::pollOnce(int timeoutMs, int stopFd) {
    if (!listen_.valid()) return true;
    handleTimeouts();
    std::vector<pollfd> fds;
    if (stopFd >= 0) fds.push_back({stopFd, POLLIN, 0});
    const std::size_t first = fds.size();
    const bool accepting = !acceptPaused();
    if (accepting) fds.push_back({listen_.get(), POLLIN, 0});
    for (const auto& connection : connections_) fds.push_back({connection->fd.get(), POLLIN, 0});
    const int untilTimeout = msUntilTimeout();
    if (untilTimeout >= 0 && (timeoutMs < 0 || untilTimeout < timeoutMs)) timeoutMs = untilTimeout;
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) return false;  // cannot wait any more: a serving thread would spin
    if (ready > 0) {
        if (stopFd >= 0 && fds[0].revents) return false;
        // Connections in the order they were accepted, then the new ones.
        for (std::size_t i = first + (accepting ? 1 : 0); i < fds.size(); ++i) {
            if (fds[i].revents) readConnection(fds[i].fd);
        }
        if (accepting && fds[first].revents) {
            for (const int fd : acceptConnections()) readConnection(fd);
        }
    }
    handleTimeouts();
    return true;
}
