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

/// Makes token an integer literal (code 32, hasInt, value); when the slot before (index before, -1: none)
/// holds a variable marker (code 50 or 51), that marker is removed.
void makeIntConstant(KXProgramStore& program, KXToken::KXTokenClass& token, std::int32_t value,
                     std::int32_t before);
