// optionsfile.cpp - reading and parsing engine options files (the format is in optionsfile.h).
#include "engine/optionsfile.h"

#include "core/char16.h"
#include "platform/base/uniquefd.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr std::u16string_view kHeader = u"[Zolvane engine options]";
constexpr std::u16string_view kNameKey = u"Name";
constexpr std::size_t kMaxFileBytes = 1u << 20;

std::u16string_view trimBlanks(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    return text;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

/// The ASCII digits of text, or nothing when it holds anything else.
std::optional<std::string> asciiOf(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x80) return std::nullopt;
        out += static_cast<char>(c);
    }
    return out;
}

/// A whole number in [low, high]: decimal with an optional "-", or with hex allowed "0x" and hexadecimal digits.
std::optional<std::int64_t> parseNumber(std::u16string_view text, bool hexAllowed, std::int64_t low,
                                        std::int64_t high) {
    const std::optional<std::string> ascii = asciiOf(trimBlanks(text));
    if (!ascii || ascii->empty()) return std::nullopt;
    const char* first = ascii->data();
    const char* last = first + ascii->size();
    int base = 10;
    if (hexAllowed && ascii->size() > 2 && (*ascii)[0] == '0' && ((*ascii)[1] == 'x' || (*ascii)[1] == 'X')) {
        first += 2;
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, base);
    if (error != std::errc() || end != last || value < low || value > high) return std::nullopt;
    return value;
}

std::u16string lineError(std::size_t line, std::u16string_view what) {
    return u"line " + utf8ToUtf16(std::to_string(line)) + u": " + std::u16string(what);
}

/// Fills entry from value for its option's kind; false when value does not fit the kind.
bool parseValue(std::u16string_view value, OptionsFileEntry& entry) {
    switch (entry.def->kind) {
    case OptionKind::Flags: {
        const auto number = parseNumber(value, /*hexAllowed=*/true, 0, std::numeric_limits<std::uint32_t>::max());
        if (!number) return false;
        entry.number = *number;
        return true;
    }
    case OptionKind::Integer: {
        const auto number = parseNumber(value, /*hexAllowed=*/false, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
        if (!number) return false;
        entry.number = *number;
        return true;
    }
    case OptionKind::Text:
        entry.text = std::u16string(value);
        return true;
    case OptionKind::NumberedFlags:
        if (trimBlanks(value).empty()) return true;
        while (true) {
            const std::size_t comma = value.find(u',');
            const auto number = parseNumber(value.substr(0, comma), /*hexAllowed=*/false, 1,
                                            std::numeric_limits<std::int32_t>::max());
            if (!number) return false;
            entry.numbers.push_back(static_cast<std::int32_t>(*number));
            if (comma == std::u16string_view::npos) return true;
            value.remove_prefix(comma + 1);
        }
    }
    return false;
}

const OptionDef* optionNamed(std::span<const OptionDef> table, std::u16string_view key) {
    for (const OptionDef& def : table) {
        if (def.registryName && !def.readOnly && equalNoCase(def.registryName, key)) return &def;
    }
    return nullptr;
}

}  // namespace

std::optional<OptionsFileContents> parseOptionsFile(std::u16string_view text, std::span<const OptionDef> table,
                                                    std::u16string& error) {
    if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
    OptionsFileContents contents;
    std::set<std::u16string> seen;  // keys given so far, in lower case
    bool headerSeen = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(u'\n'), text.size());
        std::u16string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        const std::u16string_view trimmed = trimBlanks(line);
        if (trimmed.empty() || trimmed.front() == u';' || trimmed.front() == u'#') continue;
        if (!headerSeen) {
            if (trimmed != kHeader) {
                error = lineError(lineNumber, u"not an engine options file (the first line must be \"" +
                                                  std::u16string(kHeader) + u"\")");
                return std::nullopt;
            }
            headerSeen = true;
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) {
            error = lineError(lineNumber, u"\"key=value\" expected");
            return std::nullopt;
        }
        const std::u16string_view key = trimBlanks(line.substr(0, equals));
        const std::u16string_view value = line.substr(equals + 1);
        std::u16string lowerKey;
        for (const char16_t c : key) lowerKey += char16ToLower(c);
        if (!seen.insert(lowerKey).second) {
            error = lineError(lineNumber, u"\"" + std::u16string(key) + u"\" is given twice");
            return std::nullopt;
        }
        if (equalNoCase(key, kNameKey)) {
            contents.name = std::u16string(value);
            continue;
        }
        OptionsFileEntry entry;
        entry.def = optionNamed(table, key);
        if (!entry.def) {
            error = lineError(lineNumber, u"unknown option \"" + std::u16string(key) + u"\"");
            return std::nullopt;
        }
        if (!parseValue(value, entry)) {
            error = lineError(lineNumber, u"\"" + std::u16string(value) + u"\" is not a valid value for \"" +
                                              std::u16string(entry.def->registryName) + u"\"");
            return std::nullopt;
        }
        contents.entries.push_back(std::move(entry));
    }
    if (!headerSeen) {
        error = u"not an engine options file (it is empty)";
        return std::nullopt;
    }
    return contents;
}

std::optional<OptionsFileContents> readOptionsFile(const std::u16string& path, std::span<const OptionDef> table,
                                                   std::u16string& error) {
    const std::u16string quoted = u"\"" + path + u"\": ";
    const UniqueFd fd(open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        error = quoted + utf8ToUtf16(std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    while (true) {
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = quoted + utf8ToUtf16(std::strerror(errno));
            return std::nullopt;
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
            error = quoted + u"larger than 1 MiB, not an engine options file";
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    std::u16string parseError;
    auto contents = parseOptionsFile(utf8ToUtf16(bytes), table, parseError);
    if (!contents) error = quoted + parseError;
    return contents;
}

}  // namespace engine
