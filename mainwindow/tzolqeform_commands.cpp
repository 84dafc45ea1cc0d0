// tzolqeform_commands.cpp - TZOLQEForm: the commands the command queue runs in the main window.
#include "mainwindow/tzolqeform.h"

#include "editor/enginewindows.h"
#include "engine/include/zolengine_ids.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

void TZOLQEForm::OptionsHTMLConfigurationEditorClick(QObject* sender) {
    if (!prg || !prg->runtimeState || !prg->runtimeState->startupFinished) return;
    openConfigurationEditor(sender, ZOLENGINE_EDITOR_PAGE_MESSAGE_IDS, kOwnerMainWindow);
}

void TZOLQEForm::OptionsEditorOptionsClick(QObject* sender) { showEditorOptions(sender, 0); }

