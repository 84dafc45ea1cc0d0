// notypeinfowidget.cpp - built with -fno-rtti (see the folder's CMakeLists.txt), so the class's virtual table
// has no type information entry.
#include "tests/platform/edit/notypeinfowidget.h"

namespace {

class WidgetWithoutTypeInformation final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A virtual member of its own puts the class's virtual table in this file.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

std::unique_ptr<QWidget> makeWidgetWithoutTypeInformation() { return std::make_unique<WidgetWithoutTypeInformation>(); }
