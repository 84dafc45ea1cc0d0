// scriptlexer.cpp - cuts the next token out of the text of a user-functions script.
#include "script/scriptlexer.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/strstoreexw.h"
#include "platform/base/charclass.h"
#include "script/kxtokenclass.h"

#include <string_view>

namespace {

using View = std::u16string_view;

constexpr bool isBlank(char16_t c) noexcept { return c == 9 || c == 10 || c == 13 || c == 32; }

// ASCII is answered without the table: its letters are exactly A-Z and a-z there too.
bool isLetter(char16_t c) noexcept { return c < 0x80 ? isAsciiLetter(c) : isCharAlpha(c); }
bool isNameStart(char16_t c) noexcept { return c == u'_' || isLetter(c); }
// Digits count only from the second character on, so "a1" is one name while "1a" is cut into the
// number "1" and the name "a".
bool isNameChar(char16_t c) noexcept { return c == u'_' || isAsciiDigit(c) || isLetter(c); }

constexpr bool isOperatorChar(char16_t c) noexcept {
    return View(u"!=<>+-*/%^&|").find(c) != View::npos;
}
constexpr bool isSingleCharToken(char16_t c) noexcept { return View(u"#$(),:;@[]{}").find(c) != View::npos; }

// A negative stored position is read as the start of the text. A position beyond the end stays as
// it is, so callers compare it with the size before they index.
std::size_t readPosition(const StrStoreExW& source) noexcept {
    const std::int32_t pos = source.values[StrStoreExW::kReadPosition];
    return pos < 0 ? 0 : static_cast<std::size_t>(pos);
}
void setReadPosition(StrStoreExW& source, std::size_t pos) noexcept {
    source.values[StrStoreExW::kReadPosition] = static_cast<std::int32_t>(pos);
}

// Length of the operator at text[pos]: the longest form of its first character (the comment forms of '/'
// are handled before this is asked).
std::size_t operatorLength(View text, std::size_t pos) noexcept {
    const char16_t c = text[pos];
    // Zero stands for a character behind the end of the text. It matches no operator character, so
    // an operator that ends the text simply takes its shorter form.
    const char16_t second = pos + 1 < text.size() ? text[pos + 1] : 0;
    const char16_t third = pos + 2 < text.size() ? text[pos + 2] : 0;
    // Each case tests the longer forms first: "<<=" gives 3, "<<" and "<>" give 2, and "<" before
    // a name gives 1.
    switch (c) {
    case u'!':
        if (second == u'=') return third == u'=' ? 3 : 2;
        return 1;
    case u'=':
        if (second == u'=') return third == u'=' ? 3 : 2;
        return second == u'>' ? 2 : 1;
    case u'<':
        if (second == u'<') return third == u'=' ? 3 : 2;
        return second == u'=' || second == u'>' ? 2 : 1;
    case u'>':
        if (second == u'>') return third == u'=' ? 3 : 2;
        return second == u'=' ? 2 : 1;
    case u'+':
    case u'-':
    case u'&':
    case u'|':
        // Either the doubled character or the form with "=" is taken, never three characters, so
        // "++=" is cut into "++" and "=".
        return second == c || second == u'=' ? 2 : 1;
    default:   // * / % ^
        return second == u'=' ? 2 : 1;
    }
}

// End of a number starting at pos: digits and any number of '.', plus one exponent mark that may be followed
// directly by a sign.
std::size_t numberEnd(View text, std::size_t pos) noexcept {
    // Only the first exponent mark belongs to the number: "1.5e-3" is one token, while "1e5e2"
    // ends before the second "e". The form is not checked, so "1.2.3" and "1e" also come out as
    // single tokens.
    bool exponent = false;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (isAsciiDigit(c) || c == u'.') {
            ++pos;
        } else if ((c == u'e' || c == u'E') && !exponent) {
            exponent = true;
            ++pos;
            // A sign is taken only here, directly behind the exponent mark; in "1+2" the number
            // therefore ends before the "+".
            if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// Index of the closing quote of a literal opened at open, or npos; a backslash takes the next character
// into the literal whatever it is.
std::size_t closingQuote(View text, std::size_t open) noexcept {
    const char16_t quote = text[open];
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            // Stepping over the escaped character keeps an escaped quote from ending the literal.
            // A backslash at the very end moves i past the text, and the result is npos.
            ++i;
        } else if (text[i] == quote) {
            return i;
        }
    }
    return View::npos;
}

void setText(StrStoreW& target, View text) {
    try {
        target.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    } catch (const EOutOfMemoryError&) {
        throw EOutOfMemoryError(u"2015021301");
    }
}

void setUnknownTokenError(const StrStoreExW& source, std::size_t pos, ErrorStoreW& errors) {
    StrStoreW excerpt;
    source.getMarkedExcerpt(excerpt, static_cast<int>(pos), 1);
    std::u16string message = u"cannot determine token type in source \"";
    message += excerpt.view();
    message += u'"';
    errors.setError(ScriptLexer::kErrorUnknownToken, message.c_str());
}

bool lexUnguarded(StrStoreExW& source, ErrorStoreW& errors, StrStoreW& out, std::uint32_t& lexFlags) {
    // Both outputs are emptied before the first possible return, so each false return leaves an
    // empty text and flags 0.
    out.setStringAndStringLength(u"", 0);
    lexFlags = 0;
    if (errors.hasError) return false;
    // tokenText later points into this view, so the source text must stay unchanged until setText
    // has copied the token.
    const View text = source.view();
    // Blanks and comments are skipped in this local copy. The stored position changes only on
    // success, so a failed call leaves it where it was.
    std::size_t pos = readPosition(source);
    std::size_t start = 0;
    std::size_t end = 0;           // behind the token's last source character
    View tokenText;
    for (;;) {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        start = pos;
        if (pos >= text.size()) {
            end = pos;
            break;
        }
        const char16_t c = text[pos];
        const char16_t next = pos + 1 < text.size() ? text[pos + 1] : 0;
        if (c == u'/' && next == u'*') {
            const std::size_t close = text.find(u"*/", pos + 2);
            if (close == View::npos) {
                errors.setError(ScriptLexer::kErrorCommentEnd, u"cannot find the end of a comment; looking for '*/'");
                return false;
            }
            pos = close + 2;
            continue;
        }
        if (c == u'/' && next == u'/') {
            const std::size_t lineEnd = text.find_first_of(u"\r\n", pos + 2);
            // One line-end character is passed over; the LF of a CR LF pair is then skipped as a
            // blank.
            pos = lineEnd == View::npos ? text.size() : lineEnd + 1;
            continue;
        }
        if (isNameStart(c)) {
            end = pos + 1;
            while (end < text.size() && isNameChar(text[end])) ++end;
        } else if (c == u'0' && (next == u'x' || next == u'X')) {
            // This branch must come before the decimal one, which would stop at the "x" and return
            // just "0". A bare "0x" is accepted as a token without digits.
            end = pos + 2;
            while (end < text.size() && isAsciiHexDigit(text[end])) ++end;
        } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(next))) {
            // A dot starts a number only when a digit follows: ".5" is a number, while the dot in
            // ".name" becomes a token of its own.
            end = numberEnd(text, pos);
        } else if (c == u'"' || c == u'\'') {
            const std::size_t close = closingQuote(text, pos);
            if (close == View::npos) {
                errors.setError(ScriptLexer::kErrorMissingQuote, u"missing closing quotation mark for a string");
                return false;
            }
            lexFlags = KXTokenClass::kLexString | (c == u'"' ? KXTokenClass::kLexDoubleQuoted : 0);
            tokenText = text.substr(pos + 1, close - pos - 1);
            // The token's text excludes the quotes but its end lies behind them: for 'ab' at
            // position 0, close is 3, the text is the two letters and end is 4.
            end = close + 1;
        } else if (isOperatorChar(c)) {
            end = pos + operatorLength(text, pos);
        } else if (isSingleCharToken(c) || c == u'.') {
            end = pos + 1;
        } else {
            setUnknownTokenError(source, pos, errors);
            return false;
        }
        break;
    }
    // The flag is tested, not an empty tokenText, because an empty literal is a valid token and
    // would otherwise receive its own quotes as text.
    if (!(lexFlags & KXTokenClass::kLexString)) tokenText = text.substr(start, end - start);
    setText(out, tokenText);
    // Escapes are resolved in the copy, after the closing quote was found in the raw source. The
    // argument is true for single-quoted literals.
    if ((lexFlags & KXTokenClass::kLexString) && tokenText.find(u'\\') != View::npos) {
        try {
            out.processEscapes(!(lexFlags & KXTokenClass::kLexDoubleQuoted));
        } catch (const EOutOfMemoryError&) {
            throw EOutOfMemoryError(u"2015021301");
        }
    }
    pos = end;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    // Only blanks are skipped before this test. With a comment behind the last token the flag
    // stays clear, and the next call returns the empty token with it set.
    if (pos >= text.size()) lexFlags |= KXTokenClass::kLexEndOfText;
    setReadPosition(source, pos);
    // The start is that of the token itself, behind skipped blanks and comments, and for a literal
    // it is the opening quote.
    source.values[ScriptLexer::kLastTokenStart] = static_cast<std::int32_t>(start);
    source.values[ScriptLexer::kLastLexFlags] = static_cast<std::int32_t>(lexFlags);
    return true;
}

}  // namespace

void skipBlanks(StrStoreExW& source) noexcept {
    const View text = source.view();
    std::size_t pos = readPosition(source);
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    setReadPosition(source, pos);
}

bool lexToken(StrStoreExW& source, ErrorStoreW& errors, StrStoreW& text, std::uint32_t& lexFlags) {
    return guardWith(u"2011041183", [&] {
        return guardAllocation(u"2015021301", [&] { return lexUnguarded(source, errors, text, lexFlags); });
    });
}
