// assignedranges_p.h - the generated table of assigned code-point ranges.
#pragma once

#include <cstddef>
#include <cstdint>

struct AssignedRange {
    std::uint32_t first;
    std::uint32_t last;
};

/// Sorted, disjoint ranges, ended by a {0, 0} entry that kAssignedRangeCount does not count.
extern const AssignedRange kAssignedRanges[];
extern const std::size_t kAssignedRangeCount;
