// unreadpipe.h - a named pipe that a test offers as an output file to see that nothing opens it to write. Its
// read end is held open without waiting and its buffer made large, so code that wrongly writes to it writes and
// the test fails on the bytes, instead of the test waiting for ever in that code's open.
#pragma once

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class UnreadPipe {
public:
    explicit UnreadPipe(std::filesystem::path at) : path(std::move(at)) {
        if (::mkfifo(path.c_str(), 0600) != 0) return;
        reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The largest buffer an unprivileged process may ask for; a smaller one is kept.
        if (reader_ >= 0) (void)::fcntl(reader_, F_SETPIPE_SZ, 1 << 20);
    }
    ~UnreadPipe() {
        if (reader_ >= 0) ::close(reader_);
    }
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;

    bool ok() const noexcept { return reader_ >= 0; }
    /// What was written into the pipe since the last call.
    std::string written() {
        std::string bytes;
        char chunk[4096];
        ssize_t got = 0;
        while (reader_ >= 0 && (got = ::read(reader_, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<std::size_t>(got));
        return bytes;
    }

    const std::filesystem::path path;

private:
    int reader_ = -1;
};
