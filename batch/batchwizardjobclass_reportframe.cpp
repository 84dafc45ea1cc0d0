// batchwizardjobclass_reportframe.cpp - the frame every report page shares: the head with the style sheet, the
// page-links bar, the navigation line after each section, the page end with footer and scripts, and the
// "_JOB" values the frame inserts.
//
// Every text that comes from documents, lists or options is HTML-escaped before it reaches a page; the footer
// element is the user's own markup and goes in unchanged.
#include "batch/batchwizardjobclass.h"
#include "batch/batchreporttext_p.h"

#include "batch/batchreportstyle.h"
#include "platform/base/uniquefd.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "program/programlinks.h"

#include "zolvane_version.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Goes in unescaped twice, inside an HTML comment of the head and as visible text of the default
// footer, so it must contain neither "--" nor characters that need escaping.
constexpr const char16_t* kRightsNotice = u"Copyright Brackenfold. All rights reserved.";
// Ready-made HTML, a bullet between two thin spaces. It is appended as it is; escaping it would
// show the entities as text.
constexpr const char16_t* kSeparator = u"&#x2009;&bull;&#x2009;";
/// How every page begins: isReportPageFile knows report pages by it, so that deleting old pages and replacing a
/// page's file never touch a file the user made.
constexpr char16_t kPageStart[] = u"<!DOCTYPE html>\n\n<!-- Created by Zolvane v";

// Appends by pointer and length, so the view needs no terminating zero. The length is narrowed to
// int.
void add(StrStoreW& out, std::u16string_view text) {
    out.append(text.data(), static_cast<int>(text.size()));
}

void addLines(FileStoreW& lines, std::u16string_view text) { lines.addTextCopy(text, 0); }

}  // namespace

// ---- the default style sheet ----

namespace {

// One line of the sheet. Both members point at string literals, so the table owns nothing and the
// pointers stay valid for the whole run.
struct StyleRule {
    const char16_t* selector;
    const char16_t* declarations;
};

// One group per entry of kStyleGroups; an empty line goes between groups.
constexpr StyleRule kStyleRules[] = {
    {u"body", u"background-color: white; font-family: arial, helvetica, sans-serif; font-size: small; color: black;"},
    {u"a:link:hover, a:visited:hover", u"color: red;"},
    {u"*.reportfooter", u"text-align: right;"},
    {u"h1", u"font-weight: bold; font-size: x-large;"},
    {u"h1.title", u"font-weight: bold; font-size: x-large; color: #202070;"},
    {u"h2", u"font-size: large;"},
    {u"h3", u"font-size: medium;"},
    {u"h3.target, a.target", u"color: #202070; text-decoration: none;"},
    {u"th", u"padding: .3em; background-color: navy; color: white; font-weight: bold; text-align: left; "
            u"font-size: 1.1em;"},
    {u"td", u"padding: .3em; background-color: #f2f2fd; color: black;"},
    {u"td.grandtotaldata1", u"padding-right: .5em; text-align: right;"},
    {u"td.grandtotaldata2", u"padding-right: .5em; text-align: right; font-weight: bold;"},
    {u"table.validatormsgs", u"width: 100%;"},
    {u"table.linkcheck", u"margin-top: 10px; width: 100%;"},
    {u"*.msgdescription", u"color: black;"},
    {u"*.docsource", u"margin-bottom: .1em; font-family: consolas, \"courier new\", monospace; color: blue; "
                     u"font-size:1.1em;"},
    {u"*.docsourcehighlight", u"padding: .1em; background-color: black; color: #88ff88; font-weight: bold;"},
    {u"th.locationcell", u"width: 5em;"},
    {u"th.msgtypecell", u"width: 12em;"},
    {u"td.locationcell", u"text-align: center; font-weight: bold;"},
    {u"td.msgdesccell", u"vertical-align: top;"},
    {u"td.msgtypecell", u"text-align: center; vertical-align: top;"},
    {u"td.linkordercell", u"text-align: center;"},
    {u"td.linkloc", u"text-align: center;"},
    {u"td.linksummary", u"font-weight: bold;"},
    {u"span[class=\"mlr_status\"]", u"font-weight: bold"},
    {u"ul[class=\"mlr_errors\"] li span[class=\"mlr_status\"]", u"color: maroon;"},
    {u"ul[class=\"mlr_warnings\"] li span[class=\"mlr_status\"]", u"color: black;"},
    {u"*.linkstatus", u"display: block; padding: .1em .2em; margin: .1em; font-weight: bold; font-size: 1em; "
                      u"text-align: center;"},
    {u"*.badlinkstatus", u"color: white; background-color: maroon; border: 1px solid black;"},
    {u"*.warninglinkstatus", u"color: black; background-color: yellow; border: 1px solid #bfbf00;"},
    {u"*.notcheckedlinkstatus", u"color: white; background-color: navy; border: 1px solid black;"},
    {u"*.oklinkstatus", u"color: white; background-color: darkgreen; border: 1px solid black;"},
    {u"*.msgtype", u"display: block; padding: .3em .5em; margin: .1em 0 .3em; font-weight: bold; font-size: 1.1em; "
                   u"text-align: center;"},
    {u"*.errormsgtype", u"color: white; background-color: maroon; border: 1px solid black;"},
    {u"*.warningmsgtype", u"color: black; background-color: yellow; border: 1px solid #bfbf00;"},
    {u"*.messagemsgtype", u"color: white; background-color: navy; border: 1px solid black;"},
    {u"*.commentmsgtype", u"color: white; background-color: darkgreen; border: 1px solid black;"},
    {u"p.cloud", u"font-family: consolas, arial, helvetica, sans-serif; margin: .8em 0; color: navy;"},
    {u"span.cloudword", u"padding: .1em .2em;"},
    {u"span.cloudword:hover", u"background-color: black; color: yellow;"},
    {u"p.navbar", u"font-weight: bold; background: #e6f6e6; padding: .3em .4em; line-height: 2em;"},
    {u"p.navbar a, p.navbar a:link, p.navbar a:visited", u"text-decoration: none; color: navy;"},
    {u"*.navbarlink", u"padding: .15em .4em; margin: 0em; color: navy; background-color: white; "
                      u"border: 1px solid #c4c4cc;"},
    {u"*.navbarlink:hover", u"padding: .15em .4em; margin: 0em; color: black; background-color: #fdfdbf; "
                            u"border: 1px solid #bbbb89;"},
    {u"*.navbarnolink", u"padding: .15em .4em; margin: 0em; color: white; background-color: #444444; "
                        u"border: 1px solid black;"},
    {u"*.footer", u"font-family: tahoma, verdana, sans-serif; font-size: small;"},
    {u"div.note", u"background-color: #EEEEEE; max-width: 50em; padding: 0 1em; border: 3px #36648B solid; "
                  u"box-shadow: .1em .2em .5em #aaaaaa;"},
    {u"span.dpt_title, span.dmd_desc", u"color: navy; font-weight: bold;"},
    {u"li", u"margin: .5em 0;"},
    {u"th.status", u"min-width: 9em; text-align: center;"},
    {u"th.bytes", u"min-width: 4em; padding-right: .5em; text-align: right;"},
    {u"th.rtime", u"min-width: 4em; text-align: center;"},
    {u"td.bytes", u"padding-right: .5em; text-align: right;"},
    {u"td.rtime", u"text-align: center; font-size: 1em;"},
    {u"span.rtime", u"color: black; background-color: yellow; border: 1px solid #bfbf00; display: block; "
                    u"padding: .1em .2em; margin: .1em; font-weight: bold;"},
    {u"span.rtime_fast", u"color: white; background-color: darkgreen; border: 1px solid black;"},
    {u"span.rtime_slow", u"color: white; background-color: maroon; border: 1px solid black;"},
};

// Rules per group, in order: body and hover; footer alignment; headings; cells; grand totals; tables; source;
// the eight cell rules; master link report; link status; message types; cloud; navigation bar; footer; the rest.
constexpr int kStyleGroups[] = {2, 1, 5, 2, 2, 2, 3, 8, 3, 5, 5, 3, 5, 1, 11};

// The group sizes add up to 58, the number of rules. styleRules walks kStyleRules by these sizes
// without a bounds check, so a rule added without raising the size of its group stops the build
// instead of being left out, and a size too large cannot read past the table. Only the total is
// checked: a rule counted in the wrong group still compiles and merely moves an empty line.
static_assert([] {
    int total = 0;
    for (int size : kStyleGroups) total += size;
    return total == static_cast<int>(std::size(kStyleRules));
}());

/// The rules, one a line with an empty line between groups, each line starting with indent and ending in LF.
std::u16string styleRules(std::u16string_view indent) {
    std::u16string text;
    // Runs on across the groups, while i starts again at 0 for each one: the second group starts
    // at rule 2, the third at rule 3.
    std::size_t rule = 0;
    bool first = true;
    for (int size : kStyleGroups) {
        // The empty line is written before every group but the first, so the text neither begins
        // nor ends with one.
        if (!first) text += u"\n";
        first = false;
        for (int i = 0; i < size; ++i, ++rule) {
            text += indent;
            text += kStyleRules[rule].selector;
            text += u" { ";
            text += kStyleRules[rule].declarations;
            text += u" }\n";
        }
    }
    return text;
}

}  // namespace

// The rules go in without escaping. A style element holds raw text in HTML, so the quotes around a
// font name must stay quotes and not become entities.
std::u16string reportStyleBlock() {
    return u"  <style type=\"text/css\">\n" + styleRules(u"   ") + u"  </style>\n";
}

namespace {

/// The style block, made once: every page head carries it.
const std::u16string& cachedStyleBlock() {
    // A function-local static is initialised once even when several threads arrive together, and
    // the returned reference stays valid after the call.
    static const std::u16string block = reportStyleBlock();
    return block;
}

}  // namespace

// The separate file and the block in the page head come from the same table, so a change to a rule
// reaches both; only the indent differs.
std::u16string reportStyleSheet() { return styleRules(u""); }

// Compares the paths as text and resolves nothing: another spelling of the same file, or a
// symbolic link to it, does not match. Without prg or a data folder there is no default sheet to
// compare with, and the answer is false.
bool isDefaultReportStyleSheet(const StrStoreW& path) {
    if (!prg || prg->globalConfig.dataFolder.isEmpty()) return false;
    std::u16string expected = prg->globalConfig.dataFolder.toU16String();
    // A data folder of "/data" and one of "/data/" must both give "/data/batchreporttemplate.css".
    if (!expected.ends_with(u'/')) expected += u'/';
    expected += u"batchreporttemplate.css";
    return path.view() == expected;
}

bool writeReportStyleSheet(const StrStoreW& path) {
    FileStoreW lines;
    lines.addTextCopy(reportStyleSheet(), 0);
    // The save returns 0 for success, so the result is compared with 0; returned directly as a
    // bool it would mean the opposite.
    return lines.saveToFileOnce(path, u"\r\n", FileStoreW::kSaveUtf8 | FileStoreW::kSaveNoBom) == 0;
}

// Makes the value of an href attribute from a file name or a "#" anchor. The caller puts the
// quotes around it and may append an anchor of its own afterwards, as the links bar does with
// "#top".
void BatchWizardJobClass::reportHref(StrStoreW& out, const StrStoreW& name) {
    // A leading "#" marks a place within the page. Percent-encoding could turn the "#" into part
    // of a file name, so such a name is only escaped.
    if (name.view().starts_with(u'#')) {
        StrStoreW::escapeHtml(out, name, nullptr, 0);
        return;
    }
    StrStoreW encoded;
    // The order matters: percent-encoding first, HTML escaping second. A browser undoes them the
    // other way round, entities first, and escaping first would let the "&" and ";" of the
    // entities be percent-encoded.
    encoded.urlEncode(name.c_str(), StrStoreW::kUrlEncodeSpaceAsPercent);
    StrStoreW::escapeHtml(out, encoded, nullptr, 0);
}

// Answers false whenever there is doubt: a file that cannot be opened or read, is empty, is not a
// regular file, or ends before the whole of kPageStart has been matched.
bool BatchWizardJobClass::isReportPageFile(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from waiting for a writer when the path is a FIFO. The type is then asked of the open
    // descriptor and not of the path, so the file that is checked is the file that is read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Room to spare: kPageStart has 42 characters, and with two CRs and a three-byte UTF-8 mark
    // the longest accepted beginning is 47 bytes.
    char bytes[128];
    ssize_t got = 0;
    // A read interrupted by a signal before any data arrived is repeated; any other error ends the
    // loop with got below zero.
    do {
        got = ::pread(fd.get(), bytes, sizeof bytes, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    std::string_view head(bytes, static_cast<std::size_t>(got));
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    // The pages are written with CR LF; a page saved again with LF alone is still known.
    for (const char16_t* c = kPageStart; *c; ++c) {
        // A CR is skipped only where an LF is expected next, and only one of them; a CR anywhere
        // else makes the comparison fail.
        if (*c == u'\n' && head.starts_with('\r')) head.remove_prefix(1);
        // kPageStart is plain ASCII, so one byte of the file stands against one UTF-16 unit. A
        // non-ASCII character added to it would break this comparison.
        if (head.empty() || static_cast<unsigned char>(head.front()) != *c) return false;
        head.remove_prefix(1);
    }
    return true;
}

// ---- "_JOB" values ----

namespace {

/// The text form of a text, integer or real element; false for any other kind.
bool elementText(VariableStore* element, StrStoreW& out) {
    // A null element is an ordinary case: findKey returns null for a missing key, and the callers
    // pass its result straight in. On false, out is left as it was.
    if (!element) return false;
    if (element->type == VariableStore::kTypeString) {
        out = element->getString();
        return true;
    }
    if (element->type == VariableStore::kTypeInt || element->type == VariableStore::kTypeDouble) {
        const StrStoreW* number = element->getNumberString();
        if (!number) return false;
        out = *number;
        return true;
    }
    return false;
}

// Returns null both for a missing key and for a container that is null or no array, so lookups can
// be nested without checks in between, as in _JOB, then "report", then "footer".
VariableStore* findKey(VariableStore* container, std::u16string_view key) {
    if (!container || container->type != VariableStore::kTypeArray) return nullptr;
    // Elements are looked up by another element, so the key is first wrapped in a temporary text
    // element.
    VariableStore index;
    index.resetToString().setStringAndStringLength(key.data(), static_cast<int>(key.size()));
    return container->findElement(index);
}

}  // namespace

// Reads _JOB[array][name]. True with an empty out means the value exists but is empty, which is
// not the same as false: reports_WriteFooter leaves out the default footer in the first case and
// writes it in the second.
bool BatchWizardJobClass::getUserVariable(std::u16string_view array, std::u16string_view name, StrStoreW& out) {
    out.setString(u"");
    // Held through the copy into out, since the elements found belong to the interpreter and must
    // not change while they are read.
    std::lock_guard lock(userFunctionLock);
    VariableStore* job = interpreter.variables.findValue(u"_JOB");
    if (!elementText(findKey(findKey(job, array), name), out)) {
        out.setString(u"");
        return false;
    }
    return true;
}

// Reads a value directly under _JOB and adds it to the end of out, unlike getUserVariable, which
// replaces out. A missing value, or one that is neither text nor number, adds nothing.
void BatchWizardJobClass::appendUserVariable(std::u16string_view name, StrStoreW& out) {
    std::lock_guard lock(userFunctionLock);
    StrStoreW text;
    if (elementText(findKey(interpreter.variables.findValue(u"_JOB"), name), text)) out.append(text);
}

// ---- page frame ----

void BatchWizardJobClass::reports_CompilePage() {
    // Later calls for the same page do nothing until reportHeadWritten is cleared again. The flag
    // is set before the work begins, so an exception further down does not make the next call
    // start the head over.
    if (reportHeadWritten) return;
    reportHeadWritten = 1;
    static constexpr const char16_t* kPrefixes[] = {
        u"[Duplicate Meta Descriptions Report] ", u"[Duplicate Page Titles Report] ",
        u"[Important Messages Report] ", u"[Master Link Report] "};
    const std::int32_t page = currentReportPage;
    // The table is indexed by the distance from kPageDuplicateDescriptions, so the four page
    // constants must stay consecutive and in the order of kPrefixes.
    if (page >= kPageDuplicateDescriptions && page <= kPageMasterLinks) {
        reportTitlePrefix.setString(kPrefixes[page - kPageDuplicateDescriptions]);
    } else if (page > 0) {
        reportTitlePrefix.setString(u"[Page ");
        appendNumber(reportTitlePrefix, page);
        reportTitlePrefix.append(u"] ");
    } else if (page == kPageSummary) {
        reportTitlePrefix.setString(u"[Summary Page] ");
    } else {
        reportTitlePrefix.setString(u"");
    }
    // The choice is read from the shared flags once, before the head is built, and
    // reports_WriteHeader goes by this copy.
    reportExternalCss = (runFlags.load() & kRunExternalCss) != 0 ? 1 : 0;
    StrStoreW title(u"Ruzoz Adurod Report");
    if (!targetListName.isEmpty()) {
        title.append(u" for ");
        title.append(targetListName);
    }
    title.append(u" - Zolvane");
    // The list name is joined in raw and the whole title is escaped here in one go: a list "A&B"
    // gives "for A&amp;B". From here on reportPageTitle is HTML and must not be escaped again.
    StrStoreW::escapeHtml(reportPageTitle, title, nullptr, 0);

    // The page buffer starts again with the head: whatever it held before is dropped.
    FileStoreW& buffer = reportBuffer();
    buffer.clear();
    StrStoreW piece;
    reports_WriteHeader(piece);
    addLines(buffer, piece.view());
    // Kept in a member and not in piece, because reports_WriteFooter repeats the same bar at the
    // bottom of the page.
    reports_WritePageLinks(reportPageLinks, page);
    if (!reportPageLinks.isEmpty()) addLines(buffer, reportPageLinks.view());
    reports_CompileGrandTotals(piece, page);
    if (!piece.isEmpty()) addLines(buffer, piece.view());
    writeReport(&buffer, 0);
}

// Replaces out with everything from the doctype to the top heading. reportTitlePrefix,
// reportPageTitle and reportExternalCss must be set before, as reports_CompilePage does.
void BatchWizardJobClass::reports_WriteHeader(StrStoreW& out) {
    // Nothing may come before this text. isReportPageFile compares from the first byte, after a
    // UTF-8 mark at most, and would no longer know the page.
    out.setString(kPageStart);
    out.append(u"" ZOLVANE_VERSION_SHORT " (" ZOLVANE_VERSION_RELEASE ").");
    // The maker's home page is named while a host is set (a plain host name: nothing in it needs escaping).
    const std::u16string home = makerAddress(MakerPage::Home);
    if (!home.empty()) {
        out.append(u" Visit ");
        out.append(home.c_str());
        out.append(u" for more information.");
    }
    out.append(u" -->\n<!-- ");
    out.append(kRightsNotice);
    out.append(u" -->\n\n<html lang=\"en\">\n <head>\n  <meta charset=\"utf-8\">\n  <title>");
    out.append(reportPageTitle);
    out.append(u"</title>\n");
    if (reportExternalCss) {
        // The name of the copy beside the report: escaped, since it comes from the report's file name.
        StrStoreW href;
        reportHref(href, reportCssPath);
        out.append(u"  <link rel=\"stylesheet\" href=\"");
        out.append(href);
        out.append(u"\" type=\"text/css\">\n");
    } else {
        add(out, cachedStyleBlock());
    }
    // The id "top" is the target of the "#top" links in the links bar and in the navigation lines.
    out.append(u" </head>\n <body>\n  <h1 class=\"title\"><a id=\"top\">");
    // Appended without escaping: the prefix is made only of fixed texts and a page number.
    out.append(reportTitlePrefix);
    out.append(u"Ruzoz Adurod Report</a></h1>\n\n  <div id=\"customareatop\"><!-- user customization area --></div>\n");
}

namespace {

/// The window [lo, hi] of page numbers around page a: 2e + 1 pages where there are enough, shifted inwards at
/// the ends. Computed directly so that a huge spread does not loop.
void pageWindow(std::int64_t a, std::int64_t e, std::int64_t last, std::int64_t& lo, std::int64_t& hi) {
    // With e = 3 and last = 20, page 10 gives 7 to 13, which is already full width. Page 19 starts
    // as 16 to 20 and is widened to the left, giving 14 to 20; page 2 starts as 1 to 5 and is
    // widened to the right, giving 1 to 7. The 64-bit type keeps a + e from overflowing when the
    // spread is huge.
    hi = std::min(a + e, last);
    lo = std::max(a - e, std::int64_t{1});
    if (hi - lo < 2 * e) {
        if (lo != 1 && hi == last) lo = std::max(hi - 2 * e, std::int64_t{1});
        // Tested after lo may have moved. With last = 6 and page 5, lo goes from 2 to 1, the
        // window is still too narrow, hi becomes 7 and the clamp below brings it back to 6.
        if (lo == 1 && hi - lo < 2 * e) hi = lo + 2 * e;
    }
    lo = std::max(lo, std::int64_t{1});
    hi = std::min(hi, last);
}

}  // namespace

void BatchWizardJobClass::reports_WritePageLinks(StrStoreW& out, std::int32_t page) {
    // Emptied before the early return, so a report on a single page yields no bar;
    // reports_CompilePage tests for that.
    out.setString(u"");
    if ((optionFlags & batchwizclass::kOptionMultiPage) == 0) return;
    reports_CountPages();
    const std::int32_t count = reportPageCount;
    // The summary page is counted too, so a count of 1 means there are no numbered pages. With a
    // count of 21 the numbered pages run from 1 to 20, and the bar says "20 page report".
    if (count == 1) {
        out.setString(u"  <p class=\"navbar\">0 page report (summary page only)</p>");
        return;
    }
    const std::int32_t last = count - 1;
    const std::int32_t prev = page - 1;
    const std::int32_t next = page + 1;
    const batchwizclass* own = settings();
    // A negative setting counts as 0, which narrows the window to a single page; without settings
    // the spread is 3.
    const std::int64_t spread = std::max(own ? own->reportNavSpread : 3, 0);
    std::int64_t lo = 0, hi = 0;
    pageWindow(page, spread, last, lo, hi);

    StrStoreW name, href;
    // The caption is taken as ready HTML, since it may hold entities such as "&laquo;". name and
    // href are shared by all calls and overwritten by each one, so neither may be relied on after
    // a link is written.
    auto link = [&](std::int32_t target, std::u16string_view anchor, std::u16string_view caption) {
        // The report's file name is the user's: a quote or "&" in it must not end or change the attribute.
        reports_GetFilename(name, target, /*withExtension=*/true, kReportNameOnly);
        reportHref(href, name);
        out.append(u"<a href=\"");
        out.append(href);
        add(out, anchor);
        out.append(u"\"><span class=\"navbarlink\">");
        add(out, caption);
        out.append(u"</span></a>");
    };
    auto plain = [&](std::u16string_view caption) {
        out.append(u"<span class=\"navbarnolink\">");
        add(out, caption);
        out.append(u"</span>");
    };
    auto numbered = [&](std::int32_t target) {
        const StrStoreW number(target);
        if (target == page)
            plain(number.view());
        else
            link(target, u"", number.view());
        out.append(kSeparator);
    };

    out.setString(u"  <p class=\"navbar\">");
    appendNumber(out, last);
    out.append(u" page report: ");
    // On page 1 prev is 0 and still a link; only a value below 0 leaves nothing to go back to.
    if (prev < 0)
        plain(u"&laquo;&nbsp;Prev");
    else
        link(prev, u"", u"&laquo;&nbsp;Prev");
    out.append(kSeparator);
    if (page == kPageSummary)
        plain(u"Summary");
    else
        link(kPageSummary, u"#top", u"Summary");
    out.append(kSeparator);
    if (page == 1)
        plain(u"First");
    else
        link(1, u"", u"First");
    out.append(kSeparator);
    // A jump link halfway between the start and the window, written only when the window begins at
    // 6 or later. On page 10 of 20 with a spread of 3 the window begins at 7 and the jump goes to
    // page 3.
    if (lo >= 6) numbered(static_cast<std::int32_t>(lo / 2));
    for (std::int64_t i = lo; i <= hi; ++i) numbered(static_cast<std::int32_t>(i));
    // The same towards the end. On page 10 of 20 count is 21 and hi is 13, so the jump goes to 13
    // + 8 / 2 = 17. As the gap is at least 6, the target lies beyond the window and before the
    // last page.
    if (count - hi >= 6) numbered(static_cast<std::int32_t>(hi + (count - hi) / 2));
    StrStoreW lastCaption(u"Last&nbsp;(");
    appendNumber(lastCaption, last);
    lastCaption.append(u")");
    if (page == last)
        plain(lastCaption.view());
    else
        link(last, u"", lastCaption.view());
    out.append(kSeparator);
    // On the last numbered page next equals count, so there is no link. The master link page is
    // excluded whatever its number.
    bool nextLinked = next < count && page != kPageMasterLinks;
    if (nextLinked) {
        reports_GetFilename(name, next, /*withExtension=*/true, kReportNameOnly);
        // A following page for which reports_GetFilename gives no name gets the plain caption,
        // since a link to it would have an empty target.
        nextLinked = !name.isEmpty();
    }
    if (nextLinked)
        link(next, u"", u"Next&nbsp;&raquo;");
    else
        plain(u"Next&nbsp;&raquo;");
    out.append(u"</p>");
}

// Appends one line of links to the given lines; a null pointer is ignored. Bit 1 of flags adds the
// master link report and bit 2 the important messages, so 3 adds both. The link to the top is
// always there.
void BatchWizardJobClass::reports_WriteNavigation(FileStoreW* lines, std::uint32_t flags) {
    if (!lines) return;
    StrStoreW text(u"\n  <p class=\"reportfooter\">");
    // Only a report of several pages has a separate summary file to go back to.
    if (optionFlags & batchwizclass::kOptionMultiPage) {
        StrStoreW name, href;
        reports_GetFilename(name, kPageSummary, /*withExtension=*/true, kReportNameOnly);
        // The report's file name is the user's (or a list's): markup or a quote in it stays text.
        reportHref(href, name);
        text.append(u"[ <a href=\"");
        text.append(href);
        text.append(u"#top\">Summary</a> ] ");
    }
    if (flags & 1) text.append(u"[ <a href=\"#masterlinkreport\">Master Link Report</a> ] ");
    if (flags & 2) text.append(u"[ <a href=\"#importantmsgs\">Important Messages Report</a> ] ");
    text.append(u"[ <a href=\"#top\">To the top</a> ]</p>\n\n");
    addLines(*lines, text.view());
}

void BatchWizardJobClass::reports_WriteFooter() {
    // The lines are a member that is used again, so without this a page would also carry the end
    // of the page before it.
    reportFooterLines.clear();
    // The page end reaches the page even when a piece fails: a page must close its body and html.
    struct AppendOnExit {
        BatchWizardJobClass& job;
        // Runs on a normal return as well, and is then the step that puts the collected lines into
        // the page: nothing below writes to the page buffer itself.
        ~AppendOnExit() {
            // A destructor is noexcept by default, so an exception leaving it would end the
            // program.
            try {
                job.reportBuffer().appendLinesOf(job.reportFooterLines);
            } catch (...) {
                // Out of memory while unwinding: the page stays without its end.
            }
        }
    } append{*this};
    // The bar as reports_CompilePage made it for this page, which must therefore have run before.
    reportFooterLinks = reportPageLinks;
    addLines(reportFooterLines, reportFooterLinks.view());
    StrStoreW text;
    // A footer the user has set replaces the default even when it is empty, so an empty text is
    // the way to have no footer.
    if (getUserVariable(u"report", u"footer", text)) {
        addLines(reportFooterLines, text.view());
    } else {
        text.setString(u"\n<!-- Begin default footer (can be changed in the Ruzoz Adurod Options) -->\n"
                       u"  <p class=\"footer\">Report created by ");
        const std::u16string home = makerAddress(MakerPage::Home);
        if (home.empty()) {
            text.append(u"Zolvane v" ZOLVANE_VERSION_RELEASE ".<br>\n");
        } else {
            text.append(u"<a href=\"");
            text.append(home.c_str());
            text.append(u"\">Zolvane v" ZOLVANE_VERSION_RELEASE "</a>.<br>\n");
        }
        if (!targetListNameHtml.isEmpty()) {
            text.append(u"  Target list: ");
            // Appended as it stands, so this member must already hold HTML, unlike targetListName.
            text.append(targetListNameHtml);
            text.append(u"<br>\n");
        }
        text.append(u"  Created ");
        appendUserVariable(u"startdate", text);
        text.append(u" at ");
        appendUserVariable(u"starttime", text);
        text.append(u". ");
        text.append(kRightsNotice);
        text.append(u"</p>\n<!-- End default footer -->\n");
        addLines(reportFooterLines, text.view());
    }
    // An addition to whichever footer was written above, not a replacement; an empty one is
    // skipped together with its line break.
    if (getUserVariable(u"report", u"footer2", text) && !text.isEmpty()) {
        addLines(reportFooterLines, u"\n");
        addLines(reportFooterLines, text.view());
    }
    const StrStoreW& scripts = reports_WriteScripts();
    if (!scripts.isEmpty()) {
        addLines(reportFooterLines, u"\n");
        addLines(reportFooterLines, scripts.view());
    }
    addLines(reportFooterLines, u"\n </body>\n</html>");
}

// Made on the first call and kept, so every page shares one block, and a later change of the
// option has no effect while it is held. A block without scripts is kept too, since the test is
// for the pointer and not for the text.
const StrStoreW& BatchWizardJobClass::reports_WriteScripts() {
    if (reportScriptsBlock) return *reportScriptsBlock;
    // Built in a local and moved into the member only when complete: after an exception the member
    // is still null, and the next call starts afresh.
    auto block = std::make_unique<StrStoreW>(u"");
    const batchwizclass* own = settings();
    const bool documentsRun = (runMode & 1) != 0;
    StrStoreW option;
    if (documentsRun) {
        if (own) option = own->defaultScripts;
    } else if (const batchwizclass2* list = listOptions()) {
        option = list->reportScripts;
    }
    // "(default)" is a keyword and must not end up as a script address. In a list's run it stands
    // for the scripts of the general settings, unless those say "(default)" too; in a documents
    // run, or without settings, it means no scripts.
    if (option.view() == u"(default)") {
        if (!documentsRun && own && own->defaultScripts.view() != u"(default)")
            option = own->defaultScripts;
        else
            option.setString(u"");
    }
    StringArrayStoreW entries;
    // "a.js;b.js" becomes two entries and so two script lines, in the order given.
    entries.splitString(option.c_str(), u';', 1 | 4);
    StrStoreW escaped;
    for (std::uint32_t i = 0; i < entries.extent(); ++i) {
        const StringArrayStoreObject* entry = entries[i];
        // An empty entry would give a script element with an empty src, so it is passed over.
        if (!entry || entry->text.isEmpty()) continue;
        // Escaped for the attribute but not percent-encoded, so an address the user typed in full
        // keeps its ":", "/" and "?".
        StrStoreW::escapeHtml(escaped, entry->text, nullptr, 0);
        block->append(u"  <script src=\"");
        block->append(escaped);
        block->append(u"\"></script>\n");
    }
    reportScriptsBlock = std::move(block);
    return *reportScriptsBlock;
}
