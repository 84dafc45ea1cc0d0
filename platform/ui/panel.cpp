// panel.cpp - Panel.
#include "platform/ui/panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

// Lines up children in a box layout and turns mouse and resize events into signals. The
// constructor installs the layout that addChild and setCaption cast back to QBoxLayout, so it must
// not be replaced by another kind. A click takes both mouse handlers: the press sets pressed_, the
// release tests and clears it.
Panel::Panel(QWidget* parent, Qt::Orientation orientation) : QFrame(parent) {
    auto* layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void Panel::addChild(QWidget* child, int stretch) {
    if (!child) return;
    static_cast<QBoxLayout*>(layout())->addWidget(child, stretch);
}

void Panel::setCaption(const QString& text) {
    // The label is made for the first text that is not empty; a later empty text hides it.
    if (!caption_) {
        if (text.isEmpty()) return;
        caption_ = new QLabel(this);
        caption_->setTextFormat(Qt::PlainText);
        caption_->setAlignment(Qt::AlignCenter);
        // Index 0 puts the caption ahead of children already added.
        static_cast<QBoxLayout*>(layout())->insertWidget(0, caption_, 1);
    }
    caption_->setText(text);
    caption_->setVisible(!text.isEmpty());
}

QString Panel::caption() const { return caption_ ? caption_->text() : QString(); }

void Panel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    emit resized();
}

void Panel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
    // A click ends over the panel: a press dragged off it and released elsewhere is no click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Any button's release clears this, so a right release during a left press cancels the click.
    pressed_ = false;
    if (!click) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    emit clicked();
}
