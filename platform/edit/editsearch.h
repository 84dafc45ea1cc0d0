// editsearch.h - find and replace inside one edit document: the find dialog's options record, a view's search
// arguments and state, the text finder (plain or regular-expression, case, whole words) and the search
// operations on a view (search first, search next, replace next, replace all).
//
// All offsets are UTF-16 units. The finder works on plain text and is testable without a window; the view
// operations read the document's text once per call and write their changes through one compound edit.
#pragma once

#include "core/regex.h"
#include "platform/edit/editdocument.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EditView;

/// The options record the find dialog edits; one per main window, shared by Find, Replace and Replace in All
/// Open Documents.
struct TLMDEditSearchDlgOptions {
    /// Bits of Options.
    static constexpr std::uint8_t kCaseSensitive = 0x1;
    static constexpr std::uint8_t kRegularExpression = 0x2;
    static constexpr std::uint8_t kSubstitution = 0x4;   ///< the replacement expands "\0".."\9" and "$1".."$9"
    static constexpr std::uint8_t kWholeWords = 0x8;
    static constexpr std::uint8_t kConfirm = 0x10;       ///< each replacement is asked for
    /// Values of Direction, Start and ReplaceAllBounds.
    static constexpr std::uint8_t kForward = 0;
    static constexpr std::uint8_t kBackward = 1;
    static constexpr std::uint8_t kFromCaret = 0;
    static constexpr std::uint8_t kFromTextStart = 1;   ///< from the start, or the end when going backward
    static constexpr std::uint8_t kBoundsWholeText = 0;
    static constexpr std::uint8_t kBoundsSelection = 1;

    std::vector<std::u16string> Searches;   ///< newest first
    std::vector<std::u16string> Replaces;   ///< newest first
    std::uint8_t ReplaceAllBounds = kBoundsWholeText;
    std::uint8_t Options = 0;
    std::uint8_t Direction = kForward;
    std::uint8_t Start = kFromCaret;
    std::int32_t LastNumberOfReplacements = 0;
    bool WasReplaceAllChosen = false;
};

/// Puts text first in a history, removing an equal older entry; an empty text leaves the history alone.
void addToSearchHistory(std::vector<std::u16string>& history, std::u16string_view text);

/// What a view searches for.
struct EditSearchArgs {
    std::u16string text;
    std::u16string replacement;
    std::uint8_t options = 0;
    std::uint8_t direction = TLMDEditSearchDlgOptions::kForward;
    std::uint8_t start = TLMDEditSearchDlgOptions::kFromCaret;
    std::uint8_t bounds = TLMDEditSearchDlgOptions::kBoundsWholeText;
    bool operator==(const EditSearchArgs&) const = default;
};

/// What a view did last: nothing, a search, or a replacement (F3 goes on with the same).
enum class EditSearchState : std::uint8_t { None = 0, Searching = 1, Replacing = 2 };

/// A view's search arguments and state.
struct EditViewSearch {
    EditSearchArgs args;
    EditSearchState state = EditSearchState::None;
};

/// A word character of the whole-words rule: a letter or digit by the project's character classes, or "_".
bool isSearchWordChar(char16_t c) noexcept;

/// Finds the matches of one set of arguments in a text. Plain texts compare unit by unit (folded to lower
/// case unless case-sensitive); regular expressions run on the shared pattern library. A match never splits a
/// surrogate pair, and with whole words it has no word character on either side.
class TextFinder {
public:
    /// Throws ERegularExpressionError when the pattern does not compile or the substitution names a group the
    /// pattern lacks; EOutOfMemoryError when memory runs out.
    explicit TextFinder(const EditSearchArgs& args);

    /// The text the finder runs on; must outlive the finder's use of it and stay unchanged.
    void setText(std::u16string_view text);
    /// The first match starting in [from, limit] and ending by limit (limit clamped to the text). After an
    /// empty match, call with notEmptyAt = its offset so the next search moves on. Throws
    /// ERegularExpressionError when a limit of the pattern library is reached.
    std::optional<RegexMatch> forward(std::size_t from, std::size_t limit, std::size_t notEmptyAt = SIZE_MAX);
    /// The last match that starts at low or later and ends by before.
    std::optional<RegexMatch> backward(std::size_t before, std::size_t low);
    /// Appends the text that replaces match, a match this finder found in the current text: the replacement as
    /// it is, or expanded with match's groups.
    void appendReplacement(const RegexMatch& match, std::u16string& out);

    /// The replacements of every match in [begin, end) of the text, left to right and in text order: each match's
    /// range with its new text. ask, when given, decides each (true replaces) and may stop the run by setting
    /// stop. Throws as forward.
    std::vector<TextReplacement> replacements(std::size_t begin, std::size_t end,
                                              const std::function<bool(const RegexMatch&, bool& stop)>& ask = {});

private:
    bool acceptable(std::size_t start, std::size_t end) const noexcept;
    std::optional<RegexMatch> plainForward(std::size_t from, std::size_t limit) const;
    bool plainMatchAt(std::size_t at) const noexcept;

    EditSearchArgs args_;
    std::u16string folded_;   ///< the plain search text, folded when case does not count
    std::u16string_view text_;
    std::shared_ptr<Regex> regex_;
    std::unique_ptr<RegexSubject> subject_;
    std::unique_ptr<RegexReplacement> replacement_;
    std::optional<RegexMatch> grouped_;   ///< the match whose groups the pattern holds now
};

/// The outcome of a search operation on a view.
struct EditSearchResult {
    enum Outcome : std::uint8_t { kFound, kNotFound, kFailed, kReadOnly, kCancelled };
    Outcome outcome = kNotFound;
    std::int32_t replacements = 0;
    std::u16string error;   ///< kFailed: why (a bad pattern, a limit reached)
};

/// The answers of the confirm-each-replacement question.
enum class ReplaceConfirm : std::uint8_t { Yes, No, All, Cancel };
/// Asks whether to replace the selected match in the view.
using ReplaceConfirmFn = std::function<ReplaceConfirm(EditView&)>;

/// The view's search arguments and state (every view has them, empty at first).
EditViewSearch& viewSearch(EditView& view);

/// Starts a new search with args: they become the view's, and the first match from the start point is
/// selected and scrolled into view.
EditSearchResult searchFirst(EditView& view, const EditSearchArgs& args);
/// The next match in the view's direction from the caret (the selection's far end).
EditSearchResult searchNext(EditView& view);
/// Replaces the next match in the view's direction, counting a selected match (after confirm, when that option
/// is on), then selects the match after it. Refuses a read-only view or document (kReadOnly) and leaves the
/// text alone.
EditSearchResult replaceNext(EditView& view, const ReplaceConfirmFn& confirm = {});
/// Replaces every match within the bounds of args (the whole text or the selection) as one undo step: each match
/// is written on its own, so every other line keeps its marks, line colours and bookmarks. Refuses a read-only
/// view or document.
EditSearchResult replaceAll(EditView& view, const EditSearchArgs& args, const ReplaceConfirmFn& confirm = {});
