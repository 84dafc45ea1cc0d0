// scripttokenizer.h - turns the text of a user-functions script into the token array of a program store.
//
// The tokenizer lexes every token, gives it its code, matches brackets, folds negative literals, string sums
// and a few argument lists ahead of time, and marks the binary operators, so the interpreter can walk the
// array with a cursor and decide everything from codes and flags. Removal during the passes only empties
// slots; one compaction closes the gaps at the end. Bracket matching keeps its open brackets in growable
// stacks, so nesting depth is bounded by memory only.
#pragma once

#include <cstdint>

class KXProgramStore;
class StrStoreExW;
namespace KXToken {
class KXTokenClass;
}

namespace ScriptError {
inline constexpr int kUnmatchedRightParen = 2011070300;
inline constexpr int kUnmatchedRightBrace = 2011062900;
inline constexpr int kUnclosedBrace = 2011062901;
inline constexpr int kUnclosedParen = 2011070301;
}  // namespace ScriptError

/// Tokenizes source (from its start) into program: tokenizeProgram, then the compaction, then the marker
/// refinement; when no error is set and withFunctionList is true, the function list is rebuilt. Errors go to
/// the program's error holder; a program with an error keeps the tokens made so far. Raises
/// EOutOfMemoryError "2015021300" when a token cannot be made, and passes on the lexer's and the array's
/// exceptions.
void tokenize(KXProgramStore& program, StrStoreExW& source, bool withFunctionList);

/// Set-up (an owned error holder when there is none, a new owned token array, cursor and count 0, the error
/// holder cleared, an owned copy of the source), lexing, classification with bracket matching, and the two
/// operator passes. Leaves emptied slots for the compaction.
void tokenizeProgram(KXProgramStore& program, StrStoreExW& source);

/// At a getValueInt or getValueString token (index): moves the integer arguments behind it into its aux list
/// (their tokens, the commas and, when the list is closed, both parentheses are emptied, and the token gets
/// kOpArgsConsumed). Works on the live slots of the array before compaction.
void tokenize_GetIntParamList(KXProgramStore& program, std::uint32_t index);

/// At a "==", "!=" or "<>" token (index): attaches a lone string literal operand (one followed by "{" or ")").
void tokenize_GetSingleStringArg2(KXProgramStore& program, std::uint32_t index);

/// Removes the emptied slots, lowers every matched opener's partner index accordingly and sets tokenCount (the
/// cursor is kept within it). Raises Exception "KXProgramStore::tokenize_Compact(): reference to deleted token"
/// when a partner was removed.
void tokenize_Compact(KXProgramStore& program);

/// Frees an owned function list and builds a new owned one: an entry per "function" keyword (a non-literal
/// token of code 81) named by the next token's text (empty at the end), KXProgramStore::kBodyStart = keyword
/// index + 2.
void buildFunctionList(KXProgramStore& program);

/// Makes token an integer literal (code 32, hasInt, value); when the slot before (index before, -1: none)
/// holds a variable marker (code 50 or 51), that marker is removed.
void makeIntConstant(KXProgramStore& program, KXToken::KXTokenClass& token, std::int32_t value,
                     std::int32_t before);
