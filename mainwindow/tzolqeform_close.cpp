// tzolqeform_close.cpp - TZOLQEForm's closing of documents: one, all, or all that were checked without errors and
// warnings, with the save question (and its changed-on-disk warning) and the placeholder left in an empty strip.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "core/textsearch.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zoltimer.h"
#include "program/errorreports.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QCursor>
#include <QPointer>

#include <string>
#include <vector>

namespace {

/// updateMenus' Open Documents caption step, refreshed after every close.
constexpr std::uint32_t kMenusAfterClose = TZOLQEForm::kMenusOpenDocumentsCaption;

constexpr const char16_t* kChangedOnDiskWarning =
    u"This file has also changed on disk. If you save, then the changes on disk will be lost.";

std::u16string number(std::uint32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

/// Bits of CloseAllTabFiles.
constexpr std::uint32_t kCloseAllTabsNoPlaceholder = 0x1;
constexpr std::uint32_t kCloseAllTabsNoQuestions = 0x4;
constexpr std::uint32_t kCloseAllTabsAskOnly = 0x10;

/// While clean documents close from the last tab on, keeps the document strips cheap to shrink, and puts them back
/// on every way out. A shown QTabBar lays out every remaining tab after each removal, and a removal of its current
/// tab lays them out even when hidden: the rows are held (TabControl::holdTabLayout) and the first tab is made
/// current, with tab switching off, so each close removes a tab that is neither. Nothing of it is seen: no events
/// run while clean documents close, and a modified one is selected for its question with the strips released.
class CleanClosing {
public:
    CleanClosing(TZOLQEForm& form, tabinfoclass::Strips* strips) : form_(form) {
        for (std::uint32_t i = 0; strips && i < strips->extent(); ++i)
            if (tabinfoclass* strip = strips->getPointer(i); strip && strip->tabControl)
                controls_.emplace_back(strip->tabControl);
    }
    ~CleanClosing() { set(false); }
    CleanClosing(const CleanClosing&) = delete;
    CleanClosing& operator=(const CleanClosing&) = delete;

    void set(bool on) {
        for (const QPointer<TabControl>& control : controls_)
            if (control) control->holdTabLayout(on);
        if (on) parkOnFirstTabs();
    }

private:
    void parkOnFirstTabs() {
        const std::uint8_t switching = form_.tabSwitchingEnabled();
        const std::uint8_t focus = form_.focusEditorOnTabChange();
        form_.setTabSwitchingEnabled(0);
        form_.setFocusEditorOnTabChange(0);
        for (const QPointer<TabControl>& control : controls_)
            if (control && control->tabs()->currentIndex() > 0) control->tabs()->selectTab(0);
        form_.setTabSwitchingEnabled(switching);
        form_.setFocusEditorOnTabChange(focus);
    }

    TZOLQEForm& form_;
    std::vector<QPointer<TabControl>> controls_;
};

}  // namespace

int TZOLQEForm::askSaveChanges(fileinfoclass& document, std::uint32_t closeFlags, bool changedOnDisk) {
    StrStoreW name(u"");
    document.getQuotedName(name, 1);
    std::u16string instruction = u"Save changes to ";
    instruction += name.view();
    instruction += u"?";
    KXTDInfo info(this);
    info.flags |= KXTDInfo::kSaveButtons;
    if (!(closeFlags & kCloseTabOfferCancel)) info.flags |= KXTDInfo::kNoCancel;
    if (closeFlags & kCloseTabOfferSaveAll) info.addButton(u"Save &All");
    if (changedOnDisk) {
        instruction += u"\n\n";
        instruction += kChangedOnDiskWarning;
        info.setFooterWarning(kChangedOnDiskWarning, 0);
    } else {
        warnUnsavedChanges(&info, kUnsavedChangesFooter);
    }
    return showTaskDialog(this, nullptr, u"Zolvane: Save Changes?", kMbIconQuestion, instruction.c_str(), &info);
}

void TZOLQEForm::FileCloseClick() {
    if (!startupFinished() || !ui->ActiveEditView) return;
    closeTabAt(getCurrentTabControl(), -1, kCloseTabOfferCancel);
}

std::int32_t TZOLQEForm::closeTabAt(TabControl* strip, int index, std::uint32_t flags) {
    if (!strip) strip = getCurrentTabControl();
    if (strip && index < 0) index = strip->tabs()->currentIndex();
    fileinfoclass* document = strip && index >= 0 ? fileinfoclass::documentOfTab(strip, index) : nullptr;
    return CloseFileTab(strip, document, flags);
}

std::int32_t TZOLQEForm::CloseFileTab(TabControl* strip, fileinfoclass* document, std::uint32_t flags) {
    if (programClosing()) return 2;
    if (!strip) strip = getCurrentTabControl();
    if (!strip) return ZOLError(-1, u"CloseFileTab", kZolErrorNullParameter);
    if (!document) return reportFunctionError(-2, u"CloseFileTab", u"ficptr is NULL");

    std::uint32_t selection = 0;
    if (flags & kCloseTabNoPageSwitch) selection |= kSelectFromStrip;
    if (flags & kCloseTabQuiet) selection |= kSelectQuiet;
    if (flags & kCloseTabNoPreview) selection |= kSelectNoPreview;

    TabStrip* tabs = strip->tabs();
    int index = fileinfoclass::tabIndexOfDocument(strip, document);
    if (index < 0) index = tabs->currentIndex();
    const bool wasSelected = index == tabs->currentIndex();
    if (index < 0) return reportFunctionError(-7, u"CloseFileTab", u"tabindextoclose<0");

    std::int32_t result = 0;
    const bool modified = document->editDocument && document->editDocument->isModified();
    if (modified && !(flags & kCloseTabNoSave)) {
        int answer = kSaveAnswer;
        if (!(flags & kCloseTabSaveWithoutAsking)) {
            std::uint32_t select = selection | 0x1;
            if (!(flags & kCloseTabAllMode)) select |= kSelectIfNotSelected;
            const std::int32_t selected = selectTab(strip, document, nullptr, select);
            const bool changedOnDisk =
                selected == 1 || (selected == 2 && checkFileTimeChange(kFileTimeDetectOnly, nullptr) == 1);
            answer = askSaveChanges(*document, flags, changedOnDisk);
        }
        if (answer == kSaveAnswer || answer == kSaveAllAnswer) {
            const std::int32_t saved = saveFileTab(strip, document, nullptr, 0);
            if (saved == 1) return 1;
            if (saved < 0) return -3;
            if (answer == kSaveAllAnswer) result = 3;
        } else if (answer != kDontSaveAnswer) {
            return 1;
        }
    }
    if (flags & kCloseTabAskOnly) return result;

    StrStoreW name(u"");
    document->getName(name, fileinfoclass::kNameFileName);
    const std::u16string status = u"Closed \"" + std::u16string(name.view()) + u"\".";

    stopDocumentChecks(*document);
    std::uint32_t deleteFlags = tabinfoclass::kDeleteDocument;
    if (flags & kCloseTabAllMode) deleteFlags |= tabinfoclass::kKeepSelection;
    if (flags & kCloseTabNoPreview) deleteFlags |= 0x4;
    if (flags & kCloseTabQuiet) deleteFlags |= 0x1000;
    tabinfoclass::DeleteTab(tabStrips(), document, documentArray(), deleteFlags);
    document = nullptr;  // deleted

    if (!(flags & kCloseTabAllMode) && wasSelected && tabs->count() > 0)
        selectTabWithIndex(strip, index, nullptr, selection | kSelectCountAsChange);
    if (!(flags & kCloseTabNoPlaceholder)) UpdateTabControls();
    dropClosedPreview();
    // After the placeholder: selecting it shows its empty counts, which would clear the notice at once.
    if (!(flags & (kCloseTabQuiet | kCloseTabNoStatus))) showStatusMessage(status.c_str(), kStatusResult);
    updateMenus(kMenusAfterClose);
    return result;
}

void TZOLQEForm::FileCloseAllClick() {
    if (startupFinished()) CloseALLFiles(0);
}

std::int32_t TZOLQEForm::CloseAllTabFiles(TabControl* strip, std::uint32_t flags) {
    if (programClosing()) return 2;
    tabinfoclass* info = stripOf(strip);
    if (!info) return reportFunctionError(-1, u"CloseAllTabFiles", u"tabinfo is NULL");
    if (!info->documents) return reportFunctionError(-2, u"CloseAllTabFiles", u"filearray is NULL");
    std::uint32_t close = kCloseTabOfferCancel | kCloseTabAllMode | kCloseTabOfferSaveAll;
    if (flags & kCloseAllTabsNoQuestions) close |= kCloseTabNoSave;
    if (flags & kCloseAllTabsAskOnly) close |= kCloseTabAskOnly;
    if (flags & kCloseAllTabsNoPlaceholder) close |= kCloseTabNoPlaceholder;
    if (info->documents->inarray == 1) close &= ~kCloseTabOfferSaveAll;
    // Linear in the number of tabs: a modified document may ask or show a save dialog, the others close unseen.
    CleanClosing cleanClosing(*this, tabStrips());
    for (int index = strip->tabs()->count() - 1; index >= 0; --index) {
        const fileinfoclass* document = fileinfoclass::documentOfTab(strip, index);
        const bool modified = document && document->editDocument && document->editDocument->isModified();
        cleanClosing.set(!(close & kCloseTabAskOnly) && (!modified || (close & kCloseTabNoSave)));
        const std::int32_t closed = closeTabAt(strip, index, close);
        if (closed == 1) return 1;
        if (closed < 0) return -3;
        // "Save &All": every remaining modified document is saved without a question.
        if (closed == 3) close |= kCloseTabSaveWithoutAsking;
    }
    cleanClosing.set(false);
    if (!(flags & kCloseAllTabsNoPlaceholder)) UpdateTabControls();
    return 0;
}

std::int32_t TZOLQEForm::CloseALLFiles(std::uint32_t flags) {
    if (programClosing()) return 2;
    WaitCursor hourglass;
    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    if (options && (options->Flags40 & interfaceclass::kFlags40ResultsShown) && ui->ResultsPageControl &&
        ui->MessagesSheet)
        showResultsTab(ui->MessagesSheet);
    const bool helpTimerWasOn = ui->DynamicHelpTimer && ui->DynamicHelpTimer->isEnabled();
    if (ui->DynamicHelpTimer) ui->DynamicHelpTimer->setEnabled(false);
    struct RestoreTimer {
        ZolTimer* timer;
        bool on;
        ~RestoreTimer() {
            if (timer) timer->setEnabled(on);
        }
    } restore{ui->DynamicHelpTimer, helpTimerWasOn};

    tabinfoclass::Strips* strips = tabStrips();
    tabinfoclass* first = strips && strips->inarray > 0 ? strips->getPointer(0) : nullptr;
    if (!first) return reportFunctionError(1, u"CloseALLFiles", u"tabinfoarray is NULL");
    std::uint32_t tabFlags = 0;
    if (flags & kCloseNoQuestions) tabFlags |= kCloseAllTabsNoQuestions;
    if (flags & kCloseNoPlaceholder) tabFlags |= kCloseAllTabsNoPlaceholder;
    if (flags & kCloseAskOnly) tabFlags |= kCloseAllTabsAskOnly;
    // All strips show the same documents: closing the first strip's tabs closes them everywhere.
    const std::int32_t closed = CloseAllTabFiles(first->tabControl, tabFlags);
    const std::int32_t result = closed < 0 || closed == 1 ? 1 : 0;
    if (!(flags & kCloseNoPlaceholder)) UpdateTabControls();
    return result;
}

void TZOLQEForm::FileCloseCompleteClick() {
    if (!startupFinished()) return;
    DocumentRef current(getCurrentFileInfo());
    std::uint32_t closed = 0;
    std::uint32_t validated = 0;
    bool cancelled = false;
    fileinfoclass::DocumentArray* documents = documentArray();
    // From the last document down, closing each by the document itself rather than by a tab index, so a strip
    // whose tab order differed from the array's could not close the wrong one.
    for (std::uint32_t i = documents ? documents->extent() : 0; i-- > 0;) {
        if (i >= documents->extent()) continue;  // a placeholder may have been added meanwhile
        fileinfoclass* document = documents->getPointer(i);
        if (!document || !document->isChecked()) continue;
        ++validated;
        if (document->getInteger(fileinfoclass::kGetErrorsAndWarnings) != 0) continue;
        const bool wasCurrent = document == current.address();
        const std::int32_t result = CloseFileTab(ui->LMDTabControl1, document, kCloseTabOfferCancel | kCloseTabAllMode);
        if (result == 1) {
            cancelled = true;
            break;
        }
        if (result == 0 || result == 3) {
            ++closed;
            if (wasCurrent) current = DocumentRef();
        }
    }
    if (fileinfoclass* stillOpen = current.openIn(documentArray())) selectTab(nullptr, stillOpen, nullptr, 0);
    else selectTabWithIndex(nullptr, 0, nullptr, 0);
    std::u16string text = number(closed) + std::u16string(pluralString(u" document", closed).view()) + u" closed.";
    if (cancelled) {
        text += u" Operation canceled by user.";
    } else {
        text += joinText({u" ", number(validated), pluralString(u" document", validated).view(), u" validated."});
    }
    showStatusMessage(text.c_str(), kStatusResult);
}
