// clipboard.cpp - the clipboard layer over QClipboard, with a replaceable backend.
#include "platform/ui/clipboard.h"

#include "platform/ui/qtstrings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <chrono>
#include <thread>

namespace {

ClipboardBackend& backend() {
    static ClipboardBackend installed;
    return installed;
}

ClipboardRead readSystem() {
    ClipboardRead read;
    const QClipboard* system = QGuiApplication::clipboard();
    const QMimeData* data = system ? system->mimeData() : nullptr;
    if (!data) {
        read.status = ClipboardRead::Locked;  // the owner did not answer
        return read;
    }
    if (!data->hasText()) return read;
    read.status = ClipboardRead::Text;
    read.text = fromQString(data->text());
    return read;
}

bool writeSystem(std::u16string_view text) {
    QClipboard* system = QGuiApplication::clipboard();
    if (!system) return false;
    const QString wanted = toQString(text);
    system->setText(wanted);
    // A clipboard another program holds does not take the text; reading it back tells.
    return system->text() == wanted;
}

}  // namespace

namespace clipboard {

ClipboardRead read() { return backend().read ? backend().read() : readSystem(); }

bool writeText(std::u16string_view text) { return backend().write ? backend().write(text) : writeSystem(text); }

bool hasText() {
    const ClipboardRead now = read();
    return now.status == ClipboardRead::Text;
}

void wait(int milliseconds) {
    if (backend().wait)
        backend().wait(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ClipboardBackend setBackend(ClipboardBackend replacement) {
    ClipboardBackend previous = std::move(backend());
    backend() = std::move(replacement);
    return previous;
}

bool withRetries(int attempts, int waitMs, const std::function<bool()>& attempt) {
    for (int done = 1; done <= attempts; ++done) {
        if (attempt()) return true;
        if (done < attempts) wait(waitMs);
    }
    return false;
}

}  // namespace clipboard

void ClipboardClass::updateChain(bool watch, QObject& context, std::function<void()> onChange) {
    if (watch && !(flags & kJoined)) {
        QClipboard* system = QGuiApplication::clipboard();
        if (!system) return;
        // One notification per change of the clipboard, on the main thread; nothing to pass on to others.
        connection = QObject::connect(system, &QClipboard::dataChanged, &context, std::move(onChange));
        flags |= kJoined;
    } else if (!watch) {
        leaveChain();
    }
}

void ClipboardClass::leaveChain() {
    if (flags & kJoined) QObject::disconnect(connection);
    flags &= ~kJoined;
}
