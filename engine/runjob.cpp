// runjob.cpp - one run of a job: input, check, filters, result.
#include "engine/runjob.h"

#include "engine/configuration.h"
#include "engine/htmlcheck.h"
#include "engine/include/zolengine_ids.h"
#include "engine/invalidbytes.h"
#include "engine/job.h"
#include "engine/result.h"

#include <unordered_map>
#include <utility>

namespace engine {
namespace {

// Validation types of the built-in configuration (see optiontable.cpp).
constexpr std::int32_t kErrorsAndWarningsOnly = 1;
constexpr std::int32_t kErrorsOnly = 2;
constexpr std::int32_t kAccessibilityOnly = 3;
// The accessibility checks of the first WCAG priority: the ones a page must pass.
constexpr std::int32_t kAccessibilityLevel = 1;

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

/// The configuration's per-ID settings, read once per ID in a run.
class MessageSettings {
public:
    explicit MessageSettings(Configuration& configuration) : configuration_(configuration) {}

    /// False when the message is disabled; else applies a type override.
    bool apply(CheckMessage& m) {
        auto [it, added] = byId_.try_emplace(m.id);
        if (added) {
            it->second.enabled = configuration_.indexedInteger(ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, m.id) != 0;
            it->second.type = configuration_.indexedInteger(ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE, m.id);
        }
        if (!it->second.enabled) return false;
        const std::int32_t type = it->second.type;
        const bool aType = type >= ZOLENGINE_MESSAGE_ERROR && type <= ZOLENGINE_MESSAGE_MESSAGE;
        if (aType && type != ZOLENGINE_NO_TYPE_OVERRIDE) {
            m.type = type;
        }
        // TODO(message options): texts disabled ignoring case; the configuration keeps the names as set.
        return configuration_.namedInteger(ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED, m.text) != 0;
    }

private:
    struct Setting {
        bool enabled = true;
        std::int32_t type = ZOLENGINE_NO_TYPE_OVERRIDE;
    };
    Configuration& configuration_;
    std::unordered_map<std::int32_t, Setting> byId_;
};

}  // namespace

std::shared_ptr<Result> runJob(Configuration& configuration, Job& job) {
    JobRequest request;
    if (!job.prepareRun(request)) {
        return nullptr;
    }
    auto result = std::make_shared<Result>();
    if (request.kind != ZOLENGINE_JOBKIND_CHECK_HTML && request.kind != ZOLENGINE_JOBKIND_EXTRACT_LINKS) {
        // TODO(tools and other checkers): the processing tools, CSS and JavaScript checks and the link-check run;
        // until then their runs give an empty result.
        return result;
    }
    HtmlCheckSettings settings;
    if (configuration.flag(ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS, ZOLENGINE_ACCESSIBILITY_ON) == 1) {
        settings.accessibilityLevel = kAccessibilityLevel;
    }
    settings.gatherDocumentData = request.kind == ZOLENGINE_JOBKIND_EXTRACT_LINKS ||
                                  (request.flags & ZOLENGINE_JOBFLAG_GATHER_DOCUMENT_DATA) != 0;
    settings.nestingLimit = configuredNestingLimit();
    CheckReport report = checkHtml(request.text, settings);
    addInvalidBytesWarnings(request.invalidBytes, report.messages);

    if (request.kind == ZOLENGINE_JOBKIND_EXTRACT_LINKS) {
        report.messages.clear();
    } else {
        const bool checkerNotes = configuration.flag(ZOLENGINE_OPTION_HTML_CHECKER_MESSAGES, ZOLENGINE_CHECKER_ON) == 1;
        MessageSettings messageSettings(configuration);
        std::erase_if(report.messages, [&](CheckMessage& m) {
            const bool note = m.type == ZOLENGINE_MESSAGE_COMMENT || m.type == ZOLENGINE_MESSAGE_MESSAGE;
            if (!checkerNotes && note) return true;
            return !messageSettings.apply(m) || !keptByValidationType(m, request.validationType);
        });
    }
    const bool phpChecker = configuration.flag(ZOLENGINE_OPTION_PHP_MESSAGES, ZOLENGINE_CHECKER_ON) == 1;
    if (phpChecker && request.text.find("<?php") != std::string::npos) {
        report.resultFlags |= ZOLENGINE_DOCUMENT_PHP_TIP;
    }
    result->adopt(std::move(report), std::move(request.location));
    return result;
}

}  // namespace engine
