// tzolqeform_search.cpp - TZOLQEForm: the Search menu's find and replace commands, Replace in All Open Documents
// with its reports and options, and the find and replace histories in the registry. The searching itself is the
// edit layer's (platform/edit/editsearch.h); this file chooses the view and the texts and reports the outcome.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/textsearch.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editsearchdialog.h"
#include "platform/edit/editview.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <string>

namespace {

using Opt = TLMDEditSearchDlgOptions;

// The options for failure texts; cancelled and finished searches pass 0 instead, so only errors
// carry these two bits through showSearchStatus.
constexpr std::uint32_t kStatusErrorBeep = MainWindowServices::kStatusError | MainWindowServices::kStatusBeep;

/// The status lines of a find or replace cancelled before it changed anything.
constexpr const char16_t* kSearchCanceledText = u"Search canceled.";
constexpr const char16_t* kReplaceCanceledText = u"Replace canceled.";

std::u16string decimal(std::int64_t value) { return QString::number(value).toStdU16String(); }

// "n word" with "s" unless n is 1.
std::u16string counted(std::int64_t count, const char16_t* word) {
    // The space is added here, so callers pass a bare singular word: counted(1, u"replacement")
    // gives "1 replacement" and counted(0, u"replacement") gives "0 replacements".
    return decimal(count) + u' ' + std::u16string(pluralString(word, count).view());
}

// Takes a document that must not be null. The result is a copy of its own because the StrStoreW
// behind the view ends with this function.
std::u16string documentName(const fileinfoclass* document) {
    StrStoreW name;
    document->getName(name, fileinfoclass::kNameFileName);
    return std::u16string(name.view());
}

}  // namespace

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildSearchItems() {
    // Without a menu bar nothing below is built, the toolbar buttons included, so the ui pointers
    // set here stay as they were.
    if (!ui->EditorMainMenuSPX) return;
    auto* menu = new QMenu(QStringLiteral("&Search"), this);
    ui->SearchMenu = menu;
    // The menu goes in front of View when that menu already exists. With a null action Qt appends
    // it at the end of the bar instead. insertMenu takes no ownership, which is why the menu was
    // given the window as its parent.
    ui->EditorMainMenuSPX->insertMenu(ui->ViewMenu ? ui->ViewMenu->menuAction() : nullptr, menu);
    ui->SearchFind =
        addCommandItem(menu, "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { SearchFindClick(); });
    // Find Again and its reverse share one handler. Only the flag differs: F3 keeps the view's
    // direction, Shift+F3 flips it first.
    ui->SearchFindAgain =
        addCommandItem(menu, "Find/Replace Agai&n", QKeySequence(Qt::Key_F3), [this] { SearchFindAgainClick(false); });
    ui->SearchFindReverse = addCommandItem(menu, "Find/Replace w/Reverse", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                                 [this] { SearchFindAgainClick(true); });
    ui->SearchReplace =
        addCommandItem(menu, "&Replace...", QKeySequence(Qt::CTRL | Qt::Key_H), [this] { SearchReplaceClick(); });
    // A second key for Replace, on an item in no menu: it lives on the window, so its shortcut works (Qt
    // ignores the shortcuts of invisible items).
    ui->SpTBXItem11 =
        addCommandItem(this, "Replace...", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { SearchReplaceClick(); });
    menu->addSeparator();
    ui->SearchReplaceAllOpen = addCommandItem(menu, "Replace in &All Open Documents...", {}, [this] {
        SearchReplaceAllOpenClick();
    });
    ui->ViewLastReplaceAllOpenResults = addCommandItem(menu, "&View Last Replace All Open Results", {}, [this] {
        ViewLastReplaceAllOpenResultsClick();
    });
    ui->SearchReplaceIInAllOptions = menu->addMenu(QStringLiteral("Replace in All &Options"));
    ui->SearchDisplayContinueMessage = addCommandItem(ui->SearchReplaceIInAllOptions, "Display &Continue Message", {},
                                            [this] { SearchDisplayContinueMessageClick(); });
    ui->SearchExcludeWBSource = addCommandItem(ui->SearchReplaceIInAllOptions, "&Exclude WB Source", {},
                                     [this] { SearchExcludeWBSourceClick(); });
    for (QAction* option : {ui->SearchDisplayContinueMessage, ui->SearchExcludeWBSource}) option->setCheckable(true);
    // The hidden "More Options" submenu offers the same two items.
    ui->SpTBXSubmenuItem5 = new QMenu(QStringLiteral("More Options"), this);
    // These are the same QAction objects as in the visible submenu, not copies, so one tick state
    // serves both menus and a change made through one shows in the other.
    ui->SpTBXSubmenuItem5->addAction(ui->SearchDisplayContinueMessage);
    ui->SpTBXSubmenuItem5->addAction(ui->SearchExcludeWBSource);
    // The ticks are read from the settings flags each time either submenu opens, so a flag changed
    // elsewhere, such as by the check box in the continue question, shows correctly.
    for (QMenu* options : {ui->SearchReplaceIInAllOptions, ui->SpTBXSubmenuItem5})
        connect(options, &QMenu::aboutToShow, this, [this] { SearchReplaceIInAllOptionsPopup(); });
    menu->addSeparator();
    ui->ClearFindReplaceHistory = addCommandItem(menu, "Clear Find and/or Replace History", {}, [this] {
        ClearFindReplaceHistoryClick();
    });

    if (ui->EditorToolbarSPX) {
        // The buttons get no key of their own. Two enabled actions with the same shortcut in one
        // window are ambiguous to Qt, and then neither would be triggered by it.
        ui->SearchFindBtn = addCommandItem(ui->EditorToolbarSPX, "Find", {}, [this] { SearchFindClick(); });
        ui->SearchReplaceBtn = addCommandItem(ui->EditorToolbarSPX, "Replace", {}, [this] { SearchReplaceClick(); });
    }
}

// ---- find and replace in one view ---------------------------------------------------------------------------------

EditView* TZOLQEForm::searchTargetView() {
    // A null result means "do nothing", and callers must test for it. It covers a window that is
    // closing, still starting or not visible.
    if (Destroying || !startupFinished() || !isVisible()) return nullptr;
    // focusWidget() is the window's own last focused child, so it can still name an editor while
    // another window has the keyboard. That editor wins over the active view.
    if (auto* focused = qobject_cast<EditView*>(focusWidget())) return focused;
    // With the focus elsewhere (a row of the results list, say) the search is the current document's.
    return getCurrentFileInfo() ? ui->ActiveEditView : nullptr;
}

// Find, Replace and Replace in All share the one searchOptions object, so what one dialog leaves
// there is what the next starts with. Callers look at the error text before the result code,
// because a failure is reported through the text.
int TZOLQEForm::runSearchDialog(EditView* view, bool replace, std::u16string* error) {
    return runEditSearchDialog(*view, replace ? u"Replace Text" : u"Find Text", FindReplace.searchOptions, replace, error);
}

void TZOLQEForm::SearchFindClick() {
    EditView* view = searchTargetView();
    if (!view) return;
    std::u16string error;
    const int result = runSearchDialog(view, /*replace=*/false, &error);
    if (!error.empty()) {
        showSearchStatus(error, kStatusErrorBeep);
        return;
    }
    if (result == kSearchDialogCancelled) return;   // the dialog closed: nothing ran
    // An empty text still has an effect: it takes the line of the previous search out of the
    // status bar.
    showSearchStatus(result == kSearchDialogStopped ? kSearchCanceledText : u"", 0);
    if (result == kSearchDialogNotFound) showNotFound(view, 1);
    // A search that found nothing is still copied, so Find Again in the other view looks for the
    // same text. Only a stopped or closed search leaves the other view alone.
    if (result != kSearchDialogStopped) copySearchToOtherView(view);
}

void TZOLQEForm::SearchReplaceClick() {
    EditView* view = searchTargetView();
    // The writable check comes before the dialog, so the user isn't asked for texts that could not
    // be applied to this view.
    if (!view || !resolveWritableEditView(view, 0)) return;
    std::u16string error;
    const int result = runSearchDialog(view, /*replace=*/true, &error);
    if (!error.empty()) {
        showSearchStatus(error, kStatusErrorBeep);
        return;
    }
    // Unlike Find, closing the Replace dialog without running it also reports a cancel.
    if (result == kSearchDialogCancelled || result == kSearchDialogStopped) {
        showSearchStatus(kReplaceCanceledText, 0);
        return;
    }
    showSearchStatus(u"", 0);
    // Here a text that was not found ends the command before the copy, so the other view keeps its
    // earlier search.
    if (result == kSearchDialogNotFound) {
        showNotFound(view, 1);
        return;
    }
    copySearchToOtherView(view);
    // A negative count means there is no number to report, so no result message follows. Zero is a
    // real result, reported as "0 replacements made.", but with kMessageNoDialog; one or more,
    // such as "3 replacements made.", goes without that flag.
    const std::int32_t n = FindReplace.searchOptions.LastNumberOfReplacements;
    if (n < 0) return;
    const std::u16string text = counted(n, u"replacement") + u" made.";
    if (n > 0) {
        showMessageDialog(this, text.c_str(), u"Zolvane: Replace Results", kMessageInformation, u"Replace results.",
                          nullptr);
    } else {
        showMessageDialog(this, text.c_str(), u"Zolvane: Replace Results", kMessageInformation | kMessageNoDialog,
                          u"Replace results.", nullptr);
    }
}

// Repeats whatever the view last did, as recorded in its EditViewSearch state: a running search
// goes to its next match, a running replace to its next replacement, and with no state a new
// search starts at the caret from the stored arguments.
void TZOLQEForm::SearchFindAgainClick(bool reverse) {
    EditView* view = searchTargetView();
    if (!view) return;
    EditViewSearch& search = viewSearch(*view);
    EditSearchResult result;
    if (reverse) {
        // The flip is written to the view's stored arguments, so it lasts. After a forward search,
        // Shift+F3 goes backwards and a following F3 goes on backwards until the next Shift+F3.
        search.args.direction = search.args.direction == Opt::kBackward ? Opt::kForward : Opt::kBackward;
        const std::u16string note = std::u16string(u"Reversing direction; now going ") +
                                    (search.args.direction == Opt::kBackward ? u"backwards." : u"forwards.");
        // Shown directly rather than through showSearchStatus, so it isn't remembered as the
        // search's line and the outcome handling below doesn't clear it.
        showStatusMessage(note.c_str(), kStatusNotice);
        // Dropping the state sends the switch to its None case, which starts afresh from the caret
        // in the new direction instead of continuing the old run.
        search.state = EditSearchState::None;
    }
    // Read before the switch, since the calls in it work on the same view's search, and after the
    // reversal, so a reversed replace that is cancelled reports "Search canceled."
    const bool replacing = search.state == EditSearchState::Replacing;
    switch (search.state) {
    case EditSearchState::Searching: result = searchNext(*view); break;
    case EditSearchState::Replacing:
        if (!resolveWritableEditView(view, 0)) return;
        result = replaceNext(*view, confirmReplacement);
        break;
    case EditSearchState::None: {
        // A new search: the view's own arguments, from the caret.
        EditSearchArgs args = search.args;
        args.start = Opt::kFromCaret;
        // With no search text stored, the plain search is repeated if there is one, with a beep
        // when it finds nothing. If there is no plain text either, the command ends silently.
        if (args.text.empty()) {
            // The links list's search of a link's text leaves only the view's plain search to repeat.
            if (!view->lastSearchText().empty() && !view->findNextPlain()) beep();
            return;
        }
        result = searchFirst(*view, args);
        break;
    }
    }
    switch (result.outcome) {
    case EditSearchResult::kFailed: showSearchStatus(result.error, kStatusErrorBeep); break;
    case EditSearchResult::kCancelled:
        // A cancel is announced only if nothing was replaced. After one or more replacements the
        // line is just cleared, because the document has already changed.
        showSearchStatus(result.replacements > 0 ? u"" : replacing ? kReplaceCanceledText : kSearchCanceledText, 0);
        break;
    case EditSearchResult::kNotFound:
        showSearchStatus(u"", 0);
        showNotFound(view, 1);
        break;
    default: showSearchStatus(u"", 0); break;
    }
}

// Keeps at most one search line in the status bar. The previous text is its own key for removal,
// so it must be cleared before lastSearchStatus is overwritten. Lines shown by other commands are
// not touched unless they have the same text.
void TZOLQEForm::showSearchStatus(const std::u16string& text, std::uint32_t options) {
    if (!FindReplace.lastSearchStatus.empty()) clearStatusText(FindReplace.lastSearchStatus.c_str());
    FindReplace.lastSearchStatus = text;
    if (!text.empty()) showStatusMessage(text.c_str(), options);
}

// Does nothing for a flag other than 1. The quoted text comes from the view's stored arguments, so
// the search must have stored them before this is called.
void TZOLQEForm::showNotFound(EditView* view, int flag) {
    if (flag != 1 || !view) return;
    const std::u16string text = u"Search string '" + viewSearch(*view).args.text + u"' not found";
    showMessageDialog(this, text.c_str(), u"Zolvane: Not Found", kMessageInformation, u"Search string not found.",
                      nullptr);
}

void TZOLQEForm::copySearchToOtherView(EditView* view) {
    if (!view) return;
    // Goes either way between the two editors: from LMDEdit1 to LMDEdit2, and from any other view
    // to LMDEdit1.
    EditView* other = view == ui->LMDEdit1 ? ui->LMDEdit2 : ui->LMDEdit1;
    if (!other || other == view) return;
    const EditViewSearch& mine = viewSearch(*view);
    EditViewSearch& theirs = viewSearch(*other);
    const EditSearchArgs& a = mine.args;
    const EditSearchArgs& b = theirs.args;
    // The whole record is copied, state included, but only if text, replacement, options or
    // direction differ. When these four agree the other view keeps its own state, so a search
    // under way there isn't replaced by this one's.
    if (a.text != b.text || a.replacement != b.replacement || a.options != b.options || a.direction != b.direction)
        theirs = mine;
}

// ---- replace in all open documents --------------------------------------------------------------------------------

void TZOLQEForm::SearchReplaceAllOpenClick() {
    if (Destroying || !startupFinished() || !isVisible() || !ui->ActiveEditView) return;
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    // Reads a bit through a pointer to the flags member. Without settings each option counts as
    // off: no browser source is excluded and no continue question appears.
    const auto flagOn = [&](std::uint32_t interfaceclass::*word, std::uint32_t bit) {
        return settings && (settings->*word & bit);
    };
    showStatusMessage(u"NOTE: Replacing in all open documents.", kStatusResult);
    // The command's own lines stay in the status bar while it goes from tab to tab and back.
    ++StatusLine.CommandStatusHold;
    // The destructor lowers the hold on each way out, including the early returns in the loop. A
    // hold left raised would outlast the command.
    const struct HoldEnd {
        int& hold;
        ~HoldEnd() { --hold; }
    } holdEnd{StatusLine.CommandStatusHold};
    // Kept as a reference rather than a bare pointer because the document may be closed during the
    // run. restore() looks it up among the open documents and does nothing if it is gone.
    const DocumentRef remembered(getCurrentFileInfo());
    const auto restore = [&] {
        if (fileinfoclass* document = remembered.openIn(documentArray()))
            selectTab(tabControlOf(document), document, nullptr, kSelectIfNotSelected | kSelectNoPreview);
    };
    const fileinfoclass::DocumentArray* documents = documentArray();
    // The count is taken once. Documents opened during the run don't extend the loop, and the
    // summary is worked out from this number.
    const std::int64_t n = documents ? documents->inarray : 0;
    std::int64_t total = 0, visited = 0, withReplacements = 0;
    bool first = true;
    EditSearchArgs chosen;
    for (std::int64_t i = 0; i < n; ++i) {
        if (Destroying || programClosing()) return;
        // A document closed meanwhile shortens the strip: the loop ends rather than visit a tab twice.
        TabControl* strip = getCurrentTabControl();
        if (!strip || i >= strip->tabs()->count()) break;
        std::uint32_t inOut = 0;
        selectTabWithIndex(strip, static_cast<int>(i), &inOut, kSelectIfNotSelected | kSelectNoPreview);
        fileinfoclass* document = getCurrentFileInfo();
        if (!document) continue;
        const DocumentRef searched(document);
        // This comes before the first-document step, so if the first tab is excluded the dialog
        // opens on the next one that isn't. Excluded documents are not counted as visited.
        if (flagOn(&interfaceclass::Flags4, interfaceclass::kFlags4ExcludeBrowserSource) &&
            document->isBrowserSource())
            continue;
        EditView* view = ui->ActiveEditView;
        if (!view) continue;
        // Each document is to be searched whole, from its start and forwards, whatever an earlier
        // Find or Replace left in the shared options.
        FindReplace.searchOptions.Start = Opt::kFromTextStart;
        FindReplace.searchOptions.Direction = Opt::kForward;
        FindReplace.searchOptions.ReplaceAllBounds = Opt::kBoundsWholeText;
        std::int32_t count = 0;
        bool cancelled = false;
        std::u16string error;
        if (first) {
            first = false;
            const int result = runSearchDialog(view, /*replace=*/true, &error);
            cancelled = result == kSearchDialogCancelled || result == kSearchDialogStopped;
            // The dialog's count can be negative when there is no number to give. Raising it to 0
            // keeps it from lowering the total.
            count = std::max(0, FindReplace.searchOptions.LastNumberOfReplacements);
            // Taken from the view after the dialog has run, so it holds what the user entered. The
            // later documents depend on this copy, not on what their views hold by then.
            chosen = viewSearch(*view).args;
        } else {
            EditSearchArgs args = chosen;
            args.direction = Opt::kForward;
            args.start = Opt::kFromTextStart;
            args.bounds = Opt::kBoundsWholeText;
            const EditSearchResult result = replaceAll(*view, args, confirmReplacement);
            if (result.outcome == EditSearchResult::kFailed) error = result.error;
            if (result.outcome == EditSearchResult::kReadOnly)
                error = u"Cannot do this with a read-only document or view.";
            // Only a cancel before the first replacement in this document ends the command. With,
            // say, 2 replaced and then a cancel, the document counts as visited with 2 and the run
            // goes on.
            cancelled = result.outcome == EditSearchResult::kCancelled && result.replacements == 0;
            count = result.replacements;
        }
        // A question or the dialog may have closed the document meanwhile: it no longer counts as visited.
        if (!isOpenDocument(searched)) continue;
        if (cancelled) {
            if (!error.empty()) showStatusMessage(error.c_str(), kStatusErrorBeep);
            else showStatusMessage(u"Replace in all open documents canceled.", kStatusResult);
            // No summary, but the user comes back to the document the command started from.
            restore();
            return;
        }
        // A failure in one document, such as a read-only one, doesn't end the run. The document is
        // still counted as visited, with the count it reached.
        if (!error.empty()) showStatusMessage(error.c_str(), kStatusErrorBeep);
        total += count;
        ++visited;
        if (count > 0) ++withReplacements;
        const std::u16string line =
            counted(count, u"replacement") + u" made in \"" + documentName(document) + u"\".";
        showStatusMessage(line.c_str(), kStatusResult);
        if (!flagOn(&interfaceclass::Flags3, interfaceclass::kFlags3ReplaceContinueMessage)) continue;
        KXTDInfo info(this);
        info.verificationText = std::make_unique<StrStoreW>(u"Show these continue/result messages");
        // The box starts ticked. Clearing it turns the setting off below, so the remaining
        // documents are done without questions, whichever button was pressed.
        info.flags |= KXTDInfo::kVerificationChecked;
        bool stop = false;
        // Only a document with another index after it gets the question. With n = 3, indexes 0 and
        // 1 ask whether to continue and index 2 just shows its result.
        if (i + 1 < n) {
            const std::u16string text = line + u"\n\nContinue to next document?";
            stop = showTaskDialog(this, text.c_str(), u"Zolvane: Continue to Next Document?",
                                  kMbButtonsYesNo | kMbIconQuestion, u"Continue to next document?", &info) == kIdNo;
        } else {
            showTaskDialog(this, line.c_str(), u"Zolvane: Last Document Replace Results", kMbIconInformation,
                           u"Last document replace results...", &info);
        }
        if (!(info.flags & KXTDInfo::kVerificationChecked) && settings)
            settings->Flags3 &= ~interfaceclass::kFlags3ReplaceContinueMessage;
        // Answering No leaves the loop but still gives the summary and restores the starting
        // document, unlike a cancel, which gives no summary.
        if (stop) break;
    }
    // The "no replacements" line is taken from all n documents, not from the visited ones. With 5
    // open, 4 visited and 2 changed, the lines read 5 open, 4 visited, 2 with replacements and 3
    // with none.
    const std::u16string summary = counted(n, u"open document") + u"\n" + counted(visited, u"visited document") +
                                   u"\n" + counted(withReplacements, u"document") + u" with replacements\n" +
                                   counted(n - withReplacements, u"document") + u" with no replacements\n" +
                                   counted(total, u"total replacement");
    // Stored before the message is shown, for View Last Replace All Open Results. A cancelled run
    // returns earlier and so leaves the previous summary in place.
    FindReplace.lastReplaceAllResults.setString(summary.c_str());
    showMessageDialog(this, summary.c_str(), u"Zolvane: Replace Results", kMessageInformation | kMessageNoStatus,
                      u"The replace results are...", nullptr);
    restore();
}

void TZOLQEForm::ViewLastReplaceAllOpenResultsClick() {
    if (Destroying) return;
    if (!FindReplace.lastReplaceAllResults.isEmpty()) {
        showMessageDialog(this, FindReplace.lastReplaceAllResults.c_str(), u"Zolvane: Replace Results",
                          kMessageInformation | kMessageNoStatus, u"Replace results.", nullptr);
        return;
    }
    showMessageDialog(this, u"", u"Zolvane: Not Available", kMessageInformation, u"No results available.", nullptr);
}

void TZOLQEForm::SearchReplaceIInAllOptionsPopup() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (Destroying || !settings) return;
    if (ui->SearchDisplayContinueMessage)
        ui->SearchDisplayContinueMessage->setChecked(settings->Flags3 & interfaceclass::kFlags3ReplaceContinueMessage);
    if (ui->SearchExcludeWBSource)
        ui->SearchExcludeWBSource->setChecked(settings->Flags4 & interfaceclass::kFlags4ExcludeBrowserSource);
}

void TZOLQEForm::SearchDisplayContinueMessageClick() {
    if (Destroying || !prg || !prg->interfaceSettings) return;
    // The settings flag decides, not the menu tick. Qt flips the tick of a checkable item by
    // itself, so the refresh that follows sets it to match the flag again.
    prg->interfaceSettings->Flags3 ^= interfaceclass::kFlags3ReplaceContinueMessage;
    SearchReplaceIInAllOptionsPopup();
}

void TZOLQEForm::SearchExcludeWBSourceClick() {
    if (Destroying || !prg || !prg->interfaceSettings) return;
    prg->interfaceSettings->Flags4 ^= interfaceclass::kFlags4ExcludeBrowserSource;
    SearchReplaceIInAllOptionsPopup();
}

// ---- the histories ------------------------------------------------------------------------------------------------

void TZOLQEForm::loadFindReplaceHistory() {
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    if (!registry) return;
    const auto load = [&](const char16_t* key, std::vector<std::u16string>& history) {
        StringArrayStoreW list;
        list.loadFromRegistry(registry, RegistryRoot::CurrentUser, key, -2, 0);
        // The loaded list replaces what was in memory. Null and empty entries are skipped, so gaps
        // in the registry don't become blank lines in the history.
        history.clear();
        for (std::uint32_t i = 0; i < list.count(); ++i)
            if (const StrStoreW* entry = list.getString(i); entry && !entry->isEmpty())
                history.emplace_back(entry->view());
    };
    load(kSearchStringsKey, FindReplace.searchOptions.Searches);
    load(kReplaceStringsKey, FindReplace.searchOptions.Replaces);
    // Set even if both lists came back empty, but not when there was no registry to read.
    // saveFindReplaceHistory writes nothing until this bit is on.
    OnceFlags |= kOnceHistoryLoaded;
}

// The bits in which choose the lists: kHistoryFind, kHistoryReplace or both. A list not named
// keeps its registry values.
void TZOLQEForm::saveFindReplaceHistory(std::uint32_t which) {
    // Never before the histories were read: a start-up that failed early must not erase them.
    if (!(OnceFlags & kOnceHistoryLoaded)) return;
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    if (!registry) return;
    const auto save = [&](const char16_t* key, const std::vector<std::u16string>& history) {
        StringArrayStoreW list;
        list.maxCount = kHistorySaved;
        // Entries are taken from the front, so a history longer than kHistorySaved loses its tail
        // in the registry but not in memory.
        for (std::size_t i = 0; i < history.size() && i < static_cast<std::size_t>(kHistorySaved); ++i)
            list.addStringEx2(history[i].c_str(), nullptr, StringArrayStoreW::kAppend);
        // The count goes with the list; the values past it that an older, longer list left are deleted.
        list.saveToRegistry(registry, RegistryRoot::CurrentUser, key, -2, /*keep the key open*/ 2);
        // With 3 entries saved, deletion starts at "String3" and runs to the last index below
        // kHistorySaved. An empty list starts at "String0", which is how clearing a history
        // removes its strings. The key must still be open here, so close() comes last.
        for (std::int32_t i = static_cast<std::int32_t>(list.count()); i < kHistorySaved; ++i)
            registry->deleteValue((u"String" + decimal(i)).c_str());
        registry->close();
    };
    if (which & kHistoryFind) save(kSearchStringsKey, FindReplace.searchOptions.Searches);
    if (which & kHistoryReplace) save(kReplaceStringsKey, FindReplace.searchOptions.Replaces);
}

void TZOLQEForm::ClearFindReplaceHistoryClick() {
    if (Destroying) return;
    bool cleared = false;
    if (showTaskDialog(this, nullptr, u"Zolvane: Clear Find History?", kMbButtonsYesNo | kMbIconQuestion,
                       u"Clear the find history strings?", nullptr) == kIdYes) {
        // The memory is emptied first because the save writes whatever the vector holds. The two
        // questions are independent, so either history can be cleared without the other.
        FindReplace.searchOptions.Searches.clear();
        saveFindReplaceHistory(kHistoryFind);
        showStatusMessage(u"Cleared find history.", kStatusResult);
        cleared = true;
    }
    if (showTaskDialog(this, nullptr, u"Zolvane: Clear Replace History?", kMbButtonsYesNo | kMbIconQuestion,
                       u"Clear the replace history strings?", nullptr) == kIdYes) {
        FindReplace.searchOptions.Replaces.clear();
        saveFindReplaceHistory(kHistoryReplace);
        showStatusMessage(u"Cleared replace history.", kStatusResult);
        cleared = true;
    }
    // Reached with cleared still false only if both questions were declined.
    if (!cleared) showStatusMessage(u"Nothing cleared.", kStatusNotice);
}
