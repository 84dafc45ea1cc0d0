// modalreply.cpp - the one layer through which every modal dialog of the system is shown.
#include "platform/ui/modalreply.h"

#include "platform/ui/qtstrings.h"
#include "platform/ui/zolapplication.h"

#include <QDialog>

#include <cassert>
#include <utility>

namespace {

// Decides for each modal dialog whether it is really shown or answered by a script. Both exec and
// show ask scriptedResult first and touch the screen only when it returns false. The current
// script and the unscripted handler are function-level statics, without a lock, so everything here
// belongs to the main thread.
ModalReplyScript*& currentScript() noexcept {
    static ModalReplyScript* script = nullptr;
    return script;
}

ModalReplyLayer::UnscriptedHandler& unscriptedHandler() {
    static ModalReplyLayer::UnscriptedHandler handler;
    return handler;
}

}  // namespace

bool ModalReplyLayer::scriptedResult(QDialog& dialog, const ModalDialogRecord& record, int& result) {
    assert(isMainThread() && "modal dialogs are shown on the main thread only");
    ModalReplyScript* script = currentScript();
    if (script) {
        // Recorded before the replies are checked, so a dialog with no reply left still appears in
        // shown().
        script->shown_.push_back(record);
        if (!script->replies_.empty()) {
            ModalReply reply = std::move(script->replies_.front());
            script->replies_.pop_front();
            if (auto* target = dynamic_cast<ScriptedReplyTarget*>(&dialog)) target->applyReply(reply);
            if (reply.fill) reply.fill(dialog);
            // Sets the dialog's own result too, so code that reads dialog.result() afterwards
            // agrees with the returned value.
            dialog.setResult(reply.result);
            result = reply.result;
            return true;
        }
    }
    if (!script && !unscriptedHandler()) return false;
    // Never block a test on a dialog nobody answers.
    if (unscriptedHandler()) unscriptedHandler()(record);
    // Reached with a script that has run out, even when no handler is installed.
    result = 0;
    return true;
}

int ModalReplyLayer::exec(QDialog& dialog, const ModalDialogRecord& record) {
    int result = 0;
    if (scriptedResult(dialog, record, result)) return result;
    return dialog.exec();
}

bool ModalReplyLayer::show(QDialog& dialog, const ModalDialogRecord& record) {
    int result = 0;
    // QDialog::Rejected is 0, so the 0 of an unanswered dialog also comes out as false.
    if (scriptedResult(dialog, record, result)) return result != QDialog::Rejected;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    return true;
}

int ModalReplyLayer::exec(QDialog& dialog, ModalKind kind) {
    ModalDialogRecord record;
    record.kind = kind;
    record.caption = fromQString(dialog.windowTitle());
    return exec(dialog, record);
}

ModalReplyLayer::UnscriptedHandler ModalReplyLayer::setUnscriptedHandler(UnscriptedHandler handler) {
    return std::exchange(unscriptedHandler(), std::move(handler));
}

// Scripts form a chain through outer_, so they must end in the reverse order of their creation.
ModalReplyScript::ModalReplyScript() : outer_(currentScript()) { currentScript() = this; }

ModalReplyScript::~ModalReplyScript() { currentScript() = outer_; }

void ModalReplyScript::reply(ModalReply answer) { replies_.push_back(std::move(answer)); }

// The new reply's other fields stay empty, so it changes nothing in the dialog but its result.
void ModalReplyScript::reply(int result) { replies_.emplace_back().result = result; }
