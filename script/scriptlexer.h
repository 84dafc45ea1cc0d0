// scriptlexer.h - cuts the next token out of the text of a user-functions script.
//
// The lexer knows characters only: names, numbers, string literals, operators and punctuation, comments. Token
// codes are given afterwards by the tokenizer. Positions are UTF-16 indexes into the source text.
#pragma once

#include <cstdint>

class ErrorStoreW;
class StrStoreExW;
class StrStoreW;

namespace ScriptLexer {
/// values[] slots of the source reader beside its read position (StrStoreExW::kReadPosition).
inline constexpr int kLastTokenStart = 0;
inline constexpr int kLastLexFlags = 1;

/// Errors of the lexer.
inline constexpr int kErrorCommentEnd = 98081601;
inline constexpr int kErrorMissingQuote = 98012904;
inline constexpr int kErrorUnknownToken = 98012905;
}  // namespace ScriptLexer

/// Advances the read position of source over tab, LF, CR and space; nothing else is a blank.
void skipBlanks(StrStoreExW& source) noexcept;

/// Reads the token at the read position of source into text (a string literal without its quotes and with its
/// escapes resolved) and its KXTokenClass lex bits into lexFlags, then moves the read position behind it and
/// the blanks after it; kLexEndOfText is set when the text ends there. Comments yield no token; the end of
/// the text yields an empty token. Returns false with an empty text and lexFlags 0 when errors already holds
/// an error or one is set here (kErrorCommentEnd, kErrorMissingQuote, kErrorUnknownToken); messages are
/// stored literally. Raises Exception "2011041183: <class>: <message>" for any Exception inside, the message
/// of a failed allocation for the text being "2015021301".
bool lexToken(StrStoreExW& source, ErrorStoreW& errors, StrStoreW& text, std::uint32_t& lexFlags);
