// enginewindowmarker.cpp - the marker of the engine's open windows.
#include "platform/base/enginewindowmarker.h"

#include "platform/base/instancechannel.h"
#include "platform/base/uniquefd.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kPrefix = "engine-window.";
constexpr std::size_t kMaxMarkerBytes = 64;

std::mutex& markerMutex() {
    static std::mutex mutex;
    return mutex;
}

int& markerHolders() {
    static int holders = 0;  // guarded by markerMutex
    return holders;
}

/// The bytes of a small file; empty when it cannot be read.
std::string readSmallFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return {};
    char buffer[512];
    std::string bytes;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > 4096) return {};
    }
    return bytes;
}

bool parseNumber(std::string_view text, long long& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

/// True when the marker's text names a process that runs now: the same id and the same start time.
bool markerIsLive(const std::string& text) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) return false;
    std::string_view startText(text);
    startText = startText.substr(blank + 1);
    while (!startText.empty() && (startText.back() == '\n' || startText.back() == '\r')) startText.remove_suffix(1);
    long long pid = 0;
    long long start = 0;
    if (!parseNumber(std::string_view(text).substr(0, blank), pid) || !parseNumber(startText, start)) return false;
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    return processStartTime(static_cast<long>(pid)) == start;
}

}  // namespace

long long processStartTime(long pid) noexcept {
    try {
        const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
        // The command name in parentheses may hold blanks: the fields are counted after its last ")".
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) return -1;
        std::string_view rest = std::string_view(stat).substr(close + 1);
        // Field 3 (the state) is the first after the name; the start time is field 22.
        for (int field = 3; field < 22; ++field) {
            const std::size_t blank = rest.find(' ', 1);
            if (blank == std::string_view::npos) return -1;
            rest = rest.substr(blank);
        }
        rest.remove_prefix(1);
        const std::size_t end = rest.find(' ');
        long long start = 0;
        return parseNumber(rest.substr(0, end), start) ? start : -1;
    } catch (...) {
        return -1;
    }
}

std::string engineWindowMarkerPath(long pid) {
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    return folder + "/" + std::string(kPrefix) + std::to_string(pid);
}

EngineWindowMarker::EngineWindowMarker() noexcept {
    try {
        std::lock_guard lock(markerMutex());
        if (markerHolders()++ > 0) return;
        const long pid = static_cast<long>(::getpid());
        const std::string path = engineWindowMarkerPath(pid);
        if (path.empty()) return;
        const std::string text = std::to_string(pid) + " " + std::to_string(processStartTime(pid)) + "\n";
        // A temporary name renamed into place: a reader never sees half a marker.
        const std::string temporary = path + ".new";
        ::unlink(temporary.c_str());
        const UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0) return;
        const bool written = ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
    } catch (...) {
        // Without a marker a second start is not refused; the window itself works all the same.
    }
}

EngineWindowMarker::~EngineWindowMarker() {
    try {
        std::lock_guard lock(markerMutex());
        if (--markerHolders() > 0) return;
        const std::string path = engineWindowMarkerPath(static_cast<long>(::getpid()));
        if (!path.empty()) ::unlink(path.c_str());
    } catch (...) {
        // The marker of a process that is gone is stale and ignored.
    }
}

bool engineWindowMarkerHeld() noexcept {
    try {
        const std::string folder = instanceChannelFolder();
        if (folder.empty()) return false;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        bool held = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name.substr(0, kPrefix.size()) != kPrefix) continue;
            long long pid = 0;
            if (!parseNumber(name.substr(kPrefix.size()), pid)) continue;  // a temporary ".new" name among them
            const std::string path = folder + "/" + std::string(name);
            const std::string text = readSmallFile(path);
            if (text.size() > kMaxMarkerBytes || !markerIsLive(text)) {
                ::unlink(path.c_str());
                continue;
            }
            held = true;
        }
        ::closedir(dir);
        return held;
    } catch (...) {
        return false;
    }
}
