// volatileclass_engine.cpp - the run-time state's engine library: loading, binding, the version check, the
// editor's introduction and the editor configuration handle.
//
// Loading and the configuration handle belong to the main thread. The batch threads only take the configuration
// handle that exists and the entry points bound here.
#include "program/volatileclass.h"

#include "core/char16.h"
#include "core/exception.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windowcontrol.h"
#include "program/accesscontrolw_editor.h"
#include "program/enginebinding.h"
#include "program/enginewindowmessages.h"
#include "program/errorreports.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/spellcallbacks.h"
#include "program/taskdialogs.h"
#include "program/tsplashform.h"

#include "zolvane_version.h"

#include <charconv>
#include <optional>
#include <string>

#include <dlfcn.h>

namespace {

constexpr std::uint32_t kErrorDialog = kMbSetForeground | kMbIconError;

/// An engine version divided by 10000 with four decimals, whatever the process locale.
std::u16string versionWithFourDecimals(std::int32_t version) {
    char digits[48];
    const auto end = std::to_chars(digits, digits + sizeof digits, version / 10000.0, std::chars_format::fixed, 4).ptr;
    return utf8ToUtf16(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

/// '"<primary>" or "<fall-back>"', the two names as the dialogs show them.
std::u16string bothNames(const StrStoreW& primary, const StrStoreW& fallback) {
    return joinText({u"\"", primary.view(), u"\" or \"", fallback.view(), u"\""});
}

}  // namespace

int volatileclass::loadDLL(QWidget* owner, int /*options*/) {
    int result = kLoadException;
    try {
        // While the splash shows, it names the loading steps; otherwise the busy cursor shows.
        std::optional<WindowControl> busy;
        if (SplashForm) {
            showStartupStatus(u"Loading DLL...", 0);
        } else if (QWidget* window = mainWindowWidget()) {
            busy.emplace(WindowControl::kSaveScreenCursor, window);
            busy->setScreenCursor(kCursorHourGlass);
        }
        result = loadAndBindEngine(owner);
    } catch (const std::exception&) {
        result = kLoadException;
    }
    // Every failure ends the run through the queue: a window left running without its engine would fail at
    // every check, so an exception requests the quit too.
    if (result < 0) requestQuit();
    return result;
}

int volatileclass::loadAndBindEngine(QWidget* owner) {
    unloadEngineLibrary();
    engineLibrary = openEngineLibrary(primaryLibraryName.toU16String());
    if (!engineLibrary) engineLibrary = openEngineLibrary(fallbackLibraryName.toU16String());
    const std::u16string names = bothNames(primaryLibraryName, fallbackLibraryName);
    if (!engineLibrary) {
        const std::u16string text = u"Is " + names +
                                    u" on your system?\n\nReinstalling this software using the setup program may "
                                    u"correct the problem.";
        showTaskDialog(owner, text.c_str(), u"Zolvane: Can't Load Required DLL", kErrorDialog,
                       u"Can't load a required DLL.", nullptr);
        return kLoadNoLibrary;
    }

    if (SplashForm) showStartupStatus(u"Initializing DLL pointers...", 0);
    if (initDLLPointers(engineLibrary) != 0) {
        const std::u16string text = u"Cannot initialize DLL pointers. This is usually caused by an older version of " +
                                    names +
                                    u" on your system.\n\nPlease try reinstalling and/or upgrading to the latest "
                                    u"version so that the DLL is updated.";
        showTaskDialog(owner, text.c_str(), u"Zolvane: DLL Pointer Initialization Error", kErrorDialog,
                       u"Can't initialize DLL pointers.", nullptr);
        return kLoadBindingFailed;
    }

    const EngineEntryPoints& engine = engineEntryPoints();
    const std::u16string ownVersion = zolversion::kReleaseText;
    engine.ZOLSetInteger3(ZOLENGINE_EDITOR_IDENTIFICATION, ZOLENGINE_EDITOR_IDENTIFICATION_VALUE);
    engineVersion = engine.ZOLGetInteger3EZ(ZOLENGINE_VERSION);
    engine.ZOLSetString3W(ZOLENGINE_EDITOR_VERSION_TEXT, ownVersion.c_str());

    if (engineVersion < zolversion::kOldestEngineVersion) {
        const std::u16string text = u"The validator DLL version (" + versionWithFourDecimals(engineVersion) +
                                    u") is too old for this version of the integrated editor (" + ownVersion +
                                    u"). Reinstalling this software using the setup program may correct the "
                                    u"problem.";
        showTaskDialog(owner, text.c_str(), u"Zolvane: DLL Version Is Too Old", kErrorDialog,
                       u"Validator DLL is too old.", nullptr);
        return kLoadTooOld;
    }

    engine.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_EDITOR_STARTED, 1);
    engine.ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&spellCallback));
    engine.ZOLSetPointer(ZOLENGINE_DICTIONARY_NAMES_CALLBACK,
                         reinterpret_cast<ZOLGenericFunction>(&dictionaryNamesCallback));
    engine.ZOLSetPointer(ZOLENGINE_WINDOW_MESSAGE_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&engineWindowMessage));
    engineAccepted = true;
    return 0;
}

void volatileclass::unloadEngineLibrary() {
    engineAccepted = false;
    if (!engineLibrary) return;
    // Every handle goes with the library, the editor configuration too.
    if (auto freeHandle = engineEntryPoints().ZOLFreeHandle) freeHandle(0, ZOLENGINE_FREE_ALL);
    configurationHandle = -1;
    dlclose(engineLibrary);
    engineLibrary = nullptr;
}

int volatileclass::loadDLLConfig() {
    if (!engineLibrary) loadDLL(nullptr, 0);
    // A library refused by the binding or the version check stays loaded but must not be called.
    if (!engineLibrary || !engineAccepted) throw Exception(u"volatileclass::loadDLLConfig(): DLL missing or bad");

    const EngineEntryPoints& engine = engineEntryPoints();
    if (configurationHandle >= 0) {
        engine.ZOLFreeHandle(configurationHandle, 0);
        configurationHandle = -1;
    }
    const std::int32_t handle = engine.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    if (handle < 0) return -1;
    configurationHandle = handle;

    engine.ZOLSetStringW(handle, ZOLENGINE_OPTION_CLIENT_NAME, u"ZOLEditor");
    engine.ZOLReadFromRegistry(handle, 0);
    if (engine.ZOLHTMLConfiguration(0, handle, ZOLENGINE_OPERATION_LOAD) < 0) {
        reportEngineError(kEngineErrorConfigFile, -1);
        return handle;
    }
    const char16_t* name = engine.ZOLGetStringW(handle, ZOLENGINE_OPTION_CONFIGURATION_NAME);
    if (prg && prg->updateCheck) prg->updateCheck->configVersion.setString(name ? name : u"");
    findErrorsAndWarningsOnlyConfig();
    return handle;
}

void volatileclass::findErrorsAndWarningsOnlyConfig() {
    errorsAndWarningsOnlyIndex = -1;
    const EngineEntryPoints& engine = engineEntryPoints();
    if (configurationHandle < 0 || !engine.ZOLGetIntegerEZ || !engine.ZOLGetString2W) return;
    const std::int32_t count = engine.ZOLGetIntegerEZ(configurationHandle, ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT);
    for (std::int32_t i = 1; i < count; ++i) {
        const char16_t* name = engine.ZOLGetString2W(configurationHandle, ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES, i);
        if (name && char16CompareNoCase(name, u"errors and warnings only") == 0) errorsAndWarningsOnlyIndex = i;
    }
}
