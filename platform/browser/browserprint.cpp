// browserprint.cpp - the browser page's print: its dialog and its private output file.
#include "platform/browser/browserprint.h"

#include "platform/ui/checkedprintdialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QPrinter>

BrowserPrintJob::BrowserPrintJob() : printer_(std::make_unique<QPrinter>()) {}

BrowserPrintJob::~BrowserPrintJob() = default;

BrowserPrintJob::Start BrowserPrintJob::start(QWidget* owner) {
    CheckedPrintDialog dialog(printer_.get(), owner);
    const int result = ModalReplyLayer::exec(dialog, ModalKind::PrintDialog);
    refusal_ = dialog.refusal();
    if (!refusal_.empty()) return Start::Refused;
    if (result != QDialog::Accepted) return Start::Declined;
    const QString chosen = printer_->outputFileName();
    if (chosen.isEmpty()) return Start::Ready;
    // Whoever named the file, a folder or a read-only file would only fail once the engine has made the pages.
    target_ = fromQString(chosen);
    refusal_ = printOutputRefusal(target_);
    if (!refusal_.empty()) return Start::Refused;
    refusal_ = pages_.create(target_);
    if (!refusal_.empty()) return Start::Refused;
    printer_->setOutputFileName(QString::fromStdString(pages_.path()));
    return Start::Ready;
}

std::u16string BrowserPrintJob::finish(bool printed) {
    if (!printed || target_.empty()) return {};
    return pages_.writeTo(target_);
}

void BrowserPrintJob::showRefusal(QWidget* owner, const std::u16string& refusal) {
    showMessageBox(owner, refusal.c_str(), u"Zolvane: Printing Error", kMbIconError);
}
