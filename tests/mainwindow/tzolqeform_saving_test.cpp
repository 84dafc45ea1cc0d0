// tzolqeform_saving_test.cpp - Save, Save As, Save Copy/Backup and Save All of the main window, with the file
// dialog and the questions answered by script.
#include "tests/mainwindow/documentwindowtest.h"

#include "app/editorsettings.h"
#include "core/char16.h"
#include "editor/editorfunctions.h"
#include "editor/tfileencodingdlg.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/codepage.h"
#include "platform/base/savefile.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Adds short helpers for saving to the document fixture. In these tests save() gives 0 for a
// finished save, 1 when the user cancelled a question and -6 when the write failed. Questions are
// answered from queued replies in the order they appear, and shown() keeps a record of them that
// grows during the whole test.
class SavingTest : public DocumentWindowTest {
protected:
    /// Answers the next file dialog with path (accepted), through the fixture's script or the one given.
    void choose(const std::string& path, ModalReplyScript* to = nullptr) {
        // The path is captured by value because the reply runs later, when the dialog opens, and
        // the caller's string may be a temporary.
        ModalReply reply;
        reply.result = QDialog::Accepted;
        reply.fill = [path](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path)); };
        (to ? *to : script).reply(std::move(reply));
    }
    std::int32_t save(fileinfoclass* d, std::uint32_t flags = 0) { return form().saveFileTab(nullptr, d, nullptr, flags); }
    bool modified(const fileinfoclass* d) { return d->editDocument->isModified(); }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
};

TEST_F(SavingTest, PlainSaveWritesAndSaveAllSkipsSavedDocuments) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    // modify() puts an "x" in front of the text, so "a" is saved as "xa", and as "xxa" after a
    // second call. The expected contents in these tests follow from that.
    modify(d);
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(path), "xa");
    EXPECT_FALSE(modified(d));
    EXPECT_TRUE(status().startsWith("Saved \"a.htm\"")) << status().toStdString();

    // Save writes a saved document again; Save All leaves it alone.
    file("a.htm", "other");
    // The document takes over the time of the file just written behind its back. Without this the
    // saves below would ask about a change on disk.
    d->setFileTime(d->path);
    // The skip flag returns success without writing, so "other" is still in the file; the same
    // call without the flag puts "xa" back.
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveSkipUnmodified), 0);
    EXPECT_EQ(contentOf(path), "other");
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(path), "xa");
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(SavingTest, ChangedOnDiskAsksBeforeSaveButNotBeforeSaveAs) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    // The file is rewritten and the document's stored file time is left alone, which is what makes
    // the next save ask.
    file("a.htm", "changed elsewhere");
    script.reply(101);  // "Do&n't Save"
    EXPECT_EQ(save(d), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Overwrite Changes?");
    EXPECT_EQ(script.shown()[0].text,
              u"\"a.htm\" has changed on disk. Are you sure that you want to save this file and overwrite the changes "
              u"on disk?");
    EXPECT_EQ(contentOf(path), "changed elsewhere");
    EXPECT_TRUE(modified(d));

    script.reply(100);  // "&Save"
    // The same state is saved again with the other answer: declining returned 1 and kept both
    // sides as they were, accepting overwrites the file.
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(path), "xa");

    // Save As to the document's own name asks neither question.
    modify(d);
    file("a.htm", "changed again");
    // Choosing the document's own name brings neither the question about the change on disk nor
    // the one about an existing file. The third record is the file dialog itself, after the two
    // questions above.
    choose(path);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveAskName), 0);
    EXPECT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(contentOf(path), "xxa");
}

TEST_F(SavingTest, FailedSaveShowsTheReasonAndKeepsTheDocumentModified) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    // A folder with the target's name makes the write fail for whoever runs the test, as a file
    // cannot take the place of a folder.
    std::filesystem::create_directories(folder_ + "/folder.htm");
    d->path.setString(u16(folder_ + "/folder.htm").c_str());
    script.reply(kIdOk);
    // The question about changes on disk is switched off because the path was exchanged by hand,
    // so that the error box is the one box expected.
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), -6);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Error");
    EXPECT_EQ(script.shown()[0].instruction, u"Can't save document.");
    // rfind with position 0 tests the start of the text; the reason after "More info: " comes from
    // the system and is left open.
    EXPECT_EQ(script.shown()[0].text.rfind(u"Error saving \"folder.htm\".\n\nMore info: ", 0), 0u);
    EXPECT_TRUE(modified(d));
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/folder.htm"));

    // Each save reports its own reason only: nothing of the earlier failure is joined to it.
    const std::u16string first = script.shown()[0].text;
    script.reply(kIdOk);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), -6);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].text, first);
}

// A disk found full when the save is flushed: the box says so in plain words, without the store's error code or the
// footer about the file's rights; other failures keep their text.
TEST_F(SavingTest, AFullDiskSaysSoAndLeavesTheFileAsItWas) {
    // copy says whether the case goes through Save Copy, and diskFull whether the box should use
    // the plain words about a full disk.
    struct Case {
        const char* name;
        int error;
        bool copy;
        bool diskFull;
    };
    // Running out of space and running out of quota are reported alike. The input/output error is
    // the contrast: it must keep the general text and the footer.
    const Case kCases[] = {
        {"no space left", ENOSPC, false, true},
        {"quota used up", EDQUOT, false, true},
        {"a copy on a full disk", ENOSPC, true, true},
        {"an input/output error", EIO, false, false},
    };
    const std::string path = file("a.htm", "a");
    const std::string copy = folder_ + "/copy.htm";
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    // The names are sorted because a directory iterator promises no order, and two listings are
    // compared as a whole.
    const auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();
    // One modified document serves the four cases, since a failed save has to leave it modified
    // and its file unchanged.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::size_t shown = script.shown().size();
        // A copy asks for its name first, so the dialog's reply has to be queued before the one
        // for the error box.
        if (c.copy) choose(copy);
        script.reply(kIdOk);
        // Makes the next commit of a save fail with the given error, so no disk has to be filled.
        // It is set back to 0 after the save, so that an unused failure cannot strike a later one.
        SaveFile::failNextCommit(c.error);
        // A copy's failure is told by its own box and the status line, and by the result as any failed save.
        EXPECT_EQ(save(d, c.copy ? TZOLQEFormTestAccess::kSaveCopy : TZOLQEFormTestAccess::kSaveNoDiskQuestion),
                  -6);
        SaveFile::failNextCommit(0);
        // A copy adds two records, the file dialog and the error box, and a plain save adds just
        // the error box. The count starts from the number noted before the case.
        ASSERT_EQ(script.shown().size(), shown + (c.copy ? 2 : 1));
        const ModalDialogRecord& box = script.shown().back();
        if (c.diskFull) {
            EXPECT_NE(box.text.find(u"\": the disk is full.\n\nThe document was not saved, and the file on disk was "
                                    u"left as it was."),
                      std::u16string::npos)
                << utf16ToUtf8(box.text);
            EXPECT_EQ(box.text.find(u"2011072605"), std::u16string::npos) << utf16ToUtf8(box.text);
            EXPECT_EQ(box.text.find(u"read-only"), std::u16string::npos);
            EXPECT_EQ(box.footer, u"");
        } else {
            EXPECT_NE(box.text.find(u"More info: "), std::u16string::npos) << utf16ToUtf8(box.text);
            EXPECT_NE(box.footer.find(u"read-only"), std::u16string::npos);
        }
        // The file still holds the "a" from before the edit, which bears out the box's claim that
        // it was left as it was.
        EXPECT_EQ(contentOf(path), "a");
        EXPECT_EQ(entries(), before) << "neither the copy nor a temporary file is left";
        EXPECT_TRUE(modified(d));
    }
}

// A file with a second hard link is written in place; when the disk is found full and its old bytes cannot be
// written back either, the box does not say the file was left as it was: it names the copy that holds them.
TEST_F(SavingTest, AFullDiskInPlaceThatCannotPutTheFileBackNamesTheCopy) {
    const std::string path = file("a.htm", "a");
    // The second name for the same file leads the save to write in place: putting a new file under
    // one name would part the two links.
    ASSERT_EQ(::link(path.c_str(), (folder_ + "/b.htm").c_str()), 0);
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    script.reply(kIdOk);
    // Both failures are needed: the first stops the save, and the second stops the old bytes from
    // being put back, which leaves the kept copy as their one source.
    SaveFile::failNextCommit(ENOSPC);
    SaveFile::failNextRestore(EIO);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), -6);
    SaveFile::failNextCommit(0);
    SaveFile::failNextRestore(0);

    // The copy's full name is not known beforehand, so it is found by its prefix. Exactly one must
    // be left, holding the old "a", and the box has to give its path.
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().filename().string().starts_with("~zol_")) kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(contentOf(kept[0]), "a");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text,
              u"Error saving \"a.htm\": the disk is full.\n\nThe document was not saved, and the file on disk could "
              u"not be put back as it was; its old contents are kept in \"" + u16(kept[0]) +
                  u"\". Free some space on the disk, then save again; keep that copy until the document is saved.");
    EXPECT_TRUE(modified(d));
}

// A Save Copy whose write fails answers as a failed save, not as a done one.
TEST_F(SavingTest, AFailedSaveCopyAnswersNonZero) {
    const std::string path = file("a.htm", "a");
    std::filesystem::create_directories(folder_ + "/folder.htm");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    // The chosen name exists as a folder, so the dialog is followed by the overwrite question and
    // then by the error, which makes three records.
    choose(folder_ + "/folder.htm");
    script.reply(kIdOk);  // overwrite the existing name
    script.reply(kIdOk);  // the error
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveCopy), -6);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].instruction, u"Can't save.");
    // A copy's failure is told in the status line as well, with the full path of the copy and not
    // the document's name.
    EXPECT_EQ(status(), QString::fromStdString("Error saving copy to \"" + folder_ + "/folder.htm\"."));
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/folder.htm"));
    EXPECT_EQ(contentOf(path), "a");
}

TEST_F(SavingTest, SaveAsNamesTheDocumentAddsTheExtensionAndRemembersIt) {
    fileinfoclass* d = nullptr;
    // An empty path opens an untitled document, so a plain save has to ask for a name.
    ASSERT_EQ(open({}, 0, &d), 0);
    d->editDocument->insertText(0, u"<p>new</p>");

    // Cancelling the name question writes nothing.
    script.reply(QDialog::Rejected);
    EXPECT_EQ(save(d), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::FileDialog);
    EXPECT_EQ(script.shown()[0].caption, u"Save As");
    EXPECT_EQ(status(), "Save canceled.");
    EXPECT_FALSE(d->hasFile);

    // The name is given without an extension and ".html" is added. Path, file and recent list must
    // all show the completed name.
    choose(folder_ + "/page");
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(folder_ + "/page.html"), "<p>new</p>");
    EXPECT_TRUE(d->hasFile);
    EXPECT_EQ(d->path.view(), u16(folder_ + "/page.html"));
    EXPECT_GT(d->saveFilterIndex, 0);  // the dialog's filter, kept for the next Save As
    EXPECT_FALSE(modified(d));
    // A successful save also keeps the folder for later dialogs and puts the document at the head
    // of the recent list.
    EXPECT_EQ(prg->interfaceSettings->LastSaveFileFolder.view(), u16(folder_));
    ASSERT_NE(prg->interfaceSettings->recentFiles.getString(0), nullptr);
    EXPECT_EQ(prg->interfaceSettings->recentFiles.getString(0)->view(), u16(folder_ + "/page.html"));
}

TEST_F(SavingTest, SaveAsAsksBeforeOverwritingAndRefusesAnOpenDocumentsName) {
    const std::string other = file("other.htm", "other");
    const std::string taken = file("taken.htm", "taken");
    fileinfoclass* d = nullptr;
    // Opened and left open, so that its name belongs to another document when the untitled one is
    // saved.
    ASSERT_EQ(open(taken), 0);
    ASSERT_EQ(open({}, 0, &d), 0);
    modify(d);

    // Another open document's name: refused; Cancel ends the question.
    choose(taken);
    script.reply(kIdCancel);
    EXPECT_EQ(save(d), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Cannot Save");
    EXPECT_EQ(script.shown()[1].text, u"Cannot save as \"" + u16(taken) + u"\" because that document is open in the editor.");

    // An existing file: Cancel keeps it, OK overwrites it.
    choose(other);
    script.reply(kIdCancel);
    EXPECT_EQ(save(d), 1);
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Document Already Exists");
    EXPECT_EQ(script.shown()[3].text, u"Document \"" + u16(other) + u"\" already exists.\n\nOverwrite it?");
    EXPECT_EQ(contentOf(other), "other");
    choose(other);
    script.reply(kIdOk);
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(other), "x");
}

// A write that fails after the name was chosen leaves the document as it was: its path, caption, modified state
// and the recent list.
TEST_F(SavingTest, AFailedSaveAsKeepsTheDocumentsNameAndState) {
    std::filesystem::create_directories(folder_ + "/folder.htm");
    // Run for a modified and an unmodified document, because a failed Save As must neither clear
    // the mark nor set it.
    for (const bool modifiedBefore : {true, false}) {
        SCOPED_TRACE(modifiedBefore);
        // The two rounds use different files, since the document of the first round is still open
        // during the second.
        const std::string path = file(modifiedBefore ? "a.htm" : "b.htm", "a");
        fileinfoclass* d = nullptr;
        ASSERT_EQ(open(path, 0, &d), 0);
        if (modifiedBefore) modify(d);
        const QString title = form().windowTitle();
        const StrStoreW* recent = prg->interfaceSettings->recentFiles.getString(0);
        // The text of the entry is copied, because the pointer is fetched again after the save and
        // the entry behind the old one may have changed.
        const std::u16string recentBefore = recent ? std::u16string(recent->view()) : std::u16string();
        const std::size_t before = script.shown().size();
        choose(folder_ + "/folder.htm");
        script.reply(kIdOk);  // overwrite the existing name
        script.reply(kIdOk);  // the error
        EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveAskName), -6);
        // Three records are added: the file dialog, the overwrite question for the folder's name
        // and the error.
        ASSERT_EQ(script.shown().size(), before + 3);
        EXPECT_EQ(script.shown()[before + 2].instruction, u"Can't save document.");
        EXPECT_EQ(d->path.view(), u16(path));
        EXPECT_TRUE(d->hasFile);
        EXPECT_EQ(modified(d), modifiedBefore);
        EXPECT_EQ(form().windowTitle(), title);
        recent = prg->interfaceSettings->recentFiles.getString(0);
        EXPECT_EQ(recent ? std::u16string(recent->view()) : std::u16string(), recentBefore);
        EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/folder.htm"));
    }
}

// Names that differ only by case are different files: saving "page.html" as an existing "Page.html" asks first.
TEST_F(SavingTest, SaveAsToANameDifferingByCaseAsksBeforeOverwriting) {
    // The test needs a file system that tells upper from lower case; otherwise the second file
    // would overwrite the first before the save begins.
    const std::string path = file("page.html", "lower");
    const std::string other = file("Page.html", "upper");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    // If names were compared without regard to case, this would pass for the document's own name
    // and overwrite the other file without asking.
    choose(other);
    script.reply(kIdCancel);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveAskName), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Document Already Exists");
    EXPECT_EQ(contentOf(other), "upper");
    EXPECT_EQ(d->path.view(), u16(path));
}

TEST_F(SavingTest, SaveCopyWritesElsewhereAndLeavesTheDocumentAlone) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);

    // Its own name is an open document's name for a copy.
    choose(path);
    script.reply(kIdCancel);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveCopy), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Save Copy/Backup As");
    EXPECT_EQ(script.shown()[1].text.rfind(u"Cannot save copy/backup as ", 0), 0u);

    choose(folder_ + "/copy.htm");
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveCopy), 0);
    // Just the end is compared, so that a signature in front of the text is allowed.
    EXPECT_TRUE(contentOf(folder_ + "/copy.htm").ends_with("xa"));  // a copy without a declared code page: UTF-8
    // The original file keeps "a" and the document stays modified under its old path, because a
    // copy does not count as saving the document.
    EXPECT_EQ(contentOf(path), "a");
    EXPECT_EQ(d->path.view(), u16(path));
    EXPECT_TRUE(modified(d));
}

// A document whose path is a bare name has no file of its own: saving it asks for a name instead of writing into
// the working folder.
TEST_F(SavingTest, BareNameGoesToSaveAsInsteadOfTheWorkingFolder) {
    // The working folder belongs to the whole process, so the old one is kept and is restored
    // before the results are checked.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(folder_ + "/cwd");
    std::filesystem::current_path(folder_ + "/cwd");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open({}, 0, &d), 0);
    modify(d);
    // The path is a name without a folder while the document claims to have a file. If the save
    // trusted hasFile, it would write into the working folder, which is the test's own "cwd" here
    // so that such a file would be found.
    d->path.setString(u"messageexport.txt");
    d->hasFile = 1;

    // The first reply answers the close question with Save, and the second gives the name that the
    // save then has to ask for.
    script.reply(TZOLQEFormTestAccess::kSaveAnswer);
    choose(folder_ + "/chosen.txt");
    EXPECT_EQ(form().CloseALLFiles(0), 0);
    std::filesystem::current_path(before);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/cwd/messageexport.txt"));
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].kind, ModalKind::FileDialog);
    EXPECT_EQ(contentOf(folder_ + "/chosen.txt"), "x");
}

TEST_F(SavingTest, SaveAllNamesEachUntitledDocumentAndStopsAtACancel) {
    prg->runtimeState->startupFinished = true;
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
    fileinfoclass* c = nullptr;
    ASSERT_EQ(open({}, 0, &a), 0);
    ASSERT_EQ(open({}, 0, &b), 0);
    ASSERT_EQ(open({}, 0, &c), 0);
    for (fileinfoclass* d : {a, b, c}) modify(d);

    // The first document gets a name and the second one's dialog is cancelled. The third must not
    // be asked about at all, which is why there are two records and not three.
    choose(folder_ + "/one.htm");
    script.reply(QDialog::Rejected);
    form().SaveALLFiles();
    EXPECT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(contentOf(folder_ + "/one.htm"), "x");
    EXPECT_TRUE(modified(b));
    EXPECT_TRUE(modified(c));

    // Once all are named, a second Save All writes only the modified one and asks nothing.
    choose(folder_ + "/two.htm");
    choose(folder_ + "/three.htm");
    form().SaveALLFiles();
    EXPECT_EQ(script.shown().size(), 4u);
    // Now b alone is modified and has a name. It is written as "xx" without a dialog, so the
    // number of records stays at 4.
    modify(b);
    form().SaveALLFiles();
    EXPECT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(contentOf(folder_ + "/two.htm"), "xx");
    EXPECT_FALSE(modified(b));
}

TEST_F(SavingTest, ScreenshotsOfTheSaveAsDialogAndTheOverwriteQuestion) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    const std::string other = file("existing page.htm", "other");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open({}, 0, &d), 0);
    modify(d);
    // Queues a reply that takes a picture of the dialog before answering it. shots is captured by
    // reference, as the dialogs run inside this test, while the name and the preparing function
    // are copied because the lambda that received them has returned by then.
    const auto shoot = [&](const char* name, int result, std::function<void(QDialog&)> before) {
        ModalReply reply;
        reply.result = result;
        reply.fill = [&shots, name, before](QDialog& dialog) {
            if (before) before(dialog);
            // expandedTo takes the larger value of each dimension: a size hint of 400 by 300
            // becomes 640 by 300.
            dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 200)));
            dialog.show();
            waitForEvents(50);
            const QString path = shots.filePath(QString::fromLatin1(name));
            // A failed assertion in this function leaves just the function, so the dialog still
            // gets its answer and the save goes on.
            ASSERT_TRUE(dialog.grab().save(path));
            std::printf("saving screenshot: %s\n", path.toUtf8().constData());
        };
        script.reply(std::move(reply));
    };
    // The existing file is selected before the picture is taken, so the dialog shows its name, and
    // accepting it leads to the overwrite question for the second picture.
    shoot("saving-saveas-dialog.png", QDialog::Accepted, [other](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(other));
    });
    shoot("saving-overwrite-question.png", kIdCancel, nullptr);
    EXPECT_EQ(save(d), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(contentOf(other), "other");
}

}  // namespace

namespace {

/// Answers the encoding dialog: the item of codePage chosen, name in the path box, signature ticked or not.
void chooseEncoding(ModalReplyScript& script, std::int32_t codePage, const std::string& name, bool signature,
                    std::u16string* caption = nullptr) {
    ModalReply reply;
    reply.result = QDialog::Accepted;
    // The arguments are copied because the dialog opens after this function has returned. caption
    // is a pointer, so the string it points to must live until the save is over.
    reply.fill = [=](QDialog& shown) {
        auto& dialog = static_cast<TFileEncodingDlg&>(shown);
        if (caption) *caption = dialog.windowTitle().toStdU16String();
        EXPECT_FALSE(dialog.edPath->isReadOnly());
        dialog.selectCodePage(codePage);
        // Selecting a code page that the list does not hold would leave another one chosen, and
        // the test would then save in the wrong encoding; this stops it.
        ASSERT_EQ(dialog.selectedCodePage(), codePage);
        dialog.edPath->setText(QString::fromStdString(name));
        dialog.cbPreamble->setChecked(signature);
    };
    script.reply(std::move(reply));
}

TEST_F(SavingTest, SaveWithEncodingAsksNameAndEncodingTogether) {
    struct Case {
        std::uint32_t flags;
        bool shift;
        const char16_t* caption;
    };
    // Three ways to the same dialog: the explicit flag, Shift held on a plain save, and Shift held
    // on a copy, which has its own caption.
    const Case kCases[] = {
        {TZOLQEFormTestAccess::kSaveAskEncoding, false, u"Save File with Encoding"},
        {0, true, u"Save File with Encoding"},  // Shift held on a plain Save
        {TZOLQEFormTestAccess::kSaveCopy, true, u"Save Copy/Backup with Encoding"},
    };
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(n);
        modify(d);
        // The state of the Shift key is forced, so the test does not depend on the keyboard. It is
        // released straight after the save, before the checks, so that the next question is not
        // affected.
        forceShiftDown(c.shift);
        // The names enc0, enc1 and enc2 have no extension, and being new they bring no overwrite
        // question.
        const std::string target = folder_ + "/enc" + std::to_string(n++);
        std::u16string caption;
        // The signature is ticked for the copy case alone: the flag test gives a value other than
        // zero there and 0 in the other two.
        chooseEncoding(script, 1251, target, c.flags & TZOLQEFormTestAccess::kSaveCopy, &caption);
        const std::int32_t result = save(d, c.flags);
        forceShiftDown(std::nullopt);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(caption, c.caption);
        EXPECT_TRUE(std::filesystem::exists(target + ".html")) << "the default extension is added";
        if (c.flags & TZOLQEFormTestAccess::kSaveCopy) {
            EXPECT_EQ(d->codePage, 1251);
            // A copy and a save are told apart by the status line. A save also takes over the new
            // path and keeps the encoding in saveCodePage for later saves.
            EXPECT_TRUE(status().startsWith("Saved copy to")) << status().toStdString();
        } else {
            EXPECT_EQ(d->saveCodePage, 1251);
            EXPECT_EQ(d->path.view(), u16(target + ".html"));
            EXPECT_TRUE(status().contains("[Cyrillic (Windows-1251)]")) << status().toStdString();
        }
    }
    EXPECT_EQ(script.shown().size(), 3u) << "one question each; the writes after the name ask nothing";
    EXPECT_EQ(script.remaining(), 0u);

    // Cancelling the encoding question cancels the save.
    modify(d);
    // The script has no replies left at this point, so this one goes to the encoding dialog.
    // Rejecting it answers 1 and leaves the document modified.
    script.reply(QDialog::Rejected);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveAskEncoding), 1);
    EXPECT_TRUE(modified(d));
    EXPECT_EQ(status(), "Save canceled.");
}

// Save with Encoding proposes what a plain save of the page writes: the page it was read in and declares, and a
// UTF-16 page its own form with its mark; a new page, UTF-8.
TEST_F(SavingTest, SaveWithEncodingProposesWhatAPlainSaveWrites) {
    loadEditorEncodings();
    // The literal is broken before the last "e" because a hexadecimal escape takes in every
    // hexadecimal digit that follows, and "e" is one.
    const std::string accented = "<p>Caf\xE9, cr\xE8me br\xFB" "l\xE9" "e</p>\n";
    const struct {
        const char* name;
        // Held as std::string since the UTF-16 case contains zero bytes. It is built with the
        // explicit length 10: two bytes of mark and four characters of two bytes each.
        std::string bytes;
        std::int32_t codePage;
        bool signature;
    } kCases[] = {
        {"meta charset", "<!DOCTYPE html>\n<meta charset=\"iso-8859-1\">\n" + accented, 28591, false},
        {"http-equiv",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>\n" +
             accented,
         28591, false},
        {"UTF-16 with its mark", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), kCodePageUtf16LE, true},
        {"a new page", "", kCodePageUtf8, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fileinfoclass* d = nullptr;
        // An empty string stands for a new, untitled page; the others are written to a file and
        // read back, so that the encoding is found from the bytes.
        if (c.bytes.empty()) {
            ASSERT_EQ(open({}, 0, &d), 0);
        } else {
            const std::string path = folder_ + "/page.html";
            std::ofstream(path, std::ios::binary) << c.bytes;
            ASSERT_EQ(open(path, 0, &d), 0);
            // Makes sure that the page was read in the expected encoding, as otherwise the
            // dialog's proposal would be judged against a wrong start.
            ASSERT_EQ(d->editDocument->codePage(), c.codePage);
        }
        std::int32_t offered = -1;
        // Both values start out wrong, the code page as -1 and the signature as the opposite of
        // what is expected, so a dialog that never opened would fail the test.
        bool signature = !c.signature;
        ModalReply reply;
        // The dialog is merely looked at and then rejected, so the save answers 1 and the page
        // stays as it was.
        reply.result = QDialog::Rejected;
        reply.fill = [&](QDialog& shown) {
            auto& dialog = static_cast<TFileEncodingDlg&>(shown);
            offered = dialog.selectedCodePage();
            signature = dialog.cbPreamble->isChecked();
        };
        script.reply(std::move(reply));
        EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveAskEncoding), 1);
        EXPECT_EQ(offered, c.codePage);
        EXPECT_EQ(signature, c.signature);
        // The tab is closed before the next case, because the cases write their page under the
        // same name and open it again.
        EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x2), 0);
    }
}

// Save with Encoding in an encoding the page does not declare asks first, naming both: the declaration written to
// match (one undo step), the text saved as it stands, or nothing written. What a reopening reads follows.
TEST_F(SavingTest, SaveWithEncodingAsksWhenThePageDeclaresAnotherEncoding) {
    loadEditorEncodings();
    // The same text in two encodings: one byte for an accented letter here, two in the UTF-8 form
    // below. Comparing raw bytes shows which encoding the save really used.
    const std::string latin1 = "<p>Caf\xE9, cr\xE8me br\xFBl\xE9" "e</p>\n";
    const std::string utf8 = "<p>Caf\xC3\xA9, cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e</p>\n";
    const std::u16string read = u"<p>Caf\u00E9, cr\u00E8me br\u00FBl\u00E9" "e</p>";
    // The UTF-8 bytes read as ISO-8859-1, as a page declaring it reads them.
    std::u16string misread;
    // Each byte becomes one character, which is how ISO-8859-1 reads: the two bytes C3 A9 of one
    // letter turn into two characters. The cast to unsigned char keeps bytes above 7F from turning
    // negative and then into large character values. The final line feed is left off, so the
    // search does not depend on line breaks.
    for (const char byte : utf8.substr(0, utf8.size() - 1))
        misread += static_cast<char16_t>(static_cast<unsigned char>(byte));
    // A page is put together as before, the encoding's name, after and the text, so that the
    // expected file differs from the original in the name and the text's bytes alone.
    const struct {
        const char* name;
        std::string before;
        std::string after;
        const char16_t* where;
    } kForms[] = {
        {"meta charset", "<!DOCTYPE html>\n<html><head><meta charset=\"", "\"></head>\n", u"its \"meta\" charset tag"},
        {"http-equiv", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=", "\"></head>\n",
         u"its \"meta\" charset tag"},
        {"XML declaration", "<?xml version=\"1.0\" encoding=\"", "\"?>\n<html>\n", u"its XML declaration"},
    };
    enum class Answer { kMatch, kKeep, kCancel };
    const std::string path = folder_ + "/latin1e.html";
    for (const auto& page : kForms) {
        // Three forms of declaration times three answers give nine rounds. Each writes the page
        // anew under the same name, so the tab has to be closed at the end of every round.
        for (const Answer answer : {Answer::kMatch, Answer::kKeep, Answer::kCancel}) {
            SCOPED_TRACE(std::string(page.name) + " " + std::to_string(static_cast<int>(answer)));
            const std::string original = page.before + "iso-8859-1" + page.after + latin1;
            std::ofstream(path, std::ios::binary) << original;
            fileinfoclass* d = nullptr;
            ASSERT_EQ(open(path, 0, &d), 0);
            // The declaration must have been followed on opening, or there would be no conflict to
            // ask about.
            ASSERT_EQ(d->editDocument->codePage(), 28591);
            const std::u16string text = d->editDocument->text();
            const std::size_t before = script.shown().size();
            // UTF-8 is chosen under the document's own name, so no overwrite question comes
            // between. The two new records are the encoding dialog and the question about the
            // declaration.
            chooseEncoding(script, kCodePageUtf8, path, false);
            // 100 changes the declaration, 101 keeps it, and Cancel ends the save.
            script.reply(answer == Answer::kMatch ? 100 : answer == Answer::kKeep ? 101 : kIdCancel);
            const std::int32_t result = save(d, TZOLQEFormTestAccess::kSaveAskEncoding);
            ASSERT_EQ(script.shown().size(), before + 2);
            const ModalDialogRecord& question = script.shown().back();
            EXPECT_EQ(question.caption, u"Zolvane: Encoding Declaration");
            EXPECT_EQ(question.text, u"\"latin1e.html\" is to be saved in Unicode (UTF-8), but the encoding that is "
                                     u"specified in the document's text (in " + std::u16string(page.where) +
                                     u") is \"iso-8859-1\": Western European (ISO-8859-1). Opened again, in the "
                                     u"editor or in a browser, the document is read in the encoding its text "
                                     u"specifies.");
            ASSERT_GE(question.buttons.size(), 2u);
            EXPECT_EQ(question.buttons[0].caption, u"&Change It to \"utf-8\"");
            // Cancel is the default button, so pressing Enter in haste writes nothing.
            EXPECT_EQ(question.defaultButton, kIdCancel);

            std::string written = contentOf(path);
            // Carriage returns are removed because the line break written depends on the settings,
            // and this test is about the encoding.
            std::erase(written, '\r');
            std::u16string reopened;
            if (answer == Answer::kCancel) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(written, original);
                // The chosen encoding must not stay behind after Cancel, or the next plain save
                // would use it without asking.
                EXPECT_EQ(d->saveCodePage, -1) << "the save encoding is as it was";
                EXPECT_EQ(d->editDocument->text(), text);
                EXPECT_FALSE(modified(d));
                reopened = read;
            } else if (answer == Answer::kMatch) {
                EXPECT_EQ(result, 0);
                // Declaration and bytes change together, so a reopened page reads correctly.
                EXPECT_EQ(written, page.before + "utf-8" + page.after + utf8);
                EXPECT_FALSE(modified(d));
                // One undo must bring back the whole old text. It changes the open document and
                // not the file, so the reopening below still reads the saved page.
                d->editDocument->undo();  // the declaration comes back in one step
                EXPECT_EQ(d->editDocument->text(), text);
                reopened = read;
            } else {
                EXPECT_EQ(result, 0);
                // The bytes are UTF-8 while the text still names ISO-8859-1. The reopened page
                // therefore shows the two-character form, which is what the question warned about.
                EXPECT_EQ(written, page.before + "iso-8859-1" + page.after + utf8);
                reopened = misread;
            }
            EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x2), 0);
            // The page is read from the file again after closing, so the check does not rest on
            // the text in memory.
            ASSERT_EQ(open(path, 0, &d), 0);
            EXPECT_NE(d->editDocument->text().find(reopened), std::u16string::npos)
                << utf16ToUtf8(d->editDocument->text());
            EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x2), 0);
        }
    }

    // A page whose declaration fits the choice (UTF-16 in either byte order, which the mark tells), or that
    // declares nothing, is saved without a word.
    std::string utf16 = "\xFF\xFE";
    // Writes the low byte and then a zero for each character, which is little-endian UTF-16 for
    // plain ASCII, behind the mark FF FE.
    for (const char c : std::string("<!DOCTYPE html>\n<meta charset=\"utf-16\">\n")) utf16 += {c, '\0'};
    const struct {
        std::string page;
        std::int32_t codePage;
    } kFitting[] = {
        {"<!DOCTYPE html>\n<meta charset=\"utf-8\">\n" + utf8, kCodePageUtf8},
        {utf16, kCodePageUtf16LE},
        {latin1, kCodePageUtf8},
    };
    for (const auto& c : kFitting) {
        std::ofstream(path, std::ios::binary) << c.page;
        fileinfoclass* d = nullptr;
        ASSERT_EQ(open(path, 0, &d), 0);
        const std::size_t before = script.shown().size();
        chooseEncoding(script, c.codePage, path, c.codePage == kCodePageUtf16LE);
        EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveAskEncoding), 0);
        // One new record, the encoding dialog: no question about the declaration follows. The last
        // of the three pages declares nothing, so there is nothing to contradict the choice.
        EXPECT_EQ(script.shown().size(), before + 1);
        EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x2), 0);
    }
}

TEST_F(SavingTest, ShiftSaveAllWritesEveryDocumentInTheOneEncoding) {
    prg->runtimeState->startupFinished = true;
    const std::string pathA = file("a.htm", "a"), pathB = file("b.htm", "b");
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
    ASSERT_EQ(open(pathA, 0, &a), 0);
    ASSERT_EQ(open(pathB, 0, &b), 0);
    // Just one of the two is modified. The other shows that saving in one encoding rewrites
    // unmodified documents too, unlike a plain Save All.
    modify(a);  // b stays unmodified and is written all the same

    // Shift stays forced over the three runs that follow: two that are cancelled at different
    // points and one that is carried through.
    forceShiftDown(true);
    // Cancelling the first question or the final confirmation leaves no lock and says nothing of completion.
    script.reply(kIdCancel);
    form().SaveALLFiles();
    EXPECT_EQ(status(), "Canceled 'Save All' with encoding.");
    // The second run goes past the first question and the encoding dialog and is cancelled at the
    // final confirmation. With the single box of the first run this makes four records.
    script.reply(kIdOk);
    chooseEncoding(script, 1253, pathA, false);
    script.reply(kIdCancel);
    form().SaveALLFiles();
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Final Confirmation");
    // The shared encoding must be cleared after a cancelled run, or later saves would still be
    // held to it.
    EXPECT_EQ(form().SaveAllCodePageLock, nullptr);
    EXPECT_EQ(contentOf(pathA), "a");

    // The third run brings four more boxes: the first question at 4, the encoding dialog at 5, the
    // final confirmation at 6 and the completion at 7.
    script.reply(kIdOk);
    chooseEncoding(script, 1253, pathA, false);
    script.reply(kIdOk);  // the final confirmation
    script.reply(kIdOk);  // "Complete"
    form().SaveALLFiles();
    forceShiftDown(std::nullopt);
    const auto& shown = script.shown();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[4].caption, u"Zolvane: Continue?");
    EXPECT_EQ(shown[6].caption, u"Zolvane: Final Confirmation");
    EXPECT_EQ(shown[6].text, u"ALL opened documents will now be resaved using \"windows-1253\" encoding.");
    EXPECT_EQ(shown[7].caption, u"Zolvane: Complete");
    EXPECT_EQ(form().SaveAllCodePageLock, nullptr);
    EXPECT_EQ(contentOf(pathA), "xa");
    EXPECT_EQ(a->saveCodePage, 1253);
    // b was not modified, so its new save encoding shows that the run reached it as well.
    EXPECT_EQ(b->saveCodePage, 1253);
}

TEST_F(SavingTest, DefaultExtensionFollowsTheTextAndTheSetting) {
    struct Case {
        const char16_t* text;
        const char16_t* configured;
        const char* expected;
    };
    // Markup takes the configured extension, or ".html" when none is set: "htm" gives page.htm. A
    // style sheet gets ".css" even with "htm" configured, so the text goes before the setting.
    const Case kCases[] = {
        {u"<p>x</p>", u"", "page.html"},
        {u"<p>x</p>", u"htm", "page.htm"},
        {u"@media print {\n}\n", u"htm", "page.css"},
        {u"function f() {\n}\n", u"", "page.css"},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(n);
        // Each case saves under the same name "page", so each has its own folder; otherwise a file
        // of an earlier case could pass for the expected one or bring an overwrite question.
        const std::string sub = folder_ + "/ext" + std::to_string(n++);
        std::filesystem::create_directories(sub);
        prg->editorConfig->DefaultFileExtension.setString(c.configured);
        fileinfoclass* d = nullptr;
        ASSERT_EQ(open({}, 0, &d), 0);
        d->editDocument->insertText(0, c.text);
        choose(sub + "/page");
        EXPECT_EQ(save(d), 0);
        EXPECT_TRUE(std::filesystem::exists(sub + "/" + c.expected));
    }
}

}  // namespace

namespace {

TEST_F(SavingTest, AFifoTargetFailsWithTheMessageAndKeepsTheDocumentModified) {
    const std::string path = file("a.htm", "a");
    const std::string pipe = folder_ + "/pipe.htm";
    // Opening a pipe for writing waits until there is a reader, and here there is none. A save
    // that opened the target without looking at its kind would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    d->path.setString(u16(pipe).c_str());
    script.reply(kIdOk);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), -6);  // never blocks on the pipe
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction, u"Can't save document.");
    EXPECT_NE(script.shown()[0].text.find(u"More info: "), std::u16string::npos);
    EXPECT_TRUE(modified(d));
    // The pipe must still be a pipe: a save that replaced the target by a new file would have
    // turned it into an ordinary one.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// In a child: a folder the user cannot write to, and a file-size limit below the text's size.
TEST_F(SavingTest, AClosedFolderAndAFileSizeLimitFailCleanly) {
    // otherUser chooses how the failure is brought about, by lack of rights or by a size limit,
    // and reason is a part of the text that the failure has to give.
    struct Case {
        const char* name;
        bool otherUser;
        const char16_t* reason;
    };
    const Case kCases[] = {{"closed folder", true, u"write permission"}, {"size limit", false, u"File too large"}};
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    // The 8192 characters are well above the limit of 1024 bytes set below, so the write cannot be
    // completed.
    d->editDocument->insertText(0, std::u16string(8192, u'y'));
    const auto entries = [this] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++count;
        return count;
    };
    const std::size_t before = entries();
    // The closed folder must be one another user can reach (the fixture's folder is private): its owner root
    // may write, "nobody" may only look in.
    char closedTemplate[] = "/tmp/zolclosedXXXXXX";
    // mkdtemp fills in the name within the array and gives null when it fails, which becomes an
    // empty string for the assertion to catch.
    const std::string closed = ::mkdtemp(closedTemplate) ? closedTemplate : "";
    ASSERT_FALSE(closed.empty());
    // mkdtemp makes a folder for its owner alone. Mode 0755 lets others enter and list it but not
    // write, so the save fails on creating its file and not on reaching the folder.
    ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
    const std::string closedFile = closed + "/b.htm";
    std::ofstream(closedFile) << "b";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Changing the user takes root's rights. Without them this case is passed over with a
        // note, and the size limit is still tested.
        if (c.otherUser && !(canActAsOtherUser() && otherUserCanLookIn(closed))) {
            std::printf("skipped \"%s\": needs root to act as another user\n", c.name);
            continue;
        }
        d->path.setString(u16(c.otherUser ? closedFile : path).c_str());
        // The user and the limit are changed in a child, so that the test program keeps its own.
        // The checks are made there too, and the exit code tells which one failed: 90 and 91 for
        // the preparation, 1 to 5 for the save, 0 for success.
        const ChildResult result = runInChild([&] {
            // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
            // ignored, the write fails with an error that the save can report.
            std::signal(SIGXFSZ, SIG_IGN);
            if (c.otherUser) {
                if (!becomeOtherUser()) return 90;
            } else {
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                // The soft limit alone is lowered; the hard one is read first and passed back
                // unchanged.
                limit.rlim_cur = 1024;
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 91;
            }
            script.reply(kIdOk);
            if (save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion) != -6) return 1;
            if (script.shown().size() != 1 || script.shown()[0].instruction != u"Can't save document.") return 2;
            // Looks in the document's own last error first, so that a missing reason (4) can be
            // told from a box that fails to show it (5).
            if (d->lastError.view().find(c.reason) == std::u16string_view::npos) return 4;
            // The box names the reason too.
            if (script.shown()[0].text.find(u"\n\nMore info: " + d->lastError.toU16String()) == std::u16string::npos)
                return 5;
            return modified(d) ? 0 : 3;
        });
        EXPECT_EQ(result.exitCode, 0) << result;
        // The parent looks at the disk: both files must be as they were, whichever of them the
        // case aimed at.
        EXPECT_EQ(contentOf(path), "a");
        EXPECT_EQ(contentOf(closedFile), "b");
        EXPECT_EQ(entries(), before) << "no temporary copy is left";
    }
    d->path.setString(u16(path).c_str());
    // This folder lies outside the fixture's own, so the test removes it itself.
    std::filesystem::remove_all(closed);
}

TEST_F(SavingTest, LineBreaksFollowTheSaveFormatAndAnUnknownOneWritesCrLf) {
    struct Case {
        std::int32_t format;
        const char* written;
    };
    // 1, 2 and 3 write CR LF, LF and CR. 0, 99 and -7 stand for values outside this range, and
    // they must give CR LF rather than no line break.
    constexpr Case kCases[] = {{1, "a\r\nb"}, {2, "a\nb"}, {3, "a\rb"}, {0, "a\r\nb"}, {99, "a\r\nb"}, {-7, "a\r\nb"}};
    const std::string path = file("a.htm", "");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    d->editDocument->insertText(0, u"a\nb");
    // The same document is saved again for each format. It is unmodified after the first save, but
    // a plain save writes it all the same.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.format);
        prg->editorConfig->SaveFileFormat = c.format;
        EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), 0);
        EXPECT_EQ(contentOf(path), c.written);
    }
    prg->editorConfig->SaveFileFormat = 1;
}

TEST_F(SavingTest, WithNewSettingsAnLfFileComesBackWithOnlyTheEdit) {
    // The settings as a first start reads them from an empty store.
    ASSERT_TRUE(readEditorSettings());
    EXPECT_EQ(prg->editorConfig->SaveFileFormat, 2) << "UNIX (LF)";
    const std::string original = "<p>one</p>\n<p>two</p>\n\n<p>three</p>\n";
    const std::string path = file("lf.htm", original);
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    // The offset in the bytes serves as the position in the document because the text is plain
    // ASCII and its breaks are single characters. "two" is at 14: ten characters, the line feed
    // and the opening tag.
    const std::size_t at = original.find("two");
    d->editDocument->insertText(static_cast<std::int32_t>(at), u"2 ");
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), 0);
    // The expected file is the original with the same insertion, so a changed line break, a lost
    // empty line or a missing final break would show.
    EXPECT_EQ(contentOf(path), std::string(original).insert(at, "2 "));
}

// A character the save code page lacks is written as "?" once the user lets it be lost; the rest is kept and the
// status names the encoding once.
TEST_F(SavingTest, CharactersTheCodePageCannotHoldBecomeQuestionMarks) {
    loadEditorEncodings();  // as at start-up: the status names the encoding
    const std::string path = file("a.htm", "");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    // The euro sign has a place in Windows-1252, the byte 80, and the second character has none.
    // One text thus shows a character that is kept and one that is lost.
    d->editDocument->insertText(0, u"\u20ac \u6587");
    d->saveCodePage = 1252;
    script.reply(100);  // "&Save Anyway"
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveNoDiskQuestion), 0);
    EXPECT_EQ(contentOf(path), "\x80 ?");
    // The one record is the question about lost characters; nothing else is asked.
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(status().toStdString(), "Saved \"a.htm\" [Western European (Windows-1252)].");

    // A new character that does not fit is put in front, so the copy has something to lose as
    // well. It is written as "?" before the earlier text.
    d->editDocument->insertText(0, u"\u6587");
    choose(folder_ + "/copy.htm");
    // The copy's name dialog comes first and the question about lost characters second.
    script.reply(100);
    EXPECT_EQ(save(d, TZOLQEFormTestAccess::kSaveCopy), 0);
    EXPECT_EQ(contentOf(folder_ + "/copy.htm"), "?\x80 ?");
    EXPECT_EQ(status().toStdString(), "Saved copy to \"" + folder_ + "/copy.htm\" [Western European (Windows-1252)].");
}

// A page in ISO-8859-1 with "日本 €" typed in: every save path asks before it writes characters the encoding cannot
// hold, naming the first of them and its line. Cancel writes nothing and leaves the page modified; Save Anyway
// writes "?" in their place, and the page then reads what the file holds (a copy leaves the page as it is; a page
// closed after its save is gone). A text that fits asks nothing.
TEST_F(SavingTest, EverySavePathAsksBeforeLosingCharactersTheEncodingCannotHold) {
    loadEditorEncodings();  // as at start-up: the question names the encoding
    prg->runtimeState->startupFinished = true;
    // With LF the bytes of the file can be compared directly with the text written here.
    prg->editorConfig->SaveFileFormat = 2;  // LF
    enum class Path { kSave, kSaveAs, kSaveWithEncoding, kSaveCopy, kSaveAll, kCloseQuestion };
    const struct {
        const char* name;
        Path path;
    } kCases[] = {
        {"Save", Path::kSave},
        {"Save As", Path::kSaveAs},
        {"Save with Encoding", Path::kSaveWithEncoding},
        {"Save Copy", Path::kSaveCopy},
        {"Save All", Path::kSaveAll},
        {"the close question's Save", Path::kCloseQuestion},
    };
    // The page declares no encoding, so each round sets ISO-8859-1 on the document. The byte E9 is
    // the accented letter, which must survive each save.
    const std::string original = "<p>caf\xE9</p>\n<p></p>\n";
    const std::u16string typed = u"<p>caf\u00E9</p>\n<p>\u65E5\u672C \u20AC</p>\n";
    int n = 0;
    for (const auto& c : kCases) {
        // Every path is run twice, with Cancel and with Save Anyway, each time on a new file.
        for (const bool anyway : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (anyway ? ", Save Anyway" : ", Cancel"));
            // Each round has its own script, so its records start empty and unused replies show at
            // once. The fixture's script must then still be empty at the end.
            ModalReplyScript local;
            const std::string path = file("latin1-" + std::to_string(n) + ".html", original);
            const std::string copy = folder_ + "/copy-" + std::to_string(n++) + ".html";
            // The question has to name the file that would be written, which for a copy is not the
            // document's own.
            const std::string target = c.path == Path::kSaveCopy ? copy : path;
            fileinfoclass* d = nullptr;
            ASSERT_EQ(open(path, 0, &d), 0);
            d->setCodePage(28591, true);
            EditDocument& edit = *d->editDocument;
            edit.insertText(edit.lineStart(1) + 3, u"\u65E5\u672C \u20AC");
            ASSERT_EQ(edit.text(), typed);

            // The replies follow the order of the boxes: first the one that belongs to the path,
            // if it has one, then the answer about lost characters. Closing with Save Anyway, for
            // example, queues 100 twice, once for each question.
            if (c.path == Path::kSaveAs) choose(path, &local);
            if (c.path == Path::kSaveWithEncoding) chooseEncoding(local, 28591, path, false);
            if (c.path == Path::kSaveCopy) choose(copy, &local);
            if (c.path == Path::kCloseQuestion) local.reply(100);  // "&Save"
            local.reply(anyway ? 100 : kIdCancel);
            std::int32_t result = 0;
            switch (c.path) {
                case Path::kSave: result = save(d); break;
                case Path::kSaveAs: result = save(d, TZOLQEFormTestAccess::kSaveAskName); break;
                case Path::kSaveWithEncoding: result = save(d, TZOLQEFormTestAccess::kSaveAskEncoding); break;
                case Path::kSaveCopy: result = save(d, TZOLQEFormTestAccess::kSaveCopy); break;
                case Path::kSaveAll: form().SaveALLFiles(); break;
                case Path::kCloseQuestion: result = form().CloseFileTab(nullptr, d, 0x1); break;
            }
            // Save All answers nothing for one page; every other path answers 1 when the question was cancelled.
            if (c.path != Path::kSaveAll) {
                EXPECT_EQ(result, anyway ? 0 : 1);
            }
            // No reply may be left over. One that remained would mean that an expected question
            // was not asked.
            EXPECT_EQ(local.remaining(), 0u);
            ASSERT_FALSE(local.shown().empty());
            const ModalDialogRecord& asked = local.shown().back();
            EXPECT_EQ(asked.instruction, u"Lose characters the encoding cannot hold?");
            // Cancel is the default, so losing characters takes a deliberate choice.
            EXPECT_EQ(asked.defaultButton, kIdCancel);
            EXPECT_EQ(asked.text.rfind(u"\"" + u16(target) + u"\" is to be saved in Western European (ISO-8859-1), "
                                       u"which cannot hold every character of this document; the first is \"\u65E5\" "
                                       u"(U+65E5) on line 2.", 0),
                      0u)
                << utf16ToUtf8(asked.text);
            if (!anyway) {
                EXPECT_EQ(contentOf(path), original);
                EXPECT_FALSE(std::filesystem::exists(copy));
                // Asserted before the text is looked at, because edit refers into the document. On
                // the close path, cancelling the question has to keep the tab open as well.
                ASSERT_TRUE(form().isOpenDocument(d));
                EXPECT_EQ(edit.text(), typed);
                EXPECT_TRUE(modified(d));
                EXPECT_EQ(status(), "Save canceled.");
            } else if (c.path == Path::kSaveCopy) {
                // The two characters and the euro sign, which ISO-8859-1 lacks, become "?", and
                // the space between them stays. The accented letter keeps its single byte.
                EXPECT_EQ(contentOf(copy), "<p>caf\xE9</p>\n<p>?? ?</p>\n");
                EXPECT_EQ(contentOf(path), original);
                EXPECT_EQ(edit.text(), typed);
                EXPECT_TRUE(modified(d));
            } else {
                EXPECT_EQ(contentOf(path), "<p>caf\xE9</p>\n<p>?? ?</p>\n");
                // After its save this document is closed, so neither d nor edit may be used any
                // more; the round ends before the checks and the close that need them.
                if (c.path == Path::kCloseQuestion) {
                    EXPECT_FALSE(form().isOpenDocument(d));
                    continue;
                }
                // The editor shows the question marks too, so that the open page and its file do
                // not differ.
                EXPECT_EQ(edit.text(), u"<p>caf\u00E9</p>\n<p>?? ?</p>\n");
                EXPECT_FALSE(modified(d));
                EXPECT_TRUE(status().startsWith("Saved \"latin1-")) << status().toStdString();
            }
            EXPECT_EQ(form().CloseFileTab(nullptr, d, 0x2), 0);  // unsaved, unasked
        }
    }

    // A text the encoding holds is saved without a word.
    const std::string path = file("fits.html", original);
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    d->setCodePage(28591, true);
    // This letter exists in ISO-8859-1 as the byte FC, so there is nothing to lose and the
    // fixture's script records no box.
    d->editDocument->insertText(0, u"\u00FC");
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(path), "\xFC" + original);
    EXPECT_TRUE(script.shown().empty());
}

}  // namespace

namespace {

TEST_F(SavingTest, SaveTabAtSavesTheTabsDocumentAndStartsSaveAsInTheFolder) {
    const std::string pathA = file("a.htm", "a"), pathB = file("b.htm", "b");
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
    ASSERT_EQ(open(pathA, 0, &a), 0);
    ASSERT_EQ(open(pathB, 0, &b), 0);
    modify(a);
    modify(b);
    TabControl* strip = form().getCurrentTabControl();
    // The tab's index is asked for rather than assumed, as it depends on how the strip arranges
    // its tabs.
    const int indexA = fileinfoclass::tabIndexOfDocument(strip, a);
    ASSERT_GE(indexA, 0);
    // The tab is addressed by its index while b was opened last. b staying modified shows that the
    // index decides and not the current tab.
    EXPECT_EQ(form().saveTabAt(nullptr, indexA, nullptr, 0), 0);
    EXPECT_EQ(contentOf(pathA), "xa");
    EXPECT_TRUE(modified(b));

    // The current tab, Save As into a given folder (as Save As to a recent folder does).
    const std::string sub = folder_ + "/recent";
    std::filesystem::create_directories(sub);
    // The next call passes -1 as the index, which stands for the current tab, so b is made current
    // first.
    form().selectTab(strip, b, nullptr, 2);
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [&](QDialog& shown) {
        auto& dialog = static_cast<QFileDialog&>(shown);
        // Checked while the dialog is open, as this is the moment at which its starting folder can
        // be seen.
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), sub);
        dialog.selectFile(QString::fromStdString(sub + "/b.htm"));
    };
    script.reply(std::move(reply));
    EXPECT_EQ(form().saveTabAt(nullptr, -1, u16(sub).c_str(), TZOLQEFormTestAccess::kSaveAskName), 0);
    EXPECT_EQ(contentOf(sub + "/b.htm"), "xb");
    // Save As moves the document to its new file, so its path must now be in the given folder.
    EXPECT_EQ(b->path.view(), u16(sub + "/b.htm"));
}

// The Save items reach the save of the current tab (the open-documents list's Save: of its selected row), Save
// with Encoding asks the encoding, the Save All button saves everything, and a recent folder's Save As item
// starts Save As in its folder.
TEST_F(SavingTest, TheSaveItemsOfMenusToolbarAndListsSaveTheirDocument) {
    prg->runtimeState->startupFinished = true;
    const std::string pathA = file("a.htm", "a"), pathB = file("b.htm", "b");
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
    ASSERT_EQ(open(pathA, 0, &a), 0);
    ASSERT_EQ(open(pathB, 0, &b), 0);  // b is current
    ASSERT_NE(form().ui->FileSaveWithEncoding, nullptr);
    // The actions must also be placed in the toolbar and the menu, since triggering them directly
    // works even where no user could reach them.
    EXPECT_TRUE(form().ui->FileToolbarSPX->actions().contains(form().ui->FileSaveBtn));
    EXPECT_TRUE(form().ui->FileToolbarSPX->actions().contains(form().ui->FileSaveAllBtn));
    EXPECT_TRUE(form().ui->EditorPopupMenu->actions().contains(form().ui->EditorPopupSave));
    for (QAction* item : {form().ui->FileSave, form().ui->FileSaveBtn, form().ui->EditorPopupSave}) {
        SCOPED_TRACE(item->text().toStdString());
        modify(b);
        // With the file gone, its presence after the trigger proves that the item wrote it. The
        // missing file must not bring a question, and the single record counted below confirms
        // that.
        std::filesystem::remove(pathB);  // each item writes it anew
        item->trigger();
        EXPECT_FALSE(modified(b));
        EXPECT_TRUE(std::filesystem::exists(pathB));
    }

    // Save with Encoding: the encoding question, cancelled.
    script.reply(QDialog::Rejected);
    form().ui->FileSaveWithEncoding->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Save File with Encoding");

    // The open-documents list's Save: the selected row's document, not the current one; no row, nothing.
    modify(a);
    modify(b);
    ReportListView& list = *form().ui->OpenedListView;
    int rowA = -1;
    // The rows carry their document as data, so the row is found by the pointer and not by its
    // place in the list.
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row).data == a) rowA = row;
    ASSERT_GE(rowA, 0);
    // With no row selected the item must do nothing, and in particular must not fall back to the
    // current document or to the first row.
    list.setSelectedIndex(-1);
    form().ui->OpenedSave->trigger();
    EXPECT_TRUE(modified(a));
    list.setSelectedIndex(rowA);
    form().ui->OpenedSave->trigger();
    EXPECT_FALSE(modified(a));
    // b is the current document and stays modified, so the item followed the selected row.
    EXPECT_TRUE(modified(b));

    // a was saved just before, so b is the document that this run has left to write.
    form().ui->FileSaveAllBtn->trigger();
    EXPECT_FALSE(modified(b));

    // A recent folder's Save As item.
    const std::string sub = folder_ + "/recent";
    std::filesystem::create_directories(sub);
    // An action made by hand stands in for the menu's item. It carries the folder both as its text
    // and as its data, and the handler receives the action itself.
    QAction recent(QString::fromStdString(sub));
    recent.setData(QString::fromStdString(sub));
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [&](QDialog& shown) {
        auto& dialog = static_cast<QFileDialog&>(shown);
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), sub);
        dialog.selectFile(QString::fromStdString(sub + "/b.htm"));
    };
    script.reply(std::move(reply));
    form().recentFolderSaveAsClick(&recent);
    // b is still the current document, so it is the one that moves to the recent folder.
    EXPECT_EQ(b->path.view(), u16(sub + "/b.htm"));
}

}  // namespace
