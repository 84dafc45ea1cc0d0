// fakexdgopen.h - a stand-in for xdg-open on PATH, so tests of opening documents never start a real program.
#pragma once

#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

/// Puts a folder holding a script named xdg-open first and alone on PATH. The script writes its argument
/// count and its first argument to files in the folder and exits with the status given; an empty folder
/// (install(false)) means xdg-open is missing.
class FakeXdgOpen {
public:
    FakeXdgOpen() { path_.emplace("PATH", folder_.c_str()); }
    ~FakeXdgOpen() { path_.reset(); }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    /// Writes the script: it records its arguments, sleeps sleepSeconds (0: not at all) and exits with status.
    void install(int status = 0, int sleepSeconds = 0) {
        const std::string script = folder_ + "/xdg-open";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "exec >/dev/null 2>&1\n"
            << "printf '%s' \"$#\" > '" << folder_ << "/count'\n"
            << "printf '%s' \"$1\" > '" << folder_ << "/argument'\n";
        if (sleepSeconds > 0) out << "/bin/sleep " << sleepSeconds << "\n";
        out << "exit " << status << "\n";
        out.close();
        chmod(script.c_str(), 0700);
    }

    /// True when the script ran.
    bool ran() const { return std::filesystem::exists(folder_ + "/count"); }
    std::string count() const { return read("count"); }
    /// The first argument as UTF-8.
    std::string argument() const { return read("argument"); }
    void forget() const {
        std::error_code ignored;
        std::filesystem::remove(folder_ + "/count", ignored);
        std::filesystem::remove(folder_ + "/argument", ignored);
    }

private:
    std::string read(const char* name) const {
        std::ifstream in(folder_ + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder temp_{"zolxdg"};
    std::string folder_ = temp_.path().string();
    std::optional<EnvGuard> path_;
};
