// targetlist_bench.cpp - target lists at 100,000 targets, each beside a plain baseline in the same run:
// - loading and saving an XML list file, beside the XML reader and writer alone on the same file (read, parse,
//   print, save);
// - adding targets one by one with the duplicate check, at 100,000 and 200,000 targets, in the order a saved list
//   holds them and in a shuffled order;
// - loading list files of 100,000 and 200,000 targets in the order a saved list holds them and in a shuffled order
//   (a list edited by hand): time per target should stay flat;
// - ordering targets with compareTargets under std::stable_sort, beside std::stable_sort of the same texts with
//   a plain string comparison.
#include "batch/targetlistfile.h"
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "program/batchwizclass.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTargets = 100000;

/// "/site/dir<i / 50>/page<i>.htm": 50 files a folder, names that sort as they are numbered.
std::u16string fileName(int i) {
    return u"/site/dir" + decimalText(i / 50, 5) + u"/Page" + decimalText(i, 7) + u".htm";
}

std::vector<std::u16string> names(int count, bool shuffled) {
    std::vector<std::u16string> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.push_back(fileName(i));
    if (shuffled) std::shuffle(out.begin(), out.end(), std::mt19937(42));
    return out;
}

BenchFolder& folder() {
    static BenchFolder made("zollistbench");
    return made;
}

/// The 100,000-target list file, written once.
const StrStoreW& listFile() {
    static const StrStoreW name = [] {
        StrStoreW path(utf8ToUtf16((folder().path / "big.lst").string()));
        BatchTargetList list;
        for (const std::u16string& n : names(kTargets, false)) {
            addTargetToList(nullptr, &list, n.c_str(), BatchWizTargetClass::kCreateFile | kAddNoRow);
        }
        setCurrentListOptions(std::make_unique<batchwizclass2>());
        if (saveTargetListNodes(list, path) != 0) std::abort();
        return path;
    }();
    return name;
}

void BM_ListLoadAndSave(benchmark::State& state) {
    const StrStoreW& in = listFile();
    const StrStoreW out(utf8ToUtf16((folder().path / "out.lst").string()));
    for (auto _ : state) {
        BatchTargetList list;
        if (loadTargetList(list, in, nullptr, nullptr) != kListLoaded || list.inarray != kTargets) std::abort();
        if (saveTargetListNodes(list, out) != 0) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ListLoadAndSave)->Unit(benchmark::kMillisecond);

/// A list file of count targets, in order or shuffled, written once for each.
const StrStoreW& listFileOf(int count, bool shuffled) {
    static std::map<std::pair<int, bool>, StrStoreW> files;
    StrStoreW& path = files[{count, shuffled}];
    if (path.isEmpty()) {
        const std::string name = (shuffled ? "shuffled" : "ordered") + std::to_string(count) + ".lst";
        path.setString(utf8ToUtf16((folder().path / name).string()).c_str());
        BatchTargetList list;
        for (const std::u16string& n : names(count, shuffled)) {
            list.push(BatchWizTargetClass::createTarget(nullptr, n.c_str(), nullptr,
                                                        BatchWizTargetClass::kCreateFile |
                                                            BatchWizTargetClass::kCreateNoCompanion)
                          .release());
        }
        setCurrentListOptions(std::make_unique<batchwizclass2>());
        if (saveTargetListNodes(list, path) != 0) std::abort();
    }
    return path;
}

/// Loads a list file of range(0) targets; range(1) 1: shuffled.
void BM_ListLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const StrStoreW& in = listFileOf(n, state.range(1) != 0);
    for (auto _ : state) {
        auto list = std::make_unique<BatchTargetList>();
        const int loaded = loadTargetList(*list, in, nullptr, nullptr);
        if (loaded != kListLoaded || list->inarray != static_cast<std::uint32_t>(n)) std::abort();
        // Freeing the targets is not part of reading them (and frees a shuffled list's targets in a random order).
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListLoad)
    ->Args({kTargets, 0})
    ->Args({2 * kTargets, 0})
    ->Args({kTargets, 1})
    ->Args({2 * kTargets, 1})
    ->Unit(benchmark::kMillisecond);

void BM_XmlReadAndWriteAlone(benchmark::State& state) {
    const StrStoreW& in = listFile();
    const StrStoreW out(utf8ToUtf16((folder().path / "plain.lst").string()));
    for (auto _ : state) {
        FileStoreW lines;
        if (loadFileEx(lines, in.c_str(), u"rb", -1, FileStoreW::kLoadSniffCharset) != 1) std::abort();
        KXNodeClassW document;
        document.loadNodeTree(lines, KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren);
        const KXNodeClassW* root = document.findChild(u"zolbatchwizardtargetlist", 1);
        if (!root || root->childCount() < kTargets) std::abort();
        if (root->saveToFile(out, 65001, 0, 0, 2) != 0) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_XmlReadAndWriteAlone)->Unit(benchmark::kMillisecond);

/// Adds state.range(0) targets with the duplicate check; range(1) 1 shuffles them.
void BM_AddTargets(benchmark::State& state) {
    const std::vector<std::u16string> all = names(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        BatchTargetList list;
        for (const std::u16string& n : all) {
            addTargetToList(nullptr, &list, n.c_str(), BatchWizTargetClass::kCreateFile | kAddNoRow);
        }
        // A second round is refused whole: every check meets its duplicate.
        for (std::size_t i = 0; i < all.size(); i += 10) {
            if (addTargetToList(nullptr, &list, all[i].c_str(), BatchWizTargetClass::kCreateFile | kAddNoRow) !=
                kAddDuplicate) {
                std::abort();
            }
        }
        benchmark::DoNotOptimize(list.inarray);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddTargets)
    ->Args({kTargets, 0})
    ->Args({2 * kTargets, 0})
    ->Args({kTargets, 1})
    ->Args({2 * kTargets, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SortWithCompareTargets(benchmark::State& state) {
    std::vector<std::unique_ptr<BatchWizTargetClass>> owned;
    for (const std::u16string& n : names(kTargets, true)) {
        owned.push_back(BatchWizTargetClass::createTarget(nullptr, n.c_str(), nullptr,
                                                          BatchWizTargetClass::kCreateFile |
                                                              BatchWizTargetClass::kCreateNoCompanion));
    }
    std::vector<BatchWizTargetClass*> shuffled;
    for (auto& t : owned) shuffled.push_back(t.get());
    for (auto _ : state) {
        std::vector<BatchWizTargetClass*> order = shuffled;
        std::stable_sort(order.begin(), order.end(), [](BatchWizTargetClass* a, BatchWizTargetClass* b) {
            return BatchWizTargetClass::compareTargets(*a, *b, 0) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_SortWithCompareTargets)->Unit(benchmark::kMillisecond);

void BM_SortPlainStrings(benchmark::State& state) {
    const std::vector<std::u16string> shuffled = names(kTargets, true);
    std::vector<const std::u16string*> keys;
    for (const std::u16string& n : shuffled) keys.push_back(&n);
    for (auto _ : state) {
        std::vector<const std::u16string*> order = keys;
        std::stable_sort(order.begin(), order.end(),
                         [](const std::u16string* a, const std::u16string* b) { return *a < *b; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_SortPlainStrings)->Unit(benchmark::kMillisecond);

}  // namespace
