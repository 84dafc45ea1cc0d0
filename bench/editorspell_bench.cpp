// editorspell_bench.cpp - the editor's spell check and live spelling over Hunspell's en_US.
//
// Smart check: a generated 1 MB page of dictionary words (no misspellings) with markup, walked by a check
// session (markup skipped, every word asked), beside the floor in the same run: the same words, already split
// and in UTF-8, sent to a Hunspell object alone. Goal: at most 1.3 times the floor.
//
// Live spelling: the refresh of the visible lines after one keystroke in the generated 30 MB page (a character
// typed in the middle of the document), beside the plain way in the same run (every visible line scanned and
// every word asked again). Goal: at most 2 ms per keystroke. Skipped without en_US.
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/livespelling.h"
#include "platform/spell/spellchecker.h"
#include "platform/spell/spellchecksession.h"
#include "platform/ui/qtstrings.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <hunspell.hxx>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kAff = "/usr/share/hunspell/en_US.aff";
constexpr const char* kDic = "/usr/share/hunspell/en_US.dic";

bool haveEnglish() { return std::filesystem::exists(kDic); }

/// The first 5,000 lower-case words of the dictionary.
std::vector<std::string> vocabulary() {
    std::vector<std::string> words;
    std::ifstream dic(kDic);
    std::string line;
    std::getline(dic, line);
    while (std::getline(dic, line) && words.size() < 5000) {
        const std::string word = line.substr(0, line.find('/'));
        bool lower = word.size() >= 2;
        for (char c : word) lower = lower && c >= 'a' && c <= 'z';
        if (lower) words.push_back(word);
    }
    return words;
}

struct CleanPage {
    std::u16string text;              // paragraphs with markup, as the editor holds them
    std::vector<std::string> words;   // its words in order, in UTF-8, as the floor sends them
};

const CleanPage& cleanPage() {
    static const CleanPage page = [] {
        CleanPage p;
        const std::vector<std::string> words = vocabulary();
        std::uint32_t seed = 12345;
        while (p.text.size() * 2 < (1u << 20) && !words.empty()) {
            p.text += u"<p class=\"para\">";
            for (int w = 0; w < 14; ++w) {
                seed = seed * 1103515245u + 12345u;
                const double u = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
                const auto pick = static_cast<std::size_t>(u * u * u * static_cast<double>(words.size()));
                const std::string& word = words[pick];
                if (w == 5) p.text += u"<b>";
                p.text += utf8ToUtf16(word);
                if (w == 5) p.text += u"</b>";
                p.text += w == 13 ? u"." : u" ";
                p.words.push_back(word);
            }
            p.text += u" &amp; more</p>\n";
            p.words.push_back("more");
        }
        return p;
    }();
    return page;
}

std::shared_ptr<SpellChecker> englishChecker() {
    static const std::shared_ptr<SpellChecker> checker = [] {
        auto c = std::make_shared<SpellChecker>();
        SpellChecker::Configuration configuration;
        configuration.mainDictionaries = {u"en_US"};
        c->setConfiguration(configuration);
        return c;
    }();
    return checker;
}

class TextTarget : public SpellCheckTarget {
public:
    explicit TextTarget(const std::u16string& text) : text_(text) {}
    std::u16string text() const override { return text_; }
    void showWord(std::size_t, std::size_t) override {}
    void replace(std::size_t, std::size_t, std::u16string_view) override {}

private:
    const std::u16string& text_;
};

void BM_SmartCheck1MB(benchmark::State& state) {
    if (!haveEnglish()) return state.SkipWithError("no en_US dictionary");
    const std::shared_ptr<SpellChecker> checker = englishChecker();
    TextTarget target(cleanPage().text);
    std::size_t asked = 0;
    std::size_t checked = 0;
    for (auto _ : state) {
        SpellCheckSession session(*checker, target);
        checked = session.run(0, std::u16string::npos, [&](const SpellQuery&) {
            ++asked;
            return SpellDecision{SpellAction::Ignore, {}};
        }).wordsChecked;
    }
    state.counters["words"] = static_cast<double>(checked);
    state.counters["misspelled"] = static_cast<double>(asked);
}
BENCHMARK(BM_SmartCheck1MB)->Unit(benchmark::kMillisecond);

/// Floor: the same words sent to Hunspell alone.
void BM_SameWordsToHunspellAlone1MB(benchmark::State& state) {
    if (!haveEnglish()) return state.SkipWithError("no en_US dictionary");
    Hunspell hunspell(kAff, kDic);
    std::size_t wrong = 0;
    for (auto _ : state) {
        wrong = 0;
        for (const std::string& word : cleanPage().words) wrong += hunspell.spell(word) ? 0 : 1;
        benchmark::DoNotOptimize(wrong);
    }
    state.counters["words"] = static_cast<double>(cleanPage().words.size());
    state.counters["misspelled"] = static_cast<double>(wrong);
}
BENCHMARK(BM_SameWordsToHunspellAlone1MB)->Unit(benchmark::kMillisecond);

struct Editor {
    EditDocument document;
    EditView view;
    explicit Editor(const std::u16string& text) {
        view.setEditDocument(&document);
        document.setText(text);
        document.clearUndo();
        view.resize(800, 600);
    }
    ~Editor() { view.detachEditDocument(); }
};
std::unique_ptr<Editor> bigPage;

/// One keystroke in the middle of the page (outside the timing: the edit layer's own cost is measured
/// elsewhere), then afterKey timed. The caret goes there first so the visible lines are the edited ones.
template <typename AfterKey>
void typeInBigPage(benchmark::State& state, AfterKey afterKey) {
    Editor& editor = *bigPage;
    const std::int32_t middle = editor.document.lineStart(editor.document.lineCount() / 2) + 30;
    editor.view.setCaretOffset(middle, /*cancelSelection=*/true);
    editor.view.scrollCaretIntoView();
    for (auto _ : state) {
        state.PauseTiming();
        editor.view.typeText(u"e");
        state.ResumeTiming();
        afterKey(editor);
        state.PauseTiming();
        editor.document.undo();
        state.ResumeTiming();
    }
}

void BM_LiveSpellingPerKeystroke30MB(benchmark::State& state) {
    if (!haveEnglish()) return state.SkipWithError("no en_US dictionary");
    LiveSpelling live(englishChecker());
    std::size_t squiggles = 0;
    typeInBigPage(state, [&](Editor& editor) {
        const auto [first, last] = editor.view.visibleDocumentLines();
        for (std::int32_t line = first; line <= last; ++line) {
            bool changed = false;
            const auto& errors = live.lineMisspellings(line, editor.document.lineText(line), &changed);
            if (changed) editor.document.setSpellingErrors(line, errors);
            squiggles += errors.size();
        }
    });
    state.counters["squiggles"] = static_cast<double>(squiggles);
}
// A fixed count: each keystroke and its undo outside the timing take the edit layer about 0.1 s on this page.
BENCHMARK(BM_LiveSpellingPerKeystroke30MB)->Unit(benchmark::kMicrosecond)->Iterations(40);

/// Baseline: the plain way, every visible line scanned and every word asked and underlined again.
void BM_VisibleLinesWithoutCaches30MB(benchmark::State& state) {
    if (!haveEnglish()) return state.SkipWithError("no en_US dictionary");
    const std::shared_ptr<SpellChecker> checker = englishChecker();
    const SpellTextScanner scanner = makeSpellTextScanner(*checker);
    std::size_t squiggles = 0;
    typeInBigPage(state, [&](Editor& editor) {
        const auto [first, last] = editor.view.visibleDocumentLines();
        for (std::int32_t line = first; line <= last; ++line) {
            const std::u16string text = editor.document.lineText(line);
            std::vector<LiveSpelling::Range> errors;
            scanner.scan(text, 0, text.size(), [&](const SpellTextScanner::Word& word) {
                if (!checker->isWordCorrect(std::u16string_view(text).substr(word.offset, word.length)))
                    errors.emplace_back(static_cast<std::int32_t>(word.offset), static_cast<std::int32_t>(word.length));
                return true;
            });
            editor.document.setSpellingErrors(line, errors);
            squiggles += errors.size();
        }
    });
    state.counters["squiggles"] = static_cast<double>(squiggles);
}
BENCHMARK(BM_VisibleLinesWithoutCaches30MB)->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string page = bigBenchPageText();
    const QString pageText = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    bigPage = std::make_unique<Editor>(fromQString(pageText));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bigPage.reset();
    return 0;
}
