// pathmapping.cpp - path mapping rules, the mapping of one path, and the mapping of a page's links.
#include "engine/pathmapping.h"

#include "core/char16.h"
#include "engine/configuration.h"
#include "engine/htmlcheck.h"
#include "engine/include/zolengine_ids.h"
#include "engine/job.h"
#include "engine/jobresult.h"
#include "engine/markupscan.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace engine {
namespace {

constexpr std::u16string_view kArrow = u"=>";
// Both slashes belong to the prefix, so "file:/home/a" does not match; mapLinks then sees it as a
// link with some other scheme and leaves it as written.
constexpr std::u16string_view kFileScheme = u"file://";

// The attributes whose values are links to map.
constexpr std::array<std::u16string_view, 12> kLinkAttributes = {
    u"href", u"src", u"action", u"background", u"cite", u"data",
    u"poster", u"formaction", u"longdesc", u"codebase", u"lowsrc", u"dynsrc",
};

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    return text;
}

// Expects a code point up to 0x10FFFF that is not a surrogate; utf8Of sees to that before it
// calls. U+00E9, for example, takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives
// A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

/// UTF-8 of text; a lone surrogate as U+FFFD.
std::string utf8Of(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (isSurrogatePairAt(text, i)) {
            c = surrogatePairCodePoint(text[i], text[i + 1]);
            // The pair's second half is already part of c, so it is stepped over here; otherwise
            // the next turn would add it again as U+FFFD.
            ++i;
        } else if (isSurrogate(c)) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

/// The text that a URL path names: "%" and two hex digits decoded as UTF-8 bytes; a "%" without them stays.
std::u16string percentDecoded(std::u16string_view text) {
    if (text.find(u'%') == std::u16string_view::npos) return std::u16string(text);
    // Everything is gathered as bytes and converted once at the end, because one character may be
    // spread over several escapes: "caf%C3%A9" yields the bytes C3 and A9, which only together
    // make the last letter.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) && isAsciiHexDigit(text[i + 2])) {
            bytes.push_back(static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
            i += 2;
            continue;
        }
        // The run starts at i even when text[i] is a "%" without two hex digits, so such a "%" is
        // copied and the loop moves on: in "100%/a%20b" the runs are "100" and "%/a", then the
        // escape gives a blank, then "b" follows.
        std::size_t run = i;  // copy the run up to the next "%" as UTF-8, keeping surrogate pairs whole
        while (run + 1 < text.size() && text[run + 1] != u'%') ++run;
        bytes += utf8Of(text.substr(i, run - i + 1));
        i = run;
    }
    return utf16FromUtf8(bytes);
}

// Takes an unsigned char so that UTF-8 bytes from 0x80 up compare as large numbers and fall
// outside the ranges. "/" is let through to keep the path's separators, while "%" is not, so a
// file named "100%.htm" becomes "100%25.htm" and decodes back to its own name.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::u16string percentEncoded(std::u16string_view path) {
    std::u16string out;
    for (const char byte : utf8Of(path)) {
        const auto c = static_cast<unsigned char>(byte);
        if (unreserved(c)) {
            out.push_back(c);
        } else {
            char16_t escape[3];
            out.append(escape, writePercentEscape(escape, c));
        }
    }
    return out;
}

/// A "file:" URL's path, decoded; the text itself otherwise.
std::u16string localPathOf(std::u16string_view location) {
    if (location.size() < kFileScheme.size() || !equalsAsciiNoCase(location.substr(0, kFileScheme.size()), kFileScheme)) {
        return std::u16string(location);
    }
    std::u16string_view rest = location.substr(kFileScheme.size());
    if (rest.substr(0, 9) == u"localhost") rest.remove_prefix(9);
    return percentDecoded(rest);
}

/// True when link starts with a scheme ("http:", "mailto:"): letters, digits, "+", "-", "." after a letter,
/// then ":", before any "/", "?" or "#".
bool hasScheme(std::u16string_view link) {
    if (link.empty() || !((link[0] >= u'a' && link[0] <= u'z') || (link[0] >= u'A' && link[0] <= u'Z'))) return false;
    for (const char16_t c : link.substr(1)) {
        if (c == u':') return true;
        const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar) return false;
    }
    return false;
}

/// A text safe inside a quoted or unquoted attribute value: quotes, "<", ">" and blanks as percent escapes.
std::u16string forAttribute(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        switch (c) {
        case u'"': out += u"%22"; break;
        case u'\'': out += u"%27"; break;
        case u'<': out += u"%3C"; break;
        case u'>': out += u"%3E"; break;
        case u' ': out += u"%20"; break;
        case u'\t': out += u"%09"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

/// Collects the link attribute values of a page.
class LinkValues final : public MarkupVisitor {
public:
    // A half-open range: end is the offset just after the value's last character.
    struct Value {
        std::size_t begin;
        std::size_t end;
    };
    explicit LinkValues(std::u16string_view text) : text_(text) {}
    std::vector<Value> values;

    void onText(std::size_t, std::size_t) override {}
    void onTag(const MarkupTag& tag) override {
        if (tag.endTag) return;
        for (const MarkupAttribute& a : tag.attributes) {
            if (!a.hasValue) continue;
            const std::u16string_view name = text_.substr(a.nameBegin, a.nameEnd - a.nameBegin);
            const bool link = std::any_of(kLinkAttributes.begin(), kLinkAttributes.end(),
                                          [&](std::u16string_view known) { return equalsAsciiNoCase(name, known); });
            if (link) values.push_back({a.valueBegin, a.valueEnd});
        }
    }

private:
    std::u16string_view text_;
};

// The mutex and the slot it guards are function-local statics, so each is built on first use,
// whatever the order in which other static objects are initialised. Hold this mutex for every
// access to publishedSlot().
std::mutex& publishedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const PathMapping>& publishedSlot() {
    static std::shared_ptr<const PathMapping> slot;
    return slot;
}

}  // namespace

// Splits at "/" and keeps a stack of segments that ".." pops; popping an empty stack does nothing,
// which keeps the result at or below "/". "/a/../b//c/." pushes a, pops it, pushes b, skips the
// empty segment, pushes c and ends on ".", giving "/b/c/". The segments are views into path, and
// the result is a new string.
std::optional<std::u16string> normalizeLocalPath(std::u16string_view path) {
    if (path.empty() || path[0] != u'/') return std::nullopt;
    std::vector<std::u16string_view> segments;
    bool folder = false;  // the path names a folder: it ends in "/", "." or ".."
    std::size_t i = 1;
    // i may equal path.size(): that last turn sees the empty segment after a final "/" and so sets
    // folder. Without it "/a/" would come back as "/a".
    while (i <= path.size()) {
        const std::size_t slash = std::min(path.find(u'/', i), path.size());
        const std::u16string_view segment = path.substr(i, slash - i);
        folder = segment.empty() || segment == u"." || segment == u"..";
        if (segment == u"..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != u".") {
            segments.push_back(segment);
        }
        i = slash + 1;
    }
    std::u16string out;
    for (const std::u16string_view segment : segments) {
        out += u'/';
        out += segment;
    }
    // A single "/" is added even when both conditions hold, so the root comes out as "/".
    if (out.empty() || folder) out += u'/';
    return out;
}

// Rules keep their order in the text, which decides between two rules for the same folder. Rules
// that cannot be used are skipped without stopping the ones after them.
PathMapping PathMapping::fromRules(std::u16string_view rules) {
    PathMapping mapping;
    while (!rules.empty()) {
        const std::size_t tab = std::min(rules.find(u'\t'), rules.size());
        const std::u16string_view rule = rules.substr(0, tab);
        // The last rule has no tab after it, so tab + 1 would lie past the end, which
        // remove_prefix does not allow; the minimum empties rules and ends the loop.
        rules.remove_prefix(std::min(tab + 1, rules.size()));
        const std::size_t arrow = rule.rfind(kArrow);
        if (arrow == std::u16string_view::npos) continue;
        const std::u16string_view folder = trimmed(rule.substr(0, arrow));
        const std::u16string_view address = trimmed(rule.substr(arrow + kArrow.size()));
        std::optional<std::u16string> normalised = normalizeLocalPath(folder);
        if (!normalised || address.empty()) continue;
        // ruleFor looks for a "/" right after the folder's length, so a stored folder must not end
        // in one; "/" itself is kept because it would otherwise become empty.
        if (normalised->size() > 1 && normalised->back() == u'/') normalised->pop_back();
        mapping.rules_.push_back({std::move(*normalised), std::u16string(address)});
    }
    return mapping;
}

// Expects a path from normalizeLocalPath, since ".." segments would otherwise be compared as plain
// names. The pointer returned leads into rules_ and is valid only as long as this mapping lives
// unchanged.
const PathMapping::Rule* PathMapping::ruleFor(std::u16string_view normalised) const {
    const Rule* best = nullptr;
    for (const Rule& rule : rules_) {
        const std::u16string_view folder = rule.folder;
        // The root needs its own test: the character after it in "/site" is "s", not "/", so the
        // general test would fail. For the folder "/site" the general test accepts "/site" and
        // "/site/a.htm" but refuses "/siteold", where an "o" follows.
        const bool holds = folder == u"/" ||
                           (normalised.substr(0, folder.size()) == folder &&
                            (normalised.size() == folder.size() || normalised[folder.size()] == u'/'));
        // The comparison is strict, so of two rules with the same folder the earlier one wins.
        if (holds && (!best || folder.size() > best->folder.size())) best = &rule;
    }
    return best;
}

std::u16string PathMapping::addressBelow(const Rule& rule, std::u16string_view normalised) const {
    // Skips the folder and the "/" after it. For the folder itself there is no such "/", and the
    // minimum keeps substr from being called past the end, which would throw.
    const std::size_t skip = rule.folder == u"/" ? 1 : std::min(rule.folder.size() + 1, normalised.size());
    const std::u16string_view below = normalised.substr(skip);
    if (below.empty() && normalised.size() == rule.folder.size()) return rule.address;
    std::u16string address = rule.address;
    // back() needs a non-empty address; fromRules ensures that by dropping rules without one.
    if (address.back() != u'/') address += u'/';
    return address + percentEncoded(below);
}

// Decoding comes before normalising, so that "%2E%2E" in a "file:" URL is resolved as ".." before
// a rule is chosen.
std::optional<std::u16string> PathMapping::addressOf(std::u16string_view path) const {
    const std::optional<std::u16string> normalised = normalizeLocalPath(localPathOf(path));
    if (!normalised) return std::nullopt;
    const Rule* rule = ruleFor(*normalised);
    if (!rule) return std::nullopt;
    return addressBelow(*rule, *normalised);
}

std::optional<std::u16string> PathMapping::rootOf(std::u16string_view location) const {
    const std::optional<std::u16string> normalised = normalizeLocalPath(localPathOf(location));
    if (!normalised) return std::nullopt;
    const Rule* rule = ruleFor(*normalised);
    if (!rule) return std::nullopt;
    // The root already ends in "/", and adding another would give "//".
    return rule->folder == u"/" ? rule->folder : rule->folder + u'/';
}

// Collects the link values first, then builds the result in one pass: unchanged text is copied up
// to each mapped link, its new address is written, and the rest follows at the end. A link passed
// over with continue needs no copying of its own, because copied stays where it was and the next
// append takes the link along.
std::u16string PathMapping::mapLinks(std::u16string_view text, std::u16string_view documentPath) const {
    if (rules_.empty()) return std::u16string(text);
    const std::optional<std::u16string> page = normalizeLocalPath(localPathOf(documentPath));
    // Without an absolute page path both the page's rule and its folder are missing: relative
    // links and links starting with "/" stay as written, but "file:" URLs can still map.
    const Rule* pageRule = page ? ruleFor(*page) : nullptr;
    // A normalised path starts with "/", so rfind finds one. "/site/a.htm" gives "/site/", and a
    // page path that is itself a folder, such as "/site/", is kept whole.
    const std::u16string pageFolder = page ? page->substr(0, page->rfind(u'/') + 1) : std::u16string();

    LinkValues links(text);
    scanMarkup(text, links);
    std::u16string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const LinkValues::Value& value : links.values) {
        const std::u16string_view link = text.substr(value.begin, value.end - value.begin);
        // The cut is made before decoding, so an escaped "%3F" stays part of the file's name and
        // is escaped again in the address instead of starting a query.
        const std::size_t cut = std::min(link.find_first_of(u"?#"), link.size());
        const std::u16string_view pathPart = link.substr(0, cut);
        std::optional<std::u16string> target;
        // "//" has to be ruled out before the test for a single "/" below, or "//host/a" would be
        // taken for a local path.
        if (pathPart.empty() || pathPart.substr(0, 2) == u"//") {
            continue;  // a fragment or query of the page itself, or another host
        } else if (hasScheme(pathPart)) {
            if (pathPart.size() < kFileScheme.size() ||
                !equalsAsciiNoCase(pathPart.substr(0, kFileScheme.size()), kFileScheme)) {
                continue;
            }
            target = normalizeLocalPath(localPathOf(pathPart));
        } else if (pathPart[0] == u'/') {
            // Below the page's own folder rule, never above it: the link is normalised on its own first.
            const std::optional<std::u16string> below = normalizeLocalPath(percentDecoded(pathPart));
            if (!pageRule || !below) continue;
            target = (pageRule->folder == u"/" ? std::u16string() : pageRule->folder) + *below;
        } else {
            if (!page) continue;
            target = normalizeLocalPath(pageFolder + percentDecoded(pathPart));
        }
        // The rule is chosen again for the target and may differ from the page's: with rules for
        // "/site" and "/site/docs", the link "/docs/a.htm" on "/site/index.htm" names
        // "/site/docs/a.htm" and gets the address of the second rule.
        const Rule* rule = target ? ruleFor(*target) : nullptr;
        if (!rule) continue;
        // Relies on the values arriving in ascending order without overlap; a value beginning
        // before copied would make the length wrap around.
        out.append(text.substr(copied, value.begin - copied));
        // The part below the folder is already percent-encoded, so forAttribute can only alter
        // characters that come from the rule's address.
        out += forAttribute(addressBelow(*rule, *target));
        out.append(link.substr(cut));
        copied = value.end;
    }
    out.append(text.substr(copied));
    return out;
}

void publishEditorMapping(std::shared_ptr<const PathMapping> mapping) {
    // Declared before the lock so that it is destroyed after the lock is released: if this was the
    // last reference, the old mapping is freed outside the mutex.
    std::shared_ptr<const PathMapping> old;
    std::lock_guard lock(publishedMutex());
    old = std::exchange(publishedSlot(), std::move(mapping));
}

// Returns a shared pointer copied under the lock, so a caller can go on using its mapping after
// another thread publishes a new one. It is null until something has been published.
std::shared_ptr<const PathMapping> editorMapping() {
    std::lock_guard lock(publishedMutex());
    return publishedSlot();
}

// A configuration that yields no rules text gives a mapping without rules, for which the lookups
// find nothing and mapLinks returns the page unchanged.
PathMapping mappingOf(Configuration& configuration) {
    std::u16string rules;
    return configuration.text(ZOLENGINE_OPTION_PATH_MAPPING_RULES, rules) ? PathMapping::fromRules(rules)
                                                                           : PathMapping();
}

// Publishes a snapshot: later changes to the configuration's rules do not reach it, so this has to
// be called again after each change.
void publishMappingOf(Configuration& configuration) {
    if (configuration.kind() != HandleKind::EditorConfiguration) return;
    publishEditorMapping(std::make_shared<const PathMapping>(mappingOf(configuration)));
}

std::shared_ptr<Result> runPathMappingJob(Configuration& configuration, const JobRequest& request) {
    const std::u16string text = utf16FromUtf8(request.text);
    const std::u16string mapped = mappingOf(configuration).mapLinks(text, request.location);
    // The text holds the job's lines, each ended by LF: line n of the text is line n of the job.
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t lf = mapped.find(u'\n'); lf != std::u16string::npos; lf = mapped.find(u'\n', start)) {
        lines.emplace_back(mapped.substr(start, lf - start));
        start = lf + 1;
    }
    // Text after the last LF still counts as a line, but a final LF does not open an empty one:
    // "a\nb" and "a\nb\n" both give two lines, and an empty text gives none.
    if (start < mapped.size()) lines.emplace_back(mapped.substr(start));
    auto result = std::make_shared<JobResult>();
    result->setTextLines(std::move(lines));
    return result;
}

}  // namespace engine
