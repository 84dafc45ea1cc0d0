// checkthreads_test.cpp - the HTML check on many threads at once: the messages of every page are those of the page
// checked alone, whatever the mix of doctypes; and the doctype scan that decides which checks may run together.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/tagtablelock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

TEST(TagTableLock, OnlyHtml5DoctypesLetChecksShareTheTable) {
    struct Case {
        std::string_view text;
        bool mayChange;
    };
    constexpr Case kCases[] = {
        {"", false},
        {"<p>no doctype</p>", false},
        {"<!DOCTYPE html><p>", false},
        {"<!doctype  html >\n<p>", false},
        {"<!DocType\nhtml>", false},
        {"<!-- comment --><!DOCTYPE html>", false},
        {"<!DOCTYPE HTML>", true},  // libtidy 5.6 compares the name case-sensitively
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\">", true},
        {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", true},
        {"<!DOCTYPE html><!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", true},
        {"<!DOCTYPEhtml>", true},
        {"<!dx>", true},  // "<!d" alone starts a doctype for libtidy
        {"<!DOCTYPE", true},
        {"<!DOCTYPE html", true},
        {"<![CDATA[x]]><!---->", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(engine::mayChangeTagTable(c.text), c.mayChange);
    }
}

/// A page with the constructs whose parse depends on the tag table (<a> around a block, a paragraph in a
/// caption, a block in a button, an object in the head), repeated so that a parse takes a while.
std::vector<std::u16string> pageWith(const std::u16string& doctype) {
    std::vector<std::u16string> lines = {doctype, u"<html><head><title>t</title><object data=\"o\"></object></head>",
                                         u"<body>"};
    for (int i = 0; i < 60; ++i) {
        lines.push_back(u"<p><a href=\"#x\"><div><span>block in a link</span></div></a></p>");
        lines.push_back(u"<table><caption><p>caption</p></caption><tr><td>c</td></tr></table>");
        lines.push_back(u"<button><div>block in a button</div></button><span><a href=\"#y\"><p>q</p></a></span>");
    }
    lines.push_back(u"</body></html>");
    return lines;
}

/// Every message of one check of lines through the exports: type, line, character and text.
std::u16string messagesOf(const EngineExports& e, const std::vector<std::u16string>& lines) {
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML);
    for (const std::u16string& line : lines) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
    const std::int32_t result = e.ZOLRunJob(0, -1, job, 0);
    std::u16string out;
    for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES); ++i) {
        const char16_t* text = e.ZOLGetString2W(result, ZOLENGINE_RESULT_MESSAGE_TEXT, i);
        out += utf8ToUtf16(std::to_string(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE, i)) + " " +
                           std::to_string(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_LINE, i)) + ":" +
                           std::to_string(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_CHARACTER, i)) + " ") +
               (text ? text : u"(null)") + u"\n";
    }
    e.ZOLFreeHandle(result, 0);
    e.ZOLFreeHandle(job, 0);
    return out;
}

TEST(CheckThreads, PagesGiveTheSameMessagesOnOneFourAndEightThreads) {
    const EngineExports& e = boundEngine();
    const std::vector<std::vector<std::u16string>> pages = {
        pageWith(u"<!DOCTYPE html>"),
        pageWith(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                 u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
        pageWith(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"),
        pageWith(u""),
    };
    // One thread: each page alone.
    std::vector<std::u16string> alone;
    for (const auto& page : pages) alone.push_back(messagesOf(e, page));
    ASSERT_NE(alone[0], alone[1]);  // the doctypes do parse differently

    for (const int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        constexpr int kRounds = 10;
        std::atomic<int> differing{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    const std::size_t page = static_cast<std::size_t>(t + round) % pages.size();
                    if (messagesOf(e, pages[page]) != alone[page]) ++differing;
                }
            });
        }
        for (std::thread& thread : pool) thread.join();
        EXPECT_EQ(differing.load(), 0);
    }
}

}  // namespace
