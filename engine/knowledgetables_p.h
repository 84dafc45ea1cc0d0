// knowledgetables_p.h - the data of the knowledge tables, for knowledgetables.cpp.
#pragma once

#include "engine/nametable.h"

#include <span>

namespace engine {

std::span<const NameEntry> elementEntries() noexcept;
/// Elements that take no end tag (descriptions empty: elementEntries has them).
std::span<const NameEntry> voidElementEntries() noexcept;
/// Names written before ":" inside at-rules that are not properties (@font-face, @page, @counter-style ...).
std::span<const NameEntry> descriptorEntries() noexcept;
std::span<const NameEntry> functionEntries() noexcept;

}  // namespace engine
