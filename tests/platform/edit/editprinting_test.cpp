// editprinting_test.cpp - tests of the edit printer and print task: footers, the settings text and its bad forms,
// the print copy (folded lines, line numbers, long lines), and printing to PDF without any printer.
#include "platform/edit/editprinting.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/printoutput.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/unreadpipe.h"

#include "platform/ui/eventwaits.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the footer test: composePageFooter called with footerTemplate, page, pages and title
// must return expected exactly.
struct FooterCase {
    const char16_t* footerTemplate;
    int page, pages;
    const char16_t* title;
    const char16_t* expected;
};

TEST(EditPrinting, FooterReplacesItsThreeTokens) {
    // Tokens are matched with their exact case and both brackets, and one token may occur more
    // than once: "[Page]/[Page]" on page 3 gives "3/3". The row whose title itself contains tokens
    // shows that inserted text is final, so a document named "[Page]" prints under its own name.
    const FooterCase cases[] = {
        {u"Page [Page] of [PagesCount] - [Title]", 2, 7, u"a.htm - Zolvane", u"Page 2 of 7 - a.htm - Zolvane"},
        {u"[Page]/[Page]", 3, 3, u"", u"3/3"},
        {u"[Title]", 1, 1, u"[Page] of [PagesCount]", u"[Page] of [PagesCount]"},  // the title is not read again
        {u"[page] [Pages] [Title", 1, 1, u"t", u"[page] [Pages] [Title"},         // no token: kept as written
        {u"", 1, 1, u"t", u""},
    };
    for (const FooterCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.footerTemplate));
        EXPECT_EQ(composePageFooter(c.footerTemplate, c.page, c.pages, c.title), c.expected);
    }
}

/// A printer writing PDF to file, with the program's defaults.
std::unique_ptr<EditPrinter> pdfPrinter(const std::filesystem::path& file) {
    auto printer = std::make_unique<EditPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setMargins(0.5, 0.5, 0.5, 0.5);
    // assign replaces the whole footer list, so the printer has exactly this one footer line
    // whatever it had after construction.
    printer->footer.assign(1, u"Page [Page] of [PagesCount] - [Title]");
    return printer;
}

/// Puts a fake printer list in place for each test: a default printer unless destination says otherwise.
class EditPrinterTest : public ::testing::Test {
protected:
    // The check reads destination at the moment it is called, so a test can change the field
    // halfway and the next EditPrinter sees the new value. The check that was in place before is
    // kept in saved_.
    void SetUp() override { saved_ = EditPrinter::setDestinationCheck([this] { return destination; }); }
    // The lambda holds this fixture's address, so it has to be taken out before the fixture is
    // destroyed; a later call would otherwise read a dead object.
    void TearDown() override { EditPrinter::setDestinationCheck(std::move(saved_)); }
    EditPrinter::Destination destination = EditPrinter::Destination::SystemDefault;


private:
    EditPrinter::DestinationCheck saved_;
};

// Counts the page objects in a PDF by searching its raw bytes, which works as long as the page
// dictionaries are stored uncompressed. Returns -1 when the file cannot be opened, so a missing
// file differs from one with no pages.
int countPages(const std::filesystem::path& file) {
    QFile pdf(QString::fromStdString(file.string()));
    if (!pdf.open(QIODevice::ReadOnly)) return -1;
    // Latin-1 maps each byte to one character, so binary streams in the file pass through without
    // decoding errors.
    const QString text = QString::fromLatin1(pdf.readAll());
    int pages = 0;
    // The last class of the pattern keeps out the page tree node: a file with one "/Type /Pages"
    // and two "/Type /Page" entries followed by a line end counts as 2.
    for (auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")).globalMatch(text); it.hasNext(); it.next())
        ++pages;
    return pages;
}

TEST_F(EditPrinterTest, WithoutADefaultPrinterItPrintsToPdfAndOnlyWithNothingAtAllNoPrinterIsMade) {
    destination = EditPrinter::Destination::Pdf;
    {
        EditPrinter printer;
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        EXPECT_TRUE(printer.isValid());
        EXPECT_TRUE(printer.outputFileName().endsWith(QStringLiteral("/print.pdf"))) << printer.outputFileName().toStdString();
        EXPECT_EQ(printer.settingsText().find(u"printer="), std::u16string::npos) << "no printer name to store";
    }
    // The field is changed after the first printer has gone out of scope; the constructor asks
    // again, finds nothing to print to and throws instead of leaving a half-made printer.
    destination = EditPrinter::Destination::None;
    try {
        EditPrinter printer;
        // FAIL returns from the test without throwing, so it cannot land in the handler below.
        FAIL() << "a printer was made";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), EditPrinter::kNoDefaultPrinter);
    }
}

TEST_F(EditPrinterTest, SettingsNamingAPrinterThatIsGoneStillApply) {
    EditPrinter printer;
    // The unknown printer comes before the orientation line, so a reader that stopped at the
    // missing name would leave the page upright and fail the last check.
    printer.readSettingsText(u"ZolvanePrinter 1\nunits=inches\nmargins=1,0.75,1,0.75\nprinter=A printer long gone\n"
                             u"orientation=landscape");
    EXPECT_NE(printer.printerName(), QStringLiteral("A printer long gone"));
    // Neighbouring margins differ (1 and 0.75), so index 1 shows that the second value went to the
    // second place.
    EXPECT_NEAR(printer.margins()[1], 0.75, 0.001);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(EditPrinterTest, SettingsTextRoundTrip) {
    EditPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setUnits(EditPrinter::Units::Millimeters);
    // Four different values, so that two margins swapped on the way out or back in would be
    // noticed.
    ASSERT_TRUE(printer.setMargins(10, 12.5, 7.25, 20));
    // The second line contains " = " and a comma, the characters that separate names from values
    // and margins from each other in the settings text. They have to survive inside a footer.
    printer.footer = {u"Page [Page] of [PagesCount]", u"[Title] = a, b"};
    const std::u16string text = printer.settingsText();

    EditPrinter restored;
    restored.readSettingsText(text);
    EXPECT_EQ(restored.units(), EditPrinter::Units::Millimeters);
    EXPECT_EQ(restored.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(restored.pageLayout().orientation(), QPageLayout::Landscape);
    const std::vector<double> margins = restored.margins();
    ASSERT_EQ(margins.size(), 4u);
    // The tolerance leaves room for rounding in the stored margins; 0.01 is still far smaller than
    // the gap between the four values.
    EXPECT_NEAR(margins[0], 10, 0.01);
    EXPECT_NEAR(margins[1], 12.5, 0.01);
    EXPECT_NEAR(margins[2], 7.25, 0.01);
    EXPECT_NEAR(margins[3], 20, 0.01);
    EXPECT_EQ(restored.footer, printer.footer);
    // Writing the restored printer again must give the same text to the letter, which also covers
    // settings not compared one by one above.
    EXPECT_EQ(restored.settingsText(), text);
}

// Reading is all or nothing: a text that is refused must not leave some of its values applied.
TEST_F(EditPrinterTest, BadSettingsTextsRaiseAndLeaveThePrinterAsItWas) {
    const std::u16string header = u"ZolvanePrinter 1\n";
    // Rows built on header have a good first line, so what is refused is the line after it. The
    // nan row needs its own check in the reader, because nan compares false with any limit and
    // slips through a test such as "value < 0".
    const std::u16string cases[] = {
        u"",
        u"nonsense",
        u"ZolvanePrinter",                                   // truncated header
        header + u"margins=0.5,0.5",                         // truncated value
        header + u"margins=0.5,0.5,0.5,x",
        header + u"margins=40,40,40,40",                     // larger than the page
        header + u"margins=-1,0.5,0.5,0.5",
        header + u"margins=nan,0.5,0.5,0.5",
        header + u"units=furlongs",
        header + u"pagesize=99999",
        header + u"orientation=diagonal",
        header + u"colour=blue",
        header + u"footer",                                  // a line without a value
        header + std::u16string(1 << 20, u'x'),              // 1 MB
    };
    EditPrinter printer;
    // A footer that is not the default, so a reader that reset the printer before failing would be
    // caught as well.
    printer.footer = {u"kept"};
    const std::u16string before = printer.settingsText();
    for (const std::u16string& text : cases) {
        // Only the first 60 characters go into the trace, otherwise a failure in the last row
        // would print a megabyte.
        SCOPED_TRACE(utf16ToUtf8(text.substr(0, 60)));
        EXPECT_THROW(printer.readSettingsText(text), Exception);
        // One printer goes through all the rows and is compared with the text taken at the start,
        // so a change made by one bad text cannot hide behind a later one.
        EXPECT_EQ(printer.settingsText(), before);
    }
}

/// A view showing a document of count lines "line N".
struct LinesFixture {
    explicit LinesFixture(int count, const std::u16string& extra = {}) {
        std::u16string text;
        // Each line ends in a line break, so the document also has an empty line after the last
        // one: a count of 12 gives 13 lines. The extra text, if there is one, lands on that final
        // line.
        for (int i = 1; i <= count; ++i) text += u"line " + utf8ToUtf16(std::to_string(i)) + u"\n";
        document.setText(text + extra);
        view.setEditDocument(&document);
    }
    // Declared before the view so that it is destroyed after it; the view is given its address.
    EditDocument document;
    EditView view;
};

/// The first line of file, empty when it cannot be read.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

/// count lines prepared for printing on a PDF printer that writes name in a folder of its own.
struct PreparedPrint {
    PreparedPrint(int count, const char* name)
        : lines(count), file(folder.path() / name), printer(pdfPrinter(file)), task(*printer) {
        // The view has to be set first, because the pages are prepared from what it shows.
        task.setView(&lines.view);
        task.preparePages();
    }
    // The order of these members matters, since they are built in it: file needs folder, printer
    // needs file and task needs printer. Destruction runs backwards, so the task goes before its
    // printer and the folder goes last.
    TempFolder folder;
    LinesFixture lines;
    std::filesystem::path file;
    std::unique_ptr<EditPrinter> printer;
    EditPrintTask task;
};

TEST_F(EditPrinterTest, PrintCopyLeavesFoldedLinesOutAndNumbersTheRest) {
    LinesFixture lines(12);  // tab width 8: the number column is 8 wide
    lines.view.setTabWidth(8);
    lines.view.SendScintilla(QsciScintillaBase::SCI_HIDELINES, 2UL, 9L);  // lines 3 to 10 folded away
    EditPrinter printer;
    EditPrintTask task(printer);
    task.setView(&lines.view);

    // Folded lines are left out, yet the others keep their document numbers, so 11 follows 2 in
    // the expected text.
    task.options = {.hiddenText = false, .lineNumbers = true};
    task.preparePages();
    // Thirteen lines need two digits, so single digits are padded on the left (" 1") and six
    // spaces fill the column to 8. The closing "13" belongs to the empty line after the last line
    // break.
    EXPECT_EQ(task.preparedText(),
              " 1      line 1\n 2      line 2\n11      line 11\n12      line 12\n13      ");
    task.options = {.hiddenText = true, .lineNumbers = false};
    task.preparePages();
    const std::string all = task.preparedText();
    EXPECT_EQ(all.substr(0, 21), "line 1\nline 2\nline 3\n");
    // Twelve line breaks for thirteen lines: the empty last line has none.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 12);
    task.finalizePages();
    EXPECT_FALSE(task.prepared());
}

TEST_F(EditPrinterTest, AVeryLongLineIsCutIntoPiecesOnCharacterBoundaries) {
    // 10 MB on one line, with a two-byte character across every piece boundary.
    std::u16string line;
    // U+00E9 is one UTF-16 unit but two bytes in UTF-8, so 5 * 1024 * 1024 of them make 10 MB in
    // the print copy.
    line.reserve(5 * 1024 * 1024);
    while (line.size() < 5 * 1024 * 1024) line += u"\u00E9";
    EditDocument document;
    document.setText(line);
    EditView view;
    view.setEditDocument(&document);
    EditPrinter printer;
    EditPrintTask task(printer);
    task.setView(&view);
    task.options.lineNumbers = true;
    task.preparePages();
    const std::string copy = task.preparedText();
    std::size_t pieces = 0, at = 0;
    // Walks the copy from one line break to the next; at is the start of the current piece and
    // moves past the break just found.
    for (std::size_t next; (next = copy.find('\n', at)) != std::string::npos; at = next + 1) {
        ++pieces;
        const std::string piece = copy.substr(at, next - at);
        // The 8 extra bytes are the line number column, which stands in front of the text and is
        // not part of the piece size.
        ASSERT_LE(piece.size(), static_cast<std::size_t>(EditPrintTask::kPieceBytes) + 8);
        // Decoding turns half a character into a replacement character, so a piece cut in the
        // wrong place would not come back as the same bytes.
        ASSERT_EQ(QString::fromUtf8(piece).toUtf8().toStdString(), piece) << "a piece cut inside a character";
    }
    // The count is of line breaks, and the last piece ends without one, hence the 1 taken off.
    // Pieces shortened to keep a character whole can only raise the number.
    EXPECT_GE(pieces, 10u * 1024 * 1024 / EditPrintTask::kPieceBytes - 1);
    EXPECT_EQ(copy.substr(0, 8), "1       ");
}

TEST_F(EditPrinterTest, PrintsToPdfWithPageCountAndFooter) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto file = folder.path() / "print.pdf";
    LinesFixture lines(300, std::u16string(200000, u'x'));  // and one long line of 200,000 characters
    auto printer = pdfPrinter(file);
    printer->title = u"lines.htm - Zolvane";
    EditPrintTask task(*printer);
    task.setView(&lines.view);
    task.options.lineNumbers = true;
    task.preparePages();
    // The document changes after the pages were prepared: what prints is what was prepared.
    lines.document.setText(u"changed");
    // The page total is then compared in three places: the task, the printer that fills in the
    // footer's total, and the pages really written to the file.
    task.print(*printer);
    EXPECT_GT(task.pageCount(), 5);
    EXPECT_EQ(printer->pagesCount, task.pageCount());
    EXPECT_EQ(countPages(file), task.pageCount());

    // Only the page range asked for is drawn.
    const int all = task.pageCount();
    // Both ends belong to the range, so 2 to 3 gives 3 - 2 + 1 = 2 pages in the file. The task
    // still reports the total of the whole layout, and the same prepared pages serve this second
    // print.
    printer->setFromTo(2, 3);
    task.print(*printer);
    EXPECT_EQ(task.pageCount(), all);
    EXPECT_EQ(countPages(file), 2);
}

TEST_F(EditPrinterTest, AFooterThatLeavesNoRoomRaisesInsteadOfEndlessPages) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    LinesFixture lines(3);
    auto printer = pdfPrinter(folder.path() / "full.pdf");
    // Five hundred footer lines take up the whole page height. A layout that fits no text on a
    // page would make no progress and add pages forever, so it must raise.
    printer->footer.assign(500, u"[Page]");
    EditPrintTask task(*printer);
    task.setView(&lines.view);
    EXPECT_THROW(task.print(*printer), Exception);  // nothing prepared yet
    task.preparePages();
    EXPECT_THROW(task.print(*printer), Exception);
    // The failed layout leaves no page total behind.
    EXPECT_EQ(task.pageCount(), 0);
}

// The print's private file on a full disk (/dev/full, where every write finds no room): the engine refuses the next
// page, or with a single page says nothing at all; either way the print says the disk is full and leaves the output
// file as it was.
TEST_F(EditPrinterTest, AFullDiskUnderThePrintsFileIsSaidPlainly) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Three lines fit on one page, where no next page exists to be refused and the failure has to
    // be found another way; 3000 lines cover the case of many pages.
    for (const int lineCount : {3, 3000}) {
        SCOPED_TRACE(lineCount);
        PreparedPrint prepared(lineCount, "out.pdf");
        ASSERT_TRUE(prepared.folder.ok());
        { std::ofstream(prepared.file) << "old"; }
        // This holds for the next print alone, so it is set again for each line count.
        PrintOutputCopy::openNextInPlace("/dev/full");
        try {
            prepared.task.print(*prepared.printer);
            ADD_FAILURE() << "printed";
        } catch (const EPrintOutputError& error) {
            // rfind with position 0 tests for a prefix: the result is 0 when the message begins
            // with this text, and whatever follows is left open.
            EXPECT_EQ(error.message().rfind(u"Cannot print to \"" + prepared.file.u16string() + u"\": the disk is full.", 0),
                      0u)
                << utf16ToUtf8(error.message());
        }
        EXPECT_EQ(firstLine(prepared.file), "old");
        // The printer must still name the user's file after the failure, or a second attempt would
        // go somewhere else.
        EXPECT_EQ(prepared.printer->outputFileName(), QString::fromStdString(prepared.file.string()));
    }
}

// Goes through printDialog with a scripted OK, so it covers the path a user takes, with the error
// coming out of the dialog call itself.
TEST_F(EditPrinterTest, AnOutputFileThatCannotBeWrittenEndsThePrintAtOnceWithItsReason) {
    PreparedPrint prepared(5, "unused.pdf");
    const TempFolder& folder = prepared.folder;
    ASSERT_TRUE(folder.ok());
    EditPrintTask& task = prepared.task;
    EditPrinter* printer = prepared.printer.get();
    const auto fifo = folder.path() / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader without waiting: should the print open the pipe after all, it writes instead of hanging the test.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto readOnly = folder.path() / "kept.pdf";
    { std::ofstream(readOnly) << "keep me"; }
    // The mode is changed after the text is written and the stream closed, since the file could
    // not be opened for writing afterwards.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    struct OutputCase {
        std::filesystem::path file;
        const char16_t* reason;
    };
    const OutputCase cases[] = {
        {fifo, u"not a regular file"},
        {folder.path(), u"it is a folder"},
        {readOnly, u"read-only"},
        {folder.path() / "missing" / "out.pdf", u"No such file"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.file.string());
        printer->setOutputFileName(QString::fromStdString(c.file.string()));
        // A new script for each row, holding the one reply that its dialog uses up.
        ModalReplyScript script;
        script.reply(QDialog::Accepted);
        try {
            task.printDialog(nullptr);
            // ADD_FAILURE records the failure and goes on, so the remaining rows are still tried.
            ADD_FAILURE() << "printed";
        } catch (const EPrintOutputError& error) {
            EXPECT_NE(error.message().find(utf8ToUtf16(c.file.string())), std::u16string::npos);
            EXPECT_NE(error.message().find(c.reason), std::u16string::npos) << utf16ToUtf8(error.message());
        }
    }
    char byte = 0;
    // A result of 0 means no writer has the pipe open and -1 means there is nothing to read; 1
    // would mean that a byte was printed into it.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
    ::close(reader);
    EXPECT_EQ(firstLine(readOnly), "keep me");
}

TEST_F(EditPrinterTest, PrinterSetupSaysOkAndRefusesAPipeAtItsOkWithoutOpeningAnything) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    UnreadPipe pipe(folder.path() / "pipe.pdf");
    ASSERT_TRUE(pipe.ok());
    const auto existing = folder.path() / "old.pdf";
    { std::ofstream(existing) << "old"; }
    auto printer = pdfPrinter(folder.path() / "named.pdf");
    const QString named = printer->outputFileName();
    struct SetupCase {
        std::filesystem::path file;
        bool refused;
    };
    // The refused row comes first on purpose of the last check in the loop: a refusal must leave
    // the name the printer had, and that is still named only while no accepted row has replaced
    // it.
    const SetupCase cases[] = {{pipe.path, true}, {folder.path() / "new.pdf", false}, {existing, false}};
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.file.string());
        const QString file = QString::fromStdString(c.file.string());
        QString confirmText;
        ModalReply confirm;
        confirm.result = QDialog::Accepted;
        // Runs on the real dialog in place of a user: it types the file name and clicks OK. The
        // captured file and confirmText live in the loop body, which outlasts the dialog call.
        confirm.fill = [&](QDialog& dialog) {
            dialog.show();  // as on screen: the PDF printer's file field is enabled
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            // Inside the lambda a failed assertion leaves the lambda alone, not the test; it keeps
            // the null pointers from being used.
            ASSERT_TRUE(field && buttons);
            field->setText(file);
            QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
            confirmText = ok->text();
            ok->click();
        };
        ModalReplyScript script;
        script.reply(confirm);
        // Has to exist before the dialog is opened, so that a question raised during the OK click
        // is caught instead of waiting for an answer.
        StrayDialogCatcher stray;  // Qt's own questions about the file, had it looked at it itself
        try {
            EXPECT_TRUE(printer->printerSetupDialog(nullptr));
            EXPECT_FALSE(c.refused) << "not refused";
        } catch (const EPrintOutputError& error) {
            EXPECT_TRUE(c.refused) << utf16ToUtf8(error.message());
            EXPECT_EQ(error.message(), u"Cannot print to \"" + fromQString(file) +
                                           u"\": it is not a regular file (a pipe, a device or a socket).");
        }
        EXPECT_EQ(confirmText, QStringLiteral("OK"));
        EXPECT_EQ(stray.caught, std::vector<std::string>{});
        EXPECT_EQ(printer->outputFileName(), c.refused ? named : file);
    }
    EXPECT_EQ(pipe.written(), "");
    EXPECT_EQ(firstLine(existing), "old") << "the set-up writes nothing";
}

// The print engine opens its file by name: whatever stands at the name once it was checked must not reach it. The
// pipes here have a reader, so a print that opens them writes into them instead of hanging the test.
TEST_F(EditPrinterTest, APipePutAtTheNameAfterItsCheckIsRefusedWithoutWaiting) {
    PreparedPrint prepared(5, "unused.pdf");
    ASSERT_TRUE(prepared.folder.ok());
    const std::filesystem::path& folder = prepared.folder.path();
    struct SwapCase {
        const char* name;
        bool fileBefore;  ///< a regular file stands at the name when it is checked
        bool link;        ///< a link to a pipe replaces it, not a pipe
    };
    const SwapCase cases[] = {
        {"new.pdf", false, false},
        {"there.pdf", true, false},
        {"linked.pdf", true, true},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path name = folder / c.name;
        if (c.fileBefore) std::ofstream(name) << "old";
        // Filled in by the probe below, so it also shows afterwards whether the probe ran at all.
        std::optional<UnreadPipe> pipe;
        // The probe is called once the name has passed its check and before the engine opens it,
        // which makes the swap happen at the same point in each run. The former probe is kept in
        // saved.
        const auto saved = EditPrintTask::setOutputCheckedProbe([&](const std::u16string& path) {
            EXPECT_EQ(path, utf8ToUtf16(name.string()));
            // In the first row nothing stands at the name; remove then returns false without an
            // error.
            std::filesystem::remove(name);
            // For the link row the pipe gets a name of its own, "pipe-linked.pdf", and the output
            // name becomes a link to it. Following the link must lead to the same refusal as a
            // pipe standing there directly.
            pipe.emplace(c.link ? folder / (std::string("pipe-") + c.name) : name);
            if (c.link) std::filesystem::create_symlink(pipe->path, name);
        });
        prepared.printer->setOutputFileName(QString::fromStdString(name.string()));
        try {
            prepared.task.print(*prepared.printer);
            ADD_FAILURE() << "printed into what stands at the name";
        } catch (const EPrintOutputError& error) {
            const std::u16string expected =
                u"Cannot print to \"" + utf8ToUtf16(name.string()) + u"\": it is not a regular file";
            EXPECT_EQ(error.message().rfind(expected, 0), 0u) << utf16ToUtf8(error.message());
        }
        // Put back before the assertion below, which may leave the test: the probe refers to
        // variables of this loop pass and must not outlive them.
        EditPrintTask::setOutputCheckedProbe(saved);
        ASSERT_TRUE(pipe && pipe->ok());
        EXPECT_EQ(pipe->written().size(), 0u) << "bytes went into the pipe";
        // The refusal also leaves the pipe standing; it is neither deleted nor replaced by a
        // regular file.
        EXPECT_TRUE(std::filesystem::is_fifo(pipe->path));
        EXPECT_EQ(prepared.printer->outputFileName(), QString::fromStdString(name.string()))
            << "the printer keeps its file";
    }
}

TEST_F(EditPrinterTest, PrintRefusesAPipeNamedBeforeWhileAPreviewStillShowsThePages) {
    PreparedPrint prepared(30, "unused.pdf");
    ASSERT_TRUE(prepared.folder.ok());
    UnreadPipe pipe(prepared.folder.path() / "stored.pdf");
    ASSERT_TRUE(pipe.ok());
    prepared.printer->setOutputFileName(QString::fromStdString(pipe.path.string()));
    try {
        prepared.task.print(*prepared.printer);
        ADD_FAILURE() << "printed";
    } catch (const EPrintOutputError& error) {
        EXPECT_NE(error.message().find(u"not a regular file"), std::u16string::npos) << utf16ToUtf8(error.message());
    }
    // A preview writes no file: it shows the pages whatever file the printer names.
    QPrintPreviewWidget preview(prepared.printer.get());
    // The handler catches its own exceptions because Qt does not support letting them pass through
    // signal delivery.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* device) {
        try {
            prepared.task.print(*device);
        } catch (const Exception& error) {
            ADD_FAILURE() << utf16ToUtf8(error.message());
        }
    });
    preview.updatePreview();
    EXPECT_GT(preview.pageCount(), 0);
    EXPECT_EQ(pipe.written(), "");
}

TEST_F(EditPrinterTest, ProgressIsAskedAtEveryPageAndACancelStopsThePrintThere) {
    PreparedPrint prepared(600, "long.pdf");
    ASSERT_TRUE(prepared.folder.ok());
    EditPrintTask& task = prepared.task;
    EditPrinter* printer = prepared.printer.get();
    const std::filesystem::path& file = prepared.file;
    std::vector<int> seen;
    // The comma expression records the percentage and then yields true, which tells the print to
    // go on.
    ASSERT_TRUE(task.print(*printer, [&](int percent) { return seen.push_back(percent), true; }));
    const int pages = task.pageCount();
    ASSERT_GT(pages, 5);
    // A print runs through the pages twice, first to lay them out and then to draw them, so 10
    // pages ask 20 times.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(2 * pages)) << "once per page in each pass";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The last question comes before the work is finished, so 100 is not reported here.
    EXPECT_LT(seen.back(), 100);
    EXPECT_EQ(countPages(file), pages);

    // Cancelled in either pass: no more pages are laid out or drawn, and the file keeps the last whole print.
    for (int cancelAt : {2, pages + 2}) {
        SCOPED_TRACE(cancelAt);
        int asked = 0;
        // The answer turns false at question cancelAt: for 2, the first gives 1 < 2 and the second
        // 2 < 2. The count checked next shows that nothing was asked after the refusal.
        EXPECT_FALSE(task.print(*printer, [&](int) { return ++asked < cancelAt; }));
        EXPECT_EQ(asked, cancelAt);
        EXPECT_TRUE(task.cancelled());
        EXPECT_EQ(countPages(file), pages);
    }
}

TEST_F(EditPrinterTest, TheProgressWindowShowsAndItsCancelStopsTheWholePrint) {
    PreparedPrint prepared(600, "window.pdf");
    ASSERT_TRUE(prepared.folder.ok());
    EditPrintTask& task = prepared.task;
    EditPrinter* printer = prepared.printer.get();
    const std::filesystem::path& file = prepared.file;
    // The delay is shared by all progress windows, so the old value is saved here and put back
    // after the print.
    const int before = PrintProgressWindow::showAfterMs();
    // With no delay the window appears at once; a quick print could otherwise end before there was
    // anything to cancel.
    PrintProgressWindow::setShowAfterMs(0);
    bool guarded = false;
    QString caption;
    {
        PrintProgressWindow progress(nullptr, QStringLiteral("Printing"));
        // Arrives in the first delivery of events, as a click on Cancel would.
        QTimer::singleShot(0, [&] {
            guarded = NestedWaitGuard::active();
            // There may be no window yet, in which case the caption stays empty and the check on
            // it fails instead of the test crashing.
            if (QProgressDialog* window = progress.window()) {
                caption = window->windowTitle();
                window->cancel();
            }
        });
        EXPECT_FALSE(task.print(*printer, [&](int percent) { return progress.update(percent); }));
    }
    PrintProgressWindow::setShowAfterMs(before);
    EXPECT_EQ(caption, QStringLiteral("Zolvane: Printing"));
    EXPECT_TRUE(guarded) << "the window's events are delivered inside a guarded wait";
    EXPECT_TRUE(task.cancelled());
    // Nothing was printed to this name before, so a cancelled print must not leave even a partial
    // file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EditPrinterTest, PrintDialogPrintsOnlyWhenConfirmed) {
    PreparedPrint prepared(5, "dialog.pdf");
    ASSERT_TRUE(prepared.folder.ok());
    EditPrintTask& task = prepared.task;
    const std::filesystem::path& file = prepared.file;
    ModalReplyScript script;
    // Replies are used in the order given: the first dialog is cancelled and the second confirmed.
    script.reply(QDialog::Rejected);
    script.reply(QDialog::Accepted);
    EXPECT_FALSE(task.printDialog(nullptr));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The cancelled dialog left the prepared pages in place, so the second call prints without
    // preparing them again; five lines fit on one page.
    EXPECT_TRUE(task.printDialog(nullptr));
    EXPECT_EQ(countPages(file), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::PrintDialog);
}

}  // namespace
