// printoutput.cpp - the check of a print's output file.
#include "platform/base/printoutput.h"

#include "core/char16.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::u16string refusal(std::u16string_view path, std::u16string_view why) {
    return joinText({u"Cannot print to \"", path, u"\": ", why});
}

std::u16string errnoText(int error) { return utf8ToUtf16(std::strerror(error)) + u"."; }

}  // namespace

std::u16string printOutputRefusal(std::u16string_view path) {
    if (path.empty()) return {};
    const std::string name = utf16ToUtf8(path);
    struct stat found {};
    if (::stat(name.c_str(), &found) == 0) {
        if (S_ISDIR(found.st_mode)) return refusal(path, u"it is a folder, not a file.");
        if (!S_ISREG(found.st_mode)) return refusal(path, u"it is not a regular file (a pipe, a device or a socket).");
        // The mode bits decide, not only access(): a read-only file stays read-only for an administrator too.
        if ((found.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return refusal(path, u"the file is read-only.");
        if (::access(name.c_str(), W_OK) != 0) return refusal(path, errnoText(errno));
        return {};
    }
    if (errno != ENOENT) return refusal(path, errnoText(errno));
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash ? slash : 1);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refusal(path, errnoText(errno));
    return {};
}
