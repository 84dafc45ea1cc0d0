// engineui.cpp - the engine's window library: the table of engineui.h and its small dialogs.
//
// Loaded by the engine with dlopen, only into a process that runs Qt Widgets, and never unloaded. Every window is
// modal and goes through the modal-reply layer; texts that come from configuration data (file names, profile
// names and hints, the configuration's name) are shown as plain text.
#include "engine/ui/engineui.h"

#include "engine/ui/engineui_p.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace engineui {

// Finds the top-level window of the widget whose address is owner. Zero or an address that matches
// no widget gives null, and the dialog then opens without a parent.
QWidget* ownerWidget(std::intptr_t owner) {
    if (owner == 0) return nullptr;
    // The handle is only a number to the engine: it is used as a widget only when it is one of this process.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        // Only addresses are compared; nothing is read through owner itself, so a stale or foreign
        // number simply matches nothing.
        if (reinterpret_cast<std::intptr_t>(widget) == owner) return widget->window();
    }
    return nullptr;
}

namespace {

// The cast gives null both when there is no application object and when it is not a QApplication,
// such as a console program's. Widgets may be used only on the application's own thread, hence the
// second test.
bool canShowWindows() {
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

// choice.path is both the proposal and the answer; it is overwritten only when a file was chosen,
// so after a cancel it still holds the proposal.
bool chooseFile(std::intptr_t owner, FileChoice& choice) {
    QFileDialog dialog(ownerWidget(owner), toQString(choice.caption));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // One string carries all filters: "Pages (*.htm);;All (*)" becomes two entries, and empty
    // pieces are dropped.
    dialog.setNameFilters(toQString(choice.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    const QFileInfo proposed(toQString(choice.path));
    // A folder is opened as it is. For a file such as /docs/a.htm the dialog opens /docs with
    // a.htm filled in, whether or not the file exists yet. An empty path leaves the dialog's own
    // starting folder.
    if (proposed.isDir()) {
        dialog.setDirectory(proposed.absoluteFilePath());
    } else if (!choice.path.empty()) {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (ModalReplyLayer::exec(dialog, ModalKind::FileDialog) != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    choice.path = fromQString(files.first());
    return true;
}

/// A message box's text: the instruction, a blank line, then the text.
std::u16string boxText(const std::u16string& instruction, const std::u16string& text) {
    // Without an instruction the text stands alone, with no blank lines before it.
    return instruction.empty() ? text : instruction + u"\n\n" + text;
}

bool confirm(std::intptr_t owner, const std::u16string& caption, const std::u16string& instruction,
             const std::u16string& text) {
    const std::u16string body = boxText(instruction, text);
    // Only Yes counts as consent; any other way the box ends gives false.
    return showMessageBox(ownerWidget(owner), body.c_str(), caption.c_str(), kMbIconQuestion | kMbButtonsYesNo) ==
           kIdYes;
}

void showText(std::intptr_t owner, const std::u16string& caption, const std::u16string& instruction,
              const std::u16string& text) {
    const std::u16string body = boxText(instruction, text);
    showMessageBox(ownerWidget(owner), body.c_str(), caption.c_str(), kMbIconInformation);
}

// Has to differ from QDialog::Rejected (0) and QDialog::Accepted (1), because all three come back
// as the result of the same dialog.
constexpr int kUpdateCheckResult = 100;

// Returns true when the user asked for the update check; the check itself is left to the caller.
// The dialog is described a second time in record for the modal-reply layer, so a change to the
// text or the buttons has to be made in both.
bool aboutBox(std::intptr_t owner, const std::u16string& text, bool offerUpdateCheck) {
    QDialog dialog(ownerWidget(owner));
    dialog.setObjectName(QStringLiteral("TEngineAboutForm"));
    dialog.setWindowTitle(QStringLiteral("About the Zolvane Engine"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(toQString(text), &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(&dialog);
    ModalDialogRecord record;
    record.kind = ModalKind::Form;
    record.caption = fromQString(dialog.windowTitle());
    record.text = text;
    if (offerUpdateCheck) {
        QPushButton* check = buttons->addButton(QStringLiteral("Check for &Updates"), QDialogButtonBox::ActionRole);
        QObject::connect(check, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kUpdateCheckResult); });
        // The number recorded for a button is the result its click handler ends the dialog with;
        // the two must stay equal.
        record.buttons.push_back({kUpdateCheckResult, u"Check for &Updates"});
    }
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    record.buttons.push_back({QDialog::Accepted, u"OK"});
    record.defaultButton = QDialog::Accepted;
    layout->addWidget(buttons);
    // The second condition keeps the answer false when the button was not offered, whatever result
    // the layer hands back.
    return ModalReplyLayer::exec(dialog, record) == kUpdateCheckResult && offerUpdateCheck;
}

// Returns the zero-based index into names, or -1 when the user cancels.
std::int32_t choosePrettyPrintProfile(std::intptr_t owner, const std::vector<std::u16string>& names,
                                      const std::vector<std::u16string>& hints, std::int32_t current) {
    QDialog dialog(ownerWidget(owner));
    dialog.setObjectName(QStringLiteral("TPrettyPrintForm"));
    dialog.setWindowTitle(QStringLiteral("Pretty Print and Fix"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(QStringLiteral("Choose the profile to run Pretty Print and Fix with:"), &dialog);
    layout->addWidget(prompt);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("profiles"));
    for (const std::u16string& name : names) list->addItem(toQString(name));  // items show plain text
    layout->addWidget(list);
    auto* hint = new QLabel(&dialog);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // The row is -1 while nothing is selected, and hints may be shorter than names; both cases
    // clear the label instead of reading past the end. hints is captured by reference, which holds
    // because the dialog ends before this function returns.
    QObject::connect(list, &QListWidget::currentRowChanged, hint, [hint, &hints](int row) {
        hint->setText(row >= 0 && static_cast<std::size_t>(row) < hints.size() ? toQString(hints[row]) : QString());
    });
    // Comes after the connect, so selecting the first row already fills in its hint. The list has
    // no current row until then, so the change is signalled even for row 0.
    list->setCurrentRow(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    buttons->addButton(QStringLiteral("&Run"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (ModalReplyLayer::exec(dialog, ModalKind::Form) != QDialog::Accepted) return -1;
    // Run with no row selected gives -1 as well, which the caller sees as a cancel.
    return list->currentRow();
}

// The functions behind this table are mostly local to this file and are reached through its
// pointers. Designated initializers must keep the order in which Functions declares its members,
// so a new entry goes in the same place in both.
const Functions kFunctions = {
    .version = kInterfaceVersion,
    .canShowWindows = canShowWindows,
    .optionsWindow = showOptionsWindow,
    .configurationEditor = showConfigurationEditor,
    .chooseFile = chooseFile,
    .confirm = confirm,
    .showText = showText,
    .aboutBox = aboutBox,
    .choosePrettyPrintProfile = choosePrettyPrintProfile,
};

}  // namespace
}  // namespace engineui

// C linkage keeps the name unmangled, so it can be looked up with dlsym after dlopen, and default
// visibility exports it even in a build that hides symbols. The table is static: the caller must
// not free it, and the pointer holds as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const engineui::Functions* zolEngineUiFunctions() {
    return &engineui::kFunctions;
}
