// nestingdepth.h - how deeply a page nests its elements, measured before libtidy sees it.
//
// libtidy parses by recursion, one level per open element, and its time grows with the square of the depth: a page
// nested about 130,000 levels deep overflows the stack. The measure is one pass over the text with an explicit
// stack, never a recursion, in time linear in the text. It follows libtidy's closing rules only where libtidy is
// known to close, and otherwise counts an element as still open, so it may count more levels than libtidy builds
// but not fewer; ordinary pages (paragraphs, list items and table cells without end tags, void elements,
// misnested inline markup) stay far below any sensible limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Elements nested deeper than this many levels are refused, unless the host sets another limit (see
/// configuredNestingLimit in htmlcheck.h).
inline constexpr std::int32_t kDefaultNestingLimit = 5000;

/// The start tag that first opens level limit + 1.
struct NestingExcess {
    std::size_t offset = 0;  ///< byte offset of its "<" in the text
    std::string name;        ///< the element's name in lower case
};

/// Measures the nesting of text (UTF-8 or any ASCII-compatible encoding) and answers the first start tag that
/// opens more than limit elements at once; nothing when the page stays within limit (and for a limit below 1).
std::optional<NestingExcess> findNestingExcess(std::string_view text, std::int32_t limit);

}  // namespace engine
