// runjob.cpp - one run of a job: input, check, filters, result.
#include "engine/runjob.h"

#include "engine/configuration.h"
#include "engine/htmlcheck.h"
#include "engine/job.h"
#include "engine/result.h"

#include <unordered_map>
#include <utility>

namespace engine {
namespace {

constexpr std::int32_t kKindCheckHtml = 6;
constexpr std::int32_t kKindExtractLinks = 8;

constexpr std::int32_t kAccessibilityOptions = 1021;
constexpr std::uint32_t kAccessibilityOn = 0x100000;
constexpr std::int32_t kCheckerMessages = 1029;
constexpr std::int32_t kPhpMessages = 1031;
constexpr std::int32_t kTypeOverride = 13000;
constexpr std::int32_t kIdEnabled = 13001;
constexpr std::int32_t kTextEnabled = 21004;

constexpr std::uint32_t kGatherDocumentData = 0x4000;  // 2000: links and outline wanted
constexpr std::uint32_t kPhpTip = 0x20;                // 3002: the PHP checker's tip

// Validation types of the built-in configuration (see optiontable.cpp).
constexpr std::int32_t kErrorsAndWarningsOnly = 1;
constexpr std::int32_t kErrorsOnly = 2;
constexpr std::int32_t kAccessibilityOnly = 3;
// 13000 value that leaves a message's type as it is.
constexpr std::int32_t kNoOverride = 5;
// The accessibility checks of the first WCAG priority: the ones a page must pass.
constexpr std::int32_t kAccessibilityLevel = 1;

bool keptByValidationType(const CheckMessage& m, std::int32_t validationType) {
    switch (validationType) {
    case kErrorsAndWarningsOnly:
        return m.type == kTypeError || m.type == kTypeWarning;
    case kErrorsOnly:
        return m.type == kTypeError;
    case kAccessibilityOnly:
        return (m.group & kGroupAccessibility) != 0;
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
            it->second.enabled = configuration_.indexedInteger(kIdEnabled, m.id) != 0;
            it->second.type = configuration_.indexedInteger(kTypeOverride, m.id);
        }
        if (!it->second.enabled) return false;
        if (it->second.type >= kTypeError && it->second.type <= kTypeMessage && it->second.type != kNoOverride) {
            m.type = it->second.type;
        }
        // TODO(message options): texts disabled ignoring case; the configuration keeps the names as set.
        return configuration_.namedInteger(kTextEnabled, m.text) != 0;
    }

private:
    struct Setting {
        bool enabled = true;
        std::int32_t type = kNoOverride;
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
    if (request.kind != kKindCheckHtml && request.kind != kKindExtractLinks) {
        // TODO(tools and other checkers): the processing tools, CSS and JavaScript checks and the link-check run;
        // until then their runs give an empty result.
        return result;
    }
    HtmlCheckSettings settings;
    if (configuration.flag(kAccessibilityOptions, kAccessibilityOn) == 1) {
        settings.accessibilityLevel = kAccessibilityLevel;
    }
    settings.gatherDocumentData = request.kind == kKindExtractLinks || (request.flags & kGatherDocumentData) != 0;
    settings.nestingLimit = configuredNestingLimit();
    CheckReport report = checkHtml(request.text, settings);

    if (request.kind == kKindExtractLinks) {
        report.messages.clear();
    } else {
        const bool checkerNotes = configuration.flag(kCheckerMessages, 1) == 1;
        MessageSettings messageSettings(configuration);
        std::erase_if(report.messages, [&](CheckMessage& m) {
            if (!checkerNotes && (m.type == kTypeComment || m.type == kTypeMessage)) return true;
            return !messageSettings.apply(m) || !keptByValidationType(m, request.validationType);
        });
    }
    if (configuration.flag(kPhpMessages, 1) == 1 && request.text.find("<?php") != std::string::npos) {
        report.resultFlags |= kPhpTip;
    }
    result->adopt(std::move(report), std::move(request.location));
    return result;
}

}  // namespace engine
