// optionsfile.cpp - reading, parsing and writing engine options files (the format is in optionsfile.h).
#include "engine/optionsfile.h"

#include "core/char16.h"
#include "engine/programflags.h"
#include "engine/settingsfile.h"

#include <charconv>
#include <limits>
#include <set>
#include <string>

namespace engine {
namespace {

// Turns options files into entries tied to an option table, and entries back into the text of such
// a file. Reading runs from the file's bytes through a per-line callback, which looks up the key,
// refuses what may not be set and converts the value by the option's kind. A refused line does not
// stop the reading, so a result and an error message can come back together. Writing goes the
// other way and chooses forms that the reading half accepts.
constexpr std::u16string_view kHeader = u"[Zolvane engine options]";
constexpr std::u16string_view kKind = u"an engine options file";
constexpr std::u16string_view kNameKey = u"Name";
constexpr std::size_t kMaxFileBytes = 1u << 20;

// Works one UTF-16 unit at a time. The duplicate check stores keys in this form, so "LogOptions"
// and "logoptions" count as the same key.
std::u16string lowerCase(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) out += char16ToLower(c);
    return out;
}

/// Fills entry from value for its option's kind; false when value does not fit the kind.
bool parseValue(std::u16string_view value, OptionsFileEntry& entry) {
    // A failed list can leave the numbers before the bad one in entry, so the caller must drop the
    // entry when this answers false.
    switch (entry.def->kind) {
    case OptionKind::Flags: {
        const auto number =
            parseSettingsNumber(value, /*hexAllowed=*/true, 0, std::numeric_limits<std::uint32_t>::max());
        if (!number) return false;
        entry.number = *number;
        return true;
    }
    case OptionKind::Integer: {
        // The bounds are those of a 32-bit integer; the option's own minimum and maximum are not
        // consulted here.
        const auto number = parseSettingsNumber(value, /*hexAllowed=*/false, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max());
        if (!number) return false;
        entry.number = *number;
        return true;
    }
    case OptionKind::Text:
        entry.text = std::u16string(value);
        return true;
    case OptionKind::NumberedFlags:
        // A blank list is valid and leaves numbers empty, meaning that every flag has its default
        // state.
        if (trimSettingsBlanks(value).empty()) return true;
        while (true) {
            // For "3,12" the first round takes "3" and removes two characters; the second finds no
            // comma, so substr takes all of "12" and the loop ends.
            const std::size_t comma = value.find(u',');
            const auto number = parseSettingsNumber(value.substr(0, comma), /*hexAllowed=*/false, 1, kProgramFlagCount);
            if (!number) return false;
            entry.numbers.push_back(static_cast<std::int32_t>(*number));
            if (comma == std::u16string_view::npos) return true;
            value.remove_prefix(comma + 1);
        }
    }
    return false;
}

// Read-only options and those without a registry name are passed over, so their keys are reported
// as unknown. The result points into table, which must outlive the entries that keep it.
const OptionDef* optionNamed(std::span<const OptionDef> table, std::u16string_view key) {
    for (const OptionDef& def : table) {
        if (def.registryName && !def.readOnly && asciiEqualNoCase(def.registryName, key)) return &def;
    }
    return nullptr;
}

}  // namespace

std::optional<OptionsFileContents> parseOptionsFile(std::string_view bytes, std::span<const OptionDef> table,
                                                    std::u16string& error) {
    OptionsFileContents contents;
    std::set<std::u16string> seen;  // keys taken so far, in lower case
    // An empty answer means the line was taken; any other text is the reason it was refused.
    const auto take = [&](const SettingsLine& line) -> std::u16string {
        const std::u16string key(line.key);
        if (seen.count(lowerCase(key))) return u"\"" + key + u"\" is given twice";
        if (asciiEqualNoCase(key, kNameKey)) {
            seen.insert(lowerCase(key));
            contents.name = std::u16string(line.value);
            return {};
        }
        OptionsFileEntry entry;
        entry.def = optionNamed(table, key);
        if (!entry.def) return u"unknown option \"" + key + u"\"";
        if (entry.def->userPath) {
            return joinText({u"\"", entry.def->registryName,
                             u"\" is a file path of the user's own, which an options file may not set"});
        }
        if (!parseValue(line.value, entry)) {
            return joinText(
                {u"\"", line.value, u"\" is not a valid value for \"", entry.def->registryName, u"\""});
        }
        // The key is recorded only once its value has parsed. After a refused "LinkTimeFast=x", a
        // later "LinkTimeFast=750" is still taken, while a third line with that key is a
        // duplicate.
        seen.insert(lowerCase(key));
        contents.entries.push_back(std::move(entry));
        return {};
    };
    if (!readSettingsLines(bytes, kHeader, kKind, take, error)) return std::nullopt;
    return contents;
}

std::optional<OptionsFileContents> readOptionsFile(const std::u16string& path, std::span<const OptionDef> table,
                                                   std::u16string& error) {
    std::string bytes;
    if (!readSettingsFile(path, kMaxFileBytes, kKind, bytes, error)) return std::nullopt;
    std::u16string parseError;
    auto contents = parseOptionsFile(bytes, table, parseError);
    // Parsing can succeed and still report a skipped line, so the message is passed on whatever
    // contents holds. A clean read clears any older text in error.
    error = parseError.empty() ? std::u16string() : u"\"" + path + u"\": " + parseError;
    return contents;
}

namespace {

// A break inside a value would end its line early, and the rest would be read as a line of its
// own.
bool holdsLineBreak(std::u16string_view text) {
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace

std::string optionsFileText(const std::optional<std::u16string>& name, const std::vector<OptionsFileEntry>& entries) {
    std::u16string text(kHeader);
    text += u"\n";
    if (name && !holdsLineBreak(*name)) text += u"Name=" + *name + u"\n";
    for (const OptionsFileEntry& entry : entries) {
        // Without a registry name there is no key to write.
        if (!entry.def || !entry.def->registryName) continue;
        std::string value;
        switch (entry.def->kind) {
        case OptionKind::Flags: {
            char digits[16];
            // The cast keeps the word unsigned and within eight hexadecimal digits, so digits is
            // large enough. For 131072 to_chars writes "20000", with no prefix or terminator, and
            // the line gets "0x20000".
            const auto word = static_cast<std::uint32_t>(entry.number);
            const auto end = std::to_chars(digits, digits + sizeof digits, word, 16);
            value = "0x" + std::string(digits, end.ptr);
            break;
        }
        case OptionKind::Integer:
            value = std::to_string(static_cast<std::int32_t>(entry.number));
            break;
        case OptionKind::Text:
            // This continues the loop over the entries, so not even the key is written; a break
            // would leave a line with an empty value.
            if (holdsLineBreak(entry.text)) continue;
            value = utf16ToUtf8(entry.text);
            break;
        case OptionKind::NumberedFlags:
            // An empty list writes nothing after the "=", which parseValue reads back as all flags
            // at their defaults.
            for (std::size_t i = 0; i < entry.numbers.size(); ++i) {
                if (i > 0) value += ',';
                value += std::to_string(entry.numbers[i]);
            }
            break;
        }
        text += entry.def->registryName;
        text += u'=';
        text += utf8ToUtf16(value);
        text += u'\n';
    }
    return utf16ToUtf8(text);
}

}  // namespace engine
