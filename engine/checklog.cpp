// checklog.cpp - the lines of the engine's log file.
#include "engine/checklog.h"

#include "core/char16.h"
#include "platform/base/uniquefd.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

std::u16string logDocumentName(std::u16string_view document) {
    std::u16string name(document);
    // An address's authority runs from "//" after the scheme to the first "/", "?" or "#"; what stands before
    // its last "@" is the user name and password.
    const std::size_t scheme = name.find(u"://");
    if (scheme != std::u16string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(name.find_first_of(u"/?#", start), name.size());
        const std::size_t at = name.rfind(u'@', end == 0 ? 0 : end - 1);
        if (at != std::u16string::npos && at >= start && at < end) name.erase(start, at + 1 - start);
    }
    for (char16_t& c : name) {
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    }
    return name;
}

std::string checkLogLine(std::time_t now, std::u16string_view document, const CheckCounts& counts) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const std::u16string fields =
        joinText({u"\t", logDocumentName(document), u"\terrors ", decimalText(counts.errors), u", warnings ",
                  decimalText(counts.warnings), u", messages ", decimalText(counts.messages), u", comments ",
                  decimalText(counts.comments)});
    return joinText({stamp, utf16ToUtf8(fields)});
}

bool appendCheckLog(const std::u16string& path, std::time_t now, std::u16string_view document,
                    const CheckCounts& counts) {
    if (path.empty()) return false;
    const std::string target = utf16ToUtf8(path);
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::exists(folder, ignored)) {
        std::filesystem::create_directories(folder, ignored);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    }
    const UniqueFd fd(open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
    if (!fd.valid()) return false;
    const std::string line = checkLogLine(now, document, counts) + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = write(fd.get(), line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace engine
