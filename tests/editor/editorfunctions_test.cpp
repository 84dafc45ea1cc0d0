// editorfunctions_test.cpp - tests of the editor view helpers and the line flashes.
#include "editor/editorfunctions.h"

#include "core/charsets.h"
#include "core/exception.h"
#include "editor/flashlineclass.h"
#include "platform/base/codepage.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/linemarkset.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <QMenu>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

// Offsets here count UTF-16 units. The four lines start at 0, 11, 14 and 20, and the emoji takes
// two units, 14 and 15, which is what makes its line useful for the column checks.
TEST(EditorFunctions, GoToLineCutsTheColumnAndIgnoresLinesOutside) {
    EditDocument document;
    document.setText(u"0123456789\nab\n\U0001F600xyz\nlast");
    EditView view;
    view.setEditDocument(&document);
    goToLine(&view, 0, 500, kGoNoFocus);
    EXPECT_EQ(view.caretOffset(), 10);
    goToLine(&view, 99, 0, kGoNoFocus);
    EXPECT_EQ(view.caretOffset(), 10);
    EXPECT_TRUE(goToLineColumn(&view, 3, 2, kGoNoFocus | kGoNoScroll));  // after the emoji and "x"
    EXPECT_EQ(getCaretPosition(&view).line, 2);
    EXPECT_EQ(getCaretPosition(&view).column, 3);
    EXPECT_EQ(getCaretLine(&view), 2);
    EXPECT_EQ(getCaretLine(nullptr), -1);
    EXPECT_FALSE(goToLineColumn(nullptr, 0, 0, 0));

    // A jump never selects what it passed, from a bare caret or from a selection: a key typed next replaces
    // nothing.
    for (const std::int32_t anchor : {0, 3}) {
        SCOPED_TRACE(anchor);
        // The caret end of the selection is 5 in both rounds; only the anchor moves, from 0 to 3.
        view.setSelectionOffsets(anchor, 5);
        goToLine(&view, 2, 0, kGoNoFocus);
        EXPECT_EQ(view.caretOffset(), 14);
        EXPECT_FALSE(view.hasSelection());
        // The jump above dropped the selection, so it is made again before goToOffset gets the
        // same test.
        view.setSelectionOffsets(anchor, 5);
        ASSERT_TRUE(goToOffset(&view, 12, kGoFlash));
        EXPECT_EQ(view.anchorOffset(), 12);
    }
}

TEST(EditorFunctions, OffsetsAndLineStartsAtTheEdges) {
    EditDocument document;
    document.setText(u"ab\ncd");
    EditView view;
    view.setEditDocument(&document);
    // The text has five units, and 5, the position after the last one, is still a place for the
    // caret. 6 and -1 are the first offsets outside on either side.
    EXPECT_TRUE(goToOffset(&view, 5, 0));
    EXPECT_FALSE(goToOffset(&view, 6, 0));
    EXPECT_FALSE(goToOffset(&view, -1, 0));
    EXPECT_FALSE(goToOffset(nullptr, 0, 0));
    EXPECT_EQ(getLineStartOffset(&document, 1), 3);
    // -1 stands for every failure: a line before the first, a line after the last (the lines are 0
    // and 1) and a null document. It cannot be mistaken for a start, since those begin at 0.
    EXPECT_EQ(getLineStartOffset(&document, -1), -1);
    EXPECT_EQ(getLineStartOffset(&document, 2), -1);
    EXPECT_EQ(getLineStartOffset(nullptr, 0), -1);
    EXPECT_FALSE(setTopLine(&view, -1));
    EXPECT_TRUE(setTopLine(&view, 1));
}

TEST(EditorFunctions, LinesToAndFromDocument) {
    FileStoreW lines;
    for (int i = 0; i < 40; ++i) lines.addTextCopy(u"line", 0);
    EditDocument document;
    document.setText(u"old");
    // The whole replacement has to be a single undo step, so that one undo brings "old" back and
    // one redo brings the 40 lines back for the copies further down.
    linesToDocument(&document, lines);
    EXPECT_EQ(document.lineCount(), 40);
    document.undo();  // one compound edit
    EXPECT_EQ(document.text(), u"old");
    document.redo();
    FileStoreW back;
    // With 1 as the last argument the copy stops after 25 of the 40 lines; with 0 it takes them
    // all.
    documentToLines(&document, back, 1);
    EXPECT_EQ(back.inarray, 25u);
    // The same store is filled again. A count of 40, not 65, shows that its earlier lines are
    // dropped first.
    documentToLines(&document, back, 0);
    EXPECT_EQ(back.inarray, 40u);
}

TEST(EditorFunctions, SaveReportsTheMarkAndReplacesTheFileWhole) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.file("a.txt").string();
    const StrStoreW name(path.c_str());
    EditDocument document;
    document.setText(u"\u00E9");
    // Starts at a value that neither outcome uses, so a 4 or a 0 can only come from the save.
    int kind = -1;
    KXSaveToFile(&document, name, 1200, true, &kind);
    EXPECT_EQ(kind, 4);
    // The mark is asked for again, but code page 1252 has no byte order mark, so the kind reported
    // is 0. The kind tells what was written, not what was requested.
    KXSaveToFile(&document, name, 1252, true, &kind);
    EXPECT_EQ(kind, 0);
    KXSaveToFile(&document, name, 65001, false, &kind);
    EXPECT_EQ(kind, 0);
    // Binary mode keeps the bytes as they are on disk, so a mark or a remnant of an earlier save
    // would show.
    std::ifstream in(path, std::ios::binary);
    // These two bytes are the UTF-8 form of the one character. The first save to this name was
    // longer, a two-byte mark and a two-byte character, so nothing of it may be left behind them.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\xC3\xA9");
    EXPECT_THROW(KXSaveToFile(nullptr, name, 65001, false, nullptr), Exception);
    // No temporary sibling stays behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
    // Only a.txt itself is counted after three saves and one that threw; a leftover temporary file
    // would make it 2.
    EXPECT_EQ(files, 1);
}

TEST(EditorFunctions, SpecialCharGlyphsByFontIgnoringCase) {
    EditView view;
    // The name is in lower case on purpose, as the lookup has to ignore case. One view serves all
    // three calls, so each call must also overwrite the glyphs that the font before it left.
    setSpecialCharGlyphs(&view, u"consolas");
    EXPECT_EQ(view.tabTailGlyph, u"#8213");
    EXPECT_EQ(view.tabHeadGlyph, u"#$BB");
    setSpecialCharGlyphs(&view, u"Courier");
    EXPECT_EQ(view.spaceGlyph, u"#$B7");
    // A font name without glyphs of its own still gets a full set: the tail glyph changes from
    // "#8213" and the space glyph from "#$B7", so neither is simply left over.
    setSpecialCharGlyphs(&view, u"Other");
    EXPECT_EQ(view.tabTailGlyph, u"#$BB");
    EXPECT_EQ(view.spaceGlyph, u"#8729");
}

TEST(FlashLineClass, ListKeepsOneFlashPerViewAndOffsetAndDropsFinished) {
    EditDocument document, other;
    document.setText(u"one\ntwo");
    EditView view;
    view.setEditDocument(&document);
    FlashLineList list;
    auto first = std::make_unique<FlashLineClass>();
    first->view = &view;
    first->document = &document;
    // Offset 4 is the start of "two", the second line, so the lookup by screen line below has a
    // line other than the first to find.
    first->offset = 4;
    // release() hands the flash over: from here on the list owns it and deletes it.
    ASSERT_TRUE(add(list, first.release()));
    auto second = std::make_unique<FlashLineClass>();
    second->view = &view;
    second->document = &document;
    second->offset = 4;
    // Kept because release() empties the unique_ptr. The pointer is good only as long as the list
    // holds the flash.
    FlashLineClass* newer = second.get();
    // Same view and same offset as the first flash, so the list puts this one in its place and the
    // count stays at 1.
    ASSERT_TRUE(add(list, second.release()));
    EXPECT_FALSE(add(list, nullptr));
    EXPECT_EQ(list.inarray, 1u);
    EXPECT_EQ(findForViewOffset(list, &view, 4), newer);
    EXPECT_EQ(findForLine(list, &view, view.screenLineOfOffset(4)), newer);
    paintFlashLines(list, view);
    EXPECT_TRUE(newer->timer != nullptr);  // the timer starts on the first paint
    // Called by hand, so the test needs no event loop and no waiting for the timer.
    newer->timerTick();
    // Has to be checked before the next lookup: that lookup deletes the finished flash, after
    // which newer may not be read.
    EXPECT_TRUE(newer->finished);
    EXPECT_EQ(findForViewOffset(list, &view, 4), nullptr);
    EXPECT_EQ(list.inarray, 0u);  // the scan deleted the finished flash
    auto third = std::make_unique<FlashLineClass>();
    third->view = &view;
    third->document = &document;
    add(list, third.release());
    // The flash belongs to another document, so nothing is removed and the result is false. The
    // two lines after it show true for a real removal, then false because the list is already
    // empty.
    EXPECT_FALSE(removeForDocument(list, &other));
    EXPECT_TRUE(removeForDocument(list, &document));
    EXPECT_FALSE(removeForView(list, &view));
}

TEST(FlashLineClass, TickOnAnotherDocumentDoesNotRepaintAndGoneViewIsSafe) {
    EditDocument document, other;
    // Declared outside the block so that it outlives the view, as a flash can when its window
    // closes.
    FlashLineClass flash;
    {
        EditView view;
        view.setEditDocument(&document);
        flash.view = &view;
        flash.document = &document;
        // The view now shows a document other than the one the flash was made for. The tick must
        // still end the flash, or it would never count as finished.
        view.setEditDocument(&other);
        flash.timerTick();
        EXPECT_TRUE(flash.finished);
    }
    // The flash keeps a guarded pointer, which turns null when the view is destroyed. That is what
    // the tick below can test before it touches the view.
    EXPECT_TRUE(flash.view.isNull());
    flash.timerTick();  // the view is gone: nothing to repaint
}

TEST(EditorFunctions, NamedLineMarkReplacesTheMarkOfItsLine) {
    EditDocument document;
    document.setText(u"a\nb\nc");
    LineMarkSet& marks = document.lineMarks();
    setNamedLineMark(&marks, 1, 1);
    setNamedLineMark(&marks, 1, 3);
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks.contains(u"line1"));
    EXPECT_EQ(getLineMarkKind(&marks, 1), 3);
    // Kind 0 means that there is no mark, and a null set gives the same answer, so callers need no
    // check of their own.
    EXPECT_EQ(getLineMarkKind(&marks, 0), 0);
    EXPECT_EQ(getLineMarkKind(nullptr, 1), 0);
    setNamedLineMark(nullptr, 1, 1);
    setNamedLineMark(&marks, 2, 1);
    EXPECT_EQ(getLineMarkKind(&marks, 2), 1);
    setNamedLineMark(&marks, 9, 1);   // past the end: nothing to mark, nothing thrown
    EXPECT_EQ(marks.size(), 2u);
}

TEST(EditorFunctions, ViewDocumentGetsPreciseScrollBarsUpToTheLimit) {
    EditDocument small, large;
    // The limit itself still gets precise scroll bars; one character more does not. The two texts
    // sit on either side of that border.
    small.setText(std::u16string(kPreciseScrollBarLimit, u'x'));
    large.setText(std::u16string(kPreciseScrollBarLimit + 1, u'x'));
    EditView view;
    int shown = 0;
    // Adds 1 only if the hook is called with this very view. The lambda refers to locals of the
    // test, so the hooks have to be cleared before they go.
    editViewWindowHooks().documentShown = [&](EditView& in) { shown += &in == &view; };
    setViewDocument(&view, &large);
    EXPECT_FALSE(view.preciseScrollBars());
    setViewDocument(&view, &small);
    EXPECT_TRUE(view.preciseScrollBars());
    EXPECT_EQ(view.editDocument(), &small);
    // A null document is ignored: the view keeps the small one and the hook is not called, so the
    // count below stays at 2.
    setViewDocument(&view, nullptr);
    EXPECT_EQ(view.editDocument(), &small);
    EXPECT_EQ(shown, 2);
    editViewWindowHooks() = EditViewWindowHooks{};
}

TEST(EditorFunctions, SetupEditViewGivesEachRoleItsSettingsAndTheWindowsHooks) {
    QMenu generic, editorMenu;
    EditDocument pad;
    // Read-only from the start, so that the check at the end shows that the setup makes a pad
    // writable.
    pad.setReadOnly(true);
    // A reference to the global hooks, not a copy: the assignments below take effect at once, and
    // the reset in the last line clears what setupEditView reads.
    EditViewWindowHooks& hooks = editViewWindowHooks();
    hooks.genericPopup = &generic;
    hooks.editorPopup = &editorMenu;
    hooks.editEnter = [](EditView&) {};
    hooks.beforeCommand = [](EditView&, EditCommand&) {};
    hooks.scratchPadDocument = [&](int role) { return role == kRoleScratchPad1 ? &pad : nullptr; };

    // enterHook is the expected state of two hooks, entered and beforeCommand, as both are set for
    // the document editor and for none of the other roles listed.
    struct Case { int role; bool readOnly, takesTab, wraps, hScroll; QMenu* menu; bool enterHook; };
    const Case cases[] = {
        {kRoleDocumentEditor, false, true, false, true, &editorMenu, true},
        {kRoleResultsView, true, false, false, true, &generic, false},
        {kRoleMessageView, true, false, true, false, &generic, false},
        {kRoleScratchPad1, false, true, true, true, &generic, false},
        {kRoleResultsView | kRoleMessageView, true, false, false, true, &generic, false},   // bit 1 wins
        {kRoleUpdateLog, false, true, false, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // A new view for each case, so no setting of the role before it can carry over.
        EditView view;
        setupEditView(&view, c.role);
        EXPECT_EQ(view.isReadOnly(), c.readOnly);
        EXPECT_EQ(view.takesTabKeys(), c.takesTab);
        EXPECT_EQ(view.wrapsToWindow(), c.wraps);
        EXPECT_EQ(view.horizontalScrollBarShown(), c.hScroll);
        EXPECT_EQ(view.popupMenu.data(), c.menu);
        EXPECT_EQ(static_cast<bool>(view.entered), c.enterHook);
        EXPECT_EQ(static_cast<bool>(view.beforeCommand), c.enterHook);
    }
    EditView padView;
    setupEditView(&padView, kRoleScratchPad1);
    EXPECT_EQ(padView.editDocument(), &pad);
    EXPECT_FALSE(pad.isReadOnly());
    hooks = EditViewWindowHooks{};
}

TEST(EditorFunctions, EditorEncodingsAreFilledOnceAndFoundByCodePage) {
    loadEditorEncodings();
    const std::vector<EditEncoding>& list = editorEncodings();
    ASSERT_FALSE(list.empty());
    const std::size_t size = list.size();
    // The second load must find the list filled and leave it alone; appending would double the
    // size taken above.
    loadEditorEncodings();
    EXPECT_EQ(editorEncodings().size(), size);
    // ASSERT, because the next line reads through the pointer and a null there would crash the
    // test program.
    ASSERT_NE(findEditorEncoding(65001), nullptr);
    EXPECT_EQ(findEditorEncoding(65001)->name, u"Unicode (UTF-8)");
    EXPECT_NE(findEditorEncoding(1200), nullptr);
    EXPECT_NE(findEditorEncoding(1252), nullptr);
    EXPECT_EQ(findEditorEncoding(12000), nullptr);   // UTF-32 is not offered
    EXPECT_EQ(findEditorEncoding(-1), nullptr);
    EXPECT_EQ(editorEncodingName(65001), u"Unicode (UTF-8)");
    // A page that is not in the list still gets a readable name, made from its number, so text
    // shown to the user is never empty for it.
    EXPECT_EQ(editorEncodingName(12000), u"code page 12000");
}

// A page in any encoding the editor offers can declare it: the encoding has a charset name to write, and that
// name reads as the encoding again.
TEST(EditorFunctions, EveryOfferedEncodingHasACharsetNameThatReadsBack) {
    for (const EditEncoding& encoding : availableEditEncodings()) {
        SCOPED_TRACE(encoding.codePage);
        // The round trip fails for a page without a name, and also for two pages that share one,
        // since a name can read back as one page only.
        const char16_t* name = getCharsetFromCodePage(encoding.codePage);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(getCodePageFromCharset(name), encoding.codePage);
    }
}

namespace {

// A program object with its settings, in a private registry and folders.
class EditorOptionsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
    void TearDown() override {
        // Hooks set by a test hold references to its locals, which are gone by now, so they are
        // cleared before the base class takes anything down.
        editViewWindowHooks() = EditViewWindowHooks{};
        ProgramTest::TearDown();
    }
};

// Changes only the given bits and keeps the others: word 5 with bits 4 switched off becomes 1, and
// with bits 2 switched on becomes 7.
void setBits(std::uint32_t& word, std::uint32_t bits, bool on) { word = on ? word | bits : word & ~bits; }

}  // namespace

TEST_F(EditorOptionsTest, GutterBarsAndSymbolsFollowTheOptions) {
    interfaceclass& settings = *prg->interfaceSettings;
    EditView view;
    struct Case { bool numbers, fold, bookmarks; int paddingLeft; };
    // The left padding is 4 in the case with the fold bar and 7 in the two without it. The first
    // case has all bars on, so the later ones also check that a bar already shown is taken away
    // again.
    constexpr Case kCases[] = {{true, true, true, 4}, {true, false, false, 7}, {false, false, true, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.paddingLeft);
        setBits(settings.Flags40, interfaceclass::kFlags40LineNumbers, c.numbers);
        setBits(settings.Flags4, interfaceclass::kFlags4FoldBar, c.fold);
        setBits(settings.Flags4, interfaceclass::kFlags4BookmarkBar, c.bookmarks);
        applyViewOptions(&view, kViewOptionsGutter);
        EXPECT_EQ(view.gutterBars().lineNumbers, c.numbers);
        EXPECT_EQ(view.gutterBars().fold, c.fold);
        EXPECT_EQ(view.gutterBars().bookmarks, c.bookmarks);
        EXPECT_EQ(view.gutterBars().lineNumberPaddingLeft, c.paddingLeft);
        EXPECT_EQ(view.gutterBars().lineNumberPaddingRight, 0);
    }
    // The two options are set to opposite values and later swapped, so reading one in place of the
    // other would fail in both rounds.
    setBits(settings.Flags2V45, interfaceclass::kFlags2V45SpecialSymbols, true);
    setBits(settings.Flags3, interfaceclass::kFlags3WrapSymbol, false);
    applyViewOptions(&view, kViewOptionsAll);
    EXPECT_TRUE(view.specialSymbolsShown());
    EXPECT_FALSE(view.wrapSymbolShown());
    setBits(settings.Flags2V45, interfaceclass::kFlags2V45SpecialSymbols, false);
    setBits(settings.Flags3, interfaceclass::kFlags3WrapSymbol, true);
    // The narrower mask has to be enough to update both symbols.
    applyViewOptions(&view, kViewOptionsSymbols);
    EXPECT_FALSE(view.specialSymbolsShown());
    EXPECT_TRUE(view.wrapSymbolShown());
}

TEST_F(EditorOptionsTest, RefusedTabWidthsResetToFourAndOneAndOnlySetupRefreshesTheMenus) {
    prgconfigclass& config = *prg->editorConfig;
    std::vector<std::uint32_t> refreshed;
    editViewWindowHooks().refreshMenus = [&](std::uint32_t bits) { refreshed.push_back(bits); };
    // Tab width 0 is refused, and the indent width is then reset with it, from 3 to 1.
    config.TabWidth = 0;
    config.IndentWidth = 3;
    EditView view;
    setupEditView(&view, kRoleDocumentEditor);
    // The reset goes into the settings themselves, not just into this view, so later views get the
    // corrected pair too.
    EXPECT_EQ(config.TabWidth, 4);
    EXPECT_EQ(config.IndentWidth, 1);
    EXPECT_EQ(view.tabWidth(), 4);
    EXPECT_EQ(refreshed, std::vector<std::uint32_t>{MainWindowServices::kMenusDocumentOptions});
    EXPECT_TRUE(view.preciseScrollBars());
    EXPECT_EQ(view.autoCompletionSource(), EditView::AcsNone);

    // Tab width 8 is accepted at the end of this test, but here it falls back to 4, because the
    // indent width of -1 makes the whole pair refused.
    config.TabWidth = 8;
    config.IndentWidth = -1;
    applyViewOptions(&view, kViewOptionsTabs);
    EXPECT_EQ(config.TabWidth, 4);
    EXPECT_EQ(config.IndentWidth, 1);
    // Still the one call from setupEditView: applying options to a view does not refresh the
    // menus.
    EXPECT_EQ(refreshed.size(), 1u);
    // The indent width is 1 since the last reset, so this time the pair is accepted and 8 reaches
    // the view.
    config.TabWidth = 8;
    applyViewOptions(&view, kViewOptionsTabs);
    EXPECT_EQ(view.tabWidth(), 8);
}

TEST_F(EditorOptionsTest, OtherViewsTakeTheFirstEditorsKeyBindings) {
    constexpr int kKey = (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined();
    EditView first, other;
    QsciCommand* command = first.standardCommands()->find(QsciCommand::LineDelete);
    command->setKey(kKey);
    // Has to be named before the setups below, because other takes its keys from this view.
    editViewWindowHooks().firstDocumentEditor = &first;
    setupEditView(&first, kRoleDocumentEditor);
    setupEditView(&other, kRoleResultsView);
    EXPECT_EQ(other.standardCommands()->find(QsciCommand::LineDelete)->key(), kKey);
    // The first editor goes through the setup while it is itself the source of the keys, and must
    // come out with its own binding unchanged.
    EXPECT_EQ(command->key(), kKey);
}

TEST_F(EditorOptionsTest, ScratchPadsSavedWhenModifiedLoadedAndOptedIn) {
    prgconfigclass& config = *prg->editorConfig;
    const std::string pad1File = folder_ + "/pad1.txt";
    config.ScratchPad1FileV160 = StrStoreW(pad1File.c_str());
    config.ScratchPad2FileV160 = StrStoreW((folder_ + "/missing/pad2.txt").c_str());   // cannot be written
    EditDocument pad1, pad2;
    editViewWindowHooks().scratchPadDocument = [&](int role) { return role == kRoleScratchPad1 ? &pad1 : &pad2; };
    pad1.setText(u"one");
    pad2.setText(u"two");

    // Saving needs both the option and the flag that the pads were loaded in this run. Each is
    // tried alone first, and neither may create the file. Without the flag, a save could put an
    // unread pad over the user's notes.
    setBits(config.Flags40, prgconfigclass::kFlags40ScratchPads, true);
    saveScratchPads();   // not loaded in this run
    EXPECT_FALSE(std::filesystem::exists(pad1File));
    // Sets this one bit and leaves the other run flags as they are.
    prg->runtimeState->runFlags.fetch_or(volatileclass::kRunScratchPadsLoaded);
    setBits(config.Flags40, prgconfigclass::kFlags40ScratchPads, false);
    saveScratchPads();   // option off
    EXPECT_FALSE(std::filesystem::exists(pad1File));

    setBits(config.Flags40, prgconfigclass::kFlags40ScratchPads, true);
    saveScratchPads();
    EXPECT_TRUE(std::filesystem::exists(pad1File));
    // A successful save clears the modified state, which is what the last save below goes by.
    EXPECT_FALSE(pad1.isModified());
    EXPECT_TRUE(pad2.isModified());   // its save failed quietly
    // With the file gone, any further write of pad 1 would show by bringing it back.
    std::filesystem::remove(pad1File);
    saveScratchPads();   // pad 1 unchanged since: not written again
    EXPECT_FALSE(std::filesystem::exists(pad1File));
}

TEST_F(EditorOptionsTest, ScratchPadReadInTheAnsiPageIsWrittenInUtf8) {
    prgconfigclass& config = *prg->editorConfig;
    const std::string padFile = folder_ + "/pad.txt";
    std::ofstream(padFile, std::ios::binary) << "notes\r\n";
    config.ScratchPad1FileV160 = StrStoreW(padFile.c_str());
    config.ScratchPad2FileV160 = StrStoreW(u"");
    EditDocument pad, other;
    editViewWindowHooks().scratchPadDocument = [&](int role) { return role == kRoleScratchPad1 ? &pad : &other; };
    // A pad read in the ANSI page, as one written in that page before is read.
    ASSERT_EQ(pad.loadFromFile(config.ScratchPad1FileV160, kCodePageAnsi), 1);
    // Keeps the CR LF break and adds two Japanese characters, which a Western ANSI page cannot
    // hold, so writing in the page the pad was read in could lose them.
    pad.setText(u"notes\r\n\u65E5\u672C \u20AC");
    setBits(config.Flags40, prgconfigclass::kFlags40ScratchPads, true);
    prg->runtimeState->runFlags.fetch_or(volatileclass::kRunScratchPadsLoaded);
    saveScratchPads();

    std::ifstream in(padFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each of the three characters takes three bytes in UTF-8. The line break is unchanged, and
    // the comparison of the whole file also rules out a mark in front.
    EXPECT_EQ(bytes, "notes\r\n\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC");
    EditDocument reopened;
    ASSERT_EQ(reopened.loadFromFile(config.ScratchPad1FileV160, kCodePageUtf8), 1);
    EXPECT_EQ(reopened.text(), pad.text());
}
