// tzolqeform_saving_test.cpp - Save, Save As, Save Copy/Backup and Save All of the main window, with the file
// dialog and the questions answered by script.
#include "tests/mainwindow/documentwindowtest.h"

#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class SavingTest : public DocumentWindowTest {
protected:
    /// Answers the next file dialog with path (accepted).
    void choose(const std::string& path) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        reply.fill = [path](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path)); };
        script.reply(std::move(reply));
    }
    std::int32_t save(fileinfoclass* d, std::uint32_t flags = 0) { return form().saveFileTab(nullptr, d, nullptr, flags); }
    bool modified(const fileinfoclass* d) { return d->editDocument->isModified(); }
    QString status() { return form().StatusTextStatusBarLabel->text(); }
};

TEST_F(SavingTest, PlainSaveWritesAndSaveAllSkipsSavedDocuments) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(path), "xa");
    EXPECT_FALSE(modified(d));
    EXPECT_TRUE(status().startsWith("Saved \"a.htm\" [")) << status().toStdString();

    // Save writes a saved document again; Save All leaves it alone.
    file("a.htm", "other");
    d->setFileTime(d->path);
    EXPECT_EQ(save(d, TZOLQEForm::kSaveSkipUnmodified), 0);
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
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(path), "xa");

    // Save As to the document's own name asks neither question.
    modify(d);
    file("a.htm", "changed again");
    choose(path);
    EXPECT_EQ(save(d, TZOLQEForm::kSaveAskName), 0);
    EXPECT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(contentOf(path), "xxa");
}

TEST_F(SavingTest, FailedSaveShowsTheReasonAndKeepsTheDocumentModified) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);
    std::filesystem::create_directories(folder_ + "/folder.htm");
    d->path.setString(u16(folder_ + "/folder.htm").c_str());
    script.reply(kIdOk);
    EXPECT_EQ(save(d, TZOLQEForm::kSaveNoDiskQuestion), -6);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Error");
    EXPECT_EQ(script.shown()[0].instruction, u"Can't save document.");
    EXPECT_EQ(script.shown()[0].text.rfind(u"Error saving \"folder.htm\".\n\nMore info: ", 0), 0u);
    EXPECT_TRUE(modified(d));
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/folder.htm"));

    // Each save reports its own reason only: nothing of the earlier failure is joined to it.
    const std::u16string first = script.shown()[0].text;
    script.reply(kIdOk);
    EXPECT_EQ(save(d, TZOLQEForm::kSaveNoDiskQuestion), -6);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].text, first);
}

TEST_F(SavingTest, SaveAsNamesTheDocumentAddsTheExtensionAndRemembersIt) {
    fileinfoclass* d = nullptr;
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

    choose(folder_ + "/page");
    EXPECT_EQ(save(d), 0);
    EXPECT_EQ(contentOf(folder_ + "/page.html"), "<p>new</p>");
    EXPECT_TRUE(d->hasFile);
    EXPECT_EQ(d->path.view(), u16(folder_ + "/page.html"));
    EXPECT_GT(d->saveFilterIndex, 0);  // the dialog's filter, kept for the next Save As
    EXPECT_FALSE(modified(d));
    EXPECT_EQ(prg->interfaceSettings->LastSaveFileFolder.view(), u16(folder_));
    ASSERT_NE(prg->interfaceSettings->recentFiles.getString(0), nullptr);
    EXPECT_EQ(prg->interfaceSettings->recentFiles.getString(0)->view(), u16(folder_ + "/page.html"));
}

TEST_F(SavingTest, SaveAsAsksBeforeOverwritingAndRefusesAnOpenDocumentsName) {
    const std::string other = file("other.htm", "other");
    const std::string taken = file("taken.htm", "taken");
    fileinfoclass* d = nullptr;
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

TEST_F(SavingTest, SaveCopyWritesElsewhereAndLeavesTheDocumentAlone) {
    const std::string path = file("a.htm", "a");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    modify(d);

    // Its own name is an open document's name for a copy.
    choose(path);
    script.reply(kIdCancel);
    EXPECT_EQ(save(d, TZOLQEForm::kSaveCopy), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Save Copy/Backup As");
    EXPECT_EQ(script.shown()[1].text.rfind(u"Cannot save copy/backup as ", 0), 0u);

    choose(folder_ + "/copy.htm");
    EXPECT_EQ(save(d, TZOLQEForm::kSaveCopy), 0);
    EXPECT_TRUE(contentOf(folder_ + "/copy.htm").ends_with("xa"));  // a copy without a declared code page: UTF-8
    EXPECT_EQ(contentOf(path), "a");
    EXPECT_EQ(d->path.view(), u16(path));
    EXPECT_TRUE(modified(d));
}

// A document whose path is a bare name has no file of its own: saving it asks for a name instead of writing into
// the working folder.
TEST_F(SavingTest, BareNameGoesToSaveAsInsteadOfTheWorkingFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(folder_ + "/cwd");
    std::filesystem::current_path(folder_ + "/cwd");
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open({}, 0, &d), 0);
    modify(d);
    d->path.setString(u"messageexport.txt");
    d->hasFile = 1;

    script.reply(TZOLQEForm::kSaveAnswer);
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
    const auto shoot = [&](const char* name, int result, std::function<void(QDialog&)> before) {
        ModalReply reply;
        reply.result = result;
        reply.fill = [&shots, name, before](QDialog& dialog) {
            if (before) before(dialog);
            dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 200)));
            dialog.show();
            waitForEvents(50);
            const QString path = shots.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(dialog.grab().save(path));
            std::printf("saving screenshot: %s\n", path.toUtf8().constData());
        };
        script.reply(std::move(reply));
    };
    shoot("saving-saveas-dialog.png", QDialog::Accepted, [other](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(other));
    });
    shoot("saving-overwrite-question.png", kIdCancel, nullptr);
    EXPECT_EQ(save(d), 1);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(contentOf(other), "other");
}

}  // namespace
