// batchsummary_bench.cpp - grouping the page titles and meta descriptions of a run for the duplicates reports,
// beside sorting the same texts alone; and the summary and grand totals of a 100,000-target run.
//
// BM_Grouping folds and groups 100,000 (and 200,000) titles and as many descriptions, a fifth of them repeated in
// other cases; BM_SortAlone sorts the same texts as they are (std::sort of views). Goals: at most 2x the sort, and
// 200,000 at most 2.3x 100,000. BM_SummaryAndTotals compiles the summary page's summary (every document listed)
// and its grand totals table for 100,000 processed targets. Goal: under 1 s.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "batch/batchwizardjobclass_duplicates_p.h"
#include "bench/batchbenchhost.h"
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "program/batchwizclass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::u16string number(std::uint64_t i) { return utf8ToUtf16(std::to_string(i)); }

/// n titles and n descriptions in a shuffled order; a fifth repeat an earlier text, in upper case half the time.
struct Texts {
    std::vector<StrStoreW> owned;
    std::vector<const StrStoreW*> titles, descriptions;

    explicit Texts(std::size_t n) {
        owned.reserve(2 * n);
        std::uint64_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            return seed >> 33;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t k = next() % (n - n / 5);
            std::u16string title = u"Widget " + number(k) + u" - Gadgets & Gizmos | Example Store";
            std::u16string description =
                u"Buy widget " + number(k) + u" online: free delivery, easy returns and friendly support.";
            if (next() % 2) {
                std::transform(title.begin(), title.end(), title.begin(), [](char16_t c) {
                    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
                });
            }
            owned.emplace_back(title);
            owned.emplace_back(description);
        }
        for (std::size_t i = 0; i < n; ++i) {
            titles.push_back(&owned[2 * i]);
            descriptions.push_back(i % 10 == 0 ? nullptr : &owned[2 * i + 1]);
        }
    }
};

const Texts& texts(std::size_t n) {
    static const Texts small(100000);
    static const Texts large(200000);
    return n == 100000 ? small : large;
}

void BM_Grouping(benchmark::State& state) {
    const Texts& t = texts(static_cast<std::size_t>(state.range(0)));
    PageTextGroups groups;
    for (auto _ : state) {
        groupPageTextsNoCase(t.titles, groups);
        benchmark::DoNotOptimize(groups.groups.data());
        groupPageTextsNoCase(t.descriptions, groups);
        benchmark::DoNotOptimize(groups.groups.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Grouping)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SortAlone(benchmark::State& state) {
    const Texts& t = texts(static_cast<std::size_t>(state.range(0)));
    std::vector<std::u16string_view> views;
    for (auto _ : state) {
        for (const auto* list : {&t.titles, &t.descriptions}) {
            views.clear();
            for (const StrStoreW* text : *list) {
                if (text) views.push_back(text->view());
            }
            std::sort(views.begin(), views.end());
            benchmark::DoNotOptimize(views.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_SortAlone)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SummaryAndTotals(benchmark::State& state) {
    constexpr int kTargets = 100000;
    BenchFolder folder("zolsummarybench");
    BenchHost host;
    batchwizclass settings;
    settings.optionFlags2 |= 0x1000u;  // verbosity Minimum
    BatchWizardJobClass job(host, &settings);
    job.optionFlags = batchwizclass::kOptionMultiPage | batchwizclass::kOptionGrandTotals |
                      batchwizclass::kOptionSummaryListsAll;
    job.optionFlags2 = 0;
    job.setReportFilename(StrStoreW(utf8ToUtf16((folder.path / "report.html").string()).c_str()));
    for (int i = 0; i < kTargets; ++i) {
        auto target = std::make_unique<BatchWizTargetClass>(&job);
        target->text.setString((u"/home/user/site/dir" + number(i % 97) + u"/page" + number(i) + u".html").c_str());
        target->flags |= BatchWizTargetClass::kPassDone;
        target->errors = i % 3 == 0 ? 2 : 0;
        target->warnings = i % 5 == 0 ? 1 : 0;
        job.reports_AssignPage(*target);
        job.tempTargets->addPointer(target.release());
    }
    job.documentsProcessed = kTargets;
    job.reports_CountPages();
    job.currentReportPage = BatchWizardJobClass::kPageSummary;
    StrStoreW table;
    for (auto _ : state) {
        job.reportBuffer().clear();
        job.reports_CompileGrandTotals(table, BatchWizardJobClass::kPageSummary);
        job.reports_CompileSummary();
        benchmark::DoNotOptimize(job.reportBuffer().getLineCount());
    }
    state.counters["lines"] = static_cast<double>(job.reportBuffer().getLineCount());
}
BENCHMARK(BM_SummaryAndTotals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
