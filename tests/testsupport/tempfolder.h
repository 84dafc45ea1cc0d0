// tempfolder.h - a private temporary folder for one test, so file tests never touch the user's files.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

/// A new folder of its own (mkdtemp, mode 0700) below the system's temporary folder, removed with everything in
/// it when the object goes.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zoltestXXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// False when the folder could not be made (path() is then empty).
    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    /// The path of name inside the folder.
    std::filesystem::path file(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
