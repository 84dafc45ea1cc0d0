// flashlineclass.h - FlashLineClass, a temporary highlight of one editor line.
#pragma once

#include <memory>

class QTimer;

/// A line flash; owns its timer, which goes with it.
/// TODO(line flashes): the editor document, the line and the highlight itself come with the editor views.
class FlashLineClass {
public:
    std::unique_ptr<QTimer> timer;

    FlashLineClass();
    virtual ~FlashLineClass();
    FlashLineClass(const FlashLineClass&) = delete;
    FlashLineClass& operator=(const FlashLineClass&) = delete;
};
