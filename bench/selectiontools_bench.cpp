// selectiontools_bench.cpp - the Selection menu's text tools on a 10 Mi-character selection beside a naive
// scan-and-copy of the same text, and sorting 1,000,000 lines beside std::stable_sort of the same lines.
//
// Goals: every tool within 3x the scan-and-copy (each builds a new string as the baseline does), sorting within
// 1.5x std::stable_sort with the same comparison (the tool adds splitting and joining). Read the ratio of a
// tool's time to its baseline's in the same run. The allocator keeps freed blocks of this size in the process, so
// no figure is one of page faults of fresh blocks (see textsearch_bench.cpp).
#include "core/char16.h"
#include "core/selectiontools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

constexpr std::size_t kChars = 10u * 1024 * 1024;
constexpr std::size_t kSortLines = 1'000'000;

// Markup with mixed case, references, white space at line ends, blank and repeated lines and some non-ASCII.
const std::u16string& selection() {
    static const std::u16string text = [] {
        mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
        const std::u16string chunk =
            u"<p class=\"Note\">The quick Brown FOX &amp; the lazy dog, \u00e9t\u00e9 &#233;.</p>  \r\n"
            u"\r\n\r\n\r\n<li title='a>b'>Stra\u00DFe &lt;x&gt; \u20AC5</li>\t\r\n";
        std::u16string t;
        t.reserve(kChars + chunk.size());
        while (t.size() + chunk.size() <= kChars) t += chunk;
        return t;
    }();
    return text;
}

// A million lines of words from a small generator, so many lines share long prefixes as real lists do.
const std::u16string& lines() {
    static const std::u16string text = [] {
        std::u16string t;
        t.reserve(kSortLines * 24);
        std::uint32_t x = 2463534242u;
        const char16_t* words[] = {u"alpha", u"Beta", u"gamma", u"DELTA", u"epsilon", u"Zeta", u"eta", u"theta"};
        for (std::size_t i = 0; i < kSortLines; ++i) {
            for (int w = 0; w < 3; ++w) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                t += words[x % 8];
                t += static_cast<char16_t>(u'a' + (x >> 8) % 26);
                if (w < 2) t += u' ';
            }
            t += u"\r\n";
        }
        return t;
    }();
    return text;
}

void report(benchmark::State& state, std::size_t chars) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(chars * sizeof(char16_t)));
}

// The first state.range(0) units of the selection: 1 Mi and 10 Mi, so a tool's time can be seen to grow linearly.
std::u16string_view selectionOf(const benchmark::State& state) {
    return std::u16string_view(selection()).substr(0, static_cast<std::size_t>(state.range(0)));
}

// The plainest way to touch every unit and build a new string of it.
void BM_BaselineScanAndCopy(benchmark::State& state) {
    const std::u16string_view text = selectionOf(state);
    for (auto _ : state) {
        std::u16string out;
        out.reserve(text.size());
        for (const char16_t c : text) out.push_back(c);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, text.size());
}
BENCHMARK(BM_BaselineScanAndCopy)->Unit(benchmark::kMillisecond)->Arg(1 << 20)->Arg(kChars);

template <class Tool>
void runTool(benchmark::State& state, Tool tool) {
    const std::u16string_view text = selectionOf(state);
    std::size_t count = 0;
    for (auto _ : state) {
        SelectionToolResult result = tool(text);
        count = result.count;
        benchmark::DoNotOptimize(result.text.data());
    }
    state.counters["count"] = static_cast<double>(count);
    report(state, text.size());
}

#define ZOL_TOOL_BENCH(name, call)                                                                               \
    void BM_##name(benchmark::State& state) {                                                                    \
        runTool(state, [](std::u16string_view t) { return call; });                                              \
    }                                                                                                            \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Arg(1 << 20)->Arg(kChars)

ZOL_TOOL_BENCH(Lowercase, lowerCaseText(t));
ZOL_TOOL_BENCH(Uppercase, upperCaseText(t));
ZOL_TOOL_BENCH(InvertCase, invertCaseText(t));
ZOL_TOOL_BENCH(CapitalizeWords, capitalizeWordsText(t));
ZOL_TOOL_BENCH(Entities, markupToEntitiesText(t));
ZOL_TOOL_BENCH(NonAsciiReferences, toNumericReferencesText(t, true));
ZOL_TOOL_BENCH(AllReferences, toNumericReferencesText(t, false));
ZOL_TOOL_BENCH(ReferencesToChars, referencesToCharsText(t));
ZOL_TOOL_BENCH(RemoveTags, removeTagsText(t));
ZOL_TOOL_BENCH(JoinLines, joinLinesText(t));
ZOL_TOOL_BENCH(ExtraBlankLines, removeExtraBlankLinesText(t, u"\r\n"));
ZOL_TOOL_BENCH(AllBlankLines, removeAllBlankLinesText(t, u"\r\n"));
ZOL_TOOL_BENCH(DoubleLineBreaks, removeDoubleLineBreaksText(t, u"\r\n"));
ZOL_TOOL_BENCH(DuplicateLines, removeDuplicateLinesText(t, u"\r\n"));
ZOL_TOOL_BENCH(WhiteSpaceAtLineEnds, trimLineEndsText(t, true));
ZOL_TOOL_BENCH(WhiteSpaceChars, removeWhiteSpaceText(t));
ZOL_TOOL_BENCH(EncloseLines, encloseLinesText(t, u"li", 0, u"\r\n"));

// ---- sorting ----

std::vector<std::u16string_view> splitSortLines() {
    std::vector<std::u16string_view> out;
    out.reserve(kSortLines);
    const std::u16string_view text = lines();
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(u"\r\n", start)) != std::u16string_view::npos; start = at + 2)
        out.push_back(text.substr(start, at - start));
    return out;
}

bool lessNoCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = char16ToLower(a[i]);
        const char16_t cb = char16ToLower(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// std::stable_sort of the lines already split, on a fresh copy of the list each time (the copy is not timed).
template <class Less>
void baselineSort(benchmark::State& state, Less less) {
    const std::vector<std::u16string_view> split = splitSortLines();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::u16string_view> copy = split;
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end(), less);
        benchmark::DoNotOptimize(copy.data());
    }
    report(state, lines().size());
}

void BM_BaselineStableSortCase(benchmark::State& state) { baselineSort(state, std::less<std::u16string_view>()); }
BENCHMARK(BM_BaselineStableSortCase)->Unit(benchmark::kMillisecond);

void BM_BaselineStableSortNoCase(benchmark::State& state) { baselineSort(state, lessNoCase); }
BENCHMARK(BM_BaselineStableSortNoCase)->Unit(benchmark::kMillisecond);

void sortTool(benchmark::State& state, std::uint32_t flags) {
    const std::u16string& text = lines();
    for (auto _ : state) {
        SelectionToolResult result = sortLinesText(text, flags, u"\r\n");
        benchmark::DoNotOptimize(result.text.data());
    }
    report(state, text.size());
}

void BM_SortLinesCase(benchmark::State& state) { sortTool(state, kSortCaseSensitive); }
BENCHMARK(BM_SortLinesCase)->Unit(benchmark::kMillisecond);

void BM_SortLinesNoCase(benchmark::State& state) { sortTool(state, 0); }
BENCHMARK(BM_SortLinesNoCase)->Unit(benchmark::kMillisecond);

void BM_SortLinesNoCaseDescending(benchmark::State& state) { sortTool(state, kSortDescending); }
BENCHMARK(BM_SortLinesNoCaseDescending)->Unit(benchmark::kMillisecond);

}  // namespace

