// stringarraystorew.cpp - ordered list of strings with integers and registry persistence.
#include "support/stringarraystorew.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/numbercheck.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"
#include "support/kxregistryexw.h"

#include <algorithm>
#include <memory>

namespace {

// Stands in for a missing entry when entries are copied from another list.
const StrStoreW& sharedEmptyString() {
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // without owning anything.
    static const StrStoreW empty;
    return empty;
}

// The index of the first "(" when it is above 0, else the whole length.
std::uint32_t comparedLength(const StrStoreW& text) {
    // "Tom (2)" gives 4, the blank before the parenthesis included. "(2)" gives its whole length
    // 3, since a prefix of no characters would match every entry.
    const char16_t* p = char16Find(text.c_str(), u'(');
    if (!p || p == text.c_str()) return text.length;
    return static_cast<std::uint32_t>(p - text.c_str());
}

}  // namespace

// ---- StringArrayStoreObject ------------------------------------------------------------------------------

StringArrayStoreObject::StringArrayStoreObject() = default;

StringArrayStoreObject::StringArrayStoreObject(const StrStoreW& source) : text(source, kStrExactSize) {}

StringArrayStoreObject::StringArrayStoreObject(const StringArrayStoreObject& source)
    : text(source.text, kStrExactSize) {
    // The numbers are copied, not shared: each object deletes its own in the destructor, so a
    // shared pointer would be deleted twice.
    if (source.numbers) numbers = new IntStoreW(*source.numbers);
}

StringArrayStoreObject::~StringArrayStoreObject() { delete numbers; }

// The pointer is reset because null is what the other methods read as "no numbers", and because
// the destructor deletes it again.
void StringArrayStoreObject::deleteNumbers() noexcept {
    delete numbers;
    numbers = nullptr;
}

// "::k,n1,...,nk::text": the numbers go to positions 0..k-1 as each is confirmed by the character after it.
bool StringArrayStoreObject::setFromStoredText(const KXRegistryExW* registry, const char16_t* stored, int flags) {
    // The registry object is not needed to read the text; callers pass the one they load through.
    if (!stored) stored = u"";
    // The text is unscrambled first because the scrambling covers the "::" prefix too. The second
    // call has flag 4 removed, so the recursion ends after one level.
    if (flags & 4) {
        // A text that is not scrambled, or not with our key, comes back unchanged; an empty result is a
        // scrambled empty entry and stays empty.
        StrStoreW plain;
        StrStoreW(stored).unscrambleString(plain);
        return setFromStoredText(registry, plain.c_str(), flags & ~4);
    }
    // An object that is filled again must not keep the numbers of its former text.
    deleteNumbers();
    if (stored[0] != u':' || stored[1] != u':') {
        text.setString(stored);
        return true;
    }
    // Keeps what follows the last "::" as the text: "::2,5,x::name" gives "name". The search
    // cannot fail, since this is reached only when stored itself starts with "::"; with no second
    // "::" the text is all that follows the first. Numbers confirmed before the fault stay in the
    // object.
    const auto malformed = [&] {
        const int last = findLastString(stored, u"::", 2);
        text.setString(stored + last + 2);
        return false;
    };
    const char16_t* p = stored + 2;
    const char16_t* end = nullptr;
    // For "::2,5,9::ab" the count k is 2, the loop reads 5 (followed by ",") and 9 (followed by
    // "::"), and the text is "ab".
    const std::int32_t k = getIntAndEnd(p, &end);
    // Each number takes at least two characters ("n,"), so a count beyond that is corrupt.
    const std::size_t room = char16Length(p) / 2 + 1;
    // The count is checked before the loop and before the number list is created, so a corrupt
    // count neither drives the loop nor leaves an empty list behind.
    if (!end || end == p || *end != u',' || k < 1 || static_cast<std::size_t>(k) > room) return malformed();
    numbers = new IntStoreW();
    p = end + 1;
    for (std::int32_t i = 0; i < k; ++i) {
        const std::int32_t value = getIntAndEnd(p, &end);
        const bool last = i == k - 1;
        if (!end || end == p || !(last ? (end[0] == u':' && end[1] == u':') : *end == u',')) return malformed();
        // The list grows by exactly one position in each pass, so the fill value lands at position
        // i and the earlier numbers stay as they are.
        numbers->fillTo(static_cast<std::uint32_t>(i) + 1, value);
        p = end + (last ? 2 : 1);
    }
    // Numbers that are all -1 carry nothing; they only shield a text that itself starts with "::".
    if (numbers->allEqual() && numbers->items[0] == -1) deleteNumbers();
    // Only the "::" right after the last number ends the prefix, so the text may contain more of
    // them: "::1,-1::::1" gives the text "::1" without numbers.
    text.setString(p);
    return true;
}

// The item must not be null. The caller owns the copy, which has its own text and numbers.
StringArrayStoreObject* cloneStringArrayStoreObject(const StringArrayStoreObject* item) {
    return new StringArrayStoreObject(*item);
}

// ---- reading and adding ----------------------------------------------------------------------------------

const StrStoreW* StringArrayStoreW::getString(std::uint32_t index) const noexcept {
    // An index past the end and a slot without an entry both give null, so callers need a single
    // test. The pointer leads into the entry and is good only as long as the entry stays in the
    // list.
    const StringArrayStoreObject* entry = index < inarray ? (*this)[index] : nullptr;
    return entry ? &entry->text : nullptr;
}

// The lengths are compared first, so the counted comparison covers both texts whole and a mere
// prefix is not equal.
bool StringArrayStoreW::equalEntry(const StrStoreW& a, const StrStoreW& b, bool caseSensitive) const {
    if (a.length != b.length) return false;
    return caseSensitive ? char16CompareN(a.c_str(), b.c_str(), a.length) == 0
                         : char16CompareNoCaseN(a.c_str(), b.c_str(), a.length) == 0;
}

// A negative maxCount means no limit. Entries are cut from the end, so in a list filled at the
// front the oldest ones go.
bool StringArrayStoreW::cutToMaximum() {
    if (maxCount < 0 || inarray <= static_cast<std::uint32_t>(maxCount)) return true;
    return truncate(static_cast<std::uint32_t>(maxCount)) >= 0;
}

// The order of steps matters: check the text, insert a copy, remove equal entries, then cut to
// maxCount. Removing before cutting lets a repeated text replace its old entry in a full list
// without pushing out another one.
bool StringArrayStoreW::addStringEx2(const void* text, int kind, std::int32_t* outIndex, std::uint32_t flags) {
    // Set before the first return, so that a text that is not added reports -1.
    if (outIndex) *outIndex = -1;
    if (!text) return false;
    if (kind != kKindText && kind != kKindStrStore) throw Exception(u"2015123100");
    const char16_t* chars;
    std::uint32_t length;
    if (kind == kKindText) {
        chars = static_cast<const char16_t*>(text);
        length = static_cast<std::uint32_t>(char16Length(chars));
    } else {
        const auto* s = static_cast<const StrStoreW*>(text);
        chars = s->c_str();
        length = s->length;
    }
    if (length == 0 && !(flags & kAcceptEmpty)) return (flags & kEmptyIsSuccess) != 0;
    // Without flag 4 the search answers 0 or 1, not an index, so a hit on entry 0 counts as found
    // too.
    if (flags & kOnlyIfAbsent) {
        const int caseFlag = (flags & kCaseSensitive) ? 1 : 0;
        const int found = kind == kKindText ? isInArray(chars, caseFlag)
                                            : isInArrayStr(*static_cast<const StrStoreW*>(text), caseFlag);
        if (found) return false;
    }

    // The entry gets its own copy of the characters and the source is not read after that, so
    // removing entries below cannot pull the text away. The unique_ptr deletes the entry if a step
    // up to the insertion raises.
    auto entry = std::make_unique<StringArrayStoreObject>();
    entry->text.setStringAndStringLength(chars, static_cast<int>(length));
    entry->text.shrinkToFit();
    if (flags & kTrim) entry->text.trim(0);

    // Without kAppend the new text goes to the front, so the list runs from newest to oldest.
    std::uint32_t position = (flags & kAppend) ? inarray : 0;
    insertAt(entry.get(), position);
    // Ownership is given up only after the insertion has succeeded. From here on the pointer
    // serves to recognise and change the entry, which the list owns.
    StringArrayStoreObject* added = entry.release();
    if (outIndex) *outIndex = static_cast<std::int32_t>(position);

    if (flags & kRemoveEqual) {
        const bool caseSensitive = (flags & kCaseSensitive) != 0;
        // Under 0x08 only the characters before the new text's first "(" are compared (when there are any).
        auto prefixLength = [&] { return (flags & kCompareToParenthesis) ? comparedLength(added->text) : added->text.length; };
        std::uint32_t compareLength = prefixLength();
        // The index does not advance after a removal, because the next entry has moved into slot
        // i. Appending "b" to "b", "a" puts it at position 2; removing slot 0 then makes that
        // position 1.
        for (std::uint32_t i = 0; i < inarray;) {
            StringArrayStoreObject* other = (*this)[i];
            if (i == position || !other) {
                ++i;
                continue;
            }
            const StrStoreW& ot = other->text;
            bool equal;
            // With the whole length in force, "ab" does not match "abc". With a shorter one only
            // the prefix counts: a new "Tom (2)" compares the four characters "Tom " and so
            // removes "Tom (1)".
            if (compareLength == added->text.length) {
                equal = equalEntry(ot, added->text, caseSensitive);
            } else {
                equal = caseSensitive ? char16CompareN(ot.c_str(), added->text.c_str(), compareLength) == 0
                                      : char16CompareNoCaseN(ot.c_str(), added->text.c_str(), compareLength) == 0;
            }
            if (!equal) {
                ++i;
                continue;
            }
            // The text must be copied before the removal, since ot refers to the entry about to
            // go. The compared length is worked out again because the text taken over may have its
            // parenthesis elsewhere or none at all.
            if (flags & kTakeOverText) {
                added->text = ot;
                compareLength = prefixLength();
            }
            guardWith(u"20120817127", [&] { removeAt(i); });
            // An entry removed in front of the new one shifts it down by one; without this the
            // loop would no longer skip the new entry and would compare it with itself.
            if (i < position) --position;
        }
        if (outIndex) *outIndex = static_cast<std::int32_t>(position);
    }

    if (!(flags & kNoCut) && maxCount >= 0) {
        const bool ok = guardWith(u"20120817122", [&] { return cutToMaximum(); });
        // With maxCount 3, a text appended to three entries gets position 3 and is cut at once, so
        // the index becomes -1 although the call still returns true.
        if (outIndex && position >= inarray) *outIndex = -1;  // the cut took the new entry
        return ok;
    }
    return true;
}

// ---- copying and comparing -------------------------------------------------------------------------------

void StringArrayStoreW::appendArray(const StringArrayStoreW& other) {
    // Only texts are taken over, not numbers. As kAcceptEmpty is not given, empty and missing
    // entries add nothing, and as kNoCut is not given, each addition is cut to this list's
    // maxCount.
    for (std::uint32_t i = 0; i < other.inarray; ++i) {
        const StrStoreW* text = other.getString(i);
        addStringEx2(text ? text : &sharedEmptyString(), kKindStrStore, nullptr, kAppend);
    }
}

void StringArrayStoreW::setFromStringArray(const std::vector<std::u16string>& array) {
    clear();
    std::size_t limit = array.size();
    // The limit counts positions of the source, empty ones included: with maxCount 2, the texts
    // "", "a", "b" give only "a".
    if (maxCount >= 0 && static_cast<std::size_t>(maxCount) < limit) limit = static_cast<std::size_t>(maxCount);
    for (std::size_t i = 0; i < limit; ++i) {
        if (array[i].empty()) continue;
        addStringEx2(array[i].c_str(), kKindText, nullptr, kAppend);
    }
}

void StringArrayStoreW::copyToStringArray(std::vector<std::u16string>& array) const {
    // One element per slot, with an empty string for a missing entry, so that the indexes of the
    // array and of the list agree.
    array.resize(inarray);
    for (std::uint32_t i = 0; i < inarray; ++i) {
        const StrStoreW* text = getString(i);
        array[i] = text ? text->toU16String() : std::u16string();
    }
}

void StringArrayStoreW::copyToStrings(std::vector<std::u16string>& strings, int flags) const {
    // Without flag 1 the texts are added behind what the vector already holds.
    if (flags & 1) strings.clear();
    for (std::uint32_t i = 0; i < inarray; ++i) {
        const StrStoreW* text = getString(i);
        strings.push_back(text ? text->toU16String() : std::u16string());
    }
}

bool StringArrayStoreW::operator==(const StringArrayStoreW& other) const {
    if (this == &other) return true;
    if (inarray != other.inarray) return false;
    // A missing entry equals an empty text, and an entry without a number list equals one whose
    // list is empty. Case, order and numbers all count.
    static const IntStoreW noNumbers;
    for (std::uint32_t i = 0; i < inarray; ++i) {
        const StringArrayStoreObject* a = (*this)[i];
        const StringArrayStoreObject* b = other[i];
        const StrStoreW& ta = a ? a->text : sharedEmptyString();
        const StrStoreW& tb = b ? b->text : sharedEmptyString();
        if (!equalEntry(ta, tb, /*caseSensitive=*/true)) return false;
        const IntStoreW& na = a && a->numbers ? *a->numbers : noNumbers;
        const IntStoreW& nb = b && b->numbers ? *b->numbers : noNumbers;
        if (!(na == nb)) return false;
    }
    return true;
}

// ---- searching -------------------------------------------------------------------------------------------

int StringArrayStoreW::isInArray(const char16_t* text, int flags) const {
    // Null gives the same answer as a text that was not found, in the form flag 4 selects.
    if (!text) return (flags & 4) ? -1 : 0;
    const StrStoreW probe(text);
    return isInArrayStr(probe, flags);
}

// Flag 1 makes the search case-sensitive, 2 looks for an entry inside the text, and 4 returns the
// index of the first hit. With flag 4 the answer must be compared with -1, since 0 is a hit.
int StringArrayStoreW::isInArrayStr(const StrStoreW& text, int flags) const {
    const bool caseSensitive = (flags & 1) != 0;
    for (std::uint32_t i = 0; i < inarray; ++i) {
        const StrStoreW* entry = getString(i);
        if (!entry) continue;
        bool hit;
        if (flags & 2) {
            // The entry is the part and the text the whole: the entry "foo" is found in the text
            // "a foobar", but the entry "a foobar" is not found in "foo".
            hit = findLastString(text.c_str(), entry->c_str(), caseSensitive ? 2u : 0u) >= 0;
        } else {
            hit = equalEntry(*entry, text, caseSensitive);
        }
        if (hit) return (flags & 4) ? static_cast<int>(i) : 1;
    }
    return (flags & 4) ? -1 : 0;
}

StringArrayStoreObject* StringArrayStoreW::findString(const char16_t* text) const noexcept {
    if (!text) return nullptr;
    for (std::uint32_t i = 0; i < inarray; ++i) {
        StringArrayStoreObject* entry = (*this)[i];
        // The entry returned still belongs to the list; the caller may change it but must not
        // delete it.
        if (entry && char16Compare(entry->text.c_str(), text) == 0) return entry;
    }
    return nullptr;
}

int StringArrayStoreW::countStringNoCase(const char16_t* text) const {
    if (!text) return 0;
    int n = 0;
    for (std::uint32_t i = 0; i < inarray; ++i) {
        const StrStoreW* entry = getString(i);
        if (entry && char16CompareNoCase(entry->c_str(), text) == 0) ++n;
    }
    return n;
}

// The entries are the patterns and the argument is the text tested against them; the first match
// wins. Without a match outIndex is left untouched, so the caller must go by the return value.
bool StringArrayStoreW::findMatchingPattern(const StrStoreW& text, std::int32_t* outIndex) const {
    for (std::uint32_t i = 0; i < inarray; ++i) {
        const StrStoreW* entry = getString(i);
        if (entry && text.matchesPattern(entry->c_str(), 0)) {
            if (outIndex) *outIndex = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

// ---- numbers ---------------------------------------------------------------------------------------------

std::int32_t StringArrayStoreW::getNumber(std::uint32_t index, std::uint32_t position) const noexcept {
    const StringArrayStoreObject* entry = index < inarray ? (*this)[index] : nullptr;
    // -1 stands for "not set", so a number stored as -1 cannot be told from a missing one.
    if (!entry || !entry->numbers || position >= entry->numbers->count) return -1;
    return entry->numbers->items[position];
}

void StringArrayStoreW::setNumber(std::uint32_t index, std::uint32_t position, std::int32_t value) {
    StringArrayStoreObject* entry = index < inarray ? (*this)[index] : nullptr;
    if (!entry) return;
    if (!entry->numbers) entry->numbers = new IntStoreW();
    // Positions skipped on the way are filled with -1, which getNumber also returns for absent
    // ones: setting position 2 to 7 in an entry without numbers gives -1, -1, 7.
    entry->numbers->fillTo(position + 1, -1);
    (*entry->numbers)[position] = value;
}

// ---- text building ---------------------------------------------------------------------------------------

void StringArrayStoreW::joinStrings(StrStoreW& out, char16_t separator) const {
    out.setString(u"");
    for (std::uint32_t i = 0; i < inarray; ++i) {
        // The separator is written for a missing entry too, so the fields keep their places: "a",
        // a missing entry and "c" give "a;;c" with ";". A zero separator joins the texts directly.
        if (i > 0 && separator) out.append(&separator, 1);
        const StrStoreW* text = getString(i);
        if (text) out.append(*text);
    }
}

void StringArrayStoreW::getListText(StrStoreW& out, int flags) const {
    if (!(flags & 8)) out.setString(u"");
    const std::uint32_t first = (flags & 2) ? 1 : 0;
    // The test keeps the unsigned subtraction from wrapping when flag 2 skips the first entry of
    // an empty list.
    const std::uint32_t listed = inarray > first ? inarray - first : 0;
    const char16_t* conjunction = (flags & 4) ? u"and " : (flags & 0x10) ? u"or " : nullptr;
    for (std::uint32_t i = first; i < inarray; ++i) {
        const std::uint32_t n = i - first;
        // With flag 4, two texts give "a" and "b", while three give "a", "b", and "c": the comma
        // is left out only when exactly two are listed. Flag 4 wins over 0x10.
        if (n > 0) out.append(conjunction && listed == 2 ? u" " : u", ");
        if (conjunction && listed > 1 && n == listed - 1) out.append(conjunction);
        const StrStoreW& text = getString(i) ? *getString(i) : sharedEmptyString();
        // Flag 1 drops the quotes everywhere, 0x20 only around texts that contain a space.
        const bool quote = !(flags & 1) && !((flags & 0x20) && text.containsChar(u' '));
        if (quote) out.append(u"\"");
        out.append(text);
        if (quote) out.append(u"\"");
    }
}

// ---- splitting -------------------------------------------------------------------------------------------

void StringArrayStoreW::splitString(const char16_t* text, char16_t separator, int flags) {
    // The list is emptied before the null test, so a null text with flag 0x10 still leaves an
    // empty list.
    if (flags & 0x10) clear();
    if (!text) return;
    const bool atSpace = (flags & 8) != 0;
    // Flag 8 replaces the separator argument by the class of HTML white space.
    auto isSeparator = [&](char16_t c) { return atSpace ? isHtmlSpace(c) : c == separator; };
    const char16_t* p = text;
    for (;;) {
        if (flags & 2) {
            while (*p && isSeparator(*p)) ++p;
        }
        // With "," the text "a,,b," gives "a", "", "b", "" without flags, and "a", "b" with flag
        // 2, which treats a run of separators as one and ignores those at either end.
        const char16_t* start = p;
        while (*p && !isSeparator(*p)) ++p;
        // The end pointer names the last character itself, hence p - 1; for an empty piece it lies
        // before start.
        StrStoreW piece(start, p - 1, flags_t{0});
        if (flags & 4) piece.trim(0);
        // kAcceptEmpty keeps empty pieces unless flag 1 drops them here, after trimming. kNoCut
        // lets the list grow beyond maxCount, so no piece is lost.
        if (!(piece.isEmpty() && (flags & 1))) addStringEx2(piece, nullptr, kAppend | kNoCut | kAcceptEmpty);
        if (!*p) break;
        ++p;  // past the separator; a text ending with one gives a last, empty piece
        if (!*p && (flags & 2)) break;
    }
}

void StringArrayStoreW::splitWords(const char16_t* text) {
    if (!text) return;
    const char16_t* p = text;
    for (;;) {
        while (*p && isSpaceChar(*p)) ++p;
        // Tested after the white space is skipped, so blanks at the end add no empty word. Words
        // are added to what the list already holds.
        if (!*p) return;
        const char16_t* start = p;
        while (*p && !isSpaceChar(*p)) ++p;
        addStringEx2(StrStoreW(start, p - 1, flags_t{0}), nullptr, kAppend | kNoCut);
    }
}

// ---- cleaning --------------------------------------------------------------------------------------------

int StringArrayStoreW::removeDuplicates(bool caseSensitive) {
    int removed = 0;
    guardWith(u"20120817129", [&] {
        // The first of several equal entries stays. Later ones only have their slots emptied, so
        // the indexes of both loops hold during the pass, and the gaps are closed once at the end.
        // Ignoring case, "a", "b", "A" becomes "a", "b" and the result is 1.
        for (std::uint32_t i = 0; i < inarray; ++i) {
            const StringArrayStoreObject* earlier = (*this)[i];
            if (!earlier) continue;
            for (std::uint32_t j = i + 1; j < inarray; ++j) {
                StringArrayStoreObject* later = (*this)[j];
                if (!later || !equalEntry(earlier->text, later->text, caseSensitive)) continue;
                replacePointer(nullptr, j, /*grow=*/false, /*flags=*/1);
                ++removed;
            }
        }
    });
    if (removed) compact(1);
    return removed;
}

void StringArrayStoreW::trimAll() noexcept {
    for (std::uint32_t i = 0; i < inarray; ++i) {
        // Entries that become empty or equal to others through trimming stay in the list.
        if (StringArrayStoreObject* entry = (*this)[i]) entry->text.trim(0);
    }
}

void StringArrayStoreW::clear() { deleteAllItems(); }

// ---- registry --------------------------------------------------------------------------------------------

namespace {

StrStoreW valueName(std::uint32_t index) {
    // Index 0 gives "String0". Loading and saving both take their names from here, so a change
    // would make values already stored unreadable.
    StrStoreW name(u"String");
    name.append(StrStoreW(index));
    return name;
}

}  // namespace

bool StringArrayStoreW::getStoredText(const KXRegistryExW* /*registry*/, StrStoreW& out, std::uint32_t index, int flags) {
    out.setString(u"");
    StringArrayStoreObject* entry = index < inarray ? (*this)[index] : nullptr;
    if (!entry) return false;
    if (entry->numbers && entry->numbers->count > 0 && entry->numbers->allEqual() && entry->numbers->items[0] == -1) {
        // This changes the entry itself, not just the text written, which is why saving a list is
        // not a const operation.
        entry->deleteNumbers();  // numbers that are all -1 carry nothing
    }
    if (!entry->numbers && entry->text.length >= 2 && entry->text.buffer[0] == u':' && entry->text.buffer[1] == u':') {
        // A text that starts with "::" (an IPv6 address, say) would read back as a number prefix: shield it
        // with numbers that carry nothing.
        out.append(u"::1,-1::");
    } else if (entry->numbers && entry->numbers->count > 0) {
        // Writes the prefix setFromStoredText reads: the text "ab" with the numbers 5 and 9
        // becomes "::2,5,9::ab". Both sides must change together.
        out.append(u"::");
        out.append(StrStoreW(entry->numbers->count));
        for (std::uint32_t i = 0; i < entry->numbers->count; ++i) {
            out.append(u",");
            out.append(StrStoreW(entry->numbers->items[i]));
        }
        out.append(u"::");
    }
    out.append(entry->text);
    if (flags & 4) {
        StrStoreW scrambled;
        out.scrambleString(scrambled);
        out = std::move(scrambled);
    }
    return true;
}

bool StringArrayStoreW::loadFromRegistry(KXRegistryExW* registry, RegistryRoot rootKey, const char16_t* keyPath,
                                         int count, int flags) {
    if (!registry) return false;
    registry->closeAndUseFallback(true);
    registry->setRootKey(rootKey);
    bool result = registry->openKey(keyPath, /*canCreate=*/true);
    // The list is emptied even when the key could not be opened, so a failed load does not leave
    // the former entries.
    clear();
    bool countFromRegistry = false;
    std::int32_t n = count;
    // -2 takes the count from the registry, clamped so that a corrupt value cannot run the loop
    // for long; -1 takes maxCount, or nothing when there is no limit; other negative counts load
    // nothing.
    if (count == -2) {
        n = 0;
        registry->readInteger(u"NumberOfStrings", n, 0);
        n = std::clamp(n, 0, kMaxStoredStrings);
        countFromRegistry = true;
    } else if (count == -1) {
        n = maxCount < 0 ? 0 : maxCount;
    } else if (count < 0) {
        n = 0;
    }
    registry->readInteger(u"Version", Version, 0);
    registry->readInteger(u"FormatVersion", FormatVersion, 0);
    if (registry->registry().hasOpenKey()) {
        for (std::int32_t i = 0; i < n; ++i) {
            StrStoreW value;
            // A failed read makes the result false, but the loop goes on and loads what it can.
            if (!registry->readString(valueName(static_cast<std::uint32_t>(i)).c_str(), value, 0)) result = false;
            if (value.isEmpty()) continue;  // later entries move up
            auto entry = std::make_unique<StringArrayStoreObject>();
            // The result is not used, as a malformed value still yields a text worth keeping.
            entry->setFromStoredText(registry, value.c_str(), flags & 5);
            push(entry.get());
            entry.release();
        }
    }
    registry->closeKey();
    // A count read from the registry is taken as it is, even above maxCount; only a count given by
    // the caller leads to a cut.
    if (!countFromRegistry && maxCount >= 0) {
        if (!guardWith(u"20120817122", [&] { return cutToMaximum(); })) return false;
    }
    return result;
}

bool StringArrayStoreW::saveToRegistry(KXRegistryExW* registry, RegistryRoot rootKey, const char16_t* keyPath,
                                       int count, int flags) {
    if (!registry) return false;
    registry->closeAndUseFallback(false);
    registry->setRootKey(rootKey);
    bool result = registry->openKey(keyPath, /*canCreate=*/true);
    std::int32_t n = count;
    if (count == -2) {
        n = static_cast<std::int32_t>(inarray);
        // The write stands before "&& result" here and below, so it is carried out even after an
        // earlier failure, and one failure keeps the result false.
        result = registry->writeInteger(u"NumberOfStrings", n) && result;
    } else if (count == -1) {
        n = maxCount < 0 ? 0 : maxCount;
    } else if (count < 0) {
        n = 0;
    }
    result = registry->writeInteger(u"Version", Version) && result;
    result = registry->writeInteger(u"FormatVersion", 1) && result;
    if (registry->registry().hasOpenKey()) {
        for (std::int32_t i = 0; i < n; ++i) {
            const StrStoreW name = valueName(static_cast<std::uint32_t>(i));
            StrStoreW stored;
            // A slot without an entry has its value deleted, so that an older, longer list does
            // not show through. With count 5 and three entries, String0 to String2 are written and
            // String3 and String4 deleted.
            if (getStoredText(registry, stored, static_cast<std::uint32_t>(i), flags & 5)) {
                result = registry->writeString(name.c_str(), stored, 0) && result;
            } else {
                result = registry->deleteValue(name.c_str()) && result;
            }
        }
    }
    // Flag 2 leaves the registry object open for the caller to go on with.
    if (!(flags & 2)) result = registry->close() && result;
    return result;
}
