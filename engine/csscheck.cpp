// csscheck.cpp - the CSS tokenizer and the rule and declaration parser of the CSS check.
//
// The parser is a loop over tokens with explicit state: a stack of blocks that hold rules or declarations
// (frames), the item being read in the innermost frame (a rule's prelude, an at-rule's prelude, a declaration),
// and a stack of the simple blocks ("(", "[", "{" and functions) open inside that item. Recovery follows the CSS
// syntax module where it is clear (a declaration ends at ";" or "}", a simple block runs to its own closer), and
// otherwise resumes at the next ";" or "}" so that one mistake gives one message.
#include "engine/csscheck.h"

#include "core/char16.h"
#include "engine/cssproperties.h"
#include "engine/messageids.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

// The tokenizer reads the text as it stands, without turning CR LF into one line break first, so
// code that must treat the pair as one break looks for it itself (consumeEscape, consumeString).
bool isNewline(char16_t c) noexcept { return c == u'\n' || c == u'\r' || c == u'\f'; }
bool isCssSpace(char16_t c) noexcept { return c == u' ' || c == u'\t' || isNewline(c); }
// Units from 0x80 up count as name characters, both halves of a surrogate pair included, so a name
// is never cut in the middle of a character outside the basic plane.
bool isNameStart(char16_t c) noexcept { return isAsciiLetter(c) || c == u'_' || c >= 0x80; }
bool isNameChar(char16_t c) noexcept { return isNameStart(c) || isAsciiDigit(c) || c == u'-'; }
// Tab, line feed, form feed and carriage return are left out on purpose: consumeUrl treats them as
// white space, not as characters that spoil an unquoted address.
bool isNonPrintable(char16_t c) noexcept {
    return c <= 0x8 || c == 0xB || (c >= 0xE && c <= 0x1F) || c == 0x7F;
}

}  // namespace

// A backslash before a line break is no escape. A backslash as the last unit of the text is one,
// which is why consumeEscape checks for the end after stepping over it.
bool CssTokenizer::validEscape(std::size_t at) const noexcept {
    return at < text_.size() && text_[at] == u'\\' && !(at + 1 < text_.size() && isNewline(text_[at + 1]));
}

// Looks ahead without moving pos_. After "-" a name start, a second "-" or an escape must follow:
// "-a" and "--x" start identifiers, "-1" and a lone "-" do not.
bool CssTokenizer::startsIdentifier(std::size_t at) const noexcept {
    if (at >= text_.size()) return false;
    const char16_t c = text_[at];
    if (c == u'-') {
        return at + 1 < text_.size() &&
               (isNameStart(text_[at + 1]) || text_[at + 1] == u'-' || validEscape(at + 1));
    }
    return isNameStart(c) || validEscape(at);
}

// Needs a digit within reach: "5", ".5", "+5" and "+.5" start numbers, "." and "+." do not. Like
// startsIdentifier it only looks, so callers may try it first and fall back to something else.
bool CssTokenizer::startsNumber(std::size_t at) const noexcept {
    if (at >= text_.size()) return false;
    const auto digitAt = [this](std::size_t i) { return i < text_.size() && isAsciiDigit(text_[i]); };
    const char16_t c = text_[at];
    if (c == u'+' || c == u'-') {
        return digitAt(at + 1) || (at + 1 < text_.size() && text_[at + 1] == u'.' && digitAt(at + 2));
    }
    if (c == u'.') return digitAt(at + 1);
    return isAsciiDigit(c);
}

// Expects pos_ on a backslash that validEscape accepted. It moves past the escape only; nothing is
// decoded, since tokens are ranges of the text.
void CssTokenizer::consumeEscape() noexcept {
    ++pos_;  // the backslash
    if (pos_ >= text_.size()) return;
    // An escape that is not hexadecimal takes one unit. If that is the first half of a surrogate
    // pair, the second half is read next as an ordinary name character.
    if (!isAsciiHexDigit(text_[pos_])) {
        ++pos_;
        return;
    }
    // At most six hex digits belong to the escape, and one white space after them ends it and is
    // swallowed. In "\26 B" the escape is "\26 " and the name goes on with "B"; without this the
    // name would break at the space.
    for (int n = 0; n < 6 && pos_ < text_.size() && isAsciiHexDigit(text_[pos_]); ++n) ++pos_;
    if (pos_ < text_.size() && isCssSpace(text_[pos_])) {
        const bool crlf = text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n';
        pos_ += crlf ? 2 : 1;
    }
}

// May consume nothing, so callers first make sure that a name character or an escape stands at
// pos_; next() relies on that to move forward.
void CssTokenizer::consumeName() noexcept {
    while (pos_ < text_.size()) {
        if (isNameChar(text_[pos_])) {
            ++pos_;
        } else if (validEscape(pos_)) {
            consumeEscape();
        } else {
            break;
        }
    }
}

// Called only where a digit, or a sign or dot that startsNumber accepted, stands at pos_.
// "1.5e3px" is read as 1, .5, e3 and then the unit px, giving one Dimension from begin to the end
// of the unit.
CssToken CssTokenizer::consumeNumeric(std::size_t begin) noexcept {
    const auto digits = [this] {
        while (pos_ < text_.size() && isAsciiDigit(text_[pos_])) ++pos_;
    };
    if (text_[pos_] == u'+' || text_[pos_] == u'-') ++pos_;
    digits();
    // The dot is part of the number only when a digit follows it; in "1." the number ends after 1
    // and the dot becomes a token of its own.
    if (pos_ + 1 < text_.size() && text_[pos_] == u'.' && isAsciiDigit(text_[pos_ + 1])) {
        ++pos_;
        digits();
    }
    // An "e" is an exponent only with a digit after it or after its sign. In "1em" the "m" rules
    // that out, so pos_ stays on the "e" and the unit is read as "em"; in "1e3" all three units
    // are the number.
    if (pos_ + 1 < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
        const std::size_t sign = text_[pos_ + 1] == u'+' || text_[pos_ + 1] == u'-' ? 1 : 0;
        if (pos_ + 1 + sign < text_.size() && isAsciiDigit(text_[pos_ + 1 + sign])) {
            pos_ += 1 + sign;
            digits();
        }
    }
    if (startsIdentifier(pos_)) {
        consumeName();
        return {CssTokenType::Dimension, begin, pos_};
    }
    if (pos_ < text_.size() && text_[pos_] == u'%') {
        ++pos_;
        return {CssTokenType::Percentage, begin, pos_};
    }
    return {CssTokenType::Number, begin, pos_};
}

// Reads a name and then decides by the next unit: without "(" it is an Ident, with it the "("
// becomes part of the Function token. The parser therefore treats a Function token as an opener by
// itself.
CssToken CssTokenizer::consumeIdentLike(std::size_t begin) noexcept {
    consumeName();
    if (pos_ >= text_.size() || text_[pos_] != u'(') return {CssTokenType::Ident, begin, pos_};
    ++pos_;
    // Four units including the "(" means the name was written plainly as "url" in any case. A
    // spelling with escapes is longer and stays a Function.
    if (pos_ - begin == 4 && asciiEqualNoCase(text_.substr(begin, 3), u"url")) {
        std::size_t at = pos_;
        while (at < text_.size() && isCssSpace(text_[at])) ++at;
        // A quote after optional spaces makes url( an ordinary function holding a String token.
        // Only the local position moved during the look ahead, so in that case the spaces are
        // still there to be read as tokens. At the end of the text consumeUrl is called, and it
        // marks the token unclosed.
        if (at >= text_.size() || (text_[at] != u'"' && text_[at] != u'\'')) return consumeUrl(begin);
    }
    return {CssTokenType::Function, begin, pos_};
}

// Ends in one of three ways: String at the matching quote, BadString at a bare line break, or
// String with unclosed set at the end of the text. The other kind of quote is ordinary content.
CssToken CssTokenizer::consumeString(std::size_t begin, char16_t quote) noexcept {
    ++pos_;
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (c == quote) {
            ++pos_;
            return {CssTokenType::String, begin, pos_};
        }
        if (isNewline(c)) return {CssTokenType::BadString, begin, pos_};  // the line break is not part of it
        if (c == u'\\') {
            // A backslash as the last unit is taken alone; the loop then ends and the string comes
            // back unclosed.
            if (pos_ + 1 >= text_.size()) {
                ++pos_;
            } else if (isNewline(text_[pos_ + 1])) {
                // CR LF after the backslash is one line break, so three units are passed. Passing
                // only two would leave the LF behind, and it would end the string as a BadString.
                const bool crlf = text_[pos_ + 1] == u'\r' && pos_ + 2 < text_.size() && text_[pos_ + 2] == u'\n';
                pos_ += crlf ? 3 : 2;  // an escaped line break continues the string
            } else {
                consumeEscape();
            }
            continue;
        }
        ++pos_;
    }
    return {CssTokenType::String, begin, pos_, true};
}

// Reads the unquoted form after "url(" up to its ")" as one token. White space is allowed only at
// the two ends: "url( a.png )" is a Url, while "url(a b)" turns bad at the "b" and is passed over
// up to its ")".
CssToken CssTokenizer::consumeUrl(std::size_t begin) noexcept {
    const auto skipSpace = [this] {
        while (pos_ < text_.size() && isCssSpace(text_[pos_])) ++pos_;
    };
    // Passes over the rest of a spoiled address so that its pieces are not read as tokens and
    // reported again. Escapes are stepped over whole, so "\)" does not end it.
    const auto badRemnants = [&]() -> CssToken {
        while (pos_ < text_.size()) {
            if (text_[pos_] == u')') {
                ++pos_;
                return {CssTokenType::BadUrl, begin, pos_};
            }
            if (validEscape(pos_)) {
                consumeEscape();
            } else {
                ++pos_;
            }
        }
        return {CssTokenType::BadUrl, begin, pos_, true};
    };
    skipSpace();
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (c == u')') {
            ++pos_;
            return {CssTokenType::Url, begin, pos_};
        }
        if (isCssSpace(c)) {
            skipSpace();
            // The ")" is left for the next round of the loop, which closes the token in the usual
            // place.
            if (pos_ < text_.size() && text_[pos_] == u')') continue;
            if (pos_ >= text_.size()) break;
            return badRemnants();
        }
        if (c == u'"' || c == u'\'' || c == u'(' || isNonPrintable(c)) return badRemnants();
        if (c == u'\\') {
            // A backslash before a line break is not an escape here, unlike in a string, where it
            // continues the text.
            if (!validEscape(pos_)) return badRemnants();
            consumeEscape();
            continue;
        }
        ++pos_;
    }
    return {CssTokenType::Url, begin, pos_, true};
}

// Gives back the token at pos_ and moves past it. Except at the end of the text at least one unit
// is consumed, so a caller that loops until End finishes; further calls give End again. Tokens
// hold offsets into the text, and one begins where the one before it ended.
CssToken CssTokenizer::next() noexcept {
    if (pos_ >= text_.size()) return {CssTokenType::End, text_.size(), text_.size()};
    const std::size_t begin = pos_;
    const char16_t c = text_[pos_];
    const auto single = [&](CssTokenType type) -> CssToken {
        ++pos_;
        return {type, begin, pos_};
    };
    if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'*') {
        const std::size_t close = text_.find(u"*/", pos_ + 2);
        if (close == std::u16string_view::npos) {
            pos_ = text_.size();
            return {CssTokenType::Comment, begin, pos_, true};
        }
        pos_ = close + 2;
        return {CssTokenType::Comment, begin, pos_};
    }
    if (isCssSpace(c)) {
        while (pos_ < text_.size() && isCssSpace(text_[pos_])) ++pos_;
        return {CssTokenType::Whitespace, begin, pos_};
    }
    switch (c) {
    case u'"':
    case u'\'':
        return consumeString(begin, c);
    case u'#':
        // A name character is enough here, not a name start, so "#123" is a Hash like "#abc". A
        // "#" before anything else is a plain delimiter.
        if (pos_ + 1 < text_.size() && (isNameChar(text_[pos_ + 1]) || validEscape(pos_ + 1))) {
            ++pos_;
            consumeName();
            return {CssTokenType::Hash, begin, pos_};
        }
        return single(CssTokenType::Delim);
    case u'(': return single(CssTokenType::OpenParen);
    case u')': return single(CssTokenType::CloseParen);
    case u'[': return single(CssTokenType::OpenSquare);
    case u']': return single(CssTokenType::CloseSquare);
    case u'{': return single(CssTokenType::OpenCurly);
    case u'}': return single(CssTokenType::CloseCurly);
    case u',': return single(CssTokenType::Comma);
    case u':': return single(CssTokenType::Colon);
    case u';': return single(CssTokenType::Semicolon);
    case u'+':
    case u'.':
        // ".5" is a number, while in ".note" the dot is a delimiter and the name comes as the next
        // token.
        if (startsNumber(pos_)) return consumeNumeric(begin);
        return single(CssTokenType::Delim);
    // The order of the tests matters. Numbers go first for "-1". Then "-->" must be tried before
    // identifiers, because startsIdentifier accepts "--" and would otherwise split it into the
    // name "--" and a ">".
    case u'-':
        if (startsNumber(pos_)) return consumeNumeric(begin);
        if (text_.substr(pos_, 3) == u"-->") {
            pos_ += 3;
            return {CssTokenType::Cdc, begin, pos_};
        }
        if (startsIdentifier(pos_)) return consumeIdentLike(begin);
        return single(CssTokenType::Delim);
    case u'<':
        // substr shortens itself at the end of the text, so the comparison simply fails when fewer
        // than four units are left.
        if (text_.substr(pos_, 4) == u"<!--") {
            pos_ += 4;
            return {CssTokenType::Cdo, begin, pos_};
        }
        return single(CssTokenType::Delim);
    case u'@':
        if (startsIdentifier(pos_ + 1)) {
            ++pos_;
            consumeName();
            return {CssTokenType::AtKeyword, begin, pos_};
        }
        return single(CssTokenType::Delim);
    case u'\\':
        // An escape can begin a name, so this path also reaches Function tokens. A backslash
        // before a line break is left as a delimiter.
        if (validEscape(pos_)) return consumeIdentLike(begin);
        return single(CssTokenType::Delim);
    default:
        break;
    }
    if (isAsciiDigit(c)) return consumeNumeric(begin);
    if (isNameStart(c)) return consumeIdentLike(begin);
    return single(CssTokenType::Delim);
}

namespace {

// What a block of an at-rule holds.
enum class BlockKind : std::uint8_t { Rules, Declarations, Opaque };

// How an at-rule ends: Statement at ";", Block with a "{", Either in both ways. Unknown draws a
// warning when the rule starts and is then read like Either, without complaint about how it ends.
enum class AtRuleForm : std::uint8_t { Statement, Block, Either, Unknown };

// For a rule that is not in the table atRuleInfo gives an empty name, so later comparisons such as
// the one with "import" do not match.
struct AtRuleInfo {
    std::u16string_view name;
    AtRuleForm form;
    BlockKind block;
};

// Sorted by name. Names are compared without a vendor prefix ("-webkit-keyframes" is "keyframes").
constexpr AtRuleInfo kAtRules[] = {
    {u"bottom-center", AtRuleForm::Block, BlockKind::Declarations},
    {u"bottom-left", AtRuleForm::Block, BlockKind::Declarations},
    {u"bottom-left-corner", AtRuleForm::Block, BlockKind::Declarations},
    {u"bottom-right", AtRuleForm::Block, BlockKind::Declarations},
    {u"bottom-right-corner", AtRuleForm::Block, BlockKind::Declarations},
    {u"charset", AtRuleForm::Statement, BlockKind::Opaque},
    {u"color-profile", AtRuleForm::Block, BlockKind::Declarations},
    {u"container", AtRuleForm::Block, BlockKind::Rules},
    {u"counter-style", AtRuleForm::Block, BlockKind::Declarations},
    {u"document", AtRuleForm::Block, BlockKind::Rules},
    {u"font-face", AtRuleForm::Block, BlockKind::Declarations},
    {u"font-feature-values", AtRuleForm::Block, BlockKind::Opaque},
    {u"font-palette-values", AtRuleForm::Block, BlockKind::Declarations},
    {u"import", AtRuleForm::Statement, BlockKind::Opaque},
    {u"keyframes", AtRuleForm::Block, BlockKind::Rules},
    {u"layer", AtRuleForm::Either, BlockKind::Rules},
    {u"left-bottom", AtRuleForm::Block, BlockKind::Declarations},
    {u"left-middle", AtRuleForm::Block, BlockKind::Declarations},
    {u"left-top", AtRuleForm::Block, BlockKind::Declarations},
    {u"media", AtRuleForm::Block, BlockKind::Rules},
    {u"namespace", AtRuleForm::Statement, BlockKind::Opaque},
    {u"page", AtRuleForm::Block, BlockKind::Declarations},
    {u"property", AtRuleForm::Block, BlockKind::Declarations},
    {u"right-bottom", AtRuleForm::Block, BlockKind::Declarations},
    {u"right-middle", AtRuleForm::Block, BlockKind::Declarations},
    {u"right-top", AtRuleForm::Block, BlockKind::Declarations},
    {u"scope", AtRuleForm::Block, BlockKind::Rules},
    {u"starting-style", AtRuleForm::Block, BlockKind::Rules},
    {u"supports", AtRuleForm::Block, BlockKind::Rules},
    {u"top-center", AtRuleForm::Block, BlockKind::Declarations},
    {u"top-left", AtRuleForm::Block, BlockKind::Declarations},
    {u"top-left-corner", AtRuleForm::Block, BlockKind::Declarations},
    {u"top-right", AtRuleForm::Block, BlockKind::Declarations},
    {u"top-right-corner", AtRuleForm::Block, BlockKind::Declarations},
    {u"viewport", AtRuleForm::Block, BlockKind::Declarations},
};

// The comparison is strict, so a name entered twice stops the build just as a wrong order does.
// New entries must go in at their sorted place.
constexpr bool atRulesSorted() {
    for (std::size_t i = 1; i < std::size(kAtRules); ++i) {
        if (!(kAtRules[i - 1].name < kAtRules[i].name)) return false;
    }
    return true;
}
static_assert(atRulesSorted(), "atRuleInfo searches the table by halves");

/// The at-rule named (without "@"), its vendor prefix taken off; form Unknown for a name not in the table.
AtRuleInfo atRuleInfo(std::u16string_view written) {
    // The table is in lower case, so the name is folded first: "@MEDIA" and "@media" find the same
    // entry.
    std::u16string name;
    name.reserve(written.size());
    for (const char16_t c : written) name.push_back(asciiToLower(c));
    bool prefixed = false;
    // A prefix runs from a leading "-" to the next one: in "-webkit-keyframes" that dash is at
    // index 7, so eight units go and "keyframes" is left. A name with only the leading dash, such
    // as "-foo", is kept whole and does not count as prefixed.
    if (name.size() > 1 && name[0] == u'-') {
        const std::size_t dash = name.find(u'-', 1);
        if (dash != std::u16string::npos) {
            name.erase(0, dash + 1);
            prefixed = true;
        }
    }
    const auto it = std::lower_bound(std::begin(kAtRules), std::end(kAtRules), std::u16string_view(name),
                                     [](const AtRuleInfo& info, std::u16string_view n) { return info.name < n; });
    // lower_bound gives the first entry not less than the name, which may be a different one or
    // the end, so equality must still be checked.
    if (it != std::end(kAtRules) && it->name == name) return *it;
    // A vendor's own at-rule is its business: its block is read without checks.
    return {{}, prefixed ? AtRuleForm::Either : AtRuleForm::Unknown, BlockKind::Opaque};
}

std::int32_t cssId(const char* key) { return messageIdForKey(key); }

// Only meaningful for openers; a type that is neither "[" nor "{" gets ")".
char16_t closerOf(CssTokenType opener) {
    switch (opener) {
    case CssTokenType::OpenSquare: return u']';
    case CssTokenType::OpenCurly: return u'}';
    default: return u')';  // "(" and functions
    }
}

// One object reads one text once. A token goes first to the innermost simple block, if one is
// open, and otherwise to the handler of the innermost frame, which acts according to item_.
// Opening a frame resets item_, so there is one item at a time and no item to return to after the
// block's "}". The text is held as a view and must outlive the parser.
class CssParser {
public:
    CssParser(std::u16string_view text, CssInput input, SyntaxMessages& messages)
        : tokens_(text), text_(text), input_(input), messages_(messages) {
        // The outermost frame has no "{" of its own and is never popped, so frames_.back() is
        // valid throughout. Input other than a style sheet starts directly in a list of
        // declarations.
        frames_.push_back({input == CssInput::StyleSheet ? BlockKind::Rules : BlockKind::Declarations, 0});
    }

    void run() {
        for (;;) {
            // Tested before each token, so a long text with many mistakes is not read to its end.
            // finish() is not called on this path.
            if (messages_.full()) return;  // nothing more can be reported
            const CssToken token = tokens_.next();
            if (token.type == CssTokenType::End) {
                finish();
                return;
            }
            // White space and comments stop here and leave the item as it is; handlers see the
            // tokens around them as neighbours. Only white space sets valueSpace_, a comment does
            // not.
            if (token.type == CssTokenType::Whitespace) {
                // White space matters only between the parts of a value (see startsDeclaration).
                if (item_ == Item::Value && blocks_.empty()) valueSpace_ = true;
                continue;
            }
            if (token.type == CssTokenType::Comment) {
                if (token.unclosed) error("CSS_UNCLOSED_COMMENT", token.begin, 2, u"Comment is not closed");
                continue;
            }
            // A bad token is reported once here and then handed on like any other, so it still
            // counts as part of a value or prelude and causes no second message there.
            reportBadToken(token);
            // Open simple blocks come before the frames: a ";", "{" or "}" inside "(" must not end
            // the declaration or the rule around it.
            if (!blocks_.empty()) {
                inBlock(token);
                continue;
            }
            switch (frames_.back().kind) {
            case BlockKind::Rules: inRules(token); break;
            case BlockKind::Declarations: inDeclarations(token); break;
            case BlockKind::Opaque: inOpaque(token); break;
            }
        }
    }

private:
    // What is being read in the innermost frame. Property becomes Value at the ":", and either of
    // them can still turn out to be the selector of a nested rule. Skip drops the tokens after a
    // mistake until ";" or "}".
    enum class Item : std::uint8_t { None, Prelude, AtPrelude, Property, Value, Skip };

    struct Frame {
        BlockKind kind;
        std::size_t open;          // the "{" that opened it; unused for the outermost frame
        bool descriptors = false;  // an at-rule's declarations (@font-face "src"): not names of the table
    };
    // An open simple block: type tells which closer it needs, at is where the opener's token
    // begins, used when it is reported as not closed.
    struct Open {
        CssTokenType type;
        std::size_t at;
    };

    std::u16string_view textOf(const CssToken& token) const {
        return text_.substr(token.begin, token.end - token.begin);
    }
    std::u16string_view textOf(std::size_t begin, std::size_t end) const {
        return text_.substr(begin, end - begin);
    }

    // Positions and lengths are in UTF-16 units of the text given to the parser, the same units as
    // the token offsets.
    void error(const char* key, std::size_t at, std::size_t length, std::u16string text) {
        messages_.add(ZOLENGINE_MESSAGE_ERROR, cssId(key), at, length, std::move(text));
    }
    void warning(const char* key, std::size_t at, std::size_t length, std::u16string text) {
        messages_.add(ZOLENGINE_MESSAGE_WARNING, cssId(key), at, length, std::move(text));
    }
    void unexpected(const CssToken& token) {
        error("CSS_UNEXPECTED_TOKEN", token.begin, token.end - token.begin,
              u"Unexpected \"" + quotedExcerpt(textOf(token)) + u"\"");
    }

    void reportBadToken(const CssToken& token) {
        switch (token.type) {
        case CssTokenType::BadString:
            error("CSS_STRING_LINE_BREAK", token.begin, token.end - token.begin,
                  u"String is not closed before the end of the line");
            break;
        case CssTokenType::String:
            if (token.unclosed) error("CSS_UNCLOSED_STRING", token.begin, 1, u"String is not closed");
            break;
        case CssTokenType::BadUrl:
            // The four units are "url(", which is certain to stand at the start because
            // consumeIdentLike calls consumeUrl for that plain spelling only.
            error("CSS_BAD_URL", token.begin, 4,
                  u"url() holds a quote, \"(\", a space or a control character that is not escaped");
            break;
        case CssTokenType::Url:
            if (token.unclosed) error("CSS_UNCLOSED_URL", token.begin, 4, u"url( is not closed");
            break;
        default:
            break;
        }
    }

    // ---- simple blocks inside an item ----

    static bool isOpener(CssTokenType type) {
        // A Function token already contains its "(", so it opens a block itself, and its ")" comes
        // later as an ordinary CloseParen.
        return type == CssTokenType::OpenParen || type == CssTokenType::OpenSquare ||
               type == CssTokenType::OpenCurly || type == CssTokenType::Function;
    }
    static bool isCloser(CssTokenType type) {
        return type == CssTokenType::CloseParen || type == CssTokenType::CloseSquare ||
               type == CssTokenType::CloseCurly;
    }

    /// A token inside an open simple block: openers nest, the matching closer ends the block, any other closer
    /// is a mistake that the block keeps (as the syntax module does).
    void inBlock(const CssToken& token) {
        // In "(a]b)" the "]" is reported while the "(" stays open, and the ")" then closes it.
        // Dropping the block at the wrong closer would make the right one look stray and give a
        // second message.
        if (isOpener(token.type)) {
            blocks_.push_back({token.type, token.begin});
        } else if (isCloser(token.type)) {
            if (text_[token.begin] == closerOf(blocks_.back().type)) {
                blocks_.pop_back();
            } else {
                error("CSS_UNEXPECTED_TOKEN", token.begin, 1,
                      u"Unexpected \"" + std::u16string(textOf(token)) + u"\": \"" +
                          std::u16string(1, closerOf(blocks_.back().type)) + u"\" expected first");
            }
        }
        if (item_ == Item::Value && token.type != CssTokenType::Whitespace) valueSeen_ = true;
    }

    /// Opens a simple block for an opener token; true when it was one.
    bool openBlock(const CssToken& token) {
        // Callers pass whatever token they have just taken; one that opens nothing leaves the
        // state alone.
        if (!isOpener(token.type)) return false;
        blocks_.push_back({token.type, token.begin});
        return true;
    }

    // ---- frames ----

    void openFrame(BlockKind kind, std::size_t at, bool descriptors = false) {
        // The prelude or selector is finished once its "{" is reached. Clearing the item makes the
        // first token inside the block start afresh, and the same holds for the token after the
        // closing "}".
        frames_.push_back({kind, at, descriptors});
        item_ = Item::None;
    }

    /// A "}" with no item left open: closes the innermost frame, or is a stray one at the outermost.
    void closeFrame(const CssToken& token) {
        item_ = Item::None;
        // The outermost frame is kept even for a stray "}", which is reported instead; the loop
        // depends on frames_ never being empty.
        if (frames_.size() > 1) {
            frames_.pop_back();
        } else {
            unexpected(token);
        }
    }

    // ---- rule lists ----

    void startPrelude(const CssToken& token) {
        item_ = Item::Prelude;
        itemBegin_ = token.begin;
        lastSignificant_ = token.end;
        // A selector may begin with an opener, as in "[href] {"; it has to be noted so that its
        // "]" is matched and not taken for a stray one.
        openBlock(token);
    }

    // A prelude already begun takes the token first; only between items does the token's type
    // decide what starts.
    void inRules(const CssToken& token) {
        switch (item_) {
        case Item::Prelude:
            inPrelude(token);
            return;
        case Item::AtPrelude:
            inAtPrelude(token);
            return;
        default:
            break;
        }
        switch (token.type) {
        case CssTokenType::Whitespace:
        // The old HTML comment marks "<!--" and "-->" are ignored between rules and start no
        // selector.
        case CssTokenType::Cdo:
        case CssTokenType::Cdc:
            return;
        case CssTokenType::AtKeyword:
            startAtRule(token);
            return;
        case CssTokenType::CloseCurly:
            closeFrame(token);
            return;
        // These cannot begin a rule. They are reported and dropped without starting an item, so
        // the rule that follows is read normally.
        case CssTokenType::Semicolon:
        case CssTokenType::CloseParen:
        case CssTokenType::CloseSquare:
            unexpected(token);
            return;
        default:
            startPrelude(token);
            return;
        }
    }

    // Serves rules at the top as well as nested ones, as both kinds of frame pass their tokens
    // here. The "{" opens a block of declarations whichever frame the rule is in.
    void inPrelude(const CssToken& token) {
        switch (token.type) {
        case CssTokenType::OpenCurly:
            openFrame(BlockKind::Declarations, token.begin);
            return;
        case CssTokenType::Semicolon:
            missingBlock();
            item_ = Item::None;
            return;
        case CssTokenType::CloseCurly:
            // The "}" belongs to the block around the unfinished prelude, so after the message
            // that block is closed as well.
            missingBlock();
            closeFrame(token);
            return;
        case CssTokenType::CloseParen:
        case CssTokenType::CloseSquare:
            unexpected(token);
            return;
        default:
            if (token.type != CssTokenType::Whitespace) lastSignificant_ = token.end;
            openBlock(token);
            return;
        }
    }

    // Among declarations the text could have been meant either way, so the message names both. In
    // "a { foo bar; }" the unknown name "foo" followed by "bar" is taken for a selector, and the
    // ";" then reports "foo bar" as neither a declaration nor a nested rule.
    void missingBlock() {
        const std::u16string_view prelude = textOf(itemBegin_, lastSignificant_);
        if (frames_.back().kind == BlockKind::Declarations) {
            error("CSS_EXPECTED_DECLARATION", itemBegin_, prelude.size(),
                  u"Expected a declaration or a nested rule: \"" + quotedExcerpt(prelude) + u"\"");
        } else {
            error("CSS_MISSING_BLOCK", itemBegin_, prelude.size(),
                  u"Missing \"{\" after \"" + quotedExcerpt(prelude) + u"\"");
        }
    }

    // ---- at-rules ----

    void startAtRule(const CssToken& token) {
        item_ = Item::AtPrelude;
        itemBegin_ = token.begin;
        lastSignificant_ = token.end;
        atRule_ = atRuleInfo(textOf(token.begin + 1, token.end));
        // End stands for "nothing after the name yet". It cannot be confused with a real token,
        // since run() handles End itself and never passes it on.
        atFirst_ = CssTokenType::End;
        // Only a warning, and reading goes on: the rule may end with ";" or with a block, and the
        // block is read as opaque.
        if (atRule_.form == AtRuleForm::Unknown) {
            warning("CSS_UNKNOWN_AT_RULE", token.begin, token.end - token.begin,
                    u"Unknown at-rule \"" + quotedExcerpt(textOf(token)) + u"\"");
        }
    }

    // Takes the name from the text again, as written and with its prefix, because atRule_.name
    // holds the bare table name. The first unit is let through without a test since "@" is not a
    // name character.
    std::u16string atName() const {
        std::u16string name;
        for (std::size_t i = itemBegin_; i < text_.size() && (i == itemBegin_ || isNameChar(text_[i])); ++i) {
            name.push_back(text_[i]);
        }
        return quotedExcerpt(name);
    }

    // Runs at the ";" or, for a rule that ends the style sheet, from finish(). Forms that may go
    // without a block pass silently, apart from the check on @import.
    void endStatementAtRule() {
        const std::u16string_view prelude = textOf(itemBegin_, lastSignificant_);
        if (atRule_.form == AtRuleForm::Block) {
            // The address comes in three token shapes: "a.css" as String, url(a.css) as Url, and
            // url("a.css") as a Function whose text is "url(". The last one needs atFirstIsUrl_ to
            // tell it from other functions.
            error("CSS_AT_RULE_NEEDS_BLOCK", itemBegin_, prelude.size(), atName() + u" needs a block");
        } else if (atRule_.name == u"import" && atFirst_ != CssTokenType::String && atFirst_ != CssTokenType::Url &&
                   !(atFirst_ == CssTokenType::Function && atFirstIsUrl_)) {
            error("CSS_IMPORT_WITHOUT_ADDRESS", itemBegin_, prelude.size(), u"@import needs a string or url()");
        }
        item_ = Item::None;
    }

    void inAtPrelude(const CssToken& token) {
        switch (token.type) {
        case CssTokenType::Semicolon:
            endStatementAtRule();
            return;
        case CssTokenType::OpenCurly:
            // After the message the block is still opened, as an opaque one, so that its contents
            // are passed over up to the matching "}" and give no further messages.
            if (atRule_.form == AtRuleForm::Statement) {
                error("CSS_AT_RULE_TAKES_NO_BLOCK", itemBegin_, lastSignificant_ - itemBegin_,
                      atName() + u" takes no block");
            }
            // A block of declarations in an at-rule is marked as holding descriptors, so
            // checkPropertyName does not look names such as "src" up in the property table. Style
            // rules opened from inPrelude leave the mark off.
            openFrame(atRule_.form == AtRuleForm::Statement ? BlockKind::Opaque : atRule_.block, token.begin,
                      /*descriptors=*/atRule_.block == BlockKind::Declarations);
            return;
        case CssTokenType::CloseCurly:
            missingSemicolonAfterAtRule();
            closeFrame(token);
            return;
        case CssTokenType::CloseParen:
        case CssTokenType::CloseSquare:
            unexpected(token);
            return;
        case CssTokenType::Whitespace:
            return;
        default:
            // Only the first token after the at-rule's name is remembered; endStatementAtRule
            // judges the address of @import by it.
            if (atFirst_ == CssTokenType::End) {
                atFirst_ = token.type;
                atFirstIsUrl_ = token.type == CssTokenType::Function &&
                                asciiEqualNoCase(textOf(token), u"url(");
            }
            lastSignificant_ = token.end;
            openBlock(token);
            return;
        }
    }

    // For an at-rule cut off by "}" or by the end of the text. The message about the ";" has
    // length 0: it marks the point right after the last token, where the ";" belongs.
    void missingSemicolonAfterAtRule() {
        const std::u16string_view prelude = textOf(itemBegin_, lastSignificant_);
        if (atRule_.form == AtRuleForm::Block) {
            error("CSS_AT_RULE_NEEDS_BLOCK", itemBegin_, prelude.size(), atName() + u" needs a block");
        } else {
            error("CSS_MISSING_SEMICOLON", lastSignificant_, 0,
                  u"Missing \";\" after \"" + quotedExcerpt(prelude) + u"\"");
        }
        item_ = Item::None;
    }

    // ---- declarations ----

    bool nestingAllowed() const { return input_ == CssInput::StyleSheet; }

    // The name's end is kept apart from lastSignificant_, which moves on with the value, so
    // messages about the name can still mark the name alone.
    void startProperty(const CssToken& token) {
        item_ = Item::Property;
        itemBegin_ = token.begin;
        nameEnd_ = token.end;
        lastSignificant_ = token.end;
    }

    std::u16string_view propertyName() const { return textOf(itemBegin_, nameEnd_); }
    // At least one unit must follow the two dashes, so "--" alone is not a custom property.
    bool customProperty() const { return nameEnd_ - itemBegin_ > 2 && text_.substr(itemBegin_, 2) == u"--"; }

    /// Whether name is a property the table knows, or one it leaves alone (vendor prefixes, custom properties,
    /// escaped names).
    static bool acceptedProperty(std::u16string_view name) {
        if (name.empty() || name[0] == u'-' || name[0] == u'_') return true;
        if (name.find(u'\\') != std::u16string_view::npos) return true;
        return cssProperties().contains(name);
    }

    void checkPropertyName() {
        const std::u16string_view name = propertyName();
        if (!frames_.back().descriptors && !acceptedProperty(name)) {
            // The category is set for this one message and cleared right after it; left in place
            // it would also apply to the syntax messages that follow.
            messages_.setCategory(u"CSS properties");
            warning("CSS_UNKNOWN_PROPERTY", itemBegin_, name.size(),
                    u"Unknown property \"" + quotedExcerpt(name) + u"\"");
            messages_.setCategory({});
        }
    }

    /// Ends the declaration read. Its name is checked only now: until its end, "a:hover" may still turn out to
    /// be the selector of a nested rule.
    void endDeclaration() {
        checkPropertyName();
        // A custom property may be empty, so "--x:;" is accepted while "color:;" is reported.
        if (!valueSeen_ && !customProperty()) {
            error("CSS_MISSING_VALUE", itemBegin_, nameEnd_ - itemBegin_,
                  u"Property \"" + quotedExcerpt(propertyName()) + u"\" has no value");
        }
        item_ = Item::None;
    }

    void missingColon() {
        error("CSS_MISSING_COLON", itemBegin_, nameEnd_ - itemBegin_,
              u"Missing \":\" after property \"" + quotedExcerpt(propertyName()) + u"\"");
    }

    /// Starts whatever a token begins in a list of declarations.
    void startInDeclarations(const CssToken& token) {
        switch (token.type) {
        case CssTokenType::Whitespace:
        case CssTokenType::Semicolon:
            return;
        // Any name is first taken for a property. Whether it is one or begins a nested selector is
        // settled in inProperty or, after a ":", in inValue.
        case CssTokenType::Ident:
            startProperty(token);
            return;
        case CssTokenType::AtKeyword:
            // Nested rules and at-rules are read only in style sheets. In a bare list of
            // declarations these tokens fall through to the message below.
            if (nestingAllowed()) {
                startAtRule(token);
                return;
            }
            break;
        case CssTokenType::CloseCurly:
            closeFrame(token);
            return;
        case CssTokenType::Delim:
        case CssTokenType::Hash:
        case CssTokenType::Colon:
        case CssTokenType::OpenSquare:
            if (nestingAllowed()) {
                startPrelude(token);  // a nested rule: "&:hover {", ".note {", "> p {"
                return;
            }
            break;
        default:
            break;
        }
        unexpected(token);
        // Skipping to the next ";" or "}" keeps one mistake to one message. If the token is an
        // opener it is noted first, so that a ";" inside its block does not end the skipping too
        // early.
        item_ = Item::Skip;
        openBlock(token);
    }

    void inDeclarations(const CssToken& token) {
        switch (item_) {
        case Item::None:
            startInDeclarations(token);
            return;
        case Item::Prelude:
            inPrelude(token);
            return;
        case Item::AtPrelude:
            inAtPrelude(token);
            return;
        case Item::Property:
            inProperty(token);
            return;
        case Item::Value:
            inValue(token);
            return;
        case Item::Skip:
            if (token.type == CssTokenType::Semicolon) {
                item_ = Item::None;
            } else if (token.type == CssTokenType::CloseCurly) {
                // The "}" ends the skipped part and the block around it together; closeFrame
                // clears the item.
                closeFrame(token);
            } else {
                openBlock(token);
            }
            return;
        }
    }

    void inProperty(const CssToken& token) {
        switch (token.type) {
        case CssTokenType::Whitespace:
            return;
        case CssTokenType::Colon:
            item_ = Item::Value;
            valueSeen_ = false;
            valueSpace_ = false;
            return;
        case CssTokenType::Semicolon:
            missingColon();
            item_ = Item::None;
            return;
        case CssTokenType::CloseCurly:
            missingColon();
            closeFrame(token);
            return;
        default:
            // Decides between a nested rule and a forgotten colon. In "p .note {" the name "p" is
            // not in the table, so it becomes a selector. In "color red;" the name is known, so
            // the colon is reported and the rest is skipped. A "{" right after the name means a
            // rule even for a known name.
            if (nestingAllowed() && (token.type == CssTokenType::OpenCurly || !acceptedPropertyKnown())) {
                // "div {", "p .note {": a nested rule whose selector starts with a name.
                item_ = Item::Prelude;
                // The token already belongs to the selector, so it is handed on at once; if it is
                // the "{", the nested block opens here. itemBegin_ still points to the name, which
                // keeps the whole selector in later messages.
                inPrelude(token);
                return;
            }
            missingColon();
            item_ = Item::Skip;
            openBlock(token);
            return;
        }
    }

    /// Whether the name read is one the table knows (not merely one it leaves alone).
    bool acceptedPropertyKnown() const { return cssProperties().contains(propertyName()); }

    void inValue(const CssToken& token) {
        switch (token.type) {
        case CssTokenType::Semicolon:
            endDeclaration();
            return;
        case CssTokenType::CloseCurly:
            endDeclaration();
            closeFrame(token);
            return;
        case CssTokenType::OpenCurly:
            // endDeclaration is not called on the path that opens a frame, so the "a" of "a:hover"
            // is never checked as a property. For a custom property, or outside a style sheet, the
            // "{" is part of the value and is tracked below as a simple block.
            if (!customProperty() && nestingAllowed()) {
                // "a:hover {": what looked like a declaration is a nested rule's selector.
                openFrame(BlockKind::Declarations, token.begin);
                return;
            }
            break;
        case CssTokenType::Whitespace:
            valueSpace_ = true;
            return;
        case CssTokenType::CloseParen:
        case CssTokenType::CloseSquare:
            unexpected(token);
            return;
        case CssTokenType::Ident:
            // Finds a forgotten ";" as in "color: red margin: 0". "red" sets valueSeen_, the space
            // sets valueSpace_, and "margin" is a known property followed by ":". The first name
            // of a value never qualifies, because valueSeen_ is still false.
            if (valueSeen_ && valueSpace_ && !customProperty() && startsDeclaration(token)) {
                error("CSS_MISSING_SEMICOLON", token.begin, token.end - token.begin,
                      u"Missing \";\" before \"" + quotedExcerpt(textOf(token)) + u"\"");
                // Must come before startProperty, which overwrites itemBegin_ and nameEnd_ with
                // the new name. The check for a missing value is not needed, as a value has been
                // seen.
                checkPropertyName();
                startProperty(token);
                return;
            }
            break;
        default:
            break;
        }
        // Set only after the tests above, which ask about the tokens before this one. Clearing
        // valueSpace_ makes it tell whether white space came since the latest value token.
        valueSeen_ = true;
        valueSpace_ = false;
        lastSignificant_ = token.end;
        openBlock(token);
    }

    /// An ident in a value that starts a new declaration: a known property followed by ":" (the ";" before it is
    /// missing).
    bool startsDeclaration(const CssToken& token) const {
        // A colon right after the name (spaces between) first: most names in values are keywords ("solid"), and
        // looking at the next unit is cheaper than looking the name up.
        std::size_t at = token.end;
        while (at < text_.size() && isCssSpace(text_[at])) ++at;
        if (at < text_.size() && text_[at] == u'/') {
            // The copy starts right behind the name, where tokens_ stands now, and leaves the real
            // tokenizer where it is. If the "/" is a plain slash and not a comment, the first
            // token found is no colon and the answer is false.
            CssTokenizer probe = tokens_;  // a comment between: let the tokenizer pass over it
            CssToken next = probe.next();
            while (next.type == CssTokenType::Whitespace || next.type == CssTokenType::Comment) next = probe.next();
            if (next.type != CssTokenType::Colon) return false;
        } else if (at >= text_.size() || text_[at] != u':') {
            return false;
        }
        // The colon alone is not enough: only a name in the table counts, so an unknown name
        // before a ":" stays part of the value.
        return cssProperties().contains(textOf(token));
    }

    // ---- blocks read without checks ----

    void inOpaque(const CssToken& token) {
        // An inner "{" goes onto blocks_ and its "}" is matched in inBlock, so the "}" seen here
        // is the frame's own. In "@font-feature-values X { @styleset { a: 1; } }" the first "}"
        // ends the inner block and the second closes the frame.
        if (token.type == CssTokenType::CloseCurly) {
            closeFrame(token);
        } else if (isCloser(token.type)) {
            unexpected(token);
        } else {
            openBlock(token);
        }
    }

    // ---- the end of the text ----

    void finish() {
        // Reports what the end of the text cut off: first the item, then the simple blocks, then
        // the frames, the last two from the inside out. With a simple block still open, an
        // unfinished prelude or value gets no message of its own, since the unclosed block already
        // explains it.
        switch (item_) {
        case Item::Prelude:
            if (blocks_.empty()) missingBlock();
            break;
        case Item::AtPrelude:
            // Applies only in the outermost frame of a style sheet. Inside a block the missing ";"
            // is reported, and an at-rule that must have a block is reported for lacking it.
            if (blocks_.empty() && atRule_.form != AtRuleForm::Block && frames_.size() == 1 &&
                input_ == CssInput::StyleSheet) {
                // A statement at-rule may end the style sheet without its ";".
                endStatementAtRule();
            } else if (blocks_.empty()) {
                missingSemicolonAfterAtRule();
            }
            break;
        case Item::Property:
            // No look at blocks_ is needed: while a property name waits for its colon nothing is
            // opened, because an opener there changes the item first.
            missingColon();
            break;
        case Item::Value:
            // The last declaration needs no ";", so the end of the text completes it like a "}"
            // would.
            if (blocks_.empty()) endDeclaration();
            break;
        default:
            break;
        }
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
            std::u16string text = u"\"";
            // For a function the recorded place is the start of its name, not the bracket, so "("
            // is written out and the message marks a point of length 0 there.
            text += it->type == CssTokenType::Function ? u'(' : text_[it->at];
            text += u"\" is not closed";
            error("CSS_UNCLOSED_BLOCK", it->at, it->type == CssTokenType::Function ? 0 : 1, std::move(text));
        }
        // Stops above index 0, as the outermost frame was not opened by a "{".
        for (std::size_t i = frames_.size(); i > 1; --i) {
            error("CSS_UNCLOSED_BLOCK", frames_[i - 1].open, 1, u"\"{\" is not closed");
        }
    }

    CssTokenizer tokens_;
    // The same text that tokens_ reads; token offsets index into it.
    std::u16string_view text_;
    CssInput input_;
    SyntaxMessages& messages_;
    std::vector<Frame> frames_;
    // Simple blocks open inside the current item. The frame handlers run only while this is empty,
    // so an item other than at the end of the text is never ended with a block still open.
    std::vector<Open> blocks_;
    Item item_ = Item::None;
    // Where the current item begins: the selector, the "@" or the property name. It is kept when a
    // property turns into a selector.
    std::size_t itemBegin_ = 0;
    // Meaningful only while item_ is Property or Value.
    std::size_t nameEnd_ = 0;
    // Lets messages end at a token, leaving out white space and comments that trail behind it.
    std::size_t lastSignificant_ = 0;
    // Whether anything but white space and comments has followed the colon; reset when the colon
    // is read.
    bool valueSeen_ = false;
    bool valueSpace_ = false;
    // Filled by startAtRule and valid while item_ is AtPrelude; afterwards it keeps the values of
    // the last at-rule.
    AtRuleInfo atRule_{};
    CssTokenType atFirst_ = CssTokenType::End;
    // Valid only when atFirst_ is Function, that is for a quoted address.
    bool atFirstIsUrl_ = false;
};

}  // namespace

// The parser lives for this call alone, so nothing carries over between texts except what messages
// holds.
void checkCss(std::u16string_view text, CssInput input, SyntaxMessages& messages) {
    CssParser(text, input, messages).run();
}

// checkCss does not call this itself; the kind has to be set on messages by whoever runs the
// check.
void useCssMessageKind(SyntaxMessages& messages) {
    messages.setKind(ZOLENGINE_GROUP_STYLE, u"CSS syntax", messageIdForKey("CSS_TOO_MANY_MESSAGES"));
}

}  // namespace engine
