// runjob.cpp - one run of a job: input, check, filters, result.
#include "engine/runjob.h"

#include "engine/checklog.h"
#include "engine/configuration.h"
#include "engine/htmlcheck.h"
#include "engine/include/zolengine_ids.h"
#include "engine/invalidbytes.h"
#include "engine/job.h"
#include "engine/pathmapping.h"
#include "engine/result.h"
#include "engine/spellcheck.h"
#include "engine/tools.h"
#include "engine/wcagpriority.h"

#include <ctime>
#include <string>
#include <utility>

namespace engine {
namespace {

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
        const std::u16string& exact = m.hasMatchText ? m.matchText : m.text;
        if (settings.hiddenTexts.count(foldedText(exact))) return false;
    }
    if (const auto it = settings.typeOverrides.find(m.id); it != settings.typeOverrides.end()) {
        m.type = it->second;
    }
    return true;
}

}  // namespace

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
    auto result = std::make_shared<Result>();
    if (request.kind != ZOLENGINE_JOBKIND_CHECK_HTML && request.kind != ZOLENGINE_JOBKIND_EXTRACT_LINKS) {
        // TODO(other checkers): the CSS and JavaScript checks, the link-check run, spelling and path mapping;
        // until then their runs give an empty result.
        return result;
    }
    const std::shared_ptr<const RunSettings> held = configuration.runSettings();
    const RunSettings& runSettings = *held;
    HtmlCheckSettings settings;
    if (runSettings.accessibility) {
        // Every priority, so each type of accessibility message (by its checkpoint's priority) can occur.
        settings.accessibilityLevel = kLowestWcagPriority;
    }
    settings.gatherDocumentData = request.kind == ZOLENGINE_JOBKIND_EXTRACT_LINKS ||
                                  (request.flags & ZOLENGINE_JOBFLAG_GATHER_DOCUMENT_DATA) != 0;
    settings.nestingLimit = configuredNestingLimit();
    CheckReport report = checkHtml(request.text, settings);
    addInvalidBytesWarnings(request.invalidBytes, report.messages);

    if (request.kind == ZOLENGINE_JOBKIND_EXTRACT_LINKS) {
        report.messages.clear();
    } else {
        std::erase_if(report.messages, [&](CheckMessage& m) {
            // libtidy's own notes; accessibility messages of priority 3 are typed as messages too, but are not.
            const bool note = (m.type == ZOLENGINE_MESSAGE_COMMENT || m.type == ZOLENGINE_MESSAGE_MESSAGE) &&
                              (m.group & ZOLENGINE_GROUP_ACCESSIBILITY) == 0;
            if (!runSettings.checkerNotes && note) return true;
            return !applyMessageSettings(m, runSettings) || !keptByValidationType(m, request.validationType);
        });
    }
    if (runSettings.phpChecker && request.text.find("<?php") != std::string::npos) {
        report.resultFlags |= ZOLENGINE_DOCUMENT_PHP_TIP;
    }
    const std::u16string document = request.location;
    result->adopt(std::move(report), std::move(request.location));
    if (runSettings.logFile && request.kind == ZOLENGINE_JOBKIND_CHECK_HTML) {
        const CheckCounts counts{result->integer(ZOLENGINE_RESULT_ERRORS), result->integer(ZOLENGINE_RESULT_WARNINGS),
                                 result->integer(ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES),
                                 result->integer(ZOLENGINE_RESULT_COMMENTS)};
        appendCheckLog(*runSettings.logFile, std::time(nullptr), document, counts);  // a log failure fails no check
    }
    return result;
}

}  // namespace engine
