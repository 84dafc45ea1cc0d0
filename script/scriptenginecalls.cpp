// scriptenginecalls.cpp - the few checking-engine calls the script engine makes, with safe defaults.
#include "script/scriptenginecalls.h"

std::int32_t ScriptEngineCalls::callGetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask) const {
    return getFlag ? getFlag(handle, id, mask) : 0;
}

// The -1 of a missing entry equals what getValueInt's targetCount answers without a host, so a
// script sees one value for both.
std::int32_t ScriptEngineCalls::callGetIntegerEZ(std::int32_t handle, std::int32_t id) const {
    return getIntegerEZ ? getIntegerEZ(handle, id) : -1;
}

const char16_t* ScriptEngineCalls::callGetStringW(std::int32_t handle, std::int32_t id) const {
    // An engine that answers null is treated like a missing entry, because builtInGetValueString
    // passes the pointer straight to setString.
    const char16_t* text = getStringW ? getStringW(handle, id) : nullptr;
    return text ? text : u"";
}

std::int32_t ScriptEngineCalls::callGetInteger5W(std::int32_t id, const char16_t* text, std::int32_t* out) const {
    return getInteger5W ? getInteger5W(id, text, out) : 0;
}

std::int32_t ScriptEngineCalls::callSetCookie(const char16_t* cookie, const char16_t* url) const {
    return setCookie ? setCookie(cookie, url) : 0;
}

ScriptEngineCalls& scriptEngineCalls() noexcept {
    // Built on the first call, so code running before main can fill it too.
    static ScriptEngineCalls table;
    return table;
}
