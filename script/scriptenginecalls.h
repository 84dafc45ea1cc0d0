// scriptenginecalls.h - the few checking-engine calls the script engine makes, through a table the program
// fills.
//
// The script library may not link the program or the engine binding, so the program copies the five entry
// points it has bound into this table. An entry left null answers a safe default, so scripts run (and tests
// pass) without an engine.
#pragma once

#include <cstdint>

struct ScriptEngineCalls {
    using GetFlagFn = std::int32_t (*)(std::int32_t handle, std::int32_t id, std::uint32_t mask);
    using GetIntegerEZFn = std::int32_t (*)(std::int32_t handle, std::int32_t id);
    using GetStringWFn = const char16_t* (*)(std::int32_t handle, std::int32_t id);
    using GetInteger5WFn = std::int32_t (*)(std::int32_t id, const char16_t* text, std::int32_t* out);
    using SetCookieFn = std::int32_t (*)(const char16_t* cookie, const char16_t* url);

    GetFlagFn getFlag = nullptr;
    GetIntegerEZFn getIntegerEZ = nullptr;
    GetStringWFn getStringW = nullptr;
    GetInteger5WFn getInteger5W = nullptr;
    SetCookieFn setCookie = nullptr;

    /// The engine's answers, or the defaults of a missing entry: flag 0, integer -1, the empty text (never
    /// null), 0 with out untouched, and nothing done (0).
    std::int32_t callGetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask) const;
    std::int32_t callGetIntegerEZ(std::int32_t handle, std::int32_t id) const;
    const char16_t* callGetStringW(std::int32_t handle, std::int32_t id) const;
    std::int32_t callGetInteger5W(std::int32_t id, const char16_t* text, std::int32_t* out) const;
    std::int32_t callSetCookie(const char16_t* cookie, const char16_t* url) const;
};

/// The process-wide table, all entries null until the program fills it. Tests may set entries of their own.
ScriptEngineCalls& scriptEngineCalls() noexcept;
