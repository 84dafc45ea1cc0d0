// topenfromwebform_test.cpp - the open-from-web window: address normalising, seeded and upgraded histories,
// the request it builds, and passwords that never show and never go to the registry as typed.
#include "web/topenfromwebform.h"

#include "document/fileinfoextraclass.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "program/interfaceclass.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/programtest.h"
#include "web/httpclientsetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::u16string u16(const char* text) { return fromQString(QString::fromUtf8(text)); }

}  // namespace

class OpenFromWebFormTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        clearOpenFromWebHistories();
    }
    void TearDown() override {
        clearOpenFromWebHistories();
        ProgramTest::TearDown();
    }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    KXRegistryExW& registry() { return *prg->globalConfig.registry; }
    /// The raw values of a stored history key.
    std::vector<std::u16string> storedValues(const char16_t* key) {
        std::vector<std::u16string> values;
        registry().setRootKey(RegistryRoot::CurrentUser);
        if (!registry().openKey(key, false)) return values;
        std::int32_t count = 0;
        registry().readInteger(u"NumberOfStrings", count, 0);
        for (std::int32_t i = 0; i < count; ++i) {
            StrStoreW value;
            const std::u16string name = u"String" + fromQString(QString::number(i));
            if (registry().readString(name.c_str(), value, 0)) values.push_back(value.toU16String());
        }
        registry().close();
        return values;
    }
    /// Shows the window through the modal layer, lets fill type into it and presses OK.
    int runDialog(TOpenFromWebForm& form, const std::function<void(TOpenFromWebForm&)>& fill) {
        ModalReplyScript script;
        script.reply({QDialog::Accepted, {}, {}, [&](QDialog& dialog) {
                          auto& window = static_cast<TOpenFromWebForm&>(dialog);
                          window.show();
                          fill(window);
                          window.OKBtn->click();
                      }});
        const int result = ModalReplyLayer::exec(form, ModalKind::Form);
        shown = script.shown();
        return result;
    }
    std::vector<ModalDialogRecord> shown;
};

TEST(OpenFromWebAddress, TrimsAndAddsTheSchemeOnlyWhenThereIsNone) {
    const std::u16string huge = u"example.com/" + std::u16string(100 * 1024, u'a');
    const struct {
        std::u16string typed;
        std::u16string expected;
    } cases[] = {
        {u"  example.com/a b  ", u"http://example.com/a b"},
        {u"HTTPS://Example.com/", u"HTTPS://Example.com/"},
        {u"http://user:secret@example.com/", u"http://user:secret@example.com/"},
        {u"user@example.com", u"http://user@example.com"},
        {u"httpbin.org/get", u"http://httpbin.org/get"},
        {u16("b\u00fccher.example/\u00e9"), u16("http://b\u00fccher.example/\u00e9")},
        {huge, u"http://" + huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toQString(c.typed).left(60).toStdString());
        EXPECT_EQ(normalizeWebAddress(c.typed), c.expected);
    }
}

TEST(OpenFromWebAddress, TheHistoryKeepsAnAddressWithoutItsPassword) {
    const struct {
        std::u16string address;
        std::u16string remembered;
    } cases[] = {
        {u"http://user:secret@example.com/", u"http://user@example.com/"},
        {u"https://u:p:q@h:8080/x?y=z@w", u"https://u@h:8080/x?y=z@w"},
        {u"https://:secret@example.com", u"https://example.com"},
        {u"http://user@example.com/", u"http://user@example.com/"},
        {u"http://example.com/a:b@c", u"http://example.com/a:b@c"},
        {u"http://example.com:8080/", u"http://example.com:8080/"},
        {u"http://a:b@c@example.com/", u"http://a@example.com/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toQString(c.address).toStdString());
        EXPECT_EQ(addressToRemember(c.address), c.remembered);
    }
}

TEST(OpenFromWebAgents, TheUpgradeAppendsTheGroupsNewerThanTheStamp) {
    const struct {
        std::int32_t stamp;
        std::uint32_t added;
    } cases[] = {{0, 18},      {90229, 18},  {90230, 16},  {110109, 16}, {110110, 10},
                 {131028, 10}, {131029, 4},  {150208, 4},  {150209, 1},  {159899, 1}, {159900, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        StringArrayStoreW agents;
        agents.addStringEx2(u"My agent", nullptr, 0);
        agents.Version = c.stamp;
        EXPECT_EQ(upgradeAgentHistory(agents), c.added > 0);
        ASSERT_EQ(agents.count(), 1 + c.added);
        EXPECT_EQ(agents.getString(0)->view(), u"My agent");
        EXPECT_EQ(agents.Version, std::max(c.stamp, kAgentsVersion));
        if (c.added) {
            EXPECT_EQ(agents.getString(agents.count() - 1)->view(),
                      u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                      u"Chrome/46.0.2486.0 Safari/537.36 Edge/13.10586");
        }
    }
    // A list with a maximum makes room first; an entry already present moves to the end instead of doubling.
    StringArrayStoreW full;
    full.maxCount = 20;
    for (int i = 0; i < 20; ++i) full.addStringEx2(fromQString(QString::number(i)).c_str(), nullptr, 0x20);
    full.addStringEx2(u"(not specified)", nullptr, 0);
    full.Version = 0;
    upgradeAgentHistory(full);
    EXPECT_EQ(full.count(), 8u - 1u + 18u);  // 8 kept, one of them moved to the end
    EXPECT_EQ(full.countStringNoCase(u"(not specified)"), 1);
}

TEST_F(OpenFromWebFormTest, AnEmptyRegistrySeedsEveryBoxAndAFullOneLoadsWhole) {
    {
        // Without the maker's host no address is offered; with one, its home page.
        TOpenFromWebForm bare;
        EXPECT_EQ(bare.URLCombo->currentText(), QString());
        EXPECT_EQ(bare.URLCombo->count(), 0);
    }
    {
        // The agent history was seeded by the first form, before the host was set.
        StrStoreW second;
        getDefaultAgent(second, kDefaultAgent | kDefaultAgentWithoutVersion);
        const MakerHostGuard host(u"maker.example");
        TOpenFromWebForm form;
        EXPECT_EQ(form.URLCombo->currentText(), QStringLiteral("https://maker.example/zolvane/?source=Zolvane"));
        EXPECT_EQ(form.AgentCombo->currentText(), toQString(second));
        EXPECT_EQ(form.LangCombo->currentText(), QStringLiteral("(not specified)"));
        EXPECT_EQ(form.LangCombo->count(), 11);
        EXPECT_EQ(form.LangCombo->itemText(10), QStringLiteral("de"));
        EXPECT_EQ(form.PostDataCombo->currentText(), QStringLiteral("(none)"));
        EXPECT_EQ(form.UsernameCombo->currentText(), QString());
        EXPECT_EQ(openFromWebHistories().languages.Version, kLanguagesVersion);
        EXPECT_EQ(openFromWebHistories().agents.Version, kAgentsVersion);
    }
    // The upgraded agents were saved at once.
    EXPECT_FALSE(storedValues(kOpenFromWebAgentsKey).empty());

    // A thousand addresses, an empty value among them.
    StringArrayStoreW many;
    for (int i = 0; i < 1000; ++i)
        many.addStringEx2(fromQString(i == 500 ? QString() : QStringLiteral("http://h%1/").arg(i)).c_str(), nullptr,
                          StringArrayStoreW::kAppend | StringArrayStoreW::kAcceptEmpty);
    ASSERT_TRUE(many.saveToRegistry(&registry(), RegistryRoot::CurrentUser, kOpenFromWebUrlsKey, -2, 0));
    TOpenFromWebForm form;
    EXPECT_EQ(form.URLCombo->count(), 999);
    EXPECT_EQ(form.URLCombo->currentText(), QStringLiteral("http://h0/"));
}

TEST_F(OpenFromWebFormTest, WithoutAnOwnerTheWindowBelongsToTheRunTimeStatesDialogOwner) {
    QWidget owner;
    QWidget given;
    state().dialogOwner = &owner;
    {
        TOpenFromWebForm form;
        EXPECT_EQ(form.parentWidget(), &owner);
    }
    {
        TOpenFromWebForm form(&given);
        EXPECT_EQ(form.parentWidget(), &given);
    }
    state().dialogOwner = nullptr;
    TOpenFromWebForm form;
    EXPECT_EQ(form.parentWidget(), nullptr);
}

TEST_F(OpenFromWebFormTest, OkNormalisesTheAddressAndStoresTheHistoriesButRefusesAnEmptyOne) {
    TOpenFromWebForm empty;
    ModalReplyScript script;
    script.reply(1);  // "URL needed."
    empty.URLCombo->setEditText(QStringLiteral("   "));
    empty.OKBtn->click();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Enter URL");
    EXPECT_EQ(empty.result(), QDialog::Rejected);

    TOpenFromWebForm form;
    form.dialogMode = TOpenFromWebForm::kModeOpenDocument;
    EXPECT_EQ(runDialog(form,
                        [](TOpenFromWebForm& w) {
                            w.URLCombo->setEditText(QStringLiteral("  example.com/page  "));
                            w.AgentCombo->setEditText(QString());
                            w.PostDataCombo->setEditText(QString());
                            w.LangCombo->setEditText(QStringLiteral("en-gb"));
                        }),
              QDialog::Accepted);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Open From the Web"));
    EXPECT_EQ(form.URLCombo->currentText(), QStringLiteral("http://example.com/page"));
    const OpenFromWebHistories& histories = openFromWebHistories();
    EXPECT_EQ(histories.urls.getString(0)->view(), u"http://example.com/page");
    EXPECT_EQ(histories.agents.getString(0)->view(), u"(not specified)");
    EXPECT_EQ(histories.postData.getString(0)->view(), u"(none)");
    EXPECT_EQ(histories.postData.countStringNoCase(u"(none)"), 1);
    EXPECT_EQ(storedValues(kOpenFromWebUrlsKey).front(), u"http://example.com/page");
    EXPECT_EQ(storedValues(kOpenFromWebLanguagesKey).front(), u"en-gb");

    // A password in the address is used for the request but never stored in the history.
    TOpenFromWebForm withPassword;
    withPassword.dialogMode = TOpenFromWebForm::kModeOpenDocument;
    ASSERT_EQ(runDialog(withPassword,
                        [](TOpenFromWebForm& w) { w.URLCombo->setEditText(QStringLiteral("http://me:s3cret@h/")); }),
              QDialog::Accepted);
    EXPECT_EQ(withPassword.CreateRequest()->url.view(), u"http://me:s3cret@h/");
    EXPECT_EQ(storedValues(kOpenFromWebUrlsKey).front(), u"http://me@h/");
    for (const std::u16string& value : storedValues(kOpenFromWebUrlsKey))
        EXPECT_EQ(value.find(u"s3cret"), std::u16string::npos);

    // An empty POST box is stored as "(none)" but still asks for a POST with an empty body.
    const std::unique_ptr<fileinfoextraclass> request = form.CreateRequest();
    ASSERT_TRUE(request->postData);
    EXPECT_TRUE(request->postData->isEmpty());
    EXPECT_EQ(request->url.view(), u"http://example.com/page");
    EXPECT_EQ(request->acceptLanguage.view(), u"en-gb");
    ASSERT_NE(request->agent, nullptr);
    EXPECT_TRUE(request->agent->isEmpty());
}

// The last address used is offered selected in the focused field: an address typed over it replaces it, in both
// modes (the batch window's Add URL is the target mode).
TEST_F(OpenFromWebFormTest, ATypedAddressReplacesTheOneOffered) {
    for (const int mode : {TOpenFromWebForm::kModeOpenDocument, TOpenFromWebForm::kModeTarget}) {
        SCOPED_TRACE(mode);
        StringArrayStoreW last;
        last.addStringEx2(u"http://host/a.html", nullptr, StringArrayStoreW::kAppend);
        ASSERT_TRUE(last.saveToRegistry(&registry(), RegistryRoot::CurrentUser, kOpenFromWebUrlsKey, -2, 0));
        TOpenFromWebForm form;
        form.dialogMode = mode;
        ASSERT_EQ(form.URLCombo->currentText(), QStringLiteral("http://host/a.html"));
        EXPECT_EQ(runDialog(form,
                            [](TOpenFromWebForm& w) {
                                ASSERT_TRUE(showActive(w));
                                QWidget* focused = QApplication::focusWidget();
                                ASSERT_NE(focused, nullptr);
                                EXPECT_EQ(focused, static_cast<QWidget*>(w.URLCombo));
                                QTest::keyClicks(focused, QStringLiteral("http://host/b.html"));
                            }),
                  QDialog::Accepted);
        EXPECT_EQ(form.CreateRequest()->url.view(), u"http://host/b.html");
    }
}

TEST_F(OpenFromWebFormTest, TheRequestFlagsFollowTheBoxesAndTheCookieSetting) {
    const struct {
        int mode;
        bool http11;
        bool credentials;
        bool cookies;
        std::uint32_t flags;
    } cases[] = {
        {TOpenFromWebForm::kModeOpenDocument, true, false, true, 0},
        {TOpenFromWebForm::kModeOpenDocument, false, false, true, fileinfoextraclass::kHttp10},
        {TOpenFromWebForm::kModeOpenDocument, true, true, false,
         fileinfoextraclass::kSendCredentials | fileinfoextraclass::kNoCookies},
        {TOpenFromWebForm::kModeTarget, false, true, false,
         fileinfoextraclass::kHttp10 | fileinfoextraclass::kSendCredentials},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << c.http11 << c.credentials << c.cookies);
        if (c.cookies)
            settings().Flags5 |= interfaceclass::kFlags5Cookies;
        else
            settings().Flags5 &= ~interfaceclass::kFlags5Cookies;
        TOpenFromWebForm form;
        form.dialogMode = c.mode;
        form.HTTP11CheckBox->setChecked(c.http11);
        form.UseUPCheckBox->setChecked(c.credentials);
        form.PostDataCombo->setEditText(QStringLiteral("(none)"));
        form.AgentCombo->setEditText(QStringLiteral("Tester/1"));
        const std::unique_ptr<fileinfoextraclass> request = form.CreateRequest();
        EXPECT_EQ(request->flags, c.flags);
        EXPECT_FALSE(request->postData);
        ASSERT_NE(request->agent, nullptr);
        EXPECT_EQ(request->agent->view(), u"Tester/1");
    }
}

TEST_F(OpenFromWebFormTest, PasswordsAreMaskedListedAsPlaceholdersAndStoredScrambled) {
    settings().Flags3 &= ~interfaceclass::kFlags3ForgetPasswords;
    {
        TOpenFromWebForm form;
        form.dialogMode = TOpenFromWebForm::kModeTarget;
        settings().TipFlags &= ~interfaceclass::kTipStoredPasswords;  // the one-time notice was seen
        runDialog(form, [](TOpenFromWebForm& w) {
            w.URLCombo->setEditText(QStringLiteral("http://example.com/"));
            w.UseUPCheckBox->setChecked(true);
            w.UsernameCombo->setEditText(QStringLiteral("alice"));
            w.PasswordCombo->setEditText(QStringLiteral("s3cret-pw"));
        });
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Enter URL Target to Add"));
        EXPECT_EQ(form.OKBtn->text(), QStringLiteral("Continue"));
        EXPECT_FALSE(form.EnableCookiesItem->isVisible());
        const std::unique_ptr<fileinfoextraclass> request = form.CreateRequest();
        ASSERT_TRUE(request->credentials);
        EXPECT_EQ(request->credentials->username.view(), u"alice");
        EXPECT_EQ(request->credentials->password.view(), u"s3cret-pw");
    }
    for (const std::u16string& value : storedValues(kOpenFromWebPasswordsKey))
        EXPECT_EQ(value.find(u"s3cret"), std::u16string::npos);
    for (const std::u16string& value : storedValues(kOpenFromWebUsernamesKey))
        EXPECT_EQ(value.find(u"alice"), std::u16string::npos);

    // The next window offers the remembered password masked, and its list never shows it.
    TOpenFromWebForm again;
    EXPECT_EQ(again.UsernameCombo->currentText(), QStringLiteral("alice"));
    EXPECT_EQ(again.PasswordCombo->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(again.PasswordCombo->currentText(), QStringLiteral("s3cret-pw"));
    ASSERT_EQ(again.PasswordCombo->count(), 1);
    EXPECT_FALSE(again.PasswordCombo->itemText(0).contains(QStringLiteral("s3cret")));
    again.PasswordCombo->setEditText(QString());
    emit again.PasswordCombo->activated(0);
    EXPECT_EQ(again.PasswordCombo->currentText(), QStringLiteral("s3cret-pw"));
}

TEST_F(OpenFromWebFormTest, WithPasswordsNotRememberedTheTypedOneIsUsedButNeverStored) {
    settings().Flags3 |= interfaceclass::kFlags3ForgetPasswords;
    TOpenFromWebForm form;
    form.dialogMode = TOpenFromWebForm::kModeOpenDocument;
    EXPECT_TRUE(form.PasswordCombo->isHidden());
    EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
    runDialog(form, [](TOpenFromWebForm& w) {
        w.URLCombo->setEditText(QStringLiteral("http://example.com/"));
        w.UseUPCheckBox->setChecked(true);
        w.UsernameCombo->setEditText(QStringLiteral("bob"));
        w.PasswordEdit->setText(QStringLiteral("typed-only"));
    });
    EXPECT_TRUE(form.dialogMode & TOpenFromWebForm::kModeForgetPasswords);
    const std::unique_ptr<fileinfoextraclass> request = form.CreateRequest();
    ASSERT_TRUE(request->credentials);
    EXPECT_EQ(request->credentials->password.view(), u"typed-only");
    EXPECT_TRUE(storedValues(kOpenFromWebPasswordsKey).empty());
    EXPECT_EQ(openFromWebHistories().passwords.count(), 0u);
}

TEST_F(OpenFromWebFormTest, ScreenshotsOfBothModes) {
    QDir().mkpath(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    settings().Flags3 &= ~interfaceclass::kFlags3ForgetPasswords;
    TOpenFromWebForm open;
    open.dialogMode = TOpenFromWebForm::kModeOpenDocument;
    open.show();
    EXPECT_TRUE(open.grab().save(shots.filePath(QStringLiteral("openfromwebform-open.png"))));
    TOpenFromWebForm target;
    target.dialogMode = TOpenFromWebForm::kModeTarget;
    target.show();
    target.UseUPCheckBox->click();
    target.UsernameCombo->setEditText(QStringLiteral("alice"));
    target.PasswordCombo->setEditText(QStringLiteral("s3cret-pw"));
    EXPECT_TRUE(target.UsernameCombo->isEnabled());
    EXPECT_TRUE(target.grab().save(shots.filePath(QStringLiteral("openfromwebform-target.png"))));
}
