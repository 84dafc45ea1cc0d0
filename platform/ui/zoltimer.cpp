// zoltimer.cpp - ZolTimer.
#include "platform/ui/zoltimer.h"

#include "platform/ui/eventwaits.h"

// The timer is only configured here and stays off until setEnabled(true).
ZolTimer::ZolTimer(QObject* parent, int intervalMs) : QObject(parent) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &ZolTimer::fire);
}

void ZolTimer::setEnabled(bool enabled) {
    if (enabled == timer_.isActive()) return;
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void ZolTimer::setInterval(int intervalMs) {
    // QTimer::setInterval restarts a running timer, as the original's interval change did.
    timer_.setInterval(intervalMs);
}

void ZolTimer::fire() {
    if (heldDuringWaits_ && NestedWaitGuard::active()) {
        // Further ticks merge into the held one: three during a wait give one onTimer call
        // afterwards.
        if (tickHeld_) return;
        tickHeld_ = true;
        runAfterNestedWaits(this, [this] {
            // Cleared before fire runs, so a tick that meets another guarded wait can be held
            // again, not dropped.
            tickHeld_ = false;
            if (isEnabled()) fire();
        });
        return;
    }
    if (onTimer) onTimer();
}
