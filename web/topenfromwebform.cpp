// topenfromwebform.cpp - TOpenFromWebForm, the open-from-web window, and its stored histories.
//
// The user-name and password histories are stored through the string scrambler. That keeps them from being read
// at a glance in the registry database; it is no protection against anyone who can read that file.
#include "web/topenfromwebform.h"

#include "document/fileinfoextraclass.h"
#include "editor/enginewindows.h"
#include "editor/tkxlisteditorform.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "program/enginebinding.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"
#include "web/httpclientsetup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

// Lets the user enter a web address and the request's settings, and turns them into a
// fileinfoextraclass for the fetch. The constructor builds the controls, loads six histories from
// the registry into lists shared through openFromWebHistories, seeds or upgrades them where
// needed, and fills the boxes. accept completes the address and puts the entries in front of their
// histories; CreateRequest then reads the same boxes, so it belongs after a successful accept. The
// caller's dialogMode must be set before the window is shown, because showEvent, accept and
// CreateRequest all depend on it. Check marks in the options menu write straight to the program's
// settings, apart from OK and Cancel.
TOpenFromWebForm* OpenFromWebForm = nullptr;

namespace {

/// The built-in agents, in the order they are put in front of an empty history.
constexpr std::array<const char16_t*, 22> kBuiltInAgents = {
    u"Mozilla/2.0 (compatible)",
    u"Mozilla/3.0 (compatible)",
    u"Mozilla/4.0 (compatible)",
    u"Mozilla/4.5 (compatible)",
    u"Mozilla/4.7 [en]",
    u"Mozilla/5.0 (compatible)",
    u"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.7.7) Gecko/20050414 Firefox/1.0.3",
    u"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 Firefox/1.5.0.4",
    u"Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 Firefox/10.0.2",
    u"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.11 (KHTML, like Gecko) Chrome/17.0.963.78 Safari/535.11",
    u"Mozilla/4.0 (compatible; MSIE 5.0; Windows XP) Opera 6.05  [en]",
    u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en) Opera 8.54",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; en) Opera 8.54",
    u"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.229 Version/11.60",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)",
    u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
    u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)",
    u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko",
    u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/42.0.2311.109 Mobile Safari/537.36",
    u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) "
    u"Version/8.0 Mobile/12D508 Safari/600.1.4",
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.135 "
    u"Safari/537.36 Edge/12.10240",
    u"Mozilla/2.0 (compatible; MSIE 3.02; Windows CE; 240x320)",
};

/// One group of agents added by an upgrade: appended when the history's stamp is below threshold.
struct AgentUpgrade {
    // Compared with the history's stamp as it was before the upgrade began: a stamp equal to the
    // threshold already has the group, a lower one gets it.
    std::int32_t threshold;
    // Points to string literals, which live as long as the program, so nothing here is owned or
    // freed.
    std::vector<const char16_t*> texts;
};

const std::vector<AgentUpgrade>& agentUpgrades() {
    static const std::vector<AgentUpgrade> upgrades = {
        {90230,
         {kNotSpecified,
          u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; WOW64; Trident/4.0; SLCC1; .NET CLR 2.0.50727; "
          u"Media Center PC 5.0; .NET CLR 3.5.30729; .NET CLR 3.0.30729)"}},
        {110110,
         {kBuiltInAgents[8], kBuiltInAgents[9], kBuiltInAgents[13], kBuiltInAgents[14], kBuiltInAgents[15],
          kBuiltInAgents[16]}},
        {131029,
         {u"Mozilla/5.0 (Windows NT 6.3; WOW64; rv:24.0) Gecko/20100101 Firefox/24.0",
          u"Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/30.0.1599.101 "
          u"Safari/537.36",
          u"Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko",
          u"Mozilla/5.0 (iPad; CPU OS 6_1_3 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) Version/6.0 "
          u"Mobile/10B329 Safari/8536.25",
          u"Mozilla/5.0 (Linux; Android 4.3; Nexus 7 Build/JSS15R) AppleWebKit/537.36 (KHTML, like Gecko) "
          u"Chrome/30.0.1599.92 Safari/537.36",
          u"Mozilla/5.0 (Windows NT 6.3; ARM; Trident/7.0; Touch; rv:11.0) like Gecko"}},
        {150209, {kBuiltInAgents[17], kBuiltInAgents[18], kBuiltInAgents[19]}},
        {kAgentsVersion,
         {u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
          u"Chrome/46.0.2486.0 Safari/537.36 Edge/13.10586"}},
    };
    return upgrades;
}

// Seeding puts each entry in front of the one before, so the list the user sees runs backwards:
// kNotSpecified, last here, becomes the first entry and thus the text offered, while "de" ends at
// the bottom.
constexpr std::array<const char16_t*, 11> kBuiltInLanguages = {
    u"de", u"en", u"en-ca", u"en-gb", u"en-us", u"es", u"it", u"ja", u"fr", u"pt", kNotSpecified};

// Without kAppend the entry goes in front, which is what makes the last used text the one
// fillCombo offers next time. The comparison for equal entries respects case, so two texts that
// differ only in case remain separate entries.
constexpr std::uint32_t kFront = StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive;
constexpr std::uint32_t kEnd = kFront | StringArrayStoreW::kAppend;
// Flags for the user-name and password histories only; the other four pass 0. Loading and saving a
// list have to pass the same value, or the stored text would be read back in the wrong form.
constexpr int kScrambled = 4;
constexpr int kAllEntries = -2;
constexpr int kDropDownLines = 20;

// Null while there is no prg, so callers test the result; flagSet then reads every flag as off and
// setFlag does nothing.
interfaceclass* settings() { return prg ? prg->interfaceSettings : nullptr; }
KXRegistryExW* registry() { return prg ? prg->globalConfig.registry.get() : nullptr; }

// The pointer to member picks the flag word, so one helper serves Flags3, Flags4, Flags5 and
// Flags40. The operator ->* binds tighter than &, so the word is fetched before it is masked.
bool flagSet(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    const interfaceclass* options = settings();
    return options && (options->*word & bit) != 0;
}

void setFlag(std::uint32_t interfaceclass::*word, std::uint32_t bit, bool on) {
    interfaceclass* options = settings();
    if (!options) return;
    if (on)
        options->*word |= bit;
    else
        options->*word &= ~bit;
}

/// Passwords are not remembered: only the masked edit is offered and nothing typed there is stored.
bool forgetPasswords() { return flagSet(&interfaceclass::Flags3, interfaceclass::kFlags3ForgetPasswords); }

// Empties the list before loading, so it never mixes stored entries with those of an earlier
// window. Without a registry the list stays empty with stamp 0, which leads the constructor to
// seed it and, for agents, to run the upgrades.
void loadHistory(StringArrayStoreW& list, const char16_t* key, int flags) {
    list.clear();
    list.Version = 0;
    if (KXRegistryExW* store = registry())
        list.loadFromRegistry(store, RegistryRoot::CurrentUser, key, kAllEntries, flags);
}

// Writes the whole list, not just the newest entry, so entries seeded in memory are stored along
// with the first text the user confirms. Without a registry the history lasts only as long as the
// program.
void saveHistory(StringArrayStoreW& list, const char16_t* key, int flags) {
    if (KXRegistryExW* store = registry())
        list.saveToRegistry(store, RegistryRoot::CurrentUser, key, kAllEntries, flags);
}

void loadCredentialHistories() {
    OpenFromWebHistories& histories = openFromWebHistories();
    loadHistory(histories.usernames, kOpenFromWebUsernamesKey, kScrambled);
    loadHistory(histories.passwords, kOpenFromWebPasswordsKey, kScrambled);
}

/// Puts text in front of a history and saves it; a refused entry is reported, and the list saved all the same.
void rememberText(QWidget* owner, StringArrayStoreW& list, const std::u16string& text, const char16_t* key,
                  int flags) {
    if (!list.addStringEx2(text.c_str(), nullptr, kFront))
        showTaskDialog(owner, u"addString() Error", u"Zolvane: Error", kMbIconError, u"Error!", nullptr);
    saveHistory(list, key, flags);
}

// The edit text is set explicitly to the first entry, the most recent one, and to an empty string
// for an empty list, so no text from before the refill remains. Passwords don't go through here,
// since this would list them in plain text.
void fillCombo(QComboBox* box, const StringArrayStoreW& list) {
    box->clear();
    for (std::uint32_t i = 0; i < list.count(); ++i)
        if (const StrStoreW* entry = list.getString(i)) box->addItem(toQString(*entry));
    box->setEditText(box->count() > 0 ? box->itemText(0) : QString());
}

QComboBox* makeCombo(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // The histories are kept by the window itself; Return must not add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(kDropDownLines);
    // Sizes the box by the 30 characters set below instead of by its longest entry; the agent
    // strings are long enough to stretch the window otherwise.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(30);
    return box;
}

QToolButton* makeToolButton(QWidget* parent, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    return button;
}

// Ignores case, so a user who types "(Not Specified)" by hand gets the same result as one who
// picks the list entry. An empty text doesn't match, but CreateRequest ends up with an empty agent
// or language for it too.
bool isNotSpecified(const QString& text) {
    return text.compare(QStringLiteral("(not specified)"), Qt::CaseInsensitive) == 0;
}

constexpr const char16_t* kAgentHelp =
    u"The 'Agent' sets the 'User-Agent' header that is used to tell the web server what user agent or web browser "
    u"(and possibly other information like operating system) is requesting the document. Some servers send "
    u"different documents to different browsers.\n\nExamples:\n"
    u"Internet Explorer 8: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)\n"
    u"Internet Explorer 7: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)\n"
    u"Firefox 1.5: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 Firefox/1.5.0.4\n"
    u"Opera 9.62: Opera/9.62 (Windows NT 5.1; U; en) Presto/2.1.1";
constexpr const char16_t* kAgentHelpFooter =
    u"If the web server doesn't care which agent is used (this is common), then the 'Agent' value should not "
    u"matter. Use \"(not specified)\" to NOT set an agent.";
constexpr const char16_t* kLanguageHelp =
    u"The 'Accept-Language' header is used to tell the web server what language the client prefers/accepts. A "
    u"server that offers a document in several languages may choose one by it.\n\nExamples:\n"
    u"de: German\nen: English\nen-gb: English (United Kingdom)\nen-us: English (United States)\n"
    u"en-us, en: English (United States) first, then any English\nes: Spanish";
constexpr const char16_t* kLanguageHelpFooter =
    u"If the web server doesn't care which language is accepted/requested (this is common), then the "
    u"'Accept-Language' value should not matter. Use \"(not specified)\" to NOT set a language.";

void showHelpDialog(QWidget* owner, const char16_t* text, const char16_t* caption, const char16_t* instruction,
                    const char16_t* footer) {
    KXTDInfo info;
    info.setFooterInformation(footer, 0);
    showTaskDialog(owner, text, caption, kMbIconInformation, instruction, &info);
}

}  // namespace

// The lists are created on first use and shared by all callers, so a reference stays valid after
// the window closes. Each new window reloads them from the registry, which discards changes that
// were not saved.
OpenFromWebHistories& openFromWebHistories() {
    static OpenFromWebHistories histories;
    return histories;
}

// Empties only the lists in memory; the registry keeps its copy. A history added to
// OpenFromWebHistories has to be named in this loop as well, or its entries stay in memory.
void clearOpenFromWebHistories() noexcept {
    OpenFromWebHistories& histories = openFromWebHistories();
    for (StringArrayStoreW* list : {&histories.urls, &histories.agents, &histories.postData, &histories.languages,
                                    &histories.usernames, &histories.passwords}) {
        list->clear();
        list->shrinkArrayLength();
    }
}

// Each text goes in front of the last, so the built-in agents end up in reverse order, and the
// program's own default agent, added after them, becomes the one offered. The stamp isn't touched
// here: a list loaded as empty still has its old stamp, so the constructor's call of
// upgradeAgentHistory adds the newer groups and then has the list saved.
void seedAgentHistory(StringArrayStoreW& agents) {
    for (const char16_t* text : kBuiltInAgents) agents.addStringEx2(text, nullptr, kFront);
    StrStoreW second;
    getDefaultAgent(second, kDefaultAgent | kDefaultAgentWithoutVersion);
    agents.addStringEx2(second, nullptr, kFront);
}

// Sets the stamp itself, as languages have no upgrade step. The seeded list is not saved here; if
// the user cancels, the next window finds nothing stored and seeds it again.
void seedLanguageHistory(StringArrayStoreW& languages) {
    for (const char16_t* text : kBuiltInLanguages) languages.addStringEx2(text, nullptr, kFront);
    languages.Version = kLanguagesVersion;
}

// Brings a stored history up to kAgentsVersion and returns true when the caller has to save it.
// New agents go to the end, so the agent the user used last stays in front and remains the one
// offered. Entries cut to make room come from the end too, where the least recently used ones are.
bool upgradeAgentHistory(StringArrayStoreW& agents) {
    // Kept as a copy because each group is compared with the stamp the history had on entry, not
    // with the new one set at the end.
    const std::int32_t stamp = agents.Version;
    if (stamp >= kAgentsVersion) return false;
    // A maximum of zero or less skips the trimming, so nothing is removed before the new agents
    // are appended.
    if (agents.maxCount > 0) {
        // Starts at 1 for the newest group, which any history reaching this point receives.
        // Example: with stamp 140000 and a maximum of 20, room becomes 1 + 3 = 4 and keep 16; the
        // last two groups then append 3 + 1 agents and the list holds 20 at most.
        std::int32_t room = 1;
        // The same test as being below 150209, the threshold of the group whose three agents are
        // counted here.
        if (stamp <= 150208) room += 3;
        if (stamp < 131029) room += 6;
        if (stamp < 90230) room += 2;
        // The lower bound of 0 matters for a small maximum: with a maximum of 3 and a room of 12
        // the difference is -9, and the loop below then simply empties the list.
        const std::int32_t keep = std::max(0, agents.maxCount - room);
        while (static_cast<std::int32_t>(agents.count()) > keep) agents.removeAt(agents.count() - 1);
    }
    for (const AgentUpgrade& group : agentUpgrades()) {
        if (stamp >= group.threshold) continue;
        // Appending under the maximum would cut the new entry again; the room was made above.
        for (const char16_t* text : group.texts) agents.addStringEx2(text, nullptr, kEnd | StringArrayStoreW::kNoCut);
    }
    agents.Version = kAgentsVersion;
    return true;
}

std::u16string normalizeWebAddress(std::u16string_view text) {
    const QString trimmed = toQString(text).trimmed();
    // Only a real http or https scheme counts: a host such as "httpbin.org" still needs one.
    if (trimmed.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return fromQString(trimmed);
    return u"http://" + fromQString(trimmed);
}

std::u16string addressToRemember(std::u16string_view address) {
    const std::size_t scheme = address.find(u"://");
    if (scheme == std::u16string_view::npos) return std::u16string(address);
    const std::size_t start = scheme + 3;
    // The authority ends at the first slash, question mark or hash after the scheme. If there is
    // none, find_first_of returns npos, the largest value, and min turns that into the length of
    // the address.
    const std::size_t end = std::min(address.find_first_of(u"/?#", start), address.size());
    // The last "@" of the authority ends the user info; one in the path or the query is no part of it.
    const std::size_t at = address.substr(0, end).rfind(u'@');
    if (at == std::u16string_view::npos || at < start) return std::u16string(address);
    const std::size_t colon = address.substr(0, at).find(u':', start);
    if (colon == std::u16string_view::npos) return std::u16string(address);
    std::u16string kept(address.substr(0, start));
    if (colon > start) kept.append(address.substr(start, colon - start)) += u'@';  // without a user name, no user info
    kept += address.substr(at + 1);
    return kept;
}

namespace {

/// The window's owner: the one given, else the run-time state's owner of the dialog made next.
QWidget* ownerOrStateOwner(QWidget* owner) {
    if (owner) return owner;
    return prg && prg->runtimeState ? prg->runtimeState->dialogOwner : nullptr;
}

}  // namespace

// Builds the controls first, then loads the histories, seeds empty ones, upgrades the agents and
// only then fills the boxes, since fillBoxes copies whatever the lists hold at that moment. The
// child widgets belong to their Qt parents and are deleted with the window.
TOpenFromWebForm::TOpenFromWebForm(QWidget* owner) : QDialog(ownerOrStateOwner(owner)) {
    OpenFromWebForm = this;
    setMinimumWidth(599);

    auto* group = new QGroupBox(QStringLiteral("Enter HTTP request information"), this);
    auto* grid = new QGridLayout(group);
    URLCombo = makeCombo(group);
    AgentCombo = makeCombo(group);
    PostDataCombo = makeCombo(group);
    LangCombo = makeCombo(group);
    UsernameCombo = makeCombo(group);
    PasswordCombo = makeCombo(group);
    // A password is never shown, neither as typed nor in the list, and the box offers no completion from it.
    PasswordCombo->lineEdit()->setEchoMode(QLineEdit::Password);
    PasswordCombo->setCompleter(nullptr);
    PasswordEdit = new QLineEdit(group);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    NewAgentHelpButton = makeToolButton(group, QStringLiteral("?"));
    LangHelpButton = makeToolButton(group, QStringLiteral("?"));
    PostDataEditButton = makeToolButton(group, QStringLiteral("Edit"));
    UseUPCheckBox = new QCheckBox(QStringLiteral("U&se username and password (required for some requests)"), group);
    HTTP11CheckBox = new QCheckBox(QStringLiteral("HTTP/1.1 request (otherwise HTTP/1.0)"), group);

    // The buddy makes the caption's underlined letter move the focus to the field. The label is
    // returned because some rows need it later, for a tool tip, for enabling or for another buddy.
    const auto addRow = [&](int row, const QString& caption, QWidget* field, QWidget* button) {
        auto* label = new QLabel(caption, group);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (button) grid->addWidget(button, row, 2);
        return label;
    };
    addRow(0, QStringLiteral("U&RL:"), URLCombo, nullptr);
    addRow(1, QStringLiteral("&Agent:"), AgentCombo, NewAgentHelpButton);
    addRow(2, QStringLiteral("P&OST Data:"), PostDataCombo, PostDataEditButton);
    QLabel* langLabel = addRow(3, QStringLiteral("&Lang:"), LangCombo, LangHelpButton);
    langLabel->setToolTip(QStringLiteral("If specified, sets the 'Accept-Language' header"));
    LangCombo->setToolTip(langLabel->toolTip());
    UsernameLabel = addRow(4, QStringLiteral("&Username:"), UsernameCombo, nullptr);
    // The list and the plain edit share one cell, and the constructor's end shows just one of
    // them, depending on whether passwords are remembered.
    auto* passwords = new QWidget(group);
    auto* passwordRow = new QHBoxLayout(passwords);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->addWidget(PasswordCombo);
    passwordRow->addWidget(PasswordEdit);
    PasswordEdit->hide();
    PasswordLabel = addRow(5, QStringLiteral("&Password:"), passwords, nullptr);
    // addRow made the plain container the buddy, which takes no focus itself, so the label is
    // pointed at the real input. The same is done again once it is known which of the two inputs
    // is shown.
    PasswordLabel->setBuddy(PasswordCombo);
    grid->addWidget(UseUPCheckBox, 6, 1);
    grid->addWidget(HTTP11CheckBox, 7, 1);

    OptionsButton = new QToolButton(this);
    OptionsButton->setText(QStringLiteral("Optio&ns"));
    OptionsButton->setPopupMode(QToolButton::InstantPopup);
    OpenFromWebOptionsSubmenu = new QMenu(OptionsButton);
    OptionsButton->setMenu(OpenFromWebOptionsSubmenu);
    // The toggled handler changes the setting at once, so closing the window with Cancel doesn't
    // undo a choice made in this menu. The word and bit are captured by value because the handler
    // outlives this call.
    const auto checkItem = [&](const QString& text, std::uint32_t interfaceclass::*word, std::uint32_t bit) {
        QAction* item = OpenFromWebOptionsSubmenu->addAction(text);
        item->setCheckable(true);
        connect(item, &QAction::toggled, this, [word, bit](bool on) { setFlag(word, bit, on); });
        return item;
    };
    CloseWhenDoneItem = checkItem(QStringLiteral("Close Progress Dialog When Done"), &interfaceclass::Flags4,
                                  interfaceclass::kFlags4CloseWhenDone);
    DefaultHttp11Item = checkItem(QStringLiteral("Default to HTTP/1.1"), &interfaceclass::Flags4,
                                  interfaceclass::kFlags4DefaultHttp11);
    EnableCookiesItem =
        checkItem(QStringLiteral("Enable Cookies"), &interfaceclass::Flags5, interfaceclass::kFlags5Cookies);
    KeepOnTopItem = checkItem(QStringLiteral("Keep Progress Dialog on Top"), &interfaceclass::Flags4,
                              interfaceclass::kFlags4KeepOnTop);
    ProgressSeparator = OpenFromWebOptionsSubmenu->addSeparator();
    DeletePasswordsItem = OpenFromWebOptionsSubmenu->addAction(QStringLiteral("&Delete Passwords From Registry"));
    OpenFromWebOptionsSubmenu->addSeparator();
    ProxyOptionsItem = OpenFromWebOptionsSubmenu->addAction(QStringLiteral("Edit/View &Proxy Options"));
    OpenFromWebOptionsSubmenu->addSeparator();
    HelpItem = OpenFromWebOptionsSubmenu->addAction(QStringLiteral("&Help"));
    connect(OpenFromWebOptionsSubmenu, &QMenu::aboutToShow, this, &TOpenFromWebForm::optionsAboutToShow);
    connect(DeletePasswordsItem, &QAction::triggered, this, &TOpenFromWebForm::deletePasswordsClick);
    connect(ProxyOptionsItem, &QAction::triggered, this, [this] { openValidatorOptions(this, 2); });
    // The engine's entry point is fetched at each click and tested first, so the item does nothing
    // while the function is unavailable.
    connect(HelpItem, &QAction::triggered, this, [this] {
        if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
            help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, u"validate_a_url.htm", 0);
    });

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    // Return presses this button, which is why the combo boxes must not use that key to insert
    // their text.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(OKBtn, &QPushButton::clicked, this, &TOpenFromWebForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TOpenFromWebForm::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OptionsButton);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(UseUPCheckBox, &QCheckBox::clicked, this, &TOpenFromWebForm::updateCredentialControls);
    connect(HTTP11CheckBox, &QCheckBox::clicked, this, &TOpenFromWebForm::updateCredentialControls);
    // A remembered password is listed as a placeholder; choosing it puts the password itself into the masked text.
    connect(PasswordCombo, &QComboBox::activated, this, [this](int index) {
        PasswordCombo->setEditText(PasswordCombo->itemData(index).toString());
    });
    connect(NewAgentHelpButton, &QToolButton::clicked, this, [this] {
        showHelpDialog(this, kAgentHelp, u"Zolvane: Agent Quick Help", u"About the 'Agent' header...",
                       kAgentHelpFooter);
    });
    connect(LangHelpButton, &QToolButton::clicked, this, [this] {
        showHelpDialog(this, kLanguageHelp, u"Zolvane: Accept-Language Quick Help",
                       u"About the 'Accept-Language' header...", kLanguageHelpFooter);
    });
    connect(PostDataEditButton, &QToolButton::clicked, this, &TOpenFromWebForm::editPostDataClick);

    OpenFromWebHistories& histories = openFromWebHistories();
    loadHistory(histories.urls, kOpenFromWebUrlsKey, 0);
    loadHistory(histories.agents, kOpenFromWebAgentsKey, 0);
    loadHistory(histories.postData, kOpenFromWebPostDataKey, 0);
    loadHistory(histories.languages, kOpenFromWebLanguagesKey, 0);
    loadCredentialHistories();
    // setChecked doesn't emit clicked, so updateCredentialControls isn't triggered here; the call
    // of fillBoxes further down reaches it and enables or disables the credential fields to match.
    UseUPCheckBox->setChecked(flagSet(&interfaceclass::Flags40, interfaceclass::kFlags40SendCredentials));
    HTTP11CheckBox->setChecked(flagSet(&interfaceclass::Flags4, interfaceclass::kFlags4DefaultHttp11));
    if (histories.languages.count() == 0) seedLanguageHistory(histories.languages);
    if (histories.agents.count() == 0) seedAgentHistory(histories.agents);
    if (histories.postData.count() == 0) {
        histories.postData.addStringEx2(kNoPostData, nullptr, kFront);
        histories.postData.Version = kPostDataVersion;
    }
    // Saved at once rather than on OK, so the upgrade isn't repeated for the next window when the
    // user cancels this one.
    if (upgradeAgentHistory(histories.agents)) saveHistory(histories.agents, kOpenFromWebAgentsKey, 0);
    // The boxes are filled here rather than when shown, so the window is complete before the caller's exec.
    const bool forget = forgetPasswords();
    PasswordEdit->setVisible(forget);
    PasswordCombo->setVisible(!forget);
    PasswordLabel->setBuddy(forget ? static_cast<QWidget*>(PasswordEdit) : PasswordCombo);
    fillBoxes();
    if (interfaceclass* options = settings()) restoreFormPlacement(options->OpenFromWebFormPosition, this);
}

// The placement is stored however the window was closed, by OK or by Cancel. The global pointer is
// cleared only while it still names this window, since a window created later has put its own
// address there.
TOpenFromWebForm::~TOpenFromWebForm() {
    if (interfaceclass* options = settings()) saveFormPlacement(options->OpenFromWebFormPosition, this, 0);
    if (OpenFromWebForm == this) OpenFromWebForm = nullptr;
}

// Applies what depends on dialogMode, which the caller can set only after construction. The
// forget-passwords bit is refreshed from the settings at each show, overriding whatever the caller
// passed, while the mode bits for target and open document are only read.
void TOpenFromWebForm::showEvent(QShowEvent* event) {
    const bool target = (dialogMode & kModeTarget) != 0;
    EnableCookiesItem->setVisible(!target);
    setWindowTitle(target ? QStringLiteral("Enter URL Target to Add") : QStringLiteral("Open From the Web"));
    OKBtn->setText(target ? QStringLiteral("Continue") : QStringLiteral("OK"));
    const bool open = (dialogMode & kModeOpenDocument) != 0;
    for (QAction* item : {CloseWhenDoneItem, KeepOnTopItem, ProgressSeparator}) {
        item->setVisible(open);
        item->setEnabled(open);
    }
    if (forgetPasswords())
        dialogMode |= kModeForgetPasswords;
    else
        dialogMode &= ~kModeForgetPasswords;
    QDialog::showEvent(event);
    // The address offered (the last one used) starts selected in the focused field, so a typed address replaces
    // it instead of being appended to it.
    URLCombo->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* address = URLCombo->lineEdit()) address->selectAll();
}

// With no remembered address, the maker's home page is offered instead, if there is one. It is
// added to the list in memory only and reaches the registry when accept saves the URL history.
void TOpenFromWebForm::fillBoxes() {
    OpenFromWebHistories& histories = openFromWebHistories();
    if (histories.urls.count() == 0) {
        const std::u16string home = makerAddress(MakerPage::Home);
        if (!home.empty()) histories.urls.addStringEx2(home.c_str(), nullptr, kFront);
    }
    fillCombo(URLCombo, histories.urls);
    fillCombo(AgentCombo, histories.agents);
    fillCombo(PostDataCombo, histories.postData);
    fillCombo(LangCombo, histories.languages);
    fillCredentialBoxes();
}

// Also called after the stored credentials were deleted, so it clears both password inputs before
// filling anything. When passwords are not remembered the list stays empty, even if the registry
// still holds some.
void TOpenFromWebForm::fillCredentialBoxes() {
    const OpenFromWebHistories& histories = openFromWebHistories();
    fillCombo(UsernameCombo, histories.usernames);
    PasswordEdit->clear();
    PasswordCombo->clear();
    if (!forgetPasswords()) {
        // The list shows a placeholder per remembered password; the password itself travels as the item's data.
        for (std::uint32_t i = 0; i < histories.passwords.count(); ++i) {
            if (const StrStoreW* entry = histories.passwords.getString(i))
                PasswordCombo->addItem(QStringLiteral("Remembered password %1").arg(i + 1), toQString(*entry));
        }
        // Adding the first item to an empty editable box also puts its placeholder in the text, so
        // the text is set to that item's password here; the masked echo hides it.
        PasswordCombo->setEditText(PasswordCombo->count() > 0 ? PasswordCombo->itemData(0).toString() : QString());
    }
    updateCredentialControls();
}

// Only enables or disables the fields. Their text stays, and CreateRequest still copies it into
// the request's credentials; whether they are to be sent is decided by kSendCredentials alone.
void TOpenFromWebForm::updateCredentialControls() {
    const bool on = UseUPCheckBox->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{UsernameCombo, PasswordCombo, PasswordEdit,
                                                            UsernameLabel, PasswordLabel})
        control->setEnabled(on);
}

// Reads the flags again each time the menu opens, as they are program-wide settings that can
// change outside this menu.
void TOpenFromWebForm::optionsAboutToShow() {
    const QSignalBlocker block(OpenFromWebOptionsSubmenu);
    const std::pair<QAction*, bool> states[] = {
        {CloseWhenDoneItem, flagSet(&interfaceclass::Flags4, interfaceclass::kFlags4CloseWhenDone)},
        {DefaultHttp11Item, flagSet(&interfaceclass::Flags4, interfaceclass::kFlags4DefaultHttp11)},
        {EnableCookiesItem, flagSet(&interfaceclass::Flags5, interfaceclass::kFlags5Cookies)},
        {KeepOnTopItem, flagSet(&interfaceclass::Flags4, interfaceclass::kFlags4KeepOnTop)},
    };
    for (const auto& [item, on] : states) {
        // Without the blocker, setChecked would emit toggled and its handler would write the flag
        // back to the settings during what is meant to be a mere refresh.
        const QSignalBlocker quiet(item);
        item->setChecked(on);
    }
}

void TOpenFromWebForm::deletePasswordsClick() {
    const int answer = showTaskDialog(
        this,
        u"Do you want to delete the username and password entries from the registry? If deleted, then the usernames "
        u"and passwords will no longer appear as selections in the dialog box and security will be increased.",
        u"Zolvane: Delete Registry Entries?", kMbButtonsYesNo, u"Delete usernames and passwords from registry?",
        nullptr);
    if (answer != kIdYes) return;
    deleteOpenFromWebCredentials(this, kCredentialsAll, kCredentialsReport);
    // Reloads whether or not the deletion succeeded, so the boxes show what the registry still
    // holds rather than what was asked for.
    loadCredentialHistories();
    fillCredentialBoxes();
}

// The editor works on a copy of the text, and the box changes only when editPostData returns true.
// The post-data history is not touched until accept.
void TOpenFromWebForm::editPostDataClick() {
    StrStoreW text(fromQString(PostDataCombo->currentText()).c_str());
    if (editPostData(this, postDataEditorState, text)) PostDataCombo->setEditText(toQString(text));
}

// Returns the password itself in both cases: the list's placeholders are replaced in its text by
// fillCredentialBoxes and by the handler for a chosen item.
QString TOpenFromWebForm::passwordText() const {
    return forgetPasswords() ? PasswordEdit->text() : PasswordCombo->currentText();
}

// A blank address keeps the window open, with the focus back in the field; otherwise the histories
// are updated and the dialog closes. This is the only place where typed entries are stored, so
// Cancel leaves no trace of them in the histories.
void TOpenFromWebForm::accept() {
    const QString typed = URLCombo->currentText();
    if (typed.trimmed().isEmpty()) {
        showTaskDialog(this, u"Please enter a URL.", u"Zolvane: Enter URL", kMbIconError, u"URL needed.", nullptr);
        URLCombo->setFocus();
        return;
    }
    const std::u16string url = normalizeWebAddress(fromQString(typed));
    // CreateRequest reads the address from the box, so the completed form has to be written back.
    // The box keeps a password contained in the address, which the request needs, while the
    // history gets the address without it.
    if (toQString(url) != typed) URLCombo->setEditText(toQString(url));
    OpenFromWebHistories& histories = openFromWebHistories();
    // An empty box is remembered as its explicit "nothing" entry, so the histories hold a text the
    // user can recognise and pick again instead of a blank line.
    const auto orDefault = [](const QString& text, const char16_t* fallback) {
        return text.isEmpty() ? std::u16string(fallback) : fromQString(text);
    };
    rememberText(this, histories.urls, addressToRemember(url), kOpenFromWebUrlsKey, 0);
    rememberText(this, histories.agents, orDefault(AgentCombo->currentText(), kNotSpecified), kOpenFromWebAgentsKey,
                 0);
    rememberText(this, histories.postData, orDefault(PostDataCombo->currentText(), kNoPostData),
                 kOpenFromWebPostDataKey, 0);
    rememberText(this, histories.languages, orDefault(LangCombo->currentText(), kNotSpecified),
                 kOpenFromWebLanguagesKey, 0);
    // User name and password are remembered only when they are to be used, and the password only
    // if the settings allow it.
    if (UseUPCheckBox->isChecked()) {
        rememberText(this, histories.usernames, fromQString(UsernameCombo->currentText()), kOpenFromWebUsernamesKey,
                     kScrambled);
        if (!forgetPasswords())
            rememberText(this, histories.passwords, fromQString(PasswordCombo->currentText()),
                         kOpenFromWebPasswordsKey, kScrambled);
        // Only for targets, whose credentials may end up in a saved list. The test of settings()
        // guards the use of TipFlags just below, which needs the object to exist.
        if ((dialogMode & kModeTarget) && settings()) {
            showTip(this,
                    u"SECURITY NOTICE: A password has been used.\n\nNote that usernames and passwords are stored in "
                    u"Ruzoz Adurod target list files (although not in plain text) when Ruzoz Adurod target lists "
                    u"are saved.",
                    &settings()->TipFlags, interfaceclass::kTipStoredPasswords, 0);
        }
    }
    QDialog::accept();
}

// Builds a new request from the boxes, owned by the caller; the window keeps no reference to it.
// It checks nothing itself and takes the address as it stands, relying on accept to have completed
// it.
std::unique_ptr<fileinfoextraclass> TOpenFromWebForm::CreateRequest() {
    auto request = std::make_unique<fileinfoextraclass>();
    request->url.setString(fromQString(URLCombo->currentText()).c_str());
    const QString agent = AgentCombo->currentText();
    request->agent = agentStrings().find(isNotSpecified(agent) ? std::u16string() : fromQString(agent));
    const QString postData = PostDataCombo->currentText();
    if (postData == QStringLiteral("(none)"))
        request->postData.reset();
    else
        request->postData = std::make_unique<StrStoreW>(fromQString(postData).c_str());
    const QString language = LangCombo->currentText();
    // The temporary string lives until the end of the whole statement, so its pointer is valid
    // during setString. Keeping the pointer in a variable for later use would leave it dangling.
    request->acceptLanguage.setString(isNotSpecified(language) ? u"" : fromQString(language).c_str());
    const std::u16string username = fromQString(UsernameCombo->currentText());
    const std::u16string password = fromQString(passwordText());
    // Credentials are created when either field has text, so a password without a user name is
    // passed on as well. With both empty the request gets no credentials object, even if
    // kSendCredentials is set below.
    if (!username.empty() || !password.empty()) {
        request->credentials = std::make_unique<KXAuthStore>();
        request->credentials->username.setString(username.c_str());
        request->credentials->password.setString(password.c_str());
    }
    // Cookies are a choice of open mode only; a target keeps what its list says.
    if (!(dialogMode & kModeTarget)) {
        if (flagSet(&interfaceclass::Flags5, interfaceclass::kFlags5Cookies))
            request->flags &= ~fileinfoextraclass::kNoCookies;
        else
            request->flags |= fileinfoextraclass::kNoCookies;
    }
    if (HTTP11CheckBox->isChecked())
        request->flags &= ~fileinfoextraclass::kHttp10;
    else
        request->flags |= fileinfoextraclass::kHttp10;
    if (UseUPCheckBox->isChecked())
        request->flags |= fileinfoextraclass::kSendCredentials;
    else
        request->flags &= ~fileinfoextraclass::kSendCredentials;
    return request;
}

// Deletes the stored passwords and, with kCredentialsAll, the user names too. Any other value of
// which returns false before the registry is touched. The lists in memory and the boxes are not
// changed, so a caller with an open window has to reload them, as deletePasswordsClick does.
bool deleteOpenFromWebCredentials(QWidget* owner, int which, std::uint32_t flags) {
    if (which != kCredentialsAll && which != kCredentialsPasswords) return false;
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    // A missing registry counts as a failure, which is then returned and, if asked for, reported
    // like a failed deletion.
    bool ok = registry != nullptr;
    if (registry) {
        registry->closeAndUseFallback(false);
        registry->setRootKey(RegistryRoot::CurrentUser);
        if (which == kCredentialsAll)
            ok = registry->deleteKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebUsernames") && ok;
        // The call stands before "&& ok" on purpose: the other way round, a failure with the user
        // names would skip deleting the passwords, and a failed deletion would skip the close
        // below. One failure still makes the whole result false.
        ok = registry->deleteKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\OpenFromWebPasswords") && ok;
        ok = registry->close() && ok;
    }
    // A request to delete only the passwords stays silent even with kCredentialsReport, since both
    // messages speak of user names and passwords; its caller learns the outcome from the return
    // value.
    if (which == kCredentialsAll && (flags & kCredentialsReport)) {
        if (ok) {
            showTaskDialog(owner, u"The username and password registry keys have been deleted successfully.",
                           u"Zolvane: Success", kMbIconInformation, u"Success!", nullptr);
        } else {
            showTaskDialog(owner, u"An error occurred deleting the username and password registry keys.",
                           u"Zolvane: Error Occurred", kMbIconError, u"Delete failed.", nullptr);
        }
    }
    return ok;
}
