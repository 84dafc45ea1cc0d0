// abiguard.h - the barrier in every export that keeps C++ exceptions from crossing the C interface.
#pragma once

#include <exception>
#include <source_location>

namespace engine {

/// Writes one line about an exception stopped at the interface to standard error. Never throws.
void reportAbiFailure(const std::source_location& where, const char* what) noexcept;

/// Runs f and answers its result; when f throws, reports it and answers fallback instead.
template <class T, class F>
T abiGuard(T fallback, F&& f, const std::source_location& where = std::source_location::current()) noexcept {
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
