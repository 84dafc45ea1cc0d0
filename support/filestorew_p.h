// filestorew_p.h - helpers shared by the text-file store's sources.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/strstorew.h"

/// Appends n units to s, zero units included (StrStoreW::append reads a text that starts with a zero as empty).
void appendUnits(StrStoreW& s, const char16_t* units, std::uint32_t n);
/// Sets s to n units, zero units included.
void assignUnits(StrStoreW& s, const char16_t* units, std::uint32_t n);
/// The pause between tries to open a file, in milliseconds (FileStoreW::setOpenRetryPause).
std::atomic<std::int64_t>& retryPauseMs() noexcept;
