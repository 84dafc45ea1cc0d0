// targetlistview.h - TargetListView, what the targets and target-list files need of the batch window's
// Target List view.
//
// The batch window implements it and registers itself with setTargetListView; until then no view exists and
// targets get no rows. Main thread only.
#pragma once

#include <cstdint>

class BatchWizTargetClass;

class TargetListView {
public:
    // Flags of updateListItem.
    static constexpr std::uint16_t kRowCreate = 0x1;
    static constexpr std::uint16_t kRowDelete = 0x2;
    static constexpr std::uint16_t kRowRefresh = 0x4;
    static constexpr std::uint16_t kRowResort = 0x8;
    static constexpr std::uint16_t kRowProcCell = 0x10;
    static constexpr std::uint16_t kRowFlagsCell = 0x20;
    static constexpr std::uint16_t kRowNoPageChange = 0x40;
    static constexpr std::uint16_t kRowCreateUnsorted = 0x80;  ///< with kRowRefresh: a missing row is not sorted in
    static constexpr std::uint16_t kRowResultsCell = 0x100;

    /// Creates, deletes or refreshes the row of target as flags say; nothing for a target without companion.
    virtual void updateListItem(BatchWizTargetClass& target, std::uint16_t flags) = 0;
    /// Brackets many row changes so that the view repaints once.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    /// The small icon of the system image list that stands for target's text.
    virtual std::int32_t getIconIndex(const BatchWizTargetClass& target) = 0;

protected:
    ~TargetListView() = default;
};

/// One update of a view's rows, ended on every way out.
class TargetListRowUpdate {
public:
    explicit TargetListRowUpdate(TargetListView& view) : view_(view) { view_.beginUpdate(); }
    ~TargetListRowUpdate() { view_.endUpdate(); }
    TargetListRowUpdate(const TargetListRowUpdate&) = delete;
    TargetListRowUpdate& operator=(const TargetListRowUpdate&) = delete;

private:
    TargetListView& view_;
};

/// The batch window's Target List view; null while there is none.
TargetListView* targetListView() noexcept;
/// Registers the view (null: none).
void setTargetListView(TargetListView* view) noexcept;
