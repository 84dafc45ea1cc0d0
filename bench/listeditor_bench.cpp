// listeditor_bench.cpp - the list editor on a value of 100,000 entries: filling the dialog, one edit in its memo
// and GetText, beside the same split, edit and join done with a plain loop over std::u16string.
#include "editor/tkxlisteditorform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;

// Entries are 38 units each, so with 99,999 separators the value is 3,899,999 units long; the
// final letter cycles from a to z, entry 26 being "a" again.
std::u16string listValue() {
    std::u16string value;
    for (int i = 0; i < kEntries; ++i) {
        // The separator goes before every entry but the first: a trailing ";" would be lost in the
        // split and join, and the size checks below would be off by one.
        if (i) value += u';';
        value += u"https://example.org/section/page-" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                 u".htm";
    }
    return value;
}

void BM_ListEditor100k(benchmark::State& state) {
    const std::u16string value = listValue();
    TKXListEditorForm form(nullptr);
    EditDocument* memo = form.findChild<EditView*>(QStringLiteral("Memo1"))->editDocument();
    std::size_t size = 0;
    for (auto _ : state) {
        // Each round starts again from the unedited value, so the edits of earlier rounds don't
        // add up in the result.
        form.inputText.setString(value.c_str());
        form.FormShow();
        memo->insertText(memo->lineStart(kEntries / 2), u"  edited ");
        const std::u16string result = form.GetText();
        size = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    // The insert has 9 units; trimming takes its two leading spaces and the one after "edited"
    // stays inside the line, which leaves 7. Only the last round's size is checked.
    if (size != value.size() + 7) state.SkipWithError("the edit did not arrive");
}
BENCHMARK(BM_ListEditor100k)->Unit(benchmark::kMillisecond);

/// The baseline: split at ";" into lines, edit one, split the lines, trim them and join at ";".
void BM_PlainSplitJoin100k(benchmark::State& state) {
    const std::u16string value = listValue();
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::u16string> entries;
        std::size_t at = 0;
        // At the last entry end becomes value.size(), so at passes it and the loop ends.
        while (at <= value.size()) {
            std::size_t end = value.find(u';', at);
            if (end == std::u16string::npos) end = value.size();
            // Empty entries, as between two adjacent separators, are dropped.
            if (end > at) entries.emplace_back(value, at, end - at);
            at = end + 1;
        }
        std::u16string memo;
        for (const std::u16string& entry : entries) {
            if (!memo.empty()) memo += u'\n';
            memo += entry;
        }
        std::size_t line = 0;
        for (int i = 0; i < kEntries / 2; ++i) line = memo.find(u'\n', line) + 1;
        memo.insert(line, u"  edited ");
        std::u16string result;
        at = 0;
        while (at < memo.size()) {
            std::size_t end = memo.find(u'\n', at);
            if (end == std::u16string::npos) end = memo.size();
            std::size_t begin = at;
            std::size_t stop = end;
            while (begin < stop && memo[begin] == u' ') ++begin;
            while (stop > begin && memo[stop - 1] == u' ') --stop;
            // A line of nothing but spaces adds neither text nor separator.
            if (stop > begin) {
                if (!result.empty()) result += u';';
                result.append(memo, begin, stop - begin);
            }
            at = end + 1;
        }
        size = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    if (size != value.size() + 7) state.SkipWithError("the edit did not arrive");
}
BENCHMARK(BM_PlainSplitJoin100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
