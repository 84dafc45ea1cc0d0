// cirun.h - tests that need something from the machine (a locale, a tool) skip without it on a developer's
// machine, but fail in a CI run (CI=true), whose set-up must provide everything the tests need.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

/// True in a CI run: the environment variable CI is "true".
inline bool isCiRun() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

/// Leaves the current test: skipped with the message, or failed with it in a CI run.
#define ZOL_SKIP_OR_FAIL_IN_CI(message)                     \
    do {                                                    \
        if (isCiRun()) FAIL() << (message) << " (CI=true)"; \
        GTEST_SKIP() << (message);                          \
    } while (false)
