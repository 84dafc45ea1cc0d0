// runjob.cpp - one run of a job: input, check, filters, result.
#include "engine/runjob.h"

#include "engine/checklog.h"
#include "engine/configuration.h"
#include "engine/csscheck.h"
#include "engine/embeddedchecks.h"
#include "engine/htmlcheck.h"
#include "engine/include/zolengine_ids.h"
#include "engine/invalidbytes.h"
#include "engine/job.h"
#include "engine/jscheck.h"
#include "engine/pathmapping.h"
#include "engine/result.h"
#include "engine/robotscheck.h"
#include "engine/spellcheck.h"
#include "engine/syntaxmessages.h"
#include "engine/tools.h"
#include "engine/wcagpriority.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace engine {
namespace {

std::mutex& runHookMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void()>& runHook() {
    static std::function<void()> hook;
    return hook;
}

/// Calls the tests' hook, if any, once the run holds its settings: whatever it changes waits for the next run.
void atSettingsHeld() {
    std::function<void()> hook;
    {
        std::lock_guard lock(runHookMutex());
        hook = runHook();
    }
    if (hook) hook();
}

// Validation types of the built-in configuration (see optiontable.cpp).
constexpr std::int32_t kErrorsAndWarningsOnly = 1;
constexpr std::int32_t kErrorsOnly = 2;
constexpr std::int32_t kAccessibilityOnly = 3;

bool keptByValidationType(const CheckMessage& m, std::int32_t validationType) {
    switch (validationType) {
    case kErrorsAndWarningsOnly:
        return m.type == ZOLENGINE_MESSAGE_ERROR || m.type == ZOLENGINE_MESSAGE_WARNING;
    case kErrorsOnly:
        return m.type == ZOLENGINE_MESSAGE_ERROR;
    case kAccessibilityOnly:
        return (m.group & ZOLENGINE_GROUP_ACCESSIBILITY) != 0;
    default:
        return true;
    }
}

/// False when the message is hidden by its ID, its text or one of its program flags; else applies a type
/// override. The filters run on what libtidy reported, before the result counts it.
bool applyMessageSettings(CheckMessage& m, const RunSettings& settings) {
    if (!settings.programFlagOn[static_cast<std::size_t>(m.programFlag)] ||
        !settings.programFlagOn[static_cast<std::size_t>(m.secondProgramFlag)]) {
        return false;
    }
    if (settings.hiddenIds.count(m.id)) return false;
    if (!settings.hiddenTexts.empty()) {
        const std::u16string_view exact = m.hasMatchText ? m.matchText.view() : m.text.view();
        if (settings.hiddenTexts.count(foldedText(exact))) return false;
    }
    if (const auto it = settings.typeOverrides.find(m.id); it != settings.typeOverrides.end()) {
        m.type = it->second;
    }
    return true;
}

/// Drops the messages the settings hide (libtidy's notes too, unless 1029 is on) and applies type overrides.
void filterMessages(std::deque<CheckMessage>& messages, const RunSettings& runSettings, std::int32_t validationType) {
    std::erase_if(messages, [&](CheckMessage& m) {
        // libtidy's own notes; accessibility messages of priority 3 are typed as messages too, but are not.
        const bool note = (m.type == ZOLENGINE_MESSAGE_COMMENT || m.type == ZOLENGINE_MESSAGE_MESSAGE) &&
                          (m.group & ZOLENGINE_GROUP_ACCESSIBILITY) == 0;
        if (!runSettings.checkerNotes && note) return true;
        return !applyMessageSettings(m, runSettings) || !keptByValidationType(m, validationType);
    });
}

/// Adds more to messages so that the list reads in the order of the document: each of more goes before the first
/// message of a later line (messages without a line, libtidy's document information, stay last). Both lists keep
/// their own order among equal lines.
void mergeByLine(std::deque<CheckMessage>& messages, std::deque<CheckMessage> more) {
    if (more.empty()) return;
    std::stable_sort(more.begin(), more.end(), [](const CheckMessage& a, const CheckMessage& b) {
        return a.line < b.line || (a.line == b.line && a.character < b.character);
    });
    const auto lineKey = [](const CheckMessage& m) { return m.line > 0 ? m.line : INT32_MAX; };
    std::deque<CheckMessage> merged;
    auto a = messages.begin();
    auto b = more.begin();
    while (a != messages.end() || b != more.end()) {
        if (b == more.end() || (a != messages.end() && lineKey(*a) <= lineKey(*b))) {
            merged.push_back(std::move(*a++));
        } else {
            merged.push_back(std::move(*b++));
        }
    }
    messages = std::move(merged);
}

/// Whether the job's second flag word asks for repeats of a message to be folded into one (the result does it).
/// (Its bit 64, the batch's Line:Char column of the link report, asks for link positions, which every run gives.)
bool combineAsked(const JobRequest& request) {
    return (request.flags2 & ZOLENGINE_JOBFLAG2_COMBINE_SIMILAR) != 0;
}

/// A CSS (kind 10), script (kind 14) or robots.txt (kind 20) document: its check's messages, filtered as those of
/// a page are.
std::shared_ptr<Result> runSyntaxCheck(Configuration& configuration, JobRequest& request) {
    const std::shared_ptr<const RunSettings> held = configuration.runSettings();
    atSettingsHeld();
    CheckReport report;
    const std::u16string text = utf16FromUtf8(request.text);
    request.text.clear();
    request.text.shrink_to_fit();
    {
        const TextPlaces places(text);
        SyntaxMessages messages(report.messages, places);
        if (request.kind == ZOLENGINE_JOBKIND_CHECK_CSS) {
            useCssMessageKind(messages);
            checkCss(text, CssInput::StyleSheet, messages);
        } else if (request.kind == ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT) {
            useRobotsMessageKind(messages);
            checkRobotsTxt(text, messages);
        } else {
            useJavaScriptMessageKind(messages);
            checkJavaScript(text, messages);
        }
    }
    addInvalidBytesWarnings(request.invalidBytes, report.messages);
    filterMessages(report.messages, *held, request.validationType);
    auto result = std::make_shared<Result>();
    result->adopt(std::move(report), std::move(request.location), combineAsked(request));
    return result;
}

}  // namespace

void setRunHookForTests(std::function<void()> hook) {
    std::lock_guard lock(runHookMutex());
    runHook() = std::move(hook);
}

void heldSettingsReached() { atSettingsHeld(); }

void applyMessageFilters(std::deque<CheckMessage>& messages, const RunSettings& settings) {
    std::erase_if(messages, [&](CheckMessage& m) { return !applyMessageSettings(m, settings); });
}

std::shared_ptr<Result> runJob(Configuration& configuration, Job& job) {
    JobRequest request;
    if (!job.prepareRun(request)) {
        return nullptr;
    }
    if (request.kind == ZOLENGINE_JOBKIND_SPELLING) return runSpellJob(configuration, request);
    if (request.kind == ZOLENGINE_JOBKIND_MAP_PATHS) return runPathMappingJob(configuration, request);
    if (isTextToolKind(request.kind)) {
        std::u16string error;
        std::shared_ptr<Result> result = runTextTool(configuration, request, error);
        if (!error.empty()) job.setText(ZOLENGINE_JOB_ERROR_TEXT, error);
        return result;
    }
    if (request.kind == ZOLENGINE_JOBKIND_CHECK_CSS || request.kind == ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT ||
        request.kind == ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT) {
        return runSyntaxCheck(configuration, request);
    }
    auto result = std::make_shared<Result>();
    if (request.kind != ZOLENGINE_JOBKIND_CHECK_HTML && request.kind != ZOLENGINE_JOBKIND_EXTRACT_LINKS) {
        // (Link-check runs, kind 7, never come here: ZOLRunJob hands them to the link checker.)
        return result;
    }
    const std::shared_ptr<const RunSettings> held = configuration.runSettings();
    atSettingsHeld();
    const RunSettings& runSettings = *held;
    HtmlCheckSettings settings;
    if (runSettings.accessibility) {
        // Every priority, so each type of accessibility message (by its checkpoint's priority) can occur.
        settings.accessibilityLevel = kLowestWcagPriority;
    }
    settings.gatherDocumentData = request.kind == ZOLENGINE_JOBKIND_EXTRACT_LINKS ||
                                  (request.flags & ZOLENGINE_JOBFLAG_GATHER_DOCUMENT_DATA) != 0;
    settings.nestingLimit = configuredNestingLimit();
    settings.attributeLimit = configuredAttributeLimit();
    // The page's style sheets, style attributes and scripts, at their places in the page. They are checked before
    // libtidy's: their UTF-16 copy of the page comes and goes before libtidy's document takes its memory, rather
    // than adding to the most the check holds.
    std::deque<CheckMessage> embedded;
    if (request.kind == ZOLENGINE_JOBKIND_CHECK_HTML && (runSettings.cssChecks || runSettings.javaScriptChecks)) {
        const EmbeddedChecks checks{runSettings.cssChecks, runSettings.javaScriptChecks};
        checkEmbeddedCode(utf16FromUtf8(request.text), checks, embedded);
    }
    const bool phpTip = runSettings.phpChecker && request.text.find("<?php") != std::string::npos;
    CheckReport report = checkHtml(request.text, settings);
    std::string().swap(request.text);  // the UTF-8 copy is done with: freed before the messages are rearranged
    addInvalidBytesWarnings(request.invalidBytes, report.messages);
    mergeByLine(report.messages, std::move(embedded));

    if (request.kind == ZOLENGINE_JOBKIND_EXTRACT_LINKS) {
        report.messages.clear();
    } else {
        filterMessages(report.messages, runSettings, request.validationType);
    }
    if (phpTip) report.resultFlags |= ZOLENGINE_DOCUMENT_PHP_TIP;
    const std::u16string document = request.location;
    result->adopt(std::move(report), std::move(request.location), combineAsked(request));
    if (runSettings.logFile && request.kind == ZOLENGINE_JOBKIND_CHECK_HTML) {
        const CheckCounts counts{result->integer(ZOLENGINE_RESULT_ERRORS), result->integer(ZOLENGINE_RESULT_WARNINGS),
                                 result->integer(ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES),
                                 result->integer(ZOLENGINE_RESULT_COMMENTS)};
        appendCheckLog(*runSettings.logFile, std::time(nullptr), document, counts);  // a log failure fails no check
    }
    return result;
}

}  // namespace engine
