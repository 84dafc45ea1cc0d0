// spellcheck_bench.cpp - the engine's spell-check job and knowledge tables.
//
// Spell job: a generated 1 MB page (paragraphs of en_US dictionary words in a Zipf-like mix, one in twelve
// misspelled, with markup and references) through the exports with the editor's real callbacks over Hunspell's en_US, beside the floor in
// the same run: the host's word parser walking the same words (the page's text without markup) and the same
// Hunspell calls (word test, and the ignore test for words found wanting). Skipped without en_US. The same walk
// over a copy of en_US declared ISO 8859-1 (its words are ASCII, so the answers are the same) gives the cost of
// converting each word for a dictionary that is not in UTF-8.
//
// Tables: 1,000,000 lookups per iteration of each table, through the exports as the editor asks and directly on
// the hashed table; items per second give the nanoseconds per lookup.
#include "bench/benchsupport.h"
#include "bench/enginelibrary.h"
#include "core/char16.h"
#include "engine/cssproperties.h"
#include "engine/include/zolengine_abi.h"
#include "platform/spell/spellchecker.h"
#include "platform/spell/spellwordparser.h"
#include "program/spellcallbacks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using benchengine::Exports;
const Exports& engine() { return benchengine::engineExports(); }

struct SpellPage {
    std::vector<std::u16string> lines;  // the page as the editor holds it
    std::u16string text;                // its words without markup, as the floor walks them
};

/// The first 5,000 lower-case words of the en_US dictionary.
std::vector<std::u16string> vocabulary() {
    std::vector<std::u16string> words;
    std::ifstream dic("/usr/share/hunspell/en_US.dic");
    std::string line;
    std::getline(dic, line);  // the count
    while (std::getline(dic, line) && words.size() < 5000) {
        const std::string word = line.substr(0, line.find('/'));
        const bool lower = std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        if (word.size() >= 2 && lower) words.emplace_back(word.begin(), word.end());
    }
    return words;
}

/// About 1 MB of paragraphs: dictionary words picked with a Zipf-like skew (as running text repeats its words),
/// one in twelve with two letters swapped, a bold word and a reference in each paragraph.
const SpellPage& page() {
    static const SpellPage generated = [] {
        SpellPage p;
        const std::vector<std::u16string> words = vocabulary();
        std::size_t size = 0;
        std::uint32_t seed = 12345;
        int n = 0;
        while (size < (1u << 20) && !words.empty()) {
            std::u16string line = u"<p class=\"para\">";
            for (int w = 0; w < 14; ++w) {
                seed = seed * 1103515245u + 12345u;
                const double u = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
                std::u16string word = words[static_cast<std::size_t>(u * u * u * static_cast<double>(words.size()))];
                if (++n % 12 == 0 && word.size() > 3) std::swap(word[1], word[2]);
                if (w == 5) line += u"<b>";
                line += word;
                if (w == 5) line += u"</b>";
                line += w == 13 ? u"." : u" ";
                p.text += word;
                p.text += u' ';
            }
            line += u" &amp; more</p>";
            p.text += u"& more\n";
            size += line.size() * 2;
            p.lines.push_back(std::move(line));
        }
        return p;
    }();
    return generated;
}

std::shared_ptr<SpellChecker> englishChecker() {
    static const std::shared_ptr<SpellChecker> checker = [] {
        auto c = std::make_shared<SpellChecker>();
        c->setConfiguration({{u"en_US"}, SpellChecker::kDefaultIgnoreOptions, {}});
        return c;
    }();
    return checker;
}

bool haveEnglish() { return std::filesystem::exists("/usr/share/hunspell/en_US.dic"); }

void SpellJobThroughTheEngine(benchmark::State& state) {
    if (!haveEnglish()) {
        state.SkipWithError("no en_US dictionary");
        return;
    }
    const Exports& e = engine();
    setEngineSpellChecker(englishChecker());
    e.ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&spellCallback));
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    std::int32_t misspellings = 0;
    for (auto _ : state) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_SPELLING);
        for (const std::u16string& line : page().lines) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        misspellings = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES);
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(job, 0);
    }
    state.counters["messages"] = misspellings;
    e.ZOLFreeHandle(configuration, 0);
}
BENCHMARK(SpellJobThroughTheEngine)->Unit(benchmark::kMillisecond);

/// en_US copied into a folder of its own with its SET line naming ISO 8859-1.
std::shared_ptr<SpellChecker> latin1EnglishChecker() {
    static BenchFolder folder("zolspellbench");
    static const std::shared_ptr<SpellChecker> checker = [] {
        std::ifstream aff("/usr/share/hunspell/en_US.aff", std::ios::binary);
        std::ofstream copy(folder.path / "en_US.aff", std::ios::binary);
        for (std::string line; std::getline(aff, line);) {
            copy << (line.starts_with("SET ") ? "SET ISO8859-1" : line) << '\n';
        }
        std::filesystem::copy_file("/usr/share/hunspell/en_US.dic", folder.path / "en_US.dic");
        auto c = std::make_shared<SpellChecker>(std::vector<std::u16string>{utf8ToUtf16(folder.path.string())});
        c->setConfiguration({{u"en_US"}, SpellChecker::kDefaultIgnoreOptions, {}});
        return c;
    }();
    return checker;
}

/// range(0) 1: the ISO 8859-1 copy of the dictionary.
void WordWalkAndHunspellAlone(benchmark::State& state) {
    if (!haveEnglish()) {
        state.SkipWithError("no en_US dictionary");
        return;
    }
    const std::shared_ptr<SpellChecker> checker = state.range(0) ? latin1EnglishChecker() : englishChecker();
    std::int32_t misspellings = 0;
    std::int64_t words = 0;
    for (auto _ : state) {
        SpellWordParser parser;
        parser.addNotAllowedInWord(u'&');
        parser.start(page().text);
        misspellings = 0;
        for (std::u16string_view word = parser.nextWord(); !word.empty(); word = parser.nextWord()) {
            if (!checker->isWordAcceptable(word) && !checker->isIgnoredAfterCheck(word)) ++misspellings;
            ++words;
        }
    }
    state.counters["messages"] = misspellings;
    state.SetItemsProcessed(words);
}
BENCHMARK(WordWalkAndHunspellAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kLookups = 1'000'000;

// Names looked up in turn: half known, half not, in mixed case.
template <std::size_t N>
void lookUp(benchmark::State& state, std::int32_t id, const char16_t* const (&names)[N]) {
    const Exports& e = engine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            const char16_t* name = names[static_cast<std::size_t>(i) % N];
            if (id >= 24000) {
                sum += e.ZOLGetString5W(id, name) != nullptr;
            } else if (id == ZOLENGINE_TEXT_TEST) {
                sum += e.ZOLGetInteger5EZW(id, name);
            } else {
                sum += e.ZOLGetInteger4EZW(configuration, id, name);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    e.ZOLFreeHandle(configuration, 0);
}

constexpr const char16_t* kElementNames[] = {u"div", u"SPAN", u"Table", u"blockquotes", u"my-widget", u"img"};
constexpr const char16_t* kCssNames[] = {u"color", u"Margin-Top", u"z-index", u"colour", u"grid-gap", u"src"};
constexpr const char16_t* kFunctionNames[] = {u"getElementById", u"parseint", u"foo", u"querySelectorAll", u"x", u"map"};

void EndTagTable(benchmark::State& s) { lookUp(s, ZOLENGINE_TABLE_END_TAG_ALLOWED, kElementNames); }
void ElementTable(benchmark::State& s) { lookUp(s, ZOLENGINE_TABLE_ELEMENT, kElementNames); }
void CssPropertyTable(benchmark::State& s) { lookUp(s, ZOLENGINE_TABLE_CSS_PROPERTY, kCssNames); }
void OtherColonNameTable(benchmark::State& s) { lookUp(s, ZOLENGINE_TABLE_OTHER_COLON_NAME, kCssNames); }
void FunctionTable(benchmark::State& s) { lookUp(s, ZOLENGINE_TABLE_FUNCTION, kFunctionNames); }
void ElementDescriptions(benchmark::State& s) { lookUp(s, ZOLENGINE_ELEMENT_HELP, kElementNames); }
void CssDescriptions(benchmark::State& s) { lookUp(s, ZOLENGINE_CSS_PROPERTY_HELP, kCssNames); }
void FunctionDescriptions(benchmark::State& s) { lookUp(s, ZOLENGINE_FUNCTION_HELP, kFunctionNames); }
void TextTest(benchmark::State& s) { lookUp(s, ZOLENGINE_TEXT_TEST, kElementNames); }
BENCHMARK(EndTagTable)->Unit(benchmark::kMillisecond);
BENCHMARK(ElementTable)->Unit(benchmark::kMillisecond);
BENCHMARK(CssPropertyTable)->Unit(benchmark::kMillisecond);
BENCHMARK(OtherColonNameTable)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionTable)->Unit(benchmark::kMillisecond);
BENCHMARK(ElementDescriptions)->Unit(benchmark::kMillisecond);
BENCHMARK(CssDescriptions)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionDescriptions)->Unit(benchmark::kMillisecond);
BENCHMARK(TextTest)->Unit(benchmark::kMillisecond);

// The hashed table alone, without the export's handle lookup.
void CssPropertyTableDirect(benchmark::State& state) {
    const engine::NameTable& table = engine::cssProperties();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < kLookups; ++i) sum += table.contains(kCssNames[static_cast<std::size_t>(i) % 6]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(CssPropertyTableDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
