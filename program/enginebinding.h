// enginebinding.h - the process-wide table of the checking engine's entry points, and how the library is found
// and bound.
//
// One entry per export of the engine library, in the ABI header's order, each null until the binding fills it.
// Code that can run without the library tests an entry for null before calling it.
#pragma once

#include "engine/include/zolengine_abi.h"

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

/// The engine's entry points, typed as the ABI header declares them.
struct EngineEntryPoints {
#define ZOL_ENGINE_ENTRY(name) decltype(&::name) name = nullptr;
    ZOLENGINE_EXPORT_LIST(ZOL_ENGINE_ENTRY)
#undef ZOL_ENGINE_ENTRY
};

/// The one table, filled by initDLLPointers (volatileclass::loadDLL). Tests may set entries of their own.
EngineEntryPoints& engineEntryPoints() noexcept;

/// Appends line to job (8002) through e: with ZOLSetStringW, or with ZOLSetString2W and its length when it holds
/// a zero character, so that the character and what follows it reach the check. Nothing when the entry needed
/// is null.
void appendJobLine(const EngineEntryPoints& e, std::int32_t job, const std::u16string& line);

/// Looks up every export of library (a dlopen handle) by name, in table order, and stores each address in its
/// entry; an export the library lacks leaves its entry null. Every lookup is made even after one failed. 0 when
/// all 60 were found, -1 when at least one is missing (or library is null: every entry is then null).
int initDLLPointers(void* library);

/// The files tried, in order, to load the engine library named name: a name holding "/" is a path and is tried
/// alone; otherwise the file of that name in programFolder first, then the bare name for the system's library
/// search (its cache and configured folders; a name without "/" is never looked for in the current folder).
/// Empty for an empty name.
std::vector<std::string> engineLibraryCandidates(const std::u16string& name, const std::u16string& programFolder);

/// Loads the engine library named name (see engineLibraryCandidates, with the running program's folder) and
/// returns its dlopen handle, or null when no candidate loads.
void* openEngineLibrary(const std::u16string& name);

/// The number that stands for window in the engine's owner-window arguments: the widget's address, so that the
/// engine's own windows (in-process, on the same Qt) can be parented to it; 0 for null.
std::intptr_t engineWindowHandle(QWidget* window) noexcept;
