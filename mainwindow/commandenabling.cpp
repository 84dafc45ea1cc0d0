// commandenabling.cpp - the idle handler's enabling table over plain facts.
#include "mainwindow/commandenabling.h"

CommandEnabling computeCommandEnabling(const CommandEnablingFacts& facts) {
    CommandEnabling out;
    out.saveAll = !facts.allSaved || facts.shiftDown;
    // Outside an edit view (a combo box, a list) the clipboard commands go to that control: they stay on.
    out.paste = (facts.clipboardHasText && facts.writable) || !facts.editFocused ||
                facts.pasteNoticeCount < kPasteNoticeLimit;
    out.cut = (facts.selection && facts.writable) || !facts.editFocused;
    out.copy = facts.selection || !facts.editFocused;
    out.popupCut = facts.selection && facts.writable;
    out.popupCopy = facts.selection;
    out.writableItems = facts.writable;
    out.print = facts.notBlank;
    out.selectAll = facts.notBlank || !facts.editFocused;
    if (facts.current) out.viewExternal = facts.notBlank;
    out.find = facts.notBlank;
    out.replace = facts.notBlank && facts.writable;
    out.validate = facts.hasDocument && facts.documentNotBlank;
    out.spellCheck = facts.spellCheckable;
    out.undo = facts.canUndo;
    out.redo = facts.canRedo;
    if (facts.hasDocument) {
        out.reload = facts.documentCanReload;
        out.save = facts.documentEditable;
    }
    if (facts.browserExists) out.browserStop = facts.browserBusy;
    return out;
}
