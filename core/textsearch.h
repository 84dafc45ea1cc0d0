// textsearch.h - search, comparison, case and word helpers on plain zero-terminated UTF-16 texts.
//
// Indexes are UTF-16 character indexes from 0 and searches answer -1 when nothing is found. A null text is
// treated as the empty text unless a function says otherwise. White space is isSpaceChar. Ignoring case
// means each unit compared after char16ToLower (simple Unicode case mapping), so "É" equals "é". A text
// table is an array of texts that ends with an empty text. Indexes passed in are clipped to the text: no
// function reads past a text's terminating zero, whatever index it is given.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

// Search.

/// Pointer to the first c in text; null when absent or text is null. The zero character is never found.
const char16_t* findChar(const char16_t* text, char16_t c) noexcept;
char16_t* findChar(char16_t* text, char16_t c) noexcept;
/// Index of the first c at or after start; -1 when there is none. A negative start is taken as 0, a start
/// past the end gives -1.
int findCharFrom(const char16_t* text, char16_t c, int start) noexcept;
/// Pointer to the last c in text, or null (null text, c absent, or c = 0).
const char16_t* findLastCharPtr(const char16_t* text, char16_t c) noexcept;
char16_t* findLastCharPtr(char16_t* text, char16_t c) noexcept;
/// Number of occurrences of c (null text: 0; c = 0: 0).
int countChar(const char16_t* text, char16_t c) noexcept;

/// Index of the first occurrence of pattern in text. Flag 4 ignores case; flag 2 only tests whether text
/// ends with the pattern and answers that index. Null pattern: -1; an empty pattern is found at 0 (with
/// flag 2 at the text's length).
int findTextEx(const char16_t* text, const char16_t* pattern, std::uint32_t flags) noexcept;
/// Case-sensitive search from start (index counted from the text's start). Only the first n characters of
/// the pattern are compared; n = 0 (or n negative, or n beyond the pattern) compares its whole length. A
/// negative start is taken as 0; a start past the end, a null or empty pattern give -1.
int findStringFrom(const char16_t* text, const char16_t* pattern, int start, int n) noexcept;
/// First occurrence of pattern ignoring case; -1 when absent or for a null or empty pattern.
int findStringNoCase(const char16_t* text, const char16_t* pattern) noexcept;
/// The same for 8-bit texts in the ANSI code page (Windows-1252); the index counts bytes. Each byte is
/// decoded to its UTF-16 character for the case comparison.
int findStringNoCaseA(const char* text, const char* pattern) noexcept;
/// First occurrence of the pattern string at or after start, ignoring case. The pattern is compared up to
/// its length or its first zero character, whichever comes first. A negative start is taken as 0; a start
/// past the end or an empty pattern give -1.
int findStrStoreNoCaseFrom(const char16_t* text, const StrStoreW& pattern, int start) noexcept;
/// As findStringFrom, ignoring case.
int findStringNoCaseFrom(const char16_t* text, const char16_t* pattern, int start, int n) noexcept;
/// Last occurrence of pattern; flag 2 compares case-sensitively, else case is ignored. A null or empty
/// text or pattern gives -1.
int findLastString(const char16_t* text, const char16_t* pattern, std::uint32_t flags) noexcept;

/// True when an entry of table is a prefix of text ignoring case; the first such entry's index goes to
/// *index (-1 when none; index may be null). Null text or table: false.
bool findPrefixNoCase(const char16_t* text, const char16_t* const* table, int* index) noexcept;
/// True when text equals an entry of table ignoring case. Null text or table: false.
bool isInTableNoCase(const char16_t* text, const char16_t* const* table) noexcept;
/// True when text begins with an entry of table ignoring case. Null text or table: false.
bool startsWithAnyNoCase(const char16_t* text, const char16_t* const* table) noexcept;
/// True when text ends with an entry of table ignoring case; the first such entry's index goes to *index
/// (-1 when none; index may be null). Null text or table: false.
bool endsWithAnyNoCase(const char16_t* text, const char16_t* const* table, int* index) noexcept;
/// True when word stands in text as a word, ignoring case. The first occurrence counts when it is at the
/// start or after white space and is followed by white space or the end. Failing that, any occurrence
/// counts that is at the very start or right after a double quote, and is followed by a double quote or
/// the end. Null text, null or empty word: false.
bool containsWordNoCase(const char16_t* text, const char16_t* word) noexcept;

// Comparison.

/// True when text ends with ending, ignoring case. Either null: false; an empty ending: true.
bool endsWithNoCase(const char16_t* text, const char16_t* ending) noexcept;

// Case, in place. Letters by isCharAlpha; case by isCharUpper/isCharLower; changes by charToUpper/charToLower.

/// In every white-space separated word that begins with a letter, that letter is upper-cased and the
/// other letters lower-cased; words beginning with another character stay. Returns text (null stays null).
char16_t* capitalizeWords(char16_t* text) noexcept;
/// Lower-cases the whole text; returns how many characters were upper case before (null: 0).
int makeLowerCaseCount(char16_t* text) noexcept;
/// Upper-cases the whole text; returns how many characters were lower case before (null: 0).
int makeUpperCaseCount(char16_t* text) noexcept;

// Words and tokens.

/// Number of white-space separated words (null: 0).
int countWords(const char16_t* text) noexcept;

/// Results of getNextToken.
inline constexpr int kTokenNone = -1;      ///< only white space was left
inline constexpr int kTokenPlain = 0;      ///< a token ended by white space or the end
inline constexpr int kTokenQuoted = 1;     ///< a quoted token with its closing quote
inline constexpr int kTokenUnclosed = 2;   ///< a quoted token whose quote runs to the end of the text

/// Reads the token at *position. White space there is skipped; at the end of the text the result is
/// kTokenNone. A token beginning with a double quote or an apostrophe runs to the next equal quote
/// (kTokenQuoted) or to the end (kTokenUnclosed), and *position moves past the opening quote; any other
/// token runs to the next white space or the end (kTokenPlain). On return *position is the token's first
/// character, *tokenEnd its last and *next the position after the token and its closing quote (for an
/// unclosed quote, the end of the text), so the token has *next - *position characters, one less for
/// kTokenQuoted. An empty token has *tokenEnd at its start (and, when unclosed, *next too). With
/// kTokenNone all three are the end of the text. tokenEnd and next may be null; a null position or text
/// gives kTokenNone.
int getNextToken(const char16_t** position, const char16_t** tokenEnd, const char16_t** next) noexcept;

/// The length of the word at the start of text as StrStoreW::getFirstWord finds it (text has no white space in
/// front): up to the first white space, or with quotedSpaces, a double quote opens a part in which spaces (32)
/// belong to the word and the second double quote ends the word (and belongs to it).
std::size_t firstWordLength(std::u16string_view text, bool quotedSpaces) noexcept;

/// Takes the words of a text one after another, each as StrStoreW::getFirstWord(rest, flags) takes it from what
/// the one before left (flags 2 and 4 count; the text is trimmed at both ends first), without copying the rest of
/// the text after each word: linear in the text's length, where repeated getFirstWord is quadratic. The text must
/// outlive the reader.
class FirstWordReader {
public:
    FirstWordReader(std::u16string_view text, std::uint32_t flags) noexcept;
    /// The next word; empty once only white space is left.
    StrStoreW next();

private:
    std::u16string_view rest_;
    std::uint32_t flags_;
};

// Cutting.

/// Cuts text at its last backslash: flag 1 drops the backslash too, else it stays. False when there is
/// none (null text: false).
bool cutAtLastBackslashText(char16_t* text, std::uint32_t flags) noexcept;

// Words for counts.

/// result = word, with "s" appended unless count is 1. A null word gives the empty string.
void pluralString(StrStoreW& result, const char16_t* word, std::int64_t count);
/// The same, returned as a new string.
StrStoreW pluralString(const char16_t* word, std::int64_t count);
