// batchwizardjobclass_test.cpp - tests of the batch job record: the progress log's level, replace, hand-over and
// abort rules, the repeat of important messages, the user-function hooks and their answer reading, "_JOB", and
// the hand-over and deletion across threads.
#include "batch/batchwizardjobclass.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "program/batchwizclass.h"
#include "program/programlinks.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Fixture for a job that runs without a window. Lines go from the job's buffer to the host, which
// records what it was shown, and scripts are put straight into the job's interpreter so that hooks
// can be called directly. The host and the settings are declared before the job and therefore
// outlive it.
class BatchJob : public testing::Test {
protected:
    HeadlessJobHost host;
    batchwizclass settings;
    std::unique_ptr<BatchWizardJobClass> job;
    FunctionThread controlThread;

    void SetUp() override {
        settings.optionFlags &= ~0x200u;    // verbosity Normal: levels 1 and 2
        settings.optionFlags2 &= ~0x1000u;
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        // Progress lines are handed over only while the job has a control thread. Tests that make
        // a new job and look at its lines have to set this again.
        job->controlThread = &controlThread;
    }
    // Replaces the whole program, so functions of an earlier script are gone. A fatal assertion
    // leaves only this helper, not the test, and then functionsLoaded keeps its old value.
    void load(std::u16string_view script) {
        job->interpreter.program = tokenized(script);
        ASSERT_FALSE(job->interpreter.program->errors->hasError) << "tokenizer";
        job->functionsLoaded = 1;
    }
    /// Hands the buffer over and returns the texts shown so far.
    std::vector<std::u16string> shownTexts() {
        // The flush comes first because lines wait in the buffer until 30 have gathered. The
        // host's list keeps growing, so a test that calls this several times clears host.shown in
        // between.
        job->flushProgressLines();
        std::vector<std::u16string> texts;
        for (const auto& line : host.shown) texts.push_back(line.text);
        return texts;
    }
    // Returns the notation of describe(): "unset" for a variable that does not exist, "s:"
    // followed by the text for a string. Looking a variable up this way does not create it.
    std::u16string var(const char16_t* name) { return describe(job->interpreter.variables.findValue(name)); }
};

using Texts = std::vector<std::u16string>;

// ---- progress log ----

TEST_F(BatchJob, LevelsFollowTheLiveVerbosity) {
    struct Case {
        std::int32_t verbosity;
        bool one, two, three;
    };
    const Case cases[] = {
        {2, true, true, false},    // Moderate
        {1, true, false, false},   // Minimum
        {3, true, true, true},     // Maximum
    };
    // The job's settings were copied when it was made: a change of verbosity reaches it all the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verbosity);
        // Changes the settings object after the job was made. The job has to look at it on each
        // check for the new level to take effect.
        settings.setVerbosity(c.verbosity);
        EXPECT_EQ(job->messageLevelEnabled(1), c.one);
        EXPECT_EQ(job->messageLevelEnabled(2), c.two);
        EXPECT_EQ(job->messageLevelEnabled(3), c.three);
        // Levels below 1 and above 3 are off at each verbosity, Maximum included.
        EXPECT_FALSE(job->messageLevelEnabled(0));
        EXPECT_FALSE(job->messageLevelEnabled(4));
        // Compares the growth of the buffer, not its size. The three cases add 1, 0 and 2 lines,
        // too few to trigger a hand-over that would set the count back to 0.
        const std::int32_t before = job->pendingLineCount;
        job->addProgressLine(2, u"two", 1);
        job->addProgressLine(3, u"three", 1);
        EXPECT_EQ(job->pendingLineCount - before, (c.two ? 1 : 0) + (c.three ? 1 : 0));
    }
}

TEST_F(BatchJob, ReplaceRuleDropsOnlyAPreviousReplacingCompleteLine) {
    // A line is dropped only if it was added as a replacing line (0x19 here) and its text contains
    // "% complete". This one fails the first condition. Of the seven lines added, five are shown.
    job->addProgressLine(1, u"plain 5% complete", 1);      // not a replacing line: stays
    job->addProgressLine(1, u"10% complete", 0x19);
    job->addProgressLine(1, u"20% COMPLETE", 0x19);         // replaces the line before, ignoring case
    job->addProgressLine(1, u"replacing, no percentage", 0x19);   // replaces "20% COMPLETE"
    job->addProgressLine(1, u"30% complete", 0x19);         // the line before has no "% complete": appended
    job->addProgressLine(1, u"other", 1);
    job->addProgressLine(1, u"40% complete", 0x19);         // after an ordinary line: appended
    // A replacing line drops the replacing "% complete" line before it, whatever its own text.
    EXPECT_EQ(shownTexts(), (Texts{u"plain 5% complete", u"replacing, no percentage",
                                   u"30% complete", u"other", u"40% complete"}));
}

TEST_F(BatchJob, HandsOverAtThirtyLinesAndOnFlushReusingEntries) {
    // One line short of the limit, so nothing may have reached the host yet. The next line fills
    // the buffer and is handed over with the other 29.
    for (int i = 1; i <= 29; ++i) job->addProgressLine(1, u"line", 1);
    EXPECT_EQ(host.handOvers, 0);
    job->addProgressLine(1, u"line 30", 1);
    EXPECT_EQ(host.handOvers, 1);
    EXPECT_EQ(job->pendingLineCount, 0);
    // 0x81 asks for an immediate hand-over, so this line does not wait for 29 more. It arrives
    // with 0x200 added to its flags, as 0x281.
    job->addProgressLine(1, u"now", 0x81);
    EXPECT_EQ(host.handOvers, 2);
    EXPECT_EQ(host.shown.back().text, u"now");
    EXPECT_EQ(host.shown.back().flags, 0x281);
    // Sixty lines fill the buffer twice. A size of 30 afterwards, with no line pending, shows that
    // the entries stay in place and only the count goes back.
    for (int i = 0; i < 60; ++i) job->addProgressLine(1, u"more", 1);
    EXPECT_EQ(job->pendingLines.size(), 30u) << "entries are reused, not reallocated";

    // Even the flag for an immediate hand-over has no effect now, and the line stays in the
    // buffer.
    job->controlThread = nullptr;  // no control thread: lines wait
    job->addProgressLine(1, u"waits", 0x81);
    EXPECT_EQ(job->pendingLineCount, 1);
}

TEST_F(BatchJob, AbortLineOnceAndLinesThatAreNotLogged) {
    // A null text without the abort flag adds nothing, and the 0x21 line is left out as well.
    job->addProgressLine(1, nullptr, 1);
    job->addProgressLine(1, u"not logged", 0x21);
    // Flag 4 writes the fixed abort text in place of the one given. The second call adds nothing,
    // so the log says only once that processing was aborted. The line is shown with flags of its
    // own, 0x202.
    job->addProgressLine(1, u"ignored text", 4);
    job->addProgressLine(1, nullptr, 4);
    const Texts texts = shownTexts();
    ASSERT_EQ(texts, Texts{u"*** Processing aborted due to problem or by user request. ***"});
    EXPECT_EQ(host.shown[0].flags, 0x202);
}

TEST_F(BatchJob, RepeatsImportantMessages) {
    // With no messages, a single sentence stands between the two rules, and neither a count nor a
    // repeat follows.
    job->repeatImportantMessages();
    EXPECT_EQ(shownTexts(), (Texts{u"-----------", u"No important messages or errors were generated for this job.",
                                   u"-----------"}));
    host.shown.clear();

    job->importantMessages.addStringEx2(u"broken", nullptr, 0);
    // Errors are counted apart from the messages. One message that is also an error gives "1 (out
    // of 1 important message)", all in the singular.
    job->importantErrorCount = 1;
    job->repeatImportantMessages();
    EXPECT_EQ(shownTexts(),
              (Texts{u"-----------", u"Error messages: 1 (out of 1 important message)",
                     u"The following is a repeat of the 1 important message (or error) that was generated:",
                     u"1: broken", u"The above is a repeat of the 1 important message (or error) that was generated.",
                     u"-----------"}));
    // The count line is marked with 0x42 when there are errors. Further down, with the error count
    // at 0, the 0x2 bit must be missing from it.
    EXPECT_EQ(host.shown[1].flags & 0x42, 0x42);
    host.shown.clear();

    job->importantMessages.addStringEx2(u"note", nullptr, 0);
    job->importantErrorCount = 0;
    job->repeatImportantMessages();
    const Texts texts = shownTexts();
    // Two rules, the count, the opening sentence, two numbered messages and the closing sentence
    // make 7. The check is fatal because the texts are indexed next.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[1], u"Error messages: 0 (out of 2 important messages)");
    EXPECT_EQ(host.shown[1].flags & 0x2, 0);
    EXPECT_EQ(texts[2], u"The following is a repeat of the 2 important messages and errors that were generated:");
    EXPECT_EQ(texts[4].rfind(u"2: ", 0), 0u);
    EXPECT_EQ(texts[5], u"The above is a repeat of 2 important messages and errors that were generated.");
}

TEST_F(BatchJob, HandOverFromAWorkerRunsOnTheMainThread) {
    // The worker adds 46 lines. The first 30 make one hand-over, and the other 15 go with "last",
    // whose flag forces the second.
    FunctionThread worker([&] {
        for (int i = 0; i < 45; ++i) job->addProgressLine(1, u"from worker", 1);
        job->addProgressLine(1, u"last", 0x81);
    });
    worker.Start();
    // The hand-overs run on this thread while it waits for the worker, which is why the wait is
    // not a plain loop on finished() with no work done in between.
    waitForEnd([&] { return worker.finished(); });
    EXPECT_EQ(host.handOvers, 2);
    EXPECT_FALSE(host.handOverOffMain);
    EXPECT_EQ(host.shown.size(), 46u);
}

// ---- hooks ----

TEST_F(BatchJob, WithoutFunctionsNoHookRunsAndNoVariableIsMade) {
    // With no functions loaded the hook returns the rule's own value, once no and once yes, and
    // must not set up its variables on the way.
    EXPECT_FALSE(job->hookTargetCanAdd(u"a.htm", false));
    EXPECT_TRUE(job->hookTargetCanAdd(u"a.htm", true));
    EXPECT_FALSE(job->callUserFunction(u"onFunctionsLoad", -1, nullptr, 0x10));
    EXPECT_EQ(var(u"otca_add"), u"unset");
    EXPECT_EQ(var(u"otca_target"), u"unset");
}

TEST_F(BatchJob, ReadsHookAnswersByType) {
    struct Case {
        const char16_t* body;
        bool rule;
        bool added;
    };
    // Where the script gives an answer, the rule is set to the opposite, so a hook that just
    // returned the rule would fail. In the two cases with an empty body the rule comes back
    // unchanged.
    const Case cases[] = {
        {u"$otca_add = 0;", true, false},
        {u"$otca_add = 5;", false, true},
        {u"$otca_add = 2.9;", false, true},
        {u"$otca_add = -0.5;", true, false},     // truncated toward zero
        {u"$otca_add = '12 pages';", false, true},
        {u"$otca_add = 'no';", true, false},    // no leading number
        {u"$otca_add = '-3';", false, true},
        {u"$otca_add[0] = 1;", true, false},    // an array
        {u"", false, false},                   // untouched: the rule's value stands
        {u"", true, true},
        {u"unDefine('otca_add');", false, true},   // missing: yes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(utf16ToUtf8(c.body)) + (c.rule ? " rule yes" : " rule no"));
        // A new job for each case, so that an otca_add left as an array or removed by one script
        // cannot influence the next.
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        load(std::u16string(u"function onTargetCanAdd() { ") + c.body + u" }");
        EXPECT_EQ(job->hookTargetCanAdd(u"http://x/a.htm", c.rule), c.added);
        EXPECT_EQ(var(u"otca_target"), u"s:http://x/a.htm");
    }
}

TEST_F(BatchJob, FailingHooksWriteOneErrorLineAndKeepTheDefault) {
    struct Case {
        const char16_t* script;
        const char16_t* errorPart;
    };
    // Each script first answers no and then fails. The hook still has to return the default yes,
    // so an answer given before an error does not count.
    const Case cases[] = {
        {u"function onTargetCanAdd() { $otca_add = 0; nope(); }", u"nope()"},
        {u"function onTargetCanAdd() { $otca_add = 0; onTargetCanAdd(); }", u""},  // endless recursion
        {u"function onTargetCanAdd() { $otca_add = 0; $a = 1 / 0; }", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.script));
        // The host is shared by the cases and still holds the lines of the previous one.
        host.shown.clear();
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
        load(c.script);
        // Two calls show that the job can run the hook again after a failure, and that each
        // failure is logged separately.
        EXPECT_TRUE(job->hookTargetCanAdd(u"a", true));
        EXPECT_TRUE(job->hookTargetCanAdd(u"b", true));
        const Texts texts = shownTexts();
        ASSERT_EQ(texts.size(), 2u) << "one line per call";
        EXPECT_EQ(texts[0].rfind(u"An error occurred in the onTargetCanAdd() user function: ", 0), 0u);
        // An empty errorPart is found in any text, so for the recursion and the division only the
        // opening of the line is fixed.
        EXPECT_NE(texts[0].find(c.errorPart), std::u16string::npos);
        EXPECT_EQ(host.shown[0].flags & 0x2, 0x2);
    }
}

TEST_F(BatchJob, AbortEndsLoopingAndSleepingHooks) {
    for (const char16_t* script : {u"function onTargetCanAdd() { $otca_add = 0; while (1) { } }",
                                   u"function onTargetCanAdd() { $otca_add = 0; sleep(100000000); $otca_add = 0; }"}) {
        SCOPED_TRACE(utf16ToUtf8(script));
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        load(script);
        // Set before the hook starts, so the script meets the abort as soon as it is checked. It
        // goes back to 0 right after the call, before the next script is loaded.
        host.processing = BatchWizardJobClass::kProcessingAbort;
        const bool added = job->hookTargetCanAdd(u"a", true);
        host.processing = 0;
        // The loop ends with an error, so the default stands; sleep returns early and the script goes on.
        EXPECT_EQ(added, std::u16string_view(script).find(u"while") != std::u16string_view::npos);
    }
}

TEST_F(BatchJob, HooksWithAnswerVariables) {
    // Several of these hooks use one variable for both directions: the script reads the value from
    // it and may write another, which the hook passes back through its reference argument.
    load(u"function onTargetExpandFolder() { $seen = $otef_folder; $current = CurrentTarget; $otef_folder = '/other'; }\n"
         u"function onCookieSending() { $sent = $ocs_data + '|' + $ocs_url; $ocs_data = 'b=2'; }\n"
         u"function onCookieReceived() { if ($ocr_url == 'http://no/') { $ocr_accept = 0; } $ocr_url = 'http://z/'; }\n"
         u"function onLinkCanLinkCheck() { $olclc['why'] = $olclc_link; }\n"
         u"function onLinkReportAdding() { if ($olra_linktype == 'skip') { $olra_add = 0; } $c = $olra_comment; }\n"
         u"function onBeforeReportOpen() { $obro_open = 0; }");
    auto target = std::make_unique<BatchWizTargetClass>(job.get());
    target->text.setString(u"/data/site/");

    StrStoreW folder(u"/data/site/");
    // The script sees the folder without its trailing slash, "/data/site", while the replacement
    // comes back just as the script wrote it.
    job->hookTargetExpandFolder(target.get(), folder);
    EXPECT_EQ(folder.toU16String(), u"/other");
    EXPECT_EQ(var(u"seen"), u"s:/data/site");
    EXPECT_NE(var(u"current"), u"none") << "CurrentTarget is the folder target";

    StrStoreW cookies(u"a=1");
    // The return value says whether to go on, and the cookie text is changed in place. The script
    // copies its inputs to "sent" first, so both can be checked afterwards.
    EXPECT_TRUE(job->hookCookieSending(target.get(), u"http://x/", cookies));
    EXPECT_EQ(cookies.toU16String(), u"b=2");
    EXPECT_EQ(var(u"sent"), u"s:a=1|http://x/");

    StrStoreW url(u"http://y/"), cookie(u"c=3");
    EXPECT_TRUE(job->hookCookieReceived(target.get(), url, cookie));
    EXPECT_EQ(url.toU16String(), u"http://z/");
    // For this address the script sets ocr_accept to 0, and the cookie is refused.
    url.setString(u"http://no/");
    EXPECT_FALSE(job->hookCookieReceived(target.get(), url, cookie));

    VariableStore user;
    // What the script stores in olclc is handed out as an array through the last argument, so it
    // can be kept with the link.
    EXPECT_TRUE(job->hookLinkCanLinkCheck(u"http://l/", true, &user));
    ASSERT_EQ(user.type, VariableStore::kTypeArray);
    VariableStore key;
    key.resetToString().setString(u"why");
    EXPECT_EQ(describe(user.findElement(key)), u"s:http://l/");
    VariableStore other;
    EXPECT_FALSE(job->hookLinkCanLinkCheck(u"http://m/", false, &other));
    EXPECT_EQ(other.type, VariableStore::kTypeNone) << "a link that is not checked takes no user variables";

    // The third field is the link type, on which the script decides. The variable "c" receives the
    // comment in both calls.
    EXPECT_FALSE(job->hookLinkReportAdding(target.get(), {u"http://l/", u"note", u"skip", nullptr}));
    EXPECT_TRUE(job->hookLinkReportAdding(target.get(), {u"http://l/", u"note", u"page", nullptr}));
    EXPECT_EQ(var(u"c"), u"s:note");

    // The caller proposes to open the report and the script's 0 overrules it.
    EXPECT_FALSE(job->hookBeforeReportOpen(true));
}

TEST_F(BatchJob, UndefinedCachedHooksAreSkippedWithoutVariables) {
    load(u"function other() { }");
    StrStoreW folder(u"/a/");
    // The hook is not defined, so the null target is never used and the folder keeps even its
    // trailing slash.
    job->hookTargetExpandFolder(nullptr, folder);
    EXPECT_EQ(folder.toU16String(), u"/a/");
    EXPECT_FALSE(job->hookTargetCanAdd(u"x", false));
    EXPECT_EQ(var(u"otca_add"), u"unset");
    EXPECT_EQ(var(u"otef_folder"), u"unset");
    // A failed lookup is remembered as -1, which tells a later call that the function does not
    // exist.
    EXPECT_EQ(job->hookIndexes[BatchWizardJobClass::kHookTargetCanAdd], -1);
}

TEST_F(BatchJob, JobVariablesSurviveScriptsThatRemoveOrRetypeThem) {
    StrStoreW text;
    EXPECT_TRUE(job->getJobVariable(u"report", text)) << "made by the constructor";
    job->setJobVariable(u"veofile", u"a.veo");
    ASSERT_TRUE(job->getJobVariable(u"veofile", text));
    EXPECT_EQ(text.toU16String(), u"a.veo");

    // The three scripts damage "_JOB" in different ways: the first makes it a number, the second
    // removes it, and the third writes a text into it.
    load(u"function onFunctionsLoad() { $_JOB = 5; }\nfunction onBeforeMainStart() { unDefine('_JOB'); }\n"
         u"function onFinishedMainProcessing() { $_JOB['linkcheck'] = '0 please'; }");
    job->setLinkCheck(1);
    EXPECT_EQ(job->linkCheckValue(), 1);
    // Once "_JOB" is the number 5 its elements are gone. Link checking reads as 0 and "veofile" is
    // not found, in both cases without an exception.
    job->hookPlain(u"onFunctionsLoad", true);
    EXPECT_EQ(job->linkCheckValue(), 0);
    EXPECT_FALSE(job->getJobVariable(u"veofile", text));
    // Writes into "_JOB" while it still holds a number. The second script then removes the
    // variable, and the lookup after it must simply fail.
    job->setArrayString(u"report", u"filename", u"r.htm");
    job->hookPlain(u"onBeforeMainStart", true);
    EXPECT_FALSE(job->getJobVariable(u"report", text));
    job->hookPlain(u"onFinishedMainProcessing", true);
    EXPECT_EQ(job->linkCheckValue(), 0);
}

// "_JOB"/"linkcheck" has one reading everywhere: the job's decisions, the window's copy and the report names.
TEST_F(BatchJob, LinkCheckHasOneReading) {
    struct Case {
        const char16_t* value;  ///< the script's right-hand side; null: the element is missing
        bool on;
    };
    // Fractions are rounded here, not cut off as in the answer of onTargetCanAdd: 0.4 and -0.4 are
    // off, 0.5 and '0.6' are on. A text without a number is off.
    const Case cases[] = {{u"0", false},     {u"0.4", false}, {u"0.5", true}, {u"1", true},  {u"-1", true},
                          {u"'1'", true},    {u"'x'", false}, {u"'0.6'", true}, {u"-0.4", false}, {nullptr, false}};
    job->reportBaseName.setString(u"report");
    job->optionFlags2 |= batchwizclass::kOption2MasterLinkReport;
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.value ? c.value : u"(missing)"));
        const std::u16string body =
            c.value ? u"$_JOB['linkcheck'] = " + std::u16string(c.value) + u";" : u"$_JOB = 5;";
        load(u"function onFunctionsLoad() { " + body + u" }");
        // Seven reads as on, so the cases that expect off pass only if the script's value has
        // really taken its place.
        job->setLinkCheck(7);  // a value the case replaces
        job->hookPlain(u"onFunctionsLoad", true);
        EXPECT_EQ(job->linkCheckOn(), c.on);
        EXPECT_EQ(job->linkCheckValue() != 0, c.on);
        StrStoreW name;
        // The master link report has a file name only with link checking on, so an empty name is a
        // third way to see the same decision. Its option was set before the loop, leaving link
        // checking as the one thing that varies.
        job->reports_GetFilename(name, BatchWizardJobClass::kPageMasterLinks, false, 0);
        EXPECT_EQ(!name.isEmpty(), c.on) << utf16ToUtf8(name.view());
    }
}

TEST_F(BatchJob, HookWritingProgressFromAWorkerDoesNotDeadlockTheWindow) {
    // The hook holds userFunctionLock while its line's hand-over runs the window, which reads "linkcheck":
    // the window reads the job's copy, never "_JOB", so it needs no lock the worker holds.
    load(u"function onTargetProcessed() { $_JOB['linkcheck'] = 1; $i = 0;"
         u" while ($i < 30) { ProgressMessage('done'); $i++; } }");
    // The script writes exactly 30 lines, so the buffer fills and is handed over while the hook is
    // still running. That is the moment when the worker and the window could wait for each other.
    FunctionThread worker([&] { job->hookTargetProcessed(nullptr); });
    worker.Start();
    waitForEnd([&] { return worker.finished(); });
    ASSERT_EQ(host.shown.size(), 30u);
    EXPECT_EQ(host.linkCheckSeen, std::vector<std::int32_t>{0}) << "the copy is taken after the hook";
    // After the hook the job reads the script's 1, although the window saw 0 during the hand-over.
    EXPECT_EQ(job->linkCheckValue(), 1);
    EXPECT_EQ(host.shown[0].text, u"done");
    // Lines written by the script through ProgressMessage carry the 0x800 flag.
    EXPECT_EQ(host.shown[0].flags & 0x800, 0x800);
    EXPECT_FALSE(host.handOverOffMain);
}

// ---- record ----

TEST_F(BatchJob, TargetStringFailureIsLoggedInTheJobAndRaisedAgain) {
    auto target = std::make_unique<BatchWizTargetClass>(job.get());
    // The long name forces an allocation when it is copied to the output, which gives the
    // simulated failure something to hit.
    target->text.setString(u"/data/site/a-rather-long-file-name-that-needs-a-new-buffer.htm");
    StrStoreW out;
    kxFailAllocationAfter(1);
    EXPECT_THROW(target->getStringAux(out, BatchWizTargetClass::kAuxShortName), EOutOfMemoryError);
    // Switched off before the log is read, because collecting the texts allocates memory too.
    kxFailAllocationAfter(0);
    const Texts texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(u"2011032407 in getStringAux(): jobconfig: ptr:", 0), 0u);
    EXPECT_NE(texts[0].find(u". EOutOfMemoryError: "), std::u16string::npos);
    EXPECT_NE(texts[0].find(supportFormAddress()), std::u16string::npos);
    // The line arrived through the usual buffer, and the exception was raised again after it had
    // been logged, so the caller learns of the failure as well.
    EXPECT_EQ(host.shown[0].flags, 0x283);
}

TEST_F(BatchJob, StopEmptiesTheReadyQueue) {
    // The queue holds plain pointers. The target belongs to this test, so emptying the queue must
    // not delete it.
    auto target = std::make_unique<BatchWizTargetClass>(job.get());
    job->readyQueue.push_back(target.get());
    job->readyCount = 1;
    job->queuedBytes = 100;
    job->stopProcessing();
    EXPECT_TRUE(job->readyQueue.empty());
    // The count and the byte total are kept beside the queue and have to go back to 0 together
    // with it, or later checks would see work that is no longer there.
    EXPECT_EQ(job->readyCount, 0);
    EXPECT_EQ(job->queuedBytes, 0u);
    EXPECT_EQ(job->jobFlags & BatchWizardJobClass::kJobStopRequested, BatchWizardJobClass::kJobStopRequested);
}

TEST_F(BatchJob, DestroyedOnTheMainThreadClearingTheWindowSlot) {
    // A plain pointer, since destroy() takes the job over and deletes it. The call comes from a
    // worker, yet the window's slot may be changed only on the main thread.
    auto* made = new BatchWizardJobClass(host, &settings);
    host.job = made;
    FunctionThread worker([&] { BatchWizardJobClass::destroy(made); });
    worker.Start();
    waitForEnd([&] { return worker.finished(); });
    EXPECT_EQ(host.job.load(), nullptr);
    EXPECT_FALSE(host.slotTouchedOffMain);
    // Deleting a job directly on the main thread has to clear the slot as well, so the window is
    // not left with a pointer to a deleted job.
    host.job = job.get();
    job.reset();
    EXPECT_EQ(host.job.load(), nullptr);
}

}  // namespace
