// stringarraystorew.h - ordered list of strings, each optionally carrying integers, with registry persistence.
//
// Invariant: outside removeDuplicates the entries occupy slots 0 to inarray - 1 without gaps. The list owns
// its entries. Add flags (a 16-bit word) decide uniqueness, position, trimming and the cut to the maximum
// count; the registry format is one key per list with "String0", "String1", ... values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/intstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "platform/base/registrystore.h"

class KXRegistryExW;

/// One entry: its text and, when it carries numbers, an owned IntStoreW.
class StringArrayStoreObject {
public:
    StrStoreW text;
    IntStoreW* numbers = nullptr;  ///< owned; null when the entry carries no numbers

    StringArrayStoreObject();
    /// An exact-size copy of the text, no numbers.
    explicit StringArrayStoreObject(const StrStoreW& source);
    /// An exact-size copy of the text and a deep copy of the numbers.
    StringArrayStoreObject(const StringArrayStoreObject& source);
    StringArrayStoreObject& operator=(const StringArrayStoreObject&) = delete;
    ~StringArrayStoreObject();

    /// Sets the entry from its registry text: "::k,n1,...,nk::text" or a plain text. Flag 4: the stored text
    /// is scrambled (an unscramble that yields nothing parses the text as stored). False for a malformed
    /// prefix, whose entry text is then what follows the last "::" (numbers read so far stay).
    bool setFromStoredText(const KXRegistryExW* registry, const char16_t* stored, int flags);
    /// Deletes the numbers array.
    void deleteNumbers() noexcept;
};

/// Clone routine for PointerArrayManagerT<StringArrayStoreObject>::copyFrom.
StringArrayStoreObject* cloneStringArrayStoreObject(const StringArrayStoreObject* item);

class StringArrayStoreW : public PointerArrayManagerT<StringArrayStoreObject> {
public:
    /// Add flags of addStringEx2.
    static constexpr std::uint32_t kRemoveEqual = 0x02;
    static constexpr std::uint32_t kCaseSensitive = 0x04;
    static constexpr std::uint32_t kCompareToParenthesis = 0x08;
    static constexpr std::uint32_t kTakeOverText = 0x10;
    static constexpr std::uint32_t kAppend = 0x20;
    static constexpr std::uint32_t kNoCut = 0x40;
    static constexpr std::uint32_t kOnlyIfAbsent = 0x80;
    static constexpr std::uint32_t kEmptyIsSuccess = 0x100;
    static constexpr std::uint32_t kAcceptEmpty = 0x200;
    static constexpr std::uint32_t kTrim = 0x400;

    /// Kinds of text given to addStringEx2.
    static constexpr int kKindText = 1;       ///< const char16_t*, zero-terminated
    static constexpr int kKindStrStore = 2;   ///< const StrStoreW*

    std::int32_t Version = 0;        ///< data version of the owner, stored with the list
    std::int32_t FormatVersion = 1;  ///< stored as 1
    std::int32_t maxCount = -1;      ///< entries kept after an add; -1 means no limit

    StringArrayStoreW() noexcept : PointerArrayManagerT(/*owning=*/true) {}

    std::uint32_t count() const noexcept { return inarray; }
    /// The text of entry index, or null when it is missing.
    const StrStoreW* getString(std::uint32_t index) const noexcept;

    // Adding.
    /// Adds a text (kind 1: const char16_t*, kind 2: const StrStoreW*) under the add flags. *outIndex receives
    /// -1 first and then the new entry's index; it is -1 again when the cut removed the new entry. Raises
    /// Exception "2015123100" for another kind. Returns false for a null text, a refused empty text (true
    /// with 0x100), a present text under 0x80, or a failed cut.
    bool addStringEx2(const void* text, int kind, std::int32_t* outIndex, std::uint32_t flags);
    bool addStringEx2(const char16_t* text, std::int32_t* outIndex, std::uint32_t flags) {
        return addStringEx2(text, kKindText, outIndex, flags);
    }
    bool addStringEx2(const StrStoreW& text, std::int32_t* outIndex, std::uint32_t flags) {
        return addStringEx2(&text, kKindStrStore, outIndex, flags);
    }

    // Copying and comparing.
    /// Appends every entry's text of other (without numbers) with flag 0x20.
    void appendArray(const StringArrayStoreW& other);
    /// Clears the list and adds the non-empty strings with flag 0x20, looking at no more than maxCount.
    void setFromStringArray(const std::vector<std::u16string>& array);
    /// Resizes array to the count and copies the texts in.
    void copyToStringArray(std::vector<std::u16string>& array) const;
    /// Adds every text to strings; flag 1 clears strings first.
    void copyToStrings(std::vector<std::u16string>& strings, int flags) const;
    /// Same count, and each pair of entries of the same length, equal text and equal numbers (a missing
    /// numbers array equals an empty one).
    bool operator==(const StringArrayStoreW& other) const;

    // Searching.
    /// Flag 1: case-sensitive; flag 2: the entry occurs inside text instead of equalling it; flag 4: the index
    /// of the first hit (-1 for none) instead of 1/0. A null text gives 0 (or -1 under flag 4).
    int isInArray(const char16_t* text, int flags) const;
    int isInArrayStr(const StrStoreW& text, int flags) const;
    /// The first entry whose text equals text exactly, or null.
    StringArrayStoreObject* findString(const char16_t* text) const noexcept;
    /// The number of entries equal to text ignoring case.
    int countStringNoCase(const char16_t* text) const;
    /// True and the index of the first entry that, as a simple pattern, matches text.
    bool findMatchingPattern(const StrStoreW& text, std::int32_t* outIndex) const;

    // Numbers of an entry.
    /// The number, or -1 when the entry, its numbers or that position is missing.
    std::int32_t getNumber(std::uint32_t index, std::uint32_t position) const noexcept;
    /// Creates or grows the entry's numbers (new positions -1) and stores value; a missing entry is ignored.
    void setNumber(std::uint32_t index, std::uint32_t position, std::int32_t value);

    // Text building.
    /// All texts in order; a non-zero separator goes between neighbours.
    void joinStrings(StrStoreW& out, char16_t separator) const;
    /// An English enumeration: flag 8 appends to out, 2 leaves out the first entry, 1 writes no quotes, 0x20
    /// no quotes for an entry with a space, 4 "and " (or 0x10 "or ") before the last of several.
    void getListText(StrStoreW& out, int flags) const;

    // Splitting.
    /// Cuts text at separator (flag 8: at HTML space); 2 skips separators at the start of each piece, 4 trims
    /// pieces, 1 skips empty pieces, 0x10 clears the list first. Pieces are added with flags 0x260.
    void splitString(const char16_t* text, char16_t separator, int flags);
    /// Appends every run of non-white-space characters with flags 0x60.
    void splitWords(const char16_t* text);

    // Cleaning.
    /// Deletes every later entry equal to an earlier one; returns how many were deleted.
    int removeDuplicates(bool caseSensitive);
    /// Trims white space at both ends of every entry.
    void trimAll() noexcept;
    /// Deletes every entry (the maximum count and versions stay).
    void clear();

    // Registry persistence.
    /// Most values a stored "NumberOfStrings" may ask for; a larger (corrupt) number is cut to it.
    static constexpr std::int32_t kMaxStoredStrings = 100000;

    /// Replaces the list by the one stored under rootKey\keyPath. count n >= 0 reads "String0".."String<n-1>",
    /// -1 as many as maxCount (none without a maximum), -2 the stored "NumberOfStrings" (bounded). Flag 4:
    /// the texts are scrambled. False when the key could not be opened or a value not read; registry
    /// failures never raise.
    bool loadFromRegistry(KXRegistryExW* registry, RegistryRoot rootKey, const char16_t* keyPath, int count,
                          int flags);
    /// Stores the list under rootKey\keyPath (count as for loading; -2 writes "NumberOfStrings"). Flag 4
    /// scrambles the texts, flag 2 leaves the key open. Values of indexes without an entry are deleted.
    bool saveToRegistry(KXRegistryExW* registry, RegistryRoot rootKey, const char16_t* keyPath, int count,
                        int flags);
    /// The registry text of entry index ("::k,n1,..,nk::" before the text when it carries numbers that are
    /// not all -1, whose array is then deleted); false and an empty out for a missing index.
    bool getStoredText(const KXRegistryExW* registry, StrStoreW& out, std::uint32_t index, int flags);

private:
    bool cutToMaximum();
    bool equalEntry(const StrStoreW& a, const StrStoreW& b, bool caseSensitive) const;
};
