// browsercopy.cpp - the browser preview's copies: their folder, their base element, and leftovers of earlier runs.
#include "document/browsercopy.h"

#include "core/char16.h"
#include "platform/base/fileurl.h"
#include "platform/base/folders.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr std::string_view kFolderPrefix = "preview-";
/// The start tags are looked for in this many bytes; a page whose head starts later gets its base at the start.
constexpr std::size_t kScanBytes = 1 << 20;

std::u16string privateFolder(std::u16string& problem) {
    problem.clear();
    if (prg && prg->runtimeState && !prg->runtimeState->tempFolder.isEmpty())
        return prg->runtimeState->tempFolder.toU16String();
    return privateTempFolder(problem);
}

bool sameNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

/// The position just after the start tag "<name" (ignoring case, followed by a blank, "/" or ">") found first
/// in text; npos without one.
std::size_t afterStartTag(std::string_view text, std::string_view name) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (!sameNoCase(text, at + 1, name)) continue;
        const std::size_t next = at + 1 + name.size();
        if (next >= text.size()) return std::string_view::npos;
        const char c = text[next];
        if (c != '>' && c != '/' && !std::isspace(static_cast<unsigned char>(c))) continue;
        const std::size_t close = text.find('>', next);
        return close == std::string_view::npos ? std::string_view::npos : close + 1;
    }
    return std::string_view::npos;
}

}  // namespace

namespace {

/// This process's preview folder's name, whether it exists or not; empty without a private temporary folder, and
/// then problem says why.
std::u16string ownFolderName(std::u16string& problem) {
    const std::u16string base = privateFolder(problem);
    if (base.empty()) return {};
    return base + u"/" + utf8ToUtf16(std::string(kFolderPrefix) + std::to_string(::getpid()));
}

}  // namespace

std::u16string browserCopyFolder() {
    std::u16string ignored;
    return browserCopyFolder(ignored);
}

std::u16string browserCopyFolder(std::u16string& problem) {
    const std::u16string folder = ownFolderName(problem);
    if (folder.empty()) return {};
    if (createPrivateFolder(folder)) return folder;
    problem = u"The folder of the browser's copies \"" + folder + u"\" cannot be made as a private folder of yours.";
    return {};
}

void removeOwnBrowserCopies() {
    std::u16string ignored;
    const std::u16string folder = ownFolderName(ignored);
    if (folder.empty()) return;
    const std::filesystem::path path(utf16ToUtf8(folder));
    std::error_code error;
    // A link at the name is removed itself, never followed.
    if (std::filesystem::is_symlink(path, error)) std::filesystem::remove(path, error);
    else std::filesystem::remove_all(path, error);
}

namespace {

/// The process id that ends name after prefix (and before suffix, when given); 0 when name is not so made.
long processIdIn(std::string_view name, std::string_view prefix, std::string_view suffix = {}) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    if (!suffix.empty()) {
        if (!name.ends_with(suffix)) return 0;
        name.remove_suffix(suffix.size());
    }
    long pid = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parsed.ec != std::errc() || parsed.ptr != name.data() + name.size() || pid <= 0) return 0;
    return pid;
}

}  // namespace

void removeLeftoverBrowserCopies() {
    std::u16string ignored;
    const std::u16string base = privateFolder(ignored);
    if (base.empty()) return;
    std::error_code error;
    std::filesystem::directory_iterator entries(utf16ToUtf8(base), error);
    if (error) return;
    const pid_t self = ::getpid();
    const std::string sourcePrefix = utf16ToUtf8(kBrowserSourcePrefix);
    // A name under this process's id is from an earlier run whose id came round again.
    const auto ended = [self](long pid) {
        return pid == self || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM);
    };
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (const long pid = processIdIn(name, kFolderPrefix); pid != 0) {
            if (!ended(pid) || !entry.is_directory(error) || entry.is_symlink(error)) continue;
            std::filesystem::remove_all(entry.path(), error);
            continue;
        }
        // The browser source of a run and the part its last save cut short; a link there goes itself.
        long pid = processIdIn(name, sourcePrefix);
        if (pid == 0) pid = processIdIn(name, sourcePrefix, ".part");
        if (pid == 0 || !ended(pid)) continue;
        if (entry.is_directory(error) && !entry.is_symlink(error)) continue;
        std::filesystem::remove(entry.path(), error);
    }
}

std::size_t baseElementPosition(std::string_view html) {
    const std::string_view head = html.substr(0, std::min(html.size(), kScanBytes));
    if (afterStartTag(head, "base") != std::string_view::npos) return std::string_view::npos;
    for (std::string_view tag : {"head", "html"})
        if (const std::size_t at = afterStartTag(head, tag); at != std::string_view::npos) return at;
    std::size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || head[start] != '<') return std::string_view::npos;
    // A declaration and a doctype stay first: a base before the doctype would turn on quirks mode.
    for (;;) {
        const bool declaration = sameNoCase(head, start, "<?xml") || sameNoCase(head, start, "<!doctype") ||
                                 sameNoCase(head, start, "<!--");
        if (!declaration) return start;
        const bool comment = sameNoCase(head, start, "<!--");
        const std::size_t close = comment ? head.find("-->", start) : head.find('>', start);
        if (close == std::string_view::npos) return std::string_view::npos;
        start = close + (comment ? 3 : 1);
        const std::size_t next = head.find_first_not_of(" \t\r\n", start);
        if (next == std::string_view::npos || head[next] != '<') return start;
        start = next;
    }
}

std::string baseElementFor(std::u16string_view folder) {
    std::u16string path(folder);
    if (path.empty() || path.back() != u'/') path += u'/';
    std::u16string url;
    if (fileUrlFromPath(url, path) != FileUrlStatus::kConverted) return {};
    std::string href;
    for (const char c : utf16ToUtf8(url)) {
        if (c == '&') href += "&amp;";
        else if (c == '"') href += "&quot;";
        else href += c;
    }
    // Closed as XHTML wants it; HTML takes the same form.
    return "<base href=\"" + href + "\" />";
}
