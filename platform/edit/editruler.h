// editruler.h - the rulers of an edit view: columns along the top of the text, lines down its left side.
//
// A ruler is a strip in the view's frame, outside the editor's own window (the viewport margins hold it), so the
// text keeps its place and size apart from the room the strips take. It scrolls with the text: marks are drawn
// from the editor's scroll position each time it paints.
#pragma once

#include <QWidget>

#include <vector>

class EditView;

/// One mark of a ruler.
struct RulerMark {
    int at = 0;      ///< pixels along the ruler
    int size = 0;    ///< 0 short (every unit), 1 medium (every fifth), 2 long (every tenth)
    int number = 0;  ///< the unit's number written beside a long mark; 0 for none
    bool operator==(const RulerMark&) const = default;
};

/// The marks of the units first, first + 1, ... whose places, at along the ruler, lie in 0 .. length - 1:
/// unit n is drawn at origin + n * unit pixels, the fraction dropped (a character is rarely a whole number of
/// pixels wide, and the editor places the n-th one so). Units are counted from 0 and numbered from 1 at the tenth
/// (unit 10 is the end of the tenth column or line). Nothing when unit < 1 or length < 1; units below 0 are
/// skipped.
std::vector<RulerMark> rulerMarks(int origin, double unit, int length);

/// A ruler strip of an edit view (owned by the view).
class EditRuler : public QWidget {
public:
    EditRuler(EditView& view, Qt::Orientation orientation);

    Qt::Orientation orientation() const noexcept { return orientation_; }
    /// The strip's height (horizontal) or width (vertical) in pixels.
    int thickness() const;
    /// The places of the marks for the view as it is scrolled now (the horizontal ruler counts from its left
    /// edge, which is the edge of the vertical ruler when both show).
    std::vector<RulerMark> marks() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditView& view_;
    Qt::Orientation orientation_;
};
