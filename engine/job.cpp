// job.cpp - an engine job: refuses kinds and validation types the engine does not have, and collects the input.
#include "engine/job.h"

#include "core/charsets.h"
#include "engine/include/zolengine_ids.h"
#include "engine/jobinput.h"
#include "engine/tools.h"
#include "platform/base/codepage.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

// Holds a job's settings and input lines under one lock and turns them into a JobRequest for a
// run. The setters refuse unlisted kinds and out-of-range validation types, act at once on two
// command-like ids, and append lines. prepareRun then copies the settings out and takes one of
// three paths: a tool that opens its file itself, a tool that takes the lines away, or a check
// that may first load lines_ from a file and leaves them readable afterwards. Lines must therefore
// be appended before prepareRun, and compaction belongs after it.
constexpr std::int32_t kJobKinds[] = {
    ZOLENGINE_JOBKIND_LOWER_CASE,   ZOLENGINE_JOBKIND_UPPER_CASE,       ZOLENGINE_JOBKIND_EXTRACT_TEXT,
    ZOLENGINE_JOBKIND_TEMPLATE,     ZOLENGINE_JOBKIND_CONVERT,          ZOLENGINE_JOBKIND_CHECK_HTML,
    ZOLENGINE_JOBKIND_LINK_CHECK,   ZOLENGINE_JOBKIND_EXTRACT_LINKS,    ZOLENGINE_JOBKIND_SPELLING,
    ZOLENGINE_JOBKIND_CHECK_CSS,    ZOLENGINE_JOBKIND_QUOTE,            ZOLENGINE_JOBKIND_TIDY,
    ZOLENGINE_JOBKIND_TIDY_QUIETLY, ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT, ZOLENGINE_JOBKIND_MAP_PATHS,
    ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT,
};

/// The lines as one text, joined by LF (no LF after the last).
std::u16string joinLines(const std::deque<std::u16string>& lines) {
    std::size_t units = 0;
    // Counts one LF per line, one more than is written: lines of 2, 0 and 3 units reserve 8 and
    // fill 7.
    for (const std::u16string& line : lines) units += line.size() + 1;
    std::u16string text;
    text.reserve(units);
    for (const std::u16string& line : lines) {
        // Compares addresses, not contents, so a later line equal to the first still gets its LF.
        if (&line != &lines.front()) text.push_back(u'\n');
        text.append(line);
    }
    return text;
}

}  // namespace

Job::Job() noexcept : EngineObject(HandleKind::Job, {}) {}

std::int32_t Job::setIntegerLocked(std::int32_t id, std::int32_t value) {
    switch (id) {
    case ZOLENGINE_JOB_KIND:
        // A refused value returns before the base class is called, so it never reaches the stored
        // settings.
        if (std::find(std::begin(kJobKinds), std::end(kJobKinds), value) == std::end(kJobKinds)) {
            return -1;
        }
        break;
    case ZOLENGINE_JOB_VALIDATION_TYPE:
        if (value < 0 || value >= kValidationTypeCount) {
            return -1;
        }
        break;
    case ZOLENGINE_JOB_FRESH_INPUT:
        // The value is not looked at: setting this id even to 0 drops the lines. Header lines
        // stay.
        lines_.clear();
        break;
    case ZOLENGINE_JOB_COMPACT:
        if (value == 1) compactLocked();
        break;
    default:
        break;
    }
    return EngineObject::setIntegerLocked(id, value);
}

std::int32_t Job::setTextLocked(std::int32_t id, std::u16string_view text) {
    switch (id) {
    case ZOLENGINE_JOB_APPEND_LINE:
        lines_.emplace_back(text);
        return 0;
    case ZOLENGINE_JOB_APPEND_HEADER_LINE:
        headerLines_.emplace_back(text);
        return 0;
    default:
        return EngineObject::setTextLocked(id, text);
    }
}

const char16_t* Job::listTextLocked(std::int32_t id, std::int32_t index) {
    if (id == ZOLENGINE_JOB_SOURCE_LINES) {
        if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) {
            return nullptr;
        }
        // The pointer refers into lines_ itself, so it is good only until the lines are cleared,
        // replaced, compacted or taken by a run.
        return lines_[static_cast<std::size_t>(index)].c_str();
    }
    return EngineObject::listTextLocked(id, index);
}

bool Job::prepareRun(JobRequest& request) {
    // Held to the end, because readFileLocked uses values_ and lines_ without locking for itself.
    std::lock_guard lock(mutex_);
    values_.eraseText(ZOLENGINE_JOB_ERROR_TEXT);
    request.kind = values_.integer(ZOLENGINE_JOB_KIND).value_or(0);
    request.validationType = values_.integer(ZOLENGINE_JOB_VALIDATION_TYPE).value_or(0);
    request.flags = values_.flagWord(ZOLENGINE_JOB_FLAGS).value_or(0);
    request.flags2 = values_.flagWord(ZOLENGINE_JOB_FLAGS2).value_or(0);
    const std::u16string* address = values_.text(ZOLENGINE_JOB_DOCUMENT_ADDRESS);
    const std::u16string* name = values_.text(ZOLENGINE_JOB_DOCUMENT_NAME);
    // An empty address counts as absent and falls back to the name; with neither, the location is
    // empty.
    request.location = address && !address->empty() ? *address : name ? *name : std::u16string();
    const bool fileMode = values_.integer(ZOLENGINE_JOB_INPUT_MODE).value_or(0) == ZOLENGINE_INPUT_FILE ||
                          (request.flags & ZOLENGINE_JOBFLAG_READ_NAMED_FILE) != 0;
    if (isTextToolKind(request.kind)) {
        request.fileMode = fileMode;
        request.codePage = values_.integer(ZOLENGINE_JOB_CODE_PAGE).value_or(ZOLENGINE_AUTOMATIC_CODE_PAGE);
        request.lineBreak = values_.integer(ZOLENGINE_JOB_LINE_BREAK).value_or(0);
        if (fileMode) {
            request.path = name ? *name : std::u16string();
            return true;
        }
        // libtidy reads UTF-8; the quick tools work on the text as it is. The run takes the lines: a tool's job
        // keeps none afterwards (10000 is read after checks only), so a large document is not held twice.
        if (request.kind == ZOLENGINE_JOBKIND_TIDY || request.kind == ZOLENGINE_JOBKIND_TIDY_QUIETLY) {
            request.text = joinLinesAsUtf8(lines_);
            request.text.shrink_to_fit();
        } else {
            request.toolText = joinLines(lines_);
        }
        lines_.clear();
        lines_.shrink_to_fit();
        return true;
    }
    // Must come before the join below, since a successful read replaces lines_ with the file's
    // lines.
    if (fileMode && !readFileLocked(request)) {
        return false;
    }
    request.text = joinLinesAsUtf8(lines_);
    return true;
}

void Job::compactLocked() {
    // Swapping with a temporary releases the deque's blocks, which clear() alone need not do.
    std::deque<std::u16string>().swap(headerLines_);
    // A deque keeps its blocks; a fresh one holding the lines at their own lengths frees the slack of both.
    std::deque<std::u16string> kept;
    for (std::u16string& line : lines_) {
        kept.push_back(std::move(line));
        kept.back().shrink_to_fit();
    }
    lines_.swap(kept);
}

bool Job::readFileLocked(JobRequest& request) {
    const std::u16string* name = values_.text(ZOLENGINE_JOB_DOCUMENT_NAME);
    if (!name || name->empty()) {
        values_.setText(ZOLENGINE_JOB_ERROR_TEXT, u"No file to read: the job names none.");
        return false;
    }
    std::int32_t codePage = values_.integer(ZOLENGINE_JOB_CODE_PAGE).value_or(ZOLENGINE_AUTOMATIC_CODE_PAGE);
    if (codePage == ZOLENGINE_AUTOMATIC_CODE_PAGE) {
        const std::u16string* charset = values_.text(ZOLENGINE_JOB_RESPONSE_CHARSET);
        // Reached only when no code page was set. A non-empty response charset goes first, so the
        // robots.txt default applies only without one.
        if (charset && !charset->empty()) {
            codePage = getCodePageFromCharset(charset->c_str());
        } else if (request.kind == ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT) {
            // robots.txt is UTF-8 by definition: other bytes are reported where they are, never read as a
            // legacy page.
            codePage = kCodePageUtf8;
        }
    }
    // Decoding goes into a local because its output is unspecified on failure; lines_ and the
    // stored byte-order mark then keep their earlier values.
    DecodedDocument document;
    std::u16string error;
    if (!readDocumentFile(*name, codePage, document, error)) {
        values_.setText(ZOLENGINE_JOB_ERROR_TEXT, error);
        return false;
    }
    // Replaces any lines appended earlier; the file's text is not added to them.
    lines_ = std::move(document.lines);
    request.invalidBytes = std::move(document.invalidBytes);
    values_.setInteger(ZOLENGINE_JOB_BOM_KIND, document.bomKind);
    return true;
}

}  // namespace engine
