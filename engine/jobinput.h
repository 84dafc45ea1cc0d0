// jobinput.h - a job's document as lines: decoded from a file or from bytes with the foundation's decoders, and
// joined into the UTF-8 text the HTML checker reads.
//
// Decoding: a byte-order mark wins; else the job's code page (5008) when it is not -1; else a charset that the
// bytes declare (XML declaration, "@charset", HTML meta), unless it names UTF-16 or UTF-32, which a declaration
// readable as ASCII cannot be (browsers ignore it too); else UTF-8 when the bytes are valid UTF-8, UTF-16 when
// they pass the Unicode test (not after an ignored declaration), and Windows-1252 otherwise. Lines are cut at CR,
// LF and CR LF. Bytes read as UTF-8 that are not UTF-8 are kept as places for the check to report.
#pragma once

#include "engine/include/zolengine_ids.h"
#include "engine/invalidbytes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Byte-order-mark kinds and the automatic code page are the ABI's (zolengine_ids.h).
struct DecodedDocument {
    std::deque<std::u16string> lines;
    std::int32_t codePage = ZOLENGINE_AUTOMATIC_CODE_PAGE;  ///< the page the bytes were read in
    std::int32_t bomKind = ZOLENGINE_BOM_NONE;
    std::vector<InvalidBytes> invalidBytes;  ///< ill-formed UTF-8 in a document read as UTF-8
};

/// Decodes bytes (any content, zero bytes included) into out. codePage -1 detects as described above. False with
/// error set only when the converters refuse the code page; out is then unspecified.
bool decodeDocumentBytes(std::string_view bytes, std::int32_t codePage, DecodedDocument& out,
                         std::u16string& error);

/// The largest document file the engine reads: the foundation's decoders take at most 2 GiB, and a run holds the
/// text several times over.
inline constexpr std::uint64_t kMaxDocumentFileBytes = std::uint64_t{1} << 30;

/// Reads the regular file at path (a pipe or device is refused without waiting for it) into bytes. False with
/// error set ("cannot read \"<path>\": <reason>") when it cannot be opened or read, or is larger than maxBytes.
bool readFileBytes(const std::u16string& path, std::uint64_t maxBytes, std::string& bytes, std::u16string& error);

/// Reads and decodes the file at path. False with error set ("cannot open ...", not a regular file, too large,
/// refused code page); out is then unspecified.
bool readDocumentFile(const std::u16string& path, std::int32_t codePage, DecodedDocument& out,
                      std::u16string& error);

/// The lines as the checker reads them: UTF-8 joined by LF, a lone surrogate as U+FFFD, and a CR or LF inside a
/// line (possible in lines given one by one) as a space, so the checker's line numbers stay the job's.
std::string joinLinesAsUtf8(const std::deque<std::u16string>& lines);

}  // namespace engine
