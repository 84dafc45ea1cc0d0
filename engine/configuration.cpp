// configuration.cpp - an engine configuration and its operations.
#include "engine/configuration.h"

#include "engine/include/zolengine_ids.h"
#include "engine/optionsfile.h"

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

Configuration::Configuration(HandleKind kind) noexcept : EngineObject(kind, configurationOptions()) {}

std::shared_ptr<Configuration> Configuration::defaults() {
    static const auto instance = std::make_shared<Configuration>(HandleKind::EditorConfiguration);
    return instance;
}

std::int32_t Configuration::operation(std::int32_t op) {
    std::lock_guard lock(mutex_);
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
        // TODO(engine windows): reset the options to the table's defaults, as the options window offers; until
        // then 0: not carried out.
        return 0;
    default:
        // TODO(options files): save as, save, clean and program export of options files (some through the
        // engine's windows); until then not done.
        return -1;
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
    // The whole file is read and checked before anything is taken, so a malformed file changes no option.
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
    values_.eraseText(ZOLENGINE_OPTION_OPTIONS_FILE_ERROR);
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
    return EngineObject::listTextLocked(id, index);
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
