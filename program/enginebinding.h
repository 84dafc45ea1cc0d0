// enginebinding.h - the process-wide table of the checking engine's entry points.
//
// One entry per export of the engine library, in the ABI header's order, each null until the binding fills it.
// Code that can run without the library tests an entry for null before calling it.
#pragma once

#include "engine/include/zolengine_abi.h"

/// The engine's entry points, typed as the ABI header declares them.
struct EngineEntryPoints {
#define ZOL_ENGINE_ENTRY(name) decltype(&::name) name = nullptr;
    ZOLENGINE_EXPORT_LIST(ZOL_ENGINE_ENTRY)
#undef ZOL_ENGINE_ENTRY
};

/// The one table. Least form: initDLLPointers and volatileclass::loadDLL, which load the library and fill it,
/// come with the engine binding; until then every entry stays null (tests may set entries of their own).
EngineEntryPoints& engineEntryPoints() noexcept;
