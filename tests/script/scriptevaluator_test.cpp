// scriptevaluator_test.cpp - expressions, operators, variable references and the statement runners, run as
// whole scripts: script text -> variables, error id and text.
#include "script/scriptevaluator.h"

#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scriptstatements.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values are compared in the text form of describe(): "i:" for an integer, "d:" for a
// floating-point number with two decimals, "s:" for text. "none" is a variable that exists without
// a value, "unset" one that was never created. Message texts are left to kMessages.
struct Case {
    const char16_t* script;
    const char16_t* variable;
    const char16_t* value;
    int errorId;   // 0: no error
};

void runTable(const Case* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // The checks below do not stop at a failure, so the row index is what tells which script
        // went wrong.
        SCOPED_TRACE(testing::Message() << i);
        ScriptRun run(c.script);
        EXPECT_EQ(run.var(c.variable), c.value);
        EXPECT_EQ(run.errorId(), c.errorId);
        // Every routine gives its pooled objects back, on errors too.
        EXPECT_EQ(run.interpreter.tempStrings.inUse, 0);
        EXPECT_EQ(run.interpreter.tempValues.inUse, 0);
        // A level left open would count against the limit in everything the same interpreter runs
        // later.
        EXPECT_EQ(run.interpreter.nestingDepth, 0);
    }
}

// No precedence: a binary operator takes the whole rest of the expression.
constexpr Case kOperators[] = {
    {u"$x = 1 + 2 * 3;", u"x", u"i:7", 0},
    {u"$x = 2 * 3 + 4;", u"x", u"i:14", 0},
    {u"$x = 10 - 4 - 3;", u"x", u"i:9", 0},
    {u"$x = (1 + 2) * 3;", u"x", u"i:9", 0},
    {u"$x = -2 + 3;", u"x", u"i:-5", 0},
    {u"$x = (-2 + 3);", u"x", u"i:1", 0},
    {u"$x = !0;", u"x", u"i:1", 0},
    {u"$x = !$u == 1;", u"x", u"i:1", 2012051705},
    {u"$x = 'abc' == 'ABC';", u"x", u"i:1", 0},
    {u"$x = ('abc' == 'ABC');", u"x", u"i:1", 0},   // the literal is attached to the operator
    {u"$x = ('abc' != 'ABC');", u"x", u"i:0", 0},
    {u"$x = (10 == '10abc');", u"x", u"i:1", 0},
    {u"$x = 'abc' === 'ABC';", u"x", u"i:0", 0},
    {u"$x = 'abc' !== 'ABC';", u"x", u"i:1", 0},
    {u"$x = 'abc' < 'abd';", u"x", u"i:1", 0},
    {u"$x = 'a' < 'B';", u"x", u"i:0", 0},
    {u"$x = 2.5 >= 2.5;", u"x", u"i:1", 0},
    {u"$x = '10' == 10;", u"x", u"i:1", 0},
    {u"$x = 10 == '10abc';", u"x", u"i:1", 0},
    {u"$x = 1.5 != 1;", u"x", u"i:0", 0},
    {u"$x = 'x' + 1.5;", u"x", u"s:x1.50", 0},
    {u"$x = 1 + 'x';", u"x", u"s:1x", 0},
    {u"$x = 1.5 + '2';", u"x", u"s:1.5000002", 0},
    {u"$x = 1 + 2.7;", u"x", u"i:3", 0},
    {u"$x = '3' * 2;", u"x", u"i:6", 0},
    {u"$x = 1.5 * '2';", u"x", u"d:3.00", 0},
    {u"$x = 0.5 && 1;", u"x", u"i:0", 0},
    {u"$x = 0 || 'a' || 1;", u"x", u"i:1", 0},
    {u"$x = 6 & 3 | 8;", u"x", u"i:2", 0},
    {u"$x = 6 ^ 3;", u"x", u"i:5", 0},
    {u"$x = 7 / 2;", u"x", u"i:3", 0},
    {u"$x = 7 / 0;", u"x", u"i:7", 2012051803},
    {u"$x = 7.0 / 0;", u"x", u"d:7.00", 2013020400},
    {u"$x = 7 % 3;", u"x", u"i:1", 0},
    {u"$x = 7 % 0;", u"x", u"i:7", 2012051803},
    {u"$x = 7; $x %= 0;", u"x", u"i:7", 2012051803},
    {u"$x = 2147483647 + 1;", u"x", u"i:-2147483648", 0},
    {u"$x = 65536 * 65536 + 5;", u"x", u"i:327680", 0},   // 65536 * (65536 + 5) wraps
    {u"$m = (-2147483647) - 1; $x = $m / (0 - 1);", u"x", u"i:-2147483648", 0},
    {u"$m = (-2147483647) - 1; $x = $m % (0 - 1);", u"x", u"i:0", 0},
    {u"$m = (-2147483647) - 1; $x = $m * (0 - 1);", u"x", u"i:-2147483648", 0},
    {u"$m = (-2147483647) - 1; $x = -$m;", u"x", u"i:-2147483648", 0},
    {u"$m = (-2147483647) - 1; $x = $m >> 31;", u"x", u"i:-1", 0},
    {u"$x = 1 << 33;", u"x", u"i:2", 0},
    {u"$x = 1 << (0 - 1);", u"x", u"i:-2147483648", 0},
    {u"$x = 3; $x <<= 32;", u"x", u"i:3", 0},
    {u"$i = 2147483647; $i++;", u"i", u"i:-2147483648", 0},
    {u"$i = 1; $i += 2147483647;", u"i", u"i:-2147483648", 0},
    {u"$i = 5; $i -= 7;", u"i", u"i:-2", 0},
    {u"$d = 1.5; $d *= 2;", u"d", u"d:3.00", 0},
    {u"$s = 'a'; $s += 1.5;", u"s", u"s:a1.50", 0},
    {u"$i = 1; $i += 'x';", u"i", u"s:1x", 0},
    {u"$i = 12; $i /= 5;", u"i", u"i:2", 0},
    {u"$i = 6; $i &= 3; $i |= 8; $i ^= 1;", u"i", u"i:11", 0},
    {u"$x = 1; $x = $x + ;", u"x", u"i:1", 0},
    // The first error stands: the operator does not run over an error of its operands.
    {u"$x = 7 / $nosuch;", u"x", u"i:7", 2013101801},
    {u"$x = 'a'.nosuch() / 0;", u"x", u"s:a", 2012101000},
};

// The operand on the right is the whole rest: 10 - 4 - 3 is 10 - (4 - 3) = 9, -2 + 3 is -(2 + 3) =
// -5, and 6 & 3 | 8 is 6 & 11 = 2. That is why the smallest integer is written (-2147483647) - 1,
// with the minus kept in brackets. Shift counts wrap at 32, so 1 << 33 gives 2. After an error the
// variable holds the left operand, as 7 / 0 leaves 7.
TEST(ScriptEvaluator, Operators) { runTable(kOperators, std::size(kOperators)); }

// Both $i++ and $i-- yield the new value, so $j = $i++ gives 2 for $i = 1. Writing $a[3] fills
// elements 0 to 2 with empty ones, and merely reading $a[5] creates six elements before the error.
// The left side is resolved first, so a failing right side leaves a new variable behind as "none".
// Member names are case-sensitive: .k and ['k'] reach the same element, ['K'] does not.
constexpr Case kVariables[] = {
    {u"$a = $b = 5;", u"a", u"i:5", 0},
    {u"$a = $b = 5;", u"b", u"i:5", 0},
    {u"$y = $x;", u"y", u"none", 2013101801},
    {u"$a[] = 'x'; $a[] = 'y';", u"a", u"array(\"x\", \"y\")", 0},
    {u"$a[3] = 1;", u"a", u"array(, , , 1)", 0},
    {u"$a['k'] = 1; $b = $a.k;", u"b", u"i:1", 0},
    {u"$a.k = 2; $b = $a['k'];", u"b", u"i:2", 0},
    {u"$a.k = 2; $b = $a['K'];", u"b", u"none", 2012051705},
    {u"$a[1][0] = 'z'; $b = $a[1][0];", u"b", u"s:z", 0},
    {u"$('na' + 'me') = 3;", u"name", u"i:3", 0},
    {u"$('') = 3;", u"", u"unset", 2012051702},
    {u"$i = 1; $j = $i++;", u"j", u"i:2", 0},
    {u"$i = 1; $j = $i--;", u"i", u"i:0", 0},
    {u"$s = '41'; $s++;", u"s", u"i:42", 0},
    {u"$n += 1;", u"n", u"none", 2012070400},
    {u"$a[1.5] = 1;", u"a", u"none", 2012052800},
    {u"$a[-1] = 1;", u"a", u"none", 2012052900},
    {u"$a[5];", u"a", u"array(, , , , , )", 2012051705},
    {u"$s = 'text'; $s[0] = 1;", u"s", u"array(1)", 0},
    // The right side replaces the container the left side resolved: the element is found again by its path.
    {u"$a[0] = ($a = 5);", u"a", u"array(5)", 0},
    {u"$a[0][1] = 'x'; $a[0][1] = ($a = 'gone');", u"a", u"array(array(, \"gone\"))", 0},
    {u"$a[0] = 1; $a[0] += ($a = 5);", u"a", u"array()", 0},
    {u"$a.k = 1; $a.k = ($a = 'x');", u"a", u"array(\"x\")", 0},
    // A statement that reads no token is an error, never an endless loop.
    {u"$x = ];", u"x", u"none", 2026121302},
    {u"$x = 1; ]; $x = 2;", u"x", u"i:1", 2026121302},
    {u"$x = else;", u"x", u"none", 2012051801},
};

TEST(ScriptEvaluator, Variables) { runTable(kVariables, std::size(kVariables)); }

// Here the error is the complete message, compared for equality, so a change in the wording or in
// the quoted source shows up.
struct TextCase {
    const char16_t* script;
    const char16_t* error;
};

// The triple brackets mark the token at which the error was noticed, which need not be the one
// that caused it: for $a[-1] the index is known to be bad only at the "]". An undefined element is
// named by its whole path, as in '$list[2].name'.
constexpr TextCase kMessages[] = {
    {u"$y = $nosuch;",
     u"2013101801: undefined variable '$nosuch' (source: ...$y = $ [[[ nosuch ]]] ;...)"},
    {u"$n += 1;", u"2012070400: undefined variable '$n' (source: ...$ [[[ n ]]]  += 1;...)"},
    {u"$list[2].name;", u"2012051705: undefined variable '$list[2].name' (source: ...$list[2]. [[[ name ]]] ;...)"},
    {u"$x = 1 + ];", u"2026121302: unexpected token ']' (source: ...$x = 1 +  [[[ ] ]]] ;...)"},
    {u"$x = else;", u"2012051801: bad token 'else' where expression or function expected (source: ...$x =  [[[ else ]]] ;...)"},
    {u"$a[-1] = 1;", u"2012052900: bad array index -1; must be an integer (>=0) or a string (source: ...$a[-1 [[[ ] ]]]  = 1;...)"},
    {u"$x = (1; 2);", u"98012903: misplaced or missing right parenthesis where token ';' found for expression (source: ...$x = (1 [[[ ; ]]]  2);...)"},
};

TEST(ScriptEvaluator, ErrorMessagesQuoteTheSource) {
    for (const TextCase& c : kMessages) {
        SCOPED_TRACE(std::string(c.script, c.script + std::char_traits<char16_t>::length(c.script)));
        // The interpreter is set up by hand because the messages are read from the error store of
        // the program itself.
        InterpreterW interpreter;
        interpreter.program = tokenized(c.script);
        if (interpreter.program->errors->hasError) {   // a tokenizer error is the message itself
            EXPECT_EQ(errorTextOf(*interpreter.program), c.error);
            continue;
        }
        VariableStore result;
        // Passing 0 runs the statements to the end or to the first error, in contrast to
        // kRunOneStatement.
        runStatements(interpreter, result, *interpreter.program, 0);
        EXPECT_EQ(errorTextOf(*interpreter.program), c.error);
    }
}

// Integers wrap and numeric text is converted by ++, but a floating-point value throws instead of
// recording a script error. The message therefore lists the ids of the routines it passed, from
// the statement runner inwards.
TEST(ScriptEvaluator, IncrementOfAFloatingPointValueRaises) {
    InterpreterW interpreter;
    interpreter.program = tokenized(u"$d = 1.5; $d++;");
    VariableStore result;
    try {
        runStatements(interpreter, result, *interpreter.program, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  u"2011041179: Exception: 2012051706 in InterpreterW::processVariable(): Exception: 2012051701");
    }
    // The exception skips the normal way out of the evaluator, so these counts show that unwinding
    // alone returns the pooled objects and closes the nesting levels.
    EXPECT_EQ(interpreter.tempValues.inUse, 0);
    EXPECT_EQ(interpreter.tempStrings.inUse, 0);
    EXPECT_EQ(interpreter.nestingDepth, 0);
}

TEST(ScriptEvaluator, VeryLongExpressionStopsAtTheNestingLimit) {
    std::u16string script = u"$x = 1";
    // As each operator evaluates the rest of the expression as its operand, every " + 1" is one
    // more level of recursion. The limit has to turn this into a script error before the thread's
    // stack runs out.
    for (int i = 0; i < 100000; ++i) script += u" + 1";
    script += u";";
    ScriptRun run(script);
    EXPECT_EQ(run.errorId(), ScriptError::kNestingTooDeep);
    EXPECT_NE(run.errorText().find(u"script nesting too deep"), std::u16string::npos);
    EXPECT_EQ(run.interpreter.nestingDepth, 0);

    // Within the limit the same form is evaluated.
    std::u16string shorter = u"$x = 1";
    for (int i = 0; i < InterpreterW::kMaxNestingDepth / 2; ++i) shorter += u" + 1";
    shorter += u";";
    ScriptRun fits(shorter);
    EXPECT_EQ(fits.errorId(), 0);
    // The first 1 plus one for each round of the loop gives 1001, so this number holds only while
    // kMaxNestingDepth / 2 is 1000 and has to change together with the limit.
    EXPECT_EQ(fits.var(u"x"), u"i:" + std::u16string(u"1001"));
}

// Each selector of a reference is a level of nesting, so no script makes an array deeper than the limit: not
// with a long reference written out, nor with one built as text and run by eval().
TEST(ScriptEvaluator, SelectorsCountAgainstTheNestingLimit) {
    std::u16string script = u"$a";
    for (int i = 0; i < InterpreterW::kMaxNestingDepth; ++i) script += u"[0]";
    ScriptRun run(script + u" = 1;");
    EXPECT_EQ(run.errorId(), ScriptError::kNestingTooDeep);
    EXPECT_EQ(run.interpreter.nestingDepth, 0);
    // Serves as the index 0 for findElement(), which takes its key as a value.
    VariableStore zero;
    zero.setType(VariableStore::kTypeInt);
    int depth = 0;
    // Follows element 0 from $a downwards until a level is missing or has no value. The failed
    // assignment may leave a partly built array behind, so its depth is measured rather than
    // assumed to be zero.
    for (const VariableStore* level = run.interpreter.variables.findValue(u"a"); level && level->type != 0;
         level = level->findElement(zero)) {
        ++depth;
    }
    EXPECT_LT(depth, InterpreterW::kMaxNestingDepth);

    // Sixteen doublings turn "[0]" into 65536 selectors without a long script. The error is raised
    // inside eval(), so the id is that of eval() and the nesting limit shows only in the text.
    ScriptRun viaEval(u"$s = '[0]'; for ($i = 0; $i < 16; $i++) $s = $s + $s; eval('$b' + $s + ' = 1;');");
    EXPECT_EQ(viaEval.errorId(), ScriptError::kEvalExecute);
    EXPECT_NE(viaEval.errorText().find(u"script nesting too deep"), std::u16string::npos);

    // Five selectors of mixed kinds on each side stay within the limit, and the differing
    // spellings .k and ['k'] must lead to the same element.
    ScriptRun fits(u"$c[0][1]['k'].m[2] = 5; $d = $c[0][1].k['m'][2];");
    EXPECT_EQ(fits.errorId(), 0);
    EXPECT_EQ(fits.var(u"d"), u"i:5");
}

// A block run as a statement leaves the value of its last statement, here 2. Used as an
// expression, the same kind of block yields no value, although its statements have run and $a is
// set.
TEST(ScriptEvaluator, BlockEmptiesItsValueOnlyWhenTheValueIsWanted) {
    ScriptRun statement(u"{ $a = 1; $b = 2; }");
    EXPECT_EQ(describe(&statement.result), u"i:2");
    ScriptRun expression(u"$v = { $a = 1; };");
    EXPECT_EQ(expression.var(u"v"), u"none");
    EXPECT_EQ(expression.var(u"a"), u"i:1");
}

TEST(ScriptEvaluator, RunStatementsOneAtATime) {
    InterpreterW interpreter;
    interpreter.program = tokenized(u"$a = 1; $b = 2;");
    VariableStore result;
    runStatements(interpreter, result, *interpreter.program, kRunOneStatement);
    EXPECT_EQ(describe(interpreter.variables.findValue(u"a")), u"i:1");
    EXPECT_EQ(interpreter.variables.findValue(u"b"), nullptr);
    // The "$" and the name are separate tokens, so $a = 1; counts five: "$", "a", "=", "1" and
    // ";". The semicolon is consumed, which lets the next call start directly at $b.
    EXPECT_EQ(interpreter.program->cursor, 5u);
    executeStatement(interpreter, *interpreter.program);
    EXPECT_EQ(describe(interpreter.variables.findValue(u"b")), u"i:2");
    EXPECT_EQ(describe(&result), u"i:1");   // executeStatement discards its value
}

TEST(ScriptEvaluator, EvaluateToText) {
    struct TextValue {
        const char16_t* script;
        const char16_t* text;
    };
    // The conversion to text writes six decimals, unlike the two that describe() shows. The empty
    // block has no value and must give an empty text.
    constexpr TextValue kCases[] = {{u"1 + 2", u"3"}, {u"'ab'", u"ab"}, {u"1.5", u"1.500000"}, {u"{ }", u""}};
    for (const TextValue& c : kCases) {
        InterpreterW interpreter;
        interpreter.program = tokenized(c.script);
        // Starts with other text so that a result which is appended, or not written at all, is
        // noticed; the empty block depends on this most.
        StrStoreW text(u"old");
        evaluateToText(interpreter, text, *interpreter.program);
        EXPECT_EQ(text.view(), c.text);
        EXPECT_EQ(interpreter.tempValues.inUse, 0);
    }
}

TEST(ScriptEvaluator, PooledObjectsAreReusedInStackOrder) {
    InterpreterW interpreter;
    StrStoreW* first = nullptr;
    {
        // The two objects go back in reverse order at the end of the scope, b before a, so the
        // pool's next free object is the one that a held.
        const PooledString a(interpreter);
        const PooledString b(interpreter);
        EXPECT_EQ(interpreter.tempStrings.inUse, 2);
        EXPECT_NE(a.get(), b.get());
        first = a.get();
        a->setString(u"kept");
    }
    EXPECT_EQ(interpreter.tempStrings.inUse, 0);
    const PooledString again(interpreter);
    EXPECT_EQ(again.get(), first);
    // The pool does not clear what it hands out, so whoever takes a pooled string must set it
    // before reading it.
    EXPECT_EQ(again->view(), u"kept");   // reused as it was left
    // Taking an object again creates none: the count stays at the two that were needed at the same
    // time.
    EXPECT_EQ(interpreter.tempStrings.created, 2);
    const PooledValue value(interpreter);
    // Values are counted in a pool of their own, so the string still held by "again" does not
    // appear here.
    EXPECT_EQ(interpreter.tempValues.inUse, 1);
}

}  // namespace
