// statuslabel.h - StatusLabel, a label of the status bar that shows its text as plain text in a chosen colour.
#pragma once

#include <QLabel>

class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    /// Shows text as plain text (never markup), in color (an invalid colour: the palette's text colour).
    void setCaption(const QString& text, const QColor& color = QColor());
    QColor captionColor() const noexcept { return color_; }

    /// A text never widens the window: the label may shrink to nothing, and a text longer than its width is
    /// shown cut with "..." (text() keeps it whole).
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
