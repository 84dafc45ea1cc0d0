// lazystyling.h - styles the lines a view is about to show before the text above them, and the text in between
// in slices later.
//
// The editor component styles a document strictly in order: it keeps one mark (its "styled to" position) and,
// to show or wrap a line, styles everything from that mark to the line first. A jump to the end of a large page
// would style the whole page on the main thread before the first paint. Here the shown lines are styled on their
// own, from a line start with the lexer's plain start state, and the editor's mark is left behind them, so it
// counts everything before as styled. The text between the last truly styled position (gapStart_) and the
// mark - the gap - is then styled in order in short slices from a zero-delay timer; each slice passes over the
// lines styled ahead and gives them the styles the text above them calls for. Every position is a byte position
// of the shared Scintilla document; the gap and its ranges are re-read from the editor's mark on each use, since
// an edit below the mark lowers it without telling us.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

class QsciScintilla;
class QTimer;

class LazyStyling {
public:
    /// Shown lines this far (bytes) or less behind the editor's mark are left to the editor: it styles them in
    /// order, quickly enough.
    static constexpr long kNearGap = 256 * 1024;

    /// editor: any editor on the document (its hidden worker); borrowed, it outlives this object.
    explicit LazyStyling(QsciScintilla& editor);
    ~LazyStyling();
    LazyStyling(const LazyStyling&) = delete;
    LazyStyling& operator=(const LazyStyling&) = delete;

    /// A view is about to show the bytes from to to (both line starts or the end of the text): styles them now
    /// when the editor would otherwise style the whole way to them first, or when they lie in the gap and were
    /// not styled ahead yet, and starts the slices. Nothing without a lexer of the editor component's own.
    void styleShown(long from, long to);
    /// Whether a gap is left to style.
    bool pending();
    /// Styles the next slice of the gap; false when nothing is left.
    bool styleSlice();
    /// Styles the whole gap now.
    void finish();

private:
    struct Range { long from; long to; };
    QsciScintilla& editor_;
    std::unique_ptr<QTimer> timer_;
    bool gap_ = false;
    long gapStart_ = 0;              ///< a line start, or the mark it reached: all text before it has its true styles
    std::vector<Range> aheadRanges_; ///< styled ahead inside the gap, not yet passed by a slice
    long sliceBytes_ = 64 * 1024;    ///< grown or shrunk to keep a slice near kSliceTime
    static constexpr std::chrono::milliseconds kSliceTime{8};
    static constexpr std::size_t kMaxAheadRanges = 32;

    long endStyled() const;
    long lineOf(long position) const;
    /// -1 for a line past the last.
    long lineStart(long line) const;
    long lineStartAt(long position) const;
    bool lexes() const;
    /// Takes in what the editor's mark says: an edit below it lowered it, closing or shortening the gap.
    void sync(long end);
    bool covered(long from, long to) const;
    /// Styles from to to with the lexer, keeping the editor's mark where it was when that is further on.
    void colourise(long from, long to);
};
