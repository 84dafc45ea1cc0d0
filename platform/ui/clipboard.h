// clipboard.h - the system clipboard as the program's commands see it: reads and writes that can fail while
// another program holds the clipboard, the waits between attempts, and the monitor's membership.
//
// On this platform QClipboard does not refuse outright; a read without data (an owner that did not answer) or a
// write the system did not take counts as locked. Tests install a fake backend and a wait that does not sleep.
// Main thread only.
#pragma once

#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QObject;

/// One reading of the clipboard: Locked when it could not be read.
struct ClipboardRead {
    enum Status { Locked, NoText, Text } status = NoText;
    std::u16string text;
};

/// What the clipboard layer stands on; an empty member stands for the system's own.
struct ClipboardBackend {
    std::function<ClipboardRead()> read;
    /// Puts text on the clipboard; false when the clipboard was locked.
    std::function<bool(std::u16string_view text)> write;
    /// Waits between attempts (milliseconds).
    std::function<void(int milliseconds)> wait;
};

namespace clipboard {

/// The clipboard's text.
ClipboardRead read();
/// Puts text on the clipboard; false when it was locked.
bool writeText(std::u16string_view text);
/// Whether the clipboard holds a text format (its text may be empty).
bool hasText();
/// Waits milliseconds through the backend (the system's: the thread sleeps).
void wait(int milliseconds);
/// Installs backend and returns the one it replaces; an empty backend restores the system's.
ClipboardBackend setBackend(ClipboardBackend backend);

/// Runs attempt until it succeeds, at most attempts times, waiting waitMs after each failure but the last;
/// true when an attempt succeeded.
bool withRetries(int attempts, int waitMs, const std::function<bool()>& attempt);

}  // namespace clipboard

/// The clipboard monitor's membership: while joined, each change of the clipboard calls the handler once
/// (QClipboard::dataChanged stands for the clipboard-viewer chain, so there is no next viewer to keep).
class ClipboardClass {
public:
    static constexpr std::uint32_t kJoined = 0x1;
    std::uint32_t flags = 0;
    /// Joins when watch is on and not yet joined (onChange runs in context's thread while context lives);
    /// leaves when watch is off.
    void updateChain(bool watch, QObject& context, std::function<void()> onChange);
    /// Leaves when joined.
    void leaveChain();
    ClipboardClass() = default;
    ClipboardClass(const ClipboardClass&) = delete;
    ClipboardClass& operator=(const ClipboardClass&) = delete;
    ~ClipboardClass() { leaveChain(); }

private:
    QMetaObject::Connection connection;
};
