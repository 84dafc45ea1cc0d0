// tools_test.cpp - the processing tools through the exports: the quick tools on lines and on files, the template
// markers, line-break conversion, Pretty Print and Fix with its profiles, and the files written in place.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/texttools.h"
#include "tests/engine/threadwithstack.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    std::int32_t result = -1;      ///< ZOLRunJob's answer
    std::uint32_t toolFlags = 0;   ///< 3000
    std::uint32_t runFlags = 0;    ///< 3001
    std::int32_t quoteCount = -1;  ///< 15016
    std::int32_t codePage = 0;     ///< 6023
    std::vector<std::u16string> lines;
    std::u16string error;  ///< 8007
};

std::string narrow(std::u16string_view text) { return utf16ToUtf8(text); }

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.ok());
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GE(configuration, 0);
        // Every test gets its own profile file, written with the built-in profiles on first use.
        profiles = temp.path() / "profiles" / "tidyprofiles.txt";
        ASSERT_EQ(e.ZOLSetStringW(configuration, 7080, u16(profiles).c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(e.ZOLFreeHandle(configuration, 0), 0); }

    static std::u16string u16(const fs::path& p) { return utf8ToUtf16(p.string()); }

    /// Runs tool kind on lines (document mode), or with file on that file (file mode, as the editor asks).
    ToolRun run(std::int32_t kind, const std::vector<std::u16string>& lines, const fs::path* file = nullptr,
                std::uint32_t extraFlags = 0) {
        ToolRun out;
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        EXPECT_GE(job, 0);
        EXPECT_EQ(e.ZOLSetInteger(job, 5001, kind), 0);
        if (file) {
            EXPECT_EQ(e.ZOLSetStringW(job, 8000, u16(*file).c_str()), 0);
            EXPECT_EQ(e.ZOLSetFlag(job, 2000, 0x10 | 0x800 | 0x2 | extraFlags, 1), 0);
        } else {
            EXPECT_EQ(e.ZOLSetInteger(job, 5003, 0), 0);
            for (const std::u16string& line : lines) EXPECT_EQ(e.ZOLSetStringW(job, 8002, line.c_str()), 0);
            EXPECT_EQ(e.ZOLSetFlag(job, 2000, 0x2000 | extraFlags, 1), 0);
            EXPECT_EQ(e.ZOLSetStringW(job, 8000, u"/docs/page.htm"), 0);
        }
        out.result = e.ZOLRunJob(0, configuration, job, 0);
        if (const char16_t* error = e.ZOLGetStringW(job, 8007)) out.error = error;
        EXPECT_EQ(e.ZOLFreeHandle(job, 0), 0);
        if (out.result < 0) return out;
        out.toolFlags = static_cast<std::uint32_t>(e.ZOLGetFlag(out.result, 3000, 0));
        out.runFlags = static_cast<std::uint32_t>(e.ZOLGetFlag(out.result, 3001, 0));
        out.quoteCount = e.ZOLGetInteger2EZ(out.result, 15016, 0);
        out.codePage = e.ZOLGetIntegerEZ(out.result, 6023);
        const std::int32_t count = e.ZOLGetIntegerEZ(out.result, 6002);
        for (std::int32_t i = 0; i < count; ++i) {
            const char16_t* line = e.ZOLGetString2W(out.result, 12000, i);
            EXPECT_NE(line, nullptr) << "line " << i;
            out.lines.emplace_back(line ? line : u"");
        }
        EXPECT_EQ(e.ZOLGetString2W(out.result, 12000, count), nullptr);
        EXPECT_EQ(e.ZOLFreeHandle(out.result, 0), 0);
        return out;
    }

    /// The profile names (11002) and hints (11003) as listed, up to the first null.
    std::vector<std::u16string> listed(std::int32_t id) {
        std::vector<std::u16string> out;
        for (std::int32_t k = 0; const char16_t* text = e.ZOLGetString2W(configuration, id, k); ++k) out.push_back(text);
        return out;
    }
    std::u16string text(std::int32_t id) {
        const char16_t* t = e.ZOLGetStringW(configuration, id);
        return t ? t : u"(null)";
    }

    const EngineExports& e = boundEngine();
    TempFolder temp{"zoltools"};
    std::int32_t configuration = -1;
    fs::path profiles;
};

// ---- the quick tools on lines ----

TEST_F(ToolsTest, QuickToolsChangeWhatTheyAreForAndCopyEverythingElse) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::vector<std::u16string> in;
        std::vector<std::u16string> out;  // empty: unchanged
        std::int32_t quoted = 0;
    };
    const Case cases[] = {
        {"lower case", 1, {u"<P CLASS=A Title=\"X Y\">Text &AMP; <BR/></P>"},
         {u"<p class=A title=\"X Y\">Text &AMP; <br/></p>"}},
        {"upper case", 2, {u"<p class=a>x</p>"}, {u"<P CLASS=a>x</P>"}},
        {"tag across lines", 1, {u"<DIV", u"  ID=x>", u"</DIV>"}, {u"<div", u"  id=x>", u"</div>"}},
        {"comments and declarations stay", 1, {u"<!DOCTYPE HTML><!-- <B> --><?PHP ECHO 1; ?>"}, {}},
        {"script content is text", 1, {u"<SCRIPT>if (a<B) x=\"<I>\";</SCRIPT><B>"},
         {u"<script>if (a<B) x=\"<I>\";</script><b>"}},
        {"lone brackets", 1, {u"a < b > c <P> 1<2 <", u"<"}, {u"a < b > c <p> 1<2 <", u"<"}},
        {"unterminated tag at the end", 1, {u"<P>a</P><A HREF=x"}, {u"<p>a</p><A HREF=x"}},
        {"unterminated quote at the end", 1, {u"<P TITLE=\"abc"}, {}},
        {"unterminated comment at the end", 1, {u"<P><!-- <B>"}, {u"<p><!-- <B>"}},
        {"extract text", 3, {u"<p>One &amp; <b>two</b></p><!-- c --><script>x<y</script><style>p{}</style>"},
         {u"One &amp; two"}},
        {"extract keeps the lines", 3, {u"<ul>", u"<li>a", u"</ul>"}, {u"", u"a", u""}},
        {"quote", 11, {u"<td width=50 align=center title='a' nowrap>"},
         {u"<td width=\"50\" align=\"center\" title='a' nowrap>"}, 2},
        {"quote a value with a quote", 11, {u"<a title=x\"y>"}, {u"<a title='x\"y'>"}, 1},
        {"nothing to quote", 11, {u"<a href=\"x\">"}, {}},
        {"no tags at all", 2, {u"plain text"}, {}},
        {"empty document", 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.kind, c.in);
        ASSERT_GE(r.result, 0);
        EXPECT_EQ(r.runFlags, 0u);
        EXPECT_EQ(r.codePage, -1);
        if (c.out.empty()) {
            EXPECT_EQ(r.toolFlags, 0x10u);
        } else {
            EXPECT_EQ(r.toolFlags, 0u);
            EXPECT_EQ(r.lines, c.out);
        }
        if (c.kind == 11) {
            EXPECT_EQ(r.quoteCount, c.quoted);
        }
    }
}

TEST_F(ToolsTest, TheToolsAreNamedForTheStatusTexts) {
    for (std::int32_t kind : {1, 2, 3, 4, 5, 11, 12, 13}) {
        const char16_t* name = e.ZOLGetString6W(27002, kind);
        ASSERT_NE(name, nullptr) << kind;
        EXPECT_FALSE(std::u16string(name).empty());
    }
    EXPECT_EQ(std::u16string(e.ZOLGetString6W(27002, 11)), u"Quick Quote");
    EXPECT_EQ(e.ZOLGetString6W(27002, 6), nullptr);
    EXPECT_EQ(e.ZOLGetString6W(27002, 0), nullptr);
    // Pretty Print on a document type it is not made for is not confirmed where the engine cannot ask (no Qt here).
    EXPECT_EQ(e.ZOLDisplayMessage(0, 34003, 0), 0);
}

// ---- template markers ----

TEST_F(ToolsTest, TemplateMarkersTakeThePicturesOfTheConfiguration) {
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7014, u"'the date'"), 0);
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7013, u"'the time'"), 0);
    const ToolRun r = run(4, {u"<p><!--zol:date-->old<!--/zol:date--> at <!--ZOL:TIME--><!--/Zol:Time--></p>",
                              u"<!--zol:date-->never closed"});
    ASSERT_GE(r.result, 0);
    EXPECT_EQ(r.toolFlags, 0u);
    EXPECT_EQ(r.lines, (std::vector<std::u16string>{
                           u"<p><!--zol:date-->the date<!--/zol:date--> at <!--ZOL:TIME-->the time<!--/Zol:Time--></p>",
                           u"<!--zol:date-->never closed"}));
    // Filled again with the same values: nothing changes.
    EXPECT_EQ(run(4, r.lines).toolFlags, 0x10u);

    ASSERT_EQ(e.ZOLSetStringW(configuration, 7014, u"'unterminated"), 0);
    const ToolRun bad = run(4, {u"<!--zol:date--><!--/zol:date-->"});
    EXPECT_EQ(bad.runFlags, 0x2u);
    EXPECT_EQ(bad.toolFlags & 0x1u, 0x1u);
}

// ---- line breaks and files ----

TEST_F(ToolsTest, ConvertRewritesTheLineBreaksOfAFileInItsOwnEncoding) {
    struct Case {
        const char* name;
        std::int32_t lineBreak;  // 4040
        std::string in;
        std::string out;  // empty: unchanged
    };
    const Case cases[] = {
        {"to CR LF", 3, "a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd"},
        {"to LF", 2, "a\r\nb\r\n", "a\nb\n"},
        {"to CR", 1, "a\nb", "a\rb"},
        {"already LF", 2, "a\nb\n", ""},
        {"Windows-1252 bytes stay", 3, "caf\xE9\n", "caf\xE9\r\n"},
        {"UTF-8 with its mark", 3, "\xEF\xBB\xBFx\xC3\xA9\ny", "\xEF\xBB\xBFx\xC3\xA9\r\ny"},
        {"UTF-16 LE with its mark", 3, std::string("\xFF\xFE" "a\0\n\0b\0", 8),
         std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
        {"empty file", 3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(e.ZOLSetInteger(configuration, 4040, c.lineBreak), 0);
        const fs::path file = temp.path() / "convert.txt";
        writeBytes(file, c.in);
        const ToolRun r = run(5, {}, &file);
        ASSERT_GE(r.result, 0) << narrow(r.error);
        EXPECT_EQ(r.runFlags, 0u);
        EXPECT_EQ(r.toolFlags, c.out.empty() ? 0x11u : 0x1u);  // file mode never gives text back
        EXPECT_TRUE(r.lines.empty());
        EXPECT_EQ(readBytes(file), c.out.empty() ? c.in : c.out);
    }
    // Document lines carry no line breaks: nothing to convert.
    EXPECT_EQ(run(5, {u"a", u"b"}).toolFlags, 0x10u);
}

TEST_F(ToolsTest, AFileToolKeepsTheFilesEncodingLineBreaksModeAndLink) {
    const fs::path real = temp.path() / "real.htm";
    const fs::path link = temp.path() / "link.htm";
    writeBytes(real, "\xEF\xBB\xBF<P CLASS=x>caf\xC3\xA9</P>\r\n<BR>\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, link);

    const ToolRun r = run(1, {}, &link);
    ASSERT_GE(r.result, 0) << narrow(r.error);
    EXPECT_EQ(r.toolFlags, 0x1u);
    EXPECT_EQ(readBytes(real), "\xEF\xBB\xBF<p class=x>caf\xC3\xA9</p>\r\n<br>\r\n");
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat info{};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Quoting in file mode reports its count all the same.
    const ToolRun quoted = run(11, {}, &real);
    EXPECT_EQ(quoted.quoteCount, 1);
    EXPECT_EQ(readBytes(real), "\xEF\xBB\xBF<p class=\"x\">caf\xC3\xA9</p>\r\n<br>\r\n");
}

TEST_F(ToolsTest, AFileThatCannotBeReadOrWrittenFailsTheRunAndStaysAsItWas) {
    // A missing file and a pipe (refused without waiting for a writer) fail the run, with the reason.
    const fs::path missing = temp.path() / "missing.htm";
    ToolRun r = run(1, {}, &missing);
    EXPECT_LT(r.result, 0);
    EXPECT_NE(r.error.find(u"missing.htm"), std::u16string::npos);
    const fs::path pipe = temp.path() / "pipe.htm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    r = run(1, {}, &pipe);
    EXPECT_LT(r.result, 0);
    EXPECT_FALSE(r.error.empty());

    // A file that reads but cannot be written: the tool reports the failure and nothing is written.
    const fs::path readOnly = "/proc/version";
    if (::access(readOnly.c_str(), R_OK) != 0) GTEST_SKIP() << "no read-only file to try";
    const std::string before = readBytes(readOnly);
    ASSERT_EQ(e.ZOLSetInteger(configuration, 4040, 3), 0);
    r = run(5, {}, &readOnly);
    ASSERT_GE(r.result, 0) << narrow(r.error);
    EXPECT_EQ(r.runFlags, 0x2u);
    EXPECT_NE(r.error.find(u"cannot write"), std::u16string::npos) << narrow(r.error);
    EXPECT_EQ(readBytes(readOnly), before);
}

// ---- Pretty Print and Fix ----

TEST_F(ToolsTest, ProfilesAreWrittenOnFirstUseListedAndChosen) {
    EXPECT_FALSE(fs::exists(profiles));
    const std::vector<std::u16string> names = listed(11002);
    EXPECT_TRUE(fs::exists(profiles));  // written, folder and all
    ASSERT_EQ(names, (std::vector<std::u16string>{u"Default", u"Keep layout", u"XHTML"}));
    const std::vector<std::u16string> hints = listed(11003);
    ASSERT_EQ(hints.size(), names.size());
    for (const std::u16string& hint : hints) EXPECT_FALSE(hint.empty());
    EXPECT_EQ(text(7092), u"Default");
    EXPECT_EQ(text(7117), u"(null)");  // nothing refused

    EXPECT_EQ(e.ZOLSetStringW(configuration, 7092, u"XHTML"), 0);
    EXPECT_EQ(text(7092), u"XHTML");
    EXPECT_EQ(e.ZOLSetStringW(configuration, 7092, u"No such profile"), -1);
    EXPECT_EQ(text(7092), u"XHTML");

    // An existing file is never overwritten by the built-in one.
    writeBytes(profiles, "[Mine]\nwrap: 0\n");
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, 0x200000), 0);
    EXPECT_EQ(listed(11002), std::vector<std::u16string>{u"Mine"});
    EXPECT_EQ(listed(11003), std::vector<std::u16string>{u""});  // no hint
    EXPECT_EQ(text(7092), u"Mine");  // the chosen profile is gone: the first one is current
    EXPECT_EQ(readBytes(profiles), "[Mine]\nwrap: 0\n");

    // A file with no profiles lists none.
    writeBytes(profiles, "# nothing here\n");
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, 0x200000), 0);
    EXPECT_TRUE(listed(11002).empty());
}

TEST_F(ToolsTest, AProfileTakesOnlyOptionsThatShapeTheOutputAndReportsTheRest) {
    const fs::path written = temp.path() / "written-by-libtidy.txt";
    writeBytes(profiles, "wrap: 0\n"
                         "[Safe]\n"
                         "hint: only the \xC3\xA9 safe ones\n"
                         "indent: no\n"
                         "output-file: " + written.string() + "\n"
                         "error-file: " + written.string() + "\n"
                         "write-back: yes\n"
                         "char-encoding: latin1\n"
                         "show-warnings: no\n"
                         "config: /etc/passwd\n"
                         "no-such-option: 1\n"
                         "wrap: lots\n"
                         "just words\n"
                         "WRAP: 0\n"
                         "tidy-mark: no\n"
                         "[Safe]\n"
                         "indent: yes\n"
                         "[]\n");
    EXPECT_EQ(listed(11002), std::vector<std::u16string>{u"Safe"});
    EXPECT_EQ(listed(11003), std::vector<std::u16string>{u"only the \u00e9 safe ones"});
    const std::u16string problems = text(7117);
    for (const char16_t* expected :
         {u"line 1: the line stands before the first profile", u"line 5: \"output-file\" is refused",
          u"line 6: \"error-file\" is refused", u"line 7: \"write-back\" is refused",
          u"line 8: \"char-encoding\" is refused", u"line 9: \"show-warnings\" is refused",
          u"line 10: \"config\" is refused", u"line 11: \"no-such-option\" is refused",
          u"line 12: \"wrap\" is refused: libtidy does not take the value \"lots\"", u"line 13: not an option line",
          u"line 16: a second profile named \"Safe\" is left out", u"line 18: a profile needs a name"}) {
        EXPECT_NE(problems.find(expected), std::u16string::npos) << narrow(expected) << "\n" << narrow(problems);
    }
    EXPECT_EQ(problems.find(u"line 14"), std::u16string::npos);  // option names in any case
    EXPECT_EQ(problems.find(u"line 17"), std::u16string::npos);  // inside the refused profile: not looked at

    const ToolRun r = run(13, {u"<title>t</title><p>one"});
    ASSERT_GE(r.result, 0);
    EXPECT_EQ(r.runFlags, 0u);
    EXPECT_FALSE(fs::exists(written));
}

TEST_F(ToolsTest, PrettyPrintUsesTheCurrentProfileAndSaysWhenNothingChangedOrItRefused) {
    writeBytes(profiles, "[Flat]\nhint: no indenting\nindent: no\nwrap: 0\ntidy-mark: no\n"
                         "[Body]\nshow-body-only: yes\ntidy-mark: no\n"
                         "[Forced]\nforce-output: yes\ntidy-mark: no\nshow-body-only: yes\n");
    const std::vector<std::u16string> page = {u"<!DOCTYPE html>", u"<title>T</title>", u"<P>One"};
    for (std::int32_t kind : {12, 13}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(e.ZOLSetStringW(configuration, 7092, u"Flat"), 0);
        const ToolRun printed = run(kind, page);
        ASSERT_GE(printed.result, 0);
        EXPECT_EQ(printed.runFlags, 0u);
        EXPECT_EQ(printed.toolFlags, 0u);
        EXPECT_EQ(printed.codePage, -1);
        EXPECT_EQ(printed.lines, (std::vector<std::u16string>{u"<!DOCTYPE html>", u"<html>", u"<head>",
                                                              u"<title>T</title>", u"</head>", u"<body>",
                                                              u"<p>One</p>", u"</body>", u"</html>"}));
        // Its own output is left as it is.
        EXPECT_EQ(run(kind, printed.lines).toolFlags, 0x10u);
        // No engine window is shown under 2000 bit 0x10000: the run is the same.
        EXPECT_EQ(run(kind, page, nullptr, 0x10000).lines, printed.lines);

        ASSERT_EQ(e.ZOLSetStringW(configuration, 7092, u"Body"), 0);
        // libtidy ends a body of its own with an empty line.
        EXPECT_EQ(run(kind, page).lines, (std::vector<std::u16string>{u"<p>One</p>", u""}));
    }
    // An unknown element is an error libtidy writes no output for, unless the profile forces it.
    const std::vector<std::u16string> broken = {u"<title>T</title><foo>x</foo>"};
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7092, u"Body"), 0);
    const ToolRun refused = run(13, broken);
    ASSERT_GE(refused.result, 0);
    EXPECT_EQ(refused.runFlags, 0x2u);
    EXPECT_EQ(refused.toolFlags, 0x1u);
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7092, u"Forced"), 0);
    const ToolRun forced = run(13, broken);
    EXPECT_EQ(forced.runFlags, 0u);
    EXPECT_FALSE(forced.lines.empty());
}

TEST_F(ToolsTest, PrettyPrintOfAFileKeepsItsLineBreaksAndEncoding) {
    writeBytes(profiles, "[Flat]\nindent: no\nwrap: 0\ntidy-mark: no\nshow-body-only: yes\n");
    const fs::path file = temp.path() / "page.htm";
    writeBytes(file, "<title>T</title>\r\n<P>caf\xE9\r\n");  // Windows-1252
    const ToolRun r = run(13, {}, &file);
    ASSERT_GE(r.result, 0) << narrow(r.error);
    EXPECT_EQ(r.toolFlags, 0x1u);
    EXPECT_EQ(readBytes(file), "<p>caf\xE9</p>\r\n\r\n");
    EXPECT_EQ(run(13, {}, &file).toolFlags, 0x11u);
}

TEST_F(ToolsTest, ADeeplyNestedPageOrAnAttributeFloodIsRefusedBeforeLibtidySeesIt) {
    std::u16string deep, flood = u"<p";
    for (int i = 0; i < 6000; ++i) deep += u"<div>";
    for (int i = 0; i < 6000; ++i) flood += u" a" + utf8ToUtf16(std::to_string(i));
    for (const std::u16string& page : {deep, flood + u">x</p>"}) {
        const ToolRun r = run(13, {page});
        ASSERT_GE(r.result, 0);
        EXPECT_EQ(r.runFlags, 0x2u);
    }
}

// A profile that has libtidy read the page as XML is measured by XML's rules, where each <br> left unclosed nests,
// against the XML limit of the check's well-formedness pass: a page within it is parsed, repaired and written on a
// stack sized for its depth, as that pass parses, whatever the caller's stack (a worker's 1 MiB here, in a child,
// so an overflow fails the test, not the run); a page past it is refused before libtidy sees it.
TEST_F(ToolsTest, APageReadAsXmlIsPrintedUpToTheXmlNestingLimit) {
    writeBytes(profiles, "[Xml]\ninput-xml: yes\n");
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7092, u"Xml"), 0);
    // count <br> left open, which XML nests, then closed by as many </br>: well-formed, and count + 1 levels deep.
    const auto breaks = [](int count) {
        std::u16string text = u"<p>";
        for (int i = 0; i < count; ++i) text += u"a<br>";
        for (int i = 0; i < count; ++i) text += u"</br>";
        return text + u"</p>";
    };
    const ToolRun printed = run(13, {breaks(6000)});
    ASSERT_GE(printed.result, 0) << narrow(printed.error);
    EXPECT_EQ(printed.runFlags, 0u);
    ASSERT_GT(printed.lines.size(), 6000u);
    EXPECT_EQ(printed.lines[0], u"<p>a");
    EXPECT_EQ(printed.lines[1], u"<br>a");

    const ChildResult atLimit = runInChild(
        [&] {
            return onThreadWithStack(1024 * 1024, [&] {
                const ToolRun deepest = run(13, {breaks(199999)});
                if (deepest.result < 0) return 1;
                if (deepest.runFlags != 0) return 2;
                return deepest.lines.size() > 200000 && deepest.lines[1] == u"<br>a" ? 0 : 3;
            });
        },
        std::chrono::minutes(3));
    EXPECT_EQ(atLimit.exitCode, 0) << atLimit;

    const ToolRun refused = run(13, {breaks(200000)});
    ASSERT_GE(refused.result, 0);
    EXPECT_EQ(refused.runFlags, 0x2u);
    EXPECT_EQ(refused.toolFlags, 0x1u);
}

}  // namespace

// ---- the template tool's formatting, with the time given ----

TEST(TemplateMarkers, FillWithTheDateAndTimeInThePictures) {
    const SystemTime now{.year = 2026, .month = 12, .dayOfWeek = 1, .day = 14, .hour = 9, .minute = 5, .second = 3};
    const DateNames names = dateNamesForLocale("C");
    std::u16string out;
    bool ok = false;
    EXPECT_TRUE(engine::fillTemplateMarkers(u"<!--zol:date-->x<!--/zol:date-->|<!--zol:time--><!--/zol:time-->", now,
                                            u"HH:mm:ss", u"yyyy-MM-dd", names, out, ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, u"<!--zol:date-->2026-12-14<!--/zol:date-->|<!--zol:time-->09:05:03<!--/zol:time-->");
}
