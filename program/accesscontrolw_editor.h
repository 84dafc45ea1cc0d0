// accesscontrolw_editor.h - AccessControlW_Editor, the update-check state of the program object, and the offer
// and start of a downloaded installer.
//
// An installer is trusted only through its signature (platform/base/filesignature.h) by the maker's public key,
// pinned in the setting "UpdatePublicKey"; without that setting no installer is ever valid, and neither is one
// whose signed version is not newer than the running program. It is tested when it is offered and again right
// before it runs: that last test opens the file once and the installer is started from that same open file, so a
// file put in its place meanwhile never runs. The file is hashed on a worker thread while the main thread goes
// on delivering events under a nested-wait guard. It runs with an argument vector, never through a shell.
// Main thread only.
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

        AutoUpdateClass();
        ~AutoUpdateClass();
        AutoUpdateClass(const AutoUpdateClass&) = delete;
        AutoUpdateClass& operator=(const AutoUpdateClass&) = delete;

        /// True when the file is downloaded (kDownloaded), its signature verifies with the pinned key and the
        /// version it signs is newer than the running program's. A downloaded file that fails is deleted with its
        /// registry values and the record cleared; a record without kDownloaded gives false and is left alone.
        bool isValid();
        /// isValid through one open of localFile (a symbolic link is not followed): the open file when it passes,
        /// the one to start the installer from; an invalid descriptor otherwise.
        UniqueFd openValid();
        /// Chooses localFile from the last path segment of downloadUrl (without query and fragment, percent
        /// escapes decoded) in the private temporary folder and sets kDownloading. False, with localFile empty,
        /// when there is no temporary folder or the segment is empty, "." or "..", holds "/", "\" or a zero,
        /// or is longer than kMaxFileName; other characters than letters, digits, ".", "-", "_" and "+" become
        /// "_".
        bool makeLocalFileName();
        /// Frees the old progress timer; with a client, starts a new one (owned by the client, 1000 ms) that
        /// calls onTick.
        void startProgressTimer(std::function<void()> onTick);
        /// Clears the record: the texts emptied, flags and version 0, the timer and stream freed. With
        /// deleteFile the file goes (only from the program's own download folder) and, with deleteValues, the
        /// registry values that name it.
        void clear(bool deleteFile, bool deleteValues);
    };

    StrStoreW configVersion;      ///< the engine configuration's name; "NA" until set
    std::uint32_t callerFlags = 0;
    std::unique_ptr<AutoUpdateClass> pendingUpdate;  ///< null when none

    /// configVersion "NA", no pending update.
    AccessControlW_Editor();
    ~AccessControlW_Editor();
    AccessControlW_Editor(const AccessControlW_Editor&) = delete;
    AccessControlW_Editor& operator=(const AccessControlW_Editor&) = delete;

    /// Replaces the pending update by a record of a downloaded file (flags 2) with its version.
    void setPendingUpdate(const char16_t* file, std::int32_t version);
    /// Whether a downloaded installer is pending and its signature verifies (see AutoUpdateClass::isValid).
    bool hasValidUpdate();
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
/// its signature verifies, and on Yes tests the signature again and starts the installer with the arguments
/// "/SILENT", "/SUPPRESSMSGBOXES" and "/LAUNCH=TRUE" (not waiting for it). "Delete Update" deletes the file and
/// its registry values and clears the record. True only when the installer was started.
bool offerDownloadedUpdate(int which);

