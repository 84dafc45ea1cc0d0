// reportlistview.h - ReportListView, a list in report style (one row per item, captions in columns) over a model,
// so tens of thousands of rows cost no widget each.
//
// Items are kept in a vector in the model; rows are their indexes. Callers that change an item in place through
// item() call itemChanged() afterwards. Between beginUpdate() and endUpdate() the view hears nothing of the
// changes and is rebuilt once at the end (the selection is dropped then).
//
// A list rebuilt with many rows shows them in slices: endUpdate() shows the first rows at once (within a share of
// the budget) and the rest from a zero-timer, each slice bounded by a time budget, so the main thread never blocks
// for the whole list. The items
// are all there from the start (count(), item() and the sort see every row); only the view's rows and the fitting
// of the columns follow. clear() drops the rows still to come with the rest; a selection or a sort in code shows
// what it needs first.
//
// A list whose items cost much to make (texts read from records) is filled from an item source the same way:
// fillInSlices() makes a step of items at a time in the same slices, under the same clock and budget, and shows
// them as they come; count() grows with them. clear() or a new fill drops the items still to come.
#pragma once

#include "platform/ui/imagelist.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// One row: the caption (column 0), the texts of columns 1 onward, an image of the view's small images (-1:
/// none) and a borrowed pointer the caller keeps with the row. A row with textsOnDemand holds no texts: the
/// view's text source makes them from the row when they are shown or asked for, so a list of hundreds of
/// thousands of rows holds no string per row.
struct ReportListItem {
    QString caption;
    QStringList subItems;
    int imageIndex = -1;
    bool textsOnDemand = false;
    void* data = nullptr;
};

/// Makes the text of column (0: the caption) of a row with textsOnDemand.
using ReportListTextSource = std::function<QString(const ReportListItem& item, int column)>;

class ReportListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ReportListModel(QObject* parent = nullptr);

    /// The rows shown so far (all items once no slices are pending).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    friend class ReportListView;
    /// The text of column (0: the caption) of item, from the text source for a row with textsOnDemand.
    QString text(const ReportListItem& item, int column) const;

    std::vector<ReportListItem> items_;
    ReportListTextSource textSource_;
    QStringList columns_;
    QPointer<ImageList> images_;
    int updateDepth_ = 0;
    /// The leading items the view has been told of; the rest are still to be shown in slices.
    std::size_t shown_ = 0;
};

class ReportListView : public QTreeView {
    Q_OBJECT

public:
    /// Orders two items for customSort: below 0 when a goes first, 0 when equal, above 0 when b goes first.
    using Compare = int (*)(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);

    explicit ReportListView(QWidget* parent = nullptr);

    /// Appends a column whose width is widthAt96 pixels at 96 dpi, scaled for the screen; returns its index.
    int addColumn(const QString& caption, int widthAt96);
    int columnCount() const;
    /// Sets a column's width from pixels at 96 dpi; nothing for a column outside. A width of 0 or less hides the
    /// column (a header keeps a least section width) and a width above 0 shows it again.
    void setColumnWidthAt96(int column, int widthAt96);
    /// Keeps a column as wide as its header and its widest text, and never narrower than its width when this
    /// is called: it grows as rows come and fits again when an update ends. Meant for short texts such as line
    /// numbers, which must never be cut. Nothing for a column outside.
    void fitColumnToContents(int column);

    int count() const noexcept { return static_cast<int>(model_->items_.size()); }
    /// Appends an item; returns its row.
    int addItem(ReportListItem item);
    /// Inserts an item before row (count() or a row outside: appended); returns its row. The other rows stay
    /// shown: the view hears of the one row only.
    int insertItem(int row, ReportListItem item);
    /// Appends items in their order at once, as addItem does one by one (hundreds of thousands of rows without a
    /// call and a move of the list each).
    void addItems(std::vector<ReportListItem> items);
    /// The item of a row (asserted inside 0 .. count() - 1). Call itemChanged after changing it.
    ReportListItem& item(int row);
    const ReportListItem& item(int row) const;
    /// Repaints a row after its item changed in place.
    void itemChanged(int row);
    /// Sets the text of column (0: the caption) of a row, adding empty sub-items up to it; nothing outside.
    void setItemText(int row, int column, const QString& text);
    /// The text of column (0: the caption) of a row; empty outside.
    QString itemText(int row, int column) const;
    /// Makes the texts of the rows with textsOnDemand (none set: they show empty).
    void setTextSource(ReportListTextSource source);
    /// Removes a row; nothing outside.
    void deleteItem(int row);
    void clear();

    /// Holds the view's refresh until the matching endUpdate; calls nest.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const noexcept { return model_->updateDepth_ > 0; }

    /// Sorts the items stably by compare (equal items keep their order) with key passed through; the selected
    /// item stays selected. Nothing without compare.
    void customSort(Compare compare, std::intptr_t key);
    /// Sorts the items stably by less, which gets two rows as they are before the sort (the items do not move
    /// while it runs); the selected item stays selected.
    void sortRows(const std::function<bool(int a, int b)>& less);

    /// The row of the current item, -1 when none.
    int selectedIndex() const;
    /// Makes row current and selected and scrolls to it; -1 (or a row outside) clears the selection. The
    /// selection signal fires for this as for the user's choice.
    void setSelectedIndex(int row);

    /// The images of column 0 (borrowed; null: none).
    void setSmallImages(ImageList* images);
    ImageList* smallImages() const;

    /// The highlight of the row under the mouse; on by default.
    void setHotTrack(bool on);
    bool hotTrack() const noexcept { return hotTrack_; }

    /// An integer the owner keeps with the view (the results lists keep the document they show).
    std::intptr_t tag() const noexcept { return tag_; }
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }

    /// The time one slice of a big refill may take, well inside the 50 ms a window may go without answering: a
    /// turn of the event loop may also hold the slices of other work and the editor's own wrapping (about 20 ms).
    static constexpr std::uint64_t kSliceBudgetMs = 10;
    /// The share of that budget for the first slice, which endUpdate shows at once: it runs at the end of the
    /// caller's own work (the refill itself) in the same turn of the event loop.
    static constexpr std::uint64_t kFirstSliceShare = 4;
    /// Milliseconds of a monotonic clock; the slices of a big refill are timed by it.
    using SliceClock = std::uint64_t (*)() noexcept;
    /// The clock and the time budget of one slice (tests pass their own; null: the system's tick count).
    void setSliceTiming(SliceClock clock, std::uint64_t budgetMs) noexcept;
    /// The rows not shown yet: 0 once a refill is fully shown.
    int pendingRows() const { return count() - model_->rowCount(); }
    /// Shows the next slice of a refill at once (the zero-timer calls it too); nothing when none is pending.
    void showPendingSlice();
    /// Shows every row still pending at once.
    void showAllRows();

    /// Adds the next items of a fill through addItem, at most rows of them; true while it has more to add. It
    /// may throw: the fill ends there and the exception goes on.
    using ItemSource = std::function<bool(int rows)>;
    /// The slice clock's reading now, in milliseconds: a caller whose own work comes before a fill in the same
    /// turn of the event loop notes it first and passes it to fillInSlices as workSince.
    std::uint64_t sliceTicks() const noexcept { return sliceClock_(); }
    /// Fills the list from source in slices, as a big refill is shown: the first slice at once (or at the end of
    /// the update around the call), the rest from the zero-timer; done runs once after the last item. With
    /// workSince (a sliceTicks reading) the caller's work since then counts against the first slice's budget:
    /// the slice gets what is left, and comes from the zero-timer when nothing is. The list keeps what it holds;
    /// clear() or another fill drops the rest of this one, and done with it. A sort in code makes every item
    /// first, a selection in code the items up to its row. Nothing for an empty source.
    void fillInSlices(ItemSource source, std::function<void()> done = {},
                      std::optional<std::uint64_t> workSince = std::nullopt);
    /// True while a fill has items still to make.
    bool isFilling() const noexcept { return static_cast<bool>(itemSource_); }
    /// Makes every item still to come of a fill at once (its done runs) and shows every row.
    void finishFill();

signals:
    /// The current row changed, by code or by the user; -1 when none is current.
    void selectedIndexChanged(int row);

private:
    struct FittedColumn {
        int column;
        int minimumWidth;
    };
    /// The width a fitted column needs for its header and the rows first .. end - 1.
    int contentWidth(int column, int first, int end) const;
    /// Fits the fitted columns to all rows shown (whole), or widens them for the rows first .. end - 1.
    void fitColumns(bool whole, int first = 0, int end = 0);
    /// Shows rows (and makes the items of a fill) for up to budgetMs by the slice clock.
    void showSlice(std::uint64_t budgetMs);
    /// Shows the pending rows up to end - 1 (at most count()), fitting the columns to them.
    void showRowsUpTo(int end);
    /// Has the fill's source add up to rows items; ends the fill (running its done) when the source is through.
    void makeItems(int rows);

    ReportListModel* model_;
    QTimer sliceTimer_;
    SliceClock sliceClock_;
    std::uint64_t sliceBudgetMs_;
    ItemSource itemSource_;
    std::function<void()> fillDone_;
    /// Counts clears and fills, so a step of a fill sees whether its source cleared or replaced the fill.
    std::uint64_t fillSerial_ = 0;
    /// Set while a fill's source adds items: they join the rows to show instead of being shown one by one.
    bool makingItems_ = false;
    std::vector<FittedColumn> fittedColumns_;
    std::intptr_t tag_ = 0;
    bool hotTrack_ = true;
};
