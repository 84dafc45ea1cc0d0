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

// A fixed start or end names a type only with something beside it: "image/" alone is no image type.
bool typeStartsWith(std::u16string_view type, std::u16string_view prefix) {
    return type.size() > prefix.size() && startsWithNoCase(type, prefix);
}

bool typeEndsWith(std::u16string_view type, std::u16string_view suffix) {
    return type.size() > suffix.size() && asciiEqualNoCase(type.substr(type.size() - suffix.size()), suffix);
}

bool isJson(std::u16string_view e) {
    return asciiEqualNoCase(e, u"application/json") || asciiEqualNoCase(e, u"text/json") ||
           typeEndsWith(e, u"+json");
}

/// Media the editor cannot show as text: images, audio, video, fonts, and application types that are not a
/// text format (XML, JSON, scripts and the like stay text).
bool isBinary(std::u16string_view e) {
    for (const std::u16string_view top : {u"image/", u"audio/", u"video/", u"font/", u"model/"}) {
        if (typeStartsWith(e, top)) return !typeEndsWith(e, u"+xml");  // image/svg+xml is text
    }
    if (!typeStartsWith(e, u"application/")) return false;
    if (isJson(e) || typeEndsWith(e, u"+xml") || typeEndsWith(e, u"/xml")) return false;
    for (const std::u16string_view candidate : kJavaScriptTypes)
        if (asciiEqualNoCase(e, candidate)) return false;
    static constexpr std::u16string_view kTextApplications[] = {
        u"application/xhtml+xml", u"application/x-httpd-php", u"application/x-php", u"application/sql",
        u"application/x-sh", u"application/rtf", u"application/x-www-form-urlencoded", u"application/ld+json",
        u"application/manifest+json", u"application/x-javascript"};
    for (const std::u16string_view candidate : kTextApplications)
        if (asciiEqualNoCase(e, candidate)) return false;
    return true;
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
    case ZOLENGINE_IS_IMAGE_TYPE: return typeStartsWith(e, u"image/") ? 1 : 0;
    case ZOLENGINE_IS_AUDIO_TYPE: return ogg || typeStartsWith(e, u"audio/") ? 1 : 0;
    case ZOLENGINE_IS_VIDEO_TYPE: return ogg || typeStartsWith(e, u"video/") ? 1 : 0;
    case ZOLENGINE_IS_BINARY_TYPE: return isBinary(e) ? 1 : 0;
    case ZOLENGINE_IS_JSON_TYPE: return isJson(e) ? 1 : 0;
    default: return std::nullopt;
    }
}

}  // namespace engine
