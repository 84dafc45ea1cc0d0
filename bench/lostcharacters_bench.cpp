// lostcharacters_bench.cpp - the save's judgement of which characters a page loses (LostCharacters) over
// Japanese pages of 1, 4 and 16 MB in Shift-JIS, beside the plainest way to the same answer in the same run: the
// whole text written and read back with the converters, then both walked side by side.
//
// The text is mostly kanji with ASCII markup and a yen sign in every line, which Shift-JIS writes as "\": each
// line has one lost character, so the visit runs all the way. Both sides must grow linearly with the text.
#include "document/lostcharacters.h"
#include "platform/base/codepage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr int kShiftJis = 932;

/// A page of about megabytes UTF-16 bytes: lines of markup, kanji and a yen sign.
std::u16string japanesePage(std::int64_t megabytes) {
    const std::u16string line = u"<p class=\"price\">\u65E5\u672C\u8A9E\u306E\u6587\u7AE0 \u00A5100 "
                                u"\u6771\u4EAC\u90FD\u5343\u4EE3\u7530\u533A</p>\n";
    const auto units = static_cast<std::size_t>(megabytes) * 1024 * 1024 / sizeof(char16_t);
    std::u16string page;
    page.reserve(units + line.size());
    while (page.size() < units) page += line;
    return page;
}

void BM_LostCharacters(benchmark::State& state) {
    const std::u16string page = japanesePage(state.range(0));
    std::size_t lost = 0;
    for (auto _ : state) {
        lost = LostCharacters(kShiftJis, page).pieces().size();
        benchmark::DoNotOptimize(lost);
    }
    state.counters["lost"] = static_cast<double>(lost);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 1024 * 1024);
}
BENCHMARK(BM_LostCharacters)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

/// The baseline: write the whole text, read it back, and count the units where the two differ (a swap here keeps
/// the length, so a plain walk of both answers the same count).
void BM_WholeTextRoundTrip(benchmark::State& state) {
    const std::u16string page = japanesePage(state.range(0));
    const auto units = static_cast<std::int64_t>(page.size());
    std::size_t lost = 0;
    for (auto _ : state) {
        const std::int64_t size = kxWideToMultiByte(kShiftJis, page.data(), units, nullptr, 0);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        kxWideToMultiByte(kShiftJis, page.data(), units, bytes.data(), size);
        std::u16string back(page.size(), u'\0');
        const std::int64_t read = kxMultiByteToWide(kShiftJis, 0, bytes.data(), size, back.data(), units);
        lost = 0;
        for (std::int64_t i = 0; i < read && i < units; ++i) lost += back[i] != page[i];
        benchmark::DoNotOptimize(lost);
    }
    state.counters["lost"] = static_cast<double>(lost);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 1024 * 1024);
}
BENCHMARK(BM_WholeTextRoundTrip)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
