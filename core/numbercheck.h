// numbercheck.h - small parsers and syntax checks for numbers, hexadecimal colours, percentages and XML names.
//
// Every function takes a zero-terminated UTF-16 text and reads nothing past its terminator. A digit is one of
// the ASCII characters 0-9 in every function here, so a text that passes a digit check always has a value that
// the parsers can compute; digits of other scripts count as ordinary characters. HTML space is tab, line feed,
// form feed, carriage return and space.
#pragma once

#include <cstdint>

/// Flags out of parseUnsignedInt.
inline constexpr std::uint32_t kParsedPlusSign = 0x01;     ///< a "+" stood before the digits
inline constexpr std::uint32_t kParsedTextFollows = 0x02;  ///< text follows the digits

/// Reads an unsigned decimal number after leading HTML space.
/// flagsOut (may be null) is set to 0 first. A "+" before the digits is accepted only when flagsOut is given.
/// The result is 0 for a null text, a text of nothing but HTML space, a refused "+" or a first character that
/// is not a digit; value and end are then left alone. Otherwise end (may be null) receives the position after
/// the digits and value (may be null) their value, saturated at UINT32_MAX for longer digit runs. Without
/// flagsOut and end the result is 1 only when nothing follows the digits; with either of them it is 1 and
/// flagsOut receives kParsedPlusSign and kParsedTextFollows as they apply.
int parseUnsignedInt(std::uint32_t* value, const char16_t* text, std::uint32_t* flagsOut, const char16_t** end);

/// The decimal value after leading white space (isSpaceChar), with an optional "+" or "-". end (may be null)
/// receives the position after the sign and the digits; a sign without digits gives 0 and the position after
/// the sign. The value saturates at INT32_MAX and INT32_MIN. A null text gives 0 and a null end.
std::int32_t getIntAndEnd(const char16_t* text, const char16_t** end);

/// True when every character is a digit; the empty text is true, a null text false.
bool isAllDigits(const char16_t* text);

/// Flags of isZeroNumber.
inline constexpr std::uint32_t kZeroAnyCount = 0x01;  ///< one or more "0", not only exactly one

/// With kZeroAnyCount true for a text of one or more "0" and nothing else; without it only for "0".
/// Null or empty: false.
bool isZeroNumber(const char16_t* text, std::uint32_t flags);

/// True when at least one character remains after any leading zeros and all of them are digits: "007" is
/// true, "0", "00", the empty and the null text false.
bool checkIntegerValue(const char16_t* text);

/// Flags of checkHexValue.
inline constexpr std::uint32_t kHexNoLetterO = 0x001;       ///< the letter O is not taken for a zero
inline constexpr std::uint32_t kHexNothingAfter = 0x002;    ///< no text may follow the digits
inline constexpr std::uint32_t kHexDoubleHash = 0x004;      ///< the value must begin with "##"
inline constexpr std::uint32_t kHexSixDigits = 0x008;       ///< exactly six digits
inline constexpr std::uint32_t kHexSkipHash = 0x010;        ///< a leading "#" is skipped
inline constexpr std::uint32_t kHexRefuseLetterO = 0x020;   ///< a counted letter O fails the value
inline constexpr std::uint32_t kHexRequireHash = 0x040;     ///< the value must be prefixed
inline constexpr std::uint32_t kHexThreeOrSix = 0x080;      ///< three or six digits
inline constexpr std::uint32_t kHexHashRequired = 0x200;    ///< a leading "#" is skipped and required
/// Flags out of checkHexValue.
inline constexpr std::uint32_t kHexHadLetterO = 0x01;   ///< a letter O was counted as a digit
inline constexpr std::uint32_t kHexPrefixed = 0x02;     ///< the value had a "#" (or "##") prefix

/// Checks a hexadecimal value such as a colour "#A0B0C0". digitCount and flagsOut (either may be null) start
/// at 0 and receive the number of characters counted as digits and the kHex... out flags. Returns 1 when the
/// value passes every test the flags ask for, else 0 (also for a null or empty text).
int checkHexValue(const char16_t* text, std::uint32_t* digitCount, std::uint32_t* flagsOut, std::uint32_t flags);

/// Flags of checkNumberSyntax.
inline constexpr std::uint32_t kNumSkipLeadingSpace = 0x001;   ///< skip leading HTML space
inline constexpr std::uint32_t kNumSkipTrailingSpace = 0x002;  ///< skip HTML space after the number
inline constexpr std::uint32_t kNumAllowMinus = 0x004;         ///< a leading "-" is allowed
inline constexpr std::uint32_t kNumRequireMinus = 0x008;       ///< a leading "-" is required
inline constexpr std::uint32_t kNumAllowPoint = 0x010;         ///< one "." is allowed
inline constexpr std::uint32_t kNumRequirePoint = 0x020;       ///< one "." is required
inline constexpr std::uint32_t kNumAllowPercent = 0x040;       ///< a "%" after the number is taken
inline constexpr std::uint32_t kNumRequirePercent = 0x080;     ///< a "%" after the number is required
inline constexpr std::uint32_t kNumReturnCode = 0x100;         ///< return the code instead of 1 or 0
inline constexpr std::uint32_t kNumFlagAbove100 = 0x200;       ///< with kNumReturnCode: 1 for a passed % above 100
inline constexpr std::uint32_t kNumAllowTextAfter = 0x400;     ///< text may follow the number
/// Codes of checkNumberSyntax with kNumReturnCode.
inline constexpr int kNumPassed = 0;
inline constexpr int kNumAbove100 = 1;             ///< passed, a percentage above 100 (kNumFlagAbove100)
inline constexpr int kNumMisplacedMinus = -2;      ///< a "-" after a digit, sign or point
inline constexpr int kNumSecondPoint = -3;
inline constexpr int kNumMissingMinus = -4;
inline constexpr int kNumMissingPoint = -5;
inline constexpr int kNumMissingPercent = -6;
inline constexpr int kNumTextAfter = -7;
inline constexpr int kNumNoDigit = -8;

/// Checks the syntax of a decimal number as the flags describe. end (may be null) receives the position
/// after the number (after its "%" and the HTML space skipped with kNumSkipTrailingSpace) when it passed,
/// else null. Without kNumReturnCode the result is 1 (passed) or 0; with it the code (kNumPassed ...
/// kNumNoDigit). A null text is checked as the empty text.
int checkNumberSyntax(const char16_t* text, std::uint32_t flags, const char16_t** end);

/// Flags of checkPercentValue, in and out.
inline constexpr std::uint32_t kPercentAllowDecimal = 0x01;  ///< in: a number with a point passes
inline constexpr std::uint32_t kPercentWasDecimal = 0x01;    ///< out: the number had a point
inline constexpr std::uint32_t kPercentOver3Digits = 0x02;   ///< out: more than three digits after leading zeros

/// Checks a percentage: a non-empty text ending with "%" whose number is an unsigned integer or, with
/// kPercentAllowDecimal, digits with exactly one point. flagsOut (may be null) starts at 0. Returns 1 or 0.
int checkPercentValue(const char16_t* text, std::uint32_t* flagsOut, std::uint32_t flags);

/// Name-syntax kinds of checkNameSyntax.
inline constexpr int kNameDigitsOnly = 2;

/// kNameDigitsOnly: true when every character is a digit (the empty text included). Any other kind, and a null
/// text, give false.
bool checkNameSyntax(const char16_t* text, int kind);

/// The characters above U+007F that may start an XML 1.0 name (the 16-bit part of NameStartChar). The ASCII
/// start characters ("A"-"Z", "a"-"z", ":", "_") are the caller's to test.
bool isXmlNameStartChar(char16_t c) noexcept;
/// Any character that may appear in an XML 1.0 name (NameChar on 16-bit characters).
bool isXmlNameChar(char16_t c) noexcept;
