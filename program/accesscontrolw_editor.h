// accesscontrolw_editor.h - AccessControlW_Editor, the update-check state of the program object.
#pragma once

#include <cstdint>
#include <memory>

#include "core/strstorew.h"

class QObject;
class QTimer;

/// The update-check state: the configuration version sent with a full check and the installer being offered,
/// downloaded or waiting.
/// TODO(update check): the checks, the download, the signature test (isValid, makeLocalFileName,
/// startProgressTimer) and the offer come with the web access.
class AccessControlW_Editor {
public:
    /// One installer of an automatic update.
    class AutoUpdateClass {
    public:
        StrStoreW downloadUrl;      ///< always https
        StrStoreW localFile;        ///< the private temporary folder, "/" and the last path segment of the address
        StrStoreW description;
        std::int32_t version = 0;   ///< in the program's own form (160304)
        std::uint32_t flags = 0;    ///< 1 the file is chosen and the download runs; 2 the file is downloaded
        QObject* client = nullptr;  ///< the download's HTTP client, owned by the application
        QTimer* timer = nullptr;    ///< the one-second progress timer, owned by client

        AutoUpdateClass();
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
    /// Called by the main window on every idle event; does nothing.
    void onIdle() noexcept {}
};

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
/// Offers the pending downloaded update (which: 1 after a download, 2 at start-up, 4 before a full check) and
/// starts its installer when the user agrees; true when the installer was started.
/// TODO(update check): the signature test, the "Update Now?" question with its "Delete Update" answer and the
/// installer's start come with the web access; until then no update counts as valid and the result is false.
bool offerDownloadedUpdate(int which);
