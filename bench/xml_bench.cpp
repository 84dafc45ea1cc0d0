// xml_bench.cpp - reading a 20 MB XML file of 200,000 nodes into a tree and printing it back, beside a plain
// byte scan of the same file in the same run.
//
// The file is a target list in the node format: 100,000 tags of five attributes (with character references),
// one per 200-byte line, and the line breaks with indentation between them, which the reader keeps as text
// nodes: 200,002 nodes in all. Every figure is also given per node (time_per_node), and the tree's memory as
// the heap bytes it holds once read (tree_bytes_per_node). The file lives in a private temporary folder.
#include "core/char16.h"
#include "core/strstorewcarver.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"
#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kTags = 100'000;
constexpr std::size_t kLineBytes = 200;   // CR LF included
constexpr std::uint32_t kDocument = KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren;

const BenchFolder& folder() {
    static BenchFolder f("zolxmlbench");
    return f;
}

std::string tagLine(int i) {
    const std::string n = std::to_string(i);
    std::string line = " <target url=\"http://www.example.com/section-" + std::to_string(i % 97) + "/page-" + n +
                       ".htm?id=" + n + "&amp;lang=en\" flags=\"16\" depth=\"2\" title=\"Page " + n +
                       " &lt;main&gt; &#8211; caf&eacute;\" note=\"";
    const std::string end = "\" />\r\n";
    line.append(kLineBytes - std::min(kLineBytes, line.size() + end.size()), 'x');
    return line + end;
}

// The list file, written once.
const std::u16string& listFile() {
    static const std::u16string name = [] {
        const auto path = folder().path / "targets.xml";
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<zolbatchwizardtargetlist version=\"8\">\r\n";
        for (int i = 0; i < kTags; ++i) out << tagLine(i);
        out << "</zolbatchwizardtargetlist>\r\n";
        return utf8ToUtf16(path.string());
    }();
    return name;
}

std::int64_t countNodes(const KXNodeClassW& node) {
    std::int64_t n = 1;
    for (std::uint32_t i = 0; i < node.childCount(); ++i) n += countNodes(*node.child(i));
    return n;
}

// Nodes of the list file, its root container not counted.
std::int64_t fileNodes() {
    static const std::int64_t nodes = [] {
        KXNodeClassW root;
        root.loadFromFile(listFile().c_str(), kDocument);
        return countNodes(root) - 1;
    }();
    return nodes;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// Resident bytes of the process after the allocator gave back what it could. The lines of a large file are
// carved out of shared blocks outside the heap, so what a store holds shows here and not in heapInUse.
std::size_t residentBytes() {
    malloc_trim(0);
    StrStoreWCarver::releaseSpareBlocks();
    std::size_t pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void perNode(benchmark::State& state) {
    const std::int64_t nodes = fileNodes();
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["time_per_node"] = benchmark::Counter(static_cast<double>(state.iterations() * nodes),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Baseline: the file read into memory and every byte looked at once.
void BM_ByteScan(benchmark::State& state) {
    const std::string path = utf16ToUtf8(listFile());
    std::vector<char> bytes;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(std::count(bytes.data(), bytes.data() + got, '<'));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    perNode(state);
}
BENCHMARK(BM_ByteScan)->Unit(benchmark::kMillisecond);

// The file read and decoded into lines, as the reader's first step.
void BM_LoadLines(benchmark::State& state) {
    const char16_t* name = listFile().c_str();   // written before the timed loop
    std::size_t held = 0;
    for (auto _ : state) {
        FileStoreW store;
        loadFileEx(store, name, u"rb", -1, FileStoreW::kLoadSniffCharset);
        benchmark::DoNotOptimize(store.inarray);
    }
    {
        // Measured once after the timed loads, which each start from the memory the last one gave back.
        const std::size_t before = residentBytes();
        FileStoreW store;
        loadFileEx(store, listFile().c_str(), u"rb", -1, FileStoreW::kLoadSniffCharset);
        held = residentBytes() - before;
    }
    perNode(state);
    state.counters["store_bytes_per_node"] = static_cast<double>(held) / static_cast<double>(fileNodes());
}
BENCHMARK(BM_LoadLines)->Unit(benchmark::kMillisecond);

// loadFromFile: the file read, decoded and parsed into a tree. Freeing the tree is not timed.
void BM_ParseFile(benchmark::State& state) {
    const char16_t* name = listFile().c_str();   // written before the timed loop
    std::size_t held = 0;
    for (auto _ : state) {
        // mallinfo2 walks the allocator's free lists: it stays outside the timed part.
        state.PauseTiming();
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        auto root = std::make_unique<KXNodeClassW>();
        const int result = root->loadFromFile(name, kDocument);
        state.PauseTiming();
        held = heapInUse() - before;
        if (result != KXNodeClassW::kLoadAtEnd) state.SkipWithError("the list file did not read");
        root.reset();
        state.ResumeTiming();
    }
    perNode(state);
    state.counters["tree_bytes_per_node"] = static_cast<double>(held) / static_cast<double>(fileNodes());
}
BENCHMARK(BM_ParseFile)->Unit(benchmark::kMillisecond);

const KXNodeClassW& parsedTree() {
    static const auto tree = [] {
        auto root = std::make_unique<KXNodeClassW>();
        root->loadFromFile(listFile().c_str(), kDocument);
        return root;
    }();
    return *tree;
}

// The tree printed into lines, as saveToFile does before writing.
void BM_PrintToLines(benchmark::State& state) {
    const KXNodeClassW& tree = parsedTree();
    for (auto _ : state) {
        FileStoreW out;
        KXNodeClassW::KXNodeprintNodeTreeArgs args;
        args.target = &out;
        tree.printNodeTree(args);
        benchmark::DoNotOptimize(out.inarray);
        state.PauseTiming();
        out.clear();
        state.ResumeTiming();
    }
    perNode(state);
}
BENCHMARK(BM_PrintToLines)->Unit(benchmark::kMillisecond);

// saveToFile: printed and written as UTF-8 through a temporary file.
void BM_SaveFile(benchmark::State& state) {
    const KXNodeClassW& tree = parsedTree();
    const StrStoreW name(utf8ToUtf16((folder().path / "saved.xml").string()).c_str());
    for (auto _ : state) {
        if (tree.saveToFile(name, 65001, 0, 0, 1) != 0) state.SkipWithError("saving failed");
    }
    perNode(state);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
