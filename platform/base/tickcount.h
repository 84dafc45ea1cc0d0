// tickcount.h - the 64-bit millisecond tick count with which the system times waits and operations.
#pragma once

#include <cstdint>

/// Milliseconds since boot, suspend time included; never wraps in practice and never goes back.
std::uint64_t getTickCount64() noexcept;
