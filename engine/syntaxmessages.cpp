// syntaxmessages.cpp - placing the messages of the CSS and JavaScript checks and bounding their number.
#include "engine/syntaxmessages.h"

#include "core/char16.h"

#include <algorithm>
#include <utility>

namespace engine {

// Turns an offset into a line and character by searching a table of line starts. The first call
// fills that table, although the method is const, and later calls reuse it.
TextPlaces::Place TextPlaces::at(std::size_t offset) const {
    if (starts_.empty()) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < document_.size(); ++i) {
            const char16_t c = document_[i];
            if (c == u'\r') {
                // CR LF is one break, so its LF is stepped over: "a\r\nb" gives the starts 0 and
                // 3.
                if (i + 1 < document_.size() && document_[i + 1] == u'\n') ++i;
                starts_.push_back(i + 1);
            } else if (c == u'\n') {
                starts_.push_back(i + 1);
            }
        }
    }
    offset = std::min(offset, document_.size());
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto line = static_cast<std::size_t>(next - starts_.begin());  // starts_[0] is 0, so at least 1
    const std::size_t character = offset - starts_[line - 1] + 1;
    return {static_cast<std::int32_t>(std::min<std::size_t>(line, INT32_MAX)),
            static_cast<std::int32_t>(std::min<std::size_t>(character, INT32_MAX))};
}

std::size_t SyntaxMessages::documentOffset(std::size_t offset) const noexcept {
    if (map_.empty()) return base_ + offset;
    // The map already holds document offsets, so base_ plays no part here; an offset past the map
    // takes its last entry.
    return map_[std::min(offset, map_.size() - 1)];
}

bool SyntaxMessages::add(std::int32_t type, std::int32_t id, std::size_t offset, std::size_t length,
                         std::u16string text) {
    // Only ordinary messages count in added_. With a limit of 1000, the 1001st call adds the
    // closing warning at its own place, and later calls add nothing.
    if (added_ >= limit_) {
        if (!overflowReported_) {
            overflowReported_ = true;
            CheckMessage last;
            last.type = ZOLENGINE_MESSAGE_WARNING;
            last.id = overflowId_;
            last.group = group_;
            last.category = category_;
            last.text = SharedText(u"Too many messages: the rest of this check is not reported.");
            const TextPlaces::Place place = places_.at(documentOffset(offset));
            last.line = place.line;
            last.character = place.character;
            out_.push_back(std::move(last));
        }
        return false;
    }
    CheckMessage m;
    m.type = type;
    m.id = id;
    m.group = group_;
    m.category = categoryOverride_.isEmpty() ? category_ : categoryOverride_;
    m.text = SharedText(text);
    const std::size_t begin = documentOffset(offset);
    const TextPlaces::Place place = places_.at(begin);
    m.line = place.line;
    m.character = place.character;
    if (length > 0) {
        // Marks only within the line: a span never runs past a line break.
        const TextPlaces::Place endPlace = places_.at(documentOffset(offset + length));
        // Otherwise the message keeps its start place and span stays at its default. Characters 5
        // to 9 of one line give a span of 4.
        if (endPlace.line == place.line && endPlace.character > place.character) {
            m.span = endPlace.character - place.character;
        }
    }
    out_.push_back(std::move(m));
    ++added_;
    return true;
}

std::u16string quotedExcerpt(std::u16string_view text) {
    constexpr std::size_t kMaxUnits = 40;
    const bool cut = text.size() > kMaxUnits;
    std::u16string out(text.substr(0, kMaxUnits));
    // A surrogate pair cut in two would leave a lone lead unit.
    if (cut && !out.empty() && isHighSurrogate(out.back())) out.pop_back();
    // Units are replaced one for one, so a CR LF becomes two spaces and the length stays the same.
    for (char16_t& c : out) {
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    }
    if (cut) out += u"...";
    return out;
}

}  // namespace engine
