// zoltimer.h - ZolTimer, a repeating timer with an enabled state and a tag: enabling a timer that runs already
// does not restart it (QTimer::start would). A timer whose work may touch what a guarded wait's caller still holds
// (saving, navigating, the views) is held during guarded waits (eventwaits.h).
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class ZolTimer : public QObject {
    Q_OBJECT

public:
    explicit ZolTimer(QObject* parent = nullptr, int intervalMs = 1000);

    /// Runs on every tick (may be empty).
    std::function<void()> onTimer;

    /// Starts the timer when off, stops it when on; nothing when it is already so.
    void setEnabled(bool enabled);
    bool isEnabled() const { return timer_.isActive(); }
    /// A new interval; a running timer starts counting it afresh.
    void setInterval(int intervalMs);
    int interval() const { return timer_.interval(); }

    std::intptr_t tag() const noexcept { return tag_; }
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }

    /// Held during waits, a tick that comes while a guarded wait (NestedWaitGuard) runs on the main thread does not
    /// run then: one tick runs once the last wait has ended, when the timer is still enabled. Off by default.
    void setHeldDuringWaits(bool held) noexcept { heldDuringWaits_ = held; }

    /// Runs onTimer as a tick would (tests drive timers this way).
    void fire();

private:
    QTimer timer_;
    std::intptr_t tag_ = 0;
    bool heldDuringWaits_ = false;
    bool tickHeld_ = false;   ///< a held tick waits for the end of the guarded waits
};
