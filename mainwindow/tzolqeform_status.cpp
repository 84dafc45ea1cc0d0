// tzolqeform_status.cpp - TZOLQEForm: the status text, message dialogs, notices and result counts.
#include "mainwindow/tzolqeform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/strstorew.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"
#include "platform/base/tickcount.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QStatusBar>

#include <string>

namespace {

/// The status gate: a coloured text is not overwritten by a plainer one within 2 seconds.
struct StatusGate {
    bool open = true;
    std::uint32_t lastFlags = 0;
};
StatusGate& statusGate() {
    static StatusGate gate;
    return gate;
}

void appendCount(std::u16string& out, std::int32_t count, const char16_t* word) {
    if (!out.empty()) out += u", ";
    const std::string digits = std::to_string(count);
    out.append(digits.begin(), digits.end());
    out += u' ';
    out += word;
    if (count != 1) out += u's';
}

}  // namespace

int TZOLQEForm::showStatusMessage(const char16_t* text, std::uint32_t options) {
    StatusGate& gate = statusGate();
    if (!gate.open) {
        const bool timeUp = (getTickCount64() - LastColouredStatusTime) / 1000.0 > 2.0;
        const bool outranks = (options & (kStatusResult | kStatusNotice)) && !(gate.lastFlags & kStatusError);
        if (timeUp || outranks) gate.open = true;
    }
    if (!gate.open && !(options & kStatusError)) return 2;
    if (options & kStatusReset) {
        if (StatusTextStatusBarLabel) StatusTextStatusBarLabel->setCaption(QString());
        return 1;
    }
    if (!text || !*text) return 1;

    StrStoreW line(text);
    if (options & kStatusRemoveTags) line.removeTags();
    std::u16string single = line.toU16String();
    if (single.find(u'\n') != std::u16string::npos) {
        for (std::size_t at; (at = single.find(u"\n\n")) != std::u16string::npos;) single.erase(at, 1);
        for (char16_t& c : single)
            if (c == u'\n') c = u' ';
    }
    // The label shows plain text, so an "&" needs no doubling.
    QColor color;
    if (options & kStatusError) {
        color = colorFromRef(0x0000FF);
    } else if (options & kStatusResult) {
        color = colorFromRef(0x008000);
    } else if (options & kStatusNotice) {
        color = colorFromRef(0x800000);
    }
    if (StatusTextStatusBarLabel) {
        QFont font = StatusTextStatusBarLabel->font();
        font.setBold(color.isValid());
        StatusTextStatusBarLabel->setFont(font);
        StatusTextStatusBarLabel->setCaption(toQString(single), color);
    }
    if (options & kStatusCaption) setWindowTitle(toQString(single));
    if (color.isValid()) {
        LastColouredStatusTime = getTickCount64();
        gate.open = false;
    }
    // TODO(status bar): the update notification (0x40, 0x80) and its pop-up come with the status bar's settings.
    if ((options & kStatusBeep) && ((TBXStatusBar && TBXStatusBar->isVisible()) || (options & kStatusRemoveTags)))
        beep();
    gate.lastFlags = options;
    return 1;
}

int TZOLQEForm::showMessageDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t kind,
                                  const char16_t* instruction, KXTDInfo* info) {
    if (!caption || !*caption) caption = u"Zolvane";
    if (!(kind & kMessageNoStatus)) {
        const char16_t* status = (text && *text) ? text : instruction;
        showStatusMessage(status, (kind & kMessageError) ? kStatusError : 0);
    }
    if (kind & kMessageNoDialog) return 0;
    if (kind & kMessageQuestion) {
        const std::uint32_t icon = (kind & kMessageWarning) ? kMbIconWarning : kMbIconQuestion;
        return showTaskDialog(owner, text, caption, 4 | icon | kMbSetForeground, instruction, info);
    }
    std::uint32_t type = kMbSetForeground;
    if (kind & kMessageInformation) {
        type |= kMbIconInformation;
    } else if (kind & kMessageError) {
        type |= kMbIconError;
    }
    if (kind & kMessageWarning) type |= kMbIconWarning;
    const int result = showTaskDialog(owner, text, caption, type, instruction, info);
    return (kind & kMessageReturnButton) ? result : 0;
}

void TZOLQEForm::showNoticeByCode(std::uint32_t bits) {
    // TODO(status bar): the other notices come with the status bar and notices.
    if (bits & kNoticeNoMessages)
        showMessageDialog(this, u"There are no messages available.", u"Zolvane: No Messages", kMessageInformation,
                          u"No messages available.", nullptr);
}

std::u16string TZOLQEForm::resultCountsText(std::int32_t errors, std::int32_t warnings, std::int32_t messages,
                                            std::int32_t comments) {
    std::u16string text;
    appendCount(text, errors, u"error");
    appendCount(text, warnings, u"warning");
    appendCount(text, messages, u"message");
    appendCount(text, comments, u"comment");
    return text;
}

void TZOLQEForm::showResultCounts() {
    if (programClosing()) return;
    fileinfoclass* document = getCurrentFileInfo();
    const bool linksShowing = ResultsPageControl && LinksSheet && ResultsPageControl->activePage() == LinksSheet;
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
    showStatusMessage(nullptr, kStatusReset);
}

void TZOLQEForm::AppHint() {
    if (programClosing()) return;
    const ZolApplication* app = ZolApplication::instance();
    if (!app) return;
    LastHint = StrStoreW(std::u16string_view(app->hint()));
    // TODO(batch wizard): the hint also goes to item 2 of the batch window's status bar.
    if (WBStatusBar && WBStatusBar->isVisible()) WBStatusBar->showMessage(toQString(LastHint));
    showStatusMessage(LastHint.c_str(), 0);
}

void TZOLQEForm::updateStatusBar(std::uint32_t flags, bool notModified, bool readOnly) {
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state || !state->mainWindowReady || state->closing) return;
    const ZolApplication* app = ZolApplication::instance();
    if (app && app->isTerminating()) return;

    // Each state text has its bit in StatusBarStateTag, so setting the same state twice writes nothing.
    const auto show = [this](std::uint32_t bit, const char* text) {
        if (StatusBarStateTag & bit) return;
        StatusBarStateTag = bit;
        if (DocModifiedStatusBarLabel) DocModifiedStatusBarLabel->setCaption(QString::fromLatin1(text));
    };
    constexpr std::uint32_t kTagReadOnly = 0x1, kTagChanged = 0x2, kTagUnchanged = 0x4;
    const auto fromState = [&](bool unchanged, bool locked) {
        if (locked) show(kTagReadOnly, "READ ONLY");
        else if (unchanged) show(kTagUnchanged, "UNCHANGED");
        else show(kTagChanged, "CHANGED");
    };

    if (flags & kStatusBarChanged) show(kTagChanged, "CHANGED");
    if (flags & kStatusBarUnchanged) show(kTagUnchanged, "UNCHANGED");
    if (flags & kStatusBarReadOnly) show(kTagReadOnly, "READ ONLY");
    if (flags & kStatusBarFromArguments) fromState(notModified, readOnly);
    if (flags & kStatusBarFromCurrentDocument) {
        const fileinfoclass* current = getCurrentFileInfo();
        const EditDocument* document = current ? current->editDocument : nullptr;
        if (document) fromState(!document->isModified(), document->isReadOnly());
        else flags |= kStatusBarEmpty;
    }
    if (flags & kStatusBarEmpty) {
        StatusBarStateTag = 0;
        if (DocModifiedStatusBarLabel) DocModifiedStatusBarLabel->setCaption(QString());
    }
}

bool programClosing() {
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return true;
    const ZolApplication* app = ZolApplication::instance();
    return app && app->isTerminating();
}
