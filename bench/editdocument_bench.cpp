// editdocument_bench.cpp - the edit layer on a 50 MB document: loading beside QScintilla's own setText of the
// same bytes, the first edits after loading and the cost per edit beside the same edits in QScintilla's own
// editor, marker upkeep per edit with 10,000 named markers, the UTF-16 offset of the last line, and the peak
// memory of loading (each way alone in a child process) beside setText's.
#include "bench/benchsupport.h"
#include "platform/edit/editdocument.h"

#include <QApplication>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr std::size_t kFileBytes = 50u * 1024 * 1024;

const std::string& sampleFile() {
    static const BenchFolder folder("zoleditbench");  // private, removed with the file at the end
    static const std::string path = [] {
        std::string name = (folder.path / "sample.htm").string();
        std::ofstream out(name, std::ios::binary);
        const std::string line = "<p class=\"x\">Some text with \xC3\xA9 and \xF0\x9F\x98\x80 in a line.</p>\n";
        for (std::size_t written = 0; written < kFileBytes; written += line.size()) out << line;
        return name;
    }();
    return path;
}

std::string sampleBytes() {
    std::ifstream in(sampleFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- peak memory of loading, each measured alone in a child process of this program ----

constexpr const char* kPeakOption = "--zol-load-peak=";

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"), -1 when missing.
long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// In the child: resets the high-water mark to what is resident now, loads the file one way (the layer, or
// QScintilla's setText of the file's bytes as an application would read them) and prints the growth of the
// peak and of what stays resident, in KiB.
int measureLoadPeak(const std::string& way, const std::string& file) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS");
    long kept = 0;
    if (way == "layer") {
        EditDocument document;
        if (document.loadFromFile(StrStoreW(file.c_str()), 65001) != 1) return 1;
        kept = statusKiB("VmRSS");
    } else {
        QsciScintilla editor;
        editor.setUtf8(true);
        // The bytes are let go before setText, so only the text QScintilla is given is held beside it.
        editor.setText([&file] {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            return QString::fromUtf8(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }());
        kept = statusKiB("VmRSS");
    }
    std::printf("%ld %ld\n", statusKiB("VmHWM") - before, kept - before);
    return 0;
}

// In the parent: runs the child for one way and sets the benchmark's counters (MB, and times the file).
void reportLoadPeak(benchmark::State& state, const char* way) {
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " + kPeakOption + way + " " + sampleFile();
    long peak = -1;
    long kept = -1;
    for (auto _ : state) {
        std::FILE* child = ::popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%ld %ld", &peak, &kept) != 2) peak = -1;
        if (child) ::pclose(child);
    }
    if (peak < 0) {
        state.SkipWithError("the measuring child failed");
        return;
    }
    const double fileMiB = static_cast<double>(kFileBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_x_file"] = static_cast<double>(peak) / 1024.0 / fileMiB;
    state.counters["kept_MB"] = static_cast<double>(kept) / 1024.0;
}

void BM_QsciSetTextPeakMemory(benchmark::State& state) { reportLoadPeak(state, "qsci"); }
void BM_EditDocumentLoadPeakMemory(benchmark::State& state) { reportLoadPeak(state, "layer"); }

void BM_QsciSetText(benchmark::State& state) {
    const QString text = QString::fromUtf8(QByteArray::fromStdString(sampleBytes()));
    for (auto _ : state) {
        QsciScintilla editor;
        editor.setText(text);
        benchmark::DoNotOptimize(editor.length());
    }
}

void BM_EditDocumentLoad(benchmark::State& state) {
    const StrStoreW name(sampleFile().c_str());
    for (auto _ : state) {
        EditDocument document;
        if (document.loadFromFile(name, 65001) != 1) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.lineCount());
    }
}

// Edits made right after loading, before the per-edit figures below: Scintilla's gap buffer moves its gap
// to the start on the first one, and grows (a copy of the whole text and its styles) once the gap is full.
constexpr int kWarmUpInserts = 16;

void BM_FirstInsertsAfterLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<EditDocument>();
        document->loadFromFile(StrStoreW(sampleFile().c_str()), 65001);
        state.ResumeTiming();
        for (int i = 0; i < kWarmUpInserts; ++i) document->insertText(0, u"x");
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["inserts"] = kWarmUpInserts;
}

// The baseline: QScintilla's own editor loaded with setText takes the same insertions.
void BM_QsciFirstInsertsAfterSetText(benchmark::State& state) {
    const QString text = QString::fromUtf8(QByteArray::fromStdString(sampleBytes()));
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<QsciScintilla>();
        editor->setUtf8(true);
        editor->setText(text);
        state.ResumeTiming();
        for (int i = 0; i < kWarmUpInserts; ++i) editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "x");
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["inserts"] = kWarmUpInserts;
}

void BM_MarkerUpkeepPerInsert(benchmark::State& state) {
    EditDocument document;
    document.loadFromFile(StrStoreW(sampleFile().c_str()), 65001);
    const std::int32_t step = document.charCount() / 10000;
    for (int i = 0; i < 10000; ++i) {
        const std::string digits = std::to_string(i);
        document.setMarker(u"m" + std::u16string(digits.begin(), digits.end()), i * step);
    }
    for (int i = 0; i < kWarmUpInserts; ++i) document.insertText(0, u"x");
    for (auto _ : state) document.insertText(0, u"x");
    state.counters["markers"] = static_cast<double>(document.markerCount());
}

// The same insertions without markers, so the markers' own share shows as the difference.
void BM_InsertWithoutMarkers(benchmark::State& state) {
    EditDocument document;
    document.loadFromFile(StrStoreW(sampleFile().c_str()), 65001);
    for (int i = 0; i < kWarmUpInserts; ++i) document.insertText(0, u"x");
    for (auto _ : state) document.insertText(0, u"x");
}

// The baseline per edit: QScintilla's own editor holding the same text takes the same insertion.
void BM_QsciInsertAtStart(benchmark::State& state) {
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.setText(QString::fromUtf8(QByteArray::fromStdString(sampleBytes())));
    for (int i = 0; i < kWarmUpInserts; ++i) editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "x");
    for (auto _ : state) editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "x");
}

// The marker upkeep alone: one shift of 10,000 markers as an insertion at the start makes it.
void BM_MarkerShiftOnly(benchmark::State& state) {
    NamedMarkerSet markers;
    for (int i = 0; i < 10000; ++i) {
        const std::string digits = std::to_string(i);
        markers.set(u"m" + std::u16string(digits.begin(), digits.end()), i * 5000);
    }
    for (auto _ : state) markers.textInserted(0, 1);
}

void BM_Utf16OffsetOfLastLine(benchmark::State& state) {
    EditDocument document;
    document.loadFromFile(StrStoreW(sampleFile().c_str()), 65001);
    const std::int32_t last = document.lineCount() - 1;
    for (auto _ : state) benchmark::DoNotOptimize(document.lineStart(last));
}

BENCHMARK(BM_QsciSetText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditDocumentLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QsciSetTextPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EditDocumentLoadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstInsertsAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QsciFirstInsertsAfterSetText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarkerUpkeepPerInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertWithoutMarkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QsciInsertAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkerShiftOnly);
BENCHMARK(BM_Utf16OffsetOfLastLine);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]).rfind(kPeakOption, 0) == 0)
        return measureLoadPeak(std::string(argv[1] + std::strlen(kPeakOption)), argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(sampleFile().c_str());
    return 0;
}
