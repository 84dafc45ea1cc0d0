// strstorew_bench.cpp - growth and conversion speed of the wide string, beside plain baselines.
#include "core/kxalloc.h"
#include "core/strstorew.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends count copies of chunk to a new string and reports the reallocations of the last run.
void appendChunks(benchmark::State& state, const std::u16string& chunk) {
    const auto count = static_cast<int>(state.range(0));
    std::uint64_t reallocs = 0;
    for (auto _ : state) {
        StrStoreW s;
        // The count is a running total, so the difference covers just this string's appends; the
        // reading comes after the constructor so that nothing it allocates is included.
        const auto before = kxAllocationCount();
        for (int i = 0; i < count; ++i) s.append(chunk.c_str(), static_cast<int>(chunk.size()));
        reallocs = kxAllocationCount() - before;
        benchmark::DoNotOptimize(s.buffer);
    }
    state.counters["reallocations"] = static_cast<double>(reallocs);
    // An item is one append, not one character: with 100-character chunks, 1,000,000 items stand
    // for 100 million characters.
    state.SetItemsProcessed(state.iterations() * count);
}

void baselineAppendChunks(benchmark::State& state, const std::u16string& chunk) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        // No reserve here, so the time includes the standard string's own regrowth, as the
        // counterpart of what appendChunks measures.
        for (int i = 0; i < count; ++i) s.append(chunk);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AppendOneChar(benchmark::State& state) { appendChunks(state, u"x"); }
BENCHMARK(BM_AppendOneChar)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringAppendOneChar(benchmark::State& state) { baselineAppendChunks(state, u"x"); }
BENCHMARK(BM_BaselineU16StringAppendOneChar)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_Append100Chars(benchmark::State& state) { appendChunks(state, std::u16string(100, u'y')); }
BENCHMARK(BM_Append100Chars)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_BaselineU16StringAppend100(benchmark::State& state) { baselineAppendChunks(state, std::u16string(100, u'y')); }
BENCHMARK(BM_BaselineU16StringAppend100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

constexpr std::size_t kConvertBytes = 50u * 1024 * 1024;

// Mixed text: mostly ASCII with two- and three-byte sequences, as real documents are.
const std::string& utf8Input() {
    static const std::string data = [] {
        // The literal is split after \x9f because a hex escape takes every hex digit that follows,
        // and the "e" would become part of it.
        const std::string piece = "<p>Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln \xe2\x82\xac 42, plain ASCII text follows.</p>\n";
        std::string s;
        // The loop stops at the first piece that reaches the target, overshooting by less than one
        // piece; the extra room avoids a reallocation.
        s.reserve(kConvertBytes + piece.size());
        while (s.size() < kConvertBytes) s += piece;
        // Cuts to exactly 52,428,800 bytes. That is 888,623 whole pieces of 59 bytes plus 43
        // bytes, which ends in the ASCII tail, so no multi-byte sequence is split. A changed piece
        // can move the cut into one.
        s.resize(kConvertBytes);
        return s;
    }();
    return data;
}

const std::string& cp1252Input() {
    static const std::string data = [] {
        // The same sentence with one byte per character, 54 bytes instead of 59, so equal input
        // sizes hold more characters here than in UTF-8.
        const std::string piece = "<p>Gr\xfc\xdf" "e aus K\xf6ln \x80 42, plain ASCII text follows.</p>\n";
        std::string s;
        s.reserve(kConvertBytes + piece.size());
        while (s.size() < kConvertBytes) s += piece;
        s.resize(kConvertBytes);
        return s;
    }();
    return data;
}

void convert(benchmark::State& state, const std::string& input, int codePage) {
    // Lives across iterations, so each call after the first replaces the text of the one before.
    // The input is built before the loop and stays out of the timing.
    StrStoreW s;
    for (auto _ : state) {
        const auto n = s.setStringFromCodePage(input.data(), static_cast<std::int64_t>(input.size()), codePage, 0);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_SetFromUtf8(benchmark::State& state) { convert(state, utf8Input(), 65001); }
BENCHMARK(BM_SetFromUtf8)->Unit(benchmark::kMillisecond);

void BM_SetFrom1252(benchmark::State& state) { convert(state, cp1252Input(), 1252); }
BENCHMARK(BM_SetFrom1252)->Unit(benchmark::kMillisecond);

void BM_BaselineMemcpy50MB(benchmark::State& state) {
    const std::string& input = utf8Input();
    // The vector zero-fills its memory here, so its pages are already touched when timing starts
    // and the loop measures the copy alone.
    std::vector<char> out(input.size());
    for (auto _ : state) {
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_BaselineMemcpy50MB)->Unit(benchmark::kMillisecond);

// The conversion hands a fresh block of twice the size to the string on every call; this baseline pays the
// same first-touch page faults with a plain copy into a new block of that size.
void BM_BaselineNewBlockMemcpy50MB(benchmark::State& state) {
    const std::string& input = utf8Input();
    for (auto _ : state) {
        auto* out = static_cast<char*>(kxMalloc(input.size() * 2));
        std::memcpy(out, input.data(), input.size());
        // Fills the second half too, so that every page of the doubled block is written.
        std::memcpy(out + input.size(), input.data(), input.size());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        kxFree(out);
    }
    // Counts the input once although twice as much is written, which keeps the rate comparable
    // with the conversions, also given per input byte.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_BaselineNewBlockMemcpy50MB)->Unit(benchmark::kMillisecond);

}  // namespace
