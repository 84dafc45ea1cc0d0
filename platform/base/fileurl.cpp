// fileurl.cpp - conversion between file paths and "file:" URLs.
#include "platform/base/fileurl.h"

#include "core/char16.h"

#include <string>
#include <utility>

namespace {

// The bytes a file URL keeps as they are: the unreserved characters, the sub-delimiters, ":", "@" and "/".
bool keptInUrl(unsigned char b) noexcept {
    if (isAsciiAlnum(b)) return true;
    // "%", "?", "#" and the backslash are absent, so a name holding them is escaped: "a#1" becomes
    // "a%231", which pathFromFileUrl does not cut at the "#".
    for (const char k : std::string_view("-._~!$&'()*+,;=:@/")) {
        if (b == static_cast<unsigned char>(k)) return true;
    }
    return false;
}

// Appends the path text escaped; with windowsPath every backslash is a separator and written "/".
void appendEscaped(std::u16string& url, std::u16string_view text, bool windowsPath) {
    std::u16string separators(text);
    // The swap comes before the escaping, or each separator would end up as "%5C". Without
    // windowsPath a backslash is an ordinary character of a file name and does get that escape.
    if (windowsPath) {
        for (char16_t& c : separators) {
            if (c == u'\\') c = u'/';
        }
    }
    for (const char ch : utf16ToUtf8(separators)) {
        const auto b = static_cast<unsigned char>(ch);
        if (keptInUrl(b)) {
            url.push_back(b);
        } else {
            char16_t escape[3];
            url.append(escape, writePercentEscape(escape, b));
        }
    }
}

// A scheme of two or more characters before the first ":", so that "C:" stays a drive.
bool hasLongScheme(std::u16string_view text) noexcept {
    if (text.empty() || !isAsciiLetter(text[0])) return false;
    std::size_t i = 1;
    while (i < text.size() && (isAsciiAlnum(text[i]) || text[i] == u'+' || text[i] == u'-' || text[i] == u'.')) ++i;
    // For "C:" the scan stops at i = 1 and fails the length test; "ftp:" stops at 3 and passes.
    return i >= 2 && i < text.size() && text[i] == u':';
}

// Decodes the escapes as UTF-8 bytes; other units are taken as they are. False for an escaped zero byte.
bool appendDecoded(std::u16string& out, std::u16string_view text) {
    std::string bytes;
    std::u16string plain;  // a run of units without escapes, converted to UTF-8 in one go
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits inside the text. Anything else, such as the "%" in "100%"
        // or "%zz", is copied as plain text, not refused.
        const int high = text[i] == u'%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low < 0) {
            plain.push_back(text[i]);
            continue;
        }
        const int value = high * 16 + low;
        if (value == 0) return false;
        // The run before the escape goes out first to keep the order. Bytes are gathered and
        // converted only at the end because one character may span several escapes: "%C3%A9" is a
        // single "é".
        bytes += utf16ToUtf8(plain);
        plain.clear();
        bytes.push_back(static_cast<char>(value));
        i += 2;
    }
    bytes += utf16ToUtf8(plain);
    out += utf8ToUtf16(bytes);
    return true;
}

// Only text is folded, so lowerAscii must already be lower case to match.
bool equalsNoCaseAscii(std::u16string_view text, std::u16string_view lowerAscii) noexcept {
    if (text.size() != lowerAscii.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiToLower(text[i]) != lowerAscii[i]) return false;
    }
    return true;
}

void toBackslashes(std::u16string& path) {
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
}

}  // namespace

// The url is cleared before path is read, so path must not view the same string. It stays empty on
// kRefused.
FileUrlStatus fileUrlFromPath(std::u16string& url, std::u16string_view path) {
    url.clear();
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':') {
        url = u"file:///";
        appendEscaped(url, path, /*windowsPath=*/true);
    } else if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
        const std::u16string_view rest = path.substr(2);
        const std::size_t serverEnd = rest.find_first_of(u"\\/");
        if (serverEnd == 0 || rest.empty()) return FileUrlStatus::kRefused;
        url = u"file://";
        appendEscaped(url, rest, /*windowsPath=*/true);
    } else if (!path.empty() && path[0] == u'/') {
        url = u"file://";
        appendEscaped(url, path, /*windowsPath=*/false);
    } else if (hasLongScheme(path)) {
        url = path;
        return url.size() > kFileUrlMaxLength ? (url.clear(), FileUrlStatus::kRefused) : FileUrlStatus::kAlreadyUrl;
    } else {
        return FileUrlStatus::kRefused;
    }
    // The limit is tested after escaping, since one UTF-16 unit can grow to nine: "€" becomes
    // "%E2%82%AC".
    if (url.size() > kFileUrlMaxLength) {
        url.clear();
        return FileUrlStatus::kRefused;
    }
    return FileUrlStatus::kConverted;
}

bool pathFromFileUrl(std::u16string& path, std::u16string_view url) {
    path.clear();
    if (url.size() < 5 || !equalsNoCaseAscii(url.substr(0, 5), u"file:")) return false;
    std::u16string_view rest = url.substr(5);
    // Query and fragment are cut before decoding, so an escaped "%23" survives as part of the
    // name.
    rest = rest.substr(0, rest.find_first_of(u"?#"));

    std::u16string_view host;
    if (rest.starts_with(u"//")) {
        rest.remove_prefix(2);
        const std::size_t hostEnd = rest.find(u'/');
        host = rest.substr(0, hostEnd);
        rest = hostEnd == std::u16string_view::npos ? std::u16string_view() : rest.substr(hostEnd);
        // An emptied host sends the URL down the local branches below instead of making a network
        // path.
        if (equalsNoCaseAscii(host, u"localhost")) host = {};
    }

    // Slashes are stripped from a copy, because the other branches need rest with its leading
    // slash.
    std::u16string_view drive = rest;
    while (!drive.empty() && drive[0] == u'/') drive.remove_prefix(1);
    const bool isDrive = drive.size() >= 2 && isAsciiLetter(drive[0]) && (drive[1] == u':' || drive[1] == u'|') &&
                         (drive.size() == 2 || drive[2] == u'/' || drive[2] == u'\\');

    std::u16string out;
    bool decoded = true;
    if (!host.empty()) {
        out = u"\\\\";
        decoded = appendDecoded(out, host) && appendDecoded(out, rest);
        toBackslashes(out);
    } else if (isDrive) {
        out.push_back(drive[0]);
        out.push_back(u':');
        decoded = appendDecoded(out, drive.substr(2));
        toBackslashes(out);
    } else {
        // A local path must be absolute, so "file:name" is refused.
        if (rest.empty() || rest[0] != u'/') return false;
        decoded = appendDecoded(out, rest);
    }
    // The result is built in out, so a failure here leaves path empty, never half decoded.
    if (!decoded || out.size() > kFileUrlMaxLength) return false;
    path = std::move(out);
    return true;
}
