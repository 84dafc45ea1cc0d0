// wcagpriority.cpp - the WCAG 1.0 checkpoints and their priorities.
#include "engine/wcagpriority.h"

#include "engine/include/zolengine_ids.h"

#include <iterator>

namespace engine {
namespace {

// Priorities of the checkpoints of WCAG 1.0, guideline by guideline; 2.2 (colour contrast) is priority 2 for
// images and 3 for text, and the checks test it on images. 8.1 is priority 1 where the function matters, and so
// here.
constexpr std::int32_t kGuideline1[] = {1, 1, 1, 1, 3};
constexpr std::int32_t kGuideline2[] = {1, 2};
constexpr std::int32_t kGuideline3[] = {2, 2, 2, 2, 2, 2, 2};
constexpr std::int32_t kGuideline4[] = {1, 3, 3};
constexpr std::int32_t kGuideline5[] = {1, 1, 2, 2, 3, 3};
constexpr std::int32_t kGuideline6[] = {1, 1, 1, 2, 2};
constexpr std::int32_t kGuideline7[] = {1, 2, 2, 2, 2};
constexpr std::int32_t kGuideline8[] = {1};
constexpr std::int32_t kGuideline9[] = {1, 2, 2, 3, 3};
constexpr std::int32_t kGuideline10[] = {2, 2, 3, 3, 3};
constexpr std::int32_t kGuideline11[] = {2, 2, 3, 1};
constexpr std::int32_t kGuideline12[] = {1, 2, 2, 2};
constexpr std::int32_t kGuideline13[] = {2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
constexpr std::int32_t kGuideline14[] = {1, 3, 3};

struct Guideline {
    const std::int32_t* priorities;
    std::size_t count;
};
#define ZOL_GUIDELINE(name) Guideline{name, std::size(name)}
constexpr Guideline kGuidelines[] = {
    ZOL_GUIDELINE(kGuideline1),  ZOL_GUIDELINE(kGuideline2),  ZOL_GUIDELINE(kGuideline3),
    ZOL_GUIDELINE(kGuideline4),  ZOL_GUIDELINE(kGuideline5),  ZOL_GUIDELINE(kGuideline6),
    ZOL_GUIDELINE(kGuideline7),  ZOL_GUIDELINE(kGuideline8),  ZOL_GUIDELINE(kGuideline9),
    ZOL_GUIDELINE(kGuideline10), ZOL_GUIDELINE(kGuideline11), ZOL_GUIDELINE(kGuideline12),
    ZOL_GUIDELINE(kGuideline13), ZOL_GUIDELINE(kGuideline14),
};
#undef ZOL_GUIDELINE

/// The number of 1 to 99 at the start of text, with the rest after it; 0 when text starts otherwise.
std::int32_t leadingNumber(std::u16string_view& text) {
    std::int32_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < 2 && text[digits] >= u'0' && text[digits] <= u'9') {
        value = value * 10 + (text[digits] - u'0');
        ++digits;
    }
    text.remove_prefix(digits);
    return digits == 0 ? 0 : value;
}

}  // namespace

std::int32_t wcagPriority(std::u16string_view checkpoint) noexcept {
    const std::int32_t guideline = leadingNumber(checkpoint);
    if (guideline < 1 || guideline > static_cast<std::int32_t>(std::size(kGuidelines)) || checkpoint.empty() ||
        checkpoint.front() != u'.') {
        return 0;
    }
    checkpoint.remove_prefix(1);
    const std::int32_t number = leadingNumber(checkpoint);
    const Guideline& g = kGuidelines[guideline - 1];
    if (!checkpoint.empty() || number < 1 || static_cast<std::size_t>(number) > g.count) return 0;
    return g.priorities[number - 1];
}

std::int32_t accessibilityMessageType(std::int32_t priority) noexcept {
    switch (priority) {
    case 1: return ZOLENGINE_MESSAGE_ERROR;
    case 3: return ZOLENGINE_MESSAGE_MESSAGE;
    default: return ZOLENGINE_MESSAGE_WARNING;
    }
}

}  // namespace engine
