// scripttokenizer_test.cpp - script text to token codes, values, flags, folds and bracket errors.
#include "script/scripttokenizer.h"

#include "core/kxalloc.h"
#include "script/tokencodes.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::int32_t>;
using Texts = std::vector<std::u16string>;

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

struct CodeCase {
    const char16_t* source;
    Codes codes;
};

TEST(ScriptTokenizer, GivesCodes) {
    const CodeCase cases[] = {
        {u"$x = 5;", {52, 1, 2, 32, 49}},
        {u"foo($x);", {1, 34, 51, 1, 47, 49}},
        {u"$a[1] = 2;", {50, 1, 35, 32, 48, 2, 32, 49}},
        {u"$s = 'x', $y", {52, 1, 2, 45, 19, 50, 1}},
        {u"= &= <<= |= >>= ^= /= -= %= *= += * & << | >> ^ , -- == => ! / > >= === !== ++ != <> < <= && || - % . + ;",
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30,
          31, 31, 36, 37, 38, 39, 40, 41, 42, 44, 49}},
        {u"{ ( [ ] ) } : 1.5 0.5 'a'", {33, 34, 35, 48, 47, 46, 1, 24, 24, 45}},
        {u"0. 0e5 1. 1e5 .5", {1, 1, 24, 24, 42}},
        {u"if else while for do function return eval", {91, 73, 151, 80, 72, 81, 126, 77}},
        {u"stripos getStringStartIndex isDestructiveFunctionsEnabled writeFile ShellExecute If",
         {136, 136, 95, 152, 53, 1}},
        {u"CurrentTarget CurrentTargetWithRedirect ProgressMessage addTarget addTarget_ASync",
         {20001, 20002, 20003, 20004, 20005}},
        {u"$true #MSG_ERROR $t $false f SET_NOVALUEREQUIRED", {32, 32, 32, 32, 32, 32}},
        {u"a.b($x)", {1, 43, 1, 34, 51, 1, 47}},
        {u"a @ b", {1, 1}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(narrow(c.source));
        const auto program = tokenized(c.source);
        EXPECT_EQ(errorTextOf(*program), u"");
        EXPECT_EQ(codesOf(*program), c.codes);
    }
}

struct ValueCase {
    const char16_t* source;
    std::int32_t value;
};

TEST(ScriptTokenizer, ReadsIntegersSaturated) {
    const ValueCase cases[] = {
        {u"0x1F", 31},
        {u"0x", 0},
        {u"0X7fffffff", 2147483647},
        {u"0x80000000", 2147483647},
        {u"0xFFFFFFFFFFFFFFFFFFFFFFFF", 2147483647},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"99999999999999999999999999999999999999", 2147483647},
        {u"007", 7},
        {u"x(-5)", -5},
        {u"x(-2147483648)", -2147483647},
        {u"$true", 1},
        {u"#MSG_ERROR", 16},
        {u"MSGBOX_YESNOQUESTION", 128},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(narrow(c.source));
        const auto program = tokenized(c.source);
        bool found = false;
        for (std::uint32_t i = 0; i < program->tokenCount; ++i) {
            const KXTokenClass* token = program->tokenAt(i);
            if (!token->hasInt) continue;
            EXPECT_EQ(token->value, c.value);
            found = true;
        }
        EXPECT_TRUE(found);
    }
}

TEST(ScriptTokenizer, ReadsFloatsAsFarAsTheyGo) {
    const struct {
        const char16_t* source;
        double value;
    } cases[] = {{u"1.2.3", 1.2}, {u"1e5", 100000.0}, {u"1.", 1.0}, {u"0.25", 0.25}, {u"1e+2", 100.0}, {u"3e", 3.0},
                 {u"1e999", HUGE_VAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.source));
        const auto program = tokenized(c.source);
        ASSERT_EQ(program->tokenCount, 1u);
        const KXTokenClass* token = program->tokenAt(0);
        EXPECT_EQ(token->code, TokenCode::kFloatLiteral);
        ASSERT_TRUE(token->aux);
        EXPECT_DOUBLE_EQ(token->aux->number, c.value);
    }
}

struct FoldCase {
    const char16_t* source;
    Codes codes;
    Texts texts;
};

TEST(ScriptTokenizer, FoldsNegativeLiteralsAndStringSums) {
    const FoldCase cases[] = {
        {u"x(-5)", {1, 34, 32, 47}, {u"x", u"(", u"5", u")"}},
        {u"$x == -5", {50, 1, 21, 32}, {u"$", u"x", u"==", u"5"}},
        {u"$x = -5", {52, 1, 2, 40, 32}, {u"$", u"x", u"=", u"-", u"5"}},
        {u"-5", {40, 32}, {u"-", u"5"}},
        {u"a && -1, -2", {1, 38, 32, 19, 32}, {u"a", u"&&", u"1", u",", u"2"}},
        {u"'a' + 'b' + $x", {45, 44, 50, 1}, {u"ab", u"+", u"$", u"x"}},
        {u"'a' + 'b' + 'c';", {45, 49}, {u"abc", u";"}},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(narrow(c.source));
        const auto program = tokenized(c.source);
        EXPECT_EQ(codesOf(*program), c.codes);
        EXPECT_EQ(textsOf(*program), c.texts);
    }
    EXPECT_EQ(tokenized(u"x(-5)")->tokenAt(2)->value, -5);
    EXPECT_EQ(tokenized(u"a && -1, -2")->tokenAt(4)->value, -2);
}

TEST(ScriptTokenizer, MarksOperatorFlags) {
    const auto program = tokenized(u"! && || == != <> !== < <= << <<= > >= >> >>= === * & | ^ / - % + = ++");
    const std::uint32_t expected[] = {0x28, 0x28, 0x28, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24,
                                      0x24, 0x24, 0x24, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                                      0,    0};
    ASSERT_EQ(program->tokenCount, std::size(expected));
    for (std::uint32_t i = 0; i < program->tokenCount; ++i) {
        SCOPED_TRACE(narrow(program->tokenAt(i)->view()));
        EXPECT_EQ(program->tokenAt(i)->opFlags, expected[i]);
    }
}

TEST(ScriptTokenizer, MatchesBracketsWithPartnerIndexesAfterCompaction) {
    // "@" and the folded "-" are removed, so the partners must move down with the tokens.
    const auto program = tokenized(u"@ f(@ -1, { g() }) @");
    EXPECT_EQ(textsOf(*program), (Texts{u"f", u"(", u"1", u",", u"{", u"g", u"(", u")", u"}", u")"}));
    EXPECT_TRUE(program->tokenAt(0)->isCall);
    EXPECT_TRUE(program->tokenAt(5)->isCall);
    const struct {
        std::uint32_t opener;
        std::int32_t partner;
    } pairs[] = {{1, 9}, {4, 8}, {6, 7}};
    for (const auto& p : pairs) {
        EXPECT_EQ(program->tokenAt(p.opener)->opFlags & KXTokenClass::kOpMatched, KXTokenClass::kOpMatched);
        EXPECT_EQ(program->tokenAt(p.opener)->value, p.partner);
    }
}

TEST(ScriptTokenizer, AttachesALoneStringOperandOfEquality) {
    const auto program = tokenized(u"if ($s == 'abc') { } if ($s <> 'x' + $t) { }");
    ASSERT_EQ(errorTextOf(*program), u"");
    const KXTokenClass* equal = program->tokenAt(4);
    EXPECT_EQ(equal->code, TokenCode::kEqual);
    EXPECT_EQ(equal->opFlags, 0x34u);
    ASSERT_TRUE(equal->attached);
    EXPECT_EQ(equal->attached->view(), u"abc");
    EXPECT_EQ(program->tokenAt(5)->code, TokenCode::kRightParen);
    EXPECT_EQ(program->tokenAt(1)->value, 5);
    const KXTokenClass* notEqual = program->tokenAt(12);
    EXPECT_EQ(notEqual->code, TokenCode::kNotEqual);
    EXPECT_FALSE(notEqual->attached);
    EXPECT_EQ(program->tokenAt(13)->view(), u"x");
}

TEST(ScriptTokenizer, DropsTheParenOfBuiltinsThatReadArgumentsDirectly) {
    const auto program = tokenized(u"toInt($x) strlen($x) _run();");
    EXPECT_EQ(textsOf(*program), (Texts{u"toInt", u"$", u"x", u")", u"strlen", u"(", u"$", u"x", u")", u"_run",
                                        u"(", u")", u";"}));
    EXPECT_TRUE(program->tokenAt(0)->isCall);
    EXPECT_FALSE(program->tokenAt(9)->isCall);
}

TEST(ScriptTokenizer, PreReadsIntegerArgumentsOfGetValue) {
    auto program = tokenized(u"getValueInt(5);");
    ASSERT_EQ(textsOf(*program), (Texts{u"getValueInt", u";"}));
    const KXTokenClass* call = program->tokenAt(0);
    EXPECT_EQ(call->opFlags, KXTokenClass::kOpArgsConsumed);
    ASSERT_TRUE(call->aux && call->aux->intList);
    EXPECT_EQ(call->aux->intList->count, 1u);
    EXPECT_EQ((*call->aux->intList)[0], 5);

    program = tokenized(u"getValueString(1, -2, $x)");
    EXPECT_EQ(textsOf(*program), (Texts{u"getValueString", u"(", u"$", u"x", u")"}));
    call = program->tokenAt(0);
    EXPECT_EQ(call->opFlags, 0u);
    ASSERT_TRUE(call->aux && call->aux->intList);
    EXPECT_EQ(call->aux->intList->count, 2u);
    EXPECT_EQ((*call->aux->intList)[1], -2);
    EXPECT_EQ(program->tokenAt(1)->value, 4);

    program = tokenized(u"getValueInt($x)");
    ASSERT_TRUE(program->tokenAt(0)->aux);
    EXPECT_FALSE(program->tokenAt(0)->aux->intList);
}

TEST(ScriptTokenizer, SetToVarTakesABareName) {
    const auto program = tokenized(u"setToVar($x, 1);");
    EXPECT_EQ(textsOf(*program), (Texts{u"setToVar", u"(", u"x", u",", u"1", u")", u";"}));
}

TEST(ScriptTokenizer, MarksLoneLiterals) {
    const auto ok = tokenized(u"f('a', 'b' . $x, 'c'){'d'}");
    ASSERT_EQ(errorTextOf(*ok), u"");
    const std::uint32_t literalFlags[] = {0x40, 0, 0x40, 0};
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < ok->tokenCount; ++i) {
        if (!ok->tokenAt(i)->isStringLiteral()) continue;
        SCOPED_TRACE(narrow(ok->tokenAt(i)->view()));
        ASSERT_LT(k, std::size(literalFlags));
        EXPECT_EQ(ok->tokenAt(i)->opFlags, literalFlags[k++]);
    }
}

struct ErrorCase {
    const char16_t* source;
    const char16_t* error;
};

TEST(ScriptTokenizer, ReportsBracketErrorsWithTheBracketsExcerpt) {
    const ErrorCase cases[] = {
        {u"a) b",
         u"2011070300: mismatched parenthesis; found right parenthesis with no matching left parenthesis(s) "
         u"(source: ...a [[[ ) ]]]  b...)"},
        {u"}", u"2011062900: mismatched curly braces; found right brace(s) with no matching left brace(s) "
               u"(source: ... [[[ } ]]] ...)"},
        {u"{ ( { }", u"2011062901: mismatched curly braces; found left brace(s) with no matching right brace(s) "
                     u"(source: ... [[[ { ]]]  ( { }...)"},
        {u"f((x)", u"2011070301: mismatched parenthesis; found left parenthesis with no matching right parenthesis "
                   u"(source: ...f [[[ ( ]]] (x)...)"},
        {u"'%s%n' )", u"2011070300: mismatched parenthesis; found right parenthesis with no matching left "
                      u"parenthesis(s) (source: ...'%s%n'  [[[ ) ]]] ...)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(narrow(c.source));
        EXPECT_EQ(errorTextOf(*tokenized(c.source)), c.error);
    }
}

TEST(ScriptTokenizer, DeepNestingNeedsNoFixedStack) {
    constexpr std::size_t kDepth = 100000;
    std::u16string deep(kDepth, u'(');
    deep += u"1";
    deep.append(kDepth, u')');
    auto program = tokenized(deep);
    EXPECT_EQ(errorTextOf(*program), u"");
    EXPECT_EQ(program->tokenCount, 2 * kDepth + 1);
    EXPECT_EQ(program->tokenAt(0)->value, static_cast<std::int32_t>(2 * kDepth));

    std::u16string open(kDepth, u'{');
    program = tokenized(open);
    EXPECT_EQ(program->errors->id, ScriptError::kUnclosedBrace);
}

TEST(ScriptTokenizer, LongStringSumFoldsIntoOneLiteral) {
    constexpr std::size_t kTerms = 20000;
    std::u16string sum = u"$s = 'x'";
    for (std::size_t i = 1; i < kTerms; ++i) sum += u" + 'x'";
    sum += u";";
    const auto program = tokenized(sum);
    ASSERT_EQ(codesOf(*program), (Codes{52, 1, 2, 45, 49}));
    EXPECT_EQ(program->tokenAt(3)->view(), std::u16string(kTerms, u'x'));
}

TEST(ScriptTokenizer, ALexerErrorKeepsTheTokensSoFar) {
    const auto program = tokenized(u"a b 'open");
    EXPECT_EQ(program->errors->id, 98012904);
    EXPECT_EQ(textsOf(*program), (Texts{u"a", u"b"}));
    EXPECT_FALSE(program->functions);
}

TEST(ScriptTokenizer, RetokenizingReplacesTokensAndClearsTheError) {
    auto program = tokenized(u")");
    ASSERT_TRUE(program->errors->hasError);
    StrStoreExW source;
    source.setString(u"x;");
    tokenize(*program, source, /*withFunctionList=*/false);
    EXPECT_FALSE(program->errors->hasError);
    EXPECT_EQ(textsOf(*program), (Texts{u"x", u";"}));
    EXPECT_EQ(program->source->view(), u"x;");
}

TEST(ScriptTokenizer, AFailedTokenAllocationRaisesItsCode) {
    // Allocation 1 is the first token's object or text; the program keeps its state and can be reused.
    auto program = std::make_unique<KXProgramStore>();
    StrStoreExW source;
    source.setString(u"a b c d e f g");
    bool raised = false;
    for (std::uint32_t n = 1; n < 40 && !raised; ++n) {
        try {
            KXAllocFailure fail(n);
            tokenize(*program, source, true);
        } catch (const EOutOfMemoryError& e) {
            raised = e.message() == u"2015021300";
        } catch (const Exception&) {
        }
    }
    EXPECT_TRUE(raised);
    tokenize(*program, source, true);
    EXPECT_EQ(program->tokenCount, 7u);
}

}  // namespace
