// kxurl.h - URLs parsed into parts and written back, hosts, IPv6 addresses, domain names, and web addresses in text.
//
// The parser follows the basic URL parser of the WHATWG URL Standard in its form with relative schemes: it
// walks UTF-16 units, does not trim or strip TAB, LF and CR beforehand, and records the standard's validation
// errors as English messages in the URL's error holder, of which only a few stop the parse. The special
// (relative) schemes are http, https, ftp, file, gopher, ws and wss.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/errorstorew.h"
#include "core/strstorew.h"

/// Identifier under which the URL messages are recorded; negative, so an error holder's full text is the
/// message alone.
inline constexpr int kUrlMessageId = -1;

/// A part of a URL that may be absent (host, query, fragment, password), read like a pointer that is null
/// when the part is absent. Its string stays with the URL from parse to parse, so a URL object parsed again
/// and again reuses the part's buffer instead of allocating a new string each time.
class KXURLOptionalPart {
public:
    explicit operator bool() const noexcept { return present_; }
    /// The part's string; the part must be present.
    StrStoreW* operator->() noexcept { return &present(); }
    const StrStoreW* operator->() const noexcept { return &present(); }
    StrStoreW& operator*() noexcept { return present(); }
    const StrStoreW& operator*() const noexcept { return present(); }
    /// The part's string, or null when absent.
    StrStoreW* get() noexcept { return present_ ? &text_ : nullptr; }
    const StrStoreW* get() const noexcept { return present_ ? &text_ : nullptr; }

    /// Makes the part present and empty; returns its string.
    StrStoreW& setEmpty() {
        text_.removeLastChars(static_cast<int>(text_.length));
        present_ = true;
        return text_;
    }
    /// Makes the part a copy of other (absent when other is). Raises EOutOfMemoryError and then leaves the
    /// part as it was.
    void assign(const KXURLOptionalPart& other) {
        if (other.present_) text_ = other.text_;
        present_ = other.present_;
    }
    /// Makes the part absent; its buffer is kept for the next parse.
    void reset() noexcept { present_ = false; }

private:
    StrStoreW& present() noexcept {
        assert(present_ && "the part is absent");
        return text_;
    }
    const StrStoreW& present() const noexcept {
        assert(present_ && "the part is absent");
        return text_;
    }

    StrStoreW text_;
    bool present_ = false;
};

/// The path segments of a URL, each a string of its own (empty segments allowed). The strings, with their
/// buffers, stay with the URL when a parse drops them, and the next segments reuse them: a URL object parsed
/// again and again allocates nothing for its path once it has held as many segments.
class KXURLPath {
public:
    std::uint32_t inarray = 0;  ///< segments in the path

    /// The segment at index i (below inarray).
    StrStoreW* operator[](std::uint32_t i) noexcept {
        assert(i < inarray && "segment index past the path");
        return &segments_[i];
    }
    const StrStoreW* operator[](std::uint32_t i) const noexcept {
        assert(i < inarray && "segment index past the path");
        return &segments_[i];
    }

    /// Appends a segment holding text. Raises EOutOfMemoryError and then leaves the path as it was.
    void push(std::u16string_view text);
    /// Drops the last segment; nothing when the path is empty.
    void removeLast() noexcept {
        if (inarray > 0) --inarray;
    }
    /// Drops every segment.
    void clear() noexcept { inarray = 0; }
    /// Makes the path the first count segments of source (count at most source.inarray). A failed allocation
    /// raises Exception "20120817126: ..." and leaves this path empty.
    void copyFrom(const KXURLPath& source, std::uint32_t count);

private:
    /// The segments in use, then the spare strings kept for reuse.
    std::vector<StrStoreW> segments_;
};

/// A URL held as parts. Every part belongs to the URL.
class KXURL {
public:
    /// Bits of flags; all are cleared at the start of every parse.
    static constexpr std::uint32_t kRelative = 1;    ///< special scheme: the URL has an authority and a path
    static constexpr std::uint32_t kAtSeen = 2;      ///< an "@" was seen in the authority
    static constexpr std::uint32_t kInBrackets = 4;  ///< the host state is inside "[" ... "]"

    /// Flags of serialize.
    static constexpr flags_t kSerializeNoFragment = 1;
    static constexpr flags_t kSerializeNoQuery = 2;

    std::uint32_t flags = 0;
    /// Created (without the keep-first flag) by the first message of a parse; holds the last message recorded.
    std::unique_ptr<ErrorStoreW> error;
    /// Absent until a host is parsed or copied from a base; an IPv6 host in brackets, canonical form. A new
    /// parse empties a present host but leaves it present.
    KXURLOptionalPart host;
    StrStoreW port;                       ///< decimal digits; empty for the scheme's default port or none given
    StrStoreW scheme;                     ///< lower case
    StrStoreW schemeData;                 ///< the text after "scheme:" when kRelative is clear
    StrStoreW username;
    KXURLOptionalPart fragment;           ///< absent when there is no "#"
    KXURLOptionalPart password;           ///< absent when the authority had no ":" before its "@"
    KXURLOptionalPart query;              ///< absent when there is no "?"
    KXURLPath path;

    KXURL() = default;
    KXURL(const KXURL&) = delete;
    KXURL& operator=(const KXURL&) = delete;

    /// Parses input against base (may be null). Every parse first resets the URL. A null input gives false. A
    /// base whose error holder holds a message counts as no base. An input whose second character is ":" and
    /// that holds a backslash, or that starts with two backslashes, is a Windows path and is parsed as its
    /// file URL (fileUrlFromPath); a path that cannot be converted gives false without a message. The input is
    /// not trimmed. Returns false at a fatal error, with its message in error; a failed parse leaves whatever
    /// parts were set before the failure, so callers look at the result and never at the parts. Raises
    /// EOutOfMemoryError, and an Exception "20120817126: ..." when copying the base's path segments fails.
    bool parse(const char16_t* input, const KXURL* base);

    /// Sets out to the URL as text: scheme ":" and, with kRelative, "//" [username [":" password] "@"] host
    /// [":" port] "/" segments joined with "/"; without it the scheme data. Then "?" query unless
    /// kSerializeNoQuery and "#" fragment unless kSerializeNoFragment, each when present.
    void serialize(StrStoreW& out, flags_t flags) const;

private:
    class Parser;
    void reset();
    void record(const char16_t* message);
};

/// Parses url (null: fails) with no base; on success out becomes the serialised URL and the result is 1. On
/// failure the result is 0 and out is unchanged. out may be the string url points into.
int normalizeTargetUrl(StrStoreW& out, const char16_t* url);
/// The same for a text that is both the URL and the output (a batch target's own text).
int normalizeTargetUrl(StrStoreW& text);

/// True when the URL's scheme is one of the seven special schemes.
bool isSpecialScheme(const KXURL& url) noexcept;
/// The default port of the URL's scheme ("80", "443", "21", "70"), or null for "file" and other schemes.
const char16_t* getDefaultPort(const KXURL& url) noexcept;
/// True when text (null: false) begins, ignoring case, with a special scheme name followed by ":".
bool startsWithSpecialScheme(const char16_t* text) noexcept;
/// The URL code points: ASCII letters and digits, ! $ & ' ( ) * + , - . / : ; = ? @ _ ~, and the units
/// U+00A0-U+D7FF, U+E000-U+FDCF and U+FDF0-U+FFFD (surrogates are not).
bool isUrlCodePoint(char16_t c) noexcept;

// ---- hosts, IPv6 addresses and domain names (kxurl_host.cpp) -------------------------------------------------
// Messages go to the error holder given (null: dropped), each replacing the one before.

/// The host parser: sets host to the parsed form of input and returns true; on failure host is empty and the
/// result false. "[...]" is an IPv6 address, written back canonically in brackets; other input is
/// percent-decoded when it holds "%" (strictly, "+" kept), converted by domainToASCII (without the STD3 rules,
/// with the length checks) and must then hold none of TAB LF CR space # % / : ? @ [ \ ].
bool parseHost(StrStoreW& host, std::u16string_view input, ErrorStoreW* errors);

/// The eight 16-bit pieces of an IPv6 address.
using IPv6Pieces = std::array<std::uint32_t, 8>;
/// Flag of serializeIPv6Address and normalizeIPv6Address: put "[" and "]" around the address.
inline constexpr flags_t kIPv6Brackets = 1;
/// Parses an IPv6 address (without brackets; an IPv4 part at the end allowed). Returns false at the first
/// error, with its message recorded; pieces are then unspecified.
bool parseIPv6Address(IPv6Pieces& pieces, std::u16string_view text, ErrorStoreW* errors);
/// out = the canonical text: lower-case hexadecimal without leading zeros, ":" between pieces, and the first
/// longest run of two or more zero pieces written "::".
void serializeIPv6Address(StrStoreW& out, const IPv6Pieces& pieces, flags_t flags);
/// out = the canonical text of the IPv6 address text, or empty when it is none (no messages).
void normalizeIPv6Address(StrStoreW& out, std::u16string_view text, flags_t flags);

/// A domain name to ASCII: split into labels at "." (and the ideographic full stops); with checkLengths an
/// empty label and one over 63 characters fail before any conversion; each label is lower-cased when ASCII
/// and otherwise converted by UTS 46 to its "xn--" form; with checkLengths the converted labels are checked
/// again and the whole name may have at most 253 characters. A text over 1,023 characters fails as an error
/// in the domain name. On failure out is empty, the result false and the message recorded. The labels are
/// joined with "." into out.
bool domainToASCII(StrStoreW& out, std::u16string_view text, bool useStd3Rules, bool checkLengths,
                   ErrorStoreW* errors);
/// Converts s in place to its ASCII form (idnaToAscii: every label, without length checks). Returns false and
/// leaves s unchanged when the conversion fails or the result would exceed 1,023 characters.
bool idnToAscii(StrStoreW& s, bool useStd3Rules);
/// True for a non-empty string with no unit at or above 128.
bool isAsciiOnly(const StrStoreW& s) noexcept;

// ---- file URLs (kxurl.cpp) -------------------------------------------------------------------------------------

/// Replaces the file URL in s by its path (pathFromFileUrl: a Windows path for drive and network URLs, else a
/// POSIX path). Returns false and leaves s unchanged when the URL cannot be converted.
bool fileUrlToPath(StrStoreW& s);
/// Sets s to the file URL of path (null: refused; fileUrlFromPath). A text that already is a URL is taken as
/// it is. Returns false and empties s when the path is refused.
bool pathToFileUrl(StrStoreW& s, const char16_t* path);

// ---- web addresses in text (kxurl_linkify.cpp) -----------------------------------------------------------------

/// The index of the next "http://" or "https://" (ignoring case) at or after start, or -1 (a negative start is
/// taken as 0). *end (may be null) receives the index of the address's last character: after the "//" the
/// address takes URL code points, the first "#" and each "%" followed by two hexadecimal digits, and drops one
/// final ")", ",", ".", ":" or ";".
int findNextUrl(const StrStoreW& text, int start, int* end);
/// Replaces every http and https address in text by "<a href=\"address\">address</a>", building the new text
/// in one pass; an address that is nothing but its scheme and "//" stays. With escapeHref the address inside
/// the href is XML-escaped, the link text never. A text without "http" (any case) is left alone.
void linkifyUrls(StrStoreW& text, bool escapeHref);
