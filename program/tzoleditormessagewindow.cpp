// tzoleditormessagewindow.cpp - the message window and the hand-over to a running instance.
#include "program/tzoleditormessagewindow.h"

#include "core/char16.h"
#include "program/enginewindowmessages.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <utility>

TZOLEditorMessageWindow* ZOLEditorMessageWindow = nullptr;

std::u16string TZOLEditorMessageWindow::runCaption() {
    const StrStoreW* given = prg && prg->runtimeState ? prg->runtimeState->messageWindowCaption.get() : nullptr;
    return given ? std::u16string(given->view()) : std::u16string(kDefaultCaption);
}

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
    receiver_ = std::make_unique<InstanceChannelReceiver>(&TZOLEditorMessageWindow::receiveCommand);
    if (claim && claim->held() && claim->caption() == caption_) {
        listening_ = receiver_->listen(*claim) == InstanceChannelReceiver::kListening;
    } else {
        listening_ = receiver_->listen(caption_) == InstanceChannelReceiver::kListening;
    }
    if (!listening_) return;
    listenNotifier_ = new QSocketNotifier(receiver_->listenFd(), QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
    timeoutTimer_ = new QTimer(this);
    timeoutTimer_->setSingleShot(true);
    connect(timeoutTimer_, &QTimer::timeout, this, [this] { handleTimeouts(); });
}

TZOLEditorMessageWindow::~TZOLEditorMessageWindow() {
    unregisterEngineWindow(engineWindowId_);
    // The notifiers are children and go after this body; they must not watch closed descriptors meanwhile.
    for (const auto& entry : connectionNotifiers_) entry.second->setEnabled(false);
    if (listenNotifier_) listenNotifier_->setEnabled(false);
    if (timeoutTimer_) timeoutTimer_->stop();
    receiver_.reset();
    if (ZOLEditorMessageWindow == this) ZOLEditorMessageWindow = nullptr;
}

void TZOLEditorMessageWindow::receiveCommand(std::u16string text) {
    if (text.empty()) return;
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return;
    prg->runtimeState->addCommand(text.c_str(), 0);
}

void TZOLEditorMessageWindow::acceptConnections() {
    for (const int fd : receiver_->acceptConnections()) {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connectionNotifiers_[fd] = notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readConnection(fd); });
        // Data that came with the connection is read now; the notifier reports what follows.
        readConnection(fd);
    }
    updateWatching();
}

void TZOLEditorMessageWindow::readConnection(int fd) {
    if (!connectionNotifiers_.contains(fd)) return;
    if (!receiver_->readConnection(fd)) return;
    forgetConnection(fd);
    updateWatching();
}

void TZOLEditorMessageWindow::handleTimeouts() {
    for (const int fd : receiver_->handleTimeouts()) forgetConnection(fd);
    updateWatching();
}

void TZOLEditorMessageWindow::forgetConnection(int fd) {
    const auto it = connectionNotifiers_.find(fd);
    if (it == connectionNotifiers_.end()) return;
    // The descriptor is closed: its notifier stops now and goes once its own signal has returned.
    QSocketNotifier* notifier = it->second;
    connectionNotifiers_.erase(it);
    notifier->setEnabled(false);
    notifier->deleteLater();
}

void TZOLEditorMessageWindow::updateWatching() {
    // While accepting pauses, the listening socket can stay readable: watching it would spin the event loop.
    listenNotifier_->setEnabled(!receiver_->acceptPaused());
    const int wait = receiver_->msUntilTimeout();
    if (wait < 0) {
        timeoutTimer_->stop();
    } else {
        timeoutTimer_->start(wait);
    }
}

InstanceConnection findRunningInstance(const StrStoreW* caption) {
    return InstanceConnection::find(caption ? caption->c_str() : nullptr);
}

bool sendToRunningInstance(InstanceConnection* window, const char16_t* text, int stallMs) {
    if (!window || !window->valid()) return false;
    return window->send(text && *text ? std::u16string_view(text) : std::u16string_view(u"-BringToFront"), stallMs);
}
