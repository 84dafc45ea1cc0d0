// selectiontools_lines.cpp - the line and white-space tools of the editor's Selection menu.
#include "core/selectiontools.h"
#include "core/selectiontools_p.h"

#include "core/char16.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

using View = std::u16string_view;

constexpr bool isBreakUnit(char16_t c) noexcept { return c == u'\r' || c == u'\n'; }

// Splitting loses whether the text ended with a break: "a" and "a\r\n" both give the one line "a".
// The tools that rebuild a text from its lines ask here whether to write a break after the last
// one.
bool endsWithBreak(View text) noexcept { return !text.empty() && isBreakUnit(text.back()); }

/// Calls f with each line of text, without its break. A break is CR LF, LF CR, CR or LF, the pairs taken first
/// from the left; a break at the very end makes no empty line after it, and an empty text has no lines.
template <class F>
void forEachLine(View text, F&& f) {
    const std::size_t n = text.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (!isBreakUnit(c)) continue;
        f(text.substr(start, i - start));
        // A second break unit belongs to the first only when it differs from it. So "a\r\r\nb"
        // gives "a", "" and "b": the first CR stands alone and the second pairs with the LF.
        if (i + 1 < n && isBreakUnit(text[i + 1]) && text[i + 1] != c) ++i;
        start = i + 1;
    }
    if (start < n) f(text.substr(start));
}

// The views point into text, so its storage must outlive the returned lines. Sorting or erasing
// them moves views and copies no characters.
std::vector<View> splitLines(View text) {
    std::vector<View> lines;
    forEachLine(text, [&](View line) { lines.push_back(line); });
    return lines;
}

/// The lines with lineBreak between them, and after the last when finalBreak.
std::u16string joinLines(const std::vector<View>& lines, View lineBreak, bool finalBreak) {
    std::size_t size = 0;
    // One lineBreak is counted for each line, which is enough with or without the final break, so
    // the appends below stay within the reserved size.
    for (const View line : lines) size += line.size() + lineBreak.size();
    std::u16string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.append(lineBreak);
        out.append(lines[i]);
    }
    if (finalBreak && !lines.empty()) out.append(lineBreak);
    return out;
}

/// Every run of k lineBreaks in a row is written as keep(k) of them; count = breaks left out.
template <class Keep>
SelectionToolResult shrinkBreakRuns(View text, View lineBreak, Keep keep) {
    SelectionToolResult result;
    const std::size_t b = lineBreak.size();
    // An empty lineBreak is handled as one that does not occur, because the run loop below would
    // match it forever without moving on.
    std::size_t pos = b ? text.find(lineBreak) : View::npos;
    if (pos == View::npos) {
        result.text.assign(text);
        return result;
    }
    result.text.reserve(text.size());
    std::size_t copied = 0;
    while (pos != View::npos) {
        result.text.append(text.substr(copied, pos - copied));
        std::size_t run = 0;
        // Near the end of the text substr gives fewer than b units, which cannot equal lineBreak,
        // so the loop ends there without a length test of its own.
        while (text.substr(pos, b) == lineBreak) {
            ++run;
            pos += b;
        }
        // keep must return no more than run. Otherwise the subtraction for the count would wrap
        // around and the text could outgrow its reserve.
        const std::size_t kept = keep(run);
        for (std::size_t i = 0; i < kept; ++i) result.text.append(lineBreak);
        result.count += run - kept;
        copied = pos;
        pos = text.find(lineBreak, pos);
    }
    result.text.append(text.substr(copied));
    return result;
}

/// Every non-overlapping occurrence of search, left to right, written as replacement; count = occurrences.
SelectionToolResult replaceEvery(View text, View search, View replacement) {
    SelectionToolResult result;
    std::size_t pos = text.find(search);
    if (pos == View::npos) {
        result.text.assign(text);
        return result;
    }
    result.text.reserve(text.size());
    std::size_t copied = 0;
    while (pos != View::npos) {
        result.text.append(text.substr(copied, pos - copied));
        result.text.append(replacement);
        ++result.count;
        copied = pos + search.size();
        pos = text.find(search, copied);
    }
    result.text.append(text.substr(copied));
    return result;
}

/// a before b comparing each unit lower-cased (the platform's case-blind comparison, not the locale's).
bool lessNoCase(View a, View b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = char16ToLower(a[i]);
        const char16_t cb = char16ToLower(b[i]);
        if (ca != cb) return ca < cb;
    }
    // When one line begins the other, the shorter comes first: "ab" before "ABC". Lines that
    // differ in case alone are before each other in neither direction, so a stable sort leaves
    // their order.
    return a.size() < b.size();
}

}  // namespace

std::u16string_view lineBreakOf(std::u16string_view text, std::u16string_view fallback) noexcept {
    // The pair has to be looked for first, since its LF alone would satisfy the next test.
    if (text.find(u"\r\n") != View::npos) return u"\r\n";
    if (text.find(u'\n') != View::npos) return u"\n";
    if (text.find(u'\r') != View::npos) return u"\r";
    return fallback;
}

SelectionToolResult joinLinesText(std::u16string_view text) {
    const View lineBreak = lineBreakOf(text, u"\r\n");
    // For a text without breaks lineBreak is the fallback, which cannot be found at its end or
    // inside it, so the text comes back unchanged with count 0.
    const bool finalBreak = text.ends_with(lineBreak);
    const View body = finalBreak ? text.substr(0, text.size() - lineBreak.size()) : text;
    // The final break is taken off beforehand so that it neither becomes a space nor counts:
    // "a\r\nb\r\n" gives "a b\r\n" with count 1.
    SelectionToolResult result = replaceEvery(body, lineBreak, u" ");
    if (finalBreak) result.text.append(lineBreak);
    return result;
}

SelectionToolResult removeExtraBlankLinesText(std::u16string_view text, std::u16string_view lineBreak) {
    // The first break of a run ends the line before it and the second makes one blank line. A run
    // of five is written as two and adds 3 to the count.
    return shrinkBreakRuns(text, lineBreak, [](std::size_t run) { return std::min<std::size_t>(run, 2); });
}

SelectionToolResult removeAllBlankLinesText(std::u16string_view text, std::u16string_view lineBreak) {
    // A run at the very start keeps one break too, so "\n\na" becomes "\na" with count 1.
    return shrinkBreakRuns(text, lineBreak, [](std::size_t run) { return std::min<std::size_t>(run, 1); });
}

SelectionToolResult removeDoubleLineBreaksText(std::u16string_view text, std::u16string_view lineBreak) {
    SelectionToolResult doubledCr = replaceEvery(text, u"\r\r\n", lineBreak);
    // A nonzero count ends the work here, so other doubled breaks in the same text are left as
    // they are.
    if (doubledCr.count) return doubledCr;
    // One pass: a run of k breaks keeps half of them, rounded up.
    return shrinkBreakRuns(text, lineBreak, [](std::size_t run) { return run - run / 2; });
}

SelectionToolResult removeDuplicateLinesText(std::u16string_view text, std::u16string_view lineBreak) {
    std::vector<View> lines = splitLines(text);
    std::unordered_set<View> seen;
    seen.reserve(lines.size());
    // insert reports false for a line already in the set. The set holds views into text, not into
    // the vector, so it stays valid while remove_if overwrites the vector's elements.
    const auto duplicate = [&](View line) { return !line.empty() && !seen.insert(line).second; };
    const auto kept = std::remove_if(lines.begin(), lines.end(), duplicate);
    SelectionToolResult result;
    // The count is taken before the erase, which invalidates kept.
    result.count = static_cast<std::size_t>(lines.end() - kept);
    lines.erase(kept, lines.end());
    result.text = joinLines(lines, lineBreak, endsWithBreak(text));
    return result;
}

SelectionToolResult trimLineEndsText(std::u16string_view text, bool textEndsLine) {
    SelectionToolResult result;
    result.text.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t copied = 0;
    std::size_t blanks = 0;  // spaces and tabs right before i
    // The loop takes one step beyond the last unit so that blanks at the end of the text are seen
    // as well; text[i] is not read in that step.
    for (std::size_t i = 0; i <= n; ++i) {
        const bool lineEnd = i == n ? textEndsLine : isBreakUnit(text[i]);
        if (lineEnd && blanks) {
            // In "a  \r\n" the CR is reached with i = 3 and blanks = 2: one unit is appended and
            // copied becomes 3, so the break itself goes out with the next piece.
            result.text.append(text.substr(copied, i - blanks - copied));
            copied = i;
            ++result.count;
        }
        blanks = i < n && (text[i] == u' ' || text[i] == u'\t') ? blanks + 1 : 0;
    }
    result.text.append(text.substr(copied));
    return result;
}

SelectionToolResult removeWhiteSpaceText(std::u16string_view text) {
    SelectionToolResult result;
    // The result cannot be longer than the text, so it is sized once, written through a pointer
    // and cut to the units written.
    result.text.resize(text.size());
    char16_t* out = result.text.data();
    for (const char16_t c : text) {
        if (isSpaceUnit(c)) continue;
        *out++ = c;
    }
    result.text.resize(static_cast<std::size_t>(out - result.text.data()));
    result.count = text.size() - result.text.size();
    return result;
}

SelectionToolResult sortLinesText(std::u16string_view text, std::uint32_t flags, std::u16string_view lineBreak) {
    std::vector<View> lines = splitLines(text);
    // Descending order swaps the arguments of the comparison instead of reversing the sorted
    // lines, which would also reverse lines that compare equal.
    const bool descending = flags & kSortDescending;
    if (flags & kSortCaseSensitive) {
        // View comparison is by code unit, as the platform's case-sensitive comparison.
        if (descending) std::stable_sort(lines.begin(), lines.end(), [](View a, View b) { return b < a; });
        else std::stable_sort(lines.begin(), lines.end());
    } else {
        if (descending) std::stable_sort(lines.begin(), lines.end(), [](View a, View b) { return lessNoCase(b, a); });
        else std::stable_sort(lines.begin(), lines.end(), lessNoCase);
    }
    SelectionToolResult result;
    result.count = result.lines = lines.size();
    result.text = joinLines(lines, lineBreak, endsWithBreak(text));
    return result;
}

SelectionToolResult encloseLinesText(std::u16string_view text, std::u16string_view tagName, std::uint32_t flags,
                                     std::u16string_view lineBreak) {
    const bool atLineEnd = flags & kEncloseAtLineEnd;
    // At the line end, start is the whole element and end stays empty. Without kEncloseAtLineEnd
    // the kEncloseXhtml flag has no effect.
    const std::u16string start = atLineEnd ? joinText({u"<", tagName, (flags & kEncloseXhtml) ? u" />" : u">"})
                                           : joinText({u"<", tagName, u">"});
    const std::u16string end = atLineEnd ? std::u16string() : joinText({u"</", tagName, u">"});
    SelectionToolResult result;
    result.text.reserve(text.size() + text.size() / 8);
    forEachLine(text, [&](View line) {
        ++result.lines;
        if (!line.empty()) {
            ++result.count;
            if (atLineEnd) {
                result.text.append(line);
                result.text.append(start);
            } else {
                result.text.append(start);
                result.text.append(line);
                result.text.append(end);
            }
        }
        result.text.append(lineBreak);
    });
    // The loop wrote a break after the last line too, so it is taken off again unless the text had
    // one. The test of lines keeps an empty text from being resized below zero.
    if (!endsWithBreak(text) && result.lines > 0) result.text.resize(result.text.size() - lineBreak.size());
    return result;
}
