// threadtexts.cpp - per-thread buffers for the texts that the exports hand out.
#include "engine/threadtexts.h"

#include <array>

namespace engine {

std::u16string& threadText(TextSlot slot) {
    thread_local std::array<std::u16string, static_cast<std::size_t>(TextSlot::Count)> buffers;
    return buffers[static_cast<std::size_t>(slot)];
}

}  // namespace engine
