// downloadfile.h - the one way a download gets a local file: a new file of its own, made exclusively in a
// private folder, so that two fetches never share, follow or delete one file.
#pragma once

#include <string>
#include <string_view>

/// Creates a new empty file in folder named after fileName: "name.ext" becomes "name-XXXXXX.ext", the six
/// characters chosen so that the name is new (O_EXCL, mode 0600); a name without an extension just gets the
/// suffix. Returns the file's path, or empty with the reason in *error (may be null): ENOENT for an empty folder,
/// EINVAL for an empty file name or one holding "/" (it would leave the folder), else the errno of the creation.
/// The caller owns the file and removes it when the download is done with.
std::u16string createDownloadFile(std::u16string_view folder, std::u16string_view fileName, int* error = nullptr);
