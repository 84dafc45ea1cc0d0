// robotscheck_test.cpp - the robots.txt line check as a pure function: which lines it reports, where, and its
// bound on hostile input.
#include "engine/robotscheck.h"

#include "core/char16.h"
#include "engine/messageids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

namespace engine {
namespace {

// Turns a robots.txt text into a string of its messages, one line per message as
// line:character+span, E or W, and the ID, so that a test can compare a whole report with a
// literal. The messages gather in a deque through SyntaxMessages, which is switched to the robots
// kind before the check runs. A table of small inputs is compared exactly; the flood test counts
// line ends, since every message adds exactly one.
std::string check(std::u16string_view text) {
    std::deque<CheckMessage> out;
    const TextPlaces places(text);
    SyntaxMessages messages(out, places);
    useRobotsMessageKind(messages);
    checkRobotsTxt(text, messages);
    std::string described;
    for (const CheckMessage& m : out) {
        described += std::to_string(m.line) + ":" + std::to_string(m.character) + "+" + std::to_string(m.span) +
                     (m.type == ZOLENGINE_MESSAGE_ERROR ? " E " : " W ") + std::to_string(m.id) + "\n";
    }
    return described;
}

TEST(RobotsCheck, ReportsEachFaultAtItsLine) {
    struct Case {
        const char16_t* text;
        const char* expected;
    };
    const Case cases[] = {
        {u"", ""},
        {u"# only a comment\r\n\r\n   \n", ""},
        {u"User-agent: *\nDisallow: /private # no crawler\nAllow: /\nCrawl-delay: 1.5\nHost: example.com\n"
         u"Sitemap: https://example.com/sitemap.xml",
         ""},
        {u"USER-AGENT: bot\r\ndisallow:", ""},                          // fields without case, empty rule
        {u"\uFEFFUser-agent: *\nDisallow: /", ""},                       // a byte-order mark
        {u"Disallow: /a\nUser-agent: *", "1:1+8 E 5003\n"},             // a rule before any group
        {u"Crawl-delay: 5\nUser-agent: *", "1:1+11 E 5003\n"},
        {u"Sitemap: /a.xml\nUser-agent: *", "1:10+6 E 5004\n"},         // a sitemap needs no group
        {u"Sitemap:", "1:1+7 E 5004\n"},
        {u"Sitemap: http://", "1:10+7 E 5004\n"},
        {u"Sitemap: mailto:x", "1:10+8 E 5004\n"},
        {u"User-agent: *\nCrawl-delay: 1s", "2:14+2 E 5005\n"},
        {u"User-agent: *\nCrawl-delay: -1", "2:14+2 E 5005\n"},
        {u"User-agent: *\n  Noindex : /x", "2:3+7 W 5002\n"},
        {u"User-agent *\nDisallow /x", "1:1+12 E 5001\n2:1+11 E 5001\n"},
        {u"\U0001F600: x", "1:1+2 W 5002\n"},                             // a place counts UTF-16 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(check(c.text), c.expected);
    }
}

TEST(RobotsCheck, AHugeFileOfFaultsStopsAtTheBound) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text += u"no field here\n";
    const std::string described = check(text);
    // The one above the bound is the closing warning that tells of the cut.
    EXPECT_EQ(static_cast<std::size_t>(std::count(described.begin(), described.end(), '\n')), kMaxSyntaxMessages + 1);
    // The ID is looked up by its key, so renumbering the messages does not break this test.
    EXPECT_NE(described.find(" W " + std::to_string(messageIdForKey("ROBOTS_TOO_MANY_MESSAGES"))), std::string::npos);
}

}  // namespace
}  // namespace engine
