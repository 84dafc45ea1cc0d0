// escape_bench.cpp - speed of escaping, character references, URL and base64 encoding and UTF-8 decoding,
// beside plain loops doing the same work.
//
// Every figure is in bytes of input per second: UTF-16 text counts two bytes a character, base64 and UTF-8
// input one a byte. Each baseline works in memory allocated and touched before its timed loop: memcpy of the
// same number of bytes, a scan-and-copy loop for references and validity, a naive decoder for UTF-8.
#include "core/base64.h"
#include "core/char16.h"
#include "core/codepoints.h"
#include "core/entities.h"
#include "core/kxalloc.h"
#include "core/strstorew.h"
#include "platform/base/codepage.h"
#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextChars = 10'000'000;  // 20 MB of UTF-16
constexpr std::size_t kBase64Bytes = 30'000'000;

std::u16string repeatTo(const std::u16string& piece, std::size_t chars) {
    std::u16string s;
    s.reserve(chars + piece.size());
    while (s.size() < chars) s += piece;
    s.resize(chars);
    return s;
}

// A page of 10 million characters with 1 million references: named (HTML 4 and HTML5), decimal,
// hexadecimal, a two-code-point name that stays, an unknown name, in ordinary text.
const std::u16string& pageWithReferences() {
    static const std::u16string page = [] {
        const std::u16string refs[] = {u"&amp;", u"&eacute;", u"&#65;", u"&#x20AC;", u"&rarr;",
                                       u"&langle;", u"&nbsp;", u"&NotEqualTilde;", u"&bogus;", u"&lt;"};
        std::u16string s;
        s.reserve(kTextChars + 64);
        for (int i = 0; i < 1'000'000; ++i) {
            s += refs[i % 10];
            // Ordinary text fills the page to its size: 10 million characters in all.
            s.append(i % 2 ? 3 : 2, u'x');
        }
        s += std::u16string(kTextChars > s.size() ? kTextChars - s.size() : 0, u'y');
        return s;
    }();
    return page;
}

// Ten million characters with an "&" and a letter every five and no ";" anywhere.
const std::u16string& ampersandsWithoutSemicolon() {
    static const std::u16string text = repeatTo(u"&a b ", kTextChars);
    return text;
}

const std::u16string& htmlText() {
    static const std::u16string text =
        repeatTo(u"<p class=\"note\">Fish & chips cost < \u00A35 > it's \"cheap\"</p>\n", kTextChars);
    return text;
}

const std::u16string& urlText() {
    static const std::u16string text = repeatTo(u"K\u00F6ln search?q=fish & chips/\u20AC 5~x.y_z-", kTextChars);
    return text;
}

const std::u16string& mixedText() {
    static const std::u16string text =
        repeatTo(u"Plain ASCII text, Gr\u00FC\u00DFe, \u20AC 42, \U0001F600 and \uFDD0 here.\n", kTextChars);
    return text;
}

const std::string& binaryBytes() {
    static const std::string bytes = [] {
        std::string b(kBase64Bytes, '\0');
        std::uint32_t x = 12345;
        for (auto& c : b) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

std::int64_t utf16Bytes(const std::u16string& s) { return static_cast<std::int64_t>(s.size() * 2); }

// Runs op on a copy of text each iteration; the copy is not timed. The copy goes into the block the last
// run left, so the timing is not one of page faults of the setting-up.
template <class Op>
void onCopies(benchmark::State& state, const std::u16string& text, Op op) {
    StrStoreW s(0, text.size() + 1);
    for (auto _ : state) {
        state.PauseTiming();
        s.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
        state.ResumeTiming();
        op(s);
        benchmark::DoNotOptimize(s.buffer);
    }
    state.SetBytesProcessed(state.iterations() * utf16Bytes(text));
}

void memcpyBaseline(benchmark::State& state, std::size_t bytes) {
    std::vector<char> from(bytes, 'a'), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// ---- character references ----

void BM_DecodeEntities1MReferences(benchmark::State& state) {
    int decoded = 0;
    onCopies(state, pageWithReferences(),
             [&](StrStoreW& s) { decoded = s.decodeEntities(StrStoreW::kEntitiesCountDecoded); });
    state.counters["decoded"] = decoded;
}
BENCHMARK(BM_DecodeEntities1MReferences)->Unit(benchmark::kMillisecond);

int acceptNothing(const char16_t*, int, void*) { return 0; }

void BM_DecodeEntities1MReferencesWithCallback(benchmark::State& state) {
    onCopies(state, pageWithReferences(), [](StrStoreW& s) { s.decodeEntities(acceptNothing, nullptr, 0); });
}
BENCHMARK(BM_DecodeEntities1MReferencesWithCallback)->Unit(benchmark::kMillisecond);

void BM_DecodeEntitiesAmpersandsNoSemicolon(benchmark::State& state) {
    int unresolved = 0;
    onCopies(state, ampersandsWithoutSemicolon(), [&](StrStoreW& s) {
        unresolved = s.decodeEntities(acceptNothing, nullptr, StrStoreW::kEntitiesCountUnresolved);
    });
    state.counters["unresolved"] = unresolved;
}
BENCHMARK(BM_DecodeEntitiesAmpersandsNoSemicolon)->Unit(benchmark::kMillisecond);

// ---- escaping and URLs ----

void BM_EscapeHtml(benchmark::State& state) {
    const StrStoreW source{std::u16string_view(htmlText())};
    StrStoreW target;
    for (auto _ : state) {
        StrStoreW::escapeHtml(target, source, nullptr, 0);
        benchmark::DoNotOptimize(target.buffer);
    }
    state.SetBytesProcessed(state.iterations() * utf16Bytes(htmlText()));
}
BENCHMARK(BM_EscapeHtml)->Unit(benchmark::kMillisecond);

void BM_UrlEncode(benchmark::State& state) {
    StrStoreW target;
    for (auto _ : state) {
        target.urlEncode(urlText().c_str(), 0);
        benchmark::DoNotOptimize(target.buffer);
    }
    state.SetBytesProcessed(state.iterations() * utf16Bytes(urlText()));
    state.counters["output_chars"] = target.length;
}
BENCHMARK(BM_UrlEncode)->Unit(benchmark::kMillisecond);

void BM_UrlDecode(benchmark::State& state) {
    static const std::u16string encoded = StrStoreW().urlEncode(urlText().c_str(), 0).toU16String();
    onCopies(state, encoded, [](StrStoreW& s) { s.urlDecode(0); });
}
BENCHMARK(BM_UrlDecode)->Unit(benchmark::kMillisecond);

// ---- base64 ----

void BM_Base64Encode(benchmark::State& state) {
    const std::string& bytes = binaryBytes();
    for (auto _ : state) {
        std::size_t length = 0;
        char* text = base64Encode(bytes.data(), bytes.size(), &length);
        benchmark::DoNotOptimize(text);
        kxFree(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state) {
    static const std::string text = [] {
        std::size_t length = 0;
        char* t = base64Encode(binaryBytes().data(), binaryBytes().size(), &length);
        std::string s(t, length);
        kxFree(t);
        return s;
    }();
    for (auto _ : state) {
        std::size_t count = 0;
        std::uint8_t* bytes = base64Decode(text.data(), text.size(), &count);
        benchmark::DoNotOptimize(bytes);
        kxFree(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

// ---- validity and UTF-8 ----

void BM_ReplaceInvalidCharacters(benchmark::State& state) {
    initCharacterTables();
    int replaced = 0;
    onCopies(state, mixedText(), [&](StrStoreW& s) { replaceInvalidCharacters(s, &replaced); });
    state.counters["replaced"] = replaced;
}
BENCHMARK(BM_ReplaceInvalidCharacters)->Unit(benchmark::kMillisecond);

void BM_ConvertUnicodeToUtf8(benchmark::State& state) {
    const StrStoreW text{std::u16string_view(mixedText())};
    char* buffer = nullptr;
    int size = 0;
    for (auto _ : state) {
        const int n = text.convertUnicodeToUtf8(&buffer, &size, 0);
        benchmark::DoNotOptimize(n);
    }
    kxFree(buffer);
    state.SetBytesProcessed(state.iterations() * utf16Bytes(mixedText()));
}
BENCHMARK(BM_ConvertUnicodeToUtf8)->Unit(benchmark::kMillisecond);

// ---- baselines ----

void BM_BaselineMemcpy20MB(benchmark::State& state) { memcpyBaseline(state, 2 * kTextChars); }
BENCHMARK(BM_BaselineMemcpy20MB)->Unit(benchmark::kMillisecond);

void BM_BaselineMemcpy30MB(benchmark::State& state) { memcpyBaseline(state, kBase64Bytes); }
BENCHMARK(BM_BaselineMemcpy30MB)->Unit(benchmark::kMillisecond);

void BM_BaselineMemcpy40MB(benchmark::State& state) { memcpyBaseline(state, kBase64Bytes / 3 * 4); }
BENCHMARK(BM_BaselineMemcpy40MB)->Unit(benchmark::kMillisecond);

// ---- plain loops doing the same work in warm memory ----

// Entity decoding, the plainest way: copy the text unit by unit into a warm buffer, noting each "&".
void BM_BaselineScanCopyEntities(benchmark::State& state) {
    const std::u16string& text = pageWithReferences();
    std::vector<char16_t> out(text.size() + 1, 1);
    std::size_t ampersands = 0;
    for (auto _ : state) {
        ampersands = 0;
        std::size_t o = 0;
        for (const char16_t c : text) {
            ampersands += c == u'&';
            out[o++] = c;
        }
        out[o] = 0;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ampersands"] = static_cast<double>(ampersands);
    state.SetBytesProcessed(state.iterations() * utf16Bytes(text));
}
BENCHMARK(BM_BaselineScanCopyEntities)->Unit(benchmark::kMillisecond);

// Entity decoding done the plainest way, into a warm buffer: a unit at a time, and at each "&" that starts a
// reference the one-reference decoder (decodeEntityAt), which reads the name a character at a time. Same
// output and count as BM_DecodeEntities1MReferences; the baseline its ratio is taken against.
void BM_BaselinePlainDecodeEntities(benchmark::State& state) {
    const std::u16string& text = pageWithReferences();
    std::vector<char16_t> out(text.size() + 1, 1);
    int decoded = 0;
    for (auto _ : state) {
        decoded = 0;
        std::size_t o = 0;
        const char16_t* t = text.c_str();
        for (std::size_t i = 0; i < text.size(); ++i) {
            int length = 0;
            if (t[i] == u'&' && startsEntityReference(t[i + 1])) {
                if (const char16_t c = decodeEntityAt(t + i + 1, &length, 0)) {
                    out[o++] = c;
                    ++decoded;
                    i += static_cast<std::size_t>(length);
                    continue;
                }
            }
            out[o++] = t[i];
        }
        out[o] = 0;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["decoded"] = decoded;
    state.SetBytesProcessed(state.iterations() * utf16Bytes(text));
}
BENCHMARK(BM_BaselinePlainDecodeEntities)->Unit(benchmark::kMillisecond);

// Validity, the plainest way: copy each unit into a warm buffer, "?" for surrogates, non-characters and the
// controls other than tab, LF and CR.
void BM_BaselineScanCopyValidity(benchmark::State& state) {
    const std::u16string& text = mixedText();
    std::vector<char16_t> out(text.size() + 1, 1);
    for (auto _ : state) {
        std::size_t o = 0;
        for (const char16_t c : text) {
            const bool bad = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) ||
                             (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE;
            out[o++] = bad ? u'?' : c;
        }
        out[o] = 0;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * utf16Bytes(text));
}
BENCHMARK(BM_BaselineScanCopyValidity)->Unit(benchmark::kMillisecond);

// ---- UTF-8 to UTF-16 ----

const std::string& mixedUtf8() {
    static const std::string bytes = utf16ToUtf8(mixedText());
    return bytes;
}

// The conversion as setStringFromCodePage makes it: one call into a warm block of a unit per byte.
void BM_Utf8ToUtf16(benchmark::State& state) {
    const std::string& bytes = mixedUtf8();
    const auto n = static_cast<std::int64_t>(bytes.size());
    std::vector<char16_t> out(bytes.size() + 1, 1);
    std::int64_t units = 0;
    for (auto _ : state) {
        units = kxMultiByteToWide(kCodePageUtf8, 0, bytes.data(), n, out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(units);
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);

// The plainest decoder: one sequence at a time by its lead byte, without validation or a fast path.
void BM_BaselineNaiveUtf8ToUtf16(benchmark::State& state) {
    const std::string& text = mixedUtf8();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::vector<char16_t> out(n + 1, 1);
    std::size_t o = 0;
    for (auto _ : state) {
        o = naiveUtf8ToUtf16(p, n, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(o);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_BaselineNaiveUtf8ToUtf16)->Unit(benchmark::kMillisecond);

}  // namespace
