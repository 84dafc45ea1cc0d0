// costlimits.h - the settings that bound costly work: how long the pattern of one find or replace may run, and the
// size above which a file opens only after a question.
#pragma once

#include <cstdint>

struct CostLimits {
    /// Seconds; a costlier pattern is stopped as too costly for the document.
    static constexpr std::int32_t kDefaultSearchTimeLimit = 5;
    static constexpr std::int32_t kMaxSearchTimeLimit = 3600;
    /// Megabytes. Above kMaxOpenFileSizeLimit a file cannot be held at all: the editor's positions are 32-bit.
    static constexpr std::int32_t kDefaultOpenFileSizeLimit = 256;
    static constexpr std::int32_t kMaxOpenFileSizeLimit = 2047;

    std::int32_t SearchTimeLimit = kDefaultSearchTimeLimit;      ///< "SearchTimeLimit"
    std::int32_t OpenFileSizeLimit = kDefaultOpenFileSizeLimit;  ///< "OpenFileSizeLimit"
};

/// The program's limits, read and written with the editor's settings (the reader starts from the defaults).
CostLimits& costLimits() noexcept;
