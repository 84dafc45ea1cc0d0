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
    /// Hands the buffer over; other is left with no buffer, length 0 and capacity 0.
    StrStoreW(StrStoreW&& other) noexcept;
    ~StrStoreW();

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
    /// The text of one number written with a printf-style format for a double ("%.2lf", "%e", "%g", with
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

    // ---- search, comparison, case, trimming, words and parts (strstorew_text.cpp) ----

    // ---- file names, fragments, queries and references (strstorew_paths.cpp) ----

protected:
    struct NoBuffer {};
    /// Constructs with no buffer (null, 0, 0).
    explicit StrStoreW(NoBuffer) noexcept {}

private:
    void appendSlow(const char16_t* text, std::uint32_t n);
    void growForAppend(std::uint32_t n, const char16_t* what);
    void reallocExact(std::uint64_t newCapacity, const char16_t* what);
    void setOutsideText(const char16_t* text, std::uint32_t n, const char16_t* what);
    void replaceBy(StrStoreW& other) noexcept;
    bool pointsIntoText(const void* p) const noexcept;
    bool pointsIntoBlock(const void* p) const noexcept;
    void initCopy(const char16_t* text, std::uint32_t n, std::uint64_t cap, const char16_t* what);
};

/// A string constructed with no buffer, used as an output slot; the destructor frees a buffer when there is
/// one.
class StrStoreW_NoPreAlloc : public StrStoreW {
public:
    StrStoreW_NoPreAlloc() noexcept : StrStoreW(NoBuffer{}) {}
    StrStoreW_NoPreAlloc(const StrStoreW_NoPreAlloc&) = delete;
    StrStoreW_NoPreAlloc& operator=(const StrStoreW_NoPreAlloc&) = delete;
};
