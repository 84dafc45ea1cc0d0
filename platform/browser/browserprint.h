// browserprint.h - a print of the web browser's page: the program's checked print dialog, then the private file
// the browser engine prints into, written to the chosen name when the print ends.
//
// The engine prints asynchronously and opens its output file by name, so it never gets the name the user chose:
// whatever stands there by the time it opens it (a pipe put there after the dialog's check) could block the
// program for good. A job lives from its dialog to the engine's word that the print ended. Main thread only.
#pragma once

#include "platform/base/printoutput.h"

#include <memory>
#include <string>

class QPrinter;
class QWidget;

class BrowserPrintJob {
public:
    /// How start ended.
    enum class Start {
        Declined,  ///< the dialog was cancelled: nothing to print
        Refused,   ///< the output file cannot be written: refusal() says why, nothing to print
        Ready,     ///< the engine may print on printer()
    };

    BrowserPrintJob();
    ~BrowserPrintJob();
    BrowserPrintJob(const BrowserPrintJob&) = delete;
    BrowserPrintJob& operator=(const BrowserPrintJob&) = delete;

    /// The printer the engine prints on; owned by the job, so it lives until the print has ended.
    QPrinter& printer() noexcept { return *printer_; }

    /// Shows the checked print dialog (CheckedPrintDialog) over owner through the modal-reply layer. A print to a
    /// file is checked again (a name that cannot be written is refused without opening it) and the printer is
    /// pointed at a new private file (PrintOutputCopy), which finish writes to the name chosen; target() keeps
    /// that name. A system printer prints as it is. Call once.
    Start start(QWidget* owner);
    /// The whole message why start refused the output file; empty unless start answered Refused.
    const std::u16string& refusal() const noexcept { return refusal_; }
    /// The output file chosen (UTF-16); empty when a system printer prints or before start.
    const std::u16string& target() const noexcept { return target_; }

    /// To be called when the engine's print has ended (printed: it succeeded). A print to a file writes what the
    /// engine wrote into the private file to target() through the program's replacing save: a pipe, a device, a
    /// socket or a folder standing at the name by then is refused without waiting, and a failure leaves what was
    /// there whole. A failed print writes nothing. Empty, or the whole message "Cannot print to "<target>":
    /// <reason>".
    std::u16string finish(bool printed);

    /// Shows refusal, a whole message of start or finish, over owner in an error box (through the modal-reply
    /// layer) captioned as the program's other printing errors are: "Zolvane: Printing Error".
    static void showRefusal(QWidget* owner, const std::u16string& refusal);

private:
    std::unique_ptr<QPrinter> printer_;
    PrintOutputCopy pages_;
    std::u16string target_;
    std::u16string refusal_;
};
