// configuration.cpp - an engine configuration and its operations.
#include "engine/configuration.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "engine/messageidfile.h"
#include "engine/optionsfile.h"
#include "engine/programflags.h"
#include "engine/settingsfile.h"

#include <algorithm>
#include <string>

namespace engine {
namespace {

/// The last part of a path, for the name of a configuration whose file names none.
std::u16string fileNameOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::u16string foldedText(std::u16string_view text) {
    std::u16string folded(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) folded[i] = char16ToLower(text[i]);
    return folded;
}

Configuration::Configuration(HandleKind kind) noexcept : EngineObject(kind, configurationOptions()) {}

std::shared_ptr<Configuration> Configuration::defaults() {
    static const auto instance = std::make_shared<Configuration>(HandleKind::EditorConfiguration);
    return instance;
}

std::int32_t Configuration::operation(std::int32_t op) {
    std::lock_guard lock(mutex_);
    ++changes_;  // a load changes values without the setters
    switch (op) {
    case ZOLENGINE_OPERATION_LOAD:
        return loadLocked();
    case ZOLENGINE_OPERATION_RELOAD_TIDY_PROFILES:
        tidyProfiles_.reload();
        tidyProfilesLocked();
        return 0;
    case ZOLENGINE_OPERATION_MAY_CLOSE:
        return 0;  // nothing of the engine's is open that would keep the editor from closing
    case ZOLENGINE_OPERATION_RESET:
        // Carried out only after the user confirmed it in the engine's windows (enginewindows.h), which call
        // resetToDefaults; a configuration on its own does not reset.
        return 0;
    case ZOLENGINE_OPERATION_RELOAD_MESSAGE_IDS:
        return loadMessageIdFileLocked();
    default:
        // The menu operations that choose a file or ask first (save as, save, clean, load, the program-flag
        // export and import) are carried out by the engine's windows (enginewindows.h); without them nothing
        // is done.
        return -1;
    }
}

std::vector<OptionsFileEntry> Configuration::optionsFileEntriesLocked() const {
    std::vector<OptionsFileEntry> entries;
    for (const OptionDef& def : table()) {
        if (!def.registryName || def.readOnly || def.userPath) continue;
        OptionsFileEntry entry;
        entry.def = &def;
        switch (def.kind) {
        case OptionKind::Flags:
            entry.number = values_.flagWord(def.id).value_or(static_cast<std::uint32_t>(def.defaultValue));
            break;
        case OptionKind::Integer:
            entry.number = values_.integer(def.id).value_or(def.defaultValue);
            break;
        case OptionKind::Text: {
            const std::u16string* text = values_.text(def.id);
            if (text) {
                entry.text = *text;
            } else if (const auto fallback = defaultTextOf(def)) {
                entry.text = *fallback;
            }
            break;
        }
        case OptionKind::NumberedFlags:
            for (const auto& [number, on] : values_.numberedFlags(def.id)) {
                if (on != (def.defaultValue != 0)) entry.numbers.push_back(number);
            }
            std::sort(entry.numbers.begin(), entry.numbers.end());
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::int32_t Configuration::saveOptionsFile(const std::u16string& path) {
    std::lock_guard lock(mutex_);
    const std::u16string* name = values_.text(ZOLENGINE_OPTION_CONFIGURATION_NAME);
    const std::optional<std::u16string> fileName = name ? std::optional<std::u16string>(*name) : std::nullopt;
    std::u16string error;
    if (!writeSettingsFile(path, optionsFileText(fileName, optionsFileEntriesLocked()), error)) {
        values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, error);
        return -1;
    }
    ++changes_;
    values_.setText(ZOLENGINE_OPTION_CONFIGURATION_FILE, path);
    values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE, path);
    if (!name) values_.setText(ZOLENGINE_OPTION_CONFIGURATION_NAME, fileNameOf(path));
    values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR);
    return 0;
}

std::int32_t Configuration::loadOptionsFile(const std::u16string& path) {
    std::lock_guard lock(mutex_);
    ++changes_;
    values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE, path);
    return loadLocked();
}

void Configuration::forgetOptionsFile() {
    std::lock_guard lock(mutex_);
    ++changes_;
    values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE);
    values_.eraseText(ZOLENGINE_OPTION_CONFIGURATION_FILE);
    values_.eraseText(ZOLENGINE_OPTION_CONFIGURATION_NAME);
    values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR);
}

void Configuration::resetToDefaults() {
    std::lock_guard lock(mutex_);
    ++changes_;
    for (const OptionDef& def : table()) {
        if (!def.registryName || def.readOnly) continue;
        switch (def.kind) {
        case OptionKind::Flags:
            values_.setFlagWord(def.id, static_cast<std::uint32_t>(def.defaultValue));
            break;
        case OptionKind::Integer:
            values_.setInteger(def.id, def.defaultValue);
            break;
        case OptionKind::Text:
            if (const auto fallback = defaultTextOf(def)) {
                values_.setText(def.id, *fallback);
            } else {
                values_.eraseText(def.id);
            }
            break;
        case OptionKind::NumberedFlags:
            values_.clearNumberedFlags(def.id);
            break;
        }
    }
}

std::int32_t Configuration::loadLocked() {
    // Without an options file the built-in configuration is the one loaded, and it is always there.
    const std::u16string* optionsFile = values_.text(ZOLENGINE_OPTION_OPTIONS_FILE);
    if (!optionsFile || optionsFile->empty()) {
        values_.eraseText(ZOLENGINE_OPTION_CONFIGURATION_FILE);
        values_.eraseText(ZOLENGINE_OPTION_CONFIGURATION_NAME);
        values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR);
        return 0;
    }
    return takeOptionsFileLocked(*optionsFile, /*loading=*/true);
}

std::int32_t Configuration::takeOptionsFileLocked(const std::u16string& path, bool loading) {
    // The whole file is read before anything is taken, so a file without its header changes no option; lines that
    // cannot be taken are skipped and the first of them named in 7116.
    std::u16string error;
    const std::optional<OptionsFileContents> contents = readOptionsFile(path, table(), error);
    if (loading) values_.setText(ZOLENGINE_OPTION_CONFIGURATION_FILE, path);
    if (!contents) {
        values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, error);
        return -1;
    }
    for (const OptionsFileEntry& entry : contents->entries) {
        const OptionDef& def = *entry.def;
        switch (def.kind) {
        case OptionKind::Flags:
            values_.setFlagWord(def.id, static_cast<std::uint32_t>(entry.number));
            break;
        case OptionKind::Integer:
            values_.setInteger(def.id, static_cast<std::int32_t>(entry.number));
            break;
        case OptionKind::Text:
            values_.setText(def.id, entry.text);
            break;
        case OptionKind::NumberedFlags:
            values_.clearNumberedFlags(def.id);
            for (const std::int32_t number : entry.numbers) {
                values_.setNumberedFlag(def.id, number, def.defaultValue == 0);
            }
            break;
        }
    }
    if (loading) values_.setText(ZOLENGINE_OPTION_CONFIGURATION_NAME, contents->name.value_or(fileNameOf(path)));
    if (error.empty()) {
        values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR);
    } else {
        values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, error);  // the first line skipped
    }
    return 0;
}

std::int32_t Configuration::setTextLocked(std::int32_t id, std::u16string_view text) {
    if (id == ZOLENGINE_OPTION_TIDY_PROFILE) {
        const TidyProfileSet& set = tidyProfilesLocked();
        const bool known = std::any_of(set.profiles.begin(), set.profiles.end(),
                                       [&](const TidyProfile& p) { return p.name == text; });
        if (!known) return -1;
    }
    const std::int32_t result = EngineObject::setTextLocked(id, text);
    if (result < 0 || id != ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE || text.empty()) return result;
    return takeOptionsFileLocked(std::u16string(text), /*loading=*/false);
}

const char16_t* Configuration::listTextLocked(std::int32_t id, std::int32_t index) {
    if (id == ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES) {
        return validationTypeName(index);
    }
    if (id == ZOLENGINE_OPTION_TIDY_PROFILE_NAMES || id == ZOLENGINE_OPTION_TIDY_PROFILE_HINTS) {
        const TidyProfileSet& set = tidyProfilesLocked();
        if (index < 0 || static_cast<std::size_t>(index) >= set.profiles.size()) return nullptr;
        const TidyProfile& profile = set.profiles[static_cast<std::size_t>(index)];
        return id == ZOLENGINE_OPTION_TIDY_PROFILE_NAMES ? profile.name.c_str() : profile.hint.c_str();
    }
    if (id == ZOLENGINE_OPTION_PROGRAM_FLAG_DESCRIPTIONS) {
        return programFlagDescription(index);
    }
    return EngineObject::listTextLocked(id, index);
}

std::int32_t Configuration::setIndexedIntegerLocked(std::int32_t id, std::int32_t index, std::int32_t value) {
    if (id == ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE || id == ZOLENGINE_OPTION_MESSAGE_ID_ENABLED) {
        messageIdsChanged_ = true;
    }
    return EngineObject::setIndexedIntegerLocked(id, index, value);
}

std::int32_t Configuration::namedIntegerLocked(std::int32_t id, std::u16string_view name) {
    if (id == ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED) {
        return values_.namedInteger(id, foldedText(name)).value_or(-1);
    }
    return EngineObject::namedIntegerLocked(id, name);
}

std::int32_t Configuration::setNamedIntegerLocked(std::int32_t id, std::u16string_view name, std::int32_t value) {
    if (id == ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED) {
        messageIdsChanged_ = true;
        return EngineObject::setNamedIntegerLocked(id, foldedText(name), value);
    }
    return EngineObject::setNamedIntegerLocked(id, name, value);
}

std::shared_ptr<const RunSettings> Configuration::runSettings() {
    std::lock_guard lock(mutex_);
    if (runSettings_ && runSettingsAt_ == changes_) return runSettings_;
    auto made = std::make_shared<RunSettings>();
    RunSettings& settings = *made;
    for (const auto& [id, type] : values_.indexedIntegers(ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE)) {
        if (type >= ZOLENGINE_MESSAGE_ERROR && type <= ZOLENGINE_MESSAGE_MESSAGE) settings.typeOverrides[id] = type;
    }
    for (const auto& [id, enabled] : values_.indexedIntegers(ZOLENGINE_OPTION_MESSAGE_ID_ENABLED)) {
        if (enabled == 0) settings.hiddenIds.insert(id);
    }
    for (auto& [text, enabled] : values_.namedIntegers(ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED)) {
        if (enabled == 0) settings.hiddenTexts.insert(std::move(text));
    }
    const auto flagOn = [this](std::int32_t id, std::uint32_t mask) {
        const OptionDef* def = declared(id);
        return (values_.flagWord(id).value_or(def ? static_cast<std::uint32_t>(def->defaultValue) : 0) & mask) != 0;
    };
    const OptionDef* programFlags = declared(ZOLENGINE_OPTION_PROGRAM_FLAGS);
    settings.programFlagOn.assign(static_cast<std::size_t>(kProgramFlagCount) + 1, true);
    for (std::int32_t n = 1; n <= kProgramFlagCount; ++n) {
        settings.programFlagOn[static_cast<std::size_t>(n)] =
            values_.numberedFlag(ZOLENGINE_OPTION_PROGRAM_FLAGS, n).value_or(programFlags->defaultValue != 0);
    }
    settings.checkerNotes = flagOn(ZOLENGINE_OPTION_HTML_CHECKER_MESSAGES, ZOLENGINE_CHECKER_ON);
    settings.accessibility = flagOn(ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS, ZOLENGINE_ACCESSIBILITY_ON);
    settings.phpChecker = flagOn(ZOLENGINE_OPTION_PHP_MESSAGES, ZOLENGINE_CHECKER_ON);
    settings.cssChecks = flagOn(ZOLENGINE_OPTION_CSS_CHECKING, ZOLENGINE_CHECKER_ON);
    settings.javaScriptChecks = flagOn(ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS, ZOLENGINE_JAVASCRIPT_LINT_ON) ||
                                flagOn(ZOLENGINE_OPTION_JSLINT_MESSAGES, ZOLENGINE_CHECKER_ON) ||
                                flagOn(ZOLENGINE_OPTION_JSHINT_MESSAGES, ZOLENGINE_CHECKER_ON);
    if (flagOn(ZOLENGINE_OPTION_LOG_OPTIONS, ZOLENGINE_LOG_CHECKS)) {
        settings.logFile = textOrDefaultLocked(ZOLENGINE_OPTION_LOG_FILE);
    }
    runSettings_ = std::move(made);
    runSettingsAt_ = changes_;
    return runSettings_;
}

LinkOptions Configuration::linkOptions() {
    std::lock_guard lock(mutex_);
    const auto number = [this](std::int32_t id) {
        const OptionDef* def = declared(id);
        return values_.integer(id).value_or(def ? def->defaultValue : -1);
    };
    const auto word = [this](std::int32_t id) {
        const OptionDef* def = declared(id);
        return values_.flagWord(id).value_or(def ? static_cast<std::uint32_t>(def->defaultValue) : 0);
    };
    LinkOptions options;
    options.threads = number(ZOLENGINE_OPTION_LINK_THREADS);
    options.connectMs = number(ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT);
    options.stallMs = number(ZOLENGINE_OPTION_LINK_STALL_TIMEOUT);
    options.timeLimitMs = number(ZOLENGINE_OPTION_LINK_TIME_LIMIT);
    options.proxyOptions = number(ZOLENGINE_OPTION_PROXY_OPTIONS);
    options.network = word(ZOLENGINE_OPTION_NETWORK_OPTIONS);
    options.batch = word(ZOLENGINE_OPTION_BATCH_OPTIONS);
    options.linkCheck = word(ZOLENGINE_OPTION_LINK_CHECK_OPTIONS);
    options.proxyHost = textOrDefaultLocked(ZOLENGINE_OPTION_PROXY_HOST).value_or(u"");
    options.proxyPort = textOrDefaultLocked(ZOLENGINE_OPTION_PROXY_PORT).value_or(u"");
    options.proxyUser = textOrDefaultLocked(ZOLENGINE_OPTION_PROXY_USER).value_or(u"");
    options.proxyPassword = textOrDefaultLocked(ZOLENGINE_OPTION_PROXY_PASSWORD).value_or(u"");
    return options;
}

std::optional<std::u16string> Configuration::textOrDefaultLocked(std::int32_t id) const {
    if (const std::u16string* text = values_.text(id)) return *text;
    const OptionDef* def = declared(id);
    return def ? defaultTextOf(*def) : std::nullopt;
}

std::int32_t Configuration::loadMessageIdFileLocked() {
    const std::optional<std::u16string> path = textOrDefaultLocked(ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE);
    if (!path || path->empty()) {
        return 0;  // no file to keep the settings in: they live for the run
    }
    bool missing = false;
    std::u16string error;
    const std::optional<MessageIdSettings> settings = readMessageIdFile(*path, missing, error);
    if (missing) {
        return saveMessageIdFileLocked();  // first use: the file shows what it may hold
    }
    if (!settings) {
        values_.setInteger(ZOLENGINE_OPTION_MESSAGE_IDS_USABLE, 0);
        values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, error);
        return -1;
    }
    values_.clearIndexedIntegers(ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE);
    values_.clearIndexedIntegers(ZOLENGINE_OPTION_MESSAGE_ID_ENABLED);
    values_.clearNamedIntegers(ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED);
    for (const auto& [id, type] : settings->types) {
        values_.setIndexedInteger(ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE, id, type);
    }
    for (const auto& [id, enabled] : settings->enabled) {
        values_.setIndexedInteger(ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, id, enabled);
    }
    for (const std::u16string& text : settings->hiddenTexts) {
        values_.setNamedInteger(ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED, foldedText(text), 0);
    }
    values_.setInteger(ZOLENGINE_OPTION_MESSAGE_IDS_USABLE, 1);
    if (error.empty()) {
        values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR);
    } else {
        values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, error);
    }
    messageIdsChanged_ = false;
    return 0;
}

std::int32_t Configuration::saveMessageIdFileLocked() {
    const std::optional<std::u16string> path = textOrDefaultLocked(ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE);
    if (!path || path->empty()) {
        return 0;
    }
    MessageIdSettings settings;
    for (const auto& [id, type] : values_.indexedIntegers(ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE)) {
        if (type >= ZOLENGINE_MESSAGE_ERROR && type <= ZOLENGINE_MESSAGE_MESSAGE) settings.types[id] = type;
    }
    for (const auto& [id, enabled] : values_.indexedIntegers(ZOLENGINE_OPTION_MESSAGE_ID_ENABLED)) {
        if (enabled == 0) settings.enabled[id] = 0;
    }
    for (const auto& [text, enabled] : values_.namedIntegers(ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED)) {
        if (enabled == 0) settings.hiddenTexts.push_back(text);
    }
    std::u16string error;
    if (!writeMessageIdFile(*path, settings, error)) {
        values_.setText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR, error);
        return -1;
    }
    messageIdsChanged_ = false;
    return 0;
}

const TidyProfileSet& Configuration::tidyProfilesLocked() {
    std::u16string path;
    if (const std::u16string* stored = values_.text(ZOLENGINE_OPTION_TIDY_PROFILES_FILE)) {
        path = *stored;
    } else if (const OptionDef* def = declared(ZOLENGINE_OPTION_TIDY_PROFILES_FILE)) {
        path = defaultTextOf(*def).value_or(std::u16string());
    }
    const TidyProfileSet& set = tidyProfiles_.profiles(path);
    if (set.problems.empty()) {
        values_.eraseText(ZOLENGINE_OPTION_TIDY_PROFILES_PROBLEMS);
    } else {
        values_.setText(ZOLENGINE_OPTION_TIDY_PROFILES_PROBLEMS, set.problems);
    }
    if (!set.profiles.empty()) {
        const std::u16string* current = values_.text(ZOLENGINE_OPTION_TIDY_PROFILE);
        const OptionDef* def = declared(ZOLENGINE_OPTION_TIDY_PROFILE);
        const std::u16string name = current ? *current : def ? defaultTextOf(*def).value_or(u"") : u"";
        const bool known = std::any_of(set.profiles.begin(), set.profiles.end(),
                                       [&](const TidyProfile& p) { return p.name == name; });
        if (!known) {
            values_.setText(ZOLENGINE_OPTION_TIDY_PROFILE, set.profiles.front().name);
        } else if (!current) {
            values_.setText(ZOLENGINE_OPTION_TIDY_PROFILE, name);  // the run reads the stored name
        }
    }
    return set;
}

std::vector<TidyOptionSetting> Configuration::currentTidyOptions() {
    std::lock_guard lock(mutex_);
    const TidyProfileSet& set = tidyProfilesLocked();
    const std::u16string* current = values_.text(ZOLENGINE_OPTION_TIDY_PROFILE);
    for (const TidyProfile& profile : set.profiles) {
        if (current && profile.name == *current) return profile.options;
    }
    return {};
}

}  // namespace engine
