// targetlistrows.h - TargetListRows, the rows of the batch window's Target List view: one row per target of the
// window list, its five cells, the column sort and the small icons.
//
// The view is a ReportListView (a model, no widget per row). A row's data pointer is its target, and the target's
// companion keeps the row's index (batchwiztargetextraclass::listRow), which this class renumbers whenever rows
// move, so that refreshing one row costs the same whatever the list's size. Rows deleted between beginUpdate and
// endUpdate are only marked (their data pointer cleared) and leave the view at the end, so that emptying a large
// list costs one pass instead of one shift per row. Main thread only.
#pragma once

#include "batch/batchwiztargetclass.h"
#include "platform/ui/reportlistview.h"

#include <cstdint>

class ImageList;

class TargetListRows {
public:
    /// Columns of the view, in order.
    static constexpr int kColumnTarget = 0;
    static constexpr int kColumnProc = 1;
    static constexpr int kColumnFlags = 2;
    static constexpr int kColumnResults = 3;
    static constexpr int kColumnFullTarget = 4;
    static constexpr int kColumnCount = 5;
    /// Design widths of the columns at 96 dpi.
    static constexpr int kColumnWidths[kColumnCount] = {125, 40, 45, 55, 300};

    /// Bits of the sort key (batchwizclass::sortKey): one column bit and kSortAscending.
    static constexpr std::uint32_t kSortAscending = 0x1;
    static constexpr std::uint32_t kSortTarget = 0x2;
    static constexpr std::uint32_t kSortProc = 0x4;
    static constexpr std::uint32_t kSortFlags = 0x8;
    static constexpr std::uint32_t kSortResults = 0x10;
    static constexpr std::uint32_t kSortFullTarget = 0x20;
    /// The key a first click on each column sets, in column order.
    static constexpr std::int32_t kFirstClickKeys[kColumnCount] = {0x3, 0x4, 0x9, 0x10, 0x21};
    /// The key each run of the program starts with: Full Target, ascending.
    static constexpr std::uint32_t kInitialSortKey = 0x21;

    /// Flags of sortTargetList.
    static constexpr std::uint8_t kSortClicked = 0x1;  ///< column was clicked: change the key first
    /// Flags of updateTargetListItems.
    static constexpr std::uint8_t kRefreshAll = 0x1;
    static constexpr std::uint8_t kRefreshResults = 0x2;

    /// Rows of view (borrowed), which gets the five columns; icons come from images (borrowed, may be null).
    TargetListRows(ReportListView* view, ImageList* images);
    TargetListRows(const TargetListRows&) = delete;
    TargetListRows& operator=(const TargetListRows&) = delete;

    ReportListView* view() const noexcept { return view_; }

    /// Creates, deletes or refreshes the row of target as the TargetListView flags say (the page change is the
    /// window's); nothing for a target without companion.
    void updateListItem(BatchWizTargetClass& target, std::uint16_t flags);
    /// kRefreshAll: every target's row refreshed (made when missing) in one update, then sorted; kRefreshResults:
    /// the Results cells only, sorted again when the key sorts by Results. Nothing for a null list.
    void updateTargetListItems(BatchTargetList* list, std::uint8_t flags);
    /// Sorts the rows by the sort key; with kSortClicked the click on column (0 to 4; above 4 the key stays)
    /// first changes the key. -1 for kSortClicked without a column (-1), else 0.
    std::int32_t sortTargetList(int column, std::uint8_t flags);
    /// The order of two rows under key (below 0: a first); 0 when the key names no column. Rows without a target
    /// compare as equal on the target-based columns.
    static int compareListItemsCallback(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);
    /// Detaches the companions of the list's targets (none for null) from the view and empties the view.
    void removeListItems(BatchTargetList* list);
    /// The small icon for target's text, found from its name only; -1 when none.
    std::int32_t iconIndexFor(const BatchWizTargetClass& target);

    void beginUpdate();
    /// Ends an update; the last one removes the rows deleted meanwhile and renumbers the rest.
    void endUpdate();

    /// The target of a row; null outside or for a row deleted inside an update.
    BatchWizTargetClass* targetAt(int row) const;
    /// The current sort key: the batch settings' key, or this object's own without settings.
    std::uint32_t& sortKey();

    /// The text of a row's cell (0 caption, 1 to 4 the sub-items) for target, as the view shows it: line breaks
    /// and other control characters become blanks, so a row stays one line.
    static QString cellText(BatchWizTargetClass& target, int column);

private:
    ReportListItem makeRow(BatchWizTargetClass& target);
    void appendRow(BatchWizTargetClass& target);
    void deleteRow(batchwiztargetextraclass& extra);
    void setCell(int row, BatchWizTargetClass& target, int column);
    void renumber(int from);
    void compact();

    ReportListView* view_;
    ImageList* images_;
    int depth_ = 0;
    bool holes_ = false;
    std::uint32_t ownSortKey_ = kInitialSortKey;
};
