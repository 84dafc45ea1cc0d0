// spellcheck_test.cpp - the spell-check job and the spelling options through the engine's exports, with a test
// host standing in for the editor's spell checker: words, positions, counts, markup, the host's failures, one
// parse at a time, and outsized input.
#include "tests/engine/engineloader.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// The test host: a parser of ASCII letter runs with the counts of the editor's parser, and a word list.
struct TestHost {
    std::mutex mutex;  // the host's own lock for its records, not the engine's
    std::u16string text;
    // Index of the next unread unit of text; a new parse sets it to 0 and request 32 moves it past
    // the word it answers.
    std::size_t position = 0;
    // Owns the characters behind the pointer that request 32 answers, so that pointer holds until
    // the next request 32.
    std::u16string word;
    bool parser = false;
    // Characters that are neither word characters nor white space, passed on the way to the latest
    // word; each word request that is carried out starts it at 0.
    std::int32_t nonLetters = 0;
    // Hyphens and underscores since the last white space in the gap before the latest word.
    std::int32_t joiners = 0;
    // The same count for the gap before the word preceding the latest one.
    std::int32_t previousJoiners = 0;
    // Looked up by exact case, hence both "the" and "The"; "teh" is left out on purpose as the
    // misspelling of these tests.
    std::set<std::u16string> known = {u"the", u"The", u"cat", u"sat", u"on", u"mat", u"end", u"café", u"A"};
    // Request codes in the order they came, whatever was answered.
    std::vector<std::int32_t> requests;
    // A negative value is answered to a parse start and no parser is opened; with any other value
    // the start answers 1.
    std::intptr_t startAnswer = 1;
    int wordsBeforeNull = -1;  // >= 0: request 32 answers null after that many words
    std::atomic<int> parsesAtOnce{0};
    std::atomic<int> overlaps{0};
    /// Set: the next parse says so through entered, then waits for release (a long check).
    std::promise<void>* entered = nullptr;
    std::shared_future<void> release;
};

// Global because the callback is a plain function without a context argument; it is set for the
// length of one test.
TestHost* host = nullptr;

// Takes ASCII letters and every unit from 0xC0 up except U+FFFD. So é (0xE9) belongs to a word,
// while digits and the replacement character part words.
bool isWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xFFFD);
}

// Books one character of the gap before a word. White space clears the joiners, so the gap " - "
// leaves nonLetters at 1 but joiners at 0, while "-" alone leaves both at 1.
void count(char16_t c) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
        host->joiners = 0;
        return;
    }
    if (isWordChar(c)) return;
    ++host->nonLetters;
    if (c == u'-' || c == u'_') ++host->joiners;
}

// Speaks the whole spelling protocol: 8 or 72 opens a parse, 32 gives the next word, 128 and 256
// give the counts belonging to that word, 1 looks a word up and 16 frees the parser. The counts
// must be asked for before the next 32 overwrites them.
std::intptr_t testCallback(const char16_t* text, std::int32_t request) {
    host->requests.push_back(request);
    switch (request) {
    case 8:
    case 72:
        if (host->startAnswer < 0) return host->startAnswer;
        // Taking the pointer out makes this a one-time stop: a later parse neither blocks nor
        // calls set_value again, which would throw on a promise already set.
        if (std::promise<void>* entered = std::exchange(host->entered, nullptr)) {
            entered->set_value();
            host->release.wait();
        }
        if (!host->parser && host->parsesAtOnce.fetch_add(1) > 0) ++host->overlaps;
        host->parser = true;
        // A null text is read as empty, because a string cannot be built from a null pointer.
        host->text = text ? text : u"";
        host->position = 0;
        host->joiners = host->previousJoiners = 0;
        return 1;
    case 16:
        // A free can come without an open parser, as after a refused start; the count must not
        // drop below zero then.
        if (host->parser) host->parsesAtOnce.fetch_sub(1);
        host->parser = false;
        return 0;
    case 32: {
        // Null is the host's failure answer, unlike the end of the text, which answers an empty
        // word.
        if (!host->parser || host->wordsBeforeNull == 0) return 0;
        if (host->wordsBeforeNull > 0) --host->wordsBeforeNull;
        host->nonLetters = 0;
        // Saved before the reset. In "the-the" the second word is read with joiners 1 and
        // previousJoiners 0; the request after it moves that 1 into previousJoiners.
        host->previousJoiners = host->joiners;
        host->joiners = 0;
        std::size_t& i = host->position;
        while (i < host->text.size() && !isWordChar(host->text[i])) count(host->text[i++]);
        const std::size_t start = i;
        while (i < host->text.size() && isWordChar(host->text[i])) ++i;
        // At the end of the text start equals the size, so this is an empty string and the answer
        // is a valid pointer to a terminator.
        host->word = host->text.substr(start, i - start);
        return reinterpret_cast<std::intptr_t>(host->word.c_str());
    }
    case 128:
        return host->nonLetters;
    case 256:
        return host->previousJoiners;
    case 1:
        return host->known.count(text) ? 1 : 0;
    default:
        return 0;
    }
}

// Gives each test its own host and configuration, and ties that host to the engine by the spelling
// callback for the length of the test.
class SpellCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &testHost;
        // A failure here skips the test's body, but TearDown still runs, with configuration left
        // at -1.
        ASSERT_EQ(e.ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&testCallback)), 0);
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    }
    void TearDown() override {
        // Unregistered before host becomes null, since the callback uses host without a check.
        e.ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, nullptr);
        e.ZOLFreeHandle(configuration, 0);
        host = nullptr;
    }

    /// Runs a spell job on lines; the result handle, or -1 with the job's error text in error.
    std::int32_t run(std::initializer_list<const char16_t*> lines, std::u16string* error = nullptr) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_SPELLING);
        for (const char16_t* line : lines) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line);
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        if (error) {
            // Read and copied while the job still exists; the handle is freed below.
            const char16_t* text = e.ZOLGetStringW(job, ZOLENGINE_JOB_ERROR_TEXT);
            *error = text ? text : u"";
        }
        // The result has a handle of its own that outlives the job; the caller reads it and frees
        // it.
        e.ZOLFreeHandle(job, 0);
        return result;
    }

    // The defaulted comparison lets a test check a whole list of messages at once, order included.
    struct Message {
        std::u16string text;
        std::int32_t type, line, character, span;
        bool operator==(const Message&) const = default;
    };
    // Message indexes run from 1 to n. A count of zero or below gives an empty list.
    std::vector<Message> messages(std::int32_t result) {
        std::vector<Message> out;
        const std::int32_t n = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES);
        for (std::int32_t i = 1; i <= n; ++i) {
            out.push_back({e.ZOLGetString2W(result, ZOLENGINE_RESULT_MESSAGE_TEXT, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_LINE, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_CHARACTER, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_SPAN, i)});
        }
        return out;
    }

    const EngineExports& e = boundEngine();
    TestHost testHost;
    std::int32_t configuration = -1;
};

constexpr std::int32_t kWarning = ZOLENGINE_MESSAGE_WARNING;

TEST_F(SpellCheckTest, ReportsMisspellingsAndRepeatedWordsAtTheirPlaces) {
    const std::int32_t result =
        run({u"<p title=\"teh\">The the cat sat on teh mat.</p>", u"<!-- teh --><p>teh <b>end</b> end</p>"});
    ASSERT_GT(result, 0);
    const std::vector<Message> expected = {
        {u"Repeated word: \"the\"", kWarning, 1, 20, 3},
        {u"Possible misspelling: \"teh\"", kWarning, 1, 35, 3},
        {u"Possible misspelling: \"teh\"", kWarning, 2, 16, 3},
    };
    EXPECT_EQ(messages(result), expected);  // "end</b> end" is split by markup: not a repeat
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MISSPELLINGS), 1);  // unique words
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_REPEATED_WORDS), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_WARNINGS), 3);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS), 0);
    // The texts are counted while parsing, and the parser is freed at the end.
    EXPECT_EQ(testHost.requests.front(), 72);
    EXPECT_EQ(testHost.requests.back(), 16);
    e.ZOLFreeHandle(result, 0);
}

// The message-ID settings (13000 type, 13001 shown) hold for spelling messages as for every other message.
TEST_F(SpellCheckTest, MessageIdSettingsHoldForSpellingMessages) {
    std::int32_t result = run({u"the the teh"});
    ASSERT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES), 2);
    // The IDs are taken from a first run instead of being written here; the repeat at character 5
    // comes before the misspelling at 9.
    const std::int32_t repeated = e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_ID, 1);
    const std::int32_t misspelt = e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_ID, 2);
    // With equal IDs, switching one message off would silence the other too.
    ASSERT_NE(repeated, misspelt);
    e.ZOLFreeHandle(result, 0);

    ASSERT_EQ(e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, repeated, 0), 0);
    constexpr std::int32_t kOverride = ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE;
    ASSERT_EQ(e.ZOLSetInteger2(configuration, kOverride, misspelt, ZOLENGINE_MESSAGE_ERROR), 0);
    result = run({u"the the teh"});
    const std::vector<Message> expected = {{u"Possible misspelling: \"teh\"", ZOLENGINE_MESSAGE_ERROR, 1, 9, 3}};
    EXPECT_EQ(messages(result), expected);
    // The totals follow the overridden type, not the one the message had at first.
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_WARNINGS), 0);
    e.ZOLFreeHandle(result, 0);
}

TEST_F(SpellCheckTest, SkipsMarkupScriptsAndStylesAndDecodesReferences) {
    const std::int32_t result = run({u"<style>p { colr: red }</style><script>var teh = 1;</script>",
                                     u"<p>A caf&eacute; &amp; teh <?php echo $teh ?></p>"});
    ASSERT_GT(result, 0);
    // "café" is one known word; "teh" sits after "A café &amp; ", its references counted as written.
    const std::vector<Message> expected = {{u"Possible misspelling: \"teh\"", kWarning, 2, 24, 3}};
    // The place counts the source text: <p> takes 3, "A " 2, "caf&eacute; " 12 and "&amp; " 6,
    // together 23, so "teh" starts at 24. The words in the style, the script and the PHP block
    // give no message.
    EXPECT_EQ(messages(result), expected);
    e.ZOLFreeHandle(result, 0);
}

TEST_F(SpellCheckTest, RepeatsOnlyAcrossWhiteSpaceAndOnlyWhenAskedFor) {
    struct Case {
        const char16_t* line;
        std::int32_t repeats;
    };
    // The single "the" shows that the end of the text is no repeat. A comma, a hyphen or a tag
    // between the words prevents one, while two spaces or another case do not.
    const Case cases[] = {
        {u"the the", 1}, {u"the\n", 0}, {u"the  THE", 1}, {u"the, the", 0}, {u"the-the", 0}, {u"the <i>the</i>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        const std::int32_t result = run({c.line});
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_REPEATED_WORDS), c.repeats);
        e.ZOLFreeHandle(result, 0);
    }
    // A word repeated over a line break is a repeat: the lines are one text.
    std::int32_t result = run({u"<p>the", u"the</p>"});
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_REPEATED_WORDS), 1);
    e.ZOLFreeHandle(result, 0);

    ASSERT_EQ(e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_SPELLING_OPTIONS, ZOLENGINE_SPELLING_REPEATED_WORDS, 0), 0);
    result = run({u"the the teh"});
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_REPEATED_WORDS), -1);  // not looked for
    // What remains is the misspelling; the option affects repeats alone.
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES), 1);
    e.ZOLFreeHandle(result, 0);
}

TEST_F(SpellCheckTest, FailsWithAReasonWhenTheHostCannotParse) {
    std::u16string error;
    testHost.startAnswer = -1;
    EXPECT_EQ(run({u"teh cat"}, &error), -1);
    EXPECT_EQ(error, u"The spell checker could not parse the document.");
    EXPECT_EQ(testHost.requests.back(), 16);  // freed all the same

    // With no callback there is no host to ask, and the job gives a different reason.
    e.ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, nullptr);
    EXPECT_EQ(run({u"teh cat"}, &error), -1);
    EXPECT_EQ(error, u"No spell checker is available to the engine.");
}

TEST_F(SpellCheckTest, ANullWordEndsTheParse) {
    testHost.wordsBeforeNull = 1;
    const std::int32_t result = run({u"<p>teh cat</p><p>teh</p>"});
    ASSERT_GT(result, 0);
    // The host gives the first "teh" and then null, so the "teh" of the second paragraph is never
    // reached.
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES), 1);
    // After the null answer no further run is handed to the host.
    EXPECT_EQ(std::count(testHost.requests.begin(), testHost.requests.end(), 72), 1);
    e.ZOLFreeHandle(result, 0);
}

TEST_F(SpellCheckTest, OutsizedAndInvalidInputGetsItsDocumentedAnswers) {
    const std::u16string megaWord(1 << 20, u'x');
    const std::u16string longWords = std::u16string(10000, u'y') + u" " + std::u16string(10000, u'y');
    std::u16string invalid = u"teh ";
    invalid += static_cast<char16_t>(0xD800);  // a lone surrogate reads as U+FFFD
    invalid += u" cat";
    const std::int32_t mega = run({megaWord.c_str()});
    ASSERT_GT(mega, 0);
    // The message quotes the first 64 characters and an ellipsis, while the span below still
    // covers all 1,048,576.
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(mega, ZOLENGINE_RESULT_MESSAGE_TEXT, 1)),
              u"Possible misspelling: \"" + std::u16string(64, u'x') + u"...\"");
    EXPECT_EQ(e.ZOLGetInteger2EZ(mega, ZOLENGINE_RESULT_MESSAGE_SPAN, 1), 1 << 20);
    e.ZOLFreeHandle(mega, 0);

    const std::int32_t repeated = run({longWords.c_str()});
    // Two occurrences of one unknown word count once, and the second is also a repeat.
    EXPECT_EQ(e.ZOLGetIntegerEZ(repeated, ZOLENGINE_RESULT_MISSPELLINGS), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(repeated, ZOLENGINE_RESULT_REPEATED_WORDS), 1);
    e.ZOLFreeHandle(repeated, 0);

    const std::int32_t odd = run({invalid.c_str()});
    // The replacement character is no word to this host and "cat" is known, which leaves "teh" at
    // character 1.
    EXPECT_EQ(e.ZOLGetIntegerEZ(odd, ZOLENGINE_RESULT_MESSAGES), 1);
    EXPECT_EQ(e.ZOLGetInteger2EZ(odd, ZOLENGINE_RESULT_MESSAGE_CHARACTER, 1), 1);
    e.ZOLFreeHandle(odd, 0);
}

TEST_F(SpellCheckTest, TwoThreadsNeverInterleaveTheirParses) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    std::mutex requestsMutex;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
                e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_SPELLING);
                e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"<p>teh cat</p><p>sat on teh mat</p>");
                const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
                // Each paragraph holds one "teh", so 2 is right in all 20 rounds of both threads.
                // Failures are counted here and checked after the join.
                if (result < 0 || e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES) != 2) ++failures;
                e.ZOLFreeHandle(result, 0);
                e.ZOLFreeHandle(job, 0);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(testHost.overlaps.load(), 0);
}

TEST_F(SpellCheckTest, SpellingOptionsAskTheHostForItsSetUp) {
    EXPECT_EQ(e.ZOLSpellCheckW(ZOLENGINE_SPELLING_OPTIONS), 0);
    // The dialog request is the sole one: opening the options starts no parse.
    EXPECT_EQ(testHost.requests, std::vector<std::int32_t>{ZOLENGINE_SPELL_SETUP_DIALOG});
    EXPECT_EQ(e.ZOLSpellCheckW(31001), -1);
    e.ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, nullptr);
    EXPECT_EQ(e.ZOLSpellCheckW(ZOLENGINE_SPELLING_OPTIONS), -1);
}

TEST_F(SpellCheckTest, SpellingOptionsNeverWaitForACheckOnAnotherThread) {
    std::promise<void> entered;
    std::promise<void> release;
    std::future<void> checking = entered.get_future();
    // Both fields must be set before the thread starts, because its first parse reads them.
    testHost.entered = &entered;
    testHost.release = release.get_future().share();
    std::thread job([this] { e.ZOLFreeHandle(run({u"teh cat"}), 0); });
    checking.wait();  // the check holds the spelling callback now
    // The other thread stays inside the callback until release is set below, so a call that waited
    // for it would hang this test.
    EXPECT_EQ(e.ZOLSpellCheckW(ZOLENGINE_SPELLING_OPTIONS), ZOLENGINE_SPELLING_BUSY);
    release.set_value();
    job.join();
    // Cleared after the join, when the job's thread no longer adds to the list.
    testHost.requests.clear();
    // Busy passes with the check: the same call now reaches the host.
    EXPECT_EQ(e.ZOLSpellCheckW(ZOLENGINE_SPELLING_OPTIONS), 0);
    EXPECT_EQ(testHost.requests, std::vector<std::int32_t>{ZOLENGINE_SPELL_SETUP_DIALOG});
}

}  // namespace
