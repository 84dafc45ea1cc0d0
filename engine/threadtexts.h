// threadtexts.h - per-thread buffers for the texts that the exports hand out.
//
// Several threads call the engine at once with no lock around their calls, and a text kept in an engine object or
// in the engine's handle-less state can be replaced or freed by another thread's write at any moment. So no export
// hands out a pointer into shared state: it copies the text, under the owner's lock, into a buffer of the calling
// thread, one buffer per export. A text stays valid on its thread until that thread calls the same export again.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

/// The exports that hand out computed texts, one buffer each.
enum class TextSlot : std::size_t { String, String2, String3, String4, String5, String6, String8, Count };

/// The calling thread's buffer of slot; the export fills it and returns its c_str().
std::u16string& threadText(TextSlot slot);

}  // namespace engine
