// tupdatecheckform.h - TUpdateCheckForm, the progress window of an open-from-web fetch: a main label, a bar that
// runs while the transfer does, a read-only log of the HTTP exchange, and Close and Cancel.
//
// A closed window is not deleted at once: it is hidden and queued in retireList (the run-time state's list of
// retired windows), which a later idle call empties. The window and its request point at each other while the
// fetch runs; the fetch cuts both links when its request is done, so either may go first afterwards. Main
// thread only.
#pragma once

#include "core/pointerarraymanagert.h"

#include <QDialog>

#include <memory>

class EditDocument;
class EditView;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QString;
class QWidget;
class StrStoreW;
class fileinfoextraclass;

class TUpdateCheckForm : public QDialog {
    Q_OBJECT

public:

    /// Restores the placement ("OpenFromWebProgressFormPosition"); keepOnTop from the settings.
    explicit TUpdateCheckForm(QWidget* owner = nullptr);
    ~TUpdateCheckForm() override;

    /// Where Close queues the window (borrowed); null keeps it out of any list.
    PointerArrayManagerT<TUpdateCheckForm>* retireList = nullptr;
    /// The fetch shown (borrowed); null once it has ended.
    fileinfoextraclass* request = nullptr;
    /// The request has ended and the window shows its final state.
    bool done = false;
    bool keepOnTop = false;

    QLabel* MainLabel = nullptr;
    QProgressBar* AdvProgressBar1 = nullptr;
    EditView* ProgressEdit = nullptr;
    QWidget* BottomPanel = nullptr;
    QCheckBox* AutoCloseCheckBox = nullptr;
    QCheckBox* KeepOnTopCheckBox = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    /// The log's document.
    EditDocument& ProgressEditDocument() const noexcept { return *document_; }

    /// Appends text as a new line of the log (the log is writable until the done state) and shows the end.
    void addLine(const char16_t* text);
    void addLine(const QString& text);
    void addLine(const StrStoreW& text);
    /// The done state, once: read-only log, Cancel off, Close the cancel button with the focus, " DONE" after
    /// the main label, the bar full and still.
    void setDone();
    /// setDone; then closes the window (as Close) when "close when done" is on or the request waits modally,
    /// unless the request failed (negative result; requestResult once the link is cut); otherwise applies
    /// keepOnTop without activating the window.
    void endRequest();
    /// Stores the placement while the window is visible.
    void savePlacement();

    /// Close: queues the window in retireList, enables the main windows again after a modal wait, stores the
    /// placement, hides the window.
    void CloseBtnClick();
    /// Cancel: aborts the request and disables both buttons until the request-done event ends the window.
    void CancelBtnClick();
    void AutoCloseCheckBoxClick();
    void KeepOnTopCheckBoxClick();

    /// What the window keeps of its request once the fetch has cut the link (request null): whether it waited
    /// modally (Close then enables the main windows again) and its result.
    bool modalWait = false;
    int requestResult = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    /// Escape: as the system close button.
    void reject() override;

private:
    bool waitsModally() const noexcept;
    void closeOrCancel();

    std::unique_ptr<EditDocument> document_;
    bool retired_ = false;
};
