// tzoleditormessagewindow.h - the message window through which later instances (and outside senders) hand
// command texts to this instance, and the hand-over of a later instance's command line to the running one.
//
// The "window" is the receiving end of the instance channel (platform/base/instancechannel.h) under the
// window's caption; it is never shown. A receiving thread of its own reads and answers each command whatever the
// main thread is doing (a later start waits for that answer, and gives up only on a stopped or hung instance), and
// posts the command to the window on the main thread, which only queues it (volatileclass::addCommand); the
// command queue runs it later from the idle handler. The engine's progress
// notices ("-LinkCheckMessage N") reach it the same way: it registers an id with the binding
// (program/enginewindowmessages.h) whose callback, called on the engine's threads, posts the command to the main
// thread with the notice's message number as its last word ("-LinkCheckMessage N M"): the message number of a
// link-check job is the number of its round.
//
// Start-up uses it so:
//   - the single-instance check, before any window exists: startInstance (platform/base/instancechannel.h) with
//     the msgwindow caption (null: any) and runCaption(); when an instance runs, the command line (or
//     "-BringToFront") goes over with `sendToRunningInstance(&start.running, text)` and the run ends with exit
//     code 7 once the instance took it whole (9 after a dialog when it did not); when this run is the first, it
//     holds its claim on runCaption() from then on, so no other start becomes an instance while this one builds
//     its window;
//   - once the main window exists (finishStartup): `new TZOLEditorMessageWindow(ZOLQEForm, &claim)`, owned by the
//     main window, which deletes it; it listens under that claim and keeps itself in ZOLEditorMessageWindow.
#pragma once

#include "core/strstorew.h"
#include "platform/base/instancechannel.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QEvent;

class TZOLEditorMessageWindow : public QObject {
    Q_OBJECT

public:
    /// The caption when the msgwindow switch gave none.
    static constexpr const char16_t* kDefaultCaption = u"ZOL Editor Message Window";

    /// The caption of this run's window: the run-time state's message-window caption when one was given, else
    /// kDefaultCaption.
    static std::u16string runCaption();

    /// Makes the window, captioned with runCaption(), and starts receiving, under claim when that holds the
    /// caption (the window takes it over; null or another caption's: the window claims the caption itself). It
    /// becomes ZOLEditorMessageWindow. When its caption is held by another live holder (or the channel folder
    /// cannot be used), it receives nothing: isListening() false.
    explicit TZOLEditorMessageWindow(QObject* owner, InstanceClaim* claim = nullptr);
    /// Stops receiving (its thread ends, the socket file goes) and clears ZOLEditorMessageWindow when it points
    /// here. Commands taken but not yet queued are dropped, as the run is ending.
    ~TZOLEditorMessageWindow() override;

    const std::u16string& caption() const noexcept { return caption_; }
    /// When the window could not listen under the claim it was given: the whole sentence why, for the user, with
    /// the system's reason. Empty while listening, and when it was given no claim of its caption (a start that
    /// had no channel said so already; another live instance under the caption is no fault).
    const std::u16string& listenProblem() const noexcept { return listenProblem_; }
    /// The id that stands for this window in the engine's progress notices (the first line of a link-check job):
    /// a notice for it is queued as a command like one received from another instance.
    std::intptr_t engineWindowId() const noexcept { return engineWindowId_; }
    bool isListening() const noexcept { return listening_; }

    /// The receiver of one command text: queued at the end of the command queue (addCommand flags 0) while the
    /// program object and its run-time state exist and the run is not closing; dropped otherwise. An empty
    /// text changes nothing.
    static void receiveCommand(std::u16string text);

protected:
    /// Queues the commands the receiving thread posted.
    bool event(QEvent* event) override;

private:
    class ReceivingThread;

    /// On the receiving thread: posts text to this window on the main thread.
    void postCommand(std::u16string text);

    std::u16string caption_;
    std::u16string listenProblem_;
    bool listening_ = false;
    std::intptr_t engineWindowId_ = 0;
    std::unique_ptr<InstanceChannelReceiver> receiver_;
    /// Serves receiver_ while the window listens; it ends (and is joined) before receiver_ goes.
    std::unique_ptr<ReceivingThread> thread_;
};

/// The message window; null before finishStartup made it and after the main window deleted it.
extern TZOLEditorMessageWindow* ZOLEditorMessageWindow;

/// The running instance's message window: the one with caption, or with any caption for null. An invalid
/// connection when none runs (a stale socket file of a crashed run met on the way is removed).
InstanceConnection findRunningInstance(const StrStoreW* caption);

/// Hands text to the window found by findRunningInstance; an empty or null text becomes "-BringToFront". The
/// whole text is delivered, whatever its length. True only when the window took the whole text
/// (InstanceConnection::send, with its stall bound stallMs); false for a null or invalid window too. failure, when
/// given, gets why it was not taken (None on true).
bool sendToRunningInstance(InstanceConnection* window, const char16_t* text, int stallMs = kInstanceSendStallMs,
                           InstanceSendFailure* failure = nullptr);
