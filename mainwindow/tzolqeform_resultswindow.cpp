// tzolqeform_resultswindow.cpp - showing and hiding the results window: one path for the View item, the two hide
// commands and the check that shows a hidden window, so the settings, the views and the editors' line colours
// always change together.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/fileinfoclass.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/reportlistview.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <cstdint>

void TZOLQEForm::setResultsWindowShown(bool shown, std::uint32_t flags) {
    interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    if (!options) return;
    if (shown) options->Flags40 |= interfaceclass::kFlags40ResultsShown;
    else options->Flags40 &= ~interfaceclass::kFlags40ResultsShown;
    // The results window's visibility changes neither the document's file type nor its scheme: applying the
    // scheme again would mark every message line of a big page once more.
    applySettings(kApplyKeepScheme);
    if (flags & kResultsWindowRefresh) refreshResultsView(nullptr, 0, 0);
    // Line colours may be wanted only while the window shows.
    updateLineColoursFlag();
}

void TZOLQEForm::showResultsWindowForCheck(const fileinfoclass& document) {
    if (!startupFinished()) return;
    // The check's refresh fills the window next, in event-loop turns of its own: filling it here as well would
    // do the whole refresh in one block. Until then no view may show the rows of another document, which a hidden
    // window keeps (a document change does not refresh it); the checked document's rows went with its old results.
    setResultsWindowShown(true, 0);
    const auto checked = reinterpret_cast<std::intptr_t>(&document);
    const auto empty = [checked](auto* view) {
        if (!view || view->tag() == 0 || view->tag() == checked) return;
        view->clear();
        view->setTag(0);
    };
    for (ResultsPage page : {ResultsPage::Messages, ResultsPage::Errors, ResultsPage::Warnings, ResultsPage::Line,
                             ResultsPage::Links, ResultsPage::Structure})
        empty(resultsList(page));
    for (ResultsPage page : {ResultsPage::Grouped, ResultsPage::Accessibility, ResultsPage::Styles})
        empty(resultsTree(page));
}
