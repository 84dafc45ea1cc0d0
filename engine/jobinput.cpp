// jobinput.cpp - decoding a job's document and joining its lines for the checker.
#include "engine/jobinput.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/strstorew.h"
#include "engine/invalidbytes.h"
#include "platform/base/codepage.h"
#include "platform/base/uniquefd.h"
#include "support/filestorew.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

/// How many of the units from p on (before end) are ASCII other than CR and LF, counted eight at a time: the
/// length of the stretch whose UTF-8 is one byte a unit, copied as it is. Answers a multiple of eight.
std::size_t plainAsciiPrefix(const char16_t* p, const char16_t* end) noexcept {
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - (p + n) >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        const __m128i bad = _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero),
                                                       _mm_cmpeq_epi16(zero, zero)),
                                         _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)));
        if (_mm_movemask_epi8(bad) != 0) break;
        n += 8;
    }
#else
    (void)p;
    (void)end;
#endif
    return n;
}

/// Writes eight ASCII units (as plainAsciiPrefix found them) as eight bytes.
void putAsciiPiece(char* out, const char16_t* p) noexcept {
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
#else
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(p[i]);
#endif
}

// Detection reads a declaration only near the start, as browsers do.
constexpr std::size_t kDeclarationWindow = 1024;

std::u16string errorTextOf(FileStoreW& store, const char16_t* fallback) {
    if (!store.errors || !store.errors->hasError) {
        return fallback;
    }
    return std::u16string(store.errors->getErrorText().c_str());
}

/// The byte-order mark the bytes start with (see choosePage in the foundation: UTF-8, then UTF-16 LE, then BE).
std::int32_t bomKindOf(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ZOLENGINE_BOM_UTF8;
    if (bytes.substr(0, 2) == "\xFF\xFE") return ZOLENGINE_BOM_UTF16LE;
    if (bytes.substr(0, 2) == "\xFE\xFF") return ZOLENGINE_BOM_UTF16BE;
    return ZOLENGINE_BOM_NONE;
}

void takeLines(FileStoreW& store, std::string_view bytes, DecodedDocument& out) {
    out.lines.clear();
    for (std::uint32_t i = 0; i < store.inarray; ++i) {
        const StrStoreW* line = store[i];
        out.lines.emplace_back(line->c_str(), line->length);
    }
    out.codePage = store.codePage;
    out.bomKind = bomKindOf(bytes);
}

bool isWideCodePage(int page) {
    return page == kCodePageUtf16LE || page == kCodePageUtf16BE || page == kCodePageUtf32LE ||
           page == kCodePageUtf32BE;
}

/// The page a charset declaration near the start names, or -1.
int declaredCodePage(std::string_view bytes) {
    const std::string head(bytes.substr(0, kDeclarationWindow));  // detectCharset reads up to a zero byte
    return detectCharsetOfBuffer(head.c_str(), kSniffHtml);
}

}  // namespace

bool decodeDocumentBytes(std::string_view bytes, std::int32_t codePage, DecodedDocument& out,
                         std::u16string& error) {
    out = DecodedDocument{};
    if (bytes.empty()) {
        out.codePage = codePage == ZOLENGINE_AUTOMATIC_CODE_PAGE ? kCodePageUtf8 : codePage;
        return true;
    }
    FileStoreW store;
    store.sniffMode = kSniffHtml;
    const auto load = [&](std::int32_t page, int flags) {
        // fmemopen reads the bytes in place; they are not written.
        std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        if (!file) {
            return FileStoreW::kLoadFailed;
        }
        return loadFileFromStream(store, &file, /*close=*/true, page, flags);
    };
    const bool detect = codePage == ZOLENGINE_AUTOMATIC_CODE_PAGE;
    const bool bom = bomKindOf(bytes) != ZOLENGINE_BOM_NONE;
    const int declared = detect && !bom ? declaredCodePage(bytes) : -1;
    // A declaration the engine could read in ASCII cannot stand in UTF-16 or UTF-32 bytes: browsers ignore it.
    const bool declarationIgnored = isWideCodePage(declared);
    int flags = FileStoreW::kLoadAnsiAsUtf8 | (declarationIgnored ? 0 : FileStoreW::kLoadSniffCharset);
    if (declarationIgnored) flags |= FileStoreW::kLoadNoUnicodeTest;
    if (load(codePage, flags) != 1) {
        error = errorTextOf(store, u"cannot read the document's bytes");
        return false;
    }
    const bool replaced = store.numbers[FileStoreW::kDecodedWithReplacements] == 1;
    if (detect && !bom && store.codePage == kCodePageUtf8 && replaced && (declared < 0 || declarationIgnored)) {
        // Neither a mark nor a declaration says UTF-8, and the bytes are not: a legacy page.
        if (load(kCodePageWindows1252, 0) != 1) {
            error = errorTextOf(store, u"cannot read the document's bytes");
            return false;
        }
    } else if (store.codePage == kCodePageUtf8 && replaced) {
        out.invalidBytes = findInvalidUtf8(bom ? bytes.substr(3) : bytes);
    }
    takeLines(store, bytes, out);
    return true;
}

bool readFileBytes(const std::u16string& path, std::uint64_t maxBytes, std::string& bytes, std::u16string& error) {
    const std::string name = utf16ToUtf8(path);
    const auto fail = [&](int number) {
        error = u"cannot read \"" + path + u"\": " + utf8ToUtf16(std::strerror(number));
        return false;
    };
    bytes.clear();
    // O_NONBLOCK: a named pipe must not hold the run; only regular files are read.
    const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return fail(errno);
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return fail(errno);
    if (!S_ISREG(info.st_mode)) return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return fail(EFBIG);
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return fail(EFBIG);
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

bool readDocumentFile(const std::u16string& path, std::int32_t codePage, DecodedDocument& out,
                      std::u16string& error) {
    std::string bytes;
    if (!readFileBytes(path, kMaxDocumentFileBytes, bytes, error)) return false;
    return decodeDocumentBytes(bytes, codePage, out, error);
}

std::string joinLinesAsUtf8(const std::deque<std::u16string>& lines) {
    // Two passes: the exact length first, so the text is allocated once and written through a pointer (a large
    // page is tens of megabytes, and appending byte by byte cost more than the rest of the conversion).
    std::size_t bytes = 0;
    for (const std::u16string& line : lines) {
        const std::size_t n = line.size();
        bytes += n + 1;
        for (std::size_t i = plainAsciiPrefix(line.data(), line.data() + n); i < n; ++i) {
            const char16_t c = line[i];
            if (c < 0x80) continue;
            if (c < 0x800) {
                bytes += 1;
            } else if (isSurrogatePairAt(line, i)) {
                bytes += 2;  // four bytes for two units
                ++i;
            } else {
                bytes += 2;  // three bytes, U+FFFD for a lone surrogate too
            }
        }
    }
    std::string text(bytes, '\0');
    char* out = text.data();
    for (const std::u16string& line : lines) {
        const char16_t* p = line.data();
        const char16_t* const end = p + line.size();
        while (p < end) {
            // Mostly ASCII: whole pieces of eight copied at once.
            const std::size_t plain = plainAsciiPrefix(p, end);
            for (std::size_t k = 0; k < plain; k += 8) putAsciiPiece(out + k, p + k);
            out += plain;
            p += plain;
            if (p == end) break;
            char32_t c = *p++;
            if (c < 0x80) {
                *out++ = c == u'\r' || c == u'\n' ? ' ' : static_cast<char>(c);
                continue;
            }
            if (isHighSurrogate(static_cast<char16_t>(c)) && p < end && isLowSurrogate(*p)) {
                c = surrogatePairCodePoint(static_cast<char16_t>(c), *p++);
            } else if (isSurrogate(c)) {
                c = 0xFFFD;
            }
            if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *out++ = static_cast<char>(0xF0 | (c >> 18));
                *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        *out++ = '\n';
    }
    return text;
}

}  // namespace engine
