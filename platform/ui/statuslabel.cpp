// statuslabel.cpp - StatusLabel.
#include "platform/ui/statuslabel.h"

#include <QPainter>
#include <QPalette>
#include <QStyle>

StatusLabel::StatusLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(caption);
    setMargin(2);
}

void StatusLabel::setCaption(const QString& text, const QColor& color) {
    // Kept as given, so captionColor() returns an invalid colour for a caption in the default one.
    color_ = color;
    QPalette colours = palette();
    // The label's own palette still holds the previous caption's colour, so the default is taken
    // from a fresh QPalette.
    colours.setColor(QPalette::WindowText, color.isValid() ? color : QPalette().color(QPalette::WindowText));
    setPalette(colours);
    setText(text);
}

QSize StatusLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void StatusLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Cut at each paint, so the shown part follows the current width while text() stays whole.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
