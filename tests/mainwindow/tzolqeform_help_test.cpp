// tzolqeform_help_test.cpp - the Help menu's topics, pages and about box, the maker's pages with and without a
// host, dynamic help and the question page, logging (view and delete of the engine's log), the configuration
// commands, the Drag and Drop menu and the program information, over a recording engine; and pictures of the
// about box, the log's tab and the information dialog for a look.
#include "batch/tbatchwizardform.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "mainwindow/programinformation.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

/// What the recording engine was asked.
struct EngineCall {
    // Holds a help or open request's id, or the operation number when the call was a configuration
    // command.
    std::int32_t id;
    std::u16string text;
};

// The recording functions are plain functions without an object, so what they share lives in
// function statics like this one. It lasts for the whole process, and SetUp empties it.
std::vector<EngineCall>& calls() {
    static std::vector<EngineCall> recorded;
    return recorded;
}
// logFileString hands out a pointer into this string, so the pointer is good only until the path
// is assigned again.
std::u16string& logPath() {
    static std::u16string path;
    return path;
}
// What the engine answers to a configuration command. The reset test uses 0 for a canceled reset
// and 1 for one that was carried out.
std::int32_t& configurationAnswer() {
    static std::int32_t answer = 0;
    return answer;
}
std::uint32_t& flag1006() {
    static std::uint32_t bits = 0;
    return bits;
}
// The function that logFileString passes other ids on to; null until SetUp has stored it.
decltype(&ZOLGetStringW)& realGetString() {
    static decltype(&ZOLGetStringW) real = nullptr;
    return real;
}

int32_t recordDisplayHelp(intptr_t, int32_t id, const char16_t* text, int32_t) {
    // A null text is noted as an empty one, since a string cannot be built from a null pointer.
    calls().push_back({id, text ? text : u""});
    return 0;
}
int32_t recordConfiguration(intptr_t, int32_t, int32_t operation) {
    calls().push_back({operation, {}});
    return configurationAnswer();
}
const char16_t* logFileString(int32_t handle, int32_t id) {
    // Only the question for the log file is answered here. Other strings still come from the real
    // engine, so the window keeps working normally.
    if (id == ZOLENGINE_OPTION_LOG_FILE) return logPath().c_str();
    return realGetString() ? realGetString()(handle, id) : nullptr;
}
// Answers 1 when at least one bit of the mask is set under id 1006, and 0 for other ids.
int32_t getLogFlag(int32_t, int32_t id, uint32_t mask) { return id == 1006 && (flag1006() & mask) ? 1 : 0; }
int32_t setLogFlag(int32_t, int32_t id, uint32_t mask, int32_t on) {
    // Sets or clears just the bits of the mask. With bits 5 and mask 4, switching off leaves 1,
    // and switching on again gives 5.
    if (id == 1006) flag1006() = on ? (flag1006() | mask) : (flag1006() & ~mask);
    return 0;
}

/// A window whose update check is counted instead of run.
class CountingForm : public TZOLQEFormTestAccess {
public:
    // Overrides the window's own method, so commands that lead to an update check raise this count
    // and start nothing.
    void StartUpdateCheck(QObject*, std::uint32_t) override { ++updateChecks; }
    int updateChecks = 0;
};

// Gives each test an empty call list and a log path inside its own folder. The engine is left
// alone until a test asks for a recording, so tests that do not ask run with the real help and
// string functions.
class HelpCommandsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        calls().clear();
        // Has to be read before recordLogFile replaces the entry. Read afterwards it would be
        // logFileString itself, which would then call itself without end.
        realGetString() = engineEntryPoints().ZOLGetStringW;
        // Only the path is set; the file does not exist until a test creates it.
        logPath() = u16(folder_ + "/engine.log");
    }
    void TearDown() override {
        // Ends the guards ahead of the base teardown. Left to themselves these members would be
        // destroyed only after it.
        displayHelp_.reset();
        getString_.reset();
        DocumentWindowTest::TearDown();
    }
    void recordDisplays() { displayHelp_.emplace(engineEntryPoints().ZOLDisplayHelpW, &recordDisplayHelp); }
    void recordLogFile() { getString_.emplace(engineEntryPoints().ZOLGetStringW, &logFileString); }
    QString status() const { return form_->ui->StatusTextStatusBarLabel->text(); }
    bool exists(const std::u16string& path) const {
        struct stat info {};
        // lstat does not follow links, so a link whose target is gone still counts as existing.
        return ::lstat(utf16ToUtf8(path).c_str(), &info) == 0;
    }
    void save(const QImage& image, const char* name) {
        const QDir shots(QStringLiteral("/tmp/zolvane-help-shots"));
        // Making the path "." creates the folder itself together with its parents, and succeeds
        // when it is already there.
        ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
        const QString path = shots.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path));
        std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    }

    // Optional, because a guard takes effect as soon as it is built; a test without a recording
    // leaves it empty.
    std::optional<ValueGuard<decltype(&ZOLDisplayHelpW)>> displayHelp_;
    std::optional<ValueGuard<decltype(&ZOLGetStringW)>> getString_;
};

// The calls are collected over several commands and compared as one list, which checks their order
// as well as their texts. The second half repeats the maker's pages without a host.
TEST_F(HelpCommandsTest, TopicsAndPagesGoToTheEngineAndTheMakersPagesNeedAHost) {
    recordDisplays();
    form().HelpContentsClick();
    form().HelpGettingStartedClick();
    form().ToolsHelpClick();
    form().openPublicPage(u"https://www.w3.org/");
    {
        // The host holds only inside this block, so the calls after it meet a program without one.
        const MakerHostGuard host(u"maker.example");
        EXPECT_TRUE(form().openMakerPage(static_cast<int>(MakerPage::Reference)));
        form().HelpOnlineClick();
    }
    const std::vector<EngineCall> expected = {
        {ZOLENGINE_SHOW_HELP_TOPIC, u"getting_started.htm"},
        {ZOLENGINE_SHOW_HELP_TOPIC, u"getting_started.htm"},
        {ZOLENGINE_SHOW_HELP_TOPIC, u"tools.htm"},
        {ZOLENGINE_OPEN_WITH_PROGRAM, u"https://www.w3.org/"},
        {ZOLENGINE_OPEN_WITH_PROGRAM, u"https://maker.example/reference/?source=Zolvane&v=ZOLE160304"},
        {ZOLENGINE_OPEN_WITH_PROGRAM, u"https://maker.example/zolvane/help/16.03/?source=Zolvane"},
    };
    // Stops the test on a wrong count, so the loop cannot read past the end of the recorded calls.
    ASSERT_EQ(calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls()[i].id, expected[i].id);
        EXPECT_EQ(calls()[i].text, expected[i].text);
    }

    // Without the host nothing of the maker's opens, and the status bar says why.
    calls().clear();
    // Both the return value and the empty call list matter: the page is refused, and nothing
    // reaches the engine.
    EXPECT_FALSE(form().openMakerPage(static_cast<int>(MakerPage::Home)));
    form().HelpPellucineItemClick();
    form().openAskQuestionPage();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(status(), QString::fromUtf16(TZOLQEFormTestAccess::kNoMakerHostText));
}

TEST_F(HelpCommandsTest, DynamicHelpOpensAPageOnlyForARecognisedWord) {
    recordDisplays();
    const MakerHostGuard host(u"maker.example");
    prg->interfaceSettings->Flags5 |= interfaceclass::kFlags5DynamicHelp;
    form().openDynamicHelpPage();
    EXPECT_EQ(status(), "Move cursor near a recognized tag or CSS property before using dynamic help.");
    prg->interfaceSettings->Flags5 &= ~interfaceclass::kFlags5DynamicHelp;
    // Lets the next message through although one has only just been shown.
    TZOLQEFormTestAccess::resetStatusGate();
    form().openDynamicHelpPage();
    EXPECT_EQ(status(), "Dyanmic Help is not on. Choose 'View->Menus->Dynamic Help' to turn it on.");
    EXPECT_TRUE(calls().empty());

    TZOLQEFormTestAccess::resetStatusGate();
    // The word and its kind are set directly, in place of a caret near a tag. The option is still
    // off here and the page opens all the same; it decides only which message is given when there
    // is no word.
    form().DynamicHelp.HelpWord.setString(u"table");
    form().DynamicHelp.HelpWordKind = TZOLQEFormTestAccess::kHelpElement;
    form().openDynamicHelpPage();
    ASSERT_EQ(calls().size(), 1u);
    // Looks for the query part alone, which carries the kind, the word and the version, and leaves
    // the page in front of it open.
    EXPECT_NE(calls()[0].text.find(u"?m=2&h=table&v=16.0304"), std::u16string::npos);
    form().openAskQuestionPage();
    ASSERT_EQ(calls().size(), 2u);
    // rfind with start 0 can match only at the beginning, so this asks whether the address starts
    // with the text, whatever follows.
    EXPECT_EQ(calls()[1].text.rfind(u"https://maker.example/zolvane/support/?s=Ask+a+Question&v=16.0304", 0), 0u);
    EXPECT_EQ(status(), "Opening web page to ask a question, please wait...");
}

TEST_F(HelpCommandsTest, TheAboutBoxRunsTheUpdateCheckOnlyWhenAskedAndIsPictured) {
    // The old window is destroyed first. Assigning alone would build the new one while the old one
    // still exists.
    form_.reset();
    form_ = std::make_unique<CountingForm>();
    // Valid because form_ was filled with a CountingForm just above.
    auto& counting = static_cast<CountingForm&>(*form_);
    ModalReply check;
    check.result = 100;  // the about box's "Check for &Updates"
    // Runs on the dialog before it is answered: the box has to be shown to be drawn, and is then
    // saved as a picture.
    check.fill = [this](QDialog& dialog) {
        dialog.show();
        save(dialog.grab().toImage(), "about-box.png");
    };
    script.reply(std::move(check));
    counting.HelpAboutZOLClick(nullptr);
    EXPECT_EQ(counting.updateChecks, 1);
    // Closing the box in the ordinary way must not start a check, so the count stays at 1.
    script.reply(QDialog::Accepted);
    counting.HelpAboutZOLClick(nullptr);
    EXPECT_EQ(counting.updateChecks, 1);
    // The menu's own command needs no dialog and no scripted answer; it goes straight to the
    // check.
    counting.HelpCheckVersionClick(nullptr);
    EXPECT_EQ(counting.updateChecks, 2);

    // The batch window's Help > About runs the same command: its update-check answer reaches the main window.
    TBatchWizardForm wizard;
    QAction* about = wizard.findChild<QAction*>(QStringLiteral("HelpAbout"));
    ASSERT_NE(about, nullptr);
    // Taken before the click, so that exactly one further dialog can be demanded.
    const std::size_t shown = script.shown().size();
    ModalReply fromWizard;
    fromWizard.result = 100;
    script.reply(std::move(fromWizard));
    about->trigger();
    EXPECT_EQ(script.shown().size(), shown + 1);
    EXPECT_EQ(counting.updateChecks, 3);
}

// Sends each command once and reset twice, as only reset reports the engine's answer in the status
// bar.
TEST_F(HelpCommandsTest, ConfigurationCommandsPassTheirOperationsAndResetReportsTheAnswer) {
    ASSERT_GE(heldConfigurationHandle(), 0);  // loaded before the recording starts
    // Replaces the entry for the length of this test only.
    const ValueGuard configure(engineEntryPoints().ZOLHTMLConfiguration, &recordConfiguration);
    form().SettingsHTMLConfigLoad1Click();
    form().SettingsHTMLConfigSave1Click();
    form().SettingsHTMLConfigSaveAs1Click();
    form().SettingsHTMLConfigClean1Click();
    configurationAnswer() = 0;
    form().SettingsHTMLConfigReset1Click();
    EXPECT_EQ(status(), "The configuration reset has been canceled.");
    configurationAnswer() = 1;
    TZOLQEFormTestAccess::resetStatusGate();
    form().SettingsHTMLConfigReset1Click();
    EXPECT_EQ(status(), "The configuration has been reset.");
    std::vector<std::int32_t> operations;
    for (const EngineCall& call : calls()) operations.push_back(call.id);
    // The last number appears twice because reset was run twice, first canceled and then carried
    // out.
    EXPECT_EQ(operations, (std::vector<std::int32_t>{0x80, 0x20, 0x10, 0x40, 0x40004, 0x40004}));

    // Before start-up has finished the reset is not offered.
    calls().clear();
    // With start-up marked as unfinished the command has to return before it reaches the engine.
    prg->runtimeState->startupFinished = 0;
    form().SettingsHTMLConfigReset1Click();
    EXPECT_TRUE(calls().empty());
}

TEST_F(HelpCommandsTest, LoggingFlipsTheEngineFlagAndTheMenuShowsIt) {
    const ValueGuard get(engineEntryPoints().ZOLGetFlag, &getLogFlag);
    const ValueGuard set(engineEntryPoints().ZOLSetFlag, &setLogFlag);
    // The bits are static and may still hold something from an earlier use, while the first click
    // has to switch the flag on.
    flag1006() = 0;
    form().OptionsLoggingEnableClick();
    EXPECT_EQ(flag1006(), ZOLENGINE_LOG_CHECKS);
    // The mark is looked at after the popup, which reads the flag back from the engine.
    form().OptionsLoggingPopup();
    EXPECT_TRUE(form().ui->OptionsLoggingEnable->isChecked());
    form().OptionsLoggingEnableClick();
    EXPECT_EQ(flag1006(), 0u);
    form().OptionsLoggingPopup();
    EXPECT_FALSE(form().ui->OptionsLoggingEnable->isChecked());
}

// Puts three things in the log's place one after another: nothing, a FIFO and a regular file. Only
// the last may open a document.
TEST_F(HelpCommandsTest, ViewLogOpensTheEnginesLogAndNothingElse) {
    recordLogFile();
    // No log: the log check says so, nothing opens.
    script.reply(kIdOk);
    form().OptionsLoggingViewClick();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: No Log File On Disk");
    EXPECT_EQ(documents().inarray, 0u);

    // A FIFO would hold the read forever: refused.
    ASSERT_EQ(::mkfifo(utf16ToUtf8(logPath()).c_str(), 0600), 0);
    form().OptionsLoggingViewClick();
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_EQ(status(), "The log file is not a regular file and was not opened.");
    ::unlink(utf16ToUtf8(logPath()).c_str());

    // Uses the name that logPath ends with, so it is the engine's log. The FIFO has to be gone
    // first, since opening one for writing waits for a reader.
    file("engine.log", "2026-12-15 18:00 page.htm: 0 errors, 1 warning\n");
    // The log opens as text: no "Open in Editor?" question (an unscripted dialog fails the test).
    form().OptionsLoggingViewClick();
    ASSERT_EQ(documents().inarray, 1u);
    // The type is what lets the log open without a question about how to treat it.
    EXPECT_EQ(document(0)->detectedFileType, kFileTypeTextFile);
    EXPECT_EQ(document(0)->editDocument->text(), u"2026-12-15 18:00 page.htm: 0 errors, 1 warning\n");
    form().resize(800, 600);
    form().show();
    // Gives the window time to handle its show and paint events before it is pictured.
    waitForEvents(50);
    save(form().grab().toImage(), "log-tab.png");
}

// Goes through the answers in turn: refused, agreed but canceled at the tab question, agreed
// twice, and finally agreed with something undeletable in the log's place.
TEST_F(HelpCommandsTest, DeleteLogAsksClosesTheTabAndDeletesOnlyTheEnginesFile) {
    recordLogFile();
    const std::string log = file("engine.log", "one check\n");
    // A neighbour in the same folder, which has to survive the deletion.
    const std::string other = file("other.txt", "keep\n");

    // "No": kept.
    script.reply(kIdNo);
    form().OptionsLoggingDeleteClick();
    EXPECT_TRUE(exists(logPath()));

    // Open in a tab: the second question's Cancel keeps both.
    script.reply(kIdYes);  // "Open in Editor?"
    open(log);
    ASSERT_EQ(documents().inarray, 1u);
    // Answers are used in order: the first agrees to the deletion, the second answers the question
    // about closing the tab. Cancel there has to keep the tab and the file.
    script.reply(kIdYes);
    script.reply(kIdCancel);
    form().OptionsLoggingDeleteClick();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Log File Will Close");
    EXPECT_EQ(documents().inarray, 1u);
    EXPECT_TRUE(exists(logPath()));

    script.reply(kIdYes);
    script.reply(kIdOk);
    form().OptionsLoggingDeleteClick();
    // Searched by path and not by count, since closing the last document can leave a placeholder
    // open.
    EXPECT_EQ(form().findOpenDocument(logPath().c_str(), nullptr), nullptr);  // an empty placeholder may stand
    EXPECT_FALSE(exists(logPath()));
    EXPECT_TRUE(exists(u16(other)));

    // A folder in the log's place is never removed: the error box says the log could not be deleted.
    std::filesystem::create_directory(log);
    script.reply(kIdYes);
    // No tab is open this time, so the second answer goes to the error box.
    script.reply(kIdOk);
    form().OptionsLoggingDeleteClick();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Error Deleting Log File");
    EXPECT_EQ(script.shown().back().instruction, u"Can't delete log file.");
    EXPECT_TRUE(std::filesystem::is_directory(log));
}

TEST_F(HelpCommandsTest, TheDragAndDropItemsFlipTheirBitsAndTheMenuChecksThem) {
    // The starting values are kept so that the changes can be found with an exclusive or, whatever
    // the defaults are.
    const std::uint32_t options = prg->editorConfig->Flags40;
    const std::uint32_t view = prg->interfaceSettings->Flags40;
    form().DragDropUseValidatorClick();
    form().DragDropUseToolClick();
    // The exclusive or leaves just the bits that differ from before. The check thus demands that
    // these two have flipped and that no other bit has.
    EXPECT_EQ(prg->editorConfig->Flags40 ^ options,
              prgconfigclass::kFlags40DropValidates | prgconfigclass::kFlags40DropUsesTool);
    form().DragDropViewDragDropWindowClick();
    EXPECT_EQ(prg->interfaceSettings->Flags40 ^ view, interfaceclass::kFlags40DragDropWindow);
    form().DragAndDropMenuPopup();
    // After one flip the mark has to be the opposite of the starting bit, so the same line serves
    // for both defaults.
    EXPECT_EQ(form().ui->DragDropUseValidator->isChecked(), !(options & prgconfigclass::kFlags40DropValidates));
    EXPECT_EQ(form().ui->DragDropViewDragDropWindow->isChecked(),
              !(view & interfaceclass::kFlags40DragDropWindow));
    // This command clears the bit and does not flip it, so the result is 0 whichever way the flip
    // above left it.
    form().HideDragDropWindowClick();
    EXPECT_EQ(prg->interfaceSettings->Flags40 & interfaceclass::kFlags40DragDropWindow, 0u);
}

// Builds the text from a record filled by hand, without a window, so the result does not depend on
// the machine. The first half leaves optional values out, the second fills them in.
TEST(ProgramInformation, TheBlockKeepsItsLabelsAndLeavesOutWhatIsMissing) {
    ProgramInfoRecord r;
    r.platformName = u"Linux";
    r.engineVersion = u"16.03.04";
    r.date = u"Tuesday, December 15, 2026";
    r.time = u"18:00:00";
    r.taskDialogVersion = u"16.0304 (Qt 6.4.2)";
    r.connectionType = kConnectionLan;
    r.computerName = u"host";
    r.osVersion = u"6.1.0";
    // An unknown system name drops its line from the text. By contrast, the ZOLCFGVERSION label
    // stays even though it has no value.
    r.osName = u"Unknown";
    r.pixelsPerInch = 96;
    r.appDataFolder = u"/d";
    r.docFolder = u"/p/Documentation";
    r.installFolder = u"/p";
    r.tempFolder = u"/t";
    r.messageWindowName = u"ZOL Editor Message Window";
    r.browserSourceFile = u"/t/~zol_WBSource-4711";
    // The whole text is compared, which fixes the order of the lines and the blank line before the
    // advanced part.
    EXPECT_EQ(programInformationText(r),
              u"PROGRAM NAME: Zolvane\nVERSIONSTRING: 16.03\nVERSIONINTERNALSTRING: 16.0304\nPLATFORM: Linux\n"
              u"DLLVERSIONSTRING: 16.03.04\nZOLCFGVERSION: \nDATE: Tuesday, December 15, 2026\nTIME: 18:00:00\n"
              u"EUREKALOG: NO\nPORTABLE MODE: NOT AVAILABLE\nTAdvTaskDialog: v16.0304 (Qt 6.4.2)\n"
              u"WebConnectionType: LAN\nComputerName: host\nOSVersion: 6.1.0\nPixelsPerInch: 96\n\n"
              u"--- ADVANCED ---\nAPP DATA FOLDER: /d\nDOC FOLDER: /p/Documentation\nINSTALL FOLDER: /p\n"
              u"WINDOWS TEMP FOLDER: /t\nMESSAGEWINDOWNAME: ZOL Editor Message Window\n"
              u"WB SOURCE FILENAME: /t/~zol_WBSource-4711\nISUPDATEREADYTOINSTALL: false\n");

    r.spellCheckerVersion = u"1.7.2";
    r.servicePack = u"SP1";
    r.osName = u"Debian GNU/Linux 12 (bookworm)";
    // While no update is ready the file name line is left out; with this set it follows as the
    // last line.
    r.updateReady = true;
    r.updateFileName = u"/t/update.run";
    const std::u16string text = programInformationText(r);
    // Each piece begins and ends with a line break, so it matches whole lines only, and also shows
    // which lines stand next to each other.
    for (const char16_t* line : {u"\nAddict: v1.7.2\nWebConnectionType: LAN\n", u"\nOSVersion: 6.1.0 w/SP1\n",
                                 u"\nOSName: Debian GNU/Linux 12 (bookworm)\nPixelsPerInch: 96\n",
                                 u"\nISUPDATEREADYTOINSTALL: true\nUPDATEFILENAME: /t/update.run\n"}) {
        SCOPED_TRACE(utf16ToUtf8(line));
        EXPECT_NE(text.find(line), std::u16string::npos);
    }
    // 7 is none of the named types; it has to get a name as well and falls back to "Unknown".
    for (int type : {kConnectionModem, kConnectionLan, kConnectionNone, kConnectionUnknown, 7})
        EXPECT_NE(std::u16string(connectionTypeName(type)), u"");
    EXPECT_EQ(std::u16string(connectionTypeName(0)), u"Modem");
    EXPECT_EQ(std::u16string(connectionTypeName(2)), u"None");
    EXPECT_EQ(std::u16string(connectionTypeName(7)), u"Unknown");
}

TEST_F(HelpCommandsTest, CopyProgramInfoPutsTheBlockOnTheClipboardAndSaysSo) {
    // Replaces the reading of the real system, so the lines about the machine are the same
    // wherever the test runs.
    form().SystemInformationReader = [](ProgramInfoRecord& r) {
        r.computerName = u"fake-host";
        r.osVersion = u"6.1.0-18-amd64";
        r.osName = u"Unknown";
        r.connectionType = kConnectionNone;
    };
    ModalReply ok;
    ok.result = kIdOk;
    // Shows the dialog and takes its picture before the scripted OK closes it.
    ok.fill = [this](QDialog& dialog) {
        dialog.show();
        save(dialog.grab().toImage(), "program-information.png");
    };
    script.reply(std::move(ok));
    form().CopyProgramInfoToClipboardClick();
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Information Copied");
    EXPECT_EQ(script.shown().back().instruction, u"Program information has been copied.");
    const std::u16string text = fromQString(QGuiApplication::clipboard()->text());
    // Compares only the beginning and stops at the engine's version, which comes from the engine
    // in use and is not fixed here.
    EXPECT_EQ(text.rfind(u"PROGRAM NAME: Zolvane\nVERSIONSTRING: 16.03\nVERSIONINTERNALSTRING: 16.0304\n"
                         u"PLATFORM: Linux\nDLLVERSIONSTRING: ",
                         0),
              0u);
    // The first piece ends before the number of pixels per inch, because that depends on the
    // screen.
    for (const char16_t* line : {u"\nWebConnectionType: None\nComputerName: fake-host\nOSVersion: 6.1.0-18-amd64\n"
                                 u"PixelsPerInch: ",
                                 u"\nMESSAGEWINDOWNAME: ZOL Editor Message Window\n",
                                 u"\nISUPDATEREADYTOINSTALL: false\n"}) {
        SCOPED_TRACE(utf16ToUtf8(line));
        EXPECT_NE(text.find(line), std::u16string::npos);
    }
    EXPECT_NE(text.find(u"\nAddict: v"), std::u16string::npos);  // the window's spell checker exists
}

TEST_F(HelpCommandsTest, TheHelpMenuIsTheLastMenuAndHoldsItsItems) {
    ASSERT_NE(form().ui->HelpMenu, nullptr);
    const QList<QAction*> bar = form().ui->EditorMainMenuSPX->actions();
    // A menu appears in the bar as its own action, so the last action is compared with the one of
    // the Help menu.
    EXPECT_EQ(bar.back(), form().ui->HelpMenu->menuAction());
    QStringList captions;
    for (QAction* item : form().ui->HelpMenu->actions())
        if (!item->isSeparator()) captions << item->text();
    // The captions are compared with their access key marks and in order; separators were skipped
    // above.
    EXPECT_EQ(captions, (QStringList{"&Help Contents", "&Getting Started", "Help &with Tools", "O&nline Help Contents",
                                     "Zolvane &Online", "&Links", "Check for &Updates", "Startup &Tips",
                                     "Copy Program Info to Clipboard", "&About Zolvane"}));
}

}  // namespace

namespace {

TEST_F(HelpCommandsTest, TheNewItemsKeysBelongToNoOtherCommand) {
    TZOLQEFormUi& ui = *form().ui;
    for (QAction* item : {ui.HelpContents, ui.OptionsLoggingEnable, ui.TBXItem3, ui.SettingsHTMLConfigLoad1,
                          ui.DragDropUseValidator}) {
        SCOPED_TRACE(item->text().toStdString());
        // An empty key has to be ruled out first: it would equal the empty keys of other actions,
        // and the count below would mean nothing.
        ASSERT_FALSE(item->shortcut().isEmpty());
        int holders = 0;
        // The search also finds the item itself, so one holder means that no other action of the
        // window has the key.
        for (QAction* other : form().findChildren<QAction*>())
            if (other->shortcut() == item->shortcut()) ++holders;
        EXPECT_EQ(holders, 1);
    }
    EXPECT_TRUE(ui.ViewLog->shortcut().isEmpty());  // Alt+F6 is Validate All's
}

}  // namespace
