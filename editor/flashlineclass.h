// flashlineclass.h - FlashLineClass, a temporary highlight of one editor line, and the flash list's operations.
//
// A flash paints the document line of an offset in colours of its own until its timer ends it. The timer
// starts on the first paint of the line, so the time counts from when the user can see it. Flashes are per
// document line: every view showing the document paints the line (EditDocument::setFlashLines).
#pragma once

#include <cstdint>
#include <memory>

#include <QPointer>

#include "core/pointerarraymanagert.h"
#include "platform/edit/editview.h"

class EditDocument;
class QTimer;

/// A line flash; owns its timer, which goes with it.
class FlashLineClass {
public:
    std::unique_ptr<QTimer> timer;       ///< null until the flash is first painted
    QPointer<EditView> view;             ///< not owned; null once the view is gone
    EditDocument* document = nullptr;    ///< the view's document when the flash was made; compared, never used
    std::uint32_t backgroundColor = 0x008000;
    std::uint32_t textColor = 0xFFFFFF;
    std::int32_t offset = -1;            ///< UTF-16 offset into the document
    bool finished = false;
    bool repaintWhenFinished = true;

    FlashLineClass();
    virtual ~FlashLineClass();
    FlashLineClass(const FlashLineClass&) = delete;
    FlashLineClass& operator=(const FlashLineClass&) = delete;

    /// Creates and starts the timer ("EditorFocusTime" ms, 500 without settings) unless there is one.
    void startTimer();
    /// The timer's handler: finishes the flash and, unless the view now shows another document (or is gone)
    /// or repainting is off, repaints the view so the line loses its colours. The timer keeps running until
    /// the flash is deleted.
    void timerTick();
};

using FlashLineList = PointerArrayManagerT<FlashLineClass>;

/// Removes every flash of the same view and offset, then appends flash, which the list owns from then on.
/// False for a null flash. Throws as the list's push (flash is then still the caller's).
bool add(FlashLineList& list, FlashLineClass* flash);
/// The first unfinished flash of view and offset, or null; finished flashes met on the way are deleted.
FlashLineClass* findForViewOffset(FlashLineList& list, const EditView* view, std::int32_t offset);
/// The first unfinished flash of view whose offset lies on screenLine, or null; finished flashes met on the
/// way are deleted.
FlashLineClass* findForLine(FlashLineList& list, const EditView* view, std::int32_t screenLine);
/// Deletes every flash made for document; true when one was deleted.
bool removeForDocument(FlashLineList& list, const EditDocument* document);
/// Deletes every flash of view; true when one was deleted.
bool removeForView(FlashLineList& list, const EditView* view);
/// The line-attributes handler of a view: starts the timers of the view's flashes on its visible lines and
/// gives the view's document the lines of its unfinished flashes to paint. Nothing without a document.
void paintFlashLines(FlashLineList& list, EditView& view);
/// Gives document the lines of its unfinished flashes to paint (the newest flash's colours); deletes nothing.
void showFlashLines(FlashLineList& list, EditDocument& document);
