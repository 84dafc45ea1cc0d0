// fiec_bench.cpp - 100,000 web requests written as "<FIEC>" blocks into one list of lines and read back, as a
// large older-format target list holds them, beside a plain loop that formats the same lines into a vector of
// strings and parses them back into a plain struct, in the same run.
//
// The typical request of a target carries an address, an agent, an accept-language, flags and a POST body. A
// second pair adds a user name and a password: the record scrambles and unscrambles them, while the plain loop
// only copies the scrambled texts, so that pair shows what the scrambler costs.
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "document/fileinfoextraclass.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRequests = 100000;

/// The private folder of the scrambler's key, made once for the run.
BenchFolder& keyFolder() {
    static BenchFolder folder("zolfiecbench");
    static const bool keySet = setenv("ZOLVANE_SCRAMBLE_KEY", (folder.path / "scramble.key").c_str(), 1) == 0;
    (void)keySet;
    return folder;
}

std::unique_ptr<fileinfoextraclass> makeRequest(bool withCredentials) {
    keyFolder();
    auto request = std::make_unique<fileinfoextraclass>();
    request->url.setString(u"https://www.example.com/products/catalogue/page-0042.html?sort=price#reviews");
    request->agent = agentStrings().find(u"Mozilla/5.0 (X11; Linux x86_64) Tester/1.0");
    request->acceptLanguage.setString(u"en-GB, en;q=0.8, de;q=0.5");
    request->postData = std::make_unique<StrStoreW>(u"query=widgets&page=2");
    request->flags = fileinfoextraclass::kHttp10 | fileinfoextraclass::kNoCookies;
    if (withCredentials) {
        request->flags |= fileinfoextraclass::kSendCredentials;
        request->credentials = std::make_unique<KXAuthStore>();
        request->credentials->username.setString(u"inspector");
        request->credentials->password.setString(u"correct horse battery");
    }
    return request;
}

void writeAndRead(benchmark::State& state, bool withCredentials) {
    const std::unique_ptr<fileinfoextraclass> request = makeRequest(withCredentials);
    for (auto _ : state) {
        FileStoreW lines;
        for (int i = 0; i < kRequests; ++i) writeFIEC(*request, lines);
        std::uint32_t next = 0;
        std::uint32_t flagsSeen = 0;
        while (next < lines.inarray) {
            const std::unique_ptr<fileinfoextraclass> read = readFIEC(lines, next + 1, &next);
            if (!read) std::abort();
            flagsSeen |= read->flags;
        }
        benchmark::DoNotOptimize(flagsSeen);
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

/// The same request as plain strings; credentials as the scrambled texts the block stores.
struct PlainRequest {
    std::u16string url, agent, acceptLanguage, postData, username, password;
    std::uint32_t flags = 0;
    bool post = false;
    int version = -1;
};

PlainRequest plainOf(const fileinfoextraclass& request) {
    PlainRequest plain;
    plain.url = request.url.toU16String();
    plain.agent = request.agent->toU16String();
    plain.acceptLanguage = request.acceptLanguage.toU16String();
    plain.postData = request.postData->toU16String();
    plain.post = true;
    plain.flags = request.flags;
    if (request.credentials) {
        StrStoreW scrambled;
        request.credentials->username.scrambleString(scrambled);
        plain.username = scrambled.toU16String();
        request.credentials->password.scrambleString(scrambled);
        plain.password = scrambled.toU16String();
    }
    return plain;
}

void formatPlain(const PlainRequest& r, std::vector<std::u16string>& lines) {
    lines.emplace_back(u"<FIEC>");
    lines.emplace_back(u"VERSION=2");
    lines.emplace_back(u"AGENT=" + r.agent);
    if (r.post) lines.emplace_back(u"SENDSTREAM=" + r.postData);
    if (!r.acceptLanguage.empty()) lines.emplace_back(u"ACCEPTLANGUAGE=" + r.acceptLanguage);
    lines.emplace_back(u"FLAGS=" + decimalText(r.flags));
    if (!r.password.empty()) lines.emplace_back(u"PASSWORD=" + r.password);
    if (!r.url.empty()) lines.emplace_back(u"URL=" + r.url);
    if (!r.username.empty()) lines.emplace_back(u"USERNAME=" + r.username);
    lines.emplace_back(u"</FIEC>");
}

std::uint32_t plainNumber(std::u16string_view text) {
    std::uint32_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    return value;
}

/// Parses one block from index first; returns the index after its end.
std::size_t parsePlain(const std::vector<std::u16string>& lines, std::size_t first, PlainRequest& r) {
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        const auto take = [&](std::u16string_view key, std::u16string& field) {
            if (!line.starts_with(key)) return false;
            field.assign(line.substr(key.size()));
            return true;
        };
        if (line.starts_with(u"</FIEC>")) return i + 1;
        if (line.starts_with(u"VERSION=")) {
            r.version = static_cast<int>(plainNumber(line.substr(8)));
        } else if (line.starts_with(u"FLAGS=")) {
            r.flags = plainNumber(line.substr(6));
        } else if (take(u"SENDSTREAM=", r.postData)) {
            r.post = true;
        } else if (!take(u"ACCEPTLANGUAGE=", r.acceptLanguage) && !take(u"AGENT=", r.agent) &&
                   !take(u"PASSWORD=", r.password) && !take(u"URL=", r.url)) {
            take(u"USERNAME=", r.username);
        }
    }
    std::abort();
}

void plainWriteAndRead(benchmark::State& state, bool withCredentials) {
    const PlainRequest request = plainOf(*makeRequest(withCredentials));
    for (auto _ : state) {
        std::vector<std::u16string> lines;
        for (int i = 0; i < kRequests; ++i) formatPlain(request, lines);
        std::size_t next = 0;
        std::uint32_t flagsSeen = 0;
        while (next < lines.size()) {
            PlainRequest read;
            next = parsePlain(lines, next + 1, read);
            flagsSeen |= read.flags;
        }
        benchmark::DoNotOptimize(flagsSeen);
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_Fiec_Typical(benchmark::State& state) { writeAndRead(state, /*withCredentials=*/false); }
void BM_Plain_Typical(benchmark::State& state) { plainWriteAndRead(state, /*withCredentials=*/false); }
void BM_Fiec_WithCredentials(benchmark::State& state) { writeAndRead(state, /*withCredentials=*/true); }
void BM_Plain_WithCredentials(benchmark::State& state) { plainWriteAndRead(state, /*withCredentials=*/true); }

}  // namespace

BENCHMARK(BM_Fiec_Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fiec_WithCredentials)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_WithCredentials)->Unit(benchmark::kMillisecond);
