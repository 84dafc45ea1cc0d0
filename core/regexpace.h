// regexpace.h - pacing of pattern searches: a pace asked between start positions, and the scope that sets it for
// the patterns the calling thread runs.
//
// The library's step limit counts afresh at each start position, so a costly pattern tried at every position of a
// long text runs for minutes under it. A pattern compiled with kRegexPaced gets a callout first (after any
// start-of-pattern settings such as "(*UTF)"), and the callout asks the pace in force before every start position
// the library tries; its start optimisations still skip the positions that cannot match.
#pragma once

#include "core/regex.h"

#include <cstdint>

/// A flags bit of Regex: compiled so that the pace in force is asked at every start position. Errors, groups and
/// matches stay those of the pattern as written.
inline constexpr std::int32_t kRegexPaced = 0x8;

/// A paced search stopped because its pace said so (RegexPace::goOn answered false).
class ERegexStopped : public ERegularExpressionError {
public:
    using ERegularExpressionError::ERegularExpressionError;
    const char16_t* className() const noexcept override { return u"ERegexStopped"; }
};

/// Decides, while a search runs, whether it goes on.
class RegexPace {
public:
    virtual ~RegexPace() = default;
    /// Asked before the pattern is tried at another start position (a pattern compiled with kRegexPaced; other
    /// patterns are asked once for each run of the library). False stops the search: Regex::next throws
    /// ERegexStopped. Runs inside the library's callback: it must not throw.
    virtual bool goOn() noexcept = 0;
};

/// Puts pace in force for every Regex::next of the calling thread while the scope exists; scopes nest, the inner
/// one wins until it ends. A null pace puts none in force.
class RegexPaceScope {
public:
    explicit RegexPaceScope(RegexPace* pace) noexcept;
    ~RegexPaceScope();
    RegexPaceScope(const RegexPaceScope&) = delete;
    RegexPaceScope& operator=(const RegexPaceScope&) = delete;

    /// The pace in force on the calling thread; null when none.
    static RegexPace* current() noexcept;

private:
    RegexPace* previous_;
};
