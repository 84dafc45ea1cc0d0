// taskdialogs.cpp - showTaskDialog, the one message-box-compatible wrapper through which every question and
// error message of the system is shown.
#include "program/taskdialogs.h"

#include "core/exception.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/zolapplication.h"
#include "program/kxtdinfo.h"
#include "support/stringarraystorew.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace {

// A null info counts as an ordinary task dialog. Input dialogs ignore the Save and Reload sets,
// the verification box, links, marquee and command links, and they hand back text instead of a
// check state.
bool isInputDialog(const KXTDInfo* info) { return info && info->kind != KXTDInfo::kKindTaskDialog; }

// A null pointer and an empty string both mean that the part is not shown.
bool hasText(const std::unique_ptr<StrStoreW>& text) { return text && !text->isEmpty(); }

/// The standard buttons of the type's low nibble, in the order shown.
std::vector<ModalButton> standardButtons(std::uint32_t type) {
    switch (type & kMbButtonsMask) {
    case kMbButtonsOk: return {{kIdOk, u"OK"}};
    case kMbButtonsOkCancel: return {{kIdOk, u"OK"}, {kIdCancel, u"Cancel"}};
    case kMbButtonsAbortRetryIgnore:
    case kMbButtonsRetryCancel:
    // Three types share this pair, so a caller passing abort/retry/ignore or cancel/try/continue
    // gets kIdRetry or kIdCancel from these buttons.
    case kMbButtonsCancelTryContinue: return {{kIdRetry, u"&Retry"}, {kIdCancel, u"Cancel"}};
    case kMbButtonsYesNoCancel: return {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}, {kIdCancel, u"Cancel"}};
    case kMbButtonsYesNo: return {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}};
    // An unlisted value yields no buttons; buildTaskDialogModel then adds OK unless there are
    // custom buttons.
    default: return {};
    }
}

bool hasButton(const std::vector<ModalButton>& buttons, int id) {
    return std::any_of(buttons.begin(), buttons.end(), [id](const ModalButton& b) { return b.id == id; });
}

/// Esc and the close box may end the dialog when its standard buttons are exactly OK, exactly Yes and No, or
/// include Cancel.
bool cancellable(const std::vector<ModalButton>& buttons) {
    if (hasButton(buttons, kIdCancel)) return true;
    if (buttons.size() == 1) return buttons[0].id == kIdOk;
    return buttons.size() == 2 && hasButton(buttons, kIdYes) && hasButton(buttons, kIdNo);
}

void addCustom(TaskDialogModel& model, const char16_t* caption) {
    // Ids follow the order of adding, so whatever is added earlier shifts the later ones: after
    // the Save pair, the caller's first own button is kFirstCustomButton + 2.
    const int id = kFirstCustomButton + static_cast<int>(model.customButtons.size());
    model.customButtons.push_back({id, caption});
}

/// A footer's markup as plain text: line breaks kept, tags removed, character references decoded.
std::u16string footerAsPlainText(const StrStoreW& markup) {
    StrStoreW plain(markup);
    // The order matters: removeTags would drop the line breaks if they were not replaced first,
    // and decoding last keeps an escaped "&lt;b&gt;" as visible text instead of removing it as a
    // tag.
    plain.replaceString(u"<br>", u"\n", /*caseSensitive=*/false, /*firstOnly=*/false);
    plain.removeTags();
    plain.decodeEntities();
    return plain.toU16String();
}

}  // namespace

// Makes no widget and leaves info unchanged, which is why showTaskDialog can also call it off the
// main thread just to learn allowCancel.
TaskDialogModel buildTaskDialogModel(const char16_t* text, const char16_t* caption, std::uint32_t type,
                                   const char16_t* instruction, const KXTDInfo* info) {
    TaskDialogModel model;
    const bool input = isInputDialog(info);
    // A working copy: the OK and Cancel flags added below never reach the caller's info.
    std::int32_t flags = info ? info->flags : 0;
    model.caption = caption ? caption : u"";
    model.content = text ? text : u"";

    if (info) {
        if (!input && (flags & KXTDInfo::kSaveButtons)) {
            addCustom(model, u"&Save");
            addCustom(model, u"Do&n't Save");
            model.defaultButton = 0;
        }
        if (!input && (flags & KXTDInfo::kReloadButtons)) {
            addCustom(model, u"&Reload");
            addCustom(model, u"Do&n't Reload");
            if (flags & KXTDInfo::kReloadAll) addCustom(model, u"Reload &All");
            model.defaultButton = kFirstCustomButton;
        }
        // Either set replaces OK, and brings Cancel unless 0x400 says otherwise.
        if (!input && (flags & (KXTDInfo::kSaveButtons | KXTDInfo::kReloadButtons))) {
            flags |= KXTDInfo::kNoOk;
            if ((flags & KXTDInfo::kNoCancel) == 0) flags |= KXTDInfo::kCancel;
        }
        if (info->customButtons) {
            for (std::uint32_t i = 0; i < info->customButtons->count(); ++i) {
                addCustom(model, info->customButtons->getString(i)->c_str());
            }
        }
        // The caller's choice overrides the default of the button sets; a negative value leaves
        // that default, and 0 is resolved further down.
        if (info->defaultButton >= 0) model.defaultButton = info->defaultButton;

        if (hasText(info->footerText)) {
            model.footer = info->footerText->toU16String();
            model.footerIcon = info->footerIcon;
        }
        if (hasText(info->expandedText)) {
            model.expandedText = info->expandedText->toU16String();
            if (info->collapseControlText) model.collapseControlText = info->collapseControlText->toU16String();
            if (info->expandControlText) model.expandControlText = info->expandControlText->toU16String();
        }
        if (!input && hasText(info->verificationText)) {
            model.verificationText = info->verificationText->toU16String();
            model.verificationChecked = (flags & KXTDInfo::kVerificationChecked) != 0;
        }
        if (input) {
            model.inputKind = info->kind;
            if (info->inputText) model.inputText = info->inputText->toU16String();
        }
    }

    model.standardButtons = standardButtons(type);
    // Example: type OK with kSaveButtons starts as {OK}, becomes {OK, Cancel} here and {Cancel}
    // after the next step, beside the custom Save and Don't Save. The check prevents a second
    // Cancel when the type already brings one.
    if ((flags & KXTDInfo::kCancel) && !hasButton(model.standardButtons, kIdCancel)) {
        model.standardButtons.push_back({kIdCancel, u"Cancel"});
    }
    if (flags & KXTDInfo::kNoOk) {
        std::erase_if(model.standardButtons, [](const ModalButton& b) { return b.id == kIdOk; });
    }
    // A dialog without any button could not be closed: like the platform's task dialog it then offers OK.
    if (model.standardButtons.empty() && model.customButtons.empty()) model.standardButtons.push_back({kIdOk, u"OK"});

    // Default button 0 stands for the first custom button.
    if (model.defaultButton == 0) {
        // Resolved only now that both button lists are final, so without custom buttons the
        // default is a button that really shows, never an OK removed above.
        model.defaultButton = model.customButtons.empty() ? (model.standardButtons.empty() ? -1 : model.standardButtons[0].id)
                                                        : kFirstCustomButton;
    }

    if (input) {
        model.linksLive = false;
        // Stricter than cancellable(): an input dialog with OK alone cannot be dismissed by Esc,
        // while a task dialog with OK alone can.
        model.allowCancel = hasButton(model.standardButtons, kIdCancel);
    } else {
        model.linksLive = (flags & KXTDInfo::kLinks) != 0;
        model.marquee = (flags & KXTDInfo::kMarquee) != 0;
        model.commandLinks = (flags & KXTDInfo::kCommandLinks) != 0;
        model.allowCancel = cancellable(model.standardButtons);
    }

    const std::uint32_t icon = type & kMbIconMask;
    // Icon bits outside the range from error to information give 0, no icon.
    model.icon = icon >= kMbIconError && icon <= kMbIconInformation ? icon : 0;

    // The info's instruction wins over the argument, and the caption stands in when both are
    // empty.
    if (info && !info->mainInstruction.isEmpty()) {
        model.instruction = info->mainInstruction.toU16String();
    } else if (instruction && *instruction) {
        model.instruction = instruction;
    } else {
        model.instruction = model.caption;
    }
    return model;
}

// Carries the outcome back into info for its next showing. What was displayed is judged by the
// shown model, not by info's flags alone.
void finishTaskDialog(KXTDInfo* info, const TaskDialogModel& shown, bool verificationChecked,
                      const std::u16string& inputText) {
    if (!info) return;
    if (shown.inputKind != kInputNone) {
        if (!info->inputText) info->inputText = std::make_unique<StrStoreW>();
        info->inputText->setStringAndStringLength(inputText.c_str(), static_cast<int>(inputText.size()));
    } else if (!shown.verificationText.empty()) {
        // Stored in the flag that buildTaskDialogModel reads, so reusing the info starts the box
        // as the user left it.
        if (verificationChecked) {
            info->flags |= KXTDInfo::kVerificationChecked;
        } else {
            info->flags &= ~KXTDInfo::kVerificationChecked;
        }
    }
    // With the text emptied, the next showing falls back to the instruction argument or the
    // caption.
    if ((info->flags & KXTDInfo::kInstructionOnce) && !info->mainInstruction.isEmpty()) {
        info->mainInstruction.setString(nullptr);
    }
    // footerText needs no null test, since a non-empty shown footer was copied from it; the same
    // holds for expandedText below. The flag is cleared too, so a footer set later stays until the
    // flag is set again.
    if (!shown.footer.empty() && (info->flags & KXTDInfo::kFooterOnce)) {
        info->footerText->setString(nullptr);
        info->flags &= ~KXTDInfo::kFooterOnce;
    }
    if (!shown.expandedText.empty() && (info->flags & KXTDInfo::kExpandedOnce)) info->expandedText->setString(nullptr);
}

// Puts the question in a plain message box. Of info only the footer is used, so the answer comes
// from the buttons of type alone. A text "Save?" with a warning footer "Disk<br>full" becomes
// "Save?", a blank line, then "WARNING! Disk" and "full" on the next line.
int showTaskDialogFallback(QWidget* parent, const char16_t* text, const char16_t* caption, std::uint32_t type,
                           const KXTDInfo* info) {
    StrStoreW body(text);
    if (info && hasText(info->footerText)) {
        body.append(u"\n\n");
        if (info->footerIcon == kFooterIconWarning) body.append(u"WARNING! ");
        if (info->footerIcon == kFooterIconError) body.append(u"ERROR! ");
        const std::u16string footer = footerAsPlainText(*info->footerText);
        body.append(footer.c_str(), static_cast<int>(footer.size()));
    }
    return showMessageBox(parent, body.c_str(), caption, type);
}

int showTaskDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t type,
                   const char16_t* instruction, KXTDInfo* info) {
    if (!isMainThread()) {
        // No widget is touched off the main thread: the caller waits while the main thread asks. When nobody can
        // be asked (the program ending, or the thread's owner stopping it), the answer is the one Esc gives, or
        // none: the caller takes its cautious path.
        int result = kIdNone;
        // The lambda refers to this frame's locals, so it relies on the caller waiting. On the
        // main thread the same function runs again and takes the path below.
        if (!tryHandOverToMainThread([&] { result = showTaskDialog(owner, text, caption, type, instruction, info); }))
            return buildTaskDialogModel(text, caption, type, instruction, info).allowCancel ? kIdCancel : kIdNone;
        return result;
    }
    QWidget* parent = owner ? owner->window() : (info && info->useOwnerWindow ? info->ownerWindow : nullptr);
    const bool input = isInputDialog(info);
    if (info && !input) {
        // Bit 0 of verificationState is set before the dialog shows, so it is right even if the
        // user never touches the box; the handler below keeps it current while the dialog is open.
        if (info->flags & KXTDInfo::kVerificationChecked) {
            info->verificationState |= 1;
        } else {
            info->verificationState &= ~1;
        }
    }

    std::unique_ptr<TaskDialog> dialog;
    try {
        // Only running out of memory leads to the fallback; other exceptions pass to the caller.
        dialog = std::make_unique<TaskDialog>(buildTaskDialogModel(text, caption, type, instruction, info), parent);
    } catch (const std::bad_alloc&) {
    } catch (const EOutOfMemoryError&) {
    }
    if (!dialog) {
        showMessageBox(parent, u"Failed to create TAdvTaskDialog object.", u"Zolvane: Error",
                       kMbIconError | kMbSetForeground);
        // After the error notice the question itself is still asked, so the caller gets a real
        // answer.
        return showTaskDialogFallback(parent, text, caption, type, info);
    }
    if (info && !input) {
        dialog->setVerificationHandler([info](bool checked) {
            if (checked) {
                info->verificationState |= 1;
            } else {
                info->verificationState &= ~1;
            }
        });
    }

    const int result = dialog->execModal();
    // Must run while the dialog exists, since the model, check state and input text are read from
    // it.
    finishTaskDialog(info, dialog->model(), dialog->verificationChecked(), dialog->inputText());
    // The handler holds the raw info pointer, and a kept marquee dialog outlives this call, so it
    // must be detached before returning.
    dialog->setVerificationHandler({});
    // A marquee dialog is kept, owned by the owner's window it was made over; with no owner nothing could
    // own it, so it goes.
    if (info && !input && (info->flags & KXTDInfo::kMarquee) && owner) (void)dialog.release();
    // Does nothing for a released marquee dialog; any other is destroyed before the parent is
    // activated.
    dialog.reset();
    if (parent) parent->activateWindow();
    return result;
}

// Taking text by value keeps the string alive for the whole modal call, whatever happens meanwhile
// to the caller's copy.
int showTaskDialogText(QWidget* owner, StrStoreW text, const char16_t* caption, std::uint32_t type,
                       const char16_t* instruction, KXTDInfo* info) {
    return showTaskDialog(owner, text.c_str(), caption, type, instruction, info);
}
