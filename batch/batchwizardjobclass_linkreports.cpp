// batchwizardjobclass_linkreports.cpp - link reports of a batch run: the link table of a target's section with
// its optional columns and summary cell, the gathering of the master link report's entries while the tables are
// written, and the master link report itself, written to the page file in batches.
//
// Runs on the control thread during the report phase, after the link checker's results were read. Everything that
// came from a document or a remote server (addresses, documents, comments, status texts, types, content types) is
// made HTML-safe before it reaches a page.
#include "batch/batchwizardjobclass.h"
#include "batch/batchreporttext_p.h"

#include "batch/batchwiztargetclass.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "support/urlfile.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A link whose text begins with this placeholder has no usable address, so its table cell is made
// without a hyperlink.
constexpr char16_t kNoAbsoluteAddress[] = u"[error computing path]";
// Joins the four fields of a master report entry. reports_WriteMLRList steps over it by adding 2
// to the position found, so its length must stay at two characters.
constexpr char16_t kEntrySeparator[] = u"\r\n";

/// The second option word of the job's settings; the defaults without settings.
std::uint32_t settingsOptionFlags2(const batchwizclass* own) {
    // Built once, on the first call, so that later calls without settings do not construct a
    // settings object just to read its defaults.
    static const std::uint32_t defaults = batchwizclass().optionFlags2;
    return own ? own->optionFlags2 : defaults;
}

// A missing text reads as empty. The view points into the given text and is valid only while that
// text lives unchanged.
std::u16string_view textOf(const StrStoreW* text) { return text ? text->view() : std::u16string_view(); }

/// Appends text made HTML-safe (escapeHtml with flags).
void appendSafe(StrStoreW& out, std::u16string_view text, flags_t flags = 0) {
    if (text.empty()) return;
    // The text is escaped on its own and appended afterwards, so the markup already gathered in
    // out is not escaped along with it.
    StrStoreW safe;
    StrStoreW::escapeHtml(safe, StrStoreW(text), nullptr, flags);
    out.append(safe);
}

// Each known status has its own option bit, and a status outside the four gives no row. Links
// turned away here are not counted as excluded either, because the caller counts those later.
bool rowWanted(std::int8_t status, std::uint32_t options) {
    switch (status) {
    case EditorLinkStore_Main::kNotChecked: return (options & batchwizclass::kOptionLinkRowsNotChecked) != 0;
    case EditorLinkStore_Main::kGood: return (options & batchwizclass::kOptionLinkRowsGood) != 0;
    case EditorLinkStore_Main::kBad: return (options & batchwizclass::kOptionLinkRowsBad) != 0;
    case EditorLinkStore_Main::kWarning: return (options & batchwizclass::kOptionLinkRowsWarning) != 0;
    default: return false;
    }
}

// The span is returned open and the caller must close it after the status text.
const char16_t* statusSpan(std::int8_t status) {
    switch (status) {
    case EditorLinkStore_Main::kNotChecked: return u"<span class=\"linkstatus notcheckedlinkstatus\">";
    case EditorLinkStore_Main::kGood: return u"<span class=\"linkstatus oklinkstatus\">";
    case EditorLinkStore_Main::kBad: return u"<span class=\"linkstatus badlinkstatus\">";
    case EditorLinkStore_Main::kWarning: return u"<span class=\"linkstatus warninglinkstatus\">";
    default: return u"<span class=\"linkstatus\">";
    }
}

}  // namespace

// ---- the link table of a target ----

void BatchWizTargetClass::ProcessLinkReport() {
    if (!job) throw Exception(u"BatchWizTargetClass::ProcessLinkReport: jobconfig is NULL");
    if (!job->linkCheckOn() || !links) return;
    // The test looks at bad links alone: a target with warnings but no bad link gets past it only
    // with the option set.
    if (badLinks <= 0 && !(job->optionFlags & batchwizclass::kOptionAlwaysLinkReport)) return;
    report_Prepare();
    writeLinkReportTable();
}

// The whole table is gathered in one string and handed to reportLines at the very end, so the
// early return leaves no half-written table behind. The head, the rows and the span of the summary
// cell all follow the same five column switches, in the same order. A new column must be added in
// all three places.
void BatchWizTargetClass::writeLinkReportTable() {
    BatchWizardJobClass& j = *job;
    const std::uint32_t columns = settingsOptionFlags2(j.settings());
    const bool order = columns & batchwizclass::kOption2ColumnOrder,
               lineChar = columns & batchwizclass::kOption2ColumnLineChar,
               bytesColumn = columns & batchwizclass::kOption2ColumnBytes,
               timeColumn = columns & batchwizclass::kOption2ColumnTime,
               contentTypeColumn = columns & batchwizclass::kOption2ColumnContentType;
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t cfg = j.runConfiguration();
    // Without the engine's entry point both limits are -1. Since a measured time is 0 or more, it
    // is then below neither limit.
    const std::int32_t fast = e.ZOLGetIntegerEZ ? e.ZOLGetIntegerEZ(cfg, ZOLENGINE_OPTION_LINK_TIME_FAST) : -1;
    const std::int32_t normal = e.ZOLGetIntegerEZ ? e.ZOLGetIntegerEZ(cfg, ZOLENGINE_OPTION_LINK_TIME_NORMAL) : -1;
    const bool hyperlinks = (j.optionFlags & batchwizclass::kOptionLinkAddresses) != 0;

    StrStoreW table(u"\n  <table class=\"linkcheck\">\n   <thead>\n    <tr>");
    if (order) table.append(u"<th scope=\"col\" style=\"min-width:3em\">Order</th>");
    if (lineChar) table.append(u"<th scope=\"col\" style=\"min-width:5em\">Line:Char</th>");
    table.append(u"<th scope=\"col\">Absolute URL</th><th scope=\"col\" class=\"status\">Status</th>"
                 u"<th scope=\"col\" style=\"min-width:6em\">Type</th>");
    if (bytesColumn) table.append(u"<th scope=\"col\" class=\"bytes\">Bytes</th>");
    if (timeColumn) table.append(u"<th scope=\"col\" class=\"rtime\">Time (ms)</th>");
    if (contentTypeColumn) table.append(u"<th scope=\"col\" style=\"min-width:10em\">Content-Type</th>");
    table.append(u"<th scope=\"col\">Comment</th></tr>\n   </thead>\n   <tbody>\n");

    // Runs ahead of the row loop and of the return for an empty table, so the row options and the
    // hook decide only what this table shows and do not keep links out of the master report.
    addMLRInfo();

    std::uint32_t rows = 0, excluded = 0;
    StrStoreW address, cell, comment;
    // Taken from the link store before any filtering. It bounds the loop and is also the number
    // given as extracted in the summary.
    const std::uint32_t count = links->extent();
    for (std::uint32_t index = 0; index < count; ++index) {
        const EditorLinkStore_Loc* entry = (*links)[index];
        if (!entry || !entry->link) continue;
        const EditorLinkStore_Main& link = *entry->link;
        if (!rowWanted(link.status, j.optionFlags)) continue;
        // Comes after the status filter, so excluded counts just those unmarked links whose status
        // was selected for the table.
        if (!(link.flags & BatchWizardJobClass::kLinkMarkedForCheck)) {
            ++excluded;
            continue;
        }
        link.getComment(comment);
        BatchWizardJobClass::LinkReportRow row;
        row.link = link.view();
        // The row carries plain character pointers, so these copies must outlive the hook call. An
        // empty comment leaves the row's pointer at its default, while a type or status text that
        // exists but is empty is still passed on.
        const std::u16string commentText = comment.toU16String();
        const std::u16string typeText(textOf(link.linkType));
        const std::u16string statusText(textOf(link.statusText));
        if (!commentText.empty()) row.comment = commentText.c_str();
        if (link.linkType) row.linkType = typeText.c_str();
        if (link.statusText) row.statusString = statusText.c_str();
        // A hook that returns false drops the row, which then counts neither as listed nor as
        // excluded. The cells below are built from the link and the local copies, not from the row
        // object.
        if (!j.hookLinkReportAdding(this, row)) continue;

        StrStoreW::escapeHtml(address, link, nullptr, 0);
        StrStoreW line(u"    <tr>");
        if (order) {
            line.append(u"<td class=\"linkordercell\">");
            // The number is the link's place in the store, not a running row number, so gaps show
            // where links were left out: if the first two are filtered away, the first row reads
            // 3. Widening before the addition keeps the largest index from wrapping to 0.
            appendNumber(line, std::int64_t{index} + 1);
            line.append(u"</td>");
        }
        if (lineChar) {
            line.append(u"<td class=\"linkloc\">");
            if (entry->line != 0) {
                appendNumber(line, static_cast<std::uint32_t>(entry->line));
                line.append(u":");
                appendNumber(line, static_cast<std::uint32_t>(entry->character));
            } else {
                line.append(u"&nbsp;");
            }
            line.append(u"</td>");
        }
        line.append(u"<td>");
        // The placeholder is looked for in the raw link text, while makeLinkHtml receives the
        // address already escaped.
        const bool linked = hyperlinks && !link.view().starts_with(kNoAbsoluteAddress);
        makeLinkHtml(address, cell, linked, /*append=*/false);
        line.append(cell);
        line.append(u"</td><td>");
        line.append(statusSpan(link.status));
        // Status texts, types and content types come from remote servers: never written unescaped.
        appendSafe(line, statusText);
        line.append(u"</span></td><td>");
        appendSafe(line, typeText);
        line.append(u"</td>");
        if (bytesColumn) {
            line.append(u"<td class=\"bytes\">");
            // A size of zero is shown as a dash, the same as a negative one. The time column
            // differs: there 0 is a real value and only negative numbers give a dash.
            if (link.bytes > 0)
                appendNumber(line, link.bytes);
            else
                line.append(u"-");
            line.append(u"</td>");
        }
        if (timeColumn) {
            line.append(u"<td class=\"rtime\">");
            const std::int32_t ms = link.responseTime;
            if (ms < 0) {
                line.append(u"-");
            } else {
                // Both limits are exclusive. With limits of 200 and 800, a time of 150 is marked
                // fast, 200 gets the plain class and 800 is marked slow.
                line.append(ms < fast     ? u"<span class=\"rtime rtime_fast\">"
                            : ms < normal ? u"<span class=\"rtime\">"
                                          : u"<span class=\"rtime rtime_slow\">");
                appendNumber(line, ms);
                line.append(u"</span>");
            }
            line.append(u"</td>");
        }
        if (contentTypeColumn) {
            line.append(u"<td>");
            appendSafe(line, textOf(link.contentType.get()));
            line.append(u"</td>");
        }
        line.append(u"<td>");
        appendSafe(line, commentText, StrStoreW::kHtmlKeepQuotes);
        line.append(u"</td></tr>\n");
        table.append(line);
        ++rows;
    }
    // Reached with no rows when the filters, the marking or the hook removed everything. The table
    // is then dropped unless the option asks for a report in any case.
    if (rows == 0 && !(j.optionFlags & batchwizclass::kOptionAlwaysLinkReport)) return;

    // Address, status, type and comment are always present, and each optional column adds one.
    // With just the order and bytes columns switched on this gives 4 + 1 + 1 = 6.
    const std::uint32_t span = 4u + order + lineChar + bytesColumn + timeColumn + contentTypeColumn;
    table.append(u"    <tr><td class=\"linksummary\" colspan=\"");
    appendNumber(table, span);
    table.append(u"\">");
    // The figures come from different sources: bad and warning from the target, good and not
    // checked from the store's counters, excluded and listed from the loop above. They need not
    // add up to the number extracted, since a link can be counted under its status and also as
    // excluded or listed.
    appendNumber(table, count);
    table.append(pluralString(u" link", count));
    table.append(u" extracted; ");
    appendNumber(table, badLinks);
    table.append(u" bad, ");
    appendNumber(table, linkWarnings);
    table.append(u" warning, ");
    appendNumber(table, EditorLinkStore::counter(links.get(), EditorLinkStore::kGoodEntry));
    table.append(u" good, ");
    appendNumber(table, EditorLinkStore::counter(links.get(), EditorLinkStore::kNotCheckedEntry));
    table.append(u" not checked, ");
    appendNumber(table, excluded);
    table.append(u" excluded, ");
    appendNumber(table, rows);
    table.append(u" in this link report</td></tr>\n   </tbody>\n  </table>\n");
    if (!reportLines) reportLines = std::make_unique<FileStoreW>();
    reportLines->addTextCopy(table.view(), 0);
}

// ---- the master link report's entries ----

void BatchWizTargetClass::addMLRInfo() {
    BatchWizardJobClass& j = *job;
    if (!j.linkCheckOn() || !(j.optionFlags2 & batchwizclass::kOption2MasterLinkReport) || !j.masterLinkData)
        return;
    BatchWizardJobClass::MLRDataClass& data = *j.masterLinkData;
    // Distinct links in the order met, each found again through its record's address (a page may hold very many).
    struct Distinct {
        std::vector<MLRInfoClass> list;
        std::unordered_map<const EditorLinkStore_Main*, std::size_t> index;
        void count(const EditorLinkStore_Main* link) {
            // The current list size is the position the new record is about to take, so index and
            // list stay in step as long as both are changed only here. For links A, B, A the
            // records get positions 0 and 1, and the third step finds 0 and raises A's count to 2.
            const auto [at, added] = index.try_emplace(link, list.size());
            if (added)
                list.push_back({link, 1});
            else
                ++list[at->second].occurrences;
        }
    } bad, warning;
    for (const EditorLinkStore_Loc* entry : *links) {
        if (!entry || !entry->link) continue;
        if (entry->link->status == EditorLinkStore_Main::kBad) {
            // Totals count every occurrence and not distinct links, so A, B, A adds 3 to the total
            // but leads to two entries.
            ++data.badTotal;
            bad.count(entry->link);
        } else if (entry->link->status == EditorLinkStore_Main::kWarning) {
            ++data.warningTotal;
            warning.count(entry->link);
        }
    }
    const auto store = [this](const std::vector<MLRInfoClass>& list, FileStoreW& entries,
                              std::unordered_set<std::size_t>& hashes) {
        for (const MLRInfoClass& info : list) {
            const EditorLinkStore_Main& link = *info.link;
            // The status text comes first because the list is later sorted by whole entries, which
            // brings equal statuses together. The order is status, address, page, occurrences, and
            // the reader depends on it.
            auto entry = std::make_unique<StrStoreW>(textOf(link.statusText));
            entry->append(kEntrySeparator);
            entry->append(link);
            entry->append(kEntrySeparator);
            entry->append(text);  // the page the link was found on, for a link the engine checked itself too
            entry->append(kEntrySeparator);
            appendNumber(*entry, info.occurrences);
            // An equal entry is looked for only when one with the same hash exists: a search of every line for
            // every new entry would make a run with many bad links quadratic.
            const std::size_t hash = std::hash<std::u16string_view>()(entry->view());
            // Different entries can share a hash, so a known hash alone does not prove a duplicate
            // and the text search decides. A dropped duplicate has already been counted in the
            // totals.
            if (hashes.count(hash) && entries.hasLine(entry->c_str())) continue;
            hashes.insert(hash);
            entries.push(entry.get());
            // The pointer is given up only after push has returned, so an exception inside push
            // still frees the entry.
            entry.release();
            // The test keeps the access within the numbers that exist, since this slot is there
            // only when the count exceeds its index.
            if (entries.numbers.count > FileStoreW::kLastLineOpen) entries.numbers[FileStoreW::kLastLineOpen] = 0;
        }
    };
    store(bad.list, data.badEntries, data.badHashes);
    store(warning.list, data.warningEntries, data.warningHashes);
}

// ---- the master link report ----

void BatchWizardJobClass::reports_CompileMasterLinkReport_HTML() {
    FileStoreW& page = reportBuffer();
    const bool single = currentReportPage == kPageSingle;
    try {
        // A run without gathered data is reported with totals of 0 and the texts for empty lists.
        const std::uint32_t badTotal = masterLinkData ? masterLinkData->badTotal : 0;
        const std::uint32_t warningTotal = masterLinkData ? masterLinkData->warningTotal : 0;
        if (single)
            page.addTextCopy(u"\n<h1 class=\"title\"><a id=\"masterlinkreport\">Master Link Report</a></h1>\n", 0);
        page.addTextCopy(u"\n<p>NOTE: One line listed per link per document.</p>\n", 0);
        StrStoreW heading(u"\n<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links (");
        appendNumber(heading, badTotal);
        heading.append(u")</a></h2>\n");
        page.addTextCopy(heading.view(), 0);
        // The choice depends on the stored entries, while the heading shows occurrences, so the
        // heading can name a higher number than the list has lines.
        if (masterLinkData && masterLinkData->badEntries.getLineCount() > 0) {
            page.addTextCopy(u"\n<ul class=\"mlr_errors\">\n", 0);
            // What the page holds so far must reach the file first, because reports_WriteMLRList
            // writes its batches there directly. Otherwise the list items would come before their
            // own heading and opening tag.
            writeReport(&page, 1);
            reports_WriteMLRList(1, 1);
            page.addTextCopy(u"</ul>\n", 0);
            reports_WriteNavigation(&page, single ? 1 : 0);
        } else {
            page.addTextCopy(u"\n<ul><li>No bad links to report.</li></ul>\n", 0);
        }
        heading.setString(u"\n<h2><a class=\"mlr_header\" id=\"mlr_warning\">Warning Links (");
        appendNumber(heading, warningTotal);
        heading.append(u")</a></h2>\n");
        page.addTextCopy(heading.view(), 0);
        if (masterLinkData && masterLinkData->warningEntries.getLineCount() > 0) {
            page.addTextCopy(u"\n<ul class=\"mlr_warnings\">\n", 0);
            // The same order is needed here: this also brings the end of the bad links section
            // into the file ahead of the warning items.
            writeReport(&page, 1);
            reports_WriteMLRList(2, 1);
            page.addTextCopy(u"</ul>\n", 0);
            reports_WriteNavigation(&page, single ? 1 : 0);
        } else {
            page.addTextCopy(u"\n<ul><li>No warning links to report.</li></ul>\n\n", 0);
        }
    } catch (const Exception& e) {
        StrStoreW line(u"2015090100 in reports_CompileMasterLinkReport_HTML(): ");
        line.appendExceptionText(e);
        addProgressLine(1, line.c_str(), kLinePlain | kLineError | kLineFlush);
        // Entries and hashes are cleared together because addMLRInfo searches the entries only for
        // a known hash. Clearing the hashes alone would let duplicates in. The totals are left as
        // they are.
        if (masterLinkData) {
            masterLinkData->badEntries.clear();
            masterLinkData->warningEntries.clear();
            masterLinkData->badHashes.clear();
            masterLinkData->warningHashes.clear();
        }
    }
}

// List 1 is the bad links and list 2 the warnings; other values do nothing. Output is produced
// only when write is 1, and with other values the entries are neither sorted nor written.
void BatchWizardJobClass::reports_WriteMLRList(int list, int write) {
    if (!masterLinkData || (list != 1 && list != 2)) return;
    FileStoreW& entries = list == 1 ? masterLinkData->badEntries : masterLinkData->warningEntries;
    // Sorts the job's own list in place. The hash sets do not depend on the order, so they stay
    // valid.
    if (write == 1) entries.sortAscendingNoCase();
    const bool hyperlinks = (optionFlags & batchwizclass::kOptionLinkAddresses) != 0;
    FileStoreW batch;
    StrStoreW status, address, document, linked;
    const std::uint32_t count = entries.getLineCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string_view entry = entries[i] ? entries[i]->view() : std::u16string_view();
        // Status, address, document and occurrences, split at the first three CR LF pairs.
        std::size_t cuts[3];
        // Each search starts behind the previous separator. For "Bad", "A", "P" and "2" joined by
        // separators the cuts are 3, 6 and 9, so the address starts at 3 + 2 = 5 with length 6 - 3
        // - 2 = 1, and the count starts at 11.
        std::size_t from = 0;
        bool complete = true;
        for (std::size_t& cut : cuts) {
            cut = entry.find(kEntrySeparator, from);
            if (cut == std::u16string_view::npos) {
                complete = false;
                break;
            }
            from = cut + 2;
        }
        // An entry with fewer than three separators is passed over, since the field lengths below
        // would be computed from cuts that were not set.
        if (!complete) continue;
        StrStoreW::escapeHtml(status, StrStoreW(entry.substr(0, cuts[0])), nullptr, 0);
        StrStoreW::escapeHtml(address, StrStoreW(entry.substr(cuts[0] + 2, cuts[1] - cuts[0] - 2)), nullptr, 0);
        StrStoreW::escapeHtml(document, StrStoreW(entry.substr(cuts[1] + 2, cuts[2] - cuts[1] - 2)), nullptr, 0);
        std::int64_t occurrences = 0;
        for (const char16_t c : entry.substr(cuts[2] + 2)) {
            // Reading stops at the first character that is no digit, or once the value is above
            // 100000000. At most one more digit can follow that limit, so the result stays at or
            // below 1000000009. Without a leading digit it stays 0 and no count is shown.
            if (c < u'0' || c > u'9' || occurrences > 100000000) break;
            occurrences = occurrences * 10 + (c - u'0');
        }
        if (write != 1) continue;
        StrStoreW line(u"<li><span class=\"mlr_status\">");
        line.append(status);
        line.append(u"</span>, ");
        makeLinkHtml(address, linked, hyperlinks, /*append=*/false);
        line.append(linked);
        line.append(u"<span class=\"mlr_linkedfrom\"> (linked from ");
        makeLinkHtml(document, linked, hyperlinks, /*append=*/false);
        line.append(linked);
        line.append(u")");
        // A single occurrence is the normal case and goes without a number.
        if (occurrences > 1) {
            line.append(u" (");
            appendNumber(line, occurrences);
            line.append(u")");
        }
        line.append(u"</span></li>");
        batch.addTextCopy(line.view(), 0);
        // Written straight to the page file, so that a run with many bad links never holds them all as HTML.
        if ((i + 1) % kMLRBatchSize == 0) writeReport(&batch, 1);
    }
    // Writes the remainder after the last full batch. It must be in the file before returning,
    // because the caller then adds the closing list tag.
    if (batch.getLineCount() > 0) writeReport(&batch, 1);
}
