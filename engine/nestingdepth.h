// nestingdepth.h - how deeply a page nests its elements, and how many attributes its tags carry, measured before
// libtidy sees it.
//
// libtidy parses by recursion, one level per open element, and its time grows with the square of the depth: a page
// nested about 130,000 levels deep overflows the stack. The measure is one pass over the text with an explicit
// stack, never a recursion, in time linear in the text. It follows libtidy's closing rules only where libtidy is
// known to close, and otherwise counts an element as still open, so it may count more levels than libtidy builds
// but not fewer; ordinary pages (paragraphs, list items and table cells without end tags, void elements,
// misnested inline markup) stay far below any sensible limit. The same pass counts the attributes of each start tag:
// libtidy's time grows with the square of the attributes of one element (100,000 of them take it most of a
// minute), so an element with more than a limit of them is refused too.
// libtidy's XML parser, which checks XHTML pages for well-formedness, recurses the same way but nests by XML's
// rules, where a <br> left unclosed opens a level: its depth has a measure of its own (xmlnestingdepth.h).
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

/// Elements with more attributes than this are refused, unless the host sets another limit (see
/// configuredAttributeLimit in htmlcheck.h).
inline constexpr std::int32_t kDefaultAttributeLimit = 5000;

/// libtidy reopens each font element left open at the start of every block that follows, one inside the other:
/// blocks after many open fonts make a tree that grows with the square of the page. The font elements it would
/// reopen over the whole page may number the page's bytes, or this many for a smaller page.
inline constexpr std::uint64_t kMinReopenedFontBound = 100000;

/// What a page passed first.
enum class ExcessKind : std::uint8_t {
    Depth,          ///< the nesting limit
    ReopenedFonts,  ///< the bound of the font elements libtidy would reopen
    Attributes,     ///< the attribute limit of one element
};

/// The start tag that first opens level limit + 1, carries more than the attribute limit, or is the block that
/// first takes the reopened font elements past their bound.
struct NestingExcess {
    std::size_t offset = 0;  ///< byte offset of its "<" in the text
    std::string name;        ///< the element's name in lower case
    ExcessKind kind = ExcessKind::Depth;
};

/// Measures the nesting of text (UTF-8 or any ASCII-compatible encoding) and answers the first start tag that
/// opens more than limit elements at once, that has more than attributeLimit attributes, or that takes the font
/// elements libtidy would reopen past max(text size, kMinReopenedFontBound); nothing when the page stays within
/// them. A limit below 1 is no limit: the depth and the reopened fonts are then not measured, the attributes
/// not counted.
std::optional<NestingExcess> findNestingExcess(std::string_view text, std::int32_t limit,
                                               std::int32_t attributeLimit = kDefaultAttributeLimit);

}  // namespace engine
