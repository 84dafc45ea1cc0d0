// messageids.h - the engine's own message IDs for the checker's messages.
//
// Users keep settings per message ID (type overrides, disabling) from one run to the next, and the checker's own
// numeric codes may change between its releases. So IDs come from a fixed table keyed by the checker's message key
// names; a key missing from the table gets an ID hashed from its name into a range of its own.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

/// IDs of keys outside the table lie in [kHashedMessageIdFirst, kHashedMessageIdFirst + kHashedMessageIdCount).
inline constexpr std::int32_t kHashedMessageIdFirst = 900000;
inline constexpr std::int32_t kHashedMessageIdCount = 100000;

/// The ID of a message key; always positive, the same for the same key in every run.
std::int32_t messageIdForKey(std::string_view key) noexcept;

}  // namespace engine
