// programlinks_test.cpp - tests of the maker's pages on the host setting, opened through the engine or the
// desktop.
#include "program/programlinks.h"

#include "core/char16.h"
#include "program/enginebinding.h"
#include "program/tsplashform.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/fakexdgopen.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <string>
#include <vector>

namespace {

// Checks how the addresses of the maker's pages follow from the host setting and where they go: to
// the engine's display-help entry point when one is bound, otherwise to the desktop's opener. A
// fake entry point records its calls in one list that the tests share, so a test clears it before
// counting. A fake opener stands in for the desktop and gives back the argument it was run with.
// Guards set the host or bind the entry point for a scope. The later tests cover which host texts
// are accepted, what the page addresses carry and how the registry setting is read.
struct DisplayHelpCall {
    intptr_t owner;
    int32_t id;
    std::u16string text;
    int32_t options;
};
// The static list lives until the process ends, so calls recorded by one test are still there in
// the next.
std::vector<DisplayHelpCall>& displayHelpCalls() {
    static std::vector<DisplayHelpCall> calls;
    return calls;
}
// Copies the text into a string, so the record outlives the caller's buffer; a null text is not
// allowed for. Its answer of 0 still makes openHelpTopic() return 1.
int32_t fakeDisplayHelp(intptr_t owner, int32_t id, const char16_t* text, int32_t options) {
    displayHelpCalls().push_back({owner, id, text, options});
    return 0;
}

}  // namespace

TEST_F(ScriptedDialogTest, HelpTopicsAndTheSupportFormOpenThroughTheDesktop) {
    const MakerHostGuard host(u"maker.example");
    EXPECT_EQ(programVersionText(), u"16.0304");
    const std::u16string support = supportFormAddress();
    EXPECT_EQ(support, u"https://maker.example/zolvane/support/?s=Ask+a+Question&v=16.0304&source=Zolvane");

    FakeXdgOpen xdg;
    xdg.install();
    // A negative number or an empty or null topic answers 0 and must not run the opener.
    EXPECT_EQ(openHelpTopic(-1, u"table"), 0);
    EXPECT_EQ(openHelpTopic(3, u""), 0);
    EXPECT_EQ(openHelpTopic(3, nullptr), 0);
    EXPECT_FALSE(xdg.ran());

    EXPECT_EQ(openHelpTopic(12, u"a b&c"), 1);
    const std::string opened = xdg.argument();
    // The space becomes "+" and "&" becomes "%26", so the topic cannot end its own parameter
    // early.
    EXPECT_EQ(opened.substr(opened.find('?')), "?m=12&h=a+b%26c&v=16.0304&source=Zolvane");
    EXPECT_TRUE(openSupportForm());
    EXPECT_EQ(utf8ToUtf16(xdg.argument()), support);
}

TEST_F(ScriptedDialogTest, ABoundEngineOpensTheAddresses) {
    const MakerHostGuard host(u"maker.example");
    FakeXdgOpen xdg;
    xdg.install();
    {
        // The binding ends with this block; the recorded calls stay and are checked after it.
        const ValueGuard boundEngine(engineEntryPoints().ZOLDisplayHelpW, &fakeDisplayHelp);
        displayHelpCalls().clear();
        EXPECT_EQ(openHelpTopic(0, u"p"), 1);
        openSupportForm();
    }

    ASSERT_EQ(displayHelpCalls().size(), 2u);
    EXPECT_EQ(displayHelpCalls()[0].id, 35001);
    EXPECT_EQ(displayHelpCalls()[0].owner, 0);
    EXPECT_EQ(displayHelpCalls()[0].options, 0);
    EXPECT_NE(displayHelpCalls()[0].text.find(u"?m=0&h=p&v=16.0304"), std::u16string::npos);
    EXPECT_EQ(displayHelpCalls()[1].text, supportFormAddress());
    EXPECT_FALSE(xdg.ran());
}

TEST_F(ScriptedDialogTest, WithoutAHostNothingOfTheMakersOpens) {
    const MakerHostGuard none(u"");
    FakeXdgOpen xdg;
    xdg.install();
    // With the engine bound too, both ways of opening are watched, and neither may be used.
    const ValueGuard boundEngine(engineEntryPoints().ZOLDisplayHelpW, &fakeDisplayHelp);
    displayHelpCalls().clear();
    EXPECT_EQ(supportFormAddress(), u"");
    EXPECT_EQ(makerAddress(MakerPage::Home), u"");
    EXPECT_FALSE(openSupportForm());
    EXPECT_EQ(openHelpTopic(1, u"p"), 0);
    openWebAddress(u"");
    EXPECT_TRUE(displayHelpCalls().empty());
    EXPECT_FALSE(xdg.ran());
    EXPECT_EQ(std::u16string(defaultUserAgent(true)), u"Zolvane/16.03");
    // The splash shows no link without a host, and the home page as the user reads it with one.
    {
        TSplashForm splash;
        EXPECT_TRUE(splash.ZOLHomeLinkLabel->isHidden());
    }
    // A new splash is made after the host is set, so nothing here relies on an open one following
    // the change.
    const MakerHostGuard host(u"maker.example");
    TSplashForm splash;
    EXPECT_FALSE(splash.ZOLHomeLinkLabel->isHidden());
    EXPECT_EQ(splash.ZOLHomeLinkLabel->text(), QStringLiteral("maker.example/zolvane/"));
}

TEST(ProgramLinks, OnlyAPlainHostNameIsTaken) {
    struct Case {
        const char16_t* text;
        bool plain;
    };
    // A port is optional but needs digits: 8443 passes, none or 123456 does not. A dot may not
    // start or end the name or follow another.
    const Case cases[] = {
        {u"maker.example", true},         {u"maker.example:8443", true}, {u"localhost", true},
        {u"", false},                     {u"https://maker.example", false}, {u"maker.example/x", false},
        {u"user@maker.example", false},   {u"maker .example", false},    {u"maker..example", false},
        {u"maker.example:", false},       {u"maker.example:123456", false}, {u"maker.example?a", false},
        {u".maker.example", false},       {u"maker.example.", false},    {u"m\u00e4ker.example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(isPlainHostName(c.text), c.plain);
        const MakerHostGuard host(c.text);
        // A refused text gives no host at all; "maker.example/x" is not cut down to
        // "maker.example".
        EXPECT_EQ(makerHost(), c.plain ? std::u16string(c.text) : std::u16string());
    }
}

TEST(ProgramLinks, EveryMakersPageCarriesTheSourceAndTheReferenceItsVersion) {
    const MakerHostGuard host(u"maker.example");
    // The pages are listed by hand, so a new one is checked only once it is added here.
    for (MakerPage page : {MakerPage::Home, MakerPage::Support, MakerPage::SupportForum, MakerPage::WhatsNew,
                           MakerPage::RecommendedResources, MakerPage::Reference, MakerPage::OnlineHelp,
                           MakerPage::OnlineEdition}) {
        const std::u16string address = makerAddress(page);
        SCOPED_TRACE(utf16ToUtf8(address));
        EXPECT_EQ(address.rfind(u"https://maker.example/", 0), 0u);
        EXPECT_NE(address.find(u"?source=Zolvane"), std::u16string::npos);
    }
    const std::u16string reference = makerAddress(MakerPage::Reference);
    EXPECT_EQ(reference.substr(reference.find(u'?')), u"?source=Zolvane&v=ZOLE160304");
}

class MakerHostSettingTest : public RegistryTest {};

TEST_F(MakerHostSettingTest, TheSettingIsReadFromTheRegistryAndChecked) {
    {
        KXRegistryExW registry(/*fallback=*/false);
        ASSERT_TRUE(registry.openKey(kMakerHostKey, /*canCreate=*/true));
        ASSERT_TRUE(registry.writeStringValue(kMakerHostValue, u"updates.maker.example"));
    }
    reloadMakerHost();
    EXPECT_EQ(makerHost(), u"updates.maker.example");
    {
        KXRegistryExW registry(/*fallback=*/false);
        ASSERT_TRUE(registry.openKey(kMakerHostKey, /*canCreate=*/true));
        ASSERT_TRUE(registry.writeStringValue(kMakerHostValue, u"evil.example/\"><x"));
    }
    // The stored text is checked on reading, and a refused one also drops the host that was valid
    // before.
    reloadMakerHost();
    EXPECT_EQ(makerHost(), u"");
    // reloadMakerHost() changed the host without a guard, so it is reset here for later tests.
    setMakerHost({});
}
