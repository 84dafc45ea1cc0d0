// scriptregex_fuzz.cpp - feeds arbitrary patterns, replacement texts and subjects to the script engine's
// regular expressions and replacement expander.
//
// The input bytes are "<flags byte><pattern>\0<replacement>\0<subject>", each part read as UTF-8 (invalid
// sequences become U+FFFD); a byte 0xFF in a part stands for a lone surrogate, so those reach the library and
// the expander too. A pattern may fail to compile or a match may reach a limit (ERegularExpressionError);
// anything else must not crash, and a replace must keep the text outside the matches.
#include "core/char16.h"
#include "core/regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::u16string part(std::string_view bytes) {
    std::u16string text;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) != 0xFF) continue;
        text += utf8ToUtf16(bytes.substr(from, i - from));
        if (i < bytes.size()) text += static_cast<char16_t>(0xD800 + (i & 0x7FF));
        from = i + 1;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t first = rest.find('\0');
    const std::size_t second = first == std::string_view::npos ? first : rest.find('\0', first + 1);
    const std::u16string pattern = part(rest.substr(0, first));
    const std::u16string replacementText =
        first == std::string_view::npos ? std::u16string() : part(rest.substr(first + 1, second - first - 1));
    const std::u16string subject = second == std::string_view::npos ? std::u16string() : part(rest.substr(second + 1));

    // The expander alone, with made-up groups partly outside the subject.
    const RegexReplacement alone(replacementText, [](std::u16string_view name) { return name.empty() ? -1 : 1; });
    const std::size_t groups[] = {0, subject.size(), 1, 0, SIZE_MAX, SIZE_MAX, subject.size(), subject.size() + 5};
    std::u16string expanded;
    alone.expand(subject, groups, std::size(groups) / 2, expanded);

    try {
        Regex regex(pattern, flags);
        const RegexReplacement replacement(replacementText,
                                           [&](std::u16string_view name) { return regex.groupNumber(name); });
        const bool found = regex.search(subject);
        std::u16string out;
        regex.replaceAll(subject, replacement, out);
        if (!found && out != subject) std::abort();
    } catch (const ERegularExpressionError&) {
    }
    return 0;
}
