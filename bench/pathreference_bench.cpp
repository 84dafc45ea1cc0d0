// pathreference_bench.cpp - resolving a million links of a document, beside plain concatenation of the same texts.
#include "support/pathreference.h"

#include "core/char16.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Both timed cases walk the same cached list from links(), fetched before the timing loop so that
// building it is not measured. One resolves each link against kDocument into a single reused
// StrStoreW; the other appends each link to the base text in a fresh string, without looking at
// its parts. Their items per second are therefore links per second and can be compared directly.
constexpr std::size_t kLinks = 1'000'000;
const char16_t* const kDocument = u"https://www.example.org/docs/guide/chapter3/page.html?lang=en";

std::u16string numbered(const char16_t* prefix, std::size_t i, const char16_t* suffix) {
    return prefix + decimalText(i) + suffix;
}

// The kinds of link a page holds, in rough proportion: mostly relative names and "../" paths, then
// root-relative and absolute links, fragments, queries and network references.
const std::vector<std::u16string>& links() {
    static const std::vector<std::u16string> all = [] {
        std::vector<std::u16string> v;
        v.reserve(kLinks);
        // Each pass adds ten links and the size is tested only between passes, so a million links
        // take 100,000 passes and i ends at 99,999.
        for (std::size_t i = 0; v.size() < kLinks; ++i) {
            v.push_back(numbered(u"section", i, u".html"));
            v.push_back(numbered(u"img/figure", i, u".png"));
            v.push_back(numbered(u"../chapter", i % 12, u"/index.html"));
            v.push_back(numbered(u"../../assets/css/site", i % 5, u".css"));
            v.push_back(numbered(u"./notes", i, u".html#top"));
            v.push_back(numbered(u"/search?q=term", i, u""));
            v.push_back(numbered(u"#part-", i, u""));
            v.push_back(numbered(u"?page=", i % 40, u""));
            v.push_back(numbered(u"//cdn.example.net/lib/v", i % 9, u"/app.js"));
            v.push_back(numbered(u"https://other.example.com/articles/", i, u"/../view.html"));
        }
        // Cuts the surplus of the last pass when kLinks is not a multiple of ten; at a million
        // nothing is cut.
        v.resize(kLinks);
        return v;
    }();
    return all;
}

void BM_ResolveRelativeReference(benchmark::State& state) {
    const auto& all = links();
    StrStoreW result;
    std::size_t failed = 0;
    for (auto _ : state) {
        // Starts again for each iteration, so the counter reports the failures of one walk over
        // the links, not a sum that grows with the iteration count.
        failed = 0;
        for (const auto& link : all) {
            if (resolveRelativeReference(result, kDocument, link.c_str(), kRefSlashMode | kRefBaseIsDocument) != 0)
                ++failed;
            benchmark::DoNotOptimize(result.buffer);
        }
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_ResolveRelativeReference)->Unit(benchmark::kMillisecond);

void BM_BaselineConcatenate(benchmark::State& state) {
    const auto& all = links();
    const std::u16string base(kDocument);
    for (auto _ : state) {
        for (const auto& link : all) {
            // The string is made and destroyed per link, so its allocation is part of the
            // baseline's time.
            std::u16string joined = base + link;
            benchmark::DoNotOptimize(joined.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_BaselineConcatenate)->Unit(benchmark::kMillisecond);

}  // namespace
