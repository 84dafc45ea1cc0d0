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
///
/// A print cut short (the process killed) leaves its file. The files are named as a replacing save names its
/// copies of a file "print" in that folder ("~zol_print~" + six letters or digits) and locked as those are while
/// in use, so the save's sweep (removeStaleSaveCopies) removes the files of prints that ended, and never one that
/// a print of this or another process still has; create runs it.
class PrintOutputCopy {
public:
    PrintOutputCopy() = default;
    ~PrintOutputCopy();
    PrintOutputCopy(const PrintOutputCopy&) = delete;
    PrintOutputCopy& operator=(const PrintOutputCopy&) = delete;

    /// Makes the file for a print to target (UTF-16) in folder (UTF-8; empty: the private temporary folder), once
    /// the files that ended prints left there are removed. Empty, or the whole message
    /// "Cannot print to "<target>": <reason>"; without a private temporary folder the reason names the folder and
    /// says what stands in the way (another user's folder, not a folder, open to others).
    std::u16string create(std::u16string_view target, const std::string& folder = {});
    /// Its name (UTF-8), to hand to the engine; empty before create.
    const std::string& path() const noexcept { return path_; }
    /// The whole message "Cannot print to "<target>": the disk is full. ..." when the file system that holds the
    /// file has no room for more now (ENOSPC or EDQUOT: the engine tells of a failed write only at its next page,
    /// if at all); else empty. It tells why a write failed, never whether the file is whole: a print that filled
    /// the disk exactly is whole, and one whose writes failed is not, though space was freed since.
    std::u16string fullDiskRefusal(std::u16string_view target) const;
    /// Writes what the engine wrote into the file (read through the descriptor made by create, never by name) to
    /// target (UTF-16) as a save replaces a file: a pipe, a device, a socket or a folder at target is refused
    /// without waiting, and a failure leaves what was there whole. Only a whole PDF is written: the file must end
    /// with its trailer ("startxref", an offset inside the file, "%%EOF", then nothing but white space), which the
    /// engine writes last; else nothing is written and the message says the disk is full (fullDiskRefusal) or that
    /// the pages were not all written. A full disk under target says so as a save does, naming the safety copy
    /// that holds the old contents when they could not be put back. Empty, or the whole message
    /// "Cannot print to "<target>": <reason>".
    std::u16string writeTo(std::u16string_view target) const;

    /// Test seam: the next create on this thread opens path (an existing file, or a device such as /dev/full) for
    /// reading and writing in place of making a new file, and leaves it where it is when this goes.
    static void openNextInPlace(std::string path);
    /// Test seam: with full, every look for room on this thread (fullDiskRefusal, or writeTo on a file that is
    /// not whole) finds the disk full (ENOSPC), as on a disk that the print filled to the last byte, until this is
    /// called again with false.
    static void findDiskFull(bool full) noexcept;

private:
    std::u16string folderName() const;

    UniqueFd fd_;
    std::string path_;
    bool made_ = false;  ///< create made the file, so it is removed when this goes
};
