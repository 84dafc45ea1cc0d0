// wcagpriority.h - the priority of each WCAG 1.0 checkpoint, which types the accessibility messages.
//
// The accessibility checks name their checkpoint at the start of the text ("[1.1.1.1]: ..." is checkpoint 1.1).
// A page fails the guidelines outright at priority 1, so those messages are errors; priority 2 gives warnings and
// priority 3 (checkpoints that only improve access) messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

/// The highest priority the checks know; the HTML check asks libtidy for every priority up to it.
inline constexpr std::int32_t kLowestWcagPriority = 3;

/// The priority (1-3) of checkpoint "<guideline>.<checkpoint>" ("1.1", "13.10"); 0 for a text that names no
/// WCAG 1.0 checkpoint.
std::int32_t wcagPriority(std::u16string_view checkpoint) noexcept;

/// The message type (ZOLENGINE_MESSAGE_*) of an accessibility message of the priority; a warning for priority 0.
std::int32_t accessibilityMessageType(std::int32_t priority) noexcept;

}  // namespace engine
