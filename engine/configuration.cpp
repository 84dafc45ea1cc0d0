// configuration.cpp - an engine configuration and its operations.
#include "engine/configuration.h"

namespace engine {
namespace {

constexpr std::int32_t kValidationTypeNames = 11000;
constexpr std::int32_t kOptionsFileToLoad = 7115;

constexpr std::int32_t kOperationLoad = 1;
constexpr std::int32_t kOperationMayClose = 256;
constexpr std::int32_t kOperationReset = 0x40004;

}  // namespace

Configuration::Configuration(HandleKind kind) noexcept : EngineObject(kind, configurationOptions()) {}

std::shared_ptr<Configuration> Configuration::defaults() {
    static const auto instance = std::make_shared<Configuration>(HandleKind::EditorConfiguration);
    return instance;
}

std::int32_t Configuration::operation(std::int32_t op) {
    std::lock_guard lock(mutex_);
    switch (op) {
    case kOperationLoad:
        return loadLocked();
    case kOperationMayClose:
        return 0;  // nothing of the engine's is open that would keep the editor from closing
    case kOperationReset:
        // TODO(engine windows): reset the options to the table's defaults, as the options window offers; until
        // then 0: not carried out.
        return 0;
    default:
        // TODO(options files): save as, save, clean, load, program export and import, and reloads of options
        // files (some through the engine's windows); until then not done.
        return -1;
    }
}

std::int32_t Configuration::loadLocked() {
    // The built-in configuration is always there. TODO(options files): read the options file named by 7115;
    // until then naming one is a failure, so the batch reports that it is not used.
    const std::u16string* optionsFile = values_.text(kOptionsFileToLoad);
    if (optionsFile && !optionsFile->empty()) {
        return -1;
    }
    return 0;
}

const char16_t* Configuration::listTextLocked(std::int32_t id, std::int32_t index) {
    if (id == kValidationTypeNames) {
        return validationTypeName(index);
    }
    return EngineObject::listTextLocked(id, index);
}

}  // namespace engine
