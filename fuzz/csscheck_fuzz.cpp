// csscheck_fuzz.cpp - feeds arbitrary text to the CSS check, as a style sheet and as a style attribute's
// declarations, and to the CSS tokenizer alone.
//
// The bytes are read as UTF-16 (pairs, little-endian), so lone surrogates and NULs occur. Beyond not crashing,
// the tokens must cover the text exactly once, in order, and every message must be placed inside the text, with
// at most the bound (and its one last warning) reported.
#include "engine/csscheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkMessages(const std::deque<engine::CheckMessage>& messages, const std::u16string& text) {
    check(messages.size() <= engine::kMaxSyntaxMessages + 1);
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n'))) ++lines;
    }
    for (const engine::CheckMessage& m : messages) {
        check(m.line >= 1 && m.line <= lines);
        check(m.character >= 1 && static_cast<std::size_t>(m.character) <= text.size() + 1);
        check(m.span >= 0 && !m.text.isEmpty() && m.group == ZOLENGINE_GROUP_STYLE);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    engine::CssTokenizer tokens(text);
    std::size_t at = 0;
    for (engine::CssToken t = tokens.next(); t.type != engine::CssTokenType::End; t = tokens.next()) {
        check(t.begin == at && t.end > t.begin && t.end <= text.size());
        at = t.end;
    }
    check(at == text.size());

    const engine::TextPlaces places(text);
    for (const engine::CssInput input : {engine::CssInput::StyleSheet, engine::CssInput::Declarations}) {
        std::deque<engine::CheckMessage> out;
        engine::SyntaxMessages messages(out, places);
        engine::useCssMessageKind(messages);
        engine::checkCss(text, input, messages);
        checkMessages(out, text);
    }
    return 0;
}
