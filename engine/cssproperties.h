// cssproperties.h - the CSS properties the engine knows, with a one-line description each: the table behind
// dynamic help (21006, 24008), kept apart so that the CSS check can use the same list.
#pragma once

#include "engine/nametable.h"

#include <span>

namespace engine {

/// Every property, sorted by name.
std::span<const NameEntry> cssPropertyEntries() noexcept;

/// The properties indexed for lookups ignoring case; built on first use, then read without locks.
const NameTable& cssProperties();

}  // namespace engine
