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
    {.id = 1001, .kind = K::Flags, .registryName = u"ClassicOptions"},  // 0x8000000 open in editor instead
    {.id = 1003, .kind = K::Flags, .registryName = u"DropWindowOptions"},  // 1: no pause between dropped files
    {.id = 1004, .kind = K::Flags, .registryName = u"NetworkOptions"},     // 0x20000 offline
    {.id = 1006, .kind = K::Flags, .registryName = u"LogOptions"},         // 8 logging (file 7008)
    {.id = 1007, .kind = K::NumberedFlags, .defaultValue = 1, .registryName = u"ProgramFlags"},
    {.id = 1021, .kind = K::Flags, .registryName = u"AccessibilityOptions"},  // 0x100000 accessibility checks
    {.id = 1022, .kind = K::Flags, .defaultValue = 1, .registryName = u"CSSChecking"},
    {.id = 1029, .kind = K::Flags, .defaultValue = 1, .registryName = u"HTMLTidyMessages"},
    {.id = 1030, .kind = K::Flags, .registryName = u"NsgmlsMessages"},
    {.id = 1031, .kind = K::Flags, .registryName = u"PHPMessages"},
    {.id = 1032, .kind = K::Flags, .registryName = u"JavaScriptLintOptions"},  // 0x10000 JavaScript Lint
    {.id = 1033, .kind = K::Flags, .registryName = u"LinkCheckOptions"},       // 32 check links after a check
    {.id = 1035, .kind = K::Flags, .defaultValue = 0x20, .registryName = u"SpellingOptions"},
    {.id = 1037, .kind = K::Flags, .registryName = u"JSLintMessages"},
    {.id = 1039, .kind = K::Flags, .registryName = u"ScriptPermissions"},  // whole word: destructive functions
    {.id = 1041, .kind = K::Flags, .registryName = u"BatchOptions"},
    {.id = 1042, .kind = K::Flags, .registryName = u"JSHintMessages"},
    {.id = 4003, .kind = K::Integer, .registryName = u"ProxyOptions"},  // 1 proxy 7002-7007, 4 system settings
    {.id = 4004, .kind = K::Integer},  // set by the batch before it follows the link checker
    {.id = 4005, .kind = K::Integer, .defaultValue = kValidationTypeCount, .readOnly = true},
    {.id = 4006, .kind = K::Integer, .defaultValue = 1, .readOnly = true},  // 1: a link-check-only type exists
    {.id = 4008, .kind = K::Integer, .defaultValue = 1, .readOnly = true},  // 1: message IDs are usable
    {.id = 4016, .kind = K::Integer},
    {.id = 4017, .kind = K::Integer, .defaultValue = 500, .registryName = u"LinkTimeFast"},     // ms
    {.id = 4018, .kind = K::Integer, .defaultValue = 2000, .registryName = u"LinkTimeNormal"},  // ms
    {.id = 7000, .kind = K::Text, .readOnly = true},  // file of the loaded configuration; none when built in
    {.id = 7001, .kind = K::Text, .defaultText = u"Built-in", .readOnly = true},  // loaded configuration's name
    {.id = 7002, .kind = K::Text, .registryName = u"ProxyHost"},
    {.id = 7003, .kind = K::Text, .registryName = u"ProxyPort"},
    {.id = 7006, .kind = K::Text, .registryName = u"ProxyUser"},
    {.id = 7007, .kind = K::Text, .registryName = u"ProxyPassword"},
    {.id = 7008,
     .kind = K::Text,
     .defaultText = u"engine.log",
     .textDefault = TextDefault::UserDataFile,
     .registryName = u"LogFile"},
    {.id = 7013, .kind = K::Text, .defaultText = u"HH:mm:ss", .registryName = u"TimePicture"},
    {.id = 7014, .kind = K::Text, .defaultText = u"yyyy-MM-dd", .registryName = u"DatePicture"},
    {.id = 7073, .kind = K::Text, .registryName = u"LinkCheckerConfigFile"},
    {.id = 7080, .kind = K::Text, .registryName = u"TidyProfilesFile"},
    {.id = 7090, .kind = K::Text, .registryName = u"MessageIDConfigFile"},
    {.id = 7091, .kind = K::Text},  // client name: selects where the options are stored
    {.id = 7092, .kind = K::Text, .registryName = u"TidyProfile"},
    {.id = 7114, .kind = K::Text},  // options file to import now: setting it imports the file
    {.id = 7115, .kind = K::Text, .registryName = u"OptionsFile"},  // options file that operation 1 loads
    {.id = 7116, .kind = K::Text, .readOnly = true},  // why the last options file failed; none after a success
};

// Counts are filled by the run; 6005 and 6021 are requests the caller writes. 6023 -1: the result text keeps
// the document's code page.
constexpr OptionDef kResultValues[] = {
    {.id = 3000, .kind = K::Flags, .readOnly = true},  // 1 no replacement text, 16 tool changed nothing
    {.id = 3001, .kind = K::Flags, .readOnly = true},  // 2 tool failed
    {.id = 3002, .kind = K::Flags, .readOnly = true},  // whole word kept by the document
    {.id = 6000, .kind = K::Integer, .readOnly = true},
    {.id = 6001, .kind = K::Integer, .readOnly = true},
    {.id = 6002, .kind = K::Integer, .readOnly = true},
    {.id = 6003, .kind = K::Integer, .readOnly = true},
    {.id = 6004, .kind = K::Integer, .readOnly = true},
    {.id = 6005, .kind = K::Integer},
    {.id = 6006, .kind = K::Integer, .readOnly = true},
    {.id = 6007, .kind = K::Integer, .readOnly = true},
    {.id = 6008, .kind = K::Integer, .readOnly = true},
    {.id = 6009, .kind = K::Integer, .readOnly = true},
    {.id = 6020, .kind = K::Integer, .readOnly = true},
    {.id = 6021, .kind = K::Integer},
    {.id = 6023, .kind = K::Integer, .defaultValue = -1, .readOnly = true},
    {.id = 6024, .kind = K::Integer, .readOnly = true},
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
