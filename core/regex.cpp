// regex.cpp - compiled patterns on PCRE2's 16-bit library, the replace-all loop and the replacement expander.
//
// Offsets are UTF-16 units throughout: the library works on char16_t text directly. The cache holds the last
// few patterns per thread, so a script that matches the same pattern in a loop compiles it once.
//
// Patterns are compiled without the library's own handling of invalid UTF: with it, every match call checks
// the text from the start offset to its end again, so n matches cost n times the text. Instead RegexSubject
// finds the lone surrogates once, and each match runs on one run of valid text with the check switched off.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "core/regex.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "core/regexpace.h"
#include "platform/base/charclass.h"

#include <pcre2.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using CaseChange = RegexReplacement::CaseChange;

constexpr std::size_t kCacheSize = 16;
constexpr std::int32_t kFlagMask = Regex::kCaseless | Regex::kMultiline | Regex::kDotAll | kRegexPaced;

// The callout a paced pattern starts with. Its start-of-match optimisations stay: the callout runs only at the start
// positions the library actually tries.
constexpr std::u16string_view kPaceCallout = u"(?C)";

// The length of the start-of-pattern settings ("(*UTF)", "(*LIMIT_MATCH=9)", ...) that must stay first.
std::size_t leadingSettingsLength(std::u16string_view pattern) noexcept {
    std::size_t at = 0;
    while (pattern.substr(at, 2) == u"(*") {
        std::size_t end = at + 2;
        while (end < pattern.size() && ((pattern[end] >= u'A' && pattern[end] <= u'Z') ||
                                        (pattern[end] >= u'0' && pattern[end] <= u'9') || pattern[end] == u'_' ||
                                        pattern[end] == u'='))
            ++end;
        if (end >= pattern.size() || pattern[end] != u')') break;
        at = end + 1;
    }
    return at;
}

// The library's callback of a paced search: a negative answer abandons the match with that code.
int askPace(pcre2_callout_block_16*, void* data) {
    auto* pace = static_cast<RegexPace*>(data);
    return pace && !pace->goOn() ? PCRE2_ERROR_CALLOUT : 0;
}

std::u16string libraryMessage(int code) {
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message(code, buffer, std::size(buffer));
    if (length < 0) return u"regular-expression library error " + utf8ToUtf16(std::to_string(code));
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
}

[[noreturn]] void throwLibraryError(int code) {
    if (code == PCRE2_ERROR_NOMEMORY) throw EOutOfMemoryError(u"Regex: " + libraryMessage(code));
    if (code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT || code == PCRE2_ERROR_HEAPLIMIT)
        throw ERegexLimitReached(libraryMessage(code));
    throw ERegularExpressionError(libraryMessage(code));
}

// The offset one character after at: a surrogate pair and CR LF (a line end in the newline convention) are
// stepped over whole.
std::size_t nextCharacter(std::u16string_view text, std::size_t at) noexcept {
    if (at + 1 < text.size()) {
        if (isHighSurrogate(text[at]) && isLowSurrogate(text[at + 1])) return at + 2;
        if (text[at] == u'\r' && text[at + 1] == u'\n') return at + 2;
    }
    return at + 1;
}

// Changes out[from, out.size()) by change. first: whether the scope's first character is still to come (kFirst);
// scopeStart: where a word may begin without a letter before it (kInitials).
void changeCase(std::u16string& out, std::size_t from, CaseChange change, bool& first, std::size_t scopeStart) {
    for (std::size_t i = from; i < out.size(); ++i) {
        char16_t& c = out[i];
        switch (change) {
        case CaseChange::kNone: return;
        case CaseChange::kUpper: c = char16ToUpper(c); break;
        case CaseChange::kLower: c = char16ToLower(c); break;
        case CaseChange::kFirst:
            c = first ? char16ToUpper(c) : char16ToLower(c);
            first = false;
            break;
        case CaseChange::kInitials: {
            const bool wordStart = i == scopeStart || !isCharAlpha(out[i - 1]);
            c = wordStart ? char16ToUpper(c) : char16ToLower(c);
            break;
        }
        }
    }
}

CaseChange caseEscape(char16_t c, bool& scope) noexcept {
    scope = c == u'U' || c == u'L' || c == u'F' || c == u'I';
    switch (c) {
    case u'U': case u'u': return CaseChange::kUpper;
    case u'L': case u'l': return CaseChange::kLower;
    case u'F': case u'f': return CaseChange::kFirst;
    case u'I': case u'i': return CaseChange::kInitials;
    default: return CaseChange::kNone;
    }
}

bool isDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// Reads the decimal group number at text[at]; every digit is consumed, a number too large for any group is -1.
std::int64_t readGroupNumber(std::u16string_view text, std::size_t& at) noexcept {
    std::int64_t number = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        if (number >= 0) number = number * 10 + (text[at] - u'0');
        if (number > 65535) number = -1;   // PCRE2 allows at most 65535 groups
    }
    return number;
}

constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

thread_local RegexPace* paceInForce = nullptr;

struct CacheEntry {
    std::u16string pattern;
    std::int32_t flags;
    std::shared_ptr<Regex> regex;
};

}  // namespace

// ---- the pace -------------------------------------------------------------------------------------------------

RegexPaceScope::RegexPaceScope(RegexPace* pace) noexcept : previous_(paceInForce) { paceInForce = pace; }

RegexPaceScope::~RegexPaceScope() { paceInForce = previous_; }

RegexPace* RegexPaceScope::current() noexcept { return paceInForce; }

// ---- the replacement --------------------------------------------------------------------------------------

void RegexReplacement::addLiteral(char16_t c, bool alone) {
    // A character right after an item escape stands alone, and nothing joins it later.
    const bool extend = !alone && !items_.empty() && items_.back().kind == Kind::kLiteral &&
                        !(items_.size() >= 2 && items_[items_.size() - 2].kind == Kind::kNext);
    literals_.push_back(c);
    if (extend) {
        ++items_.back().length;
        return;
    }
    items_.push_back({Kind::kLiteral, CaseChange::kNone, literals_.size() - 1, 1, 0});
}

RegexReplacement::RegexReplacement(std::u16string_view text,
                                   const std::function<int(std::u16string_view)>& groupNumber) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        const bool nextPending = !items_.empty() && items_.back().kind == Kind::kNext;
        if ((c == u'$' || c == u'\\') && isDigit(next)) {
            ++i;
            items_.push_back({Kind::kGroup, CaseChange::kNone, 0, 0, readGroupNumber(text, i)});
            continue;
        }
        if ((c == u'$' && next == u'$') || (c == u'\\' && (next == u'$' || next == u'\\'))) {
            addLiteral(next, nextPending);
            i += 2;
            continue;
        }
        if (c == u'\\' && next == u'g' && i + 2 < text.size() && text[i + 2] == u'<') {
            const std::size_t close = text.find(u'>', i + 3);
            if (close != std::u16string_view::npos) {
                const int number = groupNumber(text.substr(i + 3, close - i - 3));
                items_.push_back({Kind::kGroup, CaseChange::kNone, 0, 0, number < 0 ? -1 : number});
                i = close + 1;
                continue;
            }
        }
        bool scope = false;
        const CaseChange change = c == u'\\' ? caseEscape(next, scope) : CaseChange::kNone;
        if (change != CaseChange::kNone) {
            items_.push_back({scope ? Kind::kScope : Kind::kNext, change, 0, 0, 0});
            i += 2;
            continue;
        }
        addLiteral(c, nextPending);
        ++i;
    }
}

void RegexReplacement::expand(std::u16string_view subject, const std::size_t* groups, std::size_t pairs,
                              std::u16string& out) const {
    CaseChange scope = CaseChange::kNone;
    CaseChange next = CaseChange::kNone;
    bool scopeFirst = true;
    std::size_t scopeStart = out.size();
    for (const Item& item : items_) {
        const std::size_t from = out.size();
        switch (item.kind) {
        case Kind::kScope:
            scope = item.change;
            scopeFirst = true;
            scopeStart = out.size();
            next = CaseChange::kNone;
            continue;
        case Kind::kNext:
            next = item.change;
            continue;
        case Kind::kLiteral:
            out.append(literals_, item.begin, item.length);
            break;
        case Kind::kGroup: {
            if (item.group < 0 || static_cast<std::size_t>(item.group) >= pairs) break;
            const std::size_t start = groups[2 * item.group];
            const std::size_t end = groups[2 * item.group + 1];
            if (start <= end && end <= subject.size()) out.append(subject.substr(start, end - start));
            break;
        }
        }
        if (next != CaseChange::kNone) {
            // The item escape wins for this item; it still counts as the scope's first character.
            bool itemFirst = true;
            changeCase(out, from, next, itemFirst, from);
            if (out.size() > from) scopeFirst = false;
            next = CaseChange::kNone;
        } else {
            changeCase(out, from, scope, scopeFirst, scopeStart);
        }
    }
}

bool RegexReplacement::refersBeyond(std::size_t captureCount) const noexcept {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& item) {
        return item.kind == Kind::kGroup && (item.group < 0 || static_cast<std::size_t>(item.group) > captureCount);
    });
}

// ---- the subject ------------------------------------------------------------------------------------------

RegexSubject::RegexSubject(std::u16string_view text) : text_(text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            lone_.push_back(i);
        }
    }
}

// ---- the compiled pattern ---------------------------------------------------------------------------------

Regex::Regex(std::u16string_view pattern, std::int32_t flags) {
    std::uint32_t options = PCRE2_UTF;
    if (flags & kCaseless) options |= PCRE2_CASELESS;
    if (flags & kMultiline) options |= PCRE2_MULTILINE;
    if (flags & kDotAll) options |= PCRE2_DOTALL;

    pcre2_compile_context_16* compileContext = pcre2_compile_context_create(nullptr);
    if (!compileContext) throw EOutOfMemoryError(u"Regex: no memory for a compile context");
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), options, &error, &offset,
                          compileContext);
    if (!code_) {
        pcre2_compile_context_free(compileContext);
        if (error == PCRE2_ERROR_NOMEMORY) throwLibraryError(error);
        throw ERegularExpressionError(libraryMessage(error) + u" at offset " + utf8ToUtf16(std::to_string(offset)));
    }
    if (flags & kRegexPaced) {
        // The same pattern with a callout first, asked at every start position. Errors are the plain pattern's,
        // so they name the user's offsets; should the callout not fit where it goes, the plain form stays and
        // the pace is asked once per run of the library.
        const std::size_t settings = leadingSettingsLength(pattern);
        std::u16string paced(pattern.substr(0, settings));
        paced += kPaceCallout;
        paced += pattern.substr(settings);
        pcre2_code_16* pacedCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(paced.data()), paced.size(), options,
                                                 &error, &offset, compileContext);
        if (pacedCode) {
            pcre2_code_free(code_);
            code_ = pacedCode;
        } else if (error == PCRE2_ERROR_NOMEMORY) {
            pcre2_compile_context_free(compileContext);
            release();
            throwLibraryError(error);
        }
    }
    pcre2_compile_context_free(compileContext);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (!data_ || !context_) {
        release();
        throw EOutOfMemoryError(u"Regex: no memory for the match data");
    }
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_depth_limit(context_, kDepthLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKiB);
}

Regex::~Regex() { release(); }

void Regex::release() noexcept {
    pcre2_match_context_free(context_);
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
    context_ = nullptr;
    data_ = nullptr;
    code_ = nullptr;
}

std::shared_ptr<Regex> Regex::cached(std::u16string_view pattern, std::int32_t flags) {
    // Most recently used first. Entries are shared, so a caller keeps its pattern when script it runs meanwhile
    // pushes it out of the cache.
    thread_local std::vector<CacheEntry> cache;
    flags &= kFlagMask;
    const auto found = std::find_if(cache.begin(), cache.end(), [&](const CacheEntry& entry) {
        return entry.flags == flags && entry.pattern == pattern;
    });
    if (found != cache.end()) {
        std::rotate(cache.begin(), found, found + 1);
        return cache.front().regex;
    }
    auto regex = std::make_shared<Regex>(pattern, flags);
    if (cache.size() == kCacheSize) cache.pop_back();
    cache.insert(cache.begin(), CacheEntry{std::u16string(pattern), flags, regex});
    return regex;
}

bool Regex::next(const RegexSubject& subject, std::size_t from, bool notEmptyAtFrom, RegexMatch& found) {
    RegexPace* const pace = RegexPaceScope::current();
    const std::u16string_view text = subject.text();
    const std::vector<std::size_t>& lone = subject.loneSurrogates();
    std::size_t at = from;
    bool anchoredNotEmpty = notEmptyAtFrom;
    while (at <= text.size()) {
        if (at > 0 && at < text.size() && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1])) {
            ++at;   // never start inside a pair
            anchoredNotEmpty = false;
            continue;
        }
        // The run of valid text holding at: [runStart, runEnd), runEnd a lone surrogate or the text's end.
        const auto bound = std::lower_bound(lone.begin(), lone.end(), at);
        if (bound != lone.end() && *bound == at) {
            ++at;
            anchoredNotEmpty = false;
            continue;
        }
        const std::size_t runEnd = bound == lone.end() ? text.size() : *bound;
        const std::size_t runStart = bound == lone.begin() ? 0 : *std::prev(bound) + 1;
        if (at == runEnd && runEnd < text.size()) {
            // Nothing matches right before a lone surrogate, not even an empty text.
            at = runEnd + 1;
            anchoredNotEmpty = false;
            continue;
        }
        std::uint32_t options = PCRE2_NO_UTF_CHECK;
        if (runStart > 0) options |= PCRE2_NOTBOL;
        if (runEnd < text.size()) options |= PCRE2_NOTEOL;
        if (anchoredNotEmpty) options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        if (pace && !pace->goOn()) throw ERegexStopped(u"The search was stopped.");
        pcre2_set_callout(context_, pace ? askPace : nullptr, pace);
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR16>(text.data() + runStart), runEnd - runStart,
                                   at - runStart, options, data_, context_);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (anchoredNotEmpty) {
                // No non-empty match where the empty one was: go on one character later.
                anchoredNotEmpty = false;
                at = nextCharacter(text, at);
            } else {
                if (runEnd == text.size()) return false;
                at = runEnd + 1;
            }
            continue;
        }
        if (rc == PCRE2_ERROR_CALLOUT && pace) throw ERegexStopped(u"The search was stopped.");
        if (rc < 0) throwLibraryError(rc);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
        const std::size_t pairs = rc == 0 ? pcre2_get_ovector_count(data_) : static_cast<std::size_t>(rc);
        groups_.resize(2 * pairs);
        for (std::size_t i = 0; i < 2 * pairs; ++i)
            groups_[i] = ovector[i] == PCRE2_UNSET ? kUnset : ovector[i] + runStart;
        found.start = groups_[0];
        found.end = groups_[1];
        return true;
    }
    return false;
}

bool Regex::search(std::u16string_view text) {
    const RegexSubject subject(text);
    RegexMatch found;
    return next(subject, 0, /*notEmptyAtFrom=*/false, found);
}

std::size_t Regex::replaceAll(std::u16string_view text, const RegexReplacement& replacement, std::u16string& out) {
    out.clear();
    const RegexSubject subject(text);
    std::size_t copied = 0;
    std::size_t start = 0;
    std::size_t count = 0;
    bool notEmpty = false;
    RegexMatch found;
    while (start <= text.size() && next(subject, start, notEmpty, found)) {
        if (found.end < found.start || found.start < copied) {
            throw ERegularExpressionError(u"\\K made a match end before its start");
        }
        out.append(text.substr(copied, found.start - copied));
        replacement.expand(text, groups_.data(), groupPairs(), out);
        // The result grows outside the allocation seam: the meter of a run is asked before each next growth,
        // which also lets a stop request end a replacement of many matches.
        if (!kxMeterAllows(out.capacity() * sizeof(char16_t))) {
            throw EOutOfMemoryError(u"Regex::replaceAll(): no memory for a longer result");
        }
        ++count;
        copied = found.end;
        start = found.end;
        notEmpty = found.start == found.end;
    }
    out.append(text.substr(copied));
    return count;
}

std::size_t Regex::captureCount() const noexcept {
    std::uint32_t count = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

int Regex::groupNumber(std::u16string_view name) const {
    // The library wants a terminated name.
    const std::u16string terminated(name);
    const int number = pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR16>(terminated.c_str()));
    return number < 0 ? -1 : number;
}
