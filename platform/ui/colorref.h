// colorref.h - the settings' colour values (0x00BBGGRR) as QColor, and the beep that refusals sound through a
// hook tests can count.
#pragma once

#include <QColor>

#include <cstdint>
#include <functional>

/// 0x00BBGGRR as a QColor: 0x000080 is dark red, 0x800000 navy. The top byte is ignored.
inline QColor colorFromRef(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

/// The reverse of colorFromRef; alpha is dropped.
inline std::uint32_t colorToRef(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) | (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}

/// Sounds the system beep, or calls the hook set by setBeepHook instead. Main thread only.
void beep();
/// Replaces the beep by hook (an empty hook restores the real beep); tests count beeps with it.
void setBeepHook(std::function<void()> hook);
