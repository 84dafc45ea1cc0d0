// batchwiztargetclass_engine.cpp - one target's run through the checking engine on the batch job's work thread:
// the validation, link-extraction and spell-check runs, the text tools, and the reading of the results.
//
// The engine is called without a lock (the engine serialises what it must). Its exports are called unchecked:
// a failure here is the target's, told in the job's progress log by ProcessJob, never a dialog per target.
#include "batch/batchwiztargetclass.h"

#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "batch/opendocumentcopy.h"
#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/exception.h"
#include "document/editorlinkstore.h"
#include "document/enginejobs.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "support/filestorew.h"
#include "support/pathreference.h"
#include "platform/base/tickcount.h"
#include "platform/base/uniquefd.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

/// Calls a bound export; without an engine every call fails as the engine's do, with -1.
template <class Entry, class... Args>
std::int32_t engineCall(Entry entry, Args... args) {
    return entry ? entry(args...) : -1;
}

const EngineEntryPoints& engine() { return engineEntryPoints(); }

/// Document kinds of a style sheet and a script.
constexpr int kDocKindStyleSheet = 11;
constexpr int kDocKindScript = 13;

/// Engine tool numbers of the text tools, by job tool.
std::int32_t engineToolNumber(std::int32_t tool) {
    switch (tool) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    case 5: return 5;
    case 6: return 4;
    case 9: return 11;
    case 10: return 12;
    case 11: return 13;
    default: return -1;
    }
}

const char16_t* toolText(std::int32_t tool) {
    switch (tool) {
    case 1: return u"Validating: ";
    case 7: return u"Extracting links from ";
    case 8: return u"Spell checking ";
    case 2: return u"Using the Uppercase Tags Tool on ";
    case 3: return u"Using the Lowercase Tags Tool on ";
    case 4: return u"Using the Remove Tags Tool on ";
    case 5: return u"Using the Convert File Format Tool on ";
    case 6: return u"Using the Template Tool on ";
    case 9: return u"Using the Quote Attribute Values Tool on ";
    case 10: return u"Using the HTML Tidy (with dialog) Tool on ";
    case 11: return u"Using the HTML Tidy (no dialog) Tool on ";
    default: return nullptr;
    }
}

void markDone(BatchWizTargetClass& target) {
    if (target.flags & BatchWizTargetClass::kPassDone) return;
    target.flags |= BatchWizTargetClass::kPassDone;
    if (target.job) target.job->targetsDone.fetch_add(1);
}

void appendQuoted(StrStoreW& line, const StrStoreW& text) {
    line.append(u"\"");
    line.append(text);
    line.append(u"\"");
}

/// "%.2f" of seconds, whatever the locale.
void appendSeconds(StrStoreW& line, double seconds) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 2);
    line.appendA(digits, static_cast<int>(written.ptr - digits));
}

/// The document kind of the target for the engine (Algorithms of go_Validate, step 4).
int documentKind(const BatchWizTargetClass& target) {
    int kind = target.request ? target.request->getDocumentKind() : kDocKindOther;
    if (kind == kDocKindOther && target.document) kind = target.document->fileType();
    if (kind == kDocKindOther && (target.flags & BatchWizTargetClass::kFile)) {
        StrStoreW extension;
        getFileExtension(extension, target.text.c_str(), kExtStopAtSeparator | kExtSkipLanguage);
        kind = docKindFromContentTypeText(extension.c_str());
    }
    return kind;
}

}  // namespace

std::int32_t BatchWizTargetClass::ProcessJob(BatchWizardJobClass* job, BatchWizTargetClass* target) {
    if (!job || !target) return -1;
    const std::uint64_t started = getTickCount64();
    std::int32_t result = 0;
    bool failed = false;
    std::uint32_t toolFlags = 0;
    StrStoreW name;
    target->getDisplayName(name);
    try {
        const std::int32_t tool = job->jobType;
        if (const char16_t* text = toolText(tool)) {
            job->workLine.setString(text);
            appendQuoted(job->workLine, name);
            job->workLine.append(u"...");
            job->addProgressLine(1, job->workLine.c_str(), BatchWizardJobClass::kLinePlain);
        }
        if (tool == BatchWizardJobClass::kToolValidate || tool == BatchWizardJobClass::kToolLinkCheck ||
            tool == BatchWizardJobClass::kToolSpellCheck) {
            result = go_Validate(target);
            if (result >= 0) job->documentsProcessed.fetch_add(1);
            markDone(*target);
        } else if (engineToolNumber(tool) >= 0) {
            result = runToolJob(target, engineToolNumber(tool), &toolFlags);
        } else {
            job->addProgressLine(1, u"*** Error in switch() in BatchWizTargetClass::ProcessJob() ***",
                                 BatchWizardJobClass::kLinePlain | BatchWizardJobClass::kLineError);
        }
    } catch (...) {
        // Whatever the type: a target's failure is the target's, and the work thread goes on with the next.
        job->reportCaughtException(u"2011031500: ", u"2011020701: ");
        failed = true;
    }
    if (failed || result < 0) {
        StrStoreW line(u"*** A problem occurred processing the target ");
        appendQuoted(line, name);
        line.append(u". ");
        if (target->errorStore && target->errorStore->hasError) {
            StrStoreW details;
            target->errorStore->appendErrorText(details);
            line.append(u"Details: ");
            appendQuoted(line, details);
            line.append(u" ");
        }
        line.append(u"***");
        job->addProgressLine(1, line.c_str(), BatchWizardJobClass::kLinePlain | BatchWizardJobClass::kLineError);
    }
    if (target->errors > 0) {
        job->errorTotal.fetch_add(target->errors);
        job->targetsWithErrors.fetch_add(1);
    }
    if (target->warnings > 0) {
        job->warningTotal.fetch_add(target->warnings);
        job->targetsWithWarnings.fetch_add(1);
    }
    if (target->errors == 0 && target->warnings == 0) job->cleanTargets.fetch_add(1);
    if (toolFlags & kToolUnchanged) {
        job->addProgressLine(1, u"Tool did not change anything.", BatchWizardJobClass::kLinePlain);
    }
    if (job->messageLevelEnabled(2)) {
        StrStoreW line(u"Target processed in ");
        appendSeconds(line, static_cast<double>(getTickCount64() - started) / 1000.0);
        line.append(u" seconds.");
        job->addProgressLine(2, line.c_str(), BatchWizardJobClass::kLinePlain);
    }
    const batchwizclass* own = job->settings();
    if (job->documentsProcessed.load() % 100 == 0 && own && (own->optionFlags2 & batchwizclass::kOption2CheckMemory)) {
        if (job->minimizeMemory()) job->handleLowMemory();
    }
    return failed ? -1 : result;
}

std::int32_t BatchWizTargetClass::go_Validate(BatchWizTargetClass* target) {
    if (!target) return kRunNoJob;
    BatchWizardJobClass* job = target->job;
    if (!job) return kRunNoJob;
    OpenDocumentCopy* document = target->document.get();
    if (!document) {
        if ((target->flags & kFile) && target->text.isEmpty()) return kRunEmptyFileName;
        if (target->flags & kUrl) {
            if (!target->request) return kRunNoRequest;
            if (!target->request->receiveStream) return kRunNoContent;
        }
    }
    const std::int32_t handle = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    if (handle < 0) return kRunNoJobHandle;
    target->jobHandle = handle;
    const EngineEntryPoints& e = engine();
    const batchwizclass* own = job->settings();
    const std::uint32_t options2 = own ? own->optionFlags2 : 0;

    std::int32_t code = 0;
    auto require = [&code](std::int32_t result) {
        if (result < 0 && code == 0) code = kRunOptionRefused;
    };
    require(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x20000u,
                       (job->optionFlags & batchwizclass::kOptionShowProgress) ? 1 : 0));
    require(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x40000u, 0));
    require(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS2, 128u,
                       (options2 & batchwizclass::kOption2CombineMessages) ? 1 : 0));
    if (options2 & batchwizclass::kOption2ColumnLineChar)
        require(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS2, 64u, 1));

    const int kind = documentKind(*target);
    switch (job->jobType) {
    case BatchWizardJobClass::kToolValidate: {
        std::int32_t mode = 6;
        if ((target->flags2 & kStyleSheet) || kind == kDocKindStyleSheet) {
            mode = 10;
        } else if ((target->flags2 & kScript) || kind == kDocKindScript) {
            mode = 14;
        }
        require(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_KIND, mode));
        if (document) {
            document->setJobOptions(handle);
            const std::int32_t info = document->validationType();
            if (info >= 0) require(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_VALIDATION_TYPE, info));
        } else {
            if (job->subtypeIndex != -1) {
                require(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_VALIDATION_TYPE, job->subtypeIndex));
            }
            if (target->request) target->request->setEngineHttpInfo(handle);
        }
        break;
    }
    case BatchWizardJobClass::kToolLinkCheck:
        require(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x20000u, 0));
        require(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_KIND, 8));
        break;
    case BatchWizardJobClass::kToolSpellCheck:
        require(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x20000u, 0));
        require(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_KIND, 9));
        break;
    default:
        break;
    }

    if (code == 0) {
        auto content = [&code](std::int32_t result) {
            if (result < 0 && code == 0) code = kRunContentRefused;
        };
        content(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x4000u, 1));
        content(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x10000u, 1));
        content(engineCall(e.ZOLSetStringW, handle, ZOLENGINE_JOB_DOCUMENT_NAME, target->getEffectiveTarget().c_str()));
        if (document) {
            content(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x8000u, 1));
            content(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_INPUT_MODE, 2));
            document->sendTextToEngine(handle);
        } else if ((target->flags & kUrl) && target->request && target->request->receiveStream) {
            content(engineCall(e.ZOLSetStringW, handle, ZOLENGINE_JOB_DOCUMENT_ADDRESS, target->text.c_str()));
            const std::vector<std::uint8_t>& bytes = *target->request->receiveStream;
            sendStreamToEngine(std::span<const std::uint8_t>(bytes.data(), bytes.size()), handle,
                               target->request->charset.c_str(), kind);
            target->request->receiveStream.reset();
        } else {
            content(engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_INPUT_MODE, ZOLENGINE_INPUT_FILE));
        }
        content(engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 2u, 1));
    }
    if (code != 0) {
        checkedFreeHandleAndReset(&target->jobHandle, 0);
        target->flags2 |= kProcessingFailed;
        return code;
    }

    const std::int32_t result =
        engineCall(e.ZOLRunJob, job->host().windowHandle(), job->runConfiguration(), handle, 0);
    if (result < 0) {
        const char16_t* text = e.ZOLGetStringW ? e.ZOLGetStringW(handle, ZOLENGINE_JOB_ERROR_TEXT) : nullptr;
        target->setString(text ? text : u"", kStringError);
        checkedFreeHandleAndReset(&target->jobHandle, 0);
        target->flags2 |= kProcessingFailed;
        return kRunFailed;
    }
    target->resultHandle = result;

    const bool linkCheck = job->linkCheckOn();
    if (linkCheck || (target->flags & kFollowLinks)) {
        job->readTargetLinks(*target);
        if (target->flags & kFollowLinks) job->addFLLinks(*target);
    }
    markDone(*target);
    if (target->links) {
        if (linkCheck) {
            job->mergeTargetLinks(*target);
            submitLinksForChecking(target->links.get(), job);
            job->jobFlags.fetch_or(BatchWizardJobClass::kJobLinksSubmitted);
            if (engineCall(e.ZOLGetInteger3EZ, ZOLENGINE_LINK_CHECK_THREADS) == 0) job->startLinkChecker(false);
        } else {
            target->links.reset();
        }
        if (target->links) shrinkRecordArray(*target->links);
    }
    target->processValResults();
    return 0;
}

namespace {

/// Opens the file of a target that a folder expansion added and checks that what was opened is the regular file
/// the expansion accepted (same device and inode); an invalid descriptor, with an error line, when it is not.
UniqueFd openExpandedFile(BatchWizTargetClass& target) {
    const std::string path = utf16ToUtf8(target.text.view());
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_dev) == target.expandedFile.device &&
        static_cast<std::uint64_t>(info.st_ino) == target.expandedFile.inode) {
        return fd;
    }
    if (target.job) {
        StrStoreW line(u"*** Not changing \"");
        line.append(target.text);
        line.append(u"\": it is no longer the file found when its folder was expanded (it was replaced, or a link "
                    u"was put in its place). ***");
        target.job->addProgressLine(1, line.c_str(),
                                    BatchWizardJobClass::kLinePlain | BatchWizardJobClass::kLineError);
    }
    return UniqueFd();
}

}  // namespace

std::int32_t BatchWizTargetClass::runToolJob(BatchWizTargetClass* target, std::int32_t tool,
                                             std::uint32_t* outFlags) {
    if (outFlags) *outFlags = 0;
    if (!target) return kRunNoJobHandle;
    const std::int32_t handle = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    if (handle < 0) return kRunNoJobHandle;
    target->jobHandle = handle;
    // A target of a folder expansion is opened once here and checked to be the file the expansion accepted; the
    // tool then reads and rewrites that open file, never what the name names by then (a link put in its place
    // afterwards would lead it anywhere).
    UniqueFd opened;
    std::u16string documentName = target->getEffectiveTarget().toU16String();
    if (target->expandedFile.set) {
        opened = openExpandedFile(*target);
        if (!opened.valid()) {
            markDone(*target);
            checkedFreeHandleAndReset(&target->jobHandle, 0);
            target->flags2 |= kProcessingFailed;
            return kRunContentRefused;
        }
        documentName = u"/proc/self/fd/" + decimalText(static_cast<std::uint64_t>(opened.get()));
    }
    const EngineEntryPoints& e = engine();
    const bool toolAccepted = engineCall(e.ZOLSetInteger, handle, ZOLENGINE_JOB_KIND, tool) >= 0;
    bool settingsAccepted = toolAccepted;
    if (toolAccepted) {
        settingsAccepted =
            engineCall(e.ZOLSetStringW, handle, ZOLENGINE_JOB_DOCUMENT_NAME, documentName.c_str()) >= 0 &&
            engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 16u, 1) >= 0 &&
            engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 0x10000u, 1) >= 0 &&
            engineCall(e.ZOLSetFlag, handle, ZOLENGINE_JOB_FLAGS, 2u, 1) >= 0;
    }
    markDone(*target);
    if (!settingsAccepted) {
        checkedFreeHandleAndReset(&target->jobHandle, 0);
        target->flags2 |= kProcessingFailed;
        return toolAccepted ? kRunContentRefused : kRunOptionRefused;
    }
    const std::int32_t configuration = target->job ? target->job->runConfiguration() : -1;
    const std::intptr_t window = target->job ? target->job->host().windowHandle() : 0;
    const std::int32_t result = engineCall(e.ZOLRunJob, window, configuration, handle, 0);
    if (result < 0) {
        checkedFreeHandleAndReset(&target->jobHandle, 0);
        return kRunFailed;
    }
    std::int32_t answer = 0;
    if (outFlags) {
        if (engineCall(e.ZOLGetFlag, result, ZOLENGINE_RESULT_TOOL_FLAGS, 16u) > 0) *outFlags |= kToolUnchanged;
        if (engineCall(e.ZOLGetFlag, result, ZOLENGINE_RESULT_RUN_FLAGS, 2u) > 0) answer = kRunToolFailed;
    }
    checkedFreeHandleAndReset(&target->jobHandle, 0);
    std::int32_t resultHandle = result;
    checkedFreeHandleAndReset(&resultHandle, 0);
    return answer;
}
