// lazystyling.cpp - shown lines styled first, the gap above them in timed slices.
#include "platform/edit/lazystyling.h"

#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

LazyStyling::LazyStyling(QsciScintilla& editor) : editor_(editor), timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (styleSlice()) timer_->start();
    });
}

LazyStyling::~LazyStyling() = default;

long LazyStyling::endStyled() const { return editor_.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED); }

long LazyStyling::lineOf(long position) const {
    return editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
}

long LazyStyling::lineStart(long line) const {
    return editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

long LazyStyling::lineStartAt(long position) const { return lineStart(lineOf(position)); }

bool LazyStyling::lexes() const {
    // Without a lexer of the editor component's own (none, or one of ours styling on request) nothing is styled in
    // order, so there is nothing to get ahead of.
    const long lexer = editor_.SendScintilla(QsciScintillaBase::SCI_GETLEXER);
    return lexer != QsciScintillaBase::SCLEX_CONTAINER && lexer != QsciScintillaBase::SCLEX_NULL;
}

void LazyStyling::sync(long end) {
    if (!gap_) return;
    // Reached or passed by the mark, the gap is closed: all text before the mark has its true styles. The mark
    // need not be a line start (an edit lowers it to the edit's position, and the text's end lies inside the last
    // line unless the text ends with a line break), so the gap's start is never pulled back to a line start here:
    // that left a gap that the slices could never close, restyling the last line from the timer for good.
    if (gapStart_ >= end) {
        gap_ = false;
        aheadRanges_.clear();
        timer_->stop();
        return;
    }
    // Ranges past the mark will be styled again in order by the editor; their positions may have moved.
    std::erase_if(aheadRanges_, [end](const Range& range) { return range.to > end; });
}

bool LazyStyling::pending() {
    sync(endStyled());
    return gap_;
}

bool LazyStyling::covered(long from, long to) const {
    if (to <= gapStart_) return true;
    from = std::max(from, gapStart_);
    return std::any_of(aheadRanges_.begin(), aheadRanges_.end(),
                       [&](const Range& range) { return range.from <= from && to <= range.to; });
}

void LazyStyling::colourise(long from, long to) {
    const long end = endStyled();
    editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(from), to);
    // The lexer leaves the mark at the end of what it styled; what was counted as styled beyond stays so.
    if (end > to) editor_.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(end), 0L);
}

void LazyStyling::styleShown(long from, long to) {
    if (from >= to || !lexes()) return;
    const long end = endStyled();
    sync(end);
    bool ahead = false;
    if (to > end) {
        // Past the mark: far past it, the editor would style the whole way first; near it, let it.
        ahead = from > end + kNearGap;
        if (!ahead && gap_ && from < end && !covered(from, end)) ahead = true;
    } else {
        ahead = gap_ && !covered(from, to);
    }
    if (!ahead) return;
    if (!gap_) {
        gap_ = true;
        gapStart_ = lineStartAt(end);
    }
    colourise(from, to);
    if (aheadRanges_.size() >= kMaxAheadRanges) aheadRanges_.erase(aheadRanges_.begin());
    aheadRanges_.push_back({from, to});
    timer_->start();
}

bool LazyStyling::styleSlice() {
    const long end = endStyled();
    sync(end);
    if (!gap_) return false;
    const long start = gapStart_;
    long stop = std::min(end, start + sliceBytes_);
    if (stop < end) {
        // To the start of the next line, so the next slice starts where the lexer can pick up.
        const long next = lineStart(lineOf(stop) + 1);
        stop = next < 0 ? end : std::min(end, std::max(next, stop));
    }
    const auto began = std::chrono::steady_clock::now();
    colourise(start, stop);
    const auto took = std::chrono::steady_clock::now() - began;
    // The next slice in proportion to this one's speed, within bounds so one odd slice cannot swing it far.
    const double ratio = std::chrono::duration<double>(kSliceTime) / std::max(took, decltype(took)(1));
    sliceBytes_ = std::clamp(static_cast<long>(static_cast<double>(stop - start) * std::min(ratio, 4.0)), 16L * 1024,
                             8L * 1024 * 1024);
    gapStart_ = stop;
    std::erase_if(aheadRanges_, [stop](const Range& range) { return range.to <= stop; });
    sync(endStyled());
    return gap_;
}

void LazyStyling::finish() {
    const long end = endStyled();
    sync(end);
    if (!gap_) return;
    colourise(gapStart_, end);
    gapStart_ = end;
    sync(end);
}
