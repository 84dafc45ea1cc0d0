// checkedprintdialog.cpp - the print dialog that checks its output file without opening it.
#include "platform/ui/checkedprintdialog.h"

#include "core/char16.h"
#include "platform/base/printoutput.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

#include <sys/stat.h>

CheckedPrintDialog::CheckedPrintDialog(QPrinter* printer, QWidget* owner, Purpose purpose)
    : QPrintDialog(printer, owner), purpose_(purpose) {
    auto* buttons = findChild<QDialogButtonBox*>();
    if (!buttons) return;
    // The set-up only sets the printer: its button says so, not "Print".
    if (QPushButton* confirm = buttons->button(QDialogButtonBox::Ok); confirm && purpose == Purpose::Setup)
        confirm->setText(QStringLiteral("OK"));
    // The button box tells which button was pressed before it tells "accepted", which starts Qt's own check.
    connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton* button) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) checkOutputFile();
    });
    // Connected after Qt's own handler, so it runs after Qt's check: a dialog that stays open (a check of Qt's
    // other options failed) gives the user the file field back.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        auto* field = findChild<QLineEdit*>(QStringLiteral("filename"));
        if (field && fieldHeld_) field->setEnabled(true);
        fieldHeld_ = false;
    });
}

QString CheckedPrintDialog::printerFileName(const QString& fieldText) {
    // Qt's dialog hands the printer a relative name below the home folder, not the working folder.
    if (fieldText.isEmpty() || !QDir::isRelativePath(fieldText)) return fieldText;
    return QDir::homePath() + QDir::separator() + fieldText;
}

void CheckedPrintDialog::checkOutputFile() {
    refusal_.clear();
    // Qt's file field, enabled while the dialog prints to a file; Qt checks the file only while it is enabled.
    auto* field = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!field || !field->isEnabled()) return;
    const std::u16string path = fromQString(printerFileName(field->text()));
    refusal_ = printOutputRefusal(path);
    // Qt's own check is kept out either way: it opens the name, which waits for ever on a pipe put there after this
    // check, and asks its questions outside the modal-reply layer. The printer still takes the name from the field,
    // and the print writes the file through the program's save.
    field->setEnabled(false);
    fieldHeld_ = refusal_.empty();
    if (!refusal_.empty()) done(QDialog::Rejected);
    else keepOpen_ = !replaceConfirmed(path);
}

bool CheckedPrintDialog::replaceConfirmed(const std::u16string& path) {
    // Qt's own check asked this before it was kept out; a print replaces the whole file, the set-up writes nothing.
    if (purpose_ != Purpose::Print || path.empty()) return true;
    struct stat found {};
    if (::stat(utf16ToUtf8(path).c_str(), &found) != 0 || !S_ISREG(found.st_mode)) return true;
    const std::u16string text = u"\"" + path + u"\" already exists.\nDo you want to replace it?";
    return showMessageBox(this, text.c_str(), u"Zolvane: Print", kMbButtonsYesNo | kMbIconWarning | kMbDefaultButton2) == kIdYes;
}

void CheckedPrintDialog::accept() {
    // After a refusal Qt's check still ends here: the dialog is closed already, and the printer keeps its name.
    if (!refusal_.empty()) return;
    // The user kept the file: the dialog stays open for another name (the file field is given back meanwhile).
    if (std::exchange(keepOpen_, false)) return;
    QPrintDialog::accept();
}
