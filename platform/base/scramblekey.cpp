// scramblekey.cpp - the per-user key of the scrambler of stored values, and random bytes from the system.
//
// A new key is written to a private temporary file first and then linked to its final name, so a reader
// never sees a half-written key and the first of two racing processes wins for both.
#include "platform/base/scramblekey.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"
#include "platform/base/uniquefd.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kKeyFileName = "scramble.key";
constexpr const char* kKeyFolderName = "Brackenfold";

void setError(std::u16string* error, const std::string& path, const char* what, int err) {
    if (!error) return;
    std::string text = path + ": " + what;
    if (err) text += std::string(": ") + std::strerror(err);
    *error = utf8ToUtf16(text);
}

// Reads the key file; ENOENT in *err when it does not exist.
bool readKeyFile(const std::string& path, ScrambleKey& key, std::u16string* error, int* err) {
    *err = 0;
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        *err = errno;
        if (*err != ENOENT) setError(error, path, "cannot open the scramble key", *err);
        return false;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        *err = errno;
        setError(error, path, "cannot read the scramble key", *err);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_size != static_cast<off_t>(key.size())) {
        *err = EINVAL;
        setError(error, path, "not a scramble key file of this user", 0);
        return false;
    }
    std::size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = read(fd.get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != key.size()) {
        *err = EIO;
        setError(error, path, "the scramble key file is shorter than its size", 0);
        return false;
    }
    return true;
}

// Makes a new key file at path; true also when another process made it first (the caller then reads it).
bool createKeyFile(const std::string& path, std::u16string* error) {
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !createFolderPath(utf8ToUtf16(path.substr(0, slash)), 0700)) {
        setError(error, path.substr(0, slash), "cannot create the folder of the scramble key", errno);
        return false;
    }
    ScrambleKey fresh{};
    if (!fillRandomBytes(fresh.data(), fresh.size())) {
        setError(error, path, "no random bytes for a new scramble key", errno);
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    if (const int err = createFileOnce(path, bytes); err != 0) {
        setError(error, path, "cannot write the scramble key", err);
        return false;
    }
    return true;
}

}  // namespace

std::string scrambleKeyPath() {
    const char* named = std::getenv("ZOLVANE_SCRAMBLE_KEY");
    if (named && *named) return named;
    const std::u16string folder = userConfigFolder();
    if (folder.empty()) return {};
    return utf16ToUtf8(folder) + "/" + kKeyFolderName + "/" + kKeyFileName;
}

bool loadScrambleKey(ScrambleKey& key, std::u16string* error) {
    static std::mutex mutex;
    static std::string cachedPath;
    static ScrambleKey cachedKey{};
    const std::string path = scrambleKeyPath();
    if (path.empty()) {
        if (error) *error = u"no folder for the scramble key: neither $XDG_CONFIG_HOME nor a home folder is known";
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (path == cachedPath) {
        key = cachedKey;
        return true;
    }
    int err = 0;
    if (!readKeyFile(path, key, error, &err)) {
        if (err != ENOENT) return false;
        if (!createKeyFile(path, error) || !readKeyFile(path, key, error, &err)) return false;
    }
    cachedPath = path;
    cachedKey = key;
    return true;
}

bool fillRandomBytes(void* bytes, std::size_t count) noexcept {
    auto* p = static_cast<std::uint8_t*>(bytes);
    while (count) {
        const ssize_t n = getrandom(p, count, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}
