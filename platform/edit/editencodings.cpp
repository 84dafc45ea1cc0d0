// editencodings.cpp - the editor's list of encodings, checked against the converters.
#include "platform/edit/editencodings.h"

#include "platform/base/codepage.h"

namespace {

struct EncodingRow {
    int codePage;
    const char16_t* name;
};

// Kept short: the Unicode forms and the common national pages.
constexpr EncodingRow kEncodings[] = {
    {kCodePageUtf8, u"Unicode (UTF-8)"},
    {kCodePageUtf16LE, u"Unicode (UTF-16 little-endian)"},
    {kCodePageUtf16BE, u"Unicode (UTF-16 big-endian)"},
    {kCodePageWindows1252, u"Western European (Windows-1252)"},
    {28591, u"Western European (ISO-8859-1)"},
    {28605, u"Latin 9 (ISO-8859-15)"},
    {1250, u"Central European (Windows-1250)"},
    {28592, u"Central European (ISO-8859-2)"},
    {1251, u"Cyrillic (Windows-1251)"},
    {20866, u"Cyrillic (KOI8-R)"},
    {1253, u"Greek (Windows-1253)"},
    {1254, u"Turkish (Windows-1254)"},
    {1255, u"Hebrew (Windows-1255)"},
    {1256, u"Arabic (Windows-1256)"},
    {1257, u"Baltic (Windows-1257)"},
    {1258, u"Vietnamese (Windows-1258)"},
    {874, u"Thai (Windows-874)"},
    {932, u"Japanese (Shift-JIS)"},
    {51932, u"Japanese (EUC-JP)"},
    {936, u"Chinese Simplified (GBK)"},
    {950, u"Chinese Traditional (Big5)"},
    {949, u"Korean (Windows-949)"},
};

// The converters refuse the UTF-16 pages on purpose; the file layer reads and writes them itself.
bool fileLayerAccepts(int codePage) {
    return codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE || kxIsCodePageSupported(codePage);
}

}  // namespace

std::vector<EditEncoding> availableEditEncodings() {
    std::vector<EditEncoding> list;
    for (const EncodingRow& row : kEncodings)
        if (fileLayerAccepts(row.codePage)) list.push_back({row.codePage, row.name});
    return list;
}

bool isUnicodeCodePage(int codePage) noexcept {
    switch (codePage) {
    case kCodePageUtf16LE: case kCodePageUtf16BE: case kCodePageUtf32LE: case kCodePageUtf32BE:
    case kCodePageUtf7: case kCodePageUtf8: return true;
    default: return false;
    }
}
