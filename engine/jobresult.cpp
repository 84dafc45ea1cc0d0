// jobresult.cpp - the result of a run other than the HTML check.
#include "engine/jobresult.h"

#include "engine/include/zolengine_ids.h"

#include <utility>

namespace engine {

// Fills a result's integers and its text lines under the shared mutex, keeping the line count in
// step with the lines, and looks up single lines by index, leaving other list ids to the base
// class.
void JobResult::setCount(std::int32_t id, std::int32_t value) {
    std::lock_guard lock(mutex_);
    values_.setInteger(id, value);
}

void JobResult::setTextLines(std::vector<std::u16string> lines) {
    std::lock_guard lock(mutex_);
    textLines_ = std::move(lines);
    values_.setInteger(ZOLENGINE_RESULT_TEXT_LINE_COUNT, static_cast<std::int32_t>(textLines_.size()));
}

const char16_t* JobResult::listTextLocked(std::int32_t id, std::int32_t index) {
    if (id == ZOLENGINE_RESULT_TEXT_LINES) {
        if (index < 0 || static_cast<std::size_t>(index) >= textLines_.size()) return nullptr;
        // Points into textLines_, so it no longer holds once setTextLines replaces the lines.
        return textLines_[static_cast<std::size_t>(index)].c_str();
    }
    return Result::listTextLocked(id, index);
}

}  // namespace engine
