// spelldictionaries.h - two small Hunspell dictionaries written into a test's own folder, so the spelling tests
// run the same with or without the system's dictionaries.
#pragma once

#include "core/char16.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

/// "tiny" (UTF-8: hello, world, colour, naïve) and "latin" (ISO 8859-1: café, été; "é" tried in suggestions and
/// the middle dot a word character) in folder.
inline void writeTestDictionaries(const std::filesystem::path& folder) {
    auto write = [&](const char* name, std::string_view text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    };
    write("tiny.aff", "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
    write("tiny.dic", "4\nhello\nworld\ncolour\nna\xc3\xafve\n");
    write("latin.aff", "SET ISO8859-1\nTRY \xe9\nWORDCHARS \xb7\n");
    write("latin.dic", "2\ncaf\xe9\n\xe9t\xe9\n");
}

/// The folder as the spell checker takes its dictionary folders.
inline std::vector<std::u16string> testDictionaryFolders(const std::filesystem::path& folder) {
    return {utf8ToUtf16(folder.string())};
}
