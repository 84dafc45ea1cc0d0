// settingspass.cpp - SettingsPass, one pass of the settings reader or writer over the registry.
#include "program/settingspass.h"

#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"

// Runs one settings pass over the registry wrapper: the constructor sets the fall-back and root
// and begins the transaction, openKey chooses the key that later reads and writes act on, and
// finish() commits. Key openings, reads and writes feed their results into one sticky flag, so a
// caller can run the whole sequence and ask once at the end.
SettingsPass::SettingsPass(KXRegistryExW& registry, bool fallback) : registry_(registry) {
    registry_.closeAndUseFallback(fallback);
    registry_.setRootKey(RegistryRoot::CurrentUser);
    try {
        transaction_.emplace();
    } catch (const ERegistryException&) {
        failed_ = true;  // the store noted it too; the pass goes on one value at a time
    }
}

// The members go after this body, so the keys are closed before an open transaction_ ends, and
// pass_ outlives both.
SettingsPass::~SettingsPass() { registry_.close(); }

bool SettingsPass::openKey(const char16_t* subKey) {
    StrStoreW path(u"\\");
    path.append(GlobalConfigClass::kSettingsKey);
    if (subKey && *subKey) {
        path.append(u"\\");
        path.append(subKey);
    }
    // The previous key goes first, so a failed opening leaves no earlier key open for later writes
    // to land in.
    registry_.closeKey();
    // openKey is true for a key that exists or was made; false only when the store failed.
    const bool ok = registry_.openKey(path.c_str(), /*canCreate=*/true);
    note(ok);
    return ok;
}

void SettingsPass::readInt(const char16_t* name, std::int32_t& value, bool writeBack) {
    note(registry_.readInteger(name, value, writeBack ? KXRegistryExW::kWriteBack : 0));
}

void SettingsPass::readFlags(const char16_t* name, std::uint32_t& value, bool writeBack) {
    note(registry_.readUnsigned(name, value, writeBack ? KXRegistryExW::kWriteBack : 0));
}

void SettingsPass::readBool(const char16_t* name, bool& value) { note(registry_.readBool(name, value)); }

void SettingsPass::readText(const char16_t* name, StrStoreW& value, bool writeBack, flags_t extraFlags) {
    note(registry_.readString(name, value, (writeBack ? KXRegistryExW::kWriteBack : 0) | extraFlags));
}

bool SettingsPass::valueExists(const char16_t* name) { return registry_.valueExists(name); }

void SettingsPass::writeInt(const char16_t* name, std::int32_t value) { note(registry_.writeInteger(name, value)); }

void SettingsPass::writeFlags(const char16_t* name, std::uint32_t value) {
    // The cast keeps the bits: 0xFFFFFFFF is handed over as -1.
    note(registry_.writeInteger(name, static_cast<std::int32_t>(value)));
}

void SettingsPass::writeText(const char16_t* name, const StrStoreW& value) {
    note(registry_.writeString(name, value, 0));
}

bool SettingsPass::finish() {
    if (transaction_) {
        try {
            transaction_->commit();
        } catch (const ERegistryException&) {
            failed_ = true;
        }
        // Dropped after a failed commit too, so a second finish() commits nothing and only repeats
        // the result.
        transaction_.reset();
    }
    return !failed();
}

bool SettingsPass::failed() const noexcept { return failed_ || pass_.failed(); }
