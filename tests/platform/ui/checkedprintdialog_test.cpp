// checkedprintdialog_test.cpp - tests of the program's print dialog: the output file is checked at its Print
// button without being opened (a pipe is refused and the printer keeps its file), and printing over an existing
// file asks first, through the modal-reply layer.
#include "platform/ui/checkedprintdialog.h"

#include "core/char16.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/unreadpipe.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A printer writing PDF to file, as after the user chose to print to a file.
std::unique_ptr<QPrinter> pdfPrinter(const std::filesystem::path& file) {
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    return printer;
}

/// The dialog's file field and its OK button, as the user meets them; null where the dialog has none.
struct DialogControls {
    QLineEdit* field = nullptr;
    QPushButton* ok = nullptr;
};

DialogControls controlsOf(CheckedPrintDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return {dialog.findChild<QLineEdit*>(QStringLiteral("filename")),
            buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr};
}

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The pipe has a reader held open, so a check that wrongly opens it cannot hang the test.
TEST(CheckedPrintDialog, RefusesAPipeWhenConfirmedBeforeAnythingOpensIt) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    UnreadPipe pipe(folder.path() / "pipe.pdf");
    ASSERT_TRUE(pipe.ok());
    const auto printer = pdfPrinter(folder.path() / "named.pdf");
    const QString named = printer->outputFileName();
    const QString pipeName = QString::fromStdString(pipe.path.string());
    const QString newFile = QString::fromStdString((folder.path() / "new.pdf").string());
    for (const QString& file : {pipeName, newFile}) {
        SCOPED_TRACE(file.toStdString());
        const bool refused = file == pipeName;
        CheckedPrintDialog dialog(printer.get(), nullptr);
        dialog.show();
        const DialogControls controls = controlsOf(dialog);
        ASSERT_TRUE(controls.field && controls.ok);
        ASSERT_TRUE(controls.field->isEnabled()) << "the PDF printer prints to a file";
        controls.field->setText(file);
        StrayDialogCatcher stray;  // Qt's own questions about the file, had it opened it
        controls.ok->click();
        EXPECT_EQ(stray.caught, std::vector<std::string>{});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), refused ? QDialog::Rejected : QDialog::Accepted);
        if (refused) {
            EXPECT_EQ(dialog.refusal(), u"Cannot print to \"" + fromQString(pipeName) +
                                            u"\": it is not a regular file (a pipe, a device or a socket).");
            EXPECT_EQ(printer->outputFileName(), named) << "the printer keeps its file";
        } else {
            EXPECT_EQ(dialog.refusal(), u"");
            EXPECT_EQ(printer->outputFileName(), newFile);
        }
    }
    EXPECT_EQ(pipe.written(), "");
}

// Qt's own "replace?" question is kept out with the rest of its file check, so the print dialog asks its own,
// through the modal-reply layer: No keeps the file and the dialog open for another name.
TEST(CheckedPrintDialog, PrintingOverAnExistingFileAsksFirstAndNoKeepsTheDialogOpen) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto existing = folder.path() / "old.pdf";
    { std::ofstream(existing) << "old"; }
    const QString file = QString::fromStdString(existing.string());
    const auto printer = pdfPrinter(folder.path() / "named.pdf");
    CheckedPrintDialog dialog(printer.get(), nullptr);
    dialog.show();
    const auto [field, ok] = controlsOf(dialog);
    ASSERT_TRUE(field && ok);
    field->setText(file);
    StrayDialogCatcher stray;
    {
        ModalReplyScript script;
        script.reply(kIdNo);
        ok->click();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, u"\"" + existing.u16string() + u"\" already exists.\nDo you want to replace it?");
        EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog for another name";
        EXPECT_TRUE(field->isEnabled()) << "the file field is given back";
    }
    {
        ModalReplyScript script;
        script.reply(kIdYes);
        ok->click();
        EXPECT_EQ(script.shown().size(), 1u);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(printer->outputFileName(), file);
    }
    EXPECT_EQ(stray.caught, std::vector<std::string>{});
    EXPECT_EQ(firstLine(existing), "old") << "the dialog only names the file; the print writes it";
}

// Qt's dialog hands the printer a relative name below the home folder, whatever the working folder: both checks
// look there, so a file there is not replaced without the question, and a name whose folder is missing there is
// refused although the working folder has it.
TEST(CheckedPrintDialog, ARelativeNameIsCheckedBelowTheHomeFolderWhereThePrinterWritesIt) {
    TempFolder home;
    TempFolder work;
    ASSERT_TRUE(home.ok() && work.ok());
    { std::ofstream(home.file("old.pdf")) << "old"; }
    std::filesystem::create_directory(work.file("sub"));
    const EnvGuard homeVariable("HOME", home.path().c_str());
    struct WorkingFolder {
        const std::filesystem::path old = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(old); }
    } workingFolder;
    std::filesystem::current_path(work.path());
    const auto printer = pdfPrinter(work.file("named.pdf"));
    StrayDialogCatcher stray;
    {
        CheckedPrintDialog dialog(printer.get(), nullptr);
        dialog.show();
        const auto [field, ok] = controlsOf(dialog);
        ASSERT_TRUE(field && ok);
        field->setText(QStringLiteral("old.pdf"));
        ModalReplyScript script;
        script.reply(kIdNo);
        script.reply(kIdYes);
        ok->click();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text,
                  u"\"" + home.file("old.pdf").u16string() + u"\" already exists.\nDo you want to replace it?");
        EXPECT_EQ(script.shown()[0].defaultButton, kIdNo) << "a stray Enter keeps the file";
        EXPECT_TRUE(dialog.isVisible());
        ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(printer->outputFileName(), QString::fromStdString(home.file("old.pdf").string()))
            << "the file the question named is the one the printer writes";
    }
    {
        CheckedPrintDialog dialog(printer.get(), nullptr);
        dialog.show();
        const auto [field, ok] = controlsOf(dialog);
        ASSERT_TRUE(field && ok);
        field->setText(QStringLiteral("sub/new.pdf"));
        ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.refusal(), u"Cannot print to \"" + home.file("sub").u16string() +
                                        u"/new.pdf\": No such file or directory.");
    }
    EXPECT_EQ(stray.caught, std::vector<std::string>{});
}

}  // namespace
