// pathreference.cpp - relative references made absolute, path classification, file URLs and file-name extensions.
#include "support/pathreference.h"

#include "core/char16.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// The mode 0x80 chooses: "/" when the first "/" or backslash of the base is a "/", else backslash (also when
// the base has neither).
std::uint32_t modeByBase(std::u16string_view base) {
    const std::size_t i = base.find_first_of(u"/\\");
    return i != std::u16string_view::npos && base[i] == u'/' ? kRefSlashMode : kRefBackslashMode;
}

bool endsWithChar(const StrStoreW& s, char16_t c) { return s.length > 0 && s.buffer[s.length - 1] == c; }

// A file system entry other than a directory has the name (the UTF-8 form of the UTF-16 name).
bool fileExists(const StrStoreW& name) {
    if (name.isEmpty()) return false;
    std::error_code ec;
    const auto st = std::filesystem::status(std::filesystem::path(utf16ToUtf8(name.view())), ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace

int resolveRelativeReference(StrStoreW& result, const char16_t* base, const char16_t* reference,
                             std::uint32_t flags) {
    // Both texts are copied before the result is emptied, since either may lie in its buffer.
    StrStoreW ref(reference);
    ref.trim(0);
    StrStoreW baseText(base);
    result.setString(nullptr);

    if (flags & kRefModeByBase) flags |= modeByBase(baseText.view());
    const bool fragmentRef = ref.c_str()[0] == u'#';
    if (!fragmentRef) baseText.truncateAtChar(u'?');  // a fragment reference keeps the base's query
    baseText.trim(0);

    if (ref.c_str()[0] == u'/' && ref.c_str()[1] == u'/') {
        result.resolveNetworkReference(baseText.c_str(), ref.c_str(), nullptr);
        if (!result.isEmpty()) return kRefResolved;
    }

    const bool scheme = hasUrlScheme(ref.c_str());
    bool toBackslashes = false;
    if (!scheme) {
        if (flags & kRefBaseOnly) {
            result.append(baseText);
            return kRefResolved;
        }
        if (flags & kRefToBackslashes) {
            ref.replaceChar(u'/', u'\\');
            toBackslashes = true;
        }
    } else {
        baseText.setString(nullptr);  // the reference stands alone
    }

    int mode;
    if ((flags & kRefBackslashMode) || toBackslashes) mode = StrStoreW::kPathModeBackslash;
    else if (flags & kRefSlashMode) mode = StrStoreW::kPathModeSlash;
    else throw Exception(u"2012121100: flag 1 or 2 is required");
    const char16_t sep = mode == StrStoreW::kPathModeBackslash ? u'\\' : u'/';
    const auto segmentFlags = static_cast<flags_t>(mode);

    bool insertSeparator = !scheme;
    if (flags & kRefBaseIsDocument) {
        if ((flags & kRefFragmentKeepsBase) && fragmentRef) {
            insertSeparator = insertSeparator && endsWithChar(baseText, sep);
        } else if (!endsWithChar(baseText, sep)) {
            baseText.removeLastPathSegment(segmentFlags);
        }
    }

    baseText.removeTrailingChar(sep);
    baseText.trim(0);
    int status;
    baseText.removeDotSegments(mode, &status);
    if (status != 0) return kRefDotSegmentsFailed;

    const char16_t* r = ref.c_str();
    if (r[0] == sep) {
        while (baseText.removeLastPathSegment(segmentFlags) == 1) {
        }
        ++r;
    }
    while (r[0] == u'.' && r[1] == u'.' && r[2] == sep) {
        r += 3;
        if (baseText.removeLastPathSegment(segmentFlags) != 1) return kRefAboveRoot;
    }
    while (r[0] == u'.' && r[1] == sep) r += 2;

    result.append(baseText);
    if (insertSeparator) result.append(&sep, 1);
    result.append(r);
    result.removeDotSegments(mode, &status);
    return status == 0 ? kRefResolved : kRefDotSegmentsFailed;
}

void removeDotSegments(StrStoreW& result, const char16_t* text, int mode, int* status) {
    StrStoreW work(text);
    work.removeDotSegments(mode, status);  // raises for a bad mode before result is touched
    result = std::move(work);
}

bool hasUrlScheme(const char16_t* text) {
    // Trimming first would not change the answer: white space is neither ":" nor a separator.
    for (const char16_t* p = text; p && *p; ++p) {
        if (*p == u':') return true;
        if (*p == u'/' || *p == u'\\') return false;
    }
    return false;
}

bool endsWithBackslash(const char16_t* text) {
    if (!text || !*text) return false;
    StrStoreW path(text);
    path.removeQueryString();
    return endsWithChar(path, u'\\');
}

bool isAbsoluteFilePath(const char16_t* text) {
    if (!text) return false;
    const bool rooted = isDrivePath(text, kDriveWithBackslash) || (text[0] == u'\\' && text[1] == u'\\');
    return rooted && !endsWithBackslash(text);
}

bool isAbsoluteLocalPath(const char16_t* text) noexcept { return text && text[0] == u'/' && text[1] != u'/'; }

bool isDrivePath(const char16_t* text, std::uint32_t flags) {
    if (!text || !isCharAlpha(text[0]) || text[1] != u':') return false;
    if (flags & kDriveWithBackslash) return text[2] == u'\\';
    return (flags & kDriveLetterColon) != 0;
}

int fileUrlToWindowsPath(StrStoreW& s) {
    const char16_t* t = s.c_str();
    if (char16CompareNoCaseN(t, u"file:/", 6) != 0) return 0;
    std::uint32_t i = 5;
    while (t[i] == u'/') ++i;
    s.setString(t + i);
    s.replaceChar(u'/', u'\\');
    return 1;
}

std::u16string_view fileExtensionView(std::u16string_view path, std::uint32_t flags) noexcept {
    std::size_t i = path.size();
    for (; i > 0; --i) {
        const char16_t c = path[i - 1];
        if (c == u'.') break;
        if ((flags & kExtStopAtBackslash) && c == u'\\') return {};
        if ((flags & kExtStopAtSeparator) && (c == u'/' || c == u'\\')) return {};
    }
    if (i == 0) return {};
    const std::u16string_view extension = path.substr(i);

    static constexpr std::u16string_view kLanguageSuffixes[] = {
        u"dk", u"nl", u"en", u"ee", u"fr", u"de", u"el", u"he", u"it", u"ja", u"kr", u"nn",
        u"no", u"po", u"pt", u"pt-br", u"lu", u"ca", u"es", u"se", u"cz", u"ru", u"tw",
    };
    // Compared as char16CompareNoCase compares: same length, each unit equal after folding. Most extensions
    // differ in length from every suffix and cost one comparison each.
    const auto isLanguage = [extension](std::u16string_view suffix) {
        if (suffix.size() != extension.size()) return false;
        for (std::size_t k = 0; k < suffix.size(); ++k) {
            if (char16ToLower(extension[k]) != suffix[k]) return false;
        }
        return true;
    };
    if (!(flags & kExtSkipLanguage) || std::none_of(std::begin(kLanguageSuffixes), std::end(kLanguageSuffixes),
                                                    isLanguage)) {
        return extension;
    }
    // The shorter name is the path without ".suffix"; a URL is already reduced to its last segment, so the
    // second look needs neither kExtSkipLanguage nor kExtUrlSegment.
    const std::u16string_view inner =
        fileExtensionView(path.substr(0, i - 1), flags & ~(kExtSkipLanguage | kExtUrlSegment));
    return inner.empty() ? extension : inner;
}

void getFileExtension(StrStoreW& extension, const char16_t* path, std::uint32_t flags) {
    StrStoreW work(path);  // copied first: path may lie in extension's buffer
    extension.setString(nullptr);
    if (flags & kExtUrlSegment) work.setFileNameFromUrl(work.c_str(), StrStoreW::kUrlNameWithoutFragment);
    // The text up to its first zero, as a zero-terminated path reads.
    const std::u16string_view found = fileExtensionView(char16View(work.c_str()), flags & ~kExtUrlSegment);
    extension.append(found.data(), static_cast<int>(found.size()));
}

void addDefaultExtension(StrStoreW& result, const char16_t* path, const char16_t* defaultExtension,
                         std::uint32_t flags) {
    StrStoreW name(path);
    // Local file names here use "/" too, so the look for an extension stops at either separator: a dot in a
    // folder name such as ".config" is not taken for the name's extension.
    StrStoreW extension;
    getFileExtension(extension, name.c_str(), kExtStopAtSeparator);
    const bool add = extension.isEmpty() && defaultExtension && *defaultExtension &&
                     !((flags & kExtOnlyWhenNoFile) && fileExists(name));
    if (add) {
        name.removeTrailingChar(u'.');
        name.append(u".", 1);
        name.append(defaultExtension);
    }
    result = std::move(name);
}
