// namedbookmarks.h - the ten numbered bookmarks ("0" to "9") of an edit document: each a line that follows the
// edits (a Scintilla marker, so lines inserted above move it and a deleted line hands it to the line before) and
// the column it was set at. The views draw them in the bookmark bar.
#pragma once

#include <array>
#include <cstdint>

class QsciScintilla;

class NamedBookmarks {
public:
    static constexpr int kCount = 10;
    static constexpr std::int32_t kNoLine = -1;

    /// Bookmarks of the document that editor (the document's worker) holds; editor must outlive the set.
    explicit NamedBookmarks(QsciScintilla& editor) noexcept : editor_(editor) {}
    NamedBookmarks(const NamedBookmarks&) = delete;
    NamedBookmarks& operator=(const NamedBookmarks&) = delete;

    /// Sets bookmark digit (0 .. 9) at line and column (UTF-16 units into the line). False for a digit or line
    /// outside; an older bookmark of that digit must be removed first (false while it exists).
    bool set(int digit, std::int32_t line, std::int32_t column);
    /// Deletes bookmark digit; false when there is none.
    bool remove(int digit);
    bool contains(int digit) const { return line(digit) != kNoLine; }
    /// The bookmark's line as edits moved it; kNoLine when there is none.
    std::int32_t line(int digit) const;
    /// The column it was set at (it may now lie beyond its line's end); 0 when there is none.
    std::int32_t column(int digit) const;
    void clear();

private:
    struct Mark {
        int handle = -1;
        std::int32_t column = 0;
    };
    QsciScintilla& editor_;
    std::array<Mark, kCount> marks_{};
};
