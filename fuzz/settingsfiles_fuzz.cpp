// settingsfiles_fuzz.cpp - feeds arbitrary bytes to the readers of the engine's settings files: options files,
// the message-ID configuration and program-flag exports. Files come from other people's target lists and from
// hand edits, so any bytes must give a refusal or settings, never a crash; settings read back must be in range.
#include "engine/messageidfile.h"
#include "engine/optionsfile.h"
#include "engine/optiontable.h"
#include "engine/programflags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string error;

    if (const auto options = engine::parseOptionsFile(bytes, engine::configurationOptions(), error)) {
        for (const engine::OptionsFileEntry& entry : options->entries) {
            check(entry.def && entry.def->registryName && !entry.def->readOnly && !entry.def->userPath);
            for (const std::int32_t number : entry.numbers) check(engine::isProgramFlag(number));
        }
    }
    if (const auto ids = engine::parseMessageIdFile(bytes, error)) {
        for (const auto& [id, type] : ids->types) check(id >= 1 && type >= 1 && type <= 5);
        for (const auto& [id, on] : ids->enabled) check(id >= 1 && (on == 0 || on == 1));
        // What is written reads back as the same settings.
        std::u16string again;
        const auto reread = engine::parseMessageIdFile(engine::messageIdFileText(*ids), again);
        check(reread && again.empty() && reread->types == ids->types && reread->enabled == ids->enabled);
    }
    if (const auto flags = engine::parseProgramFlagsFile(bytes, error)) {
        for (const auto& [number, on] : *flags) check(engine::isProgramFlag(number));
    }
    return 0;
}
