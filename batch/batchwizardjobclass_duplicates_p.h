// batchwizardjobclass_duplicates_p.h - grouping page texts that are equal ignoring case, for the duplicate page
// titles and meta descriptions reports.
#pragma once

#include "core/strstorew.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

/// Texts in the order the duplicates reports list them, with their runs of equal texts.
struct PageTextGroups {
    /// Indexes of the texts: those with a text sorted ignoring case (equal ones in their input order), then
    /// those without one in input order.
    std::vector<std::uint32_t> order;
    /// How many entries of order have a text.
    std::uint32_t withText = 0;
    /// Runs of two or more texts equal ignoring case: the position in order of the first, and the run's size.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;
};

/// Groups texts (null: no text) that are equal once every unit went through the project's case table
/// (char16ToLower). The folded texts are made once into one block and sorted there, so the work is one sort of
/// small keys whatever the texts' count. Raises EOutOfMemoryError when the block cannot be made.
void groupPageTextsNoCase(std::span<const StrStoreW* const> texts, PageTextGroups& out);
