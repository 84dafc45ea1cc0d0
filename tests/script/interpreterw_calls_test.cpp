// interpreterw_calls_test.cpp - calls of user functions by the host and from expressions.
#include "script/interpreterw.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "core/variablestore.h"
#include "script/scripthost.h"
#include "script/scriptevaluator.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

class RecordingHost : public ScriptHost {
public:
    bool levelThree = true;
    struct Line {
        std::u16string text;
        int level;
        std::uint32_t flags;
    };
    std::vector<Line> lines;

    bool messageLevelEnabled(int level) const override { return level < 3 || levelThree; }
    void addProgressLine(const StrStoreW& line, int level, std::uint32_t flags) override {
        lines.push_back({line.toU16String(), level, flags});
    }
    bool currentTargetDisplayName(StrStoreW&) const override { return false; }
    bool currentTargetEffectiveAddress(StrStoreW&) const override { return false; }
    std::int32_t resultHandle() const override { return -1; }
    std::int32_t jobHandle() const override { return -1; }
    /// The question from which abortRequested answers true (0: never); the questions asked.
    int abortFrom = 0;
    mutable int questions = 0;
    bool abortRequested() const override { return abortFrom > 0 && ++questions >= abortFrom; }
};

std::u16string valueOf(const VariableStore* value) {
    if (!value) return u"unset";
    StrStoreW text;
    VariableStore::appendValueDebugText(text, *value);
    return value->type == VariableStore::kTypeNone ? u"none" : text.toU16String();
}

class InterpreterCalls : public testing::Test {
protected:
    InterpreterW interpreter;
    ErrorStoreW errors;
    VariableStore result;

    void load(std::u16string_view text) {
        interpreter.program = tokenized(text);
        ASSERT_FALSE(interpreter.program->errors->hasError) << "tokenizer";
    }
    int call(const char16_t* name, std::uint32_t flags = 0, std::int32_t index = -1) {
        return interpreter.callUserFunction(result, errors, StrStoreW(name), index, flags);
    }
    std::u16string var(const char16_t* name) { return valueOf(interpreter.variables.findValue(name)); }
    std::u16string errorText() { return errors.hasError ? errors.getErrorText().toU16String() : u""; }
    void setText(const char16_t* name, const std::u16string& text) {
        interpreter.variables.addValue(name)->resetToString().setStringAndStringLength(
            text.data(), static_cast<int>(text.size()));
    }
    // What every call leaves behind: the program's own holder, the cursor and returnFlag as they were, no
    // pooled object in use and no evaluation open.
    void expectRestored(std::uint32_t cursor) {
        const KXProgramStore& program = *interpreter.program;
        EXPECT_NE(program.errors, &errors);
        EXPECT_TRUE(program.ownership & KXProgramStore::kOwnsErrors);
        EXPECT_EQ(program.cursor, cursor);
        EXPECT_FALSE(program.returnFlag);
        EXPECT_EQ(interpreter.tempStrings.inUse, 0);
        EXPECT_EQ(interpreter.tempValues.inUse, 0);
        EXPECT_EQ(interpreter.nestingDepth, 0);
    }
};

TEST_F(InterpreterCalls, ReturnGivesTheValueAndEndsTheBody) {
    load(u"function five() { $x = 1; return 2 + 3; $y = 2; }\nfunction g() { $v = five() * 2; }");
    EXPECT_EQ(call(u"g"), InterpreterW::kCallDone);
    EXPECT_EQ(errorText(), u"");
    EXPECT_EQ(var(u"v"), u"10");
    EXPECT_EQ(var(u"x"), u"1");
    EXPECT_EQ(var(u"y"), u"unset");
    EXPECT_EQ(valueOf(&result), u"10");   // the body's last statement left its value
    expectRestored(0);
}

TEST_F(InterpreterCalls, EveryDefinitionOfTheNameRunsInOrder) {
    load(u"function h() { $a = 1; }\nfunction other() { $o = 1; }\nfunction h() { $b = 2; }");
    EXPECT_EQ(call(u"h"), InterpreterW::kCallDone);
    EXPECT_EQ(var(u"a"), u"1");
    EXPECT_EQ(var(u"b"), u"2");
    EXPECT_EQ(var(u"o"), u"unset");
    EXPECT_EQ(valueOf(&result), u"2");
    // A return ends its own definition only; the value is the last definition's.
    load(u"function r() { return 1; }\nfunction r() { return 7; $never = 1; }");
    EXPECT_EQ(call(u"r"), InterpreterW::kCallDone);
    EXPECT_EQ(valueOf(&result), u"7");
    EXPECT_EQ(var(u"never"), u"unset");
    // Started at the second definition, only that one runs.
    load(u"function s() { $c = 1; }\nfunction s() { $d = 1; }");
    EXPECT_EQ(call(u"s", 0, 1), InterpreterW::kCallDone);
    EXPECT_EQ(var(u"c"), u"unset");
    EXPECT_EQ(var(u"d"), u"1");
}

// A body ending in an if or a loop keeps the value its earlier statements left: those forms yield none.
TEST_F(InterpreterCalls, AnIfOrALoopLeavesTheValueAsItWas) {
    struct ValueCase {
        const char16_t* body;
        const char16_t* value;
    };
    constexpr ValueCase kCases[] = {
        {u"$r = 1; if (1) { $r = 2; }", u"1"},
        {u"$r = 1; if (0) { $r = 2; }", u"1"},
        {u"$r = 1; if (0) { $r = 2; } else { $r = 3; }", u"1"},
        {u"$r = 1; if (1) $r = 2; else $r = 3;", u"1"},
        {u"$i = 0; $r = 1; while ($i < 2) $i++;", u"1"},
        {u"$r = 1; for ($i = 0; $i < 2; $i++) { $r = 5; }", u"1"},
        {u"$r = 1; do { $r = 5; } while (0);", u"1"},
        {u"$r = 1; if (1) { if (1) return 7; }", u"7"},
        {u"$r = 1; if (0) { } else return 8;", u"8"},
    };
    for (const ValueCase& c : kCases) {
        const std::u16string body(c.body);
        SCOPED_TRACE(std::string(body.begin(), body.end()));
        load(u"function last() { " + body + u" }\nfunction g() { $x = last(); }");
        EXPECT_EQ(call(u"g"), InterpreterW::kCallDone);
        EXPECT_EQ(errorText(), u"");
        EXPECT_EQ(var(u"x"), c.value);
        expectRestored(0);
    }
}

TEST_F(InterpreterCalls, UndefinedNamesAndMissingProgram) {
    EXPECT_EQ(call(u"fn"), InterpreterW::kCallNoProgram);
    EXPECT_FALSE(errors.hasError);

    load(u"function fn() { }");
    EXPECT_EQ(call(u"nope", InterpreterW::kCallUndefinedIsNoError), InterpreterW::kCallUndefined);
    EXPECT_FALSE(errors.hasError);
    EXPECT_EQ(call(u"nope"), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, InterpreterW::kErrorUndefinedFunction);
    EXPECT_EQ(errorText(), u"99121301: call to undefined function 'nope()' (source: ... [[[ function ]]]  fn() { }...)");
    // Without kCallKeepErrors the holder is cleared first; with it an earlier error stays.
    EXPECT_EQ(call(u"fn"), InterpreterW::kCallDone);
    EXPECT_FALSE(errors.hasError);
    errors.setError(5, u"earlier");
    EXPECT_EQ(call(u"fn", InterpreterW::kCallKeepErrors), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, 5);
    expectRestored(0);
}

TEST_F(InterpreterCalls, ErrorsOfTheCallLandInTheCallersHolder) {
    load(u"function g() { $v = nope(); }\nfunction m() { }\nfunction bad { }");
    EXPECT_EQ(call(u"g"), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, InterpreterW::kErrorUndefinedFunction);
    EXPECT_FALSE(interpreter.program->errors->hasError);
    expectRestored(0);

    EXPECT_EQ(call(u"bad"), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, 98012902);
    EXPECT_NE(errorText().find(u"for function definition"), std::u16string::npos);
    expectRestored(0);
}

TEST_F(InterpreterCalls, StateIsRestoredWhenTheCallRaises) {
    load(u"function d() { $d = 1.5; $d++; }");
    interpreter.program->cursor = 3;
    try {
        call(u"d");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        const std::u16string& text = e.message();
        EXPECT_EQ(text.rfind(u"2011041240: Exception: 2012051810: ", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - 10), u"2012051701");
    }
    expectRestored(3);
}

TEST_F(InterpreterCalls, EndlessRecursionStopsAtTheNestingLimit) {
    load(u"function r() { $n++; r(); }");
    EXPECT_EQ(call(u"r"), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, ScriptError::kNestingTooDeep);
    EXPECT_EQ(errorText().rfind(u"2026121301: script nesting too deep (source: ...", 0), 0u);
    EXPECT_GT(interpreter.variables.findValue(u"n")->data.i, 100);
    expectRestored(0);
}

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// A JSON array of n small arrays, each with a text and a number.
std::u16string jsonOfArrays(int n) {
    std::u16string text = u"[";
    for (int i = 0; i < n; ++i) text += u"[\"some text\",12345],";
    return text + u"0]";
}

TEST_F(InterpreterCalls, MemoryBudgetEndsARunThatNeedsMore) {
    load(u"function grow() { $s = 'x'; $n = 0; while ($n < 24) { $s = $s + $s; $n++; } }\n"
         u"function decode() { $j = json_decode($text); $after = 1; }\n"
         u"function small() { $w = 'y' + 'z'; }");
    interpreter.memoryBudget = 4 * kMiB;
    EXPECT_EQ(call(u"grow"), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, ScriptError::kMemoryBudget);
    EXPECT_EQ(errorText().rfind(u"2026121304: script stopped: memory budget of 4194304 bytes exceeded (source: ", 0),
              0u);
    EXPECT_LT(interpreter.variables.findValue(u"n")->data.i, 24);
    EXPECT_LE(std::int64_t{interpreter.variables.findValue(u"s")->text->length} * 2, 4 * kMiB);
    expectRestored(0);

    // Each call from the host is a run of its own, counted afresh.
    EXPECT_EQ(call(u"small"), InterpreterW::kCallDone);
    EXPECT_EQ(errorText(), u"");
    EXPECT_EQ(var(u"w"), u"yz");

    // A JSON document read into values takes many times its text.
    setText(u"text", jsonOfArrays(50000));
    EXPECT_EQ(call(u"decode"), InterpreterW::kCallDone);
    EXPECT_EQ(errors.id, ScriptError::kMemoryBudget);
    EXPECT_EQ(interpreter.variables.findValue(u"j")->type, VariableStore::kTypeNone);
    EXPECT_EQ(var(u"after"), u"unset");
    expectRestored(0);

    // With a budget the host raised, the same runs end as written.
    interpreter.memoryBudget = 256 * kMiB;
    EXPECT_EQ(call(u"grow"), InterpreterW::kCallDone);
    EXPECT_EQ(call(u"decode"), InterpreterW::kCallDone);
    EXPECT_EQ(errorText(), u"");
    EXPECT_EQ(var(u"n"), u"24");
    EXPECT_EQ(var(u"after"), u"1");
}

// What a run frees makes room again: only what it holds on to counts.
TEST_F(InterpreterCalls, MemoryBudgetCountsWhatTheRunHolds) {
    load(u"function churn() { $s = 'x'; $n = 0; while ($n < 19) { $s = $s + $s; $n++; }"
         u" $i = 0; while ($i < 40) { $w = $s + $s; $i++; } }");
    interpreter.memoryBudget = 16 * kMiB;   // each $w takes 2 MiB, forty of them 80 MiB
    EXPECT_EQ(call(u"churn"), InterpreterW::kCallDone);
    EXPECT_EQ(errorText(), u"");
    EXPECT_EQ(var(u"i"), u"40");
}

// Operations that run long inside a single built-in ask the host too, and stop at its abort request. The host
// here asks to abort at its first question, which only such an operation asks: the texts are kept short
// enough that reading them as arguments asks nothing.
TEST_F(InterpreterCalls, LongOperationsStopAtAnAbortRequest) {
    TempFolder folder;
    {
        std::ofstream lines(folder.file("lines.txt"), std::ios::binary);
        for (int i = 0; i < 400000; ++i) lines << "a line\n";
    }
    setText(u"json", jsonOfArrays(20000));
    setText(u"text", std::u16string(400000, u'a'));
    setText(u"short", std::u16string(3000, u'a'));   // enough matches for the replacement to ask
    setText(u"path", utf8ToUtf16(folder.file("lines.txt").string()));
    interpreter.destructiveFunctions = 1;
    load(u"function decode() { $r = json_decode($json); }\n"
         u"function regex() { $r = replaceRegEx($short, 'a', 'b'); }\n"
         u"function read() { $r = readFile($path); }\n"
         u"function concat() { $r = $text + $text; }");
    RecordingHost patient, aborting;
    aborting.abortFrom = 1;
    std::uint64_t allocations[2] = {};
    for (const char16_t* name : {u"decode", u"regex", u"read", u"concat"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        for (RecordingHost* host : {&patient, &aborting}) {
            interpreter.host = host;
            interpreter.variables.removeValue(u"r");
            const std::uint64_t before = kxAllocationCount();
            EXPECT_EQ(call(name), InterpreterW::kCallDone);
            allocations[host == &aborting] = kxAllocationCount() - before;
            if (host == &patient) {
                EXPECT_EQ(errorText(), u"");
                EXPECT_NE(var(u"r"), u"unset");
                continue;
            }
            EXPECT_EQ(errors.id, ScriptError::kAborted);
            EXPECT_EQ(errorText(), u"2026121303: script stopped: the batch run was aborted");
            EXPECT_LT(var(u"r").size(), 10u);   // nothing, or the empty text the built-in began with
            EXPECT_GE(host->questions, 1);
            expectRestored(0);
        }
        // The work done before the stop is a small share of the whole.
        if (std::u16string_view(name) == u"decode") {
            EXPECT_LT(allocations[1] * 20, allocations[0]);
        }
    }
}

TEST_F(InterpreterCalls, ProgressLineOnlyForADefinitionAndAnEnabledLevel) {
    RecordingHost host;
    interpreter.host = &host;
    load(u"function hook() { }");
    const std::uint32_t flags = InterpreterW::kCallUndefinedIsNoError | InterpreterW::kCallKeepErrors |
                                InterpreterW::kCallProgressLine;
    call(u"hook", flags);
    call(u"absent", flags);
    host.levelThree = false;
    call(u"hook", flags);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].text, u"Executing user function hook()...");
    EXPECT_EQ(host.lines[0].level, 3);
    EXPECT_EQ(host.lines[0].flags, 1u);
}

}  // namespace
