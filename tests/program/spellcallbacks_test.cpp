// spellcallbacks_test.cpp - tests of the engine's spelling callbacks: the answers without a spell checker, the
// word parser and its counts, each thread's own parser, the checker's requests and the dictionary names.
#include "program/spellcallbacks.h"

#include "core/char16.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/registrytest.h"
#include "tests/testsupport/spelldictionaries.h"
#include "tests/testsupport/tempfolder.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t kStart = 8;
constexpr std::int32_t kStartCounting = 72;
constexpr std::int32_t kFree = 16;
constexpr std::int32_t kNext = 32;
constexpr std::int32_t kNonLetters = 128;
constexpr std::int32_t kPreviousJoiners = 256;

/// The next word through request 32; "<null>" for a null answer.
std::u16string nextWord() {
    const std::intptr_t answer = spellCallback(nullptr, kNext);
    if (answer == 0) return u"<null>";
    return reinterpret_cast<const char16_t*>(answer);
}

std::vector<std::u16string> wordsOf(const char16_t* text) {
    EXPECT_EQ(spellCallback(text, kStart), 1);
    std::vector<std::u16string> words;
    for (std::u16string word = nextWord(); !word.empty() && word != u"<null>"; word = nextWord())
        words.push_back(word);
    return words;
}

/// Each test leaves no parser and no spell checker behind for the next one on this thread.
class SpellCallbacksTest : public ::testing::Test {
protected:
    void TearDown() override {
        spellCallback(nullptr, kFree);
        setEngineSpellChecker(nullptr);
    }
};

/// With the main window's spell checker on the tests' own dictionaries.
class SpellCallbacksCheckerTest : public SpellCallbacksTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        writeTestDictionaries(folder.path());
        checker = std::make_shared<SpellChecker>(testDictionaryFolders(folder.path()));
        checker->setConfiguration({{u"tiny"}, SpellChecker::kDefaultIgnoreOptions, {}});
        setEngineSpellChecker(checker);
    }

    TempFolder folder;
    std::shared_ptr<SpellChecker> checker;
};

struct RequestCase {
    std::int32_t request;
    const char16_t* text;
    std::intptr_t answer;
};

}  // namespace

TEST_F(SpellCallbacksTest, WithoutSpellCheckerTheCheckerRequestsAnswerNothing) {
    const RequestCase cases[] = {
        {1, u"hello", 0}, {2, nullptr, 0}, {4, u"HTML", 0},      {512, nullptr, 0}, {1024, nullptr, 0},
        {2048, u"en_US", 0}, {4096, u"en_US", -1}, {8192, u"en_US", 0}, {0, nullptr, 0},  {3, u"x", 0},
        {-1, nullptr, 0},  {16384, u"x", 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(spellCallback(c.text, c.request), c.answer);
    }
    EXPECT_EQ(dictionaryNamesCallback(1, 0), nullptr);
    // Parsing needs no spell checker.
    EXPECT_EQ(wordsOf(u"one two"), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(SpellCallbacksTest, NextWordNeedsAStartedParser) {
    EXPECT_EQ(spellCallback(nullptr, kNext), 0);  // before any request 8
    EXPECT_EQ(spellCallback(u"alpha beta", kStart), 1);
    EXPECT_EQ(nextWord(), u"alpha");
    EXPECT_EQ(spellCallback(nullptr, kFree), 0);
    EXPECT_EQ(spellCallback(nullptr, kNext), 0);  // freed
    EXPECT_EQ(spellCallback(nullptr, kNext), 0);
    EXPECT_EQ(spellCallback(u"gamma", kStart), 1);  // made again
    EXPECT_EQ(nextWord(), u"gamma");
    EXPECT_EQ(nextWord(), u"");  // the end: an empty text, not null
    EXPECT_EQ(nextWord(), u"");
    EXPECT_EQ(spellCallback(nullptr, kStart), 1);  // null text: nothing to parse
    EXPECT_EQ(nextWord(), u"");
}

TEST_F(SpellCallbacksTest, ParserSplitsAtAmpersands) {
    EXPECT_EQ(wordsOf(u"AT&T don't &amp; x"), (std::vector<std::u16string>{u"AT", u"T", u"don't", u"amp", u"x"}));
}

// Request 72 counts non-letters while each word is found, and joiners ("-", "_") since the last white space;
// request 256 gives the joiner count from before the word asked for last.
TEST_F(SpellCallbacksTest, CountsNonLettersAndJoiners) {
    struct Step {
        const char16_t* word;
        std::intptr_t nonLetters;
        std::intptr_t previousJoiners;
    };
    const Step steps[] = {
        {u"well", 0, 0},
        {u"known", 1, 0},   // "-"
        {u"x2", 2, 1},      // "_" and the digit; "-" was scanned before "known"
        {u"it's", 3, 1},    // "--", " " (space resets the joiners) and "'"; "_" was before "x2"
        {u"end", 1, 0},     // ","; the joiners before "it's" were reset by the space
        {u"", 1, 0},        // "!" at the end
    };
    ASSERT_EQ(spellCallback(u"well-known_x2-- it's, end!", kStartCounting), 1);
    for (const Step& step : steps) {
        SCOPED_TRACE(utf16ToUtf8(step.word));
        EXPECT_EQ(nextWord(), step.word);
        EXPECT_EQ(spellCallback(nullptr, kNonLetters), step.nonLetters);
        EXPECT_EQ(spellCallback(nullptr, kPreviousJoiners), step.previousJoiners);
    }

    // Request 8 leaves the counting off again.
    ASSERT_EQ(spellCallback(u"a-b-c", kStart), 1);
    EXPECT_EQ(nextWord(), u"a");
    EXPECT_EQ(nextWord(), u"b");
    EXPECT_EQ(spellCallback(nullptr, kNonLetters), 0);
    EXPECT_EQ(spellCallback(nullptr, kPreviousJoiners), 0);
}

// The engine spell-checks on a batch thread while the main thread checks a document: each thread walks its own
// text. Both threads start, then ask for their words in lockstep, so a shared parser would hand each the other's.
TEST_F(SpellCallbacksTest, EachThreadParsesItsOwnText) {
    std::barrier step(2);
    auto walk = [&step](const char16_t* text, std::vector<std::u16string>& words) {
        EXPECT_EQ(spellCallback(text, kStartCounting), 1);
        step.arrive_and_wait();
        for (int i = 0; i < 4; ++i) {
            words.push_back(nextWord());
            step.arrive_and_wait();
        }
        spellCallback(nullptr, kFree);
    };
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
    std::thread batch(walk, u"red green blue", std::ref(second));
    walk(u"one-two three", first);
    batch.join();
    EXPECT_EQ(first, (std::vector<std::u16string>{u"one", u"two", u"three", u""}));
    EXPECT_EQ(second, (std::vector<std::u16string>{u"red", u"green", u"blue", u""}));
}

TEST_F(SpellCallbacksCheckerTest, WordAndIgnoreTests) {
    const RequestCase cases[] = {
        {1, u"hello", 1}, {1, u"Colour", 1}, {1, u"helo", 0}, {1, nullptr, 0}, {1, u"", 0},
        {4, u"HTML", 1},  {4, u"mp3", 1},    {4, u"www.example.org", 1},       {4, u"helo", 0},
        {4, nullptr, 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.request);
        SCOPED_TRACE(c.text ? utf16ToUtf8(c.text) : "<null>");
        EXPECT_EQ(spellCallback(c.text, c.request), c.answer);
    }
}

TEST_F(SpellCallbacksCheckerTest, ParserPassesOverInternetAddresses) {
    EXPECT_EQ(wordsOf(u"see http://example.org/a-b and me@example.org now"),
              (std::vector<std::u16string>{u"see", u"and", u"now"}));
    checker->setConfiguration({{u"tiny"}, 0, {}});
    EXPECT_EQ(wordsOf(u"see www.x.org"), (std::vector<std::u16string>{u"see", u"www", u"x", u"org"}));
}

TEST_F(SpellCallbacksCheckerTest, DictionaryListRequestsAndNames) {
    const RequestCase cases[] = {
        {1024, nullptr, 1}, {8192, u"tiny", 1},   {512, nullptr, 0},  {1024, nullptr, 0},
        {8192, u"tiny", 0}, {2048, u"latin", 0},  {2048, u"tiny", 1}, {2048, u"latin", 0},
        {2048, u"", -1},    {2048, nullptr, -1},  {1024, nullptr, 2}, {8192, u"Tiny", 0},
        {4096, u"absent", -1}, {4096, u"latin", 0}, {1024, nullptr, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spellCallback(cases[i].text, cases[i].request), cases[i].answer);
    }
    EXPECT_EQ(spellCallback(u"hello", 1), 1);  // "tiny" is loaded again

    EXPECT_EQ(spellCallback(u"latin", 2048), 1);
    const char16_t* first = dictionaryNamesCallback(1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"tiny");
    const char16_t* second = dictionaryNamesCallback(1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::u16string(second), u"latin");
    for (auto [selector, index] : {std::pair{1, 2}, std::pair{1, -1}, std::pair{0, 0}, std::pair{2, 0}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(dictionaryNamesCallback(selector, index), nullptr);
    }
}

// A checker let go while a thread still parses is not used again: the parser asks for the current one.
TEST_F(SpellCallbacksCheckerTest, ParserFollowsTheCurrentChecker) {
    ASSERT_EQ(spellCallback(u"www.x.org tail", kStart), 1);
    setEngineSpellChecker(nullptr);
    std::weak_ptr<SpellChecker> gone = checker;
    checker.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(nextWord(), u"www");
}

class SpellCallbacksSetupTest : public RegistryTest {
protected:
    void TearDown() override {
        setEngineSpellChecker(nullptr);
        RegistryTest::TearDown();
    }
};

// Request 2 shows the set-up dialog on the main thread, then saves the configuration and announces the change.
TEST_F(SpellCallbacksSetupTest, SetupDialogSavesAndAnnounces) {
    auto checker = std::make_shared<SpellChecker>(std::vector<std::u16string>{});
    checker->setConfiguration({{u"tiny"}, SpellChecker::kDefaultIgnoreOptions, {}});
    int announced = 0;
    checker->setConfigurationChangedHandler([&] { ++announced; });
    setEngineSpellChecker(checker);

    // On a batch thread nothing is shown (no window may be made there), saved or announced.
    std::thread batch([] { EXPECT_EQ(spellCallback(nullptr, 2), 0); });
    batch.join();
    EXPECT_EQ(announced, 0);

    ModalReplyScript script;
    script.reply(QDialog::Rejected);
    EXPECT_EQ(spellCallback(nullptr, 2), 0);
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(announced, 1);
    SpellChecker reader{std::vector<std::u16string>{}};
    reader.setConfiguration({{}, 0, {}});
    EXPECT_TRUE(reader.loadConfiguration());
    EXPECT_EQ(reader.configuration(), checker->configuration());
}
