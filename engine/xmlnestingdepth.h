// xmlnestingdepth.h - how deeply libtidy's XML parser, the well-formedness pass of XHTML pages, nests a page's
// elements, measured before it sees the page.
//
// That parser recurses once per open element and knows no HTML: every start tag not closed in itself opens a
// level, so a <br> or a <td> written in HTML's style nests all that follows it. The measure follows the parser's
// reader without recursion, in time linear in the text, and never counts fewer levels than the parser builds
// (the libtidy the engine is built with; fuzz/xmlnestingdepth_fuzz.cpp holds it to that where it is built).
#pragma once

#include "engine/nestingdepth.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The most elements libtidy's XML parser holds open at once while it reads text (UTF-8), where no element is
/// void and an end tag closes an element only when it is the innermost open one and has its name (case counts);
/// any other end tag is ignored. Comments, CDATA and other marked sections, processing instructions,
/// declarations and server-side blocks are passed over as that parser's reader passes them, quoted attribute
/// values hide what they hold, and a tag ends where the reader ends it. Where the reader's rules are not followed
/// exactly, the measure counts an element as open, so it may count more levels than libtidy builds but never
/// fewer: a start tag ended by "/>" after an unquoted value counts as open (libtidy keeps it open when the value
/// is an address), and a doctype libtidy finds malformed closes nothing (libtidy ends the element it is in).
/// 0 for a text without elements. Linear in the text.
std::uint64_t xmlNestingDepth(std::string_view text);

/// The first start tag, read as xmlNestingDepth reads text, that opens level limit + 1, with its name as written
/// (kind Depth); nothing when the page stays within limit, or when limit is below 1. Linear in the text.
std::optional<NestingExcess> findXmlNestingExcess(std::string_view text, std::int32_t limit);

/// A start tag in the text.
struct XmlStartTag {
    std::size_t offset = 0;  ///< byte offset of its "<"
    std::string name;        ///< as written
};

/// The first element an XML reading of text (as xmlNestingDepth reads it) leaves open: at the first end tag that
/// is ignored while an element of its name is open, the element opened first inside the nearest such one, which
/// the end tag would have closed had it been closed (a <br> not written <br />, a <td> without </td> before
/// </tr>). Nothing when no end tag meets an open element of its name below another. Linear in the text.
std::optional<XmlStartTag> findFirstXmlElementLeftOpen(std::string_view text);

}  // namespace engine
