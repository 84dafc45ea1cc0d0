// programlinks_test.cpp - tests of the maker's support form and help pages, opened through the engine or the
// desktop.
#include "program/programlinks.h"

#include "core/char16.h"
#include "program/enginebinding.h"
#include "tests/testsupport/fakexdgopen.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/processguards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DisplayHelpCall {
    intptr_t owner;
    int32_t id;
    std::u16string text;
    int32_t options;
};
std::vector<DisplayHelpCall>& displayHelpCalls() {
    static std::vector<DisplayHelpCall> calls;
    return calls;
}
int32_t fakeDisplayHelp(intptr_t owner, int32_t id, const char16_t* text, int32_t options) {
    displayHelpCalls().push_back({owner, id, text, options});
    return 0;
}

}  // namespace

TEST_F(ScriptedDialogTest, HelpTopicsAndTheSupportFormOpenThroughTheDesktop) {
    EXPECT_EQ(programVersionText(), u"16.0304");
    const std::u16string support = supportFormAddress();
    EXPECT_EQ(support.substr(support.find(u'?')), u"?s=Ask+a+Question&v=16.0304");

    FakeXdgOpen xdg;
    xdg.install();
    EXPECT_EQ(openHelpTopic(-1, u"table"), 0);
    EXPECT_EQ(openHelpTopic(3, u""), 0);
    EXPECT_EQ(openHelpTopic(3, nullptr), 0);
    EXPECT_FALSE(xdg.ran());

    EXPECT_EQ(openHelpTopic(12, u"a b&c"), 1);
    const std::string opened = xdg.argument();
    EXPECT_EQ(opened.substr(opened.find('?')), "?m=12&h=a+b%26c&v=16.0304");
    openSupportForm();
    EXPECT_EQ(utf8ToUtf16(xdg.argument()), support);
}

TEST_F(ScriptedDialogTest, ABoundEngineOpensTheAddresses) {
    FakeXdgOpen xdg;
    xdg.install();
    {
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
