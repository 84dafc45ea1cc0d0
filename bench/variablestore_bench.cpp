// variablestore_bench.cpp - typed values, their JSON forms and the symbol table beside plain std:: baselines.
//
// Sizes: "10 MB" texts are 10 million characters (a 10 MB file of ASCII text; twice that in UTF-16). Each
// baseline does the same work with std:: containers on the same data: splitting into a vector of strings, a
// linear find over a vector of strings, hash-map lookups. JSON has no std:: reader or writer; its baselines are
// the floor any reader or writer pays: one scan over the text (count of structural characters) and one copy
// of the written text.
#include "core/symbolvaluestorew.h"
#include "core/variablestore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Bounds the generated texts: splitText reserves this much, and the two JSON documents stop
// growing shortly before it.
constexpr std::size_t kTextChars = 10'000'000;
// The last piece has no comma, so the whole text is 1,000,000 * 10 - 1 = 9,999,999 characters.
constexpr int kSplitPieces = 1'000'000;   // nine characters and a comma each
constexpr int kFindElements = 100'000;
// Must not exceed SymbolValueStoreW::kCacheSlots: hitNames gives each name a slot of its own and
// would loop on without end if the slots ran out.
constexpr int kHitNames = 1'000;
constexpr std::int64_t kHitLookups = 10'000'000;
constexpr int kMissTableNames = 10'000;
constexpr std::int64_t kMissLookups = 1'000'000;

// The view points into the temporary StrStoreW, so it is copied into the returned string before
// that temporary dies. The number is narrowed to 32 bits, which every counter passed here fits.
std::u16string decimal(std::int64_t n) { return std::u16string(StrStoreW(static_cast<std::int32_t>(n)).view()); }

const std::u16string& splitText() {
    static const std::u16string text = [] {
        std::u16string s;
        s.reserve(kTextChars);
        for (int i = 0; i < kSplitPieces; ++i) {
            std::u16string piece = u"p";
            piece += decimal(i);
            // Pads to nine characters: "p0" becomes "p0xxxxxxx" and "p999999" becomes "p999999xx".
            // The longest piece has seven characters before this, so resize never cuts digits off
            // and all pieces stay distinct.
            piece.resize(9, u'x');
            s += piece;
            // No comma after the last piece; a trailing one would give the baseline an extra empty
            // piece.
            if (i + 1 < kSplitPieces) s += u',';
        }
        return s;
    }();
    return text;
}

// Text and separator are built once, outside the timed loop. The store v lives across iterations,
// so from the second one on splitToArray starts with the previous result still in v.
void BM_SplitToArray(benchmark::State& state) {
    const StrStoreW text{std::u16string_view(splitText())};
    const StrStoreW comma(u",");
    VariableStore v;
    for (auto _ : state) {
        v.splitToArray(text, comma);
        benchmark::DoNotOptimize(v.data.array);
    }
    // Read after the loop, when v holds the array of the last split; the baseline reports the same
    // counter, so the two can be compared.
    state.counters["elements"] = v.data.array->nextIndex;
    state.SetItemsProcessed(state.iterations() * kSplitPieces);
}
BENCHMARK(BM_SplitToArray)->Unit(benchmark::kMillisecond);

void BM_SplitToArray_StdVectorBaseline(benchmark::State& state) {
    const std::u16string_view text = splitText();
    std::vector<std::u16string> pieces;
    for (auto _ : state) {
        // An empty braced list selects the initializer_list assignment: the strings of the
        // previous iteration are destroyed inside the timed part, while the vector normally keeps
        // its capacity.
        pieces = {};
        std::size_t from = 0;
        for (;;) {
            const std::size_t cut = text.find(u',', from);
            // Without a further comma the rest of the text is the last piece, and the loop ends
            // only after adding it. That yields one piece more than there are commas.
            pieces.emplace_back(text.substr(from, cut == std::u16string_view::npos ? std::u16string_view::npos
                                                                                     : cut - from));
            if (cut == std::u16string_view::npos) break;
            from = cut + 1;
        }
        benchmark::DoNotOptimize(pieces.data());
    }
    state.counters["elements"] = static_cast<double>(pieces.size());
    state.SetItemsProcessed(state.iterations() * kSplitPieces);
}
BENCHMARK(BM_SplitToArray_StdVectorBaseline)->Unit(benchmark::kMillisecond);

// ---- findInArray: the wanted text is the last element, so every element is compared ----

std::u16string findElementText(int i) {
    // All elements share these eight characters, so a comparison from the front cannot tell two of
    // them apart before the digits.
    std::u16string text = u"element-";
    return text += decimal(i);
}

void BM_FindInArray(benchmark::State& state) {
    VariableStore v;
    v.setType(VariableStore::kTypeArray);
    for (int i = 0; i < kFindElements; ++i) {
        // The array is filled in ascending order, and each call relies on getArrayElement
        // answering an element for an index not written before. The temporary text lives until the
        // end of the statement, so its pointer is valid only during setString.
        v.getArrayElement(i)->resetToString().setString(findElementText(i).c_str());
    }
    const bool caseSensitive = state.range(0) != 0;
    const std::u16string wanted = findElementText(kFindElements - 1);
    std::int32_t found = -1;
    for (auto _ : state) {
        found = v.findInArray(wanted.c_str(), 0, caseSensitive);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * kFindElements);
}
BENCHMARK(BM_FindInArray)->Arg(1)->Arg(0)->ArgName("caseSensitive")->Unit(benchmark::kMicrosecond);

// Compares exactly, so its nearest counterpart is the caseSensitive run with argument 1.
void BM_FindInArray_StdFindBaseline(benchmark::State& state) {
    std::vector<std::u16string> elements;
    for (int i = 0; i < kFindElements; ++i) elements.push_back(findElementText(i));
    const std::u16string wanted = findElementText(kFindElements - 1);
    std::ptrdiff_t found = -1;
    for (auto _ : state) {
        // The distance from the start is the index, 99,999 here. A miss would show as 100,000, the
        // end position, and not as -1.
        found = std::find(elements.begin(), elements.end(), wanted) - elements.begin();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kFindElements);
}
BENCHMARK(BM_FindInArray_StdFindBaseline)->Unit(benchmark::kMicrosecond);

// ---- symbol lookups ----

// Names that each have a cache slot of their own, so every lookup after the first is a cache hit.
const std::vector<std::u16string>& hitNames() {
    // Tries var_0, var_1 and so on, and skips a name whose slot is already taken, so the numbers
    // in the list can have gaps and run past 999. The slot serves as index into used and therefore
    // has to be below kCacheSlots.
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> list;
        std::vector<bool> used(SymbolValueStoreW::kCacheSlots);
        for (int i = 0; static_cast<int>(list.size()) < kHitNames; ++i) {
            std::u16string name = u"var_";
            name += decimal(i);
            const std::uint32_t slot = SymbolValueStoreW::cacheSlotOf(name);
            if (used[slot]) continue;
            used[slot] = true;
            list.push_back(std::move(name));
        }
        return list;
    }();
    return names;
}

void BM_SymbolLookupCacheHits(benchmark::State& state) {
    SymbolValueStoreW table;
    const std::vector<std::u16string>& names = hitNames();
    // Every name is added before timing, so the loop below looks up only names the table has been
    // given.
    for (const std::u16string& name : names) table.addValue(name.c_str());
    for (auto _ : state) {
        std::int64_t found = 0;
        for (std::int64_t i = 0; i < kHitLookups; ++i) {
            // Walks the names in turn, each one 10,000 times per iteration. Counting the non-null
            // answers keeps the lookups from being optimised away. The name goes in as a bare
            // pointer, whereas the map baseline gets the string with its length.
            found += table.findValue(names[static_cast<std::size_t>(i % kHitNames)].c_str()) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kHitLookups);
}
BENCHMARK(BM_SymbolLookupCacheHits)->Unit(benchmark::kMillisecond);

void BM_SymbolLookupHits_UnorderedMapBaseline(benchmark::State& state) {
    std::unordered_map<std::u16string, VariableStore> table;
    const std::vector<std::u16string>& names = hitNames();
    // operator[] inserts a default-constructed VariableStore under the name; the lookups below use
    // find, which inserts nothing.
    for (const std::u16string& name : names) table[name];
    for (auto _ : state) {
        std::int64_t found = 0;
        for (std::int64_t i = 0; i < kHitLookups; ++i) {
            found += table.find(names[static_cast<std::size_t>(i % kHitNames)]) != table.end();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kHitLookups);
}
BENCHMARK(BM_SymbolLookupHits_UnorderedMapBaseline)->Unit(benchmark::kMillisecond);

// A table of 10,000 names and 1 million lookups of names it does not hold, spread over all buckets.
std::u16string missTableName(int i) { return std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + decimal(i); }
const std::vector<std::u16string>& missNames() {
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> list;
        // The first part is a name the table does hold, and the suffix makes it absent: i = 27
        // gives 27 % 26 = 1, so "b27_absent" beside the stored "b27". Stored names are one letter
        // and digits, so none can match.
        for (int i = 0; i < 4096; ++i) list.push_back(missTableName(i) + u"_absent");
        return list;
    }();
    return names;
}

void BM_SymbolLookupMisses(benchmark::State& state) {
    SymbolValueStoreW table;
    for (int i = 0; i < kMissTableNames; ++i) table.addValue(missTableName(i).c_str());
    const std::vector<std::u16string>& names = missNames();
    for (auto _ : state) {
        std::int64_t found = 0;
        for (std::int64_t i = 0; i < kMissLookups; ++i) {
            // The 4,096 names are cycled, 244 full rounds and 576 more for a million lookups.
            // found stays 0 as long as no absent name is answered.
            found += table.findValue(names[static_cast<std::size_t>(i) % names.size()].c_str()) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kMissLookups);
}
BENCHMARK(BM_SymbolLookupMisses)->Unit(benchmark::kMillisecond);

void BM_SymbolLookupMisses_UnorderedMapBaseline(benchmark::State& state) {
    std::unordered_map<std::u16string, VariableStore> table;
    for (int i = 0; i < kMissTableNames; ++i) table[missTableName(i)];
    const std::vector<std::u16string>& names = missNames();
    for (auto _ : state) {
        std::int64_t found = 0;
        for (std::int64_t i = 0; i < kMissLookups; ++i) {
            found += table.find(names[static_cast<std::size_t>(i) % names.size()]) != table.end();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kMissLookups);
}
BENCHMARK(BM_SymbolLookupMisses_UnorderedMapBaseline)->Unit(benchmark::kMillisecond);

// ---- JSON: a 10 MB document of records with strings, integers, doubles, booleans and nested arrays ----

const std::u16string& jsonDocument() {
    static const std::u16string text = [] {
        std::u16string s = u"[";
        // The size is tested before a record is added. A record takes well under 200 characters,
        // so the last one and the closing bracket still fit below kTextChars.
        for (int i = 0; s.size() < kTextChars - 200; ++i) {
            if (i > 0) s += u',';
            // For i = 8 the record has id 8, price 8.25 (8 % 1000, then 8 % 7 + 1 = 2 and the
            // fixed 5), stock 56 and active false. The name carries escaped quotes and an escaped
            // line break, so the reader has escapes to decode in every record.
            s += u"{\"id\":" + decimal(i) + u",\"name\":\"item " + decimal(i) +
                 u" \\\"quoted\\\"\\n\",\"price\":" + decimal(i % 1000) + u"." + decimal(i % 7 + 1) +
                 u"5,\"tags\":[\"red\",\"green\",\"blue\"],\"stock\":" + decimal(i * 7 % 500) +
                 u",\"active\":" + (i % 2 ? u"true" : u"false") + u"}";
        }
        return s + u"]";
    }();
    return text;
}

// Counts characters, which equals the UTF-8 size only because both generated documents are pure
// ASCII; in memory they take twice as much. A non-ASCII character in either would make the
// reported rate wrong.
std::int64_t utf8Bytes(const std::u16string& s) { return static_cast<std::int64_t>(s.size()); }

void BM_FromJson(benchmark::State& state) {
    const std::u16string& text = jsonDocument();
    VariableStore v;
    for (auto _ : state) {
        const bool ok = v.fromJson(text.c_str());
        benchmark::DoNotOptimize(ok);
    }
    // The top level of the document is an array, so its nextIndex after the last parse gives the
    // number of records read.
    state.counters["records"] = v.data.array->nextIndex;
    state.SetBytesProcessed(state.iterations() * utf8Bytes(text));
}
BENCHMARK(BM_FromJson)->Unit(benchmark::kMillisecond);

void BM_FromJson_StdScanBaseline(benchmark::State& state) {
    const std::u16string& text = jsonDocument();
    for (auto _ : state) {
        // Looks at each character on its own, with no notion of being inside a string, and stores
        // nothing.
        const auto structural = std::count_if(text.begin(), text.end(), [](char16_t c) {
            return c == u'{' || c == u'[' || c == u',' || c == u':' || c == u'"';
        });
        benchmark::DoNotOptimize(structural);
    }
    state.SetBytesProcessed(state.iterations() * utf8Bytes(text));
}
BENCHMARK(BM_FromJson_StdScanBaseline)->Unit(benchmark::kMillisecond);

// ---- JSON: a 10 MB document of large objects, 5,000 members each, every member name its own ----

constexpr int kManyKeysMembers = 5'000;

const std::u16string& manyKeysDocument() {
    static const std::u16string text = [] {
        std::u16string s = u"[";
        // member is not reset between objects, so the second object starts at member_5000 and no
        // name occurs twice in the document. One object takes roughly 110,000 characters, so the
        // margin of 200,000 keeps the last one below kTextChars.
        for (int i = 0, member = 0; s.size() < kTextChars - 200'000; ++i) {
            s += i > 0 ? u",{" : u"{";
            for (int j = 0; j < kManyKeysMembers; ++j, ++member) {
                if (j > 0) s += u',';
                s += u"\"member_" + decimal(member) + u"\":";
                // Odd members get a string and even ones a number: "member_3":"v3", then
                // "member_4":4.
                s += j % 2 ? u"\"v" + decimal(j) + u"\"" : decimal(j);
            }
            s += u'}';
        }
        return s + u"]";
    }();
    return text;
}

// Same measurement as BM_FromJson, but with few, very large objects, so the cost of storing new
// member names weighs far more.
void BM_FromJson_ManyKeys(benchmark::State& state) {
    const std::u16string& text = manyKeysDocument();
    VariableStore v;
    for (auto _ : state) {
        const bool ok = v.fromJson(text.c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["objects"] = v.data.array->nextIndex;
    state.SetBytesProcessed(state.iterations() * utf8Bytes(text));
}
BENCHMARK(BM_FromJson_ManyKeys)->Unit(benchmark::kMillisecond);

void BM_FromJson_ManyKeys_StdScanBaseline(benchmark::State& state) {
    const std::u16string& text = manyKeysDocument();
    for (auto _ : state) {
        const auto structural = std::count_if(text.begin(), text.end(), [](char16_t c) {
            return c == u'{' || c == u'[' || c == u',' || c == u':' || c == u'"';
        });
        benchmark::DoNotOptimize(structural);
    }
    state.SetBytesProcessed(state.iterations() * utf8Bytes(text));
}
BENCHMARK(BM_FromJson_ManyKeys_StdScanBaseline)->Unit(benchmark::kMillisecond);

void BM_ToJson(benchmark::State& state) {
    VariableStore v;
    // The parse happens once before the loop, so only writing is timed.
    v.fromJson(jsonDocument().c_str());
    StrStoreW out;
    for (auto _ : state) {
        // Without append each iteration writes the text afresh; appending would make out grow with
        // every iteration and the last length would no longer describe one document.
        v.toJson(out, /*append=*/false);
        benchmark::DoNotOptimize(out.buffer);
    }
    state.counters["chars"] = out.length;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.length));
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMillisecond);

void BM_ToJson_StdCopyBaseline(benchmark::State& state) {
    VariableStore v;
    v.fromJson(jsonDocument().c_str());
    StrStoreW written;
    v.toJson(written, /*append=*/false);
    // A view into written, which therefore has to stay alive and unchanged until the loop is over.
    const std::u16string_view source = written.view();
    std::u16string out;
    for (auto _ : state) {
        // out keeps its capacity between iterations, so after the first one this is a plain copy
        // with no allocation.
        out.assign(source);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_ToJson_StdCopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
