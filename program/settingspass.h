// settingspass.h - SettingsPass, one pass of the settings reader or writer over the registry: it opens the
// settings keys and records whether every key opening, read, write-back and write succeeded.
//
// The pass is one registry pass (a locked database costs it one busy time-out, not one per value) and one
// registry transaction: its writes land together with one commit at finish(), or not at all.
#pragma once

#include <cstdint>
#include <optional>

#include "core/strstorew.h"
#include "platform/base/registrystore.h"

class KXRegistryExW;

class SettingsPass {
public:
    /// Closes the wrapper's keys, sets the fall-back (on for the reader, off for the writer) and the root
    /// HKEY_CURRENT_USER, then begins the registry pass and its transaction. A transaction that cannot begin
    /// (the database is locked or fails) is recorded as a failure; the calls of the pass then run one by one.
    SettingsPass(KXRegistryExW& registry, bool fallback);
    /// Closes the wrapper's keys. A transaction still open is committed, or rolled back when the pass ends
    /// by an exception; a commit failing here is only noted by the registry store (call finish()).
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

    /// Commits the pass's writes; a failed commit rolls them all back and is recorded. Calls made after it
    /// write one value at a time. Returns !failed().
    bool finish();

    /// Whether the pass failed: a key could not be opened, a write-back, a write or the commit failed, or the
    /// registry store met a database failure during the pass (a read that failed leaves its default without
    /// telling the wrapper's caller). This is the one place that decides the reader's and the writer's result.
    bool failed() const noexcept;

private:
    void note(bool ok) noexcept {
        if (!ok) failed_ = true;
    }

    KXRegistryExW& registry_;
    bool failed_ = false;
    RegistryPass pass_;  ///< made before the transaction, so its begin already waits as the pass says
    std::optional<RegistryTransaction> transaction_;
};
