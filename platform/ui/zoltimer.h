// zoltimer.h - ZolTimer, a repeating timer with an enabled state and a tag: enabling a timer that runs already
// does not restart it (QTimer::start would).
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

    /// Runs onTimer as a tick would (tests drive timers this way).
    void fire();

private:
    QTimer timer_;
    std::intptr_t tag_ = 0;
};
