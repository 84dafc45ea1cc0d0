// kxnodeclassw.cpp - the XML node tree: building, copying, attributes and children.
#include "support/kxnodeclassw.h"
#include "support/kxnodeclassw_p.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/numbercheck.h"
#include "platform/base/charclass.h"
#include "support/filestorew.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Equal length and equal code units.
bool sameName(const StrStoreW& entry, const char16_t* name, std::size_t length) noexcept {
    // The lengths are compared first, so a name matches as a whole: "ab" does not match the entry
    // "abc", and no more units are compared than the entry holds.
    return entry.length == length && char16CompareN(entry.c_str(), name, length) == 0;
}

bool sameNameNoCase(const StrStoreW& entry, const char16_t* name, std::size_t length) noexcept {
    return entry.length == length && char16CompareNoCaseN(entry.c_str(), name, length) == 0;
}

// Where the prefix declared by an attribute name starts: 5 (the empty prefix) for "xmlns", 6 for "xmlns:" and at
// least one character; -1 for a name that declares no namespace.
int namespacePrefixStart(const StrStoreW& name) noexcept {
    // The length test guards the reads of the buffer. The first unit has to be a lower-case x
    // while the rest is compared without case.
    if (name.length < 5 || name.buffer[0] != u'x' || char16CompareNoCaseN(name.c_str(), u"xmlns", 5) != 0) return -1;
    if (name.length == 5) return 5;
    // "xmlns:svg" has 9 units and gives 6, where "svg" starts. "xmlns:" alone has 6 units and
    // gives -1, as does "xmlnsfoo", whose sixth unit is no colon.
    return name.buffer[5] == u':' && name.length >= 7 ? 6 : -1;
}

using kxnode::PackedAttributes;
using kxnode::PackedEntry;
using kxnode::PackedLines;

// The payload kind sits in the low bits of the block's address; blocks from operator new are aligned to more.
constexpr std::uintptr_t kKindMask = 3;
static_assert(alignof(std::max_align_t) > kKindMask);

// A tag block: the KXNodeStuff_Tag and behind it a record header with room for recordBytes (header included).
KXNodeClassW::KXNodeStuff_Tag* newTagBlock(std::size_t recordBytes) {
    // One allocation holds both parts, so the record is found from the tag's address alone.
    // recordBytes must be at least sizeof(PackedAttributes), because the header is constructed in
    // that room below.
    void* block = ::operator new(sizeof(KXNodeClassW::KXNodeStuff_Tag) + recordBytes);
    auto* tag = new (block) KXNodeClassW::KXNodeStuff_Tag();
    new (tag + 1) PackedAttributes();
    return tag;
}

// The block came from a plain operator new that was larger than the tag, so a delete expression
// would not match it. The destructor is run by hand and the raw memory is given back after it.
void deleteTagBlock(KXNodeClassW::KXNodeStuff_Tag* tag) noexcept {
    tag->~KXNodeStuff_Tag();
    ::operator delete(tag);
}

// Lets a unique_ptr hold a tag block while it is being filled, so an exception on the way frees it
// by the matching route.
struct TagBlockDeleter {
    void operator()(KXNodeClassW::KXNodeStuff_Tag* tag) const noexcept { deleteTagBlock(tag); }
};
using TagBlock = std::unique_ptr<KXNodeClassW::KXNodeStuff_Tag, TagBlockDeleter>;

// An entry as setAttribute makes it from a name and a raw value (none when hasValue is false), at exact size.
std::unique_ptr<KXNodeAttributeStoreW> packedEntryObject(const PackedEntry& e) {
    auto entry = std::make_unique<KXNodeAttributeStoreW>();
    // setStringAndStringLength takes exactly the units given, zeros among them included, and ends them.
    entry->setStringAndStringLength(e.name.data(), static_cast<int>(e.name.size()));
    // A missing value and an empty one are different: without hasValue the entry gets the flag and
    // no rawValue, while an empty value gets a rawValue of length 0.
    entry->setNoValue(!e.hasValue);
    if (e.hasValue) {
        auto raw = std::make_unique<StrStoreExW>();
        raw->setStringAndStringLength(e.value.data(), static_cast<int>(e.value.size()));
        entry->rawValue = std::move(raw);
    }
    entry->shrinkToFit();
    if (entry->rawValue) entry->rawValue->shrinkToFit();
    return entry;
}

// The namespace an entry declares, or null.
std::unique_ptr<KXNodeNamespaceW> declaredNamespace(KXNodeAttributeStoreW& entry) {
    // With "xmlns:svg" the start is 6, and the prefix takes the remaining 9 - 6 = 3 units. Plain
    // "xmlns" gives 5 - 5 = 0 units, the empty prefix.
    const int prefixStart = namespacePrefixStart(entry);
    if (prefixStart < 0) return nullptr;
    auto declared = std::make_unique<KXNodeNamespaceW>();
    // This pointer is borrowed: the namespace record must be gone before the attribute is deleted.
    declared->attribute = &entry;
    declared->prefix.setStringAndStringLength(entry.c_str() + prefixStart,
                                              static_cast<int>(entry.length) - prefixStart);
    if (const StrStoreW* uri = entry.getValue()) declared->uri = *uri;
    return declared;
}

// True when the tag has a name: a live record has at least one entry, built entries have entry 0.
bool tagHasName(const KXNodeClassW::KXNodeStuff_Tag& t) noexcept {
    // Callers need this besides tagNameView, which returns an empty view both for a tag without a
    // name and for a node that is no tag.
    const PackedAttributes& record = kxnode::recordOf(t);
    return record.live ? record.count > 0 : t.tagName != nullptr;
}

// Appends an entry to a tag; the first becomes its name. A namespace that cannot be recorded leaves the
// entry in place.
KXNodeAttributeStoreW* appendEntry(KXNodeClassW::KXNodeStuff_Tag& t, std::unique_ptr<KXNodeAttributeStoreW> entry,
                                   std::unique_ptr<KXNodeNamespaceW> declared) {
    // Ownership passes to the array in two steps, push and then release. Releasing first would
    // leak the entry if push threw.
    t.attributes.push(entry.get());   // may throw: entry is still ours
    KXNodeAttributeStoreW* added = entry.release();
    // The tag name is entry 0 itself and not a copy, which is why searches for attributes start at
    // entry 1.
    if (!t.tagName) t.tagName = added;
    if (declared) {
        t.namespaces.push(declared.get());
        declared.release();
    }
    return added;
}

}  // namespace

// ---- KXNodeAttributeStoreW ------------------------------------------------------------------------------

KXNodeAttributeStoreW::KXNodeAttributeStoreW(const KXNodeAttributeStoreW& source)
    : StrStoreExW(source),
      decodedValue(source.decodedValue ? std::make_unique<StrStoreW>(*source.decodedValue) : nullptr),
      rawValue(source.rawValue ? std::make_unique<StrStoreExW>(*source.rawValue) : nullptr),
      plain(source.plain) {}

// The flag shares values[0] with other bits, so it is tested and changed by mask, and setNoValue
// leaves those bits as they are.
bool KXNodeAttributeStoreW::hasNoValue() const noexcept { return (values[0] & kNoValue) != 0; }

void KXNodeAttributeStoreW::setNoValue(bool on) noexcept {
    values[0] = on ? (values[0] | kNoValue) : (values[0] & ~kNoValue);
}

// Decodes on first use and keeps the result, so even this const call can write to the entry. The
// raw value "a&amp;b" is decoded into a second string, "a&b", while "ab" has nothing to decode:
// plain is set and the raw string itself is returned. Null means that the entry has no value.
const StrStoreW* KXNodeAttributeStoreW::getValue() const {
    if (plain) return rawValue.get();
    if (decodedValue) return decodedValue.get();
    if (!rawValue) return nullptr;
    if (!rawValue->containsChar(u'&')) {
        plain = 1;
        return rawValue.get();
    }
    // The decoding works on a copy, so rawValue keeps the text as it was given. decodedValue is
    // set after the decoding has succeeded; a failure leaves the entry ready for another try.
    auto decoded = std::make_unique<StrStoreW>(*rawValue);
    decoded->decodeEntities();
    decodedValue = std::move(decoded);
    return decodedValue.get();
}

// ---- payloads ------------------------------------------------------------------------------------------

KXNodeClassW::KXNodeStuff_Text_Multi::KXNodeStuff_Text_Multi() = default;
KXNodeClassW::KXNodeStuff_Text_Multi::~KXNodeStuff_Text_Multi() = default;

// ---- building ------------------------------------------------------------------------------------------

KXNodeClassW::KXNodeClassW() = default;

// Children are deleted by their array, each destroying its own subtree; the reader keeps trees within
// kMaxDepth levels, so this recursion has a fixed bound for every tree read from a file.
KXNodeClassW::~KXNodeClassW() { freePayload(); }

// Empties all places where a payload can live: the block behind payload_, the single text and the
// built lines. Type and isTag are left alone, so callers that change the kind set them afterwards.
void KXNodeClassW::freePayload() noexcept {
    // An inline text keeps its units in the word itself. Its bits must not be taken for an
    // address, so the word is cleared before the block pointer is worked out.
    if (payload_ & kxnode::kInlineLines) payload_ = 0;   // nothing held outside the word
    const std::uintptr_t kind = payload_ & kKindMask;
    void* block = reinterpret_cast<void*>(payload_ & ~kKindMask);
    payload_ = 0;
    if (kind == static_cast<std::uintptr_t>(kTypeTag)) deleteTagBlock(static_cast<KXNodeStuff_Tag*>(block));
    // The kind alone does not prove that there is a block: once the lines are built, the word
    // holds the kind bits with no address.
    if (kind == static_cast<std::uintptr_t>(kTypeTextMulti) && block) ::operator delete(block);
    textOne_.text.reset();
    textMulti_.lines.reset();
}

// Gives the node an empty payload of the new kind and drops the old one. Children, flags and
// errors stay. A tag gets a block with room for just the record header, as its entries will be
// built one by one.
void KXNodeClassW::setType(std::int32_t newType) {
    TagBlock tagBlock;
    // The one step that can throw comes before freePayload, so a failed allocation leaves the node
    // with its old type and content.
    if (newType == kTypeTag) tagBlock.reset(newTagBlock(sizeof(PackedAttributes)));
    freePayload();
    if (newType == kTypeTextOne || newType == kTypeTextMulti) payload_ = static_cast<std::uintptr_t>(newType);
    // The block's address has its low bits clear, so the kind can be joined to it with a bitwise
    // or; tagStuff masks it off again.
    if (tagBlock) payload_ = reinterpret_cast<std::uintptr_t>(tagBlock.release()) | kTypeTag;
    type = newType;
    isTag = newType == kTypeTag ? 1 : 0;
}

// Takes a whole tag in packed form. lengths holds two numbers an entry, the units of the name and
// of the value, and texts holds the strings in the same order, each with its ending zero. An entry
// without a value has kPackedNoValue as its second number and no value text at all.
void KXNodeClassW::adoptPackedTag(const std::uint32_t* lengths, std::uint32_t count, std::u16string_view texts) {
    assert(count > 0 && lengths[1] == kxnode::kPackedNoValue && "the tag name comes first, without a value");
    // The tag name stays two bytes a unit, so it can be looked at in place; the other texts of most files are
    // Latin-1 and take one byte a unit.
    const std::size_t nameUnits = std::size_t{lengths[0]} + 1;
    const std::u16string_view rest = texts.substr(nameUnits);
    const bool narrow = std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c < 0x100; });
    // For a tag a with b="1" the texts are "a", "b" and "1" with their zeros. nameUnits is 2 and
    // rest has 4 units, which makes 4 + 4 = 8 bytes when narrow and 4 + 8 = 12 when not.
    const std::size_t textBytes = nameUnits * sizeof(char16_t) + rest.size() * (narrow ? 1 : sizeof(char16_t));
    TagBlock block(newTagBlock(PackedAttributes::bytesFor(count, textBytes)));
    PackedAttributes& record = kxnode::recordOf(*block);
    record.count = count;
    record.textBytes = static_cast<std::uint32_t>(textBytes);
    // While live is set, the record and not the attributes array holds the tag's entries.
    record.live = 1;
    record.declaresNamespaces = 1;
    record.narrow = narrow ? 1 : 0;
    auto* at = reinterpret_cast<char*>(&record + 1);
    std::memcpy(at, lengths, 2 * std::size_t{count} * sizeof(std::uint32_t));
    at += 2 * std::size_t{count} * sizeof(std::uint32_t);
    std::memcpy(at, texts.data(), nameUnits * sizeof(char16_t));
    at += nameUnits * sizeof(char16_t);
    if (narrow) {
        // Each unit is below 0x100 here, so one byte holds it. Readers have to go back through
        // unsigned char, or units from 0x80 up would turn negative where char is signed.
        for (const char16_t c : rest) *at++ = static_cast<char>(static_cast<unsigned char>(c));
    } else if (!rest.empty()) {
        std::memcpy(at, rest.data(), rest.size() * sizeof(char16_t));
    }
    // The old payload goes after the new block is complete, so a failed allocation above changes
    // nothing in the node.
    freePayload();
    payload_ = reinterpret_cast<std::uintptr_t>(block.release()) | kTypeTag;
    type = kTypeTag;
    isTag = 1;
}

// A copy of a live record; its entries declare no namespaces when built, as copied entries do not.
void KXNodeClassW::adoptRecordCopy(const void* source) {
    const auto& from = *static_cast<const PackedAttributes*>(source);
    TagBlock block(newTagBlock(from.bytes()));
    // The record is one run of plain data without pointers, so its header, lengths and texts are
    // copied in one go. The copied header brings live = 1 with it.
    std::memcpy(static_cast<void*>(&kxnode::recordOf(*block)), &from, from.bytes());
    kxnode::recordOf(*block).declaresNamespaces = 0;
    freePayload();
    payload_ = reinterpret_cast<std::uintptr_t>(block.release()) | kTypeTag;
    type = kTypeTag;
    isTag = 1;
}

// Gives the tag block without building entries, so callers have to check the record's live flag
// before they rely on attributes or tagName. tag() is the variant that builds them first.
KXNodeClassW::KXNodeStuff_Tag* KXNodeClassW::tagStuff() const noexcept {
    if ((payload_ & kKindMask) != static_cast<std::uintptr_t>(kTypeTag)) return nullptr;
    return reinterpret_cast<KXNodeStuff_Tag*>(payload_ & ~kKindMask);
}

// Kind bits with nothing else in the word mean that the text is not packed: it is either in
// textMulti_.lines or not there.
bool KXNodeClassW::hasPackedLines() const noexcept {
    return (payload_ & kKindMask) == static_cast<std::uintptr_t>(kTypeTextMulti) && (payload_ & ~kKindMask) != 0;
}

// The caller supplies buffer for a text held inline and keeps it for as long as the view is used,
// as unpackLines does.
kxnode::LinesView KXNodeClassW::packedLinesView(std::u16string& buffer) const {
    assert(hasPackedLines() && "a text held packed");
    if (payload_ & kxnode::kInlineLines) return kxnode::inlineLinesView(payload_, buffer);
    return reinterpret_cast<const PackedLines*>(payload_ & ~kKindMask)->view();
}

// Reads the name where it lies, so looking for a child by name does not unpack each sibling. The
// view points into the record or into entry 0 and ends with them; replacing the node's payload
// makes it invalid.
std::u16string_view KXNodeClassW::tagNameView() const noexcept {
    const KXNodeStuff_Tag* t = tagStuff();
    if (!t) return {};
    const PackedAttributes& record = kxnode::recordOf(*t);
    if (record.live) {
        return record.count ? std::u16string_view(record.texts(), record.lengths()[0]) : std::u16string_view();
    }
    return t->tagName ? t->tagName->view() : std::u16string_view();
}

// Turns a live record into entry objects the first time someone needs them. The method is const
// because the node's meaning stays the same, but it writes to the block and can throw. Once live
// is 0 a further call returns at once.
void KXNodeClassW::unpackAttributes() const {
    KXNodeStuff_Tag* t = tagStuff();
    if (!t) return;
    PackedAttributes& record = kxnode::recordOf(*t);
    if (!record.live) return;
    // The entries are built as the reader built them before it kept a record; a failure takes back what was
    // added, so the record still holds the tag.
    try {
        t->attributes.reserveExactly(record.count);
        kxnode::forEachPacked(record, [&](const PackedEntry& e) {
            std::unique_ptr<KXNodeAttributeStoreW> entry = packedEntryObject(e);
            std::unique_ptr<KXNodeNamespaceW> declared =
                record.declaresNamespaces ? declaredNamespace(*entry) : nullptr;
            appendEntry(*t, std::move(entry), std::move(declared));
            return true;
        });
    } catch (...) {
        // Namespaces go first because they point at attributes. tagName is cleared too: if it
        // stayed set, appendEntry would not set it on the next try and it would point at a deleted
        // entry.
        t->namespaces.deleteAllItems();
        t->attributes.deleteAllItems();
        t->tagName = nullptr;
        throw;
    }
    // This comes last: until every entry is in place, the record remains the valid form of the
    // tag.
    record.live = 0;
}

// Replaces the packed pieces with a FileStoreW. The new store is filled aside, so an exception
// while the lines are added leaves the packed text in place.
void KXNodeClassW::unpackLines() const {
    if (!hasPackedLines()) return;
    std::u16string buffer;
    const kxnode::LinesView packed = packedLinesView(buffer);
    // The calls the reader makes when it reads such a text into a store of its own.
    auto lines = std::make_unique<FileStoreW>();
    lines->clear();
    packed.forEachPiece([&](std::u16string_view piece, bool last) {
        // The last piece is left open if the packed text was, so a final line without an end does
        // not gain one.
        lines->addTextCopy(piece, FileStoreW::kAddDecodeEntities |
                                      (last && packed.lastOpen ? FileStoreW::kAddLeaveOpen : 0));
    });
    try {
        lines->shrinkArrayLength();
    } catch (const EOutOfMemoryError&) {
        // the list keeps the block it has
    }
    // The packed pieces go and the built lines take their place.
    auto& self = const_cast<KXNodeClassW&>(*this);
    // The order matters twice. The view reads from the block, so the block can go only after all
    // pieces are added; and freePayload also resets textMulti_.lines, so the new store is moved in
    // after it.
    self.freePayload();
    self.payload_ = static_cast<std::uintptr_t>(kTypeTextMulti);
    textMulti_.lines = std::move(lines);
}

KXNodeClassW::KXNodeStuff_Text_One* KXNodeClassW::textOne() const noexcept {
    return (payload_ & kKindMask) == static_cast<std::uintptr_t>(kTypeTextOne) ? &textOne_ : nullptr;
}

// Unlike textOne this may allocate, and so throw, because packed lines are built before the
// payload is handed out. For any other kind of node the result is null.
KXNodeClassW::KXNodeStuff_Text_Multi* KXNodeClassW::textMulti() const {
    if ((payload_ & kKindMask) != static_cast<std::uintptr_t>(kTypeTextMulti)) return nullptr;
    unpackLines();
    return &textMulti_;
}

KXNodeClassW::KXNodeStuff_Tag* KXNodeClassW::tag() const {
    unpackAttributes();
    return tagStuff();
}

// The caller gets the node's own array. The entries are built first, since the array of a live
// record is still empty.
PointerArrayManagerT<KXNodeAttributeStoreW>* KXNodeClassW::attributes() const {
    KXNodeStuff_Tag* t = tag();
    return t ? &t->attributes : nullptr;
}

const KXNodeAttributeStoreW* KXNodeClassW::tagName() const {
    const KXNodeStuff_Tag* t = tag();
    return t ? t->tagName : nullptr;
}

// ---- children ------------------------------------------------------------------------------------------

void KXNodeClassW::adoptChild(std::unique_ptr<KXNodeClassW> child) {
    if (!children) children = std::make_unique<PointerArrayManagerT<KXNodeClassW>>(/*owning=*/true);
    const std::int32_t slot = children->push(child.get());   // may throw: child is still ours
    child->parent = this;
    // index remembers the slot, which lets removeChild find the child without a search.
    child->index = slot;
    child.release();
}

// With kAddExisting a child of exactly this name is returned instead of a second one. Without a
// name the new child stays untyped; with one, setAttribute makes it a tag whose entry 0 is the
// name.
KXNodeClassW* KXNodeClassW::addChild(const char16_t* name, std::uint32_t flags) {
    if ((flags & kAddExisting) && name) {
        if (KXNodeClassW* existing = findChild(name, 1)) return existing;
    }
    auto child = std::make_unique<KXNodeClassW>();
    if (name) child->setAttribute(name, nullptr, kAttrNoValue);
    KXNodeClassW* added = child.get();
    adoptChild(std::move(child));
    return added;
}

bool KXNodeClassW::removeChild(KXNodeClassW* child) {
    if (!child || !children) return false;
    // The stored index is tried first and checked against the array. If it is out of range or
    // names another child, the array is searched, and a node that is not a child here gives false.
    std::int32_t at = child->index;
    if (at < 0 || static_cast<std::uint32_t>(at) >= children->inarray ||
        (*children)[static_cast<std::uint32_t>(at)] != child) {
        at = children->indexOf(child);
    }
    if (at < 0) return false;
    children->removeAt(static_cast<std::uint32_t>(at));
    // The children behind the gap have moved down one slot. Removing slot 1 of 4 leaves those from
    // slots 2 and 3 at 1 and 2, and their index has to follow.
    for (std::uint32_t i = static_cast<std::uint32_t>(at); i < children->inarray; ++i) (*children)[i]->index -= 1;
    return true;
}

int KXNodeClassW::removeChildren(const char16_t* name) {
    if (!name || !children) return 0;
    const std::size_t length = char16Length(name);
    int removed = 0;
    for (std::uint32_t i = 0; i < children->inarray;) {
        KXNodeClassW* c = (*children)[i];
        // tagHasName is asked as well because a nameless tag gives an empty view, which would
        // otherwise match an empty name.
        if (c->tagStuff() && tagHasName(*c->tagStuff()) && c->tagNameView() == std::u16string_view(name, length)) {
            // i stays where it is, since the next child has moved into this slot. With children a,
            // b, a and the name "a", slot 0 is removed, b is passed, slot 1 is removed, and the
            // result is 2.
            removeChild(c);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

// Returns the first direct child that matches; deeper levels are not searched. The comparison
// heeds case for exact == 1 and ignores it for other values. Names are read through tagNameView,
// so the children stay packed.
KXNodeClassW* KXNodeClassW::findChild(const char16_t* name, int exact) const {
    if (!name || !children) return nullptr;
    const std::size_t length = char16Length(name);
    for (KXNodeClassW* c : *children) {
        if (!c->tagStuff() || !tagHasName(*c->tagStuff())) continue;
        const std::u16string_view n = c->tagNameView();
        if (n.size() != length) continue;
        const int order =
            exact == 1 ? char16CompareN(n.data(), name, length) : char16CompareNoCaseN(n.data(), name, length);
        if (order == 0) return c;
    }
    return nullptr;
}

// ---- copying -------------------------------------------------------------------------------------------

KXNodeClassW& KXNodeClassW::operator=(const KXNodeClassW& source) {
    if (&source == this) return *this;
    // The copy is built aside and moved in, so an attachment found deep in the source or a failed allocation
    // leaves this node as it was.
    KXNodeClassW copy;
    copy.copyTreeFrom(source);
    takeContentOf(copy);
    parent = nullptr;
    index = -1;
    return *this;
}

// Fills a fresh node; recursion per level is bounded by the depth the reader allows.
void KXNodeClassW::copyTreeFrom(const KXNodeClassW& source) {
    // A node with an attachment cannot be copied. The check runs for each node of the subtree, so
    // one deep inside stops the whole copy.
    if (source.attachment) throw Exception(u"2012061302");
    if (source.errors) errors = std::make_unique<ErrorStoreW>(*source.errors);
    flags = source.flags;
    setType(source.type);
    userValue = source.userValue;
    if (const KXNodeStuff_Tag* sourceTag = source.tagStuff()) {
        const PackedAttributes& record = kxnode::recordOf(*sourceTag);
        if (record.live) {
            // The record is copied as it is, without building entries in either node. It takes the
            // place of the empty tag block that setType has just made.
            adoptRecordCopy(&record);
        } else {
            KXNodeStuff_Tag& t = *tagStuff();
            for (const KXNodeAttributeStoreW* a : sourceTag->attributes) {
                // The first entry appended becomes the tag name, so copying in array order keeps
                // it at entry 0. Passing null records no namespace, as with a copied record.
                appendEntry(t, std::make_unique<KXNodeAttributeStoreW>(*a), nullptr);
            }
        }
    } else if (source.textOne() && source.textOne_.text) {
        textOne_.text = std::make_unique<StrStoreExW>(*source.textOne_.text);
    } else if (source.hasPackedLines()) {
        if (source.payload_ & kxnode::kInlineLines) {
            // An inline text lies wholly in the word, so copying the word copies the text.
            payload_ = source.payload_;
        } else {
            const auto* packed = reinterpret_cast<const PackedLines*>(source.payload_ & ~kKindMask);
            const std::size_t bytes = sizeof(PackedLines) + std::size_t{packed->units} * sizeof(char16_t);
            void* block = ::operator new(bytes);
            std::memcpy(block, packed, bytes);
            // setType left only the kind bits in payload_, so there is no block to free before
            // this assignment.
            payload_ = reinterpret_cast<std::uintptr_t>(block) | kTypeTextMulti;
        }
    } else if ((source.payload_ & kKindMask) == static_cast<std::uintptr_t>(kTypeTextMulti) &&
               source.textMulti_.lines) {
        // The built lines are read from the member directly; textMulti() is not needed, because
        // the packed case has been dealt with above.
        textMulti_.lines = std::make_unique<FileStoreW>();
        *textMulti_.lines = *source.textMulti_.lines;
    }
    if (!source.children) return;
    for (const KXNodeClassW* c : *source.children) {
        auto copy = std::make_unique<KXNodeClassW>();
        copy->copyTreeFrom(*c);
        adoptChild(std::move(copy));
    }
}

// Moves the content over but leaves parent and index to the caller. It cannot fail, which is what
// lets operator= do all risky work on the copy beforehand.
void KXNodeClassW::takeContentOf(KXNodeClassW& other) noexcept {
    isTag = other.isTag;
    type = other.type;
    flags = other.flags;
    attachment = std::move(other.attachment);
    children = std::move(other.children);
    userValue = other.userValue;
    // freePayload also clears textOne_ and textMulti_, so it has to come before the texts are
    // moved in.
    freePayload();
    // The other node is left with 0, so its destructor does not free the block a second time.
    payload_ = std::exchange(other.payload_, 0);
    textOne_.text = std::move(other.textOne_.text);
    textMulti_.lines = std::move(other.textMulti_.lines);
    errors = std::move(other.errors);
    if (children) {
        // The children still point at the node they were taken from, which in operator= is a local
        // that ends with the call.
        for (KXNodeClassW* c : *children) c->parent = this;
    }
}

// ---- attributes ----------------------------------------------------------------------------------------

KXNodeAttributeStoreW* KXNodeClassW::setAttribute(const void* name, int nameKind, const void* value,
                                                  std::uint32_t flags) {
    // The entry is completed before the node is touched, so a failed allocation while its texts
    // are copied leaves the node unchanged.
    auto entry = std::make_unique<KXNodeAttributeStoreW>();
    if (name) {
        if (nameKind == kNameText) {
            entry->setString(static_cast<const char16_t*>(name));
        } else if (nameKind == kNameStrStoreEx) {
            static_cast<StrStoreExW&>(*entry) = *static_cast<const StrStoreExW*>(name);
        } else if (nameKind == kNameStrStore) {
            static_cast<StrStoreW&>(*entry) = *static_cast<const StrStoreW*>(name);
        }
    }
    // A null value means no value, whatever the flags say. This also keeps the casts below from
    // reading through null.
    if (!value) flags |= kAttrNoValue;
    // The flag is this call's to decide, whatever owner values a located name brought along.
    entry->setNoValue((flags & kAttrNoValue) != 0);
    if (flags & kAttrNoValue) {
        // No value is stored.
    } else if (flags & kAttrValueDecoded) {
        // A decoded value is stored as it stands and is not decoded again: "a&amp;b" given with
        // kAttrValueDecoded stays those seven units. Without that flag it goes to rawValue, and
        // getValue turns it into "a&b".
        if (flags & kAttrValueStrStoreEx) {
            entry->decodedValue = std::make_unique<StrStoreW>(*static_cast<const StrStoreExW*>(value));
        } else if (flags & kAttrValueStrStore) {
            entry->decodedValue = std::make_unique<StrStoreW>(*static_cast<const StrStoreW*>(value));
        } else {
            entry->decodedValue = std::make_unique<StrStoreW>(static_cast<const char16_t*>(value));
        }
    } else {
        auto raw = std::make_unique<StrStoreExW>();
        if (flags & kAttrValueStrStoreEx) {
            *raw = *static_cast<const StrStoreExW*>(value);
        } else if (flags & kAttrValueStrStore) {
            static_cast<StrStoreW&>(*raw) = *static_cast<const StrStoreW*>(value);
        } else {
            raw->setString(static_cast<const char16_t*>(value));
        }
        entry->rawValue = std::move(raw);
    }

    // Names and values are mostly short and live as long as the tree: keep them at their exact size.
    entry->shrinkToFit();
    if (entry->rawValue) entry->rawValue->shrinkToFit();

    std::unique_ptr<KXNodeNamespaceW> declared = declaredNamespace(*entry);

    // A node that was no tag loses its text here. On a new tag the entry added below becomes the
    // name, so the first call for a node sets its tag name and later calls add attributes.
    if (!isTag) setType(kTypeTag);
    unpackAttributes();   // the new entry goes behind those read
    return appendEntry(*tagStuff(), std::move(entry), std::move(declared));
}

// Returns 0 when the attribute is missing and may not be added, 1 when an existing one got the new
// value, and 2 when it was added. The value is taken as decoded text, so an "&" in it is literal.
int KXNodeClassW::setAttributeValue(const char16_t* name, const char16_t* value, std::uint32_t flags) {
    KXNodeAttributeStoreW* entry = findAttribute(name, kFindSkipTagName);
    if (!entry) {
        if (!(flags & kAttrAddMissing) || !name) return 0;
        setAttribute(name, kNameText, value, kAttrValueDecoded);
        return 2;
    }
    // The copy is made before the old value goes: value may point into this very entry's text, and
    // a failed allocation then changes nothing.
    std::unique_ptr<StrStoreW> decoded = value ? std::make_unique<StrStoreW>(value) : nullptr;
    entry->rawValue.reset();
    // If plain stayed set, getValue would return rawValue, which is now null, and the new text
    // would not be seen.
    entry->plain = 0;
    entry->decodedValue = std::move(decoded);
    return 1;
}

KXNodeAttributeStoreW* KXNodeClassW::findAttribute(const char16_t* name, std::uint32_t flags) const {
    const KXNodeStuff_Tag* t = name ? tag() : nullptr;
    if (!t) return nullptr;
    const std::size_t length = char16Length(name);
    // Entry 0 is the tag name. Without kFindSkipTagName it takes part in the search, so a tag can
    // be found by its own name.
    for (std::uint32_t i = (flags & kFindSkipTagName) ? 1 : 0; i < t->attributes.inarray; ++i) {
        KXNodeAttributeStoreW* a = t->attributes[i];
        if (sameName(*a, name, length)) return a;
    }
    return nullptr;
}

bool KXNodeClassW::removeAttribute(const char16_t* name) {
    // The tag name is skipped, so it cannot be removed this way and tagName does not lose its
    // entry. The search has also built the entries, so tagStuff() below gives a filled array.
    KXNodeAttributeStoreW* entry = findAttribute(name, kFindSkipTagName);
    if (!entry) return false;
    // A namespace record only borrows its attribute: it goes first, so it never points at a deleted one.
    KXNodeStuff_Tag& t = *tagStuff();
    PointerArrayManagerT<KXNodeNamespaceW>& spaces = t.namespaces;
    for (std::uint32_t i = 0; i < spaces.inarray;) {
        if (spaces[i]->attribute == entry) {
            spaces.removeAt(i);
        } else {
            ++i;
        }
    }
    t.attributes.remove(entry);
    return true;
}

KXNodeAttributeStoreW* KXNodeClassW::findAttributeNoCase(const char16_t* name, std::uint32_t flags) const {
    const KXNodeStuff_Tag* t = name ? tag() : nullptr;
    if (!t) return nullptr;
    const std::size_t length = char16Length(name);
    for (std::uint32_t i = (flags & kFindSkipTagName) ? 1 : 0; i < t->attributes.inarray; ++i) {
        KXNodeAttributeStoreW* a = t->attributes[i];
        if (!sameNameNoCase(*a, name, length)) continue;
        if (flags & kFindNotBlank) {
            const StrStoreW* v = a->getValue();
            // With kFindNotBlank a match that is missing its value or has only spaces does not end
            // the search; a later entry of the same name can still be returned.
            if (!v || !isNotBlank(v->c_str())) continue;
        }
        return a;
    }
    return nullptr;
}

// The name is given with its length and needs no ending zero. A null name or a negative length
// gives null. A null result does not tell a missing attribute from one without a value;
// peekAttribute does.
const char16_t* KXNodeClassW::getAttributeValue(const char16_t* name, int nameLength) const {
    const KXNodeStuff_Tag* t = name && nameLength >= 0 ? tag() : nullptr;
    if (!t) return nullptr;
    for (std::uint32_t i = 1; i < t->attributes.inarray; ++i) {
        const KXNodeAttributeStoreW* a = t->attributes[i];
        // The first entry of this name decides, even if it has no value.
        if (!sameName(*a, name, static_cast<std::size_t>(nameLength))) continue;
        const StrStoreW* v = a->getValue();
        return v ? v->c_str() : nullptr;
    }
    return nullptr;
}

const char16_t* KXNodeClassW::getAttributeValue(const char16_t* name) const {
    return getAttributeValue(name, static_cast<int>(char16Length(name)));
}

const StrStoreW* KXNodeClassW::getAttributeValueObject(const char16_t* name, std::uint32_t flags) const {
    const KXNodeAttributeStoreW* a =
        (flags & kFindNoCase) ? findAttributeNoCase(name, kFindSkipTagName) : findAttribute(name, kFindSkipTagName);
    if (!a) return nullptr;
    const StrStoreW* v = a->getValue();
    // With kFindDigitsOnly a value that is not all digits is treated like a missing one, so
    // getAttributeInt then returns -1.
    if (v && (flags & kFindDigitsOnly) && !isAllDigits(v->c_str())) return nullptr;
    return v;
}

// Looks up one attribute without building the entries of a packed tag. value may be null when only
// the answer matters, and it is written only when the result is kPeekValue.
int KXNodeClassW::peekAttribute(const char16_t* name, StrStoreW* value) const {
    const KXNodeStuff_Tag* t = name ? tagStuff() : nullptr;
    if (!t) return kPeekMissing;
    const PackedAttributes& record = kxnode::recordOf(*t);
    if (!record.live) {
        const KXNodeAttributeStoreW* a = findAttribute(name, kFindSkipTagName);
        if (!a) return kPeekMissing;
        const StrStoreW* v = a->getValue();
        if (!v) return kPeekNoValue;
        if (value) *value = *v;
        return kPeekValue;
    }
    // The record is walked in place: only the value found is widened and copied.
    const std::u16string_view wanted(name, char16Length(name));
    const std::uint32_t* lengths = record.lengths();
    if (record.count == 0) return kPeekMissing;
    const std::size_t unit = record.narrow ? 1 : sizeof(char16_t);
    // The tag name takes two bytes a unit even in a narrow record, so the step over it is made on
    // char16_t; from there on unit gives the step.
    const char* at = reinterpret_cast<const char*>(record.texts() + lengths[0] + 1);
    const auto sameText = [&](const char* text, std::uint32_t n) {
        if (n != wanted.size()) return false;
        if (!record.narrow) return std::memcmp(text, wanted.data(), n * sizeof(char16_t)) == 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            // A unit of the wanted name from 0x100 up cannot equal a byte, so such a name is not
            // found in a narrow record.
            if (static_cast<unsigned char>(text[k]) != wanted[k]) return false;
        }
        return true;
    };
    for (std::uint32_t i = 1; i < record.count; ++i) {
        const std::uint32_t nameUnits = lengths[2 * i];
        const std::uint32_t valueUnits = lengths[2 * i + 1];
        const char* valueText = at + (std::size_t{nameUnits} + 1) * unit;
        if (!sameText(at, nameUnits)) {
            // The step covers the name, the value and their zeros. For b="22" that is 2 + 3 = 5
            // units, 5 bytes when narrow and 10 when not. An entry without a value has just its
            // name to step over.
            at = valueUnits == kxnode::kPackedNoValue ? valueText : valueText + (std::size_t{valueUnits} + 1) * unit;
            continue;
        }
        if (valueUnits == kxnode::kPackedNoValue) return kPeekNoValue;
        if (value) {
            if (record.narrow) {   // one byte a unit, widened as it stands (no code page)
                value->setStringLength(valueUnits + 1, nullptr);
                for (std::uint32_t k = 0; k < valueUnits; ++k) {
                    value->buffer[k] = static_cast<unsigned char>(valueText[k]);
                }
            } else {
                value->setStringAndStringLength(reinterpret_cast<const char16_t*>(valueText),
                                                static_cast<int>(valueUnits));
            }
            // Decoded as getValue decodes an entry's raw value.
            if (value->containsChar(u'&')) value->decodeEntities();
        }
        return kPeekValue;
    }
    return kPeekMissing;
}

// Visits the attributes in order, without the tag name and without unpacking the record. A null
// value stands for an attribute without one. For a packed tag, name and value are buffers used
// again for the next attribute, so a visitor that keeps them must copy them; it must also leave
// this node's payload in place while the walk runs.
void KXNodeClassW::peekAttributes(
    const std::function<void(std::u16string_view name, const StrStoreW* value)>& visit) const {
    const KXNodeStuff_Tag* t = tagStuff();
    if (!t) return;
    const PackedAttributes& record = kxnode::recordOf(*t);
    if (!record.live) {
        const PointerArrayManagerT<KXNodeAttributeStoreW>& entries = t->attributes;
        for (std::uint32_t i = 1; i < entries.inarray; ++i)
            if (const KXNodeAttributeStoreW* a = entries[i]) visit(a->view(), a->hasNoValue() ? nullptr : a->getValue());
        return;
    }
    if (record.count == 0) return;
    const std::uint32_t* lengths = record.lengths();
    const std::size_t unit = record.narrow ? 1 : sizeof(char16_t);
    const char* at = reinterpret_cast<const char*>(record.texts() + lengths[0] + 1);
    std::u16string name;
    StrStoreW value;
    for (std::uint32_t i = 1; i < record.count; ++i) {
        const std::uint32_t nameUnits = lengths[2 * i];
        const std::uint32_t valueUnits = lengths[2 * i + 1];
        const char* valueText = at + (std::size_t{nameUnits} + 1) * unit;
        // Widened as they stand when the record keeps one byte a unit (no code page).
        name.resize(nameUnits);
        for (std::uint32_t k = 0; k < nameUnits; ++k)
            name[k] = record.narrow ? static_cast<unsigned char>(at[k]) : reinterpret_cast<const char16_t*>(at)[k];
        if (valueUnits == kxnode::kPackedNoValue) {
            visit(name, nullptr);
            at = valueText;
            continue;
        }
        if (record.narrow) {
            value.setStringLength(valueUnits + 1, nullptr);
            for (std::uint32_t k = 0; k < valueUnits; ++k) value.buffer[k] = static_cast<unsigned char>(valueText[k]);
        } else {
            value.setStringAndStringLength(reinterpret_cast<const char16_t*>(valueText), static_cast<int>(valueUnits));
        }
        // Decoded as getValue decodes an entry's raw value.
        if (value.containsChar(u'&')) value.decodeEntities();
        visit(name, &value);
        at = valueText + (std::size_t{valueUnits} + 1) * unit;
    }
}

std::int32_t KXNodeClassW::getAttributeInt(const char16_t* name, std::uint32_t flags) const {
    const StrStoreW* v = getAttributeValueObject(name, flags);
    // -1 also stands for an attribute that is missing or has no value.
    return v ? getIntAndEnd(v->c_str(), nullptr) : -1;
}

// ---- free helpers --------------------------------------------------------------------------------------

bool isNotBlank(const char16_t* text) noexcept {
    // Null and the empty string both count as not "not blank"; one unit that is no space is enough
    // for true.
    if (!text) return false;
    for (; *text; ++text) {
        if (!isSpaceChar(*text)) return true;
    }
    return false;
}

void removeBlankTextChildren(KXNodeClassW& node) {
    // The walk runs from the end, so removing a child moves only those already visited and i stays
    // right for the rest.
    for (std::uint32_t i = node.childCount(); i-- > 0;) {
        KXNodeClassW* child = node.child(i);
        if (!child) continue;
        if (child->isTag) {
            // Tags are searched but not removed themselves, even if this leaves them without
            // children.
            removeBlankTextChildren(*child);
            continue;
        }
        // Comments and CDATA sections are kept even when they hold nothing but spaces.
        if (child->flags & (KXNodeClassW::kFlagComment | KXNodeClassW::kFlagCData)) continue;
        bool blank = false;
        if (child->type == KXNodeClassW::kTypeTextOne) {
            const KXNodeClassW::KXNodeStuff_Text_One* one = child->textOne();
            // A text node without any text counts as blank and is removed as well.
            blank = !one || !one->text || !isNotBlank(one->text->c_str());
        } else if (child->type == KXNodeClassW::kTypeTextMulti) {
            // A packed text is built into lines here, so a node that survives this check is left
            // unpacked.
            const KXNodeClassW::KXNodeStuff_Text_Multi* multi = child->textMulti();
            blank = !multi || !multi->lines || !multi->lines->hasNonBlankLine();
        }
        if (blank) node.removeChild(child);
    }
}

// This is not simply the opposite of isNotBlank: for null and for "" both return false, while for
// "  " this one returns true.
bool isAllBlank(const char16_t* text) noexcept { return text && *text && !isNotBlank(text); }
