// checkedprintdialog.h - the program's print dialog: Qt's, with the output file it names checked without opening
// it, for every print of the program (the edit views' and the web browser's).
#pragma once

#include <QPrintDialog>

#include <string>

class QPrinter;
class QWidget;

/// The print dialog: Qt's, with the output file it names checked (printOutputRefusal, never opened) when the
/// user confirms, in place of Qt's own check, which opens the file and so waits for ever on a pipe without a
/// reader. A relative name is checked where the printer writes it, below the home folder. A name refused closes
/// the dialog as declined, refusal() saying why, and the printer keeps its settings. A print over an existing
/// file asks first, through the modal-reply layer.
class CheckedPrintDialog : public QPrintDialog {
public:
    /// What the dialog is for: a print (its button reads "Print") or the printer set-up, which only sets the
    /// printer (its button reads "OK").
    enum class Purpose { Print, Setup };
    CheckedPrintDialog(QPrinter* printer, QWidget* owner, Purpose purpose = Purpose::Print);
    /// The whole message why the output file named was refused, else empty.
    const std::u16string& refusal() const noexcept { return refusal_; }
    void accept() override;
    /// The file the printer is given for what the dialog's file field holds: a relative name is taken below the
    /// home folder (QDir::homePath()), as Qt's dialog itself does, so both checks look at the file that is written.
    static QString printerFileName(const QString& fieldText);

private:
    Purpose purpose_;
    std::u16string refusal_;
    bool fieldHeld_ = false;  ///< the file field is disabled only to keep Qt's own check out
    bool keepOpen_ = false;   ///< the user would not replace the file named: the dialog stays for another name
    void checkOutputFile();
    bool replaceConfirmed(const std::u16string& path);
};
