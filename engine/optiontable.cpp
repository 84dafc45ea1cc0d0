// optiontable.cpp - the contents of the option tables and the built-in validation types.
#include "engine/optiontable.h"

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
    {.id = ZOLENGINE_OPTION_NETWORK_OPTIONS, .kind = K::Flags, .registryName = u"NetworkOptions"},
    // 8 logging (file 7008)
    {.id = ZOLENGINE_OPTION_LOG_OPTIONS, .kind = K::Flags, .registryName = u"LogOptions"},
    {.id = ZOLENGINE_OPTION_PROGRAM_FLAGS,
     .kind = K::NumberedFlags,
     .defaultValue = 1,
     .registryName = u"ProgramFlags"},
    // 0x100000 accessibility checks
    {.id = ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS, .kind = K::Flags, .registryName = u"AccessibilityOptions"},
    {.id = ZOLENGINE_OPTION_CSS_CHECKING,
     .kind = K::Flags,
     .defaultValue = ZOLENGINE_CHECKER_ON,
     .registryName = u"CSSChecking"},
    {.id = ZOLENGINE_OPTION_HTML_CHECKER_MESSAGES,
     .kind = K::Flags,
     .defaultValue = ZOLENGINE_CHECKER_ON,
     .registryName = u"HTMLTidyMessages"},
    {.id = ZOLENGINE_OPTION_NSGMLS_MESSAGES, .kind = K::Flags, .registryName = u"NsgmlsMessages"},
    {.id = ZOLENGINE_OPTION_PHP_MESSAGES, .kind = K::Flags, .registryName = u"PHPMessages"},
    // 0x10000 JavaScript Lint
    {.id = ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS, .kind = K::Flags, .registryName = u"JavaScriptLintOptions"},
    // 32 check links after a check
    {.id = ZOLENGINE_OPTION_LINK_CHECK_OPTIONS, .kind = K::Flags, .registryName = u"LinkCheckOptions"},
    {.id = ZOLENGINE_OPTION_SPELLING_OPTIONS,
     .kind = K::Flags,
     .defaultValue = 0x20,
     .registryName = u"SpellingOptions"},
    {.id = ZOLENGINE_OPTION_JSLINT_MESSAGES, .kind = K::Flags, .registryName = u"JSLintMessages"},
    // whole word: destructive functions
    {.id = ZOLENGINE_OPTION_SCRIPT_PERMISSIONS, .kind = K::Flags, .registryName = u"ScriptPermissions"},
    {.id = ZOLENGINE_OPTION_BATCH_OPTIONS, .kind = K::Flags, .registryName = u"BatchOptions"},
    {.id = ZOLENGINE_OPTION_JSHINT_MESSAGES, .kind = K::Flags, .registryName = u"JSHintMessages"},
    // 1 proxy 7002-7007, 4 system settings
    {.id = ZOLENGINE_OPTION_PROXY_OPTIONS, .kind = K::Integer, .registryName = u"ProxyOptions"},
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
    {.id = ZOLENGINE_OPTION_LINK_TIME_FAST, .kind = K::Integer, .defaultValue = 500, .registryName = u"LinkTimeFast"},
    {.id = ZOLENGINE_OPTION_LINK_TIME_NORMAL,
     .kind = K::Integer,
     .defaultValue = 2000,
     .registryName = u"LinkTimeNormal"},
    // Unix line breaks, the platform's own
    {.id = ZOLENGINE_OPTION_CONVERT_LINE_BREAK,
     .kind = K::Integer,
     .defaultValue = ZOLENGINE_LINE_BREAK_LF,
     .registryName = u"ConvertLineBreak"},
    {.id = ZOLENGINE_OPTION_LINK_THREADS, .kind = K::Integer, .defaultValue = 4, .registryName = u"LinkThreads"},
    {.id = ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT,
     .kind = K::Integer,
     .defaultValue = 15000,
     .registryName = u"LinkConnectTimeout"},
    {.id = ZOLENGINE_OPTION_LINK_STALL_TIMEOUT,
     .kind = K::Integer,
     .defaultValue = 30000,
     .registryName = u"LinkStallTimeout"},
    // file of the loaded configuration; none when built in
    {.id = ZOLENGINE_OPTION_CONFIGURATION_FILE, .kind = K::Text, .readOnly = true},
    // loaded configuration's name
    {.id = ZOLENGINE_OPTION_CONFIGURATION_NAME, .kind = K::Text, .defaultText = u"Built-in", .readOnly = true},
    {.id = ZOLENGINE_OPTION_PROXY_HOST, .kind = K::Text, .registryName = u"ProxyHost"},
    {.id = ZOLENGINE_OPTION_PROXY_PORT, .kind = K::Text, .registryName = u"ProxyPort"},
    {.id = ZOLENGINE_OPTION_PROXY_USER, .kind = K::Text, .registryName = u"ProxyUser"},
    {.id = ZOLENGINE_OPTION_PROXY_PASSWORD, .kind = K::Text, .registryName = u"ProxyPassword"},
    {.id = ZOLENGINE_OPTION_LOG_FILE,
     .kind = K::Text,
     .defaultText = u"engine.log",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"LogFile",
     .userPath = true},
    {.id = ZOLENGINE_OPTION_TIME_PICTURE, .kind = K::Text, .defaultText = u"HH:mm:ss", .registryName = u"TimePicture"},
    {.id = ZOLENGINE_OPTION_DATE_PICTURE,
     .kind = K::Text,
     .defaultText = u"yyyy-MM-dd",
     .registryName = u"DatePicture"},
    // The configuration files; their formats are beside the code that reads them (messageidfile.h for 7090).
    {.id = ZOLENGINE_OPTION_LINK_CHECKER_CONFIG_FILE,
     .kind = K::Text,
     .defaultText = u"linkchecker.cfg",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"LinkCheckerConfigFile",
     .userPath = true},
    {.id = ZOLENGINE_OPTION_TIDY_PROFILES_FILE,
     .kind = K::Text,
     .defaultText = u"tidyprofiles.cfg",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"TidyProfilesFile",
     .userPath = true},
    {.id = ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE,
     .kind = K::Text,
     .defaultText = u"messageids.cfg",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"MessageIDConfigFile",
     .userPath = true},
    {.id = ZOLENGINE_OPTION_CLIENT_NAME, .kind = K::Text},  // client name: selects where the options are stored
    // the first built-in profile; a name the profile file lacks gives way to its first profile when it is read
    {.id = ZOLENGINE_OPTION_TIDY_PROFILE, .kind = K::Text, .defaultText = u"Default", .registryName = u"TidyProfile"},
    // options file to import now: setting it imports the file
    {.id = ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE, .kind = K::Text},
    // options file that operation 1 loads
    {.id = ZOLENGINE_OPTION_OPTIONS_FILE, .kind = K::Text, .registryName = u"OptionsFile"},
    // why the last options or message-ID file failed, or the first line it skipped; none after a clean load
    {.id = ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, .kind = K::Text, .readOnly = true},
    // one line per line of the profile file that was refused; none when nothing was
    {.id = ZOLENGINE_OPTION_TIDY_PROFILES_PROBLEMS, .kind = K::Text, .readOnly = true},
    // path mapping: folder=>address rules, tab-separated (pathmapping.h); none by default
    {.id = ZOLENGINE_OPTION_PATH_MAPPING_RULES, .kind = K::Text, .registryName = u"PathMappingRules"},
};

// Counts are filled by the run; the tag-count and compact requests are the caller's to write.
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

const char16_t* validationTypeName(std::int32_t index) noexcept {
    if (index < 0 || index >= kValidationTypeCount) {
        return nullptr;
    }
    return kValidationTypes[index];
}

}  // namespace engine
