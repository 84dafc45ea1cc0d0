// kxfindtagclass.cpp - the matching-tag scanner's walks over a windowed text.
#include "editor/kxfindtagclass.h"

#include "core/char16.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The character tests of the walks answer ASCII themselves: they run at every tag of a page.
inline bool nameUnit(char16_t c) {
    if (c < 0x80) return isAsciiAlnum(c) || c == u':' || c == u'-';
    return isCharAlpha(c);
}

inline bool letterUnit(char16_t c) { return c < 0x80 ? isAsciiLetter(c) : isCharAlpha(c); }

inline bool spaceUnit(char16_t c) { return c < 0x80 ? c == u' ' || (c >= 9 && c <= 13) : isSpaceChar(c); }

}  // namespace

bool isTagNameChar(char16_t c) noexcept { return nameUnit(c); }

std::int32_t StringTagScanText::read(std::int32_t from, std::int32_t count, std::u16string& out) const {
    out.assign(text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    return from;
}

KXFindTagClass::KXFindTagClass(const TagScanText& text, std::int32_t start, std::int32_t window)
    : text_(text), length_(std::max(0, text.length())), windowSize_(std::max(4, window)), cursor_(start) {}

void KXFindTagClass::fill(std::int32_t offset, bool backwards) {
    // A little room on the far side, so that the peeks a walk makes past its direction stay in the window.
    const std::int32_t margin = windowSize_ / 4;
    std::int32_t from = backwards ? offset - windowSize_ + margin : offset - margin;
    from = std::clamp(from, 0, offset);
    const std::int32_t count = std::min(windowSize_, length_ - from);
    windowStart_ = text_.read(from, count, window_);
    // A text that answered a range without the offset is read again exactly there, so the test below holds.
    if (windowStart_ > offset || offset - windowStart_ >= static_cast<std::int32_t>(window_.size())) {
        window_.assign(1, u'\0');
        windowStart_ = offset;
    }
}


void KXFindTagClass::readName(std::int32_t offset) {
    name_.clear();
    std::int32_t end = offset;
    while (nameUnit(at(end))) {
        // The rest of the name within the window at once.
        const auto from = static_cast<std::size_t>(end - windowStart_);
        std::size_t to = from;
        while (to < window_.size() && nameUnit(window_[to])) ++to;
        name_.append(window_, from, to - from);
        end += static_cast<std::int32_t>(to - from);
    }
    nameOffset_ = offset;
    nameEndOffset_ = end;
}

bool KXFindTagClass::findTagAtCursor(std::uint32_t stopFlags) {
    for (std::int32_t pos = std::min(cursor_, length_); pos >= 0; --pos) {
        const char16_t c = at(pos, /*backwards=*/true);
        if (c == u'>' && (stopFlags & kStopAtTagEnd)) return false;
        if (c != u'<') continue;
        const char16_t next = at(pos + 1);
        if (next != u'/' && !letterUnit(next)) continue;
        tagOffset_ = pos;
        if (next == u'/') {
            flags_ |= kEndTag;
            readName(pos + 2);
        } else {
            flags_ &= ~kEndTag;
            readName(pos + 1);
        }
        cursor_ = nameOffset_;
        return true;
    }
    return false;
}

void KXFindTagClass::skipCommentBackward() {
    // The cursor ends before the "<" of the "<!--" that opens the comment, or at -1 when none does.
    std::int32_t pos = cursor_;
    while (pos >= 0) {
        if (at(pos, true) == u'-' && at(pos - 1, true) == u'-' && at(pos - 2, true) == u'!' &&
            at(pos - 3, true) == u'<') {
            pos -= 4;
            break;
        }
        --pos;
    }
    cursor_ = std::max(pos, -1);
}

std::int32_t KXFindTagClass::markupAtOrBefore(std::int32_t pos, bool quotes) {
    pos = std::min(pos, length_ - 1);
    while (pos >= 0) {
        if (pos < windowStart_ || pos - windowStart_ >= static_cast<std::int32_t>(window_.size())) fill(pos, true);
        const char16_t* units = window_.data();
        for (std::int32_t i = pos - windowStart_; i >= 0; --i) {
            const char16_t c = units[i];
            if (c == u'<' || c == u'>' || (quotes && (c == u'"' || c == u'\''))) return windowStart_ + i;
        }
        pos = windowStart_ - 1;
    }
    return -1;
}

bool KXFindTagClass::findPreviousTag() {
    flags_ &= ~kSelfClosing;
    bool insideTag = false;
    char16_t quote = 0;
    std::int32_t pos = std::min(cursor_, length_);
    while (pos >= 0) {
        // Most of a page is text between tags: the walk goes straight to the next unit that can matter.
        pos = markupAtOrBefore(pos, insideTag);
        if (pos < 0) break;
        const char16_t c = at(pos, true);
        if (c == u'"' || c == u'\'') {
            // Quotes count only inside a tag: an apostrophe in the text between tags is text.
            if (insideTag) {
                if (!quote)
                    quote = c;
                else if (c == quote)
                    quote = 0;
            }
            --pos;
            continue;
        }
        if ((c == u'<' || c == u'>') && quote) {
            --pos;
            continue;
        }
        if (c == u'>') {
            if (at(pos - 1, true) == u'-' && at(pos - 2, true) == u'-') {
                cursor_ = pos - 3;
                skipCommentBackward();
                pos = cursor_;
                continue;
            }
            insideTag = true;
            --pos;
            while (pos >= 0 && spaceUnit(at(pos, true))) --pos;
            if (at(pos, true) == u'/') {
                flags_ |= kSelfClosing;
                --pos;
            } else {
                flags_ &= ~kSelfClosing;
            }
            continue;
        }
        if (c == u'<') {
            insideTag = false;
            const bool endTag = at(pos + 1) == u'/';
            readName(pos + (endTag ? 2 : 1));
            if (endTag || !name_.empty()) {
                // A declaration, comment start, processing instruction or lone "<" has no name and is passed.
                tagOffset_ = pos;
                if (endTag)
                    flags_ |= kEndTag;
                else
                    flags_ &= ~kEndTag;
                cursor_ = pos - 1;
                return true;
            }
        }
        --pos;
    }
    cursor_ = -1;
    return false;
}

void KXFindTagClass::skipCommentForward() {
    std::int32_t pos = cursor_;
    while (pos < length_) {
        if (at(pos) == u'-' && at(pos + 1) == u'-' && at(pos + 2) == u'>') {
            pos += 3;
            break;
        }
        ++pos;
    }
    cursor_ = std::min(pos, length_);
}

bool KXFindTagClass::findNextTag() {
    flags_ &= ~kSelfClosing;
    std::int32_t pos = std::max(cursor_, 0);
    while (pos < length_) {
        // The "<" is searched for within the window at once: most of a page is no "<".
        if (at(pos) != u'<') {
            const std::u16string_view rest = std::u16string_view(window_).substr(
                static_cast<std::size_t>(pos - windowStart_));
            const std::size_t found = rest.find(u'<');
            pos = found == std::u16string_view::npos ? windowStart_ + static_cast<std::int32_t>(window_.size())
                                                     : pos + static_cast<std::int32_t>(found);
            continue;
        }
        if (at(pos + 1) == u'!' && at(pos + 2) == u'-' && at(pos + 3) == u'-') {
            cursor_ = pos + 4;
            skipCommentForward();
            pos = cursor_;
            continue;
        }
        tagOffset_ = pos;
        if (at(pos + 1) == u'/') {
            flags_ |= kEndTag;
            readName(pos + 2);
        } else {
            flags_ &= ~kEndTag;
            readName(pos + 1);
        }
        cursor_ = pos + 1;
        return true;
    }
    cursor_ = length_;
    return false;
}

bool KXFindTagClass::findTagEnd() {
    char16_t quote = 0;
    for (std::int32_t pos = std::max(cursor_, 0); pos < length_; ++pos) {
        const char16_t c = at(pos);
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c != u'>') continue;
        closeOffset_ = pos;
        std::int32_t back = pos - 1;
        while (back >= 0 && spaceUnit(at(back, true))) --back;
        if (at(back, true) == u'/')
            flags_ |= kSelfClosing;
        else
            flags_ &= ~kSelfClosing;
        cursor_ = pos + 1;
        return true;
    }
    closeOffset_ = -1;
    return false;
}

// ---- the searches of the editor commands --------------------------------------------------------------------------

namespace {

bool sameTagName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    return true;
}

/// The names closed by the end tags a backward walk passed, with how many of each are still to be matched,
/// ignoring case. A page uses few distinct names: they are searched in a short list first, and only a text with
/// very many distinct names moves them to a hash map, so no text makes the walk quadratic.
class ClosedNames {
public:
    void add(std::u16string_view name) {
        if (int* count = find(name)) {
            ++*count;
            return;
        }
        if (map_.empty() && list_.size() < kListMax) {
            list_.emplace_back(std::u16string(name), 1);
            return;
        }
        if (map_.empty())
            for (auto& [listed, count] : list_) map_.emplace(lowered(listed), count);
        list_.clear();
        map_.emplace(lowered(name), 1);
    }
    /// Takes one of name away; false when none is left to match.
    bool take(std::u16string_view name) {
        int* count = find(name);
        if (!count || *count == 0) return false;
        --*count;
        return true;
    }

private:
    static constexpr std::size_t kListMax = 64;
    std::vector<std::pair<std::u16string, int>> list_;
    std::unordered_map<std::u16string, int> map_;
    std::u16string key_;

    std::u16string lowered(std::u16string_view name) {
        std::u16string key(name);
        for (char16_t& c : key) c = charToLower(c);
        return key;
    }
    int* find(std::u16string_view name) {
        if (map_.empty()) {
            for (auto& [listed, count] : list_)
                if (sameTagName(listed, name)) return &count;
            return nullptr;
        }
        key_.assign(name);
        for (char16_t& c : key_) c = charToLower(c);
        const auto found = map_.find(key_);
        return found == map_.end() ? nullptr : &found->second;
    }
};

std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/// " - skipped 2 contained "div" elements." for a deepest nesting above 0, else nothing.
std::u16string skippedText(int deepest, std::u16string_view name) {
    if (deepest <= 0) return {};
    std::u16string text = u" - skipped " + decimal(deepest) + u" contained \"";
    text.append(name);
    text += u"\" element";
    if (deepest != 1) text += u's';
    text += u'.';
    return text;
}

MatchingTagSearch matchBackwards(const TagScanText& text, const KXFindTagClass& at) {
    const std::u16string& name = at.tagName();
    KXFindTagClass back(text, at.tagOffset() - 1);
    int depth = 0;
    int deepest = 0;
    while (back.findPreviousTag()) {
        if (!sameTagName(back.tagName(), name)) continue;
        if (back.isEndTag()) {
            deepest = std::max(deepest, ++depth);
        } else if (depth > 0) {
            --depth;
        } else {
            return {true, back.nameOffset(),
                    u"Found possible matching start tag - <" + name + u">" + skippedText(deepest, name)};
        }
    }
    return {false, -1, u"Can't find matching <" + name + u"> start tag - reached top of document."};
}

MatchingTagSearch matchForwards(const TagScanText& text, KXFindTagClass& at) {
    const std::u16string name = at.tagName();
    at.setCursor(at.nameEndOffset());
    if (!at.findTagEnd()) return {false, -1, u"Can't find end of tag to search for - reached end of document."};
    if (at.isSelfClosing()) return {false, -1, u"This tag has no end tag. It is in the form <" + name + u" ... />"};
    KXFindTagClass next(text, at.closeOffset() + 1);
    int depth = 0;
    int deepest = 0;
    while (next.findNextTag()) {
        const bool same = sameTagName(next.tagName(), name);
        if (!next.isEndTag()) {
            // A self-closing tag of the name opens a level too: this direction does not look for its "/>".
            if (same) deepest = std::max(deepest, ++depth);
            continue;
        }
        if (same && depth == 0) {
            const std::u16string& written = next.tagName();
            return {true, next.nameOffset(),
                    u"Found possible matching end tag - </" + written + u">" + skippedText(deepest, written)};
        }
        if (same) --depth;
        next.setCursor(next.nameEndOffset() + 1);
    }
    return {false, -1, u"Can't find matching </" + name + u"> end tag - reached end of document."};
}

}  // namespace

MatchingTagSearch findMatchingTag(const TagScanText& text, std::int32_t caret) {
    KXFindTagClass at(text, caret);
    if (!at.findTagAtCursor(0) || at.tagName().empty()) return {false, -1, u"Can't find tag to search for."};
    return at.isEndTag() ? matchBackwards(text, at) : matchForwards(text, at);
}

EndTagSearch findEndTagToInsert(const TagScanText& text, std::int32_t caret, bool typedEndTagStart,
                                const std::function<bool(std::u16string_view name)>& mayEnd) {
    EndTagSearch result;
    result.afterEndTagStart = typedEndTagStart;
    // The walk starts at the character before the caret: at a line's start that is the previous line's end, not
    // the first character of the caret's line, which stands after the caret.
    KXFindTagClass scan(text, caret - 1);
    if (!typedEndTagStart && scan.findTagAtCursor(KXFindTagClass::kStopAtTagEnd)) {
        if (!scan.isEndTag() || !scan.tagName().empty()) {
            result.status = EndTagSearch::kCaretInTag;
            return result;
        }
        result.afterEndTagStart = true;
        scan.setCursor(scan.tagOffset() - 1);
    }
    ClosedNames closed;
    while (scan.findPreviousTag()) {
        if (scan.isEndTag()) {
            if (sameTagName(scan.tagName(), u"script")) {
                // A script's text may hold anything tag-like: the walk goes on from its start tag.
                while (scan.findPreviousTag())
                    if (!scan.isEndTag() && sameTagName(scan.tagName(), u"script")) break;
                continue;
            }
            if (!scan.tagName().empty()) closed.add(scan.tagName());
            continue;
        }
        if (scan.isSelfClosing()) continue;
        if (closed.take(scan.tagName())) continue;
        if (!mayEnd || mayEnd(scan.tagName())) {
            result.status = EndTagSearch::kFound;
            result.name = scan.tagName();
            return result;
        }
    }
    result.status = EndTagSearch::kNoneOpen;
    return result;
}

std::u16string endTagToAutoType(std::u16string_view line) {
    std::size_t last = line.size();
    while (last > 0 && isSpaceChar(line[last - 1])) --last;
    if (last > 0 && line[last - 1] == u'/') return {};
    if (!line.empty() && (line.back() == u'-' || line.back() == u'>')) return {};
    const std::size_t open = line.rfind(u'<');
    if (open == std::u16string_view::npos) return {};
    std::size_t end = open + 1;
    while (end < line.size() && ((line[end] >= u'0' && line[end] <= u'9') || isCharAlpha(line[end]))) ++end;
    if (end == open + 1) return {};
    if (end < line.size() && !isSpaceChar(line[end]) && line[end] != u'>') return {};
    return std::u16string(line.substr(open + 1, end - open - 1));
}
