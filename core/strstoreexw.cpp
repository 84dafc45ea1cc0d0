// strstoreexw.cpp - a wide string that remembers where its characters came from, with owned extra parts.
#include "core/strstoreexw.h"

#include "core/char16.h"
#include "core/numbercheck.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// A lookup further than this from its entry records its result, so later lookups on a long line start nearer.
constexpr std::int64_t kRecordDistance = 255;

// target = n units, zero units included. A target without room (one handed over has none) gets a new buffer of
// exactly that size, so a reader that hands each line over allocates each once.
void setUnits(StrStoreW& target, const char16_t* units, std::uint32_t n) {
    // The test is strict because the n units need room for one more, the terminator; a capacity of
    // exactly n goes to the new buffer.
    if (target.capacity > n) {
        target.setStringLength(n + 1, nullptr);
        std::copy(units, units + n, target.buffer);
    } else {
        target = StrStoreW(std::u16string_view(units, n));
    }
}

template <class T>
std::unique_ptr<PointerArrayManagerT<T>> packedCopy(const PointerArrayManagerT<T>* source) {
    if (!source) return nullptr;
    auto copy = std::make_unique<PointerArrayManagerT<T>>(/*owning=*/true);
    for (T* item : *source) {  // the container's walk skips empty slots, so the copy is packed
        auto clone = std::make_unique<T>(*item, kStrExactSize);
        // The clone is released only after push has returned. If push throws, the unique_ptr still
        // owns the clone and frees it.
        copy->push(clone.get());
        clone.release();
    }
    return copy;
}

}  // namespace

StrStoreExW::StrStoreExW() = default;

StrStoreExW::StrStoreExW(const StrStoreExW& source, flags_t flags) : StrStoreW(source, flags) {
    copyPartsFrom(source);
}

StrStoreExW::StrStoreExW(const StrStoreExW& source) : StrStoreW(source) { copyPartsFrom(source); }

StrStoreExW::~StrStoreExW() = default;

// Gives the copy its own numbers, location, children, extra lines and character locations, so
// later changes to either string do not reach the other. spareLocation is left out: it is storage
// kept for reuse, not part of the string's value.
void StrStoreExW::copyPartsFrom(const StrStoreExW& source) {
    std::copy(std::begin(source.values), std::end(source.values), values);
    if (source.numbers) numbers = std::make_unique<IntStoreW>(*source.numbers);
    if (source.location) location = std::make_unique<SpecificLocationW>(*source.location);
    children = packedCopy(source.children.get());
    extraLines = packedCopy(source.extraLines.get());
    charLocations_ = copyCharLocations(source.charLocations_.get(), source.length);
}

std::unique_ptr<StrStoreExW::CharLocationMap> StrStoreExW::copyCharLocations(const CharLocationMap* source,
                                                                            std::uint32_t limit) {
    if (!source) return nullptr;
    // Entries beyond the text (its terminator included) cannot be asked for and are not copied.
    return guardAllocation(u"StrStoreExW::copyCharLocations(): can't allocate memory", [&] {
        // upper_bound(limit) is the first entry beyond limit, so one at limit itself is kept. With
        // a length of 5, entries 1 to 5 are copied and one at 6 is not.
        auto copy = std::make_unique<CharLocationMap>(source->begin(), source->upper_bound(limit));
        return copy;
    });
}

StrStoreExW& StrStoreExW::operator=(const StrStoreExW& source) {
    // Assigning a string to itself has to stop here, as the steps below replace parts of this
    // string while they read from source.
    if (this == &source) return *this;

    // Build every new part first; nothing of this string changes until all of them exist.
    std::unique_ptr<IntStoreW> newNumbers;
    // The existing integer list is reused only when its capacity is at least the source's.
    // Otherwise a full copy is made now, while a failure can still leave this string unchanged.
    const bool numbersInPlace = numbers && source.numbers && numbers->capacity >= source.numbers->capacity;
    if (source.numbers && !numbersInPlace) newNumbers = std::make_unique<IntStoreW>(*source.numbers);
    auto newChildren = packedCopy(source.children.get());
    auto newExtraLines = packedCopy(source.extraLines.get());
    auto newCharLocations = copyCharLocations(source.charLocations_.get(), source.length);
    std::unique_ptr<SpecificLocationW> newLocation;
    // A new location object is needed only when the source has one and this string has neither a
    // current nor a spare one to write into.
    if (source.location && !location && !spareLocation) newLocation = std::make_unique<SpecificLocationW>();
    // The base assignment comes after the new parts are built and before this class's own parts
    // change. If it throws, the new parts are freed by their unique_ptrs and the old ones are
    // still in place.
    StrStoreW::operator=(source);

    // From here on nothing allocates.
    if (!source.numbers) {
        numbers.reset();
    } else if (numbersInPlace) {
        *numbers = *source.numbers;  // capacity suffices: no reallocation
    } else {
        numbers = std::move(newNumbers);
    }
    children = std::move(newChildren);
    extraLines = std::move(newExtraLines);
    std::copy(std::begin(source.values), std::end(source.values), values);
    charLocations_ = std::move(newCharLocations);
    if (source.location) {
        // The spare object is taken first. newLocation was allocated above in just the case where
        // there is no spare, so location is not null after this line.
        if (!location) location = spareLocation ? std::move(spareLocation) : std::move(newLocation);
        *location = *source.location;
    } else if (location) {
        // The source has no location, so this string must show none either; the object is set
        // aside for the next location instead of being freed.
        spareLocation = std::move(location);
    }
    return *this;
}

// Empties the text, values and locations. Numbers, extra lines and children are emptied only when
// all is true; otherwise they survive the call.
void StrStoreExW::clear(bool all) {
    unAllocate(0);
    if (buffer) {
        buffer[0] = 0;
        length = 0;
    }
    // This also sets the read position in values back to 0, so getNextLine and
    // findCharOutsideQuotes start at the beginning of the next text.
    std::fill(std::begin(values), std::end(values), 0);
    if (location) spareLocation = std::move(location);
    charLocations_.reset();
    if (!all) return;
    // Only the count is reset; the list object stays in place for reuse.
    if (numbers) numbers->count = 0;
    if (extraLines) extraLines->deleteAllItems();
    if (children) children->deleteAllItems();
}

// ---- locations ---------------------------------------------------------------------------------------------

void StrStoreExW::setLocation(const SpecificLocationW& where) {
    if (!location) location = spareLocation ? std::move(spareLocation) : std::make_unique<SpecificLocationW>();
    *location = where;
}

void StrStoreExW::setCharLocation(std::uint32_t index, const SpecificLocationW& where) {
    // Index 0 is the string's own location and is not put in the map. entry() and
    // getLocationUnguarded rely on the same split.
    if (index == 0) return setLocation(where);
    guardAllocation(u"StrStoreExW::setCharLocation(): can't allocate memory", [&] {
        if (!charLocations_) charLocations_ = std::make_unique<CharLocationMap>();
        (*charLocations_)[index] = where;
    });
}

const SpecificLocationW* StrStoreExW::getCharLocation(std::uint32_t index) const noexcept { return entry(index); }

const SpecificLocationW* StrStoreExW::entry(std::uint32_t index) const noexcept {
    if (index == 0) return location.get();
    if (!charLocations_) return nullptr;
    const auto it = charLocations_->find(index);
    return it == charLocations_->end() ? nullptr : &it->second;
}

void StrStoreExW::getLocation(SpecificLocationW& out, std::int32_t index, int mode) {
    guardWith(u"20110411116", [&] { getLocationUnguarded(out, index, mode); });
}

// Not const, because a lookup far from its entry adds a new one to the map. out is cleared first,
// so it holds no old values when there is nothing to report.
void StrStoreExW::getLocationUnguarded(SpecificLocationW& out, std::int32_t index, int mode) {
    out.clear();
    // This comes before the range check, so a string without locations takes an index of any value
    // and leaves out cleared.
    if (!location && !charLocations_) return;
    // An index equal to length is accepted: it is the place of the terminator.
    if (index < 0 || static_cast<std::uint32_t>(index) > length) {
        throw Exception(u"9806043: StrStoreExW::getLocation(): (index<0) || (index>=getLength()), string is " +
                        std::u16string(view()) + u", index is " + decimalText(index));
    }
    const auto at = static_cast<std::uint32_t>(index);

    // The nearest entry at or before the index: a recorded character, else the own location.
    std::uint32_t found = 0;
    const SpecificLocationW* start = location.get();
    if (charLocations_ && at >= 1) {
        // upper_bound gives the first entry after the index, so the one before it is the nearest
        // at or before. If there is none, start stays at the own location and found at 0.
        auto it = charLocations_->upper_bound(at);
        if (it != charLocations_->begin()) {
            --it;
            found = it->first;
            start = &it->second;
        }
    }
    if (!start) return;
    out = *start;
    const std::int64_t distance = std::int64_t{at} - found;
    if (out.column > 0) {
        // The column moves on by the distance from the entry while the line stays the entry's. An
        // entry at 20 with column 10 gives column 15 for index 25. The sum is made in 64 bits, and
        // one beyond the 32-bit range becomes -1.
        const std::int64_t column = std::int64_t{out.column} + distance;
        const bool fits = column >= 1 && column <= std::numeric_limits<std::int32_t>::max();
        out.column = fits ? static_cast<std::int32_t>(column) : -1;
        // Recorded with its column already moved on, so a later lookup from here adds only its own
        // distance. The distance is more than 255, so the index is not 0 and the entry goes into
        // the map.
        if (distance > kRecordDistance) setCharLocation(at, out);
    }
    if (mode != kLocationRestOfLine || length == 0) return;
    out.extent = length == 1 ? 1 : restOfLineExtent(out, at);
}

// Mode 1's extent: from index to the last character before an entry on another line, trailing white space
// not counted.
std::int32_t StrStoreExW::restOfLineExtent(const SpecificLocationW& found, std::uint32_t index) const {
    // bound: one past the last recorded entry, held to the text and lowered onto an entry.
    std::int64_t bound;
    if (charLocations_ && !charLocations_->empty()) {
        bound = std::int64_t{charLocations_->rbegin()->first} + 1;
    } else {
        // Without recorded characters the only possible entry is the own location at index 0, so
        // the bound is 1 or 0.
        bound = location ? 1 : 0;
    }
    if (bound > length) {
        bound = length;
        while (bound > 0 && !entry(static_cast<std::uint32_t>(bound))) --bound;
    }
    // When no entry lies after index, the extent runs to the last character. With the own location
    // alone, length 10 and index 4, end is 9 and the extent 6; if the last two characters are
    // spaces, end drops to 7 and the extent to 4.
    std::int64_t end = bound - 1 < std::int64_t{index} + 1 ? std::int64_t{length} - 1 : std::int64_t{index} + 1;
    if (end < bound) {
        // Walk the entries between end and bound: the first on another line ends the line just before it.
        std::int64_t stop = bound;
        if (charLocations_) {
            for (auto it = charLocations_->lower_bound(static_cast<std::uint32_t>(end));
                 it != charLocations_->end() && std::int64_t{it->first} < bound; ++it) {
                if (it->second.line != found.line) {
                    // With index 2 and the first entry on another line at 8, end becomes 7 and the
                    // extent 6, before trailing white space is taken off.
                    stop = std::int64_t{it->first} - 1;
                    break;
                }
            }
        }
        end = stop;
    }
    while (end > index && end < length && isSpaceChar(buffer[end])) --end;
    const std::int64_t extent = end - index + 1;
    // Nothing is left to cover when index is the terminator's place and there are no recorded
    // characters: end is length - 1, the extent comes out as 0 and is reported as -1.
    return extent < 1 ? -1 : static_cast<std::int32_t>(extent);
}

// ---- reading -----------------------------------------------------------------------------------------------

int StrStoreExW::getNextLine(StrStoreW& target, std::uint32_t& breakKind) {
    std::int32_t& position = values[kReadPosition];
    if (position < 0) position = 0;
    const auto from = static_cast<std::uint32_t>(position);
    if (length == 0 || from >= length) {
        setUnits(target, u"", 0);
        return 0;
    }
    std::uint32_t end = from;
    while (end < length && buffer[end] != u'\r' && buffer[end] != u'\n') ++end;
    setUnits(target, buffer + from, end - from);
    // The last line has no break after it, so breakKind keeps the value the caller passed in.
    if (end == length) {
        // CR LF is the only pair taken as one break. In LF CR the LF ends one line and the CR then
        // ends an empty one.
        position = static_cast<std::int32_t>(length);
    } else if (buffer[end] == u'\r' && end + 1 < length && buffer[end + 1] == u'\n') {
        breakKind = kBreakCRLF;
        position = static_cast<std::int32_t>(end + 2);
    } else {
        breakKind = buffer[end] == u'\r' ? kBreakCR : kBreakLF;
        position = static_cast<std::int32_t>(end + 1);
    }
    return 1;
}

// Searches from the read position that getNextLine uses too. quoteState belongs to the caller and
// lasts between calls, so a quoted run left open in one text goes on in the next. For ch '>' the
// text a='>'> gives 5 and moves the position to 6, as the '>' at 3 is quoted.
int StrStoreExW::findCharOutsideQuotes(char16_t ch, int& quoteState) {
    std::int32_t& position = values[kReadPosition];
    std::uint32_t i = position < 0 ? 0 : static_cast<std::uint32_t>(position);
    for (;;) {
        if (quoteState == kInApostrophes || quoteState == kInDoubleQuotes) {
            const char16_t quote = quoteState == kInApostrophes ? u'\'' : u'"';
            while (i < length && buffer[i] != quote) ++i;
            if (i >= length) break;
            quoteState = 0;
            ++i;
        }
        while (i < length && buffer[i] != u'\'' && buffer[i] != u'"' && buffer[i] != ch) ++i;
        if (i >= length) break;
        // Quotes are tested before ch, so a ch that is itself a quote opens a run and is not
        // reported as found.
        if (buffer[i] == u'\'' || buffer[i] == u'"') {
            quoteState = buffer[i] == u'\'' ? kInApostrophes : kInDoubleQuotes;
            ++i;
            continue;
        }
        position = static_cast<std::int32_t>(i + 1);
        return static_cast<int>(i);
    }
    // Both ways of running out of text end here. quoteState is left as it is, which tells the
    // caller whether a quote is still open.
    position = static_cast<std::int32_t>(length);
    return -1;
}

// ---- extra lines -------------------------------------------------------------------------------------------

const char16_t* StrStoreExW::getExtraString(std::int32_t index) const noexcept {
    if (!extraLines || index < 0) return nullptr;
    const StrStoreW* line = extraLines->getPointer(static_cast<std::uint32_t>(index));
    return line ? line->c_str() : nullptr;
}

void StrStoreExW::setExtraString(std::int32_t index, const char16_t* text) {
    if (index < 0) return;
    // A null text is stored as an empty line, not as an empty slot. The copy is made before the
    // list is touched and released only after the list has taken it, so a throw in between does
    // not leak it.
    auto copy = std::make_unique<StrStoreW>(text ? text : u"", kStrExactSize);
    if (!extraLines) extraLines = std::make_unique<PointerArrayManagerT<StrStoreW>>(/*owning=*/true);
    extraLines->replacePointer(copy.get(), static_cast<std::uint32_t>(index), /*grow=*/true, /*flags=*/0);
    copy.release();
}

// ---- integer lists -----------------------------------------------------------------------------------------

int StrStoreExW::getIntList(IntStoreW& list) const {
    list.count = 0;
    const char16_t* p = c_str();
    const char16_t* end = nullptr;
    if (getIntAndEnd(p, &end) != 1 || *end != u',') return kBadIntList;
    p = end + 1;
    const std::int32_t count = getIntAndEnd(p, &end);
    if (count < 0 || *end != u',') return kBadIntList;
    p = end + 1;
    // Each value takes at least a digit and a comma: a count the rest of the text cannot hold is refused
    // before anything is allocated.
    const auto rest = static_cast<std::size_t>(c_str() + length - p);
    // In "1,3,7,8," four units follow the count, room for two values at most, so a count of 3 is
    // refused.
    if (static_cast<std::size_t>(count) > rest / 2) return kBadIntList;
    list.fillTo(static_cast<std::uint32_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t value = getIntAndEnd(p, &end);
        if (*end != u',') {
            list.count = 0;
            return kBadIntList;
        }
        list[static_cast<std::uint32_t>(i)] = value;
        p = end + 1;
    }
    // Text left over after the last value makes the whole list bad, so the count must match the
    // values exactly.
    if (p != c_str() + length) {
        list.count = 0;
        return kBadIntList;
    }
    return count;
}

void StrStoreExW::setIntList(const IntStoreW& list) {
    // The text is built before the clear because list may be this string's own numbers, whose
    // count the clear sets to 0. The values 7 and -3 give "1,2,7,-3,".
    std::u16string text = u"1," + decimalText(list.count) + u",";
    for (std::uint32_t i = 0; i < list.count; ++i) text += decimalText(list.items[i]) + u",";
    clear(/*all=*/true);
    setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}
