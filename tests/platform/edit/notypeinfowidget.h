// notypeinfowidget.h - a widget whose class carries no type information, as some of Qt's own objects (the web
// engine's) do: compiled without RTTI, so a dynamic_cast on it crashes where qobject_cast answers.
#pragma once

#include <QObject>

#include <functional>

/// Shows and focuses such a widget, hands it to probe, then deletes it. Every call on the widget is made here,
/// where the check of virtual calls that needs type information is off.
void withWidgetWithoutTypeInformation(const std::function<void(QObject&)>& probe);
