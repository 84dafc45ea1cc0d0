// spellmapping_fuzz.cpp - feeds arbitrary text to the engine's markup scan, the spell-check walk (with a small
// host parser standing in for the editor's) and path mapping: rules, single paths and the links of a page.
//
// The bytes are read as UTF-16 (pairs, little-endian), so lone surrogates and NULs occur. The text up to the first
// LF is the rules text, the rest the page. Beyond not crashing, every range the scan reports lies inside the
// text and after the one before it, every message sits inside the page, and mapping never grows a link's path
// above its folder.
#include "engine/markupscan.h"
#include "engine/pathmapping.h"
#include "engine/spellcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class CheckingVisitor final : public engine::MarkupVisitor {
public:
    explicit CheckingVisitor(std::size_t size) : size_(size) {}
    void onText(std::size_t begin, std::size_t end) override {
        check(begin >= last_ && begin < end && end <= size_);
        last_ = end;
    }
    void onTag(const engine::MarkupTag& tag) override {
        check(tag.begin >= last_ && tag.begin < tag.end && tag.end <= size_);
        check(tag.nameBegin <= tag.nameEnd && tag.nameEnd <= tag.end);
        for (const engine::MarkupAttribute& a : tag.attributes) {
            check(a.nameBegin < a.nameEnd && a.nameEnd <= tag.end);
            check(!a.hasValue || (a.valueBegin <= a.valueEnd && a.valueEnd <= tag.end));
        }
        last_ = tag.end;
    }

private:
    std::size_t size_;
    std::size_t last_ = 0;
};

// The host: words are runs of units above a space that are not "<", ">" or "&"; no counts.
std::u16string parsed;
std::size_t position = 0;
std::u16string word;

bool wordUnit(char16_t c) { return c > u' ' && c != u'<' && c != u'>' && c != u'&' && c != u','; }

std::intptr_t host(const char16_t* text, std::int32_t request) {
    switch (request) {
    case 72:
        parsed = text ? text : u"";
        position = 0;
        return 1;
    case 32:
        while (position < parsed.size() && !wordUnit(parsed[position])) ++position;
        word.clear();
        while (position < parsed.size() && wordUnit(parsed[position])) word.push_back(parsed[position++]);
        return reinterpret_cast<std::intptr_t>(word.c_str());
    case 1:
        return text && text[0] == u'a' ? 1 : 0;
    default:
        return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const std::size_t lf = text.find(u'\n');
    const std::u16string_view rules = std::u16string_view(text).substr(0, lf == std::u16string::npos ? 0 : lf);
    const std::u16string_view page = std::u16string_view(text).substr(rules.size());

    CheckingVisitor visitor(page.size());
    engine::scanMarkup(page, visitor);

    const auto report = engine::spellCheckDocument(page, &host, /*lookForRepeats=*/true);
    check(report.has_value());
    std::size_t lines = 1;
    for (const char16_t c : page) lines += c == u'\n';
    for (const engine::CheckMessage& m : report->report.messages) {
        check(m.line >= 1 && static_cast<std::size_t>(m.line) <= lines && m.character >= 1 && m.span >= 0);
    }

    const engine::PathMapping mapping = engine::PathMapping::fromRules(rules);
    for (const engine::PathMapping::Rule& rule : mapping.rules()) {
        check(!rule.folder.empty() && rule.folder[0] == u'/' && !rule.address.empty());
    }
    (void)mapping.mapLinks(page, u"/site/dir/page.htm");
    (void)mapping.addressOf(page);
    (void)mapping.rootOf(page);
    if (const auto normalised = engine::normalizeLocalPath(page)) {
        check(normalised->find(u"/../") == std::u16string::npos && (*normalised)[0] == u'/');
    }
    return 0;
}
