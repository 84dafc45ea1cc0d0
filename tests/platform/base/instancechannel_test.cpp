// instancechannel_test.cpp - tests of the local-socket channel between running instances.
#include "platform/base/instancechannel.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Every test gets its own runtime folder, so the channel folder is new and holds only its own sockets, and its
/// own temporary folder, where the channel goes when the runtime folder cannot hold it.
class InstanceChannelTest : public ::testing::Test {
protected:
    TempFolder runtime;
    TempFolder temporary;
    EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    EnvGuard tmpDir{"TMPDIR", temporary.path().c_str()};
};

/// A receiver that collects what it is sent.
struct Collector {
    std::vector<std::u16string> texts;
    InstanceChannelReceiver receiver{[this](std::u16string text) { texts.push_back(std::move(text)); }};
};

/// Pumps the receivers until want texts arrived in total or 10 s passed (a bound, not a timing check).
void pumpUntil(std::initializer_list<Collector*> collectors, std::size_t want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto total = [&] {
        std::size_t n = 0;
        for (const Collector* c : collectors) n += c->texts.size();
        return n;
    };
    while (total() < want && std::chrono::steady_clock::now() < deadline) {
        for (Collector* c : collectors) c->receiver.processEvents(10);
    }
}

/// Runs send on a thread of its own while the receivers are pumped, as the receiver's process does meanwhile: a
/// sender waits for the receiver's answer. Returns what send returned.
bool sendPumping(std::initializer_list<InstanceChannelReceiver*> receivers, const std::function<bool()>& send) {
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread sender([&] {
        sent = send();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        for (InstanceChannelReceiver* receiver : receivers) receiver->processEvents(10);
    }
    sender.join();
    return sent;
}

bool postPumping(std::initializer_list<InstanceChannelReceiver*> receivers, const char16_t* caption,
                 std::u16string_view text) {
    return sendPumping(receivers, [&] { return postInstanceCommand(caption, text); });
}

/// A connection to the socket at path that sends nothing by itself; invalid when it fails.
UniqueFd connectRaw(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!fd.valid() || path.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

/// True while the receiver keeps the other end of fd open (nothing to read yet); false once it closed it.
bool receiverKeepsOpen(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

/// Puts a plain file at path in one step, as another program might.
void putPlainFile(const std::string& path) {
    const std::string temporary = path + ".new";
    std::ofstream(temporary) << "not a socket";
    ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

bool isSocketFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

/// Leaves a socket file at path with nobody listening, as a crashed run does.
void makeStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

}  // namespace

TEST_F(InstanceChannelTest, ARuntimeFolderThatCannotHoldTheChannelGivesWayToThePrivateTemporaryFolder) {
    const std::string folder = instanceChannelFolder();
    ASSERT_EQ(folder, (runtime.path() / "zolvane-instances").string());
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string fallback = utf16ToUtf8(privateTempFolder()) + "/instances";
    ASSERT_EQ(fallback.rfind(temporary.path().string(), 0), 0u);

    // Opened up to others, or replaced by a link to a good folder: passed over, not repaired or followed.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(instanceChannelFolder(), fallback);
    EXPECT_EQ(instanceSocketPath(u"x"), fallback + "/cx");
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    const std::string other = (runtime.path() / "other").string();
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(symlink(other.c_str(), folder.c_str()), 0);
    EXPECT_EQ(instanceChannelFolder(), fallback);
    {
        // A runtime folder that is missing.
        EnvGuard missing{"XDG_RUNTIME_DIR", (runtime.path() / "missing").c_str()};
        EXPECT_EQ(instanceChannelFolder(), fallback);
    }
    // A runtime folder too long for the receivers' temporary names (the folder plus 26 bytes) in a socket address
    // (107 bytes): up to 63 bytes, so that its channel folder has 81, it holds the channel.
    for (const std::size_t length : {63u, 64u}) {
        SCOPED_TRACE(length);
        const std::string base = runtime.path().string() + "/";
        ASSERT_LT(base.size(), length);
        const std::string longRuntime = base + std::string(length - base.size(), 'r');
        ASSERT_EQ(mkdir(longRuntime.c_str(), 0700), 0);
        EnvGuard longOne{"XDG_RUNTIME_DIR", longRuntime.c_str()};
        EXPECT_EQ(instanceChannelFolder(), length == 63 ? longRuntime + "/zolvane-instances" : fallback);
    }

    // Neither can be used: no folder, and the private temporary folder's own sentence says why.
    ASSERT_EQ(chmod(utf16ToUtf8(privateTempFolder()).c_str(), 0755), 0);
    std::u16string privateProblem;
    EXPECT_EQ(privateTempFolder(privateProblem), u"");
    ASSERT_FALSE(privateProblem.empty());
    std::u16string problem;
    EXPECT_EQ(instanceChannelFolder(problem), "");
    EXPECT_EQ(problem, privateProblem);
    EXPECT_EQ(instanceSocketPath(u"x"), "");
    EXPECT_FALSE(InstanceConnection::find(nullptr).valid());
    // A start then runs alone, and has the sentence to say so.
    const InstanceStart alone = startInstance(nullptr, u"x");
    EXPECT_EQ(alone.role, InstanceStart::Role::First);
    EXPECT_FALSE(alone.claim.held());
    EXPECT_EQ(alone.problem, privateProblem);
}

TEST_F(InstanceChannelTest, SocketNamesKeepCaptionsApart) {
    const std::string folder = instanceChannelFolder() + "/";
    EXPECT_EQ(instanceSocketPath(u"ZOL Editor Message Window"), folder + "cZOL%20Editor%20Message%20Window");
    EXPECT_EQ(instanceSocketPath(u"../x\u00E9"), folder + "c%2E%2E%2Fx%C3%A9");
    const std::string longA = instanceSocketPath(std::u16string(200, u'a'));
    const std::string longB = instanceSocketPath(std::u16string(201, u'a'));
    EXPECT_LT(longA.size(), sizeof(sockaddr_un{}.sun_path));
    EXPECT_EQ(longA.substr(0, folder.size() + 1), folder + "h");
    EXPECT_NE(longA, longB);
}

TEST(InstanceChannel, PeerCredentialCheck) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(instancePeerIsUser(pair[0], geteuid()));
    EXPECT_FALSE(instancePeerIsUser(pair[0], geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(instancePeerIsUser(pipeFds[0], geteuid()));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_FALSE(instancePeerIsUser(-1, geteuid()));
}

TEST_F(InstanceChannelTest, TwoCaptionsInOneProcess) {
    Collector one;
    Collector two;
    ASSERT_EQ(one.receiver.listen(u"one"), InstanceChannelReceiver::kListening);
    ASSERT_EQ(two.receiver.listen(u"two"), InstanceChannelReceiver::kListening);
    Collector again;
    EXPECT_EQ(again.receiver.listen(u"two"), InstanceChannelReceiver::kInUse);

    EXPECT_TRUE(postPumping({&one.receiver, &two.receiver}, u"two", u"-BringToFront"));
    pumpUntil({&one, &two}, 1);
    EXPECT_TRUE(one.texts.empty());
    EXPECT_EQ(two.texts, std::vector<std::u16string>{u"-BringToFront"});

    EXPECT_FALSE(postInstanceCommand(u"three", u"lost"));
    // Without a caption any receiver will do.
    EXPECT_TRUE(postPumping({&one.receiver, &two.receiver}, nullptr, u"any"));
    pumpUntil({&one, &two}, 2);
    EXPECT_EQ(one.texts.size() + two.texts.size(), 2u);
}

TEST_F(InstanceChannelTest, ThreadsPostLongTextsWhole) {
    Collector main;
    ASSERT_EQ(main.receiver.listen(u"main"), InstanceChannelReceiver::kListening);
    // Far beyond a socket buffer, with a surrogate pair and a lone surrogate, so nothing is converted or cut.
    std::u16string longText = u"first \U0001F600 \xD800";
    longText.resize(100 * 1024, u'\u00E9');
    longText.back() = u'!';
    const std::vector<std::u16string> sent = {longText, u"", u"short \"quoted file.htm\""};
    std::vector<char> results(sent.size(), 0);
    std::thread poster([&] {
        for (std::size_t i = 0; i < sent.size(); ++i) results[i] = postInstanceCommand(u"main", sent[i]);
    });
    pumpUntil({&main}, sent.size());
    poster.join();
    EXPECT_EQ(results, std::vector<char>(sent.size(), 1));
    std::vector<std::u16string> got = main.texts;
    std::vector<std::u16string> want = sent;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(InstanceChannelTest, StaleSocketIsRemovedAndReplaced) {
    const std::string path = instanceSocketPath(u"crashed");
    makeStaleSocket(path);
    EXPECT_FALSE(postInstanceCommand(u"crashed", u"x"));
    EXPECT_FALSE(std::filesystem::exists(path));

    // A new receiver takes the caption over a stale file; a search for any receiver skips and removes one.
    makeStaleSocket(path);
    const std::string other = instanceSocketPath(u"another crashed");
    makeStaleSocket(other);
    Collector fresh;
    ASSERT_EQ(fresh.receiver.listen(u"crashed"), InstanceChannelReceiver::kListening);
    EXPECT_TRUE(postPumping({&fresh.receiver}, nullptr, u"hello"));
    pumpUntil({&fresh}, 1);
    EXPECT_EQ(fresh.texts, std::vector<std::u16string>{u"hello"});
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(InstanceChannelTest, ReceiverRemovesItsSocketWhenItEnds) {
    std::string path;
    {
        Collector gone;
        ASSERT_EQ(gone.receiver.listen(u"gone"), InstanceChannelReceiver::kListening);
        path = gone.receiver.socketPath();
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
    EXPECT_FALSE(InstanceConnection::find(u"gone").valid());
}

TEST_F(InstanceChannelTest, OtherUsersAndBrokenSendersAreNeverDelivered) {
    // A receiver that admits only another user stands for a sender of another user: refused unread.
    std::vector<std::u16string> texts;
    InstanceChannelReceiver strict([&](std::u16string text) { texts.push_back(std::move(text)); }, geteuid() + 1);
    ASSERT_EQ(strict.listen(u"strict"), InstanceChannelReceiver::kListening);
    EXPECT_FALSE(postPumping({&strict}, u"strict", u"-Quit"));
    for (int i = 0; i < 20; ++i) strict.processEvents(10);
    EXPECT_TRUE(texts.empty());

    // A connection that closes without a command, and one that ends inside its text, deliver nothing.
    Collector plain;
    ASSERT_EQ(plain.receiver.listen(u"plain"), InstanceChannelReceiver::kListening);
    {
        InstanceConnection probe = InstanceConnection::find(u"plain");
        EXPECT_TRUE(probe.valid());
    }
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, plain.receiver.socketPath().data(), plain.receiver.socketPath().size());
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const std::uint32_t header[2] = {0x314C4F5A, 10};
        ASSERT_EQ(::write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
        ASSERT_EQ(::write(fd, u"abc", 6), 6);
        ::close(fd);
    }
    EXPECT_TRUE(postPumping({&plain.receiver}, u"plain", u"after"));
    pumpUntil({&plain}, 1);
    for (int i = 0; i < 5; ++i) plain.receiver.processEvents(10);
    EXPECT_EQ(plain.texts, std::vector<std::u16string>{u"after"});
}

TEST_F(InstanceChannelTest, OfTwoReceiversStartingAtOnceExactlyOneGetsTheCaption) {
    // Both meet the socket of a crashed run, and so does a sender looking for a receiver at the same moment; the
    // sender may remove the stale socket but never the new receiver's.
    const std::string path = instanceSocketPath(u"race");
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        makeStaleSocket(path);
        if (round % 2) std::ofstream(path + ".lock") << "";  // the crashed run's lock file, locked by nobody
        Collector first;
        Collector second;
        int results[2] = {1, 1};
        std::atomic<int> waiting{3};
        const auto together = [&] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
        };
        std::thread one([&] { together(), results[0] = first.receiver.listen(u"race"); });
        std::thread two([&] { together(), results[1] = second.receiver.listen(u"race"); });
        std::thread sender([&] { together(), InstanceConnection::find(u"race"); });
        one.join();
        two.join();
        sender.join();
        ASSERT_EQ(std::count(std::begin(results), std::end(results), InstanceChannelReceiver::kListening), 1);
        ASSERT_EQ(std::count(std::begin(results), std::end(results), InstanceChannelReceiver::kInUse), 1);
        Collector& receiver = results[0] == InstanceChannelReceiver::kListening ? first : second;
        ASSERT_TRUE(postPumping({&receiver.receiver}, u"race", u"reached"));
        pumpUntil({&receiver}, 1);
        ASSERT_EQ(receiver.texts, std::vector<std::u16string>{u"reached"});
    }
}

TEST_F(InstanceChannelTest, WhatIsNotASocketOfOursIsReplacedUnlessAReceiverHoldsTheCaption) {
    const std::string path = instanceSocketPath(u"plain");
    putPlainFile(path);
    Collector first;
    ASSERT_EQ(first.receiver.listen(u"plain"), InstanceChannelReceiver::kListening);
    EXPECT_TRUE(isSocketFile(path));
    EXPECT_TRUE(postPumping({&first.receiver}, u"plain", u"reached"));
    pumpUntil({&first}, 1);
    EXPECT_EQ(first.texts, std::vector<std::u16string>{u"reached"});

    // Something puts a plain file over the live receiver's socket: the caption is still held, so a second receiver
    // is told so and leaves the file alone.
    putPlainFile(path);
    Collector second;
    EXPECT_EQ(second.receiver.listen(u"plain"), InstanceChannelReceiver::kInUse);
    EXPECT_FALSE(isSocketFile(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    // A socket that refuses connections is not removed either while its caption is held.
    std::filesystem::remove(path);
    makeStaleSocket(path);
    EXPECT_FALSE(postInstanceCommand(u"plain", u"lost"));
    EXPECT_TRUE(isSocketFile(path));
    EXPECT_EQ(second.receiver.listen(u"plain"), InstanceChannelReceiver::kInUse);
}

TEST_F(InstanceChannelTest, UnfinishedConnectionsAreClosedAfterTheTimeOut) {
    std::uint64_t now = 1000;
    std::vector<std::u16string> texts;
    InstanceChannelReceiver receiver([&](std::u16string text) { texts.push_back(std::move(text)); }, geteuid(),
                                     [&] { return now; });
    ASSERT_EQ(receiver.listen(u"slow"), InstanceChannelReceiver::kListening);
    // More connections than the receiver keeps open: one sends half a header, the others nothing.
    std::vector<UniqueFd> slow;
    for (std::size_t i = 0; i < kInstanceMaxConnections + 4; ++i) {
        slow.push_back(connectRaw(receiver.socketPath()));
        ASSERT_TRUE(slow.back().valid());
    }
    ASSERT_EQ(::send(slow[0].get(), "ZO", 2, 0), 2);
    receiver.processEvents(0);
    EXPECT_TRUE(receiver.acceptPaused());
    EXPECT_EQ(receiver.msUntilTimeout(), kInstanceCommandTimeoutMs);
    // A whole command waits in the queue meanwhile; its sender, connected now, waits for the answer.
    InstanceConnection waiting = InstanceConnection::find(u"slow");
    ASSERT_TRUE(waiting.valid());
    bool waitedSent = false;
    std::thread waiter([&] { waitedSent = waiting.send(u"waited"); });
    now += kInstanceCommandTimeoutMs - 1;
    receiver.processEvents(0);
    EXPECT_TRUE(receiverKeepsOpen(slow[0].get()));
    EXPECT_TRUE(texts.empty());

    now += 1;
    for (int round = 0; round < 1000 && texts.empty(); ++round) receiver.processEvents(10);
    waiter.join();
    EXPECT_TRUE(waitedSent);
    EXPECT_EQ(texts, std::vector<std::u16string>{u"waited"});
    for (std::size_t i = 0; i < kInstanceMaxConnections; ++i) EXPECT_FALSE(receiverKeepsOpen(slow[i].get())) << i;
    // The ones accepted late get their own time.
    EXPECT_TRUE(receiverKeepsOpen(slow.back().get()));
    EXPECT_EQ(receiver.msUntilTimeout(), kInstanceCommandTimeoutMs);
}

/// Lowers the soft descriptor limit so that exactly count descriptor numbers are free below it.
bool leaveFreeDescriptors(int count) {
    int limit = 0;
    for (int free = 0; free < count; ++limit) {
        if (fcntl(limit, F_GETFD) == -1 && errno == EBADF) ++free;
    }
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0) return false;
    current.rlim_cur = static_cast<rlim_t>(limit);
    return setrlimit(RLIMIT_NOFILE, &current) == 0;
}

TEST_F(InstanceChannelTest, AFloodThatUsesUpTheDescriptorsPausesAcceptingInsteadOfSpinning) {
    // In a child, whose descriptor limit the test may lower; it reports the first failed step as its exit code.
    const ChildResult result = runInChild([] {
        std::uint64_t now = 1000;
        std::vector<std::u16string> texts;
        InstanceChannelReceiver receiver([&](std::u16string text) { texts.push_back(std::move(text)); }, geteuid(),
                                         [&] { return now; });
        if (receiver.listen(u"flood") != InstanceChannelReceiver::kListening) return 1;
        std::vector<UniqueFd> flood;
        for (int i = 0; i < 20; ++i) {
            flood.push_back(connectRaw(receiver.socketPath()));
            if (!flood.back().valid()) return 2;
        }
        if (!leaveFreeDescriptors(3)) return 3;
        receiver.processEvents(0);  // accepts three, then runs out
        // Paused, it waits out a round with nothing to read instead of returning at once for the queued flood.
        const auto start = std::chrono::steady_clock::now();
        receiver.processEvents(50);
        if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(45)) return 4;
        if (!receiver.acceptPaused() || receiver.msUntilTimeout() != kInstanceAcceptPauseMs) return 5;
        // Each failure in a row doubles the pause.
        now += kInstanceAcceptPauseMs;
        receiver.processEvents(0);
        if (!receiver.acceptPaused() || receiver.msUntilTimeout() != 2 * kInstanceAcceptPauseMs) return 6;
        // The flood ends; the three connections it left are closed at their time-out, and a command gets through.
        flood.clear();
        InstanceConnection after = InstanceConnection::find(u"flood");
        if (!after.valid()) return 7;
        // Sent from a process of its own: the receiver answers from this loop, and this forked child may start no
        // threads (a fork of the threaded test program).
        const pid_t sender = ::fork();
        if (sender == 0) _exit(after.send(u"after the flood") ? 0 : 1);
        if (sender < 0) return 9;
        now += kInstanceCommandTimeoutMs;
        for (int round = 0; round < 1000 && texts.empty(); ++round) receiver.processEvents(10);
        int status = 0;
        while (::waitpid(sender, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 9;
        return texts == std::vector<std::u16string>{u"after the flood"} ? 0 : 8;
    });
    EXPECT_EQ(result.exitCode, 0) << result;
}

namespace {

/// startInstance's wait on a clock of the test's own: each pause moves it on by the pause and then runs atPause
/// with the number of pauses so far, which stands for what the other process does meanwhile.
struct StepWait {
    std::uint64_t now = 5000;
    int pauses = 0;
    std::function<void(int)> atPause;

    InstanceStartWait wait(int boundMs) {
        InstanceStartWait w;
        w.clock = [this] { return now; };
        w.pause = [this](int ms) {
            now += static_cast<std::uint64_t>(ms);
            ++pauses;
            if (atPause) atPause(pauses);
        };
        w.boundMs = boundMs;
        return w;
    }
};

}  // namespace

TEST_F(InstanceChannelTest, AStartClaimsHandsOverOrWaitsABoundedTimeForTheHolder) {
    // Nobody runs: the start is the instance and holds the caption until it listens.
    StepWait alone;
    InstanceStart first = startInstance(nullptr, u"editor", alone.wait(1000));
    EXPECT_EQ(first.role, InstanceStart::Role::First);
    ASSERT_TRUE(first.claim.held());
    EXPECT_EQ(first.claim.caption(), u"editor");
    EXPECT_EQ(alone.pauses, 0);

    // A start while the holder builds its window waits for it, then hands over to it.
    Collector instance;
    StepWait beside;
    beside.atPause = [&](int pause) {
        if (pause == 3) {
            EXPECT_EQ(instance.receiver.listen(first.claim), InstanceChannelReceiver::kListening);
        }
    };
    InstanceStart second = startInstance(nullptr, u"editor", beside.wait(1000));
    EXPECT_EQ(second.role, InstanceStart::Role::Running);
    EXPECT_EQ(beside.pauses, 3);
    EXPECT_FALSE(second.claim.held());
    EXPECT_FALSE(first.claim.held()) << "the receiver took the claim over";
    ASSERT_TRUE(sendPumping({&instance.receiver}, [&] { return second.running.send(u"second.htm"); }));
    pumpUntil({&instance}, 1);
    EXPECT_EQ(instance.texts, std::vector<std::u16string>{u"second.htm"});
    Collector again;
    EXPECT_EQ(again.receiver.listen(u"editor"), InstanceChannelReceiver::kInUse);

    // A holder that never makes its receiver: the wait ends at its bound, on the test's clock.
    InstanceClaim stuck;
    ASSERT_EQ(stuck.take(u"stuck"), InstanceClaim::kClaimed);
    StepWait bounded;
    const std::uint64_t began = bounded.now;
    InstanceStart late = startInstance(u"stuck", u"stuck", bounded.wait(1000));
    EXPECT_EQ(late.role, InstanceStart::Role::NotReady);
    EXPECT_FALSE(late.claim.held());
    EXPECT_FALSE(late.running.valid());
    EXPECT_EQ(bounded.now - began, 1000u);
    EXPECT_EQ(bounded.pauses, 1000 / kInstanceStartLookMs);

    // A holder that ends without a receiver frees the caption, and the waiting start takes it.
    StepWait freed;
    freed.atPause = [&](int pause) {
        if (pause == 2) stuck.release();
    };
    InstanceStart after = startInstance(u"stuck", u"stuck", freed.wait(1000));
    EXPECT_EQ(after.role, InstanceStart::Role::First);
    EXPECT_TRUE(after.claim.held());
    EXPECT_EQ(freed.pauses, 2);
}

TEST_F(InstanceChannelTest, TheClaimOfAProcessThatDiedBlocksNoStart) {
    const std::string lockFile = instanceSocketPath(u"crashed") + ".lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    {
        // Killed while it holds the caption, before it made a receiver: its lock file stays behind.
        ChildProcess holder([&] {
            InstanceClaim claim;
            const char held = claim.take(u"crashed") == InstanceClaim::kClaimed ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) return 1;
            for (;;) ::pause();
        });
        char held = 0;
        ASSERT_EQ(::read(ready[0], &held, 1), 1);
        ASSERT_EQ(held, 'y');
        StepWait whileAlive;
        EXPECT_EQ(startInstance(u"crashed", u"crashed", whileAlive.wait(100)).role, InstanceStart::Role::NotReady);
    }  // the child is killed here
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(std::filesystem::exists(lockFile));
    StepWait afterDeath;
    InstanceStart start = startInstance(u"crashed", u"crashed", afterDeath.wait(100));
    EXPECT_EQ(start.role, InstanceStart::Role::First);
    EXPECT_TRUE(start.claim.held());
    EXPECT_EQ(afterDeath.pauses, 0);
}

TEST_F(InstanceChannelTest, AClaimWhoseReceiverCannotListenIsLetGoAndTheNextStartIsTheInstance) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A process that claims the caption, then cannot make its socket (no descriptor left), and lives on.
    ChildProcess holder([&] {
        StepWait wait;
        InstanceStart first = startInstance(nullptr, u"blocked", wait.wait(1000));
        if (first.role != InstanceStart::Role::First || !first.claim.held()) return 1;
        Collector instance;
        if (!leaveFreeDescriptors(0)) return 2;
        const char failed = instance.receiver.listen(first.claim) == InstanceChannelReceiver::kSocketError &&
                                    errno == EMFILE && !first.claim.held()
                                ? 'y'
                                : 'n';
        if (::write(ready[1], &failed, 1) != 1) return 3;
        for (;;) ::pause();
    });
    char failed = 0;
    ASSERT_EQ(::read(ready[0], &failed, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(failed, 'y');
    // A start beside it is the instance at once instead of waiting for a receiver that never comes.
    StepWait wait;
    const InstanceStart start = startInstance(nullptr, u"blocked", wait.wait(1000));
    EXPECT_EQ(start.role, InstanceStart::Role::First);
    EXPECT_TRUE(start.claim.held());
    EXPECT_EQ(wait.pauses, 0);
}

TEST_F(InstanceChannelTest, WhatStandsAtTheSocketsNameIsClearedUnderTheClaim) {
    // Things a rename cannot replace: a folder with files and folders in it, and an empty one.
    const std::function<void(const std::string&)> odd[] = {
        [](const std::string& path) { std::filesystem::create_directories(path + "/inside/deeper"); },
        [](const std::string& path) { std::filesystem::create_directories(path); },
    };
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        SCOPED_TRACE(i);
        StepWait wait;
        InstanceStart first = startInstance(nullptr, u"cleared", wait.wait(1000));
        ASSERT_TRUE(first.claim.held());
        const std::string path = first.claim.socketPath();
        odd[i](path);
        Collector instance;
        ASSERT_EQ(instance.receiver.listen(first.claim), InstanceChannelReceiver::kListening);
        EXPECT_TRUE(isSocketFile(path));
        EXPECT_TRUE(postPumping({&instance.receiver}, u"cleared", u"x.htm"));
    }
}

TEST_F(InstanceChannelTest, ARuntimeFolderTooLongForTheSocketNamesStillMakesOneInstance) {
    // 82 bytes of channel folder: the receivers' temporary names would not fit a socket address there.
    const std::string base = runtime.path().string() + "/";
    const std::string longRuntime = base + std::string(64 - base.size(), 'r');
    ASSERT_EQ(mkdir(longRuntime.c_str(), 0700), 0);
    EnvGuard longOne{"XDG_RUNTIME_DIR", longRuntime.c_str()};
    StepWait firstWait;
    InstanceStart first = startInstance(nullptr, u"long", firstWait.wait(1000));
    ASSERT_EQ(first.role, InstanceStart::Role::First);
    ASSERT_TRUE(first.claim.held());
    Collector instance;
    ASSERT_EQ(instance.receiver.listen(first.claim), InstanceChannelReceiver::kListening);
    ChildProcess later([] {
        StepWait wait;
        InstanceStart start = startInstance(nullptr, u"long", wait.wait(1000));
        if (start.role != InstanceStart::Role::Running) return 1;
        return start.running.send(u"later.htm") ? 0 : 2;
    });
    std::thread pump([&] { pumpUntil({&instance}, 1); });
    const ChildResult ended = later.wait(std::chrono::seconds(60));
    pump.join();
    EXPECT_EQ(ended.exitCode, 0) << ended;
    EXPECT_EQ(instance.texts, std::vector<std::u16string>{u"later.htm"});
}

TEST_F(InstanceChannelTest, AStartLooksAgainForTheChannelFolderLockWithinItsBound) {
    const std::string folder = instanceChannelFolder();
    const auto holdFolderLock = [&] {
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    // Held for 3 s on the start's clock, longer than a folder lock is otherwise waited for: the start looks again
    // meanwhile, then claims.
    UniqueFd held = holdFolderLock();
    StepWait looked;
    looked.atPause = [&](int pause) {
        if (pause * kInstanceStartLookMs == 3000) held.reset();
    };
    InstanceStart start = startInstance(nullptr, u"held", looked.wait(kInstanceStartWaitMs));
    EXPECT_EQ(start.role, InstanceStart::Role::First);
    EXPECT_TRUE(start.claim.held());
    EXPECT_EQ(looked.pauses, 3000 / kInstanceStartLookMs);
    start.claim.release();

    // Held past the bound: the folder is named as what kept the start out, never an instance without a claim.
    held = holdFolderLock();
    StepWait bounded;
    const InstanceStart late = startInstance(nullptr, u"held", bounded.wait(1000));
    EXPECT_EQ(late.role, InstanceStart::Role::FolderLocked);
    EXPECT_FALSE(late.claim.held());
    EXPECT_EQ(late.lockedPath, folder);
    EXPECT_EQ(late.holder, getpid());
    EXPECT_FALSE(late.holderStopped);
}

TEST_F(InstanceChannelTest, ALockHeldByAStoppedProcessIsNamedWithItsHolder) {
    const std::string folder = instanceChannelFolder();
    const std::string captionLock = instanceSocketPath(u"stuck") + ".lock";
    const struct {
        const char* what;
        std::function<bool()> hold;  ///< in the child
        InstanceStart::Role role;
        std::string lockedPath;
    } cases[] = {
        {"the folder's lock",
         [&] {
             const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
         },
         InstanceStart::Role::FolderLocked, folder},
        {"the caption's claim",
         [] {
             static InstanceClaim claim;
             return claim.take(u"stuck") == InstanceClaim::kClaimed;
         },
         InstanceStart::Role::NotReady, captionLock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess holder([&] {
            if (!c.hold()) return 1;
            ::raise(SIGSTOP);
            for (;;) ::pause();
        });
        int status = 0;
        ASSERT_EQ(::waitpid(holder.pid(), &status, WUNTRACED), holder.pid());
        ASSERT_TRUE(WIFSTOPPED(status));
        StepWait bounded;
        const InstanceStart late = startInstance(u"stuck", u"stuck", bounded.wait(1000));
        EXPECT_EQ(late.role, c.role);
        EXPECT_FALSE(late.claim.held());
        EXPECT_EQ(late.lockedPath, c.lockedPath);
        EXPECT_EQ(late.holder, holder.pid());
        EXPECT_TRUE(late.holderStopped);
    }
}

TEST_F(InstanceChannelTest, AnythingAtTheLockFilesNameGivesWayToTheClaim) {
    const std::string lockPath = instanceSocketPath(u"odd") + ".lock";
    const std::function<void()> odd[] = {
        [&] { ASSERT_EQ(symlink("/nonexistent", lockPath.c_str()), 0); },
        [&] { ASSERT_EQ(mkdir(lockPath.c_str(), 0700), 0); },
        [&] { ASSERT_EQ(mkfifo(lockPath.c_str(), 0600), 0); },
    };
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        SCOPED_TRACE(i);
        odd[i]();
        InstanceClaim claim;
        ASSERT_EQ(claim.take(u"odd"), InstanceClaim::kClaimed);
        struct stat st {};
        ASSERT_EQ(lstat(lockPath.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        claim.release();
        std::filesystem::remove(lockPath);
    }
}

TEST_F(InstanceChannelTest, ASendCountsOnlyOnceTheReceiverTookTheWholeCommand) {
    // A receiver whose process has stopped: it listens, but nothing reads.
    Collector stopped;
    ASSERT_EQ(stopped.receiver.listen(u"stopped"), InstanceChannelReceiver::kListening);
    // A command beyond the socket's buffers stalls; one within them waits for the answer. Either fails at the
    // stall bound, here at once.
    const std::u16string longLine(4000000, u'x');
    for (const std::u16string& text : {longLine, std::u16string(u"short.htm")}) {
        SCOPED_TRACE(text.size());
        InstanceConnection connection = InstanceConnection::find(u"stopped");
        ASSERT_TRUE(connection.valid());
        EXPECT_FALSE(connection.send(text, /*stallMs=*/0));
    }
    // Once the receiver reads again, what the senders gave up on is dropped, not carried out behind their back.
    for (int i = 0; i < 20; ++i) stopped.receiver.processEvents(10);
    EXPECT_TRUE(stopped.texts.empty());
    // Read, the same long command is taken whole and the send says so.
    EXPECT_TRUE(postPumping({&stopped.receiver}, u"stopped", longLine));
    pumpUntil({&stopped}, 1);
    ASSERT_EQ(stopped.texts.size(), 1u);
    EXPECT_TRUE(stopped.texts[0] == longLine);
}

TEST_F(InstanceChannelTest, AServingThreadAnswersWhileItsMakerDoesOtherWorkAndStopsWhenTold) {
    std::mutex lock;
    std::vector<std::u16string> texts;
    InstanceChannelReceiver receiver([&](std::u16string text) {
        const std::lock_guard<std::mutex> held(lock);
        texts.push_back(std::move(text));
    });
    ASSERT_EQ(receiver.listen(u"served"), InstanceChannelReceiver::kListening);
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::thread serving([&] { receiver.serve(stop[0]); });
    // This thread never pumps the receiver: the serving thread answers each command.
    const std::u16string longLine(3000000, u'y');
    EXPECT_TRUE(postInstanceCommand(u"served", u"a.htm"));
    EXPECT_TRUE(postInstanceCommand(u"served", longLine));
    ::close(stop[1]);
    serving.join();
    ::close(stop[0]);
    const std::lock_guard<std::mutex> held(lock);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"a.htm");
    EXPECT_TRUE(texts[1] == longLine);
}

TEST_F(InstanceChannelTest, AReceiverOfAnEarlierBuildRefusesTheCommandUnreadAndTheSenderKnows) {
    // An earlier build's receiver: it acts on commands marked "ZOL1" without answering, and closes a connection
    // with any other mark at its header.
    InstanceClaim claim;
    ASSERT_EQ(claim.take(u"earlier"), InstanceClaim::kClaimed);
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, claim.socketPath().data(), claim.socketPath().size());
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening.get(), 4), 0);
    std::atomic<bool> actedOn{false};
    std::thread earlier([&] {
        UniqueFd connection(::accept(listening.get(), nullptr, nullptr));
        std::uint32_t header[2] = {};
        if (::recv(connection.get(), header, sizeof header, MSG_WAITALL) != sizeof header) return;
        if (header[0] != 0x314C4F5A) return;  // closed unread
        actedOn = true;
    });
    InstanceConnection connection = InstanceConnection::find(u"earlier");
    ASSERT_TRUE(connection.valid());
    InstanceSendFailure failure = InstanceSendFailure::None;
    EXPECT_FALSE(connection.send(u"a.htm", kInstanceSendStallMs, &failure));
    earlier.join();
    EXPECT_EQ(failure, InstanceSendFailure::Refused);
    EXPECT_FALSE(actedOn);
}

TEST_F(InstanceChannelTest, AStoppedReceiverTakesNothingAndWhenContinuedRunsNothingItWasSentMeanwhile) {
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    // The instance: a process of its own that reports what it ran, in order, once "last" came.
    ChildProcess instance([&] {
        std::vector<std::u16string> texts;
        InstanceChannelReceiver receiver([&](std::u16string text) { texts.push_back(std::move(text)); });
        if (receiver.listen(u"stopped") != InstanceChannelReceiver::kListening) return 1;
        ::raise(SIGSTOP);
        while (texts.empty() || texts.back() != u"last") receiver.processEvents(100);
        const std::string ran = texts.size() == 1 ? "only last" : "more";
        return ::write(results[1], ran.data(), ran.size()) == static_cast<ssize_t>(ran.size()) ? 0 : 2;
    });
    int status = 0;
    ASSERT_EQ(::waitpid(instance.pid(), &status, WUNTRACED), instance.pid());
    ASSERT_TRUE(WIFSTOPPED(status));
    // A command within the socket's buffers and one far beyond them: neither is taken, at the stall bound (here
    // at once), and the sender learns the instance is stopped.
    for (const std::u16string& text : {std::u16string(u"short.htm"), std::u16string(4000000, u'x')}) {
        SCOPED_TRACE(text.size());
        InstanceConnection connection = InstanceConnection::find(u"stopped");
        ASSERT_TRUE(connection.valid());
        EXPECT_EQ(connection.receiverProcess(), instance.pid());
        InstanceSendFailure failure = InstanceSendFailure::None;
        EXPECT_FALSE(connection.send(text, /*stallMs=*/0, &failure));
        EXPECT_EQ(failure, InstanceSendFailure::Stopped);
    }
    ASSERT_EQ(::kill(instance.pid(), SIGCONT), 0);
    EXPECT_TRUE(postInstanceCommand(u"stopped", u"last"));
    const ChildResult ended = instance.wait(std::chrono::seconds(60));
    EXPECT_EQ(ended.exitCode, 0) << ended;
    char ran[16] = {};
    EXPECT_GT(::read(results[0], ran, sizeof ran - 1), 0);
    EXPECT_STREQ(ran, "only last");
    ::close(results[0]);
    ::close(results[1]);
}

namespace {

/// The end of a start made beside another: handed its own document over (7) as the running instance took it,
/// or, made the instance, listens and expects the other's document (0); others a failed step.
int instanceOrHandOver(InstanceStart& start, const std::u16string& own, const std::u16string& other) {
    if (start.role == InstanceStart::Role::Running) return start.running.send(own) ? 7 : 5;
    if (start.role == InstanceStart::Role::NotReady) return 4;
    if (!start.claim.held()) return 3;
    std::vector<std::u16string> texts;
    InstanceChannelReceiver receiver([&](std::u16string text) { texts.push_back(std::move(text)); });
    if (receiver.listen(start.claim) != InstanceChannelReceiver::kListening) return 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (texts.empty() && std::chrono::steady_clock::now() < deadline) receiver.processEvents(50);
    return texts == std::vector<std::u16string>{other} ? 0 : 6;
}

/// The exit codes of starts made as children, smallest first, each waited for up to a minute.
std::vector<int> sortedExitCodes(const std::vector<std::unique_ptr<ChildProcess>>& starts) {
    std::vector<int> codes;
    for (const auto& start : starts) {
        const ChildResult result = start->wait(std::chrono::seconds(60));
        EXPECT_FALSE(result.timedOut);
        codes.push_back(result.exitCode);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

/// Two start processes held until the test lets them go: each runs start(index, release, waiting), which waits
/// for the end of file on release (go()) and may tell the test things on waiting. exitCodes waits for both and
/// closes the pipes after.
struct TwoStarts {
    int release[2] = {-1, -1};
    int waiting[2] = {-1, -1};
    std::vector<std::unique_ptr<ChildProcess>> starts;

    explicit TwoStarts(const std::function<int(int index, int release, int* waiting)>& start) {
        if (pipe(release) != 0 || pipe(waiting) != 0) {
            ADD_FAILURE() << "no pipes for the starts";
            return;
        }
        for (int index = 0; index < 2; ++index) {
            starts.push_back(std::make_unique<ChildProcess>([this, &start, index] {
                ::close(release[1]);  // so the release is the parent's close alone
                return start(index, release[0], waiting);
            }));
        }
    }
    void go() { ::close(release[1]); }
    std::vector<int> exitCodes() {
        const std::vector<int> codes = sortedExitCodes(starts);
        ::close(release[0]);
        ::close(waiting[0]);
        ::close(waiting[1]);
        return codes;
    }
};

/// One of two processes started at the same moment: it waits for the release (end of file on release), then
/// starts as the program does with its document. The instance makes its receiver (in odd rounds only once the
/// other has looked and waited, signalled on waiting) and expects the other's document; the other hands its own
/// over. Exit codes: 0 the instance got the other's document, 7 handed over, others a failed step.
int startTogether(int release, int waiting[2], int index, int round) {
    char byte;
    while (::read(release, &byte, 1) < 0 && errno == EINTR) {
    }
    const std::u16string own = index == 0 ? u"first.htm" : u"second.htm";
    const std::u16string other = index == 0 ? u"second.htm" : u"first.htm";
    InstanceStartWait wait;
    wait.pause = [waiting](int ms) {
        const char signal = 'w';
        if (::write(waiting[1], &signal, 1) != 1) return;
        const timespec look{0, ms * 1000000L};
        nanosleep(&look, nullptr);
    };
    InstanceStart start = startInstance(nullptr, u"together", wait);
    if (start.role != InstanceStart::Role::First) return instanceOrHandOver(start, own, other);
    if (!start.claim.held()) return 3;
    if (round % 2) {
        pollfd looked{waiting[0], POLLIN, 0};
        if (::poll(&looked, 1, 10000) != 1) return 9;
    }
    return instanceOrHandOver(start, own, other);
}

}  // namespace

TEST_F(InstanceChannelTest, TwoStartsAtTheSameMomentMakeOneInstanceThatGetsBothDocuments) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TwoStarts both([round](int index, int release, int* waiting) {
            return startTogether(release, waiting, index, round);
        });
        both.go();  // both go at once
        const std::vector<int> codes = both.exitCodes();
        ASSERT_EQ(codes, (std::vector<int>{0, 7})) << "one instance, which got the other start's document";
        EXPECT_FALSE(InstanceConnection::find(nullptr).valid()) << "the instance's socket went with it";
    }
}

namespace {

/// One of two processes starting while the channel folder's lock is held by another: each pause tells the test
/// with its index. The instance expects the other's document; the other hands its own over. Exit codes as
/// startTogether's.
int startBehindTheFolderLock(int release, int waiting, int index) {
    char byte;
    while (::read(release, &byte, 1) < 0 && errno == EINTR) {
    }
    const std::u16string own = index == 0 ? u"first.htm" : u"second.htm";
    const std::u16string other = index == 0 ? u"second.htm" : u"first.htm";
    InstanceStartWait wait;
    wait.pause = [waiting, index](int ms) {
        const char mark = static_cast<char>('0' + index);
        if (::write(waiting, &mark, 1) != 1) return;
        const timespec look{0, ms * 1000000L};
        nanosleep(&look, nullptr);
    };
    InstanceStart start = startInstance(nullptr, u"behind", wait);
    return instanceOrHandOver(start, own, other);
}

}  // namespace

TEST_F(InstanceChannelTest, TwoStartsWhileTheFolderLockIsHeldMakeOneInstance) {
    const std::string folder = instanceChannelFolder();
    UniqueFd held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    TwoStarts both([&held](int index, int release, int* waiting) {
        held.reset();  // the child's copy of the descriptor; the lock stays the parent's
        return startBehindTheFolderLock(release, waiting[1], index);
    });
    both.go();
    // The lock is let go only once both starts are looking again for it (bounded, should they never look).
    bool looked[2] = {false, false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(looked[0] && looked[1]) && std::chrono::steady_clock::now() < deadline) {
        pollfd mark{both.waiting[0], POLLIN, 0};
        if (::poll(&mark, 1, 100) != 1) continue;
        char index = 0;
        if (::read(both.waiting[0], &index, 1) == 1 && (index == '0' || index == '1')) looked[index - '0'] = true;
    }
    EXPECT_TRUE(looked[0] && looked[1]) << "both starts look again for the folder's lock";
    held.reset();
    const std::vector<int> codes = both.exitCodes();
    EXPECT_EQ(codes, (std::vector<int>{0, 7})) << "one instance, which got the other start's document";
}
