// reportlistview.cpp - ReportListView and its model.
#include "platform/ui/reportlistview.h"

#include "platform/base/tickcount.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/widgethelpers.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cassert>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

namespace {

/// Rows shown between two looks at the clock.
constexpr int kRowsPerStep = 512;

std::uint64_t systemTicks() noexcept { return getTickCount64(); }

}  // namespace

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::min(shown_, items_.size()));
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns_.size()));
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size())) return {};
    const ReportListItem& item = items_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole) return text(item, column);
    if (role == Qt::DecorationRole && column == 0 && images_ && item.imageIndex >= 0) {
        const QIcon icon = images_->icon(item.imageIndex);
        if (!icon.isNull()) return icon;
    }
    return {};
}

QString ReportListModel::text(const ReportListItem& item, int column) const {
    if (item.textsOnDemand) return textSource_ ? textSource_(item, column) : QString();
    if (column == 0) return item.caption;
    return column - 1 < item.subItems.size() ? item.subItems[column - 1] : QString();
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_[section];
    return {};
}

ReportListView::ReportListView(QWidget* parent)
    : QTreeView(parent), model_(new ReportListModel(this)), sliceClock_(&systemTicks), sliceBudgetMs_(kSliceBudgetMs) {
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, [this] { showPendingSlice(); });
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // keeps tens of thousands of rows cheap to lay out
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                emit selectedIndexChanged(current.isValid() ? current.row() : -1);
            });
}

int ReportListView::addColumn(const QString& caption, int widthAt96) {
    const int column = static_cast<int>(model_->columns_.size());
    // The first column exists before any is named, so naming it changes no column count.
    if (column == 0) {
        model_->columns_.push_back(caption);
        emit model_->headerDataChanged(Qt::Horizontal, 0, 0);
    } else {
        model_->beginInsertColumns(QModelIndex(), column, column);
        model_->columns_.push_back(caption);
        model_->endInsertColumns();
    }
    setColumnWidthAt96(column, widthAt96);
    return column;
}

int ReportListView::columnCount() const { return static_cast<int>(model_->columns_.size()); }

void ReportListView::setColumnWidthAt96(int column, int widthAt96) {
    if (column < 0 || column >= columnCount()) return;
    if (widthAt96 <= 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    setColumnWidth(column, scaleForDpi(widthAt96));
}

void ReportListView::fitColumnToContents(int column) {
    if (column < 0 || column >= columnCount()) return;
    for (const FittedColumn& fitted : fittedColumns_)
        if (fitted.column == column) return;
    fittedColumns_.push_back({column, columnWidth(column)});
    fitColumns(/*whole=*/true);
}

int ReportListView::contentWidth(int column, int first, int end) const {
    // The widest text is found by its glyph advances, which are cheap to sum for tens of thousands of rows; only
    // that row goes through the delegate, whose size hint adds the margins a cell draws around its text.
    const QFontMetrics metrics(font());
    QHash<QChar, int> advances;
    int widest = -1;
    int widestAdvance = -1;
    for (int row = first; row < end; ++row) {
        const QString text = itemText(row, column);
        int advance = 0;
        for (const QChar c : text) {
            auto known = advances.constFind(c);
            if (known == advances.constEnd()) known = advances.insert(c, metrics.horizontalAdvance(c));
            advance += *known;
        }
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = row;
        }
    }
    int width = header()->sectionSizeHint(column);
    if (widest >= 0) {
        const QModelIndex index = model_->index(widest, column);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width;
}

void ReportListView::fitColumns(bool whole, int first, int end) {
    if (whole) {
        first = 0;
        end = static_cast<int>(model_->rowCount());
    }
    for (const FittedColumn& fitted : fittedColumns_) {
        const int needed = std::max(fitted.minimumWidth, contentWidth(fitted.column, first, end));
        if (whole || needed > columnWidth(fitted.column)) setColumnWidth(fitted.column, needed);
    }
}

int ReportListView::addItem(ReportListItem item) {
    const int row = count();
    // A row added while a refill is still being shown, or by a fill's source, comes with the slices.
    if (isUpdating() || pendingRows() > 0 || makingItems_) {
        model_->items_.push_back(std::move(item));
        return row;
    }
    model_->beginInsertRows(QModelIndex(), row, row);
    model_->items_.push_back(std::move(item));
    model_->shown_ = model_->items_.size();
    model_->endInsertRows();
    fitColumns(/*whole=*/false, row, row + 1);
    return row;
}

int ReportListView::insertItem(int row, ReportListItem item) {
    if (row < 0 || row >= count()) return addItem(std::move(item));
    std::vector<ReportListItem>& held = model_->items_;
    // Among rows the view has not heard of yet (an update, the rows of a refill still to be shown) it comes with them.
    if (isUpdating() || static_cast<std::size_t>(row) >= model_->shown_ || makingItems_) {
        held.insert(held.begin() + row, std::move(item));
        return row;
    }
    model_->beginInsertRows(QModelIndex(), row, row);
    held.insert(held.begin() + row, std::move(item));
    ++model_->shown_;
    model_->endInsertRows();
    fitColumns(/*whole=*/false, row, row + 1);
    return row;
}

void ReportListView::addItems(std::vector<ReportListItem> items) {
    if (items.empty()) return;
    std::vector<ReportListItem>& held = model_->items_;
    const int first = count();
    const bool notify = !(isUpdating() || pendingRows() > 0 || makingItems_);
    if (notify) model_->beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
    if (held.empty()) {
        held = std::move(items);
    } else {
        held.reserve(held.size() + items.size());
        std::move(items.begin(), items.end(), std::back_inserter(held));
    }
    if (!notify) return;
    model_->shown_ = held.size();
    model_->endInsertRows();
    fitColumns(/*whole=*/false, first, count());
}

ReportListItem& ReportListView::item(int row) {
    assert(row >= 0 && row < count() && "row outside the list");
    return model_->items_[static_cast<std::size_t>(row)];
}

const ReportListItem& ReportListView::item(int row) const {
    assert(row >= 0 && row < count() && "row outside the list");
    return model_->items_[static_cast<std::size_t>(row)];
}

void ReportListView::itemChanged(int row) {
    if (isUpdating() || row < 0 || row >= model_->rowCount()) return;
    emit model_->dataChanged(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
}

void ReportListView::setItemText(int row, int column, const QString& text) {
    if (row < 0 || row >= count() || column < 0) return;
    ReportListItem& target = item(row);
    if (column == 0) {
        target.caption = text;
    } else {
        while (target.subItems.size() < column) target.subItems.push_back(QString());
        target.subItems[column - 1] = text;
    }
    itemChanged(row);
    if (!isUpdating()) fitColumns(/*whole=*/false, row, row + 1);
}

QString ReportListView::itemText(int row, int column) const {
    if (row < 0 || row >= count() || column < 0) return {};
    return model_->text(item(row), column);
}

void ReportListView::setTextSource(ReportListTextSource source) {
    model_->textSource_ = std::move(source);
    viewport()->update();
}

void ReportListView::deleteItem(int row) {
    if (row < 0 || row >= count()) return;
    const bool notify = !isUpdating() && row < model_->rowCount();
    if (notify) model_->beginRemoveRows(QModelIndex(), row, row);
    model_->items_.erase(model_->items_.begin() + row);
    if (static_cast<std::size_t>(row) < model_->shown_) --model_->shown_;
    if (notify) model_->endRemoveRows();
}

void ReportListView::clear() {
    sliceTimer_.stop();
    itemSource_ = nullptr;
    fillDone_ = nullptr;
    ++fillSerial_;
    if (!isUpdating()) model_->beginResetModel();
    model_->items_.clear();
    model_->shown_ = 0;
    if (!isUpdating()) model_->endResetModel();
}

void ReportListView::beginUpdate() {
    if (model_->updateDepth_++ == 0) model_->beginResetModel();
}

void ReportListView::endUpdate() {
    if (model_->updateDepth_ == 0) return;
    if (--model_->updateDepth_ > 0) return;
    // A list refilled with fewer rows gives the room of the longer one back; not the room its own growth left,
    // which the next row added would only have to make again, the whole list moved each time.
    if (model_->items_.capacity() > 2 * model_->items_.size())
        model_->items_.shrink_to_fit();
    // The view hears of no rows yet and the fitted columns start from their least widths; the first slice follows
    // at once and the rest from the zero-timer.
    model_->shown_ = 0;
    sliceTimer_.stop();
    model_->endResetModel();
    fitColumns(/*whole=*/true);
    showSlice(std::max<std::uint64_t>(1, sliceBudgetMs_ / kFirstSliceShare));
}

void ReportListView::setSliceTiming(SliceClock clock, std::uint64_t budgetMs) noexcept {
    sliceClock_ = clock ? clock : &systemTicks;
    sliceBudgetMs_ = budgetMs;
}

void ReportListView::showPendingSlice() { showSlice(sliceBudgetMs_); }

void ReportListView::showSlice(std::uint64_t budgetMs) {
    if (isUpdating()) return;  // endUpdate starts the slices again
    const std::uint64_t start = sliceClock_();
    while (pendingRows() > 0 || isFilling()) {
        // Rows made are shown before more are made, so the view follows the fill step by step.
        if (pendingRows() > 0) showRowsUpTo(static_cast<int>(model_->shown_) + kRowsPerStep);
        else makeItems(kRowsPerStep);
        if (sliceClock_() - start >= budgetMs) break;
    }
    if (pendingRows() > 0 || isFilling()) sliceTimer_.start();
}

void ReportListView::showAllRows() {
    sliceTimer_.stop();
    if (!isUpdating()) showRowsUpTo(count());
}

void ReportListView::fillInSlices(ItemSource source, std::function<void()> done,
                                  std::optional<std::uint64_t> workSince) {
    if (!source) return;
    ++fillSerial_;
    itemSource_ = std::move(source);
    fillDone_ = std::move(done);
    if (isUpdating()) return;  // endUpdate starts the slices
    if (!workSince) {
        showPendingSlice();
        return;
    }
    // The caller's work shares this turn of the event loop with the first slice.
    const std::uint64_t spent = sliceClock_() - *workSince;
    if (spent >= sliceBudgetMs_) sliceTimer_.start();
    else showSlice(sliceBudgetMs_ - spent);
}

void ReportListView::finishFill() {
    while (isFilling()) makeItems(std::numeric_limits<int>::max());
    showAllRows();
}

void ReportListView::makeItems(int rows) {
    // The source and done are held here while the source runs: should it throw, the fill ends with them.
    ItemSource source = std::move(itemSource_);
    std::function<void()> done = std::move(fillDone_);
    itemSource_ = nullptr;
    fillDone_ = nullptr;
    const std::uint64_t serial = fillSerial_;
    bool more = false;
    {
        makingItems_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{makingItems_};
        more = source(rows);
    }
    if (serial != fillSerial_) return;  // the source cleared the list or began another fill
    if (more) {
        itemSource_ = std::move(source);
        fillDone_ = std::move(done);
    } else if (done) {
        done();
    }
}

void ReportListView::showRowsUpTo(int end) {
    end = std::min(end, count());
    const int first = static_cast<int>(model_->shown_);
    if (isUpdating() || end <= first) return;
    model_->beginInsertRows(QModelIndex(), first, end - 1);
    model_->shown_ = static_cast<std::size_t>(end);
    model_->endInsertRows();
    fitColumns(/*whole=*/false, first, end);
}

void ReportListView::customSort(Compare compare, std::intptr_t key) {
    if (!compare) return;
    const std::vector<ReportListItem>& items = model_->items_;
    sortRows([&](int a, int b) {
        return compare(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)], key) < 0;
    });
}

void ReportListView::sortRows(const std::function<bool(int a, int b)>& less) {
    if (!less) return;
    // The items still to come are made and the rows still to come shown first, so that the order covers the
    // whole list and the selection and the view move with it.
    finishFill();
    if (count() < 2) return;
    // A list already in order (a fill made in the order asked for) stays as it is: one pass instead of a sort,
    // and the same rows as a stable sort would leave.
    bool ordered = true;
    for (int row = 1; row < count() && ordered; ++row) ordered = !less(row, row - 1);
    if (ordered) return;
    std::vector<ReportListItem>& items = model_->items_;
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // The comparator is held by reference and never copied; a std::cref of the std::function does not compile
    // with clang on libstdc++ 12 (the fuzz build).
    std::stable_sort(order.begin(), order.end(), [&less](int a, int b) { return less(a, b); });

    const bool notify = !isUpdating();
    if (notify) emit model_->layoutAboutToBeChanged();
    std::vector<ReportListItem> sorted;
    sorted.reserve(items.size());
    std::vector<int> newRowOf(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(items[static_cast<std::size_t>(order[i])]));
    }
    items = std::move(sorted);
    if (!notify) return;
    // Moves the current and selected rows with their items.
    const QModelIndexList before = model_->persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(model_->index(newRowOf[static_cast<std::size_t>(index.row())], index.column()));
    model_->changePersistentIndexList(before, after);
    emit model_->layoutChanged();
}

int ReportListView::selectedIndex() const {
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReportListView::setSelectedIndex(int row) {
    while (row >= count() && isFilling()) makeItems(row + 1 - count());
    if (row < 0 || row >= count()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    showRowsUpTo(row + 1);
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void ReportListView::setSmallImages(ImageList* images) {
    model_->images_ = images;
    if (images) setIconSize(images->size());
    viewport()->update();
}

ImageList* ReportListView::smallImages() const { return model_->images_; }

void ReportListView::setHotTrack(bool on) {
    hotTrack_ = on;
    viewport()->setAttribute(Qt::WA_Hover, on);
    setMouseTracking(on);
}
