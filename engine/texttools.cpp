// texttools.cpp - the quick processing tools, on the engine's own tag scanner.
#include "engine/texttools.h"

#include "engine/include/zolengine_ids.h"
#include "engine/tagscanner.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// ASCII letters shift by the fixed distance of 32 between 'a' (97) and 'A' (65). Everything else
// comes back unchanged, so one unit in gives one unit out and the result can be written in place.
char16_t caseOf(char16_t c, bool upper) {
    if (upper && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (!upper && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    return c;
}

/// Copies text to out, spans as they are, and lets the derived tool change what it needs to. Writes through a
/// pointer into out, grown when needed and cut to length by finish(): the quick tools make many short copies
/// (the pieces of a page between its tags), and each must cost little more than the copying itself.
struct Copier {
    std::u16string_view source;
    std::u16string& out;
    // Only the first used units of out are output; until finish() runs, out is usually longer than
    // that.
    std::size_t used = 0;
    bool changed = false;

    // Starting at the length of the source means that a tool which only drops text does not have
    // to grow out.
    Copier(std::u16string_view s, std::u16string& o) : source(s), out(o) { out.resize(source.size()); }
    // Doubling keeps repeated growth cheap, and the other operand covers a span too long for it:
    // with size 10, used 8 and 30 units wanted, out grows to 38, not 20.
    void room(std::size_t units) {
        if (out.size() - used < units) out.resize(std::max(out.size() * 2, used + units));
    }
    void copy(std::size_t begin, std::size_t end) {
        const std::size_t n = end - begin;
        room(n);
        // room() may have moved the buffer, so out.data() is read only after it.
        std::memcpy(out.data() + used, source.data() + begin, n * sizeof(char16_t));
        used += n;
    }
    void put(char16_t c) {
        room(1);
        out[used++] = c;
    }
    // Must run after the scan: without it the unused tail from resize() would stay in the result
    // as zero units.
    void finish() { out.resize(used); }
};

/// Changes names in a copy of the whole text: the length stays, so the text is copied once, in one piece.
struct CaseChanger {
    std::u16string& out;
    bool upper;
    bool changed = false;
    // Because out starts as a full copy of the source, the scanner's offsets into the source fit
    // out as well, and text() and markup() have nothing to do.
    CaseChanger(std::u16string_view source, std::u16string& o, bool u) : out(o), upper(u) { out.assign(source); }
    void text(std::size_t, std::size_t) {}
    void markup(std::size_t, std::size_t) {}
    void changeCase(std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const char16_t c = caseOf(out[i], upper);
            // A name already in the wanted case is not counted as a change, so such a text reports
            // false.
            if (c != out[i]) {
                out[i] = c;
                changed = true;
            }
        }
    }
    void tag(const ScannedTag& tag) {
        changeCase(tag.nameBegin, tag.nameEnd);
        for (const ScannedAttribute& a : tag.attributes) changeCase(a.nameBegin, a.nameEnd);
    }
};

// Only text spans are copied; a tag or other markup is removed by not being copied, which is why
// meeting one is enough to set changed.
struct TextExtractor : Copier {
    bool dropText = false;  // the text after a script or style start tag: its content
    TextExtractor(std::u16string_view t, std::u16string& o) : Copier(t, o) {}
    void text(std::size_t begin, std::size_t end) {
        // The flag swallows one text call and then clears itself.
        if (dropText) {
            dropText = false;
        } else {
            copy(begin, end);
        }
    }
    void markup(std::size_t, std::size_t) {
        changed = true;
        dropText = false;
    }
    void tag(const ScannedTag& tag) {
        changed = true;
        // Each tag sets the flag anew, so the end tag in "<script></script>" clears it and the
        // text after an empty element is kept.
        dropText = !tag.endTag && (tagscan::sameName(source, tag.nameBegin, tag.nameEnd, u"script") ||
                                   tagscan::sameName(source, tag.nameBegin, tag.nameEnd, u"style"));
    }
};

struct Quoter : Copier {
    std::int32_t count = 0;
    Quoter(std::u16string_view t, std::u16string& o) : Copier(t, o) {}
    void text(std::size_t begin, std::size_t end) { copy(begin, end); }
    void markup(std::size_t begin, std::size_t end) { copy(begin, end); }
    void tag(const ScannedTag& tag) {
        // at is the first unit of the tag not yet written, which relies on the attributes coming
        // in text order. "<a href=x id=y>" goes out as "<a href=", "x" in quotes, " id=", "y" in
        // quotes and ">", with count 2. A tag with nothing to quote is copied whole by the last
        // copy().
        std::size_t at = tag.begin;
        for (const ScannedAttribute& a : tag.attributes) {
            // Attributes without a value and values already in quotes go out with the surrounding
            // text.
            if (!a.hasValue || a.quote != 0) continue;
            const std::u16string_view value = source.substr(a.valueBegin, a.valueEnd - a.valueBegin);
            const char16_t quote = value.find(u'"') == std::u16string_view::npos ? u'"' : u'\'';
            if (quote == u'\'' && value.find(u'\'') != std::u16string_view::npos) continue;  // no quote fits
            copy(at, a.valueBegin);
            put(quote);
            copy(a.valueBegin, a.valueEnd);
            put(quote);
            at = a.valueEnd;
            ++count;
            changed = true;
        }
        copy(at, tag.end);
    }
};

// Only text is folded, so lowerPrefix must be in lower case already. at must not lie beyond the
// end of text, or the subtraction would wrap.
bool startsWithIgnoringCase(std::u16string_view text, std::size_t at, std::u16string_view lowerPrefix) {
    if (text.size() - at < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (tagscan::lower(text[at + i]) != lowerPrefix[i]) return false;
    }
    return true;
}

/// Where the next "<!--/zol:<name>-->" starts at or after from, ignoring case; npos when none does.
std::size_t findClosingMarker(std::u16string_view text, std::size_t from, std::u16string_view closing) {
    // find() compares exactly, so it looks for the part without letters, and the whole marker is
    // then compared ignoring case. The step of 4 passes the "<!--" just tested.
    for (std::size_t at = text.find(u"<!--", from); at != std::u16string_view::npos; at = text.find(u"<!--", at + 4)) {
        if (startsWithIgnoringCase(text, at, closing)) return at;
    }
    return std::u16string_view::npos;
}

}  // namespace

bool changeTagCase(std::u16string_view text, bool upper, std::u16string& out) {
    // The constructor fills out to its final length, so this tool needs no finish().
    CaseChanger tool(text, out, upper);
    scanMarkup(text, tool);
    return tool.changed;
}

bool extractText(std::u16string_view text, std::u16string& out) {
    TextExtractor tool(text, out);
    scanMarkup(text, tool);
    tool.finish();
    return tool.changed;
}

bool quoteAttributeValues(std::u16string_view text, std::u16string& out, std::int32_t& count) {
    Quoter tool(text, out);
    scanMarkup(text, tool);
    tool.finish();
    count = tool.count;
    return tool.changed;
}

bool fillTemplateMarkers(std::u16string_view text, const SystemTime& now, const char16_t* timePicture,
                         const char16_t* datePicture, const DateNames& names, std::u16string& out, bool& ok) {
    static constexpr std::u16string_view kDateOpen = u"<!--zol:date-->";
    static constexpr std::u16string_view kDateClose = u"<!--/zol:date-->";
    static constexpr std::u16string_view kTimeOpen = u"<!--zol:time-->";
    static constexpr std::u16string_view kTimeClose = u"<!--/zol:time-->";
    ok = true;
    out.clear();
    out.reserve(text.size());
    bool changed = false;
    // Each value is formatted at most once, when the first complete marker pair needs it. A faulty
    // picture therefore does no harm in a text that has no pair for it.
    std::u16string date;
    std::u16string time;
    bool haveDate = false;
    bool haveTime = false;
    // Everything before copied is already in out; a piece of text is written only when a
    // replacement or the end is reached.
    std::size_t copied = 0;
    for (std::size_t at = text.find(u"<!--"); at != std::u16string_view::npos; at = text.find(u"<!--", at)) {
        const bool isDate = startsWithIgnoringCase(text, at, kDateOpen);
        const bool isTime = !isDate && startsWithIgnoringCase(text, at, kTimeOpen);
        if (!isDate && !isTime) {
            at += 4;
            continue;
        }
        const std::size_t contentBegin = at + (isDate ? kDateOpen.size() : kTimeOpen.size());
        const std::size_t close = findClosingMarker(text, contentBegin, isDate ? kDateClose : kTimeClose);
        if (close == std::u16string_view::npos) {
            // copied stays where it was, so the unclosed marker goes out unchanged with the next
            // piece.
            at = contentBegin;
            continue;
        }
        std::u16string& value = isDate ? date : time;
        bool& have = isDate ? haveDate : haveTime;
        if (!have) {
            const bool formatted = isDate ? formatDatePicture(now, datePicture, names, value)
                                          : formatTimePicture(now, timePicture, names, value);
            if (!formatted) {
                ok = false;
                return false;
            }
            have = true;
        }
        // This piece includes the opening marker. In "a<!--zol:date-->old<!--/zol:date-->b" at is
        // 1, contentBegin 16 and close 19: units 0 to 15 are copied, then the date, and "old" is
        // skipped.
        out.append(text.substr(copied, contentBegin - copied));
        out.append(value);
        // Filling in the value that already stands there is no change.
        changed |= text.substr(contentBegin, close - contentBegin) != value;
        // Going on from the closing marker keeps it in the output, so the same pair can be filled
        // again later.
        copied = at = close;
    }
    out.append(text.substr(copied));
    return changed;
}

// The views are of string literals and stay valid without an owner.
std::u16string_view lineBreakText(std::int32_t lineBreak) {
    switch (lineBreak) {
    case ZOLENGINE_LINE_BREAK_CR: return u"\r";
    case ZOLENGINE_LINE_BREAK_CRLF: return u"\r\n";
    default: return u"\n";
    }
}

bool convertLineBreaks(std::u16string_view text, std::int32_t lineBreak, std::u16string& out) {
    const std::u16string_view wanted = lineBreakText(lineBreak);
    out.clear();
    // The extra 1/32 leaves room for breaks that grow from one unit to two; a text with more of
    // them only makes out grow again.
    out.reserve(text.size() + text.size() / 32);
    bool changed = false;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        // CR LF counts as one break. For "a\r\nb" and LF, i is 1 and length 2, copied becomes 3
        // and the result is "a\nb".
        const std::size_t length = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        out.append(text.substr(copied, i - copied));
        out.append(wanted);
        changed |= text.substr(i, length) != wanted;
        // The loop adds the remaining one itself.
        i += length - 1;
        copied = i + 1;
    }
    // The rest after the last break, or the whole text when it has none.
    out.append(text.substr(copied));
    return changed;
}

}  // namespace engine
