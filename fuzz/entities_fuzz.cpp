// entities_fuzz.cpp - libFuzzer target: decoding the character references of a text must give what the
// plain steps give (decodeEntityAt at every "&" that starts a reference), in place and built aside alike.
#include "core/entities.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "tests/testsupport/plainentitydecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The callback of the fast way: notes the name and accepts those of odd length, as decodePlainly's does.
int offer(const char16_t* name, int length, void* decoding) {
    static_cast<PlainDecoding*>(decoding)->offered.emplace_back(name, static_cast<std::size_t>(length));
    return length % 2;
}

PlainDecoding decodeFast(const std::u16string& text, flags_t flags) {
    PlainDecoding d;
    StrStoreW s{std::u16string_view(text)};
    d.unresolved = s.decodeEntities(offer, &d, flags | StrStoreW::kEntitiesCountUnresolved);
    d.text = s.toU16String();
    StrStoreW again{std::u16string_view(text)};
    d.decoded = again.decodeEntities(flags | StrStoreW::kEntitiesCountDecoded);
    if (again.view() != s.view()) d.decoded = -1;
    return d;
}

void check(const std::u16string& text, flags_t flags) {
    const PlainDecoding plain = decodePlainly(text, flags, true);
    const PlainDecoding fast = decodeFast(text, flags);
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
