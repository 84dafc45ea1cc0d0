// csscheck.h - the CSS check: a tokenizer after the CSS syntax module's rules and a rule and declaration parser
// that reports syntax errors and unknown properties.
//
// Everything works on UTF-16 text in one pass and keeps its nesting on explicit stacks, so neither deep nesting
// nor a long line costs more than its length. Nothing is fetched: @import and url() targets are only read as
// text. Text that is not well-formed UTF-16 (a lone surrogate) is taken unit by unit like any other character.
#pragma once

#include "engine/syntaxmessages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

enum class CssTokenType : std::uint8_t {
    Ident,
    Function,    ///< a name followed by "(": the "(" is part of the token
    AtKeyword,
    Hash,
    String,
    BadString,   ///< a string cut by a line break
    Url,         ///< url( unquoted )
    BadUrl,
    Delim,
    Number,
    Percentage,
    Dimension,
    Whitespace,
    Comment,     ///< kept as a token so that an unclosed one can be reported; the parser passes over it
    Cdo,         ///< "<!--"
    Cdc,         ///< "-->"
    Colon,
    Semicolon,
    Comma,
    OpenSquare,
    CloseSquare,
    OpenParen,
    CloseParen,
    OpenCurly,
    CloseCurly,
    End,
};

struct CssToken {
    CssTokenType type = CssTokenType::End;
    std::size_t begin = 0;  ///< UTF-16 offsets in the tokenized text
    std::size_t end = 0;
    bool unclosed = false;  ///< a string, url or comment that the text ended inside
};

/// Splits text into tokens, one per call, each covering its units exactly once.
class CssTokenizer {
public:
    explicit CssTokenizer(std::u16string_view text) noexcept : text_(text) {}
    /// The next token; End (empty, at the text's end) once the text is used up, and on every call after.
    CssToken next() noexcept;
    std::u16string_view text() const noexcept { return text_; }

private:
    bool startsIdentifier(std::size_t at) const noexcept;
    bool startsNumber(std::size_t at) const noexcept;
    bool validEscape(std::size_t at) const noexcept;
    void consumeName() noexcept;
    void consumeEscape() noexcept;
    CssToken consumeNumeric(std::size_t begin) noexcept;
    CssToken consumeIdentLike(std::size_t begin) noexcept;
    CssToken consumeString(std::size_t begin, char16_t quote) noexcept;
    CssToken consumeUrl(std::size_t begin) noexcept;

    std::u16string_view text_;
    std::size_t pos_ = 0;
};

/// What the checked text is: a style sheet, or the declarations of a style attribute.
enum class CssInput { StyleSheet, Declarations };

/// Checks text as input and adds what it finds to messages (which place them and bound their number): syntax
/// errors as errors, unknown properties as warnings (names with a vendor prefix, "-" or "_" first, and custom
/// properties, "--" first, are not checked). The caller sets the messages' kind and origin.
void checkCss(std::u16string_view text, CssInput input, SyntaxMessages& messages);

/// The group, category and limit ID of CSS messages, set on messages for a CSS check.
void useCssMessageKind(SyntaxMessages& messages);

}  // namespace engine
