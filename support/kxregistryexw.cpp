// kxregistryexw.cpp - registry access for the settings, with the default user's values as fall-back.
#include "support/kxregistryexw.h"

#include "core/char16.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Runs a store call; false when it raised ERegistryException. Other exceptions (out of memory) pass.
template <class F>
bool succeeds(F&& f) {
    try {
        f();
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

/// A String value's text as a decimal number: an optional sign and ASCII digits, nothing else, in the
/// 32-bit range. Raises EConvertError otherwise.
std::int32_t decimalOf(const RegistryValue& v) {
    const std::u16string text = v.text();
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] >= '0' && first[1] <= '9') ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || end != last) {
        throw EConvertError(u"'" + text + u"' is not a valid integer value");
    }
    return value;
}

[[noreturn]] void wrongType() { throw ERegistryException(u"Invalid data type"); }

/// The number of an Integer value, or of a String holding a decimal number; other types raise.
std::int32_t numberOf(const RegistryValue& v) {
    if (v.type == RegistryDataType::String) return decimalOf(v);
    std::int32_t value = 0;
    if (!v.integer(value)) wrongType();
    return value;
}

}  // namespace

KXRegistryExW::KXRegistryExW(bool fallback) : registry_(std::make_unique<RegistryStore>(RegistryRoot::CurrentUser)) {
    setFallback(fallback);
}

KXRegistryExW::~KXRegistryExW() { closeKey(); }

void KXRegistryExW::setFallback(bool on) {
    if (((flags_ & kFallbackOn) != 0) == on) return;
    fallback_.reset();
    // Reads ask the fall-back only while kFallbackKeyOpen is set; a replaced wrapper has no key open.
    flags_ &= ~(kFallbackOn | kFallbackKeyOpen);
    if (!on) return;
    fallback_ = std::make_unique<KXRegistryExW>(/*fallback=*/false);
    fallback_->setRootKey(RegistryRoot::Users);
    flags_ |= kFallbackOn;
}

bool KXRegistryExW::openKey(const char16_t* path, bool canCreate) {
    flags_ &= ~kFallbackKeyOpen;
    try {
        registry_->openKey(char16View(path), canCreate);
    } catch (const ERegistryException&) {
        if (canCreate) return false;
    }
    if ((flags_ & kFallbackOn) && fallback_ && registry_->rootKey() == RegistryRoot::CurrentUser) {
        flags_ |= kFallbackKeyOpen;
        fallback_->closeKey();
        const std::u16string_view p = char16View(path);
        std::u16string fallbackPath(u"\\.DEFAULT");
        if (p.empty() || p.front() != u'\\') fallbackPath += u'\\';
        fallbackPath += p;
        fallback_->openFallbackKey(fallbackPath.c_str());
    }
    return true;
}

bool KXRegistryExW::openFallbackKey(const char16_t* path) {
    flags_ &= ~kFallbackKeyOpen;
    try {
        return registry_->openKeyReadOnly(char16View(path));
    } catch (const ERegistryException&) {
        return false;
    }
}

void KXRegistryExW::closeKey() noexcept {
    registry_->closeKey();
    if (fallback_) fallback_->closeKey();
    flags_ &= ~kFallbackKeyOpen;
}

bool KXRegistryExW::close() noexcept {
    closeKey();
    return true;
}

void KXRegistryExW::closeAndUseFallback(bool on) {
    closeKey();
    setFallback(on);
}

bool KXRegistryExW::keyExists(const char16_t* path) {
    bool exists = false;
    succeeds([&] { exists = registry_->keyExists(char16View(path)); });
    return exists;
}

bool KXRegistryExW::valueExists(const char16_t* name) {
    bool exists = false;
    succeeds([&] { exists = registry_->valueExists(char16View(name)); });
    return exists;
}

void KXRegistryExW::joinPath(StrStoreW& path, const StrStoreW& part, flags_t flags) {
    if (!(flags & kJoinAppend)) path.setString(u"");
    path.append(part);
}

void KXRegistryExW::renameValue(const char16_t* oldName, const char16_t* newName) {
    registry_->renameValue(char16View(oldName), char16View(newName));
}

// The read pattern. decode takes a stored value into the caller's variable and raises ERegistryException or
// EConvertError for one it cannot take, which leaves the default. A value that exists under the open key
// ends the lookup even when it cannot be decoded; so does a failed read there, because writing the default
// back over a value that could not be read would destroy it.
template <class Decode>
KXRegistryExW::Source KXRegistryExW::lookUp(const char16_t* name, Decode decode) {
    RegistryValue v;
    try {
        if (registry_->readValue(char16View(name), v)) {
            decode(v);
            return Source::OpenKey;
        }
    } catch (const ERegistryException&) {
        return Source::OpenKey;
    } catch (const EConvertError&) {
        return Source::OpenKey;
    }
    if (!(flags_ & kFallbackKeyOpen) || !fallback_) return Source::Nowhere;
    try {
        if (fallback_->registry_->readValue(char16View(name), v)) {
            decode(v);
            return Source::Fallback;
        }
    } catch (const ERegistryException&) {
    } catch (const EConvertError&) {
    }
    return Source::Nowhere;
}

bool KXRegistryExW::readBool(const char16_t* name, bool& value) {
    if (lookUp(name, [&](const RegistryValue& v) { value = numberOf(v) != 0; }) == Source::OpenKey) return true;
    return writeBool(name, value);
}

bool KXRegistryExW::readInteger(const char16_t* name, std::int32_t& value, flags_t flags) {
    if (lookUp(name, [&](const RegistryValue& v) { value = numberOf(v); }) == Source::OpenKey) return true;
    return !(flags & kWriteBack) || writeInteger(name, value);
}

bool KXRegistryExW::readInt64(const char16_t* name, std::int64_t& value, flags_t flags) {
    const auto decode = [&](const RegistryValue& v) {
        const std::int32_t n = numberOf(v);
        value = v.type == RegistryDataType::String ? std::int64_t{n} : std::int64_t{static_cast<std::uint32_t>(n)};
    };
    if (lookUp(name, decode) == Source::OpenKey) return true;
    return !(flags & kWriteBack) || writeInteger(name, static_cast<std::int32_t>(value));
}

bool KXRegistryExW::readUnsigned(const char16_t* name, std::uint32_t& value, flags_t flags) {
    std::int64_t wide = value;
    const bool result = readInt64(name, wide, flags);
    value = static_cast<std::uint32_t>(wide);
    return result;
}

bool KXRegistryExW::readString(const char16_t* name, StrStoreW& value, flags_t flags) {
    if (flags & kScrambled) {
        StrStoreW stored(value);
        const bool result = readString(name, stored, flags & ~kScrambled);
        stored.unscrambleString(value);
        return result;
    }
    const auto decode = [&](const RegistryValue& v) {
        if (v.type != RegistryDataType::String) wrongType();
        value = StrStoreW(std::u16string_view(v.text()));
    };
    if (lookUp(name, decode) == Source::OpenKey || !(flags & kWriteBack)) return true;
    if ((flags & kNoEmptyWriteBack) && value.isEmpty()) return true;
    return writeStringValue(name, value.toU16String());
}

bool KXRegistryExW::readStringToBuffer(const char16_t* name, char16_t* buffer, int size, flags_t flags) {
    if (!buffer || size < 1) return true;
    const auto room = static_cast<std::size_t>(size - 1);
    std::size_t n = 0;
    while (n < room && buffer[n] != 0) ++n;
    StrStoreW value(std::u16string_view(buffer, n));
    const bool result = readString(name, value, flags);
    const std::size_t copied = std::min<std::size_t>(value.length, room);
    std::memcpy(buffer, value.c_str(), copied * sizeof(char16_t));
    buffer[copied] = 0;
    return result;
}

bool KXRegistryExW::writeBool(const char16_t* name, bool value) { return writeInteger(name, value ? 1 : 0); }

bool KXRegistryExW::writeInteger(const char16_t* name, std::int32_t value) {
    return succeeds([&] { registry_->writeInteger(char16View(name), value); });
}

bool KXRegistryExW::writeStringValue(const char16_t* name, const std::u16string& text) {
    return succeeds([&] { registry_->writeString(char16View(name), text); });
}

bool KXRegistryExW::writeString(const char16_t* name, const StrStoreW& text, flags_t flags) {
    if (!(flags & kScrambled)) return succeeds([&] { registry_->writeString(char16View(name), text.view()); });
    StrStoreW scrambled;
    text.scrambleString(scrambled);
    return succeeds([&] { registry_->writeString(char16View(name), scrambled.view()); });
}

bool KXRegistryExW::writeText(const char16_t* name, const char16_t* text, flags_t flags) {
    return writeString(name, StrStoreW(text), flags);
}

bool KXRegistryExW::deleteKey(const char16_t* path) {
    return succeeds([&] { registry_->deleteKey(char16View(path)); });
}

bool KXRegistryExW::deleteValue(const char16_t* name) {
    return succeeds([&] { registry_->deleteValue(char16View(name)); });
}

// A key with subkeys is never taken for empty: deleting it would delete them and their settings too.
void KXRegistryExW::deleteKeyIfEmpty(const char16_t* path) {
    closeKey();
    openKey(path, /*canCreate=*/false);
    bool empty = false;
    succeeds([&] {
        if (!registry_->hasOpenKey()) return;
        const std::vector<std::u16string> names = registry_->valueNames();
        const bool noValues =
            names.empty() || (names.size() == 1 && names.front().empty() && !registry_->valueExists(u""));
        empty = noValues && !registry_->hasSubKeys();
    });
    closeKey();
    if (empty) deleteKey(path);
}

bool deleteRegistryKey(RegistryRoot root, const char16_t* subKey) {
    RegistryStore store(root);
    bool deleted = false;
    succeeds([&] {
        if (!store.openKeyReadOnly(char16View(subKey))) {
            deleted = true;  // nothing to delete
            return;
        }
        store.closeKey();
        // Like the plain delete call, a root or a key with subkeys is refused rather than deleted.
        if (!store.openKey(char16View(subKey), /*canCreate=*/false) || store.currentPath().empty() || store.hasSubKeys())
            return;
        store.deleteKey(u"");  // false only when it vanished meanwhile, which counts as deleted
        deleted = true;
    });
    return deleted;
}

bool writeRegistryString(const char16_t* valueName, const char16_t* text, RegistryRoot root, const char16_t* subKey) {
    RegistryStore store(root);
    bool written = false;
    succeeds([&] {
        if (!store.openKey(char16View(subKey), /*canCreate=*/true) || !valueName || !text) return;
        store.writeString(valueName, text);
        written = true;
    });
    return written;
}

std::unique_ptr<char16_t[]> readRegistryValue(const char16_t* valueName, const char16_t* defaultText, RegistryRoot root,
                                              const char16_t* subKey, bool create, flags_t flags) {
    RegistryStore store(root);
    RegistryValue v;
    // Each read starts at the root: a key left open by the first read would take a relative subKey below it.
    const auto read = [&] {
        bool found = false;
        store.closeKey();
        succeeds([&] { found = store.openKeyReadOnly(char16View(subKey)) && store.readValue(char16View(valueName), v); });
        return found;
    };
    if (!read()) {
        if (!create || flags != 0) return nullptr;
        writeRegistryString(valueName, defaultText, root, subKey);
        if (!read()) return nullptr;
    }
    // The bytes with at least one zero character after them, so the text always ends.
    const std::size_t units = (v.data.size() + 1) / 2 + 1;
    std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[units]());
    if (!buffer) {
        throw EOutOfMemoryError(u"readRegistryValue(): no memory for " + decimalText(units * 2) +
                                u" bytes");
    }
    if (!v.data.empty()) std::memcpy(buffer.get(), v.data.data(), v.data.size());
    return buffer;
}

bool readRegistryString(const char16_t* valueName, StrStoreW& inOut, bool create, RegistryRoot root,
                        const char16_t* subKey) {
    const std::unique_ptr<char16_t[]> data =
        readRegistryValue(valueName, inOut.c_str(), root, subKey, create, /*flags=*/0);
    if (!data) return false;
    inOut.setString(data.get());
    return true;
}
