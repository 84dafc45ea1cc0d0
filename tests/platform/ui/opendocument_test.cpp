// opendocument_test.cpp - tests of opening documents through the desktop, with xdg-open faked on PATH.
#include "platform/ui/opendocument.h"

#include "platform/ui/messagebox.h"
#include "tests/testsupport/fakexdgopen.h"
#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

// Opens documents against a fake xdg-open that keeps the argument it received and exits with a
// chosen status. Success returns 1 and shows nothing; failure returns 0 after an error box, which
// the script answers.
TEST_F(ScriptedDialogTest, OpensTheTrimmedTextAndPrefixesFileUrlsOnRequest) {
    FakeXdgOpen xdg;
    xdg.install();
    struct Case {
        const char16_t* text;
        std::uint32_t flags;
        const char* opened;
    };
    const Case cases[] = {
        {u"  https://example.com/a b  ", 0, "https://example.com/a b"},
        {u"/tmp/page.htm", kOpenAsFileUrl, "file:///tmp/page.htm"},
        {u"FILE:///tmp/page.htm", kOpenAsFileUrl, "FILE:///tmp/page.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        EXPECT_EQ(openDocument(nullptr, c.text, c.flags), 1);
        EXPECT_EQ(xdg.argument(), c.opened);
    }
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(ScriptedDialogTest, FailureShowsTheErrorBoxWithTheTextAsGiven) {
    FakeXdgOpen xdg;
    xdg.install(/*status=*/3);
    // Queued first because the box is answered inside openDocument().
    script.reply(kIdOk);
    EXPECT_EQ(openDocument(nullptr, u" missing.xyz ", 0), 0);
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& box = script.shown()[0];
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_EQ(box.caption, u"Error: Could Not Open Document");
    EXPECT_EQ(box.icon, 0x10);
    // Searching backwards from position 0 makes this a starts-with test. The quoted name keeps its
    // spaces.
    EXPECT_EQ(box.text.rfind(u"The operating system was unable to open the document \" missing.xyz \". If this", 0), 0u);
}
