// enginebinding.cpp - the process-wide table of the checking engine's entry points, and how the library is found
// and bound.
#include "program/enginebinding.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/folders.h"
#include "script/scriptenginecalls.h"

#include <cstdint>

#include <dlfcn.h>

EngineEntryPoints& engineEntryPoints() noexcept {
    static EngineEntryPoints table;
    return table;
}

void appendJobLine(const EngineEntryPoints& e, std::int32_t job, const std::u16string& line) {
    if (line.find(u'\0') == std::u16string::npos) {
        if (e.ZOLSetStringW) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
        return;
    }
    if (e.ZOLSetString2W && line.size() <= INT32_MAX) {
        e.ZOLSetString2W(job, ZOLENGINE_JOB_APPEND_LINE, static_cast<std::int32_t>(line.size()), line.data());
    }
}

int initDLLPointers(void* library) {
    EngineEntryPoints& table = engineEntryPoints();
    int result = 0;
    // dlsym on a null handle would search the program itself (RTLD_DEFAULT), so without a library nothing is bound.
#define ZOL_ENGINE_BIND(name)                                                                            \
    table.name = library ? reinterpret_cast<decltype(&::name)>(dlsym(library, #name)) : nullptr;         \
    if (!table.name) result = -1;
    ZOLENGINE_EXPORT_LIST(ZOL_ENGINE_BIND)
#undef ZOL_ENGINE_BIND
    // The script engine reaches the same library through its own small table (it cannot link the program).
    ScriptEngineCalls& script = scriptEngineCalls();
    script.getFlag = table.ZOLGetFlag;
    script.getIntegerEZ = table.ZOLGetIntegerEZ;
    script.getStringW = table.ZOLGetStringW;
    script.getInteger5W = table.ZOLGetInteger5W;
    script.setCookie = table.ZOLSetCookie;
    return result;
}

std::vector<std::string> engineLibraryCandidates(const std::u16string& name, const std::u16string& programFolder) {
    const std::string file = utf16ToUtf8(name);
    if (file.empty()) return {};
    if (file.find('/') != std::string::npos) return {file};
    std::vector<std::string> candidates;
    if (!programFolder.empty()) candidates.push_back(utf16ToUtf8(programFolder) + "/" + file);
    candidates.push_back(file);
    return candidates;
}

void* openEngineLibrary(const std::u16string& name) {
    for (const std::string& candidate : engineLibraryCandidates(name, programFolder())) {
        if (void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
    return nullptr;
}

std::intptr_t engineWindowHandle(QWidget* window) noexcept { return reinterpret_cast<std::intptr_t>(window); }
