// targetlistview_bench.cpp - the batch window's Target List view at 100,000 targets: filling it, sorting it by
// each column beside std::stable_sort of the same keys made from the same rows in the same run, and refreshing
// one row at two list sizes (the cost must not grow with the list).
#include "batch/batchwiztargetclass.h"
#include "batch/targetlistrows.h"
#include "document/filetypes.h"
#include "platform/ui/reportlistview.h"

#include <QApplication>
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using T = BatchWizTargetClass;
constexpr int kTargets = 100000;

/// The rows over a view of their own; icons are left out (the system's icon look-up is not what is measured).
class BenchView : public TargetListView {
public:
    ReportListView list;
    TargetListRows rows{&list, nullptr};
    void updateListItem(BatchWizTargetClass& target, std::uint16_t flags) override {
        rows.updateListItem(target, flags);
    }
    void beginUpdate() override { rows.beginUpdate(); }
    void endUpdate() override { rows.endUpdate(); }
    std::int32_t getIconIndex(const BatchWizTargetClass&) override { return -1; }
};

/// count targets of mixed kinds, names and results, in a shuffled order.
std::vector<std::unique_ptr<T>> makeTargets(int count, TargetListView* view) {
    std::mt19937 random(82);
    const char16_t* stems[] = {u"index", u"About", u"\u00e9t\u00e9", u"news", u"Contact", u"zeta", u"archive"};
    std::vector<std::unique_ptr<T>> targets;
    targets.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto target = std::make_unique<T>();
        const int kind = static_cast<int>(random() % 10);
        std::u16string text;
        const std::u16string number = QString::number(random() % 1000000).toStdU16String();
        const std::u16string stem = stems[random() % 7];
        if (kind == 0) {
            target->flags |= T::kUrl;
            text = u"https://example.org/s" + number + u"/" + stem + u".htm";
        } else if (kind == 1) {
            target->flags |= T::kFolder;
            text = u"/srv/www/" + stem + number;
        } else {
            target->flags |= T::kFile;
            text = u"/srv/www/d" + number + u"/" + stem + number + u".html";
        }
        target->text.setString(text.c_str());
        if (random() % 3 == 0) target->flags &= ~T::kProcess;
        if (random() % 2 == 0) {
            target->errors = static_cast<std::int32_t>(random() % 50);
            target->warnings = static_cast<std::int32_t>(random() % 50);
            target->misspellings = 0;
        }
        target->companion().listView = view;
        targets.push_back(std::move(target));
    }
    return targets;
}

struct Fixture {
    BenchView view;
    std::vector<std::unique_ptr<T>> targets;
    std::unordered_map<const void*, int> rank;  ///< a fixed random place of each target
    explicit Fixture(int count) : targets(makeTargets(count, &view)) {
        view.beginUpdate();
        for (auto& target : targets) view.rows.updateListItem(*target, TargetListView::kRowCreate);
        view.endUpdate();
        std::mt19937 random(7);
        for (auto& target : targets) rank.emplace(target.get(), static_cast<int>(random()));
    }
    ~Fixture() {
        view.rows.removeListItems(nullptr);
        for (auto& target : targets) target->extra->listRow = -1;
    }
};

/// The shared fixtures; freed before the application object goes (their views are widgets).
struct Fixtures {
    std::unique_ptr<Fixture> large;
    std::unique_ptr<Fixture> small;
};
Fixtures& fixtures() {
    static Fixtures shared;
    return shared;
}

Fixture& fixture(int count = kTargets) {
    std::unique_ptr<Fixture>& slot = count == kTargets ? fixtures().large : fixtures().small;
    if (!slot) slot = std::make_unique<Fixture>(count);
    return *slot;
}

/// The key of each column's first click.
std::uint32_t keyOf(int column) { return static_cast<std::uint32_t>(TargetListRows::kFirstClickKeys[column]); }

/// Puts the rows in the same random order before every measured sort, ours and the baseline's; not timed.
void scramble(Fixture& f, int /*column*/) {
    ReportListView& list = f.view.list;
    list.sortRows([&](int a, int b) { return f.rank[list.item(a).data] < f.rank[list.item(b).data]; });
    f.view.rows.sortKey() = 0;  // names no column: the rows only get their new numbers
    f.view.rows.sortTargetList(-1, 0);
}

void BM_FillViewWith100000Targets(benchmark::State& state) {
    BenchView view;
    auto targets = makeTargets(kTargets, &view);
    for (auto _ : state) {
        view.beginUpdate();
        for (auto& target : targets) view.rows.updateListItem(*target, TargetListView::kRowCreate);
        view.endUpdate();
        state.PauseTiming();
        view.rows.removeListItems(nullptr);
        for (auto& target : targets) target->extra->listRow = -1;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_FillViewWith100000Targets)->Unit(benchmark::kMillisecond);

void BM_SortTargetListByColumn(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        scramble(f, column);
        f.view.rows.sortKey() = keyOf(column);
        state.ResumeTiming();
        f.view.rows.sortTargetList(-1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_SortTargetListByColumn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

/// The same keys from the same rows, sorted by std::stable_sort: collation keys (with the type order for the
/// Target column), the Results texts without case, or compareTargets of the targets.
void BM_BaselineStableSortOfTheSameKeys(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    ReportListView& list = f.view.list;
    const std::uint32_t key = keyOf(column);
    const bool ascending = key & TargetListRows::kSortAscending;
    for (auto _ : state) {
        state.PauseTiming();
        scramble(f, column);
        state.ResumeTiming();
        const int count = list.count();
        if (column <= TargetListRows::kColumnFlags) {
            const QCollator& collator = localeCollator(/*caseSensitive=*/true);
            std::vector<std::pair<std::pair<int, QCollatorSortKey>, int>> keys;
            keys.reserve(static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) {
                const int type = column == 0 ? static_cast<T*>(list.item(row).data)->getTypeOrder() : 0;
                keys.push_back({{type, collator.sortKey(list.itemText(row, column))}, row});
            }
            std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
                const auto& x = ascending ? a : b;
                const auto& y = ascending ? b : a;
                if (x.first.first != y.first.first) return x.first.first < y.first.first;
                return x.first.second.compare(y.first.second) < 0;
            });
            benchmark::DoNotOptimize(keys.data());
        } else if (column == TargetListRows::kColumnResults) {
            std::vector<std::pair<QString, int>> keys;
            keys.reserve(static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) {
                QString text = list.itemText(row, column);
                if (text.isEmpty()) text = ascending ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
                keys.push_back({std::move(text), row});
            }
            std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
                return QString::compare(ascending ? a.first : b.first, ascending ? b.first : a.first,
                                        Qt::CaseInsensitive) < 0;
            });
            benchmark::DoNotOptimize(keys.data());
        } else {
            std::vector<T*> keys;
            keys.reserve(static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) keys.push_back(static_cast<T*>(list.item(row).data));
            std::stable_sort(keys.begin(), keys.end(),
                             [](T* a, T* b) { return T::compareTargets(*a, *b, 0) < 0; });
            benchmark::DoNotOptimize(keys.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_BaselineStableSortOfTheSameKeys)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

/// One row's refresh (all five cells) at 1,000 and at 100,000 rows: the same cost at both sizes.
void BM_UpdateOneRow(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fixture& f = fixture(count);
    T& middle = *f.targets[static_cast<std::size_t>(count / 2)];
    for (auto _ : state) {
        f.view.rows.updateListItem(middle, TargetListView::kRowRefresh | TargetListView::kRowNoPageChange);
    }
}
BENCHMARK(BM_UpdateOneRow)->Arg(1000)->Arg(kTargets)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A locale with real collation, as a user's would be.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures().large.reset();
    fixtures().small.reset();
    return 0;
}
