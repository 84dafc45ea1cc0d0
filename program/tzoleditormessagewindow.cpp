// tzoleditormessagewindow.cpp - the message window and the hand-over to a running instance.
#include "program/tzoleditormessagewindow.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/uniquefd.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zolthread.h"
#include "program/enginewindowmessages.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QEvent>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

TZOLEditorMessageWindow* ZOLEditorMessageWindow = nullptr;

std::u16string TZOLEditorMessageWindow::runCaption() {
    const StrStoreW* given = prg && prg->runtimeState ? prg->runtimeState->messageWindowCaption.get() : nullptr;
    return given ? std::u16string(given->view()) : std::u16string(kDefaultCaption);
}

namespace {

QEvent::Type commandEventType() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

/// A command the receiving thread took, on its way to the main thread.
class CommandEvent : public QEvent {
public:
    explicit CommandEvent(std::u16string command) : QEvent(commandEventType()), text(std::move(command)) {}
    std::u16string text;
};

/// Why the receiver could not listen at socketPath (its listen result; errno for a failed call), for the user.
std::u16string listenFailure(int result, const std::string& socketPath) {
    const int error = errno;
    std::u16string why;
    switch (result) {
    case InstanceChannelReceiver::kSocketError:
        why = utf8ToUtf16(std::strerror(error));
        break;
    case InstanceChannelReceiver::kBusy:
        why = u"the folder of the instances' sockets stayed locked by another process";
        break;
    default:
        why = u"the socket's name does not fit a socket address";
        break;
    }
    return joinText({u"This instance cannot listen for later starts at \"", utf8ToUtf16(socketPath), u"\": ", why,
                     u"."});
}

}  // namespace

/// Serves the receiver until the window ends: it reads and answers commands on its own, so a main thread that
/// runs long without events never makes a later start give up. Its only call to the main thread is
/// postEventToMainThread, which never waits; it is joined (its gate closed first) before the receiver goes.
class TZOLEditorMessageWindow::ReceivingThread : public ZolThread {
public:
    /// Raises Exception when the stop pipe cannot be made.
    explicit ReceivingThread(InstanceChannelReceiver& receiver) : receiver_(receiver) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw Exception(joinText({u"TZOLEditorMessageWindow: the receiving thread's stop pipe cannot be made: ",
                                      utf8ToUtf16(std::strerror(errno))}));
        }
        stopRead_ = UniqueFd(fds[0]);
        stopWrite_ = UniqueFd(fds[1]);
    }
    /// Tells the thread to stop, and waits for it.
    ~ReceivingThread() override {
        stopWrite_.reset();  // the read end turns readable (end of file): serve returns
        WaitFor();
    }

protected:
    void Execute() override { receiver_.serve(stopRead_.get()); }

private:
    InstanceChannelReceiver& receiver_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
};

TZOLEditorMessageWindow::TZOLEditorMessageWindow(QObject* owner, InstanceClaim* claim) : QObject(owner) {
    ZOLEditorMessageWindow = this;
    caption_ = runCaption();
    // Called on the engine's threads: only a queued call reaches this window, on the main thread. The id is
    // unregistered before the window goes, and a call queued before that is dropped with the window. The message
    // number the job named follows the command as its last word: it tells one link-check round's notices from
    // another's.
    engineWindowId_ = registerEngineWindow([this](std::int32_t message, std::u16string command) {
        command += u' ';
        command += decimalText(static_cast<std::int64_t>(message));
        QMetaObject::invokeMethod(
            this, [text = std::move(command)]() mutable { receiveCommand(std::move(text)); }, Qt::QueuedConnection);
    });
    receiver_ = std::make_unique<InstanceChannelReceiver>([this](std::u16string text) { postCommand(std::move(text)); });
    if (claim && claim->held() && claim->caption() == caption_) {
        const std::string socketPath = claim->socketPath();
        const int result = receiver_->listen(*claim);
        if (result != InstanceChannelReceiver::kListening) listenProblem_ = listenFailure(result, socketPath);
    } else {
        receiver_->listen(caption_);
    }
    if (receiver_->listenFd() < 0) return;
    try {
        thread_ = std::make_unique<ReceivingThread>(*receiver_);
        thread_->Start();
    } catch (const Exception& e) {
        // Without its thread nobody would answer: the socket goes with the receiver, and later starts learn that no
        // instance listens instead of waiting for one.
        thread_.reset();
        receiver_.reset();
        listenProblem_ = joinText({u"This instance cannot listen for later starts: ", e.message()});
        return;
    }
    listening_ = true;
}

TZOLEditorMessageWindow::~TZOLEditorMessageWindow() {
    unregisterEngineWindow(engineWindowId_);
    thread_.reset();  // before the receiver it serves
    receiver_.reset();
    if (ZOLEditorMessageWindow == this) ZOLEditorMessageWindow = nullptr;
}

void TZOLEditorMessageWindow::receiveCommand(std::u16string text) {
    if (text.empty()) return;
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return;
    prg->runtimeState->addCommand(text.c_str(), 0);
}

void TZOLEditorMessageWindow::postCommand(std::u16string text) {
    // Posted events for this window go with it, so a command that arrives while it is being destroyed is dropped.
    postEventToMainThread(this, std::make_unique<CommandEvent>(std::move(text)));
}

bool TZOLEditorMessageWindow::event(QEvent* event) {
    if (event->type() != commandEventType()) return QObject::event(event);
    receiveCommand(std::move(static_cast<CommandEvent*>(event)->text));
    return true;
}

InstanceConnection findRunningInstance(const StrStoreW* caption) {
    return InstanceConnection::find(caption ? caption->c_str() : nullptr);
}

bool sendToRunningInstance(InstanceConnection* window, const char16_t* text, int stallMs,
                           InstanceSendFailure* failure) {
    if (!window || !window->valid()) {
        if (failure) *failure = InstanceSendFailure::NoConnection;
        return false;
    }
    return window->send(text && *text ? std::u16string_view(text) : std::u16string_view(u"-BringToFront"), stallMs,
                        failure);
}
