// tools.h - the processing tools of the engine: kinds 1 and 2 (tag and attribute-name case), 3 (remove tags,
// extract text), 4 (template markers), 5 (line breaks of a file), 11 (quote attribute values), 12 and 13 (Pretty
// Print and Fix on libtidy with the current profile).
//
// Document mode: the lines given go in; the result holds the new text (6002 lines in 12000), the code page 6023
// -1 (the tools never change the encoding) and the flags 3000 (bit 16: nothing changed) and 3001 (bit 2: the
// tool failed, with bit 1 of 3000: no text to take). File mode (2000 bit 0x10, or 5000 = 1): the tool reads the
// file named by 8000 and, when it changed something, writes it back itself through the atomic save, in the
// file's own encoding, byte-order mark and line breaks; the result then has no text (3000 bit 1). Kind 5 changes
// the line breaks to the configuration's 4040; in document mode the lines carry none and it changes nothing.
#pragma once

#include "engine/job.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Configuration;
class Result;

/// True for the kinds above.
bool isTextToolKind(std::int32_t kind) noexcept;

/// The name of a tool kind for status texts (ZOLGetString6W 27002); null for other numbers.
const char16_t* toolName(std::int32_t kind) noexcept;

/// The result of a tool run the user called off before it began: no text (3000 bit 1), nothing changed (bit
/// 16), not failed.
std::shared_ptr<Result> untouchedToolResult();

/// Runs the tool of request. Null with error set when the file of file mode cannot be read or decoded (the run
/// fails); a file that cannot be written gives a result with 3001 bit 2 and error set. Raises EOutOfMemoryError
/// and Exception as libtidy's set-up does.
std::shared_ptr<Result> runTextTool(Configuration& configuration, const JobRequest& request, std::u16string& error);

}  // namespace engine
