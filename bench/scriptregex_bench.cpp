// scriptregex_bench.cpp - the regular-expression and JSON built-ins run as script statements, beside the
// libraries they stand on alone.
//
// matchRegEx and replaceRegEx: one statement per iteration on a 1 KB text, run 100,000 times; the pattern comes
// from the per-thread cache of compiled patterns, so the figure shows the built-in's own cost over the
// baselines pcre2_match (one search) and pcre2_substitute (replace all) on a pattern compiled once.
// json_decode and json_encode: one statement on a 10 MB JSON text, beside VariableStore's reader and writer
// alone on the same text; json_decode also with its assignment to a variable, which copies the whole value.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "core/symbolvaluestorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scriptstatements.h"
#include "script/scripttokenizer.h"

#include <benchmark/benchmark.h>

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::int64_t kRegExCalls = 100'000;
constexpr std::size_t kRegExText = 1024;
constexpr std::size_t kJsonChars = 10'000'000;
constexpr char16_t kPattern[] = u"(\\w+)@(\\w+)\\.example";

// 1 KB of words with one address near the end, so a search walks most of the text.
const std::u16string& regExText() {
    static const std::u16string text = [] {
        std::u16string s;
        while (s.size() < kRegExText - 40) s += u"lorem ipsum dolor sit amet, ";
        s.resize(kRegExText - 40, u' ');
        s += u" write to someone@host.example today  ";
        s.resize(kRegExText, u'.');
        return s;
    }();
    return text;
}

// About 10 MB of JSON: an array of small objects.
const std::u16string& jsonText() {
    static const std::u16string text = [] {
        std::u16string s = u"[";
        for (int i = 0; s.size() < kJsonChars; ++i) {
            if (i) s += u',';
            s += u"{\"id\":" + std::u16string(StrStoreW(i).view()) + u",\"name\":\"item\\n" +
                 std::u16string(StrStoreW(i).view()) + u"\",\"price\":12.5,\"tags\":[\"a\",\"b\"]}";
        }
        s += u"]";
        return s;
    }();
    return text;
}

// An interpreter with the variables text and pattern and one tokenized statement.
class StatementRun {
public:
    explicit StatementRun(std::u16string_view statement, const std::u16string& text) {
        load(statement);
        setText(u"text", text);
        setText(u"pattern", kPattern);
    }
    // Replaces the program by statement; the variables stay.
    void load(std::u16string_view statement) {
        StrStoreExW source;
        source.setStringAndStringLength(statement.data(), static_cast<int>(statement.size()));
        interpreter.program = std::make_unique<KXProgramStore>();
        tokenize(*interpreter.program, source, /*withFunctionList=*/true);
    }
    void run() {
        interpreter.program->cursor = 0;
        runStatements(interpreter, result, *interpreter.program, 0);
    }
    bool failed() const { return interpreter.program->errors->hasError; }
    VariableStore* variable(const char16_t* name) { return interpreter.variables.findValue(name); }

    InterpreterW interpreter;
    VariableStore result;

private:
    void setText(const char16_t* name, std::u16string_view text) {
        interpreter.variables.addValue(name)->resetToString() = StrStoreW(text);
    }
};

void checkRun(benchmark::State& state, StatementRun& run) {
    run.run();
    if (run.failed()) state.SkipWithError("the statement failed");
}

pcre2_code* compiledPattern() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!code) {
        std::fputs("the benchmark pattern does not compile\n", stderr);
        std::exit(1);
    }
    return code;
}

void BM_MatchRegExBuiltIn(benchmark::State& state) {
    StatementRun run(u"$n = matchRegEx($pattern, 0, $text);", regExText());
    checkRun(state, run);
    for (auto _ : state) run.run();
    state.counters["found"] = run.variable(u"n")->getIntValue();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchRegExBuiltIn)->Iterations(kRegExCalls)->Unit(benchmark::kMicrosecond);

void BM_Pcre2MatchAlone(benchmark::State& state) {
    pcre2_code* code = compiledPattern();
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::u16string& text = regExText();
    int rc = 0;
    for (auto _ : state) {
        rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
        benchmark::DoNotOptimize(rc);
    }
    state.counters["found"] = rc > 0 ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}
BENCHMARK(BM_Pcre2MatchAlone)->Iterations(kRegExCalls)->Unit(benchmark::kMicrosecond);

void BM_ReplaceRegExBuiltIn(benchmark::State& state) {
    StatementRun run(u"$s = replaceRegEx($text, $pattern, '$2 at $1');", regExText());
    checkRun(state, run);
    for (auto _ : state) run.run();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplaceRegExBuiltIn)->Iterations(kRegExCalls)->Unit(benchmark::kMicrosecond);

void BM_Pcre2SubstituteAlone(benchmark::State& state) {
    pcre2_code* code = compiledPattern();
    const std::u16string& text = regExText();
    const std::u16string replacement = u"$2 at $1";
    std::u16string out(2 * text.size(), u'\0');
    for (auto _ : state) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr,
                                        reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        benchmark::DoNotOptimize(rc);
    }
    state.SetItemsProcessed(state.iterations());
    pcre2_code_free(code);
}
BENCHMARK(BM_Pcre2SubstituteAlone)->Iterations(kRegExCalls)->Unit(benchmark::kMicrosecond);

void jsonDecodeStatement(benchmark::State& state, std::u16string_view statement) {
    StatementRun run(statement, jsonText());
    checkRun(state, run);
    for (auto _ : state) run.run();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(jsonText().size()));
}

// The built-in alone: its value is the statement's result and is not stored.
void BM_JsonDecodeBuiltIn(benchmark::State& state) { jsonDecodeStatement(state, u"json_decode($text);"); }
BENCHMARK(BM_JsonDecodeBuiltIn)->Unit(benchmark::kMillisecond);

// With the assignment, which copies the decoded value into the variable and frees the one before.
void BM_JsonDecodeAssigned(benchmark::State& state) { jsonDecodeStatement(state, u"$v = json_decode($text);"); }
BENCHMARK(BM_JsonDecodeAssigned)->Unit(benchmark::kMillisecond);

void BM_JsonReaderAlone(benchmark::State& state) {
    const std::u16string& text = jsonText();
    VariableStore value;
    for (auto _ : state) {
        value.fromJson(text.c_str());
        benchmark::DoNotOptimize(value.data.array);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonReaderAlone)->Unit(benchmark::kMillisecond);

void BM_JsonEncodeBuiltIn(benchmark::State& state) {
    StatementRun run(u"$v = json_decode($text);", jsonText());
    checkRun(state, run);
    run.load(u"$s = json_encode($v);");
    checkRun(state, run);
    for (auto _ : state) run.run();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(jsonText().size()));
}
BENCHMARK(BM_JsonEncodeBuiltIn)->Unit(benchmark::kMillisecond);

void BM_JsonWriterAlone(benchmark::State& state) {
    VariableStore value;
    value.fromJson(jsonText().c_str());
    StrStoreW out;
    for (auto _ : state) {
        value.toJson(out, /*append=*/false);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(jsonText().size()));
}
BENCHMARK(BM_JsonWriterAlone)->Unit(benchmark::kMillisecond);

}  // namespace
