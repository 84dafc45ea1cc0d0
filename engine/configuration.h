// configuration.h - an engine configuration (handle kinds 1 and 33): the options of the declared table.
#pragma once

#include "engine/engineobject.h"
#include "engine/optionsfile.h"
#include "engine/tidyprofiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

/// A text as the message filters compare it: every unit lower-cased through the program's Unicode tables, so the
/// comparison ignores case whatever the process locale.
std::u16string foldedText(std::u16string_view text);

/// What a run takes from its configuration, copied at its start under the configuration's lock: a setting changed
/// while the run checks takes effect from the next run.
struct RunSettings {
    std::unordered_map<std::int32_t, std::int32_t> typeOverrides;  ///< by message ID: a message type (1-4)
    std::unordered_set<std::int32_t> hiddenIds;                    ///< 13001 set to 0
    std::unordered_set<std::u16string> hiddenTexts;                ///< 21004 set to 0, folded
    std::vector<bool> programFlagOn;                               ///< 1007 by number; entry 0 unused
    bool checkerNotes = true;                                      ///< 1029
    bool accessibility = false;                                    ///< 1021
    bool phpChecker = false;                                       ///< 1031
    bool cssChecks = true;          ///< 1022: style elements and attributes of HTML pages
    bool javaScriptChecks = false;  ///< 1032 (JavaScript Lint), 1037 or 1042: script elements of HTML pages
    std::optional<std::u16string> logFile;                         ///< 7008 while 1006 bit 8 is on
};

/// The options a link-check round takes, read together under the configuration's lock, so a round never mixes
/// a proxy host of one setting with the port of the next.
struct LinkOptions {
    std::int32_t threads = 0;        ///< 4050
    std::int32_t connectMs = 0;      ///< 4051
    std::int32_t stallMs = 0;        ///< 4052
    std::int32_t timeLimitMs = 0;    ///< 4053
    std::int32_t proxyOptions = 0;   ///< 4003
    std::uint32_t network = 0;       ///< 1004
    std::uint32_t batch = 0;         ///< 1041
    std::uint32_t linkCheck = 0;     ///< 1033
    std::u16string proxyHost, proxyPort, proxyUser, proxyPassword;  ///< 7002-7007
};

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
    /// ZOLWriteToRegistry: stores the options with a registry name for the client named by 7091, and writes the
    /// message-ID file (7090) when its settings were changed since it was loaded. 0 when stored, -1 without a
    /// client name or when the file cannot be written (7116 says why); raises ERegistryException when the store
    /// fails.
    std::int32_t writeToRegistry();

    /// Writes the changeable options to an options file at path (optionsfile.h), with the configuration's name
    /// (7001) when it has one; the file becomes the configuration's file (7000) and the one a load takes (7115).
    /// 0, or -1 with 7116 saying why (nothing else changes).
    std::int32_t saveOptionsFile(const std::u16string& path);
    /// Loads the options file at path as ZOLHTMLConfiguration's load does, after making it the file to load (7115).
    std::int32_t loadOptionsFile(const std::u16string& path);
    /// Leaves the options file: the options stay, but no file is named (7000, 7115), the name is the built-in
    /// one and the error text is gone, so a later save asks for a file.
    void forgetOptionsFile();
    /// Puts every option kept between runs (those with a registry name) back to the table's default.
    void resetToDefaults();

    /// The libtidy options of the current Pretty Print and Fix profile (7092) of the profile file (7080), read
    /// now when the file is new or changed; none when the file has no profiles.
    std::vector<TidyOptionSetting> currentTidyOptions();
    /// The settings a run uses, as they are now. Made again only after a change, so runs of many documents with
    /// large filter sets share one copy; the copy a run holds never changes.
    std::shared_ptr<const RunSettings> runSettings();
    /// The link-check options as they are now.
    LinkOptions linkOptions();

protected:
    /// 11004: the description of a program flag.
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override;
    /// 13000 and 13001 mark the message-ID settings as changed.
    std::int32_t setIndexedIntegerLocked(std::int32_t id, std::int32_t index, std::int32_t value) override;
    /// 21004 keys texts without case.
    std::int32_t namedIntegerLocked(std::int32_t id, std::u16string_view name) override;
    std::int32_t setNamedIntegerLocked(std::int32_t id, std::u16string_view name, std::int32_t value) override;
    /// 7114 imports the options file it names (see optionsfile.h) and answers -1 when that fails; 7092 takes only
    /// the name of a profile of the profile file (-1 otherwise).
    std::int32_t setTextLocked(std::int32_t id, std::u16string_view text) override;

private:
    std::int32_t loadLocked();
    /// The changeable options as an options file gives them: those an options file may set, in table order.
    std::vector<OptionsFileEntry> optionsFileEntriesLocked() const;
    /// Reads the options file at path and takes the options of its lines: 0, with 7116 naming the first line
    /// skipped (none when all were taken); or -1 with nothing changed but the error text (7116) when the file
    /// cannot be read or has no header. loading also sets the configuration's file (7000) and name (7001, the file's name when it names
    /// none); a failed load names the file in 7000 all the same, for the error report.
    std::int32_t takeOptionsFileLocked(const std::u16string& path, bool loading);
    /// The text of id: the value set, else the table's default.
    std::optional<std::u16string> textOrDefaultLocked(std::int32_t id) const;
    /// Loads the message-ID file (7090) in place of the per-ID and per-text settings: 0, or -1 when it cannot be
    /// read or has no header (nothing changes; 4008 answers 0 and 7116 says why). A missing file is written with
    /// the settings held.
    std::int32_t loadMessageIdFileLocked();
    /// Writes the per-ID and per-text settings to the message-ID file: 0, or -1 with 7116 saying why.
    std::int32_t saveMessageIdFileLocked();

    bool messageIdsChanged_ = false;  // guarded by mutex_
    std::shared_ptr<const RunSettings> runSettings_;  // guarded by mutex_; made at changes_ runSettingsAt_
    std::uint64_t runSettingsAt_ = 0;
    /// The profiles of the profile file; keeps what it refused in 7117, and puts the first profile in 7092 when
    /// 7092 names none of them.
    const TidyProfileSet& tidyProfilesLocked();

    TidyProfileCache tidyProfiles_;
};

}  // namespace engine
