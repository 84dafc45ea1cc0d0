// jscheck_fuzz.cpp - feeds arbitrary text to the JavaScript check, and as a page to the checks of the style
// sheets, style attributes and scripts inside it.
//
// The bytes are read as UTF-16 (pairs, little-endian), so lone surrogates and NULs occur. Beyond not crashing,
// every message must be placed inside the text, with at most the bound (and its one last warning) reported by
// each check.
#include "engine/embeddedchecks.h"
#include "engine/jscheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkPlaces(const std::deque<engine::CheckMessage>& messages, const std::u16string& text) {
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n'))) ++lines;
    }
    for (const engine::CheckMessage& m : messages) {
        check(m.line >= 1 && m.line <= lines);
        check(m.character >= 1 && static_cast<std::size_t>(m.character) <= text.size() + 1);
        check(m.span >= 0 && !m.text.isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    {
        const engine::TextPlaces places(text);
        std::deque<engine::CheckMessage> out;
        engine::SyntaxMessages messages(out, places);
        engine::useJavaScriptMessageKind(messages);
        engine::checkJavaScript(text, messages);
        check(out.size() <= engine::kMaxSyntaxMessages + 1);
        checkPlaces(out, text);
    }
    std::deque<engine::CheckMessage> page;
    engine::checkEmbeddedCode(text, {/*css=*/true, /*javaScript=*/true}, page);
    check(page.size() <= 2 * (engine::kMaxSyntaxMessages + 1));
    checkPlaces(page, text);
    return 0;
}
