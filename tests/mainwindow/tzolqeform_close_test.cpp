// tzolqeform_close_test.cpp - closing documents: the tab selected after a close, the closing notice, the placeholder
// of an empty strip, the save question's branches and its changed-on-disk warning, Close All and Close Complete.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/char16.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QDialog>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Used where a document must validate with no errors and no warnings. Two documents that share
// this text can then differ only in whether they were checked.
constexpr char kCleanPage[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Clean</title></head><body><p>ok</p></body></html>\n";

// Each test drives the form's own close calls and then checks the document array, both tab strips,
// the status text and the files on disk. Dialogs are answered from a queue of replies, which must
// be filled before the call that asks. The queue also records what was shown, so an empty record
// proves that nothing was asked.
class CloseTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The base part runs first, because the next lines already write through prg.
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner-mode tip at the third check
    }
    // Writes the file anew and opens it, so a name used again starts with the given text on disk.
    // The check is an EXPECT because ASSERT can't be used in a function that returns a value; a
    // failed open is reported and the test goes on.
    fileinfoclass* opened(const std::string& name, const std::string& text = "t") {
        fileinfoclass* d = nullptr;
        EXPECT_EQ(open(file(name, text), 0, &d), 0);
        return d;
    }
    // Gives the file name without its folder, as UTF-8, so it can be compared with plain literals
    // such as "c.htm".
    std::string nameOf(const fileinfoclass* d) {
        StrStoreW name(u"");
        d->getName(name, fileinfoclass::kNameFileName);
        return utf16ToUtf8(name.view());
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    /// Both strips list the documents in array order.
    void expectStripsFollowTheArray() {
        // The counts are asserted first so that the loop doesn't ask for tabs past the end of a
        // shorter strip. A failure here leaves only this helper, and the calling test runs on.
        ASSERT_EQ(tabs(1).count(), static_cast<int>(documents().inarray));
        ASSERT_EQ(tabs(2).count(), static_cast<int>(documents().inarray));
        for (std::uint32_t i = 0; i < documents().inarray; ++i) {
            EXPECT_EQ(tabDocument(1, static_cast<int>(i)), document(i)) << i;
            EXPECT_EQ(tabDocument(2, static_cast<int>(i)), document(i)) << i;
        }
    }
    // Keeps the order of the buttons and their & marks, so a comparison covers both.
    static std::vector<std::u16string> captions(const ModalDialogRecord& record) {
        std::vector<std::u16string> out;
        for (const ModalButton& button : record.buttons) out.push_back(button.caption);
        return out;
    }
};

TEST_F(CloseTest, TheTabInTheClosedOnesPlaceBecomesCurrent) {
    struct Case {
        const char* name;
        int selected;
        int closed;
        const char* currentAfter;
    };
    // With a, b and c open, closing tab 1 while it is selected leaves a and c, and index 1 is now
    // c.htm. Closing tab 2 leaves no index 2, so the selection falls back to b.htm.
    const Case cases[] = {{"selected middle: the right neighbour", 1, 1, "c.htm"},
                          {"selected last: the new last", 2, 2, "b.htm"},
                          {"not selected: the selection stays", 0, 2, "a.htm"},
                          {"selected first", 0, 0, "b.htm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x0B leaves no placeholder behind, so the files opened next take the tabs from 0 on and
        // the indexes in the table hold.
        form().CloseALLFiles(0x0B);
        for (const char* name : {"a.htm", "b.htm", "c.htm"}) opened(name);
        ASSERT_EQ(form().selectTabWithIndex(form().ui->LMDTabControl1, c.selected, nullptr, 0), 0);
        EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, c.closed, 0), 0);
        // Asserted because nameOf goes through the pointer.
        ASSERT_NE(form().getCurrentFileInfo(), nullptr);
        EXPECT_EQ(nameOf(form().getCurrentFileInfo()), c.currentAfter);
        expectStripsFollowTheArray();
    }
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(CloseTest, TheClosedNoticeOutlastsTheDocumentSelectedAfterIt) {
    // Every status text shows: a coloured one never holds the next one back.
    form().StatusLine.statusTicks = [ticks = std::uint64_t{0}]() mutable { return ticks += 10000; };
    struct Case {
        const char* name;
        std::vector<const char*> files;
        int selected;
        int closed;
    };
    const Case cases[] = {{"the only one: a placeholder takes its place", {"only.html"}, 0, 0},
                          {"a middle one, not current", {"a.htm", "b.htm", "c.htm"}, 0, 1},
                          {"the current one", {"a.htm", "b.htm", "c.htm"}, 1, 1},
                          {"the current last one", {"a.htm", "b.htm", "c.htm"}, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form().CloseALLFiles(0x0B);
        for (const char* name : c.files) opened(name);
        ASSERT_EQ(form().selectTabWithIndex(form().ui->LMDTabControl1, c.selected, nullptr, 0), 0);
        EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, c.closed, TZOLQEFormTestAccess::kCloseTabOfferCancel), 0);
        // The name must be that of the closed document, although another one is selected by now:
        // closing tab 1 of a, b and c gives Closed "b.htm".
        EXPECT_EQ(status(), QStringLiteral("Closed \"%1\".").arg(QString::fromLatin1(c.files[c.closed])));
        // Three files leave two tabs. One file would leave none, but the placeholder keeps the
        // count at 1.
        EXPECT_EQ(tabs(1).count(), std::max<int>(1, static_cast<int>(c.files.size()) - 1));
    }
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(CloseTest, ClosingTheOnlyDocumentLeavesAPlaceholder) {
    fileinfoclass* d = opened("a.htm");
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    form().FileCloseClick();
    ASSERT_EQ(documents().inarray, 1u);
    // Only the address is compared; d isn't used as a document after the close.
    EXPECT_NE(document(0), d);
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);
    EXPECT_TRUE(document(0)->path.isEmpty());
    EXPECT_EQ(tabs(1).count(), 1);
    EXPECT_EQ(tabs(2).count(), 1);
    // Close All leaves a placeholder too, unless told not to.
    opened("b.htm");
    EXPECT_EQ(form().CloseALLFiles(0), 0);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);
    EXPECT_EQ(form().CloseALLFiles(0x0B), 0);
    EXPECT_EQ(documents().inarray, 0u);
}

TEST_F(CloseTest, SaveQuestionBranches) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        int answer;
        // 0 when the close went through, 1 when it was cancelled, 3 when Save All was chosen. "Ask
        // only" gives 0 as well, so the result alone doesn't tell whether the document is still
        // open.
        std::int32_t result;
        bool open;      // still open afterwards
        bool written;   // the change is on disk
        std::vector<std::u16string> buttons;
    };
    // The rows differ by flag: 0x1 brings the Cancel button, 0x8000 on top of it adds Save All,
    // and 0x10000 on top of it saves but keeps the document open. Without 0x1 there is no Cancel.
    const std::vector<Case> cases = {
        {"save", 0x1, 100, 0, false, true, {u"&Save", u"Do&n't Save", u"Cancel"}},
        {"don't save", 0x1, 101, 0, false, false, {u"&Save", u"Do&n't Save", u"Cancel"}},
        {"cancel", 0x1, kIdCancel, 1, true, false, {u"&Save", u"Do&n't Save", u"Cancel"}},
        {"save all", 0x8001, 102, 3, false, true, {u"&Save", u"Do&n't Save", u"Save &All", u"Cancel"}},
        {"from the list: no Cancel", 0, 101, 0, false, false, {u"&Save", u"Do&n't Save"}},
        {"ask only", 0x10001, 100, 0, true, true, {u"&Save", u"Do&n't Save", u"Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script for each case, so its record holds this case's dialog alone.
        ModalReplyScript local;
        // The index comes from the element's address, giving q0.htm to q5.htm, so c must stay a
        // reference into cases; a copy would break the subtraction. Separate names matter because
        // the cancel and ask-only cases leave their documents open.
        const std::string name = std::string("q") + std::to_string(&c - cases.data()) + ".htm";
        fileinfoclass* d = opened(name, "disk");
        // The edit turns "disk" into "xdisk" in the editor only, so the file's content later shows
        // whether a save took place.
        modify(d);
        local.reply(c.answer);
        EXPECT_EQ(form().CloseFileTab(nullptr, d, c.flags), c.result);
        ASSERT_EQ(local.shown().size(), 1u);
        EXPECT_EQ(local.shown()[0].instruction, u"Save changes to \"" + u16(name) + u"\"?");
        EXPECT_EQ(local.shown()[0].footer, u"Changes will be lost if not saved.");
        EXPECT_EQ(captions(local.shown()[0]), c.buttons);
        EXPECT_EQ(form().isOpenDocument(d), c.open);
        EXPECT_EQ(contentOf(folder_ + "/" + name), c.written ? "xdisk" : "disk");
    }
    // Without questions a modified document closes unsaved; with 0x4000 it is saved unasked.
    fileinfoclass* d = opened("quiet.htm", "disk");
    modify(d);
    EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x4000), 0);
    EXPECT_EQ(contentOf(folder_ + "/quiet.htm"), "xdisk");
    // Opening it again puts "disk" back in the file, so the "xdisk" saved above can't be mistaken
    // for the result of the next close.
    d = opened("quiet.htm", "disk");
    modify(d);
    EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x2), 0);
    EXPECT_EQ(contentOf(folder_ + "/quiet.htm"), "disk");
    script.reply(kIdOk);  // the report of the missing document
    EXPECT_EQ(form().CloseFileTab(nullptr, nullptr, 0), -2);
}

TEST_F(CloseTest, ChangedOnDiskWarningJoinsTheSaveQuestion) {
    fileinfoclass* other = opened("other.htm");
    fileinfoclass* d = opened("a.htm", "disk");
    modify(d);
    // The temporary stream closes at the end of the statement, so the new text is on disk before
    // the form looks at the file.
    std::ofstream(folder_ + "/a.htm") << "changed elsewhere";
    const std::u16string warning =
        u"This file has also changed on disk. If you save, then the changes on disk will be lost.";
    // Once through the selection (another tab was current), once through the detect-only check.
    for (fileinfoclass* current : {other, d}) {
        // Created before the selection, so a reload question asked there would be recorded too and
        // break the count of one below.
        ModalReplyScript local;
        form().selectTab(nullptr, current, nullptr, 0x1);  // detect only: no reload question here
        local.reply(kIdCancel);
        // Cancelling keeps the document open and modified, which the second pass needs.
        EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x1), 1);
        ASSERT_EQ(local.shown().size(), 1u);
        EXPECT_EQ(local.shown()[0].instruction, u"Save changes to \"a.htm\"?\n\n" + warning);
        // The warning takes the place of the usual footer about losing changes.
        EXPECT_EQ(local.shown()[0].footer, warning);
        EXPECT_EQ(contentOf(folder_ + "/a.htm"), "changed elsewhere");
    }
}

TEST_F(CloseTest, CloseAllWithSaveAllAndWithCancel) {
    std::vector<fileinfoclass*> open3;
    for (const char* name : {"a.htm", "b.htm", "c.htm"}) open3.push_back(opened(name, "disk"));
    for (fileinfoclass* d : open3) modify(d);
    // One Cancel at the first question stops the whole run, and all three documents stay open.
    script.reply(kIdCancel);
    EXPECT_EQ(form().CloseALLFiles(0), 1);
    EXPECT_EQ(documents().inarray, 3u);
    script.reply(TZOLQEFormTestAccess::kSaveAllAnswer);
    EXPECT_EQ(form().CloseALLFiles(0), 0);
    // One dialog for each run: the single Save All answer covers all three modified documents.
    EXPECT_EQ(script.shown().size(), 2u);
    for (const char* name : {"a.htm", "b.htm", "c.htm"}) EXPECT_EQ(contentOf(folder_ + "/" + name), "xdisk");
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);
}

TEST_F(CloseTest, AThousandDocumentsWithOneModifiedCloseAfterOneQuestion) {
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(open(), 0);
    // The only modified document sits in the middle, so unmodified ones are closed on both sides
    // of it.
    modify(document(500));
    script.reply(TZOLQEFormTestAccess::kDontSaveAnswer);
    form().FileCloseAllClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(captions(script.shown()[0]).size(), 4u);  // "Save &All" and Cancel offered
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);
    expectStripsFollowTheArray();
}

TEST_F(CloseTest, CloseCompleteClosesCleanCheckedDocumentsByDocument) {
    fileinfoclass* clean1 = opened("clean1.html", kCleanPage);
    fileinfoclass* warned = opened("warned.html", "<p>no doctype\n");
    fileinfoclass* never = opened("never.html", kCleanPage);
    fileinfoclass* clean2 = opened("clean2.html", kCleanPage);
    // The document named never is left out on purpose: its text is as good as that of the clean
    // ones, so only the missing check can keep it open.
    for (fileinfoclass* d : {clean1, warned, clean2}) form().ValidateIt(nullptr, d, TZOLQEFormTestAccess::kValidateGiven, -1);
    // These checks make sure that the three kinds of document really differ before the command
    // runs.
    ASSERT_EQ(clean1->getInteger(fileinfoclass::kGetErrorsAndWarnings), 0);
    ASSERT_GT(warned->getInteger(fileinfoclass::kGetErrorsAndWarnings), 0);
    ASSERT_FALSE(never->isChecked());
    form().selectTab(nullptr, clean2, nullptr, 0);
    expectStripsFollowTheArray();

    form().FileCloseCompleteClick();
    // The two closed are clean1 and clean2; the three validated also include warned, which stays
    // open because of its warnings.
    EXPECT_EQ(status(), QStringLiteral("2 documents closed. 3 documents validated."));
    ASSERT_EQ(documents().inarray, 2u);
    EXPECT_EQ(document(0), warned);
    EXPECT_EQ(document(1), never);
    // The current document was closed: the first tab is current.
    EXPECT_EQ(form().getCurrentFileInfo(), warned);
    expectStripsFollowTheArray();
    EXPECT_TRUE(script.shown().empty());
}

}  // namespace
