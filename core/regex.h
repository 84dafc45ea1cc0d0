// regex.h - Perl-compatible regular expressions on PCRE2's 16-bit library, with the replacement expander and a
// per-thread cache of compiled patterns: the one home of patterns for the user-functions language (matchRegEx,
// replaceRegEx) and the editor's find and replace.
#pragma once

#include "core/exception.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_16;
struct pcre2_real_match_data_16;
struct pcre2_real_match_context_16;

/// A pattern that does not compile, or a failure inside the regular-expression library (a match, depth or
/// heap limit reached included).
class ERegularExpressionError : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"ERegularExpressionError"; }
};

/// The library stopped a match at its match, depth or heap limit: the pattern is too costly for the text. It keeps
/// its base's class name, so the texts that report it read as before.
class ERegexLimitReached : public ERegularExpressionError {
public:
    using ERegularExpressionError::ERegularExpressionError;
};

/// A replacement text read once and expanded for every match.
///
/// "$n" and "\n" (n one or more decimal digits, all of them read) insert group n, "\g<name>" the named group;
/// a group beyond the match's groups, one that did not take part or an unknown name inserts nothing. "$$" and
/// "\$" insert "$", "\\" a backslash. Any other "$" or backslash stays as it is, with the character after it.
///
/// Case escapes: "\U", "\L", "\F" and "\I" change everything that follows them up to the end of the
/// replacement or the next of these four: upper case, lower case, the first character upper case and the rest
/// lower case, each word's first letter upper case and its other letters lower case. "\u", "\l", "\f" and "\i"
/// change the same way only the next item: one group's whole text (empty ones too) or one literal character;
/// for that item they take the place of the scope escape in force.
class RegexReplacement {
public:
    enum class CaseChange : std::uint8_t { kNone, kUpper, kLower, kFirst, kInitials };

    /// groupNumber answers the number of a named group, or a negative value for an unknown name; it is called
    /// while reading only.
    RegexReplacement(std::u16string_view replacement, const std::function<int(std::u16string_view)>& groupNumber);

    /// Appends the expansion for one match to out. groups holds pairs of UTF-16 offsets into subject (start,
    /// end) for groups 0 to pairs - 1, an unset group as SIZE_MAX; offsets outside subject insert nothing.
    void expand(std::u16string_view subject, const std::size_t* groups, std::size_t pairs, std::u16string& out) const;
    /// True when an item names a group the pattern does not have: a number above captureCount or an unknown name.
    bool refersBeyond(std::size_t captureCount) const noexcept;

private:
    enum class Kind : std::uint8_t { kLiteral, kGroup, kScope, kNext };
    struct Item {
        Kind kind;
        CaseChange change;   ///< kScope and kNext
        std::size_t begin;   ///< kLiteral: offset in literals_
        std::size_t length;  ///< kLiteral: units
        std::int64_t group;  ///< kGroup: the group number, negative when it names none
    };
    void addLiteral(char16_t c, bool alone);
    std::u16string literals_;
    std::vector<Item> items_;
};

/// A text prepared for matching: its lone surrogates are found once, so that every match after runs on valid
/// UTF-16 without the library checking the text again (a check per match made long replaces quadratic). The
/// text must outlive the object and stay unchanged.
class RegexSubject {
public:
    explicit RegexSubject(std::u16string_view text);
    std::u16string_view text() const noexcept { return text_; }
    /// Offsets of the lone surrogates, ascending.
    const std::vector<std::size_t>& loneSurrogates() const noexcept { return lone_; }

private:
    std::u16string_view text_;
    std::vector<std::size_t> lone_;
};

/// Where one match lies, in UTF-16 offsets of the whole text.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
};

/// One compiled pattern. The options are those of the flags bits (kCaseless, kMultiline, kDotAll; other bits
/// ignored) plus UTF and the newline convention CR, LF or CRLF. A lone surrogate in the text matches nothing but
/// never fails: the text is matched as the runs of valid UTF-16 between them, and no match starts right before
/// one. Matching runs under limits (kMatchLimit steps, kDepthLimit backtracking depth, kHeapLimitKiB of memory),
/// so a runaway pattern raises instead of hanging the thread.
///
/// An object keeps its match buffers: one thread uses it at a time (the cache is per thread).
class Regex {
public:
    static constexpr std::int32_t kCaseless = 0x1;
    static constexpr std::int32_t kMultiline = 0x2;
    static constexpr std::int32_t kDotAll = 0x4;
    static constexpr std::uint32_t kMatchLimit = 10'000'000;
    static constexpr std::uint32_t kDepthLimit = 1'000'000;
    static constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;

    /// Compiles pattern; throws ERegularExpressionError with the library's message and the UTF-16 offset of the
    /// fault when it does not compile (a pattern with a lone surrogate included), EOutOfMemoryError when memory
    /// runs out.
    Regex(std::u16string_view pattern, std::int32_t flags);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// The compiled form of pattern and flags from the calling thread's cache of recent patterns, compiled
    /// when it is not there. Throws as the constructor. The result stays valid while the caller holds it.
    static std::shared_ptr<Regex> cached(std::u16string_view pattern, std::int32_t flags);

    /// True when the pattern matches anywhere in text (unanchored). Throws ERegularExpressionError when the
    /// library fails (a limit reached).
    bool search(std::u16string_view text);
    /// The first match that starts at from or later (from inside a surrogate pair counts from behind it). With
    /// notEmptyAtFrom a match at from must not be empty; when there is none, the search goes on one character
    /// later (Perl's rule after an empty match). False for none; throws as search. The groups of a match are
    /// in groups() until the next call.
    bool next(const RegexSubject& subject, std::size_t from, bool notEmptyAtFrom, RegexMatch& match);
    /// Pairs of offsets (start, end) into the whole text for groups 0 to groupPairs() - 1 of the last match; an
    /// unset group is SIZE_MAX.
    const std::size_t* groups() const noexcept { return groups_.data(); }
    std::size_t groupPairs() const noexcept { return groups_.size() / 2; }
    /// out becomes text with every non-overlapping match, left to right, replaced by the replacement's
    /// expansion, in time linear in the text and the result. After an empty match the next search starts at the
    /// same place but may not match empty there, and then one character on (as Perl does), so every search
    /// ends. Returns the number of matches replaced. Throws as search, and EOutOfMemoryError when the meter of
    /// the thread (kxMeterAllows) refuses the result's next growth.
    std::size_t replaceAll(std::u16string_view text, const RegexReplacement& replacement, std::u16string& out);
    /// The number of a named group, -1 when the pattern has no group of that name.
    int groupNumber(std::u16string_view name) const;
    /// The number of capturing groups of the pattern (group 0 not counted).
    std::size_t captureCount() const noexcept;

private:
    void release() noexcept;
    std::vector<std::size_t> groups_;

    pcre2_real_code_16* code_ = nullptr;
    pcre2_real_match_data_16* data_ = nullptr;
    pcre2_real_match_context_16* context_ = nullptr;
};
