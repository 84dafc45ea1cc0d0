// mediatypes.cpp - the classes of media types the link checks ask about.
#include "engine/mediatypes.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"

#include <array>

namespace engine {
namespace {

// The media types a browser runs as JavaScript.
constexpr std::array<std::u16string_view, 16> kJavaScriptTypes = {
    u"application/ecmascript", u"application/javascript", u"application/x-ecmascript", u"application/x-javascript",
    u"text/ecmascript",        u"text/javascript",        u"text/javascript1.0",       u"text/javascript1.1",
    u"text/javascript1.2",     u"text/javascript1.3",     u"text/javascript1.4",       u"text/javascript1.5",
    u"text/jscript",           u"text/livescript",        u"text/x-ecmascript",        u"text/x-javascript",
};

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

std::u16string_view essence(std::u16string_view type) {
    type = type.substr(0, type.find(u';'));
    while (!type.empty() && isSpace(type.front())) type.remove_prefix(1);
    while (!type.empty() && isSpace(type.back())) type.remove_suffix(1);
    return type;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() > prefix.size() && asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<std::int32_t> mediaTypeClass(std::int32_t id, std::u16string_view type) {
    const std::u16string_view e = essence(type);
    const bool ogg = asciiEqualNoCase(e, u"application/ogg");
    switch (id) {
    case ZOLENGINE_IS_JAVASCRIPT_TYPE:
        for (const std::u16string_view candidate : kJavaScriptTypes)
            if (asciiEqualNoCase(e, candidate)) return 1;
        return 0;
    case ZOLENGINE_IS_IMAGE_TYPE: return startsWithNoCase(e, u"image/") ? 1 : 0;
    case ZOLENGINE_IS_AUDIO_TYPE: return ogg || startsWithNoCase(e, u"audio/") ? 1 : 0;
    case ZOLENGINE_IS_VIDEO_TYPE: return ogg || startsWithNoCase(e, u"video/") ? 1 : 0;
    default: return std::nullopt;
    }
}

}  // namespace engine
