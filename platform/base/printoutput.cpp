// printoutput.cpp - the check of a print's output file, and the private file a print is made in.
#include "platform/base/printoutput.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::u16string refusal(std::u16string_view path, std::u16string_view why) {
    return joinText({u"Cannot print to \"", path, u"\": ", why});
}

std::u16string errnoText(int error) { return utf8ToUtf16(std::strerror(error)) + u"."; }

constexpr std::u16string_view kFolderReason = u"it is a folder, not a file.";
constexpr std::u16string_view kNotRegularReason = u"it is not a regular file (a pipe, a device or a socket).";

// The private files are named as a replacing save's copies of a file of this name in their folder, so that the
// save's sweep of stale copies finds those that ended prints left.
constexpr char kSweptName[] = "print";
constexpr int kNameTries = 100;
// The largest block written to find out whether a file system has room left.
constexpr off_t kRoomProbeMax = 64 * 1024;

// The last bytes of a PDF that hold its trailer: a reader looks for "%%EOF" no further from the end.
constexpr off_t kTrailerTail = 1024;
constexpr std::string_view kEndMark = "%%EOF";
constexpr std::string_view kStartXref = "startxref";

std::string& plannedFile() noexcept {
    thread_local std::string path;
    return path;
}

bool& diskFoundFull() noexcept {
    thread_local bool full = false;
    return full;
}

std::u16string noPrivateFile(std::u16string_view target, std::u16string_view why) {
    return refusal(target, joinText({u"there is no private file to print into: ", why}));
}

// 0 when the file system holding fd's file has room for more of it, else the errno value of a block written past
// the file's end: at a block boundary, so it needs a block of its own, which a full disk (ENOSPC) or a used-up
// quota (EDQUOT) refuses. The file keeps its length.
int roomError(int fd) {
    if (diskFoundFull()) return ENOSPC;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    const off_t block = std::clamp<off_t>(info.st_blksize, 512, kRoomProbeMax);
    const off_t at = (info.st_size + block - 1) / block * block;
    const std::vector<char> zeros(static_cast<std::size_t>(block));
    ssize_t put = 0;
    do {
        put = ::pwrite(fd, zeros.data(), zeros.size(), at);
    } while (put < 0 && errno == EINTR);
    const int error = put < 0 ? errno : 0;
    if (S_ISREG(info.st_mode) && put > 0 && ::ftruncate(fd, info.st_size) != 0) return errno;
    return error;
}

bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Up to length bytes of fd's file from offset; fewer at its end, none on a read error.
std::string readAt(int fd, off_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

void skipPdfSpace(std::string_view& text) {
    while (!text.empty() && isPdfSpace(text.front())) text.remove_prefix(1);
}

// Takes the unsigned number at the front of text; false when there is none or it does not fit.
template <typename Number>
bool takeNumber(std::string_view& text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data() || text.front() == '-') return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Takes "<object> <generation> obj" from the front of text.
bool takeObjectHeader(std::string_view& text, long long& object, long long& generation) {
    if (!takeNumber(text, object) || text.empty() || !isPdfSpace(text.front())) return false;
    skipPdfSpace(text);
    if (!takeNumber(text, generation) || text.empty() || !isPdfSpace(text.front())) return false;
    skipPdfSpace(text);
    return text.starts_with("obj");
}

// Whether the object the cross-reference places at offset begins there.
bool objectBeginsAt(int fd, off_t offset, long long object, long long generation) {
    constexpr std::size_t kHeaderMax = 48;
    const std::string bytes = readAt(fd, offset, kHeaderMax);
    std::string_view text(bytes);
    long long found = -1, foundGeneration = -1;
    return takeObjectHeader(text, found, foundGeneration) && found == object && foundGeneration == generation;
}

// Whether text, which starts at "xref" and ends where "startxref" stands, is a whole cross-reference table: its
// subsections of 20-byte entries, then "trailer", with every object in use beginning in fd's file where its entry
// says (before the table).
bool crossReferenceTableIsWhole(int fd, std::string_view text, off_t tableAt) {
    constexpr std::size_t kEntrySize = 20;
    text.remove_prefix(4);  // "xref"
    if (text.empty() || !isPdfSpace(text.front())) return false;
    for (;;) {
        skipPdfSpace(text);
        if (text.starts_with("trailer")) return true;
        long long first = 0, count = 0;
        if (!takeNumber(text, first) || text.empty() || text.front() != ' ') return false;
        skipPdfSpace(text);
        if (!takeNumber(text, count)) return false;
        // The end of the subsection's line: at least one end-of-line byte before the entries.
        const auto isLineEnd = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
        if (text.empty() || !isLineEnd(text.front())) return false;
        while (!text.empty() && isLineEnd(text.front())) text.remove_prefix(1);
        if (count < 0 || static_cast<unsigned long long>(count) > text.size() / kEntrySize) return false;
        for (long long i = 0; i < count; ++i) {
            std::string_view entry = text.substr(0, kEntrySize);
            text.remove_prefix(kEntrySize);
            off_t offset = 0;
            long long generation = 0;
            if (!takeNumber(entry, offset) || !entry.starts_with(' ')) return false;
            entry.remove_prefix(1);
            if (!takeNumber(entry, generation) || !entry.starts_with(' ') || entry.size() < 3) return false;
            const char kind = entry[1];
            if (kind != 'n' && kind != 'f') return false;
            if (kind == 'n' && (offset >= tableAt || !objectBeginsAt(fd, offset, first + i, generation))) return false;
        }
    }
}

// Whether the cross-reference stream object begins at the front of text: its header, then a dictionary of
// /Type /XRef before its stream.
bool isCrossReferenceStream(std::string_view text) {
    long long object = 0, generation = 0;
    if (!takeObjectHeader(text, object, generation)) return false;
    const std::size_t stream = text.find("stream");
    const std::size_t type = text.substr(0, stream).find("/Type");
    if (type == std::string_view::npos) return false;
    std::string_view value = text.substr(type + 5);
    skipPdfSpace(value);
    return value.starts_with("/XRef");
}

// Whether the cross-reference that the trailer's startxref names stands at offset, which is before startxrefAt.
// A block lost in the middle of the file moves what follows it, so the offsets written before the loss no longer
// meet the table, or the table's entries no longer meet their objects.
bool crossReferenceAt(int fd, off_t offset, off_t startxrefAt) {
    constexpr std::size_t kStreamHeaderMax = 4096;
    const std::string head = readAt(fd, offset, 4);
    if (head == "xref") {
        const std::string table = readAt(fd, offset, static_cast<std::size_t>(startxrefAt - offset));
        return static_cast<off_t>(table.size()) == startxrefAt - offset &&
               crossReferenceTableIsWhole(fd, table, offset);
    }
    const auto length = static_cast<std::size_t>(std::min<off_t>(startxrefAt - offset, kStreamHeaderMax));
    return isCrossReferenceStream(readAt(fd, offset, length));
}

// Whether the size bytes of fd's file end as a whole PDF does: "startxref", the offset of its cross-reference
// (inside the file), then "%%EOF", with white space between them and after, and the cross-reference standing at that
// offset. The print engine writes them last, so a file whose writes did not all land (a full disk, freed again before
// the end) or that was cut short lacks them, and one that lost a block in its middle has them pointing elsewhere.
bool endsAsWholePdf(int fd, off_t size) {
    const off_t from = std::max<off_t>(0, size - kTrailerTail);
    const std::string tail = readAt(fd, from, static_cast<std::size_t>(size - from));
    if (static_cast<off_t>(tail.size()) != size - from) return false;
    std::string_view rest(tail);
    const auto skipSpace = [&rest] {
        while (!rest.empty() && isPdfSpace(rest.back())) rest.remove_suffix(1);
    };
    skipSpace();
    if (!rest.ends_with(kEndMark)) return false;
    rest.remove_suffix(kEndMark.size());
    skipSpace();
    const std::size_t digitsEnd = rest.size();
    while (!rest.empty() && isAsciiDigit(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
    const std::string_view digits = std::string_view(tail).substr(rest.size(), digitsEnd - rest.size());
    if (digits.empty() || rest.empty() || !isPdfSpace(rest.back())) return false;
    skipSpace();
    if (!rest.ends_with(kStartXref)) return false;
    const off_t startxrefAt = from + static_cast<off_t>(rest.size() - kStartXref.size());
    off_t offset = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), offset);
    return error == std::errc() && end == digits.data() + digits.size() && offset < startxrefAt &&
           crossReferenceAt(fd, offset, startxrefAt);
}

}  // namespace

std::u16string printOutputRefusal(std::u16string_view path) {
    if (path.empty()) return {};
    const std::string name = utf16ToUtf8(path);
    struct stat found {};
    if (::stat(name.c_str(), &found) == 0) {
        if (S_ISDIR(found.st_mode)) return refusal(path, kFolderReason);
        if (!S_ISREG(found.st_mode)) return refusal(path, kNotRegularReason);
        // The mode bits decide, not only access(): a read-only file stays read-only for an administrator too.
        if ((found.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return refusal(path, u"the file is read-only.");
        if (::access(name.c_str(), W_OK) != 0) return refusal(path, errnoText(errno));
        return {};
    }
    if (errno != ENOENT) return refusal(path, errnoText(errno));
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash ? slash : 1);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refusal(path, errnoText(errno));
    return {};
}

PrintOutputCopy::~PrintOutputCopy() {
    if (made_) ::unlink(path_.c_str());
}

void PrintOutputCopy::openNextInPlace(std::string path) { plannedFile() = std::move(path); }

void PrintOutputCopy::findDiskFull(bool full) noexcept { diskFoundFull() = full; }

std::u16string PrintOutputCopy::create(std::u16string_view target, const std::string& folder) {
    if (std::string planned = std::exchange(plannedFile(), {}); !planned.empty()) {
        UniqueFd fd(::open(planned.c_str(), O_RDWR | O_CLOEXEC));
        if (!fd.valid()) return noPrivateFile(target, errnoText(errno));
        fd_ = std::move(fd);
        path_ = std::move(planned);
        return {};
    }
    std::string in = folder;
    if (in.empty()) {
        std::u16string problem;
        in = utf16ToUtf8(privateTempFolder(problem));
        if (in.empty()) return noPrivateFile(target, problem);
    }
    removeStaleSaveCopies(in + "/" + kSweptName);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = in + "/~zol_" + kSweptName + "~XXXXXX";
        UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
        if (!fd.valid()) return noPrivateFile(target, errnoText(errno));
        // The sweep that has the file removes it; another name is tried.
        if (!lockNewCopy(fd.get())) continue;
        fd_ = std::move(fd);
        path_ = std::move(name);
        made_ = true;
        return {};
    }
    return noPrivateFile(target, errnoText(EEXIST));
}

std::u16string PrintOutputCopy::fullDiskRefusal(std::u16string_view target) const {
    if (!fd_.valid()) return {};
    if (const int error = roomError(fd_.get()); error != ENOSPC && error != EDQUOT) return {};
    return refusal(target, joinText({u"the disk is full.\n\nThe pages could not all be written to the print's file in \"",
                                     folderName(), u"\", so \"", target,
                                     u"\" was left as it was. Free some space on that disk, then print again."}));
}

std::u16string PrintOutputCopy::folderName() const {
    const std::size_t slash = path_.rfind('/');
    return utf8ToUtf16(slash == std::string::npos ? std::string(".") : path_.substr(0, slash ? slash : 1));
}

std::u16string PrintOutputCopy::writeTo(std::u16string_view target) const {
    if (!fd_.valid()) return refusal(target, errnoText(EBADF));
    // The engine has ended: the file holds what it wrote, and no more than its length is copied.
    struct stat written {};
    if (::fstat(fd_.get(), &written) != 0) return refusal(target, errnoText(errno));
    // Only a whole PDF reaches the name; the look for room says only why one is not whole.
    if (!endsAsWholePdf(fd_.get(), written.st_size)) {
        if (std::u16string full = fullDiskRefusal(target); !full.empty()) return full;
        return refusal(target, joinText({u"the pages were not all written to the print's file in \"", folderName(),
                                         u"\", so \"", target, u"\" was left as it was. Print again."}));
    }
    SaveFile file;
    int error = file.open(utf16ToUtf8(target), /*append=*/false);
    if (error == SaveFile::kNotRegularFile) return refusal(target, kNotRegularReason);
    if (error == EISDIR) return refusal(target, kFolderReason);
    char chunk[16 * 1024];
    for (off_t at = 0; error == 0 && at < written.st_size;) {
        const ssize_t got = ::pread(fd_.get(), chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            break;
        }
        errno = 0;
        if (std::fwrite(chunk, 1, static_cast<std::size_t>(got), file.stream()) != static_cast<std::size_t>(got))
            error = errno ? errno : EIO;
        at += got;
    }
    if (error == 0) error = file.commit();
    if (error == 0) return {};
    // Undone now, so that a safety copy kept by a failed writing back is known.
    file.discard();
    if (error == ENOSPC || error == EDQUOT) {
        // As a save that finds the disk full says it.
        return refusal(target, diskFullReason({.notDone = u"The pages were not written",
                                               .again = u"print",
                                               .doneWhen = u"the file is printed"},
                                              utf8ToUtf16(file.keptSafetyCopy())));
    }
    return refusal(target, errnoText(error));
}
