// tzolqeform_reload.cpp - TZOLQEForm's reload commands and the check for documents changed on disk, with the show
// and activation handlers that queue that check.
//
// Activation only queues "-CheckForFileTimeChange"; the idle handler runs it later, outside the activation event
// and never while a modal dialog is open, so a reload question cannot appear over another dialog.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/textsearch.h"
#include "document/fileinfoclass.h"
#include "editor/controlhelpers.h"
#include "editor/inserterclass.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QShowEvent>

#include <string>
#include <vector>

namespace {

/// Values of the editor configuration's DocChangeAction.
constexpr std::int32_t kDocChangeAsk = 1;
constexpr std::int32_t kDocChangeReload = 2;

/// Answers of the reload question: its custom buttons in the order added, and Cancel.
constexpr int kYesAnswer = 100;
constexpr int kNoAnswer = 101;

/// Answers of the "lose changes" question (KXTDInfo::kReloadButtons).
constexpr int kReloadAnswer = 100;
constexpr int kDontReloadAnswer = 101;

std::u16string quotedName(const fileinfoclass& document) {
    StrStoreW name(u"");
    document.getQuotedName(name, 1);
    return std::u16string(name.view());
}

/// Bits of checkFileTimeChange's in/out word: in, reload without asking or keep the text; out, the answers.
constexpr std::uint32_t kFileTimeWordReload = 0x1;
constexpr std::uint32_t kFileTimeWordKeep = 0x2;
constexpr std::uint32_t kFileTimeWordReloadAll = 0x1;
constexpr std::uint32_t kFileTimeWordCancelled = 0x4;
constexpr std::uint32_t kFileTimeWordReloaded = 0x8;
constexpr std::uint32_t kFileTimeWordNoPrompts = 0x10;

/// Bits of reloadDocument.
constexpr std::uint32_t kReloadOfferCancel = 0x1;
constexpr std::uint32_t kReloadValidateEvenIfCurrent = 0x8;

/// Bits of reloadAllDocuments.
constexpr std::uint32_t kReloadAllOnlyChanged = 0x1;     ///< only documents whose file changed
constexpr std::uint32_t kReloadAllCountOneMore = 0x2;    ///< the caller reloaded one already
constexpr std::uint32_t kReloadAllAskInSelection = 0x4;  ///< with 0x1: the tab selection asks
constexpr std::uint32_t kReloadAllKeepSelection = 0x8;   ///< do not go back to the current document

}  // namespace

void TZOLQEForm::FileReloadClick() {
    if (!startupFinished()) return;
    reloadDocument(getCurrentFileInfo(), kReloadOfferCancel);
}

void TZOLQEForm::FileReloadAllClick() { reloadAllDocuments(nullptr, 0); }

std::int32_t TZOLQEForm::reloadDocument(fileinfoclass* document, std::uint32_t flags) {
    if (!document) return kReloadNoDocument;
    if (!document->canReload()) {
        showTaskDialog(this, u"This document cannot be reloaded.", u"Zolvane: Can't Reload", kMbIconWarning,
                       u"Can't reload document.", nullptr);
        return kReloadCannot;
    }
    if (document->isBrowserSource()) {
        showStatusMessage(u"Reloading/refreshing source from the integrated web browser.", 0);
        WBRefreshBtnClick();
        return kReloadBrowserRefreshed;
    }
    // A file that grew on disk beyond what opens unasked is reloaded only after the same question as an open.
    if (document->hasFile && document->hasOwnFile() && checkFileSizeBeforeOpening(document->path.c_str()) != 0)
        return kReloadDeclined;
    const std::u16string name = quotedName(*document);
    if (document->isModified()) {
        selectTab(nullptr, document, nullptr, kSelectNested | kSelectNoPreview | kSelectIfNotSelected | 0x1);
        KXTDInfo info(this);
        info.flags |= KXTDInfo::kReloadButtons;
        if (!(flags & kReloadOfferCancel)) info.flags |= KXTDInfo::kNoCancel;
        info.defaultButton = 0;
        info.setFooterWarning(u"The changes will be lost if the document is reloaded.", 0);
        const std::u16string text = u"Lose changes and reload " + name + u"?";
        const int answer = showTaskDialog(this, text.c_str(), u"Zolvane: Reload Document?", kMbIconQuestion,
                                          u"Reload document?", &info);
        if (answer == kDontReloadAnswer) return kReloadDeclined;
        if (answer != kReloadAnswer) return kReloadCancelled;
    }
    const bool validated = document->getInfo(3) == 1;
    const int reloaded = document->reloadFromWeb();
    if (reloaded < 0) {
        // -2: the web request failed; -1: the file could not be read.
        std::u16string text = u"Error reloading " + name + u".";
        text += reloaded == -2 ? u" Could not reload from the web."
                               : u" The document may have been renamed, deleted, or moved.";
        showMessageDialog(this, text.c_str(), u"Zolvane: Error", kMessageError, u"Can't reload document.", nullptr);
    } else {
        updateStatusBar(kStatusBarFromArguments, !document->isModified(),
                        document->editDocument && document->editDocument->isReadOnly());
        const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
        if (validated && options && (options->Flags2V45 & interfaceclass::kFlags2V45ValidateOnReload)) {
            const DocumentRef reloaded(document);
            ValidateIt(nullptr, document, (flags & kReloadValidateEvenIfCurrent) ? 10 : 2, -1);
            // The check runs while the window's events go on: the document may have been closed meanwhile.
            if (!isOpenDocument(reloaded)) {
                updateTitle(nullptr, nullptr);
                return kReloadDone;
            }
        }
        StrStoreW encoding(u"");
        document->getEncodingName(encoding, 11);
        const std::u16string notice = document->unreadCharsetNotice();
        const std::u16string text = u"Reloaded " + name + std::u16string(encoding.view()) + notice;
        showStatusMessage(text.c_str(), notice.empty() ? kStatusResult : kStatusNotice);
    }
    updateTitle(nullptr, nullptr);
    return kReloadDone;
}

std::int32_t TZOLQEForm::checkFileTimeChange(std::uint32_t flags, std::uint32_t* inOut) {
    if (programClosing()) return 3;
    std::int32_t result = 0;
    fileinfoclass* current = getCurrentFileInfo();
    const DocumentRef currentHeld(current);
    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    fileinfoclass* document = nullptr;
    int state = 0;
    if ((flags & kFileTimeEveryDocument) && options && (options->Flags5 & interfaceclass::kFlags5CheckAllOnFocus)) {
        // The walk also stops at a gone file: its warning shows once (checkFileChanged forgets its time), so
        // walking past it would lose the warning for good. Later changes wait for the next check.
        if (fileinfoclass::DocumentArray* documents = documentArray())
            for (std::uint32_t i = 0; i < documents->extent(); ++i) {
                fileinfoclass* candidate = documents->getPointer(i);
                if (!candidate) continue;
                document = candidate;
                state = candidate->checkFileChanged(1);
                if (state == 1 || state == 2) break;
            }
    } else {
        flags &= ~kFileTimeEveryDocument;
        document = current;
        if (!document || !document->hasFile) return 0;
        state = document->checkFileChanged(1);
    }
    if (!document) return 0;

    if (state == 2) {
        const std::u16string text = u"Warning! Document " + quotedName(*document) +
                                    u" appears to no longer exist.\n\nIt may have been deleted, renamed, moved.\n\n"
                                    u"If this is a document on a networked drive then the network connection may "
                                    u"have failed.";
        showTaskDialog(this, text.c_str(), u"Zolvane: Warning", kMbIconWarning, u"Warning! Document gone.", nullptr);
        return 0;
    }
    if (state != 1) return 0;
    if (flags & kFileTimeDetectOnly) return 1;

    std::uint32_t word = inOut ? *inOut : 0;
    const std::int32_t action = prg && prg->editorConfig ? prg->editorConfig->DocChangeAction : kDocChangeAsk;
    bool reload = false;
    bool others = false;           // the other changed documents follow
    bool othersNoPrompts = false;  // ... without questions
    bool cancelled = false;
    bool switched = false;
    if (word & kFileTimeWordReload) {
        reload = true;
    } else if (word & kFileTimeWordKeep) {
    } else if (action == kDocChangeReload) {
        reload = true;
        othersNoPrompts = (flags & kFileTimeEveryDocument) != 0;
    } else if (action == kDocChangeAsk) {
        if (document != current) {
            selectTab(nullptr, document, nullptr, kSelectNested | kSelectNoPreview | 0x1);
            switched = true;
        }
        KXTDInfo info(this);
        info.flags |= KXTDInfo::kNoOk;
        info.addButton(u"&Yes");
        info.addButton(u"&No");
        int next = kNoAnswer + 1;
        int reloadAllAnswer = -1, noPromptsAnswer = -1;
        if ((flags & (kFileTimeOfferReloadAllToo | kFileTimeOfferReloadAll)) && !(flags & kFileTimeEveryDocument)) {
            info.addButton(u"Reload &All");
            reloadAllAnswer = next++;
        }
        if (flags & kFileTimeOfferReloadAllNoPrompts) {
            info.addButton(u"Reload All (No &Prompts)");
            noPromptsAnswer = next++;
        }
        if (flags & (kFileTimeOfferCancel | kFileTimeEveryDocument)) info.flags |= KXTDInfo::kCancel;
        const std::u16string text = u"Document " + quotedName(*document) + u" has changed on disk. Reload?";
        const int answer = showTaskDialog(this, text.c_str(), u"Zolvane: Reload Document?", kMbIconQuestion,
                                          u"Reload document?", &info);
        if (answer == kYesAnswer) {
            reload = true;
        } else if (answer == reloadAllAnswer) {
            reload = others = true;
            word |= kFileTimeWordReloadAll;
        } else if (answer == noPromptsAnswer) {
            reload = others = othersNoPrompts = true;
            word |= kFileTimeWordReloadAll | kFileTimeWordNoPrompts;
        } else if (answer != kNoAnswer) {
            cancelled = true;
            word |= kFileTimeWordCancelled;
        }
    }

    if (!cancelled) {
        if (reload) {
            result = 2;
            word |= kFileTimeWordReloaded;
            // Told not to lose the changes, the user keeps the text: the change is known as after "No".
            if (reloadDocument(document, switched ? kReloadValidateEvenIfCurrent : 0) == kReloadDeclined)
                document->setFileTime(document->path);
        } else {
            // The new time is accepted: the same change is not reported again.
            document->setFileTime(document->path);
        }
        if (inOut) *inOut = word;
        if ((others && (flags & kFileTimeOfferReloadAll)) || (flags & kFileTimeEveryDocument)) {
            std::uint32_t all = othersNoPrompts ? 0x3 : 0x7;
            if (switched) all |= 0x8;
            reloadAllDocuments(nullptr, all);
        }
    } else if (inOut) {
        *inOut = word;
    }
    if (switched && isOpenDocument(currentHeld)) selectTab(nullptr, current, nullptr, kSelectNested | 0x1);
    return result;
}

void TZOLQEForm::FormShow() {
    if (programClosing()) return;
    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    if (options && (options->Flags40 & interfaceclass::kFlags40Maximised)) setFormWindowState(this, 2);
    if (ui->ResultsPageControl && ui->MessagesSheet) showResultsTab(ui->MessagesSheet);
    if (ui->ResultsListView) ui->ResultsListView->hide();
    if (!ui->MessagesPanel || !ui->MessagesSheet) return;
    if (ui->MessagesPanel->parentWidget() != ui->MessagesSheet) {
        ui->MessagesPanel->setParent(ui->MessagesSheet);
        if (ui->MessagesSheet->layout()) ui->MessagesSheet->layout()->addWidget(ui->MessagesPanel);
    }
    ui->MessagesPanel->raise();
    ui->MessagesPanel->show();
}

void TZOLQEForm::FormActivate() {
    if (programClosing() || !prg || !prg->runtimeState) return;
    loadInserters(prg->runtimeState->inserters.get(), kLoadInsertersFollowBits);
    prg->runtimeState->addCommand(u"-CheckForFileTimeChange", volatileclass::kCommandOnce);
}

void TZOLQEForm::ApplicationActivate() {
    if (QApplication::activeWindow() == this) FormActivate();
}

void TZOLQEForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Destroying) FormActivate();
}

void TZOLQEForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !Destroying) FormShow();
}

void TZOLQEForm::reloadAllDocuments(QObject* sender, std::uint32_t flags) {
    (void)sender;
    if (!startupFinished()) return;
    const DocumentRef current(getCurrentFileInfo());
    // 0x608006 is nested (the changed-on-disk check of a tab selection calls this from inside that selection),
    // passes the check's Cancel and "Reload All (No &Prompts)" bits and lets the selection ask.
    std::uint32_t selection =
        ((flags & kReloadAllOnlyChanged) && (flags & kReloadAllAskInSelection)) ? 0x608006 : 0x7;
    std::uint32_t count = 0;
    bool cancelled = false;
    ReloadAllRunning = 1;
    struct RunningGuard {
        std::uint8_t& running;
        ~RunningGuard() { running = 0; }
    } guard{ReloadAllRunning};
    // The loop acts by document, each selected through its own tab whatever its index, so it holds even where a
    // strip's tab order and the array's differ; a document closed meanwhile is skipped.
    std::vector<DocumentRef> order;
    if (fileinfoclass::DocumentArray* documents = documentArray())
        for (std::uint32_t i = 0; i < documents->extent(); ++i)
            if (fileinfoclass* document = documents->getPointer(i)) order.emplace_back(document);
    for (const DocumentRef& held : order) {
        fileinfoclass* document = held.openIn(documentArray());
        if (!document || !document->canReload()) continue;
        if ((flags & kReloadAllOnlyChanged) && document->checkFileChanged(0) != 1) continue;
        std::uint32_t word = 0;
        selectTab(getCurrentTabControl(), document, &word, selection);
        if (selection & 0x1) {
            const std::int32_t answer = reloadDocument(document, kReloadOfferCancel);
            if (answer == kReloadCancelled) {
                cancelled = true;
                break;
            }
            if (answer == kReloadDone) ++count;
            // Kept changes answer this change on disk: the next check does not ask about it again.
            if (answer == kReloadDeclined && (flags & kReloadAllOnlyChanged) && isOpenDocument(held))
                document->setFileTime(document->path);
        } else {
            if (word & kFileTimeWordCancelled) {
                cancelled = true;
                break;
            }
            if (word & kFileTimeWordReloaded) ++count;
            if (word & kFileTimeWordNoPrompts) selection |= 0x1;
        }
    }
    ReloadAllRunning = 0;
    if (fileinfoclass* stillOpen = current.openIn(documentArray()); stillOpen && !(flags & kReloadAllKeepSelection))
        selectTab(nullptr, stillOpen, nullptr, 0x8006);
    if (flags & kReloadAllCountOneMore) ++count;
    const std::string number = std::to_string(count);
    std::u16string text(number.begin(), number.end());
    text += pluralString(u" document", count).view();
    text += u" reloaded.";
    if (cancelled) text += u" Operation canceled by user.";
    showStatusMessage(text.c_str(), kStatusResult);
}
