// downloadfile.cpp - exclusively created download files.
#include "platform/base/downloadfile.h"

#include "core/char16.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

std::u16string createDownloadFile(std::u16string_view folder, std::u16string_view fileName, int* error) {
    const auto fail = [error](int reason) {
        if (error) *error = reason;
        return std::u16string();
    };
    // An empty folder would make the name relative to whatever folder the program runs in.
    if (folder.empty()) return fail(ENOENT);
    if (fileName.empty() || fileName.find(u'/') != std::u16string_view::npos) return fail(EINVAL);
    std::u16string_view stem = fileName;
    std::u16string_view extension;
    if (const std::size_t dot = fileName.find_last_of(u'.'); dot != std::u16string_view::npos && dot > 0) {
        stem = fileName.substr(0, dot);
        extension = fileName.substr(dot);
    }
    const std::string suffix = utf16ToUtf8(extension);
    std::string name = utf16ToUtf8(folder);
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name += '/';
    name += utf16ToUtf8(stem);
    name += "-XXXXXX";
    name += suffix;
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600 and tries new names until one is free.
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return fail(errno);
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(name.c_str());
        return fail(reason);
    }
    if (error) *error = 0;
    return utf8ToUtf16(name);
}
