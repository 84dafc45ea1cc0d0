// statuslabel.cpp - StatusLabel.
#include "platform/ui/statuslabel.h"

#include <QPalette>

StatusLabel::StatusLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(caption);
    setMargin(2);
}

void StatusLabel::setCaption(const QString& text, const QColor& color) {
    color_ = color;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color.isValid() ? color : QPalette().color(QPalette::WindowText));
    setPalette(colours);
    setText(text);
}
