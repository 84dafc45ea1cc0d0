// resultsort_bench.cpp - sorting a results list of 10,000 links by a text column in locale order: the results
// sort (collation keys made once per row for a large list) beside the list's plain custom sort, which asks the
// collator for every pair, both in the same run over the same rows.
#include "document/filetypes.h"

#include <QApplication>
#include <QLocale>
#include <QString>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kRows = 10000;
/// Link ascending: the Link column in case-sensitive locale order.
constexpr std::int32_t kByLink = kSortLinkText | kSortAscending;
/// Comment ascending: case-insensitive, empty texts last.
constexpr std::int32_t kByComment = kSortLinkComment | kSortAscending;

const std::vector<ReportListItem>& sampleRows() {
    static const std::vector<ReportListItem> rows = [] {
        std::mt19937 random(21);
        const char* const comments[] = {"", "Redirected", "redirected", "Not found", "Timed out", "\u00c9tag changed"};
        std::vector<ReportListItem> made;
        made.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            ReportListItem item;
            item.caption = QString::number(i + 1);
            const QString link = QStringLiteral("https://example.com/section%1/Page-%2.html")
                                     .arg(random() % 40)
                                     .arg(random() % 100000);
            item.subItems = {link, link, QStringLiteral("ok"), QStringLiteral("a"), QStringLiteral("-"),
                             QStringLiteral("text/html"), QString::fromUtf8(comments[random() % 6])};
            item.imageIndex = 3;
            made.push_back(item);
        }
        return made;
    }();
    return rows;
}

/// Fills list with the sample rows in their first order; not timed.
void refill(ReportListView& list) {
    list.clear();
    for (const ReportListItem& item : sampleRows()) list.addItem(item);
}

void BM_ResultsSortWithCollationKeys(benchmark::State& state) {
    const auto key = static_cast<std::int32_t>(state.range(0));
    ReportListView list;
    for (auto _ : state) {
        state.PauseTiming();
        refill(list);
        state.ResumeTiming();
        sortResultsList(&list, &compareLinkRows, key);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ResultsSortWithCollationKeys)->Arg(kByLink)->Arg(kByComment)->Unit(benchmark::kMillisecond);

void BM_BaselineCustomSortComparingPairs(benchmark::State& state) {
    const auto key = static_cast<std::int32_t>(state.range(0));
    ReportListView list;
    for (auto _ : state) {
        state.PauseTiming();
        refill(list);
        state.ResumeTiming();
        list.customSort(&compareLinkRows, key);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BaselineCustomSortComparingPairs)->Arg(kByLink)->Arg(kByComment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A locale with real collation: the "C" locale compares code units and never makes keys.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
