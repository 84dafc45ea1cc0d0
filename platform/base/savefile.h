// savefile.h - a file opened for saving, so that a save that fails part-way never damages what was there.
//
// Replacing a file writes a temporary copy "~zol_" + six random characters in the target's own folder (the
// same file system, so the final rename is atomic) and renames it over the target on commit; the copy gets
// the target's permission bits. A symbolic link is followed, so the file it names is replaced and the link
// stays. Appending writes to the target itself and, unless committed, cuts it back to its old size (a file
// the open created is removed again). A target that is not a regular file (a device, a pipe) is written in
// place, as there is nothing to rename over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/base/uniquefd.h"

class SaveFile {
public:
    SaveFile() = default;
    /// Discards the save unless it was committed.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    /// Opens path (UTF-8) for replacing or appending. An existing target must be writable. Returns 0, or the
    /// errno value of the step that failed (EISDIR for a folder); nothing is left behind on failure.
    int open(const std::string& path, bool append);
    /// The stream to write to; null before a successful open and after commit or discard.
    std::FILE* stream() const noexcept { return stream_; }
    /// Flushes, syncs and closes the stream, then renames the temporary copy over the target. Returns 0, or
    /// the errno value of the first step that failed, in which case the target is left as it was.
    int commit();
    /// Closes the stream and undoes the save: the temporary copy goes, an appended file is cut back.
    void discard() noexcept;

private:
    enum class Mode { Closed, Replace, Append, InPlace };

    Mode mode_ = Mode::Closed;
    std::FILE* stream_ = nullptr;
    UniqueFd keep_;          ///< Append: a second descriptor to cut the file back after the stream is closed
    std::string target_;     ///< the file replaced or appended to (a link resolved)
    std::string temporary_;  ///< Replace: the copy renamed over the target
    std::int64_t oldSize_ = 0;
    bool created_ = false;   ///< Append: the open created the file

    int openReplace(const std::string& path);
    int openAppend(const std::string& path);
    int attachStream(int fd, const char* streamMode);
    int closeStream() noexcept;
};
