// xmlwellformed.h - a quick answer to whether an XHTML page is well-formed XML, so that libtidy's XML parse,
// which looks for the first well-formedness fault of such a page, runs only on pages that may have one.
//
// The scan is conservative by design: it answers "certainly well-formed" only for a text made wholly of the
// constructs it understands, and "not known" for anything else, so that libtidy still decides every page it does
// not vouch for. It understands a leading XML declaration, one doctype before the root element, comments, a single
// root element whose start and end tags pair with exactly the same names, quoted attributes not repeated, the five
// XML entities and numeric character references of ordinary characters, and text of well-formed UTF-8 without
// control characters. Processing instructions, CDATA sections, other entities, carriage returns and anything
// unusual in a tag make it answer "not known".
#pragma once

#include <string_view>

namespace engine {

/// True only when text (UTF-8) is certainly well-formed, such that libtidy's XML parse of it reports no warning
/// and no error; false when that is not known. Linear in the text.
bool certainlyWellFormedXml(std::string_view text);

}  // namespace engine
