// printoutput.h - whether a print can write the output file the user named, decided without opening it, and the
// private file a print is made in before the program's own save writes it to that name.
#pragma once

#include "platform/base/uniquefd.h"

#include <string>
#include <string_view>

/// Empty when a print can write path (UTF-16), else the whole message
/// "Cannot print to "<path>": <reason>" for a folder, anything but a regular file (a pipe, a device, a socket), a
/// file without write permission (its mode bits decide, whoever runs the program), or a new file in a folder that
/// cannot be written. The file is never opened, so a pipe cannot block the caller. Empty for an empty path.
std::u16string printOutputRefusal(std::u16string_view path);

/// The private file a print engine writes in place of the output file the user named: the engine opens files by
/// name, and a name that was only looked at may hold a pipe (or a link to one) by the time it is opened, which
/// would block the program for good. The file is new (made exclusively, mode 0600) in the program's private
/// temporary folder, where no other user can put anything; writeTo then copies it to the chosen name through
/// the program's replacing save, which opens nothing that could block and writes only regular files. The file is
/// removed when this goes.
class PrintOutputCopy {
public:
    PrintOutputCopy() = default;
    ~PrintOutputCopy();
    PrintOutputCopy(const PrintOutputCopy&) = delete;
    PrintOutputCopy& operator=(const PrintOutputCopy&) = delete;

    /// Makes the file in folder (UTF-8; empty: the private temporary folder). 0, or the errno value (ENOENT
    /// when there is no private temporary folder).
    int create(const std::string& folder = {});
    /// Its name (UTF-8), to hand to the engine; empty before create.
    const std::string& path() const noexcept { return path_; }
    /// Writes what the engine wrote into the file (read through the descriptor made by create, never by name) to
    /// target (UTF-16) as a save replaces a file: a pipe, a device, a socket or a folder at target is refused
    /// without waiting, and a failure leaves what was there whole. Empty, or the whole message
    /// "Cannot print to "<target>": <reason>".
    std::u16string writeTo(std::u16string_view target) const;

private:
    UniqueFd fd_;
    std::string path_;
};
