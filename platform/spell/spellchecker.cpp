// spellchecker.cpp - SpellChecker, the editor's spell checker: main dictionaries, word tests, ignore tests, the
// user's word file and the set-up dialog.
#include "platform/spell/spellchecker.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "platform/base/charclass.h"
#include "platform/base/folders.h"
#include "platform/base/iconvhandle.h"
#include "platform/base/savefile.h"
#include "platform/spell/spellsetupdialog.h"
#include "platform/ui/modalreply.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"

#include <QApplication>
#include <QThread>

#include <hunspell.hxx>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include <iconv.h>

namespace {

// Decides whether words are spelled correctly, using Hunspell dictionaries, a user word list and
// ignore rules, and keeps the configuration behind them. Changing the list of main dictionaries
// only clears dictionariesCurrent_; the next lookup that needs them loads the files. Lookups
// convert each word to the dictionary's own encoding and convert suggestions back. mutex_ guards
// the configuration, the loaded dictionaries and the user words, and methods ending in Locked
// expect the caller to hold it. Settings travel to and from the registry as a separate step from
// changing them in memory.
constexpr std::u16string_view kAffExtension = u".aff";
constexpr std::u16string_view kDicExtension = u".dic";
// Joins dictionary names into the one registry value, which is why a name may not contain it.
constexpr char16_t kDictionarySeparator = u';';

// A name becomes part of a path, folder/name.aff, so a slash or a dot name would lead out of the
// dictionary folder. The separator is refused because the name would come back from the registry
// as two.
bool isValidDictionaryName(std::u16string_view name) {
    return !name.empty() && name.find(u'/') == std::u16string_view::npos &&
           name.find(kDictionarySeparator) == std::u16string_view::npos && name != u"." && name != u"..";
}

bool isRegularFile(const std::u16string& path) {
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::path(utf16ToUtf8(path)), ignored);
}

// The iconv name of a dictionary's SET value; Hunspell's own names for the Windows pages are not iconv's.
std::string iconvEncodingName(const std::string& dictionaryEncoding) {
    constexpr std::string_view kMicrosoftPrefix = "microsoft-";
    // "microsoft-cp1251" becomes "cp1251"; other names pass unchanged.
    if (dictionaryEncoding.starts_with(kMicrosoftPrefix)) return dictionaryEncoding.substr(kMicrosoftPrefix.size());
    return dictionaryEncoding;
}

bool isUtf8Name(const std::string& encoding) { return encoding == "UTF-8" || encoding == "utf-8"; }

// A converter between UTF-16LE and a dictionary's encoding, opened at its first word and kept until the
// dictionary goes: opening one looks up iconv's conversion modules, which costs more than converting a word.
// Its state is reset before each word, so a word that failed part-way leaves nothing behind for the next.
class WordConverter {
public:
    // Stores the names only. The iconv handle is opened by the first convert, so a converter that
    // is never used costs nothing.
    WordConverter(std::string to, std::string from) : to_(std::move(to)), from_(std::move(from)) {}

    // source converted; nothing when iconv cannot, or, with exact, when a character had no place in the target
    // and was approximated.
    std::optional<std::string> convert(std::string_view source, bool exact) {
        // Opened once: a pair iconv does not know is not tried again for every word.
        if (!handle_) handle_.emplace(to_.c_str(), from_.c_str());
        // The invalid handle stays in handle_, which is what keeps the failed opening from being
        // repeated.
        if (!handle_->valid()) return std::nullopt;
        iconv(handle_->get(), nullptr, nullptr, nullptr, nullptr);
        // Room for four output bytes per input byte plus four more: a five-letter word is 10 bytes
        // of UTF-16LE and gets a buffer of 44.
        std::string out(source.size() * 4 + 4, '\0');
        char* in = const_cast<char*>(source.data());  // iconv reads its input only
        std::size_t inLeft = source.size();
        char* outPointer = out.data();
        std::size_t outLeft = out.size();
        const std::size_t result = iconv(handle_->get(), &in, &inLeft, &outPointer, &outLeft);
        // iconv returns -1 on failure, otherwise the number of characters it converted in a way
        // that cannot be reversed. With exact, a count above 0 also fails, so a word is never
        // looked up under an approximated spelling.
        if (result == static_cast<std::size_t>(-1) || (exact && result != 0)) return std::nullopt;
        // outLeft is what iconv did not use, so this cuts the buffer to the bytes written.
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    std::string to_;
    std::string from_;
    std::optional<IconvHandle> handle_;
};

}  // namespace

// A main dictionary with its encoding and, when that is not UTF-8, its two converters. Used under the checker's
// mutex only, so one converter each is enough.
class SpellChecker::LoadedDictionary {
public:
    // The two converters run in opposite directions. They are constructed for a UTF-8 dictionary
    // too, but encode and decode return before using them, so no iconv handle is opened.
    LoadedDictionary(const std::string& aff, const std::string& dic)
        : hunspell(aff.c_str(), dic.c_str()), encoding_(hunspell.get_dict_encoding()), utf8_(isUtf8Name(encoding_)),
          toDictionary_(iconvEncodingName(encoding_), "UTF-16LE"),
          fromDictionary_("UTF-16LE", iconvEncodingName(encoding_)) {}

    // word in the dictionary's encoding; nothing when a character has no place in it (no such word there).
    std::optional<std::string> encode(std::u16string_view word) {
        // UTF-8 has a place for every character, so this path always gives a result.
        if (utf8_) return utf16ToUtf8(word);
        std::string source;
        source.reserve(word.size() * 2);
        for (char16_t c : word) {
            // Low byte first, as UTF-16LE requires whatever the machine's byte order: U+0416 is
            // stored as 16 04.
            source.push_back(static_cast<char>(c & 0xFF));
            source.push_back(static_cast<char>(c >> 8));
        }
        return toDictionary_.convert(source, /*exact=*/true);
    }

    // text from the dictionary's encoding; empty when it cannot be converted.
    std::u16string decode(const std::string& text) {
        // An empty result can also mean a failed conversion; suggestions skips empty texts for
        // that reason.
        if (utf8_) return utf8ToUtf16(text);
        const std::optional<std::string> out = fromDictionary_.convert(text, /*exact=*/false);
        if (!out) return {};
        std::u16string converted;
        converted.reserve(out->size() / 2);
        // Joins two bytes to one unit, low byte first; the bound ignores an odd byte at the end.
        // The casts to unsigned char matter where char is signed: E9 would otherwise extend to a
        // negative number and overwrite the high byte.
        for (std::size_t i = 0; i + 1 < out->size(); i += 2)
            converted.push_back(static_cast<char16_t>(static_cast<unsigned char>((*out)[i]) |
                                                      (static_cast<unsigned char>((*out)[i + 1]) << 8)));
        return converted;
    }

    // Must stay the first member, with encoding_ next: members are initialized in order of
    // declaration, and encoding_ is read from hunspell, then utf8_ and the converters from
    // encoding_.
    Hunspell hunspell;

private:
    std::string encoding_;
    bool utf8_;
    WordConverter toDictionary_;
    WordConverter fromDictionary_;
};

namespace {

// Only text is lowered, so prefix must be given in lower case.
bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (charToLower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// Whether token (no white space in it) is an internet address: "scheme://...", "www...." or "name@host.domain".
bool isInternetAddress(std::u16string_view token) {
    std::size_t scheme = 0;
    while (scheme < token.size() && isCharAlpha(token[scheme])) ++scheme;
    if (scheme > 0 && token.substr(scheme).starts_with(u"://")) return true;
    if (startsWithIgnoringCase(token, u"www.") && token.size() > 4) return true;
    const std::size_t at = token.find(u'@');
    if (at == 0 || at == std::u16string_view::npos) return false;
    const std::size_t dot = token.find(u'.', at + 2);
    return dot != std::u16string_view::npos && dot + 1 < token.size();
}

std::u16string joinNames(const std::vector<std::u16string>& names) {
    std::u16string joined;
    for (const std::u16string& name : names) {
        if (!joined.empty()) joined.push_back(kDictionarySeparator);
        joined += name;
    }
    return joined;
}

// Splits a joined list, dropping invalid names and repeats while keeping the order of first
// appearance: "en_US;;de_DE;en_US" gives en_US, de_DE.
std::vector<std::u16string> splitNames(std::u16string_view joined) {
    std::vector<std::u16string> names;
    while (!joined.empty()) {
        // Without a further separator find returns npos, and min turns that into the end of the
        // text.
        const std::size_t end = std::min(joined.find(kDictionarySeparator), joined.size());
        const std::u16string_view name = joined.substr(0, end);
        if (isValidDictionaryName(name) && std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
        // Removes the separator along with the name, except after the last name, where there is
        // none to remove.
        joined.remove_prefix(end == joined.size() ? end : end + 1);
    }
    return names;
}

std::u16string registryKey() {
    return std::u16string(GlobalConfigClass::kSettingsKey) + u"\\" + SpellChecker::kRegistrySubkey;
}

}  // namespace

SpellChecker::SpellChecker(std::vector<std::u16string> folders)
    : folders_(std::move(folders)), configuration_(defaultConfiguration()) {}

// Defined here because destroying the dictionaries needs the complete LoadedDictionary.
SpellChecker::~SpellChecker() = default;

std::vector<std::u16string> SpellChecker::defaultDictionaryFolders() { return {u"/usr/share/hunspell"}; }

SpellChecker::Configuration SpellChecker::defaultConfiguration() {
    Configuration configuration;
    configuration.mainDictionaries = {u"en_US"};
    const std::u16string data = userDataFolder();
    // Without a data folder the path stays empty, and then addUserWord refuses words and
    // readUserWordsLocked reads nothing.
    if (!data.empty()) configuration.userWordFile = data + u"/Brackenfold/Zolvane/userwords.txt";
    return configuration;
}

SpellChecker::Configuration SpellChecker::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void SpellChecker::setConfiguration(Configuration configuration) {
    // The round trip applies the rules of splitNames to lists from callers too: invalid names and
    // repeats go, and an entry "a;b" becomes two names.
    configuration.mainDictionaries = splitNames(joinNames(configuration.mainDictionaries));
    std::lock_guard lock(mutex_);
    // Only a different list, order included, makes the dictionaries reload; a change of options
    // alone keeps the loaded ones.
    if (configuration.mainDictionaries != configuration_.mainDictionaries) dictionariesCurrent_ = false;
    configuration_ = std::move(configuration);
    // Read again even when the path is the same, which picks up words written to the file since.
    // It follows the assignment because it takes the path from configuration_.
    readUserWordsLocked();
}

bool SpellChecker::loadConfiguration() {
    Configuration loaded = defaultConfiguration();
    bool ok = false;
    try {
        KXRegistryExW registry(/*fallback=*/false);
        const std::u16string key = registryKey();
        if (registry.keyExists(key.c_str()) && registry.openKey(key.c_str(), /*canCreate=*/false)) {
            StrStoreW names(joinNames(loaded.mainDictionaries));
            StrStoreW wordFile(loaded.userWordFile);
            registry.readString(u"MainDictionaries", names, 0);
            registry.readUnsigned(u"IgnoreOptions", loaded.ignoreOptions, 0);
            registry.readString(u"UserWordFile", wordFile, 0);
            registry.readUnsigned(u"SpellOptions", loaded.spellOptions, 0);
            loaded.mainDictionaries = splitNames(names.view());
            loaded.userWordFile = wordFile.toU16String();
        }
        // A missing key also counts as success: the defaults then apply.
        ok = true;
    } catch (const std::exception&) {
        // Discards values read before the exception, so the result is never a mixture of stored
        // and default settings.
        loaded = defaultConfiguration();
    }
    setConfiguration(std::move(loaded));
    return ok;
}

bool SpellChecker::saveConfiguration() const {
    // Works on a copy so that mutex_ is not held during the registry access.
    const Configuration saved = configuration();
    try {
        KXRegistryExW registry(/*fallback=*/false);
        const std::u16string key = registryKey();
        if (!registry.openKey(key.c_str(), /*canCreate=*/true)) return false;
        // The first write that fails ends the chain, and the values after it are not written.
        return registry.writeStringValue(u"MainDictionaries", joinNames(saved.mainDictionaries)) &&
               registry.writeInteger(u"IgnoreOptions", static_cast<std::int32_t>(saved.ignoreOptions)) &&
               registry.writeStringValue(u"UserWordFile", saved.userWordFile) &&
               registry.writeInteger(u"SpellOptions", static_cast<std::int32_t>(saved.spellOptions));
    } catch (const std::exception&) {
        return false;
    }
}

void SpellChecker::setConfigurationChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    changedHandler_ = std::move(handler);
}

// The setters in this file do not call this; whoever changes the configuration announces it. The
// handler is copied under the lock and called after its release, so it can itself use checker
// methods that take mutex_.
void SpellChecker::announceConfigurationChanged() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = changedHandler_;
    }
    if (handler) handler();
}

void SpellChecker::clearMainDictionaries() {
    std::lock_guard lock(mutex_);
    configuration_.mainDictionaries.clear();
    // The loaded dictionaries stay in memory until the next lookup finds the flag cleared and
    // empties them.
    dictionariesCurrent_ = false;
}

int SpellChecker::mainDictionaryCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(configuration_.mainDictionaries.size());
}

// Returns the name's index, the existing one if it is already listed, or -1 for an invalid name.
// The files are not looked for here: a name without them keeps its index but contributes no words.
int SpellChecker::addMainDictionary(std::u16string_view name) {
    if (!isValidDictionaryName(name)) return -1;
    std::lock_guard lock(mutex_);
    std::vector<std::u16string>& names = configuration_.mainDictionaries;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) return static_cast<int>(found - names.begin());
    names.emplace_back(name);
    dictionariesCurrent_ = false;
    return static_cast<int>(names.size() - 1);
}

// Returns the index the name had, or -1. Names after it move down by one, so indexes obtained
// earlier no longer hold.
int SpellChecker::removeMainDictionary(std::u16string_view name) {
    std::lock_guard lock(mutex_);
    std::vector<std::u16string>& names = configuration_.mainDictionaries;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return -1;
    const int index = static_cast<int>(found - names.begin());
    names.erase(found);
    dictionariesCurrent_ = false;
    return index;
}

bool SpellChecker::hasMainDictionary(std::u16string_view name) const {
    std::lock_guard lock(mutex_);
    const std::vector<std::u16string>& names = configuration_.mainDictionaries;
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::u16string> SpellChecker::mainDictionary(int index) const {
    std::lock_guard lock(mutex_);
    const std::vector<std::u16string>& names = configuration_.mainDictionaries;
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return std::nullopt;
    return names[static_cast<std::size_t>(index)];
}

std::vector<std::u16string> SpellChecker::availableDictionaries() const {
    std::vector<std::u16string> names;
    for (const std::u16string& folder : folders_) {
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty iteration instead of
        // an exception.
        for (const auto& entry : std::filesystem::directory_iterator(utf16ToUtf8(folder), error)) {
            if (entry.path().extension() != ".dic") continue;
            const std::u16string name = utf8ToUtf16(entry.path().stem().string());
            // Hunspell needs the affix file as well, so a word list without its .aff is not
            // offered.
            if (isValidDictionaryName(name) && isRegularFile(folder + u"/" + name + std::u16string(kAffExtension)))
                names.push_back(name);
        }
    }
    // unique removes neighbours only, so the names are sorted first. A dictionary found in two
    // folders is then listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Each main dictionary gets its own Hunspell object: dictionaries of different languages have different affix
// rules, so one object with extra word lists would not do. The first folder holding both files wins.
void SpellChecker::loadDictionariesLocked() {
    // The caller holds mutex_. Starting from empty also releases dictionaries that are no longer
    // listed.
    dictionaries_.clear();
    for (const std::u16string& name : configuration_.mainDictionaries) {
        for (const std::u16string& folder : folders_) {
            const std::u16string base = folder + u"/" + name;
            const std::u16string aff = base + std::u16string(kAffExtension);
            const std::u16string dic = base + std::u16string(kDicExtension);
            // Both files must come from the same folder; an .aff in one and a .dic in another are
            // not combined.
            if (!isRegularFile(aff) || !isRegularFile(dic)) continue;
            dictionaries_.push_back(std::make_unique<LoadedDictionary>(utf16ToUtf8(aff), utf16ToUtf8(dic)));
            break;
        }
    }
    // Set even if no files were found, so a missing dictionary is not searched for at each word.
    // Files installed later are noticed once the list of names changes.
    dictionariesCurrent_ = true;
}

bool SpellChecker::isWordAcceptable(std::u16string_view word) {
    if (word.empty()) return false;
    std::lock_guard lock(mutex_);
    // Tested before the dictionaries, so a user word is accepted without loading them.
    if (userWords_.find(word) != userWords_.end()) return true;
    if (!dictionariesCurrent_) loadDictionariesLocked();
    for (const std::unique_ptr<LoadedDictionary>& dictionary : dictionaries_) {
        const std::optional<std::string> encoded = dictionary->encode(word);
        // One dictionary that knows the word is enough. A word that cannot be written in a
        // dictionary's encoding is simply left to the next one.
        if (encoded && dictionary->hunspell.spell(*encoded)) return true;
    }
    return false;
}

bool SpellChecker::isWordCorrect(std::u16string_view word) {
    if (word.empty()) return true;
    // Matches "THis" and "IDs", but not "THE", which has no lower-case letter, nor "OK", which is
    // too short.
    const bool twoCapitals = word.size() > 2 && isCharUpper(word[0]) && isCharUpper(word[1]) &&
                             std::any_of(word.begin() + 2, word.end(), isCharLower);
    if (twoCapitals) {
        // With the option set the dictionaries and ignore rules are not asked: "IDs" is an error
        // unless it is a user word.
        if (spellOptions() & kSpellTwoCapitalsAreErrors) return isUserWord(word);
        std::u16string lowered(word);
        // Lowers the second letter, so "THis" is accepted as "This". The word as written is tried
        // next, for dictionary entries such as "IDs", and the ignore rules last.
        lowered[1] = charToLower(lowered[1]);
        return isWordAcceptable(lowered) || isWordAcceptable(word) || isIgnoredAfterCheck(word);
    }
    return isWordAcceptable(word) || isIgnoredAfterCheck(word);
}

std::vector<std::u16string> SpellChecker::suggestions(std::u16string_view word, std::size_t limit) {
    std::vector<std::u16string> found;
    if (word.empty()) return found;
    std::lock_guard lock(mutex_);
    if (!dictionariesCurrent_) loadDictionariesLocked();
    for (const std::unique_ptr<LoadedDictionary>& dictionary : dictionaries_) {
        const std::optional<std::string> encoded = dictionary->encode(word);
        if (!encoded) continue;
        for (const std::string& each : dictionary->hunspell.suggest(*encoded)) {
            std::u16string text = dictionary->decode(each);
            // Skips what could not be decoded and texts already found.
            if (text.empty() || std::find(found.begin(), found.end(), text) != found.end()) continue;
            found.push_back(std::move(text));
            if (found.size() >= limit) return found;
        }
        // The first dictionary with suggestions ends the search, so the order of the main
        // dictionaries decides whose suggestions are shown.
        if (!found.empty()) break;
    }
    return found;
}

// Can load the dictionary files, so the first call after a change of the list may take noticeably
// longer.
bool SpellChecker::hasLoadedDictionary() {
    std::lock_guard lock(mutex_);
    if (!dictionariesCurrent_) loadDictionariesLocked();
    return !dictionaries_.empty();
}

std::u16string SpellChecker::inWordCharacters() {
    // Both apostrophes are included whatever the dictionaries say.
    std::u16string characters = u"'\u2019";
    std::lock_guard lock(mutex_);
    if (!dictionariesCurrent_) loadDictionariesLocked();
    for (const std::unique_ptr<LoadedDictionary>& dictionary : dictionaries_) {
        // Hunspell returns its word characters in the dictionary's encoding, hence the decoding.
        for (char16_t c : dictionary->decode(dictionary->hunspell.get_wordchars_cpp())) {
            // Leaves out letters, digits and white space, so the result holds only additional
            // characters, each once.
            if (isCharAlpha(c) || charHasType(c, kCharTypeDigit) != 0 || isHtmlSpace(c)) continue;
            if (characters.find(c) == std::u16string::npos) characters.push_back(c);
        }
    }
    return characters;
}

std::uint32_t SpellChecker::spellOptions() const {
    std::lock_guard lock(mutex_);
    return configuration_.spellOptions;
}

void SpellChecker::setSpellOptions(std::uint32_t options) {
    std::lock_guard lock(mutex_);
    configuration_.spellOptions = options;
}

bool SpellChecker::isIgnoredAfterCheck(std::u16string_view word) const {
    if (word.empty()) return false;
    // Copied under the lock; the tests below then run without holding it.
    std::uint32_t options;
    {
        std::lock_guard lock(mutex_);
        options = configuration_.ignoreOptions;
    }
    if ((options & kIgnoreWordsWithDigits) &&
        std::any_of(word.begin(), word.end(), [](char16_t c) { return charHasType(c, kCharTypeDigit) != 0; }))
        return true;
    // Requires a letter as well as the absence of lower case; otherwise a word of punctuation
    // alone would count as capitals.
    if ((options & kIgnoreAllCaps) && std::any_of(word.begin(), word.end(), isCharAlpha) &&
        std::none_of(word.begin(), word.end(), isCharLower))
        return true;
    return (options & kIgnoreInternetAddresses) && isInternetAddress(word);
}

std::size_t SpellChecker::preCheckIgnoreLength(std::u16string_view text, std::size_t position) const {
    if (position >= text.size()) return 0;
    {
        std::lock_guard lock(mutex_);
        if (!(configuration_.ignoreOptions & kIgnoreInternetAddresses)) return 0;
    }
    const std::u16string_view rest = text.substr(position);
    // The token runs to the next white space or the end of the text, so punctuation attached to
    // the address is skipped with it.
    const std::size_t end = std::find_if(rest.begin(), rest.end(), isHtmlSpace) - rest.begin();
    return isInternetAddress(rest.substr(0, end)) ? end : 0;
}

bool SpellChecker::isUserWord(std::u16string_view word) const {
    std::lock_guard lock(mutex_);
    // An exact comparison: a user word in another capitalization does not match.
    return userWords_.find(word) != userWords_.end();
}

void SpellChecker::readUserWordsLocked() {
    // The caller holds mutex_. Cleared first, so with no file, or one that cannot be opened, the
    // list is empty and keeps no words from an earlier path.
    userWords_.clear();
    if (configuration_.userWordFile.empty()) return;
    std::ifstream file(utf16ToUtf8(configuration_.userWordFile), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // getline removes only the line feed; this removes the carriage return of files with
        // Windows line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) userWords_.insert(utf8ToUtf16(line));
    }
}

bool SpellChecker::addUserWord(std::u16string_view word) {
    // The file holds one word per line, so a word with a line break would be read back as two.
    if (word.empty() || word.find_first_of(u"\r\n") != std::u16string_view::npos) return false;
    std::lock_guard lock(mutex_);
    if (configuration_.userWordFile.empty()) return false;
    // Already listed counts as success and leaves the file untouched.
    if (userWords_.find(word) != userWords_.end()) return true;
    const std::filesystem::path path(utf16ToUtf8(configuration_.userWordFile));
    // Mode 0700 keeps created folders private to the user.
    if (path.has_parent_path()) createFolderPath(utf8ToUtf16(path.parent_path().string()), 0700);

    // The new word goes into a copy, so a failure below leaves the list in memory as it was.
    std::set<std::u16string, std::less<>> words = userWords_;
    words.emplace(word);
    SaveFile file;
    if (file.open(path.string(), /*append=*/false) != 0) return false;
    // Writes the whole list, not just the addition; the set yields it sorted and without repeats.
    for (const std::u16string& each : words) {
        const std::string line = utf16ToUtf8(each) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), file.stream()) != line.size()) return false;
    }
    if (file.commit() != 0) return false;
    // Only after the commit has succeeded, so memory does not list a word the file lacks.
    userWords_ = std::move(words);
    return true;
}

bool SpellChecker::showSetupDialog(QWidget* owner) {
    // Qt widgets may be used only in the application's thread, and only while there is an
    // application object.
    if (!QApplication::instance() || QThread::currentThread() != QApplication::instance()->thread()) return false;
    SpellSetupDialog dialog(configuration(), availableDictionaries(), owner);
    if (ModalReplyLayer::exec(dialog, ModalKind::Form) != QDialog::Accepted) return false;
    // Takes effect in memory only; saveConfiguration and announceConfigurationChanged are left to
    // the caller.
    setConfiguration(dialog.chosenConfiguration());
    return true;
}

// The u prefix makes the adjoining macro text a char16_t literal, so the macro must expand to a
// string literal.
std::u16string SpellChecker::libraryVersion() { return u"" ZOL_SPELL_LIBRARY_VERSION; }
