// filestorew_write.cpp - writing a store's lines to a file in a chosen encoding.
//
// Every write, the flush and (when saving to a name) the sync, close and rename are checked; the first
// failure is recorded with its errno text and reported as kSaveWriteFailed. Saving to a name goes through
// SaveFile, so the file that was there stays whole when anything fails, and a code page the converters
// refuse is found before the file is touched. Only an open that may pass on a retry (a busy file, say) is
// tried again; a refusal that stays is reported at once.
#include "support/filestorew.h"

#include "core/char16.h"
#include "core/codepoints.h"
#include "core/kxalloc.h"
#include "platform/base/codepage.h"
#include "platform/base/savefile.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kSaveTries = 5;
// Room a UTF-16 work buffer gets beyond the line that made it grow.
constexpr std::uint32_t kWorkSlack = 1024;

std::u16string errnoText(int error) { return utf8ToUtf16(std::strerror(error)); }

// Bytes of UTF-8 text converted at a time when saving a whole text.
constexpr std::size_t kTextPiece = std::size_t{1} << 20;

// The position of the first CR or LF of text from i on; text.size() when there is none. (A plain loop: a
// two-character find_first_of calls memchr on the set for every byte.)
std::size_t nextBreak(std::string_view text, std::size_t i) noexcept {
    const char* p = text.data();
    const std::size_t n = text.size();
    while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
    return i;
}

// True when every CR, LF and CR LF of text is the break wanted (UTF-16 units, compared as ASCII bytes).
bool breaksAreAll(std::string_view text, std::u16string_view wanted) {
    if (wanted == u"\r\n") {
        for (std::size_t i = nextBreak(text, 0); i < text.size(); i = nextBreak(text, i)) {
            if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') return false;
            i += 2;
        }
        return true;
    }
    if (wanted == u"\n") return text.find('\r') == std::string_view::npos;
    if (wanted == u"\r") return text.find('\n') == std::string_view::npos;
    return false;
}

// Where the piece of text from start ends: about kTextPiece bytes on, never inside a UTF-8 sequence nor
// between the CR and the LF of one break.
std::size_t pieceEnd(std::string_view text, std::size_t start) {
    std::size_t end = start + kTextPiece;
    if (end >= text.size()) return text.size();
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
    if (text[end] == '\n' && text[end - 1] == '\r') ++end;
    return end;
}

// units with every CR LF, CR or LF replaced by wanted.
std::u16string withBreaks(std::u16string_view units, std::u16string_view wanted) {
    std::u16string out;
    out.reserve(units.size() + units.size() / 16);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c != u'\r' && c != u'\n') {
            out += c;
            continue;
        }
        if (c == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;  // CR LF is one break
        out += wanted;
    }
    return out;
}

bool isPageWritable(int page) noexcept {
    return page == kCodePageAnsi || page == kCodePageUtf16LE || page == kCodePageUtf16BE ||
           page == kCodePageUtf8 || kxIsCodePageSupported(page);
}

// Writes bytes to the stream and keeps the first error; after an error nothing more is written. Small writes
// (a line, its break) gather in a block of kChunk bytes on the stack that goes to the stream in one call.
class CheckedWriter {
public:
    explicit CheckedWriter(std::FILE* file) noexcept : file_(file) {}
    void write(const void* bytes, std::size_t count) noexcept {
        if (error_ != 0 || count == 0) return;
        if (used_ + count > kChunk) drain();
        if (count >= kChunk) {
            put(bytes, count);
        } else if (error_ == 0) {
            std::memcpy(chunk_ + used_, bytes, count);
            used_ += count;
        }
    }
    void flush() noexcept {
        drain();
        if (error_ != 0) return;
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_)) error_ = errno ? errno : EIO;
    }
    int error() const noexcept { return error_; }

private:
    static constexpr std::size_t kChunk = 16 * 1024;
    void put(const void* bytes, std::size_t count) noexcept {
        if (error_ != 0 || count == 0) return;
        errno = 0;
        if (std::fwrite(bytes, 1, count, file_) != count) error_ = errno ? errno : EIO;
    }
    void drain() noexcept {
        put(chunk_, used_);
        used_ = 0;
    }

    std::FILE* file_;
    int error_ = 0;
    std::size_t used_ = 0;
    char chunk_[kChunk];
};

// UTF-16 units in a chosen byte order; a work buffer takes the swapped copy when the order is not the
// machine's. The buffer grows to the line's length + 1 + 1,024 units when a line does not fit.
class Utf16Encoder {
public:
    explicit Utf16Encoder(bool bigEndian) noexcept : swap_(bigEndian != (std::endian::native == std::endian::big)) {}
    void write(CheckedWriter& out, const char16_t* units, std::uint32_t n) {
        if (!swap_) return out.write(units, std::size_t{n} * 2);
        if (n + 1 > capacity_) {
            const std::uint64_t wanted = std::uint64_t{n} + 1 + kWorkSlack;
            auto* block = static_cast<char16_t*>(kxMalloc(static_cast<std::size_t>(wanted) * 2));
            if (!block) {
                throw EOutOfMemoryError(u"FileStoreW::writeFileEx(): can't allocate a work buffer of " +
                                        decimalText(wanted) + u" characters");
            }
            work_.reset(block);
            capacity_ = static_cast<std::uint32_t>(wanted);
        }
        std::memcpy(work_.get(), units, std::size_t{n} * 2);
        swapByteOrder16(work_.get(), n);
        out.write(work_.get(), std::size_t{n} * 2);
    }

private:
    bool swap_;
    KxBlock<char16_t> work_;
    std::uint32_t capacity_ = 0;
};

// Converts texts into one reusable byte buffer (UTF-8, or any page the converters accept).
class ByteEncoder {
public:
    explicit ByteEncoder(int page) noexcept : page_(page) {}
    ~ByteEncoder() { kxFree(bytes_); }
    ByteEncoder(const ByteEncoder&) = delete;
    ByteEncoder& operator=(const ByteEncoder&) = delete;

    /// The bytes of n units, valid until the next call.
    std::string_view encode(const char16_t* units, std::uint32_t n) {
        if (n == 0) return {};
        int count;
        if (page_ == kCodePageUtf8) {
            count = StrStoreW::convertUnicodeToUtf8(units, &bytes_, &size_, static_cast<int>(n), 0) - 1;
        } else {
            count = StrStoreW::convertWideCharToMultiByte(units, &bytes_, page_, &size_, static_cast<int>(n), 0);
        }
        if (count <= 0) {
            // A text of characters the page drops (the tag characters) is written as nothing; a page whose converter
            // cannot be had writes nothing of any text, and the write fails rather than leave the text out.
            if (!encodesQuestionMark()) failed_ = true;
            return {};
        }
        return std::string_view(bytes_, static_cast<std::size_t>(count));
    }
    /// True once a non-empty text could not be encoded.
    bool failed() const noexcept { return failed_; }

private:
    // Whether the page's converter writes a "?" (every page the converters accept holds one), asked once.
    bool encodesQuestionMark() {
        if (questionMark_ == 0) {
            char mark[16];
            questionMark_ = kxWideToMultiByte(page_, u"?", 1, mark, sizeof mark) > 0 ? 1 : -1;
        }
        return questionMark_ > 0;
    }

    int page_;
    int questionMark_ = 0;  // 0: not asked yet; 1: the converter writes "?"; -1: it does not
    char* bytes_ = nullptr;
    int size_ = 0;
    bool failed_ = false;
};

}  // namespace

int FileStoreW::resolveCodePage(int page) const noexcept {
    if (page < 0) page = codePage;
    return page < 0 ? kCodePageAnsi : page;
}

void FileStoreW::resolveSaveFormat(int flags, int& page, int& bom) const {
    if (flags & kSaveUtf16LE) {
        page = kCodePageUtf16LE;
    } else if (flags & kSaveAnsi) {
        page = kCodePageAnsi;
    } else if (flags & kSaveUtf8) {
        page = kCodePageUtf8;
    } else if (flags & kSaveUtf16BE) {
        page = kCodePageUtf16BE;
    } else {
        page = codePage < 0 ? kCodePageAnsi : codePage;
    }
    if (page == kCodePageAnsi && !(flags & kSaveAnsi)) {
        if (flags & (kSaveAnsiAsUtf8 | kSaveAnsiAsUtf8NoBom)) {
            page = kCodePageUtf8;
        } else if (flags & kSaveAnsiAsUtf16) {
            page = kCodePageUtf16LE;
        }
    }
    bom = (flags & (kSaveAnsiAsUtf8NoBom | kSaveNoBom)) ? 0 : writeBom;
}

int FileStoreW::writeFileEx(std::FILE* file, int page, int bom, const char16_t* lineBreak, int flags) {
    return writeLines(file, page, bom, lineBreak, flags, nullptr);
}

int FileStoreW::writeFile(std::FILE* file, const char16_t* lineBreak, int flags) {
    int page = 0;
    int bom = 0;
    resolveSaveFormat(flags, page, bom);
    return writeFileEx(file, page, bom, lineBreak, flags);
}

int FileStoreW::writeLines(std::FILE* file, int page, int bom, const char16_t* lineBreak, int flags,
                           const char16_t* nameForErrors) {
    page = resolveCodePage(page);
    lastWriteError_ = 0;
    std::u16string name = u"the file";
    if (nameForErrors) {
        name.assign(1, u'"');
        name.append(nameForErrors).push_back(u'"');
    }
    if (!isPageWritable(page)) {
        lastWriteError_ = EILSEQ;
        recordError(kErrorSaveUnsupportedCodePage,
                    (u"cannot save " + name + u" in unsupported codepage " + decimalText(page)).c_str());
        return kSaveWriteFailed;
    }
    const bool mark = (bom == -1 ? writeBom != 0 : bom != 0) && !(flags & kSaveAppend);
    bool encodeFailed = false;
    const std::u16string_view breakText = lineBreak ? std::u16string_view(lineBreak) : u"\r\n";
    const auto breakUnits = static_cast<std::uint32_t>(breakText.size());
    CheckedWriter out(file);

    if (page == kCodePageUtf16LE || page == kCodePageUtf16BE) {
        const bool big = page == kCodePageUtf16BE;
        if (mark) out.write(big ? "\xFE\xFF" : "\xFF\xFE", 2);
        Utf16Encoder encoder(big);
        for (std::uint32_t i = 0; i < inarray && out.error() == 0; ++i) {
            const StrStoreW* line = (*this)[i];
            if (!line) throw Exception(u"FileStoreW::writeFileEx(): line is NULL");
            encoder.write(out, line->c_str(), line->length);
            encoder.write(out, breakText.data(), breakUnits);
        }
    } else {
        if (mark && page == kCodePageUtf8) out.write("\xEF\xBB\xBF", 3);
        encodeFailed = false;
        ByteEncoder encoder(page);
        const std::string breakBytes(encoder.encode(breakText.data(), breakUnits));  // converted once
        for (std::uint32_t i = 0; i < inarray && out.error() == 0; ++i) {
            const StrStoreW* line = (*this)[i];
            if (!line) throw Exception(u"FileStoreW::writeFileEx(): line is NULL");
            const std::string_view bytes = encoder.encode(line->c_str(), line->length);
            out.write(bytes.data(), bytes.size());
            out.write(breakBytes.data(), breakBytes.size());
        }
        encodeFailed = encoder.failed();
    }
    out.flush();
    const int error = out.error() != 0 ? out.error() : encodeFailed ? EILSEQ : 0;
    if (error != 0) {
        lastWriteError_ = error;
        // The lines stay: they are on disk nowhere else.
        recordError(kErrorWriteFailed, (u"cannot write " + name + u": " + errnoText(error)).c_str());
        return kSaveWriteFailed;
    }
    if (flags & kSaveDeleteLines) deleteLines();
    return 0;
}

int FileStoreW::saveThroughFile(const StrStoreW& name, int page, int bom, const char16_t* lineBreak, int flags,
                                int tries, bool recordOpenError) {
    const int result = saveThroughWriter(name, page, flags, tries, recordOpenError, [&](std::FILE* file, int resolved) {
        return writeLines(file, resolved, bom, lineBreak, flags & ~kSaveDeleteLines, name.c_str());
    });
    if (result == 0 && (flags & kSaveDeleteLines)) deleteLines();
    return result;
}

int FileStoreW::saveThroughWriter(const StrStoreW& name, int page, int flags, int tries, bool recordOpenError,
                                  const std::function<int(std::FILE* file, int page)>& write) {
    page = resolveCodePage(page);
    lastWriteError_ = 0;
    if (!isPageWritable(page)) {
        lastWriteError_ = EILSEQ;
        // Refused before the file is opened, so the file that is there is never emptied.
        recordError(kErrorSaveUnsupportedCodePage, (u"cannot save \"" + name.toU16String() +
                                                    u"\" in unsupported codepage " + decimalText(page))
                                                       .c_str());
        return kSaveWriteFailed;
    }
    const bool append = (flags & kSaveAppend) != 0;
    const std::string path = utf16ToUtf8(name.view());
    lastKeptSafetyCopy_.clear();
    SaveFile file;
    int error = 0;
    for (int made = 0; made < tries; ++made) {
        if (made != 0) std::this_thread::sleep_for(openRetryPause());
        error = file.open(path, append);
        if (error == 0 || !SaveFile::mayPassOnRetry(error)) break;
    }
    if (error != 0) {
        lastWriteError_ = error > 0 ? error : 0;
        if (recordOpenError) {
            std::u16string message;
            if (error == SaveFile::kNotRegularFile) {
                message = u"cannot save \"" + name.toU16String() +
                          u"\": not a regular file (a pipe, a device or a socket)";
            } else if (!file.refusedLink().empty()) {
                message = u"cannot save \"" + name.toU16String() + u"\": \"" + utf8ToUtf16(file.refusedLink()) +
                          u"\" is a symbolic link that another user made in a folder others may write; it is not "
                          u"followed";
            } else {
                message = u"cannot open \"" + name.toU16String() + u"\" for writing with mode \"" +
                          (append ? u"ab" : u"wb") + u"\"; is there a write permission problem?";
            }
            recordError(kErrorCannotOpenForWriting, message.c_str());
        }
        return kSaveOpenFailed;
    }
    // The text goes only once the file is safely in place.
    if (write(file.stream(), page) != 0) {
        file.discard();
        lastKeptSafetyCopy_ = utf8ToUtf16(file.keptSafetyCopy());
        // The write's own error stands; where the old bytes could not be put back, say where they are.
        if (!file.keptSafetyCopy().empty()) {
            recordError(kErrorWriteFailed, (u"the old contents of \"" + name.toU16String() + u"\" are kept in \"" +
                                            utf8ToUtf16(file.keptSafetyCopy()) + u"\"")
                                               .c_str());
        }
        return kSaveWriteFailed;
    }
    error = file.commit();
    if (error != 0) {
        lastWriteError_ = error;
        lastKeptSafetyCopy_ = utf8ToUtf16(file.keptSafetyCopy());
        std::u16string message = u"cannot write \"" + name.toU16String() + u"\": " + errnoText(error);
        if (!file.keptSafetyCopy().empty())
            message += u"; its old contents are kept in \"" + utf8ToUtf16(file.keptSafetyCopy()) + u"\"";
        recordError(kErrorWriteFailed, message.c_str());
        return kSaveWriteFailed;
    }
    return 0;
}

int FileStoreW::saveToFile(const StrStoreW& name, int page, int bom, const char16_t* lineBreak, int flags) {
    return saveThroughFile(name, page, bom, lineBreak, flags, kSaveTries, /*recordOpenError=*/true);
}

int FileStoreW::saveToFileOnce(const StrStoreW& name, const char16_t* lineBreak, int flags) {
    int page = 0;
    int bom = 0;
    resolveSaveFormat(flags, page, bom);
    return saveThroughFile(name, page, bom, lineBreak, flags, /*tries=*/1, /*recordOpenError=*/false);
}

int FileStoreW::saveUtf8TextToFile(const StrStoreW& name, int page, int bom, std::string_view text,
                                   std::u16string_view lineBreak) {
    return saveThroughWriter(name, page, 0, kSaveTries, /*recordOpenError=*/true, [&](std::FILE* file, int resolved) {
        return writeUtf8Text(file, resolved, bom, text, lineBreak, name.c_str());
    });
}

int FileStoreW::writeUtf8Text(std::FILE* file, int page, int bom, std::string_view text,
                              std::u16string_view lineBreak, const char16_t* nameForErrors) {
    const bool mark = bom == -1 ? writeBom != 0 : bom != 0;
    CheckedWriter out(file);
    bool encodeFailed = false;
    if (page == kCodePageUtf8 && kxUtf8WellFormedLength(text.data(), text.size(), nullptr) == text.size()) {
        if (mark) out.write("\xEF\xBB\xBF", 3);
        if (lineBreak.empty() || breaksAreAll(text, lineBreak)) {
            out.write(text.data(), text.size());
        } else {
            const std::string breakBytes = utf16ToUtf8(lineBreak);
            std::string piece;
            piece.reserve(kTextPiece + 2 * breakBytes.size());
            for (std::size_t i = 0; i < text.size() && out.error() == 0;) {
                const std::size_t run = nextBreak(text, i);
                piece.append(text.data() + i, run - i);
                i = run;
                if (i < text.size()) {
                    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one break
                    ++i;
                    piece += breakBytes;
                }
                if (piece.size() >= kTextPiece || i >= text.size()) {
                    out.write(piece.data(), piece.size());
                    piece.clear();
                }
            }
        }
    } else {
        const bool wide = page == kCodePageUtf16LE || page == kCodePageUtf16BE;
        if (mark && wide) out.write(page == kCodePageUtf16BE ? "\xFE\xFF" : "\xFF\xFE", 2);
        if (mark && page == kCodePageUtf8) out.write("\xEF\xBB\xBF", 3);
        Utf16Encoder wideEncoder(page == kCodePageUtf16BE);
        ByteEncoder byteEncoder(page);
        std::u16string units;
        for (std::size_t start = 0; start < text.size() && out.error() == 0;) {
            const std::size_t end = pieceEnd(text, start);
            units = utf8ToUtf16(text.substr(start, end - start));
            start = end;
            if (!lineBreak.empty()) units = withBreaks(units, lineBreak);
            if (wide) {
                wideEncoder.write(out, units.data(), static_cast<std::uint32_t>(units.size()));
            } else {
                const std::string_view bytes = byteEncoder.encode(units.data(), static_cast<std::uint32_t>(units.size()));
                out.write(bytes.data(), bytes.size());
            }
        }
        encodeFailed = byteEncoder.failed();
    }
    out.flush();
    const int error = out.error() != 0 ? out.error() : encodeFailed ? EILSEQ : 0;
    if (error != 0) {
        lastWriteError_ = error;
        recordError(kErrorWriteFailed,
                    joinText({u"cannot write \"", nameForErrors, u"\": ", errnoText(error)}).c_str());
        return kSaveWriteFailed;
    }
    return 0;
}
