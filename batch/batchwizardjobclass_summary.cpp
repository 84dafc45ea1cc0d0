// batchwizardjobclass_summary.cpp - the report parts that summarise a run: the summary lists of documents by
// outcome with the Other Reports links, the grand totals table and the important messages page.
//
// Runs on the control thread during the report phase, after the engine work thread has ended, so the targets'
// counts no longer change. Names of documents and important messages come from outside (documents, servers,
// scripts) and are escaped before they reach a page; only http and https addresses in messages become links.
#include "batch/batchwizardjobclass.h"

#include "batch/batchreporttext_p.h"
#include "batch/batchwiztargetclass_results_p.h"
#include "core/char16.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/tickcount.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace {

/// "s" unless count is 1.
const char16_t* pluralS(std::int64_t count) { return count == 1 ? u"" : u"s"; }

/// One list of the summary: its item lines, in the order the targets were visited.
struct SummaryList {
    FileStoreW items;
    // Headings print this line count, so each document must go in as exactly one add(). It has to
    // be read before writeBlock(), which moves the lines away.
    std::uint32_t count() const noexcept { return items.getLineCount(); }
    void add(const StrStoreW& line) { items.addTextCopy(line.view(), 0); }
    /// "  <ul>", the items and "  </ul>"; nothing for an empty list. The items move to out.
    void writeBlock(FileStoreW& out) {
        // Without this test an empty section would get a list element with no items in it; the
        // heading above it is written by the caller and stays either way.
        if (count() == 0) return;
        out.addTextCopy(u"  <ul>", 0);
        moveLines(out, items);
        out.addTextCopy(u"  </ul>", 0);
    }
};

/// The item that counts the documents of a list that the options leave out.
void addNotListed(SummaryList& list, std::int32_t n) {
    // Nothing is added for zero, so a list without hidden documents stays empty and writeBlock()
    // then writes no list at all. With n = 1 the line reads "1 document not listed here", with n =
    // 4 "4 documents not listed here".
    if (n <= 0) return;
    StrStoreW line(u"   <li>");
    appendNumber(line, n);
    line.append(u" document");
    line.append(pluralS(n));
    line.append(u" not listed here because the reporting option to do so was not enabled.</li>");
    list.add(line);
}

/// The heading of a numbered summary section with its listed count.
void addCountedHeading(FileStoreW& out, std::u16string_view before, std::uint32_t count, std::u16string_view after) {
    StrStoreW line(before);
    appendNumber(line, count);
    // The view is passed with its length because a string_view need not end in a terminator.
    line.append(after.data(), static_cast<int>(after.size()));
    out.addTextCopy(line.view(), 0);
}

}  // namespace

// ---- the summary ----

void BatchWizardJobClass::reports_CompileSummary() {
    const std::int32_t page = currentReportPage;
    // Values below 1 are the special pages, which cover all targets. Page 1 also counts as
    // complete when reportPageCount is 2; with a count of 3 the same page is headed Partial and
    // gets no Other Reports block.
    const bool complete = page < 1 || (page == 1 && reportPageCount == 2);
    const bool validation = jobType == kToolValidate;
    const bool linkCheck = linkCheckOn();
    // Everything is collected here and moved to the report buffer by the last statement, so an
    // exception on the way leaves the report buffer without half a summary.
    FileStoreW summary;

    // Other Reports: the extra pages of the run (anchors of the same page in a single-page report).
    const bool duplicateDescriptions = validation && (optionFlags2 & batchwizclass::kOption2DuplicateDescriptions) != 0;
    // The duplicate reports need a validation run and the master link report needs link checking;
    // the option bit alone is not enough. Important messages can come from any kind of run, so
    // that link depends on its option only.
    const bool duplicateTitles = validation && (optionFlags2 & batchwizclass::kOption2DuplicateTitles) != 0;
    const bool masterLinks = linkCheck && (optionFlags2 & batchwizclass::kOption2MasterLinkReport) != 0;
    const bool important = (optionFlags2 & batchwizclass::kOption2ImportantMessages) != 0;
    if (complete && (duplicateDescriptions || duplicateTitles || masterLinks || important)) {
        summary.addTextCopy(u"\n  <h2><a id=\"otherreports\">Other Reports</a></h2>\n", 0);
        summary.addTextCopy(u"  <ul>", 0);
        StrStoreW name, href, line;
        // Adds one link to an extra page. A count of zero is printed as "(0)"; only a negative
        // count leaves the parentheses out, which the master link entry uses because it has no
        // number to show.
        auto item = [&](std::int32_t extra, const char16_t* caption, std::int32_t count) {
            reports_GetFilename(name, extra, /*withExtension=*/true, kReportNameOnly | kReportAnchor);
            reportHref(href, name);
            line.setString(u"   <li><a href=\"");
            line.append(href);
            line.append(u"\">");
            line.append(caption);
            if (count >= 0) {
                line.append(u" (");
                appendNumber(line, count);
                line.append(u")");
            }
            line.append(u"</a></li>");
            summary.addTextCopy(line.view(), 0);
        };
        if (duplicateDescriptions)
            item(kPageDuplicateDescriptions, u"Duplicate Meta Descriptions Report", dupDescGroups);
        if (duplicateTitles) item(kPageDuplicateTitles, u"Duplicate Page Titles Report", dupTitleGroups);
        if (masterLinks) item(kPageMasterLinks, u"Master Link Report", -1);
        if (important) {
            // importantMessageCount() hands over pending progress lines and takes importantLock
            // itself, so this method must not be called with that lock held.
            item(kPageImportantMessages, u"Important Messages/Errors From Job Run", importantMessageCount());
        }
        summary.addTextCopy(u"  </ul>", 0);
    }
    summary.addTextCopy(complete ? u"\n  <h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n\n"
                                 : u"\n  <h2><a id=\"summaryreport\">Summary Report (Partial)</a></h2>\n\n",
                        0);

    SummaryList badLinks, misspelled, notMisspelled, noBadLinks, withErrors, withWarnings, clean;
    // Documents that are left out of a list are only counted here; addNotListed() later turns each
    // count into a single closing item.
    std::int32_t noBadLinksHidden = 0, cleanHidden = 0;
    const bool spellCheck = jobType == kToolSpellCheck;
    const bool linkCheckRun = jobType == kToolLinkCheck;
    const bool allListed = (optionFlags & batchwizclass::kOptionSummaryListsAll) != 0;
    const bool alwaysLinkReport = (optionFlags & batchwizclass::kOptionAlwaysLinkReport) != 0;
    // A document without messages is linked when its section exists: sections for every document, or a link
    // table for every document.
    const bool cleanLinked = (optionFlags & batchwizclass::kOptionErrorsOnly) == 0 || (linkCheck && alwaysLinkReport);

    StrStoreW name, link, file, fileHref, line;
    std::int32_t filePage = kPageSingle - 1;  // no page yet
    // Expects visit() to have set name and link for the current target. The tail is appended
    // without escaping, so it may hold only text built here, such as counts, and never text from a
    // document.
    auto linkedItem = [&](SummaryList& list, std::u16string_view tail) {
        line.setString(u"   <li><a href=\"");
        line.append(link);
        line.append(u"\">");
        line.append(name);
        line.append(u"</a>");
        line.append(tail.data(), static_cast<int>(tail.size()));
        line.append(u"</li>");
        list.add(line);
    };
    // For documents without findings: linked must be false when the report has no section for the
    // document, or the link would lead to an anchor that does not exist.
    auto plainItem = [&](SummaryList& list, bool linked) {
        if (linked) {
            linkedItem(list, u"");
            return;
        }
        line.setString(u"   <li>");
        line.append(name);
        line.append(u"</li>");
        list.add(line);
    };
    StrStoreW tail;
    // Files one target into the lists. A target with bad links goes into badLinks whatever the job
    // type, and after that into at most one list of the job's own tool. That is why the bad link
    // test comes first and does not return.
    auto visit = [&](BatchWizTargetClass* target) {
        // On a numbered page only that page's targets pass. For the special pages, which are below
        // 1, the page test is skipped and all targets are considered.
        if (!target || (page > 0 && target->reportPage != page)) return;
        // Targets that did not finish their pass, that failed or that are folders are dropped
        // before any counting, so they appear neither in a list nor in the "not listed" numbers.
        if ((target->flags.load() & BatchWizTargetClass::kPassDone) == 0) return;
        constexpr std::uint32_t kFailed =
            BatchWizTargetClass::kGivenUpForMediaType | BatchWizTargetClass::kProcessingFailed;
        if (target->flags2.load() & kFailed) return;
        if (target->flags.load() & BatchWizTargetClass::kFolder) return;

        StrStoreW shown;
        target->getDisplayName(shown);
        // Quotes may stay as they are because the name is used only as element text, never inside
        // an attribute.
        name.setString(u"");
        appendEscaped(name, shown, /*keepQuotes=*/true);
        link.setString(u"");
        // The file name is needed only when the section is on another page. A document on page 3
        // is linked from the summary page as page 3's file name plus "#" and its anchor; on page 3
        // itself, or in a single-page report, "#" and the anchor are enough.
        if (page != kPageSingle && page != target->reportPage) {
            // Targets of one page follow each other: its file name is made once for them.
            if (target->reportPage != filePage) {
                reports_GetFilename(file, target->reportPage, /*withExtension=*/true, kReportNameOnly);
                reportHref(fileHref, file);
                filePage = target->reportPage;
            }
            link.append(fileHref);
        }
        link.append(u"#");
        link.append(target->reportAnchor);

        // The link always leads to the target's own anchor, and the number in parentheses is its
        // count of bad links: 5 gives " (5)" after the name.
        if (target->badLinks > 0) {
            tail.setString(u" (");
            appendNumber(tail, target->badLinks);
            tail.append(u")");
            linkedItem(badLinks, tail.view());
        }
        if (spellCheck) {
            const std::int32_t m = target->misspellings;
            const std::int32_t r = target->repeatedWords;
            // One finding of either kind is enough. m = 1 and r = 0 gives " (1 unique misspelling,
            // 0 repeated words)".
            if (m > 0 || r > 0) {
                tail.setString(u" (");
                appendNumber(tail, m);
                tail.append(u" unique misspelling");
                tail.append(pluralS(m));
                // A negative r leaves the repeated words out of the text: m = 3 and r = -1 gives "
                // (3 unique misspellings)".
                if (r >= 0) {
                    tail.append(u", ");
                    appendNumber(tail, r);
                    tail.append(u" repeated word");
                    tail.append(pluralS(r));
                }
                tail.append(u")");
                linkedItem(misspelled, tail.view());
            } else {
                // Spell checking has no hidden counter: documents without findings are listed
                // whatever the options say, and the options decide only whether the name is a
                // link.
                plainItem(notMisspelled, cleanLinked);
            }
            return;
        }
        if (linkCheckRun) {
            // Already filed in badLinks above; going on would also list it among the documents
            // without bad links.
            if (target->badLinks > 0) return;
            // A numbered page names its documents without bad links when each of them has a link
            // table, even if the full lists are switched off. The summary and single pages name
            // them only with the full list option and otherwise count them.
            const bool shownHere = allListed || (page > 0 && alwaysLinkReport);
            if (shownHere)
                plainItem(noBadLinks, alwaysLinkReport);
            else
                ++noBadLinksHidden;
            return;
        }
        // Errors take precedence, so a document with both errors and warnings is listed once,
        // here, with its warnings in the tail: 2 errors and 1 warning give " (2), [and 1
        // warning]". The list of warnings therefore holds only documents without errors.
        if (target->errors > 0) {
            tail.setString(u" (");
            appendNumber(tail, target->errors);
            tail.append(u"), [and ");
            appendNumber(tail, target->warnings);
            tail.append(u" warning");
            tail.append(pluralS(target->warnings));
            tail.append(u"]");
            linkedItem(withErrors, tail.view());
        } else if (target->warnings > 0) {
            tail.setString(u" (");
            appendNumber(tail, target->warnings);
            tail.append(u")");
            linkedItem(withWarnings, tail.view());
        } else if (allListed || (page > 0 && cleanLinked)) {
            plainItem(clean, cleanLinked);
        } else {
            // Reached on the summary or single page without the full list option, and on numbered
            // pages where clean documents have no section to link to.
            ++cleanHidden;
        }
    };
    // A numbered page visits only its own targets when the page index is at hand (pages compiled in turn).
    if (page > 0 && static_cast<std::size_t>(page) < reportPageTargets_.size() &&
        !reportPageTargets_[static_cast<std::size_t>(page)].empty()) {
        for (BatchWizTargetClass* target : reportPageTargets_[static_cast<std::size_t>(page)]) visit(target);
    } else if (tempTargets) {
        // Used for the special pages and also when the index has no entry, or an empty one, for
        // this page. visit() filters by reportPage, so a numbered page still gets only its own
        // targets.
        for (BatchWizTargetClass* target : *tempTargets) visit(target);
    }

    // The section ids written in these branches are the targets of the links in the grand totals
    // table, so an id changed here must be changed in reports_CompileGrandTotals() too.
    if (validation) {
        addCountedHeading(summary, u"  <h3><a id=\"docswitherrors\">1. Documents with errors (", withErrors.count(),
                          u" listed)</a></h3>\n");
        withErrors.writeBlock(summary);
        addCountedHeading(summary, u"  <h3><a id=\"docswithwarnings\">2. Documents with warnings (",
                          withWarnings.count(), u" listed)</a></h3>");
        withWarnings.writeBlock(summary);
        addCountedHeading(summary,
                          u"\n  <h3><a id=\"docswithnoerrorsorwarnings\">3. Documents with no errors or warnings (",
                          clean.count(), u" listed)</a></h3>\n");
        // Added after the heading has taken its count, so the "not listed" line is not counted as
        // a listed document. With 2 clean documents listed the heading says 2, even when this line
        // follows them.
        addNotListed(clean, cleanHidden);
        clean.writeBlock(summary);
        if (linkCheck) {
            addCountedHeading(summary, u"\n  <h3><a id=\"docswithbadlinks\">4. Documents with bad links (",
                              badLinks.count(), u" listed)</a></h3>\n");
            badLinks.writeBlock(summary);
        }
        summary.addTextCopy(u"", 0);
    } else if (linkCheckRun) {
        addCountedHeading(summary, u"  <h3><a id=\"docswithbadlinks\">1. Documents with bad links (", badLinks.count(),
                          u" listed)</a></h3>\n");
        badLinks.writeBlock(summary);
        // This heading has no number, unlike the one for bad links; how many documents were left
        // out is told by the item added next.
        summary.addTextCopy(u"\n  <h3><a id=\"docswithnobadlinks\">2. Documents that do not have bad links</a></h3>\n",
                            0);
        addNotListed(noBadLinks, noBadLinksHidden);
        noBadLinks.writeBlock(summary);
        summary.addTextCopy(u"", 0);
    } else if (spellCheck) {
        // The engine is asked once and both headings use the answer, so they cannot differ in
        // whether they mention repeated words.
        const bool repeatedWords = spellCheckFindsRepeatedWords();
        summary.addTextCopy(repeatedWords ? u"  <h3><a id=\"docswithmisspellings\">1. Documents with possible "
                                            u"misspellings or repeated words</a></h3>\n"
                                          : u"  <h3><a id=\"docswithmisspellings\">1. Documents with possible "
                                            u"misspellings</a></h3>\n",
                            0);
        misspelled.writeBlock(summary);
        summary.addTextCopy(repeatedWords ? u"\n  <h3><a id=\"docswithnomisspellings\">2. Documents with no found "
                                            u"possible misspellings or repeated words</a></h3>\n"
                                          : u"\n  <h3><a id=\"docswithnomisspellings\">2. Documents with no found "
                                            u"possible misspellings</a></h3>\n",
                            0);
        notMisspelled.writeBlock(summary);
        // Bad links were collected by visit() for spell checks as well, so a document can appear
        // here and in one of the two lists above.
        if (linkCheck) {
            summary.addTextCopy(u"\n  <h3><a id=\"docswithbadlinks\">3. Documents with bad links</a></h3>\n", 0);
            badLinks.writeBlock(summary);
            summary.addTextCopy(u"", 0);
        }
    }
    moveLines(reportBuffer(), summary);
}

bool BatchWizardJobClass::spellCheckFindsRepeatedWords() {
    // If the engine binding has no such entry point, the answer is false and the headings simply
    // do not mention repeated words.
    const auto getFlag = engineEntryPoints().ZOLGetFlag;
    if (!getFlag) return false;
    // An engine error (a negative answer) is not taken for the option.
    return getFlag(runConfiguration(), ZOLENGINE_OPTION_SPELLING_OPTIONS, ZOLENGINE_SPELLING_REPEATED_WORDS) > 0;
}

std::int32_t BatchWizardJobClass::importantMessageCount() {
    // The window adds the important lines as it shows them: hand the pending lines over first.
    flushProgressLines();
    // Taken only after the flush: the window needs the same lock while it shows the lines.
    std::lock_guard lock(importantLock);
    return static_cast<std::int32_t>(importantMessages.count());
}

// ---- grand totals ----

void BatchWizardJobClass::reports_CompileGrandTotals(StrStoreW& out, std::int32_t page) {
    // Cleared before the tests, so the caller gets an empty text, not old content, when the table
    // is switched off or the page is neither the summary nor the single page.
    out.setString(u"");
    if ((optionFlags & batchwizclass::kOptionGrandTotals) == 0 || (page != kPageSummary && page != kPageSingle)) return;
    // Row labels become links only on the summary page; in a single-page report they are plain
    // text.
    const bool linked = page == kPageSummary;
    // Read once, so that the percentages and the total printed at the end of the table use the
    // same number.
    const std::int32_t n = documentsProcessed.load();
    // For link and spell checks, error, warning and clean rows are shown only when they have
    // something to tell; for other jobs they are written even when their numbers are zero.
    const bool checkTool = jobType == kToolLinkCheck || jobType == kToolSpellCheck;

    out.append(u"\n  <h2><a id=\"grandtotalsreport\">Grand Totals Report</a></h2>\n\n");
    out.append(u"  <table class=\"grandtotal\">\n");
    out.append(u"  <tr><th scope=\"col\">&nbsp;</th><th scope=\"col\"># of docs with</th><th scope=\"col\">% of docs "
               u"with</th><th scope=\"col\">Total number of</th></tr>\n");
    StrStoreW percent;
    // Writes one row: label, number of documents, their share of all processed documents, and the
    // total of findings. A negative total prints "-" for rows where there is nothing to add up.
    // The anchor is used only when labels are links.
    auto row = [&](const char16_t* anchor, const char16_t* label, std::int32_t docs, std::int32_t total) {
        out.append(u"  <tr><td>");
        if (linked) {
            out.append(u"<a href=\"#");
            out.append(anchor);
            out.append(u"\">");
        }
        out.append(label);
        if (linked) out.append(u"</a>");
        out.append(u"</td><td class=\"grandtotaldata1\">");
        appendNumber(out, docs);
        out.append(u"</td><td class=\"grandtotaldata1\">");
        // A run without processed documents has no share to show, and dividing would give a value
        // that is not a number. Otherwise 3 of 8 documents print as "37.5%" and 1 of 3 as "33.3%".
        if (n == 0) {
            out.append(u"-");
        } else {
            // Single precision as the table always had it; the text ignores the process locale.
            const float share = static_cast<float>(docs) / static_cast<float>(n) * 100.0f;
            percent.setFormatted(static_cast<double>(share), u"%.1f%%");
            out.append(percent);
        }
        out.append(u"</td><td class=\"grandtotaldata1\">");
        if (total < 0)
            out.append(u"-");
        else
            appendNumber(out, total);
        out.append(u"</td></tr>\n");
    };
    if (!checkTool || errorTotal.load() > 0)
        row(u"docswitherrors", u"Errors", targetsWithErrors.load(), errorTotal.load());
    if (!checkTool || warningTotal.load() > 0)
        row(u"docswithwarnings", u"Warnings", targetsWithWarnings.load(), warningTotal.load());
    // In a link or spell check this row is left out when all documents are clean, as it would only
    // repeat the total below. The -1 puts "-" in the last column.
    if (!checkTool || cleanTargets.load() != n)
        row(u"docswithnoerrorsorwarnings", u"No errors or warnings", cleanTargets.load(), -1);
    // With link checking on, the row is shown even for zero bad links, so the reader sees that
    // links were checked.
    if (linkCheckOn() || badLinkTotal.load() > 0)
        row(u"docswithbadlinks", u"Bad links", targetsWithBadLinks.load(), badLinkTotal.load());

    const std::uint64_t now = getTickCount64();
    // Building the table also sets the end time of the run. Since the method returns early when
    // the table is not wanted, endTicks is not set here in that case.
    endTicks = now;
    StrStoreW duration;
    // The ticks are unsigned, so a start later than now would wrap to a huge duration; the test
    // gives 0 instead.
    getDurationString(duration, now >= startTicks ? now - startTicks : 0);
    out.append(u"  <tr><td>Total documents processed</td><td class=\"grandtotaldata2\" colspan=\"3\">");
    appendNumber(out, n);
    out.append(u" document");
    out.append(pluralS(n));
    out.append(u" in ");
    out.append(duration);
    out.append(u"</td></tr>\n");
    out.append(u"  <tr><td>Report created</td><td class=\"grandtotaldata2\" colspan=\"3\">");
    appendUserVariable(u"startdate", out);
    out.append(u" at ");
    appendUserVariable(u"starttime", out);
    out.append(u"</td></tr>\n");
    out.append(u"  </table>\n");
}

// ---- important messages ----

void BatchWizardJobClass::reports_CompileImportantMessages_HTML() {
    FileStoreW& buffer = reportBuffer();
    // The page gets its own title only in a single-page report, where it follows other parts; the
    // anchor there is what a link to the messages jumps to.
    const bool single = currentReportPage == kPageSingle;
    if (single) {
        buffer.addTextCopy(u"\n  <h1 class=\"title\"><a id=\"importantmsgs\">Important Messages/Errors From Job "
                           u"Run</a></h1>\n",
                           0);
    }
    // Handed over without the lock: the window takes importantLock while it shows them.
    flushProgressLines();
    // Held over the whole loop because getString() gives pointers into the shared store, and the
    // count c must stay true until the last message. It is a unique_lock so that the exception
    // handler can release it early.
    std::unique_lock lock(importantLock);
    try {
        const std::uint32_t c = importantMessages.count();
        StrStoreW line(u"\n  <h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (");
        appendNumber(line, c);
        line.append(u")</h2>\n");
        buffer.addTextCopy(line.view(), 0);
        if (c == 0) {
            buffer.addTextCopy(u"\n  <p>No important messages/errors to report.</p>\n", 0);
            return;
        }
        buffer.addTextCopy(u"  <ol class=\"importantmessages\">", 0);
        for (std::uint32_t k = 0; k < c; ++k) {
            const StrStoreW* message = importantMessages.getString(k);
            // Null and empty entries are passed over, so the page shows no numbered item without
            // text.
            if (!message || message->isEmpty()) continue;
            // The same line object is filled again for each message; setString() drops the
            // previous one first.
            line.setString(u"   <li>");
            appendLinkedMessageText(line, message->view());
            line.append(u"</li>");
            buffer.addTextCopy(line.view(), 0);
            // Tested after every item, so that a long list goes out in slices and does not have to
            // collect in memory as a whole.
            if (buffer.getLineCount() > kReportSliceLines) writeReport(&buffer, 1);
        }
        buffer.addTextCopy(u"  </ol>\n", 0);
        reports_WriteNavigation(&buffer, single ? 2 : 0);
    } catch (const Exception& e) {
        // Must come before addProgressLine(): the line is flushed at once, and showing lines can
        // need importantLock, so keeping it here could block the report for good.
        lock.unlock();
        StrStoreW text(u"2015090102 in reports_CompileImportantMessages_HTML(): ");
        text.appendExceptionText(e);
        addProgressLine(1, text.c_str(), kLinePlain | kLineError | kLineFlush);
    }
}
