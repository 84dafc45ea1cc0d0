// formplacement.cpp - storing and restoring a window's placement with the screen's DPI.
#include "program/formplacement.h"

#include "core/exception.h"
#include "core/intstorew.h"
#include "core/strstoreexw.h"
#include "platform/ui/widgethelpers.h"
#include "program/batchwindowservices.h"
#include "support/windowhelpers.h"

#include <QWidget>

// Turns a window's position, size and state into a list of integers kept as text, and back again.
// saveFormPlacement reads the stored list, has updatePlacementValues change it from the window's
// rectangles, and writes it back. restoreFormPlacement reads the list and applies the plan that
// planPlacementRestore makes of it.
bool restoreFormPlacement(const StrStoreExW& placement, QWidget* form) {
    IntStoreW values;
    if (placement.getIntList(values) < 4) return false;
    PlacementRestore plan;
    if (!planPlacementRestore(values, getScreenDpi(), plan)) return false;
    if (plan.setBounds && form) setFormBoundsOnScreen(form, &plan.left, &plan.top, &plan.width, &plan.height);
    if (plan.maximise && form) {
        // The geometry a window has before it is maximised is the one it returns to.
        form->setGeometry(plan.normal.left, plan.normal.top, plan.normal.right - plan.normal.left,
                          plan.normal.bottom - plan.normal.top);
        // Only the minimised bit is cleared; other state bits of the window are kept.
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    return true;
}

bool saveFormPlacement(StrStoreExW& placement, QWidget* form, std::uint32_t flags) {
    if (!form) return false;
    if (BatchWindowServices* wizard = batchWindowServices(); wizard && form == wizard->widget())
        wizard->CallUpdateWindowState();
    IntStoreW values;
    // A text that cannot be read counts as an empty list, so the save goes on.
    if (placement.getIntList(values) < 0) values.count = 0;

    PlacementState state = PlacementState::Normal;
    // Qt can hold both states at once; minimised is tested first and wins.
    if (form->isMinimized()) {
        state = PlacementState::Minimised;
    } else if (form->isMaximized()) {
        state = PlacementState::Maximised;
    }
    const QRect g = form->geometry();
    // QRect::right() is left + width - 1, so the edges are computed: left 10 and width 100 give
    // 110, not 109.
    const WindowRect bounds{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    const QRect normalGeometry = form->normalGeometry();
    const WindowRect normal{normalGeometry.left(), normalGeometry.top(), normalGeometry.left() + normalGeometry.width(),
                            normalGeometry.top() + normalGeometry.height()};
    try {
        updatePlacementValues(values, state, bounds, normal, getScreenDpi(), flags);
        placement.setIntList(values);
    } catch (const EOutOfMemoryError&) {
        return false;  // the documented failure: the text could not be written
    }
    return true;
}
