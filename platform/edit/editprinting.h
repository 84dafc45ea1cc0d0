// editprinting.h - printing of edit views: the printer (page set-up, footer, stored settings) and the print task
// that lays a view's text out on pages and prints or previews them.
//
// The print task never prints from the view itself: preparePages takes a snapshot of the view's text with its
// styling into a private, hidden editor (the print copy), leaving out folded lines unless hidden text is printed,
// with the line numbers as a styled column of the text and very long lines cut into pieces. So a print or a
// preview shows one consistent text while the document goes on changing, the view on screen is not touched, and a
// line of megabytes is laid out piece by piece instead of whole for every page. Each print run makes two passes
// over the copy with the painter it prints with: the first finds the page breaks (so the footer knows the page
// count), the second draws. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <Qsci/qsciprinter.h>

class EditView;
class QPainter;
class QPrintPreviewDialog;
class QProgressDialog;
class QWidget;
class QsciScintilla;

/// The footer line for page of pagesCount: template with every "[Page]", "[PagesCount]" and "[Title]" replaced
/// (the tokens are matched exactly; other text, unknown tokens included, stays as it is).
std::u16string composePageFooter(std::u16string_view footerTemplate, int page, int pagesCount,
                                 std::u16string_view title);

/// Raised when a print cannot write its output file (a pipe, a folder, a read-only file): the message says why,
/// and the command that printed has nothing more to report.
class EPrintOutputError : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"EPrintOutputError"; }
};

/// Throws EPrintOutputError when a print cannot write path (UTF-16): a folder, anything but a regular file, a
/// file without write permission (its mode bits, whoever runs the program), or a new file in a folder that cannot
/// be written. Never opens the file, so a pipe cannot block it. Nothing for an empty path.
void checkPrintOutputFile(std::u16string_view path);

/// Gives the Print button of preview to print in place of Qt's handler, which shows a print dialog of its own
/// outside the modal-reply layer whose check opens the output file. False when the button is not found.
bool replacePreviewPrint(QPrintPreviewDialog& preview, std::function<void()> print);

/// The printer: a device with its page set-up, the job's title and the footer drawn on every page. Its settings
/// (units, margins, footer, printer name, page size, orientation) read and write as a text of our own.
class EditPrinter : public QsciPrinter {
public:
    /// The message raised when nothing can print at all: no system printer and no PDF printer either.
    static constexpr const char16_t* kNoDefaultPrinter = u"Invalid (or not set) default system printer";

    enum class Units { Inches, Millimeters };

    /// Where a new printer prints: the system's default printer, else Qt's PDF printer (a desktop without a
    /// default printer prints to PDF files); None when not even PDF can be written.
    enum class Destination { SystemDefault, Pdf, None };
    /// The check of where a new printer prints; the tests put a fake printer list in its place. The default one
    /// asks the system's printer list.
    using DestinationCheck = std::function<Destination()>;
    /// Installs check (empty: the system's list) and returns the one it replaces.
    static DestinationCheck setDestinationCheck(DestinationCheck check);

    /// Prints on the system's default printer, else to a PDF file ("print.pdf" in the documents folder until the
    /// print dialog names another). Raises Exception kNoDefaultPrinter when the check finds no destination. Units
    /// and margins as the device's defaults, no footer.
    EditPrinter();
    ~EditPrinter() override;
    EditPrinter(const EditPrinter&) = delete;
    EditPrinter& operator=(const EditPrinter&) = delete;

    Units units() const noexcept { return units_; }
    void setUnits(Units units) noexcept { units_ = units; }
    /// The four page margins in units(); false when the page cannot take them (the margins stay as they were).
    bool setMargins(double left, double top, double right, double bottom);
    /// Left, top, right, bottom in units().
    std::vector<double> margins() const;

    /// The footer's lines, each a template for composePageFooter.
    std::vector<std::u16string> footer;
    /// The job's title, the footer's "[Title]".
    std::u16string title;

    /// The settings as text ("ZolvanePrinter 1" and one "name=value" line each).
    std::u16string settingsText() const;
    /// Takes the settings of a settingsText. Raises Exception for a text that is not one (too long, an unknown
    /// line, a value out of range, margins the page cannot take) and then leaves the printer unchanged. A printer
    /// name the system does not know is ignored.
    void readSettingsText(std::u16string_view text);

    /// The page set-up dialog over owner through the modal-reply layer; true when confirmed.
    bool pageSetupDialog(QWidget* owner);
    /// The printer set-up dialog (CheckedPrintDialog for the set-up) over owner through the modal-reply layer; true
    /// when confirmed. Raises EPrintOutputError when the output file named cannot be written (the printer then
    /// keeps its settings).
    bool printerSetupDialog(QWidget* owner);

    /// Page count the footer shows ("[PagesCount]"); set by the print task before it draws.
    int pagesCount = 0;

    /// Reserves the footer's room at the bottom of area and, when drawing, draws the footer of page.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int page) override;

private:
    Units units_ = Units::Inches;
    QPageLayout::Unit layoutUnit() const noexcept;
};

/// What the print task prints besides the text.
struct EditPrintOptions {
    bool hiddenText = false;    ///< print folded lines too
    bool lineNumbers = false;
    bool specialChars = false;  ///< the marks of blanks, tabs and line ends
    bool operator==(const EditPrintOptions&) const = default;
};

class EditPrintTask {
public:
    /// Told how far a print is, 0 to 100, at every page; answers false to cancel the print.
    using Progress = std::function<bool(int percent)>;

    /// Lines longer than this many bytes are printed in pieces of this size (each piece wraps on its own).
    static constexpr long kPieceBytes = 4096;

    /// The task prints on printer, which must outlive it.
    explicit EditPrintTask(EditPrinter& printer);
    ~EditPrintTask();
    EditPrintTask(const EditPrintTask&) = delete;
    EditPrintTask& operator=(const EditPrintTask&) = delete;

    EditPrinter& printer() noexcept { return printer_; }
    EditPrintOptions options;

    /// The view whose text is printed next (null: none). The view must outlive preparePages.
    void setView(QsciScintilla* view) noexcept { view_ = view; }
    QsciScintilla* view() const noexcept { return view_; }

    /// Takes the snapshot of the view's text (with options) into the print copy; nothing without a view.
    void preparePages();
    /// Drops the snapshot.
    void finalizePages() noexcept;
    bool prepared() const noexcept { return copy_ != nullptr; }
    /// The text of the print copy (for tests), UTF-8.
    std::string preparedText() const;

    /// The print dialog (CheckedPrintDialog) over owner (through the modal-reply layer); prints on the printer when
    /// confirmed, with a progress window over owner that can cancel it (PrintProgressWindow). True when it
    /// printed; false when the dialog was declined or the print cancelled (cancelled() tells which). Raises
    /// EPrintOutputError when the output file chosen cannot be written (refused by the dialog, or by print before
    /// anything is opened), and what print raises.
    bool printDialog(QWidget* owner);
    /// Prints the prepared pages on device (the printer, or the preview's): the page breaks first, then the pages
    /// in the device's page range, as many copies as it asks for and cannot make itself. progress, when set, is
    /// asked at every page of both passes, so a cancel stops the print within a page; a cancelled print is aborted
    /// and leaves the output file as it was. A device that writes an output file (a preview writes none) prints
    /// into a private file (PrintOutputCopy), written to the output file once complete through the program's
    /// save: the print engine never opens the name itself. True when printed, false when cancelled. Raises
    /// EPrintOutputError when the output file cannot be written (checkPrintOutputFile before anything is made, or
    /// the save's refusal of what stands at the name by then: a pipe, a folder), and Exception when nothing is
    /// prepared, when the device cannot be painted on, or when the margins leave no room for a line.
    bool print(QPrinter& device, const Progress& progress = {});
    /// Test seam: called with the output file's name (UTF-16) once print has checked it, before anything writes
    /// it; empty for none. Returns the probe it replaces.
    using OutputCheckedProbe = std::function<void(const std::u16string& path)>;
    static OutputCheckedProbe setOutputCheckedProbe(OutputCheckedProbe probe);
    /// Whether the last print was cancelled.
    bool cancelled() const noexcept { return cancelled_; }
    /// Pages of the last print (0 before one).
    int pageCount() const noexcept { return static_cast<int>(pageStarts_.size()); }

private:
    EditPrinter& printer_;
    QsciScintilla* view_ = nullptr;
    std::unique_ptr<QsciScintilla> copy_;
    std::vector<long> pageStarts_;  ///< byte positions in the copy
    bool cancelled_ = false;

    static OutputCheckedProbe& outputCheckedProbe();
    /// Why the device refused a new page, as a whole message for EPrintOutputError; empty: no reason known.
    using RefusedPageReason = std::function<std::u16string()>;
    /// Both passes on device as it stands; false when cancelled (the device aborted). A page the device refuses
    /// raises EPrintOutputError with refusedPage's reason, else Exception.
    bool printPages(QPrinter& device, const Progress& progress, const RefusedPageReason& refusedPage = {});
    bool findPageBreaks(QPainter& painter, QPrinter& device, const Progress& progress);
    bool drawPages(QPainter& painter, QPrinter& device, const Progress& progress,
                   const RefusedPageReason& refusedPage);
    long formatRange(QPainter& painter, bool draw, const QRect& area, long from);
};

/// The progress window of a long print: an application-modal window with Cancel, shown once the print has run
/// for showAfterMs(). Its update delivers events at most every kPumpEveryMs, inside a NestedWaitGuard, so the
/// window paints and Cancel is heard while the rest of the program stays held.
class PrintProgressWindow {
public:
    static constexpr int kPumpEveryMs = 50;

    PrintProgressWindow(QWidget* owner, const QString& caption);
    ~PrintProgressWindow();
    PrintProgressWindow(const PrintProgressWindow&) = delete;
    PrintProgressWindow& operator=(const PrintProgressWindow&) = delete;

    /// For EditPrintTask::print: false once Cancel was pressed (or the window is gone).
    bool update(int percent);
    /// The window once it shows, else null.
    QProgressDialog* window() const;

    /// How long a print runs before the window shows, in milliseconds (default 500); tests set 0.
    static int showAfterMs() noexcept;
    static void setShowAfterMs(int milliseconds) noexcept;

private:
    QPointer<QWidget> owner_;
    QString caption_;
    QPointer<QProgressDialog> window_;  ///< owned; a QPointer as its owner may take it along first
    QElapsedTimer running_;
    qint64 lastPump_ = -1;
    bool cancelled_ = false;
};
