// scriptbuiltins_bench.cpp - built-ins of the date, host-value and file families run from a script: 100,000
// calls of getValueInt(104) and of date(), and readFile of a 10 MB file, each beside a plain C++ baseline
// doing the same work directly (the clock read and the picture formatted; the file read and decoded).
//
// The call figures are per call (ns_per_op) over chains of 1,000 calls in one function body; the file figure
// is a throughput (bytes_per_second) of one pass over the file, warm in the page cache, beside a 20 MB read
// that shows the cost grows linearly.
#include "bench/benchsupport.h"
#include "bench/scriptbenchsupport.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "core/variablestore.h"
#include "platform/base/datetimeformat.h"
#include "script/interpreterw.h"
#include "script/scripttokenizer.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kChain = 1000;                           // calls per function body
constexpr int kCalls = 100'000;                        // calls per measured run
constexpr std::size_t kFileBytes = 10u * 1024 * 1024;  // the file readFile reads

std::u16string repeated(std::u16string_view piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

const BenchFolder& folder() {
    static BenchFolder f("zolbuiltinbench");
    return f;
}

// A text of lines of 80 bytes with a non-ASCII letter in each, of bytes in all, written under name.
std::string writeTextFile(const char* name, std::size_t bytes) {
    const std::string path = (folder().path / name).string();
    std::string line = "Zolvane reads this line \xC3\xA4 ";
    line.resize(79, 'x');
    line += '\n';
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += line.size()) out << line;
    return path;
}

// The 10 MB file, written once.
const std::string& bigFile() {
    static const std::string path = writeTextFile("big.txt", kFileBytes);
    return path;
}

InterpreterW& loadedInterpreter() {
    static InterpreterW interpreter;
    if (!interpreter.program) {
        const std::u16string path(bigFile().begin(), bigFile().end());
        const std::string twice = writeTextFile("double.txt", 2 * kFileBytes);
        const std::u16string doublePath(twice.begin(), twice.end());
        const std::u16string source = u"function values() {" + repeated(u" $n = getValueInt(104);", kChain) +
                                      u" }\nfunction dates() {" + repeated(u" $d = date();", kChain) +
                                      u" }\nfunction readBig() { $text = readFile('" + path + u"'); }\n" +
                                      u"function readDouble() { $text = readFile('" + doublePath + u"'); }\n";
        StrStoreExW text;
        text.setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        interpreter.program = std::make_unique<KXProgramStore>();
        tokenize(*interpreter.program, text, /*withFunctionList=*/true);
        interpreter.destructiveFunctions = 1;
    }
    return interpreter;
}

void runFunction(benchmark::State& state, const char16_t* name, int callsPerRun) {
    runScriptFunction(state, loadedInterpreter(), name, callsPerRun);
}

void perCall(benchmark::State& state, double callsPerIteration) {
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * callsPerIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GetValueInt104(benchmark::State& state) {
    runFunction(state, u"values", kCalls / kChain);
    perCall(state, kCalls);
}
BENCHMARK(BM_GetValueInt104);

void BM_PlainBaselineLocalMinute(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(currentLocalTime().minute);
    }
    perCall(state, kCalls);
}
BENCHMARK(BM_PlainBaselineLocalMinute);

void BM_DateDefaultPicture(benchmark::State& state) {
    runFunction(state, u"dates", kCalls / kChain);
    perCall(state, kCalls);
}
BENCHMARK(BM_DateDefaultPicture);

void BM_PlainBaselineFormatDate(benchmark::State& state) {
    std::u16string out;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            formatDatePicture(currentLocalTime(), u"ddd',' MMM dd yyyy", userDateNames(), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    perCall(state, kCalls);
}
BENCHMARK(BM_PlainBaselineFormatDate);

void BM_ReadFile10MB(benchmark::State& state) {
    runFunction(state, u"readBig", 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_ReadFile10MB)->Unit(benchmark::kMillisecond);

// Twice the bytes in twice the time shows the read is linear.
void BM_ReadFile20MB(benchmark::State& state) {
    runFunction(state, u"readDouble", 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_ReadFile20MB)->Unit(benchmark::kMillisecond);

// The file read in one block and decoded by the plainest decoder.
void BM_PlainBaselineReadAndDecode(benchmark::State& state) {
    std::vector<char> bytes(kFileBytes + 4096);
    std::vector<char16_t> text(bytes.size());
    for (auto _ : state) {
        const int fd = open(bigFile().c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t n = 0;
        for (ssize_t got; (got = read(fd, bytes.data() + n, bytes.size() - n)) > 0;) n += static_cast<std::size_t>(got);
        close(fd);
        benchmark::DoNotOptimize(
            naiveUtf8ToUtf16(reinterpret_cast<const unsigned char*>(bytes.data()), n, text.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_PlainBaselineReadAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace
