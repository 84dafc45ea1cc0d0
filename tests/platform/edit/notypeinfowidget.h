// notypeinfowidget.h - a widget whose class carries no type information, as some of Qt's own objects (the web
// engine's) do: compiled without RTTI, so a dynamic_cast on it crashes where qobject_cast answers.
#pragma once

#include <QWidget>

#include <memory>

std::unique_ptr<QWidget> makeWidgetWithoutTypeInformation();
