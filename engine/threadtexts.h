// threadtexts.h - per-thread buffers for the texts that handle-less exports compute.
//
// Several threads call the engine at once and each caller copies a returned text at once, so every thread gets
// one buffer per export: a text stays valid on its thread until that thread calls the same export again.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

/// The exports that hand out computed texts, one buffer each.
enum class TextSlot : std::size_t { String3, String5, String6, String8, Count };

/// The calling thread's buffer of slot; the export fills it and returns its c_str().
std::u16string& threadText(TextSlot slot);

}  // namespace engine
