// spellchecker_test.cpp - tests of SpellChecker: word tests on small dictionaries the tests write, the list of
// main dictionaries, the ignore tests, the user's word file, the configuration in the registry and the set-up
// dialog; one test uses the system's English dictionary when it is installed.
#include "platform/spell/spellchecker.h"

#include "core/char16.h"
#include "platform/spell/spellsetupdialog.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/registrytest.h"
#include "tests/testsupport/spelldictionaries.h"
#include "tests/testsupport/tempfolder.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SpellCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        writeTestDictionaries(folder.path());
    }

    /// A checker on the test dictionaries with the given main dictionaries, the given options and no word file.
    std::unique_ptr<SpellChecker> makeChecker(std::vector<std::u16string> dictionaries,
                                              std::uint32_t options = SpellChecker::kDefaultIgnoreOptions) {
        auto checker = std::make_unique<SpellChecker>(testDictionaryFolders(folder.path()));
        checker->setConfiguration({std::move(dictionaries), options, {}});
        return checker;
    }

    std::u16string pathOf(const char* name) const { return utf8ToUtf16(folder.file(name).string()); }

    TempFolder folder;
};

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct WordCase {
    const char16_t* word;
    bool acceptable;
};

}  // namespace

TEST_F(SpellCheckerTest, WordIsAcceptableInAnyMainDictionary) {
    auto checker = makeChecker({u"tiny", u"absent", u"latin"});
    const WordCase cases[] = {
        {u"hello", true},
        {u"Hello", true},        // a capital at the start
        {u"HELLO", true},        // all capitals
        {u"hEllo", false},
        {u"colour", true},
        {u"na\u00efve", true},   // UTF-8 dictionary
        {u"caf\u00e9", true},    // ISO 8859-1 dictionary
        {u"cafe", false},
        {u"caf\u00e9\u20ac", false},  // no place for the euro sign in ISO 8859-1: not there, no failure
        {u"xyzzy", false},
        {u"", false},
        {u"\xD800", false},      // a lone surrogate
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.word));
        EXPECT_EQ(checker->isWordAcceptable(c.word), c.acceptable);
    }
}

TEST_F(SpellCheckerTest, DictionaryNotInUtf8ConvertsEveryWordAlike) {
    auto checker = makeChecker({u"latin"});
    // The converters stay open from word to word: one that fails part-way must not spoil the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(checker->isWordAcceptable(u"caf\u00e9"));
        EXPECT_FALSE(checker->isWordAcceptable(u"caf\u00e9\u20ac"));
        EXPECT_TRUE(checker->isWordAcceptable(u"\u00e9t\u00e9"));
        EXPECT_FALSE(checker->isWordAcceptable(u"\u20ac"));
        EXPECT_EQ(checker->suggestions(u"cafe"), std::vector<std::u16string>{u"caf\u00e9"});
        EXPECT_TRUE(checker->suggestions(u"caf\u20ac").empty());
        EXPECT_NE(checker->inWordCharacters().find(u'\u00b7'), std::u16string::npos);
    }
    // A changed list loads the dictionaries again, each with converters of its own.
    EXPECT_EQ(checker->addMainDictionary(u"tiny"), 1);
    EXPECT_TRUE(checker->isWordAcceptable(u"hello"));
    EXPECT_TRUE(checker->isWordAcceptable(u"\u00e9t\u00e9"));
}

TEST_F(SpellCheckerTest, DictionariesFollowTheListOnTheNextWordTest) {
    auto checker = makeChecker({u"tiny"});
    EXPECT_TRUE(checker->isWordAcceptable(u"hello"));
    EXPECT_FALSE(checker->isWordAcceptable(u"caf\u00e9"));
    EXPECT_EQ(checker->addMainDictionary(u"latin"), 1);
    EXPECT_TRUE(checker->isWordAcceptable(u"caf\u00e9"));
    EXPECT_EQ(checker->removeMainDictionary(u"tiny"), 0);
    EXPECT_FALSE(checker->isWordAcceptable(u"hello"));
    checker->clearMainDictionaries();
    EXPECT_FALSE(checker->isWordAcceptable(u"caf\u00e9"));
}

TEST_F(SpellCheckerTest, MainDictionaryList) {
    auto checker = makeChecker({});
    EXPECT_EQ(checker->addMainDictionary(u"tiny"), 0);
    EXPECT_EQ(checker->addMainDictionary(u"latin"), 1);
    EXPECT_EQ(checker->addMainDictionary(u"tiny"), 0);  // listed once
    for (const char16_t* refused : {u"", u"../tiny", u"a/b", u"a;b", u"..", u"."}) {
        SCOPED_TRACE(utf16ToUtf8(refused));
        EXPECT_EQ(checker->addMainDictionary(refused), -1);
    }
    EXPECT_EQ(checker->mainDictionaryCount(), 2);
    EXPECT_TRUE(checker->hasMainDictionary(u"latin"));
    EXPECT_FALSE(checker->hasMainDictionary(u"Latin"));  // case-sensitive, as file names
    EXPECT_EQ(checker->mainDictionary(1), u"latin");
    EXPECT_EQ(checker->mainDictionary(2), std::nullopt);
    EXPECT_EQ(checker->mainDictionary(-1), std::nullopt);
    EXPECT_EQ(checker->removeMainDictionary(u"absent"), -1);
    EXPECT_EQ(checker->removeMainDictionary(u"tiny"), 0);
    EXPECT_EQ(checker->mainDictionary(0), u"latin");

    // A configuration keeps the first of repeated names and drops what names no dictionary file.
    checker->setConfiguration({{u"b", u"a", u"b", u"x/y", u"a"}, 0, {}});
    EXPECT_EQ(checker->configuration().mainDictionaries, (std::vector<std::u16string>{u"b", u"a"}));
}

TEST_F(SpellCheckerTest, AvailableDictionariesNeedBothFiles) {
    std::ofstream(folder.file("lonely.dic")) << "1\nword\n";
    std::ofstream(folder.file("other.aff")) << "SET UTF-8\n";
    std::filesystem::create_directory(folder.file("sub.dic"));
    TempFolder second;
    ASSERT_TRUE(second.ok());
    writeTestDictionaries(second.path());  // the same names again
    SpellChecker checker({pathOf(""), utf8ToUtf16(second.path().string()), u"/nonexistent-folder"});
    EXPECT_EQ(checker.availableDictionaries(), (std::vector<std::u16string>{u"latin", u"tiny"}));
}

TEST_F(SpellCheckerTest, IgnoreTestsFollowTheOptions) {
    struct IgnoreCase {
        const char16_t* word;
        std::uint32_t options;
        bool ignored;
    };
    constexpr std::uint32_t kAll = SpellChecker::kDefaultIgnoreOptions;
    constexpr std::uint32_t kDigits = SpellChecker::kIgnoreWordsWithDigits;
    constexpr std::uint32_t kCaps = SpellChecker::kIgnoreAllCaps;
    constexpr std::uint32_t kAddresses = SpellChecker::kIgnoreInternetAddresses;
    const IgnoreCase cases[] = {
        {u"mp3", kDigits, true},         {u"mp3", kAll & ~kDigits, false},
        {u"HTML", kCaps, true},          {u"HTML", kAll & ~kCaps, false},
        {u"CSS3", kCaps, true},          {u"Html", kAll, false},
        {u"\u00c9T\u00c9", kCaps, true}, {u"42", kCaps, false},  // no letters: not capitals
        {u"http://example.org/a", kAddresses, true},
        {u"ftp://x", kAddresses, true},  {u"://x", kAddresses, false},
        {u"WWW.example.org", kAddresses, true},
        {u"www.", kAddresses, false},
        {u"me@example.org", kAddresses, true},
        {u"me@example", kAddresses, false},
        {u"@example.org", kAddresses, false},
        {u"me@example.org", kAll & ~kAddresses, false},
        {u"hello", kAll, false},         {u"", kAll, false},
    };
    for (const IgnoreCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.word));
        SCOPED_TRACE(c.options);
        auto checker = makeChecker({}, c.options);
        EXPECT_EQ(checker->isIgnoredAfterCheck(c.word), c.ignored);
    }
}

TEST_F(SpellCheckerTest, PreCheckSkipsInternetAddressesToTheNextSpace) {
    auto checker = makeChecker({});
    const std::u16string text = u"see http://a.b/c?d=1 and me@x.org\tnow www.q.r";
    EXPECT_EQ(checker->preCheckIgnoreLength(text, 0), 0u);
    EXPECT_EQ(checker->preCheckIgnoreLength(text, 4), std::u16string(u"http://a.b/c?d=1").size());
    EXPECT_EQ(checker->preCheckIgnoreLength(text, 25), std::u16string(u"me@x.org").size());
    EXPECT_EQ(checker->preCheckIgnoreLength(text, 38), std::u16string(u"www.q.r").size());
    EXPECT_EQ(checker->preCheckIgnoreLength(text, text.size()), 0u);
    EXPECT_EQ(checker->preCheckIgnoreLength(text, text.size() + 5), 0u);

    auto plain = makeChecker({}, SpellChecker::kIgnoreWordsWithDigits);
    EXPECT_EQ(plain->preCheckIgnoreLength(text, 4), 0u);
}

TEST_F(SpellCheckerTest, UserWordFileIsAPlainWordList) {
    std::ofstream(folder.file("words.txt"), std::ios::binary) << "Zolvane\r\n\nna\xc3\xafvet\n";
    SpellChecker checker(testDictionaryFolders(folder.path()));
    checker.setConfiguration({{}, 0, pathOf("words.txt")});
    EXPECT_TRUE(checker.isWordAcceptable(u"Zolvane"));
    EXPECT_TRUE(checker.isWordAcceptable(u"na\u00efvet"));
    EXPECT_FALSE(checker.isWordAcceptable(u"zolvane"));

    EXPECT_TRUE(checker.addUserWord(u"Brackenfold"));
    EXPECT_TRUE(checker.addUserWord(u"Zolvane"));  // already there
    EXPECT_EQ(fileText(folder.file("words.txt")), "Brackenfold\nZolvane\nna\xc3\xafvet\n");
    EXPECT_TRUE(checker.isWordAcceptable(u"Brackenfold"));

    SpellChecker again(testDictionaryFolders(folder.path()));
    again.setConfiguration({{}, 0, pathOf("words.txt")});
    EXPECT_TRUE(again.isUserWord(u"Brackenfold"));
}

TEST_F(SpellCheckerTest, UserWordThatCannotBeStoredIsNotAdded) {
    SpellChecker checker(testDictionaryFolders(folder.path()));
    checker.setConfiguration({{}, 0, pathOf("new/sub/words.txt")});
    EXPECT_TRUE(checker.addUserWord(u"first"));  // the folders are made
    EXPECT_EQ(fileText(folder.file("new/sub/words.txt")), "first\n");
    EXPECT_FALSE(checker.addUserWord(u""));
    EXPECT_FALSE(checker.addUserWord(u"two\nlines"));

    std::ofstream(folder.file("plain")) << "a file, not a folder";
    checker.setConfiguration({{}, 0, pathOf("plain/words.txt")});
    EXPECT_FALSE(checker.addUserWord(u"second"));
    EXPECT_FALSE(checker.isUserWord(u"second"));

    checker.setConfiguration({{}, 0, {}});
    EXPECT_FALSE(checker.addUserWord(u"third"));
}

TEST_F(SpellCheckerTest, SetupDialogAppliesWhatTheUserChose) {
    auto checker = makeChecker({u"latin", u"absent"}, SpellChecker::kDefaultIgnoreOptions);
    ModalReplyScript script;
    ModalReply accept;
    accept.result = QDialog::Accepted;
    accept.fill = [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(SpellSetupDialog::kDictionaryListName);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);  // the chosen first (the absent one too), then the other installed one
        EXPECT_EQ(list->item(0)->text(), "latin");
        EXPECT_EQ(list->item(1)->text(), "absent");
        EXPECT_EQ(list->item(2)->text(), "tiny");
        EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Checked);
        dialog.findChild<QCheckBox*>(SpellSetupDialog::kDigitsBoxName)->setChecked(false);
        dialog.findChild<QLineEdit*>(SpellSetupDialog::kUserWordFileName)->setText("/tmp/w.txt");
    };
    script.reply(std::move(accept));
    ModalReply cancel;
    cancel.result = QDialog::Rejected;
    cancel.fill = [](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(SpellSetupDialog::kAllCapsBoxName)->setChecked(false);
    };
    script.reply(std::move(cancel));

    EXPECT_TRUE(checker->showSetupDialog(nullptr));
    const SpellChecker::Configuration chosen{{u"absent", u"tiny"},
                                             SpellChecker::kIgnoreAllCaps | SpellChecker::kIgnoreInternetAddresses,
                                             u"/tmp/w.txt"};
    EXPECT_EQ(checker->configuration(), chosen);
    EXPECT_TRUE(checker->isWordAcceptable(u"hello"));

    EXPECT_FALSE(checker->showSetupDialog(nullptr));  // cancelled: nothing changes
    EXPECT_EQ(checker->configuration(), chosen);
    EXPECT_EQ(script.shown().size(), 2u);
}

class SpellCheckerRegistryTest : public RegistryTest {};

TEST_F(SpellCheckerRegistryTest, ConfigurationSurvivesInTheRegistry) {
    SpellChecker fresh{std::vector<std::u16string>{}};
    EXPECT_TRUE(fresh.loadConfiguration());  // nothing stored: the defaults
    EXPECT_EQ(fresh.configuration(), SpellChecker::defaultConfiguration());

    const SpellChecker::Configuration stored{{u"de_DE", u"en_GB"}, SpellChecker::kIgnoreAllCaps, u"/x/words"};
    SpellChecker writer{std::vector<std::u16string>{}};
    writer.setConfiguration(stored);
    EXPECT_TRUE(writer.saveConfiguration());
    SpellChecker reader{std::vector<std::u16string>{}};
    EXPECT_TRUE(reader.loadConfiguration());
    EXPECT_EQ(reader.configuration(), stored);

    // An empty list stays empty: it is not taken for a missing value.
    writer.setConfiguration({{}, 0, {}});
    EXPECT_TRUE(writer.saveConfiguration());
    EXPECT_TRUE(reader.loadConfiguration());
    EXPECT_EQ(reader.configuration(), (SpellChecker::Configuration{{}, 0, {}}));
}

TEST(SpellCheckerAnnounce, HandlerMayCallTheChecker) {
    SpellChecker checker{std::vector<std::u16string>{}};
    int heard = 0;
    checker.setConfigurationChangedHandler([&] {
        ++heard;
        EXPECT_EQ(checker.mainDictionaryCount(), 1);  // no lock held while it runs
    });
    checker.announceConfigurationChanged();
    EXPECT_EQ(heard, 1);
    checker.setConfigurationChangedHandler({});
    checker.announceConfigurationChanged();
    EXPECT_EQ(heard, 1);
}

// The system's English dictionary, as the program uses it by default.
TEST(SpellCheckerInstalled, EnglishDictionary) {
    SpellChecker checker;
    const std::vector<std::u16string> installed = checker.availableDictionaries();
    if (std::find(installed.begin(), installed.end(), u"en_US") == installed.end())
        GTEST_SKIP() << "no en_US dictionary installed";
    checker.setConfiguration({{u"en_US"}, SpellChecker::kDefaultIgnoreOptions, {}});
    const WordCase cases[] = {
        {u"hello", true}, {u"Hello", true}, {u"helo", false}, {u"don't", true}, {u"don\u2019t", true},
        {u"validation", true}, {u"validatoin", false},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.word));
        EXPECT_EQ(checker.isWordAcceptable(c.word), c.acceptable);
    }
}
