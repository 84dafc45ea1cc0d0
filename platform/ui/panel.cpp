// panel.cpp - Panel.
#include "platform/ui/panel.h"

#include <QBoxLayout>

Panel::Panel(QWidget* parent, Qt::Orientation orientation) : QFrame(parent) {
    auto* layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void Panel::addChild(QWidget* child, int stretch) {
    if (!child) return;
    static_cast<QBoxLayout*>(layout())->addWidget(child, stretch);
}
