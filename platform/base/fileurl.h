// fileurl.h - conversion between file paths and "file:" URLs, for Windows paths and for the POSIX paths here.
//
// Windows paths keep the forms the system was designed with: "C:\dir\a b.htm" is "file:///C:/dir/a%20b.htm"
// and the network path "\\server\share\x" is "file://server/share/x". Local files on this platform are POSIX
// paths: "/dir/a b.htm" is "file:///dir/a%20b.htm". In URLs, every character other than ASCII letters, digits
// and - . _ ~ ! $ & ' ( ) * + , ; = : @ / is written as the "%XX" escapes of its UTF-8 bytes (a lone surrogate
// as those of U+FFFD).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Longest URL or path the conversions give; longer results are refused (the original platform's limit).
inline constexpr std::size_t kFileUrlMaxLength = 2083;

/// Outcome of fileUrlFromPath.
enum class FileUrlStatus {
    kConverted,   ///< url holds the file URL of the path
    kAlreadyUrl,  ///< the text already has a URL scheme of two or more characters; url is a copy of it
    kRefused,     ///< no absolute path (empty, relative, "\\" without a server) or too long; url is empty
};

/// The file URL of an absolute path: a drive path (an ASCII letter and ":"; backslashes become "/"), a network
/// path ("\\" and a server name) or a POSIX path (starting with "/"; a backslash is an ordinary character).
FileUrlStatus fileUrlFromPath(std::u16string& url, std::u16string_view path);

/// The path of a "file:" URL (scheme ignoring case). A query or fragment is cut off and the escapes are
/// decoded as UTF-8 (invalid bytes become U+FFFD). A path that starts with a drive ("/C:/x", "C|/x") gives the
/// Windows path "C:\x"; a host other than "localhost" gives the network path "\\host\..."; otherwise the path
/// must start with "/" and is returned as a POSIX path. False, with path empty, for other URLs, a relative
/// file URL ("file:x"), an escaped zero byte, or a result over kFileUrlMaxLength.
bool pathFromFileUrl(std::u16string& path, std::u16string_view url);
