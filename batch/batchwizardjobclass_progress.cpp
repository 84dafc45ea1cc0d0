// batchwizardjobclass_progress.cpp - the progress log of a batch job: level filter, the "% complete" replace
// rule, the buffer handed to the window every 30 lines, the abort line and the repeat of important messages.
//
// progressLock guards the buffer and the pending requests only while they change hands: a hand-over takes them
// out under the lock on the main thread and gives them to the window after leaving it, and the thread that asks
// for the hand-over holds no lock while it waits for the main thread.
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "batch/batchjobsettings.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "program/batchwizclass.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kAbortLine[] = u"*** Processing aborted due to problem or by user request. ***";
constexpr char16_t kDashes[] = u"-----------";

/// Whether text contains "% complete", ignoring case.
bool hasPercentComplete(std::u16string_view text) {
    constexpr std::u16string_view kNeedle = u"% complete";
    if (text.size() < kNeedle.size()) return false;
    for (std::size_t i = 0; i + kNeedle.size() <= text.size(); ++i) {
        if (asciiEqualNoCase(text.substr(i, kNeedle.size()), kNeedle)) return true;
    }
    return false;
}

}  // namespace

bool BatchWizardJobClass::messageLevelEnabled(int level) const {
    // The live verbosity, not the job's copy, so that a change of verbosity takes effect at once. Without
    // settings the level-2 lines are shown and the level-3 lines are not.
    const std::uint32_t verbosity = settings_ ? settings_->verbosity() : 0;
    switch (level) {
    case 1:
        return true;
    case 2:
        return (verbosity & batchwizclass::kVerbosityMinimum) == 0;
    case 3:
        return (verbosity & batchwizclass::kVerbosityMaximum) != 0;
    default:
        return false;
    }
}

void BatchWizardJobClass::addProgressLine(std::int32_t level, const char16_t* text, std::int32_t flags) {
    if (flags & kLineAbort) {
        if (runFlags.fetch_or(kRunAbortLineWritten) & kRunAbortLineWritten) return;
        addProgressLine(1, kAbortLine, kLineError);
        return;
    }
    if (!text) return;
    if (flags & kLineNotLogged) return;
    if (!messageLevelEnabled(level)) return;
    bool handOver = false;
    {
        std::lock_guard lock(progressLock);
        handOver = addProgressLineLocked(level, text, flags);
    }
    // The hand-over waits for the main thread: never with the lock held, which main-thread code may take.
    if (handOver) flushProgressLines();
}

bool BatchWizardJobClass::addProgressLineLocked(std::int32_t level, const char16_t* text, std::int32_t flags) {
    std::int32_t count = pendingLineCount.load(std::memory_order_relaxed);
    if ((flags & kLineReplace) && count > 0) {
        const ProgressCacheClass& last = pendingLines[static_cast<std::size_t>(count - 1)];
        if ((last.flags & kLineReplace) && hasPercentComplete(last.text.view())) {
            pendingLineCount.fetch_sub(1);
            --count;
        }
    }
    const auto slot = static_cast<std::size_t>(count);
    if (slot == pendingLines.size()) pendingLines.emplace_back();
    ProgressCacheClass& line = pendingLines[slot];
    line.text.setString(text);
    line.level = level;
    line.flags = flags;
    return pendingLineCount.fetch_add(1) + 1 >= kHandOverLines || (flags & kLineFlush);
}

void BatchWizardJobClass::flushProgressLines() {
    if (pendingLineCount.load() == 0 || !controlThread) return;
    controlThread->Synchronize([this] { handOverProgress(); });
}

void BatchWizardJobClass::handOverProgress() {
    ProgressHandOver progress;
    {
        std::lock_guard lock(progressLock);
        progress.lines.swap(pendingLines);
        // The entries of an earlier hand-over take the place of those handed over now (none while that one
        // is still being shown).
        pendingLines.swap(spareLines_);
        progress.lineCount = pendingLineCount.exchange(0);
        progress.overall = std::exchange(overallPending, {});
        progress.status = std::exchange(statusPending, {});
        progress.progressStatus = std::exchange(progressStatusPending, {});
    }
    host_.ShowJobProgress(*this, progress);
    std::lock_guard lock(progressLock);
    if (spareLines_.empty()) spareLines_.swap(progress.lines);
}

void BatchWizardJobClass::repeatImportantMessages() {
    try {
        // Copied under the lock and written without it: writing hands lines to the window, whose own
        // recording of important messages takes importantLock.
        std::vector<std::u16string> messages;
        std::uint32_t errors = 0;
        {
            std::lock_guard lock(importantLock);
            const std::uint32_t n = importantMessages.count();
            messages.reserve(n);
            for (std::uint32_t k = 0; k < n; ++k) {
                const StrStoreW* message = importantMessages.getString(k);
                messages.emplace_back(message ? message->view() : std::u16string_view());
            }
            errors = static_cast<std::uint32_t>(importantErrorCount.load());
        }
        addProgressLine(1, kDashes, kLinePlain);
        const auto n = static_cast<std::uint32_t>(messages.size());
        if (n > 0) {
            std::u16string line = u"Error messages: " + decimalText(errors) + u" (out of " + decimalText(n) +
                                  u" important " + std::u16string(pluralString(u"message", n).view()) + u")";
            addProgressLine(1, line.c_str(), errors != 0 ? (kLineError | kLineNeverImportant) : 0);
            if (n == 1) {
                addProgressLine(1, u"The following is a repeat of the 1 important message (or error) that was "
                                   u"generated:", kLinePlain);
            } else {
                line = u"The following is a repeat of the " + decimalText(n) +
                       u" important messages and errors that were generated:";
                addProgressLine(1, line.c_str(), kLinePlain);
            }
            for (std::uint32_t k = 0; k < n; ++k) {
                line = decimalText(k + 1) + u": " + messages[k];
                addProgressLine(1, line.c_str(), kLinePlain);
            }
            if (n == 1) {
                addProgressLine(1, u"The above is a repeat of the 1 important message (or error) that was generated.",
                                kLinePlain);
            } else {
                line = u"The above is a repeat of " + decimalText(n) +
                       u" important messages and errors that were generated.";
                addProgressLine(1, line.c_str(), kLinePlain);
            }
        } else {
            addProgressLine(1, u"No important messages or errors were generated for this job.", kLinePlain);
        }
        addProgressLine(1, kDashes, kLinePlain);
    } catch (const Exception& e) {
        addProgressLine(1, wrappedExceptionText(u"2011120605", e).c_str(), kLineError | kLinePlain | kLineFlush);
        throw;
    }
}
