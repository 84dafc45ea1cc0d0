// tzolqeform_links.cpp - TZOLQEForm's link commands: checking the current document's links, the Links list and
// opening a listed link in the editor or the browser.
#include "mainwindow/tzolqeform.h"

void TZOLQEForm::openLinkInEditor(QObject* sender)
{
    static_cast<void>(sender);
}

void TZOLQEForm::openLinkInBrowser(QObject* sender)
{
    static_cast<void>(sender);
}
