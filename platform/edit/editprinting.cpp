// editprinting.cpp - the printer and the print task of edit views.
#include "platform/edit/editprinting.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/folders.h"
#include "platform/base/printoutput.h"
#include "platform/ui/checkedprintdialog.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace {

// Prints an editor view's text: a printer object holds the page layout, margins and footer, and
// can write them as a settings text and read them back, while a print task makes the pages. The
// task first builds a hidden copy of the view's text with line numbers and styles, so pages must
// be prepared before printing. Printing then runs two passes with one painter: the first finds
// where each page starts, the second draws the pages with footers that can name the total. Output
// to a named file goes through a private file that is written to the chosen name only when all
// pages are done. A progress callback runs before each page in both passes, and its false answer
// cancels the job.
constexpr std::u16string_view kSettingsHeader = u"ZolvanePrinter 1";
/// A settings text is a few lines; anything longer is not one.
constexpr std::size_t kMaxSettingsText = 16384;
constexpr int kFooterPointSize = 8;

// The check lives in a function-local static, made on first use, and comes back by reference so
// that setDestinationCheck can swap it. While it is empty, printerDestination asks Qt instead.
EditPrinter::DestinationCheck& destinationCheck() {
    static EditPrinter::DestinationCheck check;
    return check;
}

EditPrinter::Destination printerDestination() {
    if (const auto& check = destinationCheck()) return check();
    // Qt writes PDF itself, so there is always somewhere to print to.
    return QPrinterInfo::defaultPrinter().isNull() ? EditPrinter::Destination::Pdf
                                                   : EditPrinter::Destination::SystemDefault;
}

// One delay for the whole process, handed out by reference so the setter writes the same value
// that every progress window reads.
int& progressShowAfterMs() {
    static int milliseconds = 500;
    return milliseconds;
}


// Never returns, so the parsers can use it in a branch without giving a value there. All
// complaints about a settings text get the same prefix.
[[noreturn]] void throwBadSettings(std::u16string_view what) {
    throw Exception(u"EditPrinter::readSettingsText(): " + std::u16string(what));
}

// std::to_chars gives the shortest text that reads back as the same double and ignores the locale.
// A locale's decimal comma would break the margins line, which is split at commas. The longest
// such text is far below 64 characters.
std::u16string numberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// The whole text must be one number: "12mm" stops at the "m" and is refused, as is an empty text.
// The finite test is needed because std::from_chars also accepts "inf" and "nan".
double parseNumber(std::u16string_view text) {
    const std::string ascii = utf16ToUtf8(text);
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        throwBadSettings(u"not a number: " + std::u16string(text));
    return value;
}

// As parseNumber, for whole numbers: "9x", "9.5" and a value too large for an int are all refused.
int parseInteger(std::u16string_view text) {
    const std::string ascii = utf16ToUtf8(text);
    int value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        throwBadSettings(u"not a number: " + std::u16string(text));
    return value;
}

// Returns one part more than there are separators, so empty parts are kept: "1,,3" gives "1", ""
// and "3", and an empty text gives one empty part. The parts are views into the caller's text and
// must not outlive it.
std::vector<std::u16string_view> splitAt(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::u16string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

/// Gives copy the look of every style of source and its blanks' drawing.
void copyStyles(const QsciScintilla& source, QsciScintilla& copy) {
    using Sci = QsciScintillaBase;
    // The font name is asked for twice: with a null buffer Scintilla only tells its length, then
    // it fills a buffer with room for the closing zero. The resize cuts the string at that zero.
    for (unsigned long style = 0; style <= Sci::STYLE_MAX; ++style) {
        const long length = source.SendScintilla(Sci::SCI_STYLEGETFONT, style, static_cast<void*>(nullptr));
        std::string font(static_cast<std::size_t>(std::max(0L, length)) + 1, '\0');
        source.SendScintilla(Sci::SCI_STYLEGETFONT, style, static_cast<void*>(font.data()));
        font.resize(std::char_traits<char>::length(font.c_str()));
        copy.SendScintilla(Sci::SCI_STYLESETFONT, style, font.c_str());
        for (auto [get, set] : {std::pair{Sci::SCI_STYLEGETSIZEFRACTIONAL, Sci::SCI_STYLESETSIZEFRACTIONAL},
                                {Sci::SCI_STYLEGETWEIGHT, Sci::SCI_STYLESETWEIGHT},
                                {Sci::SCI_STYLEGETITALIC, Sci::SCI_STYLESETITALIC},
                                {Sci::SCI_STYLEGETUNDERLINE, Sci::SCI_STYLESETUNDERLINE},
                                {Sci::SCI_STYLEGETFORE, Sci::SCI_STYLESETFORE},
                                {Sci::SCI_STYLEGETBACK, Sci::SCI_STYLESETBACK},
                                {Sci::SCI_STYLEGETEOLFILLED, Sci::SCI_STYLESETEOLFILLED},
                                {Sci::SCI_STYLEGETCHARACTERSET, Sci::SCI_STYLESETCHARACTERSET},
                                {Sci::SCI_STYLEGETCASE, Sci::SCI_STYLESETCASE},
                                {Sci::SCI_STYLEGETVISIBLE, Sci::SCI_STYLESETVISIBLE}})
            copy.SendScintilla(set, style, source.SendScintilla(get, style));
    }
    // The code page must match because the text is later added as raw bytes; the tab width must
    // match because the number column is rounded to the tab stops of the source.
    for (auto [get, set] : {std::pair{Sci::SCI_GETTABWIDTH, Sci::SCI_SETTABWIDTH},
                            {Sci::SCI_GETWHITESPACESIZE, Sci::SCI_SETWHITESPACESIZE},
                            {Sci::SCI_GETTABDRAWMODE, Sci::SCI_SETTABDRAWMODE},
                            {Sci::SCI_GETCODEPAGE, Sci::SCI_SETCODEPAGE}})
        copy.SendScintilla(set, static_cast<unsigned long>(source.SendScintilla(get)));
}

}  // namespace

// With page 2 of 7, "Page [Page] of [PagesCount]" becomes "Page 2 of 7". Tokens are matched
// exactly, case included; other bracketed text goes through unchanged, one unit at a time.
std::u16string composePageFooter(std::u16string_view footerTemplate, int page, int pagesCount,
                                 std::u16string_view title) {
    // Replacing one token after the other would replace tokens that came in with an earlier value (a title
    // holding "[Page]"), so the template is walked once.
    static constexpr std::u16string_view kPage = u"[Page]", kPages = u"[PagesCount]", kTitle = u"[Title]";
    std::u16string out;
    out.reserve(footerTemplate.size() + title.size());
    std::size_t at = 0;
    while (at < footerTemplate.size()) {
        const std::u16string_view rest = footerTemplate.substr(at);
        // The order of these tests does not matter: "[Page]" and "[PagesCount]" differ at the
        // sixth character, so neither is a prefix of the other.
        if (rest.starts_with(kPage)) {
            out += utf8ToUtf16(std::to_string(page));
            at += kPage.size();
        } else if (rest.starts_with(kPages)) {
            out += utf8ToUtf16(std::to_string(pagesCount));
            at += kPages.size();
        } else if (rest.starts_with(kTitle)) {
            out += title;
            at += kTitle.size();
        } else {
            out += footerTemplate[at++];
        }
    }
    return out;
}

// ---- EditPrinter ----

void checkPrintOutputFile(std::u16string_view path) {
    // An empty refusal means the path can be printed to; otherwise the refusal is the message of
    // the exception.
    if (std::u16string refused = printOutputRefusal(path); !refused.empty()) throw EPrintOutputError(std::move(refused));
}

// Finds the preview's print action by its wiring, not by its name or text, and makes it call print
// instead of the dialog's own slot. False means no action was wired that way, and the preview
// still behaves as before.
bool replacePreviewPrint(QPrintPreviewDialog& preview, std::function<void()> print) {
    for (QAction* action : preview.findChildren<QAction*>()) {
        // disconnect tells whether there was such a connection, so it is both the test and the
        // removal. The slot is private to Qt's dialog and can only be named in the string form.
        if (!QObject::disconnect(action, SIGNAL(triggered(bool)), &preview, SLOT(_q_print()))) continue;
        // print is moved away here, so the loop must end with this action. The preview as context
        // object ends the connection when the dialog is destroyed.
        QObject::connect(action, &QAction::triggered, &preview, [print = std::move(print)] { print(); });
        return true;
    }
    return false;
}

// Returns the previous check so a caller can put it back; an empty one brings back Qt's own
// answer. Printers that exist already are not affected, since the constructor asks only once.
EditPrinter::DestinationCheck EditPrinter::setDestinationCheck(DestinationCheck check) {
    return std::exchange(destinationCheck(), std::move(check));
}

EditPrinter::EditPrinter() : QsciPrinter(QPrinter::ScreenResolution) {
    const Destination destination = printerDestination();
    // A printer object cannot exist without a destination, so the code after construction need not
    // ask again.
    if (destination == Destination::None) throw Exception(kNoDefaultPrinter);
    if (destination == Destination::Pdf) {
        setOutputFormat(QPrinter::PdfFormat);
        // A PDF needs a file name, so one in the documents folder is proposed. When that folder is
        // unknown the name stays empty.
        if (outputFileName().isEmpty()) {
            const std::u16string folder = documentsFolder();
            if (!folder.empty()) setOutputFileName(toQString(folder + u"/print.pdf"));
        }
    }
}

EditPrinter::~EditPrinter() = default;

// Margins are read and written in this unit. Changing the unit changes only the numbers, not the
// page: a margin of 1 inch reads as 25.4 in millimeters.
QPageLayout::Unit EditPrinter::layoutUnit() const noexcept {
    return units_ == Units::Millimeters ? QPageLayout::Millimeter : QPageLayout::Inch;
}

// Takes the margins in the current unit. Returns false with the layout unchanged for a negative or
// non-finite value, or when Qt finds that the page cannot take them.
bool EditPrinter::setMargins(double left, double top, double right, double bottom) {
    for (double margin : {left, top, right, bottom})
        if (!std::isfinite(margin) || margin < 0) return false;
    // The layout is kept so that a refused call can be undone completely, whatever Qt did to it
    // before refusing.
    const QPageLayout before = pageLayout();
    if (setPageMargins(QMarginsF(left, top, right, bottom), layoutUnit())) return true;
    setPageLayout(before);
    return false;
}

// The order is left, top, right, bottom, as setMargins takes them and as the settings text lists
// them.
std::vector<double> EditPrinter::margins() const {
    const QMarginsF margins = pageLayout().margins(layoutUnit());
    return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}

// Writes the header and then one name=value line per setting, the form readSettingsText takes. The
// margins are in the unit named above them, and each footer line gets an entry of its own.
std::u16string EditPrinter::settingsText() const {
    std::u16string text(kSettingsHeader);
    text += units_ == Units::Millimeters ? u"\nunits=millimeters" : u"\nunits=inches";
    text += u"\nmargins=";
    const std::vector<double> four = margins();
    for (std::size_t i = 0; i < four.size(); ++i) {
        if (i) text += u',';
        text += numberText(four[i]);
    }
    for (const std::u16string& line : footer) text += joinText({u"\nfooter=", line});
    if (outputFormat() == QPrinter::NativeFormat && !printerName().isEmpty())
        text += joinText({u"\nprinter=", fromQString(printerName())});
    const QPageSize size = pageLayout().pageSize();
    // A custom size is left out because its id says nothing about its dimensions; readSettingsText
    // refuses that id too.
    if (size.id() != QPageSize::Custom) text += joinText({u"\npagesize=", utf8ToUtf16(std::to_string(int(size.id())))});
    text += pageLayout().orientation() == QPageLayout::Landscape ? u"\norientation=landscape"
                                                                 : u"\norientation=portrait";
    return text;
}

// Works in two steps: the text is first parsed into local values, so a malformed line throws
// before the printer has changed, and only then is it applied. Settings the text does not name
// stay as they are. Of a repeated setting the last one counts, except footer, whose lines add up.
void EditPrinter::readSettingsText(std::u16string_view text) {
    if (text.size() > kMaxSettingsText) throwBadSettings(u"the text is too long");
    std::vector<std::u16string_view> lines = splitAt(text, u'\n');
    for (std::u16string_view& line : lines)
        if (line.ends_with(u'\r')) line.remove_suffix(1);
    // The first line must match the header exactly, with its number, so a text in another format
    // is refused before its lines are looked at.
    if (lines.empty() || lines[0] != kSettingsHeader) throwBadSettings(u"no printer settings");

    Units units = units_;
    std::vector<double> margins = this->margins();
    bool marginsGiven = false;
    std::vector<std::u16string> footerLines;
    bool footerGiven = false;
    QString printer;
    int pageSize = -1;
    QPageLayout::Orientation orientation = pageLayout().orientation();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (line.empty()) continue;
        // Only the first equals sign divides the line, so a value may hold more of them:
        // "footer=a=b" gives the footer line "a=b".
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) throwBadSettings(u"a line without a value");
        const std::u16string_view name = line.substr(0, equals);
        const std::u16string_view value = line.substr(equals + 1);
        if (name == u"units") {
            if (value == u"inches") units = Units::Inches;
            else if (value == u"millimeters") units = Units::Millimeters;
            else throwBadSettings(u"unknown units");
        } else if (name == u"margins") {
            const std::vector<std::u16string_view> parts = splitAt(value, u',');
            if (parts.size() != 4) throwBadSettings(u"margins need four numbers");
            // The numbers get no unit yet. They are applied after the loop, so a units line may
            // come before or after the margins line.
            for (std::size_t m = 0; m < 4; ++m) margins[m] = parseNumber(parts[m]);
            marginsGiven = true;
        } else if (name == u"footer") {
            footerLines.emplace_back(value);
            footerGiven = true;
        } else if (name == u"printer") {
            printer = toQString(value);
        } else if (name == u"pagesize") {
            pageSize = parseInteger(value);
            // The id is cast to Qt's enumeration later, so everything outside its range is refused
            // here.
            if (pageSize < 0 || pageSize > QPageSize::LastPageSize || pageSize == QPageSize::Custom)
                throwBadSettings(u"unknown page size");
        } else if (name == u"orientation") {
            if (value == u"portrait") orientation = QPageLayout::Portrait;
            else if (value == u"landscape") orientation = QPageLayout::Landscape;
            else throwBadSettings(u"unknown orientation");
        } else {
            throwBadSettings(u"unknown setting " + std::u16string(name));
        }
    }

    // The layout first, so the margins are checked against the page they are for; a failure restores all.
    const QPageLayout before = pageLayout();
    const Units unitsBefore = units_;
    // A printer this system does not know is passed over without an error, and the current one
    // stays; the rest of the settings still apply.
    if (!printer.isEmpty() && printer != printerName() && !QPrinterInfo::printerInfo(printer).isNull())
        setPrinterName(printer);
    if (pageSize >= 0) setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(pageSize)));
    setPageOrientation(orientation);
    // The unit must be set before setMargins, which reads its numbers in the current unit.
    units_ = units;
    if (marginsGiven && !setMargins(margins[0], margins[1], margins[2], margins[3])) {
        units_ = unitsBefore;
        setPageLayout(before);
        throwBadSettings(u"the page cannot take the margins");
    }
    // The footer is replaced last, so refused margins leave the old one in place.
    if (footerGiven) footer = std::move(footerLines);
}

bool EditPrinter::pageSetupDialog(QWidget* owner) {
    QPageSetupDialog dialog(this, owner);
    return ModalReplyLayer::exec(dialog, ModalKind::PrintDialog) == QDialog::Accepted;
}

// Returns whether the user accepted. A refusal noted by the dialog is thrown after it has closed
// and before its result is looked at, so it is reported even if the result says accepted.
bool EditPrinter::printerSetupDialog(QWidget* owner) {
    CheckedPrintDialog dialog(this, owner, CheckedPrintDialog::Purpose::Setup);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    const int result = ModalReplyLayer::exec(dialog, ModalKind::PrintDialog);
    if (!dialog.refusal().empty()) throw EPrintOutputError(dialog.refusal());
    return result == QDialog::Accepted;
}

// Called for every page in both passes. It takes the footer's height off area whether it draws or
// not; if the passes differed in this, the pages drawn would not hold the text measured for them.
// The total of pages is not known in the measuring pass, which does no harm since the height
// depends only on the number of footer lines.
void EditPrinter::formatPage(QPainter& painter, bool drawing, QRect& area, int page) {
    if (footer.empty()) return;
    QFont font(QStringLiteral("Sans Serif"), kFooterPointSize);
    // Measured for the painter's device, so that the heights are in the same units as area.
    const QFontMetrics metrics(font, painter.device());
    const int lineHeight = metrics.height();
    // Half a line stays free between text and footer. With a line height of 12 and two footer
    // lines, room is 30: an area ending at 999 keeps its text down to 969, and the footer fills
    // 976 to 999.
    const int room = lineHeight * static_cast<int>(footer.size()) + lineHeight / 2;
    QRect footerArea(area.left(), area.bottom() - room + lineHeight / 2 + 1, area.width(), room - lineHeight / 2);
    area.setBottom(area.bottom() - room);
    if (!drawing) return;
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const std::u16string& line : footer) {
        painter.drawText(footerArea.left(), footerArea.top(), footerArea.width(), lineHeight,
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         toQString(composePageFooter(line, page, pagesCount, title)));
        footerArea.setTop(footerArea.top() + lineHeight);
    }
    painter.restore();
}

// ---- EditPrintTask ----

EditPrintTask::EditPrintTask(EditPrinter& printer) : printer_(printer) {}

EditPrintTask::~EditPrintTask() = default;

// Builds the text to print in an editor of its own, so that numbers, extra breaks and print
// settings never touch the view. The text goes over as pairs of a character byte and a style byte,
// which keeps the colours without a lexer on the copy.
void EditPrintTask::preparePages() {
    using Sci = QsciScintillaBase;
    // The old copy goes first: without a view, or after a failure below, there is none, and print
    // refuses to run instead of printing an earlier text.
    finalizePages();
    if (!view_) return;
    QsciScintilla& source = *view_;
    auto copy = std::make_unique<QsciScintilla>();
    // The copy is never edited by a user, so an undo record of its whole text would only cost
    // memory.
    copy->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    copyStyles(source, *copy);
    // The number column is text of the copy: in a fixed-pitch font, blanks are as wide as digits, so the text
    // after numbers of one and of five digits starts at the same place.
    copy->SendScintilla(Sci::SCI_STYLESETFONT, static_cast<unsigned long>(Sci::STYLE_LINENUMBER), "Monospace");
    // Scintilla prints a line-number margin that has a width. The numbers are part of the text
    // here, so no margin may take room beside it.
    for (int margin = 0; margin < 5; ++margin) copy->setMarginWidth(margin, 0);
    copy->SendScintilla(Sci::SCI_SETVIEWWS, options.specialChars ? Sci::SCWS_VISIBLEALWAYS : Sci::SCWS_INVISIBLE);
    copy->SendScintilla(Sci::SCI_SETVIEWEOL, static_cast<unsigned long>(options.specialChars));
    copy->SendScintilla(Sci::SCI_SETPRINTWRAPMODE, static_cast<unsigned long>(Sci::SC_WRAP_WORD));
    // Keeps the text colours but prints every background white, so a dark colour scheme does not
    // cover the paper.
    copy->SendScintilla(Sci::SCI_SETPRINTCOLOURMODE, static_cast<unsigned long>(Sci::SC_PRINT_COLOURONWHITE));

    // The whole text with its styles: a character byte and a style byte each.
    const long length = source.SendScintilla(Sci::SCI_GETLENGTH);
    // Styles the text to its end first. An editor styles mostly what it shows, so parts never
    // scrolled to could otherwise be printed without their colours.
    source.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    // Two bytes for each byte of text, and two more for the pair of zeros Scintilla puts at the
    // end.
    std::string styled(static_cast<std::size_t>(length) * 2 + 2, '\0');
    source.SendScintilla(Sci::SCI_GETSTYLEDTEXT, 0L, length, styled.data());

    const long lines = source.SendScintilla(Sci::SCI_GETLINECOUNT);
    // The width comes from the last line's number, so every number fits. With 120 lines there are
    // 3 digits; two blanks make 5, which a tab width of 4 rounds up to a prefix of 8.
    const std::size_t digits = std::to_string(std::max(lines, 1L)).size();
    const long tabWidth = std::max(1L, source.SendScintilla(Sci::SCI_GETTABWIDTH));
    // Two blanks after the number, rounded up to a tab stop so the tabs of the text keep their columns.
    const std::size_t prefixWidth =
        options.lineNumbers ? static_cast<std::size_t>((static_cast<long>(digits) + 2 + tabWidth - 1) / tabWidth *
                                                       tabWidth)
                            : 0;
    const char numberStyle = static_cast<char>(Sci::STYLE_LINENUMBER);
    std::string cells;
    cells.reserve(styled.size() + static_cast<std::size_t>(lines) * prefixWidth * 2);
    const auto addPrefix = [&](const std::string& number) {
        const std::string column = std::string(digits - std::min(digits, number.size()), ' ') + number +
                                   std::string(prefixWidth - digits, ' ');
        for (char c : column) {
            cells += c;
            cells += numberStyle;
        }
    };
    const auto byteAt = [&styled](long at) {
        return static_cast<unsigned char>(styled[static_cast<std::size_t>(at) * 2]);
    };
    const auto addBytes = [&](long from, long to) {
        cells.append(styled, static_cast<std::size_t>(from) * 2, static_cast<std::size_t>(to - from) * 2);
    };
    for (long line = 0; line < lines; ++line) {
        if (!options.hiddenText && !source.SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)))
            continue;
        const long start = source.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long contentEnd = source.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        // The next line's start, so the copied range takes the line break along; the last line
        // ends with the text.
        const long next =
            line + 1 < lines ? source.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                             : length;
        if (options.lineNumbers) addPrefix(std::to_string(line + 1));
        long from = start;
        // Very long lines are cut into pieces with a break added after each. Pieces after the
        // first get a blank prefix, so the text stays aligned and the line is numbered once.
        while (contentEnd - from > kPieceBytes) {
            long cut = from + kPieceBytes;
            // A piece ends on a character's first byte, never inside a UTF-8 sequence.
            while (cut > from + 1 && (byteAt(cut) & 0xC0) == 0x80) --cut;
            addBytes(from, cut);
            cells += '\n';
            cells += '\0';
            if (options.lineNumbers) addPrefix({});
            from = cut;
        }
        addBytes(from, next);
    }
    // The length counts both bytes of each pair, not characters.
    copy->SendScintilla(Sci::SCI_ADDSTYLEDTEXT, static_cast<uintptr_t>(cells.size()), cells.data());
    // Wrapped parts of a line start under its text, not under its number.
    copy->SendScintilla(Sci::SCI_SETWRAPINDENTMODE, static_cast<unsigned long>(Sci::SC_WRAPINDENT_FIXED));
    copy->SendScintilla(Sci::SCI_SETWRAPSTARTINDENT, static_cast<unsigned long>(prefixWidth));
    // The copy is kept only once it is complete.
    copy_ = std::move(copy);
}

// After this print throws until the pages are prepared again. Calling it with no copy does
// nothing.
void EditPrintTask::finalizePages() noexcept {
    copy_.reset();
}

// Gives the text as it will be printed, with number column and added breaks; empty when nothing is
// prepared. The bytes are copied at once because Scintilla's pointer holds only until the editor
// is next used.
std::string EditPrintTask::preparedText() const {
    if (!copy_) return {};
    const auto* bytes =
        static_cast<const char*>(copy_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return std::string(bytes, static_cast<std::size_t>(copy_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
}

// False has two meanings: when the user leaves the dialog, cancelled_ stays false; when the
// printing itself is stopped, print has set it.
bool EditPrintTask::printDialog(QWidget* owner) {
    cancelled_ = false;
    CheckedPrintDialog dialog(&printer_, owner);
    const int result = ModalReplyLayer::exec(dialog, ModalKind::PrintDialog);
    if (!dialog.refusal().empty()) throw EPrintOutputError(dialog.refusal());
    if (result != QDialog::Accepted) return false;
    PrintProgressWindow progress(owner, QStringLiteral("Printing"));
    return print(printer_, [&progress](int percent) { return progress.update(percent); });
}

// Returns true when all pages are out and false when progress cancelled; everything else that goes
// wrong is thrown.
bool EditPrintTask::print(QPrinter& device, const Progress& progress) {
    cancelled_ = false;
    if (!copy_) throw Exception(u"EditPrintTask::print(): no pages prepared");
    // A preview's device records its pages as pictures and opens no file; a system printer gets no file name.
    const QPaintEngine* engine = device.paintEngine();
    const QString chosen = device.outputFileName();
    if ((engine && engine->type() == QPaintEngine::Picture) || chosen.isEmpty()) return printPages(device, progress);

    // Before any work, whoever named the file (a dialog, a stored setting): a folder or a read-only file would
    // only fail once the pages are made.
    const std::u16string target = fromQString(chosen);
    checkPrintOutputFile(target);
    if (const OutputCheckedProbe& probe = outputCheckedProbe()) probe(target);
    // The print engine opens its file by name, and what stands at the name now may not be what was checked (a
    // pipe would block its open for good): it writes a private file, which the program's own save then writes to
    // the name, opening nothing that could block and nothing but a regular file.
    PrintOutputCopy pages;
    if (std::u16string refused = pages.create(target); !refused.empty()) throw EPrintOutputError(std::move(refused));
    {
        // Puts the chosen name back at the end of the block, on a cancel and on an exception too,
        // so the caller's printer never keeps the private file's name.
        struct NameBack {
            QPrinter& device;
            const QString name;
            ~NameBack() { device.setOutputFileName(name); }
        } nameBack{device, chosen};
        device.setOutputFileName(QString::fromStdString(pages.path()));
        // A cancelled print leaves the chosen file as it was; the private file goes with pages.
        if (!printPages(device, progress, [&pages, &target] { return pages.fullDiskRefusal(target); })) return false;
    }
    // Runs only after printPages has ended the painter, which completes the private file; written
    // earlier, the target could get an unfinished document.
    if (std::u16string refused = pages.writeTo(target); !refused.empty()) throw EPrintOutputError(std::move(refused));
    return true;
}

EditPrintTask::OutputCheckedProbe& EditPrintTask::outputCheckedProbe() {
    static OutputCheckedProbe probe;
    return probe;
}

// The probe is called with the target's path between the check of that path and the making of the
// private file. The previous probe is returned so it can be put back.
EditPrintTask::OutputCheckedProbe EditPrintTask::setOutputCheckedProbe(OutputCheckedProbe probe) {
    return std::exchange(outputCheckedProbe(), std::move(probe));
}

bool EditPrintTask::printPages(QPrinter& device, const Progress& progress, const RefusedPageReason& refusedPage) {
    QPainter painter;
    if (!painter.begin(&device)) throw Exception(u"EditPrintTask::print(): the printer cannot be painted on");
    bool done = findPageBreaks(painter, device, progress);
    if (done) {
        // The total must be set between the passes: the footers drawn in the second one may show
        // it.
        printer_.pagesCount = pageCount();
        done = drawPages(painter, device, progress, refusedPage);
    }
    if (done) {
        painter.end();
        return true;
    }
    cancelled_ = true;
    // The job is aborted before the painter ends, since ending it first would complete the job
    // with the pages drawn so far.
    device.abort();
    painter.end();
    return false;
}

// Lays out text from byte position from into area and returns the position after the last
// character that fitted, which is where the next page starts. Without draw it only measures.
long EditPrintTask::formatRange(QPainter& painter, bool draw, const QRect& area, long from) {
    const long end = copy_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return copy_->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, static_cast<unsigned long>(draw), &painter, area,
                                from, end);
}

// Fills pageStarts_ with the byte position each page starts at. If 10000 bytes break at 4000 and
// 8000, it holds 0, 4000 and 8000: three pages. False means progress stopped the pass.
bool EditPrintTask::findPageBreaks(QPainter& painter, QPrinter& device, const Progress& progress) {
    pageStarts_.clear();
    const long end = copy_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    long position = 0;
    int page = 1;
    // The test comes at the end so that an empty text still gives one page, with its footer.
    do {
        // The first pass is the first half of the work, measured in text.
        if (progress && !progress(end > 0 ? static_cast<int>(position * 50.0 / end) : 0)) return false;
        QRect area(0, 0, device.width(), device.height());
        printer_.formatPage(painter, /*drawing=*/false, area, page++);
        const long next = formatRange(painter, /*draw=*/false, area, position);
        pageStarts_.push_back(position);
        // A page that takes no text would be followed by the same page for ever.
        if (next <= position && position < end) {
            pageStarts_.clear();
            throw Exception(u"EditPrintTask::print(): the page margins leave no room for a line of text");
        }
        position = next;
    } while (position < end);
    return true;
}

// Draws the chosen pages from the starts found before. The device must still have the size it was
// measured with, or text would be lost or repeated between pages.
bool EditPrintTask::drawPages(QPainter& painter, QPrinter& device, const Progress& progress,
                              const RefusedPageReason& refusedPage) {
    const int count = pageCount();
    // Qt gives 0 for both ends when no range was chosen, which becomes page 1 to the last. An end
    // past the last page is cut to it.
    const int from = std::max(1, device.fromPage());
    const int to = device.toPage() > 0 ? std::min(device.toPage(), count) : count;
    // A device that makes copies itself gets the pages once. For others the whole range is drawn
    // again for each copy, so the copies come out collated.
    const int copies = device.supportsMultipleCopies() ? 1 : std::max(1, device.copyCount());
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = from; page <= to; ++page) {
            // Counts pages over all copies for the second half of the progress. For pages 3 to 5
            // in two copies, page 4 of the second copy has 4 pages before it: 50 + 4 * 50 / 6
            // gives 83.
            const int drawn = copy * (to - from + 1) + (page - from);
            if (progress && !progress(50 + drawn * 50 / std::max(1, copies * (to - from + 1)))) return false;
            // Beginning the painter already opened the first page, so a new one is asked for only
            // before the later ones, across copies too.
            if (!first && !device.newPage()) {
                // The engine refuses a page when it could not write the last one; a full disk under its file is
                // the user's to mend, so it is said plainly.
                if (std::u16string why = refusedPage ? refusedPage() : std::u16string(); !why.empty())
                    throw EPrintOutputError(std::move(why));
                throw Exception(u"EditPrintTask::print(): the printer refused a new page");
            }
            first = false;
            QRect area(0, 0, device.width(), device.height());
            printer_.formatPage(painter, /*drawing=*/true, area, page);
            formatRange(painter, /*draw=*/true, area, pageStarts_[static_cast<std::size_t>(page) - 1]);
        }
    }
    return true;
}

// ---- PrintProgressWindow ----

int PrintProgressWindow::showAfterMs() noexcept { return progressShowAfterMs(); }

void PrintProgressWindow::setShowAfterMs(int milliseconds) noexcept { progressShowAfterMs() = milliseconds; }

// Only the clock starts here; update makes the window once the delay has passed, so a short print
// shows none.
PrintProgressWindow::PrintProgressWindow(QWidget* owner, const QString& caption) : owner_(owner), caption_(caption) {
    running_.start();
}

PrintProgressWindow::~PrintProgressWindow() { delete window_.data(); }

QProgressDialog* PrintProgressWindow::window() const { return window_.data(); }

// Returns whether to go on. Once cancelled it stays false, whatever comes after.
bool PrintProgressWindow::update(int percent) {
    if (cancelled_) return false;
    const qint64 now = running_.elapsed();
    // Too early, or too soon after the last round, it returns without handling events, so drawing
    // many small pages is not slowed down. A click on Cancel is therefore noticed at the next
    // round. lastPump_ is negative until the first one.
    if (now < showAfterMs() || (lastPump_ >= 0 && now - lastPump_ < kPumpEveryMs)) return true;
    lastPump_ = now;
    // Only the window's own events matter here; queued commands, idle work and a close wait for the print. A
    // modal progress window delivers events in setValue too, so that goes inside the guard as well.
    const NestedWaitGuard guard;
    if (!window_) {
        window_ = new QProgressDialog(caption_ + QStringLiteral("..."), QStringLiteral("Cancel"), 0, 100, owner_.data());
        window_->setWindowTitle(QStringLiteral("Zolvane: ") + caption_);
        window_->setWindowModality(Qt::ApplicationModal);
        // The delay was already waited for above, so Qt must not add its own.
        window_->setMinimumDuration(0);
        // By default the dialog resets and hides itself at its maximum; it has to stay until this
        // object is destroyed.
        window_->setAutoReset(false);
        window_->setAutoClose(false);
        window_->show();
    }
    window_->setValue(std::clamp(percent, 0, 100));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Handling events can destroy the window along with its owner, so it is tested before it is
    // used; a window that is gone counts as a cancel.
    cancelled_ = !window_ || window_->wasCanceled();
    return !cancelled_;
}
