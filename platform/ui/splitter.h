// splitter.h - Splitter, two panes with a movable bar whose place is kept as the first pane's share in percent
// or as its size in pixels.
//
// Sizes given before the splitter has its final size are kept and applied when it is resized, so a position
// read from the settings at construction survives the first layout.
#pragma once

#include <QSplitter>

class Splitter : public QSplitter {
    Q_OBJECT

public:
    explicit Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// The first pane's share of the room in percent, clamped to 0 .. 100.
    void setPercent(int percent);
    /// The first pane's share in percent (rounded); 50 while the panes have no room.
    int percent() const;
    /// The size in pixels of the last pane (the results window below the editor keeps its height this way).
    void setLastPaneSize(int pixels);
    int lastPaneSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    enum class Kept { None, Percent, LastPane };
    Kept kept_ = Kept::None;
    int value_ = 0;
};
