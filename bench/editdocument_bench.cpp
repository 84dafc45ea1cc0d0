// editdocument_bench.cpp - the edit layer on a 50 MB document: loading beside QScintilla's own setText of the
// same bytes, the first edits after loading and the cost per edit beside the same edits in QScintilla's own
// editor, marker upkeep per edit with 10,000 named markers, and the UTF-16 offset of the last line.
#include "platform/edit/editdocument.h"

#include <QApplication>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr std::size_t kFileBytes = 50u * 1024 * 1024;

const std::string& sampleFile() {
    static const std::string path = [] {
        std::string name = "/tmp/zol_edit_bench_" + std::to_string(::getpid()) + ".htm";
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(sampleFile().c_str());
    return 0;
}
