// editcommands_bench.cpp - the editing commands on 100,000 selected lines: Duplicate Line and Indent (also on
// 10,000), each one compound edit, and the Undo of an indent, beside the same change made as one text replacement
// through the edit layer; Go To Line on the generated 30 MB page (the line's start comes from the editor's line
// index, no scan of the text); a jump to the end of that page in a shown, wrapping view with the HTML scheme, paint
// included; and folding that page.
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

std::string thePageText;

/// A jump from the top to the last line of the 30 MB page in a shown view with the HTML scheme, as a jump to a
/// message at the end makes it, and the paint that follows: the main thread's work before the line shows. A fresh
/// document each time, painted at its top first, so nothing of the page is styled or wrapped beforehand.
/// Argument: 1 the view wraps long lines, 0 not.
void BM_JumpToEnd30MB(benchmark::State& state) {
    const QString pageText = QString::fromUtf8(thePageText.data(), static_cast<qsizetype>(thePageText.size()));
    for (auto _ : state) {
        state.PauseTiming();
        // The scheme before the view, as a page opened into a tab has it: nothing is styled on attaching.
        auto document = std::make_unique<EditDocument>();
        document->setActiveSyntaxScheme(u"HTML");
        document->setText(fromQString(pageText));
        auto view = std::make_unique<EditView>();
        EditViewSettings settings;
        settings.wrap = state.range(0) ? EditWrap::Window : EditWrap::None;
        view->setViewSettings(settings);
        view->resize(800, 600);
        view->setEditDocument(document.get());
        view->show();
        (void)view->grab();
        const std::int32_t end = document->lineStart(document->lineCount() - 1);
        state.ResumeTiming();
        goToOffset(view.get(), end, 0);
        view->scrollCaretIntoView();
        (void)view->grab();   // the paint that follows, drawn at once (the offscreen window is never exposed)
        state.PauseTiming();
        const std::int32_t last = view->visibleDocumentLines().second;
        if (last < document->lineCount() - 1) state.SkipWithError("the last line is not shown");
        // How much of the page the editor counts as styled, and whether the shown line was.
        state.counters["styledMB"] =
            static_cast<double>(view->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)) / (1024 * 1024);
        state.counters["lastLineStyled"] = static_cast<double>(view->SendScintilla(
            QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(document->bytePosition(end))));
        view.reset();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JumpToEnd30MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::unique_ptr<Editor> foldPage;

/// Folding the 30 MB page with the HTML scheme and the fold bar: the fold levels come from styling the whole text,
/// then every fold header folds and unfolds again. Beside it, the styling alone (which computes the fold levels).
/// Argument: 0 the fold commands, 1 the styling.
void BM_FoldAll30MB(benchmark::State& state) {
    EditView& view = foldPage->view;
    for (auto _ : state) {
        state.PauseTiming();
        view.SendScintilla(QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);   // styles and fold levels
        state.ResumeTiming();
        if (state.range(0) == 0) {
            view.foldAllIn(-1, /*fold=*/true, /*topOnly=*/false);
            view.foldAllIn(-1, /*fold=*/false, /*topOnly=*/false);
        } else {
            view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        }
    }
    std::int32_t headers = 0;
    for (std::int32_t line = 0; line < foldPage->document.lineCount(); ++line)
        headers += (view.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)) &
                    QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) != 0;
    state.counters["foldHeaders"] = headers;
}
BENCHMARK(BM_FoldAll30MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string page = bigBenchPageText();
    thePageText = page;
    const QString pageText = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    bigPage = std::make_unique<Editor>(fromQString(pageText));
    bigPage->view.resize(800, 600);
    foldPage = std::make_unique<Editor>(fromQString(pageText));
    foldPage->view.resize(800, 600);
    foldPage->view.setGutterBars({.fold = true});
    foldPage->document.setActiveSyntaxScheme(u"HTML");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bigPage.reset();
    foldPage.reset();
    return 0;
}
