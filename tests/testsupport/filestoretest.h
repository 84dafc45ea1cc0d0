// filestoretest.h - helpers shared by the tests that read the lines of a FileStoreW or the bytes of a file.
#pragma once

#include "support/filestorew.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/// The store's lines as comparable values.
inline std::vector<std::u16string> linesOf(const FileStoreW& store) {
    std::vector<std::u16string> lines;
    for (const StrStoreW* line : store) lines.push_back(line->toU16String());
    return lines;
}

/// Every byte of a file; empty when it cannot be read.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
