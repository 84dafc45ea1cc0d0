// engineui_test.cpp - tests of the engine's own windows through its C interface: the options window, the
// configuration editor, the configuration's file operations, the Pretty Print dialog, the message boxes and help.
// Every dialog is answered by a scripted reply; the engine loads its window library from its own folder.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/enginewindowmarker.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMissingTitleFlag = 5;  // the program flag of a head without <title>
// Used as a message ID: the message-ID files written below name it as 1106=warning or 1106=off.
constexpr std::int32_t kUnknownElement = 1106;
constexpr int kUpdateCheckButton = 100;

/// The test build of the engine, whose windows library is beside it; loaded once.
EngineLibrary& engineLibrary() {
    // A function-local static is built on first use and then shared by all tests, so engine state
    // outside a configuration handle carries over from one test to the next.
    static EngineLibrary library(ZOL_TEST_ENGINE_SCRIPTED);
    return library;
}

// Global because the desktop opener is a plain function pointer, which cannot capture a test's
// variables. The test that uses it clears it first.
std::vector<std::u16string> opened;  // the targets the engine asked the desktop to open
int32_t refuseOpen(const char16_t*) { return 0; }  // a desktop whose program for the target fails
// The text is copied, so the record does not depend on how long the engine keeps its buffer.
// Returning 1 reports success, where refuseOpen returns 0.
int32_t recordOpen(const char16_t* target) {
    opened.emplace_back(target);
    return 1;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison with expected text fails instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A reply that runs fill on the dialog, then closes it with result.
ModalReply answer(int result, std::function<void(QDialog&)> fill) {
    ModalReply reply;
    reply.result = result;
    reply.fill = std::move(fill);
    return reply;
}

/// The title of the page the options window shows.
QString currentPage(QDialog& dialog) {
    // The list is found by its object name. A missing list or no current row gives an empty title,
    // which matches no entry of kPages, so the test fails without dereferencing null.
    const auto* pages = dialog.findChild<QListWidget*>(QStringLiteral("pages"));
    return pages && pages->currentItem() ? pages->currentItem()->text() : QString();
}

// Each test gets its own temporary folder and a fresh configuration handle, while the engine
// library is shared. A test queues a reply in script before the call that opens a dialog, then
// reads what was shown from script.shown().
class EngineWindowsTest : public ScriptedDialogTest {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, so no test calls into an engine that did not
        // load. TearDown still runs.
        ASSERT_EQ(engineLibrary().status(), EngineLibrary::kLoaded);
        ASSERT_TRUE(folder.ok());
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GT(configuration, 0);
    }
    void TearDown() override {
        // Jobs and results are freed before the configuration they were run with.
        for (const std::int32_t handle : handles) e.ZOLFreeHandle(handle, 0);
        e.ZOLFreeHandle(configuration, 0);
    }

    std::u16string path(const char* name) const { return utf8ToUtf16(folder.file(name).string()); }
    std::u16string text(std::int32_t id) const {
        // An option without a value comes back as null and is turned into an empty string here.
        // Tests that must tell unset from empty call ZOLGetStringW directly.
        const char16_t* value = e.ZOLGetStringW(configuration, id);
        return value ? value : u"";
    }

    /// Runs a check of a page without a title and answers whether a message of the missing-title flag came.
    bool missingTitleReported() {
        // The page is passed line by line and page.htm is just a name; the helper creates no such
        // file. Each call builds a new job, so a second call sees the configuration as it is by
        // then.
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        handles.push_back(job);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML);
        for (const char16_t* line : {u"<!DOCTYPE html>", u"<html><head></head>", u"<body><p>x</p></body></html>"}) {
            e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line);
        }
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, u"page.htm");
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns bool.
        EXPECT_GT(result, 0);
        handles.push_back(result);
        // Messages are numbered from 1, so the upper bound is inclusive: with three messages, i
        // takes 1, 2 and 3.
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES); ++i) {
            if (e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_PROGRAM_FLAG, i) == kMissingTitleFlag) return true;
        }
        return false;
    }

    /// Runs Pretty Print and Fix (kind 12) on a small page with job flags; the result's tool flags, or -1.
    std::int32_t prettyPrint(std::uint32_t jobFlags = 0) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        handles.push_back(job);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_TIDY);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_FRESH_INPUT, 0);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"<p>one<p>two");
        // Job flags are bit masks, so several are combined and set in one call. Program flags are
        // instead addressed by number, as with kMissingTitleFlag.
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN | jobFlags, 1);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, u"/docs/page.htm");
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        // -1 has every bit set, so callers that expect (flags & ZOLENGINE_TOOL_NO_TEXT) to be 0
        // also fail when the job itself failed.
        if (result <= 0) return -1;
        handles.push_back(result);
        return e.ZOLGetFlag(result, ZOLENGINE_RESULT_TOOL_FLAGS, 0);
    }

    const EngineExports& e = engineLibrary().exports();
    TempFolder folder{"zolengineui"};
    // Must be declared after folder, because its initializer uses folder.path(). Members are
    // destroyed in reverse order, so this guard also goes before the folder does.
    EnvGuard runtime{"XDG_RUNTIME_DIR", folder.path().c_str()};  // this test's window marker only
    std::int32_t configuration = -1;
    // Jobs and results made by the helpers are added here, so TearDown frees them even when a test
    // stops early.
    std::vector<std::int32_t> handles;
};

struct PageCase {
    std::int32_t mask;
    const char* page;
};
// Several masks share a page: 1 and 4 open General just as 0 does, and both 2 and 32 open Link
// Checking.
constexpr PageCase kPages[] = {
    {0, "General"},      {1, "General"},        {2, "Link Checking"}, {4, "General"},
    {8, "Tools"},        {32, "Link Checking"}, {64, "Message IDs"},  {128, "Path Mapping"},
    {256, "Program Flags"}, {512, "Style Flags"}, {1024, "Spelling"},
};

}  // namespace

TEST_F(EngineWindowsTest, TheOptionsWindowOpensOnThePageAskedFor) {
    for (const PageCase& page : kPages) {
        SCOPED_TRACE(page.mask);
        // Declared inside the loop, so a window that fails to open leaves it empty and cannot pass
        // with the previous page's title.
        QString shown;
        script.reply(answer(QDialog::Rejected, [&shown](QDialog& dialog) { shown = currentPage(dialog); }));
        EXPECT_EQ(e.ZOLOpenValidatorOptions(0, configuration, page.mask), 0);
        EXPECT_EQ(shown, QString::fromLatin1(page.page));
    }
    // Guards the back() call below, which is undefined on an empty list.
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().caption, u"Validator Engine Options - Zolvane 16.03");
    // A number that is not a configuration handle gives -1, distinct from the 0 of a cancelled
    // window.
    EXPECT_EQ(e.ZOLOpenValidatorOptions(0, configuration + 1000, 0), -1);
}

TEST_F(EngineWindowsTest, OKWritesTheOptionsChangedAndCancelLeavesThem) {
    bool markerWhileOpen = false;
    // The same edits are used twice, first cancelled and then accepted, so the button alone makes
    // the difference. Widgets are named after the option number, with the flag number added for
    // flags: option1007_5 is flag 5 of option 1007.
    const auto change = [&markerWhileOpen](QDialog& dialog) {
        // Read inside the reply because the marker is held just while the window is open; after
        // the call it must be free again.
        markerWhileOpen = engineWindowMarkerHeld();
        dialog.findChild<QCheckBox*>(QStringLiteral("option1007_5"))->setChecked(false);
        dialog.findChild<QSpinBox*>(QStringLiteral("option4050"))->setValue(9);
        dialog.findChild<QLineEdit*>(QStringLiteral("option7002"))->setText(QStringLiteral("proxy.example"));
        dialog.findChild<QLineEdit*>(QStringLiteral("option7130"))
            ->setText(QStringLiteral("/srv/www=>http://a.example/"));
    };
    script.reply(answer(QDialog::Rejected, change));
    EXPECT_EQ(e.ZOLOpenValidatorOptions(0, configuration, 256), 0);
    EXPECT_TRUE(markerWhileOpen);
    EXPECT_FALSE(engineWindowMarkerHeld());
    // After the cancel the flag is still on and the thread count is still 4, not the 9 typed into
    // the window.
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_LINK_THREADS), 4);

    // The log file is not touched by the edits, so accepting the window must leave it exactly as
    // it was.
    const std::u16string logBefore = text(ZOLENGINE_OPTION_LOG_FILE);
    script.reply(answer(QDialog::Accepted, change));
    EXPECT_EQ(e.ZOLOpenValidatorOptions(0, configuration, 256), 1);
    EXPECT_FALSE(engineWindowMarkerHeld());
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag), 0);
    // Flag 4 was not edited and must stay on, which shows that clearing flag 5 does not disturb
    // its neighbour.
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, 4), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_LINK_THREADS), 9);
    EXPECT_EQ(text(ZOLENGINE_OPTION_PROXY_HOST), u"proxy.example");
    EXPECT_EQ(text(ZOLENGINE_OPTION_LOG_FILE), logBefore);
    // The editor configuration's new mapping rules answer the handle-less mapping question at once.
    const char16_t* mapped = e.ZOLGetString5W(ZOLENGINE_MAPPED_ADDRESS, u"/srv/www/a.htm");
    EXPECT_EQ(std::u16string(mapped ? mapped : u""), u"http://a.example/a.htm");
}

TEST_F(EngineWindowsTest, OptionsChangedInTheWindowReachTheNextCheck) {
    // The first check proves that the message comes by default. Without it, its absence after the
    // change would prove nothing.
    EXPECT_TRUE(missingTitleReported());
    script.reply(answer(QDialog::Accepted, [](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("option1007_5"))->setChecked(false);
    }));
    ASSERT_EQ(e.ZOLOpenValidatorOptions(0, configuration, 256), 1);
    EXPECT_FALSE(missingTitleReported());
}

TEST_F(EngineWindowsTest, ScreenshotsOfTheOptionsWindowAndTheConfigurationEditor) {
    const QDir shots(QStringLiteral(ZOL_TEST_SCREENSHOT_FOLDER));
    // Creates the screenshot folder itself with any missing parents. It is separate from the
    // temporary folder, so the pictures outlast the test.
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    const auto shoot = [&shots](QDialog& dialog, const char* name) {
        dialog.resize(680, 460);
        dialog.show();
        // Lets Qt handle the pending show and layout events before the window is grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(shots.filePath(QString::fromLatin1(name))));
        dialog.hide();
    };
    for (const auto& [mask, name] : {std::pair{0, "options-general.png"}, std::pair{32, "options-link-checking.png"},
                                     std::pair{256, "options-program-flags.png"}}) {
        // A structured binding cannot be captured directly by a lambda in C++17, so name = name
        // copies it into an ordinary captured variable.
        script.reply(answer(QDialog::Rejected, [&, name = name](QDialog& dialog) { shoot(dialog, name); }));
        EXPECT_EQ(e.ZOLOpenValidatorOptions(0, configuration, mask), 0);
    }
    const fs::path messageIds = folder.file("messageids.cfg");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the engine reads it.
    std::ofstream(messageIds) << "[Zolvane message IDs]\n1106=warning\n";
    e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE, path("messageids.cfg").c_str());
    script.reply(answer(QDialog::Rejected, [&](QDialog& dialog) { shoot(dialog, "configuration-editor.png"); }));
    EXPECT_EQ(e.ZOLOpenConfigurationEditor(0, configuration, 0), 0);
    EXPECT_TRUE(shots.exists(QStringLiteral("configuration-editor.png")));
}

TEST_F(EngineWindowsTest, TheConfigurationEditorSavesAndReloadsItsFiles) {
    const fs::path messageIds = folder.file("ids.cfg");
    const fs::path links = folder.file("links.cfg");
    std::ofstream(messageIds) << "[Zolvane message IDs]\n";
    std::ofstream(links) << "first\n";
    e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE, path("ids.cfg").c_str());
    e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_LINK_CHECKER_CONFIG_FILE, path("links.cfg").c_str());
    // Neither the file nor its folder exists, which covers the case of a profiles file that has
    // not been created yet.
    e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_TIDY_PROFILES_FILE, path("missing/profiles.cfg").c_str());
    // Sets the starting point: with a file that does not mention 1106 the message is enabled, so
    // the later 0 must come from the saved text.
    ASSERT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_RELOAD_MESSAGE_IDS), 0);
    EXPECT_NE(e.ZOLGetInteger2EZ(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, kUnknownElement), 0);

    QString linksReloaded;
    QString profilesShown = QStringLiteral("unset");
    bool markerWhileOpen = false;
    // The editor is closed with Rejected on purpose: what save0 wrote must stay on disk although
    // the window was cancelled.
    script.reply(answer(QDialog::Rejected, [&](QDialog& dialog) {
        markerWhileOpen = engineWindowMarkerHeld();
        // The last argument of ZOLOpenConfigurationEditor picks the tab. Tab 0 holds the message
        // IDs, 1 the profiles and 2 the links, and the widget names end in the same numbers.
        EXPECT_EQ(dialog.findChild<QTabWidget*>(QStringLiteral("files"))->currentIndex(), 2);
        profilesShown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("text1"))->toPlainText();
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("text0"))
            ->setPlainText(QStringLiteral("[Zolvane message IDs]\n1106=off\n"));
        dialog.findChild<QPushButton*>(QStringLiteral("save0"))->click();
        auto* linksText = dialog.findChild<QPlainTextEdit*>(QStringLiteral("text2"));
        // The file is changed on disk while the editor holds different, unsaved text. Reload must
        // drop that text and show the new content, second.
        linksText->setPlainText(QStringLiteral("edited, not saved"));
        std::ofstream(links) << "second\n";
        dialog.findChild<QPushButton*>(QStringLiteral("reload2"))->click();
        linksReloaded = linksText->toPlainText();
    }));
    EXPECT_EQ(e.ZOLOpenConfigurationEditor(0, configuration, 2), 0);
    EXPECT_TRUE(markerWhileOpen);
    EXPECT_FALSE(engineWindowMarkerHeld());
    EXPECT_EQ(profilesShown, QString());  // a file that does not exist yet opens empty
    EXPECT_EQ(readFile(messageIds), "[Zolvane message IDs]\n1106=off\n");
    EXPECT_EQ(linksReloaded, QStringLiteral("second\n"));
    // The unsaved edit must not have reached the file, neither on reload nor when the window
    // closed.
    EXPECT_EQ(readFile(links), "second\n");
    // The saved message-ID file is read again at once.
    EXPECT_EQ(e.ZOLGetInteger2EZ(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, kUnknownElement), 0);
    EXPECT_EQ(e.ZOLOpenConfigurationEditor(0, configuration + 1000, 0), -1);
}

TEST_F(EngineWindowsTest, OptionsFilesAreSavedAndLoadedThroughFileDialogs) {
    const std::u16string saved = path("saved.cfg");
    // The file name is captured by value because the reply runs after pick has returned. The
    // static_cast is unchecked, so this reply may be queued only for a call that opens a file
    // dialog.
    const auto pick = [](const std::u16string& file) {
        return answer(QDialog::Accepted,
                      [file](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(toQString(file)); });
    };
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 6);
    script.reply(pick(saved));
    ASSERT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_SAVE_AS), 0);
    EXPECT_EQ(script.shown().back().kind, ModalKind::FileDialog);
    const std::string written = readFile(folder.file("saved.cfg"));
    // rfind with position 0 can match just at the start, so this tests that the file begins with
    // the header.
    EXPECT_EQ(written.rfind("[Zolvane engine options]\n", 0), 0u) << written;
    // The line breaks on both sides make this match a whole line, so LinkThreads=60 would not
    // pass.
    EXPECT_NE(written.find("\nLinkThreads=6\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("LogFile="), std::string::npos) << "the user's own paths are never written";
    // Save As makes the chosen file the configuration's own, which is what lets the plain save
    // below work without a dialog.
    EXPECT_EQ(text(ZOLENGINE_OPTION_CONFIGURATION_FILE), saved);
    EXPECT_EQ(text(ZOLENGINE_OPTION_CONFIGURATION_NAME), u"saved.cfg");

    // Save writes the configuration's own file without asking.
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 7);
    // The number of dialogs shown so far; if it is unchanged after the save, nothing was asked.
    const std::size_t dialogs = script.shown().size();
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_SAVE), 0);
    EXPECT_EQ(script.shown().size(), dialogs);
    EXPECT_NE(readFile(folder.file("saved.cfg")).find("\nLinkThreads=7\n"), std::string::npos);

    // Load takes the file back; a cancelled dialog does nothing.
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 2);
    script.reply(pick(saved));
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_LOAD_FILE), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_LINK_THREADS), 7);
    script.reply(QDialog::Rejected);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_LOAD_FILE), -1);
    script.reply(QDialog::Rejected);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_SAVE_AS), -1);

    // Clean leaves the file: the options stay, and the next save asks for a file.
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_CLEAN), 0);
    // Asked directly rather than through text(), which would hide the difference between null and
    // an empty string.
    EXPECT_EQ(e.ZOLGetStringW(configuration, ZOLENGINE_OPTION_CONFIGURATION_FILE), nullptr);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_LINK_THREADS), 7);
    script.reply(QDialog::Rejected);
    // With no file of its own the configuration falls back to a file dialog, and cancelling that
    // gives -1.
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_SAVE), -1);
    EXPECT_EQ(script.shown().back().kind, ModalKind::FileDialog);
}

TEST_F(EngineWindowsTest, ProgramFlagsAreExportedAndImportedThroughFileDialogs) {
    const std::u16string file = path("flags.cfg");
    const auto pick = [file](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(toQString(file)); };
    e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag, 0);
    script.reply(answer(QDialog::Accepted, pick));
    ASSERT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_EXPORT_PROGRAM_FLAGS), 0);
    EXPECT_NE(readFile(folder.file("flags.cfg")).find("\n5=off\n"), std::string::npos);

    // The flag is switched back on first, so that finding it off after the import can come only
    // from the file.
    e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag, 1);
    script.reply(answer(QDialog::Accepted, pick));
    ASSERT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_IMPORT_PROGRAM_FLAGS), 0);
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag), 0);

    // Opening the stream truncates the exported file. Without the expected header the import is
    // refused with -1, although the dialog was accepted.
    std::ofstream(folder.file("flags.cfg")) << "no header\n";
    script.reply(answer(QDialog::Accepted, pick));
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_IMPORT_PROGRAM_FLAGS), -1);
    script.reply(QDialog::Rejected);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_EXPORT_PROGRAM_FLAGS), -1);
}

TEST_F(EngineWindowsTest, ResetAsksFirstAndPutsTheDefaultsBack) {
    // Three kinds of option are moved off their defaults, a number, a flag and a text, so the
    // reset is tested on each.
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, 9);
    e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag, 0);
    e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_PROXY_HOST, u"proxy.example");
    script.reply(kIdNo);
    // Answering No gives 0 and keeps the 9; answering Yes below gives 1 and restores 4.
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_RESET), 0);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Reset Options");
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_LINK_THREADS), 9);

    script.reply(kIdYes);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_RESET), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_LINK_THREADS), 4);
    EXPECT_EQ(e.ZOLGetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, kMissingTitleFlag), 1);
    // The default of the proxy host is no value at all, so null is expected and not an empty
    // string.
    EXPECT_EQ(e.ZOLGetStringW(configuration, ZOLENGINE_OPTION_PROXY_HOST), nullptr);
    // The editor closing asks nothing.
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_MAY_CLOSE), 0);
}

TEST_F(EngineWindowsTest, PrettyPrintAsksForItsProfileUnlessInABatchRun) {
    QStringList offered;
    script.reply(answer(QDialog::Accepted, [&offered](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("profiles"));
        for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
        list->setCurrentRow(1);
    }));
    const std::int32_t flags = prettyPrint();
    // Must come before offered[1] is read below; fewer than two profiles ends the test here.
    ASSERT_GE(offered.size(), 2);
    EXPECT_EQ(flags & ZOLENGINE_TOOL_NO_TEXT, 0);
    // The picked profile is stored in the configuration, not just used for this one run.
    EXPECT_EQ(toQString(text(ZOLENGINE_OPTION_TIDY_PROFILE)), offered[1]);

    script.reply(QDialog::Rejected);
    // Cancelling the dialog does not make the job fail: a result still comes back, carrying
    // exactly these two flags, where a failed job would give -1.
    EXPECT_EQ(prettyPrint(), ZOLENGINE_TOOL_NO_TEXT | ZOLENGINE_TOOL_UNCHANGED);

    // No reply is queued for the batch run, and the unchanged count proves that no dialog was
    // opened.
    const std::size_t dialogs = script.shown().size();
    EXPECT_EQ(prettyPrint(ZOLENGINE_JOBFLAG_BATCH_RUN) & ZOLENGINE_TOOL_NO_TEXT, 0);
    EXPECT_EQ(script.shown().size(), dialogs);
}

TEST_F(EngineWindowsTest, MessagesAndFlagHelpShowInMessageBoxes) {
    script.reply(kIdOk);
    EXPECT_EQ(e.ZOLDisplayMessage(0, ZOLENGINE_MESSAGE_QUICK_HELP, 0), 1);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Message Options");

    script.reply(kUpdateCheckButton);
    // The last argument offers the update check. With 1 the box has two buttons, and 1 is returned
    // when the update button is pressed; with 0 there is a single button.
    EXPECT_EQ(e.ZOLDisplayMessage(0, ZOLENGINE_ABOUT_BOX, 1), 1);
    // Copied, because the list of shown dialogs grows with the calls that follow.
    const ModalDialogRecord about = script.shown().back();
    ASSERT_EQ(about.buttons.size(), 2u);
    EXPECT_EQ(about.buttons[0].caption, u"Check for &Updates");
    script.reply(QDialog::Accepted);
    EXPECT_EQ(e.ZOLDisplayMessage(0, ZOLENGINE_ABOUT_BOX, 1), 0);
    script.reply(kUpdateCheckButton);  // no such button without the offer
    EXPECT_EQ(e.ZOLDisplayMessage(0, ZOLENGINE_ABOUT_BOX, 0), 0);
    EXPECT_EQ(script.shown().back().buttons.size(), 1u);

    script.reply(kIdYes);
    EXPECT_EQ(e.ZOLDisplayMessage(0, ZOLENGINE_CONFIRM_TIDY, 0), 1);
    script.reply(kIdNo);
    EXPECT_EQ(e.ZOLDisplayMessage(0, ZOLENGINE_CONFIRM_TIDY, 0), 0);

    script.reply(kIdOk);
    // Success is 0 here, unlike ZOLDisplayMessage, where 1 stands for the confirming button.
    EXPECT_EQ(e.ZOLDisplayHelp(0, ZOLENGINE_EXPLAIN_PROGRAM_FLAG, kMissingTitleFlag, 0), 0);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Program Flag 5");
    EXPECT_NE(script.shown().back().text.find(u"Missing title element"), std::u16string::npos);

    // The four calls below must be refused before any window opens: an unknown message ID, the
    // flag numbers 0 and 18, and a valid flag with 1 as the last argument.
    const std::size_t dialogs = script.shown().size();
    EXPECT_EQ(e.ZOLDisplayMessage(0, 34999, 0), -1);
    EXPECT_EQ(e.ZOLDisplayHelp(0, ZOLENGINE_EXPLAIN_PROGRAM_FLAG, 0, 0), -1);
    EXPECT_EQ(e.ZOLDisplayHelp(0, ZOLENGINE_EXPLAIN_PROGRAM_FLAG, 18, 0), -1);
    EXPECT_EQ(e.ZOLDisplayHelp(0, ZOLENGINE_EXPLAIN_PROGRAM_FLAG, kMissingTitleFlag, 1), -1);
    EXPECT_EQ(script.shown().size(), dialogs);
}

TEST_F(EngineWindowsTest, HelpTopicsAndPagesOpenWithTheTargetAsOneArgument) {
    using SetOpener = int32_t (*)(int32_t (*)(const char16_t*));
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so the setter found here
    // belongs to the same engine instance that the fixture calls.
    void* library = dlopen(ZOL_TEST_ENGINE_SCRIPTED, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto setOpener = reinterpret_cast<SetOpener>(dlsym(library, "ZOLTestSetDesktopOpener"));
    // Drops just the reference taken above. The shared EngineLibrary still holds the engine, so
    // the function pointer stays valid.
    dlclose(library);
    ASSERT_NE(setOpener, nullptr);
    // Must be in place before the first help call, so that targets are recorded instead of being
    // handed to the real desktop.
    setOpener(&recordOpen);
    opened.clear();

    // Topics are looked up in the Documentation folder beside the test program, so the topic file
    // has to be created there and not in the temporary folder.
    const fs::path documentation = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "Documentation";
    fs::create_directories(documentation);
    // The spaces in the name show that the target arrives whole and is not split into several
    // arguments.
    const fs::path topic = documentation / "engine window test.htm";
    std::ofstream(topic) << "<p>help</p>";

    EXPECT_EQ(e.ZOLDisplayHelpW(0, ZOLENGINE_SHOW_HELP_TOPIC, u"engine window test.htm", 0), 0);
    // A topic must be a plain name of an existing file. The third entry leads back to the topic
    // that does exist, so it is refused for its form and not because the file is missing.
    for (const char16_t* refused : {u"", u"no_such_topic.htm", u"../Documentation/engine window test.htm",
                                    u"/etc/passwd", u"..", u"a\\b.htm"}) {
        EXPECT_EQ(e.ZOLDisplayHelpW(0, ZOLENGINE_SHOW_HELP_TOPIC, refused, 0), -1) << utf16ToUtf8(refused);
    }
    // Full of characters that a shell would interpret; the comparison at the end requires it to
    // arrive unchanged.
    const char16_t* address = u"http://a.example/?q=1;echo x $(id) 'b'";
    EXPECT_EQ(e.ZOLDisplayHelpW(0, ZOLENGINE_OPEN_WITH_PROGRAM, address, 16), 0);
    // No target, or an id that opens nothing, reaches the desktop.
    for (const char16_t* text : {static_cast<const char16_t*>(nullptr), u""}) {
        EXPECT_EQ(e.ZOLDisplayHelpW(0, ZOLENGINE_OPEN_WITH_PROGRAM, text, 0), -1);
    }
    EXPECT_EQ(e.ZOLDisplayHelpW(0, 34999, u"https://example.com/", 0), -1);  // no such id
    // This opener records nothing, so the refused call does not add to the count checked at the
    // end. Its 0 becomes -1 for the caller.
    setOpener(&refuseOpen);
    EXPECT_EQ(e.ZOLDisplayHelpW(0, ZOLENGINE_OPEN_WITH_PROGRAM, u"/no/such/file.htm", 0), -1);
    // The hook lives in the shared engine, so it is removed before the ASSERT below, which could
    // end the test early.
    setOpener(nullptr);
    fs::remove(topic);

    // Just the topic and the address may have reached the recording opener; every refused call had
    // to stop before it.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], utf8ToUtf16(topic.string()));
    EXPECT_EQ(opened[1], address);
}

TEST_F(EngineWindowsTest, WindowsOpenOnlyOnTheApplicationsThread) {
    // Each variable starts with a value its check would reject, so a call that never ran cannot
    // pass.
    std::int32_t options = -2;
    std::int32_t confirm = -2;
    std::int32_t editor = 0;
    std::int32_t reset = -2;
    std::int32_t prettyPrinted = -2;
    // prettyPrint also adds to handles from this thread. That is no race, because the test's own
    // thread does nothing but wait in join().
    std::thread other([&] {
        options = e.ZOLOpenValidatorOptions(0, configuration, 0);
        prettyPrinted = prettyPrint();  // kind 12 runs as kind 13 there: no dialog, the default profile
        confirm = e.ZOLDisplayMessage(0, ZOLENGINE_CONFIRM_TIDY, 0);
        editor = e.ZOLOpenConfigurationEditor(0, configuration, 0);
        reset = e.ZOLHTMLConfiguration(0, configuration, ZOLENGINE_OPERATION_RESET);
    });
    other.join();
    // Off the application's thread the options window, the confirmation and the reset answer 0, as
    // if declined, while the configuration editor answers -1.
    EXPECT_EQ(options, 0);
    EXPECT_EQ(confirm, 0);
    EXPECT_EQ(editor, -1);
    EXPECT_EQ(reset, 0);
    // Pretty Print still produces text, since it goes on without its dialog.
    EXPECT_EQ(prettyPrinted & ZOLENGINE_TOOL_NO_TEXT, 0);
    EXPECT_TRUE(script.shown().empty());
}
