// textsearch_bench.cpp - search, replacing, collapsing and trimming on a 10 MB text, beside plain baselines.
//
// Each operation runs on the same 10 Mi-character text as a std::u16string baseline measured in the same run,
// so the ratio of the two times is what to read. Operations that change the string get a fresh copy per
// iteration with the timer paused. The allocator is told to keep freed blocks of this size in the process:
// otherwise whether an iteration pays for page faults of a fresh 20 MB block depends on glibc's dynamic
// mmap and trim thresholds, which differ between an operation holding two such blocks and a baseline
// holding one, and the figures would measure the kernel rather than the text work.
#include "core/char16.h"
#include "core/strstorew.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <malloc.h>

namespace {

constexpr std::size_t kChars = 10u * 1024 * 1024;
constexpr char16_t kMarker[] = u"zolvane-end-marker";

// Markup-like text with mixed case, runs of white space and line breaks; a marker only at the very end, so a
// search for it walks the whole text.
const std::u16string& sampleText() {
    static const std::u16string text = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        const std::u16string chunk =
            u"<p class=\"Note\">The quick Brown FOX  jumps\tover the lazy dog, \u00e9t\u00e9 fox.</p>\r\n";
        const std::u16string end = u"  ZOLVANE-END-MARKER \r\n";
        std::u16string t;
        t.reserve(kChars);
        t += u" \t ";
        while (t.size() + chunk.size() + end.size() <= kChars) t += chunk;
        t += end;
        return t;
    }();
    return text;
}

void setSample(StrStoreW& s) {
    const auto& t = sampleText();
    s.setStringAndStringLength(t.c_str(), static_cast<int>(t.size()));
}

void report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sampleText().size() * sizeof(char16_t)));
}

bool sameNoCase(char16_t a, char16_t b) { return char16ToLower(a) == char16ToLower(b); }

// ---- search ignoring case --------------------------------------------------------------------------------

void BM_FindStringNoCase(benchmark::State& state) {
    const char16_t* text = sampleText().c_str();
    for (auto _ : state) benchmark::DoNotOptimize(findStringNoCase(text, kMarker));
    report(state);
}
BENCHMARK(BM_FindStringNoCase)->Unit(benchmark::kMillisecond);

void BM_BaselineSearchCaseFolding(benchmark::State& state) {
    const auto& text = sampleText();
    const std::u16string_view marker(kMarker);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::search(text.begin(), text.end(), marker.begin(), marker.end(), sameNoCase));
    }
    report(state);
}
BENCHMARK(BM_BaselineSearchCaseFolding)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringFind(benchmark::State& state) {
    const auto& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(text.find(u"ZOLVANE-END-MARKER"));
    report(state);
}
BENCHMARK(BM_BaselineU16StringFind)->Unit(benchmark::kMillisecond);

// ---- replacing -------------------------------------------------------------------------------------------

void BM_ReplaceAll(benchmark::State& state) {
    StrStoreW s;
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setSample(s);
        state.ResumeTiming();
        hits = s.replaceAll(u"fox", u"wolf");
        benchmark::DoNotOptimize(s.buffer);
    }
    state.counters["replacements"] = hits;
    report(state);
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringReplaceAll(benchmark::State& state) {
    const auto& text = sampleText();
    const std::u16string_view search = u"fox";
    const std::u16string_view by = u"wolf";
    for (auto _ : state) {
        std::u16string out;
        out.reserve(text.size() + text.size() / 8);
        std::size_t done = 0;
        for (std::size_t hit = text.find(search); hit != std::u16string::npos; hit = text.find(search, done)) {
            out.append(text, done, hit - done);
            out.append(by);
            done = hit + search.size();
        }
        out.append(text, done);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_BaselineU16StringReplaceAll)->Unit(benchmark::kMillisecond);

void BM_ReplaceStringNoCase(benchmark::State& state) {
    StrStoreW s;
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setSample(s);
        state.ResumeTiming();
        hits = s.replaceString(u"FOX", u"wolf", /*caseSensitive=*/false, /*firstOnly=*/false);
        benchmark::DoNotOptimize(s.buffer);
    }
    state.counters["replacements"] = hits;
    report(state);
}
BENCHMARK(BM_ReplaceStringNoCase)->Unit(benchmark::kMillisecond);

void BM_BaselineCaseFoldingReplace(benchmark::State& state) {
    const auto& text = sampleText();
    const std::u16string_view search = u"FOX";
    const std::u16string_view by = u"wolf";
    for (auto _ : state) {
        std::u16string out;
        out.reserve(text.size() + text.size() / 8);
        auto done = text.begin();
        for (;;) {
            const auto hit = std::search(done, text.end(), search.begin(), search.end(), sameNoCase);
            out.append(done, hit);
            if (hit == text.end()) break;
            out.append(by);
            done = hit + static_cast<std::ptrdiff_t>(search.size());
        }
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_BaselineCaseFoldingReplace)->Unit(benchmark::kMillisecond);

// ---- white space -----------------------------------------------------------------------------------------

void BM_CollapseWhiteSpace(benchmark::State& state) {
    StrStoreW s;
    for (auto _ : state) {
        state.PauseTiming();
        setSample(s);
        state.ResumeTiming();
        s.collapseWhiteSpace(0);
        benchmark::DoNotOptimize(s.buffer);
    }
    report(state);
}
BENCHMARK(BM_CollapseWhiteSpace)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringCollapseLoop(benchmark::State& state) {
    const auto& text = sampleText();
    for (auto _ : state) {
        std::u16string out;
        out.reserve(text.size());
        bool inRun = false;
        for (const char16_t c : text) {
            if (isSpaceChar(c)) {
                if (!inRun) out.push_back(u' ');
                inRun = true;
            } else {
                out.push_back(c);
                inRun = false;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_BaselineU16StringCollapseLoop)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringCopy(benchmark::State& state) {
    const auto& text = sampleText();
    for (auto _ : state) {
        std::u16string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
    report(state);
}
BENCHMARK(BM_BaselineU16StringCopy)->Unit(benchmark::kMillisecond);

void BM_Trim(benchmark::State& state) {
    StrStoreW s;
    for (auto _ : state) {
        state.PauseTiming();
        setSample(s);
        state.ResumeTiming();
        s.trim(0);
        benchmark::DoNotOptimize(s.buffer);
    }
    report(state);
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringTrimInPlace(benchmark::State& state) {
    std::u16string s;
    for (auto _ : state) {
        state.PauseTiming();
        s = sampleText();
        state.ResumeTiming();
        std::size_t end = s.size();
        while (end > 0 && isSpaceChar(s[end - 1])) --end;
        s.resize(end);
        std::size_t begin = 0;
        while (begin < s.size() && isSpaceChar(s[begin])) ++begin;
        s.erase(0, begin);
        benchmark::DoNotOptimize(s.data());
    }
    report(state);
}
BENCHMARK(BM_BaselineU16StringTrimInPlace)->Unit(benchmark::kMillisecond);

}  // namespace
