// tdragdropform_test.cpp - tests of the drag-and-drop window (a drop processed file by file through a fake host)
// and of the default-tool dialog.
#include "editor/tdragdropform.h"

#include "editor/tdragdroptoolform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/imagelist.h"
#include "program/enginebinding.h"
#include "program/prgconfigclass.h"
#include "program/toolsclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// These are the standard Windows message-box results; the scripted replies hand them back as the
// user's answers.
constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kOk = 1;

/// Records what the drop window asks; tool and validator runs fail for the files named in failing.
class FakeHost : public DragDropHost {
public:
    // The log keeps the order of the calls, so comparing the whole vector checks both the sequence
    // and that nothing extra was asked.
    std::vector<std::string> calls;
    // Entries are compared with the complete toolInputFile text, so a name must be given here
    // exactly as it is dropped, folder included.
    std::set<std::u16string> failing;
    QString caption = QStringLiteral("Zolvane v16.03");

    // The file is not an argument: it is read from the program's runtime state, so the form must
    // have set toolInputFile before it calls. The call is logged before the result is chosen, so
    // failed runs appear in the log too.
    int runToolOnDroppedFile(QWidget*, std::int32_t toolKind) override {
        calls.push_back("tool " + std::to_string(toolKind) + " " + current());
        return failing.count(prg->runtimeState->toolInputFile.toU16String()) ? -3 : 0;
    }
    int validateDroppedFile() override {
        calls.push_back("validate " + current());
        return failing.count(prg->runtimeState->toolInputFile.toU16String()) ? -3 : 0;
    }
    void revalidateLastDocument() override { calls.push_back("revalidate"); }
    void hideDropWindow() override { calls.push_back("hide"); }
    void useToolOnDroppedFiles() override { calls.push_back("use tool"); }
    void useValidatorOnDroppedFiles() override { calls.push_back("use validator"); }
    void showBatchWizard() override { calls.push_back("wizard"); }
    QString mainCaption() override { return caption; }
    void setMainCaption(const QString& text) override { caption = text; }
    // Progress overwrites the caption, as a real main window would show it. That makes the form's
    // duty to put the old caption back visible to a test.
    void showDropProgress(const QString& text) override {
        caption = text;
        calls.push_back("progress " + text.toStdString());
    }
    void dropProcessed() override { calls.push_back("done"); }

private:
    // Reads the shared state at the moment of the call; a later file replaces the value, so the
    // text is copied into the log at once.
    static std::string current() { return utf16ToUtf8(prg->runtimeState->toolInputFile.view()); }
};

class DragDropFormTest : public ProgramTest {
protected:
    // The base set-up and start() come first because the host and setActions read through prg.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        auto owned = std::make_unique<FakeHost>();
        // The form takes ownership of the host, so this plain pointer is a view into it and is
        // valid only until the form is reset.
        host = owned.get();
        form = std::make_unique<TDragDropForm>(nullptr, std::move(owned));
        // The pause is replaced by a recorder: the tests can check how long and how often the form
        // would wait without spending that time.
        form->pauseBetweenFiles = [this](int ms) { pauses.push_back(ms); };
    }
    void TearDown() override {
        // The form, and with it the host that reads prg, goes before the base class takes the
        // program down.
        form.reset();
        ProgramTest::TearDown();
    }
    void setActions(std::uint32_t bits) {
        // Both action bits are cleared before the wanted ones are set, so passing 0 leaves no
        // action and a second call in the same test replaces the first choice.
        prg->editorConfig->Flags40 &= ~(prgconfigclass::kFlags40DropUsesTool | prgconfigclass::kFlags40DropValidates);
        prg->editorConfig->Flags40 |= bits;
        // The tool dialog on drop is switched off here as well. A test that wants it must set the
        // bit after this call.
        prg->toolSettings->Flags40 &= ~toolsclass::kFlags40ShowDialogOnDrop;
    }

    ModalReplyScript script;
    FakeHost* host = nullptr;
    std::unique_ptr<TDragDropForm> form;
    std::vector<int> pauses;
};

TEST_F(DragDropFormTest, WithoutAnActionNothingIsProcessed) {
    setActions(0);
    script.reply(kOk);
    form->DropFiles({u"/a/one.htm"});
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction, u"Need to specify drag and drop action.");
    // The refusal comes before any host call, so not even the closing "done" is logged.
    EXPECT_TRUE(host->calls.empty());
    EXPECT_FALSE(form->processing());
}

// A namespace variable, because the engine entry is a plain function pointer and fakeGetFlag
// therefore cannot capture anything from the test.
std::int32_t noPauseFlag = 0;
std::int32_t fakeGetFlag(std::int32_t, std::int32_t id, std::uint32_t mask) {
    // Any other option or mask reads as 0, so the switch affects the pause option alone.
    return id == ZOLENGINE_OPTION_DROP_WINDOW_OPTIONS && mask == ZOLENGINE_DROP_NO_PAUSE ? noPauseFlag : 0;
}

TEST_F(DragDropFormTest, EachFileGoesThroughTheToolThenTheValidatorWithPausesBetween) {
    const ValueGuard getFlag(engineEntryPoints().ZOLGetFlag, &fakeGetFlag);
    state().configurationHandle = 1;
    noPauseFlag = 0;
    setActions(prgconfigclass::kFlags40DropUsesTool | prgconfigclass::kFlags40DropValidates);
    prg->toolSettings->DefaultDragAndDropTool = 11;
    // Long names stay whole.
    const std::u16string longName = u"/d/" + std::u16string(400, u'x') + u".htm";
    // The long path has 407 characters: 3 for the folder, 400 x and 4 for the extension. That is
    // well past the classic 260-character path limit, so a fixed buffer of that size would cut it.
    form->DropFiles({u"/a/one.htm", longName});
    // For one file the order is progress, tool, validator, and the next file starts after that.
    // Progress carries the bare name, hence substr(3) to drop "/d/", while the tool and validator
    // get the full path.
    const std::vector<std::string> expected = {
        "progress [1<>2] one.htm", "tool 11 /a/one.htm", "validate /a/one.htm",
        "progress [2<>2] " + utf16ToUtf8(longName.substr(3)), "tool 11 " + utf16ToUtf8(longName),
        "validate " + utf16ToUtf8(longName), "done"};
    EXPECT_EQ(host->calls, expected);
    EXPECT_EQ(pauses, std::vector<int>{1500});  // between the files, not after the last
    // Two progress texts replaced the caption during the run; the form has to restore what
    // mainCaption gave it at the start.
    EXPECT_EQ(host->caption, QStringLiteral("Zolvane v16.03"));
    EXPECT_TRUE(script.shown().empty());

    noPauseFlag = 1;  // the engine's option: no pause
    form->DropFiles({u"/a", u"/b", u"/c"});
    // Three files would add two pauses, so a count still at the 1 from the first drop shows that
    // none was made.
    EXPECT_EQ(pauses.size(), 1u);
    state().configurationHandle = -1;
}

TEST_F(DragDropFormTest, AFailureAsksToGoOnAndTheLastOneOnlyTells) {
    setActions(prgconfigclass::kFlags40DropUsesTool);
    // /a succeeds and /b fails with /c still waiting, so the form asks whether to go on. No stops
    // there: had /c been tried, its own failure would have shown a second message. The closing
    // "done" is sent even for a stopped run.
    host->failing = {u"/b", u"/c"};
    script.reply(kNo);
    form->DropFiles({u"/a", u"/b", u"/c"});
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction, u"Continue processing?");
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Error Using Tool On Dropped File");
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "tool 1 /c"), 0);
    EXPECT_EQ(host->calls.back(), "done");

    host->calls.clear();
    setActions(prgconfigclass::kFlags40DropValidates);
    script.reply(kYes);
    script.reply(kOk);
    // The script's list of shown messages is not cleared, so this drop adds two to the earlier
    // one: the question for /b, answered Yes, and the plain notice for /c, which has no file after
    // it to ask about.
    form->DropFiles({u"/b", u"/c"});
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].instruction, u"Error validating document.");
    EXPECT_EQ(script.shown()[2].text, u"An error occurred attempting to validate the document \"/c\".");
}

TEST_F(DragDropFormTest, ADropTakesLocalFilesWholeAndLeavesAddressesOut) {
    setActions(prgconfigclass::kFlags40DropValidates);
    // The path has 311 characters and contains a space: 5 for the folder, 300 n and 6 for the
    // ending. Both the length and the space must survive the trip through the URL.
    const QString longPath = QStringLiteral("/tmp/") + QString(300, QLatin1Char('n')) + QStringLiteral(" x.htm");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(longPath), QUrl(QStringLiteral("https://example.org/a.htm")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/folder"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler: offscreen there is no drag in progress for the application to route.
    QObject& window = *form;
    // The call goes through a QObject reference because event() is public there, while QWidget
    // declares its override protected.
    window.event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    // The files need not be finished when event() returns, so the test waits for the host's last
    // call before counting.
    ASSERT_TRUE(waitUntil([&] { return !host->calls.empty() && host->calls.back() == "done"; }));
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "validate " + longPath.toStdString()), 1);
    // A folder counts as a local path and is handed on like a file; the form does not open it or
    // filter it out.
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "validate /tmp/folder"), 1);
    EXPECT_EQ(host->calls.size(), 5u);  // two progress lines, two checks, the end

    QMimeData addressesOnly;
    addressesOnly.setUrls({QUrl(QStringLiteral("https://example.org/a.htm"))});
    QDropEvent refused(QPointF(5, 5), Qt::CopyAction, &addressesOnly, Qt::LeftButton, Qt::NoModifier);
    // The event starts as refused, so the check after the call shows that the handler did not
    // accept a drop holding nothing but web addresses.
    refused.setAccepted(false);
    window.event(&refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(DragDropFormTest, TheToolDialogOnDropCanCancelTheDrop) {
    setActions(prgconfigclass::kFlags40DropUsesTool);
    // Set after setActions, which clears this bit.
    prg->toolSettings->Flags40 |= toolsclass::kFlags40ShowDialogOnDrop;
    script.reply(QDialog::Rejected);
    form->DropFiles({u"/a"});
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Drag and Drop Default Tool Select");
    // The dialog comes before the first file, so a Cancel leaves no progress text and no "done" in
    // the log.
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(DragDropFormTest, ThePopupFollowsTheSettingsAndDoubleClickRevalidates) {
    setActions(prgconfigclass::kFlags40DropValidates);
    form->DragPopupMenuPopup();
    EXPECT_TRUE(form->popupItem(3)->isChecked());
    EXPECT_FALSE(form->popupItem(2)->isChecked());
    // Item 0 needs a last validated file and none is stored yet.
    EXPECT_FALSE(form->popupItem(0)->isEnabled());
    prg->toolSettings->LastValidateToolFile.setString(u"/a/last.htm");
    // The items' states are computed when the popup opens, so the new path has no effect on item 0
    // until this second call.
    form->DragPopupMenuPopup();
    EXPECT_TRUE(form->popupItem(0)->isEnabled());
    // The menu's default action is what ties the double-click to item 0; the test checks that link
    // and then triggers the item itself.
    EXPECT_EQ(form->popupMenu()->defaultAction(), form->popupItem(0));
    for (const int item : {0, 1, 7}) form->popupItem(item)->trigger();
    EXPECT_EQ(host->calls, (std::vector<std::string>{"revalidate", "hide", "wizard"}));

    // Every item shows its own 16-pixel image from the window's list.
    ASSERT_NE(form->popupImages(), nullptr);
    EXPECT_EQ(form->popupImages()->count(), 8);
    for (int item = 0; item < 8; ++item) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(form->popupItem(item)->icon().isNull());
        // The conversion to ARGB32 gives every picture an alpha channel of the same kind. One
        // pixel with alpha above 0 is enough to count as drawn, and the loops stop at the first.
        const QImage image = form->popupImages()->pixmap(item).toImage().convertToFormat(QImage::Format_ARGB32);
        bool drawn = false;  // not an empty picture
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
    }

    // The window with its popup beside it.
    form->show();
    form->DragPopupMenuPopup();
    QMenu& menu = *form->popupMenu();
    // popup() returns at once, unlike exec(), so the test can go on to photograph the menu; the
    // wait lets both windows be laid out and painted.
    menu.popup(QPoint(0, 0));
    waitForEvents(50);
    const QImage window = form->grab().toImage();
    const QImage popup = menu.grab().toImage();
    menu.hide();
    // The canvas is as wide as both pictures plus a gap of 8 pixels and as high as the taller one.
    // The white fill covers the gap and the space under the shorter picture, which would otherwise
    // hold undefined pixels.
    QImage both(window.width() + popup.width() + 8, std::max(window.height(), popup.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, window);
    painter.drawImage(window.width() + 8, 0, popup);
    painter.end();
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    // mkpath(".") creates the folder itself with any missing parents and also succeeds when it
    // already exists, so repeated runs work.
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(both.save(shots.filePath(QStringLiteral("drag-drop-window.png"))));
}

// The popup's keys work while the window has the focus, through Qt's shortcut dispatch: each runs its item once.
TEST_F(DragDropFormTest, ThePopupsKeysRunTheirItemsWhileTheWindowHasTheFocus) {
    // Item 0 is disabled without a last file, and Qt does not run the shortcut of a disabled
    // action.
    prg->toolSettings->LastValidateToolFile.setString(u"/a/last.htm");
    form->DragPopupMenuPopup();
    // Shortcuts are matched against the active window, so the key presses below would be lost if
    // the form were not active.
    ASSERT_TRUE(showActive(*form));
    const struct {
        QKeyCombination key;
        int item;
        const char* call;  ///< what the host is asked, or null for an item that opens a dialog
    } rows[] = {{Qt::Key_F12, 0, "revalidate"},
                {Qt::CTRL | Qt::Key_F1, 2, "use tool"},
                {Qt::CTRL | Qt::Key_F2, 3, "use validator"},
                {Qt::CTRL | Qt::Key_F3, 4, nullptr},
                {Qt::CTRL | Qt::Key_F4, 5, nullptr},
                {Qt::CTRL | Qt::Key_F5, 6, nullptr},
                {Qt::Key_F2, 7, "wizard"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(QKeySequence(row.key).toString().toStdString());
        host->calls.clear();
        // A new spy per row starts at zero. A count of exactly 1 catches a key that does nothing
        // as well as one that runs its item twice.
        QSignalSpy triggered(form->popupItem(row.item), &QAction::triggered);
        ModalReplyScript answers;
        // Keys that open dialogs need answers or the test would hang in a modal loop. Four replies
        // of 0 leave room for a dialog that leads to further ones.
        for (int i = 0; i < 4; ++i) answers.reply(0);
        QTest::keyClick(form.get(), row.key.key(), row.key.keyboardModifiers());
        EXPECT_EQ(triggered.count(), 1);
        if (row.call) {
            EXPECT_EQ(host->calls, std::vector<std::string>{row.call});
        }
        // Items 4 to 6 may leave a window open beside the form. It is closed and the form
        // activated again, because the next key would otherwise go to the wrong window.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != form.get() && window->isVisible()) window->close();
        ASSERT_TRUE(showActive(*form));
    }
}

TEST_F(DragDropFormTest, TheToolDialogEditsACopyThatOnlyOkWritesBack) {
    prg->toolSettings->DefaultDragAndDropTool = 12;
    prg->toolSettings->Flags40 |= toolsclass::kFlags40ShowDialogOnDrop;
    {
        TDragDropToolForm dialog(nullptr);
        ModalReply cancel;
        cancel.result = QDialog::Rejected;
        // The fill runs while the dialog is up: first it checks what the settings selected, then
        // it changes both controls so that the Cancel has something to throw away.
        cancel.fill = [&](QDialog&) {
            EXPECT_TRUE(dialog.toolItem(6)->isChecked());  // HTML Tidy (with dialog)
            EXPECT_TRUE(dialog.showOnDropCheckBox()->isChecked());
            dialog.toolItem(0)->click();
            dialog.showOnDropCheckBox()->click();
        };
        script.reply(cancel);
        EXPECT_EQ(dialog.ShowModal(), QDialog::Rejected);
        EXPECT_EQ(prg->toolSettings->DefaultDragAndDropTool, 12);
        EXPECT_TRUE(prg->toolSettings->Flags40 & toolsclass::kFlags40ShowDialogOnDrop);
    }
    TDragDropToolForm dialog(nullptr);
    ModalReply ok;
    ok.result = QDialog::Accepted;
    ok.fill = [&](QDialog&) {
        dialog.toolItem(2)->click();  // Quick Quote
        // The box starts checked because the cancelled dialog left the setting on, so this one
        // click clears it.
        dialog.showOnDropCheckBox()->click();
    };
    script.reply(ok);
    EXPECT_EQ(dialog.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(prg->toolSettings->DefaultDragAndDropTool, 11);
    EXPECT_FALSE(prg->toolSettings->Flags40 & toolsclass::kFlags40ShowDialogOnDrop);

    // A kind the dialog does not offer selects nothing, and OK then stores -1.
    prg->toolSettings->DefaultDragAndDropTool = 99;
    TDragDropToolForm unknown(nullptr);
    // FormShow and OKBtnClick are called directly, so no reply is scripted for this dialog.
    unknown.FormShow();
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(unknown.toolItem(i)->isChecked());
    unknown.OKBtnClick();
    EXPECT_EQ(prg->toolSettings->DefaultDragAndDropTool, -1);

    dialog.show();
    waitForEvents(50);
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(dialog.grab().toImage().save(shots.filePath(QStringLiteral("drag-drop-default-tool.png"))));
}

}  // namespace
