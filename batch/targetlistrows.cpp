// targetlistrows.cpp - TargetListRows.
#include "batch/targetlistrows.h"

#include "document/filetypes.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <cassert>
#include <span>
#include <vector>

namespace {

using T = BatchWizTargetClass;

// Column 0 is the caption and later columns sit one place lower in subItems, so column 3 reads
// subItems[2]. A row with fewer sub-items yields the static empty string, which keeps the returned
// reference valid.
const QString& rowText(const ReportListItem& item, int column) {
    static const QString empty;
    if (column == 0) return item.caption;
    return column - 1 < item.subItems.size() ? item.subItems[column - 1] : empty;
}

// Null for a row that deleteRow emptied during an update, so callers must check the result.
T* rowTarget(const ReportListItem& item) { return static_cast<T*>(item.data); }

/// The Results text as it sorts: without results it goes last in either direction.
QString resultsSortText(const QString& text, bool ascending) {
    // Descending sorts swap the operands, so what must come last there is the smallest text, not
    // the largest. That is why the substitute depends on the direction.
    if (!text.isEmpty()) return text;
    return ascending ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
}

/// The column a key sorts by through the locale (Target, Proc, Flags), -1 for the others.
int localeColumnOf(std::uint32_t key) {
    // When several bits are set, Target wins over Proc and Proc over Flags, the same precedence
    // compareListItemsCallback uses.
    if (key & TargetListRows::kSortTarget) return TargetListRows::kColumnTarget;
    if (key & TargetListRows::kSortProc) return TargetListRows::kColumnProc;
    if (key & TargetListRows::kSortFlags) return TargetListRows::kColumnFlags;
    return -1;
}

}  // namespace

// Without an image list the view gets no small images and iconIndexFor answers -1.
TargetListRows::TargetListRows(ReportListView* view, ImageList* images) : view_(view), images_(images) {
    assert(view_ && "the rows need a view");
    static const char* const kCaptions[kColumnCount] = {"Target", "Proc", "Flags", "Results", "Full Target"};
    for (int column = 0; column < kColumnCount; ++column)
        view_->addColumn(QString::fromLatin1(kCaptions[column]), kColumnWidths[column]);
    if (images_) view_->setSmallImages(images_);
}

// Returns a reference, so a click handled in sortTargetList writes straight into the batch
// settings. The object's own key stands in while the program object or its settings do not exist.
std::uint32_t& TargetListRows::sortKey() {
    return prg && prg->batchSettings ? prg->batchSettings->sortKey : ownSortKey_;
}

QString TargetListRows::cellText(BatchWizTargetClass& target, int column) {
    StrStoreW text;
    switch (column) {
    case kColumnTarget: target.getStringAux(text, T::kAuxShortName); break;
    case kColumnProc:
        // A document target leaves this cell blank instead of showing Yes or No.
        if (!target.document) text.setString((target.flags & T::kProcess) ? u"Yes" : u"No");
        break;
    case kColumnFlags: target.getFlagLetters(text); break;
    case kColumnResults: target.getStringAux(text, T::kAuxResults); break;
    case kColumnFullTarget: target.getDisplayName(text); break;
    default: break;
    }
    QString shown = toQString(text);
    // Texts come from list files and crawled pages: a line break would make a row two lines high.
    for (QChar& c : shown) {
        // Each control character or Unicode separator becomes one space, so the text keeps its
        // length.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return shown;
}

ReportListItem TargetListRows::makeRow(BatchWizTargetClass& target) {
    ReportListItem row;
    // The row holds a plain pointer to the target, so the row has to be removed before the target
    // goes away.
    row.data = &target;
    row.imageIndex = target.extra ? target.extra->getIconIndex() : -1;
    row.caption = cellText(target, kColumnTarget);
    // Starts at 1 because the caption already holds column 0; this gives the shift by one that
    // rowText undoes.
    for (int column = 1; column < kColumnCount; ++column) row.subItems.push_back(cellText(target, column));
    return row;
}

// Needs target.extra to be set; updateListItem checks this before calling. The row goes to the
// end, whatever the sort order.
void TargetListRows::appendRow(BatchWizTargetClass& target) {
    target.extra->listRow = view_->addItem(makeRow(target));
}

// Outside an update the row goes at once and the rows below are renumbered. Inside one it only
// loses its target pointer, so the other rows' stored indexes stay right until compact runs.
void TargetListRows::deleteRow(batchwiztargetextraclass& extra) {
    const int row = extra.listRow;
    extra.listRow = -1;
    // A stored index may be out of date, so the row must still point back to this target's owner;
    // otherwise another target's row would be deleted.
    if (row < 0 || row >= view_->count() || view_->item(row).data != extra.owner) return;
    if (depth_ > 0) {
        view_->item(row).data = nullptr;  // leaves the view when the update ends
        holes_ = true;
        return;
    }
    view_->deleteItem(row);
    renumber(row);
}

// Restores the rule that extra->listRow equals the row's position in the view. It must follow
// whatever moves rows; rows above from are taken to be right already.
void TargetListRows::renumber(int from) {
    for (int row = std::max(from, 0); row < view_->count(); ++row) {
        if (T* target = rowTarget(view_->item(row)); target && target->extra) target->extra->listRow = row;
    }
}

// Removes the rows deleteRow emptied. With five rows and holes at 1 and 3, row 3 goes first, then
// row 1, and the survivors 0, 2 and 4 are renumbered 0, 1 and 2.
void TargetListRows::compact() {
    if (!holes_) return;
    holes_ = false;
    view_->beginUpdate();
    // From the end, so that emptying the whole list moves no row.
    for (int row = view_->count() - 1; row >= 0; --row) {
        if (!view_->item(row).data) view_->deleteItem(row);
    }
    view_->endUpdate();
    renumber(0);
}

void TargetListRows::beginUpdate() {
    // Calls may nest; only the outermost one reaches the view.
    if (depth_++ == 0) view_->beginUpdate();
}

void TargetListRows::endUpdate() {
    // A call without a matching beginUpdate is ignored, so the depth cannot drop below zero.
    if (depth_ == 0) return;
    if (--depth_ > 0) return;
    // Runs before the view's own update ends, so the emptied rows are gone by then.
    compact();
    view_->endUpdate();
}

// Gives null for an index outside the view and also for a row emptied during an update.
BatchWizTargetClass* TargetListRows::targetAt(int row) const {
    if (row < 0 || row >= view_->count()) return nullptr;
    return rowTarget(view_->item(row));
}

void TargetListRows::setCell(int row, BatchWizTargetClass& target, int column) {
    view_->setItemText(row, column, cellText(target, column));
}

// The steps run in a fixed order: create, delete, refresh, then single cells. Deleting or sorting
// can change listRow, so the index is read again after each step instead of being kept.
void TargetListRows::updateListItem(BatchWizTargetClass& target, std::uint16_t flags) {
    if (!target.extra) return;
    batchwiztargetextraclass& extra = *target.extra;
    // An index counts only when the row there points back to this target, which rules out stale
    // numbers.
    const auto hasRow = [&] {
        return extra.listRow >= 0 && extra.listRow < view_->count() && view_->item(extra.listRow).data == &target;
    };
    if (flags & TargetListView::kRowCreate) {
        // Drops an existing row first, so that creating twice does not list the target twice.
        deleteRow(extra);
        appendRow(target);
        if (flags & TargetListView::kRowResort) sortTargetList(-1, 0);
    }
    if (flags & TargetListView::kRowDelete) deleteRow(extra);
    if (flags & TargetListView::kRowRefresh) {
        if (hasRow()) {
            const int row = extra.listRow;
            ReportListItem& item = view_->item(row);
            item = makeRow(target);
            view_->itemChanged(row);
        } else {
            // Refreshing a target without a row adds one. The list is then sorted unless the
            // caller asked for unsorted creation, as updateTargetListItems does to sort once at
            // the end.
            extra.listRow = -1;
            appendRow(target);
            if (!(flags & TargetListView::kRowCreateUnsorted)) {
                sortTargetList(-1, 0);
                // The sort has just been done, so the bit is cleared to avoid a second one below.
                flags &= static_cast<std::uint16_t>(~TargetListView::kRowResort);
            }
        }
        if (flags & TargetListView::kRowResort) sortTargetList(-1, 0);
    }
    // Cell updates never create a row; without one they are dropped.
    if (!hasRow()) return;
    if (flags & TargetListView::kRowProcCell) setCell(extra.listRow, target, kColumnProc);
    if (flags & TargetListView::kRowFlagsCell) setCell(extra.listRow, target, kColumnFlags);
    if (flags & TargetListView::kRowResultsCell) setCell(extra.listRow, target, kColumnResults);
}

// A full refresh takes precedence when both flags are set. It adds missing rows, while a results
// refresh only rewrites the cells of rows that exist.
void TargetListRows::updateTargetListItems(BatchTargetList* list, std::uint8_t flags) {
    if (!list) return;
    if (flags & kRefreshAll) {
        beginUpdate();
        for (BatchWizTargetClass* target : *list) {
            updateListItem(*target, TargetListView::kRowRefresh | TargetListView::kRowNoPageChange |
                                        TargetListView::kRowCreateUnsorted);
        }
        endUpdate();
        // One sort after the whole batch replaces a sort per target.
        sortTargetList(-1, 0);
    } else if (flags & kRefreshResults) {
        for (BatchWizTargetClass* target : *list) {
            updateListItem(*target, TargetListView::kRowNoPageChange | TargetListView::kRowCreateUnsorted |
                                        TargetListView::kRowResultsCell);
        }
        // Changed results can alter the order only when the list is sorted by them.
        if (sortKey() & kSortResults) sortTargetList(-1, 0);
    }
}

int TargetListRows::compareListItemsCallback(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    const bool ascending = key & kSortAscending;
    // Descending order comes from swapping the operands, not from negating the result.
    const ReportListItem& x = ascending ? a : b;
    const ReportListItem& y = ascending ? b : a;
    T* tx = rowTarget(x);
    T* ty = rowTarget(y);
    if (key & kSortTarget) {
        if (tx && ty) {
            // Type order decides before the caption: orders 2 and 5 give -3, so the first row
            // leads when ascending, and the swap gives 3 when descending. Equal types fall through
            // to the caption.
            const std::int32_t difference = tx->getTypeOrder() - ty->getTypeOrder();
            if (difference != 0) return difference;
        }
        return localeCollator(/*caseSensitive=*/true).compare(x.caption, y.caption);
    }
    if (key & (kSortProc | kSortFlags)) {
        const int column = localeColumnOf(static_cast<std::uint32_t>(key));
        return localeCollator(/*caseSensitive=*/true).compare(rowText(x, column), rowText(y, column));
    }
    if (key & kSortResults) {
        return QString::compare(resultsSortText(rowText(x, kColumnResults), ascending),
                                resultsSortText(rowText(y, kColumnResults), ascending), Qt::CaseInsensitive);
    }
    if (key & kSortFullTarget) {
        // A row without a target compares as equal to any other.
        if (!tx || !ty) return 0;
        return T::compareTargets(*tx, *ty, 0);
    }
    return 0;
}

// Column matters only with kSortClicked; other callers pass -1 and 0 to repeat the current order.
// Returns -1 for a click without a column, else 0, even when the key names no known column and the
// rows stay put.
std::int32_t TargetListRows::sortTargetList(int column, std::uint8_t flags) {
    if ((flags & kSortClicked) && column < 0) return -1;
    std::uint32_t& key = sortKey();
    if (flags & kSortClicked) {
        key = static_cast<std::uint32_t>(
            sortKeyAfterClick(static_cast<std::int32_t>(key), column, std::span<const std::int32_t>(kFirstClickKeys)));
    }
    // Rows emptied earlier in an open update have no target to compare, so they are removed before
    // the sort.
    if (depth_ > 0) compact();
    const std::uint32_t current = key;
    const bool ascending = current & kSortAscending;
    const int count = view_->count();
    // Each row's sort key is made once and the rows are ordered by those keys (a comparison through the locale
    // per pair costs several times more); the order is the one compareListItemsCallback gives.
    const int localeColumn = localeColumnOf(current);
    if (localeColumn >= 0) {
        const QCollator& collator = localeCollator(/*caseSensitive=*/true);
        std::vector<QCollatorSortKey> keys;
        std::vector<std::int32_t> types;
        keys.reserve(static_cast<std::size_t>(count));
        if (current & kSortTarget) types.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row) {
            const ReportListItem& item = view_->item(row);
            keys.push_back(collator.sortKey(rowText(item, localeColumn)));
            // A row without a target counts as type order 0, which keeps this vector aligned with
            // keys.
            if (current & kSortTarget) types.push_back(rowTarget(item) ? rowTarget(item)->getTypeOrder() : 0);
        }
        view_->sortRows([&](int a, int b) {
            const auto x = static_cast<std::size_t>(ascending ? a : b);
            const auto y = static_cast<std::size_t>(ascending ? b : a);
            // types is filled only for the Target column, so Proc and Flags go straight to the
            // text keys.
            if (!types.empty() && types[x] != types[y]) return types[x] < types[y];
            return keys[x].compare(keys[y]) < 0;
        });
    } else if (current & kSortResults) {
        // Folded once per row, the texts compare without case by their code units.
        std::vector<QString> texts;
        texts.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            texts.push_back(resultsSortText(rowText(view_->item(row), kColumnResults), ascending).toCaseFolded());
        view_->sortRows([&](int a, int b) {
            const QString& x = texts[static_cast<std::size_t>(ascending ? a : b)];
            const QString& y = texts[static_cast<std::size_t>(ascending ? b : a)];
            return QString::compare(x, y, Qt::CaseSensitive) < 0;
        });
    } else if (current & kSortFullTarget) {
        std::vector<T*> targets;
        targets.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row) targets.push_back(rowTarget(view_->item(row)));
        view_->sortRows([&](int a, int b) {
            T* x = targets[static_cast<std::size_t>(ascending ? a : b)];
            T* y = targets[static_cast<std::size_t>(ascending ? b : a)];
            return x && y && T::compareTargets(*x, *y, 0) < 0;
        });
    }
    // Sorting moved the rows, so every listRow is out of date until this runs.
    renumber(0);
    return 0;
}

// Unties each target from the view before clearing it; a null list only clears the rows. An open
// update stays open and still needs its endUpdate.
void TargetListRows::removeListItems(BatchTargetList* list) {
    const auto detach = [](T* target) {
        if (!target || !target->extra) return;
        target->extra->listRow = -1;
        target->extra->listView = nullptr;
    };
    if (list) {
        for (T* target : *list) detach(target);
    }
    // Rows are not read: a row whose target went while the program was closing points at nothing.
    holes_ = false;
    view_->clear();
}

std::int32_t TargetListRows::iconIndexFor(const BatchWizTargetClass& target) {
    if (!images_) return -1;
    const std::u16string_view text = target.text.view();
    // A segment "page.php?x=1" asks for the icon of "*.php", while "page" and "page." both ask for
    // "*.html".
    if (target.flags & T::kUrl) {
        // The last path segment of the address, its query and fragment left out; no extension counts as HTML.
        std::u16string_view path = text.substr(0, text.find_first_of(u"?#"));
        const auto scheme = path.find(u"://");
        // The host is cut off so that the part after its last dot is not taken for an extension.
        // An address with nothing after the host leaves an empty path and so counts as HTML.
        if (scheme != std::u16string_view::npos) {
            const auto pathStart = path.find(u'/', scheme + 3);
            path = pathStart == std::u16string_view::npos ? std::u16string_view() : path.substr(pathStart);
        }
        const auto slash = path.rfind(u'/');
        const std::u16string_view segment = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
        const auto dot = segment.rfind(u'.');
        const std::u16string_view extension =
            dot == std::u16string_view::npos || dot + 1 == segment.size() ? u"html" : segment.substr(dot + 1);
        return images_->systemIconForName(QStringLiteral("*.") + toQString(extension), /*folder=*/false);
    }
    // Other targets pass their whole text, with the folder flag choosing between a folder and a
    // file icon.
    return images_->systemIconForName(toQString(text), (target.flags & T::kFolder) != 0);
}
