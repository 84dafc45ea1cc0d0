// configuration.h - an engine configuration (handle kinds 1 and 33): the options of the declared table.
#pragma once

#include "engine/engineobject.h"
#include "engine/tidyprofiles.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Configuration final : public EngineObject {
public:
    explicit Configuration(HandleKind kind) noexcept;

    /// What reads through configuration handle -1 answer: the built-in defaults. Nothing writes to it.
    static std::shared_ptr<Configuration> defaults();

    /// ZOLHTMLConfiguration's operation: see the ABI header for the answer of each operation.
    std::int32_t operation(std::int32_t op);

    /// ZOLReadFromRegistry: takes the options stored for the client named by 7091; options not stored keep their
    /// values, and so do all without a client name. 0; raises ERegistryException when the store fails.
    std::int32_t readFromRegistry();
    /// ZOLWriteToRegistry: stores the options with a registry name for the client named by 7091. 0 when stored,
    /// -1 without a client name; raises ERegistryException when the store fails.
    std::int32_t writeToRegistry();

    /// The libtidy options of the current Pretty Print and Fix profile (7092) of the profile file (7080), read
    /// now when the file is new or changed; none when the file has no profiles.
    std::vector<TidyOptionSetting> currentTidyOptions();

protected:
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override;
    /// 7114 imports the options file it names (see optionsfile.h) and answers -1 when that fails; 7092 takes only
    /// the name of a profile of the profile file (-1 otherwise).
    std::int32_t setTextLocked(std::int32_t id, std::u16string_view text) override;

private:
    std::int32_t loadLocked();
    /// Reads the options file at path and takes its options: 0; or -1 with nothing changed but the error text
    /// (7116). loading also sets the configuration's file (7000) and name (7001, the file's name when it names
    /// none); a failed load names the file in 7000 all the same, for the error report.
    std::int32_t takeOptionsFileLocked(const std::u16string& path, bool loading);
    /// The profiles of the profile file; keeps what it refused in 7117, and puts the first profile in 7092 when
    /// 7092 names none of them.
    const TidyProfileSet& tidyProfilesLocked();

    TidyProfileCache tidyProfiles_;
};

}  // namespace engine
