// strstorew_text.cpp - search, comparison, case, replacing, trimming, words and parts of the wide string.
//
// Members work on the string's length characters (its view), so indexes can never pass the buffer's end.
// Text that is rebuilt goes into a new StrStoreW whose buffer is then handed over, so a failed allocation
// leaves the string as it was; text that only shrinks is moved and cut in place.
#include "core/strstorew.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

using View = std::u16string_view;
constexpr std::size_t npos = View::npos;

// Flag bits of findText, which may be combined: 2 accepts a match only at the very end of the
// text, 4 ignores case. With 6, ".TXT" is found at index 1 of "a.txt".
constexpr flags_t kFindAtEnd = 2;
constexpr flags_t kFindNoCase = 4;

// isSpaceChar with the ASCII answers cached, for the loops that test every character of a long text.
bool isWhite(char16_t c) noexcept {
    // Filled once, on the first call; the language makes this initialisation of a local static
    // safe when several threads arrive together. Units from 128 up bypass the table.
    static const auto ascii = [] {
        std::array<bool, 128> t{};
        for (char16_t a = 0; a < 128; ++a) t[a] = isSpaceChar(a);
        return t;
    }();
    return c < 128 ? ascii[c] : isSpaceChar(c);
}

// Compares the raw units first and folds only those that differ, so equal text costs no case
// mapping. Both pointers must have n readable units; there is no stop at a zero.
bool equalNoCase(const char16_t* a, const char16_t* b, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

bool equalUnits(const char16_t* a, const char16_t* b, std::size_t n, bool caseSensitive) noexcept {
    // An empty view may carry a null data pointer, which memcmp must not be given even for zero
    // bytes, hence the test of n before the call.
    if (caseSensitive) return n == 0 || std::memcmp(a, b, n * sizeof(char16_t)) == 0;
    return equalNoCase(a, b, n);
}

bool startsWith(View text, View part, bool caseSensitive) noexcept {
    // The size test has to come first: equalUnits reads part.size() units of both texts without
    // checking.
    return part.size() <= text.size() && equalUnits(text.data(), part.data(), part.size(), caseSensitive);
}

bool endsWithView(View text, View part, bool caseSensitive) noexcept {
    return part.size() <= text.size() &&
           equalUnits(text.data() + text.size() - part.size(), part.data(), part.size(), caseSensitive);
}

// First occurrence of needle in hay at or after from; npos when none. An empty needle is found at from.
std::size_t findIn(View hay, View needle, std::size_t from, bool caseSensitive) noexcept {
    if (caseSensitive) return hay.find(needle, from);
    // The room is tested by subtraction after from is known to be within hay, so the unsigned
    // difference cannot wrap. It also guarantees that the subtraction for last below is valid.
    if (from > hay.size() || needle.size() > hay.size() - from) return npos;
    // Must precede the read of needle[0]. It gives the same answer as the case-sensitive branch,
    // where an empty needle is also found at from if that lies within hay.
    if (needle.empty()) return from;
    // The first unit is folded once here, so a position that cannot match costs one folding and
    // one comparison before equalNoCase is called for the rest.
    const char16_t first = char16ToLower(needle[0]);
    const char16_t* h = hay.data();
    const std::size_t last = hay.size() - needle.size();
    for (std::size_t i = from; i <= last; ++i) {
        if (char16ToLower(h[i]) == first && equalNoCase(h + i + 1, needle.data() + 1, needle.size() - 1)) return i;
    }
    return npos;
}

// Last occurrence of a non-empty needle ignoring case; npos when none.
std::size_t findLastNoCase(View hay, View needle) noexcept {
    if (needle.empty() || needle.size() > hay.size()) return npos;
    // Starts one past the last possible position and decrements in the test, so position 0 is
    // tried too and the unsigned index never goes below it. With 10 units and a needle of 3, the
    // first position tried is 7.
    for (std::size_t i = hay.size() - needle.size() + 1; i-- > 0;) {
        if (equalNoCase(hay.data() + i, needle.data(), needle.size())) return i;
    }
    return npos;
}

// Keeps the characters [begin, end) of s, moved to the front; the string only shrinks, so no allocation.
void keepRange(StrStoreW& s, std::size_t begin, std::size_t end) noexcept {
    // A string without a buffer has nothing to cut and nowhere to put the terminating zero.
    if (!s.buffer) return;
    const std::size_t n = end > begin ? end - begin : 0;
    // Source and destination may overlap, so this needs memmove. The zero is written after the
    // move because buffer[n] can still be part of the source: keeping [2, 5) of "abcdef" moves
    // "cde" to the front, then ends it at index 3.
    if (begin > 0 && n > 0) std::memmove(s.buffer, s.buffer + begin, n * sizeof(char16_t));
    s.length = static_cast<std::uint32_t>(n);
    s.buffer[n] = 0;
}

// Rebuilds s through write(first, last, out), which writes at most s.length characters and returns the end
// of what it wrote; the new string's buffer is handed over to s.
template <class Write>
void rebuildShorter(StrStoreW& s, Write&& write) {
    // One unit more than s holds is enough for the worst case, in which write keeps everything,
    // plus the terminating zero. If this allocation throws, s has not been touched.
    StrStoreW next(0, std::size_t{s.length} + 1);
    const char16_t* first = s.c_str();
    char16_t* end = write(first, first + s.length, next.buffer);
    next.length = static_cast<std::uint32_t>(end - next.buffer);
    next.buffer[next.length] = 0;
    s = std::move(next);
}

// Rebuilds s from the characters for which keep returns true, in their old order. The string is
// reallocated even when nothing is dropped.
template <class Keep>
void keepIf(StrStoreW& s, Keep&& keep) {
    rebuildShorter(s, [&keep](const char16_t* p, const char16_t* end, char16_t* out) {
        for (; p < end; ++p) {
            if (keep(*p)) *out++ = *p;
        }
        return out;
    });
}

// Output text of unknown final size, held in a new StrStoreW whose buffer the caller takes over. When it
// runs out of room it grows to the size the caller projects (at least by half), in place where the
// allocator can, so a long result costs about one pass whatever the number of hits.
class TextBuilder {
public:
    // Only the pointer what is stored, so the text must outlive the builder; it opens the message
    // of the exceptions thrown by reserve. The capacity counts the terminating zero and must be at
    // least 1, because finish writes that zero even after no append.
    TextBuilder(std::uint64_t capacity, const char16_t* what)
        : text_(0, static_cast<std::size_t>(capacity)), what_(what) {}

    std::size_t size() const noexcept { return text_.length; }
    // The 1 keeps a place for the terminating zero at all times, which lets finish write it
    // without checking. The sum is made in 64 bits so that it cannot wrap at the 32-bit length.
    bool fits(std::size_t n) const noexcept { return std::uint64_t{text_.length} + n + 1 <= text_.capacity; }

    // Room for at least total characters and the terminating zero.
    void reserve(std::uint64_t total) {
        if (total + 1 <= text_.capacity) return;
        // Growing by at least half keeps many small appends from reallocating each time. With a
        // capacity of 100, a total of 120 gives max(121, 150) = 150.
        const std::uint64_t capacity = std::max(total + 1, std::uint64_t{text_.capacity} + text_.capacity / 2);
        // The capacity is stored in 32 bits, so a larger one is refused before it could be cut
        // short by the cast.
        if (capacity > 0xFFFFFFFFu) throw EOutOfMemoryError(std::u16string(what_) + u": result too long");
        // The result goes into a local first: if the call fails, text_ keeps its old pointer and
        // capacity and its destructor still has the right block to deal with.
        void* block = kxRealloc(text_.buffer, static_cast<std::size_t>(capacity) * sizeof(char16_t));
        if (!block) throw EOutOfMemoryError(std::u16string(what_) + u": can't grow the result");
        text_.buffer = static_cast<char16_t*>(block);
        text_.capacity = static_cast<std::uint32_t>(capacity);
    }

    void append(const char16_t* p, std::size_t n) {
        if (n == 0) return;
        // Growing may move the buffer, so p must not point into text_ itself.
        if (!fits(n)) reserve(std::uint64_t{text_.length} + n);
        std::memcpy(text_.buffer + text_.length, p, n * sizeof(char16_t));
        text_.length += static_cast<std::uint32_t>(n);
    }
    void append(View v) { append(v.data(), v.size()); }

    // The text with its terminating zero; room far beyond the text (from a projection that overshot) is
    // given back when the allocator agrees.
    StrStoreW& finish() noexcept {
        text_.buffer[text_.length] = 0;
        const std::uint64_t exact = std::uint64_t{text_.length} + 1;
        // Shrinks only when the unused room exceeds a quarter of the needed size plus
        // kReuseCapacity, so small surpluses do not cost a reallocation. A failed shrink is
        // ignored, since the larger block already holds the complete text.
        if (text_.capacity - exact > exact / 4 + StrStoreW::kReuseCapacity) {
            if (void* block = kxRealloc(text_.buffer, static_cast<std::size_t>(exact) * sizeof(char16_t))) {
                text_.buffer = static_cast<char16_t*>(block);
                text_.capacity = static_cast<std::uint32_t>(exact);
            }
        }
        // A reference to the builder's own member: the caller has to move from it while the
        // builder is still alive.
        return text_;
    }

private:
    StrStoreW text_;
    const char16_t* what_;
};

// Replaces the occurrences of search found at or after from; see StrStoreW::replaceString.
int replaceOccurrences(StrStoreW& s, View search, View replacement, bool caseSensitive, std::size_t from,
                       bool firstOnly, const char16_t* what) {
    // This view, and perhaps search and replacement as well, points into the buffer of s. The
    // string therefore stays unchanged until the result is complete and is moved in at the end.
    const View text = s.view();
    if (text.empty() || search.empty() || from >= text.size()) return 0;
    // Looking for the first hit before the builder exists means that a text without one costs no
    // allocation.
    std::size_t hit = findIn(text, search, from, caseSensitive);
    if (hit == npos) return 0;
    std::uint64_t capacity = std::uint64_t{text.size()} + 1;
    // Room for sixteen replacements that lengthen the text. When the replacement is not longer
    // than search, the original size already suffices and the loop never has to grow.
    if (replacement.size() > search.size()) capacity += 16 * std::uint64_t{replacement.size() - search.size()};
    TextBuilder out(capacity, what);
    const bool grows = replacement.size() > search.size();
    bool projected = false;
    std::size_t done = 0;
    int count = 0;
    while (hit != npos) {
        // What this hit adds to the output: the untouched text since the previous hit, then the
        // replacement.
        const std::size_t chunk = hit - done + replacement.size();
        if (!out.fits(chunk) || (grows && !projected && hit >= text.size() / 32)) {
            // Project the final length from the share of the text done so far. Projecting once early, while
            // little has been written, makes the growth cheap; running out later projects again.
            projected = true;
            // The share counts the text up to the end of this hit and cannot be zero, because
            // search is not empty. If 100 of 1000 characters are done and have produced 150, the
            // projection is 150 / 0.1 * 1.0625, about 1593.
            const double share = static_cast<double>(hit + search.size()) / static_cast<double>(text.size());
            const double total = static_cast<double>(out.size() + chunk) / share * 1.0625;
            // The double is capped before it is converted to an integer. Adding chunk makes sure
            // that the pieces appended next fit even if the projection is tight; reserve throws
            // when the sum passes the 32-bit limit.
            out.reserve(static_cast<std::uint64_t>(std::min(total, 4294967295.0)) + chunk);
        }
        out.append(text.data() + done, hit - done);
        out.append(replacement);
        ++count;
        // The search goes on in the original text behind the hit, so inserted text is never
        // searched again: replacing "a" by "aa" ends, and "aa" is found once in "aaa".
        done = hit + search.size();
        if (firstOnly) break;
        hit = findIn(text, search, done, caseSensitive);
    }
    // Copies the rest behind the last hit, which after firstOnly may still contain further
    // occurrences.
    out.append(text.data() + done, text.size() - done);
    s = std::move(out.finish());
    return count;
}

// Excerpt rules of StrStoreW::getExcerpt, in 64 bits so that callers' start + count sums cannot overflow.
void excerpt(const StrStoreW& s, StrStoreW& target, std::int64_t start, std::int64_t count, int mode) {
    const std::int64_t length = s.length;
    // The part of the range before the text is taken off the count: start -3 with count 10 becomes
    // start 0 with count 7. A negative count ends as 0 here, so it means "up to the end" only when
    // start is not negative.
    if (start < 0) {
        count += start;
        start = 0;
        if (count < 0) count = 0;
    }
    if (start >= length || count == 0) {
        target.setString(u"");
        return;
    }
    // A negative count, or one that reaches past the end, takes all the text from start on.
    // Comparing with length - start is possible because start is below length by now.
    if (count < 0 || count > length - start) count = length - start;
    const char16_t* p = s.buffer + start;
    const char16_t* end = p + count;
    // Mode 1 drops line breaks and mode 2 turns them into spaces; any other mode copies the range
    // as it is.
    if (mode != 1 && mode != 2) {
        target.setStringAndStringLength(p, static_cast<int>(count));
        return;
    }
    // Each input character yields at most one output character, so count + 1 units are enough.
    // Building aside keeps the source intact while it is read, even if target is s.
    StrStoreW part(0, static_cast<std::size_t>(count) + 1);
    char16_t* out = part.buffer;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c != u'\r' && c != u'\n') {
            *out++ = c;
        } else if (mode == 2) {
            // A CR LF pair gives one space, so "a\r\nb" becomes "a b". The test against end keeps
            // the look-ahead inside the excerpt when the range stops between the two.
            if (c == u'\r' && p + 1 < end && p[1] == u'\n') ++p;
            *out++ = u' ';
        }
    }
    part.length = static_cast<std::uint32_t>(out - part.buffer);
    part.buffer[part.length] = 0;
    target.setStringAndStringLength(part.buffer, static_cast<int>(part.length));
}

}  // namespace

// ---- search ----------------------------------------------------------------------------------------------

int StrStoreW::findLastChar(char16_t c) const noexcept {
    // Zero is the terminator and not a searchable character, so asking for it reports nothing
    // found.
    if (!c) return -1;
    const std::size_t at = view().rfind(c);
    return at == npos ? -1 : static_cast<int>(at);
}

bool StrStoreW::containsChar(char16_t c) const noexcept { return c && view().find(c) != npos; }

// Returns the index of the match or -1. An empty pattern matches too: at 0 in a plain search, at
// the string's length with kFindAtEnd.
int StrStoreW::findText(const char16_t* pattern, flags_t flags) const noexcept {
    if (!pattern) return -1;
    const bool caseSensitive = !(flags & kFindNoCase);
    const View text = view();
    const View part = char16View(pattern);
    if (flags & kFindAtEnd) {
        return endsWithView(text, part, caseSensitive) ? static_cast<int>(text.size() - part.size()) : -1;
    }
    const std::size_t at = findIn(text, part, 0, caseSensitive);
    return at == npos ? -1 : static_cast<int>(at);
}

// Tells where this string stands as an item of the comma-separated list, ignoring case, or -1. Bit
// 1 of flags must be set for a search to take place at all.
int StrStoreW::findInCommaList(const char16_t* list, flags_t flags) const noexcept {
    if (!(flags & 1) || !list || length == 0) return -1;
    // ",item," inside ",list,": the item starts at q of the list with a comma (or the list's edge) on
    // either side, and q is also the framed index.
    const View items = char16View(list);
    const View item = view();
    // A hit inside a longer item is skipped and the search resumes one character later. For "b" in
    // "ab,b", index 1 fails because "a" stands before it, and index 3 is returned.
    for (std::size_t q = findIn(items, item, 0, false); q != npos; q = findIn(items, item, q + 1, false)) {
        const std::size_t end = q + item.size();
        if ((q == 0 || items[q - 1] == u',') && (end == items.size() || items[end] == u',')) {
            return static_cast<int>(q);
        }
    }
    return -1;
}

// ---- comparison and matching -----------------------------------------------------------------------------

int StrStoreW::equalsNoCase(const char16_t* text) const {
    return guardWith(u"2011041294", [&] { return text && char16CompareNoCase(c_str(), text) == 0 ? 1 : 0; });
}

bool StrStoreW::equalsStringNoCase(const StrStoreW& other) const {
    return guardWith(u"2011041295", [&] {
        // Comparing the lengths first rejects most unequal strings cheaply and makes it valid to
        // compare length units of both.
        return length == other.length && equalNoCase(c_str(), other.c_str(), length);
    });
}

bool StrStoreW::isInTableNoCase(const char16_t* const* table) const {
    // The leading :: is needed: inside the class the plain name would find this member instead of
    // the free function.
    return guardWith(u"2011041293", [&] { return ::isInTableNoCase(c_str(), table); });
}

bool StrStoreW::endsWith(const char16_t* text) const noexcept {
    return text && endsWithView(view(), char16View(text), /*caseSensitive=*/true);
}

bool StrStoreW::endsWithNoCase(const char16_t* text) const noexcept {
    return text && endsWithView(view(), char16View(text), /*caseSensitive=*/false);
}

// A "*" counts as a wildcard only as the first or last character of the pattern; one in between is
// compared literally. Bit 1 of flags makes the comparison case-sensitive, and bit 2 makes a
// pattern without wildcards match the whole text instead of any part of it.
bool StrStoreW::matchesPattern(const char16_t* pattern, flags_t flags) const noexcept {
    const bool caseSensitive = (flags & 1) != 0;
    const View text = view();
    const View whole = char16View(pattern);
    // An empty pattern matches only an empty text. Returning here also protects front() and
    // back(), which need at least one character.
    if (whole.empty()) return text.empty();
    const bool leading = whole.front() == u'*';
    const bool trailing = whole.back() == u'*';
    if (!leading && !trailing) {
        if (flags & 2) return whole.size() == text.size() && equalUnits(text.data(), whole.data(), text.size(), caseSensitive);
        return findIn(text, whole, 0, caseSensitive) != npos;
    }
    // A lone "*" is both leading and trailing, so the size computed below would be 1 - 1 - 1 and
    // wrap around.
    if (whole.size() == 1) return true;  // "*"
    const View inner = whole.substr(leading ? 1 : 0, whole.size() - (leading ? 1 : 0) - (trailing ? 1 : 0));
    if (inner.empty()) return true;
    if (leading && trailing) return findIn(text, inner, 0, caseSensitive) != npos;
    // The last occurrence ends the text exactly when the text ends with the inner text.
    if (leading) return endsWithView(text, inner, caseSensitive);
    return startsWith(text, inner, caseSensitive);
}

// ---- case ------------------------------------------------------------------------------------------------

int StrStoreW::swapCase() noexcept {
    int changed = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t c = buffer[i];
        char16_t swapped = c;
        // Both tests look at the original character, so one that has just been lowered is not
        // raised again. A letter without a counterpart maps to itself and is not counted.
        if (isCharUpper(c)) swapped = charToLower(c);
        else if (isCharLower(c)) swapped = charToUpper(c);
        if (swapped != c) {
            buffer[i] = swapped;
            ++changed;
        }
    }
    return changed;
}

// ---- replacing -------------------------------------------------------------------------------------------

int StrStoreW::replaceChar(char16_t c, char16_t by) noexcept {
    // A zero c is refused. The count covers every character equal to c, even when by is the same
    // character.
    if (!c) return 0;
    int count = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (buffer[i] == c) {
            buffer[i] = by;
            ++count;
        }
    }
    return count;
}

int StrStoreW::replaceAll(const char16_t* search, const char16_t* replacement) {
    return replaceOccurrences(*this, char16View(search), char16View(replacement), /*caseSensitive=*/true, 0,
                              /*firstOnly=*/false, u"StrStoreW::replaceAll()");
}

int StrStoreW::replaceString(const char16_t* search, const char16_t* replacement, bool caseSensitive,
                             bool firstOnly) {
    return replaceOccurrences(*this, char16View(search), char16View(replacement), caseSensitive, 0, firstOnly,
                              u"StrStoreW::replaceString()");
}

int StrStoreW::replaceStringFrom(const StrStoreW& search, const StrStoreW& replacement, bool caseSensitive,
                                 int start, bool firstOnly) {
    // A negative start means the beginning; a start at or past the end replaces nothing and
    // returns 0.
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    return replaceOccurrences(*this, search.view(), replacement.view(), caseSensitive, from, firstOnly,
                              u"StrStoreW::replaceStringFrom()");
}

// Replaces only the last occurrence, found without regard to case. Returns -1 for an empty search
// text, 0 without a match and 1 after replacing.
int StrStoreW::replaceLast(const char16_t* search, const char16_t* replacement) {
    const View part = char16View(search);
    if (part.empty()) return -1;
    const View text = view();
    const std::size_t at = findLastNoCase(text, part);
    if (at == npos) return 0;
    const View by = char16View(replacement);
    // The exact final size, so the builder never grows. The pieces are views into this string,
    // which is why it is overwritten only once all three are copied.
    TextBuilder out(std::uint64_t{text.size()} - part.size() + by.size() + 1, u"StrStoreW::replaceLast()");
    out.append(text.substr(0, at));
    out.append(by);
    out.append(text.substr(at + part.size()));
    *this = std::move(out.finish());
    return 1;
}

// ---- trimming and white space ----------------------------------------------------------------------------

void StrStoreW::trim(int mode) noexcept {
    std::size_t begin = 0;
    std::size_t end = length;
    while (begin < end && isSpaceChar(buffer[begin])) ++begin;
    // Mode 0 trims both ends; any other mode trims the start only. A text of nothing but white
    // space has begin equal to end by now and becomes empty.
    if (mode == 0) {
        while (end > begin && isSpaceChar(buffer[end - 1])) --end;
    }
    if (begin > 0 || end < length) keepRange(*this, begin, end);
}

void StrStoreW::trimAsciiSpace(int mode) noexcept {
    std::size_t begin = 0;
    // Works like trim, but with the set of characters that isHtmlSpace accepts instead of
    // isSpaceChar.
    std::size_t end = length;
    while (begin < end && isHtmlSpace(buffer[begin])) ++begin;
    if (mode == 0) {
        while (end > begin && isHtmlSpace(buffer[end - 1])) --end;
    }
    if (begin > 0 || end < length) keepRange(*this, begin, end);
}

void StrStoreW::trimRight() noexcept {
    std::size_t end = length;
    while (end > 0 && isSpaceChar(buffer[end - 1])) --end;
    if (end < length) keepRange(*this, 0, end);
}

void StrStoreW::trimRightAsciiSpace() noexcept {
    std::size_t end = length;
    while (end > 0 && isHtmlSpace(buffer[end - 1])) --end;
    if (end < length) keepRange(*this, 0, end);
}

void StrStoreW::reduceWhiteSpace() {
    if (length == 0) return;
    // Each run of white space becomes one space, including runs at either end: " a \t b" becomes "
    // a b". A run of at least one character gives exactly one, so the output always fits.
    rebuildShorter(*this, [](const char16_t* p, const char16_t* end, char16_t* out) {
        while (p < end) {
            if (!isHtmlSpace(*p)) {
                *out++ = *p++;
                continue;
            }
            while (p < end && isHtmlSpace(*p)) ++p;
            *out++ = u' ';
        }
        return out;
    });
}

void StrStoreW::normalizeSpace() {
    if (length == 0) return;
    if (isHtmlSpace(buffer[0])) trim(1);
    // The length is tested again because trim(1) may have emptied the string, and length - 1 would
    // then wrap.
    if (length > 0 && isHtmlSpace(buffer[length - 1])) trimRight();
    // Rebuilds only if two white space characters are adjacent, so text that is already normal
    // costs no allocation. A lone tab between words does not start a rebuild by itself. Writing i
    // + 1 < length avoids a wrap for an empty string.
    for (std::uint32_t i = 0; i + 1 < length; ++i) {
        if (isHtmlSpace(buffer[i]) && isHtmlSpace(buffer[i + 1])) {
            reduceWhiteSpace();
            return;
        }
    }
}

void StrStoreW::collapseWhiteSpace(flags_t flags) {
    if (length == 0) return;
    const bool keepQuoted = (flags & 1) != 0;
    const bool removeRuns = (flags & 2) != 0;
    rebuildShorter(*this, [=](const char16_t* p, const char16_t* end, char16_t* out) {
        while (p < end) {
            const char16_t c = *p;
            // With bit 1 set, text in quotes is copied unchanged up to the same quote character;
            // the other kind of quote inside it is ordinary text. Without a closing quote the rest
            // of the string counts as quoted.
            if (keepQuoted && (c == u'\'' || c == u'"')) {
                *out++ = *p++;
                while (p < end && *p != c) *out++ = *p++;
                if (p < end) *out++ = *p++;
            } else if (isWhite(c)) {
                while (p < end && isWhite(*p)) ++p;
                if (!removeRuns) *out++ = u' ';
            } else {
                *out++ = *p++;
            }
        }
        return out;
    });
}

// Each flag bit asks one question and any yes is enough: 1 for the first character, 2 for the
// last, 4 for a plain space anywhere, 8 for any isSpaceChar character. The two tests of the ends
// come before the scans.
bool StrStoreW::hasWhiteSpace(flags_t flags) const noexcept {
    if (length == 0) return false;
    if ((flags & 1) && isHtmlSpace(buffer[0])) return true;
    if ((flags & 2) && isHtmlSpace(buffer[length - 1])) return true;
    if ((flags & 4) && view().find(u' ') != npos) return true;
    if (flags & 8) {
        for (std::uint32_t i = 0; i < length; ++i) {
            if (isSpaceChar(buffer[i])) return true;
        }
    }
    return false;
}

bool StrStoreW::checkWhiteSpace(int kind) const noexcept {
    if (length == 0) return false;
    const View text = view();
    switch (kind) {
    case 1: return isHtmlSpace(text.front());
    case 2: return isHtmlSpace(text.back());
    case 3: return text.find(u' ') != npos;
    case 4: return std::any_of(text.begin(), text.end(), isHtmlSpace);
    // True when a second word exists: skips leading white space, the first word and the gap, then
    // checks that something is left. "ab cd" gives true, " ab " gives false.
    case 5: {
        std::size_t i = 0;
        while (i < text.size() && isHtmlSpace(text[i])) ++i;
        while (i < text.size() && !isHtmlSpace(text[i])) ++i;
        if (i == text.size()) return false;
        while (i < text.size() && isHtmlSpace(text[i])) ++i;
        return i < text.size();
    }
    default: return false;
    }
}

char16_t StrStoreW::getLastNonSpaceChar() const noexcept {
    // The decrement in the test lets the loop reach index 0 without wrapping. An empty or
    // all-space string falls through to the 0 below.
    for (std::uint32_t i = length; i-- > 0;) {
        if (!isSpaceChar(buffer[i])) return buffer[i];
    }
    return 0;
}

// ---- removing characters ---------------------------------------------------------------------------------

bool StrStoreW::removeNonPrintable() {
    keepIf(*this, isCharPrintable);
    return true;
}

bool StrStoreW::keepLetters() {
    // The range adds the accented Latin letters, and with them the signs U+00D7 and U+00F7 that
    // lie in the same block.
    keepIf(*this, [](char16_t c) { return isCharAlpha(c) || (c >= 0x00C0 && c <= 0x017F); });
    return true;
}

bool StrStoreW::keepLettersAndDigits() {
    keepIf(*this, [](char16_t c) {
        return isCharAlpha(c) || charHasType(c, kCharTypeDigit) || (c >= 0x00C0 && c <= 0x017F);
    });
    return true;
}

int StrStoreW::removeTags() {
    // Without a "<" nothing can change, so the rebuild and its allocation are skipped.
    if (!containsChar(u'<')) return 0;
    int tags = 0;
    rebuildShorter(*this, [&tags](const char16_t* p, const char16_t* end, char16_t* out) {
        while (p < end) {
            if (*p != u'<') {
                *out++ = *p++;
                continue;
            }
            // Counted at the opening "<", so a tag that is never closed counts too; everything
            // from it to the end of the text is dropped.
            ++tags;
            char16_t quote = 0;
            // A ">" inside quotes does not end the tag: from <a title="x>y">b only "b" remains.
            for (++p; p < end; ++p) {
                if (quote) {
                    if (*p == quote) quote = 0;
                } else if (*p == u'\'' || *p == u'"') {
                    quote = *p;
                } else if (*p == u'>') {
                    break;
                }
            }
            if (p < end) ++p;  // the closing ">"
        }
        return out;
    });
    return tags;
}

// ---- words, tokens and switches --------------------------------------------------------------------------

bool StrStoreW::unquote() noexcept {
    // Keeps what lies between a leading double quote and the next one and discards all that
    // follows: "ab" cd, with its quotes, becomes ab. Without both quotes the string is unchanged.
    if (length < 2 || buffer[0] != u'"') return false;
    const std::size_t close = view().find(u'"', 1);
    if (close == npos) return false;
    keepRange(*this, 1, close);
    return true;
}

void StrStoreW::getFirstWord(StrStoreW& source, flags_t flags) {
    // The source is trimmed in place whatever the flags say. The view has to be taken afterwards,
    // since trimming moves the characters.
    source.trim(0);
    const View text = source.view();
    const std::size_t end = firstWordLength(text, (flags & 2) != 0);
    // The word is copied aside because text points into source, which the next steps may
    // overwrite.
    StrStoreW word(0, end + 1);
    word.append(text.data(), static_cast<int>(end));
    if (flags & 4) word.unquote();
    // Bit 1 removes the word from source. The new content is a piece of source's own buffer, so
    // this relies on setStringAndStringLength accepting such a pointer.
    if (flags & 1) source.setStringAndStringLength(text.data() + end, static_cast<int>(text.size() - end));
    // Set last, so that this string ends up holding the word even if it is itself the source.
    setStringAndStringLength(word.c_str(), static_cast<int>(word.length));
}

int StrStoreW::getNextSwitch(StrStoreW& sw, StrStoreW& value, const char16_t* const* table, flags_t flags) {
    // Both outputs are emptied first, so they hold nothing on every return of 0.
    sw.setString(u"");
    value.setString(u"");
    if (length == 0 || !table) return 0;
    const char16_t* p = buffer;
    while (*p && isSpaceChar(*p)) ++p;
    int entry = -1;
    if (*p != u'-' || !findPrefixNoCase(p + 1, table, &entry)) return 0;
    // The token starts directly behind the switch name, whose length is that of the matched table
    // entry. getNextToken then moves token to the value and sets where it ends and where the rest
    // begins.
    const char16_t* token = p + 1 + char16Length(table[entry]);
    const char16_t* tokenEnd = nullptr;
    const char16_t* next = nullptr;
    const int kind = getNextToken(&token, &tokenEnd, &next);
    // The switch is reported in the table's spelling, not as typed. All three results are built
    // aside because token and next point into this string's buffer, which is replaced only
    // afterwards.
    StrStoreW switchText(table[entry]);
    StrStoreW valueText(0, std::size_t{32});
    StrStoreW rest(0, std::size_t{32});
    if (kind != kTokenNone) {
        // For a quoted token, the stretch up to next includes the closing quote, which the 1 takes
        // off.
        valueText.append(token, static_cast<int>(next - token) - (kind == kTokenQuoted ? 1 : 0));
        if (flags & 1) {
            while (*next && isSpaceChar(*next)) ++next;
        }
        rest.append(next, static_cast<int>(buffer + length - next));
    }
    *this = std::move(rest);
    sw = std::move(switchText);
    value = std::move(valueText);
    return 1;
}

int StrStoreW::removeSwitch(const char16_t* sw, flags_t) {
    const View text = view();
    const std::size_t at = findIn(text, char16View(sw), 0, /*caseSensitive=*/false);
    // Returns 1 when nothing is removed and 2 after a removal. The test for an empty sw is needed
    // because findIn finds an empty text at 0, and the first word would be cut.
    if (!sw || !*sw || at == npos) return 1;
    // A double quote directly before the switch goes with it. The cut runs on through the next
    // white space: removing "-x" from "run -x:5 file" cuts [4, 9) and leaves "run file".
    const std::size_t begin = at > 0 && text[at - 1] == u'"' ? at - 1 : at;
    std::size_t end = at;
    while (end < text.size() && !isSpaceChar(text[end])) ++end;
    while (end < text.size() && isSpaceChar(text[end])) ++end;
    std::memmove(buffer + begin, buffer + end, (text.size() - end) * sizeof(char16_t));
    length = static_cast<std::uint32_t>(text.size() - (end - begin));
    buffer[length] = 0;
    return 2;
}

// ---- cutting and removing parts --------------------------------------------------------------------------

int StrStoreW::truncateAtChar(char16_t c) noexcept {
    if (!c) return -1;
    const std::size_t at = view().find(c);
    if (at == npos) return -1;
    keepRange(*this, 0, at);
    // The index of the first c is also the new length; -1 means that nothing was cut.
    return static_cast<int>(at);
}

int StrStoreW::removeFragment(StrStoreW* fragment) {
    const int at = findLastChar(u'#');
    if (at < 0) {
        // A fragment that is this very string is treated like none, since writing to it would
        // destroy the text being cut.
        if (fragment && fragment != this) fragment->setString(u"");
        return 0;
    }
    const int removed = static_cast<int>(length) - at;
    // The fragment is taken with its "#" and must be copied before keepRange puts the terminating
    // zero in its place. "a#b#c" becomes "a#b", with fragment "#c" and return value 2.
    if (fragment && fragment != this) fragment->setStringAndStringLength(buffer + at, removed);
    keepRange(*this, 0, static_cast<std::size_t>(at));
    return removed;
}

int StrStoreW::removeQueryString() noexcept {
    for (std::uint32_t i = length; i-- > 0;) {
        // A "?" counts only behind the last "/", so "a?b/c" stays whole, while "a/b?c=1" loses 4
        // characters. With several, only the text from the last "?" on goes.
        if (buffer[i] == u'/') return 0;
        if (buffer[i] == u'?') {
            const int removed = static_cast<int>(length - i);
            keepRange(*this, 0, i);
            return removed;
        }
    }
    return 0;
}

bool StrStoreW::removeTrailingChar(char16_t c) noexcept {
    if (length == 0 || buffer[length - 1] != c) return false;
    keepRange(*this, 0, length - 1);
    return true;
}

int StrStoreW::removeSuffixNoCase(const char16_t* text, int n) noexcept {
    // n is known to be positive before the cast, and no longer than the string before buffer +
    // length - n is formed.
    if (!text || n < 1 || static_cast<std::uint32_t>(n) > length) return 0;
    // char16CompareNoCaseN stops at text's zero, so a text shorter than n never matches.
    if (char16CompareNoCaseN(buffer + length - n, text, static_cast<std::size_t>(n)) != 0) return 0;
    keepRange(*this, 0, length - static_cast<std::uint32_t>(n));
    return n;
}

int StrStoreW::removeEndingNoCase(const char16_t* text) noexcept {
    return removeSuffixNoCase(text, static_cast<int>(char16Length(text)));
}

int StrStoreW::removeEndingStrNoCase(const StrStoreW& ending) noexcept {
    if (&ending == this) {
        // A string always ends with itself: it empties.
        const int removed = static_cast<int>(length);
        if (removed > 0) keepRange(*this, 0, 0);
        return removed;
    }
    return removeSuffixNoCase(ending.c_str(), static_cast<int>(ending.length));
}

int StrStoreW::removeChars(int n, flags_t flags) noexcept {
    // Bit 2 takes precedence and ignores n: it strips leading spaces and bars and returns their
    // number. A string made up only of these is left as it is.
    if (flags & 2) {
        std::uint32_t i = 0;
        while (i < length && (buffer[i] == u' ' || buffer[i] == u'|')) ++i;
        if (i == 0 || i == length) return 0;
        keepRange(*this, i, length);
        return static_cast<int>(i);
    }
    if (!(flags & (4 | 1)) || n < 1) return 0;
    // Asking for the whole string or more empties it and returns the number of characters really
    // removed, not n.
    if (static_cast<std::uint32_t>(n) >= length) {
        const int old = static_cast<int>(length);
        keepRange(*this, 0, 0);
        return old;
    }
    // With both bits set, bit 4 wins and the characters go from the front; bit 1 alone takes them
    // from the end.
    if (flags & 4) keepRange(*this, static_cast<std::size_t>(n), length);
    else keepRange(*this, 0, length - static_cast<std::uint32_t>(n));
    return n;
}

int StrStoreW::removeLastPathSegment(flags_t flags) noexcept {
    char16_t sep;
    // removeDotSegments passes its path mode here as flags, so the mode values must agree with
    // these bits. Bit 2 wins if both are set.
    if (flags & 2) sep = u'/';
    else if (flags & 1) sep = u'\\';
    else return -1;
    // White space and one trailing separator go before the search, so "a/b/" becomes "a". These
    // changes remain even when 0 is returned.
    trim(0);
    removeTrailingChar(sep);
    const int at = findLastChar(sep);
    if (at < 0) return 0;
    if (at > 0 && buffer[at - 1] == sep) {
        // The second unit of a doubled separator: cut only when a doubled separator starts earlier, so the
        // "//" after a URL's scheme and the leading pair of a network path stay.
        bool earlierPair = false;
        for (int i = 0; i < at - 1 && !earlierPair; ++i) earlierPair = buffer[i] == sep && buffer[i + 1] == sep;
        if (!earlierPair) return 0;
    }
    keepRange(*this, 0, static_cast<std::size_t>(at));
    return 1;
}

bool StrStoreW::cutAtLastBackslash(flags_t flags) noexcept {
    const int at = findLastChar(u'\\');
    if (at < 0) return false;
    // Bit 1 drops the backslash as well; otherwise it stays as the last character.
    keepRange(*this, 0, static_cast<std::size_t>(at) + ((flags & 1) ? 0 : 1));
    return true;
}

// ---- substrings and excerpts -----------------------------------------------------------------------------

void StrStoreW::getSubString(StrStoreW& target, int start, int end) const {
    // Signed 64-bit arithmetic makes this -1 for an empty string, so that first > last below
    // catches it.
    const std::int64_t last = std::int64_t{length} - 1;
    const std::int64_t first = std::max(start, 0);
    std::int64_t stop = end;
    // end is inclusive and -1 stands for the last character: 2 to 4 gives three characters. Other
    // negative ends fall below first and give an empty result.
    if (stop == -1 || stop > last) stop = last;
    if (stop < first || first > last) {
        target.setString(u"");
        return;
    }
    target.setStringAndStringLength(buffer + first, static_cast<int>(stop - first + 1));
}

void StrStoreW::getSubStringRange(StrStoreW& target, int start, int end) const {
    getSubString(target, start, end);
    target.removeNonPrintable();
}

void StrStoreW::getExcerpt(StrStoreW& target, int start, int count, int mode) const {
    excerpt(*this, target, start, count, mode);
}

void StrStoreW::getMarkedExcerpt(StrStoreW& target, int start, int count) const {
    constexpr int kAround = 40;
    StrStoreW marked;
    StrStoreW part;
    // Near the beginning, start - 40 is negative and excerpt shortens the count to match: a start
    // of 10 gives -30 and 40, hence exactly the 10 characters before the marked part.
    excerpt(*this, part, std::int64_t{start} - kAround, kAround, 2);
    marked.append(part);
    marked.append(u" [[[ ");
    excerpt(*this, part, start, count, 2);
    marked.append(part);
    marked.append(u" ]]] ");
    excerpt(*this, part, std::int64_t{start} + count, kAround, 2);
    marked.append(part);
    marked.removeNonPrintable();
    // target is written only after all three excerpts are read, so it may be this string.
    target.setStringAndStringLength(marked.c_str(), static_cast<int>(marked.length));
}

void StrStoreW::shortenWithEllipsis(int n) {
    // The negation is done in 64 bits because the smallest int has no positive counterpart.
    const std::int64_t keep = n < 0 ? -std::int64_t{n} : n;
    if (std::int64_t{length} <= keep) return;
    // Keeps the beginning and makes room for the dots within n: with 8, "abcdefghij" becomes
    // "abcde...". From -3 to 3 there is no room for dots and text, so the first |n| characters
    // stay without them.
    if (n >= 4) {
        keepRange(*this, 0, static_cast<std::size_t>(n - 3));
        append(u"...", 3);
    } else if (n >= -3) {
        keepRange(*this, 0, static_cast<std::size_t>(keep));
    } else {
        // "..." and the last keep - 3 characters, in place: the result is shorter than the text.
        const auto tail = static_cast<std::size_t>(keep - 3);
        // With n = -8, "abcdefghij" becomes "...fghij". The ranges may overlap, hence memmove. The
        // terminating zero has to wait until after the move, because buffer[keep] is still inside
        // the tail being read.
        std::memmove(buffer + 3, buffer + length - tail, tail * sizeof(char16_t));
        buffer[0] = buffer[1] = buffer[2] = u'.';
        length = static_cast<std::uint32_t>(keep);
        buffer[length] = 0;
    }
}
