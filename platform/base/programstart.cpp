// programstart.cpp - starts programs with an argument vector (never through a shell), and the shell's "open".
#include "platform/base/programstart.h"

#include "core/char16.h"
#include "platform/base/shellopen.h"
#include "platform/base/uniquefd.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

// Turns a request to run or open something into a child process made by posix_spawn with an
// argument vector. Text parameters are first split into arguments; the target is then resolved to
// a program, a document or address for the desktop opener, or a failure code. Path-based and
// descriptor-based starts prepare their file actions separately and meet in one helper that builds
// argv, spawns and reaps. A mutex-guarded spawner is the shared state: when one is set, it answers
// in place of the real start.
extern char** environ;

namespace {

std::mutex& spawnerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold spawnerMutex while they use the reference.
ProgramSpawner& spawnerSlot() {
    static ProgramSpawner spawner;
    return spawner;
}

/// A copy of the spawner set for tests; empty when programs really start.
ProgramSpawner currentSpawner() {
    // The lock covers just the copy. The spawner is called after it is released, so a spawner may
    // replace itself without deadlock, and a replacement does not destroy one that is running.
    const std::lock_guard<std::mutex> lock(spawnerMutex());
    return spawnerSlot();
}

/// Owner of posix_spawn's file actions, destroyed on every return.
class SpawnActions {
public:
    SpawnActions() noexcept { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    // A copy would destroy the same file actions twice.
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool ok() const noexcept { return ok_; }
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// Gives 0 for a normal exit with status 0. An exit with status 3, death by a signal and a failed
// wait all give ECHILD.
int waitForChild(pid_t pid) {
    int status = 0;
    // A signal handler can interrupt the wait; giving up then would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ECHILD;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of path ("." without a "/").
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a/b" gives "/a". For "/a" the slash is at 0 and the cut would be empty, so the root is
    // named explicitly.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty()) return {};
    std::string_view rest(path);
    while (true) {
        // PATH "/a::/b" is tried as "/a", "." and "/b". Without a further colon, substr takes the
        // whole rest.
        const std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        if (folder.empty()) folder = ".";
        const std::string candidate = joinText({folder, "/", name});
        struct stat st {};
        // The regular-file test is needed because a folder with search permission also passes
        // X_OK.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // The end is tested after the lookup, so the empty entry behind a trailing colon is still
        // tried.
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

namespace {

// "https:", "mailto:": a scheme of two or more characters (one letter would be a drive).
bool hasScheme(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return i >= 2 && i < text.size() && text[i] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// Errors without a case of their own, such as ENOMEM from a failed preparation, end as
// kNoAssociation.
int codeOfStartError(int error) {
    switch (error) {
    case 0: return ShellExecuteCode::kStarted;
    case ENOENT: return ShellExecuteCode::kFileNotFound;
    case ENOTDIR: return ShellExecuteCode::kPathNotFound;
    case EACCES: case EPERM: return ShellExecuteCode::kAccessDenied;
    default: return ShellExecuteCode::kNoAssociation;
    }
}

int openWithDesktop(const std::string& target) {
    if (const ProgramSpawner spawner = currentSpawner()) {
        return spawner("xdg-open", {"xdg-open", target}, {}) == 0 ? ShellExecuteCode::kStarted
                                                                 : ShellExecuteCode::kNoAssociation;
    }
    return shellOpen(utf8ToUtf16(target)).opened ? ShellExecuteCode::kStarted : ShellExecuteCode::kNoAssociation;
}

/// Spawns program (a name without "/" looked up along PATH) with arguments as argv (program alone when empty) and
/// the file actions; waits for it or reaps it in the background. 0 or the errno value of the failed start.
int spawnChild(const std::string& program, SpawnActions& actions, const std::vector<std::string>& arguments,
               ChildWait wait) {
    std::vector<std::string> copies(arguments);
    if (copies.empty()) copies.push_back(program);
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    // argv points into copies, so copies must neither change nor go away before the spawn returns.
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Both calls return the error number instead of setting errno.
    const int error = program.find('/') == std::string::npos
                          ? posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (error != 0) return error;
    if (wait == ChildWait::kWaitForExit) return waitForChild(pid);
    // The thread captures pid by value because it outlives this call; its wait keeps the ended
    // child from staying a zombie.
    std::thread([pid] { waitForChild(pid); }).detach();
    return 0;
}

}  // namespace

void setProgramSpawner(ProgramSpawner spawner) {
    const std::lock_guard<std::mutex> lock(spawnerMutex());
    spawnerSlot() = std::move(spawner);
}

int startProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, ChildWait wait) {
    if (const ProgramSpawner spawner = currentSpawner()) return spawner(program, arguments, directory);
    SpawnActions actions;
    if (!actions.ok()) return ENOMEM;
    // Only the standard three descriptors reach the child, whatever the program has open without O_CLOEXEC.
    if (posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0) return ENOMEM;
    // This just records the change of folder. It happens in the child, so the working folder of
    // this process and its other threads stays as it is.
    if (!directory.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str()) != 0) {
        return ENOMEM;
    }
    return spawnChild(program, actions, arguments, wait);
}

int startProgramFile(int fd, const std::vector<std::string>& arguments, const std::string& directory,
                     ChildWait wait) {
    // Tested before the spawner is asked, so a test sees EBADF too.
    if (fd < 0) return EBADF;
    if (const ProgramSpawner spawner = currentSpawner())
        return spawner("/proc/self/fd/" + std::to_string(fd), arguments, directory);
    // The file goes to the child as descriptor 3 (dup2 clears close-on-exec there) and is executed by that name,
    // which the child resolves after its file actions: the name in the folder is never looked at again. A copy
    // above the low numbers first, so the dup2 has a source distinct from 3 whatever fd is.
    constexpr int kChildFd = STDERR_FILENO + 1;
    const UniqueFd source(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
    if (!source.valid()) return errno;
    SpawnActions actions;
    if (!actions.ok()) return ENOMEM;
    // The order matters: closing from 4 upwards also closes the source, which is at 10 or above,
    // so the dup2 must come first.
    if (posix_spawn_file_actions_adddup2(actions.get(), source.get(), kChildFd) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(actions.get(), kChildFd + 1) != 0) {
        return ENOMEM;
    }
    if (!directory.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str()) != 0) {
        return ENOMEM;
    }
    return spawnChild("/proc/self/fd/" + std::to_string(kChildFd), actions, arguments, wait);
}

std::vector<std::u16string> splitWindowsCommandLine(std::u16string_view text) {
    std::vector<std::u16string> arguments;
    std::u16string current;
    // Kept apart from current so that "" yields an empty argument while a run of blanks yields
    // none.
    bool inArgument = false;
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument) arguments.push_back(std::move(current));
            // The clear below gives the moved-from string a known state before reuse.
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            std::size_t backslashes = 0;
            while (i < text.size() && text[i] == u'\\') ++backslashes, ++i;
            if (i < text.size() && text[i] == u'"') {
                // Three backslashes and a quote give one backslash and a literal quote. Two give
                // one backslash and leave the quote for the next turn, where it opens or closes a
                // stretch.
                current.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    current += u'"';
                    ++i;
                }
            } else {
                current.append(backslashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // Inside quotes, "a""b" gives a"b and the stretch stays open.
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // An unclosed quote runs to the end of the text, so its blanks stay in the last argument.
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

int shellExecuteOpen(const std::u16string& file, const std::u16string& parameters,
                     const std::u16string& directory) {
    return shellExecuteArguments(file, splitWindowsCommandLine(parameters), directory);
}

int shellExecuteArguments(const std::u16string& file16, const std::vector<std::u16string>& parameters,
                          const std::u16string& directory16) {
    const std::string file = utf16ToUtf8(file16);
    const std::string directory = utf16ToUtf8(directory16);
    if (file.empty()) return ShellExecuteCode::kFileNotFound;
    // Checked before the file, so a missing directory gives kPathNotFound even for an address or
    // an absolute file.
    if (!directory.empty() && !isFolder(directory)) return ShellExecuteCode::kPathNotFound;
    const std::string path = file[0] == '/' || directory.empty() ? file : directory + "/" + file;
    struct stat st {};
    std::string program;
    // Existence is tested before the scheme, so a file whose name looks like an address is treated
    // as a file.
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return openWithDesktop(path);
        // A relative program is named from the folder it runs in: the child starts there.
        program = directory.empty() || file[0] == '/' ? path : file;
        // With directory "/opt" and file "tool", the check used "/opt/tool" but the child runs
        // "./tool" after its change of folder. Without the "./", spawnChild would search PATH
        // instead.
        if (program.find('/') == std::string::npos) program = "./" + program;
    } else if (hasScheme(file)) {
        return openWithDesktop(file);
    } else if (file.find('/') == std::string::npos) {
        program = findOnPath(file);
        if (program.empty()) return ShellExecuteCode::kFileNotFound;
    } else {
        return isFolder(folderOf(path)) ? ShellExecuteCode::kFileNotFound : ShellExecuteCode::kPathNotFound;
    }
    std::vector<std::string> arguments{program};
    for (const std::u16string& argument : parameters) arguments.push_back(utf16ToUtf8(argument));
    // The child is not waited for, so kStarted says nothing about its exit status.
    return codeOfStartError(startProgram(program, arguments, directory, ChildWait::kReapInBackground));
}
