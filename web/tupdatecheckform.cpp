// tupdatecheckform.cpp - TUpdateCheckForm, the progress window of an open-from-web fetch.
#include "web/tupdatecheckform.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "document/fileinfoextraclass.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/qtstrings.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns null while prg or its settings are missing, so callers must test the result before using
// it.
interfaceclass* interfaceSettings() { return prg ? prg->interfaceSettings : nullptr; }

// Without settings, a bit reads as off.
bool flags4Bit(std::uint32_t bit) {
    const interfaceclass* settings = interfaceSettings();
    return settings && (settings->Flags4 & bit) != 0;
}

void setFlags4Bit(std::uint32_t bit, bool on) {
    interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    if (on) {
        settings->Flags4 |= bit;
    } else {
        settings->Flags4 &= ~bit;
    }
}

}  // namespace

// keepOnTop is copied from the settings once, here; afterwards the window works with its own copy.
// The document is created before the view that shows it and stays owned by document_, while the
// view only borrows it.
TUpdateCheckForm::TUpdateCheckForm(QWidget* owner)
    : QDialog(owner),
      keepOnTop(flags4Bit(interfaceclass::kFlags4KeepOnTop)),
      document_(std::make_unique<EditDocument>()) {
    setWindowTitle(QStringLiteral("Zolvane: Checking for Updates"));
    setMinimumSize(500, 250);
    setModal(false);

    auto* outer = new QVBoxLayout(this);
    MainLabel = new QLabel(QStringLiteral("Checking for updates, please wait..."), this);
    // The label shows addresses from the user and the server: never markup.
    MainLabel->setTextFormat(Qt::PlainText);
    outer->addWidget(MainLabel);
    AdvProgressBar1 = new QProgressBar(this);
    AdvProgressBar1->setRange(0, 0);  // runs without end until the request is done
    AdvProgressBar1->setTextVisible(false);
    outer->addWidget(AdvProgressBar1);
    ProgressEdit = new EditView(this);
    ProgressEdit->setEditDocument(document_.get());
    outer->addWidget(ProgressEdit, 1);

    BottomPanel = new QWidget(this);
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* boxes = new QVBoxLayout;
    AutoCloseCheckBox = new QCheckBox(QStringLiteral("&Automatically close this dialog when done"), BottomPanel);
    KeepOnTopCheckBox = new QCheckBox(QStringLiteral("&Keep window on top"), BottomPanel);
    boxes->addWidget(AutoCloseCheckBox);
    boxes->addWidget(KeepOnTopCheckBox);
    bottom->addLayout(boxes, 1);
    CloseBtn = new QPushButton(QStringLiteral("Close"), BottomPanel);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), BottomPanel);
    CloseBtn->setDefault(true);
    bottom->addWidget(CloseBtn);
    bottom->addWidget(CancelBtn);
    outer->addWidget(BottomPanel);

    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The boxes are connected through clicked, which setChecked does not emit. Refreshing them
    // from the settings in showEvent and event therefore never writes back or activates the
    // window.
    connect(AutoCloseCheckBox, &QCheckBox::clicked, this, [this] { AutoCloseCheckBoxClick(); });
    connect(KeepOnTopCheckBox, &QCheckBox::clicked, this, [this] { KeepOnTopCheckBoxClick(); });

    // This default size stands when there are no settings to restore a placement from.
    resize(600, 350);
    if (interfaceclass* settings = interfaceSettings())
        restoreFormPlacement(settings->OpenFromWebProgressFormPosition, this);
}

TUpdateCheckForm::~TUpdateCheckForm() {
    // The request is not touched: the fetch cut the link when it ended, and a window that goes while its fetch
    // runs goes with the main window, after the fetches were dropped.
    // The view lets go of the document before the document goes.
    if (ProgressEdit) ProgressEdit->detachEditDocument();
}

// Once request is null only modalWait counts, so a wait that must outlive the link has to be
// recorded there.
bool TUpdateCheckForm::waitsModally() const noexcept {
    return modalWait || (request && (request->state & fileinfoextraclass::kStateModalWait));
}

void TUpdateCheckForm::showEvent(QShowEvent* event) {
    // The buttons follow done because the window may first be shown after the request has ended.
    CancelBtn->setEnabled(!done);
    CloseBtn->setEnabled(done);
    setupEditView(ProgressEdit, kRoleUpdateLog);
    if (!done) {
        GutterBars bars = ProgressEdit->gutterBars();
        bars.lineNumbers = true;
        bars.lineNumberPaddingLeft = 4;
        bars.lineNumberPaddingRight = 4;
        ProgressEdit->setGutterBars(bars);
    }
    ProgressEdit->setReadOnly(true);
    // A modal wait closes on success whatever the settings say, so the auto-close choice would
    // have no effect and is hidden.
    if (waitsModally()) {
        AutoCloseCheckBox->hide();
        KeepOnTopCheckBox->hide();
        AutoCloseCheckBox->setEnabled(false);
        KeepOnTopCheckBox->setEnabled(false);
    } else {
        KeepOnTopCheckBox->setChecked(keepOnTop);
    }
    AutoCloseCheckBox->setChecked(flags4Bit(interfaceclass::kFlags4CloseWhenDone));
    QDialog::showEvent(event);
}

bool TUpdateCheckForm::event(QEvent* event) {
    // The setting may have been changed in the options meanwhile: every activation shows it again.
    if (event->type() == QEvent::WindowActivate && AutoCloseCheckBox)
        AutoCloseCheckBox->setChecked(flags4Bit(interfaceclass::kFlags4CloseWhenDone));
    return QDialog::event(event);
}

// A null text is logged as an empty line.
void TUpdateCheckForm::addLine(const char16_t* text) { addLine(toQString(text ? text : u"")); }

void TUpdateCheckForm::addLine(const StrStoreW& text) { addLine(toQString(text)); }

// The line break goes in front of each line except the first, so the log never ends in an empty
// extra line: adding "a" and then "b" gives "a", then "a\nb". An empty text added to an empty log
// leaves it empty, so the next line still counts as the first.
void TUpdateCheckForm::addLine(const QString& text) {
    EditDocument& log = *document_;
    log.setReadOnly(false);
    const bool first = log.charCount() == 0 && log.lineCount() == 1;
    log.insertText(log.charCount(), joinText({first ? u"" : u"\n", fromQString(text)}));
    // The end is read again after the insertion, so that the caret and the scrolling follow the
    // new line.
    const std::int32_t end = log.charCount();
    ProgressEdit->setCaretOffset(end, /*cancelSelection=*/true);
    ProgressEdit->ensureOffsetVisible(end);
    // Writable only while the fetch writes into it, read-only for the user all along.
    if (done) log.setReadOnly(true);
}

void TUpdateCheckForm::setDone() {
    // A repeated call must stop here, or the label would gain a second " DONE".
    if (done) return;
    done = true;
    document_->setReadOnly(true);
    ProgressEdit->setReadOnly(true);
    CancelBtn->setEnabled(false);
    CancelBtn->setDefault(false);
    CloseBtn->setEnabled(true);
    CloseBtn->show();
    CloseBtn->setDefault(true);
    CloseBtn->setFocus();
    MainLabel->setText(MainLabel->text() + QStringLiteral(" DONE"));
    // Leaving the 0 to 0 range ends the busy animation, and the value 100 then shows a full bar.
    AdvProgressBar1->setRange(0, 100);
    AdvProgressBar1->setValue(100);
}

// Finishes the window when the fetch ends. The result comes from the request while it is linked
// and from requestResult otherwise, and a negative one means failure. With auto-close on, a result
// of 0 closes the window at once, while -1 keeps it open so the log can be read, even in a modal
// wait.
void TUpdateCheckForm::endRequest() {
    setDone();
    const bool failed = (request ? request->result : requestResult) < 0;
    const bool close = flags4Bit(interfaceclass::kFlags4CloseWhenDone) || waitsModally();
    if (close && !failed) {
        CloseBtnClick();
        return;
    }
    setWindowStayOnTop(this, keepOnTop, /*show=*/false);
}

void TUpdateCheckForm::savePlacement() {
    // Resizes that arrive while the window is hidden must not overwrite the stored placement.
    if (!isVisible()) return;
    if (interfaceclass* settings = interfaceSettings())
        saveFormPlacement(settings->OpenFromWebProgressFormPosition, this, 0);
}

// Hides the window without deleting it and hands it to retireList. retired_ keeps a second close
// from adding the same pointer twice.
void TUpdateCheckForm::CloseBtnClick() {
    if (retireList && !retired_) {
        retired_ = true;
        retireList->addPointer(this);
    }
    if (waitsModally()) enableMainWindows(true);
    // The placement must be saved before hide, since savePlacement ignores a hidden window.
    savePlacement();
    hide();
}

// Both buttons stay disabled after the abort until setDone enables Close.
void TUpdateCheckForm::CancelBtnClick() {
    if (request) request->abort();
    CancelBtn->setEnabled(false);
    CloseBtn->setEnabled(false);
}

void TUpdateCheckForm::AutoCloseCheckBoxClick() {
    // endRequest reads this flag when the fetch ends, so a change made during the transfer still
    // takes effect.
    setFlags4Bit(interfaceclass::kFlags4CloseWhenDone, AutoCloseCheckBox->isChecked());
}

void TUpdateCheckForm::KeepOnTopCheckBoxClick() {
    // The choice applies to this window alone and is not written to the settings. endRequest
    // applies it again if the window stays open.
    keepOnTop = KeepOnTopCheckBox->isChecked();
    setWindowStayOnTop(this, keepOnTop, /*show=*/true);
    activateWindow();
}

// An enabled Cancel button means the fetch can still be aborted. When it is disabled and done is
// false, an abort is pending and the request to close is ignored.
void TUpdateCheckForm::closeOrCancel() {
    if (CancelBtn->isEnabled()) {
        CancelBtnClick();
    } else if (done) {
        CloseBtnClick();
    }
}

void TUpdateCheckForm::closeEvent(QCloseEvent* event) {
    // Never closed directly: during the transfer the button acts as Cancel, afterwards as Close.
    event->ignore();
    closeOrCancel();
}

// Escape arrives here. QDialog's own reject would hide the window without retiring it or enabling
// the main windows.
void TUpdateCheckForm::reject() { closeOrCancel(); }

void TUpdateCheckForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    savePlacement();
}
