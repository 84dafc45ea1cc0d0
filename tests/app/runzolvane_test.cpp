// runzolvane_test.cpp - tests of the program's start-up: the raw command line and the exit status, the start-up
// switches, the hand-over to a running instance, whole runs offscreen with their exit codes, and the process-wide
// settings.
#include "app/runzolvane.h"

#include "app/editorsettings.h"
#include "app/startupchecks.h"
#include "batch/batchwiztargetclass.h"
#include "batch/tbatchwizardform.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/inserterclass.h"
#include "editor/tfileencodingdlg.h"
#include "editor/tkxtipform.h"
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/enginewindowmarker.h"
#include "platform/base/instancechannel.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "program/accesscontrolw_editor.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/tsplashform.h"
#include "program/tzoleditormessagewindow.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"
#include "support/windowhelpers.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/leaksuppressions.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace {

struct JoinCase {
    std::vector<std::string> arguments;  ///< after the program's name
    std::u16string line;
};

TEST(RunZolvane, ArgumentsJoinIntoTheRawCommandLine) {
    const JoinCase cases[] = {
        {{}, u""},
        {{"a.htm"}, u"a.htm"},
        {{"a.htm", "-b1", "jobs.txt"}, u"a.htm -b1 jobs.txt"},
        {{"/tmp/my page.htm"}, u"\"/tmp/my page.htm\""},
        {{"-msgwindow", "two\twords", "x.css"}, u"-msgwindow \"two\twords\" x.css"},
        {{"-msgwindow", "", "x.css"}, u"-msgwindow \"\" x.css"},
        {{"line\nbreak"}, u"\"line\nbreak\""},
        {{"caf\xC3\xA9.htm"}, u"caf\u00E9.htm"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        std::vector<char*> argv{const_cast<char*>("zolvane")};
        for (const std::string& argument : c.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(joinCommandLine(static_cast<int>(argv.size()) - 1, argv.data()), c.line);
    }
}

TEST(RunZolvane, TheSystemKeepsTheLowEightBitsOfTheExitCode) {
    const int cases[][2] = {{kExitRun, 0},
                            {kExitSettingsUnreadable, 1},
                            {kExitCommandLineDone, 6},
                            {kExitHandedOver, 7},
                            {kExitInstanceNotReady, 8},
                            {kExitHandOverFailed, 9},
                            {kExitEngineWindowOpen, 10},
                            {kExitInstallUpdate, 4}};
    for (const auto& c : cases) EXPECT_EQ(processExitStatus(c[0]), c[1]) << c[0];
    EXPECT_EQ(kExitInstallUpdate, 2014090500);
}

/// The program object on a private registry, for the start-up steps.
class StartupTest : public ProgramTest {
protected:
    void TearDown() override {
        closeSplash();
        ProgramTest::TearDown();
    }
    std::vector<std::u16string> queue() {
        std::vector<std::u16string> texts;
        state().commandQueue.copyToStringArray(texts);
        return texts;
    }
    ModalReplyScript script;
};

struct SwitchCase {
    const char16_t* line;
    const char16_t* rest;
    const char16_t* caption;  ///< null: none
    bool quiet;
    bool minimised;
};

TEST_F(StartupTest, StartUpSwitchesAreTakenOutOfTheCommandLine) {
    const SwitchCase cases[] = {
        {u"a.htm", u"a.htm", nullptr, false, false},
        {u"  ", u"", nullptr, false, false},
        {u"-quietstart a.htm", u"a.htm", nullptr, true, false},
        {u"a.htm -MINIMIZE b.htm", u"a.htm b.htm", nullptr, false, true},
        // Only at the start, each with its value; an unquoted second word stays.
        {u"-msgwindow one two", u"two", u"one", false, false},
        {u"-inifile \"my settings.ini\" -msgwindow 'Test Window' a.htm", u"a.htm", u"Test Window", false, false},
        {u"a.htm -msgwindow one", u"a.htm -msgwindow one", nullptr, false, false},
        // Batch switches stay and make a quiet start, but only as words of the list.
        {u"-b1 jobs.txt", u"-b1 jobs.txt", nullptr, true, false},
        {u"-B jobs.txt", u"-B jobs.txt", nullptr, true, false},
        {u"-b1x jobs.txt", u"-b1x jobs.txt", nullptr, false, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        start();
        state().commandLine.setString(c.line);
        parseStartupSwitches();
        EXPECT_EQ(state().commandLine.toU16String(), c.rest);
        EXPECT_EQ(state().hasCommandLine, *c.rest ? 1 : 0);
        ASSERT_EQ(state().messageWindowCaption != nullptr, c.caption != nullptr);
        if (c.caption) {
            EXPECT_EQ(state().messageWindowCaption->toU16String(), c.caption);
        }
        EXPECT_EQ((state().runFlags.load() & volatileclass::kRunQuiet) != 0, c.quiet);
        EXPECT_EQ((state().runFlags.load() & volatileclass::kRunMinimised) != 0, c.minimised);
    }
}

TEST_F(StartupTest, TheCommandLineIsQueuedFirstUnlessItRemovesTheShellRegistration) {
    const struct {
        const char16_t* text;
        int result;
    } cases[] = {{u"-x", 0}, {u"-Xuninstall", 0}, {u"a.htm -x", 1}, {u"-1", 1}, {u"-", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        start();
        state().addCommand(u"-ShowStartupTips", 0);
        EXPECT_EQ(runCommandLine(nullptr, c.text), c.result);
        EXPECT_EQ(state().hasCommandLine, 1);
        if (c.result == 1) {
            EXPECT_EQ(queue(), (std::vector<std::u16string>{c.text, u"-ShowStartupTips"}));
        } else {
            EXPECT_EQ(queue(), std::vector<std::u16string>{u"-ShowStartupTips"});
        }
    }
}

struct HandOverCase {
    const char16_t* commandLine;
    bool ask;                 ///< Flags2V45 bit 0x10000000
    int reply;                ///< the answer to the question; kIdNone when none is asked
    const char16_t* handed;   ///< null: nothing handed over
    int exitCode;
    InstanceSendFailure failure;  ///< what the send reports: None when the instance took the whole text
    std::vector<std::u16string> notOpened;  ///< the files the failure's dialog names
    const char16_t* why = u"";              ///< what the failure's dialog says of the instance
};

TEST_F(StartupTest, ARunningInstanceTakesTheCommandLineOrIsBroughtForward) {
    const HandOverCase cases[] = {
        {u"a.htm", true, kIdNone, u"a.htm", kExitHandedOver, InstanceSendFailure::None, {}},
        {u"", false, kIdNone, u"-BringToFront", kExitHandedOver, InstanceSendFailure::None, {}},
        {u"", true, kIdNo, u"-BringToFront", kExitHandedOver, InstanceSendFailure::None, {}},
        {u"", true, kIdYes, nullptr, kExitRun, InstanceSendFailure::None, {}},
        // The instance did not take the text: the start says so and why, naming the files, and does not count as
        // handed over.
        {u"a.htm -b1 \"b c.htm\"", false, kIdOk, u"a.htm -b1 \"b c.htm\"", kExitHandOverFailed,
         InstanceSendFailure::NoAnswer, {u"a.htm", u"b c.htm"}, u"(it did not answer in time: it hangs)"},
        {u"", false, kIdOk, u"-BringToFront", kExitHandOverFailed, InstanceSendFailure::Stopped, {},
         u"(its process is stopped)"},
        {u"a.htm", false, kIdOk, u"a.htm", kExitHandOverFailed, InstanceSendFailure::Refused, {u"a.htm"},
         u"(it is of another build of Zolvane, which refuses this build's hand-over unread)"},
    };
    for (const HandOverCase& c : cases) {
        const bool taken = c.failure == InstanceSendFailure::None;
        SCOPED_TRACE(utf16ToUtf8(c.commandLine) + (c.ask ? " asking" : "") + " " + std::to_string(c.reply) +
                     (taken ? "" : " not taken"));
        start();
        state().commandLine.setString(c.commandLine);
        std::uint32_t& flags = prg->interfaceSettings->Flags2V45;
        flags = c.ask ? (flags | 0x10000000u) : (flags & ~0x10000000u);
        const std::size_t dialogs = script.shown().size();
        if (c.reply != kIdNone) script.reply(c.reply);
        std::vector<std::u16string> handed;
        EXPECT_EQ(handOverToRunningInstance([&](const char16_t* text) {
                      handed.emplace_back(text);
                      return c.failure;
                  }),
                  c.exitCode);
        EXPECT_EQ(handed, c.handed ? std::vector<std::u16string>{c.handed} : std::vector<std::u16string>{});
        ASSERT_EQ(script.shown().size(), dialogs + (c.reply != kIdNone ? 1 : 0));
        if (!taken) {
            const ModalDialogRecord& shown = script.shown().back();
            EXPECT_EQ(shown.caption, u"Zolvane: Files Not Handed Over");
            EXPECT_NE(shown.text.find(c.why), std::u16string::npos);
            for (const std::u16string& file : c.notOpened) {
                EXPECT_NE(shown.text.find(u"\n" + file + u"\n"), std::u16string::npos) << utf16ToUtf8(file);
            }
            EXPECT_EQ(shown.text.find(u"-b1"), std::u16string::npos);
        } else if (c.reply != kIdNone) {
            EXPECT_EQ(script.shown().back().caption, u"Zolvane: Run Another Instance?");
        }
        EXPECT_EQ(SplashForm != nullptr, c.exitCode == kExitRun) << "the splash shows when start-up goes on";
        closeSplash();
    }
}

/// Whole runs of the program on this process's application object, with the engine found beside the test
/// executable as the program finds it beside its own. The message loop is the test's: it looks at the running
/// program, drives its idle handler and closes the main window.
class ProgramRunTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // The runs' message windows and claims live in this test's folder, apart from any other program's.
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", folder_.c_str());
        // Not the first run after installing, and no welcome dialog: once the editor has the focus it would come
        // up over a run that takes a little longer.
        putInteger(u"Software\\Brackenfold\\Zolvane v4", u"FirstTimeAfterInstallEditorV160", 0);
        putInteger(u"Software\\Brackenfold\\Zolvane v4\\Editor\\Interface", u"Flags5",
                   static_cast<std::int32_t>(0x7FFFFF00u & ~0x40000u));  // the default less the welcome
    }
    void TearDown() override {
        engineEntryPoints() = EngineEntryPoints{};
        runtimeFolder_.reset();
        StartupTest::TearDown();
    }
    int run(const std::u16string& commandLine, const std::function<void()>& whileRunning = {}) {
        loopRan_ = false;
        const int exitCode = runProgram(commandLine, [&] {
            loopRan_ = true;
            if (whileRunning) whileRunning();
            ZOLQEForm->close();
        });
        EXPECT_EQ(ZOLQEForm, nullptr);
        EXPECT_EQ(prg, nullptr);
        EXPECT_EQ(SplashForm, nullptr);
        return exitCode;
    }
    void putInteger(const char16_t* key, const char16_t* name, std::int32_t value) {
        KXRegistryExW registry(/*fallback=*/false);
        ASSERT_TRUE(registry.openKey(key, /*canCreate=*/true));
        ASSERT_TRUE(registry.writeInteger(name, value));
    }
    void putText(const char16_t* key, const char16_t* name, const std::u16string& text) {
        KXRegistryExW registry(/*fallback=*/false);
        ASSERT_TRUE(registry.openKey(key, /*canCreate=*/true));
        ASSERT_TRUE(registry.writeStringValue(name, text));
    }
    std::string file(const std::string& name) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << "<p>text</p>\n";
        return path;
    }

    bool loopRan_ = false;
    std::optional<EnvGuard> runtimeFolder_;
};

constexpr const char16_t* kProductKey = u"Software\\Brackenfold\\Zolvane v4";
constexpr const char16_t* kInterfaceKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Interface";

TEST_F(ProgramRunTest, StartsWithTheSplashAndQueuesTheFileOnTheCommandLineFirst) {
    putInteger(kInterfaceKey, u"Flags40", static_cast<std::int32_t>(0x0DC2018Fu | 0x800u));  // full screen
    const std::string path = file("my page.htm");
    std::vector<char*> argv{const_cast<char*>("zolvane"), const_cast<char*>(path.c_str()), nullptr};
    const std::u16string line = joinCommandLine(2, argv.data());

    const int exitCode = run(line, [&] {
        ASSERT_NE(ZOLQEForm, nullptr);
        EXPECT_TRUE(ZOLQEForm->isVisible());
        EXPECT_TRUE(ZOLQEForm->acceptDrops());
        // The file-encoding dialog exists from start-up on, owned by the window, with the editor's encodings.
        ASSERT_NE(ZOLQEForm->ui->FileEncodingDialog, nullptr);
        EXPECT_EQ(ZOLQEForm->ui->FileEncodingDialog->parentWidget(), ZOLQEForm);
        EXPECT_FALSE(editorEncodings().empty());
        EXPECT_EQ(ZOLQEForm->fileEncodingDialog(), ZOLQEForm->ui->FileEncodingDialog);
        EXPECT_EQ(state().programRuns, 1);
        EXPECT_EQ(prg->interfaceSettings->Flags40 & 0x800u, 0u) << "never starts in full-screen mode";
        ASSERT_NE(SplashForm, nullptr);
        EXPECT_EQ(SplashForm->StatusLabel->text(), QStringLiteral("Running..."));
        EXPECT_EQ(SplashForm->LoadingLabel->text(), QStringLiteral("Loading Zolvane v16.0304"));
        // Ahead of what the main window's constructor queued.
        ASSERT_FALSE(queue().empty());
        EXPECT_EQ(queue().front(), u"\"" + utf8ToUtf16(path) + u"\"");

        TZOLQEFormTestAccess::runIdle(*ZOLQEForm);  // the first start-up stage
        EXPECT_TRUE(state().startupFinished);
        EXPECT_EQ(SplashForm, nullptr);
    });
    EXPECT_TRUE(loopRan_);
    EXPECT_EQ(exitCode, kExitRun);
}

/// Started with a page whose line is longer than the highlighter parses, with the start-up tips on and the
/// welcome on or off: the long-line notice, the welcome and Tip #1 show one at a time, each with the focus, and
/// Enter or Escape on the focused widget closes each. A key sent to the page while a tip is on screen (as when the
/// window system puts the focus back there) goes no further and brings the tip forward. The page never changes.
TEST_F(ProgramRunTest, StartUpWindowsShowOneAtATimeAndNoKeyReachesThePage) {
    const std::string path = folder_ + "/long.htm";
    const std::string page = "<p>" + std::string(3000, 'x') + "</p>";
    std::ofstream(path) << page;
    std::vector<char*> argv{const_cast<char*>("zolvane"), const_cast<char*>(path.c_str()), nullptr};
    const struct {
        bool welcome;
        std::vector<std::string> order;  ///< the start-up windows as they show; "Tip" is the long-line notice
    } cases[] = {
        {true, {"Tip", "welcome", "Tip #1 of 33"}},
        {false, {"Tip #1 of 33", "Tip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.welcome ? "with the welcome" : "without the welcome");
        constexpr std::uint32_t kFlags5 = 0x7FFFFF00u;  // the default, with the welcome
        putInteger(kInterfaceKey, u"Flags5", static_cast<std::int32_t>(c.welcome ? kFlags5 : kFlags5 & ~0x40000u));
        putInteger(kInterfaceKey, u"TipCurrentIndex", -1);  // the tips start at the first
        std::vector<std::string> shown;
        if (c.welcome) {
            ModalReply welcome;
            welcome.result = kIdCancel;  // Escape
            welcome.fill = [&shown](QDialog&) {
                shown.push_back("welcome");
                EXPECT_EQ(tipOnScreen(), nullptr) << "the welcome is the one window on screen";
            };
            script.reply(std::move(welcome));
        }
        const int exitCode = run(joinCommandLine(2, argv.data()), [&] {
            TZOLQEForm& window = *ZOLQEForm;
            const auto pageUnchanged = [&] {
                const fileinfoclass* document =
                    TZOLQEFormTestAccess::openDocument(window, utf8ToUtf16(path).c_str(), nullptr);
                return document && document->editDocument->text() == utf8ToUtf16(page) && !document->isModified();
            };
            // Each tip: the program runs (idle calls, the welcome's timer) until it shows with the focus.
            const std::size_t tips = c.order.size() - (c.welcome ? 1 : 0);
            for (std::size_t i = 0; i < tips; ++i) {
                SCOPED_TRACE(i);
                TKXTipForm* tip = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    TZOLQEFormTestAccess::runIdle(window);
                    tip = tipOnScreen();
                    return tip && QApplication::activeWindow() == tip;
                }, 30000));
                shown.push_back(tip->windowTitle().toStdString());
                if (tip == openOneTimeTip()) {
                    EXPECT_NE(tip->TipTextBox->toPlainText().indexOf(QStringLiteral("*** IMPORTANT! ***")), -1);
                }
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->window(), tip);
                EXPECT_TRUE(pageUnchanged());

                // The focus put back into the page: Enter there goes no further, and the tip takes the focus again.
                ASSERT_TRUE(showActive(window));
                window.ui->LMDEdit1->setFocus();
                ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window.ui->LMDEdit1));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                EXPECT_TRUE(pageUnchanged());
                ASSERT_TRUE(waitUntil([tip] { return QApplication::activeWindow() == tip; }));
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->window(), tip);

                QTest::keyClick(QApplication::focusWidget(), i % 2 == 0 ? Qt::Key_Return : Qt::Key_Escape);
                EXPECT_FALSE(tip->isVisible());
                EXPECT_TRUE(pageUnchanged());
            }
            EXPECT_EQ(tipOnScreen(), nullptr);
            EXPECT_FALSE(window.windowTitle().contains(QStringLiteral("**"))) << window.windowTitle().toStdString();
        });
        EXPECT_EQ(exitCode, kExitRun);
        EXPECT_EQ(shown, c.order);
        EXPECT_EQ(script.remaining(), 0u);
    }
}

/// The editor started by a test ignores the same system-library leaks as the test program and no others, so a
/// leak inside fontconfig in a second instance does not turn its exit code into LeakSanitizer's.
TEST(RunZolvane, ProgramsStartedByTestsIgnoreTheSameLeaksAsTheTests) {
    const char* options = std::getenv("LSAN_OPTIONS");
    ASSERT_NE(options, nullptr);
    const std::string text = options;
    const std::size_t at = text.find("suppressions=\"");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t start = at + std::strlen("suppressions=\"");
    const std::string file = text.substr(start, text.find('"', start) - start);
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::string lines, line;
    while (std::getline(in, line))
        if (line.rfind("leak:", 0) == 0) lines += line + "\n";
    EXPECT_EQ(lines, __lsan_default_suppressions());
    EXPECT_NE(lines.find("leak:libfontconfig.so\n"), std::string::npos);
}

/// The program as its users run it: this process is the first instance, started with a file; it checks it; the
/// program started again with another file hands that over and ends with 7; started a third time with "-Quit" it
/// ends the first instance.
TEST_F(ProgramRunTest, ASecondInstanceHandsItsFileOverAndAThirdQuitsTheFirst) {
    const std::string first = folder_ + "/first page.htm";
    std::ofstream(first) << "<!DOCTYPE html>\n<html><head><title>First</title></head><body>\n"
                            "<p><b>bold <i>text</b></i></p>\n<p><img src=\"a.png\"></p>\n</body></html>\n";
    const std::string second = file("second.htm");
    std::vector<char*> argv{const_cast<char*>("zolvane"), const_cast<char*>(first.c_str()), nullptr};

    // Another instance of the program, run to its end while this one keeps serving its message window.
    const auto instance = [](const std::string& argument) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(ZOL_TEST_PROGRAM), {QString::fromStdString(argument)});
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForFinished(10);
        }
        if (process.state() != QProcess::NotRunning) process.kill();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    // Lets the message window take what arrived, then the idle handler run the queue.
    const auto serve = [] {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        TZOLQEFormTestAccess::runIdle(*ZOLQEForm);
    };

    const int exitCode = run(joinCommandLine(2, argv.data()), [&] {
        TZOLQEFormTestAccess::runIdle(*ZOLQEForm);  // start-up finishes
        TZOLQEFormTestAccess::runIdle(*ZOLQEForm);  // the command line's file opens
        fileinfoclass* page = TZOLQEFormTestAccess::openDocument(*ZOLQEForm, utf8ToUtf16(first).c_str(), nullptr);
        ASSERT_NE(page, nullptr);
        ZOLQEForm->ui->ValidateBigBtn->trigger();  // F6
        EXPECT_TRUE(page->isChecked());
        EXPECT_GT(page->getInteger(fileinfoclass::kGetWarnings), 0) << "the page's faults are warnings";

        EXPECT_EQ(instance(second), kExitHandedOver);
        serve();
        EXPECT_NE(TZOLQEFormTestAccess::openDocument(*ZOLQEForm, utf8ToUtf16(second).c_str(), nullptr), nullptr);
        ZOLQEForm->selectTab(ZOLQEForm->ui->LMDTabControl1, page, nullptr, 0);
        const QString shot = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("running-program.png");
        EXPECT_TRUE(ZOLQEForm->grab().toImage().save(shot));
        std::printf("running program screenshot: %s\n", shot.toUtf8().constData());

        EXPECT_EQ(instance("-Quit"), kExitHandedOver);
        serve();                              // the queue takes "-Quit"
        TZOLQEFormTestAccess::runIdle(*ZOLQEForm);  // and the next idle call closes the window
        EXPECT_FALSE(ZOLQEForm->isVisible()) << "-Quit from the third instance closes the first";
    });
    EXPECT_EQ(exitCode, kExitRun);
}

/// Two starts of the program at the same moment, each with its own page, as a file manager starts them: one hands
/// its page over and ends with 7, the other stays as the one instance and opens both pages (its list of recent
/// files, written when "-Quit" ends it, holds them).
TEST_F(ProgramRunTest, TwoStartsAtTheSameMomentMakeOneInstanceWithBothPages) {
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string pages[2] = {file("first " + std::to_string(round) + ".htm"),
                                      file("second " + std::to_string(round) + ".htm")};
        QProcess starts[2];
        for (QProcess& start : starts) start.setProcessChannelMode(QProcess::ForwardedChannels);
        for (int i = 0; i < 2; ++i) {
            starts[i].start(QStringLiteral(ZOL_TEST_PROGRAM), {QString::fromStdString(pages[i])});
        }
        const auto ended = [&] {
            return starts[0].state() == QProcess::NotRunning || starts[1].state() == QProcess::NotRunning;
        };
        const bool oneEnded = waitUntil(ended, 120000);
        const int loser = starts[0].state() == QProcess::NotRunning ? 0 : 1;
        QProcess& instance = starts[1 - loser];
        if (oneEnded) {
            EXPECT_EQ(starts[loser].exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(starts[loser].exitCode(), kExitHandedOver) << "the later start hands its page over";
            EXPECT_NE(instance.state(), QProcess::NotRunning) << "the instance stays";
        } else {
            ADD_FAILURE() << "both starts run as instances";
        }
        // The instance takes "-Quit" after the page handed over, and ends.
        EXPECT_TRUE(postInstanceCommand(nullptr, u"-Quit"));
        const bool quit = waitUntil([&] { return instance.state() == QProcess::NotRunning; }, 120000);
        for (QProcess& start : starts) {
            if (start.state() == QProcess::NotRunning) continue;
            start.kill();
            start.waitForFinished();
        }
        ASSERT_TRUE(oneEnded && quit);
        EXPECT_EQ(instance.exitCode(), kExitRun);
        // The recent files as the exit wrote them: "String0" on, as many as were opened (at most 15).
        KXRegistryExW registry(/*fallback=*/false);
        StringArrayStoreW recent;
        const std::u16string recentKey = std::u16string(kProductKey) + u"\\Editor\\Reopen";
        recent.loadFromRegistry(&registry, RegistryRoot::CurrentUser, recentKey.c_str(), 15, 0);
        std::vector<std::u16string> opened;
        recent.copyToStringArray(opened);
        for (const std::string& page : pages) {
            EXPECT_NE(std::find(opened.begin(), opened.end(), utf8ToUtf16(page)), opened.end()) << page;
        }
    }
}

/// A start beside another process that holds the instance's claim but never makes its window: after the wait's
/// bound (on the test's clock) it says so and ends, opening nothing. Once that process has gone, a start is the
/// instance and its message window listens under the claim the start took.
TEST_F(ProgramRunTest, AStartBesideAnInstanceThatNeverBecomesReadySaysSoAndEnds) {
    InstanceStartWait& wait = startupInstanceWait();
    const InstanceStartWait saved = wait;
    std::uint64_t now = 0;
    wait.clock = [&now] { return now; };
    wait.pause = [&now](int ms) { now += static_cast<std::uint64_t>(ms); };
    const auto restore = qScopeGuard([&] { wait = saved; });

    InstanceClaim starting;
    ASSERT_EQ(starting.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kClaimed);
    const std::string page = file("page.htm");
    script.reply(kIdOk);
    EXPECT_EQ(run(utf8ToUtf16(page)), kExitInstanceNotReady);
    EXPECT_FALSE(loopRan_);
    EXPECT_EQ(now, static_cast<std::uint64_t>(kInstanceStartWaitMs));
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Another Instance Not Ready");
    EXPECT_NE(script.shown().back().text.find(u"more than 30 seconds"), std::u16string::npos);

    starting.release();
    bool listening = false;
    int claimWhileRunning = InstanceClaim::kClaimed;
    EXPECT_EQ(run(u"", [&] {
                  listening = ZOLEditorMessageWindow && ZOLEditorMessageWindow->isListening();
                  InstanceClaim another;
                  claimWhileRunning = another.take(TZOLEditorMessageWindow::kDefaultCaption);
              }),
              kExitRun);
    EXPECT_TRUE(listening);
    EXPECT_EQ(claimWhileRunning, InstanceClaim::kInUse);
    InstanceClaim afterwards;
    EXPECT_EQ(afterwards.take(TZOLEditorMessageWindow::kDefaultCaption), InstanceClaim::kClaimed);
}

/// A start beside an instance that has stopped reading (busy, or its process stopped), with a command line of
/// many files: its hand-over fails at the stall bound (here at once), and it says which files were not opened
/// instead of ending as handed over.
TEST_F(ProgramRunTest, AStartWhoseCommandLineTheInstanceDoesNotTakeNamesTheFilesNotOpened) {
    InstanceStartWait& wait = startupInstanceWait();
    const InstanceStartWait saved = wait;
    wait.sendStallMs = 0;
    const auto restore = qScopeGuard([&] { wait = saved; });
    InstanceChannelReceiver stopped([](std::u16string) { ADD_FAILURE() << "a command was carried out"; });
    ASSERT_EQ(stopped.listen(TZOLEditorMessageWindow::kDefaultCaption), InstanceChannelReceiver::kListening);

    // About 4,000,000 characters, within what the channel carries, far beyond the socket's buffers.
    std::u16string commandLine;
    int files = 0;
    while (commandLine.size() < 3990000) {
        if (files) commandLine += u' ';
        commandLine += u"\"" + utf8ToUtf16(folder_) + u"/page " + utf8ToUtf16(std::to_string(files++)) + u".htm\"";
    }
    ASSERT_LE(commandLine.size(), kInstanceCommandMaxUnits);
    script.reply(kIdOk);
    EXPECT_EQ(run(commandLine), kExitHandOverFailed);
    EXPECT_FALSE(loopRan_);
    ASSERT_FALSE(script.shown().empty());
    const ModalDialogRecord& shown = script.shown().back();
    EXPECT_EQ(shown.caption, u"Zolvane: Files Not Handed Over");
    EXPECT_NE(shown.text.find(utf8ToUtf16(folder_) + u"/page 0.htm\n"), std::u16string::npos);
    EXPECT_NE(shown.text.find(u"and " + utf8ToUtf16(std::to_string(files - 10)) + u" more."), std::u16string::npos);
    // What the start gave up on is dropped when the instance reads again.
    for (int i = 0; i < 20; ++i) stopped.processEvents(10);
}

/// A batch job given on the command line runs to its end in the batch window: a folder of pages with faults and
/// a page on the loopback server, with link checking on; the same command given again during the run waits for
/// its end and runs after it; the report is written, the list's Results follow, and "-Quit" then ends the
/// program in order.
TEST_F(ProgramRunTest, ABatchJobOnTheCommandLineRunsToItsEndAndQuitEndsTheProgram) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html"};
    page.body = "<!DOCTYPE html><html lang=\"en\"><head><title>u</title></head><body><p>x</p></body></html>";
    server.route("/u.html", page);
    const std::string site = folder_ + "/site";
    std::filesystem::create_directories(site);
    std::ofstream(site + "/a.html") << "<!DOCTYPE html><html><head><title>a</title></head><body><p><b>x</p>"
                                       "<a href=\"" << server.url("/u.html") << "\">u</a></body></html>";
    std::ofstream(site + "/b.html") << "<!DOCTYPE html><html><head><title>b</title></head><body><p>y</body></html>";
    const std::string list = folder_ + "/job list.lst";
    std::ofstream(list) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zolbatchwizardtargetlist version=\"8\">\n"
                        << " <target flags=\"1069547538\" target=\"" << site << "\"/>\n"
                        << " <target flags=\"1069547540\" target=\"" << server.url("/u.html") << "\"/>\n"
                        << "</zolbatchwizardtargetlist>\n";
    const std::string report = folder_ + "/reports/report.html";
    std::filesystem::create_directories(folder_ + "/reports");
    const char16_t* batchKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\BatchWizard";
    // Link checking on, the report not opened, every progress line shown.
    putInteger(batchKey, u"Flags40", static_cast<std::int32_t>((0x2FFF801Fu | 0x20u | 0x200u) & ~0x10000u));
    putText(batchKey, u"DefaultReportFileV160", utf8ToUtf16(report));

    const std::u16string command = u"-b1 \"" + utf8ToUtf16(list) + u"\"";
    const int exitCode = run(command, [&] {
        QElapsedTimer clock;
        clock.start();
        // A second "-b1" arriving while the first run goes on is held, and runs once the first has ended.
        bool secondSent = false;
        bool running = false;
        int ended = 0;
        while (clock.elapsed() < 120000 && ended < 2) {
            TZOLQEFormTestAccess::runIdle(*ZOLQEForm);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            TBatchWizardForm* wizard = BatchWizardForm;
            if (!wizard) continue;
            wizard->UpdateControls();
            const bool busy = wizard->job.load() || (wizard->state.load() & TBatchWizardForm::kStateBusy);
            if (busy && !secondSent) {
                state().addCommand(command.c_str(), 0);
                secondSent = true;
            }
            if (busy) running = true;
            if (running && !busy && !wizard->progressTimer()) {
                running = false;
                ++ended;
            }
        }
        ASSERT_EQ(ended, 2) << "both runs end within the bound";
        TBatchWizardForm* wizard = BatchWizardForm;
        EXPECT_EQ(wizard->statusBarText(TBatchWizardForm::kStatusText), u"Processing complete.");
        EXPECT_TRUE(std::filesystem::exists(report));
        const std::u16string log = wizard->progressText();
        EXPECT_NE(log.find(u"Validating: \"" + utf8ToUtf16(site) + u"/a.html\""), std::u16string::npos);
        BatchTargetList* targets = TBatchWizardForm::targetList();
        ASSERT_NE(targets, nullptr);
        ASSERT_EQ(targets->inarray, 2u);
        BatchWizTargetClass* folderTarget = (*targets)[0]->flags & BatchWizTargetClass::kFolder ? (*targets)[0]
                                                                                                 : (*targets)[1];
        EXPECT_GT(folderTarget->errors + folderTarget->warnings, 0) << "the Results of the folder";

        state().addCommand(u"-Quit", 0);
        for (int i = 0; i < 5 && ZOLQEForm->isVisible(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            TZOLQEFormTestAccess::runIdle(*ZOLQEForm);
        }
        EXPECT_FALSE(ZOLQEForm->isVisible()) << "-Quit closes the program";
    });
    EXPECT_EQ(exitCode, kExitRun);
}

TEST_F(ProgramRunTest, RunsThatEndAtStartUpGiveTheirExitCode) {
    EXPECT_EQ(run(u"-x"), kExitCommandLineDone);
    EXPECT_FALSE(loopRan_);
    EXPECT_EQ(run(u"-quietstart -X"), kExitCommandLineDone);
    EXPECT_FALSE(loopRan_);
    EXPECT_EQ(run(u"a.htm -x"), kExitRun);
    EXPECT_TRUE(loopRan_);

    QWidget options;
    options.setObjectName(QStringLiteral("TValOptionsForm"));
    options.setWindowTitle(QStringLiteral("Validator Engine Options - Zolvane 16.03"));
    script.reply(kIdOk);
    EXPECT_EQ(run(u""), kExitEngineWindowOpen);
    EXPECT_FALSE(loopRan_);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Close Window First");
    EXPECT_EQ(script.shown().back().text,
              u"Before running Zolvane, both the options dialog box and Configuration Editor must be closed.");
}

TEST_F(ProgramRunTest, AnEngineWindowOfAnotherProcessRefusesTheStartUnlessItsMarkerIsStale) {
    const long parent = static_cast<long>(getppid());
    const std::string marker = engineWindowMarkerPath(parent);
    ASSERT_FALSE(marker.empty());
    std::ofstream(marker) << parent << ' ' << processStartTime(parent) << '\n';
    script.reply(kIdOk);
    EXPECT_EQ(run(u""), kExitEngineWindowOpen);
    EXPECT_FALSE(loopRan_);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Close Window First");

    // The same id with another start time: the process that held it is gone and its id taken since.
    std::ofstream(marker) << parent << ' ' << processStartTime(parent) + 1 << '\n';
    EXPECT_EQ(run(u""), kExitRun);
    EXPECT_TRUE(loopRan_);
}

TEST_F(ProgramRunTest, ADownloadedUpdateIsRecordedOnlyWhenNewerAndPresent) {
    const std::string installer = file("setup.run");
    const struct {
        std::int32_t version;
        std::string file;
        bool recorded;
    } cases[] = {{160305, installer, true}, {160304, installer, false}, {170000, folder_ + "/gone.run", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        putText(kProductKey, u"AutoUpdateFilename", utf8ToUtf16(c.file));
        putInteger(kProductKey, u"AutoUpdateVersion", c.version);
        bool recorded = false;
        // The installer is unsigned (no key is pinned either), so nothing is offered and start-up goes on.
        EXPECT_EQ(run(u"", [&] { recorded = prg->updateCheck->pendingUpdate != nullptr; }), kExitRun);
        EXPECT_EQ(recorded, c.recorded);
    }
}

// Every number of the settings and every stored list's count at the edges of a 32-bit number: the program starts
// with its window inside the window system's bounds, the start counter stays at the largest number, and each number
// the exit writes back lies inside its range. The flag words are left alone: every bit pattern of them is a valid
// set of options.
TEST_F(ProgramRunTest, NumbersStoredAtTheEdgesOfTheirTypeReadAsNumbersInRange) {
    std::vector<std::u16string> inserterPrefixes;
    ASSERT_EQ(run(u"", [&] {
                  for (inserterclass* inserter : *state().inserters)
                      inserterPrefixes.push_back(inserter->registryKeyName.toU16String());
              }),
              kExitRun);
    ASSERT_FALSE(inserterPrefixes.empty());
    struct Stored {
        const EditorSetting* setting;
        std::u16string key;
        std::u16string name;
    };
    std::vector<Stored> numbers;
    for (const EditorSetting& setting : editorSettings()) {
        if (!setting.isNumber()) continue;
        const std::u16string key = std::u16string(kProductKey) + u"\\" + setting.key;
        if (!(setting.options & EditorSetting::kPerInserter)) {
            numbers.push_back({&setting, key, setting.name});
            continue;
        }
        for (const std::u16string& prefix : inserterPrefixes) numbers.push_back({&setting, key, prefix + setting.name});
    }
    // The counts of the stored lists the start reads besides the table.
    const std::u16string editor = std::u16string(kProductKey) + u"\\Editor";
    const std::u16string counted[] = {editor + u"\\Reopen", editor + u"\\ReopenFolders",
                                      editor + u"\\LastOpenFiles", editor + u"\\BatchWizard\\Reopen"};
    for (const std::int32_t edge : {INT32_MIN, -1, 0, INT32_MAX}) {
        SCOPED_TRACE(edge);
        for (const Stored& n : numbers) putInteger(n.key.c_str(), n.name.c_str(), edge);
        for (const std::u16string& list : counted) putInteger(list.c_str(), u"NumberOfStrings", edge);
        QRect bounds;
        std::int32_t runs = 0;
        ASSERT_EQ(run(u"", [&] {
                      bounds = ZOLQEForm->geometry();
                      runs = state().programRuns;
                  }),
                  kExitRun);
        EXPECT_GT(bounds.width(), 0);
        EXPECT_GT(bounds.height(), 0);
        EXPECT_LE(bounds.width(), kMaxWindowExtent);
        EXPECT_LE(bounds.height(), kMaxWindowExtent);
        EXPECT_GE(bounds.left(), -kMaxWindowExtent);
        EXPECT_GE(bounds.top(), 0) << "the title bar stays on the desktop";
        EXPECT_EQ(runs, edge == INT32_MAX ? INT32_MAX : 1) << "a count that cannot grow stays at the top";
        KXRegistryExW registry(/*fallback=*/false);
        for (const Stored& n : numbers) {
            // The exit frees the inserters before it writes the settings: their values are read (through the
            // ranges) but not written, so what the test stored stays there.
            if (n.setting->options & (EditorSetting::kReaderOnly | EditorSetting::kPerInserter)) continue;
            SCOPED_TRACE(utf16ToUtf8(n.name));
            ASSERT_TRUE(registry.openKey(n.key.c_str(), /*canCreate=*/false));
            std::int64_t written = 0;
            const bool read = registry.readInt64(n.name.c_str(), written, 0);
            registry.closeKey();
            ASSERT_TRUE(read);
            if (n.setting->type() == EditorSetting::Type::Int) written = static_cast<std::int32_t>(written);
            EXPECT_TRUE(n.setting->inRange(written)) << written;
        }
    }
}

}  // namespace

TEST(RunZolvane, ASaveBeyondTheFileSizeLimitFailsCleanly) {
    const TempFolder folder("zolstartup");
    ASSERT_TRUE(folder.ok()) << std::strerror(folder.error());
    const std::string target = folder.file("doc.txt").string();
    // In a child, which lowers its own limit and would die of SIGXFSZ without the start-up setting.
    const ChildResult result = runInChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        prepareProcess();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1 << 20;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        FileStoreW store;
        for (int i = 0; i < 40000; ++i) {
            StrStoreW* line = new StrStoreW(u"a line of text that makes the file too large for the limit");
            store.addText(line, 0);
        }
        if (store.saveToFile(StrStoreW(utf8ToUtf16(target)), 65001, 0, nullptr, 0) != FileStoreW::kSaveWriteFailed) {
            return 1;
        }
        const std::u16string message = store.errors->getErrorText().toU16String();
        return message.ends_with(utf8ToUtf16(std::strerror(EFBIG))) ? 0 : 2;
    });
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no temporary copy is left";
}
