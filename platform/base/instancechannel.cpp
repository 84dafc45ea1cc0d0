// instancechannel.cpp - per-user local sockets between running instances.
//
// A receiver becomes reachable only once it listens: it binds a private temporary name, listens, and then
// hard-links that socket to the caption's name, which fails instead of replacing a file that is there. So a
// sender never meets a half-made socket, and two receivers never replace each other's file; a file that is
// there already and refuses connections is stale and removed before the link is tried again.
#include "platform/base/instancechannel.h"

#include "core/char16.h"
#include "platform/base/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

/// The mark every command begins with ("ZOL1"), before its length.
constexpr std::uint32_t kCommandMark = 0x314C4F5A;
constexpr std::size_t kHeaderBytes = 2 * sizeof(std::uint32_t);
/// How long a sender waits for a receiver that does not read before giving up.
constexpr int kSendTimeoutSeconds = 10;
constexpr std::size_t kSocketPathMax = sizeof(sockaddr_un{}.sun_path) - 1;

/// Makes folder (mode 0700 whatever the umask) when missing and checks what stands there: a real folder
/// (not a link) of this user with mode 0700.
bool makePrivateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) == 0) {
        if (chmod(folder.c_str(), 0700) != 0) return false;
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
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
    // The time-out bounds both a full listen queue and, later, a receiver that stops reading.
    const timeval timeout{kSendTimeoutSeconds, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int result;
    do {
        result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return {};
    return fd;
}

/// Connects to path; a socket file there that refuses the connection is stale and is removed.
UniqueFd connectOrRemoveStale(const std::string& path) {
    UniqueFd fd = connectTo(path);
    if (!fd.valid() && errno == ECONNREFUSED) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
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

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string instanceChannelFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && runtime[0] == '/') {
        folder = runtime;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folder += "/zolvane-instances";
    } else {
        const std::u16string temp = privateTempFolder();
        if (temp.empty()) return {};
        folder = utf16ToUtf8(temp) + "/instances";
    }
    return makePrivateFolder(folder) ? folder : std::string();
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
    std::string path = folder + "/" + name;
    if (fitsSocketAddress(path)) return path;
    name = "h";
    appendHex(name, captionHash(bytes), 16);
    return folder + "/" + name;
}

bool instancePeerIsUser(int fd, uid_t uid) noexcept {
    if (fd < 0) return false;
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
    return credentials.uid == uid;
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

bool InstanceConnection::send(std::u16string_view text) {
    UniqueFd fd = std::move(fd_);
    if (!fd.valid() || text.size() > kInstanceCommandMaxUnits) return false;
    const std::uint32_t header[2] = {kCommandMark, static_cast<std::uint32_t>(text.size())};
    if (!writeAll(fd.get(), reinterpret_cast<const unsigned char*>(header), sizeof header)) return false;
    return writeAll(fd.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size() * sizeof(char16_t));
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
};

InstanceChannelReceiver::InstanceChannelReceiver(CommandHandler handler, uid_t allowedUid)
    : handler_(std::move(handler)), allowedUid_(allowedUid) {}

InstanceChannelReceiver::~InstanceChannelReceiver() {
    connections_.clear();
    if (path_.empty()) return;
    // Only our own file: after a stale-file removal by another process a new receiver may hold the name.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
}

int InstanceChannelReceiver::listen(std::u16string_view caption) {
    if (listen_.valid()) return kInUse;
    const std::string path = instanceSocketPath(caption);
    if (path.empty()) return kNoFolder;
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string temporary = folder + "/.";
    appendHex(temporary, static_cast<std::uint64_t>(getpid()), 8);
    appendHex(temporary, reinterpret_cast<std::uintptr_t>(this), 16);
    sockaddr_un address {};
    if (!makeAddress(temporary, address)) return kNoFolder;

    UniqueFd fd = newSocket(SOCK_NONBLOCK);
    if (!fd.valid()) return kSocketError;
    ::unlink(temporary.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return kSocketError;
    if (::listen(fd.get(), SOMAXCONN) != 0) {
        ::unlink(temporary.c_str());
        return kSocketError;
    }
    int result = kSocketError;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            result = kListening;
            break;
        }
        if (errno != EEXIST) break;
        // Something has the name: a live receiver keeps it, a stale socket file goes and the link is retried.
        if (connectOrRemoveStale(path).valid()) {
            result = kInUse;
            break;
        }
        const int connectError = errno;
        if (connectError != ECONNREFUSED) {
            // Not a stale socket (a plain file, say): the name is not ours to take.
            result = kInUse;
            break;
        }
    }
    const int savedErrno = errno;
    ::unlink(temporary.c_str());
    if (result != kListening) {
        errno = savedErrno;
        return result;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) inode_ = st.st_ino;
    listen_ = std::move(fd);
    path_ = path;
    return kListening;
}

std::vector<int> InstanceChannelReceiver::acceptConnections() {
    std::vector<int> accepted;
    if (!listen_.valid()) return accepted;
    for (;;) {
        UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;  // EAGAIN: nothing more waits
        }
        // Refused at the socket: another user's process never has a byte read.
        if (!instancePeerIsUser(fd.get(), allowedUid_)) continue;
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(fd);
        accepted.push_back(connection->fd.get());
        connections_.push_back(std::move(connection));
    }
    return accepted;
}

bool InstanceChannelReceiver::readConnection(int fd) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [fd](const std::unique_ptr<Connection>& c) { return c->fd.get() == fd; });
    if (it == connections_.end()) return true;
    Connection& connection = **it;
    bool finished = false;
    char buffer[16384];
    for (;;) {
        const std::size_t wanted =
            connection.expectedBytes ? connection.expectedBytes - connection.bytes.size() : kHeaderBytes - connection.bytes.size();
        const ssize_t got = ::recv(fd, buffer, std::min(wanted, sizeof buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
            finished = true;  // ended (or failed) before the command was whole: dropped
            break;
        }
        connection.bytes.append(buffer, static_cast<std::size_t>(got));
        if (!connection.expectedBytes && connection.bytes.size() == kHeaderBytes) {
            std::uint32_t header[2];
            std::memcpy(header, connection.bytes.data(), sizeof header);
            if (header[0] != kCommandMark || header[1] > kInstanceCommandMaxUnits) {
                finished = true;
                break;
            }
            connection.expectedBytes = kHeaderBytes + std::size_t{header[1]} * sizeof(char16_t);
        }
        if (connection.expectedBytes && connection.bytes.size() == connection.expectedBytes) {
            std::u16string text((connection.expectedBytes - kHeaderBytes) / sizeof(char16_t), u'\0');
            std::memcpy(text.data(), connection.bytes.data() + kHeaderBytes, text.size() * sizeof(char16_t));
            connections_.erase(it);
            ++delivered_;
            if (handler_) handler_(std::move(text));
            return true;
        }
    }
    if (finished) connections_.erase(it);
    return finished;
}

int InstanceChannelReceiver::processEvents(int timeoutMs) {
    if (!listen_.valid()) return 0;
    std::vector<pollfd> fds;
    fds.push_back({listen_.get(), POLLIN, 0});
    for (const auto& connection : connections_) fds.push_back({connection->fd.get(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    const int before = delivered_;
    // Connections in the order they were accepted, then the new ones.
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents) readConnection(fds[i].fd);
    }
    if (fds[0].revents) {
        for (const int fd : acceptConnections()) readConnection(fd);
    }
    return delivered_ - before;
}
