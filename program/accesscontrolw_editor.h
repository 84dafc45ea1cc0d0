// accesscontrolw_editor.h - AccessControlW_Editor, the update-check state of the program object, and the offer
// and start of a downloaded installer.
//
// An installer is trusted only through its signature (platform/base/filesignature.h) by the maker's public key,
// pinned in the setting "UpdatePublicKey"; without that setting no installer is ever valid, and neither is one
// whose signed version is not newer than the running program. A downloaded file is opened once (a link is not
// followed) and hashed once, on a thread of its own; the result comes back to the main thread as an event and is
// kept with the open file. The queries answer from that result and run no event loop. The installer is started
// from that same open file, and only while the file is unchanged since it was tested (size, modification and
// change times), so a file put in its place or written over meanwhile never runs. It runs with an argument
// vector, never through a shell. Main thread only.
#pragma once

#include "core/strstorew.h"
#include "platform/base/uniquefd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FileStream;
class QObject;
class QTimer;

/// The update-check state: the configuration version sent with a full check and the installer being offered,
/// downloaded or waiting.
class AccessControlW_Editor {
public:
    /// One installer of an automatic update.
    class AutoUpdateClass {
    public:
        /// Bits of flags.
        static constexpr std::uint32_t kDownloading = 0x1;  ///< localFile is chosen and the download runs
        static constexpr std::uint32_t kDownloaded = 0x2;   ///< localFile is downloaded
        /// Longest installer name taken from an address.
        static constexpr std::size_t kMaxFileName = 200;

        StrStoreW downloadUrl;      ///< always https
        StrStoreW localFile;        ///< the private temporary folder, "/" and the last path segment of the address
        StrStoreW description;
        std::int32_t version = 0;   ///< in the program's own form (160304)
        std::uint32_t flags = 0;
        QObject* client = nullptr;  ///< the download's HTTP client, owned by the application
        QTimer* timer = nullptr;    ///< the one-second progress timer, owned by client
        std::unique_ptr<FileStream> stream;  ///< localFile while the download writes it
        /// Tells records apart: no two records of a run have the same, so a record freed and another made at the
        /// same address are never taken for one another.
        const std::uint64_t serial;

        AutoUpdateClass();
        ~AutoUpdateClass();
        AutoUpdateClass(const AutoUpdateClass&) = delete;
        AutoUpdateClass& operator=(const AutoUpdateClass&) = delete;

        /// Where the signature test of the downloaded file stands.
        enum class Check : std::uint8_t {
            kNone,     ///< not started (or the record was cleared)
            kRunning,  ///< the file is being hashed; its result has not come back yet
            kValid,    ///< the signature verifies with the pinned key over a newer version
            kInvalid,  ///< it does not (only until the record is cleared, which follows at once)
        };

        /// True when the file is downloaded (kDownloaded), its test came back kValid, the pinned key is still the
        /// one it was tested with and the open file is unchanged since. Answers from the stored result: nothing is
        /// hashed and no event loop runs. A tested file that no longer passes is deleted with its registry values
        /// and the record cleared; a record without kDownloaded, or whose test still runs, gives false and is left
        /// alone.
        bool isValid();
        /// isValid, and then a new descriptor of the tested open file, the one to start the installer from; an
        /// invalid descriptor otherwise.
        UniqueFd openValid();
        /// The state of the signature test.
        Check check() const noexcept { return check_; }
        /// Starts the signature test of localFile (kDownloaded only; else nothing): the file is opened here once,
        /// without following a link, and hashed on a thread of its own. The result comes back as an event on the
        /// main thread: it is stored, a file that fails is deleted with its registry values and the record
        /// cleared, and then onDone (may be empty) runs; nothing comes back once the record is cleared or gone. A
        /// test running already is stopped first. A file that cannot be opened fails at once, without a thread.
        void startCheck(std::function<void()> onDone = {});
        /// Waits for the running test's thread (it only reads the file and never waits for this thread) and takes
        /// its result at once, as its event would, but without onDone; nothing when none runs. For the start-up,
        /// before the event loop runs.
        void finishCheck();
        /// Chooses localFile from the last path segment of downloadUrl (without query and fragment, percent
        /// escapes decoded) in the private temporary folder and sets kDownloading. False, with localFile empty,
        /// when there is no temporary folder or the segment is empty, "." or "..", holds "/", "\" or a zero,
        /// or is longer than kMaxFileName; other characters than letters, digits, ".", "-", "_" and "+" become
        /// "_".
        bool makeLocalFileName();
        /// Frees the old progress timer; with a client, starts a new one (owned by the client, 1000 ms) that
        /// calls onTick.
        void startProgressTimer(std::function<void()> onTick);
        /// Clears the record: the texts emptied, flags and version 0, the timer and stream freed, a running
        /// signature test stopped and its result dropped. With deleteFile the file goes (only from the program's
        /// own download folder) and, with deleteValues, the registry values that name it.
        void clear(bool deleteFile, bool deleteValues);

    private:
        class Checker;
        /// Takes the result of the checker's thread (joined first), clears an invalid record, then runs onDone.
        void takeCheck(bool runOnDone);
        /// Stops and joins a running checker and drops it, with the tested file.
        void dropCheck() noexcept;

        Check check_ = Check::kNone;
        std::unique_ptr<Checker> checker_;  ///< the running test; null when none runs
        UniqueFd checkedFile_;              ///< the tested open file (kValid only)
        std::string checkedKey_;            ///< the key it was tested with
        struct FileStamp {
            std::int64_t size = -1, modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
            bool operator==(const FileStamp&) const = default;
        };
        /// The stamp of the open file fd; a size of -1 when it cannot be read.
        static FileStamp stampOf(int fd);
        FileStamp checkedStamp_;            ///< the open file as it was when it was tested
    };

    StrStoreW configVersion;      ///< the engine configuration's name; "NA" until set
    std::uint32_t callerFlags = 0;
    std::unique_ptr<AutoUpdateClass> pendingUpdate;  ///< null when none

    /// configVersion "NA", no pending update.
    AccessControlW_Editor();
    ~AccessControlW_Editor();
    AccessControlW_Editor(const AccessControlW_Editor&) = delete;
    AccessControlW_Editor& operator=(const AccessControlW_Editor&) = delete;

    /// Replaces the pending update by a record of a downloaded file (flags 2) with its version and starts its
    /// signature test (AutoUpdateClass::startCheck).
    void setPendingUpdate(const char16_t* file, std::int32_t version);
    /// Whether a downloaded installer is pending and its signature verified (see AutoUpdateClass::isValid).
    bool hasValidUpdate();
    /// Whether a downloaded installer is pending whose signature test still runs.
    bool isCheckingUpdate() const noexcept;
    /// Whether an update download runs.
    bool isDownloading() const noexcept;
    /// Called by the main window on every idle event; does nothing.
    void onIdle() noexcept {}
};

/// The oldest version an update record may name (the running program's is zolversion::kEngineVersion).
inline constexpr std::int32_t kUpdateOldestVersion = 149901;

/// Registry value under "Software\Brackenfold\Zolvane v4" (the default user's when the current user has none)
/// holding the maker's Ed25519 public key as PEM text.
inline constexpr const char16_t* kUpdatePublicKeyValue = u"UpdatePublicKey";
/// The pinned public key; empty when none is set.
std::string updatePublicKey();

/// Bit of deleteDownloadedUpdate's flags: the caller holds the settings key open in the settings registry object.
inline constexpr std::uint32_t kUpdateKeyOpen = 0x1;

/// Deletes a downloaded installer (deleteOwnDownloadFile; null or an empty name: no file) and the values
/// "AutoUpdateFilename" and "AutoUpdateVersion" of the settings key in the settings registry object. Unless
/// kUpdateKeyOpen, the key "Software\Brackenfold\Zolvane v4" is opened (created when missing) first and closed
/// afterwards; with it the values are deleted from the key the caller has open. The values go even when the file
/// is refused. Nothing is deleted from the registry without a program object.
void deleteDownloadedUpdate(const char16_t* file, std::uint32_t flags);

/// Deletes file only when it is a regular file directly inside the program's own download folder (the run-time
/// state's private temporary folder): a name in another folder, with a "." or ".." step, naming a symbolic link
/// or anything but a regular file is left alone, since the name comes from the registry and any process of the
/// user can write it there. True when the file was deleted.
bool deleteOwnDownloadFile(const char16_t* file);

/// Values of offerDownloadedUpdate's which.
inline constexpr int kOfferAfterDownload = 1;
inline constexpr int kOfferAtStartup = 2;
inline constexpr int kOfferBeforeCheck = 4;
/// The custom button of the offer at start-up and before a check.
inline constexpr int kOfferDeleteUpdate = 100;

/// Offers the pending downloaded update (which: kOfferAfterDownload, kOfferAtStartup or kOfferBeforeCheck) when
/// its signature verified, and on Yes, when the same record is still pending and valid, starts the installer from
/// its tested file with the arguments "/SILENT", "/SUPPRESSMSGBOXES" and "/LAUNCH=TRUE" (not waiting for it).
/// "Delete Update" deletes the file and its registry values and clears the record. The record is looked up again
/// after the question: one freed or replaced meanwhile is left alone. True only when the installer was started.
bool offerDownloadedUpdate(int which);

