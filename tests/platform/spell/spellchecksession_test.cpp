// spellchecksession_test.cpp - tests of the editor's spell check: the word scanner, a check session answered
// with scripted decisions, the spelling dialog through the modal-reply layer, live spelling's caches and the
// bad input the check must survive.
#include "platform/spell/spellchecksession.h"

#include "core/char16.h"
#include "platform/spell/livespelling.h"
#include "platform/spell/spellcheckdialog.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/spelldictionaries.h"
#include "tests/testsupport/tempfolder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// A text target that records what the check did to it.
class TextTarget : public SpellCheckTarget {
public:
    explicit TextTarget(std::u16string text) : text_(std::move(text)) {}
    std::u16string text() const override { return text_; }
    // Keeps the text itself, not the offsets, so a test can compare the words in the order they
    // were shown.
    void showWord(std::size_t offset, std::size_t length) override { shown.push_back(text_.substr(offset, length)); }
    // Edits the text in place, so everything behind the replaced word moves by the difference in
    // length, as it would in an editor. The session has to correct its own offsets for that.
    void replace(std::size_t offset, std::size_t length, std::u16string_view replacement) override {
        text_.replace(offset, length, replacement);
    }
    std::vector<std::u16string> shown;
    std::u16string text_;
};

// Runs the scanner over the whole text and turns each reported offset and length back into the
// word. The callback returns true so that the scan goes on to the next word.
std::vector<std::u16string> scannedWords(const SpellTextScanner& scanner, std::u16string_view text) {
    std::vector<std::u16string> words;
    scanner.scan(text, 0, text.size(), [&](const SpellTextScanner::Word& word) {
        words.emplace_back(text.substr(word.offset, word.length));
        return true;
    });
    return words;
}

// Each test gets its own folder, checker and record of asked words, so a word added in one test is
// unknown in the next.
class SpellSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that could not be made.
        ASSERT_TRUE(folder.ok());
        // The dictionaries must be on disk before the configuration below names "tiny".
        writeTestDictionaries(folder.path());
        checker = std::make_shared<SpellChecker>(testDictionaryFolders(folder.path()));
        SpellChecker::Configuration configuration;
        configuration.mainDictionaries = {u"tiny"};
        configuration.userWordFile = utf8ToUtf16(folder.file("user.txt").string());
        checker->setConfiguration(configuration);
    }

    /// A decider that answers from a queue and records the words asked about.
    SpellCheckSession::Decide scripted(std::deque<SpellDecision> answers) {
        // The queue is captured by value and the lambda is mutable, so the decider uses up its own
        // copy of the answers. The asked words go to the fixture through this, so the decider must
        // not outlive the test.
        return [this, answers](const SpellQuery& query) mutable {
            asked.push_back(query.word);
            // A question beyond the script cancels the run. A test that expects an uncancelled
            // outcome therefore also fails when the session asks too often.
            if (answers.empty()) return SpellDecision{SpellAction::Cancel, {}};
            SpellDecision next = answers.front();
            answers.pop_front();
            return next;
        };
    }

    TempFolder folder;
    std::shared_ptr<SpellChecker> checker;
    std::vector<std::u16string> asked;
};

}  // namespace

TEST(SpellTextScanner, FindsTheWordsToCheck) {
    struct Case {
        const char16_t* text;
        bool skipMarkup;
        std::vector<std::u16string> words;
    };
    // With markup skipped, a "<" before a space and an "&" name without a semicolon are still
    // plain text, while a tag that never closes hides all that follows it. Without skipping, tag
    // names count as words, so "p" comes twice. The emoji is a surrogate pair and no letter, so
    // only the "x" behind it remains.
    const Case cases[] = {
        {u"<p class=\"intro\">Hello &amp; world</p>", true, {u"Hello", u"world"}},
        {u"<p>Hello</p>", false, {u"p", u"Hello", u"p"}},
        {u"a <!-- not <b>this</b> --> b", true, {u"a", u"b"}},
        {u"x < y and &bogus text", true, {u"x", u"y", u"and", u"bogus", u"text"}},
        {u"don't well-known 'quoted'", true, {u"don't", u"well-known", u"quoted"}},
        {u"1999 mp3 12.5", true, {u"mp3"}},                 // numbers are no words
        {u"caf\u00e9 \u043c\u0438\u0440 \U0001F600x", true, {u"caf\u00e9", u"\u043c\u0438\u0440", u"x"}},
        {u"<unclosed tag never ends", true, {}},
        // Script and style content is code, whatever case the tag has; a self-closed one has none.
        {u"a <script>var helo;</script> b <STYLE type=\"text/css\">p { colr: red }</Style> c", true,
         {u"a", u"b", u"c"}},
        {u"<script src=\"x.js\"/>after <scripts>not code</scripts>", true, {u"after", u"not", u"code"}},
        {u"<script>var helo;</script>", false, {u"script", u"var", u"helo", u"script"}},
        {u"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        // The second argument lists the characters that may join letters within a word. They count
        // only between word characters, so "don't" stays whole while 'quoted' loses its quotes.
        const SpellTextScanner scanner(c.skipMarkup, u"'-");
        EXPECT_EQ(scannedWords(scanner, c.text), c.words);
    }
}

// The same text is one word in the table above, where the hyphen is among the joining characters.
TEST(SpellTextScanner, HyphensJoinOnlyWhenTheDictionaryDeclaresThem) {
    EXPECT_EQ(scannedWords(SpellTextScanner(true, u"'"), u"well-known"),
              (std::vector<std::u16string>{u"well", u"known"}));
}

TEST(SpellTextScanner, SkipsAddressesAndOverlongRuns) {
    SpellTextScanner scanner(true, u"'");
    scanner.setSkipTest([](std::u16string_view text, std::size_t at) -> std::size_t {
        return text.substr(at).starts_with(u"www.") ? 11 : 0;
    });
    std::u16string text = u"see www.abc.com now ";
    // One letter over the limit is enough for the whole run to be dropped. It is not cut into a
    // shorter word, or the expected list would hold a piece of it.
    text += std::u16string(SpellTextScanner::kMaxWordLength + 1, u'a');
    text += u" end";
    EXPECT_EQ(scannedWords(scanner, text), (std::vector<std::u16string>{u"see", u"now", u"end"}));
}

TEST_F(SpellSessionTest, ScriptedAnswersChangeIgnoreAndAdd) {
    TextTarget target(u"<b>helo</b> wurld helo xyzzy qux world qux");
    SpellCheckSession session(*checker, target);
    // An end of npos means up to the end of the text. The four answers go to "helo", "wurld",
    // "xyzzy" and the first "qux". The second "helo" and the second "qux" are settled by ChangeAll
    // and IgnoreAll without a question.
    const auto outcome = session.run(0, std::u16string::npos,
                                     scripted({{SpellAction::ChangeAll, u"hello"},
                                               {SpellAction::Ignore, {}},
                                               {SpellAction::Add, {}},
                                               {SpellAction::IgnoreAll, {}}}));
    EXPECT_FALSE(outcome.cancelled);
    // Every scanned word counts, whether it is correct, asked about or settled silently: helo,
    // wurld, helo, xyzzy, qux, world, qux. The two tags do not.
    EXPECT_EQ(outcome.wordsChecked, 7u);
    EXPECT_EQ(outcome.changes, 2u);  // both "helo", the second without asking
    EXPECT_EQ(target.text_, u"<b>hello</b> wurld hello xyzzy qux world qux");
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"helo", u"wurld", u"xyzzy", u"qux"}));
    EXPECT_TRUE(checker->isUserWord(u"xyzzy"));
    // The added word must already be in the file while the checker is still alive, and as its
    // first line, with nothing before it.
    std::ifstream file(folder.file("user.txt"));
    std::string line;
    EXPECT_TRUE(std::getline(file, line) && line == "xyzzy");
}

TEST_F(SpellSessionTest, ChangeMovesTheRestAndCancelOrStopEnds) {
    TextTarget target(u"wurld helo");
    SpellCheckSession session(*checker, target);
    // "big world" is four characters longer than "wurld", so "helo" moves from offset 6 to 10.
    // With the end left at 10 it would fall outside the range. The end has to grow to 14 for the
    // second question to come.
    auto outcome = session.run(0, 10, scripted({{SpellAction::Change, u"big world"}, {SpellAction::Cancel, {}}}));
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(target.text_, u"big world helo");
    EXPECT_EQ(asked.back(), u"helo");  // the range followed the longer replacement

    TextTarget stopped(u"helo helo");
    SpellCheckSession second(*checker, stopped);
    // The stop comes from inside the decider, while the session waits for the answer. The word in
    // hand still counts, the second "helo" is not reached, and the outcome reads as cancelled
    // although the answer was Ignore.
    outcome = second.run(0, 9, [&](const SpellQuery&) {
        second.stop();
        return SpellDecision{SpellAction::Ignore, {}};
    });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.wordsChecked, 1u);
}

TEST_F(SpellSessionTest, SelectionRangeAndQueryContext) {
    TextTarget target(u"helo\nhello wurld world\nqux");
    SpellCheckSession session(*checker, target);
    SpellQuery seen;
    // Offsets 5 to 22 cover just the middle line. "helo" before it and "qux" after it are unknown
    // words too, so a check that left the range would show them to the target.
    session.run(5, 22, [&](const SpellQuery& query) {
        seen = query;
        return SpellDecision{SpellAction::Ignore, {}};
    });
    EXPECT_EQ(seen.word, u"wurld");
    EXPECT_EQ(seen.context, u"hello wurld world");
    // The offset is relative to the context line, not to the text: "wurld" starts at 11 and its
    // line at 5.
    EXPECT_EQ(seen.contextOffset, 6u);
    EXPECT_EQ(target.shown, (std::vector<std::u16string>{u"wurld"}));
    EXPECT_FALSE(seen.suggestions.empty());
    EXPECT_EQ(seen.suggestions.front(), u"world");
}

TEST_F(SpellSessionTest, TwoLeadingCapitalsFollowTheOption) {
    EXPECT_TRUE(checker->isWordCorrect(u"HEllo"));
    // The word was already judged correct above, so the new option must also take effect for words
    // the checker has seen.
    checker->setSpellOptions(SpellChecker::kSpellTwoCapitalsAreErrors);
    EXPECT_FALSE(checker->isWordCorrect(u"HEllo"));
    EXPECT_TRUE(checker->isWordCorrect(u"Hello"));
}

TEST_F(SpellSessionTest, DialogShowsPlainTextAndGivesTheAnswer) {
    // Offset 5 and length 5 pick "wurld" out of its tags. The word is then replaced by one with
    // markup, because a QLabel left to detect the format itself would show it as bold text.
    SpellQuery query = SpellCheckSession::makeQuery(u"a <b>wurld</b> here", 5, 5);
    query.word = u"<b>wurld</b>";
    query.suggestions = {u"world", u"would"};
    SpellCheckDialog dialog(query, nullptr);
    auto* word = dialog.findChild<QLabel*>(QString::fromLatin1(SpellCheckDialog::kWordName));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->textFormat(), Qt::PlainText);
    auto* list = dialog.findChild<QListWidget*>(QString::fromLatin1(SpellCheckDialog::kSuggestionsName));
    auto* changeTo = dialog.findChild<QLineEdit*>(QString::fromLatin1(SpellCheckDialog::kChangeToName));
    ASSERT_TRUE(list && changeTo);
    EXPECT_EQ(changeTo->text(), QStringLiteral("world"));
    // Selecting a row must copy the suggestion to the edit field, since the decision below is
    // expected to carry "would" and not the preset "world".
    list->setCurrentRow(1);
    // The dialog is never run here. The result code alone tells decision() which button was used,
    // and the replacement comes from the current state of the controls.
    const SpellDecision decision = dialog.decision(SpellCheckDialog::resultFor(SpellAction::ChangeAll));
    EXPECT_EQ(decision.action, SpellAction::ChangeAll);
    EXPECT_EQ(decision.replacement, u"would");
    // Qt's QDialog::Rejected is 0, so no action other than Cancel may use that code.
    EXPECT_EQ(dialog.decision(0).action, SpellAction::Cancel);  // closed with the close box

}

TEST_F(SpellSessionTest, RunShowsTheDialogPerWordAndTheEndMessage) {
    TextTarget target(u"helo world wurld");
    SpellCheckSession session(*checker, target);
    ModalReplyScript script;
    // The function is given the dialog before the reply takes effect, so it can type as a user
    // would, and the Change answer then picks up "hello". Replies are used in order: "helo",
    // "wurld", then the end message. "world" is correct and takes none.
    script.reply(ModalReply{SpellCheckDialog::resultFor(SpellAction::Change), {}, {}, [](QDialog& dialog) {
                                dialog.findChild<QLineEdit*>(QString::fromLatin1(SpellCheckDialog::kChangeToName))
                                    ->setText(QStringLiteral("hello"));
                            }});
    script.reply(SpellCheckDialog::resultFor(SpellAction::Cancel));
    script.reply(1);  // the end message
    bool completed = false;
    SpellCheckRunOptions options;
    options.completed = [&] { completed = true; };
    // The text arrives with its default and is replaced only for a cancelled check's end message.
    // Any other string stays as it was.
    options.getString = [](int id, bool cancelled, std::u16string& text) {
        if (id == kEndOfCheckString && cancelled) text = u"Stopped.";
    };
    const auto outcome = runSpellCheck(session, 0, std::u16string::npos, options);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(completed);
    EXPECT_EQ(target.text_, u"hello world wurld");
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].instruction, u"helo");
    EXPECT_EQ(script.shown()[1].instruction, u"wurld");
    // The count is added after the replaced text, and the word at which the user cancelled is
    // included.
    EXPECT_EQ(script.shown()[2].text, u"Stopped.\n\n3 words checked.");
}

TEST_F(SpellSessionTest, LiveSpellingCachesLinesAndWords) {
    LiveSpelling live(checker);
    bool changed = false;
    // Ranges are offset and length in the full line, tags included: "wurld" starts at 6, and
    // "helo" at 15, behind the "<b>".
    EXPECT_EQ(live.lineMisspellings(0, u"hello wurld <b>helo</b>", &changed),
              (std::vector<LiveSpelling::Range>{{6, 5}, {15, 4}}));
    EXPECT_TRUE(changed);
    live.lineMisspellings(0, u"hello wurld <b>helo</b>", &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(live.lineMisspellings(0, u"hello world", &changed), std::vector<LiveSpelling::Range>{});
    EXPECT_TRUE(changed);
    // A word added to the user's list counts once the verdicts are forgotten.
    ASSERT_TRUE(checker->addUserWord(u"wurld"));
    live.clear();
    EXPECT_EQ(live.lineMisspellings(1, u"wurld"), std::vector<LiveSpelling::Range>{});
    live.forgetLinesFrom(1);
    EXPECT_EQ(live.cachedLineCount(), 0u);
}

// Live spelling checks text content only: each line starts in the state the lines above left (inside a tag
// spanning lines, a script, a style), and entity names are no words.
TEST_F(SpellSessionTest, LiveSpellingChecksOnlyTextContentFromEachLinesStart) {
    using Range = LiveSpelling::Range;
    const std::vector<std::u16string> page = {
        u"<p title=\"hello",
        u" wurld\">hello &nbsp; wurld</p>",
        u"<script type=\"text/javascript\">",
        u"var helo = documentz.getElementById(\"x\");",
        u"</script><style>",
        u"body { colr: red; }",
        u"</style> colour wurld",
    };
    const std::vector<std::vector<Range>> expected = {{}, {{21, 5}}, {}, {}, {}, {}, {{16, 5}}};
    LiveSpelling live(checker);
    SpellTextScanner::State state = SpellTextScanner::State::Text;
    for (std::size_t line = 0; line < page.size(); ++line) {
        SCOPED_TRACE(line);
        const auto index = static_cast<std::int32_t>(line);
        EXPECT_EQ(live.lineMisspellings(index, page[line], nullptr, state), expected[line]);
        // The lines must be walked in order, as each start state is the end state of the line
        // before.
        state = live.stateAfter(page[line], state);
    }
    EXPECT_EQ(state, SpellTextScanner::State::Text);
    // The same text starting elsewhere is checked again: read from a text start, line 1 begins with a word.
    bool changed = false;
    // Index and text are the same as in the loop and only the start state differs, so a cache that
    // compared the text alone would return the old ranges.
    EXPECT_EQ(live.lineMisspellings(1, page[1], &changed), (std::vector<Range>{{1, 5}, {21, 5}}));
    EXPECT_TRUE(changed);
}

TEST_F(SpellSessionTest, BadInputEndsCleanly) {
    const std::u16string hugeWord(1 << 20, u'a');
    std::u16string invalid = u"helo \xD800 wor\xDC00ld \xDBFF";
    const std::u16string texts[] = {u"\n\n   \n\t\n", hugeWord, invalid,
                                    u"hello \u043c\u0438\u0440 \u4e16\u754c \u0645\u0631\u062d\u0628\u0627"};
    for (const std::u16string& text : texts) {
        TextTarget target(text);
        SpellCheckSession session(*checker, target);
        // Ignore is the answer to every question, so the run has to reach the end of the text by
        // itself.
        const auto outcome = session.run(0, text.size(), [](const SpellQuery&) {
            return SpellDecision{SpellAction::Ignore, {}};
        });
        EXPECT_FALSE(outcome.cancelled);
        LiveSpelling live(checker);
        // The ranges do not matter here, only that the call returns.
        live.lineMisspellings(0, text);
    }
}

TEST_F(SpellSessionTest, MissingDictionaryAndOddWordFiles) {
    SpellChecker::Configuration configuration = checker->configuration();
    configuration.mainDictionaries = {u"absent"};
    {
        // The inner block closes the stream, so the file is complete before the checker reads it.
        std::ofstream big(folder.file("big.txt"), std::ios::binary);
        for (int i = 0; i < 100000; ++i) big << "word" << i << "\n";
    }
    {
        std::ofstream binary(folder.file("binary.bin"), std::ios::binary);
        // As 37 is odd, the product runs through all 256 byte values in every 256 steps, so zero
        // bytes, line ends and invalid UTF-8 all occur.
        for (int i = 0; i < 4096; ++i) binary.put(static_cast<char>(i * 37));
    }
    // An unreadable dictionary pair: its files are folders.
    std::filesystem::create_directory(folder.file("broken.aff"));
    std::filesystem::create_directory(folder.file("broken.dic"));
    for (const char* file : {"big.txt", "binary.bin"}) {
        SCOPED_TRACE(file);
        configuration.userWordFile = utf8ToUtf16(folder.file(file).string());
        checker->setConfiguration(configuration);
        EXPECT_FALSE(checker->hasLoadedDictionary());
        // With no dictionary loaded even a proper word counts as wrong, so callers need
        // hasLoadedDictionary() to tell this from a real misspelling.
        EXPECT_FALSE(checker->isWordCorrect(u"hello"));
        EXPECT_TRUE(checker->suggestions(u"helo").empty());
        // The string_view makes this compare the characters. Two plain char pointers would be
        // compared by address.
        if (std::string_view(file) == "big.txt") {
            // This is the last of the 100000 entries, so finding it shows that the list was not
            // cut short.
            EXPECT_TRUE(checker->isUserWord(u"word99999"));
        }
    }
    configuration.mainDictionaries = {u"broken"};
    checker->setConfiguration(configuration);
    EXPECT_FALSE(checker->hasLoadedDictionary());
}
