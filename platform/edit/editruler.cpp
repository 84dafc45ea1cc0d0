// editruler.cpp - the column and line rulers of an edit view.
#include "platform/edit/editruler.h"

#include "platform/edit/editview.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int markSize(long unitNumber) { return unitNumber % 10 == 0 ? 2 : unitNumber % 5 == 0 ? 1 : 0; }

/// The font of the numbers: the view's own, a little smaller.
QFont rulerFont(const QWidget& ruler) {
    QFont font = ruler.font();
    if (font.pointSizeF() > 0) font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
    return font;
}

}  // namespace

std::vector<RulerMark> rulerMarks(int origin, double unit, int length) {
    std::vector<RulerMark> marks;
    if (!(unit >= 1) || length < 1) return marks;
    const auto place = [origin, unit](long n) { return origin + static_cast<long>(static_cast<double>(n) * unit); };
    // The first unit at or right of the ruler's start; units left of the text's start do not exist.
    long n = origin >= 0 ? 0 : static_cast<long>(std::ceil(-origin / unit));
    while (place(n) < 0) ++n;  // the division's rounding
    for (long at = place(n); at < length; at = place(++n)) {
        const int size = markSize(n);
        marks.push_back({static_cast<int>(at), size, size == 2 && n > 0 ? static_cast<int>(n) : 0});
    }
    return marks;
}

EditRuler::EditRuler(EditView& view, Qt::Orientation orientation)
    : QWidget(&view), view_(view), orientation_(orientation) {
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("HorizontalRuler")
                                                : QStringLiteral("VerticalRuler"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

int EditRuler::thickness() const {
    const QFontMetrics metrics(rulerFont(*this));
    // Room for the long marks below the numbers, or for a five-digit line number beside them.
    return orientation_ == Qt::Horizontal ? metrics.height() + 8
                                          : metrics.horizontalAdvance(QStringLiteral("00000")) + 10;
}

std::vector<RulerMark> EditRuler::marks() const {
    using Base = QsciScintillaBase;
    if (orientation_ == Qt::Horizontal) {
        long gutter = 0;
        for (unsigned long margin = 0; margin < 5; ++margin)
            gutter += view_.SendScintilla(Base::SCI_GETMARGINWIDTHN, margin);
        const long textStart = gutter + view_.SendScintilla(Base::SCI_GETMARGINLEFT) -
                               view_.SendScintilla(Base::SCI_GETXOFFSET);
        // The width of a hundred characters gives the fraction of a pixel that one character's width drops.
        const QByteArray hundred(100, 'n');
        const double charWidth =
            static_cast<double>(view_.SendScintilla(Base::SCI_TEXTWIDTH,
                                                    static_cast<unsigned long>(Base::STYLE_DEFAULT), hundred.constData())) /
            100.0;
        // The strip starts at the view's frame; the text at the viewport, which the line ruler may push right.
        const int viewportStart = view_.viewport()->x() - x();
        return rulerMarks(static_cast<int>(viewportStart + textStart), charWidth, width());
    }
    // Lines: a mark where each document line starts on the screen, so wrapped and folded lines count once.
    std::vector<RulerMark> marks;
    const long top = view_.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE);
    const long lines = view_.SendScintilla(Base::SCI_GETLINECOUNT);
    for (long line = view_.SendScintilla(Base::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top)); line < lines;
         ++line) {
        if (!view_.SendScintilla(Base::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line))) continue;
        const long shown = view_.SendScintilla(Base::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)) - top;
        const long y = shown * view_.SendScintilla(Base::SCI_TEXTHEIGHT, static_cast<unsigned long>(line));
        if (y >= height()) break;
        if (y < 0) continue;
        const int size = markSize(line + 1);
        marks.push_back({static_cast<int>(y), size, size == 2 ? static_cast<int>(line + 1) : 0});
    }
    return marks;
}

void EditRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::Mid));
    const bool across = orientation_ == Qt::Horizontal;
    // The edge that meets the text.
    if (across) painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    else painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.setPen(colours.color(QPalette::ButtonText));
    painter.setFont(rulerFont(*this));
    const QFontMetrics metrics(painter.font());
    const int lengths[] = {3, 6, 10};
    const int lineHeight =
        across ? 0 : static_cast<int>(view_.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    for (const RulerMark& mark : marks()) {
        const int length = lengths[mark.size];
        if (across) {
            painter.drawLine(mark.at, height() - 1 - length, mark.at, height() - 1);
            if (mark.number > 0)
                painter.drawText(mark.at + 2, height() - 2 - lengths[1] - metrics.descent(),
                                 QString::number(mark.number));
        } else {
            painter.drawLine(width() - 1 - length, mark.at, width() - 1, mark.at);
            if (mark.number > 0) {
                const QRect band(0, mark.at, width() - 1 - lengths[2] / 2, std::max(lineHeight, metrics.height()));
                painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, QString::number(mark.number));
            }
        }
    }
}
