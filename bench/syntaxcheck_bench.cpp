// syntaxcheck_bench.cpp - the CSS check of a generated 10 MB and 20 MB style sheet beside a bare pass of its own
// tokenizer over the same text, and the JavaScript check of a generated 10 MB script beside, as a peer figure,
// `node --check` of the same file.
//
// The style sheet repeats rules of the usual kinds (selectors with classes and pseudo-classes, a dozen
// declarations with lengths, colours, functions, url() and strings, comments, @media blocks, nesting); the script
// repeats functions with strings, template literals, regular expressions, divisions, numbers and comments. Both
// check clean, so the figures are the parse itself. The 10 MB and 20 MB figures show whether the cost is linear;
// the bare pass is the floor the check is held to (at most twice it). The peer runs node as a process on a file in
// a private temporary folder, so its figure includes the process start; it is skipped with a note when node is
// not installed (Debian package nodejs, installed for `make bench`).
#include "bench/benchsupport.h"
#include "engine/csscheck.h"
#include "engine/jscheck.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <string>

#include <time.h>

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

std::u16string widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string cssRule(int i) {
    const std::string n = std::to_string(i);
    return "/* block " + n + " */\n"
           ".item-" + n + " > a:hover, #nav-" + n + " li::before {\n"
           "  margin: 0 auto " + std::to_string(i % 40) + "px; padding: 1.5em 2%;\n"
           "  color: #3a" + std::to_string(i % 10) + "f00; background: url(img/bg" + n + ".png) no-repeat;\n"
           "  font-family: \"Helvetica Neue\", Arial, sans-serif; font-size: calc(1rem + " + n + "px);\n"
           "  border: 1px solid rgba(0, 0, 0, 0.25); -webkit-transition: opacity .3s ease-in;\n"
           "  --accent-" + n + ": var(--base, 10px); content: 'x" + n + "';\n"
           "  &:focus { outline: 2px dotted currentColor }\n"
           "}\n"
           "@media (max-width: " + std::to_string(300 + i % 900) + "px) { .item-" + n +
           " { display: none !important } }\n";
}

std::string jsFunction(int i) {
    const std::string n = std::to_string(i);
    return "// handler " + n + "\n"
           "function handle" + n + "(event, options = {}) {\n"
           "  const name = `item-${event.id + " + n + "}`, re = /^[a-z]+\\/(\\d+)$/i;\n"
           "  let ratio = event.width / 2 / (options.scale || 1), count = 0x" + std::to_string(i % 100) + ";\n"
           "  if (re.test(name)) { count += name.length * 1.5e3; }\n"
           "  for (let k = 0; k < count; k++) { ratio = ratio / (k + 1); }\n"
           "  return { name, ratio, label: 'handler \"" + n + "\"', list: [1, 2, 3].map((x) => x * 2) };\n"
           "}\n";
}

/// Generated text of at least megabytes MB, cached per size.
const std::u16string& generated(std::size_t megabytes, std::string (*part)(int)) {
    static std::map<std::pair<std::size_t, std::string (*)(int)>, std::u16string> cache;
    std::u16string& text = cache[{megabytes, part}];
    if (text.empty()) {
        std::string bytes;
        for (int i = 0; bytes.size() < megabytes * kMegabyte; ++i) bytes += part(i);
        text = widened(bytes);
    }
    return text;
}

/// The floor (bareTokenPass): every token of the text, nothing done with it.
std::size_t bareTokenPass(const std::u16string& text);

std::size_t checkCssOnce(const std::u16string& text) {
    std::deque<engine::CheckMessage> out;
    const engine::TextPlaces places(text);
    engine::SyntaxMessages messages(out, places);
    engine::useCssMessageKind(messages);
    engine::checkCss(text, engine::CssInput::StyleSheet, messages);
    return out.size();
}

void BM_CssCheck(benchmark::State& state) {
    const std::u16string& text = generated(static_cast<std::size_t>(state.range(0)), cssRule);
    if (checkCssOnce(text) != 0) state.SkipWithError("the generated style sheet did not check clean");
    for (auto _ : state) benchmark::DoNotOptimize(checkCssOnce(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CssCheck)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_CssTokenizerBare(benchmark::State& state) {
    const std::u16string& text = generated(static_cast<std::size_t>(state.range(0)), cssRule);
    for (auto _ : state) benchmark::DoNotOptimize(bareTokenPass(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CssTokenizerBare)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

std::size_t bareTokenPass(const std::u16string& text) {
    engine::CssTokenizer tokens(text);
    std::size_t count = 0;
    for (engine::CssToken t = tokens.next(); t.type != engine::CssTokenType::End; t = tokens.next()) ++count;
    return count;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// The two figures the check is held to, each measured in turns within one iteration on this thread's CPU time,
/// so other load on the machine weighs on both sides alike: check_over_bare (10 MB check / bare pass over the
/// same text, at most 2) and twenty_over_ten (20 MB check / 10 MB check, at most 2.2).
void BM_CssRatios(benchmark::State& state) {
    const std::u16string& ten = generated(10, cssRule);
    const std::u16string& twenty = generated(20, cssRule);
    double check10 = 0, check20 = 0, bare10 = 0;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        benchmark::DoNotOptimize(checkCssOnce(ten));
        check10 += threadCpuSeconds() - t;
        t = threadCpuSeconds();
        benchmark::DoNotOptimize(bareTokenPass(ten));
        bare10 += threadCpuSeconds() - t;
        t = threadCpuSeconds();
        benchmark::DoNotOptimize(checkCssOnce(twenty));
        check20 += threadCpuSeconds() - t;
    }
    state.counters["check_over_bare"] = check10 / bare10;
    state.counters["twenty_over_ten"] = check20 / check10;
}
BENCHMARK(BM_CssRatios)->Unit(benchmark::kMillisecond)->Iterations(10);

std::size_t checkScriptOnce(const std::u16string& text) {
    std::deque<engine::CheckMessage> out;
    const engine::TextPlaces places(text);
    engine::SyntaxMessages messages(out, places);
    engine::useJavaScriptMessageKind(messages);
    engine::checkJavaScript(text, messages);
    return out.size();
}

void BM_JavaScriptCheck(benchmark::State& state) {
    const std::u16string& text = generated(static_cast<std::size_t>(state.range(0)), jsFunction);
    if (checkScriptOnce(text) != 0) state.SkipWithError("the generated script did not check clean");
    for (auto _ : state) benchmark::DoNotOptimize(checkScriptOnce(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JavaScriptCheck)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

const BenchFolder& folder() {
    static const BenchFolder made("zol-syntaxbench-");
    return made;
}

int runProgram(char** argv) {
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void BM_NodeCheckPeer(benchmark::State& state) {
    const std::filesystem::path file = folder().path / ("peer" + std::to_string(state.range(0)) + ".js");
    {
        const std::u16string& text = generated(static_cast<std::size_t>(state.range(0)), jsFunction);
        std::ofstream(file, std::ios::binary) << std::string(text.begin(), text.end());
    }
    std::string program = "node";
    std::string check = "--check";
    std::string path = file.string();
    char* argv[] = {program.data(), check.data(), path.data(), nullptr};
    if (runProgram(argv) != 0) {
        state.SkipWithError("peer skipped: node is not installed (Debian package nodejs)");
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(runProgram(argv));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_NodeCheckPeer)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
