// pointerarray_bench.cpp - sorted lookups and sorting in PointerArrayManagerT beside std::vector baselines.
//
// Each pair works on the same data: the array's items and the vector's elements point to the same integers,
// and the comparators compare the integers they point to.
#include "core/pointerarraymanagert.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Two pairs of cases time lookups and sorting over arrays of pointers. The integers live in
// vectors that outlast the pointers, so neither container owns them. The static lists are built on
// first use, before timing starts, from fixed seeds, which gives both sides of a pair identical
// input. All four cases compare through compareInts, so the difference lies in the container and
// its algorithm.
constexpr std::size_t kSortedItems = 100'000;
constexpr std::size_t kLookups = 1'000'000;
constexpr std::size_t kSortItems = 1'000'000;

// Gives 1, 0 or -1 from two comparisons, since a plain subtraction could overflow for distant
// values: key 7 against item 4 is 1 - 0 = 1.
int compareInts(const int* key, const int* item) { return (*key > *item) - (*key < *item); }
// Sorting hands over the addresses of the slots, so one more dereference is needed to reach the
// integers.
int compareSlots(int* const* a, int* const* b) { return compareInts(*a, *b); }

// Even values 0, 2, ... in order, so half of the lookups (odd keys) miss.
const std::vector<int>& sortedValues() {
    static const std::vector<int> values = [] {
        std::vector<int> v(kSortedItems);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(2 * i);
        return v;
    }();
    return values;
}

const std::vector<int>& lookupKeys() {
    static const std::vector<int> keys = [] {
        std::mt19937 random(42);
        // Both bounds are included, so 200,000 can be drawn too: it is even but lies past the last
        // value, 199,998, and misses like an odd key.
        std::uniform_int_distribution<int> pick(0, static_cast<int>(2 * kSortedItems));
        std::vector<int> k(kLookups);
        for (int& key : k) key = pick(random);
        return k;
    }();
    return keys;
}

const std::vector<int>& shuffledValues() {
    static const std::vector<int> values = [] {
        std::mt19937 random(7);
        // Values may repeat, so the order of equal items is left to each sort.
        std::uniform_int_distribution<int> pick(0, 1 << 30);
        std::vector<int> v(kSortItems);
        for (int& value : v) value = pick(random);
        return v;
    }();
    return values;
}

void BM_FindSorted_PointerArray(benchmark::State& state) {
    PointerArrayManagerT<int> array(/*owning=*/false);
    // Pushed in ascending order, which the sorted search relies on; the cast only fits the pointer
    // type, as the lookups just read the integers.
    for (const int& value : sortedValues()) array.push(const_cast<int*>(&value));
    const std::vector<int>& keys = lookupKeys();
    for (auto _ : state) {
        std::int64_t found = 0;
        for (const int& key : keys) found += array.findSorted(&key, compareInts) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_FindSorted_PointerArray)->Unit(benchmark::kMillisecond);

void BM_FindSorted_Baseline_LowerBound(benchmark::State& state) {
    std::vector<int*> vector;
    for (const int& value : sortedValues()) vector.push_back(const_cast<int*>(&value));
    const std::vector<int>& keys = lookupKeys();
    for (auto _ : state) {
        std::int64_t found = 0;
        for (const int& key : keys) {
            auto at = std::lower_bound(vector.begin(), vector.end(), &key,
                                       [](const int* item, const int* k) { return compareInts(item, k) < 0; });
            // The lower bound is the first item not less than the key, so a miss must be ruled
            // out: key 7 lands on 8, and key 200,000 lands on the end, which must not be
            // dereferenced.
            found += at != vector.end() && **at == key;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}
BENCHMARK(BM_FindSorted_Baseline_LowerBound)->Unit(benchmark::kMillisecond);

void BM_Sort_PointerArray(benchmark::State& state) {
    std::vector<int> values = shuffledValues();
    PointerArrayManagerT<int> array(/*owning=*/false);
    for (auto _ : state) {
        // Refilling restores the shuffled order outside the measured time; without it, later
        // iterations would sort an already sorted array.
        state.PauseTiming();
        array.deleteAllItems();
        for (int& value : values) array.push(&value);
        state.ResumeTiming();
        array.sort(compareSlots);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSortItems));
}
BENCHMARK(BM_Sort_PointerArray)->Unit(benchmark::kMillisecond);

// Sorting moves only the pointers, so the local values keep their shuffled order and each refill
// starts from the same sequence.
void BM_Sort_Baseline_StdSort(benchmark::State& state) {
    std::vector<int> values = shuffledValues();
    std::vector<int*> vector;
    for (auto _ : state) {
        state.PauseTiming();
        vector.clear();
        for (int& value : values) vector.push_back(&value);
        state.ResumeTiming();
        std::sort(vector.begin(), vector.end(), [](int* a, int* b) { return compareInts(a, b) < 0; });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSortItems));
}
BENCHMARK(BM_Sort_Baseline_StdSort)->Unit(benchmark::kMillisecond);

}  // namespace
