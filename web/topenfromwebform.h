// topenfromwebform.h - TOpenFromWebForm, the open-from-web window, and its stored histories.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

#include "core/strstorew.h"
#include "support/stringarraystorew.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TKXListEditorForm;
class fileinfoextraclass;

/// The six histories of the open-from-web window. They live for the whole run and are read from the registry
/// each time a window is made; the main window's teardown empties them.
struct OpenFromWebHistories {
    StringArrayStoreW urls;
    StringArrayStoreW agents;
    StringArrayStoreW postData;
    StringArrayStoreW languages;
    StringArrayStoreW usernames;  ///< stored scrambled
    StringArrayStoreW passwords;  ///< stored scrambled
};
OpenFromWebHistories& openFromWebHistories();
/// Empties the six histories.
void clearOpenFromWebHistories() noexcept;

/// Registry keys of the histories, below HKEY_CURRENT_USER.
inline constexpr const char16_t* kOpenFromWebUrlsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWeb";
inline constexpr const char16_t* kOpenFromWebAgentsKey =
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebAgents";
inline constexpr const char16_t* kOpenFromWebPostDataKey =
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebPOSTData";
inline constexpr const char16_t* kOpenFromWebLanguagesKey =
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebAcceptLanguages";
inline constexpr const char16_t* kOpenFromWebUsernamesKey =
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebUsernames";
inline constexpr const char16_t* kOpenFromWebPasswordsKey =
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebPasswords";
/// Version stamps of the seeded and upgraded histories.
inline constexpr std::int32_t kLanguagesVersion = 90191;
inline constexpr std::int32_t kPostDataVersion = 150205;
inline constexpr std::int32_t kAgentsVersion = 159900;
/// The texts that stand for "send none" in the agent and language boxes and for "GET" in the POST-data box.
inline constexpr const char16_t* kNotSpecified = u"(not specified)";
inline constexpr const char16_t* kNoPostData = u"(none)";

/// Brings an agent history up to kAgentsVersion by its version stamp: cuts a list with a maximum to make room,
/// then appends the built-in agents added since its stamp (each moved to the end when present). Returns true when
/// the list changed and needs saving.
bool upgradeAgentHistory(StringArrayStoreW& agents);
/// Seeds an empty agent history with the built-in agents and the second default agent (first in the list).
void seedAgentHistory(StringArrayStoreW& agents);
/// Seeds an empty language history (the stamp becomes kLanguagesVersion).
void seedLanguageHistory(StringArrayStoreW& languages);
/// Trims an address and puts "http://" in front of one without an http or https scheme.
std::u16string normalizeWebAddress(std::u16string_view text);
/// The address as the URL history keeps it: a password in its user info is left out (the user name stays), since
/// the history is stored in the clear.
std::u16string addressToRemember(std::u16string_view address);

/// The open-from-web window, reached through OpenFromWebForm while it exists. It is made for one use: the main
/// window shows it in open mode and fetches CreateRequest's request.
class TOpenFromWebForm : public QDialog {
    Q_OBJECT

public:
    /// Loads, seeds and upgrades the histories and restores the placement; makes the window OpenFromWebForm.
    explicit TOpenFromWebForm(QWidget* owner = nullptr);
    /// Stores the placement.
    ~TOpenFromWebForm() override;

    QComboBox* URLCombo = nullptr;
    QComboBox* AgentCombo = nullptr;
    QComboBox* PostDataCombo = nullptr;
    QComboBox* LangCombo = nullptr;
    QComboBox* UsernameCombo = nullptr;
    /// The remembered passwords: its edit text is masked and its list shows placeholders, never a password.
    QComboBox* PasswordCombo = nullptr;
    /// Shown instead of PasswordCombo when passwords are not remembered.
    QLineEdit* PasswordEdit = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLabel* UsernameLabel = nullptr;
    /// The check box "U&se username and password (required for some requests)".
    QCheckBox* UseUPCheckBox = nullptr;
    QCheckBox* HTTP11CheckBox = nullptr;
    QToolButton* NewAgentHelpButton = nullptr;
    QToolButton* LangHelpButton = nullptr;
    QToolButton* PostDataEditButton = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QToolButton* OptionsButton = nullptr;
    QMenu* OpenFromWebOptionsSubmenu = nullptr;
    QAction* CloseWhenDoneItem = nullptr;
    QAction* DefaultHttp11Item = nullptr;
    QAction* EnableCookiesItem = nullptr;
    QAction* KeepOnTopItem = nullptr;
    QAction* ProgressSeparator = nullptr;
    QAction* DeletePasswordsItem = nullptr;
    QAction* ProxyOptionsItem = nullptr;
    QAction* HelpItem = nullptr;

    /// dialogMode bits: the window adds a batch URL target.
    static constexpr int kModeTarget = 1;
    /// dialogMode: the window opens a document.
    static constexpr int kModeOpenDocument = 2;
    /// dialogMode: passwords are not remembered (set when shown).
    static constexpr int kModeForgetPasswords = 4;
    /// What the window is shown for; set by the caller before it shows.
    int dialogMode = 0;
    /// A new request from the window's fields, owned by the caller; call it after the window was accepted.
    std::unique_ptr<fileinfoextraclass> CreateRequest();

    /// Checks the address and stores the histories; the window stays open when the address is empty.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillBoxes();
    void fillCredentialBoxes();
    void updateCredentialControls();
    void optionsAboutToShow();
    void deletePasswordsClick();
    void editPostDataClick();
    /// The password the fields give: the masked edit's or the remembered box's text.
    QString passwordText() const;

    std::unique_ptr<TKXListEditorForm> postDataEditorState;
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
