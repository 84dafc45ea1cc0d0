// pathreference.h - relative references made absolute, path classification, file URLs and file-name extensions.
//
// The functions work on the text directly and never parse a URL into parts. A path is either in backslash
// mode (Windows paths, drive letters, network paths "\\server\share") or in "/" mode (URLs, and local files on
// this platform, which use the "/" mode throughout). Results are StrStoreW objects that the function sets; an
// input text may lie in the result's own buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/strstorew.h"

/// Flags of resolveRelativeReference.
inline constexpr std::uint32_t kRefBackslashMode = 0x01;   ///< paths with backslash separators
inline constexpr std::uint32_t kRefSlashMode = 0x02;       ///< "/" separators (used when 0x01 is absent)
inline constexpr std::uint32_t kRefBaseIsDocument = 0x04;  ///< drop the base's last segment unless it ends with the separator
inline constexpr std::uint32_t kRefToBackslashes = 0x08;   ///< a reference without scheme: "/" becomes backslash, backslash mode
inline constexpr std::uint32_t kRefBaseOnly = 0x10;        ///< a reference without scheme gives the base unchanged
inline constexpr std::uint32_t kRefFragmentKeepsBase = 0x20;  ///< with 0x04: a "#..." reference keeps the whole base
inline constexpr std::uint32_t kRefModeByBase = 0x80;      ///< mode by the first "/" or backslash of the base
/// Results of resolveRelativeReference.
inline constexpr int kRefResolved = 0;
inline constexpr int kRefAboveRoot = -1;           ///< a leading ".." of the reference climbs above the base's root
inline constexpr int kRefDotSegmentsFailed = -3;   ///< dot-segment removal of the base or of the result climbed above the root

/// Makes reference absolute against base and puts it in result. The reference is trimmed; the base's query
/// is dropped unless the reference starts with "#"; a reference starting with "//" takes the scheme of the
/// base (StrStoreW::resolveNetworkReference); a reference with a scheme (hasUrlScheme, drive paths included)
/// stands alone; otherwise the reference is joined to the base after its leading "/" (to the base's root),
/// "../" and "./" were applied, and dot segments are removed. The root of a base is the scheme and host of a
/// URL, a drive, the two backslashes and server of a network path, or the empty text before a leading "/".
/// Callers pass 6 (URL against a document), 5 (path against a document file), 1 (path against a folder),
/// 0x84 (mode by the base, against a document), and 6 for local files. Returns kRefResolved, kRefAboveRoot
/// or kRefDotSegmentsFailed; the result is empty after a failure. Raises Exception "2012121100: flag 1 or 2
/// is required" when no mode is given (nor chosen by 0x80 or 0x08) and the reference needs one.
int resolveRelativeReference(StrStoreW& result, const char16_t* base, const char16_t* reference,
                             std::uint32_t flags);

/// result = text (null: empty) with its dot segments removed in mode StrStoreW::kPathModeBackslash (1) or
/// StrStoreW::kPathModeSlash (2); see StrStoreW::removeDotSegments. status (may be null) receives 0, or
/// StrStoreW::kDotSegmentsAboveRoot with an empty result when a ".." climbs above the root. Any other mode
/// raises Exception "2012121102" and leaves result as it was.
void removeDotSegments(StrStoreW& result, const char16_t* text, int mode, int* status);

/// True when a ":" comes before any "/", backslash or the end (leading and trailing white space do not
/// change the answer). A drive path such as "C:\x" therefore has a scheme. Null: false.
bool hasUrlScheme(const char16_t* text);

/// True when the text, with any query removed (StrStoreW::removeQueryString), ends with a backslash. Null or
/// empty: false.
bool endsWithBackslash(const char16_t* text);

/// True for a text that starts with a letter (isCharAlpha), ":" and a backslash, or with two backslashes, and
/// that does not end with a backslash (query removed). Null: false.
bool isAbsoluteFilePath(const char16_t* text);

/// True for an absolute local path of this platform: a text that starts with one "/" and not with "//" (which
/// begins a network-path reference, never a local file). Where the system's Windows-born rules test for a
/// drive letter, ":" and a backslash, or cut at backslashes, local paths are recognised by this and cut at
/// "/". Null or empty: false.
bool isAbsoluteLocalPath(const char16_t* text) noexcept;

/// Flags of isDrivePath.
inline constexpr std::uint32_t kDriveWithBackslash = 0x01;  ///< a letter, ":" and a backslash
inline constexpr std::uint32_t kDriveLetterColon = 0x02;    ///< a letter and ":" (without 0x01)
/// Tests the start of text for a drive; the letter is any letter of isCharAlpha. Neither flag, or a null
/// text: false.
bool isDrivePath(const char16_t* text, std::uint32_t flags);

/// Turns a "file:" URL into a Windows path in place: when s starts with "file:/" (ignoring case), "file:" and
/// every "/" after it are removed, the remaining "/" become backslashes and the result is 1. Otherwise s is
/// unchanged and the result is 0. Nothing is percent-decoded; a host becomes the first path element.
int fileUrlToWindowsPath(StrStoreW& s);

/// Flags of getFileExtension.
inline constexpr std::uint32_t kExtStopAtBackslash = 0x01;   ///< the backward scan stops at a backslash
inline constexpr std::uint32_t kExtStopAtSeparator = 0x02;   ///< the backward scan stops at "/" or a backslash
inline constexpr std::uint32_t kExtUrlSegment = 0x04;        ///< first reduce a URL to its last segment, no query or fragment
inline constexpr std::uint32_t kExtSkipLanguage = 0x08;      ///< look past a final language suffix such as ".en"
/// extension = the text after the last "." of path (empty when the scan finds none before its stop). With
/// kExtSkipLanguage an extension from the language-suffix table ("dk", "nl", "en", ... "pt-br", compared
/// ignoring case) is looked past: "index.html.en" gives "html", while "readme.en" keeps "en".
void getFileExtension(StrStoreW& extension, const char16_t* path, std::uint32_t flags);
/// The extension getFileExtension finds, as a part of path, without a copy; kExtUrlSegment is ignored (a URL
/// must be reduced to its last segment first). Empty when there is none.
std::u16string_view fileExtensionView(std::u16string_view path, std::uint32_t flags) noexcept;

/// Flag of addDefaultExtension: add the extension only when no file of the path's name exists.
inline constexpr std::uint32_t kExtOnlyWhenNoFile = 0x01;
/// result = path (null: empty); when the path has no extension (getFileExtension with kExtStopAtSeparator, so
/// a dot in a folder name does not count on either kind of path) and defaultExtension is not empty, one
/// trailing "." is dropped and "." + defaultExtension appended. With
/// kExtOnlyWhenNoFile that happens only when nothing but a directory, or nothing at all, has the path's
/// name in the file system (names compare case-sensitively here).
void addDefaultExtension(StrStoreW& result, const char16_t* path, const char16_t* defaultExtension,
                         std::uint32_t flags);
