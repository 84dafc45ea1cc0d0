// windowcontrol.cpp - the screen cursor, and WindowControl, which shows a busy state on a control for a scope
// and restores what it changed.
#include "platform/ui/windowcontrol.h"

#include "core/strstorew.h"
#include "platform/ui/qtstrings.h"

#include <QGuiApplication>
#include <QVariant>

namespace {

/// The cursor set through setScreenCursor; the override-cursor stack holds at most this one entry of ours.
std::int16_t& screenCursorValue() noexcept {
    // Starts at kCursorDefault, which stands for having no override entry of ours on the stack.
    static std::int16_t value = kCursorDefault;
    return value;
}

Qt::CursorShape shapeOf(std::int16_t cursor) {
    // Only kCursorHourGlass gives the wait shape; every other identifier ends as the arrow.
    return cursor == kCursorHourGlass ? Qt::WaitCursor : Qt::ArrowCursor;
}

std::int16_t cursorOf(const QWidget* control) {
    // Tested first because cursor() on a widget without its own cursor answers with an inherited
    // one.
    if (!control->testAttribute(Qt::WA_SetCursor)) return kCursorDefault;
    return control->cursor().shape() == Qt::WaitCursor ? kCursorHourGlass : kCursorArrow;
}

// Finds declared properties only, so a property added at run time under that name does not count.
bool hasTextProperty(const QWidget* control) { return control->metaObject()->indexOfProperty("text") >= 0; }

}  // namespace

std::int16_t screenCursor() { return screenCursorValue(); }

void setScreenCursor(std::int16_t cursor) {
    std::int16_t& current = screenCursorValue();
    if (cursor == current) return;
    // The old entry goes before the new one comes: from -11 to -2 is one pop and one push, from
    // -11 to 0 only a pop.
    if (current != kCursorDefault) QGuiApplication::restoreOverrideCursor();
    if (cursor != kCursorDefault) QGuiApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
    current = cursor;
}

// Pushes its own entry without recording it, so screenCursor() does not report this hourglass.
WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

WindowControl::WindowControl(std::uint32_t flags, QWidget* control) : WindowControl(flags, control, nullptr) {}

WindowControl::WindowControl(std::uint32_t flags, QWidget* control, QObject* toolbarItem)
    : control_(control), toolbarItem_(toolbarItem), flags_(flags) {
    if (flags_ & kSaveScreenCursor) savedScreenCursor = currentScreenCursor = ::screenCursor();
    if (!control) return;
    if (flags_ & kSaveText) {
        const QString text =
            hasTextProperty(control) ? control->property("text").toString() : control->windowTitle();
        savedText_ = std::make_unique<StrStoreW>(fromQString(text));
    }
    if (flags_ & kSaveControlCursor) {
        savedControlCursor = currentControlCursor = cursorOf(control);
        controlHadCursor_ = control->testAttribute(Qt::WA_SetCursor);
        // The full cursor is kept as well, since cursorOf reduces every shape but the hourglass to
        // kCursorArrow.
        controlCursor_ = control->cursor();
    }
}

WindowControl::~WindowControl() {
    // The free function compares with the application-wide value, so a change made through it
    // outside this object is undone too.
    if (flags_ & kSaveScreenCursor) ::setScreenCursor(savedScreenCursor);
    // control_ is a QPointer and turns null when the widget is destroyed first; the restore is
    // then skipped.
    if (control_ && savedText_) {
        const QString text = toQString(*savedText_);
        if (hasTextProperty(control_)) {
            control_->setProperty("text", text);
        } else {
            control_->setWindowTitle(text);
        }
    }
    if (control_ && (flags_ & kSaveControlCursor)) {
        if (controlHadCursor_) {
            control_->setCursor(controlCursor_);
        } else {
            // Setting the saved cursor here would pin it on a control that used to follow its
            // parent.
            control_->unsetCursor();
        }
    }
}

void WindowControl::setScreenCursor(std::int16_t cursor) {
    if (cursor == currentScreenCursor) return;
    ::setScreenCursor(cursor);
    currentScreenCursor = cursor;
}

void WindowControl::setControlCursor(std::int16_t cursor) {
    if (!control_ || cursor == currentControlCursor) return;
    if (cursor == kCursorDefault) {
        control_->unsetCursor();
    } else {
        control_->setCursor(shapeOf(cursor));
    }
    currentControlCursor = cursor;
}
