// kxurl.cpp - the URL parser's state machine, the serialiser, special schemes and file URLs of strings.
//
// The parser walks the input's UTF-16 units with an index; the terminating zero is the end of input (EOF),
// which every state sees once. A state that reprocesses leaves the index where it is for the next state.
#include "support/kxurl.h"

#include "support/kxurl_p.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/codepage.h"
#include "platform/base/fileurl.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string>
#include <utility>

using namespace kxurl;

namespace {

struct SpecialScheme {
    std::u16string_view name;
    const char16_t* defaultPort;
};

// Table order matters: startsWithSpecialScheme and the default-port lookup take the first match.
constexpr SpecialScheme kSpecialSchemes[] = {
    {u"http", u"80"}, {u"https", u"443"}, {u"ftp", u"21"}, {u"file", nullptr},
    {u"gopher", u"70"}, {u"ws", u"80"}, {u"wss", u"443"},
};

const SpecialScheme* findSpecialScheme(std::u16string_view scheme) noexcept {
    for (const SpecialScheme& s : kSpecialSchemes) {
        if (s.name == scheme) return &s;
    }
    return nullptr;
}

constexpr char16_t kEof = 0;

// Identifier of a failed copy of a base's path segments, at the start of the raised message.
constexpr std::u16string_view kGuardCopyPath = u"20120817126";

bool isTabOrNewline(char16_t c) noexcept { return c == u'\t' || c == u'\n' || c == u'\r'; }

// ASCII URL code points but "%": a unit with no message and no escape in every part, and so taken as it is.
// The states copy runs of them at once; each state leaves out the units that end or divide its part.
constexpr bool isPlainUrlUnit(char16_t c) noexcept {
    if (isAsciiAlnum(c)) return true;
    switch (c) {
    case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
    case u'-': case u'.': case u'/': case u':': case u';': case u'=': case u'?': case u'@': case u'_': case u'~':
        return true;
    default:
        return false;
    }
}

// The runs the states read at once, each a class of ASCII units with a bit in one table, so that a run costs
// one look-up a unit.
enum UnitClass : std::uint8_t {
    kPlain = 1,         ///< isPlainUrlUnit
    kSegment = 2,       ///< plain units but "/" and "?": the body of a path segment
    kSchemeData = 4,    ///< plain units but "?"
    kUserinfo = 8,      ///< plain units but ":"
    kHostName = 16,     ///< letters, digits, "." and "-"
    kSchemeName = 32,   ///< letters, digits, "+", "-" and "."
    kAuthorityEnd = 64, ///< "/", "\\", "?" and "#"
};

constexpr std::array<std::uint8_t, 128> kUnitClasses = [] {
    std::array<std::uint8_t, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
        const bool plain = isPlainUrlUnit(c);
        const bool nameUnit = isAsciiAlnum(c) || c == u'-' || c == u'.';
        std::uint8_t bits = 0;
        if (plain) bits |= kPlain;
        if (plain && c != u'/' && c != u'?') bits |= kSegment;
        if (plain && c != u'?') bits |= kSchemeData;
        if (plain && c != u':') bits |= kUserinfo;
        if (nameUnit) bits |= kHostName;
        if (nameUnit || c == u'+') bits |= kSchemeName;
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'#') bits |= kAuthorityEnd;
        table[c] = bits;
    }
    return table;
}();

template <std::uint8_t kClass>
constexpr bool inClass(char16_t c) noexcept {
    return c < 128 && (kUnitClasses[c] & kClass) != 0;
}

// Every unit outside printable ASCII, surrogates included, is in each set, so a pair is never written as it is.
bool inEncodeSet(char16_t c, EncodeSet set) noexcept {
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
    case EncodeSet::kSimple:
        return false;
    case EncodeSet::kDefault:
        return c == u' ' || c == u'"' || c == u'#' || c == u'<' || c == u'>' || c == u'?' || c == u'`';
    case EncodeSet::kQuery:
        return c == u' ' || c == u'"' || c == u'#' || c == u'<' || c == u'>' || c == u'`';
    }
    return true;
}

void assign(StrStoreW& s, std::u16string_view text) {
    s.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
}

// Messages of the parser; those of hosts, IPv6 addresses and domains are in kxurl_host.cpp.
constexpr char16_t kMsgNoBaseNoScheme[] = u"base URL not available so can't compute URL";
constexpr char16_t kMsgBaseNotRelative[] = u"base URL is not a relative scheme so can't compute URL";
constexpr char16_t kMsgNoBase[] = u"base URL not available";
constexpr char16_t kMsgSchemeDataChar[] = u"bad character in scheme data section";
constexpr char16_t kMsgSchemeDataPercent[] = u"bad '%' encoding sequence in scheme data section";
constexpr char16_t kMsgMissingSlashes[] = u"missing //";
constexpr char16_t kMsgMissingFirstSlash[] = u"missing first '/' in authority";
constexpr char16_t kMsgMissingSecondSlash[] = u"missing second '/' in authority";
constexpr char16_t kMsgSlashInAuthority[] = u"encountered bad '/' or '\\' character in authority";
constexpr char16_t kMsgExtraAt[] = u"extra '@' in authority";
constexpr char16_t kMsgTabInAuthority[] = u"invalid TAB, LF, or CR character in authority";
constexpr char16_t kMsgInvalidChar[] = u"invalid character";
constexpr char16_t kMsgAuthorityPercent[] = u"bad '%' encoding sequence in authority";
constexpr char16_t kMsgBackslash[] = u"invalid backslash ('\\') character (should be '/')";
constexpr char16_t kMsgBackslashPathStart[] = u"invalid '\\' character at start of relative path (should be '/')";
constexpr char16_t kMsgBackslashInPath[] = u"invalid backslash ('\\') character in path (should be '/')";
constexpr char16_t kMsgTabInFileHost[] = u"invalid TAB, LF, or CR character in file host";
constexpr char16_t kMsgTabInHost[] = u"invalid TAB, LF, or CR character in hostname";
constexpr char16_t kMsgTabInPort[] = u"invalid TAB, LF, or CR character in port";
constexpr char16_t kMsgBadPort[] = u"invalid character in port; fatal error";
constexpr char16_t kMsgTabInPath[] = u"invalid TAB, LF, or CR character in path";
constexpr char16_t kMsgLtInPath[] = u"invalid '<' character in path";
constexpr char16_t kMsgGtInPath[] = u"invalid '>' character in path";
constexpr char16_t kMsgCharInPath[] = u"invalid URL character in path";
constexpr char16_t kMsgPathPercent[] = u"bad '%' encoding sequence in path";
constexpr char16_t kMsgTabInQuery[] = u"invalid TAB, LF, or CR character in query";
constexpr char16_t kMsgCharInQuery[] = u"invalid URL character in query";
constexpr char16_t kMsgQueryPercent[] = u"bad '%' encoding sequence in query";
constexpr char16_t kMsgTabInFragment[] = u"invalid TAB, LF, or CR character in fragment";
constexpr char16_t kMsgCharInFragment[] = u"invalid URL character in fragment";
constexpr char16_t kMsgFragmentPercent[] = u"bad '%' encoding sequence in fragment";

enum class State {
    kSchemeStart,
    kSchemeData,
    kNoScheme,
    kRelativeOrAuthority,
    kRelative,
    kRelativeSlash,
    kAuthorityFirstSlash,
    kAuthoritySecondSlash,
    kAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kFileHost,
    kPort,
    kRelativePathStart,
    kRelativePath,
    kQuery,
    kFragment,
};

}  // namespace

namespace kxurl {

std::size_t percentEncodeCodePoint(char16_t (&out)[kMaxEncodedCodePoint], std::u16string_view codePoint,
                                   EncodeSet set) noexcept {
    assert(!codePoint.empty() && codePoint.size() <= 2 && "one unit or a surrogate pair");
    const char16_t c = codePoint[0];
    if (c == 0) return 0;
    if (!inEncodeSet(c, set)) {
        out[0] = c;
        return 1;
    }
    char bytes[4];
    const auto count = kxWideToMultiByte(kCodePageUtf8, codePoint.data(), static_cast<std::int64_t>(codePoint.size()),
                                         bytes, sizeof bytes);
    std::size_t n = 0;
    for (std::int64_t b = 0; b < count; ++b) {
        n = static_cast<std::size_t>(writePercentEscape(out + n, static_cast<unsigned char>(bytes[b])) - out);
    }
    return n;
}

void recordUrlMessage(ErrorStoreW* errors, const char16_t* message) {
    if (errors) errors->setError(kUrlMessageId, message);
}

}  // namespace kxurl

// One run of the state machine over one input.
class KXURL::Parser {
public:
    Parser(KXURL& url, const KXURL* base, std::u16string_view input) : url_(url), base_(base), in_(input) {}

    bool run();

private:
    static constexpr std::size_t kKeptScratch = 4096;

    bool runStates();
    bool isFile() const noexcept { return url_.scheme.view() == u"file"; }
    void record(const char16_t* message) { url_.record(message); }
    bool fail(const char16_t* message) {
        record(message);
        return false;
    }
    bool followedByTwoHex() const noexcept { return kxurl::followedByTwoHex(in_, i_); }
    /// Appends the code point at index k of text to out, percent-encoded when it is in the set. Returns the
    /// units it took: 2 for a surrogate pair, else 1.
    template <class Out>
    static std::size_t encodeInto(Out& out, std::u16string_view text, std::size_t k, EncodeSet set) {
        if (!inEncodeSet(text[k], set)) {  // most units: kept, without the call
            appendUnits(out, &text[k], 1);
            return 1;
        }
        const std::size_t taken = codePointUnits(text, k);
        char16_t units[kMaxEncodedCodePoint];
        appendUnits(out, units, percentEncodeCodePoint(units, text.substr(k, taken), set));
        return taken;
    }
    static void appendUnits(std::u16string& out, const char16_t* units, std::size_t n) { out.append(units, n); }
    static void appendUnits(StrStoreW& out, const char16_t* units, std::size_t n) {
        out.append(units, static_cast<int>(n));
    }
    /// encodeInto for the input at the index. After a surrogate pair the index stays on its second unit,
    /// which the loop's step then passes.
    template <class Out>
    void encodeInput(Out& out, EncodeSet set) {
        i_ += encodeInto(out, in_, i_, set) - 1;
    }
    /// The index of the first unit from start on for which plain does not hold, or the input's size.
    template <class Plain>
    std::size_t plainRunEnd(std::size_t start, Plain plain) const noexcept {
        while (start < in_.size() && plain(in_[start])) ++start;
        return start;
    }
    /// Appends the run of units from the index on for which plain holds (the unit at the index does) to out
    /// and leaves the index on the run's last unit, which the loop's step then passes.
    template <class Out, class Plain>
    void takePlainRun(Out& out, Plain plain) {
        const std::size_t end = plainRunEnd(i_ + 1, plain);
        appendUnits(out, in_.data() + i_, end - i_);
        i_ = end - 1;
    }
    /// takePlainRun for the part being collected. A part's first run is only noted as a view of the input:
    /// most parts are one run, and then they are never copied into the buffer.
    template <class Plain>
    void collectPlainRun(Plain plain) {
        const std::size_t end = plainRunEnd(i_ + 1, plain);
        const std::u16string_view run = in_.substr(i_, end - i_);
        i_ = end - 1;
        if (buffer_.empty() && pending_.empty()) {
            pending_ = run;
            return;
        }
        takePending();
        buffer_ += run;
    }
    /// Moves a noted run into the buffer; every other addition to the part being collected comes after this.
    void takePending() {
        buffer_ += pending_;
        pending_ = {};
    }
    /// The part collected so far: the noted run, or the buffer.
    std::u16string_view collected() const noexcept {
        assert((pending_.empty() || buffer_.empty()) && "a noted run is taken before the buffer grows");
        return pending_.empty() ? std::u16string_view(buffer_) : pending_;
    }
    void clearCollected() noexcept {
        buffer_.clear();
        pending_ = {};
    }
    /// Records the messages of a URL code point test: a unit that is not one (other than "%") and a "%"
    /// without two hexadecimal digits after it.
    void checkCodePoint(char16_t c, const char16_t* invalidMessage, const char16_t* percentMessage) {
        if (c != u'%' && !isUrlCodePointAt(in_, i_)) record(invalidMessage);
        if (c == u'%' && !followedByTwoHex()) record(percentMessage);
    }

    bool setHostFromCollected();
    void copyHostAndPort();
    void copyPath(bool withoutLastSegment);
    void copyQuery();
    void appendSegment(std::u16string_view text);
    void finishQuery();
    void takeUserinfo(std::u16string_view info, bool escapedAtFirst);

    void schemeStartState(char16_t c);
    bool relativeState(char16_t c);
    void authorityState();
    bool hostState(char16_t c);
    bool fileHostState(char16_t c);
    bool portState(char16_t c);
    void relativePathState(char16_t c);

    KXURL& url_;
    const KXURL* base_;
    std::u16string_view in_;
    std::size_t i_ = 0;
    State state_ = State::kSchemeStart;
    bool reprocess_ = false;
    /// The part being collected: a run of the input noted as a view, or the units gathered in the buffer.
    std::u16string_view pending_;
    std::u16string& buffer_ = scratchBuffer();

    /// The thread's buffer for the part being collected, kept from parse to parse so that a run of URLs
    /// allocates none; one grown past kKeptScratch is let go after the parse.
    static std::u16string& scratchBuffer() noexcept {
        thread_local std::u16string buffer;
        return buffer;
    }
};

bool KXURL::Parser::run() {
    clearCollected();
    const bool parsed = runStates();
    if (buffer_.capacity() > kKeptScratch) std::u16string().swap(buffer_);
    return parsed;
}

bool KXURL::Parser::runStates() {
    for (;;) {
        const char16_t c = i_ < in_.size() ? in_[i_] : kEof;
        reprocess_ = false;
        switch (state_) {
        case State::kSchemeStart:
            schemeStartState(c);
            break;
        case State::kSchemeData:
            if (c == u'?') {
                url_.query.setEmpty();
                state_ = State::kQuery;
            } else if (c == u'#') {
                url_.fragment.setEmpty();
                state_ = State::kFragment;
            } else if (inClass<kSchemeData>(c)) {
                takePlainRun(url_.schemeData, inClass<kSchemeData>);
            } else {
                if (c != kEof && c != u'%' && !isUrlCodePointAt(in_, i_)) record(kMsgSchemeDataChar);
                if (c == u'%' && !followedByTwoHex()) record(kMsgSchemeDataPercent);
                if (c != kEof && !isTabOrNewline(c)) encodeInput(url_.schemeData, EncodeSet::kSimple);
            }
            break;
        case State::kNoScheme:
            if (base_ && findSpecialScheme(base_->scheme.view())) {
                state_ = State::kRelative;
                reprocess_ = true;
            } else if (base_ && !base_->scheme.isEmpty()) {
                return fail(kMsgBaseNotRelative);
            } else {
                return fail(kMsgNoBaseNoScheme);
            }
            break;
        case State::kRelativeOrAuthority:
            if (c == u'/' && i_ + 1 < in_.size() && in_[i_ + 1] == u'/') {
                ++i_;
                state_ = State::kAuthorityIgnoreSlashes;
            } else {
                record(kMsgMissingSlashes);
                state_ = State::kRelative;
                reprocess_ = true;
            }
            break;
        case State::kRelative:
            if (!relativeState(c)) return false;
            break;
        case State::kRelativeSlash:
            if (c == u'/' || c == u'\\') {
                if (c == u'\\') record(kMsgBackslash);
                state_ = isFile() ? State::kFileHost : State::kAuthorityIgnoreSlashes;
            } else {
                if (!isFile()) copyHostAndPort();
                state_ = State::kRelativePath;
                reprocess_ = true;
            }
            break;
        case State::kAuthorityFirstSlash:
            if (c == u'/') {
                state_ = State::kAuthoritySecondSlash;
            } else {
                record(kMsgMissingFirstSlash);
                state_ = State::kAuthorityIgnoreSlashes;
                reprocess_ = true;
            }
            break;
        case State::kAuthoritySecondSlash:
            if (c != u'/') {
                record(kMsgMissingSecondSlash);
                reprocess_ = true;
            }
            state_ = State::kAuthorityIgnoreSlashes;
            break;
        case State::kAuthorityIgnoreSlashes:
            if (c == u'/' || c == u'\\') {
                record(kMsgSlashInAuthority);
            } else {
                state_ = State::kAuthority;
                reprocess_ = true;
            }
            break;
        case State::kAuthority:
            authorityState();
            continue;  // the host state reads the unit at the index
        case State::kHost:
            if (!hostState(c)) return false;
            break;
        case State::kFileHost:
            if (!fileHostState(c)) return false;
            break;
        case State::kPort:
            if (!portState(c)) return false;
            break;
        case State::kRelativePathStart:
            if (c == u'\\') record(kMsgBackslashPathStart);
            state_ = State::kRelativePath;
            reprocess_ = c != u'/' && c != u'\\';
            break;
        case State::kRelativePath:
            relativePathState(c);
            break;
        case State::kQuery:
            if (c == kEof || c == u'#') {
                finishQuery();
                if (c == u'#') {
                    url_.fragment.setEmpty();
                    state_ = State::kFragment;
                }
            } else if (inClass<kPlain>(c)) {
                collectPlainRun(inClass<kPlain>);
            } else if (isTabOrNewline(c)) {
                record(kMsgTabInQuery);
            } else {
                checkCodePoint(c, kMsgCharInQuery, kMsgQueryPercent);
                takePending();
                buffer_.push_back(c);
            }
            break;
        case State::kFragment:
            if (c == kEof) break;
            if (inClass<kPlain>(c)) {
                takePlainRun(*url_.fragment, inClass<kPlain>);
            } else if (isTabOrNewline(c)) {
                record(kMsgTabInFragment);
            } else {
                checkCodePoint(c, kMsgCharInFragment, kMsgFragmentPercent);
                encodeInput(*url_.fragment, EncodeSet::kSimple);
            }
            break;
        }
        if (reprocess_) continue;
        if (c == kEof) return true;
        ++i_;
    }
}

// A scheme is a letter, then letters, digits, "+", "-" and ".", ended by ":"; the whole run is read at once.
// Without the ":" the input has no scheme and is read again from its first unit.
void KXURL::Parser::schemeStartState(char16_t c) {
    const std::size_t end = isAsciiLetter(c) ? plainRunEnd(i_ + 1, inClass<kSchemeName>) : i_;
    if (end == i_ || end == in_.size() || in_[end] != u':') {
        state_ = State::kNoScheme;
        reprocess_ = true;
        return;
    }
    setLowerCase(url_.scheme, in_.substr(i_, end - i_));
    i_ = end;  // the ":", which the loop's step passes
    if (findSpecialScheme(url_.scheme.view())) url_.flags |= kRelative;
    if (isFile()) {
        state_ = State::kRelative;
    } else if ((url_.flags & kRelative) && base_ && base_->scheme.view() == url_.scheme.view()) {
        state_ = State::kRelativeOrAuthority;
    } else if (url_.flags & kRelative) {
        state_ = State::kAuthorityFirstSlash;
    } else {
        state_ = State::kSchemeData;
    }
}

// Without a base (only a "file" URL gets here without one) every part copied from it is absent: no host, no
// port, an empty path and no query.
bool KXURL::Parser::relativeState(char16_t c) {
    url_.flags |= kRelative;
    if (!isFile()) {
        if (!base_) return fail(kMsgNoBase);
        url_.scheme = base_->scheme;
    }
    switch (c) {
    case kEof:
        copyHostAndPort();
        copyPath(/*withoutLastSegment=*/false);
        copyQuery();
        break;
    case u'\\':
        record(kMsgBackslash);
        [[fallthrough]];
    case u'/':
        state_ = State::kRelativeSlash;
        break;
    case u'?':
        copyHostAndPort();
        copyPath(/*withoutLastSegment=*/false);
        url_.query.setEmpty();
        state_ = State::kQuery;
        break;
    case u'#':
        copyHostAndPort();
        copyPath(/*withoutLastSegment=*/false);
        copyQuery();
        url_.fragment.setEmpty();
        state_ = State::kFragment;
        break;
    default:
        copyHostAndPort();
        copyPath(/*withoutLastSegment=*/true);
        state_ = State::kRelativePath;
        reprocess_ = true;
        break;
    }
    return true;
}

// Reads the authority from its first unit: the user information is everything before its last "@", each "@"
// before that one is kept as "%40", and the host follows the last. Leaves the index on the host's first unit
// for the host state.
void KXURL::Parser::authorityState() {
    std::size_t lastAt = std::u16string_view::npos;
    for (std::size_t k = i_; k < in_.size() && !inClass<kAuthorityEnd>(in_[k]); ++k) {
        if (in_[k] == u'@') lastAt = k;
    }
    if (lastAt != std::u16string_view::npos) {
        for (std::size_t start = i_;;) {
            const std::size_t at = in_.find(u'@', start);
            const bool extra = (url_.flags & kAtSeen) != 0;
            if (extra) record(kMsgExtraAt);
            url_.flags |= kAtSeen;
            takeUserinfo(in_.substr(start, at - start), /*escapedAtFirst=*/extra);
            if (at == lastAt) break;
            start = at + 1;
        }
        i_ = lastAt + 1;
    }
    state_ = State::kHost;
}

void KXURL::Parser::takeUserinfo(std::u16string_view info, bool escapedAtFirst) {
    // Units go to the user name until the first ":" makes a password, and to the password from then on.
    auto target = [this]() -> StrStoreW& { return url_.password ? *url_.password : url_.username; };
    if (escapedAtFirst) target().append(u"%40", 3);
    auto plain = inClass<kUserinfo>;
    for (std::size_t k = 0; k < info.size(); ++k) {
        const char16_t c = info[k];
        if (plain(c)) {
            std::size_t end = k + 1;
            while (end < info.size() && plain(info[end])) ++end;
            target().append(info.data() + k, static_cast<int>(end - k));
            k = end - 1;
            continue;
        }
        if (isTabOrNewline(c)) {
            record(kMsgTabInAuthority);
            continue;
        }
        if (c != u'%' && !isUrlCodePointAt(info, k)) record(kMsgInvalidChar);
        if (c == u'%' && !kxurl::followedByTwoHex(info, k)) record(kMsgAuthorityPercent);
        if (c == u':' && !url_.password) {
            url_.password.setEmpty();
            continue;
        }
        k += encodeInto(target(), info, k, EncodeSet::kDefault) - 1;
    }
}

bool KXURL::Parser::setHostFromCollected() {
    // The host parser speaks to an error holder of its own; the URL's holder keeps only the last message,
    // so handing that one over leaves the same holder as recording each message directly.
    ErrorStoreW messages;
    if (!url_.host) url_.host.setEmpty();
    const bool parsed = parseHost(*url_.host, collected(), &messages);
    if (messages.hasError && messages.message) record(messages.message->c_str());
    clearCollected();
    return parsed;
}

bool KXURL::Parser::hostState(char16_t c) {
    const bool ends = c == kEof || c == u'/' || c == u'\\' || c == u'?' || c == u'#';
    auto plain = inClass<kHostName>;
    if (plain(c)) {
        collectPlainRun(plain);
        return true;
    }
    if ((c == u':' && !(url_.flags & kInBrackets)) || ends) {
        if (!setHostFromCollected()) return false;
        state_ = ends ? State::kRelativePathStart : State::kPort;
        reprocess_ = ends;
    } else if (isTabOrNewline(c)) {
        record(kMsgTabInHost);
    } else {
        if (c == u'[') url_.flags |= kInBrackets;
        if (c == u']') url_.flags &= ~kInBrackets;
        takePending();
        buffer_.push_back(c);
    }
    return true;
}

bool KXURL::Parser::fileHostState(char16_t c) {
    if (c == kEof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
        reprocess_ = true;
        if (buffer_.size() == 2 && isAsciiLetter(buffer_[0]) && (buffer_[1] == u':' || buffer_[1] == u'|')) {
            state_ = State::kRelativePath;  // the drive stays in the buffer as the start of the first segment
        } else if (buffer_.empty()) {
            state_ = State::kRelativePathStart;
        } else {
            if (!setHostFromCollected()) return false;
            // An escaped drive ("C%7C") decodes to a host that would be read back as a drive.
            const std::u16string_view h = url_.host->view();
            if (h.size() == 2 && isAsciiLetter(h[0]) && h[1] == u'|') {
                url_.host->setString(nullptr);
                return fail(kMsgHostInvalid);
            }
            state_ = State::kRelativePathStart;
        }
    } else if (isTabOrNewline(c)) {
        record(kMsgTabInFileHost);
    } else {
        buffer_.push_back(c);
    }
    return true;
}

bool KXURL::Parser::portState(char16_t c) {
    if (isAsciiDigit(c)) {
        buffer_.push_back(c);
    } else if (c == kEof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
        std::size_t zeros = 0;
        while (buffer_.size() - zeros > 1 && buffer_[zeros] == u'0') ++zeros;
        buffer_.erase(0, zeros);
        const SpecialScheme* special = findSpecialScheme(url_.scheme.view());
        if (special && special->defaultPort && buffer_ == special->defaultPort) buffer_.clear();
        setPart(url_.port, buffer_);
        buffer_.clear();
        state_ = State::kRelativePathStart;
        reprocess_ = true;
    } else if (isTabOrNewline(c)) {
        record(kMsgTabInPort);
    } else {
        return fail(kMsgBadPort);
    }
    return true;
}

// Reads units of the path for as long as they are segment text and "/", so a path of plain segments takes one
// round of the state loop; every unit is handled as it would be alone. The index stays on the last unit read.
void KXURL::Parser::relativePathState(char16_t c) {
    auto plain = inClass<kSegment>;
    for (;;) {
        if (plain(c)) {
            collectPlainRun(plain);
            // A segment ended by "/" goes on below without a round through the state loop.
            if (i_ + 1 >= in_.size() || in_[i_ + 1] != u'/') return;
            c = in_[++i_];
        }
        const bool slash = c == u'/' || c == u'\\';
        if (c == kEof || slash || c == u'?' || c == u'#') {
            if (c == u'\\') record(kMsgBackslashInPath);
            const std::u16string_view b = collected();
            auto equalsNoCase = [b](std::u16string_view lower) {
                if (b.size() != lower.size()) return false;
                for (std::size_t k = 0; k < b.size(); ++k) {
                    if (asciiToLower(b[k]) != lower[k]) return false;
                }
                return true;
            };
            // Every dot segment is one to six units starting with "." or "%": other segments skip the comparisons.
            const bool maybeDot = !b.empty() && b.size() <= 6 && (b[0] == u'.' || b[0] == u'%');
            const bool dot = maybeDot && (b == u"." || equalsNoCase(u"%2e"));
            const bool dotDot = maybeDot && (b == u".." || equalsNoCase(u".%2e") || equalsNoCase(u"%2e.") ||
                                             equalsNoCase(u"%2e%2e"));
            if (dotDot) {
                url_.path.removeLast();
                if (!slash) appendSegment(u"");
            } else if (dot) {
                if (!slash) appendSegment(u"");
            } else if (isFile() && url_.path.inarray == 0 && b.size() == 2 && isAsciiLetter(b[0]) && b[1] == u'|') {
                const char16_t drive[] = {b[0], u':'};
                appendSegment(std::u16string_view(drive, 2));
            } else {
                appendSegment(b);
            }
            clearCollected();
            if (c == u'?') {
                url_.query.setEmpty();
                state_ = State::kQuery;
            } else if (c == u'#') {
                url_.fragment.setEmpty();
                state_ = State::kFragment;
            }
            // After a "/" the next segment's first run is read here too.
            if (c != u'/' || i_ + 1 >= in_.size() || !plain(in_[i_ + 1])) return;
            c = in_[++i_];
            continue;
        }
        if (isTabOrNewline(c)) {
            record(kMsgTabInPath);
            return;
        }
        if (c == u'<') {
            record(kMsgLtInPath);
        } else if (c == u'>') {
            record(kMsgGtInPath);
        } else if (c != u'%' && !isUrlCodePointAt(in_, i_)) {
            record(kMsgCharInPath);
        }
        if (c == u'%' && !followedByTwoHex()) record(kMsgPathPercent);
        takePending();
        encodeInput(buffer_, EncodeSet::kDefault);
        return;
    }
}

void KXURL::Parser::appendSegment(std::u16string_view text) { url_.path.push(text); }

// The query is encoded once it is complete, TAB, LF and CR already left out, so the halves of a surrogate pair
// that one of them split come together here (in the other parts they stay two lone surrogates).
void KXURL::Parser::finishQuery() {
    // Most queries need no escape: then the collected text is the query as it is.
    const std::u16string_view text = collected();
    const bool plain =
        std::none_of(text.begin(), text.end(), [](char16_t c) { return inEncodeSet(c, EncodeSet::kQuery); });
    if (plain) {
        url_.query->append(text.data(), static_cast<int>(text.size()));
    } else {
        for (std::size_t k = 0; k < text.size();) k += encodeInto(*url_.query, text, k, EncodeSet::kQuery);
    }
    clearCollected();
}

// A "file" URL takes the base's host but never its port: the file host state reads no port, so a copied one
// would serialise to a text that no longer parses.
void KXURL::Parser::copyHostAndPort() {
    if (base_) {
        url_.host.assign(base_->host);
    } else {
        url_.host.reset();
    }
    if (base_ && !isFile()) {
        url_.port = base_->port;
    } else {
        url_.port.setString(nullptr);
    }
}

void KXURL::Parser::copyPath(bool withoutLastSegment) {
    const std::uint32_t count = base_ ? base_->path.inarray : 0;
    const std::uint32_t take = withoutLastSegment && count > 0 ? count - 1 : count;
    if (take == 0) {
        url_.path.clear();
        return;
    }
    url_.path.copyFrom(base_->path, take);  // wraps a failure as "20120817126: ..."
}

void KXURL::Parser::copyQuery() {
    if (base_) {
        url_.query.assign(base_->query);
    } else {
        url_.query.reset();
    }
}

// ---- KXURLPath ----------------------------------------------------------------------------------------------

void KXURLPath::push(std::u16string_view text) {
    if (inarray < segments_.size()) {
        setPart(segments_[inarray], text);
    } else {
        guardAllocation(u"KXURLPath::push()", [&] { segments_.emplace_back(text); });
    }
    ++inarray;
}

void KXURLPath::copyFrom(const KXURLPath& source, std::uint32_t count) {
    assert(count <= source.inarray && "more segments than the source has");
    clear();
    guardWith(kGuardCopyPath, [&] {
        try {
            for (std::uint32_t k = 0; k < count; ++k) push(source[k]->view());
        } catch (...) {
            clear();
            throw;
        }
    });
}

// ---- KXURL --------------------------------------------------------------------------------------------------

void KXURL::reset() {
    flags = 0;
    error.reset();
    fragment.reset();
    password.reset();
    query.reset();
    path.clear();
    if (host) clearPart(*host);
    clearPart(port);
    clearPart(scheme);
    clearPart(schemeData);
    clearPart(username);
}

void KXURL::record(const char16_t* message) {
    if (!error) error = std::make_unique<ErrorStoreW>(0);
    error->setError(kUrlMessageId, message);
}

bool KXURL::parse(const char16_t* input, const KXURL* base) {
    reset();
    if (!input) return false;
    if (base && base->error && base->error->hasError) base = nullptr;

    std::u16string_view text(input, char16Length(input));
    std::u16string converted;
    const bool windowsPath = (text.size() >= 2 && text[1] == u':' && text.find(u'\\') != std::u16string_view::npos) ||
                             text.starts_with(u"\\\\");
    if (windowsPath) {
        if (fileUrlFromPath(converted, text) == FileUrlStatus::kRefused) return false;
        text = converted;
    }
    return Parser(*this, base, text).run();
}

namespace {

// Calls put with each piece of the URL's text in order; serialize measures with it, then writes.
template <class Put>
void forEachPiece(const KXURL& url, flags_t serializeFlags, Put put) {
    put(url.scheme.view());
    put(u":");
    if (url.flags & KXURL::kRelative) {
        put(u"//");
        if (!url.username.isEmpty() || url.password) {
            put(url.username.view());
            if (url.password) {
                put(u":");
                put(url.password->view());
            }
            put(u"@");
        }
        if (url.host) put(url.host->view());
        if (!url.port.isEmpty()) {
            put(u":");
            put(url.port.view());
        }
        put(u"/");
        for (std::uint32_t k = 0; k < url.path.inarray; ++k) {
            if (k > 0) put(u"/");
            put(url.path[k]->view());
        }
    } else {
        put(url.schemeData.view());
    }
    if (url.query && !(serializeFlags & KXURL::kSerializeNoQuery)) {
        put(u"?");
        put(url.query->view());
    }
    if (url.fragment && !(serializeFlags & KXURL::kSerializeNoFragment)) {
        put(u"#");
        put(url.fragment->view());
    }
}

// True when s is one of the URL's parts, which serialize must not overwrite while it reads them.
bool isPartOf(const KXURL& url, const StrStoreW& s) noexcept {
    if (&s == &url.scheme || &s == &url.schemeData || &s == &url.username || &s == &url.port ||
        &s == url.host.get() || &s == url.password.get() || &s == url.query.get() || &s == url.fragment.get()) {
        return true;
    }
    for (std::uint32_t k = 0; k < url.path.inarray; ++k) {
        if (&s == url.path[k]) return true;
    }
    return false;
}

}  // namespace

void KXURL::serialize(StrStoreW& out, flags_t serializeFlags) const {
    if (isPartOf(*this, out)) {
        StrStoreW text;
        serialize(text, serializeFlags);
        out = text;
        return;
    }
    // Measured first, then written straight into out's buffer, which a run of URLs reuses.
    std::uint64_t size = 0;
    forEachPiece(*this, serializeFlags, [&size](std::u16string_view piece) { size += piece.size(); });
    if (size >= std::numeric_limits<std::uint32_t>::max()) {
        throw EOutOfMemoryError(u"KXURL::serialize(): the text would be too long");
    }
    out.setStringLength(static_cast<unsigned>(size) + 1, nullptr);
    char16_t* p = out.buffer;
    forEachPiece(*this, serializeFlags, [&p](std::u16string_view piece) {
        std::copy(piece.begin(), piece.end(), p);
        p += piece.size();
    });
    assert(p == out.buffer + size && "measured and written alike");
}

// ---- free functions -------------------------------------------------------------------------------------------

int normalizeTargetUrl(StrStoreW& out, const char16_t* url) {
    KXURL parsed;
    if (!parsed.parse(url, nullptr)) return 0;
    parsed.serialize(out, 0);
    return 1;
}

int normalizeTargetUrl(StrStoreW& text) { return normalizeTargetUrl(text, text.c_str()); }

bool isSpecialScheme(const KXURL& url) noexcept { return findSpecialScheme(url.scheme.view()) != nullptr; }

const char16_t* getDefaultPort(const KXURL& url) noexcept {
    const SpecialScheme* special = findSpecialScheme(url.scheme.view());
    return special ? special->defaultPort : nullptr;
}

bool startsWithSpecialScheme(const char16_t* text) noexcept {
    if (!text) return false;
    for (const SpecialScheme& s : kSpecialSchemes) {
        std::size_t k = 0;
        while (k < s.name.size() && text[k] && asciiToLower(text[k]) == s.name[k]) ++k;
        if (k == s.name.size() && text[k] == u':') return true;
    }
    return false;
}

bool isUrlCodePoint(char16_t c) noexcept {
    if (isAsciiLetter(c) || isAsciiDigit(c)) return true;
    switch (c) {
    case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
    case u'-': case u'.': case u'/': case u':': case u';': case u'=': case u'?': case u'@': case u'_': case u'~':
        return true;
    default:
        return (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
    }
}

bool fileUrlToPath(StrStoreW& s) {
    std::u16string path;
    if (!pathFromFileUrl(path, s.view())) return false;
    assign(s, path);
    return true;
}

bool pathToFileUrl(StrStoreW& s, const char16_t* path) {
    std::u16string url;
    if (!path || fileUrlFromPath(url, path) == FileUrlStatus::kRefused) {
        s.setString(nullptr);
        return false;
    }
    assign(s, url);
    return true;
}
