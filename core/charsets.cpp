// charsets.cpp - the table between charset names and code pages.
#include "core/charsets.h"

#include "core/char16.h"

namespace {

struct CharsetRow {
    const char16_t* name;
    int codePage;
};

constexpr CharsetRow kCharsets[] = {
    {u"utf-8", 65001},        {u"utf-16", 1201},        {u"utf-16be", 1201},     {u"utf-16le", 1200},
    {u"iso-8859-1", 28591},   {u"us-ascii", 20127},     {u"iso-8859-2", 28592},  {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},   {u"iso-8859-5", 28595},   {u"iso-8859-6", 28596},  {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},   {u"iso-8859-9", 28599},   {u"iso-8859-15", 28605}, {u"shift-jis", 932},
    {u"shift_jis", 932},      {u"utf-32", 12001},       {u"utf-32be", 12001},    {u"utf-32le", 12000},
    {u"utf-7", 65000},        {u"windows-874", 874},    {u"windows-1250", 1250}, {u"windows-1251", 1251},
    {u"windows-1252", 1252},  {u"windows-1253", 1253},  {u"windows-1257", 1257}, {u"windows-1258", 1258},
};
static_assert(sizeof kCharsets / sizeof kCharsets[0] == 28);

}  // namespace

int getCodePageFromCharset(const char16_t* name) noexcept {
    if (!name) return -1;
    for (const CharsetRow& row : kCharsets) {
        if (char16CompareNoCase(row.name, name) == 0) return row.codePage;
    }
    return -1;
}

const char16_t* getCharsetFromCodePage(int codePage) noexcept {
    for (const CharsetRow& row : kCharsets) {
        if (row.codePage == codePage) return row.name;
    }
    return nullptr;
}
