// modalreply.h - the one layer through which every modal dialog of the system is shown.
//
// Task dialogs, message boxes, file, colour, font and print dialogs and the system's own modal forms all run
// through ModalReplyLayer::exec, and the modal progress windows of long work (a window with Cancel that the work
// itself keeps painting) through ModalReplyLayer::show. In the program it shows the dialog modally. A test installs
// a ModalReplyScript: each dialog is then recorded and answered by the next scripted reply without being shown,
// and a dialog for which no reply is left goes to the unscripted-dialog handler (the GUI test programs make it
// fail the test) and is answered with 0 instead of blocking. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;

/// What kind of dialog a record describes.
enum class ModalKind {
    TaskDialog, InputDialog, MessageBox, FileDialog, ColourDialog, FontDialog, PrintDialog, Form,
    Progress,  ///< the window with Cancel of long work (show)
};

/// One button of a dialog: the result it gives and its caption ("&" marks the access key).
struct ModalButton {
    int id = 0;
    std::u16string caption;
    bool operator==(const ModalButton&) const = default;
};

/// A description of one dialog shown, as a test reads it.
struct ModalDialogRecord {
    ModalKind kind = ModalKind::Form;
    std::u16string caption;
    std::u16string instruction;
    std::u16string text;
    std::vector<ModalButton> buttons;  ///< in the order shown: command links or custom buttons, then standard
    int icon = 0;                      ///< message-box icon bits: 0x10 error, 0x20 question, 0x30 warning, 0x40 information
    int defaultButton = -1;            ///< id of the default button, -1 for none
    std::u16string footer;             ///< the footer as given (markup)
    int footerIcon = 0;                ///< 0 none, 1 warning, 3 error, 4 information
    std::u16string expandedText;
    std::u16string verificationText;   ///< empty: no verification box
    bool verificationChecked = false;  ///< the box's state when shown
    int inputKind = -1;                ///< input dialogs: the input type; else -1
    std::u16string inputText;          ///< input dialogs: the initial text
};

/// The scripted answer to one dialog.
struct ModalReply {
    int result = 0;                                ///< what exec returns: the button id, or QDialog's result code
    std::optional<bool> verificationChecked;      ///< task dialogs: the box's final state
    std::optional<std::u16string> inputText;      ///< input dialogs: the text typed
    std::function<void(QDialog&)> fill;           ///< other dialogs: sets their fields (files, colour, ...)
};

/// A dialog with fields of its own that a scripted reply sets (a task dialog its verification box and input
/// field; file, colour and font dialogs what the user picks). The layer knows dialogs only as QDialog: it asks each
/// one for this interface and, when it has it, applies the reply through it before the reply's fill runs.
class ScriptedReplyTarget {
public:
    /// Takes what the reply gives for this kind of dialog; fields the reply leaves empty stay as they are.
    virtual void applyReply(const ModalReply& reply) = 0;

protected:
    ~ScriptedReplyTarget() = default;
};

class ModalReplyLayer {
public:
    using UnscriptedHandler = std::function<void(const ModalDialogRecord&)>;

    /// Shows dialog modally and returns its result (QDialog::exec). Under a script the record is kept and the
    /// next reply is applied to the dialog (a ScriptedReplyTarget takes its own fields, then fill runs) and its
    /// result returned; the dialog is not shown. With a script but no reply left, or with
    /// an unscripted-dialog handler and no script, the handler is told and 0 is returned.
    static int exec(QDialog& dialog, const ModalDialogRecord& record);
    /// exec with a record of the given kind whose caption is the dialog's window title.
    static int exec(QDialog& dialog, ModalKind kind);
    /// Shows dialog, the progress window of work that goes on meanwhile and delivers the window's events itself,
    /// application-modal without waiting, and tells whether the work goes on: in the program the window shows and
    /// the answer is true. Under a script the record is kept and the next reply decides without showing anything
    /// (applied as by exec): QDialog::Rejected is Cancel pressed at once (false), any other result lets the work go
    /// on with the window hidden (true). With a script but no reply left, or with an unscripted-dialog handler and
    /// no script, the handler is told and the answer is false, so an unanswered wait ends instead of going on.
    static bool show(QDialog& dialog, const ModalDialogRecord& record);

    /// Installs the handler that hears of every dialog without a scripted reply (an empty handler removes it)
    /// and returns the one it replaces. Without a handler and without a script, dialogs are shown.
    static UnscriptedHandler setUnscriptedHandler(UnscriptedHandler handler);

private:
    /// The scripted answer to dialog into result: true when a script or an unscripted-dialog handler answers it,
    /// false when it is to be shown.
    static bool scriptedResult(QDialog& dialog, const ModalDialogRecord& record, int& result);
};

/// Scripted replies for the dialogs shown while it exists, and the record of each dialog shown. One script at a
/// time: a second one stands in for the first until it ends.
class ModalReplyScript {
public:
    ModalReplyScript();
    ~ModalReplyScript();
    ModalReplyScript(const ModalReplyScript&) = delete;
    ModalReplyScript& operator=(const ModalReplyScript&) = delete;

    /// Queues the reply to the next dialog.
    void reply(ModalReply answer);
    /// Queues a reply that only gives result.
    void reply(int result);
    /// Every dialog shown while the script existed, in order, answered or not.
    const std::vector<ModalDialogRecord>& shown() const noexcept { return shown_; }
    /// Replies not yet used.
    std::size_t remaining() const noexcept { return replies_.size(); }

private:
    friend class ModalReplyLayer;
    std::deque<ModalReply> replies_;
    std::vector<ModalDialogRecord> shown_;
    ModalReplyScript* outer_;
};
