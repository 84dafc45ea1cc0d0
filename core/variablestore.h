// variablestore.h - the typed value of the script language and the batch engine's script hooks.
//
// A value is a type code, an 8-byte payload chosen by the type and an optional text. For a string the text is
// the value; for other types it is a cache of the text form, rewritten whenever a text form is asked for, so a
// stale cache is never read. Codes above kTypeHeapThreshold own a heap payload, released on every change of
// type. Arrays are sparse: elements live in numbered slots, keyed elements in ordinary slots named by a key
// list, and nextIndex (one past the highest slot ever stored) is the array's length.
//
// Copying, destruction, the JSON writer, the debug text and the array walks keep their own lists of the
// arrays still to visit instead of recursing, so an array nested to any depth costs no machine stack. The JSON
// reader recurses, and refuses values nested deeper than kMaxJsonDepth.
//
// The JSON reader lays the values and array payloads it makes side by side in shared blocks (ValueCarver in
// variablestore_p.h) and lets arrays read from the same text share their key objects. Both stay invisible
// behind the usual members: such a value or payload is deleted with delete like any other, and a shared key
// list is read like any other (see ArrayData).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <string_view>

#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class ErrorStoreW;
class KXProgramStore;

/// Code-unit order of two strings (the order of a case-sensitive string set). Also compares with a text
/// view, so a set can be searched without making a string.
struct StrStoreW_Ptr_Less_Case {
    using is_transparent = void;
    bool operator()(const StrStoreW* a, const StrStoreW* b) const noexcept { return a->view() < b->view(); }
    bool operator()(const StrStoreW* a, std::u16string_view b) const noexcept { return a->view() < b; }
    bool operator()(std::u16string_view a, const StrStoreW* b) const noexcept { return a < b->view(); }
};

/// Order ignoring case (each unit compared after char16ToLower, then the shorter first); strings equal but
/// for case are equivalent, so a set holds one of them.
struct StrStoreW_Ptr_Less_NoCase {
    using is_transparent = void;
    static bool less(std::u16string_view a, std::u16string_view b) noexcept;
    bool operator()(const StrStoreW* a, const StrStoreW* b) const noexcept { return less(a->view(), b->view()); }
    bool operator()(const StrStoreW* a, std::u16string_view b) const noexcept { return less(a->view(), b); }
    bool operator()(std::u16string_view a, const StrStoreW* b) const noexcept { return less(a, b->view()); }
};

class VariableStore {
public:
    /// Type codes.
    static constexpr std::uint8_t kTypeNone = 0;
    static constexpr std::uint8_t kTypeString = 1;
    static constexpr std::uint8_t kTypeInt = 2;
    static constexpr std::uint8_t kTypeDouble = 3;
    static constexpr std::uint8_t kTypeNodePtr = 4;        ///< a pointer the value does not own
    static constexpr std::uint8_t kTypeArray = 101;
    static constexpr std::uint8_t kTypeSetCase = 102;      ///< set of strings, case-sensitive
    static constexpr std::uint8_t kTypeSetNoCase = 103;    ///< set of strings, ignoring case
    static constexpr std::uint8_t kTypeLocation = 104;
    static constexpr std::uint8_t kTypeProgram = 105;      ///< shared handle to a compiled program
    /// Codes above this own a heap payload (DATATYPE_100).
    static constexpr std::uint8_t kTypeHeapThreshold = 100;

    /// Errors recorded by divide.
    static constexpr int kErrorIntDivisionByZero = 2012051803;
    static constexpr int kErrorDoubleDivisionByZero = 2013020400;

    /// Flags of getArrayListText.
    static constexpr std::uint8_t kListNoQuotes = 0x01;
    static constexpr std::uint8_t kListSkipFirst = 0x02;
    static constexpr std::uint8_t kListAnd = 0x04;
    static constexpr std::uint8_t kListAppend = 0x08;
    static constexpr std::uint8_t kListOr = 0x10;

    /// Modes of trimArrayStrings.
    static constexpr int kTrimWhiteSpace = 1;   ///< isSpaceChar
    static constexpr int kTrimHtmlSpace = 2;    ///< tab, line feed, form feed, carriage return and space

    /// Nesting levels fromJson accepts; a deeper value fails the read.
    static constexpr int kMaxJsonDepth = 512;

    struct ArrayData;
    using StringSetCase = std::set<StrStoreW*, StrStoreW_Ptr_Less_Case>;
    using StringSetNoCase = std::set<StrStoreW*, StrStoreW_Ptr_Less_NoCase>;
    using ProgramRef = std::shared_ptr<const KXProgramStore>;

    /// The payload; the member in use is chosen by type. Heap members are owned by the value.
    union Data {
        std::int32_t i;                  ///< kTypeInt
        double d;                        ///< kTypeDouble
        void* nodePtr;                   ///< kTypeNodePtr, not owned
        ArrayData* array;                ///< kTypeArray
        StringSetCase* setCase;          ///< kTypeSetCase; owns its strings
        StringSetNoCase* setNoCase;      ///< kTypeSetNoCase; owns its strings
        SpecificLocationW* location;     ///< kTypeLocation
        ProgramRef* program;             ///< kTypeProgram: the holder of the shared reference
    };

    std::unique_ptr<StrStoreW> text;   ///< a string's value (never null for one), else a cache; may be null
    std::uint8_t type = kTypeNone;
    Data data{};

    /// Type 0 without text.
    VariableStore() noexcept = default;
    /// Deletes the text and releases the heap payload.
    ~VariableStore();
    /// A value from the heap, or one carved by ValueCarver, is deleted with delete either way.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void operator delete(VariableStore* value, std::destroying_delete_t) noexcept;
    /// Copies go through operator= or cloneVariableStore.
    VariableStore(const VariableStore&) = delete;

    // ---- type ----
    /// Releases the old heap payload, stores the code and, for the heap types, creates an empty payload: an
    /// array with an empty owning slot list, an empty set, a location (-1, -1, -1), or an empty program
    /// reference. Other codes leave the payload as it was. The text is never touched. Raises EOutOfMemoryError
    /// when the new payload cannot be had; the value is then unchanged.
    void setType(std::uint8_t code);
    /// Releases the heap payload of the current type (the array with its elements and keys, the set with its
    /// strings, the location, or one program reference). Changes neither type nor data; callers set them
    /// next. Raises Exception "VariableStore::destruct_DATATYPE_100(): not updated for new type?" for a code
    /// above 100 that no operation creates.
    void destruct_DATATYPE_100();
    /// Makes the value type 105 holding a reference to a new, empty program store.
    void newProgramStore();

    // ---- copying and moving ----
    /// Deep copy of value and type: strings, arrays (elements and keys) and sets are copied, node pointers
    /// and program references shared. Type 0 keeps this value's text. The copy is complete before this value
    /// changes, so other may be an element of this value, and a failure leaves this value as it was. Raises
    /// Exception "VariableStore::operator=(): not updated for new type <code>?" for an unknown code.
    VariableStore& operator=(const VariableStore& other);
    /// Takes the other's value over. A string hands its text over and a heap payload its ownership; the other
    /// becomes type 0 (without text for a string). Numbers and node pointers are copied and the other keeps
    /// them. Type 0 keeps this value's text. other may be an element of this value, but must not contain it.
    /// Raises Exception "VariableStore::moveFrom(): not updated for new type?" for an unknown code.
    void moveFrom(VariableStore& other);
    /// A new deep copy owned by the caller; null for null. The clone function of element arrays.
    static VariableStore* cloneVariableStore(const VariableStore* source);
    /// A new exact-size copy of a key owned by the caller; null for null. The clone function of key lists.
    static StrStoreExW* cloneStrStoreExW(const StrStoreExW* source);

    // ---- numbers and text ----
    /// The value as an integer: itself; a double truncated toward zero and then its low 32 bits (NaN gives 0,
    /// values beyond the 64-bit range are clamped to it first); a string read as a decimal number after white
    /// space with an optional sign (saturated at the 32-bit limits, no digits: 0); other types 0.
    std::int32_t getIntValue() const;
    /// The value as a double: itself; an integer widened; a string read as a decimal number (white space, an
    /// optional sign, digits, an optional "." fraction and exponent; no number: 0.0); other types 0.0.
    double getDoubleValue() const;
    /// Replaces the value by getIntValue (type 2).
    void convertToInt();
    /// Replaces the value by getDoubleValue (type 3).
    void convertToDouble();
    /// Replaces a non-string value by its text form (type 1): an integer in decimal, a double fixed-point with
    /// six decimals ("%lf"), other types the empty text. A string stays as it is.
    void convertToString();
    /// The text form of the value written into text (created when missing), without changing the type; a
    /// string gives its own text.
    StrStoreW& getString();
    /// The text form of an integer or double written into text; null for every other type.
    StrStoreW* getNumberString();
    /// Makes the value the empty string and returns its text.
    StrStoreW& resetToString();
    /// True for type 0, a string with no or an empty text, the integer 0, the double 0.0 and an array whose
    /// nextIndex is 0; false for every other value.
    bool isEmpty() const noexcept;
    /// Equality of two values of the same type (the caller compares the types first): type 0 always equal;
    /// strings by length and code units; integers; node pointers by the whole pointer; doubles as numbers (NaN
    /// equals nothing); locations by their three fields; arrays, sets and program handles never.
    bool isEqual(const VariableStore& other) const noexcept;
    /// Divides this value in place. Integer division truncating toward zero unless either operand is a double
    /// (the other read by getIntValue / getDoubleValue rules); -2147483648 / -1 gives -2147483648 (the quotient
    /// wraps to 32 bits as other integer results do). A zero divisor leaves the value unchanged and records
    /// kErrorIntDivisionByZero or kErrorDoubleDivisionByZero "division by 0 (zero)" in errors when given.
    void divide(const VariableStore& divisor, ErrorStoreW* errors);

    // ---- arrays ----
    /// Makes the value an array when it is not one. Null for a negative index; otherwise the element in that
    /// slot, or a new empty element stored there (nextIndex raised to index + 1 when needed).
    VariableStore* getArrayElement(std::int32_t index);
    /// The first slot from start up to nextIndex - 1 whose element is a string, integer or double whose text
    /// form equals text (same length; case-sensitive or ignoring case); -1 when the value is not an array, it
    /// is empty, text is null or nothing matches. Fills the text cache of the numbers it compares. An
    /// Exception inside is raised again wrapped as "2011041203: <class>: <message>".
    std::int32_t findInArray(const char16_t* text, std::uint32_t start, bool caseSensitive);
    /// As findInArray for a string; wrapped as "2013010900: ...".
    std::int32_t findStrInArray(const StrStoreW& text, std::uint32_t start, bool caseSensitive);
    /// Trims every string element at both ends (kTrimWhiteSpace or kTrimHtmlSpace), nested arrays included.
    /// Other modes and other types are left alone.
    void trimArrayStrings(int mode);
    /// Makes the value a new array of the pieces of text between occurrences of separator: "a,,b" gives "a",
    /// "" and "b"; a text ending with the separator ends with an empty piece; an empty text gives one empty
    /// piece. An empty separator leaves the array empty. A failed allocation (EOutOfMemoryError) leaves the value
    /// without value (type 0). text and separator may be elements of this value.
    void splitToArray(const StrStoreW& text, const StrStoreW& separator);
    /// The element an index value selects, made when missing: a string index finds or adds the element with
    /// that key, an integer index of 0 or more the element in that slot (an empty one stored there when the
    /// slot is empty, nextIndex raised as needed). Either way the value first becomes an array when it is not
    /// one. Null for a negative integer and for an index of any other type (the value is then unchanged).
    VariableStore* getOrAddElement(const VariableStore& index);
    /// The element an index value selects without making anything: null unless the value is an array and the
    /// index a string naming a key (case-sensitive) or an integer with 0 <= index < nextIndex whose slot holds
    /// an element.
    VariableStore* findElement(const VariableStore& index) const;
    /// Adds delta to the value and returns the new integer. An integer adds in place; no value, a string (read
    /// as a decimal integer) and an array (read as 0) become integers first. The sum wraps to 32 bits. Any
    /// other type raises Exception "2012051701" and stays as it was.
    std::int32_t incrementBy(std::int32_t delta);

    /// The string elements as an English list: each between double quotes (kListNoQuotes: without), separated
    /// by ", "; kListSkipFirst leaves slot 0 out; kListAnd or kListOr put "and " or "or " before the element in
    /// the last slot when the list counts more than one slot, and two slots are then separated by a space
    /// alone. out is emptied first unless kListAppend. A value that is not an array adds nothing.
    void getArrayListText(StrStoreW& out, std::uint8_t flags) const;

    // ---- sets ----
    /// True when the value is a set holding text (type 102 exactly, type 103 ignoring case); false for a null
    /// text or another type.
    bool setContains(const char16_t* text) const;
    /// Adds an exact-size copy of text to a set (type 102 or 103) unless the set already holds it under its
    /// own comparison (type 103: a text equal but for case is already there). True when the text was added;
    /// false for a text already present and for every other type (nothing changes). Raises EOutOfMemoryError
    /// "VariableStore::setInsert()" with the set unchanged when memory runs out.
    bool setInsert(std::u16string_view text);

    // ---- display ----
    /// Appends a short form for messages: a string between apostrophes, an integer ("%d"), a double ("%.2f"),
    /// "(nodeptr)", "(array)", "(location)", and "(undefined)" for no value, sets and program handles.
    void appendValueText(StrStoreW& out) const;
    /// Appends the debug form of value: a string's text, an integer ("%d"), a double ("%.2f"), an array as
    /// "array(" with its slots 0 to nextIndex - 1 separated by ", " and ")" (string elements between double
    /// quotes with tab, line feed, carriage return, double quote and backslash escaped), a location as
    /// "line:column"; nothing for other types.
    static void appendValueDebugText(StrStoreW& out, const VariableStore& value);

    // ---- JSON (variablestore_json.cpp) ----
    /// Writes the value as compact JSON into out, emptying it first unless append. Strings are escaped (control
    /// characters without a letter escape as \u00XX); doubles with 15 significant digits, NaN and infinities
    /// as null; an array with a key list as an object of its keyed elements, else as an array of slots 0 to
    /// nextIndex - 1 (missing elements null); types without a JSON form as null.
    void toJson(StrStoreW& out, bool append) const;
    /// Replaces the value by the JSON value at the start of text (after white space). Objects become arrays
    /// with one key per member (a repeated name keeps its first slot and the later value; a member with an
    /// empty name is read and dropped); numbers without ".", "e", "E", "+" or "-" after their first character
    /// become integers, others doubles; true and false the integers 1 and 0; null no value. end (may be null)
    /// receives the position after the value on success. False for a null text, a text without a valid value
    /// or nesting deeper than kMaxJsonDepth; the value then keeps what was read before the failure. text may
    /// lie in this value's own text, but not in one of its elements (the old payload is released first).
    bool fromJson(const char16_t* text, const char16_t** end = nullptr);

private:
    friend class ValueCarver;
    std::uint16_t carvedSlot_ = 0;   ///< 0: from the heap; else 1 + its place in a ValueCarver block

    void releasePayload() noexcept;
    std::int32_t findTextInArray(std::u16string_view text, std::uint32_t start, bool caseSensitive);
};

/// The payload of an array.
///
/// A key list that does not own its keys (owns 0) shares them with other arrays: the JSON reader gives
/// members of the same name in the same slot one key object, and a copy of such an array shares its keys too.
/// A shared key counts the lists holding it in its values[1] and is deleted by the last one to let go; its
/// text and values[0] never change while it is shared. addKey first gives the array keys of its own.
///
/// A payload the JSON reader made keeps its two list objects in its own block, and with them the slot block
/// of a shared key list: the slot list grows, shrinks and is walked like any other, but both lists are
/// replaced only through the payload's own members, never by assigning values or keys, and a shared key list
/// is never changed in place (addKey replaces it).
struct VariableStore::ArrayData {
    std::unique_ptr<PointerArrayManagerT<VariableStore>> values;   ///< owning and sparse; empty slot = missing
    std::unique_ptr<PointerArrayManagerT<StrStoreExW>> keys;       ///< null until the first key; values[0] of a
                                                                   ///< key holds its element's slot
    std::int32_t nextIndex = 0;                                    ///< one past the highest slot ever stored

    /// An empty owning slot list, no keys.
    ArrayData();
    /// Deletes the elements and the keys it owns, and lets go of the keys it shares.
    ~ArrayData();
    /// Deletes array (null: nothing) and every array nested in its elements, one payload after another: the
    /// arrays of a payload's elements are taken out of them and queued before it goes, so no deletion runs
    /// inside another.
    static void deleteTree(ArrayData* array) noexcept;
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;
    /// A payload from the heap, or one carved by ValueCarver, is deleted with delete either way.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void operator delete(ArrayData* array, std::destroying_delete_t) noexcept;

    /// Takes the key over (it is deleted when it cannot be stored), writes nextIndex into its values[0],
    /// stores a new empty element in that slot and raises nextIndex by one. Returns the slot. Shared keys are
    /// first replaced by copies of the array's own (EOutOfMemoryError: the array is unchanged and the key
    /// deleted).
    std::int32_t addKey(StrStoreExW* key);
    /// True and the key's slot when a key equals the text (length, then code units); false when there are no
    /// keys, none matches or text is null. length 0 measures the text.
    bool findKey(const char16_t* text, int length, std::int32_t& slot) const;
    bool findKeyStr(const StrStoreW& key, std::int32_t& slot) const;
    /// The slot of the key equal to text, or of a new key (a copy) added with addKey. length 0 measures the
    /// text. A null text raises Exception "2012052500".
    std::int32_t getKeyIndex(const char16_t* text, int length = 0);
    std::int32_t getKeyIndexStr(const StrStoreW& key);

private:
    friend class ValueCarver;
    /// carvedLists_ bits: the slot list, the key list or the room for one lie in this payload's own carved
    /// block, right behind it; they are destroyed in place, never deleted.
    static constexpr std::uint8_t kCarvedValues = 1;
    static constexpr std::uint8_t kCarvedKeys = 2;
    static constexpr std::uint8_t kCarvedKeySlots = 4;   ///< the key list's slot block lies there too

    std::uint16_t carvedSlot_ = 0;   ///< 0: from the heap; else 1 + its place in a ValueCarver block
    std::uint8_t carvedLists_ = 0;
    ArrayData* nextToDelete_ = nullptr;   ///< deleteTree's queue

    /// A carved payload whose slot list lies right behind it.
    explicit ArrayData(PointerArrayManagerT<VariableStore>* carvedValues) noexcept;
    bool findKeyView(std::u16string_view text, std::int32_t& slot) const;
    void ownKeys();
    void destroyCarvedElements() noexcept;
    void destroyCarvedKeyList() noexcept;
};

/// A value followed by its name, the entry of a symbol table.
class VariableStoreWithName : public VariableStore {
public:
    StrStoreW name;   ///< exact-size copy of the name

    explicit VariableStoreWithName(std::u16string_view name);
    /// Always from the heap; these hide the value's destroying delete, which knows only the value's own part.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
};
