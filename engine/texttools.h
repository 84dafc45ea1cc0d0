// texttools.h - the quick processing tools on a document's text: tag and attribute-name case, removing tags,
// quoting attribute values, template markers and line breaks.
//
// Each works on the whole text (UTF-16, line breaks as they stand) in one pass and copies every character it has
// no business with unchanged; each returns whether it changed anything.
#pragma once

#include "platform/base/datetimeformat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// Tag names and attribute names of every tag in upper or lower case (ASCII letters only); values, text,
/// comments and declarations stay as they are.
bool changeTagCase(std::u16string_view text, bool upper, std::u16string& out);

/// The text without its tags, comments, declarations, and without the content of script and style elements.
/// Character references stay as written.
bool extractText(std::u16string_view text, std::u16string& out);

/// Every unquoted attribute value of a start tag in double quotes (single quotes when the value holds a double
/// quote); count is the number of values quoted.
bool quoteAttributeValues(std::u16string_view text, std::u16string& out, std::int32_t& count);

/// The template markers: the text between "<!--zol:date-->" and the next "<!--/zol:date-->" becomes the date of
/// now in datePicture, between "<!--zol:time-->" and "<!--/zol:time-->" the time of day in timePicture (markers
/// in any ASCII case; a marker without its closing one stays as it is). False in ok when a picture cannot be
/// formatted (an unterminated quote); out is then unspecified.
bool fillTemplateMarkers(std::u16string_view text, const SystemTime& now, const char16_t* timePicture,
                         const char16_t* datePicture, const DateNames& names, std::u16string& out, bool& ok);

/// Every line break (CR LF, CR or LF) as lineBreak (a ZOLENGINE_LINE_BREAK_* value; LF for any other value).
bool convertLineBreaks(std::u16string_view text, std::int32_t lineBreak, std::u16string& out);

/// The text of a ZOLENGINE_LINE_BREAK_* value; LF for any other value.
std::u16string_view lineBreakText(std::int32_t lineBreak);

}  // namespace engine
