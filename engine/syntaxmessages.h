// syntaxmessages.h - where the CSS and JavaScript checks put their messages: each message placed at its line and
// UTF-16 character in the document, with a bound on how many one check reports.
//
// The checks work on a range of a document (a whole style sheet, or the contents of one style element, script
// element or style attribute). Offsets handed to the sink are UTF-16 indexes into the checked text; the sink turns
// them into 1-based document lines and characters. Line breaks are LF, CR and CR LF, as the editor cuts lines.
// The line starts are found on the first message only, so a check that finds nothing costs no extra pass.
#pragma once

#include "engine/checkreport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Lines and characters of a document's UTF-16 offsets.
class TextPlaces {
public:
    explicit TextPlaces(std::u16string_view document) noexcept : document_(document) {}

    struct Place {
        std::int32_t line = 0;       ///< 1-based
        std::int32_t character = 0;  ///< 1-based, in UTF-16 units of the line
    };
    /// The place of offset (clamped to the document's end).
    Place at(std::size_t offset) const;

private:
    std::u16string_view document_;
    mutable std::vector<std::size_t> starts_;  // offsets where lines start; empty until the first lookup
};

/// The most messages one check reports; past it a last warning says that the rest are left out.
inline constexpr std::size_t kMaxSyntaxMessages = 1000;

/// Collects the messages of checks; shared by every check of one document, so the bound holds for the document.
class SyntaxMessages {
public:
    SyntaxMessages(std::deque<CheckMessage>& out, const TextPlaces& places,
                   std::size_t limit = kMaxSyntaxMessages) noexcept
        : out_(out), places_(places), limit_(limit) {}

    /// Where offsets of the next checks lie: base is the document offset of the checked text's first unit;
    /// offsetMap, when not empty, gives the document offset of each unit of the checked text (and one past its
    /// end) for text that was decoded from character references. The map must outlive the check.
    void setOrigin(std::size_t base, std::span<const std::size_t> offsetMap = {}) noexcept {
        base_ = base;
        map_ = offsetMap;
    }
    /// The fields every message of the next checks gets, and the ID of the warning that ends a full list.
    void setKind(std::int32_t group, std::u16string_view category, std::int32_t overflowId) {
        group_ = group;
        category_ = SharedText(category);
        overflowId_ = overflowId;
    }

    /// Adds a message at [offset, offset + length) of the checked text; false (and nothing added) once the bound
    /// is reached, so a check can stop early.
    bool add(std::int32_t type, std::int32_t id, std::size_t offset, std::size_t length, std::u16string text);
    /// A category that differs from the kind's one for the next messages; empty restores the kind's.
    void setCategory(std::u16string_view category) { categoryOverride_ = SharedText(category); }
    /// True once a message was refused for the bound (and the last warning added): a check may stop then.
    bool full() const noexcept { return overflowReported_; }
    /// The document place of offset in the checked text (for texts that name another place).
    TextPlaces::Place placeOf(std::size_t offset) const { return places_.at(documentOffset(offset)); }

private:
    std::size_t documentOffset(std::size_t offset) const noexcept;

    std::deque<CheckMessage>& out_;
    const TextPlaces& places_;
    std::size_t limit_;
    std::size_t added_ = 0;
    bool overflowReported_ = false;
    std::size_t base_ = 0;
    std::span<const std::size_t> map_;
    std::int32_t group_ = 0;
    std::int32_t overflowId_ = 0;
    SharedText category_;  // shared by every message of the kind
    SharedText categoryOverride_;
};

/// Text quoted for a message: at most 40 units of it, line breaks as spaces, "..." when cut.
std::u16string quotedExcerpt(std::u16string_view text);

}  // namespace engine
