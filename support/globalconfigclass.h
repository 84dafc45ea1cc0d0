// globalconfigclass.h - what the program learns once about its machine and places when it starts.
//
// The program object builds it first. It holds the version record of the system, the tick-count function,
// the settings registry object through which every setting and string list is read and written, the program
// folder and the per-user data folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/strstorew.h"

#include "zolvane_version.h"

class KXRegistryExW;

/// The system's version record. This platform has no Windows version: the numbers stay 0, so notices meant
/// for old Windows versions never fire, and the service-pack text holds the system's name and release.
struct OsVersionInfo {
    static constexpr std::uint32_t kRecordSize = 276;
    std::uint32_t size = kRecordSize;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    std::u16string csdVersion;  ///< "Linux 6.1.0-13-amd64"
};

class GlobalConfigClass {
public:
    /// The folder below the per-user data folder where this version keeps its files.
    static constexpr const char16_t* kDataSubFolder = u"/Brackenfold/Zolvane/" ZOLVANE_VERSION_MAJOR_MINOR;
    /// The settings key of the program under HKEY_CURRENT_USER.
    static constexpr const char16_t* kSettingsKey = u"Software\\Brackenfold\\Zolvane v4";

    OsVersionInfo osVersion;
    /// The 64-bit millisecond tick count; always present on this platform.
    std::uint64_t (*tickCount64)() noexcept = nullptr;
    /// The settings registry object with the default-user fall-back on; null until initFolders.
    std::unique_ptr<KXRegistryExW> registry;
    bool dataFolderAvailable = false;
    StrStoreW appDataFolder;  ///< the per-user data folder ($XDG_DATA_HOME), no trailing "/"
    StrStoreW dataFolder;     ///< appDataFolder + kDataSubFolder; empty when not available
    StrStoreW programFolder;  ///< the folder of the running program, no trailing "/"

    /// Empty folders, no registry object; the version record read and the tick count set.
    GlobalConfigClass();
    ~GlobalConfigClass();
    GlobalConfigClass(const GlobalConfigClass&) = delete;
    GlobalConfigClass& operator=(const GlobalConfigClass&) = delete;

    /// Sets the folders and creates the registry object. The value "AppDataFolder" of the settings key set
    /// to "none" (ignoring case) switches the data folder off; any other value changes nothing. The data folder
    /// is not created here.
    void initFolders();

    /// The platform's name: "Linux".
    static const char16_t* getPlatformName() noexcept;
    /// out = the private temporary folder without a trailing "/"; false and an empty out when there is none
    /// (callers then fail: a name joined to the empty out would be relative to the current folder).
    static bool getTempFolder(StrStoreW& out);
    /// The same; when there is none, problem gets the whole sentence why (privateTempFolder's), else it is emptied.
    static bool getTempFolder(StrStoreW& out, std::u16string& problem);
};
