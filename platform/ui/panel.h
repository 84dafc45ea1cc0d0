// panel.h - Panel, a plain container that lays its children out edge to edge, with an integer tag, that reports a
// click of the left mouse button on itself or its caption.
#pragma once

#include <QFrame>

#include <cstdint>

class QLabel;
class QMouseEvent;
class QResizeEvent;

class Panel : public QFrame {
    Q_OBJECT

public:
    /// A panel whose children stack top to bottom (vertical) or left to right, with no margins.
    explicit Panel(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    /// Adds child (re-parented) to the layout; stretch 1 lets it take the room left.
    void addChild(QWidget* child, int stretch = 0);

    /// A line of plain text centred in the panel (prompts such as "Validating..."); empty hides it.
    void setCaption(const QString& text);
    QString caption() const;

    std::intptr_t tag() const noexcept { return tag_; }
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }

signals:
    /// The left button was pressed and released over the panel (or its caption), not over a child that takes
    /// the mouse itself.
    void clicked();
    /// The panel's size changed (after it was laid out at the new size).
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* caption_ = nullptr;
    std::intptr_t tag_ = 0;
    bool pressed_ = false;  ///< the left button went down over the panel
};
