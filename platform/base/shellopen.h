// shellopen.h - opens a document or URL with the program the desktop associates with it, through xdg-open.
#pragma once

#include <string>

/// How long shellOpen waits for xdg-open to end, in milliseconds.
inline constexpr int kShellOpenWaitMs = 2000;

/// Outcome of shellOpen.
struct ShellOpenResult {
    bool opened = false;  ///< xdg-open ended with status 0, or was still running at the deadline
    int error = 0;        ///< errno of a start that failed (ENOENT: no xdg-open on PATH), EINVAL for a refused
                          ///< target (see shellOpen), else 0
    int exitStatus = -1;  ///< xdg-open's exit status when it ended in time, else -1
};

/// Starts xdg-open with target (a URL or a path) as its one argument: an argument vector looked up along PATH,
/// never a shell, so no character of target is interpreted. Standard input comes from /dev/null. Waits up to
/// waitMs for xdg-open to end: status 0 is success, any other status or a failed start is not. xdg-open may go
/// on running as long as the program it started (when no desktop helper is found), so one still running at
/// the deadline counts as success and is reaped by a background thread when it ends.
/// A target starting with "-" would reach xdg-open as an option. It is neither a URL (a scheme starts with a
/// letter) nor an absolute path, so it can only be a relative one: when it names something in the current
/// folder it goes as "./-..."; otherwise it is refused with error EINVAL and xdg-open is not started.
ShellOpenResult shellOpen(const std::u16string& target, int waitMs = kShellOpenWaitMs);
