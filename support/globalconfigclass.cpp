// globalconfigclass.cpp - machine facts and places learnt once at start-up.
#include "support/globalconfigclass.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/tickcount.h"
#include "support/kxregistryexw.h"

#include <sys/utsname.h>

// Gathers facts about the machine and the program's places in two stages. The constructor takes
// the system's name and release from uname and sets the tick-count function; a failing uname
// leaves the version text empty. initFolders then fills the folder strings and creates the
// registry object, so code that uses either has to run after it. The temporary folder is not kept
// here: each call asks privateTempFolder again.
GlobalConfigClass::GlobalConfigClass() : tickCount64(&getTickCount64), appDataFolder(u""), dataFolder(u""),
                                         programFolder(u"") {
    utsname u{};
    if (uname(&u) == 0) osVersion.csdVersion = utf8ToUtf16(std::string(u.sysname) + " " + u.release);
}

GlobalConfigClass::~GlobalConfigClass() = default;

void GlobalConfigClass::initFolders() {
    // The leading :: is needed, because the member programFolder hides the free function of the
    // same name.
    const std::u16string program = ::programFolder();
    programFolder.setStringAndStringLength(program.c_str(), static_cast<int>(program.size()));

    bool switchedOff = false;
    {
        KXRegistryExW settings(/*fallback=*/false);
        // A key that cannot be opened leaves switchedOff false, so the data folder stays on.
        if (settings.openKey(kSettingsKey, /*canCreate=*/true)) {
            StrStoreW value(u"");
            settings.readString(u"AppDataFolder", value, 0);
            switchedOff = value.equalsNoCase(u"none") != 0;
        }
    }
    if (!switchedOff) {
        const std::u16string data = userDataFolder();
        if (!data.empty()) {
            dataFolderAvailable = true;
            appDataFolder.setStringAndStringLength(data.c_str(), static_cast<int>(data.size()));
            dataFolder = appDataFolder;
            dataFolder.append(kDataSubFolder);
        }
    }
    registry = std::make_unique<KXRegistryExW>(/*fallback=*/true);
}

const char16_t* GlobalConfigClass::getPlatformName() noexcept { return u"Linux"; }

bool GlobalConfigClass::getTempFolder(StrStoreW& out) {
    std::u16string ignored;
    return getTempFolder(out, ignored);
}

bool GlobalConfigClass::getTempFolder(StrStoreW& out, std::u16string& problem) {
    const std::u16string folder = privateTempFolder(problem);
    out.setStringAndStringLength(folder.c_str(), static_cast<int>(folder.size()));
    return !folder.empty();
}
