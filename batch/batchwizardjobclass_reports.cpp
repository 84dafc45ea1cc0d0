// batchwizardjobclass_reports.cpp - the report phase of a job: which targets get sections, compiling the pages of a
// single-page or multiple-page report, writing them in slices, the progress lines, and opening the finished report.
//
// Runs on the control thread after the engine work thread has ended, so the targets and their sections no longer
// change. A page is written in slices (after its head, whenever its buffer holds more than kReportSliceLines lines,
// and at its end), and a target's section is released as soon as it is in the page buffer, so memory stays near
// one slice whatever the size of the run.
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "core/char16.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "platform/base/savefile.h"
#include "platform/base/shellopen.h"
#include "platform/base/tickcount.h"
#include "platform/ui/messagebox.h"
#include "program/batchwizclass.h"
#include "program/taskdialogs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Tools whose pages carry a section heading.
constexpr std::int32_t kJobValidate = 1;
constexpr std::int32_t kJobLinkCheck = 7;
constexpr std::int32_t kJobSpellCheck = 8;

/// "Report pages are 33.3% complete [1<>3]...".
StrStoreW percentLine(double percent, std::int32_t done, std::int32_t count) {
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 1);
    StrStoreW line(u"Report pages are ");
    for (const char* c = digits; c != result.ptr; ++c) line.append(StrStoreW(static_cast<char16_t>(*c)));
    line.append(u"% complete [");
    line.append(StrStoreW(done));
    line.append(u"<>");
    line.append(StrStoreW(count));
    line.append(u"]...");
    return line;
}

}  // namespace

FileStoreW& BatchWizardJobClass::reportBuffer() {
    if (!reportBuffer_) reportBuffer_ = std::make_unique<FileStoreW>();
    return *reportBuffer_;
}

void BatchJobHost::takeLastReportFile(const StrStoreW& name) {
    if (prg && prg->batchSettings) prg->batchSettings->setLastReportFile(name);
}

namespace {

/// Asks whether to replace the file at path: before, the path in double quotes, after, under instruction.
/// Yes (6) replaces; No, a closed dialog and a main loop that has ended keep the file.
BatchJobHost::OverwriteAnswer askReplaceFile(const char16_t* before, const StrStoreW& path, const char16_t* after,
                                             const char16_t* instruction) {
    StrStoreW text(before);
    text.append(u"\"");
    text.append(path);
    text.append(u"\"");
    text.append(after);
    const int answer = showTaskDialogText(nullptr, std::move(text), u"Zolvane: Replace File",
                                          kMbButtonsYesNo | kMbIconWarning, instruction, nullptr);
    return answer == kIdYes ? BatchJobHost::OverwriteAnswer::Replace : BatchJobHost::OverwriteAnswer::Keep;
}

}  // namespace

BatchJobHost::OverwriteAnswer BatchJobHost::confirmReportOverwrite(const StrStoreW& path) {
    return askReplaceFile(u"The report page ", path,
                          u" would replace a file of that name that is not a report page. Replace the file?",
                          u"Replace a file that is not a report?");
}

BatchJobHost::OverwriteAnswer BatchJobHost::confirmStyleSheetOverwrite(const StrStoreW& path) {
    return askReplaceFile(u"The copy of the report's style sheet ", path,
                          u" would replace a file of that name with other contents. Replace the file?",
                          u"Replace a file beside the report?");
}

namespace {

/// The first option word of the job's settings; the defaults without settings.
std::uint32_t settingsOptionFlags(const batchwizclass* own) {
    static const std::uint32_t defaults = batchwizclass().optionFlags;
    return own ? own->optionFlags : defaults;
}

/// Moves the lines of a target's section to the end of the page buffer (the section is released): the lines
/// change hands instead of being copied, as every line of a large run passes this way once. The page buffer never
/// has an open last line, so this is what appending the lines would give.
void moveSectionLines(FileStoreW& page, std::unique_ptr<FileStoreW>& section) {
    page.updateArrayLength(page.inarray + section->inarray);  // may throw: nothing has moved yet
    for (StrStoreW* line : *section) page.push(line);
    section->owns = 0;
    section.reset();
}

}  // namespace

void BatchWizardJobClass::reports_Create() {
    reports_Begin();
    if (optionFlags & batchwizclass::kOptionMultiPage) {
        reports_CompileDuplicates();
        reports_CompilePages();
        reports_CompileExtraPages();
    } else {
        currentReportPage = kPageSingle;
        getUserVariable(u"report", u"filename", currentReportFile);
        reports_Compile2();
    }
    if (reportTargetsCounted != 0) {
        StrStoreW line(u"Report created in ");
        StrStoreW duration;
        getDurationString(duration, getTickCount64() - reportStartTicks);
        line.append(duration);
        line.append(u".");
        addProgressLine(1, line.c_str(), kLinePlain);
    }
    reports_Open();
    if (reportTargetsCounted == 0) addProgressLine(1, u"No targets were processed.", kLinePlain);
    jobFlags.fetch_and(~kJobWritingReport);
}

void BatchWizardJobClass::reports_Begin() {
    reportTargetsCounted = 0;
    reportWriteFailures = 0;
    reportWritingStopped = false;
    jobFlags.fetch_or(kJobWritingReport);
    addProgressLine(1, u"Creating report (this could take awhile for large jobs)...",
                    kLinePlain | kLineFlush | kLineStatusBar);
    reportStartTicks = getTickCount64();
    // Every target this run processed, whether or not it gets a section: across pages only the targets with a
    // section are met, and a run of clean pages processed its targets all the same.
    if (tempTargets) {
        for (const BatchWizTargetClass* target : *tempTargets)
            if (target && (target->flags & BatchWizTargetClass::kPassDone)) ++reportTargetsCounted;
    }
    if (linkCheckOn() && tempTargets) {
        // Targets with only a link table get their pages after those whose sections were written.
        for (BatchWizTargetClass* target : *tempTargets) {
            if (!target || !target->links) continue;
            if (target->badLinks > 0 || (optionFlags & batchwizclass::kOptionAlwaysLinkReport))
                reports_AssignPage(*target);
        }
    }
    if (optionFlags & batchwizclass::kOptionMultiPage) reports_CountPages();
    // The page records are matched by address while the targets still hold their requests: the pages release
    // them as they are written, and redirected targets would then no longer meet at one address.
    constexpr std::uint32_t duplicates =
        batchwizclass::kOption2DuplicateTitles | batchwizclass::kOption2DuplicateDescriptions;
    if (jobType == kJobValidate && (optionFlags2 & duplicates)) removeDuplicatePageVariables();
}

bool BatchWizardJobClass::reports_IsReportable(const BatchWizTargetClass& target) {
    bool reportable = (target.flags2 & (BatchWizTargetClass::kGivenUpForMediaType |
                                        BatchWizTargetClass::kProcessingFailed)) == 0;
    const bool errorsOnly = (settingsOptionFlags(settings()) & batchwizclass::kOptionErrorsOnly) != 0;
    if (errorsOnly && !(target.errors > 0 || target.warnings > 0 || target.badLinks > 0)) reportable = false;
    if (!reportable && jobType == kJobSpellCheck && (target.misspellings > 0 || target.repeatedWords > 0))
        reportable = true;
    if (!reportable) {
        reportable = linkCheckOn() && target.links &&
                     (target.badLinks > 0 || (optionFlags & batchwizclass::kOptionAlwaysLinkReport));
    }
    return reportable;
}

void BatchWizardJobClass::reports_Compile2() {
    if (!tempTargets) throw Exception(u"BatchWizardJobClass::reports_Compile2(): array is NULL");
    reports_CountPages();
    reportBuffer_ = std::make_unique<FileStoreW>();
    reportFooterLines.clear();
    reportTitlePrefix.setString(u"");
    reportPageLinks.setString(u"");
    reportFooterLinks.setString(u"");
    reportPageTitle.setString(u"");
    reportHeadWritten = 0;

    const std::int32_t page = currentReportPage;
    switch (page) {
    case kPageSummary:
        reports_GetFilename(currentReportFile, page, /*withExtension=*/true, 0);
        reports_CompilePage();
        reports_CompileSummary();
        break;
    case kPageDuplicateDescriptions:
    case kPageDuplicateTitles:
        reports_CompilePage();
        reports_CompileDup_Work(page == kPageDuplicateTitles ? 1 : 2);
        break;
    case kPageImportantMessages:
        reports_CompilePage();
        reports_CompileImportantMessages_HTML();
        break;
    case kPageMasterLinks:
        reports_CompilePage();
        reports_CompileMasterLinkReport_HTML();
        break;
    default: {
        const bool linkReports = linkCheckOn();
        bool first = true;
        // The targets of a numbered page in list order: from the page index while the pages are compiled in
        // turn, so that each page does not walk the whole list again.
        // The page's index stays in place while the page is compiled: its summary visits the same targets.
        std::vector<BatchWizTargetClass*> all;
        std::vector<BatchWizTargetClass*>* visit = &all;
        if (page > 0 && static_cast<std::size_t>(page) < reportPageTargets_.size()) {
            visit = &reportPageTargets_[static_cast<std::size_t>(page)];
        } else {
            for (BatchWizTargetClass* target : *tempTargets) all.push_back(target);
        }
        for (BatchWizTargetClass* target : *visit) {
            if (reportWritingStopped) break;
            if (!target || (page > 0 && target->reportPage != page)) continue;
            if (target->flags & BatchWizTargetClass::kPassDone) {
                if (reports_IsReportable(*target)) {
                    hookTarget = target;
                    if (first) {
                        first = false;
                        reports_GetFilename(currentReportFile, page, /*withExtension=*/true, 0);
                        reports_CompilePage();
                        if (settingsOptionFlags(settings()) & batchwizclass::kOptionSummary)
                            reports_CompileSummary();
                        const char16_t* heading = nullptr;
                        if (jobType == kJobValidate)
                            heading = u"\n  <h2><a id=\"validationreports\">Validation Reports</a></h2>\n\n";
                        else if (jobType == kJobLinkCheck)
                            heading = u"\n  <h2><a id=\"linkreports\">Link Reports</a></h2>\n\n";
                        else if (jobType == kJobSpellCheck)
                            heading = u"\n  <h2><a id=\"spellcheckreports\">Spell Check Reports</a></h2>\n\n";
                        if (heading) reportBuffer().addTextCopy(heading, 0);
                        writeReport(&reportBuffer(), 1);
                    }
                    if (!target->reportLines) target->reportLines = std::make_unique<FileStoreW>();
                    target->reportLines->addTextCopy(u"", 0);
                    if (linkReports) target->ProcessLinkReport();
                    moveSectionLines(reportBuffer(), target->reportLines);
                    reports_WriteNavigation(&reportBuffer(), 0);
                }
                target->reportLines.reset();
                target->links.reset();
                target->request.reset();
            }
            if (reportBuffer().getLineCount() > kReportSliceLines) writeReport(&reportBuffer(), 1);
        }
        std::vector<BatchWizTargetClass*>().swap(*visit);
        if (page == kPageSingle) {
            reports_CompilePage();
            const bool validation = jobType == kJobValidate;
            if (linkReports && (optionFlags2 & batchwizclass::kOption2MasterLinkReport))
                reports_CompileMasterLinkReport_HTML();
            if (validation && (optionFlags2 & batchwizclass::kOption2DuplicateDescriptions)) reports_CompileDup_Work(2);
            if (validation && (optionFlags2 & batchwizclass::kOption2DuplicateTitles)) reports_CompileDup_Work(1);
            if (optionFlags2 & batchwizclass::kOption2ImportantMessages) reports_CompileImportantMessages_HTML();
        }
        break;
    }
    }
    reports_WriteFooter();
    writeReport(&reportBuffer(), 1);
}

namespace {

struct ExtraPage {
    std::int32_t page;
    const char16_t* identifier;
    const char16_t* failure;
};

}  // namespace

void BatchWizardJobClass::reports_CompileExtraPage(std::int32_t page, const char16_t* identifier,
                                                   const char16_t* failure) {
    if (reportWritingStopped) return;
    currentReportPage = page;
    reports_GetFilename(currentReportFile, page, /*withExtension=*/true, 0);
    try {
        reports_Compile2();
    } catch (const Exception& e) {
        StrStoreW line(identifier);
        line.append(u": ");
        line.appendExceptionText(e);
        addProgressLine(1, line.c_str(), kLinePlain | kLineError | kLineFlush);
    } catch (...) {
        addProgressLine(1, failure, kLinePlain | kLineError);
    }
}

void BatchWizardJobClass::reports_CompileDuplicates() {
    if (jobType != kJobValidate) return;
    static constexpr ExtraPage kPages[] = {
        {kPageDuplicateDescriptions, u"2011120606",
         u"reports_Compile2() failed on the duplicate meta descriptions report, aborting further report compilation."},
        {kPageDuplicateTitles, u"2011120607",
         u"reports_Compile2() failed on the duplicate page title report, aborting further report compilation."},
    };
    for (const ExtraPage& extra : kPages) {
        const std::uint32_t option = extra.page == kPageDuplicateDescriptions
                                         ? batchwizclass::kOption2DuplicateDescriptions
                                         : batchwizclass::kOption2DuplicateTitles;
        if ((optionFlags2 & option) == 0) continue;
        reports_CompileExtraPage(extra.page, extra.identifier, extra.failure);
    }
}

void BatchWizardJobClass::reports_CompileExtraPages() {
    static constexpr ExtraPage kPages[] = {
        {kPageImportantMessages, u"2011040400",
         u"reports_Compile2() failed on the important messages report, aborting further report compilation."},
        {kPageMasterLinks, u"2011020702",
         u"reports_Compile2() failed on the master link report, aborting further report compilation."},
    };
    for (const ExtraPage& extra : kPages) {
        const bool wanted = extra.page == kPageImportantMessages
                                ? (optionFlags2 & batchwizclass::kOption2ImportantMessages) != 0
                                : linkCheckOn() && (optionFlags2 & batchwizclass::kOption2MasterLinkReport) != 0;
        if (!wanted) continue;
        reports_CompileExtraPage(extra.page, extra.identifier, extra.failure);
    }
}

void BatchWizardJobClass::reports_CompilePages() {
    const bool validation = jobType == kJobValidate;
    std::int32_t extras = 0;
    if (linkCheckOn() && (optionFlags2 & batchwizclass::kOption2MasterLinkReport)) ++extras;
    if (validation && (optionFlags2 & batchwizclass::kOption2DuplicateDescriptions)) ++extras;
    if (optionFlags2 & batchwizclass::kOption2ImportantMessages) ++extras;
    if (validation && (optionFlags2 & batchwizclass::kOption2DuplicateTitles)) ++extras;
    const std::int32_t count = reportPageCount;
    const std::int32_t total = count + extras;
    const std::int32_t step = total / 10 < 10 ? 5 : 10;
    reportPageTargets_.assign(static_cast<std::size_t>(std::max(count, 1)), {});
    if (tempTargets) {
        for (BatchWizTargetClass* target : *tempTargets) {
            if (target->reportPage > 0 && target->reportPage < count)
                reportPageTargets_[static_cast<std::size_t>(target->reportPage)].push_back(target);
        }
    }
    for (std::int32_t i = 0; i < count && !reportWritingStopped; ++i) {
        if ((processingFlags->load() & kProcessingPause) && (!workThread.load() || (jobFlags.load() & kJobWorkParked)))
            waitWhilePaused();
        const bool last = i + 1 == count;
        currentReportPage = last ? kPageSummary : i + 1;
        if (!last) currentReportFile.setString(u"");
        try {
            reports_Compile2();
        } catch (const Exception& e) {
            StrStoreW line(u"2011020700: ");
            line.appendExceptionText(e);
            addProgressLine(1, line.c_str(), kLinePlain | kLineError | kLineFlush);
        } catch (...) {
            addProgressLine(1, u"reports_Compile2() failed, aborting further report compilation.",
                            kLinePlain | kLineError);
            break;
        }
        if (i % step == 0 || (last && total != 0)) {
            {
                std::unique_lock lock(progressLock, std::try_to_lock);
                if (lock.owns_lock()) {
                    progressStatusPending.pending = 1;
                    progressStatusPending.value = i + 1;
                    progressStatusPending.done = count;
                    progressStatusPending.total = -1;
                    progressStatusPending.mode = kBarReportPages;
                }
            }
            const double percent = static_cast<double>(i + 1 + extras) / total * 100.0;
            addProgressLine(1, percentLine(percent, i + 1, count).c_str(), kLinePlain | kLineReplace | 0x10);
        }
    }
    reportPageTargets_.clear();
}

namespace {

/// Why a report write failed, as the error line gives it.
std::u16string writeFailureReason(int error) {
    if (error == SaveFile::kNotRegularFile) return u"it is not a regular file (a pipe, a device or a socket)";
    if (error == ELOOP) return u"it is a symbolic link, which a report page never follows";
    return utf8ToUtf16(std::strerror(error));
}

/// Whether a write of the page file name that failed with error would fail again for every further page: the
/// file system is full or read-only, the process may write no larger file, or the report's folder takes no new
/// file. A failure of one file alone (a link, a pipe, a read-only page) lets the other pages be written.
bool failureRepeats(int error, const StrStoreW& name) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EFBIG:
        return true;
    case EACCES:
    case EPERM: {
        std::string folder = utf16ToUtf8(name.view());
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, std::max<std::size_t>(slash, 1));
        return ::access(folder.c_str(), W_OK | X_OK) != 0;
    }
    default:
        return false;
    }
}

}  // namespace

void BatchWizardJobClass::writeReport(FileStoreW* lines, int mode) {
    if (reportWritingStopped) {
        if (lines) lines->clear();
        return;
    }
    // A page head starts the page's file: a file of that name that is not a report page is replaced only when
    // the user says so. A page refused here writes nothing at all, its slices included.
    if (mode == 0 && lines && !currentReportFile.isEmpty() && !mayReplaceWithReportPage(currentReportFile)) {
        currentReportFile.setString(u"");
        lines->clear();
        return;
    }
    writeReportFile(currentReportFile, lines, mode);
}

bool BatchWizardJobClass::mayReplaceWithReportPage(const StrStoreW& name) {
    const std::string path = utf16ToUtf8(name.view());
    struct stat info {};
    // Nothing there, or an empty file (the write check makes one): nothing to lose. What is not a regular file
    // is refused by the write itself, with its reason.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return true;
    if (isReportPageFile(path)) return true;
    const BatchJobHost::OverwriteAnswer answer = host_.confirmReportOverwrite(name);
    StrStoreW line;
    if (answer == BatchJobHost::OverwriteAnswer::Replace) {
        line.setString(u"Replacing \"");
        line.append(name);
        line.append(u"\", which is not a report page, as the user chose.");
        addProgressLine(1, line.c_str(), kLinePlain | kLineImportant);
        return true;
    }
    ++reportWriteFailures;
    line.setString(u"*** Not writing report file \"");
    line.append(name);
    line.append(answer == BatchJobHost::OverwriteAnswer::NoUser
                    ? u"\": a file that is not a report page has that name, and there is no user to ask whether "
                      u"to replace it. ***"
                    : u"\": a file that is not a report page has that name, and the user chose to keep it. ***");
    addProgressLine(1, line.c_str(), kLineError);
    return false;
}

void BatchWizardJobClass::writeReportFile(const StrStoreW& name, FileStoreW* lines, int mode) {
    if (!lines || name.isEmpty()) return;
    if (reportWritingStopped) {
        lines->clear();
        return;
    }
    // Through the safe-save layer: the head replaces the file through a temporary copy, a slice is appended
    // and cut back when it fails. The page's own name is written, never what a link there names, and a pipe
    // there is refused instead of waited for. No sync: a page is written in many slices and the next run
    // writes it again.
    SaveFile file;
    const bool append = mode == 1;
    int error = file.open(utf16ToUtf8(name.view()), append, SaveFile::kNoFollow | SaveFile::kNoSync);
    const bool opened = error == 0;
    if (opened) {
        lines->writeBom = 1;
        const int flags = FileStoreW::kSaveUtf8 | (append ? FileStoreW::kSaveAppend : 0);
        if (lines->writeFile(file.stream(), u"\r\n", flags) != 0) {
            error = lines->lastWriteError() != 0 ? lines->lastWriteError() : EIO;
            file.discard();
        } else {
            error = file.commit();
        }
    }
    if (error == 0) {
        lines->clear();
        return;
    }
    ++reportWriteFailures;
    StrStoreW line(append ? u"*** Error appending to report file \"" : u"*** Error writing report file \"");
    line.append(name);
    line.append(u"\": ");
    line.append(writeFailureReason(error).c_str());
    if (failureRepeats(error, name)) {
        // Every further page would fail the same way: one line says so instead of one for each write.
        reportWritingStopped = true;
        line.append(u". Writing the report stops here: every further report file would fail the same way");
    }
    line.append(u". ***");
    addProgressLine(1, line.c_str(), kLineError);
    if (reportWritingStopped) {
        lines->clear();
        return;
    }
    // Lines that reached no file are kept for the next slice only when the file could not be opened at all.
    if (!opened)
        lines->errors.reset();
    else
        lines->clear();
}

void BatchWizardJobClass::reports_Open() {
    bool open = (settingsOptionFlags(settings()) & batchwizclass::kOptionOpenReport) != 0;
    open = hookBeforeReportOpen(open);
    if (reportWriteFailures > 0) {
        // Never "successfully written" after a failed write, and never opened: the end line says what is missing.
        StrStoreW line(u"The report is incomplete: ");
        line.append(decimalText(reportWriteFailures).c_str());
        line.append(u" report file ");
        line.append(pluralString(u"write", reportWriteFailures));
        line.append(u" failed (see the errors above).");
        line.append(open ? u" The incomplete report is not opened."
                         : u" The option to automatically open the report is not enabled.");
        addProgressLine(1, line.c_str(), kLineError);
        return;
    }
    if (!open) {
        addProgressLine(1,
                        u"Report file(s) successfully written. The option to automatically open the report is "
                        u"not enabled.",
                        kLinePlain);
        return;
    }
    if (messageLevelEnabled(2)) addProgressLine(2, u"Opening HTML report file...", kLinePlain);
    StrStoreW name;
    getUserVariable(u"report", u"filename", name);
    if (settings()) setLastReportFile(name);
    if (name.isEmpty()) return;
    const std::u16string path = name.toU16String();
    if (reportOpener)
        reportOpener(path);
    else
        shellOpen(path);
}
