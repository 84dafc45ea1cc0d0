// prettyprint.h - Pretty Print and Fix: one libtidy clean-up of a document with the options of a profile.
//
// Each run uses a fresh libtidy document (libtidy carries state from one document to the next otherwise) with
// its own allocator; nothing is printed and no file is touched: the profile's options were checked when the
// profile was read, and the engine's own settings (UTF-8 in and out, LF line breaks, no byte-order mark, no
// messages) are set after them.
#pragma once

#include "engine/tidyprofiles.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class PrettyPrintOutcome {
    Done,         ///< out holds the new text
    Refused,      ///< libtidy found errors it does not write output for
    TooDeep,      ///< the page nests its elements deeper than nestingLimit, or deeper than kXmlNestingLimit
                  ///< (htmlcheck.h) as XML reads it when the options have libtidy read XML: libtidy is not asked
    TooManyAttributes,  ///< an element has more than attributeLimit attributes: libtidy is not asked
    Failed,       ///< libtidy could not parse the text
};

/// Cleans and repairs text (UTF-8, lines joined by LF) with options and writes the result, UTF-8 with LF line
/// breaks, into out. Options that have libtidy read XML have it parse, repair and write on a stack sized for the
/// depth XML gives the page, as the check's XML pass does. Raises Exception when libtidy cannot be set up, and
/// EOutOfMemoryError when no thread with that stack can be started.
PrettyPrintOutcome prettyPrint(std::string_view text, std::span<const TidyOptionSetting> options,
                               std::int32_t nestingLimit, std::int32_t attributeLimit, std::string& out);

}  // namespace engine
