// kxregistryexw.h - registry access for the settings, with the default user's values as fall-back.
//
// A value missing under HKEY_CURRENT_USER is read from the same path under HKEY_USERS\.DEFAULT, and the value
// found there (or the caller's default) is written back to HKEY_CURRENT_USER, so the next start finds it.
// Registry failures never leave a read: the caller's default stays. Reads return false only when the
// write-back failed; writes and deletions return false when the store raised. So that such failures are not
// lost, the store keeps the first database failure of the run for the program to show
// (RegistryStore::takeFirstFailure), and a reader walking many values wraps them in a RegistryPass, so a
// locked database costs it one busy time-out, not one per value.
//
// Names and paths are zero-terminated UTF-16; null stands for the empty text, so a null or empty value name
// is the key's unnamed default value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/strstorew.h"
#include "platform/base/registrystore.h"

class KXRegistryExW {
public:
    // Bits of flags().
    static constexpr flags_t kFallbackOn = 0x1;       ///< the fall-back is on
    static constexpr flags_t kFallbackKeyOpen = 0x2;  ///< the last openKey also opened the fall-back key

    // Flags of the reads and writes.
    static constexpr flags_t kWriteBack = 0x1;         ///< a value missing here is written to the open key
    static constexpr flags_t kNoEmptyWriteBack = 0x2;  ///< readString: ... except an empty text
    static constexpr flags_t kScrambled = 0x8;         ///< the text is stored in its scrambled form

    /// Flag of joinPath: append to the path instead of replacing it.
    static constexpr flags_t kJoinAppend = 0x1;

    /// Root HKEY_CURRENT_USER, no key open; with fallback the fall-back wrapper is made (setFallback).
    explicit KXRegistryExW(bool fallback);
    /// Closes the keys, then frees the fall-back wrapper and the store object.
    ~KXRegistryExW();
    KXRegistryExW(const KXRegistryExW&) = delete;
    KXRegistryExW& operator=(const KXRegistryExW&) = delete;

    /// The store object this wrapper owns.
    RegistryStore& registry() noexcept { return *registry_; }
    /// The fall-back wrapper (root HKEY_USERS, no fall-back of its own), owned; null while the fall-back is off.
    KXRegistryExW* fallback() const noexcept { return fallback_.get(); }
    flags_t flags() const noexcept { return flags_; }
    RegistryRoot rootKey() const noexcept { return registry_->rootKey(); }
    /// Changes the root of this wrapper (closing its open key); the fall-back keeps HKEY_USERS.
    void setRootKey(RegistryRoot root) noexcept { registry_->setRootKey(root); }

    // Fall-back and keys.
    /// Nothing when the fall-back is already in that state. Otherwise the old fall-back wrapper is freed and,
    /// when on, a new one is made; kFallbackKeyOpen is cleared either way.
    void setFallback(bool on);
    /// Opens path (relative to the open key unless it starts with a backslash), creating it with canCreate.
    /// With the fall-back on and the root HKEY_CURRENT_USER, also opens "\.DEFAULT" + path read-only on the
    /// fall-back (path always taken from the root there) and sets kFallbackKeyOpen; failures of that step are
    /// ignored. False only when the store raised while creating; a key that simply does not exist still
    /// gives true, and then no key is open, so reads find no values and writes fail.
    bool openKey(const char16_t* path, bool canCreate);
    /// Clears kFallbackKeyOpen and opens path read-only; false when it does not exist or the store raised.
    bool openFallbackKey(const char16_t* path);
    /// Closes the open key of this wrapper and of its fall-back, and clears kFallbackKeyOpen.
    void closeKey() noexcept;
    /// As closeKey; returns true.
    bool close() noexcept;
    /// closeKey, then setFallback(on).
    void closeAndUseFallback(bool on);
    /// Whether the key exists (relative to the open key unless it starts with a backslash); the fall-back is
    /// not asked. False when the store raised.
    bool keyExists(const char16_t* path);
    /// Whether the open key has the value; the fall-back is not asked. False when the store raised.
    bool valueExists(const char16_t* name);
    /// Appends part to path; without kJoinAppend path is emptied first. No separator is added.
    static void joinPath(StrStoreW& path, const StrStoreW& part, flags_t flags);
    /// Renames a value of the open key (RegistryStore::renameValue); ERegistryException passes.
    void renameValue(const char16_t* oldName, const char16_t* newName);

    // Reads. value holds the default on entry. A value of the open key is used as it is; only when it is
    // missing is the fall-back key asked (kFallbackKeyOpen), and then the value held (found there, or the
    // default) is written back to the open key as each read says. A stored value of the wrong type, a text
    // that is not a decimal number, or a store failure leaves the default. True unless the write-back failed.
    /// An Integer value (non-zero is true) or a String holding a decimal number. Always written back when
    /// missing, as 0 or 1.
    bool readBool(const char16_t* name, bool& value);
    /// An Integer value, or a String holding a decimal number in the 32-bit range. Written back with
    /// kWriteBack.
    bool readInteger(const char16_t* name, std::int32_t& value, flags_t flags);
    /// As readInteger; an Integer value is taken as unsigned (high word 0), a String's number is
    /// sign-extended. Written back with kWriteBack as a 32-bit integer (the low 32 bits).
    bool readInt64(const char16_t* name, std::int64_t& value, flags_t flags);
    /// readInt64 of the value, keeping the low 32 bits.
    bool readUnsigned(const char16_t* name, std::uint32_t& value, flags_t flags);
    /// A String value, whole. Written back with kWriteBack, except an empty text with kNoEmptyWriteBack. With
    /// kScrambled the stored text is read (and written back) as it is and then unscrambled into value; the
    /// scrambler's Exception passes.
    bool readString(const char16_t* name, StrStoreW& value, flags_t flags);
    /// As readString into a buffer of size characters: the default is its text (at most size - 1
    /// characters), and at most size - 1 characters and a terminating zero are copied back. A null buffer or
    /// a size below 1 does nothing and gives true.
    bool readStringToBuffer(const char16_t* name, char16_t* buffer, int size, flags_t flags);

    // Writes to this wrapper's own open key, never to the fall-back; false when the store raised.
    /// An Integer 0 or 1.
    bool writeBool(const char16_t* name, bool value);
    bool writeInteger(const char16_t* name, std::int32_t value);
    bool writeStringValue(const char16_t* name, const std::u16string& text);
    /// With kScrambled the text's scrambled form is written; the scrambler's Exception passes.
    bool writeString(const char16_t* name, const StrStoreW& text, flags_t flags);
    /// As writeString for a zero-terminated text (null: the empty text).
    bool writeText(const char16_t* name, const char16_t* text, flags_t flags);

    // Deletions; true unless the store raised (deleting what does not exist is true too).
    /// Deletes the key with its subkeys and values.
    bool deleteKey(const char16_t* path);
    bool deleteValue(const char16_t* name);
    /// Closes the keys, opens path and closes it again; deletes the key when it has no values (or only an
    /// unnamed default value that does not exist) and no subkeys. A missing key is left alone.
    void deleteKeyIfEmpty(const char16_t* path);

private:
    enum class Source { OpenKey, Fallback, Nowhere };
    template <class Decode>
    Source lookUp(const char16_t* name, Decode decode);

    std::unique_ptr<RegistryStore> registry_;
    std::unique_ptr<KXRegistryExW> fallback_;
    flags_t flags_ = 0;
};

// Plain registry calls, each on a store object of its own.

/// Deletes the key root\subKey. True when it does not exist or was deleted (also when it vanished meanwhile);
/// false when it is a root, has subkeys (they are never deleted with it here) or the store raised.
bool deleteRegistryKey(RegistryRoot root, const char16_t* subKey);
/// Creates root\subKey when missing and, when both valueName and text are given, writes text as a String
/// value. True only when the value was written.
bool writeRegistryString(const char16_t* valueName, const char16_t* text, RegistryRoot root, const char16_t* subKey);
/// The stored bytes of a value in a new buffer the caller owns, followed by a terminating zero character
/// whatever the bytes are. When the key or value is missing: with create and flags 0, defaultText is written
/// (writeRegistryString) and the value read again; otherwise null. A store failure gives null; raises
/// EOutOfMemoryError when the buffer cannot be had.
std::unique_ptr<char16_t[]> readRegistryValue(const char16_t* valueName, const char16_t* defaultText, RegistryRoot root,
                                              const char16_t* subKey, bool create, flags_t flags);
/// readRegistryValue with inOut's text as the default; when data comes back, inOut becomes its text up to the
/// first zero character and the result is true; else inOut stays and the result is false.
bool readRegistryString(const char16_t* valueName, StrStoreW& inOut, bool create, RegistryRoot root,
                        const char16_t* subKey);
