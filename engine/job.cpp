// job.cpp - an engine job: refuses kinds and validation types the engine does not have, and collects the input.
#include "engine/job.h"

#include "core/charsets.h"
#include "engine/jobinput.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

constexpr std::int32_t kInputMode = 5000;
constexpr std::int32_t kJobKind = 5001;
constexpr std::int32_t kFreshInput = 5003;
constexpr std::int32_t kValidationType = 5004;
constexpr std::int32_t kCodePage = 5008;
constexpr std::int32_t kBomKind = 5013;
constexpr std::int32_t kJobFlags = 2000;
constexpr std::int32_t kDocumentName = 8000;
constexpr std::int32_t kDocumentAddress = 8004;
constexpr std::int32_t kResponseCharset = 8006;
constexpr std::int32_t kErrorText = 8007;

constexpr std::int32_t kInputFile = 1;            // 5000: the engine reads the file named by 8000
constexpr std::uint32_t kReadNamedFile = 0x10;    // 2000: file mode
constexpr std::int32_t kAppendLine = 8002;
constexpr std::int32_t kAppendHeaderLine = 8009;
constexpr std::int32_t kSourceLines = 10000;

// 1-3 tag case and text extraction, 4 template, 5 line breaks, 6 HTML check, 7 link-check run, 8 link extraction,
// 9 spelling, 10 CSS check, 11 quoting, 12/13 tidy with and without dialog, 14 JavaScript check, 16 path mapping,
// 20 check of file type 39.
constexpr std::int32_t kJobKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 20};

}  // namespace

Job::Job() noexcept : EngineObject(HandleKind::Job, {}) {}

std::int32_t Job::setIntegerLocked(std::int32_t id, std::int32_t value) {
    switch (id) {
    case kJobKind:
        if (std::find(std::begin(kJobKinds), std::end(kJobKinds), value) == std::end(kJobKinds)) {
            return -1;
        }
        break;
    case kValidationType:
        if (value < 0 || value >= kValidationTypeCount) {
            return -1;
        }
        break;
    case kFreshInput:
        lines_.clear();
        break;
    default:
        break;
    }
    return EngineObject::setIntegerLocked(id, value);
}

std::int32_t Job::setTextLocked(std::int32_t id, std::u16string_view text) {
    switch (id) {
    case kAppendLine:
        lines_.emplace_back(text);
        return 0;
    case kAppendHeaderLine:
        headerLines_.emplace_back(text);
        return 0;
    default:
        return EngineObject::setTextLocked(id, text);
    }
}

const char16_t* Job::listTextLocked(std::int32_t id, std::int32_t index) {
    if (id == kSourceLines) {
        if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) {
            return nullptr;
        }
        return lines_[static_cast<std::size_t>(index)].c_str();
    }
    return EngineObject::listTextLocked(id, index);
}

bool Job::prepareRun(JobRequest& request) {
    std::lock_guard lock(mutex_);
    values_.eraseText(kErrorText);
    request.kind = values_.integer(kJobKind).value_or(0);
    request.validationType = values_.integer(kValidationType).value_or(0);
    request.flags = values_.flagWord(kJobFlags).value_or(0);
    const std::u16string* address = values_.text(kDocumentAddress);
    const std::u16string* name = values_.text(kDocumentName);
    request.location = address && !address->empty() ? *address : name ? *name : std::u16string();
    const bool fileMode =
        values_.integer(kInputMode).value_or(0) == kInputFile || (request.flags & kReadNamedFile) != 0;
    if (fileMode && !readFileLocked()) {
        return false;
    }
    request.text = joinLinesAsUtf8(lines_);
    return true;
}

bool Job::readFileLocked() {
    const std::u16string* name = values_.text(kDocumentName);
    if (!name || name->empty()) {
        values_.setText(kErrorText, u"No file to read: the job names none.");
        return false;
    }
    std::int32_t codePage = values_.integer(kCodePage).value_or(kAutomaticCodePage);
    if (codePage == kAutomaticCodePage) {
        if (const std::u16string* charset = values_.text(kResponseCharset); charset && !charset->empty()) {
            codePage = getCodePageFromCharset(charset->c_str());
        }
    }
    DecodedDocument document;
    std::u16string error;
    if (!readDocumentFile(*name, codePage, document, error)) {
        values_.setText(kErrorText, error);
        return false;
    }
    lines_ = std::move(document.lines);
    values_.setInteger(kBomKind, document.bomKind);
    return true;
}

}  // namespace engine
