// processguards.h - guards for the process-wide state a test changes (environment variables, the C locale,
// resource limits, signal dispositions, hook variables). Each puts the old state back when it ends, also when a
// failed assertion leaves the test early, so the change never reaches the tests after it in the same process.
#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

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

/// Gives a variable (a hook, an entry of a function table) a new value and restores the old one when it ends.
template <typename T>
class ValueGuard {
public:
    ValueGuard(T& variable, std::type_identity_t<T> value) : variable_(variable), old_(std::exchange(variable, std::move(value))) {}
    ~ValueGuard() { variable_ = std::move(old_); }
    ValueGuard(const ValueGuard&) = delete;
    ValueGuard& operator=(const ValueGuard&) = delete;

private:
    T& variable_;
    T old_;
};

/// Switches every category of the C locale (LC_ALL) to a named locale and restores the old locale when it ends.
/// ok() is false when the locale is not available; the locale is then unchanged.
class LocaleGuard {
public:
    explicit LocaleGuard(const char* name) {
        const char* old = std::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, old_.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

/// Sets the soft limit of a resource (RLIMIT_FSIZE: the largest file the process may write) and restores the
/// old limits when it ends. ok() is false when the limit could not be set; nothing changed then.
class ResourceLimitGuard {
public:
    ResourceLimitGuard(int resource, rlim_t softLimit) : resource_(resource) {
        if (getrlimit(resource, &old_) != 0) return;
        rlimit changed = old_;
        changed.rlim_cur = softLimit;
        ok_ = setrlimit(resource, &changed) == 0;
    }
    ~ResourceLimitGuard() {
        if (ok_) setrlimit(resource_, &old_);
    }
    ResourceLimitGuard(const ResourceLimitGuard&) = delete;
    ResourceLimitGuard& operator=(const ResourceLimitGuard&) = delete;

    bool ok() const { return ok_; }

private:
    int resource_;
    rlimit old_{};
    bool ok_ = false;
};

/// Sets how a signal is handled (SIG_IGN, SIG_DFL or a handler) and restores the old disposition when it ends.
class SignalGuard {
public:
    SignalGuard(int signalNumber, void (*handler)(int)) : signal_(signalNumber) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ok_ = sigaction(signalNumber, &action, &old_) == 0;
    }
    ~SignalGuard() {
        if (ok_) sigaction(signal_, &old_, nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    bool ok() const { return ok_; }

private:
    int signal_;
    struct sigaction old_ {};
    bool ok_ = false;
};

/// Lowers the file-size limit (RLIMIT_FSIZE) and ignores SIGXFSZ, so a write beyond the limit fails with EFBIG as
/// it does in the program; both are restored when the guard ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : noSignal_(SIGXFSZ, SIG_IGN), limit_(RLIMIT_FSIZE, bytes) {}
    /// False when the limit could not be lowered or the signal not ignored.
    bool active() const { return noSignal_.ok() && limit_.ok(); }

private:
    SignalGuard noSignal_;
    ResourceLimitGuard limit_;
};
