// plainentitydecoding.h - decodeEntities the plain way, for the tests and the fuzz target that compare the
// fast decoder with it: decodeEntityAt at every "&" that starts a reference, one character at a time.
#pragma once

#include "core/entities.h"
#include "core/strstorew.h"

#include <cstddef>
#include <string>
#include <vector>

struct PlainDecoding {
    std::u16string text;
    int decoded = 0;
    int unresolved = 0;
    std::vector<std::u16string> offered;  ///< the names offered to the callback, in order
};

/// Decodes text as StrStoreW::decodeEntities does with flags. With a callback, the name up to the next ";" of
/// each reference that is not decoded is offered to it, and the callback accepts the names of odd length (what
/// the tests' callbacks do); an accepted name does not count as unresolved.
inline PlainDecoding decodePlainly(const std::u16string& text, flags_t flags, bool withCallback) {
    PlainDecoding d;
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
        if (withCallback && semicolon != std::u16string::npos) {
            d.offered.push_back(text.substr(i + 1, semicolon - i - 1));
            if (d.offered.back().size() % 2 == 1) continue;
        }
        ++d.unresolved;
    }
    return d;
}
