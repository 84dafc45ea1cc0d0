// scriptmembers_test.cpp - member calls on values run as whole scripts: script text -> variables, error id
// and text.
#include "script/scriptmembers.h"

#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr ScriptCase kValueMembers[] = {
    {u"$a[] = 1; $a[4] = 2; $n = $a.arrayLength();", u"n", u"i:5", 0, nullptr},
    {u"$a = 'abc'; $n = $a.arrayLength();", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 1; $n = $a.lastIndex();", u"n", u"i:0", 0, nullptr},
    {u"$a = 'abc'; $n = $a.lastIndex();", u"n", u"i:-1", 0, nullptr},
    {u"$a = 5; $n = $a.isArray();", u"n", u"i:0", 0, nullptr},
    {u"$a.resetArray(); $n = $a.isArray();", u"n", u"i:1", 0, nullptr},
    {u"$n = '  '.isEmpty();", u"n", u"i:0", 0, nullptr},
    {u"$n = ' \t\u00A0'.isEmpty2();", u"n", u"i:1", 0, nullptr},
    {u"$n = ' x '.isEmpty2();", u"n", u"i:0", 0, nullptr},
    {u"$x = 0.0; $n = $x.isEmpty2();", u"n", u"i:1", 0, nullptr},
    {u"$a = 0; $n = $a.isEmpty();", u"n", u"i:1", 0, nullptr},
    {u"$a = 'x'; $n = $a.isNotEmpty();", u"n", u"i:1", 0, nullptr},
    {u"$a = 3; $n = $a.isInt();", u"n", u"i:1", 0, nullptr},
    {u"$a = '3'; $n = $a.isInt();", u"n", u"i:0", 0, nullptr},
    {u"$a = '3'; $n = $a.isString();", u"n", u"i:1", 0, nullptr},
    {u"$a = ''; $n = $a.isSet();", u"n", u"i:1", 0, nullptr},
    {u"$a = ''; $n = $a.isNotSet();", u"n", u"i:0", 0, nullptr},
    {u"$a = 1; $n = $a.unset().isNotSet();", u"n", u"i:1", 0, nullptr},
    {u"$x = '000'; $n = $x.isZero();", u"n", u"i:1", 0, nullptr},
    {u"$x = '0.0'; $n = $x.isZero();", u"n", u"i:0", 0, nullptr},
    {u"$x = 0.0; $n = $x.isZero();", u"n", u"i:1", 0, nullptr},
    {u"$x = 0; $n = $x.isZero();", u"n", u"i:1", 0, nullptr},
    {u"$x[] = 0; $n = $x.isZero();", u"n", u"i:0", 0, nullptr},
    {u"$s = 'h\u00E9llo'; $n = $s.stringLength();", u"n", u"i:5", 0, nullptr},
    {u"$s = 12; $n = $s.stringLength();", u"n", u"i:0", 0, nullptr},
    // A value member ends the chain: an operator behind it applies to its number.
    {u"$s = 'abc'; $n = $s.stringLength() + 1;", u"n", u"i:4", 0, nullptr},
    // Arguments of members that take none are passed over unevaluated.
    {u"$s = 'abc'; $n = $s.stringLength($nosuch, 1);", u"n", u"i:3", 0, nullptr},
};

TEST(ScriptMembers, ValueMembers) { runScriptCases(kValueMembers, std::size(kValueMembers)); }

constexpr ScriptCase kInPlaceMembers[] = {
    {u"$s = 'abc'; $w = $s.toUpper();", u"s", u"s:ABC", 0, nullptr},
    {u"$s = 'abc'; $w = $s.toUpper();", u"w", u"s:ABC", 0, nullptr},
    {u"$s = '\u00C9Te'; $s.toLower();", u"s", u"s:\u00E9te", 0, nullptr},
    {u"$s = 5; $s.toUpper();", u"s", u"i:5", 0, nullptr},
    {u"$s = ' \tab\r\n'; $n = $s.trim().stringLength();", u"n", u"i:2", 0, nullptr},
    {u"$s = ' \tab\r\n'; $n = $s.trim().stringLength();", u"s", u"s:ab", 0, nullptr},
    {u"$s = '  ab  '; $s.ltrim();", u"s", u"s:ab  ", 0, nullptr},
    {u"$s = '  ab  '; $s.rtrim();", u"s", u"s:  ab", 0, nullptr},
    // Only ASCII white space is trimmed.
    {u"$s = '\u00A0ab '; $s.trim();", u"s", u"s:\u00A0ab", 0, nullptr},
    {u"$a[] = ' x '; $a[1][] = ' y'; $a.trim();", u"a", u"array(\"x\", array(\"y\"))", 0, nullptr},
    {u"$s = ' ab '; $w = $s.trim().toUpper();", u"w", u"s:AB", 0, nullptr},
    {u"$s = '12abc'; $s.toInt();", u"s", u"i:12", 0, nullptr},
    {u"$s = '1.5'; $s.toFloat();", u"s", u"d:1.50", 0, nullptr},
    {u"$s = 'x'; $s.resetInt();", u"s", u"i:0", 0, nullptr},
    {u"$s = 4; $s.resetString();", u"s", u"s:", 0, nullptr},
    {u"$s = 4; $s.resetArray(); $n = $s.arrayLength();", u"n", u"i:0", 0, nullptr},
    {u"$s = 4; $s.resetStringSetCase(); $s.insert('a'); $n = $s.hasValue('a');", u"n", u"i:1", 0, nullptr},
    // A member that leaves the variable without value ends as a read of an undefined variable.
    {u"$s = 4; $s.reset(); $n = 1;", u"s", u"none", 2012051705, u"undefined variable '$s.reset()'"},
    {u"$s = 4; $s.reset(); $n = 1;", u"n", u"unset", 2012051705, nullptr},
    // In place on the value being evaluated.
    {u"$w = ('ab' + 'c').toUpper();", u"w", u"s:ABC", 0, nullptr},
    {u"$w = ' x '.trim() + '|';", u"w", u"s:x|", 0, nullptr},
    // After an in-place member the variable can still be assigned.
    {u"$s = ' a '; $s.trim() = 'b';", u"s", u"s:b", 0, nullptr},
};

TEST(ScriptMembers, InPlaceMembers) { runScriptCases(kInPlaceMembers, std::size(kInPlaceMembers)); }

constexpr ScriptCase kOtherNames[] = {
    {u"$o['run'] = function() { $hit = 1; }; $o.run();", u"hit", u"i:1", 0, nullptr},
    {u"$o['run'] = function() { $hit = 1; }; $o.run(); $o.nosuch();", u"hit", u"i:1", 2012101000,
     u"found unknown function 'nosuch()'"},
    {u"$o['Run'] = function() { $hit = 1; }; $o.run();", u"hit", u"unset", 2012101000, nullptr},
    {u"$o['run'] = 5; $o.run();", u"o", u"array(5)", 2012101000, u"'run()'"},
    {u"$s = 'x'; $n = $s.length();", u"n", u"s:x", 2012101000, u"found unknown function 'length()'"},
    // The member of a function value: called; it yields no value.
    {u"$fv = function() { $hit = 2; }; $v = 1; $v = $fv();", u"hit", u"i:2", 0, nullptr},
    // A member name or toFloat written as a plain call is a call of a user function of that name.
    {u"$a[] = 1; $n = arrayLength($a);", u"n", u"none", 99121301, u"call to undefined function 'arrayLength()'"},
    {u"$n = toFloat('1');", u"n", u"none", 99121301, u"call to undefined function 'toFloat()'"},
    // Without parentheses a name is a key selector, not a member.
    {u"$s = 'abc'; $w = $s.toUpper;", u"s", u"array()", 2012051705, nullptr},
};

TEST(ScriptMembers, FunctionElementsAndUnknownNames) { runScriptCases(kOtherNames, std::size(kOtherNames)); }

// A member that sets an error ends the statement: the variable it was called on is not read or assigned
// after it, so the member's error is the one reported.
constexpr ScriptCase kMemberErrorStays[] = {
    {u"$b = 1; $a.setToVar($b 1);", u"a", u"none", 98012903, u"misplaced or missing right parenthesis where token '1' found for setToVar"},
    {u"$a.nosuch(); $b = 1;", u"b", u"unset", 2012101000, u"found unknown function 'nosuch()'"},
    {u"$a.nosuch() = 5;", u"a", u"none", 2012101000, u"found unknown function 'nosuch()'"},
};

TEST(ScriptMembers, AMembersErrorEndsTheStatement) {
    runScriptCases(kMemberErrorStays, std::size(kMemberErrorStays));
}

// A member on a variable that the member's own argument removes works on nothing and crashes nothing.
constexpr ScriptCase kRemovedOperand[] = {
    {u"$a = 'x'; $a.resetStringSetCase(); $a.insert(unDefine('a')); $b = 1;", u"a", u"unset", 0, nullptr},
    {u"$a = 'x'; $a.resetStringSetCase(); $a.insert(unDefine('a')); $b = 1;", u"b", u"i:1", 0, nullptr},
    {u"$a[] = 'x'; $n = $a.hasValue(unDefine('a'), 'x');", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 'x'; $n = $a.hasValue(($a = 'y'), 'x');", u"n", u"i:0", 0, nullptr},
    // The element is gone when setToVar copies: nothing is copied; the statement then reads the element made
    // again, which has no value.
    {u"$n = 'b'; $b = 'y'; $a[0] = 'x'; $a[0].setToVar(($n + unDefine('a')));", u"a", u"array()", 2012051705, nullptr},
    {u"$a[0][0] = 'x'; $n = $a[0][unDefine('a')];", u"n", u"none", 2012051705, nullptr},
    {u"$o['run'] = function() { unDefine('o'); $hit = 1; }; $o.run(); $b = 1;", u"hit", u"i:1", 0, nullptr},
    {u"$fn = function() { unDefine('fn'); $hit = 1; }; $fn(); $b = 1;", u"b", u"i:1", 0, nullptr},
    {u"$a[0][0] = 'x'; $a[0][unDefine('a')] = 5;", u"a", u"array(array(5))", 0, nullptr},
    {u"$a[0][0] = 'x'; $a[0][($a = 1)] = 5;", u"a", u"array(array(, 5))", 0, nullptr},
};

TEST(ScriptMembers, RemovedOperandIsFoundAgainOrGone) { runScriptCases(kRemovedOperand, std::size(kRemovedOperand)); }

}  // namespace
