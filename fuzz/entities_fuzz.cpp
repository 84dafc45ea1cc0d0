// entities_fuzz.cpp - libFuzzer target: decoding the character references of a text must give what the
// plain steps give (decodeEntityAt at every "&" that starts a reference), in place and built aside alike.
#include "core/entities.h"

#include "core/char16.h"
#include "core/strstorew.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Decoding {
    std::u16string text;
    int decoded = 0;
    int unresolved = 0;
    std::vector<std::u16string> offered;
};

// The callback of both ways: notes the name and accepts those of odd length.
int offer(const char16_t* name, int length, void* decoding) {
    static_cast<Decoding*>(decoding)->offered.emplace_back(name, static_cast<std::size_t>(length));
    return length % 2;
}

Decoding decodePlainly(const std::u16string& text, flags_t flags) {
    Decoding d;
    const flags_t atFlags = (flags & StrStoreW::kEntitiesXmlOnly) ? kEntityXmlNamesOnly : 0;
    std::size_t semicolon = 0;  // the first ";" after the last "&" looked at (searched again when passed)
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&' || !startsEntityReference(text[i + 1])) {
            d.text += text[i];
            continue;
        }
        int length = 0;
        if (char16_t c = decodeEntityAt(text.c_str() + i + 1, &length, atFlags)) {
            d.text += c == 0xA0 && (flags & StrStoreW::kEntitiesNbspAsSpace) ? u' ' : c;
            ++d.decoded;
            i += static_cast<std::size_t>(length);
            continue;
        }
        d.text += u'&';
        if (semicolon != std::u16string::npos && semicolon <= i) semicolon = text.find(u';', i + 1);
        if (semicolon != std::u16string::npos && offer(text.c_str() + i + 1, static_cast<int>(semicolon - i - 1), &d)) {
            continue;
        }
        ++d.unresolved;
    }
    return d;
}

Decoding decodeFast(const std::u16string& text, flags_t flags) {
    Decoding d;
    StrStoreW s{std::u16string_view(text)};
    d.unresolved = s.decodeEntities(offer, &d, flags | StrStoreW::kEntitiesCountUnresolved);
    d.text = s.toU16String();
    StrStoreW again{std::u16string_view(text)};
    d.decoded = again.decodeEntities(flags | StrStoreW::kEntitiesCountDecoded);
    if (again.view() != s.view()) d.decoded = -1;
    return d;
}

void check(const std::u16string& text, flags_t flags) {
    const Decoding plain = decodePlainly(text, flags);
    const Decoding fast = decodeFast(text, flags);
    if (fast.text == plain.text && fast.decoded == plain.decoded && fast.unresolved == plain.unresolved &&
        fast.offered == plain.offered) {
        return;
    }
    std::fprintf(stderr, "entities_fuzz: decodings differ (flags %u, %zu characters)\n", flags, text.size());
    std::fprintf(stderr, " input: %s\n plain: %s\n fast:  %s\n", utf16ToUtf8(text).c_str(),
                 utf16ToUtf8(plain.text).c_str(), utf16ToUtf8(fast.text).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const flags_t flags : {flags_t{0}, StrStoreW::kEntitiesNbspAsSpace, StrStoreW::kEntitiesXmlOnly}) {
        check(text, flags);
    }
    // A short text again, repeated until it is decoded in place.
    if (!text.empty() && text.size() < 65536) {
        std::u16string repeated;
        while (repeated.size() < 65536) repeated += text;
        check(repeated, 0);
    }
    return 0;
}
