// scriptbuiltins_time_test.cpp - the date, time, number and host-value built-ins run as whole scripts with the
// clock fixed at one instant (Thursday 2026-03-05 14:07:09.250) and the "C" names of days and months.
#include "script/scriptbuiltins_p.h"

#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scriptenginecalls.h"
#include "script/scripthost.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/timetest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A plain function, as it is handed over by name as the interpreter's clock. The afternoon hour
// makes 12-hour and 24-hour output differ, and the one-digit day, minute and second make zero
// padding visible.
SystemTime fixedInstant() {
    SystemTime t = at(2026, 3, 5, 14, 7, 9);
    t.milliseconds = 250;
    return t;
}

// A host whose current target has result handle 7 and job handle 9, and that may ask the job to stop.
class TargetHost : public ScriptHost {
public:
    bool hasTarget = true;
    // When true from the start, a long sleep has to end early.
    bool abort = false;
    bool messageLevelEnabled(int) const override { return false; }
    void addProgressLine(const StrStoreW&, int, std::uint32_t) override {}
    bool currentTargetDisplayName(StrStoreW& out) const override {
        if (hasTarget) out.setString(u"page.htm");
        return hasTarget;
    }
    // Gives the display name as address too, so this host cannot show a mix-up of the two.
    bool currentTargetEffectiveAddress(StrStoreW& out) const override { return currentTargetDisplayName(out); }
    // Only the result handle depends on the target; the job handle stays 9 without one, so a
    // built-in cannot take a valid job handle as proof of a target.
    std::int32_t resultHandle() const override { return hasTarget ? 7 : -1; }
    std::int32_t jobHandle() const override { return 9; }
    bool abortRequested() const override { return abort; }
};

// Engine answers that show which handle and identifier were asked.
std::int32_t fakeInteger(std::int32_t handle, std::int32_t id) { return handle * 10000 + id; }
// Answers for job handle 9 with identifier 8000 alone; every other question gives "wrong", so a
// mistaken handle or identifier shows up in the script's variable.
const char16_t* fakeString(std::int32_t handle, std::int32_t id) {
    return handle == 9 && id == 8000 ? u"/docs/page.htm" : u"wrong";
}

// A script run with the fixed clock, the "C" locale's names, an optional host and the fake engine.
struct ClockRun {
    // Declared before the interpreter, which keeps a pointer to it: members are destroyed in
    // reverse order, so the table outlives its user.
    ScriptEngineCalls engine;
    InterpreterW interpreter;
    VariableStore result;

    // Engine, host and clock must be in place before runStatements, since the script runs to its
    // end inside this constructor. The host is a borrowed pointer and has to outlive the run.
    explicit ClockRun(std::u16string_view text, ScriptHost* host = nullptr) {
        engine.getIntegerEZ = fakeInteger;
        engine.getStringW = fakeString;
        interpreter.engine = &engine;
        interpreter.host = host;
        interpreter.environment.localTime = fixedInstant;
        interpreter.program = tokenized(text);
        runStatements(interpreter, result, *interpreter.program, 0);
    }
};

// Every row gets a fresh ClockRun, so no variable or error carries over to the next. A row passes
// if the variable's description, the error id and, where given, a part of the error text agree,
// and both temporary pools are empty again.
void runClockCases(const ScriptCase* cases, std::size_t count, ScriptHost* host = nullptr) {
    // LC_ALL overrides the other locale variables, so the expected English day and month names do
    // not depend on the machine's settings.
    const EnvGuard locale("LC_ALL", "C");
    for (std::size_t i = 0; i < count; ++i) {
        const ScriptCase& c = cases[i];
        const std::u16string script(c.script);
        // Narrowing each character is enough here, as the scripts of these tables are plain ASCII
        // and the text serves only for messages.
        SCOPED_TRACE(testing::Message() << i << ": " << std::string(script.begin(), script.end()));
        ClockRun run(c.script, host);
        EXPECT_EQ(describe(run.interpreter.variables.findValue(c.variable)), c.value);
        const std::u16string error = errorTextOf(*run.interpreter.program);
        EXPECT_EQ(run.interpreter.program->errors->id, c.errorId) << std::string(error.begin(), error.end());
        if (c.errorPart) {
            EXPECT_NE(error.find(c.errorPart), std::u16string::npos);
        }
        EXPECT_EQ(run.interpreter.tempStrings.inUse, 0);
        EXPECT_EQ(run.interpreter.tempValues.inUse, 0);
    }
}

// The number of letters picks the form: 'dddd d MMMM yy' gives the full day name, the day without
// a leading zero, the full month name and a two-digit year. A single 't' gives only the first
// letter of the PM mark. An unclosed quote makes the result an error sentence while the error id
// stays 0; a syntax error gives an empty string and an id.
constexpr ScriptCase kDateTime[] = {
    {u"$d = date();", u"d", u"s:Thu, Mar 05 2026", 0, nullptr},
    {u"$d = date('dddd d MMMM yy');", u"d", u"s:Thursday 5 March 26", 0, nullptr},
    // Script text never reaches strftime: its conversions are plain characters here.
    {u"$d = date('%s%n%x%Y');", u"d", u"s:%s%n%x%Y", 0, nullptr},
    {u"$d = date(\"'open\");", u"d", u"s:error getting date or in date format", 0, nullptr},
    {u"$d = date 'x';", u"d", u"s:", 98012902, u" for date()"},
    {u"$d = date('x' 'y');", u"d", u"s:", 98012903, u" for date()"},
    {u"$tm = time();", u"tm", u"s:02:07:09 PM", 0, nullptr},
    {u"$tm = time('HH:mm:ss t');", u"tm", u"s:14:07:09 P", 0, nullptr},
    {u"$tm = time(\"'open\");", u"tm", u"s:error getting time or in time format", 0, nullptr},
};

TEST(ScriptBuiltInsTime, DateAndTimePictures) { runClockCases(kDateTime, std::size(kDateTime)); }

TEST(ScriptBuiltInsTime, PictureResultHoldsAtMost255Characters) {
    const EnvGuard locale("LC_ALL", "C");
    std::u16string picture;
    // The picture itself is 300 characters, but "Thursday " has 9, so the full result would be
    // 540, well beyond the limit.
    for (int i = 0; i < 60; ++i) picture += u"dddd ";   // "Thursday " 60 times
    ClockRun run(u"$d = date('" + picture + u"');");
    const VariableStore* d = run.interpreter.variables.findValue(u"d");
    ASSERT_TRUE(d && d->type == VariableStore::kTypeString);
    EXPECT_EQ(d->text->length, 255);
}

// random(n) draws from 0 to n - 1, so both 1 and 0 give 0, and a negative argument is an error.
// checkVersion is 1 when the number asked for is not above the program's own: 16.0304 passes and
// 16.0305 does not. Text gives 0, even '1'. setPriority rejects 0 and 4 with an error that stops
// the script, which leaves $n unset.
constexpr ScriptCase kNumbers[] = {
    {u"$n = random(1);", u"n", u"i:0", 0, nullptr},
    {u"$n = random(0);", u"n", u"i:0", 0, nullptr},
    {u"$n = random(7); $ok = $n >= 0 && $n < 7;", u"ok", u"i:1", 0, nullptr},
    // Seeded with the current second before every draw: two draws within one second agree.
    {u"$a = random(1000000); $b = random(1000000); $n = $a == $b;", u"n", u"i:1", 0, nullptr},
    {u"$n = random(-1);", u"n", u"i:0", 2005081901, u"argument must be non-negative for random()"},
    {u"$n = checkVersion(16.0304);", u"n", u"i:1", 0, nullptr},
    {u"$n = checkVersion(16.0305);", u"n", u"i:0", 0, nullptr},
    {u"$n = checkVersion(16);", u"n", u"i:1", 0, nullptr},
    {u"$n = checkVersion(17);", u"n", u"i:0", 0, nullptr},
    {u"$n = checkVersion('1');", u"n", u"i:0", 0, nullptr},
    {u"sleep(-5); $n = 1;", u"n", u"i:1", 0, nullptr},
    {u"sleep(0); $n = 1;", u"n", u"i:1", 0, nullptr},
    {u"setPriority(0); $n = 1;", u"n", u"unset", 98122401, u"invalid priority for setPriority()"},
    {u"setPriority(4); $n = 1;", u"n", u"unset", 98122401, nullptr},
};

TEST(ScriptBuiltInsTime, RandomVersionSleepAndPriority) { runClockCases(kNumbers, std::size(kNumbers)); }

TEST(ScriptBuiltInsTime, LongSleepEndsWhenTheJobIsStopped) {
    TargetHost host;
    // Set before the script starts, so the sleep has to ask the host; otherwise the test would sit
    // through the whole wait. The script itself goes on, and $n is assigned.
    host.abort = true;
    ClockRun run(u"sleep(600000); $n = 1;", &host);
    EXPECT_EQ(describe(run.interpreter.variables.findValue(u"n")), u"i:1");
}

constexpr ScriptCase kValuesWithoutTarget[] = {
    {u"$n = getValueInt(100);", u"n", u"i:2026", 0, nullptr},
    {u"$n = getValueInt(101);", u"n", u"i:3", 0, nullptr},
    {u"$n = getValueInt(102);", u"n", u"i:5", 0, nullptr},
    {u"$n = getValueInt(103);", u"n", u"i:14", 0, nullptr},
    {u"$n = getValueInt(104);", u"n", u"i:7", 0, nullptr},
    {u"$n = getValueInt(105);", u"n", u"i:9", 0, nullptr},
    {u"$n = getValueInt(106);", u"n", u"i:250", 0, nullptr},
    {u"$n = getValueInt(107);", u"n", u"i:4", 0, nullptr},
    {u"$n = getValueInt(5);", u"n", u"i:1", 0, nullptr},
    {u"$n = getValueInt(13);", u"n", u"i:0", 0, nullptr},
    {u"$n = getValueInt(6);", u"n", u"i:-1", 0, nullptr},
    {u"$n = getValueInt(1);", u"n", u"i:-1", 0, nullptr},
    // Not folded by the tokenizer: read as an argument.
    {u"$c = 104; $n = getValueInt($c);", u"n", u"i:7", 0, nullptr},
    {u"$n = getValueInt(100 + 4);", u"n", u"i:7", 0, nullptr},
    {u"$n = getValueInt(1, 2);", u"n", u"i:0", 98012902, u" for getValueInt()"},
    {u"$n = getValueFloat(1);", u"n", u"d:-1.00", 0, nullptr},
    {u"$s = getValueString(5);", u"s", u"s:", 0, nullptr},
    {u"$s = getValueString(1, 2);", u"s", u"s:", 98012902, u" for getValueString()"},
};

TEST(ScriptBuiltInsTime, ValuesWithoutATarget) {
    runClockCases(kValuesWithoutTarget, std::size(kValuesWithoutTarget));
    TargetHost host;
    // A host without a target must behave just like no host at all. Its job handle is still 9, so
    // a string lookup that went by that handle alone would return the path instead of an empty
    // text.
    host.hasTarget = false;
    runClockCases(kValuesWithoutTarget, std::size(kValuesWithoutTarget), &host);
}

// fakeInteger packs handle and identifier into one number: 76000 is 7 * 10000 + 6000, so code 1
// asks result handle 7 for identifier 6000. The string of code 5 comes from job handle 9 instead.
// Code 4 has no string, and the empty result, not "wrong", shows that no engine answer was passed
// on.
constexpr ScriptCase kValuesOfTarget[] = {
    {u"$n = getValueInt(1);", u"n", u"i:76000", 0, nullptr},
    {u"$n = getValueInt(2);", u"n", u"i:76001", 0, nullptr},
    {u"$n = getValueInt(3);", u"n", u"i:76007", 0, nullptr},
    {u"$n = getValueInt(4);", u"n", u"i:76008", 0, nullptr},
    {u"$s = getValueString(5);", u"s", u"s:/docs/page.htm", 0, nullptr},
    {u"$c = 5; $s = getValueString($c);", u"s", u"s:/docs/page.htm", 0, nullptr},
    {u"$s = getValueString(4);", u"s", u"s:", 0, nullptr},
};

TEST(ScriptBuiltInsTime, ValuesOfTheCurrentTarget) {
    TargetHost host;
    runClockCases(kValuesOfTarget, std::size(kValuesOfTarget), &host);
}

}  // namespace
