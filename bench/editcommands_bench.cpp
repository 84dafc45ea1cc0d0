// editcommands_bench.cpp - the editing commands on 100,000 selected lines: Duplicate Line and Indent (also on
// 10,000), each one compound edit, and the Undo of an indent, beside the same change made as one text replacement
// through the edit layer; and Go To Line on
// the generated 30 MB page (the line's start comes from the editor's line index, no scan of the text).
#include "bench/benchsupport.h"
#include "editor/editorfunctions.h"
#include "editor/tgotolineform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/qtstrings.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kLines = 100000;

std::u16string lines(const char16_t* indent, int count = kLines) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += std::u16string(indent) + u"<li>item text of a list line</li>\n";
    return text;
}

struct Editor {
    EditDocument document;
    EditView view;
    explicit Editor(const std::u16string& text) {
        view.setEditDocument(&document);
        view.setIndentationWidth(4);
        view.setIndentationsUseTabs(false);
        document.setText(text);
        document.clearUndo();
    }
    ~Editor() { view.detachEditDocument(); }
};

/// Runs edit on a fresh selection of every line; one Undo must give the text back.
template <typename Edit>
void runOnAllLines(benchmark::State& state, Edit edit, int count = kLines) {
    Editor editor(lines(u"", count));
    const std::u16string original = editor.document.text();
    for (auto _ : state) {
        editor.view.setSelectionOffsets(0, editor.document.charCount());
        edit(editor);
        state.PauseTiming();
        editor.document.undo();
        if (editor.document.canUndo() || editor.document.text() != original) state.SkipWithError("undo not one step");
        state.ResumeTiming();
    }
}

void BM_DuplicateLines100k(benchmark::State& state) {
    runOnAllLines(state, [](Editor& editor) { editor.view.duplicateLines(); });
}
BENCHMARK(BM_DuplicateLines100k)->Unit(benchmark::kMillisecond);

/// Baseline: the duplicated block inserted as one text.
void BM_DuplicateAsOneInsertion100k(benchmark::State& state) {
    const std::u16string block = lines(u"");
    runOnAllLines(state, [&](Editor& editor) {
        UndoGroup group(editor.document);
        editor.document.insertText(0, block);
    });
}
BENCHMARK(BM_DuplicateAsOneInsertion100k)->Unit(benchmark::kMillisecond);

/// Argument: the count of lines.
void BM_IndentLines(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    runOnAllLines(state, [](Editor& editor) { editor.view.indentLines(1, /*smart=*/false); }, count);
}
BENCHMARK(BM_IndentLines)->Arg(10'000)->Arg(kLines)->Unit(benchmark::kMillisecond);

/// Baseline: the indented text replacing the whole text in one compound edit.
void BM_IndentAsOneReplacement(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const std::u16string indented = lines(u"    ", count);
    runOnAllLines(state, [&](Editor& editor) {
        UndoGroup group(editor.document);
        editor.document.deleteText(0, editor.document.charCount());
        editor.document.insertText(0, indented);
    }, count);
}
BENCHMARK(BM_IndentAsOneReplacement)->Arg(10'000)->Arg(kLines)->Unit(benchmark::kMillisecond);

/// Undo of an indent of every line (one step), beside the undo of the same change made as one replacement.
/// Argument: 0 the indent, 1 the replacement.
void BM_UndoIndent100k(benchmark::State& state) {
    Editor editor(lines(u""));
    const std::u16string original = editor.document.text();
    const std::u16string indented = lines(u"    ");
    for (auto _ : state) {
        state.PauseTiming();
        editor.view.setSelectionOffsets(0, editor.document.charCount());
        if (state.range(0) == 0) {
            editor.view.indentLines(1, /*smart=*/false);
        } else {
            UndoGroup group(editor.document);
            editor.document.deleteText(0, editor.document.charCount());
            editor.document.insertText(0, indented);
        }
        state.ResumeTiming();
        editor.document.undo();
        state.PauseTiming();
        if (editor.document.canUndo() || editor.document.text() != original) state.SkipWithError("undo not one step");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoIndent100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::unique_ptr<Editor> bigPage;

void BM_GoToLine30MB(benchmark::State& state) {
    Editor& editor = *bigPage;
    const std::int32_t count = editor.document.lineCount();
    std::int32_t line = 1;
    for (auto _ : state) {
        line = line * 7919 % count + 1;  // lines all over the page
        const std::u16string text = fromQString(QString::number(line));
        GoToLineDocument facts;
        facts.lineCount = count;
        facts.caretLine = editor.document.lineFromOffset(editor.view.caretOffset());
        facts.lineStart = [&](std::int32_t at) { return editor.document.lineStart(at); };
        facts.lineLength = [&](std::int32_t at) { return editor.document.lineLength(at); };
        const GoToLineTarget target = readGoToLineBoxes(text, u"20", facts);
        goToOffset(&editor.view, *target.offset, kGoFlash);
        editor.view.scrollCaretIntoView();
    }
}
BENCHMARK(BM_GoToLine30MB)->Unit(benchmark::kMicrosecond);

/// Baseline: the same line found by counting line breaks from the top, as a scan of the text would.
void BM_GoToLineByScan30MB(benchmark::State& state) {
    const std::u16string text = bigPage->document.text();
    const std::int32_t count = bigPage->document.lineCount();
    std::int32_t line = 1;
    for (auto _ : state) {
        line = line * 7919 % count + 1;
        std::size_t at = 0;
        for (std::int32_t seen = 1; seen < line; ++seen) at = text.find(u'\n', at) + 1;
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_GoToLineByScan30MB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string page = bigBenchPageText();
    const QString pageText = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    bigPage = std::make_unique<Editor>(fromQString(pageText));
    bigPage->view.resize(800, 600);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bigPage.reset();
    return 0;
}
