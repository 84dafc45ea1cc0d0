// colorref.cpp - the beep and its test hook.
#include "platform/ui/colorref.h"

#include <QApplication>

#include <utility>

namespace {

std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void beep() {
    if (beepHook()) {
        beepHook()();
        return;
    }
    QApplication::beep();
}

void setBeepHook(std::function<void()> hook) { beepHook() = std::move(hook); }
