// jscheck.cpp - the JavaScript tokenizer and the bracket and statement-structure check.
//
// The check reports only what no script can be: brackets that do not match, a ";" inside "(...)" other than a
// for statement's, an operator that cannot follow the one before it, a "." without a name after it, a statement
// keyword without its "(", and two operands on one line with nothing between them. Each is decided from the
// token and the one before it (with the bracket stack), never by parsing whole statements, so the check stays
// one linear pass and accepts every form of the language it does not look at.
#include "engine/jscheck.h"

#include "core/char16.h"
#include "engine/messageids.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

// Splits script text into tokens on demand and checks each one as it arrives, adding what it finds
// to the caller's messages. The checker drives the tokenizer: before each token it works out from
// the previous one whether a "/" may open a regular expression, and when a template substitution
// closes it has the tokenizer go on with the template's text. Tokens are offsets into the text and
// the checker keeps views of it, so the text must stay alive for the whole run. The character
// tests come first because both names and spacing rest on them.
bool isLineTerminator(char16_t c) noexcept { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

bool isJsSpace(char16_t c) noexcept {
    return c == u' ' || c == u'\t' || c == 0xB || c == 0xC || c == 0xA0 || c == 0xFEFF || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

/// Non-ASCII characters that are punctuation or symbols, not letters: the ones that turn up in scripts by
/// mistake (typographic quotes and dashes, the replacement character). Every other non-ASCII character counts
/// as a letter, so names in any script pass.
bool isNonAsciiPunctuation(char16_t c) noexcept {
    // 0xAA, 0xB5 and 0xBA are left out because they are letters amid the Latin-1 signs; 0xD7 and
    // 0xF7 are the multiplication and division signs amid accented letters.
    return (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7 ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || c == 0xFFFD;
}

bool isNameStart(char16_t c) noexcept {
    if (c < 0x80) return isAsciiLetter(c) || c == u'$' || c == u'_';
    // A surrogate is refused here because one code unit cannot show whether its other half
    // follows; next() and consumeName() look at the pair instead.
    return !isJsSpace(c) && !isLineTerminator(c) && !isSurrogate(c) && !isNonAsciiPunctuation(c);
}
bool isNamePart(char16_t c) noexcept { return isNameStart(c) || isAsciiDigit(c) || c == 0x200C || c == 0x200D; }

}  // namespace

// Moves pos_ past the longest run of name characters. It does not check that a name starts here,
// so it may take nothing at all, as for the missing flags of "/a/".
void JsTokenizer::consumeName() noexcept {
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (isNamePart(c)) {
            ++pos_;
        } else if (isSurrogatePairAt(text_, pos_)) {
            pos_ += 2;
        } else if (c == u'\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'u') {
            pos_ += 2;  // \uXXXX or \u{...}: the digits are name parts or a brace pair
            if (pos_ < text_.size() && text_[pos_] == u'{') {
                // Without a closing brace the name runs to the end of the text.
                const std::size_t close = text_.find(u'}', pos_);
                pos_ = close == std::u16string_view::npos ? text_.size() : close + 1;
            }
        } else {
            break;
        }
    }
}

// Sets newline but never clears it, so the caller starts it at false. It describes the gap before
// the coming token, while lineStart_ outlives the call until next() takes that token.
void JsTokenizer::skipSpace(bool& newline) noexcept {
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (isLineTerminator(c)) {
            newline = true;
            lineStart_ = true;
        } else if (!isJsSpace(c)) {
            return;
        }
        ++pos_;
    }
}

// Stops in front of the line terminator, so the following skipSpace still sees it: in "a // c"
// with "b" on the line below, "b" is marked as having a newline before it.
JsToken JsTokenizer::lineComment(std::size_t begin, bool newline) noexcept {
    while (pos_ < text_.size() && !isLineTerminator(text_[pos_])) ++pos_;
    return {JsTokenType::Comment, begin, pos_, newline};
}

// Expects pos_ just past the "`" or the "}" that starts the part. "`a${b}c`" gives a TemplateHead
// "`a${", an identifier "b", then a Template "}c`" through continueTemplate. A backslash skips two
// characters, so an escaped "`" or "$" ends nothing, and the std::min keeps pos_ inside the text
// when the backslash is its last character.
JsToken JsTokenizer::templatePart(std::size_t begin, bool newline) noexcept {
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (c == u'`') {
            ++pos_;
            return {JsTokenType::Template, begin, pos_, newline};
        }
        if (c == u'\\') {
            pos_ = std::min(pos_ + 2, text_.size());
            continue;
        }
        if (c == u'$' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'{') {
            pos_ += 2;
            return {JsTokenType::TemplateHead, begin, pos_, newline};
        }
        ++pos_;
    }
    JsToken token{JsTokenType::Template, begin, pos_, newline};
    token.unclosed = true;
    return token;
}

// Must follow directly on the next() call that returned the closer, because it finds the start of
// the part by stepping back one character from pos_.
JsToken JsTokenizer::continueTemplate() noexcept {
    lineStart_ = false;
    return templatePart(pos_ == 0 ? 0 : pos_ - 1, false);  // the part starts at its "}"
}

// Expects a digit at pos_, or a "." with a digit after it. At most one "." is taken, so
// "1..toString" splits into "1.", "." and "toString". What runs on from the digits joins the
// token, so "12px" is a single number with nameAfterNumber set and not two operands side by side.
JsToken JsTokenizer::number(std::size_t begin, bool newline) noexcept {
    JsToken token{JsTokenType::Number, begin, begin, newline};
    // Reads a run of digits and tells whether there were any. "_" counts from the second character
    // on, so "0x_1" has no digits after its prefix and becomes a badNumber.
    const auto digitsOf = [this](auto isDigit) {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && (isDigit(text_[pos_]) || (text_[pos_] == u'_' && pos_ > from))) ++pos_;
        return pos_ > from;
    };
    const auto decimal = [](char16_t c) { return isAsciiDigit(c); };
    const char16_t second = pos_ + 1 < text_.size() ? asciiToLower(text_[pos_ + 1]) : 0;
    if (text_[pos_] == u'0' && (second == u'x' || second == u'o' || second == u'b')) {
        pos_ += 2;
        const bool any = second == u'x'   ? digitsOf([](char16_t c) { return isAsciiHexDigit(c); })
                         : second == u'o' ? digitsOf([](char16_t c) { return c >= u'0' && c <= u'7'; })
                                          : digitsOf([](char16_t c) { return c == u'0' || c == u'1'; });
        token.badNumber = !any;
    } else {
        // The result is ignored because ".5" has no digits before its point and "5." has none
        // after it; an exponent does need them, so "1e+" is a badNumber.
        digitsOf(decimal);
        if (pos_ < text_.size() && text_[pos_] == u'.') {
            ++pos_;
            digitsOf(decimal);
        }
        if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == u'+' || text_[pos_] == u'-')) ++pos_;
            token.badNumber = !digitsOf(decimal);
        }
    }
    if (pos_ < text_.size() && text_[pos_] == u'n') ++pos_;  // BigInt
    // A digit can still stand here after a binary or octal number or after the "n": "0b12" reads
    // "1" as binary and then meets "2".
    if (pos_ < text_.size() && (isNameStart(text_[pos_]) || isAsciiDigit(text_[pos_]) || text_[pos_] == u'\\')) {
        token.nameAfterNumber = true;
        consumeName();
    }
    token.end = pos_;
    return token;
}

// An unclosed string ends before the line break and leaves it unread, so tokens on the next line
// are read afresh and carry their newline mark.
JsToken JsTokenizer::string(std::size_t begin, bool newline) noexcept {
    const char16_t quote = text_[pos_++];
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (c == quote) {
            ++pos_;
            return {JsTokenType::String, begin, pos_, newline};
        }
        if (c == u'\n' || c == u'\r') break;  // U+2028 and U+2029 may stand in strings
        // A backslash that is the last character of the text falls through to the plain step
        // below, and the string ends unclosed.
        if (c == u'\\' && pos_ + 1 < text_.size()) {
            // An escaped line break continues the string; CR LF counts as one.
            const bool crlf = text_[pos_ + 1] == u'\r' && pos_ + 2 < text_.size() && text_[pos_ + 2] == u'\n';
            pos_ += crlf ? 3 : 2;
            continue;
        }
        ++pos_;
    }
    JsToken token{JsTokenType::String, begin, pos_, newline};
    token.unclosed = true;
    return token;
}

// Finds where the expression ends without checking its pattern. inClass is needed because a "/"
// inside "[...]" does not end it: "/[/]/" closes at its last slash.
JsToken JsTokenizer::regex(std::size_t begin, bool newline) noexcept {
    ++pos_;
    bool inClass = false;
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_];
        if (isLineTerminator(c)) break;
        if (c == u'\\') {
            // A backslash cannot carry the expression over a line break. It is taken, the line
            // terminator is left for skipSpace, and the expression counts as unclosed.
            if (pos_ + 1 < text_.size() && isLineTerminator(text_[pos_ + 1])) {
                ++pos_;
                break;
            }
            pos_ = std::min(pos_ + 2, text_.size());
            continue;
        }
        ++pos_;
        if (c == u'[') {
            inClass = true;
        } else if (c == u']') {
            inClass = false;
        } else if (c == u'/' && !inClass) {
            consumeName();  // the flags
            return {JsTokenType::Regex, begin, pos_, newline};
        }
    }
    JsToken token{JsTokenType::Regex, begin, pos_, newline};
    token.unclosed = true;
    return token;
}

JsToken JsTokenizer::punctuator(std::size_t begin, bool newline) noexcept {
    // Longest first within each length.
    static constexpr std::u16string_view kFour[] = {u">>>="};
    // The nullish assignment is written as two joined literals because, in one piece, its
    // characters form the trigraph for "#" where trigraphs are enabled.
    static constexpr std::u16string_view kThree[] = {u"===", u"!==", u"**=", u"<<=", u">>=", u">>>",
                                                     u"&&=", u"||=", u"?""?=", u"..."};
    static constexpr std::u16string_view kTwo[] = {u"=>", u"==", u"!=", u"<=", u">=", u"&&", u"||", u"?""?",
                                                   u"++", u"--", u"+=", u"-=", u"*=", u"/=", u"%=", u"&=",
                                                   u"|=", u"^=", u"<<", u">>", u"**"};
    const std::u16string_view rest = text_.substr(pos_);
    const auto take = [&](std::size_t length) -> JsToken {
        pos_ += length;
        return {JsTokenType::Punctuator, begin, pos_, newline};
    };
    switch (rest[0]) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u';': case u',': case u':': case u'~':
        return take(1);  // brackets and separators: the bulk of a script's punctuators, never longer
    default:
        break;
    }
    // The tables must be tried from the longest entries down: ">>>=" also starts with ">>>" and
    // ">>", so a shorter table tried first would cut it into several tokens.
    for (const std::u16string_view p : kFour) {
        if (rest.starts_with(p)) return take(p.size());
    }
    for (const std::u16string_view p : kThree) {
        if (rest.starts_with(p)) return take(p.size());
    }
    // "?." is optional chaining unless a digit follows ("a?.5:1" is a conditional).
    if (rest.starts_with(u"?.") && !(rest.size() > 2 && isAsciiDigit(rest[2]))) return take(2);
    for (const std::u16string_view p : kTwo) {
        if (rest.starts_with(p)) return take(p.size());
    }
    return take(1);
}

// Returns one token and leaves pos_ at its end; at the end of the text it returns an empty End
// token. The order of the tests matters: comments come before regular expressions, so "//" is
// never an empty one, and numbers come before punctuators, so ".5" is not a "." and a "5".
JsToken JsTokenizer::next(bool regexAllowed) noexcept {
    bool newline = false;
    skipSpace(newline);
    if (pos_ >= text_.size()) return {JsTokenType::End, text_.size(), text_.size(), newline};
    const std::size_t begin = pos_;
    // Copied before it is cleared, since "-->" is a comment only at the start of a line. In "n -->
    // 0" the copy is false, and the characters are read as "--" and ">".
    const bool lineStart = lineStart_;
    lineStart_ = false;
    const char16_t c = text_[pos_];
    const char16_t c1 = pos_ + 1 < text_.size() ? text_[pos_ + 1] : 0;
    if (c == u'/' && c1 == u'/') return lineComment(begin, newline);
    if (c == u'/' && c1 == u'*') {
        const std::size_t close = text_.find(u"*/", pos_ + 2);
        const std::size_t end = close == std::u16string_view::npos ? text_.size() : close + 2;
        for (std::size_t i = pos_; i < end; ++i) {
            if (isLineTerminator(text_[i])) {
                lineStart_ = true;  // a comment over several lines counts as a line break
                break;
            }
        }
        pos_ = end;
        JsToken token{JsTokenType::Comment, begin, end, newline};
        token.unclosed = close == std::u16string_view::npos;
        return token;
    }
    // The comment forms scripts keep from HTML: "<!--" anywhere, "-->" first on a line, "#!" first in the text.
    if (c == u'<' && text_.substr(pos_, 4) == u"<!--") return lineComment(begin, newline);
    if (c == u'-' && lineStart && text_.substr(pos_, 3) == u"-->") return lineComment(begin, newline);
    if (c == u'#' && c1 == u'!' && pos_ == 0) return lineComment(begin, newline);
    if (c == u'"' || c == u'\'') return string(begin, newline);
    if (c == u'`') {
        ++pos_;
        return templatePart(begin, newline);
    }
    if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(c1))) return number(begin, newline);
    if (isNameStart(c) || (c == u'\\' && c1 == u'u') ||
        (isHighSurrogate(c) && isLowSurrogate(c1))) {
        consumeName();
        return {JsTokenType::Identifier, begin, pos_, newline};
    }
    if (c == u'#' && (isNameStart(c1) || c1 == u'\\')) {
        ++pos_;
        consumeName();
        return {JsTokenType::PrivateName, begin, pos_, newline};
    }
    if (c == u'/' && regexAllowed) return regex(begin, newline);
    // Letters and digits were taken above, so ASCII signs are left. A lone "#" or "\" falls
    // through to Invalid.
    if (c < 0x80 && c > 0x20 && c != u'#' && c != u'\\' && c != 0x7F && c != u'\'' && c != u'"' && c != u'`') {
        return punctuator(begin, newline);
    }
    ++pos_;
    return {JsTokenType::Invalid, begin, pos_, newline};
}

namespace {

// Words that may stand before or after an operand without an operator between: keywords and the contextual words
// of declarations, modules and classes. Sorted for the search.
constexpr std::u16string_view kKeywords[] = {
    u"as",        u"async",   u"await",   u"break",  u"case",      u"catch",   u"class",    u"const",
    u"continue",  u"debugger", u"default", u"delete", u"do",        u"else",    u"enum",     u"export",
    u"extends",   u"finally", u"for",     u"from",   u"function",  u"get",     u"if",       u"implements",
    u"import",    u"in",      u"instanceof", u"interface", u"let", u"new",     u"of",       u"package",
    u"private",   u"protected", u"public", u"return", u"set",      u"static",  u"switch",   u"throw",
    u"try",       u"typeof",  u"var",     u"void",   u"while",     u"with",    u"yield",
};

// Runs at compile time, so a word added out of order stops the build instead of being missed by
// the binary search. The strict comparison also refuses a word listed twice.
constexpr bool keywordsSorted() {
    for (std::size_t i = 1; i < std::size(kKeywords); ++i) {
        if (!(kKeywords[i - 1] < kKeywords[i])) return false;
    }
    return true;
}
static_assert(keywordsSorted(), "isKeyword searches the table by halves");

bool isKeyword(std::u16string_view word) {
    // The bounds are the shortest and longest entries, such as "as" and "instanceof"; a longer
    // keyword added to the table would need a higher bound to be found.
    if (word.size() < 2 || word.size() > 10) return false;
    return std::binary_search(std::begin(kKeywords), std::end(kKeywords), word);
}

/// Keywords after which a "/" starts a regular expression.
bool keywordBeforeExpression(std::u16string_view word) {
    // Words left out lead to division. "get" and "async" also serve as plain names, so "get / 2"
    // must not start a regular expression, while "return /a/" must.
    for (const std::u16string_view k : {u"return", u"typeof", u"instanceof", u"in", u"of", u"new", u"delete",
                                        u"void", u"throw", u"case", u"do", u"else", u"yield", u"await",
                                        u"extends"}) {
        if (word == k) return true;
    }
    return false;
}

/// Operators that only join two operands: none can start one.
bool binaryOnly(std::u16string_view p) {
    // Reads the first character, so p must not be empty; the checker passes the text of punctuator
    // tokens, which hold at least one.
    switch (p[0]) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u';': case u',': case u':': case u'~':
    case u'!': case u'+': case u'-': case u'@': case u'#':
        return false;
    default:
        break;
    }
    for (const std::u16string_view k : {u"*", u"/", u"%", u"**", u"==", u"===", u"!=", u"!==", u"<", u">", u"<=",
                                        u">=", u"&&", u"||", u"?""?", u"&", u"|", u"^", u"<<", u">>", u">>>", u"=",
                                        u"+=", u"-=", u"*=", u"/=", u"%=", u"**=", u"<<=", u">>=", u">>>=", u"&=",
                                        u"|=", u"^=", u"&&=", u"||=", u"?""?=", u"=>", u"?", u".", u"?."}) {
        if (p == k) return true;
    }
    return false;
}

/// Punctuators after which an operand must come (so a binary-only operator there is a mistake).
bool needsOperandAfter(std::u16string_view p) {
    // "++" and "--" are listed because they may be postfix, as in "i++ * 2", and "." and "?."
    // because the missing-name check covers them. The "${" that setPrevious stores is not listed,
    // so a "*" right after it is reported.
    if (p == u"++" || p == u"--" || p == u")" || p == u"]" || p == u"}" || p == u"," || p == u";" || p == u"{" ||
        p == u":" || p == u"..." || p == u"." || p == u"?.") {
        return false;
    }
    return true;  // binary and unary operators, "(", "[", "=>"
}

// Carries three kinds of state from token to token: what the previous token was, a keyword still
// waiting for its "(", and the stack of open brackets. For each token the order is fixed: its own
// errors, the comparison with the previous token, the brackets, then setPrevious, which overwrites
// what the earlier steps read. An object serves one run, since nothing resets this state.
class JsChecker {
public:
    JsChecker(std::u16string_view text, SyntaxMessages& messages) : tokens_(text), text_(text), messages_(messages) {}

    void run() {
        for (;;) {
            // Once the messages are full the run ends without finish(), so brackets still open are
            // not reported.
            if (messages_.full()) return;
            JsToken token = tokens_.next(regexAllowed());
            if (token.type == JsTokenType::Comment) {
                if (token.unclosed) error("JS_UNCLOSED_COMMENT", token.begin, 2, u"Comment is not closed");
                continue;
            }
            if (token.type == JsTokenType::End) {
                finish(token);
                return;
            }
            reportTokenErrors(token);
            checkAgainstPrevious(token);
            if (token.type == JsTokenType::Punctuator) {
                // closer() has already recorded the template part as the previous token. Recording
                // the "}" over it would make the "/" in "`${a}` / 2" start a regular expression.
                if (punctuator(token)) continue;  // the token was a "}" that resumed a template
            } else if (token.type == JsTokenType::TemplateHead) {
                // The bracket is placed at its "${" and not at the token's start: for "`ab${" at
                // offset 10 the token ends at 15, so the bracket is at 13 and templateAt is 10.
                Open open{u'$', token.end - 2};
                open.templateAt = token.begin;
                brackets_.push_back(open);
            }
            setPrevious(token);
        }
    }

private:
    struct Open {
        char16_t opener;  // '(', '[', '{', or '$' for a template substitution
        std::size_t at;
        bool control = false;  // "(" of if, while, for, with, switch or catch: a "/" after its ")" is a regex
        bool forHead = false;  // "(" of a for statement: ";" belongs there
        std::size_t templateAt = 0;  // for a substitution: the "`" of its template
    };
    // Other stands for an invalid character. It allows no regular expression and triggers neither
    // the operator nor the operand check, so one stray character does not bring further messages
    // from those.
    enum class Previous : std::uint8_t { None, Keyword, Operand, Closer, Punctuator, Other };

    std::u16string_view textOf(const JsToken& t) const { return text_.substr(t.begin, t.end - t.begin); }

    void error(const char* key, std::size_t at, std::size_t length, std::u16string text) {
        messages_.add(ZOLENGINE_MESSAGE_ERROR, messageIdForKey(key), at, length, std::move(text));
    }

    std::u16string lineOf(std::size_t offset) const {
        return decimalText(messages_.placeOf(offset).line);
    }

    bool regexAllowed() const {
        switch (previous_) {
        case Previous::None:
            return true;
        case Previous::Punctuator:
            return previousText_ != u"++" && previousText_ != u"--";  // "i++ / 2" divides
        case Previous::Keyword:
            return keywordBeforeExpression(previousText_);
        case Previous::Closer:
            // A "}" is taken for the end of a block. After ")" the bracket's origin decides: "if
            // (a) /b/.test(c)" holds a regular expression, "(a) / b" a division. A "]" never has
            // the control flag.
            return previousText_ == u"}" || previousControl_;
        default:
            return false;
        }
    }

    void reportTokenErrors(const JsToken& t) {
        switch (t.type) {
        case JsTokenType::String:
            if (t.unclosed) error("JS_UNCLOSED_STRING", t.begin, 1, u"String is not closed before the end of the line");
            break;
        case JsTokenType::Template:
        case JsTokenType::TemplateHead:
            if (t.unclosed) error("JS_UNCLOSED_TEMPLATE", t.begin, 1, u"Template literal is not closed");
            break;
        case JsTokenType::Regex:
            if (t.unclosed) {
                error("JS_UNCLOSED_REGEX", t.begin, 1, u"Regular expression is not closed before the end of the line");
            }
            break;
        case JsTokenType::Number:
            // "0x_1" sets both flags; testing badNumber first gives it one message instead of two.
            if (t.badNumber) {
                error("JS_BAD_NUMBER", t.begin, t.end - t.begin,
                      u"Number \"" + quotedExcerpt(textOf(t)) + u"\" has no digits where it needs some");
            } else if (t.nameAfterNumber) {
                error("JS_IDENTIFIER_AFTER_NUMBER", t.begin, t.end - t.begin,
                      u"A name or digit follows the number directly in \"" + quotedExcerpt(textOf(t)) + u"\"");
            }
            break;
        case JsTokenType::Invalid: {
            const char16_t c = text_[t.begin];
            std::u16string shown;
            if (c < 0x20 || c == 0x7F || isSurrogate(c)) {
                shown = u"U+";
                // Control characters and lone surrogates cannot be shown as they are, so their
                // four hex digits are built from the top down: 0x0007 gives "U+0007".
                for (int shift = 12; shift >= 0; shift -= 4) shown.push_back(upperHexDigit((c >> shift) & 0xF));
            } else {
                shown = u"\"" + std::u16string(1, c) + u"\"";
            }
            error("JS_INVALID_CHARACTER", t.begin, 1, u"Unexpected character " + shown);
            break;
        }
        default:
            break;
        }
    }

    static bool isOperandWord(std::u16string_view word) { return !isKeyword(word); }

    // Templates are left out because a name directly before one is a tagged template, as in
    // "tag`x`".
    bool operandToken(const JsToken& t) const {
        switch (t.type) {
        case JsTokenType::Number:
        case JsTokenType::String:
        case JsTokenType::Regex:
            return true;
        case JsTokenType::Identifier:
            return isOperandWord(textOf(t));
        default:
            return false;
        }
    }

    /// The checks that compare a token with the one before it.
    void checkAgainstPrevious(const JsToken& t) {
        const std::u16string_view text = textOf(t);
        // Cleared at once, so each dot is judged against a single token. Keywords are Identifier
        // tokens too and pass as names, as in "a.class"; "?." also accepts "(" and "[", as in
        // "a?.(b)" and "a?.[0]".
        if (afterDot_) {
            afterDot_ = false;
            const bool name = t.type == JsTokenType::Identifier || t.type == JsTokenType::PrivateName;
            const bool optionalCall = previousText_ == u"?." && (text == u"(" || text == u"[" ||
                                                                  t.type == JsTokenType::Template ||
                                                                  t.type == JsTokenType::TemplateHead);
            if (!name && !optionalCall) {
                error("JS_MISSING_NAME_AFTER_DOT", t.begin, t.end - t.begin,
                      u"Expected a name after \"" + std::u16string(previousText_) + u"\" but found \"" +
                          quotedExcerpt(text) + u"\"");
            }
        }
        // Decided one token after the keyword. In "for await (" the "await" leaves it pending for
        // one more token. A ":" is accepted because the word may be a property name, as in "{if:
        // 1}". This has to run before the block at the end that records a new keyword, or "if
        // while (x)" would lose its "if".
        if (pendingKeyword_) {
            const bool awaitAfterFor = pendingKeywordText_ == u"for" && text == u"await";
            if (!awaitAfterFor) {
                pendingKeyword_ = false;
                if (text != u"(" && text != u":") {
                    error("JS_MISSING_PAREN_AFTER_KEYWORD", pendingKeywordAt_, pendingKeywordText_.size(),
                          u"Expected \"(\" after \"" + std::u16string(pendingKeywordText_) + u"\"");
                }
            }
        }
        // "a + * b" is reported at the "*", whereas "a + -b" passes because "-" can start an
        // operand.
        if (t.type == JsTokenType::Punctuator && binaryOnly(text) && previous_ == Previous::Punctuator &&
            needsOperandAfter(previousText_)) {
            error("JS_UNEXPECTED_OPERATOR", t.begin, t.end - t.begin,
                  u"Unexpected \"" + std::u16string(text) + u"\" after \"" + std::u16string(previousText_) + u"\"");
        } else if (t.type == JsTokenType::Punctuator && binaryOnly(text) && previous_ == Previous::None &&
                   text != u"=>") {
            error("JS_UNEXPECTED_OPERATOR", t.begin, t.end - t.begin,
                  u"Unexpected \"" + std::u16string(text) + u"\" at the start of the script");
        }
        // "x = 1 2" is reported at the "2". With a line break between the two it passes, since
        // JavaScript can end the statement there by itself.
        if (previousOperand_ && operandToken(t) && !t.newlineBefore) {
            error("JS_MISSING_OPERATOR", t.begin, t.end - t.begin,
                  u"Missing operator or \";\" before \"" + quotedExcerpt(text) + u"\"");
        }
        // After a dot these words are property names, as in "a.if". "catch" is not among them
        // because "catch {" without a parameter is valid.
        if (t.type == JsTokenType::Identifier && previousText_ != u"." && previousText_ != u"?." &&
            (text == u"if" || text == u"while" || text == u"for" || text == u"switch" || text == u"with")) {
            pendingKeyword_ = true;
            pendingKeywordAt_ = t.begin;
            pendingKeywordText_ = text;
        }
    }

    /// Brackets and ";" placement. True when the token was a "}" that resumed a template (already recorded).
    bool punctuator(const JsToken& t) {
        const char16_t c = text_[t.begin];
        const bool single = t.end - t.begin == 1;
        if (single && (c == u'(' || c == u'[' || c == u'{')) {
            Open open{c, t.begin};
            // previous_ still describes the token before the "(", because setPrevious runs after
            // this method.
            if (c == u'(' && previous_ == Previous::Keyword) {
                open.control = previousText_ == u"if" || previousText_ == u"while" || previousText_ == u"for" ||
                               previousText_ == u"with" || previousText_ == u"switch" || previousText_ == u"catch";
                // In "for await (" the token right before the bracket is "await", so it has to
                // count as well.
                open.forHead = previousText_ == u"for" || previousText_ == u"await";
            }
            brackets_.push_back(open);
            return false;
        }
        if (single && c == u';' && !brackets_.empty()) {
            // Only the innermost bracket is judged: the ";" in "f(function () { a; })" stands in
            // "{" and passes, while the one in "for (f(a; b);;)" that stands in the call's "(" is
            // reported.
            const Open& top = brackets_.back();
            if ((top.opener == u'(' && !top.forHead) || top.opener == u'[') {
                error("JS_SEMICOLON_IN_BRACKETS", t.begin, 1,
                      u"Unexpected \";\" inside \"" + std::u16string(1, top.opener) + u"\" opened on line " +
                          lineOf(top.at));
            }
            return false;
        }
        if (single && (c == u')' || c == u']' || c == u'}')) return closer(t, c);
        return false;
    }

    // The last case covers both "{" and the "$" of a substitution, since "}" ends either.
    static char16_t closerFor(char16_t opener) {
        return opener == u'(' ? u')' : opener == u'[' ? u']' : u'}';
    }
    static std::u16string openerText(char16_t opener) {
        return opener == u'$' ? std::u16string(u"${") : std::u16string(1, opener);
    }

    // Pops the bracket that c closes and returns true only when that resumed a template, in which
    // case the previous token is already set.
    bool closer(const JsToken& t, char16_t c) {
        previousControl_ = false;
        if (brackets_.empty()) {
            error("JS_UNEXPECTED_CLOSER", t.begin, 1, u"Unexpected \"" + std::u16string(1, c) + u"\": nothing is open");
            return false;
        }
        // In "{ ( }" the "}" meets "(": one error is given, the search finds "{" below, the "(" is
        // dropped and "{" is popped as usual. In "( ]" nothing matches, so "(" itself is popped.
        if (closerFor(brackets_.back().opener) != c) {
            const Open top = brackets_.back();
            error("JS_MISMATCHED_BRACKET", t.begin, 1,
                  u"Expected \"" + std::u16string(1, closerFor(top.opener)) + u"\" to close \"" +
                      openerText(top.opener) + u"\" from line " + lineOf(top.at) + u" before \"" +
                      std::u16string(1, c) + u"\"");
            // Resume at the bracket this closer matches, when it is near: the ones above it were left open.
            constexpr std::size_t kSearch = 256;
            std::size_t found = brackets_.size();
            // The top has already failed to match, and the decrement in the condition skips it:
            // with three brackets open, indexes 1 and 0 are tried. The limit on n bounds the cost
            // of each wrong closer, so deep nesting does not make the pass quadratic.
            for (std::size_t i = brackets_.size() - 1, n = 0; i-- > 0 && n < kSearch; ++n) {
                if (closerFor(brackets_[i].opener) == c) {
                    found = i;
                    break;
                }
            }
            // Else take it for a slip of the wrong closer: it closes the innermost bracket all the same.
            if (found < brackets_.size()) brackets_.resize(found + 1);
        }
        const Open open = brackets_.back();
        brackets_.pop_back();
        if (open.opener == u'$') {
            // The substitution ends: the template's text goes on.
            JsToken part = tokens_.continueTemplate();
            if (part.unclosed) {
                // Reported where the template starts, not where its last part does.
                error("JS_UNCLOSED_TEMPLATE", open.templateAt, 1, u"Template literal is not closed");
                // Cleared so that reportTokenErrors below does not report the same template again
                // at its last part.
                part.unclosed = false;
            }
            reportTokenErrors(part);
            if (part.type == JsTokenType::TemplateHead) {
                // Another substitution in the same template keeps the first "`" as its origin, so
                // in "`a${b}c${d}e" the unclosed template is reported at its start.
                Open next{u'$', part.end - 2};
                next.templateAt = open.templateAt;
                brackets_.push_back(next);
            }
            setPrevious(part);
            return true;
        }
        // setPrevious runs next and keeps this flag for a closer, so regexAllowed finds it true
        // after "if (a)" and false after "f(a)".
        previousControl_ = open.control;
        return false;
    }

    void setPrevious(const JsToken& t) {
        previousText_ = textOf(t);
        previousOperand_ = operandToken(t);
        switch (t.type) {
        case JsTokenType::Identifier:
            // Words such as "this" and "null" are not in kKeywords and count as operands, so "this
            // / 2" divides.
            previous_ = isKeyword(previousText_) ? Previous::Keyword : Previous::Operand;
            break;
        case JsTokenType::Punctuator:
            if (previousText_ == u")" || previousText_ == u"]" || previousText_ == u"}") {
                previous_ = Previous::Closer;
            } else {
                previous_ = Previous::Punctuator;
                previousControl_ = false;
                afterDot_ = previousText_ == u"." || previousText_ == u"?.";
            }
            break;
        case JsTokenType::TemplateHead:
            previous_ = Previous::Punctuator;  // "${" is followed by an expression
            previousText_ = u"${";
            break;
        case JsTokenType::Invalid:
            previous_ = Previous::Other;
            break;
        default:
            previous_ = Previous::Operand;
            break;
        }
        if (previous_ != Previous::Closer) previousControl_ = false;
    }

    // Reports what was still waiting when the text ended: a keyword without its "(", a dot without
    // its name, and the open brackets. For "a." the message has length 0 at the end of the text,
    // as there is no token to mark.
    void finish(const JsToken& end) {
        if (pendingKeyword_) {
            error("JS_MISSING_PAREN_AFTER_KEYWORD", pendingKeywordAt_, pendingKeywordText_.size(),
                  u"Expected \"(\" after \"" + std::u16string(pendingKeywordText_) + u"\"");
        }
        if (afterDot_) {
            error("JS_MISSING_NAME_AFTER_DOT", end.begin, 0,
                  u"Expected a name after \"" + std::u16string(previousText_) + u"\" but the script ends");
        }
        // Goes from the innermost bracket outwards, so "( [" reports the "[" first.
        for (auto it = brackets_.rbegin(); it != brackets_.rend(); ++it) {
            error("JS_UNCLOSED_BRACKET", it->at, it->opener == u'$' ? 2 : 1,
                  joinText({u"\"", openerText(it->opener), u"\" is not closed"}));
        }
    }

    JsTokenizer tokens_;
    std::u16string_view text_;
    SyntaxMessages& messages_;
    std::vector<Open> brackets_;
    Previous previous_ = Previous::None;
    // A view into text_, or of the literal "${" after a template head, so it owns nothing.
    std::u16string_view previousText_;
    bool previousOperand_ = false;
    bool previousControl_ = false;  // the previous token is the ")" of a control statement's "("
    bool afterDot_ = false;
    // Kept apart from previous_ because the message is placed at the keyword, which in "for await"
    // lies two tokens back by the time the check is decided.
    bool pendingKeyword_ = false;
    std::size_t pendingKeywordAt_ = 0;
    std::u16string_view pendingKeywordText_;
};

}  // namespace

// Builds a new checker for each call, so no brackets or previous token carry over from one script
// to the next; messages already in the list count towards its being full.
void checkJavaScript(std::u16string_view text, SyntaxMessages& messages) {
    JsChecker(text, messages).run();
}

void useJavaScriptMessageKind(SyntaxMessages& messages) {
    messages.setKind(0, u"JavaScript syntax", messageIdForKey("JS_TOO_MANY_MESSAGES"));
}

}  // namespace engine
