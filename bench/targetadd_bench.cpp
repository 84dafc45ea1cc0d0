// targetadd_bench.cpp - adding 10,000 file targets at once to a Target List of 100,000, as Add File(s) does: each
// one checked for an equal target, merged into the list in order with its row, then the view sorted once. Beside
// it, in the same run, the plainest way to the same order: std::stable_sort of the 110,000 combined targets by
// compareTargets.
#include "batch/batchwiztargetclass.h"
#include "batch/targetlistrows.h"
#include "platform/ui/reportlistview.h"

#include <QApplication>
#include <QLocale>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using T = BatchWizTargetClass;
constexpr int kListed = 100000;
constexpr int kAdded = 10000;

/// The rows over a view of their own, registered as the Target List view so new targets get rows; no icons.
class BenchView : public TargetListView {
public:
    ReportListView list;
    TargetListRows rows{&list, nullptr};
    BenchView() { setTargetListView(this); }
    ~BenchView() { setTargetListView(nullptr); }
    void updateListItem(BatchWizTargetClass& target, std::uint16_t flags) override {
        rows.updateListItem(target, flags);
    }
    void beginUpdate() override { rows.beginUpdate(); }
    void endUpdate() override { rows.endUpdate(); }
    std::int32_t getIconIndex(const BatchWizTargetClass&) override { return -1; }
};

/// count file paths in a shuffled order, spread over folders; seed picks the set.
std::vector<std::u16string> paths(int count, unsigned seed, const char16_t* root) {
    std::mt19937 random(seed);
    std::vector<std::u16string> made;
    made.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::u16string number = QString::number(random() % 100000000).toStdU16String();
        made.push_back(std::u16string(root) + u"/d" + number.substr(0, 3) + u"/page" + number + u".html");
    }
    return made;
}

/// The list of 100,000 targets with their rows, as a loaded list is: in order, sorted once.
struct Listed {
    BenchView view;
    BatchTargetList list;
    Listed() {
        view.beginUpdate();
        addTargetsToList(nullptr, &list, paths(kListed, 11, u"/srv/www"), T::kCreateFile | kAddNoResort);
        view.endUpdate();
        view.rows.sortTargetList(-1, 0);
    }
    ~Listed() { clearTargetList(&list, &view); }
};

void BM_AddTenThousandFilesToAHundredThousandTargets(benchmark::State& state) {
    // One in a hundred of the new files is already listed: the duplicate check turns it away.
    std::vector<std::u16string> added = paths(kAdded, 29, u"/home/site");
    const std::vector<std::u16string> listed = paths(kListed, 11, u"/srv/www");
    for (std::size_t i = 0; i < added.size(); i += 100) added[i] = listed[i * 7];
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Listed>();
        state.ResumeTiming();
        fixture->view.beginUpdate();
        addTargetsToList(nullptr, &fixture->list, added, T::kCreateFile | kAddNoResort);
        fixture->view.endUpdate();
        fixture->view.rows.sortTargetList(-1, 0);
        state.PauseTiming();
        benchmark::DoNotOptimize(fixture->list.inarray);
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAdded);
}
BENCHMARK(BM_AddTenThousandFilesToAHundredThousandTargets)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The combined targets (made beforehand, without rows) sorted by compareTargets: the keys alone.
void BM_BaselineStableSortOfTheCombinedTargets(benchmark::State& state) {
    std::vector<std::unique_ptr<T>> targets;
    for (const char16_t* root : {u"/srv/www", u"/home/site"}) {
        for (const std::u16string& path : paths(root[1] == u's' ? kListed : kAdded, root[1] == u's' ? 11 : 29, root))
            targets.push_back(T::createTarget(nullptr, path.c_str(), nullptr, T::kCreateFile | T::kCreateNoCompanion));
    }
    std::mt19937 random(5);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<T*> keys;
        keys.reserve(targets.size());
        for (auto& target : targets) keys.push_back(target.get());
        std::shuffle(keys.begin(), keys.end(), random);
        state.ResumeTiming();
        std::stable_sort(keys.begin(), keys.end(), [](T* a, T* b) { return T::compareTargets(*a, *b, 0) < 0; });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kAdded);
}
BENCHMARK(BM_BaselineStableSortOfTheCombinedTargets)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
