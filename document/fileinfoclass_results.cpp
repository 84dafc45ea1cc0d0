// fileinfoclass_results.cpp - fileinfoclass's side of the results window: the not-validated panel in place of a
// view, the Structure tab and the icon prefixes of the message trees.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/intstorew.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "document/editorlinkstore.h"
#include "document/filetypes.h"
#include "document/msginfoclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/resultswindowservices.h"
#include "program/volatileclass.h"

#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

/// "%d" of value as a list text.
QString decimal(std::int32_t value) { return QString::number(value); }

// Serves twice in fillLineList: as the text of the placeholder row that lineRows makes, and as the
// message text shown when the first row carries no message.
constexpr const char16_t* kNoMessagesForLine = u"No messages for this line.";
/// The single row of a message list after a check that left it nothing to list.
constexpr const char16_t* kNoErrorsOrWarningsFound = u"No errors or warnings were found.";
// Chosen by messageRows when kFillErrorsOnly is set, as its neighbour is for kFillWarningsOnly. A
// list limited to one type must not claim that the other type is absent too.
constexpr const char16_t* kNoErrorsFound = u"No errors were found.";
constexpr const char16_t* kNoWarningsFound = u"No warnings were found.";
/// What an empty view of a page refused unchecked says instead of a clean page's words (the Links tab's wording).
constexpr const char16_t* kMessagesNotGathered = u"Messages were not gathered: the document was not checked.";
constexpr const char16_t* kStructureNotGathered = u"The structure was not gathered: the document was not checked.";
constexpr const char16_t* kElementsNotGathered = u"Elements were not counted: the document was not checked.";

/// The views updateResultsWindow fills, in the order it fills them.
constexpr std::uint32_t kViewStructure = 0x1;
constexpr std::uint32_t kViewLinks = 0x2;
constexpr std::uint32_t kViewMessageList = 0x4;
// The two summary bits stand for status output and not for a list. updateResultsWindow acts on
// them after the list and tree fills, although their values lie between those of the fills.
constexpr std::uint32_t kViewLinkSummary = 0x8;
constexpr std::uint32_t kViewResultCounts = 0x10;
constexpr std::uint32_t kViewGrouped = 0x20;
constexpr std::uint32_t kViewStyles = 0x40;
constexpr std::uint32_t kViewAccessibility = 0x100;
constexpr std::uint32_t kViewLineList = 0x200;

// A results view carries this value as its tag while it shows the document, and 0 while it must be
// filled. The fill methods compare it to skip a view that is up to date, so a change to the
// results has to reset the tag or pass the force flag to become visible.
std::intptr_t tagOf(const fileinfoclass* document) { return reinterpret_cast<std::intptr_t>(document); }

QString qText(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.length)); }

/// The window renders rows into the list of page.
void addRows(ResultsWindowServices& results, ResultsPage page, const std::vector<ResultRow>& rows) {
    for (const ResultRow& row : rows) results.addResultRow(page, row.caption, row.columns, row.image, row.data);
}

/// The results image of a message row: the message's, -1 for none.
int imageOf(const msginfoclass& message) { return message.imageIndex >= 0 ? message.imageIndex : -1; }

/// Whether a message has a row in the list that the fill flags name.
bool listedIn(const msginfoclass& message, std::uint32_t flags) {
    // The errors flag is tested first, so it wins if both flags are set. With neither flag the
    // choice falls to the message's own main-tab mark and not to its type.
    if (flags & fileinfoclass::kFillErrorsOnly) return message.type == ZOLENGINE_MESSAGE_ERROR;
    if (flags & fileinfoclass::kFillWarningsOnly) return message.type == ZOLENGINE_MESSAGE_WARNING;
    return message.inMainTab != 0;
}

/// A message row: caption the type name, columns the line and text, image and data the message's.
ResultRow messageRow(msginfoclass& message, std::u16string text) {
    // The row keeps the address of the message, which updateResultsWindow later reads back to jump
    // to the selection. Rows must therefore be gone from the view before the messages they point
    // to are freed.
    return {message.typeName(), {message.lineText(), std::move(text)}, imageOf(message), &message};
}

/// The results image of a tab from its error, warning, message and comment counts at first (in that order).
int tabImageOf(const IntStoreW* counts, std::uint32_t first) {
    // Without a counter array the tab gets the same image as a page with nothing to report. The
    // caller has to tell an unchecked document apart before it asks.
    if (!counts) return fileinfoclass::kImageNothing;
    const auto at = [counts, first](std::uint32_t k) { return (*counts)[static_cast<int>(first + k)]; };
    // The first non-zero counter decides, from the most severe down. Counters of 0, 2, 5 and 0
    // give the warning image: the five messages are not looked at once the two warnings are seen.
    if (at(0) >= 1) return fileinfoclass::kImageError;
    if (at(1) >= 1) return fileinfoclass::kImageWarning;
    if (at(2) >= 1) return fileinfoclass::kImageMessage;
    if (at(3) >= 1) return fileinfoclass::kImageComment;
    return fileinfoclass::kImageNothing;
}

/// "&", "<" and ">" written as references; quotes are kept.
QString escapeMarkup(std::u16string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    // One pass over the source text, with the output kept apart, so the ampersand that starts a
    // written reference is not escaped a second time.
    for (const char16_t c : text) {
        switch (c) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += QChar(c);
        }
    }
    return out;
}

QString iconHtml(int imageIndex) {
    // getMessageIconHtml appends to its buffer, so the buffer has to start empty here. An index
    // without an icon leaves it empty, and the text that follows simply gets no prefix.
    StrStoreW icon(u"");
    getMessageIconHtml(icon, imageIndex);
    return qText(icon);
}

/// The tree of kind (0 Grouped, 1 Accessibility, 2 Styles), its category bit and whether a message belongs in it.
struct TreeKind {
    // The accepting test is a plain function pointer. The lambdas in the table capture nothing,
    // which lets them convert to it and keeps the table a compile-time constant.
    ResultsPage page;
    std::int32_t categoryBit;
    bool (*takes)(const msginfoclass&);
};
// The position in this table is the kind that fillMessageTree and severitySlot take and that
// updateResultsWindow passes as 0, 1 or 2, so the order must not change on its own. A message with
// both the style and the accessibility bit is accepted by two trees; Grouped takes those with
// neither bit.
constexpr TreeKind kTreeKinds[] = {
    {ResultsPage::Grouped, msginfoclass::kTreeGrouped,
     [](const msginfoclass& m) {
         return (m.groupFlags & (ZOLENGINE_GROUP_STYLE | ZOLENGINE_GROUP_ACCESSIBILITY)) == 0;
     }},
    {ResultsPage::Accessibility, msginfoclass::kTreeAccessibility,
     [](const msginfoclass& m) { return (m.groupFlags & ZOLENGINE_GROUP_ACCESSIBILITY) != 0; }},
    {ResultsPage::Styles, msginfoclass::kTreeStyles,
     [](const msginfoclass& m) { return (m.groupFlags & ZOLENGINE_GROUP_STYLE) != 0; }},
};

/// The only node of a tree without messages. An empty Accessibility tree while those checks are off (the
/// default) says so and where to turn them on: "no messages" would read as a page found accessible.
QString emptyTreeText(const TreeKind& kind) {
    // Kept in a lambda so that the engine is asked about its configuration for the Accessibility
    // page alone: the page test comes first in the condition below and cuts the call off for the
    // other trees.
    const auto accessibilityChecks = [] {
        return checkedGetFlag(heldConfigurationHandle(), ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS,
                              ZOLENGINE_ACCESSIBILITY_ON);
    };
    if (kind.page == ResultsPage::Accessibility && accessibilityChecks() == 0)
        return QStringLiteral("<b>Accessibility checks are off.</b> Turn them on with 'Check accessibility' on the "
                              "'General' page of the Validator Engine Options, then check the document again.");
    return QStringLiteral("<b>No messages here</b>");
}

/// The slot of a category entry that remembers the most severe image on its node in tree kind.
std::int32_t& severitySlot(StrStoreExW& category, int kind) {
    // One category entry can appear in several trees with a different worst message in each, so
    // the trees need separate slots: values[0] for Grouped, numbers[1] for Accessibility and
    // numbers[2] for Styles. Entry 3 of numbers is taken by the tree bits that fillMessageTree
    // tests.
    if (kind == 0 || !category.numbers) return category.values[0];
    return (*category.numbers)[kind == 1 ? 1 : 2];
}

/// Whether a node already showing image held keeps it when a message with image added joins it.
bool keepsSeverity(std::int32_t held, std::int32_t added) {
    // A negative value means that no message has marked the node yet, so the first one with an
    // image sets it.
    if (held < 0) return false;
    // Lower image numbers are more severe. With 1 (warning) held, an added message image keeps the
    // node as it is because 1 <= 2; with 2 held, an added warning fails held <= 1 and takes the
    // node over. A comment does not replace an image that is already there.
    return (added == fileinfoclass::kImageError && held == 0) || (added == fileinfoclass::kImageWarning && held <= 1) ||
           (added == fileinfoclass::kImageMessage && held <= 2) || added == fileinfoclass::kImageComment;
}

}  // namespace

// Appends the icon in one of two forms: at 96 dots per inch an image reference by index, at other
// resolutions a coloured square character, which is text and so scales with the font. Both forms
// end in a space, so callers can add their text directly.
void getMessageIconHtml(StrStoreW& out, int imageIndex, int dotsPerInch) {
    if (dotsPerInch == 96) {
        // This form has no upper limit on the index, unlike the square below, whose colours come
        // from an array of five.
        if (imageIndex < 0) return;
        out.append(u"<img src=\"idx:");
        // The temporary string lives until the end of the full statement, so the pointer taken
        // from it is valid for the whole append call.
        out.append(QString::number(imageIndex).toStdU16String().c_str());
        out.append(u"\"> ");
        return;
    }
    static constexpr const char16_t* kColors[] = {u"#e60000", u"#ffff00", u"#0000ff", u"#00e600", u"#c0c0c0"};
    // Guards the array access: indexes outside 0 to 4 append nothing, not even an empty tag.
    if (imageIndex < 0 || imageIndex > 4) return;
    out.append(u"<font color=\"");
    out.append(kColors[imageIndex]);
    out.append(u"\">\u25A0</font> ");
}

void getMessageIconHtml(StrStoreW& out, int imageIndex) { getMessageIconHtml(out, imageIndex, getScreenDpi()); }

// Hands the window the checked state, and the window decides between the view and the panel. The
// fill methods call this before they leave early for an unchecked document, so the page is
// switched in that case too.
void fileinfoclass::showValidatePanel(ResultsPage page) {
    if (ResultsWindowServices* results = resultsWindowServices()) results->showResultsView(page, isChecked());
}

std::vector<ResultRow> fileinfoclass::tagCountRows() const {
    std::vector<ResultRow> rows;
    const EngineEntryPoints& engine = engineEntryPoints();
    // The engine is told that tag counts are wanted before the number of rows is read, so the
    // order of these two calls matters. The entry points are tested one by one because the engine
    // binding may lack some of them.
    if (engine.ZOLSetInteger) engine.ZOLSetInteger(resultHandle, ZOLENGINE_RESULT_WANT_TAG_COUNTS, 1);
    // A missing entry point counts as 0 rows. The loop then does not run, and the caller gets an
    // empty list instead of an error.
    const std::int32_t count =
        engine.ZOLGetIntegerEZ ? engine.ZOLGetIntegerEZ(resultHandle, ZOLENGINE_RESULT_TAG_ROWS) : 0;
    auto indexed = [&engine, this](std::int32_t id, std::int32_t i) {
        return engine.ZOLGetInteger2EZ ? engine.ZOLGetInteger2EZ(resultHandle, id, i) : 0;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t* name =
            engine.ZOLGetString2W ? engine.ZOLGetString2W(resultHandle, ZOLENGINE_RESULT_TAG_NAME, i) : nullptr;
        // A row without a name is left out, so the result can be shorter than count and a position
        // in it need not equal the engine's index.
        if (!name) continue;
        const std::int32_t starts = indexed(ZOLENGINE_RESULT_START_TAGS, i);
        const std::int32_t ends = indexed(ZOLENGINE_RESULT_END_TAGS, i);
        // The dash stays when there are no start tags, which also avoids a division by zero.
        // Otherwise the value is end tags per start tag: 4 starts and 3 ends give 75.00, and more
        // ends than starts give a value above 100.
        std::u16string percent = u"-";
        if (starts != 0) {
            char text[32];
            // The division is done in double because of the cast, so 3 / 4 is not cut to 0. Even
            // the largest 32-bit count over 1 start needs about 15 characters, well within the 32
            // of the buffer.
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ends) / starts * 100.0);
            percent.assign(text, text + std::char_traits<char>::length(text));
        }
        rows.push_back({name,
                        {decimalText(indexed(ZOLENGINE_RESULT_TAG_USES, i)), decimalText(starts), decimalText(ends),
                         std::move(percent)}});
    }
    return rows;
}

// Fills the element counts and puts the outline into the structure views. Returns -1 without a
// list, 2 when the list already shows this document, 1 when the document is unchecked and 0 after
// a fill.
std::int32_t fileinfoclass::fillStructure(std::uint32_t flags) {
    ResultsWindowServices* results = resultsWindowServices();
    ReportListView* view = results ? results->resultsList(ResultsPage::Structure) : nullptr;
    if (!view) return -1;
    const auto self = reinterpret_cast<std::intptr_t>(this);
    if (flags & 2) view->setTag(0);
    if (view->tag() == self) return 2;
    view->beginUpdate();
    view->clear();
    // The tag stays 0 until the rows are in. If the method leaves early, the next call does not
    // take the emptied list for a finished one.
    view->setTag(0);

    EditDocument* prompt = results->structurePrompt();
    // A page refused unchecked has no outline: its empty structure says why.
    if (isChecked() && resultNotGathered() && structureDocument && structureDocument->charCount() == 0) {
        structureDocument->setText(kStructureNotGathered);
        structureDocument->clearUndo();
    }
    // An unchecked document, or one without an outline, falls back to the window's shared prompt
    // document.
    EditDocument* shown = isChecked() && structureDocument ? structureDocument : prompt;
    for (EditView* structureView : {results->structureView(0), results->structureView(1)}) {
        if (!structureView || !shown) continue;
        // Both views show the same document. One that already has it is left alone, so a refill
        // does not attach the document again for nothing.
        if (structureView->editDocument() != shown) structureView->setEditDocument(shown);
        // The prompt is wrapped to the window because it is running text; an outline keeps its
        // lines unbroken.
        structureView->setWrapToWindow(shown == prompt);
    }
    if (Splitter* splitter = results->structureSplitter()) {
        showValidatePanel(ResultsPage::Structure);
        if (isChecked()) {
            if (prg && prg->interfaceSettings) splitter->setPercent(prg->interfaceSettings->StructureSplitPositionV16);
            splitter->raise();
        }
    }
    // Leaves with the tag at 0, so the counts are filled on the first call after a check. The
    // prompt is already in the views by now.
    if (!isChecked()) {
        view->endUpdate();
        return 1;
    }

    WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
    busy.setScreenCursor(kCursorHourGlass);
    std::vector<ResultRow> rows = tagCountRows();
    // The explanation appears only if the engine gave no rows. A checked page that simply has no
    // elements keeps an empty list.
    if (rows.empty() && resultNotGathered()) rows.push_back({kElementsNotGathered, {}, fileinfoclass::kImageMessage});
    addRows(*results, ResultsPage::Structure, rows);
    view->setTag(self);
    sortTagCountColumn(kNoSortColumn, 0);
    view->endUpdate();
    return 0;
}

// Builds the rows as data without touching the view. With kFillTextsOnDemand a row holds just its
// image and message pointer; otherwise it has its texts at once. The result has at least one row,
// since an empty selection is replaced by a notice row.
std::vector<ResultRow> fileinfoclass::messageRows(std::uint32_t flags) {
    std::vector<ResultRow> rows;
    // Room for every message at once: growing row by row moved hundreds of thousands of rows again and again.
    rows.reserve(static_cast<std::size_t>(messages.inarray) + 1);
    // Empty slots in the message store are skipped here and in the other loops over messages in
    // this code.
    for (msginfoclass* message : messages) {
        if (!message || !listedIn(*message, flags)) continue;
        if (flags & kFillTextsOnDemand) rows.push_back({{}, {}, imageOf(*message), message});
        else rows.push_back(messageRow(*message, message->text.toU16String()));
    }
    // A clean check says so: an empty list would look like one that was never filled. The row carries no
    // message, so choosing it jumps nowhere.
    if (rows.empty() && resultNotGathered())
        rows.push_back({u"Message", {u"", kMessagesNotGathered}, fileinfoclass::kImageMessage});
    else if (rows.empty())
        rows.push_back({u"Message",
                        {u"", (flags & kFillErrorsOnly)     ? kNoErrorsFound
                              : (flags & kFillWarningsOnly) ? kNoWarningsFound
                                                            : kNoErrorsOrWarningsFound},
                        fileinfoclass::kImageComment});
    return rows;
}

std::u16string fileinfoclass::messageColumnText(const msginfoclass& message, int column) {
    switch (column) {
    case 0: return message.typeName();
    case 1: return message.lineText();
    case 2: return message.text.toU16String();
    default: return {};
    }
}

// Fills the Messages, Errors or Warnings list, which differ by page and by the filter bits in
// flags. Returns -1 without a list or an editor document, 2 if nothing had to be done, 1 for an
// unchecked document and 0 after a fill.
std::int32_t fileinfoclass::fillMessageList(ResultsPage page, std::uint32_t flags) {
    ResultsWindowServices* results = resultsWindowServices();
    ReportListView* view = results ? results->resultsList(page) : nullptr;
    if (!view || !editDocument) return -1;
    const std::int32_t lines = editDocument->lineCount();
    // A changed number of lines also invalidates the list: lines added or removed above a message
    // move it, so the line numbers shown would no longer fit the text.
    if ((flags & kFillForce) || lines != refreshedLineCount) view->setTag(0);
    if (view->tag() == tagOf(this)) return 2;
    refreshedLineCount = lines;
    // Line numbers are brought up to date before the rows are built, while the messages still
    // belong to no row of this list.
    if (flags & kFillRefreshLines) refreshMessageLines();
    view->beginUpdate();
    view->clear();
    view->setTag(0);
    showValidatePanel(page);
    if (!isChecked()) return 1;
    // The message store is read directly below, so the results have to be brought over from the
    // engine first.
    importResults(kImportMessages);
    WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
    busy.setScreenCursor(kCursorHourGlass);
    // The rows hold no texts (the list's text source makes them when shown) and go to the list in one piece:
    // rows made one by one through the window cost more than the rest of the refill at hundreds of thousands.
    std::vector<ReportListItem> items;
    items.reserve(static_cast<std::size_t>(messages.inarray));
    for (msginfoclass* message : messages)
        if (message && listedIn(*message, flags)) items.push_back({{}, {}, imageOf(*message), true, message});
    // messageRows selects with the same listedIn test as the loop above. When that loop found
    // nothing, messageRows finds nothing either and returns just its notice row, which does carry
    // its texts.
    if (items.empty()) addRows(*results, page, messageRows(flags | kFillTextsOnDemand));  // the row saying so
    else view->addItems(std::move(items));
    view->setTag(tagOf(this));
    sortMessagesColumn(page, kNoSortColumn, 0);
    view->endUpdate();
    return 0;
}

// Compares with the message's line as it is, so line must count from 1 as fillLineList passes it.
// The result is not empty even for a line without messages; fillLineList relies on that when it
// takes the first row.
std::vector<ResultRow> fileinfoclass::lineRows(std::int32_t line) {
    std::vector<ResultRow> rows;
    StrStoreW prefixed(u"");
    for (msginfoclass* message : messages) {
        if (!message || message->line != line) continue;
        // One buffer is reused for the whole loop, and its content is copied into the row before
        // the next message writes to it.
        message->getPrefixedText(prefixed, false);
        rows.push_back(messageRow(*message, prefixed.toU16String()));
    }
    if (rows.empty())
        rows.push_back({u"Message", {decimalText(line), kNoMessagesForLine}, fileinfoclass::kImageMessage});
    return rows;
}

// Follows the caret: lists the messages of the line it is on and shows the text of the first one.
// The return values are those of fillMessageList.
std::int32_t fileinfoclass::fillLineList(std::uint32_t flags) {
    ResultsWindowServices* results = resultsWindowServices();
    ReportListView* view = results ? results->resultsList(ResultsPage::Line) : nullptr;
    if (!view || !editDocument) return -1;
    if (flags & kFillForce) view->setTag(0);
    const MainWindowServices* window = mainWindowServices();
    const EditView* current = window ? window->activeEditView() : nullptr;
    // Turns the editor's zero-based line into the 1-based line of the messages: an offset in the
    // first line gives 0 + 1 = 1. Without an active editor the sum is -1 + 1 = 0, a number no text
    // line has.
    const std::int32_t line =
        (current && current->editDocument() ? current->editDocument()->lineFromOffset(current->caretOffset()) : -1) + 1;
    // The tag alone is not enough here. The list may belong to this document and still show the
    // line the caret has left, so the line of the last fill is compared as well.
    if (view->tag() == tagOf(this) && line == lineListLine) return 2;
    // Must come before lineRows, which picks messages by their line: with old numbers it would
    // list the messages of a neighbouring line after an edit.
    refreshMessageLines();
    view->beginUpdate();
    view->clear();
    view->setTag(0);
    showValidatePanel(ResultsPage::Line);
    if (!isChecked()) return 1;
    importResults(kImportMessages);
    const std::vector<ResultRow> rows = lineRows(line);
    addRows(*results, ResultsPage::Line, rows);
    // The first row exists because lineRows adds a placeholder. The placeholder has no message,
    // hence the null test below.
    const auto* first = static_cast<const msginfoclass*>(rows.front().data);
    showResultsMessageText(first ? first->text.c_str() : kNoMessagesForLine, 0);
    view->setTag(tagOf(this));
    lineListLine = line;
    sortMessagesColumn(ResultsPage::Line, kNoSortColumn, 0);
    view->endUpdate();
    return 0;
}

// Builds one of the three trees in two passes: first a top node for each category marked for this
// tree, then the messages under them. The top node's icon grows with the worst message below it.
// Returns -7 for an unknown kind, otherwise the codes of the list fills.
std::int32_t fileinfoclass::fillMessageTree(int kind, std::uint32_t flags) {
    // Tested before the table is indexed, so a wrong kind cannot read past its three entries.
    if (kind < 0 || kind > 2) return -7;
    const TreeKind& treeKind = kTreeKinds[kind];
    ResultsWindowServices* results = resultsWindowServices();
    HtmlTreeView* tree = results ? results->resultsTree(treeKind.page) : nullptr;
    if (!tree) return -1;
    if (flags & kFillForce) tree->setTag(0);
    if (tree->tag() == tagOf(this)) return 2;
    if (flags & kFillRefreshLines) refreshMessageLines();
    tree->clear();
    tree->setTag(0);
    showValidatePanel(treeKind.page);
    if (!isChecked()) return 1;
    // Switched off only after the early returns above and on again at the end, so the tree is not
    // redrawn for each of the nodes added between.
    tree->setUpdatesEnabled(false);
    WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
    busy.setScreenCursor(kCursorHourGlass);
    importResults(kImportMessages);

    // The label is kept without an icon. The node's text is rebuilt from it whenever the icon
    // changes; adding to the node's current text would pile up one icon after another.
    struct Root {
        StrStoreExW* category;
        QTreeWidgetItem* node;
        QString label;
    };
    std::vector<Root> roots;
    for (StrStoreExW* category : categories) {
        // The engine's categories are shared by the three trees, and the bit in entry 3 says which
        // of them a category belongs to. A marked category gets its node even if no message ends
        // up under it.
        if (!category || !category->numbers || !((*category->numbers)[3] & treeKind.categoryBit)) continue;
        const char16_t* label = category->getExtraString(0);
        Root root{category, nullptr, QString::fromUtf16(label ? label : u"")};
        root.node = tree->addItem(nullptr, root.label);
        root.node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(category)));
        // The slot belongs to the category and outlives the tree, so it still holds the value of
        // the last fill. Without the reset a new node could stay without an icon because the old
        // severity seems to be shown already.
        severitySlot(*category, kind) = -1;
        roots.push_back(root);
    }
    for (msginfoclass* message : messages) {
        if (!message || !treeKind.takes(*message) || message->category.isEmpty()) continue;
        // The lengths are compared first, which rules out most candidates cheaply before the
        // comparison that ignores case. If two categories have the same name, the first one gets
        // the messages.
        const auto root = std::find_if(roots.begin(), roots.end(), [message](const Root& r) {
            return r.category->length == message->category.length() &&
                   char16CompareNoCase(r.category->c_str(), message->category.c_str()) == 0;
        });
        // A message whose category has no node in this tree is left out of it.
        if (root == roots.end()) continue;
        // The icon is markup and the message is plain text, so just the message is escaped. A
        // message that quotes a tag would otherwise have the tag rendered instead of shown.
        QTreeWidgetItem* child =
            tree->addItem(root->node, iconHtml(message->imageIndex) + escapeMarkup(message->text.view()));
        child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(message)));
        std::int32_t& slot = severitySlot(*root->category, kind);
        // Messages with images 2, 1 and 2 in that order give the node image 2, then 1, and then
        // leave it at 1. A message without an image does not change the node.
        if (message->imageIndex < 0 || keepsSeverity(slot, message->imageIndex)) continue;
        root->node->setText(0, iconHtml(message->imageIndex) + root->label);
        slot = message->imageIndex;
    }
    if (tree->topLevelItemCount() == 0 && resultNotGathered())
        tree->addItem(nullptr, iconHtml(fileinfoclass::kImageMessage) + escapeMarkup(kMessagesNotGathered));
    else if (tree->topLevelItemCount() == 0)
        tree->addItem(nullptr, iconHtml(fileinfoclass::kImageNothing) + emptyTreeText(treeKind));
    // Takes the category pointers off the top nodes again. updateResultsWindow reads a node's user
    // data as a msginfoclass, so a category left there would be cast to the wrong type; an empty
    // value reads back as null and causes no jump.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setData(0, Qt::UserRole, QVariant());
    tree->setTag(tagOf(this));
    // With no current node, a tree that was just refilled gives updateResultsWindow no message to
    // jump to.
    tree->setCurrentItem(nullptr);
    tree->clearSelection();
    tree->expandAll();
    tree->scrollToTop();
    tree->setUpdatesEnabled(true);
    return 0;
}

// Sets the icon of each results tab from the message counters, and for Errors and Warnings the
// caption too. It does not look at the views, so the tabs are right even for pages that have not
// been filled yet.
void fileinfoclass::updateResultsTabs() {
    ResultsWindowServices* results = resultsWindowServices();
    if (!results) return;
    // Counters are taken only for a checked document. For others the pointer is null, and the
    // conditions below choose the image for no result before the counters would matter.
    const IntStoreW* counts = isChecked() ? messages.numbers : nullptr;
    // A page refused unchecked has nothing but the refusal: a tab that would carry a clean page's tick carries the
    // mark of what was not checked instead, as the Links tab does.
    const bool notGathered = isChecked() && resultNotGathered();
    const auto setTab = [results, notGathered](ResultsPage page, int image, const QString* caption) {
        // Only the image for nothing found is replaced. If the refused page does have an error
        // message, its tab keeps the error image.
        if (notGathered && image == fileinfoclass::kImageNothing) image = fileinfoclass::kImageMessage;
        results->setResultsTab(page, image, caption);
    };
    setTab(ResultsPage::Line, -1, nullptr);
    setTab(ResultsPage::Messages, isChecked() ? tabImageOf(counts, kCountMain) : fileinfoclass::kImageNone, nullptr);
    setTab(ResultsPage::Grouped, isChecked() ? tabImageOf(counts, kCountGrouped) : fileinfoclass::kImageNone, nullptr);
    setTab(ResultsPage::Styles, isChecked() ? tabImageOf(counts, kCountStyles) : fileinfoclass::kImageNone, nullptr);
    setTab(ResultsPage::Accessibility,
           isChecked() ? tabImageOf(counts, kCountAccessibility) : fileinfoclass::kImageNone, nullptr);
    const struct {
        ResultsPage sheet;
        const char* name;
        std::uint32_t count;
        int image;
    } totals[] = {{ResultsPage::Errors, "Errors", kCountAllErrors, fileinfoclass::kImageError},
                  {ResultsPage::Warnings, "Warnings", kCountAllWarnings, fileinfoclass::kImageWarning}};
    // With 3 errors the caption becomes "Errors (3)" with the error image. With none it is "Errors
    // (0)" with the image for nothing found, and before a check it is just "Errors".
    for (const auto& t : totals) {
        QString caption = QString::fromLatin1(t.name);
        int image = isChecked() ? fileinfoclass::kImageNothing : fileinfoclass::kImageNone;
        if (isChecked() && counts) {
            const std::int32_t n = (*counts)[static_cast<int>(t.count)];
            caption += QStringLiteral(" (") + decimal(n) + QStringLiteral(")");
            if (n > 0) image = t.image;
        }
        setTab(t.sheet, image, &caption);
    }
    setTab(ResultsPage::Structure, notGathered ? fileinfoclass::kImageMessage : fileinfoclass::kImageNone, nullptr);
    updateLinksTabIcon(kLinksIconSet);
}

// Brings the visible parts of the results window up to date: it chooses views from the active page
// and the flags, fills them in a fixed order, then sets the tabs and, on request, jumps to the
// selected message. Returns 3 while the program is closing or without a window, otherwise the
// result of the last fill that ran.
std::int32_t fileinfoclass::updateResultsWindow(std::uint32_t flags) {
    MainWindowServices* window = mainWindowServices();
    if (!prg || !prg->runtimeState || prg->runtimeState->closing || !window) return 3;
    if (const ZolApplication* app = ZolApplication::instance(); app && app->isTerminating()) return 3;
    ResultsWindowServices* results = window->resultsWindow();
    const ResultsPage active = results->activeResultsPage();
    const bool messageListTab =
        active == ResultsPage::Messages || active == ResultsPage::Errors || active == ResultsPage::Warnings;
    // The short way: it leaves before links are submitted and results imported, and does nothing
    // at all unless the Line page is in front.
    if (flags & kResultsLineOnly) return active == ResultsPage::Line ? fillLineList(flags) : 0;

    std::uint32_t views = 0;
    if (flags & kResultsShowCounts) {
        if (active == ResultsPage::Links) views = kViewLinkSummary;
        else if (messageListTab || active == ResultsPage::Line || active == ResultsPage::Grouped ||
                 active == ResultsPage::Styles || active == ResultsPage::Accessibility)
            views = kViewResultCounts;
    }
    // Comes before the fills because the Links list, the summary and the tab icon read the counts
    // made here. The flag lets a caller skip the work when the counts are already current.
    if (!(flags & kResultsLinksCurrent)) submitAndCountLinks(flags);
    importResults(kImportMessages);

    // The structure panel can be visible beside another page, so it is filled independently of the
    // active one. Both ways set the same bit, so the structure is still filled once.
    if (results->structurePanelVisible()) views |= kViewStructure;
    if (active == ResultsPage::Links || (flags & kResultsFillLinks)) views |= kViewLinks;
    if (active == ResultsPage::Structure) views |= kViewStructure;
    else if (messageListTab) views |= kViewMessageList;
    else if (active == ResultsPage::Line) views |= kViewLineList;
    else if (active == ResultsPage::Grouped) views |= kViewGrouped;
    else if (active == ResultsPage::Styles) views |= kViewStyles;
    else if (active == ResultsPage::Accessibility) views |= kViewAccessibility;

    // Only these two bits are passed on. The filter bits for errors and warnings are added further
    // down to suit the page, so a caller's other flags cannot change what a list selects.
    const std::uint32_t fillFlags = flags & (kFillRefreshLines | kFillForce);
    std::int32_t result = 0;
    // Runs a fill if its bit is set and no earlier fill returned a negative code. A failure
    // therefore stops the remaining fills and is the value returned, while codes 0 to 2 let the
    // chain go on.
    const auto fill = [&result, views](std::uint32_t view, auto&& run) {
        if ((views & view) && result >= 0) result = run();
    };
    fill(kViewStructure, [&] { return fillStructure(flags & kFillForce); });
    fill(kViewLinks, [&] { return updateLinksResults(flags & kFillForce); });
    fill(kViewMessageList, [&] {
        if (active == ResultsPage::Errors) return fillMessageList(ResultsPage::Errors, fillFlags | kFillErrorsOnly);
        if (active == ResultsPage::Warnings)
            return fillMessageList(ResultsPage::Warnings, fillFlags | kFillWarningsOnly);
        return fillMessageList(ResultsPage::Messages, fillFlags);
    });
    fill(kViewLineList, [&] { return fillLineList(fillFlags); });
    fill(kViewGrouped, [&] { return fillMessageTree(0, fillFlags); });
    fill(kViewAccessibility, [&] { return fillMessageTree(1, fillFlags); });
    fill(kViewStyles, [&] { return fillMessageTree(2, fillFlags); });
    if ((views & kViewLinkSummary) && result >= 0) showLinkSummary(1);
    if ((views & kViewResultCounts) && result >= 0) window->showResultCounts();
    // Runs even after a failed fill, since the tab icons depend on the counters and not on the
    // views.
    updateResultsTabs();
    if (flags & kResultsShowCounts) {
        // The message selected in the view just filled is shown again.
        const auto selectedIn = [](ReportListView* list) -> msginfoclass* {
            // Without a list or a selection the row is -1 and the result null. A notice row has no
            // message attached and gives null as well.
            const int row = list ? list->selectedIndex() : -1;
            return row >= 0 ? static_cast<msginfoclass*>(list->item(row).data) : nullptr;
        };
        const auto selectedNode = [](HtmlTreeView* tree) -> msginfoclass* {
            // Group nodes and the notice in an empty tree hold no pointer, so they come out as
            // null here and are not jumped to.
            const QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
            return node ? static_cast<msginfoclass*>(node->data(0, Qt::UserRole).value<void*>()) : nullptr;
        };
        msginfoclass* selected = nullptr;
        if (views & kViewGrouped) selected = selectedNode(results->resultsTree(ResultsPage::Grouped));
        else if (views & kViewStyles) selected = selectedNode(results->resultsTree(ResultsPage::Styles));
        else if (views & kViewAccessibility) selected = selectedNode(results->resultsTree(ResultsPage::Accessibility));
        else if (views & kViewMessageList)
            selected = selectedIn(results->resultsList(
                active == ResultsPage::Errors || active == ResultsPage::Warnings ? active : ResultsPage::Messages));
        // Line, Links and Structure are not among the cases above, so selected stays null on those
        // pages and the editor is left where it is.
        if (selected) window->jumpToSelectedMessage(selected, MainWindowServices::kJumpActiveTab);
    }
    return result;
}

// The order is needed: the import brings the links in, the submission hands them to the checker,
// and the count comes last so that it sees both. The store pointer is read after the import.
void fileinfoclass::submitAndCountLinks(std::uint32_t flags) {
    importResults(kImportLinks | kImportLinksWhenMissing);
    submitLinksForChecking(links.get(), nullptr, linkRequester());
    updateLinkArray(links.get(), (flags & kResultsRefreshLinks) ? 3 : 5);
}

namespace {

/// The link summary's word: "link", or "links" for any number but 1.
const char16_t* linkWord(std::int64_t n) { return n == 1 ? u"link" : u"links"; }

/// The list image of a link status: bad 0, warning 1, good 3, anything else (not checked) 2.
int linkImage(std::int8_t status) {
    switch (status) {
    case EditorLinkStore_Main::kBad: return fileinfoclass::kImageError;
    case EditorLinkStore_Main::kWarning: return fileinfoclass::kImageWarning;
    case EditorLinkStore_Main::kGood: return fileinfoclass::kImageComment;
    default: return fileinfoclass::kImageMessage;
    }
}

/// Interface Flags4: above 500 links only the problem links are listed.
constexpr std::uint32_t kManyLinks = 500;

/// The two link-list tips share one once-per-run flag, set only when a tip is shown.
bool& linkTipShown() {
    static bool shown = false;
    return shown;
}

}  // namespace

// Says that the engine refused the page, which is separate from whether a check took place. Such a
// document is still checked, so the callers test this in addition to isChecked() and replace the
// words or icons of a clean page.
bool fileinfoclass::resultNotGathered() const noexcept {
    return (resultFlags & ZOLENGINE_DOCUMENT_NOT_GATHERED) != 0;
}

void fileinfoclass::showLinkSummary(std::uint32_t flags) {
    MainWindowServices* window = mainWindowServices();
    // The counters are read only when the state entry of the link store is 1; otherwise the status
    // bar is left as it is.
    if (!(flags & 1) || !window || EditorLinkStore::counter(links.get(), EditorLinkStore::kStateEntry) != 1) return;
    if (resultNotGathered()) {
        window->showStatusMessage(u"Links were not gathered: the document was not checked.",
                                  MainWindowServices::kStatusResult);
        return;
    }
    const std::int32_t bad = EditorLinkStore::counter(links.get(), EditorLinkStore::kBadEntry);
    const std::int32_t warning = EditorLinkStore::counter(links.get(), EditorLinkStore::kWarningEntry);
    const std::int32_t good = EditorLinkStore::counter(links.get(), EditorLinkStore::kGoodEntry);
    const std::int32_t unchecked = EditorLinkStore::counter(links.get(), EditorLinkStore::kNotCheckedEntry);
    const std::uint32_t total = links->extent();
    std::u16string text;
    // Adds one number with its words, and picks singular or plural by the number. With 2, 0, 14
    // and 1 of 17 links the text reads "2 bad links, 0 warning links, 14 good links, 1 link not
    // checked, 17 total links."
    const auto part = [&text](std::int64_t n, const char16_t* before, const char16_t* after) {
        text += decimalText(n);
        text += before;
        text += linkWord(n);
        text += after;
    };
    part(bad, u" bad ", u", ");
    part(warning, u" warning ", u", ");
    part(good, u" good ", u", ");
    part(unchecked, u" ", u" not checked, ");
    part(total, u" total ", u".");
    window->showStatusMessage(text.c_str(), MainWindowServices::kStatusResult);
}

void fileinfoclass::updateLinksTabIcon(std::uint32_t flags) {
    ResultsWindowServices* results = resultsWindowServices();
    if (!(flags & kLinksIconSet) || !results) return;
    // A document not checked yet shows no result icon; a checked one with nothing to say shows the tick.
    int image = isChecked() ? fileinfoclass::kImageNothing : fileinfoclass::kImageNone;
    if (isChecked() && resultNotGathered()) {
        image = fileinfoclass::kImageMessage;  // as for links not checked: nothing is known of them
    } else if (isChecked()) {
        const auto count = [this](std::uint32_t entry) { return EditorLinkStore::counter(links.get(), entry); };
        // The worst state present decides, whatever the numbers: 1 bad link among 300 good ones
        // gives the error image, and 1 unchecked link is enough to hold back the image for good
        // links. With no links counted the initial image stays.
        if (count(EditorLinkStore::kBadEntry) > 0) image = fileinfoclass::kImageError;
        else if (count(EditorLinkStore::kWarningEntry) > 0) image = fileinfoclass::kImageWarning;
        else if (count(EditorLinkStore::kNotCheckedEntry) > 0) image = fileinfoclass::kImageMessage;
        else if (count(EditorLinkStore::kGoodEntry) > 0) image = fileinfoclass::kImageComment;
    }
    results->setResultsTab(ResultsPage::Links, image, nullptr);
}

namespace {

/// The Links list's columns of a link from the link text on: text, address, status, type, bytes, content type,
/// comment. comment is a buffer the caller reuses.
std::vector<std::u16string> linkColumns(const EditorLinkStore_Main& link, StrStoreW& comment) {
    const auto textOr = [](const auto& text, const char16_t* none) {
        return text ? text->toU16String() : std::u16string(none);
    };
    link.getComment(comment);
    // The order is that of the list's columns after the caption. The comment has to stay last,
    // because updateLinksResults looks at the last column to decide whether the comment column is
    // shown.
    return {textOr(link.linkText, u""), link.toU16String(), textOr(link.statusText, u"[error]"),
            textOr(link.linkType, u"[error]"), link.bytes == 0 ? std::u16string(u"-") : decimalText(link.bytes),
            textOr(link.contentType, u""), comment.toU16String()};
}

}  // namespace

// Makes the rows for one slice. It reads at most the given number of links from next on and moves
// next forward, so the caller can continue there. Skipped links count too: a slice may return few
// rows or none while more links follow, so the end has to be told from next.
std::vector<ResultRow> fileinfoclass::linkRows(bool onlyBad, std::uint32_t& next, std::uint32_t most) {
    std::vector<ResultRow> rows;
    StrStoreW comment(u"");
    const std::uint32_t shown = links ? std::min<std::uint32_t>(links->extent(), linkCount) : 0;
    // With next 900, 1000 links and a limit of 250, the end is 900 + min(250, 100) = 1000. If the
    // store has shrunk below next, the inner min makes the difference 0 instead of letting the
    // unsigned subtraction wrap, and the loop does not run.
    const std::uint32_t end = next + std::min(most, shown - std::min(next, shown));
    for (; next < end; ++next) {
        EditorLinkStore_Loc* place = links->getPointer(next);
        // The error names the fill that reports it.
        if (!place || !place->link) throw Exception(u"fileinfoclass::updateLinksResults(): linkptr is NULL");
        const EditorLinkStore_Main& link = *place->link;
        if (!link.linkText) continue;
        // Leaves bad links, warnings and other problem states. Links without an answer are dropped
        // as well, so the short list holds known problems.
        if (onlyBad && (link.status == EditorLinkStore_Main::kNotChecked || link.status == EditorLinkStore_Main::kGood))
            continue;
        // The number shown is the link's position in the store plus 1, not its row. After skipped
        // links the numbers have gaps: positions 0, 3 and 4 appear as 1, 4 and 5.
        rows.push_back({decimalText(next + 1), linkColumns(link, comment), linkImage(link.status), place});
    }
    return rows;
}

namespace {

/// Reads the answers the link checker gave since the last look: the statuses of every link still waiting in one
/// engine call, the rest only for those answered. With roundEnd also the links handed over again that still show
/// an older answer, which the notices leave alone. The records that got an answer.
std::unordered_set<const EditorLinkStore_Main*> readLinkAnswers(EditorLinkList& links, bool roundEnd) {
    std::unordered_set<const EditorLinkStore_Main*> answered;
    // The combined call is optional in the engine binding. Without it, or if it reports a failure,
    // the loop at the end asks link by link.
    if (const auto readStatuses = engineEntryPoints().ZOLGetLinkStatuses) {
        const auto asked = [roundEnd](const EditorLinkStore_Main& link) {
            return link.waitsForAnswer() || (roundEnd && link.status != EditorLinkStore_Main::kNotChecked);
        };
        std::vector<EditorLinkStore_Main*> records;
        std::vector<const char16_t*> addresses;
        for (EditorLinkStore_Loc* place : links) {
            EditorLinkStore_Main* link = place ? place->link : nullptr;
            if (!link || !asked(*link)) continue;
            records.push_back(link);
            // A record that needs no status still gets an entry, a null address, so that the three
            // arrays stay in step and statuses[i] belongs to records[i].
            addresses.push_back(link->asksStatus() ? link->c_str() : nullptr);
        }
        std::vector<std::int32_t> statuses(records.size(), -1);
        // The size is tested because the engine takes the count as a 32-bit signed number. A
        // result other than 0 falls through to the single calls, and nothing has been stored in
        // the records by then.
        if (records.size() <= static_cast<std::size_t>(INT32_MAX) &&
            readStatuses(addresses.data(), static_cast<std::int32_t>(records.size()), statuses.data()) == 0) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                EditorLinkStore_Main& link = *records[i];
                if (link.waitsForAnswer()) {
                    // A waiting link is reported only if its status really is an answer. Those
                    // still without one stay out of the set and are asked about again next time.
                    if (link.takeWhenAnswered(statuses[i])) answered.insert(&link);
                } else {
                    link.takeStatus(statuses[i]);  // nothing for a local, final or already read record
                    answered.insert(&link);
                }
            }
            return answered;
        }
    }
    // Does the same with one call per link and the same rules: waiting links first, and at the end
    // of a round also those that show an earlier answer.
    for (EditorLinkStore_Loc* place : links) {
        EditorLinkStore_Main* link = place ? place->link : nullptr;
        if (!link) continue;
        if (link->refreshWhenAnswered()) {
            answered.insert(link);
        } else if (roundEnd && link->status != EditorLinkStore_Main::kNotChecked) {
            link->refreshStatus(nullptr);  // nothing for a local, final or already read record
            answered.insert(link);
        }
    }
    return answered;
}

}  // namespace

// Closes a round of link checking: read the answers, count them, set the tab icon, refill the
// list. The order matters, since the icon and the list both rest on the new counts.
void fileinfoclass::refreshLinksAtRoundEnd() {
    ResultsWindowServices* results = resultsWindowServices();
    const ReportListView* view = results ? results->resultsList(ResultsPage::Links) : nullptr;
    // The time is taken before the answers are read, so that this work is charged to the first
    // slice of the refill. Without a list there is nothing to measure, and the value stays empty.
    const std::optional<std::uint64_t> since = view ? std::make_optional(view->sliceTicks()) : std::nullopt;
    if (links) {
        readLinkAnswers(*links, /*roundEnd=*/true);
        updateLinkArray(links.get(), kLinksForce | kLinksCountOnly);
    }
    updateLinksTabIcon(kLinksIconSet);
    updateLinksResults(kFillForce | kResultsFillLinks | kResultsRefreshLinks, since);
}

void fileinfoclass::refreshLinkRows() {
    if (!links) return;
    // A notice comes with every few answers: only the links still waiting are asked about, one engine call each,
    // and only the rows of links that got their answer are made again. The round's end reads and fills all.
    const std::unordered_set<const EditorLinkStore_Main*> answered = readLinkAnswers(*links, /*roundEnd=*/false);
    // Without new answers a plain count will do; the force flag is added when at least one record
    // has changed.
    updateLinkArray(links.get(), answered.empty() ? kLinksCountOnly : kLinksForce | kLinksCountOnly);
    ResultsWindowServices* results = resultsWindowServices();
    ReportListView* view = results ? results->resultsList(ResultsPage::Links) : nullptr;
    // The rows are touched only if the list shows this document and is not in the middle of an
    // update. Counts and records are already up to date at this point, so a later fill shows the
    // answers anyway.
    if (answered.empty() || !view || view->tag() != tagOf(this) || view->isUpdating()) return;
    // Rows change in place: a refill would lose the selection and the scroll position at every answer. The rows
    // of a fill still to come are made from the records as they are by then.
    StrStoreW comment(u"");
    for (int row = 0; row < view->count(); ++row) {
        ReportListItem& item = view->item(row);
        const auto* place = static_cast<const EditorLinkStore_Loc*>(item.data);
        // Rows are matched by their link record, not by position, because the list may be sorted,
        // filtered or partly filled.
        if (!place || !place->link || !answered.count(place->link)) continue;
        QStringList texts;
        for (const std::u16string& column : linkColumns(*place->link, comment)) texts.push_back(toQString(column));
        const int image = linkImage(place->link->status);
        // An answer that changes neither texts nor icon causes no repaint.
        if (texts == item.subItems && image == item.imageIndex) continue;
        item.subItems = std::move(texts);
        item.imageIndex = image;
        view->itemChanged(row);
    }
}

// Refills the Links list. Returns -1 without a list, 2 if it already belongs to this document, 1
// for an unchecked document, -3 if the import fails and 0 once the fill has been started. After a
// 0 rows may still be arriving, because they come in slices.
std::int32_t fileinfoclass::updateLinksResults(std::uint32_t flags, std::optional<std::uint64_t> workSince) {
    MainWindowServices* window = mainWindowServices();
    ResultsWindowServices* results = resultsWindowServices();
    ReportListView* view = results ? results->resultsList(ResultsPage::Links) : nullptr;
    if (!view) return -1;
    // Clearing the old rows, importing and counting the links take part of the first slice's turn too.
    const std::uint64_t since = workSince.value_or(view->sliceTicks());
    if (flags & kFillForce) view->setTag(0);
    // The tag is set before the rows arrive, so this also holds while a fill is still going on: a
    // second call does not start it again unless forced.
    if (view->tag() == tagOf(this)) return 2;
    if (window) window->updateLinkCheckItems();
    view->beginUpdate();
    if (view->count() > 1000 && window) {
        WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
        busy.setScreenCursor(kCursorHourGlass);
        const std::u16string text = u"Clearing " + decimalText(view->count()) +
                                    u" links in the 'Links' tab... this could take awhile...";
        window->showStatusMessage(text.c_str(), MainWindowServices::kStatusNotice);
        view->clear();
    } else {
        view->clear();
    }
    if (window) window->resultsWindow()->resetLinkLabels();
    view->setTag(0);
    showValidatePanel(ResultsPage::Links);
    if (!isChecked()) return 1;

    WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
    if (linkCount > 200) busy.setScreenCursor(kCursorHourGlass);
    // A failed import ends the update and leaves the tag at 0, so the next call tries again
    // instead of accepting the empty list.
    if (importResults(kImportLinks) < 0) {
        view->endUpdate();
        return -3;
    }
    updateLinkArray(links.get(), 1);

    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    // Needs both the user's option and more than 500 links: exactly 500 are still listed in full,
    // and 501 are reduced to the problem links.
    const bool onlyBad = options && (options->Flags4 & interfaceclass::kFlags4OnlyBadLinks) && linkCount > kManyLinks;
    if (linkCount > kManyLinks && !linkTipShown() && prg && prg->interfaceSettings &&
        (prg->interfaceSettings->TipFlags & interfaceclass::kTipLinkList)) {
        const char16_t* tip =
            onlyBad ? u"Because there are more than 500 links, only the known bad links will be shown. This is to "
                      u"improve performance when populating the link list.\n\nTo change this so that all links are "
                      u"shown, uncheck 'Links->Show Only Bad Links When >500' from the Results Window context menu "
                      u"(but this could cause performance issues)."
                    : u"There are more than 500 links that will be shown. This could create a slow-down while the "
                      u"list is populated with all the links.\n\nTo improve performance and show only the known bad "
                      u"links, select 'Links->Show Only Bad Links When >500' from the Results Window context menu.";
        // The run-wide flag is set only if the tip was really shown, so a tip that did not appear
        // can still come at a later fill.
        if (showTip(nullptr, tip, &prg->interfaceSettings->TipFlags, interfaceclass::kTipLinkList, 0))
            linkTipShown() = true;
    }
    if (linkCount > kManyLinks && !onlyBad && window) {
        const std::u16string text = u"Populating " + decimalText(linkCount) + u" links... this could take awhile...";
        window->showStatusMessage(text.c_str(), MainWindowServices::kStatusNotice | MainWindowServices::kStatusRemoveTags);
    }

    // Making the rows of ten thousand links takes longer than the window may go without answering: they come in
    // the list's slices. The tag says from here on that the list shows this document, so closing it or dropping
    // its result clears the list, and the rest of the fill with it.
    view->setColumnWidthAt96(7, 0);
    view->setTag(tagOf(this));
    view->endUpdate();
    // The lambda is mutable because it keeps its place between slices: next is the position in the
    // store, and anyComment records that the comment column has been opened. It holds plain
    // pointers to the document and the list, so both must last as long as the fill.
    const auto addSome = [this, results, view, onlyBad, next = std::uint32_t{0}, anyComment = false](int most) mutable {
        const std::vector<ResultRow> rows = linkRows(onlyBad, next, static_cast<std::uint32_t>(most));
        addRows(*results, ResultsPage::Links, rows);
        if (!anyComment && std::any_of(rows.begin(), rows.end(),
                                       [](const ResultRow& row) { return !row.columns.back().empty(); })) {
            anyComment = true;
            view->setColumnWidthAt96(7, 600);
        }
        // True while links remain. The limit is worked out again after every slice, so a store
        // that has become smaller or is gone ends the fill instead of being read past its end.
        return links && next < std::min<std::uint32_t>(links->extent(), linkCount);
    };
    // Sorting and the summary go in as the closing step, since both are meant for the complete
    // list. Sorting while rows are still being added would have to be repeated for each slice.
    view->fillInSlices(
        addSome,
        [this] {
            sortLinksColumn(kNoSortColumn, 0);
            showLinkSummary(1);
        },
        since);
    return 0;
}

// Jumps to the first page that has a problem to show, in the order active Errors or Warnings page,
// main tab, Grouped, Styles, Accessibility. Just one branch runs, so there is at most one jump.
// Without a window or a visible editor page it returns at once and leaves the fresh-results mark
// set.
void fileinfoclass::selectResultsPage(QObject* sender, std::uint32_t flags) {
    MainWindowServices* window = mainWindowServices();
    if (!window || !window->editorPageShown()) return;
    ResultsWindowServices* results = window->resultsWindow();
    const ResultsPage active = results->activeResultsPage();
    const auto pageVisible = [results](ResultsPage page) { return results->isResultsPageVisible(page); };
    constexpr std::uint32_t kErrorsAndWarnings = MainWindowServices::kNextErrorsAndWarnings;
    // A user who is on the Errors or Warnings page stays there if it has entries, which is why no
    // tab flag is passed. If the page is empty, the choice goes on to the other tabs.
    if ((active == ResultsPage::Errors && engineCount(ZOLENGINE_RESULT_ERRORS) > 0) ||
        (active == ResultsPage::Warnings && engineCount(ZOLENGINE_RESULT_WARNINGS) > 0)) {
        window->NextResultMessage(sender, flags | kErrorsAndWarnings);
    } else if (getInteger(kGetMainErrorsAndWarnings) > 0) {
        window->NextResultMessage(sender, flags | kErrorsAndWarnings | MainWindowServices::kNextMainTab);
    } else if (getInteger(kGetGroupedProblems) > 0 && pageVisible(ResultsPage::Grouped)) {
        window->NextResultMessage(sender, flags | kErrorsAndWarnings | MainWindowServices::kNextGroupedTab);
    } else if (getInteger(kGetStyleProblems) > 0 && pageVisible(ResultsPage::Styles)) {
        window->NextResultMessage(sender, flags | kErrorsAndWarnings | MainWindowServices::kNextStylesTab);
    } else if (getInteger(kGetAccessibilityProblems) > 0 && pageVisible(ResultsPage::Accessibility)) {
        window->NextResultMessage(sender, flags | kErrorsAndWarnings | MainWindowServices::kNextAccessibilityTab);
    }
    // The parameter hides the member of the same name, hence this->. The mark is cleared even if
    // no page had a problem, so the results count as presented from here on.
    this->flags &= ~kFreshResults;
}
