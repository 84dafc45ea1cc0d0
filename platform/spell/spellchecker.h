// spellchecker.h - SpellChecker, the editor's spell checker: main dictionaries, word tests, ignore tests, the
// user's word file and the set-up dialog.
//
// Main dictionaries are named by the base name of a Hunspell ".aff"/".dic" pair in the dictionary folders
// ("en_US" for /usr/share/hunspell/en_US.aff and .dic). A word is acceptable when one of the loaded main
// dictionaries or the user's word list holds it. The user's word list is a plain UTF-8 file, one word a line.
//
// Threads: the main thread and batch threads use one checker at once. Every member takes one mutex, so the
// configuration and the Hunspell objects (which are not thread-safe) are only ever touched under it, and so are
// the character converters a dictionary that is not in UTF-8 keeps open; the set-up dialog runs on the main
// thread without holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

class SpellChecker {
public:
    // Bits of Configuration::ignoreOptions: what the ignore tests pass over.
    static constexpr std::uint32_t kIgnoreWordsWithDigits = 0x1;    ///< "mp3", "html5"
    static constexpr std::uint32_t kIgnoreAllCaps = 0x2;            ///< "HTML": letters, none of them lower case
    static constexpr std::uint32_t kIgnoreInternetAddresses = 0x4;  ///< "http://...", "www....", "a@b.c"
    static constexpr std::uint32_t kDefaultIgnoreOptions =
        kIgnoreWordsWithDigits | kIgnoreAllCaps | kIgnoreInternetAddresses;

    // Bits of Configuration::spellOptions: how the editor's checks and live spelling behave.
    static constexpr std::uint32_t kSpellLiveSpelling = 0x1;          ///< misspellings underlined while typing
    static constexpr std::uint32_t kSpellTwoCapitalsAreErrors = 0x400; ///< "HEllo" is an error, not "Hello"
    static constexpr std::uint32_t kSpellSkipMarkup = 0x800;          ///< tags and entities are not checked
    static constexpr std::uint32_t kDefaultSpellOptions = kSpellSkipMarkup;

    /// Where the configuration is kept: below the program's settings key in the user's registry.
    static constexpr const char16_t* kRegistrySubkey = u"Spelling";

    struct Configuration {
        std::vector<std::u16string> mainDictionaries;  ///< in order, without repeats
        std::uint32_t ignoreOptions = kDefaultIgnoreOptions;
        std::u16string userWordFile;  ///< the user's word file; empty: no user words
        std::uint32_t spellOptions = kDefaultSpellOptions;
        bool operator==(const Configuration&) const = default;
    };

    /// A checker that looks for dictionaries in folders (defaultDictionaryFolders() in the program), with the
    /// default configuration. Nothing is loaded yet.
    explicit SpellChecker(std::vector<std::u16string> folders = defaultDictionaryFolders());
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    /// The folders Debian installs Hunspell dictionaries to.
    static std::vector<std::u16string> defaultDictionaryFolders();
    /// Main dictionary "en_US", the default ignore options and "userwords.txt" in the user's data folder.
    static Configuration defaultConfiguration();
    /// The spelling library's version ("1.7.2"), as the build found it.
    static std::u16string libraryVersion();

    // Configuration.
    Configuration configuration() const;
    /// Takes a new configuration (repeated dictionary names are dropped): the main dictionaries load again on
    /// the next word test and the user's word file is read again now (a missing file means no words).
    void setConfiguration(Configuration configuration);
    /// Reads the configuration from the registry; values that are not there keep their defaults. False when
    /// the registry cannot be read (the configuration is then the default one).
    bool loadConfiguration();
    /// Writes the configuration to the registry; false when it cannot be written.
    bool saveConfiguration() const;
    /// The handler told by announceConfigurationChanged (an empty function removes it). It runs on the
    /// announcing thread without the checker's lock, so it may call the checker.
    void setConfigurationChangedHandler(std::function<void()> handler);
    /// Tells the handler that the configuration changed.
    void announceConfigurationChanged();

    // The list of main dictionaries. Names compare case-sensitively, as file names do here.
    void clearMainDictionaries();
    int mainDictionaryCount() const;
    /// Appends name and returns its index; a name already listed keeps its place and gives that index. An
    /// empty name, or one holding "/", names no dictionary file and gives -1.
    int addMainDictionary(std::u16string_view name);
    /// Removes name; its former index, or -1 when it was not listed.
    int removeMainDictionary(std::u16string_view name);
    bool hasMainDictionary(std::u16string_view name) const;
    /// The name at index (from 0); nothing outside the list.
    std::optional<std::u16string> mainDictionary(int index) const;
    /// The names of the dictionaries installed in the folders (both files present), sorted, without repeats.
    std::vector<std::u16string> availableDictionaries() const;

    // Word tests.
    /// Whether a main dictionary or the user's word list holds word. Loads the main dictionaries first when
    /// the list changed; a listed dictionary that is not installed is left out. An empty word is not
    /// acceptable.
    bool isWordAcceptable(std::u16string_view word);
    /// The post-check ignore test: whether word, found wanting, is to be passed over all the same, by the
    /// ignore options (digits, all capitals, internet address).
    bool isIgnoredAfterCheck(std::u16string_view word) const;
    /// The pre-check ignore test of the word parser: with kIgnoreInternetAddresses, the length of the internet
    /// address that starts at position of text (up to the next white space), else 0.
    std::size_t preCheckIgnoreLength(std::u16string_view text, std::size_t position) const;

    /// The editor's word test: false when word is misspelled. A word acceptable to a dictionary, or passed over
    /// by the ignore options, is correct. With kSpellTwoCapitalsAreErrors a word that starts with two capitals
    /// and goes on in lower case ("HEllo") is an error; without it, it is tested as "Hello".
    bool isWordCorrect(std::u16string_view word);
    /// Up to limit corrections for word from the first dictionary that has any (none without dictionaries).
    std::vector<std::u16string> suggestions(std::u16string_view word, std::size_t limit = 12);
    /// Whether at least one main dictionary could be loaded (the check needs one).
    bool hasLoadedDictionary();
    /// The characters that stay inside a word between two letters: the apostrophes, and the hyphen or other
    /// word characters a loaded dictionary declares (its WORDCHARS) that are not letters or digits.
    std::u16string inWordCharacters();
    /// The spell options alone.
    std::uint32_t spellOptions() const;
    void setSpellOptions(std::uint32_t options);

    // The user's words.
    bool isUserWord(std::u16string_view word) const;
    /// Adds word to the user's list and rewrites the user's word file (its folder made when missing). True
    /// when the word is in the file afterwards; false for an empty word or one holding a line break, without a
    /// word file, or when the file cannot be written (the list then stays as it was).
    bool addUserWord(std::u16string_view word);

    /// Shows the set-up dialog (dictionaries and ignore options) through the modal-reply layer and takes the
    /// chosen configuration when the user accepts. Main thread only: on another thread, or without an
    /// application object, nothing is shown. True when accepted.
    bool showSetupDialog(QWidget* owner);

private:
    class LoadedDictionary;

    void loadDictionariesLocked();
    void readUserWordsLocked();

    mutable std::mutex mutex_;
    std::vector<std::u16string> folders_;
    Configuration configuration_;
    std::vector<std::unique_ptr<LoadedDictionary>> dictionaries_;
    bool dictionariesCurrent_ = false;
    std::set<std::u16string, std::less<>> userWords_;
    std::function<void()> changedHandler_;
};
