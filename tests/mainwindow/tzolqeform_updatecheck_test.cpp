// tzolqeform_updatecheck_test.cpp - the update checks and the automatic update against the loopback HTTPS server:
// the addresses asked, the quick and the full replies, the time-out, the offer and download of an installer
// signed at test time with a key the openssl command makes, the start-up question, and the installers that must
// never run (unsigned, altered, cut short, from a plain address); with pictures of the offer, the download's
// progress and the start-up question.
#include "core/char16.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/programstart.h"
#include "platform/net/core/sslcontext.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/zoltimer.h"
#include "program/accesscontrolw_editor.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/installersigning.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/movedhttpclock.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tzolqeformtestaccess.h"
#include "web/httpclientsetup.h"
#include "web/updatecheck.h"

#include <QDialog>
#include <QDir>
#include <QStatusBar>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::u16string>& openedAddresses() {
    static std::vector<std::u16string> opened;
    return opened;
}
int32_t recordDisplayHelp(intptr_t, int32_t id, const char16_t* text, int32_t) {
    if (id == ZOLENGINE_OPEN_WITH_PROGRAM) openedAddresses().push_back(text ? text : u"");
    return 0;
}
std::int32_t& reminderDay() {
    static std::int32_t day = 0;
    return day;
}
int32_t fakeGetInteger3(int32_t id) { return id == ZOLENGINE_LAST_REMINDER_DAY ? reminderDay() : 0; }
int32_t fakeSetInteger3(int32_t, intptr_t) { return 0; }

std::string certificateFile() { return std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-cert.pem"; }
std::string keyFile() { return std::string(ZOL_NET_TEST_CERT_DIR) + "/loopback-key.pem"; }

constexpr std::int32_t kToday = 736419;

/// Reaches the window's quick check, which only the idle handler calls.
struct QuickCheck : TZOLQEFormTestAccess {
    static void run(TZOLQEFormTestAccess& form) { (form.*&QuickCheck::QuickUpdateCheck)(0); }
};

class UpdateCheckTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(maker.ok()) << "openssl could not make the maker's key";
        ASSERT_TRUE(getSslContext()->addTrustedCaFileForTests(certificateFile()));
        host.emplace(u"127.0.0.1:" + u16(std::to_string(server.port())));
        openedAddresses().clear();
        displayHelp.emplace(engineEntryPoints().ZOLDisplayHelpW, &recordDisplayHelp);
        form().UpdateChecks.updateCheckToday = [] { return kToday; };
        setBeepHook([this] { ++beeps; });
        pinKey(maker.publicPem());
        installer = "#!/bin/sh\necho \"$@\" > '" + folder_ + "/ran'\nexit 0\n";
    }
    void TearDown() override {
        setBeepHook({});
        // The download client belongs to the application: it goes with the record's test.
        if (prg && prg->updateCheck && prg->updateCheck->pendingUpdate) {
            delete prg->updateCheck->pendingUpdate->client;
            prg->updateCheck->pendingUpdate.reset();
        }
        form().freeUpdateCheckClients();
        displayHelp.reset();
        host.reset();
        server.stop();
        DocumentWindowTest::TearDown();
    }

    void pinKey(const std::string& pem) {
        KXRegistryExW& registry = *prg->globalConfig.registry;
        ASSERT_TRUE(registry.openKey((u"\\" + std::u16string(GlobalConfigClass::kSettingsKey)).c_str(), true));
        ASSERT_TRUE(registry.writeStringValue(kUpdatePublicKeyValue, utf8ToUtf16(pem)));
        registry.closeKey();
    }
    bool registryNamesUpdate() {
        KXRegistryExW& registry = *prg->globalConfig.registry;
        registry.openKey((u"\\" + std::u16string(GlobalConfigClass::kSettingsKey)).c_str(), false);
        const bool named = registry.valueExists(u"AutoUpdateFilename") || registry.valueExists(u"AutoUpdateVersion");
        registry.closeKey();
        return named;
    }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    AccessControlW_Editor& updates() { return *prg->updateCheck; }
    QString status() const { return form_->ui->StatusTextStatusBarLabel->text(); }
    std::string downloadFolder() { return utf16ToUtf8(state().tempFolder.view()); }
    std::string signedInstaller() {
        const std::string path = folder_ + "/signed.run";
        EXPECT_TRUE(maker.sign(installer, path));
        return InstallerSigningKey::readAll(path);
    }
    /// Serves reply as the full check's answer.
    void answerCheck(const std::string& reply) {
        LoopbackRoute route;
        route.body = reply;
        server.route("/php/updatecheck.php3", route);
    }
    /// Runs a full check to its end. The waits for a thread's end take as long as a loaded machine needs (the
    /// watchdog ends a hang).
    void runCheck(std::uint32_t flags = 0) {
        form().StartUpdateCheck(nullptr, flags);
        waitForEnd([&] { return !form().UpdateChecks.UpdateCheckRunning; });
    }
    /// Waits for a running download to end, and for the test of its file.
    void waitForDownload() {
        waitForEnd([&] { return !updates().isDownloading() && !updates().isCheckingUpdate(); });
    }
    /// Places bytes as the downloaded installer named in the registry and waits for the record's signature test.
    void placeDownloaded(const std::string& local, const std::string& bytes) {
        InstallerSigningKey::writeAll(local, bytes);
        ::chmod(local.c_str(), 0700);
        KXRegistryExW& registry = *prg->globalConfig.registry;
        registry.openKey((u"\\" + std::u16string(GlobalConfigClass::kSettingsKey)).c_str(), true);
        registry.writeStringValue(u"AutoUpdateFilename", u16(local));
        registry.writeInteger(u"AutoUpdateVersion", 160400);
        registry.closeKey();
        updates().setPendingUpdate(u16(local).c_str(), 160400);
    }
    void waitForCheck() { waitForEnd([&] { return !updates().isCheckingUpdate(); }); }
    /// The captions of the dialogs shown so far.
    std::vector<std::u16string> captions() const {
        std::vector<std::u16string> texts;
        for (const ModalDialogRecord& record : script.shown()) texts.push_back(record.caption);
        return texts;
    }
    static ModalReply shot(int result, const char* name) {
        ModalReply reply;
        reply.result = result;
        reply.fill = [name](QDialog& dialog) {
            dialog.adjustSize();
            const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
            ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
            EXPECT_TRUE(dialog.grab().save(shots.filePath(QString::fromLatin1(name))));
        };
        return reply;
    }

    LoopbackServer server{certificateFile(), keyFile()};
    TempFolder keys{"zolkeys"};
    InstallerSigningKey maker{keys.path(), "maker"};
    std::optional<MakerHostGuard> host;
    std::optional<ValueGuard<decltype(&ZOLDisplayHelpW)>> displayHelp;
    std::string installer;
    int beeps = 0;
};

}  // namespace

TEST(UpdateCheckAddresses, CarryTheVersionConfigurationAndCallersFlags) {
    EXPECT_EQ(quickUpdateCheckUrl(u"maker.example"),
              u"https://maker.example/php/quickupdatecheck.php?majorv=V160&minorv=160304&r=0&f=0");
    EXPECT_EQ(updateCheckUrl(u"maker.example", StrStoreW(u"My config/2"), 0x43 | kUpdateCheckAlwaysSent),
              u"https://maker.example/php/updatecheck.php3?version=16.0304&configversion=My+config%2F2&flags=2755"
              u"&force=1");
    EXPECT_EQ(updateCheckUrl(u"maker.example", StrStoreW(u"NA"), 0x60),
              u"https://maker.example/php/updatecheck.php3?version=16.0304&configversion=NA&flags=96&force=0");
    EXPECT_EQ(quickUpdateCheckUrl(u""), u"");
    EXPECT_EQ(updateCheckUrl(u"", StrStoreW(u"NA"), 0), u"");
}

TEST(UpdateCheckReplies, QuickRepliesAreReadUpToTheFirstDoubleColonWithin512Bytes) {
    const struct {
        std::string reply;
        bool found, beep, messageBox, freeUpdate;
        std::u16string message;
    } cases[] = {
        {"x:BEEP::Hello", true, true, false, false, u"Hello"},  // the token part keeps ":BEEP:"
        {":MSGBOX:FREEUPDATEAVAIL::New", true, false, true, true, u"New"},  // one ":" serves both tokens
        {":MSGBOX::FREEUPDATEAVAIL::x", true, false, true, false, u"FREEUPDATEAVAIL::x"},
        {":FREEUPDATEAVAIL:BEEP::y", true, true, false, true, u"y"},
        {"BEEP:MSGBOX::z", true, false, true, false, u"z"},  // "BEEP" without its leading ":"
        {"no marks at all", false, false, false, false, u""},
        {"::" + std::string(600, 'a'), true, false, false, false, std::u16string(510, u'a')},
        {std::string(511, 'b') + "::late", false, false, false, false, u""},  // the second ":" lies past the cut
        {std::string("\xff\x00::<b>bin\x01", 11), true, false, false, false, u"<b>bin\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 40));
        const QuickUpdateReply reply = parseQuickUpdateReply(c.reply);
        EXPECT_EQ(reply.found, c.found);
        EXPECT_EQ(reply.beep, c.beep);
        EXPECT_EQ(reply.messageBox, c.messageBox);
        EXPECT_EQ(reply.freeUpdate, c.freeUpdate);
        EXPECT_EQ(reply.message, c.message);
    }
    EXPECT_EQ(updateDownloadProgressText(123456, -1), u"Downloading software update (123.46 kB).");
    EXPECT_EQ(updateDownloadProgressText(0, 2048000), u"Downloading software update (0.00/2048.00 kB).");
}

TEST_F(UpdateCheckTest, TheQuickCheckAsksOnlyWhenDueAndItsReplyShowsTheNotice) {
    engineEntryPoints().ZOLGetInteger3EZ = &fakeGetInteger3;
    engineEntryPoints().ZOLSetInteger3 = &fakeSetInteger3;
    LoopbackRoute route;
    route.body = "x:BEEP:FREEUPDATEAVAIL::A new version is out.";
    server.route("/php/quickupdatecheck.php", route);
    settings().QuickUpdateCheckDays = 7;
    settings().Flags5 &= ~interfaceclass::kFlags5AutoUpdate;  // no follow-up check here

    // Asked 3 days ago: nothing is sent, but the reminder still follows the engine's day number.
    settings().QuickUpdateCheckLastDate_kedV160 = kToday - 3;
    reminderDay() = kToday - 14;
    state().runFlags.fetch_and(~volatileclass::kRunSuggestUpdateCheck);
    QuickCheck::run(form());
    EXPECT_FALSE(form().UpdateChecks.QuickUpdateSlot.client);
    EXPECT_TRUE(state().runFlags.load() & volatileclass::kRunSuggestUpdateCheck);
    reminderDay() = kToday - 13;
    state().runFlags.fetch_and(~volatileclass::kRunSuggestUpdateCheck);
    QuickCheck::run(form());
    EXPECT_FALSE(state().runFlags.load() & volatileclass::kRunSuggestUpdateCheck);

    // Started quietly, or switched off: nothing is sent either.
    settings().QuickUpdateCheckLastDate_kedV160 = kToday - 8;
    state().runFlags.fetch_or(volatileclass::kRunQuiet);
    QuickCheck::run(form());
    EXPECT_FALSE(form().UpdateChecks.QuickUpdateSlot.client);
    state().runFlags.fetch_and(~volatileclass::kRunQuiet);
    settings().Flags4 &= ~interfaceclass::kFlags4QuickUpdateCheck;
    QuickCheck::run(form());
    EXPECT_FALSE(form().UpdateChecks.QuickUpdateSlot.client);
    settings().Flags4 |= interfaceclass::kFlags4QuickUpdateCheck;
    EXPECT_TRUE(server.requests().empty());

    // Due (a date in the future counts by its distance too): asked, and the reply is acted on.
    settings().QuickUpdateCheckLastDate_kedV160 = kToday + 8;
    QuickCheck::run(form());
    waitForEnd([&] { return status() == QStringLiteral("A new version is out."); });
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /php/quickupdatecheck.php?majorv=V160&minorv=160304&r=0&f=0 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("User-Agent: Zolvane Update Check\r\n"), std::string::npos);
    EXPECT_EQ(settings().QuickUpdateCheckLastDate_kedV160, kToday);
    EXPECT_TRUE(settings().Flags5 & interfaceclass::kFlags5FreeUpdate);
    EXPECT_EQ(beeps, 1);
    // The idle handler frees the finished client.
    form().freeFinishedQuickUpdateClient();
    EXPECT_FALSE(form().UpdateChecks.QuickUpdateSlot.client);

    // Without a host nothing is asked.
    host.emplace(u"");
    settings().QuickUpdateCheckLastDate_kedV160 = 0;
    QuickCheck::run(form());
    EXPECT_FALSE(form().UpdateChecks.QuickUpdateSlot.client);
}

TEST_F(UpdateCheckTest, AQuickReplyWithAFreeUpdateStartsAQuietFullCheck) {
    settings().Flags5 |= interfaceclass::kFlags5AutoUpdate;
    answerCheck("");
    form().ParseUpdateReply(parseQuickUpdateReply(":FREEUPDATEAVAIL::Update"));
    EXPECT_TRUE(form().UpdateChecks.UpdateCheckRunning);
    waitForEnd([&] { return !server.requests().empty(); });
    EXPECT_NE(server.requests()[0].find("flags=100992&force=0"), std::string::npos);  // 0x8000 | 0x10000 | 0xA80
    waitForEnd([&] { return !form().UpdateChecks.UpdateCheckRunning; });
    // A reply without "::" keeps the date and the notice, and the bit stays as it was.
    settings().QuickUpdateCheckLastDate_kedV160 = 5;
    settings().Flags5 &= ~interfaceclass::kFlags5AutoUpdate;
    form().ParseUpdateReply(parseQuickUpdateReply("garbage"));
    EXPECT_EQ(settings().QuickUpdateCheckLastDate_kedV160, 5);
    EXPECT_TRUE(script.shown().empty());
}

// One reply shows at most one dialog and opens at most one web address, the first of each; the rest are ignored
// with a line in the log.
TEST_F(UpdateCheckTest, AFullReplyShowsOneDialogAndOpensOneWebAddress) {
    answerCheck("KXTDINFOSETFOOTERWARNING=Beware\\nof <b>this</b>\r\n"
                "DISPLAYQUESTIONMESSAGE=Open the page?\n"
                "GOTOURL=https://maker.example/first\n"
                "displayinfomessage=<i>plain</i> text\r"
                "gotourl=javascript:alert(1)\n"
                "GOTOURL=file:///etc/passwd\n"
                "SOMEUNKNOWNKEY=1\n"
                "GotoUrl=http://maker.example/second\n");
    for (const int answer : {kIdNo, kIdYes}) {
        SCOPED_TRACE(answer);
        script.reply(answer);
        openedAddresses().clear();
        testing::internal::CaptureStderr();
        runCheck();
        const std::string log = testing::internal::GetCapturedStderr();
        // No skips the first address, so the second is the first opened; after Yes the second is one too many.
        const std::u16string expected = answer == kIdYes ? u"https://maker.example/first" : u"http://maker.example/second";
        EXPECT_EQ(openedAddresses(), std::vector<std::u16string>{expected});
        EXPECT_NE(log.find("ignored a second dialog: displayinfomessage=<i>plain</i> text"), std::string::npos) << log;
        EXPECT_EQ(log.find("ignored a second address") != std::string::npos, answer == kIdYes) << log;
    }
    const std::vector<ModalDialogRecord>& shown = script.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, u"Zolvane: Update Check Question");
    EXPECT_EQ(shown[0].text, u"Open the page?");
    EXPECT_EQ(shown[0].footerIcon, 1);
    EXPECT_EQ(shown[0].footer, u"Beware<br>of &lt;b&gt;this&lt;/b&gt;");  // escaped: the reply is plain text
    EXPECT_EQ(shown[1].caption, u"Zolvane: Update Check Question");

    // A hostile reply of hundreds of dialogs and addresses: one of each, every other one a line in the log.
    std::string flood;
    for (int i = 0; i < 300; ++i) flood += "DISPLAYERRORMESSAGE=message " + std::to_string(i) + "\n";
    for (int i = 0; i < 103; ++i) flood += "GOTOURL=https://maker.example/" + std::to_string(i) + "\n";
    answerCheck(flood);
    script.reply(kIdOk);
    openedAddresses().clear();
    testing::internal::CaptureStderr();
    runCheck();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].text, u"message 0");
    EXPECT_EQ(openedAddresses(), std::vector<std::u16string>{u"https://maker.example/0"});
    const auto count = [&log](const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("ignored a second dialog"), 299u);
    EXPECT_EQ(count("ignored a second address"), 102u);
    EXPECT_EQ(status(), QStringLiteral("Update check complete."));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rfind("GET /php/updatecheck.php3?version=16.0304&configversion=", 0), 0u);
    EXPECT_NE(requests[0].find("&flags=68224&force=0 HTTP/1.1\r\n"), std::string::npos);  // 0x10000 | 0xA80
}

TEST_F(UpdateCheckTest, AHugeOrJunkReplyIsReadWithoutHarm) {
    // 1 MB of repeated and unknown keys, binary bytes and markup: the last value of a key counts, nothing shows.
    std::string reply;
    while (reply.size() < 1024 * 1024)
        reply += "AU_DESC=<script>x</script>\nAU_VERSION=17x\nUNKNOWN=\x01\x02\xff\xfe\n\n";
    reply += "au_desc=last\nAU_VERSION=99999999999999999999\n";
    answerCheck(reply);
    runCheck();
    EXPECT_TRUE(script.shown().empty());
    ASSERT_TRUE(updates().pendingUpdate);
    EXPECT_EQ(updates().pendingUpdate->description.toU16String(), u"last");
    EXPECT_EQ(updates().pendingUpdate->version, 0);  // out of range
    EXPECT_TRUE(updates().pendingUpdate->downloadUrl.isEmpty());
    updates().pendingUpdate.reset();

    // Beyond the reply's cap the transfer fails: nothing is read, and the time-out reports it.
    answerCheck(std::string(kFullReplyCap + 1, 'a'));
    runCheck();
    EXPECT_TRUE(script.shown().empty());
    EXPECT_FALSE(updates().pendingUpdate);
    EXPECT_TRUE(form().UpdateChecks.UpdateCheckTimer);
}

TEST_F(UpdateCheckTest, AFailedCheckIsReportedByItsTimeOutAndASecondStartWaits) {
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.route("/php/updatecheck.php3", missing);
    form().StartUpdateCheck(nullptr, 0);
    EXPECT_TRUE(form().UpdateChecks.UpdateCheckRunning);
    form().StartUpdateCheck(nullptr, 0);
    EXPECT_EQ(status(), QStringLiteral("Already checking for updates."));
    EXPECT_EQ(beeps, 1);
    waitForEnd([&] { return !form().UpdateChecks.UpdateCheckRunning; });
    EXPECT_TRUE(script.shown().empty());  // a 404 shows nothing at once
    ASSERT_TRUE(form().UpdateChecks.UpdateCheckTimer);
    EXPECT_EQ(form().UpdateChecks.UpdateCheckTimer->interval(), 20000);
    script.reply(kIdOk);
    form().UpdateChecks.UpdateCheckTimer->fire();
    ASSERT_EQ(captions(), std::vector<std::u16string>{u"Zolvane: Update Check Failed"});
    EXPECT_EQ(script.shown()[0].instruction, u"A problem occurred performing the update check.");
    EXPECT_EQ(script.shown()[0].text.find(u"No update host"), std::u16string::npos);
    EXPECT_FALSE(form().UpdateChecks.UpdateCheckSlot1.client);

    // Without the maker's host a check the user asks for fails at once, saying that no host is set (no network
    // fault), and "Checking for updates..." does not stay; a quiet one says nothing.
    host.emplace(u"");
    script.reply(kIdOk);
    form().StartUpdateCheck(nullptr, 0);
    ASSERT_EQ(captions().size(), 2u);
    EXPECT_EQ(script.shown()[1].text, TZOLQEFormTestAccess::kNoUpdateHostText);
    EXPECT_EQ(status(), QString());
    form().StartUpdateCheck(nullptr, kUpdateCheckQuiet);
    EXPECT_EQ(captions().size(), 2u);
    EXPECT_FALSE(form().UpdateChecks.UpdateCheckRunning);
}

TEST_F(UpdateCheckTest, AnOfferedInstallerIsDownloadedVerifiedAndRunOnlyAfterYes) {
    LoopbackRoute download;
    download.body = signedInstaller();
    // Half way the server waits for the test: the download is seen midway however slowly the machine runs.
    download.holdAfterBytes = static_cast<int>(download.body.size() / 2);
    server.route("/dl/zolvane-setup%201.run", download);
    answerCheck("AU_DNLOADURL=" + server.url("/dl/zolvane-setup%201.run?x=1#top") +
                "\nAU_VERSION=160400\nAU_DESC=Faster checks and fixes.\n");
    settings().Flags5 |= interfaceclass::kFlags5AutoUpdate;
    script.reply(shot(kIdYes, "update-offer.png"));
    script.reply(kIdYes);  // the question after the download
    runCheck();
    ASSERT_EQ(captions(), std::vector<std::u16string>{u"Update Available"});
    const ModalDialogRecord& offer = script.shown()[0];
    EXPECT_EQ(offer.text, u"Faster checks and fixes.");
    EXPECT_EQ(offer.verificationText, u"Disable automatic updates");
    ASSERT_TRUE(updates().isDownloading());
    const std::string local = downloadFolder() + "/zolvane-setup_1.run";
    EXPECT_EQ(updates().pendingUpdate->localFile.toU16String(), u16(local));
    EXPECT_TRUE(settings().Flags5 & interfaceclass::kFlags5FreeUpdate);

    // The progress in the status bar, once part of the file has come.
    waitForEnd([&] {
        std::error_code error;
        return fs::file_size(local, error) >= download.body.size() / 2 && !error;
    });
    ASSERT_TRUE(updates().isDownloading());
    // A plain text replaces the navy note only once that note has stood for 2 s.
    std::uint64_t ticks = 1000000;
    form().StatusLine.statusTicks = [&] { return ticks; };
    form().showStatusMessage(u"Downloading software update now.", TZOLQEFormTestAccess::kStatusNotice);
    ticks += 2500;
    onUpdateDownloadProgress(updates());
    SCOPED_TRACE(status().toStdString());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Downloading software update (0.")));
    EXPECT_TRUE(status().endsWith(QStringLiteral("kB).")));
    form().resize(700, 300);
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    EXPECT_TRUE(form().statusBar()->grab().save(shots.filePath(QStringLiteral("update-download-progress.png"))));
    struct stat info {};
    ASSERT_EQ(::lstat(local.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(server.requests().back().find("User-Agent: Zolvane Auto Updater\r\n"), std::string::npos);

    server.releaseHeldAnswers();
    waitForDownload();
    ASSERT_EQ(captions().size(), 2u);
    EXPECT_EQ(captions()[1], u"Download Complete");
    EXPECT_EQ(script.shown()[1].instruction, u"The update has been downloaded. Update now?");
    EXPECT_TRUE(registryNamesUpdate());
    waitForEnd([&] { return fs::exists(folder_ + "/ran"); });
    EXPECT_EQ(InstallerSigningKey::readAll(folder_ + "/ran"), "/SILENT /SUPPRESSMSGBOXES /LAUNCH=TRUE\n");
}

TEST_F(UpdateCheckTest, ABadDownloadNeverRuns) {
    const std::string good = signedInstaller();
    std::string altered = good;
    altered[12] ^= 0x20;
    LoopbackRoute route;
    struct Case {
        const char* name;
        LoopbackRoute route;
        const char16_t* statusText;  ///< null: not checked
    };
    std::vector<Case> cases;
    route.body = installer;
    cases.push_back({"unsigned", route, nullptr});
    route.body = altered;
    cases.push_back({"altered", route, nullptr});
    route.body = good;
    route.closeMidBody = true;
    cases.push_back({"cut", route, nullptr});
    // Signed, but as the running version: the host's "newer" is not what the maker signed.
    ASSERT_TRUE(maker.sign(installer, folder_ + "/older.run", 160304));
    route = LoopbackRoute{};
    route.body = InstallerSigningKey::readAll(folder_ + "/older.run");
    cases.push_back({"older", route, nullptr});
    route = LoopbackRoute{};
    route.status = 404;
    route.reason = "Not Found";
    cases.push_back({"missing", route, u"Update download failed (HTTP status code 404)."});
    route = LoopbackRoute{};
    route.status = 302;
    route.location = "http://127.0.0.1:9/plain.run";
    cases.push_back({"plain", route, nullptr});
    settings().Flags5 |= interfaceclass::kFlags5AutoUpdate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/dl/") + c.name + ".run";
        server.route(path, c.route);
        answerCheck("AU_DNLOADURL=" + server.url(path) + "\nAU_VERSION=160400\nAU_DESC=d\n");
        script.reply(kIdYes);
        runCheck();
        waitForDownload();
        EXPECT_EQ(script.remaining(), 0u);
        EXPECT_EQ(captions().back(), u"Update Available");  // no offer to run it
        if (c.statusText) {
            EXPECT_EQ(status(), QString::fromStdU16String(c.statusText));
        }
        EXPECT_FALSE(fs::exists(downloadFolder() + "/" + c.name + ".run"));
        EXPECT_FALSE(registryNamesUpdate());
        EXPECT_FALSE(fs::exists(folder_ + "/ran"));
    }
}

TEST_F(UpdateCheckTest, TheOfferFollowsTheVersionTheAddressAndTheUsersAnswer) {
    settings().Flags5 |= interfaceclass::kFlags5AutoUpdate | interfaceclass::kFlags5FreeUpdate;
    const std::string https = server.url("/dl/setup.run");
    // Not newer: the record goes without a dialog and the available bit with it.
    answerCheck("AU_DNLOADURL=" + https + "\nau_version=160304\n");
    runCheck();
    EXPECT_FALSE(updates().pendingUpdate);
    EXPECT_FALSE(settings().Flags5 & interfaceclass::kFlags5FreeUpdate);
    // Older than any installer: left alone, nothing offered.
    answerCheck("AU_DNLOADURL=" + https + "\nAU_VERSION=149000\n");
    runCheck();
    ASSERT_TRUE(updates().pendingUpdate);
    EXPECT_EQ(updates().pendingUpdate->version, 149000);
    updates().pendingUpdate.reset();
    // A plain http address is no download address.
    answerCheck("AU_DNLOADURL=http://127.0.0.1/dl/setup.run\nAU_VERSION=170000\n");
    runCheck();
    ASSERT_TRUE(updates().pendingUpdate);
    EXPECT_TRUE(updates().pendingUpdate->downloadUrl.isEmpty());
    updates().pendingUpdate.reset();
    // Names the download folder cannot take: no file is made, nothing is fetched.
    for (const char* name : {"/dl/", "/dl/..", "/dl/%2E%2E", "/dl/a%2Fb.run", "/dl/a%5Cb.run", "/dl/."}) {
        SCOPED_TRACE(name);
        answerCheck("AU_DNLOADURL=" + server.url(name) + "\nAU_VERSION=170000\n");
        script.reply(kIdYes);
        runCheck();
        EXPECT_FALSE(updates().pendingUpdate);
        EXPECT_FALSE(updates().isDownloading());
    }
    EXPECT_EQ(script.shown().size(), 6u);
    // The box ticked and No: no download, and automatic updates are off.
    answerCheck("AU_DNLOADURL=" + https + "\nAU_VERSION=170000\n");
    ModalReply declined;
    declined.result = kIdNo;
    declined.verificationChecked = true;
    script.reply(declined);
    runCheck();
    EXPECT_FALSE(updates().pendingUpdate);
    EXPECT_FALSE(settings().autoUpdateEnabled());
    EXPECT_EQ(server.requests().size(), 10u);  // the checks only
}

TEST_F(UpdateCheckTest, TheStartUpQuestionRunsDeletesOrDropsTheDownloadedInstaller) {
    const std::string local = downloadFolder() + "/setup.run";
    const auto place = [&](const std::string& bytes) {
        placeDownloaded(local, bytes);
        waitForCheck();
    };
    const std::string good = signedInstaller();

    place(good);
    script.reply(shot(kOfferDeleteUpdate, "update-startup-question.png"));
    EXPECT_FALSE(offerDownloadedUpdate(kOfferAtStartup));
    ASSERT_EQ(captions(), std::vector<std::u16string>{u"Update Now?"});
    const ModalDialogRecord& question = script.shown()[0];
    EXPECT_EQ(question.instruction, u"A previously downloaded update is waiting to be installed. Install it now?");
    ASSERT_FALSE(question.buttons.empty());
    EXPECT_EQ(question.buttons[0].caption, u"Delete Update");
    EXPECT_FALSE(fs::exists(local));
    EXPECT_FALSE(registryNamesUpdate());

    place(good);
    script.reply(kIdNo);
    EXPECT_FALSE(offerDownloadedUpdate(kOfferAtStartup));
    EXPECT_TRUE(fs::exists(local));

    // Altered after the download: deleted with its values before anything is asked.
    std::string altered = good;
    altered[3] ^= 0x01;
    place(altered);
    EXPECT_FALSE(offerDownloadedUpdate(kOfferAtStartup));
    EXPECT_EQ(captions().size(), 2u);
    EXPECT_FALSE(fs::exists(local));
    EXPECT_FALSE(registryNamesUpdate());

    // Another key pinned: the maker's installer is no longer trusted.
    place(good);
    const InstallerSigningKey other(keys.path(), "other");
    ASSERT_TRUE(other.ok());
    pinKey(other.publicPem());
    EXPECT_FALSE(offerDownloadedUpdate(kOfferBeforeCheck));
    EXPECT_FALSE(fs::exists(local));
    pinKey(maker.publicPem());

    // Yes runs it, and the start-up ends for it.
    place(good);
    script.reply(kIdYes);
    EXPECT_TRUE(offerDownloadedUpdate(kOfferAtStartup));
    waitForEnd([&] { return fs::exists(folder_ + "/ran"); });
    EXPECT_EQ(captions().size(), 3u);
}

// A download that trickles passes the stall rule; its total time limit (the setting) ends it with the usual failure
// text, and the partly written file goes. The clock is moved on once part of the file has come.
TEST_F(UpdateCheckTest, ADownloadThatTricklesEndsAtItsTotalTimeLimit) {
    LoopbackRoute slow;
    // Long enough that it cannot end before the clock moves, however loaded the machine (the bytes are never read
    // as an installer: the limit ends the download first).
    slow.body.assign(20000, 'x');
    slow.trickleMs = 20;
    server.route("/dl/slow.run", slow);
    answerCheck("AU_DNLOADURL=" + server.url("/dl/slow.run") + "\nAU_VERSION=160400\nAU_DESC=d\n");
    settings().Flags5 |= interfaceclass::kFlags5AutoUpdate;
    {
        KXRegistryExW& registry = *prg->globalConfig.registry;
        ASSERT_TRUE(registry.openKey((u"\\" + std::u16string(GlobalConfigClass::kSettingsKey)).c_str(), true));
        ASSERT_TRUE(registry.writeInteger(kUpdateDownloadTimeLimitValue, 60));
        registry.closeKey();
    }
    const MovedHttpClock clock;
    script.reply(kIdYes);
    runCheck();
    ASSERT_TRUE(updates().isDownloading());
    const std::string local = downloadFolder() + "/slow.run";
    waitForEnd([&] { return fs::exists(local) && fs::file_size(local) > 10; });
    MovedHttpClock::moveOn(61000);
    waitForDownload();
    EXPECT_TRUE(status().startsWith(QStringLiteral("Update download failed ("))) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("took too long"))) << status().toStdString();
    EXPECT_FALSE(fs::exists(local));
    EXPECT_FALSE(registryNamesUpdate());
    EXPECT_EQ(captions(), std::vector<std::u16string>{u"Update Available"});
}

// What runs is the file that was verified: a file put in its place between the test and the start never runs.
TEST_F(UpdateCheckTest, TheInstallerRunsFromTheFileThatWasVerified) {
    const std::string local = downloadFolder() + "/setup.run";
    const std::string good = signedInstaller();
    InstallerSigningKey::writeAll(local, good);
    ::chmod(local.c_str(), 0700);
    updates().setPendingUpdate(u16(local).c_str(), 160400);
    waitForCheck();
    std::string started, argv0;
    setProgramSpawner([&](const std::string& program, const std::vector<std::string>& arguments,
                          const std::string&) {
        // Another file takes the installer's name once it was tested.
        InstallerSigningKey::writeAll(local + ".swap", "#!/bin/sh\necho swapped\n");
        std::filesystem::rename(local + ".swap", local);
        started = InstallerSigningKey::readAll(program);
        argv0 = arguments.empty() ? std::string() : arguments[0];
        return 0;
    });
    script.reply(kIdYes);
    const bool ran = offerDownloadedUpdate(kOfferBeforeCheck);
    setProgramSpawner({});
    EXPECT_TRUE(ran);
    EXPECT_EQ(started, good);
    EXPECT_EQ(argv0, local);

    // An installer signed as a version that is not newer than the running one is never offered.
    ASSERT_TRUE(maker.sign(installer, local, 160304));
    updates().setPendingUpdate(u16(local).c_str(), 160400);
    waitForCheck();
    EXPECT_FALSE(offerDownloadedUpdate(kOfferBeforeCheck));
    EXPECT_EQ(captions().size(), 1u);
    EXPECT_FALSE(fs::exists(local));
}

// Nothing holds the pending record across an event loop: a record freed (as an update reply or a download's end
// frees it) while its file is hashed, or while its question is open, is never used again, and nothing runs.
TEST_F(UpdateCheckTest, APendingUpdateFreedWhileItsFileIsTestedOrOfferedIsNeverUsedAgain) {
    const std::string local = downloadFolder() + "/setup.run";
    const std::string good = signedInstaller();
    const auto freeRecord = [this] {
        ASSERT_TRUE(updates().pendingUpdate);
        updates().pendingUpdate.reset();
    };

    // Freed by an event delivered while the file is tested: no offer comes, and the test's result goes nowhere.
    placeDownloaded(local, good);
    QTimer::singleShot(0, freeRecord);
    EXPECT_FALSE(offerDownloadedUpdate(kOfferBeforeCheck));   // not yet known valid: nothing is asked
    ASSERT_TRUE(waitUntil([&] { return !updates().pendingUpdate; }));
    pumpMessages();
    EXPECT_TRUE(captions().empty());

    // Freed while the question is open: the Yes that follows starts nothing.
    placeDownloaded(local, good);
    waitForCheck();
    ASSERT_TRUE(updates().hasValidUpdate());
    ModalReply yes;
    yes.result = kIdYes;
    yes.fill = [&](QDialog&) { freeRecord(); };
    script.reply(yes);
    int starts = 0;
    setProgramSpawner([&](const std::string&, const std::vector<std::string>&, const std::string&) {
        ++starts;
        return 0;
    });
    EXPECT_FALSE(offerDownloadedUpdate(kOfferBeforeCheck));
    setProgramSpawner({});
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(captions(), std::vector<std::u16string>{u"Update Now?"});

    // Replaced by another record meanwhile: the answer was not about that one, and it is left alone.
    placeDownloaded(local, good);
    waitForCheck();
    ModalReply replaced;
    replaced.result = kOfferDeleteUpdate;
    replaced.fill = [&](QDialog&) {
        placeDownloaded(local, good);
        waitForCheck();
    };
    script.reply(replaced);
    EXPECT_FALSE(offerDownloadedUpdate(kOfferAtStartup));
    EXPECT_TRUE(updates().hasValidUpdate());
    EXPECT_TRUE(fs::exists(local));
}
