// batchresults_test.cpp - tests of a target's engine results: the message table rows (escaping, links, source
// excerpts), the section heading and whole result readings on the real engine.
#include "batch/batchwiztargetclass.h"
#include "batch/batchwiztargetclass_results_p.h"

#include "batch/batchwizardjobclass.h"
#include "core/char16.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "engine/include/zolengine_ids.h"
#include "support/filestorew.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace {

using T = BatchWizTargetClass;
using J = BatchWizardJobClass;

// Runs the appender on a fresh buffer, so a test compares the complete output, including the text
// around a link, and not just a fragment of it.
std::u16string linked(std::u16string_view text) {
    StrStoreW out;
    appendLinkedMessageText(out, text);
    return out.toU16String();
}

// Same pattern for the excerpt writer. The character is counted from 1, with 0 meaning that no
// position is known; span is the length of the mark and spread is how many units are kept on
// either side of it.
std::u16string excerpt(std::u16string_view line, int character, int span, int spread) {
    StrStoreW out;
    appendSourceExcerpt(out, line, character, span, spread);
    return out.toU16String();
}

// Only the opening tag is shared. Each expectation spells out its own closing tag, because where
// the mark ends is part of what is being tested.
constexpr std::u16string_view kMark = u"<span class=\"docsourcehighlight htmlsourcehighlight\">";

// Message texts quote documents: only http and https addresses may become markup.
TEST(BatchMessageTable, MessageTextsAreEscapedAndOnlyWebAddressesLinked) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // The first case shows two rules at once: the sentence's final full stop stays outside the
    // link, and the ampersand is escaped in both the href and the visible text. A bare scheme with
    // nothing after it stays plain text, the scheme matches in upper case too, and the
    // noncharacter U+FFFE comes out as a question mark.
    const Case cases[] = {
        {u"<b>bold</b> see http://example.com/a?b=1&c=2.",
         u"&lt;b&gt;bold&lt;/b&gt; see <a href=\"http://example.com/a?b=1&amp;c=2\">http://example.com/a?b=1&amp;c=2"
         u"</a>."},
        // An address in angle brackets: the escaped brackets stay outside the link.
        {u"<http://a.example/>", u"&lt;<a href=\"http://a.example/\">http://a.example/</a>&gt;"},
        {u"<a href=\"javascript:alert(1)\">x</a>", u"&lt;a href=\"javascript:alert(1)\"&gt;x&lt;/a&gt;"},
        // Quotes end an address, so a text cannot open an attribute of the link.
        {u"\"http://x.example/\" onmouseover=\"alert(1)\"",
         u"\"<a href=\"http://x.example/\">http://x.example/</a>\" onmouseover=\"alert(1)\""},
        {u"HTTPS://B.example/p", u"<a href=\"HTTPS://B.example/p\">HTTPS://B.example/p</a>"},
        {u"ftp://c.example/ file:///etc/passwd data:text/html,<x>",
         u"ftp://c.example/ file:///etc/passwd data:text/html,&lt;x&gt;"},
        {u"only http:// and https://", u"only http:// and https://"},
        {u"bad \uFFFE unit", u"bad ? unit"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(linked(c.text), c.expected);
    }
}

TEST(BatchMessageTable, SourceExcerptsMarkCutAndEscape) {
    // The M is unit 200 counted from 1. With a spread of 150 the excerpt keeps 150 of the 199 a's
    // and 150 of the 200 z's, so text is dropped on both sides and an ellipsis appears at each
    // end.
    const std::u16string longLine = std::u16string(199, u'a') + u"M" + std::u16string(200, u'z');  // 400
    struct Case {
        std::u16string line;
        int character, span, spread;
        std::u16string expected;
    };
    // Position 4 in "abcdef" starts the mark at d, and a span of 10 shrinks to the three units
    // left. With character 0 nothing is marked and the last units of the line are kept: a spread
    // of 4 on ten digits leaves "6789" behind an ellipsis. Double quotes stay as they are, since
    // the excerpt is element text and not an attribute value.
    const Case cases[] = {
        {u"abc", 5, 1, 150, u"abc"},                                               // beyond the line: no mark
        {u"abcdef", 4, 10, 150, u"abc" + std::u16string(kMark) + u"def</span>"},  // cut at the line end
        {u"abc", 2, -3, 150, u"a" + std::u16string(kMark) + u"b</span>c"},        // negative length counts as 1
        {u"abc", 2, 0, 150, u"a" + std::u16string(kMark) + u"</span>bc"},         // zero gives an empty mark
        {longLine, 200, 1, 150,
         u"..." + std::u16string(150, u'a') + std::u16string(kMark) + u"M</span>" + std::u16string(150, u'z') + u"..."},
        {u"0123456789", 0, 1, 4, u"...6789"},  // no character: the line's end
        {u"<script>alert(\"x\")</script>", 2, 6, 150,
         u"&lt;" + std::u16string(kMark) + u"script</span>&gt;alert(\"x\")&lt;/script&gt;"},
        {u"see http://a.example/", 0, 1, 150, u"see http://a.example/"},  // source lines are never linked
    };
    for (const Case& c : cases) {
        // Thirty units are enough to recognise a case; the 400-unit line would otherwise flood the
        // failure output.
        SCOPED_TRACE(utf16ToUtf8(c.line.substr(0, 30)));
        EXPECT_EQ(excerpt(c.line, c.character, c.span, c.spread), c.expected);
    }
}

TEST(BatchMessageTable, RowCarriesLocationTypeCategoryNoteAndSource) {
    BatchReportMessage m;
    m.type = 1;
    // The row below ends its description cell with the note. The second message in this test has
    // the same note text but does not set this code, and its row leaves the note out.
    m.code = ZOLENGINE_CODE_NOTE;
    m.line = 3;
    m.character = 2;
    m.span = 1;
    // Counts the further messages folded into this one, so 2 is shown as x3: the message itself
    // plus two more.
    m.combined = 2;
    m.id = 77;
    m.text = u"bad <i>";
    m.category = u"<cat> \"q\"";
    m.typeName = u"Error";
    m.prefix = u"Style";
    m.note = u"(note)";
    // Character 2 with span 1 marks the p, so the escaped angle brackets fall just outside the
    // highlight on both sides.
    m.sourceLine = u"<p>";
    StrStoreW row;
    appendMessageRow(row, m, 0x20000, 150);
    EXPECT_EQ(row.toU16String(),
              u"    <tr class=\"error\"><td class=\"locationcell\">3:2</td><td class=\"msgtypecell\"><span "
              u"class=\"msgtype errormsgtype\">Style&nbsp;Error&nbsp;(x3)</span> (&lt;cat&gt; \"q\")</td><td "
              u"class=\"msgdesccell\"><span class=\"msgdescription\">bad &lt;i&gt; [MSGID:77]</span>\n(note)<p "
              u"class=\"docsource htmlsource\">&lt;" +
                  std::u16string(kMark) + u"p</span>&gt;<br>&nbsp;</p></td></tr>\n");

    // Line 0, an unknown type, a long prefix, no identifier, no note wanted and no source.
    BatchReportMessage plain;
    // A type without a known style still gives a complete row, but without a class on the row and
    // without a second class on the type span.
    plain.type = 9;
    plain.text = u"t";
    // This prefix is joined to the type name by an ordinary space, whereas the short "Style" above
    // is joined by a non-breaking one.
    plain.prefix = u"Longprefix";
    plain.typeName = u"Other";
    plain.note = u"(note)";
    // The row writer appends, so the buffer must be emptied first or the first row would still
    // stand in front of the second.
    row.setString(u"");
    appendMessageRow(row, plain, 0x20000, 150);
    EXPECT_EQ(row.toU16String(),
              u"    <tr><td class=\"locationcell\">&nbsp;</td><td class=\"msgtypecell\"><span class=\"msgtype\">"
              u"Longprefix Other</span></td><td class=\"msgdesccell\"><span class=\"msgdescription\">t "
              u"[MSGID:NONE]</span></td></tr>\n");
}

// ---- the section heading and whole readings on the real engine ----

void writeFile(const std::filesystem::path& path, const std::string& content) {
    // Binary mode keeps each \n a single byte on Windows as well. The temporary stream closes at
    // the end of the statement, so the content is flushed before a test lets the engine read the
    // file.
    std::ofstream(path, std::ios::binary) << content;
}

std::u16string sectionOf(const T& target) {
    // A target that produced no report has no line store at all, so null is a normal state here
    // and reads as an empty section.
    if (!target.reportLines) return {};
    StrStoreW out;
    target.reportLines->joinLines(out, 0);
    return out.toU16String();
}

// Fixture that gives each test its own folder, job and targets. The job is built on the host and
// the settings, and the targets on the job, so the members are declared in that order and are
// destroyed in reverse.
class BatchResults : public BatchEngineTest {
protected:
    TempFolder folder{"zolbatchresults"};
    HeadlessJobHost host;
    batchwizclass settings;
    std::unique_ptr<J> job;
    std::vector<std::unique_ptr<T>> targets;

    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        BatchEngineTest::SetUp();
        showEveryLevel(settings);
        job = std::make_unique<J>(host, &settings);
        job->jobType = J::kToolValidate;
        job->optionFlags = 0;
        // These are the defaults for the tests below. A test that needs other options changes them
        // on the job before it calls ProcessJob.
        job->optionFlags2 = 0x80 | 0x100;
    }
    void TearDown() override {
        // Targets go first because each was constructed with the raw job pointer; the job follows,
        // and only then is the base fixture taken down.
        targets.clear();
        job.reset();
        BatchEngineTest::TearDown();
    }
    // Writes the document to disk and registers a file target for it. The fixture keeps ownership,
    // so the returned pointer is valid until TearDown, and adding more targets does not move
    // earlier ones because the vector holds pointers.
    T* target(const char* name, const std::string& content) {
        writeFile(folder.file(name), content);
        targets.push_back(std::make_unique<T>(job.get()));
        T* made = targets.back().get();
        made->flags |= T::kFile;
        made->text.setString(utf8ToUtf16(folder.file(name).string()).c_str());
        return made;
    }
    // Copies the job's pending log lines. Only the slots below the pending count are read, as that
    // count, not the container, says how many are filled.
    std::vector<std::u16string> lines() const {
        std::vector<std::u16string> texts;
        for (std::int32_t i = 0; i < job->pendingLineCount.load(); ++i)
            texts.push_back(job->pendingLines[static_cast<std::size_t>(i)].text.toU16String());
        return texts;
    }
};

TEST_F(BatchResults, HeadingLinksDrivePathsAndEscapesNames) {
    struct Case {
        const char16_t* text;
        const char16_t* heading;
    };
    const Case cases[] = {
        {u"C:\\Docs\\a b.html", u"href=\"file:///C:/Docs/a b.html\">C:\\Docs\\a b.html</a></h3>"},
        {u"http://h.example/?a=\"<x>&y",
         u"href=\"http://h.example/?a=&quot;&lt;x&gt;&amp;y\">http://h.example/?a=\"&lt;x&gt;&amp;y</a></h3>"},
        {u"\\\\server\\share\\x.html", u"href=\"\\\\server\\share\\x.html\">\\\\server\\share\\x.html</a></h3>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        T t(job.get());
        t.text.setString(c.text);
        t.report_Prepare();
        const std::u16string section = sectionOf(t);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test: the section must open with the heading, whose id is the target's own
        // anchor.
        EXPECT_EQ(section.rfind(u"  <h3 class=\"target\"><a class=\"target\" id=\"" + t.reportAnchor.toU16String() +
                                    u"\" ",
                                0),
                  0u)
            << utf16ToUtf8(section);
        EXPECT_NE(section.find(c.heading), std::u16string::npos) << utf16ToUtf8(section);
        EXPECT_EQ(t.reportPage, 0);
        EXPECT_TRUE(t.flags2 & T::kHeadingWritten);
        t.report_Prepare();  // the second time changes nothing
        EXPECT_EQ(sectionOf(t), section);
    }
}

TEST_F(BatchResults, EngineMessagesBecomeAnEscapedTableWithSourceLines) {
    // The title is broken over two lines with extra spaces to show that white space is collapsed
    // to "A title". The blink line supplies markup and an address that must reach the report only
    // as escaped, unlinked source text.
    T* bad = target("bad.html",
                    "<!DOCTYPE html>\n<html lang=\"en\"><head><title>  A\n  title </title>"
                    "<meta name=\"description\" content=\"d\"></head>\n"
                    "<body><p><b>x</p><blink onclick=\"alert('x')\">&lt;http://e.example/</blink></body></html>\n");
    ASSERT_EQ(T::ProcessJob(job.get(), bad), 0);
    EXPECT_GT(bad->errors + bad->warnings, 0);
    EXPECT_EQ(bad->jobHandle, -1);
    EXPECT_EQ(bad->resultHandle, -1);
    const std::u16string section = sectionOf(*bad);
    EXPECT_NE(section.find(u"<table class=\"validatormsgs\">"), std::u16string::npos) << utf16ToUtf8(section);
    EXPECT_NE(section.find(u"   </tbody>\n  </table>"), std::u16string::npos);
    // The document's markup shows escaped in the source paragraphs, never as markup of the report.
    EXPECT_NE(section.find(u"<p class=\"docsource htmlsource\">"), std::u16string::npos);
    EXPECT_NE(section.find(u"&lt;blink onclick=\"alert('x')\"&gt;"), std::u16string::npos) << utf16ToUtf8(section);
    EXPECT_EQ(section.find(u"<blink"), std::u16string::npos);
    EXPECT_EQ(section.find(u"href=\"http://e.example/"), std::u16string::npos);  // not linked from source
    // Stops the test here if the entry is missing, since the following lines index element 0.
    ASSERT_EQ(job->pageVariables.inarray, 1u);
    EXPECT_EQ(job->pageVariables[0]->title->toU16String(), u"A title");
    EXPECT_EQ(job->pageVariables[0]->description->toU16String(), u"d");
    EXPECT_EQ(job->pageVariables[0]->target, bad);
    const auto texts = lines();
    // The counts at the start of the line depend on the engine's findings, so only the ending is
    // matched, in singular or plural. Exactly one such line may be logged.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::u16string& t) {
                                return t.ends_with(u" warnings. Generating validation report...") ||
                                       t.ends_with(u" warning. Generating validation report...");
                            }),
              1);
}

TEST_F(BatchResults, ADocumentWithoutAMetaDescriptionHasNoDescriptionText) {
    T* plain = target("plain.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p>"
                                    "</body></html>\n");
    ASSERT_EQ(T::ProcessJob(job.get(), plain), 0);
    ASSERT_EQ(job->pageVariables.inarray, 1u);
    // Must be fatal, because the next line dereferences the title.
    ASSERT_NE(job->pageVariables[0]->title, nullptr);
    EXPECT_EQ(job->pageVariables[0]->title->toU16String(), u"t");
    EXPECT_EQ(job->pageVariables[0]->description, nullptr) << "not an empty description";
}

TEST_F(BatchResults, ACleanTargetWithTheErrorsOrWarningsOptionGetsOnlyTheLine) {
    // With this option and the second set of flags cleared, a reading without findings leaves no
    // trace in the report: no line store, no heading flag and no page variables entry. Only the
    // log line tells that the target was handled.
    job->optionFlags |= 0x08;
    job->optionFlags2 = 0;
    T* good = target("good.html",
                     "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n");
    ASSERT_EQ(T::ProcessJob(job.get(), good), 0);
    EXPECT_EQ(good->errors, 0);
    EXPECT_EQ(good->warnings, 0);
    EXPECT_EQ(good->reportLines, nullptr);
    EXPECT_FALSE(good->flags2 & T::kHeadingWritten);
    EXPECT_EQ(job->pageVariables.inarray, 0u);
    const auto texts = lines();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        u"0 errors, 0 warnings. Not generating validation report because there are no errors or "
                        u"warnings."),
              texts.end());
}

TEST_F(BatchResults, BadHandlesAreLoggedAndRaised) {
    // This target has never been through ProcessJob, so it has no engine results to read.
    T t(job.get());
    // The failure is reported three ways: the exception reaches the caller, the flag stays on the
    // target, and a line is added to the job's log.
    EXPECT_THROW(t.processValResults(), Exception);
    EXPECT_TRUE(t.flags2 & T::kProcessingFailed);
    const auto texts = lines();
    ASSERT_FALSE(texts.empty());
    // The start and the end of the line are checked separately because the pointer value printed
    // between them differs from run to run.
    EXPECT_EQ(texts.back().rfind(u"2011032402 in processValResults() (jobconfig: ptr:", 0), 0u);
    EXPECT_NE(texts.back().find(u"): Exception: bad valresults or jobhandle"), std::u16string::npos)
        << utf16ToUtf8(texts.back());
}

}  // namespace
