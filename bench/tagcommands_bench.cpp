// tagcommands_bench.cpp - the tag commands on the generated 30 MB page, each beside a plain scan of the same text
// for "<" through the edit layer in the same run: Find Matching Tag from the first <html> to its end tag (forwards),
// and the automatic end tag at the end of a balanced copy of the page whose <html> is left open (backwards over the
// whole page); and one typed character in the main window's document view with the command hooks on, beside the
// same key with the hooks taken off.
#include "bench/benchwindow.h"
#include "editor/kxfindtagclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/qtstrings.h"
#include "program/interfaceclass.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<EditDocument> page;       // the generated page as it is
std::unique_ptr<EditDocument> balanced;   // every element closed but <html>, which stays open at the end

std::u16string decoded(const std::string& utf8) {
    return fromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out += to;
    }
    out.append(text, at, std::string::npos);
    text.swap(out);
}

void BM_FindMatchingTag30MB(benchmark::State& state) {
    const std::u16string head = page->textRange(0, 64);
    const auto html = static_cast<std::int32_t>(head.find(u"<html>")) + 1;
    for (auto _ : state) {
        const EditDocumentTagScanText text(*page);
        const MatchingTagSearch search = findMatchingTag(text, html);
        if (!search.found) state.SkipWithError("no partner");
        benchmark::DoNotOptimize(search.offset);
    }
}
BENCHMARK(BM_FindMatchingTag30MB)->Unit(benchmark::kMillisecond);

/// The page without its last </html>: the walk goes to the end and reports that no end tag was found.
void BM_FindMatchingTagNoPartner30MB(benchmark::State& state) {
    const std::u16string head = balanced->textRange(0, 64);
    const auto html = static_cast<std::int32_t>(head.find(u"<html>")) + 1;
    for (auto _ : state) {
        const EditDocumentTagScanText text(*balanced);
        const MatchingTagSearch search = findMatchingTag(text, html);
        if (search.found) state.SkipWithError("a partner");
        benchmark::DoNotOptimize(search.message);
    }
}
BENCHMARK(BM_FindMatchingTagNoPartner30MB)->Unit(benchmark::kMillisecond);

/// Baseline: the page's text read through the edit layer and every "<" counted, front to back.
void BM_ScanForLessThan30MB(benchmark::State& state) {
    for (auto _ : state) {
        const std::u16string text = page->text();
        std::size_t count = 0;
        for (char16_t c : text) count += c == u'<';
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ScanForLessThan30MB)->Unit(benchmark::kMillisecond);

void BM_AutoInsertEndTagAtEnd30MB(benchmark::State& state) {
    const std::int32_t end = balanced->charCount();
    for (auto _ : state) {
        const EditDocumentTagScanText text(*balanced);
        const EndTagSearch search = findEndTagToInsert(text, end, false, nullptr);
        if (search.status != EndTagSearch::kFound || search.name != u"html") state.SkipWithError("not <html>");
        benchmark::DoNotOptimize(search.name);
    }
}
BENCHMARK(BM_AutoInsertEndTagAtEnd30MB)->Unit(benchmark::kMillisecond);

/// Baseline: the same text read through the edit layer and every "<" counted, back to front.
void BM_ScanForLessThanBackwards30MB(benchmark::State& state) {
    for (auto _ : state) {
        const std::u16string text = balanced->text();
        std::size_t count = 0;
        for (auto c = text.rbegin(); c != text.rend(); ++c) count += *c == u'<';
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ScanForLessThanBackwards30MB)->Unit(benchmark::kMillisecond);

std::unique_ptr<BenchWindow> window;

/// One typed character in a 2,000-line document. Argument: 1 the hooks on (both end-tag options set),
/// 0 the hooks taken off the view.
void BM_TypeCharacter(benchmark::State& state) {
    EditView& view = *window->form->ui->LMDEdit1;
    const auto before = view.beforeCommand;
    const auto after = view.afterCommand;
    if (state.range(0) == 0) {
        view.beforeCommand = {};
        view.afterCommand = {};
    }
    std::u16string text;
    for (int i = 0; i < 2000; ++i) text += u"<div class=\"row\"><p>Some text of a line</p></div>\n";
    view.editDocument()->setText(text);
    // In a line of text in the middle; the character is taken away again, untimed, so every key meets the same line.
    view.setCaretOffset(view.editDocument()->lineStart(1000) + 20, /*cancelSelection=*/true);
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &key);
        state.PauseTiming();
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&view, &back);
        state.ResumeTiming();
    }
    view.beforeCommand = before;
    view.afterCommand = after;
}
BENCHMARK(BM_TypeCharacter)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::string text = bigBenchPageText();
    page = std::make_unique<EditDocument>();
    page->setText(decoded(text));
    replaceAll(text, "<td>1<td>2</table>", "<td>1</td><td>2</td></tr></table>");
    replaceAll(text, ".png\">", ".png\"/>");
    replaceAll(text, "</body></html>", "</body>");
    balanced = std::make_unique<EditDocument>();
    balanced->setText(decoded(text));
    window = std::make_unique<BenchWindow>("zoltagcommands", ZOL_BENCH_ENGINE_LIBRARY);
    prg->interfaceSettings->Flags3 |= interfaceclass::kFlags3AutoTypeEndTags;
    prg->interfaceSettings->Flags4 |= interfaceclass::kFlags4AutoCompleteEndTags;
    window->form->show();
    window->form->ui->LMDEdit1->setFocus();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    page.reset();
    balanced.reset();
    return 0;
}
