// htmlcheck.cpp - the HTML check on libtidy: diagnostics through the message callback, document data from the
// parse tree.
//
// Positions: libtidy runs with tab size 1 and counts columns in code points of a line. A column becomes a UTF-16
// character by walking the line's own UTF-8 text, where a four-byte sequence (a character outside the BMP) is two
// units and every other sequence one; a zero character, which libtidy drops as it reads, is a unit but no column.
#include "engine/htmlcheck.h"

#include "core/char16.h"
#include "core/exception.h"
#include "engine/declareddoctype.h"
#include "engine/documentarena.h"
#include "engine/include/zolengine_ids.h"
#include "engine/messageids.h"
#include "engine/programflags.h"
#include "engine/stackthread.h"
#include "engine/tagtablelock.h"
#include "engine/tidydocument.h"
#include "engine/wcagpriority.h"
#include "engine/xmlnestingdepth.h"
#include "engine/xmlwellformed.h"
#include "platform/base/codepage.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
namespace {

// libtidy counts every message against this limit and stops reporting past it; every message counts here.
constexpr int kShowAllMessages = 1000000000;

/// libtidy picks its message language from the environment while it creates a document unless a language was
/// set; setting English once keeps the texts fixed and keeps libtidy from writing its language on every thread.
void useEnglishMessages() {
    static std::once_flag once;
    std::call_once(once, [] { tidySetLanguage("en"); });
}

/// Where each line starts in the UTF-8 text, to turn libtidy's line and column into UTF-16 positions.
class LineIndex {
public:
    explicit LineIndex(std::string_view text) : text_(text) {
        starts_.push_back(0);
        for (const char* p = text.data(); (p = static_cast<const char*>(
                                                std::memchr(p, '\n', text.size() - (p - text.data())))) != nullptr;) {
            ++p;
            starts_.push_back(static_cast<std::size_t>(p - text.data()));
        }
    }

    /// The bytes of 1-based line, without its LF; empty for a line that does not exist.
    std::string_view line(std::int32_t number) const {
        if (number < 1 || static_cast<std::size_t>(number) > starts_.size()) {
            return {};
        }
        const std::size_t start = starts_[static_cast<std::size_t>(number) - 1];
        std::size_t end = static_cast<std::size_t>(number) < starts_.size() ? starts_[number] - 1 : text_.size();
        return text_.substr(start, end - start);
    }

    /// The line (1-based) and code-point column (1-based) of the byte at offset.
    std::pair<std::int32_t, std::int32_t> lineAndColumn(std::size_t offset) const {
        const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
        const auto line = static_cast<std::size_t>(next - starts_.begin());  // starts_[0] is 0, so at least 1
        std::int64_t column = 1;
        for (std::size_t i = starts_[line - 1]; i < offset; i += sequenceLength(text_[i])) {
            if (text_[i] != '\0') ++column;
        }
        return {static_cast<std::int32_t>(std::min<std::size_t>(line, INT32_MAX)),
                static_cast<std::int32_t>(std::min<std::int64_t>(column, INT32_MAX))};
    }

    /// The UTF-16 character (1-based) of code-point column (1-based) on line; 0 for none. Columns past the line's
    /// end count one unit each.
    std::int32_t character(std::int32_t lineNumber, std::int32_t column) const {
        if (lineNumber < 1 || column < 1) {
            return 0;
        }
        const Place place = locate(lineNumber, column);
        return static_cast<std::int32_t>(std::min<std::int64_t>(place.units + 1, INT32_MAX));
    }

    /// UTF-16 units from a "<" at the position up to and including the next ">" on the same line; 0 when the
    /// position is not on a "<" or no ">" follows on the line.
    std::int32_t tagSpan(std::int32_t lineNumber, std::int32_t column) const {
        if (lineNumber < 1 || column < 1) {
            return 0;
        }
        const std::string_view bytes = line(lineNumber);
        const std::size_t i = locate(lineNumber, column).byte;
        if (i >= bytes.size() || bytes[i] != '<') {
            return 0;
        }
        const std::size_t close = bytes.find('>', i);
        if (close == std::string_view::npos) {
            return 0;
        }
        std::int64_t units = 0;
        for (std::size_t j = i; j <= close;) {
            const std::size_t length = sequenceLength(bytes[j]);
            units += length == 4 ? 2 : 1;
            j += length;
        }
        return static_cast<std::int32_t>(std::min<std::int64_t>(units, INT32_MAX));
    }

private:
    /// Where code point column (1-based) of a line begins: its byte in the line and the UTF-16 units before it.
    struct Place {
        std::size_t byte = 0;
        std::int64_t units = 0;
    };
    // A long line gets a place every kStride code points, made on its first lookup, so the many messages of a
    // page written on one line cost a short walk each rather than a walk from the line's start.
    static constexpr std::int32_t kStride = 1024;
    static constexpr std::size_t kLongLine = 4096;

    static std::size_t sequenceLength(char lead) {
        const auto b = static_cast<unsigned char>(lead);
        return b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    }

    /// Walks from place (at code point index seen) to code point index target, or to the line's end. libtidy
    /// drops zero characters as it reads and gives them no column, so they are stepped over: each is one UTF-16
    /// unit of the line but no column, and the place of a column is past any that precede its character.
    static Place walk(std::string_view bytes, Place place, std::int64_t seen, std::int64_t target) {
        const auto skipZeros = [&] {
            while (place.byte < bytes.size() && bytes[place.byte] == '\0') {
                ++place.units;
                ++place.byte;
            }
        };
        skipZeros();
        while (seen < target && place.byte < bytes.size()) {
            // Eight ASCII characters other than zero at a time: a code point and a unit each.
            if (target - seen >= 8 && bytes.size() - place.byte >= 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes.data() + place.byte, sizeof word);
                constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
                if (((word | ((word - kOnes) & ~word)) & kHighs) == 0) {
                    place.units += 8;
                    place.byte += 8;
                    seen += 8;
                    skipZeros();
                    continue;
                }
            }
            const std::size_t length = sequenceLength(bytes[place.byte]);
            place.units += length == 4 ? 2 : 1;
            place.byte += length;
            ++seen;
            skipZeros();
        }
        place.units += target - seen;  // past the end: one unit per column
        return place;
    }

    Place locate(std::int32_t lineNumber, std::int32_t column) const {
        const std::string_view bytes = line(lineNumber);
        const std::int64_t target = column - 1;
        if (bytes.size() < kLongLine) {
            // Elements and messages mostly come in the order of the text: walk on from the last place found when
            // it is on the same line and not past the column asked for.
            const bool onward = lineNumber == lastLine_ && lastSeen_ <= target;
            const Place place = onward ? walk(bytes, lastPlace_, lastSeen_, target) : walk(bytes, Place{}, 0, target);
            lastLine_ = lineNumber;
            lastSeen_ = target;
            lastPlace_ = place;
            return place;
        }
        std::vector<Place>& places = longLines_[lineNumber];
        if (places.empty()) {
            Place place;
            std::int64_t seen = 0;
            places.push_back(place);
            while (place.byte < bytes.size()) {
                place = walk(bytes, place, seen, seen + kStride);
                seen += kStride;
                if (place.byte < bytes.size()) places.push_back(place);
            }
        }
        const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(target / kStride), places.size() - 1);
        return walk(bytes, places[index], static_cast<std::int64_t>(index) * kStride, target);
    }

    std::string_view text_;
    std::vector<std::size_t> starts_;
    mutable std::unordered_map<std::int32_t, std::vector<Place>> longLines_;
    mutable std::int32_t lastLine_ = 0;  // the last place found on a short line: column lastSeen_ + 1
    mutable std::int64_t lastSeen_ = 0;
    mutable Place lastPlace_;
};

/// The texts of one check's messages, each distinct text stored once: a page repeats a few texts (a missing
/// "alt" attribute, an implicit end tag) hundreds of thousands of times. Up to kMaxDistinct texts are remembered;
/// past that a new text is stored for its message alone, so a page whose every message differs keeps no second
/// copy of them.
class MessageTexts {
public:
    /// The text of libtidy's UTF-8 bytes (invalid bytes as U+FFFD).
    SharedText fromUtf8(std::string_view bytes) {
        if (const auto found = byBytes_.find(bytes); found != byBytes_.end()) return found->second;
        SharedText text(utf16FromUtf8(bytes));
        if (byBytes_.size() < kMaxDistinct) byBytes_.emplace(bytes, text);
        return text;
    }
    /// The text itself, shared with the messages that had it before.
    SharedText shared(std::u16string_view text) {
        if (const auto found = byText_.find(text); found != byText_.end()) return found->second;
        SharedText stored(text);
        if (byText_.size() < kMaxDistinct) byText_.emplace(text, stored);
        return stored;
    }

private:
    static constexpr std::size_t kMaxDistinct = 4096;
    template <typename Char>
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::basic_string_view<Char> text) const noexcept {
            return std::hash<std::basic_string_view<Char>>()(text);
        }
    };
    std::unordered_map<std::string, SharedText, Hash<char>, std::equal_to<>> byBytes_;
    std::unordered_map<std::u16string, SharedText, Hash<char16_t>, std::equal_to<>> byText_;
};

/// What the message callback writes into; reached through the document's application data.
struct CallbackContext {
    const LineIndex* lines = nullptr;
    MessageTexts texts;
    std::deque<CheckMessage>* messages = nullptr;
    std::exception_ptr failure;  // the first exception of the callback, raised again once libtidy returns
    bool titleInserted = false;  // libtidy put in the title element the document lacks
    bool faultsOnly = false;     // only warnings and errors are taken (the well-formedness pass)
};

/// The checkpoint "1.1" of a text starting "[1.1.1.1]"; empty when it has no such prefix.
std::u16string_view accessibilityCheckpoint(std::u16string_view text) {
    if (text.size() < 4 || text[0] != u'[') {
        return {};
    }
    const std::size_t close = text.find(u']');
    if (close == std::u16string_view::npos) {
        return {};
    }
    const std::u16string_view code = text.substr(1, close - 1);
    const std::size_t first = code.find(u'.');
    const std::size_t second = first == std::u16string_view::npos ? first : code.find(u'.', first + 1);
    return code.substr(0, second);
}

CheckMessage messageFrom(TidyMessage message, const LineIndex& lines, MessageTexts& texts) {
    CheckMessage out;
    const ctmbstr key = tidyGetMessageKey(message);
    out.id = messageIdForKey(key ? key : "");
    const ProgramFlagPair flags = programFlagsOfKey(key ? key : "");
    out.programFlag = flags.first;
    out.secondProgramFlag = flags.second;
    const ctmbstr text = tidyGetMessage(message);
    out.text = texts.fromUtf8(text ? text : "");
    const int line = tidyGetMessageLine(message);
    const int column = tidyGetMessageColumn(message);
    if (line > 0) {
        out.line = line;
        out.character = lines.character(line, column);
        out.span = lines.tagSpan(line, column);
    }
    switch (tidyGetMessageLevel(message)) {
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        out.type = ZOLENGINE_MESSAGE_ERROR;
        break;
    case TidyWarning:
        out.type = ZOLENGINE_MESSAGE_WARNING;
        break;
    case TidyAccess: {
        const std::u16string_view checkpoint = accessibilityCheckpoint(out.text.view());
        out.type = accessibilityMessageType(wcagPriority(checkpoint));
        out.group = ZOLENGINE_GROUP_ACCESSIBILITY;
        if (!checkpoint.empty()) out.category = texts.shared(u"WCAG 1.0 checkpoint " + std::u16string(checkpoint));
        break;
    }
    default:  // TidyInfo: usage notes with a place; document information without one
        if (line > 0) {
            out.type = ZOLENGINE_MESSAGE_MESSAGE;
        } else {
            out.type = ZOLENGINE_MESSAGE_COMMENT;
            out.category = texts.shared(u"Document information");
        }
        break;
    }
    return out;
}

Bool TIDY_CALL onTidyMessage(TidyMessage message) {
    auto* context = static_cast<CallbackContext*>(tidyGetAppData(tidyGetMessageDoc(message)));
    if (!context || context->failure) {
        return no;
    }
    if (tidyGetMessageCode(message) == MISSING_TITLE_ELEMENT) context->titleInserted = true;
    switch (tidyGetMessageLevel(message)) {
    case TidyInfo:
    case TidyAccess:
        if (context->faultsOnly) return no;
        break;
    case TidyWarning:
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        break;
    default:  // configuration notes and the summary dialogue: the engine's own counts replace them
        return no;
    }
    // No exception may unwind through libtidy's frames.
    try {
        context->messages->push_back(messageFrom(message, *context->lines, context->texts));
    } catch (...) {
        context->failure = std::current_exception();
    }
    return no;  // nothing printed
}

/// The UTF-16 text of UTF-8 bytes into out, which keeps its capacity; invalid bytes become U+FFFD.
void utf16FromUtf8Into(std::string_view bytes, std::u16string& out) {
    out.clear();
    if (bytes.empty()) return;
    const auto count = static_cast<std::int64_t>(bytes.size());
    const std::int64_t units = kxMultiByteToWide(kCodePageUtf8, 0, bytes.data(), count, nullptr, 0);
    out.resize(static_cast<std::size_t>(units));
    kxMultiByteToWide(kCodePageUtf8, 0, bytes.data(), count, out.data(), units);
}

std::string_view attributeValue(TidyNode node, std::string_view name) {
    for (TidyAttr attr = tidyAttrFirst(node); attr; attr = tidyAttrNext(attr)) {
        const ctmbstr attrName = tidyAttrName(attr);
        if (attrName && asciiEqualNoCase(attrName, name)) {
            const ctmbstr value = tidyAttrValue(attr);
            return value ? std::string_view(value) : std::string_view();
        }
    }
    return {};
}

bool hasAttribute(TidyNode node, std::string_view name) {
    for (TidyAttr attr = tidyAttrFirst(node); attr; attr = tidyAttrNext(attr)) {
        const ctmbstr attrName = tidyAttrName(attr);
        if (attrName && asciiEqualNoCase(attrName, name)) return true;
    }
    return false;
}

/// The attributes that hold a link, per element, with the link type the results show.
struct LinkAttribute {
    std::string_view element;
    std::string_view attribute;
    const char16_t* type;
};
constexpr LinkAttribute kLinkAttributes[] = {
    {"a", "href", u"a href"},           {"area", "href", u"area href"},     {"link", "href", u"link href"},
    {"img", "src", u"img src"},         {"script", "src", u"script src"},   {"iframe", "src", u"iframe src"},
    {"frame", "src", u"frame src"},     {"embed", "src", u"embed src"},     {"source", "src", u"source src"},
    {"audio", "src", u"audio src"},     {"video", "src", u"video src"},     {"video", "poster", u"video poster"},
    {"track", "src", u"track src"},     {"input", "src", u"input src"},     {"object", "data", u"object data"},
    {"form", "action", u"form action"}, {"blockquote", "cite", u"blockquote cite"}, {"q", "cite", u"q cite"},
    {"del", "cite", u"del cite"},       {"ins", "cite", u"ins cite"},       {"html", "manifest", u"html manifest"},
    {"body", "background", u"body background"},
};

std::int32_t linkKindFlags(TidyNode node, std::string_view element, std::string_view attribute) {
    if (element == "script") return ZOLENGINE_LINK_SCRIPT;
    if (element == "link") {
        const std::string rel = asciiLowered(attributeValue(node, "rel"));
        return rel.find("stylesheet") != std::string::npos ? ZOLENGINE_LINK_STYLE_SHEET : 0;
    }
    if (element == "img" || element == "input" || attribute == "poster" || attribute == "background") {
        return ZOLENGINE_LINK_IMAGE;
    }
    if (element == "audio") return ZOLENGINE_LINK_AUDIO;
    if (element == "video") return ZOLENGINE_LINK_VIDEO;
    if (element == "source" || element == "track") {
        const TidyNode parent = tidyGetParent(node);
        const ctmbstr parentName = parent ? tidyNodeGetName(parent) : nullptr;
        if (parentName && asciiEqualNoCase(parentName, "audio")) return ZOLENGINE_LINK_AUDIO;
        if (parentName && asciiEqualNoCase(parentName, "video")) return ZOLENGINE_LINK_VIDEO;
    }
    return 0;
}

/// The address in a refresh's content ("5; url=page.htm"), or empty.
std::string_view refreshAddress(std::string_view content) {
    const std::string lower = asciiLowered(content);
    const std::size_t url = lower.find("url");
    if (url == std::string::npos) return {};
    std::size_t i = url + 3;
    while (i < content.size() && content[i] == ' ') ++i;
    if (i >= content.size() || content[i] != '=') return {};
    ++i;
    while (i < content.size() && content[i] == ' ') ++i;
    std::string_view address = content.substr(i);
    if (!address.empty() && (address.front() == '\'' || address.front() == '"')) {
        const char quote = address.front();
        address.remove_prefix(1);
        address = address.substr(0, address.find(quote));
    }
    return address;
}

/// Text of an element's text children (a title), joined.
std::u16string elementText(TidyDoc doc, TidyNode node) {
    std::string bytes;
    TidyBuffer buffer;
    tidyBufInit(&buffer);
    for (TidyNode child = tidyGetChild(node); child; child = tidyGetNext(child)) {
        if (tidyNodeGetType(child) == TidyNode_Text && tidyNodeGetValue(doc, child, &buffer) && buffer.bp) {
            bytes.append(reinterpret_cast<const char*>(buffer.bp), buffer.size);
        }
        tidyBufClear(&buffer);
    }
    tidyBufFree(&buffer);
    return utf16FromUtf8(bytes);
}

/// The counts of each element name (lower case) while a page's tags are counted; the report lists them by name.
using TagCounts = std::unordered_map<std::string, TagCount>;

/// Start and end tags as written: a light scan of the text (the tree does not say which end tags were written).
/// Comments, declarations and the content of script and style elements are passed over.
/// The counts of the short names a page uses, found without building a string or hashing it: a page writes a few
/// dozen names over and over.
class RecentNames {
public:
    /// The count of a name as written (any case); made in counts on first use.
    TagCount& find(std::string_view written, TagCounts& counts) {
        if (written.size() > kLongest) return counts[asciiLowered(written)];
        char lower[kLongest];
        for (std::size_t k = 0; k < written.size(); ++k) {
            const char c = written[k];
            lower[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const std::string_view name(lower, written.size());
        Slot& slot = slots_[(name.size() * 7 + static_cast<unsigned char>(name.front()) * 31 +
                             static_cast<unsigned char>(name.back())) % kSlots];
        if (!slot.count || std::string_view(slot.name, slot.length) != name) {
            slot.count = &counts[std::string(name)];
            std::memcpy(slot.name, lower, name.size());
            slot.length = name.size();
        }
        return *slot.count;
    }

private:
    static constexpr std::size_t kLongest = 16;
    static constexpr std::size_t kSlots = 64;
    struct Slot {
        char name[kLongest];
        std::size_t length = 0;
        TagCount* count = nullptr;  // in the counts, whose entries never move
    };
    std::array<Slot, kSlots> slots_{};
};

void countWrittenTags(std::string_view text, TagCounts& counts) {
    RecentNames recent;
    const auto isNameStart = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isNameChar = [&](char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == ':'; };
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            if (end == std::string_view::npos) return;
            i = end + 3;
            continue;
        }
        const bool endTag = i + 1 < text.size() && text[i + 1] == '/';
        std::size_t start = i + (endTag ? 2 : 1);
        if (start >= text.size() || !isNameStart(text[start])) {
            ++i;
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const std::string_view written = text.substr(start, end - start);
        TagCount& count = recent.find(written, counts);
        (endTag ? count.ends : count.starts) += 1;
        i = end;
        if (!endTag && (asciiEqualNoCase(written, "script") || asciiEqualNoCase(written, "style"))) {
            const std::string name = asciiLowered(written);
            // Raw text: only the matching end tag ends it.
            const std::string close = "</" + name;
            std::size_t j = i;
            while ((j = text.find("</", j)) != std::string_view::npos &&
                   !asciiEqualNoCase(text.substr(j, close.size()), close)) {
                j += 2;
            }
            if (j == std::string_view::npos) return;
            i = j;
        }
    }
}

class TreeWalker {
public:
    TreeWalker(TidyDoc doc, const LineIndex& lines, CheckReport& report) : doc_(doc), lines_(lines), report_(report) {}

    /// Visits every node once, depth first, without recursion (a page may nest elements very deeply).
    void walk(TagCounts& counts) {
        struct Entry {
            TidyNode node;
            std::size_t depth;
        };
        std::vector<Entry> stack;
        for (TidyNode child = tidyGetChild(tidyGetRoot(doc_)); child; child = tidyGetNext(child)) {
            stack.push_back({child, 0});
        }
        std::reverse(stack.begin(), stack.end());
        std::vector<Entry> children;
        while (!stack.empty()) {
            const Entry entry = stack.back();
            stack.pop_back();
            const TidyNodeType type = tidyNodeGetType(entry.node);
            if (type != TidyNode_Start && type != TidyNode_StartEnd) {
                continue;
            }
            visitElement(entry.node, entry.depth, counts);
            children.clear();
            for (TidyNode child = tidyGetChild(entry.node); child; child = tidyGetNext(child)) {
                children.push_back({child, entry.depth + 1});
            }
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }

private:
    void visitElement(TidyNode node, std::size_t depth, TagCounts& counts) {
        const ctmbstr rawName = tidyNodeGetName(node);
        if (!rawName) return;
        const ElementName& element = elementName(tidyNodeGetId(node), rawName, counts);
        const std::string& name = element.name;
        element.count->uses += 1;
        const auto line = static_cast<std::int32_t>(tidyNodeLine(node));
        const std::int32_t character = lines_.character(line, static_cast<std::int32_t>(tidyNodeColumn(node)));

        report_.structure.push_back({element.index, static_cast<std::int32_t>(std::min<std::size_t>(depth, kMaxOutlineDepth)),
                                     line, character});

        if (element.mayLink) {
            for (const LinkAttribute& link : kLinkAttributes) {
                if (link.element == name && hasAttribute(node, link.attribute)) {
                    addLink(node, name, link.attribute, link.type, attributeValue(node, link.attribute), line,
                            character);
                }
            }
        }
        if (name == "meta") {
            const std::string equiv = asciiLowered(attributeValue(node, "http-equiv"));
            if (equiv == "refresh") {
                const std::string_view address = refreshAddress(attributeValue(node, "content"));
                if (!address.empty()) addLink(node, name, "http-equiv", u"meta http-equiv", address, line, character);
            }
            if (report_.description.empty() && asciiEqualNoCase(attributeValue(node, "name"), "description")) {
                report_.description.push_back(utf16FromUtf8(attributeValue(node, "content")));
            }
        } else if (name == "title" && report_.title.empty()) {
            report_.title.push_back(elementText(doc_, node));
        } else if (name == "base" && report_.baseAddress.empty() && hasAttribute(node, "href")) {
            report_.baseAddress.push_back(utf16FromUtf8(attributeValue(node, "href")));
        }
    }

    /// What the walk knows of an element name (lower case): its count, its index in the report's names and
    /// whether an attribute of it may hold a link.
    struct ElementName {
        std::string name;
        TagCount* count = nullptr;  // in the counts, whose entries never move
        std::int32_t index = 0;
        bool mayLink = false;
    };

    /// The entry of a node's name. libtidy's known elements are looked up by their tag id once per page (the
    /// name as written is checked against it, so a name of other spelling takes the full way); other names
    /// each time.
    const ElementName& elementName(TidyTagId id, ctmbstr rawName, TagCounts& counts) {
        const bool known = id > TidyTag_UNKNOWN && id < N_TIDY_TAGS;
        if (known) {
            const ElementName& cached = byTag_[static_cast<std::size_t>(id)];
            if (cached.count && asciiEqualNoCase(rawName, cached.name)) return cached;
        }
        ElementName entry;
        entry.name = asciiLowered(rawName);
        entry.count = &counts[entry.name];
        auto [index, added] = nameIndex_.try_emplace(entry.name, static_cast<std::int32_t>(report_.elementNames.size()));
        if (added) report_.elementNames.push_back(utf16FromUtf8(entry.name));
        entry.index = index->second;
        entry.mayLink = std::any_of(std::begin(kLinkAttributes), std::end(kLinkAttributes),
                                    [&](const LinkAttribute& link) { return link.element == entry.name; });
        ElementName& slot = known ? byTag_[static_cast<std::size_t>(id)] : other_;
        slot = std::move(entry);
        return slot;
    }

    void addLink(TidyNode node, const std::string& element, std::string_view attribute, const char16_t* type,
                 std::string_view value, std::int32_t line, std::int32_t character) {
        LinkEntry entry;
        entry.link = linkText(value);
        entry.type = type;
        entry.mediaType = linkText(attributeValue(node, "type"));
        entry.flags = linkKindFlags(node, element, attribute);
        entry.line = line;
        entry.character = character;
        report_.links.push_back(entry);
    }

    /// A copy of an attribute's UTF-8 bytes in the report's link texts.
    const char16_t* linkText(std::string_view bytes) {
        if (bytes.empty()) return u"";
        utf16FromUtf8Into(bytes, scratch_);
        return report_.linkTexts.add(scratch_);
    }

    TidyDoc doc_;
    const LineIndex& lines_;
    CheckReport& report_;
    std::unordered_map<std::string, std::int32_t> nameIndex_;
    std::vector<ElementName> byTag_ = std::vector<ElementName>(N_TIDY_TAGS);
    ElementName other_;  // the last name libtidy does not know
    std::u16string scratch_;  // a link text on its way to the report
};

std::string decimalText(std::int32_t value) {
    char digits[16];
    const auto converted = std::to_chars(std::begin(digits), std::end(digits), value);
    return std::string(digits, converted.ptr);
}

/// Places m at the tag whose "<" is at byte offset: its line, its UTF-16 character and the tag's span; answers the
/// line.
std::int32_t placeAtTag(CheckMessage& m, const LineIndex& lines, std::size_t offset) {
    const auto [line, column] = lines.lineAndColumn(offset);
    m.line = line;
    m.character = lines.character(line, column);
    m.span = lines.tagSpan(line, column);
    return line;
}

/// The one message of a page nested deeper than its limit, reopening too many font elements or with an element of
/// too many attributes, at the start tag that passes it.
CheckMessage nestingMessage(const NestingExcess& excess, const HtmlCheckSettings& settings, const LineIndex& lines) {
    CheckMessage m;
    m.type = ZOLENGINE_MESSAGE_ERROR;
    switch (excess.kind) {
    case ExcessKind::ReopenedFonts:
        m.id = messageIdForKey("FONTS_REOPENED_TOO_OFTEN");
        m.text = SharedText(utf16FromUtf8("<" + excess.name + "> and the blocks before it reopen too many <font> "
                                          "elements left open; the document was not checked"));
        break;
    case ExcessKind::Attributes:
        m.id = messageIdForKey("TOO_MANY_ATTRIBUTES");
        m.text = SharedText(utf16FromUtf8("<" + excess.name + "> has more than " +
                                          decimalText(settings.attributeLimit) +
                                          " attributes; the document was not checked"));
        break;
    case ExcessKind::Depth:
        m.id = messageIdForKey("ELEMENTS_NESTED_TOO_DEEPLY");
        m.text = SharedText(utf16FromUtf8("<" + excess.name + "> is nested more than " +
                                          decimalText(settings.nestingLimit) +
                                          " levels deep; the document was not checked"));
        break;
    }
    placeAtTag(m, lines, excess.offset);
    return m;
}

/// Links, outline, tag counts, title, description and base address of the parsed tree.
void gatherDocumentData(TidyDoc doc, std::string_view text, const LineIndex& lines, const CallbackContext& context,
                        CheckReport& report) {
    TagCounts counts;
    countWrittenTags(text, counts);
    TreeWalker(doc, lines, report).walk(counts);
    // The empty title libtidy inserted is none of the document's: a page without one reports no title.
    if (context.titleInserted) report.title.clear();
    std::vector<std::pair<const std::string, TagCount>*> byName;
    byName.reserve(counts.size());
    for (auto& entry : counts) byName.push_back(&entry);
    std::sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    report.tags.reserve(counts.size());
    for (auto* entry : byName) {
        entry->second.name = utf16FromUtf8(entry->first);
        report.tags.push_back(std::move(entry->second));
    }
}

/// Sets up a document for a check: messages to context through the callback, tab size 1, every message shown.
void prepareCheck(TidyDoc d, CallbackContext& context) {
    tidySetAppData(d, &context);
    tidySetMessageCallback(d, onTidyMessage);
    tidyOptSetInt(d, TidyTabSize, 1);
    tidyOptSetInt(d, TidyShowErrors, kShowAllMessages);
    tidyOptSetBool(d, TidyShowWarnings, yes);
    tidyOptSetBool(d, TidyShowInfo, yes);
    tidyOptSetBool(d, TidyQuiet, yes);
    tidySetInCharEncoding(d, "utf8");
}

/// The depth of libtidy's tree: the most elements with content inside one another, walked with a stack of our own.
std::uint64_t treeDepth(TidyDoc doc) {
    std::uint64_t deepest = 0;
    std::vector<std::pair<TidyNode, std::uint64_t>> pending{{tidyGetRoot(doc), 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (TidyNode child = tidyGetChild(node); child; child = tidyGetNext(child)) {
            pending.emplace_back(child, depth + (tidyNodeGetType(child) == TidyNode_Start ? 1 : 0));
        }
    }
    return deepest;
}

/// libtidy's XML parse of text, its warnings and errors into faults and, when depth is given, the depth of its
/// tree into depth. Called with the tag table held.
void runXmlPass(std::string_view text, const LineIndex& lines, std::deque<CheckMessage>& faults,
                std::uint64_t* depth = nullptr) {
    CallbackContext context;
    context.lines = &lines;
    context.messages = &faults;
    context.faultsOnly = true;
    DocumentArena allocator;  // outlives the document
    TidyDocPtr doc(tidyCreateWithAllocator(&allocator));
    if (!doc) throw Exception(u"checkHtml(): libtidy could not create a document");
    TidyDoc d = doc.get();
    prepareCheck(d, context);
    tidyOptSetBool(d, TidyXmlTags, yes);
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(text.data())), static_cast<uint>(text.size()));
    tidyParseBuffer(d, &input);
    tidyBufDetach(&input);
    if (context.failure) std::rethrow_exception(context.failure);
    if (depth) *depth = treeDepth(d);
}

/// The stack libtidy's XML parse is given: that parser takes a frame of 48 bytes a level (libtidy 5.6, built
/// optimised), and each level is given several times that for another build of it; the rest is for the parse's
/// fixed part and the message callback, which the sanitizers make larger. Pages deeper than kXmlNestingLimit are
/// not parsed at all, so the stack stays within about 50 MiB of address space, of which a page uses what it
/// reaches.
constexpr std::size_t kXmlStackBytesPerLevel = 256;
constexpr std::size_t kXmlStackBytesFixed = std::size_t{2} << 20;

/// The stack for the XML parse of a text that the XML measure finds depth levels deep.
std::size_t xmlParseStackBytes(std::uint64_t depth) {
    const std::uint64_t levels =
        std::min<std::uint64_t>(depth, (SIZE_MAX - kXmlStackBytesFixed) / kXmlStackBytesPerLevel);
    return kXmlStackBytesFixed + static_cast<std::size_t>(levels) * kXmlStackBytesPerLevel;
}

/// The one message of an XHTML page whose XML parse could not be given its thread (address space or threads ran
/// out): well-formedness was not checked, and why. Placed at the page's start, as it is not the page's fault.
CheckMessage xmlNoThreadMessage(std::uint64_t depth, const LineIndex& lines) {
    CheckMessage m;
    m.id = messageIdForKey("XML_PARSE_NOT_RUN");
    m.type = ZOLENGINE_MESSAGE_WARNING;
    placeAtTag(m, lines, 0);
    m.text = SharedText(utf16FromUtf8("Well-formedness was not checked: read as XML, the page nests " +
                                      std::to_string(depth) + " levels deep, and no thread with a stack of " +
                                      std::to_string(xmlParseStackBytes(depth)) +
                                      " bytes could be started to parse it."));
    return m;
}

/// The one message of an XHTML page that nests deeper than kXmlNestingLimit as XML reads it: well-formedness was
/// not checked. It names and marks the first element left open, whose end tag or "/>" the author can add; a page
/// that leaves none open (it nests that deep by its own end tags) is marked where it passes the limit.
CheckMessage xmlNotCheckedMessage(std::string_view text, const LineIndex& lines) {
    CheckMessage m;
    m.id = messageIdForKey("XML_NESTED_TOO_DEEPLY");
    const std::string notChecked = "Well-formedness was not checked: read as XML, the page nests more than " +
                                   decimalText(kXmlNestingLimit) + " levels deep";
    if (const std::optional<XmlStartTag> open = findFirstXmlElementLeftOpen(text)) {
        const std::int32_t line = placeAtTag(m, lines, open->offset);
        m.type = ZOLENGINE_MESSAGE_ERROR;
        m.text = SharedText(utf16FromUtf8(notChecked + ". The first element left open is <" + open->name +
                                          "> on line " + decimalText(line) + ": end it with </" + open->name +
                                          ">, or write it <" + open->name + " /> when it has no content."));
    } else {
        const std::optional<NestingExcess> excess = findXmlNestingExcess(text, kXmlNestingLimit);
        const std::int32_t line = placeAtTag(m, lines, excess ? excess->offset : 0);
        m.type = ZOLENGINE_MESSAGE_WARNING;
        m.text = SharedText(utf16FromUtf8(notChecked + ", first at <" + (excess ? excess->name : std::string()) +
                                          "> on line " + decimalText(line) + "."));
    }
    return m;
}

/// The first well-formedness fault of an XHTML text, added to messages. libtidy's HTML parser takes XHTML as HTML
/// and says nothing of what XML forbids (an empty element written <br>, an end tag left out where HTML allows it);
/// its XML parser, which knows no HTML, reports exactly those. Only the first counts, as an XML processor stops at
/// it: the rest are mostly its echoes (every later end tag "unexpected" inside the element left open). When the
/// HTML parser already faulted that line, both saw the same misnesting and its words stay alone. Most XHTML pages
/// are well-formed: a page the quick scan vouches for (xmlwellformed.h) is spared the second parse, which would
/// report nothing. The XML parser recurses once per open element, and nests what HTML does not (every <br> left
/// unclosed opens a level): it runs on a stack sized for the depth it meets, and a page deeper than
/// kXmlNestingLimit, or one whose stack cannot be had, gets one message that it was not checked instead. Called
/// with the tag table held.
void addXmlWellFormednessFault(std::string_view text, const LineIndex& lines, std::deque<CheckMessage>& messages) {
    if (certainlyWellFormedXml(text)) return;
    const std::uint64_t depth = xmlNestingDepth(text);
    if (depth > static_cast<std::uint64_t>(kXmlNestingLimit)) {
        messages.push_back(xmlNotCheckedMessage(text, lines));
        return;
    }
    std::deque<CheckMessage> faults;
    // The caller waits, so the pass runs with the tag table's lock it holds and writes faults alone.
    if (!runOnXmlParseStack(depth, [&] { runXmlPass(text, lines, faults); })) {
        messages.push_back(xmlNoThreadMessage(depth, lines));
        return;
    }
    if (faults.empty()) return;
    const std::int32_t line = faults.front().line;
    for (const CheckMessage& message : messages)
        if (message.line == line &&
            (message.type == ZOLENGINE_MESSAGE_ERROR || message.type == ZOLENGINE_MESSAGE_WARNING))
            return;
    messages.push_back(std::move(faults.front()));
}

/// libtidy's XML parse of text alone, as checkHtml runs it over a page that declares XHTML, on the stack the check
/// would give it: its faults and, when treeDepth is given, the depth of its tree.
std::deque<CheckMessage> xmlParseAlone(std::string_view text, std::uint64_t* treeDepth = nullptr) {
    useEnglishMessages();
    const LineIndex lines(text);
    std::deque<CheckMessage> faults;
    const TagTableLock tagTable(text);
    const std::uint64_t depth = xmlNestingDepth(text);
    if (!runOnXmlParseStack(depth, [&] { runXmlPass(text, lines, faults, treeDepth); })) {
        throw EOutOfMemoryError(u"xmlParseAlone(): no thread with a stack for the XML parse of a page " +
                                utf16FromUtf8(std::to_string(depth)) + u" levels deep");
    }
    return faults;
}

}  // namespace

namespace {

/// The positive decimal number in the environment variable name; fallback when it is unset or not such a number.
std::int32_t limitFromEnvironment(const char* name, std::int32_t fallback) {
    const char* value = std::getenv(name);
    if (!value) return fallback;
    const std::string_view text(value);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return error == std::errc() && end == text.data() + text.size() && parsed > 0 ? parsed : fallback;
}

}  // namespace

std::int32_t configuredNestingLimit() {
    static const std::int32_t limit = limitFromEnvironment("ZOLVANE_NESTING_LIMIT", kDefaultNestingLimit);
    return limit;
}

std::int32_t configuredAttributeLimit() {
    static const std::int32_t limit = limitFromEnvironment("ZOLVANE_ATTRIBUTE_LIMIT", kDefaultAttributeLimit);
    return limit;
}

std::u16string utf16FromUtf8(std::string_view bytes) {
    std::u16string out;
    utf16FromUtf8Into(bytes, out);
    return out;
}

bool runOnXmlParseStack(std::uint64_t depth, const std::function<void()>& work) {
    return runWithStack(xmlParseStackBytes(depth), work);
}

bool xmlParseFindsFault(std::string_view text) { return !xmlParseAlone(text).empty(); }

std::uint64_t xmlParseTreeDepth(std::string_view text) {
    std::uint64_t depth = 0;
    xmlParseAlone(text, &depth);
    return depth;
}

CheckReport checkHtml(std::string_view text, const HtmlCheckSettings& settings) {
    useEnglishMessages();
    CheckReport report;
    const LineIndex lines(text);
    // libtidy's parser recurses once per open element: a deep enough page would overflow the stack, and long
    // before that its time grows with the square of the depth, as it does with the attributes of one element.
    if (const std::optional<NestingExcess> excess =
            findNestingExcess(text, settings.nestingLimit, settings.attributeLimit)) {
        report.messages.push_back(nestingMessage(*excess, settings, lines));
        // Said in the result, so the host never shows the empty link list and outline as a clean page's.
        report.resultFlags |= ZOLENGINE_DOCUMENT_NOT_GATHERED;
        return report;
    }
    CallbackContext context;
    context.lines = &lines;
    context.messages = &report.messages;

    DocumentArena allocator;  // outlives the document
    TidyDocPtr doc(tidyCreateWithAllocator(&allocator));
    if (!doc) {
        throw Exception(u"checkHtml(): libtidy could not create a document");
    }
    TidyDoc d = doc.get();
    prepareCheck(d, context);
    tidyOptSetInt(d, TidyAccessibilityCheckLevel, static_cast<ulong>(settings.accessibilityLevel));

    TidyBuffer input;
    tidyBufInit(&input);
    // libtidy only reads the attached bytes.
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(text.data())), static_cast<uint>(text.size()));
    int parsed = -1;
    bool gathered = false;
    {
        const TagTableLock tagTable(text);
        parsed = tidyParseBuffer(d, &input);
        if (parsed >= 0 && !context.failure) {
            // Holding a page to its declared doctype runs libtidy's repairs, which rewrite parts of the tree (a list
            // whose only item libtidy inferred becomes a <div>, style elements move to the head): the document's
            // data is read from the tree as parsed.
            if (const char* mode = declaredDoctypeMode(d)) {
                if (settings.gatherDocumentData) {
                    gatherDocumentData(d, text, lines, context, report);
                    gathered = true;
                }
                holdToDoctype(d, mode);
            }
            if (!context.failure) tidyRunDiagnostics(d);
            if (!context.failure && declaresXhtml(d)) addXmlWellFormednessFault(text, lines, report.messages);
        }
    }
    tidyBufDetach(&input);
    if (context.failure) {
        std::rethrow_exception(context.failure);
    }
    if (settings.gatherDocumentData && parsed >= 0 && !gathered) gatherDocumentData(d, text, lines, context, report);
    return report;
}

}  // namespace engine
