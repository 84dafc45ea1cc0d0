// tokencodes.h - the token codes of the user-functions language and the table of its keywords and constants.
//
// The codes are the vocabulary of the whole script engine: the tokenizer gives them, the evaluator dispatches
// on them and the built-in functions are reached through them. Code 1 stays on every name the table does not
// know (user functions, variable names, ':').
#pragma once

#include <cstdint>
#include <string_view>

namespace TokenCode {
inline constexpr std::int32_t kUnclassified = 1;
inline constexpr std::int32_t kAssign = 2;            // =
inline constexpr std::int32_t kAndAssign = 3;         // &=
inline constexpr std::int32_t kShiftLeftAssign = 4;   // <<=
inline constexpr std::int32_t kOrAssign = 5;          // |=
inline constexpr std::int32_t kShiftRightAssign = 6;  // >>=
inline constexpr std::int32_t kXorAssign = 7;         // ^=
inline constexpr std::int32_t kDivideAssign = 8;      // /=
inline constexpr std::int32_t kMinusAssign = 9;       // -=
inline constexpr std::int32_t kModuloAssign = 10;     // %=
inline constexpr std::int32_t kTimesAssign = 11;      // *=
inline constexpr std::int32_t kPlusAssign = 12;       // +=
inline constexpr std::int32_t kTimes = 13;            // *
inline constexpr std::int32_t kBitAnd = 14;           // &
inline constexpr std::int32_t kShiftLeft = 15;        // <<
inline constexpr std::int32_t kBitOr = 16;            // |
inline constexpr std::int32_t kShiftRight = 17;       // >>
inline constexpr std::int32_t kXor = 18;              // ^
inline constexpr std::int32_t kComma = 19;            // ,
inline constexpr std::int32_t kDecrement = 20;        // --
inline constexpr std::int32_t kEqual = 21;            // ==
inline constexpr std::int32_t kArrow = 22;            // =>
inline constexpr std::int32_t kNot = 23;              // !
inline constexpr std::int32_t kFloatLiteral = 24;
inline constexpr std::int32_t kDivide = 25;           // /
inline constexpr std::int32_t kGreater = 26;          // >
inline constexpr std::int32_t kGreaterEqual = 27;     // >=
inline constexpr std::int32_t kIdentical = 28;        // ===
inline constexpr std::int32_t kNotIdentical = 29;     // !==
inline constexpr std::int32_t kIncrement = 30;        // ++
inline constexpr std::int32_t kNotEqual = 31;         // != and <>
inline constexpr std::int32_t kIntLiteral = 32;       // also the named constants
inline constexpr std::int32_t kLeftBrace = 33;        // {
inline constexpr std::int32_t kLeftParen = 34;        // (
inline constexpr std::int32_t kLeftBracket = 35;      // [
inline constexpr std::int32_t kLess = 36;             // <
inline constexpr std::int32_t kLessEqual = 37;        // <=
inline constexpr std::int32_t kLogicalAnd = 38;       // &&
inline constexpr std::int32_t kLogicalOr = 39;        // ||
inline constexpr std::int32_t kMinus = 40;            // -
inline constexpr std::int32_t kModulo = 41;           // %
inline constexpr std::int32_t kDot = 42;              // .
inline constexpr std::int32_t kMemberDot = 43;        // . before a called name
inline constexpr std::int32_t kPlus = 44;             // +
inline constexpr std::int32_t kStringLiteral = 45;
inline constexpr std::int32_t kRightBrace = 46;       // }
inline constexpr std::int32_t kRightParen = 47;       // )
inline constexpr std::int32_t kRightBracket = 48;     // ]
inline constexpr std::int32_t kSemicolon = 49;        // ;
inline constexpr std::int32_t kVariableMarker = 50;   // $ or #
inline constexpr std::int32_t kVariableRead = 51;     // marker of a plain variable read
inline constexpr std::int32_t kVariableAssign = 52;   // marker of a plain assignment

// The keywords and built-ins the tokenizer and the built-in table refer to by name.
inline constexpr std::int32_t kFunction = 81;
inline constexpr std::int32_t kGetValueInt = 87;
inline constexpr std::int32_t kGetValueString = 88;
inline constexpr std::int32_t kSetToVar = 131;

// Host functions of the batch job.
inline constexpr std::int32_t kCurrentTarget = 20001;
inline constexpr std::int32_t kCurrentTargetWithRedirect = 20002;
inline constexpr std::int32_t kProgressMessage = 20003;
inline constexpr std::int32_t kAddTarget = 20004;
inline constexpr std::int32_t kAddTargetAsync = 20005;
}  // namespace TokenCode

/// What a name means to the tokenizer: a keyword or built-in (its code), or a named constant (its value).
struct KeywordEntry {
    std::u16string_view name;
    std::int32_t code;       ///< the token code; kIntLiteral for a named constant
    std::int32_t constant;   ///< the constant's value when code is kIntLiteral
};

/// The entry of a name compared exactly (case-sensitive), or null. The lookup goes by the first character,
/// then by length, and compares whole texts only for names of that length.
const KeywordEntry* findKeyword(std::u16string_view name) noexcept;

/// True for the built-ins that read their arguments directly behind the name, so the tokenizer drops the "("
/// that follows a call of them.
bool takesArgumentsWithoutParen(std::int32_t code) noexcept;
