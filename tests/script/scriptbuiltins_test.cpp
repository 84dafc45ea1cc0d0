// scriptbuiltins_test.cpp - the built-in framework, the host functions and the variable, array and
// string-set built-ins, run as whole scripts: script text -> variables, error id and text.
#include "script/scriptbuiltins.h"
#include "script/scriptbuiltins_p.h"

#include "core/kxalloc.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scriptenginecalls.h"
#include "script/scripthost.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A host with an optional current target that records the progress lines it is given.
class RecordingHost : public ScriptHost {
public:
    // Owns a copy of the text, so a recorded line stays valid after the script and its strings are
    // gone.
    struct Line {
        std::u16string text;
        int level;
        std::uint32_t flags;
    };
    // Public so that a test can take the target away between two runs on the same host.
    bool hasTarget = true;
    std::vector<Line> lines;

    // Accepting every level means that no message is held back here, so the recorded lines show
    // what the built-in itself passed on.
    bool messageLevelEnabled(int) const override { return true; }
    void addProgressLine(const StrStoreW& line, int level, std::uint32_t flags) override {
        lines.push_back({line.toU16String(), level, flags});
    }
    bool currentTargetDisplayName(StrStoreW& out) const override {
        // The output is written only when there is a target; otherwise the caller's string stays
        // as it was and the false result is the signal.
        if (hasTarget) out = StrStoreW(u"page.htm");
        return hasTarget;
    }
    bool currentTargetEffectiveAddress(StrStoreW& out) const override {
        if (hasTarget) out = StrStoreW(u"https://example.org/page.htm");
        return hasTarget;
    }
    // Both handles are -1, the value for which loadDestructiveFunctionsFlag asks the engine
    // nothing, as the flag test below shows.
    std::int32_t resultHandle() const override { return -1; }
    std::int32_t jobHandle() const override { return -1; }
    bool abortRequested() const override { return false; }
};

// isDefined and unDefine take a name as text, while isSet and unset need a variable reference.
// unset empties a variable but keeps its name, so isDefined stays 1 and isSet turns 0; unDefine
// removes the name too. isSet with several references is 1 only if all of them are set, and an
// empty string counts as set. The row with "* 10" puts each answer in its own decimal digit: 1 + 0
// * 10 = 1. setInt creates or overwrites the named variable and also returns the integer.
constexpr ScriptCase kVariableBuiltIns[] = {
    {u"$a = 1; $n = isDefined('a');", u"n", u"i:1", 0, nullptr},
    {u"$n = isDefined('b');", u"n", u"i:0", 0, nullptr},
    {u"$a = 1; unset($a); $n = isDefined('a');", u"n", u"i:1", 0, nullptr},
    {u"$a = 1; unset($a); $n = isSet($a);", u"n", u"i:0", 0, nullptr},
    {u"$a = 1; unDefine('a'); $n = isDefined('a') + isSet($a);", u"n", u"i:0", 0, nullptr},
    {u"$a = 1; $b = ''; $n = isSet($a, $b);", u"n", u"i:1", 0, nullptr},
    {u"$a = 1; $b = 2; unset($b); $n = isSet($a, $b);", u"n", u"i:0", 0, nullptr},
    {u"$a[1] = 1; $n = isSet($a[1]) + isSet($a[2]) * 10;", u"n", u"i:1", 0, nullptr},
    // Testing a reference creates nothing.
    {u"$n = isSet($zz[3]) + isDefined('zz');", u"n", u"i:0", 0, nullptr},
    {u"$n = isSet('a');", u"n", u"i:0", 2012053002, u"variable reference required for isSet() (source: "},
    {u"$a = 1; $n = isSet($a $a);", u"n", u"i:0", 98012903, u" for isSet()"},
    // Unsetting an element of a value that is no array creates nothing.
    {u"$a = 1; $b = 2; unset($a, $b[0]); $n = isSet($a);", u"b", u"i:2", 0, nullptr},
    {u"$a = 1; $b = 2; unset($a, $b[0]); $n = isSet($a);", u"n", u"i:0", 0, nullptr},
    {u"unset(5);", u"a", u"unset", 2012053002, u"variable reference required for unset()"},
    {u"unset $a;", u"a", u"unset", 98012902, u" for unset()"},
    {u"$a = 1; $b = 2; unDefine('a', 'b'); $n = isDefined('a') + isDefined('b');", u"n", u"i:0", 0, nullptr},
    {u"unDefine('nosuch'); $n = 1;", u"n", u"i:1", 0, nullptr},
    {u"unDefine('a' 'b');", u"n", u"unset", 98012903, u" for unDefine()"},
    {u"$n = setInt('v', '42x');", u"n", u"i:42", 0, nullptr},
    {u"$n = setInt('v', '42x');", u"v", u"i:42", 0, nullptr},
    {u"$v = 'old'; setInt('v', 1.9);", u"v", u"i:1", 0, nullptr},
    {u"$n = setInt('v');", u"n", u"i:0", 98081402, u"misplaced or missing comma where token ')' found for setInt()"},
    // An integer built-in that fails on its arguments delivers its error value.
    {u"$n = isDefined 'a';", u"n", u"i:0", 98012902, u" for isDefined()"},
};

TEST(ScriptBuiltIns, VariableBuiltIns) { runScriptCases(kVariableBuiltIns, std::size(kVariableBuiltIns)); }

// Removing the variable that the running statement holds is safe in every form.
constexpr ScriptCase kRemovingWhatIsHeld[] = {
    // unDefine leaves the result as it was: here the value of the statement before.
    {u"$a = 5; $a = unDefine('a');", u"a", u"i:5", 0, nullptr},
    {u"$a[0] = 5; $a[0] = unDefine('a'); $b = 1;", u"b", u"i:1", 0, nullptr},
    {u"$a = 5; $a += unDefine('a'); $b = 1;", u"b", u"i:1", 0, nullptr},
    {u"$a = 'x'; $a.resetStringSetNoCase(); $a.insert(unDefine('a')); $b = 1;", u"b", u"i:1", 0, nullptr},
    {u"$v = 3; setInt('v', unDefine('v'));", u"v", u"i:0", 0, nullptr},
    {u"$a[0] = 1; unset($a[unDefine('a')]); $b = 1;", u"b", u"i:1", 0, nullptr},
    {u"$a[0] = 1; $n = isSet($a[unDefine('a')]);", u"n", u"i:0", 0, nullptr},
};

// The statement has already begun to work with the variable when unDefine, in its right side,
// index or argument, removes it, so a pointer kept across that evaluation would dangle. The
// trailing $b = 1 shows that the statement finished and the script went on without an error. In
// the setInt row the variable is created again, with 0.
TEST(ScriptBuiltIns, RemovingWhatTheStatementHoldsIsSafe) {
    runScriptCases(kRemovingWhatIsHeld, std::size(kRemovingWhatIsHeld));
}

// hasValue returns the position of the matching candidate, not of the array element: with 'b' and
// 'c' stored, hasValue('a', 'c', 'b') is 2 because 'c' is the second candidate. A stored integer
// matches neither 1 nor '1'. For string sets the reset call decides about case, whichever hasValue
// form is used. insert leaves arrays and plain strings unchanged. setToVar accepts a name with or
// without '$' and copies the value, so later changes to the source do not show.
constexpr ScriptCase kSetMembers[] = {
    {u"$a[] = 'X'; $n = $a.hasValue('x');", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 'X'; $n = $a.hasValueNoCase('x');", u"n", u"i:1", 0, nullptr},
    {u"$a[] = 'b'; $a[] = 'c'; $n = $a.hasValue('a', 'c', 'b');", u"n", u"i:2", 0, nullptr},
    {u"$a[] = 1; $n = $a.hasValue(1, '1');", u"n", u"i:0", 0, nullptr},
    {u"$s = 'abc'; $n = $s.hasValue('abc');", u"n", u"i:0", 0, nullptr},
    {u"$s.resetStringSetNoCase(); $s.insert('Abc'); $n = $s.hasValue('aBC');", u"n", u"i:1", 0, nullptr},
    {u"$s.resetStringSetCase(); $s.insert('Abc'); $n = $s.hasValueNoCase('aBC');", u"n", u"i:0", 0, nullptr},
    {u"$s.resetStringSetCase(); $s.insert('a'); $s.insert('a'); $n = $s.hasValue('b', 'a');", u"n", u"i:2", 0, nullptr},
    {u"$s.resetStringSetCase(); $s.insert(5); $n = $s.hasValue('5');", u"n", u"i:0", 0, nullptr},
    {u"$x = 'b'; $s.resetStringSetCase(); $s.insert('a' + $x); $n = $s.hasValue('ab');", u"n", u"i:1", 0, nullptr},
    {u"$a[] = 'x'; $a.insert('y');", u"a", u"array(\"x\")", 0, nullptr},
    {u"$s = 'x'; $s.insert('y');", u"s", u"s:x", 0, nullptr},
    // A candidate list stops at the first match: later candidates are not evaluated.
    {u"$a[] = 'x'; $n = $a.hasValue('x', $nosuch, $b = 1);", u"b", u"unset", 0, nullptr},
    {u"$a[] = 'x'; $n = $a.hasValue('x', $nosuch);", u"n", u"i:1", 0, nullptr},
    {u"$a[] = 'x'; $n = $a.hasValue('y', $nosuch);", u"n", u"i:0", 2013101801, nullptr},
    {u"$a[] = 'x'; $n = $a.hasValue('q' 'y');", u"n", u"i:0", 98012903, u"found for hasValue (source: "},
    {u"$a[] = 'x'; $n = $a.hasValueNoCase('q' 'y');", u"n", u"i:0", 98012903, u"found for hasValueNoCase (source"},
    {u"$s.resetStringSetCase(); $s.insert('a' 'b');", u"n", u"unset", 98012903, u"found for insert (source: "},
    {u"$b[] = 'x'; $a = 1; $a.setToVar(b); $b[0] = 'changed';", u"a", u"array(\"x\")", 0, nullptr},
    {u"$b[] = 'x'; $a = 1; $a.setToVar($b);", u"a", u"array(\"x\")", 0, nullptr},
    {u"$b['k'] = 'v'; $a = 1; $a.setToVar(b.k);", u"a", u"s:v", 0, nullptr},
    {u"$a = 1; $x = $a.setToVar(nosuch).isSet(); $n = isDefined('nosuch');", u"n", u"i:1", 0, nullptr},
    {u"$a = 1; $x = $a.setToVar(nosuch).isSet(); $n = isDefined('nosuch');", u"x", u"i:0", 0, nullptr},
    {u"$a[0] = 1; $a[1] = 2; $a[0].setToVar(a);", u"a", u"array(array(1, 2), 2)", 0, nullptr},
    {u"$a = 1; $a.setToVar(b c);", u"a", u"i:1", 98012903, u"found for setToVar (source: "},
};

// Copying an array into its own element needs the copy finished before the element is replaced:
// $a[0].setToVar(a) gives array(array(1, 2), 2), one level of nesting and no cycle.
TEST(ScriptBuiltIns, ArrayAndStringSetMembers) { runScriptCases(kSetMembers, std::size(kSetMembers)); }

// The first script calls the host functions in one go, so a failure in an early one would also
// show as a missing $n at the end.
TEST(ScriptBuiltIns, HostFunctions) {
    RecordingHost host;
    ScriptRun run(u"$w = CurrentTarget; $r = CurrentTargetWithRedirect; ProgressMessage('done'); "
                  u"ProgressMessage('x', 2, 3); ProgressMessage(5, 0xFFFF); $l[] = 1; addTarget($l); "
                  u"addTarget_ASync($l); $n = 1;",
                  &host);
    EXPECT_EQ(run.errorText(), u"");
    EXPECT_EQ(run.var(u"w"), u"s:page.htm");
    EXPECT_EQ(run.var(u"r"), u"s:https://example.org/page.htm");
    EXPECT_EQ(run.var(u"n"), u"i:1");
    // Three ProgressMessage calls give three lines; the two addTarget calls accept the array and
    // add none.
    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[0].text, u"done");
    // With the text alone, the level is 1 and the flags are 0x800.
    EXPECT_EQ(host.lines[0].level, 1);
    EXPECT_EQ(host.lines[0].flags, 0x800u);
    // The script passes flags before level: ('x', 2, 3) gives level 3 and flags 0x802, which is 2
    // with 0x800 added.
    EXPECT_EQ(host.lines[1].level, 3);
    EXPECT_EQ(host.lines[1].flags, 0x802u);
    EXPECT_EQ(host.lines[2].text, u"5");
    // The script's flags are masked: of 0xFFFF only the bits 0x1000, 0x800, 0x400, 0x40 and 0x02
    // arrive.
    EXPECT_EQ(host.lines[2].flags, 0x1C42u);

    host.hasTarget = false;
    // Starting $w as 'old' shows that a missing target overwrites the variable with "none" instead
    // of leaving the earlier value.
    ScriptRun none(u"$w = 'old'; $w = CurrentTarget; $r = CurrentTargetWithRedirect;", &host);
    EXPECT_EQ(none.var(u"w"), u"none");
    EXPECT_EQ(none.var(u"r"), u"none");
    // Without a host, ProgressMessage does nothing and raises no error, so $n is still assigned.
    ScriptRun noHost(u"$w = CurrentTarget; ProgressMessage('x'); $n = 1;");
    EXPECT_EQ(noHost.var(u"w"), u"none");
    EXPECT_EQ(noHost.var(u"n"), u"i:1");
}

// CurrentTarget is a value, not a function: the assignment is done before the parenthesis is met,
// so $w holds the name although error 2014052801 follows. addTarget tells two failures apart:
// 2012053100 for an argument that is no reference, 2012053101 for a reference that holds no array.
// addTarget_ASync reports its errors under the name addTarget().
constexpr ScriptCase kHostFunctionErrors[] = {
    {u"$w = CurrentTarget();", u"w", u"s:page.htm", 2014052801, u"function call for non-function"},
    {u"ProgressMessage 'x';", u"w", u"unset", 98012902, u" for ProgressMessage()"},
    {u"ProgressMessage('x', 1 2);", u"w", u"unset", 98012903, u" for ProgressMessage()"},
    {u"addTarget('x');", u"w", u"unset", 2012053100, u"variable array reference required for addTarget() (source: "},
    {u"$s = 'x'; addTarget($s);", u"w", u"unset", 2012053101,
     u"valid variable array reference required for addTarget()"},
    {u"addTarget_ASync($nosuch);", u"w", u"unset", 2012053101, nullptr},
    {u"addTarget_ASync $l;", u"w", u"unset", 98012902, u" for addTarget()"},
    {u"$l[] = 1; addTarget($l 1);", u"w", u"unset", 98012903, u" for addTarget()"},
};

TEST(ScriptBuiltIns, HostFunctionErrors) {
    RecordingHost host;
    runScriptCases(kHostFunctionErrors, std::size(kHostFunctionErrors), &host);
    // A ProgressMessage call with a syntax error must reach the host with nothing, even when its
    // text was already read, as in ('x', 1 2).
    EXPECT_TRUE(host.lines.empty());
}

// The destructive-functions flag comes from the engine's flag 1039 of the job's configuration, off by default.
TEST(ScriptBuiltIns, DestructiveFunctionsFlag) {
    // Static so that the lambda can use it without a capture. Being static it also outlives one
    // run of the test, hence the clear() that follows.
    static std::vector<std::int32_t> calls;
    calls.clear();
    ScriptEngineCalls engine;
    engine.getFlag = [](std::int32_t handle, std::int32_t id, std::uint32_t mask) -> std::int32_t {
        // Each engine call adds three numbers, so a size of 3 stands for exactly one call.
        calls.insert(calls.end(), {handle, id, static_cast<std::int32_t>(mask)});
        return 1;
    };
    InterpreterW interpreter;
    EXPECT_EQ(isDestructiveFunctionsEnabled(interpreter), 0);
    interpreter.loadDestructiveFunctionsFlag(4);   // the process table has no engine: off
    EXPECT_EQ(isDestructiveFunctionsEnabled(interpreter), 0);
    // From here the interpreter uses this table instead of the process-wide one.
    interpreter.engine = &engine;
    interpreter.loadDestructiveFunctionsFlag(4);
    EXPECT_EQ(calls, (std::vector<std::int32_t>{4, 1039, 0}));
    EXPECT_EQ(isDestructiveFunctionsEnabled(interpreter), 1);
    // A handle of -1 must not reach the engine, so the size stays 3, and it must also reset the
    // flag that the previous call had set to 1.
    interpreter.loadDestructiveFunctionsFlag(-1);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(isDestructiveFunctionsEnabled(interpreter), 0);

    ScriptRun off(u"$d = isDestructiveFunctionsEnabled;");
    EXPECT_EQ(off.var(u"d"), u"i:0");
    // The script runs during construction, too early for setting the flag. So an empty script is
    // run first, then the flag is set and a second program is run by hand on the same interpreter.
    ScriptRun on(u"");
    on.interpreter.destructiveFunctions = 1;
    on.interpreter.program = tokenized(u"$d = isDestructiveFunctionsEnabled;");
    runStatements(on.interpreter, on.result, *on.interpreter.program, 0);
    EXPECT_EQ(on.var(u"d"), u"i:1");
    // Like CurrentTarget, the name is a value; the parentheses raise an error that stops the
    // script before $e is assigned.
    ScriptRun called(u"$d = isDestructiveFunctionsEnabled(); $e = 1;");
    EXPECT_EQ(called.errorId(), 2014052801);
    EXPECT_EQ(called.var(u"e"), u"unset");
}

TEST(ScriptBuiltIns, GateTable) {
    // code selects the built-in and gated says whether the gate covers it. For a gated one, none
    // tells whether the refusal delivers "none", and value is the integer handed over with it.
    struct Row {
        std::int32_t code;
        bool gated;
        bool none;
        std::int32_t value;
    };
    const Row rows[] = {{116, true, true, 0}, {152, true, false, 3}, {70, true, false, 0}, {53, true, false, 3},
                        {78, false, false, 0}, {94, false, false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        bool none = false;
        // -7 occurs nowhere in the table, so a gate that returns true without writing the value is
        // noticed.
        std::int32_t value = -7;
        ASSERT_EQ(gateWhileDisabled(row.code, none, value), row.gated);
        // For a code that is not gated, the two outputs carry no meaning and are not compared.
        if (!row.gated) continue;
        EXPECT_EQ(none, row.none);
        EXPECT_EQ(value, row.value);
    }
}

// A gated built-in asks the gate: refused while the flag is clear, with the table's value delivered by its kind.
TEST(ScriptBuiltIns, GateRefusesWhileTheFlagIsClear) {
    InterpreterW interpreter;
    // This text is only split into tokens and never run, so no file is touched; the two tokens
    // merely tell each BuiltInCall which built-in it stands for.
    auto program = tokenized(u"writeFile readFile");
    VariableStore result;
    // An old value in the result shows that the refusal of readFile really replaces it with none.
    result.resetToString() = StrStoreW(u"old");
    // An integer built-in delivers its refusal in intValue, here 3, while the value built-in below
    // delivers it through the shared result.
    BuiltInCall write(interpreter, *program, result, *program->tokenAt(0), u" for writeFile()", BuiltInResult::kInt);
    EXPECT_TRUE(write.refusedByGate());
    EXPECT_EQ(write.intValue, 3);
    BuiltInCall read(interpreter, *program, result, *program->tokenAt(1), u" for readFile()", BuiltInResult::kValue);
    EXPECT_TRUE(read.refusedByGate());
    EXPECT_EQ(result.type, VariableStore::kTypeNone);
    // The same two objects are asked again after the flag is set, so the gate has to read the flag
    // at each call and not keep its first answer.
    interpreter.destructiveFunctions = 1;
    EXPECT_FALSE(write.refusedByGate());
    EXPECT_FALSE(read.refusedByGate());
}

// Whatever a built-in raises leaves it as one Exception carrying the built-in's id.
TEST(ScriptBuiltIns, ExceptionsAreWrappedWithTheBuiltInsId) {
    // A null id stands for a call without wrapping. raise is a plain function pointer, which works
    // because the lambdas capture nothing.
    struct Row {
        const char16_t* id;
        void (*raise)();
        const char16_t* text;
        const char16_t* className;
    };
    // With an id, the text becomes id, class name and message, and the class becomes Exception:
    // "102: EOutOfMemoryError: f()". std::bad_alloc is reported under the name EOutOfMemoryError,
    // and a thrown value of no known class leaves the message part empty. Without an id, class and
    // message pass through, but a standard exception still arrives as an Exception.
    const Row rows[] = {
        {u"101", [] { throw Exception(u"inner"); }, u"101: Exception: inner", u"Exception"},
        {u"102", [] { throw EOutOfMemoryError(u"f()"); }, u"102: EOutOfMemoryError: f()", u"Exception"},
        {u"103", [] { throw std::bad_alloc(); }, u"103: EOutOfMemoryError: out of memory", u"Exception"},
        {u"104", [] { throw std::runtime_error("boom"); }, u"104: std::exception: boom", u"Exception"},
        {u"105", [] { throw 5; }, u"105: unknown exception: ", u"Exception"},
        {nullptr, [] { throw EOutOfMemoryError(u"f()"); }, u"f()", u"EOutOfMemoryError"},
        {nullptr, [] { throw std::runtime_error("boom"); }, u"boom", u"std::exception"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.id ? "wrapped" : "plain"));
        try {
            guardBuiltIn(row.id, row.raise);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), row.text);
            EXPECT_EQ(std::u16string(e.className()), row.className);
        }
    }

    // Memory running out inside setInt reaches the host with setInt's id on the path.
    InterpreterW interpreter;
    // Tokenizing happens before the allocation failure is set up, so the failure can strike only
    // while the statements run.
    interpreter.program = tokenized(u"setInt('a rather long variable name', 5);");
    VariableStore result;
    try {
        // Lives only inside the try block, so it is destroyed during unwinding, before the handler
        // builds its strings.
        const KXAllocFailure failure(1);
        runStatements(interpreter, result, *interpreter.program, 0);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        // A search and not an equality test, because ids of outer levels may stand before setInt's
        // own.
        EXPECT_NE(e.message().find(u"2011041290: EOutOfMemoryError: "), std::u16string::npos);
    }
    // The exception must not leave temporaries behind: both pools have to be back at zero although
    // the statement was cut short.
    EXPECT_EQ(interpreter.tempStrings.inUse, 0);
    EXPECT_EQ(interpreter.tempValues.inUse, 0);
}

}  // namespace
