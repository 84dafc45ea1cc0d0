// batchwizardjobclass_progress.cpp - the progress log of a batch job: level filter, the "% complete" replace
// rule, the buffer handed to the window every 30 lines, the abort line and the repeat of important messages.
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "program/batchwizclass.h"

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
    // Read live from the settings, not the job's copies, so a change of verbosity takes effect at once.
    const batchwizclass* live = settings();
    switch (level) {
    case 1:
        return true;
    case 2:
        return !live || (live->optionFlags2 & 0x1000) == 0;
    case 3:
        return live && (live->optionFlags & 0x200) != 0;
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
    std::lock_guard lock(progressLock);
    if (flags & kLineNotLogged) return;
    if (!messageLevelEnabled(level)) return;
    addProgressLineLocked(level, text, flags);
}

void BatchWizardJobClass::addProgressLineLocked(std::int32_t level, const char16_t* text, std::int32_t flags) {
    std::int32_t count = pendingLineCount.load(std::memory_order_relaxed);
    if ((flags & kLineReplace) && count > 0) {
        const ProgressCacheClass* last = pendingLines[static_cast<std::uint32_t>(count - 1)];
        if (last && (last->flags & kLineReplace) && hasPercentComplete(last->text.view())) {
            pendingLineCount.fetch_sub(1);
            --count;
        }
    }
    const auto slot = static_cast<std::uint32_t>(count);
    ProgressCacheClass* line = slot < pendingLines.inarray ? pendingLines[slot] : nullptr;
    if (!line) {
        auto made = std::make_unique<ProgressCacheClass>();
        pendingLines.addPointer(made.get());
        line = made.release();
    }
    line->text.setString(text);
    line->level = level;
    line->flags = flags;
    if (pendingLineCount.fetch_add(1) + 1 >= kHandOverLines || (flags & kLineFlush)) {
        flushProgressLines(/*takeLock=*/false);
    }
}

void BatchWizardJobClass::flushProgressLines(bool takeLock) {
    if (pendingLineCount.load() == 0 || !controlThread) return;
    auto handOver = [this] { host_.ShowJobProgress(*this); };
    if (!takeLock) {
        controlThread->Synchronize(handOver);
        return;
    }
    std::lock_guard lock(progressLock);
    controlThread->Synchronize(handOver);
}

void BatchWizardJobClass::repeatImportantMessages() {
    std::lock_guard lock(importantLock);
    try {
        addProgressLine(1, kDashes, kLinePlain);
        const std::uint32_t n = importantMessages.count();
        if (n > 0) {
            const auto errors = static_cast<std::uint32_t>(importantErrorCount.load());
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
                const StrStoreW* message = importantMessages.getString(k);
                line = decimalText(k + 1) + u": " + (message ? std::u16string(message->view()) : std::u16string());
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
