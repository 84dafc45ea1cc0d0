// tfileencodingdlg_test.cpp - tests of the file-encoding dialog: the opening and saving lists and when they are
// rebuilt, the path box filled from the open dialog, the signature box, browsing, and screenshots of both modes.
#include "editor/tfileencodingdlg.h"

#include "editor/editorfunctions.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/guitest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Fixture for the encoding dialog. ExecuteOpen, ExecuteSave and btnBrowseClick run modal dialogs,
// so a test first queues a ModalReply in script and then makes the call that uses it up. A reply's
// fill runs while the dialog is up, and its result then ends the dialog.
class FileEncodingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The encodings are loaded before the dialog is made, and tests later compare its list
        // with editorEncodings().
        loadEditorEncodings();
        ASSERT_TRUE(folder.isValid());
        dialog = std::make_unique<TFileEncodingDlg>(nullptr);
        // Qt's own widget dialog is needed here: the browsing replies cast the shown dialog to
        // QFileDialog and call selectFile on it.
        openDialog.setOption(QFileDialog::DontUseNativeDialog);
        // ExistingFiles lets selectedFiles() report several names, which the three-file case
        // needs. With nothing selected it reports none, so the path comes back empty.
        openDialog.setFileMode(QFileDialog::ExistingFiles);
        openDialog.setDirectory(folder.path());
        saveDialog.setOption(QFileDialog::DontUseNativeDialog);
        saveDialog.setAcceptMode(QFileDialog::AcceptSave);
        saveDialog.setDirectory(folder.path());
    }
    // Creates an empty file in the temporary folder, or empties one already there, and returns its
    // full path. The QFile closes itself when it goes out of scope.
    QString file(const char* name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return path;
    }
    /// Answers the encoding dialog with result after choosing the item of codePage (none: leave the selection).
    void answer(int result, std::int32_t codePage = -100) {
        ModalReply reply;
        reply.result = result;
        // codePage is captured by value because the lambda runs later, inside the Execute call,
        // when answer has already returned.
        reply.fill = [this, codePage](QDialog&) {
            // -100 stands for "no choice", so it can't be used as a code page to pick.
            if (codePage == -100) return;
            const int index = indexOf(codePage);
            // A failed ASSERT leaves just this lambda; the test is marked as failed but its body
            // runs on.
            ASSERT_GE(index, 0) << codePage;
            dialog->cbEncodings->setCurrentIndex(index);
            // The change handler is called by hand, so the update doesn't depend on an index set
            // from code reaching it.
            dialog->cbEncodingsChange();
        };
        script.reply(std::move(reply));
    }
    // Finds an item by selecting each in turn and asking the dialog for its code page. The
    // selection moves as a side effect: it stays on the match, or on the last item when -1 is
    // returned. Read selectedCodePage() before calling this if the old choice matters.
    int indexOf(std::int32_t codePage) {
        for (int i = 0; i < dialog->cbEncodings->count(); ++i) {
            dialog->cbEncodings->setCurrentIndex(i);
            if (dialog->selectedCodePage() == codePage) return i;
        }
        return -1;
    }

    // Declared first and so destroyed last: the file dialogs that point into the folder are gone
    // before it is removed.
    QTemporaryDir folder;
    QFileDialog openDialog;
    QFileDialog saveDialog;
    std::unique_ptr<TFileEncodingDlg> dialog;
    ModalReplyScript script;
};

TEST_F(FileEncodingDialogTest, OpeningReturnsTheChosenCodePageOrAutodetect) {
    struct Case {
        std::int32_t chosen;
        std::int32_t codePage;
        bool autodetect;
    };
    // The autodetect item comes back as code page 0 with the flag set; a real one such as 1251
    // comes back as itself with the flag cleared.
    constexpr Case kCases[] = {{TFileEncodingDlg::kAutodetect, 0, true}, {65001, 65001, false}, {1251, 1251, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.chosen);
        std::u16string path = u"old";
        std::int32_t codePage = 1252;
        // Starts as the opposite of the expected value, so an output that was never written fails
        // the check.
        bool autodetect = !c.autodetect;
        answer(QDialog::Accepted, c.chosen);
        ASSERT_TRUE(dialog->ExecuteOpen(&openDialog, path, codePage, autodetect));
        EXPECT_EQ(codePage, c.codePage);
        EXPECT_EQ(autodetect, c.autodetect);
        // No file is selected in openDialog, so "old" is replaced by an empty path.
        EXPECT_EQ(path, u"");
        EXPECT_TRUE(dialog->cbPreamble->isHidden());
        EXPECT_EQ(dialog->cbEncodings->itemText(0), QStringLiteral("Unicode (autodetect)"));
    }
    // The given code page is selected when shown; Cancel leaves every output as it was.
    std::u16string path = u"old";
    std::int32_t codePage = 1251;
    bool autodetect = true;
    answer(QDialog::Rejected);
    EXPECT_FALSE(dialog->ExecuteOpen(&openDialog, path, codePage, autodetect));
    EXPECT_EQ(dialog->selectedCodePage(), 1251);
    EXPECT_EQ(path, u"old");
    EXPECT_EQ(codePage, 1251);
    EXPECT_TRUE(autodetect);
    // A code page the list lacks selects the first item.
    codePage = 4242;
    answer(QDialog::Accepted);
    ASSERT_TRUE(dialog->ExecuteOpen(&openDialog, path, codePage, autodetect));
    // The first item of the opening list is autodetect, so 4242 comes back as 0 with the flag set.
    EXPECT_EQ(codePage, 0);
    EXPECT_TRUE(autodetect);
    // Three table cases, the cancelled run and the unknown code page make five dialogs.
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::Form);
}

TEST_F(FileEncodingDialogTest, PathBoxFollowsTheOpenDialogsFilesAndBrowsing) {
    const QString a = file("a.htm"), b = file("b.htm"), c = file("c b.htm");
    std::u16string path;
    std::int32_t codePage = 65001;
    bool autodetect = false;

    // Three files: the note, read-only; the chosen code page is returned once for all of them.
    openDialog.selectFile(QStringLiteral("\"a.htm\" \"b.htm\" \"c b.htm\""));
    // Confirms that the quoted names were split into three files, one of them with a space in its
    // name; without this the note checked below would not be put to the test.
    ASSERT_EQ(openDialog.selectedFiles().size(), 3);
    answer(QDialog::Accepted, 1250);
    ASSERT_TRUE(dialog->ExecuteOpen(&openDialog, path, codePage, autodetect));
    EXPECT_EQ(path, u"(multiple files selected - use browse button or double-click to change)");
    EXPECT_TRUE(dialog->edPath->isReadOnly());
    EXPECT_EQ(codePage, 1250);

    // Browsing to one file puts it in the box, writable; a cancelled browse changes nothing.
    ModalReply one;
    one.result = QDialog::Accepted;
    one.fill = [&](QDialog& shown) { static_cast<QFileDialog&>(shown).selectFile(c); };
    script.reply(std::move(one));
    // btnBrowseClick takes no argument and uses the file dialog of the preceding Execute call, so
    // ExecuteOpen has to come first.
    dialog->btnBrowseClick();
    EXPECT_EQ(dialog->edPath->text(), c);
    EXPECT_FALSE(dialog->edPath->isReadOnly());
    script.reply(QDialog::Rejected);
    dialog->btnBrowseClick();
    EXPECT_EQ(dialog->edPath->text(), c);

    // A double click on the box browses too.
    ModalReply other;
    other.result = QDialog::Accepted;
    other.fill = [&](QDialog& shown) { static_cast<QFileDialog&>(shown).selectFile(a); };
    script.reply(std::move(other));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the browse is finished by the next line
    // and the event can live on the stack.
    QApplication::sendEvent(dialog->edPath, &click);
    EXPECT_EQ(dialog->edPath->text(), a);
    EXPECT_EQ(script.remaining(), 0u);
    (void)b;
}

TEST_F(FileEncodingDialogTest, SavingEnablesTheSignatureOnlyForUnicode) {
    std::int32_t codePage = 1252;
    bool signature = true;
    dialog->edPath->setText(QStringLiteral("/x/page.htm"));
    ModalReply reply;
    reply.result = QDialog::Accepted;
    // The checks sit inside the reply because they concern the state ExecuteSave sets up before
    // the user acts.
    reply.fill = [&](QDialog&) {
        EXPECT_FALSE(dialog->cbPreamble->isHidden());
        // Has to be read before indexOf below, which moves the selection.
        EXPECT_EQ(dialog->selectedCodePage(), 1252);
        EXPECT_FALSE(dialog->cbPreamble->isEnabled());
        // The box shows the signature value passed in even while 1252 keeps it disabled.
        EXPECT_TRUE(dialog->cbPreamble->isChecked());
        // Unticked first, so the last check can tell enabling the box from ticking it.
        dialog->cbPreamble->setChecked(false);
        dialog->cbEncodings->setCurrentIndex(indexOf(65001));
        dialog->cbEncodingsChange();
        EXPECT_TRUE(dialog->cbPreamble->isEnabled());
        EXPECT_FALSE(dialog->cbPreamble->isChecked());  // enabled, not ticked
    };
    script.reply(std::move(reply));
    ASSERT_TRUE(dialog->ExecuteSave(&saveDialog, codePage, signature));
    EXPECT_EQ(codePage, 65001);
    EXPECT_FALSE(signature);
    EXPECT_EQ(dialog->edPath->text(), QStringLiteral("/x/page.htm"));  // the caller's path stays
    for (int i = 0; i < dialog->cbEncodings->count(); ++i)
        EXPECT_NE(dialog->cbEncodings->itemText(i), QStringLiteral("Unicode (autodetect)"));

    // A Unicode code page given in enables the box at once; Cancel gives nothing back.
    codePage = 1200;
    // Set again because the accepted save above returned false; a cancelled one must leave it
    // true.
    signature = true;
    ModalReply check;
    check.result = QDialog::Rejected;
    check.fill = [&](QDialog&) { EXPECT_TRUE(dialog->cbPreamble->isEnabled()); };
    script.reply(std::move(check));
    EXPECT_FALSE(dialog->ExecuteSave(&saveDialog, codePage, signature));
    EXPECT_EQ(codePage, 1200);
    EXPECT_TRUE(signature);

    // Browsing while saving takes the save dialog's name.
    const QString target = folder.filePath(QStringLiteral("new name.htm"));
    ModalReply browse;
    browse.result = QDialog::Accepted;
    browse.fill = [&](QDialog& shown) { static_cast<QFileDialog&>(shown).selectFile(target); };
    script.reply(std::move(browse));
    // The target file does not exist, which a saving dialog accepts. The cancelled ExecuteSave
    // above still decides that saveDialog is the one browsed.
    dialog->btnBrowseClick();
    EXPECT_EQ(dialog->edPath->text(), target);
}

// The path offered starts selected in the focused path box, as an edit field does when a dialog opens: a name
// typed there replaces it instead of being appended to it.
TEST_F(FileEncodingDialogTest, ANameTypedIntoTheOfferedPathReplacesIt) {
    dialog->edPath->setReadOnly(false);
    dialog->edPath->setText(folder.filePath(QStringLiteral("page.htm")));
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [&](QDialog& shown) {
        // The dialog must be the active window, or QApplication::focusWidget() would not give its
        // path box.
        ASSERT_TRUE(showActive(shown));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, static_cast<QWidget*>(dialog->edPath));
        // The keys go to whichever widget has the focus, as real typing does. Were the text not
        // selected, the result would end in "page.htmtyped.html" rather than be "typed.html".
        QTest::keyClicks(focused, QStringLiteral("typed.html"));
        shown.hide();
    };
    script.reply(std::move(reply));
    std::int32_t codePage = 65001;
    bool signature = false;
    ASSERT_TRUE(dialog->ExecuteSave(&saveDialog, codePage, signature));
    EXPECT_EQ(dialog->edPath->text(), QStringLiteral("typed.html"));
}

// listState() is static, so it is shared by all dialogs, while each dialog has its own combo box.
// The test follows the state through opening, saving, opening again and a new dialog.
TEST_F(FileEncodingDialogTest, TheListIsRebuiltOnlyWhenTheModeChanges) {
    std::u16string path;
    std::int32_t codePage = 0;
    bool flag = false;
    EXPECT_EQ(TFileEncodingDlg::listState(), TFileEncodingDlg::kListUnfilled);
    answer(QDialog::Rejected);
    dialog->ExecuteOpen(&openDialog, path, codePage, flag);
    EXPECT_EQ(TFileEncodingDlg::listState(), TFileEncodingDlg::kListForOpening);
    const int openCount = dialog->cbEncodings->count();
    // The opening list is the loaded encodings plus the autodetect item at index 0, so with 10
    // encodings it would hold 11 items and the saving list 10.
    EXPECT_EQ(openCount, static_cast<int>(editorEncodings().size()) + 1);
    // fillEncodingList returns true when it rebuilds the list and false when the list already
    // suits the mode.
    EXPECT_FALSE(dialog->fillEncodingList());  // a second open keeps the list

    answer(QDialog::Rejected);
    dialog->ExecuteSave(&saveDialog, codePage, flag);
    EXPECT_EQ(TFileEncodingDlg::listState(), TFileEncodingDlg::kListForSaving);
    EXPECT_EQ(dialog->cbEncodings->count(), openCount - 1);
    EXPECT_EQ(dialog->cbEncodings->itemText(0), QString::fromStdU16String(editorEncodings().front().name));

    answer(QDialog::Rejected);
    dialog->ExecuteOpen(&openDialog, path, codePage, flag);
    EXPECT_EQ(dialog->cbEncodings->itemText(0), QStringLiteral("Unicode (autodetect)"));
    EXPECT_EQ(dialog->cbEncodings->count(), openCount);

    // A dialog made later starts with its own list, whatever the state the one before left.
    dialog = std::make_unique<TFileEncodingDlg>(nullptr);
    // Making a dialog resets the shared state. If kListForOpening were left over, the fill below
    // would be skipped and the new combo box would stay empty.
    EXPECT_EQ(TFileEncodingDlg::listState(), TFileEncodingDlg::kListUnfilled);
    EXPECT_TRUE(dialog->fillEncodingList());
    EXPECT_EQ(dialog->cbEncodings->count(), openCount);
}

TEST_F(FileEncodingDialogTest, ScreenshotsOfBothModes) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    // mkpath(".") creates the folder itself with any missing parents, and also succeeds when it
    // already exists.
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    // Only queues the reply; the picture is taken during the next Execute call, so shoot has to
    // come before it.
    const auto shoot = [&](const char* name) {
        ModalReply reply;
        reply.result = QDialog::Rejected;
        reply.fill = [&shots, name](QDialog& shown) {
            shown.show();
            // Lets pending events run, so the dialog is laid out and painted before it is grabbed.
            waitForEvents(50);
            const QString path = shots.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(shown.grab().save(path));
            std::printf("encoding dialog screenshot: %s\n", path.toUtf8().constData());
        };
        script.reply(std::move(reply));
    };
    file("index.htm");
    openDialog.selectFile(QStringLiteral("index.htm"));
    std::u16string path;
    std::int32_t codePage = 0;
    bool flag = false;
    dialog->setWindowTitle(QStringLiteral("Open File with Encoding"));
    shoot("encoding-dialog-open.png");
    dialog->ExecuteOpen(&openDialog, path, codePage, flag);
    dialog->setWindowTitle(QStringLiteral("Save File with Encoding"));
    // ExecuteSave leaves the path box as the caller set it, so the path is filled in here.
    dialog->edPath->setText(folder.filePath(QStringLiteral("index.htm")));
    codePage = 65001;
    flag = true;
    shoot("encoding-dialog-save.png");
    dialog->ExecuteSave(&saveDialog, codePage, flag);
    EXPECT_EQ(script.remaining(), 0u);
}

}  // namespace
