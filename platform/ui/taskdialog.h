// taskdialog.h - the task dialog: a modal window over a plain description that answers with the pressed
// button.
//
// It shows a caption, a main instruction, the content, optionally an input field, a marquee progress bar, an
// expandable text behind a "More..."/"Less..." control, custom buttons (numbered from 100, as buttons or as
// command links), the standard buttons, a verification box and a footer with its icon. Every text is shown as
// plain text except the footer, which is markup: links in it open through the desktop (openDocument). Whoever
// builds a footer escapes any text from outside (documents, the engine, the web) before it goes in.
#pragma once

#include "platform/ui/modalreply.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

/// First number of the custom buttons: the first answers 100, the next 101, ...
inline constexpr int kFirstCustomButton = 100;

/// Input field kinds of an input dialog.
enum TaskDialogInputKind : int {
    kInputNone = -1,
    kInputEdit = 0,
    kInputMemo = 1,
    kInputEditableCombo = 2,
    kInputComboList = 3,
    kInputDate = 4,
    kInputCustom = 5,  ///< no control of its own here: an edit line
    kInputTime = 7,
    kInputPassword = 8,
};

/// Footer icons.
enum TaskDialogFooterIcon : int {
    kFooterIconNone = 0,
    kFooterIconWarning = 1,
    kFooterIconError = 3,
    kFooterIconInformation = 4,
};

/// Everything a task dialog shows; built by the caller, shown as it is.
struct TaskDialogModel {
    std::u16string caption;
    std::u16string instruction;
    std::u16string content;
    std::uint32_t icon = 0;                  ///< kMbIconError, kMbIconQuestion, kMbIconWarning, kMbIconInformation
    std::vector<ModalButton> customButtons;  ///< ids from kFirstCustomButton, in order
    bool commandLinks = false;               ///< custom buttons as command links
    std::vector<ModalButton> standardButtons;  ///< kIdOk, kIdYes, kIdNo, kIdRetry, kIdCancel in the order shown
    /// id of the button Return and keypad Enter press; -1 (or an id no button has): the first button shown,
    /// custom ones before standard ones, as on the platform the dialogs come from.
    int defaultButton = -1;
    bool allowCancel = false;                ///< Esc and the close box answer kIdCancel
    std::u16string footer;                   ///< markup; empty: no footer
    int footerIcon = kFooterIconNone;
    bool linksLive = true;                   ///< links in the footer can be followed
    std::u16string expandedText;             ///< empty: no expand control
    std::u16string collapseControlText = u"More...";  ///< the control while the text is hidden
    std::u16string expandControlText = u"Less...";    ///< the control while the text is shown
    std::u16string verificationText;         ///< empty: no verification box
    bool verificationChecked = false;
    bool marquee = false;                    ///< an endless progress bar
    int inputKind = kInputNone;
    std::u16string inputText;                ///< the input field's first text
};

class TaskDialog : public QDialog, public ScriptedReplyTarget {
    Q_OBJECT

public:
    explicit TaskDialog(TaskDialogModel model, QWidget* parent = nullptr);
    ~TaskDialog() override;

    const TaskDialogModel& model() const noexcept { return model_; }
    /// The record the modal-reply layer keeps of this dialog.
    ModalDialogRecord record() const;
    /// Runs the dialog through the modal-reply layer; the pressed button, kIdCancel for Esc.
    int execModal();

    /// Closes the dialog with the button's id, as a click on it does.
    void pressButton(int id);

    bool verificationChecked() const;
    /// Ticks or clears the box; the verification handler hears of a change.
    void setVerificationChecked(bool checked);
    /// Called with the box's state whenever it changes while the dialog exists.
    void setVerificationHandler(std::function<void(bool)> handler);

    /// The input field's text (dates as yyyy-MM-dd, times as HH:mm:ss); empty without an input field.
    std::u16string inputText() const;
    void setInputText(const std::u16string& text);

    bool isExpanded() const noexcept { return expanded_; }
    void setExpanded(bool expanded);

    /// Takes a scripted reply's verification state and input text.
    void applyReply(const ModalReply& reply) override;

public slots:
    /// Esc and the close box: kIdCancel when allowed, else ignored.
    void reject() override;

private:
    void buildInput(QWidget* parent, QVBoxLayout* layout);
    void addButtonRow(QVBoxLayout* layout);
    void addFooter(QVBoxLayout* layout);
    QPushButton* makeButton(const ModalButton& button, bool commandLink);

    TaskDialogModel model_;
    QWidget* input_ = nullptr;
    QCheckBox* verification_ = nullptr;
    QLabel* expandedLabel_ = nullptr;
    QPushButton* expandControl_ = nullptr;
    std::function<void(bool)> verificationHandler_;
    bool expanded_ = false;
};
