// tzolqeform_documents.cpp - TZOLQEForm's open documents: the two document tab strips, selecting, opening and
// closing documents, their saved state, the open-documents list and the last open files.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "document/tabinfoclass.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "core/pointerarraymanagert.h"
#include "core/textsearch.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "document/filetypes.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "editor/flashlineclass.h"
#include "platform/base/shellopen.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/costlimits.h"
#include "program/errorreports.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/pathreference.h"
#include "support/stringarraystorew.h"
#include "web/openfromweb.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Opens, selects, lists and closes the form's documents across two tab strips. buildDocumentStrips
// has to run first, because it stores each strip's record in its tab control's tag, where stripOf
// finds it. AddNewFileTab turns a request into a loaded document, puts it in the shared document
// array, gives it a tab and passes it to selectTab, which attaches it to the strip's editor and
// refreshes title, status and results. TabSelection's flags and SelectTabDepth keep the tab and
// focus events raised on the way from starting further selections. The open-documents list mirrors
// the same array by document address.
fileinfoclass::DocumentArray* documentArray() {
    return prg && prg->runtimeState ? prg->runtimeState->documents.get() : nullptr;
}

// Null until buildDocumentStrips has created the array, and when the program has no run-time
// state.
tabinfoclass::Strips* tabStrips() { return prg && prg->runtimeState ? prg->runtimeState->tabStrips.get() : nullptr; }

// Reads back the record address that buildDocumentStrips stored in the tag as an integer. A null
// control gives null, so callers need one test for both cases.
tabinfoclass* stripOf(const TabControl* control) {
    return control ? reinterpret_cast<tabinfoclass*>(control->tag()) : nullptr;
}

namespace {

/// Why path could not be opened, as an errno value: from what stands at the path, else from opening it once more.
/// TZOLQEForm::kOpenErrorNotRegularFile for a pipe, a device or a socket; kOpenErrorUnreadable when it opens now
/// (reading or decoding it failed).
int openFailureError(const StrStoreW& path) {
    // The system calls below take byte strings, while the program keeps its paths in UTF-16.
    const std::string name = utf16ToUtf8(path.view());
    struct stat info {};
    // stat follows symbolic links: a link is judged by its target, and a link to nothing gives
    // ENOENT.
    if (::stat(name.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // Answered before the open below, so that a pipe or a device is not opened merely to find a
    // reason.
    if (!S_ISREG(info.st_mode)) return TZOLQEForm::kOpenErrorNotRegularFile;
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since stat;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return TZOLQEForm::kOpenErrorUnreadable;
}

// The bits go straight to getName, so one helper serves both the caption column and the full name
// column.
QString columnText(fileinfoclass& document, std::uint32_t bits) {
    StrStoreW text(u"");
    return toQString(document.getName(text, bits));
}

/// Row texts of a document: caption, parser, results, full name.
void fillOpenedRow(ReportListItem& item, fileinfoclass& document) {
    item.caption = columnText(document, fileinfoclass::kNameCaption);
    // This string can be null for a document; the column then gets empty text.
    const char16_t* results = document.getString(3);
    item.subItems = QStringList{toQString(document.getFileTypeName()), toQString(results ? results : u""),
                                columnText(document, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress)};
    // Rows are found again by this address when they are refreshed, removed or redirected, since
    // captions can repeat. The row does not own the document.
    item.data = &document;
}

/// Lets a list's column headers be clicked and hands each click's column to sort.
template <class Sort>
void onColumnClick(ReportListView* list, QObject* context, Sort sort) {
    if (!list) return;
    list->header()->setSectionsClickable(true);
    // Qt drops the connection when context is destroyed, so a sort that captured the form cannot
    // run after it.
    QObject::connect(list->header(), &QHeaderView::sectionClicked, context, sort);
}

/// Flag of findTextEx: ignore case.
constexpr std::uint32_t kFindTextIgnoreCase = 0x4;

/// "http:" or "https:" at the start, in any letter case.
bool isWebAddress(const char16_t* path) {
    // findTextEx gives the position of the match, so only 0 means "at the start": "HTTP:x" gives
    // 0, while "/tmp/http:x" gives 5 and is treated as a local path.
    return findTextEx(path, u"http:", kFindTextIgnoreCase) == 0 ||
           findTextEx(path, u"https:", kFindTextIgnoreCase) == 0;
}

/// The flags of a strip's change event: the strip moved already, a change, disk-check bits 0x4 and 0x20.
constexpr std::uint32_t kSelectOnStripChange = 0x492000;

/// Bit of TabChangeFlags: a tab change by the user (or selectTab's focusing step) is running.
constexpr std::uint32_t kTabChangeByUser = 0x1;

}  // namespace

// Joins path and reason into one full sentence. ENOENT for "/a/b" gives: Cannot open "/a/b": it
// does not exist.
std::u16string TZOLQEForm::openFailedText(std::u16string_view path, int error) {
    return u"Cannot open \"" + std::u16string(path) + u"\": " + openFailureReason(error) + u".";
}

// Takes errno values and the form's own two codes through the same int, so those codes must not
// equal an errno listed here. The reason is a lower-case clause without a full stop, because
// openFailedText and loadWithRetry put it after a colon and add the stop themselves.
std::u16string TZOLQEForm::openFailureReason(int error) {
    std::u16string reason;
    switch (error) {
    case ENOENT:
    // ENOTDIR arises when an earlier part of the path is a plain file: "/a.txt/b" cannot exist
    // while "/a.txt" is a file.
    case ENOTDIR: reason = u"it does not exist"; break;
    case EISDIR: reason = u"it is a folder"; break;
    case EACCES:
    case EPERM: reason = u"permission denied"; break;
    case kOpenErrorNotRegularFile: reason = u"it is not a regular file"; break;
    case kOpenErrorUnreadable: reason = u"it cannot be read"; break;
    default:
        // The system's text ("Input/output error") continues the sentence in lower case.
        reason = utf8ToUtf16(std::strerror(error));
        // Only an ASCII capital is lowered, by its distance from 'A': 'I' is 73, and 73 - 65 + 97
        // = 105 is 'i'. Text that starts with another character stays as it is.
        if (!reason.empty() && reason[0] >= u'A' && reason[0] <= u'Z')
            reason[0] = static_cast<char16_t>(reason[0] - u'A' + u'a');
        break;
    }
    return reason;
}

// Ties each pane's tab control, panel and editor together in one record, the first strip before
// the second. It is meant to run once, after the form's controls and the document array exist: a
// second run would push two more records and point the tags at them.
void TZOLQEForm::buildDocumentStrips() {
    if (!prg || !prg->runtimeState) return;
    volatileclass& state = *prg->runtimeState;
    if (!state.tabStrips) state.tabStrips = std::make_unique<PointerArrayManagerT<tabinfoclass>>();
    const struct {
        TabControl* control;
        Panel* panel;
        EditView* view;
    } panes[] = {{ui->LMDTabControl1, ui->TabControl1Panel, ui->LMDEdit1},
                 {ui->LMDTabControl2, ui->TabControl2Panel, ui->LMDEdit2}};
    for (const auto& pane : panes) {
        auto record = std::make_unique<tabinfoclass>(pane.control, pane.panel);
        // A plain copy of the array's address. If the array did not exist yet, this stays null and
        // selectTabWork refuses the strip with -4.
        record->documents = state.documents.get();
        record->editView = pane.view;
        // The unique_ptr keeps the record until push has returned, so an exception there still
        // frees it. Afterwards the record lives on in the array.
        state.tabStrips->push(record.get());
        tabinfoclass* strip = record.release();
        // A pane without a control keeps its record in the array, which is why UpdateTabControls
        // tests tabControl before using it.
        if (!pane.control) continue;
        pane.control->setTag(reinterpret_cast<std::intptr_t>(strip));
        // The handlers outlive the panes table, so they capture this pointer by value and not the
        // loop's reference.
        TabControl* control = pane.control;
        // The handler's index is ignored, because TabControlChange asks the strip for its current
        // tab again.
        control->tabs()->setChangeHandler([this, control](int) { TabControlChange(control); });
        connect(control->tabs(), &QTabBar::tabMoved, this,
                [this, control](int from, int to) { documentTabMoved(control, from, to); });
    }
}

// Null means that there is no current strip or that it has no tabs; callers have to expect both.
fileinfoclass* TZOLQEForm::getCurrentFileInfo() const {
    TabControl* strip = getCurrentTabControl();
    if (!strip) return nullptr;
    TabStrip* tabs = strip->tabs();
    if (tabs->count() == 0) return nullptr;
    // A strip can have tabs and none of them current. The first is then made current, so this
    // getter can change the strip although it is const.
    if (tabs->currentIndex() < 0) tabs->selectTab(0);
    return fileinfoclass::documentOfTab(strip, tabs->currentIndex());
}

// Turns an index into a document and leaves the selecting to selectTab. It returns 6 while tab
// switching is off, 4 for a strip without tabs, a negative value for an error, and otherwise
// selectTab's own result.
std::int32_t TZOLQEForm::selectTabWithIndex(TabControl* control, int index, std::uint32_t* inOut,
                                            std::uint32_t flags) {
    if (!TabSelection.TabSwitchingEnabled) return 6;
    if (!control) control = getCurrentTabControl();
    if (!control) return ZOLError(-1, u"selectTabWithIndex", kZolErrorNullParameter);
    const TabStrip* tabs = control->tabs();
    const int count = tabs->count();
    if (count == 0) return 4;
    // Brings the index into range. With three tabs, 7 becomes 2. A negative index means the
    // current tab, or tab 0 if none is current, so -1 with tab 1 current gives 1.
    if (index >= count) index = count - 1;
    if (index < 0) index = std::max(tabs->currentIndex(), 0);
    return selectTab(control, fileinfoclass::documentOfTab(control, index), inOut, flags);
}

// Lets one selection run at a time. Moving the strip or the focus in selectTabWork raises events
// that can lead back here, and such a nested call gets 5 unless it carries kSelectNested.
std::int32_t TZOLQEForm::selectTab(TabControl* control, fileinfoclass* document, std::uint32_t* inOut,
                                   std::uint32_t flags) {
    if (!TabSelection.TabSwitchingEnabled) return 6;
    if (SelectTabDepth > 0 && !(flags & kSelectNested)) return 5;
    ++SelectTabDepth;
    // The destructor lowers the depth on return and on an exception alike. A depth left above zero
    // would make later selections without kSelectNested fail with 5.
    struct DepthGuard {
        ~DepthGuard() { --SelectTabDepth; }
    } guard;
    return selectTabWork(control, document, inOut, flags);
}

// Finds the tab, attaches the document to the strip's editor, moves the strip, then refreshes
// status, focus, title and results, and at the end looks for a change on disk. It returns 0 when
// done, 1 when the disk check answered 1, 2 if the tab was selected already, 3 while closing, 4
// without tabs, 6 while switching is off, and a negative value for an error.
std::int32_t TZOLQEForm::selectTabWork(TabControl* control, fileinfoclass* document, std::uint32_t* inOut,
                                       std::uint32_t flags) {
    if (programClosing()) return 3;
    if (!TabSelection.TabSwitchingEnabled) return 6;
    if (!document) return reportFunctionError(-2, u"selectTabWork", u"ficptr is NULL");
    // Hiding a tab must not pull the focus into the editor, so it implies the flag that skips the
    // focusing step.
    if (flags & kSelectHideTab) flags |= kSelectFromStrip;
    TabControl* current = getCurrentTabControl();
    if (!control) control = current;
    if (!control) return ZOLError(-1, u"selectTabWork", kZolErrorNullParameter);
    TabStrip* tabs = control->tabs();
    const int count = tabs->count();
    if (count == 0) return 4;
    // The title, the results and the first and last buttons belong to the current strip; a
    // selection in the other strip has to leave them alone.
    const bool isCurrent = control == current;
    // If the strip has already moved by itself, its current index equals the target and the
    // comparison below sees no difference. The caller reports the change through this flag
    // instead.
    bool changed = (flags & kSelectCountAsChange) != 0;
    std::int32_t result = 0;

    // A document without a tab in this strip gives -1 and falls back to the current tab, then to
    // tab 0. As count is at least 1 here, the index ends between 0 and count - 1.
    int index = fileinfoclass::tabIndexOfDocument(control, document);
    if (index >= count) index = count - 1;
    if (index == -1) index = tabs->currentIndex();
    if (index < 0) index = 0;

    tabinfoclass* strip = stripOf(control);
    if (!strip) return reportFunctionError(-3, u"selectTabWork", u"tabinfo is NULL");
    if (!strip->documents) return reportFunctionError(-4, u"selectTabWork", u"filearray is NULL");

    // For an already selected tab, at most the editor page is brought forward; the disk check and
    // the refreshes are skipped. The result 2 is not negative, so callers that test for an error
    // take it as success.
    if ((flags & kSelectIfNotSelected) && index == tabs->currentIndex()) {
        if (!(flags & kSelectFromStrip) && !editorPageShown()) showEditorPage();
        return 2;
    }

    // The editor gets its document before the strip moves, so code run by the strip's change finds
    // the new text already in the view.
    if (!(flags & kSelectHideTab) && !tabinfoclass::ShowsDocument(strip, document)) {
        // Running line flashes belong to the text still shown, so they are removed for this view
        // before its document is exchanged.
        if (strip->editView && prg->runtimeState->lineFlashes && prg->runtimeState->lineFlashes->inarray > 0)
            removeForView(*prg->runtimeState->lineFlashes, strip->editView);
        attachDocumentToView(strip, document);
    }

    if (!(flags & kSelectStripChanged)) {
        if (!(flags & kSelectHideTab)) {
            // Selecting a tab also undoes an earlier hiding of it.
            tabs->setTabVisible(index, true);
            if (tabs->currentIndex() != index) {
                if ((flags & kSelectViaFirstTab) && true) tabs->selectTab(0);
                tabs->selectTab(index);
                changed = true;
            }
        } else if (tabs->isTabVisible(index)) {
            tabs->setTabVisible(index, false);
        }
        // The buttons depend on the current index and on which tabs are visible, and both may just
        // have changed.
        if (isCurrent) updateFirstLastTabButtons(control);
    }

    if (changed && !(flags & kSelectQuiet)) {
        // A document without an editor document is reported as unmodified and writable.
        const EditDocument* edit = document->editDocument;
        updateStatusBar(kStatusBarFromArguments, !edit || !edit->isModified(), edit && edit->isReadOnly());
    }
    document->updateModifiedState();

    // The bit is set only around the focusing: EditEnter tests it and then leaves out the
    // selection it would otherwise start when the editor receives the focus.
    if (!(flags & kSelectFromStrip)) {
        TabSelection.TabChangeFlags |= kTabChangeByUser;
        if (!editorPageShown()) showEditorPage();
        if (ui->ActiveEditView) setActiveControlSafe(this, ui->ActiveEditView);
        TabSelection.TabChangeFlags &= ~kTabChangeByUser;
    }

    if (isCurrent && changed) {
        // The title, the results window and the counts show the document now current, or its plain "not
        // checked yet" state: never the results of the document shown before.
        updateTitle(control, nullptr);
        refreshResultsView(document, 0, 0);
        if (!(flags & kSelectQuiet)) showResultCounts();
    }

    if (!(flags & kSelectHideTab)) {
        // Bit 0 passes through, and bits 18 to 22 move down to 1 to 5. For kSelectOnStripChange,
        // 0x492000 >> 17 is 0x24, and masked with 0x3E it stays 0x24, which is the bits 0x20 and
        // 0x4. Bit 17 would land on bit 0 and is masked out.
        std::uint32_t check = (flags & 0x1) | ((flags >> 17) & 0x3E);
        if (checkFileTimeChange(check, inOut) == 1) result = 1;
    }
    // Without interface settings, neither the browser's source tab nor the preview is touched. The
    // preview is loaded again only for the current strip and only if it does not show this
    // document already, so selecting the same document twice does not reload the page.
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (changed && settings && (settings->Flags4 & interfaceclass::kFlags4HideBrowserSourceTab))
        showWBSourceTab(kSourceTabUnlessCurrent | kSourceTabFindOnly | kSourceTabKeepPage);
    // The preview follows the current document.
    if (isCurrent && !(flags & kSelectNoPreview) && settings &&
        (settings->Flags40 & interfaceclass::kFlags40WebBrowser) &&
        (settings->Flags2V45 & interfaceclass::kFlags2V45BrowserPreviewMode) && browserExists() &&
        browserPreviewDocument() != document && isWebBrowserShown() &&
        canPreviewInBrowser(document, u"", kPreviewDocument | kPreviewNeedsText))
        NavigateBrowser(u"", kNavNoStop | kNavPreviewCopy | kNavRestartTimer | kNavSetAddressBox | kNavNoSwitchOn);
    return result;
}

// Answers a change that the strip has already made. While the selection and the focus move, the
// bit keeps EditEnter from selecting again.
void TZOLQEForm::TabControlChange(TabControl* control) {
    TabSelection.TabChangeFlags |= kTabChangeByUser;
    // A null control passes -1, which selectTabWithIndex reads as the current tab of the current
    // strip.
    selectTabWithIndex(control, control ? control->tabs()->currentIndex() : -1, nullptr, kSelectOnStripChange);
    // AddNewFileTab clears FocusEditorOnTabChange for a request with kNoFocus, so a document
    // opened that way does not take the focus here.
    if (stripOf(control) && TabSelection.FocusEditorOnTabChange) focusControlWhenActive(stripOf(control)->editView);
    TabSelection.TabChangeFlags &= ~kTabChangeByUser;
}

// The tab bar has already moved the tab when this runs. MoveTab gets the same two positions along
// with the strip records and the document array, and a nonzero answer leaves the list and the
// buttons as they were.
void TZOLQEForm::documentTabMoved(TabControl* control, int from, int to) {
    if (programClosing() || !prg || !prg->runtimeState) return;
    if (tabinfoclass::MoveTab(tabStrips(), documentArray(), control, from, to) != 0) return;
    // Flag 1 rebuilds the list even while its panel is hidden, so that it shows the new order when
    // it appears.
    refillOpenedList(1);
    for (TabControl* strip : {ui->LMDTabControl1, ui->LMDTabControl2})
        if (strip) updateFirstLastTabButtons(strip);
}

// A strip without an editor is not an error: the call does nothing.
void TZOLQEForm::attachDocumentToView(tabinfoclass* strip, fileinfoclass* document) {
    if (!strip || !document || !strip->editView) return;
    setViewDocument(strip->editView, document->editDocument);
}

// The loop leaves out the last tab, which is the answer when no earlier one is visible. With four
// tabs and the first two hidden the result is 2; with the first three hidden it is 3, untested. An
// empty strip gives 0, so the result does not prove that a tab exists.
int TZOLQEForm::firstVisibleTabIndex(const TabControl* control) const {
    if (!control) return 0;
    const TabStrip* tabs = control->tabs();
    const int count = tabs->count();
    for (int i = 0; i < count - 1; ++i)
        if (tabs->isTabVisible(i)) return i;
    return std::max(count - 1, 0);
}

// The mirror of firstVisibleTabIndex: it searches down to tab 1 and falls back on tab 0 untested.
// With four tabs and the last one hidden it gives 2.
int TZOLQEForm::lastVisibleTabIndex(const TabControl* control) const {
    if (!control) return 0;
    const TabStrip* tabs = control->tabs();
    for (int i = tabs->count() - 1; i >= 1; --i)
        if (tabs->isTabVisible(i)) return i;
    return 0;
}

// A button is enabled only if it would lead to another visible tab. With tab 0 hidden and tab 1
// current, the first visible index is 1, 1 > 1 fails, and the first button is off.
void TZOLQEForm::updateFirstLastTabButtons(TabControl* control) {
    if (!control) control = getCurrentTabControl();
    if (!control) return;
    const int index = control->tabs()->currentIndex();
    if (ui->FirstTabBtn) ui->FirstTabBtn->setEnabled(index > 0 && index > firstVisibleTabIndex(control));
    if (ui->LastTabBtn)
        ui->LastTabBtn->setEnabled(control->tabs()->count() > 1 && index < lastVisibleTabIndex(control));
}

// Moves through the current strip by tab index, hidden tabs included, and wraps at both ends.
// Nothing happens before startup is finished.
void TZOLQEForm::stepDocument(int step, bool fromBrowserButton) {
    if (!startupFinished()) return;
    TabControl* control = getCurrentTabControl();
    if (!control) return;
    const int count = control->tabs()->count();
    if (count == 0) return;
    // With three tabs, a step of 1 from tab 2 gives 3 and wraps to 0, and a step of -1 from tab 0
    // gives -1 and wraps to 2. This suits single steps: a longer one would land on the first or
    // last tab, not the matching distance in.
    int index = control->tabs()->currentIndex() + step;
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    // In a strip with one tab the step wraps onto the same tab; kSelectIfNotSelected then ends the
    // selection early with 2.
    selectTabWithIndex(control, index, nullptr, fromBrowserButton ? 0x42 : kSelectIfNotSelected);
}

// sender is tested first because the button pointer may be null too, and two null pointers would
// compare equal.
void TZOLQEForm::ViewNextDocumentClick(QObject* sender) { stepDocument(1, sender && sender == ui->WBForwardBtn); }

void TZOLQEForm::ViewPreviousDocumentClick(QObject* sender) { stepDocument(-1, sender && sender == ui->WBBackBtn); }

void TZOLQEForm::FirstTabBtnClick() {
    TabControl* control = getCurrentTabControl();
    // With flags 0 the selection also brings the editor page forward and moves the focus to the
    // active editor.
    if (control) selectTabWithIndex(control, firstVisibleTabIndex(control), nullptr, 0);
}

void TZOLQEForm::LastTabBtnClick() {
    TabControl* control = getCurrentTabControl();
    if (control) selectTabWithIndex(control, lastVisibleTabIndex(control), nullptr, 0);
}

// Gives each strip that has no tab an empty placeholder document. Strips with tabs are passed
// over, so a repeated call adds nothing to them. It stops at the first error and returns that
// error.
std::int32_t TZOLQEForm::UpdateTabControls() {
    if (programClosing()) return 1;
    tabinfoclass::Strips* strips = tabStrips();
    if (!strips || strips->inarray == 0)
        return reportFunctionError(-1, u"UpdateTabControls", u"no tabs in tabinfoarray");
    bool created = false;
    // The loop covers the array's extent and tests each pointer, as a slot may be empty.
    for (std::uint32_t i = 0; i < strips->extent(); ++i) {
        tabinfoclass* strip = strips->getPointer(i);
        if (!strip || !strip->tabControl || strip->tabControl->tabs()->count() > 0 || programClosing()) continue;
        // kPlaceholder marks the document as the startup one, which closeUntouchedPlaceholder
        // removes when a second tab appears beside it and it has not been edited.
        AddNewFileTabParmClass request(nullptr,
                                       AddNewFileTabParmClass::kNoPreview | AddNewFileTabParmClass::kPlaceholder);
        request.tabControl = strip->tabControl;
        const std::int32_t opened = AddNewFileTab(request);
        if (opened < 0) return opened;
        created = true;
        if (startupFinished() && ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
    }
    // One title update after the loop serves the strips filled in it.
    if (created) updateTitle(nullptr, nullptr);
    return 0;
}

void TZOLQEForm::copyDocumentPath(fileinfoclass* document) {
    if (!document) return;
    StrStoreW text(u"");
    document->getName(text, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress | fileinfoclass::kNameNoUntitled);
    // Without a path or an address the clipboard keeps its contents, and the user gets a message
    // instead.
    if (text.isEmpty()) {
        showStatusMessage(u"Path NOT copied. Is a full path available?", kStatusError | kStatusBeep);
        return;
    }
    QGuiApplication::clipboard()->setText(toQString(text));
    showStatusMessage(u"Path copied.", kStatusResult);
}

// Opens the folder that holds the document's file. The path is taken apart only after it has
// proved to be a local one.
void TZOLQEForm::openDocumentLocation(fileinfoclass* document) {
    if (!document) return;
    StrStoreW text(u"");
    document->getName(text, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress | fileinfoclass::kNameNoUntitled);
    if (text.isEmpty()) {
        showStatusMessage(u"Can't get the path. Is a full path available?", kStatusError | kStatusBeep);
        return;
    }
    // Local files here are absolute "/" paths; a web address or a network path is no folder to open.
    if (text.view().substr(0, 1) != u"/" || text.view().substr(0, 2) == u"//") {
        showStatusMessage(u"Not a local file.", kStatusError | kStatusBeep);
        return;
    }
    text.removeLastPathSegment(StrStoreW::kPathModeSlash);
    // For a file directly under the root, such as "/a.txt", cutting off the name can leave
    // nothing; the root folder is meant then.
    if (text.isEmpty()) text.setString(u"/");
    shellOpen(std::u16string(text.view()));
    const std::u16string message = u"Opened \"" + std::u16string(text.view()) + u"\".";
    showStatusMessage(message.c_str(), 0);
}

void TZOLQEForm::FileCopyPathToClipboardClick() { copyDocumentPath(getCurrentFileInfo()); }

void TZOLQEForm::FileOpenFileLocationClick() { openDocumentLocation(getCurrentFileInfo()); }

// Runs when the menu opens, so the command's state is worked out for the document current at that
// moment.
void TZOLQEForm::MainFileSubmenuPopup() {
    const fileinfoclass* document = getCurrentFileInfo();
    if (ui->FileOpenFileLocation)
        ui->FileOpenFileLocation->setEnabled(document && !document->path.isEmpty() && !document->isWebOnly());
}

// Compares the stored path text exactly, so "/a/B" and "/a/b" are two documents. Null or empty
// text finds nothing, and a document opened as a copy is not found by its source because
// AddNewFileTab leaves its path unset. strip, if given, receives the current strip before the
// search, also when the result is null.
fileinfoclass* TZOLQEForm::findOpenDocument(const char16_t* path, TabControl** strip) const {
    if (strip) *strip = getCurrentTabControl();
    if (programClosing() || !path || !*path) return nullptr;
    const std::u16string_view wanted(path);
    if (fileinfoclass::DocumentArray* documents = documentArray())
        for (std::uint32_t i = 0; i < documents->extent(); ++i)
            if (fileinfoclass* document = documents->getPointer(i); document && document->path.view() == wanted)
                return document;
    return nullptr;
}

// Returns 0 to go on with the opening and 1 to stop it. Above the configured limit the user is
// asked; above the editor's fixed maximum there is only a message.
std::int32_t TZOLQEForm::checkFileSizeBeforeOpening(const char16_t* path) {
    QWidget* owner = this;
    const QFileInfo file(toQString(path));
    // A missing file or a folder passes here, so that loadWithRetry can name the real reason when
    // the load fails.
    if (!file.isFile()) return 0;
    constexpr std::int64_t kMegabyte = 1024 * 1024;
    const std::int64_t size = file.size();
    const std::int32_t limit = costLimits().OpenFileSizeLimit;
    // The limit is in megabytes and is multiplied in 64 bits: 2048 MB is 2147483648 bytes, one
    // more than a signed 32-bit number holds.
    if (size <= std::int64_t{limit} * kMegabyte) return 0;
    // Rounds up, so the shown size never equals a limit it exceeds. For a limit of 100 MB, a file
    // of 104857601 bytes gives (104857601 + 1048575) / 1048576 = 101, not 100.
    const std::u16string megabytes = utf8ToUtf16(std::to_string((size + kMegabyte - 1) / kMegabyte));
    const std::u16string where = u"\n\nThe file is \"" + std::u16string(path) + u"\".";
    // Tested before the question is built, since a Yes could not make such a file fit.
    if (size > std::int64_t{CostLimits::kMaxOpenFileSizeLimit} * kMegabyte) {
        // The editor's positions are 32-bit: such a file cannot be held, whatever the memory.
        const std::u16string text = u"This file is " + megabytes +
                                    u" MB: the editor cannot hold a document larger than " +
                                    utf8ToUtf16(std::to_string(CostLimits::kMaxOpenFileSizeLimit)) + u" MB." +
                                    where;
        showTaskDialog(owner, text.c_str(), u"Zolvane: File Too Large", kMbIconError, u"The file is too large to open.",
                       nullptr);
        return 1;
    }
    const std::u16string text = u"This file is " + megabytes + u" MB, more than the " +
                                utf8ToUtf16(std::to_string(limit)) +
                                u" MB above which files open only after this question. Opening it may take a long "
                                u"time and needs several times its size in memory." +
                                where + u"\n\nOpen it anyway?";
    // Only a Yes opens the file; a dialog ended in another way counts as a No.
    return showTaskDialog(owner, text.c_str(), u"Zolvane: Open a Large File?", kMbButtonsYesNo | kMbIconQuestion,
                          u"Open this large file?", nullptr) == kIdYes
               ? 0
               : 1;
}

// Opens a file, a copy, a web address or a new empty document. The refusals and questions come
// first, then loading, the document array, the tab, the selection and the optional validation. It
// returns 0 when opened, when open already, or when a web fetch has started; positive values when
// the user or the program's state stopped it; negative values for errors. After a load that
// failed, no tab is left behind.
std::int32_t TZOLQEForm::AddNewFileTab(AddNewFileTabParmClass& request) {
    using P = AddNewFileTabParmClass;
    // A request handed over with kOpenWebRequest is owned from here on, freed on every path without a transfer.
    std::unique_ptr<fileinfoextraclass> webRequest =
        (request.flags & P::kOpenWebRequest) ? std::move(request.webRequest) : nullptr;
    if (programClosing()) return 3;
    // Set before a tab is added or selected, because TabControlChange reads it when the strip
    // changes.
    TabSelection.FocusEditorOnTabChange = (request.flags & P::kNoFocus) ? 0 : 1;
    // Request flags and selection flags are separate sets of bits, so each one that matters is
    // translated by name.
    std::uint32_t selection = 0;
    if (request.flags & P::kNoPreview) selection |= kSelectNoPreview;
    if (request.flags & P::kQuiet) selection |= kSelectQuiet;
    if (request.flags & P::kBrowserSource) selection |= kSelectFromStrip;
    const char16_t* path = request.path && *request.path ? request.path : nullptr;
    const std::u16string pathText = webRequest ? std::u16string(webRequest->url.view())
                                               : std::u16string(path ? path : u"");

    // Here a match anywhere in the path counts, in any letter case: "/tmp/~ZOL_1" gives 5, which
    // is not negative, and leads to the question.
    if (!pathText.empty() && findTextEx(pathText.c_str(), u"~zol_", kFindTextIgnoreCase) >= 0) {
        const std::u16string text =
            u"This appears to be a Zolvane temporary file.\n\nThe file is \"" + pathText + u"\".";
        if (showTaskDialog(this, text.c_str(), u"Zolvane: Open this Document?",
                           kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground, u"Open this file anyway?",
                           nullptr) != kIdYes)
            return 4;
    }

    // An address is fetched to a local file first, and that file is opened when the fetch
    // completes. A 0 from this branch therefore says that the fetch has started, not that a tab
    // exists.
    if (webRequest || ((request.flags & P::kFetchHttpPaths) && path && isWebAddress(path)))
        return openWebDocument(request, std::move(webRequest));

    // A path that is open already gets its existing tab selected, so that two documents do not
    // edit the same file. With no path nothing is found, and a new document is made.
    if (fileinfoclass* open = findOpenDocument(path, nullptr)) {
        if (!(request.flags & P::kNoSelect) &&
            selectTab(getCurrentTabControl(), open, nullptr, selection | kSelectIfNotSelected) < 0)
            return -3;
        if (TabSelection.FocusEditorOnTabChange && ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
        if (!(request.flags & P::kQuiet)) {
            StrStoreW name(u""), encoding(u"");
            open->getQuotedName(name, 1);
            open->getEncodingName(encoding, 11);
            const std::u16string text =
                u"Already opened: " + std::u16string(name.view()) + std::u16string(encoding.view());
            showStatusMessage(text.c_str(), kStatusResult);
        }
        return 0;
    }

    bool listFile = false;
    // The type is checked before the size, so the user is not asked about the size of a file that
    // the editor refuses anyway.
    if (!(request.flags & P::kSkipTypeChecks) && path) {
        if (const std::int32_t refused = checkFileTypeBeforeOpening(request, path, listFile); refused != 0)
            return refused;
    }
    if (path) {
        if (const std::int32_t refused = checkFileSizeBeforeOpening(path); refused != 0) return refused;
    }

    // The strip and the array are checked before the document is created, so these errors leave
    // nothing to undo.
    TabControl* control = request.tabControl ? request.tabControl : getCurrentTabControl();
    if (!control) return reportFunctionError(-8, u"AddNewFileTab", u"cannot get TabControl");
    if (!stripOf(control)) return reportFunctionError(-7, u"AddNewFileTab", u"tabinfo is NULL");
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return reportFunctionError(-1, u"AddNewFileTab", u"file is NULL");

    // Owned by this function until the document array has accepted it; a return before that frees
    // it.
    auto document = std::make_unique<fileinfoclass>(documents);
    document->codePage = request.codePage;
    document->saveFilterIndex = request.filterIndex;
    // Set before the load, so the failure paths below that drop the document have to put null
    // back.
    if (request.outDocument) *request.outDocument = document.get();
    // release takes the waiting request out of the run-time state, so the next opening cannot
    // adopt the same one.
    if ((request.flags & P::kAdoptPendingRequest) && prg->runtimeState->pendingWebRequest) {
        fileinfoextraclass* pending = prg->runtimeState->pendingWebRequest.release();
        document->setWebRequest(pending, 1);
    }
    if (request.flags & P::kBrowserSource) document->setWebBrowserSource(true);
    if (request.flags & P::kPlaceholder) document->flags |= fileinfoclass::kStartupPlaceholder;
    // The tag leads from the editor's document back to this one; documentModifiedChange relies on
    // it.
    if (document->editDocument) document->editDocument->tag = reinterpret_cast<std::intptr_t>(document.get());
    // A forced type is the document's detected type: the scheme choice falls back on it.
    if ((request.flags & (P::kTreatAsHtml | P::kForceScript)) || request.fileType != 0) {
        if (request.flags & P::kTreatAsHtml) document->detectedFileType = kFileTypeHtml;
        else if (request.flags & P::kForceScript) document->detectedFileType = kFileTypeJavaScript;
        else document->detectedFileType = request.fileType;
        // A kind known from the web request beats the forced type. openWebDocument asks for HTML
        // for whatever it fetches, so a fetched script gets its own type only through this step.
        if (document->webRequest && document->webRequest->getDocumentKind() != kFileTypeAutomatic)
            document->detectedFileType = document->webRequest->getDocumentKind();
    }

    fileinfoclass* added = nullptr;
    std::u16string status;
    if (path) {
        const bool copy = (request.flags & P::kCopy) != 0;
        // A copy takes over the text but not the path, so it is not tied to the file it was read
        // from.
        if (!copy) {
            document->path.setString(path);
            document->hasFile = 1;
        }
        // The load uses this string and not document->path, which is empty for a copy.
        StrStoreW source(path);
        const std::int32_t loaded = loadWithRetry(*document, source, request.flags, status);
        if (loaded != 0) {
            // A failed load leaves no tab, and no out pointer to the freed document.
            document.reset();
            if (request.outDocument) *request.outDocument = nullptr;
            if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
            if (!status.empty() && !(request.flags & P::kQuiet)) showStatusMessage(status.c_str(), kStatusResult);
            return loaded;
        }
        // Ownership passes only after the array has taken the document: on failure the unique_ptr
        // still frees it, on success release gives it up.
        if (documents->addPointerEx(document.get()) < 0) {
            if (request.outDocument) *request.outDocument = nullptr;
            return reportFunctionError(-2, u"AddNewFileTab", u"addPointerEx() failed");
        }
        added = document.release();
        StrStoreW encoding(u"");
        if (copy) {
            added->hasFile = 0;
            added->applyScheme();
            // A copy normally starts as changed, because its text is in no file of its own.
            // Fetched pages are opened with kCopySaved and start as saved.
            if (request.flags & P::kCopySaved) setFileSaved(added);
            else setFileChanged(added);
            status = u"Opened";
        } else {
            added->hasFile = 1;
            added->setFileTime(added->path);
            setFileSaved(added);
            added->applyScheme();
            // Reached only after a successful load of a real file, so failed paths and copies do
            // not enter the recent files.
            if (!(request.flags & P::kNoRecentFile)) addRecentFile(added->path.c_str(), added->codePage);
            StrStoreW name(u"");
            added->getQuotedName(name, 1);
            status = u"Opened " + std::u16string(name.view());
        }
        added->getEncodingName(encoding, 11);
        status += encoding.view();
        status += added->unreadCharsetNotice();
    } else {
        if (request.initialText && document->editDocument) document->editDocument->setText(request.initialText->view());
        document->applyScheme();
        if (documents->addPointerEx(document.get()) < 0) {
            if (request.outDocument) *request.outDocument = nullptr;
            return reportFunctionError(-2, u"AddNewFileTab", u"addPointerEx() failed");
        }
        added = document.release();
        // Putting in the initial text can mark the editor's document as modified, but a new
        // document is to start as saved.
        setFileSaved(added);
    }
    // The save point declares the present text unmodified. A changed copy therefore has to be
    // marked as modified after it; in the other order the mark would be lost.
    if (added->editDocument) added->editDocument->setSavePoint();
    if (path && (request.flags & P::kCopy) && !(request.flags & P::kCopySaved) && added->editDocument)
        added->editDocument->setModified();
    // Choosing the type and scheme refreshed the document's open-documents row when it had an editor.
    if (!added->editDocument)
        added->updateOpenedListItem(fileinfoclass::kOpenedListRefresh | fileinfoclass::kOpenedListSort);
    // Read only now, when the steps that change the modified state are done.
    added->lastSavedState = added->isModified() ? 0 : 1;

    // The tab is added after the array holds the document. If that fails, the document is taken
    // out of the array again and the out pointer is cleared.
    if (tabinfoclass::AddNewTabNew(tabStrips(), documents, added) < 0) {
        documents->remove(added);
        if (request.outDocument) *request.outDocument = nullptr;
        return reportFunctionError(-11, u"AddNewFileTab", u"tabinfoclass::AddNewTabNew() failed");
    }
    if (!(request.flags & P::kNoSelect) && selectTab(control, added, nullptr, selection) < 0) return -3;
    // Shown after the selection, whose counts (none yet) empty the status line.
    if (!status.empty() && !(request.flags & P::kQuiet))
        showStatusMessage(status.c_str(), added->unreadCharset.empty() ? kStatusResult : kStatusNotice);
    // Comes after the new document has its tab, so that removing the placeholder does not leave
    // the strip empty.
    closeUntouchedPlaceholder(control, request.flags);
    updateMenus(kMenusOpenDocumentsCaption);

    // Either the user's setting or the request can ask for validation, but kNoValidation and
    // kBrowserSource override both.
    const interfaceclass* options = prg->interfaceSettings;
    const bool wanted = (options && (options->Flags2V45 & interfaceclass::kFlags2V45ValidateWhenOpened)) ||
                        (request.validate & P::kValidateAfterOpening);
    if (!(request.flags & (P::kNoValidation | P::kBrowserSource)) && wanted && added->isValidatable()) {
        // Shows the opened text before the validation takes up the thread.
        repaint();
        ValidateIt(nullptr, added, kValidateGiven, -1);
    }
    if (startupFinished() && TabSelection.FocusEditorOnTabChange) {
        show();
        focusControlWhenActive(this);
    }
    return 0;
}

// Returns 0 to go on, 1 to refuse and 3 when the file was handed over through a command. It can
// also add kTreatAsHtml to the caller's request, which AddNewFileTab reads afterwards.
std::int32_t TZOLQEForm::checkFileTypeBeforeOpening(AddNewFileTabParmClass& request, const char16_t* path,
                                                    bool& listFile) {
    const int type = fileTypeForFileName(path, nullptr, 0);
    const bool noExtensionType = prg->editorConfig && !prg->editorConfig->NoExtensionFileTypeID.isEmpty();
    // A recognized type passes without a question. A name without an extension counts as
    // recognized only if the settings give a type for such files.
    if (type != kFileTypeAutomatic && !(type == kFileTypeNoExtension && !noExtensionType)) return 0;
    StrStoreW extension(u"");
    getFileExtension(extension, path, 0);
    if (extension.equalsNoCase(u"lst") != 0) {
        const int answer = showTaskDialog(
            this,
            u"The file extension indicates that this may be a Ruzoz Adurod target list.\n\nWould you like to open "
            u"this file in the Ruzoz Adurod?",
            u"Zolvane: Open in Ruzoz Adurod?", kMbButtonsYesNo | kMbIconQuestion,
            u"Open this file in the Ruzoz Adurod?", nullptr);
        if (answer == kIdYes) {
            // The quotes keep a path with spaces together as one argument of the command.
            const std::u16string command = u"-b0x \"" + std::u16string(path) + u"\"";
            prg->runtimeState->addCommand(command.c_str(), 0);
            return 3;
        }
        // The user has already been told what the file may be, so the next question leaves out the
        // sentence about an unrecognized type and its footer.
        listFile = true;
    }
    const std::u16string_view name(path);
    // A cached page with a name like "page[1]" has no extension to judge by, so its folder and the
    // closing bracket decide that it is HTML.
    if (!name.empty() && name.back() == u']' &&
        findTextEx(path, u"temporary internet files", kFindTextIgnoreCase) >= 0) {
        request.flags |= AddNewFileTabParmClass::kTreatAsHtml;
        return 0;
    }
    static constexpr const char16_t* kBinaryExtensions[] = {u"exe", u"dll", u"gif", u"png", u"bmp",
                                                            u"bin", u"dat", u"dsk", u"raw", u""};
    // These types end with a message and no choice, unlike other unknown types, which the user may
    // still open.
    if (extension.isInTableNoCase(kBinaryExtensions)) {
        KXTDInfo info(this);
        info.setFooterInformation(u"The editor is designed for editing text-based files only.", 0);
        const std::u16string instruction =
            u"Cannot open files of type \"" + std::u16string(extension.view()) + u"\" in the editor.";
        showTaskDialog(this, nullptr, u"Zolvane: Cannot Open in Editor", kMbIconInformation, instruction.c_str(),
                       &info);
        return 1;
    }
    KXTDInfo info(this);
    info.verificationText = std::make_unique<StrStoreW>(u"Open 'File Types' options page");
    std::u16string text;
    if (!listFile) {
        text = u"The file \"" + std::u16string(name) + u"\" does not have a recognizable file type.\n\n";
        info.setFooterInformation(u"You can add your own recognizable file types using the 'File Types' page at "
                                  u"'Options->Editor Options' to avoid this message in the future.",
                                  0);
    }
    text += u"Would you like to open this file in the editor anyway?";
    const int answer = showTaskDialog(this, text.c_str(), u"Zolvane: Open in Editor?",
                                      kMbButtonsYesNo | kMbIconQuestion, u"Open in editor?", &info);
    // The check box is read whichever button was pressed, so the options page can be requested
    // together with a No.
    if (info.flags & KXTDInfo::kVerificationChecked)
        prg->runtimeState->addCommand(u"-EditorOptionsOpenFileTypesPage", 0);
    return answer == kIdYes ? 0 : 1;
}

// Repeats the load until it works or the user gives up. It returns 0 when loaded, 5 to stop a
// whole series of openings, and -6 to give up this one. status is written only for 5.
std::int32_t TZOLQEForm::loadWithRetry(fileinfoclass& document, const StrStoreW& path, std::uint32_t openFlags,
                                       std::u16string& status) {
    using P = AddNewFileTabParmClass;
    for (;;) {
        // Cleared on each round, so that the error of a failed try does not remain after a
        // successful one.
        document.lastError.setString(u"");
        if (loadDocumentFile(&document, path, document.editDocument, document.codePage) >= 0) return 0;
        // The document's last error becomes the one sentence that names what stands at the path now (a folder,
        // a pipe, nothing), which says more than the loader's own text.
        const int error = openFailureError(path);
        document.lastError.setString(openFailedText(path.view(), error).c_str());
        // Asked again on each round; the button for removal is offered only while the path is
        // still in the recent files.
        const bool fromRecent = (openFlags & P::kFromRecentList) && prg->interfaceSettings &&
                                prg->interfaceSettings->recentFiles.isInArray(path.c_str(), 0) != 0;
        KXTDInfo info(this);
        info.flags |= KXTDInfo::kNoOk;
        info.addButton(u"&Try Again");
        int removeButton = -1, cancelAllButton = -1;
        // Added buttons answer with numbers from 100 up, in the order they were added: "Try Again"
        // is 100. With both optional buttons, removal is 101 and "Cancel Opening All" is 102;
        // without removal, the latter becomes 101. The order of the addButton calls and of next++
        // must therefore stay in step.
        int next = 101;
        if (fromRecent) {
            info.addButton(u"&Remove from List");
            removeButton = next++;
        }
        if (openFlags & P::kOneOfSeveral) {
            info.addButton(u"Cancel Opening &All");
            cancelAllButton = next++;
            // This button needs no number of its own, since an answer not handled below ends with
            // -6.
            info.addButton(u"&Cancel Opening This");
        } else {
            info.flags |= KXTDInfo::kCancel;
        }
        // The footer's guesses fit only a file that is not there; a refused or unreadable one says its own reason
        // alone.
        if (error == ENOENT || error == ENOTDIR)
            info.setFooterInformation(u"The document may not exist or it may have been renamed, deleted, moved, or "
                                      u"temporarily locked by another program.",
                                      0);
        // A file name may contain a line break; it is shown as a backslash and an n, so that the
        // name cannot split the message.
        std::u16string shownPath;
        for (char16_t c : path.view()) {
            if (c == u'\n') shownPath += u"\\n";
            else shownPath += c;
        }
        // One sentence: the path once, then the system's reason.
        const std::u16string text =
            u"An error occurred trying to open \"" + shownPath + u"\": " + openFailureReason(error) + u".";
        const int answer = showTaskDialog(this, text.c_str(), u"Zolvane: Error Opening File", kMbIconError,
                                          fromRecent ? u"Can't open document from the recent files list."
                                                     : u"Can't open document.",
                                          &info);
        if (answer == 100) continue;
        if (answer == cancelAllButton) {
            status = u"Canceled opening all documents.";
            return 5;
        }
        // Removing the path from the recent files also gives up the opening and shares its result.
        if (answer == removeButton) removeRecentFile(path.c_str());
        return -6;
    }
}

// Prepares a download to a private file together with a second request that opens this file later.
// It returns 0 once the fetch has started and -9 if it could not start.
std::int32_t TZOLQEForm::openWebDocument(AddNewFileTabParmClass& request,
                                         std::unique_ptr<fileinfoextraclass> webRequest) {
    using P = AddNewFileTabParmClass;
    const std::u16string localFile = privateDownloadFile(u"ZOLAddNewHTTP.txt");
    if (localFile.empty()) return -9;
    // A plain address gets a new web request; one handed over by the caller keeps its own address.
    if (!webRequest) {
        webRequest = std::make_unique<fileinfoextraclass>();
        webRequest->url.setString(request.path);
    }
    webRequest->localPath.setString(localFile.c_str());
    webRequest->transferMode = fileinfoextraclass::kTransferToFile;
    webRequest->state = fileinfoextraclass::kStateOpenWithParameters;
    auto record = std::make_unique<AddNewFileTabParmClass>();
    record->tabControl = request.tabControl;
    // localFile ends with this function, while the record waits for the fetch to complete, so the
    // record needs a path of its own.
    record->setOwnedPath(localFile.c_str());
    // kCopy keeps the download file from becoming the document's path, and kCopySaved starts the
    // page as saved. kSkipTypeChecks avoids a question about the file's name, and
    // kAdoptPendingRequest attaches the web request to the new document.
    record->flags = P::kCopy | P::kTreatAsHtml | P::kAdoptPendingRequest | P::kSkipTypeChecks | P::kCopySaved;
    // The request carries its record to the completion (webFetchDone), which opens the file and deletes it.
    webRequest->tabParameters = record.get();
    if (startWebFetch(std::move(webRequest)) < 0) {
        ::unlink(utf16ToUtf8(localFile).c_str());
        return -9;
    }
    // Given up only once the fetch has started; on the failure path above, the unique_ptr still
    // frees the record.
    record.release();
    return 0;
}

// Null stands for the current document, and an exception is thrown if there is none. A document
// that is unmodified already is left alone, so nothing is announced twice.
void TZOLQEForm::setFileSaved(fileinfoclass* document) {
    if (!document) document = getCurrentFileInfo();
    if (!document) throw Exception(u"TZOLQEForm::setFileSaved(): file is NULL");
    if (!document->editDocument || !document->editDocument->isModified()) return;
    document->setSaved(true);
    // The status bar describes the current document only, so a change in another one must not
    // reach it.
    if (document == getCurrentFileInfo())
        updateStatusBar(kStatusBarFromArguments, true, document->editDocument->isReadOnly());
}

// The counterpart of setFileSaved, with the same rule for null. It returns at once if the document
// is modified already.
void TZOLQEForm::setFileChanged(fileinfoclass* document) {
    if (!document) document = getCurrentFileInfo();
    if (!document) throw Exception(u"TZOLQEForm::setFileChanged(): file is NULL");
    if (!document->editDocument || document->editDocument->isModified()) return;
    document->setSaved(false);
    if (document == getCurrentFileInfo())
        updateStatusBar(kStatusBarFromArguments, false, document->editDocument->isReadOnly());
}

// control is only checked for having a strip record; the update itself goes by the document and is
// given the whole set of strips.
std::int32_t TZOLQEForm::UpdateTab(TabControl* control, fileinfoclass* document) {
    if (!stripOf(control)) return reportFunctionError(-3, u"UpdateTab", u"tabinfo is NULL");
    if (tabinfoclass::UpdateTab(tabStrips(), document, documentArray(), 0) < 0)
        return reportFunctionError(-2, u"UpdateTab", u"UpdateTabName() failed");
    return 0;
}

// Makes the editor that received the focus the active one. Widgets that are no EditView are
// ignored.
void TZOLQEForm::EditEnter(QWidget* control) {
    if (programClosing()) return;
    auto* view = qobject_cast<EditView*>(control);
    if (!view) return;
    // Removing as many characters as there are empties the buffer, so typing in one place is not
    // joined with typing before the focus moved.
    typedChars.removeLastChars(static_cast<int>(typedChars.length));
    if (view != ui->ActiveEditView) {
        // Set before the calls below, which work on the active editor and the current strip.
        ui->ActiveEditView = view;
        if (prg && prg->interfaceSettings &&
            (prg->interfaceSettings->Flags4 & interfaceclass::kFlags4HideBrowserSourceTab))
            showWBSourceTab(kSourceTabUnlessCurrent | kSourceTabFindOnly | kSourceTabKeepPage);
        showResultCounts();
    }
    // Null and -1 mean the current tab of the current strip. During a tab change the selection is
    // already under way, so it is not started again from here.
    if (!(TabSelection.TabChangeFlags & kTabChangeByUser)) selectTabWithIndex(nullptr, -1, nullptr, 0);
    updateStatusBar(kStatusBarCaret | kStatusBarFromCurrentDocument, false, false);
}

// Removes the startup placeholder once another document has joined it. With one tab the
// placeholder may be all there is, and with three or more the moment has passed, so only a count
// of exactly 2 goes on.
void TZOLQEForm::closeUntouchedPlaceholder(TabControl* control, std::uint32_t openFlags) {
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!control || !documents || control->tabs()->count() != 2) return;
    fileinfoclass* first = documents->getPointer(0);
    if (!first || !(first->flags & fileinfoclass::kStartupPlaceholder)) return;
    // An edited placeholder holds the user's text: losing the flag makes it an ordinary document
    // that later openings leave alone.
    if (first->isModified()) {
        first->flags &= ~fileinfoclass::kStartupPlaceholder;
        return;
    }
    // Checks still running on the document have to end before DeleteTab deletes it.
    stopDocumentChecks(*first);
    std::uint32_t deleteFlags = tabinfoclass::kDeleteDocument;
    // The wishes of the opening request are carried over to the closing as DeleteTab's bits 0x4
    // and 0x1000.
    if (openFlags & AddNewFileTabParmClass::kNoPreview) deleteFlags |= 0x4;
    if (openFlags & AddNewFileTabParmClass::kQuiet) deleteFlags |= 0x1000;
    tabinfoclass::DeleteTab(tabStrips(), first, documents, deleteFlags);
}

// Reacts only to a change of the modified state, and only for the document in the active editor,
// as the status bar and the title show no other.
void TZOLQEForm::documentModifiedChange(EditDocument* document, std::uint32_t changes) {
    if (programClosing() || !document || !(changes & kChangeModifiedState)) return;
    if (!ui->ActiveEditView || ui->ActiveEditView->editDocument() != document) return;
    // The tag was set by AddNewFileTab. It may be empty, so info is tested before each use.
    auto* info = reinterpret_cast<fileinfoclass*>(document->tag);
    const bool modified = document->isModified();
    updateStatusBar(kStatusBarFromArguments, !modified, document->isReadOnly());
    if (info) info->updateModifiedState();
    // The title only: applying every setting here would choose the scheme again at each first edit.
    updateTitle(nullptr, nullptr);
    // The first edit ends the placeholder role for good; undoing the edit does not bring the flag
    // back.
    if (info && modified) info->flags &= ~fileinfoclass::kStartupPlaceholder;
}

// The flags can be combined and are handled in the order add, remove, refresh, sort. placed
// records that the row already stands at its sorted place: add with sort needs no sorting
// afterwards, while add, refresh and sort together reset placed and end in one sort.
void TZOLQEForm::updateOpenedListRows(fileinfoclass* document, std::uint32_t flags) {
    if (!ui->OpenedListView || !document) return;
    // Each change tells the view of its own row: holding the view and refreshing it whole would measure every
    // row again at each document opened. A new row goes to its sorted place, with no sort of the others.
    bool placed = false;
    if (flags & fileinfoclass::kOpenedListAdd) {
        addOpenedListItem(document, flags & fileinfoclass::kOpenedListSort);
        placed = true;
    }
    // Runs from the last row up, because deleting a row moves the later ones down. If rows 2 and 3
    // both match, deleting 3 first leaves 2 where it was.
    if (flags & fileinfoclass::kOpenedListRemove)
        for (int row = ui->OpenedListView->count() - 1; row >= 0; --row)
            if (ui->OpenedListView->item(row).data == document) ui->OpenedListView->deleteItem(row);
    if (flags & fileinfoclass::kOpenedListRefresh) {
        bool found = false;
        for (int row = 0; row < ui->OpenedListView->count(); ++row) {
            if (ui->OpenedListView->item(row).data != document) continue;
            found = true;
            placed = false;  // its texts changed: its place may have too
            fillOpenedRow(ui->OpenedListView->item(row), *document);
            setOpenedListIcon(document, row);
            ui->OpenedListView->itemChanged(row);
        }
        // A refresh of a document that is not listed adds it at its sorted place, so callers need
        // not know whether it has a row.
        if (!found) {
            addOpenedListItem(document, fileinfoclass::kOpenedListSort);
            placed = true;
        }
    }
    if ((flags & fileinfoclass::kOpenedListSort) && !placed) sortOpenedListColumn(kNoSortColumn, 0);
}

// With the sort flag the row goes to its sorted place, without it to the end. refillOpenedList
// uses the second way and sorts once afterwards.
void TZOLQEForm::addOpenedListItem(fileinfoclass* document, std::uint32_t flags) {
    if (!ui->OpenedListView || !document) return;
    ReportListItem item;
    fillOpenedRow(item, *document);
    const int row = (flags & fileinfoclass::kOpenedListSort)
                        ? ui->OpenedListView->insertItem(openedListPlace(ui->OpenedListView, item), std::move(item))
                        : ui->OpenedListView->addItem(std::move(item));
    // The icon is set by row number, which is known only after the row has been inserted.
    setOpenedListIcon(document, row);
}

void TZOLQEForm::setOpenedListIcon(fileinfoclass* document, int row) {
    if (!ui->OpenedListView || !document || row < 0 || row >= ui->OpenedListView->count()) return;
    // A new document or a copy has no file behind it, so the icon is asked for with an empty path.
    const QString path = document->hasFile ? toQString(document->path) : QString();
    ui->OpenedListView->item(row).imageIndex = ui->SystemImageList ? ui->SystemImageList->systemFileIcon(path) : -1;
    ui->OpenedListView->itemChanged(row);
}

// Rebuilds the list from the document array. Without flag 1 the work is skipped while the list's
// panel is hidden.
void TZOLQEForm::refillOpenedList(std::uint32_t flags) {
    if (!ui->OpenedListView) return;
    if (!(flags & 1) && !(ui->OpenDockablePanelSPX && ui->OpenDockablePanelSPX->isVisible())) return;
    // The many row changes are bracketed by beginUpdate and endUpdate so that the view handles
    // them as one; a return between the two would leave it held.
    ui->OpenedListView->beginUpdate();
    ui->OpenedListView->clear();
    if (fileinfoclass::DocumentArray* documents = documentArray())
        for (std::uint32_t i = 0; i < documents->extent(); ++i)
            if (fileinfoclass* document = documents->getPointer(i)) addOpenedListItem(document, 0);
    // The rows were appended in array order, so one sort at the end replaces a search for each
    // row's place.
    sortOpenedListColumn(kNoSortColumn, 0);
    ui->OpenedListView->endUpdate();
}

// Points the old document's rows at the new one. Their texts stay as they were unless flag 1 asks
// for a refresh.
void TZOLQEForm::replaceOpenedListDocument(fileinfoclass* oldDocument, fileinfoclass* newDocument,
                                           std::uint32_t flags) {
    if (!ui->OpenedListView || !oldDocument || !newDocument) return;
    for (int row = 0; row < ui->OpenedListView->count(); ++row)
        if (ui->OpenedListView->item(row).data == oldDocument) ui->OpenedListView->item(row).data = newDocument;
    // The refresh looks for rows by the new address, so it must follow the loop above; before it,
    // no row would match and a second one would be added.
    if (flags & 1) updateOpenedListRows(newDocument, fileinfoclass::kOpenedListRefresh);
}

void TZOLQEForm::connectSortColumnClicks() {
    // The results lists show the current document's results.
    const std::pair<ReportListView*, ResultsPage> messageLists[] = {{ui->ResultsListView, ResultsPage::Messages},
                                                                    {ui->ResultsErrorsListView, ResultsPage::Errors},
                                                                    {ui->ResultsWarningsListView, ResultsPage::Warnings}};
    // page = page makes a copy for the lambda, since C++17 does not allow a structured binding to
    // be captured directly. Only the array is local; the copied value stays valid for later
    // clicks.
    for (const auto& [list, page] : messageLists)
        onColumnClick(list, this, [this, page = page](int column) {
            // The document is looked up at each click, so the sort applies to the one current
            // then, and nothing happens if there is none.
            if (fileinfoclass* document = getCurrentFileInfo()) document->sortMessagesColumn(page, column, 1);
        });
    onColumnClick(ui->LinksListView, this, [this](int column) {
        if (fileinfoclass* document = getCurrentFileInfo()) document->sortLinksColumn(column, 1);
    });
    onColumnClick(ui->TagCountListView, this, [this](int column) {
        if (fileinfoclass* document = getCurrentFileInfo()) document->sortTagCountColumn(column, 1);
    });
    // This list covers the open documents as a whole, so its sort needs neither the form nor the
    // current document.
    onColumnClick(ui->OpenedListView, this, [](int column) { sortOpenedListColumn(column, 1); });
}
