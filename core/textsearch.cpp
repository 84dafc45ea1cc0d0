// textsearch.cpp - search, comparison, case and word helpers on plain zero-terminated UTF-16 texts.
//
// The searches walk zero-terminated texts without measuring them first: a comparison stops at the text's
// zero (which never equals a pattern character), so no index given by a caller can lead past the end.
#include "core/textsearch.h"

#include "core/char16.h"
#include "platform/base/charclass.h"
#include "platform/base/codepage.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::uint32_t kFindAtEnd = 2;
constexpr std::uint32_t kFindNoCase = 4;
constexpr std::uint32_t kLastCaseSensitive = 2;

// True when the n units at t equal the n units at p; a zero in t before that ends the comparison unequal,
// since p holds no zero among its n units.
bool equalN(const char16_t* t, const char16_t* p, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != p[i]) return false;
    }
    return true;
}

bool equalNoCaseN(const char16_t* t, const char16_t* p, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != p[i] && char16ToLower(t[i]) != char16ToLower(p[i])) return false;
    }
    return true;
}

bool equalN(const char16_t* t, const char16_t* p, std::size_t n, bool caseSensitive) noexcept {
    return caseSensitive ? equalN(t, p, n) : equalNoCaseN(t, p, n);
}

// Index of the first occurrence at or after from of the n (>= 1, zero-free) pattern units; from must not lie
// past the text's zero.
int findFrom(const char16_t* text, std::size_t from, const char16_t* pattern, std::size_t n,
             bool caseSensitive) noexcept {
    if (caseSensitive) {
        const char16_t first = pattern[0];
        for (const char16_t* t = text + from; *t; ++t) {
            if (*t == first && equalN(t + 1, pattern + 1, n - 1)) return static_cast<int>(t - text);
        }
        return -1;
    }
    const char16_t first = char16ToLower(pattern[0]);
    for (const char16_t* t = text + from; *t; ++t) {
        if (char16ToLower(*t) == first && equalNoCaseN(t + 1, pattern + 1, n - 1)) return static_cast<int>(t - text);
    }
    return -1;
}

// The index start clipped to the text: a negative start is 0; -1 when start lies past the text's zero.
long long clipStart(const char16_t* text, int start) noexcept {
    if (start <= 0) return 0;
    for (int i = 0; i < start; ++i) {
        if (!text[i]) return -1;
    }
    return start;
}

// Units of the pattern to compare: n when 0 < n <= its length, else the whole length.
std::size_t comparedUnits(const char16_t* pattern, int n) noexcept {
    const std::size_t length = char16Length(pattern);
    return n > 0 && static_cast<std::size_t>(n) < length ? static_cast<std::size_t>(n) : length;
}

int findStringFromImpl(const char16_t* text, const char16_t* pattern, int start, int n, bool caseSensitive) {
    if (!text || !pattern || !*pattern) return -1;
    const long long from = clipStart(text, start);
    if (from < 0) return -1;
    return findFrom(text, static_cast<std::size_t>(from), pattern, comparedUnits(pattern, n), caseSensitive);
}

// Windows-1252 bytes decoded and lower-cased, for comparing 8-bit texts ignoring case.
const std::array<char16_t, 256>& ansiFoldTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 1; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            char16_t unit = 0;
            if (kxMultiByteToWide(kCodePageAnsi, 0, &byte, 1, &unit, 1) != 1) unit = static_cast<char16_t>(b);
            t[static_cast<std::size_t>(b)] = char16ToLower(unit);
        }
        return t;
    }();
    return table;
}

}  // namespace

// ---- search ----------------------------------------------------------------------------------------------

const char16_t* findChar(const char16_t* text, char16_t c) noexcept {
    if (!text || !c) return nullptr;
    return char16Find(text, c);
}

char16_t* findChar(char16_t* text, char16_t c) noexcept {
    return const_cast<char16_t*>(findChar(static_cast<const char16_t*>(text), c));
}

int findCharFrom(const char16_t* text, char16_t c, int start) noexcept {
    if (!text || !c) return -1;
    const long long from = clipStart(text, start);
    if (from < 0) return -1;
    for (const char16_t* t = text + from; *t; ++t) {
        if (*t == c) return static_cast<int>(t - text);
    }
    return -1;
}

const char16_t* findLastCharPtr(const char16_t* text, char16_t c) noexcept {
    if (!text || !c) return nullptr;
    const char16_t* last = nullptr;
    for (; *text; ++text) {
        if (*text == c) last = text;
    }
    return last;
}

char16_t* findLastCharPtr(char16_t* text, char16_t c) noexcept {
    return const_cast<char16_t*>(findLastCharPtr(static_cast<const char16_t*>(text), c));
}

int countChar(const char16_t* text, char16_t c) noexcept {
    if (!text || !c) return 0;
    int count = 0;
    for (; *text; ++text) {
        if (*text == c) ++count;
    }
    return count;
}

int findTextEx(const char16_t* text, const char16_t* pattern, std::uint32_t flags) noexcept {
    if (!pattern) return -1;
    if (!text) text = u"";
    const bool caseSensitive = !(flags & kFindNoCase);
    const std::size_t n = char16Length(pattern);
    if (flags & kFindAtEnd) {
        const std::size_t length = char16Length(text);
        if (n > length) return -1;
        return equalN(text + length - n, pattern, n, caseSensitive) ? static_cast<int>(length - n) : -1;
    }
    if (n == 0) return 0;
    return findFrom(text, 0, pattern, n, caseSensitive);
}

int findStringFrom(const char16_t* text, const char16_t* pattern, int start, int n) noexcept {
    return findStringFromImpl(text, pattern, start, n, /*caseSensitive=*/true);
}

int findStringNoCase(const char16_t* text, const char16_t* pattern) noexcept {
    return findStringFromImpl(text, pattern, 0, 0, /*caseSensitive=*/false);
}

int findStringNoCaseA(const char* text, const char* pattern) noexcept {
    if (!text || !pattern || !*pattern) return -1;
    const auto& fold = ansiFoldTable();
    auto f = [&fold](char c) { return fold[static_cast<unsigned char>(c)]; };
    const char16_t first = f(pattern[0]);
    for (const char* t = text; *t; ++t) {
        if (f(*t) != first) continue;
        std::size_t i = 1;
        while (pattern[i] && f(t[i]) == f(pattern[i])) ++i;  // t's zero folds to 0 and stops the walk
        if (!pattern[i]) return static_cast<int>(t - text);
    }
    return -1;
}

int findStrStoreNoCaseFrom(const char16_t* text, const StrStoreW& pattern, int start) noexcept {
    if (!text || pattern.isEmpty()) return -1;
    // A zero inside the pattern would match the text's terminator: compare only up to the first one.
    std::size_t n = 0;
    while (n < pattern.length && pattern.buffer[n]) ++n;
    if (n == 0) return -1;
    const long long from = clipStart(text, start);
    if (from < 0) return -1;
    return findFrom(text, static_cast<std::size_t>(from), pattern.buffer, n, /*caseSensitive=*/false);
}

int findStringNoCaseFrom(const char16_t* text, const char16_t* pattern, int start, int n) noexcept {
    return findStringFromImpl(text, pattern, start, n, /*caseSensitive=*/false);
}

int findLastString(const char16_t* text, const char16_t* pattern, std::uint32_t flags) noexcept {
    if (!text || !pattern || !*text || !*pattern) return -1;
    const bool caseSensitive = (flags & kLastCaseSensitive) != 0;
    const std::size_t length = char16Length(text);
    const std::size_t n = char16Length(pattern);
    if (n > length) return -1;
    for (std::size_t i = length - n + 1; i-- > 0;) {
        if (equalN(text + i, pattern, n, caseSensitive)) return static_cast<int>(i);
    }
    return -1;
}

bool findPrefixNoCase(const char16_t* text, const char16_t* const* table, int* index) noexcept {
    if (index) *index = -1;
    if (!text || !table) return false;
    for (int i = 0; table[i] && *table[i]; ++i) {
        if (equalNoCaseN(text, table[i], char16Length(table[i]))) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

bool isInTableNoCase(const char16_t* text, const char16_t* const* table) noexcept {
    if (!text || !table) return false;
    for (int i = 0; table[i] && *table[i]; ++i) {
        if (char16CompareNoCase(text, table[i]) == 0) return true;
    }
    return false;
}

bool startsWithAnyNoCase(const char16_t* text, const char16_t* const* table) noexcept {
    return findPrefixNoCase(text, table, nullptr);
}

bool endsWithAnyNoCase(const char16_t* text, const char16_t* const* table, int* index) noexcept {
    if (index) *index = -1;
    if (!text || !table) return false;
    const std::size_t length = char16Length(text);
    for (int i = 0; table[i] && *table[i]; ++i) {
        const std::size_t n = char16Length(table[i]);
        if (n <= length && equalNoCaseN(text + length - n, table[i], n)) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

bool containsWordNoCase(const char16_t* text, const char16_t* word) noexcept {
    if (!text || !word || !*word) return false;
    const std::size_t n = char16Length(word);
    int at = findFrom(text, 0, word, n, /*caseSensitive=*/false);
    if (at < 0) return false;
    // Only the first occurrence is tested as a word between white space.
    const char16_t after = text[at + n];
    if ((at == 0 || isSpaceChar(text[at - 1])) && (!after || isSpaceChar(after))) return true;
    // Then any occurrence as a quoted value: after a double quote (or at the very start), before one or the end.
    for (; at >= 0; at = findFrom(text, static_cast<std::size_t>(at) + 1, word, n, /*caseSensitive=*/false)) {
        const char16_t next = text[at + n];
        if ((next == u'"' || !next) && (at == 0 || text[at - 1] == u'"')) return true;
    }
    return false;
}

// ---- comparison ------------------------------------------------------------------------------------------

bool endsWithNoCase(const char16_t* text, const char16_t* ending) noexcept {
    if (!text || !ending) return false;
    const std::size_t length = char16Length(text);
    const std::size_t n = char16Length(ending);
    return n <= length && equalNoCaseN(text + length - n, ending, n);
}

// ---- case ------------------------------------------------------------------------------------------------

char16_t* capitalizeWords(char16_t* text) noexcept {
    if (!text) return text;
    char16_t* p = text;
    while (*p) {
        while (*p && isSpaceChar(*p)) ++p;
        if (!*p) break;
        const bool letterFirst = isCharAlpha(*p);
        if (letterFirst) *p = charToUpper(*p);
        for (++p; *p && !isSpaceChar(*p); ++p) {
            if (letterFirst && isCharAlpha(*p)) *p = charToLower(*p);
        }
    }
    return text;
}

int makeLowerCaseCount(char16_t* text) noexcept {
    if (!text) return 0;
    int count = 0;
    for (; *text; ++text) {
        if (isCharUpper(*text)) ++count;
        *text = charToLower(*text);
    }
    return count;
}

int makeUpperCaseCount(char16_t* text) noexcept {
    if (!text) return 0;
    int count = 0;
    for (; *text; ++text) {
        if (isCharLower(*text)) ++count;
        *text = charToUpper(*text);
    }
    return count;
}

// ---- words and tokens ------------------------------------------------------------------------------------

int countWords(const char16_t* text) noexcept {
    if (!text) return 0;
    int count = 0;
    bool inWord = false;
    for (; *text; ++text) {
        const bool space = isSpaceChar(*text);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

int getNextToken(const char16_t** position, const char16_t** tokenEnd, const char16_t** next) noexcept {
    if (!position || !*position) return kTokenNone;
    const char16_t* p = *position;
    while (*p && isSpaceChar(*p)) ++p;
    const char16_t* last = p;
    const char16_t* after = p;
    int result = kTokenNone;
    if (!*p) {
        // only white space was left: every pointer ends at the text's end
    } else if (*p == u'"' || *p == u'\'') {
        const char16_t quote = *p++;
        const char16_t* e = p;
        while (*e && *e != quote) ++e;
        last = e > p ? e - 1 : p;
        result = *e ? kTokenQuoted : kTokenUnclosed;
        after = *e ? e + 1 : e;
    } else {
        const char16_t* e = p;
        while (*e && !isSpaceChar(*e)) ++e;
        last = e - 1;
        after = e;
        result = kTokenPlain;
    }
    *position = p;
    if (tokenEnd) *tokenEnd = last;
    if (next) *next = after;
    return result;
}

std::size_t firstWordLength(std::u16string_view text, bool quotedSpaces) noexcept {
    std::size_t end = 0;
    if (!quotedSpaces) {
        while (end < text.size() && !isSpaceChar(text[end])) ++end;
        return end;
    }
    int quotes = 0;
    while (end < text.size()) {
        const char16_t c = text[end];
        if (c == u'"') {
            ++end;
            if (++quotes == 2) break;  // the closing quote ends the word and belongs to it
            continue;
        }
        if (isSpaceChar(c) && !(quotes == 1 && c == u' ')) break;
        ++end;
    }
    return end;
}

FirstWordReader::FirstWordReader(std::u16string_view text, std::uint32_t flags) noexcept : rest_(text), flags_(flags) {
    // getFirstWord trims what is left at both ends before each word; the end needs it once.
    while (!rest_.empty() && isSpaceChar(rest_.back())) rest_.remove_suffix(1);
}

StrStoreW FirstWordReader::next() {
    while (!rest_.empty() && isSpaceChar(rest_.front())) rest_.remove_prefix(1);
    const std::size_t length = firstWordLength(rest_, (flags_ & 2) != 0);
    StrStoreW word(rest_.substr(0, length));
    if (flags_ & 4) word.unquote();
    rest_.remove_prefix(length);
    return word;
}

// ---- cutting ---------------------------------------------------------------------------------------------

bool cutAtLastBackslashText(char16_t* text, std::uint32_t flags) noexcept {
    char16_t* last = findLastCharPtr(text, u'\\');
    if (!last) return false;
    if (flags & 1) *last = 0;
    else last[1] = 0;
    return true;
}

// ---- words for counts ------------------------------------------------------------------------------------

void pluralString(StrStoreW& result, const char16_t* word, std::int64_t count) {
    if (!word) {
        result.setString(u"");
        return;
    }
    result.setString(word);
    if (count != 1) result.append(u"s", 1);
}

StrStoreW pluralString(const char16_t* word, std::int64_t count) {
    StrStoreW result;
    pluralString(result, word, count);
    return result;
}
