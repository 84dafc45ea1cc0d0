// envguard.h - an environment variable set for one test and restored afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <stdlib.h>

/// Sets (or with null unsets) an environment variable and restores the old value (or its absence) when it
/// ends.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : EnvGuard(name) { value ? setenv(name, value, 1) : unsetenv(name); }
    /// Leaves the variable as it is now and restores that when it ends, whatever the test sets in between.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
    }
    ~EnvGuard() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
