// menubartoolbar.cpp - MenuBarToolBar, a toolbar in menu-bar style: a label, a row of drop-down menus and a close
// button of its own.
#include "platform/ui/menubartoolbar.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

MenuBarToolBar::MenuBarToolBar(const QString& caption, QWidget* parent) : QToolBar(caption, parent) {
    setMovable(true);
    setFloatable(true);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setContentsMargins(4, 0, 6, 0);
    addWidget(label_);
    menus_ = new QMenuBar(this);
    // Inside a toolbar: never handed to a global menu of the desktop.
    menus_->setNativeMenuBar(false);
    addWidget(menus_);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip(QStringLiteral("Close"));
    addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &MenuBarToolBar::closeRequested);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MenuBarToolBar::applicationStateChanged);
    setCaption(caption);
}

MenuBarToolBar::~MenuBarToolBar() = default;

void MenuBarToolBar::setCaption(const QString& caption) {
    caption_ = caption;
    setWindowTitle(caption);
    // The label keeps one width, so the drop-downs beside it stay where they are while hints come and go: the
    // caption's width, at least kLabelMinCharacters average characters.
    const QFontMetrics metrics = label_->fontMetrics();
    const QMargins margins = label_->contentsMargins();
    label_->setFixedWidth(std::max(metrics.horizontalAdvance(caption), metrics.averageCharWidth() * kLabelMinCharacters) +
                          margins.left() + margins.right() + 2);
    showText(caption);
}

void MenuBarToolBar::showText(const QString& text) {
    shown_ = text;
    QString line = text.left(kLabelMaxCharacters);
    // One line: a hint's line breaks would make the whole row of bars taller.
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QMargins margins = label_->contentsMargins();
    const int room = label_->width() - margins.left() - margins.right() - 2;
    label_->setText(label_->fontMetrics().elidedText(line, Qt::ElideRight, room));
}

void MenuBarToolBar::clearMenus() {
    // Menus made with the bar as their parent die with it; the actions of the bar only point to them.
    const QList<QAction*> entries = menus_->actions();
    menus_->clear();
    for (QAction* entry : entries)
        if (QMenu* menu = entry->menu(); menu && menu->parent() == menus_) delete menu;
}

void MenuBarToolBar::applicationStateChanged(Qt::ApplicationState state) {
    if (!hideWhenInactive_) return;
    if (state != Qt::ApplicationActive) {
        if (isFloating() && isVisible()) {
            hiddenWhileInactive_ = true;
            hide();
        }
    } else if (hiddenWhileInactive_) {
        hiddenWhileInactive_ = false;
        show();
    }
}
