// folders.h - the folders of this platform that the program places its files in.
//
// Every result is an absolute path in UTF-16 without a trailing "/", or empty when the platform has no
// answer. The per-user folders follow the XDG base-directory rules.
#pragma once

#include <string>
#include <string_view>

/// The path of the running program file (from /proc/self/exe).
std::u16string programPath();
/// The folder of the running program file.
std::u16string programFolder();
/// The user's home folder ($HOME, else the password database).
std::u16string homeFolder();
/// $XDG_CONFIG_HOME, else ~/.config.
std::u16string userConfigFolder();
/// $XDG_DATA_HOME, else ~/.local/share. Stands where the original placed its roaming application data.
std::u16string userDataFolder();
/// The XDG documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), else the home folder.
std::u16string documentsFolder();
/// A private temporary folder of this user below $TMPDIR or /tmp, created with mode 0700 whatever the umask
/// when missing. Empty when it cannot be made, or when what stands there is not a folder of this user with
/// mode 0700 (so fixed temporary names inside it cannot clash with or be hijacked by another user). Callers
/// check for empty: an empty folder followed by a name would be a path relative to the current folder.
std::u16string privateTempFolder();
/// As privateTempFolder; when that gives empty, problem gets the whole sentence why, naming the folder: it belongs
/// to another user, it is not a folder (a link or a file stands at its name), it is open to other users, or it
/// cannot be made (with the system's reason). Else problem is emptied.
std::u16string privateTempFolder(std::u16string& problem);
/// Makes folder (UTF-8, no trailing "/") for this user alone when it is missing (mode 0700 whatever the umask) and
/// checks what stands there as privateTempFolder checks its own: a folder, not a link, of this user, with mode
/// 0700. Empty when it can be used; else the whole sentence why, for the user: name (what the folder is for, as
/// "The private temporary folder"), the folder in quotes, and the reason with what to do about it.
std::u16string privateFolderProblem(const std::string& folder, std::u16string_view name);
/// Creates a folder and its missing parents with the given mode; true when it exists afterwards.
bool createFolderPath(const std::u16string& path, unsigned mode);
/// Creates the folder path (mode 0700 whatever the umask; its parent must exist) for this user alone, checked
/// as privateTempFolder checks its own: a symbolic link or a file standing at the name is removed first, never
/// followed. True only when lstat then finds a folder (not a link) owned by this user there.
bool createPrivateFolder(const std::u16string& path);
/// Test seam: the user id whose folders privateTempFolder and createPrivateFolder take as this user's own (-1:
/// getuid()), so a test can meet a folder that belongs to someone else. Returns the id it replaces.
unsigned setPrivateFolderOwnerForTests(unsigned uid) noexcept;
