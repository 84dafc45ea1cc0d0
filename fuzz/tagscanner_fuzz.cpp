// tagscanner_fuzz.cpp - runs the matching-tag scanner both ways from every offset of arbitrary text, and the
// searches of Find Matching Tag and the automatic end tag, with a tiny read window and a large one.
//
// Input: each byte is one UTF-16 unit: ASCII as it is, the other bytes mapped onto a letter, white space, a lone or
// paired surrogate and markup characters, so that tags, quotes and comments come often. Beyond not crashing and
// not reading outside the text: every walk ends, every offset it reports lies inside the text, the name read is
// the text at its offset, and both window sizes give the same results.
#include "editor/kxfindtagclass.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kMaxUnits = 4096;
constexpr char16_t kExtra[] = {u'<', u'>', u'/', u'!', u'-', u'"', u'\'', u' ', u'\n', u'\r', u'\u00e9', u'\u3000',
                               u'\xD83D', u'\xDE00', u'=', u'p'};

void check(bool condition) {
    if (!condition) std::abort();
}

/// The walks from start as one string of what they found, checking each result on the way.
std::u16string walks(const std::u16string& text, std::int32_t start, std::int32_t window) {
    const StringTagScanText source(text);
    const auto length = static_cast<std::int32_t>(text.size());
    std::u16string log;
    const auto note = [&](const KXFindTagClass& scan) {
        check(scan.tagOffset() >= 0 && scan.tagOffset() < length);
        check(text[static_cast<std::size_t>(scan.tagOffset())] == u'<');
        check(scan.nameOffset() > scan.tagOffset() && scan.nameEndOffset() <= length);
        check(text.compare(static_cast<std::size_t>(scan.nameOffset()), scan.tagName().size(), scan.tagName()) == 0);
        check(scan.nameEndOffset() - scan.nameOffset() == static_cast<std::int32_t>(scan.tagName().size()));
        log += scan.tagName();
        log += static_cast<char16_t>(u'0' + scan.flags());
        log += static_cast<char16_t>(scan.tagOffset());
    };
    for (std::uint32_t stop : {0u, KXFindTagClass::kStopAtTagEnd}) {
        KXFindTagClass scan(source, start, window);
        if (scan.findTagAtCursor(stop)) note(scan);
        else check(scan.cursor() == start);
    }
    {
        KXFindTagClass scan(source, start, window);
        std::int32_t last = std::min(start, length) + 1;
        while (scan.findPreviousTag()) {
            note(scan);
            check(scan.tagOffset() < last);   // always backwards: the walk ends
            last = scan.tagOffset();
        }
    }
    {
        KXFindTagClass scan(source, start, window);
        std::int32_t last = -1;
        while (scan.findNextTag()) {
            note(scan);
            check(scan.tagOffset() > last);
            last = scan.tagOffset();
        }
    }
    {
        KXFindTagClass scan(source, start, window);
        if (scan.findTagEnd()) {
            check(scan.closeOffset() >= 0 && scan.closeOffset() < length);
            log += static_cast<char16_t>(scan.closeOffset());
        }
    }
    const MatchingTagSearch match = findMatchingTag(source, start);
    check(!match.found || (match.offset >= 0 && match.offset <= length));
    log += match.message;
    const EndTagSearch end = findEndTagToInsert(source, start, false, nullptr);
    log += static_cast<char16_t>(end.status);
    log += end.name;
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    const std::size_t units = std::min(size, kMaxUnits);
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i)
        text.push_back(data[i] < 0x80 ? static_cast<char16_t>(data[i]) : kExtra[data[i] % std::size(kExtra)]);
    const auto length = static_cast<std::int32_t>(text.size());
    // Every offset, and one before and one after the text; long inputs take a stride, so each input stays quick.
    const std::int32_t step = std::max<std::int32_t>(1, length / 256);
    for (std::int32_t start = -1; start <= length + 1; start += step)
        check(walks(text, start, 4) == walks(text, start, KXFindTagClass::kDefaultWindow));
    (void)endTagToAutoType(text);
    return 0;
}
