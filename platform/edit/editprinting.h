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

#include <Qsci/qsciprinter.h>

class EditView;
class QPainter;
class QWidget;
class QsciScintilla;

/// The footer line for page of pagesCount: template with every "[Page]", "[PagesCount]" and "[Title]" replaced
/// (the tokens are matched exactly; other text, unknown tokens included, stays as it is).
std::u16string composePageFooter(std::u16string_view footerTemplate, int page, int pagesCount,
                                 std::u16string_view title);

/// The printer: a device with its page set-up, the job's title and the footer drawn on every page. Its settings
/// (units, margins, footer, printer name, page size, orientation) read and write as a text of our own.
class EditPrinter : public QsciPrinter {
public:
    /// The message raised when there is no default printer to print on.
    static constexpr const char16_t* kNoDefaultPrinter = u"Invalid (or not set) default system printer";

    enum class Units { Inches, Millimeters };

    /// The check that a default printer exists; the tests put a fake printer list in its place. The default one
    /// asks the system's printer list.
    using DefaultPrinterCheck = std::function<bool()>;
    /// Installs check (empty: the system's list) and returns the one it replaces.
    static DefaultPrinterCheck setDefaultPrinterCheck(DefaultPrinterCheck check);

    /// Raises Exception kNoDefaultPrinter when the check finds no default printer. Units and margins as the
    /// device's defaults, no footer.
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

    /// The page set-up and printer set-up dialogs over owner through the modal-reply layer; true when confirmed.
    bool pageSetupDialog(QWidget* owner);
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

    /// The print dialog over owner (through the modal-reply layer); prints on the printer when confirmed. True
    /// when it printed.
    bool printDialog(QWidget* owner);
    /// Prints the prepared pages on device (the printer, or the preview's): the page breaks first, then the pages
    /// in the device's page range, as many copies as it asks for and cannot make itself. Raises Exception when
    /// nothing is prepared, when the device cannot be painted on, or when the margins leave no room for a line.
    void print(QPrinter& device);
    /// Pages of the last print (0 before one).
    int pageCount() const noexcept { return static_cast<int>(pageStarts_.size()); }

private:
    EditPrinter& printer_;
    QsciScintilla* view_ = nullptr;
    std::unique_ptr<QsciScintilla> copy_;
    std::vector<long> pageStarts_;  ///< byte positions in the copy

    void findPageBreaks(QPainter& painter, QPrinter& device);
    void drawPages(QPainter& painter, QPrinter& device);
    long formatRange(QPainter& painter, bool draw, const QRect& area, long from);
};
