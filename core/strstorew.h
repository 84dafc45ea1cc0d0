// strstorew.h - growable UTF-16 text buffer used by every layer.
//
// The three public fields are read directly by other code: buffer always holds a zero at index length,
// and length < capacity (capacity counts the terminating zero). A string whose capacity is 0 has no buffer;
// it can only be destroyed, assigned to or handed over. Appending grows by a slack that depends on the
// current length; setting reallocates to the exact size; a string that held a long text returns to 1,024
// characters of room when a short text replaces it. Every failed allocation raises EOutOfMemoryError naming
// the operation and leaves the string as it was, unless an operation says otherwise.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "core/exception.h"

/// Flag word of the constructors. kStrExactSize: the capacity is length + 1.
using flags_t = std::uint32_t;
inline constexpr flags_t kStrExactSize = 1;

class StrStoreW {
public:
    char16_t* buffer = nullptr;   ///< the text, owned; null only when capacity is 0
    std::uint32_t length = 0;     ///< characters before the terminating zero
    std::uint32_t capacity = 0;   ///< characters the buffer holds, the terminating zero included

    static constexpr std::uint32_t kDefaultCapacity = 32;
    /// Room a long-lived string keeps after a short text replaces a long one.
    static constexpr std::uint32_t kReuseCapacity = 1024;

    /// Empty, capacity 32.
    StrStoreW();
    /// The text (none when null) set as by setStringAndStringLength(text, -1) into a buffer of the given
    /// capacity (0 taken as 1).
    StrStoreW(std::size_t capacity, const char16_t* text);
    /// An 8-bit text converted from the ANSI code page; capacity 32, grown as needed.
    explicit StrStoreW(const char* text);
    /// A copy (null gives the empty string); capacity length + 1, at least 32.
    explicit StrStoreW(const char16_t* text);
    /// A copy; with kStrExactSize the capacity is length + 1, else length + 1 and at least 32.
    StrStoreW(const char16_t* text, flags_t flags);
    /// The characters start..end inclusive (end before start: empty), cut at the first zero among them.
    StrStoreW(const char16_t* start, const char16_t* end, flags_t flags);
    /// Empty with the given capacity (0 taken as 1); the first argument is ignored.
    StrStoreW(int, std::size_t capacity);
    /// The value written fixed-point with six decimals ("%lf"), whatever the process locale.
    explicit StrStoreW(double value);
    /// That one character.
    explicit StrStoreW(char16_t c);
    /// Decimal text of the value.
    explicit StrStoreW(std::int32_t value);
    /// Decimal text of the value.
    explicit StrStoreW(std::uint32_t value);
    /// A copy of *source (null gives the empty string of capacity 32); with kStrExactSize the capacity is
    /// length + 1, else the source's capacity.
    StrStoreW(const StrStoreW* source, flags_t flags);
    /// A copy with the source's capacity, or length + 1 when that capacity is more than twice the length.
    StrStoreW(const StrStoreW& source);
    /// A copy of a platform string; capacity length + 1.
    explicit StrStoreW(std::u16string_view source);
    /// A copy; length + 1 with kStrExactSize or when the source's capacity is more than twice its length.
    StrStoreW(const StrStoreW& source, flags_t flags);
    /// Hands the buffer over; other is left with no buffer, length 0 and capacity 0. A text held inline (see
    /// newWithInlineText) is copied out instead; when no block can be had for it, this string is left without
    /// a buffer (capacity 0) and other keeps its text.
    StrStoreW(StrStoreW&& other) noexcept;
    ~StrStoreW();

    /// A new string on the heap holding a copy of text (zero units included), capacity length + 1, in one
    /// block with the text when it is shorter than kReuseCapacity (otherwise as new StrStoreW(text)): half
    /// the allocations and less memory for the many short lines of a text file. It behaves as any other
    /// string and is deleted with delete; its text moves to a block of its own the first time it must grow or
    /// be handed over. Raises EOutOfMemoryError.
    static StrStoreW* newWithInlineText(std::u16string_view text);
    /// Strings on the heap are allocated and freed through these, so one made by newWithInlineText is freed
    /// whole with its text (the block is freed without its size), and one carved by StrStoreWCarver goes back
    /// to its shared block. The nothrow and placement forms are the usual ones.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}

    /// Copies in place when the source fits (the capacity stays, however large), else sets exactly;
    /// assignment never shrinks a buffer.
    StrStoreW& operator=(const StrStoreW& source);
    /// Hands the other's buffer over (this string's old buffer is freed).
    StrStoreW& operator=(StrStoreW&& other) noexcept;

    // Reading.
    /// The text; the empty text when there is no buffer.
    const char16_t* c_str() const noexcept { return buffer ? buffer : u""; }
    std::u16string_view view() const noexcept { return {c_str(), length}; }
    std::u16string toU16String() const { return std::u16string(view()); }
    bool isEmpty() const noexcept { return length == 0; }

    // Setting the text.
    /// Null means the empty text.
    void setString(const char16_t* text);
    /// The text and its length (-1: measured); the character at index length is copied as the terminator.
    void setStringAndStringLength(const char16_t* text, int length);
    /// An 8-bit text (length in bytes, -1: measured) converted from the ANSI code page; the result ends at
    /// the first zero character the conversion yields.
    void setStringAndStringLength(const char* text, int length);
    /// Decodes count bytes of the code page; flag 1 appends instead of replacing. Returns the new length, or
    /// -1 when the page or the bytes were refused and the bytes were taken as ANSI text instead.
    std::int64_t setStringFromCodePage(const char* bytes, std::int64_t count, int codePage, std::uint32_t flags);
    /// The characters start..end inclusive with trailing zeros dropped; end before start, a null start or an
    /// empty text at start give the empty string. A large buffer returns to 1,024 characters for a short range.
    void setStringRange(const char16_t* start, const char16_t* end);
    /// As setStringRange for 8-bit characters (ANSI code page); a null end takes the text to its end.
    void setStringRangeA(const char* start, const char* end);
    /// n = 0 does nothing; else the capacity is raised to n when smaller, the length becomes n - 1 and the
    /// first n - 1 characters are set to *fill when given. Without a fill the kept characters stay and new
    /// ones are zero.
    void setStringLength(unsigned n, const char16_t* fill);
    /// The text of one number written with a printf-style format for a double ("%.2lf", "%e", "%g", "%a", with
    /// flags, width and precision, and literal text around it); "%%" is a percent sign. Locale-independent.
    void setFormatted(double value, const char16_t* format);
    /// Takes over a block from kxMalloc that holds length characters and a terminating zero; the old buffer
    /// is freed. A null block empties the string and keeps its own buffer.
    void attachBuffer(char16_t* block, int length);

    // Appending.
    /// Appends n characters of text (n < 0: up to its terminator). A nonzero low byte of flags drops
    /// trailing zero characters among the n. A null text or one starting with 0 appends nothing. The text may
    /// lie inside this string's own buffer.
    void append(const char16_t* text, int n = -1, int flags = 0);
    void append(const StrStoreW& other) { append(other.c_str(), static_cast<int>(other.length)); }
    /// Appends an 8-bit text (length in bytes, -1: measured) converted from the ANSI code page.
    void appendA(const char* text, int length = -1);
    /// Appends n copies of c; n < 1 appends nothing.
    void appendRepeated(char16_t c, int n);
    /// Appends the exception's class name, ": " and its message.
    void appendExceptionText(const Exception& e);

    // Other.
    /// Drops the last n characters: n <= 0 does nothing, n >= length empties the string.
    StrStoreW& removeLastChars(int n);
    /// Reallocates the buffer to exactly length + 1 characters.
    void shrinkToFit();
    /// Above 1,024 characters of capacity and with a request below 128, returns the buffer to 1,024
    /// characters and empties the string; otherwise nothing happens. When even that cannot be had, the
    /// block and capacity stay, the text is emptied and EOutOfMemoryError is raised.
    void unAllocate(unsigned request);
    /// The text converted to the code page, cached in a caller-owned slot (freed with freeStringA). The
    /// empty string returns a static empty text and leaves the slot alone. Raises Exception when the
    /// conversion fails.
    const char* getStringA(char** slot, int codePage) const;
    /// Frees a slot filled by getStringA and nulls it.
    static void freeStringA(char** slot) noexcept;

    // ---- conversion to UTF-8 and code pages into caller-owned byte buffers (strstorew_convert.cpp) ----
    /// Converts length units of text (-1: measured) and its terminating zero to UTF-8 into *buffer, which is
    /// replaced (from kxMalloc; free with kxFree) when *size is smaller than 4 * length + 1 or there is no
    /// buffer: the new one has that size plus 1,024 bytes unless flag 1 is given, and *size is updated.
    /// Without a size pointer a new buffer is always made and the old one is not freed. Returns the bytes
    /// written, the terminating zero included; -1 for a null text. Raises Exception when no buffer can be had.
    static int convertUnicodeToUtf8(const char16_t* text, char** buffer, int* size, int length, int flags);
    /// The same for this string's text and length.
    int convertUnicodeToUtf8(char** buffer, int* size, int flags) const;
    /// Converts length units of text (-1: measured) to the code page into *buffer (not zero-terminated);
    /// the buffer must hold the needed bytes + 2, else it is replaced as above. Returns the bytes written
    /// (0 when the page refuses the text); -4 for a negative code page, -1 for a null text.
    static int convertWideCharToMultiByte(const char16_t* text, char** buffer, int codePage, int* size, int length,
                                          int flags);

    // ---- escaping, entities, URL and base64 encoding (strstorew_escape.cpp) ----
    // Operations that rebuild the text build it aside and hand the buffer over, so a source may be this string
    // itself and a failed allocation (EOutOfMemoryError) leaves the string as it was.

    /// Flags of escapeHtml.
    static constexpr flags_t kHtmlKeepAngles = 0x02;  ///< "<" and ">" stay ("<" only without kHtmlEscapeLt)
    static constexpr flags_t kHtmlKeepQuotes = 0x04;  ///< double quotes stay
    static constexpr flags_t kHtmlEscapeLt = 0x08;    ///< with kHtmlKeepAngles: "<" is escaped all the same
    /// target = source with every "&" as "&amp;", "<" as "&lt;", ">" as "&gt;" and double quote as "&quot;",
    /// except those the flags keep; the apostrophe is never escaped. *count (may be null) receives the number
    /// of replacements. target may be source. Returns target.
    static StrStoreW& escapeHtml(StrStoreW& target, const StrStoreW& source, int* count, flags_t flags);
    /// True when the text holds a double quote, "&", "<" or ">".
    bool hasHtmlSpecialChars() const noexcept;

    /// Asked by decodeEntities about a reference it cannot decode: name is the text between the "&" and the
    /// next ";" (length characters, not zero-terminated); nonzero accepts the reference.
    using EntityCallback = int (*)(const char16_t* name, int length, void* userValue);
    /// Flags of decodeEntities.
    static constexpr flags_t kEntitiesCountUnresolved = 0x02;  ///< return the number of unresolved references
    static constexpr flags_t kEntitiesNbspAsSpace = 0x08;      ///< a decoded U+00A0 becomes a space
    static constexpr flags_t kEntitiesCountDecoded = 0x10;     ///< return the number decoded
    static constexpr flags_t kEntitiesXmlOnly = 0x20;          ///< names: only the five XML names
    /// Replaces the character references of the text by their characters (decodeEntityAt at every "&";
    /// decimal, hexadecimal and named references). A reference is an "&" followed by a letter, a digit or "#";
    /// one that cannot be decoded stays as written and, when a ";" follows it, its name is offered to the
    /// callback (may be null) with userValue; those neither decoded nor accepted are unresolved. Returns the
    /// unresolved count with kEntitiesCountUnresolved, else the decoded count with kEntitiesCountDecoded,
    /// else 1. Other flag bits are ignored. Time is linear in the length. A text of 65,536 characters or more
    /// is decoded in its own block, which keeps its capacity (the text only shrinks); a shorter one is built
    /// aside, which raises EOutOfMemoryError when no block can be had. The callback may read the text ahead
    /// of the reference it is shown, never what came before it.
    int decodeEntities(EntityCallback callback, void* userValue, flags_t flags);
    /// decodeEntities without a callback.
    int decodeEntities(flags_t flags = 0) { return decodeEntities(nullptr, nullptr, flags); }

    /// Flag of encodeNumericEntities: only characters from 128 up become references.
    static constexpr flags_t kNumericEntitiesNonAscii = 0x01;
    /// The string becomes source with characters written as "&#" + decimal code unit + ";": every one (zero
    /// characters too), and *count = the source's length; or with kNumericEntitiesNonAscii those from 128
    /// up, the others copied except zero characters, and *count = the number written as references. count may
    /// be null; source may be this string.
    void encodeNumericEntities(const StrStoreW& source, int* count, flags_t flags);
    /// The same for a zero-terminated text (null: the empty text), which may lie in this string.
    void encodeNumericEntities(const char16_t* source, int* count, flags_t flags);

    /// Null source, or one without a double quote: returns source. Otherwise this string becomes a copy with
    /// every double quote doubled and this string is returned. source may be this string.
    const StrStoreW* doubleQuoteChars(const StrStoreW* source);

    /// Flag of addEscapes: the bell becomes "\a" while double quotes and slashes stay.
    static constexpr flags_t kEscapesWithBell = 0x01;
    /// Writes backslash escapes: backslash, backspace (\b), form feed (\f), line feed (\n), carriage return
    /// (\r) and tab (\t); then without kEscapesWithBell the double quote and "/" (the JSON string escapes),
    /// with it the bell (\a).
    void addEscapes(flags_t flags);
    /// Replaces every backslash and escape letter (getEscapedChar; singleQuoted: getEscapedCharSingleQuoted)
    /// by its character. A backslash before another character stays with it, and neither is read again; a
    /// backslash at the end stays.
    void processEscapes(bool singleQuoted);

    /// Flag of urlEncode: a space is written "%20" instead of "+".
    static constexpr flags_t kUrlEncodeSpaceAsPercent = 0x01;
    /// Sets the string to text (null: empty) percent-encoded as UTF-8: A-Z, a-z, 0-9, "-", ".", "_" and "~"
    /// stay, a space becomes "+", every other byte "%" and two upper-case hexadecimal digits. A lone
    /// surrogate is encoded as U+FFFD. text may lie in this string. Returns this string.
    StrStoreW& urlEncode(const char16_t* text, flags_t flags);
    /// Flags of urlDecode.
    static constexpr flags_t kUrlDecodeKeepPlus = 0x01;  ///< "+" stays
    static constexpr flags_t kUrlDecodeCount = 0x02;     ///< return the number of escapes decoded
    static constexpr flags_t kUrlDecodeStrict = 0x04;    ///< fail at a character above U+00FF or a bad "%"
    /// Decodes percent escapes (decodePercentEscape) and, without kUrlDecodeKeepPlus, "+" as a space. Nothing
    /// changes when there is no "%" (nor "+" to decode). Otherwise the characters become bytes: escapes their
    /// value, other characters up to U+00FF one byte each, characters above U+00FF left out, and a "%" that
    /// does not decode ("%00" too) stays as text; when at least one escape was decoded the string becomes the
    /// UTF-8 reading of the bytes. With kUrlDecodeStrict a character above U+00FF or a "%" that does not
    /// decode gives 0 and no change. Returns 0 on that failure; else the count with kUrlDecodeCount, else 1.
    int urlDecode(flags_t flags);
    /// The number of "%" not followed by two hexadecimal digits.
    int countBadPercentEscapes() const noexcept;
    /// The string becomes "file:///" and the path with every backslash turned into "/"; nothing is encoded.
    void makeFileUrl();
    /// Sets the string to the charset named in a content type: the letters, digits and "-" right after the
    /// first "charset=" (ignoring case); empty when there is none (a quoted value too). Returns the text.
    const char16_t* getCharsetFromContentType(const char16_t* contentType);

    /// target = the scrambled form of this text: "{zs", base64 text, "}". The scrambled bytes carry random
    /// bytes, so scrambling twice gives different texts; the per-user key (platform/base/scramblekey.h) makes
    /// them unreadable without the user's key file, which is obfuscation, not protection. target may be this
    /// string. Raises Exception naming the key file when the key can be neither read nor made.
    void scrambleString(StrStoreW& target) const;
    /// target = the plain text of a scrambled string. A text without the "{zs" start and "}" end is plain and
    /// copied unchanged; one whose check value fails (another user's key, damaged text) is copied unchanged
    /// too; one whose check value holds but whose stored length disagrees gives the empty text. target may be
    /// this string. Raises Exception as scrambleString.
    void unscrambleString(StrStoreW& target) const;


    // ---- search, comparison, case, trimming, words and parts (strstorew_text.cpp) ----
    // Indexes and counts are UTF-16 character indexes from 0; searches answer -1 when nothing is found.
    // White space is isSpaceChar; HTML space is exactly tab, LF, FF, CR and space (vertical tab is not).
    // Ignoring case means each unit compared after char16ToLower, so "É" equals "é". Operations that
    // rebuild the text build it in a new string and hand that buffer over; operations that only shorten it
    // write a zero and lower the length in place. Allocation failures raise EOutOfMemoryError.

    // Search.
    /// Index of the last c; -1 when there is none or the string is empty. The zero character is never found.
    int findLastChar(char16_t c) const noexcept;
    /// True when c occurs in the text (never for the zero character).
    bool containsChar(char16_t c) const noexcept;
    /// Index of the first occurrence of pattern. Flag 4 ignores case; flag 2 only tests whether the string
    /// ends with the pattern and answers that index. Null pattern: -1. An empty pattern is found at 0 (with
    /// flag 2 at the length).
    int findText(const char16_t* pattern, flags_t flags) const noexcept;
    /// The string is an item, list a comma-separated list: the index of "," + item + "," inside
    /// "," + list + ",", ignoring case, which is the index in list where the item starts (0 for the first).
    /// -1 when absent, for an empty item, for a null list, and always without flag 1.
    int findInCommaList(const char16_t* list, flags_t flags) const noexcept;

    // Comparison and matching.
    /// 1 when text is not null and equals the string ignoring case, else 0. An exception inside is raised
    /// again wrapped as "2011041294: <class>: <message>".
    int equalsNoCase(const char16_t* text) const;
    /// True when both strings have the same length and are equal ignoring case. An exception inside is
    /// raised again wrapped as "2011041295: <class>: <message>".
    bool equalsStringNoCase(const StrStoreW& other) const;
    /// True when the string equals an entry of table ignoring case (the table ends with an empty text; a
    /// null table gives false). An exception inside is raised again wrapped as "2011041293: ...".
    bool isInTableNoCase(const char16_t* const* table) const;
    /// True when the string ends with text, case-sensitive. Null text: false; an empty text: true.
    bool endsWith(const char16_t* text) const noexcept;
    /// As endsWith, ignoring case.
    bool endsWithNoCase(const char16_t* text) const noexcept;
    /// Simple wildcard match; flag 1 compares case-sensitively (else case is ignored), flag 2 asks for the
    /// whole string when the pattern has no "*". A null or empty pattern matches only the empty string; "*"
    /// and "**" match everything. Without a star at either end the pattern must occur (flag 2: equal the
    /// string); "*x" matches when the last occurrence of x ends the string, "x*" when the string begins with
    /// x, "*x*" when x occurs.
    bool matchesPattern(const char16_t* pattern, flags_t flags) const noexcept;

    // Case (letters by isCharAlpha, case by isCharUpper/isCharLower, changes by charToUpper/charToLower).
    /// Upper-case letters become lower case and lower-case letters upper case; returns how many characters
    /// changed.
    int swapCase() noexcept;

    // Replacing. Each returns the number of replacements and leaves the string as it was when there are
    // none; occurrences are found left to right without overlapping. An empty string or an empty or null
    // search text replaces nothing; a null replacement is the empty text. The new text is built in one pass.
    /// Every c becomes by, in place (c = 0 is never found; by = 0 leaves zero characters inside the text).
    int replaceChar(char16_t c, char16_t by) noexcept;
    /// Every occurrence of search, case-sensitive.
    int replaceAll(const char16_t* search, const char16_t* replacement);
    /// Every occurrence, or only the first with firstOnly; found ignoring case unless caseSensitive.
    int replaceString(const char16_t* search, const char16_t* replacement, bool caseSensitive, bool firstOnly);
    /// As replaceString, considering only occurrences that start at or after start. A start at or beyond the
    /// length replaces nothing; a negative start is taken as 0.
    int replaceStringFrom(const StrStoreW& search, const StrStoreW& replacement, bool caseSensitive, int start,
                          bool firstOnly);
    /// Replaces the last occurrence of search, found ignoring case. Returns 1 when replaced, 0 when not found
    /// or the string is empty, -1 for a null or empty search text.
    int replaceLast(const char16_t* search, const char16_t* replacement);

    // Trimming and white space.
    /// Removes white space at the start and, with mode 0, at the end; any other mode trims only the start.
    void trim(int mode = 0) noexcept;
    /// As trim with HTML space.
    void trimAsciiSpace(int mode = 0) noexcept;
    /// Removes white space at the end.
    void trimRight() noexcept;
    /// Removes HTML space at the end.
    void trimRightAsciiSpace() noexcept;
    /// Every run of HTML space becomes one space; nothing is trimmed.
    void reduceWhiteSpace();
    /// When the first character is HTML space, white space is trimmed at the start; when the last is, at the
    /// end. Then, only when a run of two or more HTML space characters remains, every run of HTML space
    /// becomes one space (single tabs and line breaks stay otherwise).
    void normalizeSpace();
    /// Every run of white space becomes one space; flag 2 removes the runs instead; flag 1 copies text from an
    /// apostrophe or double quote to the next equal quote (or the end) unchanged.
    void collapseWhiteSpace(flags_t flags);
    /// True when any requested test holds: 1 the first character is HTML space, 2 the last is, 4 a space
    /// (32) occurs, 8 any white space occurs. False for the empty string.
    bool hasWhiteSpace(flags_t flags) const noexcept;
    /// Kind 1: the first character is HTML space; 2: the last is; 3: a space (32) occurs; 4: any HTML space
    /// occurs; 5: after leading HTML space and a first word, HTML space is followed by more text (two or more
    /// words). Other kinds: false.
    bool checkWhiteSpace(int kind) const noexcept;
    /// The last character that is not white space, or 0.
    char16_t getLastNonSpaceChar() const noexcept;

    // Removing characters. Each rebuilds the string.
    /// Keeps the characters that isCharPrintable accepts; returns true.
    bool removeNonPrintable();
    /// Keeps letters and every character from U+00C0 to U+017F; returns true.
    bool keepLetters();
    /// Keeps letters, decimal digits (the platform's digit class) and U+00C0 to U+017F; returns true.
    bool keepLettersAndDigits();
    /// Removes markup: a tag runs from "<" to the next ">" outside a quoted value (an apostrophe or double
    /// quote inside the tag opens a value that the same character closes); a "<" without an end removes the
    /// rest of the text and counts as a tag. Returns the number of tags removed.
    int removeTags();

    // Words, tokens and switches.
    /// When the text begins with a double quote and holds a second one, it becomes what lies between them
    /// and the result is true; else false and no change.
    bool unquote() noexcept;
    /// Sets this string to the first word of source, which is first trimmed at both ends (source changes).
    /// The word runs to the first white space; with flag 2 the first double quote opens a part in which
    /// spaces (32) belong to the word and the second ends the word (and belongs to it); without flag 2 a
    /// double quote is an ordinary character. Flag 4 then unquotes the word; flag 1 removes the word from
    /// source, which keeps what follows it (its white space included). When source is this string, this
    /// string ends as the word.
    void getFirstWord(StrStoreW& source, flags_t flags);
    /// Takes a leading switch out of the string: after leading white space, a "-" followed by text of which
    /// an entry of table (ending with an empty text) is a prefix ignoring case (the first such entry). The
    /// entry's text goes to sw, the next token (getNextToken, quotes removed) to value, and the string becomes
    /// what follows the value (flag 1: without its leading white space); with no token after the switch the
    /// value and the string become empty. Returns 1 then; else 0 and the string is unchanged. Both outputs
    /// are emptied first.
    int getNextSwitch(StrStoreW& sw, StrStoreW& value, const char16_t* const* table, flags_t flags);
    /// Removes a switch: sw is found ignoring case (a double quote right before it goes with it), and the
    /// text from there to the next white space, with the white space after it, is removed; the value after
    /// the switch stays. Returns 2 when removed, 1 when not found or sw is null or empty. The system passes
    /// flag 1; other flags act the same.
    int removeSwitch(const char16_t* sw, flags_t flags);

    // Cutting and removing parts, in place.
    /// Cuts at the first c; returns its index, or -1 (no change).
    int truncateAtChar(char16_t c) noexcept;
    /// Cuts at the last "#"; the "#" and what follows go to fragment when given (emptied when there is no
    /// "#"; a fragment that is this string itself is ignored). Returns the number of characters removed, 0
    /// when there is no "#".
    int removeFragment(StrStoreW* fragment);
    /// Scanning back from the end and stopping at the last "/", cuts at the first "?" met. Returns the number
    /// of characters removed, or 0.
    int removeQueryString() noexcept;
    /// Drops the last character when it is c; true when dropped.
    bool removeTrailingChar(char16_t c) noexcept;
    /// When n >= 1, the length is at least n and the last n characters equal the first n of text ignoring
    /// case, drops them and returns n; else 0 (null text: 0).
    int removeSuffixNoCase(const char16_t* text, int n) noexcept;
    /// removeSuffixNoCase with n = the text's length.
    int removeEndingNoCase(const char16_t* text) noexcept;
    /// removeSuffixNoCase with the other string's text and length.
    int removeEndingStrNoCase(const StrStoreW& ending) noexcept;
    /// Flag 2: drops leading spaces (32) and vertical bars and returns how many (a text of nothing but those
    /// stays and gives 0). Else flag 4 drops the first n characters, else flag 1 the last n: n < 1 gives 0,
    /// n at or beyond the length empties the string and returns the old length, else returns n. No flag: 0.
    int removeChars(int n, flags_t flags) noexcept;
    /// Separator "/" with flag 2, else backslash with flag 1; neither gives -1. Trims the string, drops one
    /// trailing separator, then cuts at the last separator (which goes with the cut part) and returns 1 -
    /// except when that separator follows another and no doubled separator comes earlier (a URL's "//" or a
    /// network path's leading pair), where it returns 0. The trimming and dropped separator stay either way.
    int removeLastPathSegment(flags_t flags) noexcept;
    /// Cuts at the last backslash: flag 1 drops it too, else it stays. False when there is none.
    bool cutAtLastBackslash(flags_t flags) noexcept;

    // Substrings and excerpts. The target may be this string. Indexes outside the text are clipped to it.
    /// target = the characters start..end inclusive; end -1 means to the end. A negative start is taken as
    /// 0 and an end past the text as its last character; a start past the text, an end below -1 or an end
    /// before start give the empty target.
    void getSubString(StrStoreW& target, int start, int end) const;
    /// As getSubString, then the target's non-printable characters removed.
    void getSubStringRange(StrStoreW& target, int start, int end) const;
    /// target = count characters from start. A negative start shortens the count by as much (nothing when it
    /// becomes negative) and starts at 0; a start at or beyond the length gives the empty target; a negative
    /// count, or one past the end, runs to the end. Mode 1 removes CR and LF; mode 2 turns each CR LF pair,
    /// then each other CR, then each other LF into one space; other modes copy the characters unchanged.
    void getExcerpt(StrStoreW& target, int start, int count, int mode) const;
    /// The 40 characters before start, " [[[ ", the characters start..start + count - 1, " ]]] ", the 40
    /// characters after them, each an excerpt with mode 2; then non-printable characters removed.
    void getMarkedExcerpt(StrStoreW& target, int start, int count) const;
    /// Nothing when the length is at most |n|. n >= 4: the first n - 3 characters and "..."; 0 <= n < 4: the
    /// first n; n < -3: "..." and the last |n| - 3; -3 <= n < 0: the first |n|.
    void shortenWithEllipsis(int n);

    // ---- file names, fragments, queries and references (strstorew_paths.cpp) ----
    // The operations that set this string from a text accept a text in this string's own buffer. Paths come
    // in two modes: backslash (Windows paths, network paths "\\server\...") and "/" (URLs and local paths here).

    /// Separator modes of the path operations; the values match the flags of removeLastPathSegment.
    static constexpr int kPathModeBackslash = 1;
    static constexpr int kPathModeSlash = 2;
    /// Status of removeDotSegments when a ".." climbs above the root.
    static constexpr int kDotSegmentsAboveRoot = -2;

    /// Flag word of the setFileNamePart form that chooses its separators by flag.
    enum FileNamePartFlags : std::uint32_t {
        kFileNameBackslash = 0x00,     ///< the part after the last backslash or ":"
        kFileNameAnySeparator = 0x01,  ///< the part after the last backslash, "/" or ":"
    };
    /// Sets the string to the part of text after its last "/" or ":" (slashMode) or after its last backslash
    /// or ":" (otherwise) and returns true. When there is no such character the whole text is set and the
    /// result is false; a null text empties the string and gives false.
    bool setFileNamePart(const char16_t* text, bool slashMode);
    /// As setFileNamePart above, with the separators chosen by flags (FileNamePartFlags).
    bool setFileNamePart(const char16_t* text, FileNamePartFlags flags);
    /// A bare number would silently pick the slash-mode form: pass true/false or a FileNamePartFlags value.
    bool setFileNamePart(const char16_t* text, int flags) = delete;

    /// Flag of setFileNameFromUrl: also cut a "#" fragment that follows the last "/".
    static constexpr flags_t kUrlNameWithoutFragment = 0x02;
    /// Sets the string to the last path segment of url. A query, from the last "?" after the last "/", is cut
    /// off, and the segment is what follows the last "/". Without a query the last character always belongs
    /// to the segment, a "/" too ("a/b/" gives "b/"). With kUrlNameWithoutFragment the segment is also cut
    /// at the first "#" after the last "/". A null url empties the string.
    void setFileNameFromUrl(const char16_t* url, flags_t flags);
    /// Sets the string from text (null: empty) and cuts it at its last "#" (removeFragment).
    void setStringWithoutFragment(const char16_t* text);
    /// Sets the string from text (null: empty) and cuts it at its first "?".
    void setStringWithoutQuery(const char16_t* text);

    /// Resolves a reference that starts with "//" against base. A base that starts with a drive (a letter of
    /// isCharAlpha, ":" and a backslash) gives "file:" + reference; a base with "//" right after its first ":" gives the
    /// base up to and including that ":" + reference. Either way "/" is appended when the reference has no
    /// "/" after its leading "//", then dot segments are removed in "/" mode. Any other base leaves the
    /// string empty. status (may be null) receives 0, or kDotSegmentsAboveRoot when dot-segment removal
    /// climbed above the root (the string is then empty too).
    void resolveNetworkReference(const char16_t* base, const char16_t* reference, int* status);

    /// Removes the dot segments of this string in place, with separator mode kPathModeBackslash or
    /// kPathModeSlash (the work of the free removeDotSegments). A separator followed by "..", and the
    /// separator, removes the last segment of the text before it; a separator followed by "." and the
    /// separator drops the "." and one separator. A trailing "/.." or "/." and a ".." at the very start stay.
    /// status (may be null) receives 0, or kDotSegmentsAboveRoot when a ".." has nothing left to remove (the
    /// string is then empty). Any other mode raises Exception "2012121102" and leaves the string as it was.
    void removeDotSegments(int mode, int* status);

protected:
    friend class StrStoreWCarver;
    /// Constructs a string at where, which has room for it and text.size() + 1 units behind it, with a copy
    /// of text held inline there (the layout of newWithInlineText).
    static StrStoreW* placeWithInlineText(void* where, std::u16string_view text) noexcept;
    /// Constructs a string at where with a copy of text at textAt, which has room for text.size() + 1 units
    /// and lies in a carver's block (StrStoreWCarver), so the string holds it as an inline text.
    static StrStoreW* placeWithTextAt(void* where, char16_t* textAt, std::u16string_view text) noexcept;

    struct NoBuffer {};
    /// Constructs with no buffer (null, 0, 0).
    explicit StrStoreW(NoBuffer) noexcept {}

private:
    void appendSlow(const char16_t* text, std::uint32_t n);
    void growForAppend(std::uint32_t n, const char16_t* what);
    void reallocExact(std::uint64_t newCapacity, const char16_t* what);
    void setOutsideText(const char16_t* text, std::uint32_t n, const char16_t* what);
    void replaceBy(StrStoreW& other) noexcept;
    /// Returns a block above 1,024 characters to 1,024 when it can; keeps the large block when it cannot.
    void shrinkForReuse() noexcept;
    /// True when the text is held with the string instead of in a block of its own: right behind it
    /// (newWithInlineText), or in a carver's block (StrStoreWCarver). No block from the allocator can start
    /// at either place: the first is inside or at the end of the string's own storage, the second outside
    /// the heap.
    bool hasInlineText() const noexcept;
    /// Frees the buffer unless it is held inline.
    void freeBuffer() noexcept;
    /// Copies an inline text into a block of its own of newCapacity characters; false when it cannot be had.
    bool moveTextOut(std::uint64_t newCapacity) noexcept;
    bool pointsIntoText(const void* p) const noexcept;
    bool pointsIntoBlock(const void* p) const noexcept;
    void initCopy(const char16_t* text, std::uint32_t n, std::uint64_t cap, const char16_t* what);
};

/// Equal texts: the same UTF-16 units, whatever the capacities (a text compared with its copy is equal).
inline bool operator==(const StrStoreW& a, const StrStoreW& b) noexcept { return a.view() == b.view(); }

/// A string constructed with no buffer, used as an output slot; the destructor frees a buffer when there is
/// one.
class StrStoreW_NoPreAlloc : public StrStoreW {
public:
    StrStoreW_NoPreAlloc() noexcept : StrStoreW(NoBuffer{}) {}
    StrStoreW_NoPreAlloc(const StrStoreW_NoPreAlloc&) = delete;
    StrStoreW_NoPreAlloc& operator=(const StrStoreW_NoPreAlloc&) = delete;
};
