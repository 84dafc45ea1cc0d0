// programstart.h - starts programs with an argument vector (never through a shell), and the shell's "open" of
// a file, program or address with the original platform's small result codes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// What startProgram does once the child runs.
enum class ChildWait {
    kReapInBackground,   ///< return at once; a background thread collects the child's exit
    kWaitForExit,        ///< return when the child has ended
};

/// Starts program (a path; a name without "/" is looked up along PATH) with arguments as its argv (argv[0]
/// included), in directory when it is not empty. The child inherits standard input, output and error and no
/// other descriptor. Returns 0 when the child was started (with kWaitForExit: when it ended with status 0;
/// another status gives ECHILD), else the errno of the failed start. The child is always reaped.
int startProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, ChildWait wait);

/// Starts the program file open at fd (a descriptor open for reading) with arguments as its argv, in directory
/// when it is not empty: what runs is the file that was opened, whatever its name names by then. The child gets
/// the file as descriptor 3 besides the standard three (a script's interpreter reads it through /proc/self/fd/3)
/// and no other. Returns 0 when the child was started (kWaitForExit: as startProgram), else an errno value
/// (EBADF for a negative fd). A test spawner receives "/proc/self/fd/<fd>" as the program.
int startProgramFile(int fd, const std::vector<std::string>& arguments, const std::string& directory,
                     ChildWait wait);

/// What starts a child in place of posix_spawn: (program, argv with argv[0], directory) -> 0 or an errno value.
using ProgramSpawner = std::function<int(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& directory)>;

/// Test seam: with a spawner set, startProgram and shellExecuteArguments start nothing and hand what they would
/// start to it (a document or address as the program "xdg-open" with the target as its one argument), and its
/// answer stands for the start's (startProgram answers it as it is, with kWaitForExit too). An empty spawner
/// restores real starts. Any thread may start programs meanwhile.
void setProgramSpawner(ProgramSpawner spawner);

/// The first executable regular file named name in the folders of PATH (an empty entry is the current
/// folder); empty when there is none or name is empty.
std::string findOnPath(const std::string& name);

/// Splits a parameter text into arguments by the Windows command-line rules: blanks and tabs separate
/// arguments outside double quotes; a double quote starts or ends a quoted stretch; inside one, two double
/// quotes give one; 2n backslashes before a double quote give n backslashes (the quote keeps its meaning), 2n+1
/// give n and a literal double quote; other backslashes are literal. "" alone is an empty argument.
std::vector<std::u16string> splitWindowsCommandLine(std::u16string_view parameters);

/// Results of shellExecuteOpen: above 32 is success, the rest are the original shell's failure codes.
namespace ShellExecuteCode {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoAssociation = 31;
inline constexpr int kStarted = 42;
}  // namespace ShellExecuteCode

/// The shell verb "open" on file. A relative file is looked for in directory (when given, else the current
/// folder), and a bare name without "/" along PATH too. An executable regular file is started with parameters
/// split by splitWindowsCommandLine, in directory when given; any other existing file or folder, and an
/// address with a scheme ("https:", "mailto:"), goes to xdg-open as its one argument. Never a shell.
/// Returns kStarted; kFileNotFound for a file that does not exist; kPathNotFound when directory, or the folder
/// of file, does not exist; kAccessDenied when the program may not be run; kNoAssociation when nothing could
/// open the file (xdg-open missing or failing).
int shellExecuteOpen(const std::u16string& file, const std::u16string& parameters, const std::u16string& directory);

/// shellExecuteOpen with the parameters already split: each argument reaches the program unchanged, whatever it
/// holds (blanks, quotes, a leading "-"). A document or address still goes to xdg-open alone.
int shellExecuteArguments(const std::u16string& file, const std::vector<std::u16string>& arguments,
                          const std::u16string& directory);
