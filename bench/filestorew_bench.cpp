// filestorew_bench.cpp - reading and writing text files as lines, removing duplicate lines and looking up
// locations in a long located string, beside plain baselines.
//
// The big files are made in a private temporary folder on first use and deleted when the program ends. Peak
// memory is the rise of the process's high-water mark (VmHWM, reset through /proc/self/clear_refs) over its
// resident size before the operation.
#include "core/char16.h"
#include "core/strstoreexw.h"
#include "core/strstorewcarver.h"
#include "platform/base/folders.h"
#include "support/filestorew.h"
#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFileBytes = 100u * 1000 * 1000;

// ---- memory ----

// ---- the files ----

// Web text: mostly ASCII markup with two- and three-byte characters, lines of about 70 characters.
constexpr char16_t kMixedLine[] =
    u"<p class=\"x\">Gr\u00fc\u00dfe aus K\u00f6ln \u20ac 42, na\u00efve caf\u00e9 text.</p>";
constexpr char16_t kAsciiLine[] = u"<p class=\"x\">Plain ASCII text of a web page, line after line.</p>";

constexpr char kPageStart[] = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n";

/// The program's private temporary folder; without one the benchmark stops rather than write at the root.
std::filesystem::path privateParent() {
    const std::u16string temp = privateTempFolder();
    if (temp.empty()) {
        std::fputs("filestorew_bench: no private temporary folder\n", stderr);
        std::abort();
    }
    return utf16ToUtf8(temp);
}

class BenchFiles {
public:
    std::string path(const char* name) const { return folder_.path.string() + "/" + name; }

    // name filled to kFileBytes with lines of text encoded as UTF-8 or UTF-16LE with a mark.
    std::string file(const char* name, std::u16string_view line, bool utf16) {
        const std::string p = path(name);
        if (!std::filesystem::exists(p)) {
            // A page that declares its charset, as web documents do; UTF-16 has its mark.
            std::string bytes = utf16 ? std::string("\xFF\xFE") : std::string(kPageStart);
            const std::u16string withBreak = std::u16string(line) + u"\r\n";
            const std::string encoded = utf16 ? std::string(reinterpret_cast<const char*>(withBreak.data()),
                                                            withBreak.size() * 2)
                                              : utf16ToUtf8(withBreak);
            bytes.reserve(kFileBytes + encoded.size());
            while (bytes.size() < kFileBytes) bytes += encoded;
            bytes.resize(kFileBytes - kFileBytes % 2);
            std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        return p;
    }

private:
    BenchFolder folder_{"zolbench-", privateParent()};
};

BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

// ---- loadFileEx beside a plain read() and a naive decoder ----

// Size of a file in bytes.
std::size_t fileBytes(const std::string& path) { return static_cast<std::size_t>(std::filesystem::file_size(path)); }

// name filled to kFileBytes with copies of one ASCII line (its break included), written once.
std::string repeatedLineFile(const char* name, std::string_view line, std::size_t bytes) {
    const std::string p = files().path(name);
    if (!std::filesystem::exists(p)) {
        std::string text;
        text.reserve(bytes + line.size());
        while (text.size() < bytes) text += line;
        text.resize(bytes);
        std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return p;
}

// A word list: eight letters and LF, 9 bytes a line, 11 million lines.
std::string wordListFile() { return repeatedLineFile("words.txt", "abcdefgh\n", kFileBytes); }
// 20 MB of LF alone: 20 million empty lines.
constexpr std::size_t kEmptyLinesBytes = 20u * 1000 * 1000;
std::string emptyLinesFile() { return repeatedLineFile("empty-lines.txt", "\n", kEmptyLinesBytes); }

// loadFileEx of the file at path. Only the load is timed: the peak's reset before it and the store's deletion
// after it are not. What the store holds is the rise of the resident size, not of the heap: lines carved out
// of shared blocks (StrStoreWCarver) lie outside the heap.
void loadFile(benchmark::State& state, const std::string& path8) {
    const std::u16string path = utf8ToUtf16(path8);
    const double bytes = static_cast<double>(fileBytes(path8));
    double peak = 0;
    double held = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<FileStoreW>();
        const double start = startPeak();
        state.ResumeTiming();
        if (loadFileEx(*store, path.c_str(), u"rb", -1, FileStoreW::kLoadSniffCharset) != 1) {
            state.SkipWithError("loadFileEx failed");
            break;
        }
        state.PauseTiming();
        peak = peakSince(start);
        malloc_trim(0);
        held = statusKilobytes("VmRSS:") * 1024.0 - start;
        lines = store->inarray;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / bytes;
    state.counters["held_x_file"] = held / bytes;
    state.counters["held_bytes_per_line"] = lines ? held / static_cast<double>(lines) : 0;
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Reads the whole file with plain read() calls into one buffer allocated and touched before the timed loop.
std::size_t readInto(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
}


// Baseline: read() into a warm buffer; with decode, the naive decoder into a warm UTF-16 buffer after it.
void baselineRead(benchmark::State& state, const std::string& path, bool decode) {
    const std::size_t bytes = fileBytes(path);
    std::vector<char> buffer(bytes + 4, 1);
    std::vector<char16_t> text(bytes + 4, 1);
    std::size_t units = 0;
    for (auto _ : state) {
        const std::size_t got = readInto(path, buffer);
        if (decode) units = naiveUtf8ToUtf16(reinterpret_cast<const unsigned char*>(buffer.data()), got, text.data());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(units);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

const std::string& mixedUtf8Page() {
    static const std::string p = files().file("mixed-utf8-page.htm", kMixedLine, false);
    return p;
}

void BM_LoadFileExUtf8(benchmark::State& state) { loadFile(state, mixedUtf8Page()); }
BENCHMARK(BM_LoadFileExUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_BaselineReadUtf8(benchmark::State& state) { baselineRead(state, mixedUtf8Page(), false); }
BENCHMARK(BM_BaselineReadUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_BaselineReadNaiveDecodeUtf8(benchmark::State& state) { baselineRead(state, mixedUtf8Page(), true); }
BENCHMARK(BM_BaselineReadNaiveDecodeUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFileExUtf8Ascii(benchmark::State& state) {
    loadFile(state, files().file("ascii-utf8-page.htm", kAsciiLine, false));
}
BENCHMARK(BM_LoadFileExUtf8Ascii)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFileExUtf16(benchmark::State& state) { loadFile(state, files().file("mixed-utf16.htm", kMixedLine, true)); }
BENCHMARK(BM_LoadFileExUtf16)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_BaselineReadUtf16(benchmark::State& state) {
    baselineRead(state, files().file("mixed-utf16.htm", kMixedLine, true), false);
}
BENCHMARK(BM_BaselineReadUtf16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFileExWordList(benchmark::State& state) { loadFile(state, wordListFile()); }
BENCHMARK(BM_LoadFileExWordList)->Unit(benchmark::kMillisecond)->Iterations(2);
void BM_BaselineReadNaiveDecodeWordList(benchmark::State& state) { baselineRead(state, wordListFile(), true); }
BENCHMARK(BM_BaselineReadNaiveDecodeWordList)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadFileExEmptyLines(benchmark::State& state) { loadFile(state, emptyLinesFile()); }
BENCHMARK(BM_LoadFileExEmptyLines)->Unit(benchmark::kMillisecond)->Iterations(2);
void BM_BaselineReadNaiveDecodeEmptyLines(benchmark::State& state) { baselineRead(state, emptyLinesFile(), true); }
BENCHMARK(BM_BaselineReadNaiveDecodeEmptyLines)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- writeFileEx of a million lines ----

constexpr int kWriteLines = 1'000'000;

const FileStoreW& millionLines() {
    static const auto* store = [] {
        auto* s = new FileStoreW;
        for (int i = 0; i < kWriteLines; ++i) s->addTextCopy(kMixedLine, 0);
        return s;
    }();
    return *store;
}

void writeLines(benchmark::State& state, int codePage) {
    FileStoreW store;
    store = millionLines();
    const std::string path = files().path("written.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    long bytes = 0;
    for (auto _ : state) {
        std::rewind(file);
        if (store.writeFileEx(file, codePage, 1, nullptr, 0) != 0) {
            state.SkipWithError("writeFileEx failed");
            break;
        }
        bytes = std::ftell(file);
    }
    std::fclose(file);
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.counters["lines"] = kWriteLines;
}

void BM_WriteFileExUtf8(benchmark::State& state) { writeLines(state, 65001); }
BENCHMARK(BM_WriteFileExUtf8)->Unit(benchmark::kMillisecond);
void BM_WriteFileExUtf16BE(benchmark::State& state) { writeLines(state, 1201); }
BENCHMARK(BM_WriteFileExUtf16BE)->Unit(benchmark::kMillisecond);
void BM_WriteFileExWindows1252(benchmark::State& state) { writeLines(state, 1252); }
BENCHMARK(BM_WriteFileExWindows1252)->Unit(benchmark::kMillisecond);

// The same lines already in UTF-8, written with std::ofstream.
void BM_BaselineOfstreamUtf8(benchmark::State& state) {
    const std::string line = utf16ToUtf8(kMixedLine) + "\r\n";
    const std::string path = files().path("baseline.txt");
    long bytes = 0;
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kWriteLines; ++i) out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.flush();
        bytes = static_cast<long>(out.tellp());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_BaselineOfstreamUtf8)->Unit(benchmark::kMillisecond);

// ---- removeDuplicateLines ----

// count lines drawn from count / 2 distinct texts, so about half are duplicates.
void fillWithDuplicates(FileStoreW& store, int count) {
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        store.addTextCopy(u"line number " + decimalText(random() % (count / 2)), 0);
    }
}

void BM_RemoveDuplicateLines(benchmark::State& state) {
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FileStoreW store;
        fillWithDuplicates(store, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        removed = store.removeDuplicateLines();
        state.PauseTiming();  // the store's destruction is not part of the removal
        store.clear();
        state.ResumeTiming();
    }
    state.counters["removed"] = removed;
}
BENCHMARK(BM_RemoveDuplicateLines)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The pairwise method as first written: each non-empty line against every later one. Quadratic, so it runs
// on smaller stores only.
void BM_BaselinePairwiseRemoveDuplicates(benchmark::State& state) {
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FileStoreW store;
        fillWithDuplicates(store, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        removed = 0;
        for (std::uint32_t i = 0; i < store.inarray; ++i) {
            const StrStoreW* line = store[i];
            if (line->isEmpty()) continue;
            for (std::uint32_t j = store.inarray; j-- > i + 1;) {
                if (store[j]->view() == line->view()) {
                    store.removeLine(j);
                    ++removed;
                }
            }
        }
        state.PauseTiming();
        store.clear();
        state.ResumeTiming();
    }
    state.counters["removed"] = removed;
}
BENCHMARK(BM_BaselinePairwiseRemoveDuplicates)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMillisecond);

// ---- getLocation near the end of a long line ----

constexpr std::uint32_t kLongLine = 10'000'000;
constexpr int kLookups = 10'000;

std::vector<std::int32_t> lookupIndexes() {
    std::mt19937 random(5);
    std::vector<std::int32_t> indexes(kLookups);
    for (auto& i : indexes) i = static_cast<std::int32_t>(kLongLine - 1 - random() % 100'000);
    return indexes;
}

void BM_GetLocationLongLine(benchmark::State& state) {
    const auto indexes = lookupIndexes();
    double peak = 0;
    std::size_t recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<StrStoreExW>();
        s->setStringLength(kLongLine + 1, u"x");
        s->setLocation({1, 1, 1});
        const double start = startPeak();
        state.ResumeTiming();
        SpecificLocationW where;
        for (std::int32_t index : indexes) {
            s->getLocation(where, index, StrStoreExW::kLocationEntryExtent);
            benchmark::DoNotOptimize(where);
        }
        state.PauseTiming();
        peak = peakSince(start);
        recorded = 0;
        for (std::int32_t index : std::unordered_set<std::int32_t>(indexes.begin(), indexes.end())) {
            recorded += s->getCharLocation(static_cast<std::uint32_t>(index)) != nullptr;
        }
        s.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["recorded"] = static_cast<double>(recorded);
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetLocationLongLine)->Unit(benchmark::kMillisecond);

// The same lookups over a slot per character (an owning pointer array grown to the index, walked back to the
// nearest recorded slot), as the record was first laid out.
void BM_BaselineSlotArrayLocations(benchmark::State& state) {
    const auto indexes = lookupIndexes();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SpecificLocationW own{1, 1, 1};
        auto slots = std::make_unique<PointerArrayManagerT<SpecificLocationW>>();
        const double start = startPeak();
        state.ResumeTiming();
        for (std::int32_t index : indexes) {
            const auto at = static_cast<std::uint32_t>(index);
            std::uint32_t j = std::min<std::uint32_t>(at, slots->allocated ? slots->allocated - 1 : 0);
            while (j > 0 && !slots->getPointer(j)) --j;
            SpecificLocationW where = j ? *slots->getPointer(j) : own;
            where.column += static_cast<std::int32_t>(at - j);
            if (at - j > 255) slots->replacePointer(new SpecificLocationW(where), at, /*grow=*/true, 0);
            benchmark::DoNotOptimize(where);
        }
        state.PauseTiming();
        peak = peakSince(start);
        slots.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak / 1e6;
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_BaselineSlotArrayLocations)->Unit(benchmark::kMillisecond);

}  // namespace
