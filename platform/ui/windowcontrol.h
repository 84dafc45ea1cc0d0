// windowcontrol.h - the screen cursor, the hourglass for a scope (WaitCursor), and WindowControl, which shows a busy state on a control for a scope
// and restores what it changed.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QObject;
class StrStoreW;

/// Cursor identifiers of the screen and of controls.
inline constexpr std::int16_t kCursorDefault = 0;
inline constexpr std::int16_t kCursorArrow = -2;
inline constexpr std::int16_t kCursorHourGlass = -11;

/// The cursor the whole application shows (kCursorDefault: each window's own).
std::int16_t screenCursor();
/// Sets the application's cursor (an override cursor; kCursorDefault removes it). Main thread only.
void setScreenCursor(std::int16_t cursor);

/// The hourglass over the whole application for a scope, restored on every way out (override cursors stack).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

class WindowControl {
public:
    static constexpr std::uint32_t kSaveScreenCursor = 0x1;
    static constexpr std::uint32_t kSaveText = 0x2;
    static constexpr std::uint32_t kSaveControlCursor = 0x8;

    /// Saves what flags name: the screen cursor, the control's text (its "text" property, else its window
    /// title) and the control's cursor. A null control saves only the screen cursor.
    WindowControl(std::uint32_t flags, QWidget* control);
    /// The same, remembering a toolbar or status-bar item whose caption callers set while busy; it is not
    /// restored.
    WindowControl(std::uint32_t flags, QWidget* control, QObject* toolbarItem);
    /// Restores the screen cursor, the control's text and the control's cursor, in that order, as saved.
    ~WindowControl();
    WindowControl(const WindowControl&) = delete;
    WindowControl& operator=(const WindowControl&) = delete;

    QWidget* control() const noexcept { return control_; }
    QObject* toolbarItem() const noexcept { return toolbarItem_; }
    std::uint32_t flags() const noexcept { return flags_; }
    /// The saved text under kSaveText, else null.
    const StrStoreW* savedText() const noexcept { return savedText_.get(); }

    std::int16_t savedScreenCursor = kCursorDefault;
    std::int16_t currentScreenCursor = kCursorDefault;
    std::int16_t savedControlCursor = kCursorDefault;
    std::int16_t currentControlCursor = kCursorDefault;

    /// Sets the screen cursor unless currentScreenCursor already is that cursor, and records it.
    void setScreenCursor(std::int16_t cursor);
    /// Sets the control's cursor unless currentControlCursor already is that cursor, and records it.
    void setControlCursor(std::int16_t cursor);

private:
    QPointer<QWidget> control_;
    QPointer<QObject> toolbarItem_;
    std::uint32_t flags_;
    std::unique_ptr<StrStoreW> savedText_;
    bool controlHadCursor_ = false;
    QCursor controlCursor_;
};
