// instancechannel.h - the channel between running instances: per-user local sockets, one per message-window
// caption, through which a later instance, or any thread of this one, hands a command text to the running one.
//
// The sockets live in one folder of this user (mode 0700): "zolvane-instances" below $XDG_RUNTIME_DIR when that
// is set and can hold the channel, else "instances" inside the private temporary folder. Each receiver binds the
// socket of its caption; a sender connects to it and writes one command: a header (a fixed mark and the text's
// length in UTF-16 units) and the units themselves, so any length arrives whole or not at all. The mark names
// this build's hand-over: a receiver of an earlier build closes the connection at it, acting on nothing, and the
// sender learns that it was refused. The receiver
// answers a whole command with one acknowledgement byte before it acts on it, and drops a command whose sender
// is gone by then: a sender counts a command as delivered only with that byte, so a sender that gave up (a
// receiver that stopped reading) never has its command carried out behind its back. The receiver takes commands
// only from processes of its own user (the peer's credentials, SO_PEERCRED); another user's connection is closed
// unread.
//
// Who owns a caption is decided by its lock file (the socket's name with ".lock"): its claim (InstanceClaim) is an
// exclusive flock on it, which a starting instance takes before it makes its receiver and the receiver then holds
// for its whole life; the kernel lets go of it when the process ends, however it ends. A claim whose receiver
// cannot listen is let go at once, so a start never waits for a receiver that will not come; whatever stands at
// the socket's name under a claim (a folder with files in it too) is cleared first. A socket file whose
// receiver is gone (a crashed run) refuses connections; whoever meets it removes it, but only when nobody holds
// the claim. Taking a claim and removing a stale socket happen under a short lock on the folder itself, so a
// sender never removes the socket of a receiver that is just starting, and of two processes claiming at once
// exactly one gets the caption.
//
// A start decides what it is with startInstance: it hands over to a running receiver, or claims its caption and
// becomes the instance, or, when another process holds the claim but is still starting, waits a bounded time for
// that one's receiver.
//
// A receiver spends at most kInstanceMaxConnections descriptors on connections, closes a connection that has not
// delivered its command within kInstanceCommandTimeoutMs, and when accepting fails (no descriptor left) it pauses
// accepting for a while instead of trying again at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "platform/base/uniquefd.h"

/// The longest command text a receiver accepts, in UTF-16 units (8 MB); a longer announced text is dropped.
inline constexpr std::uint32_t kInstanceCommandMaxUnits = 1u << 22;
/// How long a receiver waits for a connection's whole command, from the moment it accepted it.
inline constexpr int kInstanceCommandTimeoutMs = 5000;
/// The most connections a receiver keeps open at once; later ones wait in the socket's queue.
inline constexpr std::size_t kInstanceMaxConnections = 32;
/// After a failed accept, accepting pauses this long; each further failure in a row doubles the pause up to
/// kInstanceAcceptPauseMaxMs.
inline constexpr int kInstanceAcceptPauseMs = 100;
inline constexpr int kInstanceAcceptPauseMaxMs = 3200;

/// How long a sender waits without progress for a receiver to take its command and acknowledge it.
inline constexpr int kInstanceSendStallMs = 10000;

/// The folder of the channel's sockets, created with mode 0700 when missing: the runtime folder's when that can
/// be used, else the private temporary folder's. A folder can be used when it is a folder of this user with mode
/// 0700 (a symbolic link is refused, not followed) and short enough that every socket name the channel makes in
/// it fits a socket address. Empty when neither can be used; then problem (in the second form) gets the whole
/// sentence why, for the user (the private temporary folder's own when that is what failed). UTF-8 path without
/// a trailing "/".
std::string instanceChannelFolder();
std::string instanceChannelFolder(std::u16string& problem);

/// The socket path of a caption inside the channel folder: the caption's UTF-8 bytes with every byte but
/// letters, digits, "-" and "_" written as "%" and two hex digits, or, when that path would not fit a socket
/// address, a name made from a 64-bit hash of the caption. Empty when there is no channel folder.
std::string instanceSocketPath(std::u16string_view caption);

/// True when fd is a connected local socket whose peer runs as uid (its SO_PEERCRED credentials); false for
/// another user, for a descriptor that is no socket and for -1.
bool instancePeerIsUser(int fd, uid_t uid) noexcept;

/// This process's hold on a caption: the caption's lock file, locked. Whoever holds it is the one instance under
/// that caption (a receiver listens only with it), from before its receiver exists until the receiver ends.
/// Move-only; releasing it removes the lock file when that is still the file it locked.
class InstanceClaim {
public:
    // Results of take.
    static constexpr int kClaimed = 0;
    static constexpr int kNoFolder = -1;     ///< no channel folder, or the caption's path does not fit
    static constexpr int kInUse = -2;        ///< another holder has the caption (a live process)
    static constexpr int kSocketError = -3;  ///< a system call failed (errno tells)
    static constexpr int kBusy = -4;         ///< the channel folder's lock was not had within folderWaitMs: try again
    /// How long take waits for the channel folder's lock by default.
    static constexpr int kFolderWaitMs = 2000;

    InstanceClaim() noexcept = default;
    ~InstanceClaim() { release(); }
    InstanceClaim(InstanceClaim&&) noexcept = default;
    InstanceClaim& operator=(InstanceClaim&& other) noexcept;
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    /// Takes caption's lock without waiting for its holder; the channel folder's lock, held by others for a few
    /// file operations only, is waited for up to folderWaitMs. A claim held already is released first. Returns a
    /// result above; held() only for kClaimed. A lock file left by a process that has ended does not stand in the
    /// way, nor does anything else at its name (a link, a folder, another kind of file): in the channel folder,
    /// which only this user can write, it is removed and a lock file made in its place.
    int take(std::u16string_view caption, int folderWaitMs = kFolderWaitMs);
    bool held() const noexcept { return lock_.valid(); }
    /// The caption and its socket path while held(); empty otherwise.
    const std::u16string& caption() const noexcept { return caption_; }
    const std::string& socketPath() const noexcept { return socketPath_; }
    /// Lets go of the caption (nothing when none is held).
    void release() noexcept;

private:
    friend class InstanceChannelReceiver;

    UniqueFd lock_;  ///< the lock file, flocked; closing it lets go
    std::u16string caption_;
    std::string socketPath_;
};

/// True when process pid exists and is stopped (by a signal such as SIGSTOP, or by a debugger); false for 0.
bool instanceProcessStopped(pid_t pid) noexcept;

/// Why InstanceConnection::send did not deliver.
enum class InstanceSendFailure {
    None,          ///< delivered: the receiver took the whole command and will act on it
    NoConnection,  ///< an invalid connection, or a text above kInstanceCommandMaxUnits
    Refused,       ///< the receiver closed the connection unanswered: one of an earlier build, which does not take
                   ///< this build's commands and acts on none of them
    NoAnswer,      ///< the receiver made no progress for the stall bound: its process hangs
    Stopped,       ///< the receiver made no progress for the stall bound, and its process is stopped
    Failed,        ///< a system call failed (errno tells)
};

/// A connection from this process to a running receiver: the "window" a later instance has found. Move-only;
/// closing it without a send leaves the receiver as it was.
class InstanceConnection {
public:
    InstanceConnection() noexcept = default;
    /// Takes a connected socket over and notes its peer's process (SO_PEERCRED).
    explicit InstanceConnection(UniqueFd fd) noexcept;

    /// Connects to the receiver of caption, or with a null caption to any receiver in the channel folder (the
    /// first by socket name that answers). Socket files met on the way that refuse the connection are removed when
    /// no receiver holds their caption's lock.
    /// Returns an invalid connection when no receiver answers or there is no channel folder.
    static InstanceConnection find(const char16_t* caption);

    bool valid() const noexcept { return fd_.valid(); }
    /// The receiver's process id as the connection found it; 0 when unknown or invalid. It stays after send.
    pid_t receiverProcess() const noexcept { return receiverPid_; }
    /// Writes text as one whole command, waits for the receiver's acknowledgement, and closes the connection (one
    /// command per connection). True only when the receiver acknowledged the whole command; false for an invalid
    /// connection, a text above kInstanceCommandMaxUnits, a write that failed, a receiver that closed the
    /// connection, and a receiver that made no progress (read nothing, or did not acknowledge) for stallMs. A
    /// command of a false result is not carried out. The receiver answers from its own event loop: a thread that
    /// is the receiver's must not send to it. failure, when given, gets why a false result failed (None on true).
    bool send(std::u16string_view text, int stallMs = kInstanceSendStallMs, InstanceSendFailure* failure = nullptr);

private:
    UniqueFd fd_;
    pid_t receiverPid_ = 0;
};

/// Finds the receiver of caption (null: any) and sends text to it (InstanceConnection::send). False when no
/// receiver answers or it did not take the text. Any process of this user and any thread but the receiver's may
/// call it.
bool postInstanceCommand(const char16_t* caption, std::u16string_view text);

/// How long a start waits for the process that holds its caption's claim to make its receiver, and how often it
/// looks meanwhile. A first instance makes it as soon as its main window exists, within a few seconds normally.
inline constexpr int kInstanceStartWaitMs = 30000;
inline constexpr int kInstanceStartLookMs = 20;

/// The clock and the pause of startInstance's wait, and the stall bound of the hand-over that follows it; tests
/// pass their own, so no test waits out a bound.
struct InstanceStartWait {
    std::function<std::uint64_t()> clock;  ///< milliseconds, never going back; empty: getTickCount64
    std::function<void(int ms)> pause;     ///< empty: sleeps
    int boundMs = kInstanceStartWaitMs;
    int sendStallMs = kInstanceSendStallMs;  ///< for InstanceConnection::send to the running instance
};

/// What a starting process is among this user's instances.
struct InstanceStart {
    enum class Role {
        First,         ///< no instance runs: this process is the instance (claim held, unless no channel is usable)
        Running,       ///< an instance runs: running is connected to it, for the hand-over
        NotReady,      ///< another process holds the caption's claim but made no receiver within the bound
        FolderLocked,  ///< another process held the channel folder's lock for the whole bound
    };
    Role role = Role::First;
    InstanceConnection running;
    InstanceClaim claim;
    /// For First without a claim: the whole sentence why the channel cannot be used, for the user.
    std::u16string problem;
    /// For NotReady and FolderLocked: the lock's holder (0 when it cannot be seen), whether it is stopped, and
    /// the locked file (the caption's lock file, or the channel folder).
    pid_t holder = 0;
    bool holderStopped = false;
    std::string lockedPath;
};

/// Decides, atomically among processes starting together, whether this one runs. Looks for a running receiver
/// (InstanceConnection::find(wanted): null finds any caption's); with none, claims caption. Of processes starting
/// together exactly one gets the claim; the others look again every kInstanceStartLookMs until its receiver answers
/// (Running) or wait.boundMs has passed (NotReady). A holder that ends without a receiver frees the claim, and
/// the next look takes it (First). The channel folder's lock, held by another process, is looked for again the
/// same way. When the channel cannot be used at all (no folder, a failed call) the answer is First without a
/// claim, as there is nothing to hand over to, and problem says why.
InstanceStart startInstance(const char16_t* wanted, std::u16string_view caption, const InstanceStartWait& wait = {});

/// The receiving side of one caption. It never blocks: an event loop watches listenFd() while acceptPaused() is
/// false and the descriptors acceptConnections() returns, calls the matching member when one is readable, and
/// calls handleTimeouts() once msUntilTimeout() has passed; processEvents does all that with poll for callers
/// without an event loop, and serve runs it on a thread of its own. One thread at a time: in the program a
/// receiving thread, so that a main thread busy for a long time never makes a later start give up.
class InstanceChannelReceiver {
public:
    /// Called with each complete command text, on the thread that reads it.
    using CommandHandler = std::function<void(std::u16string text)>;
    /// Milliseconds on a clock that never goes back; the receiver's time-outs and pauses are measured on it.
    using Clock = std::function<std::uint64_t()>;

    // Results of listen.
    static constexpr int kListening = 0;
    static constexpr int kNoFolder = InstanceClaim::kNoFolder;  ///< no channel folder, or the path does not fit
    static constexpr int kInUse = InstanceClaim::kInUse;        ///< a live process holds the caption's claim
    static constexpr int kSocketError = InstanceClaim::kSocketError;  ///< a system call failed (errno tells)
    static constexpr int kBusy = InstanceClaim::kBusy;  ///< listen(caption): the folder's lock not had in time

    /// allowedUid: the user whose processes may send; others are refused at the socket. clock: the time-outs'
    /// clock, getTickCount64 when empty (tests pass their own).
    explicit InstanceChannelReceiver(CommandHandler handler, uid_t allowedUid = geteuid(), Clock clock = {});
    /// Closes every connection and removes the socket file when it is still this receiver's, and its lock file.
    ~InstanceChannelReceiver();
    InstanceChannelReceiver(const InstanceChannelReceiver&) = delete;
    InstanceChannelReceiver& operator=(const InstanceChannelReceiver&) = delete;

    /// Starts listening under caption and holds its claim until the receiver ends. Whatever stands at the socket
    /// path while nobody holds the claim (a stale socket, a plain file) is replaced; while one holds it the
    /// answer is kInUse and nothing is touched. Once only. Returns a result above.
    int listen(std::u16string_view caption);
    /// The same under a claim this process holds already (InstanceClaim::take): on kListening the receiver has
    /// taken the claim over (claim no longer held); otherwise claim is released, as a claim kept without a
    /// receiver would keep every later start waiting for one. kInUse for a claim not held.
    int listen(InstanceClaim& claim);
    /// The listening socket; -1 before listen succeeded.
    int listenFd() const noexcept { return listen_.get(); }
    /// The socket file; empty before listen succeeded.
    const std::string& socketPath() const noexcept { return path_; }

    /// Accepts the waiting connections, up to kInstanceMaxConnections open at once; none while acceptPaused().
    /// A peer of another user is closed at once and never read. A failed accept (no descriptor left, say) pauses
    /// accepting. Returns the descriptors of the new connections, to be watched for reading until readConnection
    /// or handleTimeouts says they are done.
    std::vector<int> acceptConnections();
    /// True while accepting pauses: after a failed accept, or while kInstanceMaxConnections are open. The
    /// listening socket may stay readable meanwhile, so an event loop stops watching it until this turns false
    /// (after a connection is done, or once msUntilTimeout() has passed).
    bool acceptPaused() const;
    /// Milliseconds until handleTimeouts has something to do (a connection's time-out, the end of a pause); 0 when
    /// that is now, -1 when nothing waits.
    int msUntilTimeout() const;
    /// Closes the connections that have not delivered their command within kInstanceCommandTimeoutMs of being
    /// accepted. Returns their descriptors (already closed: the caller stops watching them).
    std::vector<int> handleTimeouts();
    /// Reads what connection fd has. A complete command goes to the handler; a connection that ended early,
    /// sent a bad header or announced too long a text is dropped. True when the connection is finished and
    /// closed (the caller stops watching fd), false while more is awaited. Unknown descriptors give true.
    bool readConnection(int fd);
    /// For callers without an event loop: waits up to timeoutMs (no longer than msUntilTimeout()) for activity
    /// on the listening socket and the open connections and handles it and the time-outs (one round). Returns the
    /// number of commands delivered.
    int processEvents(int timeoutMs);
    /// Serves the receiver on the calling thread (as processEvents, round after round) until stopFd becomes
    /// readable or fails: for a thread of its own, which reads and answers commands whatever the thread that
    /// made the receiver is doing. The handler is called on that thread.
    void serve(int stopFd);

private:
    struct Connection;

    void pauseAccepting();
    /// Reads what connection has; true once its command is whole (text holds it), false while more is awaited
    /// or, with finished set, when it is to be dropped.
    bool readInto(Connection& connection, std::u16string& text, bool& finished);
    /// One round of processEvents, also watching stopFd (-1: none); false when stopFd became readable or failed.
    bool pollOnce(int timeoutMs, int stopFd);

    CommandHandler handler_;
    uid_t allowedUid_;
    Clock clock_;
    UniqueFd listen_;
    InstanceClaim claim_;  ///< held while this receiver lives
    std::string path_;
    ino_t inode_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::uint64_t acceptPausedUntil_ = 0;
    int acceptPauseMs_ = 0;  ///< the last pause; 0 after a successful accept
    int delivered_ = 0;
};
