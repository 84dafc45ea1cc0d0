// printoutput.h - whether a print can write the output file the user named, decided without opening it.
#pragma once

#include <string>
#include <string_view>

/// Empty when a print can write path (UTF-16), else the whole message
/// "Cannot print to "<path>": <reason>" for a folder, anything but a regular file (a pipe, a device, a socket), a
/// file without write permission (its mode bits decide, whoever runs the program), or a new file in a folder that
/// cannot be written. The file is never opened, so a pipe cannot block the caller. Empty for an empty path.
std::u16string printOutputRefusal(std::u16string_view path);
