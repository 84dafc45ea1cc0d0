// tzolqeform_layout.cpp - TZOLQEForm: what the exit sequence stores of the window: its normal placement, the Links
// list's columns and the search histories (the toolbar layout is in tzolqeform_inserters.cpp).
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"
#include "mainwindow/linkscolumns_p.h"

#include "platform/edit/editview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/zoltimer.h"
#include "platform/ui/zolapplication.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QMenuBar>
#include <QRect>

// Stores the main window's placement, link columns and split positions in the settings objects,
// and gives callers access to the editor font, the main menu and the dynamic help timer. The save
// methods write into objects reached through prg or passed in, and a missing widget leaves its
// stored value as it was. pauseDynamicHelp and resumeDynamicHelp work as a pair: the bool returned
// by the first is the argument of the second.
void TZOLQEForm::saveWindowPlacement() {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state || !state->startupFinished) return;
    if (const ZolApplication* app = ZolApplication::instance(); app && app->isTerminating()) return;
    if (!isVisible() || state->fullScreenState == 1) return;
    // The geometry in these states is not the normal one, so the rectangle stored last stays in
    // place.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // The same rectangle the start-up gives the window back (setFormBoundsOnScreen sets the geometry).
    const QRect bounds = geometry();
    state->normalLeft = bounds.x();
    state->normalTop = bounds.y();
    state->normalWidth = bounds.width();
    state->normalHeight = bounds.height();
    state->normalPlacementValid = 1;
}

void TZOLQEForm::saveLinksColumns() {
    interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    if (!options || !ui->LinksListView) return;
    for (const LinksColumn& column : kLinksColumns) {
        // The table can name a column this list lacks; its bit then keeps its value.
        if (column.column >= ui->LinksListView->columnCount()) continue;
        const bool shown =
            !ui->LinksListView->isColumnHidden(column.column) && ui->LinksListView->columnWidth(column.column) > 0;
        std::uint32_t& word = column.word == 3 ? options->Flags3 : options->Flags4;
        // The words hold other options too, so one bit alone may change: 0110 with bit 0010
        // becomes 0100 when the column is hidden.
        word = shown ? (word | column.bit) : (word & ~column.bit);
    }
}

// A hidden results panel keeps the height stored earlier. The splitters are stored as percentages
// and need no dpi conversion.
void TZOLQEForm::saveSplitPositions(interfaceclass& settings) const {
    // Stored at 96 dpi, as the start-up reads it back.
    if (ui->ResultsPanel && ui->ResultsPanel->isVisible())
        settings.HorzSplit1Position = toPixelsAt96(ui->ResultsPanel->height());
    if (ui->StructureSplitter) settings.StructureSplitPositionV16 = ui->StructureSplitter->percent();
    if (ui->ScratchSplitter) settings.ScratchPadSplitPositionV16 = ui->ScratchSplitter->percent();
}

std::optional<QFont> TZOLQEForm::editorFont() const {
    if (!ui->LMDEdit1) return std::nullopt;
    return ui->LMDEdit1->textFont();
}

void TZOLQEForm::stopDynamicHelp() {
    // Deleting null does nothing, so a second call is harmless, and the cleared pointer turns
    // later pause and resume calls into no-ops.
    delete ui->DynamicHelpTimer;
    ui->DynamicHelpTimer = nullptr;
}

void TZOLQEForm::disableMainMenu() {
    if (ui->EditorMainMenuSPX) ui->EditorMainMenuSPX->setEnabled(false);
}

bool TZOLQEForm::pauseDynamicHelp() {
    if (!ui->DynamicHelpTimer) return false;
    // Read before disabling. In nested pauses the inner one returns false, so its resume leaves
    // the timer off for the outer one.
    const bool wasRunning = ui->DynamicHelpTimer->isEnabled();
    ui->DynamicHelpTimer->setEnabled(false);
    return wasRunning;
}

void TZOLQEForm::resumeDynamicHelp(bool wasRunning) {
    if (ui->DynamicHelpTimer) ui->DynamicHelpTimer->setEnabled(wasRunning);
}
