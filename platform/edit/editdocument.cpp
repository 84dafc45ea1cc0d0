// editdocument.cpp - the edit document on a hidden worker editor, its UTF-16 view of Scintilla's UTF-8 text,
// its markers, line classes and files.
#include "platform/edit/editdocument.h"

#include "core/exception.h"
#include "platform/base/codepage.h"
#include "platform/edit/editmarkers_p.h"
#include "platform/edit/editview.h"
#include "platform/edit/lazystyling.h"
#include "support/filestorew.h"

#include <Qsci/qsciscintilla.h>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The next number of the process-wide text revision sequence (0 is never handed out).
std::uint64_t nextTextRevision() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Marker numbers and indicators this layer uses (bookmarks and line marks: editmarkers_p.h; QScintilla's
// folding keeps 25 to 31).
constexpr int kClassMarkerBase = 10;     // classes 1..8 are markers 11..18
constexpr int kFlashMarker = 20;
constexpr int kClassTextIndicator = 8;   // INDIC_CONTAINER and up belong to the application
constexpr int kFlashTextIndicator = 9;
constexpr int kHighlightIndicator = 10;
constexpr int kSpellingIndicator = 11;
constexpr int kIndicatorValueFore = 1;   // SC_INDICFLAG_VALUEFORE: the indicator's value is the text colour
// The worker reports what is about to be inserted or deleted: that is what moves markers and the highlight range.
// Not the reports made after the change: the editor component answers each of those by counting the characters
// from the start of the text to the change, so a run of edits far down a long text would take quadratic time.
// Container actions too: they carry the tokens of batch steps (see BatchUndoLog), met when such a step is undone or
// redone; the notices of unreported undos and of a batch's replay take only them.
constexpr int kBatchTokens = QsciScintillaBase::SC_MOD_CONTAINER;
constexpr int kReportedModifications =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE | kBatchTokens;

constexpr std::uint32_t classMarkerMask() {
    std::uint32_t mask = 0;
    for (int c = 1; c <= EditDocument::kMaxLineClass; ++c) mask |= 1u << (kClassMarkerBase + c);
    return mask;
}

// UTF-16 units of valid UTF-8: every byte that is not a continuation byte is one unit, a four-byte lead two.
std::int32_t utf16Units(const char* bytes, std::int64_t length) {
    std::int64_t units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::int64_t i = 0; i < length; ++i) {
        const unsigned char b = p[i];
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return static_cast<std::int32_t>(units);
}

// Sized exactly by a first counting pass: a whole document's text is large, and a string sized for the worst
// case (three bytes a unit) would keep that capacity, written over, for as long as it lives.
std::string toUtf8(std::u16string_view text) {
    std::string out;
    if (text.empty()) return out;
    const auto count = static_cast<std::int64_t>(text.size());
    out.resize(static_cast<std::size_t>(kxWideToMultiByte(kCodePageUtf8, text.data(), count, nullptr, 0)));
    const std::int64_t written = kxWideToMultiByte(kCodePageUtf8, text.data(), count, out.data(),
                                                   static_cast<std::int64_t>(out.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::u16string fromUtf8Text(const char* text) {
    std::u16string out;
    for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
    return out;
}

std::u16string fromUtf8(const char* bytes, std::int64_t length) {
    std::u16string out;
    if (length <= 0) return out;
    out.resize(static_cast<std::size_t>(length));
    const std::int64_t written = kxMultiByteToWide(kCodePageUtf8, 0, bytes, length, out.data(), length);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// Lifts read-only for the document's own edits: read-only guards the user's typing, not the program.
class WritableScope {
public:
    explicit WritableScope(QsciScintilla& editor) : editor_(editor) {
        readOnly_ = editor_.SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0;
        if (readOnly_) editor_.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0UL);
    }
    ~WritableScope() {
        if (readOnly_) editor_.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1UL);
    }
    WritableScope(const WritableScope&) = delete;
    WritableScope& operator=(const WritableScope&) = delete;

private:
    QsciScintilla& editor_;
    bool readOnly_ = false;
};

// Closes a stream on every way out, a throw included.
struct StreamCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

// Every change of a scroll bar's range posts its scroll area an event of its own (which shows or hides the bar
// later), and the editor component sets the range at each edit that adds or removes a line: a batch of such edits
// on a one-line page posted an event per edit. The bars' signals are held while updating and what changed is
// announced once at the end.
struct EditDocument::HeldScrollBar {
    QPointer<QScrollBar> bar;
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    bool wasBlocked = false;
};

EditDocument::EditDocument()
    : worker_(std::make_unique<QsciScintilla>()), lineMarks_(std::make_unique<LineMarkSet>(*worker_)),
      bookmarks_(std::make_unique<NamedBookmarks>(*worker_)), styling_(std::make_unique<LazyStyling>(*worker_)),
      textRevision_(nextTextRevision()) {
    worker_->setUtf8(true);
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, kReportedModifications);
    applyStyles(*worker_);
    // Only the worker reports edits: every view shares its document, so one report per edit.
    QObject::connect(worker_.get(), &QsciScintillaBase::SCN_MODIFIED, worker_.get(),
                     [this](int position, int type, const char*, int length, int, int, int, int, int token, int) {
                         onModified(position, type, length, token);
                     });
    QObject::connect(worker_.get(), &QsciScintillaBase::SCN_SAVEPOINTLEFT, worker_.get(), [this] {
        if (onModifiedChange) onModifiedChange(*this, true);
    });
    QObject::connect(worker_.get(), &QsciScintillaBase::SCN_SAVEPOINTREACHED, worker_.get(), [this] {
        // Undoing back to the save point leaves a document marked modified by setModified modified.
        if (onModifiedChange && !forcedModified_) onModifiedChange(*this, false);
    });
}

EditDocument::~EditDocument() {
    while (!views_.empty()) views_.back()->detachEditDocument();
    worker_->disconnect();
}

std::intptr_t EditDocument::send(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const {
    return worker_->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// ---- conversion ----

std::int64_t EditDocument::bytePosition(std::int32_t offset) const {
    offset = std::clamp(offset, 0, charCount());
    const auto line = send(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, static_cast<std::uintptr_t>(offset),
                           QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    const auto lineByte = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const auto lineUnit = send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, static_cast<std::uintptr_t>(line),
                               QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    if (offset == lineUnit) return lineByte;
    auto byte = send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, static_cast<std::uintptr_t>(lineByte),
                     offset - lineUnit);
    // An offset between the halves of a surrogate pair has no byte position (the editor answers 0 for it): it
    // stands for the start of the pair, so a selection ending there never takes or splits half a character.
    if (byte == 0 && offset > lineUnit)
        byte = send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, static_cast<std::uintptr_t>(lineByte),
                    offset - lineUnit - 1);
    assert(byte >= 0 && byte <= send(QsciScintillaBase::SCI_GETLENGTH) && "byte position inside the document");
    return byte;
}

std::int32_t EditDocument::utf16Offset(std::int64_t bytePosition) const {
    const auto length = send(QsciScintillaBase::SCI_GETLENGTH);
    bytePosition = std::clamp<std::int64_t>(bytePosition, 0, length);
    const auto line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(bytePosition));
    const auto lineByte = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const auto lineUnit = send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, static_cast<std::uintptr_t>(line),
                               QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    if (bytePosition == lineByte) return static_cast<std::int32_t>(lineUnit);
    return static_cast<std::int32_t>(
        lineUnit + send(QsciScintillaBase::SCI_COUNTCODEUNITS, static_cast<std::uintptr_t>(lineByte), bytePosition));
}

// ---- text ----

std::int32_t EditDocument::charCount() const {
    // The UTF-16 line index holds the text's end as the start of the line after the last, so the count costs
    // nothing; counting the last line's units instead made every marker set on a one-line page cost the page.
    // The index is released around a batch of edits that make or join lines, and may not be asked then (the
    // component asserts): the whole text is counted.
    if ((send(QsciScintillaBase::SCI_GETLINECHARACTERINDEX) & QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16) == 0)
        return static_cast<std::int32_t>(
            send(QsciScintillaBase::SCI_COUNTCODEUNITS, 0, send(QsciScintillaBase::SCI_GETLENGTH)));
    const auto lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
    return static_cast<std::int32_t>(send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE,
                                          static_cast<std::uintptr_t>(lines),
                                          QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
}

std::int32_t EditDocument::lineCount() const {
    return static_cast<std::int32_t>(send(QsciScintillaBase::SCI_GETLINECOUNT));
}

std::int32_t EditDocument::lineStart(std::int32_t line) const {
    if (line < 0 || line >= lineCount()) return kNotValid;
    return static_cast<std::int32_t>(send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE,
                                          static_cast<std::uintptr_t>(line),
                                          QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
}

std::int32_t EditDocument::lineLength(std::int32_t line) const {
    const std::int32_t start = lineStart(line);
    if (start == kNotValid) return kNotValid;
    const auto endByte = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    return utf16Offset(endByte) - start;
}

std::int32_t EditDocument::lineFromOffset(std::int32_t offset) const {
    offset = std::clamp(offset, 0, charCount());
    return static_cast<std::int32_t>(send(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION,
                                          static_cast<std::uintptr_t>(offset),
                                          QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
}

std::u16string EditDocument::text() const {
    const auto length = send(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes = static_cast<const char*>(worker_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return fromUtf8(bytes, length);
}

std::u16string EditDocument::lineText(std::int32_t line) const {
    if (line < 0 || line >= lineCount()) return {};
    const auto start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const auto end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    const auto* range = reinterpret_cast<const char*>(
        send(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    return fromUtf8(range, end - start);
}

std::u16string EditDocument::textRange(std::int32_t offset, std::int32_t count) const {
    const std::int32_t total = charCount();
    const std::int32_t from = std::clamp(offset, 0, total);
    const std::int32_t to = count <= 0 ? from : static_cast<std::int32_t>(std::min<std::int64_t>(
                                                    std::int64_t{from} + count, total));
    if (to <= from) return {};
    const auto start = bytePosition(from);
    const auto end = bytePosition(to);
    const auto* range = reinterpret_cast<const char*>(
        send(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    return fromUtf8(range, end - start);
}

void EditDocument::setUtf8Text(const char* bytes, std::size_t length) {
    WritableScope writable(*worker_);
    UndoGroup group(*this);
    send(QsciScintillaBase::SCI_CLEARALL);
    settlePendingInsertion();
    if (length == 0) {
        linesMayHaveChanged();
        return;
    }
    // Scintilla keeps the text in a gap buffer that a whole-text append fills but for a few bytes, so an early
    // edit would copy the whole text and its styles into a larger buffer. Room for a sixth more up front, as
    // much as that growth would add anyway, spares the pause and the moment with two copies of the text.
    send(QsciScintillaBase::SCI_ALLOCATE, length + length / 6);
    holdHiddenViewsWrap();
    // The insertion of the whole text is not reported: QScintilla would copy the text for the report, and the
    // copy and what it feeds add about twice the text to the peak of a load. Its bookkeeping is done here.
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
    send(QsciScintillaBase::SCI_APPENDTEXT, length, reinterpret_cast<std::intptr_t>(bytes));
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, kReportedModifications);
    // Unreported, so onModified did not mark the new text (an empty document cleared above reports nothing either).
    textRevision_ = nextTextRevision();
    textInserted(0, utf16Units(bytes, static_cast<std::int64_t>(length)));
    forgetBatchesPastRedo();
    linesMayHaveChanged();
}

void EditDocument::setText(std::u16string_view text) {
    const std::string bytes = toUtf8(text);
    setUtf8Text(bytes.data(), bytes.size());
}

void EditDocument::insertText(std::int32_t offset, std::u16string_view text) {
    if (text.empty()) return;
    const std::string bytes = toUtf8(text);
    const auto at = bytePosition(offset);
    WritableScope writable(*worker_);
    // With its length, so a NUL character (pasted binary data) does not end the text early as it would for a
    // zero-terminated insertion. The worker's target is ours alone.
    send(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(at), static_cast<std::intptr_t>(at));
    send(QsciScintillaBase::SCI_REPLACETARGET, bytes.size(), reinterpret_cast<std::intptr_t>(bytes.data()));
    if (quiet_) {
        textRevision_ = nextTextRevision();
        textInserted(std::clamp(offset, 0, charCount()), static_cast<std::int32_t>(text.size()));
        forgetBatchesPastRedo();
    }
    linesMayHaveChanged();
}

namespace {

// The furthest column an indent goes to (a line already further keeps its column): a huge width, from a damaged
// setting or a smart step taken from a line far to the right, would otherwise write millions of blanks per line.
constexpr std::intptr_t kMaxIndentColumn = 10000;

}  // namespace

void EditDocument::shiftIndentation(std::int32_t first, std::int32_t last, long delta) {
    first = std::max(first, 0);
    last = std::min(last, lineCount() - 1);
    if (delta == 0 || first > last) return;
    WritableScope writable(*worker_);
    UndoGroup group(*this);
    // Quiet, and in bytes: blanks are one byte and one unit each, so the markers (only when there are any) move by
    // the line's start and the blanks' lengths, with no conversion of positions.
    struct Quiet {
        EditDocument& document;
        explicit Quiet(EditDocument& d) : document(d) { document.beginQuietEdits(); }
        ~Quiet() { document.endQuietEdits(); }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
    } quiet(*this);
    const bool tracking = tracksOffsets();
    for (std::int32_t line = first; line <= last; ++line) {
        const auto at = static_cast<std::uintptr_t>(line);
        const auto start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, at);
        if (send(QsciScintillaBase::SCI_GETLINEENDPOSITION, at) == start) continue;
        const auto now = send(QsciScintillaBase::SCI_GETLINEINDENTATION, at);
        const auto ceiling = std::max<std::intptr_t>(now, kMaxIndentColumn);
        const auto wanted = std::clamp<std::intptr_t>(now + std::clamp<long>(delta, -ceiling, ceiling), 0, ceiling);
        if (wanted == now) continue;
        const auto blanksBefore = send(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, at) - start;
        send(QsciScintillaBase::SCI_SETLINEINDENTATION, at, wanted);
        if (!tracking) continue;
        const std::int32_t offset = lineStart(line);
        textDeleted(offset, static_cast<std::int32_t>(blanksBefore));
        textInserted(offset, static_cast<std::int32_t>(send(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, at) - start));
    }
    textRevision_ = nextTextRevision();
    forgetBatchesPastRedo();
}

bool EditDocument::replaceRanges(const std::vector<TextReplacement>& replacements) {
    if (replacements.empty()) return true;
    settlePendingInsertion();
    const std::int32_t total = charCount();
    std::int32_t behind = 0;
    for (const TextReplacement& piece : replacements) {
        if (piece.offset < behind || piece.count < 0 || piece.count > total - piece.offset) return false;
        behind = piece.offset + piece.count;
    }
    // Everything is taken before the first write (byte ranges, the new texts in UTF-8, the markers' changes, the
    // step's record), so a failure to get memory leaves the text as it was.
    struct Piece {
        std::int64_t from;
        std::int64_t to;
        std::size_t textStart;
        std::size_t textLength;
        bool breaks = false;   // its old or new text makes or joins lines
    };
    std::vector<Piece> pieces;
    pieces.reserve(replacements.size());
    std::vector<Piece> writes;   // the pieces as the editor gets them: those of one line joined
    std::string written;         // their texts
    BatchUndoLog::Batch step;
    step.changes.reserve(replacements.size());
    std::string texts;
    bool changesText = false;
    int breakingPieces = 0;
    {
        // One walk over the text's bytes from the first range to the last, counting UTF-16 units (every byte that
        // is not a continuation byte is one, a four-byte lead two): no range is measured from its line's start,
        // which on a long line would take time in proportion to the line at each match.
        const auto length = send(QsciScintillaBase::SCI_GETLENGTH);
        const auto* bytes =
            static_cast<const char*>(worker_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        std::int64_t byte = bytePosition(replacements.front().offset);
        std::int32_t unit = utf16Offset(byte);
        // To the character boundary at UTF-16 offset to; an offset inside a surrogate pair stands for its start.
        const auto advance = [&](std::int32_t to) {
            while (byte < length) {
                const std::int32_t units = static_cast<unsigned char>(bytes[byte]) >= 0xF0 ? 2 : 1;
                if (unit + units > to) break;
                unit += units;
                ++byte;
                while (byte < length && (static_cast<unsigned char>(bytes[byte]) & 0xC0) == 0x80) ++byte;
            }
            return byte;
        };
        const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
        for (const TextReplacement& piece : replacements) {
            const std::int64_t from = advance(piece.offset);
            const std::int64_t to = advance(piece.offset + piece.count);
            const std::size_t start = texts.size();
            texts += toUtf8(piece.text);
            pieces.push_back({from, to, start, texts.size() - start});
            step.changes.push_back({piece.offset, piece.count, static_cast<std::int32_t>(piece.text.size())});
            if (from == to && start == texts.size()) continue;
            changesText = true;
            // A piece makes or joins lines when its old or new text holds a break, or when it lies between a CR and
            // an LF (they become one break or two).
            const auto newText = texts.begin() + static_cast<std::ptrdiff_t>(start);
            if (std::any_of(bytes + from, bytes + to, isBreak) || std::any_of(newText, texts.end(), isBreak) ||
                (from > 0 && bytes[from - 1] == '\r' && to < length && bytes[to] == '\n')) {
                ++breakingPieces;
                pieces.back().breaks = true;
            }
        }
        // Pieces of one line go to the editor as one write, the text between them written again as it was: each
        // write is an action of the editor's undo, which replays every action with its notices (the repair of a
        // page with millions of scattered characters was millions of actions to undo). Lines are never joined in a
        // write, so what the editor keeps by line stays; the markers and highlights still move by each piece.
        writes.reserve(pieces.size());
        written.reserve(texts.size());
        for (const Piece& piece : pieces) {
            Piece* last = writes.empty() ? nullptr : &writes.back();
            if (last && !last->breaks && !piece.breaks && std::none_of(bytes + last->to, bytes + piece.from, isBreak)) {
                written.append(bytes + last->to, static_cast<std::size_t>(piece.from - last->to));
                written.append(texts, piece.textStart, piece.textLength);
                last->to = piece.to;
                last->textLength = written.size() - last->textStart;
                continue;
            }
            writes.push_back({piece.from, piece.to, written.size(), piece.textLength, piece.breaks});
            written.append(texts, piece.textStart, piece.textLength);
        }
    }
    // With the index kept, every piece that makes or joins lines has the editor component count its line again from
    // the line's start: on a one-line page, the page at each piece. Built once after the writes instead (one piece
    // costs no more with it kept).
    step.releasesIndex = breakingPieces > 1;
    // The step is recorded only where undo collects it: without it, the writes leave no step to undo.
    const bool recorded = changesText && send(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    if (recorded) batchLog_.prepare();
    const std::vector<NamedMarkerSet::TextChange>* changes = &step.changes;   // the record's once it is kept
    {
        WritableScope writable(*worker_);
        UndoGroup group(*this);
        // Quiet: each report would cost the editors a count of the text in front of the change, and the markers
        // move once for all ranges below. Right to left, so the byte ranges still ahead stay where they were.
        const bool wasQuiet = quiet_;
        if (!wasQuiet) beginQuietEdits();
        beginUpdate();
        if (recorded) batchLog_.open(*worker_);
        if (step.releasesIndex)
            send(QsciScintillaBase::SCI_RELEASELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
        for (auto piece = writes.rbegin(); piece != writes.rend(); ++piece) {
            send(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(piece->from),
                 static_cast<std::intptr_t>(piece->to));
            send(QsciScintillaBase::SCI_REPLACETARGET, piece->textLength,
                 reinterpret_cast<std::intptr_t>(written.data() + piece->textStart));
        }
        if (step.releasesIndex)
            send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
        if (recorded) changes = &batchLog_.close(*worker_, std::move(step)).changes;
        endUpdate();
        if (!wasQuiet) endQuietEdits();
    }
    textRevision_ = nextTextRevision();
    markers_.textChanged(*changes);
    if (highlightLength_ > 0)
        for (auto piece = replacements.rbegin(); piece != replacements.rend(); ++piece) {
            highlightDeleted(piece->offset, piece->count);
            highlightInserted(piece->offset, static_cast<std::int32_t>(piece->text.size()));
        }
    linesMayHaveChanged();
    return true;
}

void EditDocument::beginQuietEdits() {
    if (quiet_) return;
    settlePendingInsertion();
    quiet_ = true;
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
    muteViews(quietMasks_);
}

void EditDocument::endQuietEdits() {
    if (!quiet_) return;
    quiet_ = false;
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, kReportedModifications);
    unmuteViews(quietMasks_);
}

// Room for every view's mask is made when a view attaches, so this takes no memory inside a notice.
void EditDocument::muteViews(std::vector<long>& masks) {
    masks.clear();
    for (EditView* view : views_) {
        masks.push_back(view->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK));
        view->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    }
}

void EditDocument::unmuteViews(std::vector<long>& masks) {
    for (std::size_t i = 0; i < views_.size() && i < masks.size(); ++i)
        views_[i]->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(masks[i]));
    masks.clear();
}

void EditDocument::batchTokenReplayed(int token, bool undoing) {
    switch (batchLog_.replayed(token, undoing)) {
    case BatchUndoLog::Replay::kNone: return;
    case BatchUndoLog::Replay::kStarts: beginBatchReplay(); return;
    case BatchUndoLog::Replay::kEnds: endBatchReplay(); return;
    }
}

void EditDocument::beginBatchReplay() {
    // The edits before the batch in the same step are measured while the index is whole.
    settlePendingInsertion();
    // The step takes time in proportion to the text, seconds on a large page: its owner shows that it is busy.
    if (onBatchReplay) onBatchReplay(*this);
    replayMask_ = static_cast<long>(send(QsciScintillaBase::SCI_GETMODEVENTMASK));
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, kBatchTokens);
    muteViews(replayViewMasks_);
    if (batchLog_.replayBatch()->releasesIndex)
        send(QsciScintillaBase::SCI_RELEASELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
}

void EditDocument::endBatchReplay() {
    const BatchUndoLog::Batch& batch = *batchLog_.replayBatch();
    const bool undoing = batchLog_.replayUndoing();
    if (batch.releasesIndex)
        send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(replayMask_));
    unmuteViews(replayViewMasks_);
    textRevision_ = nextTextRevision();
    const std::vector<NamedMarkerSet::TextChange>& changes = batch.changes;
    markers_.textChanged(changes, /*undone=*/undoing);
    if (highlightLength_ == 0) return;
    // Right to left, so the offsets still ahead hold; undone, a change lies where the changes before it moved it.
    std::int64_t moved = 0;
    if (undoing)
        for (const NamedMarkerSet::TextChange& change : changes) moved += change.inserted - change.removed;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        if (!undoing) {
            highlightDeleted(change->offset, change->removed);
            highlightInserted(change->offset, change->inserted);
            continue;
        }
        moved -= change->inserted - change->removed;
        const auto offset = static_cast<std::int32_t>(change->offset + moved);
        highlightDeleted(offset, change->inserted);
        highlightInserted(offset, change->removed);
    }
}

void EditDocument::deleteText(std::int32_t offset, std::int32_t count) {
    if (count <= 0) return;
    const auto from = bytePosition(offset);
    const auto to = bytePosition(offset + count);
    if (to <= from) return;
    const std::int32_t start = utf16Offset(from);
    const std::int32_t units = utf16Offset(to) - start;
    WritableScope writable(*worker_);
    send(QsciScintillaBase::SCI_DELETERANGE, static_cast<std::uintptr_t>(from), to - from);
    if (quiet_) {
        textRevision_ = nextTextRevision();
        textDeleted(start, units);
        forgetBatchesPastRedo();
    }
    linesMayHaveChanged();
}

void EditDocument::onModified(int position, int type, int length, int token) {
    if (type & QsciScintillaBase::SC_MOD_CONTAINER) {
        if (type & (QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO))
            batchTokenReplayed(token, (type & QsciScintillaBase::SC_PERFORMED_UNDO) != 0);
        return;
    }
    const bool inserting = (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) != 0;
    if (!inserting && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE)) return;
    holdHiddenViewsWrap();
    // A new edit (typed in a view, or a command's) is about to join the undo list, which cuts off its redo list.
    if ((type & QsciScintillaBase::SC_PERFORMED_USER) && batchLog_.redoable() > 0 &&
        send(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0)
        batchLog_.dropRedoable();
    // The text is still as the last change left it: the insertion before this one can be measured now.
    settlePendingInsertion();
    textRevision_ = nextTextRevision();
    if (length <= 0 || !tracksOffsets()) return;
    if (inserting) {
        // The report before an insertion carries no text: its UTF-16 length is read once it is in.
        pendingInsertion_ = {position, length};
        return;
    }
    // The text in front of position stays as it is, so its offset holds before and after the deletion.
    const std::int32_t offset = utf16Offset(position);
    const auto units = static_cast<std::int32_t>(send(QsciScintillaBase::SCI_COUNTCODEUNITS,
                                                      static_cast<std::uintptr_t>(position), position + length));
    textDeleted(offset, units);
}

void EditDocument::settlePendingInsertion() const {
    if (pendingInsertion_.length <= 0) return;
    const PendingInsertion inserted = pendingInsertion_;
    pendingInsertion_ = {};
    const std::int32_t offset = utf16Offset(inserted.position);
    const auto units = static_cast<std::int32_t>(
        send(QsciScintillaBase::SCI_COUNTCODEUNITS, static_cast<std::uintptr_t>(inserted.position),
             inserted.position + inserted.length));
    textInserted(offset, units);
}

void EditDocument::textInserted(std::int32_t offset, std::int32_t units) const {
    markers_.textInserted(offset, units);
    highlightInserted(offset, units);
}

void EditDocument::textDeleted(std::int32_t offset, std::int32_t units) const {
    markers_.textDeleted(offset, units);
    highlightDeleted(offset, units);
}

void EditDocument::highlightInserted(std::int32_t offset, std::int32_t units) const {
    if (highlightLength_ > 0 && offset <= highlightOffset_) highlightOffset_ += units;
}

void EditDocument::highlightDeleted(std::int32_t offset, std::int32_t units) const {
    if (highlightLength_ == 0) return;
    const std::int32_t end = highlightOffset_ + highlightLength_;
    const std::int32_t cutEnd = offset + units;
    const std::int32_t keptBefore = std::max(0, std::min(end, offset) - highlightOffset_);
    const std::int32_t keptAfter = std::max(0, end - std::max(highlightOffset_, cutEnd));
    highlightOffset_ = highlightOffset_ < offset ? highlightOffset_ : std::max(offset, highlightOffset_ - units);
    highlightLength_ = keptBefore + keptAfter;
}

// ---- files ----

int EditDocument::loadFromFile(const StrStoreW& name, int codePage) {
    // A page the caller names is used as named (a mark aside): the Unicode test would turn a big-endian
    // UTF-16 file, or any text with zero bytes, into little-endian UTF-16.
    return loadFromFile(name, [codePage](const char*, std::int64_t) { return codePage; },
                        codePage >= 0 ? FileStoreW::kLoadNoUnicodeTest : 0);
}

int EditDocument::loadFromFile(const StrStoreW& name,
                               const std::function<int(const char* bytes, std::int64_t size)>& choosePage, int flags) {
    const std::string path = toUtf8(name.view());
    // Only regular files, and the open never waits on a pipe or a device.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = u"cannot open \"" + std::u16string(name.view()) + u"\": " + fromUtf8Text(std::strerror(errno));
        return kLoadFailed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        lastError_ = u"cannot open \"" + std::u16string(name.view()) + u"\": not a regular file";
        return kLoadFailed;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        lastError_ = u"cannot open \"" + std::u16string(name.view()) + u"\": " + fromUtf8Text(std::strerror(errno));
        return kLoadFailed;
    }
    FileStoreW store;
    std::unique_ptr<std::FILE, StreamCloser> stream(file);
    const int read = loadWholeFileChoosingPage(store, file, choosePage, flags);
    stream.reset();
    if (read != 1) {
        lastError_ = store.errors ? std::u16string(store.errors->getErrorText().view()) : u"cannot read the file";
        return kLoadFailed;
    }
    // One text and one set: the decoded file goes in whole, its line breaks as they are.
    std::string bytes = toUtf8(store.text.view());
    const int loadedCodePage = store.codePage;
    const int loadedBom = store.writeBom;
    const bool replaced = store.numbers[FileStoreW::kDecodedWithReplacements] == 1;
    store.clear();
    {
        const bool collecting = send(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
        send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
        setUtf8Text(bytes.data(), bytes.size());
        send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, collecting ? 1 : 0);
    }
    clearUndo();
    setSavePoint();
    codePage_ = loadedCodePage;
    writeBom_ = loadedBom;
    loadReplacedBytes_ = replaced;
    lastError_.clear();
    return 1;
}

void EditDocument::saveToFile(const StrStoreW& name, int codePage, int bom, const std::string* text) {
    FileStoreW store;
    store.codePage = codePage_;
    store.writeBom = static_cast<std::uint8_t>(writeBom_ != 0);
    // The editor's own UTF-8 bytes go to the store's writer, which converts them on the way: no copy of the text.
    std::string_view written = text ? std::string_view(*text) : std::string_view();
    if (!text) {
        const auto length = static_cast<std::size_t>(send(QsciScintillaBase::SCI_GETLENGTH));
        written = std::string_view(
            static_cast<const char*>(worker_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER)), length);
    }
    if (store.saveUtf8TextToFile(name, codePage, bom, written, saveLineBreak_) != 0) {
        const std::u16string reason =
            store.errors ? std::u16string(store.errors->getErrorText().view()) : std::u16string(u"cannot write the file");
        // A full disk is the one failure the user fixes elsewhere than at the file; it is told apart by its kind.
        if (const int error = store.lastWriteError(); error == ENOSPC || error == EDQUOT)
            throw EDiskFullError(u"EditDocument::saveToFile(): " + reason, store.lastKeptSafetyCopy());
        throw Exception(u"EditDocument::saveToFile(): " + reason);
    }
    if (codePage >= 0) codePage_ = codePage;
}

void EditDocument::setSaveLineBreak(std::u16string_view lineBreak) {
    saveLineBreak_ = lineBreak;
    if (lineBreak.empty()) return;
    // The worker and every view showing the document make new lines with it.
    const unsigned long mode = lineBreak == u"\r\n" ? QsciScintillaBase::SC_EOL_CRLF
                               : lineBreak == u"\r"  ? QsciScintillaBase::SC_EOL_CR
                                                     : QsciScintillaBase::SC_EOL_LF;
    send(QsciScintillaBase::SCI_SETEOLMODE, mode);
    for (EditView* view : views_) view->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, mode);
}

// ---- undo, save point, read-only ----

void EditDocument::beginCompoundEdit() { send(QsciScintillaBase::SCI_BEGINUNDOACTION); }
void EditDocument::endCompoundEdit() { send(QsciScintillaBase::SCI_ENDUNDOACTION); }
void EditDocument::clearUndo() {
    send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    batchLog_.clear();
}

void EditDocument::forgetBatchesPastRedo() {
    if (batchLog_.redoable() > 0 && !canRedo()) batchLog_.dropRedoable();
}
bool EditDocument::canUndo() const { return send(QsciScintillaBase::SCI_CANUNDO) != 0; }
bool EditDocument::canRedo() const { return send(QsciScintillaBase::SCI_CANREDO) != 0; }

void EditDocument::undo() {
    WritableScope writable(*worker_);
    undoOrRedo(QsciScintillaBase::SCI_UNDO, *worker_);
}

void EditDocument::redo() {
    WritableScope writable(*worker_);
    undoOrRedo(QsciScintillaBase::SCI_REDO, *worker_);
}

void EditDocument::undoOrRedo(unsigned int message, QsciScintilla& editor) {
    settlePendingInsertion();
    // With nothing to move, the step (an indent of every line is a change for each line) goes without the
    // worker's reports but for the batch tokens; the revision changes once.
    const bool unreported = !quiet_ && !tracksOffsets();
    if (unreported) send(QsciScintillaBase::SCI_SETMODEVENTMASK, kBatchTokens);
    editor.SendScintilla(message);
    if (batchLog_.stepEnded()) endBatchReplay();
    if (unreported) {
        send(QsciScintillaBase::SCI_SETMODEVENTMASK, kReportedModifications);
        textRevision_ = nextTextRevision();
    }
    linesMayHaveChanged();
}
void EditDocument::setSavePoint() {
    const bool wasForced = forcedModified_ && send(QsciScintillaBase::SCI_GETMODIFY) == 0;
    forcedModified_ = false;
    send(QsciScintillaBase::SCI_SETSAVEPOINT);
    // The editor reports only leaving its own save point; a forced mark going away is reported here.
    if (wasForced && onModifiedChange) onModifiedChange(*this, false);
}

void EditDocument::setModified() {
    if (isModified()) {
        forcedModified_ = true;
        return;
    }
    forcedModified_ = true;
    if (onModifiedChange) onModifiedChange(*this, true);
}

bool EditDocument::isModified() const { return forcedModified_ || send(QsciScintillaBase::SCI_GETMODIFY) != 0; }
bool EditDocument::isReadOnly() const { return send(QsciScintillaBase::SCI_GETREADONLY) != 0; }
void EditDocument::setReadOnly(bool readOnly) { send(QsciScintillaBase::SCI_SETREADONLY, readOnly ? 1 : 0); }

// ---- markers ----

bool EditDocument::setMarker(std::u16string_view name, std::int32_t offset) {
    if (offset < 0 || offset > charCount()) return false;
    settlePendingInsertion();
    return markers_.set(name, offset);
}

std::int32_t EditDocument::markerOffset(std::u16string_view name) const {
    settlePendingInsertion();
    return markers_.offset(name);
}

bool EditDocument::removeMarker(std::u16string_view name) {
    settlePendingInsertion();
    return markers_.remove(name);
}

void EditDocument::clearMarkers() {
    settlePendingInsertion();
    markers_.clear();
}

std::size_t EditDocument::markerCount() const { return markers_.size(); }

// ---- line classes, flashes, highlight ----

void EditDocument::applyStyles(QsciScintilla& editor) const {
    auto define = [&editor](int marker, const LineClass& c) {
        editor.SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, static_cast<unsigned long>(marker),
                             static_cast<long>(c.defined ? QsciScintillaBase::SC_MARK_BACKGROUND
                                                         : QsciScintillaBase::SC_MARK_EMPTY));
        editor.SendScintilla(QsciScintillaBase::SCI_MARKERSETBACK, static_cast<unsigned long>(marker),
                             static_cast<long>(c.background));
    };
    for (int c = 1; c <= kMaxLineClass; ++c) define(kClassMarkerBase + c, classes_[c]);
    // Line marks carry kinds for their owner and draw nothing themselves.
    for (int slot = 0; slot < kLineMarkKindSlots; ++slot)
        editor.SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, static_cast<unsigned long>(kLineMarkMarkerBase + slot),
                             static_cast<long>(QsciScintillaBase::SC_MARK_EMPTY));
    define(kFlashMarker, flashColors_);
    for (int indicator : {kClassTextIndicator, kFlashTextIndicator}) {
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, static_cast<unsigned long>(indicator),
                             static_cast<long>(QsciScintillaBase::INDIC_TEXTFORE));
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETFLAGS, static_cast<unsigned long>(indicator),
                             static_cast<long>(kIndicatorValueFore));
    }
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, static_cast<unsigned long>(kHighlightIndicator),
                         static_cast<long>(QsciScintillaBase::INDIC_STRAIGHTBOX));
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, static_cast<unsigned long>(kHighlightIndicator), 80L);
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, static_cast<unsigned long>(kSpellingIndicator),
                         static_cast<long>(QsciScintillaBase::INDIC_SQUIGGLE));
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, static_cast<unsigned long>(kSpellingIndicator),
                         0x0000FFL);  // red, as 0x00BBGGRR
}

void EditDocument::setSpellingErrors(std::int32_t line,
                                     const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges) {
    if (line < 0 || line >= lineCount()) return;
    const std::int32_t start = lineStart(line);
    const std::int32_t length = lineLength(line);
    const std::int64_t startByte = bytePosition(start);
    send(QsciScintillaBase::SCI_SETINDICATORCURRENT, kSpellingIndicator);
    send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<std::uintptr_t>(startByte),
         static_cast<std::intptr_t>(bytePosition(start + length) - startByte));
    for (const auto& [offset, count] : ranges) {
        if (offset < 0 || count <= 0 || offset >= length) continue;
        const std::int64_t from = bytePosition(start + offset);
        const std::int64_t to = bytePosition(start + std::min(length, offset + count));
        send(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(from),
             static_cast<std::intptr_t>(to - from));
    }
}

bool EditDocument::hasSpellingError(std::int32_t offset) const {
    if (offset < 0 || offset >= charCount()) return false;
    return send(QsciScintillaBase::SCI_INDICATORVALUEAT, kSpellingIndicator,
                static_cast<std::intptr_t>(bytePosition(offset))) != 0;
}

void EditDocument::clearSpellingErrors() {
    send(QsciScintillaBase::SCI_SETINDICATORCURRENT, kSpellingIndicator);
    send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, send(QsciScintillaBase::SCI_GETLENGTH));
}

bool EditDocument::defineLineClass(int lineClass, std::uint32_t background, std::uint32_t textColor) {
    if (lineClass < 1 || lineClass > kMaxLineClass) return false;
    classes_[lineClass] = {background & 0xFFFFFF, textColor & 0xFFFFFF, true};
    applyStyles(*worker_);
    for (EditView* view : views_) applyStyles(*view);
    return true;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> EditDocument::lineClassColors(int lineClass) const {
    if (lineClass < 1 || lineClass > kMaxLineClass || !classes_[lineClass].defined) return std::nullopt;
    return std::make_pair(classes_[lineClass].background, classes_[lineClass].text);
}

void EditDocument::fillTextColor(int indicator, std::int32_t line, std::uint32_t color, bool on) {
    const auto start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const auto end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    send(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<std::uintptr_t>(indicator));
    if (end <= start) return;
    if (on) {
        send(QsciScintillaBase::SCI_SETINDICATORVALUE, (color & 0xFFFFFF) | QsciScintillaBase::SC_INDICVALUEBIT);
        send(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(start), end - start);
    } else {
        send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<std::uintptr_t>(start), end - start);
    }
}

bool EditDocument::textColorFilled(int indicator, std::int32_t line, std::uint32_t color, bool on) const {
    const auto start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const auto end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    if (end <= start) return true;
    const std::intptr_t wanted = on ? static_cast<std::intptr_t>((color & 0xFFFFFF) | QsciScintillaBase::SC_INDICVALUEBIT) : 0;
    if (send(QsciScintillaBase::SCI_INDICATORVALUEAT, static_cast<std::uintptr_t>(indicator), start) != wanted)
        return false;
    const auto runEnd = send(QsciScintillaBase::SCI_INDICATOREND, static_cast<std::uintptr_t>(indicator), start);
    // An indicator never filled has no runs, and its end reads 0: it colours nothing.
    return runEnd >= end || (!on && runEnd == 0);
}

bool EditDocument::setLineClass(std::int32_t line, int lineClass) {
    if (line < 0 || line >= lineCount() || lineClass < 0 || lineClass > kMaxLineClass) return false;
    const auto current = static_cast<std::uint32_t>(send(QsciScintillaBase::SCI_MARKERGET, static_cast<std::uintptr_t>(line)));
    const std::uint32_t wanted = lineClass ? 1u << (kClassMarkerBase + lineClass) : 0;
    if ((current & classMarkerMask()) == wanted) {
        // The marker stays with its line through edits, the text colour with the characters: text that an edit
        // carried into the line (or out of a coloured one) keeps the colour of where it came from. White text
        // without the dark red behind it cannot be read, so the colour follows the marker again.
        const std::uint32_t color = lineClass ? classes_[lineClass].text : 0;
        if (!textColorFilled(kClassTextIndicator, line, color, lineClass != 0))
            fillTextColor(kClassTextIndicator, line, color, lineClass != 0);
        return true;
    }
    for (int c = 1; c <= kMaxLineClass; ++c)
        if (current & (1u << (kClassMarkerBase + c)))
            send(QsciScintillaBase::SCI_MARKERDELETE, static_cast<std::uintptr_t>(line), kClassMarkerBase + c);
    if (lineClass) send(QsciScintillaBase::SCI_MARKERADD, static_cast<std::uintptr_t>(line), kClassMarkerBase + lineClass);
    fillTextColor(kClassTextIndicator, line, lineClass ? classes_[lineClass].text : 0, lineClass != 0);
    return true;
}

int EditDocument::lineClass(std::int32_t line) const {
    if (line < 0 || line >= lineCount()) return 0;
    const auto current = static_cast<std::uint32_t>(send(QsciScintillaBase::SCI_MARKERGET, static_cast<std::uintptr_t>(line)));
    for (int c = 1; c <= kMaxLineClass; ++c)
        if (current & (1u << (kClassMarkerBase + c))) return c;
    return 0;
}

std::optional<std::uint32_t> EditDocument::lineClassTextColorAt(std::int32_t offset) const {
    if (offset < 0 || offset >= charCount()) return std::nullopt;
    const auto value =
        send(QsciScintillaBase::SCI_INDICATORVALUEAT, kClassTextIndicator, static_cast<std::intptr_t>(bytePosition(offset)));
    if (value == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value) & 0xFFFFFF;
}

void EditDocument::setFlashLines(const std::vector<std::int32_t>& lines, std::uint32_t background,
                                 std::uint32_t textColor) {
    std::vector<std::int32_t> wanted;
    for (std::int32_t line : lines)
        if (line >= 0 && line < lineCount()) wanted.push_back(line);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const LineClass colors{background & 0xFFFFFF, textColor & 0xFFFFFF, true};
    const bool recolor = !wanted.empty() && (!flashColors_.defined || colors.background != flashColors_.background ||
                                             colors.text != flashColors_.text);
    if (wanted == flashLines_ && !recolor) return;
    for (std::int32_t line : flashLines_) {
        if (line >= lineCount()) continue;
        send(QsciScintillaBase::SCI_MARKERDELETE, static_cast<std::uintptr_t>(line), kFlashMarker);
        fillTextColor(kFlashTextIndicator, line, 0, false);
    }
    if (recolor) {
        flashColors_ = colors;
        applyStyles(*worker_);
        for (EditView* view : views_) applyStyles(*view);
    }
    for (std::int32_t line : wanted) {
        send(QsciScintillaBase::SCI_MARKERADD, static_cast<std::uintptr_t>(line), kFlashMarker);
        fillTextColor(kFlashTextIndicator, line, flashColors_.text, true);
    }
    flashLines_ = std::move(wanted);
}

std::int32_t EditDocument::highlightOffset() const {
    settlePendingInsertion();
    return highlightOffset_;
}

std::int32_t EditDocument::highlightLength() const {
    settlePendingInsertion();
    return highlightLength_;
}

void EditDocument::setHighlightRange(std::int32_t offset, std::int32_t count) {
    settlePendingInsertion();
    send(QsciScintillaBase::SCI_SETINDICATORCURRENT, kHighlightIndicator);
    send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, send(QsciScintillaBase::SCI_GETLENGTH));
    const std::int32_t total = charCount();
    offset = std::clamp(offset, 0, total);
    count = std::clamp(count, 0, total - offset);
    highlightOffset_ = offset;
    highlightLength_ = count;
    if (count == 0) return;
    const auto from = bytePosition(offset);
    send(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(from), bytePosition(offset + count) - from);
}

// ---- updates, schemes, views ----

void EditDocument::beginUpdate() {
    if (updateDepth_++ != 0) return;
    heldScrollBars_.clear();
    const auto hold = [this](QAbstractScrollArea& area) {
        for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()})
            heldScrollBars_.push_back({bar, bar->minimum(), bar->maximum(), bar->value(), bar->blockSignals(true)});
    };
    hold(*worker_);   // the hidden editor that writes keeps scroll bars too
    for (EditView* view : views_) {
        view->setUpdatesEnabled(false);
        hold(*view);
    }
}

void EditDocument::endUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ != 0) return;
    for (const HeldScrollBar& held : heldScrollBars_) {
        QScrollBar* bar = held.bar.data();
        if (!bar) continue;
        bar->blockSignals(held.wasBlocked);
        if (held.wasBlocked) continue;
        if (bar->minimum() != held.minimum || bar->maximum() != held.maximum)
            emit bar->rangeChanged(bar->minimum(), bar->maximum());
        if (bar->value() != held.value) emit bar->valueChanged(bar->value());
    }
    heldScrollBars_.clear();
    for (EditView* view : views_) {
        view->setUpdatesEnabled(true);
        view->viewport()->update();
    }
}

void EditDocument::releaseCaretLineFrames() {
    if (caretLineFrameHolds_ == 0 || --caretLineFrameHolds_ != 0) return;
    // The lines shown take their new colours when they are painted next: the frame is fitted to them then, so
    // that lines that keep their colours keep the frame too.
    for (EditView* view : views_) {
        view->caretLineFitDue_ = true;
        view->viewport()->update();
    }
}

void EditDocument::setActiveSyntaxScheme(std::u16string_view name) {
    activeSyntaxScheme_ = name;
    for (EditView* view : views_) view->applySyntaxScheme();
}

void EditDocument::setWordSeparators(std::u16string_view separators) {
    wordSeparators_ = separators;
    for (EditView* view : views_) view->applyWordSeparators();
}

bool EditDocument::stylingPending() const { return styling_->pending(); }

bool EditDocument::styleNextSlice() { return styling_->styleSlice(); }

void EditDocument::finishStyling() { styling_->finish(); }

void EditDocument::holdHiddenViewsWrap() {
    for (EditView* view : views_) view->holdWrapWhileHidden();
}

void EditDocument::linesMayHaveChanged() {
    for (EditView* view : views_) view->fitLineNumberWidth();
}

void EditDocument::attach(EditView* view) {
    views_.push_back(view);
    quietMasks_.reserve(views_.size());
    replayViewMasks_.reserve(views_.size());
    applyStyles(*view);
    if (updateDepth_ > 0) view->setUpdatesEnabled(false);
}

void EditDocument::detach(EditView* view) noexcept {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (updateDepth_ > 0) view->setUpdatesEnabled(true);
}
