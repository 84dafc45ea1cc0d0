// topenfromwebform.h - TOpenFromWebForm, the open-from-web window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QCheckBox;
class fileinfoextraclass;

/// The open-from-web window, reached through OpenFromWebForm while it exists.
/// TODO(open from web): the address, agent, language and POST fields, the stored lists and the request come
/// with the web access.
class TOpenFromWebForm : public QDialog {
    Q_OBJECT

public:
    /// Makes the window the one open-from-web window (OpenFromWebForm).
    explicit TOpenFromWebForm(QWidget* owner = nullptr);
    ~TOpenFromWebForm() override;

    /// The check box "U&se username and password (required for some requests)".
    QCheckBox* UseCredentialsCheckBox = nullptr;

    /// dialogMode: the window opens a document.
    static constexpr int kModeOpenDocument = 2;
    /// What the window is shown for; set by the caller before it shows.
    int dialogMode = 0;
    /// A new request from the window's fields, owned by the caller; null when the fields give none.
    /// Least form: null, since the fields are not there yet (TODO(open from web) above).
    std::unique_ptr<fileinfoextraclass> CreateRequest();
};

/// The open-from-web window; null while it does not exist.
extern TOpenFromWebForm* OpenFromWebForm;

/// Which credentials deleteOpenFromWebCredentials deletes.
inline constexpr int kCredentialsAll = 1;        ///< user names and passwords
inline constexpr int kCredentialsPasswords = 2;  ///< passwords only
/// Flag of deleteOpenFromWebCredentials: report the result of kCredentialsAll in a dialog over owner.
inline constexpr std::uint32_t kCredentialsReport = 0x1;
/// Deletes the keys "OpenFromWebUsernames" (kCredentialsAll) and "OpenFromWebPasswords" (kCredentialsAll or
/// kCredentialsPasswords) below "Software\Brackenfold\Zolvane v4\Editor" of HKEY_CURRENT_USER through the settings
/// registry object and closes it; any other which does nothing. With kCredentialsAll and kCredentialsReport a
/// dialog reports success or failure. Returns true when every deletion and the closing succeeded.
bool deleteOpenFromWebCredentials(QWidget* owner, int which, std::uint32_t flags);
