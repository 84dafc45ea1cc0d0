// kxnodeclassw.cpp - the XML node tree: building, copying, attributes and children.
#include "support/kxnodeclassw.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/numbercheck.h"
#include "platform/base/charclass.h"
#include "support/filestorew.h"

#include <utility>

namespace {

// Equal length and equal code units.
bool sameName(const StrStoreW& entry, const char16_t* name, std::size_t length) noexcept {
    return entry.length == length && char16CompareN(entry.c_str(), name, length) == 0;
}

bool sameNameNoCase(const StrStoreW& entry, const char16_t* name, std::size_t length) noexcept {
    return entry.length == length && char16CompareNoCaseN(entry.c_str(), name, length) == 0;
}

// Where the prefix declared by an attribute name starts: 5 (the empty prefix) for "xmlns", 6 for "xmlns:" and at
// least one character; -1 for a name that declares no namespace.
int namespacePrefixStart(const StrStoreW& name) noexcept {
    if (name.length < 5 || name.buffer[0] != u'x' || char16CompareNoCaseN(name.c_str(), u"xmlns", 5) != 0) return -1;
    if (name.length == 5) return 5;
    return name.buffer[5] == u':' && name.length >= 7 ? 6 : -1;
}

}  // namespace

// ---- KXNodeAttributeStoreW ------------------------------------------------------------------------------

KXNodeAttributeStoreW::KXNodeAttributeStoreW(const KXNodeAttributeStoreW& source)
    : StrStoreExW(source),
      decodedValue(source.decodedValue ? std::make_unique<StrStoreW>(*source.decodedValue) : nullptr),
      rawValue(source.rawValue ? std::make_unique<StrStoreExW>(*source.rawValue) : nullptr),
      plain(source.plain) {}

bool KXNodeAttributeStoreW::hasNoValue() const noexcept { return (values[0] & kNoValue) != 0; }

void KXNodeAttributeStoreW::setNoValue(bool on) noexcept {
    values[0] = on ? (values[0] | kNoValue) : (values[0] & ~kNoValue);
}

const StrStoreW* KXNodeAttributeStoreW::getValue() const {
    if (plain) return rawValue.get();
    if (decodedValue) return decodedValue.get();
    if (!rawValue) return nullptr;
    if (!rawValue->containsChar(u'&')) {
        plain = 1;
        return rawValue.get();
    }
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
KXNodeClassW::~KXNodeClassW() = default;

void KXNodeClassW::setType(std::int32_t newType) {
    std::unique_ptr<KXNodeStuff_Text_One> one;
    std::unique_ptr<KXNodeStuff_Text_Multi> multi;
    std::unique_ptr<KXNodeStuff_Tag> tagStuff;
    if (newType == kTypeTextOne) one = std::make_unique<KXNodeStuff_Text_One>();
    if (newType == kTypeTextMulti) multi = std::make_unique<KXNodeStuff_Text_Multi>();
    if (newType == kTypeTag) tagStuff = std::make_unique<KXNodeStuff_Tag>();
    textOne_ = std::move(one);
    textMulti_ = std::move(multi);
    tag_ = std::move(tagStuff);
    type = newType;
    isTag = newType == kTypeTag ? 1 : 0;
}

KXNodeClassW::KXNodeStuff_Text_One* KXNodeClassW::textOne() const noexcept { return textOne_.get(); }
KXNodeClassW::KXNodeStuff_Text_Multi* KXNodeClassW::textMulti() const noexcept { return textMulti_.get(); }
KXNodeClassW::KXNodeStuff_Tag* KXNodeClassW::tag() const noexcept { return tag_.get(); }

PointerArrayManagerT<KXNodeAttributeStoreW>* KXNodeClassW::attributes() const noexcept {
    return tag_ ? &tag_->attributes : nullptr;
}

const KXNodeAttributeStoreW* KXNodeClassW::tagName() const noexcept { return tag_ ? tag_->tagName : nullptr; }

// ---- children ------------------------------------------------------------------------------------------

void KXNodeClassW::adoptChild(std::unique_ptr<KXNodeClassW> child) {
    if (!children) children = std::make_unique<PointerArrayManagerT<KXNodeClassW>>(/*owning=*/true);
    const std::int32_t slot = children->push(child.get());   // may throw: child is still ours
    child->parent = this;
    child->index = slot;
    child.release();
}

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
    std::int32_t at = child->index;
    if (at < 0 || static_cast<std::uint32_t>(at) >= children->inarray ||
        (*children)[static_cast<std::uint32_t>(at)] != child) {
        at = children->indexOf(child);
    }
    if (at < 0) return false;
    children->removeAt(static_cast<std::uint32_t>(at));
    for (std::uint32_t i = static_cast<std::uint32_t>(at); i < children->inarray; ++i) (*children)[i]->index -= 1;
    return true;
}

int KXNodeClassW::removeChildren(const char16_t* name) {
    if (!name || !children) return 0;
    const std::size_t length = char16Length(name);
    int removed = 0;
    for (std::uint32_t i = 0; i < children->inarray;) {
        KXNodeClassW* c = (*children)[i];
        if (c->tag_ && c->tag_->tagName && sameName(*c->tag_->tagName, name, length)) {
            removeChild(c);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

KXNodeClassW* KXNodeClassW::findChild(const char16_t* name, int exact) const {
    if (!name || !children) return nullptr;
    const std::size_t length = char16Length(name);
    for (KXNodeClassW* c : *children) {
        const KXNodeAttributeStoreW* n = c->tagName();
        if (!n) continue;
        if (exact == 1 ? sameName(*n, name, length) : sameNameNoCase(*n, name, length)) return c;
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
    if (source.attachment) throw Exception(u"2012061302");
    if (source.errors) errors = std::make_unique<ErrorStoreW>(*source.errors);
    flags = source.flags;
    setType(source.type);
    userValue = source.userValue;
    if (source.tag_) {
        for (const KXNodeAttributeStoreW* a : source.tag_->attributes) {
            auto entry = std::make_unique<KXNodeAttributeStoreW>(*a);
            tag_->attributes.push(entry.get());
            KXNodeAttributeStoreW* added = entry.release();
            if (!tag_->tagName) tag_->tagName = added;
        }
    } else if (source.textOne_ && source.textOne_->text) {
        textOne_->text = std::make_unique<StrStoreExW>(*source.textOne_->text);
    } else if (source.textMulti_ && source.textMulti_->lines) {
        textMulti_->lines = std::make_unique<FileStoreW>();
        *textMulti_->lines = *source.textMulti_->lines;
    }
    if (!source.children) return;
    for (const KXNodeClassW* c : *source.children) {
        auto copy = std::make_unique<KXNodeClassW>();
        copy->copyTreeFrom(*c);
        adoptChild(std::move(copy));
    }
}

void KXNodeClassW::takeContentOf(KXNodeClassW& other) noexcept {
    isTag = other.isTag;
    type = other.type;
    flags = other.flags;
    attachment = std::move(other.attachment);
    children = std::move(other.children);
    userValue = other.userValue;
    textOne_ = std::move(other.textOne_);
    textMulti_ = std::move(other.textMulti_);
    tag_ = std::move(other.tag_);
    errors = std::move(other.errors);
    if (children) {
        for (KXNodeClassW* c : *children) c->parent = this;
    }
}

// ---- attributes ----------------------------------------------------------------------------------------

KXNodeAttributeStoreW* KXNodeClassW::setAttribute(const void* name, int nameKind, const void* value,
                                                  std::uint32_t flags) {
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
    if (!value) flags |= kAttrNoValue;
    // The flag is this call's to decide, whatever owner values a located name brought along.
    entry->setNoValue((flags & kAttrNoValue) != 0);
    if (flags & kAttrNoValue) {
        // No value is stored.
    } else if (flags & kAttrValueDecoded) {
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

    std::unique_ptr<KXNodeNamespaceW> declared;
    if (const int prefixStart = namespacePrefixStart(*entry); prefixStart >= 0) {
        declared = std::make_unique<KXNodeNamespaceW>();
        declared->attribute = entry.get();
        declared->prefix.setStringAndStringLength(entry->c_str() + prefixStart,
                                                  static_cast<int>(entry->length) - prefixStart);
        if (const StrStoreW* uri = entry->getValue()) declared->uri = *uri;
    }

    if (!isTag) setType(kTypeTag);
    KXNodeStuff_Tag& t = *tag_;
    t.attributes.push(entry.get());   // may throw: entry is still ours
    KXNodeAttributeStoreW* added = entry.release();
    if (!t.tagName) t.tagName = added;
    if (declared) {
        // A namespace that cannot be recorded leaves the attribute itself in place.
        t.namespaces.push(declared.get());
        declared.release();
    }
    return added;
}

int KXNodeClassW::setAttributeValue(const char16_t* name, const char16_t* value, std::uint32_t flags) {
    KXNodeAttributeStoreW* entry = findAttribute(name, kFindSkipTagName);
    if (!entry) {
        if (!(flags & kAttrAddMissing) || !name) return 0;
        setAttribute(name, kNameText, value, kAttrValueDecoded);
        return 2;
    }
    std::unique_ptr<StrStoreW> decoded = value ? std::make_unique<StrStoreW>(value) : nullptr;
    entry->rawValue.reset();
    entry->plain = 0;
    entry->decodedValue = std::move(decoded);
    return 1;
}

KXNodeAttributeStoreW* KXNodeClassW::findAttribute(const char16_t* name, std::uint32_t flags) const {
    if (!name || !tag_) return nullptr;
    const std::size_t length = char16Length(name);
    for (std::uint32_t i = (flags & kFindSkipTagName) ? 1 : 0; i < tag_->attributes.inarray; ++i) {
        KXNodeAttributeStoreW* a = tag_->attributes[i];
        if (sameName(*a, name, length)) return a;
    }
    return nullptr;
}

bool KXNodeClassW::removeAttribute(const char16_t* name) {
    KXNodeAttributeStoreW* entry = findAttribute(name, kFindSkipTagName);
    if (!entry) return false;
    // A namespace record only borrows its attribute: it goes first, so it never points at a deleted one.
    PointerArrayManagerT<KXNodeNamespaceW>& spaces = tag_->namespaces;
    for (std::uint32_t i = 0; i < spaces.inarray;) {
        if (spaces[i]->attribute == entry) {
            spaces.removeAt(i);
        } else {
            ++i;
        }
    }
    tag_->attributes.remove(entry);
    return true;
}

KXNodeAttributeStoreW* KXNodeClassW::findAttributeNoCase(const char16_t* name, std::uint32_t flags) const {
    if (!name || !tag_) return nullptr;
    const std::size_t length = char16Length(name);
    for (std::uint32_t i = (flags & kFindSkipTagName) ? 1 : 0; i < tag_->attributes.inarray; ++i) {
        KXNodeAttributeStoreW* a = tag_->attributes[i];
        if (!sameNameNoCase(*a, name, length)) continue;
        if (flags & kFindNotBlank) {
            const StrStoreW* v = a->getValue();
            if (!v || !isNotBlank(v->c_str())) continue;
        }
        return a;
    }
    return nullptr;
}

const char16_t* KXNodeClassW::getAttributeValue(const char16_t* name, int nameLength) const {
    if (!name || nameLength < 0 || !tag_) return nullptr;
    for (std::uint32_t i = 1; i < tag_->attributes.inarray; ++i) {
        const KXNodeAttributeStoreW* a = tag_->attributes[i];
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
    if (v && (flags & kFindDigitsOnly) && !isAllDigits(v->c_str())) return nullptr;
    return v;
}

std::int32_t KXNodeClassW::getAttributeInt(const char16_t* name, std::uint32_t flags) const {
    const StrStoreW* v = getAttributeValueObject(name, flags);
    return v ? getIntAndEnd(v->c_str(), nullptr) : -1;
}

// ---- free helpers --------------------------------------------------------------------------------------

bool isNotBlank(const char16_t* text) noexcept {
    if (!text) return false;
    for (; *text; ++text) {
        if (!isSpaceChar(*text)) return true;
    }
    return false;
}

bool isAllBlank(const char16_t* text) noexcept { return text && *text && !isNotBlank(text); }
