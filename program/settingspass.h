// settingspass.h - SettingsPass, one pass of the settings reader or writer over the registry: it opens the
// settings keys and records whether every key opening, read, write-back and write succeeded.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

class KXRegistryExW;

class SettingsPass {
public:
    /// Closes the wrapper's keys, sets the fall-back (on for the reader, off for the writer) and the root
    /// HKEY_CURRENT_USER.
    SettingsPass(KXRegistryExW& registry, bool fallback);
    /// Closes the wrapper's keys.
    ~SettingsPass();
    SettingsPass(const SettingsPass&) = delete;
    SettingsPass& operator=(const SettingsPass&) = delete;

    KXRegistryExW& registry() noexcept { return registry_; }

    /// Opens the product key, or the subkey below it (null: the product key itself), creating what is missing.
    /// A failure is recorded; later reads then keep their defaults and writes fail.
    bool openKey(const char16_t* subKey);

    // Reads with the default-user fall-back; value holds the default on entry. A value missing under
    // HKEY_CURRENT_USER is written back there unless writeBack is false. A stored value of the wrong type
    // leaves the default.
    void readInt(const char16_t* name, std::int32_t& value, bool writeBack = true);
    void readFlags(const char16_t* name, std::uint32_t& value, bool writeBack = true);
    void readBool(const char16_t* name, bool& value);
    /// kNoEmptyWriteBack and the other flags of KXRegistryExW::readString; writeBack false stores nothing.
    void readText(const char16_t* name, StrStoreW& value, bool writeBack = true, flags_t extraFlags = 0);
    /// Whether the open key (not the fall-back) has the value.
    bool valueExists(const char16_t* name);

    // Writes to the open key.
    void writeInt(const char16_t* name, std::int32_t value);
    void writeFlags(const char16_t* name, std::uint32_t value);
    void writeText(const char16_t* name, const StrStoreW& value);

    /// Records a failure of a step outside the calls above.
    void noteFailure() noexcept { failed_ = true; }

    /// Whether the pass failed: a key could not be opened, a write-back or a write failed. This is the one
    /// place that decides the reader's and the writer's result.
    /// TODO(settings layer): also ask the registry store for the first database failure of this pass (a read
    /// that failed leaves its default without telling the wrapper's caller), and run the pass inside one
    /// registry transaction, once the store offers both.
    bool failed() const noexcept;

private:
    void note(bool ok) noexcept {
        if (!ok) failed_ = true;
    }

    KXRegistryExW& registry_;
    bool failed_ = false;
};
