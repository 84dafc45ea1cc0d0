// tzolqeform_open_test.cpp - the open commands of the main window (the open dialog, typed names, the editor
// popup's Open File, dropped files) and the recent files and folders, with the dialogs answered by script.
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"

#include "editor/editorfunctions.h"
#include "editor/tfileencodingdlg.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/registrystore.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/widgethelpers.h"
#include "program/costlimits.h"
#include "program/interfaceclass.h"
#include "support/stringarraystorew.h"
#include "tests/testsupport/tzolqeformtestaccess.h"
#include "web/topenfromwebform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the main window's open commands against real files in a scratch folder, with the modal
// dialogs answered by queued replies. A test queues its replies first, in the order the dialogs
// will appear, then runs the command, because the command blocks in each dialog until a reply
// closes it. What happened is read back from the document list, the current path, the recent
// lists, the status label and script.shown(), which keeps a record of each dialog in order. The
// number of records is checked as well, so that an unexpected or missing question fails the test.
class OpenCommandsTest : public DocumentWindowTest {
protected:
    // The start-up flag has to be set because openFileDialog and the web command return without
    // showing a dialog while it is 0, which two of the tests check by clearing it again.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        state().startupFinished = 1;
        loadEditorEncodings();  // as the start-up does
    }
    // The forced Shift state is dropped before the base class takes the window down, so that a
    // test that forced the key down does not pass it on to the next one.
    void TearDown() override {
        forceShiftDown(std::nullopt);
        DocumentWindowTest::TearDown();
    }
    /// Answers the next file dialog by typing text into its name field (several names in quotes).
    void type(const QString& text, std::function<void(QFileDialog&)> look = {}) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        // The function runs when the dialog appears, after type() has returned, so text and look
        // are captured by value. Locals that look itself refers to must live until the open
        // command has returned.
        reply.fill = [text, look](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            // look runs before the name is typed, so it sees the dialog as the command prepared
            // it, and whatever it leaves in the name field is replaced by text.
            if (look) look(files);
            // fileNameEdit is the object name of the name field in Qt's own file dialog. A native
            // system dialog has no such child, and the lookup would then give null.
            files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
        };
        script.reply(std::move(reply));
    }
    // Returns the number of names chosen in the dialog, not of documents opened: five names give
    // 5, Cancel gives 0, and a missing file the user declines to create still gives 1. The code
    // page the call hands back is dropped here.
    std::int32_t openDialog(std::uint32_t flags = 0) {
        std::int32_t codePage = -1;
        return form().openFileDialog(nullptr, nullptr, nullptr, &codePage, flags);
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    static QStringList captions(const QMenu* menu) {
        QStringList texts;
        for (const QAction* item : menu->actions()) texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return texts;
    }
    // There must be a current document, since the pointer is used unchecked. The path is copied,
    // so the result can be kept while other documents are opened.
    std::u16string currentPath() { return std::u16string(form().getCurrentFileInfo()->path.view()); }
};

}  // namespace

TEST_F(OpenCommandsTest, TheOpenDialogOpensEveryChosenFileAndSelectsOnlyTheLast) {
    std::vector<std::string> paths;
    QString typed;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(file("p" + std::to_string(i) + ".htm", "<p>" + std::to_string(i) + "</p>\n"));
        // Builds "p0.htm" "p1.htm" and so on, each name in quotes, which is how the file dialog
        // takes several names in one field. The names carry no folder, so they resolve against the
        // folder the dialog starts in, set below through LastOpenFileFolder.
        typed += QStringLiteral("\"p%1.htm\" ").arg(i);
    }
    std::filesystem::create_directories(folder_ + "/sub");
    prg->interfaceSettings->LastOpenFileFolder.setString(u16(folder_).c_str());
    QString shownFolder, title;
    type(typed, [&](QFileDialog& dialog) {
        shownFolder = dialog.directory().absolutePath();
        title = dialog.windowTitle();
    });
    EXPECT_EQ(openDialog(), 5);
    EXPECT_EQ(shownFolder, QString::fromStdString(folder_));
    EXPECT_EQ(title, QStringLiteral("Select File or Files to Open"));
    ASSERT_EQ(documents().inarray, 5u);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(document(i)->path.view(), u16(paths[i]));
    EXPECT_EQ(currentPath(), u16(paths[4]));
    // The last file opened stands first in the recent list, so entry 0 is p4.htm.
    EXPECT_EQ(prg->interfaceSettings->recentFiles.getString(0)->view(), u16(paths[4]));
    EXPECT_EQ(form().ui->OpenDialog->fileMode(), QFileDialog::AnyFile);  // the multiple mode was for this call

    // Cancel opens nothing; before start-up has finished no dialog shows.
    script.reply(QDialog::Rejected);
    EXPECT_EQ(openDialog(), 0);
    state().startupFinished = 0;
    EXPECT_EQ(openDialog(), 0);
    // Two records for three calls: the accepted dialog and the cancelled one. The call made before
    // start-up finished added none.
    EXPECT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(documents().inarray, 5u);
}

TEST_F(OpenCommandsTest, ATypedNameThatDoesNotExistIsCreatedOnlyAfterYes) {
    prg->interfaceSettings->LastOpenFileFolder.setString(u16(folder_).c_str());
    // No: nothing is made or opened.
    type(QStringLiteral("draft"));
    script.reply(kIdNo);
    // The result is 1 although no document opens, because the one typed name is counted whatever
    // the answer to the question.
    EXPECT_EQ(openDialog(), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    const ModalDialogRecord& question = script.shown()[1];
    EXPECT_EQ(question.caption, u"Zolvane: Can't Open File");
    EXPECT_EQ(question.instruction, u"Can't open file. Create it?");
    EXPECT_EQ(question.text, u"Cannot open the file \"" + u16(folder_) +
                                 u"/draft.html\".\n\nThe file may not exist. Do you want to create this file?");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/draft.html"));
    EXPECT_EQ(documents().inarray, 0u);

    // Yes: the name with the default extension is made empty and opened without a check, even with the
    // option that checks opened documents.
    prg->interfaceSettings->Flags2V45 |= 0x2;
    type(QStringLiteral("draft"));
    script.reply(kIdYes);
    EXPECT_EQ(openDialog(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/draft.html"));
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(currentPath(), u16(folder_ + "/draft.html"));
    EXPECT_FALSE(document(0)->isChecked());
    // Two rounds with a file dialog and a question each make four records, so creating the file
    // brought up no further dialog.
    EXPECT_EQ(script.shown().size(), 4u);
}

// Without a last open folder (a first start) or with one that is gone, the dialog starts beside the current
// document, and without a document with a file in the home folder; the program's start folder is never taken.
TEST_F(OpenCommandsTest, TheFirstOpenStartsBesideTheCurrentDocumentOrAtHome) {
    std::filesystem::create_directories(folder_ + "/docs");
    std::filesystem::create_directories(folder_ + "/start");
    // The current directory belongs to the whole process, so it is noted here and put back at the
    // end. In between it is a folder that the first three cases do not expect, which makes a
    // fall-back to it show up as a failure.
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder_ + "/start")));
    struct Case {
        const char* name;
        const char* lastFolder;  // as stored
        bool document;           // a document with a file in "docs" is current
        QString shown;
    };
    const Case cases[] = {
        {"no last folder, no document", "", false, QDir::homePath()},
        {"no last folder", "", true, QString::fromStdString(folder_ + "/docs")},
        {"a last folder that is gone", "/gone", true, QString::fromStdString(folder_ + "/docs")},
        {"the last folder", "/start", true, QString::fromStdString(folder_ + "/start")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string last = *c.lastFolder ? folder_ + c.lastFolder : std::string();
        prg->interfaceSettings->LastOpenFileFolder.setString(u16(last).c_str());
        // The document is opened in the second case and stays open for the later ones. The case
        // without a document must therefore come first in the table.
        if (c.document && documents().inarray == 0) {
            ASSERT_EQ(open(file("docs/page.htm", "<p>")), 0);
        }
        QString shown;
        // The starting folder is read while the dialog is up, and the dialog is then rejected, so
        // no case opens a file that would change the current document for the next.
        script.reply({QDialog::Rejected, {}, {}, [&](QDialog& d) {
                          shown = static_cast<QFileDialog&>(d).directory().absolutePath();
                      }});
        openDialog();
        EXPECT_EQ(shown, c.shown);
    }
    QDir::setCurrent(startedIn);
}

// Enter on a typed name accepts the dialog, which is kept for the next open: its name-completion list goes with
// it instead of staying on screen over the window.
TEST_F(OpenCommandsTest, TheNameCompletionListClosesWithTheDialog) {
    const std::string path = file("page.htm", "<p>page</p>\n");
    file("pages.htm", "<p>pages</p>\n");
    prg->interfaceSettings->LastOpenFileFolder.setString(u16(folder_).c_str());
    // A QPointer turns null when its widget is destroyed. The check for null after the open
    // therefore proves that the list still exists, and only then is it asked whether it is
    // visible.
    QPointer<QWidget> popup;
    type(QStringLiteral("page.htm"), [&](QFileDialog& dialog) {
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->completer(), nullptr);
        name->setFocus();
        name->setText(QStringLiteral("pag"));
        name->completer()->setCompletionPrefix(QStringLiteral("pag"));
        // The completer of a file dialog gets its names from a file system model that is filled in
        // the background. A single early complete() could find no match for "pag", so it is
        // repeated in each round until the list is on screen.
        ASSERT_TRUE(waitUntil([&] {
            name->completer()->complete();
            return name->completer()->popup()->isVisible();
        }));
        popup = name->completer()->popup();
    });
    EXPECT_EQ(openDialog(), 1);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(currentPath(), u16(path));
}

TEST_F(OpenCommandsTest, AYesToOpenADocumentNowShowsTheOpenDialog) {
    ASSERT_EQ(open(), 0);  // an empty untitled document
    script.reply(kIdYes);
    script.reply(QDialog::Rejected);
    // Two dialogs follow each other: Yes to the question leads to the file dialog, which is then
    // cancelled. The replies above are queued in that order.
    EXPECT_EQ(form().ValidateIt(nullptr, nullptr, TZOLQEFormTestAccess::kValidateCurrent, -1), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Open Document Now?");
    EXPECT_EQ(script.shown()[1].kind, ModalKind::FileDialog);
}

TEST_F(OpenCommandsTest, OpenFileOpensTheSelectedNameBesideTheCurrentDocument) {
    std::filesystem::create_directories(folder_ + "/sub");
    const std::string target = file("sub/page.htm", "<p>page</p>\n");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(file("index.htm", "sub/page.htm\nmore\n"), 0, &d), 0);
    // The text "sub/page.htm" takes offsets 0 to 12, the line break one more and "more" four, so
    // 17 selects both lines. The document count of 2 below, index.htm and sub/page.htm, shows that
    // the second line opened nothing.
    form().ui->ActiveEditView->setSelectionOffsets(0, 17);
    form().EditorPopupOpenFileClick();
    EXPECT_EQ(currentPath(), u16(target));
    EXPECT_EQ(documents().inarray, 2u);
}

TEST_F(OpenCommandsTest, DroppedNamesOpenWithProgressAFolderCountedButSkipped) {
    std::filesystem::create_directories(folder_ + "/folder");
    const std::string a = file("a.zzq", "a\n");
    const std::string b = file("b.zzq", "b\n");
    // Files of an unknown type ask first: each question sees the progress in the caption and status bar.
    std::vector<QString> titles, texts;
    for (int i = 0; i < 2; ++i) {
        ModalReply yes;
        yes.result = kIdYes;
        // The caption and status text have to be caught while the question is open, because the
        // progress is gone from the caption once onDropFiles returns, as the last check shows.
        yes.fill = [&](QDialog&) {
            titles.push_back(form().windowTitle());
            texts.push_back(form().ui->StatusTextStatusBarLabel->text());
        };
        script.reply(std::move(yes));
    }
    form().onDropFiles({u16(folder_ + "/folder"), u16(a), u16(b)});
    // The folder takes place 1 of 3 without a question, so a.zzq is counted as 2 and b.zzq as 3.
    EXPECT_EQ(titles, (std::vector<QString>{"[2<>3] a.zzq", "[3<>3] b.zzq"}));
    EXPECT_EQ(texts, titles);
    ASSERT_EQ(documents().inarray, 2u);
    EXPECT_EQ(currentPath(), u16(b));
    EXPECT_TRUE(form().windowTitle().startsWith("Zolvane v16.03")) << form().windowTitle().toStdString();
}

TEST_F(OpenCommandsTest, ADroppedNameLongerThan255CharactersOpensWhole) {
    // Each round adds 39 characters, so the whole path passes 300 while every single folder name
    // stays far below the usual limit of 255 for one name.
    std::string deep = folder_;
    while (deep.size() < 300) deep += "/a-rather-long-folder-name-for-the-drop";
    std::filesystem::create_directories(deep);
    std::ofstream(deep + "/page.htm") << "<p>deep</p>\n";
    const std::string path = deep + "/page.htm";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // The names are taken out of the drop data by the window's own conversion instead of being
    // passed in directly, so a cut in either step, reading the drop or opening the file, would be
    // noticed.
    const std::vector<std::u16string> names = TZOLQEFormTestAccess::droppedFileNames(&data);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], u16(path));
    form().onDropFiles(names);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(currentPath(), u16(path));
    EXPECT_EQ(document(0)->editDocument->lineText(0), u"<p>deep</p>");
}

TEST_F(OpenCommandsTest, OnlyLocalFilesAreTakenFromADropWhichOpensOnceTheDragIsOver) {
    const std::string page = file("page.htm", "<p>page</p>\n");
    form().setAcceptDrops(true);  // as the start-up does
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/page.htm"))});
    EXPECT_TRUE(TZOLQEFormTestAccess::droppedFileNames(&web).empty());
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData mixed;
    // One local file among the addresses is enough for the drag to be accepted. The web address is
    // left out when the drop is opened, so one document results.
    mixed.setUrls({QUrl(QStringLiteral("https://example.org/x.htm")), QUrl::fromLocalFile(QString::fromStdString(page))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    EXPECT_EQ(documents().inarray, 0u);  // not inside the drag
    // The drop handler posts the opening as a queued call. Delivering just the posted calls of the
    // window runs it here without an event loop; before this line the document count is still 0.
    QCoreApplication::sendPostedEvents(&form(), QEvent::MetaCall);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(currentPath(), u16(page));

    // The document editors take dropped files to open them and leave dropped text to the editor.
    QMimeData text;
    text.setText(QStringLiteral("<b>"));
    ASSERT_TRUE(form().ui->LMDEdit1->fileDrop);
    // With drop false the handler is merely asked whether it would take the data: no for plain
    // text, which the editor then handles itself, and yes once a local file is among the data.
    EXPECT_FALSE(form().ui->LMDEdit1->fileDrop(*form().ui->LMDEdit1, text, /*drop=*/false));
    EXPECT_TRUE(form().ui->LMDEdit1->fileDrop(*form().ui->LMDEdit1, mixed, /*drop=*/false));
}

TEST_F(OpenCommandsTest, FiveHundredDroppedFilesAllOpen) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 500; ++i) names.push_back(u16(file("d" + std::to_string(i) + ".htm", "<p></p>\n")));
    form().onDropFiles(names);
    EXPECT_EQ(documents().inarray, 500u);
    EXPECT_EQ(currentPath(), names.back());
    // Small files of a known type bring up no question, so even 500 of them need no queued reply.
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(OpenCommandsTest, AFileAboveTheSizeLimitOpensOnlyAfterAQuestionAndOneTooLargeNever) {
    // costLimits() gives access to limits shared by the whole program. The copy is written back at
    // the end so that the lowered limit does not reach other tests.
    const CostLimits saved = costLimits();
    costLimits().OpenFileSizeLimit = 1;
    // 1536 * 1024 bytes are 1.5 MB, above the limit of 1 MB set here. The question gives the size
    // as 2 MB because sizes are rounded up to whole megabytes.
    const std::string big = file("big.htm", std::string(1536 * 1024, 'a'));
    const std::string small = file("small.htm", "<p></p>\n");
    // Dropped, beside a small file that opens unasked: No leaves the large one closed.
    script.reply(kIdNo);
    form().onDropFiles({u16(big), u16(small)});
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(currentPath(), u16(small));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Open a Large File?");
    // rfind with position 0 can match just at the start of the text, so a result of 0 means that
    // the text begins with these words; what follows them is left open.
    EXPECT_EQ(script.shown()[0].text.rfind(u"This file is 2 MB, more than the 1 MB", 0), 0u);
    // The way of the command line and the shell panes: Yes opens it.
    script.reply(kIdYes);
    EXPECT_EQ(open(big), 0);
    EXPECT_EQ(documents().inarray, 2u);
    EXPECT_EQ(currentPath(), u16(big));

    // More than the editor can hold: refused with a message, never read (the file is sparse).
    const std::string huge = file("huge.htm", "");
    // The size is 2^31 + 1 bytes, one byte over 2048 MB, and is shown as 2049 MB. The arithmetic
    // starts from uintmax_t because the product no longer fits a 32-bit int. Resizing extends the
    // file without writing its contents, which keeps the test quick.
    std::filesystem::resize_file(huge, std::uintmax_t{2048} * 1024 * 1024 + 1);
    script.reply(kIdOk);
    EXPECT_EQ(open(huge), 1);
    EXPECT_EQ(documents().inarray, 2u);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].text.rfind(
                  u"This file is 2049 MB: the editor cannot hold a document larger than 2047 MB.", 0),
              0u);

    // A small open file that grew on disk is reloaded only after the same question: No keeps the text.
    ASSERT_EQ(open(small), 0);
    fileinfoclass* grown = form().getCurrentFileInfo();
    ASSERT_NE(grown, nullptr);
    // Writes the same path again with 1.5 MB, so the file on disk passes the limit while the open
    // document still holds the short text.
    file("small.htm", std::string(1536 * 1024, 'b'));
    script.reply(kIdNo);
    EXPECT_EQ(form().reloadDocument(grown, 0), TZOLQEFormTestAccess::kReloadDeclined);
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Open a Large File?");
    EXPECT_EQ(grown->editDocument->text(), u"<p></p>\n");
    costLimits() = saved;
}

TEST_F(OpenCommandsTest, RecentListsFromTheRegistryKeepFifteenAndSkipEmptyAndBinaryValues) {
    {
        // The block ends the life of this store before the new window reads the keys.
        RegistryStore store;
        for (const char16_t* key : {u"Software\\Brackenfold\\Zolvane v4\\Editor\\Reopen",
                                    u"Software\\Brackenfold\\Zolvane v4\\Editor\\ReopenFolders"}) {
            ASSERT_TRUE(store.openKey(key, /*canCreate=*/true));
            // A hundred values are written, far more than are read. By the remainder of i divided
            // by 4, 1 gives an empty string, 2 a binary value, and 0 and 3 a usable path.
            for (int i = 0; i < 100; ++i) {
                const std::u16string name = u"String" + u16(std::to_string(i));
                if (i % 4 == 1) store.writeString(name, u"");
                else if (i % 4 == 2) store.writeBinary(name, "\x01\x00\xff", 3);
                else store.writeString(name, u16(folder_ + "/r" + std::to_string(i) + ".htm"));
            }
            store.closeKey();
        }
    }
    // The window of a new run reads them.
    form_.reset();
    start();
    // The library name is set after start() and before the window is built, since the window is to
    // find it in place. The empty u"" in front turns the joined literal, macro text included, into
    // UTF-16.
    prg->runtimeState->primaryLibraryName.setString(u"" ZOL_TEST_ENGINE_LIBRARY);
    form_ = std::make_unique<TZOLQEFormTestAccess>();
    const StringArrayStoreW& files = prg->interfaceSettings->recentFiles;
    // String0 .. String14 are read: the seven texts among them, in order.
    ASSERT_EQ(files.inarray, 7u);
    // Gives the number of the i-th usable value: even i count the multiples of 4, odd i the
    // numbers 3 above them. So i = 0 to 6 gives 0, 3, 4, 7, 8, 11 and 12; the next one, 15, lies
    // outside the fifteen values read.
    for (std::uint32_t i = 0; i < files.inarray; ++i) {
        SCOPED_TRACE(i);
        const int n = static_cast<int>(i / 2 * 4 + (i % 2) * 3);
        EXPECT_EQ(files.getString(i)->view(), u16(folder_ + "/r" + std::to_string(n) + ".htm"));
    }
    EXPECT_EQ(prg->interfaceSettings->recentFolders.inarray, 7u);
    EXPECT_EQ(form().ui->FileRecentFiles->actions().size(), 7 + 2);
    // The button's menu has two entries of its own, which remain when the recent list is empty.
    // The seven files and the two closing entries of the recent list come after them.
    EXPECT_EQ(form().ui->FileOpenBtnMenu->actions().size(), 2 + 7 + 2);
}

TEST_F(OpenCommandsTest, RecentFolderMenusAreSortedAndOpenOrSaveThere) {
    for (const char* folder : {"b", "A", "c"}) {
        std::filesystem::create_directories(folder_ + "/" + folder);
        // Adding a recent file also records its folder. The file x.htm need not exist, and the
        // folders are added in an order that differs from the sorted one expected below.
        form().addRecentFile(u16(folder_ + "/" + folder + "/x.htm").c_str(), 0);
    }
    form().buildRecentFoldersOpenMenu();
    const QString base = QString::fromStdString(folder_);
    EXPECT_EQ(captions(form().ui->FileOpenFromRecentFolder),
              (QStringList{base + "/A", base + "/b", base + "/c", "-", "Clear Recent Folders List"}));
    EXPECT_EQ(form().ui->FileOpenFromRecentFolder->actions()[0]->statusTip(), "Open from folder \"" + base + "/A\".");
    form().buildRecentFoldersSaveMenu();
    EXPECT_EQ(form().ui->FileSaveAsToRecentFolder->actions()[2]->statusTip(), "Save to folder \"" + base + "/c\".");
    // The Open button's menu shows the open submenu first.
    EXPECT_EQ(form().ui->FileOpenBtnMenu->actions()[0]->menu(), form().ui->FileOpenFromRecentFolder);

    QString opened, saved;
    // The function notes the folder the dialog starts in, and the rejection keeps both the
    // document list and the disk unchanged.
    script.reply({QDialog::Rejected, {}, {}, [&](QDialog& d) { opened = static_cast<QFileDialog&>(d).directory().absolutePath(); }});
    form().ui->FileOpenFromRecentFolder->actions()[1]->trigger();
    EXPECT_EQ(opened, base + "/b");
    ASSERT_EQ(open(), 0);
    script.reply({QDialog::Rejected, {}, {}, [&](QDialog& d) { saved = static_cast<QFileDialog&>(d).directory().absolutePath(); }});
    form().ui->FileSaveAsToRecentFolder->actions()[2]->trigger();
    EXPECT_EQ(saved, base + "/c");

    // Clearing asks first; an emptied list leaves an empty submenu.
    script.reply(kIdNo);
    form().clearRecentFoldersClick();
    EXPECT_EQ(status(), "Clear canceled.");
    EXPECT_EQ(prg->interfaceSettings->recentFolders.inarray, 3u);
    script.reply(kIdYes);
    // The last entry is the clear command, so this time it is reached through the menu, while the
    // refused attempt above called the handler directly.
    form().ui->FileOpenFromRecentFolder->actions().back()->trigger();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Clear List?");
    EXPECT_EQ(script.shown().back().text, u"Are you sure you want to clear the recent folder list?");
    EXPECT_EQ(status(), "Recent folder list cleared.");
    // The folder menu is filled by this call, so it has to be built again before the emptied list
    // shows in it.
    form().buildRecentFoldersOpenMenu();
    EXPECT_TRUE(form().ui->FileOpenFromRecentFolder->actions().isEmpty());
}

TEST_F(OpenCommandsTest, ClearingTheRecentFilesEmptiesBothMenus) {
    form().addRecentFile(u16(folder_ + "/one.htm").c_str(), 0);
    // Unlike the folder menus, the menu of recent files follows addRecentFile without a build
    // call: one file and the two closing entries.
    ASSERT_EQ(form().ui->FileRecentFiles->actions().size(), 1 + 2);
    // The submenu, drawn for a look.
    form().addRecentFile(u16(folder_ + "/pages/Tom & Jerry.html").c_str(), 1252);
    // With the name containing "&" added above, the picture also shows how the menu draws that
    // character, which Qt otherwise takes as the mark of a shortcut letter.
    form().addRecentFile(u16(folder_ + "/site/index.htm").c_str(), 0);
    form().ui->FileRecentFiles->adjustSize();
    const QString shot = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("open-recent-menu.png");
    ASSERT_TRUE(form().ui->FileRecentFiles->grab().save(shot));
    std::printf("Open Recent submenu: %s\n", shot.toUtf8().constData());
    script.reply(kIdYes);
    form().ui->FileRecentFiles->actions().back()->trigger();
    EXPECT_EQ(script.shown().back().text, u"Are you sure you want to clear the recent files list?");
    EXPECT_EQ(status(), "Recent files list cleared.");
    EXPECT_EQ(prg->interfaceSettings->recentFiles.inarray, 0u);
    EXPECT_TRUE(form().ui->FileRecentFiles->actions().isEmpty());
    EXPECT_EQ(form().ui->FileOpenBtnMenu->actions().size(), 2);
}

TEST_F(OpenCommandsTest, OpenWithEncodingShowsTheEncodingDialogInsteadAndOpensWithTheChosenCodePage) {
    // The same word in two encodings: é is the single byte E9 in Windows-1252 and the two bytes C3
    // A9 in UTF-8. Both files must come out as the same text.
    const std::string latin = file("latin.htm", "caf\xe9\n");
    const std::string utf8 = file("utf8.htm", "caf\xc3\xa9\n");
    QString shownPath;
    std::int32_t shownPage = 0;
    const auto answer = [&](std::int32_t page, const std::string& path) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        // page and path are copied because the dialog runs after answer() has returned. What the
        // dialog shows is noted before it is changed, and an empty path leaves the shown one in
        // place, which the Shift case needs.
        reply.fill = [&, page, path](QDialog& d) {
            auto& dialog = static_cast<TFileEncodingDlg&>(d);
            shownPath = dialog.edPath->text();
            shownPage = dialog.selectedCodePage();
            if (!path.empty()) dialog.edPath->setText(QString::fromStdString(path));
            dialog.selectCodePage(page);
        };
        script.reply(std::move(reply));
    };
    // The menu item: the encoding dialog alone, its path typed, a code page chosen.
    answer(1252, latin);
    form().ui->FileOpenWithEncoding->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::Form);
    EXPECT_EQ(script.shown()[0].caption, u"Open File with Encoding");
    EXPECT_EQ(shownPage, TFileEncodingDlg::kAutodetect);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0)->codePage, 1252);
    EXPECT_EQ(document(0)->editDocument->lineText(0), u"caf\u00e9");
    // "Unicode (autodetect)" detects.
    answer(TFileEncodingDlg::kAutodetect, utf8);
    std::int32_t codePage = 1252;
    EXPECT_EQ(form().openFileDialog(nullptr, nullptr, nullptr, &codePage, TZOLQEFormTestAccess::kOpenWithEncoding), 1);
    // The code page goes in and out: the 1252 passed in is replaced by 0, which stands for
    // detection, because autodetect was chosen in the dialog.
    EXPECT_EQ(codePage, 0);
    ASSERT_EQ(documents().inarray, 2u);
    EXPECT_EQ(document(1)->editDocument->lineText(0), u"caf\u00e9");

    // A recent file with Shift: the dialog starts on the entry and its code page.
    form().addRecentFile(u16(latin).c_str(), 1252);
    // With no questions and no placeholder document left behind, the list is empty afterwards, so
    // the file opened next is document 0.
    ASSERT_EQ(form().CloseALLFiles(TZOLQEFormTestAccess::kCloseNoQuestions | TZOLQEFormTestAccess::kCloseNoPlaceholder), 0);
    forceShiftDown(true);
    answer(1252, {});
    form().recentFileClick(form().ui->FileRecentFiles->actions()[0]);
    EXPECT_EQ(shownPath, QString::fromStdString(latin));
    EXPECT_EQ(shownPage, 1252);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0)->path.view(), u16(latin));
    EXPECT_EQ(document(0)->codePage, 1252);
    EXPECT_EQ(script.shown().size(), 3u);
}

// A page read in the encoding the user chose is reloaded in it, though its bytes alone read otherwise.
TEST_F(OpenCommandsTest, OpenWithEncodingThenReloadKeepsTheChosenEncoding) {
    // "konnichiwa" in EUC-JP, which read as Windows-1252 shows as "\u00A4\u00B3\u00A4\u00F3...".
    const std::string path = file("eucjp.html", "<p>\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF</p>\n");
    const std::u16string japanese = u"<p>\u3053\u3093\u306B\u3061\u306F</p>";
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [&](QDialog& shown) {
        auto& dialog = static_cast<TFileEncodingDlg&>(shown);
        dialog.edPath->setText(QString::fromStdString(path));
        // 51932 is the code page of EUC-JP, in which each pair of bytes above is one character; A4
        // B3, for example, is U+3053.
        dialog.selectCodePage(51932);
    };
    script.reply(std::move(reply));
    form().ui->FileOpenWithEncoding->trigger();
    ASSERT_EQ(documents().inarray, 1u);
    fileinfoclass* d = document(0);
    ASSERT_EQ(d->editDocument->lineText(0), japanese);
    ASSERT_EQ(form().reloadDocument(d, 0), TZOLQEFormTestAccess::kReloadDone);
    EXPECT_EQ(d->editDocument->lineText(0), japanese);
    EXPECT_EQ(d->editDocument->codePage(), 51932);
    EXPECT_TRUE(status().startsWith("Reloaded \"eucjp.html\" [Japanese (EUC-JP)]")) << status().toStdString();
    // The second reload shows that the first one kept the chosen encoding on the document and did
    // not use it up.
    ASSERT_EQ(form().reloadDocument(d, 0), TZOLQEFormTestAccess::kReloadDone);
    EXPECT_EQ(d->editDocument->lineText(0), japanese);
    EXPECT_EQ(script.shown().size(), 1u);
}

// A declared charset that cannot be read is said in the status line, without a dialog; pages opened right after
// it, in one go, leave the word standing.
TEST_F(OpenCommandsTest, ADeclaredCharsetThatCannotBeReadIsSaidInTheStatusLine) {
    const std::string unknown = file("unknown.html", "<!DOCTYPE html>\n<meta charset=\"x-made-up\">\n<p>caf\xE9</p>\n");
    const std::string known = file("known.html", "<!DOCTYPE html>\n<meta charset=\"euc-jp\">\n<p>\xA4\xB3</p>\n");
    ASSERT_EQ(open(unknown), 0);
    EXPECT_EQ(status(), "Opened \"unknown.html\". Its declared charset \"x-made-up\" is not one Zolvane can read, "
                        "so it was read as Western European (Windows-1252); use File > Open with Encoding to read "
                        "it in another encoding.");
    EXPECT_EQ(document(0)->editDocument->lineText(2), u"<p>caf\u00E9</p>");
    ASSERT_EQ(open(known), 0);
    EXPECT_TRUE(status().startsWith("Opened \"unknown.html\". Its declared charset")) << status().toStdString();
    EXPECT_TRUE(document(1)->unreadCharsetNotice().empty());
    EXPECT_EQ(document(1)->editDocument->lineText(2), u"<p>\u3053</p>");
    // Reloading replaces the standing words with its own, and repeats the remark about the charset
    // because the file still declares one that cannot be read.
    ASSERT_EQ(form().reloadDocument(document(0), 0), TZOLQEFormTestAccess::kReloadDone);
    EXPECT_TRUE(status().startsWith("Reloaded ")) << status().toStdString();
    EXPECT_TRUE(status().contains("Its declared charset \"x-made-up\" is not one Zolvane can read"));
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(OpenCommandsTest, OpenFromTheWebShowsItsDialogInTheOpenModeOnlyAfterStartUp) {
    int mode = -1;
    // mode starts at -1, so a dialog that never ran its function cannot pass for the open mode.
    script.reply({QDialog::Rejected, {}, {}, [&](QDialog& d) { mode = static_cast<TOpenFromWebForm&>(d).dialogMode; }});
    form().FileOpenFromTheWebClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(mode, TOpenFromWebForm::kModeOpenDocument);
    EXPECT_EQ(documents().inarray, 0u);  // cancelled: nothing is fetched
    state().startupFinished = 0;
    form().FileOpenFromTheWebClick();
    // Still the one record from the first call: with start-up unfinished the command shows no
    // dialog, and no reply is queued for one.
    EXPECT_EQ(script.shown().size(), 1u);
}
