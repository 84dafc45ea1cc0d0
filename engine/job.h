// job.h - an engine job (handle kind 2): what to do, on which input, as the caller filled it before the run.
#pragma once

#include "engine/engineobject.h"

#include <cstdint>
#include <deque>
#include <string>

namespace engine {

class Job final : public EngineObject {
public:
    Job() noexcept;

protected:
    std::int32_t setIntegerLocked(std::int32_t id, std::int32_t value) override;
    std::int32_t setTextLocked(std::int32_t id, std::u16string_view text) override;
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override;

private:
    // Deques: appending a line never moves or copies the lines before it, however long the document.
    std::deque<std::u16string> lines_;        // the document, one line per 8002
    std::deque<std::u16string> headerLines_;  // response header lines of a downloaded document, one per 8009
};

}  // namespace engine
