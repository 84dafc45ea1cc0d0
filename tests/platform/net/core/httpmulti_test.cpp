// httpmulti_test.cpp - HttpMulti without Qt, pumped on the test thread against the loopback server: an event
// handler that throws does not cost the other transfers of the same drive step their events.
#include "platform/net/core/httpmulti.h"

#include "core/char16.h"
#include "platform/net/core/httptransfer.h"
#include "tests/testsupport/loopbackserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

/// A transfer whose handler of one kind throws, once for all the transfers sharing armed.
class ThrowingTransfer : public HttpTransfer {
public:
    enum class At { HeaderLine, RequestDone };
    ThrowingTransfer(HttpMulti& multi, std::atomic<bool>& armed, At at) : HttpTransfer(multi), armed_(armed), at_(at) {
        setConnection(u"close");
    }
    bool done = false;
    int headerLines = 0;
    bool threw = false;

protected:
    void onHeaderData() override {
        ++headerLines;
        if (at_ == At::HeaderLine) maybeThrow();
    }
    void onRequestDone(HttpRequestType, std::uint16_t) override {
        done = true;
        if (at_ == At::RequestDone) maybeThrow();
    }

private:
    void maybeThrow() {
        if (!armed_.exchange(false)) return;
        threw = true;
        throw std::runtime_error("handler failed");
    }
    std::atomic<bool>& armed_;
    At at_;
};


}  // namespace

TEST(HttpMulti, AThrowingHandlerLeavesTheOtherTransfersOfTheStepTheirEvents) {
    using At = ThrowingTransfer::At;
    struct Case {
        const char* label;
        At at;
        bool aborted;  ///< both transfers aborted: their ends are posted calls of one drain; else responses of one drive
    };
    const Case cases[] = {
        {"request-done events of two aborts", At::RequestDone, true},
        {"request-done events of two responses", At::RequestDone, false},
        {"header lines of two responses", At::HeaderLine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server;
        ASSERT_TRUE(server.ok());
        addBadServerRoutes(server);
        // The answers wait until both requests have arrived and the test lets them go, so neither response is
        // read before both are sent, however slowly the second request comes.
        LoopbackRoute both;
        both.held = true;
        both.body = "x";
        server.route("/both", both);
        HttpMulti multi;
        std::atomic<bool> armed{true};
        ThrowingTransfer a(multi, armed, c.at), b(multi, armed, c.at);
        for (ThrowingTransfer* t : {&a, &b}) {
            t->setUrl(utf8ToUtf16(server.url(c.aborted ? "/silent" : "/both")));
            t->getASync();
        }
        // Waits on the events themselves: a request or an answer that never comes is caught by ctest's time-out.
        while (server.requests().size() < 2) multi.pump(10);
        ASSERT_EQ(server.requests().size(), 2u);
        ASSERT_FALSE(a.done || b.done);
        if (c.aborted) {
            a.abort();
            b.abort();
        } else {
            server.releaseHeldAnswers();
            while (server.answered() < 2) std::this_thread::yield();
        }
        // One step brings both ends; the handler's exception leaves it only after the other events.
        EXPECT_THROW(multi.pump(1000), std::runtime_error);
        EXPECT_TRUE(a.threw || b.threw);
        ThrowingTransfer& other = a.threw ? b : a;
        EXPECT_TRUE(other.done);
        if (c.at == At::HeaderLine) {
            EXPECT_GT(other.headerLines, 0);
        }
        // The transfer whose handler threw still ends.
        while (!(a.done && b.done)) multi.pump(10);
        EXPECT_TRUE(a.done && b.done);
    }
}
