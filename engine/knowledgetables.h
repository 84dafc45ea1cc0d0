// knowledgetables.h - the editor's knowledge tables as the exports answer them: names the engine knows
// (elements, elements without an end tag, CSS properties, other names before ":", functions), their one-line
// descriptions, the text test 25012 and the HTML5 template tip.
//
// The tables are compiled in and built once on first use; every answer ignores case and takes no lock. A name is
// looked up as given: white space, markup or a name longer than any in a table simply finds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

/// Answer of ZOLGetInteger4EZW on a configuration for a table identifier: 21003 0 for an element that takes no
/// end tag and for a text that is no element name (empty, or holding white space or one of < > / " ' = &), else
/// 1 (unknown elements may end); 21006, 21007, 21008, 21010 1 when the name is in the table, else 0. Nothing for
/// any other identifier.
std::optional<std::int32_t> knowledgeNameAnswer(std::int32_t id, std::u16string_view name);

/// Whether id names one of those tables (their values are read-only).
bool isKnowledgeTable(std::int32_t id) noexcept;

/// Description for 24008 (a CSS property or another name before ":"), 24009 (an element) or 24011 (a function):
/// a static zero-terminated text, or null when the name is not in the table. Nothing for any other identifier.
std::optional<const char16_t*> knowledgeDescription(std::int32_t id, std::u16string_view name);

/// 25012: 1 when text is a known element name (ignoring case), else 0.
std::int32_t textTestAnswer(std::u16string_view text);

/// 17013: the HTML5 template tip, a static text.
const char16_t* html5TemplateTip() noexcept;

}  // namespace engine
