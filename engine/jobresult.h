// jobresult.h - the result of a run other than the HTML check (spell check, path mapping): a Result whose run
// also sets counts of its own and may give a text.
#pragma once

#include "engine/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class JobResult final : public Result {
public:
    JobResult() noexcept = default;

    /// Sets an integer of the result, read-only ones included (the run fills them before the handle is out).
    void setCount(std::int32_t id, std::int32_t value);
    /// Gives the result a text: its lines (12000) and their count (6002).
    void setTextLines(std::vector<std::u16string> lines);

protected:
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override;

private:
    std::vector<std::u16string> textLines_;
};

}  // namespace engine
