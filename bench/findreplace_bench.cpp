// findreplace_bench.cpp - find and replace on the generated 30 MB page: Replace All of 100,000 plain matches
// through the edit layer (text read once, each match written in its own place, all in one undo step) beside a
// std::u16string find-and-replace of the same text and one setText; the same with a regular expression beside
// pcre2_substitute; the shared pattern home's replace-all at 200,000 and 400,000 matches (twice the matches
// should take about twice the time); and Find Next to a match at the page's end beside a plain scan.
//
// On minified XHTML pages of 1 MB and 4 MB on one line, with a marker at each "<br>" as a check places them (at
// most as many as a check does): Replace All, its Undo and its Redo (through the view, as the Edit menu runs them)
// of "<br>" by "<br />" and of "><" by ">\n<" (a line break at each match), each beside the span write that wrote
// the text from the first match to the last as one deletion and one insertion, and its undo and redo. The writes
// are measured twice: with the caret placed after the last replacement, as Replace All places it (which has the view
// lay out the whole line), and alone (the edit layer's batch of the same matches beside the span write without the
// caret), so the layout's share does not hide the write's. Each step should stay within twice its baseline, and the
// 4 MB page within five times the 1 MB page.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "bench/benchsupport.h"
#include "core/regex.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editsearch.h"
#include "platform/edit/editview.h"
#include "platform/ui/qtstrings.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <pcre2.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Opt = TLMDEditSearchDlgOptions;

constexpr std::size_t kMatches = 100'000;
constexpr char16_t kFind[] = u"zlink";
constexpr char16_t kReplace[] = u"anchor";

std::u16string page;   // the 30 MB page with kMatches copies of kFind

struct Editor {
    EditDocument document;
    EditView view;
    Editor() {
        view.setEditDocument(&document);
        view.resize(800, 600);
    }
    ~Editor() { view.detachEditDocument(); }
    void reset() {
        document.clearMarkers();
        document.setText(page);
        document.clearUndo();
        view.setCaretOffset(0, /*cancelSelection=*/true);
    }
};

std::unique_ptr<Editor> editor;

EditSearchArgs replaceArgs(bool regex) {
    EditSearchArgs args;
    args.text = regex ? u"z(l)ink" : kFind;
    args.replacement = regex ? u"anchor" : kReplace;
    args.options = Opt::kCaseSensitive | (regex ? Opt::kRegularExpression | Opt::kSubstitution : 0);
    args.start = Opt::kFromTextStart;
    return args;
}

void replaceAllThroughTheEditLayer(benchmark::State& state, bool regex) {
    const EditSearchArgs args = replaceArgs(regex);
    for (auto _ : state) {
        state.PauseTiming();
        editor->reset();
        state.ResumeTiming();
        const EditSearchResult result = replaceAll(editor->view, args);
        if (result.replacements != static_cast<std::int32_t>(kMatches)) state.SkipWithError("wrong count");
    }
}

void BM_ReplaceAllPlain30MB(benchmark::State& state) { replaceAllThroughTheEditLayer(state, false); }
BENCHMARK(BM_ReplaceAllPlain30MB)->Unit(benchmark::kMillisecond);

/// Baseline: the text read, every match replaced with std::u16string's find, and the result set in one call.
void BM_ReplaceAllPlainBaseline30MB(benchmark::State& state) {
    const std::u16string_view find = kFind;
    for (auto _ : state) {
        state.PauseTiming();
        editor->reset();
        state.ResumeTiming();
        const std::u16string text = editor->document.text();
        std::u16string out;
        out.reserve(text.size() + kMatches);
        std::size_t copied = 0;
        std::size_t count = 0;
        for (std::size_t at = text.find(find); at != std::u16string::npos; at = text.find(find, copied)) {
            out.append(text, copied, at - copied);
            out += kReplace;
            copied = at + find.size();
            ++count;
        }
        out.append(text, copied);
        editor->document.setText(out);
        if (count != kMatches) state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ReplaceAllPlainBaseline30MB)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllRegex30MB(benchmark::State& state) { replaceAllThroughTheEditLayer(state, true); }
BENCHMARK(BM_ReplaceAllRegex30MB)->Unit(benchmark::kMillisecond);

/// Baseline: the text read, pcre2_substitute (global, one pattern compiled once) and one setText.
void BM_ReplaceAllRegexBaseline30MB(benchmark::State& state) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::u16string pattern = u"z(l)ink";
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                                     &offset, nullptr);
    const std::u16string replacement = u"anchor";
    for (auto _ : state) {
        state.PauseTiming();
        editor->reset();
        state.ResumeTiming();
        const std::u16string text = editor->document.text();
        std::u16string out(text.size() + kMatches + 16, u'\0');
        PCRE2_SIZE length = out.size();
        const int count = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                           PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr,
                                           reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                                           reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        out.resize(length);
        editor->document.setText(out);
        if (count != static_cast<int>(kMatches)) state.SkipWithError("wrong count");
    }
    pcre2_code_free(code);
}
BENCHMARK(BM_ReplaceAllRegexBaseline30MB)->Unit(benchmark::kMillisecond);

/// The shared replace-all (what the script's replaceRegEx runs) on state.range(0) matches: "ab " repeated.
void BM_RegexReplaceAllMatches(benchmark::State& state) {
    const auto matches = static_cast<std::size_t>(state.range(0));
    std::u16string text;
    text.reserve(matches * 3);
    for (std::size_t i = 0; i < matches; ++i) text += u"ab ";
    Regex regex(u"a(b)", 0);
    const RegexReplacement replacement(u"[$1]", [](std::u16string_view) { return -1; });
    std::u16string out;
    for (auto _ : state) {
        if (regex.replaceAll(text, replacement, out) != matches) state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_RegexReplaceAllMatches)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

/// Find Next from the top to the one match at the page's end.
void BM_FindNextToTheEnd30MB(benchmark::State& state) {
    editor->reset();
    editor->document.insertText(editor->document.charCount(), u"zzlastmatch");
    EditSearchArgs args;
    args.text = u"zzlastmatch";
    args.options = Opt::kCaseSensitive;
    for (auto _ : state) {
        editor->view.setCaretOffset(0, /*cancelSelection=*/true);
        viewSearch(editor->view).args = args;
        if (searchNext(editor->view).outcome != EditSearchResult::kFound) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_FindNextToTheEnd30MB)->Unit(benchmark::kMillisecond);

/// Baseline: the text read and scanned with std::u16string's find.
void BM_FindByPlainScan30MB(benchmark::State& state) {
    editor->reset();
    editor->document.insertText(editor->document.charCount(), u"zzlastmatch");
    for (auto _ : state) {
        const std::u16string text = editor->document.text();
        benchmark::DoNotOptimize(text.find(u"zzlastmatch"));
    }
}
BENCHMARK(BM_FindByPlainScan30MB)->Unit(benchmark::kMillisecond);

// ---- one-line pages ----

constexpr std::size_t kCheckMarkers = 10'001;   // a check places at most this many markers

std::u16string oneLinePages[2];   // 1 MB and 4 MB

/// A minified XHTML page of about megabytes MB on one line: rows of a paragraph with unclosed <br> and a link.
std::u16string oneLinePage(std::size_t megabytes) {
    std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        u"<title>Rows</title></head><body>";
    for (std::size_t row = 0; text.size() < (megabytes << 20); ++row) {
        const std::u16string n = fromQString(QString::number(row));
        text += u"<div class=\"row\"><p>Row " + n + u" first line<br>second line<br>third line</p><a href=\"/rows/" + n +
                u"\">row " + n + u"</a></div>";
    }
    text += u"</body></html>";
    return text;
}

const std::u16string& oneLinePageOf(const benchmark::State& state) { return oneLinePages[state.range(0) == 4 ? 1 : 0]; }

EditSearchArgs oneLineArgs(const benchmark::State& state) {
    EditSearchArgs args;
    args.text = state.range(1) ? u"><" : u"<br>";
    args.replacement = state.range(1) ? u">\n<" : u"<br />";
    args.options = Opt::kCaseSensitive;
    args.start = Opt::kFromTextStart;
    return args;
}

/// The page set, its undo list empty, a marker at each "<br>" as a check leaves them.
void resetOneLine(const benchmark::State& state) {
    const std::u16string& text = oneLinePageOf(state);
    EditDocument& document = editor->document;
    document.clearMarkers();
    document.setText(text);
    document.clearUndo();
    std::size_t placed = 0;
    for (std::size_t at = text.find(u"<br>"); at != std::u16string::npos && placed < kCheckMarkers;
         at = text.find(u"<br>", at + 4), ++placed)
        document.setMarker(u"mark" + fromQString(QString::number(placed)), static_cast<std::int32_t>(at));
    editor->view.setCaretOffset(0, /*cancelSelection=*/true);
}

/// The baseline: Replace All as a plain span write does it: the text read, the matches found with a plain search,
/// the text from the first match to the last replaced in a string and written as one deletion and one insertion
/// in one undo step; with placeCaret, the caret put after the last replacement (where Replace All puts it, which has
/// the view lay out the line as the window's next paint would).
void spanWrite(const EditSearchArgs& args, bool placeCaret) {
    EditDocument& document = editor->document;
    const std::u16string text = document.text();
    const std::size_t first = text.find(args.text);
    const std::size_t last = text.rfind(args.text) + args.text.size();
    std::u16string span;
    std::size_t copied = first;
    for (std::size_t at = first; at != std::u16string::npos && at < last; at = text.find(args.text, copied)) {
        span.append(text, copied, at - copied);
        span += args.replacement;
        copied = at + args.text.size();
    }
    {
        UndoGroup group(document);
        document.deleteText(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first));
        document.insertText(static_cast<std::int32_t>(first), span);
    }
    if (!placeCaret) return;
    const auto caret = static_cast<std::int32_t>(text.size() - last + first + span.size());
    editor->view.setSelectionOffsets(caret, caret);
}

/// Replace All's write alone: the text read, the matches found with the same plain search as the span write, and
/// written through the edit layer's batch, with no caret placed.
bool batchWrite(const EditSearchArgs& args) {
    EditDocument& document = editor->document;
    const std::u16string text = document.text();
    std::vector<TextReplacement> pieces;
    const auto count = static_cast<std::int32_t>(args.text.size());
    for (std::size_t at = text.find(args.text); at != std::u16string::npos; at = text.find(args.text, at + count))
        pieces.push_back({static_cast<std::int32_t>(at), count, args.replacement});
    return !pieces.empty() && document.replaceRanges(pieces);
}

/// Drops the view's line layouts and measured text pieces, as a window showing other text holds none of this one's:
/// a step that finds the layout of the text it leaves still kept from an earlier run would skip the layout that
/// the other side pays for.
void dropLayouts() {
    EditView& view = editor->view;
    const long cache = view.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE);
    const long pieces = view.SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE);
    view.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, QsciScintillaBase::SC_CACHE_NONE);
    view.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(cache));
    view.SendScintilla(QsciScintillaBase::SCI_SETPOSITIONCACHE, 0UL);
    view.SendScintilla(QsciScintillaBase::SCI_SETPOSITIONCACHE, static_cast<unsigned long>(pieces));
}

enum class Step { Write, Undo, Redo };

/// Who writes: Replace All or the span write, each with the caret placed after the last replacement, or their writes
/// alone (the edit layer's batch, the span write without the caret).
enum class Writer { ReplaceAll, SpanWrite, BatchAlone, SpanWriteAlone };

/// One step of writer's write, undo or redo, the steps before it untimed.
void oneLineStep(benchmark::State& state, Step step, Writer writer) {
    const EditSearchArgs args = oneLineArgs(state);
    const auto write = [&] {
        switch (writer) {
        case Writer::ReplaceAll:
            if (replaceAll(editor->view, args).replacements <= 0) state.SkipWithError("nothing replaced");
            break;
        case Writer::SpanWrite: spanWrite(args, /*placeCaret=*/true); break;
        case Writer::BatchAlone:
            if (!batchWrite(args)) state.SkipWithError("nothing replaced");
            break;
        case Writer::SpanWriteAlone: spanWrite(args, /*placeCaret=*/false); break;
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        resetOneLine(state);
        if (step != Step::Write) write();
        if (step == Step::Redo) editor->view.undo();
        dropLayouts();
        state.ResumeTiming();
        switch (step) {
        case Step::Write: write(); break;
        case Step::Undo: editor->view.undo(); break;
        case Step::Redo: editor->view.redo(); break;
        }
    }
    // After the loop: nothing is timed any more.
    if (step == Step::Undo && editor->document.text() != oneLinePageOf(state)) state.SkipWithError("not undone");
}

void BM_OneLineReplaceAll(benchmark::State& state) { oneLineStep(state, Step::Write, Writer::ReplaceAll); }
void BM_OneLineSpanWrite(benchmark::State& state) { oneLineStep(state, Step::Write, Writer::SpanWrite); }
void BM_OneLineBatchWriteAlone(benchmark::State& state) { oneLineStep(state, Step::Write, Writer::BatchAlone); }
void BM_OneLineSpanWriteAlone(benchmark::State& state) { oneLineStep(state, Step::Write, Writer::SpanWriteAlone); }
void BM_OneLineReplaceAllUndo(benchmark::State& state) { oneLineStep(state, Step::Undo, Writer::ReplaceAll); }
void BM_OneLineSpanWriteUndo(benchmark::State& state) { oneLineStep(state, Step::Undo, Writer::SpanWrite); }
void BM_OneLineReplaceAllRedo(benchmark::State& state) { oneLineStep(state, Step::Redo, Writer::ReplaceAll); }
void BM_OneLineSpanWriteRedo(benchmark::State& state) { oneLineStep(state, Step::Redo, Writer::SpanWrite); }

/// Megabytes, and 0 for "<br>" -> "<br />", 1 for "><" -> ">\n<"; a few runs, each with its own set-up.
void oneLinePageArgs(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{1, 4}, {0, 1}})->Iterations(3)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OneLineReplaceAll)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineSpanWrite)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineBatchWriteAlone)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineSpanWriteAlone)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineReplaceAllUndo)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineSpanWriteUndo)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineReplaceAllRedo)->Apply(oneLinePageArgs);
BENCHMARK(BM_OneLineSpanWriteRedo)->Apply(oneLinePageArgs);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string utf8 = bigBenchPageText();
    const std::u16string plain = fromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    // kMatches of the page's "a link" become "a zlink".
    page.reserve(plain.size() + kMatches);
    std::size_t copied = 0;
    for (std::size_t made = 0, at = plain.find(u"a link"); at != std::u16string::npos && made < kMatches;
         at = plain.find(u"a link", at + 6), ++made) {
        page.append(plain, copied, at + 2 - copied);
        page += u'z';
        copied = at + 2;
    }
    page.append(plain, copied);
    oneLinePages[0] = oneLinePage(1);
    oneLinePages[1] = oneLinePage(4);
    editor = std::make_unique<Editor>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    editor.reset();
    return 0;
}
