// tzolqeform.cpp - TZOLQEForm, the main window: documents, validation, commands and panes.
#include "mainwindow/tzolqeform.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "program/taskdialogs.h"

#include <QStatusBar>

TZOLQEForm* ZOLQEForm = nullptr;

TZOLQEForm::TZOLQEForm(QWidget* owner) : QMainWindow(owner) { ZOLQEForm = this; }

TZOLQEForm::~TZOLQEForm() {
    if (ZOLQEForm == this) ZOLQEForm = nullptr;
}

int TZOLQEForm::showMessageDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t kind,
                                  const char16_t* instruction, KXTDInfo* info) {
    if (!caption || !*caption) caption = u"Zolvane";
    if (kind & kMessageNoDialog) return 0;
    if (kind & kMessageQuestion) {
        const std::uint32_t icon = (kind & kMessageWarning) ? kMbIconWarning : kMbIconQuestion;
        return showTaskDialog(owner, text, caption, 4 | icon | kMbSetForeground, instruction, info);
    }
    std::uint32_t type = kMbSetForeground;
    if (kind & kMessageInformation) {
        type |= kMbIconInformation;
    } else if (kind & kMessageError) {
        type |= kMbIconError;
    }
    if (kind & kMessageWarning) type |= kMbIconWarning;
    const int result = showTaskDialog(owner, text, caption, type, instruction, info);
    return (kind & kMessageReturnButton) ? result : 0;
}

int TZOLQEForm::showStatusMessage(const char16_t* text, std::uint32_t options) {
    (void)options;
    if (text) statusBar()->showMessage(toQString(text));
    return 0;
}
