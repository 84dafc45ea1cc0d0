// mediatypes.h - the classes of media types the link checks and the editor ask about: image, audio, video,
// JavaScript, JSON and binary media.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

/// Whether type (parameters after ";" and surrounding white space ignored, case ignored) belongs to the class of
/// identifier id: 25009 JavaScript, 25013 binary media (images, audio, video, fonts, non-text application types),
/// 25014 image, 25015 audio, 25016 video, 25018 JSON; 1 or 0. No value for any other id.
std::optional<std::int32_t> mediaTypeClass(std::int32_t id, std::u16string_view type);

}  // namespace engine
