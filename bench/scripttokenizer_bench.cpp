// scripttokenizer_bench.cpp - tokenizing a generated 1 MB and 2 MB functions file, beside a plain scan of the
// same text and, as a peer figure, the syntax check of an equivalent Lua file by `luac5.4 -p`.
//
// The functions file repeats hook functions of the usual kinds (assignments, comparisons with literals,
// progress lines, getValueInt argument lists, comments), about 3.5 characters per token. Each figure is also
// given per token (time_per_token) so the two sizes show whether the cost is linear. The peer runs luac as a
// process on a file in a private temporary folder, so its figure includes the process start (about a
// millisecond); it is skipped with a note when luac5.4 is not installed (Debian package lua5.4).
#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "script/scripttokenizer.h"
#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

std::string scriptFunction(int i) {
    const std::string n = std::to_string(i);
    return "function onTarget" + n + "() {\n"
           "    $count = $count + " + n + ";\n"
           "    if ($name == 'page" + n + ".htm') { ProgressMessage('seen ' + $name, 0, 2); }\n"
           "    $list[$i] = getValueInt(1, 2); // pre-read list\n"
           "    $t = toInt($v) * 0x1F - 1.5;\n"
           "}\n";
}

std::string luaFunction(int i) {
    const std::string n = std::to_string(i);
    return "function onTarget" + n + "()\n"
           "    count = count + " + n + "\n"
           "    if name == 'page" + n + ".htm' then ProgressMessage('seen ' .. name, 0, 2) end\n"
           "    list[i] = getValueInt(1, 2) -- pre-read list\n"
           "    t = toInt(v) * 0x1F - 1.5\n"
           "end\n";
}

template <class Make>
std::string generated(std::size_t megabytes, Make make) {
    std::string text;
    for (int i = 0; text.size() < megabytes * kMegabyte; ++i) text += make(i);
    return text;
}

const StrStoreExW& scriptSource(std::size_t megabytes) {
    static std::map<std::size_t, StrStoreExW> sources;
    StrStoreExW& source = sources[megabytes];
    if (source.isEmpty()) {
        // Warm memory: freed tokens stay in the heap for the next round instead of going back to the system
        // and being faulted in again.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        const std::u16string text = utf8ToUtf16(generated(megabytes, scriptFunction));
        source.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    }
    return source;
}

const BenchFolder& folder() {
    static BenchFolder f("zolscriptbench");
    return f;
}

// Runs argv (looked up in PATH, no shell) and returns its exit status, or -1 when it could not be started.
int run(char* const argv[]) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Tokenize(benchmark::State& state) {
    const StrStoreExW& prepared = scriptSource(static_cast<std::size_t>(state.range(0)));
    StrStoreExW source(prepared);
    std::uint32_t tokens = 0;
    {
        KXProgramStore warmUp;   // one untimed round, so the heap already holds room for this size
        tokenize(warmUp, source, /*withFunctionList=*/true);
    }
    for (auto _ : state) {
        auto program = std::make_unique<KXProgramStore>();
        tokenize(*program, source, /*withFunctionList=*/true);
        tokens = program->tokenCount;
        benchmark::DoNotOptimize(program->tokens);
        state.PauseTiming();
        if (program->errors->hasError) state.SkipWithError("the generated script did not tokenize");
        program.reset();
        state.ResumeTiming();
    }
    state.counters["tokens"] = tokens;
    state.counters["time_per_token"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * prepared.length * 2);
}
BENCHMARK(BM_Tokenize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: one pass over the same characters, counting the blanks.
void BM_PlainScan(benchmark::State& state) {
    const StrStoreExW& source = scriptSource(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t blanks = 0;
        for (const char16_t c : source.view()) blanks += c == u' ' || c == u'\n';
        benchmark::DoNotOptimize(blanks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * source.length * 2);
}
BENCHMARK(BM_PlainScan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LuacPeer(benchmark::State& state) {
    const std::filesystem::path file =
        folder().path / ("peer" + std::to_string(state.range(0)) + ".lua");
    {
        std::ofstream(file, std::ios::binary) << generated(static_cast<std::size_t>(state.range(0)), luaFunction);
    }
    std::string program = "luac5.4";
    std::string check = "-p";
    std::string path = file.string();
    char* argv[] = {program.data(), check.data(), path.data(), nullptr};
    if (run(argv) != 0) {
        state.SkipWithError("peer skipped: luac5.4 is not installed (Debian package lua5.4)");
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(run(argv));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_LuacPeer)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
