// tzolqeform_search_test.cpp - the Search menu in the main window: Replace and its count, Find Again and its
// reversal, Replace in All Open Documents over three documents with its summary, its options and the continue
// question, the histories through the registry, and clearing them.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/char16.h"

#include "platform/edit/editsearchdialog.h"
#include "platform/edit/editview.h"
#include "platform/edit/searchpace.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/taskdialog.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

using Opt = TLMDEditSearchDlgOptions;

class SearchTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        form().show();
        form().activateWindow();
        QApplication::setActiveWindow(&form());
    }
    /// A reply to the find dialog that types the texts in.
    static ModalReply dialogReply(int choice, const char16_t* find, const char16_t* replace) {
        ModalReply reply;
        reply.result = choice;
        reply.fill = [find, replace](QDialog& dialog) {
            auto& search = static_cast<EditSearchDialog&>(dialog);
            search.ui->findText->setEditText(toQString(find));
            search.ui->replaceText->setEditText(toQString(replace));
        };
        return reply;
    }
    std::u16string statusText() const { return fromQString(form_->ui->StatusTextStatusBarLabel->text()); }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    /// Find Again from the start of the first view with a new pattern.
    void findAgain(const char16_t* pattern) {
        EditView& view = *form().ui->LMDEdit1;
        view.setCaretOffset(0, /*cancelSelection=*/true);
        EditViewSearch& search = viewSearch(view);
        search.args = EditSearchArgs{};
        search.args.text = pattern;
        search.args.options = Opt::kRegularExpression;
        search.state = EditSearchState::None;
        form().SearchFindAgainClick(false);
    }
};

/// A search clock that moves one millisecond at every reading, with a budget of 3 s; act runs at each reading.
class SearchClock {
public:
    explicit SearchClock(std::function<void()> act = {}) : saved_(editSearchLimits()) {
        editSearchLimits().budgetMs = 3000;
        editSearchLimits().clock = [this, act = std::move(act)] {
            if (act) act();
            return ++now_;
        };
    }
    ~SearchClock() { editSearchLimits() = saved_; }
    SearchClock(const SearchClock&) = delete;
    SearchClock& operator=(const SearchClock&) = delete;

private:
    EditSearchLimits saved_;
    std::uint64_t now_ = 0;
};

/// Text that "(x+x+)+y" takes long over: runs of "x" without their "y", then the match.
std::u16string costlyPage() {
    std::u16string page;
    for (int i = 0; i < 3000; ++i) page += u"xxxxxx ";
    return page + u"xxy";
}

// Undo and Redo of a Replace All on a page with markers placed as a check places them (at each tag's start), from
// the Edit menu and by the keys in the focused editor (the window's Ctrl+Z, Ctrl+Y and Shift+Ctrl+Z, the editor's
// own Alt+Backspace): each brings back the text and every marker outside the matches, with and without line breaks
// made by the replacement.
TEST_F(SearchTest, UndoAndRedoOfAReplaceAllByMenuAndKeysBringBackTextAndMarkers) {
    const std::u16string page = u"<p>a<br>b<br>c</p><p>d<br></p>";
    struct Case {
        const char16_t* find;
        const char16_t* replace;
    };
    for (const Case& c : {Case{u"<br>", u"<br />"}, Case{u"><", u">\n<"}}) {
        SCOPED_TRACE(toQString(c.replace).toStdString());
        fileinfoclass* d = openWith(page);
        EditDocument& document = *d->editDocument;
        EditView& view = *form().ui->LMDEdit1;
        ASSERT_EQ(view.editDocument(), &document);
        document.clearUndo();
        std::vector<std::int32_t> tags;
        for (std::size_t at = page.find(u'<'); at != std::u16string::npos; at = page.find(u'<', at + 1))
            tags.push_back(static_cast<std::int32_t>(at));
        const auto name = [](std::size_t i) { return u"mark" + std::u16string(1, static_cast<char16_t>(u'a' + i)); };
        for (std::size_t i = 0; i < tags.size(); ++i) ASSERT_TRUE(document.setMarker(name(i), tags[i]));
        // Undone, a marker inside a match stays gone; every other one is back in its place.
        std::vector<std::int32_t> undone = tags;
        const std::u16string_view find = c.find;
        for (std::size_t at = page.find(find); at != std::u16string::npos; at = page.find(find, at + find.size()))
            for (std::int32_t& marker : undone)
                if (marker >= static_cast<std::int32_t>(at) && marker < static_cast<std::int32_t>(at + find.size()))
                    marker = EditDocument::kNotValid;
        const auto markers = [&] {
            std::vector<std::int32_t> offsets;
            for (std::size_t i = 0; i < tags.size(); ++i) offsets.push_back(document.markerOffset(name(i)));
            return offsets;
        };

        script.reply(dialogReply(EditSearchDialog::kChoseReplaceAll, c.find, c.replace));
        script.reply(kIdOk);   // the count
        form().SearchReplaceClick();
        const std::u16string replaced = document.text();
        ASSERT_NE(replaced, page);
        const std::vector<std::int32_t> moved = markers();

        struct Way {
            const char* what;
            std::function<void()> undo;
            std::function<void()> redo;
        };
        const Way ways[] = {
            {"Edit menu", [&] { form().EditUndoClick(); }, [&] { form().EditRedoClick(); }},
            {"Ctrl+Z, Ctrl+Y", [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); },
             [&] { QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier); }},
            {"Alt+Backspace, Shift+Ctrl+Z", [&] { QTest::keyClick(&view, Qt::Key_Backspace, Qt::AltModifier); },
             [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.what);
            ASSERT_EQ(QApplication::focusWidget(), &view);
            way.undo();
            EXPECT_EQ(document.text(), page);
            EXPECT_EQ(markers(), undone);
            way.redo();
            EXPECT_EQ(document.text(), replaced);
            EXPECT_EQ(markers(), moved);
        }
    }
}

TEST_F(SearchTest, ReplaceReportsItsCountAndRefusesReadOnlyDocuments) {
    fileinfoclass* d = openWith(u"one two one");
    script.reply(dialogReply(EditSearchDialog::kChoseReplace, u"one", u"1"));
    script.reply(kIdOk);
    form().SearchReplaceClick();
    EXPECT_EQ(d->editDocument->text(), u"1 two one");
    ASSERT_EQ(script.shown().size(), 2u);   // the dialog, then the result with the singular word
    EXPECT_EQ(script.shown()[1].text, u"1 replacement made.");
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Replace Results");

    // Nothing to replace: "not found" in a message box.
    script.reply(dialogReply(EditSearchDialog::kChoseReplaceAll, u"zeta", u"z"));
    script.reply(kIdOk);
    form().SearchReplaceClick();
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[3].text, u"Search string 'zeta' not found");
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Not Found");

    // Cancelled.
    script.reply(QDialog::Rejected);
    form().SearchReplaceClick();
    EXPECT_EQ(statusText(), u"Replace canceled.");

    d->editDocument->setReadOnly(true);
    const std::size_t shown = script.shown().size();
    form().SearchReplaceClick();
    EXPECT_EQ(script.shown().size(), shown);   // no dialog
    EXPECT_EQ(statusText(), u"Cannot do this with a read-only document or view.");
    EXPECT_EQ(d->editDocument->text(), u"1 two one");
}

TEST_F(SearchTest, TheKeysReachTheCommandsFromTheEditor) {
    openWith(u"alpha");
    EditView& view = *form().ui->LMDEdit1;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char16_t* caption;
    } rows[] = {{Qt::Key_F, Qt::ControlModifier, u"Find Text"},
                {Qt::Key_H, Qt::ControlModifier, u"Replace Text"},
                {Qt::Key_R, Qt::ControlModifier, u"Replace Text"}};
    for (const auto& row : rows) {
        script.reply(QDialog::Rejected);
        QTest::keyClick(&view, row.key, row.modifiers);
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().caption, row.caption);
    }
    EXPECT_EQ(script.remaining(), 0u);
}

// With the focus on a row of the results list (the usual way to reach a fault) the keys of Find, Replace and Find
// Again search the current document's editor, and none of them types into it.
TEST_F(SearchTest, WithTheFocusOnTheResultsListTheKeysSearchTheCurrentDocument) {
    const std::u16string page = u"<p><b>alpha <i>beta</b></i> alpha beta</p>";
    fileinfoclass* d = openWith(page);
    EditView& view = *form().ui->LMDEdit1;
    form().ToolsValidateClick();   // the messages' list shows once there is a check
    waitForEvents(50);
    ReportListView& list = *form().ui->ResultsListView;
    ASSERT_TRUE(list.isVisible());
    ASSERT_GT(list.count(), 0);
    view.setCaretOffset(0, /*cancelSelection=*/true);
    list.setFocus();
    ASSERT_TRUE(waitUntil([&list] { return QApplication::focusWidget() == &list; }));
    const auto firstOfSelection = [&view] { return std::min(view.anchorOffset(), view.caretOffset()); };
    const auto first = static_cast<std::int32_t>(page.find(u"beta"));
    const auto second = static_cast<std::int32_t>(page.find(u"beta", first + 1));

    script.reply(dialogReply(EditSearchDialog::kChoseFind, u"beta", u""));
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Find Text");
    EXPECT_EQ(view.selectionText(), u"beta");
    EXPECT_EQ(firstOfSelection(), first);

    QTest::keyClick(&list, Qt::Key_F3);
    EXPECT_EQ(firstOfSelection(), second);
    QTest::keyClick(&list, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(firstOfSelection(), first);

    for (const Qt::Key key : {Qt::Key_H, Qt::Key_R}) {
        script.reply(QDialog::Rejected);
        QTest::keyClick(&list, key, Qt::ControlModifier);
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().caption, u"Replace Text");
    }
    view.setCaretOffset(0, /*cancelSelection=*/true);   // the replacing goes on from the caret
    script.reply(dialogReply(EditSearchDialog::kChoseReplaceAll, u"alpha", u"A"));
    script.reply(kIdOk);   // the count
    form().SearchReplaceClick();   // the Search menu's item, the focus still on the list
    EXPECT_EQ(d->editDocument->text(), u"<p><b>A <i>beta</b></i> A beta</p>");
    EXPECT_EQ(script.shown().back().text, u"2 replacements made.");
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(QApplication::focusWidget(), &list);
}

TEST_F(SearchTest, FindAgainGoesOnAndShiftF3FlipsTheDirection) {
    openWith(u"ab ab ab");
    EditView& view = *form().ui->LMDEdit1;
    ModalReply reply = dialogReply(EditSearchDialog::kChoseFind, u"ab", u"");
    script.reply(reply);
    form().SearchFindClick();
    EXPECT_EQ(view.selectionText(), u"ab");
    const std::int32_t first = std::min(view.anchorOffset(), view.caretOffset());
    form().SearchFindAgainClick(false);
    EXPECT_GT(std::min(view.anchorOffset(), view.caretOffset()), first);
    // The other pane got the same search.
    EXPECT_EQ(viewSearch(*form().ui->LMDEdit2).args.text, u"ab");

    form().SearchFindAgainClick(true);
    EXPECT_EQ(statusText(), u"Reversing direction; now going backwards.");
    EXPECT_EQ(viewSearch(view).args.direction, Opt::kBackward);
    form().SearchFindAgainClick(true);
    EXPECT_EQ(viewSearch(view).args.direction, Opt::kForward);
}

TEST_F(SearchTest, ReplaceInAllOpenDocumentsReportsEachAndSumsUp) {
    fileinfoclass* a = openWith(u"cat and cat");
    fileinfoclass* b = openWith(u"no match here");
    fileinfoclass* c = openWith(u"one cat");
    form().FindReplace.lastReplaceAllResults.setString(u"older");
    settings().Flags3 &= ~interfaceclass::kFlags3ReplaceContinueMessage;
    settings().Flags4 &= ~interfaceclass::kFlags4ExcludeBrowserSource;
    fileinfoclass* current = form().getCurrentFileInfo();

    // Cancelling the dialog on the first document keeps the last results and shows no summary.
    script.reply(QDialog::Rejected);
    form().SearchReplaceAllOpenClick();
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(form().FindReplace.lastReplaceAllResults.view(), u"older");
    EXPECT_EQ(form().getCurrentFileInfo(), current);
    // The notice outlives the command's own way back to the document it started from.
    EXPECT_EQ(statusText(), u"Replace in all open documents canceled.");

    script.reply(dialogReply(EditSearchDialog::kChoseReplaceAll, u"cat", u"dog"));
    script.reply(kIdOk);   // the summary
    form().SearchReplaceAllOpenClick();
    EXPECT_EQ(a->editDocument->text(), u"dog and dog");
    EXPECT_EQ(b->editDocument->text(), u"no match here");
    EXPECT_EQ(c->editDocument->text(), u"one dog");
    EXPECT_EQ(form().FindReplace.lastReplaceAllResults.view(),
              u"3 open documents\n3 visited documents\n2 documents with replacements\n"
              u"1 document with no replacements\n3 total replacements");
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Replace Results");
    EXPECT_EQ(script.shown().back().instruction, u"The replace results are...");
    EXPECT_EQ(form().getCurrentFileInfo(), current);
    // One undo step per document.
    a->editDocument->undo();
    EXPECT_EQ(a->editDocument->text(), u"cat and cat");

    // Screenshot of the summary for a person to look at.
    {
        TaskDialogModel model;
        model.caption = u"Zolvane: Replace Results";
        model.instruction = u"The replace results are...";
        model.content = form().FindReplace.lastReplaceAllResults.view();
        model.icon = kMbIconInformation;
        model.standardButtons = {{kIdOk, u"OK"}};
        TaskDialog dialog(std::move(model), nullptr);
        dialog.adjustSize();
        QDir().mkpath(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
        EXPECT_TRUE(dialog.grab().toImage().save(QStringLiteral(ZOL_SCREENSHOT_FOLDER "/replaceallsummary.png")));
    }

    script.reply(kIdOk);
    form().ViewLastReplaceAllOpenResultsClick();
    EXPECT_EQ(script.shown().back().instruction, u"Replace results.");
    form().FindReplace.lastReplaceAllResults.setString(u"");
    script.reply(kIdOk);
    form().ViewLastReplaceAllOpenResultsClick();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Not Available");
}

TEST_F(SearchTest, ContinueQuestionStopsTheLoopAndExcludedSourcesAreNotVisited) {
    fileinfoclass* a = openWith(u"x");
    fileinfoclass* b = openWith(u"x");
    fileinfoclass* c = openWith(u"x");
    b->setWebBrowserSource(true);
    settings().Flags3 |= interfaceclass::kFlags3ReplaceContinueMessage;
    settings().Flags4 |= interfaceclass::kFlags4ExcludeBrowserSource;
    form().SearchReplaceIInAllOptionsPopup();
    EXPECT_TRUE(form().ui->SearchDisplayContinueMessage->isChecked());
    EXPECT_TRUE(form().ui->SearchExcludeWBSource->isChecked());

    script.reply(dialogReply(EditSearchDialog::kChoseReplaceAll, u"x", u"y"));
    ModalReply no;
    no.result = kIdNo;
    no.verificationChecked = false;   // and no more questions
    script.reply(no);
    script.reply(kIdOk);
    form().SearchReplaceAllOpenClick();
    EXPECT_EQ(a->editDocument->text(), u"y");
    EXPECT_EQ(b->editDocument->text(), u"x");
    EXPECT_EQ(c->editDocument->text(), u"x");   // the loop stopped after the first
    EXPECT_FALSE(settings().Flags3 & interfaceclass::kFlags3ReplaceContinueMessage);
    const auto& shown = script.shown();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[1].caption, u"Zolvane: Continue to Next Document?");
    StrStoreW name;
    a->getName(name, fileinfoclass::kNameFileName);
    EXPECT_EQ(shown[1].text,
              u"1 replacement made in \"" + std::u16string(name.view()) + u"\".\n\nContinue to next document?");
    EXPECT_EQ(form().FindReplace.lastReplaceAllResults.view(),
              u"3 open documents\n1 visited document\n1 document with replacements\n"
              u"2 documents with no replacements\n1 total replacement");
}

TEST_F(SearchTest, DocumentsClosedDuringReplaceInAllAreNotVisited) {
    fileinfoclass* a = openWith(u"x");
    openWith(u"x");
    openWith(u"x");
    settings().Flags3 &= ~interfaceclass::kFlags3ReplaceContinueMessage;
    settings().Flags4 &= ~interfaceclass::kFlags4ExcludeBrowserSource;
    form().FindReplace.searchOptions.Options = Opt::kConfirm;
    script.reply(dialogReply(EditSearchDialog::kChoseReplaceAll, u"x", u"y"));
    script.reply(kIdYes);   // the first document's one match
    // On the second document the question is answered while the last two documents close.
    ModalReply closing;
    closing.result = kIdYes;
    closing.fill = [this](QDialog&) {
        form().closeTabAt(form().ui->LMDTabControl1, 2, TZOLQEFormTestAccess::kCloseTabNoSave);
        form().closeTabAt(form().ui->LMDTabControl1, 1, TZOLQEFormTestAccess::kCloseTabNoSave);
    };
    script.reply(closing);
    script.reply(kIdOk);    // the summary
    form().SearchReplaceAllOpenClick();
    EXPECT_EQ(a->editDocument->text(), u"y");
    EXPECT_EQ(documents().inarray, 1u);
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(form().FindReplace.lastReplaceAllResults.view(),
              u"3 open documents\n1 visited document\n1 document with replacements\n"
              u"2 documents with no replacements\n1 total replacement");
}

TEST_F(SearchTest, TheOptionBytesAsTheDialogLeftThemGoBackIntoTheStoredList) {
    IntStoreW list(5, 0);
    list[4] = 77;   // a value after the four is kept
    StrStoreExW stored;
    stored.setIntList(list);
    form().readSearchDialogOptions(stored);
    form().FindReplace.searchOptions.Direction = Opt::kBackward;
    form().FindReplace.searchOptions.Start = Opt::kFromTextStart;
    form().FindReplace.searchOptions.ReplaceAllBounds = Opt::kBoundsSelection;
    form().FindReplace.searchOptions.Options = Opt::kWholeWords | Opt::kCaseSensitive;
    form().writeSearchDialogOptions();
    const IntStoreW& now = form().searchDialogOptions();
    ASSERT_EQ(now.count, 5u);
    EXPECT_EQ((std::vector<std::int32_t>{now[0], now[1], now[2], now[3], now[4]}),
              (std::vector<std::int32_t>{1, 1, 1, 9, 77}));
    StrStoreExW written;
    written.setIntList(now);
    form().FindReplace.searchOptions = {};
    form().readSearchDialogOptions(written);
    EXPECT_EQ(form().FindReplace.searchOptions.Options, Opt::kWholeWords | Opt::kCaseSensitive);
}

TEST_F(SearchTest, HistoriesRoundTripThroughTheRegistryAndClear) {
    // Nothing is written before the histories were read.
    form().FindReplace.searchOptions.Searches = {u"lost"};
    form().saveFindReplaceHistory(TZOLQEFormTestAccess::kHistoryFind);
    form().loadFindReplaceHistory();
    EXPECT_TRUE(form().FindReplace.searchOptions.Searches.empty());

    std::vector<std::u16string> many;
    for (int i = 0; i < 150; ++i) many.push_back(u"s" + QString::number(i).toStdU16String());
    form().FindReplace.searchOptions.Searches = many;
    form().FindReplace.searchOptions.Replaces = {u"r1", u"", u"r\xD800"};
    form().saveFindReplaceHistory(TZOLQEFormTestAccess::kHistoryFind | TZOLQEFormTestAccess::kHistoryReplace);
    form().FindReplace.searchOptions = {};
    form().loadFindReplaceHistory();
    ASSERT_EQ(form().FindReplace.searchOptions.Searches.size(), 100u);
    EXPECT_EQ(form().FindReplace.searchOptions.Searches.front(), u"s0");
    EXPECT_EQ(form().FindReplace.searchOptions.Replaces, (std::vector<std::u16string>{u"r1", u"r\xD800"}));

    // A stored history of 10,000 entries is read whole; the dialog offers the newest hundred.
    {
        StringArrayStoreW big;
        for (int i = 0; i < 10'000; ++i) big.addStringEx2((u"h" + QString::number(i).toStdU16String()).c_str(),
                                                          nullptr, StringArrayStoreW::kAppend);
        big.saveToRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser, TZOLQEFormTestAccess::kSearchStringsKey,
                           -2, 0);
        form().loadFindReplaceHistory();
        EXPECT_EQ(form().FindReplace.searchOptions.Searches.size(), 10'000u);
        form().saveFindReplaceHistory(TZOLQEFormTestAccess::kHistoryFind);
        form().loadFindReplaceHistory();
        ASSERT_EQ(form().FindReplace.searchOptions.Searches.size(), 100u);
        EXPECT_EQ(form().FindReplace.searchOptions.Searches.front(), u"h0");
        form().FindReplace.searchOptions.Searches = many;
    }

    // Empty and binary values in the registry are passed over.
    KXRegistryExW& registry = *prg->globalConfig.registry;
    registry.closeAndUseFallback(false);
    registry.setRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey(TZOLQEFormTestAccess::kReplaceStringsKey, /*canCreate=*/true));
    const unsigned char bytes[] = {0xFF, 0x00, 0xD8};
    registry.registry().writeBinary(u"String0", bytes, sizeof bytes);
    registry.writeString(u"String1", StrStoreW(u""), 0);
    registry.closeKey();
    form().loadFindReplaceHistory();
    EXPECT_LE(form().FindReplace.searchOptions.Replaces.size(), 1u);

    // Clearing only the replacement history.
    form().FindReplace.searchOptions.Replaces = {u"r1"};
    script.reply(kIdNo);
    script.reply(kIdYes);
    form().ClearFindReplaceHistoryClick();
    EXPECT_EQ(statusText(), u"Cleared replace history.");
    EXPECT_EQ(form().FindReplace.searchOptions.Searches.size(), 100u);
    form().FindReplace.searchOptions = {};
    form().loadFindReplaceHistory();
    EXPECT_TRUE(form().FindReplace.searchOptions.Replaces.empty());
    EXPECT_EQ(form().FindReplace.searchOptions.Searches.size(), 100u);
}

}  // namespace

// Each search's status line says what that search did: a search cancelled in its window after one stopped as too
// costly says so; the library's own limit reads as the program's "too costly"; a search that ends well leaves no
// earlier search's line behind.
TEST_F(SearchTest, TheStatusLineSaysWhatTheLastSearchDid) {
    openWith(std::u16string(64, u'a') + u"b\n" + costlyPage());
    const SearchClock clock;
    const std::u16string overBudget =
        u"The pattern is too costly for this document: the search was stopped after 3 seconds.";
    const struct {
        const char16_t* pattern;
        int window;   // the reply to the "Searching" window; -1: none shows
        std::u16string status;
    } rows[] = {
        {u"(x+x+)+y", QDialog::Accepted, overBudget},
        {u"(x+x+)+y", QDialog::Rejected, u"Search canceled."},
        {u"(x+x+)+y", QDialog::Accepted, overBudget},
        {u"(a+)+$", -1, SearchPace::kLimitReachedText},
        {u"y", -1, u""},   // found at once: the earlier line goes
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(utf16ToUtf8(row.pattern) + " -> " + utf16ToUtf8(row.status));
        const std::size_t shown = script.shown().size();
        if (row.window >= 0) script.reply(row.window);
        findAgain(row.pattern);
        EXPECT_EQ(script.remaining(), 0u);
        EXPECT_EQ(script.shown().size(), shown + (row.window >= 0 ? 1 : 0));
        EXPECT_EQ(statusText(), row.status);
    }
    // The find dialog's run, cancelled in its window, after one stopped as too costly.
    script.reply(QDialog::Accepted);
    findAgain(u"(x+x+)+y");
    ASSERT_EQ(statusText(), overBudget);
    ModalReply find = dialogReply(EditSearchDialog::kChoseFind, u"(x+x+)+y", u"");
    find.fill = [typeIn = find.fill](QDialog& dialog) {
        typeIn(dialog);
        static_cast<EditSearchDialog&>(dialog).ui->regularExpression->setChecked(true);
        static_cast<EditSearchDialog&>(dialog).ui->fromStart->setChecked(true);
    };
    script.reply(find);
    script.reply(QDialog::Rejected);   // Cancel in the "Searching" window
    form().SearchFindClick();
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(statusText(), u"Search canceled.");
}

// The five-minute saves do not run inside a long search, whose window delivers events: a tick then comes once the
// search is over.
TEST_F(SearchTest, TheFiveMinuteSavesWaitForALongSearch) {
    openWith(costlyPage());
    ZolTimer& saves = *form().ui->FiveMinuteTimer;
    if (!saves.onTimer) saves.onTimer = [this] { form().FiveMinuteTimerTimer(); };
    saves.setEnabled(true);
    const std::uint32_t before = form().IdleStages.FiveMinuteTickCount;
    bool fired = false;
    std::uint32_t during = 0;
    const SearchClock clock([&] {
        if (fired || !NestedWaitGuard::active()) return;
        fired = true;   // a tick while the search delivers its window's events
        saves.fire();
        during = form().IdleStages.FiveMinuteTickCount;
    });
    script.reply(QDialog::Accepted);
    findAgain(u"(x+x+)+y");
    ASSERT_TRUE(fired);
    EXPECT_EQ(during, before);
    ASSERT_TRUE(waitUntil([&] { return form().IdleStages.FiveMinuteTickCount == before + 1; }));
}
