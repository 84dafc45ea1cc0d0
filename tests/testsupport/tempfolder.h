// tempfolder.h - a private temporary folder for one test, so file tests never touch the user's files.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

/// A new folder of its own (mkdtemp, mode 0700) below the system's temporary folder ($TMPDIR or /tmp), named
/// after prefix, removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const char* prefix = "zoltest") {
        std::error_code noTemp;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
        if (noTemp) {
            error_ = noTemp.value();
            return;
        }
        std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ = errno;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// False when the folder could not be made (path() is then empty and error() tells why).
    bool ok() const { return !path_.empty(); }
    /// The errno value of the failure; 0 when the folder was made.
    int error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }
    /// The path of name inside the folder.
    std::filesystem::path file(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    int error_ = 0;
};
