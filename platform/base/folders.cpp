// folders.cpp - program, per-user and temporary folders.
#include "platform/base/folders.h"

#include "core/char16.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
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

// The user whose folders count as this user's own; -1: getuid() (setPrivateFolderOwnerForTests).
uid_t& assumedFolderOwner() noexcept {
    static uid_t owner = static_cast<uid_t>(-1);
    return owner;
}

uid_t folderOwner() noexcept {
    const uid_t assumed = assumedFolderOwner();
    return assumed == static_cast<uid_t>(-1) ? getuid() : assumed;
}

/// What ownFolderAt found at a private folder's name.
enum class FolderFound { Ours, NotMade, OtherUsers, NotAFolder };

/// Makes folder with mode 0700 when it is missing, then tells what stands there, st holding what lstat found (and
/// error the errno value when NotMade): a symbolic link planted there by someone else is refused, not followed.
FolderFound ownFolderAt(const std::string& folder, struct stat& st, int& error) {
    error = 0;
    if (mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits from the new folder; one without them would be refused from now on.
        if (chmod(folder.c_str(), 0700) != 0) error = errno;
    } else if (errno != EEXIST) {
        error = errno;
    }
    if (error == 0 && lstat(folder.c_str(), &st) != 0) error = errno;
    if (error != 0) return FolderFound::NotMade;
    // Whatever stands there (a folder, a link or a file) is judged by its owner first: this user can change what is
    // its own, and can neither remove nor use what another user put in a shared sticky folder such as /tmp.
    if (st.st_uid != folderOwner()) return FolderFound::OtherUsers;
    return S_ISDIR(st.st_mode) ? FolderFound::Ours : FolderFound::NotAFolder;
}

// The whole sentence why folder, found as st, cannot be used as a private folder; name says what it is for.
std::u16string describeFolderProblem(const std::string& folder, std::u16string_view name, FolderFound found,
                                     const struct stat& st, int error) {
    const std::u16string subject = joinText({name, u" \"", utf8ToUtf16(folder), u"\" "});
    switch (found) {
    case FolderFound::NotMade:
        return subject + u"cannot be made: " + utf8ToUtf16(std::strerror(error)) + u".";
    case FolderFound::OtherUsers:
        return subject + u"belongs to another user (user id " + decimalText(st.st_uid) +
               u"), so this program cannot keep its files there. Have it removed, or set TMPDIR to a folder of "
               u"your own.";
    case FolderFound::NotAFolder:
        return subject + u"is not a folder: a link or a file stands at its name. Remove it, or set TMPDIR to a "
                         u"folder of your own.";
    case FolderFound::Ours:
        break;
    }
    char mode[8];
    const auto written = std::to_chars(mode, mode + sizeof mode, st.st_mode & 0777, 8);
    return subject + u"is open to other users (mode " + utf8ToUtf16(std::string_view(mode, written.ptr)) +
           u", where only its owner may use it: 700). Remove it, or make it private with \"chmod 700\".";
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
    std::u16string ignored;
    return privateTempFolder(ignored);
}

std::u16string privateTempFolder(std::u16string& problem) {
    problem.clear();
    std::string base = envOrEmpty("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
    const std::string folder = stripTrailingSlash(base) + "/zolvane-" + std::to_string(getuid());
    problem = privateFolderProblem(folder, u"The private temporary folder");
    return problem.empty() ? utf8ToUtf16(folder) : std::u16string();
}

std::u16string privateFolderProblem(const std::string& folder, std::u16string_view name) {
    struct stat st {};
    int error = 0;
    const FolderFound found = ownFolderAt(folder, st, error);
    if (found == FolderFound::Ours && (st.st_mode & 0777) == 0700) return {};
    return describeFolderProblem(folder, name, found, st, error);
}

bool createPrivateFolder(const std::u16string& path) {
    const std::string p = utf16ToUtf8(path);
    if (p.empty()) return false;
    struct stat st {};
    if (lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && unlink(p.c_str()) != 0) return false;
    // Whatever came to stand there between the removal and mkdir is refused, not followed.
    int error = 0;
    return ownFolderAt(p, st, error) == FolderFound::Ours;
}

unsigned setPrivateFolderOwnerForTests(unsigned uid) noexcept {
    return std::exchange(assumedFolderOwner(), static_cast<uid_t>(uid));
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
