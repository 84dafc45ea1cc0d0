// printoutput.cpp - the check of a print's output file.
#include "platform/base/printoutput.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::u16string refusal(std::u16string_view path, std::u16string_view why) {
    return joinText({u"Cannot print to \"", path, u"\": ", why});
}

std::u16string errnoText(int error) { return utf8ToUtf16(std::strerror(error)) + u"."; }

constexpr std::u16string_view kFolderReason = u"it is a folder, not a file.";
constexpr std::u16string_view kNotRegularReason = u"it is not a regular file (a pipe, a device or a socket).";

}  // namespace

std::u16string printOutputRefusal(std::u16string_view path) {
    if (path.empty()) return {};
    const std::string name = utf16ToUtf8(path);
    struct stat found {};
    if (::stat(name.c_str(), &found) == 0) {
        if (S_ISDIR(found.st_mode)) return refusal(path, kFolderReason);
        if (!S_ISREG(found.st_mode)) return refusal(path, kNotRegularReason);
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

PrintOutputCopy::~PrintOutputCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

int PrintOutputCopy::create(const std::string& folder) {
    const std::string in = folder.empty() ? utf16ToUtf8(privateTempFolder()) : folder;
    if (in.empty()) return ENOENT;
    std::string name = in + "/~zol_print~XXXXXX";
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) return errno;
    fd_ = std::move(fd);
    path_ = std::move(name);
    return 0;
}

std::u16string PrintOutputCopy::writeTo(std::u16string_view target) const {
    if (!fd_.valid()) return refusal(target, errnoText(EBADF));
    SaveFile file;
    int error = file.open(utf16ToUtf8(target), /*append=*/false);
    if (error == SaveFile::kNotRegularFile) return refusal(target, kNotRegularReason);
    if (error == EISDIR) return refusal(target, kFolderReason);
    char chunk[16 * 1024];
    for (off_t at = 0; error == 0;) {
        const ssize_t got = ::pread(fd_.get(), chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = errno;
            break;
        }
        errno = 0;
        if (std::fwrite(chunk, 1, static_cast<std::size_t>(got), file.stream()) != static_cast<std::size_t>(got))
            error = errno ? errno : EIO;
        at += got;
    }
    if (error == 0) error = file.commit();
    return error == 0 ? std::u16string() : refusal(target, errnoText(error));
}
