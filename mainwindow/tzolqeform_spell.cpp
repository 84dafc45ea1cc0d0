// tzolqeform_spell.cpp - TZOLQEForm: the spell-check commands (one editor, its selection, every document of a
// strip), the spelling options, and live spelling on the visible lines of the active editor.
//
// A check runs modally inside its command with the spell checker's dialog. Live spelling never walks the whole
// document: after edits or scrolling settle (a short timer) it underlines the misspellings of the visible lines,
// from a per-line cache that an edit of the line invalidates.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/mainwindowstate_p.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/livespelling.h"
#include "platform/spell/spellcheckdialog.h"
#include "platform/spell/spellchecker.h"
#include "platform/spell/spellchecksession.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zoltimer.h"
#include "program/enginebinding.h"
#include "program/errorreports.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/spellcallbacks.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

constexpr const char16_t* kCannotCheckCaption = u"Zolvane: Cannot Spell Check";

/// An edit view as the target of a check: each change is one undo step of the view's document.
class EditViewSpellTarget : public SpellCheckTarget {
public:
    // The view is held by reference, so a target must not outlive it. KXSpellCheckInForm keeps the
    // target on its stack for the length of one run.
    explicit EditViewSpellTarget(EditView& view) : view_(view) {}
    std::u16string text() const override {
        return view_.editDocument() ? view_.editDocument()->text() : std::u16string();
    }
    // The selection is set before the scrolling, because scrollCaretIntoView follows the caret
    // that the selection has just moved. The offsets are narrowed to 32 bits, the width the view
    // works in.
    void showWord(std::size_t offset, std::size_t length) override {
        const auto start = static_cast<std::int32_t>(offset);
        view_.setSelectionOffsets(start, start + static_cast<std::int32_t>(length));
        view_.ensureOffsetVisible(start);
        view_.scrollCaretIntoView();
    }
    // replaceSelection acts on whatever is selected, so the range is selected through showWord
    // first. Without that step the replacement would land on the user's own selection.
    void replace(std::size_t offset, std::size_t length, std::u16string_view replacement) override {
        showWord(offset, length);
        view_.replaceSelection(replacement);
    }

private:
    EditView& view_;
};

// Null as long as the program object does not exist. Callers test the result before they touch
// Flags3.
interfaceclass* spellSettings() { return prg ? prg->interfaceSettings : nullptr; }

/// Puts the checker's spell options back on every way out of a check.
class SpellOptionsGuard {
public:
    // The option mask is read here, before the caller changes it, and saved() hands it out so that
    // the caller can derive a temporary mask from it. Guards nest: in a check of all documents the
    // inner guard puts back the already reduced mask, and the outer one then restores the user's.
    explicit SpellOptionsGuard(SpellChecker& checker) : checker_(checker), saved_(checker.spellOptions()) {}
    ~SpellOptionsGuard() { checker_.setSpellOptions(saved_); }
    // A copy would write the saved mask back a second time, at the end of its own life, so copying
    // is ruled out.
    SpellOptionsGuard(const SpellOptionsGuard&) = delete;
    SpellOptionsGuard& operator=(const SpellOptionsGuard&) = delete;
    std::uint32_t saved() const noexcept { return saved_; }

private:
    SpellChecker& checker_;
    std::uint32_t saved_;
};

}  // namespace

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildSpellItems() {
    // Without the main menu nothing below is built, the live spelling timer included. That is why
    // scheduleLiveSpelling tests the timer before using it.
    if (!ui->EditorMainMenuSPX) return;
    ui->ToolsMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&Tools"));
    ui->ToolsSpellCheck = addCommandItem(ui->ToolsMenu, "S&pell Check...", QKeySequence(Qt::Key_F7),
                               [this] { ToolsSpellCheckClick(); });
    ui->ToolsSpellCheckAll = addCommandItem(ui->ToolsMenu, "Spell Check All...", QKeySequence(Qt::SHIFT | Qt::Key_F7),
                                  [this] { ToolsSpellCheckAllClick(); });
    ui->OptionsMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&Options"));
    // The menu opens with the editor's own options: the messages that name "Options->Editor Options" lead here.
    ui->OptionsEditorOptions = addCommandItem(ui->OptionsMenu, "&Editor Options...", QKeySequence(Qt::CTRL | Qt::Key_F3),
                                              [this] { OptionsEditorOptionsClick(ui->OptionsEditorOptions); });
    ui->OptionsSpellChecker =
        addCommandItem(ui->OptionsMenu, "S&pelling Options...", {}, [this] { OptionsSpellCheckerClick(); });
    ui->OptionsLiveSpell = addCommandItem(ui->OptionsMenu, "Live Spelling", {}, [this] { OptionsLiveSpellClick(); });
    ui->OptionsLiveSpell->setCheckable(true);
    // The check mark starts from the stored setting. Later changes reach it through
    // updateLiveSpelling.
    ui->OptionsLiveSpell->setChecked(liveSpellingOn());
    ui->SpellingOptions = addCommandItem(nullptr, "Spelling Options", {}, [this] { OptionsSpellCheckerClick(); });
    if (ui->EditorPopupMenu)
        ui->EditorPopupSpellCheck =
            addCommandItem(ui->EditorPopupMenu, "S&pell Check", {}, [this] { EditorPopupSpellCheckClick(); });
    if (ui->MainToolbarSPX) {
        ui->SpellCheckBigBtn =
            addCommandItem(ui->MainToolbarSPX, "Spell Check", {}, [this] { ToolsSpellCheckClick(); });
        ui->SpellCheckBigBtn->setToolTip(QStringLiteral("Spell Check (F7)"));
    }
    ui->SpellCheckBtnItem = addCommandItem(nullptr, "Spell Check...", {}, [this] { ToolsSpellCheckClick(); });
    ui->SpellCheckSmallBtn = addCommandItem(nullptr, "Spell Check (F7)", {}, [this] { ToolsSpellCheckClick(); });
    ui->SpellCheckAllBtnItem = addCommandItem(nullptr, "Spell Check All...", {}, [this] { ToolsSpellCheckAllClick(); });

    ui->LiveSpellTimer = new ZolTimer(this, kLiveSpellingDelay);
    ui->LiveSpellTimer->onTimer = [this] {
        // Switching the timer off first gives one refresh for each time it is armed.
        // scheduleLiveSpelling arms it again when the view has changed. The Destroying test covers
        // a tick that arrives while the form is being torn down.
        ui->LiveSpellTimer->setEnabled(false);
        if (!Destroying) refreshLiveSpelling();
    };
}

void TZOLQEForm::useSpellChecker(std::shared_ptr<SpellChecker> checker) {
    // The old checker may live on through other shared owners, so its handler is taken away before
    // it is let go. If the same checker is passed again, its handler is simply replaced below.
    if (AddictSpell && AddictSpell != checker) AddictSpell->setConfigurationChangedHandler({});
    AddictSpell = std::move(checker);
    setEngineSpellChecker(AddictSpell);
    // The live speller was built for the previous checker, so it goes, along with the records of
    // what was last refreshed. refreshLiveSpelling builds a new one when it next runs. A null
    // checker stops here, with live spelling left without a speller.
    SpellCheck.LiveSpeller.reset();
    SpellCheck.LiveSpellingSeen = {};
    SpellCheck.LiveSpellingStartSeen = {};
    if (!AddictSpell) return;
    // The handler runs on the announcing thread; the window is touched on the main thread only.
    QPointer<TZOLQEForm> self(this);
    AddictSpell->setConfigurationChangedHandler([self] {
        if (!qApp) return;
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                // Tested at delivery and not at the announcement: the form can be destroyed while
                // the call waits in the queue, and the QPointer is null by then.
                if (self && !self->Destroying) self->spellingConfigurationChanged();
            },
            Qt::QueuedConnection);
    });
}

// ---- the target ---------------------------------------------------------------------------------------------------

EditView* TZOLQEForm::getSpellTargetView(std::uint32_t flags) {
    // A target is chosen only for kSpellFocusedView. Any other request gets null, which
    // canSpellCheckView and the check itself treat as having no document.
    if (!(flags & kSpellFocusedView)) return nullptr;
    auto* focused = qobject_cast<EditView*>(focusWidget());
    // Another focused editor wins only if it holds a document that can be edited. In every other
    // case the active view is returned, even if it is null, blank or read-only, and
    // canSpellCheckView then reports the reason.
    if (focused && focused != ui->ActiveEditView && focused->editDocument() &&
        !focused->editDocument()->isReadOnly())
        return focused;
    return ui->ActiveEditView;
}

bool TZOLQEForm::canSpellCheckView(EditView* view, std::uint32_t flags, std::uint32_t* state) {
    // For kSpellChosenView the view argument is ignored. The target is looked up anew and judged
    // by the rules for kSpellFocusedView.
    if (flags & kSpellChosenView)
        return canSpellCheckView(getSpellTargetView(kSpellFocusedView), kSpellFocusedView, state);
    std::uint32_t bits = 0;
    const EditDocument* document = view ? view->editDocument() : nullptr;
    if (document) {
        if (document->isReadOnly()) bits |= kSpellStateReadOnly;
        if (isDocumentBlankCached(document)) bits |= kSpellStateBlank;
    }
    // The state bits are written whether or not the answer is yes. A read-only document, for
    // example, passes without kSpellFocusedView and fails with it, and in both cases the caller
    // sees kSpellStateReadOnly.
    if (state) *state = bits;
    if (!(flags & kSpellFocusedView)) return document != nullptr;
    return document != nullptr && bits == 0;
}

// ---- the checks ---------------------------------------------------------------------------------------------------

int TZOLQEForm::KXSpellCheckInForm(QObject* sender, std::uint32_t mode) {
    // The result tells whether the command could be handled, not whether text was checked: a
    // refusal shown to the user also returns kSpellDone.
    if (programClosing() || !startupFinished()) return kSpellClosing;
    if (!AddictSpell) return kSpellNoEditor;
    // The two-leading-capitals option is the engine's; a check from here goes without it and leaves the user's
    // setting as it was.
    SpellOptionsGuard options(*AddictSpell);
    AddictSpell->setSpellOptions(options.saved() & ~SpellChecker::kSpellTwoCapitalsAreErrors);
    // The request for all documents is tested first and so wins if both mode bits are set. It
    // calls back into this method once for each tab, with kSpellOneEditor.
    if (mode & kSpellAllDocuments) return spellCheckAllDocuments(sender, mode);
    if (!(mode & kSpellOneEditor)) return kSpellDone;

    // A session that is still registered is told to stop before the target is looked up and a new
    // session is made.
    stopSpellCheck();
    EditView* view = getSpellTargetView(kSpellFocusedView);
    std::uint32_t state = 0;
    if (!canSpellCheckView(view, kSpellFocusedView, &state)) {
        if (!view || !view->editDocument()) return kSpellNoEditor;
        // Blank is tested before read-only, so an empty read-only document is reported as empty.
        const char16_t* instruction = (state & kSpellStateBlank)      ? u"Can't spell check an empty document."
                                      : (state & kSpellStateReadOnly) ? u"Can't spell check a read only document."
                                                                      : u"Can't spell check this document.";
        showMessageDialog(this, nullptr, kCannotCheckCaption, kMessageError, instruction, nullptr);
        return kSpellDone;
    }
    if (!AddictSpell->hasLoadedDictionary()) {
        // Without a dictionary every word would be wrong: say so instead of flagging the whole document.
        showMessageDialog(this, nullptr, kCannotCheckCaption, kMessageError,
                          u"No spelling dictionary could be loaded. Choose one in the spelling options.", nullptr);
        return kSpellDone;
    }

    EditViewSpellTarget target(*view);
    SpellCheckSession session(*AddictSpell, target);
    std::size_t begin = 0;
    // The whole text is the default range: npos as the end means no upper limit.
    std::size_t end = std::u16string::npos;
    if (mode & kSpellSelection) {
        showStatusMessage(u"Beginning spell check for selected text only...", 0);
        const std::int32_t anchor = view->anchorOffset();
        const std::int32_t caret = view->caretOffset();
        // A selection can be made backwards, so the smaller offset becomes the start: anchor 40
        // and caret 12 give 12 to 40. The floor of 0 keeps a negative offset from turning into a
        // huge unsigned one.
        begin = static_cast<std::size_t>(std::max(0, std::min(anchor, caret)));
        end = static_cast<std::size_t>(std::max(0, std::max(anchor, caret)));
    } else {
        showStatusMessage(u"Beginning smart spell check...", 0);
    }
    SpellCheckRunOptions run;
    run.owner = this;
    run.endMessage = !(mode & kSpellNoEndMessage);
    // The callbacks capture the form and are used during the modal run below, which ends before
    // this frame does.
    run.getString = [this](int id, bool cancelled, std::u16string& text) { spellCheckGetString(id, cancelled, text); };
    run.completed = [this] { AddictSpellCompleteCheck(); };
    // Publishing the session lets stopSpellCheck reach it while the dialog is open. The Running
    // object is declared after the session and so is destroyed before it, which means the slot is
    // null again before the session goes, on every way out.
    SpellCheck.RunningSpellCheck = &session;
    struct Running {
        SpellCheckSession*& slot;
        ~Running() { slot = nullptr; }
    } running{SpellCheck.RunningSpellCheck};
    // spellCheckAllDocuments reads this flag after each document to decide whether to ask about
    // the remaining ones.
    SpellCheck.SpellCheckCancelled = runSpellCheck(session, begin, end, run).cancelled;
    // The check may have changed the text, so the underlines are renewed at once instead of
    // waiting for the timer.
    if (liveSpellingOn()) refreshLiveSpelling();
    return kSpellDone;
}

int TZOLQEForm::spellCheckAllDocuments(QObject* sender, std::uint32_t mode) {
    (void)mode;
    TabControl* strip = getCurrentTabControl();
    if (!strip) return kSpellNoStrip;
    const tabinfoclass* info = stripOf(strip);
    if (!info || !info->documents) return reportFunctionError(-5, u"KXSpellCheckInForm", u"tabinfo is NULL");
    const int count = strip->tabs()->count();
    for (int index = 0; index < count; ++index) {
        // Closing can begin while the dialog of the previous document is open, so it is tested
        // before each tab.
        if (programClosing()) break;
        // The single check works on the focused or active view, so the tab has to be selected
        // before the call.
        selectTabWithIndex(strip, index, nullptr, kSelectIfNotSelected);
        const bool last = index == count - 1;
        // Cleared for each document because a refused check returns without writing the flag.
        // Otherwise a cancel in document 1 would be asked about again after a blank document 2.
        SpellCheck.SpellCheckCancelled = false;
        // Only the last document may show the end message. With three tabs, indexes 0 and 1 run
        // with kSpellNoEndMessage and index 2 without it.
        KXSpellCheckInForm(sender, last ? kSpellOneEditor : kSpellOneEditor | kSpellNoEndMessage);
        if (!SpellCheck.SpellCheckCancelled || last) continue;
        // Any answer but Yes goes on with the next tab. After the last tab the question is
        // skipped, as nothing remains to cancel.
        if (showMessageDialog(this, u"Cancel all remaining spell checks?", u"Zolvane: Cancel Remaining Spell Checks?",
                              kMessageQuestion, u"Cancel spell checks?", nullptr) == kIdYes)
            break;
    }
    return kSpellDone;
}

void TZOLQEForm::ToolsSpellCheckClick() { KXSpellCheckInForm(nullptr, kSpellOneEditor); }

void TZOLQEForm::ToolsSpellCheckAllClick() { KXSpellCheckInForm(nullptr, kSpellAllDocuments); }

void TZOLQEForm::EditorPopupSpellCheckClick() { KXSpellCheckInForm(nullptr, kSpellOneEditor | kSpellSelection); }

void TZOLQEForm::stopSpellCheck() {
    // The pointer is set only while KXSpellCheckInForm is running a session, so at other times
    // this does nothing.
    if (SpellCheck.RunningSpellCheck) SpellCheck.RunningSpellCheck->stop();
}

void TZOLQEForm::spellCheckGetString(int id, bool cancelled, std::u16string& text) {
    // Other ids leave the text as the caller passed it.
    if (id != kEndOfCheckString) return;
    text = cancelled ? u"The spell check was canceled." : u"The spell check is complete.";
}

void TZOLQEForm::AddictSpellCompleteCheck() {
    // The user's words are written as each is added (a save that replaces the file whole); the configuration
    // follows here.
    if (AddictSpell) AddictSpell->saveConfiguration();
}

// ---- options ------------------------------------------------------------------------------------------------------

bool TZOLQEForm::liveSpellingOn() const {
    const interfaceclass* settings = spellSettings();
    return settings && (settings->Flags3 & interfaceclass::kFlags3LiveSpelling);
}

void TZOLQEForm::OptionsSpellCheckerClick() {
    if (!AddictSpell || programClosing()) return;
    const std::uint32_t options = AddictSpell->spellOptions();
    // The checker's live bit is first made equal to the setting, so that a difference found after
    // the dialog is a change made in between.
    AddictSpell->setSpellOptions(liveSpellingOn() ? options | SpellChecker::kSpellLiveSpelling
                                                  : options & ~SpellChecker::kSpellLiveSpelling);
    const EngineEntryPoints& engine = engineEntryPoints();
    // A missing entry point counts as -1. Any answer other than 0 or busy falls through to the
    // direct set-up below.
    const std::int32_t answer = engine.ZOLSpellCheckW ? engine.ZOLSpellCheckW(ZOLENGINE_SPELLING_OPTIONS) : -1;
    if (answer == ZOLENGINE_SPELLING_BUSY) {
        // A spell check (a batch job's) holds the checker: the window says so instead of waiting for it.
        showStatusMessage(kSpellCheckerBusyText, kStatusNotice | kStatusBeep);
        return;
    }
    // Without the engine the same set-up runs directly.
    if (answer != 0) spellCallback(nullptr, ZOLENGINE_SPELL_SETUP_DIALOG);
    interfaceclass* settings = spellSettings();
    if (!settings) return;
    const bool live = (AddictSpell->spellOptions() & SpellChecker::kSpellLiveSpelling) != 0;
    if (live == liveSpellingOn()) return;
    // The two values were just found to differ, so flipping the bit makes the setting equal to the
    // checker's option.
    settings->Flags3 ^= interfaceclass::kFlags3LiveSpelling;
    updateMenus(kMenusLiveSpelling);
}

void TZOLQEForm::OptionsLiveSpellClick() {
    interfaceclass* settings = spellSettings();
    if (!settings) return;
    settings->Flags3 ^= interfaceclass::kFlags3LiveSpelling;
    updateMenus(kMenusLiveSpelling);
}

void TZOLQEForm::spellingConfigurationChanged() {
    // A changed configuration can alter the verdict on unchanged text, so the cached lines are
    // dropped. Emptying the records also keeps scheduleLiveSpelling from taking the view for one
    // already done.
    if (SpellCheck.LiveSpeller) SpellCheck.LiveSpeller->clear();
    SpellCheck.LiveSpellingSeen = {};
    SpellCheck.LiveSpellingStartSeen = {};
    if (AddictSpell) {
        // Here the checker's option decides and the setting follows. In updateLiveSpelling it is
        // the other way round.
        const bool live = (AddictSpell->spellOptions() & SpellChecker::kSpellLiveSpelling) != 0;
        interfaceclass* settings = spellSettings();
        if (settings && live != liveSpellingOn()) settings->Flags3 ^= interfaceclass::kFlags3LiveSpelling;
    }
    updateMenus(kMenusLiveSpelling);
}

// ---- live spelling ------------------------------------------------------------------------------------------------

void TZOLQEForm::updateLiveSpelling() {
    const bool on = liveSpellingOn();
    if (ui->OptionsLiveSpell) ui->OptionsLiveSpell->setChecked(on);
    if (AddictSpell) {
        const std::uint32_t options = AddictSpell->spellOptions();
        AddictSpell->setSpellOptions(on ? options | SpellChecker::kSpellLiveSpelling
                                        : options & ~SpellChecker::kSpellLiveSpelling);
    }
    SpellCheck.LiveSpellingSeen = {};
    SpellCheck.LiveSpellingStartSeen = {};
    if (on) {
        refreshLiveSpelling();
        return;
    }
    // Turning it off stops a pending refresh, drops the cache and removes the underlines from the
    // documents of both editors, since nothing would update them any more.
    if (ui->LiveSpellTimer) ui->LiveSpellTimer->setEnabled(false);
    SpellCheck.LiveSpeller.reset();
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2})
        if (view && view->editDocument()) view->editDocument()->clearSpellingErrors();
}

void TZOLQEForm::scheduleLiveSpelling() {
    if (!ui->LiveSpellTimer || !liveSpellingOn() || !ui->ActiveEditView) return;
    EditView* view = ui->ActiveEditView;
    const EditDocument* document = view->editDocument();
    if (!document) return;
    const auto [first, last] = view->visibleDocumentLines();
    const SpellCheckState::LiveSpellingView now{view, document, document->textRevision(), first, last};
    if (now == SpellCheck.LiveSpellingSeen) return;
    // Restarted on each change, so the refresh waits until typing or scrolling pauses.
    ui->LiveSpellTimer->setEnabled(false);
    ui->LiveSpellTimer->setEnabled(true);
}

void TZOLQEForm::refreshLiveSpelling() {
    EditView* view = ui->ActiveEditView;
    if (!view || !AddictSpell || !liveSpellingOn() || programClosing()) return;
    EditDocument* document = view->editDocument();
    if (!document) return;
    // A live speller serves one checker, so it is rebuilt when the form's checker is a different
    // one.
    if (!SpellCheck.LiveSpeller || SpellCheck.LiveSpeller->checker() != AddictSpell.get()) {
        SpellCheck.LiveSpeller = std::make_unique<LiveSpelling>(AddictSpell);
        SpellCheck.LiveSpellingSeen = {};
        SpellCheck.LiveSpellingStartSeen = {};
    }
    const auto [first, last] = view->visibleDocumentLines();
    // Another document: the cache and the old squiggles belong to the last one.
    if (SpellCheck.LiveSpellingSeen.document != document) {
        SpellCheck.LiveSpeller->forgetLinesFrom(0);
        document->clearSpellingErrors();
    }
    // Only text content is checked: the first shown line may start inside a tag, a comment, or a script or style
    // element, which the text above it tells.
    using State = SpellTextScanner::State;
    const std::uint64_t revision = document->textRevision();
    SpellCheckState::LiveSpellingStart& known = SpellCheck.LiveSpellingStartSeen;
    const bool knownHolds = known.document == document && known.revision == revision && known.line >= 0 &&
                            known.line <= first;
    const std::int32_t from = knownHolds ? known.line : 0;
    State state = knownHolds ? static_cast<State>(known.state) : State::Text;
    if (first > from) {
        const std::int32_t start = document->lineStart(from);
        state = SpellCheck.LiveSpeller->stateAfter(document->textRange(start, document->lineStart(first) - start), state);
    }
    // This writes through the reference into SpellCheck, so the next refresh can start from this
    // line.
    known = {document, revision, first, static_cast<int>(state)};
    for (std::int32_t line = first; line <= last; ++line) {
        bool changed = false;
        const std::u16string text = document->lineText(line);
        // The scanner state goes in with the text, because the same words count as content in one
        // place and as part of a comment or script in another.
        const std::vector<LiveSpelling::Range>& errors = SpellCheck.LiveSpeller->lineMisspellings(line, text, &changed, state);
        if (changed) document->setSpellingErrors(line, errors);
        // Carries the state over this line, so that the next one starts correctly.
        state = SpellCheck.LiveSpeller->stateAfter(text, state);
    }
    SpellCheck.LiveSpellingSeen = {view, document, revision, first, last};
}
