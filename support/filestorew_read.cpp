// filestorew_read.cpp - reading whole text files into a store and detecting their encoding.
//
// A file is read into one buffer of its size + 2 bytes and decoded once. UTF-16 files are decoded in that
// buffer itself, which the store's text then takes over; every other page is converted into the text and the
// buffer freed before the text is split into lines. Decoding never stops at a zero byte or unit: the text
// keeps every character of the file, so a later save writes it back whole.
#include "support/filestorew.h"
#include "support/filestorew_p.h"

#include "core/char16.h"
#include "core/charsets.h"
#include "core/codepoints.h"
#include "core/kxalloc.h"
#include "core/textsearch.h"
#include "platform/base/codepage.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kOpenTries = 5;
// Bytes detectFileEncoding reads.
constexpr std::size_t kSniffBytes = 1024;
// Characters of the decoded text given back at a time while it is split into lines.
constexpr std::uint32_t kGiveBackChars = 1u << 20;
// Largest file read: its text must fit one string.
constexpr std::int64_t kMaxFileBytes = INT_MAX - 2;

using Store = FileStoreW;

using ByteBuffer = KxBlock<char>;

// Closes a stream on every way out unless it was handed back.
class StreamCloser {
public:
    explicit StreamCloser(std::FILE** file) noexcept : file_(file) {}
    ~StreamCloser() { close(); }
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;
    void close() noexcept {
        if (file_ && *file_) {
            std::fclose(*file_);
            *file_ = nullptr;
        }
    }

private:
    std::FILE** file_;
};

bool hasUtf8Mark(const unsigned char* b, std::int64_t size) {
    return size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}
bool hasUtf16LEMark(const unsigned char* b, std::int64_t size) { return size >= 2 && b[0] == 0xFF && b[1] == 0xFE; }
bool hasUtf16BEMark(const unsigned char* b, std::int64_t size) { return size >= 2 && b[0] == 0xFE && b[1] == 0xFF; }

// The Unicode test of a byte buffer (ASCII16, signature and null-byte tests together): an even size of at
// least 2 with a zero byte in it.
bool looksLikeUtf16(const char* bytes, std::int64_t size) {
    return size >= 2 && size % 2 == 0 && std::memchr(bytes, 0, static_cast<std::size_t>(size)) != nullptr;
}

// Takes the buffer's UTF-16 units (after skip bytes of a mark) as the store's text, swapping them when the
// file's byte order is not the machine's. The buffer holds size + 2 bytes, so the terminator always fits.
void adoptUtf16(Store& store, ByteBuffer& buffer, std::int64_t size, std::int64_t skip, bool bigEndian) {
    const std::int64_t units = (size - skip) / 2;
    char* bytes = buffer.get();
    if (skip != 0) std::memmove(bytes, bytes + skip, static_cast<std::size_t>(units * 2));
    auto* text = reinterpret_cast<char16_t*>(bytes);
    if (bigEndian != (std::endian::native == std::endian::big)) swapByteOrder16(text, static_cast<std::size_t>(units));
    text[units] = 0;
    store.text.attachBuffer(reinterpret_cast<char16_t*>(buffer.release()), static_cast<int>(units));
}

// Every CR CR LF becomes one CR, in place.
void foldCRCRLF(StrStoreW& text) {
    char16_t* t = text.buffer;
    std::uint32_t w = 0;
    for (std::uint32_t r = 0; r < text.length;) {
        if (r + 2 < text.length && t[r] == u'\r' && t[r + 1] == u'\r' && t[r + 2] == u'\n') {
            t[w++] = u'\r';
            r += 3;
        } else {
            t[w++] = t[r++];
        }
    }
    text.removeLastChars(static_cast<int>(text.length - w));
}

std::FILE* openForReading(const char16_t* name, const char16_t* mode, int& error) {
    // "e": close-on-exec, so a program started meanwhile never inherits the descriptor.
    const std::string streamMode = utf16ToUtf8(mode ? mode : u"rb") + "e";
    std::FILE* file = std::fopen(utf16ToUtf8(name).c_str(), streamMode.c_str());
    if (!file) {
        error = errno;
        return nullptr;
    }
    // A folder opens as a stream here but holds no text: refuse it as the open would elsewhere.
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        error = EISDIR;
        return nullptr;
    }
    return file;
}

// ---- the charset sniffer ----

bool isSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isNameByte(char c) { return isAsciiAlnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

bool codePageOfName(const std::string& name, int& codePage) {
    std::u16string wide(name.begin(), name.end());  // charset names are ASCII; other bytes widen as Latin-1
    for (std::size_t i = 0; i < name.size(); ++i) wide[i] = static_cast<unsigned char>(name[i]);
    const int found = getCodePageFromCharset(wide.c_str());
    if (found == -1) return false;
    codePage = found;
    return true;
}

bool sniffXmlDeclaration(const char* p, int& codePage) {
    const char* start = p + 5;
    const char* q = start;
    while (*q && *q != '\r' && *q != '\n' && *q != '?' && q[1] != '>') ++q;
    if (!(*q == '?' && q[1] == '>')) return false;  // the declaration must end with "?>" on its first line
    const std::string declaration(start, q);
    const int at = findStringNoCaseA(declaration.c_str(), "encoding");
    if (at < 0) return false;
    const auto open = declaration.find('"', static_cast<std::size_t>(at));
    if (open == std::string::npos) return false;
    const auto close = declaration.find('"', open + 1);
    if (close == std::string::npos) return false;
    return codePageOfName(declaration.substr(open + 1, close - open - 1), codePage);
}

bool sniffStyleSheet(const char* p, int& codePage) {
    if (std::strncmp(p, "@charset", 8) != 0) return false;
    const char* q = p + 8;
    auto toQuote = [](const char* s) {
        while (*s && *s != '\r' && *s != '\n' && *s != '"') ++s;
        return s;
    };
    const char* open = toQuote(q);
    if (*open != '"') return false;
    const char* close = toQuote(open + 1);
    if (*close != '"') return false;
    return codePageOfName(std::string(open + 1, close), codePage);
}

bool sniffMetaCharset(const char* p, int& codePage) {
    const int meta = findStringNoCaseA(p, "<meta");
    if (meta < 0) return false;
    const int charset = findStringNoCaseA(p + meta, "charset=");
    if (charset < 0) return false;
    const char* value = p + meta + charset + 8;
    std::string window;
    for (int i = 0; i < 32 && value[i]; ++i) window += value[i];
    std::size_t i = 0;
    while (i < window.size() && isSpaceByte(window[i])) ++i;
    if (i >= window.size()) return false;
    if (window[i] == '"' || window[i] == '\'') {
        ++i;
    } else if (!isAsciiLetter(static_cast<unsigned char>(window[i]))) {
        return false;
    }
    std::size_t end = i;
    while (end < window.size() && isNameByte(window[end])) ++end;
    return codePageOfName(window.substr(i, end - i), codePage);
}

bool startsWithPrefixNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        const char16_t a = asciiToLower(static_cast<unsigned char>(*text));
        const char16_t b = asciiToLower(static_cast<unsigned char>(*prefix));
        if (a != b) return false;  // the text's terminator ends the comparison here too
    }
    return true;
}

}  // namespace

// ---- loading ------------------------------------------------------------------------------------------------

int loadFileEx(FileStoreW& store, const char16_t* name, const char16_t* mode, int codePage, int flags) {
    if (!name) return Store::kLoadFailed;
    const std::size_t n = char16Length(name);
    if (n >= 2 && name[0] == u'"' && name[n - 1] == u'"') {
        const std::u16string inner(name + 1, n - 2);
        return loadFileEx(store, inner.c_str(), mode, codePage, flags);
    }

    const int tries = (flags & Store::kLoadRetryOpen) ? kOpenTries : 1;
    int made = 0;
    int error = 0;
    std::FILE* file = nullptr;
    while (!file && made < tries) {
        if (made != 0) std::this_thread::sleep_for(Store::openRetryPause());
        ++made;
        file = openForReading(name, mode, error);
    }
    if (!file) {
        const std::u16string message = u"loadFileEx() can't open \"" + std::u16string(name) + u"\" in " +
                                       decimalText(made) + u" try(ies); _wfopen_s() error " + decimalText(error);
        store.recordError(Store::kErrorCannotOpen, message.c_str());
        return Store::kLoadFailed;
    }
    constexpr int kPassed = Store::kLoadFoldCRCRLF | Store::kLoadNoUnicodeTest | Store::kLoadSniffCharset |
                            Store::kLoadAnsiAsUtf8;
    const int result = loadFileFromStream(store, &file, /*close=*/true, codePage, flags & kPassed);
    store.fileName.setString(name);
    return result;
}

int loadFileFromStream(FileStoreW& store, std::FILE** file, bool close, int codePage, int flags) {
    if (!file || !*file) {
        store.recordError(Store::kErrorNullFile, u"loadFileEx() passed a NULL FILE *");
        return Store::kLoadFailed;
    }
    StreamCloser closer(close ? file : nullptr);
    const std::int32_t sniffMode = store.sniffMode;
    store.clear();
    store.sniffMode = sniffMode;
    if (loadWholeFile(store, *file, codePage, flags) == 1) {
        closer.close();
        store.splitTextIntoLines();
        return 1;
    }
    auto errors = std::move(store.errors);
    store.clear();
    store.errors = std::move(errors);
    return Store::kLoadFailed;
}

int loadWholeFile(FileStoreW& store, std::FILE* file, int codePage, int flags) {
    if (!file) return Store::kLoadFailed;
    if (::fseeko(file, 0, SEEK_END) != 0) {
        store.recordError(Store::kErrorSeekEnd, u"fseek() failed in loadWholeFile()");
        return Store::kLoadFailed;
    }
    const std::int64_t size = ::ftello(file);
    if (size == -1) {
        store.recordError(Store::kErrorTell, u"ftell() failed in loadWholeFile()");
        return Store::kLoadFailed;
    }
    if (size == 0) {
        store.text.setStringLength(1, nullptr);
        store.numbers[Store::kDecodedLength] = 0;
        return 1;
    }
    if (::fseeko(file, 0, SEEK_SET) != 0) {
        store.recordError(Store::kErrorSeekStart, u"fseek() failed in loadWholeFile()");
        return Store::kLoadFailed;
    }
    ByteBuffer buffer;
    if (size <= kMaxFileBytes) buffer.reset(static_cast<char*>(kxMalloc(static_cast<std::size_t>(size) + 2)));
    if (!buffer) {
        store.recordError(Store::kErrorNoBuffer, u"new char[] failed in loadWholeFile()");
        return Store::kLoadFailed;
    }
    char* bytes = buffer.get();
    if (std::fread(bytes, 1, static_cast<std::size_t>(size), file) != static_cast<std::size_t>(size)) {
        store.recordError(Store::kErrorRead, u"fread() failed in loadWholeFile()");
        return Store::kLoadFailed;
    }
    bytes[size] = 0;
    bytes[size + 1] = 0;

    // Detection: mark, then the caller's page, then the declared charset, then the Unicode test.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    int page = kCodePageAnsi;
    bool decided = true;
    if (hasUtf8Mark(b, size)) {
        page = kCodePageUtf8;
        store.writeBom = 1;
    } else if (hasUtf16LEMark(b, size)) {
        page = kCodePageUtf16LE;
        store.writeBom = 1;
    } else if (hasUtf16BEMark(b, size)) {
        page = kCodePageUtf16BE;
        store.writeBom = 1;
    } else if (codePage >= 0) {
        page = codePage;
        decided = page == kCodePageUtf8;
    } else {
        decided = (flags & Store::kLoadSniffCharset) && detectCharset(bytes, 0, page, store.sniffMode, nullptr, 0);
    }
    if (!decided && !(flags & Store::kLoadNoUnicodeTest) && looksLikeUtf16(bytes, size)) {
        page = kCodePageUtf16LE;
        store.writeBom = hasUtf16LEMark(b, size) ? 1 : 0;  // the signature test; a mark was taken above
    }
    if ((flags & Store::kLoadAnsiAsUtf8) && page == kCodePageAnsi) page = kCodePageUtf8;

    bool failed = false;
    std::int64_t decoded = 0;
    switch (page) {
    case kCodePageAnsi:
        store.text.setStringFromCodePage(bytes, size, kCodePageAnsi, 0);
        decoded = size;
        break;
    case kCodePageUtf16LE:
    case kCodePageUtf16BE: {
        // Only a mark of the page's own byte order is skipped: a page given by the caller or a declaration
        // may come without one, and its first character is then text.
        const bool big = page == kCodePageUtf16BE;
        const std::int64_t skip = (big ? hasUtf16BEMark(b, size) : hasUtf16LEMark(b, size)) ? 2 : 0;
        adoptUtf16(store, buffer, size, skip, big);
        decoded = (size - skip) / 2;
        break;
    }
    case kCodePageUtf8: {
        const std::int64_t skip = hasUtf8Mark(b, size) ? 3 : 0;
        store.text.setStringFromCodePage(bytes + skip, size - skip, kCodePageUtf8, 0);
        decoded = store.text.length;
        break;
    }
    default:
        failed = store.text.setStringFromCodePage(bytes, size, page, 0) < 0;
        decoded = store.text.length;
        break;
    }
    store.numbers[Store::kDecodedLength] = static_cast<std::int32_t>(decoded);
    store.codePage = page;
    buffer.reset();
    if (flags & Store::kLoadFoldCRCRLF) foldCRCRLF(store.text);
    if (failed) {
        const std::u16string message =
            u"setStringFromCodePage() failed in loadWholeFile(), unsupported codepage " + decimalText(page) + u"?";
        store.recordError(Store::kErrorUnsupportedCodePage, message.c_str());
        return Store::kLoadFailed;
    }
    return 1;
}

void FileStoreW::splitTextIntoLines() {
    deleteLines();
    firstBreakKind = 0;
    numbers[kLastLineOpen] = 0;
    text.values[StrStoreExW::kReadPosition] = 0;

    // Where each line lies, cut as getNextLine cuts: at CR, LF or CR LF (LF CR is two breaks).
    struct Span {
        std::uint32_t start, length;
    };
    std::vector<Span> spans;
    const auto failure = [&spans] {
        return u"FileStoreW::splitTextIntoLines(): can't allocate memory, lines: " + decimalText(spans.size());
    };
    guardAllocation(failure, [&] {
        const char16_t* t = text.c_str();
        const std::uint32_t n = text.length;
        for (std::uint32_t pos = 0; pos < n;) {
            std::uint32_t end = pos;
            while (end < n && t[end] != u'\r' && t[end] != u'\n') ++end;
            spans.push_back({pos, end - pos});
            if (end == n) break;
            const bool crlf = t[end] == u'\r' && end + 1 < n && t[end + 1] == u'\n';
            if (spans.size() == 1) {
                firstBreakKind = crlf ? StrStoreExW::kBreakCRLF : t[end] == u'\r' ? StrStoreExW::kBreakCR
                                                                                   : StrStoreExW::kBreakLF;
            }
            pos = end + (crlf ? 2 : 1);
        }
    });
    const auto count = static_cast<std::uint32_t>(spans.size());
    updateArrayLength(count);

    // The lines are made from the last to the first, and the text behind them is given back as they are:
    // the file is held as text or as lines, never wholly as both.
    // A failure part-way leaves the store cleared: the lines made so far stand beyond inarray, where no
    // clearing of the array looks, and are deleted here.
    struct Unfinished {
        FileStoreW& store;
        std::uint32_t count;
        bool done = false;
        ~Unfinished() {
            if (done) return;
            for (std::uint32_t j = 0; j < count; ++j) {
                delete static_cast<StrStoreW*>(store.items[j]);
                store.items[j] = nullptr;
            }
            store.clear();
        }
    } unfinished{*this, count};
    std::uint32_t keptUpTo = text.length;
    for (std::uint32_t i = count; i-- > 0;) {
        const Span span = spans[i];
        items[i] = new StrStoreW(std::u16string_view(text.c_str() + span.start, span.length));
        if (keptUpTo - span.start >= kGiveBackChars) {
            text.removeLastChars(static_cast<int>(text.length - span.start));
            text.shrinkToFit();
            keptUpTo = span.start;
        }
    }
    inarray = count;
    unfinished.done = true;
    text.setStringLength(1, nullptr);
    text.shrinkToFit();
}

// ---- detecting the encoding ---------------------------------------------------------------------------------

bool detectCharset(const char* buffer, unsigned length, int& codePage, int mode, int* kind, int flags) {
    if (kind) *kind = 0;
    if (!buffer) return false;
    // The buffer is zero-terminated: each test below stops at the first byte that differs, its zero included.
    const auto* b = reinterpret_cast<const unsigned char*>(buffer);
    auto found = [&](int page, int markKind) {
        codePage = page;
        if (kind) *kind = markKind;
        return true;
    };
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return found(kCodePageUtf8, kCharsetKindUtf8Bom);
    if (b[0] == 0xFF && b[1] == 0xFE) return found(kCodePageUtf16LE, kCharsetKindUtf16LEBom);
    if (b[0] == 0xFE && b[1] == 0xFF) return found(kCodePageUtf16BE, kCharsetKindUtf16BEBom);
    if (kind) *kind = kCharsetKindNoBom;

    if ((flags & kCharsetUtf16NoBom) && length != 0) {
        // Only the byte order is open: a space read as a little-endian unit means UTF-16LE.
        char16_t units[kSniffBytes];
        const std::size_t count = std::min<std::size_t>(length / 2, kSniffBytes);
        for (std::size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        codePage = hasSpaceInFirst1024Chars(units, count, nullptr) ? kCodePageUtf16LE : kCodePageUtf16BE;
        return true;
    }

    const char* p = buffer;
    while (*p && isSpaceByte(*p)) ++p;
    if (std::strncmp(p, "<?xml", 5) == 0) return sniffXmlDeclaration(p, codePage);
    if (mode != kSniffHtml && !startsWithPrefixNoCase(p, "<!DOCTYPE ") && !startsWithPrefixNoCase(p, "<html") &&
        !startsWithPrefixNoCase(p, "<?php")) {
        return sniffStyleSheet(p, codePage);
    }
    return sniffMetaCharset(p, codePage);
}

int detectCharsetOfBuffer(const char* buffer, int mode) {
    int page = -1;
    return detectCharset(buffer, 0, page, mode, nullptr, 0) ? page : -1;
}

int detectCharsetOfBufferOrNone(const char* buffer, int mode) { return detectCharsetOfBuffer(buffer, mode); }

int detectFileEncoding(const char16_t* name, int mode, int* kind, int flags) {
    if (kind) *kind = 0;
    if (!name || !*name) return -1;
    int error = 0;
    std::FILE* file = openForReading(name, u"rb", error);
    if (!file) return -1;
    // Two zero bytes after what was read end the sniffer's text tests inside the buffer.
    char bytes[kSniffBytes + 2];
    const std::size_t got = std::fread(bytes, 1, kSniffBytes, file);
    std::fclose(file);
    bytes[got] = 0;
    bytes[got + 1] = 0;
    int page = -1;
    return detectCharset(bytes, static_cast<unsigned>(got), page, mode, kind, flags) ? page : -1;
}

int codePageToEncodingIndex(int codePage, int& kind) noexcept {
    switch (codePage) {
    case kCodePageUtf16LE: kind = kCharsetKindUtf16LEBom; break;
    case kCodePageUtf16BE: kind = kCharsetKindUtf16BEBom; break;
    case kCodePageUtf8: kind = kCharsetKindUtf8Bom; break;
    default: kind = 0; break;
    }
    return kind;
}
