// editencodings.h - the encodings edit documents are loaded and saved in, with the names the editor shows.
#pragma once

#include <string>
#include <vector>

/// An encoding the editor offers: its code page and display name.
struct EditEncoding {
    int codePage = 0;
    std::u16string name;
};

/// The encodings of the editor's fixed list that our converters accept (UTF-16 through the file layer), in
/// the order the editor shows them.
std::vector<EditEncoding> availableEditEncodings();

/// Whether codePage is a Unicode encoding (UTF-7, UTF-8, UTF-16 and UTF-32 in either byte order), the ones a
/// file may start with an encoding signature for.
bool isUnicodeCodePage(int codePage) noexcept;
