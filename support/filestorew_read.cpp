// filestorew_read.cpp - reading whole text files into a store and detecting their encoding.
//
// Loading a file takes three steps: the whole file is read into one buffer with a few bytes to spare
// (readWholeFile), the page to decode with is chosen from a mark, the caller, a declared charset or the
// Unicode test (choosePage), and the bytes are decoded once. UTF-8 and ANSI files are decoded line by line
// straight from the buffer into the lines (decodeIntoLines), the buffer given back as they are made. The
// other pages go through the store's text (decodeBytes), as loadWholeFile fills it: UTF-16 files are decoded
// in the buffer itself, which the text then takes over; every other page is converted into the text and the
// buffer freed before the text is split into lines. Both ways give the same lines and numbers. Decoding never
// stops at a zero byte or unit: the text keeps every character of the file, so a later save writes it back
// whole; what cannot be decoded becomes U+FFFD and marks the store (numbers[kDecodedWithReplacements]), so the
// user can be told before saving.
//
// Only regular files are opened, and without waiting: a pipe with no writer would hold the open, and a
// device the reads, for ever.
#include "support/filestorew.h"
#include "support/filestorew_p.h"

#include "core/char16.h"
#include "core/charsets.h"
#include "core/codepoints.h"
#include "core/kxalloc.h"
#include "core/strstorewcarver.h"
#include "core/textsearch.h"
#include "platform/base/codepage.h"
#include "platform/base/uniquefd.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kOpenTries = 5;
// Bytes detectFileEncoding and detectBytesEncoding look at.
constexpr std::size_t kSniffBytes = 1024;
// Characters of the decoded text given back at a time while it is split into lines.
constexpr std::uint32_t kGiveBackChars = 1u << 20;
// Bytes of the file given back at a time while it is decoded into lines.
constexpr std::size_t kGiveBackBytes = 2u << 20;
// Files from this size on (in bytes, or in units of their decoded text) have their short lines carved out of
// shared blocks (StrStoreWCarver). A smaller file keeps a heap block a line: a shared block is a 2 MiB page
// that stays while any of its lines lives, which the lines of a smaller file are not worth.
constexpr std::uint64_t kCarveFromSize = 1u << 20;

// A line of a file as a string of its own, carved when a carver is given.
StrStoreW* newLine(StrStoreWCarver* carver, std::u16string_view text) {
    return carver ? carver->newWithInlineText(text) : StrStoreW::newWithInlineText(text);
}
// Largest file read: its text must fit one string.
constexpr std::int64_t kMaxFileBytes = INT_MAX - 2;
// Bytes the file's buffer holds beyond the file: two zero bytes end the sniffer's text tests, and a UTF-16
// file of an odd size gets one more unit and its terminator.
constexpr std::int64_t kBufferTail = 4;
// Least growth of the buffer of a file that goes on past the size it reported.
constexpr std::int64_t kGrowBytes = 64 * 1024;
// openForReading's error for what is not a regular file (errno values are positive).
constexpr int kNotRegularFile = -1;
// What a byte sequence or half unit that cannot be decoded becomes.
constexpr char16_t kReplacementChar = 0xFFFD;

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
// file's byte order is not the machine's. An odd last byte, half a unit, becomes U+FFFD, so it is not lost
// without a word. The buffer holds size + kBufferTail bytes, so that unit and the terminator always fit.
// Returns the number of units.
std::int64_t adoptUtf16(Store& store, ByteBuffer& buffer, std::int64_t size, std::int64_t skip, bool bigEndian) {
    const std::int64_t whole = (size - skip) / 2;
    const bool oddByte = (size - skip) % 2 != 0;
    char* bytes = buffer.get();
    if (skip != 0) std::memmove(bytes, bytes + skip, static_cast<std::size_t>(whole * 2));
    auto* text = reinterpret_cast<char16_t*>(bytes);
    if (bigEndian != (std::endian::native == std::endian::big)) swapByteOrder16(text, static_cast<std::size_t>(whole));
    const std::int64_t units = whole + (oddByte ? 1 : 0);
    if (oddByte) text[whole] = kReplacementChar;
    text[units] = 0;
    store.text.attachBuffer(reinterpret_cast<char16_t*>(buffer.release()), static_cast<int>(units));
    return units;
}

// True when decoding UTF-8 replaced something: the text holds more U+FFFD than the bytes spell out (each
// well-formed EF BF BD decodes to one).
bool utf8HadReplacements(std::string_view bytes, std::u16string_view text) {
    const auto inText = std::count(text.begin(), text.end(), kReplacementChar);
    if (inText == 0) return false;
    constexpr std::string_view kEncoded = "\xEF\xBF\xBD";
    std::ptrdiff_t inBytes = 0;
    for (auto at = bytes.find(kEncoded); at != std::string_view::npos; at = bytes.find(kEncoded, at + 3)) ++inBytes;
    return inText > inBytes;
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

// Opens a file for reading without waiting: O_NONBLOCK keeps a pipe with no writer from holding the open,
// and what is not a regular file is refused before anything is read. error receives the errno value, EISDIR
// for a folder or kNotRegularFile.
std::FILE* openForReading(const char16_t* name, const char16_t* mode, int& error) {
    UniqueFd fd(::open(utf16ToUtf8(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        error = errno;
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = errno;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
        return nullptr;
    }
    // Reads of a regular file do not wait anyway; the stream gets the descriptor as a plain open makes it.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status == -1 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd.get(), utf16ToUtf8(mode ? mode : u"rb").c_str());
    if (!file) {
        error = errno;
        return nullptr;
    }
    fd.release();  // the stream closes it
    return file;
}

// ---- the steps of loadWholeFile ----

// A whole file's bytes in one buffer of capacity + kBufferTail bytes.
struct FileBytes {
    ByteBuffer buffer;
    std::int64_t size = 0;      // bytes read
    std::int64_t capacity = 0;  // bytes the buffer holds for the file, the tail not counted
};

// Grows (or first allocates) the buffer to capacity bytes of file and the tail; the bytes read stay. False
// when the memory cannot be had, the buffer then as it was.
bool growBuffer(FileBytes& file, std::int64_t capacity) {
    void* block = kxRealloc(file.buffer.get(), static_cast<std::size_t>(capacity + kBufferTail));
    if (!block) return false;
    (void)file.buffer.release();  // moved into block by the reallocation
    file.buffer.reset(static_cast<char*>(block));
    kxAdviseHugePages(file.buffer.get() + file.size, static_cast<std::size_t>(capacity - file.size));
    file.capacity = capacity;
    return true;
}

void recordTooLarge(Store& store) {
    const std::u16string message = u"file too large for loadWholeFile(): it reads at most " +
                                   decimalText(kMaxFileBytes) + u" bytes (2 GiB)";
    store.recordError(Store::kErrorNoBuffer, message.c_str());
}

void recordNoBuffer(Store& store) {
    store.recordError(Store::kErrorNoBuffer, u"new char[] failed in loadWholeFile()");
}

// Reads the whole file from its start, up to kMaxFileBytes. The size the stream reports only sizes the
// first buffer: files of /proc report 0 and have text, so reading goes on to the end of the file. The two
// bytes after the file are zero. False with the error recorded.
bool readWholeFile(Store& store, std::FILE* file, FileBytes& out) {
    if (::fseeko(file, 0, SEEK_END) != 0) {
        store.recordError(Store::kErrorSeekEnd, u"fseek() failed in loadWholeFile()");
        return false;
    }
    const std::int64_t reported = ::ftello(file);
    if (reported == -1) {
        store.recordError(Store::kErrorTell, u"ftell() failed in loadWholeFile()");
        return false;
    }
    if (::fseeko(file, 0, SEEK_SET) != 0) {
        store.recordError(Store::kErrorSeekStart, u"fseek() failed in loadWholeFile()");
        return false;
    }
    if (reported > kMaxFileBytes) {
        recordTooLarge(store);
        return false;
    }
    if (!growBuffer(out, reported)) {
        recordNoBuffer(store);
        return false;
    }
    for (;;) {
        const auto wanted = static_cast<std::size_t>(out.capacity - out.size);
        const std::size_t got = std::fread(out.buffer.get() + out.size, 1, wanted, file);
        out.size += static_cast<std::int64_t>(got);
        if (got == wanted) {
            // The buffer is full: one more byte tells whether the file goes on.
            const int next = std::fgetc(file);
            if (next != EOF) {
                if (out.size >= kMaxFileBytes) {
                    recordTooLarge(store);
                    return false;
                }
                if (!growBuffer(out, std::min(out.size + std::max(out.size / 2, kGrowBytes), kMaxFileBytes))) {
                    recordNoBuffer(store);
                    return false;
                }
                out.buffer.get()[out.size++] = static_cast<char>(next);
                continue;
            }
        }
        if (std::ferror(file)) {
            store.recordError(Store::kErrorRead, u"fread() failed in loadWholeFile()");
            return false;
        }
        out.buffer.get()[out.size] = 0;
        out.buffer.get()[out.size + 1] = 0;
        return true;
    }
}

// The page to decode with: a byte-order mark, then the caller's page, then the declared charset
// (kLoadSniffCharset), then the Unicode test (unless kLoadNoUnicodeTest); ANSI read as UTF-8 with
// kLoadAnsiAsUtf8. For the pages that write a mark, the store's writeBom becomes whether the file held one,
// so that a save in the store's own choice writes the file back as it was (a mark added before "<?php" or
// "#!" breaks the file); other pages leave it as it was (1 after the clear).
int choosePage(Store& store, const char* bytes, std::int64_t size, int codePage, int flags) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    int page = kCodePageAnsi;
    bool decided = true;
    bool marked = true;
    if (hasUtf8Mark(b, size)) {
        page = kCodePageUtf8;
    } else if (hasUtf16LEMark(b, size)) {
        page = kCodePageUtf16LE;
    } else if (hasUtf16BEMark(b, size)) {
        page = kCodePageUtf16BE;
    } else if (codePage >= 0) {
        marked = false;
        page = codePage;
        decided = page == kCodePageUtf8;
    } else {
        marked = false;
        decided = (flags & Store::kLoadSniffCharset) && detectCharset(bytes, 0, page, store.sniffMode, nullptr, 0);
    }
    if (!decided && !(flags & Store::kLoadNoUnicodeTest) && looksLikeUtf16(bytes, size)) page = kCodePageUtf16LE;
    if ((flags & Store::kLoadAnsiAsUtf8) && page == kCodePageAnsi) page = kCodePageUtf8;
    if (kxPageTakesMark(page)) store.writeBom = marked ? 1 : 0;
    return page;
}

struct Decoded {
    std::int64_t length = 0;  // numbers[kDecodedLength]: bytes for ANSI, else characters
    bool failed = false;      // the page is refused
    bool replaced = false;    // something became U+FFFD
};

// Decodes the file's bytes into the store's text. A UTF-16 page takes the buffer over as the text.
Decoded decodeBytes(Store& store, FileBytes& file, int page) {
    const char* bytes = file.buffer.get();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const std::int64_t size = file.size;
    Decoded decoded;
    switch (page) {
    case kCodePageAnsi:
        store.text.setStringFromCodePage(bytes, size, kCodePageAnsi, 0);
        decoded.length = size;
        break;
    case kCodePageUtf16LE:
    case kCodePageUtf16BE: {
        // Only a mark of the page's own byte order is skipped: a page given by the caller or a declaration
        // may come without one, and its first character is then text.
        const bool big = page == kCodePageUtf16BE;
        const std::int64_t skip = (big ? hasUtf16BEMark(b, size) : hasUtf16LEMark(b, size)) ? 2 : 0;
        decoded.replaced = (size - skip) % 2 != 0;
        decoded.length = adoptUtf16(store, file.buffer, size, skip, big);
        break;
    }
    case kCodePageUtf8: {
        const std::int64_t skip = hasUtf8Mark(b, size) ? 3 : 0;
        store.text.setStringFromCodePage(bytes + skip, size - skip, kCodePageUtf8, 0);
        decoded.length = store.text.length;
        decoded.replaced = utf8HadReplacements(std::string_view(bytes + skip, static_cast<std::size_t>(size - skip)),
                                               store.text.view());
        break;
    }
    default:
        decoded.failed = store.text.setStringFromCodePage(bytes, size, page, 0) < 0;
        decoded.length = store.text.length;
        // The converter puts U+FFFD for what the page cannot decode, and but for GB18030 and UTF-7 these pages
        // cannot spell U+FFFD themselves: any in the text marks the store. A real one in those two only adds the
        // warning; counting it exactly would need the converter to report its replacements.
        decoded.replaced = !decoded.failed && store.text.view().find(kReplacementChar) != std::u16string_view::npos;
        break;
    }
    return decoded;
}

// Reads the whole file and chooses the page to decode it with (none for an empty file), the caller's page
// given by choose when there is one. False with the error recorded.
bool readAndChoosePage(Store& store, std::FILE* file, int codePage, const FilePageChooser* choose, int flags,
                       FileBytes& bytes, int& page) {
    if (!readWholeFile(store, file, bytes)) return false;
    store.numbers[Store::kDecodedWithReplacements] = 0;
    if (choose && *choose) codePage = (*choose)(bytes.buffer.get(), bytes.size);
    if (bytes.size > 0) page = choosePage(store, bytes.buffer.get(), bytes.size, codePage, flags);
    return true;
}

// The rest of loadWholeFile: the bytes decoded into the store's text with the page, the buffer freed.
int decodeWholeFile(Store& store, FileBytes& bytes, int page, int flags) {
    if (bytes.size == 0) {
        store.text.setStringLength(1, nullptr);
        store.numbers[Store::kDecodedLength] = 0;
        return 1;
    }
    const Decoded decoded = decodeBytes(store, bytes, page);
    store.numbers[Store::kDecodedLength] = static_cast<std::int32_t>(decoded.length);
    store.numbers[Store::kDecodedWithReplacements] = decoded.replaced ? 1 : 0;
    store.codePage = page;
    bytes.buffer.reset();
    if (flags & Store::kLoadFoldCRCRLF) foldCRCRLF(store.text);
    if (decoded.failed) {
        const std::u16string message =
            u"setStringFromCodePage() failed in loadWholeFile(), unsupported codepage " + decimalText(page) + u"?";
        store.recordError(Store::kErrorUnsupportedCodePage, message.c_str());
        return Store::kLoadFailed;
    }
    return 1;
}

// ---- decoding straight into lines ----

// Pages whose line breaks are the bytes CR and LF themselves and whose decoding never carries across them:
// their files are decoded line by line straight from the file's bytes, without the whole text in between.
// Folding CR CR LF needs the whole text, so it takes the way through the text.
bool decodesLineByLine(int page, int flags) {
    return (page == kCodePageUtf8 || page == kCodePageAnsi) && !(flags & Store::kLoadFoldCRCRLF);
}

bool isBreakByte(char c) { return c == '\n' || c == '\r'; }

// Lines are found sixteen bytes at a time, in the compiler's vectors (SSE2 on x86-64, NEON on ARM).
constexpr std::size_t kScanBytes = 16;
using ScanBytes = char __attribute__((vector_size(kScanBytes)));
using ScanWords = std::uint64_t __attribute__((vector_size(kScanBytes)));

// The sixteen bytes at p with every CR and LF as 0xFF and every other byte as 0, in two words.
ScanWords breakBytes(const char* p) {
    ScanBytes bytes;
    std::memcpy(&bytes, p, kScanBytes);
    return std::bit_cast<ScanWords>((bytes == '\n') | (bytes == '\r'));
}

// Index of the first CR or LF among the sixteen bytes at p, or kScanBytes when there is none.
std::size_t firstBreakIn(const char* p) {
    const ScanWords hits = breakBytes(p);
    if constexpr (std::endian::native == std::endian::little) {
        if (hits[0]) return static_cast<std::size_t>(std::countr_zero(hits[0])) / 8;
        if (hits[1]) return 8 + static_cast<std::size_t>(std::countr_zero(hits[1])) / 8;
        return kScanBytes;
    }
    std::size_t at = 0;
    while (at < kScanBytes && !isBreakByte(p[at])) ++at;
    return at;
}

// Index of the last CR or LF among the sixteen bytes at p, or kScanBytes when there is none.
std::size_t lastBreakIn(const char* p) {
    const ScanWords hits = breakBytes(p);
    if constexpr (std::endian::native == std::endian::little) {
        if (hits[1]) return 15 - static_cast<std::size_t>(std::countl_zero(hits[1])) / 8;
        if (hits[0]) return 7 - static_cast<std::size_t>(std::countl_zero(hits[0])) / 8;
        return kScanBytes;
    }
    for (std::size_t at = kScanBytes; at-- > 0;) {
        if (isBreakByte(p[at])) return at;
    }
    return kScanBytes;
}

// Lines of the bytes as splitTextIntoLines cuts them (CR, LF and CR LF end a line; no empty line after a
// break at the end) and the kind of the first break.
struct LineCount {
    std::uint64_t lines = 0;
    std::uint32_t firstBreakKind = 0;
};

LineCount countLines(const char* b, std::size_t n) {
    LineCount count;
    std::uint64_t breaks = 0;
    for (std::size_t i = 0; i < n;) {
        if (i + kScanBytes <= n) {
            const std::size_t at = firstBreakIn(b + i);
            if (at == kScanBytes) {
                i += kScanBytes;
                continue;
            }
            i += at;
        }
        const char c = b[i++];
        if (!isBreakByte(c)) continue;
        const bool crlf = c == '\r' && i < n && b[i] == '\n';
        if (breaks++ == 0) {
            count.firstBreakKind = crlf ? StrStoreExW::kBreakCRLF : c == '\r' ? StrStoreExW::kBreakCR
                                                                               : StrStoreExW::kBreakLF;
        }
        if (crlf) ++i;
    }
    count.lines = breaks + (n > 0 && !isBreakByte(b[n - 1]) ? 1 : 0);
    return count;
}

// Start of the line that ends at end: the byte after the nearest CR or LF before end, or 0.
std::size_t lineStart(const char* b, std::size_t end) {
    std::size_t i = end;
    while (i > 0) {
        if (i >= kScanBytes) {
            const std::size_t at = lastBreakIn(b + i - kScanBytes);
            if (at == kScanBytes) {
                i -= kScanBytes;
                continue;
            }
            return i - kScanBytes + at + 1;
        }
        if (isBreakByte(b[i - 1])) return i;
        --i;
    }
    return 0;
}

// Units decoded from one line's bytes that are short enough to go through a buffer on the stack.
constexpr std::size_t kStackLineUnits = 1024;

// One line of the page's bytes as a new string of exactly its length (capacity length + 1, as
// splitTextIntoLines makes them). replaced gains the U+FFFD the decoding made (those the bytes spell out as
// EF BF BD not counted).
std::unique_ptr<StrStoreW> decodeLine(const char* bytes, std::size_t n, int page, std::int64_t& replaced,
                                      StrStoreWCarver* carver) {
    if (n == 0) return std::unique_ptr<StrStoreW>(newLine(carver, {}));
    const std::uint32_t flags = page == kCodePageUtf8 ? 0 : kMbPrecomposed;
    const auto count = static_cast<std::int64_t>(n);
    const auto noteReplacements = [&](const char16_t* units, std::int64_t got) {
        if (page != kCodePageUtf8) return;
        // A plain loop the compiler turns into vector compares; std::count stays a unit at a time.
        std::ptrdiff_t inText = 0;
        for (std::int64_t k = 0; k < got; ++k) inText += units[k] == kReplacementChar;
        if (inText == 0) return;
        constexpr std::string_view kEncoded = "\xEF\xBF\xBD";
        const std::string_view line(bytes, n);
        std::ptrdiff_t inBytes = 0;
        for (auto at = line.find(kEncoded); at != std::string_view::npos; at = line.find(kEncoded, at + 3)) ++inBytes;
        replaced += inText - inBytes;
    };
    if (n <= kStackLineUnits) {
        char16_t units[kStackLineUnits];
        const std::int64_t got = kxMultiByteToWide(page, flags, bytes, count, units, count);
        noteReplacements(units, got);
        return std::unique_ptr<StrStoreW>(newLine(carver, std::u16string_view(units, static_cast<std::size_t>(got))));
    }
    // A long line is decoded into its own block, a unit per byte, then trimmed to its length.
    auto line = std::make_unique<StrStoreW>(0, n + 1);
    const std::int64_t got = kxMultiByteToWide(page, flags, bytes, count, line->buffer, count);
    noteReplacements(line->buffer, got);
    line->buffer[got] = 0;
    line->length = static_cast<std::uint32_t>(got);
    line->shrinkToFit();
    return line;
}

// The lines of the file's bytes (after a mark of skip bytes) decoded with the page into the store, which
// has none yet; sets what loadWholeFile and splitTextIntoLines set. The lines are made from the last to the
// first and the bytes behind them given back as they are, so the file is held as bytes or as lines, never
// wholly as both. When memory runs out part-way the store is cleared and EOutOfMemoryError raised.
void decodeIntoLines(Store& store, FileBytes& file, std::int64_t skip, int page) {
    const std::size_t n = static_cast<std::size_t>(file.size - skip);
    const LineCount count = countLines(file.buffer.get() + skip, n);
    if (count.lines >= UINT32_MAX) {
        throw EOutOfMemoryError(u"FileStoreW::splitTextIntoLines(): can't allocate memory, lines: " +
                                decimalText(count.lines));
    }
    const auto lines = static_cast<std::uint32_t>(count.lines);
    store.reserveExactly(lines);
    StrStoreWCarver carver;
    StrStoreWCarver* const lineCarver = n >= kCarveFromSize ? &carver : nullptr;

    // Lines made so far stand beyond inarray, where no clearing of the array looks; a failure deletes them.
    struct Unfinished {
        Store& store;
        std::uint32_t from;
        std::uint32_t count;
        bool done = false;
        ~Unfinished() {
            if (done) return;
            for (std::uint32_t j = from; j < count; ++j) {
                delete static_cast<StrStoreW*>(store.items[j]);
                store.items[j] = nullptr;
            }
            store.clear();
        }
    } unfinished{store, lines, lines};

    std::int64_t replaced = 0;
    std::uint64_t units = 0;
    std::size_t end = n;  // end of the current line's bytes, its break not included
    if (end > 0 && isBreakByte(file.buffer.get()[skip + end - 1])) {
        const char* b = file.buffer.get() + skip;
        end -= (end >= 2 && b[end - 1] == '\n' && b[end - 2] == '\r') ? 2 : 1;
    }
    std::uint64_t lineBytes = 0;
    std::size_t keptUpTo = n;
    for (std::uint32_t i = lines; i-- > 0;) {
        const char* b = file.buffer.get() + skip;
        const std::size_t start = lineStart(b, end);
        auto line = decodeLine(b + start, end - start, page, replaced, lineCarver);
        units += line->length;
        lineBytes += end - start;
        store.items[i] = line.release();
        unfinished.from = i;
        if (start == 0) break;
        end = start - ((start >= 2 && b[start - 1] == '\n' && b[start - 2] == '\r') ? 2 : 1);
        if (keptUpTo - start >= kGiveBackBytes) {
            // The smaller block keeps the bytes still to be decoded; when it cannot be had the larger one
            // serves on.
            if (void* block = kxRealloc(file.buffer.get(), static_cast<std::size_t>(skip) + start)) {
                (void)file.buffer.release();  // moved into block by the reallocation
                file.buffer.reset(static_cast<char*>(block));
            }
            keptUpTo = start;
        }
    }
    file.buffer.reset();
    store.inarray = lines;
    unfinished.done = true;

    // UTF-8 counts characters, a unit for each byte of a break among them; the ANSI page counts bytes.
    const std::uint64_t decodedLength = page == kCodePageUtf8 ? units + (n - lineBytes) : file.size;
    store.numbers[Store::kDecodedLength] = static_cast<std::int32_t>(decodedLength);
    store.numbers[Store::kDecodedWithReplacements] = replaced > 0 ? 1 : 0;
    store.codePage = page;
    store.firstBreakKind = count.firstBreakKind;
    store.numbers[Store::kLastLineOpen] = 0;
    store.text.values[StrStoreExW::kReadPosition] = 0;
    store.text.setStringLength(1, nullptr);
    store.text.shrinkToFit();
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

// The finders below take p at the first byte after leading white space, and give the declared name's place as
// offsets from p.

bool findXmlDeclarationName(const char* p, std::size_t& at, std::size_t& length) {
    const char* start = p + 5;
    const char* q = start;
    while (*q && *q != '\r' && *q != '\n' && *q != '?' && q[1] != '>') ++q;
    if (!(*q == '?' && q[1] == '>')) return false;  // the declaration must end with "?>" on its first line
    const std::string declaration(start, q);
    const int encoding = findStringNoCaseA(declaration.c_str(), "encoding");
    if (encoding < 0) return false;
    const auto open = declaration.find('"', static_cast<std::size_t>(encoding));
    if (open == std::string::npos) return false;
    const auto close = declaration.find('"', open + 1);
    if (close == std::string::npos) return false;
    at = 5 + open + 1;
    length = close - open - 1;
    return true;
}

bool findStyleSheetName(const char* p, std::size_t& at, std::size_t& length) {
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
    at = static_cast<std::size_t>(open + 1 - p);
    length = static_cast<std::size_t>(close - open - 1);
    return true;
}

bool findMetaCharsetName(const char* p, std::size_t& at, std::size_t& length) {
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
    at = static_cast<std::size_t>(value - p) + i;
    length = end - i;
    return true;
}

bool startsWithPrefixNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        const char a = asciiToLower(*text);
        const char b = asciiToLower(*prefix);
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
        if (error == kNotRegularFile) break;  // no retry makes it one
    }
    if (!file) {
        const std::u16string message =
            error == kNotRegularFile
                ? u"loadFileEx() can't read \"" + std::u16string(name) +
                      u"\": not a regular file (a pipe, a device or a socket)"
                : u"loadFileEx() can't open \"" + std::u16string(name) + u"\" in " + decimalText(made) +
                      u" try(ies); _wfopen_s() error " + decimalText(error);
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
    FileBytes bytes;
    int page = kCodePageAnsi;
    if (readAndChoosePage(store, *file, codePage, nullptr, flags, bytes, page)) {
        if (bytes.size > 0 && decodesLineByLine(page, flags)) {
            closer.close();
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.buffer.get());
            decodeIntoLines(store, bytes, page == kCodePageUtf8 && hasUtf8Mark(b, bytes.size) ? 3 : 0, page);
            return 1;
        }
        if (decodeWholeFile(store, bytes, page, flags) == 1) {
            closer.close();
            store.splitTextIntoLines();
            return 1;
        }
    }
    auto errors = std::move(store.errors);
    store.clear();
    store.errors = std::move(errors);
    return Store::kLoadFailed;
}

int loadWholeFile(FileStoreW& store, std::FILE* file, int codePage, int flags) {
    if (!file) return Store::kLoadFailed;
    FileBytes bytes;
    int page = kCodePageAnsi;
    if (!readAndChoosePage(store, file, codePage, nullptr, flags, bytes, page)) return Store::kLoadFailed;
    return decodeWholeFile(store, bytes, page, flags);
}

int loadWholeFileChoosingPage(FileStoreW& store, std::FILE* file, const FilePageChooser& choose, int flags) {
    if (!file) return Store::kLoadFailed;
    FileBytes bytes;
    int page = kCodePageAnsi;
    if (!readAndChoosePage(store, file, -1, &choose, flags, bytes, page)) return Store::kLoadFailed;
    return decodeWholeFile(store, bytes, page, flags);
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
    reserveExactly(count);
    StrStoreWCarver carver;
    StrStoreWCarver* const lineCarver = text.length >= kCarveFromSize ? &carver : nullptr;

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
        items[i] = newLine(lineCarver, std::u16string_view(text.c_str() + span.start, span.length));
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

    CharsetDeclaration declared;
    if (!findCharsetDeclaration(buffer, mode, declared)) return false;
    return codePageOfName(std::string(buffer + declared.at, declared.length), codePage);
}

bool findCharsetDeclaration(const char* buffer, int mode, CharsetDeclaration& out) {
    if (!buffer) return false;
    const char* p = buffer;
    while (*p && isSpaceByte(*p)) ++p;
    std::size_t at = 0;
    std::size_t length = 0;
    int kind = kDeclaredInMeta;
    bool found = false;
    if (std::strncmp(p, "<?xml", 5) == 0) {
        kind = kDeclaredInXml;
        found = findXmlDeclarationName(p, at, length);
    } else if (mode != kSniffHtml && !startsWithPrefixNoCase(p, "<!DOCTYPE ") &&
               !startsWithPrefixNoCase(p, "<html") && !startsWithPrefixNoCase(p, "<?php")) {
        kind = kDeclaredInStyleSheet;
        found = findStyleSheetName(p, at, length);
    } else {
        found = findMetaCharsetName(p, at, length);
    }
    if (!found || length == 0) return false;
    out.at = static_cast<std::size_t>(p - buffer) + at;
    out.length = length;
    out.kind = kind;
    return true;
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
    char bytes[kSniffBytes];
    const std::size_t got = std::fread(bytes, 1, kSniffBytes, file);
    std::fclose(file);
    return detectBytesEncoding(bytes, got, mode, kind, flags);
}

int detectBytesEncoding(const char* bytes, std::size_t size, int mode, int* kind, int flags) {
    if (kind) *kind = 0;
    if (!bytes) return -1;
    // The sniffer reads its text up to a zero byte: two after the head end its tests inside the copy.
    const std::size_t n = std::min(size, kSniffBytes);
    char head[kSniffBytes + 2];
    std::memcpy(head, bytes, n);
    head[n] = 0;
    head[n + 1] = 0;
    int page = -1;
    return detectCharset(head, static_cast<unsigned>(n), page, mode, kind, flags) ? page : -1;
}

std::string declaredCharsetOfBytes(const char* bytes, std::size_t size, int mode) {
    if (!bytes) return {};
    const std::string head(bytes, std::min(size, kSniffBytes));  // zero-terminated for the finder
    CharsetDeclaration declared;
    if (!findCharsetDeclaration(head.c_str(), mode, declared)) return {};
    return head.substr(declared.at, declared.length);
}

bool isUtf8WithNonAscii(const char* bytes, std::size_t size) noexcept {
    bool nonAscii = false;
    return bytes && kxUtf8WellFormedLength(bytes, size, &nonAscii) == size && nonAscii;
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
