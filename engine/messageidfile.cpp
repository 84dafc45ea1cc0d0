// messageidfile.cpp - reading and writing the message-ID configuration file (the format is in messageidfile.h).
#include "engine/messageidfile.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "engine/settingsfile.h"
#include "platform/base/savefile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <sys/stat.h>

namespace engine {
namespace {

constexpr std::u16string_view kHeader = u"[Zolvane message IDs]";
constexpr std::u16string_view kKind = u"a message-ID configuration file";
constexpr std::size_t kMaxFileBytes = 16u << 20;

// One row ties a word of the file to a type value, and the table is read in both directions: the
// parser goes from word to type, typeWord from type to word.
struct TypeWord {
    std::u16string_view word;
    std::int32_t type;
};
constexpr TypeWord kTypeWords[] = {
    {u"error", ZOLENGINE_MESSAGE_ERROR},     {u"warning", ZOLENGINE_MESSAGE_WARNING},
    {u"comment", ZOLENGINE_MESSAGE_COMMENT}, {u"message", ZOLENGINE_MESSAGE_MESSAGE},
    {u"default", ZOLENGINE_NO_TYPE_OVERRIDE},
};

// Gives an empty view for a type the table does not hold; messageIdFileText relies on that to
// leave such a type out instead of writing a line the parser would refuse.
std::u16string_view typeWord(std::int32_t type) {
    for (const TypeWord& t : kTypeWords) {
        if (t.type == type) return t.word;
    }
    return {};
}

}  // namespace

std::optional<MessageIdSettings> parseMessageIdFile(std::string_view bytes, std::u16string& error) {
    MessageIdSettings settings;
    // Handles one line: an empty result means the line was taken, any other text is the reason it
    // was skipped. Settings change only after the whole line has passed, so a refused line leaves
    // nothing behind and its ID may still be given by a later line.
    const auto take = [&settings](const SettingsLine& line) -> std::u16string {
        if (asciiEqualNoCase(line.key, u"text")) {
            settings.hiddenTexts.emplace_back(line.value);
            return {};
        }
        // The range keeps the cast to 32 bits below lossless, and a key of 0 or one that is no
        // number is refused as unknown.
        const auto id = parseSettingsNumber(line.key, /*hexAllowed=*/false, 1, std::numeric_limits<std::int32_t>::max());
        if (!id) return u"unknown key \"" + std::u16string(line.key) + u"\"";
        const auto key = static_cast<std::int32_t>(*id);
        // Both maps are asked because a line may fill just one: after "1106=off", a line
        // "1106=warning" is refused, not merged.
        if (settings.types.count(key) || settings.enabled.count(key)) {
            return u"ID " + decimalText(key) + u" is given twice";
        }
        std::optional<std::int32_t> type;
        std::optional<std::int32_t> enabled;
        std::u16string_view rest = line.value;
        // Takes one word per round. For "warning, on" the rounds see "warning" and "on"; without a
        // comma, substr up to npos takes all that is left. An empty value or a trailing comma
        // yields an empty word, which matches nothing and refuses the line.
        while (true) {
            const std::size_t comma = rest.find(u',');
            const std::u16string_view word = trimSettingsBlanks(rest.substr(0, comma));
            bool known = false;
            for (const TypeWord& t : kTypeWords) {
                if (asciiEqualNoCase(word, t.word)) {
                    if (type) return u"ID " + decimalText(key) + u" is given two types";
                    type = t.type;
                    known = true;
                }
            }
            if (asciiEqualNoCase(word, u"off") || asciiEqualNoCase(word, u"on")) {
                if (enabled) return u"ID " + decimalText(key) + u" is switched twice";
                enabled = asciiEqualNoCase(word, u"on") ? 1 : 0;
                known = true;
            }
            if (!known) return u"unknown setting \"" + std::u16string(word) + u"\" for ID " + decimalText(key);
            if (comma == std::u16string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (type) settings.types[key] = *type;
        if (enabled) settings.enabled[key] = *enabled;
        return {};
    };
    if (!readSettingsLines(bytes, kHeader, kKind, take, error)) return std::nullopt;
    return settings;
}

std::string messageIdFileText(const MessageIdSettings& settings) {
    std::u16string text = std::u16string(kHeader) + u"\n"
        u"; Settings of the engine's messages by message ID, one line each: <ID>=<settings>, the settings separated\n"
        u"; by commas. error, warning, comment or message gives the messages that type; default keeps the type the\n"
        u"; check gives; off hides them, on shows them. Example: 1106=warning,on\n"
        u"; text=<exact text> hides the messages with that text (compared without case).\n"
        u"; After a change, save this file and reload the message ID configuration.\n";
    // The parser refuses an ID given twice, so type and switch must share one line; the map joins
    // them by ID and puts the lines in ascending order.
    std::map<std::int32_t, std::u16string> lines;
    for (const auto& [id, type] : settings.types) {
        if (!typeWord(type).empty()) lines[id] = std::u16string(typeWord(type));
    }
    for (const auto& [id, on] : settings.enabled) {
        // Creates an empty line for an ID without a written type, so the comma appears only after
        // a type: "1106=warning,on", but "1106=on".
        std::u16string& line = lines[id];
        line += std::u16string(line.empty() ? u"" : u",") + (on ? u"on" : u"off");
    }
    for (const auto& [id, line] : lines) text += decimalText(id) + u"=" + line + u"\n";
    for (const std::u16string& hidden : settings.hiddenTexts) {
        // A line break would end the entry early, and the remainder would be read back as a line
        // of its own.
        if (hidden.find_first_of(u"\r\n") == std::u16string::npos) text += u"text=" + hidden + u"\n";
    }
    return utf16ToUtf8(text);
}

std::optional<MessageIdSettings> readMessageIdFile(const std::u16string& path, bool& missing, std::u16string& error) {
    missing = false;
    struct stat info{};
    // Just ENOENT counts as missing, and error is then left as it was. Any other stat failure goes
    // on to readSettingsFile.
    if (::stat(utf16ToUtf8(path).c_str(), &info) != 0 && errno == ENOENT) {
        missing = true;
        return std::nullopt;
    }
    std::string bytes;
    if (!readSettingsFile(path, kMaxFileBytes, kKind, bytes, error)) return std::nullopt;
    std::u16string parseError;
    auto settings = parseMessageIdFile(bytes, parseError);
    // Settings and error can both be set, when some lines were skipped and the others taken, so a
    // caller has to look at both.
    error = parseError.empty() ? std::u16string() : u"\"" + path + u"\": " + parseError;
    return settings;
}

bool writeMessageIdFile(const std::u16string& path, const MessageIdSettings& settings, std::u16string& error) {
    return writeSettingsFile(path, messageIdFileText(settings), error);
}

}  // namespace engine
