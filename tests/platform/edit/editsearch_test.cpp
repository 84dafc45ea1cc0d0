// editsearch_test.cpp - the text finder (plain, case, whole words, patterns, surrogates), the view operations
// (Replace All as one undo step, read-only refusal, replace next) and the find dialog answered by script.
#include "platform/edit/editsearch.h"
#include "platform/edit/editsearchdialog.h"

#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/searchpace.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Opt = TLMDEditSearchDlgOptions;

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

/// text with every replacement of found made: what a Replace All over the whole text writes.
std::u16string replaced(std::u16string_view text, const std::vector<TextReplacement>& found) {
    std::u16string out;
    std::size_t copied = 0;
    for (const TextReplacement& replacement : found) {
        const auto start = static_cast<std::size_t>(replacement.offset);
        out.append(text.substr(copied, start - copied));
        out += replacement.text;
        copied = start + static_cast<std::size_t>(replacement.count);
    }
    out.append(text.substr(copied));
    return out;
}

struct FindCase {
    const char16_t* text;
    const char16_t* pattern;
    std::uint8_t options;
    const char16_t* replacement;
    const char16_t* result;   // after replacing every match
    std::size_t count;
};

constexpr std::uint8_t kRe = Opt::kRegularExpression;
constexpr std::uint8_t kSub = Opt::kRegularExpression | Opt::kSubstitution;

const FindCase kFind[] = {
    {u"Cat cat CAT", u"cat", 0, u"dog", u"dog dog dog", 3},
    {u"Cat cat CAT", u"cat", Opt::kCaseSensitive, u"dog", u"Cat dog CAT", 1},
    // Whole words by the project's letters: "é" and digits are word characters, "-" is not.
    {u"cat cats écat cat-x cat1", u"cat", Opt::kWholeWords, u"#", u"# cats écat #-x cat1", 2},
    {u"a.b a-b", u"a.b", 0, u"X", u"X a-b", 1},
    {u"a.b a-b", u"a.b", kRe, u"X", u"X X", 2},
    {u"2024-05 1999-12", u"(\\d+)-(\\d+)", kSub, u"$2/\\1", u"05/2024 12/1999", 2},
    {u"2024-05", u"(\\d+)-(\\d+)", kRe, u"$2/\\1", u"$2/\\1", 1},   // without substitution the text is literal
    {u"abc", u"x*", kRe, u"-", u"-a-b-c-", 4},                       // empty matches advance, so it ends
    {u"ab", u"\\b", kRe, u"|", u"|ab|", 2},
    // A pair is one character: its halves are never found alone; a lone surrogate is.
    {u"\U0001F600 \xD83D", u"\xD83D", 0, u"?", u"\U0001F600 ?", 1},
    {u"x\xD800y", u"y", kRe, u"Y", u"x\xD800Y", 1},
    {u"Straße STRASSE", u"straße", 0, u"road", u"road STRASSE", 1},
};

TEST(TextFinder, ReplacesEveryMatchByTheOptions) {
    for (const FindCase& c : kFind) {
        SCOPED_TRACE(narrow(c.text) + " / " + narrow(c.pattern));
        EditSearchArgs args;
        args.text = c.pattern;
        args.replacement = c.replacement;
        args.options = c.options;
        TextFinder finder(args);
        const std::u16string text = c.text;
        finder.setText(text);
        const std::vector<TextReplacement> found = finder.replacements(0, text.size());
        EXPECT_EQ(found.size(), c.count);
        EXPECT_EQ(replaced(text, found), c.result);
    }
}

TEST(TextFinder, BadPatternsAndMissingGroupsRaiseTheRegExError) {
    const struct {
        const char16_t* pattern;
        const char16_t* replacement;
    } rows[] = {{u"(", u""}, {u"a\xD800", u""}, {u"(a)", u"$2"}, {u"(a)", u"\\9"}, {u"a", u"\\g<nope>"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.pattern) + " / " + narrow(row.replacement));
        EditSearchArgs args;
        args.text = row.pattern;
        args.replacement = row.replacement;
        args.options = kSub;
        EXPECT_THROW(TextFinder{args}, ERegularExpressionError);
    }
    // A pattern of 10,000 characters compiles or fails cleanly; a catastrophic one stops at the match limit.
    EditSearchArgs big;
    big.text = std::u16string(10'000, u'a');
    big.options = kRe;
    TextFinder finder(big);
    const std::u16string text(20'000, u'a');
    finder.setText(text);
    EXPECT_TRUE(finder.forward(0, text.size()).has_value());
    EditSearchArgs runaway;
    runaway.text = u"^(a|aa)+$";
    runaway.options = kRe;
    TextFinder slow(runaway);
    const std::u16string subject = std::u16string(64, u'a') + u"b";
    slow.setText(subject);
    EXPECT_THROW(slow.forward(0, subject.size()), ERegularExpressionError);
}

TEST(TextFinder, AMegabyteReplacementIsCopiedWhole) {
    EditSearchArgs args;
    args.text = u"(x)";
    args.replacement = std::u16string(1 << 20, u'r') + u"$1";
    args.options = kSub;
    TextFinder finder(args);
    const std::u16string text = u"axbxc";
    finder.setText(text);
    const std::vector<TextReplacement> found = finder.replacements(0, text.size());
    EXPECT_EQ(found.size(), 2u);
    const std::u16string out = replaced(text, found);
    EXPECT_EQ(out.size(), 3 + 2 * ((1u << 20) + 1));
    EXPECT_EQ(out.substr(out.size() - 3), u"rxc");
}

TEST(TextFinder, BackwardFindsTheLastMatchBeforeTheLimit) {
    for (const std::uint8_t options : {std::uint8_t{0}, kRe}) {
        EditSearchArgs args;
        args.text = u"ab";
        args.options = options;
        TextFinder finder(args);
        const std::u16string text = u"ab ab ab";
        finder.setText(text);
        const auto last = finder.backward(7, 0);
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->start, 3u);
        EXPECT_FALSE(finder.backward(1, 0).has_value());
    }
}

// A clock that moves one millisecond at every reading, and may act on the search's progress window meanwhile;
// the limits go back to what they were at the end.
class FakeSearchClock {
public:
    explicit FakeSearchClock(std::int64_t budgetMs, std::function<void()> onTick = {}) : saved_(editSearchLimits()) {
        editSearchLimits().budgetMs = budgetMs;
        editSearchLimits().clock = [this, onTick = std::move(onTick)] {
            if (onTick) onTick();
            return ++now_;
        };
    }
    ~FakeSearchClock() { editSearchLimits() = saved_; }
    FakeSearchClock(const FakeSearchClock&) = delete;
    FakeSearchClock& operator=(const FakeSearchClock&) = delete;
    std::uint64_t now() const { return now_; }

private:
    EditSearchLimits saved_;
    std::uint64_t now_ = 0;
};

// n runs of "x" that a costly pattern tries at every "x" without its "y", then the match.
std::u16string runsOfX(int n) {
    std::u16string page;
    for (int i = 0; i < n; ++i) page += u"xxxxxx ";
    return page + u"xxy";
}

struct BudgetCase {
    const char16_t* pattern;
    int runs;
    bool found;   // else stopped as too costly
};

TEST(TextFinder, APatternsTimeBudgetStopsACostlySearchBetweenStartPositions) {
    const BudgetCase kBudget[] = {
        {u"(x+x+)+y", 0, true},          // the match comes first
        {u"(x+x+)+y", 10, true},         // 60 starts fit in the budget
        {u"(x+x+)+y", 1000, false},      // 6,000 starts do not
        {u"(a|aa)*c", 1000, false},
        {u"y", 1000, true},              // the library finds the one candidate at once
    };
    constexpr std::int64_t kBudgetMs = 3000;
    for (const BudgetCase& c : kBudget) {
        SCOPED_TRACE(narrow(c.pattern) + " over " + std::to_string(c.runs) + " runs");
        FakeSearchClock clock(kBudgetMs);
        ModalReplyScript script;
        script.reply(QDialog::Accepted);   // a search that runs long enough to show its window goes on
        SearchPace pace;
        EditSearchArgs args;
        args.text = c.pattern;
        args.options = kRe;
        TextFinder finder(args);
        std::u16string page = runsOfX(c.runs);
        if (std::u16string_view(c.pattern).find(u'a') != std::u16string_view::npos)
            for (char16_t& ch : page) ch = ch == u'x' ? u'a' : ch == u'y' ? u'c' : ch;
        finder.setText(page);
        if (c.found) {
            const auto match = finder.forward(0, page.size());
            ASSERT_TRUE(match.has_value());
            EXPECT_EQ(match->end, page.size());
            continue;
        }
        try {
            finder.forward(0, page.size());
            ADD_FAILURE() << "not stopped";
        } catch (const ERegularExpressionError& e) {
            EXPECT_EQ(e.message(),
                      u"The pattern is too costly for this document: the search was stopped after 3 seconds.");
        }
        // Stopped at the first check past the budget, not at the end of the page.
        EXPECT_GE(clock.now(), static_cast<std::uint64_t>(kBudgetMs));
        EXPECT_LE(clock.now(), static_cast<std::uint64_t>(kBudgetMs) + 5);
    }
}

TEST(TextFinder, WholeWordsGoOnBehindTheWordOfARefusedMatch) {
    // "a+" in a long word is refused; going on one character later rescanned the rest of the word each time.
    const auto work = [](std::size_t n) {
        SearchPace pace;
        EditSearchArgs args;
        args.text = u"a+";
        args.options = kRe | Opt::kWholeWords;
        TextFinder finder(args);
        const std::u16string text = std::u16string(n, u'a') + u"b a";
        finder.setText(text);
        const auto match = finder.forward(0, text.size());
        EXPECT_TRUE(match.has_value() && match->start == n + 2 && match->end == n + 3);
        return pace.searchedUnits();
    };
    const std::size_t n = 2000;
    const double ratio = static_cast<double>(work(2 * n)) / static_cast<double>(work(n));
    EXPECT_LT(ratio, 3.0);
}

class EditSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setEditDocument(&document);
        view.resize(400, 200);
    }
    void TearDown() override { view.detachEditDocument(); }
    EditDocument document;
    EditView view;
};

TEST_F(EditSearchTest, ReplaceAllIsOneUndoStepAndKeepsMarksOutsideTheChange) {
    document.setText(u"keep\nfoo foo\nfoo\nkeep");
    document.clearUndo();
    ASSERT_TRUE(document.setMarker(u"end", 20));
    EditSearchArgs args;
    args.text = u"foo";
    args.replacement = u"barbaz";
    args.start = Opt::kFromTextStart;
    const EditSearchResult result = replaceAll(view, args);
    EXPECT_EQ(result.outcome, EditSearchResult::kFound);
    EXPECT_EQ(result.replacements, 3);
    EXPECT_EQ(document.text(), u"keep\nbarbaz barbaz\nbarbaz\nkeep");
    EXPECT_EQ(document.markerOffset(u"end"), 29);
    document.undo();
    EXPECT_EQ(document.text(), u"keep\nfoo foo\nfoo\nkeep");
    EXPECT_FALSE(document.canUndo());
}

// Through the view, Replace All writes what the finder builds: empty matches, groups, and pairs kept whole.
TEST_F(EditSearchTest, ReplaceAllWritesTheFindersTextIntoTheDocumentAndUndoesIt) {
    for (const FindCase& c : kFind) {
        SCOPED_TRACE(narrow(c.text) + " / " + narrow(c.pattern));
        document.setText(c.text);
        if (document.text() != c.text) continue;   // a lone surrogate has no place in the editor's text
        document.clearUndo();
        EditSearchArgs args;
        args.text = c.pattern;
        args.replacement = c.replacement;
        args.options = c.options;
        args.start = Opt::kFromTextStart;
        EXPECT_EQ(replaceAll(view, args).replacements, static_cast<std::int32_t>(c.count));
        EXPECT_EQ(document.text(), c.result);
        EXPECT_EQ(view.caretOffset(), static_cast<std::int32_t>(std::u16string_view(c.result).size()));
        document.undo();
        EXPECT_EQ(document.text(), c.text);
        EXPECT_FALSE(document.canUndo());
    }
}

namespace {

// A page of 24 lines whose error lines 9 and 18 hold the word replaced: at the start of one and the end of the
// other, where new text does not take the colour of the text beside it.
std::u16string checkedPage() {
    std::u16string text;
    for (int line = 0; line < 24; ++line) {
        const std::u16string number = fromQString(QString::number(line));
        if (line == 9) text += u"word";
        text += u"<p class=\"c\">line " + number + u"</p>";
        if (line == 18) text += u" word";
        text += u"\n";
    }
    return text;
}

// What the window does on each update: every line takes the class of its mark.
void colourLines(EditDocument& document) {
    for (std::int32_t line = 0; line < document.lineCount(); ++line)
        document.setLineClass(line, document.lineMarks().kindAt(line));
}

// A line as it shows: its text, syntax styles, mark, class, and the class's text colour of each character.
struct LineLook {
    std::u16string text;
    std::vector<int> styles;
    int mark = 0;
    int lineClass = 0;
    std::vector<std::uint32_t> colors;   // 0: none
    bool operator==(const LineLook&) const = default;
};

std::vector<LineLook> lookOf(EditDocument& document, EditView& view) {
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    std::vector<LineLook> lines;
    for (std::int32_t line = 0; line < document.lineCount(); ++line) {
        LineLook& look = lines.emplace_back();
        look.text = document.lineText(line);
        look.mark = document.lineMarks().kindAt(line);
        look.lineClass = document.lineClass(line);
        for (std::int32_t at = document.lineStart(line); at < document.lineStart(line) + document.lineLength(line); ++at) {
            look.styles.push_back(static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                                                      static_cast<unsigned long>(at))));   // ASCII
            look.colors.push_back(document.lineClassTextColorAt(at).value_or(0));
        }
    }
    return lines;
}

}  // namespace

// After a check, Replace All keeps every line's look: the error lines keep their marks and white on dark red over
// their whole text, the lines between them keep none, and syntax styles are those of the same page replaced without
// a check. Undo brings the text back with the check's look.
TEST(EditSearch, ReplaceAllKeepsTheLookOfEveryLineOfACheckedPage) {
    struct Page {
        EditDocument document;
        EditView view;
        Page() {
            view.setEditDocument(&document);
            view.resize(600, 400);
            document.setActiveSyntaxScheme(u"HTML");
            document.setText(checkedPage());
            document.clearUndo();
            document.defineLineClass(1, 0x000080, 0xFFFFFF);
        }
        ~Page() { view.detachEditDocument(); }
    };
    Page checked;
    Page plain;
    ASSERT_TRUE(checked.document.lineMarks().add(u"line9", 9, 1));
    ASSERT_TRUE(checked.document.lineMarks().add(u"line18", 18, 1));
    colourLines(checked.document);
    const std::vector<LineLook> before = lookOf(checked.document, checked.view);
    ASSERT_EQ(before[9].colors.front(), 0xFFFFFFu);

    EditSearchArgs args;
    args.text = u"word";
    args.replacement = u"phrase";
    args.start = Opt::kFromTextStart;
    for (Page* page : {&checked, &plain}) ASSERT_EQ(replaceAll(page->view, args).replacements, 2);
    colourLines(checked.document);
    const std::vector<LineLook> after = lookOf(checked.document, checked.view);
    std::vector<LineLook> expected = lookOf(plain.document, plain.view);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t line : {std::size_t{9}, std::size_t{18}}) {
        expected[line].mark = 1;
        expected[line].lineClass = 1;
        std::fill(expected[line].colors.begin(), expected[line].colors.end(), 0xFFFFFFu);
    }
    for (std::size_t line = 0; line < after.size(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(after[line].text, expected[line].text);
        EXPECT_EQ(after[line].styles, expected[line].styles);
        EXPECT_EQ(after[line].mark, expected[line].mark);
        EXPECT_EQ(after[line].lineClass, expected[line].lineClass);
        EXPECT_EQ(after[line].colors, expected[line].colors);
    }

    checked.document.undo();
    colourLines(checked.document);
    EXPECT_TRUE(lookOf(checked.document, checked.view) == before);
}

TEST_F(EditSearchTest, ReplaceAllInTheSelectionOnly) {
    document.setText(u"a a a a");
    view.setSelectionOffsets(2, 5);
    EditSearchArgs args;
    args.text = u"a";
    args.replacement = u"b";
    args.bounds = Opt::kBoundsSelection;
    EXPECT_EQ(replaceAll(view, args).replacements, 2);
    EXPECT_EQ(document.text(), u"a b b a");
}

TEST_F(EditSearchTest, ReadOnlyDocumentsAndViewsAreNeverEdited) {
    document.setText(u"foo");
    EditSearchArgs args;
    args.text = u"foo";
    args.replacement = u"bar";
    document.setReadOnly(true);
    EXPECT_EQ(replaceAll(view, args).outcome, EditSearchResult::kReadOnly);
    viewSearch(view).args = args;
    EXPECT_EQ(replaceNext(view).outcome, EditSearchResult::kReadOnly);
    document.setReadOnly(false);
    view.setReadOnly(true);
    EXPECT_EQ(replaceAll(view, args).outcome, EditSearchResult::kReadOnly);
    EXPECT_EQ(document.text(), u"foo");
}

TEST_F(EditSearchTest, ALimitReachedIsAResultNotAnException) {
    // The pattern library's own step limit reads as the program's "too costly", not as the library's words.
    for (const char16_t* pattern : {u"^(a|aa)+$", u"(a+)+$"}) {
        SCOPED_TRACE(narrow(pattern));
        document.setText(std::u16string(64, u'a') + u"b");
        EditSearchArgs args;
        args.text = pattern;
        args.replacement = u"x";
        args.options = kRe;
        for (const EditSearchResult& result : {searchFirst(view, args), replaceAll(view, args)}) {
            EXPECT_EQ(result.outcome, EditSearchResult::kFailed);
            EXPECT_EQ(result.error, SearchPace::kLimitReachedText);
        }
        EXPECT_EQ(document.text(), std::u16string(64, u'a') + u"b");
    }
}

// The window of a long search goes through the modal-reply layer: Cancel ends the search soon after it shows, and
// a search let go on delivers events under the wait guard until its budget ends it.
TEST_F(EditSearchTest, ALongSearchShowsItsWindowThroughTheModalReplyLayer) {
    document.setText(runsOfX(3000));
    const std::u16string before = document.text();
    constexpr std::int64_t kBudgetMs = 3000;
    int guardedReadings = 0;   // clock readings inside the wait guard the window opens
    FakeSearchClock clock(kBudgetMs, [&] { guardedReadings += NestedWaitGuard::active() ? 1 : 0; });
    EditSearchArgs args;
    args.text = u"(x+x+)+y";
    args.replacement = u"z";
    args.options = kRe;
    args.start = Opt::kFromTextStart;
    {
        ModalReplyScript script;
        script.reply(QDialog::Rejected);   // Cancel
        script.reply(QDialog::Rejected);
        for (const EditSearchResult& result : {searchFirst(view, args), replaceAll(view, args)})
            EXPECT_EQ(result.outcome, EditSearchResult::kCancelled);
        ASSERT_EQ(script.shown().size(), 2u);
        const ModalDialogRecord& window = script.shown()[0];
        EXPECT_EQ(window.kind, ModalKind::Progress);
        EXPECT_EQ(window.caption, u"Searching");
        EXPECT_EQ(window.text, u"Searching the document...");
        ASSERT_EQ(window.buttons.size(), 1u);
        EXPECT_EQ(window.buttons[0].caption, u"Cancel");
        EXPECT_LT(clock.now(), 1100u);   // each ended as its window came up, about 500 ms into the search
    }
    {
        ModalReplyScript script;
        script.reply(QDialog::Accepted);   // the search goes on, its window unseen
        const EditSearchResult result = searchFirst(view, args);
        EXPECT_EQ(result.outcome, EditSearchResult::kFailed);
        EXPECT_EQ(result.error, u"The pattern is too costly for this document: the search was stopped after 3 seconds.");
        EXPECT_EQ(script.shown().size(), 1u);
        EXPECT_GT(guardedReadings, 1000);   // from its window at 500 ms on, the search ran under the guard
    }
    EXPECT_EQ(document.text(), before);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_NE(window->objectName(), QLatin1String("zolSearchProgress"));
}

TEST_F(EditSearchTest, SearchFirstNextAndReplaceNextWalkTheMatches) {
    document.setText(u"one two one two one");
    EditSearchArgs args;
    args.text = u"one";
    args.replacement = u"1";
    args.start = Opt::kFromTextStart;
    ASSERT_EQ(searchFirst(view, args).outcome, EditSearchResult::kFound);
    EXPECT_EQ(view.anchorOffset(), 0);
    ASSERT_EQ(searchNext(view).outcome, EditSearchResult::kFound);
    EXPECT_EQ(view.anchorOffset(), 8);
    // The selected match is replaced, and the next one selected.
    const EditSearchResult replaced = replaceNext(view);
    EXPECT_EQ(replaced.replacements, 1);
    EXPECT_EQ(document.text(), u"one two 1 two one");
    EXPECT_EQ(view.selectionText(), u"one");
    EXPECT_EQ(view.anchorOffset(), 14);
    EXPECT_EQ(viewSearch(view).state, EditSearchState::Replacing);
    // Going backward from there finds the first one; past it there is none.
    viewSearch(view).args.direction = Opt::kBackward;
    ASSERT_EQ(searchNext(view).outcome, EditSearchResult::kFound);
    EXPECT_EQ(std::min(view.anchorOffset(), view.caretOffset()), 0);
    EXPECT_EQ(searchNext(view).outcome, EditSearchResult::kNotFound);
}

TEST_F(EditSearchTest, ReplacingBackwardExpandsTheGroupsOfTheMatchItReplaces) {
    // The backward search looks at "a3" past the caret too; the substitution must use "a2"'s group.
    document.setText(u"a1 a2 a3");
    view.setCaretOffset(5, /*cancelSelection=*/true);
    EditViewSearch& search = viewSearch(view);
    search.args.text = u"a(\\d)";
    search.args.replacement = u"<$1>";
    search.args.options = kSub;
    search.args.direction = Opt::kBackward;
    EXPECT_EQ(replaceNext(view).replacements, 1);
    EXPECT_EQ(document.text(), u"a1 <2> a3");
    EXPECT_EQ(view.selectionText(), u"a1");   // the previous match, ready for the next replacement
}

TEST_F(EditSearchTest, ConfirmAnswersDecideEachReplacement) {
    document.setText(u"x x x x");
    EditSearchArgs args;
    args.text = u"x";
    args.replacement = u"y";
    args.options = Opt::kConfirm;
    args.start = Opt::kFromTextStart;
    const ReplaceConfirm answers[] = {ReplaceConfirm::No, ReplaceConfirm::Yes, ReplaceConfirm::All};
    std::size_t asked = 0;
    const EditSearchResult result = replaceAll(view, args, [&](EditView&) { return answers[asked++]; });
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(result.replacements, 3);
    EXPECT_EQ(document.text(), u"x y y y");
    asked = 0;
    const EditSearchResult cancelled =
        replaceAll(view, args, [&](EditView&) { return asked++ == 0 ? ReplaceConfirm::Cancel : ReplaceConfirm::Yes; });
    EXPECT_EQ(cancelled.outcome, EditSearchResult::kCancelled);
    EXPECT_EQ(document.text(), u"x y y y");
}

TEST_F(EditSearchTest, TheDialogIsAnsweredByScriptAndWritesTheRecordBack) {
    document.setText(u"alpha beta alpha");
    view.setCaretOffset(2, /*cancelSelection=*/true);
    EXPECT_EQ(initialSearchText(view), u"alpha");
    TLMDEditSearchDlgOptions options;
    options.Replaces = {u"older"};
    options.Start = Opt::kFromTextStart;
    {
        ModalReplyScript script;
        ModalReply reply;
        reply.result = EditSearchDialog::kChoseReplaceAll;
        reply.fill = [](QDialog& dialog) {
            auto& search = static_cast<EditSearchDialog&>(dialog);
            EXPECT_EQ(search.ui->findText->currentText(), QStringLiteral("alpha"));
            EXPECT_EQ(search.ui->replaceText->currentText(), QStringLiteral("older"));
            search.ui->replaceText->setEditText(QStringLiteral("gamma"));
            search.ui->caseSensitive->setChecked(true);
        };
        script.reply(reply);
        std::u16string error;
        EXPECT_EQ(runEditSearchDialog(view, u"Replace Text", options, /*replace=*/true, &error), kSearchDialogDone);
        EXPECT_TRUE(error.empty());
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].caption, u"Replace Text");
    }
    EXPECT_EQ(document.text(), u"gamma beta gamma");
    EXPECT_EQ(options.LastNumberOfReplacements, 2);
    EXPECT_TRUE(options.WasReplaceAllChosen);
    EXPECT_EQ(options.Options, Opt::kCaseSensitive);
    EXPECT_EQ(options.Searches, std::vector<std::u16string>{u"alpha"});
    EXPECT_EQ((options.Replaces), (std::vector<std::u16string>{u"gamma", u"older"}));

    // Not found, cancelled, and a bad pattern reported instead of thrown.
    const struct {
        int choice;
        const char16_t* text;
        bool regex;
        int result;
        bool error;
    } rows[] = {{EditSearchDialog::kChoseFind, u"zeta", false, kSearchDialogNotFound, false},
                {QDialog::Rejected, u"beta", false, kSearchDialogCancelled, false},
                {EditSearchDialog::kChoseFind, u"(", true, kSearchDialogCancelled, true}};
    for (const auto& row : rows) {
        ModalReplyScript script;
        ModalReply reply;
        reply.result = row.choice;
        reply.fill = [&](QDialog& dialog) {
            auto& search = static_cast<EditSearchDialog&>(dialog);
            search.ui->findText->setEditText(toQString(row.text));
            search.ui->regularExpression->setChecked(row.regex);
        };
        script.reply(reply);
        std::u16string error;
        EXPECT_EQ(runEditSearchDialog(view, u"Find Text", options, /*replace=*/false, &error), row.result);
        EXPECT_EQ(!error.empty(), row.error);
    }
}

TEST_F(EditSearchTest, TheDialogsLookRight) {
    // Pictures for a person to look at: the find dialog, and the replace dialog showing a pattern error.
    document.setText(u"alpha");
    TLMDEditSearchDlgOptions options;
    options.Searches = {u"alpha", u"beta"};
    for (const bool replace : {false, true}) {
        EditSearchDialog dialog(nullptr, replace ? u"Replace Text" : u"Find Text", replace);
        dialog.setOptions(options, u"alpha");
        if (replace) {
            dialog.ui->findText->setEditText(QStringLiteral("(unclosed"));
            dialog.ui->regularExpression->setChecked(true);
            dialog.choose(EditSearchDialog::kChoseReplace);   // stays open and says why
        }
        dialog.adjustSize();
        const QImage image = dialog.grab().toImage();
        EXPECT_FALSE(image.isNull());
        QDir().mkpath(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
        image.save(QStringLiteral(ZOL_SCREENSHOT_FOLDER) +
                   (replace ? QStringLiteral("/replacedialog.png") : QStringLiteral("/finddialog.png")));
        EXPECT_EQ(dialog.ui->error->isVisibleTo(&dialog), replace);
    }
}

}  // namespace
