// job.h - an engine job (handle kind 2): what to do, on which input, as the caller filled it before the run.
#pragma once

#include "engine/engineobject.h"
#include "engine/invalidbytes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {

/// What a run takes from its job, gathered under the job's lock so the run itself needs no lock on the job.
struct JobRequest {
    std::int32_t kind = 0;            ///< 5001
    std::int32_t validationType = 0;  ///< 5004
    std::uint32_t flags = 0;          ///< 2000
    std::uint32_t flags2 = 0;         ///< 2002
    std::u16string location;          ///< the document's address (8004), else its name or path (8000)
    std::string text;                 ///< the lines as the checker reads them (joinLinesAsUtf8)
    std::vector<InvalidBytes> invalidBytes;  ///< ill-formed UTF-8 of a file read as UTF-8 in this run
    // Processing tools (isTextToolKind):
    bool fileMode = false;            ///< the tool reads and rewrites the file named by 8000 itself
    std::u16string path;              ///< 8000, in file mode
    std::u16string toolText;          ///< the lines joined by LF, in document mode (quick tools)
    std::int32_t codePage = -1;       ///< 5008
    std::int32_t lineBreak = 0;       ///< 5011; 0 when not given
};

class Job final : public EngineObject {
public:
    Job() noexcept;

    /// Fills request for a run. In file mode (5000 = 1, or 2000 bit 0x10) the file named by 8000 is read first
    /// and becomes the job's lines (so 10000 gives them after the run), decoded by 5008, else by the charset of
    /// 8006, else detected; 5013 then tells its byte-order mark. A processing tool in file mode reads the file
    /// itself, and in document mode takes the lines away as one text (the job keeps none). Clears the error text 8007 first. False with
    /// 8007 set when the input cannot be had.
    bool prepareRun(JobRequest& request);

protected:
    std::int32_t setIntegerLocked(std::int32_t id, std::int32_t value) override;
    std::int32_t setTextLocked(std::int32_t id, std::u16string_view text) override;
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override;

private:
    bool readFileLocked(JobRequest& request);
    /// 5009 set to 1: gives up what the job no longer needs once the batch has read the result. The source lines
    /// stay (10000 serves the report's source paragraphs), each at its own length; the header lines go.
    void compactLocked();

    // Deques: appending a line never moves or copies the lines before it, however long the document.
    std::deque<std::u16string> lines_;        // the document, one line per 8002
    std::deque<std::u16string> headerLines_;  // response header lines of a downloaded document, one per 8009
};

}  // namespace engine
