// flashlineclass.cpp - FlashLineClass, a temporary highlight of one editor line, and the flash list.
#include "editor/flashlineclass.h"

#include "platform/edit/editdocument.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"

#include <QTimer>

#include <vector>

// Keeps short-lived line highlights in a list and passes their line numbers to the document for
// drawing. When a view is painted, paintFlashLines starts the timers of its flashes in the visible
// range; timerTick later marks a flash finished and has the remaining lines worked out again.
// Finished flashes stay in the list until a scan meets them, so code that walks the list itself,
// as showFlashLines does, has to skip them.
FlashLineClass::FlashLineClass() = default;

FlashLineClass::~FlashLineClass() = default;

// Called on each paint that finds the line in range. An existing timer is left running, so
// repainting or scrolling does not lengthen the flash.
void FlashLineClass::startTimer() {
    if (timer) return;
    const int interval = prg && prg->editorConfig ? prg->editorConfig->EditorFocusTime : 500;
    auto made = std::make_unique<QTimer>();
    made->setInterval(interval);
    // The timer is also the connection's context, and the flash owns it, so the captured this
    // cannot outlive the flash.
    QObject::connect(made.get(), &QTimer::timeout, made.get(), [this] { timerTick(); });
    made->start();
    timer = std::move(made);
}

namespace {

// The flash list of the run-time state, or null.
FlashLineList* runFlashList() {
    return prg && prg->runtimeState ? prg->runtimeState->lineFlashes.get() : nullptr;
}

}  // namespace

void showFlashLines(FlashLineList& list, EditDocument& document) {
    std::vector<std::int32_t> lines;
    const FlashLineClass* newest = nullptr;
    for (std::uint32_t i = 0; i < list.inarray; ++i) {
        const FlashLineClass* f = list[i];
        if (!f || f->finished || f->document != &document) continue;
        // A view that has switched documents no longer counts, as its offset belongs to the old
        // text. A flash whose view is gone still passes.
        if (f->view && f->view->editDocument() != &document) continue;
        lines.push_back(document.lineFromOffset(f->offset));
        newest = f;
    }
    document.setFlashLines(lines, newest ? newest->backgroundColor : 0x008000, newest ? newest->textColor : 0xFFFFFF);
}

void FlashLineClass::timerTick() {
    // Set before showFlashLines runs, so that this flash is already left out of the new set.
    finished = true;
    if (!repaintWhenFinished) return;
    if (!view || (document && view->editDocument() != document)) return;
    // Only repaint here: deleting finished flashes is left to the next scan, never inside this flash's own
    // timer signal.
    if (EditDocument* shown = view->editDocument()) {
        if (FlashLineList* list = runFlashList()) showFlashLines(*list, *shown);
        else shown->setFlashLines({}, backgroundColor, textColor);
    }
    view->viewport()->update();
}

namespace {

// Walks the list, deleting finished flashes, until match answers true for an unfinished one.
template <class Match>
FlashLineClass* scan(FlashLineList& list, Match match) {
    std::uint32_t i = 0;
    while (i < list.inarray) {
        FlashLineClass* flash = list[i];
        if (!flash) {
            ++i;
            continue;
        }
        if (flash->finished) {
            // The index stays put, because the next flash moves into the freed place.
            list.removeAt(i);
            continue;
        }
        if (match(*flash)) return flash;
        ++i;
    }
    return nullptr;
}

// Unlike scan, this also tests finished flashes and carries on after a match.
template <class Match>
bool removeWhere(FlashLineList& list, Match match) {
    bool removed = false;
    std::uint32_t i = 0;
    while (i < list.inarray) {
        FlashLineClass* flash = list[i];
        if (flash && match(*flash)) {
            list.removeAt(i);
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

}  // namespace

// Replacing the older flash, rather than keeping it, gives the line a full new period from its
// next paint.
bool add(FlashLineList& list, FlashLineClass* flash) {
    if (!flash) return false;
    const EditView* view = flash->view.data();
    const std::int32_t offset = flash->offset;
    removeWhere(list, [&](const FlashLineClass& f) { return f.view.data() == view && f.offset == offset; });
    list.push(flash);
    return true;
}

FlashLineClass* findForViewOffset(FlashLineList& list, const EditView* view, std::int32_t offset) {
    return scan(list, [&](const FlashLineClass& f) { return f.view.data() == view && f.offset == offset; });
}

FlashLineClass* findForLine(FlashLineList& list, const EditView* view, std::int32_t screenLine) {
    if (!view) return nullptr;
    return scan(list, [&](const FlashLineClass& f) {
        return f.view.data() == view && view->screenLineOfOffset(f.offset) == screenLine;
    });
}

bool removeForDocument(FlashLineList& list, const EditDocument* document) {
    return removeWhere(list, [&](const FlashLineClass& f) { return f.document == document; });
}

bool removeForView(FlashLineList& list, const EditView* view) {
    return removeWhere(list, [&](const FlashLineClass& f) { return f.view.data() == view; });
}

void paintFlashLines(FlashLineList& list, EditView& view) {
    EditDocument* document = view.editDocument();
    if (!document) return;
    const std::int32_t top = view.topScreenLine();
    const std::int32_t bottom = top + std::max(1, view.screenLinesOnScreen());
    scan(list, [&](FlashLineClass& f) {
        if (f.view.data() == &view) {
            const std::int32_t screenLine = view.screenLineOfOffset(f.offset);
            if (screenLine >= top && screenLine <= bottom) f.startTimer();
        }
        return false;
    });
    showFlashLines(list, *document);
}
