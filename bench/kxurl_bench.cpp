// kxurl_bench.cpp - speed of URL parsing and serialising, link making in text and domains to ASCII, each beside
// a plain copy of the same texts.
//
// Figures are in items (URLs, hosts) or bytes of UTF-16 input per second; each baseline copies the same texts
// into std::u16string objects (or the same page into a string), so the ratio of the two is the cost of the work.
#include "core/char16.h"
#include "core/strstorew.h"
#include "support/kxurl.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kUrlCount = 100'000;
constexpr int kHostCount = 100'000;
constexpr std::size_t kPageChars = 1 << 20;  // 1 Mi characters
constexpr int kPageAddresses = 10'000;

// Addresses as a link checker meets them: pages with queries and fragments, user information and ports, dot
// segments, escapes, other schemes, file URLs and IPv6 hosts.
const std::vector<std::u16string>& typicalUrls() {
    static const std::vector<std::u16string> urls = [] {
        std::vector<std::u16string> v;
        v.reserve(kUrlCount);
        for (int i = 0; i < kUrlCount; ++i) {
            const std::u16string n = decimalText(i);
            switch (i % 8) {
            case 0: v.push_back(u"https://www.example" + decimalText(i % 97) + u".com/products/item" + n +
                                u".html?id=" + n + u"&sort=asc#reviews"); break;
            case 1: v.push_back(u"http://news.site" + decimalText(i % 13) + u".org/2014/05/28/story-" + n + u"/"); break;
            case 2: v.push_back(u"http://user:secret@Intranet.Local:8080/a/b/../c/./d" + n + u".htm"); break;
            case 3: v.push_back(u"ftp://files.example.net:21/pub/release-" + n + u".tar.gz"); break;
            case 4: v.push_back(u"https://shop.example.de/K%C3%B6ln/" + n + u"?q=fish+chips&lang=de"); break;
            case 5: v.push_back(u"mailto:person" + n + u"@example.com"); break;
            case 6: v.push_back(u"file:///C:/Users/me/Documents/page" + n + u".htm"); break;
            default: v.push_back(u"http://[2001:db8:0:0:0:0:0:" + decimalText(i % 9999 + 1) + u"]/index.html"); break;
            }
        }
        return v;
    }();
    return urls;
}

const std::vector<std::u16string>& asciiHosts() {
    static const std::vector<std::u16string> hosts = [] {
        std::vector<std::u16string> v;
        v.reserve(kHostCount);
        for (int i = 0; i < kHostCount; ++i) {
            const std::u16string n = decimalText(i);
            switch (i % 4) {
            case 0: v.push_back(u"www.Example" + n + u".com"); break;
            case 1: v.push_back(u"mail.server-" + n + u".ORG"); break;
            case 2: v.push_back(u"a" + n + u".b.c.d.example.net"); break;
            default: v.push_back(u"static-" + n + u".cdn.example.co.uk"); break;
            }
        }
        return v;
    }();
    return hosts;
}

// A page of 1 Mi characters with 10,000 addresses, the last one ending a sentence.
const std::u16string& pageWithAddresses() {
    static const std::u16string page = [] {
        const std::u16string filler = u"Some words of an ordinary report around the address, with a comma, ";
        std::u16string s;
        s.reserve(kPageChars + 256);
        const std::size_t step = kPageChars / kPageAddresses;
        for (int i = 0; i < kPageAddresses; ++i) {
            const std::size_t start = s.size();
            s += i % 2 ? u"see https://www.example.com/page" : u"(http://h.example.org/a?b=" ;
            s += decimalText(i);
            s += i % 2 ? u". " : u") ";
            while (s.size() < start + step) s += filler.substr(0, start + step - s.size());
        }
        s.resize(kPageChars, u' ');
        return s;
    }();
    return page;
}

std::int64_t totalBytes(const std::vector<std::u16string>& texts) {
    std::int64_t bytes = 0;
    for (const std::u16string& t : texts) bytes += static_cast<std::int64_t>(t.size() * 2);
    return bytes;
}

void copyEach(benchmark::State& state, const std::vector<std::u16string>& texts) {
    std::u16string copy;
    for (auto _ : state) {
        for (const std::u16string& t : texts) {
            copy = t;
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
    state.SetBytesProcessed(state.iterations() * totalBytes(texts));
}

// ---- parsing and serialising ----

void BM_CopyUrlsBaseline(benchmark::State& state) { copyEach(state, typicalUrls()); }
BENCHMARK(BM_CopyUrlsBaseline)->Unit(benchmark::kMillisecond);

void BM_ParseAndSerializeUrls(benchmark::State& state) {
    KXURL url;
    StrStoreW out;
    int parsed = 0;
    for (auto _ : state) {
        parsed = 0;
        for (const std::u16string& t : typicalUrls()) {
            parsed += url.parse(t.c_str(), nullptr);
            url.serialize(out, 0);
            benchmark::DoNotOptimize(out.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kUrlCount);
    state.SetBytesProcessed(state.iterations() * totalBytes(typicalUrls()));
    state.counters["parsed"] = parsed;
}
BENCHMARK(BM_ParseAndSerializeUrls)->Unit(benchmark::kMillisecond);

// ---- links in text ----

void BM_CopyPageBaseline(benchmark::State& state) {
    const std::u16string& page = pageWithAddresses();
    StrStoreW s(0, page.size() + 1);
    for (auto _ : state) {
        s.setStringAndStringLength(page.c_str(), static_cast<int>(page.size()));
        benchmark::DoNotOptimize(s.buffer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size() * 2));
}
BENCHMARK(BM_CopyPageBaseline)->Unit(benchmark::kMillisecond);

// The copy of the page is timed too, so the baseline above is the floor of this figure.
void BM_LinkifyUrls(benchmark::State& state) {
    const std::u16string& page = pageWithAddresses();
    StrStoreW s(0, page.size() + 1);
    for (auto _ : state) {
        s.setStringAndStringLength(page.c_str(), static_cast<int>(page.size()));
        linkifyUrls(s, state.range(0) != 0);
        benchmark::DoNotOptimize(s.buffer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size() * 2));
    state.counters["output_chars"] = s.length;
}
BENCHMARK(BM_LinkifyUrls)->Arg(0)->Arg(1)->ArgName("escapeHref")->Unit(benchmark::kMillisecond);

// ---- domains ----

void BM_CopyHostsBaseline(benchmark::State& state) { copyEach(state, asciiHosts()); }
BENCHMARK(BM_CopyHostsBaseline)->Unit(benchmark::kMillisecond);

void BM_DomainToAsciiAsciiHosts(benchmark::State& state) {
    StrStoreW out;
    int converted = 0;
    for (auto _ : state) {
        converted = 0;
        for (const std::u16string& h : asciiHosts()) {
            converted += domainToASCII(out, h, /*useStd3Rules=*/false, /*checkLengths=*/true, nullptr);
            benchmark::DoNotOptimize(out.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kHostCount);
    state.SetBytesProcessed(state.iterations() * totalBytes(asciiHosts()));
    state.counters["converted"] = converted;
}
BENCHMARK(BM_DomainToAsciiAsciiHosts)->Unit(benchmark::kMillisecond);

}  // namespace
