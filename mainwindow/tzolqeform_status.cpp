// tzolqeform_status.cpp - TZOLQEForm: the status text, message dialogs, notices and result counts.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"

#include "batch/tbatchwizardform.h"
#include "core/strstorew.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/daynumber.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "zolvane_version.h"

#include <QStatusBar>

#include <string>

namespace {

/// The status gate: a coloured text is not overwritten by a text of lower rank within 2 seconds.
struct StatusGate {
    // While this is false a coloured text is being held. The flags of the last text shown then
    // give the rank a newcomer has to match.
    bool open = true;
    std::uint32_t lastFlags = 0;
};

/// The rank of a status text: errors, then notices, then ordinary coloured texts (results), then plain texts.
/// A notice such as "Document is empty." is what the user must see, so a result shown right after it waits.
int statusRank(std::uint32_t options) {
    // Flags can be combined and the highest rank wins, so an error that is also marked as a result
    // ranks 3.
    if (options & MainWindowServices::kStatusError) return 3;
    if (options & MainWindowServices::kStatusNotice) return 2;
    if (options & MainWindowServices::kStatusResult) return 1;
    return 0;
}

StatusGate& statusGate() {
    // One gate serves the whole process, while the time of the last coloured text is kept in the
    // form.
    static StatusGate gate;
    return gate;
}

void appendCount(std::u16string& out, std::int32_t count, const char16_t* word) {
    if (!out.empty()) out += u", ";
    const std::string digits = std::to_string(count);
    out.append(digits.begin(), digits.end());
    out += u' ';
    out += word;
    // Everything but exactly 1 takes the plural, so 0 gives "0 errors".
    if (count != 1) out += u's';
}

}  // namespace

// A clock function set in StatusLine replaces the system tick count. statusDayNumber does the same
// for the day.
std::uint64_t TZOLQEForm::statusTickCount() const { return StatusLine.statusTicks ? StatusLine.statusTicks() : getTickCount64(); }

std::int32_t TZOLQEForm::statusDayNumber() const { return StatusLine.statusToday ? StatusLine.statusToday() : currentDayNumber(); }

void TZOLQEForm::resetStatusGate() { statusGate() = StatusGate{}; }

std::u16string TZOLQEForm::statusLineText(const char16_t* text, bool removeTags) {
    StrStoreW line(text ? text : u"");
    // Tags go before the line breaks are folded, so that breaks left next to each other by removed
    // tags are folded too.
    if (removeTags) line.removeTags();
    std::u16string single = line.toU16String();
    if (single.find(u'\n') != std::u16string::npos) {
        // One break of each pair is erased until no pair is left, and the rest become spaces:
        // three breaks between "a" and "b" shrink to two, then one, and end as "a b".
        for (std::size_t at; (at = single.find(u"\n\n")) != std::u16string::npos;) single.erase(at, 1);
        for (char16_t& c : single)
            if (c == u'\n') c = u' ';
    }
    return single;
}

int TZOLQEForm::showStatusMessage(const char16_t* text, std::uint32_t options) {
    StatusGate& gate = statusGate();
    if (!gate.open) {
        // The comparison is strict: after 2000 ms the text is still held, after 2001 ms it gives
        // way.
        const bool timeUp = static_cast<double>(statusTickCount() - StatusLine.LastColouredStatusTime) / 1000.0 > 2.0;
        // A coloured text of the same or a higher rank replaces the one held.
        const bool outranks = statusRank(options) > 0 && statusRank(options) >= statusRank(gate.lastFlags);
        if (timeUp || outranks) gate.open = true;
    }
    if (!gate.open) return 2;
    // A reset has to pass the gate like a text, which is why showResultCounts adds kStatusResult
    // to it.
    if (options & kStatusReset) {
        if (ui->StatusTextStatusBarLabel) ui->StatusTextStatusBarLabel->setCaption(QString());
        return 1;
    }
    // A null or empty text leaves the line as it is. Emptying it takes kStatusReset.
    if (!text || !*text) return 1;

    const std::u16string single = statusLineText(text, (options & kStatusRemoveTags) != 0);
    // The label shows plain text: an "&" is shown as it is and needs no doubling, and markup is never rendered.
    if (ui->StatusTextStatusBarLabel) ui->StatusTextStatusBarLabel->setCaption(toQString(single));
    if (options & kStatusCaption) setWindowTitle(toQString(single));
    // This can show a modal dialog and can take the beep out of the options, so it has to run
    // before the beep is decided below.
    if (options & kStatusUpdateNotice) options = noteUpdateNotification(text, options);

    // An invalid colour stands for a plain text: it is not bold and does not close the gate.
    QColor color;
    if (options & kStatusError) {
        color = colorFromRef(0x0000FF);
    } else if (options & kStatusResult) {
        color = colorFromRef(0x008000);
    } else if (options & kStatusNotice) {
        color = colorFromRef(0x800000);
    }
    if (ui->StatusTextStatusBarLabel) {
        QFont font = ui->StatusTextStatusBarLabel->font();
        font.setBold(color.isValid());
        ui->StatusTextStatusBarLabel->setFont(font);
        ui->StatusTextStatusBarLabel->setCaption(toQString(single), color);
    }
    if (color.isValid()) {
        // The time is taken when the coloured text is shown, and the 2 seconds count from here.
        StatusLine.LastColouredStatusTime = statusTickCount();
        gate.open = false;
    }
    // With the status bar hidden a beep would point to a text nobody sees, so it sounds only if
    // the bar is visible or kStatusRemoveTags is set.
    if ((options & kStatusBeep) &&
        ((ui->TBXStatusBar && ui->TBXStatusBar->isVisible()) || (options & kStatusRemoveTags)))
        beep();
    gate.lastFlags = options;
    return 1;
}

void TZOLQEForm::clearStatusText(const char16_t* text) {
    StatusLabel* label = ui->StatusTextStatusBarLabel;
    // The line is cleared only if it still shows this very text, folded the same way as when it
    // was shown. A newer text from elsewhere stays.
    if (!label || !text || label->text() != toQString(statusLineText(text, /*removeTags=*/false))) return;
    label->setCaption(QString());
    // With the text gone there is nothing left to protect, so the next text is shown without
    // waiting.
    statusGate() = StatusGate{};
}

std::uint32_t TZOLQEForm::noteUpdateNotification(const char16_t* text, std::uint32_t options) {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return options;
    StrStoreExW& stored = settings->QuickUpdateCheckLastMessage_kedV160;
    const std::int32_t today = statusDayNumber();
    const std::u16string_view given(text);
    if (options & kStatusUpdatePopup) {
        // This runs before the comparison, which then works on what it leaves in the stored
        // message.
        expireQuickUpdateMessage(stored, today);
        if (stored.view() != given) {
            if (options & kStatusBeep) {
                // The beep comes before the modal dialog opens, and its flag is removed so that
                // showStatusMessage does not beep a second time for the same message.
                beep();
                options &= ~kStatusBeep;
            }
            // The server's text is shown as plain text: its markup is removed with 0x20 and never rendered.
            StrStoreW instruction(text);
            if (options & kStatusRemoveTags) instruction.removeTags();
            showTaskDialog(this, nullptr, u"Zolvane: New Update Notification", kMbIconInformation | kMbSetForeground,
                           instruction.c_str(), nullptr);
        }
    }
    // Stored after the dialog, because the comparison above needs the previous message. A repeated
    // message keeps the day it was first stored with.
    if (stored.view() != given) {
        stored.setString(text);
        stored.values[0] = today;
    }
    return options;
}

int TZOLQEForm::showMessageDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t kind,
                                  const char16_t* instruction, KXTDInfo* info) {
    if (!caption || !*caption) caption = u"Zolvane";
    if (!(kind & kMessageNoStatus)) {
        // A dialog without text reports its instruction instead. The refusals of the spell check
        // pass a null text and so appear in the status line this way.
        const char16_t* status = (text && *text) ? text : instruction;
        showStatusMessage(status, (kind & kMessageError) ? kStatusError : 0);
    }
    if (kind & kMessageNoDialog) return 0;
    if (kind & kMessageQuestion) {
        const std::uint32_t icon = (kind & kMessageWarning) ? kMbIconWarning : kMbIconQuestion;
        // A question returns the chosen button whether or not kMessageReturnButton is set.
        return showTaskDialog(owner, text, caption, kMbButtonsYesNo | icon | kMbSetForeground, instruction, info);
    }
    std::uint32_t type = kMbSetForeground;
    if (kind & kMessageInformation) {
        type |= kMbIconInformation;
    } else if (kind & kMessageError) {
        type |= kMbIconError;
    }
    if (kind & kMessageWarning) type |= kMbIconWarning;
    const int result = showTaskDialog(owner, text, caption, type, instruction, info);
    // Other dialogs return 0 unless the caller asks for the button, the same value as when no
    // dialog is shown.
    return (kind & kMessageReturnButton) ? result : 0;
}

void TZOLQEForm::showNoticeByCode(std::uint32_t bits) {
    // The bits are independent, so a code with several of them shows one dialog after the other.
    if (bits & kNoticeNoMessages)
        showMessageDialog(this, u"There are no messages available.", u"Zolvane: No Messages", kMessageInformation,
                          u"No messages available.", nullptr);
    if (bits & kNoticeNotImplemented)
        showMessageDialog(this, u"This feature is not yet implemented.", u"Zolvane: Feature Not Available",
                          kMessageInformation, u"Feature not yet available.", nullptr);
    if (bits & kNoticeTidyMissing)
        showMessageDialog(this,
                          u"HTML Tidy support and the Pretty Print/Fix HTML Tool are not available in the version of "
                          u"the validator DLL that you are using.",
                          u"Zolvane: Not Available", kMessageInformation,
                          u"HTML Tidy is not available in this DLL version.", nullptr);
}

std::u16string TZOLQEForm::resultCountsText(std::int32_t errors, std::int32_t warnings, std::int32_t messages,
                                            std::int32_t comments) {
    std::u16string text;
    // The order is fixed and zero counts are kept, for example "2 errors, 1 warning, 0 messages, 3
    // comments".
    appendCount(text, errors, u"error");
    appendCount(text, warnings, u"warning");
    appendCount(text, messages, u"message");
    appendCount(text, comments, u"comment");
    return text;
}

void TZOLQEForm::showResultCounts() {
    // A hold above zero keeps the status text of a command from being overwritten by the counts.
    if (programClosing() || StatusLine.CommandStatusHold > 0) return;
    fileinfoclass* document = getCurrentFileInfo();
    const bool linksShowing =
        ui->ResultsPageControl && ui->LinksSheet && ui->ResultsPageControl->activePage() == ui->LinksSheet;
    // A handle of -1 means the document has no result. It then falls through to the reset at the
    // end, as it does when the engine's count function is not available.
    if (document && document->resultHandle != -1) {
        if (linksShowing) {
            document->showLinkSummary(1);
            return;
        }
        const auto count = engineEntryPoints().ZOLGetIntegerEZ;
        if (count) {
            const std::int32_t handle = document->resultHandle;
            const std::u16string text =
                resultCountsText(count(handle, ZOLENGINE_RESULT_ERRORS), count(handle, ZOLENGINE_RESULT_WARNINGS),
                                 count(handle, ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES),
                                 count(handle, ZOLENGINE_RESULT_COMMENTS));
            showStatusMessage(text.c_str(), kStatusResult);
            return;
        }
    }
    // Without counts of its own the document shows none: emptying the line outranks like the counts would, so
    // another document's counts never stay under this one.
    showStatusMessage(nullptr, kStatusReset | kStatusResult);
}

void TZOLQEForm::AppHint() {
    if (programClosing()) return;
    const ZolApplication* app = ZolApplication::instance();
    if (!app) return;
    LastHint = StrStoreW(std::u16string_view(app->hint()));
    if (BatchWizardForm) BatchWizardForm->SetStatusBarText(LastHint.c_str());
    if (ui->WBStatusBar && ui->WBStatusBar->isVisible()) ui->WBStatusBar->showMessage(toQString(LastHint));
    StatusLabel* label = ui->StatusTextStatusBarLabel;
    CoveredStatus& covered = StatusUnderHint;
    // True only if the line still shows the hint that was put there. If another text has replaced
    // it, that text stays and nothing is restored.
    const bool hintShows = covered.covering && label && label->text() == covered.hint;
    if (LastHint.isEmpty()) {
        // The hint ends with its item: the text it covered comes back, in its colour.
        if (hintShows) {
            QFont font = label->font();
            font.setBold(covered.color.isValid());
            label->setFont(font);
            label->setCaption(covered.text, covered.color);
        }
        // The record is dropped even if nothing was put back, so an old text cannot return after a
        // later hint.
        covered = CoveredStatus{};
        return;
    }
    // Text and colour are read before showStatusMessage overwrites them.
    const QString text = label ? label->text() : QString();
    const QColor color = label ? label->captionColor() : QColor();
    // A result other than 1 means a coloured text is being held and the hint was not shown, so
    // nothing was covered.
    if (showStatusMessage(LastHint.c_str(), 0) != 1 || !label) return;
    // Moving from one hint straight to the next keeps the first covered text. If "2 errors" lies
    // under hint A and hint B follows, "2 errors" is still what comes back.
    if (!hintShows) {
        covered.text = text;
        covered.color = color;
    }
    covered.covering = true;
    // Taken from the label and not from LastHint, because line breaks are folded on the way and
    // the later comparison has to match what is shown.
    covered.hint = label->text();
}

void TZOLQEForm::updateStatusBar(std::uint32_t flags, bool notModified, bool readOnly) {
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state || !state->mainWindowReady || state->closing) return;
    const ZolApplication* app = ZolApplication::instance();
    if (app && app->isTerminating()) return;

    // Each state text has its bit in StatusBarStateTag, so setting the same state twice writes nothing.
    const auto show = [this](std::uint32_t bit, const char* text) {
        if (StatusLine.StatusBarStateTag & bit) return;
        StatusLine.StatusBarStateTag = bit;
        if (ui->DocModifiedStatusBarLabel) ui->DocModifiedStatusBarLabel->setCaption(QString::fromLatin1(text));
    };
    constexpr std::uint32_t kTagReadOnly = 0x1, kTagChanged = 0x2, kTagUnchanged = 0x4;
    const auto fromState = [&](bool unchanged, bool locked) {
        // Read-only takes precedence over the modified state.
        if (locked) show(kTagReadOnly, "READ ONLY");
        else if (unchanged) show(kTagUnchanged, "UNCHANGED");
        else show(kTagChanged, "CHANGED");
    };

    // The flags are handled in this order and a later one overwrites an earlier one, so changed
    // together with read-only ends as "READ ONLY".
    if (flags & kStatusBarChanged) show(kTagChanged, "CHANGED");
    if (flags & kStatusBarUnchanged) show(kTagUnchanged, "UNCHANGED");
    if (flags & kStatusBarReadOnly) show(kTagReadOnly, "READ ONLY");
    if (flags & kStatusBarFromArguments) fromState(notModified, readOnly);
    if ((flags & kStatusBarInsOvr) && ui->EditorStatusBarInsOvrLabel)
        ui->EditorStatusBarInsOvrLabel->setCaption(
            ui->ActiveEditView && ui->ActiveEditView->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    if (flags & kStatusBarCaret) updateCaretPosition();
    if (flags & kStatusBarFromCurrentDocument) {
        const fileinfoclass* current = getCurrentFileInfo();
        const EditDocument* document = current ? current->editDocument : nullptr;
        // Without a document the empty flag is added here, so the block that handles it has to
        // come afterwards.
        if (document) fromState(!document->isModified(), document->isReadOnly());
        else flags |= kStatusBarEmpty;
    }
    if (flags & kStatusBarEmpty) {
        // With the tag at 0 the next state is written again, even if it is the one shown before
        // the line was emptied.
        StatusLine.StatusBarStateTag = 0;
        if (ui->DocModifiedStatusBarLabel) ui->DocModifiedStatusBarLabel->setCaption(QString());
    }
}

void TZOLQEForm::updateCaretPosition() {
    // The caret text lives for the whole process, as the status bar's position item is refreshed on every move.
    static StrStoreW caretText;
    StrStoreW* caretPositionText = &caretText;
    // Emptied first, so the label goes blank if there is no active document.
    caretPositionText->setString(u"");
    if (ui->ActiveEditView && ui->ActiveEditView->editDocument()) {
        const CaretPosition caret = getCaretPosition(ui->ActiveEditView);
        const std::string text = std::to_string(caret.line + 1) + ": " + std::to_string(caret.column + 1);
        caretPositionText->setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
    }
    if (ui->DocLocationStatusBarLabel) ui->DocLocationStatusBarLabel->setCaption(toQString(caretPositionText->view()));
    if (ui->ResultsPageControl && ui->LineSheet && ui->ResultsPageControl->activePage() == ui->LineSheet) {
        if (fileinfoclass* current = getCurrentFileInfo())
            current->updateResultsWindow(fileinfoclass::kResultsLineOnly);
    }
}

const StrStoreW* TZOLQEForm::makeWindowTitle(TabControl* strip, fileinfoclass* document) {
    if (prg && prg->runtimeState && prg->runtimeState->closing) {
        WindowTitleText.setString(u"[shutting down]");
        return &WindowTitleText;
    }
    std::u16string title = zolversion::kProductName;
    title += u" v" ZOLVANE_VERSION_SHORT;
    if (!strip) strip = getCurrentTabControl();
    if (strip && strip->tag()) {
        if (fileinfoclass* shown = fileinfoclass::documentOfTab(strip, strip->tabs()->currentIndex())) {
            // Null tells updateTitle that the given document is not the one shown, so a change in
            // a background tab leaves the title alone. Otherwise the result points to a member
            // that the next call overwrites.
            if (document && document != shown) return nullptr;
            StrStoreW name;
            shown->getName(name, fileinfoclass::kNamePathOrAddress);
            if (!name.isEmpty()) {
                title += u" - ";
                title += name.view();
            }
            if (const EditDocument* edit = shown->editDocument) {
                // The marks add up: a modified read-only document ends in "** - [READ-ONLY]".
                if (edit->isModified()) title += u"**";
                if (edit->isReadOnly()) title += u" - [READ-ONLY]";
            }
        }
    }
    WindowTitleText.setString(title.c_str());
    return &WindowTitleText;
}

void TZOLQEForm::updateTitle(TabControl* strip, fileinfoclass* document) {
    // Here the taskbar shows the window's own title, so the caption is the one place the title goes.
    if (const StrStoreW* title = makeWindowTitle(strip, document)) setWindowTitle(toQString(title->view()));
}

bool containsWChar(const char16_t* text, char16_t character) {
    // A null text contains nothing. The scan ends at the terminator, so looking for the zero
    // character also gives false.
    if (!text) return false;
    for (; *text; ++text)
        if (*text == character) return true;
    return false;
}

bool programClosing() {
    if (ZOLQEForm && ZOLQEForm->Destroying) return true;
    // A missing program object or runtime state counts as closing, so callers that stop on true
    // can rely on both being there when this returns false.
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return true;
    const ZolApplication* app = ZolApplication::instance();
    return app && app->isTerminating();
}

// False as long as the program object or its runtime state is missing, so early callers are turned
// away without a test of their own.
bool startupFinished() { return prg && prg->runtimeState && prg->runtimeState->startupFinished; }
