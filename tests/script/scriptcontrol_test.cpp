// scriptcontrol_test.cpp - control structures, skipping, eval() and function values, run as whole scripts:
// script text -> variables, error id and text.
#include "script/scriptstatements.h"

#include "core/kxalloc.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scripthost.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A host whose abort request comes true after a number of questions.
class AbortingHost : public ScriptHost {
public:
    explicit AbortingHost(int answersBeforeAbort) : left_(answersBeforeAbort) {}
    bool messageLevelEnabled(int) const override { return false; }
    void addProgressLine(const StrStoreW&, int, std::uint32_t) override {}
    bool currentTargetDisplayName(StrStoreW&) const override { return false; }
    bool currentTargetEffectiveAddress(StrStoreW&) const override { return false; }
    std::int32_t resultHandle() const override { return -1; }
    std::int32_t jobHandle() const override { return -1; }
    // The post-decrement makes the number of answers exact: starting from 5, the questions see 5,
    // 4, 3, 2 and 1 and get false, and the sixth sees 0 and gets true. The counter keeps falling
    // after that, so later questions get true as well. A start value of 0 aborts at the very first
    // question.
    bool abortRequested() const override { return left_-- <= 0; }

private:
    // Mutable because the host interface asks through a const method, yet each question has to use
    // up one answer.
    mutable int left_;
};

using Case = ScriptCase;

void runTable(const Case* cases, std::size_t count) { runScriptCases(cases, count); }

// A condition given as text counts by its leading number: '7x' is true and 'abc' is false. In the
// row with the skipped while, the skip ends at the ";" behind $a = 1, so $b = 2 runs as an
// ordinary statement and b becomes 2. "unset" means that the script never created the variable.
constexpr Case kIfElse[] = {
    {u"$a = 1; if ($a) $b = 1; else $b = 2;", u"b", u"i:1", 0, nullptr},
    {u"$a = 0; if ($a) $b = 1; else $b = 2;", u"b", u"i:2", 0, nullptr},
    {u"if 0 { } else { $c = 1; }", u"c", u"i:1", 0, nullptr},
    {u"$n = 3; if $n > 2 { $c = 'big'; }", u"c", u"s:big", 0, nullptr},
    {u"if ('7x') $c = 1;", u"c", u"i:1", 0, nullptr},
    {u"if ('abc') $c = 1; $d = 2;", u"c", u"unset", 0, nullptr},
    {u"if (0.5) { $c = 1; } $d = 2;", u"d", u"i:2", 0, nullptr},
    // A skipped single statement ends at its first ";": braces are not counted.
    {u"if (0) while ($x) { $a = 1; $b = 2; }", u"b", u"i:2", 0, nullptr},
    {u"if (0) $a = f(1, (2)); $b = 3;", u"b", u"i:3", 0, nullptr},
    // Brackets are told by code, so a literal "(" in a skipped statement counts for nothing.
    {u"if (0) $a = '('; $b = 3;", u"b", u"i:3", 0, nullptr},
    {u"if (0) 'text'; $b = 3;", u"b", u"unset", 98081706, u"where { expected to start a statement block"},
    {u"if (0) $a = 1", u"a", u"unset", 2005032900, u"inpar is 0"},
    {u"if ($u) $b = 1;", u"b", u"unset", 2013101801, nullptr},
};

TEST(ScriptControl, IfElse) { runTable(kIfElse, std::size(kIfElse)); }

// The summing row adds 1, 10, 1 and 1 for $i = 1 to 4, which gives 13. A do loop tests after its
// body, so $i = 7 still becomes 8. In the "until" row the body has run once before the wrong word
// is found, hence i is 1 beside the error. The row with ')' in the step part checks that a literal
// bracket does not end the loop header: two passes append two of them.
constexpr Case kLoops[] = {
    {u"$i = 0; while ($i < 3) $i++;", u"i", u"i:3", 0, nullptr},
    {u"$i = 5; while ($i < 3) { $i++; $j = 1; } $k = 1;", u"j", u"unset", 0, nullptr},
    {u"$i = 5; while ($i < 3) { $i++; $j = 1; } $k = 1;", u"k", u"i:1", 0, nullptr},
    {u"$i = 0; $s = 0; while ($i < 4) { $i++; if ($i == 2) $s += 10; else $s += 1; }", u"s", u"i:13", 0, nullptr},
    {u"$i = 0; do { $i++; } while ($i < 3);", u"i", u"i:3", 0, nullptr},
    {u"$i = 7; do { $i++; } while ($i < 3);", u"i", u"i:8", 0, nullptr},
    {u"$i = 0; do $i++; while ($i < 3);", u"i", u"i:3", 0, nullptr},
    {u"$i = 0; do { $i++; } until ($i < 3);", u"i", u"i:1", 98081701,
     u"found token 'until' where while expected in do/while loop"},
    {u"$s = 0; for ($i = 0; $i < 3; $i++) { $s += 2; }", u"s", u"i:6", 0, nullptr},
    {u"$s = 0; for ($i = 0; $i < 3; $i++) { $s += 2; }", u"i", u"i:3", 0, nullptr},
    {u"$i = 0; for (; $i < 3; ) $i++;", u"i", u"i:3", 0, nullptr},
    {u"for ($i = 9; $i < 3; $i++) { $b = 1; } $c = 1;", u"c", u"i:1", 0, nullptr},
    {u"for ($i = 9; $i < 3; $i++) { $b = 1; } $c = 1;", u"b", u"unset", 0, nullptr},
    {u"$s = ''; for ($i = 0; $i < 2; $s = $s + ')') { $i++; }", u"s", u"s:))", 0, nullptr},
    {u"for (;;) { $b = 1; }", u"b", u"unset", 98081401, u"semicolon"},
    {u"for 1; { }", u"i", u"unset", 98012902, u" for for loop"},
    {u"$i = 0; while ($i < 9) { $i++; $x = $nosuch; }", u"i", u"i:1", 2013101801, nullptr},
};

TEST(ScriptControl, Loops) { runTable(kLoops, std::size(kLoops)); }

// A loop whose condition stays true ends only when the batch run is aborted.
TEST(ScriptControl, EndlessLoopsStopAtAnAbortRequest) {
    int index = 0;
    // The for loop spells out its condition as 1 because an empty condition is an error of its
    // own, as the "for (;;)" row of kLoops shows. The last script has an empty body, so the abort
    // question must be reached even when a pass executes no statement.
    for (const char16_t* script : {u"$i = 0; while (1) $i++;", u"$i = 0; do { $i++; } while (1);",
                                   u"$i = 0; for (; 1; ) $i++;", u"$i = 0; while (1);"}) {
        SCOPED_TRACE(testing::Message() << index++);
        // Each script needs its own host, since the answers of a host are used up by the run.
        AbortingHost host(5);
        ScriptRun run(script, &host);
        EXPECT_EQ(run.errorId(), ScriptError::kAborted);
        EXPECT_NE(run.errorText().find(u"script stopped: the batch run was aborted"), std::u16string::npos);
        // Stopping in the middle of a loop must still undo every nesting level that was entered.
        EXPECT_EQ(run.interpreter.nestingDepth, 0);
    }
    AbortingHost host(5);
    ScriptRun run(u"$i = 0; while (1) $i++;", &host);
    // Five questions are answered with no and the sixth with yes, while the body has run six
    // times. That fits one question after each pass; asking before the body would leave i at 5.
    EXPECT_EQ(run.var(u"i"), u"i:6");
}

// A return inside a control structure ends the whole function with its value.
TEST(ScriptControl, ReturnLeavesLoopsAndBranches) {
    InterpreterW interpreter;
    // The program holds nothing but the definition, and the test calls the function by name, so
    // the returned value arrives in a store that the test owns.
    interpreter.program = tokenized(u"function f() { $i = 0; while (1) { $i++; if ($i == 4) return $i; } $after = 1; }");
    VariableStore result;
    ErrorStoreW errors;
    interpreter.callUserFunction(result, errors, StrStoreW(u"f"), -1, 0);
    EXPECT_FALSE(errors.hasError);
    // The variables of the function are read from the interpreter's own store after the call: they
    // outlive the function and are not local to it.
    EXPECT_EQ(describe(interpreter.variables.findValue(u"i")), u"i:4");
    EXPECT_EQ(describe(interpreter.variables.findValue(u"after")), u"unset");
    EXPECT_EQ(describe(&result), u"i:4");
}

// An exception inside a control structure, eval() or a skip names each routine it passed, innermost last.
std::u16string raisedText(const std::function<void()>& run) {
    // Running the script inside the try matters because ScriptRun executes it in its constructor,
    // so the exception leaves from there and no object remains to be asked for its error.
    try {
        run();
    } catch (const Exception& e) {
        return e.message();
    }
    // This text starts with no id, so a run that raises nothing fails the prefix checks of the
    // callers and shows up readably in their output.
    return u"(nothing raised)";
}

TEST(ScriptControl, ExceptionsNameTheRoutinesTheyPass) {
    // In the first row 2011041179 belongs to the statement runner, 2011041248 to the if and
    // 2012051810 to the statement inside it. When $d++ stands in the header of the for loop, the
    // third id is 2011041180 instead. With eval() the runner's id comes twice, because the
    // evaluated text goes through the same runner again.
    struct ChainCase {
        const char16_t* script;
        const char16_t* start;   // the message's beginning: the ids from the runner inwards
    };
    // "$d++" on a double raises inside the statement runner.
    constexpr ChainCase kCases[] = {
        {u"$d = 1.5; if (1) $d++;", u"2011041179: Exception: 2011041248: Exception: 2012051810: "},
        {u"$d = 1.5; if (0) { } else $d++;", u"2011041179: Exception: 2011041248: Exception: 2012051810: "},
        {u"$d = 1.5; while (1) $d++;", u"2011041179: Exception: 2011041271: Exception: 2012051810: "},
        {u"$d = 1.5; do $d++; while (1);", u"2011041179: Exception: 2011041235: Exception: 2012051810: "},
        {u"$d = 1.5; for (; 1; ) $d++;", u"2011041179: Exception: 2011041237: Exception: 2012051810: "},
        {u"$d = 1.5; for ($d++; 1; ) { }", u"2011041179: Exception: 2011041237: Exception: 2011041180: "},
        {u"$d = 1.5; eval('$d++;');", u"2011041179: Exception: 2014052100: Exception: 2011041179: "},
    };
    for (const ChainCase& c : kCases) {
        const std::u16string script(c.script);
        SCOPED_TRACE(std::string(script.begin(), script.end()));
        const std::u16string text = raisedText([&] { ScriptRun run(c.script); });
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; what follows the listed ids is left unchecked.
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << std::string(text.begin(), text.end());
    }
}

// Memory running out while a construct builds its error or its copy is raised through the construct's id.
TEST(ScriptControl, OutOfMemoryInSkipsAndFunctionValuesNamesTheRoutine) {
    auto literal = tokenized(u"'text';");
    // The skip receives token 0 as a token already read, so the cursor has to stand behind it.
    literal->setCursor(1);
    std::u16string text = raisedText([&] {
        // The failure object lives only inside the lambda. Unwinding destroys it before the
        // handler in raisedText() copies the message, so that copy can allocate again. The
        // tokenizing above is done before it exists for the same reason.
        const KXAllocFailure failure(1);
        skipSingleStatement(*literal, *literal->tokenAt(0));
    });
    EXPECT_EQ(text.rfind(u"2011041184: EOutOfMemoryError: ", 0), 0u) << std::string(text.begin(), text.end());

    auto open = tokenized(u"(1");
    *open->errors = ErrorStoreW();   // the tokenizer's unmatched "(" would stop the skip before it starts
    open->setCursor(1);
    text = raisedText([&] {
        const KXAllocFailure failure(1);
        // The closing bracket is passed first and the opening one second. The cursor already
        // stands behind the "(", so the skip starts one level deep and runs out of tokens after
        // the 1, which makes it build the error text that needs memory.
        skipBlock(*open, u')', u'(');
    });
    EXPECT_EQ(text.rfind(u"2011041186: EOutOfMemoryError: ", 0), 0u) << std::string(text.begin(), text.end());

    InterpreterW interpreter;
    auto value = tokenized(u"function() { $g = 5; }");
    // Stops the test here if the text does not tokenize, since the id checked below would then say
    // nothing about copying the function body.
    ASSERT_FALSE(value->errors->hasError);
    value->setCursor(1);
    VariableStore result;
    text = raisedText([&] {
        const KXAllocFailure failure(1);
        evaluateControlWord(interpreter, result, *value, *value->tokenAt(0), /*valueWanted=*/true);
    });
    EXPECT_EQ(text.rfind(u"2014052800: EOutOfMemoryError: ", 0), 0u) << std::string(text.begin(), text.end());
}

// skipBlock tells brackets by token code: a literal ")" is passed over, the real one ends the block.
TEST(ScriptControl, SkipBlockCountsBracketTokensOnly) {
    auto program = tokenized(u"($a = ')' + (1); $b = 2) $c = '(';");
    program->setCursor(1);
    // Starting inside the first "(", the skip passes the literal ')', goes one level down and up
    // again for (1), and ends at the bracket behind $b = 2.
    skipBlock(*program, u')', u'(');
    EXPECT_FALSE(program->errors->hasError);
    // The closing bracket itself is consumed: the next token is the "$" of $c.
    EXPECT_EQ(program->peekToken()->view(), u"$");
    // Only $c = '(' is left, and its literal neither opens nor closes a level, so the tokens run
    // out.
    skipBlock(*program, u')', u'(');
    EXPECT_EQ(program->errors->id, ScriptError::kSkipBlockNoEnd);
    EXPECT_EQ(errorTextOf(*program), u"98081707: ran out of tokens trying to skip a block looking for ')'");
}

// A return inside the text ends only the evaluated text: v gets 5 and the script goes on to set w.
// Errors are wrapped, with 2014052101 for text that does not tokenize and 2014052102 for text that
// fails while running, and the inner message follows.
constexpr Case kEval[] = {
    {u"$v = eval('1 + 2');", u"v", u"i:3", 0, nullptr},
    {u"$v = eval(7);", u"v", u"i:7", 0, nullptr},
    {u"eval('$y = 4; $z = $y + 1;');", u"z", u"i:5", 0, nullptr},
    {u"$v = eval('return 5; 6;'); $w = 1;", u"w", u"i:1", 0, nullptr},
    {u"$v = eval('return 5; 6;'); $w = 1;", u"v", u"i:5", 0, nullptr},
    {u"eval('$y = $nosuch;');", u"y", u"none", 2014052102, u"eval() execute error: 2013101801: undefined variable '$nosuch'"},
    {u"eval('(');", u"y", u"unset", 2014052101, u"eval() tokenize/syntax error: "},
    {u"$s = 'eval($s);'; eval($s);", u"y", u"unset", 2014052102, u"script nesting too deep"},
    {u"eval '1';", u"y", u"unset", 98012902, u" for eval()"},
};

TEST(ScriptControl, Eval) { runTable(kEval, std::size(kEval)); }

// A function value without a return empties the variable that receives its result, so v loses its
// 1. In the row where the body sets $fn to 0, the function overwrites the variable that holds it
// while it is running; the body must still run to its end, which k = 6 proves.
constexpr Case kFunctionValues[] = {
    {u"$fn = function() { $g = 5; }; $fn();", u"g", u"i:5", 0, nullptr},
    {u"$fn = function() { $g = 5; }; $v = 1; $v = $fn();", u"v", u"none", 0, nullptr},
    {u"$fn = function() { $g = 5; }; $other = $fn; $other();", u"g", u"i:5", 0, nullptr},
    {u"$fn = function() { $n++; }; $n = 0; $fn(); $fn(); $fn();", u"n", u"i:3", 0, nullptr},
    {u"$fn = function() { $fn = 0; $g = 5; $k = 6; }; $fn();", u"k", u"i:6", 0, nullptr},
    {u"$fn = function() { }; $fn(); $g = 1;", u"g", u"i:1", 0, nullptr},
    {u"$fn = function(); $g = 1;", u"fn", u"function", 0, nullptr},
    {u"$fn = function(); $fn(); $g = 1;", u"g", u"i:1", 0, nullptr},
    {u"$fn = function() { $n++; $fn(); }; $n = 0; $fn(); $g = 1;", u"g", u"unset", 2026121301, u"script nesting too deep"},
    {u"$fn = 3; $fn(); $g = 1;", u"g", u"unset", 2014052801, u"function call for non-function"},
    {u"$fn = function() { $g = 5; }; $fn(1);", u"g", u"unset", 98012903, u" for function call"},
    {u"$fn = function { };", u"fn", u"none", 98012902, u" for function()"},
    {u"$fn = function() { function g() { } };  $fn();", u"fn", u"function", 98012902, nullptr},
};

TEST(ScriptControl, FunctionValues) { runTable(kFunctionValues, std::size(kFunctionValues)); }

}  // namespace
