// xmlwellformed.cpp - the conservative well-formedness scan of an XHTML page (see the header): one pass over the
// bytes with an explicit stack of open element names, never a recursion.
#include "engine/xmlwellformed.h"

#include "core/char16.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
namespace {

// Past this many attributes in one tag the repeat check (each name against those before it) is not made.
constexpr std::size_t kMaxAttributes = 64;

// libtidy takes a quoted attribute value with more than ten line breaks, '<' and '>' in all, one of them '>', for
// a value that lost its closing quote, and stops.
constexpr std::size_t kMaxGreaterThans = 10;

// Byte classes of text between tags.
enum : std::uint8_t {
    kPlain = 0,  // taken as it is
    kMarkup,     // '<' or '&': a tag, comment, doctype or reference starts
    kBad,        // a control character, DEL, or a carriage return: not known
    kLead,       // the first byte of a UTF-8 sequence of more than one byte (or not UTF-8)
};

constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 0x20; ++b) classes[b] = kBad;
    classes['\t'] = kPlain;
    classes['\n'] = kPlain;
    classes['<'] = kMarkup;
    classes['&'] = kMarkup;
    classes[0x7F] = kBad;
    for (int b = 0x80; b < 0x100; ++b) classes[b] = kLead;
    return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '_' || c == '.' || c == ':'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i])) return false;
    return true;
}

/// A code point that every XML processor and libtidy take in text without remark: no control character (tab and
/// line feed aside), no C1 control, no surrogate, no noncharacter.
bool isOrdinaryCharacter(std::uint32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n';
    if (c < 0x7F) return true;
    if (c < 0xA0) return false;
    if (isSurrogate(c)) return false;
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;
    if ((c & 0xFFFE) == 0xFFFE) return false;
    return c <= 0x10FFFF;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool run() {
        if (startsWith("<?xml") && !xmlDeclaration()) return false;
        bool doctypeSeen = false;
        // Before the root element: blanks, comments and one doctype.
        for (;;) {
            skipBlanks();
            if (startsWith("<!--")) {
                if (!comment()) return false;
            } else if (startsWith("<!DOCTYPE")) {
                if (doctypeSeen || !doctype()) return false;
                doctypeSeen = true;
            } else {
                break;
            }
        }
        if (pos_ >= text_.size() || text_[pos_] != '<' || !startTag()) return false;
        if (!stack_.empty() && !content()) return false;
        // After it: blanks and comments only.
        for (;;) {
            skipBlanks();
            if (pos_ >= text_.size()) return true;
            if (!startsWith("<!--") || !comment()) return false;
        }
    }

private:
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_, prefix.size()) == prefix; }

    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }

    /// The element content up to the end tag of the root element.
    bool content() {
        while (pos_ < text_.size()) {
            const auto b = static_cast<unsigned char>(text_[pos_]);
            switch (kClasses[b]) {
            case kPlain:
                ++pos_;
                break;
            case kBad:
                return false;
            case kLead:
                if (!character()) return false;
                break;
            default:  // kMarkup
                if (b == '&') {
                    if (!reference()) return false;
                } else if (at(pos_ + 1) == '/') {
                    if (!endTag()) return false;
                    if (stack_.empty()) return true;
                } else if (startsWith("<!--")) {
                    if (!comment()) return false;
                } else if (!startTag()) {
                    return false;
                }
                break;
            }
        }
        return false;  // elements left open
    }

    /// A well-formed UTF-8 sequence of more than one byte, of an ordinary character, at pos_.
    bool character() {
        const auto b0 = static_cast<unsigned char>(text_[pos_]);
        std::size_t length = 0;
        std::uint32_t c = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            c = b0 & 0x1Fu;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            c = b0 & 0x0Fu;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            c = b0 & 0x07u;
        } else {
            return false;
        }
        if (text_.size() - pos_ < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text_[pos_ + i]);
            if ((b & 0xC0u) != 0x80u) return false;
            c = (c << 6) | (b & 0x3Fu);
        }
        // Overlong forms and values past U+10FFFF.
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) return false;
        if (!isOrdinaryCharacter(c)) return false;
        pos_ += length;
        return true;
    }

    /// One of the five XML entities or a numeric reference of an ordinary character, at the '&' at pos_.
    bool reference() {
        static constexpr std::string_view kEntities[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
        for (const std::string_view entity : kEntities) {
            if (startsWith(entity)) {
                pos_ += entity.size();
                return true;
            }
        }
        if (at(pos_ + 1) != '#') return false;
        std::size_t i = pos_ + 2;
        const bool hex = at(i) == 'x';
        if (hex) ++i;
        std::uint32_t c = 0;
        std::size_t digits = 0;
        for (;; ++i, ++digits) {
            const char d = at(i);
            std::uint32_t value = 0;
            if (isDigit(d)) {
                value = static_cast<std::uint32_t>(d - '0');
            } else if (hex && lowered(d) >= 'a' && lowered(d) <= 'f') {
                value = static_cast<std::uint32_t>(lowered(d) - 'a' + 10);
            } else {
                break;
            }
            if (digits == 7) return false;  // no ordinary character needs more
            c = c * (hex ? 16 : 10) + value;
        }
        if (digits == 0 || at(i) != ';' || !isOrdinaryCharacter(c)) return false;
        pos_ = i + 1;
        return true;
    }

    /// A name of ASCII letters, digits and ".-_:", starting with a letter, at pos_.
    std::string_view name() {
        const std::size_t start = pos_;
        if (!isLetter(at(pos_))) return {};
        while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    /// A start tag or an empty-element tag at the '<' at pos_: the name, then attributes each after blanks, each
    /// written name="value" or name='value' and none repeated (in any case), then "/>" or ">" after any blanks.
    bool startTag() {
        ++pos_;
        const std::string_view element = name();
        if (element.empty()) return false;
        attributes_.clear();
        for (;;) {
            const std::size_t before = pos_;
            skipBlanks();
            if (startsWith("/>")) {
                pos_ += 2;
                return true;
            }
            if (at(pos_) == '>') {
                ++pos_;
                stack_.push_back(element);
                return true;
            }
            if (pos_ == before) return false;  // an attribute needs a blank before it
            const std::string_view attribute = name();
            if (attribute.empty() || at(pos_) != '=') return false;
            if (attributes_.size() == kMaxAttributes) return false;
            for (const std::string_view seen : attributes_)
                if (equalNoCase(seen, attribute)) return false;
            attributes_.push_back(attribute);
            ++pos_;
            if (!attributeValue()) return false;
        }
    }

    /// A quoted attribute value at pos_: text as in content, without '<', with no blank but single spaces
    /// (libtidy folds other blanks to spaces, and reports a line break or a run of blanks in an address), and
    /// with at most kMaxGreaterThans '>'.
    bool attributeValue() {
        const char quote = at(pos_);
        if (quote != '"' && quote != '\'') return false;
        ++pos_;
        std::size_t greaterThans = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return true;
            }
            switch (kClasses[static_cast<unsigned char>(c)]) {
            case kPlain:
                if (c == '\t' || c == '\n' || (c == ' ' && text_[pos_ - 1] == ' ')) return false;
                if (c == '>' && ++greaterThans > kMaxGreaterThans) return false;
                ++pos_;
                break;
            case kLead:
                if (!character()) return false;
                break;
            case kMarkup:
                if (c == '<' || !reference()) return false;
                break;
            default:
                return false;
            }
        }
        return false;
    }

    /// An end tag at the "</" at pos_, of exactly the name of the innermost open element, blanks allowed before
    /// its '>'.
    bool endTag() {
        pos_ += 2;
        const std::string_view element = name();
        if (element.empty() || stack_.empty() || element != stack_.back()) return false;
        skipBlanks();
        if (at(pos_) != '>') return false;
        ++pos_;
        stack_.pop_back();
        return true;
    }

    /// A comment at the "<!--" at pos_: no "--" inside it and no '-' just before its "-->"; its text as content
    /// text, without references.
    bool comment() {
        pos_ += 4;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '-') {
                if (at(pos_ + 1) != '-') {
                    ++pos_;
                    continue;
                }
                if (at(pos_ + 2) != '>' || text_[pos_ - 1] == '-') return false;
                pos_ += 3;
                return true;
            }
            switch (kClasses[static_cast<unsigned char>(c)]) {
            case kPlain:
            case kMarkup:
                ++pos_;
                break;
            case kLead:
                if (!character()) return false;
                break;
            default:
                return false;
            }
        }
        return false;
    }

    /// A quoted literal of a doctype, not empty: a public identifier of letters, digits, spaces and
    /// "-'()+,./:=?;!*#@$_%", or a system identifier, which libtidy checks as an address, of letters, digits and
    /// "-._~:/?#@!$()*+,;=".
    bool literal(bool system) {
        static constexpr std::string_view kPublicMarks = "-'()+,./:=?;!*#@$_% ";
        static constexpr std::string_view kSystemMarks = "-._~:/?#@!$()*+,;=";
        const char quote = at(pos_);
        if (quote != '"' && quote != '\'') return false;
        const std::size_t start = ++pos_;
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return pos_ - start > 1;  // libtidy reports an empty one
            }
            if (isLetter(c) || isDigit(c)) continue;
            if ((system ? kSystemMarks : kPublicMarks).find(c) == std::string_view::npos) return false;
        }
        return false;
    }

    /// A doctype at the "<!DOCTYPE" at pos_: a name, then PUBLIC and one or two literals, SYSTEM and one, or
    /// nothing; no internal subset.
    bool doctype() {
        pos_ += 9;
        if (!isBlank(at(pos_))) return false;
        skipBlanks();
        if (name().empty()) return false;
        skipBlanks();
        const bool publicId = startsWith("PUBLIC");
        if (publicId || startsWith("SYSTEM")) {
            pos_ += 6;
            for (bool system = !publicId;; system = true) {
                const std::size_t before = pos_;
                skipBlanks();
                if (system && publicId && at(pos_) == '>') break;  // a public identifier alone
                if (pos_ == before || !literal(system)) return false;
                if (system) break;
            }
        }
        skipBlanks();
        if (at(pos_) != '>') return false;
        ++pos_;
        return true;
    }

    /// The XML declaration at the start: version 1.0, then an encoding of UTF-8 and a standalone of yes or no,
    /// each optional and in that order, then "?>".
    bool xmlDeclaration() {
        pos_ += 5;
        static constexpr std::string_view kParts[][3] = {
            {" version=", "1.0", ""},
            {" encoding=", "UTF-8", "utf-8"},
            {" standalone=", "yes", "no"},
        };
        for (std::size_t part = 0; part < 3; ++part) {
            const std::string_view prefix = kParts[part][0];
            if (!startsWith(prefix)) {
                if (part == 0) return false;
                continue;
            }
            pos_ += prefix.size();
            const char quote = at(pos_);
            if (quote != '"' && quote != '\'') return false;
            bool matched = false;
            for (std::size_t value = 1; value < 3 && !matched; ++value) {
                const std::string_view expected = kParts[part][value];
                if (!expected.empty() && text_.substr(pos_ + 1, expected.size()) == expected &&
                    at(pos_ + 1 + expected.size()) == quote) {
                    pos_ += expected.size() + 2;
                    matched = true;
                }
            }
            if (!matched) return false;
        }
        if (!startsWith("?>")) return false;
        pos_ += 2;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> stack_;       // names of the open elements, innermost last
    std::vector<std::string_view> attributes_;  // attribute names of the tag being read
};

}  // namespace

bool certainlyWellFormedXml(std::string_view text) {
    return Scanner(text).run();
}

}  // namespace engine
