// filestorew.cpp - a text held as lines: the container, adding text, line operations, sniffers and the cursor.
#include "support/filestorew.h"
#include "support/filestorew_p.h"

#include "core/char16.h"
#include "core/entities.h"
#include "core/numbercheck.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

namespace {

bool isBreak(char16_t c) noexcept { return c == u'\r' || c == u'\n'; }

// Tab, LF, FF, CR and space: what hasNonBlankLine passes over.
bool isBlankChar(char16_t c) noexcept { return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' '; }

// Stops at the terminating zero, so a blank line yields a pointer to that zero and callers can
// test *p without a null check.
const char16_t* skipSpace(const char16_t* p) noexcept {
    while (*p && isSpaceChar(*p)) ++p;
    return p;
}

bool startsWithFunction(const char16_t* line) noexcept {
    // Compares eight characters without asking for a word end, so a line beginning with
    // "functions" counts too.
    return char16CompareNoCaseN(skipSpace(line), u"function", 8) == 0;
}

// The at-rules that make a line a style sheet's.
constexpr const char16_t* kStyleRules[] = {u"charset", u"font-face", u"import", u"media", u"namespace", u"page",
                                           u"phonetic-alphabet", u""};

std::u16string_view viewOf(const StrStoreW& s) noexcept { return s.view(); }

}  // namespace

// ---- helpers shared by the store's files ------------------------------------------------------------------

void appendUnits(StrStoreW& s, const char16_t* units, std::uint32_t n) {
    if (n == 0) return;
    if (units[0] != 0) {
        s.append(units, static_cast<int>(n));  // copies all n units, zeros inside included
        return;
    }
    // append() takes a text that starts with a zero for the empty text: grow and copy by count instead.
    const std::uint32_t old = s.length;
    // The length given here includes the terminator: with 3 old units and 2 new ones it is 6.
    // buffer is read after this call because growing may move it.
    s.setStringLength(old + n + 1, nullptr);
    std::copy(units, units + n, s.buffer + old);
}

// units must not point into s, since the text of s is emptied (length 1 is the terminator alone)
// before they are read.
void assignUnits(StrStoreW& s, const char16_t* units, std::uint32_t n) {
    s.setStringLength(1, nullptr);
    appendUnits(s, units, n);
}

// ---- construction, copying, clearing ----------------------------------------------------------------------

FileStoreW::FileStoreW() : PointerArrayManagerT<StrStoreW>(/*owning=*/true), numbers(4, 0) {
    // -1 stands for "not set" in these two slots; 0 would be a real length.
    numbers[kDecodedLength] = -1;
    numbers[kLastLineNumber] = -1;
}

FileStoreW::~FileStoreW() = default;

FileStoreW& FileStoreW::operator=(const FileStoreW& source) {
    // Without this test clear() would delete the very lines that are about to be copied.
    if (this == &source) return *this;
    clear();
    // Has to run before numbers is copied: adding lines rewrites the open-line flag, and the later
    // assignment brings back the one of the source. The cursor is not copied and keeps the values
    // clear() gave it.
    appendLinesOf(source);
    // A deep copy, so the two stores never share an error holder.
    errors = source.errors ? std::make_unique<ErrorStoreW>(*source.errors) : nullptr;
    fileName = source.fileName;
    numbers = source.numbers;
    codePage = source.codePage;
    scratch = source.scratch;
    writeBom = source.writeBom;
    text = source.text;
    firstBreakKind = source.firstBreakKind;
    return *this;
}

void FileStoreW::clear() {
    fileName.setString(u"");
    text.clear(/*all=*/true);
    sniffMode = 0;
    numbers[kDecodedLength] = -1;
    numbers[kLastLineNumber] = -1;
    numbers[kLastLineOpen] = 0;
    numbers[kDecodedWithReplacements] = 0;
    cursor = {-1, 1, -1};
    deleteLines();
    // An absent holder means that no error was recorded; recordError() makes a new one when
    // needed.
    errors.reset();
    codePage = 0;
    writeBom = 1;
    firstBreakKind = 0;
}

void FileStoreW::deleteLines() {
    // currentLine points into the text of one of the lines, so it is dropped before they are
    // freed. The open-line flag stays as it was, which is why addText() copes with an open last
    // line in a store that has no lines.
    currentLine = nullptr;
    deleteAllItems();
}

// The lines go through addTextCopy() with no flags, so the first one continues the last line of
// this store if that is open, and the others become lines of their own.
void FileStoreW::appendLinesOf(const FileStoreW& source) {
    // Counted once: appending a store to itself copies each line once.
    const std::uint32_t count = source.inarray;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Fetched anew on each turn, because pushing lines may move the pointer array when source
        // is this store.
        const StrStoreW* line = source.getPointer(i);
        if (line) addTextCopy(line->view(), 0);
    }
}

void FileStoreW::recordError(int id, const char16_t* message) {
    if (!errors) errors = std::make_unique<ErrorStoreW>(0);
    errors->setError(id, message);
}

// The pause is one value for the whole process, not one per store; it is atomic, so threads may
// read and set it at the same time.
void FileStoreW::setOpenRetryPause(std::chrono::milliseconds pause) noexcept { retryPauseMs().store(pause.count()); }

std::chrono::milliseconds FileStoreW::openRetryPause() noexcept {
    return std::chrono::milliseconds(retryPauseMs().load());
}

std::atomic<std::int64_t>& retryPauseMs() noexcept {
    // A local static is initialized on first use, so it is ready whichever source file asks first.
    // The default is 200 milliseconds.
    static std::atomic<std::int64_t> pause{200};
    return pause;
}

// ---- adding and removing ----------------------------------------------------------------------------------

void FileStoreW::pushLine(std::unique_ptr<StrStoreW> line) {
    push(line.get());  // may throw: the line is still ours and freed on unwind
    line.release();
}

// Takes over the string and sets the caller's pointer to null at once, so it is freed even if an
// exception leaves this method. The text is split at line breaks: "a\r\nb\n" adds the lines "a"
// and "b". A null pointer counts as an empty text, which adds one empty line unless it continues
// an open one.
int FileStoreW::addText(StrStoreW*& textIn, std::uint32_t flags) {
    std::unique_ptr<StrStoreW> owned(textIn);
    textIn = nullptr;
    if (!owned) owned = std::make_unique<StrStoreW>();
    if (flags & kAddDecodeEntities) {
        owned->decodeEntities(1);
        // The full decoding covers the basic entities; a second pass would decode twice and turn
        // "&amp;lt;" into "<" instead of "&lt;".
        flags &= ~kAddUnescapeBasic;
    }
    // Must come before continueLast is read below, so that this text starts a new line.
    if (flags & kAddCloseOpenLine) numbers[kLastLineOpen] = 0;
    // Just a final LF closes the line: "ab\n" closes it, while "ab", "ab\r" and an empty text
    // leave it open for the next call.
    if ((flags & kAddOpenUnlessLF) && (owned->length == 0 || owned->buffer[owned->length - 1] != u'\n')) {
        flags |= kAddLeaveOpen;
    }

    // Taken after the decoding, which may change both the buffer and the length.
    const char16_t* units = owned->c_str();
    const std::uint32_t n = owned->length;
    bool continueLast = numbers[kLastLineOpen] == 1;
    std::uint32_t pos = 0;
    for (;;) {
        std::uint32_t end = pos;
        while (end < n && !isBreak(units[end])) ++end;

        std::unique_ptr<StrStoreW> piece;
        if (flags & kAddUnescapeBasic) {
            // The unescape call takes a zero-terminated text, but a piece inside units ends at a
            // line break, so it is copied to scratch first.
            assignUnits(scratch, units + pos, end - pos);
            StrStoreW* slot = nullptr;
            piece.reset(unescapeBasicEntities(&slot, scratch.c_str(),
                                              kUnescapeAmp | kUnescapeLt | kUnescapeGt | kUnescapeNewString));
        } else if (pos == 0 && end == n && !continueLast) {
            // The whole text is one new line: keep the caller's string instead of copying it.
            if (owned->capacity > owned->length + 1 + StrStoreW::kDefaultCapacity) owned->shrinkToFit();
            // owned is null from here on. That does no harm, because this branch needs end == n,
            // which also ends the loop before units is read again.
            piece = std::move(owned);
        } else {
            piece = std::make_unique<StrStoreW>(std::u16string_view(units + pos, end - pos));
        }

        StrStoreW* last = continueLast ? lastLine() : nullptr;
        if (last) {
            // Puts one space between the two parts if the open line has text and doesn't end in a
            // space already: "ab" and "cd" become "ab cd", while an empty line just becomes "cd".
            if ((flags & kAddJoinWithSpace) && last->length != 0 && last->buffer[last->length - 1] != u' ') {
                last->append(u" ", 1);
            }
            appendUnits(*last, piece->c_str(), piece->length);
        } else {
            // Also an open last line of a store without lines: the text becomes a line, never dropped.
            pushLine(std::move(piece));
        }
        // The first piece alone can continue the open line; what follows a break starts a new one.
        continueLast = false;

        if (end == n) break;
        // Two different break characters in a row are one break, two equal ones are two. "a\r\nb"
        // gives "a" and "b", while "a\n\nb" gives "a", an empty line and "b".
        const bool pair = end + 1 < n && isBreak(units[end + 1]) && units[end + 1] != units[end];
        pos = end + (pair ? 2 : 1);
        if (pos == n) break;  // a break at the very end adds no empty line
    }
    // Written on each call that completes, so a call without the flags for an open line closes the
    // line that an earlier call left open.
    numbers[kLastLineOpen] = (flags & kAddLeaveOpen) ? 1 : 0;
    return 0;
}

// The text is copied before the store changes, so it may be a view of one of this store's own
// lines, as when a store is appended to itself.
int FileStoreW::addTextCopy(std::u16string_view text, std::uint32_t flags) {
    StrStoreW* copy = std::make_unique<StrStoreW>(text).release();  // addText owns it from its first line on
    return addText(copy, flags);
}

bool FileStoreW::removeLine(std::uint32_t index) {
    if (index >= inarray) return false;
    // Compares addresses, not contents: currentLine is dropped just when it points into the line
    // being removed.
    if ((*this)[index]->c_str() == currentLine) currentLine = nullptr;
    return removeAt(index);
}

int FileStoreW::removeDuplicateLines() {
    // One pass with a hash set of the kept non-empty lines gives what comparing every pair would: a line goes
    // exactly when an equal non-empty line stands before it.
    std::vector<bool> duplicate;
    // Passed as a callable so that the message, which needs memory itself, isn't built up front.
    const auto failure = [this] {
        return u"FileStoreW::removeDuplicateLines(): can't allocate memory, lines: " + decimalText(inarray);
    };
    guardAllocation(failure, [&] {
        // The marks are complete before any line is freed, so running out of memory in this part
        // leaves the store unchanged.
        duplicate.assign(inarray, false);
        std::unordered_set<std::u16string_view> seen;
        seen.reserve(inarray);
        for (std::uint32_t i = 0; i < inarray; ++i) {
            const StrStoreW* line = (*this)[i];
            // Empty lines are not entered in the set and so all stay. For "a", "", "b", "a", ""
            // just the fourth line is marked and the result is 1. The set holds views into the
            // lines, which is why nothing is deleted while it exists.
            if (line->length != 0 && !seen.insert(viewOf(*line)).second) duplicate[i] = true;
        }
    });
    int removed = 0;
    for (std::uint32_t i = 0; i < inarray; ++i) {
        if (!duplicate[i]) continue;
        delete (*this)[i];
        // The freed slot is set to null so that compact() can close the gap and nothing reaches
        // the deleted line.
        items[i] = nullptr;
        ++removed;
    }
    if (removed != 0) {
        // Dropped whenever something was removed, even if the line it pointed into is still there.
        currentLine = nullptr;
        compact(kMakeDense);
    }
    return removed;
}

int FileStoreW::replaceAll(const char16_t* find, const char16_t* replacement) {
    int total = 0;
    // Each line is searched by itself, so a match can't run from one line into the next.
    for (StrStoreW* line : *this) total += line->replaceAll(find, replacement);
    return total;
}

void FileStoreW::trimLines() {
    // A line that becomes empty stays in the store, so the line numbers don't change.
    for (StrStoreW* line : *this) line->trim(0);
}

void FileStoreW::sortAscending() {
    // The comparison is given pointers to the slots, hence the double dereference. It reads
    // zero-terminated texts, so units behind a zero inside a line don't affect the order.
    sort([](StrStoreW* const* a, StrStoreW* const* b) { return char16Compare((*a)->c_str(), (*b)->c_str()); });
}

void FileStoreW::sortDescending() {
    // Swapping the two operands is what reverses the order.
    sort([](StrStoreW* const* a, StrStoreW* const* b) { return char16Compare((*b)->c_str(), (*a)->c_str()); });
}

void FileStoreW::sortAscendingNoCase() {
    // Lines that differ in case alone compare as equal here, so their order among themselves isn't
    // settled by this comparison.
    sort([](StrStoreW* const* a, StrStoreW* const* b) { return char16CompareNoCase((*a)->c_str(), (*b)->c_str()); });
}

void FileStoreW::sortDescendingNoCase() {
    sort([](StrStoreW* const* a, StrStoreW* const* b) { return char16CompareNoCase((*b)->c_str(), (*a)->c_str()); });
}

// ---- reading lines ----------------------------------------------------------------------------------------

const char16_t* FileStoreW::getLine(std::uint32_t index, SpecificLocationW* out) {
    // An index beyond the end leaves the cursor, the last line number and out as they were.
    if (index >= inarray) return nullptr;
    const auto number = static_cast<std::int32_t>(index + 1);
    numbers[kLastLineNumber] = number;
    cursor.line = number;
    // -1 is an unset column, which columnIndex() reads as the start of the line.
    cursor.column = -1;
    // Points into the line itself, so it holds no longer than that line's text does; removeLine()
    // and deleteLines() reset it for this reason.
    currentLine = (*this)[index]->c_str();
    if (out) *out = cursor;
    return currentLine;
}

std::uint32_t FileStoreW::getLineCount() const noexcept {
    // An open last line is still being added to and isn't counted: three lines with the last one
    // open give 2. Loops over all the lines therefore use inarray.
    const bool open = numbers.count > kLastLineOpen && numbers.items[kLastLineOpen] == 1;
    return open && inarray != 0 ? inarray - 1 : inarray;
}

const char16_t* FileStoreW::joinLines(StrStoreW& out, std::uint32_t flags) const {
    if (!(flags & kJoinAppend)) out.setStringLength(1, nullptr);
    const std::u16string_view separator = (flags & kJoinCRLF) ? u"\r\n" : u"\n";
    for (std::uint32_t i = 0; i < inarray; ++i) {
        // Separators stand between lines and not after the last: "a" and "b" give "a\nb". With
        // kJoinAppend none is put between the old text of out and the first line.
        if (i != 0) out.append(separator.data(), static_cast<int>(separator.size()));
        const StrStoreW* line = (*this)[i];
        appendUnits(out, line->c_str(), line->length);
    }
    // Without kJoinReturnText the result is null even though out was filled, so null is no sign of
    // failure.
    return (flags & kJoinReturnText) ? out.c_str() : nullptr;
}

bool FileStoreW::hasLine(const char16_t* lineText) const noexcept {
    if (!lineText) return false;
    const std::u16string_view wanted(lineText);
    for (std::uint32_t i = inarray; i-- > 0;) {
        if (viewOf(*(*this)[i]) == wanted) return true;
    }
    return false;
}

bool FileStoreW::hasNonBlankLine() const noexcept {
    for (const StrStoreW* line : *this) {
        const auto v = viewOf(*line);
        // all_of is true for an empty range, so an empty line counts as blank.
        if (!std::all_of(v.begin(), v.end(), isBlankChar)) return true;
    }
    return false;
}

// ---- sniffers ---------------------------------------------------------------------------------------------

bool FileStoreW::lineDecidesStyleSheet(const char16_t* line, bool& decided, std::uint32_t flags) noexcept {
    // decided tells the caller whether the answer is final; while it is false, the next line
    // should be asked.
    decided = false;
    if (!line) return false;
    const char16_t* p = skipSpace(line);
    // A leading "function" marks a script, and is tested first because the "{" of its body would
    // otherwise speak for a style sheet.
    if (char16CompareNoCaseN(p, u"function", 8) == 0) {
        decided = true;
        return false;
    }
    if (flags & kStyleRuleAtStart) {
        // In this mode the first text on the line settles the matter: "@media" says yes and "body
        // {" says no.
        if (*p == u'@' && findPrefixNoCase(p + 1, kStyleRules, nullptr)) {
            decided = true;
            return true;
        }
        // A blank line decides nothing, and other text decides against a style sheet.
        decided = *p != 0;
        return false;
    }
    // The leftmost sign wins: "<p> {" is refused at the "<", while "p { a < b" is accepted at the
    // "{".
    for (; *p; ++p) {
        if (*p == u'<') {
            decided = true;
            return false;
        }
        // p[1] can be read here because *p is not the terminator.
        if (*p == u'{' || (*p == u'/' && p[1] == u'*') ||
            (*p == u'@' && findPrefixNoCase(p + 1, kStyleRules, nullptr))) {
            decided = true;
            return true;
        }
    }
    return false;
}

bool FileStoreW::looksLikeStyleSheet() const noexcept {
    for (const StrStoreW* line : *this) {
        bool decided = false;
        // Flags 0 choose the scan of the whole line, so a rule such as "body {" is enough.
        const bool answer = lineDecidesStyleSheet(line->c_str(), decided, 0);
        if (decided) return answer;
    }
    return false;
}

bool FileStoreW::looksLikeHtml() const noexcept {
    for (const StrStoreW* line : *this) {
        // Searches all the lines and any position in them, so comments or blank lines before the
        // tag don't matter.
        if (findStringNoCase(line->c_str(), u"<!doctype") >= 0 || findStringNoCase(line->c_str(), u"<html") >= 0) {
            return true;
        }
    }
    return false;
}

bool FileStoreW::startsWithScriptFunction() const noexcept {
    for (const StrStoreW* line : *this) {
        // Tested before the "<" and "{" check, so that "function f() {" counts although it
        // contains a brace.
        if (startsWithFunction(line->c_str())) return true;
        if (line->containsChar(u'<') || line->containsChar(u'{')) return false;
    }
    return false;
}

bool FileStoreW::startsWithXmlDeclaration() const noexcept {
    for (const StrStoreW* line : *this) {
        const char16_t* p = skipSpace(line->c_str());
        // The first line that isn't blank decides alone, and the comparison is case-sensitive.
        if (*p) return char16CompareN(p, u"<?xml", 5) == 0;
    }
    return false;
}

// ---- the cursor -------------------------------------------------------------------------------------------

std::uint32_t FileStoreW::cursorIndex() const noexcept {
    // Line 0 and the unset -1 wrap to indexes beyond any store.
    return static_cast<std::uint32_t>(cursor.line) - 1;
}

StrStoreW* FileStoreW::cursorLine() const noexcept {
    const std::uint32_t index = cursorIndex();
    // One comparison covers an unset cursor too, since its index has wrapped to a huge number.
    // Null means the cursor stands on no line.
    return index < inarray ? (*this)[index] : nullptr;
}

namespace {

std::uint32_t columnIndex(const SpecificLocationW& cursor) noexcept {
    // Columns count from 1 and indexes from 0; an unset column is taken as the first character.
    // The result may lie behind the end of the line, so callers check or clamp it.
    return cursor.column < 1 ? 0 : static_cast<std::uint32_t>(cursor.column - 1);
}

std::int32_t columnOf(std::uint32_t index) noexcept { return static_cast<std::int32_t>(index + 1); }

// Index of pattern in line at or after from; npos when absent.
std::size_t findOnLine(const StrStoreW& line, std::u16string_view pattern, std::uint32_t from) noexcept {
    // Callers that search behind the cursor pass its index + 1, which exceeds the length when the
    // cursor stands at the line's end; that counts as absent.
    if (from > line.length) return std::u16string_view::npos;
    return line.view().find(pattern, from);
}

}  // namespace

char16_t FileStoreW::charAtCursor() const noexcept {
    const StrStoreW* line = cursorLine();
    if (!line) return 0;
    const std::uint32_t c = columnIndex(cursor);
    // 0 stands for no line and for the end of the line, and a zero unit within the text looks the
    // same.
    return c < line->length ? line->buffer[c] : 0;
}

const char16_t* FileStoreW::textAtCursor() const noexcept {
    const StrStoreW* line = cursorLine();
    if (!line) return nullptr;
    // Clamped to the terminator, so a cursor behind the end gives an empty text and not a pointer
    // outside the buffer.
    return line->c_str() + std::min(columnIndex(cursor), line->length);
}

void FileStoreW::setCursor(std::int32_t line, std::int32_t column) noexcept {
    // A value below 1 leaves that part alone: setCursor(0, 5) changes just the column. The
    // position isn't compared with the store here; the reading methods do that.
    if (line >= 1) cursor.line = line;
    if (column >= 1) cursor.column = column;
}

void FileStoreW::setCursorToPointer(const char16_t* p) noexcept {
    const StrStoreW* line = cursorLine();
    if (!line || !p) return;
    const char16_t* start = line->c_str();
    // The terminator's position is accepted as well and puts the cursor at the end of the line; a
    // pointer outside the line changes nothing. start + 4 gives column 5.
    if (p >= start && p <= start + line->length) cursor.column = columnOf(static_cast<std::uint32_t>(p - start));
}

bool FileStoreW::atEnd() const noexcept {
    const std::uint32_t index = cursorIndex();
    // Also keeps inarray - 1 below from wrapping when the store is empty.
    if (index >= inarray) return true;
    // The end of an earlier line isn't the end of the store, even if just empty lines follow.
    return index == inarray - 1 && columnIndex(cursor) >= (*this)[index]->length;
}

int FileStoreW::skipWhiteSpace() noexcept {
    std::uint32_t c = columnIndex(cursor);
    // The column applies to the first line alone; c = 0 makes the later ones start at their first
    // character.
    for (std::uint32_t l = cursorIndex(); l < inarray; ++l, c = 0) {
        const StrStoreW* line = (*this)[l];
        while (c < line->length && isSpaceChar(line->buffer[c])) ++c;
        if (c < line->length) {
            cursor.line = static_cast<std::int32_t>(l + 1);
            cursor.column = columnOf(c);
            return 0;
        }
    }
    // Nothing but white space is left, and the cursor hasn't moved.
    return 1;
}

bool FileStoreW::matchAtCursor(const char16_t* match, std::uint32_t flags) noexcept {
    const StrStoreW* line = cursorLine();
    if (!match || !line) return false;
    std::uint32_t c = columnIndex(cursor);
    if (flags & kMatchSkipSpace) {
        while (c < line->length && isSpaceChar(line->buffer[c])) ++c;
        // The cursor stays behind the skipped space even if the match then fails.
        cursor.column = columnOf(c);
    }
    // Needed for substr() below, which throws for a start behind the end, and an exception would
    // end the program in a noexcept method. At the line's end even an empty match fails.
    if (c >= line->length) return false;
    const std::u16string_view wanted(match);
    // substr() cuts at the line's end, so a rest shorter than match compares as unequal.
    if (line->view().substr(c, wanted.size()) != wanted) return false;
    if (flags & kMatchMovePast) cursor.column = columnOf(c + static_cast<std::uint32_t>(wanted.size()));
    return true;
}

bool FileStoreW::charLaterOnLine(char16_t ch, std::uint32_t flags) const noexcept {
    const StrStoreW* line = cursorLine();
    if (!(flags & kOnCursorLine) || !line) return false;
    // Starts one behind the cursor, so the character under it doesn't count.
    return findOnLine(*line, std::u16string_view(&ch, 1), columnIndex(cursor) + 1) != std::u16string_view::npos;
}

bool FileStoreW::stringLaterOnLine(const char16_t* match, std::uint32_t flags) const noexcept {
    const StrStoreW* line = cursorLine();
    // An empty match is refused, as it would otherwise be found at any position.
    if (!(flags & kOnCursorLine) || !line || !match || !*match) return false;
    return findOnLine(*line, match, columnIndex(cursor) + 1) != std::u16string_view::npos;
}

char16_t FileStoreW::peekNextChar(std::uint32_t flags) const noexcept {
    const StrStoreW* line = cursorLine();
    if (!line) return 0;
    std::uint32_t i = columnIndex(cursor);
    // At the line's end there is no current character and hence no next one; the next line isn't
    // looked at.
    if (i >= line->length) return 0;
    ++i;
    if (flags & kPeekSkipSpace) {
        while (i < line->length && isSpaceChar(line->buffer[i])) ++i;
    }
    return i < line->length ? line->buffer[i] : 0;
}

int FileStoreW::readToCharOnLine(StrStoreExW* out, char16_t ch, std::uint32_t flags) {
    if (out) out->clear();
    const StrStoreW* line = cursorLine();
    if (!(flags & kOnCursorLine) || !line) return 0;
    const std::uint32_t c = columnIndex(cursor);
    // The search begins behind the cursor so that repeated calls move on. In "a,b,c" from column
    // 1, the first call for ',' reads "a" and stops on column 2, and the second reads ",b" and
    // stops on column 4.
    const std::size_t at = findOnLine(*line, std::u16string_view(&ch, 1), c + 1);
    if (at == std::u16string_view::npos) return 0;
    if (out) assignUnits(*out, line->buffer + c, static_cast<std::uint32_t>(at) - c);
    cursor.column = columnOf(static_cast<std::uint32_t>(at));
    return 1;
}

bool FileStoreW::readToStringOnLine(StrStoreExW& out, const char16_t* match, std::uint32_t flags) {
    out.clear();
    const StrStoreW* line = cursorLine();
    if (!(flags & kOnCursorLine) || !line || !match || !*match) return false;
    const std::u16string_view wanted(match);
    const std::uint32_t c = columnIndex(cursor);
    const std::size_t at = findOnLine(*line, wanted, c + 1);
    if (at == std::u16string_view::npos) return false;
    assignUnits(out, line->buffer + c, static_cast<std::uint32_t>(at) - c);
    // Stops behind the match, unlike readToCharOnLine(). In "ab-->cd" from column 1, "-->" yields
    // "ab" and column 6, the "c".
    cursor.column = columnOf(static_cast<std::uint32_t>(at + wanted.size()));
    return true;
}

// The walk of readToChar and readToString: from the cursor across lines up to the next occurrence of
// pattern. Returns 1 when found, kReadRanOut when the lines run out.
static int readAcrossLines(FileStoreW& store, FileStoreW* out, std::u16string_view pattern, std::uint32_t flags,
                           bool cursorAfterMatch) {
    const std::uint32_t pass = flags & (FileStoreW::kAddUnescapeBasic | FileStoreW::kAddDecodeEntities);
    // out must be a different store, since clearing it would drop the lines to be read.
    if (out) out->clear();
    std::uint32_t c = store.cursor.column < 1 ? 0 : static_cast<std::uint32_t>(store.cursor.column - 1);
    for (std::uint32_t l = static_cast<std::uint32_t>(store.cursor.line) - 1; l < store.inarray; ++l, c = 0) {
        const StrStoreW& line = *store[l];
        // Keeps the substr() calls below from throwing when the cursor stands behind the end of
        // the line.
        c = std::min(c, line.length);
        // Unlike the methods that stay on one line, this includes the character under the cursor,
        // so a cursor already on the pattern doesn't advance to the next one.
        const std::size_t at = line.view().find(pattern, c);
        store.cursor.line = static_cast<std::int32_t>(l + 1);
        if (at != std::u16string_view::npos) {
            const auto index = static_cast<std::uint32_t>(at);
            // A match at the very start of a line adds nothing, so out gets no extra empty line.
            if (out && index != 0) {
                out->addTextCopy(line.view().substr(c, index - c), pass | FileStoreW::kAddLeaveOpen);
            }
            store.cursor.column =
                static_cast<std::int32_t>(index + (cursorAfterMatch ? pattern.size() : 0) + 1);
            return 1;
        }
        if (out) out->addTextCopy(line.view().substr(c), pass);
        // When the lines run out, the cursor is thus left behind the last character, where atEnd()
        // is true.
        store.cursor.column = static_cast<std::int32_t>(line.length + 1);
    }
    return FileStoreW::kReadRanOut;
}

int FileStoreW::readToChar(FileStoreW* out, char16_t ch, std::uint32_t flags) {
    // Returns before out is cleared, so its old contents remain. A null out is allowed and just
    // moves the cursor.
    if (!(flags & kOnCursorLine)) return 0;
    return readAcrossLines(*this, out, std::u16string_view(&ch, 1), flags, /*cursorAfterMatch=*/false);
}

int FileStoreW::readToString(FileStoreW* out, const char16_t* match, std::uint32_t flags) {
    // A null out is an error here, although readToChar() accepts it.
    if (!out) return kReadNullOut;
    if (!match) return kReadNullText;
    if (!(flags & kOnCursorLine)) return 0;
    return readAcrossLines(*this, out, match, flags, /*cursorAfterMatch=*/true);
}

void FileStoreW::readToken(StrStoreW& out, int mode, bool* quoted) {
    out.setStringLength(1, nullptr);
    if (quoted) *quoted = false;
    // At the end of the store out is empty and quoted is false; an empty quoted text differs from
    // this by quoted being true.
    if (skipWhiteSpace() != 0) return;
    std::uint32_t l = cursorIndex();
    std::uint32_t c = columnIndex(cursor);
    const StrStoreW* line = (*this)[l];
    // Within the line, because skipWhiteSpace() returns 0 just when it has found a character.
    const char16_t first = line->buffer[c];

    if (first == u'"' || first == u'\'') {
        if (quoted) *quoted = true;
        // A quoted run: its lines joined by one space until the same quote closes it.
        std::uint32_t from = c + 1;
        for (;;) {
            const std::size_t close = findOnLine(*line, std::u16string_view(&first, 1), from);
            if (close != std::u16string_view::npos) {
                appendUnits(out, line->buffer + from, static_cast<std::uint32_t>(close) - from);
                setCursor(static_cast<std::int32_t>(l + 1), columnOf(static_cast<std::uint32_t>(close) + 1));
                return;
            }
            if (from < line->length) appendUnits(out, line->buffer + from, line->length - from);
            // An unclosed quote takes everything up to the end of the store and leaves the cursor
            // there.
            if (l + 1 >= inarray) {
                setCursor(static_cast<std::int32_t>(l + 1), columnOf(line->length));
                return;
            }
            out.append(u" ", 1);
            line = (*this)[++l];
            from = 0;
        }
    }

    std::uint32_t end = c + 1;
    // These four stand alone as tokens, so </a> is read as <, /, a and >. Any other first
    // character is accepted whatever it is, which guarantees that the cursor advances.
    if (first != u'/' && first != u'<' && first != u'=' && first != u'>') {
        auto inName = [mode](char16_t ch) {
            if (mode == kTokenXmlName) return isXmlNameChar(ch);
            return isCharAlpha(ch) || isAsciiDigit(ch) || ch == u'-';
        };
        while (end < line->length && inName(line->buffer[end])) ++end;
    }
    appendUnits(out, line->buffer + c, end - c);
    cursor.column = columnOf(end);
}

// ---- document kinds and file sizes ------------------------------------------------------------------------

const char16_t* defaultHtmlExtensions() noexcept {
    return u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,"
           u"vtml,wml,xhtml";
}

int docKindFromExtension(const char16_t* extension) {
    if (!extension || !*extension) return kDocKindNoExtension;
    // A null or empty extension was answered above by a kind of its own, so callers can tell it
    // from an unknown one.
    return StrStoreW(extension).findInCommaList(defaultHtmlExtensions(), 1) >= 0 ? kDocKindHtml : kDocKindOther;
}

int docKindFromContentType(const char16_t* contentType) noexcept {
    // Comparing nine characters lets parameters follow, as in "text/html; charset=utf-8". A null
    // content type gives kDocKindOther.
    return contentType && char16CompareNoCaseN(contentType, u"text/html", 9) == 0 ? kDocKindHtml : kDocKindOther;
}

bool getFileSize(const char16_t* name, std::uint64_t& size) {
    // Set first, so size is 0 whenever the result is false; a true result with size 0 means an
    // empty file.
    size = 0;
    if (!name) return false;
    struct stat info {};
    // stat() takes a byte string, so the name is converted to UTF-8; the temporary lives until the
    // call has returned.
    if (::stat(utf16ToUtf8(name).c_str(), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}
