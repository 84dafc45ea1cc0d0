// shellopen.cpp - opens a document or URL with the program the desktop associates with it, through xdg-open.
#include "platform/base/shellopen.h"

#include "core/char16.h"
#include "platform/base/tickcount.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace {

/// Pause between two looks at whether xdg-open has ended.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

/// Owner of posix_spawn's file actions, destroyed on every return.
class SpawnFileActions {
public:
    SpawnFileActions() noexcept { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool ok() const noexcept { return ok_; }
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

/// waitpid with WNOHANG, retried on EINTR: true when the child has ended (status set), false while it runs.
bool childEnded(pid_t pid, int& status) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;  // ECHILD: nothing left to wait for
    }
}

/// The argument that hands target to xdg-open as an operand, never as an option: a target starting with "-" that
/// names something in the current folder gets "./" in front; null when such a target names nothing.
std::optional<std::string> operandFor(const std::u16string& target) {
    std::string operand = utf16ToUtf8(target);
    if (operand.empty() || operand[0] != '-') return operand;
    struct stat st {};
    if (lstat(operand.c_str(), &st) != 0) return std::nullopt;
    return "./" + operand;
}

}  // namespace

ShellOpenResult shellOpen(const std::u16string& target, int waitMs) {
    ShellOpenResult result;
    std::optional<std::string> argument = operandFor(target);
    if (!argument) {
        result.error = EINVAL;
        return result;
    }
    SpawnFileActions actions;
    if (!actions.ok() ||
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) {
        result.error = ENOMEM;
        return result;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), argument->data(), nullptr};
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv, environ);
    if (spawnError != 0) {
        result.error = spawnError;
        return result;
    }

    const std::uint64_t start = getTickCount64();
    int status = 0;
    for (;;) {
        if (childEnded(pid, status)) {
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result.opened = result.exitStatus == 0;
            return result;
        }
        if (getTickCount64() - start >= static_cast<std::uint64_t>(waitMs < 0 ? 0 : waitMs)) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    // Still running: the program it started has the document. Reap it later so it leaves no zombie.
    std::thread([pid] {
        int ignored = 0;
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    result.opened = true;
    return result;
}
