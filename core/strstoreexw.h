// strstoreexw.h - a wide string that remembers where its characters came from, with owned extra parts.
//
// Locations are kept sparsely. Entry 0 is the own location of the string as a whole; entry i (i >= 1) is the
// recorded location of character i, and most characters have none. The character entries live in an ordered
// map rather than in a slot per character, so a lookup near the end of a long line costs a logarithmic search
// and memory grows with the entries recorded, not with the index of the last one.
//
// Every owned part is created on first need and freed with the string.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/intstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"

/// Where a text came from: an extent in characters, a line and a column. -1 means unset.
struct SpecificLocationW {
    std::int32_t extent = -1;
    std::int32_t line = -1;
    std::int32_t column = -1;

    void clear() noexcept { extent = line = column = -1; }
    bool operator==(const SpecificLocationW&) const = default;
};

class StrStoreExW : public StrStoreW {
public:
    /// Modes of getLocation.
    static constexpr int kLocationEntryExtent = 0;  ///< the extent is the entry's
    static constexpr int kLocationRestOfLine = 1;   ///< the extent runs to the end of the line
    /// Break kinds of getNextLine.
    static constexpr std::uint32_t kBreakCR = 1;
    static constexpr std::uint32_t kBreakLF = 2;
    static constexpr std::uint32_t kBreakCRLF = 3;
    /// Quote states of findCharOutsideQuotes.
    static constexpr int kInApostrophes = 1;
    static constexpr int kInDoubleQuotes = 2;
    /// values[] slot of the line reader's read position; slots 0 to 2 belong to the string's owner.
    static constexpr int kReadPosition = 3;
    /// Result of getIntList for a text that is not an integer list.
    static constexpr int kBadIntList = -1;

    std::unique_ptr<PointerArrayManagerT<StrStoreW>> extraLines;   ///< addressed by index; may have empty slots
    std::unique_ptr<PointerArrayManagerT<StrStoreExW>> children;   ///< child strings
    std::unique_ptr<IntStoreW> numbers;                            ///< a list of integers
    std::unique_ptr<SpecificLocationW> location;                   ///< the string as a whole; also character 0
    std::unique_ptr<SpecificLocationW> spareLocation;              ///< kept for reuse when location is dropped
    std::int32_t values[4] = {0, 0, 0, 0};  ///< three values of the owner, then the read position

    /// Empty text with capacity 32, no parts.
    StrStoreExW();
    /// A deep copy; the text as by StrStoreW(const StrStoreW&, flags). Children and extra lines are copied
    /// packed (empty slots do not survive); character locations beyond the source's length + 1 are dropped.
    StrStoreExW(const StrStoreExW& source, flags_t flags);
    /// The same with the text as by the StrStoreW copy constructor.
    StrStoreExW(const StrStoreExW& source);
    ~StrStoreExW();

    /// Deep assignment: text, numbers (into the existing list), children and extra lines (rebuilt packed), the
    /// four values, character locations (up to the source's length + 1). A source without an own location
    /// moves this string's own location to the spare slot. Every part is built before anything changes, so a
    /// failed allocation (EOutOfMemoryError) leaves this string as it was. Self-assignment does nothing.
    StrStoreExW& operator=(const StrStoreExW& source);

    /// Empties the text and sets the four values to 0; the own location becomes the spare and the character
    /// locations go. With all, also empties the numbers and deletes the extra lines and children (the lists
    /// stay). A large buffer returns to 1,024 characters.
    void clear(bool all = false);

    // ---- locations ----
    /// Sets the own location, reusing the spare record when there is one.
    void setLocation(const SpecificLocationW& where);
    /// Records the location of character index; index 0 sets the own location.
    void setCharLocation(std::uint32_t index, const SpecificLocationW& where);
    /// The recorded entry of character index (0: the own location), or null.
    const SpecificLocationW* getCharLocation(std::uint32_t index) const noexcept;
    /// True when a character-location list exists (it may hold no entries).
    bool hasCharLocations() const noexcept { return charLocations_ != nullptr; }

    /// The location of character index. Unset when the string has neither an own location nor character
    /// locations. Otherwise the nearest entry at or before index gives extent, line and column; a column
    /// above 0 is advanced by the distance (a result below 1 becomes -1), and when that distance is above
    /// 255 the result is recorded as the entry of index. Mode kLocationRestOfLine replaces the extent by the
    /// length from index to the end of its line without trailing white space (-1 when below 1; an empty
    /// string keeps the entry's extent). An index below 0 or above the length raises Exception
    /// "20110411116: Exception: 9806043: StrStoreExW::getLocation(): (index<0) || (index>=getLength()), string
    /// is <text>, index is <index>".
    void getLocation(SpecificLocationW& out, std::int32_t index, int mode);

    // ---- reading ----
    /// Copies the text from the read position up to the next CR, LF or CR LF into target and moves the read
    /// position past that break; breakKind receives kBreakCR, kBreakLF or kBreakCRLF, and stays unchanged
    /// for a last line without a break. Returns 1, or 0 (target empty) when the text is empty or the read
    /// position is at or beyond the length. Zero characters inside a line are copied like any other.
    int getNextLine(StrStoreW& target, std::uint32_t& breakKind);
    /// From the read position, finds ch outside runs in apostrophes or double quotes. quoteState carries
    /// kInApostrophes or kInDoubleQuotes across calls (0 outside). Returns the index of ch and moves the read
    /// position past it; -1 at the end of the text, with the read position at the end and the state of an
    /// unclosed run kept.
    int findCharOutsideQuotes(char16_t ch, int& quoteState);

    // ---- extra lines ----
    /// The text of extra line index; null when there are no extra lines or the slot is empty or missing.
    const char16_t* getExtraString(std::int32_t index) const noexcept;
    /// Stores an exact-size copy of text (null: empty) in slot index, creating and growing the list; a line
    /// already there is freed. A negative index does nothing.
    void setExtraString(std::int32_t index, const char16_t* text);

    // ---- integer lists: "1," count "," then each value and "," ----
    /// Parses the text into list (emptied first). Returns the count, or kBadIntList when the text is not
    /// exactly such a list. The count is checked against the text's length before anything is allocated.
    int getIntList(IntStoreW& list) const;
    /// Clears the string with all and writes list in the text form. list may be this string's own numbers.
    void setIntList(const IntStoreW& list);

private:
    using CharLocationMap = std::map<std::uint32_t, SpecificLocationW>;

    std::unique_ptr<CharLocationMap> charLocations_;  ///< keys >= 1; entry 0 is location

    void copyPartsFrom(const StrStoreExW& source);
    static std::unique_ptr<CharLocationMap> copyCharLocations(const CharLocationMap* source, std::uint32_t limit);
    const SpecificLocationW* entry(std::uint32_t index) const noexcept;
    void getLocationUnguarded(SpecificLocationW& out, std::int32_t index, int mode);
    std::int32_t restOfLineExtent(const SpecificLocationW& found, std::uint32_t index) const;
};
