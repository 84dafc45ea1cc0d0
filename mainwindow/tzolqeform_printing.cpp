// tzolqeform_printing.cpp - TZOLQEForm's printing: print, preview, the print options, page and printer set-up, the
// job's title, and the repaint of the document editors when the message line colours change.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/mainwindowstate_p.h"
#include "mainwindow/printtitles.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editprinting.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "program/errorreports.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QPrintPreviewDialog>
#include <QToolBar>

#include <exception>
#include <functional>
#include <utility>

namespace {

/// The error dialog's texts of one printing command.
struct PrintErrorTexts {
    const char16_t* text;
    const char16_t* caption;
    const char16_t* instruction;
};

constexpr PrintErrorTexts kPrintError{u"An error occurred while trying to print the document.",
                                      u"Zolvane: Printing Error", u"A printing error occurred."};
constexpr PrintErrorTexts kPreviewError{u"An error occurred while trying to preview the document.",
                                        u"Zolvane: Previewing Error", u"A previewing error occurred."};
constexpr PrintErrorTexts kPrinterSetupError{u"An error occurred during printer setup.",
                                             u"Zolvane: Printer Setup Error", u"A printer setup error occurred."};
constexpr PrintErrorTexts kPageSetupError{u"An error occurred during page setup.", u"Zolvane: Page Setup Error",
                                          u"A page setup error occurred."};

/// Shows a printing command's error dialog for error; true when the exception is to go on to the application's
/// handler (every one but the missing default printer, whose dialog says what to do).
bool showPrintError(QWidget* owner, const Exception& error, const PrintErrorTexts& texts) {
    // The message starts as a modifiable copy of the constant text, because appendPrinterErrorHelp
    // takes it together with info before either reaches the dialog. Its result is the default
    // answer to whether the exception goes on.
    StrStoreW message(texts.text);
    KXTDInfo info;
    bool raiseAgain = appendPrinterErrorHelp(error, message, &info);
    // An output file that cannot be written is the user's to fix; the dialog says what is wrong with it.
    if (dynamic_cast<const EPrintOutputError*>(&error)) raiseAgain = false;
    showTaskDialogText(owner, std::move(message), texts.caption, kMbIconError, texts.instruction, &info);
    // The callers answer true with a bare throw inside their catch block, which passes on the
    // original exception object with its full type.
    return raiseAgain;
}

/// Finalises the print task's prepared pages on every way out of a print or a preview.
class PreparedPages {
public:
    // The pages are prepared for whatever view and options the task holds at this moment, so
    // setPrintJob and setView must come first. If preparePages throws, no guard exists and
    // finalizePages is not called.
    explicit PreparedPages(EditPrintTask& task) : task_(task) { task_.preparePages(); }
    ~PreparedPages() { task_.finalizePages(); }
    // A copy would finalise the same pages a second time.
    PreparedPages(const PreparedPages&) = delete;
    PreparedPages& operator=(const PreparedPages&) = delete;

private:
    // Not owned: the task must outlive the guard.
    EditPrintTask& task_;
};

volatileclass& runtimeState() {
    // The commands run after start-up only, when the program object and its state exist.
    return *prg->runtimeState;
}

}  // namespace

// Inserting before the same action keeps the call order: Print, Print Preview, Print Options, Page
// Setup, Printer Setup, then before. The toolbars, the File menu and GenericEditViewPopup must
// exist by now.
void TZOLQEForm::buildPrintItems(QMenu& fileMenu, QAction* before) {
    const auto fileItem = [&](const char* caption, const QKeySequence& key, std::function<void()> handler) {
        QAction* item = addCommandItem(nullptr, caption, key, std::move(handler));
        fileMenu.insertAction(before, item);
        return item;
    };
    // The handler reads ui->FilePrint when it runs, not when it is made, so the assignment is
    // complete by the time the item is passed as sender.
    ui->FilePrint =
        fileItem("&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { FilePrintClick(ui->FilePrint); });
    ui->FilePrintPreview = fileItem("Print Previe&w", {}, [this] { FilePrintPreviewClick(); });
    ui->FilePrintOptionsSubmenu = new QMenu(QStringLiteral("Print &Options"), this);
    fileMenu.insertMenu(before, ui->FilePrintOptionsSubmenu);
    // The check mark is only a display: the handler flips a bit in PrintFlags, and the next
    // opening of the submenu sets the mark from that bit again.
    auto toggle = [this](const char* caption, void (TZOLQEForm::*handler)()) {
        QAction* item =
            addCommandItem(ui->FilePrintOptionsSubmenu, caption, {}, [this, handler] { (this->*handler)(); });
        item->setCheckable(true);
        return item;
    };
    ui->FilePrintHiddenText = toggle("Print &Hidden/Folded Text", &TZOLQEForm::FilePrintHiddenTextClick);
    ui->FilePrintLineNumbers = toggle("Print &Line Numbers", &TZOLQEForm::FilePrintLineNumbersClick);
    ui->FilePrintSpecialChars = toggle("Print &Special Symbols", &TZOLQEForm::FilePrintSpecialCharsClick);
    connect(ui->FilePrintOptionsSubmenu, &QMenu::aboutToShow, this, [this] {
        if (!Destroying) FilePrintOptionsSubmenuPopup();
    });
    ui->FilePageSetup = fileItem("&Page Setup...", {}, [this] { FilePageSetupClick(); });
    ui->FilePrinterSetup = fileItem("P&rinter Setup...", {}, [this] { FilePrinterSetupClick(); });

    ui->FilePrintBtn = addCommandItem(ui->MainToolbarSPX, "Print", {}, [this] { FilePrintClick(ui->FilePrintBtn); });
    ui->FilePrintSubmenuBtn = addCommandItem(ui->FileToolbarSPX, "Print", {},
                                             [this] { FilePrintClick(ui->FilePrintSubmenuBtn); });
    // The button shares the File menu's submenu, so the one aboutToShow connection refreshes the
    // check marks in both places. The form stays its parent, as QAction::setMenu takes no
    // ownership.
    ui->FilePrintSubmenuBtn->setMenu(ui->FilePrintOptionsSubmenu);
    ui->TBItem10 = addCommandItem(ui->FileToolbarSPX, "Print Previe&w", {}, [this] { FilePrintPreviewClick(); });

    ui->GenericEditViewPopup->addSeparator();
    ui->GenericMemoPopupPrint = addCommandItem(ui->GenericEditViewPopup, "&Print...", {},
                                               [this] { FilePrintClick(ui->GenericMemoPopupPrint); });
}

// Every Print item ends here, and sender matters only for telling the popup's item from the
// others. Without an edit view to print, the command does nothing.
void TZOLQEForm::FilePrintClick(QObject* sender) {
    if (programClosing() || !startupFinished()) return;
    // The popup's item prints the view the popup belongs to, which need not have the focus.
    // Testing sender first keeps a null sender from matching an item pointer that is still null.
    EditView* view = sender && sender == ui->GenericMemoPopupPrint ? getPopupEditView()
                                                                   : qobject_cast<EditView*>(focusWidget());
    if (!view) return;
    try {
        ModalCountGuard modal;
        // Title and options go in first, then the view, then the pages are prepared from them.
        setPrintJob(view);
        EditPrintTask& task = *runtimeState().GetPrintTask();
        task.setView(view);
        PreparedPages prepared(task);
        // A false result alone is not reported as a cancel; the status message also needs
        // cancelled() to be true.
        if (!task.printDialog(this) && task.cancelled()) showStatusMessage(u"Printing cancelled.", kStatusNotice);
    } catch (const Exception& error) {
        // By now the try block's locals are gone, so the pages are finalised and the modal count
        // is released before the error dialog opens.
        if (showPrintError(this, error, kPrintError)) throw;
    }
}

// Sets the job up as FilePrintClick does, then runs a modal preview whose two callbacks draw the
// pages and start a real print. Neither lets an exception out into Qt; the first one is carried in
// failure past the end of the dialog.
void TZOLQEForm::FilePrintPreviewClick() {
    if (programClosing() || !startupFinished()) return;
    auto* view = qobject_cast<EditView*>(focusWidget());
    if (!view) return;
    // What failed tells which error the user sees: the preview's own pages, or a print started from its button.
    bool printFailed = false;
    try {
        ModalCountGuard modal;
        EditPrinter& printer = *runtimeState().GetPrinter();
        setPrintJob(view);
        EditPrintTask& task = *runtimeState().GetPrintTask();
        task.setView(view);
        PreparedPages prepared(task);
        QPrintPreviewDialog dialog(&printer, this);
        // The preview asks for its pages from inside Qt's own code: a failure there is kept, the dialog closed,
        // and the failure reported once the dialog is gone.
        std::exception_ptr failure;
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&task, &failure, &dialog](QPrinter* device) {
            // Qt may ask for pages again before the queued close runs; the first failure is kept
            // and no further drawing is tried.
            if (failure) return;
            try {
                task.print(*device);
            } catch (...) {
                failure = std::current_exception();
                // Queued, so the dialog closes from its event loop and not in the middle of the
                // paint request that failed.
                QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        });
        // Its Print button prints through the program's print dialog and task, which check the output file before
        // anything opens it; a print closes the preview, a declined dialog leaves it open.
        replacePreviewPrint(dialog, [&task, &failure, &printFailed, &dialog] {
            if (failure) return;
            try {
                if (task.printDialog(&dialog)) dialog.accept();
            } catch (...) {
                failure = std::current_exception();
                // Makes the handler below choose the printing texts instead of the preview's.
                printFailed = true;
                QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        });
        interfaceclass* settings = prg->interfaceSettings;
        if (settings) restoreFormPlacement(settings->PrintPreviewFormPosition, &dialog);
        PrintPreviewDialog = &dialog;
        // PrintPreviewDialog points at a local dialog. This guard is declared after the dialog and
        // so destroyed before it, which clears the pointer on a throw as well and never leaves it
        // dangling.
        struct PreviewOpen {
            QDialog*& slot;
            ~PreviewOpen() { slot = nullptr; }
        } open{PrintPreviewDialog};
        ModalReplyLayer::exec(dialog, ModalKind::PrintDialog);
        // Saved before the rethrow, so the window's placement is kept even when the preview or its
        // print failed.
        if (settings) saveFormPlacement(settings->PrintPreviewFormPosition, &dialog, 0);
        // Rethrown inside the try, so an Exception gets the dialog below; any other type passes
        // straight to the caller.
        if (failure) std::rethrow_exception(failure);
    } catch (const Exception& error) {
        if (showPrintError(this, error, printFailed ? kPrintError : kPreviewError)) throw;
    }
}

void TZOLQEForm::FilePrintOptionsSubmenuPopup() {
    if (!prg || !prg->editorConfig) return;
    const std::uint32_t flags = prg->editorConfig->PrintFlags;
    for (auto [item, bit] : {std::pair{ui->FilePrintHiddenText, prgconfigclass::kPrintHiddenText},
                             {ui->FilePrintLineNumbers, prgconfigclass::kPrintLineNumbers},
                             {ui->FilePrintSpecialChars, prgconfigclass::kPrintSpecialChars}})
        if (item) item->setChecked((flags & bit) != 0);
}

// The exclusive or flips this bit alone: with hidden text and line numbers both on, a click leaves
// only line numbers. The change reaches the task at the next setPrintJob.
void TZOLQEForm::FilePrintHiddenTextClick() {
    if (prg && prg->editorConfig) prg->editorConfig->PrintFlags ^= prgconfigclass::kPrintHiddenText;
}

void TZOLQEForm::FilePrintLineNumbersClick() {
    if (prg && prg->editorConfig) prg->editorConfig->PrintFlags ^= prgconfigclass::kPrintLineNumbers;
}

void TZOLQEForm::FilePrintSpecialCharsClick() {
    if (prg && prg->editorConfig) prg->editorConfig->PrintFlags ^= prgconfigclass::kPrintSpecialChars;
}

// Unlike printing, this needs no focused view: it works on the printer object itself, the one the
// print commands also get from GetPrinter.
void TZOLQEForm::FilePageSetupClick() {
    if (programClosing() || !startupFinished()) return;
    try {
        runtimeState().GetPrinter()->pageSetupDialog(this);
    } catch (const Exception& error) {
        if (showPrintError(this, error, kPageSetupError)) throw;
    }
}

void TZOLQEForm::FilePrinterSetupClick() {
    if (programClosing() || !startupFinished()) return;
    try {
        runtimeState().GetPrinter()->printerSetupDialog(this);
    } catch (const Exception& error) {
        if (showPrintError(this, error, kPrinterSetupError)) throw;
    }
}

// Open documents are tried first, then the form's own panes. Matching goes by the shown document
// and not by the view, so any view of an open document gets that document's title. A null view
// gives an empty title.
std::u16string TZOLQEForm::printTitleOf(const EditView* view) const {
    if (!view) return {};
    const auto nameOf = [](const fileinfoclass* document) {
        StrStoreW name(u"");
        if (document) document->getName(name, fileinfoclass::kNamePathOrAddress);
        return name.toU16String();
    };
    const EditDocument* shown = view->editDocument();
    if (shown && documentArray())
        for (fileinfoclass* document : *documentArray())
            if (document && document->editDocument == shown)
                return printJobTitle(PrintedView::Document, nameOf(document));
    // The same view matches even when it has no document; two different views match only through a
    // shared document, never because both have none.
    const auto shows = [view, shown](const EditView* other) {
        return other && (other == view || (shown && other->editDocument() == shown));
    };
    PrintedView kind = PrintedView::Other;
    if (shows(ui->LMDScratchPad1Edit)) kind = PrintedView::ScratchPad1;
    else if (shows(ui->LMDScratchPad2Edit)) kind = PrintedView::ScratchPad2;
    else if (shows(ui->LMDResultsMessageEdit)) kind = PrintedView::Message;
    else if (shows(ui->LMDStructureEdit) || shows(ui->LMDStructureEdit2)) kind = PrintedView::Structure;
    // A pane's title is built with the current file's name, or with an empty one when no file is
    // current.
    const fileinfoclass* current = getCurrentFileInfo();
    return printJobTitle(kind, current ? nameOf(current) : std::u16string());
}

// Copies the configuration into the printer and the task before the pages are prepared. The three
// options are overwritten on each call, so nothing is left from the previous job.
void TZOLQEForm::setPrintJob(EditView* view) {
    if (!view) return;
    EditPrinter& printer = *runtimeState().GetPrinter();
    printer.title = printerTitle(printTitleOf(view));
    // Without an editor configuration the flags are 0 and all three options are off. With only
    // kPrintLineNumbers set, lineNumbers is true and the other two false.
    const std::uint32_t flags = prg->editorConfig ? prg->editorConfig->PrintFlags : 0;
    EditPrintTask& task = *runtimeState().GetPrintTask();
    task.options.hiddenText = (flags & prgconfigclass::kPrintHiddenText) != 0;
    task.options.lineNumbers = (flags & prgconfigclass::kPrintLineNumbers) != 0;
    task.options.specialChars = (flags & prgconfigclass::kPrintSpecialChars) != 0;
}

// A null document means both editors; otherwise only those showing it are repainted, which can
// still be both. With message line highlighting off, nothing is.
void TZOLQEForm::invalidateEditViews(const EditDocument* document) {
    if (!prg || !prg->editorConfig || !(prg->editorConfig->Flags40 & prgconfigclass::kFlags40HighlightMessageLines))
        return;
    // The viewport is updated because a scroll area draws its contents there. update() only
    // schedules the repaint, so repeated calls can merge into one.
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2})
        if (view && (!document || view->editDocument() == document)) view->viewport()->update();
}
