// commandqueue.cpp - the command queue's view of the batch wizard.
#include "program/commandqueue.h"

#include "batch/tbatchwizardform.h"
#include "core/char16.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <mutex>
#include <string>
#include <vector>

bool batchWizardIsBusy() {
    TBatchWizardForm* wizard = BatchWizardForm;
    if (!wizard) return false;
    // Both members are atomic and read before the lock is taken, so a working wizard is recognised
    // without waiting for its queue.
    if (wizard->job.load() || (wizard->state.load() & TBatchWizardForm::kStateBusy)) return true;
    std::lock_guard<std::mutex> lock(wizard->commandQueueLock);
    return wizard->commandQueue.count() != 0;
}

namespace {

/// The command word: the text up to the first blank.
std::u16string_view commandWord(std::u16string_view text) {
    const std::size_t end = text.find_first_of(u" \t");
    // Without a blank, end is npos and the whole text is the word; a text that starts with a blank
    // gives an empty word, which matches no command.
    return text.substr(0, end);
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

int processCommandQueue() {
    if (!prg || !prg->runtimeState) return 0;
    volatileclass& state = *prg->runtimeState;
    if (batchWizardIsBusy()) return 0;
    // Trying instead of waiting keeps the caller from blocking; the mutex is recursive, so a
    // nested call on the thread that already holds it still gets through.
    std::unique_lock<std::recursive_mutex> dispatcher(prg->dispatcherLock, std::try_to_lock);
    if (!dispatcher.owns_lock()) return 0;

    std::vector<std::u16string> texts;
    {
        // The queue is emptied into a local copy under a short lock, so other threads can add
        // commands while the copy is worked through.
        std::lock_guard<std::mutex> lock(state.commandQueueLock);
        if (state.commandQueue.count() == 0) return 0;
        state.commandQueue.copyToStringArray(texts);
        state.commandQueue.clear();
    }
    int ran = 0;
    bool stop = false;
    std::vector<std::u16string> kept;
    for (std::u16string& text : texts) {
        // After a stop the remaining texts are kept unexamined. For "-Foo", "-PAUSE", "-Bar" the
        // result is 1, and "-Foo" and "-Bar" go back.
        if (stop) {
            kept.push_back(std::move(text));
            continue;
        }
        if (text.empty()) continue;
        // The word is a view into text, so it must not be used once text has been moved into kept.
        const std::u16string_view word = commandWord(text);
        // This matches by prefix, so "-quitnow" counts as well, while "-PAUSE" must be the whole
        // word.
        if (startsWithNoCase(word, u"-Quit")) {
            state.runFlags.fetch_or(volatileclass::kRunQuiet | volatileclass::kRunQuit);
            stop = true;
            ++ran;
        } else if (asciiEqualNoCase(word, u"-PAUSE")) {
            stop = true;
            ++ran;
        } else {
            kept.push_back(std::move(text));
        }
    }
    if (kept.empty()) return ran;
    // What was not run goes back to the front, ahead of anything queued meanwhile.
    std::lock_guard<std::mutex> lock(state.commandQueueLock);
    // Reading and refilling happen under one hold of the lock, so no command added in between is
    // lost.
    std::vector<std::u16string> queued;
    state.commandQueue.copyToStringArray(queued);
    kept.insert(kept.end(), queued.begin(), queued.end());
    state.commandQueue.setFromStringArray(kept);
    return ran;
}
