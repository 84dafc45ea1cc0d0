// configuration_registry.cpp - a configuration's options kept between runs in the registry store.
//
// Every option of the declared table with a registry name is kept under one key per client, the client being
// named by 7091: HKEY_CURRENT_USER\Software\Brackenfold\Zolvane v4\Engine\<client>. Flag words and integers are
// Integer values (a flag word's bits as they are), texts String values. An option whose text was never set is not
// stored, so its default (which may depend on the user's folders) holds when it is read again. The numbered flags
// are one String value listing, comma-separated in rising order, the numbers whose state is not the default.
#include "engine/configuration.h"

#include "engine/include/zolengine_ids.h"
#include "engine/programflags.h"
#include "platform/base/registrystore.h"
#include "support/globalconfigclass.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
namespace {

/// The client's key below HKEY_CURRENT_USER, or nothing when no client is named. A name holding a backslash
/// names no client either: it would reach another client's key.
std::optional<std::u16string> clientKey(const ValueStore& values) {
    const std::u16string* client = values.text(ZOLENGINE_OPTION_CLIENT_NAME);
    if (!client || client->empty() || client->find(u'\\') != std::u16string::npos) {
        return std::nullopt;
    }
    return std::u16string(GlobalConfigClass::kSettingsKey) + u"\\Engine\\" + *client;
}

std::u16string numberList(const std::vector<std::int32_t>& numbers) {
    std::u16string list;
    for (const std::int32_t number : numbers) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        if (!list.empty()) {
            list += u',';
        }
        list.append(digits, end);
    }
    return list;
}

/// The program flag numbers of a stored list; anything else in it is passed over.
std::vector<std::int32_t> parseNumberList(std::u16string_view list) {
    std::vector<std::int32_t> numbers;
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(u','), list.size());
        std::string item;
        for (const char16_t c : list.substr(0, comma)) {
            item += c < 0x80 ? static_cast<char>(c) : '?';
        }
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
        if (error == std::errc() && end == item.data() + item.size() && isProgramFlag(number)) {
            numbers.push_back(number);
        }
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return numbers;
}

}  // namespace

std::int32_t Configuration::readFromRegistry() {
    std::lock_guard lock(mutex_);
    ++changes_;
    const std::optional<std::u16string> key = clientKey(values_);
    if (!key) {
        return 0;
    }
    RegistryStore store(RegistryRoot::CurrentUser);
    if (!store.openKeyReadOnly(*key)) {
        // Nothing stored for this client yet; the message-ID file may be there all the same.
        loadMessageIdFileLocked();
        return 0;
    }
    for (const OptionDef& def : table()) {
        RegistryValue value;
        if (!def.registryName || def.readOnly || !store.readValue(def.registryName, value)) {
            continue;
        }
        // A value of another type than the option's was not written here: the option keeps its value.
        std::int32_t number = 0;
        switch (def.kind) {
        case OptionKind::Flags:
            if (value.integer(number)) {
                values_.setFlagWord(def.id, static_cast<std::uint32_t>(number));
            }
            break;
        case OptionKind::Integer:
            if (value.integer(number)) {
                values_.setInteger(def.id, number);
            }
            break;
        case OptionKind::Text:
            if (value.type == RegistryDataType::String) {
                values_.setText(def.id, value.text());
            }
            break;
        case OptionKind::NumberedFlags:
            if (value.type == RegistryDataType::String) {
                values_.clearNumberedFlags(def.id);
                for (const std::int32_t flag : parseNumberList(value.text())) {
                    values_.setNumberedFlag(def.id, flag, def.defaultValue == 0);
                }
            }
            break;
        }
    }
    // Per-ID settings live in their own file, which the user may edit; a file that cannot be read is reported by
    // 4008 and 7116 and keeps the settings held.
    loadMessageIdFileLocked();
    return 0;
}

std::int32_t Configuration::writeToRegistry() {
    std::lock_guard lock(mutex_);
    const std::optional<std::u16string> key = clientKey(values_);
    if (!key) {
        return -1;
    }
    RegistryStore store(RegistryRoot::CurrentUser);
    if (!store.openKey(*key, /*canCreate=*/true)) {
        return -1;
    }
    for (const OptionDef& def : table()) {
        if (!def.registryName || def.readOnly) {
            continue;
        }
        switch (def.kind) {
        case OptionKind::Flags:
            store.writeInteger(def.registryName, static_cast<std::int32_t>(values_.flagWord(def.id).value_or(
                                                     static_cast<std::uint32_t>(def.defaultValue))));
            break;
        case OptionKind::Integer:
            store.writeInteger(def.registryName, values_.integer(def.id).value_or(def.defaultValue));
            break;
        case OptionKind::Text:
            if (const std::u16string* text = values_.text(def.id)) {
                store.writeString(def.registryName, *text);
            } else {
                store.deleteValue(def.registryName);
            }
            break;
        case OptionKind::NumberedFlags: {
            std::vector<std::int32_t> changed;
            for (const auto& [flag, on] : values_.numberedFlags(def.id)) {
                if (on != (def.defaultValue != 0)) {
                    changed.push_back(flag);
                }
            }
            store.writeString(def.registryName, numberList(changed));
            break;
        }
        }
    }
    return messageIdsChanged_ ? saveMessageIdFileLocked() : 0;
}

}  // namespace engine
