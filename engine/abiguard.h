// abiguard.h - the barrier in every export that keeps C++ exceptions from crossing the C interface.
#pragma once

#include <exception>

namespace engine {

/// The export an exception was stopped in. The compiler fills it at the call site, like std::source_location,
/// which the fuzzing build's compiler cannot provide with the standard library it builds against.
struct AbiCallSite {
    const char* function = "";

    static constexpr AbiCallSite current(const char* function = __builtin_FUNCTION()) noexcept {
        return AbiCallSite{function};
    }
};

/// Writes one line about an exception stopped at the interface to standard error. Never throws.
void reportAbiFailure(const AbiCallSite& where, const char* what) noexcept;

/// Runs f and answers its result; when f throws, reports it and answers fallback instead.
template <class T, class F>
T abiGuard(T fallback, F&& f, const AbiCallSite& where = AbiCallSite::current()) noexcept {
    try {
        return f();
    } catch (const std::exception& e) {
        reportAbiFailure(where, e.what());
    } catch (...) {
        reportAbiFailure(where, "unknown exception");
    }
    return fallback;
}

}  // namespace engine
