// folders.cpp - program, per-user and temporary folders.
#include "platform/base/folders.h"

#include "core/char16.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string stripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeUtf8() {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return stripTrailingSlash(home);
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
        return stripTrailingSlash(result->pw_dir);
    }
    return {};
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const std::string value = envOrEmpty(variable);
    if (!value.empty() && value[0] == '/') return stripTrailingSlash(value);
    const std::string home = homeUtf8();
    return home.empty() ? std::string() : home + "/" + fallbackBelowHome;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs.
std::string documentsFromUserDirs(const std::string& home) {
    std::ifstream in(utf16ToUtf8(userConfigFolder()) + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return stripTrailingSlash(value);
    }
    return {};
}

/// Makes folder with mode 0700 when it is missing, then tells whether a folder of this user stands there, st
/// holding what lstat found: a symbolic link planted there by someone else is refused, not followed.
bool ownFolderAt(const std::string& folder, struct stat& st) {
    if (mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits from the new folder; one without them would be refused from now on.
        if (chmod(folder.c_str(), 0700) != 0) return false;
    } else if (errno != EEXIST) {
        return false;
    }
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

}  // namespace

std::u16string programPath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return utf8ToUtf16(std::string(buffer.data(), static_cast<std::size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string programFolder() {
    const std::u16string path = programPath();
    const auto slash = path.rfind(u'/');
    if (slash == std::u16string::npos) return {};
    return slash == 0 ? u"/" : path.substr(0, slash);
}

std::u16string homeFolder() { return utf8ToUtf16(homeUtf8()); }

std::u16string userConfigFolder() { return utf8ToUtf16(xdgFolder("XDG_CONFIG_HOME", ".config")); }

std::u16string userDataFolder() { return utf8ToUtf16(xdgFolder("XDG_DATA_HOME", ".local/share")); }

std::u16string documentsFolder() {
    const std::string home = homeUtf8();
    const std::string documents = documentsFromUserDirs(home);
    struct stat st {};
    if (!documents.empty() && stat(documents.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return utf8ToUtf16(documents);
    return utf8ToUtf16(home);
}

std::u16string privateTempFolder() {
    std::string base = envOrEmpty("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
    const std::string folder = stripTrailingSlash(base) + "/zolvane-" + std::to_string(getuid());
    struct stat st {};
    if (!ownFolderAt(folder, st) || (st.st_mode & 0777) != 0700) return {};
    return utf8ToUtf16(folder);
}

bool createPrivateFolder(const std::u16string& path) {
    const std::string p = utf16ToUtf8(path);
    if (p.empty()) return false;
    struct stat st {};
    if (lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && unlink(p.c_str()) != 0) return false;
    // Whatever came to stand there between the removal and mkdir is refused, not followed.
    return ownFolderAt(p, st);
}

bool createFolderPath(const std::u16string& path, unsigned mode) {
    const std::string p = utf16ToUtf8(path);
    if (p.empty()) return false;
    for (std::size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        const std::string part = p.substr(0, i);
        if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
