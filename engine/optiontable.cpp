// optiontable.cpp - the contents of the option tables and the built-in validation types.
#include "engine/optiontable.h"

#include "engine/linkchecker.h"
#include "platform/base/folders.h"
#include "support/globalconfigclass.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

using K = OptionKind;

// Flag defaults: the HTML checker's own messages and CSS checking are on, repeated-word search (0x20) is on for
// spelling, every tag-name program flag is on; network, logging, accessibility and the optional checkers are off.
constexpr OptionDef kConfigurationOptions[] = {
    // 0x8000000 open in editor instead
    {.id = ZOLENGINE_OPTION_CLASSIC_OPTIONS, .kind = K::Flags, .registryName = u"ClassicOptions"},
    // 1: no pause between dropped files
    {.id = ZOLENGINE_OPTION_DROP_WINDOW_OPTIONS, .kind = K::Flags, .registryName = u"DropWindowOptions"},
    // 0x20000 offline
    {.id = ZOLENGINE_OPTION_NETWORK_OPTIONS,
     .kind = K::Flags,
     .registryName = u"NetworkOptions",
     .page = OptionPage::LinkChecking,
     .label = u"Work offline: request no links",
     .windowMask = ZOLENGINE_NETWORK_OFFLINE},
    // 8 logging (file 7008)
    {.id = ZOLENGINE_OPTION_LOG_OPTIONS,
     .kind = K::Flags,
     .registryName = u"LogOptions",
     .page = OptionPage::General,
     .label = u"Log every check in the log file",
     .windowMask = ZOLENGINE_LOG_CHECKS},
    {.id = ZOLENGINE_OPTION_PROGRAM_FLAGS,
     .kind = K::NumberedFlags,
     .defaultValue = 1,
     .registryName = u"ProgramFlags",
     .page = OptionPage::ProgramFlags,
     .label = u"Program flags"},
    // 0x100000 accessibility checks
    {.id = ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS,
     .kind = K::Flags,
     .registryName = u"AccessibilityOptions",
     .page = OptionPage::General,
     .label = u"Check accessibility",
     .windowMask = ZOLENGINE_ACCESSIBILITY_ON},
    {.id = ZOLENGINE_OPTION_CSS_CHECKING,
     .kind = K::Flags,
     .defaultValue = ZOLENGINE_CHECKER_ON,
     .registryName = u"CSSChecking",
     .page = OptionPage::StyleFlags,
     .label = u"Check style sheets (CSS)",
     .windowMask = ZOLENGINE_CHECKER_ON},
    {.id = ZOLENGINE_OPTION_HTML_CHECKER_MESSAGES,
     .kind = K::Flags,
     .defaultValue = ZOLENGINE_CHECKER_ON,
     .registryName = u"HTMLTidyMessages",
     .page = OptionPage::General,
     .label = u"Show the HTML checker's notes",
     .windowMask = ZOLENGINE_CHECKER_ON},
    {.id = ZOLENGINE_OPTION_NSGMLS_MESSAGES, .kind = K::Flags, .registryName = u"NsgmlsMessages"},
    {.id = ZOLENGINE_OPTION_PHP_MESSAGES,
     .kind = K::Flags,
     .registryName = u"PHPMessages",
     .page = OptionPage::General,
     .label = u"Check PHP",
     .windowMask = ZOLENGINE_CHECKER_ON},
    // 0x10000 JavaScript Lint
    {.id = ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS, .kind = K::Flags, .registryName = u"JavaScriptLintOptions"},
    // 32 check links after a check
    {.id = ZOLENGINE_OPTION_LINK_CHECK_OPTIONS, .kind = K::Flags, .registryName = u"LinkCheckOptions"},
    {.id = ZOLENGINE_OPTION_SPELLING_OPTIONS,
     .kind = K::Flags,
     .defaultValue = 0x20,
     .registryName = u"SpellingOptions",
     .page = OptionPage::Spelling,
     .label = u"Look for repeated words",
     .windowMask = ZOLENGINE_SPELLING_REPEATED_WORDS},
    {.id = ZOLENGINE_OPTION_JSLINT_MESSAGES, .kind = K::Flags, .registryName = u"JSLintMessages"},
    // whole word: destructive functions
    {.id = ZOLENGINE_OPTION_SCRIPT_PERMISSIONS, .kind = K::Flags, .registryName = u"ScriptPermissions"},
    {.id = ZOLENGINE_OPTION_BATCH_OPTIONS, .kind = K::Flags, .registryName = u"BatchOptions"},
    {.id = ZOLENGINE_OPTION_JSHINT_MESSAGES, .kind = K::Flags, .registryName = u"JSHintMessages"},
    // 1 proxy 7002-7007, 4 system settings
    {.id = ZOLENGINE_OPTION_PROXY_OPTIONS,
     .kind = K::Integer,
     .registryName = u"ProxyOptions",
     .page = OptionPage::LinkChecking,
     .label = u"Proxy (1: the proxy below, 4: the system's)",
     .maximum = 0xFF},
    // set by the batch before it follows the link checker
    {.id = ZOLENGINE_OPTION_BATCH_FOLLOWS_LINK_CHECKER, .kind = K::Integer},
    {.id = ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT,
     .kind = K::Integer,
     .defaultValue = kValidationTypeCount,
     .readOnly = true},
    // 1: a link-check-only type exists
    {.id = ZOLENGINE_OPTION_HAS_LINK_CHECK_TYPE, .kind = K::Integer, .defaultValue = 1, .readOnly = true},
    // 1: message IDs are usable
    {.id = ZOLENGINE_OPTION_MESSAGE_IDS_USABLE, .kind = K::Integer, .defaultValue = 1, .readOnly = true},
    {.id = ZOLENGINE_OPTION_EDITOR_LINK_CHECK_ROUND, .kind = K::Integer},
    {.id = ZOLENGINE_OPTION_LINK_TIME_FAST,
     .kind = K::Integer,
     .defaultValue = 500,
     .registryName = u"LinkTimeFast",
     .page = OptionPage::LinkChecking,
     .label = u"Fast response (ms)",
     .maximum = 600000},
    {.id = ZOLENGINE_OPTION_LINK_TIME_NORMAL,
     .kind = K::Integer,
     .defaultValue = 2000,
     .registryName = u"LinkTimeNormal",
     .page = OptionPage::LinkChecking,
     .label = u"Normal response (ms)",
     .maximum = 600000},
    // Unix line breaks, the platform's own
    {.id = ZOLENGINE_OPTION_CONVERT_LINE_BREAK,
     .kind = K::Integer,
     .defaultValue = ZOLENGINE_LINE_BREAK_LF,
     .registryName = u"ConvertLineBreak",
     .page = OptionPage::Tools,
     .label = u"Line breaks of the convert tool (1 CR, 2 LF, 3 CR LF)",
     .minimum = ZOLENGINE_LINE_BREAK_CR,
     .maximum = ZOLENGINE_LINE_BREAK_CRLF},
    {.id = ZOLENGINE_OPTION_LINK_THREADS,
     .kind = K::Integer,
     .defaultValue = 4,
     .registryName = u"LinkThreads",
     .page = OptionPage::LinkChecking,
     .label = u"Link-check threads",
     .minimum = 1,
     .maximum = 128},
    {.id = ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT,
     .kind = K::Integer,
     .defaultValue = 15000,
     .registryName = u"LinkConnectTimeout",
     .page = OptionPage::LinkChecking,
     .label = u"Connect time-out (ms)",
     .minimum = 1,
     .maximum = 600000},
    {.id = ZOLENGINE_OPTION_LINK_STALL_TIMEOUT,
     .kind = K::Integer,
     .defaultValue = 30000,
     .registryName = u"LinkStallTimeout",
     .page = OptionPage::LinkChecking,
     .label = u"Stall time-out (ms)",
     .minimum = 1,
     .maximum = 600000},
    // A server that sends a byte now and then keeps clear of the stall time-out: this ends the link's check.
    {.id = ZOLENGINE_OPTION_LINK_TIME_LIMIT,
     .kind = K::Integer,
     .defaultValue = kDefaultLinkTimeLimitMs,
     .registryName = u"LinkTimeLimit",
     .page = OptionPage::LinkChecking,
     .label = u"Time limit per link (ms)",
     .minimum = 1,
     .maximum = 600000},
    // file of the loaded configuration; none when built in
    {.id = ZOLENGINE_OPTION_CONFIGURATION_FILE, .kind = K::Text, .readOnly = true},
    // loaded configuration's name
    {.id = ZOLENGINE_OPTION_CONFIGURATION_NAME, .kind = K::Text, .defaultText = u"Built-in", .readOnly = true},
    {.id = ZOLENGINE_OPTION_PROXY_HOST,
     .kind = K::Text,
     .registryName = u"ProxyHost",
     .page = OptionPage::LinkChecking,
     .label = u"Proxy host"},
    {.id = ZOLENGINE_OPTION_PROXY_PORT,
     .kind = K::Text,
     .registryName = u"ProxyPort",
     .page = OptionPage::LinkChecking,
     .label = u"Proxy port"},
    {.id = ZOLENGINE_OPTION_PROXY_USER,
     .kind = K::Text,
     .registryName = u"ProxyUser",
     .page = OptionPage::LinkChecking,
     .label = u"Proxy user name"},
    {.id = ZOLENGINE_OPTION_PROXY_PASSWORD,
     .kind = K::Text,
     .registryName = u"ProxyPassword",
     .page = OptionPage::LinkChecking,
     .label = u"Proxy password"},
    {.id = ZOLENGINE_OPTION_LOG_FILE,
     .kind = K::Text,
     .defaultText = u"engine.log",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"LogFile",
     .userPath = true,
     .page = OptionPage::General,
     .label = u"Log file"},
    {.id = ZOLENGINE_OPTION_TIME_PICTURE,
     .kind = K::Text,
     .defaultText = u"HH:mm:ss",
     .registryName = u"TimePicture",
     .page = OptionPage::Tools,
     .label = u"Time format of the template tool"},
    {.id = ZOLENGINE_OPTION_DATE_PICTURE,
     .kind = K::Text,
     .defaultText = u"yyyy-MM-dd",
     .registryName = u"DatePicture",
     .page = OptionPage::Tools,
     .label = u"Date format of the template tool"},
    // The configuration files; their formats are beside the code that reads them (messageidfile.h for 7090).
    {.id = ZOLENGINE_OPTION_LINK_CHECKER_CONFIG_FILE,
     .kind = K::Text,
     .defaultText = u"linkchecker.cfg",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"LinkCheckerConfigFile",
     .userPath = true,
     .page = OptionPage::LinkChecking,
     .label = u"Link-checker settings file"},
    {.id = ZOLENGINE_OPTION_TIDY_PROFILES_FILE,
     .kind = K::Text,
     .defaultText = u"tidyprofiles.cfg",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"TidyProfilesFile",
     .userPath = true,
     .page = OptionPage::Tools,
     .label = u"Pretty Print profiles file"},
    {.id = ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE,
     .kind = K::Text,
     .defaultText = u"messageids.cfg",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"MessageIDConfigFile",
     .userPath = true,
     .page = OptionPage::MessageIds,
     .label = u"Message ID settings file"},
    {.id = ZOLENGINE_OPTION_CLIENT_NAME, .kind = K::Text},  // client name: selects where the options are stored
    // the first built-in profile; a name the profile file lacks gives way to its first profile when it is read
    {.id = ZOLENGINE_OPTION_TIDY_PROFILE,
     .kind = K::Text,
     .defaultText = u"Default",
     .registryName = u"TidyProfile",
     .page = OptionPage::Tools,
     .label = u"Pretty Print profile"},
    // options file to import now: setting it imports the file
    {.id = ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE, .kind = K::Text},
    // options file that operation 1 loads
    {.id = ZOLENGINE_OPTION_OPTIONS_FILE,
     .kind = K::Text,
     .registryName = u"OptionsFile",
     .page = OptionPage::General,
     .label = u"Options file to load"},
    // why the last options or message-ID file failed, or the first line it skipped; none after a clean load
    {.id = ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, .kind = K::Text, .readOnly = true},
    // one line per line of the profile file that was refused; none when nothing was
    {.id = ZOLENGINE_OPTION_TIDY_PROFILES_PROBLEMS, .kind = K::Text, .readOnly = true},
    // path mapping: folder=>address rules, tab-separated (pathmapping.h); none by default
    {.id = ZOLENGINE_OPTION_PATH_MAPPING_RULES,
     .kind = K::Text,
     .registryName = u"PathMappingRules",
     .page = OptionPage::PathMapping,
     .label = u"Rules (folder=>address, one per tab)"},
};

// Counts are filled by the run; the tag-count, compact and every-message requests are the caller's to write.
constexpr OptionDef kResultValues[] = {
    // 1 no replacement text, 16 tool changed nothing
    {.id = ZOLENGINE_RESULT_TOOL_FLAGS, .kind = K::Flags, .readOnly = true},
    {.id = ZOLENGINE_RESULT_RUN_FLAGS, .kind = K::Flags, .readOnly = true},  // 2 tool failed
    {.id = ZOLENGINE_RESULT_DOCUMENT_FLAGS, .kind = K::Flags, .readOnly = true},  // whole word kept by the document
    {.id = ZOLENGINE_RESULT_ERRORS, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_WARNINGS, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_TEXT_LINE_COUNT, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_MESSAGES, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_STRUCTURE_LINE_COUNT, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_WANT_TAG_COUNTS, .kind = K::Integer},
    {.id = ZOLENGINE_RESULT_TAG_ROWS, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_COMMENTS, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_MISSPELLINGS, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_REPEATED_WORDS, .kind = K::Integer, .readOnly = true},
    {.id = ZOLENGINE_RESULT_COMPACT, .kind = K::Integer},
    {.id = ZOLENGINE_RESULT_EVERY_MESSAGE, .kind = K::Integer},
    {.id = ZOLENGINE_RESULT_CODE_PAGE,
     .kind = K::Integer,
     .defaultValue = ZOLENGINE_AUTOMATIC_CODE_PAGE,
     .readOnly = true},
    {.id = ZOLENGINE_RESULT_HAS_BOM, .kind = K::Integer, .readOnly = true},
};

constexpr bool sortedById(std::span<const OptionDef> table) {
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (table[i - 1].id >= table[i].id) {
            return false;
        }
    }
    return true;
}
static_assert(sortedById(kConfigurationOptions), "findOption searches the configuration table by halves");
static_assert(sortedById(kResultValues), "findOption searches the result table by halves");

constexpr const char16_t* kValidationTypes[] = {
    u"Full",
    u"Errors and warnings only",
    u"Errors only",
    u"Accessibility only",
};
static_assert(std::size(kValidationTypes) == kValidationTypeCount);

}  // namespace

std::span<const OptionDef> configurationOptions() noexcept { return kConfigurationOptions; }

std::span<const OptionDef> resultValues() noexcept { return kResultValues; }

const OptionDef* findOption(std::span<const OptionDef> table, std::int32_t id) noexcept {
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const OptionDef& def, std::int32_t key) { return def.id < key; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

std::optional<std::u16string> defaultTextOf(const OptionDef& def) {
    if (def.kind != OptionKind::Text || !def.defaultText) {
        return std::nullopt;
    }
    if (def.textDefault == TextDefault::AsGiven) {
        return std::u16string(def.defaultText);
    }
    // The folder where the program keeps its per-user files; the engine's files live beside the editor's.
    const std::u16string dataHome = userDataFolder();
    if (dataHome.empty()) {
        return std::nullopt;
    }
    return dataHome + GlobalConfigClass::kDataSubFolder + u"/" + def.defaultText;
}

const char16_t* optionPageName(OptionPage page) noexcept {
    switch (page) {
    case OptionPage::General: return u"General";
    case OptionPage::Tools: return u"Tools";
    case OptionPage::LinkChecking: return u"Link Checking";
    case OptionPage::MessageIds: return u"Message IDs";
    case OptionPage::PathMapping: return u"Path Mapping";
    case OptionPage::ProgramFlags: return u"Program Flags";
    case OptionPage::StyleFlags: return u"Style Flags";
    case OptionPage::Spelling: return u"Spelling";
    case OptionPage::None: break;
    }
    return nullptr;
}

const char16_t* validationTypeName(std::int32_t index) noexcept {
    if (index < 0 || index >= kValidationTypeCount) {
        return nullptr;
    }
    return kValidationTypes[index];
}

}  // namespace engine
