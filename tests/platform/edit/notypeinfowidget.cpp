// notypeinfowidget.cpp - built with -fno-rtti (see the folder's CMakeLists.txt), so the class's virtual table
// has no type information entry.
#include "tests/platform/edit/notypeinfowidget.h"

#include <QWidget>

namespace {

class WidgetWithoutTypeInformation final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A virtual member of its own puts the class's virtual table in this file.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

void withWidgetWithoutTypeInformation(const std::function<void(QObject&)>& probe) {
    WidgetWithoutTypeInformation widget;
    widget.show();
    widget.setFocus(Qt::OtherFocusReason);  // Qt's own, not the inline overload another file may have checked
    QObject& object = widget;
    probe(object);
}
