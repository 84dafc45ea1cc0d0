// kxurl_fuzz.cpp - libFuzzer target: the URL parser must not crash, and a parsed URL written out and parsed
// again must write out to the same text.
#include "support/kxurl.h"

#include "core/char16.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Parses the text (against base when given); when that succeeds its serialisation must parse without a base
// and serialise to the same text. Aborts with both texts on stderr otherwise.
void checkIdempotent(const std::u16string& text, const KXURL* base) {
    KXURL first;
    if (!first.parse(text.c_str(), base)) return;
    StrStoreW once;
    first.serialize(once, 0);

    KXURL second;
    const bool reparsed = second.parse(once.c_str(), nullptr);
    StrStoreW twice;
    if (reparsed) second.serialize(twice, 0);
    if (reparsed && twice.view() == once.view()) return;

    std::fprintf(stderr, "kxurl_fuzz: serialisation is not stable\n input: %s\n once:  %s\n twice: %s\n",
                 utf16ToUtf8(text).c_str(), utf16ToUtf8(once.view()).c_str(),
                 reparsed ? utf16ToUtf8(twice.view()).c_str() : "(parse failed)");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    checkIdempotent(text, nullptr);

    static KXURL* const base = [] {
        auto* url = new KXURL;  // lives for the whole run
        url->parse(u"http://user@h.example:8080/a/b/c?q=1#f", nullptr);
        return url;
    }();
    checkIdempotent(text, base);
    return 0;
}
