// linkmerge_bench.cpp - a batch job's merge of its targets' link records into its shared store, beside inserting
// the same records into a std::set in the same run, over the first 500 and all 1,000 pages of the corpus.
//
// The links are those of the corpus pages (every href and src, made absolute against the page's file URL, as
// the engine does), one record per occurrence as a target's import makes them. Each iteration builds fresh
// records (not timed), then times, for 500 and then 1,000 pages: the baseline, which puts every record into a
// std::set ordered by the records' comparison and lets an occurrence of a known link take the set's record
// (deleting its own); and the job's merge of every target followed by its ordering of the store, the same work.
// Counters: the merge and the set in ms at each size, their ratio (goal at most 1.5) and the merge's growth from
// 500 to 1,000 pages (goal at most 2.2).
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/htmlcorpus.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "program/batchwizclass.h"
#include "support/kxurl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Link = EditorLinkStore_Main;

/// One occurrence as a target's import makes it: the address, the link as written, its type and the address
/// with its escapes decoded.
struct LinkText {
    std::u16string absolute, written, decoded;
    const char16_t* type;
};

/// The links of every corpus page in document order.
const std::vector<std::vector<LinkText>>& corpusLinks() {
    static const std::vector<std::vector<LinkText>> all = [] {
        std::vector<std::vector<LinkText>> pages;
        for (const benchcorpus::Page& page : benchcorpus::corpus()) {
            StrStoreW pageUrl;
            KXURL base;
            const bool haveBase = pathToFileUrl(pageUrl, page.name.c_str()) && base.parse(pageUrl.c_str(), nullptr);
            std::vector<LinkText>& links = pages.emplace_back();
            const std::string_view text = page.text;
            for (const std::string_view attribute : {std::string_view(" href=\""), std::string_view(" src=\"")}) {
                for (std::size_t at = text.find(attribute); at != std::string_view::npos;
                     at = text.find(attribute, at + 1)) {
                    const std::size_t start = at + attribute.size();
                    const std::size_t end = text.find('"', start);
                    if (end == std::string_view::npos) break;
                    LinkText link;
                    link.written = utf8ToUtf16(text.substr(start, end - start));
                    link.type = attribute[1] == 'h' ? u"a href" : u"img src";
                    KXURL url;
                    StrStoreW absolute;
                    if (url.parse(link.written.c_str(), haveBase ? &base : nullptr)) url.serialize(absolute, 0);
                    link.absolute = absolute.isEmpty() ? u"[error computing path] (" + link.written + u")"
                                                       : absolute.toU16String();
                    StrStoreW decoded(link.absolute);
                    decoded.urlDecode(0);
                    link.decoded = decoded.toU16String();
                    links.push_back(std::move(link));
                }
            }
        }
        return pages;
    }();
    return all;
}

/// Fresh records for the first count pages, each list owning its records as after an import.
std::vector<std::unique_ptr<EditorLinkList>> freshLists(std::size_t count, EditorLinkStoreSupport& pool) {
    std::vector<std::unique_ptr<EditorLinkList>> lists;
    for (std::size_t p = 0; p < count; ++p) {
        auto list = std::make_unique<EditorLinkList>();
        for (const LinkText& text : corpusLinks()[p]) {
            auto entry = std::make_unique<EditorLinkStore_Loc>();
            entry->link = new Link(&pool);  // owned by the entry from here
            Link& link = *entry->link;
            link.setString(text.absolute.c_str());
            link.linkText = std::make_unique<StrStoreW>(text.written.c_str());
            link.linkType = EditorLinkStoreSupport::intern(pool.linkTypes, text.type);
            link.statusText = EditorLinkStoreSupport::intern(pool.statusTexts, u"[not checked]");
            link.setDisplayUrl(text.decoded);
            list->push(entry.release());
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

struct RecordLess {
    bool operator()(const Link* a, const Link* b) const { return Link::compare(a, b) < 0; }
};

/// The baseline: every record into a std::set; an occurrence of a known link takes the set's record.
double setSeconds(std::vector<std::unique_ptr<EditorLinkList>>& lists, std::set<Link*, RecordLess>& shared) {
    const Clock::time_point start = Clock::now();
    for (const auto& list : lists) {
        for (EditorLinkStore_Loc* entry : *list) {
            const auto [at, added] = shared.insert(entry->link);
            if (!added) delete entry->link;
            entry->link = *at;
            entry->ownsLink = false;
        }
    }
    benchmark::DoNotOptimize(shared.size());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The job's merge of every target, then the store brought into order.
double mergeSeconds(std::vector<std::unique_ptr<EditorLinkList>>& lists, BatchWizardJobClass& job) {
    std::vector<std::unique_ptr<BatchWizTargetClass>> targets;
    for (auto& list : lists) {
        targets.push_back(std::make_unique<BatchWizTargetClass>(&job));
        targets.back()->links = std::move(list);
    }
    const Clock::time_point start = Clock::now();
    for (const auto& target : targets) job.mergeTargetLinks(*target);
    job.orderLinkStore();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(job.linkStore->inarray);
    for (std::size_t i = 0; i < targets.size(); ++i) lists[i] = std::move(targets[i]->links);
    return seconds;
}

void BM_MergeBesideSet(benchmark::State& state) {
    if (corpusLinks().size() < 1000) {
        state.SkipWithError("fewer than 1,000 pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    BenchHost host;
    batchwizclass settings;
    constexpr std::size_t kSizes[] = {500, 1000};
    double merge[2] = {}, baseline[2] = {};
    std::size_t distinct[2] = {}, occurrences[2] = {};
    for (auto _ : state) {
        double timed = 0;
        for (int s = 0; s < 2; ++s) {
            // Each side gets records of its own, built before its clock starts; everything is freed after it.
            EditorLinkStoreSupport setPool;
            auto setLists = freshLists(kSizes[s], setPool);
            std::set<Link*, RecordLess> shared;
            baseline[s] += setSeconds(setLists, shared);
            setLists.clear();  // the entries own nothing: the set's records go below
            for (Link* link : shared) delete link;

            BatchWizardJobClass job(host, &settings);
            job.linkStringPool = std::make_unique<EditorLinkStoreSupport>();
            auto jobLists = freshLists(kSizes[s], *job.linkStringPool);
            const double seconds = mergeSeconds(jobLists, job);
            merge[s] += seconds;
            timed += seconds;
            distinct[s] = job.linkStore->inarray;
            occurrences[s] = 0;
            for (const auto& list : jobLists) occurrences[s] += list->inarray;
            jobLists.clear();  // the lists go before the store that owns their records
        }
        state.SetIterationTime(timed);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["merge500_ms"] = merge[0] / n * 1000;
    state.counters["set500_ms"] = baseline[0] / n * 1000;
    state.counters["merge1000_ms"] = merge[1] / n * 1000;
    state.counters["set1000_ms"] = baseline[1] / n * 1000;
    state.counters["ratio500"] = merge[0] / baseline[0];
    state.counters["ratio1000"] = merge[1] / baseline[1];
    state.counters["growth"] = merge[1] / merge[0];
    state.counters["set_growth"] = baseline[1] / baseline[0];
    for (int s = 0; s < 2; ++s) {
        const std::string size = std::to_string(kSizes[s]);
        state.counters["links" + size] = static_cast<double>(occurrences[s]);
        state.counters["distinct" + size] = static_cast<double>(distinct[s]);
    }
}
BENCHMARK(BM_MergeBesideSet)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
