// benchsupport.h - what several benchmarks share: a private folder for their files, the calling thread's CPU time,
// the process's resident size and its peak, a text's lines, generated pages, and the plainest UTF-8 decoder, the
// baseline the foundation's decoders are measured against.
#pragma once

#include "core/char16.h"
#include "core/strstorewcarver.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

/// A new folder below parent (the system's temporary folder unless named), named from prefix, removed with its
/// files at the end. A benchmark cannot go on without it, so a failure ends the program.
class BenchFolder {
public:
    explicit BenchFolder(const char* prefix,
                         const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::filesystem::path path;
};

/// The CPU time the calling thread has used, in milliseconds.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); -1 when the field is missing.
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::size_t n = std::strlen(field);
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
    }
    return -1;
}

/// Resets the high-water mark to the current resident size; returns that size in bytes. Freed memory the
/// allocator and the line carver still hold is returned first, so it cannot hide a rise.
inline double startPeak() {
    malloc_trim(0);
    StrStoreWCarver::releaseSpareBlocks();
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKilobytes("VmRSS:") * 1024.0;
}

/// The peak resident growth in bytes since startPeak answered start.
inline double peakSince(double start) { return statusKilobytes("VmHWM:") * 1024.0 - start; }

/// The lines of text split at each "\n" (a text ending in one has an empty last line).
inline std::vector<std::u16string> splitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

/// The plainest UTF-8 decoder: one sequence at a time by its lead byte, no validation and no fast path. Writes
/// the UTF-16 units of the n bytes at p to out (room for n units) and returns their number.
inline std::size_t naiveUtf8ToUtf16(const unsigned char* p, std::size_t n, char16_t* out) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out[o++] = b;
            i += 1;
        } else if (b < 0xE0) {
            out[o++] = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            out[o++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                                 (p[i + 3] & 0x3Fu);
            out[o++] = highSurrogateOf(cp);
            out[o++] = lowSurrogateOf(cp);
            i += 4;
        }
    }
    return o;
}

/// A minified HTML page of about megabytes MB on one line, as UTF-8: rows with an image without alt text, crossed
/// inline elements and a link, so that each row brings messages on line 1. The editor's benchmarks of long lines
/// check it and type into it.
inline std::string oneLineBenchPageText(std::size_t megabytes) {
    std::string text = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head>"
                       "<title>Rows</title></head><body>";
    for (std::size_t row = 0; text.size() < (megabytes << 20); ++row) {
        const std::string n = std::to_string(row);
        text += "<div class=\"row\"><p>Row " + n + " with <b>bold <i>text</b></i> and <img src=\"i" + n +
                ".png\"> <a href=\"/rows/" + n + "\">row " + n + "</a></p></div>";
    }
    text += "</body></html>";
    return text;
}

/// A generated page of about 30 MB as UTF-8: sections with links, images, tables and a few faults each. The
/// engine's benchmark checks it alone and the editor's benchmark through the validate command.
inline std::string bigBenchPageText() {
    std::string text = "<!DOCTYPE html><html><head><title>Big</title></head><body>\n";
    for (int i = 0; text.size() < 30u * 1024 * 1024; ++i) {
        const std::string n = std::to_string(i);
        text += "<div class=\"c\"><h2>Section " + n + "</h2><p>Text \xC3\xA9 with <a href=\"p" + n +
                ".htm\">a link</a> and <b>bold <i>text</b></i> &amp; more.</p><img src=\"i" + n +
                ".png\"><table><tr><td>1<td>2</table></div>\n";
    }
    text += "</body></html>";
    return text;
}

/// Runs a peer interpreter (program, found on the PATH) on script, written to a file with extension in
/// folder, with count as its one argument; no shell is involved and its output goes to a file. Returns the
/// number it printed (nanoseconds per operation), or -1 when it is not installed or failed.
inline double runPeerScript(const std::filesystem::path& folder, const char* program, const std::string& script,
                            const char* extension, long count) {
    const std::filesystem::path file = folder / (std::string("peer.") + extension);
    const std::filesystem::path output = folder / "peer.out";
    std::ofstream(file) << script;
    const std::string fileText = file.string();
    const std::string countText = std::to_string(count);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(fileText.c_str()),
                    const_cast<char*>(countText.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    std::ifstream in(output);
    double ns = -1;
    if (!(in >> ns)) return -1;
    return ns;
}
