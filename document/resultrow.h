// resultrow.h - ResultRow, one row of a results list as the document model makes it, without widgets; the main
// window renders the rows into its lists (ResultsWindowServices::addResultRow).
#pragma once

#include <string>
#include <vector>

/// One row of a results list: the first column's text, the texts of the columns after it, the results image
/// (fileinfoclass::kImage..., -1 for none) and what choosing the row leads to (its message or link place; null
/// for a row that stands for none). A message row is the type name, then the line and the text.
struct ResultRow {
    std::u16string caption;
    std::vector<std::u16string> columns;
    int image = -1;
    void* data = nullptr;
};
