// xmlnestingdepth.cpp - the measure of the XML parse: a scan of the tags with an explicit stack of open elements.
//
// libtidy's XML parser knows no HTML, so only its reader's rules matter, for where a tag, comment, section or
// instruction ends, and the parser's own, under which an end tag closes the innermost element or nothing. The
// scan follows the reader character by character, with its look-aheads and the characters it takes or puts back,
// as the reader of the libtidy the engine is built on does (the tests hold it to that libtidy's tree on quirky
// input, the fuzz target on any input). That reader drops the control characters other than tab, line feed,
// carriage return and escape before anything else sees them ("<", a zero and "p" start a <p>), so the scan reads
// a copy without them when the text has any, and the offsets it answers are mapped back to the text.
#include "engine/xmlnestingdepth.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

/// The name characters outside ASCII of libtidy's XML reader (those of XML 1.0's Appendix B, 2nd edition), as
/// ranges of code points.
struct CodePointRange {
    char32_t first;
    char32_t last;
};
constexpr CodePointRange kXmlNameChars[] = {
    {0xB7, 0xB7}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x131}, {0x134, 0x13E}, {0x141, 0x148}, {0x14A, 0x17E},
    {0x180, 0x1C3}, {0x1CD, 0x1F0}, {0x1F4, 0x1F5}, {0x1FA, 0x217}, {0x250, 0x2A8}, {0x2BB, 0x2C1}, {0x2D0, 0x2D1},
    {0x300, 0x345}, {0x360, 0x361}, {0x386, 0x38A}, {0x38C, 0x38C}, {0x38E, 0x3A1}, {0x3A3, 0x3CE}, {0x3D0, 0x3D6},
    {0x3DA, 0x3DA}, {0x3DC, 0x3DC}, {0x3DE, 0x3DE}, {0x3E0, 0x3E0}, {0x3E2, 0x3F3}, {0x401, 0x40C}, {0x40E, 0x44F},
    {0x451, 0x45C}, {0x45E, 0x481}, {0x483, 0x486}, {0x490, 0x4C4}, {0x4C7, 0x4C8}, {0x4CB, 0x4CC}, {0x4D0, 0x4EB},
    {0x4EE, 0x4F5}, {0x4F8, 0x4F9}, {0x531, 0x556}, {0x559, 0x559}, {0x561, 0x586}, {0x591, 0x5A1}, {0x5A3, 0x5B9},
    {0x5BB, 0x5BD}, {0x5BF, 0x5BF}, {0x5C1, 0x5C2}, {0x5C4, 0x5C4}, {0x5D0, 0x5EA}, {0x5F0, 0x5F2}, {0x621, 0x63A},
    {0x640, 0x652}, {0x660, 0x669}, {0x670, 0x6B7}, {0x6BA, 0x6BE}, {0x6C0, 0x6CE}, {0x6D0, 0x6D3}, {0x6D5, 0x6E8},
    {0x6EA, 0x6ED}, {0x6F0, 0x6F9}, {0x901, 0x903}, {0x905, 0x939}, {0x93C, 0x94D}, {0x951, 0x954}, {0x958, 0x963},
    {0x966, 0x96F}, {0x981, 0x983}, {0x985, 0x98C}, {0x98F, 0x990}, {0x993, 0x9A8}, {0x9AA, 0x9B0}, {0x9B2, 0x9B2},
    {0x9B6, 0x9B9}, {0x9BC, 0x9BC}, {0x9BE, 0x9C4}, {0x9C7, 0x9C8}, {0x9CB, 0x9CD}, {0x9D7, 0x9D7}, {0x9DC, 0x9DD},
    {0x9DF, 0x9E3}, {0x9E6, 0x9F1}, {0xA02, 0xA02}, {0xA05, 0xA0A}, {0xA0F, 0xA10}, {0xA13, 0xA28}, {0xA2A, 0xA30},
    {0xA32, 0xA33}, {0xA35, 0xA36}, {0xA38, 0xA39}, {0xA3C, 0xA3C}, {0xA3E, 0xA42}, {0xA47, 0xA48}, {0xA4B, 0xA4D},
    {0xA59, 0xA5C}, {0xA5E, 0xA5E}, {0xA66, 0xA74}, {0xA81, 0xA83}, {0xA85, 0xA8B}, {0xA8D, 0xA8D}, {0xA8F, 0xA91},
    {0xA93, 0xAA8}, {0xAAA, 0xAB0}, {0xAB2, 0xAB3}, {0xAB5, 0xAB9}, {0xABC, 0xAC5}, {0xAC7, 0xAC9}, {0xACB, 0xACD},
    {0xAE0, 0xAE0}, {0xAE6, 0xAEF}, {0xB01, 0xB03}, {0xB05, 0xB0C}, {0xB0F, 0xB10}, {0xB13, 0xB28}, {0xB2A, 0xB30},
    {0xB32, 0xB33}, {0xB36, 0xB39}, {0xB3C, 0xB43}, {0xB47, 0xB48}, {0xB4B, 0xB4D}, {0xB56, 0xB57}, {0xB5C, 0xB5D},
    {0xB5F, 0xB61}, {0xB66, 0xB6F}, {0xB82, 0xB83}, {0xB85, 0xB8A}, {0xB8E, 0xB90}, {0xB92, 0xB95}, {0xB99, 0xB9A},
    {0xB9C, 0xB9C}, {0xB9E, 0xB9F}, {0xBA3, 0xBA4}, {0xBA8, 0xBAA}, {0xBAE, 0xBB5}, {0xBB7, 0xBB9}, {0xBBE, 0xBC2},
    {0xBC6, 0xBC8}, {0xBCA, 0xBCD}, {0xBD7, 0xBD7}, {0xBE7, 0xBEF}, {0xC01, 0xC03}, {0xC05, 0xC0C}, {0xC0E, 0xC10},
    {0xC12, 0xC28}, {0xC2A, 0xC33}, {0xC35, 0xC39}, {0xC3E, 0xC44}, {0xC46, 0xC48}, {0xC4A, 0xC4D}, {0xC55, 0xC56},
    {0xC60, 0xC61}, {0xC66, 0xC6F}, {0xC82, 0xC83}, {0xC85, 0xC8C}, {0xC8E, 0xC90}, {0xC92, 0xCA8}, {0xCAA, 0xCB3},
    {0xCB5, 0xCB9}, {0xCBE, 0xCC4}, {0xCC6, 0xCC8}, {0xCCA, 0xCCD}, {0xCD5, 0xCD6}, {0xCDE, 0xCDE}, {0xCE0, 0xCE1},
    {0xCE6, 0xCEF}, {0xD02, 0xD03}, {0xD05, 0xD0C}, {0xD0E, 0xD10}, {0xD12, 0xD28}, {0xD2A, 0xD39}, {0xD3E, 0xD43},
    {0xD46, 0xD48}, {0xD4A, 0xD4D}, {0xD57, 0xD57}, {0xD60, 0xD61}, {0xD66, 0xD6F}, {0xE01, 0xE2E}, {0xE30, 0xE3A},
    {0xE40, 0xE4E}, {0xE50, 0xE59}, {0xE81, 0xE82}, {0xE84, 0xE84}, {0xE87, 0xE88}, {0xE8A, 0xE8A}, {0xE8D, 0xE8D},
    {0xE94, 0xE97}, {0xE99, 0xE9F}, {0xEA1, 0xEA3}, {0xEA5, 0xEA5}, {0xEA7, 0xEA7}, {0xEAA, 0xEAB}, {0xEAD, 0xEAE},
    {0xEB0, 0xEB9}, {0xEBB, 0xEBD}, {0xEC0, 0xEC4}, {0xEC6, 0xEC6}, {0xEC8, 0xECD}, {0xED0, 0xED9}, {0xF18, 0xF19},
    {0xF20, 0xF29}, {0xF35, 0xF35}, {0xF37, 0xF37}, {0xF39, 0xF39}, {0xF3E, 0xF47}, {0xF49, 0xF69}, {0xF71, 0xF84},
    {0xF86, 0xF8B}, {0xF90, 0xF95}, {0xF97, 0xF97}, {0xF99, 0xFAD}, {0xFB1, 0xFB7}, {0xFB9, 0xFB9}, {0x10A0, 0x10C5},
    {0x10D0, 0x10F6}, {0x1100, 0x1100}, {0x1102, 0x1103}, {0x1105, 0x1107}, {0x1109, 0x1109}, {0x110B, 0x110C},
    {0x110E, 0x1112}, {0x113C, 0x113C}, {0x113E, 0x113E}, {0x1140, 0x1140}, {0x114C, 0x114C}, {0x114E, 0x114E},
    {0x1150, 0x1150}, {0x1154, 0x1155}, {0x1159, 0x1159}, {0x115F, 0x1161}, {0x1163, 0x1163}, {0x1165, 0x1165},
    {0x1167, 0x1167}, {0x1169, 0x1169}, {0x116D, 0x116E}, {0x1172, 0x1173}, {0x1175, 0x1175}, {0x119E, 0x119E},
    {0x11A8, 0x11A8}, {0x11AB, 0x11AB}, {0x11AE, 0x11AF}, {0x11B7, 0x11B8}, {0x11BA, 0x11BA}, {0x11BC, 0x11C2},
    {0x11EB, 0x11EB}, {0x11F0, 0x11F0}, {0x11F9, 0x11F9}, {0x1E00, 0x1E9B}, {0x1EA0, 0x1EF9}, {0x1F00, 0x1F15},
    {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B},
    {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4},
    {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC},
    {0x20D0, 0x20DC}, {0x20E1, 0x20E1}, {0x2126, 0x2126}, {0x212A, 0x212B}, {0x212E, 0x212E}, {0x2180, 0x2182},
    {0x3005, 0x3005}, {0x3007, 0x3007}, {0x3021, 0x302F}, {0x3031, 0x3035}, {0x3041, 0x3094}, {0x3099, 0x309A},
    {0x309D, 0x309E}, {0x30A1, 0x30FA}, {0x30FC, 0x30FE}, {0x3105, 0x312C}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}
};

/// The code point of the character of one to three bytes at `at` (the name characters lie below U+10000) and its
/// length in bytes; a length of 0 at the end of the text or where the bytes are no such character.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& cp) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    cp = lead;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0x80) {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    return length;
}

/// The length in bytes of the character at `at` when it is a name character to libtidy's XML reader (ASCII
/// letters, digits and ".-_:", and the table's); 0 when it is not.
std::size_t xmlNameCharLength(std::string_view text, std::size_t at) {
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(text, at, cp);
    if (length == 1) {
        const bool name = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
                          cp == '.' || cp == '-' || cp == '_' || cp == ':';
        return name ? 1 : 0;
    }
    if (length == 0) return 0;
    const auto* range = std::upper_bound(std::begin(kXmlNameChars), std::end(kXmlNameChars), cp,
                                         [](char32_t value, const CodePointRange& r) { return value < r.first; });
    return range != std::begin(kXmlNameChars) && cp <= std::prev(range)->last ? length : 0;
}

/// The nesting libtidy's XML parser meets. Its reader is followed as a cursor over the bytes that reads one
/// character at a time and may step back, as the reader reads and pushes back: the places where the reader
/// takes or leaves a character decide where a tag ends and what is text, and so which end tags it sees.
class XmlNestingMeter {
public:
    /// Stops at the first start tag past limit. With findLeftOpen it also looks for the first element left open
    /// (leftOpen()), which costs a look-up per tag: only a page being explained pays it.
    XmlNestingMeter(std::string_view text, std::uint64_t limit, bool findLeftOpen = false)
        : text_(text), limit_(limit), findLeftOpen_(findLeftOpen) {}

    std::optional<NestingExcess> run() {
        while (pos_ < text_.size()) {
            const void* lt = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
            if (!lt) break;
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lt) - text_.data());
            pos_ = at + 1;
            if (xmlNameCharLength(text_, pos_) > 0) {
                if (auto excess = startTag(at)) return excess;
                continue;
            }
            const int c = get();
            if (c == '/') {
                if (pos_ >= text_.size()) break;
                if (xmlNameCharLength(text_, pos_) > 0) {
                    endTag(pos_);
                } else {
                    ++pos_;  // "</" and the character after it are text
                }
            } else if (c == '!') {
                declaration();
            } else if (c == '?') {
                processingInstruction();
            } else if (c == '%') {
                skipPast("%>");  // a server block
            } else if (c == '#') {
                skipPast("#>");
            } else {
                unget(c);  // the "<" is text, the character after it is read again
            }
            if (leftOpen_) break;
        }
        return std::nullopt;
    }

    /// The most elements open at once in what run() read.
    std::uint64_t deepest() const { return deepest_; }

    /// With findLeftOpen, the first element left open in what run() read (see findFirstXmlElementLeftOpen).
    const std::optional<XmlStartTag>& leftOpen() const { return leftOpen_; }

private:
    static constexpr int kEnd = -1;  ///< read past the text

    /// A tag's name as libtidy's reader keeps it, which matters only where the name starts with a character
    /// outside ASCII: a start tag's name keeps the low byte of that character's code point, an end tag's the
    /// last byte of its UTF-8 form, and both keep the rest of the name as written. So such an end tag rarely
    /// closes its element, and a start tag whose first byte becomes 0 has an empty name.
    struct TagName {
        unsigned char first = 0;
        std::size_t rest = 0;    ///< byte offset of the rest of the name in the text
        std::size_t length = 0;  ///< of the rest
    };
    /// An open element: its name and where its start tag begins.
    struct OpenElement {
        TagName name;
        std::size_t at = 0;
    };

    enum class AttributeEnd : std::uint8_t { Name, TagEnds, ServerBlock };

    static bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

    int get() { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : kEnd; }
    void unget(int c) {
        if (c != kEnd) --pos_;
    }
    /// Moves past the first terminator from here; to the end of the text when there is none.
    void skipPast(std::string_view terminator) {
        const std::size_t found = text_.find(terminator, pos_);
        pos_ = found == std::string_view::npos ? text_.size() : found + terminator.size();
    }
    std::size_t nameEnd(std::size_t from) const {
        while (const std::size_t length = xmlNameCharLength(text_, from)) from += length;
        return from;
    }

    /// The name from begin (its first character a name character) to end, as a start or an end tag keeps it.
    TagName tagName(std::size_t begin, std::size_t end, bool start) const {
        char32_t cp = 0;
        const std::size_t firstLength = decodeUtf8(text_, begin, cp);
        const auto first = start ? static_cast<unsigned char>(cp & 0xFF)
                                 : static_cast<unsigned char>(text_[begin + firstLength - 1]);
        return {first, begin + firstLength, end - begin - firstLength};
    }

    /// "</" and the first character of a name at nameBegin: the name, then everything up to the next ">". An end
    /// tag the text ends in is dropped.
    void endTag(std::size_t nameBegin) {
        const std::size_t end = nameEnd(nameBegin);
        const std::size_t gt = text_.find('>', end);
        if (gt == std::string_view::npos) {
            pos_ = text_.size();
            return;
        }
        pos_ = gt + 1;
        if (open_.empty()) return;
        const TagName name = tagName(nameBegin, end, /*start=*/false);
        if (sameName(open_.back().name, name)) {
            if (findLeftOpen_) --openByName_[key(open_.back().name)];
            open_.pop_back();
        } else if (findLeftOpen_) {
            noteIgnoredEndTag(name);
        }
    }

    /// Whether an end tag's name closes an open element's. A start tag's name that became empty matches no end
    /// tag, whose first byte is never 0.
    bool sameName(const TagName& open, const TagName& name) const {
        return open.first == name.first && open.first != 0 && open.length == name.length &&
               text_.compare(open.rest, name.length, text_.substr(name.rest, name.length)) == 0;
    }

    std::string key(const TagName& name) const {
        std::string out(1, static_cast<char>(name.first));
        out.append(text_.substr(name.rest, name.length));
        return out;
    }

    /// An end tag that closed nothing: when an element of its name is open, the element opened first inside
    /// the nearest one is left open. Each open name is counted, so an end tag of no open name costs no walk.
    void noteIgnoredEndTag(const TagName& name) {
        if (name.first == 0) return;
        const auto found = openByName_.find(key(name));
        if (found == openByName_.end() || found->second == 0) return;
        for (std::size_t i = open_.size() - 1; i-- > 0;) {
            if (!sameName(open_[i].name, name)) continue;
            const OpenElement& inside = open_[i + 1];
            const std::size_t nameBegin = inside.at + 1;
            leftOpen_ = XmlStartTag{inside.at, std::string(text_.substr(nameBegin, nameEnd(nameBegin) - nameBegin))};
            return;
        }
    }

    std::optional<NestingExcess> startTag(std::size_t at) {
        const std::size_t nameBegin = at + 1;
        const std::size_t end = nameEnd(nameBegin);
        pos_ = end;
        bool empty = false;
        const int c = get();  // the character that ends the name is taken, whatever it is
        if (c != '>' && c != kEnd) {
            if (c == '/') unget(c);
            empty = attributes();
        }
        if (empty) return std::nullopt;
        open_.push_back({tagName(nameBegin, end, /*start=*/true), at});
        if (findLeftOpen_) ++openByName_[key(open_.back().name)];
        deepest_ = std::max<std::uint64_t>(deepest_, open_.size());
        if (open_.size() > limit_) return NestingExcess{at, std::string(text_.substr(nameBegin, end - nameBegin))};
        return std::nullopt;
    }

    /// The attributes of a start tag up to its end; whether it closed itself with "/>".
    bool attributes() {
        bool empty = false;
        while (pos_ < text_.size()) {
            const AttributeEnd end = attributeName(empty);
            if (end == AttributeEnd::ServerBlock) continue;
            if (end == AttributeEnd::TagEnds || !attributeValue()) break;
        }
        return empty;
    }

    /// Reads up to and over an attribute's name. TagEnds when the tag ends first: at ">" or "/>" (taken), at a
    /// "<" that starts no server block (left for the text) or at the end of the text.
    AttributeEnd attributeName(bool& empty) {
        int c;
        for (;;) {
            c = get();
            if (c == '/') {
                c = get();
                if (c == '>') {
                    empty = true;
                    return AttributeEnd::TagEnds;
                }
                unget(c);
                c = '/';
                break;
            }
            if (c == '>' || c == kEnd) return AttributeEnd::TagEnds;
            if (c == '<') {
                c = get();
                if (c == '%' || c == '?') {
                    return serverBlockInTag(c) ? AttributeEnd::ServerBlock : AttributeEnd::TagEnds;
                }
                unget(c);
                unget('<');
                return AttributeEnd::TagEnds;
            }
            if (c == '=' || c == '"' || c == '\'' || isWhite(c)) continue;
            break;
        }
        int last = c;
        std::size_t length = 0;
        for (;;) {
            if (c == '=' || c == '>' || c == '<' || c == kEnd) {
                unget(c);
                break;
            }
            if (last == '-' && (c == '"' || c == '\'')) {
                // The "-" before the quote leaves the name; a name of nothing else ends the tag.
                unget(c);
                if (--length == 0) return AttributeEnd::TagEnds;
                break;
            }
            if (isWhite(c)) break;
            if (c == '/') {
                c = get();
                unget(c);
                if (c == '>') break;  // the "/" is taken and the ">" left: the tag ends open
                c = '/';
            }
            ++length;
            last = c;
            c = get();
        }
        return AttributeEnd::Name;
    }

    /// "<%" or "<?" inside a tag, up to "%>" or "?>" (a doubled "%" or "?" does not end it): true when it held
    /// anything, so the tag goes on.
    bool serverBlockInTag(int mark) {
        const std::size_t begin = pos_;
        for (;;) {
            int c = get();
            if (c == kEnd) return pos_ > begin;
            if (c != mark) continue;
            c = get();
            if (c == kEnd) return true;
            if (c == '>') return pos_ - 2 > begin;
        }
    }

    /// An attribute's value after its name, if it has one; false when the tag ends at a "<" met in an unquoted
    /// value (libtidy puts a ">" back before it).
    bool attributeValue() {
        int c;
        do c = get();
        while (c != kEnd && isWhite(c));
        if (c != '=' && c != '"' && c != '\'') {
            unget(c);
            return true;
        }
        do c = get();
        while (c != kEnd && isWhite(c));
        int delimiter = 0;
        if (c == '"' || c == '\'') {
            delimiter = c;
        } else if (c == '<') {
            serverInstructionValue();
            return true;
        } else {
            unget(c);
        }
        for (;;) {
            c = get();
            if (c == kEnd) return true;
            if (delimiter != 0) {
                if (c == delimiter) return true;
            } else {
                if (c == '>') {
                    unget(c);
                    return true;
                }
                if (c == '"' || c == '\'') {
                    const int next = get();
                    unget(next);
                    if (next == '>') return true;
                }
                if (c == '<') {
                    unget(c);
                    return false;
                }
                if (c == '/') {
                    const int next = get();
                    unget(next);
                    if (next == '>') return true;  // "/>" ends the value; counted open (see the header)
                }
            }
            if (delimiter == 0 && isWhite(c)) return true;
        }
    }

    /// A value that starts with "<": up to ">" for "<%", "<?" and "<@" (taking it), else also up to white space;
    /// quoted parts inside stop at a ">" they meet.
    void serverInstructionValue() {
        const int first = get();
        const bool rule = first == '%' || first == '?' || first == '@';
        for (;;) {
            const int c = get();
            if (c == kEnd) return;
            if (c == '>') {
                if (!rule) unget(c);
                return;
            }
            if (!rule && isWhite(c)) return;
            if (c == '"' || c == '\'') {
                for (;;) {
                    const int q = get();
                    if (q == kEnd) return;
                    if (q == '>') {
                        unget(q);
                        return;
                    }
                    if (q == c) break;
                }
            }
        }
    }

    /// After "<!": a comment, a doctype, a marked section, or anything else up to the next ">".
    void declaration() {
        int c = get();
        if (c == '-') {
            c = get();
            if (c == '-') {
                skipPast("-->");  // the first "-->" after "<!--", which has no part in it
                return;
            }
        } else if (c == 'd' || c == 'D') {
            doctype();
            return;
        } else if (c == '[') {
            markedSection();
            return;
        }
        // The character read last is taken even when it is ">": the declaration ends at the next one.
        skipPast(">");
    }

    void doctype() {
        // The keyword, up to white space or ">", and the white space after it.
        for (;;) {
            int c = get();
            if (c == kEnd || c == '>') {
                unget(c);
                break;
            }
            if (!isWhite(c)) continue;
            do c = get();
            while (c != kEnd && isWhite(c));
            unget(c);
            break;
        }
        enum class State : std::uint8_t { Name, Between, Keyword, Quoted, Subset } state = State::Name;
        int delimiter = 0;
        for (;;) {
            const int c = get();
            if (c == kEnd) return;
            switch (state) {
            case State::Between:
                if (c == 'P' || c == 'p' || c == 'S' || c == 's') {
                    state = State::Keyword;
                } else if (c == '[') {
                    state = State::Subset;
                } else if (c == '"' || c == '\'') {
                    delimiter = c;
                    state = State::Quoted;
                } else if (c == '>') {
                    // A doctype without a valid name ends the element being parsed in libtidy; counting it as
                    // nothing keeps the measure on the safe side.
                    return;
                }
                break;
            case State::Name:
            case State::Keyword:
                if (isWhite(c) || c == '>' || (state == State::Name && c == '[')) {
                    if (!isWhite(c)) unget(c);
                    state = State::Between;
                }
                break;
            case State::Quoted:
                if (c == delimiter) state = State::Between;
                break;
            case State::Subset:
                if (c == ']') state = State::Between;
                break;
            }
        }
    }

    /// After "<![": a CDATA section up to the first "]]>", or another section up to "]>" (or "]-->").
    void markedSection() {
        if (text_.compare(pos_, 6, "CDATA[") == 0) {
            pos_ += 6;
            skipPast("]]>");
            return;
        }
        for (;;) {
            int c = get();
            if (c == kEnd) return;
            if (c != ']') continue;
            c = get();
            if (c == '>') return;
            if (c == '-') {
                c = get();
                if (c == '-') {
                    c = get();
                    if (c == '>') return;
                    unget(c);
                    unget('-');
                    unget('-');
                    continue;
                }
                unget(c);
                unget('-');
                continue;
            }
            unget(c);
        }
    }

    /// After "<?": up to "?>" (a "?" followed by another character takes that character too); "<?php" up to the
    /// first "?>"; "<?xml" and white space is read as a declaration with pseudo-attributes.
    void processingInstruction() {
        const std::size_t begin = pos_;
        for (;;) {
            int c = get();
            if (c == kEnd) return;
            const std::size_t read = pos_ - begin;
            if (read == 3 && text_.compare(begin, 3, "php") == 0) {
                skipPast("?>");
                return;
            }
            if (read == 4 && text_.compare(begin, 3, "xml") == 0 &&
                isWhite(static_cast<unsigned char>(text_[begin + 3]))) {
                xmlDeclaration();
                return;
            }
            if (c != '?') continue;
            c = get();
            if (c == '>') return;
        }
    }

    void xmlDeclaration() {
        for (;;) {
            int c = get();
            if (c == kEnd) return;
            if (isWhite(c)) continue;
            if (c != '?') {
                unget(c);
                bool empty = false;
                if (attributeName(empty) != AttributeEnd::Name) return;
                if (!attributeValue()) return;  // the ">" put back ends it
            }
            c = get();
            if (c == '>') return;
            unget(c);
        }
    }

    std::string_view text_;
    std::uint64_t limit_;
    bool findLeftOpen_;
    std::size_t pos_ = 0;
    std::vector<OpenElement> open_;
    std::uint64_t deepest_ = 0;
    std::unordered_map<std::string, std::uint64_t> openByName_;  // with findLeftOpen_: open elements per name
    std::optional<XmlStartTag> leftOpen_;
};
/// Whether libtidy's reader drops a byte as it reads: a control character but tab, line feed, carriage return and
/// escape. (Every other character, valid or not, reaches its lexer.)
bool droppedAsRead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != 0x1B;
}

/// The text as libtidy's XML reader reads it: without the bytes it drops. Only a text that has some is copied.
class ReadText {
public:
    explicit ReadText(std::string_view text) : read_(text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (droppedAsRead(text[i])) dropped_.push_back(i);
        if (dropped_.empty()) return;
        copy_.reserve(text.size() - dropped_.size());
        for (const char c : text)
            if (!droppedAsRead(c)) copy_.push_back(c);
        read_ = copy_;
    }
    ReadText(const ReadText&) = delete;
    ReadText& operator=(const ReadText&) = delete;

    std::string_view text() const { return read_; }

    /// The offset in the text of the byte at offset in text().
    std::size_t original(std::size_t offset) const {
        std::size_t before = 0;  // bytes dropped before the byte: the offset of each is past those of the bytes before it
        while (before < dropped_.size() && dropped_[before] <= offset + before) ++before;
        return offset + before;
    }

private:
    std::string_view read_;
    std::string copy_;
    std::vector<std::size_t> dropped_;  // their offsets in the text, ascending
};

}  // namespace

std::uint64_t xmlNestingDepth(std::string_view text) {
    const ReadText read(text);
    XmlNestingMeter meter(read.text(), std::numeric_limits<std::uint64_t>::max());
    meter.run();
    return meter.deepest();
}

std::optional<NestingExcess> findXmlNestingExcess(std::string_view text, std::int32_t limit) {
    if (limit < 1) return std::nullopt;
    const ReadText read(text);
    std::optional<NestingExcess> excess = XmlNestingMeter(read.text(), static_cast<std::uint64_t>(limit)).run();
    if (excess) excess->offset = read.original(excess->offset);
    return excess;
}

std::optional<XmlStartTag> findFirstXmlElementLeftOpen(std::string_view text) {
    const ReadText read(text);
    XmlNestingMeter meter(read.text(), std::numeric_limits<std::uint64_t>::max(), /*findLeftOpen=*/true);
    meter.run();
    std::optional<XmlStartTag> open = meter.leftOpen();
    if (open) open->offset = read.original(open->offset);
    return open;
}

}  // namespace engine
