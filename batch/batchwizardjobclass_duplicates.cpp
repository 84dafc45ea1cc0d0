// batchwizardjobclass_duplicates.cpp - the duplicate page titles and duplicate meta descriptions reports: one page
// record per document address, the records grouped by text ignoring case, and a list item per group.
//
// Runs on the control thread during the report phase. Grouping sorts keys made once (the texts folded through the
// project's case table into one block), never compares records pair by pair, so 100,000 documents with one title
// cost one sort. Titles, descriptions and document names come from the documents and are escaped.
#include "batch/batchwizardjobclass.h"
#include "batch/batchwizardjobclass_duplicates_p.h"

#include "batch/batchreporttext_p.h"
#include "core/char16.h"
#include "core/exception.h"
#include "support/urlfile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A text paired with the slot it came from, so sorting moves these small pairs and leaves the
// records alone. The text is borrowed and must outlive the key.
struct TextKey {
    std::u16string_view text;
    std::uint32_t index;
};

/// Sorts by the texts' units; equal texts keep their input order, so every run shows its first record's text.
void sortTextKeys(std::vector<TextKey>& keys) {
    std::sort(keys.begin(), keys.end(), [](const TextKey& a, const TextKey& b) {
        // The index breaks ties because std::sort does not keep equal elements in order by itself.
        const int c = a.text.compare(b.text);
        return c != 0 ? c < 0 : a.index < b.index;
    });
}

/// Puts the records in the order of the slots given (a permutation of the list's slots).
void placeRecords(PointerArrayManagerT<BatchWizardJobClass::PageVariableClass>& list,
                  const std::vector<std::uint32_t>& order) {
    // The new order is built aside, since writing straight into the list would overwrite pointers
    // still to be read: order {2, 0, 1} turns A, B, C into C, A, B. Only pointers move, so
    // ownership is unchanged, but an order that misses a slot would lose its record.
    std::vector<void*> placed(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) placed[k] = list.items[order[k]];
    std::copy(placed.begin(), placed.end(), list.items);
}

// A missing record and a missing text both come back as null. Any mode other than 1 selects the
// description, so callers check the mode first.
const StrStoreW* pageText(const BatchWizardJobClass::PageVariableClass* record, int mode) {
    if (!record) return nullptr;
    return (mode == 1 ? record->title : record->description).get();
}

int compareOptionalNoCase(const StrStoreW* a, const StrStoreW* b) {
    // Missing texts sort last: with only a missing the result is 1 - 0 = 1, with only b missing 0
    // - 1 = -1, and with both missing 1 - 1 = 0.
    if (!a || !b) return (a ? 0 : 1) - (b ? 0 : 1);
    return char16CompareNoCase(a->c_str(), b->c_str());
}

// The wording and markup that differ between the two reports, which lets one routine write both.
struct DuplicateMode {
    const char16_t* singlePageHeading;
    const char16_t* listStart;
    const char16_t* textClass;
    const char16_t* label;
    const char16_t* targetsClass;
    const char16_t* headerStart;
    const char16_t* nothingFound;
    // Singular noun with its leading space; the caller adds the "s" unless the count is 1.
    const char16_t* extracted;
};

// Indexed by mode - 1, so titles (mode 1) must stay first and descriptions (mode 2) second.
constexpr DuplicateMode kModes[] = {
    {u"\n  <h1 class=\"title\"><a id=\"duppagetitlereport\">Duplicate Page Titles</a></h1>\n",
     u"  <ul class=\"dpt_titles\">", u"dpt_title", u"Title: ", u"dpt_targets",
     u"\n  <h2 class=\"dpt_header\">Duplicate Page Titles (", u"   <li>No duplicate page titles to report (out of ",
     u" title"},
    {u"\n  <h1 class=\"title\"><a id=\"dupmetadescreport\">Duplicate Meta Descriptions</a></h1>\n",
     u"  <ul class=\"dmd_descriptions\">", u"dmd_desc", u"Description: ", u"dmd_targets",
     u"\n  <h2 class=\"dmd_header\">Duplicate Meta Descriptions (",
     u"   <li>No duplicate meta descriptions to report (out of ", u" description"},
};

/// The address of the public note on failure F25 (a title that does not identify the page).
constexpr const char16_t* kTitleTechniqueNote = u"https://www.w3.org/TR/WCAG20-TECHS/F25.html";

}  // namespace

void groupPageTextsNoCase(std::span<const StrStoreW* const> texts, PageTextGroups& out) {
    out.order.clear();
    out.groups.clear();
    out.withText = 0;
    std::size_t total = 0;
    std::uint32_t with = 0;
    // This first pass only measures, so that the block and the key list can be allocated at full
    // size before any text is folded.
    for (const StrStoreW* text : texts) {
        if (!text) continue;
        total += text->length;
        ++with;
    }
    std::u16string folded;
    std::vector<TextKey> keys;
    try {
        // The block gets its final size here because the keys hold views into it; growing it later
        // could move it and leave those views dangling.
        folded.resize(total);
        keys.reserve(with);
        out.order.reserve(texts.size());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemoryError(u"groupPageTextsNoCase(): no room for the folded texts");
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const StrStoreW* text = texts[i];
        if (!text) continue;
        const std::u16string_view units = text->view();
        char16_t* start = folded.data() + at;
        // Folding maps one unit to one unit, so each text takes exactly its own length in the
        // block and the measured total fits.
        std::transform(units.begin(), units.end(), start, char16ToLower);
        keys.push_back({std::u16string_view(start, units.size()), static_cast<std::uint32_t>(i)});
        at += units.size();
    }
    sortTextKeys(keys);
    out.withText = with;
    // Equal texts are now adjacent, so one walk finds the runs. For "Home", null, "home", "About"
    // the sorted keys have indexes 3, 0, 2; order becomes 3, 0, 2, 1, withText is 3 and the one
    // group is (1, 2).
    for (std::size_t k = 0; k < keys.size();) {
        std::size_t end = k + 1;
        while (end < keys.size() && keys[end].text == keys[k].text) ++end;
        // k is also the position in order, as each key adds one entry there. Texts that are
        // present but empty can form a group too.
        if (end - k >= 2) out.groups.emplace_back(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end - k));
        for (; k < end; ++k) out.order.push_back(keys[k].index);
    }
    // Indexes without a text are appended so that order names every slot once, which
    // placeRecords() relies on.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i]) out.order.push_back(static_cast<std::uint32_t>(i));
    }
}

// Compares addresses with case; a missing record or target counts as an empty address and so sorts
// first.
int BatchWizardJobClass::comparePageVariablesByTarget(const PageVariableClass* a, const PageVariableClass* b) {
    const std::u16string_view ka = a && a->target ? a->target->getEffectiveTarget().view() : std::u16string_view();
    const std::u16string_view kb = b && b->target ? b->target->getEffectiveTarget().view() : std::u16string_view();
    return ka.compare(kb);
}

// Ignores case and puts records without a title last.
int BatchWizardJobClass::comparePageVariablesByTitle(const PageVariableClass* a, const PageVariableClass* b) {
    return compareOptionalNoCase(pageText(a, 1), pageText(b, 1));
}

int BatchWizardJobClass::comparePageVariablesByDescription(const PageVariableClass* a, const PageVariableClass* b) {
    return compareOptionalNoCase(pageText(a, 2), pageText(b, 2));
}

void BatchWizardJobClass::removeDuplicatePageVariables() {
    // fetch_or sets the bit and returns the earlier flags in one step, so whichever report runs
    // first does the removal and later calls return at once.
    if (runFlags.fetch_or(kRunDuplicatesRemoved) & kRunDuplicatesRemoved) return;
    const std::uint32_t n = pageVariables.inarray;
    std::vector<TextKey> keys;
    keys.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const PageVariableClass* record = pageVariables[i];
        const std::u16string_view address =
            record && record->target ? record->target->getEffectiveTarget().view() : std::u16string_view();
        keys.push_back({address, i});
    }
    sortTextKeys(keys);
    std::vector<void*> kept;
    // Reserved up front so that no push_back has to allocate in the loop, after records have
    // already been deleted.
    kept.reserve(n);
    const TextKey* last = nullptr;
    for (const TextKey& key : keys) {
        // Sorting made equal addresses neighbours, so comparing with the last kept key is enough.
        // The lowest slot of a run survives. Records without a target share the empty address, so
        // one of them remains.
        if (last && key.text == last->text) {
            // A second record of one document (two targets redirected to one address): its texts go with it.
            if (pageVariables.owns) delete pageVariables[key.index];
            continue;
        }
        kept.push_back(pageVariables.items[key.index]);
        last = &key;
    }
    std::copy(kept.begin(), kept.end(), pageVariables.items);
    // Clears the slots past the kept records, which still hold pointers to dropped ones: with 5
    // records and 2 duplicates, slots 3 and 4 become null.
    std::fill(pageVariables.items + kept.size(), pageVariables.items + n, nullptr);
    pageVariables.inarray = static_cast<std::uint32_t>(kept.size());
}

void BatchWizardJobClass::reports_CompileDup_Work(int mode) {
    if (mode != 1 && mode != 2) throw Exception(u"BatchWizardJobClass::reports_CompileDup_Work(): bad mode");
    const DuplicateMode& m = kModes[mode - 1];
    // Must come before the texts are collected, because it changes both the record count and the
    // slots.
    removeDuplicatePageVariables();

    std::vector<const StrStoreW*> texts(pageVariables.inarray);
    for (std::uint32_t i = 0; i < pageVariables.inarray; ++i) texts[i] = pageText(pageVariables[i], mode);
    PageTextGroups grouped;
    groupPageTextsNoCase(texts, grouped);
    // From here a position in grouped.order is also a slot in pageVariables, so each group's first
    // and size can be used directly on the list.
    placeRecords(pageVariables, grouped.order);

    FileStoreW& buffer = reportBuffer();
    const bool single = currentReportPage == kPageSingle;
    if (single) buffer.addTextCopy(m.singlePageHeading, 0);
    // The list is collected apart from the report buffer because the header with the group count
    // has to precede it.
    FileStoreW lines;
    lines.addTextCopy(m.listStart, 0);
    for (const auto& [first, size] : grouped.groups) reports_CompileDup_Aux(mode, lines, first, size);
    const auto g = static_cast<std::int32_t>(grouped.groups.size());
    if (g == 0) {
        StrStoreW line(m.nothingFound);
        // Counts the records that have a text, including empty ones, not all records.
        appendNumber(line, grouped.withText);
        line.append(m.extracted);
        if (grouped.withText != 1) line.append(u"s");
        line.append(u" extracted)</li>");
        lines.addTextCopy(line.view(), 0);
    }
    lines.addTextCopy(u"  </ul>\n\n", 0);
    if (mode == 1 && g > 0) {
        StrStoreW note(u"  <div class=\"note\"><p><strong>NOTE:</strong> If page titles are the same, then they cannot "
                       u"be used to distinguish pages. Consider changing the page titles so that every page has a "
                       u"unique title.</p><p>This is also a WCAG 2.0 Level A accessibility issue (see <a href=\"");
        note.append(kTitleTechniqueNote);
        note.append(u"\">F25</a>) [A, 2.4.2; F25].</p></div>");
        lines.addTextCopy(note.view(), 0);
    }
    reports_WriteNavigation(&lines, single ? 2 : 0);

    (mode == 1 ? dupTitleGroups : dupDescGroups) = g;
    StrStoreW header(m.headerStart);
    appendNumber(header, g);
    header.append(u")</h2>\n");
    buffer.addTextCopy(header.view(), 0);
    moveLines(buffer, lines);
}

void BatchWizardJobClass::reports_CompileDup_Aux(int mode, FileStoreW& lines, std::uint32_t first,
                                                 std::uint32_t count) {
    // Checked here as well, since the mode indexes kModes.
    if (mode != 1 && mode != 2) throw Exception(u"BatchWizardJobClass::reports_CompileDup_Aux(): bad mode");
    const DuplicateMode& m = kModes[mode - 1];
    StrStoreW line(u"   <li><span class=\"");
    line.append(m.textClass);
    line.append(u"\">");
    line.append(m.label);
    line.append(u"\"");
    StrStoreW escaped;
    // The group's first record supplies the displayed text; the others may differ from it in case.
    if (const StrStoreW* text = pageText(pageVariables.getPointer(first), mode)) appendEscaped(escaped, *text, true);
    line.append(escaped);
    line.append(u"\"");
    // Reached when the group's shared text is empty; records with no text at all are not grouped.
    if (escaped.isEmpty()) line.append(u" (empty/missing)");
    line.append(u"</span>");
    lines.addTextCopy(line.view(), 0);
    line.setString(u"    <ul class=\"");
    line.append(m.targetsClass);
    line.append(u"\">");
    lines.addTextCopy(line.view(), 0);

    std::vector<std::u16string> items;
    items.reserve(count);
    StrStoreW name, link;
    for (std::uint32_t b = first; b < first + count; ++b) {
        const PageVariableClass* record = pageVariables.getPointer(b);
        // Reset for each record, or one without a target would be listed under the previous
        // record's name.
        name.setString(u"");
        if (record && record->target) record->target->getDisplayName(name);
        // appendEscaped() adds to what is there, and escaped still holds the heading text or the
        // previous name.
        escaped.setString(u"");
        appendEscaped(escaped, name, /*keepQuotes=*/false);
        makeLinkHtml(escaped, link, /*link=*/true, /*append=*/false);
        std::u16string item(u"     <li>");
        item += link.view();
        item += u"</li>";
        items.push_back(std::move(item));
    }
    // Sorts the finished markup by code unit, so the order is case-sensitive and independent of
    // the records' slots.
    std::sort(items.begin(), items.end());
    for (const std::u16string& item : items) lines.addTextCopy(item, 0);
    lines.addTextCopy(u"    </ul>", 0);
    lines.addTextCopy(u"   </li>", 0);
}
