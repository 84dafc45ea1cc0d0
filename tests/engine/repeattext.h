// repeattext.h - texts of one part written many times over, the large pages the engine's scans are tested on.
#pragma once

#include <string>
#include <string_view>

/// part, times times over; empty for times below 1.
inline std::string repeat(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}
