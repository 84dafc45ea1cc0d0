// tzoleditormessagewindow_test.cpp - tests of the message window and of the hand-over from a later instance:
// what reaches the running instance's queue, captions that keep instances apart, long command lines and
// commands arriving while closing.
#include "program/tzoleditormessagewindow.h"

#include "program/enginewindowmessages.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

/// One process stands for both instances: the message window is the running one, and the test sends as a later
/// instance would.
class MessageWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        runtimeDir_.emplace("XDG_RUNTIME_DIR", runtime_.path().c_str());
        start();
    }
    void TearDown() override {
        window_.reset();
        runtimeDir_.reset();
        ProgramTest::TearDown();
    }
    TZOLEditorMessageWindow& openWindow(const char16_t* caption) {
        state().messageWindowCaption = caption ? std::make_unique<StrStoreW>(caption) : nullptr;
        window_ = std::make_unique<TZOLEditorMessageWindow>(nullptr);
        return *window_;
    }
    Texts queued() {
        Texts texts;
        std::lock_guard<std::mutex> lock(state().commandQueueLock);
        state().commandQueue.copyToStringArray(texts);
        return texts;
    }
    /// Runs the event loop until n texts are queued (bounded by waitUntil's time-out).
    Texts waitForQueued(std::size_t n) {
        waitUntil([&] { return queued().size() >= n; });
        return queued();
    }

    TempFolder runtime_;
    std::optional<EnvGuard> runtimeDir_;
    std::unique_ptr<TZOLEditorMessageWindow> window_;
};

/// Sends text from a thread of its own while this thread's loop serves the window, as a later instance does from
/// its own process: the sender waits for the window's answer, which comes from this loop.
bool sendServed(InstanceConnection& window, const char16_t* text) {
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread later([&] {
        sent = sendToRunningInstance(&window, text);
        done = true;
    });
    waitUntil([&] { return done.load(); }, 30000);
    later.join();
    return sent;
}

TEST_F(MessageWindowTest, HandedOverTextsAreQueuedAtTheEnd) {
    const struct {
        const char16_t* sent;
        const char16_t* queued;
    } cases[] = {
        {u"a.htm \"b c.htm\"", u"a.htm \"b c.htm\""},
        {u"", u"-BringToFront"},
        {nullptr, u"-BringToFront"},
    };
    openWindow(nullptr);
    ASSERT_TRUE(window_->isListening());
    EXPECT_EQ(window_->caption(), TZOLEditorMessageWindow::kDefaultCaption);
    EXPECT_EQ(ZOLEditorMessageWindow, window_.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.queued));
        state().commandQueue.clear();
        state().addCommand(u"-ShowStartupTips", 0);
        InstanceConnection window = findRunningInstance(state().messageWindowCaption.get());
        EXPECT_TRUE(sendServed(window, c.sent));
        EXPECT_EQ(waitForQueued(2), (Texts{u"-ShowStartupTips", c.queued}));
    }
    window_.reset();
    EXPECT_EQ(ZOLEditorMessageWindow, nullptr);
    EXPECT_FALSE(findRunningInstance(nullptr).valid());
}

TEST_F(MessageWindowTest, CaptionsKeepInstancesApart) {
    openWindow(u"first editor");
    ASSERT_TRUE(window_->isListening());
    const StrStoreW second(u"second editor");
    const StrStoreW first(u"first editor");
    EXPECT_FALSE(findRunningInstance(&second).valid());
    EXPECT_TRUE(findRunningInstance(&first).valid());
    // Without a caption any running instance is found.
    InstanceConnection any = findRunningInstance(nullptr);
    EXPECT_TRUE(sendServed(any, u"x.htm"));
    EXPECT_EQ(waitForQueued(1), Texts{u"x.htm"});
    // A second window under a caption in use receives nothing.
    state().messageWindowCaption = std::make_unique<StrStoreW>(u"first editor");
    TZOLEditorMessageWindow duplicate(nullptr);
    EXPECT_FALSE(duplicate.isListening());
}

TEST_F(MessageWindowTest, TheWindowListensUnderTheClaimTheStartTook) {
    // The start claimed the caption before the window existed: the window takes that claim over.
    InstanceClaim claim;
    ASSERT_EQ(claim.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kClaimed);
    state().messageWindowCaption = nullptr;
    window_ = std::make_unique<TZOLEditorMessageWindow>(nullptr, &claim);
    EXPECT_TRUE(window_->isListening());
    EXPECT_FALSE(claim.held());
    InstanceClaim other;
    EXPECT_EQ(other.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kInUse);
    window_.reset();
    EXPECT_EQ(other.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kClaimed);
}

TEST_F(MessageWindowTest, LongCommandLinesArriveWholeAndClosingDropsThem) {
    openWindow(nullptr);
    std::u16string longLine = u"-b1 \"";
    longLine.append(100 * 1024, u'\u00E9');
    longLine += u"\"";
    InstanceConnection found = findRunningInstance(nullptr);
    EXPECT_TRUE(sendServed(found, longLine.c_str()));
    const Texts got = waitForQueued(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], longLine);

    InstanceConnection none;
    EXPECT_FALSE(sendToRunningInstance(&none, u"x"));
    EXPECT_FALSE(sendToRunningInstance(nullptr, u"x"));

    state().commandQueue.clear();
    TZOLEditorMessageWindow::receiveCommand(u"");
    state().closing = 1;
    TZOLEditorMessageWindow::receiveCommand(u"late.htm");
    EXPECT_EQ(queued(), Texts{});
    state().closing = 0;
    TZOLEditorMessageWindow::receiveCommand(u"in time.htm");
    EXPECT_EQ(queued(), Texts{u"in time.htm"});
}

TEST_F(MessageWindowTest, AMainThreadBusyLongerThanTheStallBoundStillTakesTheCommandWhole) {
    openWindow(nullptr);
    ASSERT_TRUE(window_->isListening());
    // This thread runs no events until both starts have ended: the window's own thread takes and answers their
    // commands meanwhile, so neither waits for the stall bound, and both are queued once the loop runs.
    const int stallMs = 2000;
    std::u16string longLine(1000000, u'l');
    bool sent[2] = {false, false};
    std::thread starts([&] {
        InstanceConnection first = findRunningInstance(nullptr);
        sent[0] = sendToRunningInstance(&first, u"busy.htm", stallMs);
        InstanceConnection second = findRunningInstance(nullptr);
        sent[1] = sendToRunningInstance(&second, longLine.c_str(), stallMs);
    });
    starts.join();
    EXPECT_TRUE(sent[0]);
    EXPECT_TRUE(sent[1]);
    EXPECT_TRUE(queued().empty()) << "queued by the main thread only";
    const Texts got = waitForQueued(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], u"busy.htm");
    EXPECT_TRUE(got[1] == longLine);
}

TEST_F(MessageWindowTest, AWindowThatCannotListenUnderItsClaimSaysWhy) {
    InstanceClaim claim;
    ASSERT_EQ(claim.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kClaimed);
    const std::string socketPath = claim.socketPath();
    // The channel folder is gone from under the claim: no socket can be made there.
    std::filesystem::remove_all(instanceChannelFolder());
    state().messageWindowCaption = nullptr;
    window_ = std::make_unique<TZOLEditorMessageWindow>(nullptr, &claim);
    EXPECT_FALSE(window_->isListening());
    EXPECT_FALSE(claim.held());
    EXPECT_EQ(window_->listenProblem(), u"This instance cannot listen for later starts at \"" +
                                            utf8ToUtf16(socketPath) + u"\": " +
                                            utf8ToUtf16(std::strerror(ENOENT)) + u".");
    // Without a claim of its caption a window that does not listen has nothing to say (another instance runs).
    InstanceClaim other;
    ASSERT_EQ(other.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kClaimed);
    TZOLEditorMessageWindow beside(nullptr);
    EXPECT_FALSE(beside.isListening());
    EXPECT_TRUE(beside.listenProblem().empty());
}

TEST_F(MessageWindowTest, WhileTheReceiverPausesAcceptingTheEventLoopWaits) {
    openWindow(nullptr);
    ASSERT_TRUE(window_->isListening());
    // More connections that send nothing than the receiver keeps open: the last ones stay queued, and the
    // listening socket readable, until one of the open ones ends.
    const std::string path = instanceSocketPath(TZOLEditorMessageWindow::kDefaultCaption);
    std::vector<UniqueFd> flood;
    for (std::size_t i = 0; i < kInstanceMaxConnections + 3; ++i) {
        flood.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        ASSERT_EQ(::connect(flood.back().get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    int wakes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    // A loop that waits wakes a few times; one that watches the readable socket wakes thousands of times.
    EXPECT_LT(wakes, 100);

    // The flood ends: its connections close, the queued ones are taken, and commands arrive again.
    flood.clear();
    InstanceConnection window = findRunningInstance(nullptr);
    EXPECT_TRUE(sendServed(window, u"after.htm"));
    EXPECT_EQ(waitForQueued(1), Texts{u"after.htm"});
}

}  // namespace

namespace {

TEST_F(MessageWindowTest, EngineNoticesFromOtherThreadsAreQueuedOnTheMainThreadWhileTheWindowLives) {
    openWindow(nullptr);
    const std::intptr_t id = window_->engineWindowId();
    ASSERT_NE(id, 0);
    // As the engine's link-check threads call the callback registered with it.
    std::thread worker([id] {
        engineWindowMessage(id, 3, u"-LinkCheckMessage 50");
        engineWindowMessage(id, 4, u"-LinkCheckMessage 101");
        engineWindowMessage(id + 1000, 3, u"-LinkCheckMessage 7");  // no such window
        engineWindowMessage(id, 32769, nullptr);
    });
    worker.join();
    EXPECT_TRUE(queued().empty()) << "queued on the main thread's loop, not inside the engine's call";
    // Each with the message number its job named (the link-check round's number) as its last word.
    EXPECT_EQ(waitForQueued(2), (Texts{u"-LinkCheckMessage 50 3", u"-LinkCheckMessage 101 4"}));

    // Once the window is gone its id reaches nothing, and a new window gets a new id.
    window_.reset();
    engineWindowMessage(id, 32769, u"-LinkCheckMessage 60");
    QCoreApplication::processEvents();
    EXPECT_EQ(queued().size(), 2u);
    openWindow(nullptr);
    EXPECT_NE(window_->engineWindowId(), id);
}

}  // namespace
