// variablestore.cpp - the typed value of the script language and the batch engine's script hooks.
#include "core/variablestore.h"
#include "core/variablestore_p.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/exception.h"
#include "core/kxalloc.h"
#include "core/kxprogramstore.h"
#include "core/numbercheck.h"
#include "platform/base/charclass.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

bool isHeapType(std::uint8_t code) noexcept {
    return code == VariableStore::kTypeArray || code == VariableStore::kTypeSetCase ||
           code == VariableStore::kTypeSetNoCase || code == VariableStore::kTypeLocation ||
           code == VariableStore::kTypeProgram;
}

template <class Set>
void deleteSet(Set* set) noexcept {
    if (!set) return;
    for (StrStoreW* s : *set) delete s;
    delete set;
}

// Frees the heap payload of a value of the given type; unknown codes own nothing.
void freePayload(std::uint8_t code, VariableStore::Data& data) noexcept {
    switch (code) {
    case VariableStore::kTypeArray: VariableStore::ArrayData::deleteTree(data.array); break;
    case VariableStore::kTypeSetCase: deleteSet(data.setCase); break;
    case VariableStore::kTypeSetNoCase: deleteSet(data.setNoCase); break;
    case VariableStore::kTypeLocation: delete data.location; break;
    case VariableStore::kTypeProgram: delete data.program; break;
    default: break;
    }
}

// The empty payload of a heap type; other codes get none.
VariableStore::Data makePayload(std::uint8_t code) {
    VariableStore::Data data{};
    guardAllocation(u"VariableStore::setType()", [&] {
        switch (code) {
        case VariableStore::kTypeArray: data.array = new VariableStore::ArrayData(); break;
        case VariableStore::kTypeSetCase: data.setCase = new VariableStore::StringSetCase(); break;
        case VariableStore::kTypeSetNoCase: data.setNoCase = new VariableStore::StringSetNoCase(); break;
        case VariableStore::kTypeLocation: data.location = new SpecificLocationW(); break;
        case VariableStore::kTypeProgram: data.program = new VariableStore::ProgramRef(); break;
        default: break;
        }
    });
    return data;
}

// Holds a payload under construction and frees it unless it is handed over.
class PendingPayload {
public:
    PendingPayload(std::uint8_t code, VariableStore::Data data) noexcept : code_(code), data_(data) {}
    ~PendingPayload() { freePayload(code_, data_); }
    PendingPayload(const PendingPayload&) = delete;
    PendingPayload& operator=(const PendingPayload&) = delete;
    VariableStore::Data release() noexcept {
        const VariableStore::Data data = data_;
        code_ = VariableStore::kTypeNone;
        return data;
    }

private:
    std::uint8_t code_;
    VariableStore::Data data_;
};

// A deep copy of a string set; the copy owns new exact-size strings.
template <class Set>
Set* copySet(const Set& source) {
    std::unique_ptr<Set, void (*)(Set*)> copy(
        guardAllocation(u"VariableStore::operator=()", [] { return new Set(); }), &deleteSet<Set>);
    for (const StrStoreW* s : source) {
        auto clone = std::make_unique<StrStoreW>(*s, kStrExactSize);
        guardAllocation(u"VariableStore::operator=()", [&] { copy->insert(copy->end(), clone.get()); });
        clone.release();
    }
    return copy.release();
}

// The copy of one element for copyLevel: an array becomes an empty one, which copyArray fills later.
VariableStore* cloneOneLevel(const VariableStore* source) {
    auto copy = std::make_unique<VariableStore>();
    if (source->type == VariableStore::kTypeArray) copy->setType(VariableStore::kTypeArray);
    else *copy = *source;
    return copy.release();
}

// Copies the payload's own level into an empty payload: its elements (nested arrays as empty ones, in the same
// slots), its keys and nextIndex. Shared keys are shared by the copy too: they never change while shared.
void copyLevel(const VariableStore::ArrayData& source, VariableStore::ArrayData& copy) {
    copy.values->copyFrom(*source.values, &cloneOneLevel, 0);
    if (source.keys && !source.keys->owns) {
        copy.keys = std::make_unique<PointerArrayManagerT<StrStoreExW>>(/*owning=*/false);
        copy.keys->reserveExactly(source.keys->inarray);
        for (StrStoreExW* key : *source.keys) {
            copy.keys->push(key);   // cannot grow: the block holds every key
            holdSharedKey(*key);
        }
    } else if (source.keys) {
        copy.keys = std::make_unique<PointerArrayManagerT<StrStoreExW>>(/*owning=*/true);
        copy.keys->copyFrom(*source.keys, &VariableStore::cloneStrStoreExW, 0);
    }
    copy.nextIndex = source.nextIndex;
}

// A deep copy of an array payload, built completely before anyone sees it: level by level from a list of the
// payloads still to fill, so the depth of the array costs no stack. A failure frees what was made.
std::unique_ptr<VariableStore::ArrayData> copyArray(const VariableStore::ArrayData& source) {
    auto copy = std::make_unique<VariableStore::ArrayData>();
    using Pending = std::pair<const VariableStore::ArrayData*, VariableStore::ArrayData*>;
    guardAllocation(u"VariableStore::operator=()", [&] {
        std::vector<Pending> pending{{&source, copy.get()}};
        while (!pending.empty()) {
            const Pending level = pending.back();
            pending.pop_back();
            copyLevel(*level.first, *level.second);
            const PointerArrayManagerT<VariableStore>& from = *level.first->values;
            const std::uint32_t extent = from.extent();
            for (std::uint32_t slot = 0; slot < extent; ++slot) {
                const VariableStore* element = from.getPointer(slot);
                if (!element || element->type != VariableStore::kTypeArray) continue;
                pending.emplace_back(element->data.array, level.second->values->getPointer(slot)->data.array);
            }
        }
    });
    return copy;
}

// Truncation toward zero to 64 bits, then the low 32 bits. NaN gives 0; beyond the 64-bit range clamps.
std::int32_t doubleToInt32(double d) noexcept {
    if (std::isnan(d)) return 0;
    constexpr double kTwo63 = 9223372036854775808.0;
    std::int64_t wide;
    if (d >= kTwo63) wide = std::numeric_limits<std::int64_t>::max();
    else if (d < -kTwo63) wide = std::numeric_limits<std::int64_t>::min();
    else wide = static_cast<std::int64_t>(d);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// The "C" locale for strtod_l, made once; the process locale is whatever Qt set.
locale_t numericCLocale() noexcept {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

std::u16string_view viewOf(const StrStoreW* s) noexcept { return s ? s->view() : std::u16string_view(); }

void appendFormatted(StrStoreW& out, double value, const char16_t* format) {
    StrStoreW number;
    number.setFormatted(value, format);
    out.append(number);
}

}  // namespace

// ---- shared number helpers ------------------------------------------------------------------------------

namespace {

// The number text of readDecimalDouble in a C locale's terms, converted. from_chars rounds exactly as strtod_l
// does; only a number beyond the double range (which from_chars leaves unconverted) goes to strtod_l, for its
// infinity or 0.
double convertDecimal(const char* first, const char* last) {
    const bool negative = *first == '-';
    const char* digits = (*first == '+' || *first == '-') ? first + 1 : first;
    double value = 0.0;
    const auto result = std::from_chars(digits, last, value);
    if (result.ec == std::errc()) return negative ? -value : value;
    const std::string number(first, last);
    if (const locale_t loc = numericCLocale()) return strtod_l(number.c_str(), nullptr, loc);
    return 0.0;
}

}  // namespace

double readDecimalDouble(const char16_t* text) {
    if (!text) return 0.0;
    const char16_t* p = text;
    while (*p && isSpaceChar(*p)) ++p;
    // The number is copied to 8-bit characters: into a small buffer when it fits, as it nearly always does.
    char small[64];
    std::string large;
    std::size_t n = 0;
    auto put = [&](char16_t c) {
        if (n < sizeof small) {
            small[n++] = static_cast<char>(c);
            return;
        }
        if (large.empty()) large.assign(small, n);
        large.push_back(static_cast<char>(c));
        ++n;
    };
    if (*p == u'+' || *p == u'-') put(*p++);
    bool anyDigit = false;
    for (; isAsciiDigit(*p); ++p, anyDigit = true) put(*p);
    if (*p == u'.') {
        put(u'.');
        for (++p; isAsciiDigit(*p); ++p, anyDigit = true) put(*p);
    }
    if (!anyDigit) return 0.0;
    if (*p == u'e' || *p == u'E') {
        const char16_t* q = p + 1;
        if (*q == u'+' || *q == u'-') ++q;
        if (isAsciiDigit(*q)) {
            put(u'e');
            if (q != p + 1) put(p[1]);
            for (; isAsciiDigit(*q); ++q) put(*q);
        }
    }
    const char* first = large.empty() ? small : large.data();
    return convertDecimal(first, first + n);
}

void appendDecimal(StrStoreW& out, std::int32_t value) {
    char16_t digits[kDecimalUnitsMax];
    out.append(digits, static_cast<int>(writeDecimal(digits, value) - digits));
}

// ---- shared keys --------------------------------------------------------------------------------------------

// The lists holding a shared key may belong to values on different threads (a copy handed to another thread),
// so the count is atomic.
void holdSharedKey(StrStoreExW& key) noexcept {
    std::atomic_ref<std::int32_t>(key.values[1]).fetch_add(1, std::memory_order_relaxed);
}

void releaseSharedKey(StrStoreExW* key, std::int32_t holds) noexcept {
    if (std::atomic_ref<std::int32_t>(key->values[1]).fetch_sub(holds, std::memory_order_acq_rel) == holds) {
        delete key;
    }
}

// ---- carved values ------------------------------------------------------------------------------------------

namespace {

struct CarvedBlockHeader {
    std::atomic<std::uint32_t> holds;
};
constexpr std::size_t kCarvedHeaderBytes = 8;
static_assert(sizeof(CarvedBlockHeader) <= kCarvedHeaderBytes);
static_assert(alignof(VariableStore) <= 8 && alignof(VariableStore::ArrayData) <= 8);
static_assert(ValueCarver::kBlockBytes / 8 < 0xFFFF, "a slot must fit its 16 bits");

// Released blocks kept for the next read, up to kMostSpareBlocks (32 MiB). A large document read again, or one
// read after another was freed, then carves warm memory; and the heap is spared the merging of its free blocks
// that freeing a run of neighbouring blocks sets off.
constexpr std::size_t kMostSpareBlocks = 512;

struct SpareBlocks {
    std::mutex lock;
    std::vector<char*> blocks;
};

SpareBlocks& spareBlocks() {
    static SpareBlocks* spare = new SpareBlocks();   // never destroyed: values may be deleted at exit
    return *spare;
}

// Keeps a released block for the next read when there is room; false when the caller must free it.
bool keepSpareBlock(char* block) noexcept {
    SpareBlocks& spare = spareBlocks();
    const std::lock_guard<std::mutex> guard(spare.lock);
    if (spare.blocks.size() >= kMostSpareBlocks) return false;
    try {
        spare.blocks.push_back(block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Its objects may not be touched again until the block is carved anew.
    ASAN_POISON_MEMORY_REGION(block, ValueCarver::kBlockBytes);
    return true;
}

char* takeCarvingBlock() noexcept {
    char* block = nullptr;
    {
        SpareBlocks& spare = spareBlocks();
        const std::lock_guard<std::mutex> guard(spare.lock);
        if (!spare.blocks.empty()) {
            block = spare.blocks.back();
            spare.blocks.pop_back();
        }
    }
    if (!block) return static_cast<char*>(kxMalloc(ValueCarver::kBlockBytes));
    // A kept block counts as the metered work's memory again, as a fresh one would (asked outside the lock:
    // the meter may ask its owner whether to stop).
    if (kxMeterTakeBlock(block)) {
        ASAN_UNPOISON_MEMORY_REGION(block, ValueCarver::kBlockBytes);
        return block;
    }
    if (!keepSpareBlock(block)) {
        ASAN_UNPOISON_MEMORY_REGION(block, ValueCarver::kBlockBytes);
        kxFree(block);
    }
    return nullptr;
}

// The carver's hold on the block it carves: large enough that the objects deleted while it carves never bring
// the count to zero, so carving needs no count of its own until the carver lets go.
constexpr std::uint32_t kCarverHolds = std::uint32_t{1} << 30;
static_assert(ValueCarver::kBlockBytes / 8 < kCarverHolds);

void dropCarvedHolds(char* block, std::uint32_t holds) noexcept {
    auto* header = reinterpret_cast<CarvedBlockHeader*>(block);
    if (header->holds.fetch_sub(holds, std::memory_order_acq_rel) != holds) return;
    header->~CarvedBlockHeader();
    if (keepSpareBlock(block)) {
        kxMeterGiveBlock(block);   // no longer the metered work's memory, as if it had been freed
        return;
    }
    ASAN_UNPOISON_MEMORY_REGION(block, ValueCarver::kBlockBytes);
    kxFree(block);
}

}  // namespace

ValueCarver::~ValueCarver() { letGoOfBlock(); }

void ValueCarver::letGoOfBlock() noexcept {
    if (!block_) return;
    char* const block = block_;
    const std::uint32_t carved = carved_;
    block_ = next_ = end_ = nullptr;
    carved_ = 0;
    // The carver's large hold becomes one hold for each object carved.
    dropCarvedHolds(block, kCarverHolds - carved);
}

void* ValueCarver::carve(std::size_t bytes, std::uint16_t& slot) {
    bytes = (bytes + kGrain - 1) & ~(kGrain - 1);
    if (!kxCarveAllowed()) throw EOutOfMemoryError(u"ValueCarver::carve()");
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
        letGoOfBlock();
        char* const block = takeCarvingBlock();
        if (!block) throw EOutOfMemoryError(u"ValueCarver::carve()");
        ::new (block) CarvedBlockHeader{kCarverHolds};
        block_ = block;
        next_ = block + kCarvedHeaderBytes;
        end_ = block + kBlockBytes;
    }
    ++carved_;
    void* const object = next_;
    slot = static_cast<std::uint16_t>((next_ - block_) / kGrain + 1);
    next_ += bytes;
    return object;
}

VariableStore* ValueCarver::newValue() {
    std::uint16_t slot = 0;
    auto* value = ::new (carve(sizeof(VariableStore), slot)) VariableStore();
    value->carvedSlot_ = slot;
    return value;
}

namespace {

using ValueList = PointerArrayManagerT<VariableStore>;
using KeyList = PointerArrayManagerT<StrStoreExW>;

// A carved payload's block: the payload, its slot list, then its key list and that list's slots.
constexpr std::size_t kValueListOffset = (sizeof(VariableStore::ArrayData) + 7) & ~std::size_t{7};
constexpr std::size_t kKeyListOffset = kValueListOffset + ((sizeof(ValueList) + 7) & ~std::size_t{7});
constexpr std::size_t kKeySlotsOffset = kKeyListOffset + ((sizeof(KeyList) + 7) & ~std::size_t{7});
// Larger key lists get their slot block from the heap.
constexpr std::size_t kMostCarvedKeySlots = 512;
static_assert(alignof(ValueList) <= 8 && alignof(KeyList) <= 8);
static_assert(kKeySlotsOffset + kMostCarvedKeySlots * sizeof(void*) <= ValueCarver::kBlockBytes / 2);

}  // namespace

VariableStore::ArrayData* ValueCarver::newArrayData(std::size_t keySlots) {
    const bool slotsHere = keySlots > 0 && keySlots <= kMostCarvedKeySlots;
    const std::size_t bytes = slotsHere ? kKeySlotsOffset + keySlots * sizeof(void*)
                              : keySlots > 0 ? kKeySlotsOffset
                                             : kKeyListOffset;
    std::uint16_t slot = 0;
    char* const place = static_cast<char*>(carve(bytes, slot));
    auto* values = ::new (place + kValueListOffset) ValueList(/*owning=*/true);
    auto* array = ::new (place) VariableStore::ArrayData(values);
    array->carvedSlot_ = slot;
    if (keySlots == 0) return array;
    auto* keys = ::new (place + kKeyListOffset) KeyList(/*owning=*/false);
    array->keys.reset(keys);
    array->carvedLists_ |= VariableStore::ArrayData::kCarvedKeys;
    if (slotsHere) {
        keys->items = reinterpret_cast<void**>(place + kKeySlotsOffset);
        keys->allocated = static_cast<std::uint32_t>(keySlots);
        array->carvedLists_ |= VariableStore::ArrayData::kCarvedKeySlots;
    }
    return array;
}

void ValueCarver::release(void* object, std::uint16_t slot) noexcept {
    // A deleted object's bytes may not be touched again while its block lives on.
    ASAN_POISON_MEMORY_REGION(object, kGrain);
    dropCarvedHolds(blockOf(object, slot), 1);
}

void ValueCarver::releaseHolds(char* block, std::uint32_t holds) noexcept { dropCarvedHolds(block, holds); }

// ---- set orders -------------------------------------------------------------------------------------------

bool StrStoreW_Ptr_Less_NoCase::less(std::u16string_view a, std::u16string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const char16_t x = char16ToLower(a[i]);
        const char16_t y = char16ToLower(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// ---- lifetime and type ------------------------------------------------------------------------------------

VariableStore::~VariableStore() { releasePayload(); }

void* VariableStore::operator new(std::size_t bytes) { return kxNewObject(bytes); }
void VariableStore::operator delete(void* block) noexcept { kxDeleteObject(block); }

void VariableStore::operator delete(VariableStore* value, std::destroying_delete_t) noexcept {
    const std::uint16_t slot = value->carvedSlot_;
    value->~VariableStore();
    if (slot) ValueCarver::release(value, slot);
    else kxDeleteObject(value);
}

void VariableStore::releasePayload() noexcept {
    freePayload(type, data);
    if (isHeapType(type)) data = Data{};
}

void VariableStore::destruct_DATATYPE_100() {
    if (type <= kTypeHeapThreshold) return;
    if (!isHeapType(type)) throw Exception(u"VariableStore::destruct_DATATYPE_100(): not updated for new type?");
    freePayload(type, data);
}

void VariableStore::setType(std::uint8_t code) {
    PendingPayload fresh(code, makePayload(code));
    if (type > kTypeHeapThreshold) {
        destruct_DATATYPE_100();
        data = Data{};
    }
    type = code;
    if (isHeapType(code)) data = fresh.release();
}

void VariableStore::newProgramStore() {
    auto store = guardAllocation(u"VariableStore::newProgramStore()",
                            [] { return std::make_shared<const KXProgramStore>(); });
    setType(kTypeProgram);
    *data.program = std::move(store);
}

// ---- copying and moving -----------------------------------------------------------------------------------

VariableStore& VariableStore::operator=(const VariableStore& other) {
    if (this == &other) return *this;
    switch (other.type) {
    case kTypeNone:
        setType(kTypeNone);
        break;
    case kTypeString: {
        // The text is copied before the old payload goes, in case other lives inside it.
        const std::u16string_view source = viewOf(other.text.get());
        if (text) {
            text->setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        } else {
            text = std::make_unique<StrStoreW>(source);
        }
        setType(kTypeString);
        break;
    }
    case kTypeInt:
    case kTypeDouble:
    case kTypeNodePtr: {
        const Data copy = other.data;
        setType(other.type);
        data = copy;
        break;
    }
    case kTypeArray: {
        if (type == kTypeArray && data.array == other.data.array) break;
        std::unique_ptr<ArrayData> copy = copyArray(*other.data.array);
        setType(kTypeNone);
        type = kTypeArray;
        data.array = copy.release();
        break;
    }
    case kTypeSetCase: {
        if (type == kTypeSetCase && data.setCase == other.data.setCase) break;
        StringSetCase* copy = copySet(*other.data.setCase);
        setType(kTypeNone);
        type = kTypeSetCase;
        data.setCase = copy;
        break;
    }
    case kTypeSetNoCase: {
        if (type == kTypeSetNoCase && data.setNoCase == other.data.setNoCase) break;
        StringSetNoCase* copy = copySet(*other.data.setNoCase);
        setType(kTypeNone);
        type = kTypeSetNoCase;
        data.setNoCase = copy;
        break;
    }
    case kTypeLocation: {
        const SpecificLocationW where = *other.data.location;
        if (type != kTypeLocation) setType(kTypeLocation);
        *data.location = where;
        break;
    }
    case kTypeProgram: {
        ProgramRef shared = *other.data.program;   // raises the count before this value lets go of its own
        if (type != kTypeProgram) setType(kTypeProgram);
        *data.program = std::move(shared);
        break;
    }
    default:
        throw Exception(u"VariableStore::operator=(): not updated for new type " +
                        std::u16string(StrStoreW(static_cast<std::int32_t>(other.type)).view()) + u"?");
    }
    return *this;
}

void VariableStore::moveFrom(VariableStore& other) {
    if (this == &other) return;
    const std::uint8_t code = other.type;
    if (code > kTypeNodePtr && !isHeapType(code)) {
        throw Exception(u"VariableStore::moveFrom(): not updated for new type?");
    }
    // Take everything from other first: releasing this value's payload may delete other.
    const Data taken = other.data;
    std::unique_ptr<StrStoreW> takenText;
    if (code == kTypeString) {
        takenText = std::move(other.text);
        other.type = kTypeNone;
    } else if (isHeapType(code)) {
        other.type = kTypeNone;
        other.data = Data{};
    }
    setType(kTypeNone);
    switch (code) {
    case kTypeNone:
        break;
    case kTypeString:
        text = std::move(takenText);
        if (!text) text = std::make_unique<StrStoreW>();
        type = kTypeString;
        break;
    default:
        type = code;
        data = taken;
        break;
    }
}

VariableStore* VariableStore::cloneVariableStore(const VariableStore* source) {
    if (!source) return nullptr;
    auto copy = std::make_unique<VariableStore>();
    *copy = *source;
    return copy.release();
}

StrStoreExW* VariableStore::cloneStrStoreExW(const StrStoreExW* source) {
    if (!source) return nullptr;
    return new StrStoreExW(*source, kStrExactSize);
}

// ---- numbers and text -------------------------------------------------------------------------------------

std::int32_t VariableStore::getIntValue() const {
    switch (type) {
    case kTypeInt: return data.i;
    case kTypeDouble: return doubleToInt32(data.d);
    case kTypeString: return text ? getIntAndEnd(text->c_str(), nullptr) : 0;
    default: return 0;
    }
}

double VariableStore::getDoubleValue() const {
    switch (type) {
    case kTypeDouble: return data.d;
    case kTypeInt: return data.i;
    case kTypeString: return text ? readDecimalDouble(text->c_str()) : 0.0;
    default: return 0.0;
    }
}

void VariableStore::convertToInt() {
    const std::int32_t value = getIntValue();
    setType(kTypeInt);
    data.i = value;
}

void VariableStore::convertToDouble() {
    const double value = getDoubleValue();
    setType(kTypeDouble);
    data.d = value;
}

StrStoreW& VariableStore::getString() {
    if (!text) text = std::make_unique<StrStoreW>();
    switch (type) {
    case kTypeString: break;
    case kTypeInt:
        text->setString(nullptr);
        appendDecimal(*text, data.i);
        break;
    case kTypeDouble: text->setFormatted(data.d, u"%lf"); break;
    default: text->setString(nullptr); break;
    }
    return *text;
}

void VariableStore::convertToString() {
    getString();
    setType(kTypeString);
}

StrStoreW* VariableStore::getNumberString() {
    if (type != kTypeInt && type != kTypeDouble) return nullptr;
    return &getString();
}

StrStoreW& VariableStore::resetToString() {
    if (text) text->setString(nullptr);
    else text = std::make_unique<StrStoreW>();
    setType(kTypeString);
    return *text;
}

bool VariableStore::isEmpty() const noexcept {
    switch (type) {
    case kTypeNone: return true;
    case kTypeString: return !text || text->isEmpty();
    case kTypeInt: return data.i == 0;
    case kTypeDouble: return data.d == 0.0;
    case kTypeArray: return data.array->nextIndex == 0;
    default: return false;
    }
}

bool VariableStore::isEqual(const VariableStore& other) const noexcept {
    switch (type) {
    case kTypeNone: return true;
    case kTypeString: return viewOf(text.get()) == viewOf(other.text.get());
    case kTypeInt: return data.i == other.data.i;
    case kTypeNodePtr: return data.nodePtr == other.data.nodePtr;
    case kTypeDouble: return data.d == other.data.d;
    case kTypeLocation: return *data.location == *other.data.location;
    default: return false;
    }
}

void VariableStore::divide(const VariableStore& divisor, ErrorStoreW* errors) {
    if (type != kTypeDouble && divisor.type != kTypeDouble) {
        const std::int32_t dividend = getIntValue();
        const std::int32_t by = divisor.getIntValue();
        if (by == 0) {
            if (errors) errors->setError(kErrorIntDivisionByZero, u"division by 0 (zero)");
            return;
        }
        // The one quotient that does not fit traps on this processor; it wraps like the other results.
        const std::int32_t quotient =
            (dividend == std::numeric_limits<std::int32_t>::min() && by == -1) ? dividend : dividend / by;
        setType(kTypeInt);
        data.i = quotient;
        return;
    }
    const double dividend = getDoubleValue();
    const double by = divisor.getDoubleValue();
    if (by == 0.0) {
        if (errors) errors->setError(kErrorDoubleDivisionByZero, u"division by 0 (zero)");
        return;
    }
    setType(kTypeDouble);
    data.d = dividend / by;
}

// ---- arrays -----------------------------------------------------------------------------------------------

VariableStore* VariableStore::getArrayElement(std::int32_t index) {
    if (type != kTypeArray) setType(kTypeArray);
    // nextIndex cannot go beyond the largest int32, so neither can a slot.
    if (index < 0 || index == std::numeric_limits<std::int32_t>::max()) return nullptr;
    ArrayData& array = *data.array;
    const auto slot = static_cast<std::uint32_t>(index);
    if (VariableStore* element = array.values->getPointer(slot)) return element;
    auto element = std::make_unique<VariableStore>();
    if (!array.values->replacePointer(element.get(), slot, /*grow=*/true, 0)) return nullptr;
    if (array.nextIndex <= index) array.nextIndex = index + 1;
    return element.release();
}

VariableStore* VariableStore::getOrAddElement(const VariableStore& index) {
    if (index.type == kTypeString) {
        // Only an array holds elements, and an array is not replaced here, so the key stays valid even when
        // the index is an element of this value (or the value itself: setType leaves the text alone).
        static const StrStoreW kNoKey;
        if (type != kTypeArray) setType(kTypeArray);
        return getArrayElement(data.array->getKeyIndexStr(index.text ? *index.text : kNoKey));
    }
    if (index.type != kTypeInt || index.data.i < 0) return nullptr;
    return getArrayElement(index.data.i);
}

VariableStore* VariableStore::findElement(const VariableStore& index) const {
    if (type != kTypeArray) return nullptr;
    const ArrayData& array = *data.array;
    std::int32_t slot = -1;
    if (index.type == kTypeString) {
        if (!index.text || !array.findKeyStr(*index.text, slot)) return nullptr;
    } else if (index.type == kTypeInt) {
        slot = index.data.i;
    }
    if (slot < 0 || slot >= array.nextIndex) return nullptr;
    return array.values->getPointer(static_cast<std::uint32_t>(slot));
}

std::int32_t VariableStore::incrementBy(std::int32_t delta) {
    if (type != kTypeInt) {
        if (type != kTypeNone && type != kTypeString && type != kTypeArray) throw Exception(u"2012051701");
        convertToInt();
    }
    // Computed in 64 bits and wrapped to 32, as every integer operation of the script language.
    data.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(data.i) + delta));
    return data.i;
}

std::int32_t VariableStore::findTextInArray(std::u16string_view wanted, std::uint32_t start, bool caseSensitive) {
    const ArrayData& array = *data.array;
    const auto end = static_cast<std::uint32_t>(array.nextIndex);
    for (std::uint32_t slot = start; slot < end; ++slot) {
        VariableStore* element = array.values->getPointer(slot);
        if (!element) continue;
        const StrStoreW* candidate = nullptr;
        if (element->type == kTypeString) candidate = element->text.get();
        else if (element->type == kTypeInt || element->type == kTypeDouble) candidate = element->getNumberString();
        if (!candidate || candidate->length != wanted.size()) continue;
        if (caseSensitive ? candidate->view() == wanted : equalNoCase(candidate->view(), wanted)) {
            return static_cast<std::int32_t>(slot);
        }
    }
    return -1;
}

std::int32_t VariableStore::findInArray(const char16_t* wanted, std::uint32_t start, bool caseSensitive) {
    return guardWith(u"2011041203", [&]() -> std::int32_t {
        if (type != kTypeArray || data.array->nextIndex == 0 || !wanted) return -1;
        return findTextInArray(wanted, start, caseSensitive);
    });
}

std::int32_t VariableStore::findStrInArray(const StrStoreW& wanted, std::uint32_t start, bool caseSensitive) {
    return guardWith(u"2013010900", [&]() -> std::int32_t {
        if (type != kTypeArray || data.array->nextIndex == 0) return -1;
        return findTextInArray(wanted.view(), start, caseSensitive);
    });
}

void VariableStore::trimArrayStrings(int mode) {
    if (type != kTypeArray || (mode != kTrimWhiteSpace && mode != kTrimHtmlSpace)) return;
    // The nested arrays still to trim, in a list of their own rather than on the stack.
    guardAllocation(u"VariableStore::trimArrayStrings()", [&] {
        std::vector<ArrayData*> pending{data.array};
        while (!pending.empty()) {
            ArrayData* const array = pending.back();
            pending.pop_back();
            for (VariableStore* element : *array->values) {
                if (element->type == kTypeArray) {
                    pending.push_back(element->data.array);
                } else if (element->type == kTypeString && element->text) {
                    if (mode == kTrimWhiteSpace) element->text->trim();
                    else element->text->trimAsciiSpace();
                }
            }
        }
    });
}

void VariableStore::splitToArray(const StrStoreW& whole, const StrStoreW& separator) {
    // The old payload goes first, so splitting again reuses its memory. The text or the separator may be an
    // element of that payload: then they are copied before it goes.
    std::u16string textCopy, separatorCopy;
    std::u16string_view textView = whole.view();
    std::u16string_view sep = separator.view();
    if (isHeapType(type)) {
        textCopy.assign(textView);
        separatorCopy.assign(sep);
        textView = textCopy;
        sep = separatorCopy;
    }
    setType(kTypeNone);
    auto array = std::make_unique<ArrayData>();
    if (!sep.empty()) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t cut = textView.find(sep, from);
            const std::size_t pieceEnd = cut == std::u16string_view::npos ? textView.size() : cut;
            auto element = std::make_unique<VariableStore>();
            element->text = std::make_unique<StrStoreW>(textView.substr(from, pieceEnd - from));
            element->type = kTypeString;
            if (array->nextIndex == std::numeric_limits<std::int32_t>::max()) {
                throw EOutOfMemoryError(u"VariableStore::splitToArray(): too many pieces");
            }
            array->values->replacePointer(element.get(), static_cast<std::uint32_t>(array->nextIndex),
                                          /*grow=*/true, 0);
            element.release();
            ++array->nextIndex;
            if (cut == std::u16string_view::npos) break;
            from = cut + sep.size();
        }
    }
    type = kTypeArray;
    data.array = array.release();
}

void VariableStore::getArrayListText(StrStoreW& out, std::uint8_t flags) const {
    if (!(flags & kListAppend)) out.setString(nullptr);
    if (type != kTypeArray) return;
    const ArrayData& array = *data.array;
    const std::int32_t last = array.nextIndex - 1;
    const std::int32_t first = (flags & kListSkipFirst) ? 1 : 0;
    const std::int32_t count = (flags & kListSkipFirst) ? array.nextIndex - 1 : array.nextIndex;
    const bool joined = flags & (kListAnd | kListOr);
    for (std::int32_t slot = first; slot <= last; ++slot) {
        const VariableStore* element = array.values->getPointer(static_cast<std::uint32_t>(slot));
        if (!element || element->type != kTypeString) continue;
        if (slot == last && joined && count > 1) out.append((flags & kListAnd) ? u"and " : u"or ");
        if (!(flags & kListNoQuotes)) out.append(u"\"");
        if (element->text) out.append(*element->text);
        if (!(flags & kListNoQuotes)) out.append(u"\"");
        if (slot != last) out.append(joined && count == 2 && slot == last - 1 ? u" " : u", ");
    }
}

// ---- sets -------------------------------------------------------------------------------------------------

bool VariableStore::setContains(const char16_t* wanted) const {
    if (!wanted) return false;
    const std::u16string_view key(wanted);
    if (type == kTypeSetCase) return data.setCase->find(key) != data.setCase->end();
    if (type == kTypeSetNoCase) return data.setNoCase->find(key) != data.setNoCase->end();
    return false;
}

namespace {

template <class Set>
bool insertIntoSet(Set& set, std::u16string_view text) {
    if (set.find(text) != set.end()) return false;
    auto copy = guardAllocation(u"VariableStore::setInsert()", [&] { return std::make_unique<StrStoreW>(text); });
    guardAllocation(u"VariableStore::setInsert()", [&] { set.insert(copy.get()); });
    copy.release();   // the set owns it from here on
    return true;
}

}  // namespace

bool VariableStore::setInsert(std::u16string_view wanted) {
    if (type == kTypeSetCase) return insertIntoSet(*data.setCase, wanted);
    if (type == kTypeSetNoCase) return insertIntoSet(*data.setNoCase, wanted);
    return false;
}

// ---- display ----------------------------------------------------------------------------------------------

void VariableStore::appendValueText(StrStoreW& out) const {
    switch (type) {
    case kTypeString:
        out.append(u"'");
        if (text) out.append(*text);
        out.append(u"'");
        break;
    case kTypeInt: appendDecimal(out, data.i); break;
    case kTypeDouble: appendFormatted(out, data.d, u"%.2f"); break;
    case kTypeNodePtr: out.append(u"(nodeptr)"); break;
    case kTypeArray: out.append(u"(array)"); break;
    case kTypeLocation: out.append(u"(location)"); break;
    default: out.append(u"(undefined)"); break;
    }
}

namespace {

// The debug form of a value that is no array.
void appendScalarDebugText(StrStoreW& out, const VariableStore& value) {
    switch (value.type) {
    case VariableStore::kTypeString:
        if (value.text) out.append(*value.text);
        break;
    case VariableStore::kTypeInt: appendDecimal(out, value.data.i); break;
    case VariableStore::kTypeDouble: appendFormatted(out, value.data.d, u"%.2f"); break;
    case VariableStore::kTypeLocation:
        appendDecimal(out, value.data.location->line);
        out.append(u":");
        appendDecimal(out, value.data.location->column);
        break;
    default: break;
    }
}

// A string element of an array: between double quotes, with its special characters escaped.
void appendQuotedDebugText(StrStoreW& out, const VariableStore& element) {
    out.append(u"\"");
    for (const char16_t c : viewOf(element.text.get())) {
        switch (c) {
        case u'\t': out.append(u"\\t"); break;
        case u'\n': out.append(u"\\n"); break;
        case u'\r': out.append(u"\\r"); break;
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        default: out.append(&c, 1); break;
        }
    }
    out.append(u"\"");
}

}  // namespace

void VariableStore::appendValueDebugText(StrStoreW& out, const VariableStore& value) {
    if (value.type != kTypeArray) {
        appendScalarDebugText(out, value);
        return;
    }
    // The arrays being written, each with the next slot to write, innermost last.
    struct Open {
        const ArrayData* array;
        std::int32_t next;
    };
    guardAllocation(u"VariableStore::appendValueDebugText()", [&] {
        std::vector<Open> open{{value.data.array, 0}};
        out.append(u"array(");
        while (!open.empty()) {
            Open& top = open.back();
            if (top.next >= top.array->nextIndex) {
                out.append(u")");
                open.pop_back();
                continue;
            }
            const std::int32_t slot = top.next++;
            if (slot > 0) out.append(u", ");
            const VariableStore* element = top.array->values->getPointer(static_cast<std::uint32_t>(slot));
            if (!element) continue;
            if (element->type == kTypeString) {
                appendQuotedDebugText(out, *element);
            } else if (element->type == kTypeArray) {
                out.append(u"array(");
                open.push_back({element->data.array, 0});
            } else {
                appendScalarDebugText(out, *element);
            }
        }
    });
}

// ---- array payload ----------------------------------------------------------------------------------------

VariableStore::ArrayData::ArrayData() : values(std::make_unique<PointerArrayManagerT<VariableStore>>(true)) {}

VariableStore::ArrayData::ArrayData(PointerArrayManagerT<VariableStore>* carvedValues) noexcept
    : values(carvedValues), carvedLists_(kCarvedValues) {}

void VariableStore::ArrayData::deleteTree(ArrayData* array) noexcept {
    if (!array) return;
    array->nextToDelete_ = nullptr;
    while (array) {
        ArrayData* const current = array;
        array = current->nextToDelete_;
        if (current->values && current->values->owns) {
            for (VariableStore* element : *current->values) {
                if (element->type != kTypeArray || !element->data.array) continue;
                ArrayData* const nested = element->data.array;
                element->type = kTypeNone;
                element->data = Data{};
                nested->nextToDelete_ = array;
                array = nested;
            }
        }
        delete current;   // its elements hold no arrays now: deleting them goes no deeper
    }
}

VariableStore::ArrayData::~ArrayData() {
    if (keys && !keys->owns) {
        for (StrStoreExW* key : *keys) releaseSharedKey(key);
    }
    if (values && values->owns) destroyCarvedElements();
    // Lists in the payload's own block are destroyed in place; the block goes with the payload.
    if (carvedLists_ & kCarvedKeys) destroyCarvedKeyList();
    if (carvedLists_ & kCarvedValues) values.release()->~ValueList();
}

void VariableStore::ArrayData::destroyCarvedKeyList() noexcept {
    KeyList* const list = keys.release();
    if (carvedLists_ & kCarvedKeySlots) {
        // The slot block is part of the payload's block: the list must not free it.
        list->items = nullptr;
        list->allocated = 0;
        list->inarray = 0;
    }
    list->~KeyList();
    carvedLists_ &= static_cast<std::uint8_t>(~(kCarvedKeys | kCarvedKeySlots));
}

// Carved elements are destroyed here rather than deleted one by one by the list, so that each run of elements
// from the same block drops its holds at once.
void VariableStore::ArrayData::destroyCarvedElements() noexcept {
    char* block = nullptr;
    std::uint32_t holds = 0;
    const std::uint32_t end = values->extent();
    for (std::uint32_t i = 0; i < end; ++i) {
        auto* element = static_cast<VariableStore*>(values->items[i]);
        if (!element || !element->carvedSlot_) continue;
        values->items[i] = nullptr;
        char* const from = ValueCarver::blockOf(element, element->carvedSlot_);
        element->~VariableStore();
        ASAN_POISON_MEMORY_REGION(element, sizeof(VariableStore));
        if (from != block) {
            if (block) ValueCarver::releaseHolds(block, holds);
            block = from;
            holds = 0;
        }
        ++holds;
    }
    if (block) ValueCarver::releaseHolds(block, holds);
}

void* VariableStore::ArrayData::operator new(std::size_t bytes) { return kxNewObject(bytes); }
void VariableStore::ArrayData::operator delete(void* block) noexcept { kxDeleteObject(block); }

void VariableStore::ArrayData::operator delete(ArrayData* array, std::destroying_delete_t) noexcept {
    const std::uint16_t slot = array->carvedSlot_;
    array->~ArrayData();
    if (slot) ValueCarver::release(array, slot);
    else kxDeleteObject(array);
}

// Replaces shared keys by copies of the array's own, with room for one more; the shared ones are let go.
void VariableStore::ArrayData::ownKeys() {
    auto own = std::make_unique<PointerArrayManagerT<StrStoreExW>>(/*owning=*/true);
    own->reserveExactly(keys->inarray + 1);
    for (const StrStoreExW* key : *keys) {
        std::unique_ptr<StrStoreExW> copy(cloneStrStoreExW(key));
        copy->values[1] = 0;
        own->push(copy.get());   // cannot grow: the block has room for every key
        copy.release();
    }
    for (StrStoreExW* key : *keys) releaseSharedKey(key);
    if (carvedLists_ & kCarvedKeys) destroyCarvedKeyList();
    keys = std::move(own);
}

std::int32_t VariableStore::ArrayData::addKey(StrStoreExW* key) {
    assert(key && "a key list holds no empty keys");
    std::unique_ptr<StrStoreExW> owned(key);
    if (keys && !keys->owns) ownKeys();
    if (nextIndex == std::numeric_limits<std::int32_t>::max()) {
        throw EOutOfMemoryError(u"VariableStore::ArrayData::addKey(): no slot left");
    }
    if (!keys) keys = std::make_unique<PointerArrayManagerT<StrStoreExW>>(/*owning=*/true);
    const std::int32_t slot = nextIndex;
    owned->values[0] = slot;
    keys->push(owned.get());
    owned.release();
    try {
        auto element = std::make_unique<VariableStore>();
        values->replacePointer(element.get(), static_cast<std::uint32_t>(slot), /*grow=*/true, 0);
        element.release();
    } catch (...) {
        keys->removeAt(keys->inarray - 1);   // deletes the key just added
        throw;
    }
    ++nextIndex;
    return slot;
}

bool VariableStore::ArrayData::findKeyView(std::u16string_view wanted, std::int32_t& slot) const {
    if (!keys) return false;
    for (const StrStoreExW* key : *keys) {
        if (key->length == wanted.size() && key->view() == wanted) {
            slot = key->values[0];
            return true;
        }
    }
    return false;
}

bool VariableStore::ArrayData::findKey(const char16_t* wanted, int length, std::int32_t& slot) const {
    if (!wanted) return false;
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : char16Length(wanted);
    return findKeyView(std::u16string_view(wanted, n), slot);
}

bool VariableStore::ArrayData::findKeyStr(const StrStoreW& key, std::int32_t& slot) const {
    return findKeyView(key.view(), slot);
}

std::int32_t VariableStore::ArrayData::getKeyIndex(const char16_t* wanted, int length) {
    if (!wanted) throw Exception(u"2012052500");
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : char16Length(wanted);
    const std::u16string_view view(wanted, n);
    std::int32_t slot = 0;
    if (findKeyView(view, slot)) return slot;
    auto key = std::make_unique<StrStoreExW>();
    key->setStringAndStringLength(view.data(), static_cast<int>(view.size()));
    return addKey(key.release());
}

std::int32_t VariableStore::ArrayData::getKeyIndexStr(const StrStoreW& key) {
    std::int32_t slot = 0;
    if (findKeyView(key.view(), slot)) return slot;
    auto copy = std::make_unique<StrStoreExW>();
    copy->setStringAndStringLength(key.c_str(), static_cast<int>(key.length));
    return addKey(copy.release());
}

// ---- named value ------------------------------------------------------------------------------------------

VariableStoreWithName::VariableStoreWithName(std::u16string_view name) : name(name) {}

void* VariableStoreWithName::operator new(std::size_t bytes) { return kxNewObject(bytes); }
void VariableStoreWithName::operator delete(void* block) noexcept { kxDeleteObject(block); }
