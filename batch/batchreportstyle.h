// batchreportstyle.h - the report's built-in style sheet: the style block of a page head and the same rules as a
// style sheet file.
#pragma once

#include <string>

class StrStoreW;

/// The head's style block: "  <style type=\"text/css\">", the rules one a line with an empty line between their
/// groups, "  </style>"; every line ends in LF.
std::u16string reportStyleBlock();
/// The same rules as a style sheet file (no indent, no style tags), every line ending in LF.
std::u16string reportStyleSheet();
/// True when path is the program's default report style sheet: "batchreporttemplate.css" in the per-user data
/// folder (false without a program object or data folder).
bool isDefaultReportStyleSheet(const StrStoreW& path);
/// Writes reportStyleSheet() to path (UTF-8 without a byte-order mark, CR LF line ends), replacing it; false when
/// the file cannot be written.
bool writeReportStyleSheet(const StrStoreW& path);
