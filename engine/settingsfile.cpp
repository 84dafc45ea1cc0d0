// settingsfile.cpp - reading the engine's settings files line by line.
#include "engine/settingsfile.h"

#include "core/char16.h"
#include "platform/base/savefile.h"
#include "platform/base/uniquefd.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {

/// True when bytes are well-formed UTF-8: no stray continuation byte, overlong form, surrogate or value past
/// U+10FFFF.
bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t value = 0;
        // The lead byte fixes the length. 80 to BF are continuation bytes, C0 and C1 could start
        // only overlong forms, and F5 upward would pass U+10FFFF, so all of these fall through to
        // false.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            value = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            value = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (c & 0x3F);
        }
        // The lead byte does not rule out every bad form: E0 80 AF decodes to 0x2F, below the
        // 0x800 a three-byte form needs, and ED A0 80 to the surrogate 0xD800.
        const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < least || value > 0x10FFFF || isSurrogate(value)) return false;
        i += length;
    }
    return true;
}

}  // namespace

// Returns a view into the caller's text, not a copy. Only spaces and tabs go; other white space
// stays.
std::u16string_view trimSettingsBlanks(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    return text;
}

bool writeSettingsFile(const std::u16string& path, std::string_view bytes, std::u16string& error) {
    const std::string target = utf16ToUtf8(path);
    const auto fail = [&](int code) {
        error = u"\"" + path + u"\": " + utf8ToUtf16(std::strerror(code));
        return false;
    };
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::error_code made;
    // A bare file name has an empty parent path, for which there is no folder to make.
    if (!folder.empty()) std::filesystem::create_directories(folder, made);
    if (made) return fail(made.value());
    SaveFile file;
    if (const int opened = file.open(target, /*append=*/false); opened != 0) {
        // kNotRegularFile is SaveFile's own code, not an errno value, so it is mapped to one that
        // strerror can put into words.
        return fail(opened == SaveFile::kNotRegularFile ? EINVAL : opened);
    }
    // A short write need not set errno, so EIO stands in when it is 0.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return fail(errno ? errno : EIO);
    // fwrite may leave bytes in the stream's buffer, so success is reported only after commit has
    // returned 0.
    if (const int committed = file.commit(); committed != 0) return fail(committed);
    return true;
}

std::u16string settingsLineError(std::size_t line, std::u16string_view what) {
    return u"line " + decimalText(line) + u": " + std::u16string(what);
}

// Blanks around the number are allowed, inside it they are not. A value outside the range gives
// nothing and is not clamped: "300" with high 255 is refused.
std::optional<std::int64_t> parseSettingsNumber(std::u16string_view text, bool hexAllowed, std::int64_t low,
                                                std::int64_t high) {
    text = trimSettingsBlanks(text);
    if (text.empty() || text.size() > 40) return std::nullopt;
    std::string ascii;
    for (const char16_t c : text) {
        if (c >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    int base = 10;
    if (hexAllowed && ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X')) {
        first += 2;
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, base);
    if (error != std::errc() || end != last || value < low || value > high) return std::nullopt;
    return value;
}

// Until the header is found, a line that is neither blank nor a comment must be the header, or
// reading stops with false. After that a bad line is passed over and reading goes on, so true can
// come with a non-empty error.
bool readSettingsLines(std::string_view bytes, std::u16string_view header, std::u16string_view kind,
                       const SettingsLineTaker& take, std::u16string& error) {
    error.clear();
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const auto skip = [&error](std::size_t line, std::u16string_view why) {
        // Keeps the first reason; later skipped lines leave it as it is.
        if (error.empty()) error = settingsLineError(line, why);
    };
    const auto noHeader = [&](std::size_t line) {
        error = settingsLineError(line, u"not " + std::u16string(kind) + u" (the first line must be \"" +
                                            std::u16string(header) + u"\")");
        return false;
    };
    bool headerSeen = false;
    std::size_t lineNumber = 0;
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view raw = bytes.substr(0, end);
        // Without a final LF, end is already bytes.size(), and end + 1 would be more than
        // remove_prefix may take. For "a=1", LF, "b=2" the steps remove 4 and then 3.
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        // Blank and comment lines count too, so the number matches what a text editor shows.
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // Runs before the comment test, so a comment with broken bytes is also reported, and one
        // ahead of the header ends the reading.
        if (!isUtf8(raw)) {
            if (!headerSeen) return noHeader(lineNumber);
            skip(lineNumber, u"not UTF-8 text");
            continue;
        }
        const std::u16string line = utf8ToUtf16(raw);
        const std::u16string_view trimmed = trimSettingsBlanks(line);
        if (trimmed.empty() || trimmed.front() == u';' || trimmed.front() == u'#') continue;
        if (!headerSeen) {
            if (trimmed != header) return noHeader(lineNumber);
            headerSeen = true;
            continue;
        }
        // The first "=" divides the line: "a=b=c" has key "a" and value "b=c". The value keeps its
        // blanks, and a line starting with "=" reaches take with an empty key.
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string::npos) {
            skip(lineNumber, u"\"key=value\" expected");
            continue;
        }
        // Both views point into line, which is gone after this turn of the loop, so take must copy
        // what it wants to keep.
        const SettingsLine entry{lineNumber, trimSettingsBlanks(std::u16string_view(line).substr(0, equals)),
                                 std::u16string_view(line).substr(equals + 1)};
        const std::u16string why = take(entry);
        if (!why.empty()) skip(lineNumber, why);
    }
    if (!headerSeen) {
        // Reached as well by a file that holds nothing but blank lines and comments.
        error = u"not " + std::u16string(kind) + u" (it is empty)";
        return false;
    }
    return true;
}

bool readSettingsFile(const std::u16string& path, std::size_t maxBytes, std::u16string_view kind, std::string& bytes,
                      std::u16string& error) {
    const std::u16string quoted = u"\"" + path + u"\": ";
    bytes.clear();
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang the caller. UniqueFd
    // closes the descriptor on each return below.
    const UniqueFd fd(open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        error = quoted + utf8ToUtf16(std::strerror(errno));
        return false;
    }
    char buffer[16384];
    while (true) {
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came; this is no failure, so it tries
            // again.
            if (errno == EINTR) continue;
            error = quoted + utf8ToUtf16(std::strerror(errno));
            return false;
        }
        if (got == 0) break;
        // Checked before appending, so bytes stays within maxBytes, and a file of exactly maxBytes
        // passes. After a failure bytes may hold the part read so far.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            // The shift gives whole MiB, rounded down: 4194304 is shown as 4.
            error = quoted + u"larger than " + decimalText(maxBytes >> 20) + u" MiB, not " + std::u16string(kind);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace engine
