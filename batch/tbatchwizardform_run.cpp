// tbatchwizardform_run.cpp - TBatchWizardForm: starting a run, pause, resume and stop, the progress timer, the
// progress log with its coloured lines and cap, the caption and status texts of a run, and its end.
//
// The job pointer is read here only on the main thread, where the job is also deleted (through the control
// thread's synchronise call), so a timer tick or an idle update never meets a job that is half gone. The one
// exception is a window being torn down: it closes the job's hand-over gate, and the control thread then deletes
// the job itself, so the teardown stops everything of this window that reaches the job before the gate closes.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/opendocumentcopy.h"
#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/enginewindows.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/linemarkset.h"
#include "platform/ui/eventpause.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zoltimer.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/windowhelpers.h"

#include <QAction>
#include <QProgressBar>
#include <QToolButton>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

using Job = BatchWizardJobClass;

constexpr std::int32_t kLogCapLines = 11000;
constexpr std::int32_t kLogTrimLines = 1000;
constexpr std::uint64_t kLinkPollMs = 5000;
constexpr std::uint64_t kFirstPollBackMs = 11000;
/// The longest single event wait while a window being torn down waits for its aborted job.
constexpr int kJobEndStepMs = 20;

batchwizclass* batchSettings() { return prg ? prg->batchSettings : nullptr; }

std::u16string number(std::int64_t value) { return utf8ToUtf16(std::to_string(value)); }

/// Whether text contains "% complete", ignoring case.
bool hasPercentComplete(std::u16string_view text) {
    constexpr std::u16string_view kNeedle = u"% complete";
    for (std::size_t i = 0; i + kNeedle.size() <= text.size(); ++i)
        if (asciiEqualNoCase(text.substr(i, kNeedle.size()), kNeedle)) return true;
    return false;
}

/// The new position of the progress bar for a request's mode (Job::kBarZero ... Job::kBarFull); -1: none.
std::int32_t requestedPosition(std::int32_t value, std::uint32_t flags, std::int32_t current) {
    if (flags & Job::kBarZero) return 0;
    if (flags & Job::kBarAdd) return value + current;
    if (flags & Job::kBarSet) return value;
    if (flags & Job::kBarFull) return 100;
    return -1;
}

bool isCheckingTool(std::int32_t jobType) {
    return jobType == Job::kToolValidate || jobType == Job::kToolLinkCheck || jobType == Job::kToolSpellCheck;
}

}  // namespace

// ---- line colours -------------------------------------------------------------------------------------------------

int TBatchWizardForm::progressLineClass(int kind) {
    if (kind == 0) return 0;
    if (kind == kProgressErrorKind || kind == 2) return kind;
    return kProgressOtherClass;
}

void TBatchWizardForm::GetProgressLineAttributes(EditView& view) {
    EditDocument* document = view.editDocument();
    if (!document) return;
    const std::int32_t top = view.topScreenLine();
    const std::int32_t bottom = top + std::max(1, view.screenLinesOnScreen());
    std::int32_t previous = -1;
    for (std::int32_t screen = top; screen <= bottom; ++screen) {
        const std::int32_t line = view.documentLineOfScreenLine(screen);
        if (line < 0 || line >= document->lineCount() || line == previous) continue;
        previous = line;
        document->setLineClass(line, progressLineClass(getLineMarkKind(&document->lineMarks(), line)));
    }
}

void TBatchWizardForm::defineProgressLineClasses(EditDocument& document) {
    document.defineLineClass(kProgressErrorKind, 0x000080, 0xFFFFFF);  // maroon, white text
    document.defineLineClass(2, 0x00FFFF, 0x000000);                   // yellow, black text
    document.defineLineClass(kProgressOtherClass, 0x800000, 0xFFFFFF); // navy, white text
}

// ---- the log ------------------------------------------------------------------------------------------------------

std::u16string TBatchWizardForm::PrepareMessageText(const char16_t* text, std::int32_t flags) {
    if (!text) return u"No message.";
    if (flags & Job::kLineUser) {
        userMessageText.setString(u"User: ");
        userMessageText.append(text);
        return userMessageText.toU16String();
    }
    return text;
}

void TBatchWizardForm::AddProgressText(const char16_t* text, std::int32_t flags) {
    if (flags & Job::kLineNotLogged) return;
    EditDocument* document = ui->BatchProgressEdit->editDocument();
    if (!document) return;
    const std::u16string line = PrepareMessageText(text, flags);
    if (flags & Job::kLineStatusBar) SetStatusBarText(line.c_str());

    std::int32_t written = -1;
    if (flags & Job::kLineReplace) {
        std::int32_t last = document->lineCount() - 1;
        while (last > 0 && document->lineLength(last) == 0) --last;
        if (last >= 0 && hasPercentComplete(document->lineText(last))) {
            document->deleteText(document->lineStart(last), document->lineLength(last));
            document->insertText(document->lineStart(last), line);
            written = last;
        }
    }
    if (written < 0) {
        // A log emptied for a run holds one empty line, which the first line of the run takes.
        if (progressLogEmpty_) {
            progressLogEmpty_ = false;
            document->insertText(0, line);
        } else {
            document->insertText(document->charCount(), u"\n" + line);
        }
        written = document->lineCount() - 1;
    }
    if (flags & Job::kLineError) {
        setNamedLineMark(&document->lineMarks(), written, kProgressErrorKind);
    } else if (flags & Job::kLineWarning) {
        setNamedLineMark(&document->lineMarks(), written, kProgressWarningKind);
    }

    Job* running = job.load();
    if ((flags & (Job::kLineError | Job::kLineImportant)) && !(flags & Job::kLineNeverImportant) && running) {
        if (tryEnterWithTimeout(running->importantLock, 250)) {
            running->importantMessages.addStringEx2(line.c_str(), nullptr, StringArrayStoreW::kAppend);
            if (flags & Job::kLineError) running->importantErrorCount.fetch_add(1);
            running->importantLock.unlock();
        }
    }
    if ((flags & Job::kLineFlush) && !(flags & Job::kLineNoScroll)) scrollProgressToEnd();
}

void TBatchWizardForm::scrollProgressToEnd() {
    EditDocument* document = ui->BatchProgressEdit->editDocument();
    if (!document) return;
    try {
        ui->BatchProgressEdit->setCaretOffset(document->lineStart(document->lineCount() - 1), true);
        ui->BatchProgressEdit->scrollCaretIntoView();
    } catch (const std::exception&) {
        // Scrolling is a convenience; the log itself is complete.
    }
}

void TBatchWizardForm::trimProgressLog(EditDocument& document) {
    if (document.lineCount() <= kLogCapLines) return;
    // One deletion of the whole range: the same result as deleting the first line a thousand times, without a
    // thousand edits (and a thousand change notices) inside the compound edit.
    document.deleteText(0, document.lineStart(kLogTrimLines));
    AddProgressText(u"Deleted first 1000 lines of progress history.", Job::kLinePlain);
}

void TBatchWizardForm::ShowJobProgress(BatchWizardJobClass& running, ProgressHandOver& progress) {
    if (!job.load() || !(state.load() & kStateBusy)) return;
    if (running.jobFlags.load() & Job::kJobMainPhase) {
        // The main phase's percentage is computed here from the job's list counts, which change under followLock.
        // The lock is only tried: link following holds it while a hook may hand lines over and wait for this very
        // thread, so waiting here could deadlock. A busy lock leaves the percentage to the next hand-over.
        std::unique_lock lists(running.followLock, std::try_to_lock);
        const auto count = [](const BatchTargetList* list) {
            return list ? static_cast<std::int32_t>(list->inarray) : 0;
        };
        const std::int32_t queued = lists.owns_lock() ? count(running.tempTargets.get()) : 0;
        std::int32_t total = lists.owns_lock() ? queued + count(running.followedTargets.get()) : 0;
        if (lists.owns_lock()) lists.unlock();
        if (isCheckingTool(running.jobType) && total > static_cast<std::int32_t>(running.maxTargets))
            total = std::max(static_cast<std::int32_t>(running.maxTargets), queued);
        if (total > 0) {
            const std::int32_t done = running.targetsDone.load();
            const auto percent = static_cast<std::int32_t>(static_cast<double>(done) / total *
                                                           running.mainPhaseSpan + 15.0);
            ShowProgressStatus(percent, done, total, Job::kBarSet | Job::kBarCounts);
        }
    } else if (progress.progressStatus.pending) {
        const auto& request = progress.progressStatus;
        ShowProgressStatus(request.value, request.done, request.total, request.mode);
    }
    if (progress.overall.pending) ShowOverallProgress(progress.overall.value, progress.overall.mode);
    if (progress.status.pending) UpdateStatusText(static_cast<std::uint32_t>(progress.status.code));
    if (progress.lineCount == 0) return;

    EditDocument* document = ui->BatchProgressEdit->editDocument();
    if (!document) return;
    {
        UndoGroup group(*document);
        for (std::int32_t i = 0; i < progress.lineCount; ++i) {
            const ProgressCacheClass& line = progress.lines[static_cast<std::size_t>(i)];
            AddProgressText(line.text.c_str(), line.flags | Job::kLineNoScroll);
        }
        trimProgressLog(*document);
    }
    if (state.load() & kStateAutoScroll) scrollProgressToEnd();
}

// ---- progress bar and caption -------------------------------------------------------------------------------------

int TBatchWizardForm::progressPosition() const { return ui->BatchProgressBar->value(); }

void TBatchWizardForm::setProgressPosition(std::int32_t position) {
    ui->BatchProgressBar->setValue(std::clamp(position, 0, 100));
}

void TBatchWizardForm::ShowOverallProgress(std::int32_t value, std::uint32_t flags) {
    const std::int32_t position = requestedPosition(value, flags, progressPosition());
    if (position >= 0) setProgressPosition(position);
    if (flags & Job::kBarOnly) return;
    if (position >= 100) {
        UpdateCaption(1);
        return;
    }
    setWindowTitle(toQString(u"Overall: " + number(position) + u"% Complete"));
}

void TBatchWizardForm::ShowProgressStatus(std::int32_t value, std::int32_t done, std::int32_t total,
                                          std::uint32_t flags) {
    Job* running = job.load();
    if (!running) return;
    const std::int32_t position = requestedPosition(value, flags, progressPosition());
    if (position >= 0) setProgressPosition(position);
    if (flags & Job::kBarOnly) return;
    const std::uint32_t processingNow = processing.load();
    if (flags & Job::kBarReportPages) {
        if (done == 0) return;
        std::u16string text = u"Report Pages: " + number(static_cast<std::int64_t>(value) * 100 / done) + u"% [" +
                              number(value) + u"<>" + number(done) + u"]";
        if (processingNow & Job::kProcessingPause) text += u" (Paused)";
        captionText.setString(text.c_str());
        setWindowTitle(toQString(captionText.view()));
        return;
    }
    if (position >= 100) {
        UpdateCaption(1);
        return;
    }
    std::u16string text;
    if (!(flags & Job::kBarNoOverallText)) {
        text = u"Overall: " + number(position);
        text += (flags & Job::kBarCounts) ? u"% [" + number(done) + u"<>" + number(total) + u"]" : u"% Complete";
    }
    if (running->linkCheckValue() != 0) {
        const std::uint64_t now = tickCount();
        if (now - lastLinkPollTick > kLinkPollMs) {
            lastLinkPollTick = now;
            if (const auto read = engineEntryPoints().ZOLGetInteger3EZ) {
                const std::int32_t linksTotal = read(ZOLENGINE_LINKS_TO_CHECK);
                const std::int32_t linksChecked = read(ZOLENGINE_LINKS_CHECKED);
                if (linksTotal >= 0) lastLinksTotal = linksTotal;
                if (linksChecked >= 0) lastLinksChecked = linksChecked;
            }
        }
        if (lastLinksTotal > 0 && lastLinksChecked >= 0) {
            if (!text.empty()) text += u"; ";
            text += u"Links: " + number(static_cast<std::int64_t>(lastLinksChecked) * 100 / lastLinksTotal) +
                    u"% [" + number(lastLinksChecked) + u"<>" + number(lastLinksTotal) + u"]";
        }
    }
    if ((processingNow & Job::kProcessingPause) && !(processingNow & Job::kProcessingLinkCheck)) text += u" (Paused)";
    captionText.setString(text.c_str());
    setWindowTitle(toQString(captionText.view()));
}

// ---- status texts -------------------------------------------------------------------------------------------------

void TBatchWizardForm::UpdateStatusText(std::uint32_t flags) {
    if (flags & Job::kStatusTargetCount) {
        const BatchTargetList* list = targetList();
        const std::uint32_t count = list ? list->inarray : 0;
        const QString text = QString::number(count);
        ui->BatchWizardPageControl->tabs()->setTabText(kPageTargetList, QStringLiteral("Target List (") + text + u')');
        SetStatusBarText((fromQString(text) + (count == 1 ? u" target." : u" targets.")).c_str());
    } else if (flags & Job::kStatusProcessing) {
        SetStatusBarText(u"Processing targets... please wait...");
    } else if (flags & Job::kStatusComplete) {
        // A finished run shows a full bar beside "Processing complete.", not an empty one.
        ShowOverallProgress(0, Job::kBarFull | Job::kBarOnly);
        SetStatusBarText(u"Processing complete.");
    } else if (flags & Job::kStatusListSaved) {
        SetStatusBarText(u"Target list saved.");
    } else if (flags & Job::kStatusAborting) {
        SetStatusBarText(u"Aborting target list processing... please wait...");
    }
}

// ---- start, pause, resume, stop -----------------------------------------------------------------------------------

void TBatchWizardForm::FileStartProcessingClick(QObject* sender) {
    if (!job.load() || !(state.load() & kStateBusy)) {
        StartProcessing(sender, nullptr, 0);
        return;
    }
    if (processing.load() & Job::kProcessingPause) {
        AddProgressText(u"Resuming...", Job::kLinePlain | Job::kLineFlush | Job::kLineStatusBar);
        processing.fetch_and(~Job::kProcessingPause);
        return;
    }
    FilePauseProcessingClick(sender);
}

bool TBatchWizardForm::isStartCommand(QObject* sender) const {
    return sender && (sender == command("FileStartProcessing") || sender == command("PlayBtn") ||
                      sender == command("WizardPopupProcessList"));
}

std::u16string TBatchWizardForm::confirmationText() const {
    const batchwizclass* settings = batchSettings();
    if (!settings) return {};
    StrStoreW tool;
    std::u16string text = u"Job: " + settings->getJobTypeName(tool).toU16String();
    const auto type = static_cast<std::int32_t>(settings->jobType);
    if (type == Job::kToolValidate) text += u" (" + settings->jobSubtype.toU16String() + u")";
    if (isCheckingTool(type)) {
        text += u"\nLink checking: ";
        text += (settings->optionFlags & batchwizclass::kOptionLinkChecking) ? u"Enabled" : u"Disabled";
        text += u"\nReport format: HTML";
        text += (settings->optionFlags & batchwizclass::kOptionMultiPage) ? u", multi-page" : u", single-page";
    } else {
        text += u"\nLink checking: (not relevant)\nReport format: (no report generated for this job type)";
    }
    return text;
}

bool TBatchWizardForm::confirmStart(QObject* sender) {
    interfaceclass* face = prg ? prg->interfaceSettings : nullptr;
    if (!face || !((face->Flags5 & interfaceclass::kFlags5ConfirmBatchJob) || isShiftDown())) return true;
    for (;;) {
        UpdateTargetListOptions(kListOptionsRead);
        if (!isStartCommand(sender)) return true;
        KXTDInfo info(this, true);
        info.flags |= KXTDInfo::kCommandLinks | KXTDInfo::kCancel | KXTDInfo::kNoOk;
        info.addButton(u"&Start processing now");
        info.addButton(u"Change &job or link checking setting");
        info.addButton(u"Check or change &Ruzoz Adurod Options");
        info.addButton(u"Check or change &Validator Engine Options");
        info.verificationText = std::make_unique<StrStoreW>(u"S&how this dialog");
        if (face->Flags5 & interfaceclass::kFlags5ConfirmBatchJob) info.flags |= KXTDInfo::kVerificationChecked;
        const std::u16string text = confirmationText();
        const int answer = showTaskDialog(this, text.c_str(), u"Zolvane: Confirm Job", kMbIconQuestion,
                                          u"Please confirm this job.", &info);
        if (info.flags & KXTDInfo::kVerificationChecked) {
            face->Flags5 |= interfaceclass::kFlags5ConfirmBatchJob;
        } else {
            face->Flags5 &= ~interfaceclass::kFlags5ConfirmBatchJob;
        }
        switch (answer) {
        case 100: return true;
        case 101: OptionsWizardClick(ui->BatchWizardStatusBarToolLabel); break;
        case 102: OptionsWizardClick(nullptr); break;
        case 103: openValidatorOptions(this, 0); break;
        default: return false;
        }
    }
}

void TBatchWizardForm::StartProcessing(QObject* sender, const std::vector<fileinfoclass*>* documents,
                                       std::uint32_t mode) {
    if ((mode & kModeDocuments) && !documents) return;
    if (job.load() || (state.load() & kStateBusy)) return;
    if (!(mode & kModeDocuments) && !confirmStart(sender)) return;

    ShowPage(2);
    processing.store(0);  // the job keeps only a Stop that comes before it begins
    state.fetch_or(kStateBusy);
    if (EditDocument* document = ui->BatchProgressEdit->editDocument()) {
        document->setReadOnly(false);
        document->setText(u"");
        document->lineMarks().clear();
        document->clearUndo();
        progressLogEmpty_ = true;
    }
    UpdateStatusText(Job::kStatusProcessing);
    ShowOverallProgress(0, Job::kBarZero);
    SetProcessingState(true);
    wasRunning = 1;
    lastLinksChecked = 0;
    lastLinksTotal = 0;
    const std::uint64_t now = tickCount();
    lastLinkPollTick = now >= kFirstPollBackMs ? now - kFirstPollBackMs : now;

    try {
        auto thread = std::make_unique<TBatchJobThread>(*this, mode, (mode & kModeDocuments) ? documents : nullptr,
                                                        nullptr, jobClock);
        thread->setFreeOnTerminate(true);
        // The job's threads hand their calls over through a gate under the window's own.
        jobGate_ = std::make_shared<HandOverGate>();
        jobGateClosed_ = false;
        const HandOverGateScope underWindowGate(*jobGate_);
        thread->Start();
        thread.release();  // it frees itself when the run ends
    } catch (...) {
        // No thread, no run: the window goes back to its idle state and the failure is shown.
        state.fetch_and(~kStateBusy);
        UpdateControls();
        throw;
    }
    // The job's thread gets a moment to start; its first calls to this window are delivered meanwhile.
    if (!jobClock) pauseForEvents(100);
    if (!progressTimer_) {
        progressTimer_ = std::make_unique<ZolTimer>(nullptr, kProgressTimerMs);
        progressTimer_->onTimer = [this] { ProgressTimerTimer(); };
    }
    progressTimer_->setInterval(kProgressTimerMs);
    progressTimer_->setEnabled(true);
}

void TBatchWizardForm::FilePauseProcessingClick(QObject* /*sender*/) {
    if (!job.load() || !(state.load() & kStateBusy)) return;
    const std::uint32_t now = processing.load();
    if (now & Job::kProcessingPause) {
        SetStatusBarText(u"Already paused. Start processing to resume.");
    } else if (now & Job::kProcessingLinkCheck) {
        AddProgressText(u"Sorry, can't pause a link check.", Job::kLinePlain | Job::kLineFlush | Job::kLineStatusBar);
    } else {
        processing.fetch_or(Job::kProcessingPause);
        SetStatusBarText(u"Pausing...");
    }
}

void TBatchWizardForm::FileStopProcessingClick(QObject* /*sender*/) {
    KXTDInfo info(this, true);
    const int answer = showTaskDialog(this, u"", u"Zolvane Ruzoz Adurod: Stop Processing?",
                                      kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground,
                                      u"Are you sure you want to stop processing?", &info);
    if (answer != kIdYes) return;
    abortRun();
    UpdateStatusText(Job::kStatusAborting);
}

void TBatchWizardForm::abortRun() {
    // Abort and the end of a pause in one write, so that no thread sees the pause go before the abort comes.
    std::uint32_t expected = processing.load();
    while (!processing.compare_exchange_weak(expected, (expected | Job::kProcessingAbort) & ~Job::kProcessingPause)) {
    }
    Job* running = job.load();
    // With the job's gate closed the job may be deleted on its own thread at any moment: the abort word is enough.
    if (!running || jobGateClosed_) return;
    running->stopProcessing();
    if (running->jobFlags.load() & Job::kJobLinksSubmitted) {
        if (const auto set = engineEntryPoints().ZOLSetFlag2)
            set(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
    }
}

void TBatchWizardForm::endRunningJob() noexcept {
    if (!jobRunning()) return;
    try {
        abortRun();
    } catch (...) {
        // The abort word is set before anything that can raise; the job ends on it.
    }
    // Once the gate below is closed the control thread deletes the job itself, while the wait below delivers
    // timers and input: from here nothing of this window reaches the job. The progress timer goes (a tick would
    // take the job's lines and locks), and a Stop only sets the abort word.
    progressTimer_.reset();
    jobGateClosed_ = true;
    // The window is being torn down: the job's threads get no more of its calls. Their hand-overs (progress
    // lines, a worker's question) are refused at once, a question answered as dismissed, so nothing of a
    // half-destroyed window runs and no dialog shows from here.
    if (jobGate_) jobGate_->close();
    // Events go on meanwhile (nothing of the job's among them), under the guard that holds back what could free
    // what this window's owner still holds.
    const NestedWaitGuard guard;
    const std::uint64_t start = tickCount();
    while (jobRunning()) {
        if (tickCount() - start >= kJobEndLimitMs) {
            if (endProcessUnderRunningJob) {
                endProcessUnderRunningJob();
            } else {
                std::fputs("Zolvane: a batch job did not stop within a minute while the program was closing; "
                           "the program ends without waiting for it.\n", stderr);
                std::_Exit(EXIT_FAILURE);
            }
            return;
        }
        try {
            waitForEvents(kJobEndStepMs);
        } catch (...) {
            // A handler's failure does not end the wait: the job's threads still use this window.
        }
    }
}

// ---- the timer and the end of a run -------------------------------------------------------------------------------

void TBatchWizardForm::ProgressTimerTimer() {
    Job* running = job.load();
    if (!running || !(state.load() & kStateBusy) || !running->controlThread) return;
    if (running->pendingLineCount.load() == 0) return;
    // The hand-over takes the job's progress lock only while it moves the lines out; the job's threads hold it
    // for no more than a buffer append, so the main thread never waits long here.
    running->handOverProgress();
}

ZolTimer* TBatchWizardForm::progressTimer() const { return progressTimer_.get(); }

void TBatchWizardForm::finishRun() {
    progressTimer_.reset();
    if (processing.load() & Job::kProcessingResultsWritten) updateTargetListItems(targetList(),
                                                                                 TargetListRows::kRefreshResults);
    if (!prg || !prg->runtimeState) return;
    volatileclass& runtime = *prg->runtimeState;
    // The order of addCommand: the program's queue first, then the window's.
    std::lock_guard<std::mutex> programQueue(runtime.commandQueueLock);
    std::lock_guard<std::mutex> held(commandQueueLock);
    runtime.commandQueue.appendArray(commandQueue);
    commandQueue.clear();
}

void TBatchWizardForm::ApplyTargetResultsToDocuments(BatchWizardJobClass& running) {
    if (!running.tempTargets) return;
    const auto* open = prg && prg->runtimeState ? prg->runtimeState->documents.get() : nullptr;
    if (!open) return;
    BatchTargetList& targets = *running.tempTargets;
    for (std::uint32_t i = 0; i < targets.extent(); ++i) {
        BatchWizTargetClass* target = targets.getPointer(i);
        if (!target || !target->document || target->resultHandle < 0) continue;
        // Only the document the run took, while it is still open, takes the result: one closed since the run
        // began is gone, and another opened at its address is not it. A result nobody takes goes with its target.
        fileinfoclass* document = target->document->openIn(open);
        if (!document) continue;
        // The run asked the engine to fold repeated messages for the report; the page lists each one, as a check
        // of it does.
        if (const auto set = engineEntryPoints().ZOLSetInteger)
            set(target->resultHandle, ZOLENGINE_RESULT_EVERY_MESSAGE, 1);
        document->setResultHandle(target->resultHandle, 2);
        target->resultHandle = -1;
    }
}
