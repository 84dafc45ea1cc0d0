// instancechannel_test.cpp - tests of the local-socket channel between running instances.
#include "platform/base/instancechannel.h"

#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Every test gets its own runtime folder, so the channel folder is new and holds only its own sockets.
class InstanceChannelTest : public ::testing::Test {
protected:
    TempFolder runtime;
    EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().c_str()};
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

TEST_F(InstanceChannelTest, FolderIsPrivateAndRefusedOtherwise) {
    const std::string folder = instanceChannelFolder();
    ASSERT_EQ(folder, (runtime.path() / "zolvane-instances").string());
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened up to others, or replaced by a link to a good folder: refused, not repaired or followed.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(instanceChannelFolder(), "");
    EXPECT_EQ(instanceSocketPath(u"x"), "");
    EXPECT_FALSE(InstanceConnection::find(nullptr).valid());
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    const std::string other = (runtime.path() / "other").string();
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(symlink(other.c_str(), folder.c_str()), 0);
    EXPECT_EQ(instanceChannelFolder(), "");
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

    EXPECT_TRUE(postInstanceCommand(u"two", u"-BringToFront"));
    pumpUntil({&one, &two}, 1);
    EXPECT_TRUE(one.texts.empty());
    EXPECT_EQ(two.texts, std::vector<std::u16string>{u"-BringToFront"});

    EXPECT_FALSE(postInstanceCommand(u"three", u"lost"));
    // Without a caption any receiver will do.
    EXPECT_TRUE(postInstanceCommand(nullptr, u"any"));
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
    EXPECT_TRUE(postInstanceCommand(nullptr, u"hello"));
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
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(InstanceConnection::find(u"gone").valid());
}

TEST_F(InstanceChannelTest, OtherUsersAndBrokenSendersAreNeverDelivered) {
    // A receiver that admits only another user stands for a sender of another user: refused unread.
    std::vector<std::u16string> texts;
    InstanceChannelReceiver strict([&](std::u16string text) { texts.push_back(std::move(text)); }, geteuid() + 1);
    ASSERT_EQ(strict.listen(u"strict"), InstanceChannelReceiver::kListening);
    postInstanceCommand(u"strict", u"-Quit");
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
    EXPECT_TRUE(postInstanceCommand(u"plain", u"after"));
    pumpUntil({&plain}, 1);
    for (int i = 0; i < 5; ++i) plain.receiver.processEvents(10);
    EXPECT_EQ(plain.texts, std::vector<std::u16string>{u"after"});
}
