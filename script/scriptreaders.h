// scriptreaders.h - the small readers every construct of the script language uses for its punctuation, and
// the forms in which syntax errors are reported.
//
// Every syntax error names what was expected, the token found, the construct (the context text, such as
// " for eval()") and an excerpt of the source around the token. Messages are stored literally: a '%' in quoted
// source text never reaches a formatter. Once the program's error holder holds an error, every reader returns
// at once without reading.
#pragma once

#include <cstdint>

class ErrorStoreW;
class KXProgramStore;
class StrStoreW;
namespace KXToken {
class KXTokenClass;
}

namespace ScriptError {
inline constexpr int kLeftParen = 98012902;
inline constexpr int kRightParen = 98012903;
inline constexpr int kSemicolon = 98081401;
inline constexpr int kEndBracket = 99072001;
inline constexpr int kComma = 98081402;
}  // namespace ScriptError

/// Modes of reportMisplaced.
inline constexpr int kMisplacedToken = 1;     ///< "misplaced or missing <what> where token '<found>' found<context>"
inline constexpr int kMessageWithToken = 2;   ///< what is a message whose "%s" becomes the text context

/// Each reads the expected token at the cursor and returns true after consuming it. Another token is left at
/// the cursor and reported with reportMisplaced (mode kMisplacedToken); the end of the tokens is reported the
/// same way with the found text "(na)". False at once, setting nothing, when the program already has an error.
bool expectLeftParen(KXProgramStore& program, const char16_t* context);    ///< "(", 98012902 "left parenthesis"
bool expectRightParen(KXProgramStore& program, const char16_t* context);   ///< ")", 98012903 "right parenthesis"
bool expectSemicolon(KXProgramStore& program, const char16_t* context);    ///< ";", 98081401 "semicolon"
bool expectEndBracket(KXProgramStore& program, const char16_t* context);   ///< "]", 99072001 "end bracket"
bool expectComma(KXProgramStore& program, const char16_t* context);        ///< ",", 98081402 "comma"

/// Consumes a ")" at the cursor and returns true; otherwise consumes nothing, reports nothing and returns
/// false (also at the end of the tokens and when the program has an error). Tells an empty argument list.
bool optionalRightParen(KXProgramStore& program);
/// Consumes a "," at the cursor and returns true; otherwise consumes nothing and returns false (also at the
/// end of the tokens and when the program has an error). Introduces an optional argument or a further
/// candidate.
bool optionalComma(KXProgramStore& program);

/// Consumes a ";" at the cursor and returns true; otherwise consumes nothing and returns false (also at the
/// end of the tokens and when the program has an error).
bool optionalSemicolon(KXProgramStore& program);
/// Consumes the token at the cursor and returns true when it is a variable marker (code 50 or 51); otherwise
/// leaves the cursor and returns false (also at the end of the tokens and when the program has an error).
bool isVariableMarkerNext(KXProgramStore& program);

/// Sets an error in the program's error holder. Mode kMisplacedToken: "misplaced or missing " + what +
/// " where token '" + found + "' found" + context + the framed excerpt of the token at the cursor, found being
/// that token's text or "(na)" at the end. Mode kMessageWithToken: what with its first "%s" replaced by
/// context, + the framed excerpt of the token at the cursor. Other modes: what + the framed excerpt of the
/// last token read. Null texts count as empty. Nothing without an error holder.
void reportMisplaced(KXProgramStore& program, int id, const char16_t* context, const char16_t* what, int mode);

/// out = the excerpt of token (null: the last token read, that is cursor - 1, or token 0 at cursor 0): the
/// source marked from the token's start over its text length (+ 2 for a string literal's quotes), 40
/// characters either side, line breaks made visible. With frame it reads " (source: ..." + excerpt + "...)".
/// Without a source or a token the excerpt is empty.
void sourceExcerpt(const KXProgramStore& program, StrStoreW& out, const KXToken::KXTokenClass* token, bool frame);
/// Sets id in errors with message followed by the framed excerpt of the last token read.
void errorWithExcerpt(const KXProgramStore& program, ErrorStoreW& errors, int id, const char16_t* message);
/// out = the source characters from the first token's start through the last token's end (non-printable
/// characters removed). Empty without a source.
void getSourceTextRange(const KXProgramStore& program, StrStoreW& out, const KXToken::KXTokenClass& first,
                        const KXToken::KXTokenClass& last);
/// out = the source text of the variable reference just read: from the token after the nearest variable
/// marker (code 50) before the cursor through the token before the cursor. Empty when there is no such marker
/// or nothing between.
void currentReferenceText(const KXProgramStore& program, StrStoreW& out);
