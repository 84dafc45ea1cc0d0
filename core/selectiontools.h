// selectiontools.h - the text tools of the editor's Selection menu as plain functions: a text in, the new text and
// a count out, so every tool is tested without an editor.
//
// Characters are UTF-16 code units, each mapped on its own through the character tables of platform/base (the
// tables the script's string built-ins use): a case change never changes the length, so "ß" stays "ß" in upper
// case. Zero characters and lone surrogates are ordinary units; nothing stops at them. Every function builds its
// result aside and leaves its input alone, so a caller whose tool fails (std::bad_alloc from the result's string)
// has changed nothing. Time is linear in the text, sorting aside (n log n comparisons).
//
// The line tools take the line break the editor writes (CR LF, LF or CR) and write their lines with it; they split
// lines at CR, LF, CR LF and LF CR, and a break at the very end of the text makes no extra empty line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// What a tool made of a text.
struct SelectionToolResult {
    std::u16string text;    ///< the new text
    std::size_t count = 0;  ///< what the tool counts (characters, references, tags, breaks, lines)
    std::size_t lines = 0;  ///< the lines the tool saw: enclosing and sorting only
};

// ---- case and characters ----

/// Every unit through the lower-case table; count = units it changed.
SelectionToolResult lowerCaseText(std::u16string_view text);
/// Every unit through the upper-case table; count = units it changed.
SelectionToolResult upperCaseText(std::u16string_view text);
/// Upper-case letters lowered and lower-case letters raised, each on its own; count = units changed.
SelectionToolResult invertCaseText(std::u16string_view text);
/// In every white-space separated word that starts with a letter, that letter raised and every other letter of
/// the word lowered; a word starting with anything else (digit, quote, bracket) stays. count = units changed.
SelectionToolResult capitalizeWordsText(std::u16string_view text);
/// "&" as "&amp;", "<" as "&lt;", ">" as "&gt;" (an "&" that begins a reference too; quotes stay); count =
/// replacements.
SelectionToolResult markupToEntitiesText(std::u16string_view text);
/// Every unit written "&#" + its decimal value + ";" (line breaks, zero characters and each half of a surrogate
/// pair included), or with nonAsciiOnly only those from 128 up; count = units written as references.
SelectionToolResult toNumericReferencesText(std::u16string_view text, bool nonAsciiOnly);
/// Each decimal ("&#65;"), hexadecimal ("&#x42;", "&#X42;") or named reference (the HTML 4 table, then HTML5) with
/// a value from 1 to 65535 becomes its character ("&nbsp;" gives U+00A0); anything else stays as written. A
/// reference to half of a surrogate pair is decoded only where it makes a whole pair with the unit beside it, as
/// a lone half is no character the document can hold. count = references replaced.
SelectionToolResult referencesToCharsText(std::u16string_view text);
/// Removes every tag: from "<" to the first ">" outside a quoted run (an apostrophe or double quote opens a run
/// that only the same quote closes); an unclosed tag takes the rest of the text. count = tags ("<" characters)
/// removed.
SelectionToolResult removeTagsText(std::u16string_view text);

// ---- lines and white space ----

/// The line break a text uses: CR LF when it holds one anywhere, else LF when it holds one, else CR when it holds
/// one, else fallback. The line tools write their lines with the break of the text they were given, so a file keeps
/// its own breaks whatever the editor's line-end setting.
std::u16string_view lineBreakOf(std::u16string_view text, std::u16string_view fallback) noexcept;

/// Joins lines: the break taken is lineBreakOf the text; one such break at the very end is kept, every other one
/// becomes a space (other CR or LF characters stay). count = breaks replaced.
SelectionToolResult joinLinesText(std::u16string_view text);
/// Every run of three or more lineBreaks shrinks to two (runs of blank lines to one blank line); count =
/// lineBreaks removed.
SelectionToolResult removeExtraBlankLinesText(std::u16string_view text, std::u16string_view lineBreak);
/// Every run of two or more lineBreaks shrinks to one (no blank lines, a blank first line aside); count =
/// lineBreaks removed. A line of only spaces or tabs is not blank.
SelectionToolResult removeAllBlankLinesText(std::u16string_view text, std::u16string_view lineBreak);
/// Every CR CR LF becomes one lineBreak; only when there is none, every pair of lineBreaks becomes one in a
/// left-to-right pass (four in a row give two). count = replacements of the step that ran.
SelectionToolResult removeDoubleLineBreaksText(std::u16string_view text, std::u16string_view lineBreak);
/// Deletes every line equal (case-sensitively) to an earlier non-empty line; empty lines all stay. The lines are
/// written with lineBreak between them, and after the last when the text ended with a break. count = lines deleted.
SelectionToolResult removeDuplicateLinesText(std::u16string_view text, std::u16string_view lineBreak);
/// Removes the spaces and tabs before every line break, and at the end of the text when textEndsLine (the text
/// ends where its last line does); line breaks and other white space stay. count = lines changed.
SelectionToolResult trimLineEndsText(std::u16string_view text, bool textEndsLine);
/// Deletes every white-space unit (the character tables' space class: line breaks too); count = units deleted.
SelectionToolResult removeWhiteSpaceText(std::u16string_view text);

/// Flags of sortLinesText.
inline constexpr std::uint32_t kSortCaseSensitive = 0x1;  ///< by code units; else each unit compared lower-cased
inline constexpr std::uint32_t kSortDescending = 0x2;
/// Sorts the lines (stable: equal lines keep their order) and writes them with lineBreak between them, and after
/// the last when the text ended with a break. count = lines = the number of lines.
SelectionToolResult sortLinesText(std::u16string_view text, std::uint32_t flags, std::u16string_view lineBreak);

/// Flags of encloseLinesText.
inline constexpr std::uint32_t kEncloseAtLineEnd = 0x1;  ///< append an empty element instead of wrapping the line
inline constexpr std::uint32_t kEncloseXhtml = 0x2;      ///< with kEncloseAtLineEnd: the "<name />" form
/// Every non-empty line wrapped in "<name>" and "</name>" (or followed by "<name>" or "<name />"), lines untrimmed;
/// empty lines stay empty. Every line is followed by lineBreak but the last, and the last too when the text ended
/// with a break. count = lines changed; lines = all lines.
SelectionToolResult encloseLinesText(std::u16string_view text, std::u16string_view tagName, std::uint32_t flags,
                                     std::u16string_view lineBreak);
