// menushot.h - a picture of a menu with one of its submenus open beside it, for the screenshot tests: offscreen,
// each popup is its own window, so the two are grabbed and drawn side by side as the screen would show them.
#pragma once

#include "platform/ui/eventwaits.h"

#include <QImage>
#include <QMenu>
#include <QPainter>

#include <algorithm>

/// Opens menu, then submenu (an item of menu) beside it at its item; answers both drawn side by side on white and
/// closes them again.
inline QImage grabMenuWithSubmenu(QMenu& menu, QMenu& submenu) {
    menu.popup(QPoint(0, 0));
    waitForEvents(50);
    menu.setActiveAction(submenu.menuAction());
    const int top = menu.actionGeometry(submenu.menuAction()).top();
    submenu.popup(QPoint(menu.width(), top));
    waitForEvents(50);
    const QImage main = menu.grab().toImage(), sub = submenu.grab().toImage();
    QImage both(main.width() + sub.width(), std::max(main.height(), top + sub.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, main);
    painter.drawImage(main.width(), top, sub);
    painter.end();
    submenu.hide();
    menu.hide();
    return both;
}
