// nestingdepth.cpp - the nesting measure: a scan of the tags with an explicit stack of open elements.
//
// The rules below are the ones under which libtidy closes elements; wherever it may keep an element open, the
// measure keeps it open too:
// - void elements, start tags written "<x/>" and "<x />" and script and style (whose content is text up to their
//   end tag) open no level; comments are passed over up to "-->".
// - An end tag closes the nearest open element of its name together with everything opened inside it, but only
//   when everything inside is of a kind libtidy closes with it (its scope below); otherwise it is ignored.
// - An inline end tag closes only its own element: libtidy reopens the inline elements opened inside it, so
//   they stay open here (the element becomes a gap that goes once everything above it is closed). The end of an
//   "a" closes what is inside it.
// - A start tag of an element with an optional end tag (p, li, dt, dd, td, th, tr, the row groups, option, ...)
//   and of "a" closes the nearest open element of its family when only elements of its scope lie above it; a
//   cell, row or list item outside its container gets the implied container libtidy gives it.
// - libtidy reopens every font element that was opened and not ended (in the current table cell) at the start
//   of each block, one inside the other, where other inline elements are reopened once per name. So a block
//   counts as one level plus one per such font element: a page of blocks nested inside font elements grows with
//   the square of their number, as libtidy's tree does.
// The font elements reopened over the whole page are counted too: below the depth limit, blocks after many
// open fonts still give libtidy a tree that grows with the square of their number, so past a bound linear in the
// page the page is refused like one nested too deeply.
// Each scope keeps a stack of the places of the open elements outside it, so "only elements of the scope lie
// above the nearest X" is one comparison, and the whole pass stays linear in the text. libtidy may still build a
// small multiple of the count where it invents elements the rules do not know of.
// An attribute is counted where a name begins inside a start tag: at a character outside a quoted value that
// follows white space, a quoted value or the tag's name, and does not follow "=" (an unquoted value).
#include "engine/nestingdepth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
namespace {

/// What an element is to the closing rules.
enum class Kind : std::uint8_t {
    Other,           // block elements and every element the table does not know
    Void,            // never has content
    Raw,             // script, style: text up to the end tag
    Inline,          // phrasing elements that libtidy reopens after misnesting
    Font,            // inline, but libtidy keeps it open where it closes the other inline elements
    Anchor,          // a
    Paragraph,       // p
    ListItem,        // li
    DefinitionItem,  // dt, dd
    Cell,            // td, th
    Row,             // tr
    RowGroup,        // thead, tbody, tfoot
    Caption,         // caption
    ColumnGroup,     // colgroup
    Option,          // option
    OptionGroup,     // optgroup
    Ruby,            // rt, rp
    Table,           // table
    List,            // ul, ol, dir, menu
    DefinitionList,  // dl
    Form,            // form
    Foreign,         // svg, math
    Count
};

constexpr std::size_t kKindCount = static_cast<std::size_t>(Kind::Count);

struct KnownElement {
    const char* name;
    Kind kind;
};

constexpr KnownElement kKnownElements[] = {
    // Void elements.
    {"area", Kind::Void}, {"base", Kind::Void}, {"basefont", Kind::Void}, {"bgsound", Kind::Void},
    {"br", Kind::Void}, {"col", Kind::Void}, {"command", Kind::Void}, {"embed", Kind::Void},
    {"frame", Kind::Void}, {"hr", Kind::Void}, {"image", Kind::Void}, {"img", Kind::Void},
    {"input", Kind::Void}, {"isindex", Kind::Void}, {"keygen", Kind::Void}, {"link", Kind::Void},
    {"meta", Kind::Void}, {"param", Kind::Void}, {"source", Kind::Void}, {"spacer", Kind::Void},
    {"track", Kind::Void}, {"wbr", Kind::Void},
    {"script", Kind::Raw}, {"style", Kind::Raw},
    // Phrasing elements.
    {"abbr", Kind::Inline}, {"acronym", Kind::Inline}, {"b", Kind::Inline}, {"bdi", Kind::Inline},
    {"bdo", Kind::Inline}, {"big", Kind::Inline}, {"blink", Kind::Inline}, {"cite", Kind::Inline},
    {"code", Kind::Inline}, {"data", Kind::Inline}, {"dfn", Kind::Inline}, {"em", Kind::Inline},
    {"i", Kind::Inline}, {"kbd", Kind::Inline}, {"mark", Kind::Inline}, {"nobr", Kind::Inline},
    {"q", Kind::Inline}, {"s", Kind::Inline}, {"samp", Kind::Inline}, {"small", Kind::Inline},
    {"span", Kind::Inline}, {"strike", Kind::Inline}, {"strong", Kind::Inline}, {"sub", Kind::Inline},
    {"sup", Kind::Inline}, {"time", Kind::Inline}, {"tt", Kind::Inline}, {"u", Kind::Inline},
    {"var", Kind::Inline},
    {"font", Kind::Font}, {"a", Kind::Anchor},
    // Elements whose end tag may be left out, and their containers.
    {"p", Kind::Paragraph}, {"li", Kind::ListItem}, {"dt", Kind::DefinitionItem}, {"dd", Kind::DefinitionItem},
    {"td", Kind::Cell}, {"th", Kind::Cell}, {"tr", Kind::Row}, {"thead", Kind::RowGroup},
    {"tbody", Kind::RowGroup}, {"tfoot", Kind::RowGroup}, {"caption", Kind::Caption},
    {"colgroup", Kind::ColumnGroup}, {"option", Kind::Option}, {"optgroup", Kind::OptionGroup},
    {"rt", Kind::Ruby}, {"rp", Kind::Ruby},
    {"table", Kind::Table}, {"ul", Kind::List}, {"ol", Kind::List}, {"dir", Kind::List}, {"menu", Kind::List},
    {"dl", Kind::DefinitionList}, {"form", Kind::Form}, {"svg", Kind::Foreign}, {"math", Kind::Foreign},
};

/// The scopes: which open elements a closing reaches across.
enum Scope : std::uint8_t {
    kPhraseScope,        // inline end tags and p: inline elements
    kItemScope,          // li, dt, dd, td, th, option, rt, rp, a starts: inline elements and p
    kRowScope,           // tr starts: those and cells
    kRowGroupScope,      // thead, tbody, tfoot starts: those and rows
    kBlockEndScope,      // other end tags: inline elements, p, list items and option
    kTablePartEndScope,  // the ends of cells, rows, row groups, captions: all but tables and lists
    kTableEndScope,      // the end of a table: all but lists
    kScopeCount
};

constexpr bool isInline(Kind kind) { return kind == Kind::Inline || kind == Kind::Font || kind == Kind::Anchor; }

constexpr bool inScope(Kind kind, Scope scope) {
    const bool list = kind == Kind::List || kind == Kind::DefinitionList;
    switch (scope) {
    case kPhraseScope:
        return isInline(kind);
    case kItemScope:
        return isInline(kind) || kind == Kind::Paragraph;
    case kRowScope:
        return isInline(kind) || kind == Kind::Paragraph || kind == Kind::Cell;
    case kRowGroupScope:
        return isInline(kind) || kind == Kind::Paragraph || kind == Kind::Cell || kind == Kind::Row;
    case kBlockEndScope:
        return isInline(kind) || kind == Kind::Paragraph || kind == Kind::ListItem ||
               kind == Kind::DefinitionItem || kind == Kind::Option;
    case kTablePartEndScope:
        return kind != Kind::Table && !list;
    case kTableEndScope:
        return !list;
    case kScopeCount:
        break;
    }
    return false;
}

/// Per kind, the scopes it lies outside of (bit per Scope).
constexpr std::array<std::uint16_t, kKindCount> kOutsideScopes = [] {
    std::array<std::uint16_t, kKindCount> masks{};
    for (std::size_t k = 0; k < kKindCount; ++k) {
        for (int s = 0; s < kScopeCount; ++s) {
            if (!inScope(static_cast<Kind>(k), static_cast<Scope>(s))) masks[k] |= static_cast<std::uint16_t>(1u << s);
        }
    }
    return masks;
}();

/// The scope a start tag closes its family's open element across; kScopeCount when it closes none.
constexpr Scope startScope(Kind kind) {
    switch (kind) {
    case Kind::Paragraph:
        return kPhraseScope;
    case Kind::ListItem:
    case Kind::DefinitionItem:
    case Kind::Cell:
    case Kind::Option:
    case Kind::Ruby:
    case Kind::Anchor:
        return kItemScope;
    case Kind::Row:
        return kRowScope;
    case Kind::RowGroup:
        return kRowGroupScope;
    default:
        return kScopeCount;
    }
}

/// Kinds whose members form one family for the start rule (a td closes an open th).
constexpr bool isFamily(Kind kind) { return startScope(kind) != kScopeCount || kind == Kind::ColumnGroup; }

/// The scope an end tag closes across.
constexpr Scope endScope(Kind kind) {
    switch (kind) {
    case Kind::Inline:
    case Kind::Font:
    case Kind::Anchor:
    case Kind::Paragraph:
        return kPhraseScope;
    case Kind::ListItem:
    case Kind::DefinitionItem:
    case Kind::Cell:
    case Kind::Row:
    case Kind::RowGroup:
    case Kind::Caption:
    case Kind::ColumnGroup:
        return kTablePartEndScope;
    case Kind::Table:
        return kTableEndScope;
    default:
        return kBlockEndScope;
    }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_' || c == '.';
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

class NestingMeter {
public:
    NestingMeter(std::string_view text, std::int32_t limit, std::int32_t attributeLimit)
        : text_(text), limit_(limit < 1 ? 0 : static_cast<std::uint64_t>(limit)),
          attributeLimit_(attributeLimit < 1 ? 0 : static_cast<std::uint64_t>(attributeLimit)),
          reopenedFontBound_(std::max<std::uint64_t>(text.size(), kMinReopenedFontBound)) {
        for (const KnownElement& known : kKnownElements) addId(known.name, known.kind);
    }

    std::optional<NestingExcess> run() {
        std::size_t i = 0;
        while (i < text_.size()) {
            const void* lt = std::memchr(text_.data() + i, '<', text_.size() - i);
            if (!lt) break;
            i = static_cast<std::size_t>(static_cast<const char*>(lt) - text_.data());
            if (text_.compare(i, 4, "<!--") == 0) {
                i = afterComment(i);
            } else if (i + 1 < text_.size() && isAsciiLetter(text_[i + 1])) {
                if (auto excess = startTag(i)) return excess;
                i = resume_;
            } else if (i + 2 < text_.size() && text_[i + 1] == '/' && isAsciiLetter(text_[i + 2])) {
                i = endTag(i);
            } else {
                ++i;  // text, a declaration or a processing instruction: its content is scanned as text
            }
        }
        return std::nullopt;
    }

private:
    struct Entry {
        std::int32_t id;
        Kind kind;
        bool closed;                ///< a gap: closed by its end tag while inline elements inside stay open
        std::uint64_t levels;       ///< 1, plus the font elements libtidy reopens inside a block
        std::uint64_t outerFonts;   ///< for a cell: the pending font elements outside it
    };

    std::int32_t idOf(const std::string& lowerName, Kind kind = Kind::Other) {
        if (const auto found = ids_.find(lowerName); found != ids_.end()) return found->second;
        return addId(lowerName, kind);
    }

    std::int32_t addId(std::string_view lowerName, Kind kind) {
        const auto [it, added] = ids_.try_emplace(std::string(lowerName), static_cast<std::int32_t>(kinds_.size()));
        if (added) {
            kinds_.push_back(kind);
            openByName_.emplace_back();
        }
        return it->second;
    }

    /// Reads the name at begin (lower case) and answers its end.
    std::size_t readName(std::size_t begin) {
        std::size_t end = begin;
        while (end < text_.size() && isNameChar(text_[end])) ++end;
        name_.assign(text_.data() + begin, end - begin);
        for (char& c : name_) c = lower(c);
        return end;
    }

    std::size_t afterComment(std::size_t at) {
        // libtidy ends a comment at the first "-->" after "<!--"; one that never ends is scanned as text, so
        // nothing is passed over that libtidy might parse.
        if (at + 4 >= noCommentEndFrom_) return at + 4;
        const std::size_t end = text_.find("-->", at + 4);
        if (end == std::string_view::npos) {
            noCommentEndFrom_ = at + 4;
            return at + 4;
        }
        return end + 3;
    }

    /// Where text of a raw element opened before from ends: the "<" of the next "</name" in any case, or npos.
    std::size_t rawTextEnd(std::size_t from, const std::string& name, std::size_t& noEndFrom) {
        if (from >= noEndFrom) return std::string_view::npos;
        for (std::size_t at = from; (at = text_.find("</", at)) != std::string_view::npos; at += 2) {
            std::size_t k = 0;
            while (k < name.size() && at + 2 + k < text_.size() && lower(text_[at + 2 + k]) == name[k]) ++k;
            if (k == name.size()) return at;
        }
        noEndFrom = from;
        return std::string_view::npos;
    }

    /// Scans the rest of a start tag from the end of its name; sets resume_ and attributes_ and answers whether
    /// it closes itself ("/>" after white space, the name or a quoted value, outside a quoted value).
    bool scanStartTag(std::size_t from) {
        bool inQuote = false;
        bool inWord = true;  // the name, an attribute's name or an unquoted value
        char quote = 0;
        char lastSignificant = 0;
        std::size_t quoteEnd = std::string_view::npos;
        attributes_ = 0;
        for (std::size_t k = from; k < text_.size(); ++k) {
            const char c = text_[k];
            if (c == '<') {
                resume_ = k;  // libtidy starts a new tag here as well
                return false;
            }
            if (c == '>') {
                resume_ = k + 1;
                if (inQuote || k == from || text_[k - 1] != '/') return false;
                const std::size_t slash = k - 1;
                return slash == from || isSpace(text_[slash - 1]) || slash - 1 == quoteEnd;
            }
            if (inQuote) {
                if (c != quote) {
                    // The rest of the quoted value up to its quote, or a "<" or ">", which the checks above take.
                    while (k + 1 < text_.size()) {
                        const char next = text_[k + 1];
                        if (next == quote || next == '<' || next == '>') break;
                        ++k;
                    }
                    continue;
                }
                inQuote = false;
                inWord = false;
                quoteEnd = k;
                lastSignificant = c;
            } else if ((c == '"' || c == '\'') && lastSignificant == '=') {
                inQuote = true;
                quote = c;
            } else if (isSpace(c) || c == '=') {
                inWord = false;
                if (c == '=') lastSignificant = c;
            } else {
                if (!inWord && c != '/' && lastSignificant != '=') ++attributes_;
                inWord = true;
                lastSignificant = c;
            }
        }
        resume_ = text_.size();
        return false;
    }

    std::optional<NestingExcess> startTag(std::size_t at) {
        const std::size_t nameEnd = readName(at + 1);
        const std::int32_t id = idOf(name_);
        const Kind kind = kinds_[static_cast<std::size_t>(id)];
        const bool selfClosing = scanStartTag(nameEnd);
        if (attributeLimit_ > 0 && attributes_ > attributeLimit_) {
            return NestingExcess{at, name_, ExcessKind::Attributes};
        }
        if (kind == Kind::Void || selfClosing) return std::nullopt;
        if (kind == Kind::Raw) {
            std::size_t& noEndFrom = name_ == "script" ? noScriptEndFrom_ : noStyleEndFrom_;
            const std::size_t end = rawTextEnd(resume_, name_, noEndFrom);
            if (end != std::string_view::npos) resume_ = end;
            return std::nullopt;
        }
        if (limit_ == 0) return std::nullopt;
        if (const Scope scope = startScope(kind); scope != kScopeCount) {
            const std::int32_t open = nearest(openByKind_[static_cast<std::size_t>(kind)]);
            if (open >= 0 && open >= nearest(outside_[scope])) popTo(open);
        } else if (kind == Kind::ColumnGroup) {
            const std::int32_t open = nearest(openByKind_[static_cast<std::size_t>(kind)]);
            if (open >= 0 && static_cast<std::size_t>(open) + 1 == stack_.size()) popTo(open);
        }
        pushImpliedContainers(kind);
        push(id, kind);
        if (depth_ > limit_) return NestingExcess{at, name_, ExcessKind::Depth};
        if (reopenedFonts_ > reopenedFontBound_) return NestingExcess{at, name_, ExcessKind::ReopenedFonts};
        return std::nullopt;
    }

    /// libtidy puts a cell, row or list item that is not inside its container into an implied one.
    void pushImpliedContainers(Kind kind) {
        const Kind top = stack_.empty() ? Kind::Other : stack_.back().kind;
        const bool inTable = top == Kind::Table || top == Kind::RowGroup;
        switch (kind) {
        case Kind::Cell:
            if (top == Kind::Row) break;
            if (!inTable) push(idOf("table"), Kind::Table);
            push(idOf("tr"), Kind::Row);
            break;
        case Kind::Row:
            if (!inTable) push(idOf("table"), Kind::Table);
            break;
        case Kind::ListItem:
            if (top != Kind::List) push(idOf("ul"), Kind::List);
            break;
        case Kind::DefinitionItem:
            if (top != Kind::DefinitionList) push(idOf("dl"), Kind::DefinitionList);
            break;
        default:
            break;
        }
    }

    std::size_t endTag(std::size_t at) {
        const std::size_t nameEnd = readName(at + 2);
        const auto it = ids_.find(name_);
        if (it == ids_.end()) return nameEnd;
        const std::int32_t id = it->second;
        const Kind kind = kinds_[static_cast<std::size_t>(id)];
        const std::int32_t open = nearest(openByName_[static_cast<std::size_t>(id)]);
        if (kind == Kind::Font && open < 0 && fontsPending_ > 0) --fontsPending_;  // one libtidy would reopen
        if (open < 0 || open < nearest(outside_[endScope(kind)])) return nameEnd;
        if (kind == Kind::Font && fontsPending_ > 0) --fontsPending_;
        if ((kind == Kind::Inline || kind == Kind::Font) && static_cast<std::size_t>(open) + 1 < stack_.size()) {
            // libtidy reopens the inline elements opened inside: they stay, this one becomes a gap.
            stack_[static_cast<std::size_t>(open)].closed = true;
            openByName_[static_cast<std::size_t>(id)].pop_back();
        } else {
            popTo(open);
        }
        return nameEnd;
    }

    static std::int32_t nearest(const std::vector<std::int32_t>& places) { return places.empty() ? -1 : places.back(); }

    void push(std::int32_t id, Kind kind) {
        const auto place = static_cast<std::int32_t>(stack_.size());
        Entry entry{id, kind, false, 1, 0};
        if (kind == Kind::Cell) {
            // A cell starts with no font elements to reopen; those outside come back after it.
            entry.outerFonts = std::exchange(fontsPending_, 0);
        } else if (!isInline(kind)) {
            entry.levels += fontsPending_;
            reopenedFonts_ += fontsPending_;
        }
        if (kind == Kind::Font) ++fontsPending_;
        depth_ += entry.levels;
        stack_.push_back(entry);
        openByName_[static_cast<std::size_t>(id)].push_back(place);
        if (isFamily(kind)) openByKind_[static_cast<std::size_t>(kind)].push_back(place);
        const std::uint16_t outside = kOutsideScopes[static_cast<std::size_t>(kind)];
        for (int s = 0; s < kScopeCount; ++s) {
            if (outside & (1u << s)) outside_[s].push_back(place);
        }
    }

    void popTop() {
        const Entry entry = stack_.back();
        stack_.pop_back();
        depth_ -= entry.levels;
        if (entry.kind == Kind::Cell) fontsPending_ = entry.outerFonts;
        if (!entry.closed) openByName_[static_cast<std::size_t>(entry.id)].pop_back();
        if (isFamily(entry.kind)) openByKind_[static_cast<std::size_t>(entry.kind)].pop_back();
        const std::uint16_t outside = kOutsideScopes[static_cast<std::size_t>(entry.kind)];
        for (int s = 0; s < kScopeCount; ++s) {
            if (outside & (1u << s)) outside_[s].pop_back();
        }
    }

    /// Closes the element at place and everything above it, then the gaps that are on top.
    void popTo(std::int32_t place) {
        while (stack_.size() > static_cast<std::size_t>(place)) popTop();
        while (!stack_.empty() && stack_.back().closed) popTop();
    }

    std::string_view text_;
    std::uint64_t limit_;             ///< 0: the depth is not measured
    std::uint64_t attributeLimit_;    ///< 0: attributes are not counted
    std::uint64_t attributes_ = 0;    ///< of the start tag scanned last
    std::uint64_t depth_ = 0;         ///< levels of the open elements
    std::uint64_t fontsPending_ = 0;  ///< font elements opened and not ended in the current cell
    std::uint64_t reopenedFonts_ = 0;  ///< font elements libtidy reopens in the blocks so far
    std::uint64_t reopenedFontBound_ = 0;
    std::size_t resume_ = 0;
    std::string name_;
    std::unordered_map<std::string, std::int32_t> ids_;
    std::vector<Kind> kinds_;
    std::vector<Entry> stack_;
    std::vector<std::vector<std::int32_t>> openByName_;                 ///< per name id: places of its open elements
    std::array<std::vector<std::int32_t>, kKindCount> openByKind_;      ///< per family kind: places
    std::array<std::vector<std::int32_t>, kScopeCount> outside_;        ///< per scope: places of elements outside it
    std::size_t noCommentEndFrom_ = std::string_view::npos;
    std::size_t noScriptEndFrom_ = std::string_view::npos;
    std::size_t noStyleEndFrom_ = std::string_view::npos;
};

}  // namespace

std::optional<NestingExcess> findNestingExcess(std::string_view text, std::int32_t limit,
                                               std::int32_t attributeLimit) {
    if (limit < 1 && attributeLimit < 1) return std::nullopt;
    return NestingMeter(text, limit, attributeLimit).run();
}

}  // namespace engine
