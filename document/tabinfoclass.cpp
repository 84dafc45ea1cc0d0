// tabinfoclass.cpp - tabinfoclass, one document tab strip over the shared document array.
#include "document/tabinfoclass.h"

#include "core/exception.h"
#include "core/intstorew.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editview.h"
#include "platform/ui/colorref.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/tabcontrol.h"
#include "program/mainwindowservices.h"

#include <memory>
#include <vector>

namespace {

/// The two texts of a document's tabs, made once per operation.
struct TabTexts {
    QString caption;
    QString hint;
};

// Both names pass through the same scratch store, so the caption is converted before the second
// getName call reuses it. A document named "R&D.htm" gets the caption "R&&D.htm", while its hint
// keeps the single "&".
TabTexts tabTextsOf(const fileinfoclass& document) {
    StrStoreW text(u"");
    TabTexts texts;
    // A caption made from a file name shows "&" as itself, never as a mnemonic.
    texts.caption = toQString(document.getName(text, fileinfoclass::kNameCaption)).replace(u'&', QStringLiteral("&&"));
    texts.hint = toQString(document.getName(text, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress));
    return texts;
}

// Shared by adding and refreshing, so a new tab and an updated one look the same. The index must
// belong to an existing tab.
void applyTab(TabStrip& tabs, int index, const fileinfoclass& document, const TabTexts& texts) {
    if (tabs.tabText(index) != texts.caption) tabs.setTabText(index, texts.caption);   // each set lays out every tab
    tabs.setTabHint(index, texts.hint);
    // The image is set on each call, so a refresh after the document stops being modified replaces
    // the mark with -1.
    tabs.setTabImage(index, document.isModified() ? tabinfoclass::kModifiedImage : -1);
    tabs.setTabBackground(index, colorFromRef(document.getTabColor()));
}

// The tag is the document's address, so tabs are found by identity and not by name. A tag must be
// removed or repointed before its document is deleted.
std::intptr_t tagOf(const fileinfoclass* document) { return reinterpret_cast<std::intptr_t>(document); }

/// Restores the main window's tab switches on every way out.
class TabSwitchesGuard {
public:
    // Only reads the switches, so the guard has to be created before the caller changes them.
    TabSwitchesGuard() {
        if (const MainWindowServices* window = mainWindowServices()) {
            selection_ = window->tabSwitchingEnabled();
            focus_ = window->focusEditorOnTabChange();
        }
    }
    ~TabSwitchesGuard() {
        // The window is asked for again here, not kept from the constructor, so one that has gone
        // in the meantime is skipped.
        MainWindowServices* window = mainWindowServices();
        if (!window) return;
        window->setTabSwitchingEnabled(selection_);
        window->setFocusEditorOnTabChange(focus_);
    }
    TabSwitchesGuard(const TabSwitchesGuard&) = delete;
    TabSwitchesGuard& operator=(const TabSwitchesGuard&) = delete;

private:
    std::uint8_t selection_ = 0;
    std::uint8_t focus_ = 0;
};

}  // namespace

// Only stores the pointers; the control's tag is not set here.
tabinfoclass::tabinfoclass(TabControl* control, Panel* panelOfStrip) : tabControl(control), panel(panelOfStrip) {}

tabinfoclass::~tabinfoclass() {
    // The tag is cleared only while it still names this record, so a control since tagged for
    // another record keeps that tag. The control must still exist at this point unless tabControl
    // is null.
    if (tabControl && tabControl->tag() == reinterpret_cast<std::intptr_t>(this)) tabControl->setTag(0);
}

// Works in two passes: every matching strip first gets its tab, and only then is anything
// selected. The array is compared but not changed here. No search for an existing tab is made, so
// the document must not have one yet.
std::int32_t tabinfoclass::AddNewTabNew(Strips* strips, Documents* documents, fileinfoclass* document) {
    if (!strips || !documents || !document) return -2;
    const TabTexts texts = tabTextsOf(*document);
    bool someHadNoTab = false;
    for (std::uint32_t i = 0; i < strips->extent(); ++i) {
        tabinfoclass* strip = strips->getPointer(i);
        if (!strip || strip->documents != documents) continue;
        if (!strip->tabControl) return -3;
        TabStrip& tabs = *strip->tabControl->tabs();
        // Documents opened one after another lay their strips out once, when the event loop runs again.
        strip->tabControl->holdTabLayoutUntilIdle();
        // Noted before the insert, which may itself make the new tab current. The second pass
        // therefore asks each strip again and leaves those that have a current tab alone.
        if (tabs.currentIndex() < 0) someHadNoTab = true;
        const int count = tabs.count();
        const int index = tabs.insertTabItem(-1, texts.caption, tagOf(document));
        // The insert counts as done only if the strip grew by exactly one tab, for instance from 3
        // to 4.
        if (index < 0 || tabs.count() != count + 1) return -5;
        applyTab(tabs, index, *document, texts);
    }
    if (!someHadNoTab) return 0;
    for (std::uint32_t i = 0; i < strips->extent(); ++i) {
        tabinfoclass* strip = strips->getPointer(i);
        if (!strip || strip->documents != documents || !strip->tabControl) continue;
        TabStrip& tabs = *strip->tabControl->tabs();
        if (tabs.currentIndex() < 0 && tabs.count() > 0) tabs.selectTab(tabs.count() - 1);
    }
    return 0;
}

// The order matters: tabs go first with switching off, then the array entry, then the new
// selection is made. The document itself stays alive until all of that is over, because owned is
// declared before the guard and so is destroyed after it.
void tabinfoclass::DeleteTab(Strips* strips, fileinfoclass* document, Documents* documents, std::uint32_t flags) {
    if (!strips || !document || !documents)
        throw Exception(u"tabinfoclass::DeleteTab(PointerArrayManagerW(): a needed parameter is NULL");
    std::unique_ptr<fileinfoclass> owned;  // with kDeleteDocument: deleted last, after the guard restored
    TabSwitchesGuard guard;
    std::vector<std::pair<TabControl*, int>> reselect;
    {
        MainWindowServices* window = mainWindowServices();
        if (window) {
            window->setFocusEditorOnTabChange(0);
            if (flags & kKeepSelection) window->setTabSwitchingEnabled(0);
        }
        // Read after kKeepSelection has been applied: 0 with that flag, otherwise the window's own
        // setting. This is the value put back once the tabs are gone.
        const std::uint8_t selectionAfterSetUp = window ? window->tabSwitchingEnabled() : 0;
        if (window) window->setTabSwitchingEnabled(0);
        for (std::uint32_t i = 0; i < strips->extent(); ++i) {
            tabinfoclass* strip = strips->getPointer(i);
            if (!strip || strip->documents != documents || !strip->tabControl) continue;
            TabStrip& tabs = *strip->tabControl->tabs();
            // Must be read before removeTab, which can change the current index.
            const int selected = tabs.currentIndex();
            const int index = fileinfoclass::tabIndexOfDocument(strip->tabControl, document);
            if (index < 0) continue;
            tabs.removeTab(index);
            // Keeps the selected document, or moves to a neighbour if it was the one removed. With
            // five tabs and 3 selected, removing 1 gives 2 (same document), and removing 3 gives 3
            // (the one that followed). If 4 is both selected and removed, 4 is cut to 3. An
            // emptied strip yields 0, which the count check before selecting skips.
            int next = index >= selected ? selected : selected - 1;
            if (next >= tabs.count()) next = tabs.count() - 1;
            if (next < 0) next = 0;
            reselect.emplace_back(strip->tabControl, next);
        }
        if (window) window->setTabSwitchingEnabled(selectionAfterSetUp);
    }
    if (flags & kDeleteDocument) {
        const std::int32_t slot = documents->indexOf(document);
        // A document that is not in the array is not taken over, so it is not deleted even with
        // kDeleteDocument.
        if (slot >= 0) {
            documents->detachAt(static_cast<std::uint32_t>(slot));
            owned.reset(document);
        }
    }
    MainWindowServices* window = mainWindowServices();
    if (!(flags & kKeepSelection) && window) {
        // Of the caller's flags only 0x4 and 0x1000 pass through: 0x1005 becomes 0x1044.
        const std::uint32_t selectFlags = 0x40 | (flags & 0x4) | (flags & 0x1000);
        for (const auto& [control, index] : reselect)
            if (control->tabs()->count() > 0) window->selectTabWithIndex(control, index, nullptr, selectFlags);
    }
}

std::int32_t tabinfoclass::UpdateTab(Strips* strips, fileinfoclass* document, Documents* documents,
                                     std::uint32_t flags) {
    if (!strips || !documents) return -2;
    if (!document) return (flags & 1) ? 1 : -4;
    const TabTexts texts = tabTextsOf(*document);
    for (std::uint32_t i = 0; i < strips->extent(); ++i) {
        tabinfoclass* strip = strips->getPointer(i);
        if (!strip || strip->documents != documents) continue;
        if (!strip->tabControl) return -3;
        TabStrip& tabs = *strip->tabControl->tabs();
        // A strip without a tab for the document is passed over and does not count as an error.
        const int index = tabs.findTabWithTag(tagOf(document));
        if (index >= 0) applyTab(tabs, index, *document, texts);
    }
    return 0;
}

std::int32_t tabinfoclass::UpdateForFileInfoChange(Strips* strips, fileinfoclass* newDocument,
                                                   fileinfoclass* oldDocument, Documents* documents,
                                                   std::uint32_t flags) {
    if (!strips || !newDocument || !oldDocument || !documents) return -2;
    MainWindowServices* window = mainWindowServices();
    if ((flags & kRepointOpenedList) && window) window->replaceOpenedListDocument(oldDocument, newDocument, 0);
    if (flags & kReplaceInArray) {
        const std::int32_t slot = documents->indexOf(oldDocument);
        // Thrown before any tab is changed, but the opened list may already point to newDocument.
        if (slot < 0) throw Exception(u"tabinfoclass::UpdateForFileInfoChange(): index is negative, flag 1 set");
        // Reusing the old slot keeps the array order equal to the tab order.
        documents->setPointer(newDocument, static_cast<std::uint32_t>(slot), /*grow=*/false, 1);
    }
    for (std::uint32_t i = 0; i < strips->extent(); ++i) {
        tabinfoclass* strip = strips->getPointer(i);
        if (!strip || strip->documents != documents) continue;
        if (!strip->tabControl) return -3;
        TabStrip& tabs = *strip->tabControl->tabs();
        const int index = tabs.findTabWithTag(tagOf(oldDocument));
        if (index < 0) continue;
        // Retagged before the selection, which asks for the tab by newDocument.
        tabs.setTabTag(index, tagOf(newDocument));
        if (!(flags & kNoSelect) && window) window->selectTab(strip->tabControl, newDocument, nullptr, 1);
    }
    if (flags & kRefreshTabs) newDocument->updateTab(0);
    return 0;
}

std::int32_t tabinfoclass::MoveTab(Strips* strips, Documents* documents, TabControl* control, int from, int to) {
    // The strips this moves answer with tabMoved of their own, which leads back here.
    static bool following = false;
    if (following || from == to) return 1;
    if (!strips || !documents || !control) return -2;
    const TabStrip& moved = *control->tabs();
    // The strip has already moved the tab, so the document is found at to; from serves only the
    // test for no move.
    fileinfoclass* document = fileinfoclass::documentOfTab(control, to);
    const std::int32_t slot = document ? documents->indexOf(document) : -1;
    if (slot < 0) return -3;
    // The document goes in front of the one now after it, or last: the same rule in the array and in every strip
    // keeps their orders equal even where a strip was out of step.
    fileinfoclass* next = to + 1 < moved.count() ? fileinfoclass::documentOfTab(control, to + 1) : nullptr;
    if (!documents->detachAt(static_cast<std::uint32_t>(slot))) return -3;
    // Looked up after the detach, which can shift later slots. Dragging A behind C in A B C D
    // makes D the next one; it is at slot 2 of B C D, giving B C A D.
    const std::int32_t nextSlot = next ? documents->indexOf(next) : -1;
    // The slot detachAt freed takes the item again, so this never grows the block.
    documents->insertAt(document, nextSlot >= 0 ? static_cast<std::uint32_t>(nextSlot) : documents->extent());

    struct FollowingGuard {
        FollowingGuard() { following = true; }
        ~FollowingGuard() { following = false; }
    } followingGuard;
    // The other strips' current documents stay, and so does the focus.
    TabSwitchesGuard guard;
    if (MainWindowServices* window = mainWindowServices()) {
        window->setTabSwitchingEnabled(0);
        window->setFocusEditorOnTabChange(0);
    }
    for (std::uint32_t i = 0; i < strips->extent(); ++i) {
        tabinfoclass* strip = strips->getPointer(i);
        if (!strip || strip->documents != documents || !strip->tabControl || strip->tabControl == control) continue;
        TabStrip& tabs = *strip->tabControl->tabs();
        const int index = tabs.findTabWithTag(tagOf(document));
        if (index < 0) continue;
        const int nextIndex = next ? tabs.findTabWithTag(tagOf(next)) : -1;
        // The target is the index after the move, so a tab coming from the left counts one less.
        // In A B C D, A before D is 0 to 2, and D before B is 3 to 1. Without a next tab here, the
        // document goes last.
        const int target = nextIndex < 0 ? tabs.count() - 1 : (index < nextIndex ? nextIndex - 1 : nextIndex);
        if (target != index) tabs.moveTab(index, target);
    }
    return 0;
}

// Compares editor documents, not tabs or selection. A document without an editor document is never
// shown, even if the view has none either.
bool tabinfoclass::ShowsDocument(const tabinfoclass* strip, const fileinfoclass* document) {
    if (!strip || !document || !strip->editView || !document->editDocument) return false;
    return strip->editView->editDocument() == document->editDocument;
}
