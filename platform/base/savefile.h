// savefile.h - a file opened for saving, so that a save that fails part-way never damages what was there.
//
// Replacing a file writes a temporary copy "~zol_" + the target's file name + "~" + six random letters and
// digits ("~zol_" + six random characters where that name would be too long) in the target's own folder (the
// same file system, so the final rename is atomic) and renames it over the target on commit. A save cut short
// (the process killed before the rename) leaves the copy; removeStaleSaveCopies removes it later. The copy is
// created with mode 0600, so no one else can open it, and gets the target's owner, group and permission bits
// before anything is written to it; the copy for a new file gets the mode any new file gets. A symbolic link
// is followed, so the file it names is replaced and the link stays; but in a folder that others may write, a link
// that neither the user nor the folder's owner made is refused (EACCES), as the kernel's own rule for such folders
// (fs.protected_symlinks) refuses it, whatever that setting is: another user could point it at any of the user's
// files. The rule holds for every link of the path, a link standing for a folder in its middle as much as one at
// its end: the open walks the path one folder at a time, never following a link unjudged, and goes on with the
// path so found, which holds no link. The links are judged and followed when the save opens; a link put at the
// resolved name after that is not followed (the rename replaces it, a write in place is refused with ELOOP). The
// later steps go by that name, so a folder of it replaced by a link after the open would be followed unjudged;
// only whoever may rename that folder's entry can do so (its owner, or anyone in a folder others may write that is
// not sticky), and they rule what the folder holds anyway.
//
// Where a rename would change the file others see, the target is overwritten in place instead: when the
// copy cannot take the target's owner or group (only root gives a file away, and a group must be one's
// own), when the target has other hard links (they would keep the old text), and when the folder refuses the
// copy while the file itself is writable. A safety copy of the old bytes is made first ("~zol_" + six random
// characters, mode 0600, beside the target, or in the private temporary folder when the folder refuses it), and
// a save that fails or is discarded writes the old bytes back. The safety copy is removed once the save is
// committed or undone; it stays only when writing the old bytes back failed too, as the one whole copy of them.
//
// Appending writes to the target itself and, unless committed, cuts it back to its old size (a file the open
// created is removed again). Only regular files are saved to: a pipe, a device or a socket is refused
// before anything is opened for writing, so a save never waits for a reader that does not come.
//
// A save that must stay on the name it was given (files whose names come from outside data, such as report
// pages) opens with kNoFollow: a symbolic link at the name is then refused with ELOOP instead of being followed
// (links in the middle of the path are judged and followed as above).
// Files that the next run writes again anyway (report pages, written in many slices) may skip the sync of each
// commit with kNoSync; the rename still never leaves a half-written file under the name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/base/uniquefd.h"

class SaveFile {
public:
    /// open's result for a target that is not a regular file (a pipe, a device, a socket); errno values
    /// are positive.
    static constexpr int kNotRegularFile = -1;
    /// Options of open.
    static constexpr unsigned kNoFollow = 0x1;  ///< a symbolic link at the name is refused (ELOOP), not followed
    static constexpr unsigned kNoSync = 0x2;    ///< commit does not sync the file to disk

    SaveFile() = default;
    /// Discards the save unless it was committed.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    /// Opens path (UTF-8) for replacing or appending. An existing target must be a writable regular file;
    /// with kNoFollow in options a symbolic link at path is refused (ELOOP), without it a link that
    /// maySaveThroughLink refuses gives EACCES and refusedLink() names it. Returns 0, kNotRegularFile, or the
    /// errno value of the step that failed (EISDIR for a folder); nothing is left behind on failure.
    int open(const std::string& path, bool append, unsigned options = 0);
    /// The stream to write to; null before a successful open and after commit or discard.
    std::FILE* stream() const noexcept { return stream_; }
    /// Flushes, syncs and closes the stream, then renames the temporary copy over the target (or, writing in
    /// place, cuts the target to the new length and removes the safety copy). Returns 0, or the errno value
    /// of the first step that failed, in which case the target is left as it was.
    int commit();
    /// Closes the stream and undoes the save: the temporary copy goes, an appended file is cut back, a file
    /// written in place gets its old bytes back.
    void discard() noexcept;
    /// After a discard that could not write a file's old bytes back: the safety copy that holds them, which
    /// stays; else empty.
    const std::string& keptSafetyCopy() const noexcept { return keptSafetyCopy_; }
    /// After an open refused because another user's symbolic link stands in the way (EACCES): that link (UTF-8);
    /// else empty.
    const std::string& refusedLink() const noexcept { return refusedLink_; }

    /// True when an open that failed with error may pass when tried again: a busy file, descriptors,
    /// memory or temporary names running out. A refusal that stays (EACCES, EROFS, ENOENT, EISDIR,
    /// kNotRegularFile, ...) gives false.
    static bool mayPassOnRetry(int error) noexcept;

    /// Test seam: the next commit on this thread fails with error once the bytes are flushed, as a disk found
    /// full at that point makes it fail (the save is then discarded); 0 takes a planned failure back.
    static void failNextCommit(int error) noexcept;
    /// Test seam: the next writing back of a file's old bytes on this thread (a discarded in-place save) fails
    /// with error, so the safety copy stays as the one whole copy of them; 0 takes a planned failure back.
    static void failNextRestore(int error) noexcept;

private:
    enum class Mode { Closed, Replace, Append, Overwrite };

    Mode mode_ = Mode::Closed;
    std::FILE* stream_ = nullptr;
    UniqueFd keep_;          ///< Append, Overwrite: a second descriptor to restore the file after the stream
    UniqueFd safety_;        ///< Overwrite: the safety copy of the old bytes
    UniqueFd lock_;          ///< Replace: holds the copy's lock until it is renamed or removed
    std::string target_;     ///< the file replaced or appended to (a link resolved)
    std::string temporary_;  ///< Replace: the copy renamed over the target; Overwrite: the safety copy
    std::int64_t oldSize_ = 0;
    bool created_ = false;   ///< Append: the open created the file
    bool followLinks_ = true;
    bool sync_ = true;
    std::string keptSafetyCopy_;
    std::string refusedLink_;

    int openReplace(const std::string& path);
    int openOverwrite();
    int openAppend(const std::string& path);
    int attachReplacingCopy(UniqueFd& fd);
    int attachStream(int fd, const char* streamMode);
    int closeStream() noexcept;
    int restoreOldBytes() noexcept;
};

/// Whether a save follows a symbolic link made by linkOwner that stands in a folder of folderOwner with folderMode,
/// for user: the kernel's rule for folders others may write (fs.protected_symlinks), there for every such folder. A
/// link of the user's own or of the folder's owner is followed; another user's link only where no one but the
/// folder's owner may write (neither group nor others have the write bit).
bool maySaveThroughLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user) noexcept;

/// The words that name the work a full-disk message speaks of (diskFullReason).
struct DiskFullWords {
    std::u16string_view notDone;   ///< what was not done, a sentence's start: u"The document was not saved"
    std::u16string_view again;     ///< what to do again once there is room: u"save" ("then save again")
    std::u16string_view doneWhen;  ///< when a kept safety copy may go: u"the document is saved"
};

/// The reason a replacing save that found its disk full (ENOSPC, or EDQUOT for a used-up quota) gives, after
/// "...: ": "the disk is full." and that the work was not done, and, with an empty keptCopy, that the file on disk
/// was left as it was; else that it could not be put back and its old contents are kept in keptCopy (the safety
/// copy of a save in place that keptSafetyCopy() names, in UTF-16). The one wording of every save and print that
/// says so.
std::u16string diskFullReason(const DiskFullWords& words, std::u16string_view keptCopy);

/// Removes the temporary copies that replacing saves of path (UTF-8) cut short left beside their target: in the
/// folder of the file path names (symbolic links at path followed as open follows them), every regular file of
/// the current user named exactly "~zol_" + that file's name + "~" + six letters or digits. Symbolic links,
/// folders, other users' files, safety copies and every other name stay, and so does a copy that a save (of
/// this or another process) is still writing: a save holds an advisory lock (flock) on its copy from its
/// creation until the rename, and only a copy whose lock can be had at once is removed; a copy of a write-only
/// file (mode 0200, as its file has) is locked through a descriptor open for writing. Call it once a save of
/// path has committed. Returns how many copies went; a folder that cannot be read gives 0.
int removeStaleSaveCopies(const std::string& path);
/// Takes the lock that tells a sweep of stale copies (removeStaleSaveCopies) that fd's new file is being written.
/// False when the file is not to be used: a sweep holds its lock, or took it and removed the file in the moment
/// between the file's creation and this lock. A file system without these locks gives true with no lock held.
bool lockNewCopy(int fd);

/// Writes bytes to a new file at path, never over one that exists: a private copy (mode 0600) in the same folder
/// is written, synced and then linked to the name, so no reader sees it half-written. Returns 0 when a file is at
/// path afterwards (made here, or by another process first), else the errno value of the step that failed.
int createFileOnce(const std::string& path, std::string_view bytes);
