// tabstrip.h - TabStrip, a row of tabs with a caption, hint, image, background colour and data tag per tab, and
// one change event for changes made in code and by the user alike; a change can be refused first.
//
// The change handler runs once per real change of the current index: a click, a key, a call, the first tab
// inserted, and the index shifting after a tab before it was inserted or removed. The changing handler is
// asked before a change that leaves the old tab in place (a click, a key, a call); when it refuses, the old tab
// stays current and no change event fires. A change forced by inserting or removing tabs cannot be refused.
// Listen to changed(), never to QTabBar::currentChanged, which also reports a refused change and its undoing.
//
// A movable strip moves a dragged tab past each tab that the dragged tab's edge crosses between two mouse moves.
// QTabBar only looks at where a move ends: a move that ends past the last tab (or before the first) moves
// nothing, although the pointer crossed tabs on its way. On a desktop the window system merges the moves that
// queue up while the press is handled (selecting a tab switches the editor to its document), so the first move
// a drag delivers often lands far away, in the empty part of the strip: the strip walks such a move across the
// tabs in steps, as a slow hand would have moved.
#pragma once

#include "platform/ui/imagelist.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QTabBar>

#include <cstdint>
#include <functional>
#include <vector>

class TabStrip : public QTabBar {
    Q_OBJECT

public:
    /// Asked before the current tab becomes newIndex; false refuses the change.
    using ChangingHandler = std::function<bool(int newIndex)>;
    /// Told after the current tab became index (-1: none).
    using ChangeHandler = std::function<void(int index)>;

    explicit TabStrip(QWidget* parent = nullptr);

    void setChangingHandler(ChangingHandler handler) { changing_ = std::move(handler); }
    void setChangeHandler(ChangeHandler handler) { change_ = std::move(handler); }

    /// The index the last change event reported: while the changing handler is asked, the tab being left.
    int reportedIndex() const noexcept { return lastIndex_; }

    /// Makes index the current tab through the changing handler; false when it refused or index is outside
    /// 0 .. count() - 1. True when index is already current (no event then).
    bool selectTab(int index);

    /// Appends (or inserts at index; -1 appends) a tab; returns its index.
    int insertTabItem(int index, const QString& caption, std::intptr_t tag = 0);

    /// The images of the tabs (borrowed; null: none).
    void setImages(ImageList* images);
    ImageList* images() const { return images_; }
    /// Image index of a tab (-1: none); nothing for a tab outside.
    void setTabImage(int index, int image);
    int tabImage(int index) const;
    /// The hint shown over a tab (plain text).
    void setTabHint(int index, const QString& hint);
    QString tabHint(int index) const;
    /// Background colour of a tab; an invalid colour gives the style's own.
    void setTabBackground(int index, const QColor& color);
    QColor tabBackground(int index) const;
    /// The data tag of a tab; 0 for a tab outside.
    void setTabTag(int index, std::intptr_t tag);
    std::intptr_t tabTag(int index) const;
    /// The index of the first tab with tag, -1 when none.
    int findTabWithTag(std::intptr_t tag) const;

signals:
    /// The current tab changed (emitted before the change handler runs); -1 when none is current.
    void changed(int index);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    /// QTabBar's own hint, kept per tab while what it depends on stays the same: every insertion lays out every
    /// tab, and the style's hint of each would make opening many documents quadratic. While the strip is out of
    /// view (its row held, or a split view's second strip hidden) a tab keeps the hint it had without a look at
    /// what it depends on, and the strip is laid out again from the true hints when it shows.
    QSize tabSizeHint(int index) const override;
    /// Without eliding, the hint itself: QTabBar would make it again from the same text.
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// What a tab's size hint was made from; the hint holds while they stay the same.
    struct SizeKey {
        QString text;
        QSize iconSize;  ///< empty for a tab without an icon
        QSize leftButton, rightButton;
        int shape = -1;
        int place = 0;  ///< first, last, current and next to the current tab, as bits
        std::uint64_t generation = 0;
        bool operator==(const SizeKey&) const = default;
    };
    struct Extra {
        QColor background;
        std::intptr_t tag = 0;
        int image = -1;
        mutable SizeKey sizeKey;
        mutable QSize size;  ///< invalid: not made yet
    };
    SizeKey sizeKeyOf(int index) const;
    void onCurrentChanged(int index);
    void onTabMoved(int from, int to);
    void fireChange(int index);
    bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(extras_.size()); }

    std::vector<Extra> extras_;  ///< one per tab, in tab order
    QPointer<ImageList> images_;
    ChangingHandler changing_;
    ChangeHandler change_;
    std::intptr_t pendingTag_ = 0;  ///< the tag of the tab insertTabItem is inserting
    int lastIndex_ = -1;  ///< the current index the last change event reported
    std::uint64_t sizeGeneration_ = 1;  ///< changes with the font or the style: every kept hint is made again
    bool reverting_ = false;
    mutable bool heldSizesUsed_ = false;  ///< a layout out of view took a kept hint unchecked
    bool dragging_ = false;  ///< the left button went down on a tab of a movable strip and is still down
    QPointF lastDragPoint_;  ///< where the last move (or the press) of that drag was
};
