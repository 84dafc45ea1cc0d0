// guitest.h - what the GUI test programs share: the start-up of their main() and a fixture that answers the
// modal dialogs of a test with scripted replies.
#pragma once

#include "core/char16.h"
#include "platform/base/tickcount.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/zolapplication.h"
#include "tests/testsupport/leaksuppressions.h"
#include "tests/testsupport/testwatchdog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

/// The body of a GUI test program's main(): the offscreen platform, the one application object, every modal
/// dialog without a scripted reply failing the test that showed it, then the tests, each under the watchdog. The
/// programs a test starts inherit the platform and the leak suppressions.
inline int runGuiTests(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    passLeakSuppressionsToChildren();
    ZolApplication app(argc, argv);
    ModalReplyLayer::setUnscriptedHandler([](const ModalDialogRecord& record) {
        ADD_FAILURE() << "unscripted modal dialog: \"" << utf16ToUtf8(record.caption) << "\" "
                      << utf16ToUtf8(record.instruction) << " " << utf16ToUtf8(record.text) << " "
                      << utf16ToUtf8(record.footer);
    });
    ::testing::InitGoogleTest(&argc, argv);
    const TestWatchdogScope watchdog;
    const int result = RUN_ALL_TESTS();
    ModalReplyLayer::setUnscriptedHandler({});
    return result;
}

/// Runs the event loop until done() holds or timeoutMs have passed; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const std::uint64_t start = getTickCount64();
    while (!done()) {
        if (getTickCount64() - start >= static_cast<std::uint64_t>(timeoutMs)) return false;
        waitForEvents(20);
    }
    return true;
}

/// Runs the event loop until done() holds, however long that takes: for the end (or the next step) of a thread or
/// job the test started. Giving up after a fixed time would fail a slow machine and then tear down a thread that
/// still runs; a thread that never ends is caught by the test's watchdog instead (testwatchdog.h), which names the
/// test and ends the program.
inline void waitForEnd(const std::function<bool()>& done) {
    while (!done()) waitForEvents(20);
}

/// Shows a window and waits until it is the active window; true when it became active.
inline bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return waitUntil([&] { return QApplication::activeWindow() == &window; });
}

/// While it exists, declines every modal dialog that runs outside the modal-reply layer (one a library shows on
/// its own) as soon as its event loop turns, and keeps its class name: a test then fails on what it finds
/// instead of waiting for ever on a window nobody answers.
class StrayDialogCatcher {
public:
    StrayDialogCatcher() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                caught.emplace_back(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        timer_.start();
    }
    StrayDialogCatcher(const StrayDialogCatcher&) = delete;
    StrayDialogCatcher& operator=(const StrayDialogCatcher&) = delete;

    std::vector<std::string> caught;

private:
    QTimer timer_;
};

/// A test whose dialogs are answered by script and recorded.
class ScriptedDialogTest : public ::testing::Test {
protected:
    ModalReplyScript script;
};
