// charsets.cpp - the table between charset names and code pages.
#include "core/charsets.h"

#include "core/char16.h"

namespace {

struct CharsetRow {
    const char16_t* name;
    int codePage;
};

// The first 28 rows are the program's own names: they come first, so a code page they hold is written with the
// name it always was. The rows after them are the other labels browsers read for the encodings the editor offers
// (a page names its charset by any of them), each with its encoding's code page; a code page the first rows lack
// is written with the first of its labels here, the encoding's usual name.
constexpr CharsetRow kCharsets[] = {
    {u"utf-8", 65001},        {u"utf-16", 1201},        {u"utf-16be", 1201},     {u"utf-16le", 1200},
    {u"iso-8859-1", 28591},   {u"us-ascii", 20127},     {u"iso-8859-2", 28592},  {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},   {u"iso-8859-5", 28595},   {u"iso-8859-6", 28596},  {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},   {u"iso-8859-9", 28599},   {u"iso-8859-15", 28605}, {u"shift-jis", 932},
    {u"shift_jis", 932},      {u"utf-32", 12001},       {u"utf-32be", 12001},    {u"utf-32le", 12000},
    {u"utf-7", 65000},        {u"windows-874", 874},    {u"windows-1250", 1250}, {u"windows-1251", 1251},
    {u"windows-1252", 1252},  {u"windows-1253", 1253},  {u"windows-1257", 1257}, {u"windows-1258", 1258},

    // Unicode.
    {u"utf8", 65001}, {u"unicode-1-1-utf-8", 65001}, {u"unicode11utf8", 65001}, {u"unicode20utf8", 65001},
    {u"x-unicode20utf8", 65001},
    {u"unicodefffe", 1201},
    {u"csunicode", 1200}, {u"iso-10646-ucs-2", 1200}, {u"ucs-2", 1200}, {u"unicode", 1200}, {u"unicodefeff", 1200},
    // Western European: the Latin-1 and ASCII labels read as Windows-1252, which holds every character of both.
    {u"ansi_x3.4-1968", 1252}, {u"ascii", 1252}, {u"cp1252", 1252}, {u"cp819", 1252}, {u"csisolatin1", 1252},
    {u"ibm819", 1252}, {u"iso-ir-100", 1252}, {u"iso8859-1", 1252}, {u"iso88591", 1252}, {u"iso_8859-1", 1252},
    {u"iso_8859-1:1987", 1252}, {u"l1", 1252}, {u"latin1", 1252}, {u"x-cp1252", 1252},
    {u"csisolatin9", 28605}, {u"iso8859-15", 28605}, {u"iso885915", 28605}, {u"iso_8859-15", 28605},
    {u"l9", 28605},
    // Central European.
    {u"cp1250", 1250}, {u"x-cp1250", 1250},
    {u"csisolatin2", 28592}, {u"iso-ir-101", 28592}, {u"iso8859-2", 28592}, {u"iso88592", 28592},
    {u"iso_8859-2", 28592}, {u"iso_8859-2:1987", 28592}, {u"l2", 28592}, {u"latin2", 28592},
    // Cyrillic.
    {u"cp1251", 1251}, {u"x-cp1251", 1251},
    {u"koi8-r", 20866}, {u"cskoi8r", 20866}, {u"koi", 20866}, {u"koi8", 20866}, {u"koi8_r", 20866},
    // Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese, Thai.
    {u"cp1253", 1253}, {u"x-cp1253", 1253},
    {u"windows-1254", 1254}, {u"cp1254", 1254}, {u"csisolatin5", 1254}, {u"iso-ir-148", 1254},
    {u"iso8859-9", 1254}, {u"iso88599", 1254}, {u"iso_8859-9", 1254}, {u"iso_8859-9:1989", 1254}, {u"l5", 1254},
    {u"latin5", 1254}, {u"x-cp1254", 1254},
    {u"windows-1255", 1255}, {u"cp1255", 1255}, {u"x-cp1255", 1255},
    {u"windows-1256", 1256}, {u"cp1256", 1256}, {u"x-cp1256", 1256},
    {u"cp1257", 1257}, {u"x-cp1257", 1257},
    {u"cp1258", 1258}, {u"x-cp1258", 1258},
    {u"dos-874", 874}, {u"iso-8859-11", 874}, {u"iso8859-11", 874}, {u"iso885911", 874}, {u"tis-620", 874},
    // Japanese.
    {u"csshiftjis", 932}, {u"ms932", 932}, {u"ms_kanji", 932}, {u"sjis", 932}, {u"windows-31j", 932},
    {u"x-sjis", 932},
    {u"euc-jp", 51932}, {u"cseucpkdfmtjapanese", 51932}, {u"x-euc-jp", 51932},
    // Chinese.
    {u"gbk", 936}, {u"chinese", 936}, {u"csgb2312", 936}, {u"csiso58gb231280", 936}, {u"gb2312", 936},
    {u"gb_2312", 936}, {u"gb_2312-80", 936}, {u"iso-ir-58", 936}, {u"x-gbk", 936},
    {u"big5", 950}, {u"big5-hkscs", 950}, {u"cn-big5", 950}, {u"csbig5", 950}, {u"x-x-big5", 950},
    // Korean.
    {u"euc-kr", 949}, {u"cseuckr", 949}, {u"csksc56011987", 949}, {u"iso-ir-149", 949}, {u"korean", 949},
    {u"ks_c_5601-1987", 949}, {u"ks_c_5601-1989", 949}, {u"ksc5601", 949}, {u"ksc_5601", 949},
    {u"windows-949", 949},
};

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
