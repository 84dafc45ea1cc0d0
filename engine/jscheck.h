// jscheck.h - the JavaScript syntax check: a tokenizer (strings, template literals, comments, regular-expression
// literals told from division, numbers) and a check of brackets and of the structure of statements around them.
//
// Nothing is run or evaluated: the text is only read, once, with nesting on explicit stacks. Whether a "/" starts
// a regular expression depends on the token before it, which the checker tells the tokenizer; a "}" that closes a
// template substitution hands the tokenizer back to the template's text.
#pragma once

#include "engine/syntaxmessages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

enum class JsTokenType : std::uint8_t {
    Identifier,   ///< names and keywords alike
    PrivateName,  ///< "#name"
    Number,
    String,
    Template,     ///< a whole template literal without substitutions, or its last part ("}...`")
    TemplateHead, ///< "`...${" or "}...${": a substitution follows
    Regex,
    Punctuator,
    Comment,
    Invalid,      ///< a character that starts no token
    End,
};

struct JsToken {
    JsTokenType type = JsTokenType::End;
    std::size_t begin = 0;  ///< UTF-16 offsets in the tokenized text
    std::size_t end = 0;
    bool newlineBefore = false;  ///< a line break lies between this token and the one before
    bool unclosed = false;       ///< a string, template, regular expression or comment the text or line ended in
    bool badNumber = false;      ///< a number without digits where it needs some ("0x", "1e")
    bool nameAfterNumber = false;  ///< a number directly followed by a name or digit ("3in")
};

class JsTokenizer {
public:
    explicit JsTokenizer(std::u16string_view text) noexcept : text_(text) {}
    /// The next token; End at the text's end. regexAllowed tells whether a "/" here starts a regular expression.
    JsToken next(bool regexAllowed) noexcept;
    /// After the "}" that closes a template substitution: the template's text up to its end or next "${".
    JsToken continueTemplate() noexcept;
    std::u16string_view text() const noexcept { return text_; }

private:
    void skipSpace(bool& newline) noexcept;
    JsToken lineComment(std::size_t begin, bool newline) noexcept;
    JsToken templatePart(std::size_t begin, bool newline) noexcept;
    JsToken number(std::size_t begin, bool newline) noexcept;
    JsToken string(std::size_t begin, bool newline) noexcept;
    JsToken regex(std::size_t begin, bool newline) noexcept;
    JsToken punctuator(std::size_t begin, bool newline) noexcept;
    void consumeName() noexcept;

    std::u16string_view text_;
    std::size_t pos_ = 0;
    bool lineStart_ = true;  // only white space and comments so far on this line ("-->" starts a comment there)
};

/// Checks text as a script and adds the syntax errors it finds to messages (which place them and bound their
/// number). The caller sets the messages' kind and origin.
void checkJavaScript(std::u16string_view text, SyntaxMessages& messages);

/// The group, category and limit ID of JavaScript messages, set on messages for a JavaScript check.
void useJavaScriptMessageKind(SyntaxMessages& messages);

}  // namespace engine
