// tzolqeform_printing_test.cpp - printing in the main window: job titles, Print through a scripted print dialog to
// PDF, the preview (with a picture of it), the missing default printer, an error that goes on to the application's
// handler while the program keeps running, and the stored printer settings. A fake printer list stands in for the
// system's; nothing needs a printer.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/char16.h"
#include "mainwindow/printtitles.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editprinting.h"
#include "platform/edit/editview.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/unreadpipe.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QPrintPreviewWidget>
#include <QRegularExpression>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

// Checks the printing commands by calling the form's own click handlers and answering their
// dialogs from a script. Replies are queued before a command runs and taken in the order the
// dialogs appear; a reply's fill callback runs while its dialog is up, so it can read the modal
// depth or change the program's printer as a user would. PrintWindowTest replaces the process-wide
// check of where printing can go with one that reads its destination member, and puts the former
// check back afterwards. Results are read from the recorded dialogs, the print task's page count
// and the PDF files written to a temporary folder.
struct TitleCase {
    PrintedView view;
    // Passed to printJobTitle as the current document's name; an empty string stands for having no
    // current document.
    const char16_t* name;
    const char16_t* printerTitle;
};

// Both title steps are checked as one chain. Message with "/w/a.htm" must come out as "Message
// from /w/a.htm - Zolvane", while Message with an empty name has no job title and leaves the bare
// program name. Scratch Pad 2 keeps its full title even with an empty name, because the pads are
// titled without the document.
TEST(PrintTitles, TitleOfEachKindOfView) {
    const TitleCase cases[] = {
        {PrintedView::Document, u"/w/a.htm", u"/w/a.htm - Zolvane"},
        {PrintedView::Document, u"[Untitled]", u"[Untitled] - Zolvane"},
        {PrintedView::ScratchPad1, u"/w/a.htm", u"Scratch Pad 1 - Zolvane"},
        {PrintedView::ScratchPad2, u"", u"Scratch Pad 2 - Zolvane"},
        {PrintedView::Message, u"/w/a.htm", u"Message from /w/a.htm - Zolvane"},
        {PrintedView::Structure, u"http://x.test/", u"Structure of http://x.test/ - Zolvane"},
        {PrintedView::Message, u"", u"Zolvane"},  // no current document: no title
        {PrintedView::Other, u"/w/a.htm", u"Zolvane"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.printerTitle));
        EXPECT_EQ(printerTitle(printJobTitle(c.view, c.name)), c.printerTitle);
    }
}

// Counts the page objects in the raw bytes of a PDF, without a PDF library. The result is -1 when
// the file cannot be opened, so a missing file fails both the "more than 0" and the "more than 1"
// checks.
int pdfPages(const std::filesystem::path& file) {
    QFile pdf(QString::fromStdString(file.string()));
    if (!pdf.open(QIODevice::ReadOnly)) return -1;
    // Latin-1 turns each byte into exactly one character, so the binary streams inside the PDF
    // cannot upset the decoding.
    const QString text = QString::fromLatin1(pdf.readAll());
    int pages = 0;
    // The [^s] keeps the page tree out of the count: "/Type /Page" followed by a line break
    // matches, "/Type /Pages" does not. The loop advances in its header, so the body has just the
    // counting to do.
    for (auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")).globalMatch(text); it.hasNext(); it.next())
        ++pages;
    return pages;
}

// Fixture for the tests that need a visible main window. Tests choose what the printer check
// answers through destination and write their files below out.
class PrintWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The lambda reads destination at each call, so a test can change the answer after SetUp.
        // The former check is saved before the ASSERT below, because TearDown also runs after a
        // failed SetUp and would otherwise install an empty one.
        savedCheck_ = EditPrinter::setDestinationCheck([this] { return destination; });
        ASSERT_TRUE(out.ok());
        prg->runtimeState->startupFinished = 1;
        form().resize(800, 600);
        form().show();
        form().activateWindow();
        // Makes Qt treat the form as the active window without waiting for the window system. The
        // print commands go by the widget that has the focus, so the focus has to be settled
        // before a test starts.
        QApplication::setActiveWindow(&form());
    }
    void TearDown() override {
        // The installed lambda holds a pointer to this fixture, so it has to be gone before the
        // fixture is destroyed.
        EditPrinter::setDestinationCheck(std::move(savedCheck_));
        DocumentWindowTest::TearDown();
    }
    /// The program's printer, writing PDF to file.
    EditPrinter& pdfPrinter(const std::filesystem::path& file) {
        // The reference is to the object the program itself prints with, so changes made here take
        // effect in the next command. It must not be used after the program's printer has been
        // reset.
        EditPrinter& printer = *prg->runtimeState->GetPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        // A fixed paper size keeps the page counts independent of the default paper of the machine
        // running the tests.
        printer.setPageSize(QPageSize(QPageSize::A4));
        return printer;
    }
    /// A document of count lines of markup, current and focused.
    fileinfoclass* openLines(int count) {
        std::u16string text;
        for (int i = 1; i <= count; ++i)
            text += u"<p class=\"row\">Row " + utf8ToUtf16(std::to_string(i)) + u" of the printed sample.</p>\n";
        return openWith(text);
    }
    // Tells a missing value from an empty one: nullopt when the key or the value does not exist,
    // an empty string when the value is there without text. The last test relies on that
    // difference.
    std::optional<std::u16string> storedOptions() {
        KXRegistryExW registry(false);
        if (!registry.openKey(volatileclass::kPrinterOptionsKey, false)) return std::nullopt;
        if (!registry.valueExists(volatileclass::kPrinterOptionsValue)) return std::nullopt;
        StrStoreW text(u"");
        registry.readString(volatileclass::kPrinterOptionsValue, text, 0);
        return text.toU16String();
    }
    // Returns void because the ASSERT macros need it. A failure here ends this helper and is
    // recorded, but the calling test goes on.
    void saveShot(const QImage& image, const char* name) {
        const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
        ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
        const QString path = shots.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path));
        std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    }

    // SystemDefault lets a test print as with a default printer. Pdf stands for having no default
    // printer but still the PDF printer, None for having nowhere to print at all.
    EditPrinter::Destination destination = EditPrinter::Destination::SystemDefault;
    TempFolder out;

private:
    EditPrinter::DestinationCheck savedCheck_;
};

}  // namespace

TEST_F(PrintWindowTest, PrintWritesTheDocumentWithLineNumbersAndFooter) {
    fileinfoclass* d = openLines(150);
    const auto file = out.path() / "print.pdf";
    EditPrinter& printer = pdfPrinter(file);
    prg->editorConfig->PrintFlags = prgconfigclass::kPrintLineNumbers;
    // The starting value of -1 shows up in the check below if the dialog's callback did not run.
    // Inside the dialog the depth must be 1, and after the command 0 again.
    int depthInDialog = -1;
    ModalReply print;
    print.result = QDialog::Accepted;
    print.fill = [&](QDialog&) { depthInDialog = form().ModalDepth; };
    script.reply(print);
    form().FilePrintClick(form().ui->FilePrint);

    EXPECT_EQ(depthInDialog, 1);
    EXPECT_EQ(form().ModalDepth, 0);
    StrStoreW name(u"");
    d->getName(name, fileinfoclass::kNamePathOrAddress);
    EXPECT_EQ(printer.title, name.toU16String() + u" - Zolvane");
    EditPrintTask& task = *prg->runtimeState->GetPrintTask();
    EXPECT_TRUE(task.options.lineNumbers);
    EXPECT_FALSE(task.options.hiddenText);
    EXPECT_FALSE(task.prepared()) << "the pages are finalised";
    // 150 lines must spill onto a second page; otherwise the comparison with the file would say
    // nothing about page breaks. The next check then ties the task's own count to the pages really
    // in the PDF.
    EXPECT_GT(task.pageCount(), 1);
    EXPECT_EQ(pdfPages(file), task.pageCount());
    // For a look at the pages (pdftoppm makes pictures of them).
    const QString copy = QDir(QStringLiteral(ZOL_SCREENSHOT_FOLDER)).filePath(QStringLiteral("print-lines.pdf"));
    QDir().mkpath(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(file.string()), copy));
}

TEST_F(PrintWindowTest, NothingToPrintOutsideAnEditView) {
    openLines(3);
    form().ui->ResultsListView->show();
    form().ui->ResultsListView->setFocus();
    // Guards the test's premise: if the focus had stayed in an edit view, the commands would have
    // something to print and the checks below would mean nothing.
    ASSERT_FALSE(qobject_cast<EditView*>(form().focusWidget()));
    form().FilePrintClick(form().ui->FilePrint);  // an unscripted dialog would fail the test
    form().FilePrintPreviewClick();
    EXPECT_TRUE(script.shown().empty());
    EXPECT_FALSE(prg->runtimeState->printer) << "no printer is made for nothing";
}

TEST_F(PrintWindowTest, ScratchPadAndMessageViewsGetTheirTitles) {
    fileinfoclass* d = openLines(3);
    StrStoreW name(u"");
    d->getName(name, fileinfoclass::kNamePathOrAddress);
    EXPECT_EQ(form().printTitleOf(form().ui->LMDScratchPad2Edit), u"Scratch Pad 2");
    EXPECT_EQ(form().printTitleOf(form().ui->LMDResultsMessageEdit), u"Message from " + name.toU16String());
    // The scratch pad is passed in while the document is the one just opened, so the title has to
    // follow the view given to setPrintJob and not the current document.
    form().setPrintJob(form().ui->LMDScratchPad2Edit);
    EXPECT_EQ(prg->runtimeState->GetPrinter()->title, u"Scratch Pad 2 - Zolvane");
}

TEST_F(PrintWindowTest, WithoutADefaultPrinterPrintPreviewAndSetupWorkOnThePdfPrinter) {
    destination = EditPrinter::Destination::Pdf;
    openLines(150);
    const auto file = out.path() / "nodefault.pdf";
    QString setupFormat, printFormat;
    ModalReply setup;
    // The format is noted while the dialog is up, since the point is which printer the dialog is
    // opened on, not what is left after it closes.
    setup.fill = [&](QDialog&) {
        const EditPrinter& printer = *prg->runtimeState->GetPrinter();
        setupFormat = printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("pdf") : QStringLiteral("native");
    };
    setup.result = QDialog::Accepted;
    script.reply(setup);
    form().FilePrinterSetupClick();
    EXPECT_EQ(setupFormat, QStringLiteral("pdf")) << "Printer Setup opens the print dialog on the PDF printer";

    ModalReply print;
    print.result = QDialog::Accepted;
    print.fill = [&](QDialog&) {
        // What the user types into the dialog's file field.
        EditPrinter& printer = *prg->runtimeState->GetPrinter();
        printFormat = printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("pdf") : QStringLiteral("native");
        printer.setOutputFileName(QString::fromStdString(file.string()));
    };
    script.reply(print);
    form().FilePrintClick(form().ui->FilePrint);
    EXPECT_EQ(printFormat, QStringLiteral("pdf"));
    EXPECT_GT(pdfPages(file), 1);

    int previewPages = -1;
    ModalReply look;
    look.fill = [&](QDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        // An ASSERT inside a lambda leaves just the lambda. previewPages would then stay at -1 and
        // fail the comparison with the PDF below.
        ASSERT_TRUE(preview);
        // The preview widget lays out its pages when it is first shown or when told to; asking for
        // it here makes the page count valid without showing the dialog.
        preview->updatePreview();
        previewPages = preview->pageCount();
    };
    script.reply(look);
    form().FilePrintPreviewClick();
    EXPECT_EQ(previewPages, pdfPages(file));
    // Goes over the setup, print and preview dialogs together: the preview is also recorded as
    // PrintDialog, so a message box in between would stand out by its kind.
    for (const ModalDialogRecord& shown : script.shown()) EXPECT_EQ(shown.kind, ModalKind::PrintDialog) << "no error box";
    EXPECT_EQ(form().ModalDepth, 0);
}

TEST_F(PrintWindowTest, WhenNothingCanPrintEachCommandSaysHowToAddAPrinterAndNothingMore) {
    destination = EditPrinter::Destination::None;
    openLines(3);
    script.reply(0);
    form().FilePrintClick(form().ui->FilePrint);
    ASSERT_EQ(script.shown().size(), 1u) << "one dialog, no second error box";
    const ModalDialogRecord& shown = script.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: Printing Error");
    EXPECT_EQ(shown.instruction, u"A printing error occurred.");
    EXPECT_EQ(shown.text, u"An error occurred while trying to print the document.\n\nError: "
                          u"Invalid (or not set) default system printer");
    // The advice in the footer belongs to this case. The errors about a pipe, a folder, a
    // read-only file and a lack of room are expected further down with an empty footer.
    EXPECT_NE(shown.footer.find(u"at least one printer has been added"), std::u16string::npos);
    EXPECT_EQ(form().ModalDepth, 0);

    // The set-up commands and the preview say the same with their own texts.
    script.reply(0);
    script.reply(0);
    script.reply(0);
    form().FilePageSetupClick();
    form().FilePrinterSetupClick();
    form().FilePrintPreviewClick();
    // One box from the first Print plus one for each of the three commands makes four, recorded in
    // the order of the calls.
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Page Setup Error");
    EXPECT_EQ(script.shown()[2].caption, u"Zolvane: Printer Setup Error");
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Previewing Error");
    EXPECT_EQ(form().ModalDepth, 0);
}

TEST_F(PrintWindowTest, PrintingToAPipeAFolderOrAReadOnlyFileEndsAtOnceWithOneClearError) {
    openLines(5);
    const auto fifo = out.path() / "pipe.pdf";
    // Opening a pipe for writing blocks until something reads it, and nothing reads this one. The
    // command must therefore refuse the target before an ordinary open, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto readOnly = out.path() / "ro.pdf";
    { std::ofstream(readOnly) << "x"; }
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    for (const std::filesystem::path& target : {fifo, out.path(), readOnly}) {
        SCOPED_TRACE(target.string());
        // A fresh script for each target starts with no recorded dialogs, so the expected count is
        // 2 in every round: the print dialog and one error.
        ModalReplyScript local;
        ModalReply print;
        print.result = QDialog::Accepted;
        print.fill = [&](QDialog&) {
            prg->runtimeState->GetPrinter()->setOutputFileName(QString::fromStdString(target.string()));
        };
        local.reply(print);
        local.reply(0);  // the error
        form().FilePrintClick(form().ui->FilePrint);
        ASSERT_EQ(local.shown().size(), 2u) << "the error once, not again from the application's handler";
        EXPECT_EQ(local.shown()[1].caption, u"Zolvane: Printing Error");
        EXPECT_NE(local.shown()[1].text.find(u"Cannot print to \"" + utf8ToUtf16(target.string()) + u"\""),
                  std::u16string::npos)
            << utf16ToUtf8(local.shown()[1].text);
        EXPECT_TRUE(local.shown()[1].footer.empty());
        EXPECT_EQ(form().ModalDepth, 0);
    }
}

TEST_F(PrintWindowTest, PrinterSetupRefusesAPipeAtItsOkWithOneClearError) {
    UnreadPipe pipe(out.path() / "pipe.pdf");
    ASSERT_TRUE(pipe.ok());
    const auto named = out.path() / "named.pdf";
    // The printer starts with a valid file name so that the end of the test can show that the
    // refused pipe did not replace it.
    EditPrinter& printer = pdfPrinter(named);
    StrayDialogCatcher stray;
    QString confirmText;
    ModalReply setup;
    setup.result = QDialog::Rejected;  // the refusal closes it as declined
    setup.fill = [&](QDialog& dialog) {
        dialog.show();
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(field && buttons);
        field->setText(QString::fromStdString(pipe.path.string()));
        // Read before the click, because the click may close the dialog.
        confirmText = buttons->button(QDialogButtonBox::Ok)->text();
        // Pressing the real button runs the dialog's own acceptance, where the pipe is refused. A
        // scripted result alone would pass that check by.
        buttons->button(QDialogButtonBox::Ok)->click();
    };
    script.reply(setup);
    script.reply(0);  // the error
    form().FilePrinterSetupClick();
    EXPECT_EQ(confirmText, QStringLiteral("OK"));
    // Comparing with an empty list instead of testing for emptiness makes a failure print what was
    // caught.
    EXPECT_EQ(stray.caught, std::vector<std::string>{});
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Printer Setup");
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Printer Setup Error");
    EXPECT_NE(script.shown()[1].text.find(u"Cannot print to \"" + utf8ToUtf16(pipe.path.string()) +
                                          u"\": it is not a regular file"),
              std::u16string::npos)
        << utf16ToUtf8(script.shown()[1].text);
    EXPECT_TRUE(script.shown()[1].footer.empty());
    EXPECT_EQ(printer.outputFileName(), QString::fromStdString(named.string()));
    EXPECT_EQ(pipe.written(), "");
    EXPECT_EQ(form().ModalDepth, 0);
}

TEST_F(PrintWindowTest, ThePreviewsPrintButtonAsksThroughTheProgramAndRefusesAPipeAtOnce) {
    openLines(40);
    UnreadPipe pipe(out.path() / "pipe.pdf");
    ASSERT_TRUE(pipe.ok());
    pdfPrinter(pipe.path);  // the file the printer names from before
    StrayDialogCatcher stray;  // a print dialog of Qt's own, outside the modal-reply layer
    bool closedByPrint = false;
    // trigger() runs the whole print command before it returns, with its own print dialog and any
    // error box nested inside the preview. The dialog's result on the next line therefore tells
    // whether that print closed the preview.
    const auto pressPrint = [&](QDialog& dialog) {
        for (QAction* action : dialog.findChildren<QAction*>())
            if (action->text() == QStringLiteral("Print")) {
                action->trigger();
                closedByPrint = dialog.result() == QDialog::Accepted;
                return;
            }
        ADD_FAILURE() << "the preview has no Print button";
    };
    ModalReply preview;
    preview.fill = pressPrint;
    // The order follows the nesting: the preview takes the first reply, and its callback presses
    // Print, which uses up the second and third before the preview itself ends.
    script.reply(preview);
    script.reply(QDialog::Accepted);  // the print dialog, confirmed as it stands
    script.reply(0);                  // the error
    form().FilePrintPreviewClick();
    EXPECT_EQ(stray.caught, std::vector<std::string>{});
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[1].kind, ModalKind::PrintDialog);
    // The user was printing: the error says so.
    EXPECT_EQ(script.shown()[2].caption, u"Zolvane: Printing Error");
    EXPECT_EQ(script.shown()[2].instruction, u"A printing error occurred.");
    EXPECT_NE(script.shown()[2].text.find(u"Cannot print to \"" + utf8ToUtf16(pipe.path.string()) +
                                          u"\": it is not a regular file"),
              std::u16string::npos)
        << utf16ToUtf8(script.shown()[2].text);
    EXPECT_FALSE(closedByPrint);
    EXPECT_EQ(pipe.written(), "");
    EXPECT_EQ(form().ModalDepth, 0);

    // A file that can be written: the pages go there and the preview closes.
    const auto file = out.path() / "from-preview.pdf";
    // The same reply is used again, so its callback sets closedByPrint anew. This round adds two
    // dialogs, the preview and the print dialog, which takes the total from 3 to 5.
    script.reply(preview);
    ModalReply print;
    print.result = QDialog::Accepted;
    print.fill = [&](QDialog&) {
        prg->runtimeState->GetPrinter()->setOutputFileName(QString::fromStdString(file.string()));
    };
    script.reply(print);
    form().FilePrintPreviewClick();
    EXPECT_EQ(stray.caught, std::vector<std::string>{});
    EXPECT_EQ(script.shown().size(), 5u) << "no error";
    EXPECT_TRUE(closedByPrint);
    EXPECT_GT(pdfPages(file), 0);
}

TEST_F(PrintWindowTest, ALongPrintShowsProgressAndCancelLeavesNoFile) {
    openLines(800);
    const auto file = out.path() / "cancelled.pdf";
    pdfPrinter(file);
    // The delay is a static setting shared by every print in the process, so it is saved here and
    // restored right after the command. With 0 the window does not wait before it appears.
    const int before = PrintProgressWindow::showAfterMs();
    PrintProgressWindow::setShowAfterMs(0);
    QString shownTitle;
    script.reply(QDialog::Accepted);
    // The timer fires the first time events are processed. Nothing between here and FilePrintClick
    // returns to an event loop, so that happens inside the command, while the progress window is
    // up.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QProgressDialog*>(top); window && window->isVisible()) {
                shownTitle = window->windowTitle();
                window->cancel();
            }
    });
    form().FilePrintClick(form().ui->FilePrint);
    PrintProgressWindow::setShowAfterMs(before);
    EXPECT_EQ(shownTitle, QStringLiteral("Zolvane: Printing"));
    // Cancelling must also take away what had already been written, not just stop adding pages.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(fromQString(form().ui->StatusTextStatusBarLabel->text()), u"Printing cancelled.");
    EXPECT_EQ(form().ModalDepth, 0);
}

TEST_F(PrintWindowTest, AnotherErrorGoesOnToTheApplicationAndTheProgramKeepsRunning) {
    openLines(20);
    const auto file = out.path() / "again.pdf";
    EditPrinter& printer = pdfPrinter(file);
    printer.footer.assign(500, u"[Page]");  // no room left for a line of text
    script.reply(QDialog::Accepted);        // the print dialog
    script.reply(0);                        // the printing error
    script.reply(0);                        // the application's error box
    // Through the event loop, as a menu click comes: what escapes the handler reaches the application object.
    QMetaObject::invokeMethod(&form(), [this] { form().FilePrintClick(form().ui->FilePrint); }, Qt::QueuedConnection);
    // The queued call runs once waitUntil lets events through. Three dialogs are expected: the
    // print dialog, the printing error and the application's box, whereas a refused target file
    // ends after its single error.
    ASSERT_TRUE(waitUntil([&] { return script.shown().size() >= 3; }));
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Printing Error");
    EXPECT_NE(script.shown()[1].text.find(u"leave no room"), std::u16string::npos);
    EXPECT_TRUE(script.shown()[1].footer.empty());
    EXPECT_EQ(script.shown()[2].kind, ModalKind::MessageBox);
    EXPECT_NE(script.shown()[2].text.find(u"leave no room"), std::u16string::npos);
    EXPECT_EQ(form().ModalDepth, 0) << "lowered on the way out of the exception";
    EXPECT_FALSE(prg->runtimeState->GetPrintTask()->prepared());

    // Still running: the next print works.
    printer.footer.assign(1, u"Page [Page] of [PagesCount]");
    script.reply(QDialog::Accepted);
    form().FilePrintClick(form().ui->FilePrint);
    // The program's printer still names the same file. With a footer of one line, the 20 lines fit
    // on a single A4 page.
    EXPECT_EQ(pdfPages(file), 1);
}

TEST_F(PrintWindowTest, PreviewShowsThePreparedPages) {
    openLines(120);
    EditPrinter& printer = pdfPrinter(out.path() / "preview.pdf");
    prg->editorConfig->PrintFlags = prgconfigclass::kPrintLineNumbers;
    int pages = -1, depth = -1;
    ModalReply look;
    look.fill = [&](QDialog& dialog) {
        depth = form().ModalDepth;
        // The form gives out the preview dialog while it is open and null once it has closed,
        // which is checked again after the command.
        EXPECT_EQ(form().printPreviewDialog(), &dialog);
        dialog.resize(800, 600);
        dialog.show();
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_TRUE(preview);
        preview->updatePreview();
        // Lets the pending resize and paint events through, so that the picture shows the finished
        // layout.
        QApplication::processEvents();
        pages = preview->pageCount();
        saveShot(dialog.grab().toImage(), "print-preview.png");
        dialog.hide();
    };
    script.reply(look);
    form().FilePrintPreviewClick();
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(form().ModalDepth, 0);
    EXPECT_GT(pages, 1);
    // Three counts have to agree: the preview widget's, the print task's and the printer's
    // pagesCount.
    EXPECT_EQ(pages, prg->runtimeState->GetPrintTask()->pageCount());
    EXPECT_EQ(printer.pagesCount, pages);
    EXPECT_FALSE(form().printPreviewDialog());
    EXPECT_FALSE(prg->interfaceSettings->PrintPreviewFormPosition.isEmpty()) << "its place is stored";
}

TEST_F(PrintWindowTest, PrintOptionsToggleTheirBits) {
    // Each command flips one bit, so the outcome depends on the starting value. From 0, one click
    // each turns on line numbers and special characters, and two clicks on hidden text cancel out.
    prg->editorConfig->PrintFlags = 0;
    form().FilePrintLineNumbersClick();
    form().FilePrintSpecialCharsClick();
    form().FilePrintHiddenTextClick();
    form().FilePrintHiddenTextClick();
    EXPECT_EQ(prg->editorConfig->PrintFlags, prgconfigclass::kPrintLineNumbers | prgconfigclass::kPrintSpecialChars);
    // The check marks are compared after the submenu's popup handler has run, as it would when the
    // user opens the menu.
    form().FilePrintOptionsSubmenuPopup();
    EXPECT_TRUE(form().ui->FilePrintLineNumbers->isChecked());
    EXPECT_TRUE(form().ui->FilePrintSpecialChars->isChecked());
    EXPECT_FALSE(form().ui->FilePrintHiddenText->isChecked());
}

TEST_F(PrintWindowTest, StoredPrinterSettingsLastAcrossRunsAndDamagedOnesGiveWayToTheDefaults) {
    volatileclass& state = *prg->runtimeState;
    // Has to come before the first GetPrinter, which creates the printer; after that there would
    // be something to store.
    state.storePrinterOptions();
    EXPECT_FALSE(storedOptions()) << "nothing is stored without a printer";

    // First run: the defaults.
    EditPrinter* printer = state.GetPrinter();
    EXPECT_EQ(printer->units(), EditPrinter::Units::Inches);
    for (double margin : printer->margins()) EXPECT_NEAR(margin, 0.5, 0.001);
    EXPECT_EQ(printer->footer, std::vector<std::u16string>{u"Page [Page] of [PagesCount] - [Title]"});

    // A page set-up change survives the restart.
    ASSERT_TRUE(printer->setMargins(1, 0.75, 1, 0.75));
    printer->setPageOrientation(QPageLayout::Landscape);
    state.storePrinterOptions();
    // Dropping both objects imitates a restart: the next GetPrinter builds a new printer from the
    // stored text. The old pointer is invalid after this and has to be fetched again.
    state.printTask.reset();
    state.printer.reset();
    printer = state.GetPrinter();
    EXPECT_NEAR(printer->margins()[1], 0.75, 0.001);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);

    // A damaged text is replaced by an empty value, and the printer has the defaults.
    for (const std::u16string& damaged : {std::u16string(u"ZolvanePrinter 1\nmargins=1,1"), std::u16string(u"x")}) {
        {
            // The inner block closes this registry object before GetPrinter reads the value.
            KXRegistryExW registry(false);
            ASSERT_TRUE(registry.openKey(volatileclass::kPrinterOptionsKey, true));
            ASSERT_TRUE(registry.writeStringValue(volatileclass::kPrinterOptionsValue, damaged));
        }
        state.printTask.reset();
        state.printer.reset();
        printer = state.GetPrinter();
        ASSERT_TRUE(printer);
        EXPECT_NEAR(printer->margins()[1], 0.5, 0.001);
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
        // Expects a value that is present and empty; nullopt would fail the comparison.
        EXPECT_EQ(storedOptions(), std::u16string());
    }
}
